// The plain-text connection tables: CONTAB and CTABG blocks found by "/" and keyword anywhere in a text file,
// the CONTAB writer, and the MolConnX writer.
//
// Atom records are free-format numbers that may spread over lines. A block is parsed in full before it
// reaches the table, so a block that breaks off with EInOutError (a field that holds no number) leaves the
// table as it was. What the table cannot hold never reaches it, and makes the result false: an atomic number
// outside 0..103, a mass number or attribute byte outside 0..255, a charge outside -128..127 (each read as
// 0); a coordinate that is not a finite number (read as 0); a partner outside 1..c (c the block's atom count,
// at most 63) or a bond type outside 1..4 (that partner is dropped); a CONTAB partner count above 10 or below
// 0 (all 2k numbers are still read, so the reading stays in step, and none of the partners is kept). An atom
// record that the input cuts short is not added.
//
// CONTAB as written here: "/CONTAB b c", one name line (a blank, then the name), and two lines per atom:
//   atom number, atomic number, mass number, attribute byte, charge, x, y, z
//   partner count k, k partners, k bond types
// Coordinates are written in the shortest form that reads back as the same single-precision number.
//
// MolConnX file as written here (a fixed-column connection table for molecular-connectivity programs):
//   line 1: the structure number (WriteToMolConnXFile's integer argument) in columns 1-6, a blank, the name
//   line 2: atom count in columns 1-4, bond count (each bond once) in columns 5-8
//   one line per atom: index (1-4), blank, element symbol (6-7, left-aligned; "*" for no element), mass
//   number (8-11), charge (12-15), partner count (16-18), then per partner its index and bond type ("%4d%2d")
//   a last line "END"
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"

namespace qen {

namespace {

using detail::FieldCursor;
using detail::NumberField;

// One block as read, before it reaches the table.
struct Block {
  std::string name;
  std::vector<CTElem> atoms;
  bool result = true;
  std::string error;
  void fail(long line, const std::string& why) {
    if (result) error = "line " + std::to_string(line) + ": " + why;
    result = false;
  }
};

// Reads the fields of one atom record; a missing field (end of input) makes `missing` true.
class RecordReader {
 public:
  RecordReader(FieldCursor& in, Block& block) : in_(in), block_(block) {}
  bool missing = false;

  // An integer field; one beyond 64 bits is reported and read as 0, unless the fields that follow depend on
  // it (the block's counts, a partner count), where the reading cannot stay in step and raises.
  std::int64_t integer(bool raise_out_of_range = false) {
    if (missing) return 0;
    const auto t = in_.token();
    if (!t) {
      missing = true;
      return 0;
    }
    std::int64_t v = 0;
    const NumberField r = detail::int_token(*t, v);
    if (r == NumberField::not_a_number) detail::raise_not_a_number(in_.line_no(), *t, "an integer");
    if (r == NumberField::out_of_range) {
      const std::string why = detail::quoted_token(*t) + " is outside the integer range";
      if (raise_out_of_range) throw EInOutError("line " + std::to_string(in_.line_no()) + ": " + why);
      block_.fail(in_.line_no(), why + " (read as 0)");
    }
    return v;
  }

  // An integer that must fit [lo, hi]; otherwise 0 and a false result.
  std::int64_t checked(const char* what, std::int64_t lo, std::int64_t hi) {
    const std::int64_t v = integer();
    if (missing || (v >= lo && v <= hi)) return v;
    block_.fail(in_.line_no(), std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
                                   ".." + std::to_string(hi) + " (read as 0)");
    return 0;
  }

  // A coordinate, kept as the single-precision number nearest to the text.
  float coordinate() {
    if (missing) return 0;
    const auto t = in_.token();
    if (!t) {
      missing = true;
      return 0;
    }
    double wide = 0;
    const NumberField r = detail::real_token(*t, wide);
    if (r == NumberField::not_a_number) detail::raise_not_a_number(in_.line_no(), *t, "a number");
    float v = 0;
    if (r == NumberField::ok) {
      // Converted from the text again: rounding the double to a float could round twice.
      std::string_view s = *t;
      if (s.size() > 1 && s[0] == '+') s.remove_prefix(1);
      const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
      // Too small for a float reads as zero of its sign, as too small for a double does.
      if (ec == std::errc::result_out_of_range)
        v = std::fabs(wide) < 1.0 ? std::copysign(0.0f, static_cast<float>(wide)) : std::numeric_limits<float>::infinity();
      (void)end;
    }
    if (r == NumberField::out_of_range || !std::isfinite(v)) {
      block_.fail(in_.line_no(), "coordinate '" + std::string(t->substr(0, 40)) + "' is not a finite number (read as 0)");
      v = 0;
    }
    return v;
  }

  long line_no() const { return in_.line_no(); }

