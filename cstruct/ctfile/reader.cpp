// Structure files record by record: the format told by name, extension or content, and the records handed out
// one at a time, a bad one with its reason.
#include "cstruct/QEN_structreader.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace qen {

namespace {

// Names and extensions of the formats, in enumeration order (a format may have more than one extension).
struct FormatEntry {
  StructFormat format;
  const char* name;
  std::vector<std::string_view> also;  // further names, which are extensions too ("sd")
};

const std::vector<FormatEntry>& format_table() {
  static const std::vector<FormatEntry> table = {
      {StructFormat::mol, "mol", {}},
      {StructFormat::ctab, "ctab", {}},
      {StructFormat::sdf, "sdf", {"sd"}},
      {StructFormat::contab, "contab", {}},
      {StructFormat::ctabg, "ctabg", {}},
      {StructFormat::smiles, "smiles", {"smi"}},
      {StructFormat::csv, "csv", {}},
      {StructFormat::tsv, "tsv", {}},
  };
  return table;
}

bool same_letters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A file name as shown in a message: at most 100 bytes, control characters escaped as \xNN.
std::string shown_name(std::string_view name) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (const char c : name.substr(0, 100)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      out += "\\x";
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += c;
    }
  }
  if (name.size() > 100) out += "...";
  return out;
}

// A V2000 counts line: two right-aligned integers in columns 1-3 and 4-6, then counts and the version stamp.
// Without a stamp, only digits and blanks up to column 39, where a counts line ends: a longer line of digits
// (a CONTAB number row, say) is no counts line.
bool looks_like_counts(std::string_view line) {
  if (line.size() < 6) return false;
  for (std::size_t f = 0; f < 6; f += 3) {
    const std::string_view field = line.substr(f, 3);
    const auto digit = field.find_first_not_of(' ');
    if (digit == std::string_view::npos) return false;
    if (field.substr(digit).find_first_not_of("0123456789") != std::string_view::npos) return false;
  }
  if (line.find("V2000") != std::string_view::npos || line.find("V3000") != std::string_view::npos) return true;
  return line.size() <= 39 && line.find_first_not_of(" 0123456789") == std::string_view::npos;
}

// Passes over the rest of an SD record after one that broke off with a bad line (a line too long to keep
// breaks off again here, and is passed over as well).
void skip_to_record_end(TextFile& f) {
  std::string_view line;
  for (;;) {
    try {
      while (f.ReadLnView(line))
        if (SdIsRecordEnd(line)) return;
      return;
    } catch (const EFileReadError&) {
      throw;  // the file cannot be read on
    } catch (const EInOutError&) {  // an over-long line: go on to the record end
    }
  }
}

bool blank_line(std::string_view line) { return line.find_first_not_of(" \t\r\f\v") == std::string_view::npos; }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

// The fields of one line of a CSV or TSV table: separated by `sep`, a field in double quotes may hold the
// separator, and a doubled quote inside stands for one.
std::vector<std::string> table_fields(std::string_view line, char sep) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"' && trimmed(fields.back()).empty()) {
      fields.back().clear();
      quoted = true;
    } else if (c == sep) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

bool is_line_format(StructFormat f) {
  return f == StructFormat::smiles || f == StructFormat::csv || f == StructFormat::tsv;
}

void clear_props(TProps& props) {
  for (auto& p : props) p.ID.clear();
}

}  // namespace

const char* StructFormatName(StructFormat Format) {
  for (const auto& e : format_table())
    if (e.format == Format) return e.name;
  return "mol";
}

const std::vector<std::string>& StructFormatNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& e : format_table()) n.emplace_back(e.name);
    return n;
  }();
  return names;
}

std::optional<StructFormat> StructFormatByName(std::string_view Name) {
  for (const auto& e : format_table()) {
    if (same_letters(Name, e.name)) return e.format;
    for (const auto a : e.also)
      if (same_letters(Name, a)) return e.format;
  }
  return std::nullopt;
}

