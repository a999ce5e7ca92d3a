// The gradient-caption style when forms go away under it (while tabbed, while
// a tab is pressed, during a drag), and the forms' icons that come and go
// with their tabs.
#include <gtest/gtest.h>

#include <algorithm>

#include "DockHostFixture.h"
#include "KxDockVIDStyle.h"

using namespace dockserver;

namespace {

// Fixture for the three tests. One style object serves both the server and the dock client of each
// form made by Form(), so an option set on VID applies to all of them.
class DockVIDLife : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VID = new TKxDockVIDStyle(Main);
    VID->AfterConstruction();
    Server->SetDockStyle(VID);
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
  TForm* Form(const char* Name, Integer X, Integer Y) {
    TForm* F = Big(Name, X, Y);
    ClientOf(F)->SetDockStyle(VID);
    return F;
  }
  // A, B and C in one tab host.
  TKxDockTabHostForm* ThreeTabs() {
    // Order matters here: dropping B on A creates the host, and C is then dropped on the host's
    // caption. A null return means that one of the drags did not dock, so callers assert on it
    // before going on.
    A = Form("A", 100, 100);
    B = Form("B", 700, 100);
    C = Form("C", 700, 420);
    B->SetFocus();
    Pump();
    Drag(CaptionOf(B), CaptionOf(A));
    TKxDockTabHostForm* H = TabHostOf(A);
    if (!H) return nullptr;
    C->SetFocus();
    Pump();
    Drag(CaptionOf(C), CaptionOf(H));
    return TabHostOf(C) == H ? H : nullptr;
  }
  void Forget(TForm* F) {
    // The pointer leaves Tools before the delete so that the list never holds a dead form. A, B
    // and C are not reset, so a test must not use the member of a form it has forgotten.
    Tools.erase(std::remove(Tools.begin(), Tools.end(), F), Tools.end());
    delete F;
    Pump();
  }
  TKxDockVIDStyle* VID = nullptr;
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DockVIDLife, AFormFreedWhileTabbedLeavesTheStripConsistent) {
  TKxDockTabHostForm* H = ThreeTabs();
  ASSERT_NE(H, nullptr);
  auto* Pages = dynamic_cast<TKxDockVIDTabPageControl*>(H->PageControl);
  ASSERT_NE(Pages, nullptr);
  H->SetBounds(100, 100, 400, 300);
  Pump();
  // Press the first tab (held), then the form on it goes.
  const TPoint Tab = Pages->Panel->ClientToScreen(TPoint(Pages->Panel->GetTabLeftOffset() + 4, Pages->Panel->Height() / 2));
  SimulateMouseDown(Tab);
  Pump();
  // Read after the press has been pumped, because the active page is taken to be the one under the
  // button.
  TControl* Pressed = Pages->Panel->GetDockClientFromPageIndex(Pages->GetActivePageIndex());
  ASSERT_NE(Pressed, nullptr);
  Forget(static_cast<TForm*>(Pressed));
  // The strip is moved over and off while the button is still down.
  SimulateMouseMove(Tab + TPoint(30, 0));
  SimulateMouseMove(Tab + TPoint(30, 200));
  SimulateMouseUp(Tab + TPoint(30, 200));
  Pump();
  TBitmap Bmp(Pages->Panel->Width(), Pages->Panel->Height());
  Pages->Panel->PaintTo(Bmp.Canvas(), 0, 0);
  Integer Tabs = 0;
  // An entry left behind for the freed form would make this count larger than the number of
  // visible sheets.
  for (Integer I = 0; I < Pages->Panel->SortCount(); ++I) Tabs += Pages->Panel->GetSorts(I)->GetTabVisible() ? 1 : 0;
  EXPECT_EQ(Tabs, Pages->GetVisibleSheetCount());
}