 private:
  FieldCursor& in_;
  Block& block_;
};

// Stores partner p with type t in slot `slot` of the record when the table can hold it.
void add_partner(Block& block, long line, CTElem& e, int& slot, std::int64_t self, std::int64_t p, std::int64_t t,
                 std::int64_t atoms) {
  if (p == 0) return;  // an unused slot
  if (p < 1 || p > atoms)
    return block.fail(line, "partner " + std::to_string(p) + " is outside 1.." + std::to_string(atoms));
  if (p == self) return block.fail(line, "atom " + std::to_string(self) + " names itself as partner");
  if (t < 1 || t > 4) return block.fail(line, "bond type " + std::to_string(t) + " is outside 1..4");
  if (slot > MaxConn) return;
  e.ConnTo[slot] = static_cast<std::uint8_t>(p);
  e.TypConn[slot] = static_cast<std::uint8_t>(t);
  ++slot;
}

enum class Kind { Contab, Ctabg };

// Reads a block body from its two counts on; nothing stored yet. False result: b <= 0 or end of input.
// no_fields: the input held no field at all.
std::optional<Block> read_body(TextFile& f, Kind kind, std::string& error, bool& no_fields) {
  FieldCursor in(f);
  const char* keyword = kind == Kind::Contab ? "CONTAB" : "CTABG";
  Block block;
  RecordReader rd(in, block);
  // The counts decide how many fields follow: one out of range cannot be read past.
  const std::int64_t b = rd.integer(true);
  no_fields = rd.missing;
  const std::int64_t c = rd.integer(true);
  const long header_line = in.line_no();
  if (rd.missing || b <= 0) {
    error = rd.missing ? std::string("the input ends before the ") + keyword + " counts"
                       : "line " + std::to_string(header_line) + ": " + keyword + " line count " + std::to_string(b) +
                             " is not positive";
    return std::nullopt;
  }
  in.skip_line();

  // Name lines: the first character of each is dropped (an empty line gives nothing).
  const std::int64_t name_lines = b - (kind == Kind::Contab ? 2 * c : c);
  for (std::int64_t k = 0; k < name_lines; ++k) {
    std::string_view text;
    if (!in.next_line(text)) {
      block.fail(in.line_no(), "the input ends inside the name lines");
      return block;
    }
    if (!text.empty()) block.name += text.substr(1);
  }

  const std::int64_t atoms = std::min<std::int64_t>(std::max<std::int64_t>(c, 0), MaxAtoms);
  for (std::int64_t i = 1; i <= c; ++i) {
    CTElem e;
    if (kind == Kind::Contab) rd.integer();  // the atom number: atoms are numbered in file order
    e.AtNum = static_cast<std::uint8_t>(rd.checked("atomic number", 0, MaxAtomicNumber));
    e.AtWeight = static_cast<std::uint8_t>(rd.checked("mass number", 0, 255));
    e.Attrib = static_cast<std::uint8_t>(rd.checked("attribute byte", 0, 255));
    e.Charge = static_cast<std::int8_t>(rd.checked("charge", -128, 127));
    const int dims = kind == Kind::Contab ? 3 : 2;
    for (int d = 1; d <= dims; ++d) e.Coords[d] = rd.coordinate();
    int slot = 1;
    if (kind == Kind::Contab) {
      const std::int64_t k = rd.integer(true);
      const long line = rd.line_no();
      const std::int64_t take = std::max<std::int64_t>(k, 0);
      std::vector<std::int64_t> partners, types;
      for (std::int64_t j = 0; j < take && !rd.missing; ++j) {
        const std::int64_t p = rd.integer();
        if (static_cast<std::int64_t>(partners.size()) < MaxConn) partners.push_back(p);
      }
      for (std::int64_t j = 0; j < take && !rd.missing; ++j) {
        const std::int64_t t = rd.integer();
        if (static_cast<std::int64_t>(types.size()) < MaxConn) types.push_back(t);
      }
      if (!rd.missing && (k < 0 || k > MaxConn)) {
        block.fail(line, "partner count " + std::to_string(k) + " is outside 0..10 (no partner kept)");
      } else if (!rd.missing) {
        for (std::size_t j = 0; j < partners.size(); ++j)
          add_partner(block, line, e, slot, i, partners[j], types[j], atoms);
      }
    } else {
      std::int64_t partners[8], types[8];
      for (auto& p : partners) p = rd.integer();
      for (auto& t : types) t = rd.integer();
      if (!rd.missing)
        for (int j = 0; j < 8; ++j) add_partner(block, rd.line_no(), e, slot, i, partners[j], types[j], atoms);
    }
    if (rd.missing) {
      block.fail(rd.line_no(), "the input ends inside atom record " + std::to_string(i) + " of " + std::to_string(c));
      break;
    }
    if (i > MaxAtoms) {
      block.fail(rd.line_no(), "more than 63 atoms (atom record " + std::to_string(i) + " dropped)");
      continue;
    }
    block.atoms.push_back(e);
  }
  return block;
}

// Reads a block body and stores it in the table; a body without its counts leaves the previous structure.
// The result, in error the reason for a false one, and what the read found.
bool read_block(TCTab& tab, TextFile& f, Kind kind, std::string& error, TReadOutcome& outcome) {
  bool no_fields = false;
  auto block = read_body(f, kind, error, no_fields);
  if (!block) {
    outcome = no_fields ? roEndOfInput : roBadRecord;
    return false;
  }
  tab.Clear();
  tab.SetStrucName(block->name);
  for (const auto& e : block->atoms) tab.AddAtom(e);
  error = block->error;
  outcome = block->result ? roRecord : roBadRecord;
  return block->result;
}

// Reads characters up to "/" + keyword + blank; true when the header was found (the file then lies just after
// the blank), false when the input ended first.
bool find_header(TextFile& f, std::string_view keyword) {
  for (;;) {
    char ch;
    do {
      if (f.Eof()) return false;
      ch = f.ReadChar();
    } while (ch != '/');
    std::string token;
    for (;;) {
      if (f.Eof()) break;
      ch = f.ReadChar();
      if (token.size() < 8) token += ch;
      if (ch == ' ') break;
    }
    if (token.find(keyword) != std::string::npos) return true;
    if (f.Eof()) return false;
  }
}

std::string coord_text(float v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;
  return std::string(buf, end);
}

}  // namespace

bool TCTab::ReadConnTabBody(TextFile& InFile) {
  std::string error;
  FReadOutcome = roBadRecord;  // also when the read raises
  FFoldedH = 0;
  const bool result = read_block(*this, InFile, Kind::Contab, error, FReadOutcome);
  FReadError = result ? std::string() : error;
  Changed();
  return result;
}

bool TCTab::ReadFromClearTextFile(TextFile& InFile) {
  const bool found = find_header(InFile, "CONTAB");
  const bool result = ReadConnTabBody(InFile);
  if (!found) {
    FReadError = detail::no_block_error("CONTAB");
    FReadOutcome = roEndOfInput;
  }
  Changed();
  return result;
}

bool TCTab::ReadFromClearTextFileCTABG(TextFile& InFile) {
  const bool found = find_header(InFile, "CTABG");
  std::string error;
  FReadOutcome = roBadRecord;  // also when the read raises
  FFoldedH = 0;
  const bool result = read_block(*this, InFile, Kind::Ctabg, error, FReadOutcome);
  FReadError = result ? std::string() : found ? error : detail::no_block_error("CTABG");
  if (!found) FReadOutcome = roEndOfInput;
  Changed();
  return result;
}

void TCTab::WriteToClearTextFile(TextFile& OutFile) const {
  const int n = NAtoms();
  // One name line always, so that even an empty table gives a block that reads back (b > 0).
  std::string out = "/CONTAB " + std::to_string(1 + 2 * n) + " " + std::to_string(n) + "\n";
  (out += ' ') += detail::one_line(FStrucName);
  out += '\n';
  for (int i = 1; i <= n; ++i) {
    const CTElem& e = FAtomEntries[i];
    out += std::to_string(i) + " " + std::to_string(e.AtNum) + " " + std::to_string(e.AtWeight) + " " +
           std::to_string(e.Attrib) + " " + std::to_string(e.Charge) + " " + coord_text(e.Coords[1]) + " " +
           coord_text(e.Coords[2]) + " " + coord_text(e.Coords[3]) + "\n";
    std::string partners, types;
    int k = 0;
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = e.ConnTo[j];
      if (p < 1 || p > n || p == i) continue;  // only partners the reader can take back
      ++k;
      (partners += ' ') += std::to_string(p);
      (types += ' ') += std::to_string(e.TypConn[j]);
    }
    out += std::to_string(k) + partners + types + "\n";
  }
  OutFile.Write(out);
}

