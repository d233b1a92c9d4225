// QEN connection table: TCTab holds one chemical structure of at most 63 atoms (element, isotope, charge,
// 3-D coordinates, up to ten bonds per atom), reads and writes it in the MDL, SD and plain-text formats, and
// computes formula, rings, group counts, substructure matches and geometry from it.
//
// Indices: atoms are numbered 1..NAtoms() (at most 63), bond slots 1..10, coordinates 1..3 (x, y, z);
// 0 means "no atom". Bond types: 1 single, 2 double, 3 triple, 4 aromatic, 0 none.
// Every method accepts any index: out-of-range indices are ignored by setters and read as 0 by getters,
// and no operation ever stores a partner outside 1..63 or writes past the tenth slot.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cform/QEN_cform.h"
#include "host/QEN_array.h"
#include "host/QEN_component.h"
#include "host/QEN_textfile.h"

namespace qen {

inline constexpr int MaxAtoms = 63;   //!< atoms per table
inline constexpr int MaxConn = 10;    //!< bond slots per atom
inline constexpr int MaxRings = 100;  //!< rings per ring list
inline constexpr int MaxStatedH = 8;  //!< largest implicit hydrogen count a table stores for one atom

//! Bond partners or bond types of one atom: ten slots, index 1..10; 0 = free slot.
using BondListType = Array1<std::uint8_t, MaxConn>;

//! The slots of a bond list that name a partner (are not 0), wherever they sit in the list.
inline std::int32_t OccupiedSlots(const BondListType& List) {
  static_assert(MaxConn == 10, "the count reads the list as 8 + 2 bytes");
  // Eight slots at once: a byte's top bit is set after the sum exactly when some bit of the byte is.
  std::uint64_t low = 0;
  std::memcpy(&low, List.items.data(), 8);
  constexpr std::uint64_t seven = 0x7f7f7f7f7f7f7f7fULL, eight = 0x8080808080808080ULL;
  const std::uint64_t tops = (((low & seven) + seven) | low) & eight;
  const auto in_low = static_cast<std::int32_t>(((tops >> 7) * 0x0101010101010101ULL) >> 56);
  return in_low + (List.items[8] != 0) + (List.items[9] != 0);
}

//! Unit of the coordinates of a table.
enum CoordUnitType : std::uint8_t { cuUnknown, cuPixel, cuNanoM, cuPicoM, cuAngstrom };

//! Attrib bits: topology of an atom, computed by CalcAttributes.
enum : std::uint8_t {
  atChain = 0x01,       //!< in no ring
  atOtherRing = 0x02,   //!< in a ring whose size is neither 5 nor 6
  atRing5 = 0x04,       //!< in a five-membered ring
  atRing6 = 0x08,       //!< in a six-membered ring
  atBranch = 0x10,      //!< more than two bonds
  atRing = 0x20,        //!< ring atom
  atTerminal = 0x40,    //!< chain atom with exactly one bond
  atShared = 0x80,      //!< shared by two or more rings of the ring set
};

//! One atom of a connection table (a plain record, copied by value).
struct CTElem {
  std::uint8_t AtNum = 0;     //!< atomic number 1..103; 0 only in an empty record
  std::uint8_t AtWeight = 0;  //!< mass number of the atom's isotope
  std::uint8_t AtFlag = 0;    //!< free label: ring-search scratch, attachment label of fragment joining
  std::uint8_t Attrib = 0;    //!< topology bits (at... constants)
  std::int8_t Charge = 0;     //!< formal charge
  BondListType ConnTo;        //!< partner atom of each slot
  BondListType TypConn;       //!< bond type of each slot
  Array1<float, 3> Coords;    //!< x, y, z in the table's CoordUnits
  //! Display attributes: bits 0..25 colour, 28..30 bold/inverse/italic, bit 31 set = no individual colour.
  std::int32_t AtDispAtb = static_cast<std::int32_t>(0x80000000u);
  //! Stereo mark of the bond in the slot of the same index, seen from this atom as the narrow end of a wedge
  //! (bsUp, bsEither, bsDown on single bonds, bsCisTransEither on double bonds; bsNone = none). The other end
  //! lists the bond with bsNone. Moves with its slot; a slot that gets another partner or type loses it.
  BondListType BondStereo;
  friend bool operator==(const CTElem&, const CTElem&) = default;
};

//! One bond of a table as the writers list it (TCTab::BondList): atoms A < B (1-based) and the bond type.
struct TBondRec {
  std::int32_t A = 0, B = 0;
  std::uint8_t Type = 0;
  bool operator==(const TBondRec&) const = default;
};

//! Stereo marks of a bond (the molfile's bond stereo codes).
enum BondStereoType : std::uint8_t { bsNone = 0, bsUp = 1, bsCisTransEither = 3, bsEither = 4, bsDown = 6 };

//! Empties an atom record: every field 0, AtDispAtb 80000000 hex.
void ClearCTElem(CTElem& Elem);

//! One ring: its atoms in ring order, starting with the atom it was found from.
struct RingType {
  std::uint8_t RingSize = 0;
  Array1<std::uint8_t, 64> AtList;
};

//! A list of at most 100 rings.
struct RingListType {
  std::int32_t NrOfRings = 0;
  Array1<RingType, MaxRings> RList;
};

//! A list of at most 63 atoms.
struct AtListType {
  std::int32_t NrAtoms = 0;
  Array1<std::int32_t, MaxAtoms> AtList;
};

//! Per-atom marks of the searched table (1 = takes part in the match).
using AtFlagType = Array1<std::uint8_t, MaxAtoms>;

//! One named numeric data item of an SD record; an empty ID marks a free entry.
struct TPropRec {
  std::string ID;  //!< at most 15 characters
  double Par = 0;
};
using TProps = Array1<TPropRec, 20>;

//! One data item of an SD record as it stands in the file: the name between the angle brackets of its header
//! and its value lines joined by line feeds (empty when the header has no value line).
struct TSDItem {
  std::string Name;
  std::string Value;
  friend bool operator==(const TSDItem&, const TSDItem&) = default;
};
//! The data items of one record in file order; a name may occur more than once.
using TSDItems = std::vector<TSDItem>;

//! How a table's coordinates relate to the unit of the file they came from (Angstrom for molfiles):
//! file coordinate = Offset + Coords * Scale, per axis. Scale 0: no such relation is known.
struct TCoordFrame {
  std::array<double, 3> Offset{0.0, 0.0, 0.0};
  double Scale = 0.0;
  friend bool operator==(const TCoordFrame&, const TCoordFrame&) = default;
};

//! Kinds of bonds, atoms and functional groups counted by FragmentCount.
enum FrgType : std::uint8_t {
  NSglBnd, NCCSgl, NDblBnd, NCCDbl, NTrplBnd, NCCTrpl, NAroBnd, NBranch, XCnt, COOH, COO, NO2, AnyCO, AroCl,
  AroBr, AnyOH, PhOH, NH2, NHR, NR2, NCON, CN, CONR2, CHO, COX, AnySO, OCH3, NO, NNH2
};
inline constexpr int FrgTypeCount = 29;
//! The counts of all 29 kinds, indexed by FrgType.
using FrgCounts = std::array<std::int32_t, FrgTypeCount>;

//! What the last structure-file read found (TCTab::LastReadOutcome).
enum TReadOutcome : std::uint8_t {
  roRecord,      //!< a record that read cleanly: the read returned true
  roBadRecord,   //!< a record with a fault: the read returned false (reason in ReadError) or raised
  roEndOfInput   //!< no record: nothing but blank text (CONTAB, CTABG: no block header) was left in the input
};

//! Search modes offered to callers of the substructure search.
enum SSSMode : std::uint8_t { smSkeleton, smAtoms, smBonds, smAtomAndBonds };

//! True when some ring of the list holds every atom of Ring (atom sets, not order: for rings of equal size,
//! the same ring).
bool RingInRingList(const RingType& Ring, const RingListType& RingList);
//! Readable text of a fragment code ("C2O1O1C"); "ERROR" for a negative code.
std::string FragmentStr(std::int32_t Code);

//! Aromatic bonds and atoms of a table, as PerceiveAromaticity finds them (a plain record, copied by value).
//! Kept apart from the table: perception never changes a stored bond type, so hydrogens, formula and weight
//! read as before. Bit b of AroConn[a] (and of AroConn[b] for a) set: the bond a-b is aromatic.
struct AromaticityType {
  std::int32_t NrAroRings = 0;         //!< rings of the ring set whose bonds are all aromatic
  std::uint64_t AroAtoms = 0;          //!< bit a set: atom a has an aromatic bond
  Array1<std::uint64_t, MaxAtoms> AroConn;  //!< per atom, its aromatic bond partners as a bit set
  bool IsAromaticBond(std::int32_t At1, std::int32_t At2) const {
    return At1 >= 1 && At1 <= MaxAtoms && At2 >= 1 && At2 <= MaxAtoms && (AroConn[At1] >> At2 & 1u) != 0;
  }
};

//! The standard InChI and InChIKey of a table, as the IUPAC InChI library makes them (TCTab::CalcInChI).
struct InChIResult {
  bool ok = false;      //!< the library made an InChI
  std::string inchi;    //!< "InChI=1S/..."; empty when ok is false
  std::string key;      //!< the 27-character InChIKey; empty when ok is false
  std::string message;  //!< the library's warnings when ok, the reason there is no InChI otherwise
};

//! How FindSubstructureMapping and FindSubstructureMappings compare a pattern with a table.
struct SubstructureOptions {
  bool CompareBonds = false;  //!< bond types must agree, as SearchSubStruc with CompareBonds
  //! Set: the search of SearchSubStrucAromatic, with these aromatic bonds of the pattern (perceived once by
  //! the caller for many tables); CompareBonds is then implied. Null: no aromatic typing.
  const AromaticityType* PatternAromaticity = nullptr;
};

class TCTab;
namespace detail {
struct TableFill;
}

//! A pattern made ready once for the search of many tables (one pattern over a whole file): its bond graph, and
//! what a table must hold for the pattern to fit in it (atoms of each element, bonds of each kind between two
//! elements, independent rings), so that most tables that cannot hold it are passed over in one pass over
//! their atoms and bonds, before any walk. Copies what it needs: the pattern table may change or go afterwards.
class SubstructurePattern {
 public:
  //! The search of SearchSubStruc(Pattern, ..., CompareBonds).
  SubstructurePattern(const TCTab& Pattern, bool CompareBonds);
  //! The search of SearchSubStrucAromatic, with the pattern's aromatic bonds as the caller perceived them.
  SubstructurePattern(const TCTab& Pattern, const AromaticityType& PatternAromaticity);
  SubstructurePattern(SubstructurePattern&&) noexcept;
  SubstructurePattern& operator=(SubstructurePattern&&) noexcept;
  ~SubstructurePattern();
  std::int32_t NAtoms() const;  //!< atoms of the pattern

