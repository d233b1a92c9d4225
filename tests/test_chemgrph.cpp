// The structure display control on real pixels: frame and placeholder, the repaint rule of its properties,
// per-atom colours and label attributes, bonds with their offset lines and shortening, labels with hydrogens
// and charges, the fit into the control or a box, and drawings that must stay within bounds.
// Label cells are measured with the canvas's own text metrics, never taken as fixed glyph pixels.
#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "chemgrph/QEN_ChemGrph.h"
#include "ctab_builder.h"
#include "host/qt/QEN_qtcanvas.h"

using namespace qen;

namespace {

constexpr TColor kBack = clWhite;
constexpr TColor kInk = clBlack;

struct XY {
  float x, y;
};

// A control showing a table built from atoms and bonds (see ctab_builder.h) at the given coordinates, on white
// with black ink and no frame. Nothing is painted until the caller asks.
std::unique_ptr<TChemGraph> make_view(std::string_view atoms, std::string_view bonds, const std::vector<XY>& at,
                                      TCGDispMode mode = dmSkeleton, bool unscaled = true, int w = 300, int h = 200) {
  auto g = std::make_unique<TChemGraph>(nullptr);
  g->SetSuppressPaint(true);
  g->SetBounds(0, 0, w, h);
  qentest::fill_tab(*g->Structure, atoms, bonds);
  for (std::size_t i = 0; i < at.size(); ++i) {
    g->Structure->SetCoords(static_cast<int>(i) + 1, 1, at[i].x);
    g->Structure->SetCoords(static_cast<int>(i) + 1, 2, at[i].y);
  }
  g->SetColorBakG(kBack);
  g->SetMolColor(kInk);
  g->SetFrameStyle(fsNone);
  g->SetDispMode(mode);
  g->SetDrawAsIs(unscaled);
  g->SetSuppressPaint(false);
  return g;
}

void save_image(const TBitmap& b, const std::string& name) {
  std::filesystem::create_directories(QEN_TEST_OUTPUT_DIR);
  b.SaveToFile(std::string(QEN_TEST_OUTPUT_DIR) + "/chemgrph-" + name + ".png");
}

// Every pixel of r in both canvases must agree; on a mismatch both pictures go to the test output folder.
void expect_same_region(const TBitmap& actual, const TBitmap& expected, TRect r, const std::string& name) {
  int wrong = 0;
  TPoint first{-1, -1};
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (actual.Canvas()->Pixels(x, y) != expected.Canvas()->Pixels(x, y)) {
        if (wrong++ == 0) first = {x, y};
      }
  if (wrong == 0) return;
  save_image(actual, name + "-actual");
  save_image(expected, name + "-expected");
  ADD_FAILURE() << name << ": " << wrong << " pixels differ, first at (" << first.X << ", " << first.Y << ")";
}

// A white bitmap of the given size with a black pen and a clear brush: the reference pictures.
std::unique_ptr<TBitmap> blank(int w, int h, TColor back = kBack) {
  auto b = std::make_unique<TBitmap>(w, h);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(back);
  c->FillRect(Rect(0, 0, w, h));
  c->Pen()->SetColor(kInk);
  c->Brush()->SetStyle(bsClear);
  return b;
}

TRect grown(TRect r, int by) { return Rect(r.Left - by, r.Top - by, r.Right + by, r.Bottom + by); }

// The cell of a label centred on (x, y) in a canvas's current font, as the control places it.
TRect label_cell(TCanvas& c, const std::string& text, int x, int y) {
  const int w = c.TextWidth(text), h = c.TextHeight(text);
  return Bounds(x - w / 2, y - h / 2, w, h);
}

bool ink(const TChemGraph& g, int x, int y, TColor colour = kInk) {
  return const_cast<TChemGraph&>(g).Canvas()->Pixels(x, y) == colour;
}

int count_colour(const TCanvas& c, TRect r, TColor colour) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += c.Pixels(x, y) == colour;
  return n;
}

// Counts the paints a control reports to its window host.
class PaintCounter : public ControlHost {
 public:
  int painted = 0;
  void control_invalidated(TGraphicControl&) override {}
  void control_resized(TGraphicControl&) override {}
  void control_destroyed(TGraphicControl&) override {}
  void control_painted(TGraphicControl&) override { ++painted; }
};

// ---- construction, frame, placeholder ----

