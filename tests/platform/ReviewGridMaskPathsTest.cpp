// A field's edit mask that refuses the text typed into the data grid's
// editor, met on the ways of leaving the cell or the grid that do not step
// to another record by themselves: the user is told at most once, nothing
// is stored, nothing loops, and the editor keeps the text to mend.
#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

enum TRgmpWay {
  rgmpEnter, rgmpF2, rgmpInsert, rgmpShiftTabAtStart, rgmpTitleClick, rgmpClickOther, rgmpTabAway,
  rgmpCloseForm, rgmpEscape, rgmpCtrlDelete, rgmpResize
};

struct TRgmpCase {
  const char* Name;
  TRgmpWay Way;
  bool Always;  // dgAlwaysShowEditor
};

class ReviewGridMaskPathsTest : public DBGridFormFixture, public ::testing::WithParamInterface<TRgmpCase> {};

using ReviewGridMaskEmptyTest = ReviewGridMaskPathsTest;

TEST_P(ReviewGridMaskPathsTest, TheRefusedTextIsNeverStored) {
  const TRgmpCase& C = GetParam();
  OpenKeyedTextData(DS, Source, "Code", 8, "12", "000;1;_");
  DS->MoveBy(3);
  std::vector<String> Messages;
  CollectMessageBoxes(Messages);
  F = NewDBGridForm();
  auto* G = PlaceDBGrid(F);
  auto* Other = new TEdit(F);
  Other->SetParent(F);
  Other->SetBounds(10, 220, 100, 21);
  TDBGridOptions O = G->Options();
  if (C.Always) O += TDBGridOptions{dgAlwaysShowEditor};
  if (C.Way == rgmpShiftTabAtStart) O += TDBGridOptions{dgTabs};
  if (C.Way == rgmpTabAway) O -= TDBGridOptions{dgTabs};
  O -= TDBGridOptions{dgConfirmDelete};
  G->SetOptions(O);
  G->SetDataSource(Source.get());
  F->Show();
  G->SetFocus();
  Pump();
  // The second column: Code, the first the grid shows after the indicator.
  Key(VK_RIGHT);
  if (C.Way == rgmpShiftTabAtStart) {
    Key(VK_LEFT);
    Key(VK_LEFT);
  }
  Key(VK_F2);
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible() && E->Focused());
  if (C.Way == rgmpShiftTabAtStart) {
    // Code is the first column here: the ID column goes out of sight.
    G->Columns()->Items(0)->SetVisible(false);
    Pump();
    ASSERT_TRUE(E->Visible());
  }
  Key(VK_HOME);
  Key(VK_DELETE);
  const String Typed = E->GetEditText();
  ASSERT_NE(Typed, "124");
  const Integer Count = DS->StoredCount();
  switch (C.Way) {
    case rgmpEnter: Key(VK_RETURN); break;
    case rgmpF2: Key(VK_F2); break;
    case rgmpInsert: Key(VK_INSERT); break;
    case rgmpShiftTabAtStart: Key(VK_TAB, true); break;
    case rgmpTitleClick: SimulateClick(CellPoint(G, 1, 0)); break;
    case rgmpClickOther: SimulateClick(Other->ClientToScreen(TPoint(5, 5))); break;
    case rgmpTabAway: Key(VK_TAB); break;
    case rgmpCloseForm: F->Close(); break;
    case rgmpEscape: Key(VK_ESCAPE); break;
    case rgmpCtrlDelete: Key(VK_DELETE, false, true); break;
    case rgmpResize: F->SetBounds(50, 50, 300, 200); break;
  }
  Pump();
  Pump();
  EXPECT_LE(Messages.size(), 1u);
  // Insert and Ctrl+Delete are the editor's own keys while it is open.
  EXPECT_EQ(DS->StoredCount(), Count);
  EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), "124");
  // A refusal leaves the text to mend in the focused editor; Escape takes
  // the text back.
  if (C.Way == rgmpEscape) {
    EXPECT_TRUE(Messages.empty());
  } else if (Messages.size() == 1u) {
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->GetEditText(), Typed);
    EXPECT_EQ(DS->RecNo(), 4);
  }
  if (C.Way == rgmpCloseForm) {
    // The form closes, or says why it stays.
    EXPECT_TRUE(!F->Visible() || Messages.size() == 1u);
  }
}

const TRgmpCase RgmpCases[] = {
    {"Enter", rgmpEnter, false},
    {"F2", rgmpF2, false},
    {"Insert", rgmpInsert, false},
    {"ShiftTabAtTheRowsStart", rgmpShiftTabAtStart, false},
    {"TitleClick", rgmpTitleClick, false},
    {"ClickOnAnotherControl", rgmpClickOther, false},
    {"TabToAnotherControl", rgmpTabAway, false},
    {"CloseTheForm", rgmpCloseForm, false},
    {"Escape", rgmpEscape, false},
    {"CtrlDelete", rgmpCtrlDelete, false},
    {"Resize", rgmpResize, false},
    {"AlwaysShownCtrlDelete", rgmpCtrlDelete, true},
    {"AlwaysShownEnter", rgmpEnter, true},
    {"AlwaysShownF2", rgmpF2, true},
    {"AlwaysShownInsert", rgmpInsert, true},
    {"AlwaysShownShiftTabAtTheRowsStart", rgmpShiftTabAtStart, true},
    {"AlwaysShownTitleClick", rgmpTitleClick, true},
    {"AlwaysShownClickOnAnotherControl", rgmpClickOther, true},
    {"AlwaysShownTabToAnotherControl", rgmpTabAway, true},
    {"AlwaysShownCloseTheForm", rgmpCloseForm, true},
    {"AlwaysShownEscape", rgmpEscape, true},
    {"AlwaysShownResize", rgmpResize, true},
};

INSTANTIATE_TEST_SUITE_P(Review, ReviewGridMaskPathsTest, ::testing::ValuesIn(RgmpCases),
                         [](const ::testing::TestParamInfo<TRgmpCase>& I) { return std::string(I.param.Name); });

// An empty dataset: the text typed into the new record's cell is refused
// by the mask when the user leaves it, once per try, and nothing is stored
// until it is mended or abandoned.
TEST_F(ReviewGridMaskEmptyTest, ARefusedNewRecordIsNeverStored) {
  OpenKeyedTextData(DS, Source, "Code", 0, "", "000;1;_", /*RequiredId=*/false);
  std::vector<String> Messages;
  CollectMessageBoxes(Messages);
  F = NewDBGridForm();
  auto* G = PlaceDBGrid(F, /*Borderless=*/false);
  G->SetDataSource(Source.get());
  F->Show();
  G->SetFocus();
  Pump();
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  SimulateText("1");
  Pump();
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible());
  EXPECT_EQ(DS->State(), dsInsert);
  for (Integer K : {VK_UP, VK_DOWN, VK_NEXT}) {
    SCOPED_TRACE(K);
    const size_t Before = Messages.size();
    Key(K);
    Pump();
    EXPECT_LE(Messages.size(), Before + 1);
    EXPECT_EQ(DS->StoredCount(), 0);
  }
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(DS->StoredCount(), 0);
  EXPECT_NE(DS->State(), dsInsert);
}

}  // namespace