 private:
  friend class TCTab;
  struct Data;
  std::unique_ptr<Data> d_;
};

class TCTab : public TComponent {
 public:
  explicit TCTab(TComponent* AOwner);
  ~TCTab() override;

  // ---- life cycle and whole-table operations (core.cpp) ----
  void Clear();                          //!< empties the table; raises OnChange
  void CopyFrom(const TCTab& CTabSource);  //!< copies everything but AtDispAtb; raises OnChange
  void Changed();                        //!< calls the OnChange handler, if any
  void ClearAttributes();                //!< Attrib of atoms 1..N := 0

  // ---- atoms and bonds (core.cpp); none of these raises OnChange ----
  bool AddAtom(const CTElem& AtomRec);   //!< appends an atom with the record's own bond list
  void EnterConn(std::int32_t AtIx, std::int32_t Connto, std::int32_t TypConn);  //!< one direction of a bond
  void MakeSymmetricConnections();       //!< lists every bond at both ends
  bool MakeConnection(std::int32_t At1, std::int32_t At2, std::uint8_t CType);  //!< CType 0 removes the bond
  void DeleteAtom(std::int32_t AtomNr);  //!< bridges the atom's partners, moves the last atom into its slot
  void RemoveHydrogen();                 //!< deletes every hydrogen atom

