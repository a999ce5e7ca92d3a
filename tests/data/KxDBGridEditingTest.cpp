// Editing in the data grid, typed and clicked the way a user does it:
// per-field controls and the keys that leave them, Enter and Down at the
// end of the data, check-box cells, pick lists, the lookup search, memo
// hints and the column sizing zone.
#include "GridTestSupport.h"
#include "db/DBCtrls.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridEditingTest : public GridFixture<> {
 protected:
  // A data-aware edit named EdName, placed by the grid over the NAME cell.
  TKxDBGridControl* PlaceNameEdit() {
    Ed = new TDBEdit(F);
    Ed->SetName("EdName");
    Ed->SetParent(F);
    Ed->SetBounds(0, 350, 200, 22);
    Ed->SetDataSource(Source.get());
    Ed->SetDataField("NAME");
    TKxDBGridControl* Item = G->EditControls()->Add();
    Item->ControlName = "EdName";
    Item->FieldName = "NAME";
    ShowFocused();
    ShowNameEdit();
    return Item;
  }
  void ShowNameEdit() {
    G->SetSelectedField(DS->FieldByName("NAME"));
    G->ShowEditor();
    Pump();
    ASSERT_EQ(G->CurrentControl(), Ed);
    ASSERT_TRUE(Ed->Focused());
  }
  void Press(Integer VK) {
    SimulateKeyPress(VK);
    Pump();
  }
  TInplaceEdit* Editor() {
    for (Integer I = 0; I < G->ControlCount(); ++I)
      if (auto* E = dynamic_cast<TInplaceEdit*>(G->Controls(I))) return E;
    return nullptr;
  }
  String NameAt(Integer RecNo) {
    DS->SetRecNoValue(RecNo);
    return DS->FieldByName("NAME")->AsString();
  }
  TDBEdit* Ed = nullptr;
};

// --- Per-field controls --------------------------------------------------------

TEST_F(KxDBGridEditingTest, EscapeAfterTheDatasetMovedLeavesTheOtherRecordAlone) {
  Fill(3);
  PlaceNameEdit();
  // The dataset moves while the control stays placed (a navigator click).
  DS->Next();
  Pump();
  ASSERT_EQ(G->CurrentControl(), Ed);
  Press(VK_ESCAPE);
  EXPECT_EQ(G->CurrentControl(), nullptr);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P2");
  EXPECT_EQ(NameAt(1), "P1");
}

TEST_F(KxDBGridEditingTest, KeysThatLeaveAPlacedControl) {
  struct Case {
    const char* Name;
    bool LeaveOnEnter, LeaveOnUpDown, PostOnEnter;
    Integer VK;
    bool Closed;
    TDataSetState State;  // after the key
    Integer RecNo;
    Integer ColStep;  // columns the grid moved
  };
  const Case Cases[] = {
      {"plain Enter stays", false, false, false, VK_RETURN, false, dsEdit, 1, 0},
      {"LeaveOnEnterKey", true, false, false, VK_RETURN, true, dsEdit, 1, 0},
      {"PostOnEnterKey", false, false, true, VK_RETURN, true, dsBrowse, 1, 0},
      {"Down without LeaveOnUpDownKey stays", false, false, false, VK_DOWN, false, dsEdit, 1, 0},
      {"LeaveOnUpDownKey posts and moves", false, true, false, VK_DOWN, true, dsBrowse, 2, 0},
      // Tab reaches the control only when its item claims it.
      {"Tab moves to the next column", false, true, false, VK_TAB, true, dsEdit, 1, 1},
  };
  bool First = true;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!First) {
      TearDown();
      SetUp();
    }
    First = false;
    Fill(3);
    TKxDBGridControl* Item = PlaceNameEdit();
    Item->LeaveOnEnterKey = C.LeaveOnEnter;
    Item->LeaveOnUpDownKey = C.LeaveOnUpDown;
    G->PostOnEnterKey = C.PostOnEnter;
    const Integer Col = G->Col();
    SimulateText("x");
    Pump();
    Press(C.VK);
    EXPECT_EQ(G->CurrentControl() == nullptr, C.Closed);
    EXPECT_EQ(DS->State(), C.State);
    EXPECT_EQ(DS->RecNo(), C.RecNo);
    if (C.Closed) {
      EXPECT_EQ(G->Col(), Col + C.ColStep);
    }
  }
}

