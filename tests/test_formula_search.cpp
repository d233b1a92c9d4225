// Formula search by mass: order of the matches, nominal and exact targets, plausibility, the state between
// calls and after exhaustion, bound records out of range, and agreement with the straightforward enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench/reference_formula_search.h"
#include "cform/QEN_cform.h"

using namespace qen;

namespace {

struct Bound {
  int z, mass, low, high;
};

void bounds(const std::vector<Bound>& positions, TFormulaRec& low, TFormulaRec& high) {
  low = high = TFormulaRec{};
  low.FLeng = high.FLeng = static_cast<int>(positions.size());
  int k = 1;
  for (const Bound& b : positions) {
    high.AtNum[k] = low.AtNum[k] = static_cast<std::uint8_t>(b.z);
    high.AtWgt[k] = low.AtWgt[k] = static_cast<std::uint8_t>(b.mass);
    low.AtCnt[k] = static_cast<std::uint8_t>(b.low);
    high.AtCnt[k] = static_cast<std::uint8_t>(b.high);
    ++k;
  }
}

std::vector<int> counts(const TMolForm& f) {
  std::vector<int> c;
  for (int k = 1; k <= f.NumAtoms(); ++k) c.push_back(f.GetAtCnt(k));
  return c;
}

// All matches of one search, as count lists, until the first false.
std::vector<std::vector<int>> all_matches(TMolForm& f, bool exact, bool plausible) {
  std::vector<std::vector<int>> found;
  while (exact ? f.FindFormulaExactMass(plausible) : f.FindFormulaNominalMass(plausible)) {
    found.push_back(counts(f));
    if (found.size() > 100000) break;
  }
  return found;
}

const std::vector<Bound> kCHO = {{6, 12, 0, 10}, {1, 1, 0, 22}, {8, 16, 0, 5}};

TEST(FormulaSearch, NominalMatchesComeInOdometerOrder) {
  TMolForm f(nullptr);
  TFormulaRec low, high;
  bounds(kCHO, low, high);
  ASSERT_TRUE(f.InitFindFormula(180, 0.05, low, high));
  const auto found = all_matches(f, false, false);
  ASSERT_GE(found.size(), 4u);
  EXPECT_EQ(found[0], (std::vector<int>{10, 12, 3}));
  EXPECT_EQ(found[1], (std::vector<int>{9, 8, 4}));
  EXPECT_EQ(found[2], (std::vector<int>{8, 20, 4}));
  EXPECT_EQ(found[3], (std::vector<int>{8, 4, 5}));
  for (const auto& c : found) EXPECT_EQ(12 * c[0] + c[1] + 16 * c[2], 180);

  // The call that found nothing more left the last match in place, and the next one starts anew.
  EXPECT_EQ(counts(f), found.back());
  ASSERT_TRUE(f.FindFormulaNominalMass(false));
  EXPECT_EQ(counts(f), found[0]);
}

// The last combination (all counts at their lower bounds) matching: the pass still ends with one false, then
// the next one starts anew. A loop until false must not go round the same matches forever.
TEST(FormulaSearch, AMatchOnTheLastCombinationStillEndsThePass) {
  for (const bool exact : {false, true}) {
    TMolForm f(nullptr);
    f.SetVisible(false);
    TFormulaRec low, high;
    bounds({{6, 12, 1, 2}}, low, high);
    ASSERT_TRUE(f.InitFindFormula(12, 0.05, low, high));
    auto find = [&] { return exact ? f.FindFormulaExactMass(false) : f.FindFormulaNominalMass(false); };
    EXPECT_TRUE(find()) << exact;
    EXPECT_EQ(counts(f), std::vector<int>{1});
    EXPECT_FALSE(find()) << exact;
    EXPECT_EQ(counts(f), std::vector<int>{1});  // the end leaves the last match in place
    EXPECT_TRUE(find()) << exact;              // and a new pass begins
    EXPECT_EQ(all_matches(f, exact, false).size(), 0u);
  }
}

TEST(FormulaSearch, NominalTargetIsRoundedHalfToEven) {
  TFormulaRec low, high;
  bounds(kCHO, low, high);
  for (auto [mass, target] : {std::pair{180.4, 180}, {180.6, 181}, {180.5, 180}, {181.5, 182}}) {
    TMolForm f(nullptr);
    ASSERT_TRUE(f.InitFindFormula(mass, 0.05, low, high));
    ASSERT_TRUE(f.FindFormulaNominalMass(false)) << mass;
    EXPECT_EQ(f.NominalMolWgt(), target) << mass;
  }
}

TEST(FormulaSearch, ExactMassFindsGlucoseAndPlausibilitySkipsHydrogenRichFormulas) {
  TFormulaRec low, high;
  bounds({{6, 12, 0, 10}, {1, 1, 0, 22}, {8, 16, 0, 6}}, low, high);  // glucose needs six oxygens
  TMolForm f(nullptr);
  ASSERT_TRUE(f.InitFindFormula(180.0634, 0.005, low, high));
  const auto any = all_matches(f, true, false);
  EXPECT_NE(std::find(any.begin(), any.end(), std::vector<int>{6, 12, 6}), any.end());
  for (const auto& c : any) EXPECT_LT(std::fabs(12.0 * c[0] + 1.007825 * c[1] + 15.994915 * c[2] - 180.0634), 0.005);

  bounds(kCHO, low, high);

  ASSERT_TRUE(f.InitFindFormula(180, 0.05, low, high));
  const auto nominal = all_matches(f, false, false);
  ASSERT_TRUE(f.InitFindFormula(180, 0.05, low, high));
  const auto plausible = all_matches(f, false, true);
  EXPECT_LT(plausible.size(), nominal.size());
  bool saw_rich = false;
  for (const auto& c : nominal) saw_rich = saw_rich || c[1] > 2 * c[0] + 2;
  EXPECT_TRUE(saw_rich);  // without the check, C8 H20 O4 and the like are reported
  for (const auto& c : plausible) EXPECT_LE(c[1], 2 * c[0] + 2);
}

TEST(FormulaSearch, MatchKeepsEntriesWithCountZero) {
  TFormulaRec low, high;
  bounds({{6, 12, 0, 2}, {7, 14, 0, 2}, {8, 16, 0, 2}}, low, high);
  TMolForm f(nullptr);
  ASSERT_TRUE(f.InitFindFormula(32, 0.05, low, high));
  ASSERT_TRUE(f.FindFormulaNominalMass(false));  // O2: C0 N0 O2
  EXPECT_EQ(counts(f), (std::vector<int>{0, 0, 2}));
  EXPECT_EQ(f.AsString(0), "  O2 ");
  EXPECT_EQ(f.GetAtNum(1), 6);
}

// Plausibility adds up every position of an element, and deuterium counts as hydrogen: with the last
// hydrogen position alone, C2 H6 D1 (seven hydrogens on two carbons) would pass.
TEST(FormulaSearch, PlausibilityCountsEveryPositionOfAnElement) {
  TFormulaRec low, high;
  bounds({{6, 12, 2, 2}, {1, 1, 0, 6}, {1, 2, 0, 3}}, low, high);
  TMolForm f(nullptr);
  ASSERT_TRUE(f.InitFindFormula(32, 0.05, low, high));
  EXPECT_EQ(all_matches(f, false, false),
            (std::vector<std::vector<int>>{{2, 6, 1}, {2, 4, 2}, {2, 2, 3}}));
  ASSERT_TRUE(f.InitFindFormula(32, 0.05, low, high));
  EXPECT_EQ(all_matches(f, false, true), (std::vector<std::vector<int>>{{2, 4, 2}, {2, 2, 3}}));

  // Two carbon positions (12C and 13C) both make room for hydrogen.
  bounds({{6, 12, 0, 1}, {6, 13, 0, 1}, {1, 1, 0, 6}}, low, high);
  ASSERT_TRUE(f.InitFindFormula(31, 0.05, low, high));
  EXPECT_EQ(all_matches(f, false, true), (std::vector<std::vector<int>>{{1, 1, 6}}));
}

TEST(FormulaSearch, LowerBoundAboveUpperStaysAtUpper) {
  TFormulaRec low, high;
  bounds({{6, 12, 5, 2}, {1, 1, 0, 4}}, low, high);
  TMolForm f(nullptr);
  ASSERT_TRUE(f.InitFindFormula(26, 0.05, low, high));
  EXPECT_EQ(all_matches(f, false, false), (std::vector<std::vector<int>>{{2, 2}}));
}

// A bound record without positions or with more than 20 describes no search: nothing is found and nothing
// outside the 20 entries is touched.
TEST(FormulaSearch, BoundRecordsOutOfRangeFindNothing) {
  for (int length : {0, -1, 21, 1000}) {
    TFormulaRec low, high;
    bounds(kCHO, low, high);
    high.FLeng = length;
    TMolForm f(nullptr);
    EXPECT_FALSE(f.InitFindFormula(180, 0.05, low, high)) << length;
    EXPECT_FALSE(f.FindFormulaNominalMass(false)) << length;
    EXPECT_FALSE(f.FindFormulaExactMass(false)) << length;
    EXPECT_EQ(f.AsString(0), "H2 O ") << length;
  }
}

TEST(FormulaSearch, TargetsThatAreNoNumberOrTooLargeMatchNothing) {
  TFormulaRec low, high;
  bounds(kCHO, low, high);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double mass : {1e12, -1e12, nan, inf, 3e9}) {
    TMolForm f(nullptr);
    ASSERT_TRUE(f.InitFindFormula(mass, 0.05, low, high));
    EXPECT_FALSE(f.FindFormulaNominalMass(false)) << mass;
    EXPECT_FALSE(f.FindFormulaExactMass(false)) << mass;
    EXPECT_EQ(f.AsString(0), "H2 O ");
  }
  TMolForm f(nullptr);
  ASSERT_TRUE(f.InitFindFormula(180.06, nan, low, high));
  EXPECT_FALSE(f.FindFormulaExactMass(false));
  ASSERT_TRUE(f.InitFindFormula(180.06, 0.0, low, high));  // strictly within a tolerance of 0: never
  EXPECT_FALSE(f.FindFormulaExactMass(false));
}

