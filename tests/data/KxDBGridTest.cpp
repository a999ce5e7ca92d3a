// The library's data grid over a memory dataset, driven by simulated mouse
// and keyboard: title-button sorting, multi-select, check-box cells, pick
// lists, the lookup search, per-field controls, sizing, layout links and
// what the grid draws.
#include "GridTestSupport.h"
#include "KxDBGridConst.h"
#include "db/DBCtrls.h"

using namespace kx;
using namespace kxtest;
using namespace ctltest;

namespace {

// Puts the data grid through user actions and checks the result in the grid's state, in the
// dataset DS or in the painted pixels. Each test fills DS with Fill, makes the grid active with
// ShowFocused, then changes settings, sends input and compares. Index and field definitions are
// added before Fill. Pump runs the waiting messages, so it stands between an input or a move and
// the check that depends on it. ColOf counts the indicator column, whereas Columns()->Items and
// the event arguments start at the first data column, hence the many "ColOf(...) - 1".
class KxDBGridTest : public GridFixture<> {};

// --- Title buttons and sorting ----------------------------------------------

TEST_F(KxDBGridTest, TitleButtonsSortWithoutAnIndex) {
  Fill(5);
  G->SetTitleButtons(true);
  ShowFocused();
  // Records the clicks that reach the event; its size later shows whether a press counted as a
  // click.
  std::vector<std::pair<Integer, String>> Clicks;
  G->OnTitleBtnClick = [&](TObject*, Integer ACol, TField* Fld) { Clicks.emplace_back(ACol, Fld->FieldName()); };
  // No index is defined here, so a click changes the grid's marker and nothing else: up, down, up
  // on the same title. Moving to another title starts again at up.
  ClickTitle("NAME");
  EXPECT_EQ(G->GetSortedField(), "NAME");
  EXPECT_EQ(G->GetSortMarker(), smUp);
  ClickTitle("NAME");
  EXPECT_EQ(G->GetSortMarker(), smDown);
  ClickTitle("NAME");
  EXPECT_EQ(G->GetSortMarker(), smUp);
  ClickTitle("CITY");
  EXPECT_EQ(G->GetSortedField(), "CITY");
  EXPECT_EQ(G->GetSortMarker(), smUp);
  ASSERT_EQ(Clicks.size(), 4u);
  // The event reports the data column, one less than the grid column that ColOf gives.
  EXPECT_EQ(Clicks[3], std::make_pair(ColOf("CITY") - 1, String("CITY")));
  // The grid itself never reorders the data.
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);

  // Released outside the pressed title: no click.
  SimulateMouseDown(CellPoint(ColOf("NAME"), 0));
  Pump();
  SimulateMouseMove(CellPoint(ColOf("NAME"), 3));
  SimulateMouseUp(CellPoint(ColOf("NAME"), 3));
  Pump();
  EXPECT_EQ(Clicks.size(), 4u);
  EXPECT_EQ(G->GetSortedField(), "CITY");

  // A title the application disables beeps and does nothing.
  G->OnCheckButton = [&](TObject*, Integer, TField* Fld, bool& Enabled) { Enabled = Fld->FieldName() != "ID"; };
  // The counter is read beforehand and compared as a difference, so earlier beeps do not matter.
  const Integer Beeps = BeepCount();
  ClickTitle("ID");
  EXPECT_EQ(BeepCount(), Beeps + 1);
  EXPECT_EQ(Clicks.size(), 4u);
  // Without AutoSort only the event fires.
  G->AutoSort = false;
  ClickTitle("NAME");
  EXPECT_EQ(Clicks.size(), 5u);
  EXPECT_EQ(G->GetSortedField(), "CITY");
}

TEST_F(KxDBGridTest, TitleClickChoosesAnIndexThatLeadsWithTheField) {
  // Two decoys for a click on NAME: NICKNAME merely contains the word, and "CITY;NAME" has NAME in
  // second place. Matching by substring or by any position would pick the wrong index.
  DS->GetIndexDefs()->Add("ByNickName", "NICKNAME", TIndexOptions{});           // another field
  DS->GetIndexDefs()->Add("ByCityName", "CITY;NAME", TIndexOptions{ixDescending});  // orders by CITY
  DS->GetIndexDefs()->Add("ByNameAsc", "NAME", TIndexOptions{});
  DS->GetIndexDefs()->Add("ByNameDesc", "NAME;ID", TIndexOptions{ixDescending});
  Fill(6);
  G->SetTitleButtons(true);
  ShowFocused();
  ClickTitle("NAME");  // marker not up: the walk stops at the descending index
  EXPECT_EQ(DS->GetIndexName(), "ByNameDesc");
  EXPECT_EQ(G->GetSortMarker(), smUp);
  EXPECT_EQ(G->GetSortedField(), "NAME");
  // The descending order puts the last of the six names, P6, on top, which shows that the index
  // really orders the rows.
  DS->First();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P6") << "the rows follow NAME";
  // The marker is up now, so the ascending index is taken and the marker turns down. With indexes,
  // up goes with the descending order and down with the ascending one.
  ClickTitle("NAME");
  EXPECT_EQ(DS->GetIndexName(), "ByNameAsc");
  EXPECT_EQ(G->GetSortMarker(), smDown);
  // CITY leads ByCityName.
  ClickTitle("CITY");
  EXPECT_EQ(DS->GetIndexName(), "ByCityName");
  EXPECT_EQ(G->GetSortedField(), "CITY");
  // A field without an index falls back to the plain toggle.
  ClickTitle("QTY");
  // The dataset keeps the index from the CITY click; just the marker moves on to QTY.
  EXPECT_EQ(DS->GetIndexName(), "ByCityName");
  EXPECT_EQ(G->GetSortedField(), "QTY");
  EXPECT_EQ(G->GetSortMarker(), smUp);
}

