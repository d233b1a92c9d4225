// The graphic control: its own surface that Paint draws into at any time, repaint requests, resizing, the
// mouse messages with their key state, and the Qt widget that shows a control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <filesystem>
#include <string>
#include <vector>

#include "cform/QEN_cform.h"
#include "host/QEN_control.h"
#include "host/qt/QEN_controlwidget.h"
#include "host/qt/QEN_qtcanvas.h"

using namespace qen;

namespace {

// Paints a red frame filled with the brush colour and the text "OK"; counts its paints; records mouse moves.
class FrameControl : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  int paints = 0;
  std::vector<std::string> log;

  void Paint() override {
    ++paints;
    if (!Visible() && !Designing()) return;
    TCanvas& c = *Canvas();
    c.SetFont(Font());
    c.Pen()->SetColor(clRed);
    c.Brush()->SetColor(clYellow);
    c.Rectangle(0, 0, Width(), Height());
    c.Brush()->SetStyle(bsClear);
    c.TextOut(3, 2, "OK");
    c.Brush()->SetStyle(bsSolid);
    SurfacePainted();
  }

  // As a control that handles mouse moves itself: the inherited handler runs first.
  void WMMouseMove(TWMMouseMove& Message) override {
    TGraphicControl::WMMouseMove(Message);
    log.push_back("own handler");
  }
};

void save_on_failure(const TGraphicControl& c, const std::string& name) {
  if (testing::Test::HasFailure())
    c.Surface().SaveToFile(std::string(QEN_TEST_OUTPUT_DIR) + "/control-" + name + ".png");
}

TEST(GraphicControl, PaintsOnlyWhenAskedAndKeepsItsSurface) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 30, 20);
  EXPECT_EQ(c.paints, 0);  // sizing only asks for a repaint
  EXPECT_TRUE(c.NeedsPaint());
  c.Update();
  EXPECT_EQ(c.paints, 1);
  c.Update();
  EXPECT_EQ(c.paints, 1);
  c.Invalidate();
  EXPECT_EQ(c.paints, 1);
  c.Repaint();
  EXPECT_EQ(c.paints, 2);
  c.Paint();  // a control may paint itself at any moment
  EXPECT_EQ(c.paints, 3);
  EXPECT_EQ(c.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(c.Canvas()->Pixels(29, 19), clRed);
  EXPECT_EQ(c.Canvas()->Pixels(1, 18), clYellow);
  EXPECT_EQ(c.Surface().Width(), 30);
  EXPECT_EQ(c.Surface().Height(), 20);
  save_on_failure(c, "paint");
}

TEST(GraphicControl, ResizingFollowsWithSurfaceAndAsksForPaint) {
  FrameControl c(nullptr);
  c.SetWidth(10);
  c.SetHeight(6);
  c.Repaint();
  c.SetWidth(14);
  EXPECT_TRUE(c.NeedsPaint());
  // Old pixels stay, the new strip shows the form colour behind the control until the next paint.
  EXPECT_EQ(c.Canvas()->Pixels(9, 0), clRed);
  EXPECT_EQ(c.Canvas()->Pixels(12, 3), ColorToRGB(clBtnFace));
  c.Update();
  EXPECT_EQ(c.Canvas()->Pixels(13, 5), clRed);
  c.SetBounds(5, 7, -3, 100000);
  EXPECT_EQ(c.Left(), 5);
  EXPECT_EQ(c.Top(), 7);
  EXPECT_EQ(c.Width(), 0);
  EXPECT_EQ(c.Height(), 32767);
  EXPECT_EQ(c.ClientRect(), Rect(0, 0, 0, 32767));
  c.SetBounds(0, 0, 20, 10);
  EXPECT_THROW(c.SetBounds(0, 0, 30000, 30000), EOutOfResources);
  EXPECT_EQ(c.Width(), 20);  // a surface that cannot be had leaves the old size
  EXPECT_EQ(c.Surface().Width(), 20);
  save_on_failure(c, "resize");
}

TEST(GraphicControl, FontAndVisibilityChangesAskForPaint) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 40, 20);
  c.Update();
  TFont f;
  f.SetSize(20);
  c.SetFont(&f);
  EXPECT_TRUE(c.NeedsPaint());
  EXPECT_EQ(c.Font()->Size(), 20);
  c.Update();
  c.SetVisible(false);
  EXPECT_TRUE(c.NeedsPaint());
  c.Update();
  EXPECT_FALSE(c.Visible());
  EXPECT_EQ(c.paints, 3);
}

