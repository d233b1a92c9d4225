// Fragment codes, their text, and the 29 group counts over structures drawn without hydrogens.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

struct CodeCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  int atom;
  int code;
  const char* text;
  int outer_bonds;
};

const CodeCase kCodeCases[] = {
    {"IsolatedOxygen", "O", "", 1, 5, "O", 0},
    // Acetic acid's carboxyl carbon: neighbour codes 22 (=O), 21 (-O), 13 (-C).
    {"CarboxylCarbon", "C C O O", "1-2 2=3 2-4", 2, 3 + (22 << 4) + (21 << 10) + (13 << 16), "C2O1O1C", 0},
    {"AromaticBond", repeat("C", 6), ring_bonds(1, 6, ':'), 1, 3 + (12 << 4) + (12 << 10), "C4C4C", 2},
    {"OuterBondsCounted", "C C C O", "1-2 2-3 3-4", 1, 3 + (13 << 4), "C1C", 1},
    {"AtomWithoutElement", "C *", "1-2", 1, 3 + (61 << 4), "C1RR", 0},
    {"FivePartners", repeat("C", 6), "1-2 1-3 1-4 1-5 1-6", 1, -2, "ERROR", 0},
    // Ten partners: every entry has its place (not only the first eight), and the outer bonds still count.
    {"TenPartners", repeat("C", 12), "1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9 1-10 1-11 11-12", 1, -2, "ERROR", 1},
    {"SodiumPartner", "O Na C", "1-2 2-3", 1, -1, "ERROR", 1},
    {"SodiumCentre", "Na O", "1-2", 1, -1, "ERROR", 0},
    {"UnknownPartnerWinsOverFivePartners", "C C C C C Na", "1-2 1-3 1-4 1-5 1-6", 1, -1, "ERROR", 0},
};

class FragmentCodes : public testing::TestWithParam<CodeCase> {};

TEST_P(FragmentCodes, PackTheAtomAndItsPartners) {
  const CodeCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  int outer = 99;
  const int code = tab->FragmentCode(c.atom, outer);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(FragmentStr(code), c.text);
  EXPECT_EQ(outer, c.outer_bonds);
}

INSTANTIATE_TEST_SUITE_P(Fragments, FragmentCodes, testing::ValuesIn(kCodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentCodes, AtomOutsideTheTableIsNoFragment) {
  auto tab = make_tab("C C", "1-2");
  int outer = 7;
  EXPECT_EQ(tab->FragmentCode(0, outer), -1);
  EXPECT_EQ(outer, 0);
  EXPECT_EQ(tab->FragmentCode(3, outer), -1);
  EXPECT_EQ(tab->FragmentCode(-4, outer), -1);
}

TEST(FragmentStr, StopsAtTheFirstEmptyFieldAndPrintsEveryElementIndex) {
  EXPECT_EQ(FragmentStr(-1), "ERROR");
  EXPECT_EQ(FragmentStr(0), "");
  EXPECT_EQ(FragmentStr(15), "RR");
  // Neighbour field 1 empty but field 2 set: the empty field prints its bond character "4" and no symbol.
  EXPECT_EQ(FragmentStr(3 + (13 << 10)), "C41C");
  const char* symbols[] = {"", "H", "B", "C", "N", "O", "F", "Si", "P", "S", "Cl", "As", "Br", "Sn", "I", "RR"};
  for (int j = 1; j <= 15; ++j) EXPECT_EQ(FragmentStr(4 + ((4 * j + 1) << 4)), std::string("N1") + symbols[j]);
}

// ---- group counts ----

struct CountCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  FrgType kind;
  int count;
};

const std::string kBenzene = ring_bonds(1, 6, ':');

