// MDL molfiles and CTab blocks (V2000 fixed columns): readers on text files and streams, writers, and the
// line parsers, charge mapping and coordinate normalisation that the SD reader shares.
//
// A reader parses the whole CTab into a CTabRecord first and stores it in the table only at the end: a
// rejected counts line leaves the previous structure (and its name) untouched. After a complete bond block
// the readers go on through the properties block up to and including "M  END": "M  CHG" lines supersede the
// charges of the atom block and "M  ISO" lines give mass numbers, as the format prescribes; the other
// property lines are passed over. The file or stream is left after "M  END", or after the first line that
// cannot belong to the properties block, or at the end of the input.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <map>
#include <memory>
#include <span>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile_p.h"
#include "host/QEN_base.h"

namespace qen {

namespace detail {

// ---- number fields ----

std::string_view column(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

std::int32_t lenient_int(std::string_view field) {
  std::size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  std::int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
    value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), std::int64_t{1} << 32);
  if (negative) value = -value;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

namespace {
// The number syntax of the runtime: digits, point, sign, exponent. from_chars also takes "inf", "nan" and
// hexadecimal digits, none of which a structure file means as a number.
bool plain_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'; }

std::string_view without_plus(std::string_view t) {
  if (t.size() > 1 && t[0] == '+' && t[1] != '+' && t[1] != '-') t.remove_prefix(1);
  return t;
}

// Reads the longest real number at the start of t (after a dropped plus sign).
RealField real_prefix(std::string_view t, double& value, std::size_t& used) {
  value = 0;
  used = 0;
  t = without_plus(t);
  if (simple_decimal(t, value, used)) return RealField::ok;
  std::size_t n = 0;
  while (n < t.size() && plain_number_char(t[n])) ++n;
  if (n == 0) return RealField::not_a_number;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + n, value, std::chars_format::general);
  if (ec == std::errc::invalid_argument) {
    value = 0;
    return RealField::not_a_number;
  }
  used = static_cast<std::size_t>(end - t.data());
  if (ec == std::errc::result_out_of_range) {
    // Too small for a double reads as 0, as the runtime has it; too large is no finite number.
    long double wide = 0;
    const auto [wend, wec] = std::from_chars(t.data(), t.data() + used, wide, std::chars_format::general);
    bool tiny;
    if (wec == std::errc() && wend == t.data() + used) {
      tiny = std::fabs(wide) < 1.0L;
    } else {
      const auto e = t.substr(0, used).find_first_of("eE");
      tiny = e != std::string_view::npos && e + 1 < used && t[e + 1] == '-';
    }
    value = 0;
    return tiny ? RealField::ok : RealField::not_finite;
  }
  if (!std::isfinite(value)) {
    value = 0;
    return RealField::not_finite;
  }
  return RealField::ok;
}
}  // namespace

double lenient_real(std::string_view field, RealField& outcome) {
  const std::string_view t = trim_blanks(field);
  if (t.empty()) {
    outcome = RealField::blank;
    return 0;
  }
  double value = 0;
  std::size_t used = 0;
  outcome = real_prefix(t, value, used);
  // A number followed by other characters ("1,5000", a comma for the point) is no number: reading its
  // start would place the atom at a plausible but wrong coordinate.
  if (outcome == RealField::ok && used != without_plus(t).size()) {
    outcome = RealField::not_a_number;
    value = 0;
  }
  return value;
}

RealField token_real(std::string_view token, double& value) {
  std::size_t used = 0;
  const std::string_view t = without_plus(token);
  RealField r = real_prefix(token, value, used);
  if (r == RealField::ok && used != t.size()) r = RealField::not_a_number;
  if (r != RealField::ok) value = 0;
  return r;
}

std::optional<std::int64_t> token_int(std::string_view token) {
  const std::string_view t = without_plus(token);
  // Plain short integers, the whole of a structure file's integer fields, without the general conversion.
  if (!t.empty() && t.size() <= 18) {
    std::size_t i = t[0] == '-' ? 1 : 0;
    std::int64_t v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10 + (t[i] - '0');
    if (i == t.size() && t.size() > (t[0] == '-' ? 1u : 0u)) return t[0] == '-' ? -v : v;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size() || t.empty()) return std::nullopt;
  return value;
}

// ---- V2000 lines ----

CountsLine parse_counts_line(std::string_view line) {
  CountsLine c;
  c.atoms = lenient_int(column(line, 1, 3));
  c.bonds = lenient_int(column(line, 4, 6));
  c.v3000 = line.find("V3000") != std::string_view::npos;
  return c;
}

AtomLine parse_atom_line(std::string_view line) {
  AtomLine a;
  for (int d = 0; d < 3; ++d) {
    RealField outcome;
    const auto first = static_cast<std::size_t>(1 + 10 * d);
    a.xyz[static_cast<std::size_t>(d)] = lenient_real(column(line, first, first + 9), outcome);
    if ((outcome == RealField::not_a_number || outcome == RealField::not_finite) && a.bad_coord == 0)
      a.bad_coord = d + 1;
  }
  a.symbol = std::string(trim_blanks(column(line, 32, 34)));
  a.mass_diff = lenient_int(column(line, 35, 36));
  a.charge_code = lenient_int(column(line, 37, 39));
  return a;
}

BondLine parse_bond_line(std::string_view line) {
  return {lenient_int(column(line, 1, 3)), lenient_int(column(line, 4, 6)), lenient_int(column(line, 7, 9))};
}

std::optional<std::vector<PropEntry>> parse_prop_line(std::string_view line, std::string_view kind) {
  if (line.size() < 6 || line.substr(0, 3) != "M  " || line.substr(3, 3) != kind) return std::nullopt;
  const std::int32_t count = lenient_int(column(line, 7, 9));
  std::vector<PropEntry> entries;
  for (std::int32_t i = 0; i < count && i < 64; ++i) {
    const std::size_t at = 10 + 8 * static_cast<std::size_t>(i);
    if (line.size() < at) break;
    entries.push_back({lenient_int(column(line, at, at + 3)), lenient_int(column(line, at + 4, at + 7))});
  }
  return entries;
}

std::int32_t charge_from_code(std::int32_t code) { return code >= 1 && code <= 7 ? 4 - code : code; }

namespace {
// The normalisation in the precision of Real: double for every structure whose extents a double can hold,
// long double for coordinates near the limits of a double, whose differences would overflow.
template <typename Real>
bool normalise_in(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out) {
  // The extremes start at infinity rather than at +-1e10: with those, a structure lying beyond 1e10 would
  // keep its smallest coordinate above 0 (a single atom far out even landed at 800).
  constexpr Real inf = std::numeric_limits<Real>::infinity();
  std::array<Real, 3> lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (const auto& p : raw)
    for (std::size_t d = 0; d < 3; ++d) {
      lo[d] = std::min<Real>(lo[d], p[d]);
      hi[d] = std::max<Real>(hi[d], p[d]);
    }
  for (std::size_t d = 0; d < 3; ++d)
    if (raw.size() > 0 && !std::isfinite(hi[d] - lo[d])) return false;
  const Real ex = hi[0] - lo[0], ey = hi[1] - lo[1];
  const Real sx = ex > Real(1e-6) ? Real(800) / ex : Real(0);
  const Real sy = ey > Real(1e-6) ? Real(600) / ey : Real(0);
  Real s = std::max(sx, sy);
  for (const auto& p : raw)
    for (std::size_t d = 0; d < 3; ++d) {
      const Real dist = p[d] - lo[d];
      if (dist * s > Real(32767)) s = Real(32767) / dist;
    }
  for (std::size_t i = 0; i < raw.size(); ++i)
    for (std::size_t d = 0; d < 3; ++d) {
      Real v = (raw[i][d] - lo[d]) * s;
      if (!(v >= Real(0))) v = 0;             // not a number cannot arise from finite input; stay safe
      if (v > Real(32767)) v = Real(32767);   // rounding of the cap itself
      // Halves to the even neighbour, as Round does (and nearbyint in the default rounding mode): v lies in
      // 0..32767, so adding 2^52 leaves no bits for a fraction and rounds v to a whole number; taking 2^52
      // away again is exact. The sign is v's: -0 (an atom at -0 beside one at 0) stays -0.
      constexpr double two52 = 4503599627370496.0;
      const double x = static_cast<double>(v);
      out[i][d] = static_cast<float>(std::copysign((x + two52) - two52, x));
    }
  return true;
}
}  // namespace

void normalise_coords(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out) {
  if (!normalise_in<double>(raw, out)) normalise_in<long double>(raw, out);
}

std::vector<std::array<float, 3>> normalise_coords(const std::vector<std::array<double, 3>>& raw) {
  std::vector<std::array<float, 3>> out(raw.size());
  normalise_coords(raw, out);
  return out;
}

// ---- text helpers ----

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string_view trim_space(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool is_record_end(std::string_view line) {
  // Atom and bond lines start with blanks too: the first other character settles most of them.
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i == line.size() || line[i] != '$') return false;
  return trim_space(line.substr(i)) == "$$$$";
}

std::optional<std::string_view> data_header_name(std::string_view line) {
  if (line.empty() || line[0] != '>') return std::nullopt;
  const auto open = line.find('<');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = line.find('>', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return trim_blanks(line.substr(open + 1, close - open - 1));
}

std::string one_line(std::string_view text) {
  std::string s(text);
  std::replace_if(s.begin(), s.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return s;
}

bool ends_block(std::string_view line) {
  // Decided by the first character: every atom and bond line passes through here.
  if (line.empty()) return false;
  switch (line[0]) {
    case 'M': return line.size() >= 3 && line[1] == ' ' && line[2] == ' ';
    case '>': return data_header_name(line).has_value();
    case '$':
    case ' ':
    case '\t': return is_record_end(line);
    default: return false;
  }
}

std::string no_block_error(std::string_view keyword) {
  return "no /" + std::string(keyword) + " block before the end of the input";
}
bool is_no_block_error(const std::string& reason) { return reason.rfind("no ", 0) == 0; }

// ---- the record ----

void CTabRecord::fail(long line, const std::string& why) {
  if (result) error = line > 0 ? "line " + std::to_string(line) + ": " + why : why;
  result = false;
}

std::string check_counts(const CountsLine& counts) {
  if (counts.v3000) return "V3000 connection tables are not supported";
  if (counts.atoms < 1 || counts.atoms > MaxAtoms)
    return counts.atoms > MaxAtoms ? "more than 63 atoms (atom count " + std::to_string(counts.atoms) + ")"
                                   : "atom count " + std::to_string(counts.atoms) + " is outside 1..63";
  if (counts.bonds < 0) return "bond count " + std::to_string(counts.bonds) + " is negative";
  return {};
}

void CTabRecord::start(std::int32_t atoms, std::int32_t bond_count) {
  n = atoms;
  m = bond_count;
  raw.assign(static_cast<std::size_t>(std::max(n, 0)), {0.0, 0.0, 0.0});
  bonds.reserve(static_cast<std::size_t>(std::min(m, 320)));
  bonds_done = (m == 0);
}

namespace {
// AtomicNumber by a table of the packed symbols, built once: the readers look up every atom of every record.
std::int32_t atomic_number(std::string_view symbol) {
  const auto key = [](std::string_view s) {
    std::uint32_t k = 0;
    for (char c : s) k = (k << 8) | static_cast<unsigned char>(c);
    return k;
  };
  static const std::vector<std::pair<std::uint32_t, std::int32_t>> table = [&] {
    std::vector<std::pair<std::uint32_t, std::int32_t>> t;
    for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) t.emplace_back(key(CElemSymb(z)), z);
    std::sort(t.begin(), t.end());
    return t;
  }();
  // One- and two-letter symbols, all the elements have, straight from a table of every pair of bytes.
  static const std::unique_ptr<std::uint8_t[]> short_symbols = [&] {
    auto t = std::make_unique<std::uint8_t[]>(1 << 16);
    for (const auto& [k, z] : table)
      if (k < (1u << 16)) t[k] = static_cast<std::uint8_t>(z);
    return t;
  }();
  if (symbol.empty() || symbol.size() > 3) return AtomicNumber(symbol);
  const std::uint32_t k = key(symbol);
  if (symbol.size() < 3 && symbol[0] != '\0') return short_symbols[k];
  const auto it = std::lower_bound(table.begin(), table.end(), std::make_pair(k, std::int32_t{0}));
  return it != table.end() && it->first == k ? it->second : 0;
}
}  // namespace

void CTabRecord::add_atom(long line, const std::array<double, 3>& xyz, int bad_coord, std::string_view symbol,
                          std::int64_t mass_diff, std::int64_t charge_code) {
  const auto i = atnum.size();
  if (static_cast<std::int32_t>(i) >= n) return;
  raw[i] = xyz;
  if (bad_coord != 0) fail(line, std::string(1, static_cast<char>('x' + bad_coord - 1)) + " coordinate is not a finite number (read as 0)");
  std::int32_t z = atomic_number(symbol);
  // Drawing programs write deuterium and tritium as D and T: hydrogen of mass number 2 and 3.
  std::int32_t hydrogen_mass = 0;
  if (z == 0 && symbol.size() == 1 && (symbol[0] == 'D' || symbol[0] == 'T')) {
    z = 1;
    hydrogen_mass = symbol[0] == 'D' ? 2 : 3;
  }
  atnum.push_back(static_cast<std::uint8_t>(z));
  // The mass number: nominal weight plus the difference, modulo 256.
  // Nominal weights by table: every atom of every record needs one.
  static const std::array<std::int32_t, MaxAtomicNumber + 1> nominal = [] {
    std::array<std::int32_t, MaxAtomicNumber + 1> t{};
    for (std::int32_t e = 0; e <= MaxAtomicNumber; ++e) t[static_cast<std::size_t>(e)] = IntAtWeight(e);
    return t;
  }();
  const std::int32_t iw = hydrogen_mass != 0                   ? hydrogen_mass
                          : z >= 0 && z <= MaxAtomicNumber ? nominal[static_cast<std::size_t>(z)]
                                                           : IntAtWeight(z);
  const std::int64_t w = ((iw + mass_diff % 256) % 256 + 256) % 256;
  weight.push_back(static_cast<std::uint8_t>(w));
  const std::int64_t ch = (charge_code >= 1 && charge_code <= 7) ? 4 - charge_code : charge_code;
  if (ch < -128 || ch > 127) {
    fail(line, "charge code " + std::to_string(charge_code) + " is outside -128..127 (read as 0)");
    charge.push_back(0);
  } else {
    charge.push_back(static_cast<std::int8_t>(ch));
  }
}

void CTabRecord::add_bond(long line, std::int64_t first, std::int64_t second, std::int64_t type) {
  const auto pair = [&] { return "bond " + std::to_string(first) + "-" + std::to_string(second); };
  if (first < 1 || first > n || second < 1 || second > n)
    return fail(line, pair() + " names an atom outside 1.." + std::to_string(n));
  if (first == second) return fail(line, pair() + " joins an atom to itself");
  if (type <= 0) return fail(line, pair() + " has no bond type (" + std::to_string(type) + ")");
  if (type > 4) {
    // A query bond (types 5..8) cannot be held in the table: it is entered as single and the read says so.
    fail(line, "query bond read as single (" + pair() + ", type " + std::to_string(type) + ")");
    type = 1;
  }
  const auto a = static_cast<std::size_t>(first), b = static_cast<std::size_t>(second);
  const BondLine bond{static_cast<std::int32_t>(first), static_cast<std::int32_t>(second), static_cast<std::int32_t>(type)};
  if (adjacent[a] & (std::uint64_t{1} << b)) return bonds.push_back(bond);  // a repeated bond only changes its type
  // Both ends must have room, or the bond is entered at neither: the completion would leave it one-sided.
  if (degree[a] >= MaxConn || degree[b] >= MaxConn)
    return fail(line, pair() + " would be an eleventh bond of atom " +
                          std::to_string(degree[a] >= MaxConn ? first : second) + " (dropped)");
  ++degree[a];
  ++degree[b];
  adjacent[a] |= std::uint64_t{1} << b;
  adjacent[b] |= std::uint64_t{1} << a;
  bonds.push_back(bond);
}

bool CTabRecord::apply_prop_line(long line, std::string_view text) {
  if (auto chg = parse_prop_line(text, "CHG")) {
    // The first charge line of a record wipes the charges of the atom block: the format's own rule, on
    // which writers that leave the charge column 0 rely.
    if (!charges_superseded) std::fill(charge.begin(), charge.end(), std::int8_t{0});
    charges_superseded = true;
    for (const auto& e : *chg) {
      if (e.atom < 1 || e.atom > static_cast<std::int32_t>(charge.size()))
        fail(line, "M  CHG names atom " + std::to_string(e.atom) + " outside 1.." + std::to_string(charge.size()));
      else if (e.value < -128 || e.value > 127)
        fail(line, "M  CHG charge " + std::to_string(e.value) + " is outside -128..127");
      else
        charge[static_cast<std::size_t>(e.atom - 1)] = static_cast<std::int8_t>(e.value);
    }
    return true;
  }
  if (auto iso = parse_prop_line(text, "ISO")) {
    for (const auto& e : *iso) {
      if (e.atom < 1 || e.atom > static_cast<std::int32_t>(weight.size()))
        fail(line, "M  ISO names atom " + std::to_string(e.atom) + " outside 1.." + std::to_string(weight.size()));
      else if (e.value < 0 || e.value > 255)
        fail(line, "M  ISO mass number " + std::to_string(e.value) + " is outside 0..255");
      else
        weight[static_cast<std::size_t>(e.atom - 1)] = static_cast<std::uint8_t>(e.value);
    }
    return true;
  }
  return false;
}

void commit_ctab(TCTab& tab, const CTabRecord& rec) {
  tab.Clear();
  std::array<std::array<float, 3>, MaxAtoms> coords{};
  const auto n = static_cast<std::size_t>(std::clamp(rec.n, 0, MaxAtoms));
  std::vector<std::array<float, 3>> spill;  // only for a record of more atoms than a table holds
  std::span<std::array<float, 3>> normalised(coords.data(), rec.raw.size());
  if (rec.raw.size() > coords.size()) {
    spill.resize(rec.raw.size());
    normalised = spill;
  }
  if (rec.bonds_done) normalise_coords(std::span(rec.raw.data(), rec.raw.size()), normalised);

  // The reader accepts only bonds between two different atoms of the record, of types 1..4.
  const bool bonds_within = std::all_of(rec.bonds.begin(), rec.bonds.end(), [&](const BondLine& b) {
    return b.first >= 1 && b.first <= rec.n && b.second >= 1 && b.second <= rec.n && b.first != b.second &&
           b.type >= 0 && b.type <= 255;
  });
  if (rec.atnum.size() == n && rec.raw.size() == n && bonds_within) {
    // Every atom was read, so every bond names atoms of the record: each atom goes in with its finished bond
    // lists. They are built here by the rules of EnterConn (a partner already listed takes the new type, a
    // new one the first free slot) over the bonds in file order and then, for a complete bond block, by
    // those of MakeSymmetricConnections (atoms in index order, each bond entered again at its other end),
    // so the table ends up exactly as entering the bonds one by one leaves it.
    struct Lists {
      std::uint8_t to[MaxConn];
      std::uint8_t type[MaxConn];
      int count;
    };
    std::array<Lists, MaxAtoms + 1> lists;
    std::array<std::uint64_t, MaxAtoms + 1> listed{};
    std::uint8_t slot[MaxAtoms + 1][MaxAtoms + 1];  // slot of b in a's list, where listed[a] has bit b
    for (std::size_t i = 1; i <= n; ++i) lists[i].count = 0;
    const auto enter = [&](std::size_t a, std::size_t b, int t) {
      Lists& l = lists[a];
      if (listed[a] & (std::uint64_t{1} << b)) {
        l.type[slot[a][b]] = static_cast<std::uint8_t>(t);
        return;
      }
      if (l.count == MaxConn) return;  // a full list takes no more (the reader's degree check keeps this away)
      slot[a][b] = static_cast<std::uint8_t>(l.count);
      l.to[l.count] = static_cast<std::uint8_t>(b);
      l.type[l.count] = static_cast<std::uint8_t>(t);
      ++l.count;
      listed[a] |= std::uint64_t{1} << b;
    };
    for (const auto& b : rec.bonds) enter(static_cast<std::size_t>(b.first), static_cast<std::size_t>(b.second), b.type);
    if (rec.bonds_done)
      for (std::size_t i = 1; i <= n; ++i)
        for (int k = 0; k < lists[i].count; ++k) enter(lists[i].to[k], i, lists[i].type[k]);
    for (std::size_t i = 0; i < n; ++i) {
      CTElem e;
      e.AtNum = rec.atnum[i];
      e.AtWeight = rec.weight[i];
      e.Charge = rec.charge[i];
      if (rec.bonds_done)
        for (int d = 1; d <= 3; ++d) e.Coords[d] = normalised[i][static_cast<std::size_t>(d - 1)];
      const Lists& l = lists[i + 1];
      for (int k = 0; k < l.count; ++k) {
        e.ConnTo[k + 1] = l.to[k];
        e.TypConn[k + 1] = l.type[k];
      }
      tab.AddAtom(e);
    }
    tab.SetNAtoms(rec.n);
    return;
  }

  for (std::size_t i = 0; i < rec.atnum.size(); ++i) {
    CTElem e;
    e.AtNum = rec.atnum[i];
    e.AtWeight = rec.weight[i];
    e.Charge = rec.charge[i];
    if (rec.bonds_done)
      for (int d = 1; d <= 3; ++d) e.Coords[d] = normalised[i][static_cast<std::size_t>(d - 1)];
    tab.AddAtom(e);
  }
  tab.SetNAtoms(rec.n);  // atoms the input did not reach stay empty
  for (const auto& b : rec.bonds) tab.EnterConn(b.first, b.second, b.type);
  if (rec.bonds_done) tab.MakeSymmetricConnections();
}

}  // namespace detail

namespace {

using detail::CTabRecord;

// Lines of a text file: input remains while the file has not ended.
class FileLines {
 public:
  explicit FileLines(TextFile& f) : f_(f) {}
  bool more() { return !f_.Eof(); }
  long line_no() const { return last_; }
  // The next line; the empty string once the input has ended.
  const std::string& next() {
    last_ = f_.LineNo();
    if (f_.Eof()) buf_.clear();
    else f_.ReadLn(buf_);
    return buf_;
  }

