// Aromaticity: the aromatic bonds of a table, perceived from its ring set by the Hueckel 4n + 2 rule over single
// rings and over fused ring systems taken together. The model and its electron counts are described with
// PerceiveAromaticity in the header.
//
// A table holds at most 63 atoms, so a set of atoms is one 64-bit word (bit a for atom a): the atoms of a ring,
// the atoms giving one and two pi electrons, and the union of a set of fused rings are words, and the electron
// count of any set of rings is two population counts. Nothing is written into the table.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"

namespace qen {

namespace {

using AtomSet = std::uint64_t;  // bit a stands for atom a (1..63)

constexpr AtomSet bit(int a) { return AtomSet{1} << a; }

constexpr int kBoron = 5, kCarbon = 6, kNitrogen = 7, kOxygen = 8, kPhosphorus = 15, kSulfur = 16, kArsenic = 33,
              kSelenium = 34, kTellurium = 52;

// Fused systems of more rings than this are tested in pairs and triples of rings, not in every set.
constexpr int kAllSetsRings = 12;

// A rough electronegativity order: more outer electrons pull harder; among as many, the lighter atom does.
bool more_electronegative(int z, int than) {
  const int oz = NumOuterElectrons(z), othan = NumOuterElectrons(than);
  return oz != othan ? oz > othan : z < than;
}

bool pnictogen(int z) { return z == kNitrogen || z == kPhosphorus || z == kArsenic; }
bool chalcogen(int z) { return z == kOxygen || z == kSulfur || z == kSelenium || z == kTellurium; }

// What one atom's bonds say about it: its partners read from its own list (the first NBonds slots, partners
// that name an atom of the table other than itself), split by bond type and by whether the bond lies in a ring.
struct AtomBonds {
  int bonds = 0;          // partners listed
  int ring_double = 0;    // double bonds along a ring of the set
  int exo_double = 0;     // double bonds along no ring of the set
  int exo_partner = 0;    // atomic number of the partner of the (last) exocyclic double bond
  int triple = 0;
  int drawn_aromatic = 0;  // bonds drawn as aromatic (type 4)
};

// Pi electrons atom `z` with charge `charge` and these bonds gives to a ring through it; -1: it has no p orbital
// to give, and no ring through it is aromatic.
int pi_electrons(int z, int charge, const AtomBonds& b) {
  if (z != kBoron && z != kCarbon && !pnictogen(z) && !chalcogen(z)) return -1;
  if (b.triple > 0) return -1;
  const int doubles = b.ring_double + b.exo_double;
  if (doubles > 1) return -1;
  if (doubles == 1) {
    // S=O, Se=O, P=O and the like out of the ring: a tetrahedral atom (sulfoxide, sulfone, phosphine oxide).
    if (b.exo_double == 1 && (chalcogen(z) || z == kPhosphorus || z == kArsenic)) return -1;
    // An exocyclic double bond to an atom that pulls harder takes the electron out of the ring (C=O, C=N, C=S).
    if (b.exo_double == 1 && more_electronegative(b.exo_partner, z)) return 0;
    return 1;
  }
  if (b.drawn_aromatic > 0) {  // a ring drawn with aromatic bonds
    if (z == kCarbon) return charge < 0 ? 2 : 1;
    if (z == kBoron) return 0;
    if (charge > 0) return 1;
    if (charge < 0) return 2;
    if (pnictogen(z)) return b.bonds >= 3 ? 2 : 1;
    return 2;  // O, S, Se, Te between two aromatic bonds
  }
  // Single bonds only: a lone pair (2), an empty orbital (0), or an sp3 atom that breaks the ring.
  if (charge < 0) return 2;
  if (z == kCarbon) return charge > 0 ? 0 : -1;
  if (charge > 0) return -1;  // saturated ammonium, oxonium, sulfonium
  if (z == kBoron) return b.bonds <= 3 ? 0 : -1;
  if (pnictogen(z)) return b.bonds <= 3 ? 2 : -1;
  return b.bonds == 2 ? 2 : -1;
}

bool huckel(int electrons) { return electrons % 4 == 2; }

// Some slot of the list, occupied or not, holds bond type 4.
bool any_type_4(const BondListType& types) {
  static_assert(MaxConn == 10, "the test reads the list as 8 + 2 bytes");
  std::uint64_t low = 0;
  std::memcpy(&low, types.items.data(), 8);
  // A byte of x is 0 exactly where the type is 4; the classic test for a zero byte, exact in every byte.
  const std::uint64_t x = low ^ 0x0404040404040404ULL;
  constexpr std::uint64_t seven = 0x7f7f7f7f7f7f7f7fULL;
  const bool low_has = (~(((x & seven) + seven) | x | seven)) != 0;
  return low_has || types.items[8] == 4 || types.items[9] == 4;
}

// Whether the atoms that could give a ring pi electrons, whichever of their double bonds lie in rings, hold a
// cycle; atoms with a bond drawn as aromatic count too, whatever their element. When they hold none, no ring
// can be aromatic or drawn all aromatic, and the ring set is not needed.
bool candidates_hold_a_cycle(const Array1<CTElem, MaxAtoms>& atoms, int n) {
  AtomSet able = 0;
  std::array<AtomSet, MaxAtoms + 1> adj{};
  for (int a = 1; a <= n; ++a) {
    const CTElem& e = atoms[a];
    // Every occupied slot joins two atoms (a superset of the bonds any ring is walked along), while the atom
    // is judged by the bonds perception reads: the first NBonds slots, partners naming another atom.
    int occupied = 0;
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = e.ConnTo[j];
      if (p == 0) continue;
      ++occupied;
      if (p > n || p == a) continue;
      adj[a] |= bit(p);
      adj[p] |= bit(a);
    }
    AtomBonds b;
    for (int j = 1; j <= occupied; ++j) {
      const int p = e.ConnTo[j];
      if (p < 1 || p > n || p == a) continue;
      ++b.bonds;
      if (e.TypConn[j] == 2) ++b.ring_double;  // in a ring or not: the count may only grow
      if (e.TypConn[j] == 3) ++b.triple;
      if (e.TypConn[j] == 4) ++b.drawn_aromatic;
    }
    if (b.drawn_aromatic > 0 || pi_electrons(e.AtNum, e.Charge, b) >= 0) able |= bit(a);
  }
  // Union-find over the bonds between able atoms: a bond inside one tree closes a cycle.
  std::array<std::uint8_t, MaxAtoms + 1> root{};
  for (int a = 1; a <= n; ++a) root[a] = static_cast<std::uint8_t>(a);
  auto find = [&](int a) {
    while (root[a] != a) a = root[a] = root[root[a]];
    return a;
  };
  for (AtomSet rest = able; rest != 0; rest &= rest - 1) {
    const int a = std::countr_zero(rest);
    for (AtomSet later = adj[a] & able & ~((bit(a) << 1) - 1); later != 0; later &= later - 1) {
      const int ra = find(a), rb = find(std::countr_zero(later));
      if (ra == rb) return true;
      root[ra] = static_cast<std::uint8_t>(rb);
    }
  }
  return false;
}

}  // namespace

