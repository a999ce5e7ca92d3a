// Caption painter, styled hints and hole shapes driven the way a user and
// an application do: presses that end elsewhere, several hint components
// freed in any order, windows recreated under their decorations.
#include "../../platform/gfx/Regions.h"
#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "KxcAlignFunction.h"
#include "KxcCaption.h"
#include "KxcHint.h"
#include "KxcHoleShape.h"
#include "KxcRuler.h"
#include "KxcShade.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

TRect RvDecorWindowRect(TForm* F) {
  TRect R;
  GetWindowRect(F->Handle(), R);
  return R;
}

// Shot becomes what F's window (W, its window rectangle) shows, frame included.
void RvDecorShoot(TForm* F, const TRect& W, TBitmap& Shot) {
  Shot.SetSize(W.Width(), W.Height());
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
}

struct ReviewCaption : TCtlFormTest {
  TKxcCaption* C = nullptr;
  TPoint CloseCentre;
  bool Closed = false;
  void SetUp() override {
    TCtlFormTest::SetUp();
    F->SetBorderIcons(TBorderIcons{});
    C = new TKxcCaption(F);
    C->SetTag(1);
    C->Repaint();
    Pump();
    const TRect Close = C->CloseButtonRect();
    ASSERT_FALSE(Close.IsEmpty());
    const TRect W = RvDecorWindowRect(F);
    CloseCentre = TPoint(W.Left + (Close.Left + Close.Right) / 2, W.Top + (Close.Top + Close.Bottom) / 2);
    F->OnClose = TCloseEvent([this](TObject*, TCloseAction&) { Closed = true; });
  }
  void Press(const TPoint& P) {
    AdvanceTickCount(2000);
    SimulateMouseDown(P);
    Pump();
  }
  void Release(const TPoint& P) {
    AdvanceTickCount(20);
    SimulateMouseMove(P);
    Pump();
    SimulateMouseUp(P);
    Pump();
  }
};

// Only a press that began on the own close button closes the form when it
// is released there; a press that slides off it closes nothing.
TEST_F(ReviewCaption, CloseButtonActsOnlyForAPressThatStartedAndEndedOnIt) {
  struct Case {
    const char* Name;
    bool PressOnButton, ReleaseOnButton, Closes;
  } Cases[] = {{"press and release on it", true, true, true},
               {"press on it, release in the client area", true, false, false},
               {"press in the client area, release on it", false, true, false}};
  const TPoint Client = F->ClientToScreen(TPoint(150, 150));
  for (const Case& K : Cases) {
    Closed = false;
    F->Show();
    Pump();
    Press(K.PressOnButton ? CloseCentre : Client);
    Release(K.ReleaseOnButton ? CloseCentre : Client);
    EXPECT_EQ(Closed, K.Closes) << K.Name;
  }
}

// Several hint components (on several forms) are freed in any order: the
// application ends with its own handlers and the plain hint window class,
// and no hint on the way reaches a freed component.
struct ReviewHint : TCtlFormTest {
  TPanel* P = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    P = Add<TPanel>(10, 10, 100, 50);
    P->SetHint("Panel hint");
    P->SetShowHint(true);
    Pump();
  }
  void ShowOverPanel() {
    Away();
    AdvanceTickCount(Application->HintPause + 10);
    Pump();
    SimulateMouseMove(At(P, 20, 20));
    Pump();
    AdvanceTickCount(Application->HintPause + 10);
    Pump();
  }
};

TEST_F(ReviewHint, ComponentsFreedInAnyOrderLeaveNoDanglingHandlersOrStyleSource) {
  const std::vector<std::vector<int>> Orders = {{0, 1, 2}, {2, 1, 0}, {1, 0, 2}, {0, 2, 1}};
  for (const auto& Order : Orders) {
    Integer Own = 0, OwnHint = 0;
    Application->OnShowHint = TShowHintEvent([&](String&, bool&, THintInfo&) { ++Own; });
    Application->OnHint = TNotifyEvent([&](TObject*) { ++OwnHint; });
    std::vector<std::unique_ptr<TForm>> Forms;
    TKxcHint* Hints[3];
    for (Integer I = 0; I < 3; ++I) {
      Forms.emplace_back(CreateNewForm<TForm>(nullptr));
      Hints[I] = new TKxcHint(Forms.back().get());
    }
    Integer Calls[3] = {0, 0, 0};
    for (Integer I = 0; I < 3; ++I)
      Hints[I]->OnShowHint = TShowHintEvent([&Calls, I](String&, bool&, THintInfo&) { ++Calls[I]; });
    for (size_t K = 0; K < Order.size(); ++K) {
      Forms[size_t(Order[K])].reset();
      Calls[Order[K]] = -100;  // a freed component's handler must not run
      ShowOverPanel();
      for (Integer I = 0; I < 3; ++I) EXPECT_GE(Calls[I], -100) << "order " << Order[0] << Order[1] << Order[2];
      // The styled window, while one lives, takes its style from a live one.
      if (auto* W = dynamic_cast<TKxcHintWindow*>(Application->HintWindow())) {
        bool Live = W->HintSource() == nullptr;
        for (Integer I = 0; I < 3; ++I)
          if (Forms[size_t(I)] && W->HintSource() == Hints[I]) Live = true;
        EXPECT_TRUE(Live) << "order " << Order[0] << Order[1] << Order[2] << " step " << K;
      }
      if (TKxcHint* Cur = TKxcHint::Current()) {
        bool Live = false;
        for (Integer I = 0; I < 3; ++I)
          if (Forms[size_t(I)] && Cur == Hints[I]) Live = true;
        EXPECT_TRUE(Live) << "order " << Order[0] << Order[1] << Order[2] << " step " << K;
      }
    }
    // Every component gone: the application's own handler answers again,
    // in the plain hint window.
    Own = 0;
    ShowOverPanel();
    EXPECT_EQ(Own, 1) << "order " << Order[0] << Order[1] << Order[2];
    EXPECT_EQ(TKxcHint::Current(), nullptr);
    EXPECT_EQ(dynamic_cast<TKxcHintWindow*>(Application->HintWindow()), nullptr);
    Application->OnShowHint = nullptr;
    Application->OnHint = nullptr;
  }
}

