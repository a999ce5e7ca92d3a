// The gradient title bar painted over the frame, its caption parts hidden
// from either end, its popup menu and its settings.
#include "AppFormTestSupport.h"
#include "KxGradientCaption.h"
#include "KxWndProcHook.h"

namespace appformtest {
namespace {

// Checks a painted title bar by capturing the window, frame included, and looking for colours
// inside the caption strip. ShowActive brings the form up in its active state, Shot takes the
// picture, and Strip converts the component's rectangle so that StripHas can search it. Part and
// SetRoom build captions of known colour and give them a chosen number of pixels, which lets a
// test decide which texts fit. Hooks count messages or menu openings where pixels say nothing, and
// must be removed before the variables they capture go out of scope.
class GradientCaptionTest : public AppFormFixture {
 protected:
  void SetUp() override {
    AppFormFixture::SetUp();
    Gradient = new TKxGradientCaption(Form.get());
    Gradient->SetFormCaption("Host");
  }
  void TearDown() override {
    // The hook captures a test's local variables, so it is cleared here even when a failed
    // assertion ends the test early.
    SetPopupMenuHook(nullptr);
    Other.reset();
    AppFormFixture::TearDown();
  }
  void ShowActive() {
    Form->Show();
    Pump();
    SetActiveWindow(Form->Handle());
    // Activation messages are handled before the update, so the caption is painted for the active
    // state.
    Pump();
    Gradient->Update();
  }
  // What the window shows now, frame included.
  std::unique_ptr<TBitmap> Shot() {
    // Pending paints must reach the window before it is copied, or the picture would show the
    // previous state.
    Pump();
    TRect R;
    GetWindowRect(Form->Handle(), R);
    auto B = std::make_unique<TBitmap>();
    B->SetSize(R.Width(), R.Height());
    CaptureWindow(Form->Handle(), B->Canvas()->GetHandle());
    return B;
  }
  // The caption strip the component paints, in window coordinates.
  TRect Strip() {
    TRect C = Gradient->CaptionRect(), W;
    GetWindowRect(Form->Handle(), W);
    // CaptionRect is in screen coordinates; subtracting the window's origin makes it match the
    // captured bitmap, whose (0, 0) is the frame's corner.
    OffsetRect(C, -W.Left, -W.Top);
    return C;
  }
  // Whether the strip holds a pixel near the colour (text is anti-aliased).
  bool StripHas(TBitmap* B, TColor Color) {
    const Cardinal Want = Cardinal(ColorToRGB(Color));
    const TRect S = Strip();
    for (Integer Y = S.Top; Y < S.Bottom; ++Y)
      for (Integer X = S.Left; X < S.Right; ++X) {
        const Cardinal P = Cardinal(ColorToRGB(B->Canvas()->GetPixel(X, Y)));
        bool Near = true;
        // Colours hold red, green and blue from the low byte up, and each channel may differ by
        // less than 40. Pure red thus matches red above 215 with green and blue below 40.
        for (int Shift : {0, 8, 16})
          Near = Near && std::abs(Integer((P >> Shift) & 0xFF) - Integer((Want >> Shift) & 0xFF)) < 40;
        if (Near) return true;
      }
    return false;
  }
  TKxCaption* Part(const String& Text, TColor Color, bool Glue = false) {
    TKxCaption* P = Gradient->GetCaptions()->Add();
    P->SetCaption(Text);
    // Changing the colour also gives the part its own font, so it no longer follows the
    // component's.
    P->GetFont()->SetColor(Color);
    P->SetGlueNext(Glue);
    return P;
  }
  Integer FormCaptionWidth() {
    // Any bitmap's canvas can measure text, so one pixel is enough.
    TBitmap B;
    B.SetSize(1, 1);
    B.Canvas()->SetFont(Gradient->GetFont());
    return B.Canvas()->TextWidth(Gradient->GetFormCaption());
  }
  // Sizes the form so that the text room of its caption is Room pixels.
  void SetRoom(Integer Room) {
    const Integer Frame = GetSystemMetrics(SM_CXFRAME), Button = GetSystemMetrics(SM_CXSIZE);
    const Integer Height = GetSystemMetrics(SM_CYCAPTION) - 1;
    // Adds back what the caption loses to both frames, three buttons, a space as wide as the
    // caption is high, and 2 pixels. With a frame of 4, buttons of 18 and a height of 18, a room
    // of 100 needs a width of 182.
    Form->SetWidth(Room + 2 * Frame + 3 * Button + Height + 2);
    Gradient->Update();
  }
  TKxGradientCaption* Gradient = nullptr;
  std::unique_ptr<TForm> Other;
};

TEST_F(GradientCaptionTest, TheActiveCaptionRunsFromStartToEndColour) {
  Gradient->SetStartColor(clRed);
  Gradient->SetEndColor(clBlue);
  ShowActive();
  ASSERT_TRUE(Gradient->FormActive());
  std::unique_ptr<TBitmap> B = Shot();
  const TRect S = Strip();
  // The bottom row is sampled because the caption text does not reach it.
  const TColor Left = ColorToRGB(B->Canvas()->GetPixel(S.Left, S.Bottom - 1));
  const TColor Right = ColorToRGB(B->Canvas()->GetPixel(S.Right - 1, S.Bottom - 1));
  // A fifth of the way in at the left, the end colour at the right.
  EXPECT_EQ(Right, ColorToRGB(clBlue));
  // A fifth of the way from red to blue is about 204 red and 51 blue, so the limits of 150 and 20
  // leave some slack.
  EXPECT_GT(Left & 0xFF, 150);
  EXPECT_GT((Left >> 16) & 0xFF, 20);
  // The buttons right of the strip are the frame's own.
  EXPECT_NE(ColorToRGB(B->Canvas()->GetPixel(S.Right + 20, S.Top + 8)), ColorToRGB(clBlue));
}

TEST_F(GradientCaptionTest, AnInactiveFormWithoutInactiveGradientIsSolidWithInactiveText) {
  Gradient->SetStartColor(clRed);
  Gradient->SetEndColor(clBlue);
  Gradient->SetFontInactiveColor(clYellow);
  ShowActive();
  // The form is shown active first, so the test covers the change to inactive and not just the
  // initial state.
  Other.reset(CreateNewForm<TForm>(nullptr));
  Other->SetBounds(700, 100, 200, 200);
  Other->Show();
  SetActiveWindow(Other->Handle());
  Pump();
  EXPECT_FALSE(Gradient->FormActive());
  std::unique_ptr<TBitmap> B = Shot();
  const TRect S = Strip();
  // The middle and the left edge both have the end colour, which rules out a gradient.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(S.Left + S.Width() / 2, S.Bottom - 1)), ColorToRGB(clBlue));
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(S.Left + 1, S.Bottom - 1)), ColorToRGB(clBlue));
  EXPECT_TRUE(StripHas(B.get(), clYellow));
}

