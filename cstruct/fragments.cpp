// Fragment codes and group counts: an atom with its bond partners packed into one integer, that integer as
// text, and counts of 29 kinds of bonds, atoms and functional groups in a structure drawn without hydrogens
// (an OH group is an oxygen with one bond, a methyl group a carbon with one bond).
#include <array>
#include <bit>
#include <cstring>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

// The elements a fragment code can name; index 15 stands for an atom without element.
constexpr std::array<int, 16> kFragmentElement = {-1, 1, 5, 6, 7, 8, 9, 14, 15, 16, 17, 33, 35, 50, 53, 0};
constexpr std::array<const char*, 16> kFragmentSymbol = {"",   "H",  "B",  "C",  "N", "O",  "F",  "Si",
                                                         "P",  "S",  "Cl", "As", "Br", "Sn", "I", "RR"};
constexpr std::array<const char*, 4> kBondChar = {"4", "1", "2", "3"};  // by bond type and 3

// Index of an atomic number in the fragment element table, 0 when it is not there.
int fragment_index(int atomic_number) {
  for (int j = 1; j <= 15; ++j)
    if (kFragmentElement[static_cast<std::size_t>(j)] == atomic_number) return j;
  return 0;
}

constexpr int kC = 6, kN = 7, kO = 8, kS = 16, kCl = 17, kBr = 35, kI = 53;

