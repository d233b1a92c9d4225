// Painting of the formula control, pixel by pixel against small reference pictures in tests/data/pixels/,
// plus the facts behind them: subscripts below and mass numbers above the symbols, alignment of a formula
// wider than the control, transparent drawing over a coloured background, the height the control sets itself.
//
// A mismatch writes the actual picture and a difference picture (red where pixels differ) to the test output
// folder and fails. References are made only on purpose: QEN_UPDATE_PIXELS=1 writes them into the source tree.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cform/QEN_cform.h"
#include "host/QEN_base.h"
#include "host/qt/QEN_qtcanvas.h"

using namespace qen;

namespace {

std::string reference_path(const std::string& name) {
  return std::string(QEN_TEST_DATA_DIR) + "/pixels/molform-" + name + ".png";
}

// Compares a painted control with its reference picture.
void expect_reference(const TMolForm& f, const std::string& name) {
  const QImage actual = qt::ToQImage(f.Surface()).convertToFormat(QImage::Format_RGB32);
  const char* update = std::getenv("QEN_UPDATE_PIXELS");
  if (update != nullptr && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(reference_path(name)).parent_path());
    ASSERT_TRUE(actual.save(QString::fromStdString(reference_path(name))));
    return;
  }
  QImage expected(QString::fromStdString(reference_path(name)));
  ASSERT_FALSE(expected.isNull()) << "no reference picture " << reference_path(name)
                                  << " (QEN_UPDATE_PIXELS=1 makes it)";
  expected = expected.convertToFormat(QImage::Format_RGB32);
  int differing = 0;
  QImage diff(actual.size().expandedTo(expected.size()), QImage::Format_RGB32);
  diff.fill(Qt::white);
  for (int y = 0; y < diff.height(); ++y)
    for (int x = 0; x < diff.width(); ++x) {
      const bool inside = actual.rect().contains(x, y) && expected.rect().contains(x, y);
      if (inside && actual.pixel(x, y) == expected.pixel(x, y)) {
        diff.setPixel(x, y, QColor(actual.pixel(x, y)).lighter(170).rgb());
      } else {
        diff.setPixel(x, y, qRgb(255, 0, 0));
        ++differing;
      }
    }
  if (differing == 0) return;
  const std::string out = std::string(QEN_TEST_OUTPUT_DIR) + "/molform-" + name;
  actual.save(QString::fromStdString(out + ".png"));
  diff.save(QString::fromStdString(out + "-diff.png"));
  ADD_FAILURE() << name << ": " << differing << " pixels differ from " << reference_path(name) << "; see " << out
                << ".png and " << out << "-diff.png (size " << actual.width() << "x" << actual.height()
                << ", reference " << expected.width() << "x" << expected.height() << ")";
}

// The box of pixels that differ from the background colour.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  bool empty() const { return right < 0; }
};

Box ink(const TMolForm& f, TColor background, int from_x = 0, int to_x = -1) {
  const QImage img = qt::ToQImage(f.Surface());
  const QRgb bg = QColor(ColorToRGB(background) & 0xFF, (ColorToRGB(background) >> 8) & 0xFF,
                         (ColorToRGB(background) >> 16) & 0xFF).rgb();
  Box b;
  if (to_x < 0) to_x = img.width() - 1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = from_x; x <= to_x; ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (bg & 0xFFFFFF)) {
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
  return b;
}

TEST(MolFormPaint, DefaultWaterIsCentred) {
  TMolForm f(nullptr);
  f.Paint();
  expect_reference(f, "water");

  // The height holds two lines of the small font (9 points for the default 10).
  TCanvas& c = *f.Canvas();
  c.SetFont(f.Font());
  c.Font()->SetSize(9);
  EXPECT_EQ(f.Height(), 2 * c.TextHeight("M"));
  // Centred: the ink leaves about the same room on both sides.
  const Box b = ink(f, clBtnFace);
  ASSERT_FALSE(b.empty());
  EXPECT_NEAR(b.left, f.Width() - 1 - b.right, 3);
}

