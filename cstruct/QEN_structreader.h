// Structure files read record by record, whatever their format.
//
// A StructureReader opens a file (or standard input, or a stream or text in hand), tells its format by a
// given format, else by the file name's extension, else by what the file holds, and hands out its records one
// at a time in constant memory. A record the format's reader rejects, or one that breaks off with a bad line,
// is handed out too, with ok false and the reason, and the reading goes on with the next record: one bad
// record never costs the rest of a file. Only a file that cannot be read on (the operating system failed to
// read it) ends the reading, with EFileReadError. SD files can also be read in shards (QEN_sdrecords.h), and
// their records handed out with their text exactly as it stands in the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/QEN_sdrecords.h"
#include "host/QEN_textfile.h"

namespace qen {

//! The structure-file formats the reader tells apart.
enum class StructFormat : std::uint8_t {
  mol,     //!< MDL molfile: three header lines and a connection table; one structure
  ctab,    //!< MDL connection table alone (a molfile without its header lines); one structure
  sdf,     //!< SD file: molfile records, each with data items and a "$$$$" line
  contab,  //!< CONTAB blocks, each found by its "/CONTAB " header
  ctabg,   //!< CTABG blocks, each found by its "/CTABG " header
  smiles,  //!< SMILES, one a line, each followed by optional blanks and a name (.smi, .smiles)
  csv,     //!< comma-separated table whose header row has a "smiles" column (any case), and maybe "name" or "id"
  tsv,     //!< the same separated by tabs
};

//! The format's name as options and messages spell it: "mol", "ctab", "sdf", "contab", "ctabg", "smiles",
//! "csv", "tsv".
const char* StructFormatName(StructFormat Format);
//! Every format's name, in enumeration order.
const std::vector<std::string>& StructFormatNames();
//! The format of a name ("sdf", or "sd" for SD files, "smi" for SMILES), letter case ignored; nothing for a
//! name it does not know.
std::optional<StructFormat> StructFormatByName(std::string_view Name);
//! The format of a file name's extension (".mol", ".ctab", ".sdf" or ".sd", ".contab", ".ctabg", letter
//! case ignored); nothing for another extension or none.
std::optional<StructFormat> StructFormatByExtension(std::string_view FileName);
//! The format of a text by what it holds (the first block of a file will do): SD when a line is "$$$$" or an
//! SD data item header, a molfile when line 4 is a counts line, a CTab when line 1 is one, then CONTAB and
//! CTABG by their headers, and last SMILES when the first non-blank line reads as one. A counts line has two
//! right-aligned numbers in columns 1-6 and either a V2000 or
//! V3000 stamp or nothing but digits and blanks up to column 39 (a text line longer than that is no counts
//! line). Nothing when none of these is found.
std::optional<StructFormat> StructFormatByContent(std::string_view Head);
//! True when a file whose first block is Head is no text at all: more than one byte in 32 of Head is a NUL or
//! another control character than tab, line feed, vertical tab, form feed, carriage return and escape. Such a
//! file is refused; a text with a stray NUL byte is read, and the record that holds it is a bad record.
bool StructTextIsBinary(std::string_view Head);
//! True for the formats whose files hold one structure (molfile, CTab).
bool StructFormatIsSingle(StructFormat Format);

//! A structure file that cannot be read at all: it cannot be opened, it holds binary data, or its format
//! cannot be told. The message names the file.
class EStructFileError : public EInOutError {
 public:
  enum TKind : std::uint8_t { sfCannotOpen, sfNotText, sfUnknownFormat };
  EStructFileError(TKind Kind, const std::string& What) : EInOutError(What), FKind(Kind) {}
  TKind Kind() const { return FKind; }