TEST(ChemGraphControl, NewControlIsRaisedAndShowsCentredPlaceholder) {
  TChemGraph g(nullptr);
  EXPECT_EQ(g.Width(), 300);
  EXPECT_EQ(g.Height(), 200);
  EXPECT_EQ(g.FrameStyle(), fsRaised);
  EXPECT_EQ(g.DisplayMode(), dmSkeleton);
  EXPECT_EQ(g.Canvas()->Font()->Name(), "Courier New");  // the own canvas until the first paint
  EXPECT_EQ(g.Canvas()->Font()->Size(), 14);
  EXPECT_EQ(g.GetClipBoundary(diRight), 800);
  EXPECT_EQ(g.GetClipBoundary(diBottom), 600);
  EXPECT_FALSE(g.SuppressPaint());
  g.Paint();

  // The text in the control's font, horizontally centred and 2 pixels to the right, over the whole inside.
  auto ref = blank(300, 200, ColorToRGB(clBtnFace));
  TCanvas* c = ref->Canvas();
  c->SetFont(g.Font());
  c->Font()->SetColor(0x000080);
  const std::string text = "no structure loaded";
  c->TextOut((300 - c->TextWidth(text)) / 2 + 2, (200 - c->TextHeight(text)) / 2, text);
  expect_same_region(g.Surface(), *ref, Rect(2, 2, 298, 198), "placeholder");
}

struct FrameCase {
  const char* name;
  int style;
  int scheme;
  // Probes: left edge, one in from the left, the outer rectangle's right side, the right edge, the bottom
  // edge, one below the top. 'b' background, 'g' grey line, 'w' light line, 'k' black line.
  const char* expected;
};

const FrameCase kFrames[] = {
    {"None", 0, 0, "bbbbbb"},      {"Single", 1, 0, "gbbggb"},    {"Lowered", 2, 0, "gkgwwk"},
    {"Raised", 3, 0, "gwgkkw"},    {"Bump", 4, 0, "wgwggg"},      {"Etched", 5, 0, "gwgwww"},
    {"Outline", 6, 0, "gbgbbb"},   {"Ordinal9", 9, 0, "gbgbbb"},  {"RaisedScheme1", 3, 1, "gwgkkw"},
    {"BumpScheme2", 4, 2, "wgwggg"}, {"Ordinal7Scheme1", 7, 1, "gbgbbb"},
};

