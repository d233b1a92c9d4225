// Text files and streams of the host layer: line ends of every system, free-format numbers, character and
// field reads, failures, and files written and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/QEN_base.h"
#include "host/QEN_textfile.h"

using qen::EInOutError;
using qen::TextFile;

namespace {

std::string write_file(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
  return name;
}

std::vector<std::string> read_lines(TextFile& f) {
  std::vector<std::string> lines;
  while (!f.Eof()) lines.push_back(f.ReadLn());
  return lines;
}

// The lines a text holds, split by hand: LF, CR LF and a lone CR each end one line.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

std::string join_lf(const std::vector<std::string>& lines, bool final_end) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    s += lines[i];
    if (i + 1 < lines.size() || final_end) s += '\n';
  }
  return s;
}

// ---- line ends ----

struct LineCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

const LineCase kLineCases[] = {
    {"LF", "a\nbb\n", {"a", "bb"}},
    {"CRLF", "a\r\nbb\r\n", {"a", "bb"}},
    {"CR", "a\rbb\r", {"a", "bb"}},
    {"Mixed", "a\r\nb\rc\nd", {"a", "b", "c", "d"}},
    {"NoFinalLineEnd", "M  END\n$$$$", {"M  END", "$$$$"}},
    {"RecordEndWithCR", "$$$$\r\nnext\r\n", {"$$$$", "next"}},
    {"BlankLines", "\n\r\n\r", {"", "", ""}},
    {"CRBeforeCRLF", "x\r\r\ny", {"x", "", "y"}},
    {"Empty", "", {}},
};

class LineEnds : public testing::TestWithParam<LineCase> {};

TEST_P(LineEnds, ReadLnFromMemoryAndFileGivesTheLinesWithoutCR) {
  const auto& c = GetParam();
  TextFile mem;
  mem.ResetText(c.text);
  EXPECT_EQ(read_lines(mem), c.lines);

  TextFile disk;
  disk.Reset(write_file(std::string("lineends_") + c.name + ".txt", c.text));
  EXPECT_EQ(read_lines(disk), c.lines);
  EXPECT_TRUE(disk.Eof());
  EXPECT_EQ(disk.ReadLn(), "");  // reading on at the end gives empty lines, no error
}

// The lines ReadLnView hands out, copied at once (each is valid only until the next read), with the line
// number after each.
std::vector<std::string> view_lines(TextFile& f, std::vector<long>* line_numbers = nullptr) {
  std::vector<std::string> lines;
  std::string_view line;
  while (f.ReadLnView(line)) {
    lines.emplace_back(line);
    if (line_numbers) line_numbers->push_back(f.LineNo());
  }
  EXPECT_TRUE(f.Eof());
  EXPECT_TRUE(line.empty());
  return lines;
}

TEST_P(LineEnds, ReadLnViewGivesTheSameLinesAsReadLn) {
  const auto& c = GetParam();
  TextFile mem;
  mem.ResetText(c.text);
  std::vector<long> numbers, by_readln;
  EXPECT_EQ(view_lines(mem, &numbers), c.lines);
  TextFile copy;
  copy.ResetText(c.text);
  while (!copy.Eof()) {
    copy.ReadLn();
    by_readln.push_back(copy.LineNo());
  }
  EXPECT_EQ(numbers, by_readln);

  TextFile disk;
  disk.Reset(write_file(std::string("lineends_view_") + c.name + ".txt", c.text));
  EXPECT_EQ(view_lines(disk), c.lines);
  std::string_view line = "left over";
  EXPECT_FALSE(disk.ReadLnView(line));  // at the end: false and nothing, as often as asked
  EXPECT_TRUE(line.empty());
}

