// Chemistry the modern depiction needs beyond the table: element colours, a Kekule form of aromatic bonds for
// the picture, and every match of a pattern.
#include <algorithm>
#include <array>
#include <bit>
#include <functional>

#include "chemgrph/depict_p.h"

namespace qen {

std::uint32_t ElementRgb(std::int32_t AtNum) {
  switch (AtNum) {
    case 1: case 6: return 0x000000;
    case 7: return 0x2040D8;             // N blue
    case 8: return 0xE01010;             // O red
    case 9: return 0x2E9E2E;             // F
    case 17: return 0x1F8F1F;            // Cl
    case 35: return 0x1E6E1E;            // Br
    case 53: return 0x1A5A3A;            // I: halogens green, darker down the group
    case 16: return 0xB08800;            // S yellow-brown
    case 34: return 0xA07000;            // Se
    case 15: return 0xF07800;            // P orange
    case 5: return 0xD06040;             // B salmon
    case 14: return 0x806040;            // Si
    case 2: case 10: case 18: case 36: case 54: case 86: return 0x308090;  // noble gases
    case 32: case 33: case 51: case 52: return 0x707040;                   // metalloids
    default: break;
  }
  if (AtNum < 1 || AtNum > 103) return 0x000000;
  return 0x4A6890;  // metals grey-blue
}

namespace detail {

namespace {

// How many bonds an element makes when neutral, for the Kekule search; 0: takes no double bond.
int neutral_valence(int z) {
  switch (z) {
    case 6: case 14: return 4;
    case 5: case 7: case 15: case 33: return 3;
    case 8: case 16: case 34: case 52: return 2;
    default: return 0;
  }
}

}  // namespace

std::vector<BondRec> collect_bonds(const TCTab& Tab) {
  std::vector<BondRec> bonds;
  std::array<std::uint64_t, MaxAtoms + 1> seen{};
  const int n = Tab.NAtoms();
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= MaxConn; ++k) {
      const int p = Tab.GetConnTo(i, k);
      if (p < 1 || p > n || p == i) continue;
      const int a = std::min(i, p), b = std::max(i, p);
      if (seen[a] >> b & 1u) continue;
      seen[a] |= std::uint64_t{1} << b;
      const int type = Tab.GetTypConn(i, k);
      if (type == 0) continue;
      bonds.push_back({a, b, type});
    }
  return bonds;
}

bool kekulize(const TCTab& Tab, std::vector<BondRec>& Bonds) {
  const int n = Tab.NAtoms();
  std::array<std::uint64_t, MaxAtoms + 1> aro{};  // aromatic partners of each atom
  std::array<int, MaxAtoms + 1> order_sum{}, aro_count{};
  bool any = false;
  for (const auto& b : Bonds) {
    if (b.Type == 4) {
      aro[b.A] |= std::uint64_t{1} << b.B;
      aro[b.B] |= std::uint64_t{1} << b.A;
      ++aro_count[b.A];
      ++aro_count[b.B];
      any = true;
    } else {
      const int o = b.Type <= 3 ? b.Type : 1;
      order_sum[b.A] += o;
      order_sum[b.B] += o;
    }
  }
  if (!any) return true;
  // 2: must take a double bond; 1: may (a nitrogen of two ring bonds: pyridine or pyrrole NH); 0: no.
  std::array<int, MaxAtoms + 1> want{};
  for (int i = 1; i <= n; ++i) {
    if (aro[i] == 0) continue;
    const int z = Tab.GetAtNum(i), c = Tab.GetCharge(i), v0 = neutral_valence(z);
    if (v0 == 0) continue;
    int v = v0;
    if (z == 6 || z == 14) v = 4 - std::abs(c);
    else v = v0 + c;
    const int free = v - order_sum[i] - aro_count[i];
    if (free <= 0) continue;
    const bool optional = (z == 7 || z == 15 || z == 33) && c == 0 && aro_count[i] == 2 && order_sum[i] == 0;
    want[i] = optional ? 1 : 2;
  }
  std::array<int, MaxAtoms + 1> mate{};
  long steps = 0;
  constexpr long kMaxSteps = 200000;
  // Depth-first: the unmatched atom that must take a double bond and has the fewest partners left goes first.
  std::function<bool()> solve = [&]() -> bool {
    if (++steps > kMaxSteps) return false;
    int best = 0, best_count = 99;
    for (int i = 1; i <= n; ++i) {
      if (want[i] != 2 || mate[i] != 0) continue;
      int count = 0;
      for (std::uint64_t m = aro[i]; m != 0; m &= m - 1) {
        const int j = std::countr_zero(m);
        if (want[j] != 0 && mate[j] == 0) ++count;
      }
      if (count < best_count) best = i, best_count = count;
      if (count == 0) return false;
    }
    if (best == 0) return true;
    for (std::uint64_t m = aro[best]; m != 0; m &= m - 1) {
      const int j = std::countr_zero(m);
      if (want[j] == 0 || mate[j] != 0) continue;
      mate[best] = j;
      mate[j] = best;
      if (solve()) return true;
      mate[best] = mate[j] = 0;
      if (steps > kMaxSteps) return false;
    }
    return false;
  };
  if (!solve()) return false;
  // Pairs of neighbouring atoms that may take a double bond and are both free (rare) take one.
  for (int i = 1; i <= n; ++i) {
    if (want[i] != 1 || mate[i] != 0) continue;
    for (std::uint64_t m = aro[i]; m != 0; m &= m - 1) {
      const int j = std::countr_zero(m);
      if (want[j] == 1 && mate[j] == 0) {
        mate[i] = j, mate[j] = i;
        break;
      }
    }
  }
  for (auto& b : Bonds)
    if (b.Type == 4) {
      b.Type = mate[b.A] == b.B ? 2 : 1;
      b.FromAromatic = true;
    }
  return true;
}

}  // namespace detail

