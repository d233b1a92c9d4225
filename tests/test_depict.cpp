// The modern depiction: geometry of the layout on small structures (labels inside the picture, bonds that
// never vanish, ring lines inside the ring, hydrogens away from the bonds, sub- and superscripts), the Kekule
// form found for aromatic bonds, every match of a pattern, and text made safe for SVG.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "chemgrph/QEN_Depict.h"
#include "ctab_builder.h"
#include "host/qt/QEN_qtvector.h"

namespace {

using qentest::make_tab;

// Places atom i at xy[i - 1] (x right, y down as drawn).
void place(qen::TCTab& tab, const std::vector<std::pair<double, double>>& xy) {
  // Atoms are numbered from 1, so entry i goes to atom i + 1; axis 1 of SetCoords takes x and axis
  // 2 takes y, both narrowed to float.
  for (std::size_t i = 0; i < xy.size(); ++i) {
    tab.SetCoords(static_cast<int>(i) + 1, 1, static_cast<float>(xy[i].first));
    tab.SetCoords(static_cast<int>(i) + 1, 2, static_cast<float>(xy[i].second));
  }
}

// A regular polygon of n atoms with bonds of length 1.5 (y down).
std::vector<std::pair<double, double>> ring_xy(int n, double cx = 0, double cy = 0) {
  std::vector<std::pair<double, double>> xy;
  // The circumradius for a side of 1.5 is 1.5 / (2 sin(pi / n)). For n = 6, sin(pi / 6) = 0.5 and
  // r = 1.5, so a hexagon's corners sit 1.5 from the centre and 1.5 from each other.
  const double r = 1.5 / (2 * std::sin(M_PI / n));
  // Vertex i sits at angle 2 pi i / n, so vertex 0 lies straight right of (cx, cy) and the rest
  // follow in order around the ring.
  for (int i = 0; i < n; ++i) xy.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n)});
  return xy;
}

// Lays out the structure over the whole w by h box with default options unless some are given. The
// SVG canvas serves only to measure text and is never finished.
qen::TDepictLayout layout(const qen::TCTab& tab, double w = 300, double h = 200, qen::TDepictOptions o = {}) {
  const qen::qt::SvgVectorCanvas measure(static_cast<int>(w), static_cast<int>(h), 0xFFFFFF, false);
  return qen::DepictLayout(tab, measure, {0, 0, w, h}, o);
}

// Returns the first label drawn for the atom, or nullptr when the layout gave that atom no label.
const qen::TDepictLabel* label_of(const qen::TDepictLayout& l, int atom) {
  for (const auto& x : l.Labels)
    if (x.Atom == atom) return &x;
  return nullptr;
}

// Returns the label's first piece with the given role, or nullptr when it has none.
const qen::TDepictText* piece(const qen::TDepictLabel& l, qen::TDepictTextRole role) {
  for (const auto& p : l.Pieces)
    if (p.Role == role) return &p;
  return nullptr;
}

double length(const qen::TDepictLine& l) { return std::hypot(l.B.X - l.A.X, l.B.Y - l.A.Y); }

