// `info` keys computed from a structure's rings and functional groups.
#include <array>

#include "apps/qenchem/commands.h"
#include "cstruct/QEN_cstruct.h"

namespace qenchem {

namespace {

// The 29 group kinds by their enumeration names, in enumeration order.
constexpr std::array<const char*, qen::FrgTypeCount> kGroupNames = {
    "NSglBnd", "NCCSgl", "NDblBnd", "NCCDbl", "NTrplBnd", "NCCTrpl", "NAroBnd", "NBranch", "XCnt", "COOH",
    "COO",     "NO2",    "AnyCO",   "AroCl",  "AroBr",    "AnyOH",   "PhOH",    "NH2",     "NHR",  "NR2",
    "NCON",    "CN",     "CONR2",   "CHO",    "COX",      "AnySO",   "OCH3",    "NO",      "NNH2"};

}  // namespace

void add_analysis_keys(qen::TCTab& tab, json& record) {
  qen::RingListType rings;
  const int count = tab.FindSSSR(rings);
  json sizes = json::array();
  for (int r = 1; r <= rings.NrOfRings; ++r) sizes.push_back(rings.RList[r].RingSize);
  record["rings"] = count;
  record["ring_sizes"] = sizes;
  record["rings_in_molecule"] = tab.RingsInMolecule();
  json groups = json::object();
  for (int k = 0; k < qen::FrgTypeCount; ++k)
    groups[kGroupNames[static_cast<std::size_t>(k)]] = tab.FragmentCount(static_cast<qen::FrgType>(k));
  record["groups"] = groups;
}

}  // namespace qenchem
