// qenchem info: what each record of a structure file holds.
//
// Records are read (on a thread of their own, a few batches ahead), described, written and forgotten, so memory
// does not grow with the file. With --json the document is written as it grows (records one by one inside the
// "records" array): one JSON document, never held whole in memory, for SD files of any number of records.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/info_record.h"
#include "apps/qenchem/number_text.h"
#include "apps/qenchem/plain_text.h"
#include "apps/qenchem/read_ahead.h"
#include "apps/qenchem/structure_input.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {
namespace {

struct InfoOptions {
  std::string file;
  std::string format;
  bool json = false;
  bool jsonl = false;
  std::string shard;  // "K/N", or empty for the whole file
  bool inchi = false;
  bool smiles = false;
};

// The record's data items are taken into r, not copied: the reader fills them anew for the next record.
void describe(qen::TCTab& tab, qen::StructRecord& rec, InfoRecord& r) {
  r.index = rec.index;
  r.offset = rec.offset;
  r.ok = rec.ok;
  r.error = rec.ok ? std::string() : rec.error;
  qen::DescribeStructure(tab, rec.props, std::move(rec.items), r);
  if (r.inchi_wanted) {
    const qen::InChIResult id = tab.CalcInChI();
    r.inchi = id.inchi;
    r.inchikey = id.key;
    r.inchi_message = id.message;
  }
}

void append_int(std::string& out, long long v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, static_cast<std::size_t>(res.ptr - buf));
}

// ---- for people: "record N: name", then one line per key ----