  // ---- queries (core.cpp; the per-atom getters are inline: they sit in every analysis' inner loop) ----
  std::int32_t GetNBonds(std::int32_t AtIx) const {
    if (!valid_atom(AtIx)) return 0;
    return OccupiedSlots(FAtomEntries[AtIx].ConnTo);
  }
  std::int32_t MaxNBonds(std::int32_t& AtIx) const;
  std::uint8_t CheckConnect(std::int32_t At1, std::int32_t At2) const;
  bool ContainsUnconnectedAtom() const;
  std::int32_t AtomCount(std::uint8_t AtNum) const;
  //! Number of bonds, each counted once: a slot of atom i naming an atom p with i < p <= N counts when p's
  //! list answers CheckConnect(p, i) with a bond type. A bond listed at one end only, or to an atom above N,
  //! does not count.
  std::int32_t NumBonds() const;
  //! Every bond once, as the molfile writer writes it and the InChI input takes it: the pairs i-p that a slot
  //! of atom i names, with p in 1..N other than i and a type other than 0. The type is that of the lower atom's
  //! first slot naming the higher one, else (a bond only the higher atom lists) the higher atom's first slot:
  //! the lower atom's type wins where the two lists disagree, as when the readers complete the bonds. In the
  //! order the slots give them, atom by atom and slot by slot; A < B in each.
  std::vector<TBondRec> BondList() const;
  bool CheckCASNr(std::int32_t Number) const;

  // ---- properties (core.cpp) ----
  std::int32_t NAtoms() const { return FNumValidAtoms; }
  void SetNAtoms(std::int32_t Value);    //!< ignored outside 0..63
  std::int32_t BinCASNr() const { return FCASNr; }
  void SetBinCASNr(std::int32_t Value) { FCASNr = Value; }
  CoordUnitType CoordUnits() const { return FCoordUnit; }
  void SetCoordUnits(CoordUnitType Value) { FCoordUnit = Value; }
  bool GetCoordsPresent() const;
  void SetCoordsPresent(bool Value);
  std::string GetCASNr() const;
  void SetCASNr(const std::string& Value);
  const std::string& StrucName() const { return FStrucName; }
  void SetStrucName(const std::string& Value) { FStrucName = Value; }
  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }

