// A fixture for scripts that build forms and are driven by simulated input:
// a program seeing every unit, the form it made (freed after the test) and
// a clean input state around each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "AdapterKit.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace kxtest {

class ScriptFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  void TearDown() override {
    Form.reset();
    Application->ProcessMessages();
    ResetInputState();
  }
  static void Pump() { Application->ProcessMessages(); }
  template <class T>
  T* Child(const char* Name) {
    return static_cast<T*>(Form->FindComponent(Name));
  }
  String Run(const String& Source) { return OutcomeOf(P, Source); }

  TUnitsScript P;
  std::unique_ptr<TForm> Form;
};

}  // namespace kxtest
