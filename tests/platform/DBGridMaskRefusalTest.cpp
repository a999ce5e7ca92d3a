// A field's edit mask that refuses the text typed into the data grid's
// editor, met on each way of leaving the record: the user is told once, the
// editor stays open and focused on its cell with the text to mend, and the
// dataset neither moves nor stores the text.
#include "DBGridTestSupport.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

enum TDgmWay { dgmUp, dgmDown, dgmPageUp, dgmPageDown, dgmClickRow, dgmWheelDown, dgmWheelUp, dgmTab, dgmBarLineDown };

struct TDgmCase {
  const char* Name;
  TDgmWay Way;
  bool Always;  // dgAlwaysShowEditor
};

class DBGridMaskRefusalTest : public DBGridFormFixture, public ::testing::WithParamInterface<TDgmCase> {};

TEST_P(DBGridMaskRefusalTest, TheEditorKeepsItsCellAndNothingIsStored) {
  const TDgmCase& C = GetParam();
  OpenKeyedTextData(DS, Source, "Code", 8, "12", "000;1;_");
  DS->MoveBy(3);
  std::vector<String> Messages;
  CollectMessageBoxes(Messages);
  F = NewDBGridForm();
  auto* G = PlaceDBGrid(F);
  if (C.Always) G->SetOptions(G->Options() + TDBGridOptions{dgAlwaysShowEditor});
  if (C.Way == dgmTab) G->SetOptions(G->Options() + TDBGridOptions{dgTabs});
  G->SetDataSource(Source.get());
  F->Show();
  G->SetFocus();
  Pump();
  Key(VK_RIGHT);
  Key(VK_F2);
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible() && E->Focused());
  const Integer Row = G->Row(), Col = G->Col();
  if (C.Way == dgmTab) {
    ASSERT_EQ(Col, G->ColCount() - 1);
  }
  // The first place emptied: the mask wants all three digits.
  Key(VK_HOME);
  Key(VK_DELETE);
  const String Typed = E->GetEditText();
  ASSERT_NE(Typed, "124");
  switch (C.Way) {
    case dgmUp: Key(VK_UP); break;
    case dgmDown: Key(VK_DOWN); break;
    case dgmPageUp: Key(VK_PRIOR); break;
    case dgmPageDown: Key(VK_NEXT); break;
    case dgmClickRow: SimulateClick(CellPoint(G, Col, Row + 2)); break;
    case dgmWheelDown: SimulateMouseWheel(CellPoint(G, Col, Row), -120); break;
    case dgmWheelUp: SimulateMouseWheel(CellPoint(G, Col, Row), 120); break;
    // Tab from the last column goes on to the next record.
    case dgmTab: Key(VK_TAB); break;
    // What a click on the scroll bar's lower arrow sends.
    case dgmBarLineDown: SendMessage(G->Handle(), WM_VSCROLL, SB_LINEDOWN, 0); break;
  }
  Pump();
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DS->RecNo(), 4);
  EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), "124");
  EXPECT_TRUE(E->Visible());
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(E->GetEditText(), Typed);
  EXPECT_EQ(G->Row(), Row);
  EXPECT_EQ(G->Col(), Col);
  // Mended, the text goes to the record the ordinary way and the grid moves.
  SimulateText("9");
  Pump();
  Key(VK_DOWN);
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DS->RecNo(), 5);
  EXPECT_EQ(DS->StoredValue(3, "Code").AsString(), "924");
}

const TDgmCase DgmCases[] = {
    {"Up", dgmUp, false},
    {"Down", dgmDown, false},
    {"PageUp", dgmPageUp, false},
    {"PageDown", dgmPageDown, false},
    {"ClickOnAnotherRecord", dgmClickRow, false},
    {"WheelDown", dgmWheelDown, false},
    {"WheelUp", dgmWheelUp, false},
    {"TabPastTheRowsEnd", dgmTab, false},
    {"ScrollBarArrow", dgmBarLineDown, false},
    {"AlwaysShownUp", dgmUp, true},
    {"AlwaysShownDown", dgmDown, true},
    {"AlwaysShownPageDown", dgmPageDown, true},
    {"AlwaysShownClickOnAnotherRecord", dgmClickRow, true},
    {"AlwaysShownWheelUp", dgmWheelUp, true},
    {"AlwaysShownTabPastTheRowsEnd", dgmTab, true},
};

INSTANTIATE_TEST_SUITE_P(Ways, DBGridMaskRefusalTest, ::testing::ValuesIn(DgmCases),
                         [](const ::testing::TestParamInfo<TDgmCase>& I) { return std::string(I.param.Name); });

}  // namespace
