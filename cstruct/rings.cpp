// Ring perception: the smallest rings through an atom, the ring set of the structure, the ring count from the
// numbers of atoms and bonds, and the per-atom topology bits derived from the ring set.
//
// The smallest rings through an atom come from a depth-first walk over simple paths in bond-slot order; the
// rings leave the walk in the order it closes them, each starting with the start atom and running in the
// direction first walked. Two look-ahead bounds keep the walk from wandering: before walking, the size of the
// smallest ring through the start atom is measured by breadth-first search (an atom in no ring needs no walk
// at all), and a branch is entered only while it can still close a ring of that size. The branches cut off
// this way could only close longer rings, which never survive in the list, so the rings found and their order
// are those of the unbounded walk, while a chain atom next to a cage no longer walks every path of the cage.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "cstruct/QEN_cstruct.h"

namespace qen {

namespace {

using Atoms = Array1<CTElem, MaxAtoms>;
constexpr std::uint8_t kFar = 0xff;  // no path

// The bond lists of a table read the way the ring walk reads them, gathered once per search: each atom's
// partners in slot order up to the first free slot, without partners that name no atom of the table (an
// index above N) or the atom itself; the same bonds seen from their other end; and which atoms lie on any
// cycle at all (an atom joined to the rest only by bridges, such as a chain atom, lies in no ring).
struct RingGraph {
  int n = 0;
  std::array<std::uint8_t, MaxAtoms + 1> deg{};
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> out;  // entries 0..deg-1 are set
  std::array<std::uint8_t, MaxAtoms + 1> in_deg{};
  std::array<std::array<std::uint8_t, MaxAtoms>, MaxAtoms + 1> in;  // entries 0..in_deg-1 are set
  std::array<bool, MaxAtoms + 1> on_cycle{};

  RingGraph(const Atoms& atoms, int count) : n(count) {
    std::array<std::uint64_t, MaxAtoms + 1> joined{};  // bonds in either direction, as bit sets
    for (int a = 1; a <= n; ++a)
      for (int j = 1; j <= MaxConn; ++j) {
        const int b = atoms[a].ConnTo[j];
        if (b == 0) break;
        if (b > n || b == a) continue;
        out[a][deg[a]++] = static_cast<std::uint8_t>(b);
        if (in_deg[b] == 0 || in[b][in_deg[b] - 1] != a) in[b][in_deg[b]++] = static_cast<std::uint8_t>(a);
        joined[a] |= std::uint64_t{1} << b;
        joined[b] |= std::uint64_t{1} << a;
      }
    find_cycle_atoms(joined);
  }

  bool lists(int a, int b) const {
    for (int k = 0; k < deg[a]; ++k)
      if (out[a][k] == b) return true;
    return false;
  }

 private:
  // Tarjan's bridges over the bonds taken both ways: an atom lies on a cycle when one of its bonds is no bridge.
  void find_cycle_atoms(const std::array<std::uint64_t, MaxAtoms + 1>& joined) {
    std::array<std::uint8_t, MaxAtoms + 1> order{}, low{};
    int timer = 0;
    auto dfs = [&](auto& self, int u, int parent) -> void {
      order[u] = low[u] = static_cast<std::uint8_t>(++timer);
      for (std::uint64_t rest = joined[u]; rest != 0; rest &= rest - 1) {
        const int v = std::countr_zero(rest);
        if (v == parent) continue;
        if (order[v] != 0) {
          low[u] = std::min(low[u], order[v]);
          if (order[v] < order[u]) on_cycle[u] = on_cycle[v] = true;  // a bond back up the tree
        } else {
          self(self, v, u);
          low[u] = std::min(low[u], low[v]);
          if (low[v] <= order[u]) on_cycle[u] = on_cycle[v] = true;  // no bridge
        }
      }
    };
    for (int a = 1; a <= n; ++a)
      if (order[a] == 0) dfs(dfs, a, 0);
  }
};

// Walk state of one search for the smallest rings through `start`.
class ShortestRingWalk {
 public:
  ShortestRingWalk(const RingGraph& g, int start, RingListType& out) : g_(g), start_(start), out_(out) {}

