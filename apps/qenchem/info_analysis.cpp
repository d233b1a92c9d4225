// `info` keys computed from a structure's rings and functional groups.
#include "apps/qenchem/commands.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {

void add_analysis_keys(qen::TCTab&, json&) {}

}  // namespace qenchem
