// Element data: element lookups, CAS numbers, name compression and EDX lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"

namespace {

using namespace qen;

// True only when the length lies in [min, max] and every character is an ASCII letter a..z. With
// min 0 an empty string passes, which lets a one-letter symbol such as "H" pass the check on its
// second letter.
bool lower_letters(const std::string& s, std::size_t min, std::size_t max) {
  if (s.size() < min || s.size() > max) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// One word of a configuration: "3d10" gives n = 3, kind 'd', electrons 10.
struct Subshell {
  int n = 0;
  char kind = 0;
  int electrons = 0;
};
// The subshells of a configuration ("[Ar] 3d6 4s2" gives 3d6 and 4s2); a core in brackets is skipped.
std::vector<Subshell> subshells(const std::string& config) {
  std::vector<Subshell> out;
  std::istringstream words(config);
  std::string w;
  // operator>> splits on blanks and never yields an empty word, so w.front() and w[1] below always
  // have a character to read.
  while (words >> w) {
    if (w.front() == '[') continue;
    Subshell s;
    // The shell is read as one digit only, which covers the shells 1..7 the configurations use.
    s.n = w[0] - '0';
    s.kind = w[1];
    // The count is everything after the two leading characters: "3d10" gives substr(2) = "10" and
    // so 10. std::stoi throws if no digits follow.
    s.electrons = std::stoi(w.substr(2));
    out.push_back(s);
  }
  return out;
}

// ---- element table ----

// Every lookup answers 0, 0.0 or "" for an atomic number outside the table, including the extremes of int.
class OutOfRangeZ : public testing::TestWithParam<std::int32_t> {};
// Every lookup is tried with the same z. PerSysCoord answers through its two reference arguments
// rather than a return value.
TEST_P(OutOfRangeZ, EveryLookupGivesNothing) {
  const std::int32_t z = GetParam();
  EXPECT_EQ(CElemSymb(z), "");
  EXPECT_EQ(CElemName(z), "");
  EXPECT_EQ(IntAtWeight(z), 0);
  EXPECT_EQ(ExactAtWeight(z), 0.0);
  EXPECT_EQ(ChemAtWeight(z), 0.0);
  EXPECT_EQ(VDWRadius(z), 0.0);
  EXPECT_EQ(NumOuterElectrons(z), 0);
  EXPECT_EQ(ShortElectronConfig(z), "");
  EXPECT_EQ(FullElectronConfig(z), "");
  // Both outputs start at 7, so a call that left them alone would fail the checks for 0.
  std::int32_t col = 7, row = 7;
  PerSysCoord(z, col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
}
// 0 and -1 lie just below the table and 104 just above it: the whole-table loops below need 103
// distinct cells from 1..MaxAtomicNumber. INT_MIN and INT_MAX test that no index arithmetic wraps
// into the table.
INSTANTIATE_TEST_SUITE_P(Elements, OutOfRangeZ, testing::Values(0, -1, 104, 1000, INT_MIN, INT_MAX));

// A 0 in average or vdw stands for "the table has no value", and the tests compare against that 0
// directly.
struct ElementCase {
  std::int32_t z;
  const char* symbol;
  const char* name;
  std::int32_t nominal;
  double exact;
  double average;
  double vdw;
  std::int32_t outer;
  const char* config;
};
// Rows chosen for the names spelled the table's own way, missing weights and radii, and odd outer counts.
const ElementCase kElementCases[] = {
    {1, "H", "hydrogen", 1, 1.007825, 1.00797, 1.20, 1, "1s1"},
    {3, "Li", "litium", 7, 7.016005, 6.939, 0, 1, "[He] 2s1"},
    {9, "F", "flourine", 19, 18.998405, 18.9984, 1.35, 7, "[He] 2s2 2p5"},
    {13, "Al", "aluminum", 27, 26.981541, 26.9815, 0, 3, "[Ne] 3s2 3p1"},
    {23, "V", "vanadin", 51, 50.943964, 50.942, 0, 2, "[Ar] 3d3 4s2"},
    {24, "Cr", "chromium", 52, 51.94051, 51.996, 0, 1, "[Ar] 3d5 4s1"},
    {26, "Fe", "iron", 56, 55.934934, 55.847, 0, 2, "[Ar] 3d6 4s2"},
    {43, "Tc", "technetium", 97, 96.905, 0, 0, 2, "[Kr] 4d5 5s2"},
    {46, "Pd", "palladium", 106, 105.903487, 106.4, 0, 0, "[Kr] 4d10"},
    {53, "I", "iodine", 127, 126.904476, 126.9044, 2.15, 7, "[Kr] 4d10 5s2 5p5"},
    {54, "Xe", "xenon", 132, 131.904157, 131.3, 0, 8, "[Kr] 4d10 5s2 5p6"},
    {55, "Cs", "cesium", 133, 132.905436, 132.905, 0, 1, "[Xe] 6s1"},
    {61, "Pm", "prometium", 145, 144.907, 0, 0, 2, "[Xe] 4f5 6s2"},
    {89, "Ac", "actinum", 227, 227.0278, 0, 0, 2, "[Rn] 6d1 7s2"},
    {91, "Pa", "protactinium", 230, 230.0, 0, 0, 2, "[Rn] 5f2 6d1 7s2"},
    {103, "Lr", "lawrencium", 256, 256.02, 0, 0, 2, "[Rn] 5f14 6d1 7s2"},
};
class ElementRow : public testing::TestWithParam<ElementCase> {};
// Besides each forward lookup, AtomicNumber(symbol) must lead back to the same z.
TEST_P(ElementRow, LookupsGiveTheTableValues) {
  const ElementCase& c = GetParam();
  EXPECT_EQ(CElemSymb(c.z), c.symbol);
  EXPECT_EQ(CElemName(c.z), c.name);
  EXPECT_EQ(AtomicNumber(c.symbol), c.z);
  EXPECT_EQ(IntAtWeight(c.z), c.nominal);
  EXPECT_DOUBLE_EQ(ExactAtWeight(c.z), c.exact);
  EXPECT_DOUBLE_EQ(ChemAtWeight(c.z), c.average);
  EXPECT_DOUBLE_EQ(VDWRadius(c.z), c.vdw);
  EXPECT_EQ(NumOuterElectrons(c.z), c.outer);
  EXPECT_EQ(ShortElectronConfig(c.z), c.config);
}
// Each instance is named by its symbol, e.g. "Fe", which is a valid test name because symbols are
// letters only.
INSTANTIATE_TEST_SUITE_P(Elements, ElementRow, testing::ValuesIn(kElementCases),
                         [](const auto& info) { return std::string(info.param.symbol); });

// The label names the test instance. text is a std::string so that it can hold an embedded NUL.
struct SymbolCase {
  const char* label;
  std::string text;
  std::int32_t z;
};
// Taken together, the cases show the lookup is case-sensitive, trims no blanks, and compares the
// whole string. "Fe" followed by a NUL byte has length 3 and fails, so the string's length counts
// rather than its C-string view. "D" is not taken for hydrogen.
const SymbolCase kSymbolCases[] = {
    {"Chlorine", "Cl", 17},       {"AllCaps", "CL", 0},      {"LowerCase", "cl", 0},
    {"LeadingBlank", " Cl", 0},   {"TrailingBlank", "Cl ", 0}, {"Empty", "", 0},
    {"Deuterium", "D", 0},        {"Lawrencium", "Lr", 103},  {"LawrenciumLower", "lr", 0},
    {"LongerThanSymbol", "Fee", 0}, {"EmbeddedNul", std::string("Fe\0", 3), 0}, {"Carbon", "C", 6},
};
class SymbolLookup : public testing::TestWithParam<SymbolCase> {};
TEST_P(SymbolLookup, MatchesWholeSymbolExactly) { EXPECT_EQ(AtomicNumber(GetParam().text), GetParam().z); }
INSTANTIATE_TEST_SUITE_P(Elements, SymbolLookup, testing::ValuesIn(kSymbolCases),
                         [](const auto& info) { return std::string(info.param.label); });

// column is 0..17 and row is 0..8, both zero-based.
struct GridCase {
  std::int32_t z, column, row;
};
// Rows are counted from 0: Fe (period 4) is row 3. La stays in the main body at (2, 5), while
// Ce..Lu fill row 7 and Th..Lr fill row 8. Hf returns to row 5 at column 3.
const GridCase kGridCases[] = {{1, 0, 0},  {2, 17, 0},  {57, 2, 5},  {58, 4, 7},  {71, 17, 7},
                               {72, 3, 5}, {89, 2, 6},  {90, 4, 8},  {103, 17, 8}, {26, 7, 3}};
class GridPosition : public testing::TestWithParam<GridCase> {};
TEST_P(GridPosition, GivesColumnAndRow) {
  // Starting at -1 shows a call that writes nothing.
  std::int32_t col = -1, row = -1;
  PerSysCoord(GetParam().z, col, row);
  EXPECT_EQ(col, GetParam().column);
  EXPECT_EQ(row, GetParam().row);
}
INSTANTIATE_TEST_SUITE_P(Elements, GridPosition, testing::ValuesIn(kGridCases),
                         [](const auto& info) { return "Z" + std::to_string(info.param.z); });

TEST(Elements, EveryElementHasItsOwnGridCell) {
  std::set<std::pair<int, int>> cells;
  // Every z from 1 to MaxAtomicNumber must land inside the 18 x 9 grid.
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    std::int32_t col = -1, row = -1;
    PerSysCoord(z, col, row);
    ASSERT_GE(col, 0) << z;
    ASSERT_LE(col, 17) << z;
    ASSERT_GE(row, 0) << z;
    ASSERT_LE(row, 8) << z;
    // insert().second is false when the pair is already in the set, i.e. two elements share a
    // cell.
    EXPECT_TRUE(cells.insert({col, row}).second) << "Z " << z << " shares a cell";
  }
  // Z = 1 is the only element at column 0, row 0 (the out-of-range answer).
  EXPECT_EQ(cells.size(), 103u);
}

TEST(Elements, SymbolsNamesAndConfigurationsAreWellFormed) {
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    const std::string symbol = CElemSymb(z);
    ASSERT_FALSE(symbol.empty()) << z;
    // A symbol is a capital letter followed by at most one lower-case letter: substr(1) is "" or a
    // single letter.
    EXPECT_TRUE(symbol[0] >= 'A' && symbol[0] <= 'Z' && lower_letters(symbol.substr(1), 0, 1)) << symbol;
    // A name is 1..12 lower-case ASCII letters, with no capital, blank or hyphen.
    EXPECT_TRUE(lower_letters(CElemName(z), 1, 12)) << z;
    EXPECT_EQ(AtomicNumber(CElemSymb(z)), z);
    // 22 characters is the longest short configuration the table may hold.
    EXPECT_LE(ShortElectronConfig(z).size(), 22u) << z;
    EXPECT_GT(IntAtWeight(z), 0) << z;
    EXPECT_NEAR(ExactAtWeight(z), IntAtWeight(z), 0.1) << z;  // an isotope's mass lies by its mass number
  }
}

// The written-out configuration holds exactly Z electrons, and the outer-electron count is the number of s
// and p electrons in the outermost shell written after the noble-gas core (palladium, [Kr] 4d10, has none).
// This is the check that catches a configuration line contradicting its own count.
TEST(Elements, ConfigurationsAgreeWithZAndOuterElectrons) {
  // For each z the full form checks the electron total, and the short form checks the outer count.
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    const std::string full = FullElectronConfig(z);
    // The written-out form must contain no "[core]" word, because subshells() would silently skip
    // it and the sum would fall short.
    ASSERT_EQ(full.find('['), std::string::npos) << z;
    int electrons = 0;
    for (const Subshell& sub : subshells(full)) {
      // Each subshell needs a shell 1..7 and a kind s, p, d or f.
      EXPECT_TRUE(sub.n >= 1 && sub.n <= 7 && std::string("spdf").find(sub.kind) != std::string::npos) << full;
      electrons += sub.electrons;
    }
    EXPECT_EQ(electrons, z) << CElemSymb(z) << ": " << full;

    const std::string valence = ShortElectronConfig(z);
    // outer_shell is the highest n seen among s and p subshells, and outer counts electrons in
    // that shell only.
    int outer_shell = 0, outer = 0;
    for (const Subshell& sub : subshells(valence)) {
      if (sub.kind != 's' && sub.kind != 'p') continue;
      // The comma operator runs both assignments inside the if, so a higher shell resets the
      // count. Iron, "[Ar] 3d6 4s2": 3d is skipped and 4s2 gives shell 4 with 2 electrons. Iodine,
      // "[Kr] 4d10 5s2 5p5": 5s2 gives 2, and 5p5 in the same shell brings the count to 7.
      if (sub.n > outer_shell) outer_shell = sub.n, outer = 0;
      if (sub.n == outer_shell) outer += sub.electrons;
    }
    EXPECT_EQ(outer, NumOuterElectrons(z)) << CElemSymb(z) << ": " << valence;
  }
}

