// Shared pieces of the structure-file readers and writers (MDL molfile and CTab, SD, CONTAB/CTABG).
// Not part of the public interface: pure line parsers tested on strings, the one charge-code mapping, the
// one coordinate normalisation, and the number fields they share.
//
// Columns are 1-based and inclusive, as in the CTfile tables. A line shorter than a column range gives a
// shorter or empty field.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qen {
class TCTab;
}

namespace qen::detail {

//! Columns first..last of a line (1-based, inclusive); shorter or empty when the line is short.
std::string_view column(std::string_view line, std::size_t first, std::size_t last);

//! Fixed-column integer with the runtime's leniency: blanks, an optional sign, digits up to the first
//! other character. No digits read 0. Never throws; values beyond 32 bits saturate.
std::int32_t lenient_int(std::string_view field);

//! Outcome of a real-number field.
enum class RealField : std::uint8_t { ok, blank, not_a_number, not_finite };

//! Fixed-column real with "." as decimal point whatever the locale: blanks around it and a plus sign are
//! dropped, and the rest must be one number. A blank field reads 0 (blank); a field that is not a number
//! (text after the number included, as in "1,5000"), or whose number is infinite, reads 0 and says so.
double lenient_real(std::string_view field, RealField& outcome);

//! The common field "-12.3456" at the start of t (optional minus, 1 to 15 digits, at most one point, no
//! exponent), converted exactly as the general conversion would; used is the length read. False for anything
//! else, which then takes the general way. The digits and the power of ten are both exact doubles, so their
//! quotient is the correctly rounded value, the same that from_chars gives. Inline: it is the inner loop of
//! every reader.
inline constexpr double kPow10[16] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
inline bool simple_decimal(std::string_view t, double& value, std::size_t& used) {
  std::size_t i = 0;
  const bool negative = i < t.size() && t[i] == '-';
  if (negative) ++i;
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
      if (++digits > 15) return false;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (i < t.size() && (t[i] == 'e' || t[i] == 'E'))) return false;
  // Zero needs no division (the z of every atom of a flat structure): 0 over any power of ten is 0.
  const double v = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / kPow10[decimals];
  value = negative ? -v : v;
  used = i;
  return true;
}

//! A whole free-format token as a real number ("12.5", "-3e2"): ok, not_a_number (also for "inf", "nan"
//! and trailing text), or not_finite for a number too large for a double; value is 0 unless ok.
RealField token_real(std::string_view token, double& value);
//! A whole free-format token as an integer; nothing when it is not exactly a decimal integer that fits.
std::optional<std::int64_t> token_int(std::string_view token);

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
};
BondLine parse_bond_line(std::string_view line);

//! One atom number and value of an "M  CHG" or "M  ISO" line.
struct PropEntry {
  std::int32_t atom = 0;
  std::int32_t value = 0;
};
//! Entries of "M  CHGnn8 aaa vvv ..." or "M  ISOnn8 aaa vvv ..." (eight-column pairs after column 9);
//! nothing when the line is of another kind. At most the pairs the line actually holds are returned.
std::optional<std::vector<PropEntry>> parse_prop_line(std::string_view line, std::string_view kind);

//! Charge code of the atom block: 1..7 mean +3..-3 (4 means 0); any other code is the charge itself.
std::int32_t charge_from_code(std::int32_t code);

//! Raw coordinates of atoms 1..n (index 0 unused) to whole numbers 0..32767 with one scale on all axes:
//! the smallest x, y and z become 0, the x extent 800 or the y extent 600 (the larger scale wins), capped
//! so that no extent exceeds 32767. A structure without extent gets all zeros.
std::vector<std::array<float, 3>> normalise_coords(const std::vector<std::array<double, 3>>& raw);
//! The same into out, which holds as many triples as raw.
void normalise_coords(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out);

// ---- one connection table as read, before it reaches a TCTab ----

//! Per-atom values of one record, at most one for each atom a table holds: kept in place, so that reading a
//! record allocates nothing for its atoms.
template <typename T>
class AtomValues {
 public:
  static constexpr std::size_t kCapacity = 63;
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
  std::array<std::uint8_t, 64> degree{};      //!< distinct partners per atom over the accepted bonds
  std::array<std::uint64_t, 64> adjacent{};   //!< bit b of entry a: a bond a-b was accepted
  bool bonds_done = false;                    //!< all m bond lines were read
  bool charges_superseded = false;            //!< an "M  CHG" line was seen
  bool result = true;
  std::string error;                          //!< first reason for result false

  //! Records a failure: result false, and the reason when it is the first.
  void fail(long line, const std::string& why);
  //! Prepares for an accepted counts line.
  void start(std::int32_t atoms, std::int32_t bond_count);
  //! Adds one atom of the atom block (charge code still to be mapped and range-checked).
  void add_atom(long line, const std::array<double, 3>& xyz, int bad_coord, std::string_view symbol,
                std::int64_t mass_diff, std::int64_t charge_code);
  //! Checks one bond line and keeps it when the table can hold it at both ends.
  void add_bond(long line, std::int64_t first, std::int64_t second, std::int64_t type);
  //! Applies an "M  CHG" or "M  ISO" line; returns false when the line is neither.
  bool apply_prop_line(long line, std::string_view text);
};

//! The reason for a counts line that is rejected, or empty when it is accepted.
std::string check_counts(const CountsLine& counts);

//! Stores a record in the table: Clear (one change notification), the atoms read with the atom count of the
//! counts line, the bonds at their first atom, and, when the bond block was complete, the bonds at both ends
//! and the normalised coordinates. The name is left to the caller.
void commit_ctab(TCTab& tab, const CTabRecord& rec);

//! Ends the atom or bond block before its count is reached: the properties block, a data item or "$$$$".
bool ends_block(std::string_view line);

// ---- small text helpers ----

//! s without blanks (U+0020) at both ends.
std::string_view trim_blanks(std::string_view s);
//! s without blanks and tabs at both ends.
std::string_view trim_space(std::string_view s);
//! True for the record separator "$$$$" (blanks around it allowed).
bool is_record_end(std::string_view line);
//! Name of an SD data header ("> <MELTP>", ">  <CAS_RN> (12)", "> 25 <BOILP>"): the text between the first
//! "<" and the next ">", blanks removed; nothing when the line is no data header.
std::optional<std::string_view> data_header_name(std::string_view line);
//! Text for one line of a file: every line break becomes a blank.
std::string one_line(std::string_view text);

//! True for the reason a reader gives when nothing but blank text was left: no CONTAB or CTABG header before
//! the end of the input, or only blank lines where an SD record would start. Callers that step through a
//! file stop there instead of counting a failed record.
bool is_no_block_error(const std::string& reason);
std::string no_block_error(std::string_view keyword);

}  // namespace qen::detail
