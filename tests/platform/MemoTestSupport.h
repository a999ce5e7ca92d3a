// What the memo tests share: a memo whose text area they measure, and the
// height of its text rows.
#pragma once

#include "ControlsTestSupport.h"
#include "vcl/StdCtrls.h"

namespace ctltest {

class TAreaMemo : public TMemo {
 public:
  using TMemo::TMemo;
  using TMemo::TextArea;
};

// A white memo on a form that the fixture frees; the test's SetUp places
// them (MakeMemo) and may show the form with the memo focused.
class MemoFixture : public ControlsFixture {
 protected:
  void MakeMemo(const TRect& FormBounds, const TRect& MemoBounds) {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(FormBounds.Left, FormBounds.Top, FormBounds.Width(), FormBounds.Height());
    M = new TAreaMemo(F);
    M->SetParent(F);
    M->SetBounds(MemoBounds.Left, MemoBounds.Top, MemoBounds.Width(), MemoBounds.Height());
    M->SetColor(clWhite);
  }
  void ShowFocused() {
    F->Show();
    M->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TForm* F = nullptr;
  TAreaMemo* M = nullptr;
};

// The height of a row of text in the control's font.
inline Integer RowHeightOf(TControl* C) {
  TBitmap Probe(1, 1);
  Probe.Canvas()->SetFont(C->GetFont());
  return Probe.Canvas()->TextHeight("Wg");
}

}  // namespace ctltest
