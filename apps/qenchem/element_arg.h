// qenchem: an element named on the command line, by symbol or by atomic number.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"

namespace qenchem {

//! Atomic number 1..103 of Arg: an atomic number ("26") or a symbol exactly as the table writes it ("Fe").
//! Anything else is invalid input.
inline std::int32_t element_from_arg(const std::string& arg) {
  if (arg.empty()) throw InputError("no element given");
  bool digits = true;
  for (char c : arg) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    long long z = 0;
    for (char c : arg) z = std::min(z * 10 + (c - '0'), 1000000LL);  // anything this large is out of range
    if (z < 1 || z > qen::MaxAtomicNumber)
      throw InputError("no element with atomic number " + arg + " (the table holds 1..103)");
    return static_cast<std::int32_t>(z);
  }
  if (std::int32_t z = qen::AtomicNumber(arg); z != 0) return z;
  // Symbols are case-sensitive ("CL" is no element); point at the one that was probably meant.
  for (std::int32_t z = 1; z <= qen::MaxAtomicNumber; ++z) {
    const std::string symbol = qen::CElemSymb(z);
    if (symbol.size() != arg.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      const auto a = static_cast<unsigned char>(arg[i]), b = static_cast<unsigned char>(symbol[i]);
      same = same && std::tolower(a) == std::tolower(b);
    }
    if (same)
      throw InputError("unknown element symbol '" + arg + "' (symbols are case-sensitive: did you mean " + symbol +
                       "?)");
  }
  throw InputError("unknown element symbol '" + arg + "'");
}

}  // namespace qenchem
