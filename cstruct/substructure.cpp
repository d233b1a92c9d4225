// Substructure search and comparison: a field-by-field comparison of two tables, the element-count test, the
// search for a pattern structure inside a larger one, and the atom template filter.
//
// The search walks the pattern from its start atom, at every atom trying the injective assignments of its
// further partners to the target atom's partners (successor of the identity first, the identity last), and
// closes rings against the atoms on the current path. One try keeps one mapping: a pattern atom that the walk
// reaches again (a ring is walked once in each direction) must land on the target atom it already has, a target
// atom taken by one pattern atom cannot take another, and a failed selection gives back the atoms it placed.
// So a reported match is a real embedding, and MatchedAtoms marks exactly one target atom per pattern atom.
// When the walk finds nothing, an exhaustive search with full backtracking decides, so no match is missed.
#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

// ---- trace ----

struct TraceSettings {
  std::string file = "substrct.txt";
  std::function<void(const std::string&)> handler;
};

TraceSettings& trace_settings() {
  static TraceSettings settings;
  return settings;
}

bool trace_on() {
  const TraceSettings& s = trace_settings();
  return s.handler || !s.file.empty();
}

void trace_line(const std::string& line) {
  const TraceSettings& s = trace_settings();
  if (s.handler)
    s.handler(line);
  else if (!s.file.empty())
    AppendToTextFile(s.file, line);
}

// ---- the bond graph of a table, as the search reads it ----

// Occupied slots of a bond list (ten bytes), counted eight and two at a time: a byte's top bit, after adding
// 7F to its low seven bits and or-ing the byte in, tells whether it is non-zero.
int occupied_slots(const BondListType& slots) {
  static_assert(sizeof(slots.items) == MaxConn);
  std::uint64_t lo = 0;
  std::uint16_t hi = 0;
  std::memcpy(&lo, slots.items.data(), 8);
  std::memcpy(&hi, slots.items.data() + 8, 2);
  auto nonzero = [](std::uint64_t x) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, ones = 0x0101010101010101ULL;
    const std::uint64_t top = (((x & low7) + low7) | x) & ~low7;  // 80 in each non-zero byte
    return static_cast<int>(((top >> 7) * ones) >> 56);
  };
  return nonzero(lo) + nonzero(hi);
}

// An atom's partners are the atoms in its first NBonds slots, in slot order; a slot that names no atom of the
// table, or the atom itself, is passed over. Only the entries of atoms 1..n (and of partners 0..deg-1) are set:
// a table searched per record of a file is taken in without clearing 63 atoms' worth of arrays.
struct MatchGraph {
  int n = 0;
  std::array<std::uint8_t, MaxAtoms + 1> z;
  std::array<std::uint8_t, MaxAtoms + 1> attrib;
  std::array<std::uint8_t, MaxAtoms + 1> nbonds;  // NBonds: occupied slots, wherever they lie
  std::array<std::uint8_t, MaxAtoms + 1> deg;     // partners listed
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> nbr;  // entries 0..deg-1 are set
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> type;

  MatchGraph() = default;
  MatchGraph(const Array1<CTElem, MaxAtoms>& atoms, int count) { assign(atoms, count); }

  // Every bond listed at both ends, once, with one type: what the reader makes. Then the bond graph is
  // simple and undirected, and the walk and the exhaustive search judge a map by the same bonds.
  bool regular = true;

  void assign(const Array1<CTElem, MaxAtoms>& atoms, int count) {
    n = count;
    int up = 0, down = 0;
    bool simple = true;
    for (int a = 1; a <= n; ++a) {
      const CTElem& e = atoms[a];
      z[a] = e.AtNum;
      attrib[a] = e.Attrib;
      const int occupied = occupied_slots(e.ConnTo);
      nbonds[a] = static_cast<std::uint8_t>(occupied);
      int d = 0;
      std::uint64_t seen = 0;
      for (int j = 1; j <= occupied; ++j) {
        const int p = e.ConnTo[j];
        if (p < 1 || p > n || p == a) continue;
        const std::uint8_t t = e.TypConn[j];
        nbr[a][d] = static_cast<std::uint8_t>(p);
        type[a][d] = t;
        ++d;
        simple = simple && (seen >> p & 1u) == 0;
        seen |= std::uint64_t{1} << p;
        if (p > a) {
          ++up;
        } else {
          // The lower atom, listed already, must list this one once with the same type.
          ++down;
          int back = 0;
          for (int i = 0; i < deg[p]; ++i)
            if (nbr[p][i] == a) back += type[p][i] == t ? 1 : 2;
          simple = simple && back == 1;
        }
      }
      deg[a] = static_cast<std::uint8_t>(d);
    }
    // Each listing down to a lower atom is answered by one listing up from it; as many up as down: no other.
    regular = simple && up == down;
  }

