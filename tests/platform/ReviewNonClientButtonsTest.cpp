// Top-level forms raised and lowered in the window order, and the caption
// buttons of the headless non-client area: where they are for each border
// style and icon set, how they are drawn, and what a click on them does.
#include <gtest/gtest.h>

#include <memory>

#include "vcl/Forms.h"

namespace {
using namespace vcl;

void Pump() { Application->ProcessMessages(); }

struct TNcFixture : ::testing::Test {
  void SetUp() override {
    ResetInputState();
    AdvanceTickCount(2000);
  }
  void TearDown() override { ResetInputState(); }

  static std::unique_ptr<TForm> MakeForm(TFormBorderStyle BS, TBorderIcons Icons) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->SetBorderStyle(BS);
    F->SetBorderIcons(Icons);
    F->SetBounds(100, 100, 400, 300);
    F->Show();
    Pump();
    return F;
  }
};

// Classic caption layout, in screen coordinates: the close button 2 pixels
// in from the right, the maximize and minimize buttons side by side left of
// it after a 2-pixel gap, the help button in their place when they are not
// shown; the system-menu icon at the left end.
struct TLayout {
  TRect W;
  Integer Frame, BW, BH, Top;
  bool Tool;
  TLayout(HWND H, TFormBorderStyle BS) {
    GetWindowRect(H, W);
    Tool = BS == bsToolWindow || BS == bsSizeToolWin;
    Frame = (BS == bsSizeable || BS == bsSizeToolWin) ? GetSystemMetrics(SM_CXFRAME) : GetSystemMetrics(SM_CXDLGFRAME);
    BW = Tool ? GetSystemMetrics(SM_CXSMSIZE) : GetSystemMetrics(SM_CXSIZE) - 2;
    BH = (Tool ? GetSystemMetrics(SM_CYSMSIZE) : GetSystemMetrics(SM_CYSIZE)) - 4;
    Top = W.Top + Frame + 2;
  }
  TRect Slot(Integer Right) const { return TRect(Right - BW, Top, Right, Top + BH); }
  TRect Close() const { return Slot(W.Right - Frame - 2); }
  TRect Max() const { return Slot(Close().Left - 2); }  // or the help button
  TRect Min() const { return Slot(Max().Left); }
  TPoint Icon() const { return TPoint(W.Left + Frame + 9, Top + BH / 2); }
  TPoint MidCaption() const { return TPoint((W.Left + W.Right) / 2, Top + BH / 2); }
};

LRESULT HitAt(HWND H, TPoint P) { return SendMessage(H, WM_NCHITTEST, 0, PointToLParam(P)); }

