// What a read found, told apart for every reader: a record, a bad record, or the end of the input (nothing but
// blank text, or for CONTAB and CTABG no block header, was left), where a caller stepping through a file stops.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"

using qen::TCTab;
using qen::TReadOutcome;

namespace {

const std::string kCTab = "  1  0  0  0  0  0  0  0  0  0999 V2000\n    0.0000    0.0000    0.0000 C   0  0\nM  END\n";
const std::string kMol = "methane\n  qen\n\n" + kCTab;

struct Reader {
  const char* name;
  std::string good;  // one record that reads cleanly
  std::string bad;   // one record with a fault
  // One read from the text file or the stream over the same text.
  std::function<bool(TCTab&, qen::TextFile&, qen::TMemoryStream&)> read;
};

const std::vector<Reader>& readers() {
  static const std::vector<Reader> r = {
      {"MolFile", kMol, "name\n\n\n 99  0\n", [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) { return t.ReadFromMDLMolFile(f); }},
      {"MolStream", kMol, "name\n\n\n 99  0\n", [](TCTab& t, qen::TextFile&, qen::TMemoryStream& s) { return t.ReadFromMDLMolStream(s); }},
      {"CTabFile", kCTab, "999  0\n", [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) { return t.ReadFromMDLCTabFile(f); }},
      {"CTabStream", kCTab, "999  0\n", [](TCTab& t, qen::TextFile&, qen::TMemoryStream& s) { return t.ReadFromMDLCTabStream(s); }},
      {"SdFile", kMol + "$$$$\n", "x\n\n\n999  0\n$$$$\n",
       [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) {
         qen::TProps p;
         return t.ReadFromMDLSDFile(f, p);
       }},
      {"Contab", "/CONTAB 3 1\n name\n1 6 12 0 0 0 0 0\n0\n", "/CONTAB 0 1\n",
       [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) { return t.ReadFromClearTextFile(f); }},
      {"ContabBody", "3 1\n name\n1 6 12 0 0 0 0 0\n0\n", "0 1\n",
       [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) { return t.ReadConnTabBody(f); }},
      {"Ctabg", "/CTABG 2 1\n name\n6 12 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", "/CTABG 0 1\n",
       [](TCTab& t, qen::TextFile& f, qen::TMemoryStream&) { return t.ReadFromClearTextFileCTABG(f); }},
  };
  return r;
}

struct Input {
  const char* name;
  std::vector<TReadOutcome> outcomes;  // of one read after another
  std::function<std::string(const Reader&)> text;
};

const std::string kBlank = "\n  \n\t\n\n \n\n";  // more blank lines than a molfile header and counts line

const Input kInputs[] = {
    {"Empty", {qen::roEndOfInput}, [](const Reader&) { return std::string(); }},
    {"BlankLinesOnly", {qen::roEndOfInput}, [](const Reader&) { return kBlank; }},
    {"GoodRecordThenBlanks", {qen::roRecord, qen::roEndOfInput}, [](const Reader& r) { return r.good + kBlank; }},
    {"BadRecord", {qen::roBadRecord}, [](const Reader& r) { return r.bad; }},
};

class Outcome : public testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(Outcome, TellsEndOfInputFromABadRecord) {
  const Reader& r = readers()[std::get<0>(GetParam())];
  const Input& input = kInputs[std::get<1>(GetParam())];
  const std::string text = input.text(r);
  qen::TextFile f;
  f.ResetText(text);
  qen::TMemoryStream s(text);
  TCTab tab(nullptr);
  for (const TReadOutcome expected : input.outcomes) {
    const bool ok = r.read(tab, f, s);
    EXPECT_EQ(tab.LastReadOutcome(), expected) << tab.ReadError();
    EXPECT_EQ(ok, expected == qen::roRecord);  // the bool result keeps its meaning
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, Outcome,
                         testing::Combine(testing::Range<std::size_t>(0, 8), testing::Range<std::size_t>(0, 4)),
                         [](const auto& i) {
                           return std::string(readers()[std::get<0>(i.param)].name) + kInputs[std::get<1>(i.param)].name;
                         });

// A read that raises (a field that holds no number) is a bad record, not the end of the input.
TEST(Outcome, ARaisingReadIsABadRecord) {
  TCTab tab(nullptr);
  qen::TextFile f;
  f.ResetText(kMol + "$$$$\n");
  qen::TProps p;
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, p));
  f.ResetText("x\n\n\n  1  0\nabc 0 0 C 0 0\n$$$$\n");
  EXPECT_THROW(tab.ReadFromMDLSDFile(f, p), qen::EInOutError);
  EXPECT_EQ(tab.LastReadOutcome(), qen::roBadRecord);
  f.ResetText("/CONTAB 3 1\n name\n1 6 x 0 0 0 0 0\n0\n");
  EXPECT_THROW(tab.ReadFromClearTextFile(f), qen::EInOutError);
  EXPECT_EQ(tab.LastReadOutcome(), qen::roBadRecord);
}

}  // namespace
