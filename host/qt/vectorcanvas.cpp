// Vector drawing surfaces on Qt: an antialiased QImage and an SVG document written element by element.
// Both measure text with the same unhinted Qt font metrics, so a layout computed on one fits the other.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "host/qt/QEN_qtpng.h"
#include "host/qt/QEN_qtvector.h"

namespace qen::qt {

namespace {

// The top byte is dropped, so every colour is opaque.
QColor color_of(std::uint32_t rgb) { return QColor::fromRgb(rgb & 0xFFFFFF); }

QFont qfont_of(const TVectorFont& f) {
  QFont q;
  q.setFamilies({QString::fromStdString(f.Family)});
  // The size is rounded and then clamped: 12.4 gives 12, and 0.3 gives 1.
  q.setPixelSize(std::clamp(static_cast<int>(std::lround(f.PixelSize)), 1, 4096));
  q.setBold(f.Bold);
  q.setKerning(false);
  // Unhinted outlines: advances grow in proportion to the size, as an SVG viewer lays the text out.
  q.setHintingPreference(QFont::PreferNoHinting);
  return q;
}

// Fonts and their metrics, made once per canvas for each (family, size, weight).
class FontCache {
 public:
  struct Entry {
    QFont font;
    QFontMetricsF metrics;
  };
  // The key rounds the size the way qfont_of does, so 11.6 and 12.4 share the entry for 12.
  // Entries are never removed and std::map keeps them in place, so the returned reference stays
  // valid while the cache lives.
  const Entry& get(const TVectorFont& f) const {
    const auto key = std::make_tuple(f.Family, static_cast<int>(std::lround(f.PixelSize)), f.Bold);
    auto it = FCache.find(key);
    if (it == FCache.end()) {
      // Metrics are taken on an image of the format the raster canvas paints, and this is the same
      // for both canvases.
      static const QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
      QFont q = qfont_of(f);
      it = FCache.emplace(key, Entry{q, QFontMetricsF(q, &device)}).first;
    }
    return it->second;
  }
  // Returns an unrounded advance in pixels.
  double advance(std::string_view s, const TVectorFont& f) const {
    return get(f).metrics.horizontalAdvance(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())));
  }
  TFontMetricsF metrics(const TVectorFont& f) const {
    const auto& m = get(f).metrics;
    return {m.ascent(), m.descent(), m.capHeight()};
  }

 private:
  // Mutable so that the const measuring calls can fill it.
  mutable std::map<std::tuple<std::string, int, bool>, Entry> FCache;
};

// A number for an SVG attribute: at most two decimals, no trailing zeros.
void put_number(std::string& out, double v) {
  // Non-finite values become 0, and then the value is rounded to hundredths: 3.14159 becomes 3.14,
  // and -0.001 becomes a negative zero that is then written as 0.
  if (!std::isfinite(v)) v = 0;
  v = std::round(v * 100) / 100;
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  // The fixed format with two decimals always has a point, so the zero trimming stops there: 10.00
  // becomes 10. and then 10, while 2.50 becomes 2.5.
  char* end = r.ptr;
  while (end > buf && end[-1] == '0') --end;
  if (end > buf && end[-1] == '.') --end;
  out.append(buf, end);
}

// Writes six hex digits from bits 23 down to 0, ignoring the top byte: 0x12AB34 gives #12ab34.
void put_color(std::string& out, std::uint32_t rgb) {
  static const char* hex = "0123456789abcdef";
  out += '#';
  for (int shift = 20; shift >= 0; shift -= 4) out += hex[(rgb >> shift) & 0xF];
}

}  // namespace

// Names with a space are quoted: Liberation Sans gives 'Liberation Sans', Arial, Helvetica,
// sans-serif. An empty family, or sans-serif itself, gives sans-serif alone. The generic name
// closes every list.
std::string SvgFontList(const std::string& Family) {
  std::string list;
  auto add = [&](const std::string& name) {
    if (!list.empty()) list += ", ";
    list += name.find(' ') != std::string::npos ? "'" + name + "'" : name;
  };
  if (!Family.empty() && Family != "sans-serif") add(Family);
  if (Family == "Liberation Sans") add("Arial"), add("Helvetica");
  if (Family == "DejaVu Sans") add("Verdana");
  add("sans-serif");
  return list;
}

