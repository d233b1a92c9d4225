// The formula control itself: construction with its defaults, the entry accessors, the display properties,
// Clear, and copying between formula controls.
#include "cform/QEN_cform.h"

namespace qen {

namespace {
bool in_range(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }
}  // namespace

TMolForm::TMolForm(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetWidth(120);
  SetHeight(28);
  FBFLeng = 2;  // water
  FAtNum[1] = 1;
  FAtWgt[1] = 1;
  FAtCnt[1] = 2;
  FAtNum[2] = 8;
  FAtWgt[2] = 16;
  FAtCnt[2] = 1;
  FFormulStr = "H2O";
}

TMolForm::~TMolForm() = default;

// Repainting after a change: a transparent control waits for the host, which draws the parent's background
// first; an opaque one paints at once.
void TMolForm::ShowIt() {
  if (FTransparent)
    Invalidate();
  else
    Paint();
}

// ---- entries ----

void TMolForm::SetNumAtoms(std::int32_t Value) {
  if (in_range(Value, 1, MaxFormulaEntries)) FBFLeng = Value;
}

std::int32_t TMolForm::GetAtNum(std::int32_t idx) const { return in_range(idx, 1, FBFLeng) ? FAtNum[idx] : 0; }
std::int32_t TMolForm::GetAtWgt(std::int32_t idx) const { return in_range(idx, 1, FBFLeng) ? FAtWgt[idx] : 0; }
std::int32_t TMolForm::GetAtCnt(std::int32_t idx) const { return in_range(idx, 1, FBFLeng) ? FAtCnt[idx] : 0; }

void TMolForm::SetAtNum(std::int32_t idx, std::int32_t value) {
  if (in_range(idx, 1, FBFLeng) && in_range(value, 1, MaxAtomicNumber)) FAtNum[idx] = static_cast<std::uint8_t>(value);
}

// A mass number or count above 255 would be stored as another one (257 as 1); such values are ignored.
void TMolForm::SetAtWgt(std::int32_t idx, std::int32_t value) {
  if (in_range(idx, 1, FBFLeng) && in_range(value, 0, 255)) FAtWgt[idx] = static_cast<std::uint8_t>(value);
}

void TMolForm::SetAtCnt(std::int32_t idx, std::int32_t value) {
  if (in_range(idx, 1, FBFLeng) && in_range(value, 0, 255)) FAtCnt[idx] = static_cast<std::uint8_t>(value);
}

// The entries 1..FLeng of a formula become the control's; entries after them keep what they held.
void TMolForm::SetEntries(const TFormulaRec& Formula) {
  FBFLeng = Formula.FLeng;
  for (int k = 1; k <= FBFLeng; ++k) {
    FAtNum[k] = Formula.AtNum[k];
    FAtWgt[k] = Formula.AtWgt[k];
    FAtCnt[k] = Formula.AtCnt[k];
  }
}

void TMolForm::SetFormulaRec(const TFormulaRec& Formula) {
  if (Formula.FLeng < 0 || Formula.FLeng > MaxFormulaEntries) return;
  SetEntries(Formula);
  ShowIt();
}

TFormulaRec TMolForm::AsFormulaRec() const {
  TFormulaRec rec;
  rec.FLeng = FBFLeng;
  for (int k = 1; k <= FBFLeng; ++k) {
    rec.AtNum[k] = FAtNum[k];
    rec.AtWgt[k] = FAtWgt[k];
    rec.AtCnt[k] = FAtCnt[k];
  }
  return rec;
}

void TMolForm::Clear() {
  FFormulStr.clear();
  FBFLeng = 0;
  FAtNum.fill(0);
  FAtWgt.fill(0);
  FAtCnt.fill(0);
  FStopPos = 0;
  FStopReason = prComplete;
  ShowIt();
}

// ---- display properties ----

void TMolForm::SetColorBkg(TColor Value) {
  if (Value == FColorBkg) return;
  FColorBkg = Value;
  Paint();
}

void TMolForm::SetColorTxt(TColor Value) {
  if (Value == FColorTxt) return;
  FColorTxt = Value;
  Paint();
}

void TMolForm::SetIsotopeVis(TIsotVisib Value) {
  if (Value == FIsotVis) return;
  FIsotVis = Value;
  ShowIt();
}

void TMolForm::SetShowAsText(bool Value) {
  if (Value == FShowAsText) return;
  FShowAsText = Value;
  ShowIt();
}

void TMolForm::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  if (Value)
    Invalidate();
  else
    Paint();
}

void TMolForm::SetUseDeuterium(bool Value) {
  if (Value == FUseDeuterium) return;
  FUseDeuterium = Value;
  ShowIt();
}

void TMolForm::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  ShowIt();
}

// ---- copying ----

void TMolForm::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TMolForm*>(Source);
  if (src == nullptr) {
    TGraphicControl::Assign(Source);  // the framework's rules for other sources
    return;
  }
  FAlignment = src->FAlignment;
  FColorBkg = src->FColorBkg;
  FColorTxt = src->FColorTxt;
  FBFLeng = src->FBFLeng;
  FSearch = src->FSearch;  // counters, target, tolerance and bounds; the copy goes on from the same point
  FUseDeuterium = src->FUseDeuterium;
  FShowAsText = src->FShowAsText;
  FTransparent = src->FTransparent;
  FFormulStr = src->FFormulStr;
  FAtNum = src->FAtNum;
  FAtWgt = src->FAtWgt;
  FAtCnt = src->FAtCnt;
  FIsotVis = src->FIsotVis;
  FStopPos = src->FStopPos;
  FStopReason = src->FStopReason;
  ShowIt();
}

void TMolForm::AssignTo(TPersistent* Dest) const {
  if (auto* dest = dynamic_cast<TMolForm*>(Dest)) {
    dest->Assign(this);
    return;
  }
  TGraphicControl::AssignTo(Dest);
}

}  // namespace qen
