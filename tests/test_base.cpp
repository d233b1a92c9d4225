// Base and math services of the host layer: trimming, decimal scanning, sorting, ordered insertion,
// rounding, random numbers, matrices and principal components.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "host/QEN_base.h"

namespace {

// ---- strings ----

TEST(StripLTBlanks, RemovesOnlyBlanksAtBothEnds) {
  EXPECT_EQ(qen::StripLTBlanks("  7732-18-5  "), "7732-18-5");
  EXPECT_EQ(qen::StripLTBlanks("CAS_RN"), "CAS_RN");
  EXPECT_EQ(qen::StripLTBlanks("   "), "");
  EXPECT_EQ(qen::StripLTBlanks(""), "");
  EXPECT_EQ(qen::StripLTBlanks(" a b\t "), "a b\t");
}

TEST(BoolToStr, ModeOneGivesWords) {
  EXPECT_EQ(qen::BoolToStr(true, 1), "TRUE");
  EXPECT_EQ(qen::BoolToStr(false, 1), "FALSE");
  EXPECT_EQ(qen::BoolToStr(true, 0), "1");
  EXPECT_EQ(qen::BoolToStr(false, 0), "0");
}

// ---- decimal scanning ----

struct ScanCase {
  const char* name;
  const char* text;
  int pos;
  std::int32_t value;
  int pos_after;
};

const ScanCase kScanCases[] = {
    {"GroupMultiplier", "(CH3)2O", 6, 2, 7},
    {"AtTheEnd", "C12", 2, 12, 4},
    {"NoDigits", "(CH3)O", 6, 0, 6},
    {"LeadingZeros", "x007y", 2, 7, 5},
    {"Saturates", "99999999999", 1, 2147483647, 12},
    {"PosZero", "12", 0, 0, 0},
    {"PosPastTheEnd", "12", 3, 0, 3},
    {"EmptyText", "", 1, 0, 1},
};

class ScanDecimal : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanDecimal, ReadsDigitsAndMovesPastThem) {
  const auto& c = GetParam();
  int pos = c.pos;
  EXPECT_EQ(qen::ScanDecimal(c.text, pos), c.value);
  EXPECT_EQ(pos, c.pos_after);
}