TEST_P(LineEnds, ReadCharSeesEveryLineEndAsOneNewline) {
  const auto& c = GetParam();
  TextFile f;
  f.ResetText(c.text);
  std::string chars;
  while (!f.Eof()) chars += f.ReadChar();
  const bool final_end = !c.text.empty() && (c.text.back() == '\n' || c.text.back() == '\r');
  EXPECT_EQ(chars, join_lf(c.lines, final_end));
  EXPECT_EQ(f.ReadChar(), TextFile::EofChar);
}

TEST_P(LineEnds, ReadLnStreamGivesTheSameLinesAndEndsWithTheLast) {
  const auto& c = GetParam();
  qen::TMemoryStream s(c.text);
  std::vector<std::string> lines;
  bool end = false;
  while (!end) lines.push_back(qen::ReadLnStream(s, end, 0));
  // An empty stream still hands its caller one (empty) line before the flag is seen.
  EXPECT_EQ(lines, c.lines.empty() ? std::vector<std::string>{""} : c.lines);
  EXPECT_EQ(s.Position(), static_cast<std::int64_t>(c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(TextFile, LineEnds, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LineEndsAcrossBlocks, CRLFSplitByTheBlockEdgeIsOneLineEnd) {
  // The file is read in blocks of 64 KiB: put the CR as the last byte of the first block.
  const std::string first(65535, 'x');
  const std::string text = first + "\r\n" + "$$$$\r\n" + "last";
  TextFile f;
  f.Reset(write_file("crlf_block_edge.txt", text));
  EXPECT_EQ(f.ReadLn(), first);
  EXPECT_EQ(f.LineNo(), 2);
  EXPECT_EQ(f.ReadLn(), "$$$$");
  EXPECT_EQ(f.ReadLn(), "last");
  EXPECT_TRUE(f.Eof());

  f.Reset("crlf_block_edge.txt");
  EXPECT_EQ(f.ReadChars(70000), first);
  EXPECT_EQ(f.ReadChar(), '\n');
  EXPECT_EQ(f.ReadChar(), '$');

  // The same through ReadLnView, whose line may not lie in a block that the LF after the CR overwrites.
  f.Reset("crlf_block_edge.txt");
  std::string_view line;
  ASSERT_TRUE(f.ReadLnView(line));
  EXPECT_EQ(line, first);
  ASSERT_TRUE(f.ReadLnView(line));
  EXPECT_EQ(line, "$$$$");
  EXPECT_EQ(f.LineNo(), 3);

  // A line that starts in one block and ends in the next, and a view after a partial read of its line.
  const std::string across = std::string(65530, 'a') + "\n" + std::string(20, 'b') + "\nc d\n";
  f.Reset(write_file("view_across_blocks.txt", across));
  ASSERT_TRUE(f.ReadLnView(line));
  EXPECT_EQ(line, std::string(65530, 'a'));
  ASSERT_TRUE(f.ReadLnView(line));
  EXPECT_EQ(line, std::string(20, 'b'));
  EXPECT_EQ(f.ReadChar(), 'c');
  ASSERT_TRUE(f.ReadLnView(line));
  EXPECT_EQ(line, " d");
  EXPECT_FALSE(f.ReadLnView(line));

  // The stream reader works in 256-byte blocks.
  qen::TMemoryStream s(std::string(255, 'y') + "\r\nz");
  bool end = false;
  EXPECT_EQ(qen::ReadLnStream(s, end, 0), std::string(255, 'y'));
  EXPECT_FALSE(end);
  EXPECT_EQ(qen::ReadLnStream(s, end, 0), "z");
  EXPECT_TRUE(end);
}

// Whether a line holds a NUL byte is found once per block: every line's answer must still be its own, in the
// first and later lines of a block, in a line split by the block edge, and right after a line that had one.
TEST(NulBytes, LastLineHasNulAnswersForEachLineAcrossBlocks) {
  std::string text;
  std::vector<std::string> lines;
  for (int i = 0; text.size() < 3 * 65536; ++i) {
    std::string line(70 + i % 13, static_cast<char>('a' + i % 26));
    if (i == 0 || i == 5 || i == 6 || i == 2000) line[static_cast<std::size_t>(i % 60)] = '\0';
    lines.push_back(line);
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  // A line split by the first block edge with its NUL after the edge, and one whose NUL is the edge's byte.
  for (const std::size_t edge : {std::size_t{65536}, std::size_t{2 * 65536}}) {
    std::size_t at = edge + (edge == 65536 ? 5 : 0);
    if (text[at] == '\n' || text[at] == '\r') ++at;
    text[at] = '\0';
  }
  const std::string last = std::string("tail") + '\0' + "end";  // the last line, without a line end
  text += last;
  // The lines as they stand, split by hand.
  std::vector<std::string> expect;
  std::string cur;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      expect.push_back(cur);
      cur.clear();
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += text[i];
    }
  }
  expect.push_back(cur);
  const std::string name = write_file("nul_lines.txt", text);
  for (const bool view : {false, true})
    for (const bool memory : {false, true}) {
      TextFile f;
      if (memory) f.ResetText(text);
      else f.Reset(name);
      std::size_t k = 0;
      int with_nul = 0;
      for (; !f.Eof(); ++k) {
        std::string line;
        if (view) {
          std::string_view v;
          ASSERT_TRUE(f.ReadLnView(v));
          line = v;
        } else {
          f.ReadLn(line);
        }
        ASSERT_LT(k, expect.size());
        ASSERT_EQ(line, expect[k]) << "line " << k + 1;
        const bool has = line.find('\0') != std::string::npos;
        with_nul += has;
        EXPECT_EQ(f.LastLineHasNul(), has) << "line " << k + 1 << (view ? " view" : "") << (memory ? " memory" : "");
      }
      EXPECT_EQ(k, expect.size());
      EXPECT_EQ(with_nul, 7);
      std::string_view v;
      EXPECT_FALSE(f.ReadLnView(v));
      EXPECT_FALSE(f.LastLineHasNul());
    }
}

TEST(LongLines, ALineOverOneMebibyteIsPassedOverAndReported) {
  // No structure-file line comes near 1 MiB; a longer one (a file without line ends) is not kept.
  const std::string huge(1024 * 1024 + 10, 'z'), fits(1024 * 1024, 'f');
  write_file("long_lines.txt", "first\n" + huge + "\r\nafter\n" + fits + "\nend");
  TextFile f;
  f.Reset("long_lines.txt");
  EXPECT_EQ(f.ReadLn(), "first");
  std::string line = "kept?";
  try {
    f.ReadLn(line);
    ADD_FAILURE() << "a line of " << huge.size() << " characters was read";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("line 2: longer than", 0), 0u) << e.what();
  }
  EXPECT_TRUE(line.empty());
  std::string_view view;
  ASSERT_TRUE(f.ReadLnView(view));  // reading goes on at the next line
  EXPECT_EQ(view, "after");
  EXPECT_EQ(f.ReadLn(), fits);
  EXPECT_EQ(f.ReadLn(), "end");
}

// A text in memory is one block, so its lines could be handed out without a look at their length: the limit
// holds there too, or a record would read one way from a file and another cut out of it.
TEST(LongLines, AnInMemoryTextKeepsTheSameLimit) {
  TextFile f;
  f.ResetText("first\n" + std::string(1024 * 1024 + 10, 'z') + "\nafter\n");
  std::string_view view;
  ASSERT_TRUE(f.ReadLnView(view));
  EXPECT_EQ(view, "first");
  EXPECT_THROW(f.ReadLnView(view), EInOutError);
  ASSERT_TRUE(f.ReadLnView(view));
  EXPECT_EQ(view, "after");
}

TEST(LookAhead, PeekBlockShowsTheTextThatTheReadsThenGiveAndPositionCountsBytes) {
  const std::string text = std::string(70000, 'a') + "\r\nb\n";
  write_file("peek_block.txt", text);
  for (const bool in_memory : {false, true}) {
    SCOPED_TRACE(in_memory ? "in memory" : "file");
    TextFile f;
    if (in_memory) f.ResetText(text);
    else f.Reset("peek_block.txt");
    EXPECT_EQ(f.Position(), 0);
    const std::string_view head = f.PeekBlock();
    EXPECT_EQ(head.substr(0, 3), "aaa");
    EXPECT_EQ(head.size(), in_memory ? text.size() : 65536u);
    EXPECT_EQ(f.Position(), 0);  // looking reads nothing
    EXPECT_EQ(f.ReadLn(), std::string(70000, 'a'));
    EXPECT_EQ(f.Position(), 70002);
    EXPECT_EQ(f.PeekBlock(), "b\n");
    EXPECT_EQ(f.ReadLn(), "b");
    EXPECT_EQ(f.Position(), static_cast<std::int64_t>(text.size()));
    EXPECT_TRUE(f.PeekBlock().empty());
  }
}

TEST(LineEndsAcrossBlocks, LargeMixedFileReadsLikeTheReferenceSplit) {
  // A few hundred kilobytes of lines of varied length and line end, so that block edges fall everywhere.
  std::string text;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const char* ends[] = {"\n", "\r\n", "\r"};
  while (text.size() < 400000) {
    const std::size_t len = next() % 200;
    for (std::size_t i = 0; i < len; ++i) text += static_cast<char>('a' + next() % 26);
    text += ends[next() % 3];
  }
  const auto expected = split_lines(text);
  const std::string name = write_file("large_mixed.txt", text);

  TextFile f;
  f.Reset(name);
  std::vector<std::string> got;
  std::string line;
  while (!f.Eof()) {
    f.ReadLn(line);
    got.push_back(line);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(f.LineNo(), static_cast<long>(expected.size()) + 1);

  f.Reset(name);
  EXPECT_EQ(view_lines(f), expected);
  EXPECT_EQ(f.LineNo(), static_cast<long>(expected.size()) + 1);

  qen::TFileStream s(name, qen::TFileStream::fmOpenRead);
  std::vector<std::string> streamed;
  bool end = false;
  while (!end) streamed.push_back(qen::ReadLnStream(s, end, 0));
  EXPECT_EQ(streamed, expected);
}

// Where a block holds only LF line ends, ReadLnView finds a line with one search up to the block's first CR
// or NUL: each case puts such a byte (or a line end of another kind) after a long run of LF lines, around a
// block edge, and every line, its number, its NUL answer and the position after it must be as the reference
// split gives them, from a file and from a text in memory.
TEST(LineEndsAcrossBlocks, LFRunsThenAnotherLineEndOrANulReadLikeTheReferenceSplit) {
  constexpr std::size_t kBlockSize = 65536;
  // LF lines of varied length up to about `size` bytes.
  const auto lf_lines = [](std::size_t size) {
    std::string t;
    for (int i = 0; t.size() + 100 < size; ++i) t += std::string(20 + i * 7 % 61, static_cast<char>('a' + i % 26)) + "\n";
    return t;
  };
  // LF lines filling exactly `size` bytes.
  const auto lf_exactly = [&](std::size_t size) {
    std::string t = lf_lines(size - 120);
    t += std::string(size - t.size() - 1, 'p') + "\n";
    return t;
  };
  struct Case {
    const char* name;
    std::string text;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"LF only, the last block short", lf_lines(2 * kBlockSize + 3000)},
      {"LF only, blocks full", lf_exactly(2 * kBlockSize)},
      {"a CR in the second block", lf_exactly(kBlockSize) + lf_lines(20000) + "x\ry\n" + lf_lines(30000)},
      {"a NUL in the second block", lf_exactly(kBlockSize) + lf_lines(20000) + "x" + nul + "y\n" + lf_lines(30000)},
      {"a NUL then CR LF in the first block", lf_lines(30000) + "x" + nul + "y\nz\r\n" + lf_lines(2 * kBlockSize)},
      {"CR LF lines after LF lines", lf_lines(kBlockSize + 500) + "c\r\nd\r\ne\r\n" + lf_lines(3000)},
      {"a lone CR as a block's last byte", lf_exactly(kBlockSize - 4) + "abc\r" + lf_lines(3000)},
      {"CR LF split by the block edge", lf_exactly(kBlockSize - 4) + "abc\r\n" + lf_lines(3000)},
      {"a NUL as a block's first byte", lf_exactly(kBlockSize) + nul + "q\n" + lf_lines(3000)},
      {"a line across the edge, then a CR", lf_exactly(kBlockSize - 10) + std::string(30, 'w') + "\n" + lf_lines(900) + "\r" + lf_lines(900)},
      {"no final line end", lf_lines(kBlockSize + 100) + "last"},
  };
  for (const Case& c : cases) {
    // The reference: each line with its NUL answer, the position after its line end and the number of the
    // line after it (the same line's at the end of the text, where no line end moves to another).
    struct Line {
      std::string text;
      bool nul;
      std::int64_t after;
      long next_no;
    };
    std::vector<Line> expect;
    std::string cur;
    for (std::size_t i = 0; i < c.text.size(); ++i) {
      if (c.text[i] == '\r' || c.text[i] == '\n') {
        if (c.text[i] == '\r' && i + 1 < c.text.size() && c.text[i + 1] == '\n') ++i;
        expect.push_back({cur, cur.find('\0') != std::string::npos, static_cast<std::int64_t>(i + 1),
                          static_cast<long>(expect.size()) + 2});
        cur.clear();
      } else {
        cur += c.text[i];
      }
    }
    if (!cur.empty())
      expect.push_back({cur, cur.find('\0') != std::string::npos, static_cast<std::int64_t>(c.text.size()),
                        static_cast<long>(expect.size()) + 1});
    const std::string name = write_file("lf_runs.txt", c.text);
    for (const bool memory : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (memory ? ", in memory" : ", file"));
      TextFile f;
      if (memory) f.ResetText(c.text);
      else f.Reset(name);
      std::string_view line;
      std::size_t k = 0;
      for (; f.ReadLnView(line); ++k) {
        ASSERT_LT(k, expect.size());
        ASSERT_EQ(line, expect[k].text) << "line " << k + 1;
        ASSERT_EQ(f.LastLineHasNul(), expect[k].nul) << "line " << k + 1;
        ASSERT_EQ(f.LineNo(), expect[k].next_no) << "line " << k + 1;
        ASSERT_EQ(f.Position(), expect[k].after) << "line " << k + 1;
      }
      EXPECT_EQ(k, expect.size());
      EXPECT_TRUE(f.Eof());
    }
  }
}

