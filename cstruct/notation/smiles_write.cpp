// SMILES writer. The canonical form numbers the atoms by their canonical ranks, writes the atoms of aromatic
// bonds (as PerceiveAromaticity finds them) in lowercase with the aromatic bonds left out, and folds plain
// hydrogen atoms into their neighbour's count, so that one structure gives one string whatever its atom order,
// Kekule form or explicit hydrogens. The plain form keeps the table as it stands: atoms in index order, bonds
// as stored (an aromatic bond as ':'), every atom written.
//
// Both walk the structure depth first from the lowest-ranked atom of each piece, taking neighbours in rank
// order; a bond back to an atom already written is a ring closure, numbered with the lowest free number.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/notation/notation_p.h"

namespace qen {

namespace {

using detail::AtomBits;

constexpr std::uint8_t kAromaticBond = 5;  // bond code of a perceived aromatic bond

// Calls f(b) for each atom b of a set, in ascending order.
template <typename F>
void for_each_atom(AtomBits set, F f) {
  for (; set != 0; set &= set - 1) f(__builtin_ctzll(set));
}

struct Writer {
  const TCTab& tab;
  bool canonical;
  int n = 0;
  // The bonds to write: type[a][b] 1..4, or kAromaticBond; 0 none. Atoms are 1..n. Bit b of bonded[a] is set
  // when type[a][b] is not 0 (a type once set changes but never returns to 0), so loops over an atom's bonds
  // visit its partners in ascending order without scanning the row.
  std::array<std::array<std::uint8_t, 64>, 64> type{};
  std::array<AtomBits, 64> bonded{};
  std::array<bool, 64> present{}, lower{};
  std::array<int, 64> hydrogens{};
  std::array<std::uint8_t, 64> rank{};
  detail::RankGraph g;
  std::string out;

  // ---- the depth-first walk ----
  std::array<bool, 64> visited{};
  std::array<std::array<std::uint8_t, MaxAtoms>, 64> children{};
  std::array<std::uint8_t, 64> nchildren{};
  // Ring closures: the bond a-b closes a ring, opened at the atom written first.
  struct RingBond {
    std::uint8_t first, second;
    int number = 0;
  };
  std::array<RingBond, 64 * MaxConn> rings{};
  int nrings = 0;
  std::array<AtomBits, 64> ring_done{};

  explicit Writer(const TCTab& t, bool c) : tab(t), canonical(c) {}