  // Gives every aromatic bond the type aromatic (4), whatever type its Kekule form stores.
  void type_aromatic(const AromaticityType& arom) {
    for (int a = 1; a <= n; ++a)
      for (int j = 0; j < deg[a]; ++j)
        if (arom.IsAromaticBond(a, nbr[a][j])) {
          type[a][j] = 4;
          regular = regular && arom.IsAromaticBond(nbr[a][j], a);
        }
  }

  bool lists(int a, int b) const {
    for (int j = 0; j < deg[a]; ++j)
      if (nbr[a][j] == b) return true;
    return false;
  }
  // Type of the bond a-b as a's list gives it (the last slot naming b); 0 when a does not list b.
  std::uint8_t bond_type(int a, int b) const {
    std::uint8_t t = 0;
    for (int j = 0; j < deg[a]; ++j)
      if (nbr[a][j] == b) t = type[a][j];
    return t;
  }

  // Independent rings: bonds - atoms + separate pieces. Unlike RingsInMolecule this holds for salts and
  // mixtures too, and it never grows from a structure to a part of it.
  int independent_rings() const {
    std::array<std::uint8_t, MaxAtoms + 1> root{};
    for (int a = 1; a <= n; ++a) root[a] = static_cast<std::uint8_t>(a);
    auto find = [&](int a) {
      while (root[a] != a) a = root[a] = root[root[a]];
      return a;
    };
    int bonds = 0, pieces = n;
    for (int a = 1; a <= n; ++a)
      for (int j = 0; j < deg[a]; ++j) {
        const int b = nbr[a][j];
        // Count each pair once, also when only one end lists it.
        if (a < b || !lists(b, a)) ++bonds;
        const int ra = find(a), rb = find(b);
        if (ra != rb) {
          root[ra] = static_cast<std::uint8_t>(rb);
          --pieces;
        }
      }
    return bonds - n + pieces;
  }
};

// ---- what a table must hold for a pattern to fit ----

// The screens of a prepared pattern, each a condition that every embedding fulfils, so a table that fails one
// holds no match and is passed over before any walk:
// - atoms: the table has at least as many atoms of each element as the pattern;
// - bonds: for each kind of bond (the elements at its ends and, when bond types are compared, its type) the
//   table lists at least as many atom pairs with a bond of that kind as the pattern has bonds of it. The walk
//   accepts a pattern bond on a table pair that one end lists with the bond's type (the type of the last slot
//   naming the partner), so a pair is counted under the type each end gives it: a bond listed at one end only,
//   or with two types, still counts wherever the walk could take it. Only patterns whose every bond is listed
//   at both ends, once, with one type, and whose elements are few, are screened by bonds;
// - rings: the table has at least as many independent rings as the pattern.
constexpr int kPairElements = 8;  // patterns of more elements are not screened by bonds
constexpr int kBondTypes = 5;     // 0..4; a bond of another type is not screened
constexpr int kBondKeys = kPairElements * kPairElements * kBondTypes;

int bond_key(int slot_a, int slot_b, int type) {
  if (slot_a > slot_b) std::swap(slot_a, slot_b);
  return ((slot_a - 1) * kPairElements + (slot_b - 1)) * kBondTypes + type;
}

struct Screens {
  std::array<std::uint8_t, 256> slot{};               // element -> 1..elements; 0: not in the pattern
  int elements = 0;
  std::array<std::uint8_t, MaxAtoms + 1> atoms{};     // per element slot: the pattern's atoms
  bool by_bonds = false;
  bool typed = false;                                 // bond types are part of a bond's kind
  std::array<std::uint16_t, kBondKeys> key{};         // kind of bond -> 1..keys; 0: the pattern has none
  int keys = 0;
  std::array<std::uint16_t, MaxAtoms * MaxConn + 1> bonds{};  // per key: the pattern's bonds
  int rings = 0;

  Screens() = default;
  Screens(const MatchGraph& pattern, bool typed_bonds, int pattern_rings) : typed(typed_bonds), rings(pattern_rings) {
    for (int a = 1; a <= pattern.n; ++a) {
      std::uint8_t& s = slot[pattern.z[a]];
      if (s == 0) s = static_cast<std::uint8_t>(++elements);
      ++atoms[s];
    }
    by_bonds = elements <= kPairElements;
    for (int a = 1; a <= pattern.n && by_bonds; ++a)
      for (int j = 0; j < pattern.deg[a] && by_bonds; ++j) {
        const int b = pattern.nbr[a][j], t = pattern.type[a][j];
        int listed_here = 0, listed_there = 0;
        for (int i = 0; i < pattern.deg[a]; ++i) listed_here += pattern.nbr[a][i] == b ? 1 : 0;
        for (int i = 0; i < pattern.deg[b]; ++i)
          if (pattern.nbr[b][i] == a) listed_there += pattern.type[b][i] == t ? 1 : 2;
        by_bonds = listed_here == 1 && listed_there == 1 && t < kBondTypes;
      }
    if (!by_bonds) return;
    for (int a = 1; a <= pattern.n; ++a)
      for (int j = 0; j < pattern.deg[a]; ++j) {
        const int b = pattern.nbr[a][j];
        if (b < a) continue;
        std::uint16_t& k = key[static_cast<std::size_t>(
            bond_key(slot[pattern.z[a]], slot[pattern.z[b]], typed ? pattern.type[a][j] : 0))];
        if (k == 0) k = static_cast<std::uint16_t>(++keys);
        ++bonds[k];
      }
  }

