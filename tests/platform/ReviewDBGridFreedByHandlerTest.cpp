// The data grid's handlers (its editor's, its own, its columns' and its
// dataset's) that free the grid or its form in the middle of the input that
// ran them: the grid stops there (the address sanitizer reports any later
// use), and what is left of the form takes the next input.
#include "DBGridTestSupport.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

// The handler that frees.
enum TRdfEvent {
  rdfEditorExit,  // the in-place editor's OnExit
  rdfColExit,     // the grid's OnColExit
  rdfCellClick,   // the grid's OnCellClick (a column's click)
  rdfTitleClick,  // the grid's OnTitleClick
  rdfKeyDown,     // the grid's OnKeyDown
  rdfEnter,       // the grid's OnEnter
  rdfAfterScroll, // the dataset's AfterScroll
  rdfAfterCancel, // the dataset's AfterCancel
  rdfBeforePost,  // the dataset's BeforePost
};

// The input that reaches it.
enum TRdfWay {
  rdfEditorEscape,    // Escape in the open editor
  rdfEditorClickRow,  // a click on another record while the editor is open
  rdfEditorDown,      // the Down key in the open editor (the record is left)
  rdfEditorNext,      // the code steps the dataset on while the editor is open
  rdfEditorClose,     // the code closes the dataset while the editor is open
  rdfRight,           // the Right key on the grid
  rdfLeft,            // the Left key on the grid, from the second column
  rdfClickCell,       // a click on a cell of another column
  rdfClickFirstCol,   // a click on the first column, from the second
  rdfClickTitle,      // a click on a column's title
  rdfClickRow,        // a click on another record
  rdfEscape,          // Escape on the grid, the record in edit
  rdfEditedDown,      // text typed into a cell of the second column, then the Down key
};

struct TRdfCase {
  const char* Name;
  TRdfEvent Event;
  TRdfWay Way;
  bool FreesForm;
};

class ReviewDBGridFreedByHandlerTest : public ControlsFixture, public ::testing::WithParamInterface<TRdfCase> {
 protected:
  void TearDown() override {
    Source.reset();
    DS.reset();
    ControlsFixture::TearDown();
  }
  std::unique_ptr<TTestDataSet> DS;
  std::unique_ptr<TDataSource> Source;
};

TEST_P(ReviewDBGridFreedByHandlerTest, TheGridStopsAndTheFormGoesOn) {
  const TRdfCase& C = GetParam();
  OpenKeyedTextData(DS, Source, "Name", 8, "N");
  TForm* F = NewDBGridForm();
  auto* Other = new TEdit(F);
  Other->SetParent(F);
  Other->SetBounds(10, 240, 120, 24);
  auto* G = PlaceDBGrid(F);
  G->SetDataSource(Source.get());
  // Titles take clicks while columns do not move.
  if (C.Event == rdfTitleClick) G->SetOptions(G->Options() - TDBGridOptions{dgColumnResize});
  F->Show();
  if (C.Event != rdfEnter) G->SetFocus();
  Pump();
  TComponentWatch FormWatch(F), GridWatch(G);
  bool Fired = false;
  auto Free = [&] {
    if (Fired) return;
    Fired = true;
    if (C.FreesForm) delete F;
    else delete G;
  };
  const bool Editor = C.Way == rdfEditorEscape || C.Way == rdfEditorClickRow || C.Way == rdfEditorDown ||
                      C.Way == rdfEditorNext || C.Way == rdfEditorClose;
  if (C.Way == rdfLeft || C.Way == rdfClickFirstCol || C.Way == rdfEditedDown) Key(VK_RIGHT);
  if (Editor) {
    Key(VK_F2);
    ASSERT_TRUE(G->InplaceEditor() && G->InplaceEditor()->Focused());
  }
  if (C.Way == rdfEditedDown) {
    SimulateText("x");
    Pump();
    ASSERT_EQ(DS->State(), dsEdit);
  }
  if (C.Way == rdfEscape) DS->Edit();
  switch (C.Event) {
    case rdfEditorExit: G->InplaceEditor()->OnExit = [&](TObject*) { Free(); }; break;
    case rdfColExit: G->OnColExit = [&](TObject*) { Free(); }; break;
    case rdfCellClick: G->OnCellClick = [&](TColumn*) { Free(); }; break;
    case rdfTitleClick: G->OnTitleClick = [&](TColumn*) { Free(); }; break;
    case rdfKeyDown: G->OnKeyDown = [&](TObject*, Word&, TShiftState) { Free(); }; break;
    case rdfEnter: G->OnEnter = [&](TObject*) { Free(); }; break;
    case rdfAfterScroll: DS->AfterScroll = [&](TDataSet*) { Free(); }; break;
    case rdfAfterCancel: DS->AfterCancel = [&](TDataSet*) { Free(); }; break;
    case rdfBeforePost: DS->BeforePost = [&](TDataSet*) { Free(); }; break;
  }
  switch (C.Way) {
    case rdfEditorEscape: SimulateKeyPress(VK_ESCAPE); break;
    case rdfEditorClickRow: SimulateClick(CellPoint(G, 1, 4)); break;
    case rdfEditorDown: SimulateKeyPress(VK_DOWN); break;
    case rdfEditorNext: DS->Next(); break;
    case rdfEditorClose: DS->Close(); break;
    case rdfRight: SimulateKeyPress(VK_RIGHT); break;
    case rdfLeft: SimulateKeyPress(VK_LEFT); break;
    case rdfClickCell: SimulateClick(CellPoint(G, 2, 1)); break;
    case rdfClickFirstCol: SimulateClick(CellPoint(G, 1, 1)); break;
    case rdfClickTitle: SimulateClick(CellPoint(G, 2, 0)); break;
    case rdfClickRow: SimulateClick(CellPoint(G, 1, 4)); break;
    case rdfEscape: SimulateKeyPress(VK_ESCAPE); break;
    case rdfEditedDown: SimulateKeyPress(VK_DOWN); break;
  }
  Pump();
  ASSERT_TRUE(Fired);
  EXPECT_TRUE(GridWatch.Gone());
  EXPECT_EQ(FormWatch.Gone(), C.FreesForm);
  DS->AfterScroll = nullptr;
  DS->AfterCancel = nullptr;
  DS->BeforePost = nullptr;
  // The dataset, left by its grid, goes on.
  if (DS->Active()) {
    DS->Last();
    EXPECT_EQ(DS->RecNo(), DS->RecordCount());
  }
  ExpectTheFormGoesOn(FormWatch.Gone(), F, Other);
}