TEST_F(KxDBGridEditingTest, KeyPreviewAndOnKeyPressSeeKeysBeforeTheGrid) {
  Fill(3);
  TKxDBGridControl* Item = PlaceNameEdit();
  Item->LeaveOnEnterKey = true;
  // The form swallows Escape: the control stays and nothing is restored.
  F->SetKeyPreview(true);
  Integer FormSaw = 0;
  F->OnKeyPress = [&](TObject*, char32_t& K) {
    ++FormSaw;
    if (K == '\x1b') K = 0;
  };
  Press(VK_ESCAPE);
  EXPECT_EQ(FormSaw, 1);
  EXPECT_EQ(G->CurrentControl(), Ed);
  // The control's own handler turns Enter into nothing: it stays too.
  F->SetKeyPreview(false);
  Integer EdSaw = 0;
  Ed->OnKeyPress = [&](TObject*, char32_t& K) {
    ++EdSaw;
    if (K == '\r') K = 0;
  };
  Press(VK_RETURN);
  EXPECT_EQ(EdSaw, 1);
  EXPECT_EQ(G->CurrentControl(), Ed);
  // A key the handler turns into another reaches the control once, as that key.
  Ed->OnKeyPress = [&](TObject*, char32_t& K) {
    ++EdSaw;
    if (K == '\x1b') K = 'q';
  };
  EdSaw = 0;
  Press(VK_ESCAPE);
  EXPECT_EQ(EdSaw, 1);
  EXPECT_EQ(G->CurrentControl(), Ed);
  EXPECT_EQ(Ed->GetText(), "q");
  // ... or into a character of several bytes, typed whole.
  Ed->OnKeyPress = [&](TObject*, char32_t& K) {
    ++EdSaw;
    if (K == '\x1b') K = U'Ω';
  };
  EdSaw = 0;
  Press(VK_ESCAPE);
  EXPECT_EQ(EdSaw, 1);
  EXPECT_EQ(G->CurrentControl(), Ed);
  EXPECT_EQ(Ed->GetText(), "qΩ");
  Ed->OnKeyPress = [&](TObject*, char32_t&) { ++EdSaw; };
  // Escape the handlers let through is seen once and closes the control.
  SimulateText("zz");
  Pump();
  EdSaw = 0;
  Press(VK_ESCAPE);
  EXPECT_EQ(EdSaw, 1);
  EXPECT_EQ(G->CurrentControl(), nullptr);
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P1");
}

// --- The end of the data, Enter ----------------------------------------------

TEST_F(KxDBGridEditingTest, DownOnTheLastRecordAppendsOnlyWithAutoAppend) {
  Fill(3);
  ShowFocused();
  DS->Last();
  Pump();
  G->AutoAppend = false;
  const Integer Beeps = BeepCount();
  Press(VK_DOWN);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecNo(), 3);
  EXPECT_EQ(BeepCount(), Beeps + 1);
  G->AutoAppend = true;
  Press(VK_DOWN);
  EXPECT_EQ(DS->State(), dsInsert);
  // Nothing typed: moving back drops the empty record.
  Press(VK_UP);
  EXPECT_EQ(DS->RecordCount(), 3);
  // A read-only grid never appends.
  DS->Last();
  G->SetReadOnly(true);
  Press(VK_DOWN);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecordCount(), 3);
}