// Writes into a string through a pointer: each piece first makes room for itself (the string grows in large
// steps and is cut to the text written at the end), so most pieces are one bounds test and a copy. The
// smallest pieces are always inlined: a key or text known where it is written is then copied by its size.
class TextOut {
 public:
  explicit TextOut(std::string& s) : s_(s), n_(s.size()) {}
  ~TextOut() { s_.resize(n_); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  [[gnu::always_inline]] void put(char c) {
    room(1);
    s_[n_++] = c;
  }
  [[gnu::always_inline]] void put(std::string_view v) {
    room(v.size());
    std::memcpy(s_.data() + n_, v.data(), v.size());
    n_ += v.size();
  }
  [[gnu::always_inline]] void put_int(long long v) {
    room(24);
    char* at = s_.data() + n_;
    n_ += static_cast<std::size_t>(std::to_chars(at, at + 24, v).ptr - at);
  }
  // Text from the file as people read it (printable): plain printable ASCII, nearly always, goes in as it is.
  void put_printable(std::string_view v) {
    if (plain_text(v, false))
      put(v);
    else
      put(printable(v));
  }
  // A double with a fixed number of decimals, as weight_text and exact_mass_text write it.
  void put_fixed(double v, int places) {
    room(400);
    char* at = s_.data() + n_;
    if (const std::size_t written = fixed_text(v, places, at); written != 0) {  // any mass of a molecule
      n_ += written;
      return;
    }
    const auto res = std::to_chars(at, at + 400, v, std::chars_format::fixed, places);
    if (res.ec == std::errc())
      n_ += static_cast<std::size_t>(res.ptr - at);
    else
      put(places == 5 ? weight_text(v) : exact_mass_text(v));
  }
  // People read ten significant digits ("46.06952"); --json keeps every digit of the double.
  // (to_chars with a precision writes what printf's "%.10g" writes, without the locale and format parsing.)
  // v is the number read from `text`; a text of at most ten significant digits (nearly every value in a
  // file) gives those very digits, so they are written from the text without converting v back.
  void put_readable(double v, std::string_view text) {
    room(64);
    char* at = s_.data() + n_;
    const std::size_t written = g10_from_decimal(text, at);
    n_ += written != 0 ? written
                       : static_cast<std::size_t>(std::to_chars(at, at + 64, v, std::chars_format::general, 10).ptr - at);
  }
  // Text as a JSON string. Plain printable ASCII is written as it is; anything else (quotes, control
  // characters, non-ASCII, invalid UTF-8 such as a Latin-1 name) goes through the JSON library, which escapes
  // and replaces.
  void put_json_string(std::string_view v) {
    if (plain_text(v, true)) {
      room(v.size() + 2);
      char* at = s_.data() + n_;
      at[0] = '"';
      std::memcpy(at + 1, v.data(), v.size());
      at[v.size() + 1] = '"';
      n_ += v.size() + 2;
    } else {
      put(json(std::string(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }
  // Doubles as the JSON library writes them: the shortest text that reads back as the same double ("46.0"
  // keeps its point, infinities become null). The library's own conversion, which its dump calls for a
  // double, without a JSON value, a serializer and a string made for each number.
  void put_json_number(double v) {
    if (!std::isfinite(v)) {
      put("null");
      return;
    }
    room(64);
    char* at = s_.data() + n_;
    n_ += static_cast<std::size_t>(nlohmann::detail::to_chars(at, at + 64, v) - at);
  }
  // Starts the line of a key: the key in a column of 18, then its value. Keys are at most 18 characters, and
  // one that fills the column gets one blank.
  [[gnu::always_inline]] void key(std::string_view k) {
    const std::size_t pad = k.size() < 18 ? 18 - k.size() : 1;
    room(2 + k.size() + pad);
    char* at = s_.data() + n_;
    at[0] = ' ';
    at[1] = ' ';
    std::memcpy(at + 2, k.data(), k.size());
    std::memset(at + 2 + k.size(), ' ', pad);
    n_ += 2 + k.size() + pad;
  }
  [[gnu::always_inline]] void int_line(std::string_view k, long long v) {
    key(k);
    put_int(v);
    put('\n');
  }
  [[gnu::always_inline]] void text_line(std::string_view k, std::string_view v) {
    key(k);
    put(v);
    put('\n');
  }

 private:
  // The test inline at every piece; the growth, rare, out of line.
  void room(std::size_t k) {
    if (n_ + k > s_.size()) grow(k);
  }
  [[gnu::noinline]] void grow(std::size_t k) { s_.resize(std::max(2 * s_.size(), n_ + k + 1024)); }
  std::string& s_;
  std::size_t n_;  // the text written: s_[0, n_)
};

// Each writer is a function of its own (never inlined into the record's preparation), so what the compiler
// inlines into one does not depend on the other.
[[gnu::noinline]] void write_readable(const InfoRecord& r, std::string& text) {
  TextOut out(text);
  out.put("record ");
  out.put_int(r.index);
  out.put(": ");
  if (r.name.empty())
    out.put("(no name)");
  else
    out.put_printable(r.name);  // names come from the file
  out.put('\n');
  if (r.offset >= 0) out.int_line("offset", r.offset);
  if (!r.ok) out.text_line("failed", printable(r.error));
  out.text_line("cas", r.cas.empty() ? std::string_view("-") : std::string_view(r.cas));
  out.int_line("atoms", r.atoms);
  out.int_line("bonds", r.bonds);
  out.int_line("charge", r.charge);
  out.text_line("formula", r.formula);
  out.key("formula_entries");
  if (r.formula_entries.empty()) out.put('-');
  for (std::size_t k = 0; k < r.formula_entries.size(); ++k) {
    const auto& e = r.formula_entries[k];
    out.put(k == 0 ? "[" : " [");
    out.put_int(e[0]);
    out.put(',');
    out.put_int(e[1]);
    out.put(',');
    out.put_int(e[2]);
    out.put(']');
  }
  out.put('\n');
  if (!r.formula_ok) out.text_line("formula_error", qen::kFormulaLimitText);
  out.int_line("hydrogens", r.hydrogens);
  out.key("weight");
  out.put_fixed(r.weight, 5);
  out.put('\n');
  out.key("exact_mass");
  out.put_fixed(r.exact_mass, 6);
  out.put('\n');
  out.int_line("rings", r.rings);
  out.key("ring_sizes");
  if (r.ring_sizes.empty()) out.put('-');
  for (std::size_t k = 0; k < r.ring_sizes.size(); ++k) {
    if (k > 0) out.put(' ');
    out.put_int(r.ring_sizes[k]);
  }
  out.put('\n');
  out.int_line("rings_in_molecule", r.rings_in_molecule);
  out.int_line("aromatic_rings", r.aromatic_rings);
  out.key("groups");
  bool any = false;
  for (int k = 0; k < qen::FrgTypeCount; ++k) {
    const int count = r.groups[static_cast<std::size_t>(k)];
    if (count == 0) continue;  // 29 kinds, mostly absent
    if (any) out.put("  ");
    any = true;
    out.put(qen::FrgTypeName(k));
    out.put('=');
    out.put_int(count);
  }
  if (!any) out.put('-');
  out.put('\n');
  out.key("props");
  if (r.items.empty()) out.put('-');
  for (std::size_t k = 0; k < r.items.size(); ++k) {
    if (k > 0) out.put("  ");
    out.put_printable(r.items[k].name);
    out.put('=');
    if (r.items[k].number) out.put_readable(r.items[k].value, r.items[k].text);
    else out.put_printable(r.items[k].text);
  }
  out.put('\n');
  out.text_line("coords", r.coords ? "yes" : "no");
  if (r.folded_hydrogens > 0) {
    out.key("folded_hydrogens");
    out.put_int(r.folded_hydrogens);
    out.put('\n');
  }
  if (r.inchi_wanted) {
    out.text_line("inchi", r.inchi.empty() ? std::string_view("-") : std::string_view(r.inchi));
    out.text_line("inchikey", r.inchikey.empty() ? std::string_view("-") : std::string_view(r.inchikey));
    if (!r.inchi_message.empty()) out.text_line("inchi_message", printable(r.inchi_message));
  }
  if (r.smiles) out.text_line("smiles", *r.smiles);
}

// ---- JSON: each record an object inside the "records" array, laid out as the whole document is ----

// Text as a JSON string (see TextOut::put_json_string).
void append_string(std::string& out, std::string_view s) { TextOut(out).put_json_string(s); }

// The record's members sit at six blanks, nested arrays and objects two further each level in.
constexpr std::string_view kMember = "\n      ";
constexpr std::string_view kNested = "\n        ";
constexpr std::string_view kNested2 = "\n          ";

void member(TextOut& out, std::string_view k, bool first = false) {
  if (!first) out.put(',');
  out.put(kMember);
  out.put('"');
  out.put(k);
  out.put("\": ");
}

// A JSON array of integers, one per line at `item` depth, its closing bracket at `close` depth; "[]" when empty.
template <typename Ints>
void append_ints(TextOut& out, const Ints& values, std::string_view item, std::string_view close) {
  out.put('[');
  bool first = true;
  for (const int v : values) {
    if (!first) out.put(',');
    first = false;
    out.put(item);
    out.put_int(v);
  }
  if (!first) out.put(close);
  out.put(']');
}

[[gnu::noinline]] void write_json(const InfoRecord& r, std::string& text) {
  TextOut out(text);
  out.put("    {");
  member(out, "index", true);
  out.put_int(r.index);
  if (r.offset >= 0) {
    member(out, "offset");
    out.put_int(r.offset);
  }
  member(out, "ok");
  out.put(r.ok ? "true" : "false");
  member(out, "error");
  if (r.ok)
    out.put("null");
  else
    out.put_json_string(r.error);
  member(out, "name");
  out.put_json_string(r.name);
  member(out, "cas");
  if (r.cas.empty())
    out.put("null");
  else
    out.put_json_string(r.cas);
  member(out, "atoms");
  out.put_int(r.atoms);
  member(out, "bonds");
  out.put_int(r.bonds);
  member(out, "charge");
  out.put_int(r.charge);
  member(out, "formula");
  out.put_json_string(r.formula);
  member(out, "formula_entries");
  out.put('[');
  for (std::size_t k = 0; k < r.formula_entries.size(); ++k) {
    if (k > 0) out.put(',');
    out.put(kNested);
    append_ints(out, r.formula_entries[k], kNested2, kNested);
  }
  if (!r.formula_entries.empty()) out.put(kMember);
  out.put(']');
  if (!r.formula_ok) {
    member(out, "formula_error");
    out.put_json_string(qen::kFormulaLimitText);
  }
  member(out, "hydrogens");
  out.put_int(r.hydrogens);
  member(out, "weight");
  out.put_json_number(r.weight);
  member(out, "exact_mass");
  out.put_json_number(r.exact_mass);
  member(out, "rings");
  out.put_int(r.rings);
  member(out, "ring_sizes");
  append_ints(out, r.ring_sizes, kNested, kMember);
  member(out, "rings_in_molecule");
  out.put_int(r.rings_in_molecule);
  member(out, "aromatic_rings");
  out.put_int(r.aromatic_rings);
  member(out, "groups");
  out.put('{');
  for (int k = 0; k < qen::FrgTypeCount; ++k) {
    if (k > 0) out.put(',');
    out.put(kNested);
    out.put('"');
    out.put(qen::FrgTypeName(k));
    out.put("\": ");
    out.put_int(r.groups[static_cast<std::size_t>(k)]);
  }
  out.put(kMember);
  out.put('}');
  member(out, "props");
  out.put('{');
  for (std::size_t k = 0; k < r.items.size(); ++k) {
    if (k > 0) out.put(',');
    out.put(kNested);
    out.put_json_string(r.items[k].name);
    out.put(": ");
    if (r.items[k].number) out.put_json_number(r.items[k].value);
    else out.put_json_string(r.items[k].text);
  }
  if (!r.items.empty()) out.put(kMember);
  out.put('}');
  member(out, "coords");
  out.put(r.coords ? "true" : "false");
  member(out, "folded_hydrogens");
  out.put_int(r.folded_hydrogens);
  if (r.smiles) {
    member(out, "smiles");
    out.put_json_string(*r.smiles);
  }
  if (r.inchi_wanted) {
    // null where the library made no InChI; inchi_message holds its warnings, or why there is none.
    member(out, "inchi");
    if (r.inchi.empty()) out.put("null"); else out.put_json_string(r.inchi);
    member(out, "inchikey");
    if (r.inchikey.empty()) out.put("null"); else out.put_json_string(r.inchikey);
    member(out, "inchi_message");
    out.put_json_string(r.inchi_message);
  }
  out.put("\n    }");
}


// A record's description and its text, made on whichever thread has time (see ReadAhead).
struct Described {
  InfoRecord info;
  std::string text;
};

// One JSON line: the record's object with the layout's line breaks and indentation taken out (a JSON string
// holds no raw line break, so every one of them is layout).
void to_json_line(std::string& text) {
  std::size_t w = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    if (w == 0 && text[i] == ' ') continue;  // the record's own indentation
    text[w++] = text[i];
  }
  text.resize(w);
  text += '\n';
}

int run_info(const InfoOptions& opt) {
  qen::StructureReader input = open_structures(opt.file, opt.format, opt.shard);  // raises before anything is printed
  ProgressBar bar(input);
  const bool as_json = opt.json || opt.jsonl, lines = opt.jsonl;
  ReadAhead<Described> records(input, [as_json, lines, &opt](ReadAhead<Described>::Slot& s) {
    s.result.info.inchi_wanted = opt.inchi;
    describe(s.tab, s.rec, s.result.info);
    if (opt.smiles) s.result.info.smiles = s.tab.WriteToSMILES(true);
    s.result.text.clear();
    if (as_json)
      write_json(s.result.info, s.result.text);
    else
      write_readable(s.result.info, s.result.text);
    if (lines) to_json_line(s.result.text);
  });
  if (opt.jsonl) {
    // Each record's line is written as soon as it is described; the summary goes to stderr.
    int read = 0, failed = 0;
    while (const auto* record = records.next()) {
      ++read;
      if (!record->rec.ok) ++failed;
      write_stdout(record->result.text);
      std::fflush(stdout);
      bar.update(read);
    }
    if (read == 0 && opt.shard.empty())  // a shard may hold none
      throw InputError("'" + shown(opt.file) + "' holds no record (the file is empty or holds no structure)");
    std::fprintf(stderr, "%s: %d %s, %d failed\n", printable(opt.file).c_str(), read, read == 1 ? "record" : "records",
                 failed);
    return 0;
  }
  std::string out;
  int read = 0, failed = 0;
  if (opt.json) {
    out = "{\n  \"file\": ";
    append_string(out, opt.file);
    out += ",\n  \"records\": [";
  }
  // An error that ends the run after output began (the file cannot be read on) closes the JSON document with
  // a top-level "error"; before that, nothing has been written and main reports it alone.
  bool began = false;
  auto flush = [&] {
    write_stdout(out);
    out.clear();
    began = true;
  };
  try {
    while (const auto* record = records.next()) {
      ++read;
      if (!record->rec.ok) ++failed;
      if (opt.json) out += read == 1 ? "\n" : ",\n";
      out += record->result.text;
      if (out.size() >= (1u << 16)) flush();
      bar.update(read);
    }
  } catch (const std::exception& e) {
    if (!began || !opt.json) throw;
    out += read > 0 ? "\n  ]" : "]";
    out += ",\n  \"read\": ";
    append_int(out, read);
    out += ",\n  \"failed\": ";
    append_int(out, failed);
    out += ",\n  \"error\": ";
    append_string(out, e.what());
    out += "\n}\n";
    write_stdout(out);
    std::fflush(stdout);
    throw;
  }
  if (read == 0 && opt.shard.empty())  // a shard may hold none
    throw InputError("'" + shown(opt.file) + "' holds no record (" + qen::StructFormatName(input.format()) +
                     " format; the file is empty or holds no structure)");
  if (opt.json) {
    out += "\n  ]";
    out += ",\n  \"read\": ";
    append_int(out, read);
    out += ",\n  \"failed\": ";
    append_int(out, failed);
    out += "\n}\n";
  } else {
    out += printable(opt.file) + ": " + std::to_string(read) + (read == 1 ? " record" : " records") + " (" +
           qen::StructFormatName(input.format()) + "), " + std::to_string(failed) + " failed\n";
  }
  write_stdout(out);
  return 0;
}

}  // namespace

void setup_info(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<InfoOptions>();
  auto* cmd = app.add_subcommand("info", "Show what each record of a structure file holds (molfile, CTab, SD, CONTAB, CTABG, SMILES)");
  cmd->add_option("FILE", opt->file, "structure file; - reads standard input")->required();
  cmd->add_option("--format", opt->format, "file format; default: from the extension, else from the content")
      ->check(CLI::IsMember(qen::StructFormatNames()));
  auto* json_flag = cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->add_flag("--jsonl", opt->jsonl, "print one JSON object a line, each as soon as its record is described "
                                      "(the summary goes to stderr)")->excludes(json_flag);
  cmd->add_option("--shard", opt->shard, "K/N: only the records of an SD, SMILES, CSV or TSV file that start in the K-th of N equal "
                                         "byte ranges (each record then carries its byte offset)");
  cmd->add_flag("--inchi", opt->inchi, "add the standard InChI and InChIKey (IUPAC InChI library) and its message");
  cmd->add_flag("--smiles", opt->smiles, "add each record's canonical SMILES");
  cmd->callback([opt, &run] { run = [opt] { return run_info(*opt); }; });
}

}  // namespace qenchem
