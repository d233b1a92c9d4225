// SD files: records read one call at a time, CAS items, the twenty listed data items, and what a bad record
// may and may not do to the structure before it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// Values that are empty or no number: a free-format number read would take the next header or "$$$$" as the
// value, or raise and leave the file inside the record. Here no item is stored and reading goes on.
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

// A rejected record keeps the previous structure whole: its CAS item is not applied to the structure before.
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

// ---- the same record in other free formats ----
//
// Atom and bond lines may be written in any free format; the usual column layout is read by a quicker way
// than the rest. Each variant below must give exactly what the column layout gives: the table, the result,
// the reason and the place where the next record starts.

const std::string kColumnAtoms =
    "   -0.8660    0.5000    0.0000 C   0  0  0\n"
    "    0.0000    0.0000    0.0000 N   1  3  0\n"
    "    0.8660    0.5000   -1.2500 Cl  0  0  0\n";
const std::string kColumnBonds = "  1  2  2  0\n  2  3  1  0\n";

struct FormCase {
  const char* name;
  std::string atoms;
  std::string bonds;
};

const FormCase kForms[] = {
    {"SingleBlanks", "-0.866 0.5 0 C 0 0\n0 0 0 N 1 3\n0.866 0.5 -1.25 Cl 0 0\n", "1 2 2\n2 3 1\n"},
    {"Tabs", "-0.866\t0.5\t0 C \t0\t0\n0\t0\t0 N \t1\t3\t0\n0.866\t0.5\t-1.25 Cl\t0\t0\n", "1\t2\t2\n2\t3\t1\t0\n"},
    {"PlusSigns", "-0.866 +0.5 +0 C +0 +0\n+0 0 0 N +1 +3\n+.866 0.5 -1.25 Cl 0 0\n", "+1 +2 +2\n2 3 +1\n"},
    {"Exponents", "-8.66e-1 5E-1 0e5 C 0 0\n0.0e0 0 0 N 1 3\n866E-3 0.5 -125e-2 Cl 0 0\n", kColumnBonds},
    {"ManyDigits", "-0.86600000000000000 0.500000000000000000 0 C 0 0\n0 0 0 N 000000000000000001 3\n"
                   "0.8660000000000000000001 0.5 -1.25 Cl 0 0\n", "0000000000000000001 2 2\n2 3 1\n"},
    {"PointsAndZeros", "-.866 .5 0. C -0 0\n0 -0 -0.0 N 01 03\n0.866 00.5 -1.250 Cl 0 0\n", "01 02 02\n2 3 1\n"},
    {"FieldsOnNextLines", "-0.866 0.5\n0 C 0 0\n0 0 0 N 1\n3\n0.866 0.5 -1.25 Cl 0 0\n", "1 2\n2\n2 3 1\n"},
    {"ColumnsNotQuiteTheLayout", "   -0.8660    0.5000   0.00000 C   0  0  0\n    0.0000    0.0000    0.0000 N   1  3\n"
                                 "    0.8660    0.5000   -1.2500 Cl  0  0  0\n", "  1  2  2   \n  2  3  1  0  0\n"},
    {"TrailingText", "-0.866 0.5 0 C 0 0 0 0 x\n0 0 0 N 1 3 junk\n0.866 0.5 -1.25 Cl 0 0   \n", "1 2 2 0 0\n2 3 1 x\n"},
};

class FreeFormats : public testing::TestWithParam<FormCase> {};

TEST_P(FreeFormats, ReadLikeTheColumnLayout) {
  const auto& c = GetParam();
  const std::string after = record("after", 2, 1, kWaterBody);
  Reader ref(record("mol", 3, 2, kColumnAtoms + kColumnBonds + "M  END\n", "> <MELTP>\n12.5\n\n") + after);
  Reader got(record("mol", 3, 2, c.atoms + c.bonds + "M  END\n", "> <MELTP>\n12.5\n\n") + after);
  ASSERT_TRUE(ref.next()) << ref.tab.ReadError();
  EXPECT_EQ(ref.tab.GetAtNum(3), 17);
  EXPECT_EQ(ref.tab.GetAtWeight(2), 15);
  EXPECT_EQ(ref.tab.GetCharge(2), 1);
  EXPECT_EQ(ref.tab.CheckConnect(2, 1), 2);
  EXPECT_TRUE(got.next()) << got.tab.ReadError();
  EXPECT_TRUE(fuzz::identical(ref.tab, got.tab));
  EXPECT_EQ(got.tab.ReadError(), ref.tab.ReadError());
  EXPECT_EQ(got.ids(), ref.ids());
  ASSERT_TRUE(got.next());
  EXPECT_EQ(got.tab.StrucName(), "after");
}