TEST_F(KxDBGridTest, TitleDoubleClickGoesToItsOwnEvent) {
  Fill(3);
  ShowFocused();
  // Starts at -1 because 0 is a valid column number; an event that never came would otherwise look
  // like a double-click on the first column.
  Integer Dbl = -1, Plain = 0;
  G->OnTitleBtnDblClick = [&](TObject*, Integer ACol, TField*) { Dbl = ACol; };
  G->OnDblClick = [&](TObject*) { ++Plain; };
  // Row 0 is the title row, so this goes to the title event and leaves OnDblClick silent. The
  // second double-click lands on a data row and does the reverse.
  SimulateDblClick(CellPoint(ColOf("CITY"), 0));
  Pump();
  EXPECT_EQ(Dbl, ColOf("CITY") - 1);
  EXPECT_EQ(Plain, 0);
  SimulateDblClick(CellPoint(ColOf("CITY"), 2));
  Pump();
  EXPECT_EQ(Plain, 1);
}

// --- Selection ------------------------------------------------------------

TEST_F(KxDBGridTest, MultiSelectByMouseKeysAndCalls) {
  Fill(12);
  // The property and the dgMultiSelect option are one setting, so a change through the property
  // shows up in Options.
  G->SetMultiSelect(true);
  EXPECT_TRUE(G->Options().Contains(dgMultiSelect));
  ShowFocused();
  EXPECT_EQ(G->SelCount(), 0);
  G->SelectAll();
  EXPECT_EQ(G->SelCount(), 12);
  G->UnselectAll();
  EXPECT_EQ(G->SelCount(), 0);
  // Shift+Down three times from record 5 selects 5..8; Shift+Up takes 8 out.
  DS->SetRecNoValue(5);
  // Lets the grid follow the dataset to record 5 before the keys arrive; the selection grows from
  // the grid's current row.
  Pump();
  for (int I = 0; I < 3; ++I) Key(VK_DOWN, true);
  EXPECT_EQ(DS->RecNo(), 8);
  EXPECT_EQ(G->SelCount(), 4);
  Key(VK_UP, true);
  EXPECT_EQ(DS->RecNo(), 7);
  EXPECT_EQ(G->SelCount(), 3);
  EXPECT_TRUE(G->ActiveRowSelected());
  // A plain move clears; Ctrl-clicks toggle rows.
  Key(VK_DOWN);
  EXPECT_EQ(G->SelCount(), 0);
  // Back at the first record with the title in row 0, grid row N shows record N, which the clicks
  // below count on.
  DS->First();
  Pump();
  Click(2, 2, false, true);
  Click(2, 4, false, true);
  EXPECT_EQ(G->SelCount(), 2);
  Click(2, 2, false, true);
  EXPECT_EQ(G->SelCount(), 1);
  // Record 2 was toggled out again, so the one selected row left is record 4, and index 0 leads
  // there.
  G->GotoSelection(0);
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  // Without ClearSelection a plain click adds the row.
  G->ClearSelection = false;
  // Record 4 stays selected and record 1 joins it, which makes two.
  Click(2, 1);
  EXPECT_EQ(G->SelCount(), 2);
  // Works on the current row, record 1 after the click, and takes it out again.
  G->ToggleRowSelection();
  EXPECT_EQ(G->SelCount(), 1);
}

