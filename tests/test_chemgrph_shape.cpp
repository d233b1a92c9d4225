// Straightening a drawing: the shape score, the random moves kept only when the score does not fall, and the
// coordinates and data that must not change.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "chemgrph/QEN_ChemGrph.h"
#include "ctab_builder.h"

using namespace qen;

namespace {

struct XYZ {
  float x, y, z = 0;
};

void place(TCTab& t, const std::vector<XYZ>& at) {
  for (std::size_t i = 0; i < at.size(); ++i)
    for (int d = 1; d <= 3; ++d)
      t.SetCoords(static_cast<int>(i) + 1, d, d == 1 ? at[i].x : d == 2 ? at[i].y : at[i].z);
}

double dist(const TCTab& t, int a, int b) {
  double s = 0;
  for (int d = 1; d <= 3; ++d) s += std::pow(static_cast<double>(t.GetCoords(a, d)) - t.GetCoords(b, d), 2);
  return std::sqrt(s);
}

struct ScoreCase {
  const char* name;
  const char* atoms;
  const char* bonds;
  std::vector<XYZ> at;
  int ideal;
  double score;
};

const ScoreCase kScores[] = {
    // Two bonds at the ideal length; the 1-3 pair is 20 apart against 17.32, penalised from both bonds, and
    // counts as a non-bonded pair as well.
    {"StraightChain", "C C C", "1-2 2-3", {{0, 0}, {10, 0}, {20, 0}}, 10, 20 - (20 - 17.32) * (20 - 17.32)},
    {"BondOffIdealInThreeDimensions", "C C", "1-2", {{0, 0, 0}, {0, 0, 14}}, 10, -8},
    // Pieces of a salt: distance pays up to 2 x 1.732 x IdealDist and costs beyond it.
    {"PiecesClose", "Na+ Cl-", "", {{0, 0}, {30, 0}}, 10, 30},
    {"PiecesFar", "Na+ Cl-", "", {{0, 0}, {50, 0}}, 10, 2 * 34.64 - 50},
};

class ShapeScoreOf : public testing::TestWithParam<ScoreCase> {};

TEST_P(ShapeScoreOf, Value) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, GetParam().atoms, GetParam().bonds);
  place(*g.Structure, GetParam().at);
  EXPECT_NEAR(g.ShapeScore(GetParam().ideal), GetParam().score, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, ShapeScoreOf, testing::ValuesIn(kScores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphShape, PartnerOutsideTheTableIsNoBondPartner) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, "C C C", "1-2 2-3");
  place(*g.Structure, {{30, 40}, {40, 40}, {50, 40}});
  const double score = g.ShapeScore(10);
  g.Structure->SetConnTo(2, 3, 9);  // a third partner of atom 2 that names no atom
  g.Structure->SetTypConn(2, 3, 1);
  EXPECT_DOUBLE_EQ(g.ShapeScore(10), score);
}

struct ShapeCase {
  const char* name;
  const char* atoms;
  const char* bonds;
  std::vector<XYZ> at;
  int ideal;
};

const ShapeCase kShapes[] = {
    {"CrampedChain", "C C C O N", "1-2 2-3 3-4 3=5", {{0, 0}, {3, 1}, {4, 4}, {9, 2}, {5, 5}}, 10},
    {"RingWithDepth", "C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1",
     {{0, 10, 3}, {9, 5, -3}, {9, -5, 3}, {0, -10, -3}, {-9, -5, 3}, {-9, 5, -3}}, 10},
    {"SingleAtom", "Fe+2", "", {{7, 8, 9}}, 4},
};

class Straighten : public testing::TestWithParam<ShapeCase> {};

