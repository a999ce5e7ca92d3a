// The vertical data grid over the library's memory and CSV datasets: every
// field type typed into its row and posted while the records move, bad
// text, Esc, read-only and lookup fields, an empty dataset and a data
// source that goes away.
#include <memory>

#include "CrvControlsSupport.h"
#include "KxCsvData.h"
#include "KxMemoryDataset.h"
#include "KxcVertDBGrid.h"
#include "SysUtils.h"

using namespace crvctl;
using namespace kx;

namespace {

// Drives a vertical grid with simulated clicks and keys, then compares its cells with the dataset
// behind it. SetUp links a two-record dataset, one of whose fields looks its text up in a second
// dataset, to the grid through a data source and leaves the cursor on the first record. Most tests
// edit through VGridType, which clicks a value cell, replaces the text and may press Enter; Pump
// lets the messages run before anything is checked. The CSV test at the end does without the
// fixture and builds its own form, dataset and grid.
struct VGridTest : TCtlFormTest {
  TKxMemoryData* Data = nullptr;
  TKxMemoryData* Cats = nullptr;
  TDataSource* Source = nullptr;
  TKxcVertDBSGrid* G = nullptr;
  std::vector<String> Errors;
  void SetUp() override {
    TCtlFormTest::SetUp();
    // Messages are gathered instead of shown, so a test can count refusals. The handler captures
    // this, which is why TearDown has to clear it.
    Application->OnException = TExceptionEvent([this](TObject*, Exception* X) { Errors.push_back(X->Message()); });
    Cats = new TKxMemoryData(F);
    Cats->FieldDefs()->Add("ID", ftInteger);
    Cats->FieldDefs()->Add("Title", ftString, 20);
    Cats->Open();
    // These IDs are what CatID refers to: Ann's 1 finds "Tools" and Bob's 2 finds "Books".
    for (auto [Id, T] : {std::pair{1, "Tools"}, std::pair{2, "Books"}}) {
      Cats->Append();
      Cats->FieldByName("ID")->SetAsInteger(Id);
      Cats->FieldByName("Title")->SetAsString(T);
      Cats->Post();
    }
    Data = new TKxMemoryData(F);
    Data->FieldDefs()->Add("Name", ftString, 30);
    Data->FieldDefs()->Add("Qty", ftInteger);
    Data->FieldDefs()->Add("Price", ftFloat);
    Data->FieldDefs()->Add("Cost", ftCurrency);
    Data->FieldDefs()->Add("Active", ftBoolean);
    Data->FieldDefs()->Add("Born", ftDate);
    Data->FieldDefs()->Add("CatID", ftInteger);
    // The fields are created by hand because Category has to join them; a dataset with fields of
    // its own makes no default ones on opening. The order fixes each Index: Name is 0, CatID is 6,
    // and Category follows as 7.
    for (const char* N : {"Name", "Qty", "Price", "Cost", "Active", "Born", "CatID"})
      Data->FieldDefs()->Find(N)->CreateField(Data);
    // The lookup takes CatID from the current record, finds the Cats record with that ID and
    // returns its Title. It must be complete and attached before Data opens.
    auto* Cat = new TStringField(Data);
    Cat->SetFieldName("Category");
    Cat->SetSize(20);
    Cat->SetFieldKind(fkLookup);
    Cat->SetLookupDataSet(Cats);
    Cat->SetKeyFields("CatID");
    Cat->SetLookupKeyFields("ID");
    Cat->SetLookupResultField("Title");
    Cat->SetDataSet(Data);
    Data->Open();
    VGridAdd("Ann", 3, 1.5, true, EncodeDate(1990, 5, 17), 1);
    VGridAdd("Bob", 7, 2.25, false, EncodeDate(1985, 1, 2), 2);
    // Appending leaves the cursor on Bob, while the tests expect to start on Ann.
    Data->First();
    Source = new TDataSource(F);
    Source->SetDataSet(Data);
    G = Add<TKxcVertDBSGrid>(10, 10, 360, 260);
    G->SetColWidths(0, 100);
    G->SetDataSource(Source);
    Pump();
  }
  void TearDown() override {
    Application->OnException = nullptr;
    TCtlFormTest::TearDown();
  }
  // Cost is stored as twice the price, so Ann gets 3 and Bob 4.5. Category is not set, since it
  // follows from CatID.
  void VGridAdd(const String& Name, Integer Qty, double Price, bool Active, TDateTime Born, Integer Cat) {
    Data->Append();
    Data->FieldByName("Name")->SetAsString(Name);
    Data->FieldByName("Qty")->SetAsInteger(Qty);
    Data->FieldByName("Price")->SetAsFloat(Price);
    Data->FieldByName("Cost")->SetAsFloat(Price * 2);
    Data->FieldByName("Active")->SetAsBoolean(Active);
    Data->FieldByName("Born")->SetAsDateTime(Born);
    Data->FieldByName("CatID")->SetAsInteger(Cat);
    Data->Post();
  }
  // A field's index equals its row only while the grid shows the fields from number 0. A test that
  // shifts the start has to use row numbers directly.
  Integer RowOf(const String& Field) { return Data->FieldByName(Field)->Index(); }
  // Clicks a field's value, replaces its text by typing and presses Enter.
  void VGridType(const String& Field, const String& Text, bool Enter = true) {
    const TRect R = G->CellRect(1, RowOf(Field));
    Click(G, R.Left + 8, R.Top + 4);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(G->Editor()->GetVisible()) << Field;
    G->Editor()->SelectAll();
    // Typing an empty text would send no key and leave the selected text in place, so it is
    // deleted instead.
    if (Text.empty()) SimulateKeyPress(VK_DELETE);
    else SimulateText(Text);
    Pump();
    // Without Enter the editor stays open with its text not yet confirmed, which the tests on Esc,
    // moving and leaving rely on.
    if (Enter) {
      SimulateKeyPress(VK_RETURN);
      Pump();
    }
  }
  // The state is compared by name so that a failure prints "dsEdit" rather than a number.
  String State() { return GetEnumName(TypeInfo<TDataSetState>(), Integer(Data->State())); }
};

}  // namespace