// The hint that is on top when two live: the last one created serves.
TEST_F(ReviewHint, TheLiveLastCreatedComponentServesAfterAnEarlierOneIsFreed) {
  std::unique_ptr<TForm> F1(CreateNewForm<TForm>(nullptr)), F2(CreateNewForm<TForm>(nullptr));
  auto* H1 = new TKxcHint(F1.get());
  auto* H2 = new TKxcHint(F2.get());
  Integer Second = 0;
  H2->OnShowHint = TShowHintEvent([&](String&, bool&, THintInfo&) { ++Second; });
  (void)H1;
  F1.reset();
  ShowOverPanel();
  EXPECT_EQ(Second, 1);
  EXPECT_EQ(TKxcHint::Current(), H2);
  F2.reset();
}

}  // namespace

namespace {

struct ReviewHole : TCtlFormTest {
  bool Solid(Integer X, Integer Y) {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    const bool Has = GetWindowRgn(F->Handle(), R) != 0;
    TPoint S = F->ClientToScreen(TPoint(X, Y));
    TRect W = RvDecorWindowRect(F);
    const bool In = !Has || PtInRegion(R, S.X - W.Left, S.Y - W.Top);
    DeleteRgn(R);
    return In;
  }
};

// A form whose window is made again (a new border style, new border icons)
// keeps its holes, at the new client offset.
TEST_F(ReviewHole, HolesSurviveTheFormWindowBeingRecreated) {
  auto* H = Add<TKxcHoleShape>(50, 50, 60, 40);
  H->SetShape(kx::stRectangle);
  Pump();
  ASSERT_FALSE(Solid(80, 70));
  struct Step {
    const char* Name;
    std::function<void()> Do;
  } Steps[] = {{"bsSingle", [&] { F->SetBorderStyle(bsSingle); }},
               {"no border icons", [&] { F->SetBorderIcons(TBorderIcons{}); }},
               {"bsNone", [&] { F->SetBorderStyle(bsNone); }},
               {"bsToolWindow", [&] { F->SetBorderStyle(bsToolWindow); }}};
  for (const Step& S : Steps) {
    S.Do();
    Pump();
    EXPECT_FALSE(Solid(80, 70)) << S.Name;
    EXPECT_FALSE(Solid(52, 52)) << S.Name;
    EXPECT_TRUE(Solid(48, 48)) << S.Name;
    EXPECT_TRUE(Solid(200, 150)) << S.Name;
  }
}

}  // namespace

namespace {

// A windowed child moved while its parent paints (a graphic control that
// places it from its Paint, as the shadow box does with its edit) leaves
// no stale picture where it stood.
TEST_F(TCtlFormTest, ReviewChildMovedWhileItsParentPaintsLeavesNoTrace) {
  F->SetColor(clLime);
  auto* Child = Add<TPanel>(20, 20, 60, 40);
  Child->SetBevelOuter(bvNone);
  Child->SetColor(clRed);
  auto* Mover = Add<TPaintBox>(200, 200, 30, 30);
  Integer Target = 20;
  Mover->OnPaint = TNotifyEvent([&](TObject*) {
    if (Child->Left() != Target) Child->SetBounds(Target, 20, 60, 40);
  });
  Pump();
  Target = 120;
  Mover->Invalidate();
  Pump();
  EXPECT_EQ(Child->Left(), 120);
  TRect W = RvDecorWindowRect(F);
  TBitmap Shot;
  RvDecorShoot(F, W, Shot);
  auto At = [&](Integer X, Integer Y) {
    TPoint S = F->ClientToScreen(TPoint(X, Y));
    return Shot.Canvas()->GetPixel(S.X - W.Left, S.Y - W.Top);
  };
  EXPECT_EQ(At(40, 40), Rgb(clLime));
  EXPECT_EQ(At(140, 40), Rgb(clRed));
  // The same while the whole form paints, synchronously.
  Target = 30;
  F->Repaint();
  Pump();
  RvDecorShoot(F, W, Shot);
  EXPECT_EQ(At(170, 40), Rgb(clLime));
  EXPECT_EQ(At(40, 40), Rgb(clRed));
  // In a panel, as the parent that paints.
  auto* Host = Add<TPanel>(0, 100, 400, 150);
  Host->SetBevelOuter(bvNone);
  Host->SetColor(clBlue);
  Child->SetParent(Host);
  Mover->SetParent(Host);
  Mover->SetBounds(300, 50, 30, 30);
  Pump();
  Target = 150;
  Mover->Invalidate();
  Pump();
  EXPECT_EQ(Child->Left(), 150);
  RvDecorShoot(F, W, Shot);
  EXPECT_EQ(At(40, 140), Rgb(clBlue));
  EXPECT_EQ(At(170, 140), Rgb(clRed));
  // And in the form's image.
  auto Img = F->GetFormImage();
  EXPECT_EQ(Img->Canvas()->GetPixel(40, 140), Rgb(clBlue));
  EXPECT_EQ(Img->Canvas()->GetPixel(170, 140), Rgb(clRed));
}

}  // namespace

