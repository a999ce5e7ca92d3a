// The data grid over a dataset, driven by simulated input: the grid and the
// dataset following each other, editing through the dataset, multi-select,
// columns and their defaults, column layouts in streams and form files.
#include "GridsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBGrids.h"
#include "vcl/Dialogs.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class DBGridsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    DS = std::make_unique<TTestDataSet>();
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    DS->FieldDefs()->Add("Amount", ftFloat);
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    G = new TDBGrid(F);
    G->SetName("Grid");
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 400, 200);
  }
  void TearDown() override {
    delete F;
    Source.reset();
    DS.reset();
    ClearDialogAnswers();
    ControlsFixture::TearDown();
  }
  void Fill(Integer N) {
    DS->Open();
    DS->DisableControls();
    for (Integer I = 1; I <= N; ++I) DS->AppendRecord({I, "N" + IntToStr(I), I * 1.5});
    DS->EnableControls();
    DS->First();
  }
  void ShowFocused() {
    G->SetDataSource(Source.get());
    F->Show();
    G->SetFocus();
    Pump();
  }
  TPoint CellPoint(Integer C, Integer R) { return ctltest::CellPoint(G, C, R); }
  void Click(Integer C, Integer R, bool Shift = false, bool Ctrl = false) { ClickWith(CellPoint(C, R), Shift, Ctrl); }
  std::unique_ptr<TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  TDBGrid* G = nullptr;
};

TEST_F(DBGridsTest, DefaultColumnsFollowTheVisibleFields) {
  Fill(3);
  DS->FieldByName("Amount")->SetVisible(false);
  ShowFocused();
  ASSERT_EQ(G->Columns()->Count(), 2);
  EXPECT_EQ(G->Columns()->State(), csDefault);
  EXPECT_EQ(G->Columns()->Items(1)->Title()->Caption(), "Name");
  EXPECT_EQ(G->ColCount(), 3);  // indicator + 2
  EXPECT_EQ(G->FieldCount(), 2);
  EXPECT_EQ(G->Fields(1), DS->FieldByName("Name"));
  EXPECT_TRUE(G->ValidFieldIndex(DS->FieldByName("ID")->Index()));
  EXPECT_FALSE(G->ValidFieldIndex(DS->FieldByName("Amount")->Index()));
  EXPECT_EQ(G->SelectedField(), DS->FieldByName("ID"));
  // The layout follows the dataset's fields.
  DS->FieldByName("Amount")->SetVisible(true);
  Pump();
  EXPECT_EQ(G->Columns()->Count(), 3);
  // Without titles and indicator the grid has no fixed cells.
  G->SetOptions(G->Options() - TDBGridOptions{dgTitles, dgIndicator});
  EXPECT_EQ(G->FixedCols(), 0);
  EXPECT_EQ(G->FixedRows(), 0);
  EXPECT_EQ(G->ColCount(), 3);
  G->SetSelectedField(DS->FieldByName("Amount"));
  EXPECT_EQ(G->SelectedIndex(), 2);
  EXPECT_EQ(G->Col(), 2);
}

TEST_F(DBGridsTest, GridAndDatasetFollowEachOther) {
  Fill(100);
  ShowFocused();
  Integer Rows = G->DataLink()->BufferCount();
  EXPECT_GE(Rows, 8);
  EXPECT_EQ(G->RowCount(), 1 + Rows);
  EXPECT_EQ(G->Row(), 1);
  // Keys move the dataset.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(DS->RecNo(), 3);
  EXPECT_EQ(G->Row(), 3);
  Key(VK_NEXT);
  EXPECT_EQ(DS->RecNo(), 3 + G->VisibleRowCount());
  Key(VK_END, false, true);
  EXPECT_TRUE(DS->Eof());
  EXPECT_EQ(DS->RecNo(), 100);
  EXPECT_EQ(G->Row(), G->RowCount() - 1);
  Key(VK_HOME, false, true);
  EXPECT_EQ(DS->RecNo(), 1);
  SimulateMouseWheel(CellPoint(2, 2), -WHEEL_DELTA);  // a notch down: the next record
  Pump();
  EXPECT_EQ(DS->RecNo(), 2);
  SimulateMouseWheel(CellPoint(2, 2), WHEEL_DELTA);
  Pump();
  EXPECT_EQ(DS->RecNo(), 1);
  // A click moves the dataset to the record of the row.
  Click(2, 4);
  EXPECT_EQ(DS->RecNo(), 4);
  EXPECT_EQ(G->Col(), 2);
  EXPECT_EQ(G->SelectedField(), DS->FieldByName("Name"));
  // The dataset moves the grid.
  DS->MoveBy(50);
  Pump();
  EXPECT_EQ(G->Row(), 1 + G->DataLink()->ActiveRecord());
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 54);
  // The scroll bar shows where the record is, and pages the dataset.
  TScrollInfo SI;
  SI.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(G->Handle(), SB_VERT, SI));
  EXPECT_EQ(SI.nPos, 53);
  EXPECT_EQ(SI.nMax, 99);
  SendMessage(G->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(DS->RecNo(), 100);
  SendMessage(G->Handle(), WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 9), 0);
  EXPECT_EQ(DS->RecNo(), 10);
}