INSTANTIATE_TEST_SUITE_P(Sdf, FreeFormats, testing::ValuesIn(kForms), [](const auto& i) { return std::string(i.param.name); });

// Coordinates in their ten columns are read by a quicker way than the free-format fields; lines at the edges of
// that way (the widest numbers it takes, the first it leaves to the others) give the values, to the bit, and
// the table that the same numbers give written with single blanks.
struct ColumnCase {
  const char* name;
  std::string column;  // one atom line
  std::string free;    // the same numbers, single blanks
};

const ColumnCase kColumnCases[] = {
    {"Plain", "   -0.8660    1.2990    0.0000 C   0  0  0  0  0  0", "-0.866 1.299 0 C 0 0"},
    {"WidestFields", "-1234.5678 9999.9999 -999.9999 N   0  0  0", "-1234.5678 9999.9999 -999.9999 N 0 0"},
    {"FiveDigitsBeforeThePoint", "12345.6789    1.2500   -0.0001 O   0  0  0", "12345.6789 1.25 -0.0001 O 0 0"},
    {"NegativeZeros", "   -0.0000    0.0000   -0.0000 C   0  0  0", "-0 0 -0 C 0 0"},
    {"NoDigitBeforeThePoint", "    -.5000     .2500    0.0000 C   0  0  0", "-0.5 0.25 0 C 0 0"},
    {"TabBeforeTheFirstField", "\t  -0.8660    1.2990    0.0000 C   0  0  0", "-0.866 1.299 0 C 0 0"},
    {"TwoDigitMassAndCharge", "    1.0000    2.0000    3.0000 C  -1  3  0", "1 2 3 C -1 3"},
    {"ChargeBeforeATab", "    1.0000    2.0000    3.0000 Cl  0  5\t0", "1 2 3 Cl 0 5"},
};

class ColumnCoordinates : public testing::TestWithParam<ColumnCase> {};

TEST_P(ColumnCoordinates, ReadLikeSingleBlanks) {
  const auto& c = GetParam();
  Reader ref(record("mol", 1, 0, c.free + "\nM  END\n"));
  Reader got(record("mol", 1, 0, c.column + "\nM  END\n"));
  const bool ref_result = ref.next();
  EXPECT_EQ(got.next(), ref_result);
  EXPECT_TRUE(fuzz::identical(ref.tab, got.tab));
  EXPECT_EQ(got.tab.ReadError(), ref.tab.ReadError());
  for (int d = 1; d <= 3; ++d) {
    const double want = ref.tab.GetFileCoords(1, d), have = got.tab.GetFileCoords(1, d);
    EXPECT_EQ(std::memcmp(&want, &have, sizeof want), 0) << "axis " << d << ": " << have << " for " << want;
  }
}

INSTANTIATE_TEST_SUITE_P(Sdf, ColumnCoordinates, testing::ValuesIn(kColumnCases), [](const auto& i) { return std::string(i.param.name); });

// Fields that are no number, wherever they stand in the line, raise with the field and its line.
struct BadFieldCase {
  const char* name;
  std::string lines;  // two atom lines and one bond line
  const char* message;
};

