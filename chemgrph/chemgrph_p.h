// Pieces shared by the sources of the structure display: pixel positions of atoms and the fit of a structure
// into an area. Not part of the library's interface.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"
#include "host/QEN_graphics.h"

namespace qen::detail {

//! Pixel positions are kept within +-2^28: far beyond any surface (at most 32767 pixels a side), and small
//! enough that a position plus a label box, a bond offset or a clip margin still fits 32 bits.
inline constexpr std::int64_t kFarPixel = std::int64_t{1} << 28;

inline std::int32_t pull_in(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, -kFarPixel, kFarPixel)); }

//! The pixel of atom AtIx under a transform; false when the atom has no finite position there.
inline bool atom_pixel(const TCTab& Tab, std::int32_t AtIx, double Scale, double OffsetX, double OffsetY,
                       TPoint& P) {
  const double x = Tab.GetCoords(AtIx, 1) * Scale + OffsetX;
  const double y = Tab.GetCoords(AtIx, 2) * Scale + OffsetY;
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  P = {pull_in(Round(x)), pull_in(Round(y))};
  return true;
}

//! True for a partner index that names an atom of the table.
inline bool valid_partner(const TCTab& Tab, std::int32_t p) { return p >= 1 && p <= Tab.NAtoms(); }

//! Scale, offsets and label font size that fit a structure into an area.
struct Fit {
  double Scale = 1.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
  std::int32_t FontSize = 8;
};

//! Fits the atoms with finite coordinates into an area of AW x AH pixels centred on (MidX, MidY), with the
//! mean bond length at most MaxBondLeng pixels (no limit for 0 or less). False when the area has no room or
//! no atom has a finite position: then nothing is to be drawn.
bool fit_structure(const TCTab& Tab, std::int64_t AW, std::int64_t AH, std::int64_t MidX, std::int64_t MidY,
                   std::int32_t MaxBondLeng, Fit& Out);

}  // namespace qen::detail