// ---- characters and fields of a line ----

TEST(ReadChars, TakesAtMostTheRestOfTheLine) {
  TextFile f;
  f.ResetText("    0.0000 Cl  0  0\r\nnext\n");
  EXPECT_EQ(f.ReadChars(10), "    0.0000");
  EXPECT_EQ(f.ReadChars(3), " Cl");
  EXPECT_EQ(f.ReadChars(100), "  0  0");
  EXPECT_TRUE(f.Eoln());
  EXPECT_EQ(f.ReadChars(3), "");  // the line end stays unread
  EXPECT_EQ(f.ReadLn(), "");
  EXPECT_EQ(f.ReadLn(), "next");
  EXPECT_EQ(f.ReadChars(3), "");
  EXPECT_TRUE(f.Eof());
}

TEST(ReadChar, FindsAHeaderAfterASlashAcrossLines) {
  // The plain-text readers look for "/" and then read the keyword character by character.
  TextFile f;
  f.ResetText("junk / other\r\n/CONTAB 5 2\r\n");
  std::string seen;
  char c;
  while ((c = f.ReadChar()) != TextFile::EofChar) seen += c;
  EXPECT_EQ(seen, "junk / other\n/CONTAB 5 2\n");

  f.ResetText("a/CONTAB 5 2");
  while (f.ReadChar() != '/') {
  }
  EXPECT_EQ(f.ReadChars(7), "CONTAB ");
  EXPECT_EQ(f.ReadInt(), 5);
  EXPECT_EQ(f.ReadInt(), 2);
}

