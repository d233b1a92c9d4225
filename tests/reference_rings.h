// The ring perception of the library as it stood before its bit-set rewrite, kept unchanged as the reference
// that the rewrite must agree with ring by ring (tests/test_rings_equivalence.cpp). It reads the table through
// its public getters only and never writes to it; otherwise it is the former cstruct/rings.cpp:
//
// The smallest rings through an atom come from a depth-first walk over simple paths in bond-slot order; the
// rings leave the walk in the order it closes them, each starting with the start atom and running in the
// direction first walked. Two look-ahead bounds keep the walk from wandering: before walking, the size of the
// smallest ring through the start atom is measured by breadth-first search (an atom in no ring needs no walk
// at all), and a branch is entered only while it can still close a ring of that size.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "cstruct/QEN_cstruct.h"

namespace qen_test {

namespace reference_detail {

using qen::MaxAtoms;
using qen::MaxConn;
using qen::MaxRings;
using qen::RingListType;
using qen::RingType;
constexpr std::uint8_t kFar = 0xff;  // no path

inline bool ring_in_ring_list(const RingType& Ring, const RingListType& RingList) {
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

// Each atom's partners in slot order up to the first free slot, without partners above N or the atom itself;
// the same bonds seen from their other end; which atoms lie on any cycle (Tarjan's bridges).
struct RingGraph {
  int n = 0;
  std::array<std::uint8_t, MaxAtoms + 1> deg{};
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> out{};
  std::array<std::uint8_t, MaxAtoms + 1> in_deg{};
  std::array<std::array<std::uint8_t, MaxAtoms>, MaxAtoms + 1> in{};
  std::array<bool, MaxAtoms + 1> on_cycle{};

  explicit RingGraph(const qen::TCTab& tab) : n(tab.NAtoms()) {
    std::array<std::uint64_t, MaxAtoms + 1> joined{};
    for (int a = 1; a <= n; ++a)
      for (int j = 1; j <= MaxConn; ++j) {
        const int b = tab.GetConnTo(a, j);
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
          if (order[v] < order[u]) on_cycle[u] = on_cycle[v] = true;
        } else {
          self(self, v, u);
          low[u] = std::min(low[u], low[v]);
          if (low[v] <= order[u]) on_cycle[u] = on_cycle[v] = true;
        }
      }
    };
    for (int a = 1; a <= n; ++a)
      if (order[a] == 0) dfs(dfs, a, 0);
  }
};

class ShortestRingWalk {
 public:
  ShortestRingWalk(const RingGraph& g, int start, RingListType& out) : g_(g), start_(start), out_(out) {}

  std::int32_t run() {
    out_.NrOfRings = 0;
    if (!g_.on_cycle[start_]) return 0;
    target_ = smallest_ring_size();
    if (target_ == 0) return 0;
    distances_to_start();
    visit(0, start_);
    return out_.NrOfRings;
  }

 private:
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
        if (best != 0 && dist[x] + 2 >= best) break;
        if (dist[x] >= 1 && g_.lists(x, start_)) {
          best = dist[x] + 2;
          break;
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
    for (int i = 0; i < g_.deg[cur]; ++i) {
      const int b = g_.out[cur][i];
      if (b != prev && !on_path_[b] && len_ <= min_len_ && to_start_[b] != kFar && len_ + to_start_[b] <= target_) {
        on_path_[cur] = true;
        visit(cur, b);
      }
      if (b == start_ && b != prev) {
        closes = true;
        break;
      }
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
    } else if (size == min_len_ && !ring_in_ring_list(ring, out_)) {
      if (out_.NrOfRings < MaxRings) out_.RList[++out_.NrOfRings] = ring;
    }
  }

  const RingGraph& g_;
  const int start_;
  RingListType& out_;
  int target_ = 0;
  int min_len_ = 64;
  int len_ = 0;
  qen::Array1<std::uint8_t, 64> path_{};
  std::array<bool, MaxAtoms + 1> on_path_{};
  std::array<std::uint8_t, MaxAtoms + 1> to_start_{};
};

}  // namespace reference_detail

//! The former FindShortestRings: the list as it filled it, and its result.
inline std::int32_t reference_find_shortest_rings(const qen::TCTab& tab, std::uint16_t atom,
                                                  qen::RingListType& list) {
  list.NrOfRings = 0;
  if (atom < 1 || atom > tab.NAtoms()) return 0;
  const reference_detail::RingGraph g(tab);
  return reference_detail::ShortestRingWalk(g, atom, list).run();
}

//! The former FindSSSR: the list as it filled it, and its result.
inline std::int32_t reference_find_sssr(const qen::TCTab& tab, qen::RingListType& list) {
  using namespace reference_detail;
  list.NrOfRings = 0;
  const RingGraph g(tab);
  std::array<bool, MaxAtoms + 1> done{};
  RingListType scratch;
  for (int a = 1; a <= tab.NAtoms(); ++a) {
    if (done[a]) continue;
    ShortestRingWalk(g, a, scratch).run();
    for (int r = 1; r <= scratch.NrOfRings; ++r) {
      const RingType& ring = scratch.RList[r];
      if (ring_in_ring_list(ring, list)) continue;
      if (list.NrOfRings < MaxRings) list.RList[++list.NrOfRings] = ring;
      for (int i = 1; i <= ring.RingSize; ++i)
        if (tab.GetNBonds(ring.AtList[i]) <= 2) done[ring.AtList[i]] = true;
    }
  }
  return list.NrOfRings;
}

}  // namespace qen_test
