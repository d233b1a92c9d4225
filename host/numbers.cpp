// Free-format numbers: what a field of a text file or structure file holds.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "host/numbers_p.h"

namespace qen::detail {

namespace {

// from_chars takes a minus sign but not a plus sign; a plus is dropped here, but never before another sign.
std::string_view without_plus(std::string_view t) {
  if (t.size() > 1 && t[0] == '+' && t[1] != '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}

// Decimal order of magnitude of a real token that from_chars found out of range: below 0 it underflowed (the
// nearest real is zero), otherwise it is too large for a double.
long long decimal_order(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
  bool seen_nonzero = false;
  long long int_digits = 0, leading_fraction_zeros = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (t[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++int_digits;
  }
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (t[i] != '0') seen_nonzero = true;
      if (!seen_nonzero) ++leading_fraction_zeros;
    }
  }
  long long exponent = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    bool negative = false;
    ++i;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    // Beyond 10^15 the exponent decides alone, whatever the digits (a token is shorter than that).
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
      exponent = std::min(exponent * 10 + (t[i] - '0'), 1'000'000'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return (int_digits > 0 ? int_digits : -leading_fraction_zeros) + exponent;
}

}  // namespace

std::string quoted_token(std::string_view token) {
  std::string s(1, '\'');
  s.append(token.substr(0, 40));
  s.append(token.size() > 40 ? "...'" : "'");
  return s;
}

NumberField real_token(std::string_view token, double& value) {
  const std::string_view t = without_plus(token);
  std::size_t used = 0;
  if (simple_decimal(t, value, used) && used == t.size()) return NumberField::ok;
  value = 0;
  // Only the number syntax of text files: digits, point, sign, exponent. from_chars would also take "inf",
  // "nan" and hexadecimal digits, none of which a structure file means as a number.
  if (t.find_first_not_of("0123456789.eE+-") != std::string_view::npos ||
      t.find_first_of("0123456789") == std::string_view::npos)
    return NumberField::not_a_number;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::general);
  if (end != t.data() + t.size() || (ec != std::errc() && ec != std::errc::result_out_of_range)) {
    value = 0;
    return NumberField::not_a_number;
  }
  if (ec == std::errc::result_out_of_range || !std::isfinite(value)) {
    value = 0;
    if (decimal_order(t) >= 0) return NumberField::out_of_range;
    value = t[0] == '-' ? -0.0 : 0.0;  // too small to hold: the nearest real is zero
  }
  return NumberField::ok;
}

NumberField int_token(std::string_view token, std::int64_t& value) {
  const std::string_view t = without_plus(token);
  value = 0;
  // Plain short integers, nearly every integer field of a structure file, without the general conversion.
  if (!t.empty() && t.size() <= 18) {
    std::size_t i = t[0] == '-' ? 1 : 0;
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    if (i == t.size() && t.size() > (t[0] == '-' ? 1u : 0u)) {
      value = t[0] == '-' ? -v : v;
      return NumberField::ok;
    }
  }
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || end != t.data() + t.size() || ec == std::errc::invalid_argument) return NumberField::not_a_number;
  if (ec == std::errc::result_out_of_range) return NumberField::out_of_range;
  value = v;
  return NumberField::ok;
}

}  // namespace qen::detail