  void collect();
  bool kekulize_drawn_aromatic();
  void walk(int v, int parent);
  void emit(int v, int parent, std::array<bool, 1000>& used_numbers);
  std::string atom_text(int a) const;
  std::string bond_text(int a, int b) const;
  std::string run();
};

// Bonds drawn as aromatic (type 4, as molfiles may have them) become single and double bonds where the atoms
// they join have a Kekule form, found as the reader finds it: an atom whose electrons, after its bonds and
// hydrogens, leave an odd one over needs a double bond. Where there is none, they stay type 4 and are
// written as ':'. True when bonds were changed.
bool Writer::kekulize_drawn_aromatic() {
  std::array<AtomBits, 64> drawn{};
  bool any = false;
  for (int a = 1; a <= n; ++a)
    for_each_atom(bonded[a], [&](int b) {
      if (type[a][b] == 4) {
        drawn[a] |= AtomBits{1} << b;
        any = true;
      }
    });
  if (!any) return false;
  AtomBits need = 0;
  for (int a = 1; a <= n; ++a) {
    if (drawn[a] == 0) continue;
    const int ve = detail::valence_electrons(tab.GetAtNum(a));
    if (ve < 0) continue;
    int sum = 0, explicit_h = 0;
    for_each_atom(bonded[a], [&](int b) {
      sum += type[a][b] == 4 ? 1 : type[a][b];
      explicit_h += tab.GetAtNum(b) == 1;
    });
    const int implicit_h = std::max(0, tab.NrHAtoms(a) - explicit_h);
    const int left = ve - tab.GetCharge(a) - sum - implicit_h;
    if (left > 0 && left % 2 == 1) need |= AtomBits{1} << a;
  }
  std::array<AtomBits, 64> pi{};
  for (int a = 1; a <= n; ++a)
    if (need >> a & 1u) pi[a] = drawn[a] & need;
  std::array<int, 64> match{};
  if (!detail::perfect_matching(64, pi, need, match)) return false;
  for (int a = 1; a <= n; ++a)
    for_each_atom(bonded[a], [&](int b) {
      if (type[a][b] == 4) type[a][b] = match[a] == b ? 2 : 1;
    });
  return true;
}

void Writer::collect() {
  n = tab.NAtoms();
  // Every bond listed at either end; where the two lists disagree, the lower atom's type wins, as when the
  // readers complete the bonds.
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= MaxConn; ++j) {
      const int p = tab.GetConnTo(i, j), t = tab.GetTypConn(i, j);
      if (p < 1 || p > n || p == i || t < 1 || t > 4) continue;
      if (i < p || type[i][p] == 0) {
        type[i][p] = type[p][i] = static_cast<std::uint8_t>(t);
        bonded[i] |= AtomBits{1} << p;
        bonded[p] |= AtomBits{1} << i;
      }
    }
  for (int i = 1; i <= n; ++i) present[i] = true;
  const bool kekulized = canonical && kekulize_drawn_aromatic();
  if (canonical) {
    // Plain hydrogen atoms on one neighbour of another element are written as that atom's hydrogen count.
    for (int i = 1; i <= n; ++i) {
      if (tab.GetAtNum(i) != 1 || tab.GetAtWeight(i) != IntAtWeight(1) || tab.GetCharge(i) != 0 ||
          tab.GetHCount(i) >= 0)
        continue;
      int partner = 0, bonds = 0;
      for_each_atom(bonded[i], [&](int p) {
        ++bonds;
        partner = p;
      });
      if (bonds == 1 && type[i][partner] == 1 && tab.GetAtNum(partner) != 1) present[i] = false;
    }
    AromaticityType aro;
    if (kekulized) {
      // Perceived on the Kekule form, which is what a reader of the string will hold.
      TCTab kekule(nullptr);
      kekule.CopyFrom(tab);
      for (int a = 1; a <= n; ++a)
        for_each_atom(bonded[a] >> a >> 1 << a << 1, [&](int b) {
          if (type[a][b] != tab.CheckConnect(a, b)) kekule.MakeConnection(a, b, type[a][b]);
        });
      kekule.PerceiveAromaticity(aro);
    } else {
      tab.PerceiveAromaticity(aro);
    }
    for (int a = 1; a <= n; ++a)
      for_each_atom(bonded[a] >> a >> 1 << a << 1, [&](int b) {
        if (type[a][b] != 4 && aro.IsAromaticBond(a, b) && detail::aromatic_symbol(tab.GetAtNum(a)) &&
            detail::aromatic_symbol(tab.GetAtNum(b))) {
          type[a][b] = type[b][a] = kAromaticBond;
          lower[a] = lower[b] = true;
        }
      });
  }
  for (int i = 1; i <= n; ++i) {
    if (!present[i]) continue;
    if (tab.GetAtNum(i) == 1) {
      hydrogens[i] = std::max(0, tab.GetHCount(i));
      continue;
    }
    int written_h = 0;
    for_each_atom(bonded[i], [&](int p) { written_h += present[p] && tab.GetAtNum(p) == 1; });
    hydrogens[i] = std::max(0, tab.NrHAtoms(i) - written_h);
  }
}

std::string Writer::atom_text(int a) const {
  const int z = tab.GetAtNum(a);
  std::string symbol = CElemSymb(z);
  if (symbol.empty()) return "*";  // an atom without element, as a molfile may hold
  if (lower[a]) symbol[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(symbol[0])));
  const int w = tab.GetAtWeight(a), charge = tab.GetCharge(a), h = hydrogens[a];
  const bool isotope = w != 0 && w != IntAtWeight(z);
  if (z != 1 && charge == 0 && !isotope && detail::organic_subset(z) && (!lower[a] || symbol.size() == 1)) {
    // The bare symbol, when a reader would give it the same hydrogens.
    int sum = 0;
    bool pi = false;
    for_each_atom(bonded[a], [&](int p) {
      if (!present[p]) return;
      const int t = type[a][p];
      sum += t == kAromaticBond || t == 4 ? 1 : t;
      pi |= t == 2 || t == 3;
    });
    if (detail::implied_hydrogens(z, sum, lower[a], pi) == h) return symbol;
  }
  std::string s = "[";
  if (isotope) s += std::to_string(w);
  s += symbol;
  if (h > 0) s += 'H';
  if (h > 1) s += std::to_string(h);
  if (charge != 0) {
    s += charge > 0 ? '+' : '-';
    if (charge > 1 || charge < -1) s += std::to_string(charge > 0 ? charge : -charge);
  }
  s += ']';
  return s;
}

std::string Writer::bond_text(int a, int b) const {
  switch (type[a][b]) {
    case 1: return lower[a] && lower[b] ? "-" : "";
    case 2: return "=";
    case 3: return "#";
    case 4: return ":";
    default: return "";  // aromatic: implied between two lowercase atoms
  }
}

void Writer::walk(int v, int parent) {
  visited[v] = true;
  // Neighbours in rank order.
  std::array<std::uint8_t, MaxAtoms> nb{};
  int k = 0;
  for_each_atom(bonded[v], [&](int p) {
    if (present[p]) nb[k++] = static_cast<std::uint8_t>(p);
  });
  std::sort(nb.begin(), nb.begin() + k, [&](int x, int y) { return rank[x] < rank[y]; });
  for (int j = 0; j < k; ++j) {
    const int w = nb[j];
    if (w == parent) continue;
    if (!visited[w]) {
      children[v][nchildren[v]++] = static_cast<std::uint8_t>(w);
      walk(w, v);
    } else if ((ring_done[v] >> w & 1u) == 0) {
      // A bond back to an atom written earlier: w opens the ring, v closes it.
      ring_done[v] |= AtomBits{1} << w;
      ring_done[w] |= AtomBits{1} << v;
      rings[static_cast<std::size_t>(nrings++)] = RingBond{static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(v)};
    }
  }
}