TEST(MolFormPaint, SubscriptCountSitsLowerThanTheSymbol) {
  TMolForm f(nullptr);
  f.SetAlignment(taLeftJustify);
  f.SetMolFormula("H2");
  TCanvas& c = *f.Canvas();
  c.SetFont(f.Font());
  const int h_width = c.TextWidth("H");
  const Box symbol = ink(f, clBtnFace, 0, h_width);
  const Box count = ink(f, clBtnFace, h_width + 1);
  ASSERT_FALSE(symbol.empty());
  ASSERT_FALSE(count.empty());
  EXPECT_GT(count.bottom, symbol.bottom);
  EXPECT_LT(count.bottom - count.top, symbol.bottom - symbol.top + 1);  // a smaller font
}

struct IsotopeCase {
  const char* name;
  const char* formula;
  TIsotVisib visibility;
  bool use_deuterium;
};

const IsotopeCase kIsotopeCases[] = {
    {"isotopes-special", "13C1 C5 H12", ivSpecial, true},
    {"isotopes-always", "13C1 C5 H12", ivAlways, true},
    {"isotopes-none", "13C1 C5 H12", ivNone, true},
    {"deuterium-as-d", "D2O", ivSpecial, true},
    {"deuterium-as-h2", "D2O", ivSpecial, false},
    {"deuterium-always", "D2O", ivAlways, true},
};

class MolFormIsotopes : public testing::TestWithParam<IsotopeCase> {};

TEST_P(MolFormIsotopes, MatchReference) {
  const IsotopeCase& c = GetParam();
  TMolForm f(nullptr);
  f.SetWidth(160);
  f.SetAlignment(taLeftJustify);
  f.SetIsotopeVis(c.visibility);
  f.SetUseDeuterium(c.use_deuterium);
  f.SetMolFormula(c.formula);
  expect_reference(f, c.name);
}

INSTANTIATE_TEST_SUITE_P(Pixels, MolFormIsotopes, testing::ValuesIn(kIsotopeCases), [](const auto& info) {
  std::string n = info.param.name;
  n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
  return n;
});

// How far right the ink of a formula reaches, and whether anything stands in the top rows (mass numbers).
struct Layout {
  int right;
  bool label_on_top;
};

Layout layout(const char* formula, TIsotVisib vis, bool deuterium) {
  TMolForm f(nullptr);
  f.SetWidth(300);
  f.SetAlignment(taLeftJustify);
  f.SetIsotopeVis(vis);
  f.SetUseDeuterium(deuterium);
  f.SetMolFormula(formula);
  const Box b = ink(f, clBtnFace);
  return {b.right, b.top < f.Height() / 5};
}

TEST(MolFormPaint, MassNumbersFollowTheVisibility) {
  const Layout none = layout("13C1 C5 H12", ivNone, true);
  const Layout special = layout("13C1 C5 H12", ivSpecial, true);
  const Layout always = layout("13C1 C5 H12", ivAlways, true);
  EXPECT_FALSE(none.label_on_top);
  EXPECT_TRUE(special.label_on_top);
  EXPECT_TRUE(always.label_on_top);
  EXPECT_LT(none.right, special.right);
  EXPECT_LT(special.right, always.right);

  // Deuterium: "D" without label, or with UseDeuterium off "H" with the label 2, under both visibilities
  // that show labels; the natural oxygen gets one only under ivAlways.
  EXPECT_FALSE(layout("D2O", ivSpecial, true).label_on_top);
  EXPECT_TRUE(layout("D2O", ivSpecial, false).label_on_top);
  EXPECT_TRUE(layout("D2O", ivAlways, false).label_on_top);
  EXPECT_TRUE(layout("D2O", ivAlways, true).label_on_top);  // the 16 before O
  EXPECT_FALSE(layout("D2", ivAlways, true).label_on_top);
}

// A formula wider than the control: each alignment shows its own part of the same text line.
class MolFormAlignment : public testing::TestWithParam<TAlignment> {};