 private:
  TextFile& f_;
  std::string buf_;
  long last_ = 0;
};

// Lines of a stream through ReadLnStream: input remains while the previous read did not end the stream.
class StreamLines {
 public:
  explicit StreamLines(TStream& s) : s_(s), eos_(s.Position() >= s.Size()) {}
  bool more() const { return !eos_; }
  long line_no() const { return n_; }
  const std::string& next() {
    ++n_;
    if (eos_) buf_.clear();
    else buf_ = ReadLnStream(s_, eos_, 0);
    return buf_;
  }

 private:
  TStream& s_;
  std::string buf_;
  bool eos_ = false;
  long n_ = 0;
};

// Passes over the rest of a properties block, starting with `first` when given, applying charge and isotope
// lines; stops after "M  END", after a line that cannot belong to the block, or at the end of the input.
template <typename Lines>
void read_properties(Lines& in, CTabRecord& rec, const std::string* first) {
  std::string line;
  long line_no = 0;
  int skip = 0;  // lines that belong to the previous property line (alias texts, group texts, skipped lines)
  for (;;) {
    if (first) {
      line = *first;
      line_no = in.line_no();
      first = nullptr;
    } else {
      if (!in.more()) return;
      line = in.next();
      line_no = in.line_no();
    }
    if (skip > 0) {
      --skip;
      continue;
    }
    if (line.rfind("M  END", 0) == 0) return;
    if (rec.apply_prop_line(line_no, line)) continue;
    if (line.rfind("M  ", 0) == 0 || line.rfind("V  ", 0) == 0 || detail::trim_space(line).empty()) continue;
    if (line.rfind("A  ", 0) == 0 || line.rfind("G  ", 0) == 0) {
      skip = 1;
      continue;
    }
    if (line.rfind("S  SKP", 0) == 0) {
      skip = std::clamp(detail::lenient_int(detail::column(line, 7, 9)), 0, 999);
      continue;
    }
    return;  // the block ended without "M  END"
  }
}

// Reads a CTab from its counts line on; false result and reason in rec.
template <typename Lines>
CTabRecord read_ctab(Lines& in) {
  CTabRecord rec;
  const bool had_counts = in.more();
  const std::string counts_text = in.next();
  const long counts_line = in.line_no();
  const detail::CountsLine counts = detail::parse_counts_line(counts_text);
  std::string why = detail::check_counts(counts);
  if (!had_counts) why = "the input ends before the counts line";
  if (!why.empty()) {
    rec.fail(counts_line, why);
    rec.n = -1;  // rejected: nothing may reach the table
    return rec;
  }
  rec.start(counts.atoms, counts.bonds);

  std::string stop;  // a line that ended a block early
  bool stopped = false;
  for (std::int32_t i = 1; i <= rec.n; ++i) {
    if (!in.more()) {
      rec.fail(0, "the input ends after " + std::to_string(i - 1) + " of " + std::to_string(rec.n) + " atom lines");
      return rec;
    }
    const std::string& line = in.next();
    if (detail::ends_block(line)) {
      rec.fail(in.line_no(), "the atom block ends after " + std::to_string(i - 1) + " of " + std::to_string(rec.n) + " atoms");
      stop = line;
      stopped = true;
      break;
    }
    const detail::AtomLine a = detail::parse_atom_line(line);
    rec.add_atom(in.line_no(), a.xyz, a.bad_coord, a.symbol, a.mass_diff, a.charge_code);
  }
  if (!stopped) {
    for (std::int32_t j = 1; j <= rec.m; ++j) {
      if (!in.more()) {
        rec.fail(0, "the input ends after " + std::to_string(j - 1) + " of " + std::to_string(rec.m) + " bond lines");
        return rec;
      }
      const std::string& line = in.next();
      if (detail::ends_block(line)) {
        rec.fail(in.line_no(), "the bond block ends after " + std::to_string(j - 1) + " of " + std::to_string(rec.m) + " bonds");
        stop = line;
        stopped = true;
        break;
      }
      const detail::BondLine b = detail::parse_bond_line(line);
      rec.add_bond(in.line_no(), b.first, b.second, b.type);
    }
    if (!stopped) rec.bonds_done = true;
  }
  read_properties(in, rec, stopped ? &stop : nullptr);
  return rec;
}

// A coordinate in at most nine characters, so that a blank always separates it from its neighbour (free-format
// readers of SD files depend on that), with as many decimals as fit, four at most.
std::string coord_text(double v) {
  // to_chars writes "." whatever the locale (printf would follow LC_NUMERIC).
  char buf[400];
  for (int p = 4; p >= 0; --p) {
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, p);
    const auto len = static_cast<std::size_t>(end - buf);
    if (ec == std::errc() && len <= 9) return std::string(10 - len, ' ') + std::string(buf, len);
  }
  return "    0.0000";
}

std::string padded(std::string_view s, std::size_t width) {
  std::string t = detail::one_line(s.substr(0, std::min(s.size(), width)));
  t.resize(width, ' ');
  return t;
}

// The table as a V2000 CTab: counts line, atom block, bond block, charge and isotope lines, "M  END".
std::string ctab_text(const TCTab& tab) {
  const int n = tab.NAtoms();
  // Coordinates: as they are, unless some cannot be written in nine characters; then all are scaled down by
  // one factor, which keeps their relative positions (what the readers keep after normalisation).
  double biggest = 0;
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= 3; ++d) {
      const double v = tab.GetCoords(i, d);
      if (std::isfinite(v)) biggest = std::max(biggest, std::fabs(v));
    }
  const double scale = biggest > 9.9e6 ? 9.9e6 / biggest : 1.0;

