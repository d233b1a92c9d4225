// QEN element data: the elements 1..103 (symbols, names, masses, radii, periodic-table positions, electron
// configurations), the masses and abundances of their nuclides, CAS registry numbers, chemical name
// compression and EDX line energies.
//
// Every lookup by atomic number Z returns 0, 0.0 or the empty string outside its range.
// Strings are UTF-8; the codes of name compression are the code points U+0080..U+00FF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/QEN_base.h"

namespace qen {

inline constexpr int MaxAtomicNumber = 103;

// ---- element table ----
std::string CElemSymb(std::int32_t Z);           //!< "Fe"; "" outside 1..103
std::string CElemName(std::int32_t Z);           //!< "iron"; names as the table spells them ("flourine")
//! Z of the element whose symbol equals Symbol exactly (case-sensitive, no trimming); 0 when none does.
std::int32_t AtomicNumber(std::string_view Symbol);
std::int32_t IntAtWeight(std::int32_t Z);        //!< reference mass number (nominal mass)
double ExactAtWeight(std::int32_t Z);            //!< exact mass of that isotope, u
double ChemAtWeight(std::int32_t Z);             //!< average atomic weight, u; 0 where the table has none
double VDWRadius(std::int32_t Z);                //!< van der Waals radius, angstrom; 0 where none (and Z > 53)
//! Column 0..17 and row 0..8 of the periodic-table grid; both 0 outside 1..103.
void PerSysCoord(std::int32_t Z, std::int32_t& Column, std::int32_t& Row);
std::int32_t NumOuterElectrons(std::int32_t Z);
std::string ShortElectronConfig(std::int32_t Z);  //!< "[Ne] 3s1"
std::string FullElectronConfig(std::int32_t Z);   //!< "1s2 2s2 2p6 3s1"

// ---- nuclides (the Blue Obelisk isotope data) ----
//! Exact mass in u of the nuclide with atomic number Z and mass number A ("13C": IsotopeMass(6, 13) =
//! 13.00335484); 0 for a nuclide the table does not know. The element table's ExactAtWeight stays the mass
//! of each element's reference isotope as that table gives it.
double IsotopeMass(std::int32_t Z, std::int32_t A);
//! Natural abundance of that nuclide in percent of the element's atoms (IsotopeAbundance(17, 37) = 24.22);
//! 0 for nuclides not found in nature and for unknown ones.
double IsotopeAbundance(std::int32_t Z, std::int32_t A);

//! True when mass number A marks an isotope of element Z: A is given (not 0) and is not the element's
//! reference mass number IntAtWeight(Z). Deuterium (1, 2) and carbon 13 (6, 13) are; (6, 12) and (6, 0) are not.
bool IsIsotopeLabel(std::int32_t Z, std::int32_t A);
//! Exact mass of one atom of element Z with mass number A, as formulas and structures weigh it: ExactAtWeight(Z)
//! for an atom without isotope label, the nuclide's IsotopeMass for a labelled one, and A itself for a labelled
//! nuclide the table does not know. 0 outside 1..103.
double AtomExactMass(std::int32_t Z, std::int32_t A);
//! Average weight of one such atom: ChemAtWeight(Z) without isotope label; a labelled atom is that one nuclide,
//! not the natural mix, so it weighs as AtomExactMass.
double AtomAverageWeight(std::int32_t Z, std::int32_t A);

// ---- CAS registry numbers (the digits without hyphens, check digit last) ----
bool CheckCASNr(std::int32_t Number);
//! Text form, at least 4 digits: 7732185 -> "7732-18-5", 0 -> "0-00-0". Any integer is formatted, valid or not.
std::string FormatCASNr(std::int32_t Number);
//! True when Text has the CAS form and a right check digit. Blanks around the text are ignored; the form is
//! "<digits>-<2 characters>-<1 character>" (the first field may be empty), and the digits without hyphens
//! must make a decimal number (an optional leading "+" allowed). A wrong form, a character that is no digit,
//! or digits beyond 2^31-1 give false and leave Number unchanged: a number too long for the field never wraps
//! into another one. A right form with a wrong check digit gives false and does write Number.
bool ConvertStrToCASNr(std::string_view Text, std::int32_t& Number);
//! A CAS number read by ParseCASNr: the number, when the text holds one, and its check-digit verdict apart.
struct TCASNrParse {
  std::optional<std::int32_t> Number;  //!< empty when the text holds no CAS number
  bool CheckDigitOk = false;           //!< the check digit is right; false without a number
};
//! Reads a CAS number from its text form (the form of ConvertStrToCASNr: "7732-18-5") or from its digits
//! alone, check digit last ("7732185"); blanks around either are ignored. The number is given whatever its
//! check digit says. A wrong form, a character that is no digit, or digits beyond 2^31-1 give no number.
TCASNrParse ParseCASNr(std::string_view Text);

// ---- chemical name compression ----
//! Lower-cases A..Z, then replaces each of the 128 fragments, longest first, by its code U+0080..U+00FF.
//! Other characters (invalid UTF-8 bytes included) are kept.
std::string CompressChemName(std::string_view Name);
//! Expands every code U+0080..U+00FF into its fragment; every other character, above U+00FF too, and any byte
//! that is not valid UTF-8, is kept unchanged. A name that held characters U+0080..U+00FF before compression
//! (letters with diacritics) is therefore not restored faithfully.
std::string DeCompressChemName(std::string_view Compressed);

// ---- EDX lines (keV) ----
//! K, L and M line of element Z; returns how many exist (0..3), -1 outside 4..92 (all three then 0).
std::int32_t GetEDXLines(std::int32_t Z, double& KLine, double& LLine, double& MLine);
//! All lines with ELow <= energy <= EHigh (missing lines never count), sorted by ascending energy, with the
//! atomic number of each line at the same index; returns their number (0..147).
std::int32_t GetEDXLines(double ELow, double EHigh, TDoubleArray& Energies, TIntArray& AtNums);

}  // namespace qen
