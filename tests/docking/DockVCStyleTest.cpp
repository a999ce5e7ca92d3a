// The VC dock style: panels that grow with their forms, the expand button
// and the size styles of a column, the drop decided by overlap, painted
// buttons and the stream with its size-style byte.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <cstdio>
#include <unistd.h>

#include "DockHostFixture.h"
#include "DockZoneShape.h"
#include "KxDockDelphiStyle.h"
#include "KxDockVCStyle.h"
#include "KxThemes.h"
#include "KxDockInfo.h"

using namespace dockserver;

namespace {

class DockVCStyle : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VCStyle = new TKxDockVCStyle(Main);
    VCStyle->AfterConstruction();
    VCStyle->SetName("VCStyle");
    Server->SetDockStyle(VCStyle);
    // Tall enough that a drop low in the left panel is not the bottom one's.
    Main->SetBounds(100, 100, 600, 600);
    Pump();
  }
  TForm* VCTool(const char* Name, Integer X = 800, Integer Y = 120) {
    TForm* F = Tool(Name, X, Y);
    ClientOf(F)->SetDockStyle(VCStyle);
    Pump();
    return F;
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  TKxDockVCTree* LeftTree() { return dynamic_cast<TKxDockVCTree*>(Left()->DockManager()); }
  TKxDockVCZone* ZoneOf(TControl* C) { return static_cast<TKxDockVCZone*>(LeftTree()->FindControlZone(C, true)); }
  // Three forms stacked in the left panel, top to bottom.
  void Column() {
    A = VCTool("A");
    DragTo(A, 3, 150);
    B = VCTool("B", 800, 300);
    DragTo(B, 40, 300);
    C = VCTool("C", 800, 480);
    ASSERT_TRUE(C->ManualDock(Left(), B, alBottom));
    Pump();
    ASSERT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
  }
  static std::string Shape(TKxDockZone* Z) { return DockZoneShape(Z); }
  // A point of the panel where the tree's hit test gives HT on F's grabber.
  TPoint Find(TControl* F, Integer HT) {
    for (Integer Y = F->Top() - 20; Y < F->Top(); ++Y)
      for (Integer X = F->Left(); X < F->Left() + F->Width(); ++X) {
        Integer H = 0;
        if (LeftTree()->HitTest(TPoint(X, Y), H) == F && H == HT) return TPoint(X, Y);
      }
    ADD_FAILURE() << "no such button";
    return TPoint();
  }
  void Click(const TPoint& P) {
    const TPoint S = Left()->ClientToScreen(P);
    SimulateMouseDown(S);
    Pump();
    SimulateMouseUp(S);
    Pump();
  }
  // Drags the splitter after Z, pressed at Across on it, By pixels along
  // Z's parent.
  void DragSplitter(TKxDockZone* Z, Integer Across, Integer By) {
    const bool H = Z->ParentZone->Orientation == doHorizontal;
    const Integer At = Z->ZoneLimit - LeftTree()->GetDockSplitterWidth() / 2;
    const TPoint From = Left()->ClientToScreen(H ? TPoint(Across, At) : TPoint(At, Across));
    const TPoint To = H ? TPoint(From.X, From.Y + By) : TPoint(From.X + By, From.Y);
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(To);
    Pump();
    SimulateMouseUp(To);
    Pump();
  }
  Integer Len(TControl* F) { return ZoneOf(F)->LimitSize(); }
  TKxDockVCStyle* VCStyle = nullptr;
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DockVCStyle, ServersUseTheStylesClassesAndClientsDockOnlyIntoPanels) {
  EXPECT_TRUE(dynamic_cast<TKxDockVCPanel*>(Left()));
  EXPECT_TRUE(dynamic_cast<TKxDockVCSplitter*>(Server->Splitter(dpLeft)));
  ASSERT_TRUE(LeftTree());
  EXPECT_EQ(LeftTree()->Version(), 262160);
  EXPECT_EQ(LeftTree()->GetMinSize(), 20);
  EXPECT_EQ(LeftTree()->GetBorderWidth(), 4);
  auto* Conjoin = dynamic_cast<TKxDockVCConjoinServerOption*>(VCStyle->ConjoinServerOption());
  ASSERT_TRUE(Conjoin);
  EXPECT_EQ(Conjoin->GetBorderWidth(), 4);
  EXPECT_THROW(Conjoin->SetBorderWidth(-1), ERangeError);
  EXPECT_EQ(Conjoin->GetBorderWidth(), 4);
  EXPECT_EQ(Conjoin->GetGrabbersSize(), 12);
  EXPECT_EQ(Conjoin->GetSplitterWidth(), 4);
  auto* Tabs = dynamic_cast<TKxDockVCTabServerOption*>(VCStyle->TabServerOption());
  ASSERT_TRUE(Tabs);
  EXPECT_EQ(Tabs->GetTabPosition(), tpTop);
  EXPECT_FALSE(Tabs->GetHotTrack());
  // A linked client drags directly and never docks onto another form; it
  // gets its own setting back when it leaves the style.
  TForm* A = VCTool("A");
  TKxDockClient* C = ClientOf(A);
  EXPECT_FALSE(C->GetEachOtherDock());
  EXPECT_TRUE(C->GetDirectDrag());
  C->SetEachOtherDock(true);
  EXPECT_FALSE(C->GetEachOtherDock()) << "the style refuses the switch";
  C->SetDockStyle(nullptr);
  EXPECT_TRUE(C->GetEachOtherDock());
  C->SetDockStyle(VCStyle);
  TForm* B = VCTool("B", 800, 400);
  DragOnto(B, A, A->ClientWidth() / 2, A->ClientHeight() / 2);
  EXPECT_EQ(B->HostDockSite(), nullptr) << "no host form is built around two clients";
  EXPECT_EQ(HostCount(), 0);
}