TEST_F(KxDBGridTest, CtrlDeleteAsksAndDeletesTheSelectionUnlessForbidden) {
  Fill(6);
  G->SetMultiSelect(true);
  ShowFocused();
  Click(2, 1, false, true);
  Click(2, 2, false, true);
  Click(2, 3, false, true);
  ASSERT_EQ(G->SelCount(), 3);
  // With deletion forbidden the key does nothing at all: no question appears and the selection
  // stays as it was for the second attempt.
  G->CanDelete = false;
  Key(VK_DELETE, false, true);
  EXPECT_EQ(DS->RecordCount(), 6);
  EXPECT_TRUE(ShownDialogs().empty());
  G->CanDelete = true;
  // The answer has to be queued before the key is sent, because the question is asked while the
  // key is being handled.
  QueueMessageAnswer(mrOk);
  Key(VK_DELETE, false, true);
  // One question covers all three selected records; 6 - 3 leaves 3.
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(ShownDialogs()[0].Text, SDeleteMultipleRecordsQuestion);
  EXPECT_EQ(DS->RecordCount(), 3);
}

// --- Check boxes, glyphs ------------------------------------------------------

TEST_F(KxDBGridTest, GlyphsFollowTheFieldKinds) {
  Fill(2);
  ShowFocused();
  TField* Active = DS->FieldByName("ACTIVE");
  EXPECT_EQ(G->GetImageIndex(Active), TKxDBGrid::giUnchecked);  // record 1: false
  EXPECT_EQ(G->GetImageIndex(DS->FieldByName("DATA")), TKxDBGrid::giBlob);
  // -1 means no glyph. A memo has none while its text is shown in the cell and gets one as soon as
  // ShowMemos is off.
  EXPECT_EQ(G->GetImageIndex(DS->FieldByName("NOTE")), -1);
  G->SetShowMemos(false);
  EXPECT_EQ(G->GetImageIndex(DS->FieldByName("NOTE")), TKxDBGrid::giMemo);
  EXPECT_EQ(G->GetImageIndex(DS->FieldByName("NAME")), -1);
  // A field can be changed only while the record is being edited; Cancel afterwards brings the
  // stored value back.
  DS->Edit();
  Active->Clear();
  EXPECT_EQ(G->GetImageIndex(Active), -1) << "a null value shows no glyph";
  DS->Cancel();
  G->SetShowGlyphs(false);
  EXPECT_EQ(G->GetImageIndex(DS->FieldByName("DATA")), -1);
  G->SetShowGlyphs(true);
  // Without the Boolean editor the field no longer counts as a check-box cell for editing.
  G->SetBooleanEditor(false);
  EXPECT_FALSE(G->EditWithBoolBox(Active));
}

TEST_F(KxDBGridTest, CheckBoxCellsToggleByKeyAndClick) {
  Fill(3);
  // Returning true makes the field a check box. FLAG also names the two texts that stand for true
  // and false; QTY leaves them alone and is treated as a number. ACTIVE gets false here and still
  // has its check box, since it is a Boolean field.
  G->OnCheckIfBooleanField = [](TKxDBGrid*, TField* Fld, String& T, String& F) {
    if (Fld->FieldName() == "FLAG") {
      T = "Y";
      F = "N";
      return true;
    }
    return Fld->FieldName() == "QTY";
  };
  ShowFocused();
  TField* Flag = DS->FieldByName("FLAG");
  // Record 1: FLAG "N" is unchecked, any other text checked.
  EXPECT_EQ(G->GetImageIndex(Flag), TKxDBGrid::giUnchecked);
  DS->Edit();
  Flag->SetAsString("X");
  EXPECT_EQ(G->GetImageIndex(Flag), TKxDBGrid::giChecked);
  Flag->SetAsString("N");
  DS->Post();
  G->SetSelectedField(Flag);
  Pump();
  SimulateText(" ");
  Pump();
  // Space writes the opposite string; the editor never shows.
  EXPECT_EQ(Flag->AsString(), "Y");
  EXPECT_FALSE(G->EditorMode());
  // Minus and plus set a fixed state, unlike the space, which flips the current one: minus writes
  // "N" and plus writes "Y".
  SimulateText("-");
  Pump();
  EXPECT_EQ(Flag->AsString(), "N");
  SimulateText("+");
  Pump();
  EXPECT_EQ(Flag->AsString(), "Y");

  // Boolean: a null value toggles to False; "+" gives True; "0" False.
  TField* Active = DS->FieldByName("ACTIVE");
  // No call to Edit is needed: the keys typed into FLAG have already put the record into edit
  // state, and nothing has posted it since.
  Active->Clear();
  G->SetSelectedField(Active);
  Pump();
  SimulateText(" ");
  Pump();
  EXPECT_FALSE(Active->IsNull());
  EXPECT_FALSE(Active->AsBoolean());
  SimulateText("+");
  Pump();
  EXPECT_TRUE(Active->AsBoolean());
  SimulateText("0");
  Pump();
  EXPECT_FALSE(Active->AsBoolean());

  // Integer check boxes become 1 - |value|.
  TField* Qty = DS->FieldByName("QTY");
  // Starting from -1 the space gives 1 - |-1| = 0, and the click below gives 1 - |0| = 1. A
  // negative number therefore counts as checked.
  Qty->SetAsInteger(-1);
  G->SetSelectedField(Qty);
  Pump();
  SimulateText(" ");
  Pump();
  EXPECT_EQ(Qty->AsInteger(), 0);
  // A click on the current check-box cell toggles it.
  Click(ColOf("QTY"), G->Row());
  EXPECT_EQ(Qty->AsInteger(), 1);
  DS->Post();

  // A read-only column keeps its value.
  G->Columns()->Items(ColOf("ACTIVE") - 1)->SetReadOnly(true);
  G->SetSelectedField(Active);
  Pump();
  SimulateText(" ");
  Pump();
  EXPECT_FALSE(Active->AsBoolean());
  // Post has just ended the edit. Staying in browse state shows that the key did not even begin a
  // new one, so the refusal comes before the dataset is touched.
  EXPECT_EQ(DS->State(), dsBrowse);
}

