// Standard InChI and InChIKey through the IUPAC library: keys of well-known structures, each compared with
// the key Open Babel gives for the same structure through the same library (obabel -:"SMILES" -oinchikey),
// the library's warnings passed on, aromatic bonds given as a Kekule form, and coordinates given only where
// they are the structure's own geometry.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/QEN_textfile.h"
#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;
using qentest::repeat;
using qentest::ring_bonds;

namespace {

struct KeyCase {
  const char* name;
  std::string atoms;
  std::string bonds;
  std::function<void(TCTab&)> edit;  // isotopes and the like, after building
  const char* key;                    // Open Babel's key for the SMILES in the comment
  const char* warning;                // a part of the library's message, or "" for none
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

const KeyCase kKeys[] = {
    // CCO
    {"Ethanol", "C C O", "1-2 2-3", nullptr, "LFQSCWFLJHTTHZ-UHFFFAOYSA-N", ""},
    // Cn1cnc2c1c(=O)n(C)c(=O)n2C, drawn in one Kekule form
    {"Caffeine", "C N C N C C C O N C C O N C",
     "1-2 2-3 3=4 4-5 5=6 6-2 6-7 7=8 7-9 9-10 9-11 11=12 11-13 13-5 13-14", nullptr,
     "RYYVLZVUVIJVGH-UHFFFAOYSA-N", ""},
    // c1ccccc1, drawn with aromatic bonds
    {"BenzeneAromaticBonds", "C C C C C C", ring_bonds(1, 6, ':'), nullptr, "UHOVQNZJYSORNB-UHFFFAOYSA-N", ""},
    // c1ccncc1, drawn with aromatic bonds: the nitrogen takes a double bond and no hydrogen
    {"PyridineAromaticBonds", "N C C C C C", ring_bonds(1, 6, ':'), nullptr, "JUJWROOIHBZHMG-UHFFFAOYSA-N", ""},
    // c1ccc2ccccc2c1: fusion atoms 4 and 5 with three aromatic bonds each
    {"NaphthaleneAromaticBonds", repeat("C", 10), "1:2 2:3 3:4 4:5 5:6 6:1 5:7 7:8 8:9 9:10 10:4", nullptr,
     "UFWIBTONFRDIAS-UHFFFAOYSA-N", ""},
    // c1cccc2cccc2c1: a seven- and a five-membered ring, so the Kekule form runs round odd rings
    {"AzuleneAromaticBonds", repeat("C", 10), ring_bonds(1, 7, ':') + " 7:8 8:9 9:10 10:1", nullptr,
     "CUFNKYGDVFVPHO-UHFFFAOYSA-N", ""},
    // c1cc2ccc3ccc4ccc5ccc6ccc1c1c2c3c4c5c61: 24 atoms in seven fused rings, one Kekule form to find among many
    {"CoroneneAromaticBonds", repeat("C", 24),
     "1:2 2:3 3:4 4:5 5:6 6:7 7:8 8:9 9:10 10:11 11:12 12:13 13:14 14:15 15:16 16:17 17:18 18:19 19:20 20:21 21:22 "
     "22:23 23:24 18:1 20:3 21:6 22:9 23:12 24:15 24:19",
     nullptr, "VPUGDVKSAQVFFS-UHFFFAOYSA-N", ""},
    // Cn1cnc2c1c(=O)n(C)c(=O)n2C drawn with aromatic bonds: the carbonyl carbons and the substituted nitrogens
    // take no ring double bond, so the form runs over the five-membered ring and the fusion bond
    {"CaffeineAromaticBonds", "C N C N C C C O N C C O N C",
     "1-2 2:3 3:4 4:5 5:6 6:2 6:7 7=8 7:9 9-10 9:11 11=12 11:13 13:5 13-14", nullptr,
     "RYYVLZVUVIJVGH-UHFFFAOYSA-N", ""},
    // c1cc[nH]c1 with the hydrogen as an atom: the nitrogen keeps single bonds
    {"PyrroleAromaticBonds", "N C C C C H", ring_bonds(1, 5, ':') + " 1-6", nullptr,
     "KAESVJOAVNADME-UHFFFAOYSA-N", ""},
    // CC(=O)O
    {"AceticAcid", "C C O O", "1-2 2=3 2-4", nullptr, "QTBSBXVTEAMEQO-UHFFFAOYSA-N", ""},
    // [2H]C(Cl)(Cl)Cl: deuterium as an atom of mass number 2
    {"ChloroformD", "C Cl Cl Cl H", "1-2 1-3 1-4 1-5", [](TCTab& t) { t.SetAtWeight(5, 2); },
     "HEDRZPFGACZZDS-MICDWDOJSA-N", ""},
    // [13CH3]CO
    {"Ethanol13C", "C C O", "1-2 2-3", [](TCTab& t) { t.SetAtWeight(1, 13); }, "LFQSCWFLJHTTHZ-OUBTZVSYSA-N", ""},
    // C[N+](C)(C)C
    {"Tetramethylammonium", "C N+ C C C", "1-2 2-3 2-4 2-5", nullptr, "QEMXHQIAXOOASZ-UHFFFAOYSA-N", ""},
    // CC(=O)[O-]: the standard InChI takes the proton off and says so
    {"Acetate", "C C O O-", "1-2 2=3 2-4", nullptr, "QTBSBXVTEAMEQO-UHFFFAOYSA-M", "Proton(s) added/removed"},
    // [NH4+]: a lone charged nitrogen carries four hydrogens
    {"Ammonium", "N+", "", nullptr, "QGZKDVFQNNGYKY-UHFFFAOYSA-O", "Proton(s) added/removed"},
    // [Na+].[Cl-]: two pieces
    {"SodiumChloride", "Na+ Cl-", "", nullptr, "FAPWRFPIFSIZLT-UHFFFAOYSA-M", "Proton(s) added/removed"},
    // [CH3+], [BH4-], [H+] and [H][H]: hydrogens stated where the valence rule would give others
    {"Methylium", "C+", "", [](TCTab& t) { t.SetHCount(1, 3); }, "JUHDUIDUEUEQND-UHFFFAOYSA-N", ""},
    {"Borohydride", "B-", "", [](TCTab& t) { t.SetHCount(1, 4); }, "CROBTXVXNQNKKO-UHFFFAOYSA-N", ""},
    {"Proton", "H+", "", [](TCTab& t) { t.SetHCount(1, 0); }, "GPRLSGONYQIRFK-UHFFFAOYSA-N",
     "Proton(s) added/removed"},
    {"Hydrogen", "H H", "1-2", [](TCTab& t) { t.SetHCount(1, 0), t.SetHCount(2, 0); }, "UFHFLCQGNIYNRP-UHFFFAOYSA-N",
     ""},
    {"HydrogenAsOneAtom", "H", "", [](TCTab& t) { t.SetHCount(1, 1); }, "UFHFLCQGNIYNRP-UHFFFAOYSA-N", ""},
    // C(C)(C)(C)(C)C: five bonds at carbon are accepted with a warning
    {"PentavalentCarbon", "C C C C C C", "1-2 1-3 1-4 1-5 1-6", nullptr, "PJNAWCYHQGIPJJ-UHFFFAOYSA-N",
     "Accepted unusual valence(s): C(5)"},
    // C[N+]#[C-], drawn neutral as C-N#C: the terminal carbon gets no hydrogen, and the library accepts the
    // neutral drawing with a warning
    {"MethylIsocyanide", "C N C", "1-2 2#3", nullptr, "ZRKSVHFXTRFQFL-UHFFFAOYSA-N",
     "Accepted unusual valence(s): N(4); C(3)"},
};

class InChIKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(InChIKeys, EqualOpenBabelsKeyAndPassWarningsOn) {
  const KeyCase& c = GetParam();
  auto tab = make_tab(c.atoms, c.bonds);
  if (c.edit) c.edit(*tab);
  const InChIResult r = tab->CalcInChI();
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.key, c.key) << r.inchi;
  EXPECT_EQ(r.inchi.rfind("InChI=1S/", 0), 0u) << r.inchi;
  if (*c.warning)
    EXPECT_NE(r.message.find(c.warning), std::string::npos) << r.message;
  else
    EXPECT_EQ(r.message, "");
}

INSTANTIATE_TEST_SUITE_P(WellKnown, InChIKeys, testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InChI, ATableWithoutAnInChIGivesTheReason) {
  TCTab empty(nullptr);
  InChIResult r = empty.CalcInChI();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.inchi, "");
  EXPECT_EQ(r.key, "");
  EXPECT_NE(r.message, "");