// The rules read a table through these few questions. An atom's partners are its slots 1..count, where the
// count is the number of slots the rule looks at: 3 for the rules that require exactly three bonds, 2 for
// those that require exactly two, NBonds otherwise (with packed lists the same set of partners).
class GroupRules {
 public:
  // The element and bond count of every atom are gathered once: the rules ask for them over and over, for
  // atoms and for their partners. An index that names no atom (0, or above N) reads 0 for both, as the
  // table's own getters give; the tables have room for any byte a bond slot may hold.
  GroupRules(const Array1<CTElem, MaxAtoms>& atoms, int n) : atoms_(atoms), n_(n) {
    for (int a = 1; a <= n_; ++a) {
      z_[static_cast<std::size_t>(a)] = atoms[a].AtNum;
      nb_[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(OccupiedSlots(atoms[a].ConnTo));
    }
  }

  int n() const { return n_; }
  // Atoms are asked about by index 0..N or by what a bond slot holds (0..255).
  int z(int a) const { return z_[static_cast<std::uint8_t>(a)]; }
  int nb(int a) const { return nb_[static_cast<std::uint8_t>(a)]; }
  // Slots are asked about by index 1..MaxConn only; an atom outside 1..N has none.
  bool valid(int a) const { return static_cast<unsigned>(a - 1) < static_cast<unsigned>(n_); }
  int partner(int a, int slot) const { return valid(a) ? atoms_[a].ConnTo[slot] : 0; }
  int type(int a, int slot) const { return valid(a) ? atoms_[a].TypConn[slot] : 0; }
  int charge(int a) const { return valid(a) ? atoms_[a].Charge : 0; }

  bool is_o_double(int a, int slot) const { return z(partner(a, slot)) == kO && type(a, slot) == 2; }
  int count_o_double(int a, int slots) const {
    int c = 0;
    for (int k = 1; k <= slots; ++k) c += is_o_double(a, k) ? 1 : 0;
    return c;
  }
  bool has_o_double(int a, int slots) const { return count_o_double(a, slots) > 0; }
  // Partners of one element joined by a bond of one type, among the first `slots` slots.
  int count_partners(int a, int slots, int element, int bond_type) const {
    int c = 0;
    for (int k = 1; k <= slots; ++k) c += (z(partner(a, k)) == element && type(a, k) == bond_type) ? 1 : 0;
    return c;
  }
  // A carbon that carries an O= partner: an amide or acid carbon, which spoils an amine count.
  bool is_carbonyl_carbon(int a) const { return z(a) == kC && has_o_double(a, nb(a)); }
  bool any_bond_of_type(int a, int bond_type) const {
    for (int k = 1; k <= MaxConn; ++k)
      if (type(a, k) == bond_type) return true;
    return false;
  }

  // Bond slots of a type over all atoms (optionally only carbon to carbon), halved: each bond is listed twice.
  int count_bonds(int bond_type, bool carbon_carbon) const {
    int slots = 0;
    for (int a = 1; a <= n(); ++a)
      for (int k = 1; k <= MaxConn; ++k) {
        if (type(a, k) != bond_type) continue;
        if (carbon_carbon && (z(a) != kC || z(partner(a, k)) != kC)) continue;
        ++slots;
      }
    return slots / 2;
  }

  // Nitro nitrogen: N(=O)=O, or N(=O)-O with the nitrogen's charge marking the charge-separated form. The
  // molfile readers store the formal charge, +1 for such a nitrogen; a plain-text file may carry the MDL charge
  // code 3 of that charge as written. Both mean the same nitrogen (a nitrogen of charge +3 does not occur).
  bool is_nitro(int a) const {
    if (z(a) != kN || nb(a) != 3) return false;
    const int o_double = count_o_double(a, 3);
    if (o_double == 2) return true;
    const int charge = this->charge(a);
    return o_double == 1 && count_partners(a, 3, kO, 1) == 1 && (charge == 1 || charge == 3);
  }

  bool is_aromatic_halide(int a, int element) const {
    if (z(a) != element) return false;
    const int first = partner(a, 1);
    return first != 0 && any_bond_of_type(first, 4);
  }

  bool is_oh(int a) const { return z(a) == kO && nb(a) == 1 && type(a, 1) == 1; }
  bool is_phenol_oh(int a) const {
    if (!is_oh(a)) return false;
    const int c = partner(a, 1);
    if (z(c) != kC) return false;
    for (int k = 1; k <= MaxConn && partner(c, k) != 0; ++k)
      if (type(c, k) == 4) return true;
    return false;
  }

  // Amines: single bonds only, no nitrogen partner, and no partner that is a carbonyl carbon (an amide).
  bool is_amine(int a, int bonds) const {
    if (z(a) != kN || nb(a) != bonds) return false;
    for (int k = 1; k <= bonds; ++k) {
      const int p = partner(a, k);
      if (type(a, k) != 1 || z(p) == kN || is_carbonyl_carbon(p)) return false;
    }
    return true;
  }

  bool is_carboxyl(int a, bool acid) const {
    if (z(a) != kC || nb(a) != 3 || !has_o_double(a, 3)) return false;
    for (int k = 1; k <= 3; ++k) {
      const int p = partner(a, k);
      if (z(p) == kO && type(a, k) == 1 && (acid ? nb(p) == 1 : nb(p) >= 2)) return true;
    }
    return false;
  }

  bool is_acyl_halide(int a) const {
    if (z(a) != kC || nb(a) > 3 || !has_o_double(a, nb(a))) return false;
    for (int k = 1; k <= nb(a); ++k) {
      const int e = z(partner(a, k));
      if (e == kCl || e == kBr || e == kI) return true;
    }
    return false;
  }

  bool is_aldehyde(int a) const {
    if (z(a) != kC || nb(a) > 2) return false;
    if (type(a, 1) == 2 && type(a, 2) == 2) return false;  // O=C=O and the like
    return has_o_double(a, nb(a));
  }

  bool is_methoxy(int a) const {
    if (z(a) != kO || nb(a) != 2) return false;
    for (int k = 1; k <= 2; ++k) {
      const int c = partner(a, k);
      if (z(c) == kC && nb(c) == 1) return true;
    }
    return false;
  }

  // A terminal nitrogen whose own first bond is single or double: the NH2 or =NH end of a hydrazine.
  bool is_terminal_n(int a) const { return z(a) == kN && nb(a) == 1 && type(a, 1) < 3; }
  int hydrazine_ends(int a) const {
    if (z(a) != kN || nb(a) != 2) return 0;
    int c = 0;
    if (type(a, 1) == 1 && is_terminal_n(partner(a, 2))) ++c;
    if (type(a, 2) == 1 && is_terminal_n(partner(a, 1))) ++c;
    return c;
  }

 private:
  const Array1<CTElem, MaxAtoms>& atoms_;
  const int n_;
  std::array<std::uint8_t, 256> z_{};
  std::array<std::uint8_t, 256> nb_{};
};

}  // namespace