class FrameProbes : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameProbes, EdgesHaveTheirColours) {
  const FrameCase& fc = GetParam();
  TChemGraph g(nullptr);
  g.SetColorScheme(static_cast<TColorScheme>(fc.scheme));
  g.SetFrameStyle(static_cast<TFrameStyle>(fc.style));
  g.Paint();
  const TColor grey = fc.scheme == 0 ? 0x808080 : ColorToRGB(clBtnShadow);
  const TColor light = fc.scheme == 0 ? 0xFFFFFF : ColorToRGB(clBtnHighlight);
  const TPoint probes[] = {{0, 100}, {1, 100}, {298, 100}, {299, 100}, {150, 199}, {150, 1}};
  for (int k = 0; k < 6; ++k) {
    TColor want = 0;
    switch (fc.expected[k]) {
      case 'b': want = ColorToRGB(clBtnFace); break;
      case 'g': want = grey; break;
      case 'w': want = light; break;
      default: want = 0; break;
    }
    EXPECT_EQ(g.Canvas()->Pixels(probes[k].X, probes[k].Y), want) << "probe " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, FrameProbes, testing::ValuesIn(kFrames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphControl, PropertiesRepaintOnlyOnChangeAndTellTheWindow) {
  TChemGraph g(nullptr);
  PaintCounter host;
  g.SetControlHost(&host);
  qentest::fill_tab(*g.Structure, "C C", "1-2");
  auto paints = [&](const std::function<void()>& step) {
    const int before = host.painted;
    step();
    return host.painted - before;
  };
  EXPECT_EQ(paints([&] { g.SetColorBakG(clWhite); }), 1);
  EXPECT_EQ(paints([&] { g.SetColorBakG(clWhite); }), 0);
  EXPECT_EQ(paints([&] { g.SetMolColor(clRed); }), 1);
  EXPECT_EQ(paints([&] { g.SetColorScheme(csColored); }), 1);
  EXPECT_EQ(paints([&] { g.SetColorScheme(csColored); }), 0);
  EXPECT_EQ(paints([&] { g.SetDispMode(dmNumbers); }), 1);
  EXPECT_EQ(paints([&] { g.SetFrameStyle(fsBump); }), 1);
  EXPECT_EQ(paints([&] { g.SetMaxbondleng(12); }), 1);
  EXPECT_EQ(paints([&] { g.SetMaxbondleng(12); }), 0);
  EXPECT_EQ(paints([&] { g.SetDrawAsIs(true); }), 1);
  EXPECT_EQ(paints([&] { g.SetClipBoundary(diTop, 7); }), 0);
  EXPECT_EQ(paints([&] { g.Structure->Changed(); }), 1);
  EXPECT_EQ(paints([&] { g.SetAtColor(1, clBlue); }), 2);  // the record's change, then the control's own
  EXPECT_EQ(paints([&] { g.SetAtColor(3, clBlue); }), 0);  // no atom 3
  EXPECT_EQ(paints([&] { g.SetSuppressPaint(true); }), 0);
  EXPECT_EQ(paints([&] {
              g.SetColorBakG(clYellow);
              g.Structure->Changed();
            }),
            0);
  EXPECT_EQ(paints([&] { g.SetSuppressPaint(false); }), 1);
  g.SetVisible(false);
  EXPECT_EQ(paints([&] { g.Paint(); }), 0);
  g.SetControlHost(nullptr);
}

struct AttribCase {
  const char* name;
  std::function<void(TChemGraph&)> set;
  std::uint32_t disp_atb;  // the record's display attributes afterwards
  TColor colour;           // GetAtColor
  int vis;                 // GetVisAttrib
};

const AttribCase kAttribs[] = {
    {"NewAtom", [](TChemGraph&) {}, 0x80000000u, 0, 0},
    // Only the low 26 bits of a system colour are kept; bit 31 is cleared.
    {"SystemColour", [](TChemGraph& g) { g.SetAtColor(1, 0xFF00000F); }, 0x0300000Fu, 0x0300000F, 0},
    {"ColourKeepsAttributes",
     [](TChemGraph& g) {
       g.SetVisAttrib(1, 5);
       g.SetAtColor(1, clRed);
     },
     0x500000FFu, clRed, 5},
    // Bit 3 sets "no own colour" again and keeps the stored colour; bits 4..7 are dropped.
    {"BitThreeBackToStructureColour",
     [](TChemGraph& g) {
       g.SetAtColor(1, clRed);
       g.SetVisAttrib(1, 2);
       g.SetVisAttrib(1, 8);
     },
     0x800000FFu, clRed, 0},
    {"HighBitsLost", [](TChemGraph& g) { g.SetVisAttrib(1, 0xF7); }, 0xF0000000u, 0, 7},
    {"OutsideTheTable",
     [](TChemGraph& g) {
       g.SetAtColor(0, clRed);
       g.SetAtColor(2, clRed);
       g.SetVisAttrib(2, 1);
     },
     0x80000000u, 0, 0},
};

class AtomAttributes : public testing::TestWithParam<AttribCase> {};

TEST_P(AtomAttributes, StoredInTheDisplayBits) {
  TChemGraph g(nullptr);
  qentest::fill_tab(*g.Structure, "C");
  GetParam().set(g);
  EXPECT_EQ(static_cast<std::uint32_t>(g.Structure->GetAtomEntries(1).AtDispAtb), GetParam().disp_atb);
  EXPECT_EQ(g.GetAtColor(1), GetParam().colour);
  EXPECT_EQ(g.GetVisAttrib(1), GetParam().vis);
  EXPECT_EQ(g.GetAtColor(2), 0u);
  EXPECT_EQ(g.GetVisAttrib(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, AtomAttributes, testing::ValuesIn(kAttribs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- bonds ----

struct Segment {
  int x1, y1, x2, y2;
};

struct BondCase {
  const char* name;
  int x1, y1, x2, y2;
  int type;
  int l1, l2;  // label lengths at the ends
  std::vector<Segment> expected;
  TPenStyle style = psSolid;  // of the expected lines
};

// Drawn on a 60 x 60 canvas whose font has size 8, so a label box is 5 pixels per character wide and 5 high.
const std::vector<BondCase> kBonds = {
    {"Single", 10, 10, 50, 10, 1, 0, 0, {{10, 10, 50, 10}}},
    {"DoubleHorizontal", 10, 10, 50, 10, 2, 0, 0, {{10, 8, 50, 8}, {10, 12, 50, 12}}},
    {"DoubleVertical", 30, 5, 30, 55, 2, 0, 0, {{32, 5, 32, 55}, {28, 5, 28, 55}}},
    {"DoubleFalling45", 10, 10, 40, 40, 2, 0, 0, {{11, 9, 41, 39}, {9, 11, 39, 41}}},
    {"DoubleRising45", 10, 40, 40, 10, 2, 0, 0, {{11, 41, 41, 11}, {9, 39, 39, 9}}},
    {"Triple", 10, 30, 50, 30, 3, 0, 0, {{10, 30, 50, 30}, {10, 27, 50, 27}, {10, 33, 50, 33}}},
    {"AromaticDashed", 2, 30, 58, 30, 4, 0, 0, {{2, 30, 58, 30}}, psDash},
    {"TypeZero", 10, 10, 50, 10, 0, 0, 0, {}},
    {"TypeFive", 10, 10, 50, 10, 5, 0, 0, {}},
    {"HorizontalLabels", 10, 20, 50, 20, 1, 2, 1, {{20, 20, 45, 20}}},
    {"VerticalLabels", 20, 50, 20, 10, 1, 1, 3, {{20, 45, 20, 15}}},
    // Through the vertical side of the box: y = 10 + 5 * 0.5 = 12.5, a half rounded to the even 12.
    {"DiagonalHalfToEven", 10, 10, 30, 20, 1, 1, 0, {{15, 12, 30, 20}}},
    {"DiagonalHalfToEvenBackwards", 30, 20, 10, 10, 1, 0, 1, {{30, 20, 15, 12}}},
    // Label boxes wider than the bond: nothing is left to draw, for any type.
    {"BoxesOverlapSingle", 10, 30, 20, 30, 1, 3, 3, {}},
    {"BoxesOverlapDouble", 10, 30, 22, 36, 2, 2, 2, {}},
};

class BondDrawing : public testing::TestWithParam<BondCase> {};

TEST_P(BondDrawing, LinesWhereTheRulesPutThem) {
  const BondCase& bc = GetParam();
  TChemGraph g(nullptr);
  auto actual = blank(60, 60);
  actual->Canvas()->Font()->SetSize(8);
  g.DrawBond(actual->Canvas(), bc.x1, bc.y1, bc.x2, bc.y2, static_cast<std::uint8_t>(bc.type), bc.l1, bc.l2, false);
  auto expected = blank(60, 60);
  expected->Canvas()->Pen()->SetStyle(bc.style);
  for (const Segment& s : bc.expected) {
    expected->Canvas()->MoveTo(s.x1, s.y1);
    expected->Canvas()->LineTo(s.x2, s.y2);
  }
  expect_same_region(*actual, *expected, Rect(0, 0, 60, 60), std::string("bond-") + bc.name);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, BondDrawing, testing::ValuesIn(kBonds),
                         [](const auto& info) { return std::string(info.param.name); });

struct ShortenCase {
  const char* name;
  std::array<std::int32_t, 8> in;  // X1, Y1, X2, Y2, W1, H1, W2, H2
  std::array<std::int32_t, 4> out;
};

constexpr std::int32_t kFar = std::int32_t{1} << 28;  // far positions are pulled in to here

const ShortenCase kShortens[] = {
    {"Horizontal", {0, 0, 40, 0, 6, 3, 12, 3}, {6, 0, 28, 0}},
    {"HorizontalBackwards", {40, 0, 0, 0, 6, 3, 12, 3}, {34, 0, 12, 0}},
    {"Vertical", {0, 0, 0, 40, 6, 3, 6, 5}, {0, 3, 0, 35}},
    {"NoBoxes", {3, 4, 17, 9, 0, 0, 0, 0}, {3, 4, 17, 9}},
    {"DiagonalHalfDownToEven", {0, 0, 10, 5, 5, 3, 0, 0}, {5, 2, 10, 5}},
    {"DiagonalHalfUpToEven", {0, 0, 20, 10, 7, 4, 0, 0}, {7, 4, 20, 10}},
    {"DiagonalOtherDirection", {10, 5, 0, 0, 0, 0, 5, 3}, {10, 5, 5, 2}},
    {"SteepThroughTopSide", {0, 0, 5, 10, 6, 3, 0, 0}, {2, 3, 5, 10}},
    {"EndsPassEachOther", {0, 0, 4, 0, 6, 2, 6, 2}, {6, 0, -2, 0}},
    // Far ends: the differences times the box sizes need more than 32 bits.
    {"FarEnds", {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX, 20, 20, 20, 20},
     {-kFar + 20, -kFar + 20, kFar - 20, kFar - 20}},
};

class ShortenAtLabels : public testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenAtLabels, MovesEndsOutOfTheBoxes) {
  auto v = GetParam().in;
  TChemGraph::ShortenAtLabels(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
  EXPECT_EQ((std::array<std::int32_t, 4>{v[0], v[1], v[2], v[3]}), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, ShortenAtLabels, testing::ValuesIn(kShortens),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphBonds, ClipRectangleAnywhereClampsWithoutOverflow) {
  TChemGraph g(nullptr);
  auto clipped = blank(60, 60), free = blank(60, 60);
  g.DrawBond(free->Canvas(), 10, 10, 50, 40, 1, 0, 0, false);
  g.SetClipBoundary(diLeft, INT_MIN);
  g.SetClipBoundary(diTop, INT_MIN);
  g.SetClipBoundary(diRight, INT_MAX);
  g.SetClipBoundary(diBottom, INT_MAX);
  g.DrawBond(clipped->Canvas(), 10, 10, 50, 40, 1, 0, 0, true);
  expect_same_region(*clipped, *free, Rect(0, 0, 60, 60), "clip-extremes");
  // A clip rectangle 4 pixels in from the ends: both ends clamped.
  g.SetClipBoundary(diLeft, 16);
  g.SetClipBoundary(diRight, 44);
  g.SetClipBoundary(diTop, 0);
  g.SetClipBoundary(diBottom, 60);
  auto small = blank(60, 60), want = blank(60, 60);
  g.DrawBond(small->Canvas(), 10, 20, 50, 20, 1, 0, 0, true);
  want->Canvas()->MoveTo(20, 20);
  want->Canvas()->LineTo(40, 20);
  expect_same_region(*small, *want, Rect(0, 0, 60, 60), "clip-clamped");
}

// ---- labels ----

struct LabelCase {
  const char* name;
  const char* atoms;
  const char* bonds;
  const char* label;  // of atom 1
};

const LabelCase kLabels[] = {
    {"PrimaryAmine", "N C", "1-2", "NH2"},
    {"TertiaryAmine", "N C C C", "1-2 1-3 1-4", "N"},
    {"PyridineN", "N C C", "1:2 1:3", "N"},
    {"QuaternaryAmmonium", "N+ C C C C", "1-2 1-3 1-4 1-5", "N+"},
    {"FreeAmmonium", "N+", "", "NH4+"},
    {"NitroN", "N+ O O- C", "1=2 1-3 1-4", "N+"},
    {"AmideAnion", "N- C", "1-2", "NH-"},
    {"Hydroxyl", "O C", "1-2", "OH"},
    {"Thiol", "S C", "1-2", "SH"},
    {"WaterOxygen", "O", "", "O"},
    {"Carbanion", "C-", "", "C-"},
    {"IronTwoPlus", "Fe+2", "", "Fe"},
    {"NitrogenTwoPlus", "N+2 C", "1-2", "N"},
    {"OxideTwoMinus", "O-2", "", "O"},
    // A single charge always shows, also where the hydrogen table has no entry.
    {"Hydroxide", "O-", "", "O-"},
    {"Oxonium", "O+ C C C", "1-2 1-3 1-4", "O+"},
    {"Sulfonium", "S+ C C C", "1-2 1-3 1-4", "S+"},
    {"Pyridinium", "N+ C C C", "1:2 1:3 1-4", "N+"},
    {"AlkoxideThreeBonds", "O- C C C", "1-2 1-3 1-4", "O-"},
    // Three aromatic bonds sum to 12 and must not read as a charge.
    {"BridgeheadAromaticN", "N C C C", "1:2 1:3 1:4", "N"},
    {"BridgeheadAromaticNMinus", "N- C C C", "1:2 1:3 1:4", "N-"},
};

class LabelText : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelText, HydrogensAndCharge) {
  TChemGraph g(nullptr);
  qentest::fill_tab(*g.Structure, GetParam().atoms, GetParam().bonds);
  std::string s = "old";
  EXPECT_EQ(g.ConstructElemSymb(1, s), static_cast<std::int32_t>(std::string(GetParam().label).size()));
  EXPECT_EQ(s, GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, LabelText, testing::ValuesIn(kLabels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphLabels, NumberedAtomIsCentredAndItsBondShortenedByTwoCharacters) {
  // Atoms 1..10 in a column on the left, the bond 11-12 across the control.
  std::vector<XY> at;
  for (int k = 0; k < 10; ++k) at.push_back({20.0f, 15.0f + 15.0f * k});
  at.push_back({100, 100});
  at.push_back({250, 100});
  auto g = make_view(qentest::repeat("C", 12), "11-12", at, dmNumbers);
  g->Paint();
  // Font size 10 (the control's font, drawing unscaled): h = 6, a box of 12 pixels for two digits.
  for (int x = 112; x <= 237; ++x) ASSERT_TRUE(ink(*g, x, 100)) << x;
  EXPECT_FALSE(ink(*g, 111, 100));
  EXPECT_FALSE(ink(*g, 238, 100));
  auto ref = blank(300, 200);
  TCanvas* c = ref->Canvas();
  c->SetFont(g->Font());
  c->Font()->SetColor(kInk);
  const TRect cell = label_cell(*c, "12", 250, 100);
  c->TextOut(cell.Left, cell.Top, "12");
  expect_same_region(g->Surface(), *ref, grown(cell, 2), "numbered-atom");
}

TEST(ChemGraphLabels, InverseLabelIsABoxInTheLabelColour) {
  auto g = make_view("O C", "", {{100, 100}, {200, 150}}, dmHeteroOnly);
  g->SetSuppressPaint(true);
  g->SetAtColor(1, clRed);
  g->SetVisAttrib(1, 2);
  g->SetSuppressPaint(false);
  auto ref = blank(300, 200);
  TCanvas* c = ref->Canvas();
  c->SetFont(g->Font());
  const TRect cell = label_cell(*c, "O", 100, 100);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(clRed);
  c->Font()->SetColor(kBack);
  c->TextOut(cell.Left, cell.Top, "O");
  expect_same_region(g->Surface(), *ref, grown(cell, 2), "inverse-label");
  EXPECT_GT(count_colour(*g->Canvas(), cell, clRed), count_colour(*g->Canvas(), cell, kBack));
}

TEST(ChemGraphLabels, SkeletonBondsOfChargedAtomsStopAtHeteroAtoms) {
  // A charge-separated nitro group in two numberings. The skeleton bond pass draws the bonds of a charged atom
  // by the hetero-atom rule: N+=O drawn from N+ (the lower index) stops a label box short of the oxygen, though
  // skeleton mode does not label it; drawn from the uncharged O it runs up to the oxygen.
  struct Numbering {
    const char* atoms;
    const char* bonds;
    std::vector<XY> at;
    bool reaches_oxygen;
  };
  const Numbering numberings[] = {
      {"C N+ O O-", "1-2 2=3 2-4", {{100, 100}, {150, 100}, {150, 50}, {200, 100}}, false},
      {"O N+ O- C", "1=2 2-3 2-4", {{150, 50}, {150, 100}, {200, 100}, {100, 100}}, true},
  };
  for (const Numbering& n : numberings) {
    auto g = make_view(n.atoms, n.bonds, n.at, dmSkeleton);
    g->Paint();
    // h = 6 for the control's font of size 10: the lines end at y = 50 or at y = 56.
    EXPECT_EQ(ink(*g, 148, 51), n.reaches_oxygen) << n.atoms;
    EXPECT_EQ(ink(*g, 152, 51), n.reaches_oxygen) << n.atoms;
    EXPECT_TRUE(ink(*g, 148, 57)) << n.atoms;
    EXPECT_TRUE(ink(*g, 152, 57)) << n.atoms;
    EXPECT_FALSE(ink(*g, 150, 75)) << n.atoms;  // a double bond has no middle line
  }
}

TEST(ChemGraphLabels, BondListedAtOneEndOnly) {
  // 1-2 listed only at atom 2 (the higher index): not drawn. 2-3 listed only at atom 2: drawn, and it stops
  // before the label of atom 3, which has no bonds of its own and so is labelled in skeleton mode.
  auto g = make_view("C C C", "", {{50, 100}, {150, 100}, {250, 100}}, dmSkeleton);
  g->SetSuppressPaint(true);
  g->Structure->EnterConn(2, 1, 1);
  g->Structure->EnterConn(2, 3, 1);
  g->SetSuppressPaint(false);
  EXPECT_FALSE(ink(*g, 100, 100));
  EXPECT_TRUE(ink(*g, 151, 100));
  EXPECT_TRUE(ink(*g, 243, 100));  // h = 6 for the control's font of size 10
  EXPECT_FALSE(ink(*g, 244, 100));
  const TRect cell = label_cell(*g->Canvas(), "C", 250, 100);
  EXPECT_GT(count_colour(*g->Canvas(), cell, kInk), 0);
}

TEST(ChemGraphLabels, PartnerOutsideTheTableDrawsNoBond) {
  auto g = make_view("C C", "", {{100, 100}, {120, 100}}, dmSkeleton);
  g->SetSuppressPaint(true);
  g->Structure->SetConnTo(1, 1, 5);  // atom 5 does not exist
  g->Structure->SetTypConn(1, 1, 1);
  g->SetSuppressPaint(false);
  EXPECT_EQ(count_colour(*g->Canvas(), Rect(0, 0, 110, 110), kInk), 0);
}

TEST(ChemGraphLabels, PositionsOutOfRangeOrNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto g = make_view("C C C C C", "1-2 1-3 1-4 1-5", {{100, 100}, {1e30f, 1e30f}, {nan, 50}, {inf, 100}, {-3e9f, 100}},
                     dmSkeleton);
  g->Paint();
  // Towards the far atoms: a diagonal down to the right and a line to the left; none to the atoms without a
  // finite position.
  EXPECT_TRUE(ink(*g, 110, 110));
  EXPECT_TRUE(ink(*g, 190, 190));
  EXPECT_TRUE(ink(*g, 50, 100));
  EXPECT_FALSE(ink(*g, 150, 100));
  EXPECT_FALSE(ink(*g, 100, 75));
  // The fit ignores them too: the control stays usable.
  g->SetDrawAsIs(false);
  EXPECT_TRUE(std::isfinite(g->LastTransform().Scale));
}

// ---- fitting ----

TEST(ChemGraphFit, SingleAtomIsCentred) {
  auto g = make_view("O", "", {{19, 8}}, dmSkeleton, false);
  g->Paint();
  EXPECT_DOUBLE_EQ(g->LastTransform().OffsetX + 19 * g->LastTransform().Scale, 150);
  EXPECT_DOUBLE_EQ(g->LastTransform().OffsetY + 8 * g->LastTransform().Scale, 100);
  auto ref = blank(300, 200);
  TCanvas* c = ref->Canvas();
  c->SetFont(g->Font());
  c->Font()->SetSize(8);  // no bonds: the smallest label font
  c->Font()->SetColor(kInk);
  const TRect cell = label_cell(*c, "O", 150, 100);
  c->TextOut(cell.Left, cell.Top, "O");
  expect_same_region(g->Surface(), *ref, grown(cell, 3), "single-atom");
}

struct FitCase {
  const char* name;
  const char* atoms;
  const char* bonds;
  std::vector<XY> at;
  TRect box;  // empty: Paint of a 300 x 200 control
  int max_bond;
  double scale, offset_x, offset_y;
  int font_size;  // 0: not checked
};

const std::vector<FitCase> kFits = {
    {"BondLengthCap", "C C", "1-2", {{0, 0}, {1.5f, 0}}, Rect(0, 0, 1000, 1000), 30, 20, 485, 500, 10},
    {"NoLimitFillsTheBox", "C C", "1-2", {{0, 0}, {1.5f, 0}}, Rect(0, 0, 1000, 1000), 0, 1000 / 1.5, 0, 500, 20},
    {"NoBondsSmallestFont", "C C", "", {{0, 0}, {10, 5}}, Rect(0, 0, 200, 100), 30, 20, 0, 0, 8},
    {"VerticalLineUsesHeight", "C C", "1-2", {{5, 0}, {5, 10}}, Rect(0, 0, 300, 200), 0, 20, 50, 0, 20},
    {"OddBoxCentreTruncates", "C", "", {{3, 4}}, Rect(-5, -5, 10, 10), 30, 15, 2 - 45, 2 - 60, 8},
    {"PaintKeepsEightPixelMargin", "C C", "1-2", {{0, 0}, {10, 0}}, Rect(0, 0, 0, 0), 0, 28.4, 8, 100, 0},
    // The true extents, also when every atom lies at negative x.
    {"NegativeX", "C C", "1-2", {{-10, 0}, {-5, 0}}, Rect(0, 0, 0, 0), 0, 56.8, 150 + 56.8 * 7.5, 100, 0},
    // An empty table is fitted by the default frame of its extents, 1..10000 by 1..7000 with no bonds.
    {"EmptyTableInABox", "", "", {}, Rect(0, 0, 400, 300), 30, 400.0 / 9999, 200 - 400.0 / 9999 * 5000.5,
     150 - 400.0 / 9999 * 3500.5, 8},
    {"EmptyTableUnderTheCap", "", "", {}, Rect(10, 20, 30010, 21020), 2, 2, 15010 - 2 * 5000.5,
     10520 - 2 * 3500.5, 8},
};

class Fitting : public testing::TestWithParam<FitCase> {};

TEST_P(Fitting, ScaleOffsetsAndFont) {
  const FitCase& fc = GetParam();
  auto g = make_view(fc.atoms, fc.bonds, fc.at, dmSkeleton, false);
  g->SetMaxbondleng(fc.max_bond);
  TBitmap target(400, 300);
  if (fc.box.Width() == 0) {
    g->Paint();
  } else {
    g->ShowMoleculeInABox(target.Canvas(), dmSkeleton, fc.box.Left, fc.box.Top, fc.box.Right, fc.box.Bottom,
                          fc.max_bond);
    EXPECT_EQ(target.Canvas()->Font()->Size(), fc.font_size);
    EXPECT_EQ(target.Canvas()->Font()->Name(), "Courier New");
  }
  EXPECT_NEAR(g->LastTransform().Scale, fc.scale, 1e-9);
  EXPECT_NEAR(g->LastTransform().OffsetX, fc.offset_x, 1e-9);
  EXPECT_NEAR(g->LastTransform().OffsetY, fc.offset_y, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(ChemGraph, Fitting, testing::ValuesIn(kFits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChemGraphFit, ControlWithoutRoomDrawsFrameButNoStructure) {
  auto g = make_view("N N", "1-2", {{0, 0}, {10, 0}}, dmAllAtoms, false, 120, 16);
  g->SetFrameStyle(fsSingle);
  const TChemGraphTransform before = g->LastTransform();
  g->Paint();
  EXPECT_EQ(g->LastTransform(), before);
  EXPECT_EQ(count_colour(*g->Canvas(), Rect(1, 1, 119, 15), kInk), 0);
  EXPECT_EQ(g->Canvas()->Pixels(0, 5), 0x808080u);
}

TEST(ChemGraphBox, DrawsOnlyInsideTheBoxAndGivesTheCanvasBack) {
  // A chain with single and aromatic bonds only, so no offset line reaches past the box.
  auto g = make_view("C C C C C", "1-2 2:3 3-4 4:5", {{0, 0}, {10, 6}, {20, 0}, {30, 6}, {40, 0}});
  TBitmap b(200, 150);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clYellow);
  c->FillRect(Rect(0, 0, 200, 150));
  c->Pen()->SetColor(clRed);
  c->Pen()->SetMode(pmXor);
  c->Pen()->SetWidth(2);
  c->Pen()->SetStyle(psDot);
  c->Brush()->SetColor(clBlue);
  c->Brush()->SetStyle(bsClear);
  c->Font()->SetColor(clGreen);
  g->ShowMoleculeInABox(c, dmSkeleton, 40, 30, 160, 120, 0);

  const TRect box = Rect(40, 30, 161, 121);  // both edges of the box belong to it
  int outside = 0, inked = 0;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      const bool in = x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom;
      if (!in) outside += c->Pixels(x, y) != clYellow;
      if (in) inked += c->Pixels(x, y) == kInk;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inked, 100);
  EXPECT_EQ(c->Pen()->Color(), clRed);
  EXPECT_EQ(c->Pen()->Mode(), pmXor);
  EXPECT_EQ(c->Brush()->Color(), clBlue);
  EXPECT_EQ(c->Brush()->Style(), bsClear);
  EXPECT_EQ(c->Font()->Color(), clGreen);
  EXPECT_EQ(c->Pen()->Width(), 2);  // the dashed aromatic bonds give the pen back as it was
  EXPECT_EQ(c->Pen()->Style(), psDot);
  if (HasFailure()) save_image(b, "box");
}

TEST(ChemGraphBox, WidePenDrawsEveryBondAlikeAroundAnAromaticBond) {
  // A canvas pen 3 pixels wide: the dashed aromatic bond is thin, and the single bonds drawn before and after it
  // keep the canvas's width (the pen is given back after the dashes, not left at width 1).
  auto g = make_view("C C C C", "1-2 2:3 3-4", {{0, 0}, {10, 0}, {20, 0}, {30, 0}});
  auto b = blank(320, 100);
  TCanvas* c = b->Canvas();
  c->Pen()->SetWidth(3);
  g->ShowMoleculeInABox(c, dmSkeleton, 10, 0, 310, 100, 0);  // atoms at x = 10, 110, 210, 310 on y = 50
  auto thickness = [&](int x) { return count_colour(*c, Rect(x, 0, x + 1, 100), kInk); };
  EXPECT_EQ(thickness(60), 3);
  EXPECT_EQ(thickness(260), 3);
  EXPECT_EQ(c->Pen()->Width(), 3);
  EXPECT_EQ(c->Pen()->Style(), psSolid);
  if (HasFailure()) save_image(*b, "wide-pen");
}

TEST(ChemGraphBox, EmptyOrInvertedBoxDrawsNothingAndKeepsTheTransform) {
  auto g = make_view("N N", "1-2", {{0, 0}, {10, 0}}, dmAllAtoms, false);
  g->Paint();
  const TChemGraphTransform before = g->LastTransform();
  auto b = blank(100, 100);
  g->ShowMoleculeInABox(b->Canvas(), dmAllAtoms, 50, 20, 50, 80, 30);
  g->ShowMoleculeInABox(b->Canvas(), dmAllAtoms, 80, 80, 20, 20, 30);
  EXPECT_EQ(g->LastTransform(), before);
  EXPECT_EQ(count_colour(*b->Canvas(), Rect(0, 0, 100, 100), kBack), 100 * 100);
}

TEST(ChemGraphBox, DrawsIntoAnSvgCanvas) {
  auto g = make_view("O C C N", "1-2 2=3 3-4", {{0, 0}, {10, 5}, {20, 0}, {30, 5}}, dmHeteroOnly, false);
  QByteArray svg;
  {
    qt::SvgCanvas c(200, 120, &svg);
    g->ShowMoleculeInABox(&c, dmHeteroOnly, 20, 20, 180, 100, 0);
    EXPECT_GT(count_colour(c, Rect(0, 0, 200, 120), kInk), 50);
  }
  EXPECT_TRUE(svg.contains("OH"));
  EXPECT_TRUE(svg.contains("NH2"));
}

}  // namespace