// Each piece's box must stay within [0, w] by [0, h], edges included. Pieces of different labels
// may touch but not overlap.
TEST(Depict, EveryLabelLiesInsideThePicture) {
  struct Case {
    const char* what;
    const char* atoms;
    const char* bonds;
    std::vector<std::pair<double, double>> xy;
    double w, h;
  };
  // The cases include tiny canvases, a narrow and a flat one, two ions on the very same spot that
  // must be pushed apart, and a sodium ion far away that stretches the drawing.
  const std::vector<Case> cases = {
      {"water", "O", "", {{0, 0}}, 300, 200},
      {"zinc 2+", "Zn+2", "", {{0, 0}}, 80, 40},
      {"ammonium chloride on one spot", "N+ Cl-", "", {{0, 0}, {0, 0}}, 120, 60},
      {"methanol, narrow", "C O", "1-2", {{0, 0}, {1.5, 0}}, 40, 200},
      {"methanol, flat", "C O", "1-2", {{0, 0}, {0, 1.5}}, 300, 30},
      {"hydrazine", "N N", "1-2", {{0, 0}, {1.5, 0}}, 60, 40},
      {"sulfate", "S O- O- O O", "1-2 1-3 1=4 1=5", {{0, 0}, {-1.5, 0}, {1.5, 0}, {0, -1.5}, {0, 1.5}}, 100, 100},
      {"ethoxide with its sodium on the oxygen", "C C O- Na+", "1-2 2-3", {{0, 0}, {1.3, 0.75}, {2.6, 0}, {2.6, 0.2}}, 300, 200},
      {"acetate and sodium far apart", "C C O O- Na+", "1-2 2=3 2-4",
       {{0, 0}, {1.3, 0.75}, {1.3, 2.25}, {2.6, 0}, {40, 40}}, 300, 200},
  };
  for (const auto& c : cases) {
    auto tab = make_tab(c.atoms, c.bonds);
    place(*tab, c.xy);
    const auto l = layout(*tab, c.w, c.h);
    // Every case holds a heteroatom, so an empty label list ends the test at once.
    ASSERT_FALSE(l.Labels.empty()) << c.what;
    for (const auto& lab : l.Labels)
      for (const auto& p : lab.Pieces) {
        EXPECT_GE(p.Box.Left, 0) << c.what << " " << p.Text;
        EXPECT_GE(p.Box.Top, 0) << c.what << " " << p.Text;
        EXPECT_LE(p.Box.Right, c.w) << c.what << " " << p.Text;
        EXPECT_LE(p.Box.Bottom, c.h) << c.what << " " << p.Text;
      }
    // Components are set apart: no two labels of different atoms overlap.
    for (std::size_t i = 0; i < l.Labels.size(); ++i)
      for (std::size_t j = i + 1; j < l.Labels.size(); ++j)
        for (const auto& p : l.Labels[i].Pieces)
          for (const auto& q : l.Labels[j].Pieces)
            EXPECT_TRUE(p.Box.Right <= q.Box.Left || q.Box.Right <= p.Box.Left || p.Box.Bottom <= q.Box.Top ||
                        q.Box.Bottom <= p.Box.Top)
                << c.what << ": " << p.Text << " over " << q.Text;
  }
}

// The zigzag hexane spans 6.5 units across and 0.75 down, so its width decides the scale at both
// canvas sizes.
TEST(Depict, StructureFillsThePicture) {
  auto tab = make_tab("C C C C C C", "1-2 2-3 3-4 4-5 5-6");
  place(*tab, {{0, 0}, {1.3, 0.75}, {2.6, 0}, {3.9, 0.75}, {5.2, 0}, {6.5, 0.75}});
  for (auto [w, h] : {std::pair{300.0, 200.0}, std::pair{600.0, 400.0}}) {
    const auto l = layout(*tab, w, h);
    // AtomPos is indexed by atom number, so entries 1 and 6 are the two ends of the chain.
    const double span = l.AtomPos[6].X - l.AtomPos[1].X;
    EXPECT_GT(span, 0.85 * w) << w;
    // The font must be larger than 0.4 * 0.9 = 0.36 of the laid-out bond length.
    EXPECT_GT(l.FontSize, 0.4 * l.BondLength * 0.9) << "font follows the bond length";
  }
}

TEST(Depict, NoBondVanishesBetweenTwoLabels) {
  // N-N, S-S and B-O between labels, drawn small or drawn short in the file: each keeps a visible line of at
  // least a quarter of a typical bond.
  struct Case {
    const char* atoms;
    const char* bonds;
    std::vector<std::pair<double, double>> xy;
  };
  // In the second case the N-N bond is only hypot(0.4, 0.3) = 0.5 long in the file, a third of the
  // other bonds.
  const std::vector<Case> cases = {
      {"C O N N", "1=2 1-3 3-4", {{0, 0}, {0, -1.5}, {1.3, 0.75}, {2.6, 0}}},
      {"C C C C N N", "1-2 2-3 3-4 4-5 5-6", {{0, 0}, {1.3, 0.75}, {2.6, 0}, {3.9, 0.75}, {5.2, 0}, {5.6, 0.3}}},
      {"C S S C", "1-2 2-3 3-4", {{0, 0}, {1.3, 0.75}, {2.6, 0}, {3.9, 0.75}}},
      {"B O O O", "1-2 1-3 1-4", {{0, 0}, {1.5, 0}, {-0.75, 1.3}, {-0.75, -1.3}}},
  };
  for (const auto& c : cases)
    for (auto [w, h] : {std::pair{300.0, 200.0}, std::pair{70.0, 50.0}}) {
      auto tab = make_tab(c.atoms, c.bonds);
      place(*tab, c.xy);
      const auto l = layout(*tab, w, h);
      // Walks every atom's neighbours and skips those with a lower number, so each bond is checked
      // once.
      for (int a = 1; a <= tab->NAtoms(); ++a)
        for (int k = 1; k <= tab->GetNBonds(a); ++k) {
          const int b = tab->GetConnTo(a, k);
          if (b < a) continue;
          // A bond may be drawn as more than one dkBond piece, stored with its ends in either
          // order. The longest piece counts.
          double longest = 0;
          for (const auto& line : l.Lines)
            if (line.Kind == qen::dkBond && ((line.At1 == a && line.At2 == b) || (line.At1 == b && line.At2 == a)))
              longest = std::max(longest, length(line));
          // 1e-6 allows for rounding at the 0.24 bond-length limit.
          EXPECT_GE(longest + 1e-6, 0.24 * l.BondLength) << c.atoms << " bond " << a << "-" << b << " at " << w;
        }
    }
}

