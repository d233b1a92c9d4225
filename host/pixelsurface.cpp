// The raster rules every back end shares: how a line is turned into pixels (its end point left out), how pens
// and copies combine with the pixels already there, how a copy stretches; and the surface factory.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "host/QEN_backend.h"

namespace qen {

namespace {
__extension__ typedef __int128 wide_int;  // products of two 33-bit pixel distances

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kRgb = 0x00FFFFFFu;

// Binary raster operation codes (1..16) of the pen modes, in the order of TPenMode. Code - 1 is the truth
// table over (pen bit, destination bit) at index 2 * P + D.
constexpr std::array<std::uint8_t, 16> kPenModeCodes = {1, 16, 11, 6, 13, 4, 14, 5, 12, 3, 15, 2, 9, 8, 7, 10};

// Dash patterns of thin pens, on and off runs in pixels, as the framework's graphics engine draws them.
constexpr std::uint8_t kDash[] = {18, 6};
constexpr std::uint8_t kDot[] = {3, 3};
constexpr std::uint8_t kDashDot[] = {9, 6, 3, 6};
constexpr std::uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

// Whether the pixel at step `i` of a line is drawn by a dash pattern that starts at the line's first pixel.
bool dash_on(std::span<const std::uint8_t> pattern, std::int64_t i) {
  if (pattern.empty()) return true;
  std::int64_t period = 0;
  for (auto run : pattern) period += run;
  std::int64_t pos = i % period;
  bool on = true;
  for (auto run : pattern) {
    if (pos < run) return on;
    pos -= run;
    on = !on;
  }
  return on;
}

// floor(a / b) for b > 0.
std::int64_t floor_div(wide_int a, wide_int b) {
  wide_int q = a / b;
  if ((a % b != 0) && (a < 0)) --q;
  return static_cast<std::int64_t>(q);
}

// The minor-axis offset of step i of a line with major extent `major` and minor extent `minor` (both >= 0):
// i * minor / major rounded to nearest, halves away from the start.
std::int64_t minor_offset(std::int64_t i, std::int64_t major, std::int64_t minor) {
  return floor_div(static_cast<wide_int>(2) * i * minor + major, static_cast<wide_int>(2) * major);
}

// A plain memory surface, used when no back end is registered: no text, no image files but BMP.
class MemorySurface final : public PixelSurface {
 public:
  MemorySurface(std::int32_t w, std::int32_t h) { resize(w, h); }
  std::uint32_t* scan_line(std::int32_t y) override {
    return FPixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(FWidth);
  }
  void resize(std::int32_t w, std::int32_t h) override {
    std::vector<std::uint32_t> next(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFFFFFFFFu);
    const std::int32_t cw = std::min(w, FWidth), ch = std::min(h, FHeight);
    for (std::int32_t y = 0; y < ch; ++y)
      std::copy_n(scan_line(y), cw, next.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w));
    FPixels = std::move(next);
    FWidth = w;
    FHeight = h;
  }
  void text(std::int32_t, std::int32_t, std::string_view, const FontSpec&, std::uint32_t) override {}
  TSize text_extent(std::string_view utf8, const FontSpec& font) const override {
    std::int32_t chars = 0;
    for (unsigned char c : utf8)
      if ((c & 0xC0) != 0x80) ++chars;
    return {static_cast<std::int32_t>(std::lround(0.6 * font.PixelSize)) * chars,
            static_cast<std::int32_t>(std::lround(1.2 * font.PixelSize))};
  }
  bool save(const std::string&, const std::string&) const override { return false; }
  bool load(const std::string&) override { return false; }

 private:
  std::vector<std::uint32_t> FPixels;
};

PixelSurfaceFactory& factory() {
  static PixelSurfaceFactory f;
  return f;
}
}  // namespace

std::uint32_t ApplyPenMode(TPenMode Mode, std::uint32_t P, std::uint32_t D) {
  if (Mode == pmCopy) return P & kRgb;
  const unsigned table = static_cast<unsigned>(kPenModeCodes[Mode < kPenModeCodes.size() ? Mode : pmCopy]) - 1;
  std::uint32_t r = 0;
  if (table & 1) r |= ~P & ~D;
  if (table & 2) r |= ~P & D;
  if (table & 4) r |= P & ~D;
  if (table & 8) r |= P & D;
  return r & kRgb;
}

std::uint32_t ApplyCopyMode(TCopyMode Mode, std::uint32_t P, std::uint32_t S, std::uint32_t D) {
  switch (Mode) {
    case cmSrcCopy: return S & kRgb;
    case cmSrcAnd: return S & D & kRgb;
    case cmSrcPaint: return (S | D) & kRgb;
    default: break;
  }
  // Any other raster operation: its truth table over (P, S, D) sits in bits 16..23.
  const unsigned table = (static_cast<std::uint32_t>(Mode) >> 16) & 0xFF;
  std::uint32_t r = 0;
  for (unsigned idx = 0; idx < 8; ++idx) {
    if (((table >> idx) & 1) == 0) continue;
    r |= ((idx & 4) ? P : ~P) & ((idx & 2) ? S : ~S) & ((idx & 1) ? D : ~D);
  }
  return r & kRgb;
}

