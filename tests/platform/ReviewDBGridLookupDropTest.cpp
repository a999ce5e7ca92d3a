// A data grid's lookup column with its list dropped down, left by every way
// other than a choice (a scroll of the wheel, Tab, a click elsewhere, the
// list's lookup dataset or the grid's dataset freed): nothing is stored and
// nothing freed is touched; the list's paging keys; the editor always shown;
// an empty dataset.
#include <cstdlib>

#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class ReviewDBGridLookupDrop : public DBGridFormFixture {
 protected:
  void FreeData() override {
    DBGridFormFixture::FreeData();
    Names.reset();
  }
  TDBGrid* Make(bool Records = true, bool AlwaysEditor = false) {
    Names = std::make_unique<TTestDataSet>();
    Names->FieldDefs()->Add("Key", ftInteger);
    Names->FieldDefs()->Add("Name", ftString, 20);
    Names->Open();
    const char* N[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet"};
    for (Integer I = 0; I < 10; ++I) Names->AppendRecord({I + 1, N[I]});
    Names->First();
    DS = std::make_unique<TTestDataSet>();
    DS->FieldDefs()->Add("ID", ftInteger);
    DS->FieldDefs()->Add("NameID", ftInteger);
    for (const char* F : {"ID", "NameID"}) DS->FieldDefs()->Find(F)->CreateField(DS.get());
    Look = new TStringField(DS.get());
    Look->SetFieldName("Who");
    Look->SetFieldKind(fkLookup);
    Look->SetLookupDataSet(Names.get());
    Look->SetKeyFields("NameID");
    Look->SetLookupKeyFields("Key");
    Look->SetLookupResultField("Name");
    Look->SetDataSet(DS.get());
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    DS->Open();
    if (Records) {
      DS->AppendRecord({1, 1});
      DS->AppendRecord({2, 2});
      DS->First();
    }
    CollectMessageBoxes(Messages);
    F = NewDBGridForm();
    TDBGrid* G = PlaceDBGrid(F);
    if (AlwaysEditor) G->SetOptions(G->Options() + TDBGridOptions{dgAlwaysShowEditor});
    G->SetDataSource(Source.get());
    F->Show();
    G->SetFocus();
    Pump();
    Key(VK_RIGHT);
    Key(VK_RIGHT);
    return G;
  }
  // The editor, shown, with its list dropped down.
  bool Drop(TDBGrid* G) {
    if (!G->InplaceEditor() || !G->InplaceEditor()->Visible()) Key(VK_F2);
    E = dynamic_cast<TInplaceEditList*>(G->InplaceEditor());
    if (!E || !E->Visible()) return false;
    Key(VK_F4);
    return E->ListVisible();
  }
  std::unique_ptr<TTestDataSet> Names;
  TField* Look = nullptr;
  TInplaceEditList* E = nullptr;
  std::vector<String> Messages;
};

// The list's keys move its choice by one and by a page, within its ends;
// Enter takes the choice.
TEST_F(ReviewDBGridLookupDrop, PagingKeysMoveTheChoice) {
  struct {
    const char* Name;
    std::vector<Integer> Keys;
    Integer Key;  // NameID after Enter
  } const Cases[] = {
      {"PgDn (a page of seven)", {VK_NEXT}, 8},
      {"PgDn twice stops at the last", {VK_NEXT, VK_NEXT}, 10},
      {"PgDn, PgUp", {VK_NEXT, VK_PRIOR}, 1},
      {"Up at the first", {VK_UP}, 1},
      {"Down past the last", {VK_NEXT, VK_NEXT, VK_DOWN}, 10},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBGrid* G = Make();
    ASSERT_TRUE(Drop(G));
    for (Integer K : C.Keys) Key(K);
    Key(VK_RETURN);
    EXPECT_FALSE(E->ListVisible());
    EXPECT_EQ(DS->FieldByName("NameID")->AsInteger(), C.Key);
    EXPECT_EQ(Look->AsString(), Names->Lookup("Key", C.Key, "Name").AsString());
    delete F;
    F = nullptr;
    FreeData();
  }
}

