// Formula search by mass over wide organic bounds (C 0..40, H 0..80, N 0..10, O 0..15, S 0..4, P 0..3): the
// library's search beside the straightforward enumeration (bench/reference_formula_search.h) in one run, for
// an exact mass of 300.1 +- 0.002 and a nominal mass of 300. Before timing, both must give the same match
// list in the same order; the run ends with the speed-up of the library over the reference.
// Run the Release build: bench_cform --benchmark_min_time=1s
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/reference_formula_search.h"
#include "cform/QEN_cform.h"

namespace {

using Matches = std::vector<int>;  // the counts of every match, one match after the other

struct SearchCase {
  const char* name;
  bool exact;
  double mass, tol;
};

const SearchCase kCases[] = {{"exact", true, 300.1, 0.002}, {"nominal", false, 300, 0.05}};

void wide_bounds(qen::TFormulaRec& low, qen::TFormulaRec& high) {
  const int z[] = {6, 1, 7, 8, 16, 15}, upper[] = {40, 80, 10, 15, 4, 3};
  low = high = qen::TFormulaRec{};
  low.FLeng = high.FLeng = 6;
  for (int k = 1; k <= 6; ++k) {
    high.AtNum[k] = low.AtNum[k] = static_cast<std::uint8_t>(z[k - 1]);
    high.AtWgt[k] = low.AtWgt[k] = static_cast<std::uint8_t>(qen::IntAtWeight(z[k - 1]));
    high.AtCnt[k] = static_cast<std::uint8_t>(upper[k - 1]);
  }
}

// Both searches write into a list that keeps its memory from one run to the next.
void reference_matches(const SearchCase& c, Matches& found) {
  qen::TFormulaRec low, high, match;
  wide_bounds(low, high);
  qen_bench::ReferenceFormulaSearch ref;
  ref.Init(c.mass, c.tol, low, high);
  found.clear();
  while (ref.Find(c.exact, false, match))
    for (int k = 1; k <= match.FLeng; ++k) found.push_back(match.AtCnt[k]);
}

void library_matches(const SearchCase& c, Matches& found) {
  qen::TFormulaRec low, high;
  wide_bounds(low, high);
  qen::TMolForm form(nullptr);
  form.SetVisible(false);  // a hidden control does not paint each match: the search alone is timed
  form.InitFindFormula(c.mass, c.tol, low, high);
  found.clear();
  while (c.exact ? form.FindFormulaExactMass(false) : form.FindFormulaNominalMass(false))
    for (int k = 1; k <= form.NumAtoms(); ++k) found.push_back(form.GetAtCnt(k));
}

void BM_FormulaSearch(benchmark::State& state, const SearchCase* c, bool library) {
  Matches found;
  for (auto _ : state) {
    if (library)
      library_matches(*c, found);
    else
      reference_matches(*c, found);
    benchmark::DoNotOptimize(found.data());
  }
  const std::size_t matches = found.size() / 6;
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 41 * 81 * 11 * 16 * 5 * 4);
}

// Console output as usual, and the time of every run kept for the speed-up at the end.
class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) {
        wall[r.benchmark_name()] = r.GetAdjustedRealTime();
        cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
      }
  }
  std::map<std::string, double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);

  for (const SearchCase& c : kCases) {
    Matches want, got;
    reference_matches(c, want);
    library_matches(c, got);
    if (want != got) {
      std::fprintf(stderr, "%s: the library found %zu matches, the reference %zu; the lists differ\n", c.name,
                   got.size() / 6, want.size() / 6);
      return 1;
    }
    std::printf("%s: %zu matches, the same list in the same order\n", c.name, want.size() / 6);
  }

  for (const SearchCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_FormulaSearch/reference/") + c.name).c_str(), BM_FormulaSearch, &c,
                                 false)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_FormulaSearch/qen/") + c.name).c_str(), BM_FormulaSearch, &c, true)
        ->Unit(benchmark::kMillisecond);
  }
  KeepingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // CPU time is the steadier measure on a busy machine; wall-clock time is shown beside it.
  for (const SearchCase& c : kCases) {
    const std::string ref = std::string("BM_FormulaSearch/reference/") + c.name;
    const std::string lib = std::string("BM_FormulaSearch/qen/") + c.name;
    if (!reporter.cpu.count(ref) || !reporter.cpu.count(lib) || reporter.cpu[lib] <= 0 || reporter.wall[lib] <= 0)
      continue;
    std::printf("speed-up %s: %.0fx in CPU time (reference %.4g ms, qen %.4g ms), %.0fx in wall-clock time\n",
                c.name, reporter.cpu[ref] / reporter.cpu[lib], reporter.cpu[ref], reporter.cpu[lib],
                reporter.wall[ref] / reporter.wall[lib]);
  }
  return 0;
}