namespace {

TEST_F(TCtlFormTest, ReviewShadowEditShrunkAtPaintLeavesNoStaleEdit) {
  F->SetColor(clLime);
  auto* S = Add<TKxcShadow>(40, 40, 200, 60);
  S->SetShadowDepth(0);
  auto* E = AddEdit(0, 0);
  E->SetColor(clRed);
  S->SetControl(E);
  Pump();
  const TRect Was = E->BoundsRect();
  S->SetShadowDepth(20);
  Pump();
  const TRect Now = E->BoundsRect();
  ASSERT_LT(Now.Width(), Was.Width());
  TRect W = RvDecorWindowRect(F);
  TBitmap Shot;
  RvDecorShoot(F, W, Shot);
  TPoint P = F->ClientToScreen(TPoint(Was.Right - 3, Was.Bottom - 3));
  EXPECT_NE(Shot.Canvas()->GetPixel(P.X - W.Left, P.Y - W.Top), Rgb(clRed));
}

}  // namespace

namespace {

// A hint window that is activated (clicked on a display) only hides; it
// lives on to show the next hint.
TEST_F(ReviewHint, ActivatingTheHintWindowHidesIt) {
  auto* H = new TKxcHint(F);
  H->ShowHintAt(50, 50, "Here");
  TKxcHintWindow* W = H->OwnHintWindow();
  ASSERT_TRUE(IsWindowVisible(W->Handle()));
  SendMessage(W->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
  Pump();
  EXPECT_FALSE(W->HandleAllocated() && IsWindowVisible(W->Handle()));
  H->ShowHintAt(60, 60, "Again");
  EXPECT_TRUE(IsWindowVisible(W->Handle()));
  EXPECT_EQ(W->GetText(), "Again");
  delete H;
}

// A press on the form's solid part, dragged over a hole and released
// there, stays with the form (it holds the mouse).
TEST_F(ReviewHole, APressDraggedOverAHoleIsReleasedOnTheForm) {
  std::unique_ptr<TForm> Back(CreateNewForm<TForm>(nullptr));
  Back->SetBounds(0, 0, 600, 500);
  Back->Show();
  Pump();
  SetWindowPos(F->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  auto* H = Add<TKxcHoleShape>(50, 50, 60, 40);
  H->SetShape(kx::stRectangle);
  Pump();
  Integer Ups = 0, BackDowns = 0, BackUps = 0;
  F->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Ups; });
  Back->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++BackDowns; });
  Back->OnMouseUp = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++BackUps; });
  ASSERT_EQ(WindowFromPoint(F->ClientToScreen(TPoint(200, 150))), F->Handle());
  AdvanceTickCount(2000);
  SimulateMouseDown(F->ClientToScreen(TPoint(200, 150)));
  Pump();
  EXPECT_EQ(GetCapture(), F->Handle());
  SimulateMouseMove(F->ClientToScreen(TPoint(80, 70)));
  Pump();
  SimulateMouseUp(F->ClientToScreen(TPoint(80, 70)));
  Pump();
  EXPECT_EQ(Ups, 1);
  EXPECT_EQ(BackDowns + BackUps, 0);
  EXPECT_EQ(GetCapture(), HWND(0));
}

// Hit tests of a painted caption: the frame parts keep the form's answers.
TEST_F(ReviewCaption, FramePartsKeepTheFormsHitTestAnswers) {
  F->SetBorderStyle(bsSizeable);
  Pump();
  const TRect W = RvDecorWindowRect(F);
  struct Case {
    TPoint P;
    LRESULT Hit;
  } Cases[] = {{TPoint(W.Left + 1, W.Top + 1), HTTOPLEFT},
               {TPoint(W.Right - 2, W.Bottom - 2), HTBOTTOMRIGHT},
               {TPoint(W.Left + 1, W.Top + 100), HTLEFT},
               {TPoint(W.Left + 100, W.Bottom - 2), HTBOTTOM},
               {TPoint(W.Left + 100, W.Top + 12), HTCAPTION},
               {TPoint(W.Left + 100, W.Top + 100), HTCLIENT},
               {TPoint(W.Left - 5, W.Top + 100), HTNOWHERE}};
  for (const Case& K : Cases)
    EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(K.P)), K.Hit) << K.P.X << "," << K.P.Y;
}

// The painter keeps painting a form whose window is made again (border
// icons or style changed after the painter was made).
TEST_F(ReviewCaption, PainterSurvivesTheFormWindowBeingRecreated) {
  C->SetCaptionColor(clYellow);
  F->SetBorderStyle(bsSingle);
  Pump();
  C->Repaint();
  Pump();
  TRect W = RvDecorWindowRect(F);
  TBitmap Shot;
  RvDecorShoot(F, W, Shot);
  EXPECT_GT(crvtest::CountColor(Shot, clYellow, TRect(0, 0, Shot.Width(), 20)), 100);
  const TRect Close = C->CloseButtonRect();
  ASSERT_FALSE(Close.IsEmpty());
  const TPoint P(W.Left + Close.Left + 3, W.Top + Close.Top + 3);
  EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(P)), LRESULT(HTCLIENT));
  // Freed, or its form freed, before the new window is hooked: nothing is
  // left behind.
  F->SetBorderStyle(bsSizeable);
  delete C;
  Pump();
  C = new TKxcCaption(F);
  F->SetBorderStyle(bsSingle);
  delete F;
  F = nullptr;
  Pump();
}

}  // namespace

namespace {

// A window-procedure hook of a test's own, set on top of the painter.
struct RvTopHook {
  static inline WNDPROC Prev = nullptr;
  static inline Integer Seen = 0;
  static LRESULT Proc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
    ++Seen;
    return CallWindowProc(Prev, W, M, WP, LP);
  }
};

