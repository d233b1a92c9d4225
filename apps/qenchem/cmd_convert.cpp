// qenchem convert: writes one structure of a file as a molfile, CTab, CONTAB block or MolConnX file.
#include <iostream>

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
};

// The output format from --to, else from OUT's extension.
std::string output_format(const ConvertOptions& opt) {
  if (!opt.to.empty()) return opt.to;
  const auto dot = opt.out.rfind('.');
  std::string ext = dot == std::string::npos ? "" : opt.out.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "mol" || ext == "ctab" || ext == "contab" || ext == "molconnx") return ext;
  if (ext == "mcx") return "molconnx";
  return {};
}

int run_convert(const ConvertOptions& opt) {
  const std::string to = output_format(opt);
  if (to.empty()) {
    std::cerr << "qenchem: cannot tell the output format of '" << opt.out
              << "'; give it with --to (mol, ctab, contab, molconnx)\n";
    return 2;
  }
  OutputFile file(opt.out, {opt.file}, "the output file");  // refuses OUT that names FILE
  StructureInput input(opt.file, opt.format);
  qen::TCTab tab(nullptr);
  qen::TProps props;
  StructureInput::Record rec;
  bool found = false;
  int records = 0;
  while (input.next(tab, props, rec)) {
    records = rec.index;
    if (rec.index == opt.record) {
      found = true;
      break;
    }
  }
  if (!found)
    throw InputError("'" + shown(opt.file) + "' has " + std::to_string(records) +
                     (records == 1 ? " record" : " records") + ", not " + std::to_string(opt.record));
  const std::string where = "record " + std::to_string(opt.record) + " of '" + shown(opt.file) + "'";
  if (!rec.ok && rec.rejected) throw InputError(where + ": " + rec.error);
  if (!rec.ok && opt.strict) throw InputError(where + ": " + rec.error + " (--strict: nothing written)");

  try {
    qen::TextFile out;
    out.Rewrite(file.path());
    if (to == "mol") tab.WriteToMDLMolFile(out, "", "qenchem", 0, "");
    else if (to == "ctab") tab.WriteToMDLCTabFile(out);
    else if (to == "contab") tab.WriteToClearTextFile(out);
    else tab.WriteToMolConnXFile(opt.record, out);
    out.Close();
  } catch (const qen::EInOutError& e) {
    const std::string why = e.what(), sep = ": ";
    const auto cut = why.rfind(sep);  // the system's reason ("No space left on device") after the temporary name
    throw InputError("cannot write '" + shown(opt.out) + "'" + (cut == std::string::npos ? "" : why.substr(cut)));
  }
  file.commit();
  if (!rec.ok) std::cerr << "qenchem: warning: " << where << ": " << printable(rec.error, 300) << "; written as read\n";
  return 0;
}

}  // namespace

void setup_convert(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<ConvertOptions>();
  auto* cmd = app.add_subcommand("convert", "Write one structure of a file as a molfile, CTab, CONTAB block or MolConnX file");
  cmd->add_option("FILE", opt->file, "structure file; - reads standard input")->required();
  cmd->add_option("-o,--output", opt->out, "file to write; - writes standard output")->required();
  cmd->add_option("--format", opt->format, "input format; default: from the extension, else from the content")
      ->check(CLI::IsMember(format_names()));
  cmd->add_option("--to", opt->to, "output format; default: from the extension of the output (.mol, .ctab, .contab, .mcx)")
      ->check(CLI::IsMember({"mol", "ctab", "contab", "molconnx"}));
  cmd->add_option("--record", opt->record, "which record to write (1 = the first)")->check(integer_in(1, 2147483647));
  cmd->add_flag("--strict", opt->strict, "refuse a record the reader reports false for (exit 1, nothing written)");
  cmd->callback([opt, &run] { run = [opt] { return run_convert(*opt); }; });
}

}  // namespace qenchem