TEST_F(DockVCStyle, APanelGrowsWithAFormBesideItsFormsAndShrinksWhenItHides) {
  TForm* A = VCTool("A");
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Left());
  const Integer One = Left()->Width();
  TForm* B = VCTool("B", 800, 400);
  B->SetLRDockWidth(130);
  DragTo(B, One + 4, 150);
  ASSERT_EQ(B->HostDockSite(), Left());
  EXPECT_EQ(Left()->Width(), One + 130 + LeftTree()->GetBorderWidth()) << "the panel grows, A keeps its width";
  EXPECT_GT(B->Left(), A->Left() + A->Width());
  EXPECT_EQ(A->Height(), B->Height());
  const Integer Two = Left()->Width();
  B->Hide();
  Pump();
  EXPECT_LT(Left()->Width(), Two);
  EXPECT_GE(Left()->Width(), One - LeftTree()->GetBorderWidth());
  B->Show();
  Pump();
  EXPECT_EQ(Left()->Width(), Two) << "showing it again grows the panel back";
}

// The splitter between two columns widens the panel; one inside a column
// shares the column anew.
TEST_F(DockVCStyle, SplittersWidenThePanelOrShareTheColumnAnew) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  DragTo(B, Left()->Width() + 4, 150);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "V[A,B]");
  const Integer Panel = Left()->Width(), AW = A->Width(), BW = B->Width();
  DragSplitter(ZoneOf(A), 200, 30);
  EXPECT_EQ(Left()->Width(), Panel + 30);
  EXPECT_EQ(A->Width(), AW + 30);
  EXPECT_EQ(B->Width(), BW) << "the column after the splitter keeps its width";
  C = VCTool("C", 800, 480);
  DragTo(C, B->Left() + 40, 400);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "V[A,H[B,C]]");
  Click(Find(C, HT_DOCK_EXPAND));
  ASSERT_EQ(ZoneOf(C)->ZoneSizeStyle, zssMaximum);
  const Integer Width = Left()->Width();
  DragSplitter(ZoneOf(B), B->Left() + 20, 100);
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssNormal);
  EXPECT_EQ(ZoneOf(C)->ZoneSizeStyle, zssNormal);
  EXPECT_EQ(Len(B), 20 + 100);
  EXPECT_EQ(Left()->Width(), Width);
}

// A splitter inside a column dragged past the forms after it pushes them to
// MinSize each; dragged above the first form it stops at MinSize.
TEST_F(DockVCStyle, AColumnSplitterPushesTheFormsBeyondItToTheirMinimum) {
  Column();
  const Integer L = LeftTree()->TopXYLimit();
  DragSplitter(ZoneOf(A), 20, L + 50);
  EXPECT_LE(Len(B), 20);
  EXPECT_LE(Len(C), 22);
  EXPECT_GE(Len(A), L - 2 * 20 - 4);
  DragSplitter(ZoneOf(B), 20, -(L + 50));
  EXPECT_LE(Len(A), 22);
  EXPECT_GE(Len(A), 18);
  EXPECT_LE(Len(B), 22);
  EXPECT_GE(Len(C), L - 2 * 20 - 4);
}

// SetZoneSize hides and shows a zone by the same rules as the form's own
// hiding and showing: the column shares the length, the panel keeps its size.
TEST_F(DockVCStyle, SetZoneSizeHidesAndShowsAZoneOfAColumn) {
  Column();
  const Integer L = Len(A) + Len(B) + Len(C);
  ZoneOf(B)->SetZoneSize(Len(B), false);
  Pump();
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "H[A,B-,C]");
  EXPECT_EQ(Len(A) + Len(C), L);
  ZoneOf(B)->SetZoneSize(60, true);
  Pump();
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
  EXPECT_EQ(Len(A) + Len(B) + Len(C), L);
  EXPECT_GE(Len(B), 20);
}

