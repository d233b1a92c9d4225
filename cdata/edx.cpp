// EDX line lookup of QEN_CData: one K, L and M line energy per element, beryllium to uranium.
#include <array>
#include <cstddef>
#include <utility>

#include "cdata/QEN_CData.h"

namespace qen {
namespace {

struct EdxRecord {
  double z;  // atomic number, kept with the energies as in the line table
  double k;  // keV; 0 = no line of that series
  double l;
  double m;
};

constexpr std::int32_t kFirstZ = 4;
constexpr std::int32_t kLastZ = 92;

constexpr std::array<EdxRecord, kLastZ - kFirstZ + 1> kLines{{
    {4, 0.11, 0, 0},  // Be
    {5, 0.183, 0, 0},  // B
    {6, 0.277, 0, 0},  // C
    {7, 0.392, 0, 0},  // N
    {8, 0.525, 0, 0},  // O
    {9, 0.677, 0, 0},  // F
    {10, 0.848, 0, 0},  // Ne
    {11, 1.041, 0, 0},  // Na
    {12, 1.253, 0, 0},  // Mg
    {13, 1.486, 0, 0},  // Al
    {14, 1.739, 0, 0},  // Si
    {15, 2.013, 0, 0},  // P
    {16, 2.307, 0, 0},  // S
    {17, 2.621, 0, 0},  // Cl
    {18, 2.957, 0, 0},  // Ar
    {19, 3.312, 0, 0},  // K
    {20, 3.69, 0, 0},  // Ca
    {21, 4.088, 0.395, 0},  // Sc
    {22, 4.508, 0.452, 0},  // Ti
    {23, 4.949, 0.511, 0},  // V
    {24, 5.411, 0.573, 0},  // Cr
    {25, 5.894, 0.637, 0},  // Mn
    {26, 6.398, 0.705, 0},  // Fe
    {27, 6.924, 0.776, 0},  // Co
    {28, 7.471, 0.851, 0},  // Ni
    {29, 8.04, 0.93, 0},  // Cu
    {30, 8.63, 1.012, 0},  // Zn
    {31, 9.241, 1.098, 0},  // Ga
    {32, 9.874, 1.188, 0},  // Ge
    {33, 10.53, 1.282, 0},  // As
    {34, 11.207, 1.379, 0},  // Se
    {35, 11.907, 1.48, 0},  // Br
    {36, 12.631, 1.586, 0},  // Kr
    {37, 13.373, 1.694, 0},  // Rb
    {38, 14.14, 1.806, 0},  // Sr
    {39, 14.931, 1.922, 0},  // Y
    {40, 15.744, 2.042, 0},  // Zr
    {41, 16.581, 2.166, 0},  // Nb
    {42, 17.441, 2.293, 0},  // Mo
    {43, 18.325, 2.424, 0},  // Tc
    {44, 19.233, 2.558, 0},  // Ru
    {45, 0, 2.696, 0},  // Rh
    {46, 0, 2.838, 0},  // Pd
    {47, 0, 2.984, 0},  // Ag
    {48, 0, 3.133, 0},  // Cd
    {49, 0, 3.286, 0.368},  // In
    {50, 0, 3.443, 0.691},  // Sn
    {51, 0, 3.604, 0.733},  // Sb
    {52, 0, 3.769, 0.778},  // Te
    {53, 0, 3.937, 0},  // I
    {54, 0, 4.109, 0},  // Xe
    {55, 0, 4.286, 0},  // Cs
    {56, 0, 4.465, 0.972},  // Ba
    {57, 0, 4.65, 0.833},  // La
    {58, 0, 4.839, 0.883},  // Ce
    {59, 0, 5.033, 0.929},  // Pr
    {60, 0, 5.229, 0.978},  // Nd
    {61, 0, 5.432, 0},  // Pm
    {62, 0, 5.635, 1.081},  // Sm
    {63, 0, 5.845, 1.131},  // Eu
    {64, 0, 6.056, 1.185},  // Gd
    {65, 0, 6.272, 1.24},  // Tb
    {66, 0, 6.494, 1.293},  // Dy
    {67, 0, 6.719, 1.347},  // Ho
    {68, 0, 6.947, 1.405},  // Er
    {69, 0, 7.179, 1.462},  // Tm
    {70, 0, 7.414, 1.521},  // Yb
    {71, 0, 7.654, 1.581},  // Lu
    {72, 0, 7.898, 1.644},  // Hf
    {73, 0, 8.145, 1.709},  // Ta
    {74, 0, 8.396, 1.774},  // W
    {75, 0, 8.651, 1.842},  // Re
    {76, 0, 8.91, 1.914},  // Os
    {77, 0, 9.174, 1.977},  // Ir
    {78, 0, 9.441, 2.048},  // Pt
    {79, 0, 9.712, 2.12},  // Au
    {80, 0, 9.987, 2.195},  // Hg
    {81, 0, 10.267, 2.267},  // Tl
    {82, 0, 10.55, 2.342},  // Pb
    {83, 0, 10.837, 2.419},  // Bi
    {84, 0, 11.129, 0},  // Po
    {85, 0, 11.425, 0},  // At
    {86, 0, 11.725, 0},  // Rn
    {87, 0, 12.029, 0},  // Fr
    {88, 0, 12.34, 0},  // Ra
    {89, 0, 12.65, 0},  // Ac
    {90, 0, 12.967, 2.991},  // Th
    {91, 0, 13.288, 3.077},  // Pa
    {92, 0, 13.612, 3.164},  // U
}};

constexpr std::size_t count_lines() {
  std::size_t n = 0;
  for (const auto& r : kLines) n += (r.k > 0) + (r.l > 0) + (r.m > 0);
  return n;
}
constexpr std::size_t kLineCount = count_lines();
static_assert(kLineCount == 147, "the line table holds 147 lines");

constexpr bool records_in_order() {
  for (std::size_t i = 0; i < kLines.size(); ++i)
    if (kLines[i].z != static_cast<double>(kFirstZ + static_cast<std::int32_t>(i))) return false;
  return true;
}
static_assert(records_in_order());

}  // namespace

std::int32_t GetEDXLines(std::int32_t Z, double& KLine, double& LLine, double& MLine) {
  KLine = 0;
  LLine = 0;
  MLine = 0;
  if (Z < kFirstZ || Z > kLastZ) return -1;
  const EdxRecord& r = kLines[static_cast<std::size_t>(Z - kFirstZ)];
  KLine = r.k;
  LLine = r.l;
  MLine = r.m;
  return (r.k > 0) + (r.l > 0) + (r.m > 0);
}

std::int32_t GetEDXLines(double ELow, double EHigh, TDoubleArray& Energies, TIntArray& AtNums) {
  Energies.clear();
  AtNums.clear();
  Energies.reserve(kLineCount);
  AtNums.reserve(kLineCount);
  for (const EdxRecord& r : kLines) {
    for (double e : {r.k, r.l, r.m}) {
      // A missing line (0) never enters the window, even one that starts at or below 0.
      if (e > 0 && ELow <= e && e <= EHigh) {
        Energies.push_back(e);
        AtNums.push_back(static_cast<std::int32_t>(r.z));
      }
    }
  }

  TIntArray index;
  SortArray(true, Energies, index);  // ascending; equal energies keep atomic-number order
  TIntArray sorted(AtNums.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i] = AtNums[static_cast<std::size_t>(index[i] - 1)];
  AtNums = std::move(sorted);
  return static_cast<std::int32_t>(Energies.size());
}

}  // namespace qen
