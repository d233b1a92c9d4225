// Pictures of structures: the display control's painting as PNG, its box drawing as SVG, grid pages.
#include "render/QEN_render.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "host/QEN_graphics.h"
#include "host/qt/QEN_qtcanvas.h"
#include "host/qt/QEN_qtpng.h"
#include "host/qt/QEN_qtvector.h"

namespace qen::render {

namespace {

// Table order is the order ModeNames reports, and each name here is exactly what ModeFromName
// accepts and ModeName returns.
constexpr std::array<std::pair<TCGDispMode, const char*>, 4> kModes = {{
    {dmSkeleton, "skeleton"},
    {dmHeteroOnly, "hetero"},
    {dmAllAtoms, "all"},
    {dmNumbers, "numbers"},
}};

// Same role for styles: the order of StyleNames and the exact names StyleFromName accepts.
constexpr std::array<std::pair<RenderStyle, const char*>, 2> kStyles = {{
    {RenderStyle::Classic, "classic"},
    {RenderStyle::Modern, "modern"},
}};

constexpr std::uint32_t kWhite = 0xFFFFFF;  // the modern style's background

// Lowers ASCII letters byte by byte, so bytes of multibyte UTF-8 characters pass through
// unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The picture with a colour table when it has at most 256 colours (a drawing without antialiasing has a
// handful), otherwise the picture itself. A PNG of one byte per pixel takes a third of the compression work
// of one with three, and the encoder tries no row filters on it.
QImage with_palette(const QImage& image) {
  // Only 32-bit RGB and ARGB pictures are converted; any other format is encoded as it stands.
  if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) return image;
  QImage out(image.size(), QImage::Format_Indexed8);
  QList<QRgb> table;
  QRgb last = 0;
  int last_ix = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = src[x] | 0xFF000000u;
      // A run of equal pixels reuses the last index, so the linear search through the table runs
      // only when the colour changes.
      if (c != last || last_ix < 0) {
        last = c;
        last_ix = static_cast<int>(table.indexOf(c));
        if (last_ix < 0) {
          // A 257th distinct colour, as antialiased drawing easily yields, abandons the conversion
          // and returns the original picture.
          if (table.size() == 256) return image;
          last_ix = static_cast<int>(table.size());
          table.push_back(c);
        }
      }
      dst[x] = static_cast<uchar>(last_ix);
    }
  }
  out.setColorTable(table);
  return out;
}

// PNG bytes of a picture, with a colour table where it fits.
std::vector<std::uint8_t> encode_png(const QImage& image) { return qt::EncodePng(with_palette(image)); }

// Writes bytes to a file, replacing any old content; the result reports whether every byte reached
// the file.
template <typename Bytes>
bool write_file(const std::string& FileName, const Bytes& bytes) {
  // Empty output means nothing was produced, such as an SVG whose Finish failed, so no file is
  // created and false is returned.
  if (bytes.empty()) return false;
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream state after close also reflects errors raised while flushing.
  return static_cast<bool>(out);
}

// Fills a rectangle with a solid brush in the given colour; the brush is left solid afterwards.
void fill_background(TCanvas& c, TColor Colour, const TRect& r) {
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Colour);
  c.FillRect(r);
}

// std::to_chars without a precision gives the shortest text that reads back to the same double,
// e.g. 0.4 gives "0.4"; 64 bytes hold any double.
std::string shortest(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

// A caption fitted into a width: cut at a whole character and ended with "..." when too long.
std::string fit_text(const TCanvas& c, std::string s, std::int32_t width) {
  // Text that already fits is returned unchanged, without the "..." suffix.
  if (c.TextWidth(s) <= width) return s;
  while (!s.empty()) {
    s.pop_back();
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (c.TextWidth(s + "...") <= width) return s + "...";
  }
  // Reached only when even "..." alone is wider than the cell, so nothing is drawn.
  return {};
}

// One font for both measuring the caption strip in CaptionHeight and drawing captions, so the
// strip height matches the text drawn in it.
TFont caption_font() {
  TFont f;
  f.SetName("DejaVu Sans");
  f.SetSize(9);
  f.SetColor(clBlack);
  return f;
}

}  // namespace

// Example: "out/pic.PNG" gives ".png" and so Png; "a.b/file" has its last dot before the last
// slash, so it has no extension.
std::optional<Format> FormatOfFile(std::string_view FileName) {
  const auto dot = FileName.rfind('.');
  const auto slash = FileName.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string ext = lower(FileName.substr(dot));
  if (ext == ".png") return Format::Png;
  if (ext == ".svg") return Format::Svg;
  return std::nullopt;
}