// --- Typing in the editor --------------------------------------------------

TEST_F(KxDBGridTest, PickListCompletesWhatIsTyped) {
  Fill(2);
  ShowFocused();
  // Comes before the column is fetched, because changing the state may rebuild the columns and
  // leave an earlier TColumn pointer invalid.
  G->Columns()->SetState(csCustomized);
  TColumn* City = G->Columns()->Items(ColOf("CITY") - 1);
  City->PickList()->Add("Amsterdam");
  City->PickList()->Add("Berlin");
  City->PickList()->Add("Bern");
  G->SetSelectedField(DS->FieldByName("CITY"));
  G->ShowEditor();
  Pump();
  TInplaceEdit* E = nullptr;
  // The in-place editor is a child control of the grid and exists once ShowEditor has run, so it
  // is looked up by class among the children.
  for (Integer I = 0; !E && I < G->ControlCount(); ++I) E = dynamic_cast<TInplaceEdit*>(G->Controls(I));
  ASSERT_NE(E, nullptr);
  // With the old city selected, the first key replaces it instead of adding to it.
  E->SelectAll();
  SimulateText("b");
  Pump();
  // "Berlin" stands before "Bern" in the list, so it is the first match for "b". The one typed
  // letter stays in front of the selection and the other five are selected, ready to be
  // overwritten by the next key.
  EXPECT_EQ(E->GetText(), "Berlin");
  EXPECT_EQ(E->GetSelStart(), 1);
  EXPECT_EQ(E->GetSelLength(), 5);
  // Each letter replaces the selected rest: "Be" and "Ber" still complete to "Berlin", and "Bern"
  // fits just the third entry.
  SimulateText("ern");
  Pump();
  EXPECT_EQ(E->GetText(), "Bern");
  // The completed text is already in the field, although nothing has been posted.
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Bern");
  // Nothing matching: the key is typed as usual.
  SimulateText("x");
  Pump();
  EXPECT_EQ(E->GetText(), "Bernx");
}

TEST_F(KxDBGridTest, LookupSearchSelectsTheMatchAndItsKey) {
  TKxMemoryData Cities(nullptr);
  Cities.FieldDefs()->Add("CODE", ftString, 3);
  Cities.FieldDefs()->Add("TITLE", ftString, 20);
  Cities.Open();
  Cities.AppendRecord({"OSL", "Oslo"});
  Cities.AppendRecord({"ABB", "Abbeville"});
  Cities.AppendRecord({"ABE", "Aberdeen"});
  Cities.First();
  // Added before Fill so that the records have room for the key; the lookup field then uses CODE
  // to find its title in Cities.
  DS->FieldDefs()->Add("CODE", ftString, 3);
  Fill(2);
  TField* Look = AddLookup("CITYNAME", "CODE", &Cities, "TITLE");
  // The appended record becomes the current one. Its last value, OSL, is the key that the search
  // has to replace.
  DS->AppendRecord({1, "P1", "Oslo", true, "Y", 1, 1.0, "n", Null(), "OSL"});
  ShowFocused();
  G->SetSelectedField(Look);
  G->ShowEditor();
  Pump();
  TInplaceEdit* E = nullptr;
  for (Integer I = 0; !E && I < G->ControlCount(); ++I) E = dynamic_cast<TInplaceEdit*>(G->Controls(I));
  ASSERT_NE(E, nullptr);
  SimulateText("a");
  Pump();
  EXPECT_EQ(E->GetText(), "Abbeville");
  // "ab" still fits Abbeville, while "abe" leaves just Aberdeen. The typed letters are lower case,
  // so the search ignores case.
  SimulateText("be");
  Pump();
  SimulateText("r");
  Pump();
  EXPECT_EQ(E->GetText(), "Aberdeen");
  // Four letters are typed and the other four of "Aberdeen" are selected.
  EXPECT_EQ(E->GetSelStart(), 4);
  EXPECT_EQ(E->GetSelLength(), 4);
  // Choosing a title writes the key of the row found, ABE, into the field the lookup is based on.
  EXPECT_EQ(DS->FieldByName("CODE")->AsString(), "ABE");
  // The search word keeps the letters as typed, not the spelling of the match.
  EXPECT_EQ(G->SearchWord(), "aber");
}