TEST_F(TNcFixture, CaptionPartsFollowBorderStyleAndIcons) {
  const TBorderIcons All{biSystemMenu, biMinimize, biMaximize, biHelp};
  struct Case {
    TFormBorderStyle BS;
    TBorderIcons Icons;
    Integer Close, Second, Third, Icon;  // answers at the close, max/help and min places, and the icon
  } Cases[] = {
      {bsSizeable, {biSystemMenu, biMinimize, biMaximize}, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU},
      // One of the pair missing: both are there, the missing one disabled.
      {bsSizeable, {biSystemMenu, biMinimize}, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU},
      // Help only shows without minimize and maximize.
      {bsSizeable, All, HTCLOSE, HTMAXBUTTON, HTMINBUTTON, HTSYSMENU},
      {bsSingle, {biSystemMenu, biHelp}, HTCLOSE, HTHELP, HTCAPTION, HTSYSMENU},
      // A dialog has no minimize or maximize button and no icon.
      {bsDialog, All, HTCLOSE, HTHELP, HTCAPTION, HTCAPTION},
      // No system menu: no buttons at all.
      {bsSizeable, {biMinimize, biMaximize}, HTCAPTION, HTCAPTION, HTCAPTION, HTCAPTION},
      // A tool window has the close button only.
      {bsToolWindow, All, HTCLOSE, HTCAPTION, HTCAPTION, HTCAPTION},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&C - Cases));
    auto F = MakeForm(C.BS, C.Icons);
    const HWND H = F->Handle();
    const TLayout L(H, C.BS);
    const Integer Y = L.Top + L.BH / 2;
    EXPECT_EQ(HitAt(H, TPoint(CenterPoint(L.Close()).X, Y)), C.Close);
    EXPECT_EQ(HitAt(H, TPoint(CenterPoint(L.Max()).X, Y)), C.Second);
    EXPECT_EQ(HitAt(H, TPoint(CenterPoint(L.Min()).X, Y)), C.Third);
    EXPECT_EQ(HitAt(H, L.Icon()), C.Icon);
    EXPECT_EQ(HitAt(H, L.MidCaption()), HTCAPTION);
  }
  // The edges of the buttons in the usual caption.
  auto F = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  const HWND H = F->Handle();
  const TLayout L(H, bsSizeable);
  const Integer Y = L.Top + 1;
  EXPECT_EQ(HitAt(H, TPoint(L.Close().Left, Y)), HTCLOSE);
  EXPECT_EQ(HitAt(H, TPoint(L.Close().Left - 1, Y)), HTCAPTION);  // the gap
  EXPECT_EQ(HitAt(H, TPoint(L.Max().Right - 1, Y)), HTMAXBUTTON);
  EXPECT_EQ(HitAt(H, TPoint(L.Max().Left, Y)), HTMAXBUTTON);
  EXPECT_EQ(HitAt(H, TPoint(L.Max().Left - 1, Y)), HTMINBUTTON);
  EXPECT_EQ(HitAt(H, TPoint(L.Min().Left, Y)), HTMINBUTTON);
  EXPECT_EQ(HitAt(H, TPoint(L.Min().Left - 1, Y)), HTCAPTION);
  EXPECT_EQ(HitAt(H, TPoint(L.W.Left + L.Frame, Y)), HTSYSMENU);
  EXPECT_EQ(HitAt(H, TPoint(L.W.Left + L.Frame + GetSystemMetrics(SM_CXSIZE), Y)), HTCAPTION);
}

TEST_F(TNcFixture, CaptionButtonsAreDrawnAsTheyAreHit) {
  auto Shot = [](HWND H, TBitmap& B) {
    TRect W;
    GetWindowRect(H, W);
    B.SetSize(W.Width(), W.Height());
    CaptureWindow(H, B.Canvas()->GetHandle());
    return W.TopLeft();
  };
  auto Face = [](const TRect& R) { return TPoint(R.Left + 2, R.Bottom - 3); };
  {
    auto F = MakeForm(bsSizeable, {biSystemMenu, biMinimize});
    const TLayout L(F->Handle(), bsSizeable);
    TBitmap B;
    const TPoint O = Shot(F->Handle(), B);
    auto Px = [&](TPoint P) { return B.Canvas()->GetPixel(P.X - O.X, P.Y - O.Y); };
    const TPoint Mx = CenterPoint(L.Max()), Mn = CenterPoint(L.Min()), Cl = CenterPoint(L.Close());
    EXPECT_EQ(Px(Face(L.Max())), ColorToRGB(clBtnFace));
    EXPECT_EQ(Px(Face(L.Min())), ColorToRGB(clBtnFace));
    EXPECT_EQ(Px(Cl), ColorToRGB(clBtnText));
    EXPECT_EQ(Px(Mn + TPoint(-2, 3)), ColorToRGB(clBtnText));   // the minimize bar
    EXPECT_EQ(Px(Mx + TPoint(0, -4)), ColorToRGB(clGrayText));  // the disabled maximize box
    EXPECT_EQ(Px(Mx), ColorToRGB(clBtnFace));
    // The icon is a picture of its own, not caption colour.
    EXPECT_NE(Px(L.Icon() + TPoint(0, 2)), Px(L.MidCaption()));
    // Held down, a button is sunken: its outer top-left edge turns dark;
    // a release elsewhere raises it again.
    EXPECT_EQ(Px(L.Min().TopLeft()), ColorToRGB(cl3DLight));
    SimulateMouseDown(Mn);
    Pump();
    Shot(F->Handle(), B);
    EXPECT_EQ(Px(L.Min().TopLeft()), ColorToRGB(cl3DDkShadow));
    SimulateMouseUp(L.MidCaption());
    Pump();
    Shot(F->Handle(), B);
    EXPECT_EQ(Px(L.Min().TopLeft()), ColorToRGB(cl3DLight));
    EXPECT_EQ(F->GetWindowState(), wsNormal);
  }
  {
    auto F = MakeForm(bsDialog, {biSystemMenu, biHelp});
    const TLayout L(F->Handle(), bsDialog);
    TBitmap B;
    const TPoint O = Shot(F->Handle(), B);
    auto Px = [&](TPoint P) { return B.Canvas()->GetPixel(P.X - O.X, P.Y - O.Y); };
    EXPECT_EQ(Px(Face(L.Max())), ColorToRGB(clBtnFace));
    EXPECT_EQ(Px(CenterPoint(L.Max()) + TPoint(-1, 3)), ColorToRGB(clBtnText));  // the dot of "?"
    EXPECT_NE(Px(Face(L.Min())), ColorToRGB(clBtnFace));                         // nothing further left
  }
}

