// Formula search by mass: every count combination between a lower and an upper bound formula, in odometer
// order (the last position fastest, each position counting down from its upper bound), tested against a
// nominal or an exact target mass and optionally an organic plausibility rule.
//
// The search visits only what can match, yet reports exactly what a combination-by-combination enumeration
// reports, in the same order and with the same counters between calls:
//  - the mass of a combination is accumulated in position order; the partial sums of the leading positions
//    are kept and reused (also from one call to the next), so each sum is bit for bit the one a full pass over
//    all positions gives;
//  - all weights are non-negative, so the mass grows with every count. A leading part whose lightest
//    completion is too heavy, or whose heaviest completion is too light, is skipped whole;
//  - for the trailing positions the sums they can add are listed once per search (as far as the lists stay
//    small), so a leading part that no completion brings onto the target is skipped as well;
//  - in the last position the counts that hit the target are found directly instead of one by one.
// Skipping uses a window widened by far more than any rounding of a sum of 20 terms; the match itself is
// decided by the plain test on the plain sum.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

constexpr int kMax = MaxFormulaEntries;
using Counts = Array1<std::int32_t, kMax>;

// Work allowed for listing the sums of trailing positions, per position.
constexpr std::size_t kListLimit = std::size_t{1} << 15;      // exact sums, which are sorted
constexpr std::size_t kNominalWork = std::size_t{1} << 20;    // nominal sums, which are flagged
constexpr std::int64_t kNominalSumLimit = std::int64_t{1} << 18;
constexpr std::int64_t kLastCountLimit = 4096;
constexpr std::size_t kSaturatedCount = std::size_t{1} << 40;

// Nominal masses: integer sums. The sums a tail can add are kept as a table of flags, and from them, for
// every amount still missing before a position, the counts of that position that leave an amount its tail
// can add: the search then moves straight to the next such count.
struct NominalMode {
  using Sum = std::int64_t;
  Sum target = 0;
  Sum w[kMax + 1] = {};
  std::vector<std::uint8_t> tail[kMax + 1];  // tail[k][s]: positions k+1..L can add exactly s
  // choice[k]: for each missing amount 0..choice_top[k], a bit set over the counts lo..hi of position k
  std::vector<std::uint64_t> choice[kMax + 1];
  Sum choice_top[kMax + 1] = {};
  int choice_words[kMax + 1] = {};
  std::vector<std::int16_t> last_count;  // for each amount the last position can add: its count, or -1

  bool matches(Sum s) const { return s == target; }
  bool not_above(Sum s) const { return s <= target; }
  bool not_below(Sum s) const { return s >= target; }
  Sum upper() const { return target; }
  Sum lower() const { return target; }
  bool reachable(Sum prefix, int k) const {
    if (tail[k].empty()) return true;
    const Sum need = target - prefix;
    return need >= 0 && need < static_cast<Sum>(tail[k].size()) && tail[k][static_cast<std::size_t>(need)] != 0;
  }

  bool has_choice(int k) const { return !choice[k].empty(); }
  // The largest count x of position k, lo <= x <= cur, after which the tail can still hit the target;
  // false when there is none.
  bool best_choice(int k, Sum before, std::int32_t lo, std::int32_t cur, std::int32_t& x) const {
    const Sum missing = target - before;
    if (missing < 0 || missing > choice_top[k] || cur < lo) return false;
    const std::uint64_t* bits = &choice[k][static_cast<std::size_t>(missing) * choice_words[k]];
    int word = (cur - lo) / 64;
    std::uint64_t mask = ~std::uint64_t{0} >> (63 - (cur - lo) % 64);
    for (; word >= 0; --word, mask = ~std::uint64_t{0}) {
      if (const std::uint64_t b = bits[word] & mask) {
        x = lo + word * 64 + std::bit_width(b) - 1;
        return true;
      }
    }
    return false;
  }

