// QEN Qt backend: the vector drawing surfaces of host/QEN_vector.h, an antialiased raster picture and an SVG
// document, both measuring text with Qt's font engine so that one layout serves both.
#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "host/QEN_vector.h"

namespace qen::qt {

//! An antialiased picture on a QImage (premultiplied ARGB). Text is hinted like the SVG canvas measures it
//! (no hinting: advances scale with the size), so both place every glyph alike. Needs a QGuiApplication.
class RasterVectorCanvas final : public TVectorCanvas {
 public:
  //! A picture of Width by Height pixels, filled with Background, or transparent when Transparent is true.
  RasterVectorCanvas(std::int32_t Width, std::int32_t Height, std::uint32_t Background, bool Transparent);
  //! The same, drawn into *Target, which is made Width by Height (premultiplied ARGB) only when it is not
  //! already: a caller drawing one picture after another keeps one pixel buffer. Target must outlive the
  //! canvas; null draws into a picture of the canvas's own.
  RasterVectorCanvas(QImage* Target, std::int32_t Width, std::int32_t Height, std::uint32_t Background,
                     bool Transparent);
  ~RasterVectorCanvas() override;

  double Width() const override;
  double Height() const override;
  void FillRect(double X, double Y, double W, double H, std::uint32_t Rgb) override;
  void Line(TPointF A, TPointF B, double Width, std::uint32_t Rgb, bool Dashed) override;
  void Polyline(std::span<const TPointF> Points, double Width, std::uint32_t Rgb) override;
  void Polygon(std::span<const TPointF> Points, std::uint32_t Rgb) override;
  void Disc(TPointF Centre, double Radius, std::uint32_t Rgb) override;
  void Text(double X, double Y, std::string_view Utf8, const TVectorFont& Font, std::uint32_t Rgb) override;
  double TextAdvance(std::string_view Utf8, const TVectorFont& Font) const override;
  TFontMetricsF FontMetrics(const TVectorFont& Font) const override;

  //! The finished picture (drawing ends here: later calls draw nothing).
  QImage Image();
  //! The picture as PNG bytes (EncodePng: RGB unless the canvas is transparent); drawing ends here too.
  std::vector<std::uint8_t> Png();

 private:
  struct State;
  std::unique_ptr<State> FState;
};

//! An SVG document: lines and polygons as paths, text as <text> elements in a font list that ends in the
//! generic family sans-serif. Every text reaching the document is escaped. Needs a QGuiApplication to measure.
class SvgVectorCanvas final : public TVectorCanvas {
 public:
  //! Title (escaped) becomes the document's <title>; no background rectangle when Transparent is true.
  SvgVectorCanvas(std::int32_t Width, std::int32_t Height, std::uint32_t Background, bool Transparent,
                  const std::string& Title = {});
  ~SvgVectorCanvas() override;

  double Width() const override;
  double Height() const override;
  void FillRect(double X, double Y, double W, double H, std::uint32_t Rgb) override;
  void Line(TPointF A, TPointF B, double Width, std::uint32_t Rgb, bool Dashed) override;
  void Polyline(std::span<const TPointF> Points, double Width, std::uint32_t Rgb) override;
  void Polygon(std::span<const TPointF> Points, std::uint32_t Rgb) override;
  void Disc(TPointF Centre, double Radius, std::uint32_t Rgb) override;
  void Text(double X, double Y, std::string_view Utf8, const TVectorFont& Font, std::uint32_t Rgb) override;
  double TextAdvance(std::string_view Utf8, const TVectorFont& Font) const override;
  TFontMetricsF FontMetrics(const TVectorFont& Font) const override;

  //! The finished document (the canvas may not be drawn into afterwards).
  std::string Finish();

 private:
  struct State;
  std::unique_ptr<State> FState;
};

//! The font list an SVG document names for a family: the family, its metric twins and sans-serif.
std::string SvgFontList(const std::string& Family);

}  // namespace qen::qt
