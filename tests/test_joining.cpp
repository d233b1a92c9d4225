// Fragment joining and linking by labels, the next terminal atom, and stripping open chains.
#include <gtest/gtest.h>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

// Every bond is listed at both ends with one type, and every partner names an atom of the table.
void expect_consistent(const TCTab& tab) {
  for (int a = 1; a <= tab.NAtoms(); ++a)
    for (int j = 1; j <= tab.GetNBonds(a); ++j) {
      const int p = tab.GetConnTo(a, j);
      ASSERT_GE(p, 1) << "atom " << a;
      ASSERT_LE(p, tab.NAtoms()) << "atom " << a;
      EXPECT_NE(p, a);
      // The bond type seen from the partner's side must equal the type stored here, which catches
      // a bond entered at only one end.
      EXPECT_EQ(tab.CheckConnect(p, a), tab.GetTypConn(a, j)) << a << "-" << p;
    }
}

// Atoms that share a label (AtFlag) are fused. Table atom 2 and fragment atom 1 both carry 5, and
// the fragment's oxygen is appended as atom 3 bonded to atom 2. The fused atom keeps the table's x
// of 42, not the fragment's 7.
TEST(JoinFragment, FusesLabelledAtomsAndAppendsTheRest) {
  auto ethane = make_tab("C C", "1-2");
  ethane->SetCoords(2, 1, 42);
  ethane->SetAtFlag(2, 5);
  auto frag = make_tab("C O", "1-2");
  frag->SetAtFlag(1, 5);
  frag->SetCoords(1, 1, 7);
  frag->SetCoords(2, 2, 3);
  TCTab before(nullptr);
  before.CopyFrom(*frag);

  ethane->JoinFragment(*frag);
  ASSERT_EQ(ethane->NAtoms(), 3);
  EXPECT_EQ(ethane->GetCoords(2, 1), 42);  // the fused atom keeps its coordinates and label
  EXPECT_EQ(ethane->GetAtFlag(2), 5);
  EXPECT_EQ(ethane->GetAtNum(3), 8);
  EXPECT_EQ(ethane->GetCoords(3, 2), 3);  // appended atoms keep theirs
  EXPECT_EQ(ethane->CheckConnect(2, 3), 1);
  EXPECT_EQ(ethane->CheckConnect(3, 2), 1);
  EXPECT_EQ(ethane->CheckConnect(1, 2), 1);
  expect_consistent(*ethane);
  EXPECT_EQ(frag->CompareWith(before), 0);
}

// Both table atoms 2 and 3 are fused, so their bond is overwritten in place: double, still in slot
// 2 of atom 2's list, and atom 2 becomes N+.
TEST(JoinFragment, FusedAtomTakesTheFragmentsElementAndBondTypes) {
  auto tab = make_tab("C C O", "1-2 2-3");
  tab->SetAtFlag(2, 1);
  tab->SetAtFlag(3, 2);
  auto frag = make_tab("N O", "1=2");
  frag->SetAtFlag(1, 1);
  frag->SetAtFlag(2, 2);
  frag->SetCharge(1, 1);
  tab->JoinFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 3);
  EXPECT_EQ(tab->GetAtNum(2), 7);
  EXPECT_EQ(tab->GetCharge(2), 1);
  EXPECT_EQ(tab->CheckConnect(2, 3), 2);  // the bond keeps its slot and takes the fragment's type
  EXPECT_EQ(tab->GetConnTo(2, 2), 3);
  expect_consistent(*tab);
}

TEST(JoinFragment, WithoutLabelsAppendsASeparatePiece) {
  auto tab = make_tab("C C", "1-2");
  auto frag = make_tab("O C", "1-2");
  tab->JoinFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 4);
  EXPECT_EQ(tab->CheckConnect(3, 4), 1);
  EXPECT_EQ(tab->CheckConnect(2, 3), 0);
  expect_consistent(*tab);
}

