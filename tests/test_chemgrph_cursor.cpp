// Cursor proximity of the structure display: the nearest atom reported for a mouse move, the ring next to a
// point and the unbranched chain through the atom next to a point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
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
  for (std::size_t i = 0; i < at.size(); ++i) {
    t.SetCoords(static_cast<int>(i) + 1, 1, at[i].x);
    t.SetCoords(static_cast<int>(i) + 1, 2, at[i].y);
    t.SetCoords(static_cast<int>(i) + 1, 3, at[i].z);
  }
}

struct Move {
  std::vector<std::string> log;
  std::int32_t atom = -1;
  double dist = -1, x = 0, y = 0;
  TShiftState shift;
};

// A control drawing unscaled (pixels are coordinates) that records the mouse events it fires.
std::unique_ptr<TChemGraph> make_control(Move& m) {
  auto g = std::make_unique<TChemGraph>(nullptr);
  g->SetOnMouseMove([&m](TObject*, TShiftState, int, int) { m.log.push_back("mouse"); });
  g->SetOnMoveOverStruct([&m, gp = g.get()](TObject* Sender, std::int32_t atom, double dist, TShiftState shift,
                                           double x, double y) {
    EXPECT_EQ(Sender, gp);
    m.log.push_back("structure");
    m.atom = atom;
    m.dist = dist;
    m.shift = shift;
    m.x = x;
    m.y = y;
  });
  return g;
}

void move_to(TChemGraph& g, int x, int y, std::uint16_t keys = 0) {
  TWMMouseMove msg;
  msg.XPos = static_cast<std::int16_t>(x);
  msg.YPos = static_cast<std::int16_t>(y);
  msg.Keys = keys;
  g.WMMouseMove(msg);
}

struct MouseCase {
  const char* name;
  std::function<void(TChemGraph&)> setup;
  int px, py;
  std::int32_t atom;
  double dist, x, y;
};

const std::vector<MouseCase> kMouse = {
    {"UnscaledPixelIsCoordinate",
     [](TChemGraph& g) {
       qentest::fill_tab(*g.Structure, "C O", "1-2");
       place(*g.Structure, {{40, 30}, {100, 100}});
       g.SetDrawAsIs(true);
     },
     40, 30, 1, 0, 40, 30},
    {"DistanceIsThreeDimensional",
     [](TChemGraph& g) {
       qentest::fill_tab(*g.Structure, "C O", "1-2");
       place(*g.Structure, {{40, 30, 5}, {100, 100}});
       g.SetDrawAsIs(true);
     },
     40, 30, 1, 5, 40, 30},
    {"EmptyTable", [](TChemGraph&) {}, 12, 13, 0, uc_MaxDouble, 12, 13},
    {"FittedDrawing",
     [](TChemGraph& g) {
       qentest::fill_tab(*g.Structure, "C C", "1-2");
       place(*g.Structure, {{0, 0}, {10, 0}});
       g.SetMaxbondleng(0);
       g.Structure->Changed();  // scale 28.4, offsets (8, 100): atom 2 at pixel (292, 100)
     },
     292, 100, 2, 0, 10, 0},
    // The transform of a drawing into another canvas holds until the control paints again.
    {"LastDrawingAnywhere",
     [](TChemGraph& g) {
       qentest::fill_tab(*g.Structure, "C C", "1-2");
       place(*g.Structure, {{0, 0}, {10, 0}});
       g.Repaint();
       TBitmap b(50, 50);
       g.ShowMoleculeInABox(b.Canvas(), dmSkeleton, 0, 0, 40, 40, 0);  // scale 4, offsets (0, 20)
     },
     40, 20, 2, 0, 10, 0},
    // A drawing without room leaves no transform to invert: the move is still reported, with no atom.
    {"ZeroScale",
     [](TChemGraph& g) {
       qentest::fill_tab(*g.Structure, "C C", "1-2");
       g.DrawMolRaw(dmSkeleton, 0.0, 5.0, 5.0, false, nullptr);
     },
     5, 5, 0, uc_MaxDouble, 0, 0},
};

class MouseMove : public testing::TestWithParam<MouseCase> {};

