// qenchem formula: parse a molecular formula (isotopes, deuterium, bracket groups), print its text forms and
// masses, and draw it with the formula control.
// qenchem find-formula: every formula within bounds whose nominal or exact mass fits a target.
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "apps/qenchem/commands.h"
#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_textfile.h"
#include "host/qt/QEN_qthost.h"

namespace qenchem {
namespace {

// ---- formula ----

struct FormulaOptions {
  std::string text;
  bool json = false;
  std::string png;
  int font_size = 10;
  int width = 0;  // 0: as wide as the formula needs
  // One of "special", "always" or "none", as the option check in setup_formula allows; draw_png
  // maps "always" and "none" by name and anything else to ivSpecial.
  std::string isotopes = "special";
};

// Draws the formula control into a PNG. Without a width the control is made as wide as the formula.
void draw_png(const FormulaOptions& opt) {
  // The text is parsed here for the drawing alone; where reading stopped is ignored, so only the
  // part that was read is drawn, and run_formula parses it again to report the stop.
  const qen::TFormulaRec formula = qen::ReadFormulaText(opt.text).Formula;
  qen::TMolForm form(nullptr);
  form.Font()->SetSize(opt.font_size);
  form.SetIsotopeVis(opt.isotopes == "always" ? qen::ivAlways : opt.isotopes == "none" ? qen::ivNone : qen::ivSpecial);
  if (opt.width > 0) {
    form.SetWidth(opt.width);
  } else {
    form.SetVisible(false);  // set without painting, to be measured
    form.SetFormulaRec(formula);
    // NaturalWidth is read only after the hidden SetFormulaRec, so the width fits this formula and
    // not an empty control.
    form.SetWidth(form.NaturalWidth());
    form.SetVisible(true);
  }
  // In the fixed-width branch this is the first time the formula is set; in the other it paints at
  // the measured width. A width the drawing surface cannot hold surfaces as EOutOfResources and is
  // reported with that width.
  try {
    form.SetFormulaRec(formula);  // paints
  } catch (const qen::EOutOfResources&) {
    throw InputError("the drawing would be " + std::to_string(form.Width()) + " pixels wide, too wide for a picture");
  }
  // commit is reached only after SaveToFile succeeded; either throw leaves it out.
  OutputFile file(opt.png, {}, "the output file");
  try {
    form.Surface().SaveToFile(file.path());
  } catch (const qen::EInOutError&) {
    throw InputError("cannot write the image '" + shown(opt.png) + "' (the name must end in .png or another image type)");
  }
  file.commit();
}

int run_formula(const FormulaOptions& opt) {
  // Held until run_formula returns, so the application outlives the drawing; it is made only when
  // -o asks for a picture.
  std::unique_ptr<qen::qt::HeadlessApp> app;
  if (!opt.png.empty()) {
    app = std::make_unique<qen::qt::HeadlessApp>();  // fonts need an application
    draw_png(opt);  // before any output: a file that cannot be written is an error
  }

  const qen::TFormulaParse parsed = qen::ReadFormulaText(opt.text);
  if (parsed.StopPos != 0) {
    // StopPos is taken as a 1-based position, so substr(pos - 1) quotes the text from the
    // character where reading stopped: for "CH4x" stopping at 4, the quoted rest is "x".
    const auto pos = static_cast<std::size_t>(parsed.StopPos);
    std::cerr << "qenchem: note: the formula was read up to position " << pos << " (\"" << shown(opt.text.substr(pos - 1))
              << "\"): " << qen::ParseResultText(parsed.StopReason) << "; the rest is ignored\n";
  }

  const qen::TFormulaRec& rec = parsed.Formula;
  json entries = json::array();
  // Entries run from 1 to FLeng; each becomes the array [atomic number, weight, count].
  for (int k = 1; k <= rec.FLeng; ++k) entries.push_back({rec.AtNum[k], rec.AtWgt[k], rec.AtCnt[k]});
  // The same record twice: ivNone leaves out every mass number, ivAlways writes one before each
  // symbol.
  const std::string text = qen::FormulaText(rec, qen::ivNone), isotopes = qen::FormulaText(rec, qen::ivAlways);
  const std::int32_t nominal = qen::FormulaNominalMass(rec);
  const double exact = qen::FormulaExactMass(rec), average = qen::FormulaAverageWeight(rec);
  if (opt.json) {
    json doc;
    doc["entries"] = entries;
    doc["text"] = text;
    doc["text_isotopes"] = isotopes;
    doc["nominal_mass"] = nominal;
    doc["exact_mass"] = exact;
    doc["average_weight"] = average;
    // null when the whole text was read, else the position where reading stopped.
    doc["stopped_at"] = parsed.StopPos != 0 ? json(parsed.StopPos) : json(nullptr);
    print_json(doc);
    return 0;
  }
  std::ostringstream out;
  out << "formula          " << (text.empty() ? "(empty)" : text) << '\n'
      << "with isotopes    " << isotopes << '\n'
      << "nominal mass     " << nominal << '\n'
      << "exact mass       " << exact_mass_text(exact) << " u\n"
      << "average weight   " << weight_text(average) << " u\n";
  std::cout << out.str();
  return 0;
}

// ---- find-formula ----

struct FindOptions {
  std::string bounds;
  double mass = 0;
  bool exact = false;
  // Used only with --exact, as a strict bound on the difference from the target mass.
  double tol = 0.05;
  bool plausible = false;
  std::size_t limit = 0;  // 0: all
  bool json = false;
};

// While a search runs, a line on stderr (a terminal only) says how long it has run and what it has found.
class SearchTicker {
 public:
  // With stderr not a terminal no thread starts, so thread_ is never joinable and stop and clear
  // do nothing.
  explicit SearchTicker(const std::atomic<std::size_t>& found) : found_(found) {
    if (!stderr_is_terminal()) return;
    thread_ = std::thread([this] {
      const auto start = std::chrono::steady_clock::now();
      std::unique_lock lock(mutex_);
      // wait_for with a predicate returns false on each one-second timeout, which prints a line,
      // and true once stopping_ is set, which ends the loop; a search shorter than a second prints
      // nothing.
      while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        // "\r\033[K" moves to the start of the line and erases it, so each tick overwrites the
        // last.
        std::fprintf(stderr, "\r\033[Ksearching: %llds, %zu found", static_cast<long long>(seconds), found_.load());
        std::fflush(stderr);
        shown_ = true;
      }
    });
  }
  // Stopping in the destructor joins the thread even when the search throws.
  ~SearchTicker() { stop(); }
  // Wipes the line before output that may share the terminal.
  void clear() {
    std::lock_guard lock(mutex_);
    // Under the mutex, so the wipe cannot interleave with a tick being printed.
    if (shown_) std::fputs("\r\033[K", stderr), shown_ = false;
  }
  void stop() {
    // Also makes a second call harmless: a joined thread is no longer joinable.
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex so the waiting predicate cannot miss it between its test and its wait.
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    clear();
  }

