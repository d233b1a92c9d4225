// The graphic control: size, visibility, font, its own drawing surface, repaint requests and mouse messages.
#include <algorithm>

#include "host/QEN_control.h"

namespace qen {

TShiftState KeysToShiftState(std::uint16_t Keys) {
  TShiftState s;
  if (Keys & MK_SHIFT) s.Include(ssShift);
  if (Keys & MK_CONTROL) s.Include(ssCtrl);
  if (Keys & MK_ALT) s.Include(ssAlt);
  if (Keys & MK_LBUTTON) s.Include(ssLeft);
  if (Keys & MK_RBUTTON) s.Include(ssRight);
  if (Keys & MK_MBUTTON) s.Include(ssMiddle);
  return s;
}

std::uint16_t ShiftStateToKeys(TShiftState Shift) {
  std::uint16_t k = 0;
  if (Shift.Contains(ssShift)) k |= MK_SHIFT;
  if (Shift.Contains(ssCtrl)) k |= MK_CONTROL;
  if (Shift.Contains(ssAlt)) k |= MK_ALT;
  if (Shift.Contains(ssLeft)) k |= MK_LBUTTON;
  if (Shift.Contains(ssRight)) k |= MK_RBUTTON;
  if (Shift.Contains(ssMiddle)) k |= MK_MBUTTON;
  return k;
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TComponent(AOwner) {
  // A new font (or another font's attributes) shows at the next paint, as with the framework's font change.
  FFont.SetOnChange([this](TObject*) { Invalidate(); });
}

TGraphicControl::~TGraphicControl() {
  if (FHost != nullptr) FHost->control_destroyed(*this);
}

void TGraphicControl::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight) {
  AWidth = std::clamp(AWidth, 0, 32767);
  AHeight = std::clamp(AHeight, 0, 32767);
  FLeft = ALeft;
  FTop = ATop;
  if (AWidth == FWidth && AHeight == FHeight) return;
  // Grow or shrink the surface first: when it cannot be had, the control keeps its old size.
  if (AWidth != FSurface.Width() || AHeight != FSurface.Height()) {
    const std::int32_t oldw = FSurface.Width(), oldh = FSurface.Height();
    FSurface.SetSize(AWidth, AHeight);
    // New area shows the form behind the control until the control paints there.
    TCanvas* c = FSurface.Canvas();
    const TColor keep = c->Brush()->Color();
    const TBrushStyle keep_style = c->Brush()->Style();
    c->Brush()->SetColor(clBtnFace);
    c->Brush()->SetStyle(bsSolid);
    if (AWidth > oldw) c->FillRect(Rect(oldw, 0, AWidth, AHeight));
    if (AHeight > oldh) c->FillRect(Rect(0, oldh, std::min(oldw, AWidth), AHeight));
    c->Brush()->SetColor(keep);
    c->Brush()->SetStyle(keep_style);
  }
  FWidth = AWidth;
  FHeight = AHeight;
  if (FHost != nullptr) FHost->control_resized(*this);
  Invalidate();
}

void TGraphicControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  FVisible = Value;
  Invalidate();
}

void TGraphicControl::Invalidate() {
  FNeedsPaint = true;
  if (FHost != nullptr) FHost->control_invalidated(*this);
}

void TGraphicControl::Update() {
  if (!FNeedsPaint) return;
  FNeedsPaint = false;
  Paint();
}

void TGraphicControl::Repaint() {
  FNeedsPaint = true;
  Update();
}

void TGraphicControl::SurfacePainted() {
  if (FHost != nullptr) FHost->control_painted(*this);
}

void TGraphicControl::WMMouseMove(TWMMouseMove& Message) {
  MouseMove(KeysToShiftState(Message.Keys), Message.XPos, Message.YPos);
}

void TGraphicControl::WMMouseDown(TMouseButton Button, TWMMouse& Message) {
  if (Button == mbLeft) FClickPending = true;
  MouseDown(Button, KeysToShiftState(Message.Keys), Message.XPos, Message.YPos);
}

void TGraphicControl::WMMouseUp(TMouseButton Button, TWMMouse& Message) {
  const bool inside = Message.XPos >= 0 && Message.YPos >= 0 && Message.XPos < FWidth && Message.YPos < FHeight;
  const bool click = Button == mbLeft && FClickPending && inside;
  if (Button == mbLeft) FClickPending = false;
  if (click) Click();
  MouseUp(Button, KeysToShiftState(Message.Keys), Message.XPos, Message.YPos);
}

void TGraphicControl::WMDblClick(TMouseButton Button, TWMMouse& Message) {
  TShiftState shift = KeysToShiftState(Message.Keys) + ssDouble;
  if (Button == mbLeft) DblClick();
  MouseDown(Button, shift, Message.XPos, Message.YPos);
}

void TGraphicControl::MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (FOnMouseMove) FOnMouseMove(this, Shift, X, Y);
}

void TGraphicControl::MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (FOnMouseDown) FOnMouseDown(this, Button, Shift, X, Y);
}

void TGraphicControl::MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (FOnMouseUp) FOnMouseUp(this, Button, Shift, X, Y);
}

void TGraphicControl::Click() {
  if (FOnClick) FOnClick(this);
}

void TGraphicControl::DblClick() {
  if (FOnDblClick) FOnDblClick(this);
}

}  // namespace qen
