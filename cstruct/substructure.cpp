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

// An atom's partners are the atoms in its first NBonds slots, in slot order; a slot that names no atom of the
// table, or the atom itself, is passed over.
struct MatchGraph {
  int n = 0;
  std::array<std::uint8_t, MaxAtoms + 1> z{};
  std::array<std::uint8_t, MaxAtoms + 1> attrib{};
  std::array<std::uint8_t, MaxAtoms + 1> nbonds{};  // NBonds: occupied slots, wherever they lie
  std::array<std::uint8_t, MaxAtoms + 1> deg{};     // partners listed
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> nbr;  // entries 0..deg-1 are set
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> type;

  MatchGraph(const Array1<CTElem, MaxAtoms>& atoms, int count) : n(count) {
    for (int a = 1; a <= n; ++a) {
      const CTElem& e = atoms[a];
      z[a] = e.AtNum;
      attrib[a] = e.Attrib;
      int occupied = 0;
      for (int j = 1; j <= MaxConn; ++j) occupied += e.ConnTo[j] != 0 ? 1 : 0;
      nbonds[a] = static_cast<std::uint8_t>(occupied);
      for (int j = 1; j <= occupied; ++j) {
        const int p = e.ConnTo[j];
        if (p < 1 || p > n || p == a) continue;
        nbr[a][deg[a]] = static_cast<std::uint8_t>(p);
        type[a][deg[a]] = e.TypConn[j];
        ++deg[a];
      }
    }
  }

  // Gives every aromatic bond the type aromatic (4), whatever type its Kekule form stores.
  void type_aromatic(const AromaticityType& arom) {
    for (int a = 1; a <= n; ++a)
      for (int j = 0; j < deg[a]; ++j)
        if (arom.IsAromaticBond(a, nbr[a][j])) type[a][j] = 4;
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
