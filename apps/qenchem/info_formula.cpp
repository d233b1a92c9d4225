// `info` keys computed from a structure's formula: formula, formula_entries, hydrogens, weight, exact_mass.
#include <string>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {

namespace {

// "C2H6O", "13CC5H12": symbol then count (1 omitted), isotopes prefixed by their mass number, no blanks.
std::string compact_formula(const qen::TFormulaRec& f) {
  std::string text;
  for (int k = 1; k <= f.FLeng; ++k) {
    const int z = f.AtNum[k], mass = f.AtWgt[k], count = f.AtCnt[k];
    if (mass != qen::IntAtWeight(z)) text += std::to_string(mass);
    text += qen::CElemSymb(z);
    if (count != 1) text += std::to_string(count);
  }
  return text;
}

}  // namespace

void add_formula_keys(const qen::TCTab& tab, json& record) {
  qen::TFormulaRec f;
  const bool ok = tab.CalcMolecularFormula(f);
  const std::int32_t hydrogens = tab.CalcMissingH();
  json entries = json::array();
  double exact = 0.0;
  if (ok) {
    // The monoisotopic mass as the formula control weighs a formula: entry by entry, in entry order.
    for (int k = 1; k <= f.FLeng; ++k) {
      entries.push_back({f.AtNum[k], f.AtWgt[k], f.AtCnt[k]});
      exact = exact + qen::ExactAtWeight(f.AtNum[k]) * f.AtCnt[k];
    }
  } else {
    // The formula record cannot hold this structure (more than 20 kinds of atom, or more than 255 of one):
    // the mass is summed atom by atom instead.
    exact = hydrogens * qen::ExactAtWeight(1);
    for (int i = 1; i <= tab.NAtoms(); ++i)
      if (tab.GetAtNum(i) != 1) exact = exact + qen::ExactAtWeight(tab.GetAtNum(i));
  }
  record["formula"] = ok ? compact_formula(f) : std::string();
  record["formula_entries"] = entries;
  if (!ok) record["formula_error"] = "the formula needs more than 20 entries or more than 255 atoms of one kind";
  record["hydrogens"] = hydrogens;
  record["weight"] = tab.CalcChemMolWeight();
  record["exact_mass"] = exact;
}

}  // namespace qenchem
