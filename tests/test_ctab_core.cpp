// Connection table core: atoms, bond lists, deleting, accessors, CAS number, and safety at every index.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cstruct/QEN_cstruct.h"

using namespace qen;

namespace qen {
void PrintTo(const TBondRec& b, std::ostream* os) { *os << b.A << "-" << b.B << " type " << int{b.Type}; }
}  // namespace qen

namespace {

CTElem atom(std::uint8_t z, float x = 0, float y = 0) {
  CTElem e;
  e.AtNum = z;
  e.AtWeight = static_cast<std::uint8_t>(IntAtWeight(z));
  e.Coords[1] = x;
  e.Coords[2] = y;
  return e;
}

// A table of `n` atoms of element z with the given bonds (a, b, type) entered at both ends.
void build(TCTab& t, int n, std::uint8_t z, const std::vector<std::array<int, 3>>& bonds) {
  t.Clear();
  for (int i = 1; i <= n; ++i) ASSERT_TRUE(t.AddAtom(atom(z, static_cast<float>(i))));
  for (auto [a, b, type] : bonds) ASSERT_TRUE(t.MakeConnection(a, b, static_cast<std::uint8_t>(type)));
}

std::vector<int> partners(const TCTab& t, int a) {
  std::vector<int> p;
  for (int j = 1; j <= MaxConn; ++j) p.push_back(t.GetConnTo(a, j));
  return p;
}

// Every listed bond is listed at both ends with one type, lists are packed, partners lie in 1..N, no repeats.
void expect_consistent(const TCTab& t) {
  for (int a = 1; a <= t.NAtoms(); ++a) {
    std::set<int> seen;
    bool free_seen = false;
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = t.GetConnTo(a, j);
      if (p == 0) {
        free_seen = true;
        EXPECT_EQ(t.GetTypConn(a, j), 0) << "atom " << a << " slot " << j;
        continue;
      }
      EXPECT_FALSE(free_seen) << "atom " << a << " list not packed";
      EXPECT_TRUE(p >= 1 && p <= t.NAtoms()) << "atom " << a << " partner " << p;
      EXPECT_TRUE(seen.insert(p).second) << "atom " << a << " lists " << p << " twice";
      EXPECT_EQ(t.CheckConnect(p, a), t.GetTypConn(a, j)) << "bond " << a << "-" << p;
    }
  }
}

struct ChangeCounter {
  int count = 0;
  void attach(TCTab& t) {
    t.SetOnChange([this](TObject*) { ++count; });
  }
};

}  // namespace

TEST(CTElem, ClearedRecordIsEmptyWithoutIndividualColour) {
  CTElem e = atom(6, 3, 4);
  e.ConnTo[10] = 5;
  e.AtDispAtb = 0x123;
  ClearCTElem(e);
  EXPECT_EQ(e, CTElem{});
  EXPECT_EQ(static_cast<std::uint32_t>(e.AtDispAtb), 0x80000000u);
}

TEST(TCTabCore, AddAtomStopsAt63) {
  TCTab t(nullptr);
  for (int i = 0; i < MaxAtoms; ++i) ASSERT_TRUE(t.AddAtom(atom(6)));
  EXPECT_FALSE(t.AddAtom(atom(8)));
  EXPECT_EQ(t.NAtoms(), 63);
  EXPECT_EQ(t.AtomCount(8), 0);
}