  struct Bond {
    int a, b, t;
  };
  std::vector<Bond> bonds;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j), t = tab.GetTypConn(i, j);
      if (p < 1 || p > n || p == i || t == 0) continue;
      const int a = std::min(i, p), b = std::max(i, p);
      const bool seen = std::any_of(bonds.begin(), bonds.end(), [&](const Bond& x) { return x.a == a && x.b == b; });
      // The lower atom's type wins where the two lists disagree, as when the reader completes the bonds.
      if (!seen && (i == a || tab.CheckConnect(a, b) == 0)) bonds.push_back({a, b, t});
    }

  std::string out;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", n, static_cast<int>(bonds.size()));
  out += buf;
  std::vector<std::pair<int, int>> charges, isotopes;
  for (int i = 1; i <= n; ++i) {
    const int z = tab.GetAtNum(i), w = tab.GetAtWeight(i), q = tab.GetCharge(i);
    for (int d = 1; d <= 3; ++d) {
      const double v = tab.GetCoords(i, d);
      out += coord_text(std::isfinite(v) ? v * scale : 0.0);
    }
    std::string symbol = CElemSymb(z);
    if (symbol.empty()) symbol.push_back('*');  // no element: read back as atomic number 0 here and elsewhere
    const int diff = w - IntAtWeight(z);
    const int code = (q >= -3 && q <= 3 && q != 0) ? 4 - q : 0;
    std::snprintf(buf, sizeof buf, " %-3s%2d%3d  0  0  0  0  0  0  0  0  0  0\n", symbol.c_str(),
                  (diff >= -9 && diff <= 99) ? diff : 0, code);
    out += buf;
    if (q != 0) charges.emplace_back(i, q);
    if (diff != 0) isotopes.emplace_back(i, w);
  }
  for (const auto& b : bonds) {
    std::snprintf(buf, sizeof buf, "%3d%3d%3d  0\n", b.a, b.b, b.t);
    out += buf;
  }
  auto prop_lines = [&](const char* kind, const std::vector<std::pair<int, int>>& list) {
    for (std::size_t k = 0; k < list.size(); k += 8) {
      const std::size_t cnt = std::min<std::size_t>(8, list.size() - k);
      std::snprintf(buf, sizeof buf, "M  %s%3d", kind, static_cast<int>(cnt));
      out += buf;
      for (std::size_t e = k; e < k + cnt; ++e) {
        std::snprintf(buf, sizeof buf, "%4d%4d", list[e].first, list[e].second);
        out += buf;
      }
      out += '\n';
    }
  };
  prop_lines("CHG", charges);
  prop_lines("ISO", isotopes);
  out += "M  END\n";
  return out;
}

