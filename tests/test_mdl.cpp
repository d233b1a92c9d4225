// MDL molfiles and CTab blocks: line parsers, readers (file and stream), writers and round trips.
#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <iterator>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "cstruct/ctfile/record_p.h"
#include "fuzz/fuzz_common.h"
#include "host/QEN_base.h"
#include "host/QEN_textfile.h"

namespace {

using qen::TCTab;
using qen::TextFile;

const char* const kEthanol = R"(ethanol
  QN qenchem    2D
comment
  3  2  0  0  0  0  0  0  0  0999 V2000
   -0.8660    0.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.8660    0.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
M  END
)";

// A molfile with header, counts line and the given atom, bond and property lines.
std::string molfile(int atoms, int bonds, const std::string& body, const std::string& name = "test") {
  char counts[64];
  std::snprintf(counts, sizeof counts, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, bonds);
  return name + "\n  QN qenchem    2D\n\n" + counts + body;
}

// An atom line with the MDL columns.
std::string atom(double x, double y, double z, const char* symbol, int mass_diff = 0, int charge_code = 0) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %-3s%2d%3d  0  0  0  0  0  0  0  0  0  0\n", x, y, z, symbol,
                mass_diff, charge_code);
  return buf;
}

std::string bond(int a, int b, int t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%3d%3d%3d  0\n", a, b, t);
  return buf;
}

bool read_mol(TCTab& tab, const std::string& text) {
  TextFile f;
  f.ResetText(text);
  return tab.ReadFromMDLMolFile(f);
}

// ---- line parsers ----

struct CountsCase {
  const char* name;
  const char* line;
  int atoms, bonds;
  bool accepted;
};
const CountsCase kCounts[] = {
    {"FiveAtoms", "  5  4  0  0  0  0  0  0  0  0999 V2000", 5, 4, true},
    {"SixtyThree", " 63 66  0  0  0  0  0  0  0  0999 V2000", 63, 66, true},
    {"SixtyFour", " 64 66  0  0  0  0  0  0  0  0999 V2000", 64, 66, false},
    {"Blank", "", 0, 0, false},
    {"V3000", "  0  0  0     0  0            999 V3000", 0, 0, false},
    {"NegativeBonds", "  3 -1  0  0  0  0  0  0  0  0999 V2000", 3, -1, false},
    {"ShortLine", "  2", 2, 0, true},
    {"Junk", "abcdef", 0, 0, false},
    {"DigitsThenJunk", " 2x 1y", 2, 1, true},
};
class CountsLine : public testing::TestWithParam<CountsCase> {};
TEST_P(CountsLine, ParsesColumnsAndIsCheckedLikeTheReader) {
  const auto& c = GetParam();
  const auto counts = qen::detail::parse_counts_line(c.line);
  EXPECT_EQ(counts.atoms, c.atoms);
  EXPECT_EQ(counts.bonds, c.bonds);
  EXPECT_EQ(qen::detail::check_counts(counts).empty(), c.accepted);
}
INSTANTIATE_TEST_SUITE_P(Mdl, CountsLine, testing::ValuesIn(kCounts), [](const auto& i) { return std::string(i.param.name); });

TEST(MdlLines, AtomLineColumns) {
  auto a = qen::detail::parse_atom_line("    1.5000   -2.2500    0.1000 Cl  0  3  0  0");
  EXPECT_DOUBLE_EQ(a.xyz[0], 1.5);
  EXPECT_DOUBLE_EQ(a.xyz[1], -2.25);
  EXPECT_DOUBLE_EQ(a.xyz[2], 0.1);
  EXPECT_EQ(a.symbol, "Cl");
  EXPECT_EQ(a.charge_code, 3);
  EXPECT_EQ(qen::detail::parse_atom_line("    0.0000    0.0000    0.0000   C  0  0").symbol, "C");
  EXPECT_EQ(qen::detail::parse_atom_line("    0.0000    0.0000    0.0000      0  0").symbol, "");
  EXPECT_EQ(qen::detail::parse_atom_line("    0.0000    0.0000    0.0000 C  -1  0").mass_diff, -1);
  // Short lines give empty fields, never a read past the end.
  const auto s = qen::detail::parse_atom_line("   1.0");
  EXPECT_DOUBLE_EQ(s.xyz[0], 1.0);
  EXPECT_EQ(s.symbol, "");
  EXPECT_EQ(s.bad_coord, 0);
  // A coordinate that is no number, or no finite number, reads 0 and is reported.
  EXPECT_EQ(qen::detail::parse_atom_line("       abc    0.0000    0.0000 C").bad_coord, 1);
  EXPECT_EQ(qen::detail::parse_atom_line("    0.0000    1e9999    0.0000 C").bad_coord, 2);
  EXPECT_EQ(qen::detail::parse_atom_line("    1,5000    0.0000    0.0000 C").bad_coord, 1);
  EXPECT_EQ(qen::detail::parse_atom_line("    0.0000    0.0000       nan C").bad_coord, 3);
}

