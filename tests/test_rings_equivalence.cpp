// Ring perception agrees with the former walk (tests/reference_rings.h) ring by ring on random tables of every
// kind a table can hold: the ring set's count, order, atoms, starting atoms and directions, the smallest rings
// through every atom, the results, full lists and AtFlag left 0. Tidy structures (sparse random graphs, fused
// six-membered rings on a honeycomb, separate rings, cages) are checked as built and again after their bond lists were
// broken slot by slot: bonds listed at one end only, partners above N, an atom listing itself, free slots
// between occupied ones, the same partner twice, ten partners.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "tests/reference_rings.h"

using namespace qen;

namespace {

using Rng = std::mt19937;
using Bonds = std::vector<std::pair<int, int>>;

int pick(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

// A graph of atoms 1..n; each bond is entered at both ends in the order listed.
struct Graph {
  int n = 0;
  Bonds bonds;
};

// The table of a graph: carbons, each bond in the first free slot at both ends (a bond that a full list
// cannot take is left out). Slots are written directly, so the slot order is the order of `bonds`.
std::unique_ptr<TCTab> table_of(const Graph& g) {
  auto tab = std::make_unique<TCTab>(nullptr);
  CTElem carbon;
  carbon.AtNum = 6;
  for (int i = 0; i < g.n; ++i) tab->AddAtom(carbon);
  std::vector<int> used(g.n + 1, 0);
  for (auto [a, b] : g.bonds) {
    if (used[a] == MaxConn || used[b] == MaxConn) continue;
    tab->SetConnTo(a, ++used[a], static_cast<std::uint8_t>(b));
    tab->SetTypConn(a, used[a], 1);
    tab->SetConnTo(b, ++used[b], static_cast<std::uint8_t>(a));
    tab->SetTypConn(b, used[b], 1);
  }
  return tab;
}

// The same graph with its atoms renumbered at random and its bonds entered in random order and direction:
// the walk follows slot order, so every renumbering is a new test of the ring order.
Graph shuffled(Graph g, Rng& rng) {
  std::vector<int> label(g.n + 1);
  std::iota(label.begin(), label.end(), 0);
  std::shuffle(label.begin() + 1, label.end(), rng);
  for (auto& [a, b] : g.bonds) {
    a = label[a];
    b = label[b];
    if (rng() % 2) std::swap(a, b);
  }
  std::shuffle(g.bonds.begin(), g.bonds.end(), rng);
  return g;
}

// Chains of one to four atoms hung on random atoms, while the table has room.
void add_chains(Graph& g, Rng& rng, int chains) {
  for (int c = 0; c < chains && g.n < MaxAtoms; ++c) {
    int at = pick(rng, 1, g.n);
    for (int len = pick(rng, 1, 4); len > 0 && g.n < MaxAtoms; --len) {
      g.bonds.emplace_back(at, ++g.n);
      at = g.n;
    }
  }
}

// ---- families of structures ----

// A random tree with extra bonds: anything from chains to dense tangles, up to 63 atoms and ten partners.
Graph random_sparse(Rng& rng) {
  Graph g;
  g.n = pick(rng, 1, 63);
  for (int a = 2; a <= g.n; ++a) g.bonds.emplace_back(pick(rng, 1, a - 1), a);
  const int extra = pick(rng, 0, g.n < 12 ? 12 : g.n / 2);
  for (int e = 0; e < extra && g.n > 1; ++e) {
    const int a = pick(rng, 1, g.n), b = pick(rng, 1, g.n);
    if (a != b) g.bonds.emplace_back(a, b);
  }
  return g;
}

// Fused six-membered rings on a honeycomb, grown hexagon by hexagon from one, with chains hung on them, as
// in the benchmark's generated files. The honeycomb is drawn as a brick wall: atoms on grid points (x, y),
// bonds (x, y)-(x+1, y) and, where x + y is even, (x, y)-(x, y+1); the hexagon at (x, y) with x + y even has
// the corners x..x+2 on rows y and y+1.
Graph honeycomb(Rng& rng) {
  std::vector<std::pair<int, int>> hexes{{0, 0}};
  const int want = pick(rng, 1, 12);
  for (int tries = 0; static_cast<int>(hexes.size()) < want && tries < 200; ++tries) {
    static constexpr std::array<std::pair<int, int>, 6> kSteps{{{2, 0}, {-2, 0}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}}};
    const auto [x, y] = hexes[pick(rng, 0, static_cast<int>(hexes.size()) - 1)];
    const auto [dx, dy] = kSteps[pick(rng, 0, 5)];
    const std::pair<int, int> next{x + dx, y + dy};
    if (std::find(hexes.begin(), hexes.end(), next) == hexes.end()) hexes.push_back(next);
  }
  std::map<std::pair<int, int>, int> atom;
  std::set<std::pair<int, int>> bond_seen;
  Graph g;
  auto at = [&](int x, int y) {
    auto [it, added] = atom.try_emplace({x, y}, static_cast<int>(atom.size()) + 1);
    return it->second;
  };
  auto bond = [&](int a, int b) {
    if (bond_seen.insert({std::min(a, b), std::max(a, b)}).second) g.bonds.emplace_back(a, b);
  };
  for (auto [x, y] : hexes) {
    const int c[6] = {at(x, y), at(x + 1, y), at(x + 2, y), at(x + 2, y + 1), at(x + 1, y + 1), at(x, y + 1)};
    for (int i = 0; i < 6; ++i) bond(c[i], c[(i + 1) % 6]);
  }
  g.n = static_cast<int>(atom.size());
  if (g.n > MaxAtoms) {  // too many hexagons: start again smaller
    return honeycomb(rng);
  }
  add_chains(g, rng, pick(rng, 0, 8));
  return g;
}

// Separate rings of three to twelve atoms, now and then two of them joined by a bond, with chains hung on
// them: pieces that are one plain cycle beside pieces that are not.
Graph separate_cycles(Rng& rng) {
  Graph g;
  int last_start = 0;
  for (int c = pick(rng, 1, 6); c > 0; --c) {
    const int size = pick(rng, 3, 12);
    if (g.n + size > MaxAtoms) break;
    const int first = g.n + 1;
    for (int i = 0; i < size; ++i) g.bonds.emplace_back(first + i, first + (i + 1) % size);
    if (last_start != 0 && pick(rng, 0, 3) == 0) g.bonds.emplace_back(last_start, first + pick(rng, 0, size - 1));
    last_start = first;
    g.n += size;
  }
  add_chains(g, rng, pick(rng, 0, 6));
  return g;
}

Graph from_text(int n, const char* bonds) {
  Graph g;
  g.n = n;
  std::istringstream in(bonds);
  std::string token;
  while (in >> token) {
    const auto dash = token.find('-');
    g.bonds.emplace_back(std::stoi(token.substr(0, dash)), std::stoi(token.substr(dash + 1)));
  }
  return g;
}

// Buckminsterfullerene (60 atoms, twelve five-rings and twenty six-rings) as the truncated icosahedron: one
// atom for each end of each icosahedron edge; the two ends of an edge are bonded, and so are the ends at the
// same corner whose far corners are neighbours.
Graph fullerene() {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  std::vector<std::array<double, 3>> v;
  for (double s : {-1.0, 1.0})
    for (double t : {-phi, phi}) {
      v.push_back({0, s, t});
      v.push_back({s, t, 0});
      v.push_back({t, 0, s});
    }
  auto near = [&](int i, int j) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += (v[i][k] - v[j][k]) * (v[i][k] - v[j][k]);
    return i != j && std::abs(d - 4.0) < 1e-9;  // icosahedron edges have length 2
  };
  std::map<std::pair<int, int>, int> end;
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      if (near(i, j)) end[{i, j}] = static_cast<int>(end.size()) + 1;
  Graph g;
  g.n = static_cast<int>(end.size());
  for (auto [key, id] : end) {
    const auto [i, j] = key;
    if (i < j) g.bonds.emplace_back(id, end[{j, i}]);
    for (int k = j + 1; k < 12; ++k)
      if (near(i, k) && near(j, k)) g.bonds.emplace_back(id, end[{i, k}]);
  }
  return g;
}

