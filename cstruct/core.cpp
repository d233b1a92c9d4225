// The connection table core: atoms, bond lists, copying, deleting, per-atom accessors, the CAS number.
//
// Bond lists are packed (occupied slots first) and every bond is normally listed at both atoms. Whatever index
// a caller passes, nothing here writes an eleventh slot or stores a partner outside 1..63.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

bool in_range(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// Packs a bond list: occupied slots first, in their order; free slots hold partner 0 and type 0.
void pack_bonds(CTElem& e) {
  int to = 1;
  for (int from = 1; from <= MaxConn; ++from) {
    if (e.ConnTo[from] == 0) continue;
    e.ConnTo[to] = e.ConnTo[from];
    e.TypConn[to] = e.TypConn[from];
    e.BondStereo[to] = e.BondStereo[from];
    ++to;
  }
  for (; to <= MaxConn; ++to) {
    e.ConnTo[to] = 0;
    e.TypConn[to] = 0;
    e.BondStereo[to] = 0;
  }
}

// Frees every slot of e that holds partner p; returns whether any was freed. The list is packed afterwards.
bool remove_partner(CTElem& e, std::int32_t p) {
  bool freed = false;
  for (int j = 1; j <= MaxConn; ++j) {
    if (e.ConnTo[j] == p) {
      e.ConnTo[j] = 0;
      e.TypConn[j] = 0;
      e.BondStereo[j] = 0;
      freed = true;
    }
  }
  if (freed) pack_bonds(e);
  return freed;
}

bool lists_partner(const CTElem& e, std::int32_t p) {
  return std::find(e.ConnTo.begin(), e.ConnTo.end(), static_cast<std::uint8_t>(p)) != e.ConnTo.end();
}

int first_free_slot(const CTElem& e) {
  for (int j = 1; j <= MaxConn; ++j)
    if (e.ConnTo[j] == 0) return j;
  return 0;
}

// Would EnterConn(e, p) store the bond? It does when p is listed already or a slot is free.
bool can_enter(const CTElem& e, std::int32_t p) { return lists_partner(e, p) || first_free_slot(e) != 0; }

// Removes repeated partners (the first occurrence stays, with its type) and packs the list.
void remove_repeated_partners(CTElem& e) {
  for (int j = 2; j <= MaxConn; ++j) {
    if (e.ConnTo[j] == 0) continue;
    for (int k = 1; k < j; ++k) {
      if (e.ConnTo[k] == e.ConnTo[j]) {
        e.ConnTo[j] = 0;
        e.TypConn[j] = 0;
        e.BondStereo[j] = 0;
        break;
      }
    }
  }
  pack_bonds(e);
}

// Length of e's bond list when its partners are distinct atoms 1..63 other than self, packed in the first
// slots; -1 for any other list.
int packed_list_length(const CTElem& e, std::int32_t self) {
  std::uint64_t seen = 0;
  int k = 0;
  while (k < MaxConn && e.ConnTo[k + 1] != 0) {
    const std::int32_t p = e.ConnTo[k + 1];
    if (p > MaxAtoms || p == self || (seen >> p & 1u)) return -1;
    seen |= std::uint64_t{1} << p;
    ++k;
  }
  for (int j = k + 1; j <= MaxConn; ++j)
    if (e.ConnTo[j] != 0) return -1;
  return k;
}

// Copies the chemistry of an atom record and its bond lists; the slot's display attributes stay.
void copy_atom_data(CTElem& to, const CTElem& from) {
  const std::int32_t disp = to.AtDispAtb;
  to = from;
  to.AtDispAtb = disp;
}

}  // namespace

void ClearCTElem(CTElem& Elem) { Elem = CTElem{}; }

TCTab::TCTab(TComponent* AOwner) : TComponent(AOwner) {
  for (auto& e : FAtomEntries) ClearCTElem(e);
  FHCount.fill(-1);
}

TCTab::~TCTab() = default;

