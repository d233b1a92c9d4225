// Formula text, comparison and masses. Every output follows the stored entry order; nothing is sorted.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"

namespace qen {

std::string FormulaEntryText(std::int32_t AtNum, std::int32_t AtWgt, std::int32_t Count, TIsotVisib Isotopes,
                             bool UseDeuterium) {
  if (AtNum < 1 || AtNum > MaxAtomicNumber || Count < 1) return {};
  const bool deuterium = UseDeuterium && AtNum == 1 && AtWgt == 2;
  const bool mass = Isotopes == ivAlways || (Isotopes == ivSpecial && !deuterium && AtWgt != IntAtWeight(AtNum));
  std::string text = mass ? std::to_string(AtWgt) : std::string();
  text += deuterium ? "D" : CElemSymb(AtNum);
  if (Count > 1) text += std::to_string(Count);
  return text;
}

std::string FormulaText(const TFormulaRec& Formula, TIsotVisib Isotopes, bool UseDeuterium,
                        std::string_view Separator) {
  std::string text;
  const std::int32_t n = std::clamp(Formula.FLeng, 0, MaxFormulaEntries);
  bool count_pending = false;  // the last entry written has a count of 1 that is not written yet
  for (int k = 1; k <= n; ++k) {
    const std::string entry =
        FormulaEntryText(Formula.AtNum[k], Formula.AtWgt[k], Formula.AtCnt[k], Isotopes, UseDeuterium);
    if (entry.empty()) continue;
    if (count_pending) text += '1';
    if (!text.empty()) text += Separator;
    text += entry;
    count_pending = Isotopes == ivAlways && Formula.AtCnt[k] == 1;
  }
  return text;
}

std::string CompactFormulaText(const TFormulaRec& Formula) {
  // At most 20 entries of "[255Xx]255": the text is put together in a buffer and made a string once.
  std::array<char, MaxFormulaEntries * 16> text;
  std::size_t len = 0;
  const auto number = [&](std::int32_t v) {
    len = static_cast<std::size_t>(std::to_chars(text.data() + len, text.data() + text.size(), v).ptr - text.data());
  };
  const auto symbol = [&](std::int32_t z) {
    const std::string s = CElemSymb(z);
    std::memcpy(text.data() + len, s.data(), s.size());
    len += s.size();
  };
  const std::int32_t n = std::clamp(Formula.FLeng, 0, MaxFormulaEntries);
  for (int k = 1; k <= n; ++k) {
    const std::int32_t z = Formula.AtNum[k], a = Formula.AtWgt[k], count = Formula.AtCnt[k];
    if (z < 1 || z > MaxAtomicNumber || count < 1) continue;
    if (z == 1 && a == 2) {
      text[len++] = 'D';
    } else if (z == 1 && a == 3) {
      text[len++] = 'T';
    } else if (IsIsotopeLabel(z, a)) {  // "[13C]", never "13C" after a count
      text[len++] = '[';
      number(a);
      symbol(z);
      text[len++] = ']';
    } else {
      symbol(z);
    }
    if (count > 1) number(count);
  }
  return std::string(text.data(), len);
}

std::string TMolForm::AsString(std::int32_t fmt) const {
  std::string text;
  if (FBFLeng < 1 || FBFLeng > MaxFormulaEntries) return text;
  const auto mode = static_cast<std::uint8_t>(fmt);
  for (int k = 1; k <= FBFLeng; ++k) {
    // Mode 1 writes every mass number, deuterium's too ("2D2"); the other modes none.
    text += FormulaEntryText(FAtNum[k], FAtWgt[k], FAtCnt[k], mode == 1 ? ivAlways : ivNone, true);
    // With mass numbers, a symbol without count followed by the next entry's mass number would read back as
    // that count ("12C 16O2" is C16 O2): such a count of 1 is written out.
    if (mode == 1 && FAtCnt[k] == 1 && k < FBFLeng && FAtNum[k] >= 1 && FAtNum[k] <= MaxAtomicNumber) text += '1';
    text += ' ';  // also after an entry that writes nothing
  }
  return text;
}

std::string TMolForm::MolFormula() const { return AsString(1); }

std::int32_t CompareFormulas(const TFormulaRec& A, const TFormulaRec& B) {
  const std::int32_t na = std::clamp(A.FLeng, 0, MaxFormulaEntries), nb = std::clamp(B.FLeng, 0, MaxFormulaEntries);
  if (na == 0 || nb == 0) return -2;
  // One balance per (atomic number, mass number): room for every key of both formulas.
  struct Key {
    std::int32_t AtNum, AtWgt;
    std::int64_t Balance;
  };
  std::vector<Key> keys;
  keys.reserve(2 * MaxFormulaEntries);
  auto add = [&](std::int32_t z, std::int32_t w, std::int64_t delta) {
    for (Key& k : keys)
      if (k.AtNum == z && k.AtWgt == w) {
        k.Balance += delta;
        return;
      }
    keys.push_back({z, w, delta});
  };
  for (int k = 1; k <= na; ++k) add(A.AtNum[k], A.AtWgt[k], A.AtCnt[k]);
  for (int k = 1; k <= nb; ++k) add(B.AtNum[k], B.AtWgt[k], -static_cast<std::int64_t>(B.AtCnt[k]));

  bool positive = false, negative = false;
  for (const Key& k : keys) {
    positive = positive || k.Balance > 0;
    negative = negative || k.Balance < 0;
  }
  if (!positive && !negative) return 0;
  if (!negative) return 1;
  if (!positive) return 2;
  return -1;
}

std::int32_t FormulaNominalMass(const TFormulaRec& Formula) {
  std::int32_t sum = 0;
  for (int k = 1; k <= std::clamp(Formula.FLeng, 0, MaxFormulaEntries); ++k)
    sum += static_cast<std::int32_t>(Formula.AtWgt[k]) * Formula.AtCnt[k];
  return sum;
}

double FormulaExactMass(const TFormulaRec& Formula) {
  double sum = 0.0;
  for (int k = 1; k <= std::clamp(Formula.FLeng, 0, MaxFormulaEntries); ++k)
    sum = sum + AtomExactMass(Formula.AtNum[k], Formula.AtWgt[k]) * Formula.AtCnt[k];
  return sum;
}

double FormulaAverageWeight(const TFormulaRec& Formula) {
  double sum = 0.0;
  for (int k = 1; k <= std::clamp(Formula.FLeng, 0, MaxFormulaEntries); ++k)
    sum = sum + AtomAverageWeight(Formula.AtNum[k], Formula.AtWgt[k]) * Formula.AtCnt[k];
  return sum;
}

std::int32_t TMolForm::CompareTo(const TMolForm& OtherFormula) const {
  return CompareFormulas(AsFormulaRec(), OtherFormula.AsFormulaRec());
}

std::int32_t TMolForm::NominalMolWgt() const { return FormulaNominalMass(AsFormulaRec()); }

double TMolForm::ExactMolWgt() const { return FormulaExactMass(AsFormulaRec()); }

double TMolForm::ChemMolWgt() const { return FormulaAverageWeight(AsFormulaRec()); }

}  // namespace qen
