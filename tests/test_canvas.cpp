// The canvas on real pixels: each drawing rule on a tiny bitmap whose every pixel is asserted; text, copies
// with raster operations, colours, bitmaps and the SVG canvas.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/QEN_backend.h"
#include "host/QEN_graphics.h"
#include "host/QEN_textfile.h"
#include "host/qt/QEN_qtcanvas.h"

using namespace qen;

namespace {

// One character per colour, so a picture reads as rows of text.
char glyph_of(TColor c) {
  switch (c) {
    case clWhite: return '.';
    case clBlack: return '#';
    case clRed: return 'r';
    case clLime: return 'g';
    case clBlue: return 'b';
    case clYellow: return 'y';
    case clAqua: return 'c';
    case clFuchsia: return 'm';
    case 0xF0F0F0: return 'f';
    default: return '?';
  }
}

std::vector<std::string> rows_of(const TBitmap& bmp) {
  std::vector<std::string> rows;
  for (int y = 0; y < bmp.Height(); ++y) {
    std::string row;
    for (int x = 0; x < bmp.Width(); ++x) row += glyph_of(bmp.Canvas()->Pixels(x, y));
    rows.push_back(row);
  }
  return rows;
}

std::string joined(const std::vector<std::string>& rows) {
  std::string s;
  for (const auto& r : rows) s += r + "\n";
  return s;
}

// On a mismatch the actual picture goes to the test output folder, for a look.
void expect_rows(const TBitmap& bmp, const std::vector<std::string>& expected, const std::string& name) {
  const auto actual = rows_of(bmp);
  if (actual == expected) return;
  std::filesystem::create_directories(QEN_TEST_OUTPUT_DIR);
  bmp.SaveToFile(std::string(QEN_TEST_OUTPUT_DIR) + "/canvas-" + name + ".png");
  ADD_FAILURE() << name << ": expected\n" << joined(expected) << "actual\n" << joined(actual);
}

struct DrawingCase {
  const char* name;
  int width;
  int height;
  std::function<void(TCanvas&)> draw;
  std::vector<std::string> expected;
};

// Every drawing starts on a white bitmap with the default pen (black, width 1, solid, copy) and brush
// (white, solid).
const std::vector<DrawingCase> kDrawings = {
    {"RectangleRightBottomExclusive", 8, 5,
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.Rectangle(1, 1, 5, 4);
     },
     {"........", ".####...", ".#rr#...", ".####...", "........"}},
    {"RectangleCornersInAnyOrder", 8, 5,
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.Rectangle(5, 4, 1, 1);
     },
     {"........", ".####...", ".#rr#...", ".####...", "........"}},
    {"RectangleClearPenFillsWholeArea", 6, 4,
     [](TCanvas& c) {
       c.Pen()->SetStyle(psClear);
       c.Brush()->SetColor(clRed);
       c.Rectangle(1, 1, 4, 3);
     },
     {"......", ".rrr..", ".rrr..", "......"}},
    {"RectangleClearBrushOutlineOnly", 6, 5,
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.Brush()->SetStyle(bsClear);
       c.Rectangle(0, 0, 4, 4);
     },
     {"####..", "#..#..", "#..#..", "####..", "......"}},
    {"RectangleWidePenInside", 7, 7,
     [](TCanvas& c) {
       c.Pen()->SetWidth(2);
       c.Brush()->SetColor(clRed);
       c.Rectangle(0, 0, 6, 6);
     },
     {"######.", "######.", "##rr##.", "##rr##.", "######.", "######.", "......."}},
    {"RectangleEmptyDrawsNothing", 4, 3,
     [](TCanvas& c) {
       c.Rectangle(1, 1, 1, 3);
       c.Rectangle(0, 2, 4, 2);
     },
     {"....", "....", "...."}},
    {"RectangleDashedOutlineEachPixelOnce", 6, 5,
     [](TCanvas& c) {
       // pmNot inverts: a pixel drawn twice would turn white again.
       c.Pen()->SetStyle(psDot);
       c.Pen()->SetMode(pmNot);
       c.Brush()->SetStyle(bsClear);
       c.Rectangle(0, 0, 6, 5);
     },
     {"###..#", ".....#", "#....#", "#.....", "#..###"}},
    {"FillRectIgnoresPen", 5, 3,
     [](TCanvas& c) {
       c.Brush()->SetColor(clBlue);
       c.FillRect(Rect(1, 0, 4, 2));
     },
     {".bbb.", ".bbb.", "....."}},
    {"FrameRectInBrushColour", 5, 4,
     [](TCanvas& c) {
       c.Brush()->SetColor(clBlue);
       c.FrameRect(Rect(0, 0, 4, 4));
     },
     {"bbbb.", "b..b.", "b..b.", "bbbb."}},
    {"HorizontalLineEndNotDrawn", 8, 3,
     [](TCanvas& c) {
       c.MoveTo(1, 1);
       c.LineTo(6, 1);
     },
     {"........", ".#####..", "........"}},
    {"HorizontalLineLeftwards", 8, 3,
     [](TCanvas& c) {
       c.MoveTo(6, 1);
       c.LineTo(1, 1);
     },
     {"........", "..#####.", "........"}},
    {"VerticalLineEndNotDrawn", 3, 6,
     [](TCanvas& c) {
       c.MoveTo(1, 0);
       c.LineTo(1, 4);
     },
     {".#.", ".#.", ".#.", ".#.", "...", "..."}},
    {"DiagonalLineEndNotDrawn", 6, 6,
     [](TCanvas& c) {
       c.MoveTo(0, 0);
       c.LineTo(5, 5);
     },
     {"#.....", ".#....", "..#...", "...#..", "....#.", "......"}},
    {"DiagonalLineUpwards", 6, 6,
     [](TCanvas& c) {
       c.MoveTo(5, 0);
       c.LineTo(0, 5);
     },
     {".....#", "....#.", "...#..", "..#...", ".#....", "......"}},
    {"ShallowLineRoundsToNearestRow", 8, 3,
     [](TCanvas& c) {
       c.MoveTo(0, 0);
       c.LineTo(7, 2);
     },
     {"##......", "..####..", "......#."}},
    {"ZeroLengthLineDrawsNothing", 3, 3,
     [](TCanvas& c) {
       c.MoveTo(1, 1);
       c.LineTo(1, 1);
     },
     {"...", "...", "..."}},
    {"ClosedPolylineDrawsEveryCornerOnce", 6, 6,
     [](TCanvas& c) {
       c.Pen()->SetMode(pmNot);
       c.MoveTo(0, 0);
       c.LineTo(5, 0);
       c.LineTo(5, 5);
       c.LineTo(0, 0);
     },
     {"######", ".#...#", "..#..#", "...#.#", "....##", ".....#"}},
    {"LineClippedFarOutside", 4, 4,
     [](TCanvas& c) {
       c.MoveTo(-1000000000, -1000000000);
       c.LineTo(1000000000, 1000000000);
     },
     {"#...", ".#..", "..#.", "...#"}},
    {"ExtremeCoordinatesStayInRange", 3, 3,
     [](TCanvas& c) {
       c.Brush()->SetColor(clRed);
       c.Rectangle(INT32_MIN, INT32_MIN, INT32_MAX, 2);
       c.FillRect(Rect(INT32_MAX, 0, INT32_MIN, 3));  // reversed: nothing
       c.FrameRect(Rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
       c.TextOut(INT32_MAX, INT32_MAX, "x");
       TBitmap b(2, 2);
       c.Draw(INT32_MAX, 0, &b);
       c.CopyRect(Rect(INT32_MAX, 0, INT32_MIN, 3), &c, Rect(INT32_MIN, 0, INT32_MAX, 3));
     },
     {"rrr", "###", "..."}},
    {"DashedPenEighteenOnSixOff", 32, 1,
     [](TCanvas& c) {
       c.Pen()->SetStyle(psDash);
       c.MoveTo(0, 0);
       c.LineTo(32, 0);
     },
     {"##################......########"}},
    {"DottedPen", 10, 1,
     [](TCanvas& c) {
       c.Pen()->SetStyle(psDot);
       c.MoveTo(0, 0);
       c.LineTo(10, 0);
     },
     {"###...###."}},
    {"DashedWidePenDrawsSolid", 8, 3,
     [](TCanvas& c) {
       c.Pen()->SetStyle(psDot);
       c.Pen()->SetWidth(2);
       c.MoveTo(1, 1);
       c.LineTo(7, 1);
     },
     {"........", ".######.", ".######."}},
    {"ClearPenDrawsNoLineButMoves", 4, 2,
     [](TCanvas& c) {
       c.Pen()->SetStyle(psClear);
       c.MoveTo(0, 0);
       c.LineTo(3, 0);
       c.Pen()->SetStyle(psSolid);
       c.LineTo(3, 2);
     },
     {"...#", "...#"}},
    {"PenModeXor", 4, 1,
     [](TCanvas& c) {
       c.Pen()->SetColor(clRed);
       c.Pen()->SetMode(pmXor);
       c.MoveTo(0, 0);
       c.LineTo(3, 0);
     },
     {"ccc."}},
    {"SystemColourBrush", 3, 2,
     [](TCanvas& c) {
       c.Brush()->SetColor(clBtnFace);
       c.FillRect(Rect(0, 0, 2, 2));
     },
     {"ff.", "ff."}},
    {"SetPixelsOutsideIgnored", 3, 2,
     [](TCanvas& c) {
       c.SetPixels(-1, 0, clRed);
       c.SetPixels(3, 1, clRed);
       c.SetPixels(1, 1, clRed);
     },
     {"...", ".r."}},
};

