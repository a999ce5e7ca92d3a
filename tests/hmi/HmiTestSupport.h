// Forms and helpers for the tests of the HMI controls.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "FormSupport.h"
#include "KxSegmentedLEDDisplay.h"
#include "vcl/Forms.h"

namespace hmitest {
using namespace kx;
using testsupport::At;
using testsupport::Pump;

// Gives each test a fresh black form of 500 by 300 and builds displays on it. The form owns each
// display made here, so resetting Form in TearDown also frees those still alive.
class HmiFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 500, 300);
    Form->SetColor(clBlack);
  }
  void TearDown() override { Form.reset(); }
  TKxSegmentedLEDDisplay* MakeDisplay(Integer Digits, TClass DigitClass = nullptr) {
    auto* D = new TKxSegmentedLEDDisplay(Form.get());
    D->SetParent(Form.get());
    D->SetLeft(10);
    D->SetTop(10);
    // The class is set before the digits are added; without one the display keeps its default
    // class.
    if (DigitClass) D->SetDigitClass(DigitClass);
    for (Integer I = 0; I < Digits; ++I) D->GetDigits()->Add();
    return D;
  }
  // The form's picture as it is shown.
  std::unique_ptr<TBitmap> Shot() {
    Form->Show();
    Pump();
    return Form->GetFormImage();
  }
  std::unique_ptr<TForm> Form;
};

inline String ReadBytes(const String& Path) {
  std::ifstream F(Path, std::ios::binary);
  // The iterators copy the bytes unformatted; a file that cannot be opened gives an empty string.
  return String(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

}  // namespace hmitest
