// qenchem draw: pictures of structures, one record to a PNG or SVG, every record (or a range) into a folder,
// or pages of records in a grid with their names beneath.
//
// The pictures come from the library's rendering layer (render/QEN_render.h) in one of two styles: the modern
// depiction (the default: the structure fills the picture, labels in element colours, white or transparent
// background) or the classic display control's own painting. Both show y up unless --y-down.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "apps/qenchem/commands.h"
#include "apps/qenchem/structure_input.h"
#include "host/qt/QEN_qthost.h"
#include "render/QEN_render.h"

namespace qenchem {
namespace {

namespace fs = std::filesystem;
using qen::render::Format;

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
  if (!qen::render::FitsPicture(w, h))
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

Format picture_of(const std::string& name) {
  if (const auto type = qen::render::FormatOfFile(name)) return *type;
  throw UsageError("cannot tell the picture format of '" + name + "'; name it .png or .svg");
}

// The structure whose matches are highlighted: the first record of a structure file, or a SMILES when no file
// of that name exists.
std::shared_ptr<const qen::TCTab> read_highlight(const std::string& file) {
  auto pattern = std::make_shared<qen::TCTab>(nullptr);
  std::error_code ec;
  if (file != "-" && !fs::exists(file, ec)) {
    if (!pattern->ReadFromSMILES(file) || pattern->NAtoms() == 0)
      throw InputError("--highlight " + shown(file) + ": neither a structure file nor a SMILES" +
                       (pattern->ReadError().empty() ? std::string() : " (" + pattern->ReadError() + ")"));
    return pattern;
  }
  qen::StructureReader input = open_structures(file, "");
  qen::StructRecord rec;
  const std::string name = "--highlight " + shown(file);
  if (!input.next(*pattern, rec)) throw InputError(name + ": no structure in the file");
  if (rec.rejected) throw InputError(name + ": " + rec.error);
  if (pattern->NAtoms() == 0) throw InputError(name + ": the pattern has no atoms");
  return pattern;
}

qen::render::RenderOptions render_options(const DrawOptions& opt, int w, int h) {
  qen::render::RenderOptions r;
  r.Style = qen::render::StyleFromName(opt.style).value_or(qen::render::RenderStyle::Modern);
  r.Mode = qen::render::ModeFromName(opt.mode).value_or(qen::dmHeteroOnly);
  r.Width = w;
  r.Height = h;
  r.MaxBond = opt.max_bond;
  r.Straighten = opt.straighten;
  r.YUp = !opt.y_down;
  r.Transparent = opt.transparent;
  if (!opt.highlight.empty()) r.HighlightPattern = read_highlight(opt.highlight);
  return r;
}

// Counts what a batch skipped and reports each skip on stderr.
struct Skips {
  int count = 0;
  void report(int index, const std::string& why) {
    std::cerr << "qenchem: record " << index << ": " << why << "; skipped\n";
    ++count;
  }
};

// Reports a record read with a fault that is drawn all the same.
void warn_drawn_as_read(const qen::StructRecord& rec) {
  if (!rec.ok) std::cerr << "qenchem: warning: record " << rec.index << ": " << rec.error << "; drawn as read\n";
}

// One record from the input, loaded into the renderer; false (with the reason reported) when it cannot be drawn.
bool take(qen::render::Renderer& r, const qen::TCTab& tab, const qen::StructRecord& rec, Skips& skips) {
  if (rec.rejected) {
    skips.report(rec.index, rec.error);
    return false;
  }
  if (const std::string why = r.Load(tab); !why.empty()) {
    skips.report(rec.index, why);
    return false;
  }
  warn_drawn_as_read(rec);
  return true;
}

// Writes the loaded record through f (named out in messages) and moves it into place.
void save(qen::render::Renderer& r, OutputFile& f, const std::string& out, Format type) {
  if (!r.Write(f.path(), type)) throw InputError("cannot write '" + shown(out) + "'");
  f.commit();
}

std::string count_text(int n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

int draw_one(const DrawOptions& opt, OutputFile& out, Format type, int w, int h) {
  const qen::render::RenderOptions options = render_options(opt, w, h);
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  const std::string where = read_record(opt.file, opt.format, opt.record, tab, rec);
  if (rec.rejected) throw InputError(where + ": " + rec.error);
  qen::render::Renderer r(options);
  if (const std::string why = r.Load(tab); !why.empty()) throw InputError(where + ": " + why);
  save(r, out, opt.out, type);
  if (!rec.ok) std::cerr << "qenchem: warning: " << where << ": " << rec.error << "; drawn as read\n";
  return 0;
}

// --all and --records: one file per record in the folder OUT, named by the record index.
int draw_many(const DrawOptions& opt, Format type, int w, int h, int first, int last) {
  qen::StructureReader input = open_structures(opt.file, opt.format);
  ProgressBar progress(input);
  qen::render::Renderer r(render_options(opt, w, h));
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  Skips skips;
  const fs::path folder(opt.out);
  bool made = false;
  int seen = 0;
  const char* ext = type == Format::Png ? ".png" : ".svg";
  while (input.next(tab, rec)) {
    seen = rec.index;
    progress.update(rec.index);
    if (rec.index < first) continue;
    if (!take(r, tab, rec, skips)) {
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
    save(r, out, path, type);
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

// The file of page `page` (1-based) of a grid: OUT itself when the records fill one page, else OUT's name with
// "-001", "-002", ... before the extension.
std::string page_path(const std::string& out, int page, bool numbered) {
  if (!numbered) return out;
  const fs::path p(out);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%03d", page);
  return (p.parent_path() / (p.stem().string() + suffix + p.extension().string())).string();
}

// --grid: pages of C x R cells, each a structure with its name beneath. Records that do not fit one page go on
// further pages (OUT-001.png, OUT-002.png, ...); a record that cannot be drawn gets a cell that says why.
int draw_grid(const DrawOptions& opt, Format type, int w, int h, int cols, int rows, int first, int last) {
  const qen::render::RenderOptions cell = render_options(opt, w, h);
  // A page too large is refused before anything is read.
  check_picture_size(qen::render::GridPage::PageWidth(cell, cols), qen::render::GridPage::PageHeight(cell, rows),
                     "a grid page");
  qen::StructureReader input = open_structures(opt.file, opt.format);
  ProgressBar progress(input);
  const std::string title = fs::path(opt.file).filename().string();

  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  Skips skips;
  std::unique_ptr<qen::render::GridPage> page;
  int pages = 0, seen = 0;
  bool numbered = false;
  auto finish_page = [&](bool more) {
    if (!page) return;
    if (pages == 0) numbered = more;
    ++pages;
    const std::string path = page_path(opt.out, pages, numbered);
    OutputFile f(path, {opt.file}, "picture");
    if (!page->Write(f.path())) throw InputError("cannot write '" + shown(path) + "'");
    f.commit();
    page.reset();
  };
  while (input.next(tab, rec)) {
    seen = rec.index;
    progress.update(rec.index);
    if (rec.index < first) continue;
    if (last != 0 && rec.index > last) break;
    if (page && page->Full()) finish_page(true);
    if (!page) page = std::make_unique<qen::render::GridPage>(cell, cols, rows, type, title);
    const std::string& n = tab.StrucName();
    std::string why = rec.rejected ? rec.error : page->Add(tab, n.empty() ? "#" + std::to_string(rec.index) : n);
    if (!why.empty()) {
      skips.report(rec.index, why);
      page->AddNotDrawn("#" + std::to_string(rec.index), why);
      continue;
    }
    warn_drawn_as_read(rec);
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
  const auto [w, h] = parse_pair(opt.size, "size", qen::render::kMaxSide);
  check_picture_size(w, h, "a picture");
  const bool batch = opt.all || !opt.records.empty();
  const auto [first, last] = opt.records.empty() ? std::pair{1, 0} : parse_range(opt.records);
  if (!opt.to.empty() && !batch) throw UsageError("--to chooses the picture format of --all and --records; name OUT .png or .svg instead");
  if (!opt.grid.empty()) {
    const auto [cols, rows] = parse_pair(opt.grid, "grid", 1000);
    const Format type = picture_of(opt.out);
    { OutputFile out(opt.out, {opt.file}, "picture"); }  // refuses the input file before anything is read
    const qen::qt::HeadlessApp app;
    return draw_grid(opt, type, w, h, cols, rows, first, last);
  }
  if (batch) {
    if (fs::exists(opt.out) && !fs::is_directory(opt.out))
      throw UsageError("'" + shown(opt.out) + "' is not a folder; --all and --records write one file per record into a folder");
    const Format type = opt.to == "svg" ? Format::Svg : Format::Png;
    const qen::qt::HeadlessApp app;
    return draw_many(opt, type, w, h, first, last);
  }
  const Format type = picture_of(opt.out);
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
  auto* record = cmd->add_option("--record", opt->record, "which record to draw (1 = the first)")
                     ->check(integer_in(1, 2147483647));
  cmd->add_option("--mode", opt->mode, "labels: skeleton (charged and lone atoms), hetero (also every atom but C), all, numbers")
      ->check(CLI::IsMember(qen::render::ModeNames()))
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
      ->check(CLI::IsMember(qen::render::StyleNames()))
      ->capture_default_str();
  cmd->add_option("--highlight", opt->highlight,
                  "a structure file or a SMILES; every match in the drawn structure is coloured (modern style)");
  cmd->add_flag("--transparent", opt->transparent, "transparent background instead of white (modern style)");
  cmd->add_option("--to", opt->to, "picture format of --all and --records (default png)")->check(CLI::IsMember({"png", "svg"}));
  all->excludes(records)->excludes(grid)->excludes(record);
  record->excludes(records)->excludes(grid);
  cmd->callback([opt, &run] { run = [opt] { return run_draw(*opt); }; });
}

}  // namespace qenchem
