// Formula, weight and hydrogens of a structure: implicit hydrogens per atom (bond orders, aromatic bonds,
// charges, the isocyanide and phosphorus corrections), the formula record in its order, the average weight.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "cform/QEN_cform.h"
#include "cstruct/QEN_cstruct.h"

using namespace qen;

namespace {

struct Atom {
  int z;
  int charge = 0;
  int mass = 0;  // 0: the element's nominal mass
};

struct Bond {
  int a, b, type;
};

void build(TCTab& t, const std::vector<Atom>& atoms, const std::vector<Bond>& bonds) {
  t.Clear();
  for (const Atom& a : atoms) {
    CTElem e;
    e.AtNum = static_cast<std::uint8_t>(a.z);
    e.AtWeight = static_cast<std::uint8_t>(a.mass != 0 ? a.mass : IntAtWeight(a.z));
    e.Charge = static_cast<std::int8_t>(a.charge);
    ASSERT_TRUE(t.AddAtom(e));
  }
  for (const Bond& b : bonds) ASSERT_TRUE(t.MakeConnection(b.a, b.b, static_cast<std::uint8_t>(b.type)));
}

std::vector<int> hydrogens(const TCTab& t) {
  std::vector<int> h;
  for (int i = 1; i <= t.NAtoms(); ++i) h.push_back(t.NrHAtoms(i));
  return h;
}

std::string entries(const TFormulaRec& f) {
  std::string s;
  for (int k = 1; k <= f.FLeng; ++k)
    s += "(" + std::to_string(f.AtNum[k]) + "," + std::to_string(f.AtWgt[k]) + "," + std::to_string(f.AtCnt[k]) + ")";
  return s;
}

struct HydrogenCase {
  const char* name;
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  std::vector<int> per_atom;
};

const HydrogenCase kHydrogenCases[] = {
    {"Ethanol", {{6}, {6}, {8}}, {{1, 2, 1}, {2, 3, 1}}, {3, 2, 1}},
    {"Benzene", {{6}, {6}, {6}, {6}, {6}, {6}}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}},
     {1, 1, 1, 1, 1, 1}},
    {"Pyridine", {{7}, {6}, {6}, {6}, {6}, {6}}, {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}},
     {0, 1, 1, 1, 1, 1}},
    {"FusedAromaticCarbon", {{6}, {6}, {6}, {6}}, {{1, 2, 4}, {1, 3, 4}, {1, 4, 4}}, {0, 2, 2, 2}},
    {"Acetylene", {{6}, {6}}, {{1, 2, 3}}, {1, 1}},
    {"Chloromethane", {{6}, {17}}, {{1, 2, 1}}, {3, 0}},
    {"UnlistedElement", {{26}, {6}}, {{1, 2, 1}}, {0, 3}},
    // Explicit hydrogens are counted at their neighbour; a hydrogen atom itself has none.
    {"MethaneExplicit", {{6}, {1}, {1}, {1}, {1}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, {4, 0, 0, 0, 0}},
    {"MethylExplicitOnce", {{6}, {1}}, {{1, 2, 1}}, {4, 0}},
    // Charged atoms.
    {"AmmoniumLone", {{7, +1}}, {}, {4}},
    {"PhenolateOxygen", {{6}, {8, -1}}, {{1, 2, 1}}, {3, 0}},
    // Isocyanide: the terminal carbon's hydrogen is taken back at the nitrogen.
    {"MethylIsocyanide", {{6}, {7}, {6}}, {{1, 2, 1}, {2, 3, 3}}, {3, -1, 1}},
    // Pentavalent phosphorus with one double bond (dimethyl phosphonate) carries one hydrogen.
    {"Phosphonate", {{15}, {8}, {8}, {8}, {6}, {6}}, {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}, {3, 5, 1}, {4, 6, 1}},
     {1, 0, 0, 0, 3, 3}},
};

class StructureHydrogens : public testing::TestWithParam<HydrogenCase> {};

