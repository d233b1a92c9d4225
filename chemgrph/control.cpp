// The structure display control itself: construction with its defaults, the owned connection table, the
// properties with their repaint rule, the per-atom colours and label attributes, and Paint with background,
// frame and the fitted structure (or the placeholder text).
#include <string>

#include "chemgrph/QEN_ChemGrph.h"
#include "chemgrph/chemgrph_p.h"

namespace qen {

namespace {
// Bits of an atom's display attributes.
constexpr std::uint32_t kColourBits = 0x03FFFFFFu;    // bits 0..25: the atom's own label colour
constexpr std::uint32_t kVisBitsAndFlag = 0x70000000u;  // bits 28..30: bold, inverse, italic
constexpr std::uint32_t kNoOwnColour = 0x80000000u;   // bit 31: the label takes the structure colour

std::uint32_t attributes_of(const TCTab& t, std::int32_t AtIx) {
  return static_cast<std::uint32_t>(t.GetAtomEntries(AtIx).AtDispAtb);
}
}  // namespace

TChemGraph::TChemGraph(TComponent* AOwner) : TGraphicControl(AOwner), Structure(new TCTab(nullptr)) {
  FDrawAsIs = false;
  FSuppressPaint = true;  // the setup below paints nothing
  SetBounds(Left(), Top(), 300, 200);
  TFont* f = Canvas()->Font();
  f->SetName("Courier New");
  f->SetSize(14);
  f->SetStyle({});
  FClipBounds[diLeft + 1] = 0;
  FClipBounds[diTop + 1] = 0;
  FClipBounds[diRight + 1] = 800;
  FClipBounds[diBottom + 1] = 600;
  Structure->SetOnChange([this](TObject* Sender) { StructureHasChanged(Sender); });
  FSuppressPaint = false;
}

TChemGraph::~TChemGraph() { delete Structure; }

void TChemGraph::StructureHasChanged(TObject*) { Paint(); }

// ---- properties ----

void TChemGraph::SetColorBakG(TColor Value) {
  if (Value == FColorBakG) return;
  FColorBakG = Value;
  Paint();
}

void TChemGraph::SetMolColor(TColor Value) {
  if (Value == FMolColor) return;
  FMolColor = Value;
  Paint();
}

void TChemGraph::SetColorScheme(TColorScheme Value) {
  if (Value == FColorScheme) return;
  FColorScheme = Value;
  if (Value == 0) {
    FColGrayLine = 0x808080;
    FColWhiteLine = 0xFFFFFF;
  } else {
    FColGrayLine = clBtnShadow;
    FColWhiteLine = clBtnHighlight;
  }
  Paint();
}

void TChemGraph::SetDispMode(TCGDispMode Value) {
  if (Value == FDispMode) return;
  FDispMode = Value;
  Paint();
}

void TChemGraph::SetFrameStyle(TFrameStyle Value) {
  if (Value == FFrameStyle) return;
  FFrameStyle = Value;
  Paint();
}

void TChemGraph::SetMaxbondleng(std::int32_t Value) {
  if (Value == FMaxBondLeng) return;
  FMaxBondLeng = Value;
  Paint();
}

void TChemGraph::SetDrawAsIs(bool Value) {
  if (Value == FDrawAsIs) return;
  FDrawAsIs = Value;
  Paint();
}

void TChemGraph::SetSuppressPaint(bool Value) {
  if (Value == FSuppressPaint) return;
  FSuppressPaint = Value;
  if (!Value) Paint();
}

TColor TChemGraph::GetAtColor(std::int32_t AtIx) const {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return 0;
  return attributes_of(*Structure, AtIx) & kColourBits;
}

// The new colour replaces bits 0..25 and clears bit 31 (the atom now has a colour of its own) and bits 26, 27;
// the label attributes stay. Writing the record repaints once, and the control paints again.
void TChemGraph::SetAtColor(std::int32_t AtIx, TColor Value) {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return;
  CTElem e = Structure->GetAtomEntries(AtIx);
  const std::uint32_t atb = (static_cast<std::uint32_t>(e.AtDispAtb) & kVisBitsAndFlag) + (Value & kColourBits);
  e.AtDispAtb = static_cast<std::int32_t>(atb);
  Structure->SetAtomEntries(AtIx, e);
  Paint();
}

std::uint8_t TChemGraph::GetVisAttrib(std::int32_t AtIx) const {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return 0;
  return static_cast<std::uint8_t>((attributes_of(*Structure, AtIx) >> 28) & 7u);
}

// Bits 0..2 of Value replace bits 28..30; bit 3 sets bit 31 (the label goes back to the structure colour, the
// stored colour stays); bits 4..7 have no place and are dropped.
void TChemGraph::SetVisAttrib(std::int32_t AtIx, std::uint8_t Value) {
  if (AtIx < 1 || AtIx > Structure->NAtoms()) return;
  CTElem e = Structure->GetAtomEntries(AtIx);
  const std::uint32_t atb =
      (static_cast<std::uint32_t>(e.AtDispAtb) & 0x8FFFFFFFu) | (static_cast<std::uint32_t>(Value) << 28);
  e.AtDispAtb = static_cast<std::int32_t>(atb);
  Structure->SetAtomEntries(AtIx, e);
  Paint();
}

std::int32_t TChemGraph::GetClipBoundary(TDirection ix) const {
  return ix <= diBottom ? FClipBounds[ix + 1] : 0;
}

void TChemGraph::SetClipBoundary(TDirection ix, std::int32_t ClipVal) {
  if (ix <= diBottom) FClipBounds[ix + 1] = ClipVal;
}

// ---- Paint ----

void TChemGraph::Paint() {
  if (FSuppressPaint || (!Visible() && !Designing())) return;
  Canvas()->SetFont(Font());
  const std::int32_t W = Width(), H = Height();
  TBitmap bitmap(W, H);
  TCanvas* c = bitmap.Canvas();
  c->SetFont(Font());

  // Background.
  c->Brush()->SetColor(FColorBakG);
  c->Pen()->SetColor(FColorBakG);
  c->Rectangle(0, 0, W, H);
  c->Brush()->SetColor(FColorBakG);
  c->Font()->SetColor(FMolColor);

  // Frame: an outer rectangle, and for the bevelled styles a light or dark upper-left and lower-right edge.
  const int style = FFrameStyle;
  c->Pen()->SetColor(style == fsNone ? FColorBakG : style == fsBump ? FColWhiteLine : FColGrayLine);
  c->Brush()->SetColor(FColorBakG);
  if (style <= fsSingle) {
    c->Rectangle(0, 0, W, H);
  } else {
    c->Rectangle(0, 0, W - 1, H - 1);
    c->Pen()->SetColor(FColWhiteLine);
    if (style <= fsEtched) {
      TColor upper_left = FColWhiteLine, lower_right = FColWhiteLine;
      switch (style) {
        case fsLowered: upper_left = FColBlackLine; lower_right = FColWhiteLine; break;
        case fsRaised: upper_left = FColWhiteLine; lower_right = FColBlackLine; break;
        case fsBump: upper_left = FColGrayLine; lower_right = FColGrayLine; break;
        default: break;  // fsEtched: both light
      }
      c->Pen()->SetColor(upper_left);
      c->MoveTo(1, H - 3);
      c->LineTo(1, 1);
      c->LineTo(W - 2, 1);
      c->Pen()->SetColor(lower_right);
      c->MoveTo(1, H - 1);
      c->LineTo(W - 1, H - 1);
      c->LineTo(W - 1, 0);
    }
  }

  // Content.
  if (Structure->NAtoms() <= 0) {
    const std::string text = "no structure loaded";
    c->TextOut((W - c->TextWidth(text)) / 2 + 2, (H - c->TextHeight(text)) / 2, text);
  } else if (FDrawAsIs) {
    DrawMolRaw(FDispMode, 1.0, 0.0, 0.0, false, c);
  } else {
    // An 8-pixel margin on every side. A control without room for it draws no structure and keeps the last
    // transform.
    detail::Fit fit;
    if (detail::fit_structure(*Structure, std::int64_t{W} - 16, std::int64_t{H} - 16, W / 2, H / 2, FMaxBondLeng,
                              fit)) {
      c->Font()->SetSize(fit.FontSize);
      DrawMolRaw(FDispMode, fit.Scale, fit.OffsetX, fit.OffsetY, false, c);
    }
  }

  Canvas()->Draw(0, 0, &bitmap);
  SurfacePainted();
}

}  // namespace qen
