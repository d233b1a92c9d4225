// Aromaticity perception on structures whose answers every chemist knows, each drawn in both Kekule forms
// (a five-membered ring with one Kekule form is drawn a second time numbered from another atom), and the
// search that compares aromatic bonds whatever their Kekule form.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <string>

#include "tests/ctab_builder.h"

using namespace qen;
using qentest::make_tab;

namespace {

class QuietTrace : public testing::Environment {
 public:
  void SetUp() override { TCTab::SetSubStrucTraceFile(""); }
};
const auto* const kQuiet = testing::AddGlobalTestEnvironment(new QuietTrace);

struct Drawing {
  const char* atoms;
  const char* bonds;
};

struct AromaticCase {
  const char* name;
  Drawing one, other;  // the two Kekule forms
  int aromatic_rings;
  int aromatic_atoms;
  int aromatic_bonds;
};

const AromaticCase kCases[] = {
    {"Benzene", {"C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"}, {"C C C C C C", "1-2 2=3 3-4 4=5 5-6 6=1"}, 1, 6, 6},
    {"Pyridine", {"N C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"}, {"N C C C C C", "1-2 2=3 3-4 4=5 5-6 6=1"}, 1, 6, 6},
    {"Pyrrole", {"N C C C C", "1-2 2=3 3-4 4=5 5-1"}, {"C C N C C", "1=2 2-3 3-4 4=5 5-1"}, 1, 5, 5},
    {"Furan", {"O C C C C", "1-2 2=3 3-4 4=5 5-1"}, {"C C O C C", "1=2 2-3 3-4 4=5 5-1"}, 1, 5, 5},
    {"Thiophene", {"S C C C C", "1-2 2=3 3-4 4=5 5-1"}, {"C C S C C", "1=2 2-3 3-4 4=5 5-1"}, 1, 5, 5},
    // The hydrogen on either nitrogen: N1-H or N3-H.
    {"Imidazole", {"N C N C C", "1-2 2=3 3-4 4=5 5-1"}, {"N C N C C", "1=2 2-3 3-4 4=5 5-1"}, 1, 5, 5},
    // Atoms 5 and 10 are the fusion atoms; the first form has the double bond between them.
    {"Naphthalene",
     {"C C C C C C C C C C", "1=2 2-3 3=4 4-5 5=10 5-6 6=7 7-8 8=9 9-10 10-1"},
     {"C C C C C C C C C C", "1-2 2=3 3-4 4=5 5-10 5-6 6=7 7-8 8=9 9-10 10=1"}, 2, 10, 11},
    {"Quinoline",
     {"N C C C C C C C C C", "1=2 2-3 3=4 4-5 5=10 5-6 6=7 7-8 8=9 9-10 10-1"},
     {"N C C C C C C C C C", "1-2 2=3 3-4 4=5 5-10 5-6 6=7 7-8 8=9 9-10 10=1"}, 2, 10, 11},
    // Seven-ring 1..7, five-ring 1 7 8 9 10: 7 and 5 pi electrons apart, 10 together round the edge. The
    // middle bond 1-7 is no aromatic bond, so neither ring has all its bonds aromatic.
    {"Azulene",
     {"C C C C C C C C C C", "1-2 2=3 3-4 4=5 5-6 6=7 7-1 7-8 8=9 9-10 10=1"},
     {"C C C C C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-7 7-1 7=8 8-9 9=10 10-1"}, 0, 10, 10},
    // N1 C2 C3, fusion atoms 4 and 9, benzene ring 4..9.
    {"Indole",
     {"N C C C C C C C C", "1-2 2=3 3-4 4=9 4-5 5=6 6-7 7=8 8-9 9-1"},
     {"N C C C C C C C C", "1-2 2=3 3-4 4=5 4-9 5-6 6=7 7-8 8=9 9-1"}, 2, 9, 10},
    // Six-ring N1 C2 N3 C4 C5 C6, five-ring C4 C5 N7 C8 N9 (N9-H).
    {"Purine",
     {"N C N C C C N C N", "1=6 1-2 2=3 3-4 4=5 5-6 5-7 7=8 8-9 9-4"},
     {"N C N C C C N C N", "1=2 2-3 3=4 4-5 5=6 6-1 5-7 7=8 8-9 9-4"}, 2, 9, 10},
    {"CyclopentadienylAnion", {"C- C C C C", "1-2 2=3 3-4 4=5 5-1"}, {"C C C- C C", "1=2 2-3 3-4 4=5 5-1"}, 1, 5, 5},
    {"TropyliumCation",
     {"C+ C C C C C C", "1-2 2=3 3-4 4=5 5-6 6=7 7-1"},
     {"C C C C+ C C C", "1-2 2=3 3-4 4-5 5=6 6-7 7=1"}, 1, 7, 7},
    {"Pyridinium", {"N+ C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"}, {"N+ C C C C C", "1-2 2=3 3-4 4=5 5-6 6=1"}, 1, 6, 6},
    // The carbonyl carbon gives no electron, the NH two: six in all. The oxygen is not a ring atom.
    {"Pyridone",
     {"N C C C C C O", "1-2 2=7 2-3 3=4 4-5 5=6 6-1"},
     {"C C N C C C O", "1=2 2-3 3-4 4=7 4-5 5=6 6-1"}, 1, 6, 6},
    {"Cyclooctatetraene",
     {"C C C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-7 7=8 8-1"},
     {"C C C C C C C C", "1-2 2=3 3-4 4=5 5-6 6=7 7-8 8=1"}, 0, 0, 0},
    {"Cyclohexadiene", {"C C C C C C", "1=2 2-3 3=4 4-5 5-6 6-1"}, {"C C C C C C", "1-2 2=3 3-4 4=5 5-6 6-1"}, 0, 0, 0},
    {"Cyclopentadiene", {"C C C C C", "1=2 2-3 3=4 4-5 5-1"}, {"C C C C C", "1-2 2=3 3-4 4=5 5-1"}, 0, 0, 0},
    {"Benzoquinone",
     {"C C C C C C O O", "1-2 2=3 3-4 4-5 5=6 6-1 1=7 4=8"},
     {"C C C C C C O O", "1-2 2-3 3=4 4-5 5-6 6=1 2=7 5=8"}, 0, 0, 0},
    // A sulfoxide sulfur is tetrahedral: 1,4-thiazine S-oxide is no pi system, though S 0 + N 2 + 4 x 1 = 6.
    {"ThiazineOxide",
     {"S C C N C C O", "1-2 2=3 3-4 4-5 5=6 6-1 1=7"},
     {"N C C S C C O", "1-2 2=3 3-4 4-5 5=6 6-1 4=7"}, 0, 0, 0},
    // Bonds drawn as aromatic are aromatic as drawn.
    {"DrawnAromatic", {"C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1"}, {"N C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1"}, 1, 6, 6},
    // Drawn so even where the elements could give no pi electrons of their own.
    {"DrawnAromaticSilicon", {"Si C C C C", "1:2 2:3 3:4 4:5 5:1"}, {"C C Si C C", "1:2 2:3 3:4 4:5 5:1"}, 1, 5, 5},
};

class AromaticRings : public testing::TestWithParam<AromaticCase> {};

TEST_P(AromaticRings, CountedAlikeInBothKekuleForms) {
  const AromaticCase& c = GetParam();
  for (const Drawing& d : {c.one, c.other}) {
    SCOPED_TRACE(d.bonds);
    auto tab = make_tab(d.atoms, d.bonds);
    AromaticityType arom;
    EXPECT_EQ(tab->PerceiveAromaticity(arom), c.aromatic_rings);
    EXPECT_EQ(arom.NrAroRings, c.aromatic_rings);
    EXPECT_EQ(std::popcount(arom.AroAtoms), c.aromatic_atoms);
    int bonds = 0;
    for (const std::uint64_t partners : arom.AroConn) bonds += std::popcount(partners);
    EXPECT_EQ(bonds / 2, c.aromatic_bonds);
    // The ring set the caller already has gives the same answer.
    RingListType rings;
    tab->FindSSSR(rings);
    AromaticityType again;
    EXPECT_EQ(tab->PerceiveAromaticity(rings, again), c.aromatic_rings);
    EXPECT_EQ(again.AroConn, arom.AroConn);
  }
}

INSTANTIATE_TEST_SUITE_P(Aromaticity, AromaticRings, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Fused sets of rings in files of generated structures, where a set is aromatic only taken together.
struct FusedCase {
  const char* file;
  int aromatic_rings;
};
const FusedCase kFused[] = {
    // A ten-ring of 8 pi electrons alone, fused with two benzene rings round one atom that all three share:
    // that atom is inside the set, and the other 14 make its edge aromatic.
    {"edge-round-three-rings", 3},
    // A ten-ring sharing two bonds with a benzene ring: bridged, not fused, so never taken together with it
    // (with it, the set would hold 14 electrons).
    {"bridged-rings-apart", 1},
};

class FusedSets : public testing::TestWithParam<FusedCase> {};

TEST_P(FusedSets, CountAromaticRings) {
  TCTab tab(nullptr);
  TextFile f;
  f.Reset(std::string(QEN_TEST_DATA_DIR) + "/aromaticity/" + GetParam().file + ".mol");
  ASSERT_TRUE(tab.ReadFromMDLMolFile(f));
  AromaticityType arom;
  EXPECT_EQ(tab.PerceiveAromaticity(arom), GetParam().aromatic_rings);
}

INSTANTIATE_TEST_SUITE_P(Aromaticity, FusedSets, testing::ValuesIn(kFused), [](const auto& info) {
  std::string name = info.param.file;
  name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
  return name;
});

TEST(Aromaticity, MarksTheBondsOfAromaticRingsOnly) {
  // Styrene: the vinyl group's double bond and the bond to the ring stay what they are.
  auto tab = make_tab("C C C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1 1-7 7=8");
  AromaticityType arom;
  tab->PerceiveAromaticity(arom);
  EXPECT_TRUE(arom.IsAromaticBond(1, 2));
  EXPECT_TRUE(arom.IsAromaticBond(6, 1));
  EXPECT_FALSE(arom.IsAromaticBond(1, 7));
  EXPECT_FALSE(arom.IsAromaticBond(7, 8));
  EXPECT_FALSE(arom.IsAromaticBond(0, 1));
  EXPECT_FALSE(arom.IsAromaticBond(1, 64));
}

TEST(Aromaticity, LeavesTheTableAsItWas) {
  auto tab = make_tab("N C C C C C C C C", "1-2 2=3 3-4 4=9 4-5 5=6 6-7 7=8 8-9 9-1");
  tab->SetAtFlag(3, 7);  // an attachment label the ring search would clear
  auto before = make_tab("");
  before->CopyFrom(*tab);
  const std::int32_t hydrogens = tab->CalcMissingH();
  AromaticityType arom;
  AtFlagType matched;
  tab->PerceiveAromaticity(arom);
  tab->SearchSubStrucAromatic(*tab, matched);
  EXPECT_EQ(tab->CompareWith(*before), 0);
  EXPECT_EQ(tab->CalcMissingH(), hydrogens);
}

// Ring lists a caller may hand in that name no ring of the table: each is passed over, and benzene's own ring
// stays the one aromatic ring.
struct BadRingList {
  const char* name;
  std::function<void(RingListType&)> spoil;  // applied to benzene's ring set
};

void PrintTo(const BadRingList& c, std::ostream* os) { *os << c.name; }

// A second ring copied from the first, then changed.
std::function<void(RingListType&)> second_ring(std::function<void(qen::RingType&)> change) {
  return [change](RingListType& rings) {
    rings.RList[2] = rings.RList[1];
    change(rings.RList[2]);
    rings.NrOfRings = 2;
  };
}

// Every entry of the atom list names an atom of the table, so only the size can lead a loop astray.
void fill_atom_list(qen::RingType& ring) {
  for (int i = 1; i <= 64; ++i) ring.AtList[i] = static_cast<std::uint8_t>((i - 1) % 6 + 1);
}

const BadRingList kBadRingLists[] = {
    {"AtomBeyondTheTable", second_ring([](qen::RingType& r) { r.AtList[3] = 40; })},
    {"MoreRingsThanAListHolds", [](RingListType& rings) { rings.NrOfRings = 1000; }},
    {"SizeBeyondTheAtomList", second_ring([](qen::RingType& r) {
       fill_atom_list(r);
       r.RingSize = 200;
     })},
    {"SizeOfTheWholeAtomList", second_ring([](qen::RingType& r) {
       fill_atom_list(r);
       r.RingSize = 64;
     })},
    {"SizeTwo", second_ring([](qen::RingType& r) { r.RingSize = 2; })},
    {"SizeZero", second_ring([](qen::RingType& r) { r.RingSize = 0; })},
};

class BadRingLists : public testing::TestWithParam<BadRingList> {};

TEST_P(BadRingLists, PassedOver) {
  auto tab = make_tab("C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1");
  RingListType rings;
  tab->FindSSSR(rings);
  GetParam().spoil(rings);
  AromaticityType arom;
  EXPECT_EQ(tab->PerceiveAromaticity(rings, arom), 1);
  EXPECT_FALSE(arom.IsAromaticBond(1, 4));  // no bond, whatever a list pairs
}

INSTANTIATE_TEST_SUITE_P(Aromaticity, BadRingLists, testing::ValuesIn(kBadRingLists),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the search ----

struct SearchCase {
  const char* name;
  Drawing pattern, record;
  bool aromatic;  // found by SearchSubStrucAromatic
  bool bonds;     // found by SearchSubStruc with bond types compared
};

const SearchCase kSearches[] = {
    // The fused pattern drawn with the double bond between the fusion atoms, the record without it.
    {"NaphthaleneOppositeForms",
     {"C C C C C C C C C C", "1=2 2-3 3=4 4-5 5=10 5-6 6=7 7-8 8=9 9-10 10-1"},
     {"C C C C C C C C C C O", "1-2 2=3 3-4 4=5 5-10 5-6 6=7 7-8 8=9 9-10 10=1 3-11"}, true, false},
    {"IndoleOppositeForms",
     {"N C C C C C C C C", "1-2 2=3 3-4 4=9 4-5 5=6 6-7 7=8 8-9 9-1"},
     {"N C C C C C C C C C", "1-2 2=3 3-4 4=5 4-9 5-6 6=7 7-8 8=9 9-1 1-10"}, true, false},
    {"DrawnAromaticPatternInKekuleRecord",
     {"C C C C C C", "1:2 2:3 3:4 4:5 5:6 6:1"},
     {"C C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1 1-7"}, true, false},
    // A plain double bond is no aromatic bond, and an aromatic ring holds no cyclohexadiene.
    {"EtheneNotInBenzene", {"C C", "1=2"}, {"C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"}, false, true},
    {"CyclohexadieneNotInBenzene",
     {"C C C C C C", "1=2 2-3 3=4 4-5 5-6 6-1"},
     {"C C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"}, false, false},
    {"PyridineNotInPiperidine",
     {"N C C C C C", "1=2 2-3 3=4 4-5 5=6 6-1"},
     {"N C C C C C", "1-2 2-3 3-4 4-5 5-6 6-1"}, false, false},
    // Bonds outside rings still compare by their stored type.
    {"AcidOnBenzene",
     {"C C O O", "1-2 2=3 2-4"},
     {"C C C C C C C O O", "1=2 2-3 3=4 4-5 5=6 6-1 1-7 7=8 7-9"}, true, true},
    {"CarbonylNotAromatic",
     {"C C O", "1-2 2=3"},
     {"N C C C C C O", "1-2 2=7 2-3 3=4 4-5 5=6 6-1"}, false, true},
};

class AromaticSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(AromaticSearch, ComparesAromaticBondsWhateverTheirKekuleForm) {
  const SearchCase& c = GetParam();
  auto pattern = make_tab(c.pattern.atoms, c.pattern.bonds);
  auto record = make_tab(c.record.atoms, c.record.bonds);
  AtFlagType matched;
  matched.fill(0);
  EXPECT_EQ(record->SearchSubStrucAromatic(*pattern, matched), c.aromatic);
  int marked = 0;
  for (const auto m : matched) marked += m;
  EXPECT_EQ(marked, c.aromatic ? pattern->NAtoms() : 0);
  AtFlagType plain;
  EXPECT_EQ(record->SearchSubStruc(*pattern, plain, true), c.bonds);
  // The pattern perceived once by the caller gives the same answer.
  AromaticityType arom;
  pattern->PerceiveAromaticity(arom);
  EXPECT_EQ(record->SearchSubStrucAromatic(*pattern, arom, matched), c.aromatic);
}

INSTANTIATE_TEST_SUITE_P(Aromaticity, AromaticSearch, testing::ValuesIn(kSearches),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
