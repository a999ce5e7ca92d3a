// The zone tree of the gradient-caption style: title bars painted and hit,
// drops aimed at splitters and title bars, zones that keep their shares, and
// a layout saved and read back (and refused when damaged).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DockHostFixture.h"
#include "KxAppIniStorage.h"
#include "KxDockInfo.h"
#include "KxDockVIDStyle.h"

using namespace dockserver;

namespace {

class DockVIDTree : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VID = new TKxDockVIDStyle(Main);
    VID->SetName("VIDStyle");
    VID->AfterConstruction();
    Server->SetDockStyle(VID);
    // Main ends at x = 700, so a form made by Form with its default X of 800 starts clear of it.
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
  // The name matters beyond lookup: Shape prints it for the form's zone, and the expected layouts
  // are compared by these names.
  TForm* Form(const char* Name, Integer X = 800, Integer Y = 120) {
    TForm* F = Tool(Name, X, Y);
    ClientOf(F)->SetDockStyle(VID);
    return F;
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  // Null when the site has no dock manager or one of another type, so this doubles as a check that
  // the style installed its own tree.
  TKxDockVIDTree* Tree(TWinControl* Site) { return dynamic_cast<TKxDockVIDTree*>(Site->DockManager()); }
  // A and B docked in the left panel, A above B.
  void TwoInLeft() {
    // A failed ASSERT returns from this helper alone, and the calling test goes on. B is dropped
    // an eighth of A's height above A's lower edge: for a height of 400 that is y = 350, inside
    // the lower fifth.
    A = Form("A");
    B = Form("B", 800, 400);
    DragTo(A, 3, 150);
    ASSERT_EQ(A->HostDockSite(), Left());
    // B onto the lower fifth of A (away from the main form's bottom edge).
    DragOntoDocked(B, A, A->Width() / 2, A->Height() - A->Height() / 8);
    ASSERT_EQ(B->HostDockSite(), Left());
    ASSERT_LT(A->Top(), B->Top());
  }
  // TwoInLeft, then C onto B's title bar: a tab host of B and C in B's place.
  TKxDockTabHostForm* TabsInLeft() {
    TwoInLeft();
    C = Form("C", 800, 300);
    // y = -9 lies above B's client area, in the middle of the 18 pixel title bar that the tree
    // paints over B. A drop there makes tabs and does not split the zone.
    DragOntoDocked(C, B, 40, -9);
    return TabHostOf(B);
  }
  // X and Y are client coordinates of Target, and a negative Y reaches the title bar above it. F
  // gets the focus first and the messages are pumped, so its caption is ready to be grabbed.
  void DragOntoDocked(TForm* F, TControl* Target, Integer X, Integer Y) {
    F->SetFocus();
    Pump();
    Drag(CaptionOf(F), Target->ClientToScreen(TPoint(X, Y)));
    Pump();
  }
  // Writes the zone tree as text, depth first. A leaf gives its control's name; H[...] is a stack
  // from top to bottom and V[...] a row from left to right, so H[A,V[Q,P]] means A above, Q and P
  // side by side below.
  static std::string Shape(TKxDockZone* Z) {
    if (!Z) return "nil";
    if (Z->ChildControl) return Z->ChildControl->GetName();
    std::string S = Z->Orientation == doHorizontal ? "H[" : Z->Orientation == doVertical ? "V[" : "N[";
    for (auto* C = Z->ChildZones; C; C = C->NextSibling) S += Shape(C) + (C->NextSibling ? "," : "");
    return S + "]";
  }
  // The site painted by its tree alone.
  std::unique_ptr<TBitmap> Painted(TWinControl* Site) {
    // The tree paints into a bitmap of the site's client size, so the pixels do not depend on what
    // covers the window or on paint messages still waiting.
    auto B = std::make_unique<TBitmap>(Site->ClientWidth(), Site->ClientHeight());
    Tree(Site)->PaintSite(B->Canvas()->GetHandle());
    return B;
  }
  TKxDockVIDStyle* VID = nullptr;
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DockVIDTree, TreeTakesTheStylesSizesAndButtonGeometry) {
  TwoInLeft();
  TKxDockVIDTree* T = Tree(Left());
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetGrabberSize(), 18);
  EXPECT_EQ(T->GetDockSplitterWidth(), 4);
  EXPECT_EQ(T->GetButtonWidth(), 13);
  EXPECT_EQ(T->GetButtonHeight(), 11);
  EXPECT_EQ(T->GetMinSize(), 20);
  EXPECT_EQ(A->Top(), 18) << "the title bar sits above the form";
  EXPECT_TRUE(T->GetShowCloseButtonOnGrabber()) << "from the tab option";
  // The tree is already in use here, so the new size has to reach it from the style's option
  // without docking again.
  VID->VIDConjoinOption()->SetGrabbersSize(24);
  EXPECT_EQ(T->GetGrabberSize(), 24);
}

