// Ring perception: smallest rings through an atom, the ring set, the ring count and the topology bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

std::vector<int> ring_sizes(const RingListType& list) {
  std::vector<int> sizes;
  for (int r = 1; r <= list.NrOfRings; ++r) sizes.push_back(list.RList[r].RingSize);
  return sizes;
}

std::vector<int> ring_atoms(const RingType& ring) {
  std::vector<int> atoms;
  for (int i = 1; i <= ring.RingSize; ++i) atoms.push_back(ring.AtList[i]);
  return atoms;
}

// Every ring runs in ring order: each atom bonded to the next and the last to the first.
void expect_closed_ring(const TCTab& tab, const RingType& ring) {
  for (int i = 1; i <= ring.RingSize; ++i) {
    const int a = ring.AtList[i];
    const int b = ring.AtList[i == ring.RingSize ? 1 : i + 1];
    EXPECT_NE(tab.CheckConnect(a, b), 0) << a << "-" << b;
  }
}

// Dodecahedrane: twelve five-membered rings, every atom in three of them.
const char* const kDodecahedron =
    "1-2 2-3 3-4 4-5 5-1 1-6 2-8 3-10 4-12 5-14 "
    "6-7 7-8 8-9 9-10 10-11 11-12 12-13 13-14 14-15 15-6 "
    "16-17 17-18 18-19 19-20 20-16 16-7 17-9 18-11 19-13 20-15";

struct RingCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  std::vector<int> sizes;  // FindSSSR, in ring-set order
  int rings_in_molecule;
};

const RingCase kRingCases[] = {
    {"Cyclohexane", repeat("C", 6), ring_bonds(1, 6), {6}, 1},
    {"Naphthalene", repeat("C", 10), ring_bonds(1, 6) + " 6-7 7-8 8-9 9-10 10-1", {6, 6}, 2},
    // C1..C6 round the outside, C7 bridging C1 and C4: the six-ring is not in the set.
    {"Norbornane", repeat("C", 7), ring_bonds(1, 6) + " 1-7 7-4", {5, 5}, 2},
    {"Cubane", repeat("C", 8), ring_bonds(1, 4) + " " + ring_bonds(5, 8) + " 1-5 2-6 3-7 4-8", {4, 4, 4, 4, 4, 4}, 5},
    {"Dodecahedrane", repeat("C", 20), kDodecahedron, std::vector<int>(12, 5), 11},
    {"DodecahedraneWithChains", repeat("C", 26), std::string(kDodecahedron) + " 1-21 21-22 22-23 10-24 24-25 16-26",
     std::vector<int>(12, 5), 11},
    {"Ethanol", "C C O", "1-2 2-3", {}, 0},
    {"Cyclopropane", "C C C", ring_bonds(1, 3), {3}, 1},
    {"Spiro", repeat("C", 9), ring_bonds(1, 5) + " 1-6 6-7 7-8 8-9 9-1", {5, 5}, 2},
    {"TwoUnbondedAtoms", "C C", "", {}, -1},
    {"Empty", "", "", {}, 1},
    // A salt: bonds - atoms + 1 counts one ring too few per extra piece.
    {"SodiumBenzoate", repeat("C", 7) + " O O- Na+", ring_bonds(1, 6, ':') + " 1-7 7=8 7-9", {6}, 0},
};

class RingSet : public testing::TestWithParam<RingCase> {};

TEST_P(RingSet, FindsRingsInOrderAndCountsThem) {
  const RingCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  for (int i = 1; i <= tab->NAtoms(); ++i) tab->SetAtFlag(i, 9);  // stale labels: the search clears them
  RingListType list;
  EXPECT_EQ(tab->FindSSSR(list), static_cast<int>(c.sizes.size()));
  EXPECT_EQ(ring_sizes(list), c.sizes);
  for (int r = 1; r <= list.NrOfRings; ++r) expect_closed_ring(*tab, list.RList[r]);
  EXPECT_EQ(tab->RingsInMolecule(), c.rings_in_molecule);
  for (int i = 1; i <= tab->NAtoms(); ++i) EXPECT_EQ(tab->GetAtFlag(i), 0) << "atom " << i;
}

