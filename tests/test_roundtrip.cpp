// What a structure keeps on its way through the readers and writers: coordinates in the file's unit, bond
// stereo marks, every SD data item, and records that fit the table only once their plain hydrogens are folded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cform/QEN_cform.h"
#include "cstruct/QEN_cstruct.h"
#include "host/QEN_textfile.h"

namespace {

using qen::TCTab;
using qen::TextFile;

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string data(const std::string& name) { return slurp(std::string(QEN_TEST_DATA_DIR) + "/" + name); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

bool read_mol(TCTab& tab, const std::string& text) {
  TextFile f;
  f.ResetText(text);
  return tab.ReadFromMDLMolFile(f);
}

bool read_sd(TCTab& tab, const std::string& text, qen::TSDItems& items) {
  TextFile f;
  f.ResetText(text);
  qen::TProps props;
  return tab.ReadFromMDLSDFile(f, props, items);
}

std::string mol_text(const TCTab& tab) {
  TextFile out;
  out.RewriteText();
  tab.WriteToMDLMolFile(out, "", "qentest", 0, "");
  return out.Text();
}

// Columns 1-30 (x, y, z) of the atom lines of a molfile: the coordinates as text.
std::vector<std::string> coordinate_columns(const std::string& molfile) {
  const auto l = lines(molfile);
  const int n = std::stoi(l.at(3).substr(0, 3));
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(l.at(static_cast<std::size_t>(4 + i)).substr(0, 30));
  return out;
}

// Bond lines of a molfile, each "aaabbbtttsss".
std::vector<std::string> bond_lines(const std::string& molfile) {
  const auto l = lines(molfile);
  const int n = std::stoi(l.at(3).substr(0, 3)), m = std::stoi(l.at(3).substr(3, 3));
  std::vector<std::string> out;
  for (int j = 0; j < m; ++j) out.push_back(l.at(static_cast<std::size_t>(4 + n + j)).substr(0, 12));
  return out;
}

double file_distance(const TCTab& t, int a, int b) {
  double s = 0;
  for (int d = 1; d <= 3; ++d) s += std::pow(t.GetFileCoords(a, d) - t.GetFileCoords(b, d), 2);
  return std::sqrt(s);
}

// ---- coordinates ----

TEST(FileCoordinates, WritersWriteTheCoordinatesAsRead) {
  const std::string input = data("alanine-3d.mol");
  TCTab tab(nullptr);
  ASSERT_TRUE(read_mol(tab, input)) << tab.ReadError();
  // The display's normalised numbers are still there.
  EXPECT_EQ(tab.GetCoords(1, 1) == 0 || tab.GetCoords(1, 1) > 1, true);
  const auto expected = coordinate_columns(input);
  EXPECT_EQ(coordinate_columns(mol_text(tab)), expected);

  TextFile ctab;
  ctab.RewriteText();
  tab.WriteToMDLCTabFile(ctab);
  EXPECT_EQ(coordinate_columns("\n\n\n" + ctab.Text()), expected);

  TextFile sd;
  sd.RewriteText();
  tab.WriteToMDLSDFile(sd, {}, "qentest");
  EXPECT_EQ(coordinate_columns(sd.Text()), expected);
  EXPECT_NE(lines(sd.Text()).at(1).find("3D"), std::string::npos);
}

TEST(FileCoordinates, EditsKeepTheRecordConsistent) {
  TCTab tab(nullptr), copy(nullptr);
  ASSERT_TRUE(read_mol(tab, data("alanine-3d.mol")));
  const double x5 = tab.GetFileCoords(5, 1), y5 = tab.GetFileCoords(5, 2), z5 = tab.GetFileCoords(5, 3);
  const double x13 = tab.GetFileCoords(13, 1);
  EXPECT_NEAR(file_distance(tab, 1, 2), 1.52, 0.05);  // a C-C bond, in Angstrom
  const double cn = file_distance(tab, 1, 3);

  copy.CopyFrom(tab);
  EXPECT_EQ(coordinate_columns(mol_text(copy)), coordinate_columns(mol_text(tab)));

  // Deleting atom 1 moves atom 13 into its slot with the coordinates it was read with.
  tab.DeleteAtom(1);
  EXPECT_DOUBLE_EQ(tab.GetFileCoords(1, 1), x13);
  EXPECT_DOUBLE_EQ(tab.GetFileCoords(5, 1), x5);
  EXPECT_DOUBLE_EQ(tab.GetFileCoords(5, 2), y5);
  EXPECT_DOUBLE_EQ(tab.GetFileCoords(5, 3), z5);

  // A moved atom is mapped through the frame of the read: close to where the move puts it, in Angstrom.
  copy.SetCoords(2, 1, copy.GetCoords(2, 1) + 100.0f);
  EXPECT_FALSE(copy.HasReadCoords(2));
  EXPECT_NEAR(copy.GetFileCoords(2, 1) - copy.GetFileCoords(1, 1),
              (copy.GetCoords(2, 1) - copy.GetCoords(1, 1)) * copy.FileCoordFrame().Scale, 1e-3);
  // Rotating the whole structure keeps its bond lengths in the file's unit.
  copy.RotateWithPCA();
  EXPECT_NEAR(file_distance(copy, 1, 3), cn, 0.01);

  copy.Clear();
  EXPECT_EQ(copy.FileCoordFrame().Scale, 0.0);
  tab.SetCoordsPresent(false);
  EXPECT_EQ(tab.GetFileCoords(5, 1), 0.0);
}

TEST(FileCoordinates, TablesBuiltInCodeWriteTypicalBondLengths) {
  // Propane drawn with bonds of 40 units (pixels, say): written with bonds of 1.5 Angstrom.
  TCTab tab(nullptr);
  for (int i = 0; i < 3; ++i) {
    qen::CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    e.Coords[1] = static_cast<float>(100 + 40 * i);
    e.Coords[2] = 200;
    tab.AddAtom(e);
  }
  tab.MakeConnection(1, 2, 1);
  tab.MakeConnection(2, 3, 1);
  TCTab back(nullptr);
  ASSERT_TRUE(read_mol(back, mol_text(tab)));
  EXPECT_NEAR(file_distance(back, 1, 2), 1.5, 1e-3);
  EXPECT_NEAR(file_distance(back, 2, 3), 1.5, 1e-3);
  // A stated unit is kept as it is.
  tab.SetCoordUnits(qen::cuAngstrom);
  EXPECT_DOUBLE_EQ(tab.GetFileCoords(3, 1), 180.0);
}

// ---- bond stereo ----

TEST(BondStereoMarks, ReadKeptAndWrittenBack) {
  TCTab tab(nullptr);
  qen::TSDItems items;
  const std::string file = data("items-wedges.sdf");
  ASSERT_TRUE(read_sd(tab, file, items)) << tab.ReadError();
  EXPECT_EQ(tab.BondStereo(2, 1), qen::bsDown);
  EXPECT_EQ(tab.BondStereo(1, 2), qen::bsNone);
  EXPECT_EQ(tab.CheckConnect(1, 2), 1);  // the bond type is untouched
  const auto bonds = bond_lines(mol_text(tab));
  EXPECT_NE(std::find(bonds.begin(), bonds.end(), "  2  1  1  6"), bonds.end());

  // Marks by code and direction, through the column reader and the free-format SD reader alike.
  struct Case {
    const char* bond;    // bond line 1: atoms 1 and 2, or 2 and 1
    int narrow, wide;    // the atom a mark starts from
    std::uint8_t code;
    const char* written;
  };
  const Case cases[] = {
      {"  1  2  1  1", 1, 2, qen::bsUp, "  1  2  1  1"},
      {"  2  1  1  4", 2, 1, qen::bsEither, "  2  1  1  4"},
      {"  1  2  2  3", 1, 2, qen::bsCisTransEither, "  1  2  2  3"},
      {"  1  2  2  1", 1, 2, qen::bsNone, "  1  2  2  0"},  // a wedge on a double bond means nothing
      {"  1  2  1  9", 1, 2, qen::bsNone, "  1  2  1  0"},
  };
  for (const auto& c : cases) {
    const std::string body = std::string("    0.0000    0.0000    0.0000 C   0  0\n    1.5000    0.0000    0.0000 C   0  0\n") +
                             c.bond + "\nM  END\n";
    const std::string record = "t\n\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n" + body;
    TCTab a(nullptr), b(nullptr);
    ASSERT_TRUE(read_mol(a, record)) << c.bond;
    ASSERT_TRUE(read_sd(b, record + "$$$$\n", items)) << c.bond;
    for (const TCTab* t : {&a, &b}) {
      EXPECT_EQ(t->BondStereo(c.narrow, c.wide), c.code) << c.bond;
      EXPECT_EQ(bond_lines(mol_text(*t)).at(0), c.written) << c.bond;
    }
  }
}

TEST(BondStereoMarks, FollowTheTableOperations) {
  TCTab tab(nullptr);
  qen::TSDItems items;
  ASSERT_TRUE(read_sd(tab, data("items-wedges.sdf"), items));
  TCTab copy(nullptr);
  copy.CopyFrom(tab);
  EXPECT_EQ(copy.BondStereo(2, 1), qen::bsDown);
  // Atom 6 (the last) moves into slot 1; the hash to the deleted methyl goes with it.
  copy.DeleteAtom(1);
  for (int i = 1; i <= copy.NAtoms(); ++i)
    for (int j = 1; j <= qen::MaxConn; ++j) EXPECT_EQ(copy.GetBondStereo(i, j), qen::bsNone) << i << " " << j;
  // Another bond type drops the mark; a removed bond takes it along.
  copy.CopyFrom(tab);
  copy.MakeConnection(1, 2, 2);
  EXPECT_EQ(copy.BondStereo(2, 1), qen::bsNone);
  copy.CopyFrom(tab);
  copy.MakeConnection(1, 2, 0);
  copy.MakeConnection(1, 2, 1);
  EXPECT_EQ(copy.BondStereo(2, 1), qen::bsNone);
  // Setting a mark from the other end moves it there.
  copy.CopyFrom(tab);
  EXPECT_TRUE(copy.SetBondStereo(1, 2, qen::bsUp));
  EXPECT_EQ(copy.BondStereo(1, 2), qen::bsUp);
  EXPECT_EQ(copy.BondStereo(2, 1), qen::bsNone);
  EXPECT_FALSE(copy.SetBondStereo(1, 5, qen::bsUp));
  // Comparison and search do not look at the marks.
  copy.SetBondStereo(1, 2, qen::bsNone);
  EXPECT_EQ(copy.CompareWith(tab), tab.CompareWith(tab));
}

// ---- SD data items ----

TEST(SdDataItems, EveryItemInOrderAsText) {
  TCTab tab(nullptr);
  qen::TSDItems items;
  TextFile f;
  f.ResetText(data("items-wedges.sdf"));
  qen::TProps props;
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  const qen::TSDItems expected = {{"ID", "ALA-0001"},  {"SOURCE", "vendor A\nbatch 7"}, {"MELTP", "258"},
                                  {"score", "-7.25"},  {"score", "-6.5"},                {"note", ">300 (dec.)"}};
  EXPECT_EQ(items, expected);
  // The listed numeric items are read as before.
  EXPECT_EQ(props[1].ID, "MELTP");
  EXPECT_EQ(props[1].Par, 258);
  EXPECT_TRUE(props[2].ID.empty());

  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  EXPECT_EQ(items, (qen::TSDItems{{"ID", "PEN-0002"}, {"BOILP", "119.5"}, {"CAS_RN", "3899-34-1"}}));
  EXPECT_EQ(tab.GetCASNr(), "3899-34-1");

  // Written back: the same items, the CAS number once.
  TextFile out;
  out.RewriteText();
  tab.WriteToMDLSDFile(out, items, "qentest");
  EXPECT_EQ(out.Text().find("CAS_RN"), out.Text().rfind("CAS_RN"));
  qen::TSDItems back;
  TCTab again(nullptr);
  ASSERT_TRUE(read_sd(again, out.Text(), back));
  EXPECT_EQ(back, items);
}

TEST(SdDataItems, ValueEdges) {
  struct Case {
    const char* name;
    const char* data;
    qen::TSDItems items;
  };
  const Case cases[] = {
      {"no blank line before the next header", "> <a>\n1\n> <b>\n2\n\n", {{"a", "1"}, {"b", "2"}}},
      {"header without value", "> <a>\n\n> <b>\nx\n\n", {{"a", ""}, {"b", "x"}}},
      {"value running into $$$$", "> <a>\nx\ny\n", {{"a", "x\ny"}}},
      {"header with a number and a field count", "> 25 <BOILP> (3)\n100\n\n", {{"BOILP", "100"}}},
  };
  for (const auto& c : cases) {
    TCTab tab(nullptr);
    qen::TSDItems items;
    const std::string rec = std::string("w\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                                        "    0.0000    0.0000    0.0000 O   0  0\nM  END\n") +
                            c.data + "$$$$\nnext\n";
    TextFile f;
    f.ResetText(rec);
    qen::TProps props;
    ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items)) << c.name;
    EXPECT_EQ(items, c.items) << c.name;
    std::string rest;
    f.ReadLn(rest);
    EXPECT_EQ(rest, "next") << c.name;  // the record ended at its own "$$$$"
  }
}

// One list of items read over record after record holds the last record's items only: fewer than before,
// shorter values than before, none for a record that breaks off in its atom block.
TEST(SdDataItems, EachReadLeavesItsOwnItemsOnly) {
  const auto rec = [](const std::string& atom_line, const std::string& data) {
    return "w\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n" + atom_line + "\nM  END\n" + data + "$$$$\n";
  };
  const std::string atom = "    0.0000    0.0000    0.0000 O   0  0";
  TextFile f;
  f.ResetText(rec(atom, "> <a name longer than fifteen letters>\na value longer than fifteen letters\nand a line\n\n"
                        "> <b>\n2\n\n> <c>\n3\n\n") +
              rec(atom, "> <d>\n4\n\n") + rec(atom, "") + rec(atom, "> <e>\n5\n\n") +
              rec("    0.0000    x.0000    0.0000 O   0  0", "> <f>\n6\n\n"));
  TCTab tab(nullptr);
  qen::TProps props;
  qen::TSDItems items;
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  EXPECT_EQ(items, (qen::TSDItems{{"a name longer than fifteen letters", "a value longer than fifteen letters\nand a line"},
                                  {"b", "2"},
                                  {"c", "3"}}));
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  EXPECT_EQ(items, (qen::TSDItems{{"d", "4"}}));
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  EXPECT_TRUE(items.empty());
  ASSERT_TRUE(tab.ReadFromMDLSDFile(f, props, items));
  EXPECT_EQ(items, (qen::TSDItems{{"e", "5"}}));
  EXPECT_THROW(tab.ReadFromMDLSDFile(f, props, items), qen::EInOutError);
  EXPECT_TRUE(items.empty());
}

// ---- records over the atom limit because of their hydrogens ----

// A linear alkane CnH(2n+2) with every hydrogen an atom of its own; `mark` changes hydrogen lines by their
// order (the first hydrogen is 0): "D" deuterium, "+" charged, "ISO" mass difference.
std::string alkane_sd(int carbons, const std::vector<std::pair<int, std::string>>& marks = {}) {
  std::string atoms, bonds;
  int n = 0, m = 0;
  char buf[96];
  for (int c = 1; c <= carbons; ++c) {
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f C   0  0\n", 1.25 * c, (c % 2) * 0.8, 0.0);
    atoms += buf;
    ++n;
    if (c > 1) std::snprintf(buf, sizeof buf, "%3d%3d  1  0\n", c - 1, c), bonds += buf, ++m;
  }
  int h = 0;
  for (int c = 1; c <= carbons; ++c) {
    const int count = (c == 1 || c == carbons) ? 3 : 2;
    for (int k = 0; k < count; ++k, ++h) {
      std::string sym = "H  ", tail = "  0  0";
      for (const auto& [which, how] : marks)
        if (which == h) {
          if (how == "D") sym = "D  ";
          if (how == "+") tail = "  0  3";
          if (how == "ISO") tail = "  1  0";
        }
      std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f %s%s\n", 1.25 * c, (c % 2) * 0.8 + 1.0, 0.3 * k, sym.c_str(), tail.c_str());
      atoms += buf;
      ++n;
      std::snprintf(buf, sizeof buf, "%3d%3d  1  0\n", c, n);
      bonds += buf;
      ++m;
    }
  }
  std::snprintf(buf, sizeof buf, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", n, m);
  return "alkane\n\n\n" + std::string(buf) + atoms + bonds + "M  END\n> <ID>\nX\n\n$$$$\n";
}

std::string formula_of(const TCTab& t) {
  qen::TFormulaRec f;
  t.CalcMolecularFormula(f);
  return qen::FormulaText(f, qen::ivSpecial, true, "");
}

TEST(FoldedHydrogens, SeventyAtomRecordReadsWithItsHydrogensFolded) {
  TCTab tab(nullptr);
  qen::TSDItems items;
  ASSERT_TRUE(read_sd(tab, data("tricosanone-70.sdf"), items)) << tab.ReadError();
  EXPECT_EQ(tab.NAtoms(), 24);
  EXPECT_EQ(tab.FoldedHydrogens(), 46);
  EXPECT_EQ(tab.ReadError(), "");
  EXPECT_EQ(formula_of(tab), "C23H46O");
  EXPECT_NEAR(tab.CalcChemMolWeight(), 338.62, 0.01);  // RDKit: 338.620
  EXPECT_EQ(tab.CalcMissingH(), 46);
  EXPECT_EQ(items.at(0).Value, "TRI-70");
  // The molfile reader does the same, and the writers write the folded table.
  TCTab mol(nullptr);
  ASSERT_TRUE(read_mol(mol, data("tricosanone-70.sdf")));
  EXPECT_EQ(mol.FoldedHydrogens(), 46);
  EXPECT_EQ(std::stoi(lines(mol_text(mol)).at(3).substr(0, 3)), 24);
  // The heavy atoms keep the coordinates they were read with.
  const auto in = coordinate_columns(data("tricosanone-70.sdf"));
  const auto out = coordinate_columns(mol_text(mol));
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], in[i]) << i;
  // The next read that folds nothing says so.
  ASSERT_TRUE(read_mol(mol, data("alanine-3d.mol")));
  EXPECT_EQ(mol.FoldedHydrogens(), 0);
}