TEST_F(KxDBGridEditingTest, EnterPostsOnlyWithPostOnEnterKey) {
  Fill(3);
  ShowFocused();
  G->SetSelectedField(DS->FieldByName("CITY"));
  for (bool Post : {false, true}) {
    SCOPED_TRACE(Post ? "PostOnEnterKey" : "without");
    G->PostOnEnterKey = Post;
    G->ShowEditor();
    Pump();
    ASSERT_NE(Editor(), nullptr);
    Editor()->SelectAll();
    SimulateText(Post ? "Lyon" : "Nice");
    Pump();
    ASSERT_EQ(DS->State(), dsEdit);
    Press(VK_RETURN);
    EXPECT_EQ(DS->State(), Post ? dsBrowse : dsEdit);
    DS->Cancel();
  }
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Lyon");
  EXPECT_EQ(DS->RecNo(), 1);
}

// --- Check boxes, pick lists, lookups ------------------------------------------

TEST_F(KxDBGridEditingTest, IntegerCheckBoxesToggleBetweenZeroAndOne) {
  Fill(1);
  G->OnCheckIfBooleanField = [](TKxDBGrid*, TField* Fld, String&, String&) { return Fld->FieldName() == "QTY"; };
  ShowFocused();
  TField* Qty = DS->FieldByName("QTY");
  G->SetSelectedField(Qty);
  Pump();
  for (Integer Before : {2, -7, 0, 1}) {
    SCOPED_TRACE(Before);
    DS->Edit();
    Qty->SetAsInteger(Before);
    SimulateText(" ");
    Pump();
    EXPECT_EQ(Qty->AsInteger(), Before == 0 ? 1 : 0);
    EXPECT_EQ(G->GetImageIndex(Qty), Before == 0 ? TKxDBGrid::giChecked : TKxDBGrid::giUnchecked);
  }
}

TEST_F(KxDBGridEditingTest, PickListCompletionKeepsTheTextAfterTheCaret) {
  Fill(1);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  TColumn* City = G->Columns()->Items(ColOf("CITY") - 1);
  City->PickList()->Add("Berlin");
  City->PickList()->Add("Bexyzholm");
  G->SetSelectedField(DS->FieldByName("CITY"));
  G->ShowEditor();
  Pump();
  TInplaceEdit* E = Editor();
  ASSERT_NE(E, nullptr);
  struct Case {
    const char* Text;
    Integer SelStart, SelLength;
    const char* Shown;
    Integer ShownSelStart;
  };
  const Case Cases[] = {
      {"Bxyz", 1, 0, "Bexyzholm", 5},  // "e" typed at the caret reads "Bexyz"
      {"Bxyz", 1, 3, "Berlin", 2},     // typed over the selection it reads "Be"
      {"Bqq", 1, 0, "Beqq", 2},        // no item starts with "Beqq": typed as usual
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text + String(" at ") + IntToStr(C.SelStart));
    E->SetText(C.Text);
    E->SetSelStart(C.SelStart);
    E->SetSelLength(C.SelLength);
    SimulateText("e");
    Pump();
    EXPECT_EQ(E->GetText(), C.Shown);
    EXPECT_EQ(E->GetSelStart(), C.ShownSelStart);
  }
}

TEST_F(KxDBGridEditingTest, LookupSearchWritesEveryKeyField) {
  TKxMemoryData Branches(nullptr);
  Branches.FieldDefs()->Add("CTRY", ftString, 2);
  Branches.FieldDefs()->Add("NO", ftInteger);
  Branches.FieldDefs()->Add("TITLE", ftString, 20);
  Branches.Open();
  Branches.AppendRecord({"NO", 1, "Oslo main"});
  Branches.AppendRecord({"IT", 4, "Rome south"});
  Branches.First();
  DS->FieldDefs()->Add("CTRY", ftString, 2);
  DS->FieldDefs()->Add("NO", ftInteger);
  TField* Look = AddLookup("BRANCH", "CTRY;NO", &Branches, "TITLE");
  DS->AppendRecord({1, "P1", "Oslo", true, "Y", 1, 1.0, "n", Null(), "NO", 1});
  ShowFocused();
  G->SetSelectedField(Look);
  G->ShowEditor();
  Pump();
  ASSERT_NE(Editor(), nullptr);
  SimulateText("r");
  Pump();
  EXPECT_EQ(Editor()->GetText(), "Rome south");
  EXPECT_EQ(DS->FieldByName("CTRY")->AsString(), "IT");
  EXPECT_EQ(DS->FieldByName("NO")->AsInteger(), 4);
}

