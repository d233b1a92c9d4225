// qenchem: structure files record by record, with the format told by option, extension or content.
#include "apps/qenchem/structure_input.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "apps/qenchem/commands.h"
#include "cstruct/ctfile_p.h"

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
    if (qen::detail::is_record_end(l) || (l.size() > 2 && l[0] == '>' && qen::detail::data_header_name(l))) return Format::sdf;
  if (lines.size() >= 4 && looks_like_counts(lines[3])) return Format::mol;
  if (!lines.empty() && looks_like_counts(lines[0])) return Format::ctab;
  if (head.find("/CONTAB ") != std::string::npos) return Format::contab;
  if (head.find("/CTABG ") != std::string::npos) return Format::ctabg;
  return std::nullopt;
}

// Passes over the rest of an SD record after one that broke off with an input/output error.
void skip_to_record_end(qen::TextFile& f) {
  std::string line;
  while (!f.Eof()) {
    f.ReadLn(line);
    if (qen::detail::is_record_end(line)) return;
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

StructureInput::StructureInput(const std::string& file, const std::string& forced) : file_(file) {
  std::optional<Format> f;
  if (!forced.empty()) {
    f = from_name(forced);
    if (!f) throw InputError("unknown format '" + forced + "' (mol, ctab, sdf, contab, ctabg)");
  }
  if (!f && file != "-") {
    const std::string ext = std::filesystem::path(file).extension().string();  // ".sdf", or empty
    if (!ext.empty()) f = from_name(ext.substr(1));
  }
  if (f) {
    format_ = *f;
    in_.Reset(file);
    return;
  }
  // The content decides. Standard input cannot be read twice, so it is read whole here.
  std::string head;
  if (file == "-") {
    head.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream probe(file, std::ios::binary);
    if (!probe) in_.Reset(file);  // raises the open error with its reason
    head.resize(64 * 1024);
    probe.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(probe.gcount()));
  }
  f = guess_from_content(head);
  if (!f) throw InputError("cannot tell the format of '" + file + "'; give it with --format (mol, ctab, sdf, contab, ctabg)");
  format_ = *f;
  if (file == "-") in_.ResetText(std::move(head));
  else in_.Reset(file);
}

bool StructureInput::next(qen::TCTab& tab, qen::TProps& props, Record& rec) {
  if (done_) return false;
  tab.Clear();
  for (auto& p : props) p.ID.clear();
  rec = Record{};
  bool ok = false;
  std::string broken;
  switch (format_) {
    case Format::mol:
    case Format::ctab:
      done_ = true;  // a molfile or CTab file holds one structure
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
      } catch (const qen::EInOutError& e) {
        broken = e.what();
        if (format_ == Format::sdf) skip_to_record_end(in_);
      }
      if (broken.empty() && !ok && qen::detail::is_no_block_error(tab.ReadError())) return done_ = true, false;
      break;
  }
  rec.index = ++count_;
  rec.ok = ok;
  rec.error = ok ? std::string() : !broken.empty() ? broken : tab.ReadError();
  rec.rejected = !ok && tab.NAtoms() == 0;
  return true;
}

std::optional<double> StructureInput::progress() const {
  if (file_ == "-") return std::nullopt;
  auto* self = const_cast<StructureInput*>(this);
  if (fd_ < 0 && size_ == 0) {
    // The text file keeps its descriptor to itself; the one that names our file is found through /proc.
    std::error_code ec;
    const auto target = std::filesystem::canonical(file_, ec);
    self->size_ = ec ? -1 : static_cast<long long>(std::filesystem::file_size(target, ec));
    if (ec || size_ <= 0) return std::nullopt;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      std::error_code link_ec;
      if (std::filesystem::read_symlink(e.path(), link_ec) == target) self->fd_ = std::max(fd_, std::stoi(e.path().filename().string()));
    }
  }
  if (fd_ < 0 || size_ <= 0) return std::nullopt;
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd_));
  std::string key;
  long long pos = 0;
  while (info >> key)
    if (key == "pos:" && info >> pos) return std::min(1.0, static_cast<double>(pos) / static_cast<double>(size_));
  return std::nullopt;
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