TEST_P(MouseMove, ReportsNearestAtomAfterOnMouseMove) {
  Move m;
  auto g = make_control(m);
  GetParam().setup(*g);
  m.log.clear();
  move_to(*g, GetParam().px, GetParam().py, MK_SHIFT | MK_LBUTTON);
  EXPECT_EQ(m.log, (std::vector<std::string>{"mouse", "structure"}));
  EXPECT_EQ(m.atom, GetParam().atom);
  EXPECT_NEAR(m.dist, GetParam().dist, 1e-9);
  EXPECT_NEAR(m.x, GetParam().x, 1e-9);
  EXPECT_NEAR(m.y, GetParam().y, 1e-9);
  EXPECT_EQ(m.shift, (TShiftState{ssShift, ssLeft}));
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, MouseMove, testing::ValuesIn(kMouse),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- rings ----

// Naphthalene with the shared bond 1-2 upright at x = 0: ring A (1..6) on the left, ring B on the right.
void naphthalene(TCTab& t, float scale) {
  qentest::fill_tab(t, qentest::repeat("C", 10), "1-2 1-3 3-4 4-5 5-6 6-2 1-7 7-8 8-9 9-10 10-2");
  std::vector<XYZ> at = {{0, 5},       {0, -5},      {-8.66f, 10}, {-17.32f, 5}, {-17.32f, -5},
                         {-8.66f, -10}, {8.66f, 10}, {17.32f, 5},  {17.32f, -5}, {8.66f, -10}};
  for (auto& a : at) a = {a.x * scale, a.y * scale};
  place(t, at);
}

std::set<int> atoms_of(const RingType& r) {
  std::set<int> s;
  for (int k = 1; k <= r.RingSize; ++k) s.insert(r.AtList[k]);
  return s;
}

struct RingCase {
  const char* name;
  std::function<void(TCTab&)> build;
  float x, y;
  std::set<int> ring;  // empty: no ring
};

const std::vector<RingCase> kRings = {
    {"NaphthaleneLeftOfSharedBond", [](TCTab& t) { naphthalene(t, 1); }, -3, 1, {1, 2, 3, 4, 5, 6}},
    {"NaphthaleneRightOfSharedBond", [](TCTab& t) { naphthalene(t, 1); }, 3, 1, {1, 2, 7, 8, 9, 10}},
    // At the shared atom of a huge drawing both rings sum to more than 2,000,000,000; the closer still wins.
    {"FarCoordinates", [](TCTab& t) { naphthalene(t, 1e9f); }, -1, 5e9f, {1, 2, 3, 4, 5, 6}},
    {"PointOutsideASingleRing",
     [](TCTab& t) {
       qentest::fill_tab(t, qentest::repeat("C", 6), qentest::ring_bonds(1, 6));
       place(t, {{0, 10}, {8.66f, 5}, {8.66f, -5}, {0, -10}, {-8.66f, -5}, {-8.66f, 5}});
     },
     40, 0, {1, 2, 3, 4, 5, 6}},
    {"ChainHasNoRing",
     [](TCTab& t) {
       qentest::fill_tab(t, "C C C", "1-2 2-3");
       place(t, {{0, 0}, {10, 5}, {20, 0}});
     },
     10, 4, {}},
    {"EmptyTable", [](TCTab&) {}, 0, 0, {}},
};

class RingNextToCursor : public testing::TestWithParam<RingCase> {};

TEST_P(RingNextToCursor, ClosestRingInSummedDistance) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  GetParam().build(*g.Structure);
  RingType ring;
  ring.RingSize = 99;
  g.FindRingNextToCursor(GetParam().x, GetParam().y, ring);
  if (GetParam().ring.empty()) {
    EXPECT_EQ(ring.RingSize, 0);
  } else {
    EXPECT_EQ(atoms_of(ring), GetParam().ring);
  }
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, RingNextToCursor, testing::ValuesIn(kRings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- chains ----

struct ChainCase {
  const char* name;
  std::function<void(TCTab&)> build;
  float x, y;
  std::vector<int> chain;  // AtList[1..count]
};

const std::vector<ChainCase> kChains = {
    // Numbered from the right, so the list is turned round to run from the smaller x.
    {"HexaneZigzag",
     [](TCTab& t) {
       qentest::fill_tab(t, qentest::repeat("C", 6), "1-2 2-3 3-4 4-5 5-6");
       place(t, {{50, 5}, {40, 0}, {30, 5}, {20, 0}, {10, 5}, {0, 0}});
     },
     29, 4, {6, 5, 4, 3, 2, 1}},
    {"StopsAtBranch",
     [](TCTab& t) {
       qentest::fill_tab(t, qentest::repeat("C", 6), "1-2 2-3 3-4 4-5 2-6");
       place(t, {{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}, {10, 15}});
     },
     30, 4, {2, 3, 4, 5}},
    {"IsolatedAtom",
     [](TCTab& t) {
       qentest::fill_tab(t, "O C C", "2-3");
       place(t, {{0, 0}, {50, 0}, {60, 0}});
     },
     1, 1, {1}},
    // Every atom has two bonds: the ring is listed once, without running on.
    {"RingOfTwoBondAtoms",
     [](TCTab& t) {
       qentest::fill_tab(t, qentest::repeat("C", 6), qentest::ring_bonds(1, 6));
       place(t, {{0, 10}, {8.66f, 5}, {8.66f, -5}, {0, -10}, {-8.66f, -5}, {-8.66f, 5}});
     },
     0, 11, {6, 5, 4, 3, 2, 1}},
    // Methylcyclohexane at C4: both directions end at the branch atom C1, which is listed at both ends, so the
    // list traces the ring back to where it closes.
    {"RingClosedAtABranchAtom",
     [](TCTab& t) {
       qentest::fill_tab(t, qentest::repeat("C", 7), qentest::ring_bonds(1, 6) + " 1-7");
       place(t, {{0, 10}, {8.66f, 5}, {8.66f, -5}, {0, -10}, {-8.66f, -5}, {-8.66f, 5}, {0, 20}});
     },
     0, -11, {1, 2, 3, 4, 5, 6, 1}},
    // A bond listed only at the start leads into a triangle that does not hold the start.
    {"OneSidedBondIntoALoop",
     [](TCTab& t) {
       qentest::fill_tab(t, "C C C C", "2-3 2-4 3-4");
       t.EnterConn(1, 2, 1);
       place(t, {{0, 0}, {10, 0}, {20, 5}, {20, -5}});
     },
     0, 0, {1, 2, 3, 4}},
    {"PartnerOutsideTheTable",
     [](TCTab& t) {
       qentest::fill_tab(t, "C C", "");
       t.SetConnTo(1, 1, 9);
       t.SetTypConn(1, 1, 1);
       place(t, {{0, 0}, {50, 0}});
     },
     0, 0, {1}},
    {"NoAtomOfTwoBondsOrLess",
     [](TCTab& t) {
       qentest::fill_tab(t, "C C C C", "1-2 1-3 1-4 2-3 2-4 3-4");
       place(t, {{0, 0}, {10, 0}, {0, 10}, {10, 10}});
     },
     0, 0, {0}},
};

class ChainNextToCursor : public testing::TestWithParam<ChainCase> {};

TEST_P(ChainNextToCursor, UnbranchedChainFromSmallerX) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  GetParam().build(*g.Structure);
  AtListType chain;
  const std::int32_t count = g.FindChainNexttoCursor(GetParam().x, GetParam().y, chain);
  std::vector<int> got;
  for (int k = 1; k <= count; ++k) got.push_back(chain.AtList[k]);
  EXPECT_EQ(chain.NrAtoms, count);
  EXPECT_EQ(got, GetParam().chain);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, ChainNextToCursor, testing::ValuesIn(kChains),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphChain, RingOfAllSixtyThreeAtomsFillsTheListExactly) {
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, qentest::repeat("C", 63), qentest::ring_bonds(1, 63));
  for (int i = 1; i <= 63; ++i) {
    const double a = 2 * M_PI * i / 63;
    g.Structure->SetCoords(i, 1, static_cast<float>(100 * std::cos(a)));
    g.Structure->SetCoords(i, 2, static_cast<float>(100 * std::sin(a)));
  }
  AtListType chain;
  ASSERT_EQ(g.FindChainNexttoCursor(100, 0, chain), 63);
  std::set<int> seen(chain.AtList.begin(), chain.AtList.end());
  EXPECT_EQ(seen.size(), 63u);
}