namespace {

// Look-ups in the tables of names above, both ways.
template <typename Value, std::size_t N>
std::optional<Value> value_of(const std::array<std::pair<Value, const char*>, N>& table, std::string_view name) {
  // Names match exactly and case-sensitively, unlike file extensions.
  for (const auto& [value, text] : table)
    if (name == text) return value;
  return std::nullopt;
}

template <typename Value, std::size_t N>
std::string name_of(const std::array<std::pair<Value, const char*>, N>& table, Value value) {
  for (const auto& [v, text] : table)
    if (v == value) return text;
  // A value missing from the table gives "".
  return {};
}

template <typename Value, std::size_t N>
std::vector<std::string> names_of(const std::array<std::pair<Value, const char*>, N>& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.emplace_back(entry.second);
  return names;
}

}  // namespace

std::optional<TCGDispMode> ModeFromName(std::string_view Name) { return value_of(kModes, Name); }
std::string ModeName(TCGDispMode Mode) { return name_of(kModes, Mode); }
const std::vector<std::string>& ModeNames() {
  // Built on first use and kept for the life of the program, so callers may hold the reference.
  static const std::vector<std::string> names = names_of(kModes);
  return names;
}

std::optional<RenderStyle> StyleFromName(std::string_view Name) { return value_of(kStyles, Name); }
std::string StyleName(RenderStyle Style) { return name_of(kStyles, Style); }
const std::vector<std::string>& StyleNames() {
  static const std::vector<std::string> names = names_of(kStyles);
  return names;
}

bool FitsPicture(std::int64_t Width, std::int64_t Height) {
  // The sides are checked first and the && stops early, so the product is at most 32767 squared
  // and cannot overflow int64. 300x200 = 60000 fits; 32767x32767 fails on the pixel count.
  return Width >= 1 && Height >= 1 && Width <= kMaxSide && Height <= kMaxSide && Width * Height <= kMaxPixels;
}

// ---- a display control as it stands ----

void LoadTable(TChemGraph& Control, const TCTab& Tab, bool YUp) {
  // A structure that came without coordinates (from SMILES, say) is laid out in 2-D for the picture; the
  // caller's table keeps its own coordinates.
  if (!YUp && !Tab.CoordsNeedLayout()) {
    // Neither mirroring nor layout is needed, so the table is copied straight in without a
    // temporary.
    Control.Structure->CopyFrom(Tab);
    return;
  }
  // A private copy, so layout and mirroring never reach the caller's table.
  TCTab shown(nullptr);
  shown.CopyFrom(Tab);
  shown.Ensure2DCoords();
  // Atoms are numbered from 1; coordinate 2 is y, negated so a larger y in the file is drawn
  // higher.
  if (YUp)
    for (std::int32_t i = 1; i <= shown.NAtoms(); ++i) shown.SetCoords(i, 2, -shown.GetCoords(i, 2));
  Control.Structure->CopyFrom(shown);
}

std::string Straighten(TChemGraph& Control) {
  double minx, miny, maxx, maxy, cx, cy;
  const double mean = Control.Structure->CalcMolExtents(minx, miny, maxx, maxy, cx, cy);
  // A non-finite mean becomes 0 and is rejected below. Example: mean 1.4 rounds to 1 and is used;
  // mean 0.4 rounds to 0 and is refused.
  const std::int64_t ideal = std::isfinite(mean) ? Round(mean) : 0;
  // The upper bound keeps the value within int32 for the cast passed to OptimizeMolShape.
  if (ideal <= 0 || ideal >= (1 << 30))
    return "cannot straighten: the mean bond length (" + shortest(mean) +
           ") does not round to a usable whole number of coordinate units";
  // The caller's suppression state is saved and restored, so a suppressed control stays suppressed
  // and one that paints paints once when it is let go.
  const bool suppressed = Control.SuppressPaint();
  Control.SetSuppressPaint(true);  // otherwise every move would paint
  Control.OptimizeMolShape(static_cast<std::int32_t>(ideal));
  Control.SetSuppressPaint(suppressed);
  return {};
}