// ---- free-format numbers ----

struct NumberCase {
  const char* name;
  const char* text;
  bool real;
  std::vector<double> values;  // read one after another
  bool then_raises;            // the read after the last value raises EInOutError
};

const NumberCase kNumberCases[] = {
    {"Blanks", "  1 22   333", false, {1, 22, 333, 0}, false},
    {"Tabs", "\t1\t 2 \t3", false, {1, 2, 3}, false},
    {"LineEndsBetween", "1\r\n\r\n 2\r3\n", false, {1, 2, 3, 0, 0}, false},
    {"Signs", "+3 -2 -0", false, {3, -2, 0}, false},
    {"IntLimits", "2147483647 -2147483648", false, {2147483647, -2147483648.0}, false},
    {"EmptyFileGivesZero", "", false, {0, 0}, false},
    {"Letters", "abc", false, {}, true},
    {"DigitsThenLetters", "12abc", false, {}, true},
    {"RealForInteger", "7 1.5", false, {7}, true},
    {"TwoSigns", "+-3", false, {}, true},
    {"IntOverflow", "2147483648", false, {}, true},
    {"Reals", "1.5e3 -2.25 +0.5 .5 7 1E-2 3.", true, {1500, -2.25, 0.5, 0.5, 7, 0.01, 3}, false},
    {"RealsOverLines", "  -1.2500\r\n\t0.0\n", true, {-1.25, 0, 0}, false},
    {"Underflow", "1e-999", true, {0}, false},
    {"RealOverflow", "1e999", true, {}, true},
    {"Infinity", "inf", true, {}, true},
    {"NotANumber", "nan", true, {}, true},
    {"HexFloat", "0x1p3", true, {}, true},
    {"Comma", "1,5", true, {}, true},
    {"SignOnly", "1 -", true, {1}, true},
};