 private:
  // A reference: the counter must outlive the ticker, as found does by being declared before it.
  const std::atomic<std::size_t>& found_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool shown_ = false;
};

int run_find_formula(const FindOptions& opt) {
  qen::TFormulaRec low, high;
  // The result is not tested here because the option check already ran the same parse.
  qen::ReadFormulaBounds(opt.bounds, low, high);  // checked while parsing the command line

  qen::FormulaSearch search;
  search.Init(opt.mass, opt.tol, low, high);

  // Matches are written as they are found (in blocks, the JSON array growing), so memory stays flat however
  // many there are; a terminal sees the search going on even while nothing matches.
  std::atomic<std::size_t> found{0};
  SearchTicker ticker(found);
  const bool to_terminal = isatty(STDOUT_FILENO) != 0;  // a person sees each match at once
  std::string out = opt.json ? "{\n  \"matches\": [" : "";
  // The limit is tested before FindNext, so no search step runs once enough matches are out.
  while ((opt.limit == 0 || found < opt.limit) &&
         search.FindNext(opt.exact, opt.plausible)) {
    const qen::TFormulaRec match = search.Match();
    const std::string text = qen::FormulaText(match);  // entries with count 0 left out
    if (opt.json) {
      // found still counts only earlier matches here, so zero marks the first array element, which
      // gets no leading comma.
      out += found == 0 ? "\n    " : ",\n    ";
      out += json(text).dump();
    } else {
      out += text + "  " + (opt.exact ? exact_mass_text(qen::FormulaExactMass(match)) : std::to_string(qen::FormulaNominalMass(match))) + '\n';
    }
    ++found;
    // Output leaves in blocks of about 4096 bytes, or after every match when stdout is a terminal;
    // the ticker line is wiped first so it does not split a match.
    if (out.size() >= 4096 || to_terminal) {
      ticker.clear();
      write_stdout(out);
      std::fflush(stdout);
      out.clear();
    }
  }
  // Stopped before the last write so no tick can land after the count.
  ticker.stop();
  const std::size_t n = found;
  if (opt.json)
    out += (n > 0 ? "\n  ],\n  \"count\": " : "],\n  \"count\": ") + std::to_string(n) + "\n}\n";
  else
    out += std::to_string(n) + (n == 1 ? " formula\n" : " formulas\n");
  write_stdout(out);
  return 0;
}

}  // namespace

