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
//
// A table holds at most 63 atoms, so a set of atoms fits one 64-bit word (bit a for atom a). The bond lists,
// the path marks, the atoms of every ring found and the search fronts are such words: a breadth-first level
// is a few ORs, and "does a ring of the list hold all atoms of this one" is one AND per ring. The ring set is
// built from rings of the walk's own compact list, and only the rings that enter the caller's list are
// written into it: the 6.5 KB ring lists are never cleared or copied whole.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "cstruct/QEN_cstruct.h"

namespace qen {

namespace {

using Atoms = Array1<CTElem, MaxAtoms>;
using AtomSet = std::uint64_t;  // bit a stands for atom a (1..63)

constexpr AtomSet bit(int a) { return AtomSet{1} << a; }

// The bond lists of a table read the way the ring walk reads them, gathered once per call: each atom's
// partners in slot order up to the first free slot, without partners that name no atom of the table (an
// index above N) or the atom itself; the same partners as a bit set, and which atoms list a given atom (the
// bonds seen from their other end, which differ when a bond is listed at one end only).
struct RingGraph {
  int n = 0;
  std::array<std::uint8_t, MaxAtoms + 1> deg;  // entries 1..n are set
  std::array<std::array<std::uint8_t, MaxConn>, MaxAtoms + 1> out;  // out[a][0..deg[a]-1] are set
  std::array<AtomSet, MaxAtoms + 1> succ;  // entries 1..n: the partners of out[a]
  std::array<AtomSet, MaxAtoms + 1> pred;  // entries 1..n: the atoms whose lists name a

  AtomSet few_bonds = 0;  // atoms with at most two occupied slots, wherever they are (GetNBonds <= 2)

  RingGraph(const Atoms& atoms, int count) : n(count) {
    for (int a = 1; a <= n; ++a) pred[a] = 0;
    for (int a = 1; a <= n; ++a) {
      int d = 0, j = 1;
      AtomSet s = 0;
      for (; j <= MaxConn; ++j) {  // up to the first free slot
        const int b = atoms[a].ConnTo[j];
        if (b == 0) break;
        if (b > n || b == a) continue;
        out[a][d++] = static_cast<std::uint8_t>(b);
        s |= bit(b);
        pred[b] |= bit(a);
      }
      // Every slot counts here, also those after a free one.
      const int occupied = j > MaxConn ? MaxConn : OccupiedSlots(atoms[a].ConnTo);
      deg[a] = static_cast<std::uint8_t>(d);
      succ[a] = s;
      if (occupied <= 2) few_bonds |= bit(a);
    }
  }

  // The ring core: the atoms left when atoms with at most one bond (bonds taken both ways) are stripped off
  // again and again. Every atom of a ring is in it, and the atoms stripped off form trees that hang from a
  // single atom of the core (or from none), so a simple path between two core atoms never leaves the core: breadth-first searches
  // and the walk may stay inside it without changing a distance or a ring, and they no longer run down the
  // chains. Atoms outside it lie in no ring and need no search of their own.
  AtomSet ring_core() const {
    auto at_most_one = [](AtomSet atoms) { return (atoms & (atoms - 1)) == 0; };
    AtomSet core = 0, strip = 0;  // strip: atoms of the core found to have at most one bond into it
    for (int a = 1; a <= n; ++a) {
      core |= bit(a);
      if (at_most_one(succ[a] | pred[a])) strip |= bit(a);
    }
    while (strip != 0) {
      const int v = std::countr_zero(strip);
      strip &= strip - 1;
      core &= ~bit(v);
      for (AtomSet rest = (succ[v] | pred[v]) & core & ~strip; rest != 0; rest &= rest - 1) {
        const int u = std::countr_zero(rest);
        if (at_most_one((succ[u] | pred[u]) & core)) strip |= bit(u);
      }
    }
    return core;
  }

  // Whether `core` (bonds listed at both ends) may hold links between ring systems, atoms on no cycle: some
  // atom with three or more partners in it has no such partner. A link ends at such atoms, those of the rings
  // it joins, and their other partners are ring atoms with two. Plain cycles have no such atom at all, and in
  // fused ring systems and rings joined by a bond each sits next to another, so these are not searched.
  bool may_hold_links(AtomSet core) const {
    AtomSet branch = 0;
    for (AtomSet rest = core; rest != 0; rest &= rest - 1) {
      const int v = std::countr_zero(rest);
      const AtomSet s = succ[v] & core;
      const AtomSet rest_of_s = s & (s - 1);  // three or more bits: s minus its lowest bit is two or more
      if ((rest_of_s & (rest_of_s - 1)) != 0) branch |= bit(v);
    }
    for (AtomSet rest = branch; rest != 0; rest &= rest - 1)
      if ((succ[std::countr_zero(rest)] & branch) == 0) return true;
    return false;
  }

