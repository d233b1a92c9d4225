// SD records and byte-range shards: records found by their "$$$$" lines, shard starts found by looking at the
// lines around the shard's first byte.
#include "cstruct/QEN_sdrecords.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cstruct/ctfile/fields_p.h"

namespace qen {

bool SdIsRecordEnd(std::string_view line) { return detail::is_record_end(line); }
bool SdIsDataHeader(std::string_view line) { return detail::data_header_name(line).has_value(); }

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
// No real record comes near this (63 atoms, their bonds and data items): text without a "$$$$" line for this
// long is no SD file, and holding more of it would let one file take all memory.
constexpr std::size_t kMaxRecord = std::size_t{256} << 20;

bool is_line_end(int c) { return c == '\n' || c == '\r'; }

// The first "$$$$" in [p, end), or null: found by its first dollar, which hardly another line of a record has.
const char* find_dollars(const char* p, const char* end) {
  while (end - p >= 4) {
    const auto* d = static_cast<const char*>(std::memchr(p, '$', static_cast<std::size_t>(end - p - 3)));
    if (d == nullptr) return nullptr;
    if (d[1] == '$' && d[2] == '$' && d[3] == '$') return d;
    p = d + 1;
  }
  return nullptr;
}

// Lines of a record's text: every LF, and every CR that no LF follows. The LFs are counted, and CRs looked
// for, 32 bytes at a time: a record is a few kilobytes of short lines, too short for a search per line
// to pay.
long count_lines(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  long lines = 0;
  bool cr = false;
#if defined(__SSE2__)
  const __m128i lf_bytes = _mm_set1_epi8('\n'), cr_bytes = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  __m128i crs = zero;
  for (std::size_t pairs = static_cast<std::size_t>(end - p) / 32; pairs > 0;) {
    // Up to 255 rounds count into bytes of their own (a compare gives -1 where an LF is), then add up.
    const std::size_t rounds = std::min<std::size_t>(pairs, 255);
    pairs -= rounds;
    __m128i counts = zero;
    for (const char* const stop = p + 32 * rounds; p != stop; p += 32) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
      counts = _mm_sub_epi8(_mm_sub_epi8(counts, _mm_cmpeq_epi8(a, lf_bytes)), _mm_cmpeq_epi8(b, lf_bytes));
      crs = _mm_or_si128(crs, _mm_or_si128(_mm_cmpeq_epi8(a, cr_bytes), _mm_cmpeq_epi8(b, cr_bytes)));
    }
    const __m128i sums = _mm_sad_epu8(counts, zero);
    lines += _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
  }
  cr = _mm_movemask_epi8(crs) != 0;
#endif
  for (; p < end; ++p) {
    lines += *p == '\n';
    cr = cr || *p == '\r';
  }
  if (cr)
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) ++lines;
  return lines;
}
// Characters a "$$$$" line may hold; any other makes the line an ordinary one.
bool in_record_end(int c) { return c == '$' || c == ' ' || c == '\t'; }

// Random access to the bytes of a stream through one cached block; -1 past the end.
class ByteReader {
 public:
  ByteReader(TStream& in, std::int64_t size) : in_(in), size_(size), block_(kBlock) {}
  int at(std::int64_t i) {
    if (i < 0 || i >= size_) return -1;
    const std::int64_t start = i - i % static_cast<std::int64_t>(kBlock);
    if (start != start_) {
      in_.Seek(start, TStream::soBeginning);
      const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(kBlock), size_ - start);
      std::int64_t got = 0;
      while (got < want) {
        const std::int64_t n = in_.Read(block_.data() + got, want - got);
        if (n <= 0) throw EInOutError("SD file: the file ended before its size while looking for a record start");
        got += n;
      }
      start_ = start;
    }
    return static_cast<unsigned char>(block_[static_cast<std::size_t>(i - start_)]);
  }

 private:
  TStream& in_;
  std::int64_t size_;
  std::vector<char> block_;
  std::int64_t start_ = -1;
};

// One line seen from a byte inside it or inside its line end.
struct LineAt {
  std::int64_t next = 0;       // where the following line starts (the size when none follows)
  bool record_end = false;     // the line is a "$$$$" line
};

// The line that holds byte p.
LineAt line_at(ByteReader& r, std::int64_t p, std::int64_t size) {
  std::int64_t t = p;  // first byte of the line end
  bool candidate = true;
  if (r.at(p) == '\n' && r.at(p - 1) == '\r') {
    t = p - 1;
  } else {
    for (; t < size && !is_line_end(r.at(t)); ++t) candidate = candidate && in_record_end(r.at(t));
  }
  LineAt line;
  line.next = t >= size ? size : (r.at(t) == '\r' && r.at(t + 1) == '\n') ? t + 2 : t + 1;
  if (!candidate) return line;
  std::int64_t s = std::min(p, t);  // the line starts at s or before
  for (; s > 0 && !is_line_end(r.at(s - 1)); --s)
    if (!in_record_end(r.at(s - 1))) return line;  // an ordinary line, however long
  std::string text;
  for (std::int64_t i = s; i < t; ++i) text += static_cast<char>(r.at(i));
  line.record_end = detail::is_record_end(text);
  return line;
}

}  // namespace