TEST_F(TNcFixture, ClicksOnCaptionButtonsChangeTheWindowState) {
  auto F = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  const HWND H = F->Handle();
  auto Click = [&](TPoint P) {
    AdvanceTickCount(2000);
    SimulateClick(P);
    Pump();
  };
  Click(CenterPoint(TLayout(H, bsSizeable).Max()));
  EXPECT_EQ(F->GetWindowState(), wsMaximized);
  EXPECT_TRUE(IsZoomed(H));
  // Maximized, the same button restores.
  Click(CenterPoint(TLayout(H, bsSizeable).Max()));
  EXPECT_EQ(F->GetWindowState(), wsNormal);
  EXPECT_FALSE(IsZoomed(H));
  // A press must begin and end on the same button.
  const TLayout L(H, bsSizeable);
  struct Gesture {
    TPoint Down, Up;
  } Misses[] = {{CenterPoint(L.Max()), L.MidCaption()},
                {L.MidCaption(), CenterPoint(L.Max())},
                {CenterPoint(L.Min()), CenterPoint(L.Max())},
                {CenterPoint(L.Max()), TPoint(L.W.Left + 50, L.W.Top + 100)}};  // released in the client area
  for (const Gesture& G : Misses) {
    AdvanceTickCount(2000);
    SimulateMouseDown(G.Down);
    Pump();
    SimulateMouseUp(G.Up);
    Pump();
    EXPECT_EQ(F->GetWindowState(), wsNormal) << G.Down.X << " to " << G.Up.X;
    // A press on the caption moves the window with the pointer: put it back.
    SetWindowPos(H, 0, L.W.Left, L.W.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Off the button and back before the release still counts.
  AdvanceTickCount(2000);
  SimulateMouseDown(CenterPoint(L.Max()));
  Pump();
  SimulateMouseMove(L.MidCaption());
  SimulateMouseUp(CenterPoint(L.Max()));
  Pump();
  EXPECT_EQ(F->GetWindowState(), wsMaximized);
  F->SetWindowState(wsNormal);
  Pump();
  Click(CenterPoint(TLayout(H, bsSizeable).Min()));
  EXPECT_EQ(F->GetWindowState(), wsMinimized);
  EXPECT_TRUE(IsIconic(H));

  // A disabled maximize button does nothing.
  auto G = MakeForm(bsSizeable, {biSystemMenu, biMinimize});
  Click(CenterPoint(TLayout(G->Handle(), bsSizeable).Max()));
  EXPECT_EQ(G->GetWindowState(), wsNormal);
}

TEST_F(TNcFixture, HelpButtonAsksForContextHelpAndTheIconClosesOnDoubleClick) {
  auto F = MakeForm(bsDialog, {biSystemMenu, biHelp});
  Integer Helps = 0;
  const TWndMethod Old = F->WindowProc;
  F->WindowProc = TWndMethod([&](TMessage& M) {
    if (M.Msg == WM_SYSCOMMAND && (M.WParam & 0xFFF0) == WPARAM(SC_CONTEXTHELP)) ++Helps;
    Old(M);
  });
  const TLayout L(F->Handle(), bsDialog);
  SimulateMouseDown(CenterPoint(L.Max()));
  Pump();
  SimulateMouseUp(L.MidCaption());
  Pump();
  EXPECT_EQ(Helps, 0);
  AdvanceTickCount(2000);
  SimulateClick(CenterPoint(L.Max()));
  Pump();
  EXPECT_EQ(Helps, 1);
  EXPECT_TRUE(F->GetVisible());
  F->WindowProc = Old;

  auto G = MakeForm(bsSizeable, {biSystemMenu, biMinimize, biMaximize});
  bool Closed = false;
  G->OnClose = TCloseEvent([&](TObject*, TCloseAction& A) {
    Closed = true;
    A = caHide;
  });
  const TPoint Icon = TLayout(G->Handle(), bsSizeable).Icon();
  AdvanceTickCount(2000);
  SimulateClick(Icon);
  Pump();
  EXPECT_FALSE(Closed);  // a single click does not close
  AdvanceTickCount(2000);
  SimulateDblClick(Icon);
  Pump();
  EXPECT_TRUE(Closed);
  G->OnClose = TCloseEvent();
}

TEST_F(TNcFixture, BringToFrontAndSendToBackReorderTopLevelForms) {
  std::vector<TForm*> Painted;
  auto Make = [&](const char* Name) {
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->SetCaption(Name);
    F->SetBounds(200, 200, 300, 200);
    F->WindowProc = TWndMethod([&Painted, P = F.get(), Old = F->WindowProc](TMessage& M) {
      if (M.Msg == WM_PAINT) Painted.push_back(P);
      Old(M);
    });
    F->Show();
    Pump();
    return F;
  };
  auto A = Make("A"), B = Make("B");
  const TPoint P(300, 300);
  auto Index = [](TForm* F) {
    auto Tops = GetTopLevelWindows();
    return std::find(Tops.begin(), Tops.end(), F->Handle()) - Tops.begin();
  };
  auto PaintOrder = [&]() {
    Painted.clear();
    InvalidateRect(A->Handle(), nullptr, true);
    InvalidateRect(B->Handle(), nullptr, true);
    Pump();
    return Painted;
  };
  ASSERT_EQ(WindowFromPoint(P), B->Handle());
  const HWND Active = GetActiveWindow();
  A->BringToFront();
  EXPECT_EQ(WindowFromPoint(P), A->Handle());
  EXPECT_LT(Index(A.get()), Index(B.get()));
  EXPECT_EQ(PaintOrder(), (std::vector<TForm*>{A.get(), B.get()}));
  EXPECT_EQ(GetActiveWindow(), Active);  // raising does not activate
  A->SendToBack();
  EXPECT_EQ(WindowFromPoint(P), B->Handle());
  EXPECT_EQ(Index(A.get()), Integer(GetTopLevelWindows().size()) - 1);
  EXPECT_EQ(PaintOrder(), (std::vector<TForm*>{B.get(), A.get()}));
  B->SendToBack();
  EXPECT_EQ(WindowFromPoint(P), A->Handle());
  // A stay-on-top form stays in front of one raised after it.
  auto C = Make("C");
  C->SetFormStyle(fsStayOnTop);
  B->BringToFront();
  EXPECT_EQ(WindowFromPoint(P), C->Handle());
  C->SendToBack();
  EXPECT_EQ(WindowFromPoint(P), B->Handle());
}

}  // namespace