  std::uint8_t GetAtNum(std::int32_t AtIx) const { return valid_atom(AtIx) ? FAtomEntries[AtIx].AtNum : 0; }
  void SetAtNum(std::int32_t AtIx, std::uint8_t Value);
  std::uint8_t GetAtWeight(std::int32_t AtIx) const { return valid_atom(AtIx) ? FAtomEntries[AtIx].AtWeight : 0; }
  void SetAtWeight(std::int32_t AtIx, std::uint8_t Value);
  std::uint8_t GetAtFlag(std::int32_t AtIx) const { return valid_atom(AtIx) ? FAtomEntries[AtIx].AtFlag : 0; }
  void SetAtFlag(std::int32_t AtIx, std::uint8_t Value);
  std::uint8_t GetAttrib(std::int32_t AtIx) const { return valid_atom(AtIx) ? FAtomEntries[AtIx].Attrib : 0; }
  void SetAttrib(std::int32_t AtIx, std::uint8_t Value);
  std::int8_t GetCharge(std::int32_t AtIx) const { return valid_atom(AtIx) ? FAtomEntries[AtIx].Charge : 0; }
  void SetCharge(std::int32_t AtIx, std::int8_t Value);
  std::uint8_t GetConnTo(std::int32_t AtIx, std::int32_t ConnIx) const {
    return valid_atom(AtIx) && ConnIx >= 1 && ConnIx <= MaxConn ? FAtomEntries[AtIx].ConnTo[ConnIx] : 0;
  }
  void SetConnTo(std::int32_t AtIx, std::int32_t ConnIx, std::uint8_t Value);  //!< partner must be 0..63
  std::uint8_t GetTypConn(std::int32_t AtIx, std::int32_t ConnIx) const {
    return valid_atom(AtIx) && ConnIx >= 1 && ConnIx <= MaxConn ? FAtomEntries[AtIx].TypConn[ConnIx] : 0;
  }
  void SetTypConn(std::int32_t AtIx, std::int32_t ConnIx, std::uint8_t Value);
  float GetCoords(std::int32_t AtIx, std::int32_t DimIx) const {
    return valid_atom(AtIx) && DimIx >= 1 && DimIx <= 3 ? FAtomEntries[AtIx].Coords[DimIx] : 0.0f;
  }
  void SetCoords(std::int32_t AtIx, std::int32_t DimIx, float Value);
  CTElem GetAtomEntries(std::int32_t AtIx) const;
  void SetAtomEntries(std::int32_t AtIx, const CTElem& Value);  //!< partners outside 1..63 are dropped

  // ---- bond stereo (core.cpp); kept beside the bond types, which it never changes ----
  //! Stereo mark of the bond in slot ConnIx of atom AtIx, seen from AtIx (BondStereoType; 0 outside the table).
  std::uint8_t GetBondStereo(std::int32_t AtIx, std::int32_t ConnIx) const {
    return valid_atom(AtIx) && ConnIx >= 1 && ConnIx <= MaxConn ? FAtomEntries[AtIx].BondStereo[ConnIx] : 0;
  }
  //! Stereo mark of the bond At1-At2 when At1 is its narrow end (the atom a wedge or hash starts from);
  //! bsNone when the bond has none, is marked from At2, or does not exist. For bsCisTransEither either end.
  std::uint8_t BondStereo(std::int32_t At1, std::int32_t At2) const;
  //! Marks the bond At1-At2 with At1 as the narrow end (bsNone removes the mark from both ends); false when
  //! the atoms are not bonded. Raises no OnChange.
  bool SetBondStereo(std::int32_t At1, std::int32_t At2, std::uint8_t Stereo);

  // ---- coordinates in the unit of the file they came from (core.cpp) ----
  // Readers normalise Coords to whole numbers 0..32767 for the display and geometry; beside them the table keeps
  // the frame of that normalisation and each atom's coordinates as read, so that writers, the Python package
  // and the viewer give positions in the file's unit: an atom whose Coords are still those it was read with
  // gives the values read, any other (moved, added) is mapped through the frame.
  //! The frame as read (or set); Scale 0 when none is known.
  const TCoordFrame& FileCoordFrame() const { return FFileFrame; }
  //! Sets the frame, e.g. for coordinates laid out in a known unit; atoms keep any values read.
  void SetFileCoordFrame(const TCoordFrame& Frame) { FFileFrame = Frame; }
  //! The frame the writers use: the one read or set, else one from CoordUnits (Angstrom 1, nanometre 10,
  //! picometre 0.01), else a scale that makes the median bond (without bonds, the median nearest-neighbour
  //! distance) 1.5 Angstrom; Scale 1 for a table without extent.
  TCoordFrame WriteCoordFrame() const;
  //! Coordinate DimIx of atom AtIx in the file's unit, as the writers write it; 0 outside the table.
  double GetFileCoords(std::int32_t AtIx, std::int32_t DimIx) const;
  //! Records the coordinates atom AtIx was read with (file unit) for its current Coords.
  void SetFileCoords(std::int32_t AtIx, const std::array<double, 3>& Value);
  //! True when atom AtIx still has the Coords it was read with, so GetFileCoords gives the values read.
  bool HasReadCoords(std::int32_t AtIx) const;
  //! A length in Coords units (a distance, an extent) in the file's unit, by WriteCoordFrame.
  double LengthInFileUnit(double Length) const { return Length * WriteCoordFrame().Scale; }