void TCTab::Clear() {
  // Only the slots in use are emptied: the ones above are empty already (FUsedSlots), and a reader clears
  // the table for every record.
  const std::int32_t used = std::min(std::max(FUsedSlots, FNumValidAtoms), MaxAtoms);
  FNumValidAtoms = 0;
  FUsedSlots = 0;
  FStrucName.clear();
  FCASNr = 0;
  FCoordUnit = cuUnknown;
  FCoordsLaidOut = false;
  for (int i = 1; i <= used; ++i) {
    ClearCTElem(FAtomEntries[i]);
    FHCount[i] = -1;
    FReadCoords[i] = {};
  }
  FFileFrame = {};
  Changed();
}

void TCTab::CopyFrom(const TCTab& CTabSource) {
  if (&CTabSource != this) {
    FNumValidAtoms = CTabSource.FNumValidAtoms;
    FUsedSlots = std::max({FUsedSlots, CTabSource.FUsedSlots, CTabSource.FNumValidAtoms});
    FStrucName = CTabSource.FStrucName;
    FCoordUnit = CTabSource.FCoordUnit;
    FCASNr = CTabSource.FCASNr;
    FCoordsLaidOut = CTabSource.FCoordsLaidOut;
    for (int i = 1; i <= MaxAtoms; ++i) copy_atom_data(FAtomEntries[i], CTabSource.FAtomEntries[i]);
    FHCount = CTabSource.FHCount;
    FReadCoords = CTabSource.FReadCoords;
    FFileFrame = CTabSource.FFileFrame;
  }
  Changed();
}

void TCTab::Changed() {
  if (FOnChange) FOnChange(this);
}

void TCTab::ClearAttributes() {
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].Attrib = 0;
}

bool TCTab::AddAtom(const CTElem& AtomRec) {
  if (FNumValidAtoms >= MaxAtoms) return false;
  ++FNumValidAtoms;
  FUsedSlots = std::max(FUsedSlots, FNumValidAtoms);
  CTElem& a = FAtomEntries[FNumValidAtoms];
  FReadCoords[FNumValidAtoms] = {};  // an atom added in code was read with no coordinates
  a.AtNum = AtomRec.AtNum;
  a.Coords = AtomRec.Coords;
  a.Charge = AtomRec.Charge;
  a.AtWeight = AtomRec.AtWeight;
  a.AtFlag = AtomRec.AtFlag;
  a.Attrib = AtomRec.Attrib;
  FHCount[FNumValidAtoms] = -1;  // a new atom's hydrogens follow the valence rule until a count is stated
  // A list as the readers hand it over (distinct partners, packed, none the atom itself) is taken as it
  // stands: entering its bonds one by one would give the same list. Its free slots hold partner 0 already;
  // their types and marks are emptied.
  const int packed = packed_list_length(AtomRec, FNumValidAtoms);
  if (packed >= 0) {
    a.ConnTo = AtomRec.ConnTo;
    for (int j = 1; j <= MaxConn; ++j) {
      a.TypConn[j] = j <= packed ? AtomRec.TypConn[j] : std::uint8_t{0};
      a.BondStereo[j] = j <= packed ? AtomRec.BondStereo[j] : std::uint8_t{0};
    }
    return true;
  }
  // The new atom starts from empty lists: bonds left in a slot above N by earlier edits are not inherited.
  a.ConnTo.fill(0);
  a.TypConn.fill(0);
  a.BondStereo.fill(0);
  for (int j = 1; j <= MaxConn; ++j)
    if (AtomRec.ConnTo[j] != 0) EnterConn(FNumValidAtoms, AtomRec.ConnTo[j], AtomRec.TypConn[j]);
  return true;
}

