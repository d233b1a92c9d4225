// CONTAB and CTABG blocks: finding the header, name lines, atom records, what never reaches the table, and the
// CONTAB and MolConnX writers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "fuzz/fuzz_common.h"
#include "host/QEN_textfile.h"

namespace {

using qen::TCTab;
using qen::TextFile;

bool read_contab(TCTab& tab, const std::string& text) {
  TextFile f;
  f.ResetText(text);
  return tab.ReadFromClearTextFile(f);
}
bool read_ctabg(TCTab& tab, const std::string& text) {
  TextFile f;
  f.ResetText(text);
  return tab.ReadFromClearTextFileCTABG(f);
}

const char* const kEthanol =
    "/CONTAB 8 3\n"
    " Eth\n"
    " anol\n"
    "1 6 12 0 0 0.0 0.0 0.0\n1 2 1\n"
    "2 6 13 5 0 1.5 0.0 0.0\n2 1 3 1 1\n"
    "3 8 16 0 -1 2.25 1.3 -0.5\n1 2 1\n";

TEST(Contab, NameLinesAtomsAndBonds) {
  TCTab tab(nullptr);
  int changes = 0;
  tab.SetOnChange([&](qen::TObject*) { ++changes; });
  ASSERT_TRUE(read_contab(tab, kEthanol));
  EXPECT_EQ(changes, 3);  // Clear, the end of the body, the end of the read
  EXPECT_EQ(tab.StrucName(), "Ethanol");
  EXPECT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.GetAtWeight(2), 13);
  EXPECT_EQ(tab.GetAttrib(2), 5);
  EXPECT_EQ(tab.GetCharge(3), -1);
  EXPECT_EQ(tab.GetCoords(3, 2), 1.3f);  // as read, no normalisation
  EXPECT_EQ(tab.GetCoords(3, 3), -0.5f);
  EXPECT_EQ(tab.CheckConnect(2, 3), 1);
  EXPECT_EQ(tab.CheckConnect(3, 2), 1);
}

TEST(Contab, BondListedAtOneAtomOnly) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, "/CONTAB 4 2\n1 6 12 0 0 0 0 0\n1 2 2\n2 6 12 0 0 1 0 0\n0\n"));
  EXPECT_EQ(tab.CheckConnect(1, 2), 2);
  EXPECT_EQ(tab.CheckConnect(2, 1), 0);
  EXPECT_EQ(tab.StrucName(), "");
}

struct HeaderCase {
  const char* name;
  const char* text;
  bool found;
};
const HeaderCase kHeaders[] = {
    {"Plain", "/CONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", true},
    {"AfterOtherText", "line one\n/ab other / x\n/CONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", true},
    {"OneCharBefore", "/xCONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", true},
    {"TwoCharsBefore", "/xyCONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", true},
    {"ThreeCharsBefore", "/xyzCONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", false},
    {"NoSlash", "CONTAB 2 1\n1 6 12 0 0 0 0 0 0\n", false},
    {"Empty", "", false},
    {"SlashAtEnd", "text /", false},
};
class Header : public testing::TestWithParam<HeaderCase> {};
TEST_P(Header, FoundBySlashAndKeyword) {
  TCTab tab(nullptr);
  tab.SetStrucName("before");
  EXPECT_EQ(read_contab(tab, GetParam().text), GetParam().found);
  EXPECT_EQ(tab.NAtoms(), GetParam().found ? 1 : 0);
  if (!GetParam().found) {
    EXPECT_EQ(tab.StrucName(), "before");
    EXPECT_EQ(tab.LastReadOutcome(), qen::roEndOfInput) << tab.ReadError();
  }
}
INSTANTIATE_TEST_SUITE_P(Contab, Header, testing::ValuesIn(kHeaders), [](const auto& i) { return std::string(i.param.name); });

TEST(Contab, NonPositiveLineCountLeavesTheTable) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, kEthanol));
  EXPECT_FALSE(read_contab(tab, "/CONTAB 0 3\n"));
  EXPECT_FALSE(read_contab(tab, "/CONTAB -4 -2\n"));
  EXPECT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.LastReadOutcome(), qen::roBadRecord);
}

