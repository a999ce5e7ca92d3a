// A field's edit mask met in the data grid's editor where editing is limited
// (read-only field, dataset, grid or column; no editing; calculated and
// lookup fields), where the field's own handlers raise, and on a row being
// appended. Where the cell may not change, nothing the user types reaches it
// and every way off the record is open; where it may, a refused text keeps
// the editor open on its cell, tells the user once, and moves and stores
// nothing.
#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// Each mode is one way to set up the same masked cell. Build applies it to the field, dataset,
// grid or column, and RgmmEditable then tells the tests which set of expectations holds, so a new
// mode has to be handled in both.
enum TRgmmMode {
  rgmmPlain, rgmmFieldReadOnly, rgmmDataSetReadOnly, rgmmNoEditing, rgmmGridReadOnly, rgmmColumnReadOnly,
  rgmmCalculated, rgmmLookup, rgmmValidateRaises, rgmmSetTextRaises, rgmmBadStoredReadOnly,
  rgmmPickList, rgmmLookupPickList  // the text chosen from the column's pick list
};

// Leave turns each way into one user action. rgmmClickCell and rgmmShiftTab stay on the current
// record, rgmmEscape gives the text up and rgmmClose shuts the form; the others try to reach
// another record.
enum TRgmmWay { rgmmUp, rgmmDown, rgmmPageUp, rgmmPageDown, rgmmClickRow, rgmmClickCell, rgmmShiftTab, rgmmWheel, rgmmTab, rgmmBar, rgmmEscape, rgmmClose };

struct TRgmmCase {
  const char* Name;
  TRgmmMode Mode;
  TRgmmWay Way;
  bool Always;  // dgAlwaysShowEditor
};

// A mode missing from this list is tested as a cell that may not change. rgmmLookupPickList is
// left out on purpose although its column has a pick list, because the field behind it is a lookup
// field.
bool RgmmEditable(TRgmmMode M) {
  return M == rgmmPlain || M == rgmmValidateRaises || M == rgmmSetTextRaises || M == rgmmPickList;
}

