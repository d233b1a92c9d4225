// A structure described at once: counts, formula and masses, rings and groups, data items, checked against
// values worked out by hand for small molecules.
#include <gtest/gtest.h>

#include <charconv>
#include <random>

#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_describe.h"
#include "cstruct/QEN_structreader.h"
#include "ctab_builder.h"

namespace {

using qen::StructDescription;

struct DescribeCase {
  const char* name;
  const char* atoms;
  const char* bonds;
  const char* formula;
  int hydrogens, bonds_counted, charge, rings;
  std::vector<std::int32_t> ring_sizes;
  int aromatic_rings;
  double exact_mass;  // monoisotopic, by hand from 1H 1.007825, 12C 12, 14N 14.003074, 16O 15.994915
  std::vector<std::pair<qen::FrgType, int>> groups;  // a few telling counts
};

const DescribeCase kCases[] = {
    {"Ethanol", "C C O", "1-2 2-3", "C2H6O", 6, 2, 0, 0, {}, 0, 46.041865, {{qen::AnyOH, 1}}},
    {"AceticAcid", "C C O O", "1-2 2=3 2-4", "C2H4O2", 4, 3, 0, 0, {}, 0, 60.021129, {{qen::COOH, 1}}},
    {"Acetate", "C C O O-", "1-2 2=3 2-4", "C2H3O2", 3, 3, -1, 0, {}, 0, 59.013304, {}},
    {"Pyridine", "C C C C C N", "1=2 2-3 3=4 4-5 5=6 6-1", "C5H5N", 5, 6, 0, 1, {6}, 1, 79.042199, {}},
    {"Methylcyclohexane", "C C C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1 1-7", "C7H14", 14, 7, 0, 1, {6}, 0,
     98.109550, {}},
};

void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.name; }

class Describe : public testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, CountsFormulaMassesRingsAndGroups) {
  const auto& c = GetParam();
  auto tab = qentest::make_tab(c.atoms, c.bonds);
  for (int i = 1; i <= tab->NAtoms(); ++i)  // as a file gives them: each atom of its element's usual isotope
    tab->SetAtWeight(i, static_cast<std::uint8_t>(qen::IntAtWeight(tab->GetAtNum(i))));
  tab->SetStrucName(c.name);
  StructDescription d;
  d.props.emplace_back("stale", 1.0);  // storage is reused, not added to
  qen::TProps none;
  qen::DescribeStructure(*tab, none, d);
  EXPECT_EQ(d.name, c.name);
  EXPECT_TRUE(d.formula_ok);
  EXPECT_EQ(d.formula, c.formula);
  EXPECT_EQ(d.hydrogens, c.hydrogens);
  EXPECT_EQ(d.bonds, c.bonds_counted);
  EXPECT_EQ(d.charge, c.charge);
  EXPECT_EQ(d.rings, c.rings);
  EXPECT_EQ(d.ring_sizes, c.ring_sizes);
  EXPECT_EQ(d.aromatic_rings, c.aromatic_rings);
  EXPECT_NEAR(d.exact_mass, c.exact_mass, 2e-6);
  for (const auto& [kind, count] : c.groups) EXPECT_EQ(d.groups[kind], count) << qen::FrgTypeName(kind);
  EXPECT_TRUE(d.props.empty());
  EXPECT_TRUE(d.cas.empty());
  int entries_atoms = 0;
  for (const auto& e : d.formula_entries) entries_atoms += e[2];
  EXPECT_EQ(entries_atoms, d.atoms + d.hydrogens);
}

