// The auto-hide style's tree: the pin button drawn and hit in the title
// bar, a click on it pinning a form away and back, and the tab visibility
// stored in a popup panel's layout.
#include <gtest/gtest.h>

#include <cstring>

#include "DockVSNetFixture.h"

using namespace dockserver;

namespace {

// Checks that three views of the pin button agree: the rectangle the dock tree reports, the pixels
// it paints there and the hit code it returns for a point. A form is dragged into the left panel,
// the tree is taken from that panel or from the popup, and clicks and painting then work in that
// site's client coordinates. The layout tests further down reuse these helpers to save the popup's
// tree as a string of bytes and load it back, whole or damaged. There the save has to come first,
// because it also creates the two forms the checks refer to.
class DockVSNetTree : public DockVSNet {
 protected:
  TKxDockVSNETTree* Tree(TWinControl* Site) { return dynamic_cast<TKxDockVSNETTree*>(Site->DockManager()); }
  TForm* Docked(const char* Name) {
    TForm* F = Form(Name);
    // A visible channel bar takes up the panel's left edge, so the drop then aims at x = 25
    // instead of 3 to land beyond it.
    DragTo(F, Channel(dpLeft)->GetVisible() ? 25 : 3, 150);
    EXPECT_EQ(F->HostDockSite(), Side(dpLeft));
    return F;
  }
  static void Click(TWinControl* Site, const TPoint& P) {
    const TPoint S = Site->ClientToScreen(P);
    SimulateMouseMove(S);
    Pump();
    SimulateMouseDown(S);
    Pump();
    SimulateMouseUp(S);
    Pump();
  }
  static TPoint Centre(const TRect& R) { return TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2); }
  std::unique_ptr<TBitmap> Painted(TWinControl* Site) {
    auto B = std::make_unique<TBitmap>(Site->ClientWidth(), Site->ClientHeight());
    // The backdrop is a colour the glyph never has, so a spot the tree leaves unpainted cannot
    // pass for a black or white pixel.
    B->Canvas()->Brush()->SetColor(clFuchsia);
    B->Canvas()->FillRect(TRect(0, 0, B->Width(), B->Height()));
    Tree(Site)->PaintSite(B->Canvas()->GetHandle());
    return B;
  }
};

TEST_F(DockVSNetTree, TreeHasTheStylesButtonGeometry) {
  TForm* A = Docked("A");
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  ASSERT_NE(T, nullptr);
  EXPECT_EQ(T->GetButtonWidth(), 16);
  EXPECT_EQ(T->GetButtonHeight(), 12);
  EXPECT_EQ(T->GetRightOffset(), 3);
  EXPECT_EQ(T->GetTopOffset(), 4);
  // The pin sits left of the close button, one button splitter apart.
  const TRect Pin = T->AutoHideButtonRect(A);
  // Counted from the form's right edge: the offset of 3, the close button's 16 and the gap of 2.
  // With that edge at 200 the close button spans 181 to 197 and the pin 163 to 179.
  EXPECT_EQ(Pin.Right, A->Left() + A->Width() - 16 - 3 - 2);
  EXPECT_EQ(Pin.Width(), 16);
  // The title bar lies above the form, so its band begins one grabber size over A's top, and the
  // button 4 below that.
  EXPECT_EQ(Pin.Top, A->Top() - T->GetGrabberSize() + 4);
}

TEST_F(DockVSNetTree, TheUprightPinIsDrawnAndHitWhereItIs) {
  TForm* A = Docked("A");
  Main->SetFocus();  // the title bar is drawn inactive: a black glyph
  Pump();
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  const TRect Pin = T->AutoHideButtonRect(A);
  auto B = Painted(Side(dpLeft));
  // Offsets count from the pin's top left corner, so the pixel checks hold wherever the button
  // ends up.
  auto Px = [&](Integer X, Integer Y) { return B->Canvas()->GetPixel(Pin.Left + X, Pin.Top + Y); };
  // The glyph is black, or white while the form holds the focus.
  const TColor Glyph = Px(9, 8);
  EXPECT_TRUE(Glyph == clBlack || Glyph == clWhite);
  EXPECT_EQ(Px(9, 9), Glyph) << "the pin's needle";
  EXPECT_EQ(Px(7, 4), Glyph) << "the pin's head";
  EXPECT_EQ(Px(10, 3), Glyph);
  EXPECT_NE(Px(8, 4), Glyph) << "inside the head";
  EXPECT_NE(Px(3, 9), Glyph) << "beside the pin";
  EXPECT_NE(Px(0, 11), clBlack) << "no frame while the mouse is elsewhere";
  Integer HT = 0;
  // The second point is a corner where no glyph is drawn: the whole rectangle has to answer, not
  // just the picture.
  for (const TPoint& P : {Centre(Pin), TPoint(Pin.Left + 1, Pin.Top + 1)}) {
    T->GetTopGrabbersHTFlag(P, HT, T->FindControlZone(A));
    EXPECT_EQ(HT, HT_DOCK_AUTOHIDE);
  }
  T->GetTopGrabbersHTFlag(TPoint(Pin.Left - 3, Pin.Top + 4), HT, T->FindControlZone(A));
  EXPECT_EQ(HT, HTCAPTION) << "left of the pin is the caption";
  // The close button begins 2 past the pin and is 16 wide, so 6 past the pin lies 4 inside it.
  T->GetTopGrabbersHTFlag(TPoint(Pin.Right + 6, Pin.Top + 4), HT, T->FindControlZone(A));
  EXPECT_EQ(HT, HTCLOSE) << "right of it the close button";
}

