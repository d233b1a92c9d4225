// Substructure search and comparison: CompareWith, the element-count test, SearchSubStruc with its walk,
// mapping and trace, and the atom template filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

// Keeps the step trace away from the working directory for the tests that do not look at it.
class QuietTrace : public testing::Environment {
 public:
  void SetUp() override { TCTab::SetSubStrucTraceFile(""); }
};
const auto* const kQuiet = testing::AddGlobalTestEnvironment(new QuietTrace);

std::set<int> marked(const AtFlagType& matched) {
  std::set<int> atoms;
  for (int i = 1; i <= MaxAtoms; ++i)
    if (matched[i] != 0) atoms.insert(i);
  return atoms;
}

// ---- CompareWith and SumForContained ----

TEST(CompareWith, ReportsEachKindOfDifference) {
  auto a = make_tab("C C O", "1-2 2-3");
  a->SetStrucName("Ethanol");
  EXPECT_EQ(a->CompareWith(*a), 0);

  TCTab b(nullptr);
  b.CopyFrom(*a);
  EXPECT_EQ(a->CompareWith(b), 0);
  b.SetStrucName("ETHANOL");
  EXPECT_EQ(a->CompareWith(b), 0);  // letter case does not count
  b.SetAtNum(1, 7);
  EXPECT_EQ(a->CompareWith(b), 0x0010);
  b.SetAtNum(1, 6);
  b.SetCoords(2, 3, 1.5f);
  b.SetCharge(3, -1);
  EXPECT_EQ(a->CompareWith(b), 0x0800 | 0x0100);

  // The same bonds listed in another order differ slot by slot.
  auto c = make_tab("C C O", "2-3 1-2");
  c->SetStrucName("ethanol");
  EXPECT_EQ(a->CompareWith(*c), 0x1000);

  auto d = make_tab("C C", "1=2");
  EXPECT_EQ(a->CompareWith(*d), 0x0001 | 0x0002 | 0x0010 | 0x1000 | 0x2000);
  d->SetBinCASNr(64175);
  d->SetCoordUnits(cuAngstrom);
  d->SetAtFlag(1, 3);
  d->SetAttrib(2, 0x41);
  d->SetAtWeight(1, 13);
  d->SetCoords(1, 1, 2);
  d->SetCoords(1, 2, 2);
  d->SetCoords(1, 3, 2);
  d->SetCharge(2, 1);
  EXPECT_EQ(a->CompareWith(*d), 0x3fff);
}

TEST(SumForContained, ComparesElementCounts) {
  auto ethanol = make_tab("C C O", "1-2 2-3");
  EXPECT_TRUE(ethanol->SumForContained(*make_tab("C O", "1-2")));
  EXPECT_TRUE(ethanol->SumForContained(*ethanol));
  EXPECT_FALSE(ethanol->SumForContained(*make_tab("C C C")));
  EXPECT_FALSE(ethanol->SumForContained(*make_tab("O O")));
  EXPECT_FALSE(ethanol->SumForContained(*make_tab("C C O N")));
  TCTab empty(nullptr);
  EXPECT_TRUE(ethanol->SumForContained(empty));
  EXPECT_FALSE(empty.SumForContained(*ethanol));
}

TEST(SumForContained, CountsThirtyElementsAndPassesOverTheRest) {
  // Thirty distinct elements fill the table; the pattern's 31st element finds no entry and is not counted.
  std::string big;
  for (int z = 1; z <= 30; ++z) big += CElemSymb(z) + " ";
  auto target = make_tab(big + "C");
  EXPECT_TRUE(target->SumForContained(*make_tab("C C U")));
  EXPECT_FALSE(target->SumForContained(*make_tab("C C C U")));
}

// ---- the search ----