// Every atom bonded to every other: n - 1 partners, at most ten.
Graph complete(int n) {
  Graph g;
  g.n = n;
  for (int a = 1; a <= n; ++a)
    for (int b = a + 1; b <= n; ++b) g.bonds.emplace_back(a, b);
  return g;
}

// Atoms 1..p each bonded to atoms p+1..p+q: four-rings by the hundred around a ten-partner atom.
Graph complete_bipartite(int p, int q) {
  Graph g;
  g.n = p + q;
  for (int a = 1; a <= p; ++a)
    for (int b = p + 1; b <= p + q; ++b) g.bonds.emplace_back(a, b);
  return g;
}

// Two n-rings joined atom by atom.
Graph prism(int n) {
  Graph g;
  g.n = 2 * n;
  for (int i = 1; i <= n; ++i) {
    g.bonds.emplace_back(i, i % n + 1);
    g.bonds.emplace_back(n + i, n + i % n + 1);
    g.bonds.emplace_back(i, n + i);
  }
  return g;
}

// A random graph in which every atom has three partners (pairs drawn at random; repeats and self-pairs are
// dropped, so a few atoms keep fewer).
Graph random_cubic(Rng& rng) {
  Graph g;
  g.n = 2 * pick(rng, 2, 31);
  std::vector<int> ends;
  for (int a = 1; a <= g.n; ++a) ends.insert(ends.end(), {a, a, a});
  std::shuffle(ends.begin(), ends.end(), rng);
  for (std::size_t i = 0; i + 1 < ends.size(); i += 2) {
    const std::pair<int, int> b{ends[i], ends[i + 1]};
    if (b.first != b.second && std::find(g.bonds.begin(), g.bonds.end(), b) == g.bonds.end() &&
        std::find(g.bonds.begin(), g.bonds.end(), std::pair{b.second, b.first}) == g.bonds.end())
      g.bonds.push_back(b);
  }
  return g;
}