void TCTab::EnterConn(std::int32_t AtIx, std::int32_t Connto, std::int32_t TypConn) {
  // Both atoms must be slots of the table (readers enter bonds to atoms they count later), a bond joins two
  // different atoms, and a type is a byte.
  if (!valid_slot(AtIx) || !valid_slot(Connto) || AtIx == Connto || !in_range(TypConn, 0, 255)) return;
  FUsedSlots = std::max(FUsedSlots, AtIx);  // the slot may lie above the atom count
  CTElem& e = FAtomEntries[AtIx];
  for (int j = 1; j <= MaxConn; ++j) {
    if (e.ConnTo[j] == Connto) {
      // A stereo mark belongs to the bond as it was: another type drops it.
      if (e.TypConn[j] != TypConn) e.BondStereo[j] = 0;
      e.TypConn[j] = static_cast<std::uint8_t>(TypConn);
      return;
    }
    if (e.ConnTo[j] == 0) {
      e.ConnTo[j] = static_cast<std::uint8_t>(Connto);
      e.TypConn[j] = static_cast<std::uint8_t>(TypConn);
      e.BondStereo[j] = 0;
      return;
    }
  }
}

void TCTab::MakeSymmetricConnections() {
  // Atoms are processed in index order, so where the two sides disagree the lower index's type wins.
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const std::int32_t p = FAtomEntries[i].ConnTo[j];
      if (p != 0) EnterConn(p, i, FAtomEntries[i].TypConn[j]);
    }
}

bool TCTab::MakeConnection(std::int32_t At1, std::int32_t At2, std::uint8_t CType) {
  if (!valid_atom(At1) || !valid_atom(At2) || At1 == At2) return false;
  CTElem& a = FAtomEntries[At1];
  CTElem& b = FAtomEntries[At2];
  if (CType != 0) {
    // A bond that one full list cannot take is entered at neither end, so no bond is ever one-sided.
    if (!can_enter(a, At2) || !can_enter(b, At1)) return false;
    EnterConn(At1, At2, CType);
    EnterConn(At2, At1, CType);
    return true;
  }
  const bool freed1 = remove_partner(a, At2);
  const bool freed2 = remove_partner(b, At1);
  return freed1 || freed2;
}

std::int32_t TCTab::GetHCount(std::int32_t AtIx) const { return valid_atom(AtIx) ? FHCount[AtIx] : -1; }

void TCTab::SetHCount(std::int32_t AtIx, std::int32_t Count) {
  if (!valid_atom(AtIx) || Count < -1 || Count > MaxStatedH) return;
  FHCount[AtIx] = static_cast<std::int8_t>(Count);
  Changed();
}

