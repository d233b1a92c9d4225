// QEN molecular formulas: the formula record, and the formula control TMolForm (parser, text output,
// comparison, masses, formula search by mass, painting with subscript counts and superscript mass numbers).
//
// Entries are numbered 1..20 in the order written; nothing sorts or merges them. The mass number of an entry
// is that of its isotope: IntAtWeight of the element marks the natural element, any other value an isotope,
// and hydrogen with mass number 2 is deuterium ("D"). Atomic numbers, mass numbers and counts are bytes:
// values above 255 are never stored (a formula part that needs one ends the parse, and setters ignore it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cdata/QEN_CData.h"
#include "host/QEN_array.h"
#include "host/QEN_control.h"

namespace qen {

inline constexpr int MaxFormulaEntries = 20;

//! The framework's horizontal text alignment.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

//! A molecular formula: up to 20 entries of atomic number, mass number and count, in the order written.
struct TFormulaRec {
  std::int32_t FLeng = 0;                       //!< entries in use, 0..20
  Array1<std::uint8_t, MaxFormulaEntries> AtNum;  //!< atomic number of each entry (1..103)
  Array1<std::uint8_t, MaxFormulaEntries> AtWgt;  //!< mass number of each entry
  Array1<std::uint8_t, MaxFormulaEntries> AtCnt;  //!< count of each entry
  friend bool operator==(const TFormulaRec&, const TFormulaRec&) = default;
};

namespace detail {
struct FormulaSearchCache;
}

//! Which mass numbers the formula control draws as superscripts.
enum TIsotVisib : std::uint8_t {
  ivNone,     //!< never
  ivSpecial,  //!< only for isotopes (a mass number other than the element's IntAtWeight)
  ivAlways    //!< before every element (deuterium drawn as "D" excepted)
};

//! Why the last parse stopped before the end of its text.
enum TParseResult : std::uint8_t {
  prComplete,       //!< the whole text was read
  prNoSymbol,       //!< a part without element symbol (a bracket for ReadFromString, a stray digit, ...)
  prUnknownSymbol,  //!< letters that are no element symbol ("CH" in "CH4")
  prTooLarge,       //!< a count, group product or mass number above 255
  prTooManyParts    //!< a 21st entry
};

//! Reads the bounds of a formula search: one position a word, an element symbol ("D" for deuterium) with an
//! optional mass number in front and a count range ("C0-40", "13C0-6", "D0-4"; "N10" means 0-10). LowF and
//! HighF receive the positions in the order written with their smallest and largest counts. Returns an empty
//! string, or a one-line reason (the records are then left as they were).
std::string ReadFormulaBounds(std::string_view Text, TFormulaRec& LowF, TFormulaRec& HighF);

//! Text of one formula entry: its mass number as Isotopes asks, its symbol, and its count when above 1
//! ("13C6", "O", "D2"). With UseDeuterium, hydrogen of mass number 2 is written "D", with its mass number
//! under ivAlways only ("2D2"). ivSpecial writes the mass number of isotopes (a mass number other than the
//! element's IntAtWeight). An entry with a count below 1, or an atomic number outside 1..103, writes nothing.
std::string FormulaEntryText(std::int32_t AtNum, std::int32_t AtWgt, std::int32_t Count, TIsotVisib Isotopes,
                             bool UseDeuterium);
//! The formula as text, its entries in their stored order, each written by FormulaEntryText and divided by
//! Separator; entries that write nothing leave no separator either. "C6 H12 O6" (ivNone), "13C C5 H12"
//! (ivSpecial), "C2H6O" (ivSpecial, no deuterium, separator ""). Under ivAlways every entry carries its mass
//! number and a count of 1 before a further entry is written out ("12C1 16O2", where "12C 16O2" would read as
//! C16 O2), so that the text parses back into the same entries.
std::string FormulaText(const TFormulaRec& Formula, TIsotVisib Isotopes = ivSpecial, bool UseDeuterium = true,
                        std::string_view Separator = " ");

//! A formula read from text: its entries, and where and why the reading stopped.
struct TFormulaParse {
  TFormulaRec Formula;                   //!< the entries read, in the order written
  std::int32_t StopPos = 0;              //!< 0 when the whole text was read, else the 1-based position of the
                                         //!< first character not taken into the formula
  TParseResult StopReason = prComplete;  //!< why the reading stopped there
};

//! Reads formula text as the formula control does: parts of an optional mass number, a symbol and an optional
//! count, symbols in any case and consecutive letters one symbol ("C6H12O6", "C H4", "13C1 C5 H12", "D2O").
//! An isotope may stand in square brackets ("[13C]C5 H12", "C2 H4 O[18O]").
//! With Groups, a bracket group multiplies its parts by the number after its closing bracket ("Ca(O H)2");
//! without, a bracket ends the reading. The reading never fails: it keeps what it read before the first part
//! it cannot take and says where that was.
TFormulaParse ParseFormula(std::string_view Text, bool Groups = true);
//! Why a reading stopped, in words for a message ("a count or mass number above 255"); empty for prComplete.
const char* ParseResultText(TParseResult Why);

//! Compares two formulas entry key by entry key (atomic number and mass number), whatever their order and
//! however they are split into entries: 0 the same formula, 1 A holds every atom of B and more, 2 B holds every
//! atom of A and more, -1 each holds atoms the other lacks, -2 one of them has no entries.
std::int32_t CompareFormulas(const TFormulaRec& A, const TFormulaRec& B);

//! Sum of mass number x count over the entries, in integer arithmetic.
std::int32_t FormulaNominalMass(const TFormulaRec& Formula);
//! Monoisotopic mass: sum of AtomExactMass x count, entry by entry in entry order. An entry with an isotope's
//! mass number weighs as that nuclide (D2O 20.02312, 13C1 H4 17.03466); one without weighs as the element's
//! reference isotope (ExactAtWeight), so that unlabelled formulas keep their masses to the last bit.
double FormulaExactMass(const TFormulaRec& Formula);
//! Average molecular weight: sum of AtomAverageWeight x count, entry by entry in entry order (ChemAtWeight
//! for entries without isotope label, the nuclide's mass for labelled ones).
double FormulaAverageWeight(const TFormulaRec& Formula);

//! A formula search by mass: every count combination between the lower and upper bound records, visited as an
//! odometer whose last position turns fastest, each position counting down from its upper bound, tested
//! against a nominal or an exact target mass and optionally an organic plausibility rule. Each FindNext goes on
//! from the combination after the previous match. Copies are independent searches at the same point.
class FormulaSearch {
 public:
  FormulaSearch();
  ~FormulaSearch();
  FormulaSearch(const FormulaSearch& Other);
  FormulaSearch& operator=(const FormulaSearch& Other);