void setup_formula(CLI::App& app, Runner& run) {
  // Shared so the options outlive setup and stay reachable from both callbacks.
  auto opt = std::make_shared<FormulaOptions>();
  auto* cmd = app.add_subcommand("formula", "Parse a molecular formula and print its text forms and masses; "
                                            "-o draws it");
  cmd->add_option("TEXT", opt->text,
                  "the formula as chemists write it (C6H12O6, CH4, CDCl3, Ca(OH)2), isotopes as mass number and symbol "
                  "([13C]H4 or 13C H4), D and T for deuterium and tritium; text all in small letters or all in "
                  "capitals reads symbols in any case, divided by counts, blanks or commas (\"c h4\")")
      ->required();
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->add_option("-o,--output", opt->png, "draw the formula control into this PNG file");
  cmd->add_option("--font-size", opt->font_size, "font size of the drawing in points")
      ->capture_default_str()
      ->check(integer_in(4, 200));
  cmd->add_option("--width", opt->width, "width of the drawing in pixels (default: as wide as the formula)")
      ->check(integer_in(1, 4000));
  cmd->add_option("--isotopes", opt->isotopes, "mass numbers drawn: special (isotopes only), always, none")
      ->capture_default_str()
      ->check(CLI::IsMember({"special", "always", "none"}));
  // The callback only stores the work in run; parsing the command line runs nothing itself.
  cmd->callback([opt, &run] { run = [opt] { return run_formula(*opt); }; });
}

void setup_find_formula(CLI::App& app, Runner& run) {
  auto opt = std::make_shared<FindOptions>();
  auto* cmd = app.add_subcommand(
      "find-formula",
      "List every formula within the bounds whose nominal mass (or exact mass, with --exact) fits the target, "
      "the first position slowest, each counting down from its upper bound");
  cmd->add_option("--bounds", opt->bounds,
                  "positions in search order: symbol (case as written) with a count range, optionally a mass number "
                  "in front: \"C0-40 H0-80 N0-10 O0-15\", \"13C0-6\", \"D0-4\"; a single number N means 0-N")
      ->required()
      ->check([](const std::string& text) {
        qen::TFormulaRec low, high;
        return qen::ReadFormulaBounds(text, low, high);
      });
  cmd->add_option("--mass", opt->mass, "target mass in u (nominal: rounded to the nearest integer)")
      ->required()
      ->check(decimal_in(0, 2000000));
  cmd->add_flag("--exact", opt->exact, "compare exact (monoisotopic) masses within the tolerance");
  cmd->add_option("--tol", opt->tol, "tolerance of the exact mass in u (strictly less than)")
      ->capture_default_str()
      ->check(decimal_in(0, 1000));
  cmd->add_flag("--plausible", opt->plausible, "only formulas with H + halogens <= 2 C + N + 2");
  // The check starts at 1, so the default 0, meaning all, comes only from leaving --limit out.
  cmd->add_option("--limit", opt->limit, "stop after this many formulas (default: all)")->check(integer_in(1, 1000000000));
  cmd->add_flag("--json", opt->json, "print one JSON document");
  cmd->callback([opt, &run] { run = [opt] { return run_find_formula(*opt); }; });
}

}  // namespace qenchem