  // ---- formula, weight and hydrogens (formula.cpp) ----
  //! Hydrogens of an atom: its stated count (GetHCount) where one is set, else the valence rule's implicit
  //! hydrogens; plus the hydrogen atoms bonded to it. A hydrogen atom counts 0 (its neighbour counts it),
  //! unless it has a stated count and no neighbour but hydrogens: then it counts itself and its stated
  //! hydrogens (H2 written as two hydrogen atoms, a proton).
  std::int32_t NrHAtoms(std::int32_t AtIx) const;
  //! Implicit hydrogens stated for an atom where the valence rule would give another number (a carbocation
  //! CH3+, borohydride BH4-, an atom read from a line notation with its hydrogens written); -1 (the default,
  //! and after Clear, AddAtom and for the atom moved by DeleteAtom: its own) lets the rule decide. CopyFrom
  //! copies it. Explicit hydrogen atoms are counted on top.
  std::int32_t GetHCount(std::int32_t AtIx) const;
  //! Sets the stated count (-1..MaxStatedH; other values and indices outside 1..N are ignored); raises OnChange.
  void SetHCount(std::int32_t AtIx, std::int32_t Count);
  std::int32_t CalcMissingH() const;
  bool CalcMolecularFormula(TFormulaRec& BForm) const;
  //! Average molecular weight: the element weights (ChemAtWeight), except that an atom with an isotope label
  //! (a mass number other than its element's reference one, deuterium atoms included) weighs as its nuclide.
  double CalcChemMolWeight() const;
  //! The same weight for the hydrogen count CalcMissingH gives, when the caller has it already.
  double CalcChemMolWeight(std::int32_t MissingH) const;
  //! Monoisotopic mass summed atom by atom: ExactAtWeight of each element, labelled atoms as their nuclide
  //! (AtomExactMass), the hydrogens as CalcMolecularFormula counts them.
  double CalcExactMolWeight() const;
  double CalcExactMolWeight(std::int32_t MissingH) const;

  // ---- rings (rings.cpp) ----
  std::int32_t FindShortestRings(std::uint16_t AtomIx, RingListType& RingList);
  std::int32_t FindSSSR(RingListType& RingList);
  std::int32_t RingsInMolecule() const;
  std::int32_t CalcAttributes();

  // ---- fragment codes and group counts (fragments.cpp) ----
  std::int32_t FragmentCode(std::int32_t AtIx, std::int32_t& NOuterBonds) const;
  std::int32_t FragmentCount(FrgType FrgCode) const;
  //! All 29 counts at once, each equal to FragmentCount of its kind, in one pass over the atoms.
  FrgCounts FragmentCounts() const;

  // ---- substructure search and comparison (substructure.cpp) ----
  std::uint16_t CompareWith(const TCTab& CTabSource) const;
  bool SumForContained(const TCTab& CTabSmall) const;
  bool SearchSubStruc(const TCTab& CTabSmall, AtFlagType& MatchedAtoms, bool CompareBonds) const;
  //! The search SearchSubStruc (or SearchSubStrucAromatic) makes with the pattern the SubstructurePattern was
  //! made from: the same answer, and when it is true the same MatchedAtoms; when it is false MatchedAtoms holds
  //! no mark.
  bool SearchSubStruc(const SubstructurePattern& Pattern, AtFlagType& MatchedAtoms) const;
  //! Atoms 1..N that fit a template, in ascending order: An > 0 this element, An < 0 any other, 0 any;
  //! Nb > 0 this many bonds, Nb < 0 any other count, 0 any; TypB lists bond types the atom must carry, each
  //! non-zero entry needing a bond of its own of that type (all zero: no condition).
  void MatchAtomTemplate(std::int8_t An, std::int8_t Nb, const BondListType& TypB,
                         AtListType& AtomsMatched) const;
  //! Step trace of SearchSubStruc, four lines per match step, shared by all tables. By default each line is
  //! appended to "substrct.txt" in the current directory (the file is opened and closed for every line).
  //! Another name sends the lines to that file; an empty name switches the trace off. Not synchronised:
  //! set it before searching.
  static void SetSubStrucTraceFile(const std::string& FileName);
  static std::string SubStrucTraceFile();  //!< where the trace goes; empty when it is off
  //! A handler that receives every trace line (without line end) in place of the file; an empty handler
  //! gives the lines back to the file.
  static void SetSubStrucTraceHandler(std::function<void(const std::string& Line)> Handler);

