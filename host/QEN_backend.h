// QEN host layer: what a drawing back end supplies to TCanvas.
//
// TCanvas (host/QEN_graphics.h) turns the framework's drawing calls into a few primitives of a CanvasBackend.
// Raster back ends derive from PixelSurface, which already implements every primitive except text on a block
// of 32-bit pixels (0xFFRRGGBB, one row after another), so line, rectangle and copy rules are written once here
// and cannot differ between back ends. A vector back end (the SVG canvas of host/qt/) implements the primitives
// itself and keeps a PixelSurface beside it for the pixel reads and raster operations.
//
// Colours given to the primitives are plain 24-bit RGB (0x00RRGGBB), already resolved from TColor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "host/QEN_graphics.h"

namespace qen {

//! A font as a back end renders it.
struct FontSpec {
  std::string Name;
  std::int32_t PixelSize = 13;  //!< character height (em) in pixels, 1..4096
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
};

//! Line style of the line primitive.
struct LineSpec {
  std::uint32_t Rgb = 0;
  std::int32_t Width = 1;
  TPenStyle Style = psSolid;  //!< never psClear (such lines are not sent)
  TPenMode Mode = pmCopy;
};

//! Plain RGB (0x00RRGGBB) of a framework colour.
std::uint32_t ColorToRgb24(TColor Color);
//! Framework colour (0x00BBGGRR) of a plain RGB value.
TColor Rgb24ToColor(std::uint32_t Rgb);
//! The pen mode applied to one pen colour P and one destination pixel D (low 24 bits used).
std::uint32_t ApplyPenMode(TPenMode Mode, std::uint32_t P, std::uint32_t D);
//! The raster operation of a copy mode applied to pattern P, source S and destination D (low 24 bits used).
std::uint32_t ApplyCopyMode(TCopyMode Mode, std::uint32_t P, std::uint32_t S, std::uint32_t D);
//! On/off run lengths of a dashed pen style of width 1 (e.g. psDash: 18 on, 6 off); empty for solid.
std::span<const std::uint8_t> DashPattern(TPenStyle Style);

//! The primitives behind TCanvas. Rectangles follow the canvas rule (right and bottom edges exclusive) and
//! everything is clipped to the surface by the back end.
class CanvasBackend {
 public:
  virtual ~CanvasBackend() = default;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  //! Combines the colour with every pixel of r by the mode.
  virtual void fill_rect(const TRect& r, std::uint32_t rgb, TPenMode mode) = 0;
  //! A line from `from` towards `to`; `to` itself is not drawn.
  virtual void line(TPoint from, TPoint to, const LineSpec& pen) = 0;
  //! The glyphs of a text with the top-left corner of its cell at (x, y); no background.
  virtual void text(std::int32_t x, std::int32_t y, std::string_view utf8, const FontSpec& font,
                    std::uint32_t rgb) = 0;
  //! Advance width and line height (ascent plus descent) of a text.
  virtual TSize text_extent(std::string_view utf8, const FontSpec& font) const = 0;
  //! Plain RGB of a pixel inside the surface.
  virtual std::uint32_t pixel(std::int32_t x, std::int32_t y) const = 0;
  virtual void set_pixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) = 0;
  //! Copies `src` of `source` onto `dest` with the raster operation `mode`, stretching by nearest pixel;
  //! `pattern` is the destination brush colour for the modes that use one.
  virtual void copy_rect(const TRect& dest, const CanvasBackend& source, const TRect& src, TCopyMode mode,
                         std::uint32_t pattern) = 0;
};

//! A raster surface of 0xFFRRGGBB pixels. Implements lines, fills, pixel access and copies once for every
//! raster back end; a back end adds storage, text and image files.
class PixelSurface : public CanvasBackend {
 public:
  std::int32_t width() const override { return FWidth; }
  std::int32_t height() const override { return FHeight; }
  void fill_rect(const TRect& r, std::uint32_t rgb, TPenMode mode) override;
  void line(TPoint from, TPoint to, const LineSpec& pen) override;
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const override;
  void set_pixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) override;
  void copy_rect(const TRect& dest, const CanvasBackend& source, const TRect& src, TCopyMode mode,
                 std::uint32_t pattern) override;

  //! Row y (0 <= y < height) of width() pixels.
  virtual std::uint32_t* scan_line(std::int32_t y) = 0;
  const std::uint32_t* scan_line(std::int32_t y) const { return const_cast<PixelSurface*>(this)->scan_line(y); }
  //! New size; the old pixels stay in the top-left corner, new ones are white. Sizes are already checked.
  virtual void resize(std::int32_t w, std::int32_t h) = 0;
  //! Writes an image file in the named format ("png", "jpg", ...); false when the format or file fails.
  virtual bool save(const std::string& path, const std::string& format) const = 0;
  //! Replaces size and pixels from an image file; false when it cannot be read.
  virtual bool load(const std::string& path) = 0;

 protected:
  //! Derived classes keep these in step with their storage.
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
};

//! Makes a white raster surface of the given size.
using PixelSurfaceFactory = std::function<std::unique_ptr<PixelSurface>(std::int32_t w, std::int32_t h)>;
//! Registers the raster back end used by TBitmap and TGraphicControl (the Qt back end registers itself when a
//! qen::qt::HeadlessApp starts or qen::qt::InstallBackend is called). Without one, a plain memory surface is
//! used, which draws everything but text and measures text by a fixed cell of 0.6 by 1.2 times the font size.
void SetPixelSurfaceFactory(PixelSurfaceFactory Factory);
//! A new surface from the registered factory; raises EOutOfResources for sizes beyond the limits of TBitmap.
std::unique_ptr<PixelSurface> CreatePixelSurface(std::int32_t w, std::int32_t h);
//! Raises EOutOfResources unless 0 <= w, h <= 32767 and w * h <= 2^26.
void CheckSurfaceSize(std::int32_t w, std::int32_t h);

}  // namespace qen