void TCTab::DeleteAtom(std::int32_t AtomNr) {
  if (!valid_atom(AtomNr)) return;
  const std::int32_t D = AtomNr;
  const std::int32_t N = FNumValidAtoms;
  const CTElem deleted = FAtomEntries[D];

  // 1. Bridging: every former partner of D becomes bonded to every other one, with the type of its bond to D.
  //    A partner already listed keeps its bond. A bridge is entered at both of its ends or at neither: one
  //    that finds no free slot at either end (ten partners) is dropped, never left listed at one end only.
  //    The bridges that fit are chosen first, in the order they are entered, by counting free slots.
  std::array<std::uint64_t, MaxAtoms + 1> granted{};  // granted[i] bit p: the bridge i-p is entered
  {
    std::array<int, MaxAtoms + 1> free_slots{};
    std::array<bool, MaxAtoms + 1> lists_d{};
    for (int i = 1; i <= N; ++i) {
      const CTElem& e = FAtomEntries[i];
      for (int j = 1; j <= MaxConn; ++j) {
        if (e.ConnTo[j] == 0 || e.ConnTo[j] == D) ++free_slots[static_cast<std::size_t>(i)];
        if (e.ConnTo[j] == D) lists_d[static_cast<std::size_t>(i)] = true;
      }
    }
    auto partner_of_d = [&](std::int32_t a) { return a >= 1 && a <= N && a != D && lists_d[static_cast<std::size_t>(a)]; };
    for (int i = 1; i <= N; ++i) {
      if (!lists_d[static_cast<std::size_t>(i)] || !lists_partner(deleted, i)) continue;
      for (int k = 1; k <= MaxConn; ++k) {
        const std::int32_t p = deleted.ConnTo[k];
        if (p == 0 || p == i || !partner_of_d(p) || lists_partner(FAtomEntries[i], p)) continue;
        const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(p);
        if ((granted[a] >> b & 1u) != 0) continue;
        if (free_slots[a] == 0 || free_slots[b] == 0) continue;
        --free_slots[a];
        --free_slots[b];
        granted[a] |= std::uint64_t{1} << b;
        granted[b] |= std::uint64_t{1} << a;
      }
    }
  }
  for (int i = 1; i <= N; ++i) {
    CTElem& e = FAtomEntries[i];
    for (int j = 1; j <= MaxConn; ++j) {
      if (e.ConnTo[j] != D) continue;
      e.ConnTo[j] = 0;
      e.TypConn[j] = 0;
      e.BondStereo[j] = 0;
      for (int k = 1; k <= MaxConn; ++k) {
        const std::int32_t p = deleted.ConnTo[k];
        if (p == 0 || p == i || p == D || lists_partner(e, p)) continue;
        if ((granted[static_cast<std::size_t>(i)] >> p & 1u) == 0) continue;
        const int free = first_free_slot(e);
        if (free == 0) continue;
        e.ConnTo[free] = static_cast<std::uint8_t>(p);
        e.TypConn[free] = deleted.TypConn[k];
        e.BondStereo[free] = 0;  // a bridge is a new bond: the wedge drawn to the deleted atom does not apply
      }
    }
  }

  // 2. The last atom moves into slot D; the slot keeps its own display attributes.
  if (D != N) copy_atom_data(FAtomEntries[D], FAtomEntries[N]);
  FHCount[D] = FHCount[N];
  FHCount[N] = -1;
  FReadCoords[D] = FReadCoords[N];
  FReadCoords[N] = {};

  // 3. Renumber references to the moved atom.
  FNumValidAtoms = N - 1;
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int j = 1; j <= MaxConn; ++j)
      if (FAtomEntries[i].ConnTo[j] == N) FAtomEntries[i].ConnTo[j] = static_cast<std::uint8_t>(D);

  // 4. The old last slot is emptied.
  ClearCTElem(FAtomEntries[N]);

  // 5. Clean-up: no repeated partners, packed lists.
  for (int i = 1; i <= FNumValidAtoms; ++i) remove_repeated_partners(FAtomEntries[i]);
}

void TCTab::RemoveHydrogen() {
  std::int32_t i = 1;
  while (i <= FNumValidAtoms) {
    if (FAtomEntries[i].AtNum == 1)
      DeleteAtom(i);  // the former last atom now sits at i and is examined next
    else
      ++i;
  }
}

std::int32_t TCTab::MaxNBonds(std::int32_t& AtIx) const {
  std::int32_t best = 0;
  for (int i = 1; i <= FNumValidAtoms; ++i) {
    const std::int32_t n = GetNBonds(i);
    if (n > best) {
      best = n;
      AtIx = i;
    }
  }
  return best;
}

std::uint8_t TCTab::CheckConnect(std::int32_t At1, std::int32_t At2) const {
  if (!valid_atom(At1)) return 0;
  const CTElem& e = FAtomEntries[At1];
  const std::int32_t n = GetNBonds(At1);
  std::uint8_t type = 0;
  for (int j = 1; j <= n; ++j)
    if (e.ConnTo[j] == At2 && At2 != 0) type = e.TypConn[j];
  return type;
}

bool TCTab::ContainsUnconnectedAtom() const {
  for (int i = 1; i <= FNumValidAtoms; ++i)
    if (GetNBonds(i) == 0) return true;
  return false;
}

std::int32_t TCTab::AtomCount(std::uint8_t AtNum) const {
  std::int32_t n = 0;
  for (int i = 1; i <= FNumValidAtoms; ++i)
    if (FAtomEntries[i].AtNum == AtNum) ++n;
  return n;
}