// --- Hints, sizing ----------------------------------------------------------------

TEST_F(KxDBGridEditingTest, MemoHintShowsTheHoveredRow) {
  Fill(3);
  ShowFocused();
  G->ShowCellHint = true;
  G->Columns()->Items(ColOf("NOTE") - 1)->SetWidth(12);
  G->SetLeftCol(ColOf("NOTE"));
  for (Integer Row : {1, 3}) {
    THintInfo Info;
    Info.HintControl = G;
    TRect R = G->CellRect(ColOf("NOTE"), Row);
    Info.CursorPos = TPoint(R.Left + 3, R.Top + 3);
    G->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    EXPECT_EQ(Info.HintStr, "note " + IntToStr(Row));
  }
  EXPECT_EQ(DS->RecNo(), 1);
}

TEST_F(KxDBGridEditingTest, ColumnsSizeFromFivePixelsInsideATitleBorder) {
  Fill(2);
  ShowFocused();
  const Integer NameCol = ColOf("NAME");
  auto Drag = [&](TPoint From, Integer DX) {
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint(From.X + DX, From.Y));
    SimulateMouseUp(TPoint(From.X + DX, From.Y));
    Pump();
  };
  auto Screen = [&](Integer X, Integer Y) { return G->ClientToScreen(TPoint(X, Y)); };
  TColumn* Name = G->Columns()->Items(NameCol - 1);
  TColumn* Id = G->Columns()->Items(NameCol - 2);
  const Integer W = Name->Width(), IdW = Id->Width();
  TRect R = G->CellRect(NameCol, 0);
  Drag(Screen(R.Right - 4, R.Top + 4), 30);  // inside the right border: NAME
  EXPECT_EQ(Name->Width(), W + 30);
  R = G->CellRect(NameCol, 0);
  Drag(Screen(R.Left + 4, R.Top + 4), 20);  // inside the left border: the one before
  EXPECT_EQ(Id->Width(), IdW + 20);
  EXPECT_EQ(Name->Width(), W + 30);
  // The indicator cannot be sized from the first column's left edge.
  const Integer Indicator = G->ColWidths(0);
  R = G->CellRect(NameCol - 1, 0);
  Drag(Screen(R.Left + 2, R.Top + 4), 25);
  EXPECT_EQ(G->ColWidths(0), Indicator);
  EXPECT_EQ(Id->Width(), IdW + 20);
}

TEST_F(KxDBGridEditingTest, FixedColumnsStayInViewAndOutOfReach) {
  Fill(3);
  G->SetFixedCols(2);  // kept until the link is active
  ShowFocused();
  EXPECT_EQ(G->FixedCols(), 3) << "indicator and two data columns";
  G->SetLeftCol(G->ColCount() - 1);
  EXPECT_GT(G->CellRect(1, 1).Width(), 0) << "ID stays in view";
  EXPECT_GT(G->CellRect(2, 1).Width(), 0) << "NAME stays in view";
  G->SetCol(3);
  Key(VK_LEFT);
  EXPECT_EQ(G->Col(), 3) << "the cursor does not enter the fixed columns";
  // A click on a fixed data column moves the dataset to its row.
  Click(1, 3);
  EXPECT_EQ(DS->RecNo(), 3);
  EXPECT_GE(G->Col(), 3);
  // At most all columns but one; none at all when set back.
  G->SetFixedCols(50);
  EXPECT_EQ(G->GetFixedCols(), 50);
  EXPECT_EQ(G->FixedCols(), G->ColCount() - 1);
  G->SetFixedCols(0);
  EXPECT_EQ(G->FixedCols(), 1);
}

}  // namespace