TEST_F(GradientCaptionTest, AFormWithoutBorderIsNeverPainted) {
  Form->SetBorderStyle(bsNone);
  Form->SetColor(clLime);
  Gradient->SetEndColor(clBlue);
  ShowActive();
  std::unique_ptr<TBitmap> B = Shot();
  // The point (10, 5) would lie in a title bar if there were one; here it must show the form's own
  // colour.
  EXPECT_EQ(ColorToRGB(B->Canvas()->GetPixel(10, 5)), ColorToRGB(clLime));
}

TEST_F(GradientCaptionTest, CaptionButtonsFollowTheBorder) {
  struct Case {
    TFormBorderStyle Style;
    TBorderIcons Icons;
    Integer Buttons;
  };
  // Without biSystemMenu there are no buttons at all, even with both others set. A tool window
  // keeps only its close button, and help adds one to the dialog and the single border.
  const Case Cases[] = {
      {bsDialog, TBorderIcons{biSystemMenu, biHelp}, 2},
      {bsSizeable, TBorderIcons{biSystemMenu, biMinimize, biMaximize}, 3},
      {bsSizeable, TBorderIcons{biSystemMenu, biMinimize}, 3},  // the system shows both
      {bsSizeable, TBorderIcons{biMinimize, biMaximize}, 0},
      {bsToolWindow, TBorderIcons{biSystemMenu, biMaximize}, 1},
      {bsSingle, TBorderIcons{biSystemMenu, biHelp}, 2},
  };
  Form->HandleNeeded();
  for (const Case& C : Cases) {
    Form->SetBorderStyle(C.Style);
    Form->SetBorderIcons(C.Icons);
    // Changing the border can destroy the window handle, so it is created again before the caption
    // is measured.
    Form->HandleNeeded();
    // Starting from -1 means a count that was never filled in cannot pass for a valid 0.
    Integer Buttons = -1;
    Gradient->CaptionRect(nullptr, &Buttons);
    EXPECT_EQ(Buttons, C.Buttons) << C.Style;
  }
}