TEST_F(VGridTest, RowsShowTheFieldsOfTheCurrentRecordAndFollowIt) {
  ASSERT_EQ(G->RowCount(), Data->FieldCount());
  EXPECT_EQ(G->Cells(0, RowOf("Qty")), "Qty");
  EXPECT_EQ(G->Cells(1, RowOf("Name")), "Ann");
  EXPECT_EQ(G->Cells(1, RowOf("Category")), "Tools") << "a lookup field shows the looked-up text";
  Data->Next();
  Pump();
  EXPECT_EQ(G->Cells(1, RowOf("Name")), "Bob") << "another record refills the grid";
  EXPECT_EQ(G->Cells(1, RowOf("Category")), "Books");
  // Captions given by the application come first.
  TStringList L;
  L.Add("Who");
  G->SetCaptions(&L);
  EXPECT_EQ(G->Cells(0, 0), "Who");
}

TEST_F(VGridTest, EveryFieldTypeIsTypedAndPostedWhileMovingRecords) {
  // A leap day, valid only because 2024 is a leap year.
  const TDateTime Day = EncodeDate(2024, 2, 29);
  VGridType("Name", "Анна-Lü");
  VGridType("Qty", "42");
  // FloatToStr and DateToStr write with the current format settings, so the typed text suits
  // whatever locale the test runs under.
  VGridType("Price", FloatToStr(3.75));
  VGridType("Cost", FloatToStr(12.5));
  VGridType("Active", "False");
  VGridType("Born", DateToStr(Day));
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
  EXPECT_EQ(State(), "dsBrowse");
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Анна-Lü");
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 42);
  EXPECT_DOUBLE_EQ(Data->FieldByName("Price")->AsFloat(), 3.75);
  EXPECT_DOUBLE_EQ(Data->FieldByName("Cost")->AsFloat(), 12.5);
  EXPECT_FALSE(Data->FieldByName("Active")->AsBoolean()) << "a Boolean is not written as an integer";
  EXPECT_EQ(Data->FieldByName("Born")->AsDateTime(), Day) << "a date is not written as an integer";
  // The next record: its own values, and edits land in it.
  Data->Next();
  Pump();
  EXPECT_EQ(G->Cells(1, RowOf("Active")), "False");
  // Bob starts with False and 7, so both entries are real changes.
  VGridType("Active", "True");
  VGridType("Qty", "8");
  EXPECT_TRUE(Data->FieldByName("Active")->AsBoolean());
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 8);
  // Going back shows that the edits made on Bob left Ann's values alone.
  Data->First();
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 42);
  EXPECT_FALSE(Data->FieldByName("Active")->AsBoolean());
}

TEST_F(VGridTest, AnEditTypedWhenTheRecordMovesStaysInItsRecord) {
  VGridType("Name", "Annette", false);
  EXPECT_EQ(State(), "dsEdit") << "the first change puts the record into edit";
  // Moving off a record in edit posts it first. The typed text therefore has to reach Ann's Name
  // before the cursor stands on Bob.
  Data->Next();  // the record moves under the open editor
  Pump();
  EXPECT_EQ(G->Cells(1, RowOf("Name")), "Bob");
  EXPECT_FALSE(G->Editor()->GetVisible());
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Bob") << "the edit did not land in this record";
  Data->First();
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Annette");
  // Walking through the values without typing writes nothing.
  const TRect R = G->CellRect(1, RowOf("Qty"));
  Click(G, R.Left + 8, R.Top + 4);
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(State(), "dsBrowse");
  EXPECT_FALSE(Data->Modified());
}