TEST_F(DBGridsTest, EditingGoesThroughTheDataset) {
  Fill(3);
  ShowFocused();
  Key(VK_RIGHT);  // Name
  SimulateText("Zed");
  Pump();
  EXPECT_EQ(DS->State(), dsEdit);
  ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
  EXPECT_EQ(G->InplaceEditor()->GetEditText(), "Zed");
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("N1"));
  // Leaving the row posts.
  Key(VK_DOWN);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("Zed"));
  // Escape cancels the change.
  SimulateText("Bad");
  Pump();
  EXPECT_EQ(DS->State(), dsEdit);
  Key(VK_ESCAPE);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "N2");
  // Enter writes the cell; the record stays in edit until it is left.
  Key(VK_F2);
  Key(VK_END);
  SimulateText("x");
  Key(VK_RETURN);
  EXPECT_FALSE(G->EditorMode());
  EXPECT_EQ(DS->FieldByName("Name")->AsString(), "N2x");
  Key(VK_UP);
  EXPECT_EQ(DS->StoredValue(1, "Name"), Variant("N2x"));
  // A read-only column shows the editor but takes no typing.
  G->Columns()->Items(1)->SetReadOnly(true);
  Key(VK_F2);
  SimulateText("nope");
  Pump();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(G->InplaceEditor()->GetEditText(), "Zed");
  Key(VK_ESCAPE);
  // A bad value is refused by the field and nothing is stored.
  Key(VK_LEFT);  // ID
  SimulateText("q");
  Pump();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredValue(0, "ID"), Variant(1));
}

TEST_F(DBGridsTest, AppendInsertAndConfirmedDelete) {
  Fill(3);
  ShowFocused();
  Key(VK_END, false, true);
  Key(VK_DOWN);  // past the last record: a new one
  EXPECT_EQ(DS->State(), dsInsert);
  Key(VK_UP);  // left untouched: taken back
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 3);
  Key(VK_DOWN);
  SimulateText("4");
  Key(VK_TAB);  // the editor keeps Right for its caret; Tab leaves the cell
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  SimulateText("Four");
  Key(VK_UP);
  EXPECT_EQ(DS->StoredCount(), 4);
  EXPECT_EQ(DS->StoredValue(3, "Name"), Variant("Four"));
  Key(VK_INSERT);
  EXPECT_EQ(DS->State(), dsInsert);
  Key(VK_ESCAPE);
  EXPECT_EQ(DS->StoredCount(), 4);
  // Ctrl+Delete asks first; Cancel keeps the record.
  QueueMessageAnswer(mrCancel);
  Key(VK_DELETE, false, true);
  EXPECT_EQ(DS->StoredCount(), 4);
  QueueMessageAnswer(mrOk);
  Key(VK_DELETE, false, true);
  EXPECT_EQ(DS->StoredCount(), 3);
  EXPECT_EQ(PendingDialogAnswers(), 0);
  // A read-only grid neither appends nor deletes.
  G->SetReadOnly(true);
  Key(VK_END, false, true);
  Key(VK_DOWN);
  Key(VK_DELETE, false, true);
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 3);
}

TEST_F(DBGridsTest, LeavingTheGridCancelsAnUntouchedNewRecordAndLetsGoOfItsSource) {
  Fill(2);
  auto* Other = new TEdit(F);
  Other->SetParent(F);
  Other->SetBounds(0, 210, 100, 20);
  ShowFocused();
  Key(VK_INSERT);
  EXPECT_EQ(DS->State(), dsInsert);
  Other->SetFocus();
  Pump();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->StoredCount(), 2);
  Source.reset();
  EXPECT_EQ(G->DataSource(), nullptr);
  EXPECT_EQ(G->Columns()->Count(), 0);
  RenderControl(G);
}

