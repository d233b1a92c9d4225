// Painting of the formula control: symbols in the control's font, counts as subscripts and mass numbers as
// superscripts in a smaller font, aligned in the control, opaque or transparent over the parent.
//
// The formula is laid out first and then drawn into an off-screen text bitmap and, at the same places, into a
// mask (black text on white); the aligned part of the text bitmap goes into an image of the control's size.
// Opaque painting copies that image; transparent painting cuts the text out of the background with the mask
// (AND) and lays the image, black around the text, over it (OR), so the parent shows through.
#include <algorithm>
#include <string>
#include <vector>

#include "cdata/QEN_CData.h"
#include "cform/QEN_cform.h"
#include "host/QEN_base.h"

namespace qen {

namespace {

void prepare(TBitmap& bmp, const TFont* font, TColor back, TColor text) {
  TCanvas* cv = bmp.Canvas();
  cv->SetFont(font);
  cv->Brush()->SetColor(back);
  cv->Brush()->SetStyle(bsSolid);
  cv->Pen()->SetColor(back);
  cv->Rectangle(0, 0, bmp.Width(), bmp.Height());
  cv->Font()->SetColor(text);
}

}  // namespace

TMolForm::TextLayout TMolForm::LayOut(TCanvas* canvas) const {
  // Font sizes: counts and mass numbers are a fifth smaller; the height holds two lines of them.
  canvas->SetFont(Font());
  TextLayout layout;
  const std::int32_t s = canvas->Font()->Size();
  const auto small = static_cast<std::int32_t>(Round(s * 0.8) + 1);
  canvas->Font()->SetSize(small);
  layout.Height = 2 * canvas->TextHeight("M");
  const std::int32_t H = layout.Height;

  // The items follow each other without gaps from x = 1.
  std::int32_t& x = layout.End;
  x = 1;
  auto place = [&](std::string text, std::int32_t y, std::int32_t size) {
    canvas->Font()->SetSize(size);
    const std::int32_t w = canvas->TextWidth(text);
    layout.Items.push_back({std::move(text), x, y, size});
    x += w;
  };
  if (FShowAsText) {
    place(FFormulStr, H / 5, s);
  } else {
    for (int k = 1; k <= FBFLeng; ++k) {
      if (FAtCnt[k] == 0) continue;
      const bool deuterium = FUseDeuterium && FAtWgt[k] == 2 && FAtNum[k] == 1;
      const bool label = !deuterium && (FIsotVis == ivAlways ||
                                        (FIsotVis == ivSpecial && FAtWgt[k] != IntAtWeight(FAtNum[k])));
      if (label) place(std::to_string(FAtWgt[k]), 0, small);
      place(deuterium ? std::string("D") : CElemSymb(FAtNum[k]), H / 5, s);
      // The subscript offset adds the small font's size in points to a pixel position, as the layout always has.
      if (FAtCnt[k] > 1) place(std::to_string(FAtCnt[k]), H / 4 + small, small);
    }
  }
  canvas->Font()->SetSize(s);
  return layout;
}

std::int32_t TMolForm::NaturalWidth() const {
  TBitmap scratch(1, 1);  // a canvas for the text metrics, so that the control's own picture stays as it is
  return LayOut(scratch.Canvas()).End + 1;
}

void TMolForm::Paint() {
  if (!Visible() && !Designing()) return;
  TCanvas* canvas = Canvas();
  const TextLayout layout = LayOut(canvas);
  if (layout.Height != Height()) SetHeight(layout.Height);
  const std::int32_t W = Width(), H = Height();
  const std::int32_t x = layout.End;
  const std::vector<TextItem>& items = layout.Items;

  // Off-screen bitmaps. The text bitmap holds the formula (columns 1..x-1) and the source rectangle copied
  // below, which never reaches past x or W; a control as wide as its formula thus needs no bitmap wider than
  // itself (twice its width could exceed the largest bitmap for a long formula in a large font).
  const TColor back = FTransparent ? clBlack : FColorBkg;
  const std::int32_t text_width = std::max(W, x);
  TBitmap image(W, H), text(text_width, H), mask(text_width, H);
  prepare(image, Font(), back, FColorTxt);
  prepare(text, Font(), back, FColorTxt);
  prepare(mask, Font(), clWhite, clBlack);
  for (const TextItem& item : items) {
    for (TBitmap* bmp : {&text, &mask}) {
      bmp->Canvas()->Font()->SetSize(item.Size);
      bmp->Canvas()->TextOut(item.X, item.Y, item.Text);
    }
  }

  // Alignment. The formula occupies columns 1..x-1 of the text bitmap; source and destination have the same
  // size, so glyphs are never stretched.
  TRect src = Rect(1, 1, x, H);
  TRect dst = src;
  switch (FAlignment) {
    case taLeftJustify:
      break;
    case taRightJustify:
      if (x > W) src = Rect(x - W, 1, x, H);
      dst = Rect(W - src.Width(), 1, W, H);
      break;
    case taCenter: {
      if (x > W) src = Rect((x - W) / 2, 1, (x - W) / 2 + W, H);
      const std::int32_t left = (W - std::min(x, W)) / 2;
      dst = Rect(left, 1, left + src.Width(), H);
      break;
    }
  }
  image.Canvas()->CopyRect(dst, text.Canvas(), src);

  if (FTransparent) {
    canvas->SetCopyMode(cmSrcAnd);
    canvas->CopyRect(dst, mask.Canvas(), src);
    canvas->SetCopyMode(cmSrcPaint);
    canvas->Draw(0, 0, &image);
    canvas->SetCopyMode(cmSrcCopy);
  } else {
    canvas->SetCopyMode(cmSrcCopy);
    canvas->Draw(0, 0, &image);
  }
  SurfacePainted();
}

}  // namespace qen
