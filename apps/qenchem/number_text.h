// qenchem: numbers written for people the way std::to_chars (and printf) write them, by short exact ways for the
// values that nearly every record holds. Each function writes nothing and returns 0 for a value it does not
// take; the caller then writes it through std::to_chars, so the text is the same either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qenchem {

//! What to_chars(v, fixed, places) (printf's "%.Nf") writes, for 1 <= places <= 6 and |v| < 2^40; 0 for any
//! other value. `at` has room for 64 characters.
//!
//! A double is m * 2^e with an integer m below 2^53; below 2^40, e is negative. v * 10^places is then
//! m * 10^places / 2^-e exactly, an integer below 2^73 shifted right: the quotient and the bits shifted out
//! round it to the nearest integer, an exact half to the even one, as to_chars rounds. A value that rounds to
//! zero keeps its sign ("-0.000000"), as there.
inline std::size_t fixed_text(double v, int places, char* at) {
  if (places < 1 || places > 6) return 0;
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  if (biased >= 1023 + 40) return 0;  // 2^40 and above, infinities and NaN
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int shift = 1074;  // v = m / 2^shift
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    shift = 1075 - biased;  // > 12 here
  }
  std::uint64_t scale = 1;
  for (int k = 0; k < places; ++k) scale *= 10;
  const unsigned __int128 n = static_cast<unsigned __int128>(m) * scale;  // below 2^73
  std::uint64_t q = 0;
  if (shift < 74) {  // from 74 bits on, n is below half of 2^shift: it rounds to 0
    q = static_cast<std::uint64_t>(n >> shift);  // below 2^40 * 10^6 < 2^60
    const unsigned __int128 rest = n - (static_cast<unsigned __int128>(q) << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
  }
  char* out = at;
  if (negative) *out++ = '-';
  std::uint64_t whole = q / scale, part = q % scale;
  char digits[20];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  while (k > 0) *out++ = digits[--k];
  *out++ = '.';
  for (int i = places - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + part % 10);
    part /= 10;
  }
  out += places;
  return static_cast<std::size_t>(out - at);
}

//! What to_chars(v, general, 10) (printf's "%.10g") writes for v, the double read from the decimal `text`
//! (an optional sign, digits with at most one point, an optional exponent, blanks around it), when the text has
//! at most ten significant digits and its leading digit's power of ten is within 10^-300..10^300; 0 otherwise.
//! `at` has room for 64 characters.
//!
//! v is the double nearest to D, the decimal the text writes: it lies within half a unit in v's 53rd bit of D,
//! which in the range of normal doubles is far inside half a unit in D's tenth digit. Rounding v to ten
//! significant digits therefore gives D's digits and D's power of ten, and "%.10g" writes those without the
//! zeros that end them.
inline std::size_t g10_from_decimal(std::string_view text, char* at) {
  std::size_t i = 0, end = text.size();
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  bool negative = false;
  if (i < end && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  char digits[10];
  int k = 0;             // significant digits kept, up to the last nonzero one
  int zeros = 0;         // zeros after the last nonzero digit, not yet kept
  int seen = 0;          // digits of the mantissa read
  int first = -1;        // the place of the first nonzero digit among them
  int whole_digits = -1; // digits before the point
  for (; i < end; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (whole_digits >= 0) return 0;
      whole_digits = seen;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (c == '0') {
      if (first >= 0) ++zeros;
    } else {
      if (first < 0) first = seen;
      if (k + zeros + 1 > 10) return 0;
      while (zeros > 0) {
        digits[k++] = '0';
        --zeros;
      }
      digits[k++] = c;
    }
    ++seen;
  }
  if (seen == 0) return 0;
  if (whole_digits < 0) whole_digits = seen;
  int exponent = 0;
  if (i < end && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool below = false;
    if (i < end && (text[i] == '-' || text[i] == '+')) below = text[i++] == '-';
    if (i == end) return 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i)
      if (exponent < 100000) exponent = 10 * exponent + (text[i] - '0');
    if (below) exponent = -exponent;
  }
  if (i != end) return 0;
  char* out = at;
  if (negative) *out++ = '-';
  if (first < 0) {  // zero, of its sign
    *out++ = '0';
    return static_cast<std::size_t>(out - at);
  }
  const int x = whole_digits - 1 - first + exponent;  // the power of ten of the leading digit
  if (x < -300 || x > 300) return 0;
  if (x < -4 || x >= 10) {  // d.ddde+XX
    *out++ = digits[0];
    if (k > 1) {
      *out++ = '.';
      for (int j = 1; j < k; ++j) *out++ = digits[j];
    }
    *out++ = 'e';
    *out++ = x < 0 ? '-' : '+';
    const int e = x < 0 ? -x : x;
    if (e >= 100) *out++ = static_cast<char>('0' + e / 100);
    *out++ = static_cast<char>('0' + e / 10 % 10);
    *out++ = static_cast<char>('0' + e % 10);
  } else if (x >= 0) {  // ddd[.ddd]
    for (int j = 0; j <= x; ++j) *out++ = j < k ? digits[j] : '0';
    if (k > x + 1) {
      *out++ = '.';
      for (int j = x + 1; j < k; ++j) *out++ = digits[j];
    }
  } else {  // 0.000ddd
    *out++ = '0';
    *out++ = '.';
    for (int j = 0; j < -x - 1; ++j) *out++ = '0';
    for (int j = 0; j < k; ++j) *out++ = digits[j];
  }
  return static_cast<std::size_t>(out - at);
}

}  // namespace qenchem