TEST_F(VGridTest, TextATypeCannotTakeIsRefusedAndNothingIsLost) {
  struct {
    const char* Field;
    const char* Text;
  } Cases[] = {{"Qty", "12abc"}, {"Price", "abc"}, {"Cost", "1,2,3"}, {"Active", "maybe"}, {"Born", "31.02.x"}};
  // All cases run on Ann's record, so each must end in browse state before the next. For Qty,
  // "12abc" raises one error, the field keeps "3", the cell still shows "12abc", and Esc brings
  // "3" back. "1,2,3" fails under either decimal separator, as a number has room for one at most.
  for (const auto& C : Cases) {
    Errors.clear();
    const String Before = Data->FieldByName(C.Field)->AsString();
    VGridType(C.Field, C.Text);
    EXPECT_EQ(Errors.size(), 1u) << C.Field << " " << C.Text;
    EXPECT_EQ(Data->FieldByName(C.Field)->AsString(), Before) << C.Field;
    EXPECT_EQ(G->Cells(1, RowOf(C.Field)), C.Text) << "the text stays to be mended";
    // Esc gives the stored value back and ends the edit.
    SimulateKeyPress(VK_ESCAPE);
    Pump();
    EXPECT_EQ(G->Cells(1, RowOf(C.Field)), Before) << C.Field;
    EXPECT_EQ(G->PendingRow(), -1);
    EXPECT_EQ(State(), "dsBrowse");
  }
  // An empty text clears a typed field.
  VGridType("Qty", "");
  // IsNull is asked because AsInteger gives 0 for a null field as well.
  EXPECT_TRUE(Data->FieldByName("Qty")->IsNull());
}

TEST_F(VGridTest, EscDropsTheEditAndTheNextOneStartsFresh) {
  VGridType("Name", "Zed", false);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(G->Cells(1, RowOf("Name")), "Ann");
  EXPECT_FALSE(G->Editor()->GetVisible());
  EXPECT_EQ(State(), "dsBrowse");
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Ann");
  // An edit in another row posts the record, so any "Zed" left over from the dropped edit would be
  // stored along with it.
  VGridType("Qty", "5");
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 5);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Ann");
}

TEST_F(VGridTest, LeavingTheGridPostsTheEdit) {
  VGridType("Name", "Leaving", false);
  // The edit box sits below the grid, which ends at 270. Taking the focus there has to post the
  // text without Enter.
  auto* E = AddEdit(10, 280);
  E->SetFocus();
  Pump();
  EXPECT_EQ(State(), "dsBrowse");
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Leaving");
}

TEST_F(VGridTest, ReadOnlyAndLookupFieldsDoNotOpenTheEditor) {
  Data->FieldByName("Qty")->SetReadOnly(true);
  for (const char* N : {"Qty", "Category"}) {
    const TRect R = G->CellRect(1, RowOf(N));
    Click(G, R.Left + 8, R.Top + 4);
    EXPECT_FALSE(G->Editor()->GetVisible()) << N;
  }
  // Typing with the focus on the grid is the other way into an editor; it must change nothing
  // either, so Qty keeps the 3 from SetUp.
  G->SetFocus();
  SimulateText("9");
  Pump();
  EXPECT_EQ(State(), "dsBrowse");
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 3);
}

TEST_F(VGridTest, AnEmptyDatasetShowsItsFieldsAndATypedValueAddsARecord) {
  // Emptying removes the records but keeps the dataset open with its fields, so the row count
  // stays the same.
  Data->EmptyTable();
  Pump();
  ASSERT_EQ(G->RowCount(), Data->FieldCount());
  EXPECT_EQ(G->Cells(1, RowOf("Name")), "");
  VGridType("Name", "First");
  EXPECT_TRUE(Errors.empty()) << (Errors.empty() ? "" : Errors[0]);
  EXPECT_EQ(Data->RecordCount(), 1);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "First");
}