TEST(TCTabCore, AddAtomEntersOwnListOnlyAndMergesRepeatedPartner) {
  TCTab t(nullptr);
  CTElem e = atom(6);
  e.ConnTo[1] = 5;
  e.TypConn[1] = 1;
  e.ConnTo[2] = 5;
  e.TypConn[2] = 2;
  ASSERT_TRUE(t.AddAtom(e));
  EXPECT_EQ(partners(t, 1), (std::vector<int>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.GetTypConn(1, 1), 2);
}

TEST(TCTabCore, AddAtomNeverInheritsBondsLeftAboveN) {
  TCTab t(nullptr);
  build(t, 3, 6, {{1, 2, 1}, {2, 3, 1}});
  t.SetNAtoms(2);  // atom 3 falls out of the table but its slot still lists atom 2
  ASSERT_TRUE(t.AddAtom(atom(8)));
  EXPECT_EQ(t.GetNBonds(3), 0);
  EXPECT_EQ(t.GetAtNum(3), 8);
}

// Clear empties only the slots a table has used: whatever a table did before, every slot must read as empty
// afterwards, including slots above the atom count that the atom count later uncovers.
struct ClearCase {
  const char* name;
  std::function<void(TCTab&)> fill;  // leaves something in the table's slots
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearLeavesNoSlotBehind : public ::testing::TestWithParam<ClearCase> {};

TEST_P(ClearLeavesNoSlotBehind, EverySlotEmptyAfterClear) {
  TCTab t(nullptr);
  GetParam().fill(t);
  t.Clear();
  t.SetNAtoms(MaxAtoms);  // uncovers every slot
  for (int i = 1; i <= MaxAtoms; ++i) {
    EXPECT_EQ(t.GetAtomEntries(i), CTElem{}) << "slot " << i;
    EXPECT_EQ(t.GetHCount(i), -1) << "slot " << i;
    EXPECT_FALSE(t.HasReadCoords(i)) << "slot " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TCTabCore, ClearLeavesNoSlotBehind,
    ::testing::Values(
        ClearCase{"Atoms", [](TCTab& t) { build(t, 40, 6, {{1, 2, 1}, {39, 40, 2}}); }},
        ClearCase{"AtomCountLowered",
                  [](TCTab& t) {
                    build(t, 30, 7, {{29, 30, 1}});
                    t.SetHCount(30, 2);
                    t.SetFileCoords(30, {1.0, 2.0, 3.0});
                    t.SetNAtoms(2);
                  }},
        ClearCase{"AtomCountRaisedAndWritten",
                  [](TCTab& t) {
                    t.SetNAtoms(50);
                    t.SetAtNum(50, 8);
                    t.SetHCount(49, 1);
                    t.SetNAtoms(0);
                  }},
        ClearCase{"BondAboveTheAtomCount", [](TCTab& t) { t.EnterConn(60, 61, 1); }},
        ClearCase{"CopiedFromALargerTable",
                  [](TCTab& t) {
                    TCTab big(nullptr);
                    build(big, 45, 6, {{44, 45, 3}});
                    big.SetHCount(45, 1);
                    t.CopyFrom(big);
                  }},
        ClearCase{"LinkedFragment",
                  [](TCTab& t) {
                    TCTab frag(nullptr);
                    build(frag, 20, 8, {{19, 20, 1}});
                    build(t, 20, 6, {});
                    t.LinkFragment(frag);
                    t.SetNAtoms(3);
                  }},
        ClearCase{"ClearedTwice",
                  [](TCTab& t) {
                    build(t, 10, 6, {{9, 10, 1}});
                    t.Clear();
                    t.SetNAtoms(10);
                  }}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

TEST(TCTabCore, SetNAtomsIgnoresCountsOutsideTheTable) {
  TCTab t(nullptr);
  build(t, 4, 6, {});
  for (int bad : {-1, 64, 1000}) {
    t.SetNAtoms(bad);
    EXPECT_EQ(t.NAtoms(), 4) << bad;
  }
  t.SetNAtoms(0);
  EXPECT_EQ(t.NAtoms(), 0);
}

TEST(TCTabCore, EnterConnDropsAnEleventhPartner) {
  TCTab t(nullptr);
  build(t, 12, 6, {});
  for (int p = 2; p <= 11; ++p) t.EnterConn(1, p, 1);
  const auto before = partners(t, 1);
  t.EnterConn(1, 12, 1);
  EXPECT_EQ(partners(t, 1), before);
  t.EnterConn(1, 7, 3);  // an existing bond only changes its type
  EXPECT_EQ(t.CheckConnect(1, 7), 3);
}

TEST(TCTabCore, MakeConnectionChangesAndRemovesBonds) {
  TCTab t(nullptr);
  build(t, 3, 6, {{1, 2, 1}});
  EXPECT_FALSE(t.MakeConnection(1, 3, 0)) << "atoms that are not bonded";
  EXPECT_TRUE(t.MakeConnection(1, 2, 2));
  EXPECT_EQ(t.CheckConnect(1, 2), 2);
  EXPECT_EQ(t.CheckConnect(2, 1), 2);
  EXPECT_TRUE(t.MakeConnection(1, 2, 0));
  EXPECT_EQ(t.GetNBonds(1) + t.GetNBonds(2), 0);
  EXPECT_FALSE(t.MakeConnection(1, 4, 1)) << "atom 4 is not in the table";
  EXPECT_FALSE(t.MakeConnection(2, 2, 1)) << "a bond joins two atoms";
}

TEST(TCTabCore, MakeConnectionOnAFullListChangesNeitherList) {
  TCTab t(nullptr);
  build(t, 12, 6, {});
  for (int p = 2; p <= 11; ++p) ASSERT_TRUE(t.MakeConnection(1, p, 1));
  EXPECT_FALSE(t.MakeConnection(1, 12, 1));
  EXPECT_EQ(t.GetNBonds(12), 0);
  EXPECT_EQ(t.GetNBonds(1), 10);
  // Removing from a full list keeps it packed.
  EXPECT_TRUE(t.MakeConnection(1, 5, 0));
  EXPECT_EQ(partners(t, 1), (std::vector<int>{2, 3, 4, 6, 7, 8, 9, 10, 11, 0}));
  expect_consistent(t);
}

TEST(TCTabCore, DeleteMiddleAtomBridgesItsPartners) {
  TCTab t(nullptr);
  build(t, 3, 6, {{1, 2, 1}, {2, 3, 2}});
  t.DeleteAtom(2);
  ASSERT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.CheckConnect(1, 2), 2);
  EXPECT_EQ(t.CheckConnect(2, 1), 1);
  EXPECT_EQ(t.GetCoords(2, 1), 3.0f) << "former atom 3 moved into slot 2";
}

TEST(TCTabCore, DeleteFirstAtomMovesTheLastOneIntoItsSlot) {
  TCTab t(nullptr);
  build(t, 4, 6, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  t.SetCoords(4, 3, 7.0f);
  CTElem shown = t.GetAtomEntries(1);
  shown.AtDispAtb = 0x0000FF;  // a colour set by the display belongs to the slot
  t.SetAtomEntries(1, shown);
  t.DeleteAtom(1);
  ASSERT_EQ(t.NAtoms(), 3);
  EXPECT_EQ(t.GetCoords(1, 1), 4.0f);
  EXPECT_EQ(t.GetCoords(1, 3), 7.0f);
  EXPECT_EQ(t.CheckConnect(3, 1), 1) << "references to 4 now read 1";
  EXPECT_EQ(t.GetAtomEntries(1).AtDispAtb, 0x0000FF);
  t.SetNAtoms(4);
  EXPECT_EQ(t.GetNBonds(4), 0) << "the old last slot is empty";
  EXPECT_EQ(t.GetAtNum(4), 0);
}

TEST(TCTabCore, DeleteIronOfFerroceneNeverOverfillsARingCarbon) {
  // Fe bonded to all ten carbons of two five-membered rings: each carbon already lists its two ring
  // neighbours, so bridging must skip them to stay within ten slots.
  TCTab t(nullptr);
  build(t, 10, 6, {});
  ASSERT_TRUE(t.AddAtom(atom(26)));
  for (int r = 0; r < 2; ++r)
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(t.MakeConnection(1 + 5 * r + k, 1 + 5 * r + (k + 1) % 5, 4));
  for (int c = 1; c <= 10; ++c) ASSERT_TRUE(t.MakeConnection(11, c, 1));
  t.DeleteAtom(11);
  ASSERT_EQ(t.NAtoms(), 10);
  for (int c = 1; c <= 10; ++c) {
    EXPECT_EQ(t.GetNBonds(c), 9) << "carbon " << c;
    EXPECT_EQ(t.CheckConnect(c, c % 5 == 0 ? c - 4 : c + 1), 4) << "ring bond keeps its type";
  }
  expect_consistent(t);
}

TEST(TCTabCore, DeleteDropsABridgeThatFindsNoFreeSlot) {
  // Atom 1 has ten partners, one of them atom 2, which also bonds atoms 12 and 13: only one bridge fits.
  TCTab t(nullptr);
  build(t, 13, 6, {});
  for (int p = 2; p <= 11; ++p) ASSERT_TRUE(t.MakeConnection(1, p, 1));
  ASSERT_TRUE(t.MakeConnection(2, 12, 1));
  ASSERT_TRUE(t.MakeConnection(2, 13, 2));
  t.DeleteAtom(2);
  EXPECT_EQ(t.NAtoms(), 12);
  EXPECT_EQ(t.GetNBonds(1), 10);
  // Atom 1 had room for one bridge only: every bond the table lists is listed at both of its ends.
  for (int a = 1; a <= t.NAtoms(); ++a)
    for (int j = 1; j <= t.GetNBonds(a); ++j) {
      const int p = t.GetConnTo(a, j);
      EXPECT_NE(t.CheckConnect(p, a), 0) << a << " lists " << p << ", which does not list " << a;
    }
  // The bridges that fit: 1-12 and 12-13 (13 now sits in slot 2); 1-13 found no room at atom 1.
  EXPECT_NE(t.CheckConnect(1, 12), 0);
  EXPECT_NE(t.CheckConnect(12, 2), 0);
  EXPECT_EQ(t.CheckConnect(1, 2), 0);
  EXPECT_EQ(t.CheckConnect(2, 1), 0);
}

TEST(TCTabCore, RemoveHydrogenDeletesConsecutiveHydrogensAtTheEnd) {
  TCTab t(nullptr);
  build(t, 1, 6, {});
  t.AddAtom(atom(8));
  t.AddAtom(atom(1));
  t.AddAtom(atom(1));
  ASSERT_TRUE(t.MakeConnection(1, 2, 1));
  ASSERT_TRUE(t.MakeConnection(1, 3, 1));
  ASSERT_TRUE(t.MakeConnection(2, 4, 1));
  t.RemoveHydrogen();
  EXPECT_EQ(t.NAtoms(), 2);
  EXPECT_EQ(t.AtomCount(1), 0);
  EXPECT_EQ(t.CheckConnect(1, 2), 1);
  expect_consistent(t);
}

TEST(TCTabCore, QueriesOverAtoms) {
  TCTab t(nullptr);
  std::int32_t at = -7;
  EXPECT_EQ(t.MaxNBonds(at), 0);
  EXPECT_EQ(at, -7) << "left unchanged when no atom has a bond";
  EXPECT_FALSE(t.ContainsUnconnectedAtom());
  build(t, 1, 6, {});
  EXPECT_TRUE(t.ContainsUnconnectedAtom());
  build(t, 5, 6, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {3, 5, 1}, {3, 4, 1}});
  // bonds per atom: 1, 3, 3, 2, 1
  EXPECT_EQ(t.MaxNBonds(at), 3);
  EXPECT_EQ(at, 2);
  EXPECT_FALSE(t.ContainsUnconnectedAtom());
  EXPECT_EQ(t.CheckConnect(1, 5), 0);
  EXPECT_EQ(t.AtomCount(6), 5);
}

struct NumBondsCase {
  const char* name;
  std::function<void(TCTab&)> build;
  int bonds;
};

const NumBondsCase kNumBondsCases[] = {
    {"EmptyTable", [](TCTab&) {}, 0},
    {"AtomsWithoutBonds", [](TCTab& t) { build(t, 3, 6, {}); }, 0},
    {"SixRing", [](TCTab& t) { build(t, 6, 6, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 1, 2}}); }, 6},
    {"TwoPiecesAndALoneAtom", [](TCTab& t) { build(t, 6, 6, {{1, 2, 1}, {2, 3, 3}, {5, 6, 4}}); }, 3},
    {"ListedAtOneEndOnly",
     [](TCTab& t) {
       build(t, 3, 6, {{1, 2, 1}});
       t.EnterConn(2, 3, 1);  // 3 does not list 2
       t.EnterConn(1, 3, 1);
       t.EnterConn(3, 2, 0);  // 3 lists 2, but without a bond type
     },
     1},
    {"PartnerAboveN",
     [](TCTab& t) {
       build(t, 4, 6, {{1, 2, 1}, {3, 4, 1}, {1, 4, 2}});
       t.SetNAtoms(3);  // atom 4 and its bonds are no longer part of the table
     },
     1},
    {"AnsweringListSeenUpToItsBondCount",
     [](TCTab& t) {
       build(t, 3, 6, {{1, 3, 1}, {2, 3, 1}});
       t.SetConnTo(3, 1, 0);  // 3's list becomes [0, 2]: CheckConnect(3, 2) looks at slot 1 only
     },
     0},
};

class NumBonds : public testing::TestWithParam<NumBondsCase> {};

TEST_P(NumBonds, CountsBondsListedAtBothEnds) {
  TCTab t(nullptr);
  GetParam().build(t);
  EXPECT_EQ(t.NumBonds(), GetParam().bonds);
}

INSTANTIATE_TEST_SUITE_P(TCTabCore, NumBonds, testing::ValuesIn(kNumBondsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Slots filled at random: repeated partners, type 0, gaps, one-sided bonds, and in every third table partners
// above N.
void scramble(TCTab& t, std::mt19937& rng, int round) {
  const int n = 1 + static_cast<int>(rng() % 63);
  build(t, n, 6, {});
  const int filled = static_cast<int>(rng() % 200);
  for (int k = 0; k < filled; ++k) {
    const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
    const int j = 1 + static_cast<int>(rng() % MaxConn);
    t.SetConnTo(a, j, static_cast<std::uint8_t>(rng() % (n + 3) % 64));
    t.SetTypConn(a, j, static_cast<std::uint8_t>(rng() % 5));
  }
  if (round % 3 == 0) t.SetNAtoms(n / 2);
}

// Scrambled slots: the count is the one CheckConnect gives slot by slot.
TEST(TCTabCore, NumBondsAgreesWithCheckConnectOnScrambledLists) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    TCTab t(nullptr);
    scramble(t, rng, round);
    int expected = 0;
    for (int i = 1; i <= t.NAtoms(); ++i)
      for (int j = 1; j <= MaxConn; ++j) {
        const int p = t.GetConnTo(i, j);
        if (p > i && p <= t.NAtoms() && t.CheckConnect(p, i) != 0) ++expected;
      }
    ASSERT_EQ(t.NumBonds(), expected) << "round " << round;
  }
}

struct BondListCase {
  const char* name;
  std::function<void(TCTab&)> build;
  std::vector<TBondRec> bonds;
  friend void PrintTo(const BondListCase& c, std::ostream* os) { *os << c.name; }
};

const BondListCase kBondListCases[] = {
    {"EmptyTable", [](TCTab&) {}, {}},
    {"RingInSlotOrder",
     [](TCTab& t) { build(t, 4, 6, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 1, 4}}); },
     {{1, 2, 1}, {1, 4, 4}, {2, 3, 2}, {3, 4, 1}}},
    {"ListsDisagree: the lower atom's type",
     [](TCTab& t) {
       build(t, 2, 6, {{1, 2, 1}});
       t.SetTypConn(1, 1, 2);  // 1 says double, 2 says single
     },
     {{1, 2, 2}}},
    {"ListedByTheHigherAtomOnly",
     [](TCTab& t) {
       build(t, 3, 6, {{1, 2, 1}});
       t.EnterConn(3, 1, 3);  // 1 does not list 3
     },
     {{1, 2, 1}, {1, 3, 3}}},
    {"LowerAtomListsItWithoutAType: the higher atom's",
     [](TCTab& t) {
       build(t, 2, 6, {{1, 2, 2}});
       t.SetTypConn(1, 1, 0);
     },
     {{1, 2, 2}}},
    {"RepeatedSlot: the first one",
     [](TCTab& t) {
       build(t, 2, 6, {{1, 2, 1}});
       t.SetConnTo(1, 2, 2);
       t.SetTypConn(1, 2, 3);
     },
     {{1, 2, 1}}},
    {"PartnerAboveNAndSelfBondLeftOut",
     [](TCTab& t) {
       build(t, 4, 6, {{1, 2, 1}, {3, 4, 1}, {1, 4, 2}});
       t.SetNAtoms(3);
       t.EnterConn(2, 2, 1);
     },
     {{1, 2, 1}}},
};

