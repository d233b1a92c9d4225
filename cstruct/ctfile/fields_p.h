// Fields and lines of the structure-file formats, shared by every reader (MDL molfile and CTab, SD,
// CONTAB/CTABG): fixed-column and free-format numbers, and the small text tests on lines. Not part of the
// public interface.
//
// Columns are 1-based and inclusive, as in the CTfile tables. A line shorter than a column range gives a
// shorter or empty field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qen::detail {

//! Columns first..last of a line (1-based, inclusive); shorter or empty when the line is short.
std::string_view column(std::string_view line, std::size_t first, std::size_t last);

//! Fixed-column integer with the runtime's leniency: blanks, an optional sign, digits up to the first
//! other character. No digits read 0. Never throws; values beyond 32 bits saturate.
std::int32_t lenient_int(std::string_view field);

//! Outcome of a real-number field.
enum class RealField : std::uint8_t { ok, blank, not_a_number, not_finite };

//! Fixed-column real with "." as decimal point whatever the locale: blanks around it and a plus sign are
//! dropped, and the rest must be one number. A blank field reads 0 (blank); a field that is not a number
//! (text after the number included, as in "1,5000"), or whose number is infinite, reads 0 and says so.
double lenient_real(std::string_view field, RealField& outcome);

//! The common field "-12.3456" at the start of t (optional minus, 1 to 15 digits, at most one point, no
//! exponent), converted exactly as the general conversion would; used is the length read. False for anything
//! else, which then takes the general way. The digits and the power of ten are both exact doubles, so their
//! quotient is the correctly rounded value, the same that from_chars gives. Inline: it is the inner loop of
//! every reader.
inline constexpr double kPow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
inline bool simple_decimal(std::string_view t, double& value, std::size_t& used) {
  std::size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (++digits > 15) return false;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (i < t.size() && (t[i] == 'e' || t[i] == 'E'))) return false;
  // Zero needs no division (the z of every atom of a flat structure): 0 over any power of ten is 0.
  const double v = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / kPow10[decimals];
  value = negative ? -v : v;
  used = i;
  return true;
}

//! A whole free-format token as a real number ("12.5", "-3e2"): ok, not_a_number (also for "inf", "nan"
//! and trailing text), or not_finite for a number too large for a double; value is 0 unless ok.
RealField token_real(std::string_view token, double& value);
//! A whole free-format token as an integer; nothing when it is not exactly a decimal integer that fits.
std::optional<std::int64_t> token_int(std::string_view token);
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

//! True for the reason a reader gives when nothing but blank text was left: no CONTAB or CTABG header before
//! the end of the input, or only blank lines where an SD record would start. Callers that step through a
//! file stop there instead of counting a failed record.
bool is_no_block_error(const std::string& reason);
std::string no_block_error(std::string_view keyword);

}  // namespace qen::detail