INSTANTIATE_TEST_SUITE_P(Base, ScanDecimal, testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- sorting ----

TEST(SortArray, DoublesWithTheirFormerPositions) {
  qen::TDoubleArray data{3.0, 1.0, 2.0, 1.0};
  qen::TIntArray index{99};  // resized by the call
  qen::SortArray(true, data, index);
  EXPECT_EQ(data, (qen::TDoubleArray{1.0, 1.0, 2.0, 3.0}));
  EXPECT_EQ(index, (qen::TIntArray{2, 4, 3, 1}));  // equal values keep their order

  data = {3.0, 1.0, 2.0, 1.0};
  qen::SortArray(false, data, index);
  EXPECT_EQ(data, (qen::TDoubleArray{3.0, 2.0, 1.0, 1.0}));
  EXPECT_EQ(index, (qen::TIntArray{1, 3, 2, 4}));

  data = {2.0, std::nan(""), 1.0};
  qen::SortArray(true, data, index);
  EXPECT_EQ(index, (qen::TIntArray{3, 1, 2}));  // a NaN has no place in the order and goes last

  data.clear();
  qen::SortArray(true, data, index);
  EXPECT_TRUE(index.empty());
}

TEST(SortArray, IntegersDescendingLeaveUnusedZerosLast) {
  std::int32_t codes[8] = {0, 5, 0, 7, 3, 0, 0, 1};
  qen::SortArray(codes, false);
  EXPECT_EQ(std::vector<std::int32_t>(codes, codes + 8), (std::vector<std::int32_t>{7, 5, 3, 1, 0, 0, 0, 0}));
  qen::SortArray(codes, 8, true);
  EXPECT_EQ(std::vector<std::int32_t>(codes, codes + 8), (std::vector<std::int32_t>{0, 0, 0, 0, 1, 3, 5, 7}));
  qen::SortArray(codes, 0, false);  // nothing to do, nothing touched
  qen::SortArray(nullptr, 8, false);
}

// The six atoms nearest to the cursor: distances go into one array, atom numbers into the other at the
// place the distance took.
struct Nearest {
  double dist[6];
  std::int32_t atom[6];
  Nearest() {
    std::fill(dist, dist + 6, 2e9);
    std::fill(atom, atom + 6, 0);
  }
  void offer(std::int32_t a, double d) {
    const int pos = qen::SortIntoArray(dist, 6, d, true, true);
    qen::InsertIntoArray(atom, 6, a, pos);
  }
  std::vector<std::int32_t> atoms() const { return {atom, atom + 6}; }
};

TEST(SortIntoArray, KeepsTheSixNearestInOrderWithEarlierAtomsFirstOnTies) {
  Nearest n;
  const double d[] = {25, 4, 9, 4, 100, 1, 16, 36, 49, 0.25};
  for (int i = 0; i < 10; ++i) n.offer(i + 1, d[i]);
  EXPECT_EQ(n.atoms(), (std::vector<std::int32_t>{10, 6, 2, 4, 3, 7}));
  EXPECT_EQ(std::vector<double>(n.dist, n.dist + 6), (std::vector<double>{0.25, 1, 4, 4, 9, 16}));

  Nearest few;  // fewer atoms than places: the rest stays 0
  few.offer(1, 9);
  few.offer(2, 1);
  EXPECT_EQ(few.atoms(), (std::vector<std::int32_t>{2, 1, 0, 0, 0, 0}));
}

TEST(SortIntoArray, ReportsAValueBeyondTheLastEntry) {
  double data[3] = {1, 2, 3};
  EXPECT_EQ(qen::SortIntoArray(data, 3, 5, true, true), -1);
  EXPECT_EQ(qen::SortIntoArray(data, 3, 3, true, true), -1);  // an equal value goes after its equals
  EXPECT_EQ(qen::SortIntoArray(data, 3, std::nan(""), true, true), -1);
  EXPECT_EQ(qen::SortIntoArray(data, 3, 2, true, false), 1);  // ... or before them
  EXPECT_EQ(std::vector<double>(data, data + 3), (std::vector<double>{1, 2, 2}));
  double down[3] = {9, 5, 1};
  EXPECT_EQ(qen::SortIntoArray(down, 3, 6, false, true), 1);
  EXPECT_EQ(std::vector<double>(down, down + 3), (std::vector<double>{9, 6, 5}));
  EXPECT_EQ(qen::SortIntoArray(down, 0, 6, true, true), -1);

  std::int32_t idx[3] = {1, 2, 3};
  qen::InsertIntoArray(idx, 3, 7, -1);  // outside the array: nothing changes
  qen::InsertIntoArray(idx, 3, 7, 3);
  EXPECT_EQ(std::vector<std::int32_t>(idx, idx + 3), (std::vector<std::int32_t>{1, 2, 3}));
  qen::InsertIntoArray(idx, 3, 7, 2);
  EXPECT_EQ(std::vector<std::int32_t>(idx, idx + 3), (std::vector<std::int32_t>{1, 2, 7}));
}

// ---- runtime ----

struct RoundCase {
  double x;
  std::int64_t expected;
};

const RoundCase kRoundCases[] = {
    {0.5, 0},   {1.5, 2},   {2.5, 2},       {3.5, 4},       {-0.5, 0},       {-1.5, -2},
    {-2.5, -2}, {2.49, 2},  {2.5000001, 3}, {-2.5000001, -3}, {4503599627370497.0, 4503599627370497},
    {1e300, std::numeric_limits<std::int64_t>::max()},
    {-1e300, std::numeric_limits<std::int64_t>::min()},
};

class Round : public testing::TestWithParam<RoundCase> {};

TEST_P(Round, HalvesGoToTheEvenNeighbourInAnyRoundingMode) {
  const auto& c = GetParam();
  EXPECT_EQ(qen::Round(c.x), c.expected);
  const int saved = std::fegetround();
  std::fesetround(FE_UPWARD);
  EXPECT_EQ(qen::Round(c.x), c.expected);
  std::fesetround(saved);
}

INSTANTIATE_TEST_SUITE_P(Base, Round, testing::ValuesIn(kRoundCases));

TEST(Round, NaNGivesZero) { EXPECT_EQ(qen::Round(std::nan("")), 0); }

TEST(Random, StaysInRangeCoversItAndRepeatsAfterReseeding) {
  qen::RandSeed(42);
  std::vector<std::int32_t> first;
  std::set<std::int32_t> seen;
  for (int i = 0; i < 1000; ++i) {
    const auto r = qen::Random(7);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 7);
    first.push_back(r);
    seen.insert(r);
  }
  EXPECT_EQ(seen.size(), 7u);
  qen::RandSeed(42);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(qen::Random(7), first[static_cast<std::size_t>(i)]);
  EXPECT_EQ(qen::Random(0), 0);
  EXPECT_EQ(qen::Random(-5), 0);
  EXPECT_EQ(qen::Random(1), 0);
}

