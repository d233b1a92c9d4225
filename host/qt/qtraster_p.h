// QEN Qt backend, internal: the raster surface on a QImage, shared by the bitmap factory and the SVG canvas.
// Not part of the installed interface.
#pragma once

#include <QFont>
#include <QImage>

#include "host/QEN_backend.h"

namespace qen::qt::detail {

//! The QFont of a font description: pixel size, no antialiasing, no kerning (advances add up like the framework's).
QFont make_font(const FontSpec& font);

class QtRasterSurface final : public PixelSurface {
 public:
  QtRasterSurface(std::int32_t w, std::int32_t h);
  std::uint32_t* scan_line(std::int32_t y) override;
  void resize(std::int32_t w, std::int32_t h) override;
  void text(std::int32_t x, std::int32_t y, std::string_view utf8, const FontSpec& font,
            std::uint32_t rgb) override;
  TSize text_extent(std::string_view utf8, const FontSpec& font) const override;
  bool save(const std::string& path, const std::string& format) const override;
  bool load(const std::string& path) override;
  //! The pixels (shares the data until either side changes it).
  const QImage& image() const { return FImage; }

 private:
  QImage FImage;
};

}  // namespace qen::qt::detail