  // ---- aromaticity (aromaticity.cpp) ----
  // Aromatic rings are perceived from the ring set (FindSSSR) and its fused systems by the Hueckel rule: a ring,
  // or a set of fused rings taken together, is aromatic when every atom of it can take part in one pi system
  // and the system holds 4n + 2 pi electrons. Each ring atom gives:
  //   1  an atom with one double bond that lies in a ring (C, N, P, As, O+, S+ ...; pyridine N, pyridinium N+),
  //      or with one exocyclic double bond to an atom that does not pull electrons harder (C=CH2);
  //   0  an atom with one exocyclic double bond to a more electronegative atom (C=O, C=N, C=S: the partner
  //      takes the electrons), a carbocation with single bonds only (tropylium), neutral boron with single
  //      bonds only (an empty p orbital);
  //   2  neutral N, P or As with single bonds only and at most three of them (pyrrole NH and N-R), neutral O,
  //      S, Se or Te with two single bonds (furan, thiophene), a carbanion or any anion with single bonds
  //      only (cyclopentadienyl anion, tetrazolide N-);
  //   no pi orbital (the ring cannot be aromatic): a neutral carbon with single bonds only (sp3: cyclohexadiene,
  //      1,3-cyclopentadiene), S, Se, Te, P or As with an exocyclic double bond (sulfoxides, sulfones and
  //      phosphine oxides are tetrahedral), a triple bond, two or more double bonds, saturated N+ and every
  //      other element.
  // "More electronegative" is the rough order: more outer electrons, or as many and a smaller atomic number.
  // Bonds drawn as aromatic (type 4) are aromatic as drawn; for counting, their atoms give 1 (C, N with two
  // bonds, O+ and S+) or 2 (N with three bonds, neutral O, S, Se, Te).
  // A ring aromatic on its own makes all its bonds aromatic (the rings of indole and purine, in either Kekule
  // form). Then the rings whose atoms all give 0, 1 or 2 are grouped into fused systems (rings sharing exactly
  // one bond; bridged rings, sharing more, are not taken together), and every connected set of two or more
  // rings of a system is tested as one pi system over its atoms but those that three or more of its rings
  // share (the middle atoms of pyrene, inside the edge): when it obeys the rule, its edge bonds (the bonds
  // only one of its rings holds) are aromatic, while a bond shared by two rings of the set stays non-aromatic
  // unless a ring aromatic on its own holds it. Azulene (5 and 7 electrons apart, 10 together) so has ten
  // aromatic atoms and ten aromatic perimeter bonds, and its long middle bond is a single bond between them;
  // as neither ring has all its bonds aromatic, NrAroRings counts none. A system of more than 12 such rings
  // is tested in pairs and triples of rings.
  // Compared with RDKit's documented model: the same 4n + 2 rule over rings and fused ring systems, the same
  // electron counts (exocyclic bonds to electronegative atoms steal the electron, so 2-pyridone is aromatic
  // and benzoquinone is not), the same fusion bonds (RDKit's azulene has a non-aromatic middle bond too) and
  // the same count over the edge of a fused set.
  // Where they differ: rings are those of this library's ring set (cages can hold more rings than RDKit's);
  // atoms are judged by their bonds and charge alone (no radicals, no dummy atoms, which RDKit lets give
  // whatever count makes a ring aromatic), and only B, C, N, P, As, O, S, Se and Te take part.
  //! Aromatic bonds of the table over the rings of RingList (as FindSSSR gives it); returns NrAroRings.
  std::int32_t PerceiveAromaticity(const RingListType& RingList, AromaticityType& Aromaticity) const;
  //! The same over the table's own ring set (found without touching AtFlag).
  std::int32_t PerceiveAromaticity(AromaticityType& Aromaticity) const;
  //! SearchSubStruc with bond types compared, where every aromatic bond (perceived in both tables) has the
  //! type aromatic whatever its Kekule form: an aromatic bond of the pattern matches only an aromatic bond,
  //! and every other bond only a non-aromatic bond of its own stored type.
  bool SearchSubStrucAromatic(const TCTab& CTabSmall, AtFlagType& MatchedAtoms) const;
  //! The same with the pattern's aromaticity perceived once by the caller (one pattern, many tables).
  bool SearchSubStrucAromatic(const TCTab& CTabSmall, const AromaticityType& SmallAromaticity,
                              AtFlagType& MatchedAtoms) const;
  //! Where a pattern lies in this table: the search SearchSubStruc (or SearchSubStrucAromatic) makes, giving
  //! the embedding it finds as Mapping[i - 1] = the atom of this table that pattern atom i lands on, for
  //! i = 1..CTabSmall.NAtoms(). False (Mapping empty) when the pattern does not occur.
  bool FindSubstructureMapping(const TCTab& CTabSmall, const SubstructureOptions& Options,
                               std::vector<std::int32_t>& Mapping) const;
  //! Every embedding of the pattern, each as FindSubstructureMapping gives one, in the order of a search that
  //! places the pattern atoms breadth first and tries the table's atoms in ascending order. Unique keeps the
  //! first embedding of each set of table atoms (benzene in benzene once, not twelve times); MaxMatches > 0
  //! stops after that many.
  std::vector<std::vector<std::int32_t>> FindSubstructureMappings(const TCTab& CTabSmall,
                                                                  const SubstructureOptions& Options, bool Unique,
                                                                  std::size_t MaxMatches) const;