TEST(FormulaSearch, AssignCarriesTheSearchOn) {
  TFormulaRec low, high;
  bounds(kCHO, low, high);
  TMolForm a(nullptr), b(nullptr);
  ASSERT_TRUE(a.InitFindFormula(180, 0.05, low, high));
  ASSERT_TRUE(a.FindFormulaNominalMass(false));
  b.Assign(&a);
  ASSERT_TRUE(b.FindFormulaNominalMass(false));
  EXPECT_EQ(counts(b), (std::vector<int>{9, 8, 4}));
}

// Exact masses weigh each position's nuclide: heavy water is found at its own mass, not as the D4O whose
// reference-isotope mass (4 x 1.007825 + 15.994915) lies near it.
TEST(FormulaSearch, ExactMassWeighsIsotopePositions) {
  TFormulaRec low, high;
  ASSERT_EQ(ReadFormulaBounds("D0-4 O0-2", low, high), "");
  FormulaSearch s;
  ASSERT_TRUE(s.Init(20.0231, 0.005, low, high));
  std::vector<std::string> found;
  while (s.FindNext(true, false)) found.push_back(FormulaText(s.Match()));
  EXPECT_EQ(found, (std::vector<std::string>{"D2 O"}));
  ASSERT_EQ(ReadFormulaBounds("13C0-2 H0-8", low, high), "");
  ASSERT_TRUE(s.Init(17.034655, 0.0001, low, high));
  ASSERT_TRUE(s.FindNext(true, false));
  EXPECT_EQ(FormulaText(s.Match()), "13C H4");
}

