// QEN host layer: a vector drawing surface for publication-quality pictures.
//
// TCanvas (host/QEN_graphics.h) draws the framework's way: integer pixels, one-pixel lines, no antialiasing.
// TVectorCanvas takes fractional coordinates, line widths with round caps and joins, filled polygons and
// proportional text placed on its baseline, so that a raster back end can antialias and an SVG back end can
// write the same shapes and the same text layout as elements. Text is measured by the canvas, so a layout made
// with one canvas's metrics lands on the same places in every canvas of the same back end.
//
// Coordinates are pixels with the origin at the top-left corner of the picture and y growing downwards; a
// point (x, y) is the geometric point, so a line from (0, 0.5) to (10, 0.5) of width 1 covers the first row.
// Colours are plain RGB (0x00RRGGBB).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace qen {

struct TPointF {
  double X = 0;
  double Y = 0;
};

//! A proportional font: a family the back end resolves, a size in pixels (the em height) and weight.
struct TVectorFont {
  std::string Family = "Liberation Sans";
  double PixelSize = 12;
  bool Bold = false;
};

//! Vertical metrics of a font, in pixels: ascent and descent from the baseline and the height of a capital.
struct TFontMetricsF {
  double Ascent = 0;
  double Descent = 0;
  double CapHeight = 0;
};

//! A drawing surface with fractional coordinates (see the header comment).
class TVectorCanvas {
 public:
  virtual ~TVectorCanvas() = default;
  virtual double Width() const = 0;
  virtual double Height() const = 0;

  //! Fills the rectangle (x, y, w, h) with a colour.
  virtual void FillRect(double X, double Y, double W, double H, std::uint32_t Rgb) = 0;
  //! A straight line of the given width with round caps; Dashed draws dashes of about three line widths.
  virtual void Line(TPointF A, TPointF B, double Width, std::uint32_t Rgb, bool Dashed = false) = 0;
  //! An open path through the points with round joins and caps.
  virtual void Polyline(std::span<const TPointF> Points, double Width, std::uint32_t Rgb) = 0;
  //! A closed polygon filled with a colour (non-zero winding), no outline.
  virtual void Polygon(std::span<const TPointF> Points, std::uint32_t Rgb) = 0;
  //! A filled disc.
  virtual void Disc(TPointF Centre, double Radius, std::uint32_t Rgb) = 0;
  //! Text (UTF-8) starting at X with its baseline at Y.
  virtual void Text(double X, double Y, std::string_view Utf8, const TVectorFont& Font, std::uint32_t Rgb) = 0;

  //! Advance width of a text in pixels.
  virtual double TextAdvance(std::string_view Utf8, const TVectorFont& Font) const = 0;
  virtual TFontMetricsF FontMetrics(const TVectorFont& Font) const = 0;
};

//! Text made safe for XML character data and attribute values: & < > " ' are written as entities, control
//! characters other than tab, line feed and carriage return (which XML 1.0 forbids) and malformed UTF-8 as
//! U+FFFD.
std::string XmlEscape(std::string_view Text);

}  // namespace qen