  void list_tails(int L, const std::int32_t* lo, const std::int32_t* hi, const std::size_t* visits) {
    if (w[L] > 0 && w[L] * hi[L] < kLastCountLimit) {
      last_count.assign(static_cast<std::size_t>(w[L] * hi[L]) + 1, -1);
      for (std::int32_t c = lo[L]; c <= hi[L]; ++c)
        last_count[static_cast<std::size_t>(w[L] * c)] = static_cast<std::int16_t>(c);
    }
    std::vector<Sum> sums{0};  // distinct sums of positions k+1..L
    for (int k = L - 1; k >= 1; --k) {
      const std::int64_t range = hi[k + 1] - lo[k + 1] + 1;
      const Sum top = sums.back() + w[k + 1] * hi[k + 1];
      const std::size_t work = sums.size() * static_cast<std::size_t>(range);
      if (work > kNominalWork || work > visits[k] || top >= kNominalSumLimit) return;
      std::vector<std::uint8_t> flags(static_cast<std::size_t>(top) + 1, 0);
      for (std::int32_t c = lo[k + 1]; c <= hi[k + 1]; ++c)
        for (Sum s : sums) flags[static_cast<std::size_t>(s + w[k + 1] * c)] = 1;
      sums.clear();
      for (std::size_t s = 0; s < flags.size(); ++s)
        if (flags[s]) sums.push_back(static_cast<Sum>(s));
      tail[k] = std::move(flags);
      // The counts worth listing only where the position is reached more often than its tail has sums.
      if (sums.size() * static_cast<std::size_t>(hi[k] - lo[k] + 1) <= visits[k]) list_choices(k, lo[k], hi[k]);
    }
  }

  void list_choices(int k, std::int32_t lo, std::int32_t hi) {
    const int words = (hi - lo) / 64 + 1;
    const Sum top = static_cast<Sum>(tail[k].size()) - 1 + w[k] * hi;
    if (static_cast<std::size_t>(top + 1) * static_cast<std::size_t>(hi - lo + 1) > kNominalWork) return;
    std::vector<std::uint64_t> bits(static_cast<std::size_t>(top + 1) * words, 0);
    for (std::size_t s = 0; s < tail[k].size(); ++s) {
      if (!tail[k][s]) continue;
      for (std::int32_t c = lo; c <= hi; ++c) {
        const auto missing = static_cast<std::size_t>(static_cast<Sum>(s) + w[k] * c);
        bits[missing * words + (c - lo) / 64] |= std::uint64_t{1} << ((c - lo) % 64);
      }
    }
    choice[k] = std::move(bits);
    choice_top[k] = top;
    choice_words[k] = words;
  }
};

// Exact masses: floating-point sums; the sums a tail can add are kept sorted.
struct ExactMode {
  using Sum = double;
  double mass = 0, tol = 0;
  double wide_upper = 0, wide_lower = 0;  // the target window widened against rounding
  Sum w[kMax + 1] = {};
  std::vector<double> tail[kMax + 1];
  bool has_tail[kMax + 1] = {};

  bool matches(Sum s) const { return std::fabs(s - mass) < tol; }
  bool not_above(Sum s) const { return s - mass < tol; }
  bool not_below(Sum s) const { return s - mass > -tol; }
  Sum upper() const { return wide_upper; }
  Sum lower() const { return wide_lower; }
  bool has_choice(int) const { return false; }
  bool best_choice(int, Sum, std::int32_t, std::int32_t, std::int32_t&) const { return false; }
  bool reachable(Sum prefix, int k) const {
    if (!has_tail[k]) return true;
    auto it = std::lower_bound(tail[k].begin(), tail[k].end(), wide_lower - prefix);
    return it != tail[k].end() && *it <= wide_upper - prefix;
  }

  void list_tails(int L, const std::int32_t* lo, const std::int32_t* hi, const std::size_t* visits) {
    std::vector<double> sums{0.0};
    for (int k = L - 1; k >= 1; --k) {
      const auto range = static_cast<std::size_t>(hi[k + 1] - lo[k + 1] + 1);
      if (sums.size() * range > kListLimit || sums.size() * range > visits[k]) return;
      std::vector<double> next;
      next.reserve(sums.size() * range);
      for (std::int32_t c = lo[k + 1]; c <= hi[k + 1]; ++c)
        for (double s : sums) next.push_back(s + w[k + 1] * c);
      std::sort(next.begin(), next.end());
      next.erase(std::unique(next.begin(), next.end()), next.end());
      tail[k] = next;
      has_tail[k] = true;
      sums = std::move(next);
    }
  }
};

// The largest count x in lo..hi for which ok(x) holds, where ok holds for all counts up to some limit and
// for none above it; lo - 1 when it holds for none. The guess is only a starting point: ok settles it.
template <class Ok>
std::int32_t largest_ok(std::int32_t lo, std::int32_t hi, double guess, Ok ok) {
  std::int32_t x = hi;
  if (std::isfinite(guess)) x = static_cast<std::int32_t>(std::clamp(std::floor(guess), double(lo) - 1, double(hi)));
  while (x < hi && ok(x + 1)) ++x;
  while (x >= lo && !ok(x)) --x;
  return x;
}