TEST_F(DockVSNetTree, ThePinHasItsHintAndTheCaptionStopsBeforeIt) {
  TForm* A = Docked("A");
  A->SetText("A caption long enough to run under both buttons of the title bar");
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  const TRect Pin = T->AutoHideButtonRect(A);
  THintInfo Info;
  Info.CursorPos = Centre(Pin);
  // The message carries a pointer to Info, and the panel writes its hint text into that same
  // record, which is read right after the call.
  Side(dpLeft)->Perform(CM_HINTSHOW, 0, LPARAM(&Info));
  EXPECT_EQ(Info.HintStr, "Auto Hide");
  const TRect Band(A->Left(), A->Top() - T->GetGrabberSize(), A->Left() + A->Width(), A->Top());
  EXPECT_LE(T->GetCaptionRect(Band).Right, Pin.Left) << "the caption ends before the pin";
}

TEST_F(DockVSNetTree, ClickingThePinMovesTheFormIntoTheChannelAndBack) {
  TForm* A = Docked("A");
  Click(Side(dpLeft), Centre(Tree(Side(dpLeft))->AutoHideButtonRect(A)));
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_EQ(A->HostDockSite(), C->VSPopupPanel) << "pinned away";
  EXPECT_TRUE(C->GetVisible());
  // Out on its tab, then the lying pin of the popup docks it back.
  C->MouseDown(mbLeft, TShiftState(), 10, 14);
  Run(400);
  ASSERT_TRUE(C->VSPopupPanel->GetVisible());
  // The popup has a tree of its own, so the pin's rectangle must be asked for again here; the one
  // from the side panel belongs to another site.
  TKxDockVSNETTree* PT = Tree(C->VSPopupPanel);
  const TRect Pin = PT->AutoHideButtonRect(A);
  Main->SetFocus();
  Pump();
  auto B = Painted(C->VSPopupPanel);
  auto Px = [&](Integer X, Integer Y) { return B->Canvas()->GetPixel(Pin.Left + X, Pin.Top + Y); };
  const TColor Glyph = Px(8, 8);
  EXPECT_TRUE(Glyph == clBlack || Glyph == clWhite) << "the lying pin's upright bar";
  EXPECT_EQ(Px(8, 4), Glyph);
  EXPECT_EQ(Px(12, 5), Glyph) << "its head";
  EXPECT_NE(Px(9, 10), Glyph) << "the upright pin's needle is not drawn";
  Click(C->VSPopupPanel, Centre(Pin));
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
  EXPECT_FALSE(C->GetVisible());
  // A side panel left at zero width would hold A as its client and still show nothing of it.
  EXPECT_GT(Side(dpLeft)->Width(), 0);
}

TEST_F(DockVSNetTree, PressingThePinAndLettingGoElsewhereChangesNothing) {
  TForm* A = Docked("A");
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  const TRect Pin = T->AutoHideButtonRect(A);
  SimulateMouseMove(Side(dpLeft)->ClientToScreen(Centre(Pin)));
  SimulateMouseDown(Side(dpLeft)->ClientToScreen(Centre(Pin)));
  Pump();
  // The zone is fetched while the button is held and read again after the release, which works
  // because A stays docked and keeps its zone.
  auto* Z = dynamic_cast<TKxDockVSNETZone*>(T->FindControlZone(A));
  ASSERT_NE(Z, nullptr);
  EXPECT_EQ(Z->AutoHideBtnState, TKxDockBtnState::bsDown);
  // This point is left of the pin and below the title bar, so the release hits neither the pin nor
  // another button.
  const TPoint Away = Side(dpLeft)->ClientToScreen(TPoint(Pin.Left - 30, Pin.Top + 60));
  SimulateMouseMove(Away);
  Pump();
  SimulateMouseUp(Away);
  Pump();
  EXPECT_EQ(A->HostDockSite(), Side(dpLeft));
  EXPECT_FALSE(Z->AutoHideBtnDown);
  EXPECT_EQ(Z->AutoHideBtnState, TKxDockBtnState::bsNormal);
  EXPECT_FALSE(Channel(dpLeft)->GetVisible());
}