// Header lines of a molfile: name; user initials, program, date, dimension and registry number; comment.
std::string mol_header(const TCTab& tab, const std::string& User, const std::string& ProgName, std::int32_t Regnum,
                       const std::string& comment) {
  bool three_d = false;
  for (int i = 1; i <= tab.NAtoms(); ++i) three_d = three_d || tab.GetCoords(i, 3) != 0.0f;
  char date[16] = "          ";
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&now, &tm)) std::strftime(date, sizeof date, "%m%d%y%H%M", &tm);
  std::string line2 = padded(User.substr(0, std::min<std::size_t>(User.size(), 255)), 2) + padded(ProgName, 8) +
                      padded(date, 10) + (three_d ? "3D" : "2D");
  if (Regnum > 0 && Regnum <= 999999) {
    char reg[16];
    std::snprintf(reg, sizeof reg, "%6d", static_cast<int>(Regnum));
    line2.resize(46, ' ');
    line2 += reg;
  }
  return detail::one_line(tab.StrucName()) + "\n" + line2 + "\n" + detail::one_line(comment) + "\n";
}

}  // namespace

// ---- TCTab: readers ----

bool TCTab::ReadFromMDLCTabFile(TextFile& InFile) {
  FileLines in(InFile);
  const CTabRecord rec = read_ctab(in);
  FReadError = rec.error;
  if (rec.n < 1) return false;
  detail::commit_ctab(*this, rec);
  return rec.result;
}