  // The atoms of `core` that lie on a cycle, for a core whose bonds are all listed at both ends. Every ring
  // lies in them, and a simple path that leaves them crosses a bond no other path replaces (a bridge), which
  // it cannot cross back; so, like the core, they may stand in for the graph in every search for rings, and
  // the links between ring systems drop out. A breadth-first tree of each piece: every bond outside the
  // tree closes a cycle with the tree paths from its two ends up to where they meet, and the atoms of those
  // cycles are the atoms on a cycle.
  AtomSet on_cycles(AtomSet core) const {
    std::array<std::uint8_t, MaxAtoms + 1> parent, depth;  // set for the atoms seen; parent 0: a root
    AtomSet seen = 0, expanded = 0, cyclic = 0;
    for (AtomSet roots = core; roots != 0; roots &= ~seen) {
      const int r = std::countr_zero(roots);
      parent[r] = 0;
      depth[r] = 0;
      seen |= bit(r);
      AtomSet level = bit(r);
      for (int d = 1; level != 0; ++d) {
        AtomSet next = 0;
        for (AtomSet rest = level; rest != 0; rest &= rest - 1) {
          const int v = std::countr_zero(rest);
          const AtomSet partners = succ[v] & core;
          const AtomSet kids = partners & ~seen;
          seen |= kids;
          next |= kids;
          for (AtomSet k = kids; k != 0; k &= k - 1) {
            const int c = std::countr_zero(k);
            parent[c] = static_cast<std::uint8_t>(v);
            depth[c] = static_cast<std::uint8_t>(d);
          }
          // Each bond outside the tree once: from the second of its ends to be expanded.
          for (AtomSet closing = partners & expanded & ~bit(parent[v]); closing != 0; closing &= closing - 1) {
            int a = v, b = std::countr_zero(closing);
            while (a != b) {
              if (depth[a] >= depth[b]) {
                cyclic |= bit(a);
                a = parent[a];
              } else {
                cyclic |= bit(b);
                b = parent[b];
              }
            }
            cyclic |= bit(a);
          }
          expanded |= bit(v);
        }
        level = next;
      }
    }
    return cyclic;
  }

  // The piece of `core` that holds atom a: the core atoms joined to it by bonds taken both ways.
  AtomSet piece(AtomSet core, int a) const {
    AtomSet reached = bit(a), front = reached;
    while (front != 0) {
      AtomSet next = 0;
      for (AtomSet rest = front; rest != 0; rest &= rest - 1) {
        const int v = std::countr_zero(rest);
        next |= succ[v] | pred[v];
      }
      front = next & core & ~reached;
      reached |= front;
    }
    return reached;
  }

  // The atoms of the pieces of `core` that are one plain cycle: every atom of the piece lists exactly two
  // partners in the core and is listed by exactly those two. Such a piece holds one ring, and the walk from
  // any of its atoms closes that ring and nothing else.
  AtomSet plain_cycles(AtomSet core) const {
    AtomSet plain = 0;
    for (AtomSet rest = core; rest != 0; rest &= rest - 1) {
      const int v = std::countr_zero(rest);
      const AtomSet s = succ[v] & core;
      // exactly two bits: s minus its lowest bit is one bit
      const AtomSet rest_of_s = s & (s - 1);
      if (s == (pred[v] & core) && rest_of_s != 0 && (rest_of_s & (rest_of_s - 1)) == 0) plain |= bit(v);
    }
    AtomSet cycles = 0;
    for (AtomSet left = core; left != 0;) {
      const AtomSet p = piece(core, std::countr_zero(left));
      left &= ~p;
      if ((p & ~plain) == 0) cycles |= p;
    }
    return cycles;
  }

