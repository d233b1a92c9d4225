// SD files: records read one call at a time, CAS items, the twenty listed data items, and what a bad record
// may and may not do to the structure before it.
#include <gtest/gtest.h>

#include <string>

#include "cstruct/QEN_cstruct.h"
#include "fuzz/fuzz_common.h"
#include "host/QEN_textfile.h"

namespace {

using qen::TCTab;
using qen::TextFile;
using qen::TProps;

// A record: name, header lines, counts line, the given CTab body and data lines, "$$$$".
std::string record(const std::string& name, int atoms, int bonds, const std::string& body, const std::string& data = "") {
  char counts[64];
  std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, bonds);
  return name + "\n  QN qenchem    2D\n\n" + counts + body + data + "$$$$\n";
}

const std::string kEthanolBody =
    "   -0.8660    0.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "    0.8660    0.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
    "  1  2  1  0\n"
    "  2  3  1  0\n"
    "M  END\n";
const std::string kWaterBody =
    "    0.0000    0.0000    0.0000 O   0  0\n"
    "    1.0000    0.0000    0.0000 H   0  0\n"
    "  1  2  1\n"
    "M  END\n";

struct Reader {
  TCTab tab{nullptr};
  TProps props;
  TextFile file;
  int changes = 0;
  explicit Reader(const std::string& text) {
    file.ResetText(text);
    tab.SetOnChange([this](qen::TObject*) { ++changes; });
  }
  bool next() { return tab.ReadFromMDLSDFile(file, props); }
  std::string ids() const {
    std::string s;
    for (const auto& p : props)
      if (!p.ID.empty()) s += p.ID + "=" + std::to_string(static_cast<int>(p.Par)) + " ";
    return s;
  }
};

TEST(Sdf, TwoRecordsThenEnd) {
  Reader r(record("ethanol", 3, 2, kEthanolBody) + record("water", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "ethanol");
  EXPECT_EQ(r.tab.NAtoms(), 3);
  EXPECT_EQ(r.tab.GetCoords(3, 1), 2078.0f);  // the molfile readers' normalisation
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "water");
  EXPECT_EQ(r.tab.CheckConnect(2, 1), 1);
  EXPECT_TRUE(r.file.Eof());
  r.changes = 0;
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.changes, 1);
  EXPECT_EQ(r.tab.StrucName(), "water");
}

TEST(Sdf, CasItemsUnderBothNames) {
  for (const char* header : {"> <CAS_RN>", "> <CASREGNR>", ">  <CAS_RN>  (12)", "> 7 <CASREGNR>"}) {
    Reader r(record("water", 2, 1, kWaterBody, std::string(header) + "\n7732-18-5\n\n"));
    ASSERT_TRUE(r.next()) << header;
    EXPECT_EQ(r.tab.BinCASNr(), 7732185) << header;
    EXPECT_EQ(r.changes, 3);  // Clear, the CAS item, the end of the record
  }
  Reader bad(record("water", 2, 1, kWaterBody, "> <CAS_RN>\n7732-18-6\n\n"));
  EXPECT_TRUE(bad.next());
  EXPECT_EQ(bad.tab.BinCASNr(), 0);
}

TEST(Sdf, ListedItemsInFileOrder) {
  Reader r(record("water", 2, 1, kWaterBody,
                  "> <BOILP>\n100\n\n> <ABCDEF>\n5\n\n> <MELTP>\n0\n\n> <DENSI>\n12.5 g/ml\n\n> <BOILP>\n99\n\n"));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.ids(), "BOILP=100 MELTP=0 DENSI=12 BOILP=99 ");
  EXPECT_DOUBLE_EQ(r.props[3].Par, 12.5);
  EXPECT_TRUE(r.props[5].ID.empty());
  EXPECT_TRUE(r.file.Eof());
}

TEST(Sdf, MoreThanTwentyItemsAreDropped) {
  std::string data;
  for (int k = 0; k < 25; ++k) data += "> <RETIX>\n" + std::to_string(k) + "\n\n";
  Reader r(record("water", 2, 1, kWaterBody, data) + record("water2", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.props[20].Par, 19);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "water2");
  EXPECT_TRUE(r.props[1].ID.empty());  // reset for every record
}

