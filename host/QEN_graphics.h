// QEN host layer: colours, fonts, pens, brushes, canvases and bitmaps, as the component framework offers them
// for drawing.
//
// Coordinates are integer pixels, origin top left, y growing downwards. A rectangle (Left, Top, Right, Bottom)
// covers the pixels Left..Right-1 by Top..Bottom-1: its right and bottom edges are exclusive.
//
// TCanvas keeps the drawing rules in one place (exclusive right and bottom edges, a line's end point left
// undrawn, text background only under a solid brush, the copy modes of Draw and CopyRect). It draws through a
// CanvasBackend (host/QEN_backend.h), which a back end such as the Qt one in host/qt/ supplies; this header
// knows no toolkit.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/QEN_component.h"

namespace qen {

class CanvasBackend;
class PixelSurface;

// ---- sets of enumeration values ----

//! A set of values of an enumeration with at most 32 values, as the framework's sets ([fsBold, fsItalic]).
template <typename E>
class TSet {
 public:
  constexpr TSet() = default;
  constexpr TSet(std::initializer_list<E> Items) {
    for (E e : Items) FBits |= bit(e);
  }
  constexpr bool Contains(E e) const { return (FBits & bit(e)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr void Include(E e) { FBits |= bit(e); }
  constexpr void Exclude(E e) { FBits &= ~bit(e); }
  constexpr TSet operator+(TSet o) const { return FromBits(FBits | o.FBits); }
  constexpr TSet operator-(TSet o) const { return FromBits(FBits & ~o.FBits); }
  constexpr TSet operator*(TSet o) const { return FromBits(FBits & o.FBits); }
  constexpr TSet operator+(E e) const { return FromBits(FBits | bit(e)); }
  constexpr TSet operator-(E e) const { return FromBits(FBits & ~bit(e)); }
  constexpr bool operator==(const TSet&) const = default;
  constexpr std::uint32_t Bits() const { return FBits; }
  static constexpr TSet FromBits(std::uint32_t Bits) {
    TSet s;
    s.FBits = Bits;
    return s;
  }

 private:
  static constexpr std::uint32_t bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
  std::uint32_t FBits = 0;
};

// ---- colours ----

//! A colour as the framework stores it: 0x00BBGGRR (red in the low byte). Values with the top byte FF are
//! system colours, 0xFF0000xx with xx the index of the system colour; ColorToRGB resolves them.
using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clLtGray = 0xC0C0C0;
inline constexpr TColor clDkGray = 0x808080;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

inline constexpr TColor clSystemColor = 0xFF000000;
inline constexpr TColor clScrollBar = clSystemColor | 0;
inline constexpr TColor clBackground = clSystemColor | 1;
inline constexpr TColor clActiveCaption = clSystemColor | 2;
inline constexpr TColor clInactiveCaption = clSystemColor | 3;
inline constexpr TColor clMenu = clSystemColor | 4;
inline constexpr TColor clWindow = clSystemColor | 5;
inline constexpr TColor clWindowFrame = clSystemColor | 6;
inline constexpr TColor clMenuText = clSystemColor | 7;
inline constexpr TColor clWindowText = clSystemColor | 8;
inline constexpr TColor clCaptionText = clSystemColor | 9;
inline constexpr TColor clActiveBorder = clSystemColor | 10;
inline constexpr TColor clInactiveBorder = clSystemColor | 11;
inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
inline constexpr TColor clHighlight = clSystemColor | 13;
inline constexpr TColor clHighlightText = clSystemColor | 14;
inline constexpr TColor clBtnFace = clSystemColor | 15;
inline constexpr TColor clBtnShadow = clSystemColor | 16;
inline constexpr TColor clGrayText = clSystemColor | 17;
inline constexpr TColor clBtnText = clSystemColor | 18;
inline constexpr TColor clInactiveCaptionText = clSystemColor | 19;
inline constexpr TColor clBtnHighlight = clSystemColor | 20;
inline constexpr TColor cl3DDkShadow = clSystemColor | 21;
inline constexpr TColor cl3DLight = clSystemColor | 22;
inline constexpr TColor clInfoText = clSystemColor | 23;
inline constexpr TColor clInfoBk = clSystemColor | 24;
inline constexpr TColor clHotLight = clSystemColor | 26;
inline constexpr TColor clGradientActiveCaption = clSystemColor | 27;
inline constexpr TColor clGradientInactiveCaption = clSystemColor | 28;
inline constexpr TColor clMenuHighlight = clSystemColor | 29;
inline constexpr TColor clMenuBar = clSystemColor | 30;

//! The plain colour (0x00BBGGRR) of Color: a system colour (top bit set) is looked up by its low byte in the
//! one table of system colours (an unknown index gives black); any other value comes back unchanged.
TColor ColorToRGB(TColor Color);

// ---- geometry ----

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

//! Covers the pixels Left..Right-1 by Top..Bottom-1.
struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  constexpr std::int32_t Width() const { return Right - Left; }
  constexpr std::int32_t Height() const { return Bottom - Top; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint Point(std::int32_t X, std::int32_t Y) { return {X, Y}; }
constexpr TRect Rect(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  return {Left, Top, Right, Bottom};
}
constexpr TRect Bounds(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height) {
  return {Left, Top, Left + Width, Top + Height};
}

// ---- drawing attributes ----

enum TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
//! How a pen's colour P combines with the pixel D already there (binary raster operations).
enum TPenMode : std::uint8_t {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
  pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle : std::uint8_t { bsSolid, bsClear };
enum TFontStyle : std::uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = TSet<TFontStyle>;

//! Raster operation of Draw and CopyRect: how a source pixel S combines with the destination pixel D (and the
//! destination brush P), coded as the framework codes it (bits 16..23 are the truth table over P, S, D).
using TCopyMode = std::int32_t;
inline constexpr TCopyMode cmBlackness = 0x00000042;
inline constexpr TCopyMode cmDstInvert = 0x00550009;
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6;
inline constexpr TCopyMode cmPatCopy = 0x00F00021;
inline constexpr TCopyMode cmPatInvert = 0x005A0049;
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;    //!< S and D (SRCAND)
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;   //!< S (SRCCOPY)
inline constexpr TCopyMode cmSrcErase = 0x00440328;
inline constexpr TCopyMode cmSrcInvert = 0x00660046;
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;  //!< S or D (SRCPAINT)
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;

//! Raised when a bitmap or control surface would be too large to allocate (more than 32767 pixels on a side
//! or more than 2^26 pixels in all).
class EOutOfResources : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

//! Fonts, pens and brushes: Assign copies every attribute; OnChange fires after every change of a value.
class TGraphicsObject : public TPersistent {
 public:
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

 protected:
  void Changed();
  std::string ClassName() const override { return "TGraphicsObject"; }

 private:
  TNotifyEvent FOnChange;
};

//! A font. Size is in points at 96 pixels per inch, so the character height is Size * 96 / 72 pixels
//! (rounded); Height gives it negated, as the framework does. Font names resolve through the system's font
//! configuration ("Arial" to Liberation Sans, "Courier New" to Liberation Mono where those are installed).
//! Default: "Arial", 10 points, no style, clWindowText.
class TFont : public TGraphicsObject {
 public:
  TFont();
  void Assign(const TPersistent* Source) override;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value);
  std::int32_t Size() const { return FSize; }
  void SetSize(std::int32_t Value);
  //! Character height in pixels, negative (-Size * 96 / 72); setting a negative value sets the size from it.
  std::int32_t Height() const;
  void SetHeight(std::int32_t Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);

 protected:
  std::string ClassName() const override { return "TFont"; }

 private:
  std::string FName = "Arial";
  std::int32_t FSize = 10;
  TFontStyles FStyle;
  TColor FColor = clWindowText;
};

//! A pen: lines and rectangle outlines. Default: black, pmCopy, psSolid, width 1. The dashed styles apply to
//! pens of width 1 only; a wider pen draws them solid, as the framework does.
class TPen : public TGraphicsObject {
 public:
  void Assign(const TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TPenMode Mode() const { return FMode; }
  void SetMode(TPenMode Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  std::int32_t Width() const { return FWidth; }
  void SetWidth(std::int32_t Value);  //!< values below 1 are stored as 1

 protected:
  std::string ClassName() const override { return "TPen"; }

 private:
  TColor FColor = clBlack;
  TPenMode FMode = pmCopy;
  TPenStyle FStyle = psSolid;
  std::int32_t FWidth = 1;
};

//! A brush: rectangle interiors and the background of text. Default: white, bsSolid.
class TBrush : public TGraphicsObject {
 public:
  void Assign(const TPersistent* Source) override;

  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value);

 protected:
  std::string ClassName() const override { return "TBrush"; }

 private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
};

class TBitmap;

//! A drawing surface with its font, pen, brush and copy mode. A canvas without a surface draws nothing and
//! measures text as empty. Drawing outside the surface is clipped.
class TCanvas : public TPersistent {
 public:
  explicit TCanvas(CanvasBackend* Surface = nullptr);
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont* Font() { return &FFont; }
  const TFont* Font() const { return &FFont; }
  void SetFont(const TFont* Value) { FFont.Assign(Value); }  //!< copies every attribute
  TPen* Pen() { return &FPen; }
  const TPen* Pen() const { return &FPen; }
  void SetPen(const TPen* Value) { FPen.Assign(Value); }
  TBrush* Brush() { return &FBrush; }
  const TBrush* Brush() const { return &FBrush; }
  void SetBrush(const TBrush* Value) { FBrush.Assign(Value); }
  TCopyMode CopyMode() const { return FCopyMode; }
  void SetCopyMode(TCopyMode Value) { FCopyMode = Value; }
  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Value) { FPenPos = Value; }
  //! The surface's extent (0, 0, width, height); empty without a surface.
  TRect ClipRect() const;

  //! Fills the rectangle with the brush (unless clear) and outlines it with the pen (unless psClear); the
  //! rectangle covers X1..X2-1 by Y1..Y2-1 (corners in any order). A pen of width w draws a frame w pixels
  //! wide inside the rectangle. Brush and pen combine with the pixels by the pen's mode.
  void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  //! Fills the rectangle with the brush colour (nothing under a clear brush); no outline, pen mode ignored.
  void FillRect(const TRect& R);
  //! A one-pixel frame in the brush colour along the inside of the rectangle.
  void FrameRect(const TRect& R);
  void MoveTo(std::int32_t X, std::int32_t Y) { FPenPos = {X, Y}; }
  //! A line from PenPos to (X, Y) with the pen; the end point itself is not drawn. PenPos becomes (X, Y).
  //! One pixel per step along the longer axis, the other coordinate rounded to nearest (halves away from the
  //! start); a pen of width w covers w pixels across that axis at each step.
  void LineTo(std::int32_t X, std::int32_t Y);
  //! Text with its top-left corner at (X, Y) in the font and its colour; the cell behind it (TextWidth by
  //! TextHeight) is filled with the brush colour only when the brush is solid. PenPos moves to the end.
  void TextOut(std::int32_t X, std::int32_t Y, std::string_view Text);
  TSize TextExtent(std::string_view Text) const;
  std::int32_t TextWidth(std::string_view Text) const { return TextExtent(Text).cx; }
  //! The font's full line height (ascent plus descent), also for empty text.
  std::int32_t TextHeight(std::string_view Text) const { return TextExtent(Text).cy; }
  //! Copies the whole bitmap to (X, Y) with the copy mode.
  void Draw(std::int32_t X, std::int32_t Y, const TBitmap* Graphic);
  //! Copies the whole bitmap into Dest, stretched, with the copy mode.
  void StretchDraw(const TRect& Dest, const TBitmap* Graphic);
  //! Copies the Source rectangle of Canvas onto Dest of this canvas with the copy mode, stretching by nearest
  //! pixel when the sizes differ (a negative width or height mirrors). Destination pixels whose source lies
  //! outside the source surface are left unchanged.
  void CopyRect(const TRect& Dest, const TCanvas* Canvas, const TRect& Source);
  //! The pixel's plain colour; 0xFFFFFFFF outside the surface.
  TColor Pixels(std::int32_t X, std::int32_t Y) const;
  void SetPixels(std::int32_t X, std::int32_t Y, TColor Value);  //!< ignored outside the surface

  //! The back end drawn into (nullptr: none).
  CanvasBackend* Surface() const { return FSurface; }

 protected:
  std::string ClassName() const override { return "TCanvas"; }
  void SetSurface(CanvasBackend* Surface) { FSurface = Surface; }

 private:
  friend class TBitmap;  // a bitmap hands its canvas a new surface when it grows from empty
  CanvasBackend* FSurface = nullptr;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  TCopyMode FCopyMode = cmSrcCopy;
  TPoint FPenPos;
};

//! An off-screen picture with its own canvas, white when created or grown. The pixels live in a raster
//! surface made by the registered back end (host/QEN_backend.h).
class TBitmap : public TPersistent {
 public:
  TBitmap();
  TBitmap(std::int32_t Width, std::int32_t Height);
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  //! Copies size and pixels of another TBitmap.
  void Assign(const TPersistent* Source) override;

  std::int32_t Width() const;
  std::int32_t Height() const;
  //! Resizing keeps the pixels in the top-left corner and makes the new area white; negative values count
  //! as 0. Raises EOutOfResources beyond 32767 pixels on a side or 2^26 pixels in all.
  void SetWidth(std::int32_t Value) { SetSize(Value, Height()); }
  void SetHeight(std::int32_t Value) { SetSize(Width(), Value); }
  void SetSize(std::int32_t AWidth, std::int32_t AHeight);
  bool Empty() const { return Width() == 0 || Height() == 0; }
  TCanvas* Canvas() { return FCanvas.get(); }
  const TCanvas* Canvas() const { return FCanvas.get(); }

  //! Writes the picture; the format follows the file name's extension: ".bmp" always, ".png" (and the other
  //! formats of the back end) through the back end. Raises EInOutError when the file cannot be written or the
  //! format is unknown.
  void SaveToFile(const std::string& FileName) const;
  //! Reads a picture through the back end, replacing size and pixels; raises EInOutError when it cannot.
  void LoadFromFile(const std::string& FileName);

  PixelSurface* Surface() const { return FSurface.get(); }

 protected:
  std::string ClassName() const override { return "TBitmap"; }

 private:
  std::unique_ptr<PixelSurface> FSurface;
  std::unique_ptr<TCanvas> FCanvas;
};

}  // namespace qen
