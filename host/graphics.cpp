// Colours, fonts, pens, brushes, the canvas and the bitmap. The canvas's drawing rules live here, above the
// back ends, so every back end draws the same pixels.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "host/QEN_backend.h"
#include "host/QEN_graphics.h"
#include "host/QEN_textfile.h"

namespace qen {

// ---- colours ----

namespace {
// The system colours by index, as RGB (0xRRGGBB), in the shades of a default desktop theme.
// The one place where a system colour becomes a real colour.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    0xC8C8C8,  //  0 scroll bar
    0x000000,  //  1 desktop background
    0x99B4D1,  //  2 active caption
    0xBFCDDB,  //  3 inactive caption
    0xF0F0F0,  //  4 menu
    0xFFFFFF,  //  5 window
    0x646464,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0x000000,  //  9 caption text
    0xB4B4B4,  // 10 active border
    0xF4F7FC,  // 11 inactive border
    0xABABAB,  // 12 application work space
    0x0078D7,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xF0F0F0,  // 15 button face
    0xA0A0A0,  // 16 button shadow
    0x6D6D6D,  // 17 grey text
    0x000000,  // 18 button text
    0x000000,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x696969,  // 21 3-D dark shadow
    0xE3E3E3,  // 22 3-D light
    0x000000,  // 23 tooltip text
    0xFFFFE1,  // 24 tooltip background
    0x000000,  // 25 (no such system colour)
    0x0066CC,  // 26 hot-tracked item
    0xB9D1EA,  // 27 gradient of the active caption
    0xD7E4F2,  // 28 gradient of the inactive caption
    0x3399FF,  // 29 highlighted menu item
    0xF0F0F0,  // 30 menu bar
};

std::int32_t mul_div(std::int64_t a, std::int64_t b, std::int64_t c) {
  // Rounds halves away from zero, as the framework's MulDiv.
  std::int64_t n = a * b;
  std::int64_t q = (2 * (n < 0 ? -n : n) + c) / (2 * c);
  return static_cast<std::int32_t>(n < 0 ? -q : q);
}
}  // namespace

std::uint32_t ColorToRgb24(TColor Color) {
  TColor c = ColorToRGB(Color);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TColor Rgb24ToColor(std::uint32_t Rgb) {
  return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF);
}

TColor ColorToRGB(TColor Color) {
  if ((Color & 0x80000000u) == 0) return Color;
  std::uint32_t index = Color & 0xFF;
  if (index >= kSystemColors.size()) return clBlack;
  return Rgb24ToColor(kSystemColors[index]);
}

// ---- fonts, pens, brushes ----

void TGraphicsObject::Changed() {
  if (FOnChange) FOnChange(this);
}

TFont::TFont() = default;