// Values that are empty or no number: the literal free-format read takes the next header or "$$$$" as the
// value, or raises and leaves the file inside the record. Here no item is stored and reading goes on.
struct ValueCase {
  const char* name;
  const char* value_line;
};
const ValueCase kValues[] = {
    {"Empty", ""}, {"Range", "123-125"}, {"Above", ">300"}, {"Text", "n/a"}, {"Comma", "12,5"},
    {"Infinite", "1e999"}, {"NotANumber", "nan"}, {"Blanks", "   "},
};
class DataValue : public testing::TestWithParam<ValueCase> {};
TEST_P(DataValue, StoresNothingAndGoesOn) {
  const std::string data = std::string("> <MELTP>\n") + GetParam().value_line + "\n> <BOILP>\n78\n\n";
  Reader r(record("water", 2, 1, kWaterBody, data) + record("second", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.ids(), "BOILP=78 ");
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "second");
}
INSTANTIATE_TEST_SUITE_P(Sdf, DataValue, testing::ValuesIn(kValues), [](const auto& i) { return std::string(i.param.name); });

TEST(Sdf, ItemWithoutValueEndsAtTheSeparator) {
  Reader r(record("water", 2, 1, kWaterBody, "> <MELTP>\n") + record("second", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "second");
}

// A rejected record keeps the previous structure whole: the literal reader applies the record's CAS item to it.
TEST(Sdf, RejectedRecordTouchesNothingBefore) {
  std::string big_counts = "big\n\n\n 64  0  0  0  0  0  0  0  0  0999 V2000\n";
  Reader r(record("water", 2, 1, kWaterBody, "> <CAS_RN>\n7732-18-5\n\n") + big_counts +
           "> <CAS_RN>\n64-17-5\n\n> <MELTP>\n5\n\n$$$$\n" + record("zero", 0, 0, "", "> <CAS_RN>\n50-00-0\n\n") +
           record("after", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  for (int k = 0; k < 2; ++k) {
    r.changes = 0;
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.changes, 1);
    EXPECT_EQ(r.tab.StrucName(), "water");
    EXPECT_EQ(r.tab.NAtoms(), 2);
    EXPECT_EQ(r.tab.BinCASNr(), 7732185);
  }
  EXPECT_NE(r.tab.ReadError().find("atom count 0"), std::string::npos);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "after");
}

TEST(Sdf, RejectedRecordStillGivesItsDataItems) {
  Reader r("big\n\n\n 70  0  0\n> <MELTP>\n5\n\n$$$$\n");
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.ids(), "MELTP=5 ");
  EXPECT_NE(r.tab.ReadError().find("more than 63 atoms"), std::string::npos);
}

TEST(Sdf, FreeFormatAtomLines) {
  Reader r(record("cl", 2, 1, "0.0 0.0 0.0 Cl 0 0\n    1.5000    0.0000    0.0000 Cl  0  0  0\n1 2 1\nM  END\n"));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.GetAtNum(1), 17);
  EXPECT_EQ(r.tab.GetAtNum(2), 17);
  EXPECT_EQ(r.tab.GetCoords(2, 1), 800.0f);
}

TEST(Sdf, ChargeAndIsotopeLines) {
  Reader r(record("acetate", 3, 2,
                  "0 0 0 C 0 0\n1 0 0 O 0 0\n2 0 0 O 0 3\n1 2 1\n1 3 1\nM  CHG  1   2  -1\nM  ISO  1   1  13\nM  END\n",
                  "> <NOTE>\nM  CHG  1   1   1\n\n"));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.GetCharge(2), -1);
  EXPECT_EQ(r.tab.GetCharge(3), 0);   // superseded by the charge line
  EXPECT_EQ(r.tab.GetCharge(1), 0);   // a data value after "M  END" is no property line
  EXPECT_EQ(r.tab.GetAtWeight(1), 13);
}

