// Column layouts of the data grid in an application storage, and the
// column dialog answered with the mouse and keyboard.
#include "GridTestSupport.h"
#include "KxAppIniStorage.h"
#include "KxDBGrid.utils.h"
#include "KxDBGridSelectColumnForm.h"
#include "KxFormPlacement.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

// A known two-column grid is written to storage, disturbed and read back, so a value that returns
// can only have come from the storage. The same grid serves the column dialog, which is driven
// from a modal hook: the hook runs inside ShowColumnsDialog, answers the form there, and the test
// checks the grid once the call returns. The storage belongs to the fixture and must outlive the
// grid and any placement that points at it.
class KxDBGridLayoutTest : public GridFixture<> {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    Storage = std::make_unique<TKxAppIniFileStorage>(nullptr);
    Storage->SetDefaultSection("Root");
  }
  void TearDown() override {
    // The hooks capture locals of the test body by reference, so none may stay installed after it
    // ends.
    Application->SetModalHook(nullptr);
    GridFixture::TearDown();
    Storage.reset();
  }
  // Persistent columns NAME (120) and CITY (hidden).
  void TwoColumns() {
    // Tests may call this repeatedly; the data is filled only the first time.
    if (!DS->Active()) {
      Fill(3);
      ShowFocused();
    }
    // Going through csDefault discards earlier moves and widths, so the columns are built afresh
    // from the fields.
    G->Columns()->SetState(csDefault);
    G->Columns()->SetState(csCustomized);
    // Fields in order: ID, NAME, CITY, ...
    G->Columns()->Delete(0);
    while (G->Columns()->Count() > 2) G->Columns()->Delete(2);
    // With ID deleted, NAME is item 0 and CITY item 1; everything behind them is gone.
    TColumn* N = G->Columns()->Items(0);
    N->SetWidth(120);
    TColumn* C = G->Columns()->Items(1);
    C->SetVisible(false);
  }
  TColumn* Col(Integer I) { return G->Columns()->Items(I); }
  std::unique_ptr<TKxAppIniFileStorage> Storage;
};

TEST_F(KxDBGridLayoutTest, ColumnLayoutIsWrittenAfterClearingTheSection) {
  TwoColumns();
  Storage->WriteString("Cols\\Stale", "x");
  G->SaveColumnsLayout(Storage.get(), "Cols");
  // An entry holds the column's index and width; a hidden column has -1 in place of the width.
  EXPECT_EQ(Storage->ReadString("Cols\\Grid1.NAME"), "0,120");
  EXPECT_EQ(Storage->ReadString("Cols\\Grid1.CITY"), "1,-1");
  // The default comes back because saving emptied the section first.
  EXPECT_EQ(Storage->ReadString("Cols\\Stale", "gone"), "gone");
  G->SaveColumnsLayout(nullptr, "Cols");  // no storage: nothing happens
}

TEST_F(KxDBGridLayoutTest, RestoringMovesSizesAndShowsColumns) {
  TwoColumns();
  struct Case {
    const char* Name;
    const char* City;
    const char* FirstField;
    Integer NameWidth;
    bool CityVisible;
  } Cases[] = {
      {"1,80", "0,50", "CITY", 80, true},    // swapped, sized, shown
      {"abc def", "", "NAME", 120, false},   // not numbers: index and width stay, visible
      {"", "1,-1", "NAME", 120, false},      // -1 hides
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The previous case may have swapped or shown columns, so each starts from the same pair.
    TwoColumns();
    Storage->DeleteSubTree("L");
    // An empty string in the table means no entry is written: CITY in the second case stays hidden
    // and NAME in the third keeps its 120.
    if (*C.Name) Storage->WriteString("L\\Grid1.NAME", C.Name);
    if (*C.City) Storage->WriteString("L\\Grid1.CITY", C.City);
    G->RestoreColumnsLayout(Storage.get(), "L");
    EXPECT_EQ(Col(0)->FieldName(), C.FirstField);
    // Restoring can reorder the columns, so they are found by field name.
    TColumn* Name = Col(0)->FieldName() == "NAME" ? Col(0) : Col(1);
    TColumn* City = Col(0)->FieldName() == "CITY" ? Col(0) : Col(1);
    EXPECT_EQ(Name->Width(), C.NameWidth);
    EXPECT_TRUE(Name->Visible());
    EXPECT_EQ(City->Visible(), C.CityVisible);
  }
}

TEST_F(KxDBGridLayoutTest, SaveAndLoadGoThroughThePlacementsStorage) {
  TwoColumns();
  auto* Placement = new TKxFormPlacement(F);
  Placement->SetAppStorage(Storage.get());
  Placement->SetAppStoragePath("Main");
  G->SetIniStorage(Placement);
  G->Save();
  Col(0)->SetWidth(33);
  Col(1)->SetVisible(true);
  G->Load();
  EXPECT_EQ(Col(0)->Width(), 120);
  EXPECT_FALSE(Col(1)->Visible());
  // Without persistent columns the dataset's field layout is kept.
  G->Columns()->SetState(csDefault);
  // Saved at 7 and then set to 30, the width can only return to 7 through Load.
  DS->FieldByName("CITY")->SetDisplayWidth(7);
  G->Save();
  DS->FieldByName("CITY")->SetDisplayWidth(30);
  G->Load();
  EXPECT_EQ(DS->FieldByName("CITY")->DisplayWidth(), 7);
  // The placement forgets a storage that goes away.
  delete Placement;
  EXPECT_EQ(G->GetIniStorage(), nullptr);
  // With no storage left, this call only has to return quietly.
  G->Save();
}