class Drawing : public testing::TestWithParam<DrawingCase> {};

TEST_P(Drawing, HasExactPixels) {
  const auto& p = GetParam();
  TBitmap bmp(p.width, p.height);
  p.draw(*bmp.Canvas());
  expect_rows(bmp, p.expected, p.name);
}

INSTANTIATE_TEST_SUITE_P(Canvas, Drawing, testing::ValuesIn(kDrawings),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- text ----

std::set<std::pair<int, int>> pixels_of_colour(const TBitmap& bmp, TColor colour) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x)
      if (bmp.Canvas()->Pixels(x, y) == colour) s.insert({x, y});
  return s;
}

TEST(CanvasText, BackgroundOnlyUnderSolidBrush) {
  TBitmap opaque(60, 30), clear(60, 30);
  for (TBitmap* b : {&opaque, &clear}) {
    b->Canvas()->Font()->SetColor(clBlack);
    b->Canvas()->Brush()->SetColor(clYellow);
  }
  clear.Canvas()->Brush()->SetStyle(bsClear);
  opaque.Canvas()->TextOut(5, 4, "HOx");
  clear.Canvas()->TextOut(5, 4, "HOx");
  const TSize ext = opaque.Canvas()->TextExtent("HOx");
  ASSERT_GT(ext.cx, 10);
  ASSERT_GT(ext.cy, 8);

  // The same glyph pixels either way, all inside the text cell; no other colour than text and background.
  const auto glyphs = pixels_of_colour(opaque, clBlack);
  EXPECT_GT(glyphs.size(), 20u);
  EXPECT_EQ(glyphs, pixels_of_colour(clear, clBlack));
  const auto background = pixels_of_colour(opaque, clYellow);
  EXPECT_EQ(glyphs.size() + background.size(), static_cast<std::size_t>(ext.cx) * static_cast<std::size_t>(ext.cy));
  for (auto [x, y] : background) {
    EXPECT_TRUE(x >= 5 && x < 5 + ext.cx && y >= 4 && y < 4 + ext.cy) << x << "," << y;
  }
  EXPECT_TRUE(pixels_of_colour(clear, clYellow).empty());
  EXPECT_EQ(pixels_of_colour(clear, clWhite).size() + glyphs.size(), 60u * 30u);
  if (HasFailure()) opaque.SaveToFile(std::string(QEN_TEST_OUTPUT_DIR) + "/canvas-text-opaque.png");
}