TEST_F(DockVIDTree, TitleBarsShowTheGradientTheCaptionAndTheCloseButton) {
  TwoInLeft();
  auto* O = VID->VIDConjoinOption();
  // Equal start and end colours turn each gradient into one flat colour. A single pixel then tells
  // an active bar from an inactive one, and any other colour in the caption area must be text.
  O->SetInactiveTitleStartColor(clRed);
  O->SetInactiveTitleEndColor(clRed);
  O->SetActiveTitleStartColor(clLime);
  O->SetActiveTitleEndColor(clLime);
  A->SetFocus();
  Pump();
  auto Bmp = Painted(Left());
  TKxDockVIDTree* T = Tree(Left());
  auto Px = [&](Integer X, Integer Y) { return Bmp->Canvas()->GetPixel(X, Y); };
  // Rows 2 to 16 of the frame make 15, which is the grabber size 18 less 3; row 17 is the first
  // one below the bar.
  const TRect RA = T->GetFrameRect(A), RB = T->GetFrameRect(B);
  EXPECT_EQ(Px(RA.Left + 1, RA.Top + 2), clLime) << "the focused form's bar";
  EXPECT_EQ(Px(RA.Left + 1, RA.Top + 16), clLime) << "last row of the bar";
  EXPECT_NE(Px(RA.Left + 1, RA.Top + 17), clLime) << "the bar is GrabberSize - 3 high";
  EXPECT_EQ(Px(RB.Left + 1, RB.Top + 2), clRed) << "the other form's bar";
  // The close button: 13 x 11 pixels, 17 left of the right edge, 4 down.
  const Integer BX = RB.Right - 17, BY = RB.Top + 4;
  EXPECT_EQ(Px(BX, BY + 5), ColorToRGB(clBtnHighlight)) << "its left edge";
  EXPECT_EQ(Px(BX + 1, BY + 1), ColorToRGB(clBtnFace));
  EXPECT_EQ(Px(BX + 12, BY + 5), ColorToRGB(clBtnShadow)) << "its right edge";
  EXPECT_EQ(Px(BX - 1, BY + 5), clRed) << "the bar goes on left of it";
  // Caption ink between the bar's start and the button.
  bool Ink = false;
  // One pixel that is not red is enough, since the inactive bar is flat red. The scan stays inside
  // the bar's rows and stops short of the button, whose own edges would count as ink.
  for (Integer X = RB.Left + 2; X < BX - 2 && !Ink; ++X)
    for (Integer Y = RB.Top + 3; Y <= RB.Top + 14; ++Y)
      if (Px(X, Y) != clRed) Ink = true;
  EXPECT_TRUE(Ink);
}

