// SMILES reading and writing: the syntax and what each form means for atoms, bonds, formula and charge; the
// errors with their positions; round trips; and the canonical string, which must not depend on the atom order
// or the Kekule form a structure was read from.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "cstruct/QEN_structreader.h"
#include "fuzz/fuzz_common.h"
#include "host/QEN_textfile.h"
#include "tests/ctab_builder.h"

using namespace qen;

namespace {

// Returns the compact formula text, or "?" when CalcMolecularFormula reports failure, so a failed
// calculation still gives a string that the tests compare and print.
std::string formula_of(const TCTab& tab) {
  TFormulaRec f;
  if (!tab.CalcMolecularFormula(f)) return "?";
  return CompactFormulaText(f);
}

// Atoms are numbered from 1 to NAtoms, so an empty table sums to 0. For "[O-][n+]1ccccc1" the sum
// is -1 + 1 = 0, although two atoms are charged.
int total_charge(const TCTab& tab) {
  int q = 0;
  for (int i = 1; i <= tab.NAtoms(); ++i) q += tab.GetCharge(i);
  return q;
}

// ---------------------------------------------------------------------------------------------------------
// What the common syntax reads as.

struct ReadCase {
  // Becomes the last part of the generated test name, so it may hold only letters, digits and
  // underscores.
  const char* name;
  const char* smiles;
  // Counts every atom the table holds: a bracket hydrogen such as [H] is an atom, an implicit one
  // is not. "[H]C([H])([H])[H]" gives 5 atoms, "C" gives 1.
  int atoms;
  // A ring closure adds one bond, so "C1CCCCC1" has 6 bonds for 6 atoms, while a '.' adds none, so
  // "C.C" has 0.
  int bonds;
  // Blanks are removed before the comparison. Isotopes show as in "[13C]H4", and mass-2 hydrogen
  // shows as D.
  const char* formula;
  // Compared with the sum of the per-atom charges, not with a charge stored for the molecule.
  int charge;
};

// "SixtyThreeAtoms" and "TenBonds" sit exactly at the limits that "SixtyFourAtoms" and
// "EleventhBond" in the error cases pass by one. "RingAcrossDot" shows that a ring number still
// bonds atoms that a '.' separates: 2 atoms, 1 bond.
const ReadCase kReadCases[] = {
    {"Methane", "C", 1, 0, "CH4", 0},
    {"Ethanol", "CCO", 3, 2, "C2H6O", 0},
    {"Ethene", "C=C", 2, 1, "C2H4", 0},
    {"HydrogenCyanide", "C#N", 2, 1, "CHN", 0},
    {"Branches", "CC(C)(C)C", 5, 4, "C5H12", 0},
    {"ExplicitSingle", "C-C-O", 3, 2, "C2H6O", 0},
    {"HalogensTwoLetters", "ClCBr", 3, 2, "CH2ClBr", 0},
    {"Cyclohexane", "C1CCCCC1", 6, 6, "C6H12", 0},
    {"PercentRing", "C%10CC%10", 3, 3, "C3H6", 0},
    {"PercentParenRing", "C%(123)CC%(123)", 3, 3, "C3H6", 0},
    {"RingBondOrderAtOpening", "C=1CCCCC1", 6, 6, "C6H10", 0},
    {"RingBondOrderAtClosing", "C1CCCCC=1", 6, 6, "C6H10", 0},
    {"RingBondOrderAtBothEnds", "C=1CCCCC=1", 6, 6, "C6H10", 0},
    {"TwoComponents", "C.C", 2, 0, "C2H8", 0},
    {"RingAcrossDot", "C1.C1", 2, 1, "C2H6", 0},
    {"DotInBranch", "C(.C)C", 3, 1, "C3H10", 0},
    {"KekuleBenzene", "C1=CC=CC=C1", 6, 6, "C6H6", 0},
    {"Benzene", "c1ccccc1", 6, 6, "C6H6", 0},
    {"AromaticBondSymbol", "c1:c:c:c:c:c1", 6, 6, "C6H6", 0},
    {"Pyridine", "c1ccncc1", 6, 6, "C5H5N", 0},
    {"Pyrrole", "c1cc[nH]c1", 5, 5, "C4H5N", 0},
    {"NMethylPyrrole", "Cn1cccc1", 6, 6, "C5H7N", 0},
    {"Furan", "o1cccc1", 5, 5, "C4H4O", 0},
    {"Thiophene", "c1ccsc1", 5, 5, "C4H4S", 0},
    {"Selenophene", "[se]1cccc1", 5, 5, "C4H4Se", 0},
    {"Tetrazole", "c1nnn[nH]1", 5, 5, "CH2N4", 0},
    {"Pyridone", "O=c1cccc[nH]1", 7, 7, "C5H5NO", 0},
    {"Naphthalene", "c1ccc2ccccc2c1", 10, 11, "C10H8", 0},
    {"Azulene", "c1ccc2cccc2cc1", 10, 11, "C10H8", 0},
    {"Indole", "c1ccc2[nH]ccc2c1", 9, 10, "C8H7N", 0},
    {"Caffeine", "Cn1cnc2c1c(=O)n(C)c(=O)n2C", 14, 15, "C8H10N4O2", 0},
    {"Biphenyl", "c1ccccc1-c1ccccc1", 12, 13, "C12H10", 0},
    {"BiphenylImplicitLink", "c1ccccc1c1ccccc1", 12, 13, "C12H10", 0},
    {"Pyridinium", "C[n+]1ccccc1", 7, 7, "C6H8N", 1},
    {"PyridineOxide", "[O-][n+]1ccccc1", 7, 7, "C5H5NO", 0},
    {"Cyclopentadienide", "[cH-]1cccc1", 5, 5, "C5H5", -1},
    {"Ammonium", "[NH4+]", 1, 0, "H4N", 1},
    {"Borohydride", "[BH4-]", 1, 0, "H4B", -1},
    {"Methylium", "[CH3+]", 1, 0, "CH3", 1},
    {"Methanide", "[CH3-]", 1, 0, "CH3", -1},
    {"Hydroxide", "[OH-]", 1, 0, "HO", -1},
    {"Hydronium", "[OH3+]", 1, 0, "H3O", 1},
    {"Dihydrogen", "[H][H]", 2, 1, "H2", 0},
    {"Proton", "[H+]", 1, 0, "H", 1},
    {"Hydride", "[H-]", 1, 0, "H", -1},
    {"ExplicitHydrogens", "[H]C([H])([H])[H]", 5, 4, "CH4", 0},
    {"SaltIons", "[Na+].[Cl-]", 2, 0, "ClNa", 0},
    {"ChargeDigits", "[Fe+2]", 1, 0, "Fe", 2},
    {"ChargeRepeated", "[Fe++]", 1, 0, "Fe", 2},
    {"ChargeMinusThree", "[P-3]", 1, 0, "P", -3},
    {"CarbonMonoxide", "[C-]#[O+]", 2, 1, "CO", 0},
    {"Tetramethylammonium", "C[N+](C)(C)C", 5, 4, "C4H12N", 1},
    {"Sulfone", "CS(=O)(=O)C", 5, 4, "C2H6O2S", 0},
    {"PhosphoricAcid", "OP(=O)(O)O", 5, 4, "H3O4P", 0},
    {"Silane", "[SiH4]", 1, 0, "H4Si", 0},
    {"Tetramethylsilane", "C[Si](C)(C)C", 5, 4, "C4H12Si", 0},
    {"Carbon13", "[13CH4]", 1, 0, "[13C]H4", 0},
    {"Deuterium", "[2H]C(Cl)(Cl)Cl", 5, 4, "CDCl3", 0},
    {"TetrahedralStereo", "C[C@H](N)C(=O)O", 6, 5, "C3H7NO2", 0},
    {"ExtendedStereo", "C[C@TH1H](N)O", 4, 3, "C2H7NO", 0},
    {"DoubleBondStereo", "F/C=C\\F", 4, 3, "C2H2F2", 0},
    {"AtomClass", "[CH3:1]C", 2, 1, "C2H6", 0},
    {"NameAfterBlank", "CCO ethanol", 3, 2, "C2H6O", 0},
    {"LeadingBlanks", "  CCO", 3, 2, "C2H6O", 0},
    {"HypervalentIodine", "FI(F)F", 4, 3, "F3I", 0},
    {"SixtyThreeAtoms", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC", 63, 62, "C63H128", 0},
    {"TenBonds", "[Fe](C)(C)(C)(C)(C)(C)(C)(C)(C)C", 11, 10, "C10H30Fe", 0},
};

class SmilesRead : public testing::TestWithParam<ReadCase> {};

// Each case is read into a fresh table, and every count, the formula and the charge are checked
// against the row.
TEST_P(SmilesRead, GivesAtomsBondsFormulaAndCharge) {
  const ReadCase& c = GetParam();
  TCTab tab(nullptr);
  // ASSERT stops the case on failure, so the checks below never run on a table that holds nothing.
  // The read error is printed only then.
  ASSERT_TRUE(tab.ReadFromSMILES(c.smiles)) << tab.ReadError();
  // A successful read must also report roRecord and leave ReadError empty, so callers can rely on
  // either signal.
  EXPECT_EQ(tab.LastReadOutcome(), roRecord);
  EXPECT_EQ(tab.ReadError(), "");
  EXPECT_EQ(tab.NAtoms(), c.atoms);
  EXPECT_EQ(tab.NumBonds(), c.bonds);
  std::string f = formula_of(tab);
  std::string want = c.formula;
  // Strips blanks from the expected text only. The computed formula is compared as it comes.
  want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
  EXPECT_EQ(f, want);
  EXPECT_EQ(total_charge(tab), c.charge);
  fuzz::check_table(tab, true);
  fuzz::check_symmetric(tab);
  // Aromatic input is stored in a Kekule form: the table holds no aromatic bond.
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int j = 1; j <= tab.GetNBonds(i); ++j) EXPECT_NE(tab.GetTypConn(i, j), 4) << "atom " << i;
}

// The lambda names each instance after its row, e.g.
// Smiles/SmilesRead.GivesAtomsBondsFormulaAndCharge/Benzene.
INSTANTIATE_TEST_SUITE_P(Smiles, SmilesRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Atoms keep SMILES order: atom 1 is the 13C, atom 2 the plain carbon, atom 3 the [2H]. An atom
// without a mass number gets IntAtWeight(6), and a bracket mass number is stored as the weight
// itself.
TEST(SmilesRead, StoresMassNumbersAsTheMolfileReaderDoes) {
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES("[13CH3]C[2H]"));
  EXPECT_EQ(tab.GetAtWeight(1), 13);
  EXPECT_EQ(tab.GetAtWeight(2), IntAtWeight(6));
  EXPECT_EQ(tab.GetAtWeight(3), 2);
}

// The name follows the blanks, and the trailing blanks and CR LF are trimmed. The '@@' stereo mark
// is dropped, and ReadNote says so.
TEST(SmilesRead, KeepsTheNameAndSaysWhatItDropped) {
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES("N[C@@H](C)C(=O)O  L-alanine \r\n"));
  EXPECT_EQ(tab.StrucName(), "L-alanine");
  EXPECT_NE(tab.ReadNote().find("stereo"), std::string::npos);
  // The second read must reset both the note and the name, so nothing from the previous record
  // carries over.
  ASSERT_TRUE(tab.ReadFromSMILES("NC(C)C(=O)O"));
  EXPECT_EQ(tab.ReadNote(), "");
  EXPECT_EQ(tab.StrucName(), "");
}