// ---- matrix and principal components ----

TEST(TMatrix, OneBasedCellsAndSafeOutsideAccess) {
  qen::TMatrix m(nullptr);
  m.Resize(3, 2);
  m.SetVal(3, 2, 5.0);
  m.SetVal(0, 1, 1.0);  // outside: ignored
  m.SetVal(4, 1, 1.0);
  m.SetVal(1, 3, 1.0);
  EXPECT_EQ(m.GetVal(3, 2), 5.0);
  EXPECT_EQ(m.GetVal(1, 1), 0.0);
  EXPECT_EQ(m.GetVal(4, 2), 0.0);
  EXPECT_EQ(m.GetVal(-1, -1), 0.0);
  m.Resize(3, 2);
  EXPECT_EQ(m.GetVal(3, 2), 0.0);  // resizing clears
  m.Resize(-1, 5);
  EXPECT_EQ(m.NrOfColumns(), 0);
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 1, 1, 1, 1));
}

// Points spread along u (variance 7.5) and a little along w (variance 1), none along v = u x w, around an
// offset centre: the components must come back as u, w, v with exactly these variances.
class PrincComp : public testing::Test {
 protected:
  const double u[3] = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  const double w[3] = {2.0 / 3, 1.0 / 3, -2.0 / 3};
  const double v[3] = {2.0 / 3, -2.0 / 3, 1.0 / 3};  // u x w with its largest entry made positive
  const double centre[3] = {10.0, -5.0, 3.0};
  qen::TMatrix m;

  void SetUp() override {
    const double t[9] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
    const double s[9] = {1, -1, 1, -1, 0, -1, 1, -1, 1};  // uncorrelated with t, mean 0
    m.Resize(3, 9);
    for (int row = 1; row <= 9; ++row)
      for (int col = 1; col <= 3; ++col)
        m.SetVal(col, row, centre[col - 1] + t[row - 1] * u[col - 1] + s[row - 1] * w[col - 1]);
  }
};

TEST_F(PrincComp, ComponentsComeLargestSpreadFirstWithFixedSigns) {
  ASSERT_TRUE(qen::CalcPrincComp(m, 1, 3, 1, 9, 1));
  const double* expected[3] = {u, w, v};
  for (int comp = 1; comp <= 3; ++comp)
    for (int var = 1; var <= 3; ++var)
      EXPECT_NEAR(m.GetEigenResult(comp, var), expected[comp - 1][var - 1], 1e-9) << comp << "," << var;
  EXPECT_NEAR(m.GetEigenValue(1), 7.5, 1e-9);
  EXPECT_NEAR(m.GetEigenValue(2), 1.0, 1e-9);
  EXPECT_NEAR(m.GetEigenValue(3), 0.0, 1e-9);
  EXPECT_EQ(m.GetEigenResult(4, 1), 0.0);
  EXPECT_EQ(m.GetEigenResult(1, 0), 0.0);
  EXPECT_NEAR(m.GetVal(1, 1), centre[0] - 4 * u[0] + w[0], 1e-12);  // the data stay as they were
}