// A copy of a search is a search of its own at the same point: it goes on with the same next match, and
// neither disturbs the other afterwards.
TEST(FormulaSearch, CopiesGoOnIndependently) {
  TFormulaRec low, high;
  bounds(kCHO, low, high);
  FormulaSearch a;
  ASSERT_TRUE(a.Init(180, 0.05, low, high));
  ASSERT_TRUE(a.FindNext(false, false));
  FormulaSearch b(a);
  EXPECT_EQ(b.Match(), a.Match());
  ASSERT_TRUE(a.FindNext(false, false));
  ASSERT_TRUE(a.FindNext(false, false));  // a is two matches ahead now
  ASSERT_TRUE(b.FindNext(false, false));
  EXPECT_EQ(FormulaText(b.Match(), ivNone), "C9 H8 O4");
  FormulaSearch c;
  c = b;
  ASSERT_TRUE(c.FindNext(false, false));
  EXPECT_EQ(c.Match(), a.Match());
  EXPECT_EQ(FormulaText(b.Match(), ivNone), "C9 H8 O4");
}

// ---- agreement with the straightforward enumeration ----

struct Step {
  bool exact, plausible;
};

// Runs the same calls on the library and on the reference and compares every result, match and, through the
// following calls, the state between calls.
void expect_same_as_reference(double mass, double tol, const TFormulaRec& low, const TFormulaRec& high,
                              const std::vector<Step>& steps, const std::string& what) {
  TMolForm f(nullptr);
  f.SetVisible(false);  // a hidden control does not paint: only the search is timed by the suite
  FormulaSearch search;  // the same search without a control
  qen_bench::ReferenceFormulaSearch ref;
  ASSERT_EQ(f.InitFindFormula(mass, tol, low, high), ref.Init(mass, tol, low, high)) << what;
  ASSERT_EQ(search.Init(mass, tol, low, high), ref.Init(mass, tol, low, high)) << what;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    TFormulaRec match;
    const bool want = ref.Find(steps[i].exact, steps[i].plausible, match);
    const bool got = steps[i].exact ? f.FindFormulaExactMass(steps[i].plausible)
                                    : f.FindFormulaNominalMass(steps[i].plausible);
    ASSERT_EQ(got, want) << what << " call " << i;
    ASSERT_EQ(search.FindNext(steps[i].exact, steps[i].plausible), want) << what << " call " << i;
    if (!want) continue;
    ASSERT_EQ(search.Match(), match) << what << " call " << i;
    ASSERT_EQ(f.NumAtoms(), match.FLeng) << what << " call " << i;
    for (int k = 1; k <= match.FLeng; ++k) {
      ASSERT_EQ(f.GetAtNum(k), match.AtNum[k]) << what << " call " << i;
      ASSERT_EQ(f.GetAtWgt(k), match.AtWgt[k]) << what << " call " << i;
      ASSERT_EQ(f.GetAtCnt(k), match.AtCnt[k]) << what << " call " << i << " position " << k;
    }
  }
}

