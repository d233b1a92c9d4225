// The window host of a graphic control: shows its surface, repaints it on demand, sends it mouse messages.
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "host/qt/QEN_controlwidget.h"
#include "host/qt/QEN_qtcanvas.h"

namespace qen::qt {

namespace {
std::int16_t to_int16(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

bool button_of(Qt::MouseButton b, TMouseButton& out) {
  switch (b) {
    case Qt::LeftButton: out = mbLeft; return true;
    case Qt::RightButton: out = mbRight; return true;
    case Qt::MiddleButton: out = mbMiddle; return true;
    default: return false;
  }
}
}  // namespace

ControlWidget::ControlWidget(TGraphicControl* Control, QWidget* Parent, Sizing Mode)
    : QWidget(Parent), FControl(Control), FMode(Mode) {
  setMouseTracking(true);  // moves arrive without a button held, as the control expects
  if (FControl == nullptr) return;
  FControl->SetControlHost(this);
  if (FMode == Sizing::FollowControl)
    setFixedSize(FControl->Width(), FControl->Height());
  else
    resize(std::max(FControl->Width(), 1), std::max(FControl->Height(), 1));
}

ControlWidget::~ControlWidget() {
  if (FControl != nullptr && FControl->GetControlHost() == this) FControl->SetControlHost(nullptr);
}

QSize ControlWidget::sizeHint() const {
  if (FControl == nullptr || FControl->Width() == 0 || FControl->Height() == 0) return QWidget::sizeHint();
  return {FControl->Width(), FControl->Height()};
}

std::uint16_t ControlWidget::keys_of(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  std::uint16_t k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) k |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) k |= MK_CONTROL;
  if (modifiers & Qt::AltModifier) k |= MK_ALT;
  return k;
}

TWMMouse ControlWidget::message_of(const QMouseEvent& event) const {
  const QPoint p = event.position().toPoint();
  TWMMouse m;
  m.Keys = keys_of(event.buttons(), event.modifiers());
  m.XPos = to_int16(p.x());
  m.YPos = to_int16(p.y());
  return m;
}

void ControlWidget::paintEvent(QPaintEvent*) {
  if (FControl == nullptr) return;
  // A hidden widget gets its resize event only when shown; the control takes the size it is painted at.
  resizeEvent(nullptr);
  FInPaintEvent = true;
  FControl->Update();
  FInPaintEvent = false;
  if (FControl == nullptr || (!FControl->Visible() && !FControl->Designing())) return;
  QPainter p(this);
  p.drawImage(QPoint(0, 0), ToQImage(FControl->Surface()));
}

void ControlWidget::resizeEvent(QResizeEvent*) {
  if (FControl == nullptr || FMode != Sizing::FollowWidget || FSyncing) return;
  if (width() == FControl->Width() && height() == FControl->Height()) return;
  FSyncing = true;
  FControl->SetBounds(FControl->Left(), FControl->Top(), width(), height());
  FSyncing = false;
}

void ControlWidget::mouseMoveEvent(QMouseEvent* event) {
  if (FControl == nullptr) return;
  TWMMouseMove m = message_of(*event);
  FControl->WMMouseMove(m);
}

void ControlWidget::mousePressEvent(QMouseEvent* event) {
  TMouseButton b;
  if (FControl == nullptr || !button_of(event->button(), b)) return;
  TWMMouse m = message_of(*event);
  FControl->WMMouseDown(b, m);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent* event) {
  TMouseButton b;
  if (FControl == nullptr || !button_of(event->button(), b)) return;
  TWMMouse m = message_of(*event);
  FControl->WMMouseUp(b, m);
}

void ControlWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  TMouseButton b;
  if (FControl == nullptr || !button_of(event->button(), b)) return;
  TWMMouse m = message_of(*event);
  FControl->WMDblClick(b, m);
}

void ControlWidget::control_invalidated(TGraphicControl&) { update(); }

void ControlWidget::control_resized(TGraphicControl& control) {
  if (FSyncing) return;
  if (FMode == Sizing::FollowControl)
    setFixedSize(control.Width(), control.Height());
  else
    updateGeometry();
  update();
}

// A control that painted outside this widget's paint event (a setter, a change of its data) has a new picture
// that the window does not show yet.
void ControlWidget::control_painted(TGraphicControl&) {
  if (!FInPaintEvent) update();
}

void ControlWidget::control_destroyed(TGraphicControl&) {
  FControl = nullptr;
  update();
}

}  // namespace qen::qt
