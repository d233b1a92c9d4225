// qenchem element: everything the element table holds about one element.
#include <iostream>
#include <sstream>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/element_arg.h"
#include "cdata/QEN_CData.h"

namespace qenchem {
namespace {

struct ElementOptions {
  std::string element;
  bool json = false;
};

json edx_keys(std::int32_t z) {
  double k = 0, l = 0, m = 0;
  if (qen::GetEDXLines(z, k, l, m) < 0) return nullptr;  // no line table outside Be..U
  return json{{"K", k}, {"L", l}, {"M", m}};
}

int run_element(const ElementOptions& opt) {
  const std::int32_t z = element_from_arg(opt.element);
  std::int32_t column = 0, row = 0;
  qen::PerSysCoord(z, column, row);

  if (opt.json) {
    json doc;
    doc["Z"] = z;
    doc["symbol"] = qen::CElemSymb(z);
    doc["name"] = qen::CElemName(z);
    doc["nominal_mass"] = qen::IntAtWeight(z);
    doc["exact_mass"] = qen::ExactAtWeight(z);
    doc["average_weight"] = qen::ChemAtWeight(z);
    doc["vdw_radius"] = qen::VDWRadius(z);
    doc["column"] = column;
    doc["row"] = row;
    doc["outer_electrons"] = qen::NumOuterElectrons(z);
    doc["short_config"] = qen::ShortElectronConfig(z);
    doc["full_config"] = qen::FullElectronConfig(z);
    doc["edx"] = edx_keys(z);
    print_json(doc);
    return 0;
  }

  const auto or_none = [](double v, const char* unit) {
    return v > 0 ? format_double(v) + unit : std::string("none in the table");
  };
  std::ostringstream out;
  out << qen::CElemSymb(z) << "  " << qen::CElemName(z) << "  (Z " << z << ")\n"
      << "nominal mass     " << qen::IntAtWeight(z) << '\n'
      << "exact mass       " << format_double(qen::ExactAtWeight(z)) << " u\n"
      << "average weight   " << or_none(qen::ChemAtWeight(z), " u") << '\n'
      << "vdW radius       " << or_none(qen::VDWRadius(z), " A") << '\n'
      << "periodic table   column " << column << ", row " << row << " (counted from 0)\n"
      << "outer electrons  " << qen::NumOuterElectrons(z) << '\n'
      << "configuration    " << qen::ShortElectronConfig(z) << '\n'
      << "                 " << qen::FullElectronConfig(z) << '\n';
  double k = 0, l = 0, m = 0;
  if (qen::GetEDXLines(z, k, l, m) >= 0)
    out << "EDX lines (keV)  K " << energy_or_dash(k) << "  L " << energy_or_dash(l) << "  M " << energy_or_dash(m)
        << '\n';
  std::cout << out.str();
  return 0;
}

}  // namespace

void setup_element(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<ElementOptions>();
  auto* cmd = app.add_subcommand("element", "Look up an element: masses, radius, periodic-table place, "
                                            "electron configuration, EDX lines");
  cmd->add_option("ELEMENT", opt->element, "symbol as written (Fe; case matters) or atomic number (26)")
      ->required();
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->callback([opt, &run] { run = [opt] { return run_element(*opt); }; });
}

}  // namespace qenchem
