// Where the data grid's cursor goes, met the way a user meets it: typed Tab,
// Home and Ctrl+Left past fixed data columns, a column border dragged in the
// title row, the row set from code, and keys that leave a multi-selection
// behind.
#include "GridTestSupport.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

class KxDBGridCursorTest : public GridFixture<> {
 protected:
  // ID (raw column 1) fixed; NAME (2) is the first column that scrolls.
  void ShowWithFixedId(Integer Records = 3) {
    Fill(Records);
    G->SetFixedCols(1);
    ShowFocused();
    ASSERT_EQ(G->FixedCols(), 2);
  }
  void Hide(const String& FieldName) { G->Columns()->Items(ColOf(FieldName) - 1)->SetVisible(false); }
  Integer Last() { return G->ColCount() - 1; }
};

TEST_F(KxDBGridCursorTest, TabNeverStopsOnAFixedColumn) {
  ShowWithFixedId();
  // Once round a record and on into the next: every stop is a scrolled column.
  G->SetCol(ColOf("NAME"));
  for (Integer I = ColOf("NAME"); I < Last(); ++I) {
    Key(VK_TAB);
    EXPECT_GE(G->Col(), ColOf("NAME"));
  }
  ASSERT_EQ(G->Col(), Last());
  Key(VK_TAB);
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_EQ(G->Col(), ColOf("NAME"));
  Key(VK_TAB, /*Shift=*/true);
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_EQ(G->Col(), Last());
  // With the first scrolled column hidden the wrap lands on the next one.
  Hide("NAME");
  Key(VK_TAB);
  EXPECT_EQ(DS->RecNo(), 2);
  EXPECT_EQ(G->Col(), ColOf("CITY"));
  Key(VK_TAB, /*Shift=*/true);
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_EQ(G->Col(), Last());
}

TEST_F(KxDBGridCursorTest, HomeCtrlLeftAndLeftStopAtTheFirstScrolledColumn) {
  struct Case {
    const char* Name;
    Integer VK;
    bool Ctrl;
    const char* Hidden;  // a column hidden first ("" for none)
    const char* From;
    const char* To;
  } const Cases[] = {
      {"Home", VK_HOME, false, "", "QTY", "NAME"},
      {"Home over a hidden column", VK_HOME, false, "NAME", "QTY", "CITY"},
      {"Ctrl+Left", VK_LEFT, true, "", "QTY", "NAME"},
      {"Ctrl+Left over a hidden column", VK_LEFT, true, "NAME", "QTY", "CITY"},
      {"Ctrl+Left on the first scrolled column", VK_LEFT, true, "", "NAME", "NAME"},
      {"Left on the first scrolled column", VK_LEFT, false, "", "NAME", "NAME"},
      {"Left next to a hidden first column", VK_LEFT, false, "NAME", "CITY", "CITY"},
  };
  ShowWithFixedId();
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (Integer I = 0; I < G->Columns()->Count(); ++I) G->Columns()->Items(I)->SetVisible(true);
    if (*C.Hidden) Hide(C.Hidden);
    G->SetCol(ColOf(C.From));
    ASSERT_EQ(G->Col(), ColOf(C.From));
    Key(C.VK, false, C.Ctrl);
    EXPECT_EQ(G->Col(), ColOf(C.To));
    EXPECT_EQ(DS->RecNo(), 1) << "the record stays";
  }
}

TEST_F(KxDBGridCursorTest, TheCursorLeavesColumnsThatBecomeFixedOrHidden) {
  Fill(2);
  ShowFocused();
  Hide("CITY");
  G->SetCol(ColOf("NAME"));
  // NAME becomes fixed; CITY, the next column, is hidden: ACTIVE takes the cursor.
  G->SetFixedCols(2);
  EXPECT_EQ(G->Col(), ColOf("ACTIVE"));
}

