// qenchem: the command-line side of reading structure files (the reading itself is the library's
// StructureReader): --format and --shard as options, the reader's errors as exit codes, a progress bar.
#pragma once

#include <chrono>
#include <string>

#include "cstruct/QEN_structreader.h"

namespace qenchem {

//! Opens FILE ("-" is standard input) for a subcommand: `format` is a --format value (checked by the option,
//! or empty), `shard` a --shard value "K/N" (or empty), keep_text and cut_records as StructReaderOptions has
//! them. A file that cannot be opened or whose format cannot be told raises InputError, options the file
//! cannot serve UsageError.
qen::StructureReader open_structures(const std::string& file, const std::string& format,
                                     const std::string& shard = "", bool keep_text = false,
                                     bool cut_records = false);

//! Reads record `index` (1-based) of FILE into tab and rec and returns how messages name it ("record 3 of
//! 'x.sdf'"). A file with fewer records raises InputError saying how many it has.
std::string read_record(const std::string& file, const std::string& format, int index, qen::TCTab& tab,
                        qen::StructRecord& rec);

//! A progress bar on stderr, drawn only when stderr is a terminal and at most five times a second.
class ProgressBar {
 public:
  explicit ProgressBar(const qen::StructureReader& input);
  ~ProgressBar();
  void update(int records);

 private:
  const qen::StructureReader& input_;
  bool active_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qenchem