TEST(FormulaSearchReference, RandomBoundsGiveTheSameMatchesAndStates) {
  std::mt19937 rng(20240611);
  const int elements[] = {1, 6, 7, 8, 9, 15, 16, 17, 35, 53, 14, 11, 0};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 150; ++trial) {
    const int L = 1 + pick(5);
    std::vector<Bound> positions;
    long space = 1;
    for (int k = 0; k < L; ++k) {
      const int z = elements[pick(13)];
      const int mass = pick(8) == 0 ? pick(3) : IntAtWeight(z) + (pick(6) == 0 ? 1 : 0);  // some zero weights
      int hi = pick(space > 400 ? 3 : 14);
      int lo = pick(5) == 0 ? pick(6) : 0;  // sometimes above the upper bound
      positions.push_back({z, mass, lo, hi});
      space *= hi + 1;
    }
    TFormulaRec low, high;
    bounds(positions, low, high);
    // A target near some combination's mass, so that matches exist.
    double mass = 0;
    for (const Bound& b : positions) mass += ExactAtWeight(b.z) * pick(b.high + 1);
    const double tols[] = {0.05, 0.5, 3.0, 0.0, 1e-9, 30.0};
    const double tol = tols[pick(6)];
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i) steps.push_back({pick(2) == 0, pick(3) == 0});
    expect_same_as_reference(mass, tol, low, high, steps, "trial " + std::to_string(trial));
    // One mode all the way, through exhaustion and the fresh start after it.
    const bool exact = pick(2) == 0;
    expect_same_as_reference(exact ? mass : std::round(mass), tol, low, high,
                             std::vector<Step>(120, Step{exact, pick(2) == 0}), "run " + std::to_string(trial));
  }
}