// --- Per-field controls ------------------------------------------------------

TEST_F(KxDBGridTest, EditControlsArePlacedOverTheCellAndGiveBackOnEscape) {
  Fill(3);
  auto* Ed = new TDBEdit(F);
  Ed->SetName("EdName");
  Ed->SetParent(F);
  Ed->SetAutoSize(false);  // a design height of its own
  Ed->SetBounds(0, 350, 200, 60);
  Ed->SetDataSource(Source.get());
  Ed->SetDataField("NAME");
  TKxDBGridControl* Item = G->EditControls()->Add();
  Item->ControlName = "EdName";
  // Written in lower case on purpose: the items are found by field name and by control name
  // without regard to case.
  Item->FieldName = "name";
  EXPECT_EQ(G->EditControls()->ControlByField("NAME"), Item);
  EXPECT_EQ(G->EditControls()->ControlByName("edname"), Item);
  ShowFocused();
  G->SetSelectedField(DS->FieldByName("NAME"));
  G->ShowEditor();
  Pump();
  ASSERT_EQ(G->CurrentControl(), Ed);
  TRect Cell = G->CellRect(G->Col(), G->Row());
  // The edit sits on the form and not inside the grid, so the cell's corner is converted to screen
  // and then to form coordinates before it is compared.
  TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(Cell.Left, Cell.Top)));
  EXPECT_EQ(Ed->GetLeft(), P.X);
  EXPECT_EQ(Ed->GetTop(), P.Y);
  EXPECT_EQ(Ed->GetWidth(), Cell.Width());
  EXPECT_TRUE(Ed->Focused());
  EXPECT_FALSE(Ed->GetReadOnly());
  // Typing then Escape puts the old value back and closes the control.
  SimulateText("zz");
  Pump();
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P1");
  EXPECT_EQ(G->CurrentControl(), nullptr);
  EXPECT_FALSE(Ed->GetVisible());

  // The biggest of design and cell size; shifted left to stay in the grid.
  Item->FitCell = fcBiggest;
  G->Columns()->SetState(csCustomized);
  // Makes NAME the last column; scrolling to it next puts a 200 pixel wide control where it may
  // run past the right edge.
  G->Columns()->Items(ColOf("NAME") - 1)->SetIndex(G->Columns()->Count() - 1);
  G->SetLeftCol(G->ColCount() - 1);
  G->SetSelectedField(DS->FieldByName("NAME"));
  G->ShowEditor();
  Pump();
  ASSERT_EQ(G->CurrentControl(), Ed);
  // Width and height are each the larger of the two sizes, here both from the design bounds of 200
  // by 60.
  EXPECT_EQ(Ed->GetWidth(), 200);
  EXPECT_EQ(Ed->GetHeight(), 60);
  // The control's position is measured on the form, so the grid's own left edge is added to its
  // client width.
  EXPECT_LE(Ed->GetLeft() + 200, G->GetLeft() + G->GetClientWidth());
  G->SetFocus();
  Pump();
  EXPECT_EQ(G->CurrentControl(), nullptr) << "leaving the control hides it";

  // A read-only column shows the control read-only.
  G->Columns()->Items(G->Columns()->Count() - 1)->SetReadOnly(true);
  G->ShowEditor();
  Pump();
  EXPECT_TRUE(Ed->GetReadOnly());
}

TEST_F(KxDBGridTest, AMissingEditControlRaisesAndForgetsTheField) {
  Fill(1);
  TKxDBGridControl* Item = G->EditControls()->Add();
  // No component of this name exists on the form, so showing the editor cannot succeed.
  Item->ControlName = "Nowhere";
  Item->FieldName = "CITY";
  ShowFocused();
  G->SetSelectedField(DS->FieldByName("CITY"));
  // Caught by hand and not with a throw assertion, so that the message can be searched for the
  // field name. FAIL is reached when ShowEditor returns normally.
  try {
    G->ShowEditor();
    FAIL() << "no exception";
  } catch (const EQuillDbGridException& E) {
    EXPECT_NE(String(E.Message()).find("CITY"), String::npos);
  }
  // With its field name emptied the item no longer claims CITY, so a later attempt to edit the
  // column does not meet the same missing control.
  EXPECT_TRUE(Item->FieldName.empty());
  EXPECT_EQ(DS->FieldByName("CITY")->AsString(), "Oslo");
}

// --- Sizing -----------------------------------------------------------------

