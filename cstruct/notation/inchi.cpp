// Standard InChI and InChIKey of a connection table through the IUPAC InChI library: the table's atoms, bonds,
// hydrogens, isotopes and charges (and, with coordinates read from a file, those and the wedges) go in as the
// library's input record; the identifiers come back as the
// library makes them, with its warnings. Nothing of the identifier is computed here.
#include <inchi_api.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cstruct/QEN_cstruct.h"
#include "cstruct/notation/notation_p.h"

namespace qen {

namespace {

constexpr std::uint8_t kHydrogen = 1, kBoron = 5, kCarbon = 6, kNitrogen = 7, kOxygen = 8, kPhosphorus = 15,
                       kSulfur = 16, kArsenic = 33, kSelenium = 34, kTellurium = 52;

// The library keeps global state during a call (it answers "busy" to a second caller), so calls are taken
// one at a time.
std::mutex& library_mutex() {
  static std::mutex m;
  return m;
}

// Hydrogens not drawn as atoms, per atom: the stated count where the table has one, else NrHAtoms less the
// hydrogen atoms bonded to it (a hydrogen atom without a stated count has none). The hydrogen rule gives the
// nitrogen of an isocyanide R-N#C one hydrogen too few to offset the one it gave the terminal carbon; here
// that hydrogen is taken from the carbon, so that no atom has a negative count.
std::vector<int> implicit_hydrogens(const TCTab& tab) {
  const int n = tab.NAtoms();
  std::vector<int> h(static_cast<std::size_t>(n) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    if (tab.GetHCount(i) >= 0) {
      h[static_cast<std::size_t>(i)] = tab.GetHCount(i);
      continue;
    }
    if (tab.GetAtNum(i) == kHydrogen) continue;
    int explicit_h = 0;
    for (int j = 1; j <= tab.GetNBonds(i); ++j) explicit_h += tab.GetAtNum(tab.GetConnTo(i, j)) == kHydrogen;
    h[static_cast<std::size_t>(i)] = tab.NrHAtoms(i) - explicit_h;
  }
  for (int i = 1; i <= n; ++i) {
    int& hi = h[static_cast<std::size_t>(i)];
    for (int j = 1; j <= tab.GetNBonds(i) && hi < 0; ++j) {
      const int p = tab.GetConnTo(i, j);
      if (p < 1 || p > n || tab.GetTypConn(i, j) != 3 || tab.GetAtNum(p) != kCarbon || tab.GetNBonds(p) != 1) continue;
      int& hp = h[static_cast<std::size_t>(p)];
      const int moved = std::min(hp, -hi);
      hp -= moved;
      hi += moved;
    }
    hi = std::max(hi, 0);
  }
  return h;
}

// Whether an atom of an aromatic bond takes one of the ring's double bonds in a Kekule form: the atoms that
// give one electron to the pi system by the library's aromaticity model (carbon, pyridine-type N, O+, S+), not
// those that give two (pyrrole-type N, P, As with three neighbours, neutral O, S, Se, Te; anions) or none
// (carbocations, boron), nor an atom that has a double or triple bond of its own already.
bool takes_double_bond(const TCTab& tab, int atom, int hydrogens) {
  for (int j = 1; j <= tab.GetNBonds(atom); ++j) {
    const int t = tab.GetTypConn(atom, j);
    if (t == 2 || t == 3) return false;
  }
  const int z = tab.GetAtNum(atom), q = tab.GetCharge(atom);
  const int neighbours = tab.GetNBonds(atom) + hydrogens;
  if (z == kBoron) return false;
  if (z == kCarbon) return q == 0;
  if (q > 0) return true;
  if (q < 0) return false;
  if (z == kOxygen || z == kSulfur || z == kSelenium || z == kTellurium) return false;
  if (z == kNitrogen || z == kPhosphorus || z == kArsenic) return neighbours < 3;
  return false;
}

// The bond types the library receives: aromatic bonds as a Kekule form where one exists (the maximum matching
// the SMILES reader and writer use, over the aromatic bonds between atoms that take a double bond), otherwise as
// the library's alternating type (it then decides, and says so in its warnings).
void kekulize(const TCTab& tab, const std::vector<int>& hydrogens, std::vector<TBondRec>& bonds) {
  if (std::none_of(bonds.begin(), bonds.end(), [](const TBondRec& b) { return b.Type == 4; })) return;
  detail::AtomBits needy = 0;
  for (const TBondRec& b : bonds)
    if (b.Type == 4)
      for (int atom : {b.A, b.B})
        if (takes_double_bond(tab, atom, hydrogens[static_cast<std::size_t>(atom)])) needy |= detail::AtomBits{1} << atom;
  std::array<detail::AtomBits, 64> pi{};
  for (const TBondRec& b : bonds)
    if (b.Type == 4 && (needy >> b.A & 1u) && (needy >> b.B & 1u)) {
      pi[static_cast<std::size_t>(b.A)] |= detail::AtomBits{1} << b.B;
      pi[static_cast<std::size_t>(b.B)] |= detail::AtomBits{1} << b.A;
    }
  std::array<int, 64> mate{};
  const bool found = detail::perfect_matching(64, pi, needy, mate);
  for (TBondRec& b : bonds)
    if (b.Type == 4)
      b.Type = static_cast<std::uint8_t>(!found ? INCHI_BOND_TYPE_ALTERN : mate[static_cast<std::size_t>(b.A)] == b.B ? 2 : 1);
}

// Whether the coordinates are the structure's own geometry, worth giving the library: present, and not made
// by the layout (a drawing's double bonds and atom positions would turn into E/Z or tetrahedral layers).
bool geometry_of_its_own(const TCTab& tab) { return tab.GetCoordsPresent() && !tab.CoordsLaidOut(); }

// The wedge or hash of a bond as the library reads it at the bond's lower atom: the molfile codes (up 1,
// either 4, down 6, cis/trans either 3), negative when the narrow end is the other atom.
S_CHAR stereo_mark(const TCTab& tab, const TBondRec& b) {
  if (const int s = tab.BondStereo(b.A, b.B); s != bsNone) return static_cast<S_CHAR>(s);
  if (const int s = tab.BondStereo(b.B, b.A); s != bsNone) return static_cast<S_CHAR>(s == bsCisTransEither ? s : -s);
  return INCHI_BOND_STEREO_NONE;
}

std::string trimmed(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

InChIResult TCTab::CalcInChI() const {
  InChIResult result;
  const int n = NAtoms();
  if (n == 0) {
    result.message = "the table has no atoms";
    return result;
  }
  std::vector<inchi_Atom> atoms(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const std::string symbol = CElemSymb(GetAtNum(i));
    if (symbol.empty()) {
      result.message = "atom " + std::to_string(i) + " has no element";
      return result;
    }
    inchi_Atom& a = atoms[static_cast<std::size_t>(i - 1)];
    std::memset(&a, 0, sizeof a);
    std::strncpy(a.elname, symbol.c_str(), ATOM_EL_LEN - 1);
    a.charge = GetCharge(i);
    if (GetAtWeight(i) != IntAtWeight(GetAtNum(i)) && GetAtWeight(i) != 0) a.isotopic_mass = GetAtWeight(i);
  }
  const std::vector<int> hydrogens = implicit_hydrogens(*this);
  for (int i = 1; i <= n; ++i)
    atoms[static_cast<std::size_t>(i - 1)].num_iso_H[0] = static_cast<S_CHAR>(std::min(hydrogens[static_cast<std::size_t>(i)], 127));

  // Every bond once, the lower atom's type where the two lists disagree.
  std::vector<TBondRec> bonds = BondList();
  for (const TBondRec& b : bonds)
    if (b.Type < 1 || b.Type > 4) {
      result.message = "bond " + std::to_string(b.A) + "-" + std::to_string(b.B) + " has type " +
                       std::to_string(b.Type) + ", which is no bond order";
      return result;
    }
  kekulize(*this, hydrogens, bonds);
  const bool own_geometry = geometry_of_its_own(*this);
  for (const TBondRec& b : bonds) {
    // Each bond once, at its lower atom; an atom holds at most ten bonds, well inside the library's twenty.
    inchi_Atom& a = atoms[static_cast<std::size_t>(b.A - 1)];
    a.neighbor[a.num_bonds] = static_cast<AT_NUM>(b.B - 1);
    a.bond_type[a.num_bonds] = static_cast<S_CHAR>(b.Type);
    a.bond_stereo[a.num_bonds] = own_geometry ? stereo_mark(*this, b) : static_cast<S_CHAR>(INCHI_BOND_STEREO_NONE);
    ++a.num_bonds;
  }
  if (own_geometry)
    for (int i = 1; i <= n; ++i) {
      inchi_Atom& a = atoms[static_cast<std::size_t>(i - 1)];
      a.x = GetCoords(i, 1);
      a.y = GetCoords(i, 2);
      a.z = GetCoords(i, 3);
    }

  char options[] = "-AuxNone";
  inchi_Input input{};
  input.atom = atoms.data();
  input.num_atoms = static_cast<AT_NUM>(n);
  input.szOptions = options;
  std::lock_guard<std::mutex> lock(library_mutex());
  inchi_Output output{};
  const int ret = GetStdINCHI(&input, &output);
  const std::string message = trimmed(output.szMessage);
  if ((ret == inchi_Ret_OKAY || ret == inchi_Ret_WARNING) && output.szInChI) {
    result.inchi = output.szInChI;
    char key[32] = {};
    if (GetStdINCHIKeyFromStdINCHI(output.szInChI, key) == INCHIKEY_OK) {
      result.ok = true;
      result.key = key;
      result.message = message;
    } else {
      result.inchi.clear();
      result.message = "the InChI library made no InChIKey";
    }
  } else {
    result.message = message.empty() ? "the InChI library made no InChI (code " + std::to_string(ret) + ")" : message;
  }
  FreeStdINCHI(&output);
  return result;
}

}  // namespace qen
