// 2-D coordinates for tables without them: ring systems (fused, bridged, macrocycles up to the atom limit),
// chains, crowded atoms and separate pieces are laid out with even bond lengths and no atom on top of
// another, and the result is stored as the MDL reader stores a file's coordinates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

// A chain of atoms first..last in order.
std::string chain_bonds(int first, int last) {
  std::string s;
  for (int i = first; i < last; ++i) s += std::to_string(i) + '-' + std::to_string(i + 1) + ' ';
  return s;
}

struct LayoutCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  double spread = 0.05;  // how far a bond may differ from the mean, as a fraction of it
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

const LayoutCase kStructures[] = {
    {"Benzene", "C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"},
    {"Cyclopropane", "C C C", ring_bonds(1, 3)},
    {"Naphthalene", repeat("C", 10), "1=2 2-3 3=4 4-5 5=10 5-6 6=7 7-8 8=9 9-10 10-1"},
    {"Caffeine", "C N C N C C C O N C C O N C",
     "1-2 2-3 3=4 4-5 5=6 6-2 6-7 7=8 7-9 9-10 9-11 11=12 11-13 13-5 13-14"},
    {"Norbornane", repeat("C", 7), ring_bonds(1, 6) + " 1-7 7-4"},
    // Cages cannot have all bonds of one length in the plane.
    {"Adamantane", repeat("C", 10), "1-2 2-3 3-4 4-5 5-6 6-1 6-7 7-8 8-9 9-2 8-10 10-4", 0.2},
    // Cubane: eight atoms, each in three four-membered rings.
    {"Cubane", repeat("C", 8), "1-2 2-3 3-4 4-1 5-6 6-7 7-8 8-5 1-5 2-6 3-7 4-8", 0.35},
    {"Cyclododecane", repeat("C", 12), ring_bonds(1, 12)},
    {"Cyclotriacontane", repeat("C", 30), ring_bonds(1, 30)},
    // Rings beyond 24 atoms are drawn the library's quicker way, with bonds a little less even.
    {"Ring63", repeat("C", 63), ring_bonds(1, 63), 0.1},
    // A 20-ring with a benzene ring fused on and a chain hanging off.
    {"MacrocycleWithBenzene", repeat("C", 30),
     ring_bonds(1, 20) + " 1-21 21=22 22-23 23=24 24-2 " + chain_bonds(10, 10) + "10-25 " + chain_bonds(25, 30)},
    {"Decane", repeat("C", 10), chain_bonds(1, 10)},
    {"Chain63", repeat("C", 63), chain_bonds(1, 63)},
    {"Hexyne", repeat("C", 6), "1-2 2#3 3-4 4-5 5-6"},
    {"Neopentane", repeat("C", 5), "1-2 1-3 1-4 1-5"},
    {"SulfurHexafluoride", "S F F F F F F", "1-2 1-3 1-4 1-5 1-6 1-7"},
    // Ten bonds at one atom, the most a table holds.
    {"TenNeighbours", "U " + repeat("F", 10), "1-2 1-3 1-4 1-5 1-6 1-7 1-8 1-9 1-10 1-11"},
    // Sodium acetate and a separate water: three pieces.
    {"Salt", "C C O O- Na+ O", "1-2 2=3 2-4"},
    {"TwoAtomsApart", "Na+ Cl-", ""},
    // 63 atoms: three fused benzene rings, a cyclohexane, chains and a separate methane.
    {"SixtyThreeAtoms", repeat("C", 63),
     "1=2 2-3 3=4 4-5 5=6 6-1 5-7 7=8 8-9 9=10 10-4 9-11 11=12 12-13 13=14 14-8 " + ring_bonds(15, 20) +
         " 1-15 " + chain_bonds(20, 40) + "3-41 " + chain_bonds(41, 62)},
};

double distance(const TCTab& t, int a, int b) {
  return std::hypot(t.GetCoords(a, 1) - t.GetCoords(b, 1), t.GetCoords(a, 2) - t.GetCoords(b, 2));
}

class Layouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(Layouts, EvenBondsAndNoAtomsOnTopOfEachOther) {
  const LayoutCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  ASSERT_TRUE(tab->CoordsNeedLayout());
  ASSERT_TRUE(tab->Ensure2DCoords());
  ASSERT_FALSE(tab->CoordsNeedLayout());
  const int n = tab->NAtoms();