// A layout saved and loaded again gives a VC column back as it was.
TEST_F(DockVCStyle, ALayoutFileBringsAColumnBackAsItWas) {
  Column();
  Click(Find(B, HT_DOCK_EXPAND));
  const Integer LA = Len(A), LB = Len(B), LC = Len(C), W = Left()->Width();
  const String File = "/tmp/kx-dock-vc-layout-" + IntToStr(Integer(getpid())) + ".ini";
  SaveDockTreeToFile(File);
  Main->SetClientHeight(Main->ClientHeight() - 100);
  Pump();
  Main->SetClientHeight(Main->ClientHeight() + 100);
  Pump();
  LoadDockTreeFromFile(File);
  Pump();
  std::remove(File.c_str());
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
  EXPECT_EQ(Left()->Width(), W);
  EXPECT_EQ(Len(A), LA);
  EXPECT_EQ(Len(B), LB);
  EXPECT_EQ(Len(C), LC);
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
}

// A layout saved with the forms floating, loaded over a docked column,
// floats them and leaves the panel without their zones.
TEST_F(DockVCStyle, ALayoutOfFloatingFormsEmptiesThePanel) {
  A = VCTool("A");
  B = VCTool("B", 800, 300);
  C = VCTool("C", 800, 480);
  const String File = "/tmp/kx-dock-vc-floating-" + IntToStr(Integer(getpid())) + ".ini";
  SaveDockTreeToFile(File);
  DragTo(A, 3, 150);
  DragTo(B, 40, 300);
  ASSERT_TRUE(C->ManualDock(Left(), B, alBottom));
  Pump();
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
  LoadDockTreeFromFile(File);
  Pump();
  std::remove(File.c_str());
  for (TForm* F : {A, B, C}) EXPECT_TRUE(F->Floating()) << F->GetName();
  const std::string After = Shape(LeftTree()->TopZone());
  EXPECT_EQ(After.find_first_of("ABC"), std::string::npos) << After;
  Left()->Repaint();
  Pump();
}

// The caption part of a grabber: the grabber band at the top of a side
// panel's forms, at the left of a top or bottom panel's.
TEST_F(DockVCStyle, TheCaptionRectangleIsTheGrabberBand) {
  const struct {
    TKxDockPosition Side;
    bool Top;  // the band at the top, else at the left
  } Cases[] = {{dpLeft, true}, {dpRight, true}, {dpTop, false}, {dpBottom, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(int(C.Side));
    auto* T = dynamic_cast<TKxDockVCTree*>(Server->DockPanel(C.Side)->DockManager());
    ASSERT_TRUE(T);
    const Integer G = T->GetGrabberSize();
    TRect R(10, 20, 110, 220);
    T->GetCaptionRect(R);
    EXPECT_EQ(R, C.Top ? TRect(10, 20, 110, 20 + G + 2) : TRect(10, 20, 10 + G + 2, 220));
  }
}

TEST_F(DockVCStyle, TheServerSplitterKeepsThePanelAroundItsZonesAndAFormDraggedOutFloats) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  DragTo(B, Left()->Width() + 4, 150);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "V[A,B]");
  auto* Sp = dynamic_cast<TKxDockVCSplitter*>(Server->Splitter(dpLeft));
  ASSERT_TRUE(Sp);
  const Integer Start = ZoneOf(B)->LimitBegin();
  for (const auto& [Size, Allowed] : {std::pair{Left()->Width() + 10, true}, std::pair{Start + 30, true},
                                      std::pair{Start + 10, false}, std::pair{5, false}}) {
    SCOPED_TRACE(Size);
    Integer N = Size;
    EXPECT_EQ(Sp->DoCanResize(N), Allowed);
  }
  // By its grabber out into the open: B floats and the panel gives its
  // width back, keeping B's zone hidden for its return.
  const Integer Two = Left()->Width();
  DragOutByGrabber(B, Empty());
  EXPECT_TRUE(B->Floating());
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "V[A,B-]");
  EXPECT_EQ(ClientOf(B)->LastDockSite(), Left());
  EXPECT_LT(Left()->Width(), Two);
  EXPECT_EQ(A->HostDockSite(), Left());
}

// A double click on a floating form's caption takes it back to the panel it
// came from, and another one floats it again; a form freed while it floats
// takes its hidden zone with it.
TEST_F(DockVCStyle, ADoubleClickOnTheCaptionTakesAFormBackAndAFreedOneLeavesNoZone) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  DragTo(B, Left()->Width() + 4, 150);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "V[A,B]");
  const Integer Two = Left()->Width();
  DragOutByGrabber(B, Empty());
  ASSERT_TRUE(B->Floating());
  SendMessage(B->Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  Pump();
  EXPECT_EQ(B->HostDockSite(), Left());
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "V[A,B]");
  EXPECT_EQ(Left()->Width(), Two);
  SendMessage(B->Handle(), WM_NCLBUTTONDBLCLK, HTCAPTION, 0);
  Pump();
  EXPECT_TRUE(B->Floating());
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "V[A,B-]");
  // Dragged back in under A, B has one zone, not a second one.
  DragTo(B, 40, 400);
  EXPECT_EQ(B->HostDockSite(), Left());
  const std::string Back = Shape(LeftTree()->TopZone());
  EXPECT_EQ(std::count(Back.begin(), Back.end(), 'B'), 1) << Back;
  EXPECT_EQ(Back.find("B-"), std::string::npos) << Back;
  DragOutByGrabber(B, Empty());
  ASSERT_TRUE(B->Floating());
  Tools.erase(std::find(Tools.begin(), Tools.end(), B));
  delete B;
  B = nullptr;
  EXPECT_EQ(Shape(LeftTree()->TopZone()).find('B'), std::string::npos) << "no zone of the freed form";
  Left()->Repaint();
  Pump();
}