TEST_F(DockVSNetTree, WithoutACloseButtonThePinTakesItsPlace) {
  TForm* A = Docked("A");
  ClientOf(A)->SetEnableCloseButton(false);
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  const TRect Pin = T->AutoHideButtonRect(A);
  // Without the close button and its gap the pin moves 18 to the right: for a form whose right
  // edge is at 200 it ends at 197 instead of 179.
  EXPECT_EQ(Pin.Right, A->Left() + A->Width() - 3) << "where the close button was";
  Main->SetFocus();
  Pump();
  auto B = Painted(Side(dpLeft));
  const TColor Glyph = B->Canvas()->GetPixel(Pin.Left + 9, Pin.Top + 8);
  EXPECT_TRUE(Glyph == clBlack || Glyph == clWhite);
  EXPECT_EQ(B->Canvas()->GetPixel(Pin.Left + 9, Pin.Top + 9), Glyph);
  Click(Side(dpLeft), Centre(Pin));
  EXPECT_EQ(A->HostDockSite(), Channel(dpLeft)->VSPopupPanel);
}

TEST_F(DockVSNetTree, NoPinOnASiteAlignedToTheClientArea) {
  TForm* A = Docked("A");
  Side(dpLeft)->SetAlign(alClient);
  TKxDockVSNETTree* T = Tree(Side(dpLeft));
  Integer HT = 0;
  // Aims at the place the pin would have, so it is the hit test itself that has to turn the point
  // down.
  T->GetTopGrabbersHTFlag(Centre(T->AutoHideButtonRect(A)), HT, T->FindControlZone(A));
  EXPECT_NE(HT, HT_DOCK_AUTOHIDE);
  Side(dpLeft)->SetAlign(alLeft);
}

TEST_F(DockVSNetTree, TheStylesOptionsAndTabsStartWithTheirOwnLook) {
  auto* Conjoin = dynamic_cast<TKxDockVSNETConjoinServerOption*>(VS->ConjoinServerOption());
  ASSERT_NE(Conjoin, nullptr);
  EXPECT_TRUE(Conjoin->GetSystemInfo());
  EXPECT_EQ(Conjoin->GetActiveFont()->GetColor(), clWhite);
  EXPECT_TRUE(Conjoin->GetActiveFont()->GetStyle().Empty()) << "plain, not the system's bold";
  EXPECT_EQ(Conjoin->GetInactiveFont()->GetColor(), clBlack);
  EXPECT_EQ(Conjoin->GetActiveTitleEndColor(), Conjoin->GetActiveTitleStartColor()) << "flat";
  EXPECT_EQ(Conjoin->GetInactiveTitleStartColor(), clBtnFace);
  EXPECT_EQ(Conjoin->GetInactiveTitleEndColor(), clBtnFace);
  auto* Tabs = dynamic_cast<TKxDockVSNETTabServerOption*>(VS->TabServerOption());
  ASSERT_NE(Tabs, nullptr);
  // A TColor holds blue, green and red from high to low, so this is red F7, green F3 and blue EF.
  EXPECT_EQ(Tabs->GetInactiveSheetColor(), TColor(0x00EFF3F7));
  EXPECT_EQ(Tabs->GetInactiveFont()->GetColor(), TColor(0x00525552));
  EXPECT_TRUE(Tabs->GetShowTabImages());
  // Tab hosts of the style get its sheets and its taller strip.
  std::unique_ptr<TKxDockTabPageControl> Pages(VS->TabDockClass(nullptr));
  auto* P = dynamic_cast<TKxDockVSNETTabPageControl*>(Pages.get());
  ASSERT_NE(P, nullptr);
  ASSERT_NE(P->Panel, nullptr);
  EXPECT_EQ(P->Panel->TabHeight, 25);
  EXPECT_EQ(P->Panel->GetCaptionTopOffset(), 1);
  std::unique_ptr<TKxDockTabSheet> Sheet(P->TabSheetClass(nullptr));
  auto* VSSheet = dynamic_cast<TKxDockVSNETTabSheet*>(Sheet.get());
  ASSERT_NE(VSSheet, nullptr);
  EXPECT_TRUE(VSSheet->OldVisible);
}