struct SearchCase {
  const char* name;
  std::string target_atoms, target_bonds;
  std::string pattern_atoms, pattern_bonds;
  bool bonds;
  bool found;
  std::set<int> atoms;  // marked target atoms when found
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

const std::string kBenzene = ring_bonds(1, 6, ':');
const std::string kCubane = ring_bonds(1, 4) + " " + ring_bonds(5, 8) + " 1-5 2-6 3-7 4-8";
const char* const kDodecahedron =
    "1-2 2-3 3-4 4-5 5-1 1-6 2-8 3-10 4-12 5-14 6-7 7-8 8-9 9-10 10-11 11-12 12-13 13-14 14-15 15-6 "
    "16-17 17-18 18-19 19-20 20-16 16-7 17-9 18-11 19-13 20-15";
const std::set<int> kTwenty = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

const SearchCase kSearchCases[] = {
    {"EthanolHoldsCO", "C C O", "1-2 2-3", "C O", "1-2", false, true, {2, 3}},
    {"PropaneLacksOxygen", "C C C", "1-2 2-3", "C C O C", "1-2 2-3 2-4", false, false, {}},
    {"BothPartnersOfTheNitrogen", "C N C O", "1-2 2-3 3-4", "N C O", "1-2 1-3", false, false, {}},
    {"ChainHoldsNoRing", repeat("C", 6), "1-2 2-3 3-4 4-5 5-6", repeat("C", 6), ring_bonds(1, 6), false, false, {}},
    {"EtheneWithBonds", "C C", "1=2", "C C", "1-2", true, false, {}},
    {"EtheneWithoutBonds", "C C", "1=2", "C C", "1-2", false, true, {1, 2}},
    {"TolueneHoldsBenzene", repeat("C", 7), kBenzene + " 1-7", repeat("C", 6), kBenzene, true, true, {1, 2, 3, 4, 5, 6}},
    {"PhenolHoldsCarbonBearingO", repeat("C", 6) + " O", kBenzene + " 4-7", "O C C C", "1-2 2:3 2:4", true, true,
     {3, 4, 5, 7}},
    {"AceticAcidHoldsCarboxyl", "C C O O", "1-2 2=3 2-4", "C O O", "1=2 1-3", true, true, {2, 3, 4}},
    {"PyridineInNicotinicAcid", "N C C C C C C O O", ring_bonds(1, 6, ':') + " 3-7 7=8 7-9", "N C C C C C",
     ring_bonds(1, 6, ':'), true, true, {1, 2, 3, 4, 5, 6}},
    {"CyclohexaneNotInBenzeneWithBonds", repeat("C", 6), kBenzene, repeat("C", 6), ring_bonds(1, 6), true, false, {}},
    {"NaphthaleneHoldsTwoRingsSharingABond", repeat("C", 10), ring_bonds(1, 6) + " 6-7 7-8 8-9 9-10 10-1",
     repeat("C", 10), ring_bonds(1, 6) + " 6-7 7-8 8-9 9-10 10-1", false, true,
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"CubaneInCubane", repeat("C", 8), kCubane, repeat("C", 8), kCubane, false, true, {1, 2, 3, 4, 5, 6, 7, 8}},
    {"CyclooctatetraeneInCubane", repeat("C", 8), kCubane, repeat("C", 8), ring_bonds(1, 8), false, true,
     {1, 2, 3, 4, 5, 6, 7, 8}},
    {"DodecahedraneInItself", repeat("C", 20), kDodecahedron, repeat("C", 20), kDodecahedron, false, true, kTwenty},
    {"EmptyPatternInEmptyTable", "", "", "", "", false, true, {}},
    {"EmptyPatternNotInEthanol", "C C O", "1-2 2-3", "", "", false, false, {}},

    // A reported match is a real one. A walk that matched the subtrees of an atom's partners independently
    // would let a target atom take two pattern atoms: a chain of five carbons was "found" in
    // 1,1-dimethylcyclopropane by running round the three-ring back onto its first atom.
    {"PentaneNotInDimethylcyclopropane", repeat("C", 5), ring_bonds(1, 3) + " 1-4 1-5", repeat("C", 5),
     "1-2 2-3 3-4 4-5", false, false, {}},
    {"ButaneInMethylcyclopropane", repeat("C", 4), ring_bonds(1, 3) + " 1-4", repeat("C", 4), "1-2 2-3 3-4", false,
     true, {1, 2, 3, 4}},
    // ... and a six-ring was "found" in a three-ring by walking round it twice.
    {"CyclohexaneNotInTrimethylcyclopropane", repeat("C", 6), ring_bonds(1, 3) + " 1-4 1-5 2-6", repeat("C", 6),
     ring_bonds(1, 6), false, false, {}},
    // A pattern in two pieces is found only when both pieces are: C-O and a separate C-C.
    {"TwoPiecesNotInIsopropanol", "C C C O", "1-2 2-3 2-4", "O C C C", "1-2 3-4", false, false, {}},
    {"TwoPiecesInPropanol", "C C C O", "1-2 2-3 3-4", "O C C C", "1-2 3-4", false, true, {1, 2, 3, 4}},
    {"SaltPatternNeedsItsCounterIon", "C C O O", "1-2 2=3 2-4", "C C O O Na", "1-2 2=3 2-4", false, false, {}},

    // Salts and mixtures: the ring pre-check counts independent rings per piece. RingsInMolecule is one
    // too small per extra piece: compared with it, benzene would never be found in a salt.
    {"BenzeneInSodiumBenzoate", repeat("C", 7) + " O O Na", kBenzene + " 1-7 7=8 7-9", repeat("C", 6), kBenzene, true,
     true, {1, 2, 3, 4, 5, 6}},
    {"BenzoateInSaltWithTwoCations", repeat("C", 7) + " O O Na Na", kBenzene + " 1-7 7=8 7-9",
     repeat("C", 7) + " O O", kBenzene + " 1-7 7=8 7-9", true, true, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"TwoBenzenesNotInOneBenzeneAndHexane", repeat("C", 12), kBenzene + " 7-8 8-9 9-10 10-11 11-12", repeat("C", 12),
     kBenzene + " " + ring_bonds(7, 12, ':'), false, false, {}},
};

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsRealMatchesOnly) {
  const SearchCase& c = GetParam();
  auto target = make_tab(c.target_atoms, c.target_bonds);
  auto pattern = make_tab(c.pattern_atoms, c.pattern_bonds);
  AtFlagType matched;
  matched.fill(7);
  EXPECT_EQ(target->SearchSubStruc(*pattern, matched, c.bonds), c.found);
  if (c.found) {
    EXPECT_EQ(marked(matched), c.atoms);
    EXPECT_LE(*std::max_element(matched.begin(), matched.end()), 1);
  } else {
    // Untouched after a failed pre-check, otherwise cleared by the tries that failed.
    const std::set<int> left = marked(matched);
    EXPECT_TRUE(left.empty() || static_cast<int>(left.size()) == MaxAtoms) << left.size();
  }
}