TEST(CanvasText, TopLeftCornerAtPositionAndPenMovesToTheEnd) {
  TBitmap bmp(80, 40);
  TCanvas& c = *bmp.Canvas();
  c.Brush()->SetColor(clRed);
  c.TextOut(10, 7, "Cl");
  EXPECT_EQ(c.PenPos(), Point(10 + c.TextWidth("Cl"), 7));
  // The cell starts exactly at (10, 7): its corner is text or background, the pixels left and above are not.
  EXPECT_NE(c.Pixels(10, 7), clWhite);
  EXPECT_EQ(c.Pixels(9, 7), clWhite);
  EXPECT_EQ(c.Pixels(10, 6), clWhite);
  EXPECT_NE(c.Pixels(10 + c.TextWidth("Cl") - 1, 7 + c.TextHeight("Cl") - 1), clWhite);
  EXPECT_EQ(c.Pixels(10 + c.TextWidth("Cl"), 7), clWhite);
}

TEST(CanvasText, SizesStylesAndMetrics) {
  TBitmap bmp(10, 10);
  TCanvas& c = *bmp.Canvas();
  c.Font()->SetSize(10);
  const int h10 = c.TextHeight("M"), w10 = c.TextWidth("CCCC");
  EXPECT_EQ(c.TextHeight(""), h10);  // the line height, also for empty text
  EXPECT_EQ(c.TextWidth(""), 0);
  c.Font()->SetSize(20);
  EXPECT_GT(c.TextHeight("M"), h10 * 3 / 2);
  EXPECT_GT(c.TextWidth("CCCC"), w10 * 3 / 2);
  c.Font()->SetSize(10);
  c.Font()->SetStyle({fsBold});
  EXPECT_GE(c.TextWidth("CCCC"), w10);
  // Advances add up without kerning, as the labels of a drawing are measured piece by piece.
  EXPECT_EQ(c.TextWidth("AV"), c.TextWidth("A") + c.TextWidth("V"));
  // Absurd sizes are drawn at a bounded pixel size instead of failing.
  c.Font()->SetSize(-5);
  EXPECT_GE(c.TextHeight("M"), 1);
  c.Font()->SetSize(1000000);
  const int huge = c.TextHeight("M"), huge_width = c.TextWidth("M");
  EXPECT_GT(huge, h10);
  ASSERT_LT(huge, 20000);  // bounded, not a million points
  // Clipped to the bitmap, the glyph still inks where it lies: the middle of the M's left stem.
  c.Brush()->SetColor(clWhite);
  c.FillRect(Rect(0, 0, 10, 10));
  c.Font()->SetColor(clBlack);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(-huge_width * 15 / 100, -huge / 2, "M");
  int inked = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) inked += c.Pixels(x, y) != clWhite ? 1 : 0;
  EXPECT_EQ(inked, 100);
  c.TextOut(0, 0, "M");
}

