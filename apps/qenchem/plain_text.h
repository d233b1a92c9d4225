// qenchem: whether text from a file can be written as it is (printable ASCII, nearly always), tested eight
// characters at a time.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace qenchem {

//! True when every character of `text` is printable ASCII (0x20..0x7e) and, with `json`, neither '"' nor '\\'.
//!
//! Eight characters are one 64-bit word w. Subtracting 0x20 from every byte borrows into the high bit of the
//! lowest byte below 0x20 (a borrow reaches the byte above only from a byte that is itself below 0x20, so a
//! word is flagged exactly when it holds one); adding 1 sets the high bit of a byte 0x7f, and bytes from 0x80
//! have it already. A byte equal to c is a zero byte of w ^ c, found by the same borrow from subtracting 1.
inline bool plain_text(std::string_view text, bool json) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const auto zero_byte = [&](std::uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, sizeof w);
    if (((w - 0x20 * kOnes) & ~w & kHighs) != 0 || (((w + kOnes) | w) & kHighs) != 0) return false;
    if (json && (zero_byte(w ^ ('"' * kOnes)) || zero_byte(w ^ ('\\' * kOnes)))) return false;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < 0x20 || c >= 0x7f || (json && (c == '"' || c == '\\'))) return false;
  }
  return true;
}

}  // namespace qenchem
