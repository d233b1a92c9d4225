// QEN Qt backend: a widget that shows a graphic control in a window.
#pragma once

#include <QWidget>

#include "host/QEN_control.h"

namespace qen::qt {

//! Shows a TGraphicControl's surface, repaints the control after Invalidate and sends it the mouse messages
//! (moves with the key state word, presses, releases, double clicks). The control is not owned and must
//! outlive the widget or be destroyed first (the widget then shows nothing).
class ControlWidget : public QWidget, public ControlHost {
 public:
  enum class Sizing {
    FollowWidget,  //!< the control takes the widget's size (a structure view in a layout)
    FollowControl  //!< the widget keeps the control's size (a control that sets its own height)
  };
  explicit ControlWidget(TGraphicControl* Control, QWidget* Parent = nullptr, Sizing Mode = Sizing::FollowWidget);
  ~ControlWidget() override;

  TGraphicControl* control() const { return FControl; }
  QSize sizeHint() const override;

  //! The key state word of a Qt mouse event's buttons and modifiers.
  static std::uint16_t keys_of(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void control_invalidated(TGraphicControl& control) override;
  void control_resized(TGraphicControl& control) override;
  void control_destroyed(TGraphicControl& control) override;
  void control_painted(TGraphicControl& control) override;
  TWMMouse message_of(const QMouseEvent& event) const;

  TGraphicControl* FControl;
  Sizing FMode;
  bool FSyncing = false;
  bool FInPaintEvent = false;  // the control paints because this widget asked: no further update needed
};

}  // namespace qen::qt