const BadFieldCase kBadFields[] = {
    {"TwoPoints", "0 1.2.3 0 O 0 0\n1 0 0 H 0 0\n1 2 1\n", "line 5: '1.2.3' is not a number"},
    {"SignOnly", "0 0 - O 0 0\n1 0 0 H 0 0\n1 2 1\n", "line 5: '-' is not a number"},
    {"Hexadecimal", "0 0 0 O 0 0\n0x1 0 0 H 0 0\n1 2 1\n", "line 6: '0x1' is not a number"},
    {"SpelledOut", "inf 0 0 O 0 0\n1 0 0 H 0 0\n1 2 1\n", "line 5: 'inf' is not a number"},
    {"TextGlued", "0 0 0.5x O 0 0\n1 0 0 H 0 0\n1 2 1\n", "line 5: '0.5x' is not a number"},
    {"RealMassDifference", "0 0 0 O 0.5 0\n1 0 0 H 0 0\n1 2 1\n", "line 5: '0.5' is not an integer"},
    {"DoubleSignCharge", "0 0 0 O 0 --1\n1 0 0 H 0 0\n1 2 1\n", "line 5: '--1' is not an integer"},
    {"RealBondAtom", "0 0 0 O 0 0\n1 0 0 H 0 0\n1.0 2 1\n", "line 7: '1.0' is not an integer"},
    {"ColumnsRunTogether", "    0.0000    0.0000    0.0000 O   0  0\n    1.0000-1234.5678    0.0000 H   0  0\n1 2 1\n",
     "line 6: '1.0000-1234.5678' is not a number"},
};

class BadFields : public testing::TestWithParam<BadFieldCase> {};

TEST_P(BadFields, RaiseNamingTheFieldAndKeepThePreviousStructure) {
  const auto& c = GetParam();
  Reader r(record("broken", 2, 1, c.lines + "M  END\n") + record("after", 2, 1, kWaterBody));
  try {
    r.next();
    FAIL() << "no exception";
  } catch (const qen::EInOutError& e) {
    EXPECT_STREQ(e.what(), c.message);
  }
  EXPECT_EQ(r.tab.NAtoms(), 0);
  fuzz::skip_record(r.file);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.tab.StrucName(), "after");
}

INSTANTIATE_TEST_SUITE_P(Sdf, BadFields, testing::ValuesIn(kBadFields), [](const auto& i) { return std::string(i.param.name); });

// ---- bond lists as entering the bonds one by one leaves them ----

struct BondOrderCase {
  const char* name;
  int atoms;
  std::vector<std::array<int, 3>> bonds;     // first, second, type on the bond line
  std::vector<std::array<int, 3>> accepted;  // the bonds that reach the table; empty: all of them
};

const BondOrderCase kBondOrders[] = {
    {"LowerAtomFirst", 4, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {1, 4, 4}}, {}},
    {"HigherAtomFirst", 4, {{2, 1, 1}, {3, 2, 2}, {4, 3, 1}, {4, 1, 4}}, {}},
    {"BothDirectionsDisagree", 3, {{1, 2, 1}, {2, 1, 2}, {3, 2, 3}, {2, 3, 1}}, {}},
    {"RepeatedBondTakesTheLastType", 3, {{1, 2, 1}, {1, 3, 1}, {1, 2, 3}, {2, 1, 2}}, {}},
    {"QueryBondsAsSingle", 3, {{1, 2, 5}, {3, 1, 8}}, {{1, 2, 1}, {3, 1, 1}}},
    {"EleventhPartnerDropped", 12,
     {{1, 2, 1}, {1, 3, 1}, {4, 1, 2}, {1, 5, 1}, {6, 1, 1}, {1, 7, 1}, {1, 8, 3}, {9, 1, 1}, {1, 10, 1}, {11, 1, 1},
      {1, 12, 1}, {12, 11, 2}},
     {{1, 2, 1}, {1, 3, 1}, {4, 1, 2}, {1, 5, 1}, {6, 1, 1}, {1, 7, 1}, {1, 8, 3}, {9, 1, 1}, {1, 10, 1}, {11, 1, 1},
      {12, 11, 2}}},
    {"BadBondsBetween", 4, {{1, 2, 1}, {1, 9, 1}, {3, 3, 1}, {2, 3, 0}, {4, 2, 2}}, {{1, 2, 1}, {4, 2, 2}}},
    {"MixedDirectionsAndRepeats", 6,
     {{3, 1, 1}, {1, 4, 2}, {5, 1, 3}, {2, 1, 1}, {4, 1, 4}, {1, 3, 2}, {6, 2, 2}, {2, 6, 1}, {2, 4, 3}, {5, 6, 1},
      {6, 5, 2}, {4, 6, 1}, {6, 3, 1}},
     {}},
};

class BondOrders : public testing::TestWithParam<BondOrderCase> {};