// Hydrogen and helium have no core to expand, and lithium's [He] becomes "1s2".
TEST(Elements, FullConfigurationWritesOutTheCore) {
  EXPECT_EQ(FullElectronConfig(1), "1s1");
  EXPECT_EQ(FullElectronConfig(2), "1s2");
  EXPECT_EQ(FullElectronConfig(3), "1s2 2s1");
  EXPECT_EQ(FullElectronConfig(11), "1s2 2s2 2p6 3s1");
  // Palladium ends at 4d10 with no 5s, agreeing with its outer count of 0.
  EXPECT_EQ(FullElectronConfig(46), "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10");
  // The core is written in the table's filling order, so 4f14 follows 5p6 rather than 4d10.
  EXPECT_EQ(FullElectronConfig(87),
            "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6 7s1");
}

TEST(Elements, RadiiAndAverageWeightsExistExactlyWhereTheTableHasThem) {
  std::string with_radius, without_weight;
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    // A radius of 0 means "none", so only positive radii are listed.
    if (VDWRadius(z) > 0) with_radius += CElemSymb(z) + " ";
    // Exact comparison with 0.0 is used because a missing average weight is stored as zero.
    if (ChemAtWeight(z) == 0.0) without_weight += CElemSymb(z) + " ";
  }
  // The trailing blank comes from appending a blank after every symbol.
  EXPECT_EQ(with_radius, "H B C N O F Si P S Cl As Se Br Sb Te I ");
  EXPECT_EQ(without_weight, "Tc Pm Po At Rn Fr Ra Ac Pa Np Pu Am Cm Bk Cf Es Fm Md No Lr ");
  // Radii come back as the double nearest the tabulated value, so they print as tabulated.
  EXPECT_EQ(VDWRadius(8), 1.4);
  // EXPECT_EQ rather than EXPECT_DOUBLE_EQ: the returned double must equal the literal exactly.
  EXPECT_EQ(VDWRadius(14), 1.38);
  EXPECT_EQ(VDWRadius(15), 1.9);
}