TEST_F(DBGridsTest, ColumnPickListAndEditButton) {
  Fill(3);
  TColumn* C1 = G->Columns()->Add();
  C1->SetFieldName("ID");
  TColumn* C2 = G->Columns()->Add();
  C2->SetFieldName("Name");
  C2->PickList()->Add("Alpha");
  C2->PickList()->Add("Beta");
  TColumn* C3 = G->Columns()->Add();
  C3->SetFieldName("Amount");
  C3->SetButtonStyle(cbsEllipsis);
  Integer Clicks = 0;
  G->OnEditButtonClick = [&](TObject*) { ++Clicks; };
  ShowFocused();
  EXPECT_EQ(G->Columns()->State(), csCustomized);
  Key(VK_RIGHT);
  Key(VK_F2);
  auto* E = dynamic_cast<TInplaceEditList*>(G->InplaceEditor());
  ASSERT_TRUE(E && E->Visible());
  EXPECT_EQ(E->GetEditStyle(), esPickList);
  Key(VK_F4);
  ASSERT_TRUE(E->ListVisible());
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_RETURN);
  EXPECT_EQ(DS->State(), dsEdit);
  EXPECT_EQ(E->GetEditText(), "Beta");
  Key(VK_DOWN);
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("Beta"));
  Key(VK_RIGHT);
  Key(VK_F2);
  ASSERT_TRUE(E->Visible());
  EXPECT_EQ(E->GetEditStyle(), esEllipsis);
  TRect B = E->ButtonRect();
  SimulateClick(At(E, B.Left + 3, B.Top + 3));
  Pump();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(DBGridsTest, MultiSelectWithCtrlAndShift) {
  Fill(20);
  G->SetOptions(G->Options() + TDBGridOptions{dgMultiSelect});
  ShowFocused();
  TBookmarkList* Sel = G->SelectedRows();
  Click(1, 2);  // record 2
  EXPECT_EQ(Sel->Count(), 1);
  Click(1, 4, false, true);  // Ctrl: record 4 joins
  EXPECT_EQ(Sel->Count(), 2);
  Click(1, 2, false, true);  // Ctrl again: record 2 leaves
  EXPECT_EQ(Sel->Count(), 1);
  EXPECT_TRUE(Sel->CurrentRowSelected() == false);
  Click(1, 6, true);  // Shift: from the current record (2) to 6
  EXPECT_EQ(Sel->Count(), 5);
  Key(VK_DOWN, true);  // Shift+Down: 7 too
  EXPECT_EQ(Sel->Count(), 6);
  EXPECT_TRUE(Sel->CurrentRowSelected());
  // The list is sorted and searchable.
  for (Integer I = 1; I < Sel->Count(); ++I) EXPECT_LT(DS->CompareBookmarks(Sel->Items(I - 1), Sel->Items(I)), 0);
  DS->First();
  EXPECT_EQ(Sel->IndexOf(DS->GetBookmark()), -1);
  DS->MoveBy(3);
  Integer Index = -1;
  EXPECT_TRUE(Sel->Find(DS->GetBookmark(), Index));
  EXPECT_EQ(Index, 2);
  // Deleting the selected records (confirmed) empties the list.
  QueueMessageAnswer(mrOk);
  Key(VK_DELETE, false, true);
  EXPECT_EQ(DS->StoredCount(), 14);
  EXPECT_EQ(Sel->Count(), 0);
  // A plain move clears the selection; Refresh drops vanished records.
  Click(1, 3);
  Click(1, 5, false, true);
  EXPECT_EQ(Sel->Count(), 2);
  DS->Delete();
  EXPECT_TRUE(Sel->Refresh());
  EXPECT_EQ(Sel->Count(), 1);
  Key(VK_DOWN);
  EXPECT_EQ(Sel->Count(), 0);
}

