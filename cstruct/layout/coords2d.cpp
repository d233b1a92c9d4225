// 2-D coordinates for a connection table through CoordgenLibs (Schroedinger's depiction library, RDKit's
// choice too): the table's atoms and bonds go in as one sketcher molecule, the minimiser lays out rings from
// templates and regular polygons, macrocycles, cages and zigzag chains, and places separate pieces side by
// side; the positions come back normalised as the MDL reader normalises a file's coordinates.
#include <coordgen/sketcherMinimizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <span>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"

namespace qen {

namespace {

// The library loads its ring templates into a static store on first use and keeps other shared state, so
// layouts run one at a time.
std::mutex& layout_mutex() {
  static std::mutex m;
  return m;
}

// The library draws a macrocycle by trying the ways its atoms can sit on a grid of hexagons, which takes
// time that grows steeply with the ring: about 0.02 s for 24 atoms, 2 s for 32 and minutes for 40. Larger
// rings are drawn by the library's way for forced open macrocycles instead, which takes about 2 s at 63
// atoms and still gives even bonds and no overlaps.
constexpr int kLargestGridRing = 24;

// How hard the minimiser works: RDKit drives the library with 0.01, a coarse pass, which draws ordinary
// structures as well as the library's default of 1 in about a twentieth of the time; a macrocycle drawn open
// is shaped by the minimiser alone and needs the default.
constexpr float kCoarsePrecision = 0.01f;

// The library draws bonds 50 of its units long; written out, they are 1.5 Angstrom.
constexpr double kAngstromPerUnit = 1.5 / 50.0;

// Positions in the library's own unit, one per atom 1..N, z = 0.
std::vector<std::array<double, 3>> coordgen_positions(const TCTab& tab, bool open_macrocycles) {
  const int n = tab.NAtoms();
  std::vector<std::array<double, 3>> raw(static_cast<std::size_t>(n), {0.0, 0.0, 0.0});
  std::lock_guard<std::mutex> lock(layout_mutex());
  sketcherMinimizer minimizer(open_macrocycles ? SKETCHER_STANDARD_PRECISION : kCoarsePrecision);
  minimizer.setForceOpenMacrocycles(open_macrocycles);
  auto* molecule = new sketcherMinimizerMolecule();  // the minimiser owns it from initialize on
  std::vector<sketcherMinimizerAtom*> atoms(static_cast<std::size_t>(n) + 1, nullptr);
  for (int i = 1; i <= n; ++i) {
    sketcherMinimizerAtom* a = molecule->addNewAtom();
    // An atom without element is laid out as a carbon: its place in the drawing is all that matters here.
    a->setAtomicNumber(tab.GetAtNum(i) != 0 ? tab.GetAtNum(i) : 6);
    a->charge = tab.GetCharge(i);
    atoms[static_cast<std::size_t>(i)] = a;
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j), t = tab.GetTypConn(i, j);
      // Each bond once, from its lower atom (or from the only end that lists it).
      if (p < 1 || p > n || p == i || t == 0) continue;
      if (p < i && tab.CheckConnect(p, i) != 0) continue;
      sketcherMinimizerBond* b = molecule->addNewBond(atoms[static_cast<std::size_t>(i)], atoms[static_cast<std::size_t>(p)]);
      // Aromatic bonds count as single: ring shapes come from the ring, and only double bonds take part in
      // the library's E/Z handling, which a ring bond needs no help with.
      b->setBondOrder(t >= 1 && t <= 3 ? t : 1);
    }
  minimizer.initialize(molecule);
  minimizer.runGenerateCoordinates();
  for (int i = 1; i <= n; ++i) {
    const sketcherMinimizerPointF& c = atoms[static_cast<std::size_t>(i)]->getCoordinates();
    const double x = c.x(), y = c.y();
    raw[static_cast<std::size_t>(i - 1)] = {std::isfinite(x) ? x : 0.0, std::isfinite(y) ? y : 0.0, 0.0};
  }
  return raw;
}

}  // namespace

bool TCTab::CoordsNeedLayout() const {
  if (NAtoms() < 2) return false;
  for (int i = 2; i <= NAtoms(); ++i)
    for (int d = 1; d <= 3; ++d)
      if (GetCoords(i, d) != GetCoords(1, d)) return false;
  return true;
}

void TCTab::Compute2DCoords() {
  const int n = NAtoms();
  if (n == 0) return;
  RingListType rings;
  ring_set(rings);
  int largest_ring = 0;
  for (int r = 1; r <= rings.NrOfRings; ++r) largest_ring = std::max<int>(largest_ring, rings.RList[r].RingSize);
  const std::vector<std::array<double, 3>> raw = coordgen_positions(*this, largest_ring > kLargestGridRing);
  std::array<std::array<float, 3>, MaxAtoms> normalised{};
  const TCoordFrame frame =
      detail::normalise_coords(std::span(raw.data(), raw.size()), std::span(normalised.data(), raw.size()));
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= 3; ++d)
      FAtomEntries[i].Coords[d] = normalised[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(d - 1)];
  // Beside the normalised coordinates, the layout in Angstrom (bonds of 1.5) as if read from a file, so that
  // writers write it in that unit; atoms moved later are mapped through the same frame.
  TCoordFrame angstrom;
  for (std::size_t d = 0; d < 3; ++d) angstrom.Offset[d] = frame.Offset[d] * kAngstromPerUnit;
  angstrom.Scale = frame.Scale > 0 ? frame.Scale * kAngstromPerUnit : kAngstromPerUnit;
  SetFileCoordFrame(angstrom);
  for (int i = 1; i <= n; ++i) {
    const auto& p = raw[static_cast<std::size_t>(i - 1)];
    SetFileCoords(i, {p[0] * kAngstromPerUnit, p[1] * kAngstromPerUnit, 0.0});
  }
  // A wedge or hash gives a configuration only together with the drawing around it; in the new drawing it
  // could show the other one, so it goes. Marks that say "either" hold in any drawing and stay.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= MaxConn; ++j)
      if (FAtomEntries[i].BondStereo[j] == bsUp || FAtomEntries[i].BondStereo[j] == bsDown)
        FAtomEntries[i].BondStereo[j] = bsNone;
  FCoordsLaidOut = true;
  Changed();
}

bool TCTab::Ensure2DCoords() {
  if (!CoordsNeedLayout()) return false;
  Compute2DCoords();
  return true;
}

}  // namespace qen
