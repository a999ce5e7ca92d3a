// The caption painter, the styled hints and the hole shapes on shown
// forms, through the platform's input simulation: the painted caption and
// its own close button, one reused hint window, holes that the mouse
// passes through.
#include "../../platform/gfx/Regions.h"
#include "../platform/FormTextSupport.h"
#include "CrvControlsSupport.h"
#include "KxcCaption.h"
#include "KxcHint.h"
#include "KxcHoleShape.h"
#include "vcl/ExtCtrls.h"

using namespace crvctl;
using namespace kx;

namespace {

TRect DecorWindowRect(TForm* F) {
  TRect R;
  GetWindowRect(F->Handle(), R);
  return R;
}

// The form's window as it shows now, frame included.
std::unique_ptr<TBitmap> DecorWindowShot(TForm* F) {
  Pump();
  TRect R = DecorWindowRect(F);
  auto B = std::make_unique<TBitmap>();
  B->SetSize(R.Width(), R.Height());
  CaptureWindow(F->Handle(), B->Canvas()->GetHandle());
  return B;
}

// Counts the messages of one kind a window gets, hooked on top of
// whatever procedure it has.
struct TDecorSpy {
  static inline UINT Watched = 0;
  static inline Integer Count = 0;
  static inline WNDPROC Prev = nullptr;
  static LRESULT Proc(HWND W, UINT M, WPARAM WP, LPARAM LP) {
    if (M == Watched) ++Count;
    return CallWindowProc(Prev, W, M, WP, LP);
  }
  static void Install(HWND W, UINT M) {
    Watched = M;
    Count = 0;
    Prev = WNDPROC(SetWindowLong(W, GWL_WNDPROC, LONG_PTR(&Proc)));
  }
  static void Remove(HWND W) { SetWindowLong(W, GWL_WNDPROC, LONG_PTR(Prev)); }
};

struct CrvCaption : TCtlFormTest {};

TEST_F(CrvCaption, OwnCloseButtonIsPaintedWhereItIsHitAndClosesTheForm) {
  F->SetBorderIcons(TBorderIcons{});
  auto* C = new TKxcCaption(F);
  C->SetTag(1);
  C->SetCaptionColor(clYellow);
  F->SetText("Painted");
  C->Repaint();
  auto Shot = DecorWindowShot(F);
  const TRect Close = C->CloseButtonRect();
  ASSERT_FALSE(Close.IsEmpty());
  // No icon box or button gap: the text box reaches the end of the bar,
  // and the close glyph's black cross lies inside its hit rectangle.
  EXPECT_EQ(crvtest::CountColor(*Shot, clBlack, Close) > 0, true);
  EXPECT_EQ(Shot->Canvas()->GetPixel(Close.Left - 4, Close.Top + 3), Rgb(clYellow));
  const TRect W = DecorWindowRect(F);
  const TPoint Centre(W.Left + (Close.Left + Close.Right) / 2, W.Top + (Close.Top + Close.Bottom) / 2);
  EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(Centre)), LRESULT(HTCLIENT));
  bool Closed = false;
  F->OnClose = TCloseEvent([&](TObject*, TCloseAction&) { Closed = true; });
  AdvanceTickCount(2000);
  SimulateClick(Centre);
  Pump();
  EXPECT_TRUE(Closed);
  EXPECT_FALSE(F->GetVisible());
}

TEST_F(CrvCaption, HitTestReadsNegativeScreenCoordinates) {
  F->SetBorderIcons(TBorderIcons{});
  F->SetBounds(-300, -10, 260, 200);
  Pump();
  auto* C = new TKxcCaption(F);
  C->SetTag(1);
  C->Repaint();
  const TRect Close = C->CloseButtonRect();
  ASSERT_FALSE(Close.IsEmpty());
  const TRect W = DecorWindowRect(F);
  const TPoint P(W.Left + Close.Left + 2, W.Top + Close.Top + 2);
  ASSERT_LT(P.X, 0);
  EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(P)), LRESULT(HTCLIENT));
  // Elsewhere on the bar the form's own answer stands.
  EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(TPoint(W.Left + 30, W.Top + 10))),
            LRESULT(HTCAPTION));
}

TEST_F(CrvCaption, SystemButtonsLeaveNoOwnCloseButton) {
  auto* C = new TKxcCaption(F);
  C->SetTag(1);
  C->Repaint();
  EXPECT_EQ(C->SystemButtonCount(), 3);
  EXPECT_TRUE(C->CloseButtonRect().IsEmpty());
}

