// SD records and byte-range shards: every record handed out once, in file order, whatever the range bounds;
// records found across read blocks; line numbers and offsets of each record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cstruct/QEN_sdrecords.h"
#include "host/QEN_textfile.h"

namespace {

using qen::SdRecordSplitter;
using qen::SdRecordText;
using qen::TMemoryStream;

std::vector<SdRecordText> split(const std::string& bytes, const qen::SdByteRange* range = nullptr) {
  TMemoryStream in(bytes);
  std::vector<SdRecordText> out;
  SdRecordText r;
  if (range) {
    SdRecordSplitter s(in, *range);
    while (s.next(r)) out.push_back(r);
  } else {
    SdRecordSplitter s(in);
    while (s.next(r)) out.push_back(r);
  }
  return out;
}

std::vector<std::int64_t> offsets(const std::vector<SdRecordText>& records) {
  std::vector<std::int64_t> o;
  for (const auto& r : records) o.push_back(r.offset);
  return o;
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::vector<std::int64_t> starts;  // every record start, by hand
};

// Small files whose record starts are known: line-end kinds, dollars that end no record, padded "$$$$" lines,
// a last record without a "$$$$" line or without a line end.
const std::vector<FileCase> kFiles = {
    {"Lf", "a\nb\n$$$$\nc\n$$$$\nd\n$$$$\n", {0, 9, 16}},
    {"CrLf", "a\r\nb\r\n$$$$\r\nc\r\n$$$$\r\n", {0, 12}},
    {"LoneCr", "a\r$$$$\rb\r$$$$\r", {0, 7}},
    {"Padded", "x\n \t$$$$  \ny\n$$$$$\nz $$$$\n$$$$\n", {0, 11}},
    {"NoLastEnd", "a\n$$$$\nb\nc", {0, 7}},
    {"DollarsAtEof", "a\n$$$$", {0}},
    {"EmptyRecords", "$$$$\n$$$$\n\n$$$$\n", {0, 5, 10}},
    {"DataLooksLikeEnd", "> <X>\n$$$$x\n$$$$\nq\n", {0, 17}},
};

class SdShards : public testing::TestWithParam<FileCase> {};

TEST_P(SdShards, WholeFileSplitsAtEveryRecordEnd) {
  const auto& c = GetParam();
  const auto records = split(c.bytes);
  EXPECT_EQ(offsets(records), c.starts);
  std::string joined;
  for (const auto& r : records) joined += r.text;
  EXPECT_EQ(joined, c.bytes);  // nothing lost, nothing doubled
}

TEST_P(SdShards, RecordStartFromEveryByte) {
  const auto& c = GetParam();
  const auto size = static_cast<std::int64_t>(c.bytes.size());
  for (std::int64_t pos = 0; pos <= size; ++pos) {
    std::int64_t want = size;
    for (const auto s : c.starts)
      if (s >= pos) {
        want = s;
        break;
      }
    TMemoryStream in(c.bytes);
    EXPECT_EQ(qen::SdRecordStart(in, pos), want) << "from byte " << pos;
  }
}

TEST_P(SdShards, TwoRangesCutAtEveryByteHoldEveryRecordOnce) {
  const auto& c = GetParam();
  const auto size = static_cast<std::int64_t>(c.bytes.size());
  for (std::int64_t cut = 0; cut <= size; ++cut) {
    const qen::SdByteRange first{0, cut}, second{cut, size};
    auto both = offsets(split(c.bytes, &first));
    const auto rest = offsets(split(c.bytes, &second));
    both.insert(both.end(), rest.begin(), rest.end());
    EXPECT_EQ(both, c.starts) << "cut at byte " << cut;
  }
}

INSTANTIATE_TEST_SUITE_P(Sd, SdShards, testing::ValuesIn(kFiles), [](const auto& info) { return std::string(info.param.name); });

TEST(SdShardRange, EqualRangesCoverTheFile) {
  for (const std::int64_t size : {0, 1, 7, 100, 1000003}) {
    for (int n = 1; n <= 9; ++n) {
      std::int64_t at = 0;
      for (int k = 1; k <= n; ++k) {
        const auto r = qen::SdShardRange(size, k, n);
        EXPECT_EQ(r.first, at);
        EXPECT_LE(r.last - r.first, size / n + 1);
        at = r.last;
      }
      EXPECT_EQ(at, size);
    }
  }
  EXPECT_THROW(qen::SdShardRange(10, 0, 2), std::invalid_argument);
  EXPECT_THROW(qen::SdShardRange(10, 3, 2), std::invalid_argument);
}

// Records of many sizes, so that "$$$$" lines and CR LF pairs fall on every side of the read blocks; with each
// kind of line end, lone CRs too, in records long enough for the lines to be counted many bytes at a time.
TEST(SdRecordSplitter, RecordsAcrossReadBlocksKeepOffsetsAndLines) {
  for (const std::string eol : {"\n", "\r\n", "\r"}) {
    std::string file;
    std::vector<std::int64_t> starts;
    std::vector<long> lines;
    long line = 1;
    for (int i = 0; i < 3000; ++i) {
      starts.push_back(static_cast<std::int64_t>(file.size()));
      lines.push_back(line);
      const int body = 1 + i % 7;
      for (int k = 0; k < body; ++k) file += std::string(static_cast<std::size_t>((i * 31 + k * 17) % 97), 'x') + eol;
      file += (i % 5 == 0 ? "  $$$$ " : "$$$$") + eol;
      line += body + 1;
    }
    const auto records = split(file);
    ASSERT_EQ(records.size(), starts.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      EXPECT_EQ(records[i].offset, starts[i]);
      EXPECT_EQ(records[i].line, lines[i]);
    }
    // Shards of the same file, concatenated, give the same records.
    std::vector<std::int64_t> sharded;
    for (int k = 1; k <= 5; ++k) {
      const auto range = qen::SdShardRange(static_cast<std::int64_t>(file.size()), k, 5);
      const auto part = offsets(split(file, &range));
      sharded.insert(sharded.end(), part.begin(), part.end());
    }
    EXPECT_EQ(sharded, starts);
  }
}

// A stream whose reads fail once, at the given call, and then go on where they stopped.
class FailingOnce : public qen::TStream {
 public:
  FailingOnce(std::string bytes, int failing_call) : in_(std::move(bytes)), failing_call_(failing_call) {}
  std::int64_t Read(void* buffer, std::int64_t count) override {
    if (++calls_ == failing_call_) throw qen::EInOutError("read failed");
    return in_.Read(buffer, std::min<std::int64_t>(count, 1000));  // short reads: several per record
  }
  std::int64_t Write(const void*, std::int64_t) override { return 0; }
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override { return in_.Seek(offset, origin); }

 private:
  TMemoryStream in_;
  int calls_ = 0;
  int failing_call_;
};

// A read that fails part way leaves nothing behind: tried again, the splitter hands out the records of the
// file, whole and in order, and no byte that the file does not hold.
TEST(SdRecordSplitter, ReadErrorLeavesNoBytesBehindForARetry) {
  std::string file;
  for (int i = 0; i < 40; ++i) file += "record " + std::to_string(i) + "\n" + std::string(300, 'x') + "\n$$$$\n";
  const auto whole = offsets(split(file));
  for (const int failing_call : {1, 2, 5}) {
    FailingOnce in(file, failing_call);
    SdRecordSplitter s(in);
    std::vector<std::int64_t> got;
    std::string text;
    SdRecordText r;
    bool failed = false;
    for (;;) {
      try {
        if (!s.next(r)) break;
      } catch (const qen::EInOutError&) {
        ASSERT_FALSE(failed) << "one failure only";
        failed = true;
        continue;
      }
      got.push_back(r.offset);
      text += r.text;
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(got, whole) << "failing read " << failing_call;
    EXPECT_EQ(text, file) << "failing read " << failing_call;
  }
}

}  // namespace