TEST(GraphicControl, OwnerFreesTheControl) {
  auto* owner = new TComponent(nullptr);
  auto* c = new FrameControl(owner);
  c->SetBounds(0, 0, 5, 5);
  EXPECT_EQ(owner->ComponentCount(), 1);
  delete owner;  // also frees the control; the sanitizer build checks nothing leaks
}

struct KeysCase {
  const char* name;
  std::uint16_t keys;
  TShiftState shift;
};

const KeysCase kKeysCases[] = {
    {"None", 0, {}},
    {"LeftButton", MK_LBUTTON, {ssLeft}},
    {"ShiftRight", MK_SHIFT | MK_RBUTTON, {ssShift, ssRight}},
    {"CtrlMiddle", MK_CONTROL | MK_MBUTTON, {ssCtrl, ssMiddle}},
    {"AltLeft", MK_ALT | MK_LBUTTON, {ssAlt, ssLeft}},
    {"UnknownBitsIgnored", 0x0060 | MK_SHIFT, {ssShift}},
};

class KeysToShift : public testing::TestWithParam<KeysCase> {};

TEST_P(KeysToShift, MapsEveryBit) {
  EXPECT_EQ(KeysToShiftState(GetParam().keys), GetParam().shift);
  EXPECT_EQ(KeysToShiftState(ShiftStateToKeys(GetParam().shift)), GetParam().shift);
}

INSTANTIATE_TEST_SUITE_P(Control, KeysToShift, testing::ValuesIn(kKeysCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicControl, MouseMoveReachesHandlerWithShiftStateAndSignedPosition) {
  FrameControl c(nullptr);
  TShiftState got_shift;
  int got_x = 0, got_y = 0;
  TObject* got_sender = nullptr;
  c.SetOnMouseMove([&](TObject* Sender, TShiftState Shift, int X, int Y) {
    got_sender = Sender;
    got_shift = Shift;
    got_x = X;
    got_y = Y;
    c.log.push_back("OnMouseMove");
  });
  TWMMouseMove m;
  m.Keys = MK_SHIFT | MK_LBUTTON;
  m.XPos = -5;
  m.YPos = 32767;
  c.WMMouseMove(m);
  EXPECT_EQ(got_sender, &c);
  EXPECT_EQ(got_shift, (TShiftState{ssShift, ssLeft}));
  EXPECT_EQ(got_x, -5);
  EXPECT_EQ(got_y, 32767);
  EXPECT_EQ(c.log, (std::vector<std::string>{"OnMouseMove", "own handler"}));
}

TEST(GraphicControl, ClickNeedsPressAndReleaseInside) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 20, 20);
  int clicks = 0, dbl = 0;
  std::vector<TMouseButton> downs;
  c.SetOnClick([&](TObject*) { ++clicks; });
  c.SetOnDblClick([&](TObject*) { ++dbl; });
  c.SetOnMouseDown([&](TObject*, TMouseButton b, TShiftState, int, int) { downs.push_back(b); });
  TWMMouse in{MK_LBUTTON, 5, 5, 0}, out{0, 25, 5, 0};
  c.WMMouseDown(mbLeft, in);
  c.WMMouseUp(mbLeft, in);
  c.WMMouseDown(mbLeft, in);
  c.WMMouseUp(mbLeft, out);
  c.WMMouseUp(mbLeft, in);  // no press before it
  c.WMMouseDown(mbRight, in);
  c.WMMouseUp(mbRight, in);
  c.WMDblClick(mbLeft, in);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(downs, (std::vector<TMouseButton>{mbLeft, mbLeft, mbRight, mbLeft}));
}

// A window host that only counts what it is told.
class FakeHost : public ControlHost {
 public:
  int invalidated = 0, painted = 0;
  void control_invalidated(TGraphicControl&) override { ++invalidated; }
  void control_resized(TGraphicControl&) override {}
  void control_destroyed(TGraphicControl&) override {}
  void control_painted(TGraphicControl&) override { ++painted; }
};

TEST(GraphicControl, PaintsOfItsOwnAreReportedToTheWindowHost) {
  FakeHost host;
  FrameControl c(nullptr);
  c.SetControlHost(&host);
  c.Paint();  // as a setter does, outside any paint the host asked for
  EXPECT_EQ(host.painted, 1);
  EXPECT_EQ(host.invalidated, 0);
  c.SetControlHost(nullptr);

  // The formula control paints at once when its colours change, and says so.
  FakeHost form_host;
  TMolForm f(nullptr);
  f.SetControlHost(&form_host);
  f.SetColorBkg(clYellow);
  EXPECT_EQ(form_host.painted, 1);
  f.SetColorBkg(clYellow);
  EXPECT_EQ(form_host.painted, 1);
  f.SetControlHost(nullptr);
}