INSTANTIATE_TEST_SUITE_P(Substructure, Search, testing::ValuesIn(kSearchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Search, FailedPreCheckLeavesTheMarksAsPassed) {
  auto propane = make_tab("C C C", "1-2 2-3");
  AtFlagType matched;
  matched.fill(7);
  EXPECT_FALSE(propane->SearchSubStruc(*make_tab("C O", "1-2"), matched, false));
  EXPECT_EQ(matched[1], 7);
  // A search that tries and fails leaves no mark.
  EXPECT_FALSE(propane->SearchSubStruc(*make_tab("C C C", ring_bonds(1, 3)), matched, false));
  EXPECT_EQ(matched[1], 7);  // rejected by the ring count already
  EXPECT_FALSE(propane->SearchSubStruc(*make_tab("C C C", "1=2 2-3"), matched, true));
  EXPECT_TRUE(marked(matched).empty());
}

TEST(Search, HonoursTheTopologyBitsOfThePattern) {
  // With attributes the pattern's terminal oxygen (41 hex) must meet a terminal oxygen: an acid, not an ester.
  auto acid = make_tab("C C O O", "1-2 2=3 2-4");
  auto ester = make_tab("C C O O C", "1-2 2=3 2-4 4-5");
  auto pattern = make_tab("C O O", "1=2 1-3");
  AtFlagType matched;
  EXPECT_TRUE(ester->SearchSubStruc(*pattern, matched, true));
  pattern->CalcAttributes();
  acid->CalcAttributes();
  ester->CalcAttributes();
  EXPECT_TRUE(acid->SearchSubStruc(*pattern, matched, true));
  EXPECT_FALSE(ester->SearchSubStruc(*pattern, matched, true));
}

// ---- every reported match is an embedding: checked against a plain search over all mappings ----

// An injective map of pattern atoms to target atoms that keeps elements and bonds (and bond types when
// asked), or that the pattern's bonds are kept onto exactly the given set of target atoms.
class Embeddings {
 public:
  Embeddings(const TCTab& pattern, const TCTab& target, bool bonds) : p_(pattern), t_(target), bonds_(bonds) {}
  bool exists(const std::set<int>* onto = nullptr) {
    onto_ = onto;
    map_.assign(p_.NAtoms() + 1, 0);
    used_.assign(t_.NAtoms() + 1, false);
    return extend(1);
  }

 private:
  bool extend(int p) {
    if (p > p_.NAtoms()) return true;
    for (int t = 1; t <= t_.NAtoms(); ++t) {
      if (used_[t] || p_.GetAtNum(p) != t_.GetAtNum(t) || (onto_ && !onto_->count(t))) continue;
      bool ok = p_.GetNBonds(p) <= t_.GetNBonds(t);
      for (int q = 1; q < p && ok; ++q) {
        const int pb = p_.CheckConnect(p, q);
        if (pb == 0) continue;
        const int tb = t_.CheckConnect(t, map_[q]);
        ok = tb != 0 && (!bonds_ || tb == pb);
      }
      if (!ok) continue;
      map_[p] = t;
      used_[t] = true;
      if (extend(p + 1)) return true;
      used_[t] = false;
    }
    return false;
  }
  const TCTab& p_;
  const TCTab& t_;
  bool bonds_;
  const std::set<int>* onto_ = nullptr;
  std::vector<int> map_;
  std::vector<bool> used_;
};

void random_structure(TCTab& tab, std::mt19937& rng, int n, int extra_bonds, bool connected) {
  const char* elements[] = {"C", "C", "C", "N", "O"};
  std::string atoms;
  for (int i = 0; i < n; ++i) atoms += std::string(elements[rng() % 5]) + " ";
  qentest::fill_tab(tab, atoms);
  for (int a = 2; a <= n; ++a)
    if (connected || rng() % 4 != 0) tab.MakeConnection(a, 1 + static_cast<int>(rng() % (a - 1)), 1 + rng() % 2);
  for (int e = 0; e < extra_bonds; ++e) {
    const int a = 1 + static_cast<int>(rng() % n), b = 1 + static_cast<int>(rng() % n);
    if (a != b && tab.CheckConnect(a, b) == 0 && tab.GetNBonds(a) < 4 && tab.GetNBonds(b) < 4)
      tab.MakeConnection(a, b, 1 + rng() % 2);
  }
}

TEST(Search, EveryReportedMatchIsAnEmbeddingOntoTheMarkedAtoms) {
  std::mt19937 rng(5);
  int found = 0, missed = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    TCTab target(nullptr), pattern(nullptr);
    random_structure(target, rng, 3 + static_cast<int>(rng() % 7), static_cast<int>(rng() % 4), rng() % 3 != 0);
    random_structure(pattern, rng, 2 + static_cast<int>(rng() % 4), static_cast<int>(rng() % 2), rng() % 4 != 0);
    const bool bonds = rng() % 2 == 0;
    AtFlagType matched;
    const bool result = target.SearchSubStruc(pattern, matched, bonds);
    Embeddings plain(pattern, target, bonds);
    if (result) {
      ++found;
      const std::set<int> atoms = marked(matched);
      ASSERT_EQ(static_cast<int>(atoms.size()), pattern.NAtoms()) << "trial " << trial;
      ASSERT_TRUE(plain.exists(&atoms)) << "trial " << trial;
    } else if (plain.exists()) {
      ++missed;
      ADD_FAILURE() << "trial " << trial << ": a match exists but the search says none";
    }
  }
  EXPECT_GT(found, 300);
  EXPECT_EQ(missed, 0);
}