// Kekule form: every aromatic carbon and pyridine nitrogen has exactly one double bond, pyrrole-type atoms none.
TEST(SmilesRead, AromaticAtomsGetOneDoubleBondEach) {
  // Carbazole has 12 carbons and one [nH]. Each carbon must end with exactly one double bond and
  // the nitrogen with none.
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES("c1ccc2[nH]c3ccccc3c2c1"));  // carbazole
  for (int i = 1; i <= tab.NAtoms(); ++i) {
    int doubles = 0;
    // The comparison gives a bool, counted here as 0 or 1.
    for (int j = 1; j <= tab.GetNBonds(i); ++j) doubles += tab.GetTypConn(i, j) == 2;
    EXPECT_EQ(doubles, tab.GetAtNum(i) == 7 ? 0 : 1) << "atom " << i;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Errors: what the table cannot hold and what is no SMILES, each with its position.

struct ErrorCase {
  // Becomes the test-name suffix, as in the read cases.
  const char* name;
  const char* smiles;
  const char* message;  // expected as a part of ReadError
};

// Positions are 1-based character positions in the string. In "C12CCCCC12", ring 1 closes at 9 and
// bonds atoms 1 and 6, so ring 2, closing at 10, would join the same pair again. In "C%12CC", the
// position given is that of the '%', not of the digits. A blank ends the SMILES, so "[C H]" is an
// unclosed bracket, not a bad character.
const ErrorCase kErrorCases[] = {
    {"Empty", "", "empty SMILES"},
    {"OnlyBlanks", "   ", "empty SMILES"},
    {"UnclosedRing", "CC1CCCC", "unclosed ring 1 at 3"},
    {"UnclosedPercentRing", "C%12CC", "unclosed ring 12 at 2"},
    {"UnmatchedParen", "CCC)C", "unmatched ')' at 4"},
    {"UnclosedBranch", "CC(C", "unclosed branch '(' at 3"},
    {"EmptyBranch", "C()C", "empty branch '()' at 2"},
    {"BranchAtStart", "(C)C", "branch '(' at 1 must follow an atom"},
    {"BondAtEnd", "CC=", "bond '=' at 3 has no atom after it"},
    {"BondAtStart", "=CC", "bond '=' at 1 must follow an atom"},
    {"TwoBonds", "C=#C", "two bonds in a row at 3"},
    {"BondBeforeBranchClose", "C(C=)C", "bond '=' at 4 has no atom after it"},
    {"DotAtStart", ".C", "'.' at 1 must follow an atom"},
    {"TwoDots", "C..C", "'.' at 3 must follow an atom"},
    {"QuadrupleBond", "C$C", "quadruple bond '$' at 2"},
    {"Wildcard", "C*C", "wildcard atom '*' at 2"},
    {"WildcardInBrackets", "C[*]", "wildcard atom '*' at 3"},
    {"UnknownElement", "C[Xx]", "unknown element 'Xx' at 3"},
    {"UnknownBareElement", "CX", "unknown element 'X' at 2"},
    {"ElementOutsideSubset", "CNa", "element 'Na' at 2 must be written in brackets, as [Na]"},
    {"BareHydrogen", "HC", "hydrogen at 1 must be written in brackets"},
    {"UnclosedBracket", "C[NH4+", "unclosed bracket atom '[' at 2: expected ']'"},
    {"BlankEndsTheSmiles", "[C H]", "unclosed bracket atom '[' at 1"},
    {"JunkInBracket", "[C?]", "unexpected '?' at 3 in a bracket atom"},
    {"BadCharacter", "CC^C", "unexpected '^' at 3"},
    {"ControlByte", "C\x01", "unexpected byte 0x01 at 2"},
    {"ChargeTooLarge", "[C+16]", "charge at 3 is outside -15..+15"},
    {"MassTooLarge", "[300C]", "mass number 300 at 2 is outside 1..255"},
    {"PercentOneDigit", "C%1CC", "ring number '%' at 2: expected two digits"},
    {"RingOnItsOwnAtom", "C11", "ring 1 at 3 closes on its own atom"},
    {"RingDuplicatesBond", "C12CCCCC12", "ring 2 at 10 joins two atoms that are already bonded"},
    {"RingBondsDisagree", "C=1CCCCC#1", "ring 1 at 10 is closed with '#' but opened with '='"},
    {"MethylRadical", "[CH3]", "the atom C at 1 has an unpaired electron (a radical)"},
    {"NitricOxide", "[N]=O", "the atom N at 1 has an unpaired electron"},
    {"HydrogenAtom", "[H]", "the atom H at 1 has an unpaired electron"},
    {"PentavalentCarbon", "C(C)(C)(C)(C)C", "the atom C at 1 has more bonds than its electrons allow"},
    {"MoreHydrogensThanStored", "[CH9-5]", "the atom C at 1 has 9 hydrogens, more than the 8"},
    {"NoKekuleForm", "c1cccc1", "no Kekule form"},
    {"PyrroleWithoutH", "c1ccnc1", "no Kekule form"},
    {"AromaticChain", "Ccc", "no Kekule form"},
    {"SixtyFourAtoms", "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC",
     "more than 63 atoms: the atom at 64"},
    {"EleventhBond", "[Fe](C)(C)(C)(C)(C)(C)(C)(C)(C)(C)C", "eleventh bond of the atom at 1"},
    {"EleventhBondByRing", "[Fe]1(C)(C)(C)(C)(C)(C)(C)(C)(C)CC1", "ring 1 at 35 would be an eleventh bond"},
};

class SmilesError : public testing::TestWithParam<ErrorCase> {};

// The table first holds CCO, so a failed read is shown to clear it and not to leave the earlier
// molecule or a partly built one.
TEST_P(SmilesError, IsRefusedWithReasonAndPosition) {
  const ErrorCase& c = GetParam();
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES("CCO"));
  EXPECT_FALSE(tab.ReadFromSMILES(c.smiles));
  // The message only has to contain the expected text, so longer messages such as "...: expected
  // ']'" still match.
  EXPECT_NE(tab.ReadError().find(c.message), std::string::npos) << "got: " << tab.ReadError();
  EXPECT_EQ(tab.LastReadOutcome(), roBadRecord);
  EXPECT_EQ(tab.NAtoms(), 0);  // never a different molecule
}