  // The ring of the plain cycle through `start` as the walk from `start` records it: from the start atom
  // towards its first partner in slot order that lies in the core, round to the start again; the unused tail
  // of the atom list zeroed.
  void write_cycle(AtomSet core, int start, RingType& ring) const {
    std::array<std::uint8_t, 64> at{};
    int size = 0, prev = start, cur = 0;
    for (int i = 0; i < deg[start]; ++i)
      if ((core & bit(out[start][i])) != 0) {
        cur = out[start][i];
        break;
      }
    at[size++] = static_cast<std::uint8_t>(start);
    while (cur != start) {
      at[size++] = static_cast<std::uint8_t>(cur);
      const int next = std::countr_zero(succ[cur] & core & ~bit(prev));
      prev = cur;
      cur = next;
    }
    ring.RingSize = static_cast<std::uint8_t>(size);
    ring.AtList.items = at;
  }
};

// The rings one walk keeps, in the order it closed them: atoms in ring order with the unused tail zeroed (as
// a fresh ring record has it), and the same atoms as a set. Only entries 0..count-1 are ever written or read,
// so making the list costs nothing.
struct WalkRings {
  int count = 0;
  std::array<std::uint8_t, MaxRings> size;
  std::array<AtomSet, MaxRings> atoms;
  std::array<std::array<std::uint8_t, 64>, MaxRings> at;

  // Some ring of the list holds every atom of `ring`: for rings of equal size, the same ring.
  bool holds(AtomSet ring) const {
    for (int r = 0; r < count; ++r)
      if ((ring & ~atoms[r]) == 0) return true;
    return false;
  }

  void write(int r, RingType& ring) const {
    ring.RingSize = size[r];
    ring.AtList.items = at[r];
  }
};

// Walk state of one search for the smallest rings through `start`.
class ShortestRingWalk {
 public:
  // `core` is the ring core of the graph (RingGraph::ring_core), or its atoms on a cycle (RingGraph::on_cycles).
  ShortestRingWalk(const RingGraph& g, AtomSet core, int start, WalkRings& out)
      : g_(g), core_(core), start_(start), out_(out) {}

  int run() {
    out_.count = 0;
    if ((core_ & bit(start_)) == 0) return 0;
    target_ = smallest_ring_size();
    if (target_ == 0) return 0;  // in no ring: the walk would close nothing
    distances_to_start();
    visit(start_);  // target is at least 3, so the start atom has slack 2 or more
    return out_.count;
  }

 private:
  // Size of the smallest ring through the start atom (0 when it lies in none). A ring leaves the start atom
  // to a partner a, runs without touching the start atom to an atom x that lists the start atom, and has at
  // least three atoms. Bond lists are read one way, as the walk reads them. Level d of the breadth-first
  // search from a holds the atoms d bonds away; the first level that meets an atom listing the start atom
  // gives this partner's smallest ring, d + 2 atoms.
  int smallest_ring_size() const {
    const AtomSet closing = g_.pred[start_] & core_;
    int best = 0;
    for (int i = 0; i < g_.deg[start_]; ++i) {
      const int a = g_.out[start_][i];
      if ((core_ & bit(a)) == 0) continue;  // a chain: no ring leaves the start atom this way
      AtomSet seen = ~core_ | bit(start_) | bit(a), level = bit(a);
      for (int d = 1; best == 0 || d + 2 < best; ++d) {  // a level that can no longer beat best is not built
        AtomSet next = 0;
        for (AtomSet rest = level; rest != 0; rest &= rest - 1) next |= g_.succ[std::countr_zero(rest)];
        next &= ~seen;
        if (next == 0) break;
        if ((next & closing) != 0) {
          best = d + 2;
          break;
        }
        seen |= next;
        level = next;
      }
    }
    return best;
  }

  // within_[k]: the atoms at most k bonds from the start atom, following bond lists in their own direction.
  // A walk of len atoms reaches at most target atoms (every branch it enters can still close a ring of the
  // smallest size), so it asks only for k = target - len below target.
  void distances_to_start() {
    AtomSet reached = bit(start_), level = reached;
    within_[0] = reached;
    for (int k = 1; k < target_; ++k) {
      AtomSet next = 0;
      for (AtomSet rest = level; rest != 0; rest &= rest - 1) next |= g_.pred[std::countr_zero(rest)];
      level = next & core_ & ~reached;
      reached |= level;
      within_[k] = reached;
    }
  }