class BondList : public testing::TestWithParam<BondListCase> {};

TEST_P(BondList, EveryBondOnceTheLowerAtomsType) {
  TCTab t(nullptr);
  GetParam().build(t);
  EXPECT_EQ(t.BondList(), GetParam().bonds);
}

INSTANTIATE_TEST_SUITE_P(TCTabCore, BondList, testing::ValuesIn(kBondListCases), [](const auto& info) {
  std::string name = info.param.name;
  name = name.substr(0, name.find(':'));
  return name;
});

// Scrambled slots: the list is the one a walk over the slots gives, taking a bond at its lower atom, or at its
// higher atom when the lower one answers CheckConnect with no type.
TEST(TCTabCore, BondListAgreesWithASlotWalkOnScrambledLists) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 300; ++round) {
    TCTab t(nullptr);
    scramble(t, rng, round);
    std::vector<TBondRec> expected;
    for (int i = 1; i <= t.NAtoms(); ++i)
      for (int j = 1; j <= MaxConn; ++j) {
        const int p = t.GetConnTo(i, j), type = t.GetTypConn(i, j);
        if (p < 1 || p > t.NAtoms() || p == i || type == 0) continue;
        const int a = std::min(i, p), b = std::max(i, p);
        const bool seen = std::any_of(expected.begin(), expected.end(), [&](const TBondRec& x) { return x.A == a && x.B == b; });
        if (!seen && (i == a || t.CheckConnect(a, b) == 0))
          expected.push_back(TBondRec{a, b, static_cast<std::uint8_t>(type)});
      }
    ASSERT_EQ(t.BondList(), expected) << "round " << round;
  }
}

