// The Formula class and the formula search by mass, over cform's free formula functions.
#include <cmath>

#include "python/src/qenpy.h"

namespace qenpy {

// The record is indexed from 1 up to FLeng; each position yields (atomic number, mass number,
// count) in stored order, with count-0 positions kept as they stand.
std::vector<std::tuple<int, int, int>> Formula::entries() const {
  std::vector<std::tuple<int, int, int>> out;
  for (int k = 1; k <= rec.FLeng; ++k) out.emplace_back(rec.AtNum[k], rec.AtWgt[k], rec.AtCnt[k]);
  return out;
}

namespace {

// Formula text read as qenchem formula reads it: symbols in their case first ("CH4", "CO2", "CDCl3", the
// compact text str() gives), else any case as the formula control reads it ("c6h12o6", "C H4").
Formula parse_formula(const std::string& text, bool strict) {
  // ReadFormulaText returns the formula read so far, together with StopPos and StopReason; a
  // StopPos of 0 means the whole text was read.
  const qen::TFormulaParse read = qen::ReadFormulaText(text);
  if (strict && read.StopPos != 0) {
    // StopPos counts from 1, so the quoted tail starts at index pos - 1: if reading stops at
    // position 4 of "CH4x", the tail shown is "x". The min keeps substr's start at or below
    // text.size(), so a stop past the end quotes an empty tail instead of throwing
    // std::out_of_range.
    const auto pos = static_cast<std::size_t>(read.StopPos);
    raise_value("formula '" + text + "' cannot be read from position " + std::to_string(pos) + " (\"" +
                text.substr(std::min(pos - 1, text.size())) + "\"): " + qen::ParseResultText(read.StopReason));
  }
  // Without strict, this is also the path for a partial read: the formula holds whatever was read
  // before StopPos.
  return Formula{read.Formula};
}

std::vector<Formula> find_formulas(double mass, double tolerance, const std::string& bounds_text, bool exact,
                                   bool plausible, std::optional<std::size_t> limit) {
  // The bounds are parsed first; a non-empty reason string means they could not be read, and that
  // string becomes the ValueError's text.
  qen::TFormulaRec low, high;
  if (const std::string reason = qen::ReadFormulaBounds(bounds_text, low, high); !reason.empty())
    raise_value(reason);
  // These checks run before the GIL is released, because raise_value and py::str need it.
  if (!std::isfinite(mass)) raise_value("the mass must be a finite number, not " + py::str(py::float_(mass)).cast<std::string>());
  if (!std::isfinite(tolerance) || tolerance < 0)
    raise_value("the tolerance must be a finite number, 0 or more, not " + py::str(py::float_(tolerance)).cast<std::string>());
  std::vector<Formula> found;
  // A limit of 0 returns an empty list without starting the search; None (an empty optional) means
  // no limit.
  if (limit && *limit == 0) return found;
  // From here to the return no Python object is touched: found holds plain C++ Formula values, and
  // the GIL is taken back when nogil leaves scope at return.
  py::gil_scoped_release nogil;
  qen::FormulaSearch search;
  // When Init refuses the search, the result is an empty list, not an error.
  if (!search.Init(mass, tolerance, low, high)) return found;
  while (search.FindNext(exact, plausible)) {
    // A match keeps every position; those with count 0 are dropped, as a formula would be written.
    const qen::TFormulaRec match = search.Match();
    // Compaction example: a match holding C, H, N, O with counts 6, 12, 0, 6 becomes three
    // entries, C6 H12 O6, with FLeng 3.
    Formula f;
    for (int k = 1; k <= match.FLeng; ++k) {
      if (match.AtCnt[k] == 0) continue;
      ++f.rec.FLeng;
      f.rec.AtNum[f.rec.FLeng] = match.AtNum[k];
      f.rec.AtWgt[f.rec.FLeng] = match.AtWgt[k];
      f.rec.AtCnt[f.rec.FLeng] = match.AtCnt[k];
    }
    found.push_back(f);
    // The check follows the push, so the list stops at exactly limit formulas.
    if (limit && found.size() >= *limit) break;
  }
  return found;
}

bool same(const Formula& a, const py::object& b) {
  // The isinstance test comes before the cast, so any other type compares unequal instead of
  // raising; records compare with TFormulaRec's own ==.
  return py::isinstance<Formula>(b) && a.rec == b.cast<const Formula&>().rec;
}

}  // namespace

void bind_formula(py::module_& m) {
  // A formula pickles as its entries, at every protocol (through the package's qen._formula_from_entries).
  m.def("_formula_from_entries", [](const std::vector<std::tuple<int, int, int>>& entries) {
    // A list longer than a record can hold is refused before anything is written into it.
    if (entries.size() > static_cast<std::size_t>(qen::MaxFormulaEntries)) raise_value("not a pickled qen.Formula");
    Formula f;
    for (const auto& [z, a, c] : entries) {
      // Each value is checked against what its uint8_t field holds (atomic numbers 1 to 103)
      // before the narrowing cast, so a count of 256 raises instead of wrapping to 0.
      if (z < 1 || z > 103 || a < 0 || a > 255 || c < 0 || c > 255) raise_value("not a pickled qen.Formula");
      ++f.rec.FLeng;
      f.rec.AtNum[f.rec.FLeng] = static_cast<std::uint8_t>(z);
      f.rec.AtWgt[f.rec.FLeng] = static_cast<std::uint8_t>(a);
      f.rec.AtCnt[f.rec.FLeng] = static_cast<std::uint8_t>(c);
    }
    return f;
  });
  // The constructor parses through parse_formula; the properties and methods read f.rec through
  // the free formula functions and never change it.
  py::class_<Formula>(m, "Formula", R"doc(A molecular formula: up to 20 entries of (atomic number, mass number, count).

Formula(text, strict=True) reads formula text as chemists write it, symbols in their case ("CH4", "CO2",
"CDCl3", "[13C]C5H12", "Ca(OH)2"; D and T are deuterium and tritium, a mass number before a symbol or in
square brackets marks an isotope, bracket groups multiply), and text in one letter case as the formula
control reads it ("c6h12o6", "C H4"), whichever reads further; the text str() gives reads back.
With strict=True (the default) text that cannot be read to its end raises ValueError saying where and why;
with strict=False the formula holds what was read before that point.)doc")
      .def(py::init([](const std::string& t, bool strict) { return parse_formula(t, strict); }), py::arg("text"),
           py::arg("strict") = true)
      .def_property_readonly("entries", &Formula::entries,
                             "List of (atomic number, mass number, count) in the order written or computed.")
      .def_property_readonly("compact", [](const Formula& f) { return qen::CompactFormulaText(f.rec); },
                             "Text without blanks, count 1 omitted, isotopes so that the text reads back: 'C2H6O', "
                             "'[13C]C5H12', 'CDCl3'.")
      .def_property_readonly("text", [](const Formula& f) { return qen::FormulaText(f.rec, qen::ivNone); },
                             "The formula control's text form: 'C2 H6 O'.")
      .def_property_readonly("text_isotopes", [](const Formula& f) { return qen::FormulaText(f.rec, qen::ivAlways); },
                             "Text form with the mass number before every symbol: '12C2 1H6 16O'.")
      .def_property_readonly("nominal_mass", [](const Formula& f) { return qen::FormulaNominalMass(f.rec); },
                             "Sum of mass number x count.")
      .def_property_readonly("exact_mass", [](const Formula& f) { return qen::FormulaExactMass(f.rec); },
                             "Monoisotopic mass: each entry's nuclide mass (the element's reference isotope "
                             "unless labelled) x count.")
      .def_property_readonly("average_weight", [](const Formula& f) { return qen::FormulaAverageWeight(f.rec); },
                             "Sum of average atomic weight x count (labelled entries weigh as their nuclide).")
      .def("compare", [](const Formula& a, const Formula& b) { return qen::CompareFormulas(a.rec, b.rec); },
           py::arg("other"),
           "0 same formula, 1 this one contains the other and more, 2 the other contains this one and more, "
           "-1 each has atoms the other lacks, -2 one of them is empty.")
      .def("__len__", [](const Formula& f) { return f.rec.FLeng; }, "Number of entries.")
      // Any other type is unequal; entries hash as a tuple of tuples, so formulas serve as dict keys.
      .def("__eq__", [](const Formula& a, const py::object& b) { return same(a, b); }, py::is_operator())
      .def("__ne__", [](const Formula& a, const py::object& b) { return !same(a, b); }, py::is_operator())
      .def("__hash__", [](const Formula& f) {
        // Builds the same tuple of tuples that entries gives, so formulas with equal entries hash
        // alike and can serve as keys in one dict.
        py::tuple entries(static_cast<std::size_t>(f.rec.FLeng));
        for (int k = 1; k <= f.rec.FLeng; ++k)
          entries[static_cast<std::size_t>(k - 1)] = py::make_tuple(f.rec.AtNum[k], f.rec.AtWgt[k], f.rec.AtCnt[k]);
        return py::hash(entries);
      })
      .def("__reduce__", [](const Formula& f) {
        // Pickle stores (callable, (entries,)); on load, _formula_from_entries checks every value
        // again. The qen module is imported on each call to find the Python-visible name.
        return py::make_tuple(py::module_::import("qen").attr("_formula_from_entries"), py::make_tuple(f.entries()));
      })
      .def("__str__", [](const Formula& f) { return qen::CompactFormulaText(f.rec); })
      .def("__repr__", [](const Formula& f) {
        // Text the constructor reads back into the same entries: blanks between entries, and where an entry
        // carries an isotope label every entry with its mass number and count ("12C1 2D1 35Cl3"), since
        // "C D Cl3" or "C 18O" could read otherwise.
        bool labelled = false;
        // An entry counts as labelled when its mass number is nonzero and differs from the
        // element's IntAtWeight, as for 13C; a mass number of 0 means unlabelled.
        for (int k = 1; k <= f.rec.FLeng; ++k)
          labelled |= f.rec.AtWgt[k] != 0 && f.rec.AtWgt[k] != qen::IntAtWeight(f.rec.AtNum[k]);
        // Example: with no labelled entry, the repr is plain text such as Formula('C2 H6 O').
        return "Formula('" + qen::FormulaText(f.rec, labelled ? qen::ivAlways : qen::ivNone, labelled, " ") + "')";
      });

  // Bound directly to find_formulas; a Python None for limit arrives as an empty optional, which
  // means no limit.
  m.def("find_formulas", &find_formulas, py::arg("mass"), py::arg("tolerance") = 0.05,
        py::arg("bounds") = "C0-40 H0-80 N0-10 O0-15", py::arg("exact") = false, py::arg("plausible") = false,
        py::arg("limit") = py::none(),
        R"doc(Every formula within bounds whose mass fits `mass`, as a list of Formula.

bounds: positions such as "C0-40 H0-80 13C0-6 D0-4 N10" (N10 means 0-10), searched in the order written,
the first position slowest, each counting down from its upper bound. exact=False compares nominal masses
(mass rounded); exact=True takes exact masses strictly within `tolerance`. plausible=True keeps formulas with
H + halogens <= 2C + N + 2. limit stops after that many matches. Bad bounds, a mass or tolerance that is not
a finite number raise ValueError.)doc");
}

}  // namespace qenpy