// Holds what the three test classes below share. Build has to run first: it fills DS, Source, F
// and Target, and Target points into DS, so it is good only as long as that dataset lives.
class RgmmFixture : public DBGridFormFixture {
 protected:
  // The base goes first because a lookup field in DS keeps a plain pointer to Cities, which
  // therefore has to outlive whatever the base still does with DS.
  void FreeData() override {
    DBGridFormFixture::FreeData();
    Cities.reset();
  }
  // Eight records, the fourth current; the field under test is the grid's
  // last column, masked to three digits.
  TDBGrid* Build(TRgmmMode Mode, bool Always, bool Tabs, Integer Records = 8) {
    DS = std::make_unique<TTestDataSet>();
    // The last argument makes ID required. The insert test depends on it: a new row with only Code
    // filled in is refused when it is posted.
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Code", ftString, 20);
    if (Mode == rgmmCalculated || Mode == rgmmLookup || Mode == rgmmLookupPickList) {
      // As in the VCL, a dataset that already has field objects creates none by itself on opening,
      // so ID and Code need theirs made here once Extra is added by hand.
      for (const char* N : {"ID", "Code"}) DS->FieldDefs()->Find(N)->CreateField(DS.get());
      auto* X = new TStringField(DS.get());
      X->SetFieldName("Extra");
      X->SetSize(20);
      if (Mode == rgmmCalculated) {
        X->SetFieldKind(fkCalculated);
        DS->OnCalcFields = [](TDataSet* D) {
          const String Code = D->FieldByName("Code")->AsString();
          // Swaps the first character for a 5, so Code "124" gives "524". The test for empty keeps
          // substr from starting past the end of the text.
          D->FieldByName("Extra")->SetAsString("5" + (Code.empty() ? Code : Code.substr(1)));
        };
      } else {
        Cities = std::make_unique<TTestDataSet>();
        Cities->FieldDefs()->Add("Key", ftInteger);
        Cities->FieldDefs()->Add("Name", ftString, 20);
        Cities->Open();
        // Names are "711" to "788", three digits each, so they fit the mask. The record with ID 4
        // finds Key 4 and shows "744".
        for (Integer I = 1; I <= 8; ++I) Cities->AppendRecord({I, "7" + IntToStr(I) + IntToStr(I)});
        X->SetFieldKind(fkLookup);
        X->SetLookupDataSet(Cities.get());
        X->SetKeyFields("ID");
        X->SetLookupKeyFields("Key");
        X->SetLookupResultField("Name");
      }
      // Attached after ID and Code, Extra becomes the last field, which is what the choice of
      // Target below counts on.
      X->SetDataSet(DS.get());
    }
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS.get());
    DS->Open();
    // This is Extra in the calculated and lookup modes and Code in the rest.
    Target = DS->Fields()->Fields(DS->Fields()->Count() - 1);
    // Each 0 demands a digit and the underscore marks a blank place, so "_24" is refused and "924"
    // passes.
    Target->SetEditMask("000;1;_");
    DS->FieldByName("Code")->SetEditMask("000;1;_");
    // Codes run from "121" to "128", which makes the fourth record's "124" the value the tests
    // look for. More than nine records would give codes longer than the mask.
    for (Integer I = 1; I <= Records; ++I) DS->AppendRecord({I, "12" + IntToStr(I)});
    if (Mode == rgmmBadStoredReadOnly) {
      // A stored value the mask would refuse, in a cell that may not change.
      DS->First();
      DS->MoveBy(3);
      DS->Edit();
      // Written through the field and not typed in the editor, and before the field is made
      // read-only below, so the two-digit text gets stored.
      DS->FieldByName("Code")->SetAsString("12");
      DS->Post();
    }
    // Appending leaves the last record current, so the move starts from the first: 1 + 3 is record
    // 4.
    DS->First();
    DS->MoveBy(3);
    CollectMessageBoxes(Messages);
    // The limits and handlers come only after the records are loaded, so they act on what the user
    // does and not on the loading.
    switch (Mode) {
      case rgmmFieldReadOnly: case rgmmBadStoredReadOnly: Target->SetReadOnly(true); break;
      case rgmmDataSetReadOnly: DS->ReadOnly = true; break;
      case rgmmValidateRaises:
        Target->SetOnValidate([](TField* Fd) {
          // "924" satisfies the mask, so this refusal comes from the handler alone. It is the text
          // the test arrives at when it mends "_24".
          if (Fd->AsString() == "924") throw EDatabaseError("no nines");
        });
        break;
      case rgmmSetTextRaises:
        Target->SetOnSetText([](TField* Fd, const String& T) {
          if (T == "924") throw EDatabaseError("no nines");
          // A field with this handler leaves the storing to it, so without this line accepted text
          // would be lost.
          Fd->SetAsString(T);
        });
        break;
      default: break;
    }
    F = NewDBGridForm();
    auto* G = PlaceDBGrid(F);
    TDBGridOptions O = G->Options();
    if (Always) O += TDBGridOptions{dgAlwaysShowEditor};
    // Without dgTabs the Tab key would leave the grid and not move from cell to cell.
    if (Tabs) O += TDBGridOptions{dgTabs};
    if (Mode == rgmmNoEditing) O -= TDBGridOptions{dgEditing};
    G->SetOptions(O);
    if (Mode == rgmmGridReadOnly) G->SetReadOnly(true);
    G->SetDataSource(Source.get());
    // The columns come from the dataset's fields, so the last one can be fetched only once the
    // data source is set. It shows Target.
    TColumn* Last = G->Columns()->Items(G->Columns()->Count() - 1);
    if (Mode == rgmmColumnReadOnly) Last->SetReadOnly(true);
    if (Mode == rgmmPickList || Mode == rgmmLookupPickList) {
      // "12" lacks the third digit, so picking it gives the mask something to refuse; "999" would
      // pass.
      Last->GetPickList()->Add("12");
      Last->GetPickList()->Add("999");
    }
    F->Show();
    G->SetFocus();
    Pump();
    // The grid starts on column 1, after the indicator. With ID and Code ColCount is 3 and one
    // press reaches column 2; with Extra it is 4 and takes two.
    for (Integer I = 1; I < G->ColCount() - 1; ++I) Key(VK_RIGHT);
    return G;
  }
  void Leave(TDBGrid* G, TRgmmWay Way, Integer Col, Integer Row) {
    switch (Way) {
      case rgmmUp: Key(VK_UP); break;
      case rgmmDown: Key(VK_DOWN); break;
      case rgmmPageUp: Key(VK_PRIOR); break;
      case rgmmPageDown: Key(VK_NEXT); break;
      // Two rows below record 4 is record 6.
      case rgmmClickRow: SimulateClick(CellPoint(G, Col, Row + 2)); break;
      case rgmmClickCell: SimulateClick(CellPoint(G, 1, Row)); break;
      case rgmmShiftTab: Key(VK_TAB, true); break;
      // -120 is one wheel notch downwards.
      case rgmmWheel: SimulateMouseWheel(CellPoint(G, Col, Row), -120); break;
      case rgmmTab: Key(VK_TAB); break;
      case rgmmBar: SendMessage(G->Handle(), WM_VSCROLL, SB_LINEDOWN, 0); break;
      case rgmmEscape: Key(VK_ESCAPE); break;
      case rgmmClose: F->Close(); break;
    }
    Pump();
    Pump();
  }
  std::unique_ptr<TTestDataSet> Cities;
  TField* Target = nullptr;
  std::vector<String> Messages;
};

