// Structure geometry: centre, atom in a box, nearest atom, extents with the mean bond length, rotation onto
// the principal axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/QEN_base.h"
#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;

namespace {

// Sets all three coordinates of a 1-based atom, narrowing each to float. z defaults to 0, so a
// two-argument placement leaves the atom in the plane. Atoms that are never placed stay where
// make_tab put them, which the tests below take to be the origin.
void place(TCTab& tab, int atom, double x, double y, double z = 0) {
  tab.SetCoords(atom, 1, static_cast<float>(x));
  tab.SetCoords(atom, 2, static_cast<float>(y));
  tab.SetCoords(atom, 3, static_cast<float>(z));
}

// With atom 1 at the origin and atom 2 at (2, 4, 6), the mean is (1, 2, 3). The start values of 9
// show that the outputs are overwritten rather than added to, and an empty table writes zeros.
TEST(CalcMolCenter, AveragesTheAtomsAndGivesZeroForAnEmptyTable) {
  auto tab = make_tab("C C");
  place(*tab, 2, 2, 4, 6);
  double x = 9, y = 9, z = 9;
  tab->CalcMolCenter(x, y, z);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
  TCTab empty(nullptr);
  empty.CalcMolCenter(x, y, z);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(z, 0);
}

// The box is a centre and half-widths. With half-widths 1, both (5, 5) and (6, 4) lie inside, atom
// 2 exactly on the edge, and the answer is 2. With half-widths 0.5 only atom 1 fits, and a
// negative half-width admits nothing, giving -1.
TEST(FindAtomInBox, TakesTheHighestIndexWithInclusiveBounds) {
  auto tab = make_tab("C C");
  place(*tab, 1, 5, 5);
  place(*tab, 2, 6, 4);
  EXPECT_EQ(tab->FindAtomInBox(5, 5, 0, 1, 1, 0), 2);
  EXPECT_EQ(tab->FindAtomInBox(5, 5, 0, 0.5, 0.5, 0), 1);
  EXPECT_EQ(tab->FindAtomInBox(5, 5, 0, -1, 1, 0), -1);
  TCTab empty(nullptr);
  EXPECT_EQ(empty.FindAtomInBox(0, 0, 0, 100, 100, 100), -1);
}

// Atoms at (3, 4) and (0, 5) are both 5 from the origin, and the tie goes to atom 1. The second
// table puts its only atom at z = 12 to show that z counts. An empty table reports atom 0 at
// distance uc_MaxDouble.
TEST(FindClosestAtom, MeasuresInThreeDimensionsAndKeepsTheLowerIndexOnATie) {
  auto tab = make_tab("C C");
  place(*tab, 1, 3, 4);
  place(*tab, 2, 0, 5);
  int atom = -7;
  double dist = -1;
  tab->FindClosestAtom(0, 0, 0, atom, dist);
  EXPECT_EQ(atom, 1);
  EXPECT_EQ(dist, 5);
  auto high = make_tab("C");
  place(*high, 1, 0, 0, 12);
  high->FindClosestAtom(0, 0, 0, atom, dist);
  EXPECT_EQ(atom, 1);
  EXPECT_EQ(dist, 12);
  TCTab empty(nullptr);
  empty.FindClosestAtom(0, 0, 0, atom, dist);
  EXPECT_EQ(atom, 0);
  EXPECT_EQ(dist, uc_MaxDouble);
}

struct Extents {
  double min_x, min_y, max_x, max_y, cent_x, cent_y, mean_bond;
};

// CalcMolExtents fills the box and centre through its references and returns the mean bond length,
// which this helper stores as mean_bond.
Extents extents_of(const TCTab& tab) {
  Extents e{};
  e.mean_bond = tab.CalcMolExtents(e.min_x, e.min_y, e.max_x, e.max_y, e.cent_x, e.cent_y);
  return e;
}

// Fewer than two atoms give the fixed frame 1..10000 by 1..7000, centred at (5000, 3500), whatever
// the atom's position.
TEST(CalcMolExtents, GivesTheDefaultFrameForOneAtomOrNone) {
  auto one = make_tab("C");
  place(*one, 1, 123, 456);
  auto none = make_tab("");
  for (const TCTab* tab : {one.get(), none.get()}) {
    const Extents e = extents_of(*tab);
    EXPECT_EQ(e.min_x, 1);
    EXPECT_EQ(e.max_x, 10000);
    EXPECT_EQ(e.min_y, 1);
    EXPECT_EQ(e.max_y, 7000);
    EXPECT_EQ(e.cent_x, 5000);
    EXPECT_EQ(e.cent_y, 3500);
    EXPECT_EQ(e.mean_bond, 0);
  }
}

// The bond from (0, 0) to (3, 4) measures 5 in x and y only; counting z = 99 would make it about
// 99.1. Connecting 1 and 2 with type 0 removes the bond, which leaves no bond to average.
TEST(CalcMolExtents, MeasuresTheBoxTheCentroidAndTheMeanBond) {
  auto tab = make_tab("C C", "1-2");
  place(*tab, 2, 3, 4, 99);  // z plays no part
  Extents e = extents_of(*tab);
  EXPECT_EQ(e.min_x, 0);
  EXPECT_EQ(e.max_x, 3);
  EXPECT_EQ(e.min_y, 0);
  EXPECT_EQ(e.max_y, 4);
  EXPECT_EQ(e.cent_x, 1.5);
  EXPECT_EQ(e.cent_y, 2);
  EXPECT_EQ(e.mean_bond, 5);
  tab->MakeConnection(1, 2, 0);
  EXPECT_EQ(extents_of(*tab).mean_bond, 0);

  // Bonds 5 and 10 long: every bond is met from both ends, the mean stays 7.5.
  auto chain = make_tab("C C C", "1-2 2-3");
  place(*chain, 2, 3, 4);
  place(*chain, 3, 9, 12);
  // (3, 4) to (9, 12) is dx 6, dy 8, a length of 10. Summing both ends gives (5 + 5 + 10 + 10) / 4
  // = 7.5.
  EXPECT_EQ(extents_of(*chain).mean_bond, 7.5);
}

// The box grows from a maximum of 0 and minima of 10000 and 7000. Atoms that are all negative
// therefore still give max 0 rather than -1, and atoms far out give min_x 10000 rather than 20000.
TEST(CalcMolExtents, StartValuesBoundTheBox) {
  auto negative = make_tab("C C");
  place(*negative, 1, -5, -3);
  place(*negative, 2, -1, -2);
  Extents e = extents_of(*negative);
  EXPECT_EQ(e.max_x, 0);
  EXPECT_EQ(e.max_y, 0);
  EXPECT_EQ(e.min_x, -5);
  auto far = make_tab("C C");
  place(*far, 1, 20000, 9000);
  place(*far, 2, 30000, 8000);
  e = extents_of(*far);
  EXPECT_EQ(e.min_x, 10000);
  EXPECT_EQ(e.min_y, 7000);
  EXPECT_EQ(e.max_x, 30000);
}

TEST(RotateWithPCA, TurnsTheLongestSpreadOntoXAboutTheOrigin) {
  // Five atoms along the diagonal y = x, slightly bent, lifted off the plane: z is ignored by the analysis.
  auto tab = make_tab(repeat("C", 5), "1-2 2-3 3-4 4-5");
  // The ends are 400 apart in both x and y, so the spread along the principal axis is 400√2 ≈
  // 565.7.
  const double pts[5][3] = {{100, 100, 7}, {200, 210, 7}, {300, 300, 7}, {400, 390, 7}, {500, 500, 7}};
  for (int i = 1; i <= 5; ++i) place(*tab, i, pts[i - 1][0], pts[i - 1][1], pts[i - 1][2]);
  tab->RotateWithPCA();
  double spread_x = 0, spread_y = 0;
  for (int i = 1; i <= 5; ++i) {
    for (int d = 1; d <= 3; ++d) EXPECT_EQ(tab->GetCoords(i, d), std::round(tab->GetCoords(i, d)));
    EXPECT_EQ(tab->GetCoords(i, 3), 0);  // the flattened data have no third component
    // Distances from the origin are kept (the rotation is not a shift): |(x, y)| before and after.
    const double r0 = std::hypot(pts[i - 1][0], pts[i - 1][1]);
    EXPECT_NEAR(std::hypot(tab->GetCoords(i, 1), tab->GetCoords(i, 2)), r0, 1.0);
    // Spread is taken relative to atom 1, so a sign flip of the axes does not matter.
    spread_x = std::max<double>(spread_x, std::fabs(tab->GetCoords(i, 1) - tab->GetCoords(1, 1)));
    spread_y = std::max<double>(spread_y, std::fabs(tab->GetCoords(i, 2) - tab->GetCoords(1, 2)));
  }
  EXPECT_NEAR(spread_x, 400 * std::sqrt(2.0), 5.0);
  EXPECT_LT(spread_y, 20);
}

TEST(RotateWithPCA, LeavesTheStructureAloneWhenTheAnalysisFails) {
  auto tab = make_tab("C C C");
  place(*tab, 1, 1.25, 2.5, 3.75);
  place(*tab, 2, 4.5, std::numeric_limits<double>::quiet_NaN(), 0);
  place(*tab, 3, 7.125, 8, 9);
  tab->RotateWithPCA();
  // These values are exact in float, so equality proves the table was not touched.
  EXPECT_EQ(tab->GetCoords(1, 1), 1.25f);
  EXPECT_EQ(tab->GetCoords(1, 3), 3.75f);
  EXPECT_TRUE(std::isnan(tab->GetCoords(2, 2)));
  EXPECT_EQ(tab->GetCoords(3, 1), 7.125f);
  TCTab empty(nullptr);
  empty.RotateWithPCA();  // no rows: nothing to analyse, nothing changes
  EXPECT_EQ(empty.NAtoms(), 0);
}

// The notifier counts every change callback fired during the rotation.
TEST(RotateWithPCA, RaisesNoChangeNotification) {
  auto tab = make_tab("C C");
  place(*tab, 2, 10, 0);
  int changes = 0;
  tab->SetOnChange([&](TObject*) { ++changes; });
  tab->RotateWithPCA();
  EXPECT_EQ(changes, 0);
}

}  // namespace
