// QEN structure display: TChemGraph, a graphic control that owns a connection table and draws it.
//
// Bonds are lines, atoms are text labels (element symbol with implicit hydrogens and charge, or the atom
// number), scaled and centred into the control over a background with an optional bevelled frame. The same
// drawing goes into any canvas rectangle through ShowMoleculeInABox (a raster bitmap or an SVG canvas).
// The control reports the atom nearest to the mouse (OnMoveOverStruct), finds the ring or chain next to a
// point, and straightens a drawing by random moves that never make its shape score worse.
//
// Pixel mapping: an atom at (x, y) is drawn at X = Round(x * Scale + OffsetX), Y = Round(y * Scale + OffsetY),
// halves to even. No axis is mirrored: a larger y is drawn lower. Every drawing (also one into a foreign canvas)
// keeps its transform, and mouse positions are converted back with the transform of the last drawing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cstruct/QEN_cstruct.h"
#include "host/QEN_base.h"
#include "host/QEN_control.h"
#include "host/QEN_graphics.h"

namespace qen {

//! What the labels show: only charged and isolated atoms, hetero atoms as well, every atom, atom numbers.
enum TCGDispMode : std::uint8_t { dmSkeleton, dmHeteroOnly, dmAllAtoms, dmNumbers };
//! Sides of the clip rectangle.
enum TDirection : std::uint8_t { diLeft, diTop, diRight, diBottom };

//! Fired after OnMouseMove for every mouse move over the control: the nearest atom (0 for an empty table), its
//! three-dimensional distance in coordinate units, the key state and the mouse position in coordinates.
using TMoveOverStructEvent = std::function<void(TObject* Sender, std::int32_t ClosestAtom, double Dist,
                                                TShiftState Shift, double rMousePosX, double rMousePosY)>;

//! The transform of a drawing: pixels per coordinate unit and the pixel offsets.
struct TChemGraphTransform {
  double Scale = 1.0;
  double OffsetX = 0.0;
  double OffsetY = 0.0;
  friend bool operator==(const TChemGraphTransform&, const TChemGraphTransform&) = default;
};

class TChemGraph : public TGraphicControl {
 public:
  //! 300 x 200 pixels, frame style 3, skeleton mode; creates the owned Structure and hooks its OnChange.
  explicit TChemGraph(TComponent* AOwner);
  ~TChemGraph() override;  //!< frees Structure

  //! The owned connection table: fill it and call Structure->Changed() to repaint. It lives as long as the
  //! control and cannot be replaced (copy another table into it with CopyFrom).
  TCTab* const Structure;

  //! The handler of Structure's OnChange: repaints at once.
  void StructureHasChanged(TObject* Sender);

  // ---- properties; a setter given the stored value does nothing, a new value repaints ----
  TColor ColorBkg() const { return FColorBakG; }
  void SetColorBakG(TColor Value);
  TColor ColorStructure() const { return FMolColor; }
  void SetMolColor(TColor Value);
  //! Ordinal 0 draws the frame's grey and light lines in 808080 and FFFFFF hex, any other ordinal in the
  //! system colours of button shadows and highlights.
  TColorScheme ColorScheme() const { return FColorScheme; }
  void SetColorScheme(TColorScheme Value);
  TCGDispMode DisplayMode() const { return FDispMode; }
  void SetDispMode(TCGDispMode Value);
  TFrameStyle FrameStyle() const { return FFrameStyle; }
  void SetFrameStyle(TFrameStyle Value);
  //! Upper limit of the mean bond length in pixels; 0 or less: no limit.
  std::int32_t MaxBondLeng() const { return FMaxBondLeng; }
  void SetMaxbondleng(std::int32_t Value);
  const TMoveOverStructEvent& OnMoveOverStruct() const { return FOnMMvInChart; }
  void SetOnMoveOverStruct(TMoveOverStructEvent Value) { FOnMMvInChart = std::move(Value); }
  //! Coordinates drawn as pixels, unscaled, in the size of Font.
  bool DrawUnscaled() const { return FDrawAsIs; }
  void SetDrawAsIs(bool Value);
  //! While true, Paint does nothing; setting it back to false paints once.
  bool SuppressPaint() const { return FSuppressPaint; }
  void SetSuppressPaint(bool Value);

  //! An atom's own label colour (bits 0..25 of its display attributes); 0 outside 1..NAtoms.
  TColor GetAtColor(std::int32_t AtIx) const;
  void SetAtColor(std::int32_t AtIx, TColor Value);
  //! An atom's label attributes 0..7: 1 bold, 2 inverse, 4 italic. Setting bit 3 of Value makes the label use
  //! ColorStructure again (the stored colour is kept).
  std::uint8_t GetVisAttrib(std::int32_t AtIx) const;
  void SetVisAttrib(std::int32_t AtIx, std::uint8_t Value);
  //! The clip rectangle used by drawings with ClipToBounds; no repaint.
  std::int32_t GetClipBoundary(TDirection ix) const;
  void SetClipBoundary(TDirection ix, std::int32_t ClipVal);

  //! The transform of the last drawing, on whatever canvas it went (scale 1, offsets 0 before any).
  const TChemGraphTransform& LastTransform() const { return FTransForm; }