TEST_F(ReviewDBGridLookupDrop, LeavingTheListOtherwiseStoresNothing) {
  enum TWay { Wheel, Tab, ClickElsewhere, NamesFreed, DataFreed, TypedLetter };
  struct {
    const char* Name;
    TWay Way;
  } const Cases[] = {
      {"the wheel over the grid", Wheel}, {"Tab", Tab}, {"a click on the grid's other record", ClickElsewhere},
      {"the lookup dataset freed, then Enter", NamesFreed}, {"the grid's dataset freed, then Enter", DataFreed},
      {"a typed letter, then Escape", TypedLetter},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDBGrid* G = Make();
    ASSERT_TRUE(Drop(G));
    Key(VK_DOWN);
    Key(VK_DOWN);
    switch (C.Way) {
      case Wheel:
        SimulateMouseWheel(G->ClientToScreen(TPoint(100, 60)), -WHEEL_DELTA);
        Pump();
        break;
      case Tab: Key(VK_TAB); break;
      case ClickElsewhere:
        SimulateClick(CellPoint(G, 1, 2));
        Pump();
        break;
      case NamesFreed:
        Names.reset();
        Key(VK_RETURN);
        break;
      case DataFreed:
        G->SetDataSource(nullptr);
        Source.reset();
        DS.reset();
        Key(VK_RETURN);
        break;
      case TypedLetter:
        SimulateText("c");
        Pump();
        Key(VK_ESCAPE);
        break;
    }
    if (E && G->InplaceEditor() == E) {
      EXPECT_FALSE(E->ListVisible());
    }
    if (DS) {
      EXPECT_NE(DS->State(), dsEdit);
      EXPECT_EQ(DS->StoredValue(0, "NameID"), Variant(1));
      EXPECT_EQ(DS->StoredValue(1, "NameID"), Variant(2));
    }
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0].c_str());
    delete F;
    F = nullptr;
    FreeData();
  }
}

// The editor always shown drops down at once; an empty dataset takes a
// choice as the key of a record it inserts.
TEST_F(ReviewDBGridLookupDrop, AlwaysShownEditorAndEmptyDataSet) {
  TDBGrid* G = Make(true, true);
  ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
  ASSERT_TRUE(Drop(G));
  if (std::getenv("KX_REVIEW_PNG")) {
    const TRect L = E->ListRect();
    if (TWinControl* List = FindVCLWindow(TPoint(L.Left + 4, L.Top + 4))) {
      auto B = std::make_unique<TBitmap>();
      B->SetSize(List->Width(), List->Height());
      List->PaintTo(B->Canvas(), 0, 0);
      B->SaveToFile(std::getenv("KX_REVIEW_PNG"));
    }
    F->GetFormImage()->SaveToFile(String(std::getenv("KX_REVIEW_PNG")) + ".form.png");
  }
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(DS->FieldByName("NameID")->AsInteger(), 3);
  EXPECT_EQ(E->GetEditText(), "Charlie");
  delete F;
  F = nullptr;
  FreeData();

  // No record, no key: the list opens with no choice, and Down takes the
  // first entry.
  G = Make(false);
  ASSERT_TRUE(Drop(G));
  EXPECT_EQ(E->ListItemIndex(), -1);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(DS->State(), dsInsert);
  DS->Post();
  EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0].c_str());
  ASSERT_EQ(DS->StoredCount(), 1);
  EXPECT_EQ(DS->StoredValue(0, "NameID"), Variant(1));
}

}  // namespace

namespace {

// A click on an entry whose key's handler closes the form: the list that
// took the click goes with the form.
TEST_F(ReviewDBGridLookupDrop, AClickedChoiceWhoseHandlerFreesTheForm) {
  for (bool ByClick : {true, false}) {
    SCOPED_TRACE(ByClick ? "a click" : "Alt+Down");
    TDBGrid* G = Make();
    DS->FieldByName("NameID")->SetOnChange([this](TField*) {
      delete F;
      F = nullptr;
    });
    ASSERT_TRUE(Drop(G));
    if (ByClick) {
      const TRect L = E->ListRect();
      SimulateClick(TPoint(L.Left + 5, L.Top + 1 + 2 * 16 + 4));
      Pump();
    } else {
      Key(VK_DOWN);
      Key(VK_DOWN);
      Key(VK_DOWN, false, false, true);
    }
    EXPECT_EQ(F, nullptr);
    EXPECT_EQ(DS->FieldByName("NameID")->AsInteger(), 3);
    DS->Post();
    EXPECT_EQ(DS->StoredValue(0, "NameID"), Variant(3));
    FreeData();
  }
}

}  // namespace
