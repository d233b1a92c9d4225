// Formula search by mass: every count combination between a lower and an upper bound formula, in odometer
// order (the last position fastest, each position counting down from its upper bound), tested against a
// nominal or an exact target mass and optionally an organic plausibility rule.
//
// The search visits only what can match, yet reports exactly what a combination-by-combination enumeration
// reports, in the same order and with the same counters between calls:
//  - the mass of a combination is accumulated in position order; the partial sums of the leading positions
//    are kept and reused, so each sum is bit for bit the one a full pass over all positions gives;
//  - all weights are non-negative, so the mass grows with every count. A leading part whose lightest
//    completion is too heavy, or whose heaviest completion is too light, is skipped whole, and in the last
//    position the counts that hit the target are found directly instead of one by one.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

constexpr int kMax = MaxFormulaEntries;

// Positions, bounds and the odometer of one search, 1-based like the records they come from.
struct Odometer {
  int L = 0;
  std::int32_t lo[kMax + 1] = {}, hi[kMax + 1] = {};
  Array1<std::int32_t, kMax>& c;  // the current counts: the control's FPermutCnt

  // Moves past every combination that shares positions 1..j with the current one: positions after j go back
  // to their upper bounds and position j steps down, carrying to the left. Returns the leftmost position
  // that changed, or 0 when the enumeration is exhausted (every counter is then at its upper bound).
  int step_after(int j) {
    for (int i = j + 1; i <= L; ++i) c[i] = hi[i];
    while (j >= 1) {
      if (--c[j] >= lo[j]) return j;
      c[j] = hi[j];
      --j;
    }
    return 0;
  }
};

// Mass arithmetic of the two modes. Both give the sum of one position as prefix + weight x count, the
// same operations in the same order as a full pass, so that partial sums can be reused bit for bit.
struct NominalMode {
  using Sum = std::int64_t;
  Sum w[kMax + 1] = {};
  Sum min_rest[kMax + 1] = {}, max_rest[kMax + 1] = {};  // lightest and heaviest completion after position k
  Sum target = 0;

  Sum add(Sum prefix, int k, std::int32_t count) const { return prefix + w[k] * count; }
  bool matches(Sum s) const { return s == target; }
  bool not_above(Sum s) const { return s <= target; }
  bool not_below(Sum s) const { return s >= target; }
  bool too_heavy(Sum prefix, int k) const { return prefix + min_rest[k] > target; }
  bool too_light(Sum prefix, int k) const { return prefix + max_rest[k] < target; }
  double room(Sum prefix, int k) const { return static_cast<double>(target - prefix - min_rest[k]); }
  double room_leaf(Sum prefix) const { return static_cast<double>(target - prefix); }
};

struct ExactMode {
  using Sum = double;
  Sum w[kMax + 1] = {};
  Sum min_rest[kMax + 1] = {}, max_rest[kMax + 1] = {};
  double mass = 0, tol = 0;
  double upper = 0, lower = 0;  // the window widened by far more than any rounding of a sum of 20 terms

  Sum add(Sum prefix, int k, std::int32_t count) const { return prefix + w[k] * count; }
  bool matches(Sum s) const { return std::fabs(s - mass) < tol; }
  bool not_above(Sum s) const { return s - mass < tol; }
  bool not_below(Sum s) const { return s - mass > -tol; }
  bool too_heavy(Sum prefix, int k) const { return prefix + min_rest[k] > upper; }
  bool too_light(Sum prefix, int k) const { return prefix + max_rest[k] < lower; }
  double room(Sum prefix, int k) const { return upper - prefix - min_rest[k]; }
  double room_leaf(Sum prefix) const { return mass + tol - prefix; }
};

// The largest count x in lo..hi for which ok(x) holds, where ok holds for all counts up to some limit and
// for none above it; lo - 1 when it holds for none. The guess (a quotient) is only a starting point: the
// answer is settled by ok itself.
template <class Ok>
std::int32_t largest_ok(std::int32_t lo, std::int32_t hi, double guess, Ok ok) {
  std::int32_t x = hi;
  if (std::isfinite(guess)) x = static_cast<std::int32_t>(std::clamp(std::floor(guess), double(lo) - 1, double(hi)));
  while (x < hi && ok(x + 1)) ++x;
  while (x >= lo && !ok(x)) --x;
  return x;
}

bool plausible(const TFormulaRec& high, const Odometer& od) {
  // Every position of an element counts; deuterium is hydrogen.
  std::int64_t h = 0, c = 0, n = 0, x = 0;
  for (int k = 1; k <= od.L; ++k) {
    switch (high.AtNum[k]) {
      case 1: h += od.c[k]; break;
      case 6: c += od.c[k]; break;
      case 7: n += od.c[k]; break;
      case 9: case 17: case 35: case 53: x += od.c[k]; break;
      default: break;
    }
  }
  return h + x <= 2 * c + n + 2;
}

