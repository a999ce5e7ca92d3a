// The lookup list: following the key, choosing with keys and the mouse, the
// empty row, incremental search and the checks of its properties.
#include "KxDBLookup.h"
#include "KxTypes.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class LookupListTest : public LookupFixture {
 protected:
  TKxDBLookupList* List() {
    auto* L = AddLookup<TKxDBLookupList>(10, 10, 150, 100);
    L->SetRowCount(5);
    return L;
  }
};

TEST_F(LookupListTest, FollowsTheFieldAndWritesTheChosenKey) {
  TKxDBLookupList* L = List();
  EXPECT_EQ(L->GetValue(), "2");
  EXPECT_EQ(L->GetDisplayValue(), "Apples");
  Orders->Next();
  EXPECT_EQ(L->GetValue(), "");
  EXPECT_TRUE(VarIsNull(L->GetKeyValue()));
  Orders->First();
  Focus(L);
  Press(VK_DOWN);
  EXPECT_EQ(Orders->State(), dsEdit);
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(L->GetDisplayValue(), "Smoked fish");
  Press(VK_UP);
  Press(VK_UP);
  EXPECT_EQ(Cat(), "1");
  Press(VK_END);
  EXPECT_EQ(Cat(), "9");
  Press(VK_HOME);
  EXPECT_EQ(Cat(), "1");
  // A click chooses the row under the pointer.
  Integer H = L->GetItemHeight();
  Click(L, 20, 2 * H + H / 2);
  EXPECT_EQ(Cat(), "3");
  // Read-only, nothing is chosen.
  Orders->Post();
  L->SetReadOnly(true);
  Press(VK_DOWN);
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(Orders->State(), dsBrowse);
}

TEST_F(LookupListTest, EmptyRowSelectsTheEmptyValue) {
  TKxDBLookupList* L = AddLookup<TKxDBLookupList>(10, 10, 150, 100);
  L->SetRowCount(7);
  L->SetDisplayEmpty("(none)");
  EXPECT_EQ(L->RecordCount(), 6);  // one row goes to the empty entry
  Orders->Edit();
  Orders->FieldByName("Cat")->SetAsInteger(1);
  Orders->Post();
  Focus(L);
  Press(VK_UP);
  EXPECT_TRUE(Orders->FieldByName("Cat")->IsNull());
  EXPECT_TRUE(VarIsNull(L->GetKeyValue()));
  // With a non-empty EmptyValue the text itself is written.
  L->SetEmptyValue("0");
  EXPECT_EQ(L->GetValue(), "0");  // the empty key follows, the field stays null
  EXPECT_TRUE(Orders->FieldByName("Cat")->IsNull());
  Press(VK_DOWN);
  EXPECT_EQ(Cat(), "1");
  Click(L, 20, 2);
  EXPECT_EQ(Cat(), "0");
}

TEST_F(LookupListTest, ChangingEmptyValueMovesAnEmptyKeyWithoutTouchingTheField) {
  Orders->Next();  // Cat is null
  TKxDBLookupList* L = List();
  EXPECT_EQ(L->GetValue(), "");
  L->SetEmptyValue("-");
  EXPECT_EQ(L->GetValue(), "-");
  EXPECT_TRUE(Orders->FieldByName("Cat")->IsNull());
  EXPECT_EQ(Orders->State(), dsBrowse);
}

TEST_F(LookupListTest, IncrementalSearchWithinTheTimeOut) {
  TKxDBLookupList* L = List();
  Focus(L);
  Type("sm");
  EXPECT_EQ(Cat(), "3");
  EXPECT_EQ(L->SearchTextNow(), "Sm");  // the record's own letter case
  Type("e");
  EXPECT_EQ(Cat(), "5");
  EXPECT_EQ(L->SearchTextNow(), "Sme");
  // A character that matches nothing does not extend the search.
  Type("q");
  EXPECT_EQ(L->SearchTextNow(), "Sme");
  EXPECT_EQ(Cat(), "5");
  // After a pause a new search starts.
  AdvanceTickCount(2100);
  Type("h");
  EXPECT_EQ(Cat(), "9");
  EXPECT_EQ(L->SearchTextNow(), "H");
}

