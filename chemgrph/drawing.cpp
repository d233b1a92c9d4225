// Drawing a structure: the fit into an area, the bond and label passes, bonds shortened out of the label boxes
// with their offset lines, and the labels with hydrogens and charge.
//
// Pixel arithmetic stays bounded: atom positions are pulled in to +-2^28 (atoms without a finite position are
// left out), label boxes are at most that wide, and products of two pixel values are taken in 64 bits.
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "cdata/QEN_CData.h"
#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/chemgrph_p.h"

namespace qen {

namespace detail {

bool fit_structure(const TCTab& Tab, std::int64_t AW, std::int64_t AH, std::int64_t MidX, std::int64_t MidY,
                   std::int32_t MaxBondLeng, Fit& Out) {
  if (AW <= 0 || AH <= 0) return false;
  // The true extents of the atoms: a single atom is centred, and a structure at negative x as well.
  const std::int32_t n = Tab.NAtoms();
  double min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool any = false;
  for (std::int32_t i = 1; i <= n; ++i) {
    const double x = Tab.GetCoords(i, 1), y = Tab.GetCoords(i, 2);
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
      continue;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  if (!any) return false;

  // Mean 2-D bond length, every bond met from both ends; partners that name no atom of the table and ends
  // without a finite position do not count.
  double length_sum = 0;
  std::int32_t bonds = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    const float xi = Tab.GetCoords(i, 1), yi = Tab.GetCoords(i, 2);
    for (std::int32_t k = 1; k <= Tab.GetNBonds(i); ++k) {
      const std::int32_t p = Tab.GetConnTo(i, k);
      if (!valid_partner(Tab, p)) continue;
      const double dx = static_cast<double>(xi) - Tab.GetCoords(p, 1);
      const double dy = static_cast<double>(yi) - Tab.GetCoords(p, 2);
      const double d = std::sqrt(dx * dx + dy * dy);
      if (!std::isfinite(d)) continue;
      length_sum += d;
      ++bonds;
    }
  }
  const double L = bonds == 0 ? 0.0 : length_sum / bonds;

  const double aw = static_cast<double>(AW), ah = static_cast<double>(AH);
  const double sx = max_x == min_x ? aw : aw / (max_x - min_x);
  const double sy = max_y == min_y ? ah : ah / (max_y - min_y);
  double scale = std::min(sx, sy);
  if (MaxBondLeng > 0) scale = std::min(scale, L > 0 ? MaxBondLeng / L : static_cast<double>(MaxBondLeng));
  if (!(scale > 0) || !std::isfinite(scale)) return false;

  Out.Scale = scale;
  Out.OffsetX = static_cast<double>(MidX) - scale * ((min_x + max_x) / 2);
  Out.OffsetY = static_cast<double>(MidY) - scale * ((min_y + max_y) / 2);
  const double size = L / 5 * scale;
  Out.FontSize = size < 100 ? static_cast<std::int32_t>(std::clamp<std::int64_t>(Round(size) + 4, 8, 20)) : 20;
  return true;
}

}  // namespace detail

namespace {

// Whether the label pass draws an atom's label in a display mode: bonds are shortened exactly where a label
// stands. An atom without bonds of its own can still end a bond listed at its partner only.
bool is_labelled(const TCTab& t, std::int32_t AtIx, TCGDispMode Mode) {
  switch (Mode) {
    case dmSkeleton: return t.GetCharge(AtIx) != 0 || t.GetNBonds(AtIx) == 0;
    case dmHeteroOnly: return t.GetAtNum(AtIx) != 6 || t.GetCharge(AtIx) != 0 || t.GetNBonds(AtIx) == 0;
    case dmAllAtoms:
    case dmNumbers: return true;
    default: return false;
  }
}

std::int32_t clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// An empty table fitted into a box: by the default frame its extents report (1..10000 by 1..7000, no bonds), so
// the drawing, which shows nothing, still stores the transform a later mouse move is read with.
static bool fit_empty_table(const TCTab& Empty, std::int64_t AW, std::int64_t AH, std::int64_t MidX,
                            std::int64_t MidY, std::int32_t MaxBondLeng, detail::Fit& Out) {
  if (AW <= 0 || AH <= 0) return false;
  double min_x, min_y, max_x, max_y, cx, cy;
  const double L = Empty.CalcMolExtents(min_x, min_y, max_x, max_y, cx, cy);
  double scale = std::min(static_cast<double>(AW) / (max_x - min_x), static_cast<double>(AH) / (max_y - min_y));
  if (MaxBondLeng > 0) scale = std::min(scale, L > 0 ? MaxBondLeng / L : static_cast<double>(MaxBondLeng));
  Out.Scale = scale;
  Out.OffsetX = static_cast<double>(MidX) - scale * ((min_x + max_x) / 2);
  Out.OffsetY = static_cast<double>(MidY) - scale * ((min_y + max_y) / 2);
  Out.FontSize = 8;  // Round(0 / 5 x scale) + 4, raised to the smallest label size
  return true;
}

// Label lengths in characters: the label text, or one or two digits for atom numbers.
static std::int32_t label_length(const TChemGraph& g, std::int32_t AtIx, TCGDispMode Mode) {
  if (!is_labelled(*g.Structure, AtIx, Mode)) return 0;
  if (Mode == dmNumbers) return AtIx <= 9 ? 1 : 2;
  std::string s;
  return g.ConstructElemSymb(AtIx, s);
}

void TChemGraph::ShowMoleculeInABox(TCanvas* Canvas, TCGDispMode DispMode, std::int32_t llx, std::int32_t lly,
                                    std::int32_t urx, std::int32_t ury, std::int32_t MaxBondLeng) {
  if (Canvas == nullptr) return;
  // No margin: the structure's extents fill the box. An empty or inverted box draws nothing.
  detail::Fit fit;
  const std::int64_t aw = std::int64_t{urx} - llx, ah = std::int64_t{ury} - lly;
  const std::int64_t mid_x = (std::int64_t{llx} + urx) / 2, mid_y = (std::int64_t{lly} + ury) / 2;
  const bool fitted = Structure->NAtoms() == 0 ? fit_empty_table(*Structure, aw, ah, mid_x, mid_y, MaxBondLeng, fit)
                                               : detail::fit_structure(*Structure, aw, ah, mid_x, mid_y, MaxBondLeng, fit);
  if (!fitted) return;
  Canvas->Font()->SetSize(fit.FontSize);
  Canvas->Font()->SetName("Courier New");
  DrawMolRaw(DispMode, fit.Scale, fit.OffsetX, fit.OffsetY, false, Canvas);
}

void TChemGraph::DrawMolRaw(TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY, bool ClipToBounds,
                            TCanvas* Canvas) {
  FTransForm = {Scale, OffsetX, OffsetY};
  if (Canvas == nullptr) return;
  const TBrushStyle brush_style = Canvas->Brush()->Style();
  const TColor pen_colour = Canvas->Pen()->Color();
  const TColor brush_colour = Canvas->Brush()->Color();
  const TColor font_colour = Canvas->Font()->Color();
  const TPenMode pen_mode = Canvas->Pen()->Mode();
  Canvas->Pen()->SetColor(FMolColor);
  Canvas->Pen()->SetMode(pmCopy);
  Canvas->Brush()->SetStyle(bsClear);
  Canvas->Font()->SetColor(FMolColor);

  const std::int32_t n = Structure->NAtoms();
  auto bonds = [&](TCGDispMode mode) {
    for (std::int32_t i = 1; i <= n; ++i) DrawConnections(i, true, mode, Scale, OffsetX, OffsetY, ClipToBounds, Canvas);
  };
  auto labels = [&](TCGDispMode which, TCGDispMode mode) {
    for (std::int32_t i = 1; i <= n; ++i)
      if (is_labelled(*Structure, i, which)) DispElemSymb(i, mode, Scale, OffsetX, OffsetY, ClipToBounds, Canvas);
  };
  switch (DispMode) {
    case dmSkeleton:
      // The bonds of charged atoms and of atoms without bonds are measured by the hetero-atom rule, the others
      // by the skeleton rule: a bond drawn from N+ stops short of an oxygen partner, labelled or not.
      for (std::int32_t i = 1; i <= n; ++i) {
        const bool hetero_rule = Structure->GetCharge(i) != 0 || Structure->GetNBonds(i) == 0;
        DrawConnections(i, true, hetero_rule ? dmHeteroOnly : dmSkeleton, Scale, OffsetX, OffsetY, ClipToBounds,
                        Canvas);
      }
      labels(dmSkeleton, dmAllAtoms);
      break;
    case dmHeteroOnly:
      bonds(dmHeteroOnly);
      labels(dmHeteroOnly, dmAllAtoms);
      break;
    case dmAllAtoms:
      bonds(dmAllAtoms);
      labels(dmAllAtoms, dmAllAtoms);
      break;
    case dmNumbers:
      bonds(dmNumbers);
      labels(dmNumbers, dmNumbers);
      break;
    default:
      break;
  }

  Canvas->Brush()->SetStyle(brush_style);
  Canvas->Pen()->SetColor(pen_colour);
  Canvas->Brush()->SetColor(brush_colour);
  Canvas->Font()->SetColor(font_colour);
  Canvas->Pen()->SetMode(pen_mode);
}

void TChemGraph::DrawConnections(std::int32_t AtIx, bool OnlyToHigher, TCGDispMode DispMode, double Scale,
                                 double OffsetX, double OffsetY, bool ClipToBounds, TCanvas* Canvas) {
  if (Canvas == nullptr || AtIx < 1 || AtIx > Structure->NAtoms()) return;
  TPoint from;
  if (!detail::atom_pixel(*Structure, AtIx, Scale, OffsetX, OffsetY, from)) return;
  const std::int32_t L1 = label_length(*this, AtIx, DispMode);
  for (std::int32_t k = 1; k <= MaxConn; ++k) {
    const std::int32_t p = Structure->GetConnTo(AtIx, k);
    // A partner that names no atom of the table has no position to draw to.
    if (!detail::valid_partner(*Structure, p)) continue;
    if (OnlyToHigher && AtIx >= p) continue;
    TPoint to;
    if (!detail::atom_pixel(*Structure, p, Scale, OffsetX, OffsetY, to)) continue;
    DrawBond(Canvas, from.X, from.Y, to.X, to.Y, Structure->GetTypConn(AtIx, k), L1,
             label_length(*this, p, DispMode), ClipToBounds);
  }
}

void TChemGraph::DrawBond(TCanvas* Canvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                          std::uint8_t BondType, std::int32_t L1, std::int32_t L2, bool ClipToBounds) {
  if (Canvas == nullptr) return;
  X1 = detail::pull_in(X1);
  Y1 = detail::pull_in(Y1);
  X2 = detail::pull_in(X2);
  Y2 = detail::pull_in(Y2);
  // Label boxes: half-width h per character, half-height h, with h half the font size plus one.
  const std::int64_t h = std::clamp<std::int64_t>(Canvas->Font()->Size() / 2 + 1, 0, detail::kFarPixel);
  auto half_width = [&](std::int32_t L) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(h * L, 0, detail::kFarPixel));
  };
  if (X1 != X2 || Y1 != Y2) {
    const std::int64_t dx0 = std::int64_t{X2} - X1, dy0 = std::int64_t{Y2} - Y1;
    ShortenAtLabels(X1, Y1, X2, Y2, half_width(L1), L1 != 0 ? static_cast<std::int32_t>(h) : 0, half_width(L2),
                    L2 != 0 ? static_cast<std::int32_t>(h) : 0);
    // Label boxes that meet or overlap leave no bond to draw between them.
    if (dx0 * (std::int64_t{X2} - X1) + dy0 * (std::int64_t{Y2} - Y1) <= 0) return;
  }
  if (ClipToBounds) {
    // Inside the clip rectangle shrunk by 4 pixels, in 64 bits (the bounds may lie anywhere).
    const std::int64_t right = std::int64_t{FClipBounds[diRight + 1]} - 4;
    const std::int64_t bottom = std::int64_t{FClipBounds[diBottom + 1]} - 4;
    const std::int64_t left = std::int64_t{FClipBounds[diLeft + 1]} + 4;
    const std::int64_t top = std::int64_t{FClipBounds[diTop + 1]} + 4;
    auto lower = [](std::int32_t& v, std::int64_t limit) { if (v > limit) v = clamp32(limit); };
    auto raise = [](std::int32_t& v, std::int64_t limit) { if (v < limit) v = clamp32(limit); };
    lower(X1, right);
    lower(X2, right);
    lower(Y1, bottom);
    lower(Y2, bottom);
    raise(X1, left);
    raise(X2, left);
    raise(Y1, top);
    raise(Y2, top);
    X1 = detail::pull_in(X1);
    Y1 = detail::pull_in(Y1);
    X2 = detail::pull_in(X2);
    Y2 = detail::pull_in(Y2);
  }

