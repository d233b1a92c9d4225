// Formula, weight and hydrogens of a structure: implicit hydrogens from a valence table, bond orders and
// formal charges; the molecular formula as a formula record; the average molecular weight and the exact mass.
#include <algorithm>
#include <array>
#include <cstdlib>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"

namespace qen {

namespace {

constexpr std::uint8_t kHydrogen = 1, kBoron = 5, kCarbon = 6, kNitrogen = 7, kOxygen = 8, kFluorine = 9,
                       kSilicon = 14, kPhosphorus = 15, kSulfur = 16, kChlorine = 17, kGermanium = 32,
                       kBromine = 35, kIodine = 53;

// The usual valence of the elements that get implicit hydrogens; every other element gets none.
int table_valence(std::uint8_t z) {
  switch (z) {
    case kHydrogen: case kFluorine: case kChlorine: case kBromine: case kIodine: return 1;
    case kOxygen: case kSulfur: return 2;
    case kBoron: case kNitrogen: case kPhosphorus: return 3;
    case kCarbon: case kSilicon: case kGermanium: return 4;
    default: return 0;
  }
}

// Valence of a charged atom: onium ions of the electron-rich elements gain a bond per positive charge
// (NH4+, H3O+, PH4+) and their anions lose one per negative charge (OH-, NH2-); carbon, silicon and
// germanium lose one bond for either sign (carbocation and carbanion both carry three substituents);
// boron gains one per negative charge (BH4-) and loses one per positive charge. Never below zero.
int charged_valence(std::uint8_t z, int valence, int charge) {
  int v = valence;
  switch (z) {
    case kCarbon: case kSilicon: case kGermanium: v = valence - std::abs(charge); break;
    case kBoron: v = valence - charge; break;
    default: v = valence + charge; break;  // N, P, O, S and the halogens
  }
  return std::max(v, 0);
}

// Formula order: carbon and hydrogen first, then the common heteroatoms; all other elements follow in the
// order of their first atom.
constexpr std::uint8_t kFormulaOrder[] = {kCarbon, kHydrogen, kNitrogen, kOxygen, kSulfur, kPhosphorus,
                                          kFluorine, kChlorine, kBromine, kIodine};

// Hydrogens with a mass number of their own (deuterium, tritium), by mass number: every explicit hydrogen
// atom with an isotope label, counted where NrHAtoms counts it (once at each heavy neighbour, or by itself
// when it stands alone and counts itself). These hydrogens are part of CalcMissingH's total.
struct LabelledHydrogens {
  bool any = false;                     // some hydrogen atom carries a mass number of its own
  std::array<std::int32_t, 256> count;  // by mass number; set only when any
};

LabelledHydrogens labelled_hydrogens(const TCTab& tab) {
  LabelledHydrogens found;
  // Most structures have no labelled hydrogen atom at all: one look at the elements settles that, the mass
  // number read for hydrogen atoms only. The hydrogens of a structure nearly always share one mass number
  // (0 or 1), so a mass number found to be no label is not asked about again.
  const int n = tab.NAtoms();
  int plain_mass = -1;
  for (int i = 1; i <= n && !found.any; ++i) {
    if (tab.GetAtNum(i) != kHydrogen) continue;
    const int mass = tab.GetAtWeight(i);
    if (mass == plain_mass) continue;
    found.any = IsIsotopeLabel(kHydrogen, mass);
    plain_mass = mass;
  }
  if (!found.any) return found;
  std::array<std::int32_t, 256>& count = found.count;
  count.fill(0);
  for (int i = 1; i <= tab.NAtoms(); ++i) {
    const CTElem atom = tab.GetAtomEntries(i);
    if (atom.AtNum == kHydrogen) {
      if (IsIsotopeLabel(kHydrogen, atom.AtWeight) && tab.NrHAtoms(i) > 0) ++count[atom.AtWeight];
      continue;
    }
    for (int j = 1; j <= tab.GetNBonds(i); ++j) {
      const std::int32_t partner = atom.ConnTo[j];
      if (tab.GetAtNum(partner) == kHydrogen && IsIsotopeLabel(kHydrogen, tab.GetAtWeight(partner)))
        ++count[tab.GetAtWeight(partner)];
    }
  }
  return found;
}

// Both weights: the plain hydrogens, the labelled hydrogen atoms as their nuclide, then every other atom by
// its element and mass number. Without labels the sums are the element weights in the same order as ever.
// element_mass(z) is the element's mass, nuclide_mass(z, mass number) an atom's.
template <typename ElementMass, typename NuclideMass>
double sum_masses(const TCTab& tab, std::int32_t MissingH, ElementMass element_mass, NuclideMass nuclide_mass) {
  const LabelledHydrogens labelled = labelled_hydrogens(tab);
  std::int32_t plain = MissingH;
  if (labelled.any)
    for (std::int32_t count : labelled.count) plain -= count;
  double w = plain * element_mass(kHydrogen);
  for (std::size_t a = 0; labelled.any && a < labelled.count.size(); ++a)
    if (labelled.count[a] > 0) w = w + labelled.count[a] * nuclide_mass(kHydrogen, static_cast<std::int32_t>(a));
  // Atoms of one element and mass number often follow each other (a carbon chain): the mass of the last
  // one is taken again without a look-up.
  int last_z = -1, last_mass = -1;
  double last = 0.0;
  for (int i = 1; i <= tab.NAtoms(); ++i) {
    const std::uint8_t z = tab.GetAtNum(i);
    if (z == kHydrogen) continue;
    const std::uint8_t mass = tab.GetAtWeight(i);
    if (z != last_z || mass != last_mass) {
      last_z = z;
      last_mass = mass;
      last = nuclide_mass(z, mass);
    }
    w = w + last;
  }
  return w;
}

struct WorkEntry {
  std::uint8_t AtNum = 0, AtWgt = 0;
  std::int32_t Count = 0;
  bool Used = false;
};

}  // namespace

namespace {

// Hydrogens of one atom (NrHAtoms) with `nbonds` occupied slots, its first `nbonds` slots read. z(p) and nb(p)
// are the element and occupied-slot count of a partner p, 0 for a partner that names no atom of the table.
template <typename Element, typename Bonds>
std::int32_t hydrogens_of(const CTElem& atom, int stated, int nbonds, Element z, Bonds nb) {
  if (atom.AtNum == kHydrogen) {
    // A hydrogen atom is counted by its heavy neighbour; one without any (H2, a proton) counts itself when
    // its hydrogens are stated, so that a structure written that way keeps its formula.
    if (stated < 0) return 0;
    for (int j = 1; j <= nbonds; ++j)
      if (z(atom.ConnTo[j]) != kHydrogen) return 0;
    return 1 + stated;
  }
  if (stated >= 0) {
    int explicit_h = 0;
    for (int j = 1; j <= nbonds; ++j) explicit_h += z(atom.ConnTo[j]) == kHydrogen;
    return stated + explicit_h;
  }

  int h = 0, b = 0, a = 0;
  bool triple_to_terminal_carbon = false;
  for (int j = 1; j <= nbonds; ++j) {
    const std::uint8_t partner = atom.ConnTo[j];
    const std::uint8_t type = atom.TypConn[j];
    const std::uint8_t pz = z(partner);
    if (pz == kHydrogen) ++h;
    if (type == 4) {
      ++b;
      a = 1;
    } else {
      b += type;
    }
    if (type == 3 && pz == kCarbon && nb(partner) == 1) triple_to_terminal_carbon = true;
  }

  const int v = table_valence(atom.AtNum);
  const int charge = atom.Charge;
  if (charge != 0 && v > 0) return std::max(charged_valence(atom.AtNum, v, charge) - b - a, 0) + h;

  if (v > b + a) return v - b - a + h;
  // Isocyanides R-N#C: the terminal carbon was given a hydrogen it does not have; take it back here. Only a
  // nitrogen with a substituent besides that carbon is one: in H-C#N drawn as C#N the carbon's hydrogen is real.
  if (atom.AtNum == kNitrogen && triple_to_terminal_carbon && nbonds >= 2) return h - 1;
  // Pentavalent phosphorus with one double bond (phosphonates, phosphine oxides) carries one more hydrogen.
  if (atom.AtNum == kPhosphorus && b == 4) return h + 1;
  return h;
}

}  // namespace

std::int32_t TCTab::NrHAtoms(std::int32_t AtIx) const {
  if (!valid_atom(AtIx)) return 0;
  return hydrogens_of(
      FAtomEntries[AtIx], FHCount[AtIx], GetNBonds(AtIx), [this](std::int32_t p) { return GetAtNum(p); },
      [this](std::int32_t p) { return GetNBonds(p); });
}

std::int32_t TCTab::CalcMissingH() const {
  // Every atom's element and occupied-slot count, looked up once instead of at every partner that names it;
  // a partner byte that names no atom of the table reads 0 for both, as GetAtNum and GetNBonds give.
  std::array<std::uint8_t, 256> z{}, nb{};
  for (int i = 1; i <= FNumValidAtoms; ++i) {
    z[static_cast<std::size_t>(i)] = FAtomEntries[i].AtNum;
    nb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(GetNBonds(i));
  }
  const auto element = [&z](std::uint8_t p) { return z[p]; };
  const auto bonds = [&nb](std::uint8_t p) { return nb[p]; };
  std::int32_t total = 0;
  for (int i = 1; i <= FNumValidAtoms; ++i)
    total += hydrogens_of(FAtomEntries[i], FHCount[i], nb[static_cast<std::size_t>(i)], element, bonds);
  return total;
}

bool TCTab::CalcMolecularFormula(TFormulaRec& BForm) const {
  WorkEntry work[MaxFormulaEntries];
  int n = 0;
  bool fits = true;

  // Plain hydrogens first, then deuterium and tritium atoms as entries of their own mass number.
  const LabelledHydrogens labelled = labelled_hydrogens(*this);
  std::int32_t nh = CalcMissingH();
  if (labelled.any)
    for (std::int32_t count : labelled.count) nh -= count;
  if (nh > 0) work[n++] = WorkEntry{kHydrogen, 1, nh};
  for (std::size_t a = 0; labelled.any && a < labelled.count.size(); ++a) {
    if (labelled.count[a] == 0) continue;
    if (n < MaxFormulaEntries)
      work[n++] = WorkEntry{kHydrogen, static_cast<std::uint8_t>(a), labelled.count[a]};
    else
      fits = false;
  }
  for (int i = 1; i <= FNumValidAtoms; ++i) {
    const CTElem& atom = FAtomEntries[i];
    if (atom.AtNum == kHydrogen) continue;  // explicit hydrogens are counted at their neighbours
    if (atom.AtNum < 1 || atom.AtNum > MaxAtomicNumber) continue;  // an atom without element has no formula entry
    auto same = std::find_if(work, work + n, [&](const WorkEntry& e) {
      return e.AtNum == atom.AtNum && e.AtWgt == atom.AtWeight;
    });
    if (same != work + n)
      ++same->Count;
    else if (n < MaxFormulaEntries)
      work[n++] = WorkEntry{atom.AtNum, atom.AtWeight, 1};
    else
      fits = false;
  }
  // A count that does not fit the record's byte would turn into a different formula: refuse it instead.
  for (int k = 0; k < n; ++k)
    if (work[k].Count > 255) fits = false;
  if (!fits) return false;

  BForm.FLeng = 0;
  auto append = [&](WorkEntry& e) {
    ++BForm.FLeng;
    BForm.AtNum[BForm.FLeng] = e.AtNum;
    BForm.AtWgt[BForm.FLeng] = e.AtWgt;
    BForm.AtCnt[BForm.FLeng] = static_cast<std::uint8_t>(e.Count);
    e.Used = true;
  };
  for (std::uint8_t z : kFormulaOrder)
    for (int k = 0; k < n; ++k)
      if (work[k].AtNum == z) append(work[k]);
  for (int k = 0; k < n; ++k)
    if (!work[k].Used) append(work[k]);
  return true;
}

double TCTab::CalcChemMolWeight() const { return CalcChemMolWeight(CalcMissingH()); }

double TCTab::CalcChemMolWeight(std::int32_t MissingH) const {
  return sum_masses(*this, MissingH, ChemAtWeight, AtomAverageWeight);
}

double TCTab::CalcExactMolWeight() const { return CalcExactMolWeight(CalcMissingH()); }

double TCTab::CalcExactMolWeight(std::int32_t MissingH) const {
  return sum_masses(*this, MissingH, ExactAtWeight, AtomExactMass);
}

}  // namespace qen