const CountCase kCountCases[] = {
    // bonds
    {"EthanolSingle", "C C O", "1-2 2-3", NSglBnd, 2},
    {"EthanolCCSingle", "C C O", "1-2 2-3", NCCSgl, 1},
    {"AcetoneDouble", "C C C O", "1-2 2-3 2=4", NDblBnd, 1},
    {"AcetoneCCDouble", "C C C O", "1-2 2-3 2=4", NCCDbl, 0},
    {"PropeneCCDouble", "C C C", "1=2 2-3", NCCDbl, 1},
    {"AcetonitrileTriple", "C C N", "1-2 2#3", NTrplBnd, 1},
    {"AcetonitrileCCTriple", "C C N", "1-2 2#3", NCCTrpl, 0},
    {"PropyneCCTriple", "C C C", "1#2 2-3", NCCTrpl, 1},
    {"BenzeneAromatic", repeat("C", 6), kBenzene, NAroBnd, 6},
    {"IsobutaneBranch", "C C C C", "1-2 1-3 1-4", NBranch, 1},
    {"HalogensCounted", "C C C C F Cl Br I", "1-2 2-3 3-4 1-5 2-6 3-7 4-8", XCnt, 2},
    {"FreeChloride", "Cl-", "", XCnt, 1},
    // acids and esters
    {"AceticAcidCOOH", "C C O O", "1-2 2=3 2-4", COOH, 1},
    {"AceticAcidCOO", "C C O O", "1-2 2=3 2-4", COO, 0},
    {"AceticAcidAnyCO", "C C O O", "1-2 2=3 2-4", AnyCO, 1},
    {"AceticAcidAnyOH", "C C O O", "1-2 2=3 2-4", AnyOH, 1},
    {"MethylAcetateCOOH", "C C O O C", "1-2 2=3 2-4 4-5", COOH, 0},
    {"MethylAcetateCOO", "C C O O C", "1-2 2=3 2-4 4-5", COO, 1},
    {"MethylAcetateOCH3", "C C O O C", "1-2 2=3 2-4 4-5", OCH3, 1},
    {"DimethylEtherOCH3Once", "C O C", "1-2 2-3", OCH3, 1},
    // nitrogen
    {"NitromethaneTwoDouble", "C N O O", "1-2 2=3 2=4", NO2, 1},
    {"NitroChargeSeparated", "C N+ O O-", "1-2 2=3 2-4", NO2, 1},
    {"NitroChargeCode3", "C N+3 O O-", "1-2 2=3 2-4", NO2, 1},
    {"NitroUncharged", "C N O O", "1-2 2=3 2-4", NO2, 0},
    {"MethylNitriteNO", "C O N O", "1-2 2-3 3=4", NO, 1},
    {"MethylamineNH2", "C N", "1-2", NH2, 1},
    {"AcetamideNH2", "C C O N", "1-2 2=3 2-4", NH2, 0},
    {"AcetamideCONR2", "C C O N", "1-2 2=3 2-4", CONR2, 1},
    {"HydrazineNH2", "N N", "1-2", NH2, 0},
    {"DimethylamineNHR", "C N C", "1-2 2-3", NHR, 1},
    {"NMethylacetamideNHR", "C C O N C", "1-2 2=3 2-4 4-5", NHR, 0},
    {"TrimethylamineNR2", "N C C C", "1-2 1-3 1-4", NR2, 1},
    {"DimethylacetamideNR2", "C C O N C C", "1-2 2=3 2-4 4-5 4-6", NR2, 0},
    {"UreaNCON", "N C O N", "1-2 2=3 2-4", NCON, 1},
    {"UreaCONR2", "N C O N", "1-2 2=3 2-4", CONR2, 0},
    {"AcetonitrileCN", "C C N", "1-2 2#3", CN, 1},
    {"MethylhydrazineNNH2", "C N N", "1-2 2-3", NNH2, 1},
    {"TriazaneCentreCountsTwice", "N N N", "1-2 2-3", NNH2, 2},
    {"DiazeneEndsWithTripleBond", "N N C", "1#2 2-3", NNH2, 0},
    // carbonyls and friends
    {"FormaldehydeCHO", "C O", "1=2", CHO, 1},
    {"FormaldehydeAnyCO", "C O", "1=2", AnyCO, 1},
    {"AcetaldehydeCHO", "C C O", "1-2 2=3", CHO, 1},
    {"CarbonDioxideCHO", "O C O", "1=2 2=3", CHO, 0},
    {"CarbonDioxideAnyCO", "O C O", "1=2 2=3", AnyCO, 1},
    {"AcetylChlorideCOX", "C C O Cl", "1-2 2=3 2-4", COX, 1},
    {"DimethylSulfoxideAnySO", "C S O C", "1-2 2=3 2-4", AnySO, 1},
    {"SulfonicAcidAnySO", "C S O O O", "1-2 2=3 2=4 2-5", AnySO, 0},  // four bonds
    // aromatic
    {"PhenolPhOH", repeat("C", 6) + " O", kBenzene + " 1-7", PhOH, 1},
    {"PhenolAnyOH", repeat("C", 6) + " O", kBenzene + " 1-7", AnyOH, 1},
    {"CyclohexanolPhOH", repeat("C", 6) + " O", ring_bonds(1, 6) + " 1-7", PhOH, 0},
    {"ChlorobenzeneAroCl", repeat("C", 6) + " Cl", kBenzene + " 1-7", AroCl, 1},
    {"FreeChlorideAroCl", "Cl-", "", AroCl, 0},
    {"BromobenzeneAroBr", repeat("C", 6) + " Br", kBenzene + " 1-7", AroBr, 1},
    {"BenzylBromideAroBr", repeat("C", 7) + " Br", kBenzene + " 1-7 7-8", AroBr, 0},
};