TEST(MdlLines, NumberFields) {
  using qen::detail::lenient_int;
  EXPECT_EQ(lenient_int("  12"), 12);
  EXPECT_EQ(lenient_int(" -3x"), -3);
  EXPECT_EQ(lenient_int("+7"), 7);
  EXPECT_EQ(lenient_int("   "), 0);
  EXPECT_EQ(lenient_int("x12"), 0);
  EXPECT_EQ(lenient_int("99999999999999999999"), 2147483647);
  qen::detail::NumberField f;
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("  +2.5e1", f), 25.0);
  EXPECT_EQ(f, qen::detail::NumberField::ok);
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("          ", f), 0.0);
  EXPECT_EQ(f, qen::detail::NumberField::ok);
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("1e-9999", f), 0.0);
  EXPECT_EQ(f, qen::detail::NumberField::ok);
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("    1e9999", f), 0.0);
  EXPECT_EQ(f, qen::detail::NumberField::out_of_range);
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("-inf", f), 0.0);
  EXPECT_EQ(f, qen::detail::NumberField::not_a_number);
  // A number with anything after it is no number: a comma for the point would otherwise read as 1.
  for (const char* field : {"    1,5000", "1.5x", "  2.0 3", "1e5e"}) {
    EXPECT_DOUBLE_EQ(qen::detail::lenient_real(field, f), 0.0) << field;
    EXPECT_EQ(f, qen::detail::NumberField::not_a_number) << field;
  }
  EXPECT_DOUBLE_EQ(qen::detail::lenient_real("  -1.5000  ", f), -1.5);
  EXPECT_EQ(f, qen::detail::NumberField::ok);
}

TEST(MdlLines, ChargeCodes) {
  const int codes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1};
  const int charges[] = {0, 3, 2, 1, 0, -1, -2, -3, 8, -1};
  for (int k = 0; k < 10; ++k) EXPECT_EQ(qen::detail::charge_from_code(codes[k]), charges[k]) << codes[k];
}

TEST(MdlLines, PropertyLines) {
  const auto chg = qen::detail::parse_prop_line("M  CHG  2   1  -1   3   1", "CHG");
  ASSERT_TRUE(chg);
  ASSERT_EQ(chg->size(), 2u);
  EXPECT_EQ((*chg)[0].atom, 1);
  EXPECT_EQ((*chg)[0].value, -1);
  EXPECT_EQ((*chg)[1].value, 1);
  // A count above what the line holds takes what is there; another kind of line is no charge line.
  EXPECT_EQ(qen::detail::parse_prop_line("M  CHG  8   1   1", "CHG")->size(), 1u);
  EXPECT_FALSE(qen::detail::parse_prop_line("M  ISO  1   1  13", "CHG"));
  EXPECT_EQ((*qen::detail::parse_prop_line("M  ISO  1   2-128", "ISO"))[0].value, -128);
}

// ---- coordinate normalisation ----

std::vector<std::array<float, 3>> normalised(const std::vector<std::array<double, 3>>& raw) {
  std::vector<std::array<float, 3>> out(raw.size());
  qen::detail::normalise_coords(raw, out);
  return out;
}

