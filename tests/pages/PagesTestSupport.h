// Forms with page lists for the tests of the page family.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FormSupport.h"
#include "KxPageList.h"
#include "vcl/Forms.h"

namespace pagestest {
using namespace kx;
using testsupport::At;
using testsupport::Pump;

class PagesFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 400, 400);
  }
  void TearDown() override { Form.reset(); }
  // A page list on the form with the given captions as pages.
  TKxPageList* MakeList(std::initializer_list<const char*> Captions) {
    auto* L = new TKxPageList(Form.get());
    L->SetParent(Form.get());
    for (const char* C : Captions) L->AddPage(C);
    return L;
  }
  std::unique_ptr<TForm> Form;
};

}  // namespace pagestest