// Tree patterns of 6 to 10 atoms in records of 12 to 20 (the shape of a case another toolkit finds): whenever
// a plain search over all mappings finds an embedding, the search finds one too, also where the walk's first
// choice for one partner's subtree takes the atoms another partner needs.
TEST(Search, BacktracksWhereTheFirstChoiceLeadsToADeadEnd) {
  std::mt19937 rng(11);
  int cases = 0;
  for (int trial = 0; trial < 4000 && cases < 200; ++trial) {
    TCTab target(nullptr), pattern(nullptr);
    random_structure(target, rng, 12 + static_cast<int>(rng() % 9), static_cast<int>(rng() % 3), true);
    random_structure(pattern, rng, 6 + static_cast<int>(rng() % 5), 0, true);  // trees, like the reported case
    for (const bool bonds : {false, true}) {
      Embeddings plain(pattern, target, bonds);
      if (!plain.exists()) continue;
      ++cases;
      AtFlagType matched;
      ASSERT_TRUE(target.SearchSubStruc(pattern, matched, bonds)) << "trial " << trial << " bonds " << bonds;
      const std::set<int> atoms = marked(matched);
      ASSERT_TRUE(plain.exists(&atoms)) << "trial " << trial;
    }
  }
  EXPECT_GT(cases, 20);
}

// ---- a pattern prepared once (SubstructurePattern): the same answers, with screens before the walk ----

enum class Typing { none, bonds, aromatic };

// The search of SearchSubStruc or SearchSubStrucAromatic with the pattern's own table.
bool search_with_table(const TCTab& target, const TCTab& pattern, Typing typing, AtFlagType& matched) {
  if (typing == Typing::aromatic) return target.SearchSubStrucAromatic(pattern, matched);
  return target.SearchSubStruc(pattern, matched, typing == Typing::bonds);
}

SubstructurePattern prepare(const TCTab& pattern, Typing typing) {
  if (typing != Typing::aromatic) return SubstructurePattern(pattern, typing == Typing::bonds);
  AromaticityType arom;
  pattern.PerceiveAromaticity(arom);
  return SubstructurePattern(pattern, arom);
}

struct PreparedCase {
  const char* name;
  std::string target_atoms, target_bonds;
  std::string pattern_atoms, pattern_bonds;
  Typing typing;
  bool found;
  std::vector<std::array<int, 3>> one_sided = {};  // target bonds entered at one end only: atom, partner, type
  std::vector<std::array<int, 2>> stated_h = {};   // pattern atoms with a stated hydrogen count: atom, count
};

void PrintTo(const PreparedCase& c, std::ostream* os) { *os << c.name; }

