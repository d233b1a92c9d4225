// qenchem: reading structure files record by record, in any format the library reads (molfile, CTab, SD,
// CONTAB, CTABG), shared by `info`, `convert` and the other subcommands that take a structure file.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/QEN_sdrecords.h"
#include "host/QEN_textfile.h"

namespace qenchem {

enum class Format { mol, ctab, sdf, contab, ctabg };

//! "mol", "ctab", "sdf", "contab", "ctabg" (the --format values).
const char* format_name(Format f);
//! The --format values, for the command-line check.
const std::vector<std::string>& format_names();

//! Opens FILE ("-" is standard input) and reads its records one at a time. The format comes from `forced`
//! (a --format value), else from the extension (.mol, .ctab, .sdf/.sd, .contab, .ctabg), else from the
//! content. Raises InputError when the file cannot be opened or its format cannot be told.
//! Shard K of N (--shard K/N) of an SD file: only the records that start in its byte range are read.
struct Shard {
  int k = 0, n = 0;  // n == 0: the whole file
};
//! Reads "K/N" (1 <= K <= N); raises UsageError otherwise.
Shard parse_shard(const std::string& text);

class StructureInput {
 public:
  //! With keep_text, an SD file is cut into records by their "$$$$" lines and each Record carries its text
  //! (every byte as it stands in the file); SD files that can be opened again only (not standard input).
  StructureInput(const std::string& file, const std::string& forced, Shard shard = {}, bool keep_text = false);
  Format format() const { return format_; }

  //! One record as read.
  struct Record {
    int index = 0;      //!< 1-based
    bool ok = false;    //!< the reader's result
    std::string error;  //!< why ok is false (the reader's reason, or the input/output error of a broken record)
    bool rejected = false;  //!< nothing of the record reached the table (empty table)
    long long offset = -1;  //!< in a shard: byte position of the record's first line in the file
    std::string text;       //!< with keep_text: the record's bytes as they stand in the file
  };
  //! Reads the next record into tab (cleared first, so a rejected record leaves an empty table) and props
  //! (data items of an SD record, otherwise emptied). False when no record is left.
  bool next(qen::TCTab& tab, qen::TProps& props, Record& rec);

  //! Fraction of the input read so far (0..1), when it can be told (a regular file); otherwise nothing.
  //! May be asked from another thread than the one that reads.
  std::optional<double> progress() const;

 private:
  std::string file_;
  Format format_ = Format::mol;
  qen::TextFile in_;
  int count_ = 0;
  bool done_ = false;
  long long size_ = 0;                      // size of a regular file in bytes, else 0
  std::atomic<long long> position_{0};      // bytes read up to the last record
  // A shard is read record by record through the splitter, each record parsed from its own text.
  std::unique_ptr<qen::TFileStream> shard_file_;
  std::unique_ptr<qen::SdRecordSplitter> splitter_;
  long long shard_end_ = 0;
  bool next_in_shard(qen::TCTab& tab, qen::TProps& props, Record& rec);
};

//! A progress bar on stderr, drawn only when stderr is a terminal and at most five times a second.
class ProgressBar {
 public:
  explicit ProgressBar(const StructureInput& input);
  ~ProgressBar();
  void update(int records);

 private:
  const StructureInput& input_;
  bool active_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace qenchem
