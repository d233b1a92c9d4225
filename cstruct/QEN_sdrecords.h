// SD files cut into records and into byte-range shards, without parsing them.
//
// A record starts at the file's start or right after a "$$$$" line (blanks and tabs around the four dollars
// allowed; lines end with LF, CR LF or a lone CR, as the text files read them), so these are exactly the
// records ReadFromMDLSDFile reads one call at a time. A shard K of N is the K-th of N equal byte ranges of a
// file and holds the records that start in it: the N shards hold every record exactly once, in file order, and
// a shard is found by seeking to its range and looking at the lines around its first byte, never by scanning
// the file before it. This is how several processes or machines read one file without copying it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/QEN_textfile.h"

namespace qen {

//! True for the line that ends an SD record, "$$$$" (blanks and tabs around it allowed).
bool SdIsRecordEnd(std::string_view line);
//! True for the header line of an SD data item: ">" first, and the item's name in angle brackets ("> <MELTP>",
//! ">  <CAS_RN> (12)", "> 25 <BOILP>").
bool SdIsDataHeader(std::string_view line);

//! A half-open byte range [first, last) of a file.
struct SdByteRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

//! Byte range of shard k (1..n) of n equal ranges over a file of `size` bytes. The ranges meet without gap or
//! overlap and together cover [0, size). Raises std::invalid_argument unless 1 <= k <= n.
SdByteRange SdShardRange(std::int64_t size, std::int32_t k, std::int32_t n);

//! Position of the first record that starts at or after `pos` (the stream's size when none does); the
//! stream's position afterwards is unspecified.
std::int64_t SdRecordStart(TStream& in, std::int64_t pos);

//! One record as it stands in the file.
struct SdRecordText {
  std::int64_t offset = 0;  //!< byte position of its first line in the file
  long line = 1;            //!< number of its first line, counted from the first record the splitter read
  std::string text;         //!< every byte of the record, its "$$$$" line and line end included
};

//! Hands out the records of an SD stream one at a time, in constant memory (a record and a read block).
//! With a range, only the records that start inside [range.first, range.last) are handed out.
class SdRecordSplitter {
 public:
  //! Whole stream, from its current position.
  explicit SdRecordSplitter(TStream& in);
  //! The records that start in [range.first, range.last) of the stream.
  SdRecordSplitter(TStream& in, SdByteRange range);

  //! The next record; false when no record is left. Read errors raise EInOutError, and so does text that runs
  //! on for more than 256 MiB without a "$$$$" line (no SD file). After a read error the splitter is as it was
  //! before the call: calling again goes on from the bytes read so far.
  bool next(SdRecordText& out);
  //! True when line numbers count from the file's first line (the reading began at its start).
  bool lines_from_file_start() const { return from_file_start_; }

 private:
  bool fill();  // appends the next block of the stream; false at its end
  TStream& in_;
  std::int64_t last_ = INT64_MAX;  // records starting here or later are not handed out
  // Bytes [0, size_) of buf_ are the file's from position base_ on; the stream reads straight into the room
  // after them (cap_ bytes in all), so each byte is copied once on its way into a record.
  std::unique_ptr<char[]> buf_;
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
  std::int64_t base_ = 0;
  std::size_t head_ = 0;  // start of the next record in buf_
  std::size_t scan_ = 0;  // where the search for "$$$$" goes on
  long line_ = 1;
  bool eof_ = false;
  bool from_file_start_ = true;
};

}  // namespace qen