INSTANTIATE_TEST_SUITE_P(Rings, RingSet, testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindShortestRings, StartsAtTheAtomAndFollowsTheFirstSlot) {
  auto tab = make_tab(repeat("C", 6), ring_bonds(1, 6));
  RingListType list;
  ASSERT_EQ(tab->FindShortestRings(1, list), 1);
  EXPECT_EQ(ring_atoms(list.RList[1]), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(tab->FindShortestRings(4, list), 1);
  EXPECT_EQ(ring_atoms(list.RList[1]), (std::vector<int>{4, 3, 2, 1, 6, 5}));  // atom 4 lists 3 first
}

TEST(FindShortestRings, GivesEverySmallestRingThroughTheAtomOnce) {
  // Cubane: three four-rings meet at every corner.
  auto tab = make_tab(repeat("C", 8), ring_bonds(1, 4) + " " + ring_bonds(5, 8) + " 1-5 2-6 3-7 4-8");
  RingListType list;
  ASSERT_EQ(tab->FindShortestRings(1, list), 3);
  EXPECT_EQ(ring_atoms(list.RList[1]), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ring_atoms(list.RList[2]), (std::vector<int>{1, 2, 6, 5}));
  EXPECT_EQ(ring_atoms(list.RList[3]), (std::vector<int>{1, 4, 8, 5}));
}

TEST(FindShortestRings, AtomOutsideTheTableOrInNoRingGivesAnEmptyList) {
  auto tab = make_tab(repeat("C", 7), ring_bonds(1, 6) + " 6-7");
  RingListType list;
  list.NrOfRings = 5;
  EXPECT_EQ(tab->FindShortestRings(0, list), 0);
  EXPECT_EQ(list.NrOfRings, 0);
  EXPECT_EQ(tab->FindShortestRings(8, list), 0);
  EXPECT_EQ(tab->FindShortestRings(7, list), 0);  // the methyl carbon
  EXPECT_EQ(list.NrOfRings, 0);
}

TEST(FindShortestRings, TenthSlotLeadingBackIsNoTwoAtomRing) {
  // Atom 2 has ten partners; its tenth slot holds atom 1, from which the walk came.
  auto tab = make_tab(repeat("C", 11), "2-3 2-4 2-5 2-6 2-7 2-8 2-9 2-10 2-11 1-2");
  ASSERT_EQ(tab->GetConnTo(2, 10), 1);
  RingListType list;
  EXPECT_EQ(tab->FindShortestRings(1, list), 0);
  EXPECT_EQ(tab->FindSSSR(list), 0);
}

TEST(RingLists, HoldAtMostOneHundredRings) {
  // Atom 1 bonded to ten atoms, each of which is bonded to the same nine further atoms: 45 x 9 = 405
  // four-membered rings pass through atom 1.
  std::string bonds;
  for (int a = 2; a <= 11; ++a) {
    bonds += "1-" + std::to_string(a) + " ";
    for (int x = 12; x <= 20; ++x) bonds += std::to_string(a) + "-" + std::to_string(x) + " ";
  }
  auto tab = make_tab(repeat("C", 20), bonds);
  RingListType list;
  EXPECT_EQ(tab->FindShortestRings(1, list), MaxRings);
  EXPECT_EQ(list.NrOfRings, MaxRings);
  for (int r = 1; r <= list.NrOfRings; ++r) {
    EXPECT_EQ(list.RList[r].RingSize, 4);
    EXPECT_EQ(list.RList[r].AtList[1], 1);
  }
  EXPECT_EQ(tab->FindSSSR(list), MaxRings);
  EXPECT_EQ(tab->CalcAttributes(), MaxRings);
}

TEST(RingInRingList, ComparesAtomSetsNotOrder) {
  RingListType list;
  EXPECT_FALSE(RingInRingList(RingType{}, list));
  list.NrOfRings = 1;
  list.RList[1].RingSize = 4;
  for (int i = 1; i <= 4; ++i) list.RList[1].AtList[i] = static_cast<std::uint8_t>(i);
  RingType ring;
  ring.RingSize = 4;
  const int reversed[] = {1, 4, 3, 2};
  for (int i = 1; i <= 4; ++i) ring.AtList[i] = static_cast<std::uint8_t>(reversed[i - 1]);
  EXPECT_TRUE(RingInRingList(ring, list));
  ring.AtList[2] = 5;
  EXPECT_FALSE(RingInRingList(ring, list));
  list.NrOfRings = 1000;  // a caller's count beyond the list is read as a full list
  EXPECT_FALSE(RingInRingList(ring, list));
}

struct AttribCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  std::vector<int> attrib;
};