// Tables the screens must let through to the walk (and a few they may pass over), each answered as the
// search with the pattern's table answers it.
const PreparedCase kPreparedCases[] = {
    // Hydrogens count only as drawn atoms: a stated count is no atom to find, a drawn hydrogen needs one.
    {"StatedHydrogensOfThePatternAreNoAtoms", "C C O", "1-2 2-3", "C O", "1-2", Typing::bonds, true, {}, {{1, 3}, {2, 1}}},
    {"DrawnHydrogensInBoth", "C C O H H", "1-2 2-3 3-4 1-5", "O H", "1-2", Typing::bonds, true},
    {"DrawnHydrogenNotInATableWithoutOne", "C C O", "1-2 2-3", "O H", "1-2", Typing::none, false},
    // Aromatic bonds: drawn as aromatic on both sides, or perceived in either Kekule form.
    {"AromaticBondsAsDrawn", repeat("C", 7), kBenzene + " 1-7", repeat("C", 6), kBenzene, Typing::bonds, true},
    {"AromaticPatternNotInKekuleTableByBonds", repeat("C", 6), "1=2 2-3 3=4 4-5 5=6 6-1", repeat("C", 6), kBenzene,
     Typing::bonds, false},
    {"KekulePatternInTheOtherKekuleForm", repeat("C", 7), "1=2 2-3 3=4 4-5 5=6 6-1 1-7", repeat("C", 6),
     "1-2 2=3 3-4 4=5 5-6 6=1", Typing::aromatic, true},
    {"AromaticPatternInKekuleTable", "N C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1 3-7", "N C C C C C",
     ring_bonds(1, 6, ':'), Typing::aromatic, true},
    {"KekulePyridineInAromaticDrawing", "N C C C C C", ring_bonds(1, 6, ':'), "N C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1",
     Typing::aromatic, true},
    // Sizes: a pattern as big as the table, and one bigger.
    {"PatternAsBigAsTheTable", "N C C C C C", ring_bonds(1, 6, ':'), "N C C C C C", ring_bonds(1, 6, ':'),
     Typing::bonds, true},
    {"PatternBiggerThanTheTable", "C C O", "1-2 2-3", "C C O C", "1-2 2-3 3-4", Typing::none, false},
    // Patterns in pieces: each piece found on its own, also where the table joins them.
    {"SaltPatternInASalt", "C C O O Na", "1-2 2=3 2-4", "C C O O Na", "1-2 2=3 2-4", Typing::bonds, true},
    {"SaltPatternWhereTheTableBondsTheCation", "C C O O Na", "1-2 2=3 2-4 4-5", "C C O O Na", "1-2 2=3 2-4",
     Typing::bonds, true},
    {"TwoRingsInTwoPieces", repeat("C", 12), kBenzene + " " + ring_bonds(7, 12, ':'), repeat("C", 12),
     kBenzene + " " + ring_bonds(7, 12, ':'), Typing::bonds, true},
    // A ring in a table of several pieces, with fewer bonds than atoms.
    {"RingAmongIons", repeat("C", 6) + " Na Na Cl", kBenzene, repeat("C", 6), kBenzene, Typing::bonds, true},
    // Bond lists the reader never makes: a bond listed at one end only, at either end, or with another type
    // at the other end. The walk accepts the bond from whichever end it reaches it.
    {"BondListedAtTheLowerEndOnly", "C O C", "2-3", "C O", "1-2", Typing::bonds, true, {{1, 2, 1}}},
    {"BondListedAtTheHigherEndOnly", "C O C", "1-3", "O C", "1-2", Typing::bonds, true, {{2, 1, 1}}},
    {"BondTypedTwoWays", "C C O", "2-3", "C C", "1=2", Typing::bonds, true, {{1, 2, 1}, {2, 1, 2}}},
    // A pattern of more elements than the bond screen takes.
    {"NineElements", "C N O S P F Cl Br I C", "1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9 1-10", "C N O S P F Cl Br I",
     "1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9", Typing::bonds, true},
};

class Prepared : public testing::TestWithParam<PreparedCase> {};