TEST_P(Straighten, ScoreNeverFallsAndOnlyXYChange) {
  const ShapeCase& sc = GetParam();
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, sc.atoms, sc.bonds);
  place(*g.Structure, sc.at);
  g.Structure->SetStrucName("shape");
  g.Structure->SetBinCASNr(64175);
  g.SetAtColor(1, clRed);
  TCTab before(nullptr);
  before.CopyFrom(*g.Structure);
  const double start = g.ShapeScore(sc.ideal);
  RandSeed(7);
  g.OptimizeMolShape(sc.ideal);
  EXPECT_GE(g.ShapeScore(sc.ideal), start);
  EXPECT_EQ(g.Structure->StrucName(), "shape");
  EXPECT_EQ(g.Structure->BinCASNr(), 64175);
  ASSERT_EQ(g.Structure->NAtoms(), before.NAtoms());
  bool moved = false;
  for (int i = 1; i <= before.NAtoms(); ++i) {
    CTElem now = g.Structure->GetAtomEntries(i), was = before.GetAtomEntries(i);
    moved = moved || now.Coords[1] != was.Coords[1] || now.Coords[2] != was.Coords[2];
    now.Coords[1] = was.Coords[1];
    now.Coords[2] = was.Coords[2];
    was.AtDispAtb = now.AtDispAtb;  // the copy above does not carry display attributes
    EXPECT_EQ(now, was) << "atom " << i;
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(g.GetAtColor(1), static_cast<TColor>(clRed));
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, Straighten, testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphShape, SingleAtomTakesEveryRandomStep) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, "O");
  place(*g.Structure, {{5, 6}});
  RandSeed(11);
  g.OptimizeMolShape(3);
  // The same draws again: atom (always 1), then x step, then y step; a second move on even iterations.
  RandSeed(11);
  float x = 5, y = 6;
  for (int it = 1; it <= 100; ++it) {
    const double f = (110 - it) / 100.0;
    for (int move = 0; move < (it % 2 == 0 ? 2 : 1); ++move) {
      EXPECT_EQ(Random(1), 0);
      const int rx = Random(6) - 3, ry = Random(6) - 3;
      x = static_cast<float>(x + rx * f);
      y = static_cast<float>(y + ry * f);
    }
  }
  EXPECT_EQ(g.Structure->GetCoords(1, 1), x);
  EXPECT_EQ(g.Structure->GetCoords(1, 2), y);
}

TEST(ChemGraphShape, BondAtIdealLengthKeepsItsLength) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, "C O", "1-2");
  place(*g.Structure, {{10, 10}, {16, 18}});
  RandSeed(3);
  g.OptimizeMolShape(10);
  EXPECT_EQ(dist(*g.Structure, 1, 2), 10.0);
}

TEST(ChemGraphShape, SaltStaysTogether) {
  // Sodium acetate: the sodium ion and the anion are separate pieces.
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, "C C O O- Na+", "1-2 2=3 2-4");
  place(*g.Structure, {{0, 0}, {10, 0}, {15, 8}, {15, -8}, {30, 0}});
  RandSeed(5);
  g.OptimizeMolShape(10);
  for (int a = 1; a <= 4; ++a) EXPECT_LT(dist(*g.Structure, a, 5), 60) << "atom " << a;
}

TEST(ChemGraphShape, NothingHappensWithoutAtomsOrAUsableIdealLength) {
  struct Case {
    const char* atoms;
    int ideal;
  };
  const Case cases[] = {{"", 10}, {"C C", 0}, {"C C", -5}, {"C C", 1 << 30}, {"C C", INT_MAX}};
  for (const Case& c : cases) {
    TChemGraph g(nullptr);
    qentest::fill_tab(*g.Structure, c.atoms, c.atoms[0] ? "1-2" : "");
    place(*g.Structure, std::vector<XYZ>(g.Structure->NAtoms(), XYZ{1, 2}));
    int changes = 0;
    g.Structure->SetOnChange([&](TObject*) { ++changes; });
    RandSeed(9);
    g.OptimizeMolShape(c.ideal);
    const std::int32_t next = Random(1000000);
    RandSeed(9);
    EXPECT_EQ(next, Random(1000000)) << c.atoms << " " << c.ideal;  // no random number was drawn
    EXPECT_EQ(changes, 0) << c.atoms << " " << c.ideal;
    for (int i = 1; i <= g.Structure->NAtoms(); ++i) EXPECT_EQ(g.Structure->GetCoords(i, 1), 1.0f);
  }
}

}  // namespace
