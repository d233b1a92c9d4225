// `info` keys computed from a structure's rings and functional groups.
#include <array>

#include "apps/qenchem/info_record.h"

namespace qenchem {

namespace {

// The 29 group kinds by their enumeration names, in enumeration order.
constexpr std::array<const char*, qen::FrgTypeCount> kGroupNames = {
    "NSglBnd", "NCCSgl", "NDblBnd", "NCCDbl", "NTrplBnd", "NCCTrpl", "NAroBnd", "NBranch", "XCnt", "COOH",
    "COO",     "NO2",    "AnyCO",   "AroCl",  "AroBr",    "AnyOH",   "PhOH",    "NH2",     "NHR",  "NR2",
    "NCON",    "CN",     "CONR2",   "CHO",    "COX",      "AnySO",   "OCH3",    "NO",      "NNH2"};

}  // namespace

const char* group_name(int kind) { return kGroupNames[static_cast<std::size_t>(kind)]; }

void describe_analysis(qen::TCTab& tab, InfoRecord& out) {
  qen::RingListType rings;
  out.rings = tab.FindSSSR(rings);
  out.ring_sizes.clear();
  for (int r = 1; r <= rings.NrOfRings; ++r) out.ring_sizes.push_back(rings.RList[r].RingSize);
  out.rings_in_molecule = tab.RingsInMolecule();
  qen::AromaticityType aromaticity;  // from the ring set just found: no second ring search
  out.aromatic_rings = tab.PerceiveAromaticity(rings, aromaticity);
  out.groups = tab.FragmentCounts();
}

}  // namespace qenchem