TEST_P(Prepared, AnswersAsTheSearchWithThePatternTable) {
  const PreparedCase& c = GetParam();
  auto target = make_tab(c.target_atoms, c.target_bonds);
  for (const auto& [a, b, type] : c.one_sided) target->EnterConn(a, b, type);
  auto pattern = make_tab(c.pattern_atoms, c.pattern_bonds);
  for (const auto& [a, count] : c.stated_h) pattern->SetHCount(a, count);
  AtFlagType expected, matched;
  matched.fill(7);
  ASSERT_EQ(search_with_table(*target, *pattern, c.typing, expected), c.found);
  EXPECT_EQ(target->SearchSubStruc(prepare(*pattern, c.typing), matched), c.found);
  if (c.found) {
    EXPECT_EQ(marked(matched), marked(expected));
  } else {
    EXPECT_TRUE(marked(matched).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Substructure, Prepared, testing::ValuesIn(kPreparedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each atom's element and occupied slots (slot>partner/type), one atom a line, for a failure's message.
std::string bond_lists(const TCTab& tab) {
  std::string s;
  for (int a = 1; a <= tab.NAtoms(); ++a) {
    s += std::to_string(a) + " (" + std::to_string(tab.GetAtNum(a)) + "):";
    for (int j = 1; j <= MaxConn; ++j)
      if (tab.GetConnTo(a, j) != 0)
        s += " " + std::to_string(j) + ">" + std::to_string(tab.GetConnTo(a, j)) + "/" +
             std::to_string(tab.GetTypConn(a, j));
    s += "\n";
  }
  return s;
}

// Random patterns and tables, some with bond lists the reader never makes (a partner slot overwritten: bonds
// listed at one end, twice, with two types, of a type beyond aromatic, or naming an atom beyond the table): the prepared pattern gives
// the answer and the marks of the search with the pattern's table, for every typing.
TEST(Prepared, AnswersAsTheSearchOnRandomTables) {
  std::mt19937 rng(17);
  int found = 0;
  auto damage = [&](TCTab& tab) {
    if (tab.NAtoms() == 0 || rng() % 3 != 0) return;
    const int a = 1 + static_cast<int>(rng() % tab.NAtoms());
    const int slot = 1 + static_cast<int>(rng() % 3);
    tab.SetConnTo(a, slot, static_cast<std::uint8_t>(rng() % (tab.NAtoms() + 2)));
    tab.SetTypConn(a, slot, static_cast<std::uint8_t>(rng() % 7));
  };
  for (int trial = 0; trial < 3000; ++trial) {
    TCTab target(nullptr), pattern(nullptr);
    random_structure(target, rng, 3 + static_cast<int>(rng() % 10), static_cast<int>(rng() % 4), rng() % 3 != 0);
    random_structure(pattern, rng, 1 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 2), rng() % 4 != 0);
    damage(target);
    damage(pattern);
    const Typing typing = static_cast<Typing>(rng() % 3);
    AtFlagType expected, matched;
    const bool result = search_with_table(target, pattern, typing, expected);
    ASSERT_EQ(target.SearchSubStruc(prepare(pattern, typing), matched), result)
        << "trial " << trial << ", typing " << static_cast<int>(typing) << "\ntable:\n"
        << bond_lists(target) << "pattern:\n"
        << bond_lists(pattern);
    if (result) {
      ASSERT_EQ(marked(matched), marked(expected)) << "trial " << trial;
      ++found;
    }
  }
  EXPECT_GT(found, 300);
}

// ---- mappings: where each pattern atom lands, and every embedding ----

struct MappingCase {
  const char* name;
  std::string target_atoms, target_bonds;
  std::string pattern_atoms, pattern_bonds;
  bool aromatic;                       // the search of SearchSubStrucAromatic (else bonds not compared)
  std::vector<std::int32_t> first;     // FindSubstructureMapping: target atom of pattern atom 1, 2, ...
  std::size_t unique, all;             // FindSubstructureMappings, with and without Unique
};

void PrintTo(const MappingCase& c, std::ostream* os) { *os << c.name; }

const MappingCase kMappingCases[] = {
    // Pattern order, not target order: the oxygen comes first.
    {"OxygenFirstInEthanol", "C C O", "1-2 2-3", "O C", "1-2", false, {3, 2}, 1, 1},
    {"CarbonPairsOfPropane", "C C C", "1-2 2-3", "C C", "1-2", false, {1, 2}, 2, 4},
    // The walk tries the partners' other order before the identity: the ring is run round backwards.
    {"BenzeneInItselfOnceAsASet", repeat("C", 6), kBenzene, repeat("C", 6), kBenzene, false, {1, 6, 5, 4, 3, 2}, 1, 12},
    {"NotInAShorterChain", "C C", "1-2", "C C C", "1-2 2-3", false, {}, 0, 0},
    // Kekule benzene with a Kekule pattern in the other form: only the aromatic typing finds it.
    {"KekuleFormsMatchAsAromatic", repeat("C", 6), "1=2 2-3 3=4 4-5 5=6 6-1", repeat("C", 6),
     "1-2 2=3 3-4 4=5 5-6 6=1", true, {1, 6, 5, 4, 3, 2}, 1, 12},
    {"AromaticPatternNotInCyclohexene", repeat("C", 6), "1=2 2-3 3-4 4-5 5-6 6-1", repeat("C", 6),
     "1-2 2=3 3-4 4=5 5-6 6=1", true, {}, 0, 0},
};

class Mapping : public testing::TestWithParam<MappingCase> {};

TEST_P(Mapping, GivesTheTargetAtomOfEachPatternAtom) {
  const MappingCase& c = GetParam();
  auto target = make_tab(c.target_atoms, c.target_bonds);
  auto pattern = make_tab(c.pattern_atoms, c.pattern_bonds);
  AromaticityType pattern_aromaticity;
  pattern->PerceiveAromaticity(pattern_aromaticity);
  SubstructureOptions options;
  if (c.aromatic) options.PatternAromaticity = &pattern_aromaticity;
  std::vector<std::int32_t> mapping{99};
  EXPECT_EQ(target->FindSubstructureMapping(*pattern, options, mapping), !c.first.empty());
  EXPECT_EQ(mapping, c.first);
  // The search that answers SearchSubStruc / SearchSubStrucAromatic, over the atoms it marks.
  AtFlagType matched;
  const bool found = c.aromatic ? target->SearchSubStrucAromatic(*pattern, matched)
                                : target->SearchSubStruc(*pattern, matched, false);
  ASSERT_EQ(found, !c.first.empty());
  if (found) {
    EXPECT_EQ(marked(matched), std::set<int>(c.first.begin(), c.first.end()));
  }
  EXPECT_EQ(target->FindSubstructureMappings(*pattern, options, true, 0).size(), c.unique);
  EXPECT_EQ(target->FindSubstructureMappings(*pattern, options, false, 0).size(), c.all);
  if (c.all > 1) {
    EXPECT_EQ(target->FindSubstructureMappings(*pattern, options, false, 1).size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Substructure, Mapping, testing::ValuesIn(kMappingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every embedding of small random patterns in small random structures, counted by a plain search over all
// maps: the enumeration finds each one once, and each mapping it gives keeps elements and bonds.
TEST(Mapping, EnumeratesEveryEmbeddingOnce) {
  std::mt19937 rng(3);
  int with_several = 0;
  for (int trial = 0; trial < 1500; ++trial) {
    TCTab target(nullptr), pattern(nullptr);
    random_structure(target, rng, 3 + static_cast<int>(rng() % 6), static_cast<int>(rng() % 3), rng() % 3 != 0);
    random_structure(pattern, rng, 2 + static_cast<int>(rng() % 3), static_cast<int>(rng() % 2), true);
    std::set<std::vector<std::int32_t>> plain;  // every injective map keeping elements, bond count and bonds
    std::vector<std::int32_t> map(static_cast<std::size_t>(pattern.NAtoms()));
    std::function<void(int)> extend = [&](int p) {
      if (p > pattern.NAtoms()) {
        plain.insert(map);
        return;
      }
      for (int t = 1; t <= target.NAtoms(); ++t) {
        if (std::find(map.begin(), map.begin() + (p - 1), t) != map.begin() + (p - 1)) continue;
        if (pattern.GetAtNum(p) != target.GetAtNum(t) || pattern.GetNBonds(p) > target.GetNBonds(t)) continue;
        bool ok = true;
        for (int q = 1; q < p && ok; ++q)
          ok = pattern.CheckConnect(p, q) == 0 || target.CheckConnect(t, map[static_cast<std::size_t>(q - 1)]) != 0;
        if (!ok) continue;
        map[static_cast<std::size_t>(p - 1)] = t;
        extend(p + 1);
      }
    };
    extend(1);
    const auto all = target.FindSubstructureMappings(pattern, SubstructureOptions{}, false, 0);
    const std::set<std::vector<std::int32_t>> found(all.begin(), all.end());
    ASSERT_EQ(found.size(), all.size()) << "trial " << trial << ": an embedding given twice";
    ASSERT_EQ(found, plain) << "trial " << trial;
    with_several += plain.size() > 1 ? 1 : 0;
  }
  EXPECT_GT(with_several, 100);
}

// ---- trace ----

class TraceFile : public testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove("substrct.txt"); }
  void TearDown() override {
    TCTab::SetSubStrucTraceHandler({});
    TCTab::SetSubStrucTraceFile("");
    std::filesystem::remove("substrct.txt");
  }
  static std::vector<std::string> lines(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string line; std::getline(in, line);) all.push_back(line);
    return all;
  }
};

TEST_F(TraceFile, DefaultsToSubstrctTxtWithFourLinesPerStep) {
  TCTab::SetSubStrucTraceFile("substrct.txt");
  auto ethanol = make_tab("C C O", "1-2 2-3");
  AtFlagType matched;
  ASSERT_TRUE(ethanol->SearchSubStruc(*make_tab("C O", "1-2"), matched, false));
  // Pattern atom 2 (oxygen) starts on target atom 3 and reaches pattern atom 1 on target atom 2.
  const std::vector<std::string> expected = {
      "level=0  0 0 3 2", "TRUE FALSE", "level=1  3 2 2 1", "TRUE FALSE", "final: TRUE", "--------------",
      "final: TRUE",      "--------------"};
  EXPECT_EQ(lines("substrct.txt"), expected);
  ASSERT_TRUE(ethanol->SearchSubStruc(*make_tab("C O", "1-2"), matched, false));
  EXPECT_EQ(lines("substrct.txt").size(), 16u);  // appended
}

// Read when the program starts, before the environment above switches the trace off.
const std::string kTraceFileAtStart = TCTab::SubStrucTraceFile();

TEST_F(TraceFile, AFreshProgramTracesToSubstrctTxt) { EXPECT_EQ(kTraceFileAtStart, "substrct.txt"); }

TEST_F(TraceFile, CanBeSentElsewhereOrSwitchedOff) {
  auto ethanol = make_tab("C C O", "1-2 2-3");
  auto pattern = make_tab("C O", "1-2");
  AtFlagType matched;
  TCTab::SetSubStrucTraceFile("");
  EXPECT_EQ(TCTab::SubStrucTraceFile(), "");
  ASSERT_TRUE(ethanol->SearchSubStruc(*pattern, matched, false));
  EXPECT_FALSE(std::filesystem::exists("substrct.txt"));

  TCTab::SetSubStrucTraceFile("other-trace.txt");
  std::filesystem::remove("other-trace.txt");
  ASSERT_TRUE(ethanol->SearchSubStruc(*pattern, matched, false));
  EXPECT_EQ(lines("other-trace.txt").size(), 8u);
  std::filesystem::remove("other-trace.txt");

  std::vector<std::string> got;
  TCTab::SetSubStrucTraceHandler([&](const std::string& line) { got.push_back(line); });
  ASSERT_TRUE(ethanol->SearchSubStruc(*pattern, matched, false));
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0], "level=0  0 0 3 2");
}

TEST_F(TraceFile, ShowsTheSelectionOrderWithTheIdentityLast) {
  // Pattern O bonded to two carbons; target oxygen bonded to carbons 2 and 3. The first selection tried is
  // (2, 1): pattern atom 2 on target atom 3, pattern atom 3 on target atom 2.
  auto target = make_tab("O C C", "1-2 1-3");
  auto pattern = make_tab("O C C", "1-2 1-3");
  std::vector<std::string> got;
  TCTab::SetSubStrucTraceHandler([&](const std::string& line) {
    if (line.rfind("level=", 0) == 0) got.push_back(line);
  });
  AtFlagType matched;
  ASSERT_TRUE(target->SearchSubStruc(*pattern, matched, false));
  EXPECT_EQ(got, (std::vector<std::string>{"level=0  0 0 1 1", "level=1  1 1 3 2", "level=1  1 1 2 3"}));
}

// ---- template filter ----

TEST(MatchAtomTemplate, FiltersByElementBondCountAndBondTypes) {
  auto ethanol = make_tab("C C O", "1-2 2-3");
  BondListType none;
  AtListType list;
  ethanol->MatchAtomTemplate(8, 1, none, list);
  EXPECT_EQ(list.NrAtoms, 1);
  EXPECT_EQ(list.AtList[1], 3);
  ethanol->MatchAtomTemplate(-8, 0, none, list);
  ASSERT_EQ(list.NrAtoms, 2);
  EXPECT_EQ(list.AtList[1], 1);
  EXPECT_EQ(list.AtList[2], 2);
  ethanol->MatchAtomTemplate(0, -1, none, list);
  ASSERT_EQ(list.NrAtoms, 1);
  EXPECT_EQ(list.AtList[1], 2);
  EXPECT_EQ(list.AtList[2], 0);

  // A template lists bond types the atom must carry, each entry needing a bond of its own.
  auto acid = make_tab("C C O O", "1-2 2=3 2-4");
  BondListType one_double;
  one_double[3] = 2;
  acid->MatchAtomTemplate(0, 0, one_double, list);
  ASSERT_EQ(list.NrAtoms, 2);
  EXPECT_EQ(list.AtList[1], 2);
  EXPECT_EQ(list.AtList[2], 3);
  BondListType two_single;
  two_single[1] = 1;
  two_single[2] = 1;
  acid->MatchAtomTemplate(0, 0, two_single, list);
  ASSERT_EQ(list.NrAtoms, 1);
  EXPECT_EQ(list.AtList[1], 2);
  BondListType three_single = two_single;
  three_single[10] = 1;
  acid->MatchAtomTemplate(6, 0, three_single, list);
  EXPECT_EQ(list.NrAtoms, 0);
}

}  // namespace
