// Canonical ranking of the atoms of a structure, and the element rules the SMILES reader and writer share.
//
// The ranking refines classes of atoms: atoms start in classes of equal invariants (the writer's choice:
// bonds, element, isotope, charge, hydrogens, ring membership, aromaticity); an atom's class is then split by
// the sorted classes of its neighbours, together with the bonds to them, until no class splits any more. A
// class that still holds several atoms holds atoms that refinement cannot tell apart (symmetric atoms, as the
// six carbons of benzene); one of them is taken first and refinement runs again. Any of them gives the same
// string when they are truly symmetric, which is what makes the ranking canonical.
#include <algorithm>
#include <array>
#include <cstdint>

#include "cstruct/notation/notation_p.h"

namespace qen::detail {

int valence_electrons(int z) {
  // Periods of the main groups: the first two elements of each period, then the six of groups 13..18.
  if (z == 1) return 1;
  if (z == 2) return 2;
  if (z >= 3 && z <= 10) return z - 2;
  if (z >= 11 && z <= 18) return z - 10;
  if (z == 19 || z == 20) return z - 18;
  if (z >= 31 && z <= 36) return z - 28;
  if (z == 37 || z == 38) return z - 36;
  if (z >= 49 && z <= 54) return z - 46;
  if (z == 55 || z == 56) return z - 54;
  if (z >= 81 && z <= 86) return z - 78;
  if (z == 87 || z == 88) return z - 86;
  return -1;
}

bool organic_subset(int z) {
  switch (z) {
    case 5: case 6: case 7: case 8: case 9: case 15: case 16: case 17: case 35: case 53: return true;
    default: return false;
  }
}

bool aromatic_symbol(int z) {
  switch (z) {
    case 5: case 6: case 7: case 8: case 15: case 16: case 33: case 34: case 52: return true;
    default: return false;
  }
}

int implied_hydrogens(int z, int bond_order_sum, bool aromatic, bool has_pi_bond) {
  static constexpr int none[] = {0};
  const int* valences = none;
  int count = 0;
  static constexpr int boron[] = {3}, carbon[] = {4}, nitrogen[] = {3, 5}, oxygen[] = {2}, sulfur[] = {2, 4, 6},
                       halogen[] = {1};
  switch (z) {
    case 5: valences = boron; count = 1; break;
    case 6: valences = carbon; count = 1; break;
    case 7: case 15: valences = nitrogen; count = 2; break;
    case 8: valences = oxygen; count = 1; break;
    case 16: valences = sulfur; count = 3; break;
    case 9: case 17: case 35: case 53: valences = halogen; count = 1; break;
    default: return -1;
  }
  for (int k = 0; k < count; ++k) {
    if (valences[k] < bond_order_sum) continue;
    const int h = valences[k] - bond_order_sum - (aromatic && !has_pi_bond ? 1 : 0);
    return std::max(h, 0);
  }
  return 0;
}

namespace {
// Edmonds' blossom algorithm for a maximum matching on at most 63 vertices: a Kekule form is a perfect
// matching of the atoms that need a double bond, and fused five-membered rings make the graph non-bipartite.
struct Matching {
  int n = 0;
  std::array<AtomBits, 64> adj{};
  std::array<int, 64> match{}, parent{}, base{};
  std::array<bool, 64> used{}, blossom{};

