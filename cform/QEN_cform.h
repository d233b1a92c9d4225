// QEN molecular formulas: the formula record, and the formula control TMolForm (parser, text output,
// comparison, masses, formula search by mass, painting with subscript counts and superscript mass numbers).
#pragma once

#include <cstdint>

#include "cdata/QEN_CData.h"
#include "host/QEN_array.h"

namespace qen {

inline constexpr int MaxFormulaEntries = 20;

//! A molecular formula: up to 20 entries of atomic number, mass number and count, in the order written.
struct TFormulaRec {
  std::int32_t FLeng = 0;                       //!< entries in use, 0..20
  Array1<std::uint8_t, MaxFormulaEntries> AtNum;  //!< atomic number of each entry (1..103)
  Array1<std::uint8_t, MaxFormulaEntries> AtWgt;  //!< mass number of each entry
  Array1<std::uint8_t, MaxFormulaEntries> AtCnt;  //!< count of each entry
  friend bool operator==(const TFormulaRec&, const TFormulaRec&) = default;
};

// ---- TMolForm (the formula control) follows here ----

}  // namespace qen