// Dragging the splitter of a right panel widens the column next to it.
TEST_F(DockVCStyle, ARightPanelResizedByItsSplitterGivesTheChangeToTheColumnBesideIt) {
  A = VCTool("A");
  DragTo(A, Main->ClientWidth() - 3, 150);
  TKxDockPanel* Right = Server->DockPanel(dpRight);
  ASSERT_EQ(A->HostDockSite(), Right);
  B = VCTool("B", 800, 300);
  DragTo(B, Right->Left() + Right->Width() - 8, 150);
  ASSERT_EQ(B->HostDockSite(), Right);
  auto* T = dynamic_cast<TKxDockVCTree*>(Right->DockManager());
  ASSERT_EQ(Shape(T->TopZone()), "V[A,B]");
  TForm* First = T->FindControlZone(A) == T->TopZone()->ChildZones ? A : B;
  TForm* Second = First == A ? B : A;
  const Integer W1 = First->Width(), W2 = Second->Width(), PW = Right->Width();
  TKxDockSplitter* Sp = Server->Splitter(dpRight);
  const TPoint From = Sp->ClientToScreen(TPoint(Sp->Width() / 2, 100));
  SimulateMouseDown(From);
  Pump();
  SimulateMouseMove(TPoint(From.X - 30, From.Y));
  Pump();
  SimulateMouseUp(TPoint(From.X - 30, From.Y));
  Pump();
  ASSERT_EQ(Right->Width(), PW + 30);
  EXPECT_EQ(First->Width(), W1 + 30);
  EXPECT_EQ(Second->Width(), W2);
}

TEST_F(DockVCStyle, TheExpandButtonGivesOneFormTheColumnAndAPressMoreSharesItAgain) {
  Column();
  const Integer L = Left()->ClientHeight();
  const TPoint Expand = Find(B, HT_DOCK_EXPAND);
  Click(Expand);
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
  EXPECT_EQ(ZoneOf(A)->ZoneSizeStyle, zssMinimum);
  EXPECT_EQ(Len(A), 20);
  EXPECT_EQ(Len(B), L - 40);
  EXPECT_EQ(Len(C), 20);
  EXPECT_EQ(B->Top(), A->Top() + 20) << "the forms follow their zones";
  Click(Find(B, HT_DOCK_EXPAND));
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssNormal);
  EXPECT_EQ(ZoneOf(C)->ZoneSizeStyle, zssNormal);
  EXPECT_NEAR(Len(A), L / 3, 1);
  EXPECT_NEAR(Len(B), L / 3, 1);
  EXPECT_NEAR(Len(C), L / 3, 2);
  // Pressed and dragged off, the button lets go without a change.
  SimulateMouseDown(Left()->ClientToScreen(Find(B, HT_DOCK_EXPAND)));
  Pump();
  EXPECT_TRUE(ZoneOf(B)->ExpandBtnDown);
  EXPECT_EQ(LeftTree()->ExpandBtnZone(), ZoneOf(B));
  const TPoint Off = Left()->ClientToScreen(Find(B, HTCAPTION));
  SimulateMouseMove(Off);
  Pump();
  EXPECT_FALSE(ZoneOf(B)->ExpandBtnDown);
  SimulateMouseUp(Off);
  Pump();
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssNormal);
  EXPECT_EQ(LeftTree()->ExpandBtnZone(), nullptr);
}

// Across a panel a form takes the length it was dragged with, and a hidden
// form's length goes to its neighbours in proportion to what they hold.
TEST_F(DockVCStyle, AColumnGivesAndTakesLengthInProportion) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  DragTo(B, 40, 300);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "H[A,B]");
  const Integer L = Left()->ClientHeight();
  EXPECT_EQ(Len(B), LeftTree()->GetDropDockSize()) << "the length of the rectangle dragged in";
  EXPECT_EQ(Len(A), L - Len(B));
  C = VCTool("C", 800, 480);
  ASSERT_TRUE(C->ManualDock(Left(), A, alBottom));
  Pump();
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "H[A,C,B]");
  const Integer LA = Len(A), LC = Len(C), LB = Len(B);
  EXPECT_EQ(LA + LC + LB, L);
  C->Hide();
  Pump();
  EXPECT_EQ(Len(A) + Len(B), L);
  EXPECT_NEAR(double(Len(A)) / Len(B), double(LA) / LB, 0.02) << "A and B keep their proportion";
  C->Show();
  Pump();
  EXPECT_NEAR(Len(A), LA, 1);
  EXPECT_NEAR(Len(C), LC, 1);
  EXPECT_NEAR(Len(B), LB, 1);
}

