// PNG files of QImages: unfiltered rows packed with libdeflate (see QEN_qtpng.h).
#include "host/qt/QEN_qtpng.h"

#include <libdeflate.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace qen::qt {

namespace {

// libdeflate's first level: on these drawings it packs smaller than zlib's levels 1 to 3 with fewer
// instructions than either.
constexpr int kLevel = 1;
// Pictures whose rows take more bytes than this go through Qt's writer, which packs row by row: the whole-
// buffer packer would need two more copies of a large page in memory.
constexpr std::size_t kWholeBufferLimit = 32u << 20;
// Working buffers a thread keeps for its next picture when they are at most this large.
constexpr std::size_t kKeepLimit = 4u << 20;

// What a thread keeps from one picture to the next: the compressor (its tables are some hundred kilobytes)
// and the buffers of unpacked rows and of packed bytes, so that drawing picture after picture does not ask
// the heap for the same large blocks and give them back every time.
struct Scratch {
  struct FreeCompressor {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
  std::vector<std::uint8_t> rows;
  std::vector<std::uint8_t> packed;

  void trim() {
    if (rows.capacity() > kKeepLimit) std::vector<std::uint8_t>().swap(rows);
    if (packed.capacity() > kKeepLimit) std::vector<std::uint8_t>().swap(packed);
  }
};

thread_local Scratch scratch;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t n) {
  put_u32(out, static_cast<std::uint32_t>(n));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (n > 0) out.insert(out.end(), data, data + n);
  put_u32(out, libdeflate_crc32(0, out.data() + start, n + 4));
}

enum ColourType : std::uint8_t { kRgb = 2, kPalette = 3, kRgba = 6 };

// Each row of the PNG as stored: a filter byte (0, none) and the pixels' bytes. Returns the highest colour
// index used.
int palette_rows(const QImage& img, std::uint8_t* out) {
  const auto w = static_cast<std::size_t>(img.width());
  std::uint8_t highest = 0;
  for (int y = 0; y < img.height(); ++y) {
    *out++ = 0;
    const uchar* src = img.constScanLine(y);
    std::memcpy(out, src, w);
    highest = std::max(highest, *std::max_element(src, src + w));
    out += w;
  }
  return highest;
}

// Opaque pixels: the colour bytes of each 0xAARRGGBB word (premultiplied or not, an opaque colour is the same).
void rgb_rows(const QImage& img, std::uint8_t* out) {
  for (int y = 0; y < img.height(); ++y) {
    *out++ = 0;
    const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0, w = img.width(); x < w; ++x) {
      const QRgb c = src[x];
      out[0] = static_cast<std::uint8_t>(qRed(c));
      out[1] = static_cast<std::uint8_t>(qGreen(c));
      out[2] = static_cast<std::uint8_t>(qBlue(c));
      out += 3;
    }
  }
}

// Translucent pixels, un-premultiplied by Qt's own conversion (the one its PNG writer makes), in the byte order
// of a PNG row.
void rgba_rows(const QImage& img, std::uint8_t* out) {
  const QImage rgba = img.convertToFormat(QImage::Format_RGBA8888);
  if (rgba.isNull()) throw std::bad_alloc();
  const auto w = static_cast<std::size_t>(img.width()) * 4;
  for (int y = 0; y < img.height(); ++y) {
    *out++ = 0;
    std::memcpy(out, rgba.constScanLine(y), w);
    out += w;
  }
}

// Qt's own writer at zlib's first level, for pictures too large to pack in one piece.
std::vector<std::uint8_t> qt_png(const QImage& img) {
  QByteArray bytes;
  {
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    writer.setQuality(80);  // Qt's PNG writer maps quality 80 to zlib level 1
    if (!writer.write(img)) return {};
  }
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return {p, p + bytes.size()};
}