TEST(Sdf, NonNumericAtomFieldRaisesAndTheCallerGoesOn) {
  Reader r(record("water", 2, 1, kWaterBody) + record("broken", 2, 1, "0 0 0 O 0 0\nx 0 0 H 0 0\n1 2 1\nM  END\n") +
           record("after", 2, 1, kWaterBody));
  ASSERT_TRUE(r.next());
  EXPECT_THROW(r.next(), qen::EInOutError);
  EXPECT_EQ(r.tab.StrucName(), "water");  // the broken record never reached the table
  fuzz::skip_record(r.file);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "after");
}

// Truncated input is no success; bonds are completed whenever all m bond lines were read.
TEST(Sdf, TruncatedInput) {
  {
    Reader r("w\n\n\n  2  1\n0 0 0 O 0 0\n");
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.tab.NAtoms(), 2);
    EXPECT_EQ(r.tab.GetAtNum(2), 0);
  }
  {
    Reader r("w\n\n\n  2  1\n0 0 0 O 0 0\n1 0 0 H 0 0\n1 2 1\n");  // ends right after the bond block
    EXPECT_TRUE(r.next());
    EXPECT_EQ(r.tab.CheckConnect(2, 1), 1);
    EXPECT_EQ(r.tab.GetCoords(2, 1), 800.0f);
  }
  {
    Reader r("w\n\n\n  2  1\n0 0 0 O 0 0\n1 0 0\n");  // an atom cut short is not stored
    EXPECT_FALSE(r.next());
    EXPECT_EQ(r.tab.GetAtNum(2), 0);
  }
}

// Counts too large for the block: the block ends at "M  END" or "$$$$" and the next record is intact.
TEST(Sdf, BlockEndingEarlyKeepsTheNextRecord) {
  Reader r(record("short", 3, 1, "0 0 0 O 0 0\n1 0 0 H 0 0\n1 2 1\nM  END\n", "> <MELTP>\n7\n\n") +
           record("bonds", 2, 4, kWaterBody) + record("after", 2, 1, kWaterBody));
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.ids(), "MELTP=7 ");
  EXPECT_FALSE(r.next());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "after");
}

TEST(Sdf, ShortRecordEndsAtItsSeparator) {
  Reader r("lonely\n$$$$\n" + record("after", 2, 1, kWaterBody));
  EXPECT_FALSE(r.next());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "after");
}

TEST(Sdf, SeparatorWithBlanksAndCrLf) {
  std::string text = record("a", 2, 1, kWaterBody) + record("b", 2, 1, kWaterBody);
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const auto at = crlf.find("$$$$");
  crlf.insert(at + 4, "  ");
  Reader r(crlf);
  ASSERT_TRUE(r.next());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "b");
}

TEST(Sdf, InfiniteCoordinateReadsZeroWithFalse) {
  Reader r(record("w", 2, 1, "1e999 0 0 O 0 0\n1.5 0 0 H 0 0\n1 2 1\nM  END\n"));
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.tab.GetCoords(2, 1), 800.0f);  // the infinite x counted as 0
  EXPECT_NE(r.tab.ReadError().find("x coordinate is not a finite number"), std::string::npos);
}

TEST(Sdf, BadBondsNeverReachTheTable) {
  Reader r(record("w", 2, 3, "0 0 0 O 0 0\n1 0 0 H 0 0\n1 9 1\n1 1 1\n1 2 7\nM  END\n"));
  EXPECT_FALSE(r.next());
  EXPECT_EQ(r.tab.GetNBonds(1), 1);
  EXPECT_EQ(r.tab.CheckConnect(2, 1), 1);  // the query bond, as single
}

TEST(Sdf, ExampleFile) {
  Reader r("");
  r.file.Reset(std::string(QEN_EXAMPLES_DIR) + "/solvents.sdf");
  int records = 0;
  while (!r.file.Eof()) {
    EXPECT_TRUE(r.next()) << r.tab.ReadError();
    ++records;
    if (r.tab.StrucName() == "ethanol") {
      EXPECT_EQ(r.tab.GetCASNr(), "64-17-5");
      EXPECT_EQ(r.ids(), "MELTP=-114 BOILP=78 DENSI=0 ");
    }
    if (r.tab.StrucName() == "acetate anion") {
      EXPECT_EQ(r.tab.GetCharge(4), -1);
    }
  }
  EXPECT_EQ(records, 6);
}

}  // namespace
