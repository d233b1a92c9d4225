// Element table and element lookups of QEN_CData.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "cdata/QEN_CData.h"

namespace qen {
namespace {

// One row per element, read only through row() by the lookups below; nominal_mass and exact_mass
// describe the same isotope, while average_weight is the natural mix and may differ from both
// (nickel: 58, 57.935336, 58.71).
struct ElementRow {
  // AtomicNumber compares against this exactly and returns the first row that matches, so each
  // symbol must stay unique and keep its case.
  std::string_view symbol;
  std::string_view name;        // as this table has always spelled it ("litium", "flourine", "vanadin", ...)
  std::int32_t nominal_mass;    // mass number of the isotope whose exact mass follows
  double exact_mass;            // u
  double average_weight;        // u; 0 where no natural composition exists
  // VDWRadius reads this only for Z 1..53 and divides it by 100, so a value entered for a heavier
  // element would never be returned.
  std::int32_t vdw_hundredths;  // van der Waals radius in 0.01 angstrom; 0 = none
  // Returned as stored by NumOuterElectrons; it is not derived from short_config (palladium has 0
  // beside "[Kr] 4d10").
  std::int32_t outer_electrons;
  // FullElectronConfig expands a leading tag from kCores; a configuration without one ("1s1",
  // "1s2") is returned as written.
  std::string_view short_config;
};

// Row Z-1 holds element Z.
constexpr std::array<ElementRow, MaxAtomicNumber> kElements{{
    {"H", "hydrogen", 1, 1.007825, 1.00797, 120, 1, "1s1"},  // 1
    {"He", "helium", 4, 4.002603, 4.0026, 0, 2, "1s2"},  // 2
    {"Li", "litium", 7, 7.016005, 6.939, 0, 1, "[He] 2s1"},  // 3
    {"Be", "beryllium", 9, 9.012183, 9.0122, 0, 2, "[He] 2s2"},  // 4
    {"B", "boron", 11, 11.009305, 10.811, 98, 3, "[He] 2s2 2p1"},  // 5
    {"C", "carbon", 12, 12.0, 12.01115, 180, 4, "[He] 2s2 2p2"},  // 6
    {"N", "nitrogen", 14, 14.003074, 14.0067, 150, 5, "[He] 2s2 2p3"},  // 7
    {"O", "oxygen", 16, 15.994915, 15.9994, 140, 6, "[He] 2s2 2p4"},  // 8
    {"F", "flourine", 19, 18.998405, 18.9984, 135, 7, "[He] 2s2 2p5"},  // 9
    {"Ne", "neon", 20, 19.99244, 20.183, 0, 8, "[He] 2s2 2p6"},  // 10
    {"Na", "sodium", 23, 22.98977, 22.9898, 0, 1, "[Ne] 3s1"},  // 11
    {"Mg", "magnesium", 24, 23.985044, 24.312, 0, 2, "[Ne] 3s2"},  // 12
    {"Al", "aluminum", 27, 26.981541, 26.9815, 0, 3, "[Ne] 3s2 3p1"},  // 13
    {"Si", "silicon", 28, 27.976929, 28.086, 138, 4, "[Ne] 3s2 3p2"},  // 14
    {"P", "phosphorus", 31, 30.973763, 30.9738, 190, 5, "[Ne] 3s2 3p3"},  // 15
    {"S", "sulfur", 32, 31.972073, 32.064, 185, 6, "[Ne] 3s2 3p4"},  // 16
    {"Cl", "chlorine", 35, 34.968854, 35.453, 180, 7, "[Ne] 3s2 3p5"},  // 17
    {"Ar", "argon", 40, 39.962384, 39.948, 0, 8, "[Ne] 3s2 3p6"},  // 18
    {"K", "potassium", 39, 38.963709, 39.102, 0, 1, "[Ar] 4s1"},  // 19
    {"Ca", "calcium", 40, 39.962592, 40.08, 0, 2, "[Ar] 4s2"},  // 20
    {"Sc", "scandium", 45, 44.955917, 44.956, 0, 2, "[Ar] 3d1 4s2"},  // 21
    {"Ti", "titanium", 48, 47.947949, 47.9, 0, 2, "[Ar] 3d2 4s2"},  // 22
    {"V", "vanadin", 51, 50.943964, 50.942, 0, 2, "[Ar] 3d3 4s2"},  // 23
    {"Cr", "chromium", 52, 51.94051, 51.996, 0, 1, "[Ar] 3d5 4s1"},  // 24
    {"Mn", "manganese", 55, 54.938046, 54.938, 0, 2, "[Ar] 3d5 4s2"},  // 25
    {"Fe", "iron", 56, 55.934934, 55.847, 0, 2, "[Ar] 3d6 4s2"},  // 26
    {"Co", "cobalt", 59, 58.933188, 58.9332, 0, 2, "[Ar] 3d7 4s2"},  // 27
    {"Ni", "nickel", 58, 57.935336, 58.71, 0, 2, "[Ar] 3d8 4s2"},  // 28
    {"Cu", "copper", 63, 62.92959, 63.54, 0, 1, "[Ar] 3d10 4s1"},  // 29
    {"Zn", "zinc", 64, 63.92914, 65.37, 0, 2, "[Ar] 3d10 4s2"},  // 30
    {"Ga", "gallium", 69, 68.92558, 69.72, 0, 3, "[Ar] 3d10 4s2 4p1"},  // 31
    {"Ge", "germanium", 74, 73.921179, 72.59, 0, 4, "[Ar] 3d10 4s2 4p2"},  // 32
    {"As", "arsenic", 75, 74.9216, 74.9216, 200, 5, "[Ar] 3d10 4s2 4p3"},  // 33
    {"Se", "selenium", 80, 79.916525, 78.96, 200, 6, "[Ar] 3d10 4s2 4p4"},  // 34
    {"Br", "bromine", 79, 78.918332, 79.909, 195, 7, "[Ar] 3d10 4s2 4p5"},  // 35
    {"Kr", "krypton", 84, 83.911505, 83.8, 0, 8, "[Ar] 3d10 4s2 4p6"},  // 36
    {"Rb", "rubidium", 85, 84.911799, 85.47, 0, 1, "[Kr] 5s1"},  // 37
    {"Sr", "strontium", 88, 87.905628, 87.62, 0, 2, "[Kr] 5s2"},  // 38
    {"Y", "yttrium", 89, 88.905867, 88.905, 0, 2, "[Kr] 4d1 5s2"},  // 39
    {"Zr", "zirconium", 90, 89.904711, 91.22, 0, 2, "[Kr] 4d2 5s2"},  // 40
    {"Nb", "niobium", 93, 92.90638, 92.906, 0, 1, "[Kr] 4d4 5s1"},  // 41
    {"Mo", "molybdenum", 98, 97.90541, 95.94, 0, 1, "[Kr] 4d5 5s1"},  // 42
    // Technetium's ground state is 4d5 5s2, matching the two outer electrons counted beside it; a "4d6 5s1"
    // line would give one outer electron and contradict that count.
    {"Tc", "technetium", 97, 96.905, 0, 0, 2, "[Kr] 4d5 5s2"},  // 43
    {"Ru", "ruthenium", 102, 101.904348, 101.07, 0, 1, "[Kr] 4d7 5s1"},  // 44
    {"Rh", "rhodium", 103, 102.905512, 102.905, 0, 1, "[Kr] 4d8 5s1"},  // 45
    {"Pd", "palladium", 106, 105.903487, 106.4, 0, 0, "[Kr] 4d10"},  // 46
    {"Ag", "silver", 107, 106.905091, 107.87, 0, 1, "[Kr] 4d10 5s1"},  // 47
    {"Cd", "cadmium", 114, 113.903367, 112.4, 0, 2, "[Kr] 4d10 5s2"},  // 48
    {"In", "indium", 115, 114.903875, 114.82, 0, 3, "[Kr] 4d10 5s2 5p1"},  // 49
    {"Sn", "tin", 120, 119.902207, 118.69, 0, 4, "[Kr] 4d10 5s2 5p2"},  // 50
    {"Sb", "antimony", 121, 120.903822, 121.75, 220, 5, "[Kr] 4d10 5s2 5p3"},  // 51
    {"Te", "tellurium", 130, 129.906232, 127.6, 220, 6, "[Kr] 4d10 5s2 5p4"},  // 52
    {"I", "iodine", 127, 126.904476, 126.9044, 215, 7, "[Kr] 4d10 5s2 5p5"},  // 53
    {"Xe", "xenon", 132, 131.904157, 131.3, 0, 8, "[Kr] 4d10 5s2 5p6"},  // 54
    {"Cs", "cesium", 133, 132.905436, 132.905, 0, 1, "[Xe] 6s1"},  // 55
    {"Ba", "barium", 138, 137.905235, 137.34, 0, 2, "[Xe] 6s2"},  // 56
    {"La", "lanthanum", 139, 138.906403, 138.91, 0, 2, "[Xe] 5d1 6s2"},  // 57
    {"Ce", "cerium", 140, 139.905484, 140.12, 0, 2, "[Xe] 4f2 6s2"},  // 58
    {"Pr", "praseodymium", 141, 140.907698, 140.907, 0, 2, "[Xe] 4f3 6s2"},  // 59
    {"Nd", "neodymium", 142, 141.907766, 144.24, 0, 2, "[Xe] 4f4 6s2"},  // 60
    {"Pm", "prometium", 145, 144.907, 0, 0, 2, "[Xe] 4f5 6s2"},  // 61
    {"Sm", "samarium", 152, 151.919755, 150.35, 0, 2, "[Xe] 4f6 6s2"},  // 62
    {"Eu", "europium", 153, 152.92126, 151.96, 0, 2, "[Xe] 4f7 6s2"},  // 63
    {"Gd", "gadolinium", 158, 157.924123, 157.25, 0, 2, "[Xe] 4f7 5d1 6s2"},  // 64
    {"Tb", "terbium", 159, 158.925386, 158.924, 0, 2, "[Xe] 4f9 6s2"},  // 65
    {"Dy", "dysprosium", 164, 163.929218, 162.5, 0, 2, "[Xe] 4f10 6s2"},  // 66
    {"Ho", "holmium", 165, 164.930357, 164.93, 0, 2, "[Xe] 4f11 6s2"},  // 67
    {"Er", "erbium", 166, 165.930324, 167.26, 0, 2, "[Xe] 4f12 6s2"},  // 68
    {"Tm", "thulium", 169, 168.934245, 168.934, 0, 2, "[Xe] 4f13 6s2"},  // 69
    {"Yb", "ytterbium", 174, 173.938881, 173.04, 0, 2, "[Xe] 4f14 6s2"},  // 70
    {"Lu", "lutetium", 175, 174.940796, 174.97, 0, 2, "[Xe] 4f14 5d1 6s2"},  // 71
    {"Hf", "hafnium", 180, 179.946575, 178.49, 0, 2, "[Xe] 4f14 5d2 6s2"},  // 72
    {"Ta", "tantalum", 181, 180.948028, 180.948, 0, 2, "[Xe] 4f14 5d3 6s2"},  // 73
    {"W", "tungsten", 184, 183.950975, 183.85, 0, 2, "[Xe] 4f14 5d4 6s2"},  // 74
    {"Re", "rhenium", 187, 186.955791, 186.2, 0, 2, "[Xe] 4f14 5d5 6s2"},  // 75
    {"Os", "osmium", 192, 191.961514, 190.2, 0, 2, "[Xe] 4f14 5d6 6s2"},  // 76
    {"Ir", "iridium", 193, 192.962964, 192.2, 0, 2, "[Xe] 4f14 5d7 6s2"},  // 77
    {"Pt", "platinum", 195, 194.964804, 195.09, 0, 1, "[Xe] 4f14 5d9 6s1"},  // 78
    {"Au", "gold", 197, 196.966548, 196.967, 0, 1, "[Xe] 4f14 5d10 6s1"},  // 79
    {"Hg", "mercury", 202, 201.970643, 200.59, 0, 2, "[Xe] 4f14 5d10 6s2"},  // 80
    {"Tl", "thallium", 205, 204.974438, 204.37, 0, 3, "[Xe] 4f14 5d10 6s2 6p1"},  // 81
    {"Pb", "lead", 208, 207.976658, 207.19, 0, 4, "[Xe] 4f14 5d10 6s2 6p2"},  // 82
    {"Bi", "bismuth", 209, 208.980401, 208.98, 0, 5, "[Xe] 4f14 5d10 6s2 6p3"},  // 83
    {"Po", "polonium", 209, 208.9825, 0, 0, 6, "[Xe] 4f14 5d10 6s2 6p4"},  // 84
    {"At", "astatine", 211, 210.9875, 0, 0, 7, "[Xe] 4f14 5d10 6s2 6p5"},  // 85
    {"Rn", "radon", 222, 222.0175, 0, 0, 8, "[Xe] 4f14 5d10 6s2 6p6"},  // 86
    {"Fr", "francium", 223, 223.0198, 0, 0, 1, "[Rn] 7s1"},  // 87
    {"Ra", "radium", 226, 226.0254, 0, 0, 2, "[Rn] 7s2"},  // 88
    {"Ac", "actinum", 227, 227.0278, 0, 0, 2, "[Rn] 6d1 7s2"},  // 89
    {"Th", "thorium", 232, 232.038074, 232.038, 0, 2, "[Rn] 6d2 7s2"},  // 90
    {"Pa", "protactinium", 230, 230.0, 0, 0, 2, "[Rn] 5f2 6d1 7s2"},  // 91
    {"U", "uranium", 238, 238.050816, 238.03, 0, 2, "[Rn] 5f3 6d1 7s2"},  // 92
    {"Np", "neptunium", 237, 237.048, 0, 0, 2, "[Rn] 5f4 6d1 7s2"},  // 93
    {"Pu", "plutonium", 244, 244.06, 0, 0, 2, "[Rn] 5f6 7s2"},  // 94
    {"Am", "americium", 243, 243.0614, 0, 0, 2, "[Rn] 5f7 7s2"},  // 95
    {"Cm", "curium", 247, 247.07, 0, 0, 2, "[Rn] 5f7 6d1 7s2"},  // 96
    {"Bk", "berkelium", 247, 247.0702, 0, 0, 2, "[Rn] 5f9 7s2"},  // 97
    {"Cf", "californium", 251, 251.079, 0, 0, 2, "[Rn] 5f10 7s2"},  // 98
    {"Es", "einsteinium", 254, 254.0881, 0, 0, 2, "[Rn] 5f11 7s2"},  // 99
    {"Fm", "fermium", 257, 257.093, 0, 0, 2, "[Rn] 5f12 7s2"},  // 100
    {"Md", "mendelevium", 257, 257.094, 0, 0, 2, "[Rn] 5f13 7s2"},  // 101
    {"No", "nobelium", 255, 255.02, 0, 0, 2, "[Rn] 5f14 7s2"},  // 102
    {"Lr", "lawrencium", 256, 256.02, 0, 0, 2, "[Rn] 5f14 6d1 7s2"},  // 103
}};

// Periodic-table grid, 9 rows of 18 groups. Rows 0..6 are the periods; La and Ac stand in group 3, and the
// lanthanides (row 7) and actinides (row 8) follow below the main table in columns 4..17.
constexpr int kGridColumns = 18;
// Rows 7 and 8 hold the lanthanides and actinides, so PerSysCoord can report Row 0..8.
constexpr int kGridRows = 9;
// Row-major: cell Row * 18 + Column holds the atomic number there, 0 for an empty cell. Iron, 26,
// sits at index 3 * 18 + 7 = 61, giving Column 7, Row 3.
constexpr std::array<std::uint8_t, kGridColumns * kGridRows> kGrid{{
      1,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   2,  // row 0
      3,   4,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   5,   6,   7,   8,   9,  10,  // row 1
     11,  12,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  13,  14,  15,  16,  17,  18,  // row 2
     19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,  33,  34,  35,  36,  // row 3
     37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,  53,  54,  // row 4
     55,  56,  57,  72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  // row 5
     87,  88,  89,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,  // row 6
      0,   0,   0,   0,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  // row 7
      0,   0,   0,   0,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99, 100, 101, 102, 103,  // row 8
}};

// Noble-gas cores of the short configurations and their written-out shells, tried in this order.
struct Core {
  // Matched as a prefix of the short configuration, brackets included.
  std::string_view tag;
  // Replaces the tag and nothing else: "[Ne] 3s1" becomes "1s2 2s2 2p6 3s1".
  std::string_view shells;
};
// FullElectronConfig takes the first tag that prefixes the configuration and stops, so at most one
// core is expanded per call.
constexpr std::array<Core, 6> kCores{{
    {"[He]", "1s2"},
    {"[Ne]", "1s2 2s2 2p6"},
    {"[Ar]", "1s2 2s2 2p6 3s2 3p6"},
    {"[Kr]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6"},
    {"[Xe]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6"},
    {"[Rn]", "1s2 2s2 2p6 3s2 3p6 3d10 4s2 4p6 4d10 5s2 5p6 4f14 5d10 6s2 6p6"},
}};

// Every lookup that indexes through row() checks this first, since row() itself does no range
// check.
constexpr bool in_table(std::int32_t Z) { return Z >= 1 && Z <= MaxAtomicNumber; }
// Z must already lie in 1..MaxAtomicNumber; row Z-1 is element Z.
constexpr const ElementRow& row(std::int32_t Z) { return kElements[static_cast<std::size_t>(Z - 1)]; }

// The grid must hold every element exactly once, or PerSysCoord would give two places or none.
constexpr bool grid_holds_each_element_once() {
  // Index 0 counts the empty cells, which may occur any number of times; grid values never exceed
  // 103, so every index stays inside the array.
  std::array<int, MaxAtomicNumber + 1> seen{};
  for (auto z : kGrid) ++seen[z];
  // Starts at 1 so the empty cells are not required to appear exactly once.
  for (int z = 1; z <= MaxAtomicNumber; ++z)
    if (seen[static_cast<std::size_t>(z)] != 1) return false;
  return true;
}
// Checked at compile time: removing or duplicating an element in kGrid stops the build instead of
// giving a wrong or missing PerSysCoord result.
static_assert(grid_holds_each_element_once());

}  // namespace

// The view into the table is copied into a new string; outside 1..103 the result is the empty
// string.
std::string CElemSymb(std::int32_t Z) { return in_table(Z) ? std::string(row(Z).symbol) : std::string(); }

std::string CElemName(std::int32_t Z) { return in_table(Z) ? std::string(row(Z).name) : std::string(); }

// A linear scan over all 103 rows in order of Z.
std::int32_t AtomicNumber(std::string_view Symbol) {
  // Exact comparison: file readers pass the symbol as read, and "CL" or " Cl" must stay unknown.
  for (std::int32_t z = 1; z <= MaxAtomicNumber; ++z)
    if (row(z).symbol == Symbol) return z;
  // 0 can only mean no match, since atomic numbers start at 1.
  return 0;
}

// The mass number of the isotope whose exact mass ExactAtWeight returns, not a rounded average
// weight.
std::int32_t IntAtWeight(std::int32_t Z) { return in_table(Z) ? row(Z).nominal_mass : 0; }

double ExactAtWeight(std::int32_t Z) { return in_table(Z) ? row(Z).exact_mass : 0.0; }

// Returns 0 for Tc, Pm, Po through Ac, Pa and Np through Lr, whose rows hold no average weight.
double ChemAtWeight(std::int32_t Z) { return in_table(Z) ? row(Z).average_weight : 0.0; }

// Carbon's 180 gives 1.8 and oxygen's 140 gives 1.4; rows up to iodine that store 0 also give 0.
double VDWRadius(std::int32_t Z) {
  // Radii are stored only up to iodine; the heavier elements have none.
  if (Z < 1 || Z > 53) return 0.0;
  // Hundredths to angstrom by dividing, which gives the double nearest the tabulated radius (1.4, not the
  // 1.4000000000000001 that multiplying by 0.01 would leave).
  return static_cast<double>(row(Z).vdw_hundredths) / 100.0;
}

// Both outputs are reset first so an out-of-range Z leaves them 0; hydrogen also lies at Column 0,
// Row 0, so the pair alone does not tell the two cases apart.
void PerSysCoord(std::int32_t Z, std::int32_t& Column, std::int32_t& Row) {
  Column = 0;
  Row = 0;
  if (!in_table(Z)) return;
  // A linear scan of all 162 cells; the static_assert above ensures exactly one cell matches any Z
  // in range, so the scan always returns from inside the loop.
  for (std::size_t k = 0; k < kGrid.size(); ++k) {
    if (kGrid[k] == Z) {
      // Lanthanum, 57, is at index 5 * 18 + 2 = 92, giving Column 2, Row 5; cerium, 58, at 7 * 18
      // + 4 = 130, gives Column 4, Row 7.
      Column = static_cast<std::int32_t>(k % kGridColumns);
      Row = static_cast<std::int32_t>(k / kGridColumns);
      return;
    }
  }
}

// 0 both for palladium, whose row stores 0, and for any Z outside 1..103.
std::int32_t NumOuterElectrons(std::int32_t Z) { return in_table(Z) ? row(Z).outer_electrons : 0; }

std::string ShortElectronConfig(std::int32_t Z) {
  // Outside 1..103 the empty string, which FullElectronConfig then returns unchanged because no
  // tag prefixes it.
  return in_table(Z) ? std::string(row(Z).short_config) : std::string();
}

// Builds on the short configuration: "[Ar] 3d6 4s2" for iron becomes "1s2 2s2 2p6 3s2 3p6 3d6
// 4s2", the stored blank after the tag separating the core shells from the rest.
std::string FullElectronConfig(std::int32_t Z) {
  std::string config = ShortElectronConfig(Z);
  for (const Core& core : kCores) {
    // starts_with is the C++20 member of std::string; a tag anywhere but the start is left
    // untouched.
    if (config.starts_with(core.tag)) {
      config.replace(0, core.tag.size(), core.shells);  // the remainder keeps its leading blank
      // Without the break a later core could be tried on the already expanded text; none of the
      // tags appears in any shells string, so the break only ends the scan early.
      break;
    }
  }
  // Either the short configuration with its leading core written out, the short configuration as
  // stored when it has no tag, or the empty string outside 1..103.
  return config;
}

}  // namespace qen
