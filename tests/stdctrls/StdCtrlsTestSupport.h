// A quiet world for the standard-controls tests: a frozen clock, no input
// state, a form to hold the controls, and helpers to click and read pixels.
#pragma once

#include <gtest/gtest.h>

#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace stdtest {

using namespace vcl;

using testsupport::Pump;

// Screen point of a control's client point.
using testsupport::At;

using testsupport::Luma;

class StdFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Pump();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 460, 340);
    F->SetColor(clBtnFace);
  }
  void TearDown() override {
    delete F;
    Pump();
    Application->SetModalHook(nullptr);
    Application->OnException = nullptr;
    Application->ResetTerminated();
    ResetInputState();
    FreezeTickCount(false);
  }
  template <class T>
  T* Add(Integer X, Integer Y, Integer W = 0, Integer H = 0) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetBounds(X, Y, W ? W : C->Width(), H ? H : C->Height());
    return C;
  }
  // Where a control's client origin lies in RenderControl(F)'s picture,
  // which starts at the form's outer top-left corner.
  TPoint InImage(TControl* C) {
    TPoint P = C->ClientToScreen(TPoint(0, 0));
    return TPoint(P.X - F->Left(), P.Y - F->Top());
  }
  // Whether any pixel of the control's client rectangle R (its own
  // coordinates) in Img, a rendering of the form, is darker than Limit.
  bool DarkIn(TBitmap* Img, TControl* C, TRect R, Integer Limit = 90) {
    TPoint O = InImage(C);
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (Luma(Img->Canvas()->GetPixel(O.X + X, O.Y + Y)) < Limit) return true;
    return false;
  }
  // Shows the form and gives Control the focus.
  void Focus(TWinControl* Control) {
    if (!F->GetVisible()) F->Show();
    Control->SetFocus();
    Pump();
  }
  TForm* F = nullptr;
};

}  // namespace stdtest
