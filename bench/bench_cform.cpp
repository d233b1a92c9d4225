// Formula search by mass: the library's FormulaSearch beside the straightforward enumeration
// (bench/reference_formula_search.h) in one run, on wide bounds:
//   CHNOSP      C 0..40, H 0..80, N 0..10, O 0..15, S 0..4, P 0..3; exact 300.1 +- 0.002 and nominal 300
//   CHNOSPClBr  the same with Cl 0..4 and Br 0..3; exact 400.1 +- 0.002
//   isotopes    C 0..30, [13C] 0..3, H 0..60, D 0..4, N 0..6, [15N] 0..2, O 0..10, [18O] 0..2; exact
//               250.12 +- 0.002 (each labelled position weighs as its nuclide)
// Before timing, both must give the same match list in the same order; the run ends with the speed-up of the
// library over the reference.
// Run the Release build: bench_cform --benchmark_min_time=1s
#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "bench/reference_formula_search.h"
#include "cform/QEN_cform.h"

namespace {

using Matches = std::vector<int>;  // the counts of every match, one match after the other

struct Position {
  int z, mass, high;  // mass 0: the element's reference mass number
};

struct SearchCase {
  const char* name;
  bool exact;
  double mass, tol;
  std::vector<Position> positions;
};

const std::vector<Position> kCHNOSP = {{6, 0, 40}, {1, 0, 80}, {7, 0, 10}, {8, 0, 15}, {16, 0, 4}, {15, 0, 3}};
const std::vector<Position> kCHNOSPClBr = {{6, 0, 40}, {1, 0, 80}, {7, 0, 10}, {8, 0, 15},
                                           {16, 0, 4}, {15, 0, 3}, {17, 0, 4}, {35, 0, 3}};
const std::vector<Position> kIsotopes = {{6, 0, 30}, {6, 13, 3}, {1, 0, 60}, {1, 2, 4},
                                         {7, 0, 6},  {7, 15, 2}, {8, 0, 10}, {8, 18, 2}};

const SearchCase kCases[] = {{"CHNOSP/exact", true, 300.1, 0.002, kCHNOSP},
                             {"CHNOSP/nominal", false, 300, 0.05, kCHNOSP},
                             {"CHNOSPClBr/exact", true, 400.1, 0.002, kCHNOSPClBr},
                             {"isotopes/exact", true, 250.12, 0.002, kIsotopes}};

void bounds(const SearchCase& c, qen::TFormulaRec& low, qen::TFormulaRec& high) {
  low = high = qen::TFormulaRec{};
  low.FLeng = high.FLeng = static_cast<std::int32_t>(c.positions.size());
  for (int k = 1; k <= high.FLeng; ++k) {
    const Position& p = c.positions[static_cast<std::size_t>(k - 1)];
    high.AtNum[k] = low.AtNum[k] = static_cast<std::uint8_t>(p.z);
    high.AtWgt[k] = low.AtWgt[k] = static_cast<std::uint8_t>(p.mass != 0 ? p.mass : qen::IntAtWeight(p.z));
    high.AtCnt[k] = static_cast<std::uint8_t>(p.high);
  }
}

// The combinations of the case: what the reference weighs one by one.
std::int64_t combinations(const SearchCase& c) {
  std::int64_t n = 1;
  for (const Position& p : c.positions) n *= p.high + 1;
  return n;
}

// Both searches write into a list that keeps its memory from one run to the next.
void reference_matches(const SearchCase& c, Matches& found) {
  qen::TFormulaRec low, high, match;
  bounds(c, low, high);
  qen_bench::ReferenceFormulaSearch ref;
  ref.Init(c.mass, c.tol, low, high);
  found.clear();
  while (ref.Find(c.exact, false, match))
    for (int k = 1; k <= match.FLeng; ++k) found.push_back(match.AtCnt[k]);
}

void library_matches(const SearchCase& c, Matches& found) {
  qen::TFormulaRec low, high;
  bounds(c, low, high);
  qen::FormulaSearch search;  // the search alone, without a control around it
  search.Init(c.mass, c.tol, low, high);
  found.clear();
  while (search.FindNext(c.exact, false)) {
    const qen::TFormulaRec m = search.Match();
    for (int k = 1; k <= m.FLeng; ++k) found.push_back(m.AtCnt[k]);
  }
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
  state.counters["matches"] = static_cast<double>(found.size() / c->positions.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * combinations(*c));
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
    const std::size_t L = c.positions.size();
    if (want != got) {
      std::fprintf(stderr, "%s: the library found %zu matches, the reference %zu; the lists differ\n", c.name,
                   got.size() / L, want.size() / L);
      return 1;
    }
    std::printf("%s: %zu matches, the same list in the same order\n", c.name, want.size() / L);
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