std::int32_t TCTab::PerceiveAromaticity(AromaticityType& Aromaticity) const {
  RingListType rings;
  if (candidates_hold_a_cycle(FAtomEntries, FNumValidAtoms))
    ring_set(rings);
  else
    rings.NrOfRings = 0;  // only bonds drawn as aromatic, outside any ring, can be aromatic
  return PerceiveAromaticity(rings, Aromaticity);
}

std::int32_t TCTab::PerceiveAromaticity(const RingListType& RingList, AromaticityType& Aromaticity) const {
  const int n = FNumValidAtoms;
  Aromaticity.NrAroRings = 0;
  Aromaticity.AroAtoms = 0;
  Aromaticity.AroConn.fill(0);
  auto mark_bond = [&](int a, int b) {
    Aromaticity.AroConn[a] |= bit(b);
    Aromaticity.AroConn[b] |= bit(a);
    Aromaticity.AroAtoms |= bit(a) | bit(b);
  };
  // Bonds drawn as aromatic are aromatic whatever the rings say. Most atoms have no slot of type 4 at all,
  // which one look at the ten types tells.
  for (int a = 1; a <= n; ++a) {
    const CTElem& e = FAtomEntries[a];
    if (!any_type_4(e.TypConn)) continue;
    const int listed = GetNBonds(a);
    for (int j = 1; j <= listed; ++j) {
      const int p = e.ConnTo[j];
      if (p >= 1 && p <= n && p != a && e.TypConn[j] == 4) mark_bond(a, p);
    }
  }

  const int rings = std::clamp<std::int32_t>(RingList.NrOfRings, 0, MaxRings);
  // The atoms of each ring, and the bonds along rings (partners next to each other in some ring's order).
  // The per-ring arrays are read only below `usable`, each entry written as its ring is taken, and ring
  // partners only for atoms 1..n: nothing else of them is cleared.
  std::array<AtomSet, MaxRings> ring_atoms;
  std::array<AtomSet, MaxAtoms + 1> ring_partners;
  for (int a = 0; a <= n; ++a) ring_partners[static_cast<std::size_t>(a)] = 0;
  AtomSet in_ring = 0;
  int usable = 0;  // rings that name atoms of this table only
  std::array<std::uint8_t, MaxRings> ring_of;    // usable ring -> its index - 1 in RingList
  std::array<std::uint8_t, MaxRings> ring_size;  // usable ring -> its size, checked
  for (int r = 1; r <= rings; ++r) {
    const RingType& ring = RingList.RList[r];
    // A ring of a table has 3 to MaxAtoms atoms; any other size names no ring, and every loop below runs to
    // the size checked here, never to the list's own field (which may exceed the atom list it counts).
    const int size = ring.RingSize;
    AtomSet atoms = 0;
    bool valid = size >= 3 && size <= MaxAtoms;
    for (int i = 1; i <= size && valid; ++i) {
      const int a = ring.AtList[i];
      valid = a >= 1 && a <= n;
      if (valid) atoms |= bit(a);
    }
    if (!valid) continue;
    for (int i = 1; i <= size; ++i) {
      const int a = ring.AtList[i], b = ring.AtList[i == size ? 1 : i + 1];
      ring_partners[a] |= bit(b);
      ring_partners[b] |= bit(a);
    }
    in_ring |= atoms;
    ring_atoms[usable] = atoms;
    ring_size[usable] = static_cast<std::uint8_t>(size);
    ring_of[usable++] = static_cast<std::uint8_t>(r - 1);
  }

  // Pi electrons of every ring atom: the atoms that can take part (cand) and those giving one or two.
  AtomSet cand = 0, one = 0, two = 0;
  for (AtomSet rest = in_ring; rest != 0; rest &= rest - 1) {
    const int a = std::countr_zero(rest);
    const CTElem& e = FAtomEntries[a];
    AtomBonds b;
    const int listed = GetNBonds(a);
    for (int j = 1; j <= listed; ++j) {
      const int p = e.ConnTo[j];
      if (p < 1 || p > n || p == a) continue;
      ++b.bonds;
      switch (e.TypConn[j]) {
        case 2:
          if ((ring_partners[a] & bit(p)) != 0) {
            ++b.ring_double;
          } else {
            ++b.exo_double;
            b.exo_partner = FAtomEntries[p].AtNum;
          }
          break;
        case 3: ++b.triple; break;
        case 4: ++b.drawn_aromatic; break;
        default: break;
      }
    }
    const int pi = pi_electrons(e.AtNum, e.Charge, b);
    if (pi < 0) continue;
    cand |= bit(a);
    if (pi == 1) one |= bit(a);
    if (pi == 2) two |= bit(a);
  }
  auto electrons = [&](AtomSet atoms) { return std::popcount(atoms & one) + 2 * std::popcount(atoms & two); };

  // Rings whose atoms can all take part; each aromatic on its own, or with fused neighbours.
  std::array<std::uint8_t, MaxRings> cands;  // indices into ring_atoms; entries 0..ncand-1 are set
  int ncand = 0;
  std::array<bool, MaxRings> aromatic{};
  for (int r = 0; r < usable; ++r) {
    if ((ring_atoms[r] & ~cand) != 0) continue;
    cands[ncand++] = static_cast<std::uint8_t>(r);
    aromatic[r] = huckel(electrons(ring_atoms[r]));
  }

  // Fused rings share exactly one bond; bridged rings, sharing more, are not taken together.
  auto fused_rings = [&](int r1, int r2) {
    const AtomSet common = ring_atoms[r1] & ring_atoms[r2];
    if (std::popcount(common) != 2) return false;
    const int a = std::countr_zero(common);  // 1..63: common holds two atoms
    return a <= MaxAtoms && (ring_partners[a] & (common & ~bit(a))) != 0;
  };
  // Fused systems among them, gathered by a flood over that relation.
  std::array<bool, MaxRings> grouped{};
  for (int s = 0; s < ncand; ++s) {
    if (grouped[s]) continue;
    std::array<std::uint8_t, MaxRings> sys;  // indices into cands; entries 0..k-1 are set
    int k = 0;
    sys[k++] = static_cast<std::uint8_t>(s);
    grouped[s] = true;
    for (int q = 0; q < k; ++q)
      for (int t = 0; t < ncand; ++t)
        if (!grouped[t] && fused_rings(cands[sys[q]], cands[t])) {
          grouped[t] = true;
          sys[k++] = static_cast<std::uint8_t>(t);
        }
    bool all = true;
    for (int i = 0; i < k; ++i) all = all && aromatic[cands[sys[i]]];
    if (k < 2 || all) continue;

    // Sets of fused rings, each a bit mask over sys[0..k-1]; a set is tested when it is connected.
    std::array<std::uint32_t, MaxRings> touches{};  // per system ring, the system rings fused with it
    if (k <= kAllSetsRings) {
      for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
          if (i != j && fused_rings(cands[sys[i]], cands[sys[j]]))
            touches[i] |= 1u << j;
    }
    // A set of fused rings is one pi system round its edge: the bonds that only one of its rings holds. Its
    // electrons are those of its atoms but the ones three or more of its rings share (the middle atoms of
    // pyrene, whose rings meet round them), and when they obey the rule the edge bonds are aromatic; a bond
    // shared by two of its rings stays what the rings alone make it (azulene's middle bond).
    auto test_set = [&](const std::array<int, kAllSetsRings>& members, int count) {
      std::array<std::array<std::uint8_t, 2>, 64 * kAllSetsRings> edge;
      int edges = 0;
      AtomSet once = 0, twice = 0, thrice = 0;
      for (int i = 0; i < count; ++i) {
        const AtomSet r = ring_atoms[cands[sys[members[i]]]];
        thrice |= twice & r;
        twice |= once & r;
        once |= r;
      }
      for (int i = 0; i < count; ++i) {
        const int r = cands[sys[members[i]]];
        const RingType& ring = RingList.RList[ring_of[r] + 1];
        const int size = ring_size[r];
        for (int j = 1; j <= size; ++j) {
          const int a = ring.AtList[j], b = ring.AtList[j == size ? 1 : j + 1];
          const AtomSet ends = bit(a) | bit(b);
          bool shared = false;
          for (int o = 0; o < count && !shared; ++o)
            shared = o != i && (ring_atoms[cands[sys[members[o]]]] & ends) == ends;
          if (shared) continue;
          edge[edges++] = {static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
        }
      }
      if (!huckel(electrons(once & ~thrice))) return;
      for (int e = 0; e < edges; ++e) mark_bond(edge[e][0], edge[e][1]);
    };
    if (k <= kAllSetsRings) {
      for (std::uint32_t mask = 1; mask < (1u << k); ++mask) {
        if (std::popcount(mask) < 2) continue;
        // Connected: a flood from the lowest ring reaches every ring of the set.
        std::uint32_t reached = mask & (~mask + 1), front = reached;
        while (front != 0) {
          std::uint32_t next = 0;
          for (std::uint32_t f = front; f != 0; f &= f - 1) next |= touches[std::countr_zero(f)];
          front = next & mask & ~reached;
          reached |= front;
        }
        if (reached != mask) continue;
        std::array<int, kAllSetsRings> members{};
        int count = 0;
        for (std::uint32_t m = mask; m != 0; m &= m - 1) members[count++] = std::countr_zero(m);
        test_set(members, count);
      }
    } else {
      // Large systems: pairs of fused rings, and triples in which one ring is fused with both others.
      auto fused = [&](int i, int j) {
        return fused_rings(cands[sys[i]], cands[sys[j]]);
      };
      for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) {
          if (fused(i, j)) test_set({i, j}, 2);
          for (int l = j + 1; l < k; ++l) {
            const int links = (fused(i, j) ? 1 : 0) + (fused(i, l) ? 1 : 0) + (fused(j, l) ? 1 : 0);
            if (links >= 2) test_set({i, j, l}, 3);
          }
        }
    }
  }

  // Every bond of a ring aromatic on its own is aromatic.
  for (int r = 0; r < usable; ++r) {
    if (!aromatic[r]) continue;
    const RingType& ring = RingList.RList[ring_of[r] + 1];
    const int size = ring_size[r];
    for (int i = 1; i <= size; ++i) mark_bond(ring.AtList[i], ring.AtList[i == size ? 1 : i + 1]);
  }
  // Aromatic rings: the rings of the set whose bonds are all aromatic.
  for (int r = 0; r < usable; ++r) {
    const RingType& ring = RingList.RList[ring_of[r] + 1];
    const int size = ring_size[r];
    bool all = true;
    for (int i = 1; i <= size && all; ++i)
      all = Aromaticity.IsAromaticBond(ring.AtList[i], ring.AtList[i == size ? 1 : i + 1]);
    if (all) ++Aromaticity.NrAroRings;
  }
  return Aromaticity.NrAroRings;
}

}  // namespace qen
