// Hit tests, painted grabbers, splitter drags, close buttons, double clicks
// and hints of a dock panel, driven with the mouse.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

class DockTreeMouse : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    A = Tool("A");
    B = Tool("B");
  }
  // Two forms side by side: A's zone ends at 150, its splitter is 146..150.
  void SideBySide() {
    ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
    ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
    ASSERT_EQ(Shape(), "V[A,B]");
    ASSERT_EQ(A->BoundsRect(), TRect(0, 18, 146, 200));
  }
  TPoint P(Integer X, Integer Y) { return At(Panel, X, Y); }
  TForm *A = nullptr, *B = nullptr;
};

TEST_F(DockTreeMouse, HitTestsClassifyEveryPartOfAZone) {
  SideBySide();
  const struct {
    TPoint At;
    Integer HT;
    const char* Control;
  } Cases[] = {
      {{10, 5}, HTCAPTION, "A"},        {{125, 5}, HTCAPTION, "A"},  // last caption pixel
      {{126, 5}, HTCLOSE, "A"},         {{148, 100}, HT_DOCK_SPLITTER, "A"},
      {{50, 50}, HTCLIENT, "A"},        {{160, 5}, HTCAPTION, "B"},
      {{280, 5}, HTCLOSE, "B"},         {{200, 100}, HTCLIENT, "B"},
  };
  for (const auto& C : Cases) {
    Integer HT = 0;
    TControl* Hit = Tree()->HitTest(C.At, HT);
    EXPECT_EQ(HT, C.HT) << C.At.X << "," << C.At.Y;
    ASSERT_NE(Hit, nullptr);
    EXPECT_EQ(Hit->GetName(), C.Control);
  }
  EXPECT_EQ(Tree()->GetHTFlag(TPoint(500, 500)), HT_DOCK_EXPAND);
  // After the last visible zone the splitter band is plain client area.
  B->Hide();
  Integer HT = 0;
  Tree()->HitTest(TPoint(148, 100), HT);
  EXPECT_NE(HT, HT_DOCK_SPLITTER);
}

TEST_F(DockTreeMouse, APanelOnTheBottomHasItsGrabbersOnTheLeft) {
  Panel->SetAlign(alBottom);
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  EXPECT_EQ(A->BoundsRect(), TRect(18, 0, Panel->ClientWidth(), Panel->ClientHeight()));
  Integer HT = 0;
  EXPECT_EQ(Tree()->HitTest(TPoint(5, 50), HT), A);
  EXPECT_EQ(HT, HTCAPTION);
  Tree()->HitTest(TPoint(5, 5), HT);
  EXPECT_EQ(HT, HTCLOSE);
}

TEST_F(DockTreeMouse, GrabbersArePaintedWithBarsAnEdgeAndACloseButton) {
  SideBySide();
  auto Bmp = RenderControl(Panel);
  TCanvas* C = Bmp->Canvas();
  const TColor Face = ColorToRGB(clBtnFace), Light = ColorToRGB(clBtnHighlight), Shadow = ColorToRGB(clBtnShadow);
  // The two raised bars of A's grabber: highlight on top, shadow below.
  EXPECT_EQ(C->GetPixel(50, 3), Light);
  EXPECT_EQ(C->GetPixel(50, 4), Face);
  EXPECT_EQ(C->GetPixel(50, 5), Shadow);
  EXPECT_EQ(C->GetPixel(50, 6), Light);
  EXPECT_EQ(C->GetPixel(50, 8), Shadow);
  EXPECT_EQ(C->GetPixel(50, 12), Face);
  // The bottom edge of the strip.
  EXPECT_EQ(C->GetPixel(50, 17), Shadow);
  // The close button at the right end: raised frame, a dark cross inside.
  EXPECT_EQ(C->GetPixel(129, 1), Light);
  EXPECT_EQ(C->GetPixel(144, 16), Shadow);
  EXPECT_EQ(C->GetPixel(137, 9), ColorToRGB(clBtnText));
  // B's strip starts after the splitter.
  EXPECT_EQ(C->GetPixel(200, 3), Light);
  // A client that disables the close button gets none.
  ClientOf(A)->CloseButton = false;
  auto Bmp2 = RenderControl(Panel);
  EXPECT_EQ(Bmp2->Canvas()->GetPixel(137, 9), Face);
}

TEST_F(DockTreeMouse, DraggingASplitterMovesItWithinTheZones) {
  SideBySide();
  Drag(P(148, 100), P(200, 100));
  EXPECT_EQ(Tree()->TopZone()->ChildZones->ZoneLimit, 202);
  EXPECT_EQ(A->BoundsRect(), TRect(0, 18, 198, 200));
  EXPECT_EQ(B->BoundsRect(), TRect(202, 18, 300, 200));
  EXPECT_EQ(Tree()->SizingZone(), nullptr);
  // Past the far end it stops MinSize (and a splitter) short of it.
  Drag(P(200, 100), P(299, 100));
  EXPECT_EQ(Tree()->TopZone()->ChildZones->ZoneLimit, 300 - 12 - 4 + 2);
  // Past the start it stops MinSize after it.
  Drag(P(284, 100), P(1, 100));
  EXPECT_EQ(Tree()->TopZone()->ChildZones->ZoneLimit, 12 + 2);
  EXPECT_EQ(A->Width(), 10);
}

TEST_F(DockTreeMouse, TheCloseButtonClosesTheFormUnlessItsClientForbidsIt) {
  SideBySide();
  ClientOf(A)->CloseButton = false;
  SimulateClick(P(135, 8));
  Pump();
  EXPECT_TRUE(A->Visible());
  EXPECT_EQ(Shape(), "V[A,B]");
  ClientOf(A)->CloseButton = true;
  SimulateClick(P(135, 8));
  Pump();
  EXPECT_FALSE(A->Visible());
  EXPECT_EQ(Shape(), "V[A-,B]");
  EXPECT_EQ(B->BoundsRect(), TRect(0, 18, 300, 200));
  // The client heard the press and the release on its close button.
  EXPECT_EQ(ClientOf(A)->Seen.back(), "up " + std::to_string(HTCLOSE));
}

TEST_F(DockTreeMouse, ADoubleClickOnAGrabberFloatsTheForm) {
  SideBySide();
  ClientOf(A)->Floatable = false;
  SimulateDblClick(P(40, 8));
  Pump();
  EXPECT_EQ(A->HostDockSite(), Panel);
  ClientOf(A)->Floatable = true;
  SimulateDblClick(P(40, 8));
  Pump();
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->Parent(), nullptr);
  EXPECT_EQ(Shape(), "V[B]");
  EXPECT_EQ(KxGlobalDockManager->DragControl(), nullptr);
}

TEST_F(DockTreeMouse, HintsNameTheFormOrTheCloseButton) {
  SideBySide();
  auto Hint = [&](Integer X, Integer Y) {
    THintInfo Info;
    Info.HintControl = Panel;
    Info.CursorPos = TPoint(X, Y);
    Info.HintStr = "panel";
    Panel->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    return Info.HintStr;
  };
  EXPECT_EQ(Hint(20, 5), "A");
  EXPECT_EQ(Hint(130, 5), RsDockKxDockTreeCloseBtnHint);
  EXPECT_EQ(Hint(148, 100), "");
}

}  // namespace