class GroupCounts : public testing::TestWithParam<CountCase> {};

TEST_P(GroupCounts, FollowTheRule) {
  const CountCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  EXPECT_EQ(tab->FragmentCount(c.kind), c.count);
}

INSTANTIATE_TEST_SUITE_P(Fragments, GroupCounts, testing::ValuesIn(kCountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GroupCounts, EveryKindIsCoveredAbove) {
  std::array<bool, FrgTypeCount> seen{};
  for (const CountCase& c : kCountCases) seen[c.kind] = true;
  for (int k = 0; k < FrgTypeCount; ++k) EXPECT_TRUE(seen[static_cast<std::size_t>(k)]) << "kind " << k;
}

TEST(GroupCounts, EmptyTableAndUnknownKindGiveZero) {
  TCTab empty(nullptr);
  for (int k = 0; k < FrgTypeCount; ++k) EXPECT_EQ(empty.FragmentCount(static_cast<FrgType>(k)), 0);
  auto tab = make_tab("C C O", "1-2 2-3");
  EXPECT_EQ(tab->FragmentCount(static_cast<FrgType>(29)), 0);
  EXPECT_EQ(tab->FragmentCount(static_cast<FrgType>(255)), 0);
}

TEST(GroupCounts, BondListedAtOneEndOnlyCountsHalf) {
  auto tab = make_tab("C C");
  tab->EnterConn(1, 2, 1);
  EXPECT_EQ(tab->FragmentCount(NSglBnd), 0);
}

// FragmentCounts answers all 29 kinds in one pass; each of its counts must be FragmentCount's.
void expect_counts_agree(const TCTab& tab, const std::string& what) {
  const FrgCounts all = tab.FragmentCounts();
  for (int k = 0; k < FrgTypeCount; ++k)
    EXPECT_EQ(all[static_cast<std::size_t>(k)], tab.FragmentCount(static_cast<FrgType>(k))) << what << ", kind " << k;
}

TEST(GroupCounts, AllAtOnceAgreeWithEachKindOnTheRuleCases) {
  for (const CountCase& c : kCountCases) expect_counts_agree(*make_tab(c.atoms, c.bonds), c.name);
}

// Untidy tables too: partners beyond N or listed at one end only, odd bond types, charges, gaps in the lists.
TEST(GroupCounts, AllAtOnceAgreeWithEachKindOnRandomTables) {
  std::mt19937 rng(7);
  const std::array<int, 9> elements = {6, 6, 6, 7, 8, 16, 17, 35, 9};
  for (int round = 0; round < 2000; ++round) {
    TCTab tab(nullptr);
    const int n = 1 + static_cast<int>(rng() % 30);
    tab.SetNAtoms(n);
    for (int a = 1; a <= n; ++a) {
      tab.SetAtNum(a, static_cast<std::uint8_t>(elements[rng() % elements.size()]));
      tab.SetCharge(a, static_cast<std::int8_t>(static_cast<int>(rng() % 5) - 2));
      const int slots = static_cast<int>(rng() % 5);
      for (int k = 1; k <= slots; ++k) {
        tab.SetConnTo(a, k, static_cast<std::uint8_t>(rng() % (n + 3)));
        tab.SetTypConn(a, k, static_cast<std::uint8_t>(rng() % 6));
      }
    }
    for (int a = 1; a <= n; ++a)  // mostly symmetric, as real tables are
      for (int k = 1; k <= MaxConn; ++k) {
        const int p = tab.GetConnTo(a, k);
        if (p >= 1 && p <= n && p != a && tab.CheckConnect(p, a) == 0 && rng() % 4 != 0)
          tab.EnterConn(p, a, tab.GetTypConn(a, k));
      }
    expect_counts_agree(tab, "round " + std::to_string(round));
    if (HasFailure()) break;
  }
}

}  // namespace