INSTANTIATE_TEST_SUITE_P(Smiles, SmilesError, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// Lines of a file.

TEST(SmilesFile, ReadsLineByLineAndNamesTheBadLine) {
  // The text is read from memory. The blank second line is skipped, and a tab separates the name
  // as a blank does.
  TextFile f;
  f.ResetText("CCO ethanol\n\nc1ccccc1\tbenzene\nC1CC bad\n[NH4+]\n");
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILESFile(f));
  EXPECT_EQ(tab.StrucName(), "ethanol");
  ASSERT_TRUE(tab.ReadFromSMILESFile(f));
  EXPECT_EQ(tab.StrucName(), "benzene");
  EXPECT_FALSE(tab.ReadFromSMILESFile(f));
  EXPECT_EQ(tab.LastReadOutcome(), roBadRecord);
  EXPECT_EQ(tab.ReadError(), "line 4: unclosed ring 1 at 2");
  // Reading goes on after a bad line, with the next line of the file.
  ASSERT_TRUE(tab.ReadFromSMILESFile(f));
  EXPECT_EQ(formula_of(tab), "H4N");
  // At the end, false comes with roEndOfInput rather than roBadRecord, and LastReadOutcome is the
  // only way to tell the two apart.
  EXPECT_FALSE(tab.ReadFromSMILESFile(f));
  EXPECT_EQ(tab.LastReadOutcome(), roEndOfInput);
}

