// SMILES reader: one pass over the characters into a small graph of atoms and bonds, then the Kekule form of
// the aromatic atoms (a perfect matching over the atoms that need a double bond), the hydrogens each atom
// carries, and only then the table, so that a SMILES the table cannot hold leaves it empty and says why.
//
// Positions in messages are 1-based character positions in the text as given.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/notation/notation_p.h"

namespace qen {

namespace {

using detail::AtomBits;

enum class BondKind : std::uint8_t { Implicit, Single, Double, Triple, Aromatic };

struct ParsedAtom {
  int z = 0;
  int isotope = 0;    // 0: none written
  int charge = 0;
  int hydrogens = -1;  // stated in brackets (0 when the bracket gives none); -1: organic subset, implied
  bool aromatic = false;
  std::size_t pos = 0;
};

struct ParsedBond {
  int a = 0, b = 0;
  BondKind kind = BondKind::Implicit;
  std::size_t pos = 0;
  int order = 1;         // resolved: 1, 2, 3, or 4 for an aromatic bond the table keeps as aromatic
  bool pi_candidate = false;  // an aromatic bond between aromatic ring atoms, single or double after Kekule
};

std::string at(std::size_t pos) { return " at " + std::to_string(pos + 1); }

std::string shown(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u > 32 && u < 127) return std::string("'") + c + "'";
  static const char hex[] = "0123456789ABCDEF";
  return std::string("byte 0x") + hex[u >> 4] + hex[u & 15];
}

const char* bond_text(BondKind k) {
  switch (k) {
    case BondKind::Single: return "'-'";
    case BondKind::Double: return "'='";
    case BondKind::Triple: return "'#'";
    case BondKind::Aromatic: return "':'";
    default: return "no bond symbol";
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

class SmilesParser {
 public:
  SmilesParser(std::string_view text, std::size_t offset) : s_(text), offset_(offset) {}

  bool parse();
  bool resolve();

  std::vector<ParsedAtom> atoms;
  std::vector<ParsedBond> bonds;
  std::vector<int> hydrogens;  // per atom, after resolve: implicit hydrogens
  std::string error;
  bool stereo = false, atom_classes = false;

 private:
  bool fail(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  std::size_t where(std::size_t i) const { return offset_ + i; }
  bool add_atom(ParsedAtom a, std::size_t i);
  // `ring` is the ring number of a ring closure at `pos`, or -1 for the bond written (or implied) at `pos`.
  bool add_bond(int a, int b, BondKind kind, std::size_t pos, int ring);
  bool bracket_atom(std::size_t& i, ParsedAtom& a);

  std::string_view s_;
  std::size_t offset_;
  std::array<AtomBits, 64> adj_{};
  std::array<int, 64> degree_{};
};

bool SmilesParser::add_atom(ParsedAtom a, std::size_t i) {
  if (atoms.size() == static_cast<std::size_t>(MaxAtoms))
    return fail("more than " + std::to_string(MaxAtoms) + " atoms: the atom" + at(where(i)) +
                " would be atom " + std::to_string(MaxAtoms + 1));
  a.pos = where(i);
  atoms.push_back(a);
  return true;
}

bool SmilesParser::add_bond(int a, int b, BondKind kind, std::size_t pos, int ring) {
  // The message's subject is made only when there is something to say.
  const auto what = [&] { return (ring >= 0 ? "ring " + std::to_string(ring) : std::string("the bond")) + at(where(pos)); };
  if (a == b) return fail(what() + " closes on its own atom");
  if (adj_[a] >> b & 1u) return fail(what() + " joins two atoms that are already bonded");
  for (int x : {a, b})
    if (degree_[x] == MaxConn)
      return fail(what() + " would be an eleventh bond of the atom" + at(atoms[x].pos) + " (at most " +
                  std::to_string(MaxConn) + " bonds per atom)");
  adj_[a] |= AtomBits{1} << b;
  adj_[b] |= AtomBits{1} << a;
  ++degree_[a];
  ++degree_[b];
  bonds.push_back(ParsedBond{a, b, kind, where(pos)});
  return true;
}

bool SmilesParser::bracket_atom(std::size_t& i, ParsedAtom& a) {
  const std::size_t open = i++;
  const auto unclosed = [&] { return fail("unclosed bracket atom '['" + at(where(open)) + ": expected ']'"); };
  // Mass number.
  if (i < s_.size() && is_digit(s_[i])) {
    const std::size_t start = i;
    int mass = 0;
    while (i < s_.size() && is_digit(s_[i])) {
      if (mass <= 999) mass = mass * 10 + (s_[i] - '0');
      ++i;
    }
    if (mass < 1 || mass > 255)
      return fail("mass number " + std::string(s_.substr(start, i - start)) + at(where(start)) +
                  " is outside 1..255");
    a.isotope = mass;
  }
  // Element: aromatic symbols in lowercase, otherwise the longest element symbol.
  if (i >= s_.size()) return unclosed();
  const std::size_t sym = i;
  if (s_[i] == '*') return fail("wildcard atom '*'" + at(where(i)) + " cannot be held in a table");
  if (is_lower(s_[i])) {
    const std::string_view two = s_.substr(i, 2);
    if (two == "se" || two == "as" || two == "te") {
      a.z = two == "se" ? 34 : two == "as" ? 33 : 52;
      i += 2;
    } else {
      switch (s_[i]) {
        case 'b': a.z = 5; break;
        case 'c': a.z = 6; break;
        case 'n': a.z = 7; break;
        case 'o': a.z = 8; break;
        case 'p': a.z = 15; break;
        case 's': a.z = 16; break;
        default:
          return fail("unexpected " + shown(s_[i]) + at(where(i)) +
                      " in a bracket atom: expected an element symbol (or b c n o p s se as te)");
      }
      ++i;
    }
    a.aromatic = true;
  } else if (is_upper(s_[i])) {
    if (i + 1 < s_.size() && is_lower(s_[i + 1]) && AtomicNumber(s_.substr(i, 2)) != 0) {
      a.z = AtomicNumber(s_.substr(i, 2));
      i += 2;
    } else {
      a.z = AtomicNumber(s_.substr(i, 1));
      if (a.z == 0) {
        const std::size_t len = i + 1 < s_.size() && is_lower(s_[i + 1]) ? 2 : 1;
        return fail("unknown element '" + std::string(s_.substr(i, len)) + "'" + at(where(i)));
      }
      ++i;
    }
  } else {
    return fail("unexpected " + shown(s_[i]) + at(where(i)) + " in a bracket atom: expected an element symbol");
  }
  (void)sym;
  // Chirality: accepted and dropped (the table holds no stereo).
  if (i < s_.size() && s_[i] == '@') {
    stereo = true;
    ++i;
    if (i < s_.size() && s_[i] == '@') {
      ++i;
    } else if (i + 1 < s_.size()) {
      const std::string_view cls = s_.substr(i, 2);
      if (cls == "TH" || cls == "AL" || cls == "SP" || cls == "TB" || cls == "OH") {
        i += 2;
        if (i >= s_.size() || !is_digit(s_[i]))
          return fail("chirality class " + std::string(cls) + at(where(i - 2)) + " needs a number");
        while (i < s_.size() && is_digit(s_[i])) ++i;
      }
    }
  }
  // Hydrogen count.
  a.hydrogens = 0;
  if (i < s_.size() && s_[i] == 'H') {
    ++i;
    a.hydrogens = 1;
    if (i < s_.size() && is_digit(s_[i])) a.hydrogens = s_[i++] - '0';
  }
  // Charge: + - ++ -- +2 -3.
  if (i < s_.size() && (s_[i] == '+' || s_[i] == '-')) {
    const char sign = s_[i];
    const std::size_t start = i++;
    int size = 1;
    if (i < s_.size() && is_digit(s_[i])) {
      size = 0;
      while (i < s_.size() && is_digit(s_[i])) {
        if (size <= 99) size = size * 10 + (s_[i] - '0');
        ++i;
      }
    } else {
      while (i < s_.size() && s_[i] == sign) {
        ++size;
        ++i;
      }
    }
    if (size > 15) return fail("charge" + at(where(start)) + " is outside -15..+15");
    a.charge = sign == '+' ? size : -size;
  }
  // Atom class: accepted and dropped.
  if (i < s_.size() && s_[i] == ':') {
    ++i;
    if (i >= s_.size() || !is_digit(s_[i])) return fail("atom class ':'" + at(where(i - 1)) + " needs a number");
    while (i < s_.size() && is_digit(s_[i])) ++i;
    atom_classes = true;
  }
  if (i >= s_.size()) return unclosed();
  if (s_[i] != ']')
    return fail("unexpected " + shown(s_[i]) + at(where(i)) +
                " in a bracket atom: expected a hydrogen count, charge, atom class or ']'");
  ++i;
  return true;
}

bool SmilesParser::parse() {
  int prev = -1;                     // the atom the next bond starts from
  bool pending = false;              // a bond symbol waits for its second atom
  BondKind pending_kind = BondKind::Implicit;
  std::size_t pending_pos = 0;
  struct Branch {
    int atom;
    std::size_t pos;
    std::size_t atoms_before;
  };
  std::vector<Branch> branches;
  struct Ring {
    int number;
    int atom;
    BondKind kind;
    std::size_t pos;      // position of the ring number
    std::size_t bond_pos;
  };
  std::vector<Ring> open;
  std::size_t i = 0;
  const auto need_atom_before = [&](std::size_t p, const char* what) {
    return fail(std::string(what) + at(where(p)) + " must follow an atom");
  };
  while (i < s_.size()) {
    const char c = s_[i];
    if (c == '(') {
      if (prev < 0 || pending) return need_atom_before(i, "branch '('");
      branches.push_back({prev, i, atoms.size()});
      ++i;
      continue;
    }
    if (c == ')') {
      if (branches.empty()) return fail("unmatched ')'" + at(where(i)));
      if (pending) return fail("bond " + std::string(bond_text(pending_kind)) + at(where(pending_pos)) + " has no atom after it");
      if (atoms.size() == branches.back().atoms_before) return fail("empty branch '()'" + at(where(branches.back().pos)));
      prev = branches.back().atom;
      branches.pop_back();
      ++i;
      continue;
    }
    if (c == '.') {
      if (prev < 0 || pending) return need_atom_before(i, "'.'");
      prev = -1;
      ++i;
      continue;
    }
    if (c == '-' || c == '=' || c == '#' || c == ':' || c == '/' || c == '\\' || c == '$') {
      if (prev < 0) return need_atom_before(i, (std::string("bond ") + shown(c)).c_str());
      if (pending) return fail("two bonds in a row" + at(where(i)) + ": expected an atom or a ring number");
      if (c == '$') return fail("quadruple bond '$'" + at(where(i)) + " cannot be held in a table");
      if (c == '/' || c == '\\') stereo = true;
      pending = true;
      pending_pos = i;
      pending_kind = c == '=' ? BondKind::Double : c == '#' ? BondKind::Triple : c == ':' ? BondKind::Aromatic
                                                                               : BondKind::Single;
      ++i;
      continue;
    }
    if (is_digit(c) || c == '%') {
      if (prev < 0) return need_atom_before(i, "ring number");
      const std::size_t start = i;
      int number = 0;
      if (c != '%') {
        number = c - '0';
        ++i;
      } else if (i + 1 < s_.size() && s_[i + 1] == '(') {
        i += 2;
        const std::size_t digits = i;
        while (i < s_.size() && is_digit(s_[i]) && i - digits < 5) number = number * 10 + (s_[i++] - '0');
        if (i == digits || i >= s_.size() || s_[i] != ')')
          return fail("ring number '%('" + at(where(start)) + ": expected digits and ')'");
        ++i;
      } else {
        if (i + 2 >= s_.size() || !is_digit(s_[i + 1]) || !is_digit(s_[i + 2]))
          return fail("ring number '%'" + at(where(start)) + ": expected two digits");
        number = (s_[i + 1] - '0') * 10 + (s_[i + 2] - '0');
        i += 3;
      }
      const auto it = std::find_if(open.begin(), open.end(), [&](const Ring& r) { return r.number == number; });
      if (it == open.end()) {
        // Ring openings are bounded by the bonds the atoms can still take.
        if (open.size() >= static_cast<std::size_t>(MaxAtoms * MaxConn))
          return fail("too many open rings" + at(where(start)));
        open.push_back({number, prev, pending ? pending_kind : BondKind::Implicit, start, pending ? pending_pos : start});
      } else {
        BondKind kind = it->kind;
        if (pending) {
          if (kind != BondKind::Implicit && kind != pending_kind)
            return fail("ring " + std::to_string(number) + at(where(start)) + " is closed with " +
                        bond_text(pending_kind) + " but opened with " + bond_text(kind));
          kind = pending_kind;
        }
        const Ring r = *it;
        open.erase(it);
        if (!add_bond(r.atom, prev, kind, start, number)) return false;
      }
      pending = false;
      continue;
    }
    // Atoms.
    ParsedAtom a;
    const std::size_t atom_pos = i;
    if (c == '[') {
      if (!bracket_atom(i, a)) return false;
    } else if (c == '*') {
      return fail("wildcard atom '*'" + at(where(i)) + " cannot be held in a table");
    } else if (is_upper(c)) {
      const char next = i + 1 < s_.size() ? s_[i + 1] : '\0';
      if (c == 'C' && next == 'l') {
        a.z = 17;
        i += 2;
      } else if (c == 'B' && next == 'r') {
        a.z = 35;
        i += 2;
      } else {
        switch (c) {
          case 'B': a.z = 5; break;
          case 'C': a.z = 6; break;
          case 'N': a.z = 7; break;
          case 'O': a.z = 8; break;
          case 'P': a.z = 15; break;
          case 'S': a.z = 16; break;
          case 'F': a.z = 9; break;
          case 'I': a.z = 53; break;
          default: break;
        }
        const bool aromatic_next = next == 'b' || next == 'c' || next == 'n' || next == 'o' || next == 'p' || next == 's';
        if (a.z == 0 || (is_lower(next) && !aromatic_next && AtomicNumber(s_.substr(i, 2)) != 0)) {
          // An element outside the organic subset written without brackets ("Na", "K", "Se").
          const std::string two = is_lower(next) && AtomicNumber(s_.substr(i, 2)) != 0 ? std::string(s_.substr(i, 2)) : "";
          const std::string sym = !two.empty() ? two : AtomicNumber(s_.substr(i, 1)) != 0 ? std::string(1, c) : "";
          if (sym == "H") return fail("hydrogen" + at(where(i)) + " must be written in brackets, as [H]");
          if (sym.empty()) return fail("unknown element '" + std::string(1, c) + "'" + at(where(i)));
          return fail("element '" + sym + "'" + at(where(i)) + " must be written in brackets, as [" + sym + "]");
        }
        ++i;
      }
    } else if (c == 'b' || c == 'c' || c == 'n' || c == 'o' || c == 'p' || c == 's') {
      a.z = c == 'b' ? 5 : c == 'c' ? 6 : c == 'n' ? 7 : c == 'o' ? 8 : c == 'p' ? 15 : 16;
      a.aromatic = true;
      ++i;
    } else {
      return fail("unexpected " + shown(c) + at(where(i)) +
                  ": expected an atom, a bond, a branch, a ring number or '.'");
    }
    if (!add_atom(a, atom_pos)) return false;
    const int here = static_cast<int>(atoms.size()) - 1;
    if (prev >= 0 &&
        !add_bond(prev, here, pending ? pending_kind : BondKind::Implicit, pending ? pending_pos : atom_pos, -1))
      return false;
    pending = false;
    prev = here;
  }
  if (pending) return fail("bond " + std::string(bond_text(pending_kind)) + at(where(pending_pos)) + " has no atom after it");
  if (!branches.empty()) return fail("unclosed branch '('" + at(where(branches.back().pos)) + ": expected ')'");
  if (!open.empty()) {
    const Ring& r = open.front();
    return fail("unclosed ring " + std::to_string(r.number) + at(where(r.pos)));
  }
  if (atoms.empty()) return fail("empty SMILES: expected an atom");
  return true;
}

bool SmilesParser::resolve() {
  const int n = static_cast<int>(atoms.size());
  // Aromatic bonds: written ':' or left out between two aromatic atoms. Only those in a ring take part in the
  // Kekule form; one that joins two aromatic rings (biphenyl written c1ccccc1c1ccccc1) is single.
  std::array<AtomBits, 64> adj{}, ring{};
  for (const ParsedBond& b : bonds) {
    adj[b.a] |= AtomBits{1} << b.b;
    adj[b.b] |= AtomBits{1} << b.a;
  }
  detail::ring_bonds(0, n - 1, adj, ring);
  std::array<int, 64> sum{};
  std::array<bool, 64> has_pi{}, kept_aromatic{};
  for (ParsedBond& b : bonds) {
    const bool both_aromatic = atoms[b.a].aromatic && atoms[b.b].aromatic;
    switch (b.kind) {
      case BondKind::Single: b.order = 1; break;
      case BondKind::Double: b.order = 2; break;
      case BondKind::Triple: b.order = 3; break;
      case BondKind::Aromatic:
        // Between atoms written aromatic it is part of the Kekule form; elsewhere the table keeps the bond
        // as aromatic, as the SMILES gives it.
        if (both_aromatic) {
          b.order = 1;
          b.pi_candidate = (ring[b.a] >> b.b & 1u) != 0;
        } else {
          b.order = 4;
        }
        break;
      case BondKind::Implicit:
        b.order = 1;
        b.pi_candidate = both_aromatic && (ring[b.a] >> b.b & 1u) != 0;
        break;
    }
    for (int x : {b.a, b.b}) {
      sum[x] += b.order == 4 ? 1 : b.order;
      if (b.order == 2 || b.order == 3) has_pi[x] = true;
      if (b.order == 4) kept_aromatic[x] = true;
    }
  }
  // Hydrogens, and which aromatic atoms need a double bond: an atom whose electrons, after its bonds and
  // hydrogens, leave an odd one over takes a double bond in the ring (pyridine N, benzene C); one with an even
  // number (pyrrole [nH], furan o, thiophene s, N-substituted n) takes none.
  hydrogens.assign(n, 0);
  AtomBits need = 0;
  for (int a = 0; a < n; ++a) {
    const ParsedAtom& at_ = atoms[a];
    hydrogens[a] = at_.hydrogens >= 0 ? at_.hydrogens
                                      : std::max(0, detail::implied_hydrogens(at_.z, sum[a], at_.aromatic, has_pi[a]));
    if (!at_.aromatic) continue;
    const int left = detail::valence_electrons(at_.z) - at_.charge - sum[a] - hydrogens[a];
    if (left > 0 && left % 2 == 1) need |= AtomBits{1} << a;
  }
  if (need != 0) {
    std::array<AtomBits, 64> pi{};
    std::array<int, 64> match{};
    for (const ParsedBond& b : bonds)
      if (b.pi_candidate && (need >> b.a & 1u) && (need >> b.b & 1u)) {
        pi[b.a] |= AtomBits{1} << b.b;
        pi[b.b] |= AtomBits{1} << b.a;
      }
    if (!detail::perfect_matching(n, pi, need, match)) {
      int lonely = 0;
      for (AtomBits rest = need; rest != 0; rest &= rest - 1)
        if (match[__builtin_ctzll(rest)] == -1) {
          lonely = __builtin_ctzll(rest);
          break;
        }
      return fail("the aromatic atoms have no Kekule form: the atom" + at(atoms[lonely].pos) +
                  " can get no double bond");
    }
    for (ParsedBond& b : bonds)
      if (b.pi_candidate && match[b.a] == b.b) {
        b.order = 2;
        sum[b.a] += 1;
        sum[b.b] += 1;
      }
  }
  // An atom left with an odd number of non-bonding electrons is a radical (or has more bonds than it can
  // make); the table's hydrogen model has no place for either.
  for (int a = 0; a < n; ++a) {
    const int ve = detail::valence_electrons(atoms[a].z);
    if (ve < 0) continue;
    const int left = ve - atoms[a].charge - sum[a] - hydrogens[a];
    // A bond kept aromatic counts one here, so only too many bonds can be told at its atoms.
    if (left < 0 || (left % 2 != 0 && !kept_aromatic[a])) {
      const std::string sym = CElemSymb(atoms[a].z);
      return fail("the atom " + sym + at(atoms[a].pos) +
                  (left < 0 ? " has more bonds than its electrons allow"
                            : " has an unpaired electron (a radical), which the table cannot hold"));
    }
  }
  return true;
}

// Splits "SMILES name" into its two parts; the SMILES ends at the first blank.
void split_line(std::string_view text, std::size_t& start, std::string_view& smiles, std::string& name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !blank(text[end])) ++end;
  smiles = text.substr(start, end - start);
  std::size_t ns = end;
  while (ns < text.size() && blank(text[ns])) ++ns;
  std::size_t ne = text.size();
  while (ne > ns && blank(text[ne - 1])) --ne;
  name.assign(text.substr(ns, ne - ns));
}

}  // namespace

bool TCTab::ReadFromSMILES(const std::string& Text) {
  Clear();
  FReadNote.clear();
  FReadOutcome = roBadRecord;
  std::size_t start = 0;
  std::string_view smiles;
  std::string name;
  split_line(Text, start, smiles, name);
  SmilesParser p(smiles, start);
  if (!p.parse() || !p.resolve()) {
    FReadError = p.error;
    return false;
  }
  const int n = static_cast<int>(p.atoms.size());
  // More stated hydrogens than an atom of the table can keep would give another molecule: refuse them.
  for (int a = 0; a < n; ++a)
    if (p.hydrogens[a] > MaxStatedH) {
      FReadError = "the atom " + CElemSymb(p.atoms[a].z) + at(p.atoms[a].pos) + " has " +
                   std::to_string(p.hydrogens[a]) + " hydrogens, more than the " + std::to_string(MaxStatedH) +
                   " a table can state for one atom";
      return false;
    }
  for (const ParsedAtom& a : p.atoms) {
    CTElem e;
    e.AtNum = static_cast<std::uint8_t>(a.z);
    e.AtWeight = static_cast<std::uint8_t>(a.isotope != 0 ? a.isotope : IntAtWeight(a.z));
    e.Charge = static_cast<std::int8_t>(a.charge);
    AddAtom(e);
  }
  for (const ParsedBond& b : p.bonds) MakeConnection(b.a + 1, b.b + 1, static_cast<std::uint8_t>(b.order));
  // The hydrogens the SMILES states are stored where the table's valence rule would count others. A hydrogen
  // atom that is bonded to no other element ([H][H], [H+]) counts itself.
  for (int a = 0; a < n; ++a) {
    const int i = a + 1;
    if (p.atoms[a].z == 1) {
      bool on_heavy = false;
      for (int j = 1; j <= GetNBonds(i); ++j) on_heavy |= GetAtNum(GetConnTo(i, j)) != 1;
      if (!on_heavy) SetHCount(i, p.hydrogens[a]);
      continue;
    }
    int explicit_h = 0;
    for (int j = 1; j <= GetNBonds(i); ++j) explicit_h += GetAtNum(GetConnTo(i, j)) == 1;
    if (NrHAtoms(i) != p.hydrogens[a] + explicit_h) SetHCount(i, p.hydrogens[a]);
  }
  FStrucName = name;
  if (p.stereo) FReadNote = "stereo marks (@, /, \\) were read and dropped: the table holds no stereo";
  if (p.atom_classes) {
    if (!FReadNote.empty()) FReadNote += "; ";
    FReadNote += "atom classes were read and dropped";
  }
  FReadError.clear();
  FReadOutcome = roRecord;
  return true;
}

bool TCTab::ReadFromSMILESFile(TextFile& InFile) {
  std::string line;
  while (!InFile.Eof()) {
    const long no = InFile.LineNo();
    InFile.ReadLn(line);
    if (line.find_first_not_of(" \t\r\f\v") == std::string::npos) continue;
    if (ReadFromSMILES(line)) return true;
    FReadError = "line " + std::to_string(no) + ": " + FReadError;
    return false;
  }
  Clear();
  FReadNote.clear();
  FReadError = "no SMILES before the end of the input";
  FReadOutcome = roEndOfInput;
  return false;
}

}  // namespace qen
