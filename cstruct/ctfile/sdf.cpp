// SD files: one record per call (a molfile, its data items, "$$$$"), with the CAS number items and twenty
// named numeric data items.
//
// The counts line is read by its columns; atom and bond lines are read as free-format numbers, so numbers
// may stand in any column and even continue on the next line, but never into a line that ends the block
// ("M  ...", a data header or "$$$$"): input that stops early leaves the record short, with result false.
// The record is parsed in full before it reaches the table, so a rejected record (or one whose atom or bond
// line breaks off with EInOutError) leaves the previous structure, name and CAS number as they were.
//
// Data items: a header is any line starting with ">" that names the item in angle brackets ("> <MELTP>",
// ">  <MELTP> (12)", "> 25 <MELTP>"); names are compared exactly, letter case included. The value is the one
// line after the header: for a listed name its first field must be a number, otherwise (an empty line, a
// range such as "123-125", a text such as ">300") no item is stored and the reading goes on. Blanks and tabs
// around "$$$$" are allowed.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

using detail::CTabRecord;

// Data names whose numeric values are collected, in the order a header is tested against them.
constexpr std::string_view kPropNames[20] = {"MELTP", "BOILP", "DENSI", "REFRX", "LGKOC", "ACCOF", "WAALA",
                                             "WAALB", "WSOLU", "DHF0",  "DFF0",  "LOGKF", "ENTR0", "LOGHY",
                                             "DIPOL", "HEATV", "MOLVL", "RETIX", "CRITT", "POLAR"};

using detail::FieldCursor;
using detail::is_field_blank;
using detail::NumberField;

// ---- the usual atom and bond line, read in one pass ----
//
// Nearly every atom and bond line of a real file holds all its numbers on the one line, each a plain decimal.
// Such a line is read here straight from the line buffer, scanning and converting each field at once. Any
// other line (a field in another form, a number that is no number, a field continued on the next line)
// makes these return false with nothing consumed, and the general field-by-field reading takes over, so
// both ways give the same atoms, bonds, failures and exceptions.

const char* skip_blanks(const char* p, const char* end) {
  // The column layout pads its fields with runs of blanks: passed over eight at a time.
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      const std::uint64_t other = w ^ 0x2020202020202020u;  // non-zero bytes: characters other than a blank
      if (other != 0) {
        p += std::countr_zero(other) / 8;
        break;
      }
      p += 8;
    }
  }
  while (p < end && is_field_blank(*p)) ++p;
  return p;
}

// A field "-12.3456" (the shared exact decimal) ending at a blank, a tab or the line end.
bool plain_decimal(const char*& p, const char* end, double& value) {
  std::size_t used = 0;
  if (!detail::simple_decimal(std::string_view(p, static_cast<std::size_t>(end - p)), value, used)) return false;
  if (p + used != end && !is_field_blank(p[used])) return false;
  p += used;
  return true;
}

// A coordinate as molfiles write it, "-12.3456": integer digits, a point and four decimals, then a blank, a
// tab or the line end. The digits make the same whole number and the same division by 10^4 as plain_decimal
// makes of them, so the value is the same to the last bit; any other form is left to plain_decimal.
bool four_decimals(const char*& p, const char* end, double& value) {
  const char* q = p;
  const bool negative = q < end && *q == '-';
  if (negative) ++q;
  std::uint64_t mantissa = 0;
  int digits = 0;
  for (; q < end && *q >= '0' && *q <= '9' && digits < 11; ++q, ++digits)
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*q - '0');
  if (end - q < 5 || *q != '.') return false;
  for (int i = 1; i <= 4; ++i) {
    const char c = q[i];
    if (c < '0' || c > '9') return false;
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
  }
  q += 5;
  if (q != end && !is_field_blank(*q)) return false;
  const double v = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / detail::kPow10[4];
  value = negative ? -v : v;
  p = q;
  return true;
}