  auto line = [&](std::int64_t ox, std::int64_t oy) {
    Canvas->MoveTo(static_cast<std::int32_t>(X1 + ox), static_cast<std::int32_t>(Y1 + oy));
    Canvas->LineTo(static_cast<std::int32_t>(X2 + ox), static_cast<std::int32_t>(Y2 + oy));
  };
  // Offset lines lie on both sides of the bond, a distance d from it before rounding.
  auto offset_pair = [&](double d) {
    std::int64_t dx = std::int64_t{X2} - X1, dy = std::int64_t{Y2} - Y1;
    if (dx * dy < 0)
      dy = -dy;
    else
      dx = -dx;
    const float len = std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) +
                                static_cast<float>(dy) * static_cast<float>(dy));
    std::int64_t ox = 0, oy = 0;
    if (len != 0) {
      ox = Round(static_cast<double>(dy) * d / len);
      oy = Round(static_cast<double>(dx) * d / len);
    }
    line(ox, oy);
    line(-ox, -oy);
  };
  switch (BondType) {
    case 1:
      line(0, 0);
      break;
    case 2:
      offset_pair(1.65);
      break;
    case 3:
      line(0, 0);
      offset_pair(3);
      break;
    case 4: {
      // One dashed line, thin so that the dashes show; the pen is given back as it was.
      TPen* pen = Canvas->Pen();
      const std::int32_t width = pen->Width();
      const TPenStyle style = pen->Style();
      pen->SetWidth(1);
      pen->SetStyle(psDash);
      line(0, 0);
      pen->SetStyle(style);
      pen->SetWidth(width);
      break;
    }
    default:
      break;  // no bond, or a type the table does not know
  }
}