  // ---- MDL molfiles and CTab blocks (ctfile/mdl_read.cpp, ctfile/mdl_write.cpp) ----
  bool ReadFromMDLCTabFile(TextFile& InFile);
  bool ReadFromMDLCTabStream(TStream& InStream);
  bool ReadFromMDLMolFile(TextFile& InFile);
  bool ReadFromMDLMolStream(TStream& InStream);
  void WriteToMDLCTabFile(TextFile& OutFile) const;
  void WriteToMDLCTabStream(TStream& OutStream) const;
  void WriteToMDLMolFile(TextFile& OutFile, const std::string& User, const std::string& ProgName,
                         std::int32_t Regnum, const std::string& comment) const;
  void WriteToMDLMolStream(TStream& OutStream, const std::string& User, const std::string& ProgName,
                           std::int32_t Regnum, const std::string& comment) const;
  //! Why the last read returned false ("line 4: atom count 64 is outside 1..63"); empty after a clean read.
  const std::string& ReadError() const { return FReadError; }
  //! What the last read of any structure-file reader found: a record (true), a bad record (false, or the read
  //! raised), or the end of the input, where a caller stepping through a file stops instead of counting a
  //! failed record. The bool results keep their meaning; this tells the two kinds of false apart.
  TReadOutcome LastReadOutcome() const { return FReadOutcome; }
  //! Hydrogens the last read folded into their heavy atoms: a record of more than 63 atoms is read when its
  //! atoms other than plain hydrogens (neutral, mass number 1, one single bond to an atom that is no hydrogen,
  //! no stereo mark) fit; those hydrogens become hydrogens of their neighbour (formula, weight and hydrogen
  //! counts stay those of the record) and the writers write the folded table. 0 when nothing was folded.
  std::int32_t FoldedHydrogens() const { return FFoldedH; }

  // ---- SD files (ctfile/sdf.cpp) ----
  bool ReadFromMDLSDFile(TextFile& InFile, TProps& Props);
  //! The same, and every data item of the record into Items (emptied first), in file order.
  bool ReadFromMDLSDFile(TextFile& InFile, TProps& Props, TSDItems& Items);
  //! One SD record: the molfile (as WriteToMDLMolFile writes it), the data items in order, and "$$$$". A CAS
  //! number of the table goes first as a CAS_RN item when Items holds no CAS_RN or CASREGNR item.
  void WriteToMDLSDFile(TextFile& OutFile, const TSDItems& Items, const std::string& ProgName) const;
  void WriteToMDLSDStream(TStream& OutStream, const TSDItems& Items, const std::string& ProgName) const;

  // ---- CONTAB, CTABG and MolConnX (ctfile/cleartext.cpp) ----
  bool ReadFromClearTextFile(TextFile& InFile);
  bool ReadConnTabBody(TextFile& InFile);
  bool ReadFromClearTextFileCTABG(TextFile& InFile);
  void WriteToClearTextFile(TextFile& OutFile) const;
  void WriteToMolConnXFile(std::int32_t Mode, TextFile& OutFile) const;

  // ---- SMILES (notation/smiles_read.cpp, notation/smiles_write.cpp) ----
  //! Reads one SMILES into the table, which it clears first; text after the SMILES and a blank is the
  //! structure's name. Aromatic atoms are stored in a Kekule form and hydrogens as the SMILES states them
  //! (GetHCount where the valence rule would count others). Stereo marks and atom classes are read and
  //! dropped (ReadNote says so). False, with the table empty and the reason and its 1-based character
  //! position in ReadError, for text that is no SMILES or a structure the table cannot hold: more than 63
  //! atoms or ten bonds at an atom, a radical, a wildcard '*', an unknown element, aromatic atoms without
  //! a Kekule form.
  bool ReadFromSMILES(const std::string& Text);
  //! The next SMILES line of a text file (blank lines skipped); ReadError starts "line N: ". At the end of
  //! the input: false with LastReadOutcome roEndOfInput.
  bool ReadFromSMILESFile(TextFile& InFile);
  //! The structure as SMILES. Canonical: one string for one structure whatever its atom order, Kekule form
  //! or explicit plain hydrogens, with aromatic atoms (PerceiveAromaticity) in lowercase. Otherwise the
  //! table as stored: atoms in index order, every atom and bond as it stands. Empty for an empty table.
  std::string WriteToSMILES(bool Canonical = true) const;
  //! What the last SMILES read accepted but could not keep (stereo marks, atom classes); empty when none.
  const std::string& ReadNote() const { return FReadNote; }

