// qenchem info: everything it says of one record, computed once and then written either for people or as JSON.
//
// A record is described into plain values first and written straight into a text buffer afterwards: no JSON
// tree is built per record, which on an SD file of 100,000 records was a fifth of the whole run. Both writers
// keep the keys in one order, the one listed in the command-line contract.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cstruct/QEN_cstruct.h"

namespace qenchem {

//! The formula_error text, given when the formula record cannot hold the structure.
inline constexpr const char* kFormulaError =
    "the formula needs more than 20 entries or more than 255 atoms of one kind";

struct InfoRecord {
  int index = 0;
  long long offset = -1;  // in a shard: byte position of the record's first line in the file
  bool ok = false;
  std::string error;  // why ok is false
  std::string name;
  std::string cas;  // empty when the table holds no CAS number
  int atoms = 0;
  int bonds = 0;
  int charge = 0;

  // formula keys
  bool formula_ok = false;  // false: the formula record cannot hold the structure
  std::string formula;
  std::vector<std::array<int, 3>> formula_entries;  // [Z, mass number, count]
  std::int32_t hydrogens = 0;
  double weight = 0;
  double exact_mass = 0;

  // ring and group keys
  int rings = 0;
  std::vector<int> ring_sizes;
  int rings_in_molecule = 0;
  int aromatic_rings = 0;  // rings of the ring set whose bonds are all aromatic
  qen::FrgCounts groups{};

  std::vector<std::pair<std::string, double>> props;  // SD data items, first place of a name, last value
  bool coords = false;
};

//! The formula keys: formula, formula_entries, hydrogens, weight, exact_mass (info_formula.cpp).
void describe_formula(const qen::TCTab& tab, InfoRecord& out);
//! The ring and group keys: rings, ring_sizes, rings_in_molecule, aromatic_rings, groups (info_analysis.cpp).
void describe_analysis(qen::TCTab& tab, InfoRecord& out);
//! The enumeration names of the 29 group kinds, in enumeration order.
const char* group_name(int kind);

}  // namespace qenchem