// ---- raster ----

struct RasterVectorCanvas::State {
  QImage own;
  QImage* image = &own;  // own, or the caller's picture that is drawn into
  QPainter painter;
  FontCache fonts;
  // Records whether the background was cleared to transparent; Png uses it to keep or drop the
  // alpha channel.
  bool transparent = false;
};

RasterVectorCanvas::RasterVectorCanvas(std::int32_t Width, std::int32_t Height, std::uint32_t Background,
                                       bool Transparent)
    : RasterVectorCanvas(nullptr, Width, Height, Background, Transparent) {}

RasterVectorCanvas::RasterVectorCanvas(QImage* Target, std::int32_t Width, std::int32_t Height,
                                       std::uint32_t Background, bool Transparent)
    : FState(std::make_unique<State>()) {
  auto& s = *FState;
  if (Target != nullptr) s.image = Target;
  // Sizes below 1 become 1, and Width and Height report the result.
  const QSize size(std::max(Width, 1), std::max(Height, 1));
  // A picture of the right size and format is painted over as it is: no new pixel buffer for each drawing.
  if (s.image->size() != size || s.image->format() != QImage::Format_ARGB32_Premultiplied)
    *s.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
  s.transparent = Transparent;
  // The picture, whether reused or new, is always cleared to the background, so a target's earlier
  // contents are gone. The painter then stays active until Image, Png or the destructor ends it.
  s.image->fill(Transparent ? QColor(Qt::transparent) : color_of(Background));
  s.painter.begin(s.image);
  FState->painter.setRenderHint(QPainter::Antialiasing, true);
  FState->painter.setRenderHint(QPainter::TextAntialiasing, true);
}

RasterVectorCanvas::~RasterVectorCanvas() {
  if (FState->painter.isActive()) FState->painter.end();
}

double RasterVectorCanvas::Width() const { return FState->image->width(); }
double RasterVectorCanvas::Height() const { return FState->image->height(); }

void RasterVectorCanvas::FillRect(double X, double Y, double W, double H, std::uint32_t Rgb) {
  FState->painter.fillRect(QRectF(X, Y, W, H), color_of(Rgb));
}

void RasterVectorCanvas::Line(TPointF A, TPointF B, double Width, std::uint32_t Rgb, bool Dashed) {
  // Solid lines get round caps, like the SVG's stroke-linecap. Dashes get flat caps, since caps
  // would lengthen each dash. Qt counts the dash pattern in pen widths, which matches the SVG's
  // 2.5 and 2.0 times the width.
  QPen pen(color_of(Rgb), Width, Qt::SolidLine, Dashed ? Qt::FlatCap : Qt::RoundCap, Qt::RoundJoin);
  if (Dashed) pen.setDashPattern({2.5, 2.0});
  auto& p = FState->painter;
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  p.drawLine(QPointF(A.X, A.Y), QPointF(B.X, B.Y));
}