TEST_F(KxDBGridTest, AutoSizeColumnsShareOrFillTheWidth) {
  Fill(2);
  ShowFocused();
  G->Columns()->SetState(csCustomized);
  while (G->Columns()->Count() > 2) G->Columns()->Delete(2);
  // Without the indicator and the lines the column widths alone make up the client width, which
  // keeps the sums exact.
  G->SetOptions(G->Options() - TDBGridOptions{dgIndicator, dgColLines});
  G->Columns()->Items(0)->SetWidth(100);
  G->Columns()->Items(1)->SetWidth(300);
  G->SetClientWidth(800);
  // The widths keep their proportion of 100 to 300: of 800 pixels the first column gets a quarter,
  // 200, and the second 600. At 400 pixels this becomes 100 and 300.
  G->SetAutoSizeColumns(true);
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 200);
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 600);
  G->SetClientWidth(400);  // follows the size
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 100);
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 300);
  // -2: the last column takes the rest; with lines each column costs one more.
  G->SetOptions(G->Options() + TDBGridOptions{dgColLines});
  // Switched off first, so that the 50 set below is taken as it is and not shared out again.
  G->SetAutoSizeColumns(false);
  G->Columns()->Items(0)->SetWidth(50);
  G->SetAutoSizeColumnIndex(-2);
  G->SetAutoSizeColumns(true);
  // The first column takes 50 + 1 for its line and the second needs one for its own: 400 - 51 - 1
  // = 348.
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 400 - 51 - 1);
  G->SetAutoSizeColumnIndex(0);
  // Now the first column gives way: the second keeps 348 + 1, which leaves 400 - 349 - 1 = 50.
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 400 - (348 + 1) - 1);
  // Width limits apply while automatic sizing is off.
  G->SetAutoSizeColumns(false);
  G->SetMaxColumnWidth(120);
  // The limits act at once on existing widths: 348 is cut to 120, and the minimum of 80 then lifts
  // the 50.
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 120);
  G->SetMinColumnWidth(80);
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 80);
  // The limits set above still hold: 30 is raised to 80, while 90 lies between 80 and 120 and is
  // kept.
  G->InitializeColumnsWidth(0, 0, {30, 90}, false);
  EXPECT_EQ(G->Columns()->Items(0)->Width(), 80);
  EXPECT_EQ(G->Columns()->Items(1)->Width(), 90);
}

TEST_F(KxDBGridTest, RowHeightsFollowTheSettingOnlyWithoutAutoSize) {
  Fill(3);
  ShowFocused();
  const Integer Auto = G->GetDefaultRowHeight();
  G->SetRowsHeight(40);
  // While the rows size themselves, both the height and the row-resize flag are refused and read
  // back unchanged.
  EXPECT_EQ(G->GetDefaultRowHeight(), Auto);
  EXPECT_EQ(G->GetRowsHeight(), Auto);
  G->SetRowResize(true);
  EXPECT_FALSE(G->GetRowResize());
  G->SetAutoSizeRows(false);
  // Taken after automatic sizing is off, to show that the next setting changes the data rows and
  // leaves the title row alone.
  const Integer Title = G->RowHeights(0);
  G->SetRowsHeight(40);
  EXPECT_EQ(G->RowHeights(1), 40);
  EXPECT_EQ(G->RowHeights(0), Title);
  G->SetTitleRowHeight(30);
  EXPECT_EQ(G->RowHeights(0), 30);
}

// --- Layout links, wheel, hints ----------------------------------------------

TEST_F(KxDBGridTest, LayoutLinksHearLayoutSizeAndScroll) {
  Fill(40);
  ShowFocused();
  std::vector<TKxDBGridLayoutChangeKind> Heard;
  // A local object of which the grid keeps a pointer, so it is unregistered before it goes out of
  // scope.
  TKxDBGridLayoutChangeLink Link;
  Link.OnChange = [&](TKxDBGrid*, TKxDBGridLayoutChangeKind K) { Heard.push_back(K); };
  G->RegisterLayoutChangeLink(&Link);
  G->Columns()->Items(1)->SetWidth(150);
  G->SetWidth(500);
  G->SetLeftCol(3);
  // Asks just whether a kind was heard at all, because a single change may send more than one
  // notice.
  auto Has = [&](TKxDBGridLayoutChangeKind K) { return std::find(Heard.begin(), Heard.end(), K) != Heard.end(); };
  EXPECT_TRUE(Has(lcLayoutChanged));
  EXPECT_TRUE(Has(lcSizeChanged));
  EXPECT_TRUE(Has(lcTopLeftChanged));
  G->UnregisterLayoutChangeLink(&Link);
  // Cleared after unregistering, so anything in the list later could come only from a link that is
  // still attached.
  Heard.clear();
  G->SetWidth(450);
  EXPECT_TRUE(Heard.empty());
}

