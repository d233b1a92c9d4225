// qenchem search: the records of a structure file that contain a pattern structure.
//
// The pattern is the first record of PATTERN; FILE is read one record at a time, so SD files of any size
// stream through, read on a thread of their own while the records before are searched. The library's step
// trace of the search is switched off unless --trace names a file: opening and appending to a file four times
// per match step would dominate every search.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/read_ahead.h"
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
  std::string sdf_out;  // matching records copied whole into this SD file
  std::string shard;    // "K/N", or empty for the whole file
  bool bonds = false;
  bool aromatic = false;
  bool json = false;
};

// Sends the library's trace lines to one file opened once for the whole run (a temporary file until the run
// ends, see OutputFile), and switches the trace off again when the run ends.
class TraceTo {
 public:
  TraceTo(const std::string& file, const std::vector<std::string>& inputs) {
    if (file.empty()) {
      qen::TCTab::SetSubStrucTraceFile("");
      return;
    }
    file_ = std::make_unique<OutputFile>(file, inputs, "the trace file");
    out_.open(file_->path(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out_) throw InputError("cannot write the trace file '" + shown(file) + "'");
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
    out_.close();
    if (!out_) throw InputError("cannot write the trace file '" + shown(file) + "'");
    file_->commit();
  }

 private:
  std::unique_ptr<OutputFile> file_;
  std::ofstream out_;
};

// What the search made of one record.
struct Searched {
  bool found = false;
  qen::AtFlagType matched{};
};

void read_pattern(const SearchOptions& opt, qen::TCTab& pattern) {
  qen::StructureReader input = open_structures(opt.pattern, opt.pattern_format);
  qen::StructRecord rec;
  const std::string name = shown(opt.pattern);
  if (!input.next(pattern, rec)) throw InputError(name + ": no structure in the file");
  if (rec.rejected) throw InputError(name + ": " + rec.error);
  if (pattern.NAtoms() == 0) throw InputError(name + ": the pattern has no atoms");
  if (!rec.ok) std::cerr << "qenchem: " << name << ": " << printable(rec.error, 300) << "; searching with the structure as read\n";
}

// Text as a JSON string (invalid UTF-8, say a Latin-1 name, is replaced, never fatal).
std::string json_string(const std::string& s) {
  return json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Read errors of the records, kept aside in a temporary file while the matches stream out, and written after
// them: memory stays flat however many records fail.
class ErrorSpill {
 public:
  ErrorSpill() : file_(std::tmpfile()) {
    if (!file_) throw InputError("cannot make a temporary file for the read errors");
  }
  ~ErrorSpill() { std::fclose(file_); }
  void add(const std::string& item) {
    if (std::fwrite(item.data(), 1, item.size(), file_) != item.size())
      throw InputError("cannot write the temporary file of read errors");
  }
  // Copies everything added to standard output.
  void copy_out() {
    std::rewind(file_);
    char buf[1 << 16];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) write_stdout(std::string_view(buf, n));
    if (std::ferror(file_)) throw InputError("cannot read back the temporary file of read errors");
  }

 private:
  std::FILE* file_;
};

int run_search(const SearchOptions& opt) {
  if (opt.pattern == "-" && opt.file == "-") {
    std::cerr << "qenchem: PATTERN and FILE cannot both be standard input (see --help)\n";
    return 2;
  }
  if (opt.sdf_out == "-") {
    std::cerr << "qenchem: --sdf-out - would mix the records with the report; name a file (see --help)\n";
    return 2;
  }
  TraceTo trace(opt.trace, {opt.pattern, opt.file});  // refuses a trace that would replace an input
  std::optional<OutputFile> hits_file;
  std::ofstream hits;
  if (!opt.sdf_out.empty()) {
    hits_file.emplace(opt.sdf_out, std::vector<std::string>{opt.pattern, opt.file}, "the --sdf-out file");
    hits.open(hits_file->path(), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!hits) throw InputError("cannot write '" + shown(opt.sdf_out) + "'");
  }
  qen::TCTab pattern(nullptr);
  read_pattern(opt, pattern);
  // Records cut by their "$$$$" lines: both threads read (see ReadAhead), unless a trace asks for one thread.
  // Raises before anything is printed.
  qen::StructureReader input =
      open_structures(opt.file, opt.format, opt.shard, !opt.sdf_out.empty(), opt.trace.empty());
  ProgressBar bar(input);

  // The pattern's graph and what a record must hold to contain it are worked out once, for every record.
  const qen::SubstructurePattern prepared = [&] {
    if (!opt.aromatic) return qen::SubstructurePattern(pattern, opt.bonds);
    qen::AromaticityType pattern_aromaticity;
    pattern.PerceiveAromaticity(pattern_aromaticity);
    return qen::SubstructurePattern(pattern, pattern_aromaticity);
  }();
  // The search of one record; it reads the pattern and its own record only, so it may run on either thread.
  auto search_one = [&](ReadAhead<Searched>::Slot& s) {
    s.result.found = s.tab.NAtoms() > 0 && s.tab.SearchSubStruc(prepared, s.result.matched);
  };
  std::optional<ErrorSpill> errors;
  if (opt.json) errors.emplace();
  // Matches are written as they are found (in blocks of 64 KiB), the JSON document growing inside "matches".
  std::string out;
  if (opt.json)
    out = "{\n  \"pattern\": " + json_string(opt.pattern) + ",\n  \"file\": " + json_string(opt.file) +
          ",\n  \"bonds\": " + (opt.bonds || opt.aromatic ? "true" : "false") +
          ",\n  \"aromatic\": " + (opt.aromatic ? "true" : "false") + ",\n  \"matches\": [";
  int searched = 0, failed = 0, found = 0;
  auto report = [&](const qen::TCTab& tab, const qen::StructRecord& rec, const Searched& result) {
    const qen::AtFlagType& matched = result.matched;
    ++searched;
    if (!rec.ok) {  // searched as read; a rejected record is an empty table and matches nothing
      ++failed;
      if (opt.json)
        errors->add(std::string(failed == 1 ? "\n" : ",\n") + "    {\"index\": " + std::to_string(rec.index) +
                    ", \"error\": " + json_string(rec.error) + "}");
    }
    if (result.found) {
      ++found;
      if (hits_file) hits << rec.text;
      const std::string name = tab.StrucName();
      const bool offset = !opt.shard.empty();
      if (opt.json) {
        out += found == 1 ? "\n" : ",\n";
        out += "    {\"index\": " + std::to_string(rec.index) +
               (offset ? ", \"offset\": " + std::to_string(rec.offset) : std::string()) + ", \"name\": " + json_string(name) + ", \"atoms\": [";
        bool first = true;
        for (int i = 1; i <= tab.NAtoms(); ++i)
          if (matched[i] != 0) out += (first ? "" : ", ") + std::to_string(i), first = false;
        out += "]}";
      } else {
        out += "record " + std::to_string(rec.index) +
               (offset ? " (offset " + std::to_string(rec.offset) + ")" : std::string()) + ": " + (name.empty() ? "(no name)" : printable(name)) + "  atoms";
        for (int i = 1; i <= tab.NAtoms(); ++i)
          if (matched[i] != 0) out += " " + std::to_string(i);
        out += "\n";
      }
      if (out.size() >= (1u << 16)) {
        write_stdout(out);
        out.clear();
      }
    }
    bar.update(searched);
  };
  if (opt.trace.empty()) {
    // Reading and searching overlap: the records are read on a thread of their own (see ReadAhead).
    ReadAhead<Searched> records(input, search_one);
    while (const auto* s = records.next()) report(s->tab, s->rec, s->result);
  } else {
    // The trace follows one search after the other, in file order: one thread.
    ReadAhead<Searched>::Slot s;
    while (input.next(s.tab, s.rec)) {
      search_one(s);
      report(s.tab, s.rec, s.result);
    }
  }
  trace.finish(opt.trace);
  if (hits_file) {
    hits.close();
    if (!hits) throw InputError("cannot write '" + shown(opt.sdf_out) + "'");
    hits_file->commit();
  }

  if (opt.json) {
    out += found > 0 ? "\n  ],\n  \"errors\": [" : "],\n  \"errors\": [";
    write_stdout(out);
    errors->copy_out();
    out = failed > 0 ? "\n  ]" : "]";
    out += ",\n  \"searched\": " + std::to_string(searched) + ",\n  \"failed\": " + std::to_string(failed) + "\n}\n";
    write_stdout(out);
    return 0;
  }
  out += shown(opt.file) + ": " + std::to_string(found) + " of " + std::to_string(searched) +
         (searched == 1 ? " record contains " : " records contain ") + shown(opt.pattern) +
         (opt.aromatic ? " (aromatic rings perceived, bond types compared)"
                       : opt.bonds ? " (bond types compared)"
                                   : "") +
         (failed > 0 ? ", " + std::to_string(failed) + " read with errors" : "") + "\n";
  write_stdout(out);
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
  cmd->add_option("--sdf-out", opt->sdf_out,
                 "write every matching record whole (data items included) to this SD file, byte for byte as in FILE");
  cmd->add_option("--shard", opt->shard, "K/N: only the records of an SD, SMILES, CSV or TSV file that start in the K-th of N equal "
                                         "byte ranges (each match then carries its byte offset)");
  cmd->add_option("--trace", opt->trace, "write the search's step trace (four lines per match step) to this file");
  cmd->add_option("--format", opt->format, "format of FILE; default: from the extension, else from the content")
      ->check(CLI::IsMember(qen::StructFormatNames()));
  cmd->add_option("--pattern-format", opt->pattern_format, "format of PATTERN; default as for FILE")
      ->check(CLI::IsMember(qen::StructFormatNames()));
  cmd->footer(
      "Atoms match by element and by bond count (a pattern atom needs no more bonds than its target atom);\n"
      "hydrogens count only where they are drawn, and charges are not compared. With --bonds an aromatic\n"
      "bond matches only an aromatic bond, not the single or double bond of a Kekule drawing of the ring.\n"
      "Each match lists the record's atoms the pattern was mapped onto, one per pattern atom. A pattern in\n"
      "several pieces (a salt) matches only when every piece is found. Where the first choices lead to a\n"
      "dead end the search tries the others, so it finds every record that holds the pattern.\n"
      "With --aromatic, rings and fused ring systems with 4n + 2 pi electrons are aromatic (benzene, pyridine,\n"
      "pyrrole, furan, thiophene, indole, azulene, 2-pyridone, tropylium; not cyclooctatetraene,\n"
      "cyclopentadiene or benzoquinone): a benzene pattern finds every benzene ring whichever way its double\n"
      "bonds are drawn, and a C=C pattern no longer finds a double bond of an aromatic ring.");
  cmd->callback([opt, &run] { run = [opt] { return run_search(*opt); }; });
}

}  // namespace qenchem