void TChemGraph::ShortenAtLabels(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2,
                                 std::int32_t W1, std::int32_t H1, std::int32_t W2, std::int32_t H2) {
  std::int64_t x1 = detail::pull_in(X1), y1 = detail::pull_in(Y1), x2 = detail::pull_in(X2), y2 = detail::pull_in(Y2);
  std::int64_t w1 = detail::pull_in(W1), h1 = detail::pull_in(H1), w2 = detail::pull_in(W2), h2 = detail::pull_in(H2);
  // Each end moves by subtracting its W or H; the signs point both moves inwards.
  if (x2 - x1 > 0)
    w1 = -w1;
  else
    w2 = -w2;
  if (y2 - y1 > 0)
    h1 = -h1;
  else
    h2 = -h2;
  auto write_back = [&] {
    X1 = clamp32(x1);
    Y1 = clamp32(y1);
    X2 = clamp32(x2);
    Y2 = clamp32(y2);
  };
  if (x1 == x2) {
    y1 -= h1;
    y2 -= h2;
    return write_back();
  }
  if (y1 == y2) {
    x1 -= w1;
    x2 -= w2;
    return write_back();
  }
  if (w1 == 0 && h1 == 0 && w2 == 0 && h2 == 0) return write_back();

  // First end: out through a vertical side of its box when the line is flatter than the box's diagonal,
  // otherwise through a horizontal side.
  if (std::llabs((x2 - x1) * h1) >= std::llabs((y2 - y1) * w1)) {
    const double m = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
    const double b = static_cast<double>(y1) - static_cast<double>(x1) * m;
    y1 = Round(static_cast<double>(x1 - w1) * m + b);
    x1 -= w1;
  } else {
    const double m = static_cast<double>(x2 - x1) / static_cast<double>(y2 - y1);
    const double b = static_cast<double>(x1) - static_cast<double>(y1) * m;
    x1 = Round(static_cast<double>(y1 - h1) * m + b);
    y1 -= h1;
  }
  x1 = detail::pull_in(x1);
  y1 = detail::pull_in(y1);
  // Second end, along the line from the new first end.
  if (std::llabs((x2 - x1) * h2) >= std::llabs((y2 - y1) * w2)) {
    if (x2 != x1) {
      const double m = static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
      const double b = static_cast<double>(y2) - static_cast<double>(x2) * m;
      y2 = Round(static_cast<double>(x2 - w2) * m + b);
      x2 -= w2;
    }
  } else if (y2 != y1) {
    const double m = static_cast<double>(x2 - x1) / static_cast<double>(y2 - y1);
    const double b = static_cast<double>(x2) - static_cast<double>(y2) * m;
    x2 = Round(static_cast<double>(y2 - h2) * m + b);
    y2 -= h2;
  }
  write_back();
}

