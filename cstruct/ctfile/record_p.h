// One connection table as a reader gathers it, and its way into a TCTab; the V2000 line parsers, the charge
// codes and the coordinate normalisation that every reader shares. Not part of the public interface.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cstruct/ctfile/fields_p.h"

#include "cstruct/QEN_cstruct.h"


namespace qen::detail {

// ---- MDL V2000 lines ----

//! Counts line: aaabbblllfffcccsssxxxrrrpppiiimmmvvvvvv (atoms, bonds, ..., version stamp).
struct CountsLine {
  std::int32_t atoms = 0;
  std::int32_t bonds = 0;
  bool v3000 = false;  //!< the line carries the V3000 stamp (its counts live elsewhere)
};
CountsLine parse_counts_line(std::string_view line);

//! Atom line: xxxxx.xxxxyyyyy.yyyyzzzzz.zzzz aaaddcccssshhhbbbvvvHHHrrriiimmmnnneee
//! (x, y, z in 1-30, symbol in 32-34, mass difference in 35-36, charge code in 37-39).
struct AtomLine {
  std::array<double, 3> xyz{};
  std::string symbol;          //!< blanks removed at both ends
  std::int32_t mass_diff = 0;
  std::int32_t charge_code = 0;
  int bad_coord = 0;           //!< 0, or 1..3: the first coordinate that was not a finite number (read as 0)
};
AtomLine parse_atom_line(std::string_view line);

//! Bond line: 111222tttsssxxxrrrccc (first atom, second atom, type, ...).
struct BondLine {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t type = 0;
  std::int32_t stereo = 0;  //!< bond stereo code (columns 10-12)
};
BondLine parse_bond_line(std::string_view line);
//! The stereo code kept for a bond of this type: wedge, either and hash on single bonds, "either" on double
//! bonds; bsNone for every other code (unknown codes and marks that do not fit the bond type).
std::int32_t stereo_for_bond(std::int64_t type, std::int64_t stereo);

//! One atom number and value of an "M  CHG" or "M  ISO" line.
struct PropEntry {
  std::int32_t atom = 0;
  std::int32_t value = 0;
};
//! Entries of "M  CHGnn8 aaa vvv ..." or "M  ISOnn8 aaa vvv ..." (eight-column pairs after column 9);
//! nothing when the line is of another kind. At most the pairs the line actually holds are returned.
std::optional<std::vector<PropEntry>> parse_prop_line(std::string_view line, std::string_view kind);

//! Charge code of the atom block: 1..7 mean +3..-3 (4 means 0); any other code is the charge itself.
std::int64_t charge_from_code(std::int64_t code);

//! Raw coordinates of the atoms to whole numbers 0..32767 with one scale on all axes, into out (as many
//! triples as raw): the smallest x, y and z become 0, the x extent 800 or the y extent 600 (the larger scale
//! wins), capped so that no extent exceeds 32767. A structure without extent gets all zeros.
//! Returns the frame that maps the results back to the raw values (Scale 0 when there was no extent).
TCoordFrame normalise_coords(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out);

// ---- one connection table as read, before it reaches a TCTab ----

//! Per-atom values of one record, at most one for each atom a table holds: kept in place, so that reading a
//! record allocates nothing for its atoms.
template <typename T>
class AtomValues {
 public:
  //! The most atoms a V2000 counts line can state: records over the table's 63 are read whole, so that
  //! their plain hydrogens can be folded into their heavy atoms.
  static constexpr std::size_t kCapacity = 999;
  AtomValues() = default;
  // A copy takes the values held, not the whole capacity (a record of folded hydrogens is taken over whole).
  AtomValues(const AtomValues& other) : size_(other.size_) { std::copy_n(other.items_.data(), size_, items_.data()); }
  AtomValues& operator=(const AtomValues& other) {
    size_ = other.size_;
    std::copy_n(other.items_.data(), size_, items_.data());
    return *this;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + size_; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + size_; }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  //! Appends v; a value beyond the capacity is dropped (the counts line check keeps records within it).
  void push_back(const T& v) {
    if (size_ < kCapacity) items_[size_++] = v;
  }
  //! n copies of v (at most the capacity).
  void assign(std::size_t n, const T& v) {
    size_ = n < kCapacity ? n : kCapacity;
    for (std::size_t i = 0; i < size_; ++i) items_[i] = v;
  }

 private:
  std::array<T, kCapacity> items_;
  std::size_t size_ = 0;
};

//! What a reader gathered from one CTab: the atoms read so far, the bonds accepted, whether the bond
//! block was complete, the result and the first reason for a false result. Readers parse into it first and
//! store it in the table at the end, so a record that is rejected or breaks off with an exception never
//! touches the structure already in the table.
struct CTabRecord {
  std::int32_t n = 0;                         //!< atom count of the counts line (1..63 once accepted)
  std::int32_t m = 0;                         //!< bond count of the counts line
  AtomValues<std::uint8_t> atnum;             //!< per atom read (index 0 = atom 1)
  AtomValues<std::uint8_t> weight;
  AtomValues<std::int8_t> charge;
  AtomValues<std::array<double, 3>> raw;      //!< n raw coordinate triples, 0 for atoms not read
  std::vector<BondLine> bonds;                //!< accepted bonds, in file order, with types 1..4
  // degree and adjacent are cleared by start over the atoms of the counts line only: a record is made for
  // every record read, and the most atoms a counts line can state are many more than a record has.
  std::array<std::uint16_t, 1000> degree;     //!< distinct partners per atom over the accepted bonds
  std::array<std::uint64_t, 64> adjacent;     //!< bit b of entry a: a bond a-b was accepted (atoms 1..63)
  std::array<std::uint8_t, 64> folded_h{};    //!< after fold_hydrogens: hydrogens folded into each atom
  std::int32_t folded = 0;                    //!< hydrogens folded in all
  long counts_line = 0;                       //!< line of the counts line, for the reason of a rejection
  bool bonds_done = false;                    //!< all m bond lines were read
  bool charges_superseded = false;            //!< an "M  CHG" line was seen
  bool blank_counts = false;                  //!< the counts line was blank or missing
  bool result = true;
  std::string error;                          //!< first reason for result false