class FreeFormat : public testing::TestWithParam<NumberCase> {};

TEST_P(FreeFormat, ReadsTheValuesThenRaisesOrGivesZero) {
  const auto& c = GetParam();
  TextFile f;
  f.ResetText(c.text);
  for (const double v : c.values) {
    if (c.real)
      EXPECT_DOUBLE_EQ(f.ReadReal(), v);
    else
      EXPECT_EQ(f.ReadInt(), static_cast<std::int32_t>(v));
  }
  if (c.then_raises) {
    if (c.real)
      EXPECT_THROW(f.ReadReal(), EInOutError);
    else
      EXPECT_THROW(f.ReadInt(), EInOutError);
  }
}

INSTANTIATE_TEST_SUITE_P(TextFile, FreeFormat, testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FreeFormat, TheDelimiterAfterANumberStaysUnread) {
  // An SD atom line: three reals, three characters, two integers, then the rest of the line is skipped.
  TextFile f;
  f.ResetText("    1.0 -2.5 0.0 Cl  0  3  0  0\r\n  2  1  1\r\n");
  EXPECT_DOUBLE_EQ(f.ReadReal(), 1.0);
  EXPECT_DOUBLE_EQ(f.ReadReal(), -2.5);
  EXPECT_DOUBLE_EQ(f.ReadReal(), 0.0);
  EXPECT_EQ(f.ReadChars(3), " Cl");
  EXPECT_EQ(f.ReadInt(), 0);
  EXPECT_EQ(f.ReadInt(), 3);
  EXPECT_FALSE(f.Eoln());
  f.SkipLn();
  EXPECT_EQ(f.ReadInt(), 2);
  EXPECT_EQ(f.ReadInt(), 1);
  EXPECT_EQ(f.ReadInt(), 1);
  EXPECT_TRUE(f.Eoln());
  EXPECT_FALSE(f.Eof());
  f.SkipLn();
  EXPECT_TRUE(f.Eof());
}