TEST_F(KxDBGridLayoutTest, ColumnDialogShowsAndHidesColumns) {
  TwoColumns();
  Col(1)->Title()->SetCaption("Town");
  G->SelectColumnsDialogStrings()->RealNamesOption = "Field names";
  Integer Shown = 0;
  // Check CITY, uncheck NAME, answer OK.
  Application->SetModalHook([&](TCustomForm* Form) {
    // A failed ASSERT leaves only this lambda, not the test; the count in Shown is checked outside
    // as well.
    auto* D = dynamic_cast<TfrmSelectColumn*>(Form);
    ASSERT_NE(D, nullptr);
    ++Shown;
    EXPECT_EQ(D->Caption(), "Select columns");
    ASSERT_EQ(D->clbList->Items()->Count(), 2);
    EXPECT_EQ(D->clbList->Items()->Strings(1), "Town");
    EXPECT_TRUE(D->cbWithFieldName->GetVisible()) << "a caption differs from its field name";
    D->cbWithFieldName->SetChecked(true);
    Pump();
    EXPECT_EQ(D->clbList->Items()->Strings(1), "Town [CITY]");
    EXPECT_TRUE(D->clbList->GetChecked(0));
    EXPECT_FALSE(D->clbList->GetChecked(1));
    // CITY is checked before NAME is unchecked, since at least one line must stay checked
    // throughout.
    D->clbList->ToggleClickCheck(1);
    D->clbList->ToggleClickCheck(0);
    SimulateClick(D->ButtonOK->ClientToScreen(TPoint(5, 5)));
  });
  G->ShowColumnsDialog();
  EXPECT_EQ(Shown, 1);
  EXPECT_FALSE(Col(0)->Visible());
  EXPECT_TRUE(Col(1)->Visible());

  // Unchecking the only checked line warns and checks it again.
  Application->SetModalHook([&](TCustomForm* Form) {
    auto* D = static_cast<TfrmSelectColumn*>(Form);
    D->clbList->SetItemIndex(1);
    // The answer is queued beforehand because the warning opens during the toggle itself.
    QueueMessageAnswer(mrOk);
    D->clbList->ToggleClickCheck(1);
    EXPECT_TRUE(D->clbList->GetChecked(1));
    ASSERT_FALSE(ShownDialogs().empty());
    EXPECT_EQ(ShownDialogs().back().Text, "At least one column must be visible!");
    // Changes followed by Escape leave the grid alone.
    D->clbList->ToggleClickCheck(0);
    SimulateKeyPress(VK_ESCAPE);
  });
  G->ShowColumnsDialog();
  EXPECT_FALSE(Col(0)->Visible());
  EXPECT_TRUE(Col(1)->Visible());
}

TEST_F(KxDBGridLayoutTest, ColumnDialogGrowsToItsLinesUpTo400Pixels) {
  Fill(1);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  while (G->Columns()->Count() < 40) G->Columns()->Add()->SetFieldName("ID");
  G->SelectColumn = scGrid;
  Integer Height = 0;
  Application->SetModalHook([&](TCustomForm* Form) {
    // The height is read while the dialog is open; 40 lines are enough to reach the limit exactly.
    Height = Form->GetClientHeight();
    static_cast<TfrmSelectColumn*>(Form)->SetModalResult(mrCancel);
  });
  G->ShowColumnsDialog();
  EXPECT_EQ(Height, 400);
}

TEST_F(KxDBGridLayoutTest, TitleArrowOpensTheDialogAndTheMenuGoesToTheTopLeftCell) {
  Fill(2);
  G->SetTitleArrow(true);
  ShowFocused();
  Integer Dialogs = 0, Menus = 0;
  Application->SetModalHook([&](TCustomForm* Form) {
    ++Dialogs;
    static_cast<TfrmSelectColumn*>(Form)->SetModalResult(mrCancel);
  });
  G->OnTitleArrowMenuEvent = [&](TObject*) { ++Menus; };
  Click(0, 0);
  EXPECT_EQ(Dialogs, 1);
  SimulateClick(CellPoint(0, 0), TSimButton::Right);
  Pump();
  EXPECT_EQ(Menus, 1);
  // The right click raised the menu event without opening the dialog a second time.
  EXPECT_EQ(Dialogs, 1);
}

TEST_F(KxDBGridLayoutTest, StoragesKeepTheColumnCollectionThroughItsEngine) {
  TwoColumns();
  Col(1)->SetVisible(true);
  Col(1)->SetWidth(45);
  Storage->WriteProperty("Layout\\Columns", G, "Columns", true);
  // One column is removed and the other resized, so reading must recreate an item as well as set
  // its properties.
  G->Columns()->Delete(1);
  Col(0)->SetWidth(10);
  Storage->ReadProperty("Layout\\Columns", G, "Columns", true, true);
  // Columns are fetched again by index, as the deleted CITY object no longer exists.
  ASSERT_EQ(G->Columns()->Count(), 2);
  EXPECT_EQ(Col(0)->FieldName(), "NAME");
  EXPECT_EQ(Col(0)->Width(), 120);
  EXPECT_EQ(Col(1)->FieldName(), "CITY");
  EXPECT_EQ(Col(1)->Width(), 45);
}

}  // namespace