TEST(CanvasText, RendersReadableGlyphs) {
  // A proportional line over a clear brush, then a bold italic fixed-pitch line over a solid yellow one.
  TBitmap bmp(220, 60);
  TCanvas& c = *bmp.Canvas();
  c.Font()->SetSize(14);
  c.Font()->SetColor(clNavy);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(4, 4, "NH2 C6H12O6");
  c.Font()->SetName("Courier New");
  c.Font()->SetStyle({fsBold, fsItalic});
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clYellow);
  c.TextOut(4, 30, "Courier ÄÖ");
  bmp.SaveToFile(std::string(QEN_TEST_OUTPUT_DIR) + "/canvas-text.png");  // kept for whoever looks into a failure
  const auto navy = pixels_of_colour(bmp, clNavy);
  EXPECT_GT(navy.size(), 80u);
  const auto yellow = pixels_of_colour(bmp, clYellow);
  ASSERT_FALSE(yellow.empty());
  EXPECT_GE(yellow.begin()->first, 4);  // the background cell starts at the text's position
  EXPECT_GE(std::min_element(yellow.begin(), yellow.end(), [](auto a, auto b) { return a.second < b.second; })->second, 30);
  // The second line's glyphs sit inside its yellow cell; the first line's clear brush painted no background.
  const int second_line_glyphs = static_cast<int>(std::count_if(navy.begin(), navy.end(), [](auto p) { return p.second >= 30; }));
  EXPECT_GT(second_line_glyphs, 40);
  EXPECT_GT(yellow.size(), static_cast<std::size_t>(c.TextWidth("Courier ÄÖ") * c.TextHeight("C") / 2));
}

// ---- copies ----