std::int32_t TCTab::NumBonds() const {
  // Lists packed in their first slots and naming no partner twice (what every reader and editor leaves) are
  // counted in one pass: by the time atom p is reached, every lower atom has told which of them name p
  // (named_by[p]), and p's own slot naming a lower atom i with a bond type is CheckConnect(p, i)'s answer.
  {
    const int n = FNumValidAtoms;
    std::array<std::uint64_t, MaxAtoms + 1> named_by;
    for (int p = 1; p <= n; ++p) named_by[static_cast<std::size_t>(p)] = 0;
    std::int32_t bonds = 0;
    bool regular = true;
    for (int p = 1; p <= n && regular; ++p) {
      const CTElem& e = FAtomEntries[p];
      std::uint64_t partners = 0;
      int j = 1;
      for (; j <= MaxConn; ++j) {
        const int q = e.ConnTo[j];
        if (q == 0) break;
        if (q > MaxAtoms) continue;  // names no atom: neither asks nor answers
        const std::uint64_t bit = std::uint64_t{1} << q;
        if ((partners & bit) != 0) regular = false;
        partners |= bit;
        if (q < p) {
          if (e.TypConn[j] != 0 && (named_by[static_cast<std::size_t>(p)] >> q & 1u) != 0) ++bonds;
        } else if (q > p && q <= n) {
          named_by[static_cast<std::size_t>(q)] |= std::uint64_t{1} << p;
        }
      }
      if (j <= MaxConn && OccupiedSlots(e.ConnTo) != j - 1) regular = false;  // a partner after a free slot
    }
    if (regular) return bonds;
  }
  // CheckConnect's answers, gathered first as one bit set per atom: among the occupied first slots of p, the
  // last one naming q decides, and a type 0 there means no bond.
  std::array<std::uint64_t, MaxAtoms + 1> answers{};
  for (int p = 1; p <= FNumValidAtoms; ++p) {
    const CTElem& e = FAtomEntries[p];
    const std::int32_t listed = GetNBonds(p);
    for (int j = 1; j <= listed; ++j) {
      const int q = e.ConnTo[j];
      if (q == 0 || q > MaxAtoms) continue;  // names no atom that could ask
      const std::uint64_t bit = std::uint64_t{1} << q;
      if (e.TypConn[j] != 0)
        answers[static_cast<std::size_t>(p)] |= bit;
      else
        answers[static_cast<std::size_t>(p)] &= ~bit;
    }
  }
  std::int32_t bonds = 0;
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = FAtomEntries[i].ConnTo[j];
      if (p > i && p <= FNumValidAtoms && (answers[static_cast<std::size_t>(p)] >> i & 1u) != 0) ++bonds;
    }
  return bonds;
}

std::vector<TBondRec> TCTab::BondList() const {
  std::vector<TBondRec> bonds;
  // listed[a] bit b: the bond a-b (a < b) is in the list. The lower atom's slots are all seen before the
  // higher atom's, so a bond the lower atom gives is never taken again from the higher one.
  std::array<std::uint64_t, MaxAtoms + 1> listed{};
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = FAtomEntries[i].ConnTo[j];
      const std::uint8_t t = FAtomEntries[i].TypConn[j];
      if (p < 1 || p > FNumValidAtoms || p == i || t == 0) continue;
      const int a = std::min(i, p), b = std::max(i, p);
      std::uint64_t& seen = listed[static_cast<std::size_t>(a)];
      if ((seen >> b & 1u) != 0) continue;
      seen |= std::uint64_t{1} << b;
      bonds.push_back(TBondRec{a, b, t});
    }
  return bonds;
}

bool TCTab::CheckCASNr(std::int32_t Number) const { return qen::CheckCASNr(Number); }

void TCTab::SetNAtoms(std::int32_t Value) {
  // A count outside the table would make every loop over atoms 1..N run past the 63 slots.
  if (!in_range(Value, 0, MaxAtoms)) return;
  FNumValidAtoms = Value;
  FUsedSlots = std::max(FUsedSlots, Value);
}

bool TCTab::GetCoordsPresent() const {
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int d = 1; d <= 3; ++d)
      if (FAtomEntries[i].Coords[d] != 0.0f) return true;
  return false;
}

