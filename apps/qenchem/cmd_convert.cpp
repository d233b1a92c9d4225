// qenchem convert: writes one structure of a file as a molfile, CTab, CONTAB block or MolConnX file.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/structure_input.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {
namespace {

struct ConvertOptions {
  std::string file;
  std::string out;
  std::string format;
  std::string to;
  int record = 1;
  bool strict = false;
  bool all = false;
  std::string shard;  // "K/N" with --all, or empty for the whole file
};

// The output format from --to, else from OUT's extension.
std::string output_format(const ConvertOptions& opt) {
  if (!opt.to.empty()) return opt.to;
  const auto dot = opt.out.rfind('.');
  std::string ext = dot == std::string::npos ? "" : opt.out.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mol" || ext == "ctab" || ext == "contab" || ext == "molconnx") return ext;
  if (ext == "mcx") return "molconnx";
  if (ext == "smi" || ext == "smiles") return "smiles";
  return {};
}

// A SMILES file's line: the canonical SMILES, a blank and the name (line breaks and tabs in it as blanks).
void write_smiles_line(const qen::TCTab& tab, qen::TextFile& out) {
  std::string line = tab.WriteToSMILES(true);
  std::string name = tab.StrucName();
  for (auto& c : name)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  const auto first = name.find_first_not_of(' ');
  if (first != std::string::npos) line += ' ' + name.substr(first);
  out.WriteLn(line);
}

// The table to write as a molfile: a structure without coordinates (read from SMILES, say) laid out in 2-D
// first, in `scratch`, so that the file draws as the structure.
const qen::TCTab& laid_out(const qen::TCTab& tab, qen::TCTab& scratch) {
  if (tab.NAtoms() < 2 || tab.GetCoordsPresent()) return tab;
  scratch.CopyFrom(tab);
  scratch.Ensure2DCoords();
  return scratch;
}

// Writes one structure in the chosen format; an output error names OUT, with the system's reason.
void write_structure(const qen::TCTab& given, const std::string& to, int index, qen::TextFile& out) {
  qen::TCTab scratch(nullptr);
  const qen::TCTab& tab = to == "smiles" ? given : laid_out(given, scratch);
  if (to == "mol") tab.WriteToMDLMolFile(out, "", "qenchem", 0, "");
  else if (to == "ctab") tab.WriteToMDLCTabFile(out);
  else if (to == "contab") tab.WriteToClearTextFile(out);
  else if (to == "smiles") write_smiles_line(tab, out);
  else tab.WriteToMolConnXFile(index, out);
}

[[noreturn]] void write_failed(const std::string& target, const qen::EInOutError& e) {
  const std::string why = e.what(), sep = ": ";
  const auto cut = why.rfind(sep);  // the system's reason ("No space left on device") after the temporary name
  throw InputError("cannot write '" + shown(target) + "'" + (cut == std::string::npos ? "" : why.substr(cut)));
}

// --all: every record that reads, into one SD file or one file per record in a folder. A rejected record is
// reported and skipped (exit 1 after the others are written); with --strict a record read with errors stops
// the run before anything is written.
int run_convert_all(const ConvertOptions& opt) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const bool folder = fs::is_directory(opt.out, ec) || (!opt.out.empty() && opt.out.back() == '/');
  std::string to = opt.to;
  bool smiles_file = false;  // one SMILES a line instead of SD records
  if (!folder) {
    std::string ext = fs::path(opt.out).extension().string();
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    smiles_file = ext == ".smi" || ext == ".smiles" || (opt.out == "-" && to == "smiles");
    if (ext != ".sdf" && ext != ".sd" && opt.out != "-" && !smiles_file) {
      std::cerr << "qenchem: convert --all writes an SD file (.sdf), a SMILES file (.smi) or a folder, not '"
                << shown(opt.out) << "'\n";
      return 2;
    }
  } else if (to.empty()) {
    to = "mol";
  }
  std::optional<OutputFile> sd_file;
  qen::TextFile sd_out;
  if (!folder) {
    sd_file.emplace(opt.out, std::vector<std::string>{opt.file}, "the output file");  // refuses OUT that names FILE
  } else {
    fs::create_directories(opt.out, ec);
    if (ec) throw InputError("cannot make the folder '" + shown(opt.out) + "': " + ec.message());
  }
  qen::StructureReader input = open_structures(opt.file, opt.format, opt.shard);
  if (sd_file) {
    try {
      sd_out.Rewrite(sd_file->path());
    } catch (const qen::EInOutError& e) {
      write_failed(opt.out, e);
    }
  }
  std::vector<std::unique_ptr<OutputFile>> files;  // a folder's files, moved into place once all are written
  qen::TCTab tab(nullptr), scratch(nullptr);
  qen::StructRecord rec;
  int skipped = 0;
  while (input.next(tab, rec)) {
    const std::string where = "record " + std::to_string(rec.index) +
                              (rec.offset >= 0 ? " (offset " + std::to_string(rec.offset) + ")" : std::string()) +
                              " of '" + shown(opt.file) + "'";
    if (rec.rejected) {
      std::cerr << "qenchem: " << where << ": " << printable(rec.error, 300) << "; skipped\n";
      ++skipped;
      continue;
    }
    if (!rec.ok && opt.strict) throw InputError(where + ": " + rec.error + " (--strict: nothing written)");
    if (!rec.ok) std::cerr << "qenchem: warning: " << where << ": " << printable(rec.error, 300) << "; written as read\n";
    if (sd_file) {
      try {
        if (smiles_file)
          write_smiles_line(tab, sd_out);
        else
          laid_out(tab, scratch).WriteToMDLSDFile(sd_out, rec.items, "qenchem");  // every data item, in order
      } catch (const qen::EInOutError& e) {
        write_failed(opt.out, e);
      }
      continue;
    }
    // A shard's files are named by the record's byte offset, which is unique in the whole file, so the folders
    // of all shards merge without one file overwriting another; a whole file's by the record index.
    const bool by_offset = !opt.shard.empty() && rec.offset >= 0;
    std::string name = std::to_string(by_offset ? rec.offset : rec.index);
    const std::size_t width = by_offset ? 12 : 6;
    name = std::string(name.size() < width ? width - name.size() : 0, '0') + name + "." + (to == "molconnx" ? "mcx" : to == "smiles" ? "smi" : to);
    const std::string target = (fs::path(opt.out) / name).string();
    files.push_back(std::make_unique<OutputFile>(target, std::vector<std::string>{opt.file}, "the output file"));
    try {
      qen::TextFile out;
      out.Rewrite(files.back()->path());
      write_structure(tab, to, rec.index, out);
      out.Close();
    } catch (const qen::EInOutError& e) {
      write_failed(target, e);
    }
  }
  if (sd_file) {
    try {
      sd_out.Close();
    } catch (const qen::EInOutError& e) {
      write_failed(opt.out, e);
    }
    sd_file->commit();
  }
  for (auto& f : files) f->commit();
  return skipped > 0 ? 1 : 0;
}