// The reader's table carries the lists that Clear, AddAtom, EnterConn for every accepted bond in file order
// and MakeSymmetricConnections give, slot for slot.
TEST_P(BondOrders, ListsAsEnteredOneByOne) {
  const auto& c = GetParam();
  std::string body;
  for (int i = 0; i < c.atoms; ++i) body += std::to_string(i) + " " + std::to_string(i % 3) + " 0 C 0 0\n";
  for (const auto& b : c.bonds) body += std::to_string(b[0]) + " " + std::to_string(b[1]) + " " + std::to_string(b[2]) + "\n";
  body += "M  END\n";
  Reader r(record("m", c.atoms, static_cast<int>(c.bonds.size()), body));
  r.next();
  // The molfile reader stores its record the same way.
  TCTab mol(nullptr);
  TextFile f;
  f.ResetText(record("m", c.atoms, static_cast<int>(c.bonds.size()), ""));
  {
    std::string text;
    char line[96];
    std::snprintf(line, sizeof line, "m\n\n\n%3d%3zu  0  0  0  0  0  0  0  0999 V2000\n", c.atoms, c.bonds.size());
    text = line;
    for (int i = 0; i < c.atoms; ++i) {
      std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f C   0  0\n", double(i), double(i % 3), 0.0);
      text += line;
    }
    for (const auto& b : c.bonds) {
      std::snprintf(line, sizeof line, "%3d%3d%3d\n", b[0], b[1], b[2]);
      text += line;
    }
    f.ResetText(text + "M  END\n");
  }
  mol.ReadFromMDLMolFile(f);

  TCTab expected(nullptr);
  for (int i = 0; i < c.atoms; ++i) {
    qen::CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    expected.AddAtom(e);
  }
  for (const auto& [a, b, t] : c.accepted.empty() ? c.bonds : c.accepted) expected.EnterConn(a, b, t);
  expected.MakeSymmetricConnections();
  for (const TCTab* t : {&r.tab, &mol})
    for (int i = 1; i <= c.atoms; ++i)
      for (int j = 1; j <= qen::MaxConn; ++j) {
        EXPECT_EQ(t->GetConnTo(i, j), expected.GetConnTo(i, j)) << "atom " << i << " slot " << j;
        EXPECT_EQ(t->GetTypConn(i, j), expected.GetTypConn(i, j)) << "atom " << i << " slot " << j;
      }
}

INSTANTIATE_TEST_SUITE_P(Sdf, BondOrders, testing::ValuesIn(kBondOrders), [](const auto& i) { return std::string(i.param.name); });

// Element, mass number and charge of an atom line, from its symbol, mass difference and charge code: the
// usual one- and two-letter elements with codes 0..7 and the others (D, T, codes that are the charge itself).
TEST(Sdf, AtomSymbolMassAndChargeCode) {
  struct Case {
    const char* symbol;
    int mass_diff, charge_code;
    int atnum, weight, charge;
  };
  const Case cases[] = {
      {"C", 0, 0, 6, 12, 0},  {"Cl", 2, 0, 17, 37, 0}, {"N", 0, 3, 7, 14, 1},  {"O", 0, 5, 8, 16, -1},
      {"Fe", 0, 1, 26, 56, 3}, {"S", 0, 7, 16, 32, -3}, {"Na", 0, 4, 11, 23, 0}, {"C", -1, 8, 6, 11, 8},
      {"D", 0, 0, 1, 2, 0},   {"T", 1, 2, 1, 4, 2},    {"C", 0, -1, 6, 12, -1}, {"Br", -2, 6, 35, 77, -2},
  };
  std::string body;
  char line[96];
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0\n", double(k), 0.0, 0.0, cases[k].symbol,
                  cases[k].mass_diff, cases[k].charge_code);
    body += line;
  }
  Reader r(record("atoms", static_cast<int>(std::size(cases)), 0, body + "M  END\n"));
  ASSERT_TRUE(r.next()) << r.tab.ReadError();
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const int a = static_cast<int>(k) + 1;
    EXPECT_EQ(r.tab.GetAtNum(a), cases[k].atnum) << cases[k].symbol << " line " << a;
    EXPECT_EQ(r.tab.GetAtWeight(a), cases[k].weight) << cases[k].symbol << " line " << a;
    EXPECT_EQ(r.tab.GetCharge(a), cases[k].charge) << cases[k].symbol << " line " << a;
  }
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
