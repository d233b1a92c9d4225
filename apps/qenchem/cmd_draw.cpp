// qenchem draw: pictures of structures, one record to a PNG or SVG, every record (or a range) into a folder,
// or pages of records in a grid with their names beneath.
//
// Two styles. The modern one (the default) is the library's depiction (chemgrph/QEN_Depict.h) on an
// antialiased raster or an SVG document: the structure fills the picture, labels in element colours with
// subscripts and superscripts, white or transparent background. The classic one is the structure display
// control's own painting: a PNG is the control's picture (background and frame included), an SVG the same
// drawing sent into the box (8, 8, W - 8, H - 8) of an SVG canvas over the control's background colour (the
// box has the size and centre of the area the control fits a structure into, so both formats put every bond on
// the same pixels), both with the label font "Courier New".
//
// Files give y growing upwards, while the control draws a larger y lower; the control's own copy of each
// record is therefore mirrored before drawing (--y-down draws the table as stored). Records are loaded with
// painting suppressed, so each one is painted once, when it is complete.

#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/structure_input.h"
#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/QEN_Depict.h"
#include "host/qt/QEN_qtcanvas.h"
#include "host/qt/QEN_qthost.h"
#include "host/qt/QEN_qtvector.h"

namespace qenchem {
namespace {

namespace fs = std::filesystem;

// The largest picture a bitmap can hold: 32767 pixels on a side, 2^26 pixels in all.
constexpr long long kMaxSide = 32767;
constexpr long long kMaxPixels = 1LL << 26;
constexpr int kMargin = 8;  // the control keeps this many pixels free on each side of a structure

struct DrawOptions {
  std::string file;
  std::string out;
  std::string format;
  std::string mode = "hetero";
  std::string size = "300x200";
  std::string to;
  std::string records;
  std::string grid;
  std::string style = "modern";
  std::string highlight;
  int record = 1;
  int max_bond = 30;
  bool all = false;
  bool straighten = false;
  bool y_down = false;
  bool transparent = false;
};

enum class Picture { png, svg };

qen::TCGDispMode mode_of(const std::string& name) {
  if (name == "skeleton") return qen::dmSkeleton;
  if (name == "all") return qen::dmAllAtoms;
  if (name == "numbers") return qen::dmNumbers;
  return qen::dmHeteroOnly;
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "300x200" into width and height, each 1..32767.
std::pair<int, int> parse_pair(const std::string& text, const char* what, long long max_each) {
  const auto x = lower(text).find('x');
  long long a = 0, b = 0;
  std::size_t used_a = 0, used_b = 0;
  try {
    if (x != std::string::npos) {
      a = std::stoll(text.substr(0, x), &used_a);
      b = std::stoll(text.substr(x + 1), &used_b);
    }
  } catch (const std::exception&) {
    used_a = 0;
  }
  if (x == std::string::npos || used_a != x || used_b != text.size() - x - 1 || used_a == 0 || used_b == 0)
    throw UsageError(std::string("--") + what + " '" + text + "' is not of the form " +
                     (what == std::string("grid") ? "CxR (columns x rows)" : "WxH (width x height in pixels)"));
  if (a < 1 || b < 1 || a > max_each || b > max_each)
    throw UsageError(std::string("--") + what + " '" + text + "': each side must lie in 1.." + std::to_string(max_each));
  return {static_cast<int>(a), static_cast<int>(b)};
}

void check_picture_size(long long w, long long h, const std::string& what) {
  if (w > kMaxSide || h > kMaxSide || w * h > kMaxPixels)
    throw UsageError(what + " of " + std::to_string(w) + "x" + std::to_string(h) +
                     " pixels is too large (at most 32767 a side and 67108864 pixels in all)");
}

// The range "A-B", "A-" (to the end) or "A" into first and last record (last 0: to the end).
std::pair<int, int> parse_range(const std::string& text) {
  const auto dash = text.find('-');
  auto number = [&](const std::string& s) -> long long {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9) return -1;
    return std::stoll(s);
  };
  const long long a = number(text.substr(0, dash));
  const long long b = dash == std::string::npos ? a : dash + 1 == text.size() ? 0 : number(text.substr(dash + 1));
  if (a < 1 || b < 0 || (b != 0 && b < a))
    throw UsageError("--records '" + text + "' is not a range A-B of record numbers with 1 <= A <= B (or A-, to the end)");
  return {static_cast<int>(a), static_cast<int>(b)};
}

Picture picture_of(const std::string& name) {
  const std::string ext = lower(fs::path(name).extension().string());
  if (ext == ".png") return Picture::png;
  if (ext == ".svg") return Picture::svg;
  throw UsageError("cannot tell the picture format of '" + name + "'; name it .png or .svg");
}

// Writes bytes (an SVG document) to the file f writes to.
void write_bytes(const OutputFile& f, const QByteArray& bytes, const std::string& shown_as) {
  std::ofstream out(f.path(), std::ios::binary);
  out.write(bytes.constData(), bytes.size());
  out.close();
  if (!out) throw InputError("cannot write '" + shown(shown_as) + "'");
}

// The picture with a colour table when it has at most 256 colours (a drawing without antialiasing has a
// handful), otherwise the picture itself. A PNG of one byte per pixel takes a third of the compression
// work of one with three, and the encoder tries no row filters on it.
QImage with_palette(const QImage& image) {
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
      if (c != last || last_ix < 0) {
        last = c;
        last_ix = static_cast<int>(table.indexOf(c));
        if (last_ix < 0) {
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

// Writes a picture as PNG, with a colour table where it fits and zlib's fastest level: these line drawings
// pack nearly as small as with the default level, in a fraction of the time, and in a batch the encoding is
// most of the work.
void save_png_file(const QImage& image, const OutputFile& f, const std::string& shown_as) {
  QImageWriter writer(QString::fromStdString(f.path()), "png");
  writer.setQuality(80);  // Qt's PNG writer maps quality 80 to zlib level 1
  if (!writer.write(with_palette(image))) throw InputError("cannot write '" + shown(shown_as) + "'");
}

// The control every record is drawn with, and how it is drawn.
class Drawer {
 public:
  Drawer(const DrawOptions& opt, int width, int height)
      : opt_(opt), mode_(mode_of(opt.mode)), width_(width), height_(height), ctl_(nullptr),
        modern_(opt.style != "classic"), pattern_(nullptr) {
    if (!opt.highlight.empty()) read_highlight(opt.highlight);
    ctl_.SetSuppressPaint(true);
    ctl_.Font()->SetName("Courier New");  // the label font of the SVG box drawing, so both formats agree
    ctl_.SetWidth(width);
    ctl_.SetHeight(height);
    ctl_.SetDispMode(mode_);
    ctl_.SetMaxbondleng(opt.max_bond);
  }

  qen::TChemGraph& control() { return ctl_; }

  // Loads a record into the control without painting. Returns an empty text, or why it cannot be drawn.
  std::string load(const qen::TCTab& tab) {
    ctl_.SetSuppressPaint(true);
    qen::TCTab& s = *ctl_.Structure;
    s.CopyFrom(tab);
    if (!opt_.y_down)
      for (int i = 1; i <= s.NAtoms(); ++i) s.SetCoords(i, 2, -s.GetCoords(i, 2));
    if (opt_.straighten) {
      double minx, miny, maxx, maxy, cx, cy;
      const double mean = s.CalcMolExtents(minx, miny, maxx, maxy, cx, cy);
      const std::int64_t ideal = std::isfinite(mean) ? qen::Round(mean) : 0;
      if (ideal <= 0 || ideal >= (1 << 30))
        return "cannot straighten: the mean bond length (" + format_double(mean) +
               ") does not round to a usable whole number of coordinate units";
      ctl_.OptimizeMolShape(static_cast<std::int32_t>(ideal));
    }
    return {};
  }

  bool modern() const { return modern_; }

  // How the modern style draws the loaded record: labels by mode, matches of the pattern highlighted.
  qen::TDepictOptions depict_options() const {
    qen::TDepictOptions o;
    o.Mode = mode_;
    if (pattern_.NAtoms() > 0) o.HighlightAtoms = qen::MatchedAtoms(*ctl_.Structure, pattern_);
    return o;
  }

  // The loaded record in the modern style into the box of a vector canvas.
  void depict(qen::TVectorCanvas& c, const qen::TRectF& box) {
    qen::DepictStructure(*ctl_.Structure, c, box, depict_options());
  }

  // The control's own painting of the loaded record, saved as a PNG.
  void save_png(OutputFile& f, const std::string& out) {
    if (modern_) {
      qen::qt::RasterVectorCanvas canvas(width_, height_, 0xFFFFFF, opt_.transparent);
      depict(canvas, {0, 0, static_cast<double>(width_), static_cast<double>(height_)});
      write_bytes(f, canvas.Png(), out);
      f.commit();
      return;
    }
    ctl_.SetSuppressPaint(false);  // paints once
    save_png_file(qen::qt::ToQImage(ctl_.Surface()), f, out);
    f.commit();
  }

  // The loaded record drawn into the box of an SVG canvas over the control's background.
  void save_svg(OutputFile& f, const std::string& out) {
    if (modern_) {
      qen::qt::SvgVectorCanvas canvas(width_, height_, 0xFFFFFF, opt_.transparent, ctl_.Structure->StrucName());
      depict(canvas, {0, 0, static_cast<double>(width_), static_cast<double>(height_)});
      const std::string doc = canvas.Finish();
      write_bytes(f, QByteArray::fromStdString(doc), out);
      f.commit();
      return;
    }
    QByteArray bytes;
    {
      qen::qt::SvgCanvas svg(width_, height_, &bytes, ctl_.Structure->StrucName());
      fill(svg, qen::Rect(0, 0, width_, height_));
      ctl_.ShowMoleculeInABox(&svg, mode_, kMargin, kMargin, width_ - kMargin, height_ - kMargin, opt_.max_bond);
      if (!svg.Finish()) throw InputError("cannot write '" + shown(out) + "'");
    }
    write_bytes(f, bytes, out);
    f.commit();
  }

  //! Writes the loaded record through f (named out in messages) and moves it into place.
  void save(OutputFile& f, const std::string& out, Picture type) {
    type == Picture::png ? save_png(f, out) : save_svg(f, out);
  }

  void fill(qen::TCanvas& c, const qen::TRect& r) {
    c.Brush()->SetStyle(qen::bsSolid);
    c.Brush()->SetColor(ctl_.ColorBkg());
    c.FillRect(r);
  }

  qen::TCGDispMode mode() const { return mode_; }
  int max_bond() const { return opt_.max_bond; }

 private:
  // The structure whose matches are highlighted: the first record of a structure file.
  void read_highlight(const std::string& file) {
    qen::StructureReader input = open_structures(file, "");
    qen::StructRecord rec;
    const std::string name = "--highlight " + shown(file);
    if (!input.next(pattern_, rec)) throw InputError(name + ": no structure in the file");
    if (rec.rejected) throw InputError(name + ": " + rec.error);
    if (pattern_.NAtoms() == 0) throw InputError(name + ": the pattern has no atoms");
  }

  const DrawOptions& opt_;
  qen::TCGDispMode mode_;
  int width_, height_;
  qen::TChemGraph ctl_;
  bool modern_;
  qen::TCTab pattern_;
};

// Counts what a batch skipped and reports each skip on stderr.
struct Skips {
  int count = 0;
  void report(int index, const std::string& why) {
    std::cerr << "qenchem: record " << index << ": " << why << "; skipped\n";
    ++count;
  }
};

// One record from the input, loaded into the drawer; false (with the reason reported) when it cannot be drawn.
bool take(Drawer& d, const qen::TCTab& tab, const qen::StructRecord& rec, Skips& skips) {
  if (rec.rejected) {
    skips.report(rec.index, rec.error);
    return false;
  }
  if (const std::string why = d.load(tab); !why.empty()) {
    skips.report(rec.index, why);
    return false;
  }
  if (!rec.ok) std::cerr << "qenchem: warning: record " << rec.index << ": " << rec.error << "; drawn as read\n";
  return true;
}

// Refuses, before any record is read, an output file whose folder is missing or cannot be written to.
std::string count_text(int n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

int draw_one(const DrawOptions& opt, OutputFile& out, Picture type, int w, int h) {
  qen::StructureReader input = open_structures(opt.file, opt.format);
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  bool found = false;
  int seen = 0;  // rec is reset when the input ends, so the count is kept here
  while (input.next(tab, rec)) {
    seen = rec.index;
    if (rec.index == opt.record) {
      found = true;
      break;
    }
  }
  if (!found)
    throw InputError("'" + shown(opt.file) + "' has " + count_text(seen) + ", not " + std::to_string(opt.record));
  const std::string where = "record " + std::to_string(opt.record) + " of '" + opt.file + "'";
  if (rec.rejected) throw InputError(where + ": " + rec.error);
  Drawer d(opt, w, h);
  if (const std::string why = d.load(tab); !why.empty()) throw InputError(where + ": " + why);
  d.save(out, opt.out, type);
  if (!rec.ok) std::cerr << "qenchem: warning: " << where << ": " << rec.error << "; drawn as read\n";
  return 0;
}

// --all and --records: one file per record in the folder OUT, named by the record index.
int draw_many(const DrawOptions& opt, Picture type, int w, int h, int first, int last) {
  qen::StructureReader input = open_structures(opt.file, opt.format);
  ProgressBar progress(input);
  Drawer d(opt, w, h);
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  Skips skips;
  const fs::path folder(opt.out);
  bool made = false;
  int seen = 0;
  const char* ext = type == Picture::png ? ".png" : ".svg";
  while (input.next(tab, rec)) {
    seen = rec.index;
    progress.update(rec.index);
    if (rec.index < first) continue;
    if (!take(d, tab, rec, skips)) {
      if (last != 0 && rec.index >= last) break;
      continue;
    }
    if (!made) {  // made only when there is something to put in it
      std::error_code ec;
      fs::create_directories(folder, ec);
      if (!fs::is_directory(folder)) throw InputError("cannot make the folder '" + opt.out + "'");
      made = true;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%06d%s", rec.index, ext);
    const std::string path = (folder / name).string();
    OutputFile out(path, {opt.file}, "picture");
    d.save(out, path, type);
    if (last != 0 && rec.index >= last) break;
  }
  if (seen < first)
    throw InputError("'" + opt.file + "' has " + count_text(seen) + ", none from record " + std::to_string(first) + " on");
  if (last != 0 && seen < last) {
    std::cerr << "qenchem: '" << opt.file << "' has " << count_text(seen) << ", not " << last << "\n";
    return 1;
  }
  return skips.count != 0 ? 1 : 0;
}

// A name fitted into a width: cut and ended with "..." when too long.
std::string fit_text(const qen::TCanvas& c, std::string s, int width) {
  if (c.TextWidth(s) <= width) return s;
  while (!s.empty()) {
    s.pop_back();
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();  // whole characters
    if (c.TextWidth(s + "...") <= width) return s + "...";
  }
  return {};
}

// The file of page `page` (1-based) of a grid: OUT itself when the records fill one page, else OUT's name with
// "-001", "-002", ... before the extension.
std::string page_path(const std::string& out, int page, bool numbered) {
  if (!numbered) return out;
  const fs::path p(out);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%03d", page);
  return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

// One grid page being drawn, in either style.
class GridPage {
 public:
  GridPage(Drawer& d, Picture type, int w, int h, int cols, int rows, const std::string& title, bool transparent)
      : d_(d), type_(type), w_(w), h_(h), cols_(cols) {
    name_font_.SetName("DejaVu Sans");
    name_font_.SetSize(9);
    name_font_.SetColor(qen::clBlack);
    if (d.modern()) {
      name_h_ = static_cast<int>(std::lround(legend_size() * 1.7));
    } else {
      qen::TBitmap probe(1, 1);
      probe.Canvas()->SetFont(&name_font_);
      name_h_ = probe.Canvas()->TextHeight("Ag") + 4;
    }
    pw_ = cols * w;
    ph_ = rows * (h + name_h_);
    check_picture_size(pw_, ph_, "a grid page");
    if (d.modern()) {
      if (type == Picture::svg)
        vsvg_ = std::make_unique<qen::qt::SvgVectorCanvas>(pw_, ph_, 0xFFFFFF, transparent, title);
      else
        vraster_ = std::make_unique<qen::qt::RasterVectorCanvas>(pw_, ph_, 0xFFFFFF, transparent);
    } else if (type == Picture::svg) {
      svg_ = std::make_unique<qen::qt::SvgCanvas>(pw_, ph_, &bytes_, title);
      page_ = svg_.get();
    } else {
      bitmap_ = std::make_unique<qen::TBitmap>(pw_, ph_);
      page_ = bitmap_->Canvas();
    }
    if (page_) d.fill(*page_, qen::Rect(0, 0, pw_, ph_));
  }

  // The loaded record in cell `slot` with its legend beneath.
  void structure(int slot, const std::string& legend) {
    const int x0 = (slot % cols_) * w_, y0 = (slot / cols_) * (h_ + name_h_);
    if (qen::TVectorCanvas* v = vector()) {
      d_.depict(*v, {double(x0), double(y0), double(x0 + w_), double(y0 + h_)});
      text_line(x0, y0 + h_, legend, 0x000000);
      return;
    }
    d_.control().ShowMoleculeInABox(page_, d_.mode(), x0 + kMargin, y0 + kMargin, x0 + w_ - kMargin,
                                    y0 + h_ - kMargin, d_.max_bond());
    classic_cell(x0, y0, legend);
  }

  // A cell for a record that could not be drawn, saying why.
  void skipped(int slot, const std::string& legend, const std::string& why) {
    const int x0 = (slot % cols_) * w_, y0 = (slot / cols_) * (h_ + name_h_);
    if (vector()) {
      text_line(x0, y0 + h_ / 2 - name_h_, "not drawn:", 0x909090);
      text_line(x0, y0 + h_ / 2, why, 0x909090);
      text_line(x0, y0 + h_, legend, 0x000000);
      return;
    }
    page_->SetFont(&name_font_);
    page_->Font()->SetColor(qen::clGray);
    const std::string t = fit_text(*page_, "not drawn: " + why, w_ - 8);
    page_->TextOut(x0 + (w_ - page_->TextWidth(t)) / 2, y0 + h_ / 2, t);
    page_->Font()->SetColor(qen::clBlack);
    classic_cell(x0, y0, legend);
  }

  void save(const std::string& path, const std::vector<std::string>& inputs) {
    OutputFile f(path, inputs, "picture");
    if (vsvg_) {
      write_bytes(f, QByteArray::fromStdString(vsvg_->Finish()), path);
    } else if (vraster_) {
      write_bytes(f, vraster_->Png(), path);
    } else if (type_ == Picture::svg) {
      if (!svg_->Finish()) throw InputError("cannot write '" + shown(path) + "'");
      write_bytes(f, bytes_, path);
    } else {
      save_png_file(qen::qt::ToQImage(*bitmap_), f, path);
    }
    f.commit();
  }

 private:
  qen::TVectorCanvas* vector() const {
    return vsvg_ ? static_cast<qen::TVectorCanvas*>(vsvg_.get()) : vraster_.get();
  }
  double legend_size() const { return std::clamp(std::round(std::min(w_, h_) * 0.06), 9.0, 16.0); }

  // One line of text centred in the cell's width, in the legend strip that starts at y.
  void text_line(int x0, int y, const std::string& text, std::uint32_t rgb) {
    qen::TVectorCanvas* v = vector();
    const qen::TVectorFont font{"Liberation Sans", legend_size(), false};
    std::string t = text;
    const double room = w_ - 8;
    if (v->TextAdvance(t, font) > room) {
      while (!t.empty() && v->TextAdvance(t + "...", font) > room) {
        t.pop_back();
        while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0x80) t.pop_back();
      }
      t += "...";
    }
    const auto m = v->FontMetrics(font);
    const double base = y + (name_h_ + m.Ascent - m.Descent) / 2;
    v->Text(x0 + (w_ - v->TextAdvance(t, font)) / 2, base, t, font, rgb);
  }

  void classic_cell(int x0, int y0, const std::string& legend) {
    page_->Pen()->SetColor(qen::clGray);
    page_->Pen()->SetStyle(qen::psSolid);
    page_->Brush()->SetStyle(qen::bsClear);
    page_->Rectangle(x0, y0, x0 + w_, y0 + h_ + name_h_);
    page_->SetFont(&name_font_);
    const std::string label = fit_text(*page_, legend, w_ - 8);
    page_->TextOut(x0 + (w_ - page_->TextWidth(label)) / 2, y0 + h_ + 1, label);
  }

  Drawer& d_;
  Picture type_;
  int w_, h_, cols_;
  int name_h_ = 0, pw_ = 0, ph_ = 0;
  qen::TFont name_font_;
  QByteArray bytes_;
  std::unique_ptr<qen::qt::SvgCanvas> svg_;
  std::unique_ptr<qen::TBitmap> bitmap_;
  qen::TCanvas* page_ = nullptr;
  std::unique_ptr<qen::qt::SvgVectorCanvas> vsvg_;
  std::unique_ptr<qen::qt::RasterVectorCanvas> vraster_;
};

// --grid: pages of C x R cells, each a structure with its name beneath. Records that do not fit one page go on
// further pages (OUT-001.png, OUT-002.png, ...); a record that cannot be drawn gets a cell that says why.
int draw_grid(const DrawOptions& opt, Picture type, int w, int h, int cols, int rows, int first, int last) {
  qen::StructureReader input = open_structures(opt.file, opt.format);
  ProgressBar progress(input);
  Drawer d(opt, w, h);
  const int cells = cols * rows;
  const std::string title = fs::path(opt.file).filename().string();
  // A probe page refuses a page too large before anything is read.
  { GridPage probe(d, type, w, h, cols, 1, title, opt.transparent); }

  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  Skips skips;
  std::unique_ptr<GridPage> page;
  int placed = 0, pages = 0, seen = 0;
  bool numbered = false;
  auto finish_page = [&](bool more) {
    if (!page) return;
    if (pages == 0) numbered = more;
    ++pages;
    page->save(page_path(opt.out, pages, numbered), {opt.file});
    page.reset();
    placed = 0;
  };
  while (input.next(tab, rec)) {
    seen = rec.index;
    progress.update(rec.index);
    if (rec.index < first) continue;
    if (last != 0 && rec.index > last) break;
    if (placed == cells) finish_page(true);
    if (!page) page = std::make_unique<GridPage>(d, type, w, h, cols, rows, title, opt.transparent);
    const std::string& n = tab.StrucName();
    const std::string legend = n.empty() ? "#" + std::to_string(rec.index) : n;
    std::string why;
    if (rec.rejected) why = rec.error;
    else if (std::string w2 = d.load(tab); !w2.empty()) why = w2;
    if (!why.empty()) {
      skips.report(rec.index, why);
      page->skipped(placed++, "#" + std::to_string(rec.index), why);
      continue;
    }
    if (!rec.ok) std::cerr << "qenchem: warning: record " << rec.index << ": " << rec.error << "; drawn as read\n";
    page->structure(placed++, legend);
  }
  if (seen < first)
    throw InputError("'" + opt.file + "' has " + count_text(seen) + ", none from record " + std::to_string(first) + " on");
  finish_page(false);
  if (last != 0 && seen < last) {
    std::cerr << "qenchem: '" << opt.file << "' has " << count_text(seen) << ", not " << last << "\n";
    return 1;
  }
  return skips.count != 0 ? 1 : 0;
}

int run_draw(const DrawOptions& opt) {
  if (opt.style == "classic" && !opt.highlight.empty())
    throw UsageError("--highlight colours matches in the modern style; it cannot be used with --style classic");
  if (opt.style == "classic" && opt.transparent)
    throw UsageError("--transparent is a choice of the modern style; the classic picture has the control's background");
  const auto [w, h] = parse_pair(opt.size, "size", kMaxSide);
  check_picture_size(w, h, "a picture");
  const bool batch = opt.all || !opt.records.empty();
  const auto [first, last] = opt.records.empty() ? std::pair{1, 0} : parse_range(opt.records);
  if (!opt.to.empty() && !batch) throw UsageError("--to chooses the picture format of --all and --records; name OUT .png or .svg instead");
  if (!opt.grid.empty()) {
    const auto [cols, rows] = parse_pair(opt.grid, "grid", 1000);
    const Picture type = picture_of(opt.out);
    { OutputFile out(opt.out, {opt.file}, "picture"); }  // refuses the input file before anything is read
    const qen::qt::HeadlessApp app;
    return draw_grid(opt, type, w, h, cols, rows, first, last);
  }
  if (batch) {
    if (fs::exists(opt.out) && !fs::is_directory(opt.out))
      throw UsageError("'" + shown(opt.out) + "' is not a folder; --all and --records write one file per record into a folder");
    const Picture type = opt.to == "svg" ? Picture::svg : Picture::png;
    const qen::qt::HeadlessApp app;
    return draw_many(opt, type, w, h, first, last);
  }
  const Picture type = picture_of(opt.out);
  OutputFile out(opt.out, {opt.file}, "picture");  // refuses the input file before anything is read
  const qen::qt::HeadlessApp app;
  return draw_one(opt, out, type, w, h);
}

}  // namespace

void setup_draw(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<DrawOptions>();
  auto* cmd = app.add_subcommand("draw", "Draw structures to PNG or SVG: one record, every record into a folder, or a grid page");
  cmd->add_option("FILE", opt->file, "structure file; - reads standard input")->required();
  cmd->add_option("-o,--output", opt->out,
                  "picture to write (.png or .svg); with --all or --records a folder for 000001.png, ...")
      ->required();
  cmd->add_option("--format", opt->format, "input format; default: from the extension, else from the content")
      ->check(CLI::IsMember(qen::StructFormatNames()));
  auto* record = cmd->add_option("--record", opt->record, "which record to draw (1 = the first)")->check(CLI::PositiveNumber);
  cmd->add_option("--mode", opt->mode, "labels: skeleton (charged and lone atoms), hetero (also every atom but C), all, numbers")
      ->check(CLI::IsMember({"skeleton", "hetero", "all", "numbers"}))
      ->capture_default_str();
  cmd->add_option("--size", opt->size, "picture size WxH in pixels (with --grid: the size of one cell)")->capture_default_str();
  cmd->add_option("--max-bond", opt->max_bond, "classic style: longest mean bond length in pixels; 0: no limit, the structure fills the picture")
      ->capture_default_str();
  cmd->add_flag("--straighten", opt->straighten, "straighten the drawing first (random moves towards even bond lengths and angles)");
  cmd->add_flag("--y-down", opt->y_down, "draw the coordinates as stored, a larger y lower (default: y up, as files mean it)");
  auto* all = cmd->add_flag("--all", opt->all, "draw every record into the folder OUT");
  auto* records = cmd->add_option("--records", opt->records, "draw records A to B (A-B, or A- to the end) into the folder OUT");
  auto* grid = cmd->add_option("--grid", opt->grid,
                               "pages of C x R records with their names beneath (CxR); when the records need more "
                               "than one page, OUT-001.png, OUT-002.png, ... (or .svg) are written instead of OUT");
  cmd->add_option("--style", opt->style,
                  "modern: element colours, antialiased lines, the structure filling the picture; classic: the "
                  "display control's own painting")
      ->check(CLI::IsMember({"modern", "classic"}))
      ->capture_default_str();
  cmd->add_option("--highlight", opt->highlight,
                  "structure file whose every match in the drawn structure is coloured (modern style)");
  cmd->add_flag("--transparent", opt->transparent, "transparent background instead of white (modern style)");
  cmd->add_option("--to", opt->to, "picture format of --all and --records (default png)")->check(CLI::IsMember({"png", "svg"}));
  all->excludes(records)->excludes(grid)->excludes(record);
  record->excludes(records)->excludes(grid);
  cmd->callback([opt, &run] { run = [opt] { return run_draw(*opt); }; });
}

}  // namespace qenchem
