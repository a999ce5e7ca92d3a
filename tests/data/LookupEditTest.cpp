// The lookup edit: completion while typing, stepping through the records
// with the arrows, the drop-down list and the key it reports.
#include "KxDBLookupComboEdit.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class LookupEditTest : public LookupFixture {
 protected:
  TKxDBLookupEdit* Edit() {
    auto* E = Add<TKxDBLookupEdit>(10, 10, 160, 21);
    E->SetLookupSource(CatSrc);
    E->SetLookupField("ID");
    E->SetLookupDisplay("Name");
    return E;
  }
};

TEST_F(LookupEditTest, TypingCompletesAndBackspaceDoesNotCompleteAgain) {
  TKxDBLookupEdit* E = Edit();
  E->SetPopupOnlyLocate(false);
  Focus(E);
  Type("sme");
  EXPECT_EQ(E->GetText(), "Smelt");
  EXPECT_EQ(E->GetSelStart(), 3);
  EXPECT_EQ(E->GetSelLength(), 2);
  EXPECT_EQ(E->GetLookupValue(), "5");
  Press(VK_BACK);
  EXPECT_EQ(E->GetText(), "Sme");
  // A text that matches no record has no key.
  Type("q");
  EXPECT_EQ(E->GetText(), "Smeq");
  EXPECT_EQ(E->GetLookupValue(), "");
}

TEST_F(LookupEditTest, ArrowsStepWhileClosedAndTheListChooses) {
  TKxDBLookupEdit* E = Edit();
  Focus(E);
  E->SetLookupValue("3");
  EXPECT_EQ(E->GetText(), "Smoked fish");
  Press(VK_UP);
  EXPECT_EQ(E->GetText(), "Apples");
  Press(VK_DOWN);
  EXPECT_EQ(E->GetText(), "Smoked fish");
  // Alt+Down drops the list down on the current record; Down and Enter choose.
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  EXPECT_EQ(E->PopupList()->GetValue(), "3");
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(E->GetText(), "Dates");
  EXPECT_EQ(E->GetLookupValue(), "4");
  // A click on a row chooses it.
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  TKxPopupDataWindow* L = E->PopupList();
  Integer H = L->GetItemHeight();
  Click(L, 20, H / 2);
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(E->GetLookupValue(), Cats->Lookup("Name", E->GetText(), "ID"));
}

TEST_F(LookupEditTest, DropDownCountIsClamped) {
  TKxDBLookupEdit* E = Edit();
  const std::pair<Integer, Integer> Cases[] = {{0, 1}, {99, 50}, {12, 12}};
  for (auto [In, Out] : Cases) {
    E->SetDropDownCount(In);
    EXPECT_EQ(E->GetDropDownCount(), Out) << In;
  }
}

}  // namespace

namespace {

class LookupComboEditTest : public LookupFixture {
 protected:
  void SetUp() override {
    LookupFixture::SetUp();
    Notes = new TKxMemoryData(F);
    Notes->FieldDefs()->Add("Kind", ftString, 20);
    Notes->Open();
    Notes->AppendRecord({"Figs"});
    Notes->First();
    NoteSrc = new TDataSource(F);
    NoteSrc->SetDataSet(Notes);
  }
  TKxDBLookupComboEdit* Edit() {
    auto* E = Add<TKxDBLookupComboEdit>(10, 10, 160, 21);
    E->SetLookupSource(CatSrc);
    E->SetLookupField("ID");
    E->SetLookupDisplay("Name");
    E->SetDataSource(NoteSrc);
    E->SetDataField("Kind");
    return E;
  }
  TKxMemoryData* Notes = nullptr;
  TDataSource* NoteSrc = nullptr;
};

TEST_F(LookupComboEditTest, ShowsTheFieldAndWritesWhatIsChosen) {
  TKxDBLookupComboEdit* E = Edit();
  EXPECT_EQ(E->GetText(), "Figs");
  EXPECT_EQ(E->GetMaxLength(), 20);
  Focus(E);
  Press(VK_DOWN, false, false, true);
  ASSERT_TRUE(E->GetPopupVisible());
  EXPECT_EQ(E->PopupList()->GetValue(), "7");
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_EQ(E->GetText(), "Grapes");
  EXPECT_EQ(Notes->State(), dsEdit);
  // Leaving writes the text into the field.
  auto* Other = Add<TKxDBLookupEdit>(10, 60, 100, 21);
  Other->SetFocus();
  Pump();
  EXPECT_EQ(Notes->FieldByName("Kind")->AsString(), "Grapes");
  Notes->Post();
  // Escape gives back the field's text.
  Focus(E);
  Type("x");
  EXPECT_EQ(Notes->State(), dsEdit);
  Press(VK_ESCAPE);
  EXPECT_EQ(E->GetText(), "Grapes");
  // A read-only link keeps the edit from changing the field.
  Notes->Cancel();
  E->SetReadOnly(true);
  Type("y");
  EXPECT_EQ(Notes->State(), dsBrowse);
  EXPECT_EQ(E->GetText(), "Grapes");
}

TEST_F(LookupComboEditTest, AFieldThatCannotBeModifiedTakesNoChange) {
  std::vector<String> Errors;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  struct TReset {
    ~TReset() { Application->OnException = nullptr; }
  } Reset;
  TKxDBLookupComboEdit* E = Edit();
  auto* Other = Add<TKxDBLookupEdit>(10, 60, 100, 21);
  Notes->FieldByName("Kind")->SetReadOnly(true);
  Focus(E);
  // Typing, Backspace, Delete, paste, steps through the list and the
  // drop-down: none changes the text.
  Type("x");
  Press(VK_BACK);
  Press(VK_DELETE);
  Press('V', false, true);
  Press(VK_DOWN);
  Press(VK_UP);
  Press(VK_DOWN, false, false, true);
  EXPECT_FALSE(E->GetPopupVisible());
  EXPECT_EQ(E->GetText(), "Figs");
  // Leaving raises nothing and lets the focus go.
  Other->SetFocus();
  Pump();
  EXPECT_TRUE(Errors.empty()) << Errors.front();
  EXPECT_TRUE(Other->Focused());
  EXPECT_EQ(Notes->FieldByName("Kind")->AsString(), "Figs");
  EXPECT_EQ(Notes->State(), dsBrowse);
}

}  // namespace
