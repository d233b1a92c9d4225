// Connection-table benchmarks. SD reading: ReadFromMDLSDFile over a generated file of 100,000 records of 20 to
// 40 atoms (bench/gen_sdf.py, seeded), beside std::getline over the same file as the floor. Both count what
// they saw, and on the generated file the SD routine fails unless it read every record cleanly.
//
// The file is QEN_BENCH_SDF when that is set (a real file, say: its records are counted, and those read with
// errors are reported as "failed"), otherwise qen_bench_100k.sdf in the temporary folder, generated on first use. Run the Release build: bench_cstruct --benchmark_filter=SDF --benchmark_repetitions=3
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"

namespace {

constexpr int kRecords = 100000;

bool generated_file() { return std::getenv("QEN_BENCH_SDF") == nullptr; }

const std::string& sdf_file() {
  static const std::string path = [] {
    if (const char* env = std::getenv("QEN_BENCH_SDF")) return std::string(env);
    const auto p = std::filesystem::temp_directory_path() / "qen_bench_100k.sdf";
    if (!std::filesystem::exists(p)) {
      const auto script = std::filesystem::path(__FILE__).parent_path() / "gen_sdf.py";
      const std::string cmd = "python3 '" + script.string() + "' '" + p.string() + "' --records " + std::to_string(kRecords);
      if (std::system(cmd.c_str()) != 0) std::filesystem::remove(p);
    }
    return p.string();
  }();
  return path;
}

void BM_ReadSDF_qen(benchmark::State& state) {
  const std::string& path = sdf_file();
  long records = 0, atoms = 0, failed = 0;
  for (auto _ : state) {
    records = atoms = failed = 0;
    qen::TextFile f;
    f.Reset(path);
    qen::TCTab tab(nullptr);
    qen::TProps props;
    while (!f.Eof()) {
      if (!tab.ReadFromMDLSDFile(f, props)) ++failed;
      ++records;
      atoms += tab.NAtoms();
    }
    benchmark::DoNotOptimize(atoms);
  }
  if (generated_file() && (records != kRecords || failed != 0))
    state.SkipWithError("not every record was read cleanly");
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["atoms"] = static_cast<double>(atoms);
  state.counters["failed"] = static_cast<double>(failed);
}

void BM_ReadSDF_getline(benchmark::State& state) {
  const std::string& path = sdf_file();
  long records = 0, chars = 0;
  std::string line;
  for (auto _ : state) {
    records = chars = 0;
    std::ifstream in(path, std::ios::binary);
    while (std::getline(in, line)) {
      chars += static_cast<long>(line.size());
      if (line == "$$$$") ++records;
    }
    benchmark::DoNotOptimize(chars);
  }
  if (generated_file() && records != kRecords) state.SkipWithError("record count differs");
  state.SetItemsProcessed(state.iterations() * records);
}

BENCHMARK(BM_ReadSDF_qen)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadSDF_getline)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
