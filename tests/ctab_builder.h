// Builds small connection tables for tests from a compact description:
//   atoms: element symbols separated by blanks, each optionally followed by its charge ("N+", "O-", "Fe+2");
//          "*" is an atom without element
//   bonds: "a-b" single, "a=b" double, "a#b" triple, "a:b" aromatic, separated by blanks; 1-based atom
//          numbers; every bond is entered at both ends, in the order written
// Example: make_tab("C C O", "1-2 2-3") is ethanol drawn without hydrogens.
#pragma once

#include <cctype>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"

namespace qentest {

inline void fill_tab(qen::TCTab& tab, std::string_view atoms, std::string_view bonds = "") {
  std::istringstream as{std::string(atoms)};
  std::string token;
  while (as >> token) {
    std::size_t end = 0;
    while (end < token.size() && std::isalpha(static_cast<unsigned char>(token[end]))) ++end;
    const std::string symbol = token.substr(0, end);
    qen::CTElem e;
    if (symbol.empty() && token[0] == '*') {
      end = 1;
    } else {
      e.AtNum = static_cast<std::uint8_t>(qen::AtomicNumber(symbol));
      if (e.AtNum == 0) throw std::invalid_argument("no element '" + symbol + "'");
    }
    if (end < token.size()) {
      const char sign = token[end];
      if (sign != '+' && sign != '-') throw std::invalid_argument("bad charge in '" + token + "'");
      const int size = end + 1 < token.size() ? std::stoi(token.substr(end + 1)) : 1;
      e.Charge = static_cast<std::int8_t>(sign == '+' ? size : -size);
    }
    if (!tab.AddAtom(e)) throw std::invalid_argument("more than 63 atoms");
  }
  std::istringstream bs{std::string(bonds)};
  while (bs >> token) {
    const std::size_t op = token.find_first_of("-=#:");
    if (op == std::string::npos || op == 0) throw std::invalid_argument("bad bond '" + token + "'");
    const int a = std::stoi(token.substr(0, op));
    const int b = std::stoi(token.substr(op + 1));
    const std::uint8_t type = token[op] == '-' ? 1 : token[op] == '=' ? 2 : token[op] == '#' ? 3 : 4;
    if (!tab.MakeConnection(a, b, type)) throw std::invalid_argument("bond '" + token + "' not entered");
  }
}

inline std::unique_ptr<qen::TCTab> make_tab(std::string_view atoms, std::string_view bonds = "") {
  auto tab = std::make_unique<qen::TCTab>(nullptr);
  fill_tab(*tab, atoms, bonds);
  return tab;
}

//! n atoms of one element: repeat("C", 6) is "C C C C C C".
inline std::string repeat(std::string_view symbol, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += symbol;
  }
  return s;
}

//! Bonds of a ring of atoms first..last in order, closed from last to first: ring_bonds(1, 6).
inline std::string ring_bonds(int first, int last, char type = '-') {
  std::string s;
  for (int i = first; i < last; ++i) s += std::to_string(i) + type + std::to_string(i + 1) + ' ';
  return s + std::to_string(last) + type + std::to_string(first);
}

}  // namespace qentest
