// QEN Qt backend: PNG files of QImages, packed with libdeflate for speed.
//
// Qt's own PNG writer lets libpng try all five row filters on every row of a colour picture and keep the best
// guess; for line drawings on a plain background that search was most of the work of a picture, and the files
// come out larger than without filtering. This writer stores rows unfiltered and packs them in one piece with
// libdeflate, which gives smaller files than zlib's low levels in fewer instructions.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

namespace qen::qt {

//! PNG bytes of a picture: a colour table picture (Format_Indexed8) as a palette PNG; an opaque picture
//! (Format_RGB32, or any picture when KeepAlpha is false) as 8-bit RGB; otherwise as 8-bit RGBA with the
//! colours un-premultiplied. Other formats are converted first. Empty for a null picture or when the
//! encoder fails.
std::vector<std::uint8_t> EncodePng(const QImage& Image, bool KeepAlpha = true);

}  // namespace qen::qt