  int lca(int a, int b) {
    std::array<bool, 64> seen{};
    for (;;) {
      a = base[a];
      seen[a] = true;
      if (match[a] == -1) break;
      a = parent[match[a]];
    }
    for (;;) {
      b = base[b];
      if (seen[b]) return b;
      b = parent[match[b]];
    }
  }
  void mark_path(int v, int b, int child) {
    while (base[v] != b) {
      blossom[base[v]] = blossom[base[match[v]]] = true;
      parent[v] = child;
      child = match[v];
      v = parent[match[v]];
    }
  }
  int find_path(int root) {
    used.fill(false);
    parent.fill(-1);
    for (int i = 0; i < n; ++i) base[i] = i;
    std::array<int, 64> queue{};
    int head = 0, tail = 0;
    used[root] = true;
    queue[tail++] = root;
    while (head < tail) {
      const int v = queue[head++];
      for (AtomBits rest = adj[v]; rest != 0; rest &= rest - 1) {
        const int to = __builtin_ctzll(rest);
        if (base[v] == base[to] || match[v] == to) continue;
        if (to == root || (match[to] != -1 && parent[match[to]] != -1)) {
          const int cur = lca(v, to);
          blossom.fill(false);
          mark_path(v, cur, to);
          mark_path(to, cur, v);
          for (int i = 0; i < n; ++i)
            if (blossom[base[i]]) {
              base[i] = cur;
              if (!used[i]) {
                used[i] = true;
                queue[tail++] = i;
              }
            }
        } else if (parent[to] == -1) {
          parent[to] = v;
          if (match[to] == -1) return to;
          used[match[to]] = true;
          queue[tail++] = match[to];
        }
      }
    }
    return -1;
  }
  // Matches the vertices of `want`; true when every one of them found a partner.
  bool solve(AtomBits want) {
    match.fill(-1);
    // A greedy start: atoms with the fewest free partners first, as a ring walk would pair them.
    for (AtomBits rest = want; rest != 0; rest &= rest - 1) {
      const int v = __builtin_ctzll(rest);
      if (match[v] != -1) continue;
      for (AtomBits nb = adj[v]; nb != 0; nb &= nb - 1) {
        const int w = __builtin_ctzll(nb);
        if (match[w] == -1) {
          match[v] = w;
          match[w] = v;
          break;
        }
      }
    }
    for (AtomBits rest = want; rest != 0; rest &= rest - 1) {
      const int v = __builtin_ctzll(rest);
      if (match[v] != -1) continue;
      int u = find_path(v);
      while (u != -1) {
        const int pv = parent[u], ppv = match[pv];
        match[u] = pv;
        match[pv] = u;
        u = ppv;
      }
    }
    for (AtomBits rest = want; rest != 0; rest &= rest - 1)
      if (match[__builtin_ctzll(rest)] == -1) return false;
    return true;
  }
};

struct BridgeSearch {
  const std::array<AtomBits, 64>& adj;
  std::array<AtomBits, 64>& ring;
  std::array<int, 64> order{}, low{};
  int counter = 0;
  void visit(int v, int parent) {
    order[v] = low[v] = ++counter;
    for (AtomBits rest = adj[v]; rest != 0; rest &= rest - 1) {
      const int w = __builtin_ctzll(rest);
      if (w == parent) continue;
      if (order[w] == 0) {
        visit(w, v);
        low[v] = std::min(low[v], low[w]);
        if (low[w] <= order[v]) {  // w's subtree reaches back above v: the bond v-w closes a ring
          ring[v] |= AtomBits{1} << w;
          ring[w] |= AtomBits{1} << v;
        }
      } else if (order[w] < order[v]) {  // a bond back to an ancestor lies in a ring
        low[v] = std::min(low[v], order[w]);
        ring[v] |= AtomBits{1} << w;
        ring[w] |= AtomBits{1} << v;
      }
    }
  }
};
}  // namespace

bool perfect_matching(int n, const std::array<AtomBits, 64>& adj, AtomBits want, std::array<int, 64>& match) {
  Matching m;
  m.n = n;
  m.adj = adj;
  const bool all = m.solve(want);
  match = m.match;
  return all;
}

void ring_bonds(int first, int last, const std::array<AtomBits, 64>& adj, std::array<AtomBits, 64>& ring) {
  ring.fill(0);
  BridgeSearch s{adj, ring};
  for (int v = first; v <= last; ++v)
    if (s.order[v] == 0) s.visit(v, -1);
}

namespace {

// One refinement state: the atoms in rank order and each atom's rank (the position of the first atom of its
// class in that order, so equal atoms share the lowest position of their class).
struct Refiner {
  const RankGraph& g;
  std::array<std::uint8_t, 64> atoms{};
  int m = 0;
  std::array<int, 64> rank{};
  std::array<std::array<std::uint16_t, MaxAtoms>, 64> key{};  // sorted neighbour codes of each atom

  int classes() const {
    int c = 0;
    for (int k = 0; k < m; ++k) c += k == 0 || rank[atoms[k]] != rank[atoms[k - 1]];
    return c;
  }

  // Re-ranks the atoms from a sort whose comparison `less` respects the current ranks.
  template <typename Less, typename Same>
  void rerank(Less less, Same same) {
    std::stable_sort(atoms.begin(), atoms.begin() + m, less);
    std::array<int, 64> next{};
    for (int k = 0; k < m; ++k)
      next[atoms[k]] = k > 0 && same(atoms[k - 1], atoms[k]) ? next[atoms[k - 1]] : k;
    for (int k = 0; k < m; ++k) rank[atoms[k]] = next[atoms[k]];
  }

  void refine() {
    int before = classes();
    while (before < m) {
      for (int k = 0; k < m; ++k) {
        const int a = atoms[k];
        auto& row = key[a];
        for (int j = 0; j < g.degree[a]; ++j)
          row[j] = static_cast<std::uint16_t>(rank[g.partner[a][j]] << 3 | g.code[a][j]);
        std::sort(row.begin(), row.begin() + g.degree[a]);
      }
      auto same_key = [&](int a, int b) {
        return rank[a] == rank[b] && g.degree[a] == g.degree[b] &&
               std::equal(key[a].begin(), key[a].begin() + g.degree[a], key[b].begin());
      };
      auto less = [&](int a, int b) {
        if (rank[a] != rank[b]) return rank[a] < rank[b];
        return std::lexicographical_compare(key[a].begin(), key[a].begin() + g.degree[a], key[b].begin(),
                                            key[b].begin() + g.degree[b]);
      };
      rerank(less, same_key);
      const int after = classes();
      if (after == before) break;
      before = after;
    }
  }
};

}  // namespace

void canonical_ranks(const RankGraph& g, std::array<std::uint8_t, 64>& rank) {
  Refiner r{g};
  for (int a = 1; a <= g.n; ++a)
    if (g.present[a]) r.atoms[r.m++] = static_cast<std::uint8_t>(a);
  r.rerank([&](int a, int b) { return g.invariant[a] < g.invariant[b]; },
           [&](int a, int b) { return g.invariant[a] == g.invariant[b]; });
  r.refine();
  while (r.classes() < r.m) {
    // The first class of more than one atom: its first atom (in the sorted order) is taken before the others.
    int k = 0;
    while (r.rank[r.atoms[k]] != r.rank[r.atoms[k + 1]]) ++k;
    const int shared = r.rank[r.atoms[k]];
    for (int j = k + 1; j < r.m && r.rank[r.atoms[j]] == shared; ++j) r.rank[r.atoms[j]] = shared + 1;
    r.refine();
  }
  rank.fill(255);
  for (int k = 0; k < r.m; ++k) rank[r.atoms[k]] = static_cast<std::uint8_t>(r.rank[r.atoms[k]]);
}

}  // namespace qen::detail