TEST_F(GradientCaptionTest, GradientStepsWrapAndRepaintOnlyWhenAGradientShows) {
  Gradient->SetGradientSteps(300);
  // The value keeps the remainder of a division by 256 with its sign: 300 - 256 = 44, and -300
  // gives -44.
  EXPECT_EQ(Gradient->GetGradientSteps(), 44);
  Gradient->SetGradientSteps(-300);
  EXPECT_EQ(Gradient->GetGradientSteps(), -44);
  ShowActive();
  Integer Paints = 0;
  // Returning false lets the message go on to the window, so counting does not disturb the
  // painting.
  RegisterWndProcHook(Form.get(), this, [&](TMessage& M) {
    Paints += M.Msg == WM_NCPAINT;
    return false;
  }, hoBeforeMsg);
  Gradient->SetGradientSteps(64);
  // The count is read without pumping, so the setter must repaint at once, and only once.
  EXPECT_EQ(Paints, 1);
  // Inactive, with no inactive gradient: nothing to repaint.
  Other.reset(CreateNewForm<TForm>(nullptr));
  Other->Show();
  SetActiveWindow(Other->Handle());
  Pump();
  Paints = 0;
  Gradient->SetGradientSteps(32);
  EXPECT_EQ(Paints, 0);
  // The hook refers to the local counter, and the form still receives messages during teardown.
  UnRegisterWndProcHook(Form.get(), this, hoBeforeMsg);
}

TEST_F(GradientCaptionTest, PartsHideFromTheLeftAndGluedPartsGoTogether) {
  // A white gradient leaves the texts as the only colours, so finding a colour means its part was
  // drawn.
  Gradient->SetStartColor(clWhite);
  Gradient->SetEndColor(clWhite);
  Gradient->GetFont()->SetColor(clBlack);
  TKxCaption* A = Part("AAAA", clRed);
  // The glue flag ties B to the part after it, C.
  TKxCaption* B = Part("BBBB", clLime, true);
  TKxCaption* C = Part("CCCC", clBlue);
  ShowActive();
  const Integer Need = 2 + A->GetTextWidth() + B->GetTextWidth() + C->GetTextWidth() + FormCaptionWidth();
  SetRoom(Need + 10);
  auto Shot1 = Shot();
  EXPECT_TRUE(StripHas(Shot1.get(), clRed));
  EXPECT_TRUE(StripHas(Shot1.get(), clLime));
  EXPECT_TRUE(StripHas(Shot1.get(), clBlue));

  // Half of A's width is missing, so dropping A alone makes the rest fit.
  SetRoom(Need - A->GetTextWidth() / 2);
  auto Shot2 = Shot();
  EXPECT_FALSE(StripHas(Shot2.get(), clRed));
  EXPECT_TRUE(StripHas(Shot2.get(), clLime));
  EXPECT_TRUE(StripHas(Shot2.get(), clBlue));
  EXPECT_TRUE(StripHas(Shot2.get(), clBlack));

  // Now A is not enough and B has to go as well. C would still fit, but it disappears with B
  // because they are glued.
  SetRoom(Need - A->GetTextWidth() - B->GetTextWidth() / 2);
  auto Shot3 = Shot();
  EXPECT_FALSE(StripHas(Shot3.get(), clRed));
  EXPECT_FALSE(StripHas(Shot3.get(), clLime));
  EXPECT_FALSE(StripHas(Shot3.get(), clBlue));
  EXPECT_TRUE(StripHas(Shot3.get(), clBlack));
}

TEST_F(GradientCaptionTest, FromTheRightTheFormCaptionGoesFirst) {
  Gradient->SetStartColor(clWhite);
  Gradient->SetEndColor(clWhite);
  Gradient->GetFont()->SetColor(clBlack);
  Gradient->SetHideDirection(hdRightToLeft);
  TKxCaption* A = Part("AAAA", clRed);
  TKxCaption* B = Part("BBBBBBBB", clBlue);
  ShowActive();
  // The room ends halfway through B. The form caption is gone, while B is still expected to show
  // in part; its longer text leaves enough blue to find.
  SetRoom(2 + A->GetTextWidth() + B->GetTextWidth() / 2);
  auto Shot1 = Shot();
  EXPECT_TRUE(StripHas(Shot1.get(), clRed));
  EXPECT_TRUE(StripHas(Shot1.get(), clBlue));
  EXPECT_FALSE(StripHas(Shot1.get(), clBlack));
}

TEST_F(GradientCaptionTest, ARightClickOnTheFrameOpensThePopupMenu) {
  auto* Menu = new TPopupMenu(Form.get());
  Gradient->SetPopupMenu(Menu);
  ShowActive();
  Integer Opened = 0;
  TComponent* OpenedFor = nullptr;
  SetPopupMenuHook([&](TPopupMenu* M) {
    ++Opened;
    OpenedFor = M->PopupComponent();
  });
  Integer FrameClicks = 0;
  // Hooked after the message, the counter sees only clicks that were passed on, so a count of 0
  // shows the component consumed them.
  RegisterWndProcHook(Form.get(), this, [&](TMessage& M) {
    FrameClicks += M.Msg == WM_NCRBUTTONUP || M.Msg == WM_CONTEXTMENU;
    return false;
  }, hoAfterMsg);
  SimulateClick(CaptionPoint(Form.get()), TSimButton::Right);
  Pump();
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(OpenedFor, Gradient);
  // The frame's own handling (the system menu) never saw the click.
  EXPECT_EQ(FrameClicks, 0);
  UnRegisterWndProcHook(Form.get(), this, hoAfterMsg);
  // A menu that goes away is forgotten.
  delete Menu;
  EXPECT_EQ(Gradient->GetPopupMenu(), nullptr);
}

