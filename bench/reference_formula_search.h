// The straightforward formula search by mass, kept as the yardstick of the library's search: it visits every
// combination of counts in odometer order and weighs each one with a full pass over all positions. The
// benchmark times the library against it, and the tests check that both give the same matches in the same
// order, with the same state between calls.
#pragma once

#include <cmath>
#include <cstdint>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_base.h"

namespace qen_bench {

class ReferenceFormulaSearch {
 public:
  //! As TMolForm::InitFindFormula: false when the upper bound record has no positions or more than 20.
  bool Init(double mass, double tol, const qen::TFormulaRec& low, const qen::TFormulaRec& high) {
    mass_ = mass;
    tol_ = tol;
    low_ = low;
    high_ = high;
    at_end_ = false;
    if (high.FLeng < 1 || high.FLeng > qen::MaxFormulaEntries) return false;
    for (int k = 1; k <= high.FLeng; ++k) cnt_[k] = high.AtCnt[k];
    return true;
  }

  //! The next match from the current counts on; its entries go to `match` (untouched when none is found).
  //! A match on the last combination makes the following call report the end of the pass.
  bool Find(bool exact, bool check_plausibility, qen::TFormulaRec& match) {
    const int L = high_.FLeng;
    if (L < 1 || L > qen::MaxFormulaEntries) return false;
    if (at_end_) {
      at_end_ = false;
      return false;
    }
    const bool integral = std::fabs(mass_) <= 2147483647.0;  // a larger target matches nothing
    const std::int64_t target = integral ? qen::Round(mass_) : 0;
    bool found = false, more = true;
    do {
      bool hit = false;
      if (exact) {
        double sum = 0.0;
        for (int k = 1; k <= L; ++k) sum = sum + qen::AtomExactMass(high_.AtNum[k], high_.AtWgt[k]) * cnt_[k];
        hit = std::fabs(sum - mass_) < tol_;
      } else {
        std::int64_t sum = 0;
        for (int k = 1; k <= L; ++k) sum += static_cast<std::int64_t>(high_.AtWgt[k]) * cnt_[k];
        hit = integral && sum == target;
      }
      if (hit && (!check_plausibility || plausible())) {
        match.FLeng = L;
        for (int k = 1; k <= L; ++k) {
          match.AtNum[k] = high_.AtNum[k];
          match.AtWgt[k] = high_.AtWgt[k];
          match.AtCnt[k] = static_cast<std::uint8_t>(cnt_[k]);
        }
        found = true;
      }
      more = step();
    } while (!found && more);
    at_end_ = found && !more;
    return found;
  }

  std::int32_t Count(int k) const { return cnt_[k]; }

 private:
  // One odometer step: the last position fastest, each counting down to its lower bound and then wrapping
  // to its upper bound. False when every position wrapped.
  bool step() {
    for (int k = high_.FLeng; k >= 1; --k) {
      --cnt_[k];
      if (cnt_[k] >= low_.AtCnt[k]) return true;
      cnt_[k] = high_.AtCnt[k];
    }
    return false;
  }

  // H + halogens <= 2 C + N + 2, adding up every position of an element (deuterium is hydrogen).
  bool plausible() const {
    std::int64_t h = 0, c = 0, n = 0, x = 0;
    for (int k = 1; k <= high_.FLeng; ++k) {
      const int z = high_.AtNum[k];
      if (z == 1) h += cnt_[k];
      if (z == 6) c += cnt_[k];
      if (z == 7) n += cnt_[k];
      if (z == 9 || z == 17 || z == 35 || z == 53) x += cnt_[k];
    }
    return h + x <= 2 * c + n + 2;
  }

  bool at_end_ = false;  // the last find matched the last combination
  double mass_ = 0, tol_ = 0.05;
  qen::TFormulaRec low_, high_;
  qen::Array1<std::int32_t, qen::MaxFormulaEntries> cnt_;
};

}  // namespace qen_bench