struct NormCase {
  const char* name;
  std::vector<std::array<double, 3>> raw;
  std::vector<std::array<float, 3>> expected;
};
const NormCase kNorm[] = {
    {"BondAlongX", {{0, 0, 0}, {1.54, 0, 0}}, {{0, 0, 0}, {800, 0, 0}}},
    {"BondAlongY", {{0, 0, 0}, {0, 2, 0}}, {{0, 0, 0}, {0, 600, 0}}},
    {"SingleAtom", {{3, 4, 5}}, {{0, 0, 0}}},
    {"CappedAt32767", {{0, 0, 0}, {100, 0.001, 0}}, {{0, 0, 0}, {32767, 0, 0}}},
    {"ThreeDSameScale", {{-1, 0, 1}, {1, 0, 2}}, {{0, 0, 0}, {800, 0, 400}}},
    {"NegativeSpan", {{-5, -5, 0}, {-3, -5, 0}}, {{0, 0, 0}, {800, 0, 0}}},
    {"BeyondTenToTheTen", {{5e12, 0, 0}}, {{0, 0, 0}}},
    {"AllFarOut", {{2e10, -3e10, 0}, {2e10 + 3, -3e10, 0}}, {{0, 0, 0}, {800, 0, 0}}},
    {"ExtremeValues", {{-1e308, 0, 0}, {1e308, 0, 0}}, {{0, 0, 0}, {800, 0, 0}}},
    {"HalvesToEven", {{0, 0, 0}, {800, 600, 0}, {2.5, 3.5, 0.5}, {1.5, 4.4999, 0}}, {{0, 0, 0}, {800, 600, 0}, {2, 4, 0}, {2, 4, 0}}},
};
class Normalise : public testing::TestWithParam<NormCase> {};
TEST_P(Normalise, ScalesToEightHundredAndRoundsHalvesToEven) {
  EXPECT_EQ(normalised(GetParam().raw), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Mdl, Normalise, testing::ValuesIn(kNorm), [](const auto& i) { return std::string(i.param.name); });

// An atom at -0 beside one at +0 (the smallest value) lies at -0 from it, and stays there: files written from
// the table show it as "-0.0000", as they always have.
TEST(MdlNormalise, NegativeZeroKeepsItsSign) {
  const auto out = normalised({{0, 0, 0}, {-0.0, -0.0, -0.0}, {1, 0, 0}});
  for (int d = 0; d < 3; ++d) {
    EXPECT_TRUE(std::signbit(out[1][static_cast<std::size_t>(d)])) << d;
    EXPECT_FALSE(std::signbit(out[0][static_cast<std::size_t>(d)])) << d;
  }
  EXPECT_EQ(out[2][0], 800.0f);
}

// ---- readers ----

TEST(MdlRead, EthanolFromFileAndStreamAlike) {
  TCTab a(nullptr), b(nullptr);
  int changes = 0;
  a.SetOnChange([&](qen::TObject*) { ++changes; });
  ASSERT_TRUE(read_mol(a, kEthanol));
  EXPECT_EQ(changes, 1);  // only the Clear at the start
  qen::TMemoryStream s(kEthanol);
  ASSERT_TRUE(b.ReadFromMDLMolStream(s));
  EXPECT_TRUE(fuzz::identical(a, b));
  EXPECT_EQ(a.StrucName(), "ethanol");
  EXPECT_EQ(a.NAtoms(), 3);
  EXPECT_EQ(a.GetAtNum(3), 8);
  EXPECT_EQ(a.GetAtWeight(1), 12);
  EXPECT_EQ(a.CheckConnect(2, 1), 1);
  EXPECT_EQ(a.CheckConnect(3, 2), 1);
  // The y extent 0.5 gives the larger scale (600 / 0.5 = 1200 against 800 / 1.732).
  EXPECT_EQ(a.GetCoords(1, 1), 0.0f);
  EXPECT_EQ(a.GetCoords(1, 2), 600.0f);
  EXPECT_EQ(a.GetCoords(2, 1), 1039.0f);
  EXPECT_EQ(a.GetCoords(3, 1), 2078.0f);
  EXPECT_TRUE(a.ReadError().empty());
}

TEST(MdlRead, CTabBlockStartsAtTheCountsLine) {
  TCTab tab(nullptr);
  TextFile f;
  f.ResetText(std::string(kEthanol).substr(std::string(kEthanol).find("  3  2")));
  ASSERT_TRUE(tab.ReadFromMDLCTabFile(f));
  EXPECT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.StrucName(), "");
}

TEST(MdlRead, FiveAtomsFourBondsAtBothEnds) {
  TCTab tab(nullptr);
  std::string body;
  for (int i = 0; i < 5; ++i) body += atom(i * 1.5, 0, 0, "C");
  for (int i = 1; i < 5; ++i) body += bond(i, i + 1, 1);
  ASSERT_TRUE(read_mol(tab, molfile(5, 4, body + "M  END\n")));
  EXPECT_EQ(tab.NAtoms(), 5);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(tab.CheckConnect(i, i + 1), 1);
    EXPECT_EQ(tab.CheckConnect(i + 1, i), 1);
  }
}

TEST(MdlRead, ElementsMassesAndCharges) {
  TCTab tab(nullptr);
  const std::string body = atom(0, 0, 0, "Cl") + atom(1, 0, 0, "C", -1, 3) + atom(2, 0, 0, "Xx", -1, 5) +
                           atom(3, 0, 0, "N", 0, 4) + atom(4, 0, 0, "D") + "M  END\n";
  ASSERT_TRUE(read_mol(tab, molfile(5, 0, body)));
  EXPECT_EQ(tab.GetAtNum(1), 17);
  EXPECT_EQ(tab.GetAtWeight(2), 11);
  EXPECT_EQ(tab.GetCharge(2), 1);
  EXPECT_EQ(tab.GetAtNum(3), 0);
  EXPECT_EQ(tab.GetAtWeight(3), 255);  // mass difference modulo 256
  EXPECT_EQ(tab.GetCharge(3), -1);
  EXPECT_EQ(tab.GetCharge(4), 0);
  EXPECT_EQ(tab.GetAtNum(5), 1);  // D: deuterium
}