TEST_P(StructureHydrogens, PerAtomAndTotal) {
  const HydrogenCase& c = GetParam();
  TCTab t(nullptr);
  build(t, c.atoms, c.bonds);
  EXPECT_EQ(hydrogens(t), c.per_atom);
  int total = 0;
  for (int h : c.per_atom) total += h;
  EXPECT_EQ(t.CalcMissingH(), total);
}

INSTANTIATE_TEST_SUITE_P(Formula, StructureHydrogens, testing::ValuesIn(kHydrogenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Charged atoms get the hydrogens chemistry gives them: onium ions of N, P, O, S and the halogens gain one
// bond per positive charge and lose one per negative charge; carbon, silicon and germanium lose one bond for
// either sign; boron gains one per negative charge. Each row notes what counting the charge only when the
// neutral valence is not used up would give.
const HydrogenCase kChargedCases[] = {
    {"Trimethylammonium", {{7, +1}, {6}, {6}, {6}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}, {1, 3, 3, 3}},  // N had 0
    {"Pyridinium",
     {{7, +1}, {6}, {6}, {6}, {6}, {6}},
     {{1, 2, 4}, {2, 3, 4}, {3, 4, 4}, {4, 5, 4}, {5, 6, 4}, {6, 1, 4}},
     {1, 1, 1, 1, 1, 1}},                                                                                   // N had 0
    {"TertButylCation", {{6, +1}, {6}, {6}, {6}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}, {0, 3, 3, 3}},   // C had 2
    {"MethylAnion", {{6, -1}}, {}, {3}},                                                               // C had 3
    {"Tetramethylphosphonium", {{15, +1}, {6}, {6}, {6}, {6}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}},
     {0, 3, 3, 3, 3}},                                                                                  // P had 1
    {"Borohydride", {{5, -1}}, {}, {4}},
    {"Oxonium", {{8, +1}}, {}, {3}},
    {"Hydroxide", {{8, -1}}, {}, {1}},
    {"Chloride", {{17, -1}}, {}, {0}},
    {"SodiumIon", {{11, +1}}, {}, {0}},
    {"Nitro", {{6}, {7, +1}, {8}, {8, -1}}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}}, {3, 0, 0, 0}},
    {"TrimethylSulfonium", {{16, +1}, {6}, {6}, {6}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}, {0, 3, 3, 3}},
    {"ChargeBeyondValence", {{7, -5}, {6, -128}, {6, 100}}, {}, {0, 0, 0}},  // never below zero
    // The charged isocyanide C-N+#C- needs no correction.
    {"ChargedIsocyanide", {{6}, {7, +1}, {6, -1}}, {{1, 2, 1}, {2, 3, 3}}, {3, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Charged, StructureHydrogens, testing::ValuesIn(kChargedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hydrogen cyanide drawn as C#N: the carbon's hydrogen is real; only a nitrogen with a further substituent is
// an isocyanide nitrogen.
const HydrogenCase kCyanideCases[] = {
    {"HydrogenCyanide", {{6}, {7}}, {{1, 2, 3}}, {1, 0}},
    {"HydrogenIsocyanideExplicit", {{7}, {6}, {1}}, {{1, 2, 3}, {1, 3, 1}}, {0, 1, 0}},
    {"Acetonitrile", {{6}, {6}, {7}}, {{1, 2, 1}, {2, 3, 3}}, {3, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Cyanide, StructureHydrogens, testing::ValuesIn(kCyanideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StructureHydrogens, OutsideTheTableIsZero) {
  TCTab t(nullptr);
  build(t, {{6}}, {});
  EXPECT_EQ(t.NrHAtoms(0), 0);
  EXPECT_EQ(t.NrHAtoms(2), 0);
  EXPECT_EQ(t.NrHAtoms(-1), 0);
  EXPECT_EQ(t.NrHAtoms(64), 0);
}

// ---- formula record ----

TEST(StructureFormula, EmptyTable) {
  TCTab t(nullptr);
  TFormulaRec f;
  f.FLeng = 3;
  EXPECT_EQ(t.CalcMissingH(), 0);
  EXPECT_EQ(t.CalcChemMolWeight(), 0.0);
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 0);
}

TEST(StructureFormula, EthanolInOrderWithWeight) {
  TCTab t(nullptr);
  build(t, {{8}, {6}, {6}}, {{1, 2, 1}, {2, 3, 1}});
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), "(6,12,2)(1,1,6)(8,16,1)");
  EXPECT_EQ(t.CalcChemMolWeight(), 6 * 1.00797 + 15.9994 + 12.01115 + 12.01115);
  // A caller that has the hydrogen count already gets the same weight from it, to the last bit.
  EXPECT_EQ(t.CalcChemMolWeight(t.CalcMissingH()), t.CalcChemMolWeight());
  EXPECT_EQ(t.CalcChemMolWeight(0), 15.9994 + 12.01115 + 12.01115);
}

TEST(StructureFormula, OrderTableThenOtherElementsByFirstAtom) {
  TCTab t(nullptr);
  // Na, I, Fe, Br, B, Cl, F, P, S, O, N, C with no bonds: only C, N, O, S, P and the halogens get hydrogens.
  build(t, {{11}, {53}, {26}, {35}, {5}, {17}, {9}, {15}, {16}, {8}, {7}, {6}}, {});
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f),
            "(6,12,1)(1,1,21)(7,14,1)(8,16,1)(16,32,1)(15,31,1)(9,19,1)(17,35,1)(35,79,1)(53,127,1)"
            "(11,23,1)(26,56,1)(5,11,1)");
}

TEST(StructureFormula, IsotopesAreSeparateEntriesInOrderOfTheirFirstAtom) {
  TCTab t(nullptr);
  build(t, {{6, 0, 13}, {6}, {6, 0, 13}}, {{1, 2, 1}, {2, 3, 1}});
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), "(6,13,2)(6,12,1)(1,1,8)");
  // A labelled atom is one nuclide, not the natural mix: it weighs as carbon 13.
  EXPECT_EQ(t.CalcChemMolWeight(), 8 * 1.00797 + 13.00335484 + 12.01115 + 13.00335484);
}

