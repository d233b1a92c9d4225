// Pictures of structures for the front ends: option names and sizes, y mirrored by default and only on the
// renderer's copy, the picture size of PNG and SVG, the PNG painted like the control, and grid pages.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ctab_builder.h"
#include "render/QEN_render.h"

using namespace qen;
using namespace qen::render;

namespace {

constexpr QRgb kStructure = 0xFF800000;  // the control's structure colour, red 128

QImage decode(const std::vector<std::uint8_t>& png) {
  return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Mean row of the pixels in the structure colour inside a rectangle; nullopt when there are none.
std::optional<double> ink_row(const QImage& img, QRect r = {}) {
  if (r.isNull()) r = img.rect();
  double sum = 0;
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (img.pixel(x, y) == kStructure) {
        sum += y;
        ++n;
      }
  if (n == 0) return std::nullopt;
  return sum / n;
}

// Methanol standing upright: the oxygen above the carbon when y grows upwards.
std::unique_ptr<TCTab> upright_methanol() {
  auto t = qentest::make_tab("C O", "1-2");
  t->SetCoords(1, 1, 0);
  t->SetCoords(1, 2, 0);
  t->SetCoords(2, 1, 0);
  t->SetCoords(2, 2, 1.5f);
  t->SetStrucName("methanol");
  return t;
}

// ---- names and sizes ----

struct ModeCase {
  const char* name;
  std::optional<TCGDispMode> mode;
};

const ModeCase kModes[] = {
    {"skeleton", dmSkeleton}, {"hetero", dmHeteroOnly}, {"all", dmAllAtoms}, {"numbers", dmNumbers},
    {"Hetero", std::nullopt}, {"", std::nullopt},       {"fancy", std::nullopt},
};

TEST(RenderNames, ModesByName) {
  for (const ModeCase& c : kModes) {
    EXPECT_EQ(ModeFromName(c.name), c.mode) << '"' << c.name << '"';
    if (c.mode) {
      EXPECT_EQ(ModeName(*c.mode), c.name);
    }
  }
  EXPECT_EQ(ModeNames(), (std::vector<std::string>{"skeleton", "hetero", "all", "numbers"}));
  EXPECT_EQ(ModeName(static_cast<TCGDispMode>(9)), "");
}

TEST(RenderNames, FormatByExtension) {
  const std::pair<const char*, std::optional<Format>> cases[] = {
      {"a.png", Format::Png},   {"dir/A.PNG", Format::Png}, {"x.Svg", Format::Svg},
      {"x.gif", std::nullopt},  {"png", std::nullopt},      {"dir.png/x", std::nullopt},
      {"x.png.", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [name, format] : cases) EXPECT_EQ(FormatOfFile(name), format) << name;
}

TEST(RenderNames, PictureSizes) {
  struct SizeCase {
    std::int64_t w, h;
    bool fits;
  };
  const SizeCase cases[] = {
      {1, 1, true},         {0, 10, false},       {10, -1, false},       {32767, 2048, true},
      {32768, 1, false},    {8192, 8192, true},   {8192, 8193, false},   {20000, 20000, false},
  };
  for (const SizeCase& c : cases) EXPECT_EQ(FitsPicture(c.w, c.h), c.fits) << c.w << "x" << c.h;
}

// ---- one picture ----

TEST(Render, YUpMirrorsTheCopyOnly) {
  auto mol = upright_methanol();
  RenderOptions up;
  up.MaxBond = 0;  // the structure fills the picture: OH at one end, the bond's other end at the other
  RenderOptions down = up;
  down.YUp = false;
  const QImage a = decode(RenderPng(*mol, up)), b = decode(RenderPng(*mol, down));
  const auto ra = ink_row(a), rb = ink_row(b);
  ASSERT_TRUE(ra && rb);
  EXPECT_LT(*ra, 100 - 5);  // the OH label pulls the ink up
  EXPECT_GT(*rb, 100 + 5);
  EXPECT_EQ(mol->GetCoords(2, 2), 1.5f);  // the caller's table is as it was
}

TEST(Render, PictureSizeAndFormats) {
  auto mol = upright_methanol();
  RenderOptions o;
  o.Width = 123;
  o.Height = 77;
  o.Mode = dmAllAtoms;
  const QImage png = decode(RenderPng(*mol, o));
  EXPECT_EQ(png.size(), QSize(123, 77));
  const std::string svg = RenderSvg(*mol, o);
  EXPECT_NE(svg.find("viewBox=\"0 0 123 77\""), std::string::npos) << svg.substr(0, 400);
  EXPECT_NE(svg.find("<title>methanol</title>"), std::string::npos);
  EXPECT_NE(svg.find(">C<"), std::string::npos);  // every atom labelled
  EXPECT_NE(svg.find(">OH<"), std::string::npos);

  o.Width = 0;
  EXPECT_THROW(RenderPng(*mol, o), std::invalid_argument);
  o.Width = 20000;
  o.Height = 20000;
  EXPECT_THROW(RenderSvg(*mol, o), std::invalid_argument);
}

TEST(Render, PngIsTheControlsPainting) {
  // The renderer's PNG holds exactly the pixels of a control set up by the same options.
  auto mol = upright_methanol();
  RenderOptions o;
  o.Mode = dmSkeleton;
  o.Width = 160;
  o.Height = 120;
  o.YUp = false;
  TChemGraph ctl(nullptr);
  ctl.SetSuppressPaint(true);
  ctl.Font()->SetName("Courier New");
  ctl.SetBounds(0, 0, 160, 120);
  ctl.SetDispMode(dmSkeleton);
  ctl.Structure->CopyFrom(*mol);
  ctl.SetSuppressPaint(false);
  EXPECT_EQ(decode(RenderPng(*mol, o)), decode(ControlPng(ctl)));
}

TEST(Render, StraightenRefusesATableWithoutBonds) {
  auto ion = qentest::make_tab("Na+");
  RenderOptions o;
  o.Straighten = true;
  Renderer r(o);
  EXPECT_NE(r.Load(*ion).find("cannot straighten"), std::string::npos);
  EXPECT_THROW(RenderPng(*ion, o), std::invalid_argument);
  o.Straighten = false;
  EXPECT_EQ(Renderer(o).Load(*ion), "");
}

TEST(Render, WritesFilesByExtension) {
  const std::filesystem::path dir = std::filesystem::path(QEN_TEST_OUTPUT_DIR) / "render";
  std::filesystem::create_directories(dir);
  auto mol = upright_methanol();
  ASSERT_TRUE(RenderToFile(*mol, {}, (dir / "m.PNG").string()));
  EXPECT_EQ(QImage((dir / "m.PNG").c_str()).size(), QSize(300, 200));
  ASSERT_TRUE(RenderToFile(*mol, {}, (dir / "m.svg").string()));
  EXPECT_GT(std::filesystem::file_size(dir / "m.svg"), 200u);
  EXPECT_THROW(RenderToFile(*mol, {}, (dir / "m.gif").string()), std::invalid_argument);
  EXPECT_FALSE(RenderToFile(*mol, {}, (dir / "no-such-folder" / "m.png").string()));
}

TEST(Render, ModernStyleTransparencyAndHighlight) {
  auto mol = upright_methanol();
  RenderOptions o;
  o.Style = RenderStyle::Modern;
  o.Width = 160;
  o.Height = 120;
  auto highlighted = [](const QImage& img) {  // the highlight's pale red, antialiasing aside
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        n += c.red() > 250 && std::abs(c.green() - 176) < 6 && std::abs(c.blue() - 176) < 6;
      }
    return n;
  };
  const QImage plain = decode(RenderPng(*mol, o));
  EXPECT_EQ(plain.size(), QSize(160, 120));
  EXPECT_EQ(plain.pixel(0, 0), 0xFFFFFFFF);  // white, not the control's background
  EXPECT_FALSE(ink_row(plain));              // nor its structure colour
  EXPECT_EQ(highlighted(plain), 0);

  o.HighlightPattern = qentest::make_tab("C O", "1-2");
  EXPECT_GT(highlighted(decode(RenderPng(*mol, o))), 20);
  o.HighlightPattern = qentest::make_tab("N");
  EXPECT_EQ(highlighted(decode(RenderPng(*mol, o))), 0);
  o.HighlightPattern.reset();
  o.HighlightAtoms = 1u << 2;  // the oxygen alone
  EXPECT_GT(highlighted(decode(RenderPng(*mol, o))), 20);

  o.Transparent = true;
  const std::vector<std::uint8_t> png = RenderPng(*mol, o);
  const QImage clear = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG");
  EXPECT_TRUE(clear.hasAlphaChannel());
  EXPECT_EQ(qAlpha(clear.pixel(0, 0)), 0);
  EXPECT_EQ(RenderSvg(*mol, o).find("<rect"), std::string::npos);  // no background rectangle
  o.Transparent = false;
  EXPECT_NE(RenderSvg(*mol, o).find("<rect"), std::string::npos);
}

TEST(Render, ModernStyleRendererDrawsEachPictureAfresh) {
  // A renderer paints picture after picture into one pixel buffer: each must come out as a renderer of its own
  // draws it, with nothing left of the structure before (a larger one first, then a small one).
  auto big = qentest::make_tab("C C C C C C O N", "1-2 2-3 3-4 4-5 5-6 6-1 1-7 4-8");
  for (std::int32_t i = 1; i <= 6; ++i) {
    big->SetCoords(i, 1, static_cast<float>(std::cos(i * 1.047) * 1.5));
    big->SetCoords(i, 2, static_cast<float>(std::sin(i * 1.047) * 1.5));
  }
  big->SetCoords(7, 1, 3.0f);
  big->SetCoords(8, 1, -3.0f);
  auto small = upright_methanol();
  for (const bool transparent : {false, true}) {
    RenderOptions o;
    o.Style = RenderStyle::Modern;
    o.Width = 120;
    o.Height = 90;
    o.Transparent = transparent;
    Renderer shared(o);
    ASSERT_EQ(shared.Load(*big), "");
    const std::vector<std::uint8_t> first = shared.Png();
    ASSERT_EQ(shared.Load(*small), "");
    const std::vector<std::uint8_t> second = shared.Png();
    auto pixels = [](const std::vector<std::uint8_t>& png) {  // alpha kept
      return QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG").convertToFormat(QImage::Format_ARGB32);
    };
    EXPECT_EQ(pixels(second), pixels(RenderPng(*small, o))) << "transparent " << transparent;
    EXPECT_EQ(pixels(first), pixels(RenderPng(*big, o))) << "transparent " << transparent;
  }
}

TEST(RenderNames, StylesByName) {
  EXPECT_EQ(StyleFromName("classic"), RenderStyle::Classic);
  EXPECT_EQ(StyleFromName("modern"), RenderStyle::Modern);
  EXPECT_EQ(StyleFromName("Modern"), std::nullopt);
  EXPECT_EQ(StyleNames(), (std::vector<std::string>{"classic", "modern"}));
  EXPECT_EQ(StyleName(RenderStyle::Modern), "modern");
}

// ---- grid pages ----

TEST(RenderGrid, CellsFilledRowByRowWithCaptions) {
  RenderOptions cell;
  cell.Width = 120;
  cell.Height = 90;
  const std::int32_t caption = GridPage::CaptionHeight(cell);
  ASSERT_GT(caption, 4);
  EXPECT_EQ(GridPage::PageWidth(cell, 3), 360);
  EXPECT_EQ(GridPage::PageHeight(cell, 2), 2 * (90 + caption));

  auto mol = upright_methanol();
  auto ion = qentest::make_tab("Na+");
  RenderOptions straight = cell;
  straight.Straighten = true;
  GridPage page(straight, 2, 2, Format::Png);
  EXPECT_EQ(page.Add(*mol, "methanol"), "");
  EXPECT_NE(page.Add(*ion, "sodium").find("cannot straighten"), std::string::npos);  // uses no cell
  EXPECT_EQ(page.Add(*mol, "second"), "");
  EXPECT_EQ(page.Add(*mol, "third"), "");
  EXPECT_EQ(page.Placed(), 3);
  const QImage img = decode(page.Png());
  ASSERT_EQ(img.size(), QSize(240, 2 * (90 + caption)));
  // Cells 1..3 hold a structure, the fourth is empty; a cell's structure stays above its caption line.
  const int row_h = 90 + caption;
  EXPECT_TRUE(ink_row(img, QRect(0, 0, 120, 90)));
  EXPECT_TRUE(ink_row(img, QRect(120, 0, 120, 90)));
  EXPECT_TRUE(ink_row(img, QRect(0, row_h, 120, 90)));
  EXPECT_FALSE(ink_row(img, QRect(120, row_h, 120, 90)));
  EXPECT_FALSE(ink_row(img, QRect(0, 90, 240, caption)));
  // Outlined in grey, captions in black beneath.
  EXPECT_EQ(img.pixel(0, 40), 0xFF808080);
  int black = 0;
  for (int y = 91; y < row_h - 1; ++y)
    for (int x = 1; x < 119; ++x) black += img.pixel(x, y) == 0xFF000000;
  EXPECT_GT(black, 10);
}

TEST(RenderGrid, FullPageAndSvgCaptions) {
  RenderOptions cell;
  cell.Width = 100;
  cell.Height = 80;
  auto mol = upright_methanol();
  GridPage page(cell, 1, 2, Format::Svg, "page title");
  EXPECT_EQ(page.Add(*mol, "first name"), "");
  EXPECT_EQ(page.Add(*mol, "a caption far too long for a cell of one hundred pixels"), "");
  EXPECT_TRUE(page.Full());
  EXPECT_EQ(page.Add(*mol, "third"), "the page is full");
  const std::string svg = page.Svg();
  EXPECT_NE(svg.find("<title>page title</title>"), std::string::npos);
  EXPECT_NE(svg.find(">first name<"), std::string::npos);
  EXPECT_EQ(svg.find("one hundred pixels"), std::string::npos);
  EXPECT_NE(svg.find("...<"), std::string::npos);
  EXPECT_TRUE(page.Png().empty());  // an SVG page has no PNG
}

TEST(RenderGrid, CellThatSaysWhyARecordIsNotDrawn) {
  for (RenderStyle style : {RenderStyle::Classic, RenderStyle::Modern}) {
    RenderOptions cell;
    cell.Style = style;
    cell.Width = 200;
    cell.Height = 100;
    GridPage page(cell, 2, 1, Format::Svg);
    EXPECT_TRUE(page.AddNotDrawn("#3", "more than 63 atoms"));
    EXPECT_EQ(page.Add(*upright_methanol(), "methanol"), "");
    EXPECT_FALSE(page.AddNotDrawn("#9", "too late"));  // the page is full
    const std::string svg = page.Svg();
    EXPECT_NE(svg.find("more than 63 atoms"), std::string::npos) << StyleName(style);
    EXPECT_NE(svg.find(">#3<"), std::string::npos) << StyleName(style);
    EXPECT_EQ(svg.find("too late"), std::string::npos) << StyleName(style);
  }
}

TEST(RenderGrid, PageThatCannotBeMadeIsRefused) {
  RenderOptions cell;
  cell.Width = 300;
  cell.Height = 200;
  EXPECT_TRUE(GridPage::PageFits(cell, 50, 10));
  EXPECT_FALSE(GridPage::PageFits(cell, 300, 300));
  EXPECT_FALSE(GridPage::PageFits(cell, 0, 1));
  EXPECT_THROW(GridPage(cell, 300, 300, Format::Png), std::invalid_argument);
}

}  // namespace

// A structure without coordinates (read from SMILES) is laid out for the picture, in either y direction, and
// the caller's table keeps its atoms where they were.
TEST(Render, TableWithoutCoordinatesIsLaidOutForThePicture) {
  TCTab benzoic(nullptr);
  ASSERT_TRUE(benzoic.ReadFromSMILES("OC(=O)c1ccccc1")) << benzoic.ReadError();
  ASSERT_TRUE(benzoic.CoordsNeedLayout());
  for (bool y_up : {true, false}) {
    TChemGraph control(nullptr);
    LoadTable(control, benzoic, y_up);
    const TCTab& shown = *control.Structure;
    ASSERT_EQ(shown.NAtoms(), 9);
    EXPECT_FALSE(shown.CoordsNeedLayout());
    for (int i = 1; i <= shown.NAtoms(); ++i)
      for (int j = i + 1; j <= shown.NAtoms(); ++j)
        EXPECT_TRUE(shown.GetCoords(i, 1) != shown.GetCoords(j, 1) || shown.GetCoords(i, 2) != shown.GetCoords(j, 2))
            << "atoms " << i << " and " << j << " drawn on one point";
  }
  EXPECT_TRUE(benzoic.CoordsNeedLayout());
}
