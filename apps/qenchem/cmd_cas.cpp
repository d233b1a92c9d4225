// qenchem cas: check, format and parse CAS registry numbers.
#include <iostream>
#include <sstream>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"

namespace qenchem {
namespace {

struct CasOptions {
  std::string input;
  bool json = false;
};

int run_cas(const CasOptions& opt) {
  // The text form (7732-18-5) or the stored form itself (7732185).
  const qen::TCASNrParse r = qen::ParseCASNr(opt.input);
  if (opt.json) {
    json doc;
    doc["valid"] = r.CheckDigitOk;
    doc["number"] = r.Number ? json(*r.Number) : json(nullptr);
    doc["text"] = r.Number ? json(qen::FormatCASNr(*r.Number)) : json(nullptr);
    print_json(doc);
    return 0;
  }
  std::ostringstream out;
  if (r.Number) {
    out << "text    " << qen::FormatCASNr(*r.Number) << '\n'
        << "number  " << *r.Number << '\n'
        << "valid   " << (r.CheckDigitOk ? "yes" : "no (wrong check digit)") << '\n';
  } else {
    out << "valid   no ('" << shown(opt.input) << "' is no CAS number: digits-dd-d, or the digits alone, up to "
        << INT32_MAX << ")\n";
  }
  std::cout << out.str();
  return 0;
}

}  // namespace

void setup_cas(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<CasOptions>();
  auto* cmd = app.add_subcommand("cas", "Check a CAS registry number and show its text form and stored number");
  cmd->add_option("CAS", opt->input, "text form (7732-18-5) or the digits alone (7732185)")->required();
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->callback([opt, &run] { run = [opt] { return run_cas(*opt); }; });
}

}  // namespace qenchem
