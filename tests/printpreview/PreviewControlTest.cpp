// The preview control: its option rules, the five scale modes, scrolling by
// bar, wheel and rows, selection by click and the scroll hint.
#include <algorithm>
#include <vector>

#include "PreviewSupport.h"

using namespace previewtest;

namespace {

// Out-of-range settings are corrected, not refused: zero columns or zero scale reads back as 1,
// and a shadow offset of -12 pushes both spacings to its magnitude, 12.
TEST(PreviewOptions, ValuesFollowTheirRules) {
  TKxPreviewPageOptions O;
  O.SetCols(0);
  EXPECT_EQ(O.GetCols(), 1u);
  O.SetScale(0);
  EXPECT_EQ(O.GetScale(), 1u);
  O.GetShadow()->SetOffset(-12);
  EXPECT_EQ(O.GetHorzSpacing(), 12u);
  EXPECT_EQ(O.GetVertSpacing(), 12u);
  TKxDeviceInfo D;
  // The defaults are an A4 sheet at 300 pixels an inch with fractions dropped: 297 / 25.4 * 300 =
  // 3507.87 gives 3507. The page size is smaller than the physical size.
  EXPECT_EQ(D.GetLogPixelsX(), 300u);
  EXPECT_EQ(D.GetPhysicalWidth(), 2480u);
  EXPECT_EQ(D.GetPhysicalHeight(), 3507u);
  EXPECT_EQ(D.GetPageWidth(), 2400u);
  EXPECT_EQ(D.GetPageHeight(), 3281u);
  EXPECT_EQ(D.MMToXPx(25.4f), 300);
  EXPECT_FLOAT_EQ(D.XPxToMM(600), 50.8f);
  // Ties round to even.
  D.SetLogPixelsX(5);
  // 0.5 * 5 = 2.5 goes down to 2, while 0.7 * 5 = 3.5 goes up to 4. Rounding halves up would give
  // 3 for the first, so the pair tells the two rules apart.
  EXPECT_EQ(D.InchToXPx(0.5f), 2);
  EXPECT_EQ(D.InchToXPx(0.7f), 4);
}

TEST_F(PreviewFixture, EmptyPreviewShowsOneBlankPageAndNoVerticalRange) {
  Integer Changes = 0;
  Preview->OnChange = [&](TObject*) { ++Changes; };
  Preview->EndUpdate();  // without a BeginUpdate: nothing
  EXPECT_FALSE(Preview->IsUpdating());
  EXPECT_EQ(Changes, 0);
  Pump();
  std::unique_ptr<TBitmap> B = Form->GetFormImage();
  const TRect R = Preview->CellRect(0, 0);
  // The bitmap shows the whole form, so the middle of the cell goes through screen coordinates
  // into the form's own before the pixel is read.
  const TPoint P = Form->ScreenToClient(At(Preview, R.Left + R.Width() / 2, R.Top + R.Height() / 2));
  EXPECT_EQ(TColor(ColorToRGB(B->Canvas()->GetPixel(P.X, P.Y))), ColorToRGB(clWhite));
  EXPECT_EQ(Preview->ScrollPosY(), 0);
  Preview->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(Preview->ScrollPosY(), 0);
}

// Fifty pages in each scale mode, scrolled with the bar and the wheel.
TEST_F(PreviewFixture, FiftyPagesInEveryScaleModeScroll) {
  AddNumberedPages(50);
  ASSERT_EQ(Preview->GetPageCount(), 50);
  TKxPreviewPageOptions* O = Preview->GetOptions();
  const Integer CW = Preview->ClientWidth(), CH = Preview->ClientHeight();
  struct TCase {
    TKxPreviewScaleMode Mode;
    Cardinal Cols, Rows, Scale;
    Integer WantCols, WantRows;  // 0: more than one
  } Cases[] = {{smFullPage, 1, 1, 100, 1, 1},
               {smPageWidth, 1, 1, 100, 1, 1},
               {smScale, 3, 2, 10, 3, 2},
               {smAutoScale, 1, 1, 10, 0, 0},
               {smColsRows, 4, 2, 100, 4, 2}};
  // The cases share one preview, so each sets all four options again, and First undoes the scroll
  // to the end left by the case before.
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mode);
    O->SetScaleMode(C.Mode);
    O->SetScale(C.Scale);
    O->SetCols(C.Cols);
    O->SetRows(C.Rows);
    Preview->First();
    if (C.WantCols) {
      EXPECT_EQ(Preview->ColsShown(), C.WantCols);
      EXPECT_EQ(Preview->RowsShown(), C.WantRows);
    } else {
      EXPECT_GT(Preview->ColsShown(), 1);
      EXPECT_GT(Preview->RowsShown(), 1);
    }
    if (C.Mode == smFullPage || C.Mode == smColsRows) {
      // The shown grid fits the client area.
      EXPECT_LE(Preview->RowsShown() * (Preview->PageHeightOnScreen() + 8), CH);
      EXPECT_LE(Preview->ColsShown() * (Preview->PageWidthOnScreen() + 8), CW);
    }
    if (C.Mode == smPageWidth) {
      // The page gets the client width less a gap of 8 on both sides and the thickness of a scroll
      // bar; about two percent of slack absorbs rounding of the scale.
      const Integer Want = CW - 2 * 8 - GetSystemMetrics(SM_CYHSCROLL);
      EXPECT_NEAR(Preview->PageWidthOnScreen(), Want, Want / 50 + 2);
    }
    const Integer Total = Preview->TotalRows();
    // Rows are rounded up so that a partly filled last row counts: with 4 columns, (50 + 3) / 4 =
    // 13.
    EXPECT_EQ(Total, (50 + Preview->ColsShown() - 1) / Preview->ColsShown());
    // Down by the bar.
    Integer After = 0;
    Preview->OnAfterScroll = [&](TObject*) { ++After; };
    Preview->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(After, 1);
    EXPECT_GT(Preview->ScrollPosY(), 0);
    // In page mode a line is a whole row; in the other modes only some movement is required.
    if (Preview->IsPageMode()) { EXPECT_EQ(Preview->GetTopRow(), 1); }
    // The wheel goes back up.
    Preview->SetFocus();
    SimulateMouseWheel(At(Preview, 50, 50), 1);
    Pump();
    EXPECT_EQ(Preview->ScrollPosY(), 0);
    // The end of the document, and rows beyond it clamp.
    Preview->Perform(WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(Preview->ScrollPosY(), Preview->VirtualHeight() - CH);
    Preview->SetTopRow(Total + 5);
    // Rows count from zero, so Total - 1 is the highest possible. The top row may be lower, since
    // the last screen can hold several rows.
    EXPECT_LE(Preview->GetTopRow(), Total - 1);
    // The handler refers to After, which ends with this pass of the loop, so it must be removed
    // here.
    Preview->OnAfterScroll = nullptr;
  }
}