// Cages and other ring-rich structures, renumbered at random, some with chains.
Graph cage(Rng& rng) {
  static const std::vector<Graph> kCages = [] {
    std::vector<Graph> cages{
        from_text(8, "1-2 2-3 3-4 4-1 5-6 6-7 7-8 8-5 1-5 2-6 3-7 4-8"),              // cubane
        from_text(10, "1-5 5-2 1-6 6-3 1-7 7-4 2-8 8-3 2-9 9-4 3-10 10-4"),          // adamantane
        from_text(20, "1-2 2-3 3-4 4-5 5-1 1-6 2-8 3-10 4-12 5-14 6-7 7-8 8-9 9-10 10-11 11-12 12-13 "
                      "13-14 14-15 15-6 16-17 17-18 18-19 19-20 20-16 16-7 17-9 18-11 19-13 20-15"),  // dodecahedrane
        from_text(10, "1-2 2-3 3-4 4-5 5-1 1-6 2-7 3-8 4-9 5-10 6-8 8-10 10-7 7-9 9-6"),  // Petersen graph
        from_text(7, "1-2 2-3 3-4 4-5 5-6 6-1 1-7 7-4"),                                  // norbornane
        from_text(6, "1-2 2-3 3-1 1-4 2-4 3-4 4-5 5-6"),                                  // tetrahedrane on a chain
        fullerene(),
        complete(4),
        complete(11),
        complete_bipartite(2, 10),
        complete_bipartite(4, 10),
        complete_bipartite(5, 10),
        prism(3),
        prism(5),
        prism(12),
    };
    return cages;
  }();
  Graph g = rng() % 3 == 0 ? random_cubic(rng) : kCages[pick(rng, 0, static_cast<int>(kCages.size()) - 1)];
  if (rng() % 2) add_chains(g, rng, pick(rng, 1, 4));
  return shuffled(std::move(g), rng);
}

