// QEN host layer: the graphic control, a windowless visual component that paints on a canvas.
//
// The control keeps its own surface (a TBitmap of its size): its Canvas draws there, so Paint may run at any
// moment, with or without a window. A window host (qen::qt::ControlWidget) shows that surface, repaints it after
// Invalidate and sends the mouse messages; headless code calls Repaint or Update and saves Surface() as an image.
// Positions are client pixels of the control, origin top left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/QEN_component.h"
#include "host/QEN_graphics.h"

namespace qen {

// ---- keyboard and mouse state ----

enum TShiftStateItem : std::uint8_t { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = TSet<TShiftStateItem>;

//! Bits of the key state word of a mouse message.
inline constexpr std::uint16_t MK_LBUTTON = 0x0001;
inline constexpr std::uint16_t MK_RBUTTON = 0x0002;
inline constexpr std::uint16_t MK_SHIFT = 0x0004;
inline constexpr std::uint16_t MK_CONTROL = 0x0008;
inline constexpr std::uint16_t MK_MBUTTON = 0x0010;
//! The Alt key. The framework reads it from the keyboard instead; a window host here has it at hand with the
//! mouse event and sends it in this otherwise unused bit.
inline constexpr std::uint16_t MK_ALT = 0x0080;

//! The shift state of a key state word: Shift, Ctrl, Alt and the three mouse buttons.
TShiftState KeysToShiftState(std::uint16_t Keys);
//! The key state word of a shift state (the inverse of KeysToShiftState; ssDouble has no bit).
std::uint16_t ShiftStateToKeys(TShiftState Shift);

//! A mouse message: key state and client position as signed 16-bit pixels.
struct TWMMouse {
  std::uint16_t Keys = 0;
  std::int16_t XPos = 0;
  std::int16_t YPos = 0;
  std::int32_t Result = 0;
};
using TWMMouseMove = TWMMouse;

enum TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TStyleElement : std::uint8_t { seFont, seClient, seBorder };
using TStyleElements = TSet<TStyleElement>;

using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X,
                                       std::int32_t Y)>;

class TGraphicControl;

//! What a window host does for a control: repaint it later, follow its size. Ordinary names: not part of the
//! framework's interface, only the bridge to a window system.
class ControlHost {
 public:
  virtual ~ControlHost() = default;
  virtual void control_invalidated(TGraphicControl& control) = 0;
  virtual void control_resized(TGraphicControl& control) = 0;
  //! Called when the control goes away while still hosted.
  virtual void control_destroyed(TGraphicControl& control) = 0;
  //! Called after the control drew its whole surface anew on its own (a property change or a change of its
  //! data painted at once), so a window showing the surface shows it again. Also called from paints that the
  //! host itself asked for; a host ignores those.
  virtual void control_painted(TGraphicControl& control) { (void)control; }
};

//! A visual control without a window of its own. Derived controls override Paint and draw on Canvas().
class TGraphicControl : public TComponent {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // -- position and size --
  std::int32_t Left() const { return FLeft; }
  std::int32_t Top() const { return FTop; }
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  //! Width and height are clamped into 0..32767; the surface follows at once (pixels kept in the top-left
  //! corner, new area clBtnFace, the colour of the form behind the control) and the control is invalidated.
  //! Raises EOutOfResources when the surface would pass 2^26 pixels.
  void SetWidth(std::int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(std::int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  void SetLeft(std::int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(std::int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  virtual void SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight);
  TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

  // -- published properties the controls inherit --
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  //! The control's font (default as TFont); a change invalidates the control.
  TFont* Font() { return &FFont; }
  const TFont* Font() const { return &FFont; }
  void SetFont(const TFont* Value) { FFont.Assign(Value); }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value) { FParentFont = Value; }
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value) { FShowHint = Value; }
  bool ParentShowHint() const { return FParentShowHint; }
  void SetParentShowHint(bool Value) { FParentShowHint = Value; }
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value) { FHint = Value; }
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements Value) { FStyleElements = Value; }
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value) { FAlign = Value; }

  // -- events --
  const TNotifyEvent& OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent Value) { FOnClick = std::move(Value); }
  const TNotifyEvent& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TNotifyEvent Value) { FOnDblClick = std::move(Value); }
  const TMouseMoveEvent& OnMouseMove() const { return FOnMouseMove; }
  void SetOnMouseMove(TMouseMoveEvent Value) { FOnMouseMove = std::move(Value); }
  const TMouseEvent& OnMouseDown() const { return FOnMouseDown; }
  void SetOnMouseDown(TMouseEvent Value) { FOnMouseDown = std::move(Value); }
  const TMouseEvent& OnMouseUp() const { return FOnMouseUp; }
  void SetOnMouseUp(TMouseEvent Value) { FOnMouseUp = std::move(Value); }

  // -- painting --
  //! The canvas of the control's surface. Its font is its own (default TFont), not Font.
  TCanvas* Canvas() { return FSurface.Canvas(); }
  //! Draws the whole control on Canvas. Called by the window host and by the control itself.
  virtual void Paint() {}
  //! Marks the control for a later repaint and tells the window host; nothing is drawn now.
  void Invalidate();
  //! Paints now when the control was invalidated (and clears the mark).
  void Update();
  //! Invalidate and Update: paints now.
  void Repaint();
  bool NeedsPaint() const { return FNeedsPaint; }
  //! The pixels the control has drawn, e.g. to save: Surface().SaveToFile("control.png").
  const TBitmap& Surface() const { return FSurface; }
  TBitmap& Surface() { return FSurface; }

  // -- messages from the window host --
  //! Mouse move: calls MouseMove with KeysToShiftState(Keys) and the position. Controls that handle the
  //! message themselves call this inherited handler first.
  virtual void WMMouseMove(TWMMouseMove& Message);
  //! Button pressed or released; a left release after a left press fires OnClick.
  virtual void WMMouseDown(TMouseButton Button, TWMMouse& Message);
  virtual void WMMouseUp(TMouseButton Button, TWMMouse& Message);
  virtual void WMDblClick(TMouseButton Button, TWMMouse& Message);

  //! The window host showing the control (nullptr: none). Ordinary name: the bridge to a window system.
  void SetControlHost(ControlHost* Host) { FHost = Host; }
  ControlHost* GetControlHost() const { return FHost; }

 protected:
  std::string ClassName() const override { return "TGraphicControl"; }
  virtual void MouseMove(TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void Click();
  virtual void DblClick();
  //! A control's Paint calls this when it has drawn its surface: the window host learns that the picture it
  //! shows is stale, also when the paint came from a setter and not from the host.
  void SurfacePainted();

 private:
  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  bool FVisible = true;
  bool FParentFont = true;
  bool FShowHint = false;
  bool FParentShowHint = true;
  bool FNeedsPaint = true;
  bool FClickPending = false;
  std::string FHint;
  TStyleElements FStyleElements{seFont, seClient, seBorder};
  TAlign FAlign = alNone;
  TFont FFont;
  TBitmap FSurface;
  ControlHost* FHost = nullptr;
  TNotifyEvent FOnClick;
  TNotifyEvent FOnDblClick;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseDown;
  TMouseEvent FOnMouseUp;
};

}  // namespace qen