// Each case names the control whose place must be repainted. A form inside the tab host has no
// zone of its own in the panel's tree, so for C that place is the host's.
TEST_F(DockVIDTree, ACaptionChangeOrAHostInvalidationRepaintsTheFormsPlace) {
  TKxDockTabHostForm* Tabs = TabsInLeft();
  ASSERT_NE(Tabs, nullptr);
  ASSERT_EQ(Tabs->HostDockSite(), Left());
  struct Case {
    const char* What;
    std::function<void()> Do;
    TControl* Place;
  } Cases[] = {{"caption", [&] { A->SetText("New caption"); }, A},
               {"invalidate host", [&] { A->Perform(CM_INVALIDATEDOCKHOST, 0, 0); }, A},
               {"a page's form invalidates its host", [&] { C->Perform(CM_INVALIDATEDOCKHOST, 0, 0); }, Tabs}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.What);
    // Paints still waiting are worked off first, so the update rectangle read after Do comes from
    // Do alone. There must be no Pump between Do and that read, as painting would empty the
    // rectangle again.
    Pump();
    TRect Place, U;
    Tree(Left())->GetControlBounds(K.Place, Place);
    ASSERT_FALSE(GetUpdateRect(Left()->Handle(), &U, false)) << "nothing pending before";
    K.Do();
    ASSERT_TRUE(GetUpdateRect(Left()->Handle(), &U, false));
    // The union of U and Place equals U only if U already contains Place, so a larger update area
    // passes and one that misses the title bar does not.
    TRect Both;
    UnionRect(Both, U, Place);
    EXPECT_EQ(Both, U) << "the place with its title bar is to be painted again";
  }
}

TEST_F(DockVIDTree, CloseButtonIsHitExactlyWhereItIsDrawn) {
  TwoInLeft();
  TKxDockVIDTree* T = Tree(Left());
  // The button takes x from R - 13 to R - 1 and y from Top to Top + 10. The rows test the last
  // pixel inside and the first outside: R - 14 and R are caption, Top + 10 still closes, Top + 11
  // does not. With the frame ending at B's right edge, R - 13 is the Right - 17 used for painting.
  const Integer R = B->Left() + B->Width() - 4, Top = B->Top() - 18 + 4;
  struct Case {
    Integer X, Y, HT;
  } Cases[] = {
      {R - 14, Top + 3, HTCAPTION}, {R - 13, Top + 3, HTCLOSE},  {R - 1, Top + 3, HTCLOSE},
      {R, Top + 3, HTCAPTION},      {R - 5, Top - 1, HTCAPTION}, {R - 5, Top + 10, HTCLOSE},
      {R - 5, Top + 11, HTCAPTION}, {B->Left() + 10, Top, HTCAPTION},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.X << "," << C.Y);
    Integer HT = 0;
    TKxDockZone* Z = T->InternalHitTest(TPoint(C.X, C.Y), HT);
    ASSERT_NE(Z, nullptr);
    EXPECT_EQ(Z->ChildControl, B);
    EXPECT_EQ(HT, C.HT);
  }
}

// What counts is the number of visible forms, not of docked ones: hiding Q takes away P's bar
// although Q was not undocked. Setting the option on the style must then bring the bar back in a
// host that is already laid out.
TEST_F(DockVIDTree, ASingleFormInAConjoinHostHasNoTitleBarUnlessAlwaysShown) {
  TForm* P = Form("P", 100, 100);
  TForm* Q = Form("Q", 700, 400);
  P->SetBounds(100, 100, 300, 240);
  Q->SetBounds(700, 400, 300, 240);
  Pump();
  DragOnto(Q, P, 4, P->ClientHeight() / 2);
  TKxDockConjoinHostForm* H = ConjoinHostOf(P);
  ASSERT_NE(H, nullptr);
  EXPECT_EQ(P->Top(), 18) << "two forms: each has its bar";
  Q->Hide();
  Pump();
  EXPECT_EQ(P->Top(), 0) << "one visible form fills the panel";
  VID->SetAlwaysShowGrabber(true);
  Pump();
  EXPECT_EQ(P->Top(), 18);
}

TEST_F(DockVIDTree, ATabHostDockedInAPanelShowsTheCloseButtonOnlyWhenAsked) {
  TKxDockTabHostForm* Tabs = TabsInLeft();
  ASSERT_NE(Tabs, nullptr);
  EXPECT_EQ(TabHostOf(C), Tabs);
  EXPECT_EQ(Tabs->HostDockSite(), Left());
  EXPECT_EQ(Shape(Tree(Left())->TopZone()), "H[A," + Tabs->GetName() + "]") << "in B's place, below A";
  // The sampled point, Right - 16 and Top + 5, is one pixel inside the button's upper left corner,
  // so it has the button's face colour when the button is drawn. Each call paints anew and so sees
  // the option's current value.
  auto Face = [&] {
    auto Bmp = Painted(Left());
    const TRect R = Tree(Left())->GetFrameRect(Tabs);
    return Bmp->Canvas()->GetPixel(R.Right - 16, R.Top + 5) == ColorToRGB(clBtnFace);
  };
  VID->VIDTabOption()->SetShowCloseButtonOnGrabber(false);
  EXPECT_FALSE(Face());
  VID->VIDTabOption()->SetShowCloseButtonOnGrabber(true);
  EXPECT_TRUE(Face());
}

