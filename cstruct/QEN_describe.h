// What a structure holds, described at once: name, CAS number, counts, formula and masses, rings, aromatic
// rings, functional groups and data items, as plain values that a program prints, writes as JSON or hands on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cstruct/QEN_cstruct.h"

namespace qen {

//! The reason a structure has no formula text and entries: its formula record cannot hold it.
inline constexpr const char* kFormulaLimitText =
    "the formula needs more than 20 entries or more than 255 atoms of one kind";

//! The enumeration name of a group kind ("NSglBnd", "COOH", ...; Kind 0..FrgTypeCount-1).
const char* FrgTypeName(std::int32_t Kind);

//! Everything said of one structure.
struct StructDescription {
  std::string name;        //!< StrucName
  std::string cas;         //!< CAS number as text, empty when the table holds none
  std::int32_t atoms = 0;
  std::int32_t bonds = 0;  //!< bonds listed at both of their atoms, counted once
  std::int32_t charge = 0; //!< sum of the atoms' charges

  bool formula_ok = false;  //!< false: the formula record cannot hold the structure (kFormulaLimitText)
  std::string formula;      //!< CompactFormulaText: no blanks, isotopes that read back ("C2H6O", "[13C]C5H12")
  std::vector<std::array<std::int32_t, 3>> formula_entries;  //!< [Z, mass number, count] in formula order
  std::int32_t hydrogens = 0;  //!< every hydrogen, implicit and explicit
  double weight = 0;           //!< average molecular weight
  double exact_mass = 0;       //!< monoisotopic mass, summed entry by entry (atom by atom without a formula)

  std::int32_t rings = 0;                   //!< rings of the ring set
  std::vector<std::int32_t> ring_sizes;     //!< their sizes, in ring-set order
  std::int32_t rings_in_molecule = 0;       //!< the count from atoms, bonds and pieces
  std::int32_t aromatic_rings = 0;          //!< rings of the ring set whose bonds are all aromatic
  FrgCounts groups{};                       //!< the group counts, by FrgType (names: FrgTypeName)

  //! The listed numeric SD data items in file order: a name given twice keeps its first place and its last value.
  std::vector<std::pair<std::string, double>> props;
  //! One SD data item of the record as text, and as a number when its text is one decimal number.
  struct Item {
    std::string name;
    std::string text;  //!< the value lines joined by line feeds
    bool number = false;
    double value = 0;
    friend bool operator==(const Item&, const Item&) = default;
  };
  //! Every SD data item in file order; a name given twice keeps its first value (filled by the overload
  //! that takes the record's items).
  std::vector<Item> items;
  bool coords = false;  //!< coordinates present
  std::int32_t folded_hydrogens = 0;  //!< hydrogens the read folded into their heavy atoms (FoldedHydrogens)
};

//! True when Text is one decimal number ("258", "-7.25", " 0.5 ", "1e5"): an optional sign, digits with at most
//! one decimal point, an optional exponent, blanks around it, finite; Value receives it.
bool SdValueIsNumber(std::string_view Text, double& Value);

//! The formula part of a description alone: formula_ok, formula, formula_entries, hydrogens, weight and
//! exact_mass of Out (nothing else of Out changes).
void DescribeFormula(const TCTab& Tab, StructDescription& Out);
//! The items part alone: every data item of a record (Items, as ReadFromMDLSDFile gives them) into Out, in file
//! order, a name given twice keeping its first value, each with its number when its text is one.
void DescribeItems(const TSDItems& Items, std::vector<StructDescription::Item>& Out);
//! The same, taking the names and texts of Items instead of copying them (Items is left valid, its contents
//! unspecified): for a reader that fills Items anew for each record.
void DescribeItems(TSDItems&& Items, std::vector<StructDescription::Item>& Out);

//! Describes Tab (with the data items Props of its SD record) into Out, reusing Out's storage. The ring
//! search (FindSSSR) marks atoms in the table's atom flags as it goes; nothing else of Tab changes.
void DescribeStructure(TCTab& Tab, const TProps& Props, StructDescription& Out);
//! The same, with every data item of the record (Items, as ReadFromMDLSDFile gives them) in Out.items.
void DescribeStructure(TCTab& Tab, const TProps& Props, const TSDItems& Items, StructDescription& Out);
//! The same, taking the data items' names and texts out of Items (see DescribeItems).
void DescribeStructure(TCTab& Tab, const TProps& Props, TSDItems&& Items, StructDescription& Out);

}  // namespace qen