INSTANTIATE_TEST_SUITE_P(Describe, Describe, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// More kinds of atom than a formula record holds: no formula text or entries, and the masses come from the
// atoms themselves.
TEST(Describe, BeyondTheFormulaRecordMassesComeFromTheAtoms) {
  const char* kinds = "He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti";
  auto tab = qentest::make_tab(kinds, "");
  StructDescription d;
  qen::DescribeStructure(*tab, qen::TProps{}, d);
  EXPECT_FALSE(d.formula_ok);
  EXPECT_TRUE(d.formula.empty());
  EXPECT_TRUE(d.formula_entries.empty());
  double exact = d.hydrogens * qen::ExactAtWeight(1);
  for (int z : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
    exact += qen::ExactAtWeight(z);
  EXPECT_NEAR(d.exact_mass, exact, 1e-9);
  EXPECT_GT(d.weight, exact * 0.99);
}

// Data items: a name given twice keeps its first place and its last value; CAS number and coordinates come
// from the record.
TEST(Describe, DataItemsCasAndCoordinates) {
  const std::string record =
      "ethanol\n  QN\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
      "   -1.2990   -0.2500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    0.0000    0.5000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    1.2990   -0.2500    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "  1  2  1  0\n  2  3  1  0\nM  END\n"
      "> <MELTP>\n-114\n\n> <BOILP>\n78\n\n> <MELTP>\n-114.1\n\n> <CAS_RN>\n64-17-5\n\n$$$$\n";
  qen::StructureReader reader = qen::StructureReader::FromText(record, "ethanol.sdf");
  qen::TCTab tab(nullptr);
  qen::StructRecord rec;
  ASSERT_TRUE(reader.next(tab, rec));
  StructDescription d;
  qen::DescribeStructure(tab, rec.props, d);
  const std::vector<std::pair<std::string, double>> props = {{"MELTP", -114.1}, {"BOILP", 78}};
  EXPECT_EQ(d.props, props);
  EXPECT_EQ(d.cas, "64-17-5");
  EXPECT_TRUE(d.coords);
  EXPECT_EQ(d.atoms, 3);
}

// One list of items described into record after record: what each record holds, whatever the record before
// held (more items, fewer, a number where this one has text), whether its items are copied or taken.
TEST(Describe, ItemsOfOneRecordAfterAnother) {
  using Item = StructDescription::Item;
  const std::vector<qen::TSDItems> records = {
      {{"MELTP", "12.5"}, {"a name longer than any short string", "a text longer than any short string"}},
      {{"NOTE", "x"}, {"MELTP", "7"}, {"NOTE", "second"}, {"BOILP", "300"}, {"ID", "ZINC00000001"}},
      {{"BOILP", "n/a"}},
      {},
      {{"a name longer than any short string", "1e5"}, {"ID", " 42 "}, {"X", ""}},
  };
  const std::vector<std::vector<Item>> expected = {
      {{"MELTP", "12.5", true, 12.5}, {"a name longer than any short string", "a text longer than any short string"}},
      {{"NOTE", "x"}, {"MELTP", "7", true, 7}, {"BOILP", "300", true, 300}, {"ID", "ZINC00000001"}},
      {{"BOILP", "n/a"}},
      {},
      {{"a name longer than any short string", "1e5", true, 1e5}, {"ID", " 42 ", true, 42}, {"X", ""}},
  };
  for (const bool take : {false, true}) {
    std::vector<Item> out;
    for (std::size_t r = 0; r < records.size(); ++r) {
      qen::TSDItems items = records[r];
      if (take)
        qen::DescribeItems(std::move(items), out);
      else
        qen::DescribeItems(items, out);
      EXPECT_EQ(out, expected[r]) << "record " << r << (take ? ", items taken" : ", items copied");
    }
  }
}

TEST(Describe, GroupNamesAreTheEnumerationNames) {
  EXPECT_STREQ(qen::FrgTypeName(qen::NSglBnd), "NSglBnd");
  EXPECT_STREQ(qen::FrgTypeName(qen::COOH), "COOH");
  EXPECT_STREQ(qen::FrgTypeName(qen::NNH2), "NNH2");
  EXPECT_STREQ(qen::FrgTypeName(qen::FrgTypeCount), "");
}

// A data item's text is a number when it holds one decimal number with blanks (spaces, tabs) around it only.
TEST(Describe, SdValueIsOneNumberBetweenBlanks) {
  const struct {
    const char* text;
    bool number;
    double value;
  } cases[] = {
      {"258", true, 258},   {" -7.25\t", true, -7.25}, {"\t+.5  ", true, 0.5}, {"1e5", true, 1e5},
      {"", false, 0},       {" \t ", false, 0},        {"12 34", false, 0},    {"1.2.3", false, 0},
      {"7 x", false, 0},    {"- 1", false, 0},         {"\n1", false, 0},      {"1e", false, 0},
  };
  for (const auto& c : cases) {
    double value = -1;
    EXPECT_EQ(qen::SdValueIsNumber(c.text, value), c.number) << '"' << c.text << '"';
    EXPECT_EQ(value, c.number ? c.value : -1) << '"' << c.text << '"';
  }
}

// The number is the double nearest to the text, as from_chars reads it, bit for bit: short and long digit runs,
// points anywhere, exponents near and far, and the edges of the integer and power ranges.
TEST(Describe, SdValueIsTheNearestDouble) {
  const auto check = [](const std::string& text) {
    double value = 0, expected = 0;
    ASSERT_TRUE(qen::SdValueIsNumber(text, value)) << text;
    const std::string_view t = text[0] == '+' ? std::string_view(text).substr(1) : std::string_view(text);
    std::from_chars(t.data(), t.data() + t.size(), expected);
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    EXPECT_EQ(value, expected) << text;
  };
  for (const char* text : {"9007199254740992", "9007199254740993", "9007199254740993e-22", "1e22", "1e23", "3e-22",
                           "3e-23", "-0", "-0.0e5", "0.1", "123456789012345678901234", "1.7976931348623157e308",
                           "4.9e-324", "0.000213629", "9.48919e-05", "-78.6454"})
    check(text);
  std::mt19937_64 random(20260103);
  for (int i = 0; i < 200000; ++i) {
    std::string text;
    if (const auto sign = random() % 4; sign < 2) text += sign == 0 ? '-' : '+';
    const int digits = 1 + static_cast<int>(random() % 24);
    const int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
    for (int k = 0; k < digits; ++k) {
      if (k == point) text += '.';
      text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2 == 0) text += "e" + std::to_string(static_cast<int>(random() % 61) - 30);
    check(text);
  }
}

}  // namespace