TEST_F(CrvCaption, BevelChangesRepaintThroughNonClientPaint) {
  auto* C = new TKxcCaption(F);
  TDecorSpy::Install(F->Handle(), WM_NCPAINT);
  C->GetCaptBox()->SetOuter(bvRaised);
  C->GetIconBox()->SetInner(bvLowered);
  const Integer Seen = TDecorSpy::Count;
  TDecorSpy::Remove(F->Handle());
  EXPECT_EQ(Seen, 2);
  // Painting went through the hook: the caption colour fills the bar.
  C->SetCaptionColor(clLime);
  auto Shot = DecorWindowShot(F);
  EXPECT_GT(crvtest::CountColor(*Shot, clLime, TRect(0, 0, Shot->Width(), 24)), 100);
}

TEST_F(CrvCaption, SecondPainterOnAFormIsRefused) {
  new TKxcCaption(F);
  const Integer Before = F->ComponentCount();
  EXPECT_THROW(new TKxcCaption(F), Exception);
  EXPECT_EQ(F->ComponentCount(), Before);
}

TEST_F(CrvCaption, FreeingLeavesALaterHookInPlace) {
  auto* C = new TKxcCaption(F);
  const HWND H = F->Handle();
  TDecorSpy::Install(H, WM_NCACTIVATE);
  delete C;
  // The later hook is still the form's procedure and the form still works
  // through the chain.
  EXPECT_EQ(WNDPROC(GetWindowLong(H, GWL_WNDPROC)), WNDPROC(&TDecorSpy::Proc));
  SendMessage(H, WM_NCACTIVATE, 1, 0);
  EXPECT_EQ(TDecorSpy::Count, 1);
  F->SetText("Still answers");
  EXPECT_EQ(GetWindowText(H), "Still answers");
  TDecorSpy::Remove(H);
}

TEST_F(CrvCaption, FreeingTheOnlyHookGivesTheFormItsProcedureBack) {
  const WNDPROC Own = WNDPROC(GetWindowLong(F->Handle(), GWL_WNDPROC));
  auto* C = new TKxcCaption(F);
  EXPECT_NE(WNDPROC(GetWindowLong(F->Handle(), GWL_WNDPROC)), Own);
  delete C;
  EXPECT_EQ(WNDPROC(GetWindowLong(F->Handle(), GWL_WNDPROC)), Own);
}

// ---------------------------------------------------------------------------
// Hints
// ---------------------------------------------------------------------------
struct CrvHint : TCtlFormTest {
  TPanel* A = nullptr;
  TPanel* B = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    A = Add<TPanel>(10, 10, 100, 50);
    B = Add<TPanel>(10, 100, 100, 50);
    A->SetHint("First hint");
    B->SetHint("Second hint");
    A->SetShowHint(true);
    B->SetShowHint(true);
    Pump();
  }
  void ShowOver(TControl* C) {
    SimulateMouseMove(At(C, 20, 20));
    Pump();
    AdvanceTickCount(Application->HintPause + 10);
    Pump();
  }
  static Integer HintWindowsShown() {
    Integer N = 0;
    for (HWND H : GetTopLevelWindows())
      if (IsWindowVisible(H))
        if (auto* W = dynamic_cast<TKxcHintWindow*>(FindControl(H))) N += W != nullptr;
    return N;
  }
};

TEST_F(CrvHint, OneStyledHintWindowServesEveryHint) {
  auto* H = new TKxcHint(F);
  ShowOver(A);
  auto* W = dynamic_cast<TKxcHintWindow*>(Application->HintWindow());
  ASSERT_NE(W, nullptr);
  EXPECT_EQ(W->GetText(), "First hint");
  EXPECT_EQ(W->HintSource(), H);
  EXPECT_EQ(H->LastHintControl(), A);
  EXPECT_EQ(HintWindowsShown(), 1);
  Away();
  ShowOver(B);
  EXPECT_EQ(Application->HintWindow(), W);
  EXPECT_EQ(W->GetText(), "Second hint");
  EXPECT_EQ(HintWindowsShown(), 1);
  // ShowHintAt reuses one window of its own as well.
  H->ShowHintAt(50, 50, "Here");
  TKxcHintWindow* Own = H->OwnHintWindow();
  H->ShowHintAt(60, 60, "There");
  EXPECT_EQ(H->OwnHintWindow(), Own);
  delete H;
}

TEST_F(CrvHint, UserHandlerRunsAndCanRefuse) {
  auto* H = new TKxcHint(F);
  Integer Calls = 0;
  H->OnShowHint = TShowHintEvent([&](String&, bool& Can, THintInfo&) {
    ++Calls;
    Can = false;
  });
  ShowOver(A);
  EXPECT_EQ(Calls, 1);
  EXPECT_FALSE(Application->HintActive());
  delete H;
}

