// qenchem cas: check, format and parse CAS registry numbers.
#include <iostream>
#include <optional>
#include <sstream>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"

namespace qenchem {
namespace {

struct CasOptions {
  std::string input;
  bool json = false;
};

struct CasResult {
  bool valid = false;
  std::optional<std::int32_t> number;  // empty when the input holds no CAS number
};

// A plain integer is the stored form itself (7732185); anything else is read as text (7732-18-5).
CasResult read_cas(const std::string& input) {
  CasResult r;
  const bool plain = !input.empty() && input.find_first_not_of("0123456789") == std::string::npos;
  if (plain) {
    long long value = 0;
    for (char c : input) {
      value = value * 10 + (c - '0');
      if (value > INT32_MAX) return r;  // too long for the 32-bit field: no number, never a wrapped one
    }
    r.number = static_cast<std::int32_t>(value);
    r.valid = qen::CheckCASNr(*r.number);
    return r;
  }
  // The parser writes the number when the text has the CAS form and its digits convert, whatever the check
  // digit says; two different starting values tell whether it did.
  std::int32_t a = 0, b = 1;
  r.valid = qen::ConvertStrToCASNr(input, a);
  qen::ConvertStrToCASNr(input, b);
  if (a == b) r.number = a;
  return r;
}

int run_cas(const CasOptions& opt) {
  const CasResult r = read_cas(opt.input);
  if (opt.json) {
    json doc;
    doc["valid"] = r.valid;
    doc["number"] = r.number ? json(*r.number) : json(nullptr);
    doc["text"] = r.number ? json(qen::FormatCASNr(*r.number)) : json(nullptr);
    print_json(doc);
    return 0;
  }
  std::ostringstream out;
  if (r.number) {
    out << "text    " << qen::FormatCASNr(*r.number) << '\n'
        << "number  " << *r.number << '\n'
        << "valid   " << (r.valid ? "yes" : "no (wrong check digit)") << '\n';
  } else {
    out << "valid   no ('" << opt.input << "' is no CAS number: digits-dd-d, or the digits alone, up to "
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
