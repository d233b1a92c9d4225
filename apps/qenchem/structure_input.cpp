// qenchem: structure files record by record, with the format told by option, extension or content.
#include "apps/qenchem/structure_input.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "apps/qenchem/commands.h"

namespace qenchem {

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<Format> from_name(const std::string& name) {
  const std::string n = lower(name);
  if (n == "mol") return Format::mol;
  if (n == "ctab") return Format::ctab;
  if (n == "sdf" || n == "sd") return Format::sdf;
  if (n == "contab") return Format::contab;
  if (n == "ctabg") return Format::ctabg;
  return std::nullopt;
}

// A V2000 counts line: two right-aligned integers in columns 1-3 and 4-6, then counts and the version stamp.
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

// The format of a text by what it holds.
std::optional<Format> guess_from_content(const std::string& head) {
  std::vector<std::string_view> lines;
  std::string_view rest(head);
  while (!rest.empty() && lines.size() < 20000) {
    const auto eol = rest.find_first_of("\r\n");
    lines.push_back(rest.substr(0, eol));
    if (eol == std::string_view::npos) break;
    rest.remove_prefix(eol + (rest.compare(eol, 2, "\r\n") == 0 ? 2 : 1));
  }
  for (const auto& l : lines)
    if (qen::SdIsRecordEnd(l) || (l.size() > 2 && qen::SdIsDataHeader(l))) return Format::sdf;
  if (lines.size() >= 4 && looks_like_counts(lines[3])) return Format::mol;
  if (!lines.empty() && looks_like_counts(lines[0])) return Format::ctab;
  if (head.find("/CONTAB ") != std::string::npos) return Format::contab;
  if (head.find("/CTABG ") != std::string::npos) return Format::ctabg;
  return std::nullopt;
}

// Passes over the rest of an SD record after one that broke off with an input/output error (a line too long to
// keep breaks off again here, and is passed over as well).
void skip_to_record_end(qen::TextFile& f) {
  std::string_view line;
  for (;;) {
    try {
      while (f.ReadLnView(line))
        if (qen::SdIsRecordEnd(line)) return;
      return;
    } catch (const qen::EFileReadError&) {
      throw;  // the file cannot be read on
    } catch (const qen::EInOutError&) {  // an over-long line: go on to the record end
    }
  }
}

}  // namespace

const char* format_name(Format f) {
  switch (f) {
    case Format::mol: return "mol";
    case Format::ctab: return "ctab";
    case Format::sdf: return "sdf";
    case Format::contab: return "contab";
    case Format::ctabg: return "ctabg";
  }
  return "mol";
}

const std::vector<std::string>& format_names() {
  static const std::vector<std::string> names = {"mol", "ctab", "sdf", "contab", "ctabg"};
  return names;
}

Shard parse_shard(const std::string& text) {
  const auto slash = text.find('/');
  const auto number = [&](std::string_view t) {
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? v : 0;
  };
  Shard s;
  if (slash != std::string::npos) s = {number(std::string_view(text).substr(0, slash)), number(std::string_view(text).substr(slash + 1))};
  if (s.k < 1 || s.n < 1 || s.k > s.n)
    throw UsageError("--shard '" + shown(text) + "': give K/N with 1 <= K <= N, such as 2/8");
  return s;
}

StructureInput::StructureInput(const std::string& file, const std::string& forced, Shard shard, bool keep_text)
    : file_(file) {
  std::optional<Format> f;
  if (!forced.empty()) {
    f = from_name(forced);
    if (!f) throw InputError("unknown format '" + shown(forced) + "' (mol, ctab, sdf, contab, ctabg)");
  }
  if (!f && file != "-") {
    const std::string ext = std::filesystem::path(file).extension().string();  // ".sdf", or empty
    if (!ext.empty()) f = from_name(ext.substr(1));
  }
  // The first block is looked at where it lies and then read on from, so pipes, FIFOs and standard input,
  // which cannot be opened twice, lose nothing.
  try {
    in_.Reset(file);
  } catch (const qen::EInOutError& e) {
    throw InputError(printable(e.what(), 300));
  }
  const std::string_view head = in_.PeekBlock();
  if (head.find('\0') != std::string_view::npos)
    throw InputError("'" + shown(file) + "' holds binary data, not a structure file");
  if (!f) f = guess_from_content(std::string(head));
  if (!f)
    throw InputError("cannot tell the format of '" + shown(file) +
                     "'; give it with --format (mol, ctab, sdf, contab, ctabg)");
  format_ = *f;
  std::error_code ec;
  if (file != "-" && std::filesystem::is_regular_file(file, ec))
    size_ = static_cast<long long>(std::filesystem::file_size(file, ec));
  if (ec) size_ = 0;
  if (shard.n > 0) {
    if (format_ != Format::sdf) throw UsageError("--shard cuts SD files only");
    if (size_ <= 0 && !std::filesystem::is_regular_file(file, ec))
      throw UsageError("--shard needs a file it can seek in, not a pipe or standard input");
    try {
      shard_file_ = std::make_unique<qen::TFileStream>(file, qen::TFileStream::fmOpenRead);
      const qen::SdByteRange range = qen::SdShardRange(size_, shard.k, shard.n);
      splitter_ = std::make_unique<qen::SdRecordSplitter>(*shard_file_, range);
      shard_end_ = range.last;
    } catch (const qen::EInOutError& e) {
      throw InputError(printable(e.what(), 300));
    }
  } else if (keep_text) {
    if (format_ != Format::sdf) throw UsageError("records are copied whole from SD files only");
    if (!std::filesystem::is_regular_file(file, ec))
      throw UsageError("copying records whole needs a file that can be read again, not a pipe or standard input");
    try {
      shard_file_ = std::make_unique<qen::TFileStream>(file, qen::TFileStream::fmOpenRead);
      splitter_ = std::make_unique<qen::SdRecordSplitter>(*shard_file_);
    } catch (const qen::EInOutError& e) {
      throw InputError(printable(e.what(), 300));
    }
  }
}