TEST_F(CrvHint, DestroyingGivesTheApplicationItsHandlersBack) {
  Integer Own = 0;
  Application->OnShowHint = TShowHintEvent([&](String&, bool&, THintInfo&) { ++Own; });
  auto* H = new TKxcHint(F);
  EXPECT_THROW(new TKxcHint(F), Exception);
  delete H;
  ShowOver(A);
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(dynamic_cast<TKxcHintWindow*>(Application->HintWindow()), nullptr);
  Application->OnShowHint = nullptr;
}

TEST_F(CrvHint, WindowStaysOnTheScreenAndWrapsWhenHighEnough) {
  auto* H = new TKxcHint(F);
  H->ShowHintAt(10, 10, "x");
  TKxcHintWindow* W = H->OwnHintWindow();
  const Integer SH = GetSystemMetrics(SM_CYSCREEN), SW = GetSystemMetrics(SM_CXSCREEN);
  W->ActivateHint(TRect(SW - 20, -50, SW + 80, SH + 100), "Tall");
  EXPECT_EQ(W->Top(), 0);
  EXPECT_LE(W->Left() + W->Width(), SW);
  // A window more than two lines high wraps the text; a low one keeps it
  // on one line.
  auto InkedRows = [&](const TRect& R) {
    W->ActivateHint(R, "one two three four five six seven");
    auto Shot = RenderControl(W);
    Integer First = -1, Last = -1;
    for (Integer Y = 2; Y < Shot->Height() - 2; ++Y)
      for (Integer X = 2; X < Shot->Width() - 2; ++X)
        if (const TColor P = Shot->Canvas()->GetPixel(X, Y);
            (P & 0xFF) + ((P >> 8) & 0xFF) + ((P >> 16) & 0xFF) < 250) {
          if (First < 0) First = Y;
          Last = Y;
          break;
        }
    return Last - First;
  };
  EXPECT_GT(InkedRows(TRect(100, 100, 160, 160)), 16);
  EXPECT_LT(InkedRows(TRect(100, 100, 160, 118)), 14);
  delete H;
}

TEST_F(CrvHint, ReloadingAnEmptyGlyphBringsTheHelpGlyphBack) {
  RegisterClasses({TKxcHint::StaticClass()});
  std::unique_ptr<TForm> Src(CreateNewForm<TForm>(nullptr));
  Src->SetName("HintForm");
  auto* H = new TKxcHint(Src.get());
  H->SetName("Hint1");
  H->SetActive(true);
  EXPECT_EQ(H->GetGlyph()->Width(), 14);
  H->SetGlyph(nullptr);
  EXPECT_TRUE(H->GetGlyph()->Empty());
  // A stored ShowHint of False survives the installation that loading does.
  H->SetShowHint(false);
  const String Text = formtext::TextOf(Src.get());
  Src.reset();
  auto Back = formtext::ReadForm(Text);
  auto* R = dynamic_cast<TKxcHint*>(Back->FindComponent("Hint1"));
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(R->GetGlyph()->Width(), 14);
  EXPECT_EQ(R->GetGlyph()->Height(), 15);
  EXPECT_FALSE(R->GetShowHint());
  EXPECT_FALSE(Application->GetShowHint());
  Back.reset();
  Application->SetShowHint(true);
}

// ---------------------------------------------------------------------------
// Hole shapes
// ---------------------------------------------------------------------------
struct CrvHole : TCtlFormTest {
  TForm* Back = nullptr;
  void SetUp() override {
    TCtlFormTest::SetUp();
    Back = CreateNewForm<TForm>(nullptr);
    Back->SetBounds(0, 0, 600, 500);
    Back->Show();
    F->BringToFront();
    Pump();
  }
  void TearDown() override {
    delete Back;
    TCtlFormTest::TearDown();
  }
  TKxcHoleShape* Hole(Integer X, Integer Y, THoleShapeType S = kx::stRectangle) {
    auto* H = Add<TKxcHoleShape>(X, Y, 60, 40);
    H->SetShape(S);
    // A paint after the move and resize builds the region.
    Pump();
    return H;
  }
  HRGN Region() {
    HRGN R = CreateRectRgn(0, 0, 0, 0);
    if (!GetWindowRgn(F->Handle(), R)) {
      DeleteRgn(R);
      return nullptr;
    }
    return R;
  }
  // Whether a client point of the form is part of its window region.
  bool Solid(Integer X, Integer Y) {
    HRGN R = Region();
    TPoint S = F->ClientToScreen(TPoint(X, Y));
    TRect W = DecorWindowRect(F);
    const bool In = !R || PtInRegion(R, S.X - W.Left, S.Y - W.Top);
    if (R) DeleteRgn(R);
    return In;
  }
};