TEST_F(KxDBGridTest, TheWheelCancelsAPendingEditFirst) {
  Fill(5);
  ShowFocused();
  DS->Edit();
  // Leaving a record in edit state would normally post it. The name P1 found afterwards shows that
  // the wheel threw the change away before moving to record 2.
  DS->FieldByName("NAME")->SetAsString("changed");
  SimulateMouseWheel(CellPoint(2, 2), -WHEEL_DELTA);
  Pump();
  EXPECT_EQ(DS->State(), dsBrowse);
  EXPECT_EQ(DS->RecNo(), 2);
  DS->First();
  EXPECT_EQ(DS->FieldByName("NAME")->AsString(), "P1");
}

TEST_F(KxDBGridTest, ExLayerHintClassAndSubclassQuery) {
  Fill(1);
  ShowFocused();
  THintInfo Info;
  Info.HintControl = G;
  // Any class other than the usual hint window would do; TForm is just easy to recognise in the
  // answer.
  G->CustomHintWindowClass = TForm::StaticClass();
  G->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
  EXPECT_EQ(Info.HintWindowClass, TForm::StaticClass());
  EXPECT_EQ(G->Perform(CM_KXNOSUBCLASSQUERY, 0, 0), 0);
}

TEST_F(KxDBGridTest, TitleAndCellHints) {
  Fill(2);
  ShowFocused();
  DS->Edit();
  DS->FieldByName("CITY")->SetAsString("Far too long a city");
  DS->Post();
  // Sends the same message the application sends before it shows a hint, with the cursor 3 pixels
  // inside the cell, and returns the record as the grid filled it in.
  auto HintAt = [&](Integer Col, Integer Row) {
    THintInfo Info;
    Info.HintControl = G;
    TRect R = G->CellRect(Col, Row);
    Info.CursorPos = TPoint(R.Left + 3, R.Top + 3);
    G->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    return Info;
  };
  // Narrow enough that neither the long city name nor much else fits; the cell hint depends on
  // text being cut off.
  G->Columns()->Items(ColOf("CITY") - 1)->SetWidth(40);
  G->ShowTitleHint = true;
  THintInfo T = HintAt(ColOf("CITY"), 0);
  EXPECT_EQ(T.HintStr, "CITY");
  EXPECT_GE(T.HideTimeout, 4 * 250);
  G->ShowCellHint = true;
  EXPECT_EQ(HintAt(ColOf("CITY"), 1).HintStr, "Far too long a city");
  EXPECT_EQ(HintAt(ColOf("ID"), 1).HintStr, "") << "text that fits has no hint";
  // The handler receives the text the grid has prepared and may change it, here by putting
  // brackets around it.
  G->OnShowCellHint = [](TObject*, TField*, String& Hint, Integer&) { Hint = "<" + Hint + ">"; };
  EXPECT_EQ(HintAt(ColOf("CITY"), 1).HintStr, "<Far too long a city>");
}

// --- Drawing ------------------------------------------------------------------

TEST_F(KxDBGridTest, RenderedGridShowsTitlesSortMarkerCheckBoxesAndAlternateRows) {
  Fill(4);
  G->SetTitleButtons(true);
  G->SetAlternateRowColor(TColor(0x00CCFF));
  ShowFocused();
  ClickTitle("NAME");
  // Moves the current cell away from the columns sampled below, so that its highlight does not
  // change their colours.
  G->SetSelectedField(DS->FieldByName("ID"));
  Pump();
  auto Img = F->GetFormImage();
  TCanvas* C = Img->Canvas();
  // Reads a pixel by its offset inside a cell. The image shows the whole form, so the point is
  // converted from grid to form coordinates first.
  auto At = [&](Integer Col, Integer Row, Integer DX, Integer DY) {
    TRect R = G->CellRect(Col, Row);
    TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(R.Left + DX, R.Top + DY)));
    return C->GetPixel(P.X, P.Y);
  };
  auto Rect = [&](Integer Col, Integer Row) { return G->CellRect(Col, Row); };
  // The sort marker: a grey triangle near the right edge of the NAME title.
  const Integer NameCol = ColOf("NAME");
  TRect T = Rect(NameCol, 0);
  bool Marker = false;
  // Scans a strip from 16 to 2 pixels before the right edge and keeps clear of the title's border.
  // One grey pixel is enough, so the exact shape of the marker does not matter.
  for (Integer X = T.Width() - 16; X < T.Width() - 2; ++X)
    for (Integer Y = 2; Y < T.Height() - 2; ++Y)
      if (At(NameCol, 0, X, Y) == TColor(0x808080)) Marker = true;
  EXPECT_TRUE(Marker);
  // No marker on another title; the title has a light raised edge.
  TRect T2 = Rect(ColOf("CITY"), 0);
  for (Integer X = T2.Width() - 16; X < T2.Width() - 2; ++X)
    EXPECT_NE(At(ColOf("CITY"), 0, X, T2.Height() / 2), TColor(0x808080));
  EXPECT_EQ(At(ColOf("CITY"), 0, 0, 0), ColorToRGB(clBtnHighlight));
  // ACTIVE: record 2 is true (a tick inside a white box), record 1 false.
  const Integer ActCol = ColOf("ACTIVE");
  TRect A = Rect(ActCol, 2);
  // Centres an 18 by 14 box in the cell, with the + 1 rounding up: in a cell 41 wide the offset is
  // (41 - 18 + 1) / 2 = 12. Rows 1 and 2 have the same size, so the values serve both.
  const Integer CX = (A.Width() - 18 + 1) / 2, CY = (A.Height() - 14 + 1) / 2;
  EXPECT_EQ(At(ActCol, 2, CX + 8, CY + 7), clBlack) << "tick of the checked box";
  EXPECT_EQ(At(ActCol, 1, CX + 8, CY + 7), clWhite) << "empty unchecked box";
  EXPECT_EQ(At(ActCol, 1, CX + 3, CY + 1), TColor(0x808080)) << "box edge";
  // Alternate rows: the second data row takes the alternate colour.
  EXPECT_EQ(At(ColOf("CITY"), 2, 1, 1), TColor(0x00CCFF));
  EXPECT_EQ(At(ColOf("CITY"), 3, 1, 1), ColorToRGB(G->GetColor()));
}

