// The record every CTab reader gathers before anything reaches the table (atoms, bonds, the first reason for a
// false result), its way into a TCTab, and the V2000 line parsers, charge codes and coordinate normalisation
// that the MDL and SD readers share.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"

namespace qen::detail {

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
    NumberField outcome;
    const auto first = static_cast<std::size_t>(1 + 10 * d);
    a.xyz[static_cast<std::size_t>(d)] = lenient_real(column(line, first, first + 9), outcome);
    if (outcome != NumberField::ok && a.bad_coord == 0)
      a.bad_coord = d + 1;
  }
  a.symbol = std::string(trim_blanks(column(line, 32, 34)));
  a.mass_diff = lenient_int(column(line, 35, 36));
  a.charge_code = lenient_int(column(line, 37, 39));
  return a;
}

BondLine parse_bond_line(std::string_view line) {
  return {lenient_int(column(line, 1, 3)), lenient_int(column(line, 4, 6)), lenient_int(column(line, 7, 9)),
          lenient_int(column(line, 10, 12))};
}

std::int32_t stereo_for_bond(std::int64_t type, std::int64_t stereo) {
  // Wedge (1), either (4) and hash (6) mark single bonds; 3 marks a double bond of either geometry.
  if (type == 1 && (stereo == bsUp || stereo == bsEither || stereo == bsDown)) return static_cast<std::int32_t>(stereo);
  if (type == 2 && stereo == bsCisTransEither) return bsCisTransEither;
  return bsNone;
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

std::int64_t charge_from_code(std::int64_t code) { return code >= 1 && code <= 7 ? 4 - code : code; }

namespace {
// The normalisation in the precision of Real: double for every structure whose extents a double can hold,
// long double for coordinates near the limits of a double, whose differences would overflow.
template <typename Real>
bool normalise_in(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out, TCoordFrame& frame) {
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
  // The cap, atom by atom. Nearly always no extent reaches 32767 at this scale, and then no atom does: an
  // atom's distance from the smallest value is at most the extent, and the rounded product keeps that order.
  bool capped = false;
  for (std::size_t d = 0; d < 3; ++d) capped = capped || !((hi[d] - lo[d]) * s <= Real(32767));
  if (capped)
    for (const auto& p : raw)
      for (std::size_t d = 0; d < 3; ++d) {
        const Real dist = p[d] - lo[d];
        if (dist * s > Real(32767)) s = Real(32767) / dist;
      }
  // The frame that takes the normalised numbers back to the file's: file = lo + normalised / s.
  frame = TCoordFrame{};
  if (!raw.empty())
    for (std::size_t d = 0; d < 3; ++d) frame.Offset[d] = static_cast<double>(lo[d]);
  if (s > Real(0)) frame.Scale = static_cast<double>(Real(1) / s);
  for (std::size_t i = 0; i < raw.size(); ++i)
    for (std::size_t d = 0; d < 3; ++d) {
      Real v = (raw[i][d] - lo[d]) * s;
      // Without the cap every product lies in 0..32767 already: each coordinate lies between the extremes, and
      // the rounded difference and product keep that order.
      if (capped) {
        if (!(v >= Real(0))) v = 0;             // not a number cannot arise from finite input; stay safe
        if (v > Real(32767)) v = Real(32767);   // rounding of the cap itself
      }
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

TCoordFrame normalise_coords(std::span<const std::array<double, 3>> raw, std::span<std::array<float, 3>> out) {
  TCoordFrame frame;
  if (!normalise_in<double>(raw, out, frame)) normalise_in<long double>(raw, out, frame);
  return frame;
}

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

bool may_fold(const CountsLine& counts) {
  return !counts.v3000 && counts.atoms > MaxAtoms && counts.atoms <= static_cast<std::int32_t>(AtomValues<int>::kCapacity) &&
         counts.bonds >= 0;
}

bool fold_hydrogens(CTabRecord& rec) {
  if (rec.n <= MaxAtoms) return true;
  const auto reject = [&](const std::string& why) {
    rec.result = false;
    rec.error = (rec.counts_line > 0 ? "line " + std::to_string(rec.counts_line) + ": " : std::string()) +
                "more than 63 atoms (atom count " + std::to_string(rec.n) + ")" + why;
    rec.n = -1;
    return false;
  };
  if (!rec.bonds_done || rec.atnum.size() != static_cast<std::size_t>(rec.n)) return reject("");
  const auto n = static_cast<std::size_t>(rec.n);
  // The last bond line of a pair decides its type, as in the table.
  std::vector<std::int32_t> partner(n + 1, 0), type(n + 1, 0), stereo(n + 1, 0);
  for (const auto& b : rec.bonds)
    for (const auto& [h, other] : {std::pair{b.first, b.second}, std::pair{b.second, b.first}}) {
      partner[static_cast<std::size_t>(h)] = other;
      type[static_cast<std::size_t>(h)] = b.type;
      stereo[static_cast<std::size_t>(h)] = b.stereo;
    }
  std::vector<bool> fold(n + 1, false);
  std::int32_t folded = 0;
  for (std::size_t a = 1; a <= n; ++a) {
    const std::size_t i = a - 1;
    const std::int32_t p = partner[a];
    if (rec.atnum[i] != 1 || rec.weight[i] != 1 || rec.charge[i] != 0 || rec.degree[a] != 1) continue;
    if (type[a] != 1 || stereo[a] != 0 || rec.atnum[static_cast<std::size_t>(p - 1)] == 1) continue;
    fold[a] = true;
    ++folded;
  }
  const std::int32_t kept = rec.n - folded;
  if (kept > MaxAtoms)
    return reject(folded == 0 ? std::string()
                              : ", " + std::to_string(kept) + " besides the " + std::to_string(folded) +
                                    " hydrogens that could be folded into their neighbours");
  // The record again, over the kept atoms.
  CTabRecord out;
  out.start(kept, 0);
  out.m = rec.m;
  std::vector<std::int32_t> index(n + 1, 0);
  for (std::size_t a = 1; a <= n; ++a) {
    if (fold[a]) continue;
    const std::size_t i = a - 1;
    index[a] = static_cast<std::int32_t>(out.atnum.size()) + 1;
    out.raw[out.atnum.size()] = rec.raw[i];
    out.atnum.push_back(rec.atnum[i]);
    out.weight.push_back(rec.weight[i]);
    out.charge.push_back(rec.charge[i]);
  }
  for (std::size_t a = 1; a <= n; ++a)
    if (fold[a]) ++out.folded_h[static_cast<std::size_t>(index[static_cast<std::size_t>(partner[a])])];
  for (const auto& b : rec.bonds) {
    const std::int32_t x = index[static_cast<std::size_t>(b.first)], y = index[static_cast<std::size_t>(b.second)];
    if (x == 0 || y == 0) continue;  // the bond of a folded hydrogen
    const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
    if ((out.adjacent[ux] >> uy & 1u) == 0) {
      ++out.degree[ux];
      ++out.degree[uy];
      out.adjacent[ux] |= std::uint64_t{1} << uy;
      out.adjacent[uy] |= std::uint64_t{1} << ux;
    }
    out.bonds.push_back({x, y, b.type, b.stereo});
  }
  out.bonds_done = true;
  out.charges_superseded = rec.charges_superseded;
  out.blank_counts = rec.blank_counts;
  out.result = rec.result;
  out.error = rec.error;
  out.folded = folded;
  rec = std::move(out);
  return true;
}

namespace {
// AtomicNumber and the nominal weights by tables, built once: the readers look up every atom of every record.
struct ElementTables {
  static std::uint32_t key(std::string_view s) {
    std::uint32_t k = 0;
    for (char c : s) k = (k << 8) | static_cast<unsigned char>(c);
    return k;
  }
  std::vector<std::pair<std::uint32_t, std::int32_t>> packed;  // packed symbols, sorted
  // One- and two-letter symbols, all the elements have, straight from a table of every pair of bytes.
  std::unique_ptr<std::uint8_t[]> short_symbols = std::make_unique<std::uint8_t[]>(1 << 16);
  std::array<std::int32_t, MaxAtomicNumber + 1> nominal{};
  ElementTables() {
    for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) packed.emplace_back(key(CElemSymb(z)), z);
    std::sort(packed.begin(), packed.end());
    for (const auto& [k, z] : packed)
      if (k < (1u << 16)) short_symbols[k] = static_cast<std::uint8_t>(z);
    for (std::int32_t e = 0; e <= MaxAtomicNumber; ++e) nominal[static_cast<std::size_t>(e)] = IntAtWeight(e);
  }
  std::int32_t atomic_number(std::string_view symbol) const {
    if (symbol.empty() || symbol.size() > 3) return AtomicNumber(symbol);
    if (symbol.size() == 1) return short_symbols[static_cast<unsigned char>(symbol[0])];
    const std::uint32_t k = key(symbol);
    if (symbol.size() == 2 && symbol[0] != '\0') return short_symbols[k];
    const auto it = std::lower_bound(packed.begin(), packed.end(), std::make_pair(k, std::int32_t{0}));
    return it != packed.end() && it->first == k ? it->second : 0;
  }
};
const ElementTables& element_tables() {
  static const ElementTables elements;
  return elements;
}
}  // namespace

void CTabRecord::start(std::int32_t atoms, std::int32_t bond_count) {
  n = atoms;
  m = bond_count;
  raw.assign(static_cast<std::size_t>(std::max(n, 0)), {0.0, 0.0, 0.0});
  bonds.reserve(static_cast<std::size_t>(std::min(m, 320)));
  bonds_done = (m == 0);
  const auto atoms_listed = static_cast<std::size_t>(std::clamp(n, 0, static_cast<std::int32_t>(degree.size()) - 1));
  std::fill_n(degree.begin(), atoms_listed + 1, std::uint16_t{0});
  std::fill_n(adjacent.begin(), std::min(atoms_listed + 1, adjacent.size()), std::uint64_t{0});
  const ElementTables& elements = element_tables();
  short_symbols = elements.short_symbols.get();
  nominal = elements.nominal.data();
}

void CTabRecord::add_atom_checked(long line, const std::array<double, 3>& xyz, int bad_coord, std::string_view symbol,
                          std::int64_t mass_diff, std::int64_t charge_code) {
  const auto i = atnum.size();
  if (static_cast<std::int32_t>(i) >= n) return;
  raw[i] = xyz;
  if (bad_coord != 0) fail(line, std::string(1, static_cast<char>('x' + bad_coord - 1)) + " coordinate is not a finite number (read as 0)");
  const ElementTables& elements = element_tables();
  std::int32_t z = elements.atomic_number(symbol);
  // Drawing programs write deuterium and tritium as D and T: hydrogen of mass number 2 and 3.
  std::int32_t hydrogen_mass = 0;
  if (z == 0 && symbol.size() == 1 && (symbol[0] == 'D' || symbol[0] == 'T')) {
    z = 1;
    hydrogen_mass = symbol[0] == 'D' ? 2 : 3;
  }
  atnum.push_back(static_cast<std::uint8_t>(z));
  // The mass number: nominal weight plus the difference, modulo 256 (the low byte of the sum, which wraps
  // around 2^64, a multiple of 256).
  const std::int32_t iw = hydrogen_mass != 0                   ? hydrogen_mass
                          : z >= 0 && z <= MaxAtomicNumber ? elements.nominal[static_cast<std::size_t>(z)]
                                                           : IntAtWeight(z);
  weight.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(iw) + static_cast<std::uint64_t>(mass_diff)));
  const std::int64_t ch = charge_from_code(charge_code);
  if (ch < -128 || ch > 127) {
    fail(line, "charge code " + std::to_string(charge_code) + " is outside -128..127 (read as 0)");
    charge.push_back(0);
  } else {
    charge.push_back(static_cast<std::int8_t>(ch));
  }
}

void CTabRecord::add_bond_checked(long line, std::int64_t first, std::int64_t second, std::int64_t type,
                                  std::int64_t stereo) {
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
  if (a > MaxAtoms || b > MaxAtoms) {
    // A record over the table's limit, read for folding: its bonds are checked by the list.
    const bool repeated = std::any_of(bonds.begin(), bonds.end(), [&](const BondLine& x) {
      return (x.first == first && x.second == second) || (x.first == second && x.second == first);
    });
    if (!repeated && (degree[a] >= MaxConn || degree[b] >= MaxConn))
      return fail(line, pair() + " would be an eleventh bond of atom " +
                            std::to_string(degree[a] >= MaxConn ? first : second) + " (dropped)");
    if (!repeated) ++degree[a], ++degree[b];
    return bonds.push_back({static_cast<std::int32_t>(first), static_cast<std::int32_t>(second),
                            static_cast<std::int32_t>(type), stereo_for_bond(type, stereo)});
  }
  const BondLine bond{static_cast<std::int32_t>(first), static_cast<std::int32_t>(second), static_cast<std::int32_t>(type),
                      stereo_for_bond(type, stereo)};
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

namespace {
// The bond lists that entering the bonds one by one (TCTab::EnterConn) and then completing them
// (TCTab::MakeSymmetricConnections) give, worked out from the bond lines at once. Entering lists at each atom
// the partners of the lines that start there, in the order of their first line, with the type of their last.
// The completion takes the atoms in index order and enters each listed bond at its partner: a partner that
// lists the atom already takes the type, one that does not appends it, and an atom can be appended only while
// it is itself completed. So each list ends with the atoms whose lines name it where it names none of them, in
// index order; and both ends of a pair hold the type its lower atom lists, when that atom has a line of the
// pair, else the higher atom's. The record's bonds name distinct atoms of the table and leave each at most
// MaxConn partners, so no list overflows.
struct BondLists {
  std::array<std::uint64_t, MaxAtoms + 1> names{};  // bit b of entry a: a line from a to b
  std::array<std::uint64_t, MaxAtoms + 1> named{};  // bit a of entry b: the same line, seen from b
  std::array<std::array<std::uint8_t, MaxAtoms + 1>, MaxAtoms + 1> type;  // of the last line from a to b
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> partner;  // a's lines, in order of their first
  std::array<std::uint8_t, MaxAtoms + 1> count{};

  void enter(std::size_t a, std::size_t b, std::uint8_t t) {
    type[a][b] = t;
    if (names[a] >> b & 1u) return;
    names[a] |= std::uint64_t{1} << b;
    named[b] |= std::uint64_t{1} << a;
    partner[a][count[a]++] = static_cast<std::uint8_t>(b);
  }
  // Atom a's completed list into empty slots.
  void write(std::size_t a, BondListType& conn, BondListType& types) const {
    int k = 1;
    for (std::size_t j = 0; j < count[a]; ++j, ++k) {
      const std::size_t p = partner[a][j];
      conn[k] = static_cast<std::uint8_t>(p);
      types[k] = p < a && (names[p] >> a & 1u) ? type[p][a] : type[a][p];
    }
    for (std::uint64_t rest = named[a] & ~names[a]; rest != 0; rest &= rest - 1, ++k) {
      const auto p = static_cast<std::size_t>(std::countr_zero(rest));
      conn[k] = static_cast<std::uint8_t>(p);
      types[k] = type[p][a];
    }
  }
};
}  // namespace

// The atoms of a record into a table just cleared, slot by slot as AddAtom enters them one by one: the lists
// BondLists gives (distinct partners 1..63, packed, none the atom itself) are lists AddAtom takes as they stand,
// and the coordinates read go in as SetFileCoords sets them. What the record does not give stays as Clear left
// it (flags, attributes, stereo marks, hydrogens by the valence rule, and no coordinates for an incomplete
// bond block).
struct TableFill {
  static void atoms(TCTab& tab, const CTabRecord& rec, const BondLists* lists,
                    const std::array<std::array<float, 3>, MaxAtoms>& normalised) {
    // As AddAtom, which takes at most MaxAtoms: the count and the high-water mark, then each slot's chemistry,
    // the bond list and the coordinates read.
    const std::int32_t added = static_cast<std::int32_t>(std::min<std::size_t>(rec.atnum.size(), MaxAtoms));
    tab.FNumValidAtoms = added;
    tab.FUsedSlots = std::max(tab.FUsedSlots, added);
    for (std::int32_t s = 1; s <= added; ++s) {
      const auto i = static_cast<std::size_t>(s - 1);
      CTElem& a = tab.FAtomEntries[s];
      a.AtNum = rec.atnum[i];
      a.AtWeight = rec.weight[i];
      a.Charge = rec.charge[i];
      if (rec.bonds_done) {
        auto& read = tab.FReadCoords[s];
        for (std::size_t d = 0; d < 3; ++d) a.Coords[static_cast<int>(d) + 1] = normalised[i][d];
        read.File = rec.raw[i];
        read.Coords = normalised[i];
        read.Set = true;
      }
      if (lists) lists->write(static_cast<std::size_t>(s), a.ConnTo, a.TypConn);
    }
  }
};

void commit_ctab(TCTab& tab, const CTabRecord& rec) {
  tab.Clear();
  std::array<std::array<float, 3>, MaxAtoms> normalised;  // the record holds at most as many atoms
  TCoordFrame frame;
  if (rec.bonds_done)
    frame = normalise_coords(std::span(rec.raw.data(), rec.raw.size()), std::span(normalised.data(), rec.raw.size()));
  // Every atom read (the usual case): the atoms go in with their finished bond lists.
  const bool whole = rec.n >= 0 && rec.n <= MaxAtoms && rec.atnum.size() == static_cast<std::size_t>(rec.n);
  if (whole && rec.bonds_done) {
    BondLists lists;
    for (const auto& b : rec.bonds)
      lists.enter(static_cast<std::size_t>(b.first), static_cast<std::size_t>(b.second), static_cast<std::uint8_t>(b.type));
    TableFill::atoms(tab, rec, &lists, normalised);
  } else {
    TableFill::atoms(tab, rec, nullptr, normalised);
  }
  tab.SetNAtoms(rec.n);  // atoms the input did not reach stay empty
  // The bonds at their first atom in file order (a repeated bond takes its last type), then, for a complete
  // bond block, at their other end.
  if (!(whole && rec.bonds_done)) {
    for (const auto& b : rec.bonds) tab.EnterConn(b.first, b.second, b.type);
    if (rec.bonds_done) tab.MakeSymmetricConnections();
  }
  // The coordinates as read stay beside the normalised ones, for everything that leaves the library.
  if (rec.bonds_done) tab.SetFileCoordFrame(frame);
  // Wedges and hashes after the bonds are complete: the mark sits at the bond's first atom.
  for (const auto& b : rec.bonds)
    if (b.stereo != 0) tab.SetBondStereo(b.first, b.second, static_cast<std::uint8_t>(b.stereo));
  // Folded hydrogens: the valence rule gives them back wherever the atom has room for them (with the bonds
  // to the hydrogens gone, it adds as many); where it gives fewer (PH5, SiH6 2-), the count is stated.
  if (rec.folded > 0) {
    const TNotifyEvent handler = tab.OnChange();  // a read raises no notification beyond its Clear
    tab.SetOnChange({});
    for (std::int32_t i = 1; i <= tab.NAtoms() && i <= MaxAtoms; ++i) {
      const int k = rec.folded_h[static_cast<std::size_t>(i)];
      if (k == 0) continue;
      int explicit_h = 0;
      for (int j = 1; j <= MaxConn; ++j) explicit_h += tab.GetConnTo(i, j) != 0 && tab.GetAtNum(tab.GetConnTo(i, j)) == 1;
      if (tab.NrHAtoms(i) - explicit_h < k) tab.SetHCount(i, std::min(k, MaxStatedH));
    }
    tab.SetOnChange(handler);
  }
}

}  // namespace qen::detail
