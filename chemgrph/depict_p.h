// Pieces shared by the sources of the modern depiction. Not part of the library's interface.
#pragma once

#include <cstdint>
#include <vector>

#include "chemgrph/QEN_Depict.h"

namespace qen::detail {

//! One bond of a table, each listed once (A < B), with the type to draw.
struct BondRec {
  int A = 0, B = 0;
  int Type = 1;
  bool FromAromatic = false;  //!< an aromatic bond given a Kekule type for the picture
};

//! Every bond of the table once, whichever end lists it; type-0 slots are left out.
std::vector<BondRec> collect_bonds(const TCTab& Tab);
//! Gives the aromatic (type 4) bonds a Kekule form, single or double; false (bonds unchanged) when none is
//! found, e.g. for an aromatic bond set that no alternation fits.
bool kekulize(const TCTab& Tab, std::vector<BondRec>& Bonds);

}  // namespace qen::detail