std::uint64_t MatchedAtoms(const TCTab& Tab, const TCTab& Pattern, bool CompareBonds, bool Aromatic) {
  if (Pattern.NAtoms() == 0 || Tab.NAtoms() == 0) return 0;
  // The search gives one match at a time: after each, one of its atoms that no earlier match holds is taken
  // out of the table (its element cleared), and the search runs again, until nothing matches. Every atom of a
  // match that does not need a removed atom is so found.
  TCTab work(nullptr);
  work.CopyFrom(Tab);
  AromaticityType pattern_aromaticity;
  if (Aromatic) Pattern.PerceiveAromaticity(pattern_aromaticity);
  std::uint64_t all = 0;
  AtFlagType matched;
  for (int round = 0; round < MaxAtoms; ++round) {
    matched = AtFlagType{};
    const bool hit = Aromatic ? work.SearchSubStrucAromatic(Pattern, pattern_aromaticity, matched)
                              : work.SearchSubStruc(Pattern, matched, CompareBonds);
    if (!hit) break;
    std::uint64_t now = 0;
    for (int i = 1; i <= Tab.NAtoms(); ++i)
      if (matched[i] != 0) now |= std::uint64_t{1} << i;
    if (now == 0) break;
    const std::uint64_t fresh = now & ~all;
    all |= now;
    // Take out the new atom with the fewest bonds (the end of a chain blocks least of the other matches).
    const std::uint64_t pick_from = fresh != 0 ? fresh : now;
    int pick = 0, fewest = 99;
    for (std::uint64_t m = pick_from; m != 0; m &= m - 1) {
      const int i = std::countr_zero(m);
      if (work.GetNBonds(i) < fewest) pick = i, fewest = work.GetNBonds(i);
    }
    CTElem blocked = work.GetAtomEntries(pick);
    blocked.AtNum = 0;  // no element: matches no atom of a pattern
    work.SetAtomEntries(pick, blocked);
  }
  return all;
}

}  // namespace qen
