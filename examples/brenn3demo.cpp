// Brenn drawn controls demo: shaped buttons, a markup label and viewer, the
// painted track bar, a grid of cell buttons, a bitmap button and a sticky
// note with its sizing frame, on one form, driven by simulated input and
// written to brenn3demo.png in the folder given as the argument (the
// current folder without one).
#include <cstdio>

#include "KxArrayButton.h"
#include "KxBitmapButton.h"
#include "KxMarkupLabel.h"
#include "KxMarkupViewer.h"
#include "KxShapedButton.h"
#include "KxSticker.h"
#include "KxTracker.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace kx;

namespace {

void Pump() { Application->ProcessMessages(); }

template <class T>
T* Put(TForm* F, Integer X, Integer Y, Integer W = -1, Integer H = -1) {
  auto* C = new T(F);
  C->SetParent(F);
  C->SetBounds(X, Y, W < 0 ? C->Width() : W, H < 0 ? C->Height() : H);
  return C;
}

}  // namespace

int main(int argc, char** argv) {
  const String Dir = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 640, 470);
  F->SetCaption("Brenn drawn controls");
  F->SetColor(TColor(RGB(214, 220, 228)));

  // Fourteen shaped buttons in two rows.
  for (Integer I = 0; I < 14; ++I) {
    auto* B = Put<TKxShapedButton>(F, 10 + (I % 7) * 70, 10 + (I / 7) * 70, 62, 62);
    B->SetButtonShape(TKxButtonShapes(I));
    B->SetColor(TColor(RGB(250, 240, 200)));
    if (I != kxSRing) B->SetCaption(IntToStr(I + 1));
    if (I == kxSHex) B->SetFlat(true), B->SetFlatBorderColor(clNavy);
  }

  auto* L = Put<TKxMarkupLabel>(F, 10, 160, 240, 90);
  L->SetColor(clWhite);
  L->SetText("A <b>markup</b> label with <i>italic</i>, <u>underlined</u> and "
             "<font color=\"#C00000\" size=\"12\">red</font> words that wrap to its width.<br>"
             "<font face=\"Mono\">A second line.</font>");

  auto* V = Put<TKxMarkupViewer>(F, 260, 160, 230, 150);
  String Doc = "<b>The viewer</b><br>";
  for (Integer I = 1; I <= 20; ++I)
    Doc += "Line " + IntToStr(I) + ": <font color=\"navy\">scrolling</font> text<br>";
  V->SetText(Doc);

  auto* T = Put<TKxTracker>(F, 10, 265, 240, 28);
  T->SetTrackPositionColored(true);
  T->SetTrackColor(TColor(RGB(40, 160, 60)));
  T->SetCaptionBold(true);

  auto* A = Put<TKxArrayButton>(F, 10, 305, 150, 90);
  A->SetCols(3);
  A->SetRows(2);
  TStringList Caps, Colors;
  Caps.SetText("7\n8\n9\n4\n5\n6");
  Colors.SetText("clSilver\nclSkyBlue\nclSilver\nclMoneyGreen\nclSilver\nclCream");
  A->SetCaptions(&Caps);
  A->SetColors(&Colors);
  A->SetEnableds(4, false);

  auto* BB = Put<TKxBitmapButton>(F, 175, 315);
  TBitmap Face(64, 40);
  Face.SetPixelFormat(pf24bit);
  Face.Canvas()->Brush()->SetColor(F->GetColor());
  Face.Canvas()->FillRect(TRect(0, 0, 64, 40));
  Face.Canvas()->Brush()->SetColor(TColor(RGB(60, 110, 200)));
  Face.Canvas()->Pen()->SetColor(clNavy);
  Face.Canvas()->RoundRect(0, 0, 64, 40, 16, 16);
  BB->SetBitmap(&Face);
  BB->GetFont()->SetColor(clWhite);
  BB->SetCaption("Press");
  BB->SetCaptionLeft(12);
  BB->SetCaptionTop(12);
  BB->SetLighterFontColor(clYellow);
  BB->SetDarkerFontColor(clSilver);

  auto* S = Put<TKxSticker>(F, 510, 170, 100, 100);
  S->SetText("Call back at four");

  F->Show();
  Pump();
  // Drag the track bar's thumb, hover the bitmap button, frame the note.
  SimulateMouseDown(T->ClientToScreen(TPoint(20, 14)));
  Pump();
  SimulateMouseMove(T->ClientToScreen(TPoint(160, 14)));
  Pump();
  SimulateMouseUp(T->ClientToScreen(TPoint(160, 14)));
  Pump();
  SimulateClick(S->ClientToScreen(TPoint(5, 5)));
  Pump();
  V->ScrollBar()->SetPosition(60);
  Pump();
  SimulateMouseMove(BB->ClientToScreen(TPoint(30, 20)));
  Pump();
  F->Repaint();
  Pump();

  TRect R;
  GetWindowRect(F->Handle(), R);
  TBitmap Shot(R.Width(), R.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  const String Out = Dir + "brenn3demo.png";
  Shot.SaveToPNGFile(Out);
  std::printf("wrote %s\n", Out.c_str());
  delete F;
  return 0;
}