TEST(Depict, RingDoubleBondLineLiesInsideTheRing) {
  // Cyclohexene and benzene (aromatic bonds, drawn in a Kekule form): every second line is nearer the ring's
  // centre than its bond, and shorter.
  for (const char* bonds : {"1=2 2-3 3-4 4-5 5-6 6-1", "1:2 2:3 3:4 4:5 5:6 6:1"}) {
    auto tab = make_tab("C C C C C C", bonds);
    place(*tab, ring_xy(6));
    const auto l = layout(*tab);
    qen::TPointF centre;
    // Averages the six laid-out atom positions to find the ring's centre.
    for (int i = 1; i <= 6; ++i) centre = {centre.X + l.AtomPos[i].X / 6, centre.Y + l.AtomPos[i].Y / 6};
    auto dist = [&](const qen::TDepictLine& x) {
      return std::hypot((x.A.X + x.B.X) / 2 - centre.X, (x.A.Y + x.B.Y) / 2 - centre.Y);
    };
    int seconds = 0;
    for (const auto& s : l.Lines) {
      // No line of either ring may be dashed, because the aromatic ring is expected to get a
      // Kekule form.
      EXPECT_NE(s.Kind, qen::dkDashed) << bonds;
      if (s.Kind != qen::dkSecond) continue;
      ++seconds;
      // Seeks the main line with the same At1 and At2 in the same order.
      for (const auto& m : l.Lines)
        if (m.Kind == qen::dkBond && m.At1 == s.At1 && m.At2 == s.At2) {
          // The inner line's midpoint must lie at least a tenth of a bond nearer the centre than
          // its main line's midpoint.
          EXPECT_LT(dist(s), dist(m) - 0.1 * l.BondLength) << bonds;
          EXPECT_LT(length(s), length(m)) << bonds;
        }
    }
    // This counts lines, not bonds, so each inner line of this all-carbon ring must be drawn in
    // one piece: 3 for benzene and 1 for cyclohexene.
    EXPECT_EQ(seconds, std::string(bonds).find(':') != std::string::npos ? 3 : 1) << bonds;
  }
}

TEST(Depict, TerminalDoubleBondIsCentred) {
  // Formaldehyde-like C=O with two substituents on the carbon: the two lines straddle the atoms' axis.
  auto tab = make_tab("C O C C", "1=2 1-3 1-4");
  // With y down, the oxygen stands straight above the carbon and the two substituents fan out
  // below it, so C=O runs along the vertical line x = AtomPos[1].X.
  place(*tab, {{0, 0}, {0, -1.5}, {-1.3, 0.75}, {1.3, 0.75}});
  const auto l = layout(*tab);
  // Each line may come in two colours (carbon's half and oxygen's): the offsets of its pieces are alike.
  const double axis = l.AtomPos[1].X;
  // left and right keep the last offset seen on each side. Pieces on the same side overwrite each
  // other, which is harmless since their offsets should be alike.
  double left = 0, right = 0;
  int pieces = 0;
  for (const auto& line : l.Lines)
    if ((line.Kind == qen::dkBond || line.Kind == qen::dkSecond) && line.At1 == 1 && line.At2 == 2) {
      const double off = (line.A.X + line.B.X) / 2 - axis;
      (off < 0 ? left : right) = off;
      ++pieces;
      // No piece may sit on the axis itself. A centred double bond puts both lines beside it.
      EXPECT_GT(std::abs(off), 0.5);
    }
  EXPECT_GE(pieces, 2);
  // The two offsets must mirror each other within half a unit.
  EXPECT_NEAR(left, -right, 0.5);
}