class ReviewGridMaskModesTest : public RgmmFixture, public ::testing::WithParamInterface<TRgmmCase> {};

// Opens the editor, spoils its text, leaves by the given way and checks the outcome. Limited
// modes, Escape and closing return early; the rest go on to mend the text and leave a second time.
TEST_P(ReviewGridMaskModesTest, TheCellKeepsItsTextOrTheWayIsOpen) {
  const TRgmmCase& C = GetParam();
  TDBGrid* G = Build(C.Mode, C.Always, C.Way == rgmmTab || C.Way == rgmmShiftTab);
  const Integer Row = G->Row(), Col = G->Col();
  ASSERT_EQ(Col, G->ColCount() - 1);
  Key(VK_F2);
  TInplaceEdit* E = G->InplaceEditor();
  // Some limited modes may have no editor at all, so everything that touches E below depends on
  // Shown.
  const bool Shown = E && E->Visible();
  const String Opened = Shown ? E->GetEditText() : String();
  if (RgmmEditable(C.Mode)) {
    ASSERT_TRUE(Shown && E->Focused());
  }
  const bool Pick = C.Mode == rgmmPickList || C.Mode == rgmmLookupPickList;
  if (Shown && Pick) {
    Key(VK_F4);
    Key(VK_DOWN);
    Key(VK_RETURN);
  } else if (Shown) {
    // Delete blanks the first digit, turning "124" into "_24", and the mask takes no letter, so
    // the text stays incomplete.
    Key(VK_HOME);
    Key(VK_DELETE);
    SimulateText("x");
    Pump();
  }
  const String Typed = Shown ? E->GetEditText() : String();
  if (!RgmmEditable(C.Mode)) {
    // Nothing typed reaches a cell that may not change.
    if (Shown) {
      EXPECT_EQ(Typed, Opened);
    }
    EXPECT_NE(DS->State(), dsEdit);
  } else {
    // An assertion, since with unchanged text there would be nothing to refuse and the checks
    // below would mean nothing.
    ASSERT_NE(Typed, Opened);
  }
  Leave(G, C.Way, Col, Row);
  // rgmmClickCell and rgmmShiftTab count as moves here though they stay on record 4, so the table
  // pairs them only with rgmmPlain.
  const bool Moves = C.Way != rgmmEscape && C.Way != rgmmClose;
  EXPECT_EQ(DS->StoredCount(), 8);
  // StoredValue counts from 0, so index 3 is the fourth record.
  EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), C.Mode == rgmmBadStoredReadOnly ? "12" : "124");
  if (!RgmmEditable(C.Mode) || C.Way == rgmmEscape) {
    EXPECT_TRUE(Messages.empty()) << (Messages.empty() ? "" : Messages[0].c_str());
    if (Moves) {
      EXPECT_NE(DS->RecNo(), 4) << "the way off the record stays open";
    }
    return;
  }
  // Both outcomes are accepted: the form closes, or it stays open after exactly one message.
  if (C.Way == rgmmClose) {
    EXPECT_TRUE(!F->Visible() || Messages.size() == 1u);
    return;
  }
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DS->RecNo(), 4);
  EXPECT_TRUE(E->Visible());
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->GetEditText(), Typed);
  EXPECT_EQ(G->Row(), Row);
  EXPECT_EQ(G->Col(), Col);
  EXPECT_EQ(Target->AsString(), "124") << "the refused text reached the record";
  // The second round expects the record to change, which these two ways do not do. A picked "12"
  // would not be mended by a 9 over its first digit either, as the third would still be missing.
  if (C.Way == rgmmClickCell || C.Way == rgmmShiftTab || Pick) return;
  // Mended: the field's own handlers have their say once; the text they
  // refuse is not stored and the record does not move.
  Key(VK_HOME);
  // The 9 fills the blank, "_24" becoming "924", which passes the mask and reaches the field's
  // handlers.
  SimulateText("9");
  Pump();
  Leave(G, C.Way, Col, Row);
  if (C.Mode == rgmmPlain) {
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_NE(DS->RecNo(), 4);
    EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), "924");
  } else {
    // One message from the mask and one from the handler.
    EXPECT_EQ(Messages.size(), 2u);
    EXPECT_EQ(DS->RecNo(), 4);
    EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), "124");
  }
}

