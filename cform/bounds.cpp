// Bounds of a formula search written as text: "C0-40 H0-80 13C0-6 D0-4 N10", one position a word.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"

namespace qen {

std::string ReadFormulaBounds(std::string_view Text, TFormulaRec& LowF, TFormulaRec& HighF) {
  struct Position {
    int z, mass, low, high;
  };
  std::vector<Position> read;
  std::istringstream words{std::string(Text)};
  for (std::string w; words >> w;) {
    std::size_t i = 0;
    auto number = [&](long& value) {
      const std::size_t start = i;
      value = 0;
      while (i < w.size() && std::isdigit(static_cast<unsigned char>(w[i])))
        value = std::min(value * 10 + (w[i++] - '0'), 1000000L);  // long runs stay far above 255
      return i > start;
    };
    long mass = 0, low = 0, high = 0;
    const bool has_mass = number(mass);
    const std::size_t sym_start = i;
    if (i < w.size() && std::isupper(static_cast<unsigned char>(w[i]))) ++i;
    while (i < w.size() && std::islower(static_cast<unsigned char>(w[i]))) ++i;
    const std::string symbol = w.substr(sym_start, i - sym_start);
    if (symbol.empty()) return "bound \"" + w + "\" has no element symbol";
    const int z = symbol == "D" ? 1 : AtomicNumber(symbol);
    if (z == 0) return "bound \"" + w + "\": \"" + symbol + "\" is no element symbol";
    if (!number(high)) return "bound \"" + w + "\" has no count range (write C0-40, or C40 for 0-40)";
    if (i < w.size() && w[i] == '-') {
      ++i;
      low = high;
      if (!number(high)) return "bound \"" + w + "\" has no upper count";
    }
    if (i != w.size()) return "bound \"" + w + "\" has extra characters";
    if (high > 255) return "bound \"" + w + "\": counts go up to 255";
    if (low > high) return "bound \"" + w + "\": the lower count is above the upper one";
    if (!has_mass) mass = symbol == "D" ? 2 : IntAtWeight(z);
    if (mass < 1 || mass > 255)
      return "bound \"" + w + "\": mass number " + std::to_string(mass) + " is outside 1..255";
    read.push_back({z, static_cast<int>(mass), static_cast<int>(low), static_cast<int>(high)});
  }
  if (read.empty()) return "no bounds given";
  if (read.size() > static_cast<std::size_t>(MaxFormulaEntries)) return "at most 20 bounds";

  LowF = TFormulaRec{};
  HighF = TFormulaRec{};
  LowF.FLeng = HighF.FLeng = static_cast<std::int32_t>(read.size());
  for (int k = 1; k <= HighF.FLeng; ++k) {
    const Position& p = read[static_cast<std::size_t>(k - 1)];
    HighF.AtNum[k] = LowF.AtNum[k] = static_cast<std::uint8_t>(p.z);
    HighF.AtWgt[k] = LowF.AtWgt[k] = static_cast<std::uint8_t>(p.mass);
    LowF.AtCnt[k] = static_cast<std::uint8_t>(p.low);
    HighF.AtCnt[k] = static_cast<std::uint8_t>(p.high);
  }
  return {};
}

}  // namespace qen