TEST(Depict, HydrogensStandAwayFromTheBonds) {
  struct Case {
    const char* what;
    const char* atoms;
    const char* bonds;
    std::vector<std::pair<double, double>> xy;
    int atom;
    char side;
    const char* h_text;
  };
  // 'R', 'L' and 'U' give the expected HSide. The hydrogen piece reads "H" even for H2O and NH3,
  // because the count is a separate piece. A carbon standing below an OH still leaves the H on the
  // right.
  const std::vector<Case> cases = {
      {"OH right of its carbon", "C O", "1-2", {{0, 0}, {1.5, 0}}, 2, 'R', "H"},
      {"HO left of its carbon", "C O", "1-2", {{0, 0}, {-1.5, 0}}, 2, 'L', "H"},
      {"OH above its carbon", "C O", "1-2", {{0, 0}, {0, -1.5}}, 2, 'R', "H"},
      {"water written H2O", "O", "", {{0, 0}}, 1, 'L', "H"},
      {"hydrogen chloride HCl", "Cl", "", {{0, 0}}, 1, 'L', "H"},
      {"ammonia NH3", "N", "", {{0, 0}}, 1, 'R', "H"},
      {"ammonium NH4+", "N+", "", {{0, 0}}, 1, 'R', "H"},
      {"ring NH with bonds below", "N C C", "1-2 1-3 2-3", {{0, 0}, {-0.75, 1.3}, {0.75, 1.3}}, 1, 'U', "H"},
  };
  for (const auto& c : cases) {
    auto tab = make_tab(c.atoms, c.bonds);
    place(*tab, c.xy);
    const auto l = layout(*tab);
    const auto* lab = label_of(l, c.atom);
    ASSERT_NE(lab, nullptr) << c.what;
    EXPECT_EQ(lab->HSide, c.side) << c.what;
    const auto* sym = piece(*lab, qen::trSymbol);
    const auto* h = piece(*lab, qen::trHydrogen);
    ASSERT_TRUE(sym && h) << c.what;
    EXPECT_EQ(h->Text, c.h_text);
    const double sx = (sym->Box.Left + sym->Box.Right) / 2, hx = (h->Box.Left + h->Box.Right) / 2;
    switch (c.side) {
      // The H's centre must lie past the symbol's right edge, with a one-unit tolerance.
      case 'R': EXPECT_GT(hx, sym->Box.Right - 1) << c.what; break;
      case 'L': EXPECT_LT(hx, sym->Box.Left + 1) << c.what; break;
      // With y down, the H box must end above the symbol box's top.
      case 'U': EXPECT_LT(h->Box.Bottom, sym->Box.Top) << c.what; break;
      default: break;
    }
    // The label is anchored on its symbol: the symbol's middle is the atom.
    EXPECT_NEAR(sx, l.AtomPos[c.atom].X, 1.0) << c.what;
  }
}

