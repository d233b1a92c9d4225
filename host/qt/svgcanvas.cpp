// The SVG canvas: vector elements where the result is a plain colour, images where the raster rules decide
// the pixels (copies, pen modes that mix with the pixels below), and a raster twin that answers pixel reads.
#include <QBuffer>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <algorithm>

#include "host/QEN_textfile.h"
#include "host/QEN_vector.h"
#include "host/qt/QEN_qtcanvas.h"
#include "host/qt/qtraster_p.h"

namespace qen::qt {

// Every drawing call goes first to FRaster, the twin, and then, while the painter is active, to
// the SVG. Plain copies become rectangles, lines and text. Modes that mix with the pixels below
// instead send the twin's resulting pixels of the touched area as an image.
class SvgCanvas::Backend final : public CanvasBackend {
 public:
  // The size and the viewBox agree and the resolution is 96, so one SVG unit is one pixel of the
  // twin.
  Backend(std::int32_t w, std::int32_t h, const std::string& title) : FRaster(w, h) {
    FGenerator.setSize(QSize(w, h));
    FGenerator.setViewBox(QRect(0, 0, w, h));
    FGenerator.setResolution(96);
    // The generator writes the title as it is given: markup in a record's name must arrive as text.
    if (!title.empty()) FGenerator.setTitle(QString::fromStdString(XmlEscape(title)));
  }
  // Ending the painter here, before the members go, writes the end of the SVG. If finish was
  // already called, this call does nothing.
  ~Backend() override { finish(); }

  bool begin_file(const std::string& path) {
    FGenerator.setFileName(QString::fromStdString(path));
    return begin();
  }
  // Truncate replaces whatever *out held before.
  bool begin_buffer(QByteArray* out) {
    FBuffer.setBuffer(out);
    if (!FBuffer.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    FGenerator.setOutputDevice(&FBuffer);
    return begin();
  }
  // Only the first call after a successful begin ends the painter. Later calls, or calls after a
  // failed begin, return the stored FOk. The buffer is closed only after the painter has written
  // its last bytes.
  bool finish() {
    if (!FActive) return FOk;
    FActive = false;
    FOk = FPainter.end() && FOk;
    if (FBuffer.isOpen()) FBuffer.close();
    return FOk;
  }
  const PixelSurface& raster() const { return FRaster; }

  std::int32_t width() const override { return FRaster.width(); }
  std::int32_t height() const override { return FRaster.height(); }

  // The twin is always called, even for pmNop or after finish. A plain copy becomes an SVG
  // rectangle in the given colour. Other modes depend on the pixels below, so the twin's result
  // for the clipped area is embedded instead.
  void fill_rect(const TRect& r, std::uint32_t rgb, TPenMode mode) override {
    FRaster.fill_rect(r, rgb, mode);
    if (!FActive || mode == pmNop) return;
    const TRect c = clipped(r);
    if (c.Left >= c.Right || c.Top >= c.Bottom) return;
    if (mode == pmCopy)
      FPainter.fillRect(QRect(c.Left, c.Top, c.Width(), c.Height()), QColor::fromRgb(rgb & 0xFFFFFF));
    else
      emit_region(c);
  }

  void line(TPoint from, TPoint to, const LineSpec& pen) override {
    FRaster.line(from, to, pen);
    if (!FActive || from == to || pen.Mode == pmNop) return;
    if (pen.Mode != pmCopy) {
      // The line's box widened by the pen, in 64 bits, then cut to the surface.
      const std::int64_t m = pen.Width;
      auto cut = [](std::int64_t v, std::int64_t hi) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, hi));
      };
      const std::int64_t x0 = std::min(from.X, to.X), x1 = std::max(from.X, to.X);
      const std::int64_t y0 = std::min(from.Y, to.Y), y1 = std::max(from.Y, to.Y);
      // Right and bottom are exclusive, hence the + 1. From (10,5) to (20,5) with width 2, the box
      // runs from 8,3 to 23,8 before clamping.
      emit_region(Rect(cut(x0 - m, width()), cut(y0 - m, height()), cut(x1 + m + 1, width()),
                       cut(y1 + m + 1, height())));
      return;
    }
    // Pixel centres to pixel centres; the raster twin keeps the exact pixels.
    QPen qp(QColor::fromRgb(pen.Rgb & 0xFFFFFF));
    // A width of 0 draws one pixel wide. Wide pens get square caps, and thin ones get flat caps
    // that end at the end points.
    qp.setWidth(std::max(pen.Width, 1));
    qp.setCapStyle(pen.Width > 1 ? Qt::SquareCap : Qt::FlatCap);
    const auto dashes = DashPattern(pen.Style);
    if (!dashes.empty()) {
      QList<qreal> pattern;
      // Qt reads dash lengths in units of the pen width.
      for (auto run : dashes) pattern << run;
      qp.setDashPattern(pattern);
    }
    FPainter.setPen(qp);
    FPainter.setBrush(Qt::NoBrush);
    // Adding 0.5 puts the ends on the centres of the end pixels.
    FPainter.drawLine(QPointF(from.X + 0.5, from.Y + 0.5), QPointF(to.X + 0.5, to.Y + 0.5));
  }

  void text(std::int32_t x, std::int32_t y, std::string_view utf8, const FontSpec& font,
            std::uint32_t rgb) override {
    FRaster.text(x, y, utf8, font, rgb);
    if (!FActive || utf8.empty()) return;
    const QFont f = detail::make_font(font);
    FPainter.setFont(f);
    FPainter.setPen(QColor::fromRgb(rgb & 0xFFFFFF));
    static const QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetrics fm(f, &device);
    // The baseline is y plus the ascent, measured on an image device the same way the twin
    // measures it, so the SVG text sits over the twin's pixels.
    FPainter.drawText(QPoint(x, y + fm.ascent()),
                      QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }

  TSize text_extent(std::string_view utf8, const FontSpec& font) const override {
    return FRaster.text_extent(utf8, font);
  }
  // Reads and measurements come from the twin only; the SVG is never read back.
  std::uint32_t pixel(std::int32_t x, std::int32_t y) const override { return FRaster.pixel(x, y); }

  void set_pixel(std::int32_t x, std::int32_t y, std::uint32_t rgb) override {
    FRaster.set_pixel(x, y, rgb);
    // Coordinates outside the surface still reach the twin, which decides what to do with them,
    // but they never reach the SVG.
    if (FActive && x >= 0 && y >= 0 && x < width() && y < height())
      FPainter.fillRect(QRect(x, y, 1, 1), QColor::fromRgb(rgb & 0xFFFFFF));
  }

  void copy_rect(const TRect& dest, const CanvasBackend& source, const TRect& src, TCopyMode mode,
                 std::uint32_t pattern) override {
    // Copies follow the raster rules on the twin; the SVG shows the resulting pixels of the destination.
    FRaster.copy_rect(dest, source, src, mode, pattern);
    if (!FActive) return;
    // The destination's corners may come in either order. They are sorted before clipping, so a
    // mirrored copy still emits its area.
    TRect d = Rect(std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom), std::max(dest.Left, dest.Right),
                   std::max(dest.Top, dest.Bottom));
    emit_region(clipped(d));
  }

 private:
  // FOk starts equal to FActive, so a painter that fails to begin makes finish return false.
  bool begin() {
    FActive = FPainter.begin(&FGenerator);
    FOk = FActive;
    if (FActive) {
      FPainter.setRenderHint(QPainter::Antialiasing, false);
      FPainter.setRenderHint(QPainter::TextAntialiasing, false);
    }
    return FActive;
  }

  // This can give an empty rectangle (Left >= Right) for an area outside the surface; the callers
  // check for that.
  TRect clipped(const TRect& r) const {
    return Rect(std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, width()), std::min(r.Bottom, height()));
  }

  void emit_region(const TRect& c) {
    if (c.Left >= c.Right || c.Top >= c.Bottom) return;
    // Each call embeds one image, a copy of the twin's pixels in the area, drawn at the same
    // place.
    FPainter.drawImage(QPoint(c.Left, c.Top), FRaster.image().copy(c.Left, c.Top, c.Width(), c.Height()));
  }

  detail::QtRasterSurface FRaster;
  QBuffer FBuffer;
  QSvgGenerator FGenerator;
  QPainter FPainter;  // last: ends before the generator and buffer go
  // True from a successful begin until finish; every SVG output checks it.
  bool FActive = false;
  bool FOk = false;
};