TEST_P(MolFormAlignment, WideFormula) {
  const char* formula = "C12 H22 O11 N4 S2 Cl3 Br";
  TMolForm wide(nullptr);
  wide.SetWidth(400);
  wide.SetAlignment(taLeftJustify);
  wide.SetMolFormula(formula);
  const Box whole = ink(wide, clBtnFace);
  ASSERT_GT(whole.right, 100);

  TMolForm f(nullptr);
  f.SetWidth(60);
  f.SetAlignment(GetParam());
  f.SetMolFormula(formula);
  const char* names[] = {"align-left", "align-right", "align-centre"};
  expect_reference(f, names[GetParam()]);

  // Compare with the wide rendering shifted by the part that was cut off.
  const QImage narrow = qt::ToQImage(f.Surface()), full = qt::ToQImage(wide.Surface());
  int best = -1;  // the first shift at which the narrow picture lies inside the wide one
  for (int s = 0; s + 60 <= full.width() && best < 0; ++s) {
    bool same = true;
    for (int y = 1; y < narrow.height() && same; ++y)
      for (int x = 0; x < 60 && same; ++x) same = narrow.pixel(x, y) == full.pixel(x + s, y);
    if (same) best = s;
  }
  if (GetParam() == taLeftJustify) {
    EXPECT_EQ(best, 0);
  } else {
    ASSERT_GE(best, 0) << "the narrow picture is no part of the wide one";
    if (GetParam() == taRightJustify) {
      EXPECT_GT(best + 60, whole.right - 2);  // shows the right end
    }
    if (GetParam() == taCenter) {  // shows the middle
      EXPECT_GT(best, 0);
      EXPECT_LT(best + 60, whole.right);
    }
  }
}

std::string alignment_name(const testing::TestParamInfo<TAlignment>& info) {
  const char* names[] = {"Left", "Right", "Centre"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Pixels, MolFormAlignment, testing::Values(taLeftJustify, taRightJustify, taCenter),
                         alignment_name);

// A formula much wider than twice the control: the right end is still what right alignment shows.
TEST(MolFormPaint, VeryWideFormulaRightEnd) {
  TMolForm f(nullptr);
  f.SetWidth(40);
  f.SetAlignment(taRightJustify);
  f.SetMolFormula("C12 H22 O11 N4 S2 Cl3 Br F9 Na2 K3 Mg4 Ca5 Fe6 Cu7 Zn8 Ag9 Au");
  TMolForm tail(nullptr);
  tail.SetWidth(40);
  tail.SetAlignment(taRightJustify);
  tail.SetMolFormula("Au");
  const QImage a = qt::ToQImage(f.Surface()), b = qt::ToQImage(tail.Surface());
  const Box au = ink(tail, clBtnFace);
  ASSERT_FALSE(au.empty());
  for (int y = 1; y < a.height(); ++y)
    for (int x = au.left; x < 40; ++x) ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
}

TEST(MolFormPaint, TransparentOverColouredBackground) {
  TMolForm f(nullptr);
  f.SetColorTxt(clNavy);
  f.Paint();  // sets the height
  f.Canvas()->Brush()->SetColor(clYellow);
  f.Canvas()->FillRect(f.ClientRect());
  f.SetTransparent(true);  // invalidates only
  EXPECT_EQ(f.Canvas()->Pixels(0, 0), clYellow);
  f.Paint();
  expect_reference(f, "transparent");

  // Every pixel is either the background left alone or the text colour.
  int text = 0;
  for (int y = 0; y < f.Height(); ++y)
    for (int x = 0; x < f.Width(); ++x) {
      const TColor p = f.Canvas()->Pixels(x, y);
      ASSERT_TRUE(p == clYellow || p == clNavy) << x << "," << y;
      text += p == clNavy;
    }
  EXPECT_GT(text, 20);

  // Opaque again: painted at once, on the button-face background.
  f.SetTransparent(false);
  EXPECT_EQ(f.Canvas()->Pixels(0, 0), ColorToRGB(clBtnFace));
}

TEST(MolFormPaint, ShowAsTextShowsTheTypedText) {
  TMolForm typed(nullptr);
  typed.SetWidth(160);
  typed.SetAlignment(taLeftJustify);
  typed.SetShowAsText(true);
  typed.SetMolFormula("c6h12o6");  // lower case, no subscripts: the text as typed
  expect_reference(typed, "as-text");
  typed.ReadFromString("N2");  // the typed text stays
  expect_reference(typed, "as-text");
  typed.Clear();  // nothing left to show
  EXPECT_TRUE(ink(typed, clBtnFace).empty());
}

TEST(MolFormPaint, FontSizeSetsTheHeightAtTheNextPaint) {
  TMolForm f(nullptr);
  f.Paint();
  const int small = f.Height();
  f.Font()->SetSize(20);
  f.Paint();
  EXPECT_GT(f.Height(), small + 10);
  expect_reference(f, "large-font");
}

TEST(MolFormPaint, HiddenControlDoesNotPaint) {
  TMolForm f(nullptr);
  f.Canvas()->Brush()->SetColor(clYellow);
  f.Canvas()->FillRect(f.ClientRect());
  f.SetVisible(false);
  f.Paint();
  EXPECT_TRUE(ink(f, clYellow).empty());
  f.SetDesigning(true);  // on a form being designed it paints anyway
  f.Paint();
  EXPECT_FALSE(ink(f, clYellow).empty());
}

}  // namespace