std::span<const std::uint8_t> DashPattern(TPenStyle Style) {
  switch (Style) {
    case psDash: return kDash;
    case psDot: return kDot;
    case psDashDot: return kDashDot;
    case psDashDotDot: return kDashDotDot;
    default: return {};
  }
}

// ---- PixelSurface ----

std::uint32_t PixelSurface::pixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return 0;
  return scan_line(y)[x] & kRgb;
}

void PixelSurface::set_pixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  scan_line(y)[x] = kOpaque | (rgb & kRgb);
}

void PixelSurface::fill_rect(const TRect& r, std::uint32_t rgb, TPenMode mode) {
  const std::int32_t l = std::max(r.Left, 0), t = std::max(r.Top, 0);
  const std::int32_t rt = std::min(r.Right, FWidth), b = std::min(r.Bottom, FHeight);
  if (l >= rt || t >= b || mode == pmNop) return;
  for (std::int32_t y = t; y < b; ++y) {
    std::uint32_t* row = scan_line(y);
    if (mode == pmCopy) {
      std::fill(row + l, row + rt, kOpaque | (rgb & kRgb));
      continue;
    }
    for (std::int32_t x = l; x < rt; ++x) row[x] = kOpaque | ApplyPenMode(mode, rgb, row[x]);
  }
}

void PixelSurface::line(TPoint from, TPoint to, const LineSpec& pen) {
  if (from == to || pen.Style == psClear || pen.Mode == pmNop) return;
  const std::int64_t dx = static_cast<std::int64_t>(to.X) - from.X;
  const std::int64_t dy = static_cast<std::int64_t>(to.Y) - from.Y;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const std::int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const bool x_major = adx >= ady;
  // Work in (major, minor) coordinates so one loop serves both orientations.
  const std::int64_t major0 = x_major ? from.X : from.Y, minor0 = x_major ? from.Y : from.X;
  const std::int64_t smaj = x_major ? sx : sy, smin = x_major ? sy : sx;
  const std::int64_t nmaj = x_major ? adx : ady, nmin = x_major ? ady : adx;
  const std::int64_t major_limit = x_major ? FWidth : FHeight, minor_limit = x_major ? FHeight : FWidth;
  auto plot = [&](std::int64_t major, std::int64_t minor) {
    std::uint32_t* px = x_major ? &scan_line(static_cast<std::int32_t>(minor))[major]
                                : &scan_line(static_cast<std::int32_t>(major))[minor];
    *px = kOpaque | ApplyPenMode(pen.Mode, pen.Rgb, *px);
  };
  // Steps i whose major coordinate major0 + smaj * i lies in [lo, hi], within the line's n steps.
  auto step_range = [&](std::int64_t lo, std::int64_t hi, std::int64_t n) {
    std::int64_t a = smaj > 0 ? lo - major0 : major0 - hi;
    std::int64_t b = smaj > 0 ? hi - major0 : major0 - lo;
    return std::pair{std::max<std::int64_t>(a, 0), std::min<std::int64_t>(b, n - 1)};
  };
  if (pen.Width <= 1) {
    // One pixel per step along the major axis; step nmaj (the end point) is left out.
    const auto pattern = DashPattern(pen.Style);
    auto [first, last] = step_range(0, major_limit - 1, nmaj);
    for (std::int64_t i = first; i <= last; ++i) {
      const std::int64_t minor = minor0 + smin * minor_offset(i, nmaj, nmin);
      if (minor < 0 || minor >= minor_limit || !dash_on(pattern, i)) continue;
      plot(major0 + smaj * i, minor);
    }
    return;
  }
  // A wide pen: each step of the thin line (end point still left out) covers Width pixels across the major
  // direction, centred on the thin line (the extra pixel of an even width below or right of it). Steps never
  // share a pixel, so the pen mode applies once per pixel.
  const std::int64_t lo = (static_cast<std::int64_t>(pen.Width) - 1) / 2, hi = pen.Width / 2;
  auto [first, last] = step_range(0, major_limit - 1, nmaj);
  for (std::int64_t i = first; i <= last; ++i) {
    const std::int64_t minor = minor0 + smin * minor_offset(i, nmaj, nmin);
    const std::int64_t m0 = std::max<std::int64_t>(minor - lo, 0);
    const std::int64_t m1 = std::min<std::int64_t>(minor + hi, minor_limit - 1);
    for (std::int64_t m = m0; m <= m1; ++m) plot(major0 + smaj * i, m);
  }
}