TEST(Depict, CountsAreSubscriptsAndChargesIsotopesSuperscripts) {
  struct Case {
    const char* what;
    const char* atoms;
    int mass;
    qen::TDepictTextRole role;
    const char* text;
    bool above;  // superscript: raised above the symbol's baseline; subscript: lowered
  };
  const std::vector<Case> cases = {
      {"zinc 2+", "Zn+2", 0, qen::trCharge, "2+", true},
      {"iron 3+", "Fe+3", 0, qen::trCharge, "3+", true},
      {"oxide 2-", "O-2", 0, qen::trCharge, "2\xE2\x88\x92", true},
      {"chloride", "Cl-", 0, qen::trCharge, "\xE2\x88\x92", true},
      {"carbon 13", "C", 13, qen::trIsotope, "13", true},
      {"deuterium", "H", 2, qen::trIsotope, "2", true},
      {"water's two hydrogens", "O", 0, qen::trCount, "2", false},
  };
  for (const auto& c : cases) {
    // A lone atom with no coordinates placed, which yields exactly one label.
    auto tab = make_tab(c.atoms);
    // A mass of 0 leaves the isotope unset. SetAtWeight takes a uint8_t, so masses must fit in 0
    // to 255.
    if (c.mass) tab->SetAtWeight(1, static_cast<std::uint8_t>(c.mass));
    const auto l = layout(*tab);
    ASSERT_EQ(l.Labels.size(), 1u) << c.what;
    const auto* sym = piece(l.Labels[0], qen::trSymbol);
    const auto* p = piece(l.Labels[0], c.role);
    ASSERT_TRUE(sym && p) << c.what;
    EXPECT_EQ(p->Text, c.text) << c.what;
    // Sub- and superscripts use a smaller font than the symbol.
    EXPECT_LT(p->Size, sym->Size) << c.what;
    if (c.above) {
      // Y grows downward, so a superscript's Y must sit more than 30% of the symbol box's height
      // above the symbol's Y.
      EXPECT_LT(p->Y, sym->Y - 0.3 * (sym->Box.Bottom - sym->Box.Top)) << c.what;
    } else {
      EXPECT_GT(p->Y, sym->Y) << c.what;
    }
    if (c.role == qen::trIsotope) {
      // The mass number must end at or before the symbol's left edge, within half a unit.
      EXPECT_LE(p->Box.Right, sym->Box.Left + 0.5) << c.what << ": mass number leads";
    }
    if (c.role == qen::trCharge) {
      // The charge must begin at or after the symbol's right edge, within half a unit.
      EXPECT_GE(p->Box.Left, sym->Box.Right - 0.5) << c.what << ": charge follows";
    }
  }
}

TEST(Depict, KekuleFormOfAromaticRings) {
  struct Case {
    const char* what;
    const char* atoms;
    int ring;
    int doubles;  // -1: no Kekule form, dashed inner lines instead
  };
  const std::vector<Case> cases = {
      {"pyridine", "N C C C C C", 6, 3},
      {"pyrrole (NH)", "N C C C C", 5, 2},
      {"thiophene", "S C C C C", 5, 2},
      {"pyridinium", "N+ C C C C C", 6, 3},
      {"cyclopentadienyl, neutral", "C C C C C", 5, -1},
  };
  for (const auto& c : cases) {
    std::string bonds;
    // i % ring + 1 closes the ring. For ring = 5 this gives "1:2 2:3 3:4 4:5 5:1 ".
    for (int i = 1; i <= c.ring; ++i) bonds += std::to_string(i) + ":" + std::to_string(i % c.ring + 1) + " ";
    auto tab = make_tab(c.atoms, bonds);
    place(*tab, ring_xy(c.ring));
    const auto l = layout(*tab);
    // A set keyed by atom pair counts a bond once even when its inner line comes in two coloured
    // pieces, as on an N-C bond.
    std::set<std::pair<int, int>> seconds_of;  // bonds with a second line (drawn in one or two colours)
    int dashed = 0;
    for (const auto& line : l.Lines) {
      if (line.Kind == qen::dkSecond) seconds_of.insert({line.At1, line.At2});
      dashed += line.Kind == qen::dkDashed;
    }
    const int seconds = static_cast<int>(seconds_of.size());
    // With no Kekule form, each ring bond gets exactly one dashed line: five for cyclopentadienyl.
    if (c.doubles < 0) {
      EXPECT_EQ(dashed, c.ring) << c.what;
    } else {
      EXPECT_EQ(seconds, c.doubles) << c.what;
      EXPECT_EQ(dashed, 0) << c.what;
    }
  }
}