// The natural width: one free column, the pieces side by side at their widths in their font sizes, one free
// column. A control of that width, left-aligned, shows the whole formula: the same pixels as a control far
// wider, and nothing of the formula lies beyond it.
struct NaturalWidthCase {
  const char* formula;
  TIsotVisib visibility;
  int font_size;
  std::vector<std::pair<const char*, bool>> pieces;  // text, in the small font
};

TEST(MolFormPaint, NaturalWidthHoldsTheWholeFormula) {
  const NaturalWidthCase cases[] = {
      {"H2O", ivSpecial, 10, {{"H", false}, {"2", true}, {"O", false}}},
      {"C6H12O6", ivNone, 20, {{"C", false}, {"6", true}, {"H", false}, {"12", true}, {"O", false}, {"6", true}}},
      {"13C1 C5 H12", ivSpecial, 13, {{"13", true}, {"C", false}, {"C", false}, {"5", true}, {"H", false}, {"12", true}}},
      {"D2 17O", ivAlways, 7, {{"D", false}, {"2", true}, {"17", true}, {"O", false}}},
      {"U235 1H", ivAlways, 31, {{"238", true}, {"U", false}, {"235", true}, {"1", true}, {"H", false}}},
  };
  for (const NaturalWidthCase& c : cases) {
    TMolForm wide(nullptr);
    wide.Font()->SetSize(c.font_size);
    wide.SetIsotopeVis(c.visibility);
    wide.SetAlignment(taLeftJustify);
    wide.SetWidth(2000);
    wide.SetMolFormula(c.formula);

    TCanvas& cv = *wide.Canvas();
    cv.SetFont(wide.Font());
    const int small = static_cast<int>(Round(c.font_size * 0.8) + 1);
    int expected = 1;
    for (const auto& [text, is_small] : c.pieces) {
      cv.Font()->SetSize(is_small ? small : c.font_size);
      expected += cv.TextWidth(text);
    }
    expected += 1;
    const int natural = wide.NaturalWidth();
    EXPECT_EQ(natural, expected) << c.formula;

    const Box all = ink(wide, wide.ColorBkg());
    ASSERT_FALSE(all.empty()) << c.formula;
    EXPECT_GE(all.left, 1) << c.formula;
    EXPECT_LE(all.right, natural - 2) << c.formula;
    EXPECT_GE(all.right, natural - 2 - c.font_size / 4) << c.formula << ": the width leaves room the ink does not use";

    TMolForm fitted(nullptr);
    fitted.Font()->SetSize(c.font_size);
    fitted.SetIsotopeVis(c.visibility);
    fitted.SetAlignment(taLeftJustify);
    fitted.SetWidth(natural);
    fitted.SetMolFormula(c.formula);
    EXPECT_EQ(fitted.Height(), wide.Height());
    const QImage a = qt::ToQImage(fitted.Surface()), b = qt::ToQImage(wide.Surface());
    EXPECT_EQ(a, b.copy(0, 0, natural, b.height())) << c.formula;
  }
}

TEST(MolFormPaint, NaturalWidthFollowsTheSettingsAndLeavesThePictureAlone) {
  TMolForm f(nullptr);
  f.SetMolFormula("13C1 C5 H12");
  const QImage before = qt::ToQImage(f.Surface());
  const int special = f.NaturalWidth();
  EXPECT_EQ(qt::ToQImage(f.Surface()), before);
  f.SetIsotopeVis(ivNone);
  EXPECT_LT(f.NaturalWidth(), special);
  f.SetShowAsText(true);
  TCanvas& cv = *f.Canvas();
  cv.SetFont(f.Font());
  EXPECT_EQ(f.NaturalWidth(), cv.TextWidth("13C1 C5 H12") + 2);
  f.Clear();
  EXPECT_EQ(f.NaturalWidth(), 2);
}