TEST_F(DockVIDTree, AHostDroppedOnADockedTabHostsTitleHandsOverItsForms) {
  TwoInLeft();
  // This local C hides the fixture's member of the same name, which only TabsInLeft sets.
  TForm* C = Form("C", 800, 300);
  DragOntoDocked(C, B, 40, -9);
  TKxDockTabHostForm* Docked = TabHostOf(B);
  ASSERT_NE(Docked, nullptr);
  TForm* P = Form("P", 700, 100);
  TForm* Q = Form("Q", 700, 400);
  P->SetBounds(700, 100, 280, 200);
  Q->SetBounds(700, 400, 280, 200);
  Pump();
  Q->SetFocus();
  Pump();
  Drag(CaptionOf(Q), CaptionOf(P));
  TKxDockTabHostForm* Floating = TabHostOf(P);
  ASSERT_NE(Floating, nullptr);
  Floating->SetBounds(700, 100, 300, 250);
  Floating->SetFocus();
  Pump();
  // The target is given in the parent's coordinates because the title bar belongs to the panel,
  // above the docked host's own top edge; 9 pixels up is the middle of the 18 pixel bar.
  Drag(CaptionOf(Floating), Docked->Parent()->ClientToScreen(TPoint(Docked->Left() + 30, Docked->Top() - 9)));
  Pump();
  Pump();
  EXPECT_EQ(TabHostOf(P), Docked);
  EXPECT_EQ(TabHostOf(Q), Docked);
  EXPECT_EQ(Docked->PageControl->GetCount(), 4);
  // The panel's layout is the same as before the drop: the forms joined the existing host as
  // pages, and the floating host did not get a zone.
  EXPECT_EQ(Shape(Tree(Left())->TopZone()), "H[A," + Docked->GetName() + "]");
  FreeAllDockableForm();
  EXPECT_EQ(HostCount(), 1) << "the emptied host goes";
}

TEST_F(DockVIDTree, AConjoinHostDockedInAPanelBringsItsFormsWithTheirLayout) {
  A = Form("A");
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Left());
  TForm* P = Form("P", 700, 100);
  TForm* Q = Form("Q", 700, 400);
  P->SetBounds(700, 100, 300, 240);
  Q->SetBounds(700, 400, 300, 240);
  Pump();
  DragOnto(Q, P, 4, P->ClientHeight() / 2);
  TKxDockConjoinHostForm* H = ConjoinHostOf(P);
  ASSERT_NE(H, nullptr);
  // Q's share is measured while both forms are still in the floating host. After the drop it is
  // compared with Q's part of the width from Q's left edge to P's right edge, with a tolerance for
  // splitters and rounding.
  const double QShare = double(Q->Width()) / H->Panel->ClientWidth();
  H->SetFocus();
  Pump();
  // The host onto the lower fifth of A.
  Drag(CaptionOf(H), A->ClientToScreen(TPoint(A->Width() / 2, A->Height() - A->Height() / 8)));
  Pump();
  Pump();
  EXPECT_EQ(P->HostDockSite(), Left());
  EXPECT_EQ(Q->HostDockSite(), Left());
  // The leaves are P and Q themselves, not the host: its row V[Q,P] is taken over as one zone
  // below A.
  EXPECT_EQ(Shape(Tree(Left())->TopZone()), "H[A,V[Q,P]]");
  EXPECT_NEAR(double(Q->Width()) / (P->Left() + P->Width() - Q->Left()), QShare, 0.05) << "the host's proportions";
  FreeAllDockableForm();
  Pump();
  EXPECT_EQ(HostCount(), 0) << "the emptied host goes";
}