// Both finds move the same counters. Here the mass numbers (all 1) are far from the exact masses, so a
// nominal match leaves counts that are much too heavy for the exact test, deep inside the enumeration.
TEST(FormulaSearchReference, ModesTakeTurnsOnTheSameCounters) {
  TFormulaRec low, high;
  bounds({{26, 1, 0, 12}, {6, 1, 0, 12}, {8, 1, 0, 12}, {1, 1, 0, 12}}, low, high);
  std::vector<Step> steps;
  for (int i = 0; i < 200; ++i) steps.push_back({i % 3 == 2, i % 7 == 3});
  expect_same_as_reference(30.3, 0.5, low, high, steps, "turns");
}

TEST(FormulaSearchReference, WideOrganicBounds) {
  TFormulaRec low, high;
  bounds({{6, 12, 0, 20}, {1, 1, 0, 40}, {7, 14, 0, 4}, {8, 16, 0, 8}, {16, 32, 0, 2}}, low, high);
  expect_same_as_reference(300.1, 0.002, low, high, std::vector<Step>(40, Step{true, false}), "exact");
  expect_same_as_reference(300.1, 0.002, low, high, std::vector<Step>(40, Step{true, true}), "exact plausible");
  expect_same_as_reference(300, 0, low, high, std::vector<Step>(40, Step{false, true}), "nominal");
}

// Wide bounds with halogens, and positions labelled with isotopes (each weighs as its nuclide, and an element
// stands at two positions): every match in the reference's order, through the end of the pass and the
// fresh start after it, with and without the plausibility rule.
struct WideCase {
  const char* name;
  std::vector<Bound> positions;
  double mass, tol;
  bool exact, plausible;
};