void TCTab::SetCoordsPresent(bool Value) {
  if (Value) return;
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].Coords.fill(0.0f);
  FReadCoords = {};  // the coordinates read are gone with the others
  FFileFrame = {};
  Changed();
}

std::string TCTab::GetCASNr() const { return FormatCASNr(FCASNr); }

void TCTab::SetCASNr(const std::string& Value) {
  std::int32_t number = FCASNr;
  if (ConvertStrToCASNr(StripLTBlanks(Value), number)) FCASNr = number;
  Changed();
}

// ---- per-atom accessors: getters read 0 and setters do nothing outside 1..N ----

void TCTab::SetAtNum(std::int32_t AtIx, std::uint8_t Value) {
  if (!valid_atom(AtIx) || !in_range(Value, 1, MaxAtomicNumber)) return;
  FAtomEntries[AtIx].AtNum = Value;
  Changed();
}

void TCTab::SetAtWeight(std::int32_t AtIx, std::uint8_t Value) {
  if (!valid_atom(AtIx)) return;
  FAtomEntries[AtIx].AtWeight = Value;
  Changed();
}

void TCTab::SetAtFlag(std::int32_t AtIx, std::uint8_t Value) {
  if (!valid_atom(AtIx)) return;
  FAtomEntries[AtIx].AtFlag = Value;
  Changed();
}

void TCTab::SetAttrib(std::int32_t AtIx, std::uint8_t Value) {
  if (!valid_atom(AtIx)) return;
  FAtomEntries[AtIx].Attrib = Value;
  Changed();
}

void TCTab::SetCharge(std::int32_t AtIx, std::int8_t Value) {
  if (!valid_atom(AtIx)) return;
  FAtomEntries[AtIx].Charge = Value;
  Changed();
}

void TCTab::SetConnTo(std::int32_t AtIx, std::int32_t ConnIx, std::uint8_t Value) {
  if (!valid_atom(AtIx) || !in_range(ConnIx, 1, MaxConn) || Value > MaxAtoms) return;
  FAtomEntries[AtIx].ConnTo[ConnIx] = Value;
  Changed();
}

void TCTab::SetTypConn(std::int32_t AtIx, std::int32_t ConnIx, std::uint8_t Value) {
  if (!valid_atom(AtIx) || !in_range(ConnIx, 1, MaxConn)) return;
  FAtomEntries[AtIx].TypConn[ConnIx] = Value;
  Changed();
}

void TCTab::SetCoords(std::int32_t AtIx, std::int32_t DimIx, float Value) {
  if (!valid_atom(AtIx) || !in_range(DimIx, 1, 3)) return;
  FAtomEntries[AtIx].Coords[DimIx] = Value;
  Changed();
}

CTElem TCTab::GetAtomEntries(std::int32_t AtIx) const {
  CTElem e;
  if (valid_atom(AtIx)) e = FAtomEntries[AtIx];
  return e;
}

void TCTab::SetAtomEntries(std::int32_t AtIx, const CTElem& Value) {
  if (!valid_atom(AtIx)) return;
  CTElem e = Value;
  // A partner outside the table has no atom to point to; such slots are dropped and the list packed.
  bool dropped = false;
  for (int j = 1; j <= MaxConn; ++j)
    if (e.ConnTo[j] > MaxAtoms || e.ConnTo[j] == AtIx) {
      e.ConnTo[j] = 0;
      e.TypConn[j] = 0;
      e.BondStereo[j] = 0;
      dropped = true;
    }
  if (dropped) pack_bonds(e);
  FAtomEntries[AtIx] = e;
  Changed();
}

// ---- bond stereo ----

std::uint8_t TCTab::BondStereo(std::int32_t At1, std::int32_t At2) const {
  if (!valid_atom(At1) || !valid_atom(At2)) return bsNone;
  const CTElem& e = FAtomEntries[At1];
  for (int j = 1; j <= MaxConn; ++j)
    if (e.ConnTo[j] == At2) return e.BondStereo[j];
  return bsNone;
}