TEST(FoldedHydrogens, OnlyPlainHydrogensFoldAndTheRestMustFit) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    int atoms;
    const char* formula;
  };
  const Case cases[] = {
      {"C30H62, 92 atoms", alkane_sd(30), true, 30, "C30H62"},
      {"a deuterium stays an atom", alkane_sd(30, {{5, "D"}}), true, 31, ""},
      {"62 carbons and one deuterium fit", alkane_sd(62, {{0, "D"}}), true, 63, ""},
      {"62 carbons and two deuteriums do not", alkane_sd(62, {{0, "D"}, {7, "D"}}), false, 0, ""},
      {"a charged hydrogen stays an atom", alkane_sd(30, {{3, "+"}}), true, 31, ""},
      {"64 carbons do not fit", alkane_sd(64), false, 0, ""},
  };
  for (const auto& c : cases) {
    TCTab tab(nullptr);
    qen::TSDItems items;
    EXPECT_EQ(read_sd(tab, c.text, items), c.ok) << c.name << ": " << tab.ReadError();
    EXPECT_EQ(tab.NAtoms(), c.atoms) << c.name;
    if (c.ok && *c.formula) {
      EXPECT_EQ(formula_of(tab), c.formula) << c.name;
    }
    if (!c.ok) {
      EXPECT_NE(tab.ReadError().find("more than 63 atoms"), std::string::npos) << c.name << ": " << tab.ReadError();
      EXPECT_EQ(tab.FoldedHydrogens(), 0);
      EXPECT_EQ(items.size(), 1u) << c.name;  // a rejected record still gives its items
    }
  }
}

