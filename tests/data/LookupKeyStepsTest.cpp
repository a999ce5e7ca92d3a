// The lookup list, combo and tree combo stepping and searching by keyboard:
// over an empty lookup table, with typed UTF-8 text and on a read-only field.
#include "KxDBLookup.h"
#include "KxDBLookupComboEdit.h"
#include "KxDBLookupTreeView.h"
#include "LookupTestSupport.h"

using namespace lookuptest;

namespace {

class LookupKeyStepsTest : public LookupFixture {
 protected:
  void SetUp() override {
    LookupFixture::SetUp();
    Application->OnException = TExceptionEvent([this](TObject*, Exception* E) { Errors.push_back(E->Message()); });
  }
  void TearDown() override {
    Application->OnException = nullptr;
    LookupFixture::TearDown();
  }
  TKxDBLookupTreeViewCombo* TreeCombo(Integer X, Integer Y) {
    return AddTreeLookup<TKxDBLookupTreeViewCombo>(X, Y, 150, 21);
  }
  void TypeBytes(const String& Text) {
    for (Char C : Text) {
      SendMessage(GetFocus(), WM_CHAR, WPARAM(Byte(C)), 0);
      Pump();
    }
  }
  std::vector<String> Errors;
};

// With nothing to choose from, no key stroke changes the stored key.
TEST_F(LookupKeyStepsTest, AnEmptyLookupTableLeavesTheKeyAlone) {
  while (!Cats->IsEmpty()) Cats->Delete();
  std::vector<TWinControl*> All{AddLookup<TKxDBLookupList>(10, 10, 120, 80),
                                AddLookup<TKxDBLookupCombo>(140, 10, 120, 21), TreeCombo(170, 100)};
  const struct {
    Integer Key;
    bool Alt;
  } Steps[] = {{VK_DOWN, false}, {VK_UP, false}, {VK_NEXT, false}, {VK_HOME, false},
               {VK_END, false},  {VK_DOWN, true}, {VK_RETURN, false}};
  for (TWinControl* C : All) {
    Focus(C);
    for (const auto& S : Steps) {
      Press(S.Key, false, false, S.Alt);
      EXPECT_EQ(Cat(), "2") << C->ClassName() << ", key " << S.Key << (S.Alt ? " with Alt" : "");
      if (Cat() != "2") {
        Orders->Edit();
        Orders->FieldByName("Cat")->SetAsInteger(2);
        Orders->Post();
      }
    }
    Press(VK_ESCAPE);
  }
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

// Typed text arrives one UTF-8 byte after another: a character is searched
// for whole, never by its first byte alone.
TEST_F(LookupKeyStepsTest, TypedUtf8TextSearchesWholeCharacters) {
  Cats->AppendRecord({10, nullptr, "Ägypten"});
  Cats->AppendRecord({11, nullptr, "Éclair"});
  auto* L = AddLookup<TKxDBLookupList>(10, 10, 150, 120);
  auto* T = TreeCombo(200, 10);
  auto* C = AddLookup<TKxDBLookupCombo>(200, 60, 150, 21);
  for (TWinControl* Ctl : std::vector<TWinControl*>{L, T, C}) {
    Orders->Edit();
    Orders->FieldByName("Cat")->SetAsInteger(2);
    Orders->Post();
    AdvanceTickCount(2500);
    Focus(Ctl);
    TypeBytes("ö");  // no name starts with it; "Ä" shares its first byte
    if (Ctl == C) Press(VK_RETURN);
    EXPECT_EQ(Cat(), "2") << Ctl->ClassName();
    if (Ctl == C) Focus(C);
    AdvanceTickCount(2500);
    TypeBytes("éc");
    if (Ctl == C) Press(VK_RETURN);
    EXPECT_EQ(Cat(), "11") << Ctl->ClassName();
  }
  EXPECT_EQ(L->SearchTextNow(), "Éc");
  // The lookup edit completes a first letter typed as two bytes.
  auto* E = Add<TKxDBLookupEdit>(10, 200, 120, 21);
  E->SetLookupSource(CatSrc);
  E->SetLookupField("ID");
  E->SetLookupDisplay("Name");
  E->SetPopupOnlyLocate(false);
  Focus(E);
  TypeBytes("é");
  EXPECT_EQ(E->GetText(), "Éclair");
  EXPECT_EQ(E->GetSelStart(), 2);
  EXPECT_EQ(E->GetSelText(), "clair");
  EXPECT_EQ(E->GetLookupValue(), "11");
  EXPECT_TRUE(Errors.empty()) << Errors.front();
}

TEST_F(LookupKeyStepsTest, AReadOnlyFieldTakesNoKeyFromTheKeyboard) {
  Orders->FieldByName("Cat")->SetReadOnly(true);
  std::vector<TWinControl*> All{AddLookup<TKxDBLookupList>(10, 10, 120, 80), AddLookup<TKxDBLookupCombo>(140, 10, 120, 21),
                                TreeCombo(170, 100)};
  for (TWinControl* C : All) {
    Focus(C);
    Type("d");
    Press(VK_DOWN);
    Press(VK_DOWN, false, false, true);
    Press(VK_DOWN);
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    EXPECT_EQ(Cat(), "2") << C->ClassName();
    EXPECT_EQ(Orders->State(), dsBrowse) << C->ClassName();
  }
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors.front());
}

// A write the data dataset refuses leaves the list showing the field's key,
// not the record the search or the step found.
TEST_F(LookupKeyStepsTest, ARefusedWriteLeavesTheListOnTheFieldsKey) {
  auto* L = AddLookup<TKxDBLookupList>(10, 10, 150, 120);
  Orders->BeforeEdit = TDataSetNotifyEvent([](TDataSet*) { Abort(); });
  Focus(L);
  for (const char* Step : {"type", "down"}) {
    if (String(Step) == "type") Type("gr");
    else Press(VK_DOWN);
    EXPECT_EQ(Cat(), "2") << Step;
    EXPECT_EQ(L->GetValue(), "2") << Step;
    EXPECT_EQ(L->GetDisplayValue(), "Apples") << Step;
  }
}

}  // namespace