TEST(TCTabCore, SettersNotifyOnlyWhenTheyStore) {
  TCTab t(nullptr);
  build(t, 2, 6, {});
  ChangeCounter changes;
  changes.attach(t);
  t.SetAtNum(1, 0);
  t.SetAtNum(1, 104);
  t.SetCharge(3, 1);
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(t.GetAtNum(1), 6);
  t.SetAtNum(1, 7);
  t.SetCharge(1, -1);
  EXPECT_EQ(changes.count, 2);
  t.AddAtom(atom(8));
  t.EnterConn(1, 2, 1);
  t.MakeSymmetricConnections();
  t.DeleteAtom(3);
  t.SetStrucName("x");
  EXPECT_EQ(changes.count, 2) << "bulk edits raise no notification";
  t.Clear();
  EXPECT_EQ(changes.count, 3);
}

TEST(TCTabCore, CasNumberProperty) {
  TCTab t(nullptr);
  ChangeCounter changes;
  changes.attach(t);
  EXPECT_EQ(t.GetCASNr(), "0-00-0");
  t.SetCASNr("  50-00-0 ");
  EXPECT_EQ(t.BinCASNr(), 50000);
  t.SetCASNr("7732-18-6");  // wrong check digit: the number stays, the notification still comes
  EXPECT_EQ(t.BinCASNr(), 50000);
  EXPECT_EQ(changes.count, 2);
  t.SetCASNr("7732-18-5");
  EXPECT_EQ(t.GetCASNr(), "7732-18-5");
  EXPECT_TRUE(t.CheckCASNr(0));
  EXPECT_FALSE(t.CheckCASNr(5));
}

