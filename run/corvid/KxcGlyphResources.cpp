// The library's own check glyphs and default button strip.
#include "KxcGlyphResources.h"

#include "Classes.h"

namespace kx {

namespace {

// The colour that stands for "no pixel" in every picture here: it sits in
// the bottom-left corner, where automatic transparency looks.
constexpr TColor KxcGlyphBack = TColor(0x008080);

std::unique_ptr<TBitmap> KxcGlyphCanvas(Integer W, Integer H) {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(W, H);
  B->Canvas()->Brush()->SetColor(KxcGlyphBack);
  B->Canvas()->FillRect(TRect(0, 0, W, H));
  return B;
}

// A 13x13 box inside a one-pixel free margin; Mark draws the tick.
std::unique_ptr<TBitmap> KxcCheckGlyph(bool Mark, bool Disabled) {
  auto B = KxcGlyphCanvas(15, 15);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(Disabled ? TColor(0xC0C0C0) : clWhite);
  C->Pen()->SetColor(Disabled ? TColor(0x808080) : TColor(0x404040));
  C->Rectangle(1, 1, 14, 14);
  if (Mark) {
    C->Pen()->SetColor(Disabled ? TColor(0x808080) : clBlack);
    for (Integer I = 0; I < 3; ++I) {
      C->MoveTo(4, 6 + I);
      C->LineTo(6, 8 + I);
      C->LineTo(11, 3 + I);
    }
  }
  return B;
}

void KxcDrawRoundButton(TCanvas* C, Integer X, TColor Face, TColor Rim, Integer Shift) {
  const Integer S = KxcDefaultButtonSize;
  C->Pen()->SetColor(Rim);
  C->Brush()->SetColor(Face);
  C->Ellipse(X + 2 + Shift, 2 + Shift, X + S - 2 + Shift, S - 2 + Shift);
  C->Brush()->SetColor(Rim);
  C->Ellipse(X + 11 + Shift, 11 + Shift, X + 19 + Shift, 19 + Shift);
}

// Inactive, pushed, active, and the white-on-black hit mask.
std::unique_ptr<TBitmap> KxcButtonStrip() {
  const Integer S = KxcDefaultButtonSize;
  auto B = KxcGlyphCanvas(S * KxcDefaultButtonImages, S);
  TCanvas* C = B->Canvas();
  KxcDrawRoundButton(C, 0, TColor(0xB0B0B0), TColor(0x505050), 0);
  KxcDrawRoundButton(C, S, TColor(0x909090), TColor(0x303030), 1);
  KxcDrawRoundButton(C, 2 * S, TColor(0xE0C080), TColor(0x804000), 0);
  C->Brush()->SetColor(clBlack);
  C->FillRect(TRect(3 * S, 0, 4 * S, S));
  C->Pen()->SetColor(clWhite);
  C->Brush()->SetColor(clWhite);
  C->Ellipse(3 * S + 2, 2, 4 * S - 2, S - 2);
  return B;
}

void KxcRegisterPicture(const char* Name, TBitmap* B) {
  TStringStream S;
  B->SaveToStream(&S);
  RegisterResourceData(RT_RCDATA, Name, S.DataString());
}

}  // namespace

void KxcRegisterGlyphResources() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  KxcRegisterPicture("KxcON", KxcCheckGlyph(true, false).get());
  KxcRegisterPicture("KxcOFF", KxcCheckGlyph(false, false).get());
  KxcRegisterPicture("KxcDISABLED", KxcCheckGlyph(false, true).get());
  KxcRegisterPicture("KxcButtonDEFAULT", KxcButtonStrip().get());
}

}  // namespace kx