TEST(FreeFormat, TheMessageNamesTheLineAndTheText) {
  TextFile f;
  f.ResetText("1\n\n  abc 2\n");
  EXPECT_EQ(f.ReadInt(), 1);
  try {
    f.ReadInt();
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "line 3: 'abc' is not an integer");
  }
  f.ResetText(std::string(300, '9'));
  EXPECT_THROW(f.ReadReal(), EInOutError);  // an absurdly long token is refused, not stored
}

// ---- failures ----

TEST(Failures, EveryReadOfAFileNotOpenForReadingRaises) {
  TextFile closed;
  TextFile writing;
  writing.RewriteText();
  for (TextFile* f : {&closed, &writing}) {
    EXPECT_THROW(f->ReadLn(), EInOutError);
    EXPECT_THROW(f->SkipLn(), EInOutError);
    EXPECT_THROW(f->Eof(), EInOutError);
    EXPECT_THROW(f->Eoln(), EInOutError);
    EXPECT_THROW(f->ReadChar(), EInOutError);
    EXPECT_THROW(f->ReadChars(3), EInOutError);
    EXPECT_THROW(f->ReadInt(), EInOutError);
    EXPECT_THROW(f->ReadReal(), EInOutError);
  }
  TextFile reading;
  reading.ResetText("x");
  EXPECT_THROW(reading.WriteLn("y"), EInOutError);
  reading.Close();
  EXPECT_THROW(reading.ReadLn(), EInOutError);
  EXPECT_THROW(closed.Write("y"), EInOutError);
}

