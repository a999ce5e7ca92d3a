// The data-aware combo box with stored values: showing a field through
// Items/Values, choosing with keys and the list, the style/EnableValues
// rule, read-only records and painting copies.
#include "DBControlsTestSupport.h"
#include "KxDBCombobox.h"
#include "db/DBConsts.h"

using namespace dbctl;

namespace {

class DBComboBoxTest : public DBControlsFixture {
 protected:
  TKxDBComboBox* Sex() {
    auto* C = Add<TKxDBComboBox>(10, 10, 140, 22);
    C->GetItems()->SetText("Male\nFemale");
    C->GetValues()->SetText("M\nF");
    C->SetDataField("Sex");
    return C;
  }
};

TEST_F(DBComboBoxTest, ShowsTheItemOfTheStoredValueAndStoresTheValueOfTheChoice) {
  Fill();
  auto* C = Sex();
  EXPECT_EQ(C->GetStyle(), csDropDownList);
  EXPECT_EQ(C->GetText(), "Female");  // Ann is F
  EXPECT_EQ(DS->State(), dsBrowse);
  DS->Next();
  EXPECT_EQ(C->GetItemIndex(), 0);
  DS->Next();  // null: nothing chosen
  EXPECT_EQ(C->GetItemIndex(), -1);
  EXPECT_EQ(DS->State(), dsBrowse);
  DS->First();
  Focus(C);
  Press(VK_UP);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(C->GetText(), "Male");
  Leave();
  EXPECT_EQ(Value("Sex"), "M");
}

TEST_F(DBComboBoxTest, ListChoiceAndEscape) {
  Fill();
  auto* C = Sex();
  Focus(C);
  Press(VK_DOWN, false, false, true);  // Alt+Down opens the list
  ASSERT_TRUE(C->GetDroppedDown());
  Press(VK_UP);
  Press(VK_RETURN);
  EXPECT_FALSE(C->GetDroppedDown());
  EXPECT_EQ(C->GetText(), "Male");
  EXPECT_EQ(DS->State(), dsEdit);
  Press(VK_ESCAPE);  // the pending choice goes
  EXPECT_EQ(C->GetText(), "Female");
  Leave();
  EXPECT_EQ(Value("Sex"), "F");
}

TEST_F(DBComboBoxTest, ReadOnlyRecordCannotBeSteppedOrOpened) {
  Fill();
  auto* C = Sex();
  DS->Locked = true;
  Focus(C);
  Press(VK_DOWN);
  EXPECT_EQ(C->GetText(), "Female");
  Press(VK_HOME);  // any other list key is undone
  EXPECT_EQ(C->GetText(), "Female");
  Click(C, 5, 5);
  EXPECT_FALSE(C->GetDroppedDown());
  EXPECT_TRUE(C->Focused());
  EXPECT_EQ(DS->State(), dsBrowse);
}

TEST_F(DBComboBoxTest, ValueLookupRules) {
  Fill();
  auto* C = Sex();
  struct Case {
    const char* Items;
    const char* Values;
    const char* Field;
    Integer Index;
    const char* Paint;
  };
  const Case Cases[] = {
      {"Male\nFemale", "M\nF", "F", 1, "Female"},
      {"Male\nFemale", "M\nF", "X", -1, ""},             // in neither list
      {"M\nF", "F\nM", "F", 1, "M"},                      // Items come first; a copy paints by Values
      {"Male", "M\nF", "F", -1, ""},                      // a value past the items
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Field);
    C->GetItems()->SetText(K.Items);
    C->GetValues()->SetText(K.Values);
    DS->Edit();
    DS->FieldByName("Sex")->SetAsString(K.Field);
    DS->Post();
    EXPECT_EQ(C->GetItemIndex(), K.Index);
    EXPECT_EQ(C->GetPaintText(), K.Paint);
  }
}

TEST_F(DBComboBoxTest, DropDownStyleShowsUnknownValuesAsText) {
  Fill();
  auto* C = Sex();
  C->SetStyle(csDropDown);
  EXPECT_FALSE(C->GetEnableValues());
  DS->Edit();
  DS->FieldByName("Sex")->SetAsString("X");
  EXPECT_EQ(C->GetText(), "X");
  DS->Cancel();
  // Typing in the edit part stores the typed text.
  Focus(C);
  C->SelectAll();
  Type("Q");
  Leave();
  EXPECT_EQ(Value("Sex"), "Q");
  // Values again force a list style.
  C->SetEnableValues(true);
  EXPECT_EQ(C->GetStyle(), csDropDownList);
}

TEST_F(DBComboBoxTest, SimpleStyleIsRefusedInsideAGrid) {
  Fill();
  auto* C = Sex();
  auto* Link = reinterpret_cast<TDataLink*>(C->Perform(CM_GETDATALINK, 0, 0));
  Link->SetDataSourceFixed(true);
  try {
    C->SetStyle(csSimple);
    FAIL() << "csSimple accepted";
  } catch (const EDatabaseError& X) {
    EXPECT_NE(X.Message().find(SNotReplicatable), String::npos);
  }
  EXPECT_EQ(C->GetStyle(), csDropDownList);
  EXPECT_TRUE(C->GetEnableValues());
}

}  // namespace