// The structure reader: SMILES files by extension or content, CSV and TSV tables by their header row.
struct TableCase {
  const char* name;
  // Its extension chooses the format. A ".txt" name leaves the choice to the content.
  const char* file;
  const char* text;
  // The format the reader is expected to report after it has looked at the name and the text.
  StructFormat format;
  std::vector<std::string> names;  // per record: its name, or "!line N: ..." for a bad line
};

const TableCase kTableCases[] = {
    {"SmiByExtension", "few.smi", "CCO ethanol\n\nC1CC broken\nc1ccccc1\tbenzene\n", StructFormat::smiles,
     {"ethanol", "!line 3: unclosed ring 1 at 2", "benzene"}},
    {"SmilesByContent", "few.txt", "\nOCC  ethanol \r\nN\n", StructFormat::smiles, {"ethanol", ""}},
    {"CsvWithQuotes", "cat.csv", "ID,Price,SMILES\r\nA-1,10,CCO\nA-2,\"1,5\",c1ccncc1\n\nA-3,3,C(\n", StructFormat::csv,
     {"A-1", "A-2", "!line 5: unclosed branch '(' at 2: expected ')'"}},
    {"TsvNameBeforeId", "t.tsv", "id\tsmiles\tname\n7\tO\twater\n", StructFormat::tsv, {"water"}},
};

