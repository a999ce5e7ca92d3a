// Text typed into the data grid: check-box cells of string fields, and text
// that is not plain ASCII (each UTF-8 byte arrives as its own WM_CHAR, as the
// input method delivers it).
#include "GridTestSupport.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridTypingTest : public GridFixture<> {
 protected:
  TInplaceEdit* OpenEditor(TField* Field) {
    G->SetSelectedField(Field);
    G->ShowEditor();
    Pump();
    for (Integer I = 0; I < G->ControlCount(); ++I)
      if (auto* E = dynamic_cast<TInplaceEdit*>(G->Controls(I))) return E;
    return nullptr;
  }
  void Type(TInplaceEdit* E, const String& Text) {
    for (Char C : Text) PostMessage(E->GetHandle(), WM_CHAR, WPARAM(Byte(C)), 0);
    Pump();
  }
};

TEST_F(KxDBGridTypingTest, PickListCompletionTakesWholeCharacters) {
  Fill(1);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  TColumn* City = G->Columns()->Items(ColOf("CITY") - 1);
  for (const char* Item : {"école", "中国", "Zürich"}) City->PickList()->Add(Item);
  TInplaceEdit* E = OpenEditor(DS->FieldByName("CITY"));
  ASSERT_NE(E, nullptr);
  struct Case {
    const char* Before;
    const char* Typed;
    const char* Shown;
    Integer SelStart, SelLength;  // in bytes
  } const Cases[] = {
      {"", "é", "école", 2, 4},   // an accented letter of the search set completes
      {"É", "c", "école", 3, 3},  // and is matched without regard to case
      {"", "中", "中", 3, 0},      // other characters are typed as they are
      {"Z", "ü", "Zü", 3, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Before) + " + " + C.Typed);
    E->SetText(C.Before);
    E->SetSelStart(Integer(String(C.Before).size()));
    E->SetSelLength(0);
    Type(E, C.Typed);
    EXPECT_EQ(E->GetText(), C.Shown);
    EXPECT_EQ(E->GetSelStart(), C.SelStart);
    EXPECT_EQ(E->GetSelLength(), C.SelLength);
  }
}

TEST_F(KxDBGridTypingTest, LookupSearchFindsAWordWithAccentedLetters) {
  TKxMemoryData Branches(nullptr);
  Branches.FieldDefs()->Add("CITY", ftString, 20);
  Branches.FieldDefs()->Add("TITLE", ftString, 20);
  Branches.Open();
  Branches.AppendRecord({"Oslo", "Oslo main"});
  Branches.AppendRecord({"Lyon", "école nord"});
  Branches.AppendRecord({"Nice", "éé sud"});
  Branches.First();
  TField* Look = AddLookup("BRANCH", "CITY", &Branches, "TITLE");
  DS->AppendRecord({1, "P1", "Oslo"});
  ShowFocused();
  TInplaceEdit* E = OpenEditor(Look);
  ASSERT_NE(E, nullptr);
  Type(E, "é");
  EXPECT_EQ(E->GetText(), "école nord");
  EXPECT_EQ(E->GetSelStart(), 2);
  EXPECT_EQ(G->SearchWord(), "é");
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
  Type(E, "é");
  EXPECT_EQ(E->GetText(), "éé sud");
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Nice");
  // Backspace takes back the whole letter, not one of its bytes.
  Type(E, "\b");
  EXPECT_EQ(G->SearchWord(), "é");
}

// A string check box shows unchecked only for the false text: a space
// unchecks everything else, so the box always changes the way it shows.
TEST_F(KxDBGridTypingTest, SpaceTogglesAStringCheckBoxTheWayItShows) {
  Fill(1);
  G->OnCheckIfBooleanField = [](TKxDBGrid*, TField* Fld, String& T, String& F) {
    T = "Y";
    F = "N";
    return Fld->FieldName() == "FLAG";
  };
  ShowFocused();
  TField* Flag = DS->FieldByName("FLAG");
  G->SetSelectedField(Flag);
  Pump();
  struct Case {
    const char* Before;
    bool ReadOnly;
    const char* After;
  } const Cases[] = {
      {"N", false, "Y"}, {"n", false, "Y"}, {"Y", false, "N"}, {"X", false, "N"}, {"X", true, "X"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Before);
    DS->Edit();
    Flag->SetAsString(C.Before);
    DS->Post();
    Flag->SetReadOnly(C.ReadOnly);
    const bool WasChecked = G->GetImageIndex(Flag) == TKxDBGrid::giChecked;
    SimulateText(" ");
    Pump();
    EXPECT_EQ(Flag->AsString(), C.After);
    if (!C.ReadOnly) {
      EXPECT_NE(G->GetImageIndex(Flag) == TKxDBGrid::giChecked, WasChecked);
    }
    Flag->SetReadOnly(false);
  }
}

}  // namespace
