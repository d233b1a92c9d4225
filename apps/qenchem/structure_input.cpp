// qenchem: structure files opened for the subcommands, and the progress bar of long runs.
#include "apps/qenchem/structure_input.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "apps/qenchem/commands.h"

namespace qenchem {

namespace {

// "K/N" with 1 <= K <= N into the reader's options; UsageError otherwise.
void parse_shard(const std::string& text, qen::StructReaderOptions& options) {
  const auto slash = text.find('/');
  const auto number = [&](std::string_view t) {
    int v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    return ec == std::errc() && end == t.data() + t.size() && !t.empty() ? v : 0;
  };
  int k = 0, n = 0;
  if (slash != std::string::npos) {
    k = number(std::string_view(text).substr(0, slash));
    n = number(std::string_view(text).substr(slash + 1));
  }
  if (k < 1 || n < 1 || k > n)
    throw UsageError("--shard '" + shown(text) + "': give K/N with 1 <= K <= N, such as 2/8");
  options.shard_k = k;
  options.shard_n = n;
}

std::string format_list() {
  std::string list;
  for (const auto& name : qen::StructFormatNames()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

qen::StructureReader open_structures(const std::string& file, const std::string& format, const std::string& shard,
                                     bool keep_text, bool cut_records) {
  qen::StructReaderOptions options;
  if (!format.empty()) {
    options.format = qen::StructFormatByName(format);
    if (!options.format) throw InputError("unknown format '" + shown(format) + "' (" + format_list() + ")");
  }
  if (!shard.empty()) parse_shard(shard, options);
  options.keep_text = keep_text;
  options.cut_records = cut_records;
  try {
    return qen::StructureReader(file, options);
  } catch (const qen::EStructFileError& e) {
    // An argument that names no file may be a SMILES: read it as one, and when that fails too, say both.
    std::error_code ec;
    if (e.Kind() == qen::EStructFileError::sfCannotOpen && file != "-" && !std::filesystem::exists(file, ec) &&
        (!options.format || *options.format == qen::StructFormat::smiles) && options.shard_n == 0) {
      qen::TCTab probe(nullptr);
      if (!probe.ReadFromSMILES(file))
        throw InputError(std::string(e.what()) + "; read as SMILES: " + probe.ReadError());
      qen::StructReaderOptions as_smiles;
      as_smiles.format = qen::StructFormat::smiles;
      return qen::StructureReader::FromText(file, file, as_smiles);
    }
    if (e.Kind() == qen::EStructFileError::sfUnknownFormat)
      throw InputError(std::string(e.what()) + "; give it with --format (" + format_list() + ")");
    throw InputError(e.what());
  } catch (const std::invalid_argument& e) {
    throw UsageError(e.what());
  }
}


std::string read_record(const std::string& file, const std::string& format, int index, qen::TCTab& tab,
                        qen::StructRecord& rec) {
  qen::StructureReader input = open_structures(file, format);
  int seen = 0;  // rec is reset when the input ends, so the count is kept here
  while (input.next(tab, rec)) {
    seen = rec.index;
    if (rec.index == index) return "record " + std::to_string(index) + " of '" + shown(file) + "'";
  }
  throw InputError("'" + shown(file) + "' has " + std::to_string(seen) + (seen == 1 ? " record" : " records") +
                   ", not " + std::to_string(index));
}

ProgressBar::ProgressBar(const qen::StructureReader& input)
    : input_(input),
      active_(stderr_is_terminal() && !qen::StructFormatIsSingle(input.format())),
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