void RasterVectorCanvas::Polyline(std::span<const TPointF> Points, double Width, std::uint32_t Rgb) {
  if (Points.size() < 2) return;
  // Drawing one path gives the corners round joins instead of overlapping segment ends. Fewer than
  // two points draw nothing.
  QPainterPath path(QPointF(Points[0].X, Points[0].Y));
  for (std::size_t i = 1; i < Points.size(); ++i) path.lineTo(Points[i].X, Points[i].Y);
  auto& p = FState->painter;
  p.setPen(QPen(color_of(Rgb), Width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

void RasterVectorCanvas::Polygon(std::span<const TPointF> Points, std::uint32_t Rgb) {
  if (Points.size() < 3) return;
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(Points.size()));
  for (const auto& pt : Points) poly << QPointF(pt.X, pt.Y);
  auto& p = FState->painter;
  p.setPen(Qt::NoPen);
  p.setBrush(color_of(Rgb));
  // The winding fill agrees with SVG's default nonzero rule, so self-crossing polygons fill the
  // same way on both canvases.
  p.drawPolygon(poly, Qt::WindingFill);
}

void RasterVectorCanvas::Disc(TPointF Centre, double Radius, std::uint32_t Rgb) {
  auto& p = FState->painter;
  p.setPen(Qt::NoPen);
  p.setBrush(color_of(Rgb));
  // There is no outline, so the disc reaches exactly Radius from the centre, as the SVG circle
  // does.
  p.drawEllipse(QPointF(Centre.X, Centre.Y), Radius, Radius);
}

void RasterVectorCanvas::Text(double X, double Y, std::string_view Utf8, const TVectorFont& Font,
                              std::uint32_t Rgb) {
  auto& p = FState->painter;
  p.setFont(FState->fonts.get(Font).font);
  p.setPen(color_of(Rgb));
  // Y is the baseline, as the y of an SVG text is.
  p.drawText(QPointF(X, Y), QString::fromUtf8(Utf8.data(), static_cast<qsizetype>(Utf8.size())));
}

double RasterVectorCanvas::TextAdvance(std::string_view Utf8, const TVectorFont& Font) const {
  return FState->fonts.advance(Utf8, Font);
}

TFontMetricsF RasterVectorCanvas::FontMetrics(const TVectorFont& Font) const { return FState->fonts.metrics(Font); }

QImage RasterVectorCanvas::Image() {
  // Ending the painter flushes its drawing into the picture, and calls after this no longer reach
  // it. The returned QImage shares the pixels with the canvas's picture until one side changes
  // them.
  if (FState->painter.isActive()) FState->painter.end();
  return *FState->image;
}

std::vector<std::uint8_t> RasterVectorCanvas::Png() {
  if (FState->painter.isActive()) FState->painter.end();
  // A picture without transparency is written without an alpha channel: a quarter fewer bytes to pack.
  return EncodePng(*FState->image, FState->transparent);
}

// ---- SVG ----

struct SvgVectorCanvas::State {
  std::int32_t width = 0, height = 0;
  // Holds the elements in drawing order; Finish puts the head before them and the closing tag
  // after.
  std::string body;
  std::string head;
  FontCache fonts;
};

SvgVectorCanvas::SvgVectorCanvas(std::int32_t Width, std::int32_t Height, std::uint32_t Background,
                                 bool Transparent, const std::string& Title)
    : FState(std::make_unique<State>()) {
  auto& s = *FState;
  s.width = std::max(Width, 1);
  s.height = std::max(Height, 1);
  // Width, height and viewBox agree, so one user unit is one pixel. The title is escaped so that
  // markup arrives as text.
  s.head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
           std::to_string(s.width) + "\" height=\"" + std::to_string(s.height) + "\" viewBox=\"0 0 " +
           std::to_string(s.width) + " " + std::to_string(s.height) + "\">\n";
  if (!Title.empty()) s.head += "<title>" + XmlEscape(Title) + "</title>\n";
  s.body.reserve(8192);
  // An opaque background is the first element, a full-size rectangle under everything drawn later.
  // A transparent canvas gets none.
  if (!Transparent) {
    s.body += "<rect width=\"100%\" height=\"100%\" fill=\"";
    put_color(s.body, Background);
    s.body += "\"/>\n";
  }
}

SvgVectorCanvas::~SvgVectorCanvas() = default;

double SvgVectorCanvas::Width() const { return FState->width; }
double SvgVectorCanvas::Height() const { return FState->height; }

// Every number goes through put_number, so 10.256 is written as 10.26.
void SvgVectorCanvas::FillRect(double X, double Y, double W, double H, std::uint32_t Rgb) {
  auto& b = FState->body;
  b += "<rect x=\"";
  put_number(b, X);
  b += "\" y=\"";
  put_number(b, Y);
  b += "\" width=\"";
  put_number(b, W);
  b += "\" height=\"";
  put_number(b, H);
  b += "\" fill=\"";
  put_color(b, Rgb);
  b += "\"/>\n";
}

void SvgVectorCanvas::Line(TPointF A, TPointF B, double Width, std::uint32_t Rgb, bool Dashed) {
  auto& b = FState->body;
  b += "<path d=\"M";
  put_number(b, A.X);
  b += ' ';
  put_number(b, A.Y);
  b += 'L';
  put_number(b, B.X);
  b += ' ';
  put_number(b, B.Y);
  b += "\" stroke=\"";
  put_color(b, Rgb);
  b += "\" stroke-width=\"";
  put_number(b, Width);
  // The dash array is scaled by the width, like Qt's pen-relative pattern: width 2 gives 5 4.
  // Dashes keep SVG's default butt caps and solid lines get round caps, as on the raster canvas.
  if (Dashed) {
    b += "\" stroke-dasharray=\"";
    put_number(b, 2.5 * Width);
    b += ' ';
    put_number(b, 2.0 * Width);
    b += "\"/>\n";
  } else {
    b += "\" stroke-linecap=\"round\"/>\n";
  }
}

void SvgVectorCanvas::Polyline(std::span<const TPointF> Points, double Width, std::uint32_t Rgb) {
  if (Points.size() < 2) return;
  auto& b = FState->body;
  b += "<path d=\"M";
  for (std::size_t i = 0; i < Points.size(); ++i) {
    if (i > 0) b += 'L';
    put_number(b, Points[i].X);
    b += ' ';
    put_number(b, Points[i].Y);
  }
  // fill none is needed because an SVG path otherwise fills black.
  b += "\" fill=\"none\" stroke=\"";
  put_color(b, Rgb);
  b += "\" stroke-width=\"";
  put_number(b, Width);
  b += "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"/>\n";
}

void SvgVectorCanvas::Polygon(std::span<const TPointF> Points, std::uint32_t Rgb) {
  if (Points.size() < 3) return;
  auto& b = FState->body;
  b += "<path d=\"M";
  for (std::size_t i = 0; i < Points.size(); ++i) {
    if (i > 0) b += 'L';
    put_number(b, Points[i].X);
    b += ' ';
    put_number(b, Points[i].Y);
  }
  // Z closes the outline, and the default nonzero fill rule matches the raster canvas's winding
  // fill.
  b += "Z\" fill=\"";
  put_color(b, Rgb);
  b += "\"/>\n";
}

void SvgVectorCanvas::Disc(TPointF Centre, double Radius, std::uint32_t Rgb) {
  auto& b = FState->body;
  b += "<circle cx=\"";
  put_number(b, Centre.X);
  b += "\" cy=\"";
  put_number(b, Centre.Y);
  b += "\" r=\"";
  put_number(b, Radius);
  b += "\" fill=\"";
  put_color(b, Rgb);
  b += "\"/>\n";
}

void SvgVectorCanvas::Text(double X, double Y, std::string_view Utf8, const TVectorFont& Font, std::uint32_t Rgb) {
  auto& b = FState->body;
  b += "<text x=\"";
  put_number(b, X);
  b += "\" y=\"";
  put_number(b, Y);
  b += "\" font-family=\"";
  b += XmlEscape(SvgFontList(Font.Family));
  b += "\" font-size=\"";
  // The size is rounded and clamped the same way FontCache keys it, so the viewer uses the size
  // the advances were measured at.
  b += std::to_string(std::clamp(static_cast<int>(std::lround(Font.PixelSize)), 1, 4096));
  if (Font.Bold) b += "\" font-weight=\"bold";
  b += "\" fill=\"";
  put_color(b, Rgb);
  b += "\">";
  // The text is escaped so that markup characters in it arrive as text.
  b += XmlEscape(Utf8);
  b += "</text>\n";
}

double SvgVectorCanvas::TextAdvance(std::string_view Utf8, const TVectorFont& Font) const {
  return FState->fonts.advance(Utf8, Font);
}

TFontMetricsF SvgVectorCanvas::FontMetrics(const TVectorFont& Font) const { return FState->fonts.metrics(Font); }

// The body is cleared but the head is kept, so a second call returns only the head and the closing
// tag, without even the background rectangle.
std::string SvgVectorCanvas::Finish() {
  auto& s = *FState;
  std::string out;
  out.reserve(s.head.size() + s.body.size() + 8);
  out += s.head;
  out += s.body;
  out += "</svg>\n";
  s.body.clear();
  return out;
}

}  // namespace qen::qt