TEST_F(CrvHole, ClickInAHoleReachesTheWindowBehind) {
  Hole(50, 50);
  TKxcHoleShape* H2 = Hole(200, 50, kx::stEllipse);
  EXPECT_FALSE(Solid(80, 70));
  EXPECT_FALSE(Solid(230, 70));
  EXPECT_TRUE(Solid(150, 70));
  Integer BackClicks = 0, FrontClicks = 0;
  Back->OnClick = TNotifyEvent([&](TObject*) { ++BackClicks; });
  F->OnClick = TNotifyEvent([&](TObject*) { ++FrontClicks; });
  Click(F, 80, 70);
  EXPECT_EQ(BackClicks, 1);
  EXPECT_EQ(FrontClicks, 0);
  // The click raised the window behind; with the form on top again, its
  // solid part is the form's and the hole the other window's.
  SetWindowPos(F->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(WindowFromPoint(F->ClientToScreen(TPoint(150, 70))), F->Handle());
  EXPECT_EQ(WindowFromPoint(F->ClientToScreen(TPoint(80, 70))), Back->Handle());
  // The default hit test agrees: nothing of the form lies in the hole.
  EXPECT_EQ(SendMessage(F->Handle(), WM_NCHITTEST, 0, PointToLParam(F->ClientToScreen(TPoint(80, 70)))),
            LRESULT(HTNOWHERE));
  // A freed hole closes again.
  delete H2;
  EXPECT_TRUE(Solid(230, 70));
}

TEST_F(CrvHole, CombineModes) {
  struct Case {
    TRGNCombineMode Mode;
    bool InHole, Outside;
  } Cases[] = {
      {cmDIFF, false, true}, {cmOR, true, true}, {cmCOPY, true, false}, {cmAND, true, false}, {cmXOR, false, true}};
  TKxcHoleShape* H = Hole(50, 50);
  for (const Case& C : Cases) {
    H->SetCombineMode(C.Mode);
    EXPECT_EQ(Solid(80, 70), C.InHole) << C.Mode;
    EXPECT_EQ(Solid(300, 200), C.Outside) << C.Mode;
  }
}

TEST_F(CrvHole, LargeFormsAreNotCutOff) {
  F->SetBounds(0, 0, 2600, 1300);
  Pump();
  Hole(50, 50);
  EXPECT_TRUE(Solid(2400, 1150));
  EXPECT_FALSE(Solid(80, 70));
  // Nor is a form that grows after its holes were cut.
  F->SetBounds(0, 0, 400, 300);
  Pump();
  Hole(150, 50);
  F->SetBounds(0, 0, 3000, 1500);
  Pump();
  EXPECT_TRUE(Solid(2900, 1400));
  EXPECT_FALSE(Solid(180, 70));
}

TEST_F(CrvHole, PaintingStaysOutOfTheHole) {
  Hole(50, 50);
  F->SetColor(clRed);
  F->Repaint();
  auto Shot = DecorWindowShot(F);
  TPoint S = F->ClientToScreen(TPoint(80, 70));
  TRect W = DecorWindowRect(F);
  EXPECT_NE(Shot->Canvas()->GetPixel(S.X - W.Left, S.Y - W.Top), Rgb(clRed));
  S = F->ClientToScreen(TPoint(150, 150));
  EXPECT_EQ(Shot->Canvas()->GetPixel(S.X - W.Left, S.Y - W.Top), Rgb(clRed));
}

TEST_F(CrvHole, BitmapShapeAndBevelOffset) {
  TKxcHoleShape* H = Hole(20, 20);
  TBitmap B;
  B.SetSize(40, 20);
  B.Canvas()->Brush()->SetColor(clBlue);
  B.Canvas()->FillRect(TRect(0, 0, 40, 20));
  B.Canvas()->Brush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 10, 10, 20));  // the key colour sits bottom-left
  H->SetShapeBitmap(&B);
  EXPECT_EQ(H->Width(), 40);
  EXPECT_EQ(H->Height(), 20);
  // Key pixel (x, y) of the bitmap lies at client (left + x - 1, top + y - 1).
  EXPECT_FALSE(Solid(20 + 5 - 1, 20 + 15 - 1));
  EXPECT_TRUE(Solid(20 + 30 - 1, 20 + 5 - 1));
  TKxcHoleShape* Big = Hole(200, 200);
  Big->SetBounds(200, 200, 112, 112);
  Big->SetBevelOffset(200);
  EXPECT_EQ(Big->GetBevelOffset(), 110);
  Big->SetBevelOffset(-3);
  EXPECT_EQ(Big->GetBevelOffset(), 110);
}

TEST_F(CrvHole, DesignTimeSwitchIsShared) {
  TKxcHoleShape* A = Hole(20, 20);
  TKxcHoleShape* B = Hole(120, 20);
  EXPECT_TRUE(A->GetEnabledAllInDesignTime());
  B->SetEnabledAllInDesignTime(false);
  EXPECT_FALSE(A->GetEnabledAllInDesignTime());
}

}  // namespace
