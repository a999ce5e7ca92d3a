// The data-aware radio panel (values, columns, clicks on read-only records)
// and the direct-edit check box.
#include "DBControlsTestSupport.h"
#include "KxDBCheckBox.h"
#include "KxDBRadioPanel.h"

using namespace dbctl;

namespace {

// Ties a radio panel or check box to a field of one shared dataset and checks both directions.
// Colours builds the panel, SetPhone changes the record behind its back, and Checked reads the
// buttons themselves, so a panel whose index and buttons disagree is caught.
class DBRadioCheckTest : public DBControlsFixture {
 protected:
  // The empty second line of the values gives Green no value of its own, so its caption stands in:
  // the buttons mean "R", "Green" and "B". The list is freed on return, while the tests go on
  // using the panel.
  TKxDBRadioPanel* Colours() {
    auto* P = Add<TKxDBRadioPanel>(10, 10, 210, 90, "Phone");
    P->GetItems()->SetText("Red\nGreen\nBlue");
    std::unique_ptr<TStringList> V(new TStringList);
    V->SetText("R\n\nB");
    P->SetValues(V.get());
    return P;
  }
  void SetPhone(const String& V) {
    DS->Edit();
    DS->FieldByName("Phone")->SetAsString(V);
    DS->Post();
  }
  // Returns -1 when no button is checked. A second checked button fails the test but doesn't stop
  // the loop, so the last one found is returned.
  Integer Checked(TKxDBRadioPanel* P) {
    Integer N = -1;
    for (Integer I = 0; I < P->ButtonCount(); ++I)
      if (P->Buttons(I)->GetChecked()) {
        EXPECT_EQ(N, -1) << "two buttons checked";
        N = I;
      }
    return N;
  }
};

TEST_F(DBRadioCheckTest, RadioPanelChecksTheButtonOfTheFieldValue) {
  Fill();
  auto* P = Colours();
  ASSERT_EQ(P->ButtonCount(), 3);
  struct Case {
    const char* Field;
    Integer Index;
  };
  // "Blue" finds no button because the third one has the value "B", which hides its caption. "G"
  // is neither a value nor a caption, and an empty field doesn't select Green through its empty
  // line.
  const Case Cases[] = {{"R", 0}, {"G", -1}, {"Green", 1}, {"B", 2}, {"Blue", -1}, {"", -1}};
  for (const Case& C : Cases) {
    SetPhone(C.Field);
    EXPECT_EQ(P->GetItemIndex(), C.Index) << C.Field;
    EXPECT_EQ(Checked(P), C.Index) << C.Field;
    // The panel keeps a value that no button stands for: "G" gives index -1 but still reads back
    // as "G".
    EXPECT_EQ(P->GetValue(), C.Field);
  }
}

TEST_F(DBRadioCheckTest, RadioPanelClickStoresTheButtonValue) {
  Fill();
  auto* P = Colours();
  Integer Changes = 0, Clicks = 0;
  P->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  P->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  Form->Show();
  TGroupButton* Green = P->Buttons(1);
  Click(Green, 4, Green->Height() / 2);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(P->GetItemIndex(), 1);
  EXPECT_EQ(P->GetValue(), "Green");
  EXPECT_EQ(Changes, 1);
  EXPECT_EQ(Clicks, 1);
  // Up to here only the panel's own value has been checked; the field is compared once the panel
  // has been left.
  Leave();
  EXPECT_EQ(Value("Phone"), "Green");
  // Escape on the panel throws a pending choice away.
  TGroupButton* Blue = P->Buttons(2);
  Click(Blue, 4, Blue->Height() / 2);
  EXPECT_EQ(P->GetValue(), "B");
  Press(VK_ESCAPE);
  // Escape goes back to what the field holds now, which is the Green stored by the first choice,
  // not the value from before the test.
  EXPECT_EQ(P->GetValue(), "Green");
  EXPECT_EQ(Checked(P), 1);
}

TEST_F(DBRadioCheckTest, RadioPanelClickOnReadOnlyRecordChangesNothing) {
  Fill();
  auto* P = Colours();
  DS->Locked = true;
  Form->Show();
  TGroupButton* Blue = P->Buttons(2);
  Click(Blue, 4, Blue->Height() / 2);
  EXPECT_EQ(P->GetItemIndex(), -1);
  // The click lands on the button itself, so the button is checked apart from the panel's index.
  EXPECT_EQ(Checked(P), -1);
  EXPECT_EQ(DS->State(), dsBrowse);
  // A dataset that raises when asked for edit mode reports through the
  // application's handler.
  DS->Locked = false;
  DS->BeforeEdit = TDataSetNotifyEvent([](TDataSet*) { throw EDatabaseError("locked by another user"); });
  Click(Blue, 4, Blue->Height() / 2);
  // An assertion rather than an expectation, because the next line reads the first entry.
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0], "locked by another user");
  EXPECT_EQ(Checked(P), -1);
}

