/*
 * Paints the glyph bitmaps in code and registers them as bitmap resources, so that they load by
 * name like linked ones. The first LoadXPGlyph call runs RegisterAll, which draws each glyph into
 * a temporary bitmap, streams it to a string and registers that under its name. Later calls go
 * straight to loading.
 */
#include "KxXPResources.h"

#include <mutex>

namespace kx {

namespace {

const TColor Magenta = TColor(0xFF00FF), Chevron = TColor(0xA53800);  // RGB(0, 56, 165)

// A double chevron in an 18 x 18 roll button: Down points it down (expand).
// State 1 (hot) and 2 (pressed) add a ring around it.
void MakeRollButton(TBitmap* B, bool Down, Integer State) {
  B->SetSize(18, 18);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(Magenta);
  C->FillRect(TRect(0, 0, 18, 18));
  C->Pen()->SetColor(State == 0 ? TColor(0xC6B5AD) : Chevron);
  C->Brush()->SetColor(State == 2 ? TColor(0xE7D7CE) : clWhite);
  // The ellipse fills its inside with the brush, so magenta remains only in the corners around the
  // circle.
  C->Ellipse(0, 0, 18, 18);
  for (Integer Part = 0; Part < 2; ++Part) {
    const Integer Top = 5 + Part * 4;
    for (Integer I = 0; I < 3; ++I) {
      const Integer Row = Down ? Top + I : Top + 2 - I;
      C->SetPixel(6 + I, Row, Chevron);
      C->SetPixel(11 - I, Row, Chevron);
      C->SetPixel(7 + I, Row, Chevron);
      C->SetPixel(10 - I, Row, Chevron);
    }
  }
}

// Black glyphs of the tool button on silver.
void MakeToolGlyph(TBitmap* B, const String& Kind) {
  const TColor Silver = TColor(0xC0C0C0);
  // Leaves brush and pen black, so a branch can draw its glyph right after the call.
  auto Start = [&](Integer W, Integer H) {
    B->SetSize(W, H);
    B->Canvas()->Brush()->SetColor(Silver);
    B->Canvas()->FillRect(TRect(0, 0, W, H));
    B->Canvas()->Brush()->SetColor(clBlack);
    B->Canvas()->Pen()->SetColor(clBlack);
  };
  TCanvas* C = B->Canvas();
  if (Kind == "ArrowLeft" || Kind == "ArrowRight") {
    Start(9, 9);
    for (Integer I = 0; I < 5; ++I) {
      // The columns are 1, 3, 5, 7 and 9 pixels high, with the tip at X 2 for the left arrow and X
      // 6 for the right.
      const Integer X = Kind == "ArrowLeft" ? 2 + I : 6 - I;
      C->FillRect(TRect(X, 4 - I, X + 1, 5 + I));
    }
  } else if (Kind == "Close") {
    Start(10, 9);
    for (Integer I = 0; I < 7; ++I) {
      C->FillRect(TRect(1 + I, 1 + I, 3 + I, 2 + I));
      C->FillRect(TRect(7 - I, 1 + I, 9 - I, 2 + I));
    }
  } else if (Kind == "Maximize") {
    Start(10, 9);
    C->FrameRect(TRect(0, 0, 9, 9));
    C->FillRect(TRect(0, 1, 9, 2));
  } else if (Kind == "Minimize") {
    Start(10, 9);
    C->FillRect(TRect(1, 7, 7, 9));
  } else if (Kind == "Restore") {
    Start(10, 9);
    C->FrameRect(TRect(3, 0, 10, 6));
    C->FillRect(TRect(3, 1, 10, 2));
    // Clears the part of the rear window that the front one covers; the front frame must be drawn
    // after this.
    C->Brush()->SetColor(Silver);
    C->FillRect(TRect(1, 3, 7, 8));
    C->Brush()->SetColor(clBlack);
    C->FrameRect(TRect(0, 3, 7, 9));
    C->FillRect(TRect(0, 4, 7, 5));
  } else {
    // Takes "Popup" and any other name: a triangle pointing down, with rows of 7, 5, 3 and 1
    // pixels.
    Start(7, 4);
    for (Integer I = 0; I < 4; ++I) C->FillRect(TRect(I, I, 7 - I, I + 1));
  }
}

// A 7 x 7 check mark on silver.
void MakeCheckMark(TBitmap* B) {
  B->SetSize(7, 7);
  TCanvas* C = B->Canvas();
  C->Brush()->SetColor(TColor(0xC0C0C0));
  C->FillRect(TRect(0, 0, 7, 7));
  // Top row of each column's three-pixel stroke; column 2 covers rows 4 to 6, the lowest point of
  // the mark.
  static const Integer Tops[7] = {2, 3, 4, 3, 2, 1, 0};
  for (Integer X = 0; X < 7; ++X)
    for (Integer Y = Tops[X]; Y < Tops[X] + 3 && Y < 7; ++Y) C->SetPixel(X, Y, clBlack);
}

void Register(const String& Name, TBitmap& B) {
  TStringStream S;
  B.SaveToStream(&S);
  RegisterResourceData(MAKEINTRESOURCE(2), Name.c_str(), S.DataString());
}

void RegisterAll() {
  for (Integer Down = 0; Down < 2; ++Down)
    for (Integer State = 0; State < 3; ++State) {
      TBitmap B;
      MakeRollButton(&B, Down != 0, State);
      // Down 1 and State 2 give the name KxXPCustomWinXPBarEXPAND2.
      Register(String(Down ? "KxXPCustomWinXPBarEXPAND" : "KxXPCustomWinXPBarCOLLAPSE") + char('0' + State), B);
    }
  for (const char* Kind : {"ArrowLeft", "ArrowRight", "Close", "Maximize", "Minimize", "Popup", "Restore"}) {
    TBitmap B;
    MakeToolGlyph(&B, Kind);
    Register(String("KxXPCustomToolButton") + Kind, B);
  }
  TBitmap B;
  MakeCheckMark(&B);
  Register("KxXPCheckboxCHECKBOX", B);
}

}  // namespace

void LoadXPGlyph(TBitmap* Bitmap, const String& ResName) {
  static std::once_flag Once;
  // Concurrent first callers wait here until the registration is complete, so none looks up a name
  // too early.
  std::call_once(Once, RegisterAll);
  Bitmap->LoadFromResourceName(0, ResName);
}

}  // namespace kx