  // ---- geometry (geometry.cpp) ----
  void CalcMolCenter(double& spx, double& spy, double& spz) const;
  std::int32_t FindAtomInBox(double x, double y, double z, double XRange, double YRange, double ZRange) const;
  void FindClosestAtom(double x, double y, double z, std::int32_t& ClosestAtom, double& Dist) const;
  double CalcMolExtents(double& MinX, double& MinY, double& MaxX, double& MAxY, double& CentX,
                        double& CentY) const;
  void RotateWithPCA();

  // ---- InChI (notation/inchi.cpp) ----
  //! Standard InChI and InChIKey through the IUPAC InChI library. Hydrogens are those of NrHAtoms, aromatic
  //! bonds go in as a Kekule form. Coordinates and wedges go along only where they are the structure's own
  //! geometry (read from a file), so that E/Z and tetrahedral layers come from real geometry and never from a
  //! layout (Compute2DCoords). Safe to call from several threads (the library's calls are taken one at a time).
  InChIResult CalcInChI() const;

  // ---- 2-D coordinates (layout/coords2d.cpp) ----
  //! True when the table has two or more atoms and all of them lie on one point (no coordinates at all).
  bool CoordsNeedLayout() const;
  //! Lays the structure out in the plane (CoordgenLibs: regular rings, fused, bridged and macrocyclic systems,
  //! zigzag chains, separate pieces side by side) and stores the result normalised as the MDL reader stores
  //! coordinates (whole numbers 0..32767, z = 0), and in Angstrom (1.5 A bonds) for the writers. Wedges and
  //! hashes are removed (in a new drawing they could show the other configuration); "either" marks stay.
  //! Raises OnChange.
  void Compute2DCoords();
  //! Compute2DCoords when CoordsNeedLayout; returns whether it laid the table out.
  bool Ensure2DCoords();
  //! True when the coordinates come from Compute2DCoords rather than from a file or the caller; Clear and
  //! every reader reset it, CopyFrom copies it.
  bool CoordsLaidOut() const { return FCoordsLaidOut; }
  //! Restores the mark CoordsLaidOut gives, for a table rebuilt from a saved copy of one (a pickle); nothing
  //! else changes.
  void SetCoordsLaidOut(bool Value) { FCoordsLaidOut = Value; }

  // ---- fragment joining and chain stripping (joining.cpp) ----
  void JoinFragment(const TCTab& CTabSource);
  void LinkFragment(const TCTab& CtabSource);
  std::int32_t FindNextEndAtom(std::int32_t AtIx) const;
  std::int32_t StripfromChains();

 protected:
  std::string ClassName() const override { return "TCTab"; }

 private:
  static bool valid_slot(std::int32_t i) { return i >= 1 && i <= MaxAtoms; }
  bool valid_atom(std::int32_t i) const { return i >= 1 && i <= FNumValidAtoms; }
  std::int32_t ring_set(RingListType& RingList) const;  //!< FindSSSR without its AtFlag scratch
  bool read_sd(TextFile& InFile, TProps& Props, TSDItems* Items);
  friend class SubstructurePattern;  // takes the pattern's atoms in as the search does
  friend struct detail::TableFill;   // the readers store a record's atoms straight into the slots

  TNotifyEvent FOnChange;
  std::int32_t FNumValidAtoms = 0;
  //! Slots 1..FUsedSlots may hold an atom, a bond list, a hydrogen count or coordinates read; every slot above
  //! is as Clear leaves it. Raised wherever the atom count grows or a slot above it is written (AddAtom,
  //! EnterConn, SetNAtoms, CopyFrom, LinkFragment), so Clear empties only the slots a record used.
  std::int32_t FUsedSlots = 0;
  std::string FStrucName;
  std::int32_t FCASNr = 0;
  CoordUnitType FCoordUnit = cuUnknown;
  Array1<CTElem, MaxAtoms> FAtomEntries;
  Array1<std::int8_t, MaxAtoms> FHCount;  //!< stated implicit hydrogens per atom slot, -1 = by the valence rule
  // Coordinates as read, per slot, and the Coords they were read into: moves with its atom.
  struct ReadCoords {
    std::array<double, 3> File{};
    std::array<float, 3> Coords{};
    bool Set = false;
  };
  Array1<ReadCoords, MaxAtoms> FReadCoords;
  TCoordFrame FFileFrame;
  std::string FReadError;
  std::string FReadNote;
  TReadOutcome FReadOutcome = roRecord;
  std::int32_t FFoldedH = 0;
  bool FCoordsLaidOut = false;
};

}  // namespace qen