const AttribCase kAttribCases[] = {
    {"Naphthalene", repeat("C", 10), ring_bonds(1, 6) + " 6-7 7-8 8-9 9-10 10-1",
     {0xB8, 0x28, 0x28, 0x28, 0x28, 0xB8, 0x28, 0x28, 0x28, 0x28}},
    {"Ethanol", "C C O", "1-2 2-3", {0x41, 0x01, 0x41}},
    {"Cyclopropane", "C C C", ring_bonds(1, 3), {0x22, 0x22, 0x22}},
    {"Cyclopentane", repeat("C", 5), ring_bonds(1, 5), {0x24, 0x24, 0x24, 0x24, 0x24}},
    {"Cycloheptane", repeat("C", 7), ring_bonds(1, 7), std::vector<int>(7, 0x22)},
    // Isobutane: the branch carbon has three bonds; a lone atom is a chain atom.
    {"IsobutaneAndAtom", "C C C C O", "1-2 1-3 1-4", {0x11, 0x41, 0x41, 0x41, 0x01}},
    {"Toluene", repeat("C", 7), ring_bonds(1, 6, ':') + " 1-7", {0x38, 0x28, 0x28, 0x28, 0x28, 0x28, 0x41}},
};

class Attributes : public testing::TestWithParam<AttribCase> {};

TEST_P(Attributes, CarryTheRingAndChainBits) {
  const AttribCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  RingListType list;
  EXPECT_EQ(tab->CalcAttributes(), tab->FindSSSR(list));
  for (int i = 1; i <= tab->NAtoms(); ++i) EXPECT_EQ(tab->GetAttrib(i), c.attrib[i - 1]) << "atom " << i;
}

