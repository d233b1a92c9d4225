// The modern depiction: layout of a connection table into a box (scale, labels, bond lines) and its painting.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

#include "cdata/QEN_CData.h"
#include "chemgrph/depict_p.h"

namespace qen {

namespace {

using detail::BondRec;

// Proportions, as fractions of the drawn bond length.
constexpr double kFontPerBond = 0.52;   // label font size
constexpr double kLinePerBond = 0.07;   // line width
constexpr double kSpacePerBond = 0.18;  // distance between the lines of a double or triple bond
constexpr double kInnerTrim = 0.13;     // each end of a ring's inner line is shortened by this much
constexpr double kMinVisible = 0.25;    // no bond is drawn shorter than this
constexpr double kWedgeWidth = 0.26;    // the wide end of a wedge
constexpr double kMinFont = 7.0;        // smallest label font, pixels
constexpr double kSmallScript = 0.65;   // sub- and superscripts, of the label font
constexpr double kSmallMolBond = 0.34;  // one- and two-atom structures: bond length at most this of the shorter side
constexpr double kMaxFontShare = 0.15;  // label font at most this of the picture's shorter side
constexpr double kHighlightWidth = 0.45;  // the band along a highlighted bond
constexpr double kHighlightDisc = 0.3;    // the disc around a highlighted atom, radius
constexpr double kMaxLineShare = 0.02;  // line width at most this of the shorter side (and at least 1 pixel)

TPointF operator+(TPointF a, TPointF b) { return {a.X + b.X, a.Y + b.Y}; }
TPointF operator-(TPointF a, TPointF b) { return {a.X - b.X, a.Y - b.Y}; }
TPointF operator*(TPointF a, double k) { return {a.X * k, a.Y * k}; }
double dot(TPointF a, TPointF b) { return a.X * b.X + a.Y * b.Y; }
double cross(TPointF a, TPointF b) { return a.X * b.Y - a.Y * b.X; }
double norm(TPointF a) { return std::hypot(a.X, a.Y); }
TPointF unit(TPointF a) {
  const double l = norm(a);
  return l > 0 ? a * (1.0 / l) : TPointF{1, 0};
}
TPointF lerp(TPointF a, TPointF b, double t) { return a + (b - a) * t; }

// The stereo mark of bond a-b seen from a as its narrow end: 1 wedge, 6 hash, 4 wavy, 3 crossed double bond;
// 0 without one.
int bond_stereo(const TCTab& tab, int a, int b) { return tab.BondStereo(a, b); }

// ---- labels ----

bool is_labelled(const TCTab& tab, int i, int degree, TCGDispMode mode) {
  if (mode == dmNumbers || mode == dmAllAtoms) return true;
  const int z = tab.GetAtNum(i);
  const int w = tab.GetAtWeight(i);
  const bool isotope = w != 0 && z >= 1 && w != IntAtWeight(z);
  if (degree == 0 || tab.GetCharge(i) != 0 || isotope) return true;
  return mode == dmHeteroOnly && z != 6;
}

std::string charge_text(int charge) {
  if (charge == 0) return {};
  const int m = std::abs(charge);
  return (m > 1 ? std::to_string(m) : std::string()) + (charge > 0 ? "+" : "\xE2\x88\x92");  // U+2212 minus
}

// Which side the hydrogens go: the first of right, left, above, below that no bond points into.
char hydrogen_side(int z, const std::vector<TPointF>& dirs) {
  if (dirs.empty()) {
    // Lone atoms: H2O, H2S, HCl are written hydrogen first; NH3, NH4+, CH4 hydrogen last.
    switch (z) {
      case 8: case 16: case 34: case 52: case 9: case 17: case 35: case 53: return 'L';
      default: return 'R';
    }
  }
  auto score = [&](TPointF side) {
    double s = -2;
    for (auto d : dirs) s = std::max(s, dot(d, side));
    return s;
  };
  const double r = score({1, 0}), l = score({-1, 0}), u = score({0, -1}), d = score({0, 1});
  if (r <= 0.3) return 'R';
  if (l <= 0.3) return 'L';
  if (u <= 0.3 && u <= d) return 'U';
  if (d <= 0.3) return 'D';
  const double best = std::min({r, l, u, d});
  return best == r ? 'R' : best == l ? 'L' : best == u ? 'U' : 'D';
}

struct LabelText {
  int atom = 0;
  std::string symbol;  // or the atom number
  bool number = false;
  int hydrogens = 0;
  int charge = 0;
  int isotope = 0;
  std::uint32_t rgb = 0;
};

// Places the pieces of a label for a font of size f with the symbol centred on p.
TDepictLabel place_label(const LabelText& t, char side, TPointF p, double f, const TVectorCanvas& c,
                         const std::string& family) {
  TDepictLabel out;
  out.Atom = t.atom;
  const TVectorFont big{family, f, false};
  const TVectorFont small{family, std::max(1.0, std::round(f * kSmallScript)), false};
  const double cap = c.FontMetrics(big).CapHeight;
  const double cap_s = c.FontMetrics(small).CapHeight;
  const double base = p.Y + cap / 2;
  auto add = [&](double x, double y, const std::string& s, bool is_small, TDepictTextRole role) {
    const TVectorFont& font = is_small ? small : big;
    const double w = c.TextAdvance(s, font);
    const double h = is_small ? cap_s : cap;
    out.Pieces.push_back({x, y, s, font.PixelSize, t.rgb, role, {x, y - h, x + w, y}});
    return w;
  };
  const double sym_w = c.TextAdvance(t.symbol, big);
  const double sym_x = p.X - sym_w / 2;
  add(sym_x, base, t.symbol, false, t.number ? trNumber : trSymbol);
  if (t.number) return out;

  const std::string count = t.hydrogens > 1 ? std::to_string(t.hydrogens) : std::string();
  const double sub_base = base + 0.35 * cap;
  const double sup_base = base - 0.55 * cap;
  const std::string iso = t.isotope > 0 ? std::to_string(t.isotope) : std::string();
  const double iso_w = iso.empty() ? 0 : c.TextAdvance(iso, small);
  double right = sym_x + sym_w;
  double left = sym_x - iso_w;
  if (t.hydrogens > 0) {
    out.HSide = side;
    const double h_w = c.TextAdvance("H", big);
    const double n_w = count.empty() ? 0 : c.TextAdvance(count, small);
    switch (side) {
      case 'R':
        add(right, base, "H", false, trHydrogen);
        if (!count.empty()) add(right + h_w, sub_base, count, true, trCount);
        right += h_w + n_w;
        break;
      case 'L': {
        const double x = left - h_w - n_w;
        add(x, base, "H", false, trHydrogen);
        if (!count.empty()) add(x + h_w, sub_base, count, true, trCount);
        break;
      }
      default: {
        const double hb = side == 'U' ? base - cap - 0.35 * f : base + 0.35 * f + cap;
        const double x = p.X - h_w / 2;
        add(x, hb, "H", false, trHydrogen);
        if (!count.empty()) add(x + h_w, hb + 0.35 * cap, count, true, trCount);
        break;
      }
    }
  }
  if (!iso.empty()) add(sym_x - iso_w, sup_base, iso, true, trIsotope);
  if (t.charge != 0) add(right, sup_base, charge_text(t.charge), true, trCharge);
  return out;
}

TRectF grown(const TRectF& r, double pad) { return {r.Left - pad, r.Top - pad, r.Right + pad, r.Bottom + pad}; }

// Parameter interval in which the segment p + (q - p) t crosses the rectangle; false when it misses.
bool crossing(TPointF p, TPointF q, const TRectF& r, double& t0, double& t1) {
  t0 = -1e300, t1 = 1e300;
  const double d[2] = {q.X - p.X, q.Y - p.Y};
  const double s[2] = {p.X, p.Y};
  const double lo[2] = {r.Left, r.Top}, hi[2] = {r.Right, r.Bottom};
  for (int k = 0; k < 2; ++k) {
    if (std::abs(d[k]) < 1e-12) {
      if (s[k] < lo[k] || s[k] > hi[k]) return false;
      continue;
    }
    double a = (lo[k] - s[k]) / d[k], b = (hi[k] - s[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1;
}

// How far along p -> q the line stays inside the boxes it starts in (0 when it starts outside all of them).
double leave_boxes(TPointF p, TPointF q, const std::vector<TRectF>& boxes) {
  double t = 0;
  for (int pass = 0; pass < 4; ++pass) {
    bool moved = false;
    for (const auto& b : boxes) {
      double t0, t1;
      if (crossing(p, q, b, t0, t1) && t0 <= t + 1e-9 && t1 > t) {
        t = t1;
        moved = true;
      }
    }
    if (!moved) break;
  }
  return std::min(t, 1.0);
}

// ---- the layout ----

struct Builder {
  const TCTab& tab;
  const TVectorCanvas& canvas;
  const TDepictOptions& opt;
  int n = 0;
  std::vector<BondRec> bonds;
  bool kekule = true;
  std::vector<std::vector<int>> nbrs;  // 1..n
  std::vector<TPointF> xy;             // coordinates as laid out, units
  double unit_bond = 1;                // typical bond length, units
  std::vector<LabelText> texts;        // labelled atoms
  std::vector<int> label_of;           // atom -> index into texts, -1 without

  Builder(const TCTab& t, const TVectorCanvas& c, const TDepictOptions& o) : tab(t), canvas(c), opt(o) {}

  void read_table() {
    n = tab.NAtoms();
    bonds = detail::collect_bonds(tab);
    nbrs.assign(n + 1, {});
    for (const auto& b : bonds) {
      nbrs[b.A].push_back(b.B);
      nbrs[b.B].push_back(b.A);
    }
    xy.assign(n + 1, {});
    for (int i = 1; i <= n; ++i) {
      const double x = tab.GetCoords(i, 1), y = tab.GetCoords(i, 2);
      xy[i] = {std::isfinite(x) ? x : 0.0, std::isfinite(y) ? y : 0.0};
    }
    std::vector<double> lengths;
    for (const auto& b : bonds) {
      const double l = norm(xy[b.B] - xy[b.A]);
      if (l > 1e-6) lengths.push_back(l);
    }
    if (!lengths.empty()) {
      std::nth_element(lengths.begin(), lengths.begin() + lengths.size() / 2, lengths.end());
      unit_bond = lengths[lengths.size() / 2];
    }
    // Atoms all on one spot (a table without coordinates): a circle, so that every atom and bond shows.
    bool spread = false;
    for (int i = 2; i <= n && !spread; ++i) spread = norm(xy[i] - xy[1]) > 1e-6;
    if (!spread && n > 1) {
      const double r = unit_bond / (2 * std::sin(std::numbers::pi / n));
      for (int i = 1; i <= n; ++i)
        xy[i] = {r * std::cos(2 * std::numbers::pi * (i - 1) / n), r * std::sin(2 * std::numbers::pi * (i - 1) / n)};
    }
  }

  void make_labels() {
    label_of.assign(n + 1, -1);
    for (int i = 1; i <= n; ++i) {
      const int degree = static_cast<int>(nbrs[i].size());
      if (!is_labelled(tab, i, degree, opt.Mode)) continue;
      LabelText t;
      t.atom = i;
      const int z = tab.GetAtNum(i);
      if (opt.Mode == dmNumbers) {
        t.symbol = std::to_string(i);
        t.number = true;
        t.rgb = 0x404040;
      } else {
        t.symbol = CElemSymb(z);
        if (t.symbol.empty()) t.symbol = "?";
        int explicit_h = 0;
        for (int p : nbrs[i]) explicit_h += tab.GetAtNum(p) == 1;
        t.hydrogens = z == 1 ? 0 : std::max(0, tab.NrHAtoms(i) - explicit_h);
        t.charge = tab.GetCharge(i);
        const int w = tab.GetAtWeight(i);
        if (w != 0 && z >= 1 && w != IntAtWeight(z)) t.isotope = w;
        t.rgb = ElementRgb(z);
      }
      label_of[i] = static_cast<int>(texts.size());
      texts.push_back(t);
    }
  }

  // Components (salts, mixtures) that overlap or stand far apart are set in a row, left to right.
  void arrange_components() {
    std::vector<int> comp(n + 1, 0);
    int ncomp = 0;
    for (int i = 1; i <= n; ++i) {
      if (comp[i] != 0) continue;
      ++ncomp;
      std::vector<int> stack{i};
      comp[i] = ncomp;
      while (!stack.empty()) {
        const int a = stack.back();
        stack.pop_back();
        for (int p : nbrs[a])
          if (comp[p] == 0) comp[p] = ncomp, stack.push_back(p);
      }
    }
    if (ncomp < 2) return;
    // Each component's box, widened by a rough label size.
    std::vector<TRectF> box(ncomp + 1, TRectF{1e300, 1e300, -1e300, -1e300});
    const double em = kFontPerBond * unit_bond;
    for (int i = 1; i <= n; ++i) {
      double hw = 0, hh = 0;
      if (label_of[i] >= 0) {
        const auto& t = texts[label_of[i]];
        hw = 0.3 * em * (t.symbol.size() + (t.hydrogens > 0 ? 1.5 : 0) + (t.charge != 0 ? 1 : 0));
        hh = 0.4 * em;
      }
      auto& b = box[comp[i]];
      b.Left = std::min(b.Left, xy[i].X - hw);
      b.Right = std::max(b.Right, xy[i].X + hw);
      b.Top = std::min(b.Top, xy[i].Y - hh);
      b.Bottom = std::max(b.Bottom, xy[i].Y + hh);
    }
    bool crowded = false, far = false;
    for (int a = 1; a <= ncomp; ++a) {
      double nearest = 1e300;
      for (int b = 1; b <= ncomp; ++b) {
        if (a == b) continue;
        const double dx = std::max(box[b].Left - box[a].Right, box[a].Left - box[b].Right);
        const double dy = std::max(box[b].Top - box[a].Bottom, box[a].Top - box[b].Bottom);
        const double gap = std::max(dx, dy);
        nearest = std::min(nearest, gap);
      }
      if (nearest < 0.3 * unit_bond) crowded = true;
      if (nearest > 3.0 * unit_bond) far = true;
    }
    if (!crowded && !far) return;
    std::vector<int> order(ncomp);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return box[a].Left + box[a].Right < box[b].Left + box[b].Right;
    });
    double cursor = 0;
    std::vector<TPointF> shift(ncomp + 1);
    for (int c : order) {
      shift[c] = {cursor - box[c].Left, -(box[c].Top + box[c].Bottom) / 2};
      cursor += box[c].Width() + 0.8 * unit_bond;
    }
    for (int i = 1; i <= n; ++i) xy[i] = xy[i] + shift[comp[i]];
  }

  std::vector<TPointF> dirs_of(int i, const std::vector<TPointF>& pos) const {
    std::vector<TPointF> d;
    for (int p : nbrs[i])
      if (norm(pos[p] - pos[i]) > 1e-9) d.push_back(unit(pos[p] - pos[i]));
    return d;
  }

  // Labels for atom positions pos and font size f.
  std::vector<TDepictLabel> labels_at(const std::vector<TPointF>& pos, double f) const {
    std::vector<TDepictLabel> out;
    out.reserve(texts.size());
    for (const auto& t : texts) {
      const char side = t.hydrogens > 0 ? hydrogen_side(tab.GetAtNum(t.atom), dirs_of(t.atom, pos)) : 0;
      out.push_back(place_label(t, side, pos[t.atom], f, canvas, opt.FontFamily));
    }
    return out;
  }

  TDepictLayout build(const TRectF& box) {
    read_table();
    make_labels();
    arrange_components();

    TDepictLayout out;
    out.Box = box;
    out.FontFamily = opt.FontFamily;
    if (n == 0) return out;
    const double shorter = std::min(box.Width(), box.Height());
    const double margin = std::max(2.0, 0.04 * shorter);
    const double aw = std::max(1.0, box.Width() - 2 * margin), ah = std::max(1.0, box.Height() - 2 * margin);
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (int i = 1; i <= n; ++i) {
      minx = std::min(minx, xy[i].X), maxx = std::max(maxx, xy[i].X);
      miny = std::min(miny, xy[i].Y), maxy = std::max(maxy, xy[i].Y);
    }
    const double spanx = maxx - minx, spany = maxy - miny;
    // Bond length cap: only a structure of one or two atoms has too little extent to set its own size.
    const double cap_scale = n <= 2 ? kSmallMolBond * shorter / unit_bond : 1e300;
    double scale = std::min({spanx > 0 ? aw / spanx : 1e300, spany > 0 ? ah / spany : 1e300, cap_scale});
    if (scale >= 1e300) scale = kSmallMolBond * shorter / unit_bond;

    std::vector<TPointF> pos(n + 1);
    std::vector<TDepictLabel> labels;
    double font = kMinFont;
    TRectF ext;
    const double max_font = std::max(kMinFont, std::round(kMaxFontShare * shorter));
    const double max_line = std::max(1.0, kMaxLineShare * shorter);
    auto line_width = [&](double bond) { return std::clamp(kLinePerBond * bond, 1.0, max_line); };
    for (int iter = 0; iter < 8; ++iter) {
      font = std::clamp(std::round(kFontPerBond * unit_bond * scale), kMinFont, max_font);
      for (int i = 1; i <= n; ++i) pos[i] = {(xy[i].X - minx) * scale, (xy[i].Y - miny) * scale};
      labels = labels_at(pos, font);
      const double lw = line_width(unit_bond * scale);
      ext = {-lw / 2, -lw / 2, spanx * scale + lw / 2, spany * scale + lw / 2};
      for (const auto& l : labels)
        for (const auto& p : l.Pieces) {
          ext.Left = std::min(ext.Left, p.Box.Left), ext.Right = std::max(ext.Right, p.Box.Right);
          ext.Top = std::min(ext.Top, p.Box.Top), ext.Bottom = std::max(ext.Bottom, p.Box.Bottom + 0.2 * p.Size);
        }
      // A highlighted atom's disc reaches further than its bonds: keep it inside the margin too.
      const double disc = kHighlightDisc * unit_bond * scale;
      for (int i = 1; i <= n; ++i)
        if (highlighted(i)) {
          ext.Left = std::min(ext.Left, pos[i].X - disc), ext.Right = std::max(ext.Right, pos[i].X + disc);
          ext.Top = std::min(ext.Top, pos[i].Y - disc), ext.Bottom = std::max(ext.Bottom, pos[i].Y + disc);
        }
      const double need = std::max(ext.Width() / aw, ext.Height() / ah);
      if (need <= 1.0 + 1e-9 && (need > 0.97 || iter > 0)) break;
      scale *= std::min(1.0 / need, cap_scale / scale) * (need > 1 ? 0.998 : 1.0);
    }
    // Centre what is drawn, labels included, in the box.
    const TPointF shift{box.Left + (box.Width() - ext.Width()) / 2 - ext.Left,
                        box.Top + (box.Height() - ext.Height()) / 2 - ext.Top};
    for (int i = 1; i <= n; ++i) pos[i] = pos[i] + shift;
    labels = labels_at(pos, font);

    out.BondLength = unit_bond * scale;
    out.LineWidth = line_width(out.BondLength);
    out.FontSize = font;
    out.AtomPos = pos;
    out.Labels = std::move(labels);
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        if (norm(pos[i] - pos[j]) < 0.1 * out.BondLength) out.Overlapping.push_back(i), out.Overlapping.push_back(j);
    std::sort(out.Overlapping.begin(), out.Overlapping.end());
    out.Overlapping.erase(std::unique(out.Overlapping.begin(), out.Overlapping.end()), out.Overlapping.end());

    draw_highlight(out);
    draw_bonds(out);
    return out;
  }

  // ---- bonds ----

  std::vector<std::vector<TRectF>> label_boxes;  // atom -> padded boxes of its label
  RingListType rings;

  std::uint32_t atom_rgb(int i) const {
    if (label_of[i] < 0) return 0x000000;
    return texts[label_of[i]].rgb;
  }

  void draw_highlight(TDepictLayout& out) const {
    if (opt.HighlightAtoms == 0) return;
    for (const auto& b : bonds)
      if (highlighted(b.A) && highlighted(b.B))
        out.Lines.push_back({out.AtomPos[b.A], out.AtomPos[b.B], kHighlightWidth * out.BondLength,
                             opt.HighlightRgb, dkHighlight, b.A, b.B});
    for (int i = 1; i <= n; ++i)
      if (highlighted(i)) out.Discs.push_back({out.AtomPos[i], kHighlightDisc * out.BondLength, opt.HighlightRgb});
  }

  bool highlighted(int i) const { return i >= 1 && i <= 63 && (opt.HighlightAtoms >> i & 1u) != 0; }

  // The centre of the smallest ring holding bond a-b (preferring rings with more double bonds), or false.
  bool ring_centre(const TDepictLayout& out, int a, int b, TPointF& centre) const {
    int best = -1, best_size = 999, best_doubles = -1;
    for (int r = 1; r <= rings.NrOfRings; ++r) {
      const auto& ring = rings.RList[r];
      const int size = ring.RingSize;
      bool has = false;
      for (int k = 1; k <= size && !has; ++k) {
        const int x = ring.AtList[k], y = ring.AtList[k % size + 1];
        has = (x == a && y == b) || (x == b && y == a);
      }
      if (!has) continue;
      int doubles = 0;
      for (int k = 1; k <= size; ++k) {
        const int x = ring.AtList[k], y = ring.AtList[k % size + 1];
        for (const auto& bd : bonds)
          if (((bd.A == x && bd.B == y) || (bd.A == y && bd.B == x)) && bd.Type == 2) ++doubles;
      }
      if (size < best_size || (size == best_size && doubles > best_doubles))
        best = r, best_size = size, best_doubles = doubles;
    }
    if (best < 0) return false;
    const auto& ring = rings.RList[best];
    centre = {0, 0};
    for (int k = 1; k <= ring.RingSize; ++k) centre = centre + out.AtomPos[ring.AtList[k]];
    centre = centre * (1.0 / ring.RingSize);
    return true;
  }

  // The part of p -> q outside the labels of atoms a (at p's end) and b (at q's end).
  void clip(TPointF& p, TPointF& q, int a, int b, bool keep_visible, double min_len) const {
    const double ta = label_of[a] >= 0 ? leave_boxes(p, q, label_boxes[a]) : 0.0;
    const double tb = label_of[b] >= 0 ? leave_boxes(q, p, label_boxes[b]) : 0.0;
    double s = ta, e = 1 - tb;
    const double len = norm(q - p);
    if (keep_visible && len > 0) {
      const double m = std::min(min_len / len, 1.0);
      if (e - s < m) {
        const double mid = std::clamp((s + e) / 2, m / 2, 1 - m / 2);
        s = mid - m / 2, e = mid + m / 2;
      }
    }
    const TPointF p0 = p;
    p = lerp(p0, q, s);
    q = lerp(p0, q, std::max(s, e));
  }

  // A line from p to q, in two colours when its atoms' colours differ.
  void add_line(TDepictLayout& out, TPointF p, TPointF q, int a, int b, TDepictLineKind kind) const {
    const std::uint32_t ca = atom_rgb(a), cb = atom_rgb(b);
    if (ca == cb || kind == dkDashed) {
      out.Lines.push_back({p, q, out.LineWidth, ca == cb ? ca : 0x000000, kind, a, b});
      return;
    }
    // Split at the middle of the bond between the atoms, so that both halves look alike however clipped.
    const TPointF m = lerp(out.AtomPos[a], out.AtomPos[b], 0.5);
    const TPointF dir = q - p;
    const double len2 = dot(dir, dir);
    const double t = len2 > 0 ? std::clamp(dot(m - p, dir) / len2, 0.0, 1.0) : 0.5;
    const TPointF mid = lerp(p, q, t);
    out.Lines.push_back({p, mid, out.LineWidth, ca, kind, a, b});
    out.Lines.push_back({mid, q, out.LineWidth, cb, kind, a, b});
  }

  void draw_bonds(TDepictLayout& out) {
    TCTab copy(nullptr);
    copy.CopyFrom(tab);
    copy.FindSSSR(rings);
    kekule = detail::kekulize(tab, bonds);
    label_boxes.assign(n + 1, {});
    for (const auto& l : out.Labels)
      for (const auto& p : l.Pieces) label_boxes[l.Atom].push_back(grown(p.Box, 0.12 * p.Size));
    const double bl = out.BondLength;
    const double min_len = std::max(kMinVisible * bl, 3 * out.LineWidth);
    const double space = std::max(kSpacePerBond * bl, 2.2 * out.LineWidth);
    for (const auto& b : bonds) {
      const TPointF pa = out.AtomPos[b.A], pb = out.AtomPos[b.B];
      if (norm(pb - pa) < 1e-9) continue;
      const TPointF d = unit(pb - pa), nrm{-d.Y, d.X};
      // Stereo is read from either end: the mark belongs to the atom at the wedge's narrow end.
      int from = b.A, to = b.B, stereo = bond_stereo(tab, b.A, b.B);
      if (stereo == 0 && (stereo = bond_stereo(tab, b.B, b.A)) != 0) from = b.B, to = b.A;
      TPointF p = out.AtomPos[from], q = out.AtomPos[to];
      if (b.Type == 1 && (stereo == 1 || stereo == 6 || stereo == 4)) {
        clip(p, q, from, to, true, min_len);
        draw_stereo(out, p, q, from, to, stereo);
        continue;
      }
      p = pa, q = pb;
      switch (b.Type) {
        case 2: {
          if (stereo == 3) {  // either configuration: crossed lines
            TPointF p1 = pa + nrm * (space / 2), q1 = pb - nrm * (space / 2);
            TPointF p2 = pa - nrm * (space / 2), q2 = pb + nrm * (space / 2);
            clip(p1, q1, b.A, b.B, true, min_len);
            clip(p2, q2, b.A, b.B, true, min_len);
            add_line(out, p1, q1, b.A, b.B, dkBond);
            add_line(out, p2, q2, b.A, b.B, dkSecond);
            break;
          }
          double side = 0;
          TPointF centre;
          bool inner = false;
          if (ring_centre(out, b.A, b.B, centre)) {
            side = cross(pb - pa, centre - pa) > 0 ? 1 : -1;
            inner = true;
          } else if (nbrs[b.A].size() > 1 && nbrs[b.B].size() > 1) {
            double sum = 0;
            for (int x : nbrs[b.A])
              if (x != b.B) sum += cross(pb - pa, out.AtomPos[x] - pa) > 0 ? 1 : -1;
            for (int x : nbrs[b.B])
              if (x != b.A) sum += cross(pb - pa, out.AtomPos[x] - pa) > 0 ? 1 : -1;
            side = sum > 0 ? 1 : sum < 0 ? -1 : 0;
          }
          // A double bond between two labels is centred: both ends are letters, not corners.
          if (label_of[b.A] >= 0 && label_of[b.B] >= 0 && !inner) side = 0;
          if (side == 0) {
            TPointF p1 = pa + nrm * (space / 2), q1 = pb + nrm * (space / 2);
            TPointF p2 = pa - nrm * (space / 2), q2 = pb - nrm * (space / 2);
            clip(p1, q1, b.A, b.B, true, min_len);
            clip(p2, q2, b.A, b.B, true, min_len);
            add_line(out, p1, q1, b.A, b.B, dkBond);
            add_line(out, p2, q2, b.A, b.B, dkSecond);
          } else {
            clip(p, q, b.A, b.B, true, min_len);
            add_line(out, p, q, b.A, b.B, dkBond);
            second_line(out, pa, pb, nrm * (side * space), b.A, b.B, dkSecond);
          }
          break;
        }
        case 3: {
          clip(p, q, b.A, b.B, true, min_len);
          add_line(out, p, q, b.A, b.B, dkBond);
          for (double s : {-1.0, 1.0}) {
            TPointF p1 = pa + nrm * (s * space), q1 = pb + nrm * (s * space);
            clip(p1, q1, b.A, b.B, true, min_len);
            add_line(out, p1, q1, b.A, b.B, dkSecond);
          }
          break;
        }
        case 4: {  // aromatic without a Kekule form: the bond and a dashed inner line
          clip(p, q, b.A, b.B, true, min_len);
          add_line(out, p, q, b.A, b.B, dkBond);
          TPointF centre;
          const double side = ring_centre(out, b.A, b.B, centre) && cross(pb - pa, centre - pa) < 0 ? -1 : 1;
          second_line(out, pa, pb, nrm * (side * space), b.A, b.B, dkDashed);
          break;
        }
        case 1:
          clip(p, q, b.A, b.B, true, min_len);
          add_line(out, p, q, b.A, b.B, dkBond);
          break;
        default:  // query bond types: a dashed line
          clip(p, q, b.A, b.B, true, min_len);
          add_line(out, p, q, b.A, b.B, dkDashed);
          break;
      }
    }
  }

  // The second line of a double bond, offset by off and shortened at ends that continue into other bonds.
  void second_line(TDepictLayout& out, TPointF pa, TPointF pb, TPointF off, int a, int b, TDepictLineKind kind) const {
    const double trim = kInnerTrim;
    TPointF p = lerp(pa, pb, nbrs[a].size() > 1 ? trim : 0) + off;
    TPointF q = lerp(pa, pb, nbrs[b].size() > 1 ? 1 - trim : 1) + off;
    const double len = norm(q - p);
    clip(p, q, a, b, false, 0);
    if (norm(q - p) < 0.2 * len) return;  // swallowed by the labels
    add_line(out, p, q, a, b, kind);
  }

  void draw_stereo(TDepictLayout& out, TPointF p, TPointF q, int a, int b, int stereo) const {
    const TPointF d = unit(q - p), nrm{-d.Y, d.X};
    const double half = kWedgeWidth * out.BondLength / 2;
    const double len = norm(q - p);
    const std::uint32_t rgb = 0x000000;
    if (stereo == 1) {
      out.Polygons.push_back({{p + nrm * (out.LineWidth / 2), q + nrm * half, q - nrm * half, p - nrm * (out.LineWidth / 2)},
                              rgb, a, b});
    } else if (stereo == 6) {
      const int strokes = std::max(3, static_cast<int>(len / (2.2 * out.LineWidth)));
      for (int k = 1; k <= strokes; ++k) {
        const double t = static_cast<double>(k) / strokes;
        const TPointF c = lerp(p, q, t);
        const double w = std::max(out.LineWidth / 2, half * t);
        out.Lines.push_back({c + nrm * w, c - nrm * w, std::max(1.0, 0.8 * out.LineWidth), rgb, dkHash, a, b});
      }
    } else {
      TDepictWave w{{}, out.LineWidth, rgb, a, b};
      const int steps = 48;
      const double waves = std::max(2.0, std::round(len / (0.22 * out.BondLength)));
      for (int k = 0; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        w.Points.push_back(lerp(p, q, t) + nrm * (0.07 * out.BondLength * std::sin(t * waves * std::numbers::pi)));
      }
      out.Waves.push_back(std::move(w));
    }
  }
};

}  // namespace

TDepictLayout DepictLayout(const TCTab& Tab, const TVectorCanvas& Canvas, const TRectF& Box,
                           const TDepictOptions& Options) {
  Builder b(Tab, Canvas, Options);
  return b.build(Box);
}

void DepictPaint(const TDepictLayout& Layout, TVectorCanvas& Canvas) {
  for (const auto& l : Layout.Lines)
    if (l.Kind == dkHighlight) Canvas.Line(l.A, l.B, l.Width, l.Rgb);
  for (const auto& d : Layout.Discs) Canvas.Disc(d.Centre, d.Radius, d.Rgb);
  for (const auto& l : Layout.Lines)
    if (l.Kind != dkHighlight) Canvas.Line(l.A, l.B, l.Width, l.Rgb, l.Kind == dkDashed);
  for (const auto& p : Layout.Polygons) Canvas.Polygon(p.Points, p.Rgb);
  for (const auto& w : Layout.Waves) Canvas.Polyline(w.Points, w.Width, w.Rgb);
  for (const auto& l : Layout.Labels)
    for (const auto& p : l.Pieces) Canvas.Text(p.X, p.Y, p.Text, {Layout.FontFamily, p.Size, false}, p.Rgb);
}

void DepictStructure(const TCTab& Tab, TVectorCanvas& Canvas, const TRectF& Box, const TDepictOptions& Options) {
  DepictPaint(DepictLayout(Tab, Canvas, Box, Options), Canvas);
}

}  // namespace qen