TEST(Failures, OpeningAMissingFileRaisesWithItsName) {
  TextFile f;
  try {
    f.Reset("no-such-dir/missing.mol");
    FAIL() << "no error raised";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-dir/missing.mol"), std::string::npos);
  }
  EXPECT_FALSE(f.IsOpen());
  EXPECT_THROW(f.Rewrite("no-such-dir/out.mol"), EInOutError);
  EXPECT_THROW(qen::TFileStream("no-such-dir/x", qen::TFileStream::fmOpenRead), EInOutError);
}

// ---- writing and reading back ----

TEST(RoundTrip, RewriteAppendAndResetKeepEveryLine) {
  TextFile f;
  f.Rewrite("roundtrip.txt");
  f.WriteLn("first");
  f.Write("sec");
  f.WriteLn("ond");
  f.Close();
  f.Append("roundtrip.txt");
  f.WriteLn("third");
  f.WriteLn();
  f.Close();
  f.Reset("roundtrip.txt");
  EXPECT_EQ(read_lines(f), (std::vector<std::string>{"first", "second", "third", ""}));
  f.Close();

  f.Rewrite("roundtrip.txt");  // truncates
  f.WriteLn("only");
  f.Close();
  f.Reset("roundtrip.txt");
  EXPECT_EQ(read_lines(f), std::vector<std::string>{"only"});

  f.RewriteText();
  f.WriteLn("in memory");
  f.Write("no end");
  f.Close();
  EXPECT_EQ(f.Text(), "in memory\nno end");
}

TEST(RoundTrip, AppendToTextFileAddsLinesAndCreatesTheFile) {
  std::remove("trace.txt");
  qen::AppendToTextFile("trace.txt", "step 1");
  qen::AppendToTextFile("trace.txt", qen::BoolToStr(true, 1));
  TextFile f;
  f.Reset("trace.txt");
  EXPECT_EQ(read_lines(f), (std::vector<std::string>{"step 1", "TRUE"}));
  EXPECT_THROW(qen::AppendToTextFile("no-such-dir/trace.txt", "x"), EInOutError);
}

// ---- streams ----

