// A form for the XP controls' tests, with pumping, pixels and clicks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "FormSupport.h"
#include "vcl/Forms.h"

namespace xptest {
using namespace vcl;
using testsupport::At;
using testsupport::Pump;

class XPFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 400);
    Form->SetColor(clBtnFace);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ResetInputState();
  }
  template <class T>
  T* Add(Integer X, Integer Y, Integer W = 0, Integer H = 0) {
    auto* C = new T(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(X, Y, W ? W : C->Width(), H ? H : C->Height());
    return C;
  }
  // The colour of the form's image at a point of a control.
  TColor PixelOf(TControl* C, Integer X, Integer Y) {
    Pump();
    std::unique_ptr<TBitmap> B = Form->GetFormImage();
    const TPoint P = Form->ScreenToClient(At(C, X, Y));
    return TColor(ColorToRGB(B->Canvas()->GetPixel(P.X, P.Y)));
  }
  // A single click each time: no two of them make a double click.
  void ClickAt(TControl* C, Integer X, Integer Y) {
    ResetInputState();
    SimulateMouseMove(At(Form.get(), 395, 395));
    Pump();
    SimulateMouseMove(At(C, X, Y));
    Pump();
    SimulateClick(At(C, X, Y));
    Pump();
  }
  std::unique_ptr<TForm> Form;
};

// Pumps until a bar's roll has ended and its end message arrived.
template <class TBar>
void XPRollToEnd(TBar* B) {
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (B->RollRunning() && std::chrono::steady_clock::now() < Deadline) {
    CheckSynchronize(5);
    Pump();
  }
  Pump();
  ASSERT_FALSE(B->RollRunning());
}

}  // namespace xptest