void TFont::Assign(const TPersistent* Source) {
  if (auto* f = dynamic_cast<const TFont*>(Source)) {
    if (f == this) return;
    bool same = FName == f->FName && FSize == f->FSize && FStyle == f->FStyle && FColor == f->FColor;
    FName = f->FName;
    FSize = f->FSize;
    FStyle = f->FStyle;
    FColor = f->FColor;
    if (!same) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TFont::SetName(const std::string& Value) {
  if (Value == FName) return;
  FName = Value;
  Changed();
}

void TFont::SetSize(std::int32_t Value) {
  if (Value == FSize) return;
  FSize = Value;
  Changed();
}

std::int32_t TFont::Height() const { return -mul_div(FSize, 96, 72); }

void TFont::SetHeight(std::int32_t Value) {
  std::int64_t h = Value < 0 ? -static_cast<std::int64_t>(Value) : Value;
  SetSize(mul_div(h, 72, 96));
}

void TFont::SetStyle(TFontStyles Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TFont::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::Assign(const TPersistent* Source) {
  if (auto* p = dynamic_cast<const TPen*>(Source)) {
    if (p == this) return;
    bool same = FColor == p->FColor && FMode == p->FMode && FStyle == p->FStyle && FWidth == p->FWidth;
    FColor = p->FColor;
    FMode = p->FMode;
    FStyle = p->FStyle;
    FWidth = p->FWidth;
    if (!same) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TPen::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TPen::SetMode(TPenMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  Changed();
}

void TPen::SetStyle(TPenStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

void TPen::SetWidth(std::int32_t Value) {
  Value = std::max(Value, 1);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TBrush::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBrush*>(Source)) {
    if (b == this) return;
    bool same = FColor == b->FColor && FStyle == b->FStyle;
    FColor = b->FColor;
    FStyle = b->FStyle;
    if (!same) Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  if (Value == FColor) return;
  FColor = Value;
  Changed();
}

void TBrush::SetStyle(TBrushStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  Changed();
}

// ---- canvas ----

namespace {
FontSpec font_spec(const TFont& f) {
  FontSpec s;
  s.Name = f.Name();
  s.PixelSize = std::clamp(mul_div(f.Size(), 96, 72), 1, 4096);
  s.Bold = f.Style().Contains(fsBold);
  s.Italic = f.Style().Contains(fsItalic);
  s.Underline = f.Style().Contains(fsUnderline);
  s.StrikeOut = f.Style().Contains(fsStrikeOut);
  return s;
}

// Coordinates far outside any surface (which is at most 32767 pixels wide) are pulled in to +-2^29, where
// the arithmetic of edges and widths cannot overflow and the visible result is the same.
constexpr std::int64_t kFar = std::int64_t{1} << 29;
std::int32_t pull_in(std::int64_t v) { return static_cast<std::int32_t>(std::clamp(v, -kFar, kFar)); }
TRect pull_in(const TRect& r) { return Rect(pull_in(r.Left), pull_in(r.Top), pull_in(r.Right), pull_in(r.Bottom)); }

TRect normalized(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

bool empty(const TRect& r) { return r.Left >= r.Right || r.Top >= r.Bottom; }
}  // namespace

TCanvas::TCanvas(CanvasBackend* Surface) : FSurface(Surface) {}

TCanvas::~TCanvas() = default;

TRect TCanvas::ClipRect() const {
  if (FSurface == nullptr) return {};
  return Rect(0, 0, FSurface->width(), FSurface->height());
}

void TCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
  if (FSurface == nullptr) return;
  TRect r = normalized(pull_in(Rect(X1, Y1, X2, Y2)));
  if (empty(r)) return;
  const TPenMode mode = FPen.Mode();
  const bool outline = FPen.Style() != psClear;
  // The outline lies inside the rectangle; the brush fills what it leaves.
  const std::int64_t w = outline ? FPen.Width() : 0;
  const std::int32_t inset_x = static_cast<std::int32_t>(std::min<std::int64_t>(w, r.Width()));
  const std::int32_t inset_y = static_cast<std::int32_t>(std::min<std::int64_t>(w, r.Height()));
  if (FBrush.Style() == bsSolid) {
    TRect inner = Rect(r.Left + inset_x, r.Top + inset_y, r.Right - inset_x, r.Bottom - inset_y);
    if (!empty(inner)) FSurface->fill_rect(inner, ColorToRgb24(FBrush.Color()), mode);
  }
  if (!outline) return;
  const std::uint32_t pen = ColorToRgb24(FPen.Color());
  const TPenStyle style = FPen.Style();
  if (w == 1 && style != psSolid && style != psInsideFrame) {
    // A styled outline runs as four lines, each leaving its end point to the next one.
    LineSpec stroke{pen, 1, style, mode};
    const TPoint tl{r.Left, r.Top}, tr{r.Right - 1, r.Top}, br{r.Right - 1, r.Bottom - 1}, bl{r.Left, r.Bottom - 1};
    if (r.Width() == 1 || r.Height() == 1) {
      // A one-pixel-thin rectangle: one line over its whole length.
      FSurface->line(tl, r.Width() == 1 ? TPoint{r.Left, r.Bottom} : TPoint{r.Right, r.Top}, stroke);
      return;
    }
    FSurface->line(tl, tr, stroke);
    FSurface->line(tr, br, stroke);
    FSurface->line(br, bl, stroke);
    FSurface->line(bl, tl, stroke);
    return;
  }
  // Solid outline as four bands that never overlap (so pmXor and friends touch each pixel once).
  const std::int32_t top_end = r.Top + inset_y;
  const std::int32_t bottom_start = std::max(r.Bottom - inset_y, top_end);
  FSurface->fill_rect(Rect(r.Left, r.Top, r.Right, top_end), pen, mode);
  if (bottom_start < r.Bottom) FSurface->fill_rect(Rect(r.Left, bottom_start, r.Right, r.Bottom), pen, mode);
  if (top_end < bottom_start) {
    const std::int32_t left_end = r.Left + inset_x;
    const std::int32_t right_start = std::max(r.Right - inset_x, left_end);
    FSurface->fill_rect(Rect(r.Left, top_end, left_end, bottom_start), pen, mode);
    if (right_start < r.Right) FSurface->fill_rect(Rect(right_start, top_end, r.Right, bottom_start), pen, mode);
  }
}

void TCanvas::FillRect(const TRect& Rc) {
  const TRect R = pull_in(Rc);
  if (FSurface == nullptr || FBrush.Style() != bsSolid || empty(R)) return;
  FSurface->fill_rect(R, ColorToRgb24(FBrush.Color()), pmCopy);
}

void TCanvas::FrameRect(const TRect& Rc) {
  const TRect R = pull_in(Rc);
  if (FSurface == nullptr || FBrush.Style() != bsSolid || empty(R)) return;
  const std::uint32_t c = ColorToRgb24(FBrush.Color());
  FSurface->fill_rect(Rect(R.Left, R.Top, R.Right, R.Top + 1), c, pmCopy);
  if (R.Height() > 1) FSurface->fill_rect(Rect(R.Left, R.Bottom - 1, R.Right, R.Bottom), c, pmCopy);
  if (R.Height() > 2) {
    FSurface->fill_rect(Rect(R.Left, R.Top + 1, R.Left + 1, R.Bottom - 1), c, pmCopy);
    if (R.Width() > 1) FSurface->fill_rect(Rect(R.Right - 1, R.Top + 1, R.Right, R.Bottom - 1), c, pmCopy);
  }
}

void TCanvas::LineTo(std::int32_t X, std::int32_t Y) {
  const TPoint from = FPenPos;
  FPenPos = {X, Y};
  if (FSurface == nullptr || FPen.Style() == psClear || FPen.Mode() == pmNop || from == FPenPos) return;
  LineSpec stroke;
  stroke.Rgb = ColorToRgb24(FPen.Color());
  stroke.Width = FPen.Width();
  // Dashes and dots belong to thin pens; a wider pen draws them solid.
  stroke.Style = (stroke.Width > 1 || FPen.Style() == psInsideFrame) ? psSolid : FPen.Style();
  stroke.Mode = FPen.Mode();
  FSurface->line(from, FPenPos, stroke);
}

TSize TCanvas::TextExtent(std::string_view Text) const {
  if (FSurface == nullptr) return {};
  return FSurface->text_extent(Text, font_spec(FFont));
}

void TCanvas::TextOut(std::int32_t X, std::int32_t Y, std::string_view Text) {
  if (FSurface == nullptr) return;
  const FontSpec stroke = font_spec(FFont);
  const TSize extent = FSurface->text_extent(Text, stroke);
  const std::int32_t x = pull_in(X), y = pull_in(Y);
  if (FBrush.Style() == bsSolid && extent.cx > 0)
    FSurface->fill_rect(Bounds(x, y, extent.cx, extent.cy), ColorToRgb24(FBrush.Color()), pmCopy);
  FSurface->text(x, y, Text, stroke, ColorToRgb24(FFont.Color()));
  FPenPos = {pull_in(static_cast<std::int64_t>(X) + extent.cx), Y};
}

void TCanvas::Draw(std::int32_t X, std::int32_t Y, const TBitmap* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  // Pulled in first, so the far edge cannot overflow; such a picture lies off the surface either way.
  CopyRect(Bounds(pull_in(X), pull_in(Y), Graphic->Width(), Graphic->Height()), Graphic->Canvas(),
           Rect(0, 0, Graphic->Width(), Graphic->Height()));
}

void TCanvas::StretchDraw(const TRect& Dest, const TBitmap* Graphic) {
  if (Graphic == nullptr || Graphic->Empty()) return;
  CopyRect(Dest, Graphic->Canvas(), Rect(0, 0, Graphic->Width(), Graphic->Height()));
}

void TCanvas::CopyRect(const TRect& Dest, const TCanvas* Canvas, const TRect& Source) {
  if (FSurface == nullptr || Canvas == nullptr || Canvas->FSurface == nullptr) return;
  if (Dest.Left == Dest.Right || Dest.Top == Dest.Bottom || Source.Left == Source.Right || Source.Top == Source.Bottom)
    return;
  FSurface->copy_rect(Dest, *Canvas->FSurface, Source, FCopyMode, ColorToRgb24(FBrush.Color()));
}

TColor TCanvas::Pixels(std::int32_t X, std::int32_t Y) const {
  if (FSurface == nullptr || X < 0 || Y < 0 || X >= FSurface->width() || Y >= FSurface->height())
    return 0xFFFFFFFFu;
  return Rgb24ToColor(FSurface->pixel(X, Y) & 0xFFFFFF);
}

void TCanvas::SetPixels(std::int32_t X, std::int32_t Y, TColor Value) {
  if (FSurface == nullptr || X < 0 || Y < 0 || X >= FSurface->width() || Y >= FSurface->height()) return;
  FSurface->set_pixel(X, Y, ColorToRgb24(Value));
}

// ---- bitmap ----

TBitmap::TBitmap() : TBitmap(0, 0) {}

TBitmap::TBitmap(std::int32_t Width, std::int32_t Height)
    : FSurface(CreatePixelSurface(std::max(Width, 0), std::max(Height, 0))),
      FCanvas(std::make_unique<TCanvas>(FSurface.get())) {}

TBitmap::~TBitmap() = default;

std::int32_t TBitmap::Width() const { return FSurface->width(); }
std::int32_t TBitmap::Height() const { return FSurface->height(); }

void TBitmap::SetSize(std::int32_t AWidth, std::int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == Width() && AHeight == Height()) return;
  CheckSurfaceSize(AWidth, AHeight);
  if (Empty()) {
    // An empty bitmap takes a fresh surface, so one made before the back end was registered still ends up
    // on it.
    FSurface = CreatePixelSurface(AWidth, AHeight);
    FCanvas->SetSurface(FSurface.get());
    return;
  }
  FSurface->resize(AWidth, AHeight);
}

void TBitmap::Assign(const TPersistent* Source) {
  if (auto* b = dynamic_cast<const TBitmap*>(Source)) {
    if (b == this) return;
    SetSize(0, 0);  // the copy below then starts from white and leaves nothing of the old picture
    SetSize(b->Width(), b->Height());
    for (std::int32_t y = 0; y < Height(); ++y)
      std::copy_n(b->FSurface->scan_line(y), Width(), FSurface->scan_line(y));
    return;
  }
  TPersistent::Assign(Source);
}

namespace {
std::string extension_of(const std::string& name) {
  auto slash = name.find_last_of("/\\");
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

void put16(std::ofstream& out, std::uint32_t v) {
  char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
  out.write(b, 2);
}

void put32(std::ofstream& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A 24-bit Windows bitmap file, bottom-up rows padded to four bytes: needs no back end.
bool write_bmp(const std::string& path, const PixelSurface& s) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  const std::uint32_t w = static_cast<std::uint32_t>(s.width()), h = static_cast<std::uint32_t>(s.height());
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  out.write("BM", 2);
  put32(out, 54 + stride * h);
  put32(out, 0);
  put32(out, 54);
  put32(out, 40);
  put32(out, w);
  put32(out, h);
  put16(out, 1);
  put16(out, 24);
  put32(out, 0);
  put32(out, stride * h);
  put32(out, 3780);  // 96 pixels per inch
  put32(out, 3780);
  put32(out, 0);
  put32(out, 0);
  std::string row(stride, '\0');
  for (std::uint32_t y = h; y-- > 0;) {
    const std::uint32_t* p = s.scan_line(static_cast<std::int32_t>(y));
    for (std::uint32_t x = 0; x < w; ++x) {
      row[3 * x] = static_cast<char>(p[x] & 0xFF);
      row[3 * x + 1] = static_cast<char>((p[x] >> 8) & 0xFF);
      row[3 * x + 2] = static_cast<char>((p[x] >> 16) & 0xFF);
    }
    out.write(row.data(), static_cast<std::streamsize>(stride));
  }
  out.flush();
  return static_cast<bool>(out);
}
}  // namespace

void TBitmap::SaveToFile(const std::string& FileName) const {
  const std::string ext = extension_of(FileName);
  if (ext.empty()) throw EInOutError("Cannot save image \"" + FileName + "\": no file name extension gives its format");
  if (Empty()) throw EInOutError("Cannot save image \"" + FileName + "\": the bitmap is empty");
  bool ok = ext == "bmp" ? write_bmp(FileName, *FSurface) : FSurface->save(FileName, ext);
  if (!ok) throw EInOutError("Cannot save image \"" + FileName + "\" as " + ext);
}

void TBitmap::LoadFromFile(const std::string& FileName) {
  if (!FSurface->load(FileName)) throw EInOutError("Cannot read image \"" + FileName + "\"");
}

}  // namespace qen