  //! Records a failure: result false, and the reason when it is the first.
  void fail(long line, const std::string& why);
  //! Prepares for an accepted counts line.
  void start(std::int32_t atoms, std::int32_t bond_count);
  //! Atomic numbers of the one- and two-letter element symbols by their bytes (first byte high; 0 for none)
  //! and the nominal weights by atomic number 0..MaxAtomicNumber: set by start, for add_atom.
  const std::uint8_t* short_symbols = nullptr;
  const std::int32_t* nominal = nullptr;

  //! Adds one atom of the atom block (charge code still to be mapped and range-checked).
  void add_atom(long line, const std::array<double, 3>& xyz, int bad_coord, std::string_view symbol,
                std::int64_t mass_diff, std::int64_t charge_code) {
    // The usual atom here: coordinates read, an element of one or two letters, a charge code 0..7. Every other
    // atom (D and T among them), and every reason, is add_atom_checked's.
    const auto i = atnum.size();
    if (bad_coord == 0 && static_cast<std::int32_t>(i) < n && short_symbols != nullptr &&
        static_cast<std::uint64_t>(charge_code) <= 7 && (symbol.size() == 1 || (symbol.size() == 2 && symbol[0] != '\0'))) {
      const unsigned key = symbol.size() == 1 ? static_cast<unsigned char>(symbol[0])
                                              : static_cast<unsigned>(static_cast<unsigned char>(symbol[0])) << 8 |
                                                    static_cast<unsigned char>(symbol[1]);
      if (const std::uint8_t z = short_symbols[key]; z != 0) {
        raw[i] = xyz;
        atnum.push_back(z);
        // The mass number: nominal weight plus the difference, modulo 256 (the low byte of the sum).
        weight.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(nominal[z]) + static_cast<std::uint64_t>(mass_diff)));
        charge.push_back(static_cast<std::int8_t>(charge_code == 0 ? 0 : 4 - charge_code));  // as charge_from_code
        return;
      }
    }
    add_atom_checked(line, xyz, bad_coord, symbol, mass_diff, charge_code);
  }
  //! add_atom for every atom line, with the reasons for the values that are not taken.
  void add_atom_checked(long line, const std::array<double, 3>& xyz, int bad_coord, std::string_view symbol,
                        std::int64_t mass_diff, std::int64_t charge_code);
  //! Checks one bond line and keeps it when the table can hold it at both ends.
  void add_bond(long line, std::int64_t first, std::int64_t second, std::int64_t type, std::int64_t stereo = 0) {
    // The usual bond here: two different atoms of the record, both within the table, a type 1..4, a pair not
    // bonded before and room at both ends. Every other bond, and every reason, is add_bond_checked's.
    const std::int64_t last = n < MaxAtoms ? n : MaxAtoms;
    if (first >= 1 && second >= 1 && first <= last && second <= last && first != second && type >= 1 && type <= 4) {
      const auto a = static_cast<std::size_t>(first), b = static_cast<std::size_t>(second);
      if ((adjacent[a] >> b & 1u) == 0 && degree[a] < MaxConn && degree[b] < MaxConn) {
        ++degree[a];
        ++degree[b];
        adjacent[a] |= std::uint64_t{1} << b;
        adjacent[b] |= std::uint64_t{1} << a;
        bonds.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(second),
                         static_cast<std::int32_t>(type), stereo == 0 ? bsNone : stereo_for_bond(type, stereo)});
        return;
      }
    }
    add_bond_checked(line, first, second, type, stereo);
  }
  //! add_bond for every bond line, with the reasons for the ones that are dropped or changed.
  void add_bond_checked(long line, std::int64_t first, std::int64_t second, std::int64_t type, std::int64_t stereo);
  //! Applies an "M  CHG" or "M  ISO" line; returns false when the line is neither.
  bool apply_prop_line(long line, std::string_view text);
};

//! The reason for a counts line that is rejected, or empty when it is accepted.
std::string check_counts(const CountsLine& counts);
//! A counts line over the table's 63 atoms that is read anyway: fold_hydrogens may bring it within the limit.
bool may_fold(const CountsLine& counts);
//! For a record of more than 63 atoms: folds every hydrogen that carries nothing but itself (neutral, mass
//! number 1, one single bond without stereo mark to an atom that is no hydrogen) into that atom, renumbering
//! the rest in order. False, with the record rejected (n = -1) and its reason, when the bond block was not
//! complete or the other atoms alone are more than 63. A record within the limit is left alone.
bool fold_hydrogens(CTabRecord& rec);

//! Stores a record in the table: Clear (one change notification), the atoms read with the atom count of the
//! counts line, the bonds at their first atom, and, when the bond block was complete, the bonds at both ends
//! and the normalised coordinates. The name is left to the caller.
void commit_ctab(TCTab& tab, const CTabRecord& rec);

}  // namespace qen::detail
