// The grid's in-place editor freed by a handler while the grid lives on,
// and an editor whose mask refuses the text when the grid hides it.
#include "GridsTestSupport.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Grids.h"
#include "vcl/Mask.h"

using namespace vcl;
using namespace ctltest;

namespace {

// A form with a string grid (editing on, the editor open on cell 1,1 and
// focused) and an edit beside it.
class ReviewGridEditorLifeTest : public ControlsFixture {
 protected:
  void Open() {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 240, 120, 24);
    G = new TStringGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetScrollBars(ssNone);
    G->SetBounds(0, 0, 400, 200);
    G->SetDefaultColWidth(60);
    G->SetDefaultRowHeight(20);
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    F->Show();
    G->SetFocus();
    Pump();
    Key(VK_F2);
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TForm* F = nullptr;
  TEdit* Other = nullptr;
  TStringGrid* G = nullptr;
};

// The input that runs the handler freeing the editor.
enum TRgeWay { rgeEscape, rgeEnter, rgeDown, rgeClickCell, rgeClickOther, rgeEditingOff, rgeTypeKey, rgeReopen };

// A handler that frees only the editor leaves a grid that paints, opens a
// new editor and takes the text typed into it.
TEST_F(ReviewGridEditorLifeTest, AHandlerFreeingOnlyTheEditorLeavesAWorkingGrid) {
  struct {
    const char* Name;
    TRgeWay Way;
  } Cases[] = {
      {"OnExit by Escape", rgeEscape},
      {"OnExit by Enter", rgeEnter},
      {"OnExit by the Down key", rgeDown},
      {"OnExit by a click on another cell", rgeClickCell},
      {"OnExit by a click on another control", rgeClickOther},
      {"OnExit by goEditing turned off", rgeEditingOff},
      {"the editor's OnKeyDown", rgeTypeKey},
      {"OnGetEditText while the editor opens again", rgeReopen},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Open();
    TInplaceEdit* E = G->InplaceEditor();
    ASSERT_TRUE(E && E->Visible() && E->Focused());
    TComponentWatch EditorWatch(E);
    auto FreeEditor = [&] {
      if (!EditorWatch.Gone()) delete E;
    };
    switch (C.Way) {
      case rgeTypeKey: E->OnKeyDown = [&](TObject*, Word&, TShiftState) { FreeEditor(); }; break;
      case rgeReopen:
        Key(VK_RETURN);
        ASSERT_FALSE(E->Visible());
        G->OnGetEditText = [&](TObject*, Integer, Integer, String&) { FreeEditor(); };
        break;
      default: E->OnExit = [&](TObject*) { FreeEditor(); }; break;
    }
    switch (C.Way) {
      case rgeEscape: Key(VK_ESCAPE); break;
      case rgeEnter: Key(VK_RETURN); break;
      case rgeDown: Key(VK_DOWN); break;
      case rgeClickCell: ClickWith(CellPoint(G, 3, 4), false, false); break;
      case rgeClickOther: ClickWith(At(Other, 5, 5), false, false); break;
      case rgeEditingOff: G->SetOptions(G->Options() - TGridOptions{goEditing}); break;
      case rgeTypeKey: Key('A'); break;
      case rgeReopen: Key(VK_F2); break;
    }
    ASSERT_TRUE(EditorWatch.Gone());
    G->OnGetEditText = nullptr;
    EXPECT_NE(G->InplaceEditor(), E);
    EXPECT_FALSE(G->InplaceEditor() && G->InplaceEditor()->Visible());
    // The grid goes on: painted, then edited through a new editor.
    G->Repaint();
    G->SetOptions(G->Options() + TGridOptions{goEditing});
    G->SetFocus();
    Pump();
    G->SetCol(2);
    G->SetRow(2);
    Key(VK_F2);
    ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Visible());
    SimulateText("xy");
    Key(VK_RETURN);
    EXPECT_EQ(G->Cells(2, 2), "xy");
    delete F;
    F = nullptr;
  }
}

// A mask that refuses the editor's text when the grid hides the editor: the
// user is told once, and the grid stays consistent: the editor stays open
// and focused with the text, to be mended, and the grid in editor mode.
TEST_F(ReviewGridEditorLifeTest, AMaskRefusingTheTextKeepsTheEditorOpenAndTellsTheUser) {
  struct {
    const char* Name;
    TRgeWay Way;
  } Cases[] = {
      {"Enter", rgeEnter},
      {"the Down key", rgeDown},
      {"a click on another cell", rgeClickCell},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::vector<String> Messages;
    Application->SetMessageBoxHook([&](const String& Text, const String&, UINT) {
      Messages.push_back(Text);
      return IDOK;
    });
    Open();
    Key(VK_ESCAPE);
    G->OnGetEditMask = [](TObject*, Integer, Integer, String& M) { M = "000;1;_"; };
    Key(VK_F2);
    TInplaceEdit* E = G->InplaceEditor();
    ASSERT_TRUE(E && E->Visible() && E->Focused());
    SimulateText("4");
    Pump();
    switch (C.Way) {
      case rgeEnter: Key(VK_RETURN); break;
      case rgeDown: Key(VK_DOWN); break;
      default: ClickWith(CellPoint(G, 3, 4), false, false); break;
    }
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(IsWindowVisible(E->Handle()));
    EXPECT_TRUE(E->Focused());
    EXPECT_TRUE(G->EditorMode());
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->Row(), 1);
    // Mended, the text leaves the editor the ordinary way.
    SimulateText("56");
    Key(VK_RETURN);
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_FALSE(E->Visible());
    EXPECT_TRUE(G->Focused());
    EXPECT_EQ(G->Cells(1, 1), "456");
    delete F;
    F = nullptr;
    Application->SetMessageBoxHook(nullptr);
  }
}

}  // namespace
