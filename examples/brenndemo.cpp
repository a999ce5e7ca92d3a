// Brenn effects demo: one drawn picture run through a row of effects, each
// panel labelled, written to brenndemo.png in the folder given as the
// argument (the current folder without one).
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics.h"
#include "KxAirBrush.h"
#include "KxPaintFX.h"
#include "KxResample.h"

using namespace kx;

namespace {

constexpr int PW = 160, PH = 120;

// Builds a new picture on each call, so every effect starts from the same unchanged pixels. The
// caller owns the result.
std::unique_ptr<TBitmap> Scene() {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf24bit);
  B->SetSize(PW, PH);
  for (int Y = 0; Y < PH; ++Y) {
    // A pf24bit pixel is three bytes in the order blue, green, red. The ramps stay within a byte:
    // blue falls from 255 to 17, green rises from 80 to 159 and red from 40 to 159.
    auto* R = static_cast<uint8_t*>(B->ScanLine(Y));
    for (int X = 0; X < PW; ++X) {
      R[3 * X] = uint8_t(255 - Y * 2);
      R[3 * X + 1] = uint8_t(80 + X / 2);
      R[3 * X + 2] = uint8_t(40 + Y);
    }
  }
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(clYellow);
  C->Ellipse(20, 15, 70, 65);
  C->Brush()->SetColor(clGreen);
  C->Rectangle(0, 85, PW, PH);
  C->Brush()->SetColor(clMaroon);
  C->Polygon({TPoint(95, 85), TPoint(125, 40), TPoint(155, 85)});
  // A clear brush lets the text be drawn without a filled box behind it.
  C->Brush()->SetStyle(bsClear);
  C->Font()->SetColor(clWhite);
  C->TextOut(8, 92, "Brenn");
  return B;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string Dir = argc > 1 ? argv[1] : ".";
  using Effect = std::function<void(TBitmap*&)>;
  const std::vector<std::pair<const char*, Effect>> Row = {
      {"original", [](TBitmap*&) {}},
      {"GaussianBlur", [](TBitmap*& B) { TKxPaintFX::GaussianBlur(B, 1); }},
      {"Emboss", [](TBitmap*& B) { TKxPaintFX::Emboss(B); }},
      {"Posterize 64",
       [](TBitmap*& B) {
         // D points to the same bitmap as B, so source and destination are one and the result
         // lands in the picture drawn later.
         TBitmap* D = B;
         TKxPaintFX::Posterize(B, D, 64);
       }},
      {"Contrast", [](TBitmap*& B) { TKxPaintFX::Contrast(B, 150); }},
      {"Marble",
       [](TBitmap*& B) {
         TBitmap* D = B;
         TKxPaintFX::Marble(B, D, 6.0f, 20);
       }},
      {"Twist",
       [](TBitmap*& B) {
         // Twist reads from a copy, so that it does not pick up pixels it has already overwritten
         // in B.
         TBitmap Copy;
         Copy.Assign(B);
         TBitmap* S = &Copy;
         TKxPaintFX::Twist(S, B, 40);
       }},
      {"RippleTooth", [](TBitmap*& B) { TKxPaintFX::RippleTooth(B, 6); }},
      {"Mitchell, Lanczos3",
       [](TBitmap*& B) {
         TBitmap Small;
         // The picture is shrunk to 40 x 30 with one filter and enlarged again with the other;
         // each filter goes with the width from its own table entry.
         Small.SetSize(PW / 4, PH / 4);
         ImgStretch(B, &Small, ResampleFilters[6].Filter, ResampleFilters[6].Width);
         ImgStretch(&Small, B, ResampleFilters[5].Filter, ResampleFilters[5].Width);
       }},
      {"Airbrush",
       [](TBitmap*& B) {
         TKxAirBrush A(nullptr);
         A.SetColor(clFuchsia);
         A.SetIntensity(40);
         A.SetShape(absSpray);
         // Six dabs, at X = 20, 45, 70, 95, 120 and 145.
         for (int X = 20; X < PW; X += 25) A.Draw(B->Canvas(), X, 60);
       }},
  };
  // Rounds up to whole rows: ten effects give (10 + 4) / 5 = 2, so the sheet is 860 x 310.
  const int Cols = 5, Rows = int(Row.size() + Cols - 1) / Cols;
  TBitmap Sheet;
  Sheet.SetSize(Cols * (PW + 10) + 10, Rows * (PH + 30) + 10);
  Sheet.Canvas()->Brush()->SetColor(clBtnFace);
  Sheet.Canvas()->FillRect(TRect(0, 0, Sheet.GetWidth(), Sheet.GetHeight()));
  for (size_t I = 0; I < Row.size(); ++I) {
    auto Pic = Scene();
    // Pic keeps ownership; P is a plain pointer because the effects take a TBitmap*&.
    TBitmap* P = Pic.get();
    Row[I].second(P);
    // For I = 7 the cell is column 2, row 1, which puts the panel at X = 350, Y = 160.
    const int X = 10 + int(I % Cols) * (PW + 10), Y = 10 + int(I / Cols) * (PH + 30);
    Sheet.Canvas()->Draw(X, Y, P);
    Sheet.Canvas()->Brush()->SetStyle(bsClear);
    Sheet.Canvas()->TextOut(X, Y + PH + 4, Row[I].first);
  }
  const std::string Out = Dir + "/brenndemo.png";
  Sheet.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  return 0;
}