std::int32_t TCTab::FragmentCode(std::int32_t AtIx, std::int32_t& NOuterBonds) const {
  NOuterBonds = 0;
  if (!valid_atom(AtIx)) return -1;  // no such atom: nothing to describe
  const int centre = fragment_index(GetAtNum(AtIx));
  if (centre == 0) return -1;
  const int n = GetNBonds(AtIx);
  // Room for all ten slots: an atom with more than four partners still counts its outer bonds, and its
  // entries must not spill beyond the array.
  std::int32_t entry[MaxConn] = {};
  std::int32_t result = 0;
  for (int k = 1; k <= n; ++k) {
    const int p = GetConnTo(AtIx, k);
    NOuterBonds += GetNBonds(p) - 1;
    entry[k - 1] = GetTypConn(AtIx, k) & 3;
    const int j = fragment_index(GetAtNum(p));
    if (j != 0)
      entry[k - 1] += 4 * j;
    else
      result = -1;
  }
  if (result != 0) return result;
  if (n > 4) return -2;
  SortArray(entry, 8, false);  // descending; unused entries (0) end up last
  std::int32_t code = centre;
  for (int b = 1; b <= n; ++b) code += entry[b - 1] << (6 * b - 2);
  return code;
}

std::string FragmentStr(std::int32_t Code) {
  if (Code < 0) return "ERROR";
  std::string s = kFragmentSymbol[static_cast<std::size_t>(Code & 15)];
  for (int f = 0; f < 4; ++f) {
    const int shift = 4 + 6 * f;
    if ((Code >> shift) == 0) break;  // this field and every higher one are empty
    const int field = (Code >> shift) & 63;
    s += kBondChar[static_cast<std::size_t>(field & 3)];
    s += kFragmentSymbol[static_cast<std::size_t>(field >> 2)];
  }
  return s;
}

namespace {

// How much atom a adds to the count of a kind that is counted atom by atom (every kind but the seven bond
// counts): 1 or 0, or for NNH2 the number of hydrazine ends the atom carries.
[[gnu::always_inline]] inline int atom_contribution(const GroupRules& g, FrgType kind, int a) {
  switch (kind) {
    case NBranch: return g.nb(a) > 2;
    case XCnt: return g.z(a) == kCl || g.z(a) == kBr;
    case COOH: return g.is_carboxyl(a, true);
    case COO: return g.is_carboxyl(a, false);
    case NO2: return g.is_nitro(a);
    case AnyCO: return g.z(a) == kC && g.nb(a) <= 3 && g.has_o_double(a, g.nb(a));
    case AroCl: return g.is_aromatic_halide(a, kCl);
    case AroBr: return g.is_aromatic_halide(a, kBr);
    case AnyOH: return g.is_oh(a);
    case PhOH: return g.is_phenol_oh(a);
    case NH2: return g.is_amine(a, 1);
    case NHR: return g.is_amine(a, 2);
    case NR2: return g.is_amine(a, 3);
    case NCON:
      return g.z(a) == kC && g.nb(a) == 3 && g.count_o_double(a, 3) == 1 && g.count_partners(a, 3, kN, 1) == 2;
    case CN: return g.z(a) == kC && g.nb(a) == 2 && g.count_partners(a, 2, kN, 3) > 0;
    case CONR2:
      return g.z(a) == kC && g.nb(a) == 3 && g.count_o_double(a, 3) == 1 && g.count_partners(a, 3, kN, 1) == 1;
    case CHO: return g.is_aldehyde(a);
    case COX: return g.is_acyl_halide(a);
    case AnySO: return g.z(a) == kS && g.nb(a) <= 3 && g.has_o_double(a, g.nb(a));
    case OCH3: return g.is_methoxy(a);
    case NO: return g.z(a) == kN && g.nb(a) == 2 && g.has_o_double(a, 2);
    case NNH2: return g.hydrazine_ends(a);
    default: return 0;  // the bond counts
  }
}

// The last slot of a list that holds a type other than 0 (0 when none does).
int last_typed_slot(const BondListType& types) {
  static_assert(MaxConn == 10, "the list is read as 8 + 2 bytes");
  if constexpr (std::endian::native != std::endian::little) {
    for (int k = MaxConn; k >= 1; --k)
      if (types[k] != 0) return k;
    return 0;
  }
  if (types.items[9] != 0) return 10;
  if (types.items[8] != 0) return 9;
  std::uint64_t low = 0;
  std::memcpy(&low, types.items.data(), 8);
  // The top bit of each byte that is not 0 (as OccupiedSlots finds them); slot k is byte k - 1 (little endian).
  constexpr std::uint64_t seven = 0x7f7f7f7f7f7f7f7fULL, eight = 0x8080808080808080ULL;
  const std::uint64_t tops = (((low & seven) + seven) | low) & eight;
  return tops == 0 ? 0 : (63 - std::countl_zero(tops)) / 8 + 1;
}

// The bond counts: the bond type each kind counts and whether only carbon-carbon bonds count.
struct BondKind {
  FrgType kind;
  int type;
  bool carbon_carbon;
};
constexpr std::array<BondKind, 7> kBondKinds = {{{NSglBnd, 1, false},
                                                 {NCCSgl, 1, true},
                                                 {NDblBnd, 2, false},
                                                 {NCCDbl, 2, true},
                                                 {NTrplBnd, 3, false},
                                                 {NCCTrpl, 3, true},
                                                 {NAroBnd, 4, false}}};

// The atom kinds that an atom of a given element can add to; every other kind needs another element (each
// rule first asks for its element), so one pass over the atoms asks only these. Each kind is a constant here,
// so each rule is inlined on its own.
// Every carbon kind but CN asks for an O= partner among the carbon's bonds, so a carbon without one (most
// carbons) is asked about CN only.
template <FrgType... Kinds>
void add_atom(const GroupRules& g, int a, FrgCounts& counts) {
  ((counts[Kinds] += atom_contribution(g, Kinds, a)), ...);
}

}  // namespace