TEST_F(GradientCaptionTest, AtDesignTimeTheFormCaptionIsTheForms) {
  std::unique_ptr<TForm> Designed(CreateNewForm<TForm>(nullptr));
  // Both the form and the component are put in design mode before the captions change, since the
  // two texts are linked only there.
  Designed->SetDesigning(true);
  auto* G = new TKxGradientCaption(Designed.get());
  G->SetDesigning(true);
  Designed->SetCaption("First");
  EXPECT_EQ(G->GetFormCaption(), "First");
  G->SetFormCaption("Second");
  EXPECT_EQ(Designed->GetText(), "Second");
}

TEST_F(GradientCaptionTest, PartsFollowTheComponentFontUntilTheyHaveTheirOwn) {
  TKxCaption* P = Gradient->GetCaptions()->Add();
  EXPECT_TRUE(P->GetParentFont());
  // Editing the component's font clears its default flag and passes the new size on to parts that
  // still follow it.
  Gradient->GetFont()->SetSize(14);
  EXPECT_FALSE(Gradient->GetDefaultFont());
  EXPECT_EQ(P->GetFont()->GetSize(), 14);
  // Editing a part's font directly detaches it, so the later size of 16 does not reach it and it
  // stays at 9.
  P->GetFont()->SetSize(9);
  EXPECT_FALSE(P->GetParentFont());
  Gradient->GetFont()->SetSize(16);
  EXPECT_EQ(P->GetFont()->GetSize(), 9);
  // Restoring the defaults attaches the part again and takes over the current size of 16 at once.
  P->RestoreDefaults();
  EXPECT_TRUE(P->GetParentFont());
  EXPECT_EQ(P->GetFont()->GetSize(), 16);
  Gradient->SetDefaultFont(true);
  EXPECT_TRUE(Gradient->GetDefaultFont());
  EXPECT_EQ(P->GetFont()->GetSize(), Gradient->GetFont()->GetSize());
}

TEST_F(GradientCaptionTest, AFormFileKeepsThePartsAndSettings) {
  RegisterClass(TKxGradientCaption::StaticClass());
  Gradient->SetName("Gradient");
  Gradient->SetGradientSteps(20);
  Gradient->SetHideDirection(hdRightToLeft);
  Part("One", clRed, true);
  // This part keeps its inherited font, unlike the first, so the file has to preserve both states
  // of the parent font flag.
  TKxCaption* Two = Gradient->GetCaptions()->Add();
  Two->SetCaption("Two");
  Two->SetVisible(false);
  std::unique_ptr<TForm> Copy = RoundTripForm(Form.get());
  auto* G = dynamic_cast<TKxGradientCaption*>(Copy->FindComponent("Gradient"));
  ASSERT_NE(G, nullptr);
  EXPECT_EQ(G->GetGradientSteps(), 20);
  EXPECT_EQ(G->GetHideDirection(), hdRightToLeft);
  EXPECT_EQ(G->GetFormCaption(), "Host");
  ASSERT_EQ(G->GetCaptions()->Count(), 2);
  EXPECT_EQ(G->GetCaptions()->GetCaption(0)->GetCaption(), "One");
  EXPECT_TRUE(G->GetCaptions()->GetCaption(0)->GetGlueNext());
  EXPECT_FALSE(G->GetCaptions()->GetCaption(0)->GetParentFont());
  EXPECT_EQ(ColorToRGB(G->GetCaptions()->GetCaption(0)->GetFont()->GetColor()), ColorToRGB(clRed));
  EXPECT_FALSE(G->GetCaptions()->GetCaption(1)->GetVisible());
  EXPECT_TRUE(G->GetCaptions()->GetCaption(1)->GetParentFont());
  // Only a part's font was changed, so the component's own font must still count as the default
  // after loading.
  EXPECT_TRUE(G->GetDefaultFont());
}

TEST_F(GradientCaptionTest, GradientFormCaptionTakesTheFormsCaption) {
  Form->SetCaption("Made");
  TKxGradientCaption* G = GradientFormCaption(Form.get(), clRed, clBlue);
  // The form owns the new component and frees it, so the caller must not delete it after the form
  // is gone.
  EXPECT_EQ(G->GetOwner(), Form.get());
  EXPECT_EQ(G->GetFormCaption(), "Made");
  EXPECT_EQ(G->GetStartColor(), clRed);
  EXPECT_EQ(G->GetEndColor(), clBlue);
}

}  // namespace
}  // namespace appformtest