// Drawing programs write deuterium and tritium as D and T. They read as hydrogen of mass 2 and 3, through the
// molfile and the SD reader alike, and are written back as H with an M  ISO line, as other toolkits read them.
// Other symbols the element table lacks stay atoms without element.
TEST(MdlRead, DeuteriumAndTritiumAreHydrogenIsotopes) {
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "D") + atom(0, 1, 0, "T") + atom(1, 1, 0, "Q") +
                           bond(1, 2, 1) + bond(1, 3, 1) + "M  END\n";
  TCTab mol(nullptr), sd(nullptr), back(nullptr);
  ASSERT_TRUE(read_mol(mol, molfile(4, 2, body)));
  TextFile f;
  f.ResetText(molfile(4, 2, body) + "$$$$\n");
  qen::TProps props;
  ASSERT_TRUE(sd.ReadFromMDLSDFile(f, props));
  for (const TCTab* tab : {&mol, &sd}) {
    EXPECT_EQ(tab->GetAtNum(2), 1);
    EXPECT_EQ(tab->GetAtWeight(2), 2);
    EXPECT_EQ(tab->GetAtNum(3), 1);
    EXPECT_EQ(tab->GetAtWeight(3), 3);
    EXPECT_EQ(tab->GetAtNum(4), 0);
  }
  TextFile out;
  out.RewriteText();
  mol.WriteToMDLMolFile(out, "", "qenchem", 0, "");
  const std::string text = out.Text();
  EXPECT_EQ(text.find(" D "), std::string::npos) << text;
  EXPECT_NE(text.find("M  ISO  2   2   2   3   3\n"), std::string::npos) << text;
  ASSERT_TRUE(read_mol(back, text));
  EXPECT_EQ(back.GetAtWeight(2), 2);
  EXPECT_EQ(back.GetAtWeight(3), 3);
}

TEST(MdlRead, QueryBondReadAsSingleWithFalse) {
  TCTab tab(nullptr);
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "C") + atom(2, 0, 0, "O") + bond(1, 2, 8) +
                           bond(2, 3, 2) + "M  END\n";
  EXPECT_FALSE(read_mol(tab, molfile(3, 2, body)));
  EXPECT_EQ(tab.CheckConnect(1, 2), 1);
  EXPECT_EQ(tab.CheckConnect(2, 1), 1);
  EXPECT_EQ(tab.CheckConnect(3, 2), 2);
  EXPECT_EQ(tab.GetCoords(3, 1), 800.0f);  // otherwise complete
  EXPECT_NE(tab.ReadError().find("query bond read as single"), std::string::npos);
}

// Charges written only in the properties block, as RDKit and others write them: reading the atom block
// alone would lose them.
TEST(MdlRead, ChargeAndIsotopeLinesSupersedeTheAtomBlock) {
  TCTab tab(nullptr);
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "O", 0, 0) + atom(2, 0, 0, "N", 0, 3) +
                           atom(3, 0, 0, "H") + bond(1, 2, 1) + "M  CHG  1   2  -1\nM  ISO  2   1  13   4   2\nM  END\n";
  ASSERT_TRUE(read_mol(tab, molfile(4, 1, body)));
  EXPECT_EQ(tab.GetCharge(2), -1);
  EXPECT_EQ(tab.GetCharge(3), 0);  // the atom block's +1 is superseded by the charge lines
  EXPECT_EQ(tab.GetAtWeight(1), 13);
  EXPECT_EQ(tab.GetAtWeight(4), 2);
  EXPECT_EQ(tab.GetAtWeight(2), 16);
}

TEST(MdlRead, BadPropertyEntriesNeverReachTheTable) {
  TCTab tab(nullptr);
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "O") + "M  CHG  2   9  -1   1 200\nM  ISO  1   2 300\nM  END\n";
  EXPECT_FALSE(read_mol(tab, molfile(2, 0, body)));
  EXPECT_EQ(tab.GetCharge(1), 0);
  EXPECT_EQ(tab.GetAtWeight(2), 16);
}

TEST(MdlRead, LeavesTheFileAfterMEnd) {
  TCTab tab(nullptr);
  TextFile f;
  f.ResetText(std::string(kEthanol) + "next line\n");
  ASSERT_TRUE(tab.ReadFromMDLMolFile(f));
  EXPECT_EQ(f.ReadLn(), "next line");
  // The same for a stream, and for a block without "M  END": the reading stops where input ends.
  qen::TMemoryStream s(std::string(kEthanol) + "next line\n");
  bool eos = false;
  ASSERT_TRUE(tab.ReadFromMDLMolStream(s));
  EXPECT_EQ(qen::ReadLnStream(s, eos, 0), "next line");
}

