// qenchem edx: characteristic X-ray lines of one element, or every line in an energy window.
#include <iostream>
#include <sstream>
#include <vector>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/element_arg.h"
#include "cdata/QEN_CData.h"

namespace qenchem {
namespace {

struct EdxOptions {
  std::string element;
  std::vector<double> window;  // LOW HIGH, keV
  bool json = false;
};

// The series a line of the window belongs to, looked up in its element's own lines.
const char* series_of(std::int32_t z, double energy) {
  double k = 0, l = 0, m = 0;
  qen::GetEDXLines(z, k, l, m);
  return energy == k ? "K" : energy == l ? "L" : "M";
}

int run_element_lines(const EdxOptions& opt) {
  const std::int32_t z = element_from_arg(opt.element);
  double k = 0, l = 0, m = 0;
  const std::int32_t count = qen::GetEDXLines(z, k, l, m);
  if (count < 0)
    throw InputError("no EDX lines for " + qen::CElemSymb(z) + " (Z " + std::to_string(z) +
                     "): the line table covers Be to U (4..92)");
  if (opt.json) {
    print_json(json{{"Z", z}, {"symbol", qen::CElemSymb(z)}, {"K", k}, {"L", l}, {"M", m}, {"count", count}});
    return 0;
  }
  std::ostringstream out;
  out << qen::CElemSymb(z) << " (Z " << z << "), keV:  K " << energy_or_dash(k) << "  L " << energy_or_dash(l)
      << "  M " << energy_or_dash(m) << '\n';
  std::cout << out.str();
  return 0;
}

int run_window(const EdxOptions& opt) {
  qen::TDoubleArray energies;
  qen::TIntArray atoms;
  const std::int32_t n = qen::GetEDXLines(opt.window[0], opt.window[1], energies, atoms);
  if (opt.json) {
    json lines = json::array();
    for (std::int32_t i = 0; i < n; ++i) {
      const auto z = atoms[static_cast<std::size_t>(i)];
      const double e = energies[static_cast<std::size_t>(i)];
      lines.push_back(json{{"energy", e}, {"Z", z}, {"symbol", qen::CElemSymb(z)}, {"series", series_of(z, e)}});
    }
    print_json(json{{"lines", lines}, {"count", n}});
    return 0;
  }
  std::ostringstream out;
  out << n << (n == 1 ? " line" : " lines") << " from " << format_double(opt.window[0]) << " to "
      << format_double(opt.window[1]) << " keV\n";
  for (std::int32_t i = 0; i < n; ++i) {
    const auto z = atoms[static_cast<std::size_t>(i)];
    const double e = energies[static_cast<std::size_t>(i)];
    out << "  " << format_double(e) << "  " << qen::CElemSymb(z) << ' ' << series_of(z, e) << "  (Z " << z << ")\n";
  }
  std::cout << out.str();
  return 0;
}

}  // namespace

void setup_edx(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<EdxOptions>();
  auto* cmd = app.add_subcommand("edx", "EDX line energies (keV) of an element, or all lines in an energy window");
  auto* element = cmd->add_option("Z", opt->element, "atomic number (29) or symbol (Cu) of an element, Be..U");
  auto* window = cmd->add_option("--window", opt->window, "all lines with LOW <= energy <= HIGH, in keV")
                     ->expected(2)
                     ->type_name("LOW HIGH")
                     ->check(decimal_in(0, 1000));
  element->excludes(window);
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->callback([opt, element, window, &run] {
    if (element->count() == 0 && window->count() == 0)
      throw CLI::ValidationError("edx", "give an element or --window LOW HIGH");
    if (window->count() > 0 && opt->window[0] > opt->window[1])
      throw CLI::ValidationError("--window", "LOW " + format_double(opt->window[0]) + " is above HIGH " +
                                                 format_double(opt->window[1]));
    if (window->count() > 0)
      run = [opt] { return run_window(*opt); };
    else
      run = [opt] { return run_element_lines(*opt); };
  });
}

}  // namespace qenchem
