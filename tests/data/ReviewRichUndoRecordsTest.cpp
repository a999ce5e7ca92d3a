// The data-aware rich edit's undo history across posts, record moves and
// read-only states, driven by keys.
#include "FieldCtrlsTestSupport.h"
#include "KxDBRichEdit.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

class ReviewRichUndoTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    Rich = new TKxDBRichEdit(F);
    Rich->SetParent(F);
    Rich->SetBounds(10, 10, 400, 100);
    Rich->SetPlainText(true);
    Rich->SetDataSource(Source);
    Rich->SetDataField("Notes");
    F->Show();
    Pump();
    Rich->SetFocus();
    Pump();
  }
  void TypeAtEnd(const String& S) {
    Rich->SetSelStart(Rich->GetTextLen());
    SimulateText(S);
    Pump();
  }
  void CtrlZ() {
    SimulateKeyPress('Z', false, true);
    Pump();
  }
  TKxDBRichEdit* Rich = nullptr;
};

TEST_F(ReviewRichUndoTest, WhatTheEditShowsAlwaysMatchesWhatThePostedFieldHolds) {
  TypeAtEnd("1");
  ASSERT_EQ(Table->State(), dsEdit);
  Table->Post();
  Pump();
  EXPECT_EQ(TrimRight(Table->FieldByName("Notes")->GetAsString()), "Note of Adams1");
  // A step taken back after the post edits the record again.
  CtrlZ();
  if (Rich->GetText() != "Note of Adams1") {
    EXPECT_EQ(Table->State(), dsEdit) << "the edit shows a change the record does not hold";
    Table->Post();
    EXPECT_EQ(TrimRight(Table->FieldByName("Notes")->GetAsString()), TrimRight(Rich->GetText()));
  }
  // Another record, and back: nothing of the first record's history.
  Table->Next();
  Pump();
  CtrlZ();
  EXPECT_EQ(Rich->GetText(), "Note of Baker");
  EXPECT_EQ(Table->State(), dsBrowse);
}

TEST_F(ReviewRichUndoTest, AReadOnlyEditOrFieldTakesNothingBack) {
  TypeAtEnd("2");
  ASSERT_EQ(Rich->GetText(), "Note of Adams2");
  Rich->SetReadOnly(true);
  Pump();
  CtrlZ();
  EXPECT_EQ(Rich->GetText(), "Note of Adams2");
  Rich->SetReadOnly(false);
  Table->FieldByName("Notes")->SetReadOnly(true);
  CtrlZ();
  EXPECT_EQ(TrimRight(Rich->GetText()), TrimRight(Table->FieldByName("Notes")->GetAsString()));
  Table->FieldByName("Notes")->SetReadOnly(false);
  Table->Cancel();
}

}  // namespace