  //! Sets up the search over the positions of HighF (element, mass number, largest count) with the smallest
  //! counts of LowF, starting at the upper bounds. False, and every find false, when HighF has no positions or
  //! more than 20.
  bool Init(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF);
  //! The next combination whose mass fits: with Exact, an exact mass (AtomExactMass of each position's element
  //! and mass number, so "D0-4" weighs deuterium) strictly within the tolerance of the target; otherwise a nominal mass equal to the rounded target. CheckPlausibility: H + halogens <= 2C + N + 2.
  //! False when the enumeration is exhausted (it then starts anew), also when the last match was the last
  //! combination, so that a loop until false ends after one pass.
  bool FindNext(bool Exact, bool CheckPlausibility);
  //! The last match: every position of the upper bounds with its count, count 0 included.
  TFormulaRec Match() const;

  double TargetMass() const { return FMassBForm; }
  double Tolerance() const { return FTolBForm; }
  const TFormulaRec& LowBounds() const { return FLowBForm; }
  const TFormulaRec& HighBounds() const { return FHighBForm; }

 private:
  double FMassBForm = 0.0;
  double FTolBForm = 0.05;
  TFormulaRec FLowBForm;
  TFormulaRec FHighBForm;
  Array1<std::int32_t, MaxFormulaEntries> FPermutCnt;  // the odometer: the current count of each position
  Array1<std::int32_t, MaxFormulaEntries> FMatchCnt;   // the counts of the last match
  bool FSearchAtEnd = false;  // the last find matched the last combination: the next one reports the end
  std::unique_ptr<detail::FormulaSearchCache> FSearchCache;  // what the search keeps between calls
};

//! The formula as chemists write it, and as qenchem info gives a structure's formula: no blanks, each symbol
//! followed by its count (1 not written), deuterium and tritium as D and T, any other isotope as its mass
//! number and symbol in square brackets: "C2H6O", "[13C]C5H12", "C2H4O[18O]", "CDCl3". An entry without
//! isotope label (mass number 0 or the element's reference one) is its bare symbol, so an unlabelled formula
//! reads as ever. ReadFormulaText (and ParseFormula for the bracketed isotopes) reads it back.
std::string CompactFormulaText(const TFormulaRec& Formula);

//! Reads formula text as chemists write it: symbols in their case, a capital starting each ("CH4", "CO2" as
//! carbon dioxide, "CDCl3", "NaCl"), D and T for deuterium and tritium, isotopes as "13C" or "[13C]", counts
//! after symbols, blanks or commas between parts allowed, bracket groups as ParseFormula reads them
//! ("Ca(OH)2"). Text that does not read that way to its end (all small letters, all capitals: "c6h12o6",
//! "CL3") is read as ParseFormula reads it, whichever reading gets further. Reads CompactFormulaText's form
//! back.
TFormulaParse ReadFormulaText(std::string_view Text);

//! The molecular-formula control: holds one formula, parses it from text, writes it as text, compares and
//! weighs it, searches formulas by mass, and draws it with subscript counts and superscript mass numbers.
//! Repainting (after every parse and property change) means: invalidate when Transparent is on, otherwise
//! paint at once.
class TMolForm : public TGraphicControl {
 public:
  explicit TMolForm(TComponent* AOwner);  //!< 120 x 28 pixels, formula "H2O", centred, opaque
  ~TMolForm() override;

