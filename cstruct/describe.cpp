// A structure described at once: the counts, formula and masses, rings and groups that a program reports.
#include "cstruct/QEN_describe.h"

#include <algorithm>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"

namespace qen {

namespace {

// The group kinds by their enumeration names, in enumeration order.
constexpr std::array<const char*, FrgTypeCount> kGroupNames = {
    "NSglBnd", "NCCSgl", "NDblBnd", "NCCDbl", "NTrplBnd", "NCCTrpl", "NAroBnd", "NBranch", "XCnt", "COOH",
    "COO",     "NO2",    "AnyCO",   "AroCl",  "AroBr",    "AnyOH",   "PhOH",    "NH2",     "NHR",  "NR2",
    "NCON",    "CN",     "CONR2",   "CHO",    "COX",      "AnySO",   "OCH3",    "NO",      "NNH2"};

// formula, formula_entries, hydrogens, weight, exact_mass.
void describe_formula(const TCTab& tab, StructDescription& out) {
  TFormulaRec f;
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
    exact = FormulaExactMass(f);  // entry by entry, in entry order
    // "C2H6O", "13CC5H12": no blanks, isotopes (deuterium too, "2H") with their mass number.
    out.formula = FormulaText(f, ivSpecial, false, "");
  } else {
    // The formula record cannot hold this structure (more than 20 kinds of atom, or more than 255 of one):
    // the mass is summed atom by atom instead.
    exact = out.hydrogens * ExactAtWeight(1);
    for (int i = 1; i <= tab.NAtoms(); ++i)
      if (tab.GetAtNum(i) != 1) exact = exact + ExactAtWeight(tab.GetAtNum(i));
  }
  out.weight = tab.CalcChemMolWeight(out.hydrogens);
  out.exact_mass = exact;
}

// rings, ring_sizes, rings_in_molecule, aromatic_rings, groups.
void describe_rings_and_groups(TCTab& tab, StructDescription& out) {
  RingListType rings;
  out.rings = tab.FindSSSR(rings);
  out.ring_sizes.clear();
  for (int r = 1; r <= rings.NrOfRings; ++r) out.ring_sizes.push_back(rings.RList[r].RingSize);
  out.rings_in_molecule = tab.RingsInMolecule();
  AromaticityType aromaticity;  // from the ring set just found: no second ring search
  out.aromatic_rings = tab.PerceiveAromaticity(rings, aromaticity);
  out.groups = tab.FragmentCounts();
}

}  // namespace

const char* FrgTypeName(std::int32_t Kind) {
  return Kind >= 0 && Kind < FrgTypeCount ? kGroupNames[static_cast<std::size_t>(Kind)] : "";
}

void DescribeStructure(TCTab& Tab, const TProps& Props, StructDescription& Out) {
  Out.name = Tab.StrucName();
  Out.cas = Tab.BinCASNr() != 0 ? Tab.GetCASNr() : std::string();
  Out.atoms = Tab.NAtoms();
  Out.bonds = Tab.NumBonds();
  Out.charge = 0;
  for (int i = 1; i <= Tab.NAtoms(); ++i) Out.charge += Tab.GetCharge(i);
  describe_formula(Tab, Out);
  describe_rings_and_groups(Tab, Out);
  Out.props.clear();
  for (const auto& p : Props) {
    if (p.ID.empty()) continue;
    // A name given twice keeps its first place and its last value, as a JSON object would.
    const auto same =
        std::find_if(Out.props.begin(), Out.props.end(), [&](const auto& item) { return item.first == p.ID; });
    if (same != Out.props.end())
      same->second = p.Par;
    else
      Out.props.emplace_back(p.ID, p.Par);
  }
  Out.coords = Tab.GetCoordsPresent();
}

}  // namespace qen
