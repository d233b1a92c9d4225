// Number fields and lines of the structure-file formats: fixed columns, free-format tokens, the blank and
// record-end tests every reader makes on its lines.
#include <algorithm>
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

double lenient_real(std::string_view field, NumberField& outcome) {
  const std::string_view t = trim_blanks(field);
  double value = 0;
  // The whole field must be the number: reading the start of "1,5000" (a comma for the point) would place
  // the atom at a plausible but wrong coordinate.
  outcome = t.empty() ? NumberField::ok : real_token(t, value);
  return value;
}

void raise_not_a_number(long line, std::string_view token, const char* what) {
  throw EInOutError("line " + std::to_string(line) + ": " + quoted_token(token) + " is not " + what);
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
}  // namespace qen::detail