// ---------------------------------------------------------------------------
// Layouts of popup panels
// ---------------------------------------------------------------------------
class DockVSNetLayout : public DockVSNetTree {
 protected:
  // A and B pinned away, B's tab hidden; the popup panel's layout.
  std::string SaveWithHiddenTab() {
    A = Hidden("A");
    B = Hidden("B");
    VS->HideDockForm(ClientOf(B));
    TMemoryStream S;
    Tree(Popup())->SaveToStream(&S);
    // The layout is binary and may contain zero bytes, so the string is built with an explicit
    // length.
    return std::string(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  }
  TKxDockVSPopupPanel* Popup() { return Channel(dpLeft)->VSPopupPanel; }
  void Load(const std::string& Bytes) {
    TMemoryStream S;
    S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
    // Writing leaves the position at the end of the stream; without the rewind the tree would find
    // nothing to read.
    S.SetPosition(0);
    // As a layout being read loads it.
    BeginDockLoading();
    // The loading state must end on both paths. The damaged layouts throw through here, and
    // without the catch the next load would start inside the last one; the rethrow lets
    // EXPECT_THROW see the error.
    try {
      Tree(Popup())->LoadFromStream(&S);
    } catch (...) {
      EndDockLoading();
      throw;
    }
    EndDockLoading();
    Pump();
  }
  // Both are null until SaveWithHiddenTab has run, so a test calls it before it uses them.
  TForm *A = nullptr, *B = nullptr;
};

TEST_F(DockVSNetLayout, HiddenTabsComeBackHiddenWithTheFormsHideEvent) {
  const std::string Bytes = SaveWithHiddenTab();
  // Both docked back: the channel is empty.
  UnAutoHideDockForm(A);
  UnAutoHideDockForm(B);
  Pump();
  ASSERT_EQ(Channel(dpLeft)->GetBlockCount(), 0);
  Integer Hides = 0, Shows = 0;
  // The handlers are set after the forms were pinned, hidden and docked back, so the counts hold
  // just what the load itself fires.
  ClientOf(B)->OnFormHide = [&](TObject*) { ++Hides; };
  ClientOf(A)->OnFormShow = [&](TObject*) { ++Shows; };
  // Set after the layout was saved, so the 140 found in the pane later must come from the client
  // and not from Bytes.
  ClientOf(A)->VSPaneWidth = 140;
  Load(Bytes);
  TKxDockVSChannel* C = Channel(dpLeft);
  ASSERT_NE(C->FindPane(A), nullptr) << "the layout gives the forms their tabs again";
  ASSERT_NE(C->FindPane(B), nullptr);
  EXPECT_TRUE(C->FindPane(A)->Visible);
  EXPECT_FALSE(C->FindPane(B)->Visible) << "B's tab stays hidden";
  EXPECT_EQ(Hides, 1);
  EXPECT_EQ(Shows, 1);
  EXPECT_EQ(C->FindPane(A)->Width, 140) << "the pane takes the client's stored width";
  EXPECT_TRUE(C->GetVisible());
}

TEST_F(DockVSNetLayout, ADamagedLayoutIsRefusedWithTheTreeAndTabsUnchanged) {
  const std::string Bytes = SaveWithHiddenTab();
  TKxDockVSChannel* C = Channel(dpLeft);
  // Gives the tabs in channel order with their flags and then the bar's own state, so one string
  // comparison catches a lost, moved or switched tab.
  auto State = [&] {
    std::string S;
    for (Integer I = 0; I < C->GetBlockCount(); ++I)
      for (auto& P : C->GetBlock(I)->Panes) S += P->DockForm->GetName() + (P->Visible ? "+" : "-");
    return S + (C->GetVisible() ? " shown" : " hidden");
  };
  const std::string Before = State();
  std::string BadFlag = Bytes;
  // The flag is the fifth byte from the end, and 2 is neither off nor on. The second input is cut
  // just before that byte, so there the data runs out where the flag should be read.
  BadFlag[Bytes.size() - 5] = 2;  // the last zone's tab flag
  for (const std::string& Data : {BadFlag, Bytes.substr(0, Bytes.size() - 5)}) {
    EXPECT_THROW(Load(Data), EKxDockError);
    EXPECT_EQ(State(), Before);
    EXPECT_EQ(A->HostDockSite(), Popup());
    EXPECT_EQ(B->HostDockSite(), Popup());
  }
  // Pins down the state the loop compared against; otherwise a channel that was empty from the
  // start would pass as unchanged.
  EXPECT_EQ(Before, "A+B- shown");
}

}  // namespace