  // ---- drawing ----
  //! Draws the whole control through an off-screen bitmap: background, frame, and the structure fitted with
  //! an 8-pixel margin (or "no structure loaded"). A control of 16 pixels or less a side draws background and
  //! frame only and keeps the last transform. Tells a window host that the picture changed.
  void Paint() override;
  //! Draws bonds and labels fitted into the pixel box llx..urx x lly..ury of any canvas, with its own
  //! bond-length limit: no background, frame or placeholder. The canvas's pen colour, pen mode, pen width and
  //! style, brush colour and style and font colour come back as they were; its font keeps the label font
  //! ("Courier New", the fitted size, the style of the last label). Labels of atoms at the edge reach past the
  //! box by half their size. An empty or inverted box draws nothing and keeps the last transform.
  void ShowMoleculeInABox(TCanvas* Canvas, TCGDispMode DispMode, std::int32_t llx, std::int32_t lly,
                          std::int32_t urx, std::int32_t ury, std::int32_t MaxBondLeng);
  //! Bonds, then labels, of every atom with the given transform.
  void DrawMolRaw(TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY, bool ClipToBounds,
                  TCanvas* Canvas);
  //! The bonds of one atom; with OnlyToHigher only those to partners of a higher index.
  void DrawConnections(std::int32_t AtIx, bool OnlyToHigher, TCGDispMode DispMode, double Scale, double OffsetX,
                       double OffsetY, bool ClipToBounds, TCanvas* Canvas);
  //! One bond between two pixel positions, shortened out of label boxes of half-width h * L and half-height h
  //! (h = half the canvas font size + 1) at each labelled end. Boxes that meet or overlap leave nothing to draw.
  //! Types 1..3 are one to three lines (double and triple symmetric about the bond), 4 one dashed line.
  void DrawBond(TCanvas* Canvas, std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                std::uint8_t BondType, std::int32_t L1, std::int32_t L2, bool ClipToBounds);
  //! Moves each end of the line (X1, Y1)-(X2, Y2) out of a box of half-width W and half-height H centred on
  //! it, along the line. Products are taken in 64 bits.
  static void ShortenAtLabels(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2,
                              std::int32_t W1, std::int32_t H1, std::int32_t W2, std::int32_t H2);
  //! The label of one atom, centred on its pixel position.
  void DispElemSymb(std::int32_t AtIx, TCGDispMode DispMode, double Scale, double OffsetX, double OffsetY,
                    bool ClipToBounds, TCanvas* Canvas);
  //! The label text of an atom: element symbol, implicit hydrogens and charge ("NH2", "N+", "OH", "C-").
  //! A charge of +1 or -1 always shows; larger charges are not written. Returns its length.
  std::int32_t ConstructElemSymb(std::int32_t AtIx, std::string& S) const;

  // ---- cursor proximity ----
  //! Fires OnMoveOverStruct, when assigned, with this control as Sender.
  void MoveOverStruct(std::int32_t ClosestAtom, double Dist, TShiftState Shift, double rMousePosX,
                      double rMousePosY);
  //! The ring closest to the point (x, y) in coordinates; Ring.RingSize is 0 when the nearest atom is in no
  //! ring.
  void FindRingNextToCursor(float x, float y, RingType& Ring);
  //! The unbranched chain through the atom (of at most two bonds) closest to the point, in order from its end
  //! with the smaller x; a walk stops before an atom already listed, so a ring of two-bond atoms is listed
  //! once. Returns the number of atoms.
  std::int32_t FindChainNexttoCursor(float x, float y, AtListType& ChainAtoms);

  //! The mouse-move message: the inherited handler (OnMouseMove) first, then the structure event. When the
  //! last transform cannot be inverted (scale 0), the event reports atom 0, uc_MaxDouble and position (0, 0).
  void WMMouseMove(TWMMouseMove& Message) override;

  // ---- shape straightening ----
  //! Moves atoms at random in the x-y plane, 100 x NAtoms times, keeping each move that does not lower the
  //! shape score for the given ideal bond length (coordinate units). Repaints after every move and undo
  //! unless SuppressPaint is set. An ideal length outside 1..2^30-1 does nothing.
  void OptimizeMolShape(std::int32_t IdealDist);
  //! The shape score of Structure for an ideal bond length (higher is better). Atoms of separate pieces (the
  //! ions of a salt) earn their distance only up to 2 x 1.732 x IdealDist and lose it beyond.
  double ShapeScore(std::int32_t IdealDist) const;

 protected:
  std::string ClassName() const override { return "TChemGraph"; }

 private:
  TColor FColorBakG = 0xFF00000Fu;
  TColor FMolColor = 0x000080;
  TColor FColBlackLine = 0;
  TColor FColGrayLine = 0x808080;
  TColor FColWhiteLine = 0xFFFFFF;
  TColorScheme FColorScheme = static_cast<TColorScheme>(0);
  TChemGraphTransform FTransForm;
  std::int32_t FMaxBondLeng = 30;
  TMoveOverStructEvent FOnMMvInChart;
  TFrameStyle FFrameStyle = static_cast<TFrameStyle>(3);
  Array1<std::int32_t, 4> FClipBounds;  // indexed by TDirection + 1
  TCGDispMode FDispMode = dmSkeleton;
  bool FSuppressPaint = true;
  bool FDrawAsIs = false;
};

}  // namespace qen