void TChemGraph::DispElemSymb(std::int32_t AtIx, TCGDispMode DispMode, double Scale, double OffsetX,
                              double OffsetY, bool ClipToBounds, TCanvas* Canvas) {
  if (Canvas == nullptr || AtIx < 1 || AtIx > Structure->NAtoms()) return;
  TPoint at;
  if (!detail::atom_pixel(*Structure, AtIx, Scale, OffsetX, OffsetY, at)) return;
  if (ClipToBounds) {
    const std::int64_t x = at.X, y = at.Y;
    if (!(std::int64_t{FClipBounds[diLeft + 1]} + 40 < x && x < std::int64_t{FClipBounds[diRight + 1]} - 40 &&
          std::int64_t{FClipBounds[diTop + 1]} + 40 < y && y < std::int64_t{FClipBounds[diBottom + 1]} - 40))
      return;
  }
  std::string s;
  if (DispMode == dmNumbers)
    s = std::to_string(AtIx);
  else
    ConstructElemSymb(AtIx, s);
  // Measured in the font as the previous label left it.
  const std::int32_t hh = Canvas->TextHeight(s) / 2, hw = Canvas->TextWidth(s) / 2;

  const std::uint32_t atb = static_cast<std::uint32_t>(Structure->GetAtomEntries(AtIx).AtDispAtb);
  const TColor colour = (atb & 0x80000000u) != 0 ? FMolColor : (atb & 0x03FFFFFFu);
  TFont* font = Canvas->Font();
  font->SetColor(colour);
  TFontStyles style;
  if ((atb & 0x10000000u) != 0) style.Include(fsBold);
  if ((atb & 0x40000000u) != 0) style.Include(fsItalic);
  font->SetStyle(style);
  if ((atb & 0x20000000u) != 0) {  // inverse: a box in the label colour, the text in the background colour
    Canvas->Brush()->SetColor(colour);
    font->SetColor(FColorBakG);
    Canvas->Brush()->SetStyle(bsSolid);
  } else {
    Canvas->Brush()->SetStyle(bsClear);
  }

  bool draw = false;
  switch (DispMode) {
    case dmHeteroOnly: draw = Structure->GetAtNum(AtIx) != 6; break;
    case dmAllAtoms:
    case dmNumbers: draw = true; break;
    default: break;  // skeleton mode and unknown modes draw no label here
  }
  if (draw) Canvas->TextOut(static_cast<std::int32_t>(at.X - hw), static_cast<std::int32_t>(at.Y - hh), s);
}