namespace {
void check_size(std::int32_t w, std::int32_t h) {
  CheckSurfaceSize(w, h);
  // Beyond what CheckSurfaceSize checks, a zero width or height is refused as well.
  if (w == 0 || h == 0) throw EOutOfResources("An SVG canvas needs a width and a height of at least 1 pixel");
}
}  // namespace

// On failure the constructor throws before SetSurface, and the backend's destructor then finds the
// painter inactive.
SvgCanvas::SvgCanvas(std::int32_t Width, std::int32_t Height, const std::string& FileName, const std::string& Title) {
  check_size(Width, Height);
  FBackend = std::make_unique<Backend>(Width, Height, Title);
  if (!FBackend->begin_file(FileName)) throw EInOutError("Cannot write SVG file \"" + FileName + "\"");
  SetSurface(FBackend.get());
}

SvgCanvas::SvgCanvas(std::int32_t Width, std::int32_t Height, QByteArray* Output, const std::string& Title) {
  check_size(Width, Height);
  FBackend = std::make_unique<Backend>(Width, Height, Title);
  if (Output == nullptr || !FBackend->begin_buffer(Output)) throw EInOutError("Cannot write SVG into the buffer");
  SetSurface(FBackend.get());
}

// The surface is detached before the backend is freed, so the canvas never points at a destroyed
// backend. The backend's destructor finishes the SVG if Finish was not called.
SvgCanvas::~SvgCanvas() {
  SetSurface(nullptr);
  FBackend.reset();
}

// Reports whether the SVG was written. After this call, drawing still updates the twin, but only
// the twin.
bool SvgCanvas::Finish() { return FBackend->finish(); }

const PixelSurface& SvgCanvas::Raster() const { return FBackend->raster(); }

}  // namespace qen::qt
