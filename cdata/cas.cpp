// CAS registry numbers of QEN_CData: check digit, text form and parsing.
//
// A CAS number is kept as one 32-bit integer whose decimal digits are those of the registry number without
// hyphens, the check digit last: 7732-18-5 (water) is 7732185.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cdata/QEN_CData.h"

namespace qen {
namespace {

std::string_view strip_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Decimal digits with an optional leading "+", the whole text and nothing else. False for no digits, for any
// other character and for a value beyond 2^31-1: a registry number too long for the field must never turn
// into some other, valid-looking number.
bool parse_decimal(std::string_view digits, std::int32_t& value) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    if (v > INT32_MAX) return false;
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

// The number of a text in the CAS form ("<digits>-<2 characters>-<1 character>", blanks already stripped), or
// none for a wrong form or digits that make no number.
std::optional<std::int32_t> text_form_number(std::string_view text) {
  // The form is: any first field, "-", exactly two characters, "-", exactly one character.
  int hyphens = 0;
  std::size_t first = 0;
  std::size_t second = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-') continue;
    ++hyphens;
    if (hyphens == 1) first = i;
    if (hyphens == 2) second = i;
  }
  if (hyphens != 2 || second - first != 3 || text.size() != second + 2) return std::nullopt;

  std::string digits;
  digits.reserve(text.size() - 2);
  digits.append(text.substr(0, first));
  digits.append(text.substr(first + 1, 2));
  digits.append(text.substr(second + 1));

  std::int32_t value = 0;
  if (!parse_decimal(digits, value)) return std::nullopt;
  return value;
}

}  // namespace

bool CheckCASNr(std::int32_t Number) {
  // The digit left of the check digit weighs 1, the next one 2, and so on; truncating arithmetic throughout,
  // so a negative number is checked on its digits with their sign.
  const std::int32_t check = Number % 10;
  std::int32_t rest = Number / 10;
  std::int32_t sum = 0;
  std::int32_t weight = 1;
  do {
    sum += (rest % 10) * weight;
    ++weight;
    rest /= 10;
  } while (rest != 0);
  return sum % 10 == check;
}

std::string FormatCASNr(std::int32_t Number) {
  std::string text = std::to_string(Number);
  if (text.size() < 4) text.insert(0, 4 - text.size(), '0');
  text.insert(text.size() - 3, 1, '-');
  text.insert(text.size() - 1, 1, '-');
  return text;
}

bool ConvertStrToCASNr(std::string_view Text, std::int32_t& Number) {
  const std::optional<std::int32_t> number = text_form_number(strip_blanks(Text));
  if (!number) return false;  // Number keeps its value
  Number = *number;
  return CheckCASNr(*number);
}

TCASNrParse ParseCASNr(std::string_view Text) {
  const std::string_view text = strip_blanks(Text);
  const bool digits_alone = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  TCASNrParse r;
  if (digits_alone) {
    std::int32_t value = 0;
    if (parse_decimal(text, value)) r.Number = value;
  } else {
    r.Number = text_form_number(text);
  }
  r.CheckDigitOk = r.Number && CheckCASNr(*r.Number);
  return r;
}

}  // namespace qen