  // Enough atoms of each element (atoms 1..n of the table, before its bond graph is built).
  bool atoms_fit(const Array1<CTElem, MaxAtoms>& table, int n) const {
    std::array<std::uint8_t, MaxAtoms + 1> have;
    std::fill_n(have.begin(), elements + 1, std::uint8_t{0});
    for (int a = 1; a <= n; ++a) ++have[slot[table[a].AtNum]];
    for (int s = 1; s <= elements; ++s)
      if (have[s] < atoms[s]) return false;
    return true;
  }

  // The bonds screen, and with it the rings screen when with_rings says so, in one pass over the bond lists
  // (with aromatic typing the rings are screened before the perception and the bonds after it).
  bool bonds_fit(const MatchGraph& table, bool with_rings) const {
    const bool by_rings = with_rings && rings > 0;
    if (!by_bonds && !by_rings) return true;
    std::array<std::uint16_t, MaxAtoms * MaxConn + 1> have;
    std::fill_n(have.begin(), keys + 1, std::uint16_t{0});
    int pairs = 0;  // each listed pair once, as independent_rings counts them
    for (int a = 1; a <= table.n; ++a) {
      const int sa = by_bonds ? slot[table.z[a]] : 0;
      for (int j = 0; j < table.deg[a]; ++j) {
        const int b = table.nbr[a][j];
        const int t = typed ? table.type[a][j] : 0;
        int k = 0;
        if (sa != 0) {
          const int sb = slot[table.z[b]];
          if (sb != 0 && t < kBondTypes) k = key[static_cast<std::size_t>(bond_key(sa, sb, t))];
        }
        if (b > a) {
          ++pairs;
          ++have[k];
          continue;
        }
        if (table.regular || (!by_rings && k == 0)) continue;  // a regular table lists the pair up, too
        // The higher atom of a pair: counted unless the lower one lists it (under the same type).
        bool back = false, back_same = false;
        for (int i = 0; i < table.deg[b]; ++i)
          if (table.nbr[b][i] == a) {
            back = true;
            back_same = back_same || !typed || table.type[b][i] == t;
          }
        if (!back) ++pairs;
        if (!back_same) ++have[k];
      }
    }
    for (int k = 1; k <= keys; ++k)
      if (have[k] < bonds[k]) return false;
    // Pairs - atoms + 1 is the ring count of a table in one piece, and less than that of a table in several:
    // when it is enough, the pieces need not be told apart.
    return !by_rings || pairs - table.n + 1 >= rings || table.independent_rings() >= rings;
  }

  bool rings_fit(const MatchGraph& table) const {
    if (rings == 0) return true;
    int pairs = 0;
    for (int a = 1; a <= table.n; ++a)
      for (int j = 0; j < table.deg[a]; ++j) {
        const int b = table.nbr[a][j];
        if (a < b || !table.lists(b, a)) ++pairs;
      }
    return pairs - table.n + 1 >= rings || table.independent_rings() >= rings;
  }
};

// ---- the walk ----

class SubstructureWalk {
 public:
  // Receives each embedding (pattern atom -> target atom, entries 1..n) found by enumerate(); true stops.
  using Report = std::function<bool(const std::array<std::uint8_t, MaxAtoms + 1>& image)>;

  SubstructureWalk(const MatchGraph& pattern, const MatchGraph& target, bool compare_bonds, AtFlagType& matched)
      : pat_(pattern), tgt_(target), bonds_(compare_bonds), matched_(matched), tracing_(trace_on()) {}

  // After a successful search(): the target atom of each pattern atom.
  const std::array<std::uint8_t, MaxAtoms + 1>& image() const { return image_; }

  // Every embedding, each handed to report (the exhaustive search's order), until report returns true.
  void enumerate(Report report) {
    report_ = std::move(report);
    exhaustive();
    report_ = nullptr;
  }

