// Chemical name compression of QEN_CData.
//
// 128 frequent name fragments are coded as one character each: fragment i (1..128) is the code point i + 127,
// that is U+0080..U+00FF, carried in UTF-8 like any other character. The compressor works on characters, not
// bytes, so a code is one character of the compressed name.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "cdata/QEN_CData.h"

namespace qen {
namespace {

constexpr char32_t kFirstCode = 0x80;
constexpr char32_t kLastCode = 0xFF;

// Longest fragments first: the compressor tries them in this order, so "methyl" wins over "meth" and "yl".
// German fragments ("saeure", "chinon", "aldehyd") serve German names as well.
constexpr std::array<std::string_view, 128> kFragments{{
    "benzoyl", "deutero", "methoxy", "hydroxy", "bicyclo", "aldehyd", "phospho", "carboxy",  // 128-135
    "mercapt", "salicyl", "benzyl", "methyl", "propyl", "naphth", "ethoxy", "sulfid",  // 136-143
    "phenyl", "acetyl", "formyl", "anthra", "chinon", "pentyl", "heptyl", "saeure",  // 144-151
    "nitril", "nitrid", "phosph", "sulfon", "pyrrol", "phthal", "styrol", "erythr",  // 152-159
    "butyl", "ethyl", "indol", "nitro", "amino", "chlor", "ether", "fluor",  // 160-167
    "allyl", "tetra", "penta", "hepta", "furan", "hydro", "cyano", "hexyl",  // 168-175
    "octyl", "epoxy", "cyclo", "ester", "inden", "pyren", "lacto", "menth",  // 176-183
    "silic", "quino", "piper", "malon", "stear", "xanth", "xylol", "vinyl",  // 184-191
    "ortho", "ammon", "thren", "alpha", "gamma", "gluc", "brom", "imid",  // 192-199
    "mono", "hexa", "octa", "nona", "deca", "glyc", "thio", "carb",  // 200-207
    "oxim", "dien", "semi", "acid", "tolu", "tert", "anil", "para",  // 208-215
    "meta", "acet", "pyri", "oxid", "amid", "amin", "phen", "benz",  // 216-223
    "oxal", "keto", "prop", "tere", "prog", "terp", "quin", "meth",  // 224-231
    "imin", "fruc", "ilid", "hydr", "beta", "oxy", "per", "ose",  // 232-239
    "oyl", "iod", "lin", "sil", "tri", "iso", "oxo", "bis",  // 240-247
    "azo", "yl", "on", "en", "an", "ol", "di", "in",  // 248-255
}};

// A character of the text: a Unicode code point, or a byte that is not part of valid UTF-8, kept as
// kRawByte + byte so it is never mistaken for a letter or a code and is written back unchanged.
using Unit = char32_t;
constexpr Unit kRawByte = 0x110000;

std::vector<Unit> decode(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b0 < 0x80) {
      len = 1, cp = b0;
    } else if ((b0 & 0xE0) == 0xC0) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    }
    bool ok = len > 0 && i + len <= text.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are not characters either.
    if (ok && len > 1) ok = cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      units.push_back(cp);
      i += len;
    } else {
      units.push_back(kRawByte + b0);
      i += 1;
    }
  }
  return units;
}

void append_utf8(std::string& out, Unit u) {
  if (u >= kRawByte) {
    out.push_back(static_cast<char>(u - kRawByte));
  } else if (u < 0x80) {
    out.push_back(static_cast<char>(u));
  } else if (u < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (u >> 6)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else if (u < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (u >> 12)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (u >> 18)));
    out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
  }
}

std::string encode(const std::vector<Unit>& units) {
  std::string out;
  out.reserve(units.size() + units.size() / 2);
  for (Unit u : units) append_utf8(out, u);
  return out;
}

bool fragment_at(const std::vector<Unit>& units, std::size_t pos, std::string_view fragment) {
  if (units.size() - pos < fragment.size()) return false;
  for (std::size_t k = 0; k < fragment.size(); ++k)
    if (units[pos + k] != static_cast<Unit>(fragment[k])) return false;
  return true;
}

}  // namespace

std::string CompressChemName(std::string_view Name) {
  std::vector<Unit> units = decode(Name);
  for (Unit& u : units)
    if (u >= 'A' && u <= 'Z') u += 'a' - 'A';

  for (std::size_t i = 0; i < kFragments.size(); ++i) {
    const std::string_view fragment = kFragments[i];
    const Unit code = kFirstCode + static_cast<Unit>(i);
    // A code is no letter, so no new occurrence can start left of the one just replaced: scanning on from
    // there finds each leftmost occurrence in turn.
    for (std::size_t p = 0; p < units.size(); ++p) {
      if (!fragment_at(units, p, fragment)) continue;
      units[p] = code;
      units.erase(units.begin() + static_cast<std::ptrdiff_t>(p + 1),
                  units.begin() + static_cast<std::ptrdiff_t>(p + fragment.size()));
    }
  }
  return encode(units);
}

std::string DeCompressChemName(std::string_view Compressed) {
  // Fragments are plain letters, so expanding every code in one pass from the left gives what expanding the
  // leftmost code again and again would. Only U+0080..U+00FF are codes: any other character, and any byte that
  // is not valid UTF-8, is kept as it stands.
  std::string out;
  out.reserve(Compressed.size() * 3);
  for (Unit u : decode(Compressed)) {
    if (u >= kFirstCode && u <= kLastCode)
      out.append(kFragments[u - kFirstCode]);
    else
      append_utf8(out, u);
  }
  return out;
}

}  // namespace qen