// ---- nuclides ----

struct NuclideCase {
  // Names the test instance.
  const char* name;
  // z is the atomic number and a the mass number.
  std::int32_t z, a;
  double mass, abundance;  // u, percent; both 0 for a nuclide the table does not know
};

// The last five rows cover nuclides and elements absent from the table. INT_MAX for both z and a
// checks that a far index gives 0 instead of reading outside the table.
const NuclideCase kNuclideCases[] = {
    {"Protium", 1, 1, 1.007825032, 99.9885},
    {"Deuterium", 1, 2, 2.014101778, 0.0115},
    {"Tritium", 1, 3, 3.016049278, 0},  // made, not found: no abundance
    {"Carbon12", 6, 12, 12.0, 98.93},
    {"Carbon13", 6, 13, 13.00335484, 1.07},
    {"Oxygen18", 8, 18, 17.999161, 0.205},
    {"Chlorine37", 17, 37, 36.96590259, 24.22},
    {"Uranium235", 92, 235, 235.0439299, 0.72},
    {"Lawrencium262", 103, 262, 262.10963, 0},  // a mass number above a byte
    {"UnknownCarbon99", 6, 99, 0, 0},
    {"MassNumberZero", 6, 0, 0, 0},
    {"NoElement", 0, 1, 0, 0},
    {"NegativeZ", -1, 1, 0, 0},
    {"FarAboveTheTable", INT_MAX, INT_MAX, 0, 0},
};