TEST(Depict, EveryMatchOfAPatternIsHighlighted) {
  // Naphthalene and biphenyl hold two benzene rings each; both rings are found, and nothing else.
  auto ring = make_tab("C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1");
  // Naphthalene's two rings share atoms 5 and 6.
  auto naphthalene = make_tab("C C C C C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1 5:7 7:8 8:9 9:10 10:6");
  // Rings 1 to 6 and 7 to 12 are joined through the chain 1-13-14-7.
  auto biphenyl_ethane = make_tab("C C C C C C C C C C C C C C",
                                  "1:2 2:3 3:4 4:5 5:6 6:1 1-13 13-14 14-7 7:8 8:9 9:10 10:11 11:12 12:7");
  // Bit i of the mask marks atom i and bit 0 is unused. 0x7FE sets bits 1 to 10, all ten atoms.
  // 0x1FFE sets bits 1 to 12, so chain atoms 13 and 14 stay out.
  EXPECT_EQ(qen::MatchedAtoms(*naphthalene, *ring), 0x7FEull);
  EXPECT_EQ(qen::MatchedAtoms(*biphenyl_ethane, *ring), 0x1FFEull);
  // A nitrogen pattern finds nothing in benzene and gives an empty mask.
  EXPECT_EQ(qen::MatchedAtoms(*ring, *make_tab("N")), 0u);
  // The layout draws a disc under each highlighted atom and a band under each highlighted bond.
  place(*ring, ring_xy(6));
  qen::TDepictOptions o;
  // The ring matched against itself marks all six atoms.
  o.HighlightAtoms = qen::MatchedAtoms(*ring, *ring);
  const auto l = layout(*ring, 300, 200, o);
  // One disc per highlighted atom, and one band per bond whose two atoms are both highlighted.
  EXPECT_EQ(l.Discs.size(), 6u);
  int bands = 0;
  for (const auto& line : l.Lines) bands += line.Kind == qen::dkHighlight;
  EXPECT_EQ(bands, 6);
  // The discs are part of the picture: a ring with no labels still keeps them clear of the edges.
  for (const auto& d : l.Discs) {
    // Strict inequalities: each disc must clear the layout box on all four sides.
    EXPECT_GT(d.Centre.X - d.Radius, l.Box.Left);
    EXPECT_LT(d.Centre.X + d.Radius, l.Box.Right);
    EXPECT_GT(d.Centre.Y - d.Radius, l.Box.Top);
    EXPECT_LT(d.Centre.Y + d.Radius, l.Box.Bottom);
  }
}