const WideCase kWideCases[] = {
    {"CHNOSPClBrExact", {{6, 12, 0, 12}, {1, 1, 0, 20}, {7, 14, 0, 3}, {8, 16, 0, 4}, {16, 32, 0, 2},
                          {15, 31, 0, 1}, {17, 35, 0, 2}, {35, 79, 0, 2}}, 250.05, 0.01, true, false},
    {"CHNOSPClBrPlausible", {{6, 12, 0, 12}, {1, 1, 0, 20}, {7, 14, 0, 3}, {8, 16, 0, 4}, {16, 32, 0, 2},
                              {15, 31, 0, 1}, {17, 35, 0, 2}, {35, 79, 0, 2}}, 250.05, 0.01, true, true},
    {"CHNOSPClBrNominal", {{6, 12, 0, 12}, {1, 1, 0, 20}, {7, 14, 0, 3}, {8, 16, 0, 4}, {16, 32, 0, 2},
                            {15, 31, 0, 1}, {17, 35, 0, 2}, {35, 79, 0, 2}}, 250, 0, false, true},
    {"IsotopesExact", {{6, 12, 0, 10}, {6, 13, 0, 2}, {1, 1, 0, 16}, {1, 2, 0, 3}, {7, 14, 0, 3},
                        {7, 15, 0, 1}, {8, 16, 0, 4}, {8, 18, 0, 1}}, 180.1, 0.005, true, false},
    {"IsotopesPlausible", {{6, 12, 0, 10}, {6, 13, 0, 2}, {1, 1, 0, 16}, {1, 2, 0, 3}, {7, 14, 0, 3},
                            {7, 15, 0, 1}, {8, 16, 0, 4}, {8, 18, 0, 1}}, 180.1, 0.005, true, true},
    {"IsotopesNominal", {{6, 12, 0, 10}, {6, 13, 0, 2}, {1, 1, 0, 16}, {1, 2, 0, 3}, {7, 14, 0, 3},
                          {7, 15, 0, 1}, {8, 16, 0, 4}, {8, 18, 0, 1}}, 180, 0, false, false},
    {"IsotopesLowerBounds", {{6, 12, 4, 10}, {6, 13, 1, 2}, {1, 1, 2, 16}, {1, 2, 0, 3}, {7, 14, 0, 3},
                              {7, 15, 0, 1}, {8, 16, 1, 4}, {8, 18, 0, 1}}, 180.1, 0.005, true, false},
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class FormulaSearchWide : public testing::TestWithParam<WideCase> {};

TEST_P(FormulaSearchWide, SameMatchesInTheSameOrderAsTheReference) {
  const WideCase& c = GetParam();
  TFormulaRec low, high;
  bounds(c.positions, low, high);
  // Enough calls for every match, the false that ends the pass and the first matches of the next pass.
  qen_bench::ReferenceFormulaSearch ref;
  ref.Init(c.mass, c.tol, low, high);
  TFormulaRec m;
  int matches = 0;
  while (ref.Find(c.exact, c.plausible, m)) ++matches;
  ASSERT_GT(matches, 0) << "a case without matches compares nothing";
  expect_same_as_reference(c.mass, c.tol, low, high, std::vector<Step>(matches + 4, Step{c.exact, c.plausible}),
                           c.name);
}

INSTANTIATE_TEST_SUITE_P(FormulaSearch, FormulaSearchWide, testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The bounds text of a formula search: positions in the order written, with mass numbers and count ranges.
TEST(FormulaBounds, PositionsInTheOrderWritten) {
  qen::TFormulaRec low, high;
  ASSERT_EQ(qen::ReadFormulaBounds("13C0-6  D0-4 N10 Cl2-3", low, high), "");
  ASSERT_EQ(high.FLeng, 4);
  ASSERT_EQ(low.FLeng, 4);
  const int expected[4][4] = {{6, 13, 0, 6}, {1, 2, 0, 4}, {7, 14, 0, 10}, {17, 35, 2, 3}};  // Z, mass, low, high
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(high.AtNum[k], expected[k - 1][0]) << k;
    EXPECT_EQ(low.AtNum[k], expected[k - 1][0]) << k;
    EXPECT_EQ(high.AtWgt[k], expected[k - 1][1]) << k;
    EXPECT_EQ(low.AtWgt[k], expected[k - 1][1]) << k;
    EXPECT_EQ(low.AtCnt[k], expected[k - 1][2]) << k;
    EXPECT_EQ(high.AtCnt[k], expected[k - 1][3]) << k;
  }
}

TEST(FormulaBounds, TextThatIsNoBoundIsRefusedAndTheRecordsKept) {
  for (const char* text : {"", "0-4", "Xx0-4", "C", "C0-", "C0-4x", "C0-256", "C5-2", "0C0-4", "300C0-4",
                           "C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1 C1"}) {
    qen::TFormulaRec low, high;
    low.FLeng = 7;
    high.FLeng = 9;
    EXPECT_NE(qen::ReadFormulaBounds(text, low, high), "") << '"' << text << '"';
    EXPECT_EQ(low.FLeng, 7) << text;
    EXPECT_EQ(high.FLeng, 9) << text;
  }
}
