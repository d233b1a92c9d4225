// Fields and lines of the structure-file formats, shared by every reader (MDL molfile and CTab, SD,
// CONTAB/CTABG): fixed-column and free-format numbers, and the small text tests on lines. Not part of the
// public interface.
//
// Columns are 1-based and inclusive, as in the CTfile tables. A line shorter than a column range gives a
// shorter or empty field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/QEN_textfile.h"
#include "host/numbers_p.h"

namespace qen::detail {

//! Columns first..last of a line (1-based, inclusive); shorter or empty when the line is short.
std::string_view column(std::string_view line, std::size_t first, std::size_t last);

//! Fixed-column integer with the runtime's leniency: blanks, an optional sign, digits up to the first
//! other character. No digits read 0. Never throws; values beyond 32 bits saturate.
std::int32_t lenient_int(std::string_view field);

//! Fixed-column real with "." as decimal point whatever the locale: blanks around the number are dropped, and
//! the rest must be one free-format number (host/numbers_p.h). A blank field reads 0; a field that is no
//! number (text after the number included, as in "1,5000") or out of range reads 0 and says so in outcome.
double lenient_real(std::string_view field, NumberField& outcome);

//! Raises EInOutError for a free-format field on line `line` that holds no number ("an integer", "a number").
[[noreturn]] void raise_not_a_number(long line, std::string_view token, const char* what);

//! Ends the atom or bond block before its count is reached: the properties block, a data item or "$$$$".
bool ends_block(std::string_view line);

// ---- small text helpers ----

//! s without blanks (U+0020) at both ends.
std::string_view trim_blanks(std::string_view s);
//! s without blanks and tabs at both ends.
std::string_view trim_space(std::string_view s);
//! True for the record separator "$$$$" (blanks around it allowed).
bool is_record_end(std::string_view line);
//! Name of an SD data header ("> <MELTP>", ">  <CAS_RN> (12)", "> 25 <BOILP>"): the text between the first
//! "<" and the next ">", blanks removed; nothing when the line is no data header.
std::optional<std::string_view> data_header_name(std::string_view line);
//! Text for one line of a file: every line break becomes a blank.
std::string one_line(std::string_view text);

//! The reason given when no CONTAB or CTABG header was found before the end of the input.
std::string no_block_error(std::string_view keyword);

// ---- free-format fields over the lines of a text file ----

//! The lines of a text file with a read position inside the current line: free-format fields (separated by
//! blanks, tabs and line ends, so a record may spread over lines), a few characters at a time, or whole lines.
//! With stop_at_block_end, a field is never taken from a line that ends an atom or bond block (ends_block):
//! that line stays current, for the caller to look at. Views stay valid until the cursor reads on.
class FieldCursor {
 public:
  explicit FieldCursor(TextFile& f, bool stop_at_block_end = false) : f_(f), stop_(stop_at_block_end) {}

  //! Makes sure a current line is there; false at the end of the input.
  bool peek() {
    if (has_) return true;
    const long no = f_.LineNo();
    if (!f_.ReadLnView(line_)) return false;
    no_ = no;
    if (nul_line_ == 0 && f_.LastLineHasNul()) nul_line_ = no;
    pos_ = 0;
    has_ = true;
    return true;
  }
  std::string_view line() const { return line_; }
  //! True when the current line is there and nothing of it has been read yet.
  bool at_fresh_line() const { return has_ && pos_ == 0; }
  //! Number of the current (or last) line.
  long line_no() const { return no_; }

  //! The rest of the current line, or the next whole line when none is current; false at the end of the input.
  bool next_line(std::string_view& out) {
    if (!peek()) return false;
    out = line_.substr(pos_);
    has_ = false;
    return true;
  }

  //! Next free-format field. Nothing when the input ends first, or (with stop_at_block_end) when the field would
  //! have to come from a line that ends the block.
  std::optional<std::string_view> token() {
    for (;;) {
      if (!has_) {
        if (!peek()) return std::nullopt;
        if (stop_ && ends_block(line_)) return std::nullopt;
      }
      // Scanned through locals: stores into pos_ inside the loop would be repeated for every character.
      const char* const begin = line_.data();
      const char* const end = begin + line_.size();
      const char* p = begin + pos_;
      while (p < end && is_field_blank(*p)) ++p;
      if (p < end) {
        const char* const start = p;
        while (p < end && !is_field_blank(*p)) ++p;
        pos_ = static_cast<std::size_t>(p - begin);
        return std::string_view(start, static_cast<std::size_t>(p - start));
      }
      has_ = false;  // the line end: the field continues on the next line
    }
  }

  //! Up to n characters of the current line, without skipping anything.
  std::string_view chars(std::size_t n) {
    if (!has_) return {};
    const std::size_t take = std::min(n, line_.size() - pos_);
    const std::string_view s = line_.substr(pos_, take);
    pos_ += take;
    return s;
  }

  //! The first line read that holds a NUL byte (0 when none): such a record is corrupt, not text.
  long nul_line() const { return nul_line_; }

  //! What is left of the current line (empty when no line is current).
  std::string_view rest_of_line() const { return has_ ? line_.substr(pos_) : std::string_view(); }

  //! Leaves the rest of the current line unread.
  void skip_line() { has_ = false; }

 private:
  TextFile& f_;
  bool stop_;
  std::string_view line_;  // valid until the next read from the file: taken apart before the cursor moves on
  std::size_t pos_ = 0;
  bool has_ = false;
  long no_ = 0;
  long nul_line_ = 0;
};

}  // namespace qen::detail