// Fragment atom 2's label 9 matches no table atom, so it is appended keeping label 9 and bonded to
// fused atom 1.
TEST(JoinFragment, LabelThisTableLacksIsAppendedWithItsLabel) {
  auto tab = make_tab("C C", "1-2");
  tab->SetAtFlag(1, 4);
  auto frag = make_tab("C O", "1-2");
  frag->SetAtFlag(1, 4);
  frag->SetAtFlag(2, 9);  // no atom of the table carries 9
  tab->JoinFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 3);
  EXPECT_EQ(tab->GetAtNum(3), 8);
  EXPECT_EQ(tab->GetAtFlag(3), 9);
  EXPECT_EQ(tab->CheckConnect(1, 3), 1);
  expect_consistent(*tab);
}

// Both fragment atoms map onto table atom 2, so their bond would join atom 2 to itself and is
// dropped.
TEST(JoinFragment, TwoBondedAtomsOnOneLabelGiveNoBondToItself) {
  auto tab = make_tab("C C", "1-2");
  tab->SetAtFlag(2, 3);
  auto frag = make_tab("C C O", "1-2 2-3");
  frag->SetAtFlag(1, 3);
  frag->SetAtFlag(2, 3);
  tab->JoinFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 3);
  EXPECT_EQ(tab->CheckConnect(2, 2), 0);
  EXPECT_EQ(tab->CheckConnect(2, 3), 1);
  expect_consistent(*tab);
}

// 60 atoms plus 4 appended would be 64, so nothing changes. With fragment atoms 1 and 2 both
// fused, only 3 are appended, reaching exactly 63.
TEST(JoinFragment, ThatWouldPassSixtyThreeAtomsChangesNothing) {
  auto tab = make_tab(repeat("C", 60), "1-2");
  tab->SetAtFlag(1, 1);
  auto frag = make_tab(repeat("O", 5), "1-2 2-3 3-4 4-5");
  frag->SetAtFlag(1, 1);  // one fused, four appended: 64
  TCTab before(nullptr);
  before.CopyFrom(*tab);
  tab->JoinFragment(*frag);
  EXPECT_EQ(tab->CompareWith(before), 0);
  frag->SetAtFlag(2, 1);  // two fused, three appended: 63
  tab->JoinFragment(*frag);
  EXPECT_EQ(tab->NAtoms(), 63);
  expect_consistent(*tab);
}

// Without labels the fragment is appended whole. Passing the table itself still yields a faithful
// copy as atoms 3 and 4.
TEST(JoinFragment, OfItselfDoublesTheStructure) {
  auto tab = make_tab("C O", "1=2");
  tab->JoinFragment(*tab);
  ASSERT_EQ(tab->NAtoms(), 4);
  EXPECT_EQ(tab->CheckConnect(3, 4), 2);
  expect_consistent(*tab);
}

// Nothing is fused: fragment atom i becomes table atom 3 + i, so O→4 and N→7. Table atom 3 (label
// 7) is then bonded to both appended atoms labelled 7.
TEST(LinkFragment, BondsEachLabelledAtomToEveryAppendedAtomWithItsLabel) {
  auto tab = make_tab("C C C", "1-2 2-3");
  tab->SetAtFlag(3, 7);
  auto frag = make_tab("O C C N", "1-2 2-3 3-4");
  frag->SetAtFlag(1, 7);
  frag->SetAtFlag(4, 7);
  frag->SetAtomEntries(2, [&] {
    CTElem e = frag->GetAtomEntries(2);
    e.AtDispAtb = 0x00ff00;
    return e;
  }());
  TCTab before(nullptr);
  before.CopyFrom(*frag);
  tab->LinkFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 7);
  EXPECT_EQ(tab->CheckConnect(3, 4), 1);
  EXPECT_EQ(tab->CheckConnect(3, 7), 1);
  EXPECT_EQ(tab->CheckConnect(4, 3), 1);
  EXPECT_EQ(tab->CheckConnect(7, 3), 1);
  EXPECT_EQ(tab->CheckConnect(5, 6), 1);  // the fragment's own bonds, renumbered
  EXPECT_EQ(tab->GetAtomEntries(5).AtDispAtb, 0x00ff00);  // the whole record is copied
  expect_consistent(*tab);
  EXPECT_EQ(frag->CompareWith(before), 0);
}