TEST_F(DockVIDTree, ADropNearASplitterGoesBetweenTheTwoForms) {
  TwoInLeft();
  TForm* C = Form("C", 800, 300);
  // Three pixels above A's lower edge is close enough to the splitter to aim at it. C then becomes
  // a third child of the same stack, with no nested zone around A or B.
  DragOntoDocked(C, A, A->Width() / 2, A->Height() - 3);
  ASSERT_EQ(C->HostDockSite(), Left());
  EXPECT_EQ(Shape(Tree(Left())->TopZone()), "H[A,C,B]");
  EXPECT_EQ(Tree(Left())->DropDockZone, nullptr) << "the aimed splitter belongs to that drop only";
}

TEST_F(DockVIDTree, ATabDropOnNoFormStillDocksTheForm) {
  TwoInLeft();
  TForm* C = Form("C", 800, 300);
  // alClient with no drop control names no form to share a tab host with. The form must still get
  // a zone of its own, or it would sit in the panel without the tree placing it.
  C->ManualDock(Left(), nullptr, alClient);
  Pump();
  EXPECT_EQ(C->HostDockSite(), Left());
  EXPECT_NE(Tree(Left())->FindControlZone(C), nullptr) << "the form has its zone, it is not lost in the panel";
  EXPECT_TRUE(C->Visible());
}

TEST_F(DockVIDTree, ZonesKeepTheirSharesWhenTheSiteGrows) {
  TwoInLeft();
  TKxDockZone* ZA = Tree(Left())->FindControlZone(A);
  ASSERT_NE(ZA, nullptr);
  // A is the first zone, so its ZoneLimit, the position of its far edge, stands for its size. If
  // the panel grew from 400 to 800 with a limit of 240, the limit would have to become about 480,
  // a share of 0.6 both times.
  const double Share = double(ZA->ZoneLimit) / Left()->ClientHeight();
  const Integer Before = Left()->ClientHeight();
  Main->SetHeight(Main->Height() + Before);
  Pump();
  ASSERT_GT(Left()->ClientHeight(), Before);
  EXPECT_NEAR(double(ZA->ZoneLimit) / Left()->ClientHeight(), Share, 0.01);
}

// Hiding C leaves its zone in the tree, so ZC stays usable. Asked for more than the whole extent,
// the zone gets half of what is left after a minimum of 20 for each of the other two: with an
// extent of 440 that is (440 - 40) / 2 = 200.
TEST_F(DockVIDTree, AnOversizedZoneShownAgainTakesHalfOfWhatTheMinimumSizesLeave) {
  TwoInLeft();
  TForm* C = Form("C", 800, 300);
  DragOntoDocked(C, A, A->Width() / 2, A->Height() - 3);
  ASSERT_EQ(Shape(Tree(Left())->TopZone()), "H[A,C,B]");
  TKxDockTree* T = Tree(Left());
  TKxDockZone* ZC = T->FindControlZone(C, true);
  C->Hide();
  Pump();
  const Integer Extent = ZC->ParentZone->HeightWidth(doHorizontal);
  ZC->Insert(Extent + 100, false);
  EXPECT_EQ(ZC->LimitSize(), (Extent - 2 * T->GetMinSize()) / 2);
  // A site squeezed to nothing keeps its zones for when it comes back.
  const Integer LimitA = T->FindControlZone(A, true)->ZoneLimit;
  // With a client height of 0 any share would come out as nothing. ResetBounds must leave the
  // limits alone here, since the old proportions could not be worked out again from zeros.
  Main->SetClientHeight(0);
  Pump();
  ASSERT_EQ(Left()->ClientHeight(), 0);
  T->ResetBounds(true);
  EXPECT_EQ(T->FindControlZone(A, true)->ZoneLimit, LimitA);
}

