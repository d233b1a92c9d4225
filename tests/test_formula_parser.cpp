// Formula control: the tokenizer, the parsers with and without groups, the entry accessors, the text output,
// comparison, masses and copying between controls.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cform/QEN_cform.h"

using namespace qen;

namespace {

using Entries = std::vector<std::array<int, 3>>;  // atomic number, mass number, count

// Indices run from 1 to NumAtoms, so the entries come out in the control's own order, one triple
// per entry.
Entries entries(const TMolForm& f) {
  Entries e;
  for (int k = 1; k <= f.NumAtoms(); ++k) e.push_back({f.GetAtNum(k), f.GetAtWgt(k), f.GetAtCnt(k)});
  return e;
}

// The same list read from a bare record: FLeng gives the length and the AtNum, AtWgt and AtCnt
// arrays are read from index 1, as the control's accessors are.
Entries record_entries(const TFormulaRec& f) {
  Entries e;
  for (int k = 1; k <= f.FLeng; ++k) e.push_back({f.AtNum[k], f.AtWgt[k], f.AtCnt[k]});
  return e;
}

// Turns a list such as water into "(1,1,2)(8,16,1)" so that a failed check prints both lists
// whole; comparing the strings also compares the order of the entries.
std::string show(const Entries& e) {
  std::string s;
  for (auto [z, w, c] : e) s += "(" + std::to_string(z) + "," + std::to_string(w) + "," + std::to_string(c) + ")";
  return s;
}

// One text to read, the entries it must give, and where and why the reading stopped.
struct ParseCase {
  const char* name;
  const char* text;
  Entries expected;
  int stop_pos;  // 0: the whole text was read
  // prComplete when the text was read to its end; otherwise the kind of stop at stop_pos.
  TParseResult stop_reason;
};

// Stop positions count from 1 at the start of the part that could not be read. For example,
// "C2H5OH" stops at 5, the "O", because "OH" is taken as one two-letter symbol and none is known.
// "CO" is read as cobalt and "NO" as nobelium for the same reason.
const ParseCase kGroupCases[] = {
    {"Water", "H2O", {{1, 1, 2}, {8, 16, 1}}, 0, prComplete},
    {"Glucose", "C6H12O6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}, 0, prComplete},
    {"LowerCase", "c6 h12 o6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}, 0, prComplete},
    {"EthanolStopsAtOH", "C2H5OH", {{6, 12, 2}, {1, 1, 5}}, 5, prUnknownSymbol},
    {"MethaneReadsCH", "CH4", {}, 1, prUnknownSymbol},
    {"MethaneWithBlank", "C H4", {{6, 12, 1}, {1, 1, 4}}, 0, prComplete},
    {"MethaneWithComma", "C,H4", {{6, 12, 1}, {1, 1, 4}}, 0, prComplete},
    {"CarbonThirteen", "13C2", {{6, 13, 2}}, 0, prComplete},
    {"IsotopeThenBlank", "13 C", {{6, 13, 1}}, 0, prComplete},
    {"CountAfterBlank", "C 6", {{6, 12, 6}}, 0, prComplete},
    {"HeavyWater", "D2O", {{1, 2, 2}, {8, 16, 1}}, 0, prComplete},
    {"TwoHIsDeuterium", "2H2 O", {{1, 2, 2}, {8, 16, 1}}, 0, prComplete},
    {"CountZeroIsOne", "C0", {{6, 12, 1}}, 0, prComplete},
    {"OutputFormParsesBack", "1H2 16O ", {{1, 1, 2}, {8, 16, 1}}, 0, prComplete},
    {"CobaltNotCO2", "CO2", {{27, 59, 2}}, 0, prComplete},
    {"NobeliumFits", "NO", {{102, 255, 1}}, 0, prComplete},
    {"EntriesNotMerged", "C2 H6 C1", {{6, 12, 2}, {1, 1, 6}, {6, 12, 1}}, 0, prComplete},
    {"SignsAreSkipped", "N H4+", {{7, 14, 1}, {1, 1, 4}}, 0, prComplete},
    {"Empty", "", {}, 0, prComplete},
    {"BlanksOnly", "   ", {}, 0, prComplete},
    // Groups.
    {"HydroxideGroup", "Ca(O1H1)2", {{20, 40, 1}, {8, 16, 2}, {1, 1, 2}}, 0, prComplete},
    {"HydroxideGroupBlank", "Ca(O H)2", {{20, 40, 1}, {8, 16, 2}, {1, 1, 2}}, 0, prComplete},
    {"BlankBeforeBracket", "Mg3 (P O4)2", {{12, 24, 3}, {15, 31, 2}, {8, 16, 8}}, 0, prComplete},
    {"GroupWithoutMultiplier", "Ca(O H)", {{20, 40, 1}, {8, 16, 1}, {1, 1, 1}}, 0, prComplete},
    {"GroupWithMultiplierZero", "Ca(O H)0", {{20, 40, 1}, {8, 16, 1}, {1, 1, 1}}, 0, prComplete},
    {"GroupThenMore", "(C H3)2 O", {{6, 12, 2}, {1, 1, 6}, {8, 16, 1}}, 0, prComplete},
    {"UnclosedGroup", "Ca(O H", {{20, 40, 1}, {8, 16, 1}, {1, 1, 1}}, 0, prComplete},
    // An opening bracket takes the multiplier of the first closing bracket after it; groups do not nest.
    {"NestedGroupInside", "((C H)2 O)3", {{6, 12, 2}, {1, 1, 2}, {8, 16, 1}}, 0, prComplete},
    {"NestedGroupAfter", "(C (O H)2)3", {{6, 12, 2}, {8, 16, 2}, {1, 1, 2}}, 0, prComplete},
    {"StrayClosingBracket", "H2O)3 N", {{1, 1, 2}, {8, 16, 1}, {7, 14, 1}}, 0, prComplete},
    // Values that do not fit a byte end the parse instead of wrapping into another formula.
    {"CountAbove255", "C256 H514", {}, 1, prTooLarge},
    {"SecondCountAbove255", "C6 H300", {{6, 12, 6}}, 4, prTooLarge},
    {"GroupProductAbove255", "C6 (O3)100", {{6, 12, 6}}, 5, prTooLarge},
    {"MassNumberAbove255", "H2 300C", {{1, 1, 2}}, 4, prTooLarge},
    {"FermiumMassNumber257", "Fm", {}, 1, prTooLarge},
    {"LawrenciumMassNumber256", "Lr", {}, 1, prTooLarge},
    {"FermiumWithMassNumber", "253Fm", {{100, 253, 1}}, 0, prComplete},
    {"EndlessDigits", "C99999999999999999999", {}, 1, prTooLarge},
    {"StrayDigit", "13 5C", {}, 1, prNoSymbol},
    // Isotopes in square brackets, as formulas with isotopes are written.
    {"BracketedIsotope", "[13C]C5 H12", {{6, 13, 1}, {6, 12, 5}, {1, 1, 12}}, 0, prComplete},
    {"BracketedIsotopeWithCount", "[13C]2 H6", {{6, 13, 2}, {1, 1, 6}}, 0, prComplete},
    {"BracketAfterSymbolStartsNextPart", "C2 H4 O[18O]", {{6, 12, 2}, {1, 1, 4}, {8, 16, 1}, {8, 18, 1}}, 0,
     prComplete},
    {"BracketAfterCountStartsNextPart", "C[2H]Cl3", {{6, 12, 1}, {1, 2, 1}, {17, 35, 3}}, 0, prComplete},
    // The 21st part has no entry left.
    {"TwentyOneParts", "H C N O S P F Cl Br I B Si Na K Mg Ca Fe Cu Zn Ag Au", {}, 0, prTooManyParts},
};

// Runs each group case through the control and through the free parser.
class ScanMolFormulaCases : public testing::TestWithParam<ParseCase> {};

// SetMolFormula reads with groups, so both readings must agree on entries, stop position and
// reason.
TEST_P(ScanMolFormulaCases, GivesEntriesAndStop) {
  const ParseCase& c = GetParam();
  TMolForm f(nullptr);
  f.SetMolFormula(c.text);
  Entries expected = c.expected;
  int stop_pos = c.stop_pos;
  // The table cannot spell out twenty entries, so they are taken from a control that reads the
  // first twenty symbols. The stop is at "Au": find gives its 0-based offset, and adding 1 turns
  // it into the parser's 1-based position.
  if (c.stop_reason == prTooManyParts) {  // the first 20 symbols, then a stop at "Au"
    TMolForm ref(nullptr);
    ref.SetMolFormula("H C N O S P F Cl Br I B Si Na K Mg Ca Fe Cu Zn Ag");
    expected = entries(ref);
    ASSERT_EQ(expected.size(), 20u);
    stop_pos = static_cast<int>(std::string_view(c.text).find("Au")) + 1;
  }
  EXPECT_EQ(show(entries(f)), show(expected));
  EXPECT_EQ(f.ParseStopPos(), stop_pos);
  EXPECT_EQ(f.ParseStopReason(), c.stop_reason);
  // The same reading without a control.
  const TFormulaParse parsed = ParseFormula(c.text);
  // The free parser's record must hold the same entries as the control.
  EXPECT_EQ(show(record_entries(parsed.Formula)), show(expected));
  EXPECT_EQ(parsed.StopPos, stop_pos);
  EXPECT_EQ(parsed.StopReason, c.stop_reason);
}

// Each case is named after its name field so that a failure names the formula.
INSTANTIATE_TEST_SUITE_P(Formula, ScanMolFormulaCases, testing::ValuesIn(kGroupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without groups a bracket is no symbol, so reading stops on it. "Ca(O1H1)2" keeps only Ca and
// stops at 3, the "(".
const ParseCase kPlainCases[] = {
    {"Glucose", "C6H12O6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}, 0, prComplete},
    {"BracketEndsReading", "Ca(O1H1)2", {{20, 40, 1}}, 3, prNoSymbol},
    {"BlankThenBracket", "Mg3 (P O4)2", {{12, 24, 3}}, 5, prNoSymbol},
    {"UnknownSymbol", "C2H5OH", {{6, 12, 2}, {1, 1, 5}}, 5, prUnknownSymbol},
    {"CountAbove255", "C6 H256", {{6, 12, 6}}, 4, prTooLarge},
};

// Runs each plain case through ReadFromString and through ParseFormula without groups.
class ReadFromStringCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ReadFromStringCases, GivesEntriesAndStop) {
  const ParseCase& c = GetParam();
  TMolForm f(nullptr);
  // Reads without groups, unlike SetMolFormula.
  f.ReadFromString(c.text);
  EXPECT_EQ(show(entries(f)), show(c.expected));
  EXPECT_EQ(f.ParseStopPos(), c.stop_pos);
  EXPECT_EQ(f.ParseStopReason(), c.stop_reason);
  // The second argument false selects the same plain reading as ReadFromString.
  const TFormulaParse parsed = ParseFormula(c.text, false);
  EXPECT_EQ(show(record_entries(parsed.Formula)), show(c.expected));
  EXPECT_EQ(parsed.StopPos, c.stop_pos);
  EXPECT_EQ(parsed.StopReason, c.stop_reason);
}

// Names each plain case after its name field.
INSTANTIATE_TEST_SUITE_P(Formula, ReadFromStringCases, testing::ValuesIn(kPlainCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No parser looks at the characters after the end of its text, even when memory there holds a multiplier or
// a count: the views below end just before "2".
TEST(FormulaParser, ManyOpeningBracketsShareOneClosingBracket) {
  // A new control holds H2 O, so the checks below see only what this text left.
  TMolForm f(nullptr);
  f.SetVisible(false);
  // Every one of the 131000 opening brackets takes the "2" of the one closing bracket, and no
  // bracket adds an entry of its own. So C is counted 2 and not 2 raised to each level. The last
  // "(O" has no closing bracket and counts once.
  f.SetMolFormula(std::string(131000, '(') + "C)2 (O");
  // Brackets add no entries: only C and O are there.
  ASSERT_EQ(f.NumAtoms(), 2);
  EXPECT_EQ(f.GetAtCnt(1), 2);
  EXPECT_EQ(f.GetAtCnt(2), 1);  // no closing bracket after it: counts once
  // 0: the whole text, all brackets included, was read.
  EXPECT_EQ(f.ParseStopPos(), 0);
}

// Each view below ends before characters that would change the result if they were read.
TEST(FormulaParser, NeverReadsPastTheEnd) {
  const std::string buffer = "Ca(O H)2";
  TMolForm f(nullptr);
  // The view is "Ca(O H" without ")2", so the group is unclosed and counts once although ")2"
  // follows in memory.
  f.ScanMolFormula(std::string_view(buffer).substr(0, 7));
  EXPECT_EQ(show(entries(f)), show({{20, 40, 1}, {8, 16, 1}, {1, 1, 1}}));

  const std::string counts = "C12";
  std::int32_t pos = 1, z = 0, w = 0, n = 0;
  // The view is "C1" of "C12": the count is 1, not 12, and the position is left at 3, one past the
  // view's last character.
  ASSERT_TRUE(f.ScanNextFormPart(std::string_view(counts).substr(0, 2), pos, z, w, n));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pos, 3);
}

// One step of the tokenizer: from a start position to the part it reads and the position it leaves.
struct TokenCase {
  // Names the case in the test output.
  const char* name;
  const char* text;
  // The 1-based position the step starts from.
  std::int32_t start;
  bool read;                    // a part was read
  std::array<std::int32_t, 4> after;  // atomic number, mass number, count, position afterwards
};

// "13C1 H4" from 1 reads 13C1 and stops on the blank at 5. From 5 it skips the blank, reads H4 and
// stops at 8, one past the end. From 8 there is nothing left. A start of 0 reads as from 1. A
// start far past the end reads nothing and leaves the position as it was.
const TokenCase kTokenCases[] = {
    {"StandsOnTheBlank", "13C1 H4", 1, true, {6, 13, 1, 5}},
    {"OnePastTheEnd", "13C1 H4", 5, true, {1, 1, 4, 8}},
    {"NothingAfterTheEnd", "13C1 H4", 8, false, {0, 0, 0, 8}},
    // A letter that ends a part is the first letter of the next one; a bracket stays for the caller.
    {"LetterStartsTheNextPart", "C6H6", 1, true, {6, 12, 6, 3}},
    {"BracketStaysForTheCaller", "Ca(OH)2", 1, true, {20, 40, 1, 3}},
    {"UnknownSymbol", "Xx2", 1, false, {0, 0, 0, 1}},
    {"PositionBeforeTheText", "N2", 0, true, {7, 14, 2, 3}},
    {"PositionFarPastTheEnd", "N2", 1000, false, {0, 0, 0, 1000}},
};

// Runs one tokenizer step for each case.
class TokenizerStep : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenizerStep, ReadsOnePartAndLeavesPositionOnTheEndingCharacter) {
  const TokenCase& c = GetParam();
  const TMolForm f(nullptr);
  // Outputs start at -1 so that every value the step writes is seen.
  std::int32_t pos = c.start, z = -1, w = -1, n = -1;
  EXPECT_EQ(f.ScanNextFormPart(c.text, pos, z, w, n), c.read);
  if (c.read) {
    // A read part gives its atomic number, mass number, count and the position after it all at
    // once.
    EXPECT_EQ((std::array{z, w, n, pos}), c.after);
  } else {
    // A failed step still sets the atomic number to 0, so a caller can tell that no part came
    // back.
    EXPECT_EQ(z, 0);
  }
}

// Names each step after its case.
INSTANTIATE_TEST_SUITE_P(Formula, TokenizerStep, testing::ValuesIn(kTokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A new control shows water, 120 wide, centred, with labelled isotopes only, deuterium as D, drawn
// on the button face colour in black.
TEST(FormulaParser, DefaultsAndClear) {
  TMolForm f(nullptr);
  EXPECT_EQ(show(entries(f)), show({{1, 1, 2}, {8, 16, 1}}));
  EXPECT_EQ(f.Width(), 120);
  // Mode 0 writes symbols and counts without mass numbers, each entry followed by one blank.
  EXPECT_EQ(f.AsString(0), "H2 O ");
  EXPECT_EQ(f.Alignment(), taCenter);
  EXPECT_EQ(f.IsotopeVis(), ivSpecial);
  EXPECT_TRUE(f.UseDeuterium());
  EXPECT_FALSE(f.ShowAsText());
  EXPECT_FALSE(f.Transparent());
  EXPECT_EQ(f.ColorBkg(), clBtnFace);
  EXPECT_EQ(f.ColorTxt(), clBlack);

  // Clear empties the list and also zeroes the entries, which shows once the length is set again.
  f.Clear();
  EXPECT_EQ(f.NumAtoms(), 0);
  EXPECT_EQ(f.AsString(1), "");
  f.SetNumAtoms(2);  // the entries themselves were zeroed
  EXPECT_EQ(show(entries(f)), show({{0, 0, 0}, {0, 0, 0}}));
}

// Every setter ignores values outside its range and leaves the entry as it was.
TEST(FormulaParser, AccessorsKeepTheirRanges) {
  TMolForm f(nullptr);  // H2 O
  // Lengths run from 1 to 20: 0 and 21 are both ignored and the length stays 2.
  f.SetNumAtoms(0);
  f.SetNumAtoms(21);
  EXPECT_EQ(f.NumAtoms(), 2);
  // Atomic numbers 104 and 0 are refused; setting entry 3 is refused because the list has only 2
  // entries.
  f.SetAtNum(1, 104);
  f.SetAtNum(1, 0);
  f.SetAtNum(3, 6);
  EXPECT_EQ(f.GetAtNum(1), 1);
  EXPECT_EQ(f.GetAtCnt(3), 0);
  // Index 0 and indexes past the end read as 0.
  EXPECT_EQ(f.GetAtNum(0), 0);

  // Values above a byte would become other values (257 -> 1): they are ignored, as are negative ones.
  f.SetAtCnt(1, 256);
  // A negative count is ignored like one above 255.
  f.SetAtCnt(1, -1);
  // A mass number of 257 would be stored as 1; it is ignored instead.
  f.SetAtWgt(2, 257);
  EXPECT_EQ(show(entries(f)), show({{1, 1, 2}, {8, 16, 1}}));
  // 255 is the largest accepted value, and a count of 0 is accepted.
  f.SetAtCnt(1, 255);
  f.SetAtWgt(2, 18);
  f.SetAtCnt(2, 0);
  EXPECT_EQ(show(entries(f)), show({{1, 1, 255}, {8, 18, 0}}));

  // NumAtoms only moves the end of the list; entries beyond it keep their values.
  f.SetNumAtoms(1);
  // An entry past the current length reads as 0 although its value is kept.
  EXPECT_EQ(f.GetAtWgt(2), 0);
  f.SetNumAtoms(2);
  // Growing the list again brings back the kept mass number 18.
  EXPECT_EQ(f.GetAtWgt(2), 18);
}

// ---- text ----

struct TextCase {
  // Names the case in the test output.
  const char* name;
  const char* formula;
  // Mode 0 writes symbols and counts only, so "13C1 C5 H12" becomes "C C5 H12 " and the label is
  // lost.
  const char* mode0;
  // Mode 1 writes every mass number, and the text reads back into the same entries.
  const char* mode1;
};

// In mode 1 the count 1 of C is kept only when another entry follows it; the last entry drops it.
const TextCase kTextCases[] = {
    {"Water", "H2O", "H2 O ", "1H2 16O "},
    {"Glucose", "C6H12O6", "C6 H12 O6 ", "12C6 1H12 16O6 "},
    // With mass numbers a count of 1 is written before a further entry: "12C 16O2" would read as C16 O2.
    {"CountOneOmitted", "C1 O2", "C O2 ", "12C1 16O2 "},
    {"CountOneLast", "O2 C1", "O2 C ", "16O2 12C "},
    {"HeavyWater", "D2O", "D2 O ", "2D2 16O "},
    {"Isotopes", "13C1 C5 H12", "C C5 H12 ", "13C1 12C5 1H12 "},
    {"Empty", "", "", ""},
};

// Writes each case in both modes and reads mode 1 back.
class FormulaAsString : public testing::TestWithParam<TextCase> {};

TEST_P(FormulaAsString, WritesBothModesAndParsesBack) {
  const TextCase& c = GetParam();
  TMolForm f(nullptr);
  f.SetMolFormula(c.formula);
  EXPECT_EQ(f.AsString(0), c.mode0);
  EXPECT_EQ(f.AsString(1), c.mode1);
  // MolFormula gives the same text as mode 1.
  EXPECT_EQ(f.MolFormula(), c.mode1);
  // 257 is taken modulo 256, so it means mode 1.
  EXPECT_EQ(f.AsString(257), c.mode1);  // the mode is a byte

  // Reading mode 1 back must give every entry again, mass numbers included.
  TMolForm back(nullptr);
  back.SetMolFormula(f.MolFormula());
  EXPECT_EQ(show(entries(back)), show(entries(f)));
}

// Names each text case after its name field.
INSTANTIATE_TEST_SUITE_P(Formula, FormulaAsString, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A count of 0 writes no symbol for H, but the blank after that entry is still written, giving " O
// ".
TEST(FormulaAsString, EntryWithoutTextStillGetsItsBlank) {
  TMolForm f(nullptr);
  f.SetMolFormula("H2O");
  f.SetAtCnt(1, 0);
  EXPECT_EQ(f.AsString(0), " O ");
}

// The free text functions: one formula record, written in each style.
struct StyleCase {
  // Names the case in the test output.
  const char* name;
  // Read with SetMolFormula and copied out into a bare record.
  const char* formula;
  const char* none;     // ivNone
  const char* special;  // ivSpecial
  const char* always;   // ivAlways
  const char* compact;  // ivSpecial, hydrogen 2 as "2H", no separator
};

// ivSpecial writes a mass number only for a labelled isotope, such as 13C or 235U, and ivAlways
// writes every mass number. "Compact" passes false for the third argument, so deuterium is written
// "2H", and an empty separator.
const StyleCase kStyleCases[] = {
    {"Glucose", "C6H12O6", "C6 H12 O6", "C6 H12 O6", "12C6 1H12 16O6", "C6H12O6"},
    {"HeavyWater", "D2O", "D2 O", "D2 O", "2D2 16O", "2H2O"},
    {"Isotopes", "13C1 C5 H12", "C C5 H12", "13C C5 H12", "13C1 12C5 1H12", "13CC5H12"},
    {"CountOneBeforeMore", "C1 O2", "C O2", "C O2", "12C1 16O2", "CO2"},
    {"CountOneLast", "O2 C1", "O2 C", "O2 C", "16O2 12C", "O2C"},
    {"HeavyUranium", "235U 1H", "U H", "235U H", "235U1 1H", "235UH"},
    {"Empty", "", "", "", "", ""},
};

// Writes each style from one record and reads the ivAlways form back.
class FormulaTextStyles : public testing::TestWithParam<StyleCase> {};

TEST_P(FormulaTextStyles, WritesEachStyleAndTheFullFormReadsBack) {
  const StyleCase& c = GetParam();
  TMolForm f(nullptr);
  f.SetMolFormula(c.formula);
  // The free text functions work on a bare copy of the control's entries.
  const TFormulaRec rec = f.AsFormulaRec();
  EXPECT_EQ(FormulaText(rec, ivNone), c.none);
  EXPECT_EQ(FormulaText(rec), c.special);
  EXPECT_EQ(FormulaText(rec, ivAlways), c.always);
  // The arguments after the style are whether deuterium is written D, and the separator between
  // entries.
  EXPECT_EQ(FormulaText(rec, ivSpecial, false, ""), c.compact);

  // Only the ivAlways text keeps every mass number, so only it must read back into the same
  // entries.
  TMolForm back(nullptr);
  back.SetMolFormula(c.always);
  EXPECT_EQ(show(entries(back)), show(entries(f)));
}

INSTANTIATE_TEST_SUITE_P(Formula, FormulaTextStyles, testing::ValuesIn(kStyleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The record is filled by hand, so entries the control's setters would refuse can be put in.
TEST(FormulaTextStyles, EntriesThatWriteNothingLeaveNoTrace) {
  TFormulaRec rec;
  // FLeng is raised first because entries are stored from index 1.
  auto add = [&](int z, int w, int c) {
    ++rec.FLeng;
    rec.AtNum[rec.FLeng] = static_cast<std::uint8_t>(z);
    rec.AtWgt[rec.FLeng] = static_cast<std::uint8_t>(w);
    rec.AtCnt[rec.FLeng] = static_cast<std::uint8_t>(c);
  };
  add(6, 12, 1);
  add(1, 1, 0);     // count 0
  add(0, 0, 3);     // no element
  add(104, 0, 1);   // no element either
  add(8, 16, 2);
  add(7, 14, 0);
  // Entries with count 0 or no known element write nothing. C keeps no count because its count is
  // 1.
  EXPECT_EQ(FormulaText(rec, ivNone), "C O2");
  EXPECT_EQ(FormulaText(rec, ivAlways), "12C1 16O2");  // the pending count goes before the next written entry
  // The separator goes only between entries that write text, so no ", " is left behind by the
  // skipped ones.
  EXPECT_EQ(FormulaText(rec, ivSpecial, true, ", "), "C, O2");
  rec.FLeng = 2;
  EXPECT_EQ(FormulaText(rec, ivAlways), "12C");  // nothing written follows: no count of 1
  rec.FLeng = 0;
  // An empty record writes empty text.
  EXPECT_EQ(FormulaText(rec, ivAlways), "");
}

// Passing false writes deuterium as hydrogen with mass number 2 wherever the style shows mass
// numbers.
TEST(FormulaTextStyles, DeuteriumAsHydrogenWhenAsked) {
  TMolForm f(nullptr);
  f.SetMolFormula("D2O");
  const TFormulaRec rec = f.AsFormulaRec();
  // ivNone shows no mass number, so deuterium becomes plain H.
  EXPECT_EQ(FormulaText(rec, ivNone, false), "H2 O");
  EXPECT_EQ(FormulaText(rec, ivSpecial, false), "2H2 O");
  EXPECT_EQ(FormulaText(rec, ivAlways, false), "2H2 16O");
  // With the D letter allowed, ivSpecial writes "D" and ivAlways adds its mass number, "2D".
  EXPECT_EQ(FormulaEntryText(1, 2, 1, ivSpecial, true), "D");
  EXPECT_EQ(FormulaEntryText(1, 2, 1, ivAlways, true), "2D");
  EXPECT_EQ(FormulaEntryText(1, 3, 1, ivSpecial, true), "3H");  // tritium has no letter of its own here
}

// ---- formulas as chemists write them ----

// ReadFormulaText: symbols in their written case; text not written that way is read as the control reads it.
const ParseCase kWrittenCases[] = {
    {"Methane", "CH4", {{6, 12, 1}, {1, 1, 4}}, 0, prComplete},
    {"CarbonDioxideNotCobalt", "CO2", {{6, 12, 1}, {8, 16, 2}}, 0, prComplete},
    {"NitricOxideNotNobelium", "NO", {{7, 14, 1}, {8, 16, 1}}, 0, prComplete},
    {"CobaltWrittenAsCobalt", "Co2", {{27, 59, 2}}, 0, prComplete},
    {"ChloroformD", "CDCl3", {{6, 12, 1}, {1, 2, 1}, {17, 35, 3}}, 0, prComplete},
    {"TritiatedWater", "T2O", {{1, 3, 2}, {8, 16, 1}}, 0, prComplete},
    {"BracketedCarbon13", "[13C]C5H12", {{6, 13, 1}, {6, 12, 5}, {1, 1, 12}}, 0, prComplete},
    {"BracketedOxygen18", "C2H4O[18O]", {{6, 12, 2}, {1, 1, 4}, {8, 16, 1}, {8, 18, 1}}, 0, prComplete},
    {"MassNumberWithoutBrackets", "13CH4", {{6, 13, 1}, {1, 1, 4}}, 0, prComplete},
    {"Ethanol", "C2H5OH", {{6, 12, 2}, {1, 1, 5}, {8, 16, 1}, {1, 1, 1}}, 0, prComplete},
    {"GroupWithoutBlanks", "Ca(OH)2", {{20, 40, 1}, {8, 16, 2}, {1, 1, 2}}, 0, prComplete},
    {"SaltTwoLetterSymbols", "NaCl", {{11, 23, 1}, {17, 35, 1}}, 0, prComplete},
    {"ControlOutputForm", "12C6 1H12 16O6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}, 0, prComplete},
    // Not written with capitals: the control's reading.
    {"SmallLetters", "c6h12o6", {{6, 12, 6}, {1, 1, 12}, {8, 16, 6}}, 0, prComplete},
    {"CapitalsOnly", "CL3", {{17, 35, 3}}, 0, prComplete},
    {"SmallLettersCobalt", "co2", {{27, 59, 2}}, 0, prComplete},
    {"SmallLettersStop", "ch4", {}, 1, prUnknownSymbol},
    // Where neither reading gets to the end, the one that gets further is kept.
    {"WrittenReadsFurther", "CH4Xy", {{6, 12, 1}, {1, 1, 4}}, 4, prUnknownSymbol},
    {"NoElement", "Xy2", {}, 1, prUnknownSymbol},
};

// Checks the reading that keeps symbols in their written case against the entries and stop.
class WrittenFormula : public testing::TestWithParam<ParseCase> {};

TEST_P(WrittenFormula, GivesEntriesAndStop) {
  const ParseCase& c = GetParam();
  // Symbols are read in their written case first, so "CO2" is carbon and O2. When that reading
  // fails, the control's reading is used, and of two failed readings the one that got further is
  // kept. For example, "CH4Xy" stops at 4 against 1.
  const TFormulaParse parsed = ReadFormulaText(c.text);
  EXPECT_EQ(show(record_entries(parsed.Formula)), show(c.expected));
  EXPECT_EQ(parsed.StopPos, c.stop_pos);
  EXPECT_EQ(parsed.StopReason, c.stop_reason);
}

// Names each written case after its name field.
INSTANTIATE_TEST_SUITE_P(Formula, WrittenFormula, testing::ValuesIn(kWrittenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// CompactFormulaText: isotopes written so that they cannot be read as counts or as other elements, and the
// text reads back into the same entries; an unlabelled formula is written as the compact style always wrote it.
struct CompactCase {
  // Names the case in the test output.
  const char* name;
  const char* formula;  // read by ParseFormula
  const char* compact;
};

// Labelled isotopes go in square brackets, but 2H and 3H become D and T. Mass numbers equal to an
// element's usual one are no label and are dropped. Fm's usual mass number does not fit a byte, so
// 253Fm keeps its brackets.
const CompactCase kCompactCases[] = {
    {"Ethanol", "C2 H6 O", "C2H6O"},
    {"Methane", "C H4", "CH4"},
    {"SplitEntriesStaySplit", "C2 H6 C1", "C2H6C"},
    {"Carbon13", "13C1 C5 H12", "[13C]C5H12"},
    {"Carbon13Twice", "13C2 H6", "[13C]2H6"},
    {"Oxygen18AfterOxygen", "C2 H4 O1 18O1", "C2H4O[18O]"},
    {"ChloroformD", "C D Cl3", "CDCl3"},
    {"DeuteriumByMassNumber", "2H2 O", "D2O"},
    {"Tritium", "3H2 O", "T2O"},
    {"Chlorine37", "13C1 C2 H8 N1 37Cl", "[13C]C2H8N[37Cl]"},
    {"HeavyHydrogen4", "C H3 4H1", "CH3[4H]"},
    {"ReferenceMassWritten", "12C6 1H12 16O6", "C6H12O6"},
    {"NoReferenceMassFits", "253Fm", "[253Fm]"},
    {"Empty", "", ""},
};

// Writes each case compactly and reads the text back.
class CompactText : public testing::TestWithParam<CompactCase> {};

TEST_P(CompactText, WritesAndReadsBack) {
  const CompactCase& c = GetParam();
  // ParseFormula reads with groups, as the control does.
  const TFormulaRec f = ParseFormula(c.formula).Formula;
  EXPECT_EQ(CompactFormulaText(f), c.compact);
  // The compact text must read to its end (StopPos 0) into the very same entries.
  const TFormulaParse back = ReadFormulaText(c.compact);
  EXPECT_EQ(back.StopPos, 0);
  EXPECT_EQ(show(record_entries(back.Formula)), show(record_entries(f)));
  // A formula counts as labelled if any one entry is an isotope label.
  bool labelled = false;
  for (int k = 1; k <= f.FLeng; ++k) labelled = labelled || IsIsotopeLabel(f.AtNum[k], f.AtWgt[k]);
  if (!labelled) {
    // Without labels the compact form is ivSpecial without the D letter and with no separator.
    EXPECT_EQ(CompactFormulaText(f), FormulaText(f, ivSpecial, false, ""));
  }
}

// Names each compact case after its name field.
INSTANTIATE_TEST_SUITE_P(Formula, CompactText, testing::ValuesIn(kCompactCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Entries are dropped from the written text while they stay in the record.
TEST(CompactText, CountZeroAndEntriesWithoutElementWriteNothing) {
  TFormulaRec f = ParseFormula("C6 H12 O6").Formula;
  // H now has count 0 and writes nothing.
  f.AtCnt[2] = 0;
  EXPECT_EQ(CompactFormulaText(f), "C6O6");
  // C now has no element and writes nothing.
  f.AtNum[1] = 0;
  EXPECT_EQ(CompactFormulaText(f), "O6");
}

// ---- comparison ----

struct CompareCase {
  // Names the case in the test output.
  const char* name;
  const char* left;
  const char* right;
  // 0 for equal totals, 1 when left holds every count of right and more, 2 for the reverse, -1
  // when each has something the other lacks, -2 when either is empty. Counts are summed per
  // element and mass number, so split entries compare equal.
  int result;
};

// "13C1 C5" against "C6" is -1: the left side has a 13C the right lacks and one 12C fewer.
const CompareCase kCompareCases[] = {
    {"Same", "C6H12O6", "C6 H12 O6", 0},
    {"OtherOrder", "C6H12O6", "H12 O6 C6", 0},
    {"SplitEntries", "C6H12O6", "C2 H12 O6 C4", 0},
    {"ContainsOther", "C6H12O6", "C6H12O5", 1},
    {"ContainedInOther", "C6H12O6", "C6H12O7", 2},
    {"Crossed", "C6H12O6", "C7H12O5", -1},
    {"IsotopeIsOtherKey", "13C1 C5 H12 O6", "C6H12O6", -1},
    {"IsotopeSelf", "13C1 C5 H12 O6", "13C1 C5 H12 O6", 0},
    {"SameMassNumberOtherElement", "Ar1 Ca1", "Ar1 Ca1", 0},
    {"OtherEmpty", "C6H12O6", "", -2},
    {"ThisEmpty", "", "C6H12O6", -2},
};

// Compares each pair through the control and through the free function.
class FormulaCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(FormulaCompare, Result) {
  const CompareCase& c = GetParam();
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula(c.left);
  b.SetMolFormula(c.right);
  // The control and the free function must give the same result.
  EXPECT_EQ(a.CompareTo(b), c.result);
  EXPECT_EQ(CompareFormulas(ParseFormula(c.left).Formula, ParseFormula(c.right).Formula), c.result);
}

// Names each comparison after its case.
INSTANTIATE_TEST_SUITE_P(Formula, FormulaCompare, testing::ValuesIn(kCompareCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty keys on each side with none shared: forty keys in all, and neither side holds the other,
// so -1.
TEST(FormulaCompare, TwentyDistinctKeysOnEachSide) {
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula("H C N O S P F Cl Br I B Si Na K Mg Ca Fe Cu Zn Ag");
  b.SetMolFormula("He Li Be Ne Al Ar Sc Ti V Cr Mn Co Ni Ga Ge As Se Kr Rb Sr");
  ASSERT_EQ(a.NumAtoms(), 20);
  ASSERT_EQ(b.NumAtoms(), 20);
  EXPECT_EQ(a.CompareTo(b), -1);
}

// ---- masses ----

TEST(FormulaMasses, FollowTheEntries) {
  // Nominal mass adds mass number times count: 2 × 1 + 16 = 18.
  TMolForm f(nullptr);
  f.SetMolFormula("H2O");
  EXPECT_EQ(f.NominalMolWgt(), 18);
  // Exact equality with this sum, started from 0.0 and taken in entry order, shows the mass is
  // added up entry by entry.
  EXPECT_EQ(f.ExactMolWgt(), 0.0 + 1.007825 * 2 + 15.994915 * 1);
  EXPECT_DOUBLE_EQ(f.ChemMolWgt(), 1.00797 * 2 + 15.9994);
  const double water = f.ExactMolWgt();

  f.SetMolFormula("H2 16O1");  // mass numbers written out are no label
  EXPECT_EQ(f.ExactMolWgt(), water);

  // 6 × 12 + 12 × 1.007825 + 6 × 15.994915 = 180.063390.
  f.SetMolFormula("C6H12O6");
  EXPECT_EQ(f.NominalMolWgt(), 180);
  EXPECT_NEAR(f.ExactMolWgt(), 180.063390, 1e-9);

  // Tc weighs 0 in the average mass, yet 97 in the nominal mass from its mass number.
  f.SetMolFormula("Tc1");
  EXPECT_EQ(f.ChemMolWgt(), 0.0);
  EXPECT_EQ(f.NominalMolWgt(), 97);

  // An empty list weighs 0 in all three masses.
  f.Clear();
  EXPECT_EQ(f.NominalMolWgt(), 0);
  EXPECT_EQ(f.ExactMolWgt(), 0.0);
  EXPECT_EQ(f.ChemMolWgt(), 0.0);
}

// Entries with an isotope's mass number weigh as that nuclide in the exact and the average mass; RDKit gives
// the same masses for the same labelled molecules (CalcExactMolWt, MolWt), to the element table's precision.
struct LabelMassCase {
  // Names the case in the test output.
  const char* name;
  const char* formula;
  int nominal;
  double exact, average;
};

// An unknown nuclide weighs its mass number in both masses: 99 + 4 × 1.007825 = 103.0313.
const LabelMassCase kLabelMassCases[] = {
    {"HeavyWater", "D2O", 20, 20.023118, 20.0272},
    {"HeavyWaterAsTwoH", "2H2 O", 20, 20.023118, 20.0272},
    {"Carbon13Methane", "13C1 H4", 17, 17.034655, 17.0354},
    {"ChloroformD", "C D Cl3", 119, 118.92066, 120.3841},
    {"Chlorine37", "C H3 37Cl", 52, 51.989378, 52.0009},
    {"Oxygen18AceticAcid", "C2 H4 O1 18O", 62, 62.025376, 62.0522},
    {"TwoCarbon13", "13C2 H6", 32, 32.053660, 32.0547},
    {"UnknownNuclideWeighsItsMassNumber", "99C1 H4", 103, 103.0313, 103.0320},
};

// Weighs each labelled formula with the free functions and with the control.
class FormulaLabelMasses : public testing::TestWithParam<LabelMassCase> {};

TEST_P(FormulaLabelMasses, WeighTheNuclide) {
  const LabelMassCase& c = GetParam();
  const TFormulaRec f = ParseFormula(c.formula).Formula;
  // The tolerances allow for the rounding of the values in the table.
  EXPECT_EQ(FormulaNominalMass(f), c.nominal);
  EXPECT_NEAR(FormulaExactMass(f), c.exact, 1e-5);
  EXPECT_NEAR(FormulaAverageWeight(f), c.average, 2e-3);
  TMolForm form(nullptr);  // the control weighs through the same functions
  form.SetMolFormula(c.formula);
  // Exact equality: the control's masses must be the free functions' results to the bit.
  EXPECT_EQ(form.ExactMolWgt(), FormulaExactMass(f));
  EXPECT_EQ(form.ChemMolWgt(), FormulaAverageWeight(f));
}

// Names each mass case after its name field.
INSTANTIATE_TEST_SUITE_P(Formula, FormulaLabelMasses, testing::ValuesIn(kLabelMassCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No with count 255 alone gives 255 × 255 = 65025, and H and C add 255 and 3060. The nominal sum
// therefore passes 65535 and must still come out positive.
TEST(FormulaMasses, LargestFormulaDoesNotOverflow) {
  TMolForm f(nullptr);
  std::string text;
  for (const char* s : {"H", "C", "N", "O", "S", "P", "F", "Cl", "Br", "I", "B", "Si", "Na", "K", "Mg", "Ca", "Fe",
                        "Cu", "Zn", "No"})
    text += std::string(s) + "255 ";
  // Twenty entries, each with the largest count a byte holds.
  f.SetMolFormula(text);
  ASSERT_EQ(f.NumAtoms(), 20);
  EXPECT_GT(f.NominalMolWgt(), 0);
}

// ---- copying ----

TEST(FormulaAssign, CopiesFormulaSettingsAndSearchButNotTheFont) {
  // Assign is checked for what it copies and what it leaves alone.
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula("c6h12o6");
  a.SetAlignment(taRightJustify);
  a.SetColorTxt(clRed);
  a.SetIsotopeVis(ivAlways);
  a.SetUseDeuterium(false);
  a.Font()->SetSize(20);
  // low stays all zero; high allows up to C10 H22.
  TFormulaRec low, high;
  high.FLeng = 2;
  high.AtNum[1] = 6, high.AtWgt[1] = 12, high.AtCnt[1] = 10;
  high.AtNum[2] = 1, high.AtWgt[2] = 1, high.AtCnt[2] = 22;
  ASSERT_TRUE(a.InitFindFormula(30, 0.05, low, high));
  // Each successful find leaves the matched formula in the entries.
  ASSERT_TRUE(a.FindFormulaNominalMass(false));

  b.Assign(&a);
  EXPECT_EQ(show(entries(b)), show(entries(a)));
  EXPECT_EQ(b.Alignment(), taRightJustify);
  EXPECT_EQ(b.ColorTxt(), clRed);
  EXPECT_EQ(b.IsotopeVis(), ivAlways);
  EXPECT_FALSE(b.UseDeuterium());
  // The font size is not copied: b keeps 10 although a's was set to 20.
  EXPECT_EQ(b.Font()->Size(), 10);
  // Both controls go on with the same next match.
  ASSERT_TRUE(a.FindFormulaNominalMass(false));
  ASSERT_TRUE(b.FindFormulaNominalMass(false));
  EXPECT_EQ(show(entries(b)), show(entries(a)));
}

// A formula set as lower-case text passes through two copies and still writes as the parsed
// entries.
TEST(FormulaAssign, TypedTextTravelsAndOtherSourcesFail) {
  TMolForm a(nullptr), b(nullptr);
  a.SetMolFormula("c6h12o6");
  b.Assign(&a);
  TMolForm c(nullptr);
  c.Assign(&b);
  EXPECT_EQ(c.AsString(0), "C6 H12 O6 ");

  TFont font;
  // Assigning between a formula control and a font throws EConvertError in both directions.
  EXPECT_THROW(b.Assign(&font), EConvertError);
  EXPECT_THROW(font.Assign(&b), EConvertError);
}

}  // namespace
