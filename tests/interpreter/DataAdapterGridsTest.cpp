// Scripts filling and reading string grids and data grids: cell rectangles
// as records, cells found from points through by-reference arguments,
// columns and fields of a data grid, and its list of selected rows.
#include <gtest/gtest.h>

#include "DataUnits.h"
#include "db/DBGrids.h"
#include "vcl/Grids.h"

namespace {
using namespace kx;
using namespace kxtest;

using ScriptGrids = TScriptFormTest;

// In the expected text, "a" and "c" are the ends of row 1, filled from L, and "z" is the cell
// written through Cols(2). The 65 is column 0's default width of 64 plus one grid line; R.Left :=
// 999 leaves it alone because R is a separate record. In "3:21", C began as a string and comes
// back as varInteger (3), then column 2 and row 1 follow. The final "12" is MouseCoord's column 1,
// row 2.
TEST_F(ScriptGrids, StringGridFilledAndReadByScript) {
  Form.reset(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 400, 300);
  TDataScript S;
  S.Give("Form", Form.get());
  EXPECT_EQ(S.Outcome(R"(var G: TStringGrid; R: TRect; C, W: Variant; L: TStringList; begin
    G := TStringGrid.Create(Form); G.Name := 'Grid'; G.Parent := Form; G.SetBounds(0, 0, 300, 200);
    G.ColCount := 3; G.RowCount := 3; G.Options := [goEditing, goFixedVertLine];
    L := TStringList.Create; L.Add('a'); L.Add('b'); L.Add('c');
    G.Rows(1) := L; L.Free;
    G.Cols(2).Strings[2] := 'z';
    R := G.CellRect(1, 1); R.Left := 999;
    C := 'col'; W := 'row';
    G.MouseToCell(G.CellRect(2, 1).Left + 2, G.CellRect(2, 1).Top + 2, C, W);
    Result := G.Cols(0).Strings[1] + G.Rows(1).Strings[2] + G.Cols(2).Strings[2] + ','
      + IntToStr(G.CellRect(1, 1).Left) + ',' + IntToStr(VarType(C)) + ':' + IntToStr(C) + IntToStr(W) + ','
      + IntToStr(G.MouseCoord(G.CellRect(1, 2).Left + 1, G.CellRect(1, 2).Top + 1).X)
      + IntToStr(G.MouseCoord(G.CellRect(1, 2).Left + 1, G.CellRect(1, 2).Top + 1).Y);
  end)"),
            "acz,65,3:21,12");
  auto* G = static_cast<TStringGrid*>(Form->FindComponent("Grid"));
  ASSERT_TRUE(G);
  // GetCells takes the column first, then the row; "b" is the middle item of the list assigned to
  // row 1.
  EXPECT_EQ(G->GetCells(1, 1), "b");
  EXPECT_TRUE(G->GetOptions().Contains(goEditing));
  // A rectangle that is no record, and a cell column list read as an indexed property.
  EXPECT_EQ(S.Outcome("begin TStringGrid(Form.FindComponent('Grid')).Cols[0]; end").substr(0, 5), "error");
  // Only the first nine characters are compared, which pins the error code and leaves the message
  // wording free.
  EXPECT_EQ(S.Outcome("var E: TInplaceEdit; begin E := TInplaceEdit.Create(nil); E.Move(5); end").substr(0, 9),
            "error 109");
}

TEST_F(ScriptGrids, DataGridColumnsFieldsAndSelectedRows) {
  Form.reset(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 500, 300);
  // The form owns the dataset and the data source, so the test frees neither. The dataset arrives
  // with five records, standing on the first.
  TKxMemoryData* D = PeopleData(Form.get());
  auto* Src = new TDataSource(Form.get());
  Src->SetDataSet(D);
  TDataScript S;
  S.Give("Form", Form.get());
  S.Give("Src", Src);
  S.Give("Data", D);
  // Before a column is added the grid shows both dataset fields, hence "Name2TF"; afterwards Count
  // is 1 and index 0 selects Name, not ID. AssignedValues prints its set as an integer: bits 1 and
  // 6, for the width and the title caption, give 66. Records 1 and 3 get selected, and L.Delete
  // removes them from the dataset too, so the list ends at 0 and RecordCount at 3.
  EXPECT_EQ(S.RunBody(R"(var G: TDBGrid; L: TBookmarkList; I: Variant; C: TColumn;
  begin
    G := TDBGrid.Create(Form); G.Name := 'DataGrid'; G.Parent := Form; G.SetBounds(0, 0, 400, 200);
    G.DataSource := Src; G.Options := [dgTitles, dgIndicator, dgColLines, dgRowLines, dgMultiSelect];
    Result := G.Fields[1].FieldName + IntToStr(G.FieldCount) + B(G.ValidFieldIndex(1)) + B(G.ValidFieldIndex(7));
    C := G.Columns.Add; C.FieldName := 'Name'; C.Title.Caption := 'Who'; C.Width := 90; C.DropDownRows := 3;
    Result := Result + ',' + G.Columns[0].FieldName + G.Columns.Items[0].Title.Caption + IntToStr(G.Columns.Count)
      + IntToStr(C.AssignedValues) + IntToStr(G.Columns.State) + IntToStr(C.DropDownRows);
    G.SelectedIndex := 0; Result := Result + ',' + G.SelectedField.FieldName;
    L := TBookmarkList.Create(G);
    L.CurrentRowSelected := True; Data.Next; Data.Next; L.CurrentRowSelected := True;
    Result := Result + ',' + IntToStr(L.Count) + B(L.Find(L[1], I)) + IntToStr(VarType(I)) + IntToStr(I)
      + IntToStr(L.IndexOf(L.Items[0]));
    L.Delete; Result := Result + IntToStr(L.Count) + IntToStr(Data.RecordCount);
  end)"),
            "Name2TF,NameWho1" + IntToStr((1 << 1) | (1 << 6)) + "13,Name,2T31" + "003");
}

// The selected-rows list goes with its grid; a script still holding it
// gets the interpreter's error for a freed object.
TEST_F(ScriptGrids, BookmarkListFreedWithItsGrid) {
  Form.reset(CreateNewForm<TForm>(nullptr));
  TDataScript S;
  S.Give("Form", Form.get());
  // The first Count succeeds, but RunBody returns only the error text once the second one raises,
  // so the partial Result is dropped.
  EXPECT_EQ(S.RunBody(R"(var G: TDBGrid; L: TBookmarkList;
  begin G := TDBGrid.Create(Form); L := TBookmarkList.Create(G); Result := IntToStr(L.Count); G.Free;
    Result := Result + IntToStr(L.Count); end)").substr(0, 10),
            "error 112:");
  // Freeing the grid also took it off its owner's component list, so the form will not free it
  // again.
  EXPECT_EQ(Form->ComponentCount(), 0);
}

}  // namespace
