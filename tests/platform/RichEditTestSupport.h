// The fixture the rich edit tests share: a rich edit on a form that is not
// shown yet, and a way to select a piece of its text.
#pragma once

#include "ControlsTestSupport.h"
#include "vcl/ComCtrls.h"

namespace ctltest {

class RichEditFixture : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    E = new TRichEdit(F);
    E->SetParent(F);
    E->SetBounds(10, 10, 300, 200);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // Selects the first occurrence of S (its case as given).
  void Select(const String& S) {
    Integer P = E->FindText(S, 0, -1, TSearchTypes{stMatchCase});
    ASSERT_GE(P, 0) << S;
    E->SetSelStart(P);
    E->SetSelLength(Integer(S.size()));
  }
  TForm* F = nullptr;
  TRichEdit* E = nullptr;
};

}  // namespace ctltest