 private:
  TKind FKind;
};

//! How a StructureReader reads a file.
struct StructReaderOptions {
  std::optional<StructFormat> format;  //!< the file's format; nothing: by extension, else by content
  std::int32_t shard_k = 0;            //!< with shard_n > 0: read shard shard_k (1..shard_n) of an SD,
                                       //!< SMILES, CSV or TSV file
  std::int32_t shard_n = 0;            //!< 0: the whole file
  bool keep_text = false;              //!< hand out each SD record's text (SD files that can be read again)
  bool cut_records = false;            //!< SD files that can be read again: cut the records by their "$$$$"
                                       //!< lines, so that next_cut can hand them out unread (see ReadCut); other
                                       //!< files, pipes and standard input are read as usual
  std::string smiles_column;           //!< CSV and TSV: the header of the SMILES column (any case); empty:
                                       //!< "smiles"
};

//! One record as the reader handed it out.
struct StructRecord {
  std::int32_t index = 0;   //!< 1-based, counted within the shard
  bool ok = false;          //!< the format reader's result
  std::string error;        //!< why ok is false: the reader's reason, or the bad line that broke the record off
  bool rejected = false;    //!< nothing of the record reached the table (the table is empty)
  std::int64_t offset = -1; //!< SD records cut from the file (shards, keep_text, streams) and the lines of a
                            //!< shard of a SMILES, CSV or TSV file: byte position of the record's first line
                            //!< in the file; otherwise -1
  long line = 0;            //!< number of the record's first line in the file, 0 when not known
  std::string text;         //!< SD records cut from the file: every byte of the record as it stands there
  TProps props;             //!< the listed numeric data items of an SD record (empty names for none)
  TSDItems items;           //!< every data item of an SD record, in file order, as text
};

//! One SD record cut from its file and not yet read: what StructureReader::next_cut hands out and
//! StructureReader::ReadCut reads.
struct StructCut {
  SdRecordText text;        //!< the record's bytes, offset and first line
  std::int32_t index = 0;   //!< as StructRecord::index
  bool numbered = true;     //!< line numbers count from the file's start (else from the record's first line)
  bool keep_text = true;    //!< the record's text and offset go into the StructRecord
};

//! Hands out the records of a structure file one at a time.
class StructureReader {
 public:
  //! Opens FileName ("-" is standard input). Raises EStructFileError when the file cannot be opened, holds
  //! binary data or has a format that cannot be told, and std::invalid_argument when the options ask what
  //! the file cannot give: a shard or kept text of a file that is not an SD file, or of a pipe or standard
  //! input (which cannot be sought in or read again), or a shard number outside 1..shard_n.
  explicit StructureReader(const std::string& FileName, const StructReaderOptions& Options = {});
  //! Reads an in-memory text, as if it were a file named Name (used in messages and for the extension).
  static StructureReader FromText(std::string Text, const std::string& Name, const StructReaderOptions& Options = {});
  //! Reads the SD records of a stream from its current position (a shard when the options name one, the
  //! stream's size then telling the byte ranges). Records carry their text. The stream must outlive the reader.
  StructureReader(TStream& SdStream, const StructReaderOptions& Options);

  StructureReader(StructureReader&&) noexcept;
  StructureReader& operator=(StructureReader&&) = delete;
  StructureReader(const StructureReader&) = delete;
  StructureReader& operator=(const StructureReader&) = delete;
  ~StructureReader();

  StructFormat format() const { return format_; }
  //! The file name as given ("-" for standard input).
  const std::string& file_name() const { return file_; }

  //! Reads the next record into Tab (cleared first, so a rejected record leaves it empty) and Rec. False when
  //! no record is left. Raises EFileReadError when the file cannot be read on; the records before stand.
  bool next(TCTab& Tab, StructRecord& Rec);

  //! (SMILES, CSV and TSV files: one record a line, blank lines passed over; a line that does not read is a
  //! record with ok false and "line N: " before the reason.)
  //! True when the records are cut from the file by their "$$$$" lines (shards, kept texts, cut_records), so
  //! that next_cut may take the place of next.
  bool cuts_records() const { return splitter_ != nullptr; }
  //! The next record cut from the file, unread (only when cuts_records()); false when no record is left.
  //! Reading it with ReadCut gives what next would have given: the two split next in a cheap part, which
  //! must run in file order, and the reading, which may run on any thread.
  bool next_cut(StructCut& Cut);
  //! Reads a record next_cut handed out into Tab (cleared first) and Rec, as next would have; the cut's text
  //! moves into Rec when it is kept. Touches nothing but its arguments.
  static void ReadCut(StructCut& Cut, TCTab& Tab, StructRecord& Rec);
  //! Records handed out so far.
  std::int32_t count() const { return count_; }
  //! Fraction of the input read so far (0..1) when it can be told (a regular file, a text, a stream of known
  //! size); otherwise nothing. May be asked from another thread than the one that reads.
  std::optional<double> progress() const;

 private:
  StructureReader() = default;
  void open_file(const StructReaderOptions& Options);
  void tell_format(const StructReaderOptions& Options);
  void start_splitter(TStream& Stream, std::int64_t Size, const StructReaderOptions& Options);
  bool next_cut(TCTab& Tab, StructRecord& Rec);
  bool next_read(TCTab& Tab, StructRecord& Rec);
  bool next_line(TCTab& Tab, StructRecord& Rec);
  void read_table_header(const std::string& SmilesColumn);

  std::string file_;
  StructFormat format_ = StructFormat::mol;
  TextFile in_;
  std::int32_t count_ = 0;
  bool done_ = false;
  std::int64_t size_ = 0;                    // bytes of the input when known, else 0
  std::atomic<std::int64_t> position_{0};    // bytes read up to the last record
  // SD records cut from the file by their "$$$$" lines, each parsed from its own text.
  std::unique_ptr<TStream> own_stream_;
  std::unique_ptr<SdRecordSplitter> splitter_;
  bool cut_text_ = true;  // the records' texts and offsets are handed out (shards, kept texts, streams)
  // CSV and TSV: the columns of the SMILES and of the name (-1: none).
  int smiles_column_ = -1;
  int name_column_ = -1;
  // A shard of a SMILES, CSV or TSV file: the records whose line starts in [line_first_, line_last_); the
  // lines before it are passed over unread as SMILES. line_last_ < 0: the whole file.
  std::int64_t line_first_ = 0;
  std::int64_t line_last_ = -1;
};

}  // namespace qen