  std::vector<double> lengths;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= tab->GetNBonds(i); ++j)
      if (tab->GetConnTo(i, j) > i) lengths.push_back(distance(*tab, i, tab->GetConnTo(i, j)));
  double mean = 0;
  for (double l : lengths) mean += l;
  if (!lengths.empty()) mean /= static_cast<double>(lengths.size());
  if (lengths.empty()) mean = 1;  // pieces without bonds: only apartness counts
  for (double l : lengths) {
    EXPECT_GE(l, (1 - c.spread) * mean);
    EXPECT_LE(l, (1 + c.spread) * mean);
  }
  double closest = 1e9;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) closest = std::min(closest, distance(*tab, a, b));
  EXPECT_GT(closest, 0.5 * mean);
}

INSTANTIATE_TEST_SUITE_P(Structures, Layouts, testing::ValuesIn(kStructures),
                         [](const auto& info) { return std::string(info.param.name); });

// The layout is stored as the MDL reader stores a file's coordinates: whole numbers 0..32767, the smallest x
// and y 0, the x extent 800 or the y extent 600, z 0; and the table tells the display it changed.
TEST(Layout, StoresCoordinatesNormalisedAndNotifies) {
  auto tab = make_tab(repeat("C", 10), "1=2 2-3 3=4 4-5 5=10 5-6 6=7 7-8 8=9 9-10 10-1");
  tab->SetFileCoordFrame({{1.0, 2.0, 3.0}, 7.0});  // as if read from a file of another scale before
  int changes = 0;
  tab->SetOnChange([&](TObject*) { ++changes; });
  tab->Compute2DCoords();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(tab->CoordsLaidOut());
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (int i = 1; i <= tab->NAtoms(); ++i)
    for (int d = 1; d <= 3; ++d) {
      const double v = tab->GetCoords(i, d);
      EXPECT_EQ(v, std::round(v));
      lo[d - 1] = std::min(lo[d - 1], v);
      hi[d - 1] = std::max(hi[d - 1], v);
    }
  EXPECT_EQ(lo[0], 0);
  EXPECT_EQ(lo[1], 0);
  EXPECT_EQ(hi[2], 0);
  EXPECT_LE(hi[0], 32767);
  EXPECT_LE(hi[1], 32767);
  EXPECT_TRUE(hi[0] == 800 || hi[1] == 600) << hi[0] << " x " << hi[1];

  // What leaves the library (writers, Python) is in Angstrom: bonds of 1.5.
  for (int i = 1; i <= tab->NAtoms(); ++i)
    for (int j = 1; j <= tab->GetNBonds(i); ++j) {
      const int p = tab->GetConnTo(i, j);
      const double l = std::hypot(tab->GetFileCoords(i, 1) - tab->GetFileCoords(p, 1),
                                  tab->GetFileCoords(i, 2) - tab->GetFileCoords(p, 2));
      EXPECT_NEAR(l, 1.5, 0.01) << i << "-" << p;
    }
}

// The atoms on either side of a triple bond lie on one line with it, as a chemist draws an alkyne.
TEST(Layout, TripleBondsAreStraight) {
  auto hexyne = make_tab(repeat("C", 6), "1-2 2#3 3-4 4-5 5-6");
  hexyne->Compute2DCoords();
  const double bond = distance(*hexyne, 2, 3);
  EXPECT_NEAR(distance(*hexyne, 1, 4), 3 * bond, 0.02 * bond);
}

// Only a table whose atoms all lie on one point needs a layout; a drawing of the caller's stays, unless a
// layout is asked for.
TEST(Layout, EnsureLaysOutOnlyTablesWithoutCoordinates) {
  TCTab empty(nullptr);
  EXPECT_FALSE(empty.CoordsNeedLayout());
  empty.Compute2DCoords();  // nothing to do, nothing to break
  EXPECT_EQ(empty.NAtoms(), 0);

  auto single = make_tab("Cl");
  EXPECT_FALSE(single->CoordsNeedLayout());

  auto piled = make_tab("C C O", "1-2 2-3");
  for (int i = 1; i <= 3; ++i) piled->SetCoords(i, 1, 7.5f);  // all on one point away from the origin
  EXPECT_TRUE(piled->CoordsNeedLayout());
  EXPECT_TRUE(piled->Ensure2DCoords());
  EXPECT_GT(distance(*piled, 1, 3), distance(*piled, 1, 2));

  auto drawn = make_tab("C C O", "1-2 2-3");
  drawn->SetCoords(2, 1, 1.0f);
  drawn->SetCoords(3, 2, 1.0f);
  EXPECT_FALSE(drawn->CoordsNeedLayout());
  EXPECT_FALSE(drawn->Ensure2DCoords());
  EXPECT_EQ(drawn->GetCoords(2, 1), 1.0f);
  EXPECT_FALSE(drawn->CoordsLaidOut());
  drawn->Compute2DCoords();
  EXPECT_TRUE(drawn->CoordsLaidOut());
  EXPECT_NEAR(distance(*drawn, 1, 2), distance(*drawn, 2, 3), 1.0);
}

}  // namespace