  // ---- formula entries (parser.cpp, molform.cpp) ----
  std::int32_t NumAtoms() const { return FBFLeng; }
  void SetNumAtoms(std::int32_t Value);  //!< ignored outside 1..20; entries are not touched
  //! Entry accessors: idx 1..NumAtoms(); reads give 0 outside, writes are ignored outside. AtNum accepts
  //! 1..103, AtWgt and AtCnt accept 0..255.
  std::int32_t GetAtNum(std::int32_t idx) const;
  void SetAtNum(std::int32_t idx, std::int32_t value);
  std::int32_t GetAtWgt(std::int32_t idx) const;
  void SetAtWgt(std::int32_t idx, std::int32_t value);
  std::int32_t GetAtCnt(std::int32_t idx) const;
  void SetAtCnt(std::int32_t idx, std::int32_t value);
  //! The entries 1..NumAtoms() as a formula record.
  TFormulaRec AsFormulaRec() const;
  //! Takes the entries of a formula record (one with more than 20 is ignored), then repaints. The typed text
  //! shown by ShowAsText stays.
  void SetFormulaRec(const TFormulaRec& Formula);

  //! The formula as text with mass numbers, AsString(1): "1H2 16O ".
  std::string MolFormula() const;
  //! Keeps Value as the typed text (shown by ShowAsText), then parses it with bracket groups.
  void SetMolFormula(const std::string& Value);
  //! Parses with bracket groups ("Ca(O H)2", "Mg3 (P O4)2") into the entries, then repaints.
  void ScanMolFormula(std::string_view mform);
  //! Parses without bracket groups (a bracket ends the reading), then repaints. The typed text stays.
  void ReadFromString(std::string_view Instring);
  //! Reads one formula part (mass number, symbol, count) from the 1-based position index, leaving index on
  //! the character that ended the part. False when the part has no element symbol, an unknown one, or a
  //! mass number or count above 255; AtNr is then 0.
  bool ScanNextFormPart(std::string_view Instring, std::int32_t& index, std::int32_t& AtNr, std::int32_t& AtWt,
                        std::int32_t& AtNum) const;
  //! Empties the formula and the typed text, then repaints.
  void Clear();
  //! Where the last ScanMolFormula or ReadFromString stopped: 0 when it read its whole text, otherwise the
  //! 1-based position of the first character not taken into the formula.
  std::int32_t ParseStopPos() const { return FStopPos; }
  TParseResult ParseStopReason() const { return FStopReason; }