bool TCTab::SetBondStereo(std::int32_t At1, std::int32_t At2, std::uint8_t Stereo) {
  if (!valid_atom(At1) || !valid_atom(At2) || At1 == At2) return false;
  CTElem& a = FAtomEntries[At1];
  CTElem& b = FAtomEntries[At2];
  int ja = 0, jb = 0;
  for (int j = 1; j <= MaxConn; ++j) {
    if (a.ConnTo[j] == At2 && ja == 0) ja = j;
    if (b.ConnTo[j] == At1 && jb == 0) jb = j;
  }
  if (ja == 0) return false;
  a.BondStereo[ja] = Stereo;
  if (jb != 0) b.BondStereo[jb] = bsNone;  // one narrow end per bond
  return true;
}

// ---- coordinates in the file's unit ----

namespace {
double median(std::vector<double>& v) {
  if (v.empty()) return 0.0;
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}
}  // namespace

TCoordFrame TCTab::WriteCoordFrame() const {
  if (FFileFrame.Scale > 0.0) return FFileFrame;
  TCoordFrame f;
  switch (FCoordUnit) {
    case cuAngstrom: f.Scale = 1.0; return f;
    case cuNanoM: f.Scale = 10.0; return f;
    case cuPicoM: f.Scale = 0.01; return f;
    default: break;
  }
  const auto dist = [&](int i, int p) {
    double d2 = 0;
    for (int d = 1; d <= 3; ++d) {
      const double x = static_cast<double>(FAtomEntries[i].Coords[d]) - FAtomEntries[p].Coords[d];
      d2 += x * x;
    }
    return std::sqrt(d2);
  };
  // Drawn bond lengths give the unit: the median bond becomes a typical single bond.
  std::vector<double> lengths;
  for (int i = 1; i <= FNumValidAtoms; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = FAtomEntries[i].ConnTo[j];
      if (p > i && p <= FNumValidAtoms) {
        const double l = dist(i, p);
        if (l > 1e-6 && std::isfinite(l)) lengths.push_back(l);
      }
    }
  if (lengths.empty())
    for (int i = 1; i <= FNumValidAtoms; ++i) {
      double nearest = 0;
      for (int p = 1; p <= FNumValidAtoms; ++p) {
        const double l = p == i ? 0.0 : dist(i, p);
        if (l > 1e-6 && std::isfinite(l) && (nearest == 0 || l < nearest)) nearest = l;
      }
      if (nearest > 0) lengths.push_back(nearest);
    }
  const double typical = median(lengths);
  f.Scale = typical > 0 ? 1.5 / typical : 1.0;
  return f;
}

bool TCTab::HasReadCoords(std::int32_t AtIx) const {
  if (!valid_atom(AtIx)) return false;
  const ReadCoords& r = FReadCoords[AtIx];
  const CTElem& e = FAtomEntries[AtIx];
  return r.Set && r.Coords[0] == e.Coords[1] && r.Coords[1] == e.Coords[2] && r.Coords[2] == e.Coords[3];
}

double TCTab::GetFileCoords(std::int32_t AtIx, std::int32_t DimIx) const {
  if (!valid_atom(AtIx) || DimIx < 1 || DimIx > 3) return 0.0;
  if (HasReadCoords(AtIx)) return FReadCoords[AtIx].File[static_cast<std::size_t>(DimIx - 1)];
  const TCoordFrame f = WriteCoordFrame();
  return f.Offset[static_cast<std::size_t>(DimIx - 1)] + static_cast<double>(FAtomEntries[AtIx].Coords[DimIx]) * f.Scale;
}

void TCTab::SetFileCoords(std::int32_t AtIx, const std::array<double, 3>& Value) {
  if (!valid_atom(AtIx)) return;
  ReadCoords& r = FReadCoords[AtIx];
  r.File = Value;
  for (int d = 1; d <= 3; ++d) r.Coords[static_cast<std::size_t>(d - 1)] = FAtomEntries[AtIx].Coords[d];
  r.Set = true;
}

}  // namespace qen
