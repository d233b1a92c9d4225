// Structure geometry: centre of the atoms, the atom in a box round a point, the atom nearest to a point, the
// 2-D extents with the mean bond length (which the display uses to scale a structure into its window), and a
// rotation of the structure onto its principal axes. Coordinates are taken in whatever unit the table holds.
#include <cmath>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"

namespace qen {

void TCTab::CalcMolCenter(double& spx, double& spy, double& spz) const {
  spx = spy = spz = 0;
  if (NAtoms() <= 0) return;
  double sx = 0, sy = 0, sz = 0;
  for (int i = 1; i <= NAtoms(); ++i) {
    sx += GetCoords(i, 1);
    sy += GetCoords(i, 2);
    sz += GetCoords(i, 3);
  }
  spx = sx / NAtoms();
  spy = sy / NAtoms();
  spz = sz / NAtoms();
}

std::int32_t TCTab::FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const {
  std::int32_t found = -1;
  for (int i = 1; i <= NAtoms(); ++i)
    if (std::fabs(GetCoords(i, 1) - x) <= XRange && std::fabs(GetCoords(i, 2) - y) <= YRange &&
        std::fabs(GetCoords(i, 3) - z) <= ZRange)
      found = i;  // the highest index in the box wins
  return found;
}

void TCTab::FindClosestAtom(double x, double y, double z, std::int32_t& ClosestAtom, double& Dist) const {
  Dist = uc_MaxDouble;
  ClosestAtom = 0;
  for (int i = 1; i <= NAtoms(); ++i) {
    const long double dx = static_cast<long double>(x) - GetCoords(i, 1);
    const long double dy = static_cast<long double>(y) - GetCoords(i, 2);
    const long double dz = static_cast<long double>(z) - GetCoords(i, 3);
    const double d = static_cast<double>(std::sqrt(dx * dx + dy * dy + dz * dz));
    if (d < Dist) {  // ties keep the lower index
      Dist = d;
      ClosestAtom = i;
    }
  }
}

double TCTab::CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MAxY, double& CentX,
                             double& CentY) const {
  // The start values frame a drawing of 10000 by 7000; the readers' coordinates run from 0 upwards.
  MinX = 10000;
  MaxX = 0;
  MinY = 7000;
  MAxY = 0;
  if (NAtoms() <= 1) {  // nothing to measure: the default frame
    MinX = 1;
    MaxX = 10000;
    MinY = 1;
    MAxY = 7000;
    CentX = 5000;
    CentY = 3500;
    return 0;
  }
  double length_sum = 0;
  int bonds = 0;
  float sum_x = 0, sum_y = 0;
  for (int i = 1; i <= NAtoms(); ++i) {
    const float xi = GetCoords(i, 1);
    const float yi = GetCoords(i, 2);
    sum_x += xi;
    sum_y += yi;
    if (xi < MinX) MinX = xi;
    if (xi > MaxX) MaxX = xi;
    if (yi < MinY) MinY = yi;
    if (yi > MAxY) MAxY = yi;
    // Every bond is met from both ends, which leaves the mean unchanged.
    for (int j = 1; j <= GetNBonds(i); ++j) {
      const int p = GetConnTo(i, j);
      const double dx = static_cast<double>(xi) - GetCoords(p, 1);
      const double dy = static_cast<double>(yi) - GetCoords(p, 2);
      length_sum += std::sqrt(dx * dx + dy * dy);
      ++bonds;
    }
  }
  CentX = sum_x / static_cast<float>(NAtoms());
  CentY = sum_y / static_cast<float>(NAtoms());
  return bonds == 0 ? 0 : length_sum / bonds;
}

void TCTab::RotateWithPCA() {
  const int n = NAtoms();
  TMatrix m(nullptr);
  m.Resize(3, n);
  // The analysis sees the structure flattened into the x-y plane.
  for (int i = 1; i <= n; ++i) {
    m.SetVal(1, i, GetCoords(i, 1));
    m.SetVal(2, i, GetCoords(i, 2));
    m.SetVal(3, i, GetCoords(i, 3));
    m.SetVal(3, i, 0);
  }
  // Scaling 1: the axes come from the centred data (covariance), while the projection below uses the
  // coordinates as they are, so the structure turns about the origin and is not moved onto it.
  if (!CalcPrincComp(m, 1, 3, 1, n, 1)) return;
  for (int e = 1; e <= 3; ++e)
    for (int i = 1; i <= n; ++i) {
      double value = 0;
      for (int k = 1; k <= 3; ++k) value += m.GetVal(k, i) * m.GetEigenResult(e, k);
      // Beyond 2^52 every double is whole already (and too large for the integer Round gives).
      const double whole = std::fabs(value) < 4503599627370496.0 ? static_cast<double>(Round(value)) : value;
      FAtomEntries[i].Coords[e] = static_cast<float>(whole);
    }
}

}  // namespace qen