TEST(MdlRead, PropertyBlockWithAliasAndSkipLines) {
  TCTab tab(nullptr);
  TextFile f;
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "O") + bond(1, 2, 1) +
                           "A    1\nM  END\nS  SKP  1\nM  END\nM  CHG  1   2  -1\nM  END\nafter\n";
  f.ResetText(molfile(2, 1, body));
  ASSERT_TRUE(tab.ReadFromMDLMolFile(f));
  EXPECT_EQ(tab.GetCharge(2), -1);  // the alias text "M  END" and the skipped line are passed over
  EXPECT_EQ(f.ReadLn(), "after");
}

// A rejected record must not mix with the structure before it: a reader that applied the header line first
// would leave the old atoms under the new name.
TEST(MdlRead, RejectedCountsKeepThePreviousStructureAndName) {
  TCTab tab(nullptr);
  ASSERT_TRUE(read_mol(tab, kEthanol));
  int changes = 0;
  tab.SetOnChange([&](qen::TObject*) { ++changes; });
  const std::string cases[] = {molfile(64, 0, ""), molfile(0, 0, ""), molfile(2, -1, atom(0, 0, 0, "C")),
                               "other\n\n\n  0  0  0     0  0            999 V3000\n", ""};
  for (const auto& text : cases) {
    EXPECT_FALSE(read_mol(tab, text));
    EXPECT_EQ(tab.StrucName(), "ethanol");
    EXPECT_EQ(tab.NAtoms(), 3);
    EXPECT_FALSE(tab.ReadError().empty());
  }
  EXPECT_EQ(changes, 0);
  EXPECT_NE((read_mol(tab, molfile(64, 0, "")), tab.ReadError()).find("more than 63 atoms"), std::string::npos);
}

// Input that ends early is no success: a table built from half its atom and bond lines is reported as false.
struct TruncCase {
  const char* name;
  int atoms, bonds;
  int atom_lines, bond_lines;
  bool completed;  // bonds at both ends and coordinates normalised
};
const TruncCase kTrunc[] = {
    {"InsideAtomBlock", 3, 2, 2, 0, false},
    {"AtomBlockNoBonds", 3, 0, 2, 0, true},
    {"AfterAtomBlock", 3, 2, 3, 0, false},
    {"InsideBondBlock", 3, 2, 3, 1, false},
    {"RightAfterBondBlock", 3, 2, 3, 2, true},
};
class Truncated : public testing::TestWithParam<TruncCase> {};
TEST_P(Truncated, ResultAndWhatTheTableKeeps) {
  const auto& c = GetParam();
  const std::string atoms[] = {atom(0, 0, 0, "C"), atom(1.5, 0, 0, "C"), atom(3, 0, 0, "O")};
  const std::string bonds[] = {bond(1, 2, 1), bond(2, 3, 2)};
  std::string body;
  for (int i = 0; i < c.atom_lines; ++i) body += atoms[i];
  for (int j = 0; j < c.bond_lines; ++j) body += bonds[j];
  for (int variant = 0; variant < 2; ++variant) {
    TCTab tab(nullptr);
    bool r;
    if (variant == 0) {
      r = read_mol(tab, molfile(c.atoms, c.bonds, body));
    } else {
      qen::TMemoryStream s(molfile(c.atoms, c.bonds, body));
      r = tab.ReadFromMDLMolStream(s);
    }
    EXPECT_EQ(r, c.atom_lines == c.atoms && c.bond_lines == c.bonds) << variant;
    EXPECT_EQ(tab.NAtoms(), c.atoms);
    EXPECT_EQ(tab.GetAtNum(3), c.atom_lines == 3 ? 8 : 0);
    if (c.bond_lines > 0) {
      EXPECT_EQ(tab.CheckConnect(2, 1) != 0, c.completed);
    }
    EXPECT_EQ(tab.GetCoords(2, 1) != 0.0f, c.completed);
  }
}
INSTANTIATE_TEST_SUITE_P(Mdl, Truncated, testing::ValuesIn(kTrunc), [](const auto& i) { return std::string(i.param.name); });

// A bond count too large for the block: the reading stops at the properties block instead of taking the
// following lines (later records included) as bonds.
TEST(MdlRead, BondBlockEndingEarlyStopsAtTheProperties) {
  TCTab tab(nullptr);
  TextFile f;
  f.ResetText(molfile(2, 5, atom(0, 0, 0, "C") + atom(1, 0, 0, "O") + bond(1, 2, 1) + "M  CHG  1   2  -1\nM  END\nnext\n"));
  EXPECT_FALSE(tab.ReadFromMDLMolFile(f));
  EXPECT_EQ(tab.GetCharge(2), -1);
  EXPECT_EQ(f.ReadLn(), "next");
}