// Finds the first matching combination from the current counts on (inclusive). True: the counts stand on the
// match. False: the enumeration is exhausted and every counter is back at its upper bound.
template <class Mode>
bool next_match(const Mode& mode, Odometer& od, const TFormulaRec& high, bool check_plausibility) {
  using Sum = typename Mode::Sum;
  const int L = od.L;
  Sum prefix[kMax + 1] = {};
  int level = 1;  // first position whose partial sum is out of date
  while (true) {
    bool moved = false;
    for (int k = level; k < L && !moved; ++k) {
      Sum p = mode.add(prefix[k - 1], k, od.c[k]);
      if (mode.too_heavy(p, k)) {
        // Lower counts of this position are lighter: go straight to the first that can still reach the target.
        const Sum before = prefix[k - 1];
        const double guess = mode.w[k] > 0 ? mode.room(before, k) / static_cast<double>(mode.w[k]) : od.c[k] - 1.0;
        const std::int32_t x = largest_ok(od.lo[k], od.c[k] - 1, guess,
                                          [&](std::int32_t n) { return !mode.too_heavy(mode.add(before, k, n), k); });
        if (x < od.lo[k]) {
          level = od.step_after(k - 1);
          if (level == 0) return false;
          moved = true;
          break;
        }
        od.c[k] = x;
        for (int i = k + 1; i <= L; ++i) od.c[i] = od.hi[i];
        p = mode.add(before, k, x);
      }
      if (mode.too_light(p, k)) {
        // Lower counts of this position are lighter still: this position's range is spent.
        level = od.step_after(k - 1);
        if (level == 0) return false;
        moved = true;
        break;
      }
      prefix[k] = p;
    }
    if (moved) continue;

    // The last position: the counts whose sum is not above the target form a run from the lower bound up,
    // those not below it a run from the upper bound down; the matches are where both runs meet.
    const Sum before = prefix[L - 1];
    const double guess = mode.w[L] > 0 ? mode.room_leaf(before) / static_cast<double>(mode.w[L]) : od.c[L];
    const std::int32_t top = largest_ok(od.lo[L], od.c[L], guess,
                                        [&](std::int32_t n) { return mode.not_above(mode.add(before, L, n)); });
    for (std::int32_t x = top; x >= od.lo[L]; --x) {
      const Sum s = mode.add(before, L, x);
      if (!mode.matches(s)) {
        if (!mode.not_below(s)) break;  // lighter counts stay below the target
        continue;
      }
      od.c[L] = x;
      if (!check_plausibility || plausible(high, od)) return true;
    }
    level = od.step_after(L - 1);
    if (level == 0) return false;
  }
}

template <class Mode>
void fill_rests(Mode& mode, const Odometer& od) {
  mode.min_rest[od.L] = 0;
  mode.max_rest[od.L] = 0;
  for (int k = od.L - 1; k >= 0; --k) {
    mode.min_rest[k] = mode.min_rest[k + 1] + mode.w[k + 1] * od.lo[k + 1];
    mode.max_rest[k] = mode.max_rest[k + 1] + mode.w[k + 1] * od.hi[k + 1];
  }
}

}  // namespace

bool TMolForm::InitFindFormula(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF) {
  FMassBForm = mass;
  FTolBForm = tol;
  FLowBForm = LowF;
  FHighBForm = HighF;
  // A bound record without positions, or with more than the 20 a formula can hold, describes no search.
  if (HighF.FLeng < 1 || HighF.FLeng > MaxFormulaEntries) return false;
  for (int k = 1; k <= HighF.FLeng; ++k) FPermutCnt[k] = HighF.AtCnt[k];
  return true;
}

bool TMolForm::FindFormulaNominalMass(bool CheckPlausibility) { return FindFormula(false, CheckPlausibility); }

bool TMolForm::FindFormulaExactMass(bool CheckPlausibility) { return FindFormula(true, CheckPlausibility); }

bool TMolForm::FindFormula(bool Exact, bool CheckPlausibility) {
  const int L = FHighBForm.FLeng;
  if (L < 1 || L > MaxFormulaEntries) return false;

  Odometer od{L, {}, {}, FPermutCnt};
  for (int k = 1; k <= L; ++k) {
    od.hi[k] = FHighBForm.AtCnt[k];
    od.lo[k] = std::min<std::int32_t>(FLowBForm.AtCnt[k], od.hi[k]);  // a lower bound above the upper stays there
  }

  bool found = false;
  if (Exact) {
    ExactMode mode;
    if (std::isfinite(FMassBForm) && std::isfinite(FTolBForm)) {
      mode.mass = FMassBForm;
      mode.tol = FTolBForm;
      for (int k = 1; k <= L; ++k) mode.w[k] = ExactAtWeight(FHighBForm.AtNum[k]);
      fill_rests(mode, od);
      const double slack = 1e-9 * (mode.max_rest[0] + std::fabs(mode.mass) + std::fabs(mode.tol) + 1.0);
      mode.upper = mode.mass + mode.tol + slack;
      mode.lower = mode.mass - mode.tol - slack;
      found = next_match(mode, od, FHighBForm, CheckPlausibility);
    } else {
      od.step_after(0);  // nothing can match: as after a full pass, the counters stand at their upper bounds
    }
  } else {
    NominalMode mode;
    // A target beyond the integers matches nothing (and NaN is no number at all).
    if (std::fabs(FMassBForm) <= 2147483647.0) {
      mode.target = Round(FMassBForm);
      for (int k = 1; k <= L; ++k) mode.w[k] = FHighBForm.AtWgt[k];
      fill_rests(mode, od);
      found = next_match(mode, od, FHighBForm, CheckPlausibility);
    } else {
      od.step_after(0);
    }
  }

  if (found) {
    FBFLeng = L;
    for (int k = 1; k <= L; ++k) {
      FAtNum[k] = FHighBForm.AtNum[k];
      FAtWgt[k] = FHighBForm.AtWgt[k];
      FAtCnt[k] = static_cast<std::uint8_t>(FPermutCnt[k]);  // at most the upper bound, a byte
    }
    od.step_after(L);  // the next call goes on after this match
  }
  ShowIt();
  return found;
}

}  // namespace qen