// One search in one mode: bounds, weights, the trailing sums, and the partial sums of the current counts.
template <class Mode>
struct Search {
  using Sum = typename Mode::Sum;
  Mode mode;
  int L = 0;
  std::int32_t lo[kMax + 1] = {}, hi[kMax + 1] = {};
  Sum min_rest[kMax + 1] = {}, max_rest[kMax + 1] = {};  // lightest and heaviest completion after position k
  Sum prefix[kMax + 1] = {};                             // prefix[k]: sum of positions 1..k, valid below level
  int level = 1;                                         // first position whose partial sum is out of date

  void prepare() {
    min_rest[L] = max_rest[L] = 0;
    for (int k = L - 1; k >= 0; --k) {
      min_rest[k] = min_rest[k + 1] + mode.w[k + 1] * lo[k + 1];
      max_rest[k] = max_rest[k + 1] + mode.w[k + 1] * hi[k + 1];
    }
    // A list for the tail after position k pays when its making costs less than the checks of that position
    // it can spare: at most one per combination of positions 1..k.
    std::size_t visits[kMax + 1] = {};
    std::size_t combinations = 1;
    for (int k = 1; k <= L; ++k) {
      combinations = std::min<std::size_t>(combinations * static_cast<std::size_t>(hi[k] - lo[k] + 1), kSaturatedCount);
      visits[k] = combinations;
    }
    mode.list_tails(L, lo, hi, visits);
  }

  Sum add(Sum before, int k, std::int32_t count) const { return before + mode.w[k] * count; }
  bool too_heavy(Sum p, int k) const { return p + min_rest[k] > mode.upper(); }
  bool too_light(Sum p, int k) const { return p + max_rest[k] < mode.lower(); }

  // Moves past every combination that shares positions 1..j with the current one: positions after j go back
  // to their upper bounds and position j steps down, carrying to the left. Returns false when the enumeration
  // is exhausted (every counter is then at its upper bound). The partial sums from the changed position on
  // are out of date.
  bool step_after(Counts& c, int j) {
    for (int i = j + 1; i <= L; ++i) c[i] = hi[i];
    while (j >= 1) {
      if (--c[j] >= lo[j]) {
        level = j;
        return true;
      }
      c[j] = hi[j];
      --j;
    }
    level = 1;
    return false;
  }

  // The first matching combination from the current counts on (inclusive). True: the counts stand on it.
  // False: the enumeration is exhausted and every counter is back at its upper bound.
  template <class Plausible>
  bool next_match(Counts& c, bool check_plausibility, Plausible plausible) {
    while (true) {
      bool moved = false;
      for (int k = level; k < L; ++k) {
        if (mode.has_choice(k)) {
          std::int32_t x = 0;
          if (!mode.best_choice(k, prefix[k - 1], lo[k], c[k], x)) {
            if (!step_after(c, k - 1)) return false;
            moved = true;
            break;
          }
          if (x < c[k]) {
            c[k] = x;
            for (int i = k + 1; i <= L; ++i) c[i] = hi[i];
          }
          prefix[k] = add(prefix[k - 1], k, x);
          level = k + 1;
          continue;
        }
        Sum p = add(prefix[k - 1], k, c[k]);
        if (too_heavy(p, k)) {
          // Lower counts of this position are lighter: go straight to the first that can still reach the target.
          const Sum before = prefix[k - 1];
          const double guess = mode.w[k] > 0 ? double(mode.upper() - before - min_rest[k]) / double(mode.w[k]) : -1.0;
          const std::int32_t x = largest_ok(lo[k], c[k] - 1, guess,
                                            [&](std::int32_t n) { return !too_heavy(add(before, k, n), k); });
          if (x < lo[k]) {
            if (!step_after(c, k - 1)) return false;
            moved = true;
            break;
          }
          c[k] = x;
          for (int i = k + 1; i <= L; ++i) c[i] = hi[i];
          p = add(before, k, x);
        }
        if (too_light(p, k)) {
          // Lower counts of this position are lighter still: this position's range is spent.
          if (!step_after(c, k - 1)) return false;
          moved = true;
          break;
        }
        if (!mode.reachable(p, k)) {  // no completion hits the target: next count of this position
          if (!step_after(c, k)) return false;
          moved = true;
          break;
        }
        prefix[k] = p;
        level = k + 1;
      }
      if (moved) continue;

      // The last position: the counts whose sum is not above the target form a run from the lower bound up,
      // those not below it a run from the upper bound down; the matches are where both runs meet.
      const Sum before = prefix[L - 1];
      if constexpr (std::is_integral_v<Sum>) {
        if (mode.w[L] > 0) {  // one count at most: looked up, or found by division
          const Sum missing = mode.target - before;
          Sum x = -1;
          if (!mode.last_count.empty()) {
            if (missing >= 0 && missing < static_cast<Sum>(mode.last_count.size()))
              x = mode.last_count[static_cast<std::size_t>(missing)];
          } else if (missing >= 0 && missing % mode.w[L] == 0) {
            x = missing / mode.w[L];
          }
          if (x >= lo[L] && x <= c[L]) {
            c[L] = static_cast<std::int32_t>(x);
            if (!check_plausibility || plausible()) return true;
          }
          if (!step_after(c, L - 1)) return false;
          continue;
        }
      }
      const double guess = mode.w[L] > 0 ? double(mode.upper() - before) / double(mode.w[L]) : double(c[L]);
      const std::int32_t top =
          largest_ok(lo[L], c[L], guess, [&](std::int32_t n) { return mode.not_above(add(before, L, n)); });
      for (std::int32_t x = top; x >= lo[L]; --x) {
        const Sum s = add(before, L, x);
        if (!mode.matches(s)) {
          if (!mode.not_below(s)) break;  // lighter counts stay below the target
          continue;
        }
        c[L] = x;
        if (!check_plausibility || plausible()) return true;
      }
      if (!step_after(c, L - 1)) return false;
    }
  }
};