int run_convert(const ConvertOptions& opt) {
  if (opt.all) return run_convert_all(opt);
  if (!opt.shard.empty()) {
    std::cerr << "qenchem: --shard goes with --all (see --help)\n";
    return 2;
  }
  const std::string to = output_format(opt);
  if (to.empty()) {
    std::cerr << "qenchem: cannot tell the output format of '" << opt.out
              << "'; give it with --to (mol, ctab, contab, molconnx, smiles)\n";
    return 2;
  }
  OutputFile file(opt.out, {opt.file}, "the output file");  // refuses OUT that names FILE
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  const std::string where = read_record(opt.file, opt.format, opt.record, tab, rec);
  if (!rec.ok && rec.rejected) throw InputError(where + ": " + rec.error);
  if (!rec.ok && opt.strict) throw InputError(where + ": " + rec.error + " (--strict: nothing written)");

  try {
    qen::TextFile out;
    out.Rewrite(file.path());
    write_structure(tab, to, opt.record, out);
    out.Close();
  } catch (const qen::EInOutError& e) {
    write_failed(opt.out, e);
  }
  file.commit();
  if (!rec.ok) std::cerr << "qenchem: warning: " << where << ": " << printable(rec.error, 300) << "; written as read\n";
  return 0;
}

}  // namespace

void setup_convert(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<ConvertOptions>();
  auto* cmd = app.add_subcommand("convert", "Write one structure of a file as a molfile, CTab, CONTAB block, MolConnX file or SMILES");
  cmd->add_option("FILE", opt->file, "structure file; - reads standard input")->required();
  cmd->add_option("-o,--output", opt->out, "file to write; - writes standard output")->required();
  cmd->add_option("--format", opt->format, "input format; default: from the extension, else from the content")
      ->check(CLI::IsMember(qen::StructFormatNames()));
  cmd->add_option("--to", opt->to, "output format; default: from the extension of the output (.mol, .ctab, .contab, "
                                   ".mcx, .smi)")
      ->check(CLI::IsMember({"mol", "ctab", "contab", "molconnx", "smiles"}));
  auto* record = cmd->add_option("--record", opt->record, "which record to write (1 = the first)")
                     ->check(integer_in(1, 2147483647));
  auto* all = cmd->add_flag("--all", opt->all,
                             "write every record that reads: OUT.sdf gets them as one SD file (every data\n"
                             "item included), OUT.smi one canonical SMILES and name a line, a folder one file per\n"
                             "record, 000001.mol, ... by record index (with --shard: by the record's byte offset\n"
                             "in FILE, 000000004711.mol, so the folders of all shards can be merged)");
  record->excludes(all);
  cmd->add_option("--shard", opt->shard, "K/N with --all: only the records of an SD, SMILES, CSV or TSV file that start in the K-th of N "
                                         "equal byte ranges; a folder's files are named by byte offset, unique across shards");
  cmd->add_flag("--strict", opt->strict, "refuse a record the reader reports false for (exit 1, nothing written)");
  cmd->callback([opt, &run] { run = [opt] { return run_convert(*opt); }; });
}

}  // namespace qenchem