// Breaks the bond lists slot by slot the ways a table written slot by slot can be broken.
void break_bond_lists(TCTab& tab, Rng& rng) {
  const int n = tab.NAtoms();
  if (n == 0) return;
  for (int m = pick(rng, 1, 6); m > 0; --m) {
    const int a = pick(rng, 1, n);
    switch (pick(rng, 0, 5)) {
      case 0:  // any partner in any slot: above N, the atom itself, a repeat, a gap
        tab.SetConnTo(a, pick(rng, 1, MaxConn), static_cast<std::uint8_t>(pick(rng, 0, MaxAtoms)));
        break;
      case 1: {  // a bond listed at one end only: written into the first free slot
        int j = 1;
        while (j <= MaxConn && tab.GetConnTo(a, j) != 0) ++j;
        if (j <= MaxConn) tab.SetConnTo(a, j, static_cast<std::uint8_t>(pick(rng, 1, n)));
        break;
      }
      case 2:  // a free slot between occupied ones, or the other end of a bond forgotten
        tab.SetConnTo(a, pick(rng, 1, std::max(1, tab.GetNBonds(a))), 0);
        break;
      case 3:  // ten partners
        for (int j = 1; j <= MaxConn; ++j)
          if (tab.GetConnTo(a, j) == 0) tab.SetConnTo(a, j, static_cast<std::uint8_t>(pick(rng, 1, n)));
        break;
      case 4:  // the atom listing itself
        tab.SetConnTo(a, pick(rng, 1, MaxConn), static_cast<std::uint8_t>(a));
        break;
      case 5:  // the table shortened: the last atoms stay listed as partners above N
        if (n > 3) tab.SetNAtoms(n - pick(rng, 1, 2));
        return;
    }
  }
}

// ---- comparison ----

// Lists as a caller may hand them over: stale rings everywhere, so a ring written or left where the former
// walk did not shows up.
void fill_stale(RingListType& list, Rng& rng) {
  const auto seed = static_cast<std::uint8_t>(rng());
  list.NrOfRings = -7;
  for (int r = 1; r <= MaxRings; ++r) {
    list.RList[r].RingSize = static_cast<std::uint8_t>(seed + r);
    for (int i = 1; i <= 64; ++i) list.RList[r].AtList[i] = static_cast<std::uint8_t>(seed + 37 * r + i);
  }
}

std::string ring_text(const RingType& ring) {
  std::string s = "size " + std::to_string(ring.RingSize) + ":";
  for (int i = 1; i <= 64; ++i) s += " " + std::to_string(ring.AtList[i]);
  return s;
}

// The first difference between two lists over all 100 entries, or "" when they are the same.
std::string first_difference(const RingListType& got, const RingListType& want) {
  if (got.NrOfRings != want.NrOfRings)
    return "NrOfRings " + std::to_string(got.NrOfRings) + " against " + std::to_string(want.NrOfRings);
  for (int r = 1; r <= MaxRings; ++r)
    if (got.RList[r].RingSize != want.RList[r].RingSize || got.RList[r].AtList != want.RList[r].AtList)
      return "ring " + std::to_string(r) + ": " + ring_text(got.RList[r]) + "\n  against " + ring_text(want.RList[r]);
  return "";
}

std::string bond_lists(const TCTab& tab) {
  std::string s = "N = " + std::to_string(tab.NAtoms()) + "\n";
  for (int a = 1; a <= tab.NAtoms(); ++a) {
    s += std::to_string(a) + ":";
    for (int j = 1; j <= MaxConn; ++j) s += " " + std::to_string(tab.GetConnTo(a, j));
    s += "\n";
  }
  return s;
}

// FindSSSR and FindShortestRings of every atom (and of indices outside the table) against the former walk.
void expect_same_rings(TCTab& tab, Rng& rng, const std::string& what) {
  SCOPED_TRACE(what + "\n" + bond_lists(tab));
  RingListType stale, got, want;
  fill_stale(stale, rng);
  auto stale_flags = [&] {
    for (int a = 1; a <= tab.NAtoms(); ++a) tab.SetAtFlag(a, static_cast<std::uint8_t>(1 + rng() % 255));
  };
  auto expect_flags_clear = [&](const std::string& after) {
    for (int a = 1; a <= tab.NAtoms(); ++a) ASSERT_EQ(tab.GetAtFlag(a), 0) << after << ", atom " << a;
  };

  got = want = stale;
  stale_flags();
  const int found = tab.FindSSSR(got);
  ASSERT_EQ(found, qen_test::reference_find_sssr(tab, want)) << "FindSSSR";
  ASSERT_EQ(first_difference(got, want), "") << "FindSSSR";
  expect_flags_clear("FindSSSR");

  std::vector<int> atoms{0, tab.NAtoms() + 1, 65535};
  for (int a = 1; a <= tab.NAtoms(); ++a) atoms.push_back(a);
  for (int a : atoms) {
    got = want = stale;
    stale_flags();
    const auto ix = static_cast<std::uint16_t>(a);
    ASSERT_EQ(tab.FindShortestRings(ix, got), qen_test::reference_find_shortest_rings(tab, ix, want))
        << "FindShortestRings(" << a << ")";
    ASSERT_EQ(first_difference(got, want), "") << "FindShortestRings(" << a << ")";
    expect_flags_clear("FindShortestRings(" + std::to_string(a) + ")");
  }
}

