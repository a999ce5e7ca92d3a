// A lookup field's column in the data grid: its editor's list holds the
// lookup dataset's values, and choosing one by the keys or the mouse stores
// that value's key in the record's key field. A lookup that may not change
// (read-only field, key, column, grid or dataset) or has nothing to list
// changes nothing and leaves the record as it was.
#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class DBGridLookupPickTest : public DBGridFormFixture {
 protected:
  void FreeData() override {
    DBGridFormFixture::FreeData();
    Depts.reset();
  }
  // Two records (departments 10 and 20) with the lookup "Dept" of their
  // department's name; the grid's current cell is record 1's "Dept".
  TDBGrid* Build(Integer DeptCount = 3, bool DeptsOpen = true) {
    Depts = std::make_unique<TTestDataSet>();
    Depts->FieldDefs()->Add("Key", ftInteger);
    Depts->FieldDefs()->Add("Name", ftString, 20);
    Depts->Open();
    const char* Names[] = {"Sales", "Stock", "Audit"};
    for (Integer I = 0; I < DeptCount; ++I) Depts->AppendRecord({(I + 1) * 10, Names[I]});
    Depts->First();
    DS = std::make_unique<TTestDataSet>();
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("DeptID", ftInteger);
    for (const char* N : {"ID", "DeptID"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
    Dept = new TStringField(DS.get());
    Dept->SetFieldName("Dept");
    Dept->SetFieldKind(fkLookup);
    Dept->SetLookupDataSet(Depts.get());
    Dept->SetKeyFields("DeptID");
    Dept->SetLookupKeyFields("Key");
    Dept->SetLookupResultField("Name");
    Dept->SetDataSet(DS.get());
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    DS->Open();
    DS->AppendRecord({1, 10});
    DS->AppendRecord({2, 20});
    DS->First();
    if (!DeptsOpen) Depts->Close();
    CollectMessageBoxes(Messages);
    F = NewDBGridForm();
    TDBGrid* G = PlaceDBGrid(F);
    G->SetDataSource(Source.get());
    F->Show();
    G->SetFocus();
    Pump();
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    return G;
  }
  void ShowEditor(TDBGrid* G) {
    Key(VK_F2);
    E = dynamic_cast<TInplaceEditList*>(G->InplaceEditor());
  }
  // A click on entry Index of the open list.
  void ClickEntry(Integer Index) {
    const TRect L = E->ListRect();
    SimulateClick(TPoint(L.Left + 5, L.Top + 1 + Index * 16 + 4));
    Pump();
  }
  void ClickButton() {
    const TRect B = E->ButtonRect();
    SimulateClick(At(E, B.Left + 3, B.Top + 3));
    Pump();
  }
  std::unique_ptr<TTestDataSet> Depts;
  TField* Dept = nullptr;
  TInplaceEditList* E = nullptr;
  std::vector<String> Messages;
};

TEST_F(DBGridLookupPickTest, AChosenValueStoresItsKey) {
  enum TWay { AltDownDownEnter, F4DownDownUpEnter, ButtonThenClick, ButtonThenEscape, F4EnterOwnValue };
  struct {
    const char* Name;
    TWay Way;
    Integer Key;  // DeptID after the choice (10: unchanged)
    const char* Shown;
  } const Cases[] = {
      {"Alt+Down, Down, Enter", AltDownDownEnter, 20, "Stock"},
      {"F4, Down, Down, Up, Enter", F4DownDownUpEnter, 20, "Stock"},
      {"the button, then a click on the third entry", ButtonThenClick, 30, "Audit"},
      {"the button, then Escape", ButtonThenEscape, 10, "Sales"},
      // The list opens at the record's own value: taking it changes nothing.
      {"F4, Enter", F4EnterOwnValue, 10, "Sales"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBGrid* G = Build();
    ASSERT_EQ(G->SelectedField(), Dept);
    ShowEditor(G);
    ASSERT_TRUE(E && E->Visible());
    EXPECT_EQ(E->GetEditStyle(), esPickList);
    EXPECT_EQ(E->GetEditText(), "Sales");
    // Typed text is no value of the lookup: nothing changes.
    SimulateText("x");
    Pump();
    EXPECT_EQ(E->GetEditText(), "Sales");
    EXPECT_EQ(DS->State(), dsBrowse);
    switch (C.Way) {
      case AltDownDownEnter:
        Key(VK_DOWN, false, false, true);
        ASSERT_TRUE(E->ListVisible());
        EXPECT_EQ(E->PickList()->Text(), "Sales\nStock\nAudit\n");
        Key(VK_DOWN);
        Key(VK_RETURN);
        break;
      case F4DownDownUpEnter:
        Key(VK_F4);
        ASSERT_TRUE(E->ListVisible());
        Key(VK_DOWN);
        Key(VK_DOWN);
        Key(VK_UP);
        Key(VK_RETURN);
        break;
      case F4EnterOwnValue:
        Key(VK_F4);
        ASSERT_TRUE(E->ListVisible());
        EXPECT_EQ(E->ListItemIndex(), 0);
        Key(VK_RETURN);
        break;
      case ButtonThenClick:
      case ButtonThenEscape:
        ClickButton();
        ASSERT_TRUE(E->ListVisible());
        if (C.Way == ButtonThenClick) ClickEntry(2);
        else Key(VK_ESCAPE);
        break;
    }
    EXPECT_FALSE(E->ListVisible());
    EXPECT_EQ(E->GetEditText(), C.Shown);
    EXPECT_EQ(DS->FieldByName("DeptID")->AsInteger(), C.Key);
    EXPECT_EQ(Dept->AsString(), C.Shown);
    EXPECT_EQ(DS->State(), C.Key == 10 ? dsBrowse : dsEdit);
    // Leaving the record posts it; the lookup dataset stays where it was.
    Key(VK_DOWN);
    EXPECT_EQ(DS->State(), dsBrowse);
    EXPECT_EQ(DS->StoredValue(0, "DeptID"), Variant(C.Key));
    EXPECT_EQ(DS->StoredValue(1, "DeptID"), Variant(20));
    EXPECT_EQ(Depts->RecNo(), 1);
    EXPECT_TRUE(Messages.empty());
    delete F;
    F = nullptr;
    FreeData();
  }
}

TEST_F(DBGridLookupPickTest, ALookupThatMayNotChangeIsLeftAlone) {
  enum TWhy { FieldReadOnly, KeyReadOnly, ColumnReadOnly, GridReadOnly, DataSetReadOnly, NoDepts, DeptsClosed };
  struct {
    const char* Name;
    TWhy Why;
  } const Cases[] = {
      {"read-only lookup field", FieldReadOnly}, {"read-only key field", KeyReadOnly},
      {"read-only column", ColumnReadOnly},      {"read-only grid", GridReadOnly},
      {"read-only dataset", DataSetReadOnly},    {"empty lookup dataset", NoDepts},
      {"closed lookup dataset", DeptsClosed},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBGrid* G = Build(C.Why == NoDepts ? 0 : 3, C.Why != DeptsClosed);
    switch (C.Why) {
      case FieldReadOnly: Dept->SetReadOnly(true); break;
      case KeyReadOnly: DS->FieldByName("DeptID")->SetReadOnly(true); break;
      case ColumnReadOnly: G->Columns()->Items(2)->SetReadOnly(true); break;
      case GridReadOnly: G->SetReadOnly(true); break;
      case DataSetReadOnly: DS->ReadOnly = true; break;
      default: break;
    }
    ShowEditor(G);
    const bool Shown = E && E->Visible();
    if (Shown) {
      // No list opens, by the keys or the button (where there is one).
      EXPECT_EQ(E->GetEditStyle(), C.Why == NoDepts ? esPickList : esSimple);
      Key(VK_DOWN, false, false, true);
      EXPECT_FALSE(E->ListVisible());
      Key(VK_RETURN);
      if (E->Visible() && E->GetEditStyle() == esPickList) {
        ClickButton();
        EXPECT_FALSE(E->ListVisible());
      }
      Key(VK_F4);
      EXPECT_FALSE(E->ListVisible());
    }
    EXPECT_NE(DS->State(), dsEdit);
    EXPECT_EQ(DS->FieldByName("DeptID")->AsInteger(), 10);
    EXPECT_EQ(DS->StoredValue(0, "DeptID"), Variant(10));
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0].c_str());
    delete F;
    F = nullptr;
    FreeData();
  }
}

