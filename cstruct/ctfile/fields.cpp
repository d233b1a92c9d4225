// Number fields and lines of the structure-file formats: fixed columns, free-format tokens, the blank and
// record-end tests every reader makes on its lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "cstruct/ctfile/fields_p.h"

namespace qen::detail {

// ---- number fields ----

std::string_view column(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

std::int32_t lenient_int(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), std::int64_t{1} << 32);
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

namespace {
// The number syntax of the runtime: digits, point, sign, exponent. from_chars also takes "inf", "nan" and
// hexadecimal digits, none of which a structure file means as a number.
bool plain_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'; }

std::string_view without_plus(std::string_view t) {
  if (t.size() > 1 && t[0] == '+' && t[1] != '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}

// Reads the longest real number at the start of t (after a dropped plus sign).
RealField real_prefix(std::string_view t, double& value, std::size_t& used) {
  value = 0;
  used = 0;
  t = without_plus(t);
  if (simple_decimal(t, value, used)) return RealField::ok;
  std::size_t n = 0;
  while (n < t.size() && plain_number_char(t[n])) ++n;
  if (n == 0) return RealField::not_a_number;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + n, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument) {
    value = 0;
    return RealField::not_a_number;
  }
  used = static_cast<std::size_t>(end - t.data());
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double reads as 0, as the runtime has it; too large is no finite number.
    long double wide = 0;
    const auto [wend, wec] = std::from_chars(t.data(), t.data() + used, wide, std::chars_format::general);
    bool tiny;
    if (wec == std::errc() && wend == t.data() + used) {
      tiny = std::fabs(wide) < 1.0L;
    } else {
      const auto e = t.substr(0, used).find_first_of("eE");
      tiny = e != std::string_view::npos && e + 1 < used && t[e + 1] == '-';
    }
    value = 0;
    return tiny ? RealField::ok : RealField::not_finite;
  }
  if (!std::isfinite(value)) {
    value = 0;
    return RealField::not_finite;
  }
  return RealField::ok;
}
}  // namespace

double lenient_real(std::string_view field, RealField& outcome) {
  const std::string_view t = trim_blanks(field);
  if (t.empty()) {
    outcome = RealField::blank;
    return 0;
  }
  double value = 0;
  std::size_t used = 0;
  outcome = real_prefix(t, value, used);
  // A number followed by other characters ("1,5000", a comma for the point) is no number: reading its
  // start would place the atom at a plausible but wrong coordinate.
  if (outcome == RealField::ok && used != without_plus(t).size()) {
    outcome = RealField::not_a_number;
    value = 0;
  }
  return value;
}

RealField token_real(std::string_view token, double& value) {
  std::size_t used = 0;
  const std::string_view t = without_plus(token);
  RealField r = real_prefix(token, value, used);
  if (r == RealField::ok && used != t.size()) r = RealField::not_a_number;
  if (r != RealField::ok) value = 0;
  return r;
}

std::optional<std::int64_t> token_int(std::string_view token) {
  const std::string_view t = without_plus(token);
  // Plain short integers, the whole of a structure file's integer fields, without the general conversion.
  if (!t.empty() && t.size() <= 18) {
    std::size_t i = t[0] == '-' ? 1 : 0;
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    if (i == t.size() && t.size() > (t[0] == '-' ? 1u : 0u)) return t[0] == '-' ? -v : v;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return value;
}

// ---- text helpers ----

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trim_space(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_record_end(std::string_view line) {
  // Atom and bond lines start with blanks too: the first other character settles most of them.
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size() || line[i] != '$') return false;
  return trim_space(line.substr(i)) == "$$$$";
}

std::optional<std::string_view> data_header_name(std::string_view line) {
  if (line.empty() || line[0] != '>') return std::nullopt;
  const auto open = line.find('<');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = line.find('>', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return trim_blanks(line.substr(open + 1, close - open - 1));
}

std::string one_line(std::string_view text) {
  std::string s(text);
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return s;
}

bool ends_block(std::string_view line) {
  // Decided by the first character: every atom and bond line passes through here.
  if (line.empty()) return false;
  switch (line[0]) {
    case 'M': return line.size() >= 3 && line[1] == ' ' && line[2] == ' ';
    case '>': return data_header_name(line).has_value();
    case '$':
    case ' ':
    case '\t': return is_record_end(line);
    default: return false;
  }
}

std::string no_block_error(std::string_view keyword) {
  return "no /" + std::string(keyword) + " block before the end of the input";
}
bool is_no_block_error(const std::string& reason) { return reason.rfind("no ", 0) == 0; }
}  // namespace qen::detail