TEST_F(PreviewFixture, AnAddPageHandlerCannotTakeAwayThePageItDraws) {
  AddNumberedPages(2);
  // Add calls this handler while the new page is being drawn. Clearing the pages from inside it
  // must make Add throw, as must the single Delete below.
  Preview->OnAddPage = [this](TObject*, Integer, TCanvas* C, TRect, TRect Print, bool&) {
    C->TextOut(Print.Left, Print.Top, "third");
    Preview->Clear();
  };
  EXPECT_THROW(Preview->Add(), EInvalidOperation);
  Preview->OnAddPage = [this](TObject*, Integer, TCanvas*, TRect, TRect, bool&) { Preview->Delete(0); };
  EXPECT_THROW(Preview->Add(), EInvalidOperation);
  Preview->OnAddPage = nullptr;
  // The pages drawn before are still there and the preview goes on working.
  EXPECT_GE(Preview->GetPageCount(), 2);
  // The same call succeeds outside the handler, which shows that the failed Add calls left no
  // lasting block on changes.
  Preview->Clear();
  EXPECT_EQ(Preview->GetPageCount(), 0);
}

TEST_F(PreviewFixture, OnVertScrollMayChangeThePositionWithinTheRange) {
  AddNumberedPages(6);
  Preview->GetOptions()->SetScaleMode(smPageWidth);
  // Pos is passed by reference, and the control limits what the handler leaves in it: 1000000 ends
  // at the virtual height less the client height.
  Preview->OnVertScroll = [](TObject*, Integer& Pos) { Pos = 1000000; };
  Preview->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(Preview->ScrollPosY(), Preview->VirtualHeight() - Preview->ClientHeight());
  // Horizontal scrolling is off in page mode, on with a wide page.
  Preview->GetOptions()->SetScaleMode(smScale);
  Preview->GetOptions()->SetScale(100);
  Preview->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
  // A line to the right is a third of the page width, cut to the range that remains.
  EXPECT_EQ(Preview->ScrollPosX(),
            std::min(Preview->PageWidthOnScreen() / 3, Preview->VirtualWidth() - Preview->ClientWidth()));
  EXPECT_GT(Preview->ScrollPosX(), 0);
}

