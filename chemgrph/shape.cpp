// Straightening a drawing: random moves of atoms in the x-y plane, each kept when the shape score does not get
// worse. The score rewards distance between atoms that are not bonded and penalises bond lengths away from the
// ideal one and 1-3 distances away from 1.732 times it.
#include <array>
#include <cmath>

#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/chemgrph_p.h"

namespace qen {

namespace {

// The piece (connected part) of every atom: atoms joined by a bond listed at either end share a piece.
std::array<std::int32_t, MaxAtoms + 1> pieces_of(const TCTab& t) {
  std::array<std::int32_t, MaxAtoms + 1> piece{};
  const std::int32_t n = t.NAtoms();
  for (std::int32_t i = 1; i <= n; ++i) piece[static_cast<std::size_t>(i)] = i;
  auto root = [&](std::int32_t a) {
    while (piece[static_cast<std::size_t>(a)] != a) a = piece[static_cast<std::size_t>(a)];
    return a;
  };
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t k = 1; k <= MaxConn; ++k) {
      const std::int32_t p = t.GetConnTo(i, k);
      if (!detail::valid_partner(t, p)) continue;
      const std::int32_t a = root(i), b = root(p);
      if (a != b) piece[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
    }
  for (std::int32_t i = 1; i <= n; ++i) piece[static_cast<std::size_t>(i)] = root(i);
  return piece;
}

double distance(const TCTab& t, std::int32_t a, std::int32_t b) {
  const double dx = static_cast<double>(t.GetCoords(a, 1)) - t.GetCoords(b, 1);
  const double dy = static_cast<double>(t.GetCoords(a, 2)) - t.GetCoords(b, 2);
  const double dz = static_cast<double>(t.GetCoords(a, 3)) - t.GetCoords(b, 3);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

double TChemGraph::ShapeScore(std::int32_t IdealDist) const {
  const TCTab& t = *Structure;
  const std::int32_t n = t.NAtoms();
  const double ideal = IdealDist;
  const double angle = 1.732 * IdealDist;  // 1-3 distance of a bond angle of 120 degrees
  // Separate pieces (the ions of a salt) are rewarded for distance only up to a few bond lengths, so they are
  // drawn near each other instead of being driven apart without end.
  const double piece_peak = 2 * angle;
  const auto piece = pieces_of(t);
  auto sq = [](double v) { return v * v; };
  double s = 0;
  for (std::int32_t i = 1; i <= n; ++i)
    for (std::int32_t j = i + 1; j <= n; ++j) {
      if (t.CheckConnect(i, j) == 0) {
        const double d = distance(t, i, j);
        const bool same_piece = piece[static_cast<std::size_t>(i)] == piece[static_cast<std::size_t>(j)];
        s += same_piece || d <= piece_peak ? d : 2 * piece_peak - d;
        continue;
      }
      s -= 0.5 * sq(distance(t, i, j) - ideal);
      for (std::int32_t k = 1; k <= t.GetNBonds(i); ++k) {
        const std::int32_t p = t.GetConnTo(i, k);
        if (p != j && detail::valid_partner(t, p)) s -= 0.5 * sq(distance(t, j, p) - angle);
      }
      for (std::int32_t k = 1; k <= t.GetNBonds(j); ++k) {
        const std::int32_t q = t.GetConnTo(j, k);
        if (q != i && detail::valid_partner(t, q)) s -= 0.5 * sq(distance(t, i, q) - angle);
      }
    }
  return s;
}

void TChemGraph::OptimizeMolShape(std::int32_t IdealDist) {
  // Random(2 x IdealDist) needs a positive range that fits 32 bits.
  if (IdealDist <= 0 || IdealDist >= (std::int32_t{1} << 30)) return;
  const std::int32_t n = Structure->NAtoms();
  TCTab backup(nullptr);
  backup.CopyFrom(*Structure);
  double best = ShapeScore(IdealDist);
  for (std::int32_t it = 1; it <= 100 * n; ++it) {
    // The step factor falls to 0 at it = 110 and turns negative after it, growing again in size.
    const double f = (110 - it) / 100.0;
    auto move_one = [&] {
      const std::int32_t a = Random(n) + 1;
      const std::int32_t rx = Random(2 * IdealDist) - IdealDist;
      const std::int32_t ry = Random(2 * IdealDist) - IdealDist;
      Structure->SetCoords(a, 1, static_cast<float>(Structure->GetCoords(a, 1) + rx * f));
      Structure->SetCoords(a, 2, static_cast<float>(Structure->GetCoords(a, 2) + ry * f));
    };
    move_one();
    if (it % 2 == 0) move_one();
    const double s = ShapeScore(IdealDist);
    if (s >= best) {
      best = s;
      backup.CopyFrom(*Structure);
    } else {
      Structure->CopyFrom(backup);
    }
  }
}

}  // namespace qen
