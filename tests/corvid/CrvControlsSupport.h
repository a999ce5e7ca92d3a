// A shown form for the styled-control tests, with the platform's input
// simulation: hovering, clicking, pressing and keys, and the form's image.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace crvctl {
using namespace vcl;
using testsupport::Pump;
using crvtest::Differences;
using crvtest::Rgb;

struct TCtlFormTest : ::testing::Test {
  TForm* F = nullptr;
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 420, 320);
    F->SetColor(clBtnFace);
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
  TEdit* AddEdit(Integer X, Integer Y) {
    auto* E = new TEdit(F);
    E->SetParent(F);
    E->SetBounds(X, Y, 100, 22);
    return E;
  }
  TPoint At(TControl* C, Integer X, Integer Y) { return testsupport::At(C, X, Y); }
  // The pointer away from every control.
  void Away() {
    AdvanceTickCount(20);
    SimulateMouseMove(F->ClientToScreen(TPoint(410, 310)));
    Pump();
  }
  void Hover(TControl* C, Integer X, Integer Y) {
    AdvanceTickCount(20);
    SimulateMouseMove(At(C, X, Y));
    Pump();
  }
  // Presses stand apart in time, so no two make a double click.
  void Click(TControl* C, Integer X, Integer Y) {
    AdvanceTickCount(2000);
    SimulateClick(At(C, X, Y));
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
  void Paint() {
    F->Repaint();
    Pump();
  }
  std::unique_ptr<TBitmap> Shot() {
    Pump();
    return F->GetFormImage();
  }
  // The pixel at a point of a control, taken from the form's image.
  TColor PixelOf(TControl* C, Integer X, Integer Y) {
    auto B = Shot();
    return B->Canvas()->GetPixel(C->Left() + X, C->Top() + Y);
  }
};

}  // namespace crvctl