  // Walks on from the path path_[1..len_] + cur. A branch from a path of len atoms through b closes rings of
  // at least len + (bonds from b back to the start) atoms; it is worth walking only while that can still be
  // the smallest size, so the walk never grows past target atoms, and since no ring through the start is
  // smaller than target, a path closes only when it has exactly target atoms. Two consequences keep the
  // walk short: an atom reached with atoms still to go never closes a ring itself, and an atom one bond
  // before the last (slack 1) closes a ring through each partner it may still enter, because those are the
  // partners that list the start atom; those rings are recorded here, in slot order, without a call each.
  // A partner listed twice (in a broken list) is walked once: the second walk could only find the same rings.
  void visit(int cur) {
    path_[++len_] = static_cast<std::uint8_t>(cur);
    on_path_ |= bit(cur);
    const int slack = target_ - len_;  // at least 1: see the caller
    AtomSet next = g_.succ[cur] & within_[slack] & ~on_path_;
    if (slack == 1) {
      for (int i = 0; next != 0; ++i) {  // the partners in slot order
        const int b = g_.out[cur][i];
        if ((next & bit(b)) == 0) continue;
        next &= ~bit(b);
        path_[len_ + 1] = static_cast<std::uint8_t>(b);
        record(len_ + 1, on_path_ | bit(b));
      }
    } else if (next != 0 && (next & (next - 1)) == 0) {  // one way on, the common case deep in the walk
      // (has_single_bit, written out: without POPCNT it becomes a library call)
      visit(std::countr_zero(next));
    } else {
      for (int i = 0; next != 0; ++i) {  // the partners in slot order
        const int b = g_.out[cur][i];
        if ((next & bit(b)) == 0) continue;
        next &= ~bit(b);
        visit(b);
      }
    }
    --len_;
    on_path_ &= ~bit(cur);
  }

  // Keeps the ring path_[1..size] (atoms `ring`) unless the list holds it already. Every ring the walk
  // closes has the smallest size, so the list only grows.
  void record(int size, AtomSet ring) {
    if (out_.holds(ring)) return;  // met before, the other way round
    if (out_.count == MaxRings) return;  // a full list keeps the rings it has; the caller sees MaxRings
    const int slot = out_.count++;
    out_.size[slot] = static_cast<std::uint8_t>(size);
    out_.atoms[slot] = ring;
    std::array<std::uint8_t, 64>& at = out_.at[slot];
    std::memcpy(at.data(), &path_[1], static_cast<std::size_t>(size));
    std::memset(at.data() + size, 0, at.size() - static_cast<std::size_t>(size));
  }

  const RingGraph& g_;
  const AtomSet core_;
  const int start_;
  WalkRings& out_;
  int target_ = 0;
  int len_ = 0;
  std::array<std::uint8_t, 65> path_;  // path_[1..len_] are set
  AtomSet on_path_ = 0;
  std::array<AtomSet, MaxAtoms + 1> within_;  // entries 0..target_-1 are set
};

// The one ring the walk from `a` would find, worked out without the walk; 0 when that cannot be shown (the
// walk then runs), -1 when `a` lies in no ring (the walk would find none), else the ring's size, its atoms as
// a set (`ring`) and in the walk's order (`at`, the tail zeroed). It applies when `a` has two partners u and w in the core, bonds in the core are listed at both
// ends, and one shortest path joins u and w without passing `a`: the walk's rings are `a` with each such path,
// so there is one, and the walk records it from `a` towards whichever of u and w comes first in a's slots.
// The path is unique when every distance from u along it is taken by one atom only: going back from w, the
// next atom of a shortest path is a partner one step nearer to u, and there must be exactly one at each step.
int one_shortest_ring(const RingGraph& g, AtomSet core, int a, AtomSet& ring, std::array<std::uint8_t, 64>& at) {
  const AtomSet partners = g.succ[a] & core;
  const AtomSet second = partners & (partners - 1);
  if (second == 0 || (second & (second - 1)) != 0) return 0;  // not exactly two partners
  const int u = std::countr_zero(partners), w = std::countr_zero(second);
  const AtomSet allowed = core & ~bit(a);
  // Breadth-first levels from u until w: level[k] holds the atoms k bonds from u.
  std::array<AtomSet, MaxAtoms + 1> level;
  level[0] = bit(u);
  AtomSet seen = bit(u);
  int d = 0;
  while ((level[d] & bit(w)) == 0) {
    AtomSet next = 0;
    for (AtomSet rest = level[d]; rest != 0; rest &= rest - 1) next |= g.succ[std::countr_zero(rest)];
    next &= allowed & ~seen;
    if (next == 0) return -1;  // u and w are joined only through a: a lies in no ring
    level[++d] = next;
    seen |= next;
  }
  // The path from w back to u: path[0] = w, path[d] = u.
  std::array<std::uint8_t, MaxAtoms + 1> path;
  path[0] = static_cast<std::uint8_t>(w);
  ring = bit(a) | bit(w);
  int on = w;
  for (int k = d - 1; k >= 0; --k) {
    const AtomSet step = g.succ[on] & level[k];
    if (step == 0 || (step & (step - 1)) != 0) return 0;  // two shortest paths (or none)
    ring |= step;
    on = std::countr_zero(step);
    path[static_cast<std::size_t>(d - k)] = static_cast<std::uint8_t>(on);
  }
  bool w_first = false;
  for (int i = 0; i < g.deg[a]; ++i) {
    const int p = g.out[a][i];
    if (p == u || p == w) {
      w_first = p == w;
      break;
    }
  }
  at.fill(0);
  at[0] = static_cast<std::uint8_t>(a);
  for (int i = 0; i <= d; ++i) at[static_cast<std::size_t>(i + 1)] = path[static_cast<std::size_t>(w_first ? i : d - i)];
  return d + 2;
}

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
  if (valid_atom(AtomIx)) {
    const RingGraph g(FAtomEntries, FNumValidAtoms);
    WalkRings found;
    ShortestRingWalk(g, g.ring_core(), AtomIx, found).run();
    for (int r = 0; r < found.count; ++r) found.write(r, RingList.RList[r + 1]);
    RingList.NrOfRings = found.count;
  }
  // The walk keeps its path marks to itself; AtFlag is the search's scratch and is left 0.
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].AtFlag = 0;
  return RingList.NrOfRings;
}

