// Free-format numbers, as text files and structure files hold them: the one rule for what a field means,
// shared by TextFile::ReadInt/ReadReal and every structure-file reader.
//
// A number is an optional sign (a plus sign is dropped, but never before another sign), decimal digits, and
// for a real an optional point with more digits and an optional exponent; "." is the decimal point whatever
// the locale. Spelled-out "inf" and "nan", hexadecimal digits and any text after the number make the field no
// number. A real too small for a double reads as zero of its sign (the nearest real); a real too large for a
// double, or an integer beyond 64 bits, is out of range: a bad value its reader reports, never a number read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qen::detail {

//! Blanks and tabs separate free-format fields (and so do line ends).
inline bool is_field_blank(char c) { return c == ' ' || c == '\t'; }

//! What one free-format field holds.
enum class NumberField : std::uint8_t { ok, not_a_number, out_of_range };

//! The whole token as a real number; value is 0 unless ok.
NumberField real_token(std::string_view token, double& value);
//! The whole token as a decimal integer; value is 0 unless ok.
NumberField int_token(std::string_view token, std::int64_t& value);

//! A field for a message: in quotes, cut after 40 characters ("...").
std::string quoted_token(std::string_view token);

//! The common field "-12.3456" at the start of t (optional minus, 1 to 15 digits, at most one point, no
//! exponent), converted exactly as the general conversion would; used is the length read. False for anything
//! else, which then takes the general way. The digits and the power of ten are both exact doubles, so their
//! quotient is the correctly rounded value. Inline: it is the inner loop of every structure-file reader.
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

}  // namespace qen::detail