INSTANTIATE_TEST_SUITE_P(Rings, Attributes, testing::ValuesIn(kAttribCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Attributes, RaiseNoChangeNotification) {
  auto tab = make_tab(repeat("C", 6), ring_bonds(1, 6));
  int changes = 0;
  tab->SetOnChange([&](TObject*) { ++changes; });
  RingListType list;
  tab->CalcAttributes();
  tab->FindSSSR(list);
  tab->FindShortestRings(1, list);
  EXPECT_EQ(changes, 0);
}

// Lists written slot by slot can break the table's rules: a partner beyond N, an atom listed as its own
// partner, a free slot before an occupied one, a bond listed at one end only, the same partner twice. Every
// analysis must stay inside the table and give bounded answers.
TEST(BrokenBondLists, EveryAnalysisStaysInsideTheTable) {
  auto tab = make_tab("C C C O N", "1-2 2-3 3-1 3-4");
  tab->SetConnTo(1, 3, 9);   // beyond N
  tab->SetTypConn(1, 3, 1);
  tab->SetConnTo(2, 3, 2);   // itself
  tab->SetTypConn(2, 3, 1);
  tab->SetConnTo(4, 3, 5);   // after a free slot, and listed at one end only
  tab->SetTypConn(4, 3, 2);
  tab->SetConnTo(5, 1, 4);
  tab->SetConnTo(5, 2, 4);   // the same partner twice
  TCTab copy(nullptr);
  copy.CopyFrom(*tab);

  RingListType list;
  for (int a : {0, 1, 2, 3, 4, 5, 6, 64, 65535}) {
    const int n = tab->FindShortestRings(static_cast<std::uint16_t>(a), list);
    EXPECT_EQ(n, a >= 1 && a <= 3 ? 1 : 0) << "atom " << a;  // only the three-ring's atoms lie in a ring
    for (int r = 1; r <= n; ++r)
      for (int i = 1; i <= list.RList[r].RingSize; ++i) EXPECT_LE(list.RList[r].AtList[i], tab->NAtoms());
  }
  EXPECT_EQ(tab->FindSSSR(list), 1);  // the three-ring 1-2-3
  EXPECT_EQ(tab->CalcAttributes(), 1);
  tab->RingsInMolecule();
  int outer = 0;
  for (int a = -1; a <= 7; ++a) tab->FragmentCode(a, outer);
  const FrgCounts counts = tab->FragmentCounts();  // the one-pass count agrees with the count per kind
  for (int k = 0; k < FrgTypeCount; ++k)
    EXPECT_EQ(tab->FragmentCount(static_cast<FrgType>(k)), counts[static_cast<std::size_t>(k)]) << k;
  AtFlagType matched;
  tab->SearchSubStruc(copy, matched, true);
  copy.SearchSubStruc(*tab, matched, false);
  tab->SearchSubStruc(*make_tab(repeat("C", 3), ring_bonds(1, 3)), matched, false);
  AtListType atoms;
  BondListType types;
  types[1] = 2;
  tab->MatchAtomTemplate(-128, -128, types, atoms);
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
  tab->CalcMolExtents(a, b, c, d, e, f);
  tab->RotateWithPCA();
  const int end_atom = tab->FindNextEndAtom(-3);
  EXPECT_TRUE(end_atom >= 0 && end_atom <= tab->NAtoms()) << end_atom;

  auto host = make_tab("C C", "1-2");
  host->SetAtFlag(2, 1);
  tab->SetAtFlag(1, 1);
  host->JoinFragment(*tab);
  host->LinkFragment(*tab);
  for (int i = 1; i <= host->NAtoms(); ++i)
    for (int j = 1; j <= MaxConn; ++j) EXPECT_LE(host->GetConnTo(i, j), host->NAtoms()) << i;
  host->StripfromChains();
}

// ---- the plain walk, without look-ahead, to compare with on random structures ----

class PlainWalk {
 public:
  PlainWalk(TCTab& tab, int start, RingListType& out) : tab_(tab), s_(start), out_(out) {}
  int run() {
    out_.NrOfRings = 0;
    for (int i = 1; i <= tab_.NAtoms(); ++i) tab_.SetAtFlag(i, 0);
    visit(0, s_);
    return out_.NrOfRings;
  }

 private:
  void visit(int prev, int cur) {
    path_.push_back(cur);
    int b = 0;
    for (int i = 1;; ++i) {
      b = tab_.GetConnTo(cur, i);
      if (b != 0 && b != prev && tab_.GetAtFlag(b) == 0 && static_cast<int>(path_.size()) <= min_len_) {
        tab_.SetAtFlag(cur, 1);
        visit(cur, b);
      }
      if (i == 10 || (b == s_ && b != prev) || b == 0) break;
    }
    if (b == s_) {
      const int len = static_cast<int>(path_.size());
      RingType ring;
      ring.RingSize = static_cast<std::uint8_t>(len);
      for (int i = 0; i < len; ++i) ring.AtList[i + 1] = static_cast<std::uint8_t>(path_[i]);
      if (len < min_len_) {
        out_.NrOfRings = 1;
        out_.RList[1] = ring;
        min_len_ = len;
      } else if (len == min_len_ && !RingInRingList(ring, out_)) {
        out_.RList[++out_.NrOfRings] = ring;
      }
    }
    path_.pop_back();
    tab_.SetAtFlag(cur, 0);
  }

  TCTab& tab_;
  int s_;
  RingListType& out_;
  std::vector<int> path_;
  int min_len_ = 64;
};

TEST(FindShortestRings, MatchesTheUnboundedWalkOnRandomStructures) {
  std::mt19937 rng(20240601);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 3 + static_cast<int>(rng() % 12);
    const int extra = static_cast<int>(rng() % 8);
    auto tab = make_tab(repeat("C", n));
    for (int a = 2; a <= n; ++a) tab->MakeConnection(a, 1 + static_cast<int>(rng() % (a - 1)), 1);  // a tree
    for (int e = 0; e < extra; ++e) {
      const int a = 1 + static_cast<int>(rng() % n), b = 1 + static_cast<int>(rng() % n);
      if (a != b && tab->GetNBonds(a) < 6 && tab->GetNBonds(b) < 6) tab->MakeConnection(a, b, 1);
    }
    for (int s = 1; s <= n; ++s) {
      RingListType fast, plain;
      const int found = tab->FindShortestRings(static_cast<std::uint16_t>(s), fast);
      ASSERT_EQ(found, PlainWalk(*tab, s, plain).run()) << "trial " << trial << " atom " << s;
      for (int r = 1; r <= found; ++r)
        ASSERT_EQ(ring_atoms(fast.RList[r]), ring_atoms(plain.RList[r])) << "trial " << trial << " atom " << s;
    }
  }
}

}  // namespace