// Values the table cannot hold never reach it (narrowed to a byte, a partner 257 would become atom 1).
struct BadCase {
  const char* name;
  const char* record2;  // the second of two atom records (atom 1 is a plain carbon)
  int bonds_of_2;
  int atnum_2;
};
const BadCase kBad[] = {
    {"Partner257", "2 6 12 0 0 1 0 0\n1 257 1\n", 0, 6},
    {"PartnerBeyondC", "2 6 12 0 0 1 0 0\n1 4 1\n", 0, 6},
    {"PartnerNegative", "2 6 12 0 0 1 0 0\n1 -1 1\n", 0, 6},
    {"PartnerItself", "2 6 12 0 0 1 0 0\n1 2 1\n", 0, 6},
    {"TypeZero", "2 6 12 0 0 1 0 0\n1 1 0\n", 0, 6},
    {"TypeNine", "2 6 12 0 0 1 0 0\n1 1 9\n", 0, 6},
    {"ElevenPartners", "2 6 12 0 0 1 0 0\n11 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", 0, 6},
    {"NegativeCount", "2 6 12 0 0 1 0 0\n-2\n", 0, 6},
    {"AtomicNumber300", "2 300 12 0 0 1 0 0\n0\n", 0, 0},
    {"MassNumber256", "2 6 256 0 0 1 0 0\n0\n", 0, 6},
    {"Charge200", "2 6 12 0 200 1 0 0\n0\n", 0, 6},
    {"InfiniteCoordinate", "2 6 12 0 0 1e999 0 0\n0\n", 0, 6},
};
class BadValue : public testing::TestWithParam<BadCase> {};
TEST_P(BadValue, NeverReachesTheTableAndTheReadStaysInStep) {
  TCTab tab(nullptr);
  // A third record after the bad one shows that the reading stayed in step.
  const std::string text = std::string("/CONTAB 6 3\n1 6 12 0 0 0 0 0\n0\n") + GetParam().record2 + "3 8 16 0 0 2 0 0\n0\n";
  EXPECT_FALSE(read_contab(tab, text));
  ASSERT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.GetNBonds(2), GetParam().bonds_of_2);
  EXPECT_EQ(tab.GetAtNum(2), GetParam().atnum_2);
  EXPECT_EQ(tab.GetAtNum(3), 8);
  EXPECT_EQ(tab.GetNBonds(1), 0);
  EXPECT_TRUE(std::isfinite(tab.GetCoords(2, 1)));
  fuzz::check_table(tab, true);
}
INSTANTIATE_TEST_SUITE_P(Contab, BadValue, testing::ValuesIn(kBad), [](const auto& i) { return std::string(i.param.name); });

// A block cut short adds no atoms made of missing numbers (zeros).
TEST(Contab, TruncatedRecordIsNotAdded) {
  TCTab tab(nullptr);
  EXPECT_FALSE(read_contab(tab, "/CONTAB 6 3\n1 6 12 0 0 0 0 0\n0\n2 7 14 0"));
  EXPECT_EQ(tab.NAtoms(), 1);
  EXPECT_FALSE(read_contab(tab, "/CONTAB 10 3\n name\n"));
  EXPECT_EQ(tab.NAtoms(), 0);
  EXPECT_EQ(tab.StrucName(), "name");
}

TEST(Contab, EmptyNameLineDoesNotSwallowTheNext) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, "/CONTAB 3 1\n\n1 6 12 0 0 0 0 0\n0\n"));
  EXPECT_EQ(tab.StrucName(), "");
  EXPECT_EQ(tab.GetAtNum(1), 6);
}

TEST(Contab, MoreThan63RecordsKeepTheFirst63) {
  std::string text = "/CONTAB 140 70\n";
  for (int i = 1; i <= 70; ++i) text += std::to_string(i) + " 6 12 0 0 " + std::to_string(i) + " 0 0\n0\n";
  TCTab tab(nullptr);
  EXPECT_FALSE(read_contab(tab, text));
  EXPECT_EQ(tab.NAtoms(), 63);
  EXPECT_EQ(tab.GetCoords(63, 1), 63.0f);
}

