// A headless form with a design panel on it, and helpers that drive the
// surface with simulated mouse and keys in the panel's client coordinates.
#pragma once

#include <gtest/gtest.h>

#include "KxDesignClip.h"
#include "KxDesignImp.h"
#include "KxDesignSurface.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "win/Windows.h"
#include "../support/FormSupport.h"

namespace rtdtest {

using namespace vcl;
using namespace kx;

using testsupport::Pump;

class DesignFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    RegisterClasses({TButton::StaticClass(), TPanel::StaticClass(), TLabel::StaticClass(),
                     TKxDesignPanel::StaticClass(), TEdit::StaticClass()});
    Pump();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 500, 400);
    F->SetName("DesignForm");
    P = new TKxDesignPanel(F);
    P->SetName("Design");
    P->SetParent(F);
    P->SetBounds(10, 10, 400, 300);
    P->SetBevelOuter(bvNone);
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    Pump();
    Clipboard()->Clear();
    ResetInputState();
    FreezeTickCount(false);
  }
  TKxDesignSurface* S() { return P->Surface(); }
  template <class T>
  T* Add(TWinControl* Parent, Integer X, Integer Y, Integer W, Integer H, const String& Name, TComponent* Owner = nullptr) {
    auto* C = new T(Owner ? Owner : static_cast<TComponent*>(P));
    C->SetName(Name);
    C->SetParent(Parent);
    C->SetBounds(X, Y, W, H);
    return C;
  }
  // Screen point of a point in the panel's client coordinates.
  TPoint At(Integer X, Integer Y) { return P->ClientToScreen(TPoint(X, Y)); }
  // Each press stands apart: no two make a double click.
  void Down(Integer X, Integer Y) {
    AdvanceTickCount(2000);
    SimulateMouseDown(At(X, Y));
    Pump();
  }
  void Click(Integer X, Integer Y) {
    Down(X, Y);
    Up(X, Y);
  }
  // Keys go to the design's window, which a press on the design focuses.
  void FocusDesign() { ::vcl::SetFocus(P->Handle()); }
  void Move(Integer X, Integer Y) { SimulateMouseMove(At(X, Y)); Pump(); }
  void Up(Integer X, Integer Y) { SimulateMouseUp(At(X, Y)); Pump(); }
  void Drag(Integer X1, Integer Y1, Integer X2, Integer Y2) {
    Down(X1, Y1);
    Move(X2, Y2);
    Up(X2, Y2);
  }
  void Key(Integer VK, bool Shift = false, bool Ctrl = false) {
    SimulateKeyPress(VK, Shift, Ctrl);
    Pump();
  }
  TForm* F = nullptr;
  TKxDesignPanel* P = nullptr;
};

}  // namespace rtdtest