void fill_quadrants(TBitmap& b, TColor tl, TColor tr, TColor bl, TColor br) {
  const int w = b.Width(), h = b.Height();
  TCanvas& c = *b.Canvas();
  const std::pair<TRect, TColor> parts[] = {{Rect(0, 0, w / 2, h / 2), tl},
                                            {Rect(w / 2, 0, w, h / 2), tr},
                                            {Rect(0, h / 2, w / 2, h), bl},
                                            {Rect(w / 2, h / 2, w, h), br}};
  for (auto& [r, col] : parts) {
    c.Brush()->SetColor(col);
    c.FillRect(r);
  }
}

TEST(CanvasCopy, CopyRectStretchesTwice) {
  TBitmap src(2, 2), dst(6, 5);
  fill_quadrants(src, clRed, clLime, clBlue, clYellow);
  dst.Canvas()->CopyRect(Rect(1, 0, 5, 4), src.Canvas(), Rect(0, 0, 2, 2));
  expect_rows(dst, {".rrgg.", ".rrgg.", ".bbyy.", ".bbyy.", "......"}, "stretch2x");
}

TEST(CanvasCopy, CopyRectShrinksAndMirrors) {
  TBitmap src(4, 2), dst(4, 2);
  fill_quadrants(src, clRed, clLime, clBlue, clYellow);
  dst.Canvas()->CopyRect(Rect(0, 0, 2, 1), src.Canvas(), Rect(0, 0, 4, 2));
  // A negative destination width mirrors left and right.
  dst.Canvas()->CopyRect(Rect(4, 0, 2, 2), src.Canvas(), Rect(0, 0, 4, 2));
  expect_rows(dst, {"rggr", "..yb"}, "shrink-mirror");
}

TEST(CanvasCopy, SourceOutsideItsSurfaceLeavesDestination) {
  TBitmap src(2, 2), dst(4, 2);
  fill_quadrants(src, clRed, clRed, clRed, clRed);
  dst.Canvas()->CopyRect(Rect(0, 0, 4, 2), src.Canvas(), Rect(-1, 0, 3, 2));
  expect_rows(dst, {".rr.", ".rr."}, "source-outside");
}

TEST(CanvasCopy, CopyOntoItselfReadsTheOriginal) {
  TBitmap bmp(5, 1);
  TCanvas& c = *bmp.Canvas();
  c.SetPixels(0, 0, clRed);
  c.SetPixels(1, 0, clLime);
  c.SetPixels(2, 0, clBlue);
  c.CopyRect(Rect(1, 0, 4, 1), &c, Rect(0, 0, 3, 1));
  expect_rows(bmp, {"rrgb."}, "self-copy");
}

TEST(CanvasCopy, DrawHonoursAndOrCopyModes) {
  // The transparent text of the formula control: a mask (white around black text) ANDed, then the image
  // (black around coloured text) ORed, keeps the background wherever the mask is white.
  TBitmap mask(4, 1), image(4, 1), dst(6, 1);
  const TColor mask_px[] = {clWhite, clBlack, clBlack, clWhite};
  const TColor image_px[] = {clBlack, clRed, clBlue, clBlack};
  for (int x = 0; x < 4; ++x) {
    mask.Canvas()->SetPixels(x, 0, mask_px[x]);
    image.Canvas()->SetPixels(x, 0, image_px[x]);
  }
  TCanvas& c = *dst.Canvas();
  c.Brush()->SetColor(clLime);
  c.FillRect(Rect(0, 0, 6, 1));
  c.SetCopyMode(cmSrcAnd);
  c.Draw(1, 0, &mask);
  expect_rows(dst, {"gg##gg"}, "and");
  c.SetCopyMode(cmSrcPaint);
  c.Draw(1, 0, &image);
  expect_rows(dst, {"ggrbgg"}, "and-or");
  c.SetCopyMode(cmSrcCopy);
  c.Draw(2, 0, &image);
  expect_rows(dst, {"gg#rb#"}, "copy");
}

