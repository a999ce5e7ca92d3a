// The appearance objects of the navigation pane family and the tool panel:
// colour sets, themes and their notifications, copying managers, the
// background picture's placement, the style manager handed down to
// contained members, and the tool panel's layout, hit test and buttons.
#include "PagesTestSupport.h"

#include "Classes.Streaming.h"
#include "KxNavigationPane.h"
#include "vcl/ActnList.h"

using namespace pagestest;

namespace {

// Checks how appearance settings are stored, copied and passed on. The first tests build colour
// sets, style managers and background images with no form around them, read the values back and
// count notifications in lambdas, so each expected count depends on the steps before it. The later
// tests use the form of a fixture, because a pane or tool panel needs a parent before its layout,
// mouse input and painting can be checked. There a style manager drives the members of a pane, and
// a tool panel is measured, clicked and streamed.
TEST(NavColorsTest, DefaultsSettersAndAssign) {
  TKxNavPanelColors C;
  EXPECT_EQ(C.GetButtonColorFrom(), TColor(0xF7E2CD));
  EXPECT_EQ(C.GetButtonSeparatorColor(), TColor(0x808080));
  EXPECT_EQ(C.GetToolPanelColorFrom(), clWindow);
  int Changes = 0;
  C.OnChange = [&](TObject*) { ++Changes; };
  // Writing back the value already held must stay silent, otherwise the later counts would be off
  // by one.
  C.SetFrameColor(C.GetFrameColor());
  EXPECT_EQ(Changes, 0);
  C.SetFrameColor(clRed);
  EXPECT_EQ(Changes, 1);
  TKxNavPanelColors D;
  D.SetHeaderColorTo(clLime);
  // Two colours differ here, the red frame and the lime header end, yet the copy raises a single
  // notification: the count goes from 1 to 2.
  C.Assign(&D);
  EXPECT_EQ(Changes, 2);
  EXPECT_EQ(C.GetHeaderColorTo(), clLime);
  EXPECT_EQ(C.GetFrameColor(), D.GetFrameColor());
  // Assigning a set to itself changes nothing, so nothing is notified.
  C.Assign(&C);
  EXPECT_EQ(Changes, 2);
  TFont F;
  EXPECT_THROW(C.Assign(&F), EConvertError);
}

TEST(NavStyleManagerTest, ThemesNotifyAndEditsTurnCustom) {
  TKxNavPaneStyleManager M(nullptr);
  EXPECT_EQ(M.GetTheme(), nptStandard);
  // The manager starts from its theme's colours: a bare colour set begins with 0xF7E2CD for this
  // value, the standard theme with white.
  EXPECT_EQ(M.GetColors()->GetButtonColorFrom(), TColor(0xFFFFFF));
  // While a named theme determines the colours and fonts they are not stored; the hand edit
  // further down makes the colours stored.
  EXPECT_FALSE(M.IsColorsStored());
  EXPECT_FALSE(M.IsFontsStored());
  TKxNavStyleLink L;
  int Calls = 0;
  L.OnChange = [&](TObject* S) {
    // The handler receives the manager as its sender, not the link it was registered through.
    EXPECT_EQ(S, &M);
    ++Calls;
  };
  M.RegisterChanges(&L);
  M.SetTheme(nptStandard);
  EXPECT_EQ(Calls, 0);
  M.SetTheme(nptXPBlue);
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(M.GetColors()->GetButtonSeparatorColor(), TColor(0x2D9600));
  M.GetColors()->SetFrameColor(clRed);
  EXPECT_EQ(M.GetTheme(), nptCustom);
  EXPECT_EQ(Calls, 3) << "the switch to custom and the edit each notify";
  EXPECT_TRUE(M.IsColorsStored());
  M.UnregisterChanges(&L);
  EXPECT_EQ(L.Sender, nullptr);
}

// Both objects are on the heap so that the test can choose which side of the registration dies
// first.
TEST(NavStyleManagerTest, AFreedLinkOrManagerLeavesNoRegistration) {
  auto* M = new TKxNavPaneStyleManager(nullptr);
  auto* L = new TKxNavStyleLink;
  M->RegisterChanges(L);
  delete L;
  // The theme change notifies the registered links. A freed link still on the list would be called
  // here, so getting past this line is the check.
  M->SetTheme(nptXPOlive);
  TKxNavStyleLink L2;
  M->RegisterChanges(&L2);
  delete M;
  EXPECT_EQ(L2.Sender, nullptr);
}

TEST(NavStyleManagerTest, CopyingManagers) {
  TKxNavPaneStyleManager A(nullptr), B(nullptr);
  A.SetTheme(nptXPOlive);
  B.Assign(&A);
  EXPECT_EQ(B.GetTheme(), nptXPOlive);
  // From here A no longer matches a named theme, so the second copy has to carry the theme value
  // nptCustom together with the edited colours and header font.
  A.GetColors()->SetFrameColor(clRed);
  A.GetFonts()->GetHeaderFont()->SetSize(20);
  A.GetFonts()->GetNavPanelHotTrackFont()->SetSize(30);
  B.Assign(&A);
  EXPECT_EQ(B.GetTheme(), nptCustom);
  EXPECT_EQ(B.GetColors()->GetFrameColor(), clRed);
  EXPECT_EQ(B.GetFonts()->GetHeaderFont()->GetSize(), 20);
  // The size of the hot-track font does not travel with the copy: A has 30 and B keeps a different
  // size.
  EXPECT_NE(B.GetFonts()->GetNavPanelHotTrackFont()->GetSize(), 30);
}

TEST(NavBackgroundTest, PlacementTable) {
  // The picture is 200 x 100 and the target 100 x 100. Proportional fitting halves it to 100 x 50,
  // and centring puts its top at (100 - 50) / 2 = 25. Centring alone keeps the full size, so the
  // left edge is (100 - 200) / 2 = -50 and the picture overhangs on both sides.
  struct {
    const char* Name;
    bool Stretch, Proportional, Center;
    TRect Expected;
  } Cases[] = {
      {"proportional and centred", false, true, true, TRect(0, 25, 100, 75)},
      {"as it is", false, false, false, TRect(0, 0, 200, 100)},
      {"centred only", false, false, true, TRect(-50, 0, 150, 100)},
      {"stretched", true, false, false, TRect(0, 0, 100, 100)},
  };
  for (const auto& C : Cases) {
    TKxNavPaneBackgroundImage B;
    B.GetPicture()->Bitmap()->SetSize(200, 100);
    B.SetStretch(C.Stretch);
    B.SetProportional(C.Proportional);
    B.SetCenter(C.Center);
    EXPECT_EQ(B.CalcRect(TRect(0, 0, 100, 100)), C.Expected) << C.Name;
  }
}

TEST(NavBackgroundTest, TilesCoverTheRectangle) {
  TKxNavPaneBackgroundImage B;
  TBitmap* Tile = B.GetPicture()->Bitmap();
  Tile->SetSize(30, 10);
  Tile->Canvas()->Brush()->SetColor(clRed);
  Tile->Canvas()->FillRect(TRect(0, 0, 30, 10));
  B.SetTile(true);
  TBitmap Out(100, 20);
  // The white ground makes a pixel that no tile reached differ from the red of the tiles.
  Out.Canvas()->Brush()->SetColor(clWhite);
  Out.Canvas()->FillRect(TRect(0, 0, 100, 20));
  B.DrawImage(Out.Canvas(), TRect(0, 0, 100, 20));
  // Tiles of 30 x 10 start at x = 0, 30, 60 and 90 and at y = 0 and 10. The samples fall in each
  // of those columns and both rows; x = 99 lies in the last tile, which the right edge cuts short.
  for (Integer X : {0, 35, 65, 99})
    for (Integer Y : {0, 15}) EXPECT_EQ(ColorToRGB(Out.Canvas()->GetPixel(X, Y)), ColorToRGB(clRed)) << X << "," << Y;
}

class NavStyleProtocolTest : public PagesFormFixture {};

TEST_F(NavStyleProtocolTest, APaneHandsItsManagerToItsMembers) {
  auto* M = new TKxNavPaneStyleManager(Form.get());
  M->SetTheme(nptXPSilver);
  auto* Pane = new TKxNavigationPane(Form.get());
  Pane->SetParent(Form.get());
  Pane->AddPage("A");
  // Giving the pane its own manager switches off the use of the parent's and hands the same
  // manager to the splitter and the icon panel.
  Pane->SetStyleManager(M);
  EXPECT_FALSE(Pane->GetParentStyleManager());
  EXPECT_EQ(Pane->Splitter()->GetStyleManager(), M);
  EXPECT_EQ(Pane->Splitter()->GetColorFrom(), TColor(0xB8ABA9));
  EXPECT_EQ(Pane->IconPanel()->GetColors()->GetFrameColor(), TColor(0x527D92));
  // Members follow later theme changes without the manager being set again.
  M->SetTheme(nptXPOlive);
  EXPECT_EQ(Pane->Splitter()->GetColorFrom(), TColor(0x758D81));
  EXPECT_EQ(Pane->GetNavPage(0)->NavPanelButton()->GetColors()->GetButtonColorFrom(), TColor(0xD6F3E3));
  // Deleting the manager must clear the pointer in the pane and in the splitter, or both would
  // keep a dangling one.
  delete M;
  EXPECT_EQ(Pane->GetStyleManager(), nullptr);
  EXPECT_EQ(Pane->Splitter()->GetStyleManager(), nullptr);
}

class ToolPanelTest : public PagesFormFixture {
 protected:
  // The base SetUp has to run first, since the panel takes its form as owner and parent. The form
  // then frees the panel.
  void SetUp() override {
    PagesFormFixture::SetUp();
    Panel = new TKxNavPaneToolPanel(Form.get());
    Panel->SetParent(Form.get());
  }
  TKxNavPaneToolPanel* Panel = nullptr;
};

TEST_F(ToolPanelTest, DefaultsAndHeaderButtons) {
  EXPECT_EQ(Panel->Width(), 185);
  EXPECT_EQ(Panel->Height(), 41);
  EXPECT_EQ(Panel->GetHeaderHeight(), 29);
  EXPECT_EQ(Panel->GetButtonWidth(), 25);
  EXPECT_TRUE(Panel->GetCloseButton());
  // The button is 18 x 18. It ends 2 pixels before the right edge (185 - 2 = 183) and is centred
  // in the header: (29 - 18) / 2 gives 5.
  EXPECT_EQ(Panel->CloseButtonControl()->BoundsRect(), TRect(165, 5, 183, 23));
  // A header no taller than the button leaves no button at all: its rectangle becomes empty.
  Panel->SetHeaderHeight(18);
  Panel->SetBounds(0, 0, 185, 41);
  EXPECT_EQ(Panel->CloseButtonControl()->BoundsRect(), TRect(0, 0, 0, 0));
}

TEST_F(ToolPanelTest, AParentColorKeptOnRoundTrips) {
  EXPECT_TRUE(Panel->GetParentColor());
  Panel->SetParentColor(false);
  Panel->SetParentColor(true);
  // The reader creates components by class name, so the class must be registered before the form
  // is read back.
  RegisterClass(TKxNavPaneToolPanel::StaticClass());
  Panel->SetName("Tools");
  TMemoryStream S;
  S.WriteComponent(Form.get());
  S.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  S.ReadComponent(Copy.get());
  auto* P2 = dynamic_cast<TKxNavPaneToolPanel*>(Copy->FindComponent("Tools"));
  ASSERT_NE(P2, nullptr);
  EXPECT_TRUE(P2->GetParentColor());
}

TEST_F(ToolPanelTest, HitTestTable) {
  // The panel is 185 x 41 with a header of 29. So y = 35 is client area and y = 50 lies below the
  // panel, while a point on the grabber reports the header as well.
  struct {
    Integer X, Y;
    TKxToolPanelHitTestInfos Expected;
  } Cases[] = {{10, 5, {phtGrabber, phtHeader}}, {20, 5, {phtHeader}}, {10, 35, {phtClient}},
               {-1, 5, {phtToLeft}}, {10, 50, {phtBelow}}};
  for (const auto& C : Cases)
    EXPECT_EQ(Panel->GetHitTestInfoAt(C.X, C.Y), C.Expected) << C.X << "," << C.Y;
  // A hidden panel answers phtNowhere even for a point that was on the grabber.
  Panel->SetVisible(false);
  EXPECT_EQ(Panel->GetHitTestInfoAt(10, 5), TKxToolPanelHitTestInfos{phtNowhere});
}

TEST_F(ToolPanelTest, ToolButtonsAreLaidOutAndReportTheirIndex) {
  for (int I = 0; I < 3; ++I) Panel->GetButtons()->Add();
  Form->Show();
  Pump();
  Panel->Repaint();
  Pump();
  for (Integer I = 0; I < 3; ++I) {
    TKxNavPanelToolButton* B = Panel->GetButtons()->GetItem(I)->Button();
    // The step equals the default button width of 25, giving 3, 28 and 53. Each button is 19 wide,
    // so 6 pixels stay free between neighbours.
    EXPECT_EQ(B->Left(), 3 + 25 * I);
    EXPECT_EQ(B->Width(), 19);
    EXPECT_EQ(B->Height(), 18);
    EXPECT_TRUE(B->GetVisible());
  }
  Integer Clicked = -1;
  Panel->OnButtonClick = [&](TObject*, Integer I) { Clicked = I; };
  TKxNavPanelToolButton* B1 = Panel->GetButtons()->GetItem(1)->Button();
  SimulateClick(At(B1, 5, 5));
  Pump();
  EXPECT_EQ(Clicked, 1);
  // A button with an action runs the action instead.
  auto* Action = new TAction(Form.get());
  int Executed = 0;
  Action->SetOnExecute([&](TObject*) { ++Executed; });
  Panel->GetButtons()->GetItem(2)->SetAction(Action);
  // Back to -1, so that the last check proves OnButtonClick stayed silent while the action ran.
  Clicked = -1;
  SimulateClick(At(Panel->GetButtons()->GetItem(2)->Button(), 5, 5));
  Pump();
  EXPECT_EQ(Executed, 1);
  EXPECT_EQ(Clicked, -1);
}

TEST_F(ToolPanelTest, TheCloseButtonFiresOnClose) {
  Form->Show();
  Pump();
  int Closed = 0;
  Panel->OnClose = [&](TObject* S) {
    // The sender is the panel, although the click lands on its close button.
    EXPECT_EQ(S, Panel);
    ++Closed;
  };
  SimulateClick(At(Panel->CloseButtonControl(), 9, 9));
  Pump();
  EXPECT_EQ(Closed, 1);
}

TEST_F(ToolPanelTest, TheDropDownButtonTypeIsRefusedWhenSetNotWhenPainted) {
  TKxNavPanelToolButton* B = Panel->CloseButtonControl();
  // The exception comes from the setter and the old type stays in place, so the repaint below
  // still finds a type it can draw.
  EXPECT_THROW(B->SetButtonType(nibDropDown), EQuillException);
  EXPECT_EQ(B->GetButtonType(), nibClose);
  Form->Show();
  EXPECT_NO_THROW({
    Panel->Repaint();
    Pump();
  });
}

}  // namespace