// Painters and a later hook freed in every order: the form keeps working
// through what is left, and is freed cleanly at the end.
TEST_F(TCtlFormTest, ReviewCaptionHooksFreedInEveryOrder) {
  struct Case {
    const char* Name;
    bool PainterFirst;
    bool SecondPainter;
  } Cases[] = {{"painter, then hook", true, false},
               {"hook, then painter", false, false},
               {"painter, a new painter on top, then hook", true, true}};
  for (const Case& K : Cases) {
    std::unique_ptr<TForm> G(CreateNewForm<TForm>(nullptr));
    G->SetBounds(50, 50, 300, 200);
    G->Show();
    Pump();
    const HWND H = G->Handle();
    const WNDPROC Own = WNDPROC(GetWindowLong(H, GWL_WNDPROC));
    auto* P = new TKxcCaption(G.get());
    RvTopHook::Prev = WNDPROC(SetWindowLong(H, GWL_WNDPROC, LONG_PTR(&RvTopHook::Proc)));
    if (K.PainterFirst) {
      delete P;
      TKxcCaption* P2 = K.SecondPainter ? new TKxcCaption(G.get()) : nullptr;
      if (P2) P2->Repaint();
      // The test's hook, if still on top, goes back to what it found.
      if (!P2) SetWindowLong(H, GWL_WNDPROC, LONG_PTR(RvTopHook::Prev));
      SendMessage(H, WM_NCPAINT, 1, 0);
      SendMessage(H, WM_NCACTIVATE, 1, 0);
      delete P2;
    } else {
      SetWindowLong(H, GWL_WNDPROC, LONG_PTR(RvTopHook::Prev));
      delete P;
      EXPECT_EQ(WNDPROC(GetWindowLong(H, GWL_WNDPROC)), Own) << K.Name;
    }
    G->SetText("Works");
    EXPECT_EQ(GetWindowText(H), "Works") << K.Name;
    G->SetBorderStyle(bsSingle);
    Pump();
    G.reset();
    Pump();
  }
}

}  // namespace