std::vector<std::uint8_t> encode(const QImage& img, ColourType type) {
  const std::size_t channels = type == kPalette ? 1 : type == kRgb ? 3 : 4;
  const auto w = static_cast<std::size_t>(img.width()), h = static_cast<std::size_t>(img.height());
  const std::size_t raw = (1 + w * channels) * h;
  if (raw > kWholeBufferLimit) {
    if (type == kRgb && img.hasAlphaChannel()) return qt_png(img.convertToFormat(QImage::Format_RGB32));
    return qt_png(img);
  }
  Scratch& s = scratch;
  if (!s.compressor) s.compressor.reset(libdeflate_alloc_compressor(kLevel));
  if (!s.compressor) return {};
  s.rows.resize(raw);
  int highest_index = 0;
  if (type == kPalette)
    highest_index = palette_rows(img, s.rows.data());
  else if (type == kRgb)
    rgb_rows(img, s.rows.data());
  else
    rgba_rows(img, s.rows.data());
  s.packed.resize(libdeflate_zlib_compress_bound(s.compressor.get(), raw));
  const std::size_t packed = libdeflate_zlib_compress(s.compressor.get(), s.rows.data(), raw, s.packed.data(),
                                                      s.packed.size());
  if (packed == 0) {
    s.trim();
    return {};
  }

  std::vector<std::uint8_t> out;
  out.reserve(packed + 3 * 256 + 256 + 64);
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::uint8_t header[13] = {};
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    header[4 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  header[8] = 8;  // bits per sample; compression, filter and interlace methods stay 0
  header[9] = type;
  put_chunk(out, "IHDR", header, sizeof header);
  if (type == kPalette) {
    // Every index in the picture must name an entry, or a viewer may refuse the file: a short table is
    // filled up with black, as Qt shows such pixels.
    const int n = std::clamp(std::max(static_cast<int>(img.colorCount()), highest_index + 1), 1, 256);
    std::uint8_t colours[3 * 256] = {}, alpha[256] = {};
    int translucent = 0;  // entries up to the last that is not opaque
    for (int i = 0; i < n; ++i) {
      const QRgb c = i < img.colorCount() ? img.color(i) : qRgb(0, 0, 0);
      colours[3 * i] = static_cast<std::uint8_t>(qRed(c));
      colours[3 * i + 1] = static_cast<std::uint8_t>(qGreen(c));
      colours[3 * i + 2] = static_cast<std::uint8_t>(qBlue(c));
      alpha[i] = static_cast<std::uint8_t>(qAlpha(c));
      if (alpha[i] != 255) translucent = i + 1;
    }
    put_chunk(out, "PLTE", colours, 3 * static_cast<std::size_t>(n));
    if (translucent > 0) put_chunk(out, "tRNS", alpha, static_cast<std::size_t>(translucent));
  }
  // The picture's resolution, as Qt's writer records it (96 dots per inch unless set otherwise).
  if (img.dotsPerMeterX() > 0 && img.dotsPerMeterY() > 0) {
    std::uint8_t phys[9] = {};
    for (int i = 0; i < 4; ++i) {
      phys[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(img.dotsPerMeterX()) >> (24 - 8 * i));
      phys[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(img.dotsPerMeterY()) >> (24 - 8 * i));
    }
    phys[8] = 1;  // the unit is the metre
    put_chunk(out, "pHYs", phys, sizeof phys);
  }
  put_chunk(out, "IDAT", s.packed.data(), packed);
  put_chunk(out, "IEND", nullptr, 0);
  s.trim();
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const QImage& Image, bool KeepAlpha) {
  if (Image.isNull()) return {};
  try {
    switch (Image.format()) {
      case QImage::Format_Indexed8:
        return encode(Image, kPalette);
      case QImage::Format_RGB32:
        return encode(Image, kRgb);
      case QImage::Format_ARGB32:
      case QImage::Format_ARGB32_Premultiplied:
        return encode(Image, KeepAlpha ? kRgba : kRgb);
      default: {
        const QImage converted =
            Image.convertToFormat(Image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (converted.isNull()) return {};
        return EncodePng(converted, KeepAlpha);
      }
    }
  } catch (const std::bad_alloc&) {
    scratch.trim();
    return {};
  }
}

}  // namespace qen::qt
