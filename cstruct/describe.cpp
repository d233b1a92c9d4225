// A structure described at once: the counts, formula and masses, rings and groups that a program reports.
#include "cstruct/QEN_describe.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
  // A formula that fits holds every hydrogen, implicit and explicit, in its hydrogen entries (plain, deuterium,
  // tritium), so they spare a second count; without them the count is taken (it may be 0 or, for odd drawings,
  // below).
  out.hydrogens = 0;
  for (int k = 1; out.formula_ok && k <= f.FLeng; ++k)
    if (f.AtNum[k] == 1) out.hydrogens += f.AtCnt[k];
  if (out.hydrogens == 0) out.hydrogens = tab.CalcMissingH();
  out.formula_entries.clear();
  out.formula.clear();
  double exact = 0.0;
  if (out.formula_ok) {
    for (int k = 1; k <= f.FLeng; ++k) out.formula_entries.push_back({f.AtNum[k], f.AtWgt[k], f.AtCnt[k]});
    exact = FormulaExactMass(f);  // entry by entry, in entry order
    // "C2H6O", "[13C]C5H12", "CDCl3": no blanks, isotopes written so that the text reads back.
    out.formula = CompactFormulaText(f);
  } else {
    // The formula record cannot hold this structure (more than 20 kinds of atom, or more than 255 of one):
    // the mass is summed atom by atom instead.
    exact = tab.CalcExactMolWeight(out.hydrogens);
  }
  out.weight = tab.CalcChemMolWeight(out.hydrogens);
  out.exact_mass = exact;
}

// rings, ring_sizes, rings_in_molecule, aromatic_rings, groups.
void describe_rings_and_groups(TCTab& tab, StructDescription& out) {
  // 6.5 KB, cleared on construction: one per thread, reused. The search sets the ring count and writes every
  // ring it counts, and nothing reads past the count.
  thread_local RingListType rings;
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

namespace {

// Everything but the data items.
void describe_structure(TCTab& Tab, const TProps& Props, StructDescription& Out) {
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
  Out.folded_hydrogens = Tab.FoldedHydrogens();
}

// The items of a record into Out, in file order, a name given twice keeping its first value. Out's items are
// written over (its vector keeps its room); Take: the names and texts are moved out of In, not copied.
template <bool Take, typename Items>
void describe_items(Items& In, std::vector<StructDescription::Item>& Out) {
  std::size_t n = 0;
  for (auto& item : In) {
    const bool seen = std::any_of(Out.begin(), Out.begin() + static_cast<std::ptrdiff_t>(n),
                                  [&](const auto& x) { return x.name == item.Name; });
    if (seen) continue;
    if (n == Out.size()) Out.emplace_back();
    StructDescription::Item& d = Out[n++];
    if constexpr (Take) {
      d.name = std::move(item.Name);
      d.text = std::move(item.Value);
    } else {
      d.name = item.Name;
      d.text = item.Value;
    }
    d.value = 0;
    d.number = SdValueIsNumber(d.text, d.value);
  }
  Out.resize(n);
}

}  // namespace

void DescribeStructure(TCTab& Tab, const TProps& Props, StructDescription& Out) {
  describe_structure(Tab, Props, Out);
  Out.items.clear();
}

void DescribeStructure(TCTab& Tab, const TProps& Props, const TSDItems& Items, StructDescription& Out) {
  describe_structure(Tab, Props, Out);
  DescribeItems(Items, Out.items);
}

void DescribeStructure(TCTab& Tab, const TProps& Props, TSDItems&& Items, StructDescription& Out) {
  describe_structure(Tab, Props, Out);
  DescribeItems(std::move(Items), Out.items);
}

void DescribeFormula(const TCTab& Tab, StructDescription& Out) { describe_formula(Tab, Out); }

void DescribeItems(const TSDItems& Items, std::vector<StructDescription::Item>& Out) {
  describe_items<false>(Items, Out);
}

void DescribeItems(TSDItems&& Items, std::vector<StructDescription::Item>& Out) { describe_items<true>(Items, Out); }

bool SdValueIsNumber(std::string_view Text, double& Value) {
  // The blanks around the number (spaces and tabs) are left out.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t first = 0, end = Text.size();
  while (first < end && blank(Text[first])) ++first;
  if (first == end) return false;
  while (blank(Text[end - 1])) --end;
  std::string_view t = Text.substr(first, end - first);
  std::size_t i = 0;
  if (t[i] == '-' || t[i] == '+') ++i;
  // The digits are gathered as an integer too (while it stays below 10^19), and the places after the point.
  int points = 0, digits = 0, places = 0;
  std::uint64_t whole = 0;
  for (; i < t.size() && (t[i] == '.' || (t[i] >= '0' && t[i] <= '9')); ++i) {
    if (t[i] == '.') {
      ++points;
      continue;
    }
    ++digits;
    places += points;
    if (whole < 1000000000000000000u) whole = 10 * whole + static_cast<std::uint64_t>(t[i] - '0');
    else whole = ~std::uint64_t{0};  // too many digits for the short way below
  }
  if (digits == 0 || points > 1) return false;
  int exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    const bool below = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    int exp_digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++exp_digits)
      if (exponent < 10000) exponent = 10 * exponent + (t[i] - '0');
    if (exp_digits == 0) return false;
    if (below) exponent = -exponent;
  }
  if (i != t.size()) return false;
  // Digits that make an integer below 2^53 times a power of ten up to 10^22 (nearly every value in a file):
  // both are doubles exactly, so one multiplication or division gives the nearest double, as reading the
  // text does.
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const int power = exponent - places;
  if (whole <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double m = static_cast<double>(whole);
    const double v = power < 0 ? m / kPowers[-power] : m * kPowers[power];
    Value = t[0] == '-' ? -v : v;
    return true;
  }
  if (t[0] == '+') t.remove_prefix(1);
  double v = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

}  // namespace qen
