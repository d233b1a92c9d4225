// Structure analysis benchmarks over every record of a generated SD file (bench/gen_sdf.py, 100,000 records of
// 20 to 40 atoms): ring perception (FindSSSR) and the substructure search of the three patterns in
// bench/patterns/ with bond types compared. Records are read one at a time and only the analysis is timed
// (manual time), so the figures are records per second of the analysis alone; scripts/bench-search.sh puts
// them beside RDKit's.
//
// The file is QEN_BENCH_SDF when that is set, otherwise qen_bench_100k.sdf in the temporary folder, generated
// on first use. Run the Release build: bench_analysis --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"

namespace {

const std::filesystem::path kHere = std::filesystem::path(__FILE__).parent_path();

const std::string& sdf_file() {
  static const std::string path = [] {
    if (const char* env = std::getenv("QEN_BENCH_SDF")) return std::string(env);
    const auto p = std::filesystem::temp_directory_path() / "qen_bench_100k.sdf";
    if (!std::filesystem::exists(p)) {
      const std::string cmd = "python3 '" + (kHere / "gen_sdf.py").string() + "' '" + p.string() + "' --records 100000";
      if (std::system(cmd.c_str()) != 0) std::filesystem::remove(p);
    }
    return p.string();
  }();
  return path;
}

// Reads every record of the file and times `analyse` on each; returns the records read.
template <typename Analyse>
long time_over_records(benchmark::State& state, Analyse analyse) {
  long records = 0;
  // Compilers may record this file's name relative to the build folder, so generating the file can fail when
  // the program runs from elsewhere: say what to do instead of stopping on an uncaught read error.
  if (!std::filesystem::exists(sdf_file())) {
    state.SkipWithError("no SD file: set QEN_BENCH_SDF, or run from the build folder so that bench/gen_sdf.py is found");
    return 0;
  }
  for (auto _ : state) {
    records = 0;
    std::chrono::nanoseconds spent{0};
    qen::TextFile f;
    f.Reset(sdf_file());
    qen::TCTab tab(nullptr);
    qen::TProps props;
    while (!f.Eof()) {
      tab.ReadFromMDLSDFile(f, props);
      ++records;
      const auto t0 = std::chrono::steady_clock::now();
      analyse(tab);
      spent += std::chrono::steady_clock::now() - t0;
    }
    state.SetIterationTime(std::chrono::duration<double>(spent).count());
  }
  state.SetItemsProcessed(state.iterations() * records);
  return records;
}

void BM_FindSSSR(benchmark::State& state) {
  long rings = 0;
  qen::RingListType list;
  time_over_records(state, [&](qen::TCTab& tab) { rings += tab.FindSSSR(list); });
  state.counters["rings"] = static_cast<double>(rings) / static_cast<double>(state.iterations());
}

void BM_Search(benchmark::State& state, const char* pattern_file) {
  qen::TCTab pattern(nullptr);
  const auto pattern_path = kHere / "patterns" / pattern_file;
  qen::TextFile pf;
  if (!std::filesystem::exists(pattern_path) || (pf.Reset(pattern_path.string()), !pattern.ReadFromMDLMolFile(pf))) {
    state.SkipWithError(("cannot read the pattern " + pattern_path.string() + " (run from the build folder)").c_str());
    return;
  }
  qen::TCTab::SetSubStrucTraceFile("");
  long found = 0;
  qen::AtFlagType matched;
  const qen::SubstructurePattern prepared(pattern, true);  // as qenchem search --bonds makes it, once
  time_over_records(state, [&](qen::TCTab& tab) { found += tab.SearchSubStruc(prepared, matched) ? 1 : 0; });
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_FindSSSR)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Search, benzene, "benzene.mol")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_Search, carboxylic_acid, "carboxylic-acid.mol")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Search, pyridine, "pyridine.mol")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
