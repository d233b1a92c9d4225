// QEN Qt backend: the raster surface of TBitmap and TGraphicControl on QImage, and an SVG canvas.
//
// The raster surface is a QImage of Format_RGB32. Lines, fills and copies run on its pixels through the host
// layer's PixelSurface; only text goes through QPainter, with antialiasing off (QFont::NoAntialias), so every
// pixel is either the text colour or untouched. Font sizes are set in pixels (points * 96 / 72), so text does
// not depend on the screen's resolution.
#pragma once

#include <QByteArray>
#include <QImage>
#include <memory>
#include <string>

#include "host/QEN_backend.h"
#include "host/QEN_graphics.h"

namespace qen::qt {

//! Registers the Qt raster surface as the host's surface factory. Needs a QGuiApplication (fonts need one);
//! HeadlessApp calls it. Calling it again does no harm.
void InstallBackend();

//! A raster surface on a QImage (Format_RGB32).
std::unique_ptr<PixelSurface> CreateRasterSurface(std::int32_t w, std::int32_t h);

//! A copy of a bitmap's or surface's pixels as a QImage (Format_RGB32).
QImage ToQImage(const TBitmap& Bitmap);
QImage ToQImage(const PixelSurface& Surface);

//! A canvas that writes an SVG document (QSvgGenerator) of Width by Height pixels. Lines, rectangles and text
//! become vector elements; Draw and CopyRect become embedded images. A raster twin receives every drawing as
//! well: Pixels reads from it, and drawings whose result depends on the pixels below (pen modes other than
//! pmCopy, copy modes other than cmSrcCopy) are written as an image of the twin's resulting pixels, so the SVG
//! shows what the raster canvas would.
class SvgCanvas : public TCanvas {
 public:
  //! Writes to a file when finished; Title becomes the document's title.
  SvgCanvas(std::int32_t Width, std::int32_t Height, const std::string& FileName, const std::string& Title = {});
  //! Writes into Output (kept by the caller) when finished.
  SvgCanvas(std::int32_t Width, std::int32_t Height, QByteArray* Output, const std::string& Title = {});
  ~SvgCanvas() override;  //!< finishes the document

  //! Ends the document and writes it out; later drawing reaches only the raster twin. Returns false when
  //! writing failed. A canvas whose output cannot be opened raises EInOutError when constructed.
  bool Finish();
  //! The raster twin of the drawing.
  const PixelSurface& Raster() const;

 private:
  class Backend;
  std::unique_ptr<Backend> FBackend;
};

}  // namespace qen::qt