  std::int32_t run() {
    out_.NrOfRings = 0;
    if (!g_.on_cycle[start_]) return 0;  // in no ring: the walk would close nothing
    target_ = smallest_ring_size();
    if (target_ == 0) return 0;
    distances_to_start();
    visit(0, start_);
    return out_.NrOfRings;
  }

 private:
  // Size of the smallest ring through the start atom (0 when it lies in none). A ring leaves the start atom
  // to a partner a, runs without touching the start atom to an atom x that lists the start atom, and has at
  // least three atoms. Bond lists are read one way, as the walk reads them.
  int smallest_ring_size() const {
    int best = 0;
    for (int i = 0; i < g_.deg[start_]; ++i) {
      const int a = g_.out[start_][i];
      std::array<std::uint8_t, MaxAtoms + 1> dist;
      dist.fill(kFar);
      std::array<std::uint8_t, MaxAtoms> queue{};
      int head = 0, tail = 0;
      dist[a] = 0;
      queue[tail++] = static_cast<std::uint8_t>(a);
      while (head < tail) {
        const int x = queue[head++];
        if (best != 0 && dist[x] + 2 >= best) break;  // no smaller ring this way
        if (dist[x] >= 1 && g_.lists(x, start_)) {
          best = dist[x] + 2;
          break;  // breadth-first: the nearest such atom gives this partner's smallest ring
        }
        for (int j = 0; j < g_.deg[x]; ++j) {
          const int y = g_.out[x][j];
          if (y == start_ || dist[y] != kFar) continue;
          dist[y] = static_cast<std::uint8_t>(dist[x] + 1);
          queue[tail++] = static_cast<std::uint8_t>(y);
        }
      }
    }
    return best;
  }

  // Number of bonds from each atom to the start atom, following bond lists in their own direction.
  void distances_to_start() {
    to_start_.fill(kFar);
    std::array<std::uint8_t, MaxAtoms> queue{};
    int head = 0, tail = 0;
    to_start_[start_] = 0;
    queue[tail++] = static_cast<std::uint8_t>(start_);
    while (head < tail) {
      const int y = queue[head++];
      for (int k = 0; k < g_.in_deg[y]; ++k) {
        const int x = g_.in[y][k];
        if (to_start_[x] != kFar) continue;
        to_start_[x] = static_cast<std::uint8_t>(to_start_[y] + 1);
        queue[tail++] = static_cast<std::uint8_t>(x);
      }
    }
  }

  void visit(int prev, int cur) {
    path_[++len_] = static_cast<std::uint8_t>(cur);
    bool closes = false;
    for (int i = 0; i < g_.deg[cur]; ++i) {  // the partners up to the first free slot, in slot order
      const int b = g_.out[cur][i];
      // A branch from a path of len atoms through b closes rings of at least len + (bonds from b back to the
      // start) atoms; it is worth walking only while that can still be the smallest size.
      if (b != prev && !on_path_[b] && len_ <= min_len_ && to_start_[b] != kFar && len_ + to_start_[b] <= target_) {
        on_path_[cur] = true;
        visit(cur, b);
      }
      if (b == start_ && b != prev) {  // the ring closes here; later partners give only longer rings
        closes = true;
        break;
      }
      // A partner that is both the start and the predecessor (a ten-partner atom whose tenth slot leads back
      // the way it came) closes no ring: two atoms and one bond are no ring.
    }
    if (closes) record(len_);
    --len_;
    on_path_[cur] = false;
  }

  void record(int size) {
    RingType ring;
    ring.RingSize = static_cast<std::uint8_t>(size);
    for (int i = 1; i <= size; ++i) ring.AtList[i] = path_[i];
    if (size < min_len_) {
      out_.NrOfRings = 1;
      out_.RList[1] = ring;
      min_len_ = size;
    } else if (size == min_len_ && !RingInRingList(ring, out_)) {
      // A full list keeps the rings it has; the caller sees MaxRings.
      if (out_.NrOfRings < MaxRings) out_.RList[++out_.NrOfRings] = ring;
    }
  }