class SmilesTable : public testing::TestWithParam<TableCase> {};

// next returns true for good and bad lines alike, with rec.ok telling which. The loop ends only
// when next returns false.
TEST_P(SmilesTable, RecordsComeLineByLine) {
  const TableCase& c = GetParam();
  StructureReader in = StructureReader::FromText(c.text, c.file);
  EXPECT_EQ(in.format(), c.format);
  TCTab tab(nullptr);
  StructRecord rec;
  std::vector<std::string> got;
  while (in.next(tab, rec)) got.push_back(rec.ok ? tab.StrucName() : "!" + rec.error);
  EXPECT_EQ(got, c.names);
}

INSTANTIATE_TEST_SUITE_P(Smiles, SmilesTable, testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no "smiles" column in the header, FromText throws at construction, before any record is
// read.
TEST(SmilesTable, WithoutSmilesColumnIsRefused) {
  EXPECT_THROW(StructureReader::FromText("name,structure\nx,CCO\n", "x.csv"), EStructFileError);
}

// A caller may name the SMILES column ("structure" here, any case); the name is then no longer "smiles".
TEST(SmilesTable, NamedSmilesColumn) {
  // The header "structure" is matched although the option is given in capitals.
  StructReaderOptions o;
  o.smiles_column = "STRUCTURE";
  StructureReader in = StructureReader::FromText("name,smiles,structure\nx,C,CCO\n", "x.csv", o);
  TCTab tab(nullptr);
  StructRecord rec;
  ASSERT_TRUE(in.next(tab, rec));
  EXPECT_TRUE(rec.ok);
  // Three atoms show that CCO came from "structure"; the one-atom "C" under "smiles" is ignored
  // once another column is named.
  EXPECT_EQ(tab.NAtoms(), 3);
  EXPECT_EQ(tab.StrucName(), "x");
  // A named column missing from the header throws, and the message names the column. ADD_FAILURE
  // marks the case where nothing is thrown.
  o.smiles_column = "smi";
  try {
    StructureReader::FromText("name,smiles\nx,C\n", "x.csv", o);
    ADD_FAILURE() << "a table without the named column was read";
  } catch (const EStructFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no 'smi' column"), std::string::npos) << e.what();
  }
}

// ---------------------------------------------------------------------------------------------------------
// Writing.

struct WriteCase {
  const char* name;
  const char* smiles;
  // The string expected from WriteToSMILES without arguments for the table read from smiles.
  const char* canonical;
};

// Expected canonical strings: the forms a chemist would accept, and that other toolkits read back.
const WriteCase kWriteCases[] = {
    {"Ethanol", "OCC", "CCO"},
    {"Benzene", "C1=CC=CC=C1", "c1ccccc1"},
    {"Pyrrole", "C1=CNC=C1", "c1cc[nH]c1"},
    {"Ammonium", "[NH4+]", "[NH4+]"},
    {"Dihydrogen", "[H][H]", "[H][H]"},
    {"Proton", "[H+]", "[H+]"},
    {"Methylium", "[CH3+]", "[CH3+]"},
    {"Borohydride", "[BH4-]", "[BH4-]"},
    {"FoldedHydrogens", "[H]C([H])([H])[H]", "C"},
    {"DeuteriumKept", "[2H]C(Cl)(Cl)Cl", "[2H]C(Cl)(Cl)Cl"},
    {"Isotope", "[13CH3]C", "C[13CH3]"},
    {"Charges", "[O-]C(=O)C.[Na+]", "[Na+].CC([O-])=O"},
    {"Dication", "[Fe+2]", "[Fe+2]"},
    {"BiphenylLink", "C1=CC=C(C=C1)C1=CC=CC=C1", "c1ccc(cc1)-c1ccccc1"},
    {"Quinone", "O=C1C=CC(=O)C=C1", "O=C1C=CC(=O)C=C1"},
    {"TwoPieces", "C.O", "C.O"},
};

class SmilesWrite : public testing::TestWithParam<WriteCase> {};

// Reading the input and writing it without arguments must give exactly the expected canonical
// string.
TEST_P(SmilesWrite, CanonicalForm) {
  const WriteCase& c = GetParam();
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES(c.smiles)) << tab.ReadError();
  EXPECT_EQ(tab.WriteToSMILES(), c.canonical);
}