// A lookup on two keys whose list holds one text twice: the choice writes
// both keys of the record chosen, and the list opens again at that record.
TEST_F(DBGridLookupPickTest, TwoKeysAndOneTextTwice) {
  Depts = std::make_unique<TTestDataSet>();
  Depts->FieldDefs()->Add("K1", ftInteger);
  Depts->FieldDefs()->Add("K2", ftInteger);
  Depts->FieldDefs()->Add("Name", ftString, 20);
  Depts->Open();
  Depts->AppendRecord({1, 1, "Sales"});
  Depts->AppendRecord({1, 2, "Stock"});
  Depts->AppendRecord({2, 1, "Stock"});
  DS = std::make_unique<TTestDataSet>();
  DS->FieldDefs()->Add("A", ftInteger);
  DS->FieldDefs()->Add("B", ftInteger);
  for (const char* N : {"A", "B"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
  Dept = new TStringField(DS.get());
  Dept->SetFieldName("Dept");
  Dept->SetFieldKind(fkLookup);
  Dept->SetLookupDataSet(Depts.get());
  Dept->SetKeyFields("A;B");
  Dept->SetLookupKeyFields("K1;K2");
  Dept->SetLookupResultField("Name");
  Dept->SetDataSet(DS.get());
  Source = std::make_unique<TDataSource>(nullptr);
  Source->SetDataSet(DS.get());
  DS->Open();
  DS->AppendRecord({1, 1});
  DS->First();
  F = NewDBGridForm();
  TDBGrid* G = PlaceDBGrid(F);
  G->SetDataSource(Source.get());
  F->Show();
  G->SetFocus();
  Pump();
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  ShowEditor(G);
  ASSERT_TRUE(E && E->Visible());
  Key(VK_F4);
  ASSERT_TRUE(E->ListVisible());
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(DS->FieldByName("A")->AsInteger(), 2);
  EXPECT_EQ(DS->FieldByName("B")->AsInteger(), 1);
  EXPECT_EQ(E->GetEditText(), "Stock");
  Key(VK_F4);
  ASSERT_TRUE(E->ListVisible());
  EXPECT_EQ(E->ListItemIndex(), 2);
  Key(VK_ESCAPE);
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "A"), Variant(2));
  EXPECT_EQ(DS->StoredValue(0, "B"), Variant(1));
}

// The key field's handler closes the form, with the grid and its editor,
// while the chosen key is stored: the choice ends there, the key written.
TEST_F(DBGridLookupPickTest, AKeyHandlerFreeingTheFormEndsTheChoice) {
  TDBGrid* G = Build();
  DS->FieldByName("DeptID")->SetOnChange([this](TField*) {
    delete F;
    F = nullptr;
  });
  ShowEditor(G);
  ASSERT_TRUE(E && E->Visible());
  Key(VK_F4);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(F, nullptr);
  EXPECT_EQ(DS->FieldByName("DeptID")->AsInteger(), 20);
  DS->Post();
  EXPECT_EQ(DS->StoredValue(0, "DeptID"), Variant(20));
}

}  // namespace