template <class Mode>
void set_bounds(Search<Mode>& s, const TFormulaRec& low, const TFormulaRec& high) {
  s.L = high.FLeng;
  for (int k = 1; k <= s.L; ++k) {
    s.hi[k] = high.AtCnt[k];
    s.lo[k] = std::min<std::int32_t>(low.AtCnt[k], s.hi[k]);  // a lower bound above the upper stays there
  }
}

}  // namespace

namespace detail {
//! What a search keeps between calls: bounds, weights and trailing sums of the mode in use, and the partial
//! sums of the current counts. Made afresh by Init and by copying, and when the mode changes.
struct FormulaSearchCache {
  bool exact = false;
  Search<NominalMode> nominal;
  Search<ExactMode> exact_search;
};
}  // namespace detail

FormulaSearch::FormulaSearch() = default;
FormulaSearch::~FormulaSearch() = default;

// A copy shares no cache: the partial sums belong to one set of counters, so each copy rebuilds its own from
// the copied bounds and counters at its next find.
FormulaSearch::FormulaSearch(const FormulaSearch& Other)
    : FMassBForm(Other.FMassBForm),
      FTolBForm(Other.FTolBForm),
      FLowBForm(Other.FLowBForm),
      FHighBForm(Other.FHighBForm),
      FPermutCnt(Other.FPermutCnt),
      FMatchCnt(Other.FMatchCnt),
      FSearchAtEnd(Other.FSearchAtEnd) {}

FormulaSearch& FormulaSearch::operator=(const FormulaSearch& Other) {
  if (this == &Other) return *this;
  FMassBForm = Other.FMassBForm;
  FTolBForm = Other.FTolBForm;
  FLowBForm = Other.FLowBForm;
  FHighBForm = Other.FHighBForm;
  FPermutCnt = Other.FPermutCnt;
  FMatchCnt = Other.FMatchCnt;
  FSearchAtEnd = Other.FSearchAtEnd;
  FSearchCache.reset();
  return *this;
}

bool FormulaSearch::Init(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF) {
  FMassBForm = mass;
  FTolBForm = tol;
  FLowBForm = LowF;
  FHighBForm = HighF;
  FSearchCache.reset();
  FSearchAtEnd = false;
  FMatchCnt.fill(0);
  // A bound record without positions, or with more than the 20 a formula can hold, describes no search.
  if (HighF.FLeng < 1 || HighF.FLeng > MaxFormulaEntries) return false;
  for (int k = 1; k <= HighF.FLeng; ++k) FPermutCnt[k] = HighF.AtCnt[k];
  return true;
}