TEST(TCTabCore, CoordinatesPresent) {
  TCTab t(nullptr);
  EXPECT_FALSE(t.GetCoordsPresent());
  build(t, 2, 6, {});
  t.SetCoords(1, 1, 0);
  t.SetCoords(2, 1, 0);
  EXPECT_FALSE(t.GetCoordsPresent());
  t.SetCoords(2, 3, 0.5f);
  EXPECT_TRUE(t.GetCoordsPresent());
  ChangeCounter changes;
  changes.attach(t);
  t.SetCoordsPresent(true);
  EXPECT_EQ(changes.count, 0);
  t.SetCoordsPresent(false);
  EXPECT_FALSE(t.GetCoordsPresent());
  EXPECT_EQ(changes.count, 1);
}

TEST(TCTabCore, CopyFromCopiesEverythingButDisplayAttributes) {
  TCTab src(nullptr), dst(nullptr);
  build(src, 3, 6, {{1, 2, 2}, {2, 3, 1}});
  src.SetStrucName("propene");
  src.SetCASNr("115-07-1");
  src.SetCoordUnits(cuAngstrom);
  build(dst, 1, 8, {});
  CTElem e = dst.GetAtomEntries(1);
  e.AtDispAtb = 0x00FF00;
  dst.SetAtomEntries(1, e);
  dst.CopyFrom(src);
  EXPECT_EQ(dst.NAtoms(), 3);
  EXPECT_EQ(dst.StrucName(), "propene");
  EXPECT_EQ(dst.BinCASNr(), 115071);
  EXPECT_EQ(dst.CoordUnits(), cuAngstrom);
  EXPECT_EQ(dst.CheckConnect(2, 1), 2);
  EXPECT_EQ(dst.GetAtomEntries(1).AtDispAtb, 0x00FF00);
}