SdByteRange SdShardRange(std::int64_t size, std::int32_t k, std::int32_t n) {
  if (n < 1 || k < 1 || k > n)
    throw std::invalid_argument("shard " + std::to_string(k) + "/" + std::to_string(n) + ": need 1 <= K <= N");
  const auto bound = [&](std::int64_t j) {
    // size * j / n without overflow for any file size
    return static_cast<std::int64_t>(static_cast<unsigned __int128>(std::max<std::int64_t>(size, 0)) *
                                     static_cast<unsigned>(j) / static_cast<unsigned>(n));
  };
  return {bound(k - 1), bound(k)};
}

std::int64_t SdRecordStart(TStream& in, std::int64_t pos) {
  const std::int64_t size = in.Size();
  if (pos <= 0) return 0;
  if (pos >= size) return size;
  ByteReader r(in, size);
  // The line holding the byte before pos decides whether pos itself starts a record; after it, the first
  // "$$$$" line does.
  LineAt line = line_at(r, pos - 1, size);
  while (!line.record_end && line.next < size) line = line_at(r, line.next, size);
  return line.record_end ? line.next : size;
}

SdRecordSplitter::SdRecordSplitter(TStream& in) : in_(in) {}

SdRecordSplitter::SdRecordSplitter(TStream& in, SdByteRange range) : in_(in), last_(range.last) {
  base_ = SdRecordStart(in, range.first);
  from_file_start_ = base_ == 0;
  in.Seek(base_, TStream::soBeginning);
}

bool SdRecordSplitter::fill() {
  if (eof_) return false;
  // The bytes before the current record are done with: dropped before the buffer grows.
  if (head_ > 0) {
    std::memmove(buf_.get(), buf_.get() + head_, size_ - head_);
    size_ -= head_;
    base_ += static_cast<std::int64_t>(head_);
    scan_ -= head_;
    head_ = 0;
  }
  if (cap_ - size_ < kBlock) {
    const std::size_t cap = std::max(2 * cap_, size_ + kBlock);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (size_ > 0) std::memcpy(grown.get(), buf_.get(), size_);
    buf_ = std::move(grown);
    cap_ = cap;
  }
  // The bytes read count only once the read has succeeded: a read that fails leaves the buffer as it was,
  // so a caller that tries again gets the file's bytes and never the unread tail of a grown buffer.
  const std::int64_t n = in_.Read(buf_.get() + size_, static_cast<std::int64_t>(kBlock));
  if (n <= 0) {
    eof_ = true;
    return false;
  }
  size_ += static_cast<std::size_t>(n);
  return true;
}

bool SdRecordSplitter::next(SdRecordText& out) {
  for (;;) {
    if (base_ + static_cast<std::int64_t>(head_) >= last_) return false;
    std::size_t end = std::string::npos;  // end of the record in buf_, once known
    const char* hit = nullptr;
    if (scan_ < size_)
      hit = find_dollars(buf_.get() + scan_, buf_.get() + size_);
    if (size_ - head_ > kMaxRecord)
      throw EInOutError("SD file: the record at byte " + std::to_string(base_ + static_cast<std::int64_t>(head_)) +
                        " runs on for more than " + std::to_string(kMaxRecord >> 20) + " MiB without a $$$$ line");
    if (hit == nullptr) {
      scan_ = std::max(head_, size_ >= 3 ? size_ - 3 : 0);  // a "$$$$" may straddle two blocks
      if (fill()) continue;
      if (head_ >= size_) return false;
      end = size_;  // the last record, without a "$$$$" line
    } else {
      const std::size_t h = static_cast<std::size_t>(hit - buf_.get());
      std::size_t e = h + 4;  // the line end after the dollars
      while (e < size_ && !is_line_end(buf_[e])) ++e;
      // The whole line and, after a CR, the byte that tells CR LF from a lone CR must be at hand.
      if (!eof_ && (e == size_ || (buf_[e] == '\r' && e + 1 == size_))) {
        scan_ = h;
        fill();
        continue;
      }
      std::size_t s = h;
      while (s > head_ && !is_line_end(buf_[s - 1])) --s;
      if (!detail::is_record_end(std::string_view(buf_.get() + s, e - s))) {
        scan_ = h + 1;
        continue;
      }
      end = e == size_ ? e : (buf_[e] == '\r' && e + 1 < size_ && buf_[e + 1] == '\n') ? e + 2 : e + 1;
    }
    out.offset = base_ + static_cast<std::int64_t>(head_);
    out.line = line_;
    out.text.assign(buf_.get() + head_, end - head_);
    line_ += count_lines(out.text);
    head_ = scan_ = end;
    return true;
  }
}

}  // namespace qen
