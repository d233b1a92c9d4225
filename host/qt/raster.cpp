// The Qt raster surface: pixels in a QImage (Format_RGB32, the same 0xFFRRGGBB words the host's raster rules
// work on), text through QPainter without antialiasing.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "host/qt/QEN_qtcanvas.h"
#include "host/qt/qtraster_p.h"

namespace qen::qt {

namespace detail {

// An empty name keeps Qt's default family, and the pixel size is clamped to 1..4096, so 0 becomes
// 1 and 10000 becomes 4096.
QFont make_font(const FontSpec& font) {
  QFont f;
  if (!font.Name.empty()) f.setFamilies({QString::fromStdString(font.Name)});
  f.setPixelSize(std::clamp(font.PixelSize, 1, 4096));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.StrikeOut);
  f.setKerning(false);
  // Every text pixel is the text colour or untouched, so drawings compare pixel by pixel.
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

// FImage starts null, and resize either allocates the white picture or leaves it null for a size
// below 1.
QtRasterSurface::QtRasterSurface(std::int32_t w, std::int32_t h) { resize(w, h); }

std::uint32_t* QtRasterSurface::scan_line(std::int32_t y) {
  return reinterpret_cast<std::uint32_t*>(FImage.scanLine(y));
}

// New pixels are white, and the overlap of the old and new sizes is copied row by row: 100x50
// resized to 120x40 keeps the top-left 100x40. A width or height below 1 leaves a null image,
// though FWidth and FHeight still take the given values.
void QtRasterSurface::resize(std::int32_t w, std::int32_t h) {
  QImage next;
  if (w > 0 && h > 0) {
    next = QImage(w, h, QImage::Format_RGB32);
    next.fill(0xFFFFFFFFu);
    const std::int32_t cw = std::min(w, FWidth), ch = std::min(h, FHeight);
    for (std::int32_t y = 0; y < ch; ++y)
      std::memcpy(next.scanLine(y), FImage.constScanLine(y), static_cast<std::size_t>(cw) * 4);
  }
  FImage = next;
  FWidth = w;
  FHeight = h;
}

void QtRasterSurface::text(std::int32_t x, std::int32_t y, std::string_view utf8, const FontSpec& font,
                           std::uint32_t rgb) {
  // Text needs a running Qt application. Without one, or on a null image or an empty string,
  // nothing is drawn.
  if (FImage.isNull() || utf8.empty() || QGuiApplication::instance() == nullptr) return;
  const QFont f = make_font(font);
  QPainter p(&FImage);
  p.setFont(f);
  // Only the low 24 bits name the colour, so the pen is always opaque.
  p.setPen(QColor::fromRgb(rgb & 0xFFFFFF));
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The caller's y is the top of the text while drawText takes the baseline, hence the added
  // ascent. The metrics come from the image itself, so they match the drawn glyphs.
  const QFontMetrics fm(f, &FImage);
  p.drawText(QPoint(x, y + fm.ascent()), QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

// The width is the string's advance and the height is the font's line height. Without an
// application the result is a default TSize.
TSize QtRasterSurface::text_extent(std::string_view utf8, const FontSpec& font) const {
  if (QGuiApplication::instance() == nullptr) return {};
  const QFont f = make_font(font);
  // Metrics for the image device: 96 pixels per inch, as the text is drawn.
  static const QImage device(1, 1, QImage::Format_RGB32);
  const QFontMetrics fm(f, &device);
  const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  return {fm.horizontalAdvance(s), fm.height()};
}

// A null image, or a format that Qt has no writer for, fails before any file is touched.
bool QtRasterSurface::save(const std::string& path, const std::string& format) const {
  if (FImage.isNull()) return false;
  if (!QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(format))) return false;
  return FImage.save(QString::fromStdString(path), format.c_str());
}

bool QtRasterSurface::load(const std::string& path) {
  QImageReader reader(QString::fromStdString(path));
  // The reader gives a size from the header when the format allows it. An invalid size means
  // unknown, and the check after decoding covers that case.
  const QSize size = reader.size();
  // Refuse a picture too large for a bitmap before decoding it.
  if (size.isValid()) {
    try {
      CheckSurfaceSize(size.width(), size.height());
    } catch (const EOutOfResources&) {
      return false;
    }
  }
  QImage img = reader.read();
  if (img.isNull()) return false;
  try {
    CheckSurfaceSize(img.width(), img.height());
  } catch (const EOutOfResources&) {
    return false;
  }
  // On any failure above, the surface keeps its old pixels. The conversion makes every scan line
  // hold 0xFFRRGGBB words.
  FImage = img.convertToFormat(QImage::Format_RGB32);
  FWidth = FImage.width();
  FHeight = FImage.height();
  return true;
}

}  // namespace detail

// Unlike the installed factory, this always makes a Qt surface, after CheckSurfaceSize has had its
// chance to throw.
std::unique_ptr<PixelSurface> CreateRasterSurface(std::int32_t w, std::int32_t h) {
  CheckSurfaceSize(w, h);
  return std::make_unique<detail::QtRasterSurface>(w, h);
}

void InstallBackend() {
  SetPixelSurfaceFactory([](std::int32_t w, std::int32_t h) -> std::unique_ptr<PixelSurface> {
    // Without an application Qt cannot render text; the host's memory surface is the better answer then.
    if (QGuiApplication::instance() == nullptr) return nullptr;
    return std::make_unique<detail::QtRasterSurface>(w, h);
  });
}

// A Qt surface hands over its QImage, sharing the pixels. Any other surface is copied row by row,
// and an empty one gives a null image.
QImage ToQImage(const PixelSurface& Surface) {
  if (auto* q = dynamic_cast<const detail::QtRasterSurface*>(&Surface)) return q->image();
  if (Surface.width() <= 0 || Surface.height() <= 0) return {};
  QImage img(Surface.width(), Surface.height(), QImage::Format_RGB32);
  for (std::int32_t y = 0; y < Surface.height(); ++y)
    std::memcpy(img.scanLine(y), Surface.scan_line(y), static_cast<std::size_t>(Surface.width()) * 4);
  return img;
}

QImage ToQImage(const TBitmap& Bitmap) { return ToQImage(*Bitmap.Surface()); }

}  // namespace qen::qt