TEST_F(DockVIDTree, AZoneShownAgainTakesItsSizeFromItsNeighboursInProportion) {
  TwoInLeft();
  TForm* C = Form("C", 800, 300);
  DragOntoDocked(C, A, A->Width() / 2, A->Height() - 3);
  ASSERT_EQ(Shape(Tree(Left())->TopZone()), "H[A,C,B]");
  TKxDockTree* T = Tree(Left());
  TKxDockZone *ZA = T->FindControlZone(A, true), *ZB = T->FindControlZone(B, true), *ZC = T->FindControlZone(C, true);
  C->Hide();
  Pump();
  ASSERT_FALSE(ZC->GetVisibled());
  const Integer E = ZA->ParentZone->HeightWidth(doHorizontal);
  // The proportion is taken while C is hidden and A and B fill the stack. If they hold 330 and 110
  // of 440 and C then takes 200, they should come to about 180 and 60, still 3 to 1.
  const double AtoB = double(ZA->LimitSize()) / ZB->LimitSize();
  // A size that does not fit beside two zones of the minimum size.
  ZC->Insert(E + 100, false);
  EXPECT_EQ(ZC->LimitSize(), (E - 2 * 20) / 2) << "half of what the other two leave above their minimum";
  // The first zone's start plus the extent is the end of the stack. The last zone must reach it
  // after both Insert and Remove, or a gap or an overlap would be left at the edge.
  EXPECT_EQ(ZB->ZoneLimit, ZB->ParentZone->ChildZones->LimitBegin() + E) << "the last zone still ends at the end";
  EXPECT_NEAR(double(ZA->LimitSize()) / ZB->LimitSize(), AtoB, 0.1) << "the others keep their proportion";
  ZC->Remove(ZC->LimitSize(), true);
  EXPECT_EQ(ZB->ZoneLimit, ZB->ParentZone->ChildZones->LimitBegin() + E);
  EXPECT_NEAR(double(ZA->LimitSize()) / ZB->LimitSize(), AtoB, 0.1);
}

TEST_F(DockVIDTree, AMovedSplitterScalesTheZonesInsideTheNeighbours) {
  TwoInLeft();
  TForm* D = Form("D", 800, 300);
  TForm* E = Form("E", 800, 500);
  DragOntoDocked(D, B, B->Width() - 4, B->Height() / 2);
  DragOntoDocked(E, B, B->Width() / 3, B->Height() - B->Height() / 8);
  ASSERT_EQ(Shape(Tree(Left())->TopZone()), "H[A,V[H[B,E],D]]");
  TKxDockTree* T = Tree(Left());
  TKxDockZone* ZA = T->FindControlZone(A);
  TKxDockZone* ZB = T->FindControlZone(B);
  TKxDockZone* Lower = ZA->NextSibling;
  // ZoneLimit is a position, not a size, so the start of the lower zone is subtracted before
  // dividing. If that zone runs from 200 to 400 with B's limit at 300, the share is 0.5; moved to
  // begin at 240, B's limit must become about 320.
  const auto Share = [&] { return double(ZB->ZoneLimit - Lower->LimitBegin()) / Lower->LimitSize(); };
  const double Before = Share();
  const Integer Old = ZA->ZoneLimit;
  // The splitter under A, dragged 40 pixels down.
  const TPoint From = Left()->ClientToScreen(TPoint(A->Width() / 2, ZA->ZoneLimit - 2));
  SimulateMouseDown(From);
  Pump();
  SimulateMouseMove(From + TPoint(0, 20));
  SimulateMouseMove(From + TPoint(0, 40));
  SimulateMouseUp(From + TPoint(0, 40));
  Pump();
  ASSERT_NEAR(ZA->ZoneLimit, Old + 40, 2);
  EXPECT_NEAR(Share(), Before, 0.02) << "B keeps its share of the zone below the splitter";
}