TEST(CanvasCopy, RasterOperationsFollowTheirTruthTables) {
  const std::uint32_t P = 0x00F0F0, S = 0x0FF00F, D = 0x3C3C3C;
  EXPECT_EQ(ApplyCopyMode(cmSrcCopy, P, S, D), S);
  EXPECT_EQ(ApplyCopyMode(cmSrcAnd, P, S, D), S & D);
  EXPECT_EQ(ApplyCopyMode(cmSrcPaint, P, S, D), S | D);
  EXPECT_EQ(ApplyCopyMode(cmSrcInvert, P, S, D), S ^ D);
  EXPECT_EQ(ApplyCopyMode(cmSrcErase, P, S, D), S & ~D & 0xFFFFFF);
  EXPECT_EQ(ApplyCopyMode(cmNotSrcCopy, P, S, D), ~S & 0xFFFFFF);
  EXPECT_EQ(ApplyCopyMode(cmMergePaint, P, S, D), (~S | D) & 0xFFFFFF);
  EXPECT_EQ(ApplyCopyMode(cmPatInvert, P, S, D), P ^ D);
  EXPECT_EQ(ApplyCopyMode(cmBlackness, P, S, D), 0u);
  EXPECT_EQ(ApplyCopyMode(cmWhiteness, P, S, D), 0xFFFFFFu);
  // Every pen mode, as the binary raster operation it names (pen P over destination D).
  const std::pair<TPenMode, std::uint32_t> pens[] = {
      {pmBlack, 0u},           {pmWhite, 0xFFFFFFu},     {pmNop, D},           {pmNot, ~D},
      {pmCopy, P},             {pmNotCopy, ~P},          {pmMergePenNot, P | ~D}, {pmMaskPenNot, P & ~D},
      {pmMergeNotPen, ~P | D}, {pmMaskNotPen, ~P & D},   {pmMerge, P | D},     {pmNotMerge, ~(P | D)},
      {pmMask, P & D},         {pmNotMask, ~(P & D)},    {pmXor, P ^ D},       {pmNotXor, ~(P ^ D)}};
  for (const auto& [mode, expected] : pens) EXPECT_EQ(ApplyPenMode(mode, P, D), expected & 0xFFFFFF) << mode;
}

// ---- colours ----

TEST(Colours, SystemColoursMapThroughOneTable) {
  EXPECT_EQ(clBtnFace, 0xFF00000Fu);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);
  EXPECT_EQ(ColorToRGB(clBtnShadow), 0xA0A0A0u);
  EXPECT_EQ(ColorToRGB(clBtnHighlight), 0xFFFFFFu);
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  EXPECT_EQ(ColorToRGB(clInfoBk), 0xE1FFFFu);  // stored blue-green-red
  EXPECT_EQ(ColorToRGB(clSystemColor | 0xFE), clBlack);  // no such system colour
  EXPECT_EQ(ColorToRGB(0x000080), 0x000080u);            // plain colours stay
  EXPECT_EQ(ColorToRgb24(clRed), 0xFF0000u);
  EXPECT_EQ(Rgb24ToColor(0xFF0000u), clRed);
  TBitmap bmp(1, 1);
  bmp.Canvas()->SetPixels(0, 0, clBtnShadow);
  EXPECT_EQ(bmp.Canvas()->Pixels(0, 0), 0xA0A0A0u);
  EXPECT_EQ(bmp.Canvas()->Pixels(1, 0), 0xFFFFFFFFu);
}

// ---- fonts, pens, brushes ----

TEST(GraphicsObjects, AssignCopiesEveryAttributeAndNotifiesOnce) {
  TFont a, b;
  EXPECT_EQ(a.Name(), "Arial");
  EXPECT_EQ(a.Size(), 10);
  EXPECT_EQ(a.Height(), -13);
  a.SetName("Courier New");
  a.SetSize(14);
  a.SetStyle({fsBold, fsItalic});
  a.SetColor(clRed);
  int changes = 0;
  b.SetOnChange([&](TObject*) { ++changes; });
  b.Assign(&a);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(b.Name(), "Courier New");
  EXPECT_EQ(b.Size(), 14);
  EXPECT_EQ(b.Height(), -19);
  EXPECT_EQ(b.Style(), (TFontStyles{fsItalic, fsBold}));
  EXPECT_EQ(b.Color(), clRed);
  b.Assign(&a);
  b.SetSize(14);
  EXPECT_EQ(changes, 1);  // equal values change nothing
  b.SetHeight(-16);
  EXPECT_EQ(b.Size(), 12);
  TPen pen;
  EXPECT_THROW(pen.Assign(&a), EConvertError);
  pen.SetWidth(0);
  EXPECT_EQ(pen.Width(), 1);
  TCanvas canvas;
  canvas.SetFont(&a);
  EXPECT_EQ(canvas.Font()->Name(), "Courier New");
  TBrush brush;
  brush.SetStyle(bsClear);
  canvas.SetBrush(&brush);
  EXPECT_EQ(canvas.Brush()->Style(), bsClear);
}