TEST_F(DockVIDLife, AFormOfADraggedHostFreedDuringTheDragIsNotDocked) {
  TKxDockTabHostForm* H = ThreeTabs();
  ASSERT_NE(H, nullptr);
  TForm* D = Form("D", 100, 500);
  H->SetBounds(700, 100, 300, 250);
  Pump();
  // Both points are taken before the drag, while the two windows are at rest.
  const TPoint From = CaptionOf(H), To = CaptionOf(D);
  H->SetFocus();
  Pump();
  SimulateMouseDown(From);
  Pump();
  // The halfway move gets the drag under way, so B is freed with the button still down.
  SimulateMouseMove(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
  Forget(B);
  SimulateMouseMove(To);
  Pump();
  SimulateMouseUp(To);
  Pump();
  TKxDockTabHostForm* T = TabHostOf(D);
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(TabHostOf(A), T);
  EXPECT_EQ(TabHostOf(C), T);
  // A, C and D remain; B would have made it four.
  EXPECT_EQ(T->PageControl->DockClientCount(), 3);
}

TEST_F(DockVIDLife, TabsShowTheirFormsIconsWhichLeaveWithTheirForms) {
  auto Paint = [](TForm* F, uint32_t Pixel) {
    // A 16 by 16 icon has 256 pixels, all of one colour, so a sample from anywhere inside it will
    // do.
    F->Icon()->SetPixels(16, 16, std::vector<uint32_t>(256, Pixel));
  };
  A = Form("A", 100, 100);
  B = Form("B", 700, 100);
  C = Form("C", 700, 420);
  Paint(A, 0xFFFF0000u);
  Paint(B, 0xFF0000FFu);  // C has no icon
  VID->VIDTabOption()->SetShowTabImages(true);
  VID->VIDTabOption()->SetTabPosition(tpTop);
  B->SetFocus();
  Pump();
  Drag(CaptionOf(B), CaptionOf(A));
  TKxDockTabHostForm* H = TabHostOf(A);
  ASSERT_NE(H, nullptr);
  C->SetFocus();
  Pump();
  Drag(CaptionOf(C), CaptionOf(H));
  auto* Pages = dynamic_cast<TKxDockVIDTabPageControl*>(H->PageControl);
  ASSERT_NE(Pages, nullptr);
  ASSERT_EQ(Pages->GetCount(), 3);
  H->SetBounds(100, 100, 400, 300);
  Pump();
  ASSERT_NE(Pages->TempImages, nullptr);
  EXPECT_EQ(Pages->GetImages(), Pages->TempImages);
  EXPECT_EQ(Pages->TempImages->Count(), 2);
  // Valid only while the form is docked, since the cast relies on its parent being a tab sheet.
  auto IndexOf = [&](TForm* F) { return static_cast<TKxDockTabSheet*>(F->Parent())->GetImageIndex(); };
  EXPECT_EQ(IndexOf(C), -1) << "a form without an icon has no image";
  EXPECT_NE(IndexOf(A), IndexOf(B));
  // The first tab draws its form's icon after the caption indent.
  TKxDockTabPanel* Strip = Pages->Panel;
  TBitmap Bmp(Strip->Width(), Strip->Height());
  Strip->PaintTo(Bmp.Canvas(), 0, 0);
  // Either A or B may come first, so the expected colour and the form that stays behind are both
  // chosen from this result.
  auto* First = dynamic_cast<TForm*>(Pages->GetDockForm(0));
  ASSERT_TRUE(First == A || First == B);
  const Integer X = Strip->GetTabLeftOffset() + Strip->GetCaptionLeftOffset() + 3;
  EXPECT_EQ(Bmp.Canvas()->GetPixel(X, Strip->GetTabBottomOffset() + 4),
            First == A ? TColor(RGB(255, 0, 0)) : TColor(RGB(0, 0, 255)));
  // The first tab dragged off the strip takes its icon along.
  TForm* Other = First == A ? B : A;
  const TPoint From = Strip->ClientToScreen(TPoint(X, Strip->Height() / 2));
  SimulateMouseDown(From);
  Pump();
  // X is kept, so the pointer leaves the strip vertically without crossing a neighbouring tab.
  SimulateMouseMove(
      TPoint(From.X, Strip->ClientToScreen(TPoint(0, Strip->Height() - Strip->GetTabBottomOffset() + 1)).Y));
  Pump();
  // The host ends at (500, 400) and the main form at (700, 600), so this drop point is clear of
  // both and the form stays floating.
  SimulateMouseMove(TPoint(900, 850));
  SimulateMouseMove(TPoint(920, 870));
  Pump();
  SimulateMouseUp(TPoint(920, 870));
  Pump();
  ASSERT_EQ(First->HostDockSite(), nullptr);
  EXPECT_EQ(Pages->TempImages->Count(), 1);
  // If Other had image 1, removing image 0 must move its index down to 0 to match the one image
  // left.
  EXPECT_EQ(IndexOf(Other), 0);
}

}  // namespace
