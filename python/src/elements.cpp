// Element data, EDX lines, CAS numbers and compressed chemical names.
#include "cdata/QEN_CData.h"
#include "python/src/qenpy.h"

namespace qenpy {

// Registers the element, EDX and CAS functions on m; the names with a leading underscore return
// raw dicts or pairs.
void bind_elements(py::module_& m) {
  // ---- element data ----
  m.def("_element", [](int z) {
    // Gathers every per-element value for atomic number z in one dict; z reaches each lookup as
    // given, with no range check here.
    py::dict d;
    d["Z"] = z;
    d["symbol"] = qen::CElemSymb(z);
    d["name"] = qen::CElemName(z);
    d["nominal_mass"] = qen::IntAtWeight(z);
    d["exact_mass"] = qen::ExactAtWeight(z);
    d["average_weight"] = qen::ChemAtWeight(z);
    d["vdw_radius"] = qen::VDWRadius(z);
    // PerSysCoord fills col and row through references; they start at 0, so the dict holds 0 for
    // any coordinate the call leaves unwritten.
    int col = 0, row = 0;
    qen::PerSysCoord(z, col, row);
    d["column"] = col;
    d["row"] = row;
    d["outer_electrons"] = qen::NumOuterElectrons(z);
    d["short_config"] = qen::ShortElectronConfig(z);
    d["full_config"] = qen::FullElectronConfig(z);
    double k = 0, l = 0, mm = 0;
    // A negative return from GetEDXLines means there is no line data, and edx becomes None;
    // otherwise the three energies go into a nested dict under K, L and M.
    if (qen::GetEDXLines(z, k, l, mm) >= 0) d["edx"] = py::dict(py::arg("K") = k, py::arg("L") = l, py::arg("M") = mm);
    else d["edx"] = py::none();
    return d;
  });
  m.def("atomic_number", [](const std::string& s) { return qen::AtomicNumber(s); }, py::arg("symbol"),
        "Atomic number of an element symbol (exact case), 0 when no element has it.");
  m.def("edx_window", [](double lo, double hi) {
    qen::TDoubleArray e;
    qen::TIntArray z;
    // This overload fills the parallel arrays e and z and returns how many entries it filled; only
    // the first n of each are paired.
    const int n = qen::GetEDXLines(lo, hi, e, z);
    std::vector<std::pair<double, int>> out;
    for (int i = 0; i < n; ++i) out.emplace_back(e[static_cast<std::size_t>(i)], z[static_cast<std::size_t>(i)]);
    return out;
  }, py::arg("low"), py::arg("high"), "EDX lines (energy in keV, atomic number) with low <= energy <= high, by energy.");

  // ---- CAS numbers and names ----
  m.def("check_cas", [](std::int32_t n) { return qen::CheckCASNr(n); }, py::arg("number"),
        "True when the CAS number (digits without hyphens, check digit last) has a right check digit.");
  m.def("format_cas", [](std::int32_t n) { return qen::FormatCASNr(n); }, py::arg("number"),
        "Text form of a CAS number: 7732185 -> '7732-18-5'.");
  // The success flag and the number come back together, so a failed conversion reaches Python as
  // (False, n) rather than as an exception.
  m.def("_parse_cas", [](const std::string& t) {
    std::int32_t n = 0;
    const bool ok = qen::ConvertStrToCASNr(t, n);
    return std::make_pair(ok, n);
  });
  // text() decodes the result as UTF-8 with replacement, so bytes that are not valid UTF-8 become
  // U+FFFD instead of raising.
  m.def("compress_name", [](const std::string& s) { return text(qen::CompressChemName(s)); }, py::arg("name"),
        "Compresses a chemical name (lower case, common fragments replaced by one character each).");
  m.def("decompress_name", [](const std::string& s) { return text(qen::DeCompressChemName(s)); }, py::arg("text"),
        "Expands a name compressed by compress_name.");
}

}  // namespace qenpy