TEST_F(KxDBGridTest, TitleDrawingEventsGiveMarkersAndMayTakeTheDrawingOver) {
  Fill(3);
  G->SetTitleButtons(true);
  ShowFocused();
  G->SetSortedField("NAME");
  G->SetSortMarker(smUp);
  const TColor Yellow(0x00FFFF);
  // Called while a title is painted. For NAME, the sorted column, the marker given here is stored
  // in the grid; for the other columns it lasts for the one drawing.
  G->OnGetBtnParams = [&](TObject*, TField* Fld, TFont*, TColor& Background, TSortMarker& M, bool) {
    if (Fld->FieldName() == "NAME") M = smDown;  // kept as the grid's marker
    if (Fld->FieldName() == "CITY" || Fld->FieldName() == "QTY") {
      M = smUp;  // for this drawing only
      Background = Yellow;
    }
  };
  // Runs with flags that say which parts the grid still draws itself: clearing Text leaves out the
  // caption and clearing Marker the triangle.
  G->OnDrawColumnTitle = [&](TObject*, TCanvas*, TRect, TColumn* Column, TBitmap*&, bool, Integer&, bool& Text,
                             bool& Marker) {
    if (Column->FieldName() == "ID") Text = false;
    if (Column->FieldName() == "CITY") Marker = false;
  };
  G->Invalidate();
  Pump();
  auto Img = F->GetFormImage();
  // Counts the matching pixels in a title, leaving out a 2 pixel border so that the raised edge is
  // not mistaken for text or a marker.
  auto Count = [&](const String& Field, auto&& Match) {
    TRect R = G->CellRect(ColOf(Field), 0);
    Integer N = 0;
    for (Integer X = R.Left + 2; X < R.Right - 2; ++X)
      for (Integer Y = R.Top + 2; Y < R.Bottom - 2; ++Y) {
        TPoint P = F->ScreenToClient(G->ClientToScreen(TPoint(X, Y)));
        if (Match(Img->Canvas()->GetPixel(P.X, P.Y))) ++N;
      }
    return N;
  };
  auto Grey = [](TColor C) { return C == TColor(0x808080); };
  auto Dark = [](TColor C) {
    const Integer V = Integer(ColorToRGB(C));
    // Adds up the three colour parts, so their order does not matter. The marker grey gives 3 *
    // 128 = 384, well above 200, and is not counted as text.
    return (V & 0xFF) + ((V >> 8) & 0xFF) + ((V >> 16) & 0xFF) < 200;
  };
  // Holds only after painting, since the handler that turns the marker down runs while the title
  // is drawn.
  EXPECT_EQ(G->GetSortMarker(), smDown);
  EXPECT_EQ(G->GetSortedField(), "NAME");
  EXPECT_GT(Count("NAME", Grey), 0) << "the grid's own marker";
  EXPECT_GT(Count("QTY", Grey), 0) << "a marker the event gave";
  EXPECT_EQ(Count("CITY", Grey), 0) << "marker drawing switched off";
  // The yellow background shows that the first handler did run for CITY, so the missing triangle
  // is the work of the second one.
  EXPECT_GT(Count("CITY", [&](TColor C) { return C == Yellow; }), 0);
  EXPECT_GT(Count("NAME", Dark), 0);
  EXPECT_EQ(Count("ID", Dark), 0) << "text drawing switched off";
}

}  // namespace