void Writer::emit(int v, int parent, std::array<bool, 1000>& used_numbers) {
  if (parent != 0) out += bond_text(parent, v);
  out += atom_text(v);
  const auto number_text = [](int number) {
    if (number < 10) return std::to_string(number);
    if (number < 100) return "%" + std::to_string(number);
    return "%(" + std::to_string(number) + ")";
  };
  // Ring closures first (their numbers were given when the ring opened), then the rings that open here, in
  // the rank order of the atoms that will close them. Numbers freed here are reused only by later atoms.
  std::array<int, 64> freed{};
  int nfreed = 0;
  for (int r = 0; r < nrings; ++r)
    if (rings[static_cast<std::size_t>(r)].second == v) {
      const int number = rings[static_cast<std::size_t>(r)].number;
      out += number_text(number);
      if (nfreed < 64) freed[nfreed++] = number;
    }
  std::array<int, 64> opening{};
  int nopen = 0;
  for (int r = 0; r < nrings; ++r)
    if (rings[static_cast<std::size_t>(r)].first == v && nopen < 64) opening[nopen++] = r;
  std::sort(opening.begin(), opening.begin() + nopen,
            [&](int x, int y) { return rank[rings[static_cast<std::size_t>(x)].second] < rank[rings[static_cast<std::size_t>(y)].second]; });
  for (int k = 0; k < nopen; ++k) {
    RingBond& rb = rings[static_cast<std::size_t>(opening[k])];
    int number = 1;
    while (used_numbers[static_cast<std::size_t>(number)]) ++number;
    used_numbers[static_cast<std::size_t>(number)] = true;
    rb.number = number;
    out += bond_text(v, rb.second);
    out += number_text(number);
  }
  for (int k = 0; k < nfreed; ++k) used_numbers[static_cast<std::size_t>(freed[k])] = false;
  for (int c = 0; c < nchildren[v]; ++c) {
    const int w = children[v][c];
    const bool last = c + 1 == nchildren[v];
    if (!last) out += '(';
    emit(w, v, used_numbers);
    if (!last) out += ')';
  }
}

std::string Writer::run() {
  collect();
  if (canonical) {
    std::array<AtomBits, 64> adj{}, ring{};
    AtomBits written = 0;
    for (int a = 1; a <= n; ++a)
      if (present[a]) written |= AtomBits{1} << a;
    for (int a = 1; a <= n; ++a)
      if (present[a]) adj[a] = bonded[a] & written;
    detail::ring_bonds(1, n, adj, ring);
    g.n = n;
    for (int a = 1; a <= n; ++a) {
      if (!present[a]) continue;
      g.present[a] = true;
      int d = 0;
      for_each_atom(adj[a], [&](int b) {
        g.partner[a][d] = static_cast<std::uint8_t>(b);
        g.code[a][d] = type[a][b];
        ++d;
      });
      g.degree[a] = static_cast<std::uint8_t>(d);
      // Fewer bonds first, so that strings start at a chain end; then element, isotope, charge, hydrogens.
      const std::uint64_t charge = static_cast<std::uint64_t>(tab.GetCharge(a) + 128);
      g.invariant[a] = static_cast<std::uint64_t>(d) << 48 | std::uint64_t{tab.GetAtNum(a)} << 40 |
                       std::uint64_t{tab.GetAtWeight(a)} << 32 | charge << 24 |
                       static_cast<std::uint64_t>(std::min(hydrogens[a], 255)) << 16 |
                       std::uint64_t{ring[a] != 0} << 8 | std::uint64_t{lower[a]};
    }
    detail::canonical_ranks(g, rank);
  } else {
    for (int a = 1; a <= n; ++a) rank[a] = static_cast<std::uint8_t>(a - 1);
  }
  // Pieces in the order of their lowest-ranked atom.
  std::array<std::uint8_t, 64> by_rank{};
  int m = 0;
  for (int a = 1; a <= n; ++a)
    if (present[a]) by_rank[m++] = static_cast<std::uint8_t>(a);
  std::sort(by_rank.begin(), by_rank.begin() + m, [&](int x, int y) { return rank[x] < rank[y]; });
  std::array<bool, 1000> used_numbers{};
  for (int k = 0; k < m; ++k) {
    const int start = by_rank[k];
    if (visited[start]) continue;
    const int first_ring = nrings;
    walk(start, 0);
    (void)first_ring;
    if (!out.empty()) out += '.';
    emit(start, 0, used_numbers);
  }
  return out;
}

}  // namespace

std::string TCTab::WriteToSMILES(bool Canonical) const {
  if (FNumValidAtoms == 0) return {};
  Writer w(*this, Canonical);
  return w.run();
}

}  // namespace qen
