// A shown form with a preview control for the print preview's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "FormSupport.h"
#include "KxPrvwDoc.h"
#include "vcl/Forms.h"

namespace previewtest {
using namespace vcl;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

class PreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 640, 520);
    Preview = new TKxPreviewControl(Form.get());
    Preview->SetParent(Form.get());
    Preview->SetAlign(alClient);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ResetInputState();
  }
  // Pages whose add-page step writes "Page n" at the top of the printable area.
  void AddNumberedPages(Integer Count) {
    Integer Left = Count;
    Preview->OnAddPage = [&Left](TObject*, Integer Index, TCanvas* C, TRect, TRect Print, bool& More) {
      C->Font()->SetName("DejaVu Sans");
      C->Font()->SetSize(24);
      C->TextOut(Print.Left, Print.Top, "Page " + IntToStr(Index + 1));
      More = --Left > 0;
    };
    Preview->Add();
    Preview->OnAddPage = nullptr;
  }
  std::unique_ptr<TForm> Form;
  TKxPreviewControl* Preview = nullptr;
};

}  // namespace previewtest