class NuclideLookup : public testing::TestWithParam<NuclideCase> {};

TEST_P(NuclideLookup, GivesMassAndAbundance) {
  const NuclideCase& c = GetParam();
  // Exact equality: a known nuclide must give the tabulated literal unchanged, and an unknown one
  // exactly 0.
  EXPECT_EQ(IsotopeMass(c.z, c.a), c.mass);
  EXPECT_EQ(IsotopeAbundance(c.z, c.a), c.abundance);
}

INSTANTIATE_TEST_SUITE_P(Nuclides, NuclideLookup, testing::ValuesIn(kNuclideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The element table's reference isotope is a nuclide of the isotope table, of nearly the same mass (the
// element table gives a few made elements, such as Pa and No, about to their mass number only), and the
// natural abundances of each element add up to 100 percent: a column read into the wrong field, or rows of
// one element given to another, shows here.
TEST(Nuclides, AgreeWithTheElementTable) {
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z) {
    // The element table's nominal weight serves as the mass number of its reference isotope.
    const std::int32_t a = IntAtWeight(z);
    if (a > 255) continue;  // fermium to lawrencium: no reference mass number a formula entry can hold
    // For Fe, a = 56, so the nuclide mass of 56Fe must lie within 0.1 u of ExactAtWeight(26).
    EXPECT_NEAR(IsotopeMass(z, a), ExactAtWeight(z), 0.1) << CElemSymb(z) << a;
    double total = 0;
    // Summing over mass numbers 1..300 picks up every row the element has in the isotope table.
    for (std::int32_t m = 1; m <= 300; ++m) total += IsotopeAbundance(z, m);
    // Elements with no natural abundance at all, such as Tc, give a total of 0 and are skipped.
    if (total > 0) {
      EXPECT_NEAR(total, 100.0, 0.01) << CElemSymb(z);
    }
  }
}

// ---- CAS registry numbers ----

struct CheckCase {
  // number holds the digits without hyphens: 7732-18-5 is 7732185.
  std::int32_t number;
  bool valid;
};
// The CAS check digit is the sum of the other digits weighted 1, 2, 3 ... from the right, taken
// mod 10. For 7732185: 8·1 + 1·2 + 2·3 + 3·4 + 7·5 + 7·6 = 105, so the check digit is 5. For 5:
// nothing precedes the digit, the sum is 0 and 0 ≠ 5. For 2147483647 the weighted sum is 173,
// giving 3 ≠ 7.
const CheckCase kCheckCases[] = {{7732185, true}, {7732186, false}, {0, true},         {5, false},
                                 {58082, true},   {64175, true},    {2147483647, false}, {INT_MIN, false}};
class CasCheck : public testing::TestWithParam<CheckCase> {};
TEST_P(CasCheck, TestsTheCheckDigit) { EXPECT_EQ(CheckCASNr(GetParam().number), GetParam().valid); }
INSTANTIATE_TEST_SUITE_P(Cas, CasCheck, testing::ValuesIn(kCheckCases), [](const auto& info) {
  // Test names may not hold a minus sign, so 3000000000 is added in 64 bits: INT_MIN gives
  // "N852516352" and INT_MAX gives "N5147483647".
  return "N" + std::to_string(static_cast<std::int64_t>(info.param.number) + 3000000000LL);
});

TEST(Cas, FormatPadsAndPlacesBothHyphens) {
  // The last digit follows the second hyphen and the two before it follow the first hyphen; all
  // leading digits stay in the first field.
  EXPECT_EQ(FormatCASNr(7732185), "7732-18-5");
  EXPECT_EQ(FormatCASNr(0), "0-00-0");
  // Short numbers are zero-padded to at least four digits: 123 becomes 0-12-3.
  EXPECT_EQ(FormatCASNr(123), "0-12-3");
  EXPECT_EQ(FormatCASNr(58082), "58-08-2");
  EXPECT_EQ(FormatCASNr(7732186), "7732-18-6");  // no check digit test
  // INT_MAX is simply split as digits; a value too long for real CAS numbers is still formatted.
  EXPECT_EQ(FormatCASNr(INT_MAX), "2147483-64-7");
  // For a negative number the minus sign goes before the first field, and the digits are those of
  // its magnitude.
  EXPECT_EQ(FormatCASNr(INT_MIN), "-2147483-64-8");
}

struct ParseCase {
  // Names the test instance.
  const char* label;
  const char* text;
  bool result;
  std::int32_t number;  // after the call; kUntouched when it must keep its value
};
// A sentinel different from every expected number, so a call that does not write is told apart
// from one that writes.
constexpr std::int32_t kUntouched = 4242;
// The cases show the rules. Blanks may surround the text but not sit inside it. There must be
// exactly two hyphens, with two digits between them and one after the second. A wrong check digit
// still writes the number but returns false. An empty first field reads as 0 thousands. Leading
// zeros and a plus sign are accepted. Any value above INT_MAX is rejected untouched rather than
// wrapped.
const ParseCase kParseCases[] = {
    {"Water", "7732-18-5", true, 7732185},
    {"BlanksAround", "  7732-18-5 ", true, 7732185},
    {"OneHyphen", "7732-185", false, kUntouched},
    {"ThreeHyphens", "773-2-18-5", false, kUntouched},
    {"OneCharBetween", "7732-1-85", false, kUntouched},
    {"TwoCharsAfter", "7732-18-55", false, kUntouched},
    {"NothingAfter", "773218-5-", false, kUntouched},
    {"WrongCheckDigitWritesNumber", "7732-18-6", false, 7732186},
    {"EmptyFirstField", "-18-5", false, 185},
    {"EmptyFirstFieldValid", "-18-0", true, 180},
    {"LeadingZeros", "0000000000007732-18-5", true, 7732185},
    {"PlusSign", "+7732-18-5", true, 7732185},
    {"Letter", "77a2-18-5", false, kUntouched},
    {"InnerBlank", "7732 -18-5", false, kUntouched},
    {"LargestNumber", "2147483-64-7", false, INT_MAX},
    {"JustTooLarge", "2147483-64-8", false, kUntouched},
    // 4302699481 is 2^32 + 7732185: wrapped into 32 bits it would pass as water.
    {"WouldWrapIntoWater", "4302699-48-1", false, kUntouched},
    {"ManyDigits", "99999999999999999999-99-9", false, kUntouched},
    {"Empty", "", false, kUntouched},
    {"OneBlank", " ", false, kUntouched},
    {"Blanks", "   ", false, kUntouched},
    {"OnlyHyphens", "--", false, kUntouched},
};
class CasParse : public testing::TestWithParam<ParseCase> {};
TEST_P(CasParse, GivesResultAndNumber) {
  // Each call starts from the sentinel so that the case's kUntouched means "not written".
  std::int32_t number = kUntouched;
  EXPECT_EQ(ConvertStrToCASNr(GetParam().text, number), GetParam().result);
  EXPECT_EQ(number, GetParam().number);
}
// The labels are plain identifiers, so they serve as test names unchanged.
INSTANTIATE_TEST_SUITE_P(Cas, CasParse, testing::ValuesIn(kParseCases),
                         [](const auto& info) { return std::string(info.param.label); });

struct ParseNumberCase {
  const char* label;
  const char* text;
  // nullopt when the text is not read as a number at all.
  std::optional<std::int32_t> number;
  // Kept apart from number: a number can be read and still fail the check digit.
  bool check_digit_ok;
};
// Unlike ConvertStrToCASNr, ParseCASNr also takes a bare digit string with blanks around it. A
// sign is refused on the bare form ("+7732185"), and any value above INT_MAX gives no number in
// either form.
const ParseNumberCase kParseNumberCases[] = {
    {"Water", "7732-18-5", 7732185, true},
    {"BlanksAround", "  7732-18-5 ", 7732185, true},
    {"WrongCheckDigit", "7732-18-6", 7732186, false},
    {"EmptyFirstField", "-18-5", 185, false},
    {"DigitsAlone", "7732185", 7732185, true},
    {"DigitsAloneWrongCheckDigit", "7732186", 7732186, false},
    {"DigitsAloneBlanksAround", " 64175  ", 64175, true},
    {"DigitsAloneZero", "0", 0, true},
    {"DigitsAloneLargest", "2147483647", INT_MAX, false},
    {"DigitsAloneTooLarge", "2147483648", std::nullopt, false},
    // 4302699481 is 2^32 + 7732185: wrapped into 32 bits it would pass as water.
    {"DigitsAloneWouldWrapIntoWater", "4302699481", std::nullopt, false},
    {"TextFormTooLarge", "4302699-48-1", std::nullopt, false},
    {"DigitsAloneWithSign", "+7732185", std::nullopt, false},
    {"DigitsWithInnerBlank", "7732 185", std::nullopt, false},
    {"OneHyphen", "7732-185", std::nullopt, false},
    {"Letter", "77a2-18-5", std::nullopt, false},
    {"Empty", "", std::nullopt, false},
    {"Blanks", "   ", std::nullopt, false},
};
class CasParseNumber : public testing::TestWithParam<ParseNumberCase> {};
TEST_P(CasParseNumber, GivesNumberAndVerdictApart) {
  // One call gives both results, so no output argument has to be preset.
  const TCASNrParse r = ParseCASNr(GetParam().text);
  EXPECT_EQ(r.Number, GetParam().number);
  EXPECT_EQ(r.CheckDigitOk, GetParam().check_digit_ok);
}
INSTANTIATE_TEST_SUITE_P(Cas, CasParseNumber, testing::ValuesIn(kParseNumberCases),
                         [](const auto& info) { return std::string(info.param.label); });

// On every text form ConvertStrToCASNr reads, both agree: a written number is ParseCASNr's number, and the
// result is its verdict.
TEST(Cas, ParseAgreesWithConvertOnTextForms) {
  for (const ParseCase& c : kParseCases) {
    std::int32_t number = kUntouched;
    const bool ok = ConvertStrToCASNr(c.text, number);
    const TCASNrParse r = ParseCASNr(c.text);
    EXPECT_EQ(r.CheckDigitOk, ok) << c.label;
    // value_or(kUntouched) maps "no number" to the sentinel. A number left untouched by
    // ConvertStrToCASNr must therefore be nullopt here, and a written one must be the same value.
    EXPECT_EQ(r.Number.value_or(kUntouched), number) << c.label;
  }
}

TEST(Cas, FormattedValidNumbersParseBack) {
  // The list mixes numbers that pass and fail the check digit.
  for (std::int32_t n : {0, 64175, 58082, 7732185, 50000, 100, 1234567890}) {
    // Only numbers passing the check are round-tripped. For 50000 (5000-0) the sum is 5·4 = 20,
    // giving 0, so it is kept. For 100 (10-0) the sum is 1·2 = 2 ≠ 0, so it is skipped. For
    // 1234567890 the sum is 165 ≠ 0 mod 10, so it is skipped too.
    if (!CheckCASNr(n)) continue;
    std::int32_t back = -1;
    // FormatCASNr's padded text, e.g. "0-00-0" for 0, must be read back by ConvertStrToCASNr.
    EXPECT_TRUE(ConvertStrToCASNr(FormatCASNr(n), back)) << n;
    EXPECT_EQ(back, n);
  }
}

// ---- name compression ----

std::u32string code_points(const std::string& utf8) {
  // Turns packed output into code points, so a compression code counts as one character.
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte alone sets the length; the continuation bytes are not checked. This is meant
    // for well-formed text such as the packed names here.
    const int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // Each continuation byte adds 6 bits. Code 231 is 0xC3 0xA7: the lead gives 0x03, then (0x03
    // << 6) | 0x27 = 231.
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string code(int c) {  // a compression code as UTF-8
  // The two-byte UTF-8 form of c, valid for 128 ≤ c < 2048. For 139: 0xC0 | 2 = 0xC2 and 0x80 | 11
  // = 0x8B.
  return {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
}

TEST(Names, MethanolBecomesThreeCodes) {
  const std::string packed = CompressChemName("Methanol");
  // Three code points for eight letters, and nothing else is left over.
  EXPECT_EQ(code_points(packed), (std::u32string{231, 252, 253}));
  // The expansion is lower-case: case is dropped when compressing.
  EXPECT_EQ(DeCompressChemName(packed), "methanol");
}

TEST(Names, LongerFragmentsWin) {
  EXPECT_EQ(CompressChemName("methoxy"), code(130));  // not "meth" + "oxy"
  EXPECT_EQ(CompressChemName("methyl"), code(139));   // not "meth" + "yl"
  // After one fragment matches, matching starts again at the next letter, so the repeated word
  // gives the same code twice.
  EXPECT_EQ(CompressChemName("ethylethyl"), code(161) + code(161));
}

TEST(Names, CapitalsCompressLikeLowerCaseAndComeBackLowerCase) {
  EXPECT_EQ(CompressChemName("METHANOL"), CompressChemName("methanol"));
  // Digits and hyphens are kept as they are between the codes.
  EXPECT_EQ(DeCompressChemName(CompressChemName("2-Methyl-PROPAN-1-ol")), "2-methyl-propan-1-ol");
}

TEST(Names, TextWithoutFragmentsIsOnlyLowerCased) {
  // Characters that begin no fragment pass through, lower-cased only.
  EXPECT_EQ(CompressChemName("XYZ 123, (Q)"), "xyz 123, (q)");
  EXPECT_EQ(DeCompressChemName("xyz 123, (q)"), "xyz 123, (q)");
  EXPECT_EQ(CompressChemName(""), "");
  EXPECT_EQ(DeCompressChemName(""), "");
}

TEST(Names, RealNamesRoundTripShorter) {
  for (const std::string name : {"Acetylsalicylsaeure", "Tetrahydrofuran", "N,N-Dimethylformamid",
                                 "2,4,6-Trinitrotoluol", "Benzoesaeuremethylester", "Cyclohexanon",
                                 "1,2-Dichlorbenzol", "Phenylalanin"}) {
    const std::string packed = CompressChemName(name);
    // The names are ASCII, so name.size() counts their characters and compares with the number of
    // packed code points.
    EXPECT_LT(code_points(packed).size(), name.size()) << name;
    std::string lower = name;
    // Builds the expected expansion; std::tolower suffices because every name is ASCII.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return std::tolower(c); });
    EXPECT_EQ(DeCompressChemName(packed), lower);
  }
}

// The dictionary itself: 128 lower-case fragments of 2..7 letters, longest first, each compressing back to
// exactly its own code (which also proves no fragment is listed twice).
TEST(Names, EveryCodeExpandsToAFragmentThatCompressesBackToIt) {
  // 7 is the longest fragment allowed, so the first one may have any valid length.
  std::size_t previous_length = 7;
  // 128 through 255 are all 128 codes.
  for (int c = 128; c <= 255; ++c) {
    const std::string f = DeCompressChemName(code(c));
    // ASSERT stops at the first bad code, whose text would make the later checks meaningless.
    ASSERT_TRUE(lower_letters(f, 2, 7)) << c << ": " << f;
    // Lengths must not grow from one code to the next: the longest fragments come first.
    EXPECT_LE(f.size(), previous_length) << c;
    previous_length = f.size();
    // A fragment compressed alone must give its own code, not a longer match or a split into
    // shorter ones.
    EXPECT_EQ(CompressChemName(f), code(c)) << f;
  }
  EXPECT_EQ(DeCompressChemName(code(128)), "benzoyl");
  EXPECT_EQ(DeCompressChemName(code(255)), "in");
}

struct DecompressCase {
  const char* label;
  std::string text;
  std::string expanded;
};
const DecompressCase kDecompressCases[] = {
    // A letter with a diacritic lies in the code range and is read as a code (233 = "fruc").
    {"DiacriticIsTakenAsCode", "caf\xC3\xA9", "caffruc"},
    // Characters above U+00FF are no codes and stay as they are, next to real codes.
    {"GreekLetterKept", "\xCE\xB1-" + code(139), "\xCE\xB1-methyl"},
    {"EuroSignKept", "\xE2\x82\xAC" + code(255), "\xE2\x82\xAC" "in"},
    {"AstralKept", "\xF0\x9F\x98\x80" "x", "\xF0\x9F\x98\x80" "x"},
    {"MaxCodePointKept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    // Bytes that are not valid UTF-8 are no characters at all, let alone codes: kept byte for byte.
    {"LoneContinuationByteKept", "a\x80" "b", "a\x80" "b"},
    {"InvalidBytesKept", "\xFF\xFE" + code(249), "\xFF\xFE" "yl"},
    {"TruncatedSequenceKept", "ab\xC3", "ab\xC3"},
    {"OverlongFormKept", "\xC1\x81", "\xC1\x81"},
    {"SurrogateKept", "\xED\xA0\x80", "\xED\xA0\x80"},
};
class Decompress : public testing::TestWithParam<DecompressCase> {};
// Only U+0080..U+00FF characters from valid UTF-8 are expanded; everything else is copied through.
TEST_P(Decompress, ExpandsOnlyCodes) { EXPECT_EQ(DeCompressChemName(GetParam().text), GetParam().expanded); }
INSTANTIATE_TEST_SUITE_P(Names, Decompress, testing::ValuesIn(kDecompressCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Names, CompressKeepsCharactersOutsideTheFragments) {
  EXPECT_EQ(CompressChemName("\xCE\xB1-Methyl"), "\xCE\xB1-" + code(139));
  // The invalid bytes 0xFF and 0x80 stay in place around the "ol" between them, which becomes code
  // 253.
  EXPECT_EQ(CompressChemName("\xFF" "ol\x80"), "\xFF" + code(253) + "\x80");
}

// ---- EDX lines ----

struct ElementLinesCase {
  std::int32_t z;
  // The number of lines the element has, or -1 when it has none or z is outside the table.
  std::int32_t count;
  // The K, L and M line energies in keV, each 0 when absent.
  double k, l, m;
};
// Copper has K and L lines. Lithium has none and gives -1, though it lies in the element table. Z
// 45 has only an L line, and beryllium only a K line. Z 93 gives -1, so the line table ends at
// uranium.
const ElementLinesCase kElementLines[] = {
    {29, 2, 8.04, 0.93, 0},  {3, -1, 0, 0, 0},     {45, 1, 0, 2.696, 0},  {4, 1, 0.11, 0, 0},
    {49, 2, 0, 3.286, 0.368}, {92, 2, 0, 13.612, 3.164}, {93, -1, 0, 0, 0}, {0, -1, 0, 0, 0},
    {INT_MIN, -1, 0, 0, 0},
};
class EdxElement : public testing::TestWithParam<ElementLinesCase> {};
TEST_P(EdxElement, GivesLinesAndCount) {
  const auto& c = GetParam();
  double k = 9.9, l = 9.9, m = 9.9;  // stale values must be overwritten
  // The count must match even when every output is overwritten with 0, as for lithium.
  EXPECT_EQ(GetEDXLines(c.z, k, l, m), c.count);
  EXPECT_EQ(k, c.k);
  EXPECT_EQ(l, c.l);
  EXPECT_EQ(m, c.m);
}
INSTANTIATE_TEST_SUITE_P(Edx, EdxElement, testing::ValuesIn(kElementLines), [](const auto& info) {
  // The same 64-bit offset as the CAS names keeps INT_MIN's instance name free of a minus sign.
  return "Z" + std::to_string(static_cast<std::int64_t>(info.param.z) + 3000000000LL);
});

struct WindowCase {
  const char* label;
  double low, high;
  std::vector<double> energies;
  // The element of each line, in the same order as energies.
  std::vector<std::int32_t> atoms;
};
// Both bounds are inclusive: a window of 8.04 to 8.04 still finds copper's K line. A reversed
// window, or one with a NaN bound that fails every comparison, finds nothing. A low bound below 0
// does not pick up the zeros of missing lines.
const WindowCase kWindows[] = {
    {"IronK", 6.39, 6.41, {6.398}, {26}},
    {"BoundsInclusive", 8.04, 8.04, {8.04}, {29}},
    {"NothingThere", 100, 200, {}, {}},
    {"ReversedBounds", 5, 1, {}, {}},
    {"NegativeLowBoundSkipsMissingLines", -1, 0.2, {0.11, 0.183}, {4, 5}},
    // Collected by atomic number (N, Sc, In), returned by energy with the atomic numbers kept beside them.
    {"SortedWithTheirElements", 0.3, 0.45, {0.368, 0.392, 0.395}, {49, 7, 21}},
    {"NaNBound", std::numeric_limits<double>::quiet_NaN(), 100, {}, {}},
};
class EdxWindow : public testing::TestWithParam<WindowCase> {};
TEST_P(EdxWindow, FindsSortedLines) {
  const auto& c = GetParam();
  TDoubleArray energies{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // stale content must go
  // Stale elements here must also be cleared, not just overwritten.
  TIntArray atoms{1, 2, 3};
  // The return value is the number of lines found, equal to the sizes of both arrays.
  EXPECT_EQ(GetEDXLines(c.low, c.high, energies, atoms), static_cast<std::int32_t>(c.energies.size()));
  EXPECT_EQ(energies, c.energies);
  EXPECT_EQ(atoms, c.atoms);
}
INSTANTIATE_TEST_SUITE_P(Edx, EdxWindow, testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Edx, WholeTableHas147LinesInEnergyOrderEachWithItsElement) {
  TDoubleArray energies;
  TIntArray atoms;
  const double inf = std::numeric_limits<double>::infinity();
  // Infinite bounds take in every line of the table.
  ASSERT_EQ(GetEDXLines(-inf, inf, energies, atoms), 147);
  ASSERT_EQ(atoms.size(), 147u);
  // The lines come back in ascending energy regardless of the order of elements.
  EXPECT_TRUE(std::is_sorted(energies.begin(), energies.end()));
  int per_element_total = 0;
  // 4..92 is the range that has lines, beryllium through uranium. An element in it without lines
  // would answer -1 and lower the sum.
  for (std::int32_t z = 4; z <= 92; ++z) {
    double k, l, m;
    per_element_total += GetEDXLines(z, k, l, m);
  }
  EXPECT_EQ(per_element_total, 147);
  for (std::size_t i = 0; i < energies.size(); ++i) {
    double k, l, m;
    ASSERT_GE(GetEDXLines(atoms[i], k, l, m), 1);
    // Exact comparison works because both answers come from the same stored values.
    EXPECT_TRUE(energies[i] == k || energies[i] == l || energies[i] == m)
        << energies[i] << " keV is no line of Z " << atoms[i];
  }
  // The lowest line is beryllium's K at 0.11 keV.
  EXPECT_EQ(energies.front(), 0.11);
  EXPECT_EQ(atoms.front(), 4);
  // The highest line in the table is 19.233 keV, from Z 44.
  EXPECT_EQ(energies.back(), 19.233);
  EXPECT_EQ(atoms.back(), 44);
}

}  // namespace