// Each mode appears with and without the always-shown editor. Names become part of the test names,
// so they have to be unique and made of letters and digits.
const TRgmmCase RgmmCases[] = {
    {"PlainDown", rgmmPlain, rgmmDown, false},
    {"PlainAlwaysShownClick", rgmmPlain, rgmmClickRow, true},
    {"FieldReadOnlyDown", rgmmFieldReadOnly, rgmmDown, false},
    {"FieldReadOnlyAlwaysShownTab", rgmmFieldReadOnly, rgmmTab, true},
    {"FieldReadOnlyClick", rgmmFieldReadOnly, rgmmClickRow, false},
    {"DataSetReadOnlyDown", rgmmDataSetReadOnly, rgmmDown, false},
    {"DataSetReadOnlyAlwaysShownWheel", rgmmDataSetReadOnly, rgmmWheel, true},
    {"NoEditingDown", rgmmNoEditing, rgmmDown, false},
    {"NoEditingAlwaysShownPageDown", rgmmNoEditing, rgmmPageDown, true},
    {"GridReadOnlyTab", rgmmGridReadOnly, rgmmTab, false},
    {"GridReadOnlyAlwaysShownUp", rgmmGridReadOnly, rgmmUp, true},
    {"ColumnReadOnlyDown", rgmmColumnReadOnly, rgmmDown, false},
    {"ColumnReadOnlyAlwaysShownBar", rgmmColumnReadOnly, rgmmBar, true},
    {"CalculatedDown", rgmmCalculated, rgmmDown, false},
    {"CalculatedAlwaysShownClick", rgmmCalculated, rgmmClickRow, true},
    {"LookupDown", rgmmLookup, rgmmDown, false},
    {"LookupAlwaysShownTab", rgmmLookup, rgmmTab, true},
    {"BadStoredValueReadOnlyDown", rgmmBadStoredReadOnly, rgmmDown, false},
    {"BadStoredValueReadOnlyAlwaysShownUp", rgmmBadStoredReadOnly, rgmmUp, true},
    {"ValidateRaisesDown", rgmmValidateRaises, rgmmDown, false},
    {"ValidateRaisesClick", rgmmValidateRaises, rgmmClickRow, false},
    {"ValidateRaisesAlwaysShownClick", rgmmValidateRaises, rgmmClickRow, true},
    {"ValidateRaisesAlwaysShownTab", rgmmValidateRaises, rgmmTab, true},
    {"ValidateRaisesAlwaysShownPageDown", rgmmValidateRaises, rgmmPageDown, true},
    {"SetTextRaisesUp", rgmmSetTextRaises, rgmmUp, false},
    {"SetTextRaisesWheel", rgmmSetTextRaises, rgmmWheel, false},
    {"SetTextRaisesAlwaysShownDown", rgmmSetTextRaises, rgmmDown, true},
    {"SetTextRaisesAlwaysShownBar", rgmmSetTextRaises, rgmmBar, true},
    {"PlainOtherCellOfTheRecord", rgmmPlain, rgmmClickCell, false},
    {"PlainAlwaysShownOtherCellOfTheRecord", rgmmPlain, rgmmClickCell, true},
    {"PlainShiftTabToTheRecordsFirstCell", rgmmPlain, rgmmShiftTab, false},
    {"PlainAlwaysShownShiftTabToTheRecordsFirstCell", rgmmPlain, rgmmShiftTab, true},
    {"PickListDown", rgmmPickList, rgmmDown, false},
    {"PickListAlwaysShownClick", rgmmPickList, rgmmClickRow, true},
    {"LookupPickListDown", rgmmLookupPickList, rgmmDown, false},
    {"LookupPickListAlwaysShownTab", rgmmLookupPickList, rgmmTab, true},
    {"ValidateRaisesEscape", rgmmValidateRaises, rgmmEscape, false},
    {"ValidateRaisesClose", rgmmValidateRaises, rgmmClose, false},
    {"ValidateRaisesAlwaysShownClose", rgmmValidateRaises, rgmmClose, true},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewGridMaskModesTest, ::testing::ValuesIn(RgmmCases),
                         [](const ::testing::TestParamInfo<TRgmmCase>& I) { return std::string(I.param.Name); });