  auto star = make_tab("C *", "1-2");
  r = star->CalcInChI();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "atom 2 has no element");

  auto odd = make_tab("C C", "1-2");
  odd->SetTypConn(1, 1, 7);
  odd->SetTypConn(2, 1, 7);
  r = odd->CalcInChI();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "bond 1-2 has type 7, which is no bond order");
}

// 2-Butene read from molfiles with the methyls on opposite or on the same side of the double bond: the
// drawing is the file's own geometry, so the E/Z layer follows it (C/C=C/C and C/C=C\C in Open Babel).
std::string butene_molfile(double c4y) {
  char atoms[400];
  std::snprintf(atoms, sizeof atoms,
                "   -0.7500    1.3000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                "    2.2500 %9.4f    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n",
                c4y);
  return std::string("2-butene\n  test\n\n  4  3  0  0  0  0  0  0  0  0999 V2000\n") + atoms +
         "  1  2  1  0\n  2  3  2  0\n  3  4  1  0\nM  END\n";
}

TEST(InChI, FileGeometryGivesStereoLayersALayoutGivesNone) {
  const struct {
    double c4y;
    const char* key;
  } kDrawings[] = {{-1.3, "IAQRGUVFOMOMEM-ONEGZZNKSA-N"}, {1.3, "IAQRGUVFOMOMEM-ARJAWSKDSA-N"}};
  for (const auto& d : kDrawings) {
    TCTab tab(nullptr);
    TMemoryStream in(butene_molfile(d.c4y));
    ASSERT_TRUE(tab.ReadFromMDLMolStream(in));
    EXPECT_FALSE(tab.CoordsLaidOut());
    EXPECT_EQ(tab.CalcInChI().key, d.key) << d.c4y;

    // Laid out anew, the double bond is drawn one way or the other, but that is no fact about the molecule.
    tab.Compute2DCoords();
    EXPECT_TRUE(tab.CoordsLaidOut());
    const InChIResult r = tab.CalcInChI();
    EXPECT_EQ(r.key, "IAQRGUVFOMOMEM-UHFFFAOYSA-N") << r.inchi;

    // A copy keeps the knowledge; a table read again from a file takes the file's drawing as geometry.
    TCTab copy(nullptr);
    copy.CopyFrom(tab);
    EXPECT_TRUE(copy.CoordsLaidOut());
    EXPECT_EQ(copy.CalcInChI().key, "IAQRGUVFOMOMEM-UHFFFAOYSA-N");
    TMemoryStream again(butene_molfile(d.c4y));
    ASSERT_TRUE(copy.ReadFromMDLMolStream(again));
    EXPECT_FALSE(copy.CoordsLaidOut());
    EXPECT_EQ(copy.CalcInChI().key, d.key);
  }
}