// Labelled atoms, hydrogens among them, in the formula and in both masses. Masses as RDKit gives them for the
// same structures (CalcExactMolWt, MolWt), to the element table's precision.
struct LabelCase {
  const char* name;
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  const char* formula;
  int hydrogens;  // CalcMissingH: plain and labelled hydrogens together
  double exact, average;
};

const LabelCase kLabelCases[] = {
    {"ChloroformD", {{1, 0, 2}, {6}, {17}, {17}, {17}}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 1}},
     "(6,12,1)(1,2,1)(17,35,3)", 1, 118.92066, 120.3841},
    {"HeavyWater", {{1, 0, 2}, {8}, {1, 0, 2}}, {{1, 2, 1}, {2, 3, 1}}, "(1,2,2)(8,16,1)", 2, 20.023118, 20.0272},
    {"TritiatedWater", {{8}, {1, 0, 3}}, {{1, 2, 1}}, "(1,1,1)(1,3,1)(8,16,1)", 2, 20.018789, 20.0230},
    // Plain hydrogens, implicit and explicit, stay one entry before the labelled ones.
    {"DideuteroMethane", {{1, 0, 2}, {6}, {1}, {1, 0, 2}}, {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}},
     "(6,12,1)(1,1,2)(1,2,2)", 4, 18.043854, 18.0552},
    {"Carbon13Methane", {{6, 0, 13}}, {}, "(6,13,1)(1,1,4)", 4, 17.034655, 17.0354},
    {"Oxygen18AceticAcid", {{6}, {6}, {8}, {8, 0, 18}}, {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}},
     "(6,12,2)(1,1,4)(8,16,1)(8,18,1)", 4, 62.025376, 62.0522},
    // A nuclide the isotope table does not know weighs its mass number.
    {"UnknownNuclide", {{6, 0, 99}}, {}, "(6,99,1)(1,1,4)", 4, 103.0313, 103.0319},
};

class StructureLabels : public testing::TestWithParam<LabelCase> {};