struct Family {
  const char* name;
  Graph (*make)(Rng&);
  bool broken;       // bond lists broken slot by slot after building
  unsigned seed;
  int tables;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

Graph shuffled_sparse(Rng& rng) { return random_sparse(rng); }
Graph shuffled_honeycomb(Rng& rng) { return shuffled(honeycomb(rng), rng); }
Graph shuffled_cycles(Rng& rng) { return shuffled(separate_cycles(rng), rng); }

const Family kFamilies[] = {
    {"SparseGraphs", shuffled_sparse, false, 11, 800},
    {"SparseGraphsBroken", shuffled_sparse, true, 12, 800},
    {"Honeycombs", shuffled_honeycomb, false, 13, 800},
    {"HoneycombsInFileOrder", honeycomb, false, 14, 300},
    {"HoneycombsBroken", shuffled_honeycomb, true, 15, 600},
    {"SeparateCycles", shuffled_cycles, false, 20, 600},
    {"SeparateCyclesBroken", shuffled_cycles, true, 21, 600},
    {"Cages", cage, false, 16, 300},
    {"CagesBroken", cage, true, 17, 300},
};

class RingsAgreeWithFormerWalk : public testing::TestWithParam<Family> {};

TEST_P(RingsAgreeWithFormerWalk, RingByRing) {
  const Family& f = GetParam();
  Rng rng(f.seed);
  for (int t = 0; t < f.tables; ++t) {
    auto tab = table_of(f.make(rng));
    if (f.broken) break_bond_lists(*tab, rng);
    expect_same_rings(*tab, rng, std::string(f.name) + " table " + std::to_string(t));
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, RingsAgreeWithFormerWalk, testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.name); });

// The structures that fill a list: an atom with ten partners in 135 four-rings (FindShortestRings keeps the
// first 100) and 165 three-rings in a ring set; both must stop at 100 exactly where the former walk did.
TEST(RingsAgreeWithFormerWalk, FullListsKeepTheSameHundredRings) {
  Rng rng(18);
  for (const Graph& g : {complete_bipartite(4, 10), complete(11)}) {
    auto tab = table_of(g);
    RingListType list;
    expect_same_rings(*tab, rng, "as built");
    EXPECT_EQ(tab->FindSSSR(list), MaxRings);
    for (int k = 0; k < 5 && !HasFatalFailure(); ++k) {
      auto renumbered = table_of(shuffled(g, rng));
      expect_same_rings(*renumbered, rng, "renumbered " + std::to_string(k));
    }
  }
  auto tab = table_of(complete_bipartite(4, 10));
  RingListType list;
  EXPECT_EQ(tab->FindShortestRings(1, list), MaxRings);
}

// Buckminsterfullerene with three chain atoms fills the table: 63 atoms. Every atom's smallest ring is its
// one five-ring, so the ring set is the twelve five-rings and none of the twenty six-rings.
TEST(RingsAgreeWithFormerWalk, SixtyThreeAtoms) {
  Graph g = fullerene();
  ASSERT_EQ(g.n, 60);
  g.bonds.insert(g.bonds.end(), {{1, 61}, {61, 62}, {62, 63}});
  g.n = 63;
  auto tab = table_of(g);
  RingListType list;
  EXPECT_EQ(tab->FindSSSR(list), 12);
  Rng rng(19);
  expect_same_rings(*tab, rng, "fullerene with a chain");
}

}  // namespace