TEST_F(PreviewFixture, ClicksSelectPagesButNotTheGapsBetweenThem) {
  AddNumberedPages(6);
  TKxPreviewPageOptions* O = Preview->GetOptions();
  O->SetScaleMode(smColsRows);
  O->SetCols(3);
  O->SetRows(2);
  Pump();
  const TRect Second = Preview->CellRect(0, 1);
  ResetInputState();
  SimulateClick(At(Preview, Second.Left + 5, Second.Top + 5));
  Pump();
  EXPECT_EQ(Preview->GetSelectedPage(), 1);
  ResetInputState();
  // Three pixels past the right edge lies in the gap, so the earlier selection must stay rather
  // than be cleared or moved.
  SimulateClick(At(Preview, Second.Right + 3, Second.Top + 5));
  Pump();
  EXPECT_EQ(Preview->GetSelectedPage(), 1);
  const TRect Fifth = Preview->CellRect(1, 1);
  // Pages are numbered from zero along the rows: row 1, column 1 with three columns is 1 * 3 + 1 =
  // 4.
  EXPECT_EQ(Preview->ItemAtPos(TPoint(Fifth.Left + 2, Fifth.Top + 2), true), 4);
}

TEST_F(PreviewFixture, ScrollHintShowsWhileScrollingAndGoesHalfASecondAfter) {
  AddNumberedPages(5);
  std::vector<Integer> Asked;
  Preview->OnScrollHint = [&](TObject*, Integer Pos, String& Hint) {
    Asked.push_back(Pos);
    Hint = "Row " + IntToStr(Pos);
  };
  // With the tick count frozen, only the explicit advances below move time, so the hint's delay
  // does not depend on the machine's speed.
  FreezeTickCount(true);
  Preview->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  ASSERT_EQ(Asked.size(), 1u);
  EXPECT_EQ(Asked[0], Preview->ScrollPosY());
  // The hint window is looked up among the components Application owns, as the test has no direct
  // handle on it.
  auto Shown = [] {
    for (Integer I = 0; I < Application->ComponentCount(); ++I)
      if (auto* H = dynamic_cast<THintWindow*>(Application->Components(I)))
        if (H->GetVisible()) return true;
    return false;
  };
  EXPECT_TRUE(Shown());
  Preview->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
  AdvanceTickCount(200);
  Pump();
  EXPECT_TRUE(Shown());
  // Together with the 200 before, 600 milliseconds have now passed since scrolling ended, beyond
  // the half second.
  AdvanceTickCount(400);
  Pump();
  EXPECT_FALSE(Shown());
  FreezeTickCount(false);
}

}  // namespace
