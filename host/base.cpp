// QEN host layer: base services (trimming, line reading from streams, booleans as text), the math package's
// small helpers (decimal scanning, sorting of arrays, ordered insertion) and the runtime's rounding and
// random numbers. Matrices and principal components live in matrix.cpp.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>

#include "host/QEN_base.h"
#include "host/QEN_textfile.h"

namespace qen {

// ---- base services ----

std::string StripLTBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

namespace {

// The stream is read in small blocks; what lies beyond the line end is given back by seeking, so the next
// reader (this function again, or a binary read of the caller) starts right after the line.
constexpr std::int64_t kStreamBlock = 256;

// True when the stream holds at least one more byte; the position is left where it was.
bool stream_has_more(TStream& Stream) {
  char probe;
  if (Stream.Read(&probe, 1) <= 0) return false;
  Stream.Seek(-1, TStream::soCurrent);
  return true;
}

}  // namespace

std::string ReadLnStream(TStream& Stream, bool& EndOfStream, int /*Mode*/) {
  std::string line;
  char block[kStreamBlock];
  for (;;) {
    const std::int64_t got = Stream.Read(block, kStreamBlock);
    if (got <= 0) {  // the stream ended inside the line (or right at its start)
      EndOfStream = true;
      return line;
    }
    const char* end = block + got;
    const char* lf = static_cast<const char*>(std::memchr(block, '\n', static_cast<std::size_t>(got)));
    const char* cr = static_cast<const char*>(
        std::memchr(block, '\r', static_cast<std::size_t>((lf ? lf : end) - block)));
    const char* eol = cr ? cr : lf;
    if (!eol) {
      line.append(std::string_view(block, static_cast<std::size_t>(got)));
      continue;
    }
    line.append(block, static_cast<std::size_t>(eol - block));
    const char* next = eol + 1;  // first byte after the line end
    bool crlf_pending = false;   // a CR that ended the block may still be followed by its LF
    if (*eol == '\r') {
      if (next < end) {
        if (*next == '\n') ++next;
      } else {
        crlf_pending = true;
      }
    }
    const std::int64_t unread = end - next;
    if (unread > 0) {
      Stream.Seek(-unread, TStream::soCurrent);
      EndOfStream = false;
      return line;
    }
    if (crlf_pending) {
      char c;
      if (Stream.Read(&c, 1) == 1 && c != '\n') Stream.Seek(-1, TStream::soCurrent);
    }
    EndOfStream = !stream_has_more(Stream);
    return line;
  }
}

void AppendToTextFile(const std::string& FileName, std::string_view Line) {
  std::FILE* f = std::fopen(FileName.c_str(), "ab");
  if (!f) throw EInOutError("cannot open '" + FileName + "' for appending: " + std::strerror(errno));
  const bool written = std::fwrite(Line.data(), 1, Line.size(), f) == Line.size() && std::fputc('\n', f) != EOF;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) throw EInOutError("cannot append to '" + FileName + "': " + std::strerror(errno));
}

std::string BoolToStr(bool Value, int Mode) {
  if (Mode == 1) return Value ? "TRUE" : "FALSE";
  return Value ? "1" : "0";
}

// ---- math services ----

std::int32_t ScanDecimal(std::string_view Text, int& Pos) {
  if (Pos < 1 || static_cast<std::size_t>(Pos) > Text.size()) return 0;
  std::size_t i = static_cast<std::size_t>(Pos) - 1;
  std::int64_t value = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') {
    value = std::min(kMax, value * 10 + (Text[i] - '0'));
    ++i;
  }
  Pos = static_cast<int>(i) + 1;
  return static_cast<std::int32_t>(value);
}

void SortArray(bool Ascending, TDoubleArray& Data, TIntArray& Index) {
  const std::size_t n = Data.size();
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // A NaN has no place in either order; it goes last, so the comparison stays a strict weak ordering.
  auto before = [&](std::int32_t a, std::int32_t b) {
    const double x = Data[static_cast<std::size_t>(a)], y = Data[static_cast<std::size_t>(b)];
    if (std::isnan(x)) return false;
    if (std::isnan(y)) return true;
    return Ascending ? x < y : x > y;
  };
  std::stable_sort(order.begin(), order.end(), before);
  TDoubleArray sorted(n);
  Index.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    sorted[i] = Data[static_cast<std::size_t>(order[i])];
    Index[i] = order[i] + 1;
  }
  Data = std::move(sorted);
}

void SortArray(std::int32_t* Data, int Count, bool Ascending) {
  if (!Data || Count <= 1) return;
  if (Ascending)
    std::stable_sort(Data, Data + Count);
  else
    std::stable_sort(Data, Data + Count, std::greater<>());
}

int SortIntoArray(double* Data, int Count, double Value, bool Ascending, bool KeepEqualFirst) {
  if (!Data || Count <= 0) return -1;
  // Value goes before the first entry it beats; with KeepEqualFirst an equal entry is not beaten, so entries
  // that arrived earlier stay ahead. A NaN beats nothing and never enters.
  auto goes_before = [&](double entry) {
    if (Ascending) return KeepEqualFirst ? Value < entry : Value <= entry;
    return KeepEqualFirst ? Value > entry : Value >= entry;
  };
  int at = 0;
  while (at < Count && !goes_before(Data[at])) ++at;
  if (at == Count) return -1;
  std::memmove(Data + at + 1, Data + at, sizeof(double) * static_cast<std::size_t>(Count - at - 1));
  Data[at] = Value;
  return at;
}

void InsertIntoArray(std::int32_t* Data, int Count, std::int32_t Value, int Index) {
  if (!Data || Index < 0 || Index >= Count) return;
  std::memmove(Data + Index + 1, Data + Index, sizeof(std::int32_t) * static_cast<std::size_t>(Count - Index - 1));
  Data[Index] = Value;
}

// ---- runtime ----

std::int64_t Round(double x) {
  if (std::isnan(x)) return 0;
  constexpr double kLimit = 9223372036854775807.0;  // 2^63: beyond it the result saturates
  if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  // x - floor(x) is exact for every double, so the tie test needs no tolerance and no rounding mode.
  const double below = std::floor(x);
  const double frac = x - below;
  double r = below;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(below, 2.0) != 0.0)) r += 1.0;
  return static_cast<std::int64_t>(r);
}

namespace {

// One generator per thread: the package draws only on the caller's thread, and a fixed start seed makes
// a run (a shape optimisation, say) repeat exactly until someone reseeds.
std::mt19937_64& generator() {
  thread_local std::mt19937_64 engine(std::mt19937_64::default_seed);
  return engine;
}

}  // namespace

std::int32_t Random(std::int32_t n) {
  if (n <= 0) return 0;
  // Lemire's multiply-and-reject: uniform over 0..n-1 and the same sequence on every platform.
  auto& engine = generator();
  const std::uint64_t range = static_cast<std::uint64_t>(n);
  const std::uint64_t threshold = (0 - range) % range;
  for (;;) {
    const unsigned __int128 product = static_cast<unsigned __int128>(engine()) * range;
    if (static_cast<std::uint64_t>(product) >= threshold) return static_cast<std::int32_t>(product >> 64);
  }
}

void RandSeed(std::uint64_t Seed) { generator().seed(Seed); }

}  // namespace qen