// Bond lines the table cannot hold never reach it, and the result turns false.
struct BadBondCase {
  const char* name;
  int a, b, t;
};
const BadBondCase kBadBonds[] = {
    {"FirstAtomZero", 0, 2, 1}, {"SecondBeyondN", 1, 4, 1},    {"BeyondTable", 1, 70, 1},
    {"Negative", -1, 2, 1},     {"SameAtomTwice", 2, 2, 1},   {"TypeZero", 1, 2, 0},
    {"TypeNegative", 1, 2, -3}, {"Huge", 1, 300, 1},
};
class BadBond : public testing::TestWithParam<BadBondCase> {};
TEST_P(BadBond, NeverReachesTheTable) {
  const auto& c = GetParam();
  TCTab tab(nullptr);
  const std::string body = atom(0, 0, 0, "C") + atom(1, 0, 0, "C") + atom(2, 0, 0, "C") + bond(c.a, c.b, c.t) +
                           bond(2, 3, 1) + "M  END\n";
  EXPECT_FALSE(read_mol(tab, molfile(3, 2, body)));
  EXPECT_EQ(tab.GetNBonds(1), 0);
  EXPECT_EQ(tab.GetNBonds(2), 1);
  EXPECT_EQ(tab.CheckConnect(3, 2), 1);
  fuzz::check_table(tab, true);
}
INSTANTIATE_TEST_SUITE_P(Mdl, BadBond, testing::ValuesIn(kBadBonds), [](const auto& i) { return std::string(i.param.name); });

TEST(MdlRead, EleventhBondIsEnteredAtNeitherEnd) {
  TCTab tab(nullptr);
  std::string body;
  for (int i = 0; i < 13; ++i) body += atom(i, i % 3, 0, "C");
  for (int p = 2; p <= 12; ++p) body += bond(p, 1, 1);  // eleven bonds to atom 1, entered at the partner first
  body += bond(12, 13, 1) + "M  END\n";
  EXPECT_FALSE(read_mol(tab, molfile(13, 12, body)));
  EXPECT_EQ(tab.GetNBonds(1), 10);
  EXPECT_EQ(tab.GetNBonds(12), 1);  // only its bond to 13
  EXPECT_EQ(tab.CheckConnect(12, 1), 0);
  fuzz::check_symmetric(tab);
}

TEST(MdlRead, NonFiniteCoordinateReadsZeroWithFalse) {
  TCTab tab(nullptr);
  const std::string body = "       nan    0.0000    0.0000 C   0  0\n    1.5000    1e9999    0.0000 C   0  0\n";
  EXPECT_FALSE(read_mol(tab, molfile(2, 0, body + "M  END\n")));
  EXPECT_EQ(tab.GetCoords(2, 1), 800.0f);
  EXPECT_EQ(tab.GetCoords(2, 2), 0.0f);
}

TEST(MdlRead, LinesOfAnyLengthAndBinaryJunk) {
  TCTab tab(nullptr);
  std::string junk(100000, 'x');
  junk[5] = '\0';
  junk[7] = '\xff';
  EXPECT_FALSE(read_mol(tab, "n\n\n\n" + junk));
  EXPECT_FALSE(read_mol(tab, molfile(2, 1, junk + "\n" + junk + "\n" + junk + "\n")));
  fuzz::check_table(tab, true);
  // CR LF line ends throughout, and a short atom line.
  EXPECT_TRUE(read_mol(tab, "\r\n\r\n\r\n  1  0\r\n    0.0000    1.0000    0.0000 C\r\nM  END\r\n"));
  EXPECT_EQ(tab.NAtoms(), 1);
  EXPECT_EQ(tab.GetAtNum(1), 6);
  // Numbers that run across their columns are no numbers.
  EXPECT_FALSE(read_mol(tab, "\n\n\n  1  0\n    0.0 0.0 0.0 C\nM  END\n"));
  EXPECT_NE(tab.ReadError().find("x coordinate"), std::string::npos) << tab.ReadError();
}

// ---- writers ----