namespace {

// Hydrogens and charge of N and P, and of O and S, by the label code 10 x charge + sum of bond types.
const char* suffix_np(std::int32_t code) {
  switch (code) {
    case -9: return "H-";
    case -8: return "-";
    case -7: return "-";
    case 0: return "H3";
    case 1: return "H2";
    case 2: return "H";
    case 10: return "H4+";
    case 11: return "H3+";
    case 12: return "H2+";
    case 13: return "H+";
    case 14: return "+";
    default: return "";
  }
}

const char* suffix_os(std::int32_t code) {
  switch (code) {
    case -9: return "-";
    case -8: return "-";
    case 1: return "H";
    case 11: return "H2+";
    case 12: return "H+";
    default: return "";
  }
}

}  // namespace

std::int32_t TChemGraph::ConstructElemSymb(std::int32_t AtIx, std::string& S) const {
  const std::int32_t atnum = Structure->GetAtNum(AtIx);
  const std::int32_t charge = Structure->GetCharge(AtIx);
  std::int32_t bond_sum = 0;  // an aromatic bond counts 4
  for (std::int32_t k = 1; k <= Structure->GetNBonds(AtIx); ++k) bond_sum += Structure->GetTypConn(AtIx, k);
  S = CElemSymb(atnum);
  // The code tells charge and bonds apart only while the bond types sum to less than 10 (three aromatic bonds
  // make 12, which would read as a charge of +1).
  const std::int32_t code = 10 * charge + bond_sum;
  std::string_view suffix;  // a view: GCC 12 at -O3 warns falsely of a huge copy when a std::string is assigned here
  if (bond_sum < 10) {
    if (atnum == 7 || atnum == 15) suffix = suffix_np(code);
    if (atnum == 8 || atnum == 16) suffix = suffix_os(code);
  }
  // A single charge always shows; larger charges are not written.
  if (suffix.empty() && charge == 1) suffix = "+";
  if (suffix.empty() && charge == -1) suffix = "-";
  S += suffix;
  return static_cast<std::int32_t>(S.size());
}

}  // namespace qen
