// Cursor proximity: the atom nearest to the mouse (OnMoveOverStruct), and the ring or the unbranched chain
// next to a point given in structure coordinates.
#include <algorithm>
#include <array>
#include <cmath>

#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/chemgrph_p.h"

namespace qen {

void TChemGraph::MoveOverStruct(std::int32_t ClosestAtom, double Dist, TShiftState Shift, double rMousePosX,
                                double rMousePosY) {
  if (FOnMMvInChart) FOnMMvInChart(this, ClosestAtom, Dist, Shift, rMousePosX, rMousePosY);
}

void TChemGraph::WMMouseMove(TWMMouseMove& Message) {
  TGraphicControl::WMMouseMove(Message);  // OnMouseMove first
  // Back from pixels into coordinates with the transform of the last drawing. A transform that cannot be
  // inverted (a drawing without room) still reports the move, with no atom.
  const TChemGraphTransform& t = FTransForm;
  double x = (Message.XPos - t.OffsetX) / t.Scale;
  double y = (Message.YPos - t.OffsetY) / t.Scale;
  std::int32_t atom = 0;
  double dist = uc_MaxDouble;
  if (t.Scale != 0 && std::isfinite(x) && std::isfinite(y))
    Structure->FindClosestAtom(x, y, 0.0, atom, dist);
  else
    x = y = 0;
  MoveOverStruct(atom, dist, KeysToShiftState(Message.Keys), x, y);
}

void TChemGraph::FindRingNextToCursor(float x, float y, RingType& Ring) {
  const TCTab& t = *Structure;
  // The six atoms nearest to the point in the plane, nearest first.
  double dist[6];
  std::int32_t atoms[6] = {0, 0, 0, 0, 0, 0};
  std::fill(std::begin(dist), std::end(dist), 2000000000.0);
  for (std::int32_t i = 1; i <= t.NAtoms(); ++i) {
    const double dx = static_cast<double>(t.GetCoords(i, 1)) - x, dy = static_cast<double>(t.GetCoords(i, 2)) - y;
    const int pos = SortIntoArray(dist, 6, dx * dx + dy * dy, true, true);
    if (pos != -1) InsertIntoArray(atoms, 6, i, pos);
  }

  RingListType rings;
  const std::int32_t n = Structure->FindShortestRings(static_cast<std::uint16_t>(atoms[0]), rings);
  if (n <= 1) {
    if (rings.NrOfRings > 0)
      Ring = rings.RList[1];
    else
      Ring.RingSize = 0;
    return;
  }

  // The nearest atom lies in several rings: gather the distinct rings of all six atoms (as many as a ring list
  // holds) and take the one whose atoms lie closest to the point in summed distance.
  RingListType collected;
  collected.NrOfRings = 0;
  for (std::int32_t a : atoms) {
    if (a == 0) continue;
    Structure->FindShortestRings(static_cast<std::uint16_t>(a), rings);
    for (std::int32_t r = 1; r <= rings.NrOfRings && collected.NrOfRings < MaxRings; ++r)
      if (!RingInRingList(rings.RList[r], collected)) collected.RList[++collected.NrOfRings] = rings.RList[r];
  }
  auto closeness = [&](const RingType& ring) {
    double sum = 0;
    for (int k = 1; k <= ring.RingSize; ++k)
      sum += std::fabs(static_cast<double>(t.GetCoords(ring.AtList[k], 1)) - x) +
             std::fabs(static_cast<double>(t.GetCoords(ring.AtList[k], 2)) - y);
    return sum;
  };
  // The first ring is the best one so far, whatever its sum; a later one must be strictly closer.
  std::int32_t best = 1;
  double best_sum = closeness(collected.RList[1]);
  for (std::int32_t r = 2; r <= collected.NrOfRings; ++r) {
    const double sum = closeness(collected.RList[r]);
    if (sum < best_sum) {
      best_sum = sum;
      best = r;
    }
  }
  Ring = collected.RList[best];
}

std::int32_t TChemGraph::FindChainNexttoCursor(float x, float y, AtListType& ChainAtoms) {
  const TCTab& t = *Structure;
  const std::int32_t n = t.NAtoms();
  auto partner = [&](std::int32_t a, std::int32_t slot) {
    const std::int32_t p = t.GetConnTo(a, slot);
    return detail::valid_partner(t, p) ? p : 0;
  };
  // Start: the atom of at most two bonds nearest to the point.
  std::int32_t start = 0;
  double best = uc_MaxDouble;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (t.GetNBonds(i) > 2) continue;
    const double dx = static_cast<double>(t.GetCoords(i, 1)) - x, dy = static_cast<double>(t.GetCoords(i, 2)) - y;
    const double d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      start = i;
    }
  }
  auto& list = ChainAtoms.AtList;
  std::array<bool, MaxAtoms + 1> listed{};
  list[MaxAtoms] = start;
  listed[static_cast<std::size_t>(start)] = true;

  // Walks from `first` away from the start atom, writing at k and moving k by step, on through atoms of exactly
  // two bonds; the atom that ends the walk (one bond, or three or more) is written too, even when the other
  // direction already ended there: a chain that closes a ring at a branch atom lists that atom at both ends.
  // A two-bond atom met again ends the walk unwritten, so a ring of two-bond atoms is listed once, and no walk
  // writes more entries than the list holds.
  std::int32_t k = MaxAtoms - 1, written = 1;
  auto walk = [&](std::int32_t first, int step) {
    std::int32_t prev = start, cur = first;
    while (cur != 0 && written < MaxAtoms) {
      const bool two_bonds = t.GetNBonds(cur) == 2;
      if (two_bonds && listed[static_cast<std::size_t>(cur)]) break;
      list[k] = cur;
      listed[static_cast<std::size_t>(cur)] = true;
      k += step;
      ++written;
      if (!two_bonds) break;
      std::int32_t next = partner(cur, 1);
      if (next == prev) next = partner(cur, 2);
      prev = cur;
      cur = next;
    }
  };
  walk(partner(start, 1), -1);
  std::int32_t count = MaxAtoms - k;
  for (std::int32_t i = 1; i <= count; ++i) list[i] = list[k + i];
  k = count + 1;
  walk(partner(start, 2), +1);
  count = k - 1;

  // From the end with the smaller x to the end with the larger x.
  if (t.GetCoords(list[1], 1) > t.GetCoords(list[count], 1))
    for (std::int32_t i = 1, j = count; i < j; ++i, --j) std::swap(list[i], list[j]);
  ChainAtoms.NrAtoms = count;
  return count;
}

}  // namespace qen