// 54 + 10 = 64 is refused, while 53 + 10 = 63 fits. The fragment's bond 1-2 is renumbered to
// 54-55.
TEST(LinkFragment, RefusesToPassSixtyThreeAtoms) {
  auto frag = make_tab(repeat("C", 10), "1-2");
  auto tab = make_tab(repeat("C", 54));
  tab->LinkFragment(*frag);
  EXPECT_EQ(tab->NAtoms(), 54);
  auto fits = make_tab(repeat("C", 53));
  fits->LinkFragment(*frag);
  EXPECT_EQ(fits->NAtoms(), 63);
  EXPECT_EQ(fits->CheckConnect(54, 55), 1);
}

TEST(LinkFragment, LeavesOutABondThatAFullListCannotTake) {
  // Atom 1 has ten partners already: the link bond is entered at neither end.
  std::string bonds;
  // Atom 1 gets bonds to atoms 2..11, ten in all.
  for (int p = 2; p <= 11; ++p) bonds += "1-" + std::to_string(p) + " ";
  auto tab = make_tab(repeat("C", 11), bonds);
  tab->SetAtFlag(1, 2);
  auto frag = make_tab("O");
  frag->SetAtFlag(1, 2);
  tab->LinkFragment(*frag);
  ASSERT_EQ(tab->NAtoms(), 12);
  EXPECT_EQ(tab->GetNBonds(12), 0);
  EXPECT_EQ(tab->GetNBonds(1), 10);
  expect_consistent(*tab);
}

// The search starts at the given index, inclusive. From 2 it skips the two-bonded atom 2 and
// returns 3; past the end it returns 0, and a start of 0 behaves like 1. A ring has no end atom,
// giving 0.
TEST(FindNextEndAtom, FindsTheNextAtomWithOneBond) {
  auto propane = make_tab("C C C", "1-2 2-3");
  EXPECT_EQ(propane->FindNextEndAtom(1), 1);
  EXPECT_EQ(propane->FindNextEndAtom(2), 3);
  EXPECT_EQ(propane->FindNextEndAtom(4), 0);
  EXPECT_EQ(propane->FindNextEndAtom(0), 1);
  auto cyclohexane = make_tab(repeat("C", 6), ring_bonds(1, 6));
  EXPECT_EQ(cyclohexane->FindNextEndAtom(1), 0);
}

struct StripCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  int remaining;
};

// Bibenzyl keeps its 13-14 bridge because it joins two rings, while the branches of toluene and
// isobutylcyclohexane go.
const StripCase kStripCases[] = {
    {"Toluene", repeat("C", 7), ring_bonds(1, 6, ':') + " 1-7", 6},
    {"Hexane", repeat("C", 6), "1-2 2-3 3-4 4-5 5-6", 0},
    {"Methane", "C", "", 0},
    {"BibenzylKeepsItsLink", repeat("C", 14), ring_bonds(1, 6, ':') + " " + ring_bonds(7, 12, ':') + " 1-13 13-14 14-7",
     14},
    {"TwoUnbondedAtoms", "C O", "", 2},
    {"Ethane", "C C", "1-2", 0},
    {"IsobutylCyclohexane", repeat("C", 10), ring_bonds(1, 6) + " 1-7 7-8 8-9 8-10", 6},
};

class Strip : public testing::TestWithParam<StripCase> {};

TEST_P(Strip, LeavesRingSystemsAndTheirLinks) {
  const StripCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  // The returned count must equal the atoms left, and the bond lists must still match at both
  // ends.
  EXPECT_EQ(tab->StripfromChains(), c.remaining);
  EXPECT_EQ(tab->NAtoms(), c.remaining);
  expect_consistent(*tab);
}

INSTANTIATE_TEST_SUITE_P(Joining, Strip, testing::ValuesIn(kStripCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stripping, joining and linking together must fire no change callback.
TEST(StripfromChains, RaisesNoChangeNotification) {
  auto tab = make_tab(repeat("C", 7), ring_bonds(1, 6) + " 1-7");
  int changes = 0;
  tab->SetOnChange([&](TObject*) { ++changes; });
  tab->StripfromChains();
  tab->JoinFragment(*make_tab("O"));
  tab->LinkFragment(*make_tab("O"));
  EXPECT_EQ(changes, 0);
}

}  // namespace
