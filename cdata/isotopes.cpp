// Nuclide data: exact mass and natural abundance of every known isotope, looked up by atomic number and mass
// number in the table that scripts/gen-isotope-table.py writes from the Blue Obelisk isotope data.
#include <algorithm>
#include <iterator>

#include "cdata/QEN_CData.h"

namespace qen {

namespace {

struct Nuclide {
  std::int32_t Z;
  std::int32_t A;
  double Mass;       // u
  double Abundance;  // percent of the element's atoms in nature; 0 for nuclides not found in nature
};

constexpr Nuclide kNuclides[] = {
#include "cdata/isotope_table.inc"
};

const Nuclide* find_nuclide(std::int32_t Z, std::int32_t A) {
  const auto key = [](const Nuclide& n) { return std::pair{n.Z, n.A}; };
  const auto it = std::lower_bound(std::begin(kNuclides), std::end(kNuclides), std::pair{Z, A},
                                   [&](const Nuclide& n, const std::pair<std::int32_t, std::int32_t>& k) {
                                     return key(n) < k;
                                   });
  return it != std::end(kNuclides) && it->Z == Z && it->A == A ? it : nullptr;
}

}  // namespace

double IsotopeMass(std::int32_t Z, std::int32_t A) {
  const Nuclide* n = find_nuclide(Z, A);
  return n != nullptr ? n->Mass : 0.0;
}

double IsotopeAbundance(std::int32_t Z, std::int32_t A) {
  const Nuclide* n = find_nuclide(Z, A);
  return n != nullptr ? n->Abundance : 0.0;
}

bool IsIsotopeLabel(std::int32_t Z, std::int32_t A) {
  return Z >= 1 && Z <= MaxAtomicNumber && A != 0 && A != IntAtWeight(Z);
}

double AtomExactMass(std::int32_t Z, std::int32_t A) {
  if (!IsIsotopeLabel(Z, A)) return ExactAtWeight(Z);
  const double mass = IsotopeMass(Z, A);
  return mass > 0.0 ? mass : static_cast<double>(A);
}

double AtomAverageWeight(std::int32_t Z, std::int32_t A) {
  return IsIsotopeLabel(Z, A) ? AtomExactMass(Z, A) : ChemAtWeight(Z);
}

}  // namespace qen