  // Whether the pattern occurs at all, by the exhaustive search alone, at a fraction of the walk's cost. When
  // both bond graphs are regular it finds an embedding wherever the walk would; MatchedAtoms then marks the
  // exhaustive search's embedding, not the walk's.
  bool exists() { return exhaustive(); }
  bool tracing() const { return tracing_; }

  bool search() {
    // Start at the first pattern atom among 1..N-1 that is not carbon, else at atom N. An all-carbon pattern
    // starts at its atom 1 on every target atom; otherwise pattern atom s starts on every target atom of its
    // element.
    int s = pat_.n;
    for (int a = 1; a <= pat_.n - 1; ++a)
      if (pat_.z[a] != 6) {
        s = a;
        break;
      }
    const bool all_carbon = pat_.z[s] == 6;
    const int start = all_carbon ? 1 : s;
    bool result = false;
    for (int t = 1; t <= tgt_.n; ++t) {
      if (!all_carbon && tgt_.z[t] != pat_.z[s]) continue;
      result = try_from(t, start);
      if (result) break;
    }
    // The walk keeps the first success of each partner's subtree, so a later partner can find its atoms
    // taken and the walk give up where another choice would have led on. Before answering "no", an
    // exhaustive search with backtracking settles it (its steps are not traced).
    if (!result) result = exhaustive();
    return result;
  }

 private:
  // No atom placed, no path walked.
  void clear_marks() {
    matched_.fill(0);
    image_.fill(0);
    owner_.fill(0);
    on_path_.fill(0);
    path_len_ = 0;
    trail_len_ = 0;
  }

  bool try_from(int t, int p) {
    clear_marks();
    if (!step(0, 0, t, p)) return false;
    if (place_other_pieces()) return true;
    undo(0);  // a try that fails leaves no mark
    return false;
  }

  // A pattern in several pieces (a salt, say) is only found when every piece is: each further piece starts
  // from its first unplaced non-carbon atom (else its first unplaced atom) and takes the first target atom
  // from which its walk succeeds.
  bool place_other_pieces() {
    for (;;) {
      int root = 0;
      for (int a = 1; a <= pat_.n && root == 0; ++a)
        if (image_[a] == 0 && pat_.z[a] != 6) root = a;
      for (int a = 1; a <= pat_.n && root == 0; ++a)
        if (image_[a] == 0) root = a;
      if (root == 0) return true;
      bool placed = false;
      for (int t = 1; t <= tgt_.n && !placed; ++t) {
        if (tgt_.z[t] != pat_.z[root] || owner_[t] != 0) continue;
        const int mark = trail_len_;
        placed = step(0, 0, t, root);
        if (!placed) undo(mark);
      }
      if (!placed) return false;
    }
  }

  // The atom test of target atom t for pattern atom p, reached from t0 and p0 (0 at the start of a walk).
  // `ring` tells whether a partner of p (other than p0) lies on the path: a ring closes at p.
  bool atom_test(int t0, int p0, int t, int p, bool& ring) const {
    ring = false;
    if (pat_.z[p] != tgt_.z[t]) return false;
    if (pat_.attrib[p] != 0 && (pat_.attrib[p] & ~tgt_.attrib[t]) != 0) return false;
    if (pat_.nbonds[p] > tgt_.nbonds[t]) return false;
    if (bonds_ && p0 != 0 && pat_.bond_type(p0, p) != tgt_.bond_type(t0, t)) return false;
    // One mapping per try: p keeps the target atom it already has; a free p needs a target atom nobody has.
    if (image_[p] != 0 ? image_[p] != t : owner_[t] != 0) return false;
    // Ring closures against the path, and every bond to a pattern atom placed elsewhere in this try, must
    // be bonds of the target (of the same type when bonds are compared).
    bool pass = true;
    for (int j = 0; j < pat_.deg[p]; ++j) {
      const int q = pat_.nbr[p][j];
      if (q == p0) continue;
      if (on_path_[q] != 0) ring = true;
      const int tq = image_[q];
      if (tq == 0) continue;
      if (!tgt_.lists(t, tq) || (bonds_ && pat_.bond_type(p, q) != tgt_.bond_type(t, tq))) pass = false;
    }
    return pass;
  }

