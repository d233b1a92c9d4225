// qenchem search: the records of a structure file that contain a pattern structure.
//
// The pattern is the first record of PATTERN; FILE is read one record at a time, so SD files of any size
// stream through. The library's step trace of the search is switched off unless --trace names a file: opening
// and appending to a file four times per match step would dominate every search.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/structure_input.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {
namespace {

struct SearchOptions {
  std::string pattern;
  std::string file;
  std::string pattern_format;
  std::string format;
  std::string trace;
  bool bonds = false;
  bool aromatic = false;
  bool json = false;
};

// Sends the library's trace lines to one file opened once for the whole run, and switches the trace off
// again when the run ends.
class TraceTo {
 public:
  explicit TraceTo(const std::string& file) {
    if (file.empty()) {
      qen::TCTab::SetSubStrucTraceFile("");
      return;
    }
    out_.open(file, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) throw InputError("cannot write the trace file '" + file + "'");
    qen::TCTab::SetSubStrucTraceHandler([this](const std::string& line) {
      out_ << line << '\n';
    });
  }
  ~TraceTo() {
    qen::TCTab::SetSubStrucTraceHandler({});
    qen::TCTab::SetSubStrucTraceFile("");
  }
  void finish(const std::string& file) {
    if (!out_.is_open()) return;
    out_.flush();
    if (!out_) throw InputError("cannot write the trace file '" + file + "'");
  }

 private:
  std::ofstream out_;
};

void read_pattern(const SearchOptions& opt, qen::TCTab& pattern) {
  StructureInput input(opt.pattern, opt.pattern_format);
  qen::TProps props;
  StructureInput::Record rec;
  if (!input.next(pattern, props, rec)) throw InputError(opt.pattern + ": no structure in the file");
  if (rec.rejected) throw InputError(opt.pattern + ": " + rec.error);
  if (pattern.NAtoms() == 0) throw InputError(opt.pattern + ": the pattern has no atoms");
  if (!rec.ok) std::cerr << "qenchem: " << opt.pattern << ": " << rec.error << "; searching with the structure as read\n";
}

json atoms_of(const qen::AtFlagType& matched, int n) {
  json atoms = json::array();
  for (int i = 1; i <= n; ++i)
    if (matched[i] != 0) atoms.push_back(i);
  return atoms;
}

int run_search(const SearchOptions& opt) {
  if (opt.pattern == "-" && opt.file == "-") {
    std::cerr << "qenchem: PATTERN and FILE cannot both be standard input (see --help)\n";
    return 2;
  }
  qen::TCTab pattern(nullptr);
  read_pattern(opt, pattern);
  StructureInput input(opt.file, opt.format);  // raises before anything is printed
  TraceTo trace(opt.trace);
  ProgressBar bar(input);

  qen::TCTab tab(nullptr);
  qen::TProps props;
  StructureInput::Record rec;
  qen::AtFlagType matched;
  qen::AromaticityType pattern_aromaticity;  // perceived once, for every record
  if (opt.aromatic) pattern.PerceiveAromaticity(pattern_aromaticity);
  auto found = [&] {
    return opt.aromatic ? tab.SearchSubStrucAromatic(pattern, pattern_aromaticity, matched)
                        : tab.SearchSubStruc(pattern, matched, opt.bonds);
  };
  json matches = json::array();
  json errors = json::array();
  int searched = 0, failed = 0;
  while (input.next(tab, props, rec)) {
    ++searched;
    if (!rec.ok) {  // searched as read; a rejected record is an empty table and matches nothing
      ++failed;
      errors.push_back(json{{"index", rec.index}, {"error", rec.error}});
    }
    if (tab.NAtoms() > 0 && found()) {
      json m;
      m["index"] = rec.index;
      m["name"] = tab.StrucName();
      m["atoms"] = atoms_of(matched, tab.NAtoms());
      matches.push_back(std::move(m));
    }
    bar.update(searched);
  }
  trace.finish(opt.trace);

  if (opt.json) {
    json doc;
    doc["pattern"] = opt.pattern;
    doc["file"] = opt.file;
    doc["bonds"] = opt.bonds || opt.aromatic;
    doc["aromatic"] = opt.aromatic;
    doc["searched"] = searched;
    doc["failed"] = failed;
    doc["matches"] = matches;
    doc["errors"] = errors;
    print_json(doc);
    return 0;
  }
  std::string out;
  for (const auto& m : matches) {
    const std::string name = m["name"].get<std::string>();
    out += "record " + std::to_string(m["index"].get<int>()) + ": " + (name.empty() ? "(no name)" : name) + "  atoms";
    for (const auto& a : m["atoms"]) out += " " + std::to_string(a.get<int>());
    out += "\n";
  }
  out += opt.file + ": " + std::to_string(matches.size()) + " of " + std::to_string(searched) +
         (searched == 1 ? " record contains " : " records contain ") + opt.pattern +
         (opt.aromatic ? " (aromatic rings perceived, bond types compared)"
                       : opt.bonds ? " (bond types compared)"
                                   : "") +
         (failed > 0 ? ", " + std::to_string(failed) + " read with errors" : "") + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace

void setup_search(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<SearchOptions>();
  auto* cmd = app.add_subcommand("search", "Find the records of a structure file that contain a pattern structure");
  cmd->add_option("PATTERN", opt->pattern, "pattern structure (its first record); - reads standard input")->required();
  cmd->add_option("FILE", opt->file, "structure file to search (SD files stream); - reads standard input")->required();
  cmd->add_flag("--bonds", opt->bonds, "also compare bond types as drawn (single, double, triple, aromatic)");
  cmd->add_flag("--aromatic", opt->aromatic,
                "perceive aromatic rings in the pattern and every record; an aromatic bond then matches an\n"
                "aromatic bond whatever its Kekule form, other bonds compare as with --bonds");
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->add_option("--trace", opt->trace, "write the search's step trace (four lines per match step) to this file");
  cmd->add_option("--format", opt->format, "format of FILE; default: from the extension, else from the content")
      ->check(CLI::IsMember(format_names()));
  cmd->add_option("--pattern-format", opt->pattern_format, "format of PATTERN; default as for FILE")
      ->check(CLI::IsMember(format_names()));
  cmd->footer(
      "Atoms match by element and by bond count (a pattern atom needs no more bonds than its target atom);\n"
      "hydrogens count only where they are drawn, and charges are not compared. With --bonds an aromatic\n"
      "bond matches only an aromatic bond, not the single or double bond of a Kekule drawing of the ring.\n"
      "Each match lists the record's atoms the pattern was mapped onto, one per pattern atom. A pattern in\n"
      "several pieces (a salt) matches only when every piece is found. The search keeps the first mapping\n"
      "it finds at each atom, so in rare symmetric cases it can miss a match that another choice would have\n"
      "found; it never reports one that is not there.\n"
      "With --aromatic, rings and fused ring systems with 4n + 2 pi electrons are aromatic (benzene, pyridine,\n"
      "pyrrole, furan, thiophene, indole, azulene, 2-pyridone, tropylium; not cyclooctatetraene,\n"
      "cyclopentadiene or benzoquinone): a benzene pattern finds every benzene ring whichever way its double\n"
      "bonds are drawn, and a C=C pattern no longer finds a double bond of an aromatic ring.");
  cmd->callback([opt, &run] { run = [opt] { return run_search(*opt); }; });
}

}  // namespace qenchem
