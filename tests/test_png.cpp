// PNG files of pictures (host/qt EncodePng): every kind of picture reads back pixel for pixel, in the colour
// type it should have (palette, RGB, RGBA), with short colour tables, translucent palettes, premultiplied
// pixels, other formats, one picture after another of different sizes, and pages too large to pack in one piece.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QList>
#include <cstdint>
#include <vector>

#include "host/qt/QEN_qtpng.h"

namespace {

using qen::qt::EncodePng;

QImage decode(const std::vector<std::uint8_t>& png) {
  return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
}

// The colour type byte of the IHDR chunk: 2 RGB, 3 palette, 6 RGBA.
int colour_type(const std::vector<std::uint8_t>& png) { return png.size() > 25 ? png[25] : -1; }

bool has_chunk(const std::vector<std::uint8_t>& png, const char* type) {
  for (std::size_t at = 8; at + 8 <= png.size();) {
    const std::size_t n = (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 4)) return true;
    at += 12 + n;
  }
  return false;
}

// A picture with something in every pixel: gradients, an edge, and (when translucent) varied alpha.
QImage pattern(int w, int h, QImage::Format format, bool translucent) {
  QImage img(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int a = translucent ? (x * 255 / std::max(w - 1, 1)) : 255;
      img.setPixel(x, y, qRgba((x * 7) & 255, (y * 13) & 255, x < w / 2 ? 40 : 220, a));
    }
  return img.convertToFormat(format);
}

void expect_same_pixels(const QImage& a, const QImage& b) {
  ASSERT_EQ(a.size(), b.size());
  const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
  int differing = 0;
  for (int row = 0; row < x.height(); ++row)
    for (int col = 0; col < x.width(); ++col) differing += x.pixel(col, row) != y.pixel(col, row);
  EXPECT_EQ(differing, 0);
}

struct FormatCase {
  QImage::Format format;
  bool translucent;
  bool keep_alpha;
  int expected_type;
};

TEST(Png, EveryFormatReadsBackPixelForPixel) {
  const FormatCase cases[] = {
      {QImage::Format_RGB32, false, true, 2},
      {QImage::Format_ARGB32, true, true, 6},
      {QImage::Format_ARGB32_Premultiplied, true, true, 6},
      {QImage::Format_ARGB32_Premultiplied, false, false, 2},  // an opaque drawing without its alpha channel
      {QImage::Format_RGB888, false, true, 2},                 // converted first
      {QImage::Format_Grayscale8, false, true, 2},
      {QImage::Format_RGBA8888, true, true, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const QImage img = pattern(37, 23, c.format, c.translucent);
    const auto png = EncodePng(img, c.keep_alpha);
    ASSERT_FALSE(png.empty());
    EXPECT_EQ(colour_type(png), c.expected_type);
    // Premultiplied pixels are written un-premultiplied: the file reads back as Qt converts them.
    expect_same_pixels(decode(png), img.convertToFormat(QImage::Format_ARGB32));
  }
}

TEST(Png, TranslucentPixelsDroppedToOpaqueWhenAlphaIsNotKept) {
  QImage img(4, 1, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  const auto png = EncodePng(img, false);
  EXPECT_EQ(colour_type(png), 2);
  EXPECT_FALSE(decode(png).hasAlphaChannel());
  EXPECT_EQ(decode(png).pixel(0, 0), 0xFFFFFFFFu);
}

TEST(Png, PaletteWithTranslucentEntriesAndAShortTable) {
  QImage img(5, 3, QImage::Format_Indexed8);
  img.setColorTable({qRgb(255, 255, 255), qRgba(200, 0, 0, 128), qRgb(0, 0, 255)});
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, static_cast<uint>((x + y) % 3));
  auto png = EncodePng(img);
  EXPECT_EQ(colour_type(png), 3);
  EXPECT_TRUE(has_chunk(png, "PLTE"));
  EXPECT_TRUE(has_chunk(png, "tRNS"));  // the translucent red keeps its alpha
  expect_same_pixels(decode(png), img);

  // An opaque table needs no transparency chunk.
  img.setColor(1, qRgb(200, 0, 0));
  png = EncodePng(img);
  EXPECT_FALSE(has_chunk(png, "tRNS"));
  expect_same_pixels(decode(png), img);

  // Indices past the end of the table: the file still names a colour for each (black), so viewers read it.
  img.setColorTable({qRgb(255, 255, 255)});
  png = EncodePng(img);
  const QImage back = decode(png);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.pixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(back.pixel(1, 0), 0xFF000000u);
}

TEST(Png, PicturesOfDifferentSizesOneAfterAnother) {
  // The writer keeps its buffers from one picture to the next: a small picture after a larger one (and the
  // other way round) must not carry anything of the one before.
  const QImage big = pattern(300, 200, QImage::Format_RGB32, false);
  const QImage small = pattern(3, 2, QImage::Format_ARGB32, true);
  for (int round = 0; round < 2; ++round) {
    expect_same_pixels(decode(EncodePng(big)), big);
    expect_same_pixels(decode(EncodePng(small)), small);
  }
  QImage one(1, 1, QImage::Format_RGB32);
  one.fill(qRgb(1, 2, 3));
  expect_same_pixels(decode(EncodePng(one)), one);
}

TEST(Png, ResolutionIsRecorded) {
  QImage img = pattern(8, 8, QImage::Format_RGB32, false);
  for (const int dpm : {3780, 11811}) {  // 96 and 300 dots per inch
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    const auto png = EncodePng(img);
    EXPECT_TRUE(has_chunk(png, "pHYs"));
    EXPECT_EQ(decode(png).dotsPerMeterX(), dpm);
    EXPECT_EQ(decode(png).dotsPerMeterY(), dpm);
  }
}

TEST(Png, NullPictureGivesNoBytes) { EXPECT_TRUE(EncodePng(QImage()).empty()); }

TEST(Png, PageTooLargeToPackInOnePieceIsStillWritten) {
  // 3,400 x 3,400 RGB rows take some 35 MB: such a page goes through the row-by-row writer.
  QImage page(3400, 3400, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  for (int i = 0; i < 3400; ++i) page.setPixel(i, i, qRgb(200, 0, 0));
  const auto png = EncodePng(page, false);
  ASSERT_FALSE(png.empty());
  const QImage back = decode(png);
  ASSERT_EQ(back.size(), page.size());
  EXPECT_FALSE(back.hasAlphaChannel());
  EXPECT_EQ(back.pixel(1234, 1234), qRgb(200, 0, 0));
  EXPECT_EQ(back.pixel(1234, 1235), 0xFFFFFFFFu);
}

}  // namespace
