// The gradient-caption docking with the VC look: the style's classes and
// options, grabbers with their expand button in every panel, the expand
// button sharing a column, the plain stream and form files.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "DockHostFixture.h"
#include "KxDockVIDVCStyle.h"
#include "KxThemes.h"

using namespace dockserver;

namespace {

class DockVIDVCStyle : public DockHosts {
 protected:
  void SetUp() override {
    DockHosts::SetUp();
    VV = new TKxDockVIDVCStyle(Main);
    VV->AfterConstruction();
    VV->SetName("VIDVCStyle");
    Server->SetDockStyle(VV);
    Main->SetBounds(100, 100, 600, 600);
    Pump();
  }
  TForm* Form(const char* Name, Integer X = 800, Integer Y = 120) {
    TForm* F = Tool(Name, X, Y);
    ClientOf(F)->SetDockStyle(VV);
    Pump();
    return F;
  }
  TKxDockPanel* Left() { return Server->DockPanel(dpLeft); }
  static TKxDockVIDVCTree* TreeOf(TWinControl* Site) { return dynamic_cast<TKxDockVIDVCTree*>(Site->DockManager()); }
  TKxDockVIDVCZone* ZoneOf(TControl* C) {
    return dynamic_cast<TKxDockVIDVCZone*>(TreeOf(C->HostDockSite())->FindControlZone(C, true));
  }
  // Three forms stacked in the left panel, top to bottom.
  void Column() {
    A = Form("A");
    DragTo(A, 3, 150);
    ASSERT_EQ(A->HostDockSite(), Left());
    B = Form("B", 800, 300);
    ASSERT_TRUE(B->ManualDock(Left(), A, alBottom));
    C = Form("C", 800, 480);
    ASSERT_TRUE(C->ManualDock(Left(), B, alBottom));
    Pump();
  }
  // The first point (top to bottom, left to right) of F's grabber where the
  // site's hit test gives HT.
  static TPoint Find(TControl* F, Integer HT) {
    TKxDockVIDVCTree* T = TreeOf(F->HostDockSite());
    for (Integer Y = F->Top() - 24; Y < F->Top() + 40; ++Y)
      for (Integer X = F->Left() - 24; X < F->Left() + F->Width(); ++X) {
        Integer H = 0;
        if (T->HitTest(TPoint(X, Y), H) == F && H == HT) return TPoint(X, Y);
      }
    ADD_FAILURE() << "no such button";
    return TPoint();
  }
  static void Click(TControl* F, const TPoint& P) {
    const TPoint S = F->HostDockSite()->ClientToScreen(P);
    SimulateMouseDown(S);
    Pump();
    SimulateMouseUp(S);
    Pump();
  }
  Integer Len(TControl* F) { return ZoneOf(F)->LimitSize(); }
  TKxDockVIDVCStyle* VV = nullptr;
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

TEST_F(DockVIDVCStyle, ServersUseTheStylesClassesAndTheTabOptionKeepsTheStripAtTheBottom) {
  EXPECT_TRUE(dynamic_cast<TKxDockVIDVCPanel*>(Left()));
  ASSERT_TRUE(TreeOf(Left()));
  EXPECT_EQ(TreeOf(Left())->GetBorderWidth(), 4);
  auto* Tabs = dynamic_cast<TKxDockVIDVCTabServerOption*>(VV->TabServerOption());
  ASSERT_TRUE(Tabs);
  EXPECT_EQ(Tabs->GetTabPosition(), tpBottom);
  for (TTabPosition P : {tpTop, tpLeft, tpRight}) {
    try {
      Tabs->SetTabPosition(P);
      ADD_FAILURE() << "no error for " << Integer(P);
    } catch (const EKxDockError& E) {
      EXPECT_EQ(String(E.Message()), RsEDockTabPositionMustBetpBottom);
    }
    EXPECT_EQ(Tabs->GetTabPosition(), tpBottom);
  }
  EXPECT_NO_THROW(Tabs->SetTabPosition(tpBottom));
  // A form dropped onto another's title bar makes a tab host whose strip is
  // at the bottom from the start, and keeps its own colours.
  Tabs->SetActiveSheetColor(clRed);
  TForm* F = Form("F", 700, 100);
  F->SetBounds(700, 100, 280, 200);
  TForm* G = Form("G", 700, 420);
  G->SetBounds(700, 420, 280, 200);
  Pump();
  G->SetFocus();
  Pump();
  SimulateMouseDown(CaptionOf(G));
  Pump();
  SimulateMouseMove(CaptionOf(F));
  Pump();
  EXPECT_TRUE(dynamic_cast<TKxDockVIDVCDragDockObject*>(KxGlobalDockManager->DragObject()));
  SimulateMouseMove(CaptionOf(F));
  Pump();
  SimulateMouseUp(CaptionOf(F));
  Pump();
  TKxDockTabHostForm* Host = TabHostOf(F);
  ASSERT_TRUE(Host);
  auto* Page = dynamic_cast<TKxDockVIDVCTabPageControl*>(Host->PageControl);
  ASSERT_TRUE(Page);
  EXPECT_EQ(Page->GetTabPosition(), tpBottom);
  EXPECT_NE(Page->GetActiveSheetColor(), clRed);
  EXPECT_TRUE(dynamic_cast<TKxDockVIDVCTabSheet*>(Page->ActivePage()));
}

// A form dragged onto a tab host leaves the focus where it was (the
// gradient-caption style gives it to the host's new active form).
TEST_F(DockVIDVCStyle, AFormDockedIntoATabHostTakesNoFocus) {
  TForm* F = Form("F", 700, 100);
  F->SetBounds(700, 100, 280, 200);
  TForm* G = Form("G", 700, 420);
  G->SetBounds(700, 420, 280, 200);
  Pump();
  G->SetFocus();
  Pump();
  Drag(CaptionOf(G), CaptionOf(F));
  TKxDockTabHostForm* Host = TabHostOf(F);
  ASSERT_TRUE(Host);
  for (bool Focuses : {false, true}) {
    SCOPED_TRACE(Focuses ? "gradient-caption focusing" : "this style");
    VV->FocusTabHostForm = Focuses;
    TForm* Other = Form(Focuses ? "O2" : "O1", 100, 420);
    TForm* H = Form(Focuses ? "H2" : "H1", 100, 100);
    Other->SetFocus();
    Pump();
    Drag(CaptionOf(H), CaptionOf(Host));
    EXPECT_EQ(TabHostOf(H), Host);
    EXPECT_EQ(Screen->ActiveForm() == Other, !Focuses);
  }
}

// A form file may hold a tab position the option refuses at run time: it
// loads, keeps the value and writes it back.
TEST(DockVIDVCFormFile, AnotherTabPositionLoadsAndIsKept) {
  RegisterClasses({TKxDockVIDVCStyle::StaticClass()});
  std::unique_ptr<TForm> Copy;
  ASSERT_NO_THROW(Copy = formtext::ReadForm("object Host: TForm\n"
                                            "  object S: TKxDockVIDVCStyle\n"
                                            "    TabServerOption.TabPosition = tpTop\n"
                                            "  end\n"
                                            "end\n"));
  auto* S = dynamic_cast<TKxDockVIDVCStyle*>(Copy->FindComponent("S"));
  ASSERT_TRUE(S);
  EXPECT_EQ(S->TabServerOption()->GetTabPosition(), tpTop);
  const String Text = formtext::TextOf(Copy.get());
  EXPECT_NE(Text.find("TabServerOption.TabPosition = tpTop"), String::npos) << Text;
  EXPECT_THROW(S->TabServerOption()->SetTabPosition(tpLeft), EKxDockError) << "once loaded, the rule holds";
  EXPECT_EQ(S->TabServerOption()->GetTabPosition(), tpTop);
}

TEST_F(DockVIDVCStyle, GrabbersSitOnTopInSidePanelsAndOnTheLeftInTopAndBottomPanels) {
  A = Form("A");
  DragTo(A, 3, 150);
  B = Form("B", 800, 400);
  DragTo(B, 300, Main->ClientHeight() - 3);
  ASSERT_EQ(A->HostDockSite(), Left());
  ASSERT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
  // Left panel: the expand button left of the close button.
  const TPoint Close = Find(A, HTCLOSE), Expand = Find(A, HT_DOCK_EXPAND);
  EXPECT_EQ(Close.Y, Expand.Y);
  EXPECT_EQ(Close.X - Expand.X, 13 + 2);
  EXPECT_LT(Close.Y, A->Top());
  // Bottom panel: the close button above the expand button, left of the form.
  const TPoint BClose = Find(B, HTCLOSE), BExpand = Find(B, HT_DOCK_EXPAND);
  EXPECT_EQ(BClose.X, BExpand.X);
  EXPECT_EQ(BExpand.Y - BClose.Y, 11 + 2);
  EXPECT_LT(BClose.X, B->Left());
}

// The buttons are the classic ones even with themes on; no caption text or
// gradient is drawn, so the title colours change nothing on screen.
TEST_F(DockVIDVCStyle, GrabbersAreTheClassicVCStripWhateverTheThemeAndTitleColours) {
  Column();
  struct TThemesOn {
    TThemesOn() { ThemeServices()->SetThemesEnabled(true); }
    ~TThemesOn() { ThemeServices()->SetThemesEnabled(false); }
  } On;
  const TColor Text = ColorToRGB(clBtnText), Light = ColorToRGB(clBtnHighlight), Shadow = ColorToRGB(clBtnShadow);
  auto Shot = [&] {
    Left()->Invalidate();
    Pump();
    return RenderControl(Left());
  };
  auto Dark = [&](TBitmap* Bmp, const TPoint& P) {
    Integer N = 0;
    for (Integer Y = P.Y + 1; Y < P.Y + 10; ++Y)
      for (Integer X = P.X + 1; X < P.X + 12; ++X) N += Bmp->Canvas()->GetPixel(X, Y) == Text;
    return N;
  };
  const TPoint Close = Find(B, HTCLOSE), Expand = Find(B, HT_DOCK_EXPAND);
  auto Before = Shot();
  EXPECT_EQ(Before->Canvas()->GetPixel(Close.X, Close.Y), Light) << "raised frame";
  EXPECT_EQ(Before->Canvas()->GetPixel(Expand.X, Expand.Y), Light);
  EXPECT_GT(Dark(Before.get(), Close), 6) << "the cross";
  EXPECT_GT(Dark(Before.get(), Expand), 2) << "a dark arrow: the button works in a column";
  EXPECT_EQ(Before->Canvas()->GetPixel(B->Left() + 10, Close.Y + 3), Light) << "the first raised bar";
  auto* Opt = dynamic_cast<TKxDockVIDVCConjoinServerOption*>(VV->ConjoinServerOption());
  ASSERT_TRUE(Opt);
  EXPECT_TRUE(Opt->GetSystemInfo());
  Opt->SetActiveTitleStartColor(clRed);
  Opt->SetInactiveTitleStartColor(clLime);
  EXPECT_FALSE(Opt->GetSystemInfo());
  auto After = Shot();
  for (Integer Y = B->Top() - 20; Y < B->Top(); ++Y)
    for (Integer X = B->Left(); X < B->Left() + B->Width(); ++X)
      ASSERT_EQ(After->Canvas()->GetPixel(X, Y), Before->Canvas()->GetPixel(X, Y)) << X << "," << Y;
  // A held expand button looks pushed.
  SimulateMouseDown(Left()->ClientToScreen(Expand));
  Pump();
  EXPECT_EQ(Shot()->Canvas()->GetPixel(Expand.X, Expand.Y), Shadow);
  SimulateMouseUp(Left()->ClientToScreen(Expand));
  Pump();
}

TEST_F(DockVIDVCStyle, TheExpandButtonGivesOneFormTheColumnAndAPressMoreSharesItAgain) {
  Column();
  const Integer L = Left()->ClientHeight(), Min = TreeOf(Left())->GetMinSize();
  for (TControl* F : {(TControl*)A, (TControl*)B, (TControl*)C})
    EXPECT_EQ(ZoneOf(F)->ZoneSizeStyle, zssMinimum) << "a new zone";
  Click(B, Find(B, HT_DOCK_EXPAND));
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
  EXPECT_EQ(ZoneOf(A)->ZoneSizeStyle, zssMinimum);
  EXPECT_EQ(Len(A), Min);
  EXPECT_EQ(Len(C), Min);
  EXPECT_EQ(Len(B), L - 2 * Min);
  Click(B, Find(B, HT_DOCK_EXPAND));
  EXPECT_EQ(ZoneOf(C)->ZoneSizeStyle, zssNormal);
  EXPECT_NEAR(Len(A), L / 3, 1);
  EXPECT_NEAR(Len(B), L / 3, 1);
  EXPECT_NEAR(Len(C), L / 3, 2);
  // Pressed and let go off the button: nothing changes.
  SimulateMouseDown(Left()->ClientToScreen(Find(B, HT_DOCK_EXPAND)));
  Pump();
  EXPECT_EQ(TreeOf(Left())->ExpandBtnZone(), ZoneOf(B));
  const TPoint Off = Left()->ClientToScreen(Find(B, HTCAPTION));
  SimulateMouseMove(Off);
  Pump();
  EXPECT_FALSE(ZoneOf(B)->ExpandBtnDown);
  SimulateMouseUp(Off);
  Pump();
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssNormal);
  EXPECT_EQ(TreeOf(Left())->ExpandBtnZone(), nullptr);
  // A lone form's button does nothing.
  B->Hide();
  C->Hide();
  Pump();
  Click(A, Find(A, HT_DOCK_EXPAND));
  EXPECT_NE(ZoneOf(A)->ZoneSizeStyle, zssMaximum);
}

// The stream is the plain record (no size-style byte); a maximised form
// comes back maximised, as the lengths show, so one press shares again.
TEST_F(DockVIDVCStyle, TheStreamIsThePlainRecordAndAMaximisedFormComesBack) {
  Column();
  TKxDockVIDVCTree* T = TreeOf(Left());
  TMemoryStream Plain;
  T->SaveToStream(&Plain);
  Integer Version = 0;
  std::memcpy(&Version, Plain.Memory(), 4);
  EXPECT_EQ(Version, 262144);
  Click(B, Find(B, HT_DOCK_EXPAND));
  TMemoryStream Max;
  T->SaveToStream(&Max);
  EXPECT_EQ(Max.Size(), Plain.Size()) << "no byte more per zone";
  Plain.SetPosition(0);
  T->LoadFromStream(&Plain);
  Pump();
  for (TControl* F : {(TControl*)A, (TControl*)B, (TControl*)C}) EXPECT_EQ(ZoneOf(F)->ZoneSizeStyle, zssMinimum);
  Max.SetPosition(0);
  T->LoadFromStream(&Max);
  Pump();
  EXPECT_EQ(ZoneOf(B)->ZoneSizeStyle, zssMaximum);
  EXPECT_EQ(ZoneOf(A)->ZoneSizeStyle, zssMinimum);
  Click(B, Find(B, HT_DOCK_EXPAND));
  EXPECT_NEAR(Len(A), Len(B), 1) << "one press shares the column again";
}

// Unlike the gradient-caption style, a form alone in a conjoin host keeps
// its grabber.
TEST_F(DockVIDVCStyle, AFormAloneInAConjoinHostKeepsItsGrabber) {
  TForm* F = Form("F", 700, 100);
  F->SetBounds(700, 100, 280, 200);
  TForm* G = Form("G", 700, 420);
  G->SetBounds(700, 420, 280, 200);
  Pump();
  DragOnto(G, F, 5, F->ClientHeight() / 2);
  TKxDockConjoinHostForm* Host = ConjoinHostOf(F);
  ASSERT_TRUE(Host);
  EXPECT_TRUE(dynamic_cast<TKxDockVIDVCConjoinPanel*>(Host->Panel));
  G->Hide();
  Pump();
  ASSERT_EQ(ConjoinHostOf(F), Host);
  EXPECT_GE(F->Top(), TreeOf(Host->Panel)->GetGrabberSize());
  Integer HT = 0;
  EXPECT_EQ(TreeOf(Host->Panel)->HitTest(TPoint(F->Left() + 10, F->Top() - 8), HT), F);
  EXPECT_EQ(HT, HTCAPTION);
}

}  // namespace