std::optional<StructFormat> StructFormatByExtension(std::string_view FileName) {
  const std::string ext = std::filesystem::path(FileName).extension().string();  // ".sdf", or empty
  if (ext.size() < 2) return std::nullopt;
  return StructFormatByName(std::string_view(ext).substr(1));
}

std::optional<StructFormat> StructFormatByContent(std::string_view Head) {
  std::vector<std::string_view> lines;
  std::string_view rest(Head);
  while (!rest.empty() && lines.size() < 20000) {
    const auto eol = rest.find_first_of("\r\n");
    lines.push_back(rest.substr(0, eol));
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + (rest.compare(eol, 2, "\r\n") == 0 ? 2 : 1));
  }
  for (const auto& l : lines)
    if (SdIsRecordEnd(l) || (l.size() > 2 && SdIsDataHeader(l))) return StructFormat::sdf;
  if (lines.size() >= 4 && looks_like_counts(lines[3])) return StructFormat::mol;
  if (!lines.empty() && looks_like_counts(lines[0])) return StructFormat::ctab;
  if (Head.find("/CONTAB ") != std::string_view::npos) return StructFormat::contab;
  if (Head.find("/CTABG ") != std::string_view::npos) return StructFormat::ctabg;
  // A text whose first non-blank line reads as a SMILES is taken for a SMILES file.
  for (const auto& l : lines) {
    if (blank_line(l)) continue;
    if (l.size() > 100000) break;
    TCTab probe(nullptr);
    if (probe.ReadFromSMILES(std::string(l))) return StructFormat::smiles;
    break;
  }
  return std::nullopt;
}

bool StructFormatIsSingle(StructFormat Format) {
  return Format == StructFormat::mol || Format == StructFormat::ctab;
}

// ---- the reader ----

StructureReader::StructureReader(const std::string& FileName, const StructReaderOptions& Options) : file_(FileName) {
  // The first block is looked at where it lies and then read on from, so pipes, FIFOs and standard input,
  // which cannot be opened twice, lose nothing.
  try {
    in_.Reset(FileName);
  } catch (const EInOutError& e) {
    throw EStructFileError(EStructFileError::sfCannotOpen, e.what());
  }
  std::error_code ec;
  const bool regular = FileName != "-" && std::filesystem::is_regular_file(FileName, ec);
  if (regular) size_ = static_cast<std::int64_t>(std::filesystem::file_size(FileName, ec));
  if (ec) size_ = 0;
  tell_format(Options);
  if (Options.shard_n > 0 && !Options.keep_text && is_line_format(format_)) {
    // One record a line: a shard holds the lines that start in its byte range, and the lines before it are
    // only stepped over, so line numbers stay those of the file.
    if (!regular)
      throw std::invalid_argument("shards need a file that can be read again, not a pipe or standard input");
    const SdByteRange range = SdShardRange(size_, Options.shard_k, Options.shard_n);  // invalid_argument
    line_first_ = range.first;
    line_last_ = range.last;
    return;
  }
  const bool split = Options.shard_n > 0 || Options.keep_text;
  if (split) {
    const char* what = Options.shard_n > 0 ? "shards" : "records kept as text";
    if (format_ != StructFormat::sdf)
      throw std::invalid_argument(std::string(what) + " are cut from SD files only, and '" + shown_name(file_) +
                                  "' is a " + StructFormatName(format_) + " file");
    if (!regular)
      throw std::invalid_argument(std::string(what) + " need a file that can be read again, not a pipe or "
                                  "standard input");
  }
  const bool cut = !split && Options.cut_records && format_ == StructFormat::sdf && regular;
  if (split || cut) {
    // The records are cut from the file by their "$$$$" lines, through a stream of the splitter's own.
    try {
      own_stream_ = std::make_unique<TFileStream>(FileName, TFileStream::fmOpenRead);
    } catch (const EInOutError& e) {
      throw EStructFileError(EStructFileError::sfCannotOpen, e.what());
    }
    in_.Close();
    start_splitter(*own_stream_, size_, Options);
    if (cut) cut_text_ = false;  // read as a whole file is: without texts and offsets
  }
}