INSTANTIATE_TEST_SUITE_P(Smiles, SmilesWrite, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With false, the atom order, the Kekule bonds and the explicit [H] atom come out as read. With
// true, the hydrogen is folded into its carbon and the ring is written aromatic.
TEST(SmilesWrite, PlainFormKeepsAtomOrderBondsAndExplicitHydrogens) {
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES("OC1=CC=CC=C1[H]"));
  EXPECT_EQ(tab.WriteToSMILES(false), "OC1=CC=CC=C1[H]");
  EXPECT_EQ(tab.WriteToSMILES(true), "Oc1ccccc1");
  // A table with no atoms writes the empty string.
  TCTab empty(nullptr);
  EXPECT_EQ(empty.WriteToSMILES(), "");
}

// An explicit ':' between bracket atoms reads back as bond type 4, unlike lowercase aromatic
// atoms, which the read cases require to come out in a Kekule form with no type-4 bond.
TEST(SmilesWrite, AromaticBondsDrawnAsSuchArePlainColonsAndReadBack) {
  auto tab = qentest::make_tab("C C", "1:2");
  const std::string plain = tab->WriteToSMILES(false);
  EXPECT_EQ(plain, "[CH2]:[CH2]");  // the table gives each carbon two hydrogens
  TCTab back(nullptr);
  ASSERT_TRUE(back.ReadFromSMILES(plain)) << back.ReadError();
  EXPECT_EQ(back.CheckConnect(1, 2), 4);
}

// ---------------------------------------------------------------------------------------------------------
// Round trips and the canonical string over shuffled atom orders and Kekule forms.

// Drug-like structures and awkward cases: fused rings, heteroaromatics, charges, isotopes, salts.
const char* const kStructures[] = {
    "CC(=O)Oc1ccccc1C(=O)O",                                  // aspirin
    "CN1C=NC2=C1C(=O)N(C(=O)N2C)C",                           // caffeine, Kekule
    "CC(C)Cc1ccc(cc1)C(C)C(=O)O",                             // ibuprofen
    "CC(=O)Nc1ccc(O)cc1",                                     // paracetamol
    "CN1CCC[C@H]1c1cccnc1",                                   // nicotine
    "O=C(O)c1ccccc1O",                                        // salicylic acid
    "CCN(CC)CCNC(=O)c1ccc(N)cc1",                             // procainamide
    "Clc1ccc2c(c1)C(=NCC(=O)N2C)c1ccccc1",                    // diazepam
    "CC1(C)SC2C(NC(=O)Cc3ccccc3)C(=O)N2C1C(=O)O",             // penicillin G
    "COc1ccc2[nH]cc(CCN(C)C)c2c1",                            // 5-MeO-DMT
    "c1ccc2c(c1)ccc1ccccc12",                                 // phenanthrene
    "c1ccc2cc3ccccc3cc2c1",                                   // anthracene
    "c1cc2ccc3cccc4ccc(c1)c2c34",                             // pyrene
    "c1ccc2cccc2cc1",                                         // azulene
    "c1ccc2[nH]c3ccccc3c2c1",                                 // carbazole
    "n1c[nH]c2ncnc2c1",                                       // purine tautomer
    "Nc1ncnc2[nH]cnc12",                                      // adenine
    "O=c1[nH]c(=O)c2[nH]cnc2[nH]1",                           // xanthine
    "c1ccc(cc1)P(c1ccccc1)c1ccccc1",                          // triphenylphosphine
    "O=S(=O)(N)c1ccc(N)cc1",                                  // sulfanilamide
    "C[N+](C)(C)CCOC(C)=O",                                   // acetylcholine
    "[O-][N+](=O)c1ccccc1",                                   // nitrobenzene
    "OC(=O)C(F)(F)F.CCN(CC)CC",                               // a salt of two pieces
    "[Na+].[Na+].[O-]S([O-])(=O)=O",                          // sodium sulfate
    "C1CC2CCC1C2",                                            // norbornane
    "C12C3C4C1C5C2C3C45",                                     // cubane
    "C1CCCCCCCCCCC1",                                         // a macrocycle
    "[13CH3]C(=O)[18OH]",                                     // isotopes
    "c1ccsc1-c1ccco1",                                        // thiophene and furan
    "Cn1ccnc1",                                               // N-methylimidazole
    "c1cc[n+](cc1)[O-]",                                      // pyridine N-oxide
    "C1=CC=CC=CC=C1",                                         // cyclooctatetraene
    "O=C1NC(=O)C(=C1)C",                                      // a maleimide
    "OC1C(O)C(O)C(O)C(O)C1O",                                 // inositol
    "CC(C)(C)c1cc(cc(c1O)C(C)(C)C)C",                         // BHT
    "c1ccc2c(c1)oc1ccccc12",                                  // dibenzofuran
    "FC(F)(F)c1ccc(Oc2ccc(cc2)[N+](=O)[O-])cc1",
    "C#CC(O)(C#C)c1ccccc1",
    "B(O)(O)c1ccccc1",                                        // phenylboronic acid
    "[H][H].[H+].[OH-]",
};

