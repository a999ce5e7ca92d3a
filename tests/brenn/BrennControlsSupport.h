// A shown form for the drawn controls of the Brenn graphics, driven by the
// platform's input simulation, and the form's image for pixel checks.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "../support/InkBounds.h"
#include "vcl/Forms.h"

namespace brennctl {
using namespace vcl;
using testsupport::InkBounds;
using testsupport::Pump;

struct TBrennFormTest : ::testing::Test {
  TForm* F = nullptr;
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 420, 320);
    F->SetColor(clWhite);
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }
  template <class T>
  T* Add(Integer X, Integer Y, Integer W = -1, Integer H = -1) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetBounds(X, Y, W < 0 ? C->Width() : W, H < 0 ? C->Height() : H);
    return C;
  }
  TPoint At(TControl* C, Integer X, Integer Y) { return testsupport::At(C, X, Y); }
  void Move(TControl* C, Integer X, Integer Y) {
    AdvanceTickCount(20);
    SimulateMouseMove(At(C, X, Y));
    Pump();
  }
  // Presses stand apart in time, so no two make a double click.
  void Click(TControl* C, Integer X, Integer Y, TSimButton B = TSimButton::Left) {
    AdvanceTickCount(2000);
    SimulateClick(At(C, X, Y), B);
    Pump();
  }
  void Down(TControl* C, Integer X, Integer Y) {
    AdvanceTickCount(2000);
    SimulateMouseDown(At(C, X, Y));
    Pump();
  }
  void Up(TControl* C, Integer X, Integer Y) {
    AdvanceTickCount(20);
    SimulateMouseUp(At(C, X, Y));
    Pump();
  }
  // What the form shows on the screen now (frame included), after pending
  // painting: window regions and child windows as they are seen.
  std::unique_ptr<TBitmap> Shot() {
    F->Repaint();
    Pump();
    TRect W;
    GetWindowRect(F->Handle(), W);
    auto B = std::make_unique<TBitmap>(W.Width(), W.Height());
    CaptureWindow(F->Handle(), B->Canvas()->GetHandle());
    return B;
  }
  // A point of a control in the screen image of the form.
  TPoint InShot(TControl* C, Integer X, Integer Y) {
    TRect W;
    GetWindowRect(F->Handle(), W);
    return At(C, X, Y) - W.TopLeft();
  }
  // The screen image of a control's area.
  std::unique_ptr<TBitmap> ShotOf(TControl* C) {
    auto B = Shot();
    auto Part = std::make_unique<TBitmap>(C->Width(), C->Height());
    const TPoint O = InShot(C, 0, 0);
    Part->Canvas()->CopyRect(TRect(0, 0, C->Width(), C->Height()), B->Canvas(),
                             TRect(O.X, O.Y, O.X + C->Width(), O.Y + C->Height()));
    return Part;
  }
  TColor PixelOf(TControl* C, Integer X, Integer Y) {
    auto B = Shot();
    const TPoint P = InShot(C, X, Y);
    return B->Canvas()->GetPixel(P.X, P.Y) & 0xFFFFFF;
  }
};

}  // namespace brennctl