TEST_F(PrincComp, ScalingZeroDoesNotCentre) {
  // Without centring the offset of the points dominates: the first axis points at the centre.
  for (int row = 1; row <= 9; ++row) m.SetVal(1, row, m.GetVal(1, row) + 1000.0);
  ASSERT_TRUE(qen::CalcPrincComp(m, 1, 3, 1, 9, 0));
  const double norm = std::hypot(1010.0, -5.0, 3.0);
  EXPECT_NEAR(m.GetEigenResult(1, 1), 1010.0 / norm, 1e-4);
  EXPECT_NEAR(m.GetEigenResult(1, 2), -5.0 / norm, 1e-4);
}

TEST(PrincCompScaling, CorrelationIgnoresTheUnitsOfTheVariables) {
  qen::TMatrix m;
  m.Resize(2, 5);
  for (int row = 1; row <= 5; ++row) {
    m.SetVal(1, row, row);
    m.SetVal(2, row, 10.0 * row);
  }
  ASSERT_TRUE(m.CalcPrincComp(1, 2, 1, 5, 2));
  EXPECT_NEAR(m.GetEigenResult(1, 1), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(m.GetEigenResult(1, 2), std::sqrt(0.5), 1e-9);
  EXPECT_NEAR(m.GetEigenValue(1), 2.0, 1e-9);
  ASSERT_TRUE(m.CalcPrincComp(1, 2, 1, 5, 1));
  EXPECT_NEAR(m.GetEigenResult(1, 2), 10.0 / std::sqrt(101.0), 1e-9);
}

TEST_F(PrincComp, RefusesBadBlocksAndValuesAndForgetsTheLastResult) {
  ASSERT_TRUE(qen::CalcPrincComp(m, 1, 3, 1, 9, 1));
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 4, 1, 9, 1));  // a column outside the matrix
  EXPECT_EQ(m.GetEigenResult(1, 1), 0.0);
  EXPECT_FALSE(qen::CalcPrincComp(m, 2, 1, 1, 9, 1));  // empty block
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 3, 0, 9, 1));
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 3, 1, 9, 3));  // unknown scaling
  m.SetVal(2, 4, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 3, 1, 9, 1));
  m.SetVal(2, 4, std::nan(""));
  EXPECT_FALSE(qen::CalcPrincComp(m, 1, 3, 1, 9, 1));
  EXPECT_TRUE(qen::CalcPrincComp(m, 1, 3, 5, 5, 1));  // one object: no spread, but a valid answer
  EXPECT_EQ(m.GetEigenValue(1), 0.0);
}

TEST(PrincCompRotation, FlattenedStructureTurnsItsLongAxisOntoX) {
  // What the structure rotation does: flatten to the x-y plane, project every atom onto the components.
  const double xy[4][2] = {{0, 0}, {3, 3}, {6, 6}, {4, 2}};
  qen::TMatrix m;
  m.Resize(3, 4);
  for (int i = 1; i <= 4; ++i) {
    m.SetVal(1, i, xy[i - 1][0]);
    m.SetVal(2, i, xy[i - 1][1]);
  }
  ASSERT_TRUE(qen::CalcPrincComp(m, 1, 3, 1, 4, 1));
  double lo = 1e9, hi = -1e9;
  for (int i = 1; i <= 4; ++i) {
    double z = 0, x = 0;
    for (int k = 1; k <= 3; ++k) {
      x += m.GetVal(k, i) * m.GetEigenResult(1, k);
      z += m.GetVal(k, i) * m.GetEigenResult(3, k);
    }
    lo = std::min(lo, x);
    hi = std::max(hi, x);
    EXPECT_NEAR(z, 0.0, 1e-12);
  }
  EXPECT_NEAR(hi - lo, 6 * std::sqrt(2.0), 1e-9);
  EXPECT_NEAR(m.GetEigenResult(3, 3), 1.0, 1e-12);
}

}  // namespace
