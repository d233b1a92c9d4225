// Line reading of large SD-like files: TextFile::ReadLn beside std::getline on the same file, in one run.
// The file (about 50 MB of MDL-style atom and bond lines) is generated once into the temporary folder and
// removed at the end. Every routine checks the line count and total length, so speed counts only when the
// answers agree. Run the Release build: bench_textfile --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "host/QEN_base.h"
#include "host/QEN_textfile.h"

namespace {

// Written line count and the total length of the lines without their line ends; a reader's Digest
// must equal the one recorded while writing for its timing to count.
struct Digest {
  std::size_t lines = 0;
  std::size_t chars = 0;
  bool operator==(const Digest&) const = default;
};

struct BenchFile {
  std::string path;
  Digest digest;
  // Bytes on disk, line ends included, so the throughput figures cover the whole file.
  std::size_t bytes = 0;
};

// Writes whole records until at least target_bytes are written, so the file can overshoot by up to
// one record; the fixed seed 7 gives the same content on every run.
BenchFile make_file(const std::string& name, const char* eol, std::size_t target_bytes) {
  BenchFile f;
  f.path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream out(f.path, std::ios::binary);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-20.0, 20.0);
  const char* symbols[] = {"C ", "N ", "O ", "Cl", "S ", "H "};
  char line[128];
  std::size_t record = 0;
  while (f.bytes < target_bytes) {
    // One record: a header, a counts line, 30 atom lines, 30 bond lines, a data item and "$$$$".
    auto put = [&](const char* text) {
      out << text << eol;
      f.digest.lines += 1;
      f.digest.chars += std::char_traits<char>::length(text);
      // Each line adds its eol too, so the CRLF file holds fewer lines than the LF file for the
      // same target.
      f.bytes += std::char_traits<char>::length(text) + std::char_traits<char>::length(eol);
    };
    std::snprintf(line, sizeof line, "record %zu", ++record);
    put(line);
    put("  QEN     bench");
    // An empty line counts as one line of zero characters, so readers must report empty lines
    // rather than skip them.
    put("");
    put(" 30 30  0  0  0  0  0  0  0  0999 V2000");
    for (int a = 0; a < 30; ++a) {
      std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %s  0  0  0  0  0  0  0  0  0  0  0  0", coord(rng),
                    coord(rng), coord(rng), symbols[rng() % 6]);
      put(line);
    }
    for (int b = 0; b < 30; ++b) {
      // Bond b joins atom b+1 to the next atom, and the last wraps round: for b = 29, 30 % 30 + 1
      // gives atom 1, closing a 30-ring; the order is 1 or 2.
      std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0", b + 1, (b + 1) % 30 + 1, 1 + static_cast<int>(rng() % 2));
      put(line);
    }
    put("M  END");
    put("> <CAS_RN>");
    put("7732-18-5");
    put("");
    put("$$$$");
  }
  return f;
}

BenchFile& lf_file() {
  // 50u << 20 is 52,428,800 bytes; the local static builds the file on the first call only, and
  // every benchmark given lf_file shares it.
  static BenchFile f = make_file("qen_bench_lf.sdf", "\n", 50u << 20);
  return f;
}
BenchFile& crlf_file() {
  static BenchFile f = make_file("qen_bench_crlf.sdf", "\r\n", 50u << 20);
  return f;
}

// On a digest mismatch the run is marked as an error, though its time is still taken.
void finish(benchmark::State& state, const BenchFile& f, const Digest& got) {
  if (!(got == f.digest)) state.SkipWithError("lines read differ from lines written");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.bytes));
  state.counters["lines"] = static_cast<double>(got.lines);
}

void BM_ReadLn_qen(benchmark::State& state, BenchFile& (*file)()) {
  const BenchFile& f = file();
  Digest d;
  for (auto _ : state) {
    // Reset on each iteration so the digest describes a single pass of the file.
    d = {};
    qen::TextFile t;
    t.Reset(f.path);
    while (!t.Eof()) {
      // Each line comes back as a new string, unlike the reused buffer in the next routine.
      const std::string line = t.ReadLn();
      d.lines += 1;
      d.chars += line.size();
    }
    benchmark::DoNotOptimize(d);
  }
  finish(state, f, d);
}

void BM_ReadLnInto_qen(benchmark::State& state, BenchFile& (*file)()) {
  const BenchFile& f = file();
  Digest d;
  std::string line;
  for (auto _ : state) {
    d = {};
    qen::TextFile t;
    t.Reset(f.path);
    while (!t.Eof()) {
      // Reading into one string kept outside the loop lets its memory be reused from line to line.
      t.ReadLn(line);
      d.lines += 1;
      d.chars += line.size();
    }
    benchmark::DoNotOptimize(d);
  }
  finish(state, f, d);
}

void BM_Getline_std(benchmark::State& state) {
  const BenchFile& f = lf_file();
  Digest d;
  std::string line;
  for (auto _ : state) {
    d = {};
    std::ifstream in(f.path, std::ios::binary);
    // In binary mode getline would keep a '\r', so this routine runs only on the LF file, where
    // its digest can agree.
    while (std::getline(in, line)) {
      d.lines += 1;
      d.chars += line.size();
    }
    benchmark::DoNotOptimize(d);
  }
  finish(state, f, d);
}

void BM_ReadLnStream_qen(benchmark::State& state) {
  const BenchFile& f = lf_file();
  Digest d;
  for (auto _ : state) {
    d = {};
    qen::TFileStream s(f.path, qen::TFileStream::fmOpenRead);
    bool end = false;
    while (!end) {
      const std::string line = qen::ReadLnStream(s, end, 0);
      if (end && line.empty()) break;  // the file's last line end is followed by nothing
      d.lines += 1;
      d.chars += line.size();
    }
    benchmark::DoNotOptimize(d);
  }
  finish(state, f, d);
}

void BM_ReadChar_qen(benchmark::State& state) {
  const BenchFile& f = lf_file();
  Digest d;
  for (auto _ : state) {
    d = {};
    qen::TextFile t;
    t.Reset(f.path);
    // Only '\n' ends a line here, and any '\r' would count as a character, which is why this runs
    // on the LF file alone.
    for (char c; (c = t.ReadChar()) != qen::TextFile::EofChar;) {
      if (c == '\n')
        d.lines += 1;
      else
        d.chars += 1;
    }
    benchmark::DoNotOptimize(d);
  }
  finish(state, f, d);
}

BENCHMARK_CAPTURE(BM_ReadLn_qen, lf, lf_file)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadLnInto_qen, lf, lf_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_std)->Unit(benchmark::kMillisecond);
// The CRLF digest excludes line ends, so ReadLn passes only if it drops the '\r' as well as the
// '\n'.
BENCHMARK_CAPTURE(BM_ReadLn_qen, crlf, crlf_file)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLnStream_qen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadChar_qen)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Both names are removed even when a filter kept a file from being made; removing a missing file
  // returns false and is not an error.
  for (const char* name : {"qen_bench_lf.sdf", "qen_bench_crlf.sdf"})
    std::filesystem::remove(std::filesystem::temp_directory_path() / name);
  return 0;
}