StructureReader StructureReader::FromText(std::string Text, const std::string& Name, const StructReaderOptions& Options) {
  StructureReader r;
  r.file_ = Name;
  r.size_ = static_cast<std::int64_t>(Text.size());
  if (Options.shard_n > 0 || Options.keep_text) {
    r.own_stream_ = std::make_unique<TMemoryStream>(std::move(Text));
    r.tell_format(Options);  // the memory stream is looked at through its own text
    return r;
  }
  r.in_.ResetText(std::move(Text));
  r.tell_format(Options);
  return r;
}

StructureReader::StructureReader(TStream& SdStream, const StructReaderOptions& Options) : file_("(stream)") {
  format_ = StructFormat::sdf;
  if (Options.format && *Options.format != StructFormat::sdf)
    throw std::invalid_argument("a stream is read as an SD file only");
  std::int64_t size = 0;
  if (Options.shard_n > 0) size = SdStream.Size();
  size_ = size;
  start_splitter(SdStream, size, Options);
}

StructureReader::StructureReader(StructureReader&& o) noexcept
    : file_(std::move(o.file_)),
      format_(o.format_),
      in_(std::move(o.in_)),
      count_(o.count_),
      done_(o.done_),
      size_(o.size_),
      position_(o.position_.load()),
      own_stream_(std::move(o.own_stream_)),
      splitter_(std::move(o.splitter_)),
      cut_text_(o.cut_text_),
      smiles_column_(o.smiles_column_),
      name_column_(o.name_column_),
      line_first_(o.line_first_),
      line_last_(o.line_last_) {}

StructureReader::~StructureReader() = default;

bool StructTextIsBinary(std::string_view Head) {
  std::size_t control = 0;
  for (const char ch : Head) {
    const auto c = static_cast<unsigned char>(ch);
    control += c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1B;
  }
  return control > 0 && control * 32 > Head.size();
}

void StructureReader::tell_format(const StructReaderOptions& Options) {
  std::optional<StructFormat> f = Options.format;
  if (!f && file_ != "-") f = StructFormatByExtension(file_);
  std::string_view head;
  std::string memory_head;
  if (own_stream_) {  // an in-memory text read through the splitter
    const auto& data = static_cast<TMemoryStream&>(*own_stream_).Data();
    head = std::string_view(data).substr(0, 1 << 16);
  } else {
    head = in_.PeekBlock();
  }
  if (StructTextIsBinary(head))
    throw EStructFileError(EStructFileError::sfNotText, "'" + shown_name(file_) + "' holds binary data, not a structure file");
  if (!f) f = StructFormatByContent(head);
  if (!f) throw EStructFileError(EStructFileError::sfUnknownFormat, "cannot tell the format of '" + shown_name(file_) + "'");
  format_ = *f;
  if ((format_ == StructFormat::csv || format_ == StructFormat::tsv) && !own_stream_)
    read_table_header(Options.smiles_column.empty() ? std::string("smiles") : Options.smiles_column);
  if (own_stream_ && !splitter_) {
    if (format_ != StructFormat::sdf)
      throw std::invalid_argument(std::string("records are cut from SD texts only, and '") + shown_name(file_) +
                                  "' is a " + StructFormatName(format_) + " text");
    start_splitter(*own_stream_, size_, Options);
  }
}

void StructureReader::start_splitter(TStream& Stream, std::int64_t Size, const StructReaderOptions& Options) {
  if (Options.shard_n > 0) {
    const SdByteRange range = SdShardRange(Size, Options.shard_k, Options.shard_n);  // invalid_argument
    splitter_ = std::make_unique<SdRecordSplitter>(Stream, range);
  } else {
    splitter_ = std::make_unique<SdRecordSplitter>(Stream);
  }
}