  bool step(int t0, int p0, int t, int p) {
    if (tracing_)
      trace_line("level=" + std::to_string(path_len_) + "  " + std::to_string(t0) + " " + std::to_string(p0) + " " +
                 std::to_string(t) + " " + std::to_string(p));
    bool ring = false;
    const bool pass = atom_test(t0, p0, t, p, ring);
    if (tracing_) trace_line(BoolToStr(pass, 1) + " " + BoolToStr(ring, 1));
    bool result = false;
    if (pass) {
      const int own_mark = trail_len_;
      if (image_[p] == 0) place(p, t);
      on_path_[p] = static_cast<std::uint8_t>(t);
      ++path_len_;
      std::array<std::uint8_t, MaxConn> P{}, T{};
      int k = 0, n = 0;
      for (int j = 0; j < pat_.deg[p]; ++j)
        if (pat_.nbr[p][j] != p0) P[k++] = pat_.nbr[p][j];
      for (int j = 0; j < tgt_.deg[t]; ++j)
        if (tgt_.nbr[t][j] != t0) T[n++] = tgt_.nbr[t][j];
      // A ring closing at p ends the walk here, also when p has further partners.
      result = (k == 0 || ring) ? true : try_selections(t, p, P, k, T, n);
      --path_len_;
      on_path_[p] = 0;
      if (!result) undo(own_mark);
    }
    if (tracing_) {
      trace_line("final: " + BoolToStr(result, 1));
      trace_line("--------------");
    }
    return result;
  }

  // Assign P[1..k] to distinct T's: the selections in lexicographic order starting after the identity and
  // wrapping round, so the identity comes last; each of the n!/(n-k)! selections is tried at most once.
  bool try_selections(int t, int p, const std::array<std::uint8_t, MaxConn>& P, int k,
                      const std::array<std::uint8_t, MaxConn>& T, int n) {
    if (k > n) return false;
    long tries = 1;
    for (int i = 0; i < k; ++i) tries *= n - i;
    std::array<int, MaxConn> sel{};
    for (int i = 0; i < k; ++i) sel[i] = i;
    for (long c = 0; c < tries; ++c) {
      next_selection(sel, k, n);
      const int mark = trail_len_;
      bool all = true;
      for (int i = 0; i < k && all; ++i) all = step(t, p, T[sel[i]], P[i]);
      if (all) return true;
      undo(mark);
    }
    return false;
  }

  // ---- the exhaustive search ----

  // Places the pattern atoms one by one in breadth-first order, piece by piece; an atom reached from a placed
  // partner may go only onto a partner of that partner's target atom. Every choice that leads to a dead end
  // is taken back and the next one tried, so the answer is exact. The atom test is the walk's.
  bool exhaustive() {
    clear_marks();
    order_len_ = 0;
    std::array<std::uint8_t, MaxAtoms + 1> seen{};
    for (int root = 1; root <= pat_.n; ++root) {
      if (seen[root] != 0) continue;
      seen[root] = 1;
      int head = order_len_;
      order_[order_len_] = static_cast<std::uint8_t>(root);
      parent_[order_len_++] = 0;
      while (head < order_len_) {
        const int a = order_[head++];
        for (int j = 0; j < pat_.deg[a]; ++j) {
          const int b = pat_.nbr[a][j];
          if (seen[b] != 0) continue;
          seen[b] = 1;
          order_[order_len_] = static_cast<std::uint8_t>(b);
          parent_[order_len_++] = static_cast<std::uint8_t>(a);
        }
      }
    }
    if (extend(0)) return true;
    undo(0);
    return false;
  }

  bool extend(int i) {
    if (i == order_len_) return !report_ || report_(image_);
    const int p = order_[i], p0 = parent_[i];
    auto try_atom = [&](int t0, int t) {
      bool ring = false;
      if (!atom_test(t0, p0, t, p, ring)) return false;
      const int mark = trail_len_;
      place(p, t);
      if (extend(i + 1)) return true;
      undo(mark);
      return false;
    };
    if (p0 == 0) {
      for (int t = 1; t <= tgt_.n; ++t)
        if (owner_[t] == 0 && try_atom(0, t)) return true;
      return false;
    }
    const int t0 = image_[p0];
    for (int j = 0; j < tgt_.deg[t0]; ++j)
      if (try_atom(t0, tgt_.nbr[t0][j])) return true;
    return false;
  }

  // Next sequence of k distinct numbers from 0..n-1 in lexicographic order; the last wraps to the first.
  static void next_selection(std::array<int, MaxConn>& sel, int k, int n) {
    std::array<bool, MaxConn> used{};
    for (int i = 0; i < k; ++i) used[sel[i]] = true;
    for (int i = k - 1; i >= 0; --i) {
      used[sel[i]] = false;
      for (int v = sel[i] + 1; v < n; ++v) {
        if (used[v]) continue;
        sel[i] = v;
        used[v] = true;
        int next = 0;
        for (int j = i + 1; j < k; ++j) {
          while (used[next]) ++next;
          sel[j] = next;
          used[next] = true;
        }
        return;
      }
    }
    for (int i = 0; i < k; ++i) sel[i] = i;
  }

  void place(int p, int t) {
    image_[p] = static_cast<std::uint8_t>(t);
    owner_[t] = static_cast<std::uint8_t>(p);
    matched_[t] = 1;
    trail_[trail_len_++] = static_cast<std::uint8_t>(p);
  }