TEST(TCTabCore, OwnerFreesTheTablesItOwns) {
  static int destroyed = 0;
  struct Probe : TCTab {
    using TCTab::TCTab;
    ~Probe() override { ++destroyed; }
  };
  {
    TComponent owner(nullptr);
    new Probe(&owner);
    auto* second = new Probe(&owner);
    EXPECT_EQ(owner.ComponentCount(), 2);
    delete second;  // an owned component freed early leaves its owner's list
    EXPECT_EQ(owner.ComponentCount(), 1);
  }
  EXPECT_EQ(destroyed, 2);
}

// Every public method, given indices outside the table, neither crashes nor writes out of bounds (this table
// runs in the sanitizer build with checked arrays) and leaves the table as it was.
struct BadIndexCase {
  const char* name;
  std::function<void(TCTab&, int)> call;
};

class BadIndex : public testing::TestWithParam<BadIndexCase> {};

TEST_P(BadIndex, LeavesTheTableAlone) {
  for (int bad : {-1, 0, 64, 1000, -2147483647}) {
    TCTab t(nullptr);
    build(t, 3, 6, {{1, 2, 1}, {2, 3, 2}});
    TCTab before(nullptr);
    before.CopyFrom(t);
    GetParam().call(t, bad);
    EXPECT_EQ(t.NAtoms(), 3) << bad;
    for (int a = 1; a <= 3; ++a) {
      EXPECT_EQ(t.GetAtomEntries(a), before.GetAtomEntries(a)) << "atom " << a << " index " << bad;
    }
  }
}