TEST_F(DBGridsTest, ColumnsKeepDefaultsUntilSetAndRestoreThem) {
  Fill(2);
  ShowFocused();
  G->Columns()->RebuildColumns();
  EXPECT_EQ(G->Columns()->State(), csCustomized);
  TColumn* C = G->Columns()->Items(1);
  EXPECT_EQ(C->AssignedValues(), TColumnValues());
  EXPECT_EQ(C->GetColor(), G->GetColor());
  EXPECT_EQ(C->GetAlignment(), taLeftJustify);
  EXPECT_EQ(G->Columns()->Items(2)->GetAlignment(), taRightJustify);  // a number field
  EXPECT_EQ(C->Title()->GetColor(), G->GetFixedColor());
  G->SetColor(clAqua);
  EXPECT_EQ(C->GetColor(), clAqua);
  C->SetColor(clYellow);
  C->Title()->SetCaption("Who");
  C->Font()->SetSize(14);
  EXPECT_EQ(C->AssignedValues(), (TColumnValues{cvColor, cvTitleCaption, cvFont}));
  G->SetColor(clWhite);
  EXPECT_EQ(C->GetColor(), clYellow);
  G->Font()->SetSize(9);
  EXPECT_EQ(C->Font()->GetSize(), 14);
  C->RestoreDefaults();
  EXPECT_EQ(C->AssignedValues(), TColumnValues());
  EXPECT_EQ(C->GetColor(), clWhite);
  EXPECT_EQ(C->Title()->Caption(), "Name");
  EXPECT_EQ(C->Font()->GetSize(), 9);
  // Sizing a column by mouse makes its width its own.
  TRect T = G->CellRect(2, 0);
  SimulateMouseDown(At(G, T.Right + 1, 5));
  SimulateMouseUp(At(G, T.Right + 21, 5));
  Pump();
  EXPECT_EQ(C->GetWidth(), T.Width() + 20);
  EXPECT_TRUE(C->AssignedValues().Contains(cvWidth));
  // The indicator does not size.
  TRect I = G->CellRect(0, 0);
  SimulateMouseDown(At(G, I.Right, 5));
  SimulateMouseUp(At(G, I.Right + 30, 5));
  Pump();
  EXPECT_EQ(G->ColWidths(0), I.Width());
  // Moving a column by its title moves the TColumn.
  SimulateMouseDown(CellPoint(1, 0));
  SimulateMouseMove(CellPoint(3, 0));
  SimulateMouseUp(CellPoint(3, 0));
  Pump();
  EXPECT_EQ(G->Columns()->Items(2)->FieldName(), "ID");
  EXPECT_EQ(G->Fields(2), DS->FieldByName("ID"));
  // Back to default columns.
  G->Columns()->SetState(csDefault);
  EXPECT_EQ(G->Columns()->State(), csDefault);
  EXPECT_EQ(G->Columns()->Items(0)->FieldName(), "ID");
}