namespace {

// Flags of the gradient-caption classes that mean nothing in this style: not
// published, so form files neither carry nor accept them, and refused when a
// program sets anything but the value they keep.
TEST_F(DockVIDVCStyle, FlagsWithoutUseHereAreNotPublishedAndRefused) {
  auto* Conjoin = dynamic_cast<TKxDockVIDVCConjoinServerOption*>(VV->ConjoinServerOption());
  auto* Tabs = dynamic_cast<TKxDockVIDVCTabServerOption*>(VV->TabServerOption());
  ASSERT_TRUE(Conjoin && Tabs);
  const struct {
    TObject* Holder;
    TClass Counterpart;
    const char* Name;
    std::function<void(bool)> Set;
    std::function<bool()> Get;
    bool Kept;
  } Flags[] = {
      {VV, TKxDockVIDStyle::StaticClass(), "AlwaysShowGrabber", [&](bool V) { VV->SetAlwaysShowGrabber(V); },
       [&] { return VV->GetAlwaysShowGrabber(); }, false},
      {Conjoin, TKxDockVIDConjoinServerOption::StaticClass(), "ActiveTitleVerticalGradient",
       [&](bool V) { Conjoin->SetActiveTitleVerticalGradient(V); },
       [&] { return Conjoin->GetActiveTitleVerticalGradient(); }, false},
      {Conjoin, TKxDockVIDConjoinServerOption::StaticClass(), "InactiveTitleVerticalGradient",
       [&](bool V) { Conjoin->SetInactiveTitleVerticalGradient(V); },
       [&] { return Conjoin->GetInactiveTitleVerticalGradient(); }, false},
      {Conjoin, TKxDockVIDConjoinServerOption::StaticClass(), "ActiveDockGrabber",
       [&](bool V) { Conjoin->SetActiveDockGrabber(V); }, [&] { return Conjoin->GetActiveDockGrabber(); }, false},
      {Tabs, TKxDockVIDTabServerOption::StaticClass(), "ShowCloseButtonOnTabs",
       [&](bool V) { Tabs->SetShowCloseButtonOnTabs(V); }, [&] { return Tabs->GetShowCloseButtonOnTabs(); }, false},
      {Tabs, TKxDockVIDTabServerOption::StaticClass(), "ShowCloseButtonOnGrabber",
       [&](bool V) { Tabs->SetShowCloseButtonOnGrabber(V); }, [&] { return Tabs->GetShowCloseButtonOnGrabber(); },
       true},
  };
  const String Text = formtext::TextOf(Main);
  for (const auto& F : Flags) {
    SCOPED_TRACE(F.Name);
    EXPECT_FALSE(IsPublishedProp(F.Holder, F.Name));
    EXPECT_TRUE(IsPublishedProp(F.Counterpart, F.Name)) << "the gradient-caption style keeps it";
    EXPECT_EQ(Text.find(F.Name), String::npos);
    EXPECT_THROW(F.Set(!F.Kept), EKxDockError);
    EXPECT_EQ(F.Get(), F.Kept);
    EXPECT_NO_THROW(F.Set(F.Kept));
  }
  // The active sheet colour has no declared default here: always written.
  EXPECT_NE(Text.find("TabServerOption.ActiveSheetColor = clBtnFace"), String::npos) << Text;
  // Assign from the gradient-caption option takes the colours, not the flags.
  auto* Vid = new TKxDockVIDStyle(Main);
  Vid->AfterConstruction();
  Vid->VIDConjoinOption()->SetActiveTitleVerticalGradient(true);
  Vid->VIDConjoinOption()->SetActiveDockGrabber(true);
  Vid->VIDConjoinOption()->SetActiveTitleStartColor(clRed);
  Conjoin->Assign(Vid->VIDConjoinOption());
  EXPECT_EQ(Conjoin->GetActiveTitleStartColor(), clRed);
  EXPECT_FALSE(Conjoin->GetActiveTitleVerticalGradient());
  EXPECT_FALSE(Conjoin->GetActiveDockGrabber());
  EXPECT_FALSE(Conjoin->GetSystemInfo());
}

TEST(DockVIDVCFormFile, AFlagTheStyleDoesNotPublishIsRefusedOnLoad) {
  RegisterClasses({TKxDockVIDVCStyle::StaticClass()});
  EXPECT_ANY_THROW(formtext::ReadForm("object Host: TForm\n"
                                      "  object S: TKxDockVIDVCStyle\n"
                                      "    AlwaysShowGrabber = True\n"
                                      "  end\n"
                                      "end\n"));
}

}  // namespace