TEST_F(DBRadioCheckTest, RadioPanelLayoutAndColumns) {
  auto* P = Add<TKxDBRadioPanel>(10, 10, 210, 90);
  P->GetItems()->SetText("A\nB\nC\nD\nE");
  P->SetColumns(2);
  // Three rows: 0-2 left, 3-4 right.
  Integer W = (210 - 10) / 2, H = 90 / 3;
  // Buttons fill one column downwards before starting the next. Here W is 100 and H is 30, so
  // button 4 is in column 1, row 1, at Left 108 and Top 30.
  for (Integer I = 0; I < 5; ++I) {
    TGroupButton* B = P->Buttons(I);
    EXPECT_EQ(B->Left(), (I / 3) * W + 8) << I;
    EXPECT_EQ(B->Top(), (I % 3) * H) << I;
    EXPECT_EQ(B->Width(), W);
    EXPECT_TRUE(B->GetVisible());
  }
  // The column count is held within 1 to 16 instead of being refused.
  P->SetColumns(0);
  EXPECT_EQ(P->GetColumns(), 1);
  P->SetColumns(20);
  EXPECT_EQ(P->GetColumns(), 16);
  // Removing items past the checked one checks the last remaining.
  P->SetItemIndex(4);
  P->GetItems()->Delete(4);
  P->GetItems()->Delete(3);
  EXPECT_EQ(P->ButtonCount(), 3);
  EXPECT_EQ(P->GetItemIndex(), 2);
  EXPECT_TRUE(P->Buttons(2)->GetChecked());
  P->SetEnabled(false);
  EXPECT_FALSE(P->Buttons(0)->GetEnabled());
}

TEST_F(DBRadioCheckTest, CheckBoxDirectEditWritesAtOnceAndEscapeRestores) {
  Fill();
  auto* C = Add<TKxDBCheckBox>(10, 10, 120, 20, "Active");
  Integer Changes = 0;
  C->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  EXPECT_TRUE(C->GetChecked());
  Form->Show();
  Click(C, 6, 10);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_FALSE(C->GetChecked());
  EXPECT_FALSE(DS->FieldByName("Active")->AsBoolean());  // no exit needed
  EXPECT_EQ(Changes, 1);
  // The field itself is already False by now, so Escape has to bring back the field as well as the
  // box.
  Press(VK_ESCAPE);
  EXPECT_TRUE(DS->FieldByName("Active")->AsBoolean());
  EXPECT_TRUE(C->GetChecked());
}

TEST_F(DBRadioCheckTest, CheckBoxChangingCanRefuse) {
  Fill();
  auto* C = Add<TKxDBCheckBox>(10, 10, 120, 20, "Active");
  Integer Changes = 0;
  C->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  // The event is asked before anything happens: a refusal leaves the dataset in browse mode and
  // OnChange silent.
  C->OnChanging = TKxDBCheckBoxChangingEvent([](TObject*, bool& Allow) { Allow = false; });
  Form->Show();
  Click(C, 6, 10);
  EXPECT_TRUE(C->GetChecked());
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(Changes, 0);
}

// Form files and scripts know the changing event by its own type name, not
// by a name shared with every event of the same shape.
TEST(DBCheckBoxPublished, ChangingEventHasItsOwnTypeName) {
  PPropInfo P = TKxDBCheckBox::StaticClass()->FindProp("OnChanging");
  ASSERT_TRUE(P && P->PropType);
  EXPECT_EQ(P->PropType->Name, "TKxDBCheckBoxChangingEvent");
}

TEST_F(DBRadioCheckTest, CheckBoxWithoutDirectEditWritesOnExit) {
  Fill();
  auto* C = Add<TKxDBCheckBox>(10, 10, 120, 20, "Active");
  C->SetDirectEdit(false);
  Form->Show();
  // The click starts edit mode, but the field stays True until the focus leaves.
  Click(C, 6, 10);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_TRUE(DS->FieldByName("Active")->AsBoolean());
  Leave();
  EXPECT_FALSE(DS->FieldByName("Active")->AsBoolean());
}

}  // namespace

namespace {

TEST_F(DBRadioCheckTest, RadioPanelOnKeyPressSeesKeysTypedOnItsButtonsWhole) {
  Fill();
  auto* P = Colours();
  std::u32string Seen;
  // The key goes to the focused button, yet the sender must be the panel. Each call carries a
  // whole code point, so the emoji arrives once and not as two surrogates. Setting K to 0 cancels
  // the key.
  P->OnKeyPress = TKeyPressEvent([&](TObject* S, char32_t& K) {
    EXPECT_EQ(S, P);
    Seen += K;
    if (K == '\x1b') K = 0;
  });
  Form->Show();
  TGroupButton* Blue = P->Buttons(2);
  // This leaves "B" as a pending choice, which Escape would drop if the handler let it through.
  Click(Blue, 4, Blue->Height() / 2);
  SimulateText("aα😀");
  Pump();
  Press(VK_ESCAPE);
  EXPECT_EQ(Seen, U"aα😀\x1b");
  EXPECT_EQ(P->GetValue(), "B") << "the handler cancelled Escape";
}

}  // namespace