TEST_F(DBGridsTest, ColumnLayoutsGoThroughStreamsAndFormFiles) {
  Fill(2);
  ShowFocused();
  TColumn* C = G->Columns()->Add();
  C->SetFieldName("Name");
  C->SetWidth(77);
  C->Title()->SetCaption("Customer");
  C->PickList()->Add("x");
  G->Columns()->Add()->SetFieldName("ID");
  TMemoryStream S;
  G->Columns()->SaveToStream(&S);
  G->Columns()->Clear();
  G->Columns()->Add()->SetFieldName("Amount");
  // A broken stream raises and leaves the columns as they are.
  TMemoryStream Bad;
  Bad.Write("garbage!", 8);
  Bad.SetPosition(0);
  EXPECT_ANY_THROW(G->Columns()->LoadFromStream(&Bad));
  ASSERT_EQ(G->Columns()->Count(), 1);
  S.SetPosition(0);
  G->Columns()->LoadFromStream(&S);
  ASSERT_EQ(G->Columns()->Count(), 2);
  EXPECT_EQ(G->Columns()->Items(0)->GetWidth(), 77);
  EXPECT_EQ(G->Columns()->Items(0)->Title()->Caption(), "Customer");
  EXPECT_EQ(G->Columns()->Items(0)->PickList()->Text(), "x\n");
  EXPECT_EQ(G->Fields(1), DS->FieldByName("ID"));
  // The form file keeps customized columns, as text and back.
  TMemoryStream Form, Text;
  Form.WriteComponent(G);
  Form.SetPosition(0);
  ObjectBinaryToText(&Form, &Text);
  String Dfm(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  EXPECT_NE(Dfm.find("Columns = <"), String::npos) << Dfm;
  EXPECT_NE(Dfm.find("'Customer'"), String::npos) << Dfm;
  auto Owned = std::make_unique<TDBGrid>(nullptr);
  TDBGrid* Copy = Owned.get();
  Form.SetPosition(0);
  Form.ReadComponent(Copy);
  ASSERT_EQ(Copy->Columns()->Count(), 2);
  EXPECT_EQ(Copy->Columns()->State(), csCustomized);
  EXPECT_EQ(Copy->Columns()->Items(0)->FieldName(), "Name");
  EXPECT_EQ(Copy->Columns()->Items(0)->GetWidth(), 77);
  EXPECT_FALSE(Copy->Columns()->Items(1)->AssignedValues().Contains(cvWidth));
  // Default columns are not written.
  G->Columns()->SetState(csDefault);
  TMemoryStream Form2, Text2;
  Form2.WriteComponent(G);
  Form2.SetPosition(0);
  ObjectBinaryToText(&Form2, &Text2);
  String Dfm2(static_cast<const char*>(Text2.Memory()), size_t(Text2.Size()));
  EXPECT_EQ(Dfm2.find("Columns"), String::npos) << Dfm2;
}

TEST_F(DBGridsTest, PaintsTitlesIndicatorAndHighlight) {
  Fill(5);
  G->SetColor(clWhite);
  G->SetFixedColor(clYellow);
  ShowFocused();
  Click(2, 3);
  std::unique_ptr<TBitmap> Bmp = RenderControl(G);
  TCanvas* C = Bmp->Canvas();
  TRect Ind = G->CellRect(0, 3), Cur = G->CellRect(2, 3), Other = G->CellRect(1, 3), Title = G->CellRect(2, 0);
  // The indicator's arrow marks the current record.
  Integer CX = (Ind.Left + Ind.Right) / 2, CY = (Ind.Top + Ind.Bottom) / 2;
  EXPECT_EQ(C->GetPixel(CX - 1, CY), ColorToRGB(clWindowText));
  TRect Ind2 = G->CellRect(0, 2);  // another record: no mark
  EXPECT_EQ(C->GetPixel(CX - 1, (Ind2.Top + Ind2.Bottom) / 2), clYellow);
  // Editing shows in the indicator instead of the arrow.
  DS->Edit();
  Bmp = RenderControl(G);
  EXPECT_EQ(Bmp->Canvas()->GetPixel(CX - 2, CY), clYellow);
  EXPECT_EQ(Bmp->Canvas()->GetPixel(CX, CY), ColorToRGB(clWindowText));
  DS->Cancel();
  Bmp = RenderControl(G);
  C = Bmp->Canvas();
  // The current cell is highlighted while the grid has the focus; the rest of the row is not.
  EXPECT_EQ(C->GetPixel(Cur.Right - 2, Cur.Bottom - 2), ColorToRGB(clHighlight));
  EXPECT_EQ(C->GetPixel(Other.Right - 2, Other.Bottom - 2), clWhite);
  EXPECT_EQ(C->GetPixel(Title.Right - 2, Title.Bottom - 2), clYellow);
  // Rows below the last record stay empty.
  ASSERT_EQ(G->RowCount(), 6);
  TRect Last = G->CellRect(2, 5);
  EXPECT_EQ(C->GetPixel(Last.Left + 20, Last.Bottom + 10), clWhite);
  // Row select highlights the whole row.
  G->SetOptions(G->Options() + TDBGridOptions{dgRowSelect});
  Bmp = RenderControl(G);
  EXPECT_EQ(Bmp->Canvas()->GetPixel(Other.Right - 2, Other.Bottom - 2), ColorToRGB(clHighlight));
}

}  // namespace

namespace {

// Switching a shown grid to datasets of other shapes: the scroll bars come
// and go as rows fit or not, which resizes the grid while it resizes.
TEST_F(DBGridsTest, SwitchingDatasetsWhileShownSettlesTheScrollBars) {
  Fill(40);
  ShowFocused();
  for (Integer Rows : {1, 3, 40, 0, 7}) {
    TTestDataSet One;
    One.FieldDefs()->Add("Only", ftString, 10);
    One.Open();
    for (Integer I = 0; I < Rows; ++I) One.AppendRecord({"r" + IntToStr(I)});
    Source->SetDataSet(&One);
    Pump();
    EXPECT_EQ(G->Columns()->Count(), 1);
    Source->SetDataSet(DS.get());
    Pump();
  }
  EXPECT_EQ(G->Columns()->Count(), 3);
}

}  // namespace