  // Gives back every atom placed since the trail had `mark` entries.
  void undo(int mark) {
    while (trail_len_ > mark) {
      const int p = trail_[--trail_len_];
      const int t = image_[p];
      image_[p] = 0;
      owner_[t] = 0;
      matched_[t] = 0;
    }
  }

  const MatchGraph& pat_;
  const MatchGraph& tgt_;
  const bool bonds_;
  AtFlagType& matched_;
  const bool tracing_;
  std::array<std::uint8_t, MaxAtoms + 1> image_{};    // pattern atom -> target atom in this try
  std::array<std::uint8_t, MaxAtoms + 1> owner_{};    // target atom -> pattern atom in this try
  std::array<std::uint8_t, MaxAtoms + 1> on_path_{};  // pattern atom on the path -> its target atom
  std::array<std::uint8_t, MaxAtoms> trail_{};        // pattern atoms in the order they were placed
  int trail_len_ = 0;
  int path_len_ = 0;
  std::array<std::uint8_t, MaxAtoms> order_{};   // exhaustive search: pattern atoms in placing order
  std::array<std::uint8_t, MaxAtoms> parent_{};  // the placed partner each was reached from (0: a piece's first)
  int order_len_ = 0;
  Report report_;  // set: extend() reports each embedding and goes on until it says stop
};

std::string upper_ascii(const std::string& s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

}  // namespace

void TCTab::SetSubStrucTraceFile(const std::string& FileName) { trace_settings().file = FileName; }
std::string TCTab::SubStrucTraceFile() { return trace_settings().file; }
void TCTab::SetSubStrucTraceHandler(std::function<void(const std::string& Line)> Handler) {
  trace_settings().handler = std::move(Handler);
}

std::uint16_t TCTab::CompareWith(const TCTab& CTabSource) const {
  std::uint16_t diff = 0;
  if (NAtoms() != CTabSource.NAtoms()) diff |= 0x0001;
  if (upper_ascii(StrucName()) != upper_ascii(CTabSource.StrucName())) diff |= 0x0002;
  if (CoordUnits() != CTabSource.CoordUnits()) diff |= 0x0004;
  if (BinCASNr() != CTabSource.BinCASNr()) diff |= 0x0008;
  // Per-atom data over all 63 indices; beyond a table's N its getter gives an empty record.
  for (int i = 1; i <= MaxAtoms; ++i) {
    const CTElem a = GetAtomEntries(i);
    const CTElem b = CTabSource.GetAtomEntries(i);
    if (a.AtNum != b.AtNum) diff |= 0x0010;
    if (a.AtWeight != b.AtWeight) diff |= 0x0020;
    if (a.AtFlag != b.AtFlag) diff |= 0x0040;
    if (a.Attrib != b.Attrib) diff |= 0x0080;
    if (a.Charge != b.Charge) diff |= 0x0100;
    if (a.Coords[1] != b.Coords[1]) diff |= 0x0200;
    if (a.Coords[2] != b.Coords[2]) diff |= 0x0400;
    if (a.Coords[3] != b.Coords[3]) diff |= 0x0800;
    if (a.ConnTo != b.ConnTo) diff |= 0x1000;
    if (a.TypConn != b.TypConn) diff |= 0x2000;
  }
  return diff;
}

bool TCTab::SumForContained(const TCTab& CTabSmall) const {
  if (CTabSmall.NAtoms() > NAtoms()) return false;
  // Up to 30 distinct elements, in order of first appearance; an atom of a 31st element is not counted.
  constexpr int kEntries = 30;
  std::array<int, kEntries> element{}, count{};
  int used = 0;
  auto add = [&](int z, int delta) {
    for (int e = 0; e < used; ++e)
      if (element[e] == z) {
        count[e] += delta;
        return;
      }
    if (used == kEntries) return;
    element[used] = z;
    count[used++] = delta;
  };
  for (int i = 1; i <= NAtoms(); ++i) add(GetAtNum(i), +1);
  for (int i = 1; i <= CTabSmall.NAtoms(); ++i) add(CTabSmall.GetAtNum(i), -1);
  for (int e = 0; e < used; ++e)
    if (count[e] < 0) return false;
  return true;
}