std::int32_t TCTab::FragmentCount(FrgType FrgCode) const {
  const GroupRules g(FAtomEntries, FNumValidAtoms);
  for (const BondKind& b : kBondKinds)
    if (b.kind == FrgCode) return g.count_bonds(b.type, b.carbon_carbon);
  if (FrgCode >= FrgTypeCount) return 0;  // not one of the 29 kinds
  int count = 0;
  for (int a = 1; a <= g.n(); ++a) count += atom_contribution(g, FrgCode, a);
  return count;
}

FrgCounts TCTab::FragmentCounts() const {
  const GroupRules g(FAtomEntries, FNumValidAtoms);
  FrgCounts counts{};
  // Bond slots by type, all and carbon-carbon; each bond is listed at both ends, so the counts are halved.
  std::array<int, 5> slots{}, cc_slots{};
  for (int a = 1; a <= g.n(); ++a) {
    const CTElem& e = FAtomEntries[a];
    const bool carbon = e.AtNum == kC;
    const int last = last_typed_slot(e.TypConn);  // every slot after it holds type 0
    for (int k = 1; k <= last; ++k) {
      const int t = e.TypConn[k];
      if (t < 1 || t > 4) continue;
      ++slots[static_cast<std::size_t>(t)];
      if (carbon && g.z(e.ConnTo[k]) == kC) ++cc_slots[static_cast<std::size_t>(t)];
    }
  }
  for (const BondKind& b : kBondKinds)
    counts[b.kind] = (b.carbon_carbon ? cc_slots : slots)[static_cast<std::size_t>(b.type)] / 2;
  for (int a = 1; a <= g.n(); ++a) {
    counts[NBranch] += atom_contribution(g, NBranch, a);
    switch (g.z(a)) {
      case kC:
        if (g.has_o_double(a, g.nb(a))) add_atom<COOH, COO, AnyCO, NCON, CONR2, CHO, COX>(g, a, counts);
        counts[CN] += atom_contribution(g, CN, a);
        break;
      case kN: add_atom<NO2, NH2, NHR, NR2, NO, NNH2>(g, a, counts); break;
      case kO: add_atom<AnyOH, PhOH, OCH3>(g, a, counts); break;
      case kCl: add_atom<XCnt, AroCl>(g, a, counts); break;
      case kBr: add_atom<XCnt, AroBr>(g, a, counts); break;
      case kS: add_atom<AnySO>(g, a, counts); break;
      default: break;
    }
  }
  return counts;
}

}  // namespace qen
