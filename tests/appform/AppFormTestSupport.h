// Forms and helpers for the tests of the application and form components.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FormSupport.h"
#include "KxComponentBase.h"
#include "vcl/Forms.h"

namespace appformtest {
using namespace vcl;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

class AppFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(100, 100, 400, 300);
    Form->SetCaption("Host");
  }
  void TearDown() override {
    Form.reset();
    ResetInputState();
    FreezeTickCount(false);
  }
  std::unique_ptr<TForm> Form;
};

// The form written to a form file and read back into a new form.
inline std::unique_ptr<TForm> RoundTripForm(TForm* Source) {
  TMemoryStream S;
  S.WriteComponent(Source);
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  return Copy;
}

// A screen point on the form's title bar, clear of icon and buttons.
inline TPoint CaptionPoint(TCustomForm* F) {
  TRect R;
  GetWindowRect(F->Handle(), R);
  return TPoint(R.Left + R.Width() / 2, R.Top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2);
}

}  // namespace appformtest