TEST(Streams, MemoryStreamReadsWritesAndSeeks) {
  qen::TMemoryStream s;
  s.WriteString("hello world");
  EXPECT_EQ(s.Size(), 11);
  EXPECT_EQ(s.Position(), 11);
  s.SetPosition(6);
  char buf[16] = {};
  EXPECT_EQ(s.Read(buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(s.Read(buf, 16), 0);
  s.Seek(-5, qen::TStream::soEnd);
  s.WriteString("there!");
  EXPECT_EQ(s.Data(), "hello there!");
  s.Seek(-100, qen::TStream::soCurrent);
  EXPECT_EQ(s.Position(), 0);
  s.Seek(14, qen::TStream::soBeginning);
  s.WriteString("x");  // past the end: the gap is filled with zero bytes
  EXPECT_EQ(s.Data(), std::string("hello there!\0\0x", 15));
}

TEST(Streams, FileStreamCreatesReadsAndUpdates) {
  {
    qen::TFileStream s("stream.bin", qen::TFileStream::fmCreate);
    s.WriteString("line 1\r\nline 2\n");
    EXPECT_EQ(s.Size(), 15);
    s.SetPosition(0);  // read back what was just written, through the same stream
    bool end = false;
    EXPECT_EQ(qen::ReadLnStream(s, end, 0), "line 1");
    EXPECT_FALSE(end);
  }
  {
    qen::TFileStream s("stream.bin", qen::TFileStream::fmOpenReadWrite);
    s.SetPosition(5);
    s.WriteString("A");
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 1);  // a read right after a write continues after it
    EXPECT_EQ(c, '\r');
  }
  qen::TFileStream s("stream.bin", qen::TFileStream::fmOpenRead);
  bool end = false;
  EXPECT_EQ(qen::ReadLnStream(s, end, 0), "line A");
  EXPECT_EQ(qen::ReadLnStream(s, end, 0), "line 2");
  EXPECT_TRUE(end);
  EXPECT_THROW(s.WriteString("x"), EInOutError);
}

TEST(Streams, FileStreamPositionsAgreeWithTheBytesInAndOutOfItsReadAhead) {
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 23);
  write_file("stream_big.bin", bytes);
  qen::TFileStream s("stream_big.bin", qen::TFileStream::fmOpenReadWrite);
  auto byte_at = [&](std::int64_t pos) {
    s.SetPosition(pos);
    char c = 0;
    EXPECT_EQ(s.Read(&c, 1), 1);
    EXPECT_EQ(s.Position(), pos + 1);
    return c;
  };
  for (const std::int64_t pos : {0, 10, 5, 70000, 65535, 65536, 199999, 3})
    EXPECT_EQ(byte_at(pos), bytes[static_cast<std::size_t>(pos)]) << pos;
  std::string chunk(100000, '\0');
  s.SetPosition(50000);
  EXPECT_EQ(s.Read(chunk.data(), 100000), 100000);
  EXPECT_EQ(chunk, bytes.substr(50000, 100000));
  s.Seek(-99990, qen::TStream::soCurrent);  // back into the middle of what was read
  s.WriteString("XY");
  EXPECT_EQ(byte_at(50010), 'X');
  EXPECT_EQ(byte_at(50011), 'Y');
  EXPECT_EQ(byte_at(50012), bytes[50012]);
  EXPECT_EQ(s.Size(), 200000);
  EXPECT_EQ(s.Read(chunk.data(), 10), 10);  // Size leaves the position alone
  EXPECT_EQ(chunk.substr(0, 10), bytes.substr(50013, 10));
  s.Seek(0, qen::TStream::soEnd);
  EXPECT_EQ(s.Read(chunk.data(), 10), 0);
  EXPECT_THROW(s.Seek(-1, qen::TStream::soBeginning), EInOutError);
  EXPECT_EQ(s.Position(), 200000);  // a failed seek leaves the stream where it was
}

}  // namespace