TEST_F(DockVCStyle, AFormShownBesideAMaximisedOneComesBackMinimisedAndAHiddenOneGivesItsLength) {
  Column();
  const Integer L = Left()->ClientHeight();
  Click(Find(B, HT_DOCK_EXPAND));
  C->Hide();
  Pump();
  EXPECT_EQ(Len(A), 20);
  EXPECT_EQ(Len(B), L - 20) << "the maximised form takes what C gave up";
  C->Show();
  Pump();
  EXPECT_EQ(ZoneOf(C)->ZoneSizeStyle, zssMinimum);
  EXPECT_EQ(Len(C), 20);
  EXPECT_EQ(Len(B), L - 40);
}

// A column shorter than its forms used to fail an assertion on the expand
// press; each form now gets what there is, in order, inside the column.
TEST_F(DockVCStyle, AShortColumnSharesWhatThereIsInsteadOfFailing) {
  Column();
  for (Integer H : {2, 1, 0, 45}) {
    SCOPED_TRACE(H);
    Main->SetClientHeight(H);
    Pump();
    // The column keeps its last length when the panel has none left.
    const Integer L = LeftTree()->TopXYLimit();
    for (TKxDockZoneSizeStyle S : {zssMaximum, zssNormal}) {
      ZoneOf(A)->ZoneSizeStyle = ZoneOf(C)->ZoneSizeStyle = S == zssMaximum ? zssMinimum : zssNormal;
      ZoneOf(B)->ZoneSizeStyle = S;
      EXPECT_NO_THROW(LeftTree()->ResetDockZoneSizeStyle(LeftTree()->TopZone(), S, nullptr));
      Integer Prev = 0;
      for (TControl* F : {(TControl*)A, (TControl*)B, (TControl*)C}) {
        EXPECT_GE(ZoneOf(F)->ZoneLimit, Prev);
        EXPECT_LE(ZoneOf(F)->ZoneLimit, std::max(L, 0));
        Prev = ZoneOf(F)->ZoneLimit;
      }
      EXPECT_EQ(ZoneOf(C)->ZoneLimit, std::max(L, 0)) << "the last form ends with the column";
    }
  }
}

TEST_F(DockVCStyle, GrabbersShowBarsACloseButtonAndAnExpandButtonDisabledForALoneForm) {
  TForm* Lone = VCTool("A");
  DragTo(Lone, 3, 150);
  A = Lone;
  const TColor Text = ColorToRGB(clBtnText), Shadow = ColorToRGB(clBtnShadow), Light = ColorToRGB(clBtnHighlight);
  auto Pixel = [&](const TPoint& P) { return RenderControl(Left())->Canvas()->GetPixel(P.X, P.Y); };
  const TPoint Close = Find(A, HTCLOSE), Expand = Find(A, HT_DOCK_EXPAND);
  // The buttons sit side by side at the right end of the grabber, the
  // expand button first, each 12 pixels wide.
  EXPECT_EQ(Close.X - Expand.X, 12 + 2);
  const TPoint CloseMid(Close.X + 6, Close.Y + 6), ExpandMid(Expand.X + 6, Expand.Y + 6);
  EXPECT_EQ(Pixel(Close), Light) << "raised frame";
  EXPECT_EQ(Pixel(CloseMid), Text) << "the cross";
  EXPECT_EQ(Pixel(Expand), Light);
  EXPECT_EQ(Pixel(ExpandMid), Shadow) << "alone in its column: a grey arrow";
  EXPECT_EQ(Pixel(TPoint(A->Left() + 10, Close.Y + 3)), Light) << "the first raised bar";
  auto Hint = [&](const TPoint& P) {
    THintInfo Info;
    Info.HintControl = Left();
    Info.CursorPos = P;
    Left()->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
    return Info.HintStr;
  };
  EXPECT_EQ(Hint(Expand), "Expand");
  EXPECT_EQ(Hint(Close), RsDockKxDockTreeCloseBtnHint);
  EXPECT_EQ(Hint(TPoint(A->Left() + 10, Close.Y + 3)), "A");
  // In a column the arrow is dark, and a held close button looks pushed.
  B = VCTool("B", 800, 300);
  DragTo(B, 40, 300);
  ASSERT_EQ(B->HostDockSite(), Left());
  const TPoint E2 = Find(A, HT_DOCK_EXPAND);
  EXPECT_EQ(Pixel(TPoint(E2.X + 6, E2.Y + 6)), Text);
  const TPoint C2 = Find(A, HTCLOSE);
  SimulateMouseDown(Left()->ClientToScreen(C2));
  Pump();
  EXPECT_EQ(Pixel(C2), Shadow) << "pushed frame";
  SimulateMouseUp(Left()->ClientToScreen(C2));
  Pump();
  EXPECT_FALSE(A->Visible());
  const TPoint C3 = Find(B, HTCLOSE);
  ClientOf(B)->SetEnableCloseButton(false);
  EXPECT_NE(Pixel(TPoint(C3.X + 6, C3.Y + 6)), Text) << "a client without close button shows none";
  Integer H3 = 0;
  EXPECT_EQ(LeftTree()->HitTest(C3, H3), B);
  EXPECT_EQ(H3, HTCAPTION) << "and has none where it would be";
}