namespace {

// Fresh components read back from a form file write the same text again.
TEST(ReviewDecorStreaming, FreshComponentsReadBackUnchanged) {
  RegisterClasses({TKxcCaption::StaticClass(), TKxcHint::StaticClass(), TKxcHoleShape::StaticClass(),
                   TKxcShade::StaticClass(), TKxcShadow::StaticClass(), TKxcBitmapImage::StaticClass(),
                   TKxcRuler::StaticClass(), TKxcWizardHeader::StaticClass(), TKxcHelpPanel::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("DecorForm");
  auto Named = [&](TComponent* C, const char* N) {
    C->SetName(N);
    if (auto* Ctl = dynamic_cast<TControl*>(C)) Ctl->SetParent(Src.get());
    return C;
  };
  Named(new TKxcCaption(Src.get()), "Cap1");
  Named(new TKxcHint(Src.get()), "Hint1");
  Named(new TKxcHoleShape(Src.get()), "Hole1");
  Named(new TKxcShade(Src.get()), "Shade1");
  Named(new TKxcShadow(Src.get()), "Shadow1");
  Named(new TKxcBitmapImage(Src.get()), "Image1");
  Named(new TKxcRuler(Src.get()), "Ruler1");
  Named(new TKxcWizardHeader(Src.get()), "Wiz1");
  Named(new TKxcHelpPanel(Src.get()), "Help1");
  // (The font fixers change the fonts of the form they are read into, so
  // they stay out of this comparison.)
  const String Text = formtext::TextOf(Src.get());
  Src.reset();
  auto Back = formtext::ReadForm(Text);
  ASSERT_NE(Back->FindComponent("Help1"), nullptr);
  EXPECT_EQ(formtext::TextOf(Back.get()), Text);
}

}  // namespace

namespace {

// Values at and past the ends of their ranges paint and cut regions
// without faults (run under the sanitizers).
TEST_F(TCtlFormTest, ReviewDecorValuesPastTheirRangePaint) {
  auto* S = Add<TKxcShadow>(10, 10, 100, 30);
  S->SetShadowDepth(65535);
  auto* E = AddEdit(0, 0);
  S->SetControl(E);
  auto* H = Add<TKxcHoleShape>(150, 10, 60, 40);
  H->SetShape(kx::stRoundRect);
  H->GetRectEllipse()->SetX(-5);
  H->GetRectEllipse()->SetY(100000);
  auto* H0 = Add<TKxcHoleShape>(250, 10, 0, 0);
  H0->SetShape(kx::stCircle);
  H0->SetBevelOffset(5);
  auto* Img = Add<TKxcBitmapImage>(10, 100, 0, 0);
  TBitmap B;
  B.SetSize(100, 50);
  Img->SetBitmap(&B);
  Img->SetBitmapOption(fwoPropStretch);
  auto* R = Add<TKxcRuler>(10, 200, 400, 20);
  R->SetUseUnit(fsuPixels);
  R->SetPosition(-20);
  auto* W = Add<TKxcWizardHeader>(0, 0, 300, 10);
  W->SetPageNo(-5);
  W->SetSymbol("\xE2\x82\xAC and more");
  auto* P = Add<TKxcHelpPanel>(10, 250, 200, 60);
  P->SetExpandedHeight(-100);
  P->SetExpanded(true);
  P->SetExpanded(false);
  Pump();
  F->Repaint();
  Pump();
  auto Shot = F->GetFormImage();
  EXPECT_EQ(W->GetSymbol(), "\xE2\x82\xAC");
  EXPECT_EQ(W->ShownCaption(), "Caption");
}

}  // namespace

namespace {

// A hint component dropped in the designer (not installed there) and read
// at run time shows the application's hints.
TEST(ReviewDecorStreaming, HintMadeInTheDesignerShowsHintsAtRunTime) {
  RegisterClasses({TKxcHint::StaticClass()});
  Application->SetShowHint(true);
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("DesignedHintForm");
  Src->SetDesigning(true);
  auto* H = new TKxcHint(Src.get());
  H->SetName("Hint1");
  H->SetActive(true);
  EXPECT_FALSE(H->GetShowHint());
  const String Text = formtext::TextOf(Src.get());
  Src.reset();
  auto Back = formtext::ReadForm(Text);
  auto* R = dynamic_cast<TKxcHint*>(Back->FindComponent("Hint1"));
  ASSERT_NE(R, nullptr);
  EXPECT_TRUE(R->GetShowHint());
  EXPECT_TRUE(Application->GetShowHint());
  Back.reset();
  Application->SetShowHint(true);
}

}  // namespace

namespace {

// Handlers that free what fired them: the help panel from its OnClick, the
// shadow from its focus events, and the whole form from either.
TEST_F(TCtlFormTest, ReviewDecorHandlersThatFreeTheirSender) {
  auto* P = Add<TKxcHelpPanel>(10, 10, 300, 60);
  // Each handler lets go of its slot first: deleting the sender frees the
  // handler's own closure.
  P->OnClick = TNotifyEvent([Slot = &P](TObject*) {
    TKxcHelpPanel* X = *Slot;
    *Slot = nullptr;
    delete X;
  });
  Pump();
  Click(P, 290, 10);
  EXPECT_EQ(P, nullptr);

  auto* S = Add<TKxcShadow>(10, 100, 200, 30);
  auto* E = AddEdit(0, 0);
  auto* Other = AddEdit(10, 200);
  S->SetControl(E);
  S->OnControlEnter = TNotifyEvent([Slot = &S](TObject*) {
    TKxcShadow* X = *Slot;
    *Slot = nullptr;
    delete X;
  });
  Pump();
  E->SetFocus();
  Pump();
  EXPECT_EQ(S, nullptr);
  auto* S2 = Add<TKxcShadow>(10, 140, 200, 30);
  S2->SetControl(E);
  S2->OnControlExit = TNotifyEvent([Slot = &S2](TObject*) {
    TKxcShadow* X = *Slot;
    *Slot = nullptr;
    delete X;
  });
  E->SetFocus();
  Other->SetFocus();
  Pump();
  EXPECT_EQ(S2, nullptr);
  // The edit lives on without the shadow's handlers.
  E->SetFocus();
  Other->SetFocus();
  Pump();

  // The whole form, from the help panel's click and from the own close
  // button of its caption (closed with caFree).
  TForm* G = CreateNewForm<TForm>(nullptr);
  G->SetBounds(60, 60, 320, 200);
  auto* GP = new TKxcHelpPanel(G);
  GP->SetParent(G);
  GP->SetBounds(10, 10, 300, 60);
  GP->OnClick = TNotifyEvent([Slot = &G](TObject*) {
    TForm* X = *Slot;
    *Slot = nullptr;
    delete X;
  });
  G->Show();
  Pump();
  AdvanceTickCount(2000);
  SimulateClick(GP->ClientToScreen(TPoint(290, 10)));
  Pump();
  EXPECT_EQ(G, nullptr);
  TForm* G2 = CreateNewForm<TForm>(nullptr);
  G2->SetBounds(60, 60, 320, 200);
  G2->SetBorderIcons(TBorderIcons{});
  auto* Cap = new TKxcCaption(G2);
  Cap->SetTag(1);
  bool Freed = false;
  G2->OnClose = TCloseEvent([](TObject*, TCloseAction& A) { A = caFree; });
  G2->OnDestroy = TNotifyEvent([&Freed](TObject*) { Freed = true; });
  G2->Show();
  Pump();
  Cap->Repaint();
  const TRect Close = Cap->CloseButtonRect();
  ASSERT_FALSE(Close.IsEmpty());
  TRect WR;
  GetWindowRect(G2->Handle(), WR);
  AdvanceTickCount(2000);
  SimulateClick(TPoint(WR.Left + Close.Left + 4, WR.Top + Close.Top + 4));
  Pump();
  Pump();
  EXPECT_TRUE(Freed);
}

}  // namespace

namespace {

// An expanded help panel read back from a form file keeps its height and
// leaves its form's height as stored; collapsing it then works as before.
TEST(ReviewDecorStreaming, ExpandedHelpPanelReadsBackAsItWasWritten) {
  RegisterClasses({TKxcHelpPanel::StaticClass()});
  for (bool Expanded : {true, false}) {
    std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
    Src->SetName("HelpForm");
    Src->SetBounds(0, 0, 400, 300);
    auto* P = new TKxcHelpPanel(Src.get());
    P->SetName("Help1");
    P->SetParent(Src.get());
    P->SetBounds(0, 0, 300, 16);
    P->GetStrings()->SetText("Some help");
    P->SetExpandedHeight(200);
    if (Expanded) P->SetExpanded(true);
    const Integer FormH = Src->Height(), PanelH = P->Height();
    ASSERT_EQ(PanelH, Expanded ? 200 : 16);
    ASSERT_EQ(FormH, Expanded ? 484 : 300);
    const String Text = formtext::TextOf(Src.get());
    Src.reset();
    auto Back = formtext::ReadForm(Text);
    auto* R = dynamic_cast<TKxcHelpPanel*>(Back->FindComponent("Help1"));
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->GetExpanded(), Expanded);
    EXPECT_EQ(R->Height(), PanelH) << Expanded;
    EXPECT_EQ(R->GetExpandedHeight(), 200) << Expanded;
    EXPECT_EQ(Back->Height(), FormH) << Expanded;
    ASSERT_NE(R->RichEdit(), nullptr);
    EXPECT_EQ(R->RichEdit()->GetVisible(), Expanded);
    EXPECT_EQ(R->RichEdit()->Height(), 200 - 22);
    // A toggle from there moves the form by the expanded height less 16.
    R->SetExpanded(!Expanded);
    EXPECT_EQ(Back->Height(), Expanded ? FormH - 184 : FormH + 184) << Expanded;
  }
}

}  // namespace

namespace {

// Window regions among windowed children: a shaped child over a sibling,
// a child of a shaped child, a shaped child moved and its region replaced.
TEST_F(TCtlFormTest, ReviewShapedChildrenAmongTheirSiblings) {
  const Integer Regions = LiveRegionCount();
  F->SetColor(clLime);
  auto MakePanel = [&](TWinControl* Parent, Integer X, Integer Y, Integer W, Integer H, TColor C) {
    auto* P = new TPanel(F);
    P->SetParent(Parent);
    P->SetBounds(X, Y, W, H);
    P->SetBevelOuter(bvNone);
    P->SetColor(C);
    return P;
  };
  TPanel* Under = MakePanel(F, 20, 20, 200, 100, clBlue);
  TPanel* Over = MakePanel(F, 40, 40, 100, 60, clRed);
  TPanel* Inner = MakePanel(Over, 0, 0, 100, 60, clYellow);
  Pump();
  // The upper child keeps its left half; its own child is cut with it.
  SetWindowRgn(Over->Handle(), CreateRectRgn(0, 0, 50, 60), true);
  Pump();
  TRect W = RvDecorWindowRect(F);
  TBitmap Shot;
  auto Take = [&] {
    RvDecorShoot(F, W, Shot);
  };
  auto At = [&](Integer X, Integer Y) {
    TPoint S = F->ClientToScreen(TPoint(X, Y));
    return Shot.Canvas()->GetPixel(S.X - W.Left, S.Y - W.Top);
  };
  Take();
  EXPECT_EQ(At(60, 60), Rgb(clYellow));
  EXPECT_EQ(At(120, 60), Rgb(clBlue));
  EXPECT_EQ(WindowFromPoint(F->ClientToScreen(TPoint(120, 60))), Under->Handle());
  EXPECT_EQ(WindowFromPoint(F->ClientToScreen(TPoint(60, 60))), Inner->Handle());
  Integer UnderClicks = 0;
  Under->OnClick = TNotifyEvent([&](TObject*) { ++UnderClicks; });
  AdvanceTickCount(2000);
  SimulateClick(F->ClientToScreen(TPoint(120, 60)));
  Pump();
  EXPECT_EQ(UnderClicks, 1);
  // Moved: it leaves nothing behind and takes its shape along.
  Over->SetBounds(240, 150, 100, 60);
  Pump();
  Take();
  EXPECT_EQ(At(60, 60), Rgb(clBlue));
  EXPECT_EQ(At(260, 170), Rgb(clYellow));
  EXPECT_EQ(At(320, 170), Rgb(clLime));
  // Replaced: the right half instead; the region given first is freed.
  SetWindowRgn(Over->Handle(), CreateRectRgn(50, 0, 100, 60), true);
  Pump();
  Take();
  EXPECT_EQ(At(260, 170), Rgb(clLime));
  EXPECT_EQ(At(320, 170), Rgb(clYellow));
  // Resized: the region stays as it was set.
  Over->SetBounds(240, 150, 200, 60);
  Pump();
  Take();
  EXPECT_EQ(At(400, 170), Rgb(clLime));
  EXPECT_EQ(At(320, 170), Rgb(clYellow));
  delete Over;
  Pump();
  Take();
  EXPECT_EQ(At(320, 170), Rgb(clLime));
  EXPECT_EQ(LiveRegionCount(), Regions);
}

}  // namespace

namespace {

// Components with every published value changed write and read back the
// same text.
TEST(ReviewDecorStreaming, ChangedValuesReadBackUnchanged) {
  RegisterClasses({TKxcCaption::StaticClass(), TKxcHint::StaticClass(), TKxcHoleShape::StaticClass(),
                   TKxcShadow::StaticClass(), TKxcBitmapImage::StaticClass(), TKxcRuler::StaticClass(),
                   TKxcWizardHeader::StaticClass(), TKxcHelpPanel::StaticClass(),
                   TKxcSmallFontsDefense::StaticClass()});
  TBitmap Pic;
  Pic.SetSize(6, 4);
  Pic.Canvas()->Brush()->SetColor(clRed);
  Pic.Canvas()->FillRect(TRect(0, 0, 6, 4));
  Pic.Canvas()->SetPixel(0, 3, clBlue);
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("ChangedForm");
  Src->Scaled = false;  // as the small-fonts defense leaves it when read
  auto* C = new TKxcCaption(Src.get());
  C->SetName("Cap1");
  C->SetExcludeButtons(false);
  C->SetExcludeIcon(true);
  C->SetCaptionColor(clYellow);
  C->SetTextStyle(fstRecessed);
  C->GetCaptBox()->SetOuter(bvRaised);
  C->GetTextBox()->SetInner(bvLowered);
  C->GetIconBox()->SetBold(true);
  C->SetTexture(&Pic);
  C->SetTextureTransparent(true);
  C->SetAutoTransparentColor(ftcUser);
  C->SetTransparentColor(clNavy);
  auto* H = new TKxcHint(Src.get());
  H->SetName("Hint1");
  H->SetActive(true);
  H->SetSpacing(4);
  H->SetAlignment(taCenter);
  H->GetGlyphAlign()->SetVertical(fvaBottom);
  H->SetGlyph(&Pic);
  auto* Hole = new TKxcHoleShape(Src.get());
  Hole->SetName("Hole1");
  Hole->SetParent(Src.get());
  Hole->SetShape(kx::stRoundSquare);
  Hole->SetBevelInner(bvRaised);
  Hole->SetBevelOuter(bvNone);
  Hole->SetBevelInnerBold(false);
  Hole->SetBevelOuterBold(false);
  Hole->SetCombineMode(cmXOR);
  Hole->SetBevelOffset(7);
  Hole->GetRectEllipse()->SetX(12);
  auto* S = new TKxcShadow(Src.get());
  S->SetName("Shadow1");
  S->SetParent(Src.get());
  S->SetShadowed(false);
  S->SetShadowDepth(3);
  S->SetShadowImage(&Pic);
  S->SetTransparentShadow(false);
  S->SetMaskedShadow(true);
  S->SetMaskedFromColor(clGreen);
  S->SetMaskedToColor(clAqua);
  auto* I = new TKxcBitmapImage(Src.get());
  I->SetName("Image1");
  I->SetParent(Src.get());
  I->SetBitmap(&Pic);
  I->SetBitmapOption(fwoTile);
  I->SetDrawState(fdsDisabled);
  I->SetTransparent(true);
  I->SetMasked(true);
  I->SetMaskedColor(clMaroon);
  I->SetDisabledMaskColor(clGray);
  I->SetFastDraw(true);
  auto* R = new TKxcRuler(Src.get());
  R->SetName("Ruler1");
  R->SetParent(Src.get());
  R->SetOrientation(goVertical);
  R->SetUseUnit(fsuInches);
  auto* W = new TKxcWizardHeader(Src.get());
  W->SetName("Wiz1");
  W->SetParent(Src.get());
  W->SetPageNo(3);
  W->GetCaptions()->SetText("a\nb");
  W->SetSymbol("Z");
  W->GetGradient()->SetActive(false);
  W->SetGlyph(&Pic);
  W->SetBufferedDraw(true);
  auto* Sm = new TKxcSmallFontsDefense(Src.get());
  Sm->SetName("Small1");
  Sm->SetOptions(TcrvSmallFontsDefenseOptions{fdoExcludeGrids});
  const String Text = formtext::TextOf(Src.get());
  Src.reset();
  auto Back = formtext::ReadForm(Text);
  EXPECT_EQ(formtext::TextOf(Back.get()), Text);
  Back.reset();
  Application->SetShowHint(true);
}

}  // namespace

namespace {

// The picture control that gives the caption its texture gets a new
// picture: the caption paints the new one.
TEST_F(ReviewCaption, TextureFollowsANewPictureOfItsImage) {
  auto* Img = new TImage(F);
  TBitmap First;
  First.SetSize(8, 8);
  First.Canvas()->Brush()->SetColor(clRed);
  First.Canvas()->FillRect(TRect(0, 0, 8, 8));
  Img->GetPicture()->Assign(&First);
  C->SetImage(Img);
  TBitmap Second;
  Second.SetSize(8, 8);
  Second.Canvas()->Brush()->SetColor(clFuchsia);
  Second.Canvas()->FillRect(TRect(0, 0, 8, 8));
  Img->GetPicture()->Assign(&Second);
  Img->GetPicture()->Assign(nullptr);
  Img->GetPicture()->Assign(&Second);
  C->Repaint();
  Pump();
  TRect W = RvDecorWindowRect(F);
  TBitmap Shot;
  RvDecorShoot(F, W, Shot);
  EXPECT_GT(crvtest::CountColor(Shot, clFuchsia, TRect(0, 0, Shot.Width(), 24)), 100);
  EXPECT_EQ(crvtest::CountColor(Shot, clRed, TRect(0, 0, Shot.Width(), 24)), 0);
}

}  // namespace

namespace {

// The shadow is given its own parent (or an ancestor of it) to host: the
// request is refused and nothing moves.
TEST_F(TCtlFormTest, ReviewShadowRefusesToHostItsOwnParent) {
  auto* Host = Add<TPanel>(10, 10, 300, 200);
  auto* S = new TKxcShadow(F);
  S->SetParent(Host);
  S->SetBounds(10, 10, 120, 30);
  Pump();
  for (TControl* C : std::initializer_list<TControl*>{Host, F}) {
    const TRect Was = C->BoundsRect();
    EXPECT_ANY_THROW(S->SetControl(C));
    EXPECT_EQ(S->GetControl(), nullptr);
    EXPECT_EQ(C->BoundsRect(), Was);
  }
  EXPECT_EQ(Host->Parent(), F);
  EXPECT_EQ(S->Parent(), Host);
  Pump();
}

}  // namespace

namespace {

// Every alignment kind on three children (one left out by the check) of a
// 400 x 300 client area, from the same start each time.
TEST_F(TCtlFormTest, ReviewAlignKindsOnBothAxes) {
  F->SetClientWidth(400);
  F->SetClientHeight(300);
  TPanel* P[3];
  TPanel* Skipped = Add<TPanel>(5, 5, 10, 10);
  const TRect Start[3] = {Bounds(200, 30, 20, 40), Bounds(10, 100, 30, 20), Bounds(50, 10, 40, 10)};
  for (Integer I = 0; I < 3; ++I) P[I] = Add<TPanel>(0, 0, 10, 10);
  auto Reset = [&] {
    for (Integer I = 0; I < 3; ++I)
      P[I]->SetBounds(Start[I].Left, Start[I].Top, Start[I].Width(), Start[I].Height());
    Skipped->SetBounds(5, 5, 10, 10);
  };
  const TKxcAlignCheckProc Check = [&](TControl* C) { return C != Skipped; };
  struct HCase {
    TcrvHComponentAlign Kind;
    Integer Left[3];
  } HCases[] = {{haNoChange, {200, 10, 50}},  {haLeft, {10, 10, 10}},        {haCenters, {105, 100, 95}},
                {haRight, {200, 190, 180}}, {haSpaceEqually, {200, 10, 100}}, {haCenterWindow, {190, 185, 180}},
                {haClose, {80, 10, 40}}};
  for (const HCase& K : HCases) {
    Reset();
    AlignControlsInWindow(F, Check, K.Kind, vaNoChange);
    for (Integer I = 0; I < 3; ++I) EXPECT_EQ(P[I]->Left(), K.Left[I]) << K.Kind << " " << I;
    for (Integer I = 0; I < 3; ++I) EXPECT_EQ(P[I]->Top(), Start[I].Top) << K.Kind << " " << I;
    EXPECT_EQ(Skipped->Left(), 5);
  }
  struct VCase {
    TcrvVComponentAlign Kind;
    Integer Top[3];
  } VCases[] = {{vaTops, {10, 10, 10}},          {vaCenters, {45, 55, 60}},       {vaBottoms, {80, 100, 110}},
                {vaSpaceEqually, {40, 100, 10}}, {vaCenterWindow, {130, 140, 145}}, {vaClose, {20, 60, 10}}};
  for (const VCase& K : VCases) {
    Reset();
    AlignControlsInWindow(F, Check, haNoChange, K.Kind);
    for (Integer I = 0; I < 3; ++I) EXPECT_EQ(P[I]->Top(), K.Top[I]) << K.Kind << " " << I;
    for (Integer I = 0; I < 3; ++I) EXPECT_EQ(P[I]->Left(), Start[I].Left) << K.Kind << " " << I;
  }
  AlignControlsInWindow(nullptr, Check, haLeft, vaTops);
}

}  // namespace

namespace {

// A shade dropped in the designer computes its tinted picture at its first
// paint, stores it with the form, and shows it at run time.
TEST(ReviewDecorStreaming, ShadeMadeInTheDesignerStoresItsTintedPicture) {
  RegisterClasses({TKxcShade::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("ShadeForm");
  Src->SetColor(TColor(0x204060));
  Src->SetDesigning(true);
  Src->SetBounds(0, 0, 300, 200);
  auto* S = new TKxcShade(Src.get());
  S->SetName("Shade1");
  S->SetParent(Src.get());
  S->SetBounds(20, 20, 50, 40);
  // Painted as the designer paints its form.
  Src->GetFormImage();
  ASSERT_EQ(S->GetImage()->Width(), 50);
  const TColor Tint = TKxcShade::ShadeColor(TColor(0x204060));
  EXPECT_EQ(Tint, TColor(0x207999));
  EXPECT_EQ(S->GetImage()->Canvas()->GetPixel(25, 20), Tint);
  const String Text = formtext::TextOf(Src.get());
  Src.reset();
  auto Back = formtext::ReadForm(Text);
  auto* R = dynamic_cast<TKxcShade*>(Back->FindComponent("Shade1"));
  ASSERT_NE(R, nullptr);
  ASSERT_EQ(R->GetImage()->Width(), 50);
  EXPECT_EQ(R->GetImage()->Canvas()->GetPixel(25, 20), Tint);
  auto Img = Back->GetFormImage();
  EXPECT_EQ(Img->Canvas()->GetPixel(20 + 25, 20 + 20), Tint);
}

// A hole shape owned by a panel cuts the panel's window: the mouse goes
// through to the form below.
TEST_F(ReviewHole, AHoleInAPanelLetsTheFormBelowTakeTheMouse) {
  auto* P = Add<TPanel>(20, 20, 300, 200);
  auto* H = new TKxcHoleShape(P);
  H->SetParent(P);
  H->SetShape(kx::stRectangle);
  H->SetBounds(40, 40, 60, 40);
  Pump();
  const TPoint InHole = P->ClientToScreen(TPoint(70, 60));
  EXPECT_EQ(WindowFromPoint(InHole), F->Handle());
  EXPECT_EQ(WindowFromPoint(P->ClientToScreen(TPoint(200, 150))), P->Handle());
  Integer FormDowns = 0;
  F->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++FormDowns; });
  AdvanceTickCount(2000);
  SimulateClick(InHole);
  Pump();
  EXPECT_EQ(FormDowns, 1);
}

}  // namespace

namespace {

// The system close button of a form with a painted caption, pressed with
// an OnClose that frees the form: the painter's hook does not outlive it.
TEST_F(TCtlFormTest, ReviewPaintedFormFreedByItsSystemCloseButton) {
  for (TCloseAction Act : {caFree, caHide}) {
    TForm* G = CreateNewForm<TForm>(nullptr);
    G->SetBounds(60, 60, 320, 200);
    new TKxcCaption(G);
    bool Freed = false;
    G->OnClose = TCloseEvent([Act](TObject*, TCloseAction& A) { A = Act; });
    G->OnDestroy = TNotifyEvent([&Freed](TObject*) { Freed = true; });
    G->Show();
    Pump();
    TRect WR;
    GetWindowRect(G->Handle(), WR);
    // The close button sits at the right end of the caption bar.
    TPoint P(WR.Right - 12, WR.Top + 12);
    ASSERT_EQ(SendMessage(G->Handle(), WM_NCHITTEST, 0, PointToLParam(P)), LRESULT(HTCLOSE));
    AdvanceTickCount(2000);
    SimulateClick(P);
    Pump();
    Pump();
    EXPECT_EQ(Freed, Act == caFree);
    if (!Freed) {
      EXPECT_FALSE(G->GetVisible());
      delete G;
    }
  }
}

}  // namespace