TFormulaRec FormulaSearch::Match() const {
  TFormulaRec rec;
  const int L = FHighBForm.FLeng;
  if (L < 1 || L > MaxFormulaEntries) return rec;
  rec.FLeng = L;
  for (int k = 1; k <= L; ++k) {
    rec.AtNum[k] = FHighBForm.AtNum[k];
    rec.AtWgt[k] = FHighBForm.AtWgt[k];
    rec.AtCnt[k] = static_cast<std::uint8_t>(FMatchCnt[k]);  // at most the upper bound, a byte
  }
  return rec;
}

bool FormulaSearch::FindNext(bool Exact, bool CheckPlausibility) {
  const int L = FHighBForm.FLeng;
  if (L < 1 || L > MaxFormulaEntries) return false;

  auto plausible = [&] {
    // Every position of an element counts; deuterium is hydrogen.
    std::int64_t h = 0, c = 0, n = 0, x = 0;
    for (int k = 1; k <= L; ++k) {
      switch (FHighBForm.AtNum[k]) {
        case 1: h += FPermutCnt[k]; break;
        case 6: c += FPermutCnt[k]; break;
        case 7: n += FPermutCnt[k]; break;
        case 9: case 17: case 35: case 53: x += FPermutCnt[k]; break;
        default: break;
      }
    }
    return h + x <= 2 * c + n + 2;
  };

  // A target that is no number, or a nominal target beyond the integers, matches nothing: as after a full
  // pass, the counters stand at their upper bounds.
  const bool hopeless = Exact ? !(std::isfinite(FMassBForm) && std::isfinite(FTolBForm))
                              : !(std::fabs(FMassBForm) <= 2147483647.0);
  if (FSearchAtEnd) {
    // The previous call matched the last combination and the counters wrapped to their upper bounds: this
    // call reports the end of the pass, as a pass whose last combination fails does. Without it a loop that
    // runs until a find fails would go round the same matches forever.
    FSearchAtEnd = false;
    return false;
  }
  if (hopeless) {
    for (int k = 1; k <= L; ++k) FPermutCnt[k] = FHighBForm.AtCnt[k];
    FSearchCache.reset();
    return false;
  }
  if (!FSearchCache || FSearchCache->exact != Exact) {
    auto cache = std::make_unique<detail::FormulaSearchCache>();
    cache->exact = Exact;
    if (Exact) {
      auto& s = cache->exact_search;
      set_bounds(s, FLowBForm, FHighBForm);
      s.mode.mass = FMassBForm;
      s.mode.tol = FTolBForm;
      for (int k = 1; k <= L; ++k) s.mode.w[k] = AtomExactMass(FHighBForm.AtNum[k], FHighBForm.AtWgt[k]);
      s.prepare();
      const double slack = 1e-9 * (s.max_rest[0] + std::fabs(FMassBForm) + std::fabs(FTolBForm) + 1.0);
      s.mode.wide_upper = FMassBForm + FTolBForm + slack;
      s.mode.wide_lower = FMassBForm - FTolBForm - slack;
    } else {
      auto& s = cache->nominal;
      set_bounds(s, FLowBForm, FHighBForm);
      s.mode.target = Round(FMassBForm);
      for (int k = 1; k <= L; ++k) s.mode.w[k] = FHighBForm.AtWgt[k];
      s.prepare();
    }
    FSearchCache = std::move(cache);
  }
  auto find = [&](auto& s) {
    if (!s.next_match(FPermutCnt, CheckPlausibility, plausible)) return false;
    FMatchCnt = FPermutCnt;
    FSearchAtEnd = !s.step_after(FPermutCnt, L);  // the next call goes on after this match
    return true;
  };
  return Exact ? find(FSearchCache->exact_search) : find(FSearchCache->nominal);
}

bool TMolForm::InitFindFormula(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF) {
  return FSearch.Init(mass, tol, LowF, HighF);
}

bool TMolForm::FindFormulaNominalMass(bool CheckPlausibility) { return FindFormula(false, CheckPlausibility); }

bool TMolForm::FindFormulaExactMass(bool CheckPlausibility) { return FindFormula(true, CheckPlausibility); }

// A match becomes the control's formula, every position an entry, count 0 included.
bool TMolForm::FindFormula(bool Exact, bool CheckPlausibility) {
  const int L = FSearch.HighBounds().FLeng;
  if (L < 1 || L > MaxFormulaEntries) return false;  // no search set up: nothing to repaint
  const bool found = FSearch.FindNext(Exact, CheckPlausibility);
  if (found) SetEntries(FSearch.Match());
  ShowIt();
  return found;
}

}  // namespace qen