bool TCTab::ReadFromMDLCTabStream(TStream& InStream) {
  StreamLines in(InStream);
  const CTabRecord rec = read_ctab(in);
  FReadError = rec.error;
  if (rec.n < 1) return false;
  detail::commit_ctab(*this, rec);
  return rec.result;
}

bool TCTab::ReadFromMDLMolFile(TextFile& InFile) {
  FileLines in(InFile);
  const std::string name = in.next();
  in.next();
  in.next();
  const CTabRecord rec = read_ctab(in);
  FReadError = rec.error;
  if (rec.n < 1) return false;  // a rejected record keeps the previous structure, name included
  detail::commit_ctab(*this, rec);
  FStrucName = name;
  return rec.result;
}

bool TCTab::ReadFromMDLMolStream(TStream& InStream) {
  StreamLines in(InStream);
  const std::string name = in.next();
  in.next();
  in.next();
  const CTabRecord rec = read_ctab(in);
  FReadError = rec.error;
  if (rec.n < 1) return false;
  detail::commit_ctab(*this, rec);
  FStrucName = name;
  return rec.result;
}

// ---- TCTab: writers ----

void TCTab::WriteToMDLCTabFile(TextFile& OutFile) const { OutFile.Write(ctab_text(*this)); }

void TCTab::WriteToMDLCTabStream(TStream& OutStream) const { OutStream.WriteString(ctab_text(*this)); }

void TCTab::WriteToMDLMolFile(TextFile& OutFile, const std::string& User, const std::string& ProgName,
                              std::int32_t Regnum, const std::string& comment) const {
  OutFile.Write(mol_header(*this, User, ProgName, Regnum, comment) + ctab_text(*this));
}

void TCTab::WriteToMDLMolStream(TStream& OutStream, const std::string& User, const std::string& ProgName,
                                std::int32_t Regnum, const std::string& comment) const {
  OutStream.WriteString(mol_header(*this, User, ProgName, Regnum, comment) + ctab_text(*this));
}

}  // namespace qen