bool TCTab::SearchSubStruc(const TCTab& CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const {
  if (!SumForContained(CTabSmall)) return false;
  const MatchGraph pattern(CTabSmall.FAtomEntries, CTabSmall.FNumValidAtoms);
  const MatchGraph target(FAtomEntries, FNumValidAtoms);
  if (target.independent_rings() < pattern.independent_rings()) return false;
  if (pattern.n == 0) {  // the empty pattern is found only in an empty table
    if (target.n != 0) return false;
    MatchedAtoms.fill(0);
    return true;
  }
  return SubstructureWalk(pattern, target, CompareBonds, MatchedAtoms).search();
}

struct SubstructurePattern::Data {
  MatchGraph graph;
  bool bonds = false;               // bond types compared
  bool aromatic = false;            // aromatic bonds typed 4 in both graphs
  Screens screens;
};

SubstructurePattern::SubstructurePattern(const TCTab& Pattern, bool CompareBonds) : d_(std::make_unique<Data>()) {
  d_->graph.assign(Pattern.FAtomEntries, Pattern.FNumValidAtoms);
  d_->bonds = CompareBonds;
  d_->screens = Screens(d_->graph, CompareBonds, d_->graph.independent_rings());
}

SubstructurePattern::SubstructurePattern(const TCTab& Pattern, const AromaticityType& PatternAromaticity)
    : d_(std::make_unique<Data>()) {
  d_->graph.assign(Pattern.FAtomEntries, Pattern.FNumValidAtoms);
  const int rings = d_->graph.independent_rings();
  d_->graph.type_aromatic(PatternAromaticity);
  d_->bonds = true;
  d_->aromatic = true;
  d_->screens = Screens(d_->graph, true, rings);
}

SubstructurePattern::~SubstructurePattern() = default;
SubstructurePattern::SubstructurePattern(SubstructurePattern&&) noexcept = default;
SubstructurePattern& SubstructurePattern::operator=(SubstructurePattern&&) noexcept = default;

std::int32_t SubstructurePattern::NAtoms() const { return d_->graph.n; }

bool TCTab::SearchSubStruc(const SubstructurePattern& Pattern, AtFlagType& MatchedAtoms) const {
  const SubstructurePattern::Data& p = *Pattern.d_;
  const Screens& screens = p.screens;
  if (p.graph.n == 0 || p.graph.n > FNumValidAtoms || !screens.atoms_fit(FAtomEntries, FNumValidAtoms)) {
    MatchedAtoms.fill(0);
    return p.graph.n == 0 && FNumValidAtoms == 0;  // the empty pattern is found only in an empty table
  }
  MatchGraph target;
  target.assign(FAtomEntries, FNumValidAtoms);
  bool fit;
  if (p.aromatic) {
    // The perception only for tables with rings enough; the bonds are screened by their aromatic types.
    fit = screens.rings_fit(target);
    if (fit) {
      AromaticityType arom;
      PerceiveAromaticity(arom);
      target.type_aromatic(arom);
      fit = screens.bonds_fit(target, false);
    }
  } else {
    fit = screens.bonds_fit(target, true);
  }
  if (!fit) {
    MatchedAtoms.fill(0);
    return false;
  }
  SubstructureWalk walk(p.graph, target, p.bonds, MatchedAtoms);
  // Most tables that pass the screens still hold no match: the exhaustive search tells so without the walk,
  // whose embedding is the one reported when there is one. A trace shows the walk's steps, so it always walks.
  // (Only where both bond graphs are regular: a bond listed at one end only is taken by the walk from that
  // end, and the exhaustive search might reach it from the other.)
  if (!walk.tracing() && p.graph.regular && target.regular && !walk.exists()) return false;
  return walk.search();
}

namespace {

// The bond graphs of a search with the options' bond typing, or nothing when the cheap tests already tell
// that the pattern cannot occur.
struct SearchGraphs {
  MatchGraph pattern, target;
};

std::optional<SearchGraphs> search_graphs(const TCTab& table, const Array1<CTElem, MaxAtoms>& table_atoms,
                                          int table_n, const TCTab& small, const Array1<CTElem, MaxAtoms>& small_atoms,
                                          int small_n, const SubstructureOptions& options) {
  if (!table.SumForContained(small)) return std::nullopt;
  SearchGraphs g{MatchGraph(small_atoms, small_n), MatchGraph(table_atoms, table_n)};
  if (g.target.independent_rings() < g.pattern.independent_rings()) return std::nullopt;
  if (options.PatternAromaticity != nullptr && g.pattern.n != 0) {
    AromaticityType arom;
    table.PerceiveAromaticity(arom);
    g.pattern.type_aromatic(*options.PatternAromaticity);
    g.target.type_aromatic(arom);
  }
  return g;
}

std::vector<std::int32_t> mapping_of(const std::array<std::uint8_t, MaxAtoms + 1>& image, int n) {
  return std::vector<std::int32_t>(image.begin() + 1, image.begin() + 1 + n);
}

}  // namespace

bool TCTab::FindSubstructureMapping(const TCTab& CTabSmall, const SubstructureOptions& Options,
                                    std::vector<std::int32_t>& Mapping) const {
  Mapping.clear();
  const auto g = search_graphs(*this, FAtomEntries, FNumValidAtoms, CTabSmall, CTabSmall.FAtomEntries,
                               CTabSmall.FNumValidAtoms, Options);
  if (!g) return false;
  if (g->pattern.n == 0) return g->target.n == 0;  // the empty pattern is found only in an empty table
  AtFlagType matched;
  SubstructureWalk walk(g->pattern, g->target, Options.CompareBonds || Options.PatternAromaticity != nullptr,
                        matched);
  if (!walk.search()) return false;
  Mapping = mapping_of(walk.image(), g->pattern.n);
  return true;
}

std::vector<std::vector<std::int32_t>> TCTab::FindSubstructureMappings(const TCTab& CTabSmall,
                                                                       const SubstructureOptions& Options,
                                                                       bool Unique, std::size_t MaxMatches) const {
  std::vector<std::vector<std::int32_t>> found;
  const auto g = search_graphs(*this, FAtomEntries, FNumValidAtoms, CTabSmall, CTabSmall.FAtomEntries,
                               CTabSmall.FNumValidAtoms, Options);
  if (!g) return found;
  if (g->pattern.n == 0) {
    if (g->target.n == 0) found.emplace_back();
    return found;
  }
  AtFlagType matched;
  SubstructureWalk walk(g->pattern, g->target, Options.CompareBonds || Options.PatternAromaticity != nullptr,
                        matched);
  std::vector<std::uint64_t> atom_sets;  // with Unique: the table atoms of each embedding kept, as a bit set
  walk.enumerate([&](const std::array<std::uint8_t, MaxAtoms + 1>& image) {
    if (Unique) {
      std::uint64_t set = 0;
      for (int p = 1; p <= g->pattern.n; ++p) set |= std::uint64_t{1} << image[p];
      if (std::find(atom_sets.begin(), atom_sets.end(), set) != atom_sets.end()) return false;
      atom_sets.push_back(set);
    }
    found.push_back(mapping_of(image, g->pattern.n));
    return MaxMatches != 0 && found.size() >= MaxMatches;
  });
  return found;
}

bool TCTab::SearchSubStrucAromatic(const TCTab& CTabSmall, AtFlagType& MatchedAtoms) const {
  AromaticityType small;
  CTabSmall.PerceiveAromaticity(small);
  return SearchSubStrucAromatic(CTabSmall, small, MatchedAtoms);
}

bool TCTab::SearchSubStrucAromatic(const TCTab& CTabSmall, const AromaticityType& SmallAromaticity,
                                   AtFlagType& MatchedAtoms) const {
  // The cheap tests come first: most tables of a file fail them, and need no perception at all.
  if (!SumForContained(CTabSmall)) return false;
  MatchGraph pattern(CTabSmall.FAtomEntries, CTabSmall.FNumValidAtoms);
  MatchGraph target(FAtomEntries, FNumValidAtoms);
  if (target.independent_rings() < pattern.independent_rings()) return false;
  if (pattern.n == 0) {
    if (target.n != 0) return false;
    MatchedAtoms.fill(0);
    return true;
  }
  AromaticityType arom;
  PerceiveAromaticity(arom);
  pattern.type_aromatic(SmallAromaticity);
  target.type_aromatic(arom);
  return SubstructureWalk(pattern, target, true, MatchedAtoms).search();
}

void TCTab::MatchAtomTemplate(std::int8_t An, std::int8_t Nb, const BondListType& TypB,
                              AtListType& AtomsMatched) const {
  AtomsMatched.AtList.fill(0);
  AtomsMatched.NrAtoms = 0;
  for (int i = 1; i <= NAtoms(); ++i) {
    const int z = GetAtNum(i);
    const int nb = GetNBonds(i);
    if (An > 0 && z != An) continue;
    if (An < 0 && z == -An) continue;
    if (Nb > 0 && nb != Nb) continue;
    if (Nb < 0 && nb == -Nb) continue;
    // The template is a list of bond types the atom must carry: each of its non-zero entries needs a bond of
    // its own of that type (two entries 1 need two single bonds). A fresh copy serves every atom.
    BondListType wanted = TypB;
    for (int j = 1; j <= MaxConn; ++j) {
      if (GetConnTo(i, j) == 0) continue;
      const std::uint8_t type = GetTypConn(i, j);
      for (int w = 1; w <= MaxConn; ++w)
        if (wanted[w] != 0 && wanted[w] == type) {
          wanted[w] = 0;
          break;
        }
    }
    bool all_found = true;
    for (int w = 1; w <= MaxConn; ++w) all_found = all_found && wanted[w] == 0;
    if (!all_found) continue;
    AtomsMatched.AtList[++AtomsMatched.NrAtoms] = i;
  }
}

}  // namespace qen