TEST_P(StructureLabels, FormulaAndMasses) {
  const LabelCase& c = GetParam();
  TCTab t(nullptr);
  build(t, c.atoms, c.bonds);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), c.formula);
  EXPECT_EQ(t.CalcMissingH(), c.hydrogens);
  EXPECT_NEAR(t.CalcExactMolWeight(), c.exact, 1e-5);
  EXPECT_NEAR(t.CalcChemMolWeight(), c.average, 2e-3);
  // Atom by atom and entry by entry the structure weighs the same.
  EXPECT_NEAR(FormulaExactMass(f), t.CalcExactMolWeight(), 1e-9);
  EXPECT_NEAR(FormulaAverageWeight(f), t.CalcChemMolWeight(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Formula, StructureLabels, testing::ValuesIn(kLabelCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A structure without any label keeps the weights it always had, to the last bit; a mass number of 0 (an
// atom built in code without one) is no label either.
TEST(StructureLabels, UnlabelledMassesUnchanged) {
  TCTab t(nullptr);
  build(t, {{8}, {6}, {6}, {1}}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
  const int h = t.CalcMissingH();
  double exact = h * ExactAtWeight(1), average = h * ChemAtWeight(1);
  for (int z : {8, 6, 6}) exact = exact + ExactAtWeight(z), average = average + ChemAtWeight(z);
  EXPECT_EQ(t.CalcExactMolWeight(), exact);
  EXPECT_EQ(t.CalcChemMolWeight(), average);
  t.SetAtWeight(2, 0);
  t.SetAtWeight(4, 0);
  EXPECT_EQ(t.CalcExactMolWeight(), exact);
  EXPECT_EQ(t.CalcChemMolWeight(), average);
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), "(6,0,1)(6,12,1)(1,1,6)(8,16,1)");
}

TEST(StructureFormula, ExplicitAndLoneHydrogens) {
  TCTab t(nullptr);
  build(t, {{6}, {1}, {1}, {1}, {1}, {1}, {1}, {1}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}, {6, 7, 1}});
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), "(6,12,1)(1,1,4)");  // H-H and the lone H are not counted
  EXPECT_EQ(t.CalcChemMolWeight(), 4 * 1.00797 + 12.01115);
}

// Twenty distinct (element, mass number) pairs fill the record; hydrogen would be the 21st entry.
std::vector<Atom> twenty_pairs(bool with_hydrogen) {
  std::vector<Atom> atoms;
  for (int z : {2, 3, 4, 10, 11, 12, 13, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29}) atoms.push_back({z});
  atoms.push_back({with_hydrogen ? 6 : 30});
  return atoms;
}

TEST(StructureFormula, TwentyEntriesFitTwentyOneDoNot) {
  TCTab t(nullptr);
  TFormulaRec f;
  build(t, twenty_pairs(false), {});
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 20);

  build(t, twenty_pairs(true), {});  // the carbon brings four hydrogens
  TFormulaRec before;
  before.FLeng = 1;
  before.AtNum[1] = 92;
  f = before;
  EXPECT_FALSE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f, before);
}

// An atom without element (a symbol the reader did not know) has no entry; with one, the record would hold
// an entry of atomic number 0, or fail for want of room.
TEST(StructureFormula, AtomWithoutElementHasNoEntry) {
  TCTab t(nullptr);
  std::vector<Atom> atoms = twenty_pairs(false);
  atoms.push_back({0});
  build(t, atoms, {{20, 21, 1}});
  TFormulaRec f;
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(f.FLeng, 20);
  for (int k = 1; k <= f.FLeng; ++k) EXPECT_NE(f.AtNum[k], 0);
  EXPECT_EQ(t.CalcChemMolWeight(), [&] {
    double w = 0;
    for (const Atom& a : twenty_pairs(false)) w = w + ChemAtWeight(a.z);
    return w;
  }());
}