// A table holding the corners of what a table can hold.
void fill_hard_table(TCTab& tab) {
  tab.Clear();
  tab.SetStrucName("two\nlines and a very long name " + std::string(100, 'n'));
  const int z[] = {6, 6, 1, 8, 7, 17, 6, 0, 92};
  const int w[] = {12, 13, 2, 0, 255, 37, 1, 5, 238};
  const int q[] = {0, -3, 3, -1, 1, -128, 127, 2, -2};
  const float xyz[][3] = {{0, 0, 0}, {32767, 0, 0}, {-32767, 10, 0}, {1.25f, -3.5f, 2}, {0.0001f, 0, 0},
                          {100, 100, 100}, {5, 5, 5}, {7, 7, 7}, {9, 9, 9}};
  for (int i = 0; i < 9; ++i) {
    qen::CTElem e;
    e.AtNum = static_cast<std::uint8_t>(z[i]);
    e.AtWeight = static_cast<std::uint8_t>(w[i]);
    e.Charge = static_cast<std::int8_t>(q[i]);
    for (int d = 0; d < 3; ++d) e.Coords[d + 1] = xyz[i][d];
    tab.AddAtom(e);
  }
  const int bonds[][3] = {{1, 2, 1}, {2, 3, 2}, {3, 4, 3}, {4, 5, 4}, {5, 6, 1}, {6, 7, 2}, {7, 8, 1}, {8, 9, 1}, {1, 9, 4}};
  for (const auto& b : bonds) tab.MakeConnection(b[0], b[1], static_cast<std::uint8_t>(b[2]));
}

TEST(MdlWrite, MolfileReadsBackTheSameStructure) {
  TCTab tab(nullptr), back(nullptr), ref(nullptr);
  fill_hard_table(tab);
  tab.SetCoordUnits(qen::cuAngstrom);  // coordinates stated in Angstrom are written as they stand
  TextFile out;
  out.RewriteText();
  tab.WriteToMDLMolFile(out, "QN", "qenchem", 1234, "a\ncomment");
  const std::string text = out.Text();
  ASSERT_TRUE(read_mol(back, text)) << back.ReadError() << "\n" << text;
  EXPECT_EQ(back.StrucName(), qen::detail::one_line(tab.StrucName()));
  // Coordinates: the reader normalises, so compare with the normalised originals.
  std::vector<std::array<double, 3>> raw;
  for (int i = 1; i <= tab.NAtoms(); ++i) raw.push_back({tab.GetCoords(i, 1), tab.GetCoords(i, 2), tab.GetCoords(i, 3)});
  const auto expected = normalised(raw);
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int d = 1; d <= 3; ++d) {
      EXPECT_NEAR(back.GetCoords(i, d), expected[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(d - 1)], 1.0f) << i << d;
      tab.SetCoords(i, d, back.GetCoords(i, d));
    }
  EXPECT_TRUE(fuzz::same_structure(tab, back, true));
  // Column widths and the V2000 stamp: every line of the CTab is as wide as its columns allow.
  EXPECT_NE(text.find("  9  9  0  0  0  0  0  0  0  0999 V2000\n"), std::string::npos);
  EXPECT_NE(text.find(" 32767.000"), std::string::npos);
  EXPECT_NE(text.find(" -32767.00"), std::string::npos);
  EXPECT_NE(text.find("M  CHG  8   2  -3   3   3   4  -1   5   1   6-128   7 127   8   2   9  -2\n"), std::string::npos);
  EXPECT_NE(text.find("M  ISO  7   2  13   3   2   4   0   5 255   6  37   7   1   8   5\n"), std::string::npos);
  EXPECT_NE(text.rfind("M  END\n"), std::string::npos);
  EXPECT_EQ(text.find(','), std::string::npos);
  EXPECT_NE(text.find("\na comment\n"), std::string::npos);
  EXPECT_NE(text.find("3D"), std::string::npos);
  EXPECT_NE(text.find("  1234\n"), std::string::npos);
}

TEST(MdlWrite, StreamAndCTabWritersReadBack) {
  TCTab tab(nullptr), back(nullptr);
  ASSERT_TRUE(read_mol(tab, kEthanol));
  qen::TMemoryStream s;
  tab.WriteToMDLMolStream(s, "", "", 0, "");
  s.SetPosition(0);
  ASSERT_TRUE(back.ReadFromMDLMolStream(s));
  EXPECT_TRUE(fuzz::identical(tab, back));
  qen::TMemoryStream c;
  tab.WriteToMDLCTabStream(c);
  c.SetPosition(0);
  TCTab ctab(nullptr);
  ASSERT_TRUE(ctab.ReadFromMDLCTabStream(c));
  EXPECT_TRUE(fuzz::same_structure(tab, ctab, true));
  TextFile f;
  f.RewriteText();
  tab.WriteToMDLCTabFile(f);
  EXPECT_EQ(f.Text(), c.Data());
  EXPECT_EQ(c.Data().substr(0, 39), "  3  2  0  0  0  0  0  0  0  0999 V2000");
}