// ---- the Qt window host ----

TEST(ControlWidget, ShowsTheSurfaceAndRepaintsAfterInvalidate) {
  ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 40, 24);
  qt::ControlWidget w(&c);
  EXPECT_EQ(w.size(), QSize(40, 24));
  QImage shot = w.grab().toImage();
  EXPECT_EQ(c.paints, 1);
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shot.pixel(20, 20) & 0xFFFFFF, 0xFFFF00u);
  c.Invalidate();
  EXPECT_EQ(c.paints, 1);  // later, by the window
  w.grab();
  EXPECT_EQ(c.paints, 2);
  // The widget's size drives the control's.
  w.resize(60, 30);
  shot = w.grab().toImage();
  EXPECT_EQ(c.Width(), 60);
  EXPECT_EQ(c.Height(), 30);
  EXPECT_EQ(shot.pixel(59, 29) & 0xFFFFFF, 0xFF0000u);
}

// Counts the paint events a widget receives.
class PaintEvents : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++count;
    return false;
  }
};

TEST(ControlWidget, ShowsAPictureTheControlPaintedOnItsOwn) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 40, 24);
  qt::ControlWidget w(&c);
  PaintEvents events;
  w.installEventFilter(&events);
  w.show();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  const int shown = events.count;
  ASSERT_GT(shown, 0);
  c.Paint();  // a setter or a data change painted the surface directly
  QCoreApplication::processEvents();
  EXPECT_EQ(events.count, shown + 1);
  // A repaint the widget asked for is shown once.
  c.Invalidate();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(events.count, shown + 2);
  EXPECT_EQ(c.paints, 3);
}

TEST(ControlWidget, FollowsAControlThatSetsItsOwnSize) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 50, 20);
  qt::ControlWidget w(&c, nullptr, qt::ControlWidget::Sizing::FollowControl);
  c.SetHeight(35);
  EXPECT_EQ(w.size(), QSize(50, 35));
  EXPECT_EQ(w.sizeHint(), QSize(50, 35));
}

TEST(ControlWidget, ForwardsMouseMovesWithKeyState) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 40, 24);
  qt::ControlWidget w(&c);
  TShiftState shift;
  int x = -1, y = -1;
  c.SetOnMouseMove([&](TObject*, TShiftState s, int X, int Y) {
    shift = s;
    x = X;
    y = Y;
  });
  QMouseEvent move(QEvent::MouseMove, QPointF(12, 7), QPointF(12, 7), Qt::NoButton, Qt::LeftButton,
                   Qt::ShiftModifier | Qt::ControlModifier);
  QCoreApplication::sendEvent(&w, &move);
  EXPECT_EQ(shift, (TShiftState{ssShift, ssCtrl, ssLeft}));
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 7);
  int clicks = 0;
  c.SetOnClick([&](TObject*) { ++clicks; });
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &press);
  QCoreApplication::sendEvent(&w, &release);
  EXPECT_EQ(clicks, 1);
}

TEST(ControlWidget, OutlivesItsControl) {
  auto* c = new FrameControl(nullptr);
  c->SetBounds(0, 0, 10, 10);
  qt::ControlWidget w(c);
  delete c;
  EXPECT_EQ(w.control(), nullptr);
  w.grab();  // paints nothing, crashes nothing
  QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&w, &move);
}

TEST(ControlWidget, ControlOutlivesItsWidget) {
  FrameControl c(nullptr);
  c.SetBounds(0, 0, 10, 10);
  {
    qt::ControlWidget w(&c);
    EXPECT_EQ(c.GetControlHost(), &w);
  }
  EXPECT_EQ(c.GetControlHost(), nullptr);
  c.Invalidate();  // no window to tell any more
  c.SetWidth(12);
}

TEST(GraphicControl, SurfaceSavesAsImageWithText) {
  FrameControl c(nullptr);
  c.Font()->SetSize(14);
  c.SetBounds(0, 0, 60, 30);
  c.Repaint();
  const std::string path = std::string(QEN_TEST_OUTPUT_DIR) + "/control-surface.png";
  c.Surface().SaveToFile(path);
  QImage img(QString::fromStdString(path));
  ASSERT_FALSE(img.isNull());
  int black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) black += (img.pixel(x, y) & 0xFFFFFF) == 0;
  EXPECT_GT(black, 30);  // the text, in the default font colour (window text: black)
}

}  // namespace