TEST_F(DockVIDTree, APanelDropAfterCrossingAFloatingFormKeepsItsOwnRectangle) {
  // B dropped straight onto the lower part of A, docked in the left panel.
  TwoInLeft();
  const Integer Straight = B->Height();
  // B is floated again so that A is alone in the panel, as it was before the first drop. The
  // second drop uses the same point on A, which makes the two heights comparable.
  B->ManualDock(nullptr, nullptr, alNone);
  B->SetBounds(800, 400, 160, 120);
  Pump();
  ASSERT_EQ(B->HostDockSite(), nullptr);
  // The same drop, but on the way the mouse crosses the bottom band of a
  // large floating form, where a drop rectangle is shown.
  TForm* G = Form("G", 700, 200);
  G->SetBounds(700, 200, 400, 400);
  Pump();
  // G's area, 400 by 400 from (700, 200), covers B at (800, 400). B takes the focus to come to the
  // front, so the press lands on its caption and not on G.
  B->SetFocus();
  Pump();
  const TPoint To = A->ClientToScreen(TPoint(A->Width() / 2, A->Height() - A->Height() / 8));
  SimulateMouseDown(CaptionOf(B));
  Pump();
  SimulateMouseMove(G->ClientToScreen(TPoint(G->ClientWidth() / 2, G->ClientHeight() - 10)));
  SimulateMouseMove(G->ClientToScreen(TPoint(G->ClientWidth() / 2, G->ClientHeight() - 12)));
  Pump();
  // Without a rectangle shown over G, the rest would prove nothing, so this is an ASSERT. It has
  // to be checked before the mouse moves on to A.
  ASSERT_FALSE(KxDockVIDLastDockRect().IsEmpty()) << "a drop rectangle is shown over G";
  SimulateMouseMove(To);
  SimulateMouseMove(To);
  Pump();
  EXPECT_TRUE(KxDockVIDLastDockRect().IsEmpty()) << "left behind with G";
  SimulateMouseUp(To);
  Pump();
  ASSERT_EQ(B->HostDockSite(), Left());
  EXPECT_EQ(B->Height(), Straight) << "G's rectangle does not size B's zone";
}

// The three damaged copies lack the last four bytes, end after 40 bytes, or hold a negative name
// length. The unchanged shape and bounds mean that a load must find the damage before it replaces
// any zone.
TEST_F(DockVIDTree, ADamagedLayoutStreamIsRefusedWithTheTreeUnchanged) {
  TwoInLeft();
  TKxDockVIDTree* T = Tree(Left());
  TMemoryStream Good;
  T->SaveToStream(&Good);
  const std::string Bytes(static_cast<const char*>(Good.Memory()), size_t(Good.Size()));
  const std::string Before = Shape(T->TopZone());
  const TRect AR = A->BoundsRect(), BR = B->BoundsRect();
  std::string Negative = Bytes;
  const Integer Minus = -5;
  std::memcpy(Negative.data() + 44, &Minus, 4);  // the first leaf's name length
  for (const std::string& Data : {Bytes.substr(0, Bytes.size() - 4), Bytes.substr(0, 40), Negative}) {
    TMemoryStream S;
    S.WriteBuffer(Data.data(), Int64(Data.size()));
    // Writing leaves the position at the end of the stream, and LoadFromStream reads from the
    // current position.
    S.SetPosition(0);
    EXPECT_THROW(T->LoadFromStream(&S), EKxDockError);
    EXPECT_EQ(Shape(T->TopZone()), Before);
    EXPECT_EQ(A->BoundsRect(), AR);
    EXPECT_EQ(B->BoundsRect(), BR);
  }
}

TEST_F(DockVIDTree, AVIDLayoutIsSavedAndReadBack) {
  TKxDockTabHostForm* Tabs = TabsInLeft();
  ASSERT_NE(Tabs, nullptr);
  // The text holds the tab host's name as well as the forms' names, so the layout read back
  // matches only if the new host gets the old name.
  const std::string Saved = Shape(Tree(Left())->TopZone());
  TKxAppIniFileStorage S(nullptr);
  SaveDockTreeToAppStorage(&S, "Layout");
  DoFloatAllForm();
  Pump();
  FreeAllDockableForm();
  Pump();
  // Makes sure the saved layout is really gone, so that what is found after loading was built by
  // the load. Tabs is not used again after this; the host is looked up anew through B.
  ASSERT_EQ(B->HostDockSite(), nullptr);
  LoadDockTreeFromAppStorage(&S, "Layout");
  Pump();
  EXPECT_EQ(Shape(Tree(Left())->TopZone()), Saved);
  TKxDockTabHostForm* Again = TabHostOf(B);
  ASSERT_NE(Again, nullptr);
  EXPECT_EQ(TabHostOf(C), Again);
  EXPECT_TRUE(dynamic_cast<TKxDockVIDTabPageControl*>(Again->PageControl));
  EXPECT_EQ(A->HostDockSite(), Left());
}

}  // namespace