// A copy of the table with its atoms renumbered by `order` (new atom k is old atom order[k-1]) and bonds
// entered in a random order, stated hydrogens carried along.
std::unique_ptr<TCTab> renumbered(const TCTab& tab, const std::vector<int>& order, std::mt19937& rng) {
  // The copy starts empty and gets its atoms in the new order, so atom k of the copy is atom
  // order[k-1] of the original.
  auto out = std::make_unique<TCTab>(nullptr);
  // Maps an old atom number to its new one. Slot 0 stays unused because atoms count from 1. For
  // order {3,1,2}: newix[3]=1, newix[1]=2, newix[2]=3.
  std::vector<int> newix(tab.NAtoms() + 1);
  for (std::size_t k = 0; k < order.size(); ++k) newix[order[k]] = static_cast<int>(k) + 1;
  for (int old : order) {
    // The bond lists are cleared before AddAtom, so the copy holds no neighbours under old
    // numbers. Bonds are added below with new numbers.
    CTElem e = tab.GetAtomEntries(old);
    e.ConnTo = BondListType{};
    e.TypConn = BondListType{};
    out->AddAtom(e);
  }
  std::vector<std::array<int, 3>> bonds;
  // Each bond appears in the lists of both its atoms; keeping only i below its neighbour takes it
  // once.
  for (int i = 1; i <= tab.NAtoms(); ++i)
    for (int j = 1; j <= tab.GetNBonds(i); ++j)
      if (i < tab.GetConnTo(i, j)) bonds.push_back({newix[i], newix[tab.GetConnTo(i, j)], tab.GetTypConn(i, j)});
  // Bonds are entered in a shuffled order and with a random first end, so the canonical string is
  // tested against both.
  std::shuffle(bonds.begin(), bonds.end(), rng);
  for (const auto& b : bonds)
    if (rng() % 2) out->MakeConnection(b[0], b[1], static_cast<std::uint8_t>(b[2]));
    else out->MakeConnection(b[1], b[0], static_cast<std::uint8_t>(b[2]));
  // Hydrogen counts are copied per new atom k+1 from old atom order[k], after all bonds are in
  // place.
  for (std::size_t k = 0; k < order.size(); ++k) out->SetHCount(static_cast<int>(k) + 1, tab.GetHCount(order[k]));
  return out;
}

// The other Kekule form of every six-membered ring whose bonds alternate single and double.
void flip_six_rings(TCTab& tab) {
  RingListType rings;
  // Ring and atom lists are 1-based: RList from 1 to NrOfRings, AtList from 1 to RingSize.
  tab.FindSSSR(rings);
  for (int r = 1; r <= rings.NrOfRings; ++r) {
    const RingType& ring = rings.RList[r];
    if (ring.RingSize != 6) continue;
    int types[6];
    // types[k] is the bond from ring atom k+1 to the next one, wrapping at the end: for k=5,
    // (5+1)%6+1 gives atom 1.
    for (int k = 0; k < 6; ++k) types[k] = tab.CheckConnect(ring.AtList[k + 1], ring.AtList[(k + 1) % 6 + 1]);
    bool alternate = true;
    // Every bond must be single or double and differ from the next one. The pattern 1,2,1,2,1,2
    // passes; 1,1,2,1,2,2 or any triple bond leaves the ring as it is.
    for (int k = 0; k < 6; ++k) alternate &= (types[k] == 1 || types[k] == 2) && types[k] != types[(k + 1) % 6];
    if (!alternate) continue;
    // 3 - t swaps 1 and 2. Rings are flipped one at a time, so a ring that shares a bond with one
    // flipped earlier is tested against its new bond types.
    for (int k = 0; k < 6; ++k)
      tab.MakeConnection(ring.AtList[k + 1], ring.AtList[(k + 1) % 6 + 1], static_cast<std::uint8_t>(3 - types[k]));
  }
}