// Top and bottom panels carry their grabbers on the left, the close button
// above the expand button, and a rectangle above a top panel's first zone
// drops before all of it.
TEST_F(DockVCStyle, TopAndBottomPanelsHaveGrabbersOnTheLeftAndDropsAboveThem) {
  A = VCTool("A");
  DragTo(A, 300, 3);
  B = VCTool("B", 800, 400);
  DragTo(B, 300, Main->ClientHeight() - 3);
  TKxDockPanel* Top = Server->DockPanel(dpTop);
  TKxDockPanel* Bottom = Server->DockPanel(dpBottom);
  ASSERT_EQ(A->HostDockSite(), Top);
  ASSERT_EQ(B->HostDockSite(), Bottom);
  auto* BT = dynamic_cast<TKxDockVCTree*>(Bottom->DockManager());
  ASSERT_TRUE(BT);
  TPoint Close, Expand;
  for (Integer Y = B->Top(); Y < B->Top() + 40; ++Y)
    for (Integer X = B->Left() - 20; X < B->Left(); ++X) {
      Integer H = 0;
      if (BT->HitTest(TPoint(X, Y), H) != B) continue;
      if (H == HTCLOSE && !Close.Y) Close = TPoint(X, Y);
      if (H == HT_DOCK_EXPAND && !Expand.Y) Expand = TPoint(X, Y);
    }
  ASSERT_TRUE(Close.Y && Expand.Y);
  EXPECT_EQ(Expand.X, Close.X);
  EXPECT_EQ(Expand.Y - Close.Y, 12 + 2);
  auto* TT = dynamic_cast<TKxDockVCTree*>(Top->DockManager());
  ASSERT_TRUE(TT);
  TRect R(20, -60, 120, 40);
  const TPoint O = Top->ClientToScreen(TPoint(0, 0));
  OffsetRect(R, O.X, O.Y);
  TAlign Align = alNone;
  EXPECT_EQ(TT->GetDockEdge(R, TPoint(), Align, nullptr), nullptr);
  EXPECT_EQ(Align, alTop);
}

// The drop follows how much of the dragged rectangle lies on each side of
// a zone's boundary, across the panel and along it.
TEST_F(DockVCStyle, TheDropGoesWhereTheDraggedRectangleLiesMostly) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  DragTo(B, 40, 300);
  ASSERT_EQ(Shape(LeftTree()->TopZone()), "H[A,B]");
  const Integer W = Left()->ClientWidth(), H = Left()->ClientHeight(), Mid = ZoneOf(A)->ZoneLimit;
  const struct {
    const char* Name;
    TRect R;
    TControl* Dragged;
    TControl* On;
    TAlign Align;
  } Cases[] = {
      {"left of the panel", TRect(-90, 50, 10, 150), nullptr, nullptr, alLeft},
      {"right of the panel", TRect(W - 10, 50, W + 90, 150), nullptr, nullptr, alRight},
      {"below the panel", TRect(10, H + 10, 90, H + 100), nullptr, nullptr, alNone},
      {"over the top edge", TRect(10, -20, 90, 80), nullptr, A, alTop},
      {"top of A", TRect(10, 20, 90, 60), nullptr, A, alTop},
      {"bottom of A", TRect(10, Mid - 60, 90, Mid - 10), nullptr, A, alBottom},
      {"bottom of A dragging B", TRect(10, Mid - 60, 90, Mid - 10), B, B, alTop},
      {"bottom of B", TRect(10, H - 50, 90, H - 5), nullptr, B, alBottom},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRect S = C.R;
    const TPoint O = Left()->ClientToScreen(TPoint(0, 0));
    OffsetRect(S, O.X, O.Y);
    TAlign Align = alNone;
    EXPECT_EQ(LeftTree()->GetDockEdge(S, TPoint(), Align, C.Dragged), C.On);
    EXPECT_EQ(Align, C.Align);
    if (C.On) {
      EXPECT_EQ(LeftTree()->GetDropDockSize(), C.R.Height());
    }
  }
}

