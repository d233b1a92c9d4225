// `info` keys computed from a structure's formula: formula, formula_entries, hydrogens, weight, exact_mass.
#include <string>

#include "apps/qenchem/info_record.h"
#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"

namespace qenchem {

void describe_formula(const qen::TCTab& tab, InfoRecord& out) {
  qen::TFormulaRec f;
  out.formula_ok = tab.CalcMolecularFormula(f);
  // A formula that fits holds every hydrogen, implicit and explicit, in its one hydrogen entry, so that entry
  // spares a second count; without the entry the count is taken (it may be 0 or, for odd drawings, below).
  out.hydrogens = 0;
  for (int k = 1; out.formula_ok && k <= f.FLeng; ++k)
    if (f.AtNum[k] == 1) out.hydrogens = f.AtCnt[k];
  if (out.hydrogens == 0) out.hydrogens = tab.CalcMissingH();
  out.formula_entries.clear();
  out.formula.clear();
  double exact = 0.0;
  if (out.formula_ok) {
    for (int k = 1; k <= f.FLeng; ++k) out.formula_entries.push_back({f.AtNum[k], f.AtWgt[k], f.AtCnt[k]});
    exact = qen::FormulaExactMass(f);  // entry by entry, in entry order
    // "C2H6O", "13CC5H12": no blanks, isotopes (deuterium too, "2H") with their mass number.
    out.formula = qen::FormulaText(f, qen::ivSpecial, false, "");
  } else {
    // The formula record cannot hold this structure (more than 20 kinds of atom, or more than 255 of one):
    // the mass is summed atom by atom instead.
    exact = out.hydrogens * qen::ExactAtWeight(1);
    for (int i = 1; i <= tab.NAtoms(); ++i)
      if (tab.GetAtNum(i) != 1) exact = exact + qen::ExactAtWeight(tab.GetAtNum(i));
  }
  out.weight = tab.CalcChemMolWeight(out.hydrogens);
  out.exact_mass = exact;
}

}  // namespace qenchem