// A shard's records are cut from the file by their "$$$$" lines and parsed one by one; in a shard that does not
// start at the file's start, line numbers count from the record's first line (its offset names it).
bool StructureInput::next_in_shard(qen::TCTab& tab, qen::TProps& props, Record& rec) {
  qen::SdRecordText text;
  for (;;) {
    if (!splitter_->next(text)) return done_ = true, false;
    qen::TextFile in;
    in.ResetText(text.text, splitter_->lines_from_file_start() ? text.line : 1);
    bool ok = false;
    std::string broken;
    tab.Clear();
    try {
      ok = tab.ReadFromMDLSDFile(in, props);
    } catch (const qen::EInOutError& e) {
      broken = e.what();
    }
    if (broken.empty() && tab.LastReadOutcome() == qen::roEndOfInput) continue;  // blank text
    position_.store(text.offset + static_cast<long long>(text.text.size()), std::memory_order_relaxed);
    rec.index = ++count_;
    rec.ok = ok;
    rec.error = ok ? std::string() : !broken.empty() ? broken : tab.ReadError();
    rec.rejected = !ok && tab.NAtoms() == 0;
    rec.offset = text.offset;
    rec.text = std::move(text.text);
    return true;
  }
}

bool StructureInput::next(qen::TCTab& tab, qen::TProps& props, Record& rec) {
  if (done_) return false;
  tab.Clear();
  for (auto& p : props) p.ID.clear();
  rec = Record{};
  if (splitter_) return next_in_shard(tab, props, rec);
  bool ok = false;
  std::string broken;
  switch (format_) {
    case Format::mol:
    case Format::ctab:
      done_ = true;  // a molfile or CTab file holds one structure
      if (in_.Eof()) return false;  // an empty file holds none
      ok = format_ == Format::mol ? tab.ReadFromMDLMolFile(in_) : tab.ReadFromMDLCTabFile(in_);
      break;
    case Format::sdf:
    case Format::contab:
    case Format::ctabg:
      if (in_.Eof()) return done_ = true, false;
      try {
        ok = format_ == Format::sdf      ? tab.ReadFromMDLSDFile(in_, props)
             : format_ == Format::contab ? tab.ReadFromClearTextFile(in_)
                                         : tab.ReadFromClearTextFileCTABG(in_);
      } catch (const qen::EFileReadError&) {
        throw;  // the file cannot be read on: the records read so far stand, and the run ends
      } catch (const qen::EInOutError& e) {
        broken = e.what();
        if (format_ == Format::sdf) skip_to_record_end(in_);
      }
      if (broken.empty() && tab.LastReadOutcome() == qen::roEndOfInput) return done_ = true, false;
      break;
  }
  position_.store(in_.Position(), std::memory_order_relaxed);
  rec.index = ++count_;
  rec.ok = ok;
  rec.error = ok ? std::string() : !broken.empty() ? broken : tab.ReadError();
  rec.rejected = !ok && tab.NAtoms() == 0;
  return true;
}

std::optional<double> StructureInput::progress() const {
  if (size_ <= 0) return std::nullopt;
  const auto pos = static_cast<double>(position_.load(std::memory_order_relaxed));
  return std::min(1.0, pos / static_cast<double>(size_));
}

ProgressBar::ProgressBar(const StructureInput& input)
    : input_(input),
      active_(stderr_is_terminal() && input.format() != Format::mol && input.format() != Format::ctab),
      last_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() {
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::update(int records) {
  if (!active_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < std::chrono::milliseconds(200)) return;
  last_ = now;
  drawn_ = true;
  if (const auto f = input_.progress()) {
    const int width = 30, full = static_cast<int>(*f * width);
    std::fprintf(stderr, "\r[%s%s] %3d%%  %d records", std::string(static_cast<std::size_t>(full), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - full), '.').c_str(), static_cast<int>(*f * 100), records);
  } else {
    std::fprintf(stderr, "\r%d records", records);
  }
  std::fflush(stderr);
}

}  // namespace qenchem