TEST_F(DockVCStyle, TheStreamKeepsSizeStylesAndDamagedStreamsChangeNothing) {
  Column();
  Click(Find(B, HT_DOCK_EXPAND));
  TMemoryStream S;
  LeftTree()->SaveToStream(&S);
  auto Bytes = [&](TMemoryStream& M) { return std::string(static_cast<const char*>(M.Memory()), size_t(M.Size())); };
  const std::string Saved = Bytes(S);
  Integer Version = 0;
  std::memcpy(&Version, Saved.data(), 4);
  EXPECT_EQ(Version, 262160);
  EXPECT_EQ(Byte(Saved[12]), zssNormal) << "the top zone's size style follows its level";
  // Read back over a changed layout, the size styles return.
  for (TControl* F : {(TControl*)A, (TControl*)B, (TControl*)C}) ZoneOf(F)->ZoneSizeStyle = zssNormal;
  S.SetPosition(0);
  LeftTree()->LoadFromStream(&S);
  Pump();
  EXPECT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
  EXPECT_EQ(ZoneOf(A)->ZoneSizeStyle, zssMinimum);
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
  EXPECT_EQ(ZoneOf(C)->ZoneSizeStyle, zssMinimum);
  const struct {
    const char* Name;
    std::function<void(std::string&)> Damage;
  } Damages[] = {
      {"size style out of range", [](std::string& D) { D[12] = 3; }},
      {"cut in a record", [](std::string& D) { D.resize(D.size() - 9); }},
      {"the base tree's version", [](std::string& D) { D[0] = 0; D[1] = 0; }},
  };
  for (const auto& C : Damages) {
    SCOPED_TRACE(C.Name);
    std::string D = Saved;
    C.Damage(D);
    TMemoryStream M;
    M.WriteBuffer(D.data(), Int64(D.size()));
    M.SetPosition(0);
    EXPECT_THROW(LeftTree()->LoadFromStream(&M), EKxDockError);
    EXPECT_EQ(Shape(LeftTree()->TopZone()), "H[A,B,C]");
    EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
    TMemoryStream Again;
    LeftTree()->SaveToStream(&Again);
    EXPECT_EQ(Bytes(Again), Saved);
  }
}

// A form the drag would drop beside, freed in the middle of the drag, is let
// go: the drop goes to the panel, nothing reads the freed form.
TEST_F(DockVCStyle, AFormFreedDuringADragOverItIsLetGo) {
  A = VCTool("A");
  DragTo(A, 3, 150);
  B = VCTool("B", 800, 300);
  B->SetFocus();
  Pump();
  const TPoint To = Main->ClientToScreen(TPoint(Left()->Width() / 2, 40));
  SimulateMouseDown(CaptionOf(B));
  Pump();
  SimulateMouseMove(To);
  SimulateMouseMove(To);
  Pump();
  ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
  ASSERT_EQ(KxGlobalDockManager->DragObject()->DropOnControl, A);
  Tools.erase(std::find(Tools.begin(), Tools.end(), A));
  delete A;
  A = nullptr;
  Pump();
  ASSERT_NE(KxGlobalDockManager->DragObject(), nullptr);
  EXPECT_EQ(KxGlobalDockManager->DragObject()->DropOnControl, nullptr);
  SimulateMouseMove(To);
  SimulateMouseUp(To);
  Pump();
  EXPECT_EQ(B->HostDockSite(), Left());
  EXPECT_EQ(Shape(LeftTree()->TopZone()).find('A'), std::string::npos);
  Left()->Repaint();
  Pump();
}

// The drag frame is thin (the checker brush, pen 1) while the drag moves
// over a site and thick (the drag's own brush, FrameWidth 3) otherwise.
TEST_F(DockVCStyle, TheDragFrameIsThinWhileMovingOverASite) {
  TForm* F = VCTool("F");
  TKxDockVCDragDockObject D(F);
  ASSERT_TRUE(D.ThinBrush()->GetBitmap());
  TCanvas* P = D.ThinBrush()->GetBitmap()->Canvas();
  EXPECT_EQ(P->GetPixel(0, 0), clBlack);
  EXPECT_EQ(P->GetPixel(1, 0), clWhite);
  EXPECT_EQ(P->GetPixel(7, 7), clBlack);
  const struct {
    TDragState Previous, Current;
    bool Erase, HadTarget, Thin;
  } Cases[] = {
      {dsDragEnter, dsDragMove, false, false, true},  {dsDragEnter, dsDragMove, true, false, false},
      {dsDragEnter, dsDragMove, true, true, true},    {dsDragMove, dsDragMove, false, false, true},
      {dsDragMove, dsDragLeave, true, false, true},   {dsDragMove, dsDragLeave, false, false, false},
      {dsDragEnter, dsDragEnter, false, false, false}, {dsDragEnter, dsDragLeave, true, true, false},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Previous << "," << C.Current << " erase " << C.Erase);
    D.PreviousState = C.Previous;
    D.CurrentState = C.Current;
    D.LastTarget = C.HadTarget ? Main : nullptr;
    TBrush* B = nullptr;
    Integer Pen = 0;
    TRect R;
    D.GetBrush_PenSize_DrawRect(B, Pen, C.Erase, R);
    EXPECT_EQ(B == D.ThinBrush(), C.Thin);
    EXPECT_EQ(Pen, C.Thin ? 1 : 3);
    if (C.Previous == dsDragMove && C.Current == dsDragLeave) {
      EXPECT_EQ(D.PreviousState, dsDragEnter);
      EXPECT_EQ(D.LastTarget, nullptr);
    }
  }
}