void TCTab::WriteToMolConnXFile(std::int32_t Mode, TextFile& OutFile) const {
  const int n = NAtoms();
  int bonds = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = FAtomEntries[i].ConnTo[j];
      if (p > i && p <= n && FAtomEntries[i].TypConn[j] != 0) ++bonds;
      else if (p >= 1 && p < i && FAtomEntries[i].TypConn[j] != 0 && CheckConnect(p, i) == 0) ++bonds;
    }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%6d ", static_cast<int>(Mode));
  std::string out = buf + detail::one_line(FStrucName) + "\n";
  std::snprintf(buf, sizeof buf, "%4d%4d\n", n, bonds);
  out += buf;
  for (int i = 1; i <= n; ++i) {
    const CTElem& e = FAtomEntries[i];
    std::string symbol = CElemSymb(e.AtNum);
    if (symbol.empty()) symbol.push_back('*');
    std::string partners;
    int k = 0;
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = e.ConnTo[j];
      if (p < 1 || p > n || p == i || e.TypConn[j] == 0) continue;
      ++k;
      std::snprintf(buf, sizeof buf, "%4d%2d", p, static_cast<int>(e.TypConn[j]));
      partners += buf;
    }
    std::snprintf(buf, sizeof buf, "%4d %-2s%4d%4d%3d", i, symbol.c_str(), static_cast<int>(e.AtWeight),
                  static_cast<int>(e.Charge), k);
    out += buf + partners + "\n";
  }
  out += "END\n";
  OutFile.Write(out);
}

}  // namespace qen
