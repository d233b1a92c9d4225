// QEN structure depiction: the modern drawing style, as a chemist publishes a structure.
//
// Beside the display control's own painting (QEN_ChemGrph.h), this style draws a connection table into a box of
// a vector canvas (host/QEN_vector.h): the structure fills the box with every label inside it, bonds are
// antialiased lines whose width follows the bond length, labels are element-coloured text in a proportional
// font sized to the bond length, with implicit hydrogens on the side away from the bonds, hydrogen counts as
// subscripts, charges (with their magnitude) and isotope mass numbers as superscripts. Ring double bonds put
// their second line inside the ring, aromatic bonds are drawn as a Kekule form found for the picture, and
// disconnected components (salts) that overlap or stand far apart are set side by side.
//
// The work is split in two: DepictLayout computes every line, polygon and text of the picture (its geometry can
// be checked without pixels), and DepictPaint draws a layout. DepictStructure does both.
//
// Coordinates are taken as stored, x to the right and a larger y lower; a caller showing a file's drawing the
// way other programs do mirrors y first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "chemgrph/QEN_ChemGrph.h"
#include "cstruct/QEN_cstruct.h"
#include "host/QEN_vector.h"

namespace qen {

//! How a picture is drawn.
struct TDepictOptions {
  //! Which atoms carry labels: dmSkeleton charged, isotope and lone atoms; dmHeteroOnly also every atom but
  //! carbon; dmAllAtoms every atom; dmNumbers every atom as its index number.
  TCGDispMode Mode = dmHeteroOnly;
  //! Atoms to highlight, bit i for atom i (1..63); a bond between two highlighted atoms is highlighted too.
  std::uint64_t HighlightAtoms = 0;
  std::uint32_t HighlightRgb = 0xFFB0B0;  //!< plain RGB of the highlight
  std::string FontFamily = "Liberation Sans";
};

//! A rectangle with fractional coordinates.
struct TRectF {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

//! The parts of a label.
enum TDepictTextRole : std::uint8_t { trSymbol, trHydrogen, trCount, trCharge, trIsotope, trNumber };

//! One piece of text of a label: drawn with its baseline starting at (X, Y); Box is where its glyphs lie.
struct TDepictText {
  double X = 0, Y = 0;
  std::string Text;
  double Size = 0;  //!< font size in pixels
  std::uint32_t Rgb = 0;
  TDepictTextRole Role = trSymbol;
  TRectF Box;
};

//! The label of one atom.
struct TDepictLabel {
  std::int32_t Atom = 0;
  //! Where the hydrogens stand: 'R' right of the symbol, 'L' left, 'U' above, 'D' below; 0 without hydrogens.
  char HSide = 0;
  std::vector<TDepictText> Pieces;
};

//! What a line of the picture stands for.
enum TDepictLineKind : std::uint8_t {
  dkBond,       //!< a single bond or the main line of a double bond
  dkSecond,     //!< a further line of a double or triple bond
  dkDashed,     //!< an aromatic bond's inner dashed line, or a bond of a query type
  dkHash,       //!< one stroke of a hashed wedge
  dkHighlight   //!< the highlight under a bond
};

struct TDepictLine {
  TPointF A, B;
  double Width = 1;
  std::uint32_t Rgb = 0;
  TDepictLineKind Kind = dkBond;
  std::int32_t At1 = 0, At2 = 0;  //!< the bond's atoms
};

struct TDepictPolygon {
  std::vector<TPointF> Points;
  std::uint32_t Rgb = 0;
  std::int32_t At1 = 0, At2 = 0;
};

struct TDepictWave {
  std::vector<TPointF> Points;
  double Width = 1;
  std::uint32_t Rgb = 0;
  std::int32_t At1 = 0, At2 = 0;
};

struct TDepictDisc {
  TPointF Centre;
  double Radius = 0;
  std::uint32_t Rgb = 0;
};

//! Everything a picture draws, in pixels of the canvas.
struct TDepictLayout {
  TRectF Box;            //!< the box the structure was fitted into
  double BondLength = 0;  //!< the drawn length of a typical bond, pixels
  double LineWidth = 1;
  double FontSize = 0;   //!< the label font's size, pixels
  std::vector<TPointF> AtomPos;  //!< index 1..N: each atom's drawn position (index 0 unused)
  std::vector<TDepictDisc> Discs;        //!< highlights under atoms
  std::vector<TDepictLine> Lines;
  std::vector<TDepictPolygon> Polygons;  //!< solid wedges
  std::vector<TDepictWave> Waves;        //!< wavy bonds
  std::vector<TDepictLabel> Labels;
  std::string FontFamily;
  //! Atoms that sit on another atom's place: the drawing overlays them.
  std::vector<std::int32_t> Overlapping;
};

//! The picture of Tab fitted into Box, measured with Canvas's fonts.
TDepictLayout DepictLayout(const TCTab& Tab, const TVectorCanvas& Canvas, const TRectF& Box,
                           const TDepictOptions& Options = {});
//! Draws a layout.
void DepictPaint(const TDepictLayout& Layout, TVectorCanvas& Canvas);
//! Both: Tab drawn into Box of Canvas.
void DepictStructure(const TCTab& Tab, TVectorCanvas& Canvas, const TRectF& Box, const TDepictOptions& Options = {});

//! The atoms of every match of Pattern in Tab as a bit set (bit i: atom i), for TDepictOptions::HighlightAtoms.
//! Aromatic compares aromatic bonds as such (SearchSubStrucAromatic); otherwise bond types are compared when
//! CompareBonds is true. 0 when nothing matches or Pattern is empty.
std::uint64_t MatchedAtoms(const TCTab& Tab, const TCTab& Pattern, bool CompareBonds = true, bool Aromatic = false);

//! The colour of an element's label (plain RGB): O red, N blue, S yellow-brown, halogens green, P orange,
//! metals grey-blue, carbon and hydrogen black.
std::uint32_t ElementRgb(std::int32_t AtNum);

}  // namespace qen