// More hydrogens than a byte holds would wrap into a small count: the formula is refused instead.
TEST(StructureFormula, HydrogenCountAboveByteIsRefused) {
  TCTab t(nullptr);
  build(t, {{7, 100}, {7, 100}, {7, 100}}, {});
  EXPECT_EQ(t.CalcMissingH(), 309);
  TFormulaRec f;
  EXPECT_FALSE(t.CalcMolecularFormula(f));
  build(t, {{7, 100}, {7, 100}}, {});
  ASSERT_TRUE(t.CalcMolecularFormula(f));
  EXPECT_EQ(entries(f), "(1,1,206)(7,14,2)");
}

}  // namespace

// A stated hydrogen count replaces the valence rule for its atom; explicit hydrogen atoms still add to it,
// and hydrogen atoms without a heavy neighbour count themselves once their count is stated.
struct StatedCase {
  const char* what;
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  std::vector<std::pair<int, int>> stated;  // atom, count
  int total_h;
  const char* formula;
};

TEST(StructureFormula, StatedHydrogenCounts) {
  const std::vector<StatedCase> cases = {
      {"CH3+ (the rule gives a carbocation 3 too)", {{6, 1}}, {}, {{1, 3}}, 3, "(6,12,1)(1,1,3)"},
      {"CH2 carbene", {{6}}, {}, {{1, 2}}, 2, "(6,12,1)(1,1,2)"},
      {"BH4- stated on boron", {{5, -1}}, {}, {{1, 4}}, 4, "(1,1,4)(5,11,1)"},
      {"methanol with one H explicit", {{6}, {8}, {1}}, {{1, 2, 1}, {2, 3, 1}}, {{1, 3}}, 4,
       "(6,12,1)(1,1,4)(8,16,1)"},
      {"H2 as two hydrogen atoms", {{1}, {1}}, {{1, 2, 1}}, {{1, 0}, {2, 0}}, 2, "(1,1,2)"},
      {"a proton", {{1, 1}}, {}, {{1, 0}}, 1, "(1,1,1)"},
      {"H bonded to carbon is counted once, by the carbon", {{6}, {1}}, {{1, 2, 1}}, {{1, 3}, {2, 0}}, 4,
       "(6,12,1)(1,1,4)"},
      {"stated 0 on oxygen: a bare O atom", {{8}}, {}, {{1, 0}}, 0, "(8,16,1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TCTab t(nullptr);
    build(t, c.atoms, c.bonds);
    for (auto [atom, count] : c.stated) {
      t.SetHCount(atom, count);
      EXPECT_EQ(t.GetHCount(atom), count);
    }
    EXPECT_EQ(t.CalcMissingH(), c.total_h);
    TFormulaRec f;
    ASSERT_TRUE(t.CalcMolecularFormula(f));
    EXPECT_EQ(entries(f), c.formula);
  }
}

TEST(StructureFormula, StatedCountFollowsTheAtomAndIsRefusedOutOfRange) {
  TCTab t(nullptr);
  build(t, {{6}, {7}, {8}}, {{1, 2, 1}, {2, 3, 1}});
  t.SetHCount(3, 0);  // the oxygen: a radical-free O- written without its charge, say
  t.SetHCount(2, MaxStatedH + 1);
  t.SetHCount(2, -2);
  t.SetHCount(4, 1);
  EXPECT_EQ(t.GetHCount(2), -1);
  EXPECT_EQ(t.GetHCount(4), -1);
  EXPECT_EQ(t.CalcMissingH(), 3 + 1 + 0);

  TCTab copy(nullptr);
  copy.CopyFrom(t);
  EXPECT_EQ(copy.GetHCount(3), 0);

  t.DeleteAtom(1);  // the oxygen moves into slot 1 and keeps its count
  EXPECT_EQ(t.GetAtNum(1), 8);
  EXPECT_EQ(t.GetHCount(1), 0);
  EXPECT_EQ(t.GetHCount(2), -1);
  CTElem c;
  c.AtNum = 6;
  ASSERT_TRUE(t.AddAtom(c));  // a new atom in the freed slot starts from the rule
  EXPECT_EQ(t.GetHCount(3), -1);

  build(t, {{8}}, {});
  EXPECT_EQ(t.GetHCount(1), -1);
  EXPECT_EQ(t.CalcMissingH(), 2);
}