TEST(GraphicsObjects, CanvasWithoutSurfaceDrawsAndMeasuresNothing) {
  TCanvas c;
  c.Rectangle(0, 0, 10, 10);
  c.LineTo(5, 5);
  c.TextOut(0, 0, "x");
  EXPECT_EQ(c.TextWidth("x"), 0);
  EXPECT_EQ(c.Pixels(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(c.ClipRect(), Rect(0, 0, 0, 0));
}

// ---- bitmaps ----

TEST(Bitmap, ResizeKeepsTopLeftAndWhitensNewArea) {
  TBitmap bmp(2, 2);
  fill_quadrants(bmp, clRed, clLime, clBlue, clYellow);
  bmp.SetSize(3, 1);
  expect_rows(bmp, {"rg."}, "resize-shrink");
  bmp.SetHeight(2);
  expect_rows(bmp, {"rg.", "..."}, "resize-grow");
  bmp.SetWidth(-4);
  EXPECT_TRUE(bmp.Empty());
  EXPECT_EQ(bmp.Width(), 0);
}

TEST(Bitmap, TooLargeRaisesAndKeepsThePicture) {
  TBitmap bmp(2, 1);
  bmp.Canvas()->SetPixels(0, 0, clRed);
  EXPECT_THROW(bmp.SetSize(40000, 1), EOutOfResources);
  EXPECT_THROW(bmp.SetSize(20000, 20000), EOutOfResources);
  expect_rows(bmp, {"r."}, "too-large");
}

TEST(Bitmap, SavesAndLoadsPngAndBmp) {
  TBitmap bmp(3, 2);
  fill_quadrants(bmp, clRed, clLime, clBlue, clYellow);
  bmp.Canvas()->SetPixels(2, 1, clFuchsia);
  const std::string dir = QEN_TEST_OUTPUT_DIR;
  for (const char* ext : {"png", "bmp"}) {
    const std::string path = dir + "/canvas-roundtrip." + ext;
    bmp.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    expect_rows(back, rows_of(bmp), std::string("roundtrip-") + ext);
  }
  TBitmap copy;
  copy.Assign(&bmp);
  expect_rows(copy, rows_of(bmp), "assign");
  EXPECT_THROW(bmp.SaveToFile(dir + "/no-extension"), EInOutError);
  EXPECT_THROW(bmp.SaveToFile(dir + "/canvas.unknownformat"), EInOutError);
  EXPECT_THROW(bmp.SaveToFile(dir + "/no/such/folder/x.png"), EInOutError);
  EXPECT_THROW(bmp.SaveToFile(dir + "/no/such/folder/x.bmp"), EInOutError);
  EXPECT_THROW(copy.LoadFromFile(dir + "/missing.png"), EInOutError);
  expect_rows(copy, rows_of(bmp), "failed-load-keeps");
}

// The rules live above the back ends: the host's plain memory surface (used when no back end is registered)
// draws the same pixels as the Qt one for everything but text.
TEST(Bitmap, MemorySurfaceDrawsLikeTheQtSurface) {
  SetPixelSurfaceFactory(nullptr);
  TBitmap plain(8, 8);
  qt::InstallBackend();
  TBitmap qtb(8, 8);
  ASSERT_EQ(dynamic_cast<const PixelSurface*>(plain.Surface()) != nullptr, true);
  EXPECT_TRUE(qt::ToQImage(qtb).constBits() != nullptr);
  for (TBitmap* b : {&plain, &qtb}) {
    TCanvas& c = *b->Canvas();
    c.Brush()->SetColor(clRed);
    c.Rectangle(1, 1, 6, 5);
    c.Pen()->SetStyle(psDot);
    c.MoveTo(0, 7);
    c.LineTo(7, 0);
    c.SetCopyMode(cmSrcInvert);
    c.CopyRect(Rect(4, 4, 8, 8), &c, Rect(0, 0, 2, 2));
  }
  EXPECT_EQ(rows_of(plain), rows_of(qtb)) << joined(rows_of(plain)) << "\n" << joined(rows_of(qtb));
}

// ---- SVG canvas ----

TEST(SvgCanvas, WritesValidSvgWithTheDrawnElements) {
  QByteArray svg;
  {
    qt::SvgCanvas c(60, 40, &svg, "test drawing");
    c.Brush()->SetColor(clYellow);
    c.Rectangle(2, 2, 30, 20);
    c.Pen()->SetColor(clRed);
    c.MoveTo(0, 39);
    c.LineTo(59, 0);
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(clBlue);
    c.TextOut(5, 22, "NH2");
    TBitmap bmp(4, 4);
    bmp.Canvas()->Brush()->SetColor(clLime);
    bmp.Canvas()->FillRect(Rect(0, 0, 4, 4));
    c.Draw(50, 30, &bmp);
    // The raster twin holds exactly what a raster canvas draws.
    EXPECT_EQ(Rgb24ToColor(c.Raster().pixel(3, 3)), clYellow);
    EXPECT_EQ(c.Pixels(2, 2), clBlack);
    EXPECT_EQ(c.Pixels(30, 2), clWhite);
    EXPECT_EQ(c.Pixels(51, 31), clLime);
    EXPECT_TRUE(c.Finish());
  }
  QXmlStreamReader xml(svg);
  std::map<std::string, int> elements;
  std::string texts;
  while (!xml.atEnd()) {
    if (xml.readNext() == QXmlStreamReader::StartElement) {
      ++elements[xml.name().toString().toStdString()];
      if (xml.name() == QStringLiteral("text")) texts += xml.readElementText().toStdString();
    }
  }
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(elements["svg"], 1);
  EXPECT_EQ(elements["title"], 1);
  EXPECT_GE(elements["image"], 1);
  EXPECT_NE(texts.find("NH2"), std::string::npos);
  EXPECT_NE(svg.indexOf("#ffff00"), -1) << "yellow fill";
  EXPECT_NE(svg.indexOf("#ff0000"), -1) << "red line";

  // Rendered back, the rectangle's fill and outline sit where the raster canvas puts them.
  QSvgRenderer renderer(svg);
  ASSERT_TRUE(renderer.isValid());
  QImage img(60, 40, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  renderer.render(&p);
  p.end();
  EXPECT_EQ(img.pixel(10, 10) & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(img.pixel(2, 10) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(img.pixel(52, 32) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img.pixel(40, 5) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SvgCanvas, RasterOperationsShowTheirRasterResult) {
  QByteArray svg;
  qt::SvgCanvas c(4, 1, &svg);
  TBitmap mask(4, 1);
  mask.Canvas()->SetPixels(1, 0, clBlack);
  c.Brush()->SetColor(clLime);
  c.FillRect(Rect(0, 0, 4, 1));
  c.SetCopyMode(cmSrcAnd);
  c.Draw(0, 0, &mask);
  ASSERT_TRUE(c.Finish());
  QSvgRenderer renderer(svg);
  QImage img(4, 1, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  renderer.render(&p);
  p.end();
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(img.pixel(1, 0) & 0xFFFFFF, 0x000000u);
}

TEST(SvgCanvas, UnwritableFileRaises) {
  EXPECT_THROW(qt::SvgCanvas(10, 10, std::string(QEN_TEST_OUTPUT_DIR) + "/no/such/folder/x.svg"), EInOutError);
  EXPECT_THROW(qt::SvgCanvas(0, 10, std::string(QEN_TEST_OUTPUT_DIR) + "/empty.svg"), EOutOfResources);
  const std::string path = std::string(QEN_TEST_OUTPUT_DIR) + "/canvas.svg";
  {
    qt::SvgCanvas c(20, 20, path);
    c.Rectangle(1, 1, 19, 19);
  }
  EXPECT_GT(std::filesystem::file_size(path), 100u);
}

}  // namespace
