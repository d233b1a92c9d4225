// qenchem info: everything it says of one record, computed once and then written either for people or as JSON.
//
// A record is described into plain values first (the library's StructDescription, with where the record
// stands in the file and how it read) and written straight into a text buffer afterwards: no JSON tree is
// built per record, which on an SD file of 100,000 records was a fifth of the whole run. Both writers keep
// the keys in one order: index, offset, ok, error, then the description's keys as the struct lists them.
#pragma once

#include <optional>
#include <string>

#include "cstruct/QEN_describe.h"

namespace qenchem {

struct InfoRecord : qen::StructDescription {
  int index = 0;
  long long offset = -1;  // in a shard: byte position of the record's first line in the file
  bool ok = false;
  std::string error;  // why ok is false
  // --inchi: the standard InChI and key (empty when the library made none) and its message
  bool inchi_wanted = false;
  std::string inchi, inchikey, inchi_message;
  std::optional<std::string> smiles;  // canonical SMILES, with --smiles
};

}  // namespace qenchem