std::int32_t TCTab::FindSSSR(RingListType& RingList) {
  ring_set(RingList);
  for (int i = 1; i <= FNumValidAtoms; ++i) FAtomEntries[i].AtFlag = 0;
  return RingList.NrOfRings;
}

std::int32_t TCTab::ring_set(RingListType& RingList) const {
  RingList.NrOfRings = 0;
  const RingGraph g(FAtomEntries, FNumValidAtoms);
  // Atoms with three or more bonds (every occupied slot counts) can lie in further rings and are searched from
  // themselves; the others are done once a ring of the set holds them. Atoms outside the ring core have no
  // ring to give.
  AtomSet core = g.ring_core();
  // Every bond inside the core listed at both of its ends: the walk then follows bonds as an undirected
  // graph, and one_shortest_ring may stand in for it.
  bool symmetric = true;
  for (AtomSet rest = core; rest != 0 && symmetric; rest &= rest - 1) {
    const int v = std::countr_zero(rest);
    symmetric = (g.succ[v] & core) == (g.pred[v] & core);
  }
  // The links between ring systems leave the core too: what stays is the ring atoms, each ring system apart
  // (a single ring then often is a plain cycle), and a ring atom next to a link has one partner fewer.
  if (symmetric && g.may_hold_links(core)) core = g.on_cycles(core);
  AtomSet done = ~core;
  const AtomSet cycles = g.plain_cycles(core);
  std::array<AtomSet, MaxRings> kept;  // the atoms of RingList.RList[1..NrOfRings]
  WalkRings found;
  for (int a = 1; a <= FNumValidAtoms; ++a) {
    if ((done & bit(a)) != 0) continue;
    if ((cycles & bit(a)) != 0) {
      // The first atom of a piece that is one plain cycle: its one ring, as the walk from here would give it;
      // the walks from its other atoms could only meet it again.
      const AtomSet piece = g.piece(core, a);
      done |= piece;
      if (RingList.NrOfRings < MaxRings) {
        kept[RingList.NrOfRings] = piece;
        g.write_cycle(core, a, RingList.RList[++RingList.NrOfRings]);
      }
      continue;
    }
    if (symmetric) {
      AtomSet ring = 0;
      std::array<std::uint8_t, 64> at;
      const int size = one_shortest_ring(g, core, a, ring, at);
      if (size < 0) continue;  // a link between ring systems
      if (size > 0) {  // what the walk below does with its one ring
        bool known = false;
        for (int k = 0; k < RingList.NrOfRings && !known; ++k) known = (ring & ~kept[k]) == 0;
        if (known) continue;
        if (RingList.NrOfRings < MaxRings) {
          kept[RingList.NrOfRings] = ring;
          RingType& entry = RingList.RList[++RingList.NrOfRings];
          entry.RingSize = static_cast<std::uint8_t>(size);
          entry.AtList.items = at;
        }
        done |= ring & g.few_bonds;
        continue;
      }
    }
    ShortestRingWalk(g, core, a, found).run();
    for (int r = 0; r < found.count; ++r) {
      const AtomSet ring = found.atoms[r];
      bool known = false;
      for (int k = 0; k < RingList.NrOfRings && !known; ++k) known = (ring & ~kept[k]) == 0;
      if (known) continue;
      if (RingList.NrOfRings < MaxRings) {
        kept[RingList.NrOfRings] = ring;
        found.write(r, RingList.RList[++RingList.NrOfRings]);
      }
      done |= ring & g.few_bonds;
    }
  }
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