// 2-Butanol drawn with its OH on a wedge or a hash, marked at either end of the bond: the library reads the
// centre's configuration from the drawing (keys as Open Babel gives them for these molfiles); after a layout
// the configuration is unknown to the table and the key has no stereo layer.
TEST(InChI, WedgesOfAFileGiveTheConfiguration) {
  const std::string atoms =
      "   -1.2990   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    0.0000    1.5000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    1.2990   -0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
      "    2.5981    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n";
  const struct {
    const char* bond;
    const char* key;
  } kMarks[] = {{"  2  3  1  1", "BTANRVKWQNVYAZ-SCSAIBSYSA-N"},
                {"  2  3  1  6", "BTANRVKWQNVYAZ-BYPYZUCNSA-N"},
                {"  3  2  1  1", "BTANRVKWQNVYAZ-UHFFFAOYSA-N"}};  // wide end at the centre: no configuration
  for (const auto& m : kMarks) {
    TCTab tab(nullptr);
    TMemoryStream in("2-butanol\n  test\n\n  5  4  0  0  0  0  0  0  0  0999 V2000\n" + atoms +
                     "  1  2  1  0\n" + m.bond + "\n  2  4  1  0\n  4  5  1  0\nM  END\n");
    ASSERT_TRUE(tab.ReadFromMDLMolStream(in));
    EXPECT_EQ(tab.CalcInChI().key, m.key) << m.bond;
    tab.Compute2DCoords();
    EXPECT_EQ(tab.CalcInChI().key, "BTANRVKWQNVYAZ-UHFFFAOYSA-N") << m.bond;
    // The new drawing keeps no wedge that could show the other configuration.
    EXPECT_EQ(tab.BondStereo(2, 3), bsNone);
    EXPECT_EQ(tab.BondStereo(3, 2), bsNone);
  }
}

TEST(InChI, ATableWithoutCoordinatesHasNoStereoLayer) {
  auto butene = make_tab("C C C C", "1-2 2=3 3-4");
  const InChIResult r = butene->CalcInChI();
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.key, "IAQRGUVFOMOMEM-UHFFFAOYSA-N");
  EXPECT_EQ(r.inchi, "InChI=1S/C4H8/c1-3-4-2/h3-4H,1-2H3");
}

}  // namespace