const BadIndexCase kBadIndexCases[] = {
    {"EnterConnAtom", [](TCTab& t, int i) { t.EnterConn(i, 1, 1); }},
    {"EnterConnPartner", [](TCTab& t, int i) { t.EnterConn(1, i, 1); }},
    {"EnterConnType", [](TCTab& t, int i) { if (i < 0 || i > 255) t.EnterConn(1, 3, i); }},
    {"MakeConnection", [](TCTab& t, int i) { t.MakeConnection(i, 1, 1); t.MakeConnection(1, i, 0); }},
    {"DeleteAtom", [](TCTab& t, int i) { t.DeleteAtom(i); }},
    {"SetNAtoms", [](TCTab& t, int i) { if (i != 0) t.SetNAtoms(i); }},
    {"Getters", [](TCTab& t, int i) {
       std::int32_t sum = t.GetAtNum(i) + t.GetAtWeight(i) + t.GetAtFlag(i) + t.GetAttrib(i) + t.GetCharge(i) +
                          t.GetConnTo(i, 1) + t.GetConnTo(1, i) + t.GetTypConn(i, 1) + t.GetTypConn(1, i) +
                          t.GetNBonds(i) + t.CheckConnect(i, 1);
       sum += static_cast<std::int32_t>(t.GetCoords(i, 1) + t.GetCoords(1, i));
       sum += t.GetAtomEntries(i).AtNum;
       EXPECT_EQ(sum, 0);
     }},
    {"Setters", [](TCTab& t, int i) {
       t.SetAtNum(i, 7);
       t.SetAtWeight(i, 7);
       t.SetAtFlag(i, 7);
       t.SetAttrib(i, 7);
       t.SetCharge(i, 7);
       t.SetConnTo(i, 1, 2);
       t.SetConnTo(1, i, 2);
       t.SetTypConn(i, 1, 2);
       t.SetTypConn(1, i, 2);
       t.SetCoords(i, 1, 2);
       t.SetCoords(1, i, 2);
       t.SetAtomEntries(i, CTElem{});
     }},
    {"SetConnToPartnerOutsideTable", [](TCTab& t, int i) {
       if (i > 63 && i <= 255) t.SetConnTo(1, 2, static_cast<std::uint8_t>(i));
     }},
    {"AddAtomWithPartnersOutsideTable", [](TCTab& t, int) {
       CTElem e = atom(6);
       e.ConnTo[1] = 200;
       e.TypConn[1] = 1;
       t.AddAtom(e);
       EXPECT_EQ(t.GetNBonds(4), 0);
       t.SetNAtoms(3);
     }},
};

INSTANTIATE_TEST_SUITE_P(TCTabCore, BadIndex, testing::ValuesIn(kBadIndexCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TCTabCore, SetAtomEntriesDropsPartnersOutsideTheTable) {
  TCTab t(nullptr);
  build(t, 2, 6, {});
  CTElem e = atom(6);
  e.ConnTo[1] = 200;
  e.TypConn[1] = 1;
  e.ConnTo[2] = 2;
  e.TypConn[2] = 2;
  t.SetAtomEntries(1, e);
  EXPECT_EQ(partners(t, 1), (std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(t.GetTypConn(1, 1), 2);
}