  const RingGraph& g_;
  const int start_;
  RingListType& out_;
  int target_ = 0;
  int min_len_ = 64;
  int len_ = 0;
  Array1<std::uint8_t, 64> path_{};
  std::array<bool, MaxAtoms + 1> on_path_{};
  std::array<std::uint8_t, MaxAtoms + 1> to_start_{};
};

std::uint8_t ring_code(int size) {
  if (size == 5) return atRing | atRing5;
  if (size == 6) return atRing | atRing6;
  return atRing | atOtherRing;  // 2, 3, 4 and 7 or more
}

}  // namespace

bool RingInRingList(const RingType& Ring, const RingListType& RingList) {
  const int rings = std::clamp<std::int32_t>(RingList.NrOfRings, 0, MaxRings);
  const int size = std::min<int>(Ring.RingSize, 64);
  for (int r = 1; r <= rings; ++r) {
    const RingType& other = RingList.RList[r];
    const int other_size = std::min<int>(other.RingSize, 64);
    bool holds_all = true;
    for (int i = 1; i <= size && holds_all; ++i) {
      bool found = false;
      for (int j = 1; j <= other_size && !found; ++j) found = other.AtList[j] == Ring.AtList[i];
      holds_all = found;
    }
    if (holds_all) return true;
  }
  return false;
}

std::int32_t TCTab::FindShortestRings(std::uint16_t AtomIx, RingListType& RingList) {
  RingList.NrOfRings = 0;
  std::int32_t found = 0;
  if (valid_atom(AtomIx)) {
    const RingGraph g(FAtomEntries, FNumValidAtoms);
    found = ShortestRingWalk(g, AtomIx, RingList).run();
  }
  // The walk keeps its path marks to itself; AtFlag is the search's scratch and is left 0, as documented.
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].AtFlag = 0;
  return found;
}

std::int32_t TCTab::FindSSSR(RingListType& RingList) {
  RingList.NrOfRings = 0;
  const RingGraph g(FAtomEntries, FNumValidAtoms);
  std::array<bool, MaxAtoms + 1> done{};
  RingListType scratch;
  for (int a = 1; a <= FNumValidAtoms; ++a) {
    if (done[a]) continue;
    ShortestRingWalk(g, a, scratch).run();
    for (int r = 1; r <= scratch.NrOfRings; ++r) {
      const RingType& ring = scratch.RList[r];
      if (RingInRingList(ring, RingList)) continue;
      if (RingList.NrOfRings < MaxRings) RingList.RList[++RingList.NrOfRings] = ring;
      // Atoms with three or more bonds can lie in further rings and are searched from themselves.
      for (int i = 1; i <= ring.RingSize; ++i)
        if (GetNBonds(ring.AtList[i]) <= 2) done[ring.AtList[i]] = true;
    }
  }
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].AtFlag = 0;
  return RingList.NrOfRings;
}

std::int32_t TCTab::RingsInMolecule() const {
  std::int32_t slots = 0;
  for (int i = 1; i <= FNumValidAtoms; ++i) slots += GetNBonds(i);
  return slots / 2 - FNumValidAtoms + 1;
}

std::int32_t TCTab::CalcAttributes() {
  for (int i = 1; i <= MaxAtoms; ++i) FAtomEntries[i].Attrib = 0;
  RingListType rings;
  const std::int32_t count = FindSSSR(rings);
  for (int r = 1; r <= count; ++r) {
    const RingType& ring = rings.RList[r];
    const std::uint8_t code = ring_code(ring.RingSize);
    for (int i = 1; i <= ring.RingSize; ++i) {
      std::uint8_t& attrib = FAtomEntries[ring.AtList[i]].Attrib;
      const bool in_earlier_ring = (attrib & (atOtherRing | atRing5 | atRing6 | atRing)) != 0;
      attrib |= in_earlier_ring ? static_cast<std::uint8_t>(code | atShared) : code;
    }
  }
  for (int i = 1; i <= FNumValidAtoms; ++i) {
    std::uint8_t& attrib = FAtomEntries[i].Attrib;
    const std::int32_t bonds = GetNBonds(i);
    if (attrib == 0) attrib = bonds == 1 ? (atChain | atTerminal) : atChain;
    if (bonds > 2) attrib |= atBranch;
  }
  return count;
}

}  // namespace qen
