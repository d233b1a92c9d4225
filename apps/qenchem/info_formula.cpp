// `info` keys computed from a structure's formula.
#include "apps/qenchem/commands.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {

void add_formula_keys(const qen::TCTab&, json&) {}

}  // namespace qenchem
