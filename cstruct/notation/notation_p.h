// Line notations: what the SMILES reader, the SMILES writer and the canonical ranking share. Not part of the
// library's interface.
#pragma once

#include <array>
#include <cstdint>

#include "cstruct/QEN_cstruct.h"

namespace qen::detail {

//! A set of atoms as one 64-bit word: bit a stands for atom a (0..63).
using AtomBits = std::uint64_t;

//! Valence electrons of a main-group element (groups 1, 2 and 13..18); -1 for the transition metals, the
//! lanthanides and the actinides, whose electrons no simple count describes.
int valence_electrons(int z);

//! Whether the element may be written without brackets (B C N O P S F Cl Br I).
bool organic_subset(int z);

//! Whether the element may be written as an aromatic (lowercase) atom: b c n o p s, and in brackets as se te.
bool aromatic_symbol(int z);

//! The hydrogens a SMILES reader gives an atom of the organic subset written without brackets: the smallest
//! normal valence of the element (B 3; C 4; N 3, 5; O 2; P 3, 5; S 2, 4, 6; halogens 1) that holds the bond
//! order sum, less that sum; none when the sum exceeds every normal valence. An aromatic (lowercase) atom
//! keeps one valence for its share of the ring's pi bonds unless it has a double or triple bond of its own.
int implied_hydrogens(int z, int bond_order_sum, bool aromatic, bool has_pi_bond);

//! The bonds of a graph (adjacency as atom sets, atoms 0..63) that lie in a ring, i.e. that are no bridge:
//! bit b of ring[a] set when the bond a-b lies in a ring.
void ring_bonds(int first, int last, const std::array<AtomBits, 64>& adj, std::array<AtomBits, 64>& ring);

//! A maximum matching of a graph on vertices 0..n-1 (n <= 64; Edmonds' blossom algorithm, since fused
//! five-membered rings make the graph non-bipartite): match[v] is v's partner or -1. True when every vertex
//! of `want` has a partner, i.e. the double bonds of a Kekule form were found.
bool perfect_matching(int n, const std::array<AtomBits, 64>& adj, AtomBits want, std::array<int, 64>& match);

//! The graph the canonical ranking works on: atoms 1..n, those with `present` set take part; each with an
//! invariant (atoms with a smaller invariant rank lower) and its partners with a bond code each.
struct RankGraph {
  int n = 0;
  std::array<bool, 64> present{};
  std::array<std::uint64_t, 64> invariant{};
  std::array<std::uint8_t, 64> degree{};
  std::array<std::array<std::uint8_t, MaxAtoms>, 64> partner{};
  std::array<std::array<std::uint8_t, MaxAtoms>, 64> code{};
};

//! Canonical ranks: rank[a] 0..m-1 for the m present atoms, all different, and the same for every numbering
//! of the same graph. Classes of equal atoms are refined by their neighbours' classes until they stop
//! splitting; a class that is still shared is split by taking one of its atoms first, and refinement goes on,
//! so symmetric atoms, which refinement cannot tell apart, lead to one and the same string whichever is taken.
void canonical_ranks(const RankGraph& g, std::array<std::uint8_t, 64>& rank);

}  // namespace qen::detail
