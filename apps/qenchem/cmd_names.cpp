// qenchem compress / decompress: the compact coding of chemical names, one character per frequent fragment.
#include <iostream>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"

namespace qenchem {
namespace {

struct NameOptions {
  std::string text;
  bool json = false;
};

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), which is the number of code
// points: "é", the bytes C3 A9, counts 1.
std::size_t code_points(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

int print_result(const NameOptions& opt, const std::string& result) {
  if (opt.json) {
    // "characters" counts code points, not bytes, so each compressed fragment in U+0080..U+00FF
    // counts once although UTF-8 takes two bytes for it.
    print_json(json{{"input", opt.text}, {"result", result}, {"characters", code_points(result)}});
  } else {
    std::cout << result + '\n';
  }
  return 0;
}

}  // namespace

void setup_compress(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<NameOptions>();
  auto* cmd = app.add_subcommand("compress", "Shorten a chemical name (lower-cased; each frequent fragment becomes "
                                             "one character U+0080..U+00FF)");
  cmd->add_option("NAME", opt->text, "the name, e.g. Methylbenzoate")->required();
  cmd->add_flag("--json", opt->json, "print one JSON document (input, result, characters)");
  // The callback only stores the work in run; the name is compressed when run is called.
  cmd->callback([opt, &run] { run = [opt] { return print_result(*opt, qen::CompressChemName(opt->text)); }; });
}

void setup_decompress(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<NameOptions>();
  auto* cmd = app.add_subcommand("decompress", "Expand a name shortened by compress (U+0080..U+00FF are codes; "
                                               "other characters stay)");
  cmd->add_option("TEXT", opt->text, "the compressed name")->required();
  cmd->add_flag("--json", opt->json, "print one JSON document (input, result, characters)");
  // The same printing as compress; characters outside the codes pass through unchanged.
  cmd->callback([opt, &run] { run = [opt] { return print_result(*opt, qen::DeCompressChemName(opt->text)); }; });
}

}  // namespace qenchem
