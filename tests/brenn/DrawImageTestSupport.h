// A paint image control on a shown form, driven by the platform's input
// simulation: presses, moves and releases in the control's coordinates.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/FormSupport.h"
#include "KxDrawImage.h"
#include "KxPainterEffectsForm.h"
#include "KxPainterQBForm.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace drawtest {
using namespace kx;
using namespace vcl;

// The form owns the control, so Img is a plain pointer that goes when Form goes. A test whose
// handler deletes the control must set Img to null.
struct TPaintDesk {
  std::unique_ptr<TForm> Form;
  TKxDrawImage* Img = nullptr;

  // Input state is cleared before the form exists, so a key left down by an earlier test cannot
  // reach it. Left lets two desks stand side by side.
  explicit TPaintDesk(Integer Left = 40) {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(Left, 40, 320, 320);
    Img = new TKxDrawImage(Form.get());
    Img->SetParent(Form.get());
    Img->ResetPicture();
    Form->Show();
    testsupport::Pump();
  }
  ~TPaintDesk() {
    ResetInputState();
    ClearDialogAnswers();
  }
  TCanvas* C() { return Img->DrawCanvas(); }
  TPoint Scr(Integer X, Integer Y) { return Img->ClientToScreen(TPoint(X, Y)); }
  void Down(Integer X, Integer Y, TSimButton B = TSimButton::Left) {
    // The pump runs the waiting messages, so the control has handled the press when Down returns
    // and a test can check at once.
    SimulateMouseDown(Scr(X, Y), B);
    testsupport::Pump();
  }
  void Move(Integer X, Integer Y) {
    SimulateMouseMove(Scr(X, Y));
    testsupport::Pump();
  }
  void Up(Integer X, Integer Y, TSimButton B = TSimButton::Left) {
    SimulateMouseUp(Scr(X, Y), B);
    testsupport::Pump();
  }
  void RightClick(Integer X, Integer Y) {
    Down(X, Y, TSimButton::Right);
    Up(X, Y, TSimButton::Right);
  }
  // A left stroke through the points.
  void Drag(const String& Tool, const std::vector<TPoint>& Path) {
    // An empty name keeps the tool and stage in use. Path needs at least one point; with just one
    // the stroke is a plain click.
    if (!Tool.empty()) Img->SetShape(Tool);
    Down(Path.front().X, Path.front().Y);
    for (size_t I = 1; I < Path.size(); ++I) Move(Path[I].X, Path[I].Y);
    Up(Path.back().X, Path.back().Y);
  }
  // The mask drops the top byte, so a pixel compares equal to plain constants such as clWhite.
  TColor Px(Integer X, Integer Y) { return TColor(C()->Pixels[X][Y]) & 0xFFFFFF; }
  std::vector<TColor> All() {
    std::vector<TColor> V;
    TBitmap* B = Img->Picture()->Bitmap();
    for (Integer Y = 0; Y < B->GetHeight(); ++Y)
      for (Integer X = 0; X < B->GetWidth(); ++X) V.push_back(Px(X, Y));
    return V;
  }
  // Leaves the brush solid and in this colour, so a test that needs another brush must set it
  // afterwards.
  void Fill(TColor Color) {
    C()->Brush()->SetStyle(bsSolid);
    C()->Brush()->SetColor(Color);
    C()->FillRect(TRect(0, 0, 256, 256));
  }
};

// Holds a modifier key down for its lifetime.
struct THeldKey {
  Integer Key;
  explicit THeldKey(Integer K) : Key(K) { SimulateKeyDown(K); }
  ~THeldKey() { SimulateKeyUp(Key); }
};

inline Integer RedOf(TColor C) { return Integer(GetRValue(TColorRef(C))); }
inline Integer GreenOf(TColor C) { return Integer(GetGValue(TColorRef(C))); }
inline Integer BlueOf(TColor C) { return Integer(GetBValue(TColorRef(C))); }

}  // namespace drawtest
