// The search edit, the search combo box and the find edit moving and
// filtering a memory table as the user types.
#include "FieldCtrlsTestSupport.h"
#include "KxDBFindEdit.h"
#include "KxDBSearchComboBox.h"
#include "KxDBSearchEdit.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;
using namespace fieldtest;

namespace {

// These tests simulate a user at three data-bound controls and check the control's text or list
// against the current record of a small table. The rows run Adams, Baker, Bell, Carter, Bart, and
// many expected values depend on that order. The search edit and the combo box react once Pump has
// delivered the input, while the find edit waits on a timer, so its tests add Wait or call Find
// directly. In filter style the find edit works through the dataset's filter event, which it
// shares with the application's own handler.
class DBSearchEditTest : public FieldFixture {
 protected:
  TKxDBSearchEdit* Search() {
    auto* S = Bound<TKxDBSearchEdit>("Name", 10, 10, 150, 22);
    return S;
  }
  // The selection is the part the control completed itself: with "Baker" shown after a typed "b",
  // it starts at 1, has length 4 and gives "aker".
  String Selected(TKxDBSearchEdit* S) { return S->GetText().substr(size_t(S->GetSelStart()), size_t(S->GetSelLength())); }
};

TEST_F(DBSearchEditTest, TypingFindsAndCompletesAndBackspaceTakesTheCompletionWithTheLastKey) {
  auto* S = Search();
  // A second control is needed so that focus can leave the search edit later.
  auto* Other = Add<TEdit>(10, 200);
  EXPECT_EQ(S->GetText(), "Adams");
  Focus(S);
  EXPECT_EQ(S->GetText(), "");  // ClearOnEnter
  SimulateText("b");
  Pump();
  EXPECT_EQ(S->GetText(), "Baker");
  EXPECT_EQ(Selected(S), "aker");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Baker");
  // The typed "e" replaces the selected "aker", so the search moves on from Baker to Bell.
  SimulateText("e");
  Pump();
  EXPECT_EQ(S->GetText(), "Bell");
  EXPECT_EQ(Selected(S), "ll");
  // Backspace removes the completion and the e; the B that remains is
  // searched again (the table keeps a current record that matches).
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(S->GetText(), "Bell");
  EXPECT_EQ(Selected(S), "ell");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Bell");
  Table->First();
  EXPECT_EQ(S->GetText(), "Bell");  // the user is typing: the record does not overwrite it
  // With "ell" selected, the typed "a" leaves "Ba" to search for, and Baker is the first row that
  // matches.
  S->SetSelStart(1);
  S->SetSelLength(3);
  SimulateText("a");
  Pump();
  EXPECT_EQ(S->GetText(), "Baker");
  EXPECT_EQ(Selected(S), "ker");
  // What matched nothing gives way to the current record on leaving.
  S->SelectAll();
  SimulateText("zz");
  Pump();
  EXPECT_EQ(S->GetText(), "zz");
  Other->SetFocus();
  Pump();
  EXPECT_EQ(S->GetText(), "Baker");
  EXPECT_EQ(Table->State(), dsBrowse);
  // Without focus the edit follows the table again, and the new text is selected as a whole.
  Table->Last();
  EXPECT_EQ(S->GetText(), "Bart");
  EXPECT_EQ(Selected(S), "Bart");
}

TEST_F(DBSearchEditTest, WithoutOptionsOnlyAnExactMatchMovesAndResultLooksUpOtherFields) {
  auto* S = Search();
  // With an empty option set, case counts and a partial text finds nothing, so "bell" stays on
  // Adams and only "Bell" moves.
  S->SetSearchOptions(TLocateOptions());
  S->SetDataResult("ID;Qty");
  Focus(S);
  SimulateText("bell");
  Pump();
  EXPECT_EQ(Fld("Name")->GetAsString(), "Adams");
  S->SelectAll();
  SimulateText("Bell");
  Pump();
  EXPECT_EQ(Fld("Name")->GetAsString(), "Bell");
  // Two result fields give an array in the order they were named: ID 3 first, then Bell's Qty,
  // which is null.
  Variant R = S->GetResult();
  ASSERT_TRUE(VarIsArray(R));
  EXPECT_EQ(VarToStr(R[0]), "3");
  EXPECT_TRUE(VarIsNull(R[1]));
  // A text that no record has gives a plain Null, not an array of nulls, so a caller must test
  // before indexing.
  S->SetText("Nobody");
  EXPECT_TRUE(VarIsNull(S->GetResult()));
}

// ---------------------------------------------------------------------------

class DBSearchComboBoxTest : public FieldFixture {
 protected:
  TKxDBSearchComboBox* Combo() {
    auto* C = Bound<TKxDBSearchComboBox>("Name", 10, 10, 150, 22);
    return C;
  }
};

TEST_F(DBSearchComboBoxTest, ListsEveryRecordAndFollowsTheDatasetBothWays) {
  // Leaving the first record before the combo exists shows that filling the list restores the
  // position.
  Table->Next();
  auto* C = Combo();
  ASSERT_EQ(C->Items()->Count(), 5);
  EXPECT_EQ(C->Items()->Strings(4), "Bart");
  EXPECT_EQ(C->GetItemIndex(), 1);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Baker");  // the walk came back
  Integer Selects = 0;
  C->OnSelect = TNotifyEvent([&](TObject*) { ++Selects; });
  Focus(C);
  // Two presses go from index 1 to 3, and each one moves the table and fires OnSelect once.
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(C->GetItemIndex(), 3);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Carter");
  EXPECT_EQ(Selects, 2);
  Table->Prior();
  EXPECT_EQ(C->GetItemIndex(), 2);
  Table->MoveBy(-2);
  EXPECT_EQ(C->GetItemIndex(), 0);
  Table->Last();
  EXPECT_EQ(C->GetItemIndex(), 4);
}

TEST_F(DBSearchComboBoxTest, EditingKeepsTheSnapshotUntilThePost) {
  auto* C = Combo();
  Table->Edit();
  // The list holds copied names, so a value in the edit buffer does not show until Post refills
  // it.
  Fld("Name")->SetAsString("Aaron");
  EXPECT_EQ(C->Items()->Strings(0), "Adams");
  Table->Post();
  EXPECT_EQ(C->Items()->Strings(0), "Aaron");
  EXPECT_EQ(C->GetItemIndex(), 0);
}

TEST_F(DBSearchComboBoxTest, EmptyTableClosedTableAndUnknownField) {
  auto* C = Combo();
  Table->Close();
  EXPECT_EQ(C->Items()->Count(), 0);
  Table->Open();
  while (!Table->IsEmpty()) Table->Delete();
  C->Refresh();
  EXPECT_EQ(C->Items()->Count(), 0);
  EXPECT_EQ(C->GetItemIndex(), -1);
  EXPECT_THROW(C->SetDataField("Nme"), EDatabaseError);
}

// ---------------------------------------------------------------------------

class DBFindEditTest : public FieldFixture {
 protected:
  void SetUp() override {
    FieldFixture::SetUp();
    // FormatSettings is global, so it is saved here and put back in TearDown; otherwise a changed
    // date format would reach later tests.
    Saved = FormatSettings;
  }
  void TearDown() override {
    FormatSettings = Saved;
    FieldFixture::TearDown();
  }
  TKxDBFindEdit* Find(const char* Field = "Name") {
    auto* E = Bound<TKxDBFindEdit>(Field, 10, 10, 150, 22);
    return E;
  }
  // Lists the names that pass the current filter. The walk leaves the table at its end, so a
  // caller must not count on the current record afterwards.
  std::vector<String> Visible() {
    std::vector<String> V;
    for (Table->First(); !Table->Eof(); Table->Next()) V.push_back(Fld("Name")->GetAsString());
    return V;
  }
  void MonthFirst() {
    FormatSettings.DateSeparator = '/';
    FormatSettings.ShortDateFormat = "mm/dd/yyyy";
  }
  TFormatSettings Saved;
};

TEST_F(DBFindEditTest, NavigateStyleSearchesOncePausedThenAfterShorterPauses) {
  auto* E = Find();
  Focus(E);
  SimulateText("Ca");
  Pump();
  // The first search comes after 400 ms: nothing has moved at 399, and one more millisecond finds
  // Carter. From then on the interval is 100.
  Wait(399);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Adams");
  Wait(1);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Carter");
  EXPECT_EQ(E->Timer()->GetInterval(), 100u);
  E->SelectAll();
  SimulateText("ba");
  Pump();
  Wait(100);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Baker");  // case ignored
  // "ba" stopped at Baker, the earlier row; "bar" rules Baker out and reaches Bart.
  SimulateText("r");
  Pump();
  Wait(100);
  EXPECT_EQ(Fld("Name")->GetAsString(), "Bart");
  // An emptied text waits the long pause again.
  E->SetText(String());
  EXPECT_EQ(E->Timer()->GetInterval(), 400u);
  // Navigate style only ever finds from the first position.
  E->SetFindMode(fmAnyPos);
  EXPECT_EQ(E->GetFindMode(), fmFirstPos);
  // An empty field name is refused and the edit stays bound to Name.
  E->SetDataField("");
  EXPECT_EQ(E->GetDataField(), "Name");
}

TEST_F(DBFindEditTest, FilterStyleChainsTheDatasetsOwnFilterAndRestoresItWhenCleared) {
  Integer Asked = 0;
  Table->SetOnFilterRecord(TFilterRecordEvent([&](TDataSet* D, bool& Accept) {
    ++Asked;
    // ID 4 is Carter, so this handler hides a row that the search text "AR" would match as well.
    Accept = D->FieldByName("ID")->GetAsInteger() != 4;
  }));
  Table->SetFiltered(true);
  auto* E = Find();
  E->SetFindStyle(fsFilter);
  E->SetFindMode(fmAnyPos);
  Focus(E);
  SimulateText("AR");
  Pump();
  Wait(400);
  // "AR" is in Carter and Bart; the table's own handler removes Carter, which proves that both
  // conditions apply.
  EXPECT_EQ(Visible(), (std::vector<String>{"Bart"}));
  EXPECT_GT(Asked, 0);
  // Without the earlier filter the search alone decides.
  E->SetText(String());
  Wait(400);
  EXPECT_TRUE(Table->GetFiltered());
  EXPECT_EQ(Visible(), (std::vector<String>{"Adams", "Baker", "Bell", "Bart"}));
  // The application's filter is off before the next Find, so its handler no longer takes part and
  // Carter comes back.
  Table->SetFiltered(false);
  E->Find("ar");
  EXPECT_EQ(Visible(), (std::vector<String>{"Carter", "Bart"}));
  E->SetFindMode(fmFirstPos);
  E->Find("b");
  EXPECT_EQ(Visible(), (std::vector<String>{"Baker", "Bell", "Bart"}));
  // No name holds a lower-case "b" at its start, so the case-sensitive search leaves no rows.
  E->SetIgnoreCase(false);
  E->Find("b");
  EXPECT_TRUE(Visible().empty());
  E->SetText("b");
  E->ResetFilter();
  EXPECT_EQ(E->GetText(), "");
  EXPECT_EQ(Visible().size(), 5u);
}

TEST_F(DBFindEditTest, DestroyedFindEditGivesTheDatasetItsFilterBackEvenWhenInactive) {
  bool OldCalled = false;
  Table->SetOnFilterRecord(TFilterRecordEvent([&](TDataSet*, bool& Accept) {
    OldCalled = true;
    Accept = true;
  }));
  auto* E = Find();
  E->SetFindStyle(fsFilter);
  E->SetFindMode(fmAnyPos);
  E->Find("ar");
  EXPECT_EQ(Visible().size(), 2u);
  Source->SetEnabled(false);  // the link is inactive when the control goes
  delete E;
  Source->SetEnabled(true);
  // Filtering is switched on again so that the restored handler runs; five rows show that "ar" no
  // longer applies.
  Table->SetFiltered(true);
  EXPECT_EQ(Visible().size(), 5u);
  EXPECT_TRUE(OldCalled);
}

TEST_F(DBFindEditTest, DatesAreReadInTheUsersFormatWithAnyYear) {
  auto* E = Find("Born");
  MonthFirst();
  E->Find("13/01/2000");  // no thirteenth month: nothing happens
  EXPECT_EQ(Fld("Name")->GetAsString(), "Adams");
  E->Find("01/13/2000");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Baker");
  E->Find("12/31/1969");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Bart");
  E->Find("14");  // a number is no date
  EXPECT_EQ(Fld("Name")->GetAsString(), "Bart");

  // The format is read at each Find, so the same edit takes day-first dates from here on without
  // being set up again.
  FormatSettings.ShortDateFormat = "dd/mm/yyyy";
  E->Find("14/01/2000");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Carter");
  E->Find("03/04/1950");  // the fourth of March in this order? no: the third of April
  EXPECT_EQ(Fld("Name")->GetAsString(), "Carter");
  // Read day first, this is the fourth of March 1950, the date Adams has.
  E->Find("04/03/1950");
  EXPECT_EQ(Fld("Name")->GetAsString(), "Adams");
}

TEST_F(DBFindEditTest, DateTestsAndNumbersAsRoutines) {
  MonthFirst();
  struct Case {
    const char* Text;
    bool Date;
  };
  // A date needs three numeric parts that form a real day in the current order: month 13, day 32,
  // a missing year and a lone "2000" all fail.
  for (const Case& C : {Case{"01/13/2000", true}, Case{"1/2/1901", true}, Case{"13/01/2000", false},
                        Case{"01/32/2000", false}, Case{"01/13", false}, Case{"a/b/c", false}, Case{"", false},
                        Case{"2000", false}})
    EXPECT_EQ(TKxDBFindEdit::IsDate(C.Text), C.Date) << C.Text;
  EXPECT_TRUE(TKxDBFindEdit::IsNumeric("12.5"));
  EXPECT_FALSE(TKxDBFindEdit::IsNumeric("12a"));
  EXPECT_FALSE(TKxDBFindEdit::IsNumeric(""));
  EXPECT_EQ(TKxDBFindEdit::GetDateDelimiter(), "/");
}

}  // namespace