// With the editor always shown, a click on another record goes there when
// the editor's text is fine: typed, untouched, or the focus coming from
// another control.
class ReviewGridMaskAlwaysClickTest : public RgmmFixture {};

// All three passes run in one test body, so each builds its own form and data and takes them down
// at the end. Messages is not cleared between passes: a message in one also fails those after it.
TEST_F(ReviewGridMaskAlwaysClickTest, AClickOnAnotherRecordGoesThere) {
  for (const char* How : {"typed", "untouched", "from another control"}) {
    SCOPED_TRACE(How);
    TDBGrid* G = Build(rgmmPlain, true, false);
    auto* Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 220, 100, 21);
    const Integer Row = G->Row(), Col = G->Col();
    TInplaceEdit* E = G->InplaceEditor();
    // No F2 is pressed: with dgAlwaysShowEditor the editor has to be open already.
    ASSERT_TRUE(E && E->Visible() && E->Focused());
    if (String(How) == "typed") {
      Key(VK_HOME);
      SimulateText("9");
      Pump();
    } else if (String(How) != "untouched") {
      Other->SetFocus();
      Pump();
      ASSERT_TRUE(Other->Focused());
    }
    SimulateClick(CellPoint(G, Col, Row + 2));
    Pump();
    EXPECT_TRUE(Messages.empty());
    EXPECT_EQ(DS->RecNo(), 6);
    // Typing 9 over the first digit makes "924", which leaving the record has to post.
    EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), String(How) == "typed" ? "924" : "124");
    EXPECT_TRUE(E->Visible() && E->Focused());
    // The grid refers to Source and Source to DS, so they go in that order. F is cleared so that
    // no stale pointer is left for the next pass or the fixture's cleanup.
    delete F;
    F = nullptr;
    Source.reset();
    DS.reset();
  }
}

// A row appended at the end of the records, its masked cell refused: the row
// stays, in Insert, neither posted nor dropped, while the user mends it; a
// required field left empty is then refused by the dataset, once per try;
// Escape drops the row.
struct TRgmmInsertCase {
  const char* Name;
  TRgmmWay Way;
  bool Always;
  bool Empty;  // the dataset has no records: typing starts the row
};

class ReviewGridMaskInsertWays : public RgmmFixture, public ::testing::WithParamInterface<TRgmmInsertCase> {};