TEST_F(KxDBGridCursorTest, AFixedColumnSizedByMouseKeepsTheWidthLimits) {
  ShowWithFixedId();
  G->SetMinColumnWidth(40);
  G->SetMaxColumnWidth(150);
  std::vector<std::pair<Integer, Integer>> Resized;
  G->OnColumnResized = [&](TKxDBGrid*, Integer ACol, Integer W) { Resized.emplace_back(ACol, W); };
  TColumn* Id = G->Columns()->Items(0);
  auto DragIdBorder = [&](Integer DX) {
    const TRect R = G->CellRect(ColOf("ID"), 0);
    const TPoint From = G->ClientToScreen(TPoint(R.Right - 2, R.Top + 4));
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint(From.X + DX, From.Y));
    SimulateMouseUp(TPoint(From.X + DX, From.Y));
    Pump();
  };
  Id->SetWidth(60);
  DragIdBorder(15);
  EXPECT_EQ(Id->Width(), 75);
  EXPECT_EQ(G->ColWidths(ColOf("ID")), 75);
  DragIdBorder(-60);
  EXPECT_EQ(Id->Width(), 40) << "not below MinColumnWidth";
  DragIdBorder(200);
  EXPECT_EQ(Id->Width(), 150) << "not above MaxColumnWidth";
  ASSERT_EQ(Resized.size(), 3u);
  EXPECT_EQ(Resized[0], std::make_pair(0, 75));
  EXPECT_EQ(Resized[1], std::make_pair(0, 40));
  EXPECT_EQ(Resized[2], std::make_pair(0, 150));
  EXPECT_EQ(G->GridState(), gsNormal) << "the sizing has ended";
}

// Row counts title rows too; only rows that show a record can be set.
TEST_F(KxDBGridCursorTest, SettingTheRowMovesTheDatasetOrBeeps) {
  ShowWithFixedId(5);
  G->SetRow(3);
  EXPECT_EQ(DS->RecNo(), 3);
  EXPECT_EQ(G->Row(), 3);
  G->SetRow(1);
  EXPECT_EQ(DS->RecNo(), 1);
  const Integer Beeps = BeepCount();
  G->SetRow(40);
  EXPECT_EQ(DS->RecNo(), 1) << "no record shows in row 40";
  EXPECT_EQ(BeepCount(), Beeps + 1);
}

// Ctrl with the paging and jumping keys leaves a multi-selection behind.
TEST_F(KxDBGridCursorTest, CtrlMovesClearTheSelection) {
  ShowWithFixedId(6);
  G->SetMultiSelect(true);
  Integer Seen = 0;
  bool Swallow = false;
  G->OnKeyDown = [&](TObject*, Word& K, TShiftState) {
    if (K == VK_CONTROL) return;
    ++Seen;
    if (Swallow) K = 0;
  };
  for (Integer VK : {VK_NEXT, VK_PRIOR, VK_END, VK_HOME, VK_DOWN, VK_UP}) {
    SCOPED_TRACE(VK);
    G->SelectAll();
    ASSERT_EQ(G->SelCount(), 6);
    Seen = 0;
    Key(VK, false, true);
    EXPECT_EQ(G->SelCount(), 0);
    EXPECT_EQ(Seen, 1) << "OnKeyDown hears the key once";
  }
  // A handler that takes the key keeps the selection.
  Swallow = true;
  G->SelectAll();
  Key(VK_END, false, true);
  EXPECT_EQ(G->SelCount(), 6);
}

TEST_F(KxDBGridCursorTest, PlainMovesThatLeaveTheSelectionBehind) {
  ShowWithFixedId(6);
  G->SetMultiSelect(true);
  struct Case {
    const char* Name;
    Integer VK;
    bool Shift;
    const char* From;  // the column the cursor starts on
    Integer Left;      // selected rows afterwards
  } const Cases[] = {
      {"Page Down", VK_NEXT, false, "NAME", 0},
      {"Escape", VK_ESCAPE, false, "NAME", 0},
      {"Tab wrapping past the last column", VK_TAB, false, "DATA", 0},
      {"Shift+Tab wrapping past the first", VK_TAB, true, "NAME", 0},
      {"Tab within the row", VK_TAB, false, "NAME", 6},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    DS->SetRecNoValue(3);
    G->SetCol(ColOf(C.From));
    G->SelectAll();
    Key(C.VK, C.Shift);
    EXPECT_EQ(G->SelCount(), C.Left);
  }
}

}  // namespace