  // ---- text, comparison and masses (text.cpp) ----
  //! Each entry followed by one blank; mode 1 puts the mass number in front of every symbol.
  std::string AsString(std::int32_t fmt) const;
  //! 0 same formula, 1 this one contains the other and more, 2 the other contains this one and more,
  //! -1 each has atoms the other lacks, -2 one of them is empty.
  std::int32_t CompareTo(const TMolForm& OtherFormula) const;
  std::int32_t NominalMolWgt() const;  //!< sum of mass number x count
  double ExactMolWgt() const;          //!< FormulaExactMass: isotopes weigh as their nuclide
  double ChemMolWgt() const;           //!< FormulaAverageWeight
  void ShowIt();                       //!< repaints

  //! Copies another formula control's formula, display settings and search state (not font, size, position).
  void Assign(const TPersistent* Source) override;

  // ---- formula search by mass (search.cpp) ----
  //! Sets up the search over the positions of HighF (element, mass number, largest count) with the smallest
  //! counts of LowF. False, and every find false, when HighF has no positions or more than 20.
  bool InitFindFormula(double mass, double tol, const TFormulaRec& LowF, const TFormulaRec& HighF);
  //! The next formula whose nominal mass equals the rounded target; false when the enumeration is exhausted
  //! (it then starts anew), also when the last match was the last combination, so that a loop until false
  //! ends after one pass. CheckPlausibility: H + halogens <= 2C + N + 2.
  bool FindFormulaNominalMass(bool CheckPlausibility);
  //! The next formula whose exact mass lies strictly within the tolerance of the target.
  bool FindFormulaExactMass(bool CheckPlausibility);

  // ---- display properties (molform.cpp) and painting (paint.cpp) ----
  TColor ColorBkg() const { return FColorBkg; }
  void SetColorBkg(TColor Value);
  TColor ColorTxt() const { return FColorTxt; }
  void SetColorTxt(TColor Value);
  TIsotVisib IsotopeVis() const { return FIsotVis; }
  void SetIsotopeVis(TIsotVisib Value);
  bool ShowAsText() const { return FShowAsText; }
  void SetShowAsText(bool Value);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool UseDeuterium() const { return FUseDeuterium; }
  void SetUseDeuterium(bool Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

  void Paint() override;
  //! The width the control needs to show its whole formula as Paint lays it out in the current font and
  //! settings: the text from column 1 on, one free column on either side.
  std::int32_t NaturalWidth() const;

 protected:
  void AssignTo(TPersistent* Dest) const override;
  std::string ClassName() const override { return "TMolForm"; }

 private:
  // One piece of the painted formula: a symbol, a count or a mass number, in its font size (points).
  struct TextItem {
    std::string Text;
    std::int32_t X = 0, Y = 0;
    std::int32_t Size = 0;
  };
  struct TextLayout {
    std::vector<TextItem> Items;
    std::int32_t End = 1;     // pen position after the last piece
    std::int32_t Height = 0;  // the height the control takes
  };
  // Lays the formula out with the metrics of canvas (whose font it sets to the control's font).
  TextLayout LayOut(TCanvas* canvas) const;
  bool FindFormula(bool Exact, bool CheckPlausibility);
  void SetEntries(const TFormulaRec& Formula);

  TAlignment FAlignment = taCenter;
  TColor FColorBkg = clBtnFace;
  TColor FColorTxt = clBlack;
  std::int32_t FBFLeng = 0;
  FormulaSearch FSearch;  // target mass, tolerance, bound records and counters of the formula search
  bool FUseDeuterium = true;
  bool FShowAsText = false;
  bool FTransparent = false;
  std::string FFormulStr;
  Array1<std::uint8_t, MaxFormulaEntries> FAtNum;
  Array1<std::uint8_t, MaxFormulaEntries> FAtWgt;
  Array1<std::uint8_t, MaxFormulaEntries> FAtCnt;
  TIsotVisib FIsotVis = ivSpecial;
  std::int32_t FStopPos = 0;
  TParseResult FStopReason = prComplete;
};

}  // namespace qen