TEST_P(ReviewGridMaskInsertWays, TheNewRowIsKeptUnpostedUntilMendedOrDropped) {
  const TRgmmInsertCase& C = GetParam();
  TDBGrid* G = Build(rgmmPlain, C.Always, C.Way == rgmmTab, C.Empty ? 0 : 8);
  const Integer Count = DS->StoredCount();
  if (!C.Empty) {
    DS->Last();
    Pump();
    // Down on the last record appends a new one.
    Key(VK_DOWN);
    ASSERT_EQ(DS->State(), dsInsert);
  }
  // One digit of three, so the mask refuses the cell on leaving.
  SimulateText("1");
  Pump();
  ASSERT_EQ(DS->State(), dsInsert);
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible() && E->Focused());
  const String Typed = E->GetEditText();
  const Integer Row = G->Row(), Col = G->Col();
  // Upwards: the click and the wheel go back to an earlier record.
  TRgmmWay Way = C.Way;
  // Leave would click two rows further down and turn the wheel downwards, but the new row is the
  // last, so both are done here in the other direction.
  if (Way == rgmmClickRow) {
    SimulateClick(CellPoint(G, Col, Row - 2));
    Pump();
  } else if (Way == rgmmWheel) {
    SimulateMouseWheel(CellPoint(G, Col, Row), 120);
    Pump();
  } else {
    Leave(G, Way, Col, Row);
  }
  EXPECT_EQ(DS->StoredCount(), Count);
  // Leave pressed Escape once, and that has to be enough to end the insert.
  if (Way == rgmmEscape) {
    EXPECT_TRUE(Messages.empty());
    EXPECT_NE(DS->State(), dsInsert);
    return;
  }
  if (Way == rgmmClose) {
    EXPECT_TRUE(!F->Visible() || Messages.size() == 1u);
    return;
  }
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DS->State(), dsInsert);
  EXPECT_TRUE(E->Visible());
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->GetEditText(), Typed);
  EXPECT_EQ(G->Row(), Row);
  // Mended, the row still lacks its required ID: the dataset says so once.
  SimulateText("23");
  Pump();
  Key(VK_UP);
  // The first message came from the mask. "123" now passes it, and the second comes from posting
  // without an ID.
  EXPECT_EQ(Messages.size(), 2u);
  EXPECT_EQ(DS->StoredCount(), Count);
  EXPECT_EQ(DS->State(), dsInsert);
  // Pressed twice, and only the end result is checked: the row is gone, whichever press dropped
  // it.
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  EXPECT_EQ(DS->StoredCount(), Count);
  EXPECT_NE(DS->State(), dsInsert);
}

// The rows with an empty dataset leave out rgmmClickRow, since there is no earlier record two rows
// up to click on.
const TRgmmInsertCase RgmmInsertCases[] = {
    {"Up", rgmmUp, false, false},
    {"DownAgain", rgmmDown, false, false},
    {"PageUp", rgmmPageUp, false, false},
    {"ClickAnEarlierRow", rgmmClickRow, false, false},
    {"Wheel", rgmmWheel, false, false},
    {"Escape", rgmmEscape, false, false},
    {"ScrollBarArrow", rgmmBar, false, false},
    {"TabPastTheRowsEnd", rgmmTab, false, false},
    {"AlwaysShownTabPastTheRowsEnd", rgmmTab, true, false},
    {"Close", rgmmClose, false, false},
    {"AlwaysShownUp", rgmmUp, true, false},
    {"AlwaysShownDownAgain", rgmmDown, true, false},
    {"AlwaysShownClickAnEarlierRow", rgmmClickRow, true, false},
    {"AlwaysShownWheel", rgmmWheel, true, false},
    {"AlwaysShownEscape", rgmmEscape, true, false},
    {"AlwaysShownClose", rgmmClose, true, false},
    {"EmptyAlwaysShownUp", rgmmUp, true, true},
    {"EmptyAlwaysShownDown", rgmmDown, true, true},
    {"EmptyAlwaysShownWheel", rgmmWheel, true, true},
    {"EmptyAlwaysShownEscape", rgmmEscape, true, true},
    {"EmptyAlwaysShownClose", rgmmClose, true, true},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewGridMaskInsertWays, ::testing::ValuesIn(RgmmInsertCases),
                         [](const ::testing::TestParamInfo<TRgmmInsertCase>& I) { return std::string(I.param.Name); });

}  // namespace