// A field "-12" (optional minus, 1 to 17 digits) ending at a blank, a tab or the line end.
bool plain_integer(const char*& p, const char* end, std::int64_t& value) {
  const char* q = p;
  const bool negative = q < end && *q == '-';
  if (negative) ++q;
  std::int64_t v = 0;
  int digits = 0;
  for (; q < end; ++q) {
    const char c = *q;
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      if (++digits > 17) return false;
    } else if (is_field_blank(c)) {
      break;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  value = negative ? -v : v;
  p = q;
  return true;
}

// A bond line of the column layout whose first atom number runs into the second: its first field is four to
// six digits that end at column 6, with columns 7-9 beyond (such as " 30100  1  0").
bool glued_atom_numbers(std::string_view line) {
  if (line.size() < 9 || (line.size() > 6 && !is_field_blank(line[6]))) return false;
  std::size_t start = 0;
  while (start < 6 && line[start] == ' ') ++start;
  if (6 - start < 4) return false;
  for (std::size_t i = start; i < 6; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

// The stereo code: the first field of what follows the bond type on its line, when it is a plain integer.
std::int64_t bond_stereo_field(std::string_view rest) {
  const char* p = rest.data();
  const char* const end = p + rest.size();
  p = skip_blanks(p, end);
  std::int64_t v = 0;
  return p != end && plain_integer(p, end, v) ? v : 0;
}

struct PlainAtom {
  std::array<double, 3> xyz;
  std::string_view symbol;  // in the line
  std::int64_t mass_diff;
  std::int64_t charge_code;
};

// A coordinate in its ten columns as molfiles write it, "  -12.3456": blanks, an optional minus, one to four
// digits, the point in the sixth column and four decimals. The first column must be a blank for every field
// but the first of the line, or the number would run on from the field before (five digits before the point
// are left to four_decimals). The digits are read eight at a time, as one whole number of the integer digits
// and the decimals: the same number and the same division as four_decimals makes of the field, so the value is
// the same to the last bit.
inline bool column_coordinate(const char* c, bool first_field, double& value) {
  if constexpr (std::endian::native != std::endian::little) return false;
  std::uint64_t head;  // columns 1-8; byte k is column k + 1
  std::memcpy(&head, c, 8);
  if ((head >> 40 & 0xFF) != '.') return false;
  const std::uint64_t nonblank = (head ^ 0x2020202020202020u) & 0xFFFFFFFFFFu;  // among columns 1-5
  const int lead = std::countr_zero(nonblank) / 8;                                // blanks before the number
  if (lead > 4 || (!first_field && lead == 0)) return false;
  const bool negative = (head >> (8 * lead) & 0xFF) == '-';
  const int start = lead + (negative ? 1 : 0);  // the first digit's column, 0-based
  if (start == 0 || start > 4) return false;
  // Columns 2-5 and 7-10 in one word, the integer digits first; the columns before the first digit count 0.
  std::uint32_t decimals;
  std::memcpy(&decimals, c + 6, 4);
  const std::uint64_t word = (head >> 8 & 0xFFFFFFFFu) | std::uint64_t{decimals} << 32;
  const std::uint64_t digits = ~std::uint64_t{0} << (8 * (start - 1));
  // Every digit byte in '0'..'9': high nibble 3, and still 3 after adding 6 (no carry: the bytes before the
  // digits are blanks or a minus).
  if ((((word & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) & digits) != 0 ||
      ((((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) ^ 0x3030303030303030u) & digits) != 0)
    return false;
  std::uint64_t v = word & 0x0F0F0F0F0F0F0F0Fu & digits;
  v = (v * 10) + (v >> 8);  // pairs of digits
  v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >> 32;  // the pairs into one number
  const std::uint64_t mantissa = v & 0xFFFFFFFFu;
  const double x = mantissa == 0 ? 0.0 : static_cast<double>(mantissa) / detail::kPow10[4];
  value = negative ? -x : x;
  return true;
}

// x, y, z, the three characters after z, mass difference and charge code, all on this line.
bool plain_atom_line(std::string_view line, PlainAtom& a) {
  const char* p = line.data();
  const char* const end = p + line.size();
  if (line.size() > 30 && line[30] == ' ' && column_coordinate(p, true, a.xyz[0]) &&
      column_coordinate(p + 10, false, a.xyz[1]) && column_coordinate(p + 20, false, a.xyz[2])) {
    // The column layout: z ends at column 30, before a blank.
    p += 30;
  } else {
    for (double& v : a.xyz) {
      p = skip_blanks(p, end);
      if (p == end || !(four_decimals(p, end, v) || plain_decimal(p, end, v))) return false;
    }
  }
  const char* s = p;
  const char* s_end = p + std::min<std::ptrdiff_t>(3, end - p);
  p = s_end;
  while (s < s_end && *s == ' ') ++s;  // blanks (only blanks) around the symbol
  while (s_end > s && s_end[-1] == ' ') --s_end;
  a.symbol = std::string_view(s, static_cast<std::size_t>(s_end - s));
  // The column layout's "  0  0": two one-digit fields, each after two blanks, then a blank, a tab or the end.
  if (end - p >= 6 && p[0] == ' ' && p[1] == ' ' && p[3] == ' ' && p[4] == ' ' &&
      static_cast<unsigned char>(p[2] - '0') < 10 && static_cast<unsigned char>(p[5] - '0') < 10 &&
      (end - p == 6 || is_field_blank(p[6]))) {
    a.mass_diff = p[2] - '0';
    a.charge_code = p[5] - '0';
    return true;
  }
  p = skip_blanks(p, end);
  if (p == end || !plain_integer(p, end, a.mass_diff)) return false;
  p = skip_blanks(p, end);
  return p != end && plain_integer(p, end, a.charge_code);
}

// The bond line as molfiles write it, "  1  2  2  0": four fields of three columns, each blanks and then digits,
// the second to fourth starting with a blank, and a blank, a tab or the line end after the fourth. Its fields
// are then the line's first four free-format fields, read here by their columns.
bool column_bond_line(std::string_view line, std::int64_t (&f)[3], std::int64_t& stereo) {
  if (line.size() < 12 || (line.size() > 12 && !is_field_blank(line[12]))) return false;
  std::int64_t v[4];
  for (std::size_t k = 0; k < 4; ++k) {
    const char* c = line.data() + 3 * k;
    std::size_t i = 0;
    while (i < 3 && c[i] == ' ') ++i;
    if (i == 0 && k > 0) return false;  // would run on from the field before
    if (i == 3) return false;
    std::int64_t x = 0;
    for (; i < 3; ++i) {
      if (c[i] < '0' || c[i] > '9') return false;
      x = x * 10 + (c[i] - '0');
    }
    v[k] = x;
  }
  f[0] = v[0], f[1] = v[1], f[2] = v[2];
  stereo = v[3];
  return true;
}

// First atom, second atom and type, all on this line; the stereo code after them when the line has one.
bool plain_bond_line(std::string_view line, std::int64_t (&f)[3], std::int64_t& stereo) {
  const char* p = line.data();
  const char* const end = p + line.size();
  for (auto& v : f) {
    p = skip_blanks(p, end);
    if (p == end || !plain_integer(p, end, v)) return false;
  }
  stereo = bond_stereo_field(std::string_view(p, static_cast<std::size_t>(end - p)));
  return true;
}

// A coordinate: a value too large for a double is reported and read as 0, as the fixed-column readers have it.
double coordinate(FieldCursor& in, std::string_view token, CTabRecord& rec, char axis) {
  double v = 0;
  const NumberField r = detail::real_token(token, v);
  if (r == NumberField::not_a_number) detail::raise_not_a_number(in.line_no(), token, "a number");
  if (r == NumberField::out_of_range)
    rec.fail(in.line_no(), std::string(1, axis) + " coordinate is not a finite number (read as 0)");
  return v;
}

// An integer field; one beyond 64 bits is reported and read as 0 (no atom, bond type or code is that large).
std::int64_t integer(FieldCursor& in, std::string_view token, CTabRecord& rec) {
  std::int64_t v = 0;
  const NumberField r = detail::int_token(token, v);
  if (r == NumberField::not_a_number) detail::raise_not_a_number(in.line_no(), token, "an integer");
  if (r == NumberField::out_of_range)
    rec.fail(in.line_no(), detail::quoted_token(token) + " is outside the integer range (read as 0)");
  return v;
}

// Atom block, free-format; false when the input or the block ended before n atoms.
bool read_atoms(FieldCursor& in, CTabRecord& rec) {
  for (std::int32_t i = 1; i <= rec.n; ++i) {
    const auto short_block = [&] {
      rec.fail(0, "the atom block ends after " + std::to_string(i - 1) + " of " + std::to_string(rec.n) + " atoms");
      return false;
    };
    if (!in.peek()) return short_block();
    // A line that starts with a plain number is no "M  ", data header or "$$$$" line.
    if (PlainAtom a; in.at_fresh_line() && plain_atom_line(in.line(), a)) {
      rec.add_atom(in.line_no(), a.xyz, 0, a.symbol, a.mass_diff, a.charge_code);
      in.skip_line();
      continue;
    }
    if (detail::ends_block(in.line())) return short_block();
    std::array<double, 3> xyz{};
    for (std::size_t d = 0; d < 3; ++d) {
      const auto t = in.token();
      if (!t) return short_block();
      xyz[d] = coordinate(in, *t, rec, static_cast<char>('x' + d));
    }
    const long line = in.line_no();
    const std::string symbol(detail::trim_blanks(in.chars(3)));
    const auto dd = in.token();
    if (!dd) return short_block();
    const std::int64_t mass_diff = integer(in, *dd, rec);
    const auto cc = in.token();
    if (!cc) return short_block();
    const std::int64_t charge_code = integer(in, *cc, rec);
    in.skip_line();
    rec.add_atom(line, xyz, 0, symbol, mass_diff, charge_code);
  }
  return true;
}

// Bond block, free-format; false when the input or the block ended before m bonds.
bool read_bonds(FieldCursor& in, CTabRecord& rec) {
  for (std::int32_t j = 1; j <= rec.m; ++j) {
    const auto short_block = [&] {
      rec.fail(0, "the bond block ends after " + std::to_string(j - 1) + " of " + std::to_string(rec.m) + " bonds");
      return false;
    };
    if (!in.peek()) return short_block();
    std::int64_t f[3];
    std::int64_t stereo = 0;
    if (in.at_fresh_line() && column_bond_line(in.line(), f, stereo)) {
      rec.add_bond(in.line_no(), f[0], f[1], f[2], stereo);
      in.skip_line();
      continue;
    }
    if (in.at_fresh_line() && glued_atom_numbers(in.line())) {
      // Two atom numbers of three digits each fill columns 1-6 without a blank between them ("100101  1  0"):
      // no atom number has four digits, so the line is read by its columns.
      const detail::BondLine b = detail::parse_bond_line(in.line());
      rec.add_bond(in.line_no(), b.first, b.second, b.type, b.stereo);
      in.skip_line();
      continue;
    }
    if (in.at_fresh_line() && plain_bond_line(in.line(), f, stereo)) {
      rec.add_bond(in.line_no(), f[0], f[1], f[2], stereo);
      in.skip_line();
      continue;
    }
    if (detail::ends_block(in.line())) return short_block();
    for (auto& v : f) {
      const auto t = in.token();
      if (!t) return short_block();
      v = integer(in, *t, rec);
    }
    const long line = in.line_no();
    stereo = bond_stereo_field(in.rest_of_line());
    in.skip_line();
    rec.add_bond(line, f[0], f[1], f[2], stereo);
  }
  return true;
}

// The value of listed name `listed` into the first free entry, when the first field of its line is a number.
void store_prop(TProps& Props, std::size_t listed, std::string_view value) {
  const std::string_view v = detail::trim_space(value);
  const std::string_view first = v.substr(0, v.find_first_of(" \t"));
  double par = 0;
  if (first.empty() || detail::real_token(first, par) != NumberField::ok) return;
  for (auto& p : Props)
    if (p.ID.empty()) {
      p.ID = std::string(kPropNames[listed]);
      p.Par = par;
      return;
    }
}

}  // namespace

bool TCTab::ReadFromMDLSDFile(TextFile& InFile, TProps& Props) { return read_sd(InFile, Props, nullptr); }

bool TCTab::ReadFromMDLSDFile(TextFile& InFile, TProps& Props, TSDItems& Items) {
  return read_sd(InFile, Props, &Items);  // which leaves Items with this record's items only
}

bool TCTab::read_sd(TextFile& InFile, TProps& Props, TSDItems* Items) {
  FReadOutcome = roBadRecord;  // also when the read raises
  FFoldedH = 0;
  FieldCursor in(InFile, true);
  // The items of this record are written over the entries Items holds from the record before, whose strings
  // keep their room; whatever the way out, Items keeps the entries written and no more.
  struct ItemsWritten {
    TSDItems* items;
    std::size_t count = 0;
    ~ItemsWritten() {
      if (items && items->size() > count) items->erase(items->begin() + static_cast<std::ptrdiff_t>(count), items->end());
    }
  } written{Items};
  CTabRecord rec;
  std::string name;
  std::string_view line;
  bool record_ended = false;
  bool accepted = false;

  // Header and counts line; a "$$$$" among them ends a record that has no connection table.
  long counts_line = 0;
  detail::CountsLine counts;
  bool have_counts = true;
  bool any_text = false;  // only blank lines up to the end of the input are no record at all
  for (int k = 1; k <= 4 && !record_ended; ++k) {
    if (!in.next_line(line)) {
      have_counts = false;
      break;
    }
    any_text = any_text || !detail::trim_space(line).empty();
    if (detail::is_record_end(line)) record_ended = true;
    else if (k == 1) name = line;
    else if (k == 4) counts = detail::parse_counts_line(line), counts_line = in.line_no();
  }
  if (record_ended || !have_counts) {
    rec.fail(counts_line, record_ended ? "the record ends before its counts line"
                          : any_text   ? "the input ends before the counts line"
                                       : "no record before the end of the input");
  } else {
    const std::string why = detail::may_fold(counts) ? std::string() : detail::check_counts(counts);
    if (!why.empty()) {
      rec.fail(counts_line, why);
    } else {
      accepted = true;
      rec.start(counts.atoms, counts.bonds);
      rec.counts_line = counts_line;
      try {
        // All m bond lines read (none to read when m = 0): the bonds are completed and the coordinates
        // normalised, whether or not the input goes on.
        if (read_atoms(in, rec)) rec.bonds_done = read_bonds(in, rec);
      } catch (const EInOutError& e) {
        FReadError = e.what();
        throw;
      }
    }
  }

  // Data items, always; the properties block ("M  CHG", "M  ISO") of an accepted record on the way.
  for (auto& p : Props) p.ID.clear();
  // CAS items of an accepted record, applied once it is stored; nearly always one, kept without allocating.
  std::string first_cas;
  std::vector<std::string> more_cas;
  int cas_count = 0;
  bool in_properties = accepted;
  std::string pending;  // a data header that ended the value lines of the item before it
  bool have_pending = false;
  while (!record_ended && (have_pending || in.next_line(line))) {
    if (have_pending) {
      line = pending;
      have_pending = false;
    }
    if (!any_text) any_text = !detail::trim_space(line).empty();
    if (detail::is_record_end(line)) break;
    if (const auto item = detail::data_header_name(line)) {
      in_properties = false;
      const std::string_view id = *item;  // in the line: taken before the next line is read
      const bool cas = id == "CAS_RN" || id == "CASREGNR";
      // The listed names have four or five letters: any other name is none of them.
      std::size_t listed = id.size() == 4 || id.size() == 5 ? 0 : 20;
      while (listed < 20 && kPropNames[listed] != id) ++listed;
      if (Items) {
        // Every item, as in the file: its value is the lines up to a blank line, the next data header,
        // "$$$$" or the end of the input, joined by line feeds.
        if (written.count == Items->size()) Items->emplace_back();
        TSDItem& entry = (*Items)[written.count];
        entry.Name = id;
        entry.Value.clear();
        std::string first_line;
        bool first = true, ended = false;
        std::string_view v;
        while (in.next_line(v)) {
          if (detail::is_record_end(v)) {
            ended = true;
            break;
          }
          if (detail::trim_space(v).empty() || (v[0] == '>' && detail::data_header_name(v))) {
            if (!detail::trim_space(v).empty()) pending = v, have_pending = true;
            break;
          }
          if (!first) entry.Value += '\n';
          if (first && (cas || listed < 20)) first_line = v;  // kept for the CAS number or a listed value
          entry.Value += v;
          first = false;
        }
        ++written.count;
        if (ended) record_ended = true;
        if (first) continue;  // no value line: nothing for the numeric items either
        if (cas) {
          if (accepted) {
            if (cas_count++ == 0) first_cas = first_line;
            else more_cas.emplace_back(first_line);
          }
        } else if (listed < 20) {
          store_prop(Props, listed, first_line);
        }
        continue;
      }
      if (!cas && listed == 20) continue;  // an item we do not collect; its value lines are passed over
      std::string_view value;
      if (!in.next_line(value) || detail::is_record_end(value)) break;
      if (cas) {
        if (accepted) {
          if (cas_count++ == 0) first_cas = value;
          else more_cas.emplace_back(value);
        }
        continue;
      }
      store_prop(Props, listed, value);
      continue;
    }
    if (in_properties) {
      if (line.rfind("M  END", 0) == 0) in_properties = false;
      else rec.apply_prop_line(in.line_no(), line);
    }
  }

  // A NUL byte has no place in a text file: the record is corrupt, and says where (the table keeps what was read).
  if (in.nul_line() > 0) rec.fail(in.nul_line(), "holds a NUL byte (binary data in a text record)");
  // A record over 63 atoms fits when its plain hydrogens fold into their neighbours; else it is rejected.
  if (accepted && !detail::fold_hydrogens(rec)) accepted = false;
  FReadError = rec.error;
  FReadOutcome = rec.result ? roRecord : roBadRecord;
  if (!any_text) {
    // Nothing but blank lines up to the end of the input (a "$$$$" or a data header is text): no record at
    // all, however many blank lines there were (a counts line that is blank was rejected above).
    FReadError = "no record before the end of the input";
    FReadOutcome = roEndOfInput;
  }
  if (accepted) {
    detail::commit_ctab(*this, rec);
    FFoldedH = rec.folded;
    FStrucName = name;
    if (cas_count > 0) SetCASNr(first_cas);
    for (const auto& c : more_cas) SetCASNr(c);
  }
  Changed();
  return rec.result;
}

}  // namespace qen