TEST(Contab, FieldThatIsNoNumberRaisesAndLeavesTheTable) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, kEthanol));
  EXPECT_THROW(read_contab(tab, "/CONTAB 2 1\n1 6 twelve 0 0 0 0 0 0\n"), qen::EInOutError);
  EXPECT_EQ(tab.StrucName(), "Ethanol");
  EXPECT_EQ(tab.NAtoms(), 3);
}

TEST(Contab, NumbersSpreadOverLines) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, "/CONTAB 4 2\n1\n6 12\n0 0 0\n0 0 1 2\n1\n2 7 14 0 0 1 0 0 1 1 1\n"));
  EXPECT_EQ(tab.CheckConnect(1, 2), 1);
  EXPECT_EQ(tab.GetAtNum(2), 7);
}

TEST(Contab, BodyAlone) {
  TCTab tab(nullptr);
  TextFile f;
  f.ResetText("2 1\n1 6 12 0 0 0 0 0 0\n");
  ASSERT_TRUE(tab.ReadConnTabBody(f));
  EXPECT_EQ(tab.NAtoms(), 1);
}

TEST(Ctabg, NameLineAndTwentyTwoNumbers) {
  TCTab tab(nullptr);
  const char* text =
      "some text /CTABG 3 2\n"
      " water-ish\n"
      "8 16 0 -1 1.5 2.5 2 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"
      "1 2 0 0 2.5 2.5 1 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n";
  ASSERT_TRUE(read_ctabg(tab, text));
  EXPECT_EQ(tab.StrucName(), "water-ish");
  EXPECT_EQ(tab.GetCharge(1), -1);
  EXPECT_EQ(tab.GetAtWeight(2), 2);
  EXPECT_EQ(tab.GetCoords(1, 1), 1.5f);
  EXPECT_EQ(tab.GetCoords(1, 3), 0.0f);
  EXPECT_EQ(tab.CheckConnect(1, 2), 1);
  EXPECT_EQ(tab.CheckConnect(2, 1), 1);
  EXPECT_FALSE(read_ctabg(tab, "/CONTAB 3 2\n"));
  EXPECT_EQ(tab.LastReadOutcome(), qen::roEndOfInput);
  EXPECT_EQ(tab.NAtoms(), 2);
  EXPECT_FALSE(read_ctabg(tab, "/CTABG 1 1\n6 12 0 0 0 0 300 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0\n"));
  EXPECT_EQ(tab.GetNBonds(1), 0);
}

// ---- writers ----

TEST(ContabWrite, ReadsBackIntoTheSameTable) {
  TCTab tab(nullptr), back(nullptr);
  ASSERT_TRUE(read_contab(tab, kEthanol));
  tab.SetStrucName("two\nlines");
  tab.SetCoords(1, 1, 1e-30f);
  tab.SetCoords(1, 2, -3.4028235e38f);
  tab.SetCharge(2, -128);
  TextFile out;
  out.RewriteText();
  tab.WriteToClearTextFile(out);
  ASSERT_TRUE(read_contab(back, "leading text\n" + out.Text()));
  EXPECT_TRUE(fuzz::same_structure(tab, back, true));
  EXPECT_EQ(back.StrucName(), "two lines");
  EXPECT_EQ(back.GetAttrib(2), 5);
  EXPECT_EQ(out.Text().substr(0, 14), "/CONTAB 7 3\n t");
}

TEST(ContabWrite, EmptyTableReadsBackEmpty) {
  TCTab empty(nullptr), back(nullptr);
  ASSERT_TRUE(read_contab(back, kEthanol));
  TextFile out;
  out.RewriteText();
  empty.WriteToClearTextFile(out);
  EXPECT_TRUE(read_contab(back, out.Text()));
  EXPECT_EQ(back.NAtoms(), 0);
  EXPECT_EQ(back.StrucName(), "");
}

TEST(MolConnXWrite, FixedColumnLayout) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_contab(tab, kEthanol));
  TextFile out;
  out.RewriteText();
  tab.WriteToMolConnXFile(42, out);
  EXPECT_EQ(out.Text(),
            "    42 Ethanol\n"
            "   3   2\n"
            "   1 C   12   0  1   2 1\n"
            "   2 C   13   0  2   1 1   3 1\n"
            "   3 O   16  -1  1   2 1\n"
            "END\n");
}

}  // namespace