// The expand button pressed in a panel too short for its forms maximises
// the form without failing, and every form stays inside the column.
TEST_F(DockVCStyle, TheExpandButtonWorksInAPanelTooShortForItsForms) {
  Column();
  Main->SetClientHeight(50);
  Pump();
  const TPoint At = Find(B, HT_DOCK_EXPAND);
  EXPECT_NO_THROW(Click(At));
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
  const Integer L = LeftTree()->TopXYLimit();
  Integer Prev = 0;
  for (TControl* F : {(TControl*)A, (TControl*)B, (TControl*)C}) {
    EXPECT_GE(ZoneOf(F)->ZoneLimit, Prev);
    EXPECT_LE(ZoneOf(F)->ZoneLimit, L);
    Prev = ZoneOf(F)->ZoneLimit;
  }
  Left()->Repaint();
  Pump();
}

// With themes on, the grabber's buttons are the theme's small close button
// and scroll-bar arrow, pushed while held.
TEST_F(DockVCStyle, WithThemesOnTheButtonsAreTheThemesElements) {
  Column();
  struct TThemesOn {
    TThemesOn() { ThemeServices()->SetThemesEnabled(true); }
    ~TThemesOn() { ThemeServices()->SetThemesEnabled(false); }
  } On;
  Left()->Invalidate();
  Pump();
  // Whether the element, drawn alone at the button's size, stands in the
  // panel's picture at a corner within 2 pixels of At.
  auto Shows = [&](const TPoint& At, const TThemedElementDetails& D) {
    auto Alone = std::make_unique<TBitmap>();
    Alone->SetSize(12, 12);
    ThemeServices()->DrawElement(Alone->Canvas()->GetHandle(), D, TRect(0, 0, 12, 12));
    auto Shot = RenderControl(Left());
    for (Integer DY = -2; DY <= 2; ++DY)
      for (Integer DX = -2; DX <= 2; ++DX) {
        bool Same = true;
        for (Integer Y = 0; Y < 12 && Same; ++Y)
          for (Integer X = 0; X < 12 && Same; ++X)
            Same = Shot->Canvas()->GetPixel(At.X + DX + X, At.Y + DY + Y) == Alone->Canvas()->GetPixel(X, Y);
        if (Same) return true;
      }
    return false;
  };
  const TPoint Close = Find(B, HTCLOSE), Expand = Find(B, HT_DOCK_EXPAND);
  EXPECT_TRUE(Shows(Close, ThemeServices()->GetElementDetails(twSmallCloseButtonNormal)));
  EXPECT_TRUE(Shows(Expand, ThemeServices()->GetElementDetails(tsArrowBtnUpNormal)));
  SimulateMouseDown(Left()->ClientToScreen(Expand));
  Pump();
  EXPECT_TRUE(Shows(Expand, ThemeServices()->GetElementDetails(tsArrowBtnUpPushed)));
  SimulateMouseUp(Left()->ClientToScreen(Expand));
  Pump();
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
}

// Forms dock into the server's panels by drags in each style.
TEST_F(DockVCStyle, FormsDockIntoPanelsByDragsInEveryStyle) {
  const struct {
    const char* Name;
    std::function<TKxDockBasicStyle*(TComponent*)> Make;
    const char* Panel;
  } Styles[] = {
      {"basic", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockBasicStyle(O); }, "TKxDockPanel"},
      {"Delphi", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockDelphiStyle(O); }, "TKxDockDelphiPanel"},
      {"VC", [](TComponent* O) -> TKxDockBasicStyle* { return new TKxDockVCStyle(O); }, "TKxDockVCPanel"},
  };
  for (const auto& St : Styles) {
    SCOPED_TRACE(St.Name);
    TKxDockBasicStyle* S = St.Make(Main);
    S->AfterConstruction();
    Server->SetDockStyle(S);
    Pump();
    TForm* F = Tool("F", 800, 120);
    TForm* G = Tool("G", 800, 400);
    ClientOf(F)->SetDockStyle(S);
    ClientOf(G)->SetDockStyle(S);
    DragTo(F, 3, 150);
    DragTo(G, 300, Main->ClientHeight() - 3);
    EXPECT_EQ(F->HostDockSite(), Server->DockPanel(dpLeft));
    EXPECT_EQ(G->HostDockSite(), Server->DockPanel(dpBottom));
    EXPECT_EQ(Server->DockPanel(dpLeft)->ClassName(), St.Panel);
    for (TForm* X : {F, G}) {
      Tools.erase(std::find(Tools.begin(), Tools.end(), X));
      delete X;
    }
    Pump();
  }
}

}  // namespace