TEST_F(LookupListTest, SearchNeverChoosesByItselfWhenEmptiedOrFull) {
  Cats->AppendRecord({20, nullptr, String(40, 'Z')});
  TKxDBLookupList* L = List();
  Focus(L);
  Type("h");
  EXPECT_EQ(Cat(), "9");
  // Backspacing to nothing keeps the chosen key.
  Press(VK_BACK);
  EXPECT_EQ(L->SearchTextNow(), "");
  EXPECT_EQ(Cat(), "9");
  Type(String(32, 'z'));
  EXPECT_EQ(Cat(), "20");
  EXPECT_EQ(L->SearchTextNow().size(), 32u);
  Orders->Post();
  // A 33rd character is ignored: no record is chosen for it.
  Type("z");
  EXPECT_EQ(L->SearchTextNow().size(), 32u);
  EXPECT_EQ(Orders->State(), dsBrowse);
}

TEST_F(LookupListTest, LookupFormatIsCheckedAndFitted) {
  TKxDBLookupList* L = List();
  struct Case {
    const char* Format;
    const char* Fragment;
  } Bad[] = {{"%d", "'%d'"}, {"Name %", "end"}, {"%s and %x", "'%x'"}};
  for (const Case& C : Bad) {
    try {
      L->SetLookupFormat(C.Format);
      ADD_FAILURE() << C.Format;
    } catch (EQuillException& E) {
      EXPECT_NE(E.Message().find(C.Fragment), String::npos) << E.Message();
    }
    EXPECT_EQ(L->GetLookupFormat(), "");
  }
  L->SetLookupFormat("%s (%%)");
  EXPECT_EQ(L->DoFormatLine(), "Apples (%)");
  // More places than list fields: the format is dropped when the list is built.
  L->SetLookupFormat("%s (%s)");
  EXPECT_EQ(L->GetLookupFormat(), "");
  L->SetLookupDisplay("Name;ID;Parent");
  L->SetFieldsDelimiter(',');
  EXPECT_EQ(L->DoFormatLine(), "Apples, 2, 1");
}

TEST_F(LookupListTest, ConfigurationErrors) {
  TKxDBLookupList* L = List();
  EXPECT_THROW(L->SetLookupSource(OrderSrc), EDatabaseError);  // circular
  EXPECT_THROW(L->SetLookupDisplay("Name;Nope"), EDatabaseError);
  // Nothing of the working set-up is lost.
  EXPECT_EQ(L->GetLookupSource(), CatSrc);
  EXPECT_EQ(L->GetLookupDisplay(), "Name");
  EXPECT_EQ(L->GetDisplayValue(), "Apples");
}

TEST_F(LookupListTest, RowsSnapAndAreCapped) {
  TKxDBLookupList* L = List();
  L->SetRowCount(80);
  EXPECT_EQ(L->GetRowCount(), 50);
  L->SetRowCount(0);
  EXPECT_EQ(L->GetRowCount(), 1);
  L->SetHeight(3 * L->GetItemHeight() + L->GetItemHeight() / 2 + L->GetBorderSize());
  EXPECT_EQ(L->GetRowCount(), 3);
  EXPECT_EQ(L->Height(), 3 * L->GetItemHeight() + L->GetBorderSize());
}

TEST_F(LookupListTest, WheelAndDraggingBelowScroll) {
  TKxDBLookupList* L = List();
  Focus(L);
  EXPECT_TRUE(L->WheelDown(TShiftState()));
  // Dragging below the list scrolls it record by record from a timer.
  Integer H = L->GetItemHeight();
  SimulateMouseDown(At(L, 20, H / 2));
  Pump();
  String First = Cat();
  SimulateMouseMove(At(L, 20, L->ClientHeight() + 5));
  Pump();
  String AfterMove = Cat();
  EXPECT_NE(AfterMove, First);
  AdvanceTickCount(200);
  Pump();
  EXPECT_NE(Cat(), AfterMove);
  SimulateMouseUp(At(L, 20, L->ClientHeight() + 5));
  Pump();
  String Done = Cat();
  AdvanceTickCount(500);
  Pump();
  EXPECT_EQ(Cat(), Done);
}

}  // namespace