TEST(FoldedHydrogens, CountsTheValenceRuleCannotGiveBackAreStated) {
  // PH5 beside 60 lone carbons (66 atoms): phosphorus keeps its five hydrogens, more than its valence of three.
  std::string atoms = "    0.0000    0.0000    0.0000 P   0  0\n", bonds;
  char buf[96];
  for (int k = 1; k <= 5; ++k) {
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f H   0  0\n", 1.4 * k, 0.5, 0.0);
    atoms += buf;
    std::snprintf(buf, sizeof buf, "  1%3d  1  0\n", k + 1);
    bonds += buf;
  }
  for (int c = 0; c < 60; ++c) {
    std::snprintf(buf, sizeof buf, "%10.4f%10.4f%10.4f C   0  0\n", 3.0 * (c % 8), 3.0 + 3.0 * (c / 8), 0.0);
    atoms += buf;
  }
  TCTab tab(nullptr);
  qen::TSDItems items;
  ASSERT_TRUE(read_sd(tab, "ph5\n\n\n 66  5  0  0  0  0  0  0  0  0999 V2000\n" + atoms + bonds + "M  END\n$$$$\n", items))
      << tab.ReadError();
  EXPECT_EQ(tab.NAtoms(), 61);
  EXPECT_EQ(tab.NrHAtoms(1), 5);
  EXPECT_EQ(formula_of(tab), "C60H245P");
}