// Records cut from the file by their "$$$$" lines and parsed one by one; in a shard that does not start at
// the file's start, line numbers count from the record's first line (its offset names it).
bool StructureReader::next_cut(StructCut& Cut) {
  for (;;) {
    if (!splitter_ || !splitter_->next(Cut.text)) return done_ = true, false;
    // A text of blank lines alone (after the last record) is no record: the SD reader would find none in it.
    if (std::all_of(Cut.text.text.begin(), Cut.text.text.end(),
                    [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
      continue;
    position_.store(Cut.text.offset + static_cast<std::int64_t>(Cut.text.text.size()), std::memory_order_relaxed);
    Cut.index = ++count_;
    Cut.numbered = splitter_->lines_from_file_start();
    Cut.keep_text = cut_text_;
    return true;
  }
}

void StructureReader::ReadCut(StructCut& Cut, TCTab& Tab, StructRecord& Rec) {
  // The text is read where it lies in the cut, which keeps its buffer for the next record's text.
  TextFile in;
  in.ResetView(Cut.text.text, Cut.numbered ? Cut.text.line : 1);
  bool ok = false;
  std::string broken;
  Tab.Clear();
  clear_props(Rec.props);
  Rec.items.clear();
  try {
    ok = Tab.ReadFromMDLSDFile(in, Rec.props, Rec.items);
  } catch (const EInOutError& e) {
    broken = e.what();
  }
  if (!broken.empty()) Tab.Clear();  // a broken record leaves no structure
  Rec.index = Cut.index;
  Rec.ok = ok;
  Rec.error = ok ? std::string() : !broken.empty() ? broken : Tab.ReadError();
  Rec.rejected = !ok && Tab.NAtoms() == 0;
  Rec.offset = Cut.keep_text ? Cut.text.offset : -1;
  Rec.line = Cut.numbered ? Cut.text.line : 0;
  Rec.text.clear();
  if (Cut.keep_text) Rec.text.swap(Cut.text.text);  // the cut takes the record's old buffer in exchange
}

bool StructureReader::next_cut(TCTab& Tab, StructRecord& Rec) {
  StructCut cut;
  if (!next_cut(cut)) return false;
  ReadCut(cut, Tab, Rec);
  return true;
}

// The header row of a CSV or TSV table (its first non-blank line): the SMILES column, by its name ("smiles"
// unless the caller names another) in any letter case, and the name column, "name" or else "id".
void StructureReader::read_table_header(const std::string& SmilesColumn) {
  const char sep = format_ == StructFormat::csv ? ',' : '\t';
  std::string_view line;
  while (in_.ReadLnView(line))
    if (!blank_line(line)) break;
  const std::vector<std::string> fields = table_fields(line, sep);
  for (std::size_t k = 0; k < fields.size(); ++k) {
    const std::string_view f = trimmed(fields[k]);
    if (smiles_column_ < 0 && same_letters(f, SmilesColumn)) smiles_column_ = static_cast<int>(k);
    if (same_letters(f, "name")) name_column_ = static_cast<int>(k);
    if (name_column_ < 0 && same_letters(f, "id")) name_column_ = static_cast<int>(k);
  }
  if (smiles_column_ < 0)
    throw EStructFileError(EStructFileError::sfUnknownFormat, "'" + shown_name(file_) + "' has no '" + shown_name(SmilesColumn) + "' column in its header row");
}

// SMILES, CSV and TSV files: one record a line.
bool StructureReader::next_line(TCTab& Tab, StructRecord& Rec) {
  std::string_view line;
  long number = 0;
  std::string broken;
  std::int64_t start = 0;
  for (;;) {
    number = in_.LineNo();
    start = in_.Position();
    if (line_last_ >= 0 && start >= line_last_) return done_ = true, false;  // past the shard
    try {
      if (!in_.ReadLnView(line)) return done_ = true, false;
    } catch (const EFileReadError&) {
      throw;
    } catch (const EInOutError& e) {  // a line too long to keep: a bad record, and reading goes on
      if (start < line_first_) continue;
      broken = e.what();
      break;
    }
    if (start < line_first_) continue;  // before the shard
    if (!blank_line(line)) break;
  }
  bool ok = false;
  if (broken.empty()) {
    if (format_ == StructFormat::smiles) {
      ok = Tab.ReadFromSMILES(std::string(line));
    } else {
      const std::vector<std::string> fields = table_fields(line, format_ == StructFormat::csv ? ',' : '\t');
      const auto field = [&](int k) {
        return k >= 0 && static_cast<std::size_t>(k) < fields.size() ? std::string(trimmed(fields[static_cast<std::size_t>(k)])) : std::string();
      };
      const std::string smiles = field(smiles_column_);
      // Only the SMILES itself: a blank inside the field would start a name.
      ok = Tab.ReadFromSMILES(smiles.substr(0, smiles.find_first_of(" \t")));
      if (ok && name_column_ >= 0) Tab.SetStrucName(field(name_column_));
    }
    if (!ok) broken = "line " + std::to_string(number) + ": " + Tab.ReadError();
  }
  position_.store(in_.Position(), std::memory_order_relaxed);
  Rec.index = ++count_;
  Rec.ok = ok;
  Rec.error = broken;
  Rec.rejected = !ok;
  Rec.line = number;
  Rec.offset = line_last_ >= 0 ? start : -1;
  return true;
}

bool StructureReader::next_read(TCTab& Tab, StructRecord& Rec) {
  if (is_line_format(format_)) return next_line(Tab, Rec);
  bool ok = false;
  std::string broken;
  const long line = in_.LineNo();
  switch (format_) {
    case StructFormat::mol:
    case StructFormat::ctab:
      done_ = true;                 // a molfile or CTab file holds one structure
      if (in_.Eof()) return false;  // an empty file holds none
      try {
        ok = format_ == StructFormat::mol ? Tab.ReadFromMDLMolFile(in_) : Tab.ReadFromMDLCTabFile(in_);
      } catch (const EFileReadError&) {
        throw;
      } catch (const EInOutError& e) {
        broken = e.what();
      }
      break;
    case StructFormat::sdf:
    case StructFormat::contab:
    case StructFormat::ctabg:
    case StructFormat::smiles:
    case StructFormat::csv:
    case StructFormat::tsv:
      if (in_.Eof()) return done_ = true, false;
      try {
        ok = format_ == StructFormat::sdf      ? Tab.ReadFromMDLSDFile(in_, Rec.props, Rec.items)
             : format_ == StructFormat::contab ? Tab.ReadFromClearTextFile(in_)
                                               : Tab.ReadFromClearTextFileCTABG(in_);
      } catch (const EFileReadError&) {
        throw;  // the file cannot be read on: the records read so far stand, and the reading ends
      } catch (const EInOutError& e) {
        broken = e.what();
        if (format_ == StructFormat::sdf) skip_to_record_end(in_);
      }
      if (broken.empty() && Tab.LastReadOutcome() == roEndOfInput) return done_ = true, false;
      break;
  }
  position_.store(in_.Position(), std::memory_order_relaxed);
  Rec.index = ++count_;
  Rec.ok = ok;
  Rec.error = ok ? std::string() : !broken.empty() ? broken : Tab.ReadError();
  Rec.rejected = !ok && Tab.NAtoms() == 0;
  Rec.line = line;
  return true;
}

bool StructureReader::next(TCTab& Tab, StructRecord& Rec) {
  if (done_) return false;
  Tab.Clear();
  Rec.index = 0;
  Rec.ok = false;
  Rec.error.clear();
  Rec.rejected = false;
  Rec.offset = -1;
  Rec.line = 0;
  Rec.text.clear();
  clear_props(Rec.props);
  Rec.items.clear();
  return splitter_ ? next_cut(Tab, Rec) : next_read(Tab, Rec);
}

std::optional<double> StructureReader::progress() const {
  if (size_ <= 0) return std::nullopt;
  const auto pos = static_cast<double>(position_.load(std::memory_order_relaxed));
  return std::min(1.0, pos / static_cast<double>(size_));
}

}  // namespace qen