TEST_F(VGridTest, TheDataSourceGoingAwayEmptiesTheGrid) {
  // The framework's grid keeps one row: empty, standing for no field.
  auto Emptied = [&] { return G->RowCount() == 1 && G->Cells(0, 0).empty() && G->Cells(1, 0).empty() && !G->FieldOfRow(0); };
  G->SetDataSource(nullptr);
  EXPECT_TRUE(Emptied());
  G->SetDataSource(Source);
  EXPECT_EQ(G->RowCount(), Data->FieldCount());
  Data->Close();
  Pump();
  EXPECT_TRUE(Emptied());
  Data->Open();
  Pump();
  EXPECT_EQ(G->RowCount(), Data->FieldCount());
  // Deleting the source takes it off its owner's list, so the form does not free it again. The
  // pointer is cleared because it would dangle.
  delete Source;
  Source = nullptr;
  EXPECT_EQ(G->GetDataSource(), nullptr);
  EXPECT_TRUE(Emptied());
}

TEST_F(VGridTest, RowsStandForFieldsFromShowFromFieldNo) {
  // With eight fields, starting at 2 leaves 8 - 2 = 6 rows even if 100 are allowed, while a limit
  // of 3 cuts that to 3. Starting at 7 leaves Category alone, and 9 lies past the end, so the
  // single empty row remains.
  struct {
    Word From, Num;
    Integer Rows;
    const char* First;
  } Cases[] = {{0, 100, 8, "Name"}, {2, 100, 6, "Price"}, {2, 3, 3, "Price"}, {7, 5, 1, "Category"}, {9, 5, 1, ""}};
  for (const auto& C : Cases) {
    G->SetShowFromFieldNo(C.From);
    G->SetNumFieldsToShow(C.Num);
    EXPECT_EQ(G->RowCount(), C.Rows) << C.From << "/" << C.Num;
    EXPECT_EQ(G->Cells(0, 0), C.First);
  }
  // Writing back goes to the field the row stands for.
  G->SetShowFromFieldNo(1);
  G->SetNumFieldsToShow(100);
  Pump();
  // Row 0 now stands for Qty, whose index is 1. RowOf would point one row too low, so VGridType
  // cannot be used here.
  const TRect R = G->CellRect(1, 0);
  Click(G, R.Left + 8, R.Top + 4);
  G->Editor()->SelectAll();
  SimulateText("77");
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Data->FieldByName("Qty")->AsInteger(), 77);
  EXPECT_EQ(Data->FieldByName("Name")->AsString(), "Ann");
}

TEST(VGridCsv, ACsvRecordIsEditedAndPosted) {
  TForm* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(40, 40, 400, 300);
  F->Show();
  // The process id keeps test runs at the same time from sharing a file.
  const String Path = GetTempDirectory() + "kxc_vgrid_" + IntToStr(Integer(getpid())) + ".csv";
  {
    TStringList L;
    L.Add("Name,Qty");
    L.Add("Ann,3");
    L.Add("Bob,4");
    L.SaveToFile(Path);
  }
  auto* Csv = new TKxCsvDataSet(F);
  Csv->SetFileName(Path);
  Csv->SetCsvFieldDef("Name,Qty:%");
  Csv->SetSavesChanges(false);
  Csv->Open();
  auto* Src = new TDataSource(F);
  Src->SetDataSet(Csv);
  auto* G = new TKxcVertDBSGrid(F);
  G->SetParent(F);
  G->SetBounds(10, 10, 300, 200);
  G->SetDataSource(Src);
  Pump();
  EXPECT_EQ(G->Cells(1, 0), "Ann");
  const TRect R = G->CellRect(1, 1);
  // SimulateClick is given screen coordinates, so the cell position is converted first.
  SimulateClick(G->ClientToScreen(TPoint(R.Left + 8, R.Top + 4)));
  Pump();
  G->Editor()->SelectAll();
  SimulateText("11");
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Csv->FieldByName("Qty")->AsInteger(), 11);
  Csv->Next();
  Pump();
  EXPECT_EQ(G->Cells(1, 0), "Bob");
  // A read-only dataset opens no editor and keeps its values.
  Csv->Close();
  Csv->SetReadOnly(true);
  Csv->Open();
  Pump();
  // Read after reopening, so the check below holds whether or not the 11 posted earlier survived
  // the close.
  const Integer Stored = Csv->FieldByName("Qty")->AsInteger();
  SimulateClick(G->ClientToScreen(TPoint(R.Left + 8, R.Top + 4)));
  Pump();
  EXPECT_FALSE(G->Editor()->GetVisible());
  SimulateText("5");
  Pump();
  EXPECT_EQ(Csv->FieldByName("Qty")->AsInteger(), Stored);
  EXPECT_EQ(Csv->State(), dsBrowse);
  // The form owns the dataset, source and grid, so they go before the file is deleted. Only EXPECT
  // checks are used above, so a failed one still reaches this cleanup.
  delete F;
  DeleteFile(Path);
}