TEST(FoldedHydrogens, KeptAtomsMoveUpWithTheirValues) {
  // Each heavy atom of a chain of 22 comes after its hydrogens, so every kept atom moves to a lower number and
  // takes its element, mass number, charge and coordinates read along.
  const int heavy = 22;
  std::string atoms, bonds;
  int n = 0, m = 0;
  std::vector<int> number(heavy);
  char line[96];
  for (int h = 0; h < heavy; ++h) {
    const int hydrogens = h == 0 || h == heavy - 1 ? 3 : 2;
    for (int k = 0; k < hydrogens; ++k) {
      std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f H   0  0  0\n", 1.5 * h, 1.0 + k, -0.5);
      atoms += line;
      ++n;
    }
    const char* symbol = h == 5 ? "N" : "C";
    std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s%2d%3d  0\n", 1.5 * h, 0.25 * (h % 3), 0.125 * h, symbol,
                  h == 10 ? 1 : 0, h == 5 ? 3 : 0);
    atoms += line;
    number[static_cast<std::size_t>(h)] = ++n;
    for (int k = 1; k <= hydrogens; ++k) {
      std::snprintf(line, sizeof line, "%3d%3d  1  0\n", n - k, n);
      bonds += line;
      ++m;
    }
    if (h > 0) {
      std::snprintf(line, sizeof line, "%3d%3d  1  0\n", number[static_cast<std::size_t>(h - 1)], n);
      bonds += line;
      ++m;
    }
  }
  std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", n, m);
  TCTab tab(nullptr);
  qen::TSDItems items;
  ASSERT_TRUE(read_sd(tab, "chain\n\n\n" + std::string(line) + atoms + bonds + "M  END\n$$$$\n", items)) << tab.ReadError();
  ASSERT_EQ(tab.NAtoms(), heavy);
  EXPECT_EQ(tab.FoldedHydrogens(), n - heavy);
  for (int h = 0; h < heavy; ++h) {
    const int a = h + 1;
    EXPECT_EQ(tab.GetAtNum(a), h == 5 ? 7 : 6) << a;
    EXPECT_EQ(tab.GetAtWeight(a), h == 5 ? 14 : h == 10 ? 13 : 12) << a;
    EXPECT_EQ(tab.GetCharge(a), h == 5 ? 1 : 0) << a;
    EXPECT_EQ(tab.GetFileCoords(a, 1), 1.5 * h) << a;
    EXPECT_EQ(tab.GetFileCoords(a, 2), 0.25 * (h % 3)) << a;
    EXPECT_EQ(tab.GetFileCoords(a, 3), 0.125 * h) << a;
  }
}

TEST(FoldedHydrogens, BondLinesOfThreeDigitAtomNumbersReadByColumns) {
  // Atom numbers from 100 on fill their columns: " 30100  1  0" is atom 30 and atom 100.
  TCTab tab(nullptr);
  qen::TSDItems items;
  const std::string text = alkane_sd(40);  // 122 atoms
  ASSERT_NE(text.find(" 30100  1  0"), std::string::npos);
  ASSERT_TRUE(read_sd(tab, text, items)) << tab.ReadError();
  EXPECT_EQ(tab.NAtoms(), 40);
  EXPECT_EQ(tab.FoldedHydrogens(), 82);
}

}  // namespace