TEST(ChemGraphChain, BranchAtomAtBothEndsOfAFullRingStopsAtTheListsEnd) {
  // A ring of all 63 atoms whose atom 1 also lists a bond to atom 32 (entered at atom 1 only): every other
  // atom has two bonds, so from atom 32 both directions run round to atom 1, which would be listed twice, one
  // entry more than the list holds.
  TChemGraph g(nullptr);
  g.SetSuppressPaint(true);
  qentest::fill_tab(*g.Structure, qentest::repeat("C", 63), qentest::ring_bonds(1, 63));
  g.Structure->EnterConn(1, 32, 1);
  for (int i = 1; i <= 63; ++i) {
    const double a = 2 * M_PI * i / 63;
    g.Structure->SetCoords(i, 1, static_cast<float>(100 * std::cos(a)));
    g.Structure->SetCoords(i, 2, static_cast<float>(100 * std::sin(a)));
  }
  AtListType chain;
  const float x = g.Structure->GetCoords(32, 1), y = g.Structure->GetCoords(32, 2);
  ASSERT_EQ(g.FindChainNexttoCursor(x, y, chain), 63);
  EXPECT_EQ(chain.NrAtoms, 63);
  std::set<int> seen(chain.AtList.begin(), chain.AtList.end());
  EXPECT_EQ(seen.size(), 63u);
}

}  // namespace
