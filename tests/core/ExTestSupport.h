// A quiet world for the tests of the library's control and form layer: a
// frozen clock, no input state, and no hooks left behind.
#pragma once

#include <gtest/gtest.h>

#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace extest {

using namespace vcl;

using testsupport::Pump;

// Screen point of a control's client point.
using testsupport::At;

class ExFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Pump();
  }
  void TearDown() override {
    Pump();
    Application->SetModalHook(nullptr);
    Application->OnShowHint = nullptr;
    Application->CancelHint();
    Application->ResetTerminated();
    ResetInputState();
    FreezeTickCount(false);
  }
};

}  // namespace extest