TEST(MdlWrite, EachBondOnceAndHugeCoordinatesKeepTheirProportions) {
  TCTab tab(nullptr), back(nullptr);
  for (int i = 0; i < 3; ++i) {
    qen::CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    e.Coords[1] = i == 2 ? 4e20f : i * 2e20f;
    tab.AddAtom(e);
  }
  tab.MakeConnection(1, 2, 1);
  tab.MakeConnection(2, 3, 2);
  tab.EnterConn(3, 1, 1);  // listed at one end only: still written, once
  TextFile out;
  out.RewriteText();
  tab.WriteToMDLCTabFile(out);
  ASSERT_TRUE([&] { TextFile in; in.ResetText(out.Text()); return back.ReadFromMDLCTabFile(in); }());
  EXPECT_EQ(out.Text().substr(3, 3), "  3");
  EXPECT_EQ(back.GetCoords(2, 1), 400.0f);
  EXPECT_EQ(back.GetCoords(3, 1), 800.0f);
  EXPECT_EQ(back.CheckConnect(1, 3), 1);
}

// The fuzz targets' own check, on the examples: file and stream agree and the written file reads back.
// A table filled to its 63 atoms (charges, isotopes, every bond type, rings, an atom with ten partners) goes
// through every writer and back through its reader whole.
TEST(FullTable, SixtyThreeAtomsThroughEveryReader) {
  TCTab tab(nullptr);
  const int elements[] = {6, 7, 8, 16, 17, 6, 15, 9, 35, 6};
  for (int i = 1; i <= qen::MaxAtoms; ++i) {
    qen::CTElem e;
    e.AtNum = static_cast<std::uint8_t>(elements[i % 10]);
    e.AtWeight = static_cast<std::uint8_t>(qen::IntAtWeight(e.AtNum) + (i % 13 == 0 ? 1 : 0));
    e.Charge = static_cast<std::int8_t>(i % 11 == 0 ? -1 : i % 17 == 0 ? 2 : 0);
    e.Coords[1] = static_cast<float>(i * 10 % 700);
    e.Coords[2] = static_cast<float>(i * 37 % 500);
    ASSERT_TRUE(tab.AddAtom(e));
  }
  for (int i = 2; i <= qen::MaxAtoms; ++i) ASSERT_TRUE(tab.MakeConnection(i - 1, i, 1 + i % 4));  // a chain
  for (int i = 6; i <= qen::MaxAtoms; i += 6) ASSERT_TRUE(tab.MakeConnection(i - 5, i, 1));       // rings of six
  for (int p = 40; p <= 46; ++p) ASSERT_TRUE(tab.MakeConnection(30, p, 1));  // with 29, 31 and 25: ten partners
  ASSERT_EQ(tab.GetNBonds(30), 10);
  tab.SetStrucName("full");

  TextFile out;
  out.RewriteText();
  tab.WriteToMDLMolFile(out, "", "qenchem", 0, "");
  const std::string mol = out.Text();
  out.RewriteText();
  tab.WriteToMDLCTabFile(out);
  const std::string ctab = out.Text();
  out.RewriteText();
  tab.WriteToClearTextFile(out);
  const std::string contab = out.Text();

  TCTab from_mol(nullptr), from_sd(nullptr), from_ctab(nullptr), from_contab(nullptr);
  ASSERT_TRUE(read_mol(from_mol, mol)) << from_mol.ReadError();
  TextFile in;
  in.ResetText(mol + "$$$$\n");
  qen::TProps props;
  ASSERT_TRUE(from_sd.ReadFromMDLSDFile(in, props)) << from_sd.ReadError();
  in.ResetText(ctab);
  ASSERT_TRUE(from_ctab.ReadFromMDLCTabFile(in)) << from_ctab.ReadError();
  in.ResetText(contab);
  ASSERT_TRUE(from_contab.ReadFromClearTextFile(in)) << from_contab.ReadError();
  // The MDL files store coordinates scaled, CONTAB exactly.
  for (const TCTab* back : {&from_mol, &from_sd, &from_ctab})
    EXPECT_TRUE(fuzz::same_structure(tab, *back, false));
  EXPECT_TRUE(fuzz::same_structure(tab, from_contab, true));
  EXPECT_TRUE(fuzz::same_structure(from_mol, from_sd, true));
  EXPECT_EQ(from_sd.StrucName(), "full");
  EXPECT_EQ(from_contab.StrucName(), "full");
}

TEST(MdlExamples, ReadAndRoundTrip) {
  for (const char* name : {"ethanol.mol", "benzene.mol", "acetic-acid.mol", "pyridine.mol", "caffeine.mol",
                           "acetate.mol", "chloroform-d.mol"}) {
    std::ifstream in(std::string(QEN_EXAMPLES_DIR) + "/" + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TCTab tab(nullptr);
    EXPECT_TRUE(read_mol(tab, text)) << name << ": " << tab.ReadError();
    fuzz::run_mdl(text, true);
  }
}

}  // namespace