std::vector<std::uint8_t> ControlPng(TChemGraph& Control) {
  // Exactly one painting: a control whose painting is suppressed paints when it is let go.
  if (Control.SuppressPaint())
    Control.SetSuppressPaint(false);
  else
    Control.Paint();
  // The surface is read after the painting above, so the PNG shows the current structure.
  return encode_png(qt::ToQImage(Control.Surface()));
}

// Reads the control's own size, display mode and bond length, so the SVG matches what the control
// paints.
std::string ControlSvg(TChemGraph& Control) {
  const std::int32_t w = Control.Width(), h = Control.Height();
  QByteArray bytes;
  {
    qt::SvgCanvas svg(w, h, &bytes, Control.Structure->StrucName());
    fill_background(svg, Control.ColorBkg(), Rect(0, 0, w, h));
    Control.ShowMoleculeInABox(&svg, Control.DisplayMode(), kMargin, kMargin, w - kMargin, h - kMargin,
                               Control.MaxBondLeng());
    // A failed Finish gives "", which Write then reports as false.
    if (!svg.Finish()) return {};
  }
  return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// ---- pictures of tables ----

Renderer::Renderer(const RenderOptions& Options)
    : FOptions(Options), FControl(std::make_unique<TChemGraph>(nullptr)) {
  TChemGraph& c = *FControl;
  // Suppressed from the start so none of the setters below paints an empty control.
  c.SetSuppressPaint(true);
  // The label font of the classic style, so control PNGs and box-drawn SVGs share their labels.
  c.Font()->SetName("Courier New");  // the label font of the SVG box drawing, so both formats agree
  c.SetWidth(Options.Width);
  c.SetHeight(Options.Height);
  c.SetDispMode(Options.Mode);
  c.SetMaxbondleng(Options.MaxBond);
}

Renderer::~Renderer() = default;

std::string Renderer::Load(const TCTab& Tab) {
  // Cleared first, so a failed load leaves nothing drawable: DrawInCell checks this flag.
  FLoaded = false;
  TChemGraph& c = *FControl;
  // ControlPng releases suppression to paint, so it is set again before each load to avoid a paint
  // per change.
  c.SetSuppressPaint(true);
  LoadTable(c, Tab, FOptions.YUp);
  if (FOptions.Straighten)
    if (std::string why = Straighten(c); !why.empty()) return why;
  FLoaded = true;
  return {};
}

TDepictOptions Renderer::DepictOptions() const {
  TDepictOptions o;
  o.Mode = FOptions.Mode;
  o.HighlightAtoms = FOptions.HighlightAtoms;
  // An empty pattern is skipped; matched atoms are ORed into the bits set in the options, so both
  // sources highlight.
  if (FOptions.HighlightPattern && FOptions.HighlightPattern->NAtoms() > 0)
    o.HighlightAtoms |= MatchedAtoms(*FControl->Structure, *FOptions.HighlightPattern);
  return o;
}

std::vector<std::uint8_t> Renderer::Png() {
  if (FOptions.Style == RenderStyle::Classic) return ControlPng(*FControl);
  // The raster is created once and reused by later PNGs of this renderer.
  if (!FRaster) FRaster = std::make_unique<QImage>();
  // White background unless Transparent asks for an alpha channel.
  qt::RasterVectorCanvas canvas(FRaster.get(), FOptions.Width, FOptions.Height, kWhite, FOptions.Transparent);
  DrawInCell(canvas, 0, 0);
  return canvas.Png();
}

std::string Renderer::Svg() {
  if (FOptions.Style == RenderStyle::Classic) return ControlSvg(*FControl);
  qt::SvgVectorCanvas canvas(FOptions.Width, FOptions.Height, kWhite, FOptions.Transparent,
                             FControl->Structure->StrucName());
  DrawInCell(canvas, 0, 0);
  return canvas.Finish();
}

bool Renderer::Write(const std::string& FileName, Format Type) {
  // Empty output from Png or Svg makes this false without creating a file.
  return Type == Format::Png ? write_file(FileName, Png()) : write_file(FileName, Svg());
}

void Renderer::DrawInCell(TCanvas& Canvas, std::int32_t Left, std::int32_t Top) {
  if (!FLoaded) return;
  // Example: Width 300, Height 200, cell at (0,0) gives the box (8,8)-(292,192); the classic style
  // uses the options' Mode and MaxBond here.
  FControl->ShowMoleculeInABox(&Canvas, FOptions.Mode, Left + kMargin, Top + kMargin,
                               Left + FOptions.Width - kMargin, Top + FOptions.Height - kMargin, FOptions.MaxBond);
}

void Renderer::DrawInCell(TVectorCanvas& Canvas, double Left, double Top) {
  if (!FLoaded) return;
  // The modern depiction gets the whole cell, without the kMargin inset.
  DepictStructure(*FControl->Structure, Canvas, {Left, Top, Left + FOptions.Width, Top + FOptions.Height},
                  DepictOptions());
}

namespace {

// Throws with the reason when the options ask for a picture that cannot be made.
const RenderOptions& checked(const RenderOptions& o) {
  // Checked before the Renderer is built, so callers get std::invalid_argument with the size in
  // the text.
  if (!FitsPicture(o.Width, o.Height))
    throw std::invalid_argument("a picture of " + std::to_string(o.Width) + "x" + std::to_string(o.Height) +
                                " pixels cannot be made (each side 1..32767, at most 67108864 pixels in all)");
  return o;
}

// Turns a failed Load into an exception carrying Load's reason.
Renderer& loaded(Renderer& r, const TCTab& Tab) {
  if (const std::string why = r.Load(Tab); !why.empty()) throw std::invalid_argument(why);
  return r;
}

}  // namespace

std::vector<std::uint8_t> RenderPng(const TCTab& Tab, const RenderOptions& Options) {
  Renderer r(checked(Options));
  return loaded(r, Tab).Png();
}

std::string RenderSvg(const TCTab& Tab, const RenderOptions& Options) {
  Renderer r(checked(Options));
  return loaded(r, Tab).Svg();
}

bool RenderToFile(const TCTab& Tab, const RenderOptions& Options, const std::string& FileName) {
  const auto type = FormatOfFile(FileName);
  // The format is settled before any drawing, so an unknown extension costs no rendering.
  if (!type) throw std::invalid_argument("cannot tell the picture format of '" + FileName + "'; name it .png or .svg");
  Renderer r(checked(Options));
  return loaded(r, Tab).Write(FileName, *type);
}

// ---- grid pages ----

namespace {

// The modern style's caption size: a little larger in larger cells, within 9..16 pixels.
double legend_size(const RenderOptions& Cell) {
  // Example: a 300x200 cell gives round(200*0.06) = 12; a 100x100 cell gives 6, raised to 9.
  return std::clamp(std::round(std::min(Cell.Width, Cell.Height) * 0.06), 9.0, 16.0);
}

}  // namespace

//! The page's canvas: for the classic style a bitmap (PNG) or an SVG canvas writing into bytes; for the modern
//! style an antialiased raster or an SVG document.
class GridPage::Page {
 public:
  Page(const RenderOptions& cell, std::int32_t w, std::int32_t h, Format type, const std::string& title,
       TColor classic_background)
      : type_(type) {
    // Modern canvases take their background themselves (white or transparent), so the fill below
    // is for classic pages only.
    if (cell.Style == RenderStyle::Modern) {
      if (type == Format::Svg)
        vsvg_ = std::make_unique<qt::SvgVectorCanvas>(w, h, kWhite, cell.Transparent, title);
      else
        vraster_ = std::make_unique<qt::RasterVectorCanvas>(w, h, kWhite, cell.Transparent);
      return;
    }
    if (type == Format::Svg) {
      svg_ = std::make_unique<qt::SvgCanvas>(w, h, &bytes_, title);
      canvas_ = svg_.get();
    } else {
      bitmap_ = std::make_unique<TBitmap>(w, h);
      canvas_ = bitmap_->Canvas();
    }
    // A classic page takes the control's background colour, as a classic PNG of one table would
    // show it.
    fill_background(*canvas_, classic_background, Rect(0, 0, w, h));
  }
  //! The classic canvas, or null for a modern page.
  TCanvas* canvas() { return canvas_; }
  //! The modern canvas, or null for a classic page.
  TVectorCanvas* vector() {
    // Both pointers are null on a classic page, which yields null here; Add and AddNotDrawn use
    // this to choose the style.
    return vsvg_ ? static_cast<TVectorCanvas*>(vsvg_.get()) : static_cast<TVectorCanvas*>(vraster_.get());
  }
  Format type() const { return type_; }
  bool finished() const { return finished_; }

  std::vector<std::uint8_t> png() {
    // Called on an SVG page this gives empty bytes and leaves the page open.
    if (type_ != Format::Png) return {};
    finished_ = true;
    return vraster_ ? vraster_->Png() : encode_png(qt::ToQImage(*bitmap_));
  }
  std::string svg() {
    if (type_ != Format::Svg) return {};
    // The document is built once and kept, so later calls return the same text.
    if (!finished_) {
      finished_ = true;
      if (vsvg_) {
        document_ = vsvg_->Finish();
      } else if (svg_->Finish()) {
        document_.assign(bytes_.constData(), static_cast<std::size_t>(bytes_.size()));
      }
    }
    return document_;
  }

 private:
  Format type_;
  QByteArray bytes_;
  std::string document_;
  std::unique_ptr<qt::SvgCanvas> svg_;
  std::unique_ptr<TBitmap> bitmap_;
  TCanvas* canvas_ = nullptr;
  std::unique_ptr<qt::SvgVectorCanvas> vsvg_;
  std::unique_ptr<qt::RasterVectorCanvas> vraster_;
  bool finished_ = false;
};

std::int32_t GridPage::CaptionHeight(const RenderOptions& Cell) {
  // Example: legend size 12 gives lround(20.4) = 20 pixels.
  if (Cell.Style == RenderStyle::Modern) return static_cast<std::int32_t>(std::lround(legend_size(Cell) * 1.7));
  const TFont font = caption_font();
  // A 1x1 bitmap serves only to measure the caption font; the strip is the height of "Ag" plus 4
  // pixels.
  TBitmap probe(1, 1);
  probe.Canvas()->SetFont(&font);
  return probe.Canvas()->TextHeight("Ag") + 4;
}

std::int64_t GridPage::PageWidth(const RenderOptions& Cell, std::int32_t Columns) {
  // Computed in 64 bits so large grids cannot overflow before FitsPicture checks them.
  return std::int64_t{Columns} * Cell.Width;
}

std::int64_t GridPage::PageHeight(const RenderOptions& Cell, std::int32_t Rows) {
  // Each row is a cell plus its caption strip; e.g. cells of 200 with a 20-pixel strip, 3 rows
  // give 660.
  return std::int64_t{Rows} * (std::int64_t{Cell.Height} + CaptionHeight(Cell));
}

bool GridPage::PageFits(const RenderOptions& Cell, std::int32_t Columns, std::int32_t Rows) {
  // The cell must also fit by itself, so each Renderer's picture of one cell can be made.
  return Columns >= 1 && Rows >= 1 && FitsPicture(Cell.Width, Cell.Height) &&
         FitsPicture(PageWidth(Cell, Columns), PageHeight(Cell, Rows));
}

GridPage::GridPage(const RenderOptions& Cell, std::int32_t Columns, std::int32_t Rows, Format Type,
                   const std::string& Title)
    : FCell(Cell), FColumns(Columns), FRows(Rows), FCaptionHeight(CaptionHeight(Cell)), FRenderer(Cell) {
  if (!PageFits(Cell, Columns, Rows))
    throw std::invalid_argument("a grid page of " + std::to_string(PageWidth(Cell, Columns)) + "x" +
                                std::to_string(PageHeight(Cell, Rows)) +
                                " pixels is too large (at most 32767 a side and 67108864 pixels in all)");
  // PageFits has bounded each side to 32767, so the casts keep the value.
  const auto w = static_cast<std::int32_t>(PageWidth(Cell, Columns));
  const auto h = static_cast<std::int32_t>(PageHeight(Cell, Rows));
  FPage = std::make_unique<Page>(Cell, w, h, Type, Title, FRenderer.Control().ColorBkg());
}

GridPage::~GridPage() = default;

namespace {

// One line of text centred in a cell's width, in the caption strip of height strip_h that starts at y, in the
// modern style's caption font; cut and ended with "..." when wider than the cell.
void vector_caption(TVectorCanvas& v, const RenderOptions& cell, std::int32_t strip_h, std::int32_t x0,
                    std::int32_t y, const std::string& text, std::uint32_t rgb) {
  const TVectorFont font{"Liberation Sans", legend_size(cell), false};
  std::string t = text;
  // Leaves 4 pixels free on each side of the caption.
  const double room = cell.Width - 8;
  if (v.TextAdvance(t, font) > room) {
    // Drops one character at a time; continuation bytes (10xxxxxx) are removed too, so a multibyte
    // UTF-8 character goes whole.
    while (!t.empty() && v.TextAdvance(t + "...", font) > room) {
      t.pop_back();
      while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
    }
    t += "...";
  }
  const TFontMetricsF m = v.FontMetrics(font);
  // Centres the text's ascent and descent in the strip: a strip of 20 with ascent 11 and descent 3
  // puts the baseline at y + 14.
  const double base = y + (strip_h + m.Ascent - m.Descent) / 2;
  v.Text(x0 + (cell.Width - v.TextAdvance(t, font)) / 2, base, t, font, rgb);
}

// The classic cell's grey outline and its caption beneath.
void classic_caption(TCanvas& page, const RenderOptions& cell, std::int32_t strip_h, std::int32_t x0,
                     std::int32_t y0, const std::string& caption) {
  const std::int32_t w = cell.Width, h = cell.Height;
  page.Pen()->SetColor(clGray);
  page.Pen()->SetStyle(psSolid);
  page.Brush()->SetStyle(bsClear);
  // The outline covers the cell and its caption strip together.
  page.Rectangle(x0, y0, x0 + w, y0 + h + strip_h);
  const TFont font = caption_font();
  page.SetFont(&font);
  const std::string label = fit_text(page, caption, w - 8);
  // One pixel below the cell, centred in its width.
  page.TextOut(x0 + (w - page.TextWidth(label)) / 2, y0 + h + 1, label);
}

}  // namespace

std::string GridPage::Add(const TCTab& Tab, const std::string& Caption) {
  // A full page is reported before a finished one; a failed load returns before any drawing, so
  // FPlaced is unchanged.
  if (Full()) return "the page is full";
  if (FPage->finished()) return "the page is finished";
  if (std::string why = FRenderer.Load(Tab); !why.empty()) return why;
  // Cells fill row by row: with 3 columns, 300x200 cells and a 20-pixel strip, the fifth cell
  // (FPlaced 4) is at x0 300, y0 220.
  const std::int32_t x0 = (FPlaced % FColumns) * FCell.Width;
  const std::int32_t y0 = (FPlaced / FColumns) * (FCell.Height + FCaptionHeight);
  // A non-null vector canvas means a modern page.
  if (TVectorCanvas* v = FPage->vector()) {
    FRenderer.DrawInCell(*v, x0, y0);
    vector_caption(*v, FCell, FCaptionHeight, x0, y0 + FCell.Height, Caption, 0x000000);
  } else {
    FRenderer.DrawInCell(*FPage->canvas(), x0, y0);
    classic_caption(*FPage->canvas(), FCell, FCaptionHeight, x0, y0, Caption);
  }
  ++FPlaced;
  return {};
}

bool GridPage::AddNotDrawn(const std::string& Caption, const std::string& Why) {
  // A finished page takes no more notes, even with free cells.
  if (Full() || FPage->finished()) return false;
  const std::int32_t w = FCell.Width, h = FCell.Height;
  const std::int32_t x0 = (FPlaced % FColumns) * w, y0 = (FPlaced / FColumns) * (h + FCaptionHeight);
  if (TVectorCanvas* v = FPage->vector()) {
    // The note takes two strips in grey: "not drawn:" in the strip ending at the cell's middle,
    // the reason in the strip starting there.
    vector_caption(*v, FCell, FCaptionHeight, x0, y0 + h / 2 - FCaptionHeight, "not drawn:", 0x909090);
    vector_caption(*v, FCell, FCaptionHeight, x0, y0 + h / 2, Why, 0x909090);
    vector_caption(*v, FCell, FCaptionHeight, x0, y0 + h, Caption, 0x000000);
  } else {
    TCanvas& page = *FPage->canvas();
    const TFont font = caption_font();
    page.SetFont(&font);
    page.Font()->SetColor(clGray);
    // Classic pages put note and reason on one line at the cell's middle, cut to the cell's width.
    const std::string t = fit_text(page, "not drawn: " + Why, w - 8);
    page.TextOut(x0 + (w - page.TextWidth(t)) / 2, y0 + h / 2, t);
    page.Font()->SetColor(clBlack);
    classic_caption(page, FCell, FCaptionHeight, x0, y0, Caption);
  }
  ++FPlaced;
  return true;
}

// On an SVG page this returns empty bytes; on a PNG page it finishes the page.
std::vector<std::uint8_t> GridPage::Png() { return FPage->png(); }

std::string GridPage::Svg() { return FPage->svg(); }

bool GridPage::Write(const std::string& FileName) {
  // Writes in the construction format; an empty result is reported as false.
  return FPage->type() == Format::Png ? write_file(FileName, Png()) : write_file(FileName, Svg());
}

}  // namespace qen::render