void PixelSurface::copy_rect(const TRect& dest, const CanvasBackend& source, const TRect& src, TCopyMode mode,
                             std::uint32_t pattern) {
  const std::int64_t dw = static_cast<std::int64_t>(dest.Right) - dest.Left;
  const std::int64_t dh = static_cast<std::int64_t>(dest.Bottom) - dest.Top;
  const std::int64_t sw = static_cast<std::int64_t>(src.Right) - src.Left;
  const std::int64_t sh = static_cast<std::int64_t>(src.Bottom) - src.Top;
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // Opposite signs of the widths (or heights) mirror the picture.
  const bool flip_x = (dw < 0) != (sw < 0), flip_y = (dh < 0) != (sh < 0);
  const std::int64_t adw = dw < 0 ? -dw : dw, adh = dh < 0 ? -dh : dh;
  const std::int64_t asw = sw < 0 ? -sw : sw, ash = sh < 0 ? -sh : sh;
  const std::int64_t dl = std::min(dest.Left, dest.Right), dt = std::min(dest.Top, dest.Bottom);
  const std::int64_t sl = std::min(src.Left, src.Right), st = std::min(src.Top, src.Bottom);
  const std::int64_t srcw = source.width(), srch = source.height();

  // Destination pixel j of a run of `ad` pixels takes source pixel floor(j * as / ad), counted from the far
  // end when mirrored.
  auto source_index = [](std::int64_t j, std::int64_t ad, std::int64_t as, bool flip) {
    std::int64_t k = static_cast<std::int64_t>(static_cast<wide_int>(j) * as / ad);
    return flip ? as - 1 - k : k;
  };
  const std::int64_t jx0 = std::max<std::int64_t>(0, -dl), jx1 = std::min<std::int64_t>(adw, FWidth - dl);
  const std::int64_t jy0 = std::max<std::int64_t>(0, -dt), jy1 = std::min<std::int64_t>(adh, FHeight - dt);
  if (jx0 >= jx1 || jy0 >= jy1) return;

  std::vector<std::int64_t> column_source(static_cast<std::size_t>(jx1 - jx0));
  for (std::int64_t j = jx0; j < jx1; ++j)
    column_source[static_cast<std::size_t>(j - jx0)] = sl + source_index(j, adw, asw, flip_x);

  // Reading from this very surface: take the source rows from a copy, so the copy cannot read what it wrote.
  const auto* pixels = dynamic_cast<const PixelSurface*>(&source);
  std::vector<std::uint32_t> snapshot;
  if (pixels == this) {
    const auto w = static_cast<std::size_t>(FWidth);
    snapshot.assign(w * static_cast<std::size_t>(FHeight), 0);
    for (std::int32_t y = 0; y < FHeight; ++y)
      std::copy_n(scan_line(y), FWidth, snapshot.data() + static_cast<std::size_t>(y) * w);
  }
  for (std::int64_t j = jy0; j < jy1; ++j) {
    const std::int64_t sy = st + source_index(j, adh, ash, flip_y);
    if (sy < 0 || sy >= srch) continue;  // no source pixel: the destination keeps its own
    std::uint32_t* row = scan_line(static_cast<std::int32_t>(dt + j));
    const std::uint32_t* srow = nullptr;
    if (!snapshot.empty())
      srow = snapshot.data() + static_cast<std::size_t>(sy) * static_cast<std::size_t>(FWidth);
    else if (pixels != nullptr)
      srow = pixels->scan_line(static_cast<std::int32_t>(sy));
    for (std::int64_t i = jx0; i < jx1; ++i) {
      const std::int64_t sx = column_source[static_cast<std::size_t>(i - jx0)];
      if (sx < 0 || sx >= srcw) continue;
      const std::uint32_t s = srow != nullptr
                                  ? srow[sx] & kRgb
                                  : source.pixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
      std::uint32_t& d = row[dl + i];
      d = kOpaque | ApplyCopyMode(mode, pattern, s, d & kRgb);
    }
  }
}

// ---- factory ----

void CheckSurfaceSize(std::int32_t w, std::int32_t h) {
  if (w < 0 || h < 0 || w > 32767 || h > 32767 || static_cast<std::int64_t>(w) * h > (std::int64_t{1} << 26))
    throw EOutOfResources("Out of system resources: a picture of " + std::to_string(w) + " x " +
                          std::to_string(h) + " pixels is too large");
}

void SetPixelSurfaceFactory(PixelSurfaceFactory Factory) { factory() = std::move(Factory); }

std::unique_ptr<PixelSurface> CreatePixelSurface(std::int32_t w, std::int32_t h) {
  CheckSurfaceSize(w, h);
  if (factory()) {
    if (auto s = factory()(w, h)) return s;
  }
  return std::make_unique<MemorySurface>(w, h);
}

}  // namespace qen