class SmilesStructure : public testing::TestWithParam<const char*> {};

// Every round must give the canonical string of the input as read, both for the renumbered copy
// and for that copy written plainly and read again.
TEST_P(SmilesStructure, CanonicalStringIgnoresAtomOrderAndKekuleForm) {
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES(GetParam())) << tab.ReadError();
  const std::string canonical = tab.WriteToSMILES();
  // A fixed seed makes the shuffles, and so any failing round, the same on every run.
  std::mt19937 rng(12345);
  std::vector<int> order(tab.NAtoms());
  std::iota(order.begin(), order.end(), 1);
  for (int round = 0; round < 30; ++round) {
    // Each round shuffles the order left by the one before, so the orders differ round by round.
    std::shuffle(order.begin(), order.end(), rng);
    auto copy = renumbered(tab, order, rng);
    // Odd rounds also switch the Kekule form of the alternating six-membered rings.
    if (round % 2) flip_six_rings(*copy);
    EXPECT_EQ(copy->WriteToSMILES(), canonical) << "round " << round;
    // Read from its own plain (Kekule, renumbered) string too.
    TCTab again(nullptr);
    // The plain string of the copy keeps its shuffled numbering and Kekule bonds, so this read
    // starts from a different text each round.
    ASSERT_TRUE(again.ReadFromSMILES(copy->WriteToSMILES(false))) << again.ReadError();
    EXPECT_EQ(again.WriteToSMILES(), canonical) << "round " << round;
  }
}

TEST_P(SmilesStructure, ReadsBackAsTheSameStructure) {
  TCTab tab(nullptr);
  ASSERT_TRUE(tab.ReadFromSMILES(GetParam())) << tab.ReadError();
  // Both the canonical and the plain string must read back to the same formula, charge and
  // canonical string.
  for (bool canonical : {true, false}) {
    const std::string text = tab.WriteToSMILES(canonical);
    TCTab back(nullptr);
    ASSERT_TRUE(back.ReadFromSMILES(text)) << text << ": " << back.ReadError();
    EXPECT_EQ(formula_of(back), formula_of(tab)) << text;
    EXPECT_EQ(total_charge(back), total_charge(tab)) << text;
    EXPECT_EQ(back.WriteToSMILES(), tab.WriteToSMILES()) << text;
    // Only the plain form promises the same atom and bond counts, since the canonical form folds
    // explicit hydrogens into their atoms.
    if (!canonical) {  // the plain form keeps the table itself: same atoms, bonds and bond types
      EXPECT_EQ(back.NAtoms(), tab.NAtoms());
      EXPECT_EQ(back.NumBonds(), tab.NumBonds());
    }
  }
}

// No name generator is given, so the instances are numbered from 0 in the order of kStructures.
INSTANTIATE_TEST_SUITE_P(Smiles, SmilesStructure, testing::ValuesIn(kStructures));

// Molfiles of the examples (Kekule forms drawn by hand, explicit charges, a deuterated solvent) and every
// record of the SD example: to SMILES and back keeps formula, charge and canonical string.
TEST(SmilesRoundTrip, MolfilesToSmilesAndBack) {
  // The case needs at least 9 records, so a directory without examples fails instead of passing
  // with nothing checked.
  int records = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QEN_EXAMPLES_DIR)) {
    const std::string ext = entry.path().extension().string();
    // The extension is compared exactly, so ".MOL" or ".SDF" files are skipped.
    if (ext != ".mol" && ext != ".sdf") continue;
    TextFile f;
    f.Reset(entry.path().string());
    TCTab tab(nullptr);
    // One property set serves every record of the SD file.
    TProps props;
    while (!f.Eof()) {
      const bool ok = ext == ".mol" ? tab.ReadFromMDLMolFile(f) : tab.ReadFromMDLSDFile(f, props);
      // The read at the end of a file is not a failure: it is recognised by roEndOfInput before ok
      // is checked.
      if (tab.LastReadOutcome() == roEndOfInput) break;
      ASSERT_TRUE(ok) << entry.path() << ": " << tab.ReadError();
      ++records;
      const std::string smiles = tab.WriteToSMILES();
      TCTab back(nullptr);
      ASSERT_TRUE(back.ReadFromSMILES(smiles)) << entry.path() << " " << smiles << ": " << back.ReadError();
      EXPECT_EQ(formula_of(back), formula_of(tab)) << smiles;
      EXPECT_EQ(total_charge(back), total_charge(tab)) << smiles;
      EXPECT_EQ(back.WriteToSMILES(), smiles);
      // A molfile holds a single structure, so only SD files go on to further records.
      if (ext == ".mol") break;
    }
  }
  EXPECT_GT(records, 8);
}

}  // namespace