TEST(Depict, PictureEdgesStayBackground) {
  // Pixels: a label-heavy salt drawn small leaves the outermost rows and columns white.
  auto tab = make_tab("N+ Cl- O", "");
  // Three labels crowded 0.2 apart on a 90 by 40 raster.
  place(*tab, {{0, 0}, {0.2, 0}, {0.4, 0}});
  qen::qt::RasterVectorCanvas c(90, 40, 0xFFFFFF, false);
  qen::DepictStructure(*tab, c, {0, 0, 90, 40});
  const QImage img = c.Image();
  int inked = 0;
  for (int x = 0; x < img.width(); ++x) {
    // Masking with 0xFFFFFF drops the alpha byte of the pixel value before comparing with white.
    EXPECT_EQ(img.pixel(x, 0) & 0xFFFFFF, 0xFFFFFFu) << x;
    EXPECT_EQ(img.pixel(x, img.height() - 1) & 0xFFFFFF, 0xFFFFFFu) << x;
  }
  for (int y = 0; y < img.height(); ++y) {
    EXPECT_EQ(img.pixel(0, y) & 0xFFFFFF, 0xFFFFFFu) << y;
    EXPECT_EQ(img.pixel(img.width() - 1, y) & 0xFFFFFF, 0xFFFFFFu) << y;
    // Counts non-white pixels everywhere. Without it, a blank picture would pass the edge checks.
    for (int x = 0; x < img.width(); ++x) inked += (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFFu;
  }
  // More than 100 inked pixels shows the structure was really drawn.
  EXPECT_GT(inked, 100);
}

TEST(Depict, SvgHoldsTheLayoutsText) {
  auto tab = make_tab("C O", "1-2");
  place(*tab, {{0, 0}, {1.5, 0}});
  tab->SetStrucName("AT&T <script>");
  // The structure name is handed to the canvas as the document's title.
  qen::qt::SvgVectorCanvas svg(300, 200, 0xFFFFFF, false, tab->StrucName());
  qen::DepictStructure(*tab, svg, {0, 0, 300, 200});
  const std::string doc = svg.Finish();
  // The title must appear with &, < and > escaped.
  EXPECT_NE(doc.find("<title>AT&amp;T &lt;script&gt;</title>"), std::string::npos) << doc;
  // No raw "<script" may appear anywhere in the document.
  EXPECT_EQ(doc.find("<script"), std::string::npos);
  // The O symbol and its H are written as separate text elements.
  EXPECT_NE(doc.find(">O</text>"), std::string::npos);
  EXPECT_NE(doc.find(">H</text>"), std::string::npos);
  EXPECT_NE(doc.find("sans-serif"), std::string::npos);
}

TEST(XmlEscape, MarkupAndForbiddenCharacters) {
  // Cases cover the five markup characters and a control byte, which is replaced. A valid
  // multi-byte sequence and tab and newline pass through unchanged. A lone high byte becomes the
  // same three bytes that replace the control byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"AT&T", "AT&amp;T"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"q\" 'a'", "&quot;q&quot; &apos;a&apos;"},
      {"a\x01" "b", "a\xEF\xBF\xBD" "b"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"Latin-1 \xE9!", "Latin-1 \xEF\xBF\xBD!"},
      {"tab\tnew\nline", "tab\tnew\nline"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(qen::XmlEscape(in), out) << in;
}

}  // namespace

namespace {

TEST(Depict, StereoBondsAsWedgesHashesWavesAndCrossedLines) {
  // A carbon with four substituents: a wedge from 1 to 2, a hash from 1 to 3, a wavy bond from 1 to 4, and a
  // double bond 5=6 of either configuration.
  auto tab = make_tab("C C C C C C", "1-2 1-3 1-4 1-5 5=6");
  // Atom 1 sits at the origin with neighbours to the right (2), below (3), left (4) and above (5).
  // Atom 6 hangs off atom 5.
  place(*tab, {{0, 0}, {1.5, 0}, {0, 1.5}, {-1.5, 0}, {0, -1.5}, {1.3, -2.25}});
  // SetBondStereo reports whether the bond took the mark. A refusal ends the test.
  ASSERT_TRUE(tab->SetBondStereo(1, 2, qen::bsUp));
  ASSERT_TRUE(tab->SetBondStereo(1, 3, qen::bsDown));
  ASSERT_TRUE(tab->SetBondStereo(1, 4, qen::bsEither));
  ASSERT_TRUE(tab->SetBondStereo(5, 6, qen::bsCisTransEither));
  const auto l = layout(*tab);
  // Only the wedge becomes a polygon. The hash is drawn as lines and the wavy bond as a wave.
  ASSERT_EQ(l.Polygons.size(), 1u);
  const auto& wedge = l.Polygons[0].Points;
  ASSERT_EQ(wedge.size(), 4u);
  // Narrow at atom 1, wide at atom 2.
  const double narrow = std::hypot(wedge[0].X - wedge[3].X, wedge[0].Y - wedge[3].Y);
  const double wide = std::hypot(wedge[1].X - wedge[2].X, wedge[1].Y - wedge[2].Y);
  // Points 0 and 3 form the narrow end and points 1 and 2 the wide end. The narrow end must be
  // under a third of the wide one.
  EXPECT_LT(narrow, wide / 3);
  // Point 0 of the wedge must lie within the narrow width plus one unit of atom 1.
  EXPECT_LT(std::hypot(wedge[0].X - l.AtomPos[1].X, wedge[0].Y - l.AtomPos[1].Y), narrow + 1);
  int hashes = 0;
  for (const auto& line : l.Lines) hashes += line.Kind == qen::dkHash;
  // The hash must be drawn as at least three strokes.
  EXPECT_GE(hashes, 3);
  ASSERT_EQ(l.Waves.size(), 1u);
  // Crossed: the two lines of 5=6 cross each other.
  std::vector<qen::TDepictLine> db;
  for (const auto& line : l.Lines)
    if (line.At1 == 5 && line.At2 == 6 && line.Kind != qen::dkHighlight) db.push_back(line);
  ASSERT_EQ(db.size(), 2u);
  // The sign of this cross product tells which side of line a's direction the point p lies on.
  auto side = [](const qen::TDepictLine& a, qen::TPointF p) {
    return (a.B.X - a.A.X) * (p.Y - a.A.Y) - (a.B.Y - a.A.Y) * (p.X - a.A.X);
  };
  // A negative product puts the ends of db[1] on opposite sides of db[0], so the two lines cross.
  EXPECT_LT(side(db[0], db[1].A) * side(db[0], db[1].B), 0);
}

}  // namespace