const TRdfCase RdfCases[] = {
    {"EditorExitByEscape", rdfEditorExit, rdfEditorEscape, false},
    {"EditorExitByEscapeFreesForm", rdfEditorExit, rdfEditorEscape, true},
    {"EditorExitByClickOnRow", rdfEditorExit, rdfEditorClickRow, false},
    {"EditorExitByClickOnRowFreesForm", rdfEditorExit, rdfEditorClickRow, true},
    {"EditorExitByDown", rdfEditorExit, rdfEditorDown, false},
    {"EditorExitByDatasetNext", rdfEditorExit, rdfEditorNext, false},
    {"EditorExitByDatasetNextFreesForm", rdfEditorExit, rdfEditorNext, true},
    {"ColExitByKey", rdfColExit, rdfLeft, false},
    {"ColExitByClickFreesForm", rdfColExit, rdfClickFirstCol, true},
    {"CellClick", rdfCellClick, rdfClickCell, false},
    {"CellClickFreesForm", rdfCellClick, rdfClickCell, true},
    {"TitleClick", rdfTitleClick, rdfClickTitle, false},
    {"KeyDown", rdfKeyDown, rdfRight, false},
    {"EnterByClick", rdfEnter, rdfClickRow, false},
    {"AfterScrollByClick", rdfAfterScroll, rdfClickRow, false},
    {"AfterScrollByClickFreesForm", rdfAfterScroll, rdfClickRow, true},
    {"AfterCancelByEscape", rdfAfterCancel, rdfEscape, false},
    {"AfterCancelByEscapeFreesForm", rdfAfterCancel, rdfEscape, true},
    {"BeforePostByDown", rdfBeforePost, rdfEditedDown, false},
};

INSTANTIATE_TEST_SUITE_P(Handlers, ReviewDBGridFreedByHandlerTest, ::testing::ValuesIn(RdfCases),
                         [](const ::testing::TestParamInfo<TRdfCase>& I) { return std::string(I.param.Name); });

// Closing the dataset tells the grid's data link, whose ActiveChanged hides
// the editor; an OnExit that frees the grid frees the link too, and neither
// the link nor the base link's UpdateState after it may touch it again.
const TRdfCase RdfLinkCases[] = {
    {"EditorExitByDatasetClose", rdfEditorExit, rdfEditorClose, false},
    {"EditorExitByDatasetCloseFreesForm", rdfEditorExit, rdfEditorClose, true},
};

INSTANTIATE_TEST_SUITE_P(LinkCallbacks, ReviewDBGridFreedByHandlerTest, ::testing::ValuesIn(RdfLinkCases),
                         [](const ::testing::TestParamInfo<TRdfCase>& I) { return std::string(I.param.Name); });

}  // namespace

namespace {

// A field's edit mask that refuses the text typed into the data grid's
// editor: a click on another record tells the user once and leaves the
// editor open on its record and cell, as the plain grid does.
TEST_F(ReviewDBGridFreedByHandlerTest, AMaskRefusingTheTextKeepsTheRecordAndTheEditor) {
  OpenKeyedTextData(DS, Source, "Code", 8, "12", "000;1;_");
  std::vector<String> Messages;
  CollectMessageBoxes(Messages);
  TForm* F = NewDBGridForm();
  auto* G = PlaceDBGrid(F);
  G->SetDataSource(Source.get());
  F->Show();
  G->SetFocus();
  Pump();
  Key(VK_RIGHT);
  Key(VK_F2);
  TInplaceEdit* E = G->InplaceEditor();
  ASSERT_TRUE(E && E->Visible() && E->Focused());
  Key(VK_HOME);
  Key(VK_DELETE);
  ASSERT_NE(E->GetEditText(), "121");
  SimulateClick(CellPoint(G, 2, 4));
  Pump();
  EXPECT_EQ(Messages.size(), 1u);
  EXPECT_EQ(DS->RecNo(), 1);
  EXPECT_TRUE(E->Visible());
  EXPECT_TRUE(E->Focused());
  delete F;
}

}  // namespace
