// The year planner on an X server (Xvfb) under the real pointer: today's
// cell shows red, a click picks a day, a double click opens the note
// editor and the note colours the day on the screen.
#include <gtest/gtest.h>

#include "DisplayPump.h"
#include "KxYearGrid.h"
#include "KxYearGridEditForm.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

#include "XTestPeer.h"
// Xlib comes after the platform headers (its macros clash with their names).
#include "ScreenPixel.h"

using namespace vcl;
using namespace kx;

namespace {

struct YearGridDisplay : XTestPeerTest {
  TForm* F = nullptr;
  TKxYearGrid* G = nullptr;
  void SetUp() override {
    XTestPeerTest::SetUp();
    if (HasFatalFailure()) return;
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(20, 20, 900, 360);
    G = new TKxYearGrid(F);
    G->SetParent(F);
    G->SetLeft(5);
    G->SetTop(5);
    G->SetYear(2024);
    G->SetToday(2024, 3, 12);
    F->Show();
    ASSERT_TRUE(PumpUntil([&] { return DisplayWindowOf(F->Handle()) != 0; }));
    SetForegroundWindow(F->Handle());
    PumpUntil([] { return false; }, 200);
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    delete F;
    Application->ProcessMessages();
    XTestPeerTest::TearDown();
  }
  TPoint DayOnScreen(Word M, Word Day) {
    Integer C = 0, R = 0;
    EXPECT_TRUE(G->DateToCell(EncodeDate(2024, M, Day), C, R));
    const TRect Rc = G->CellRect(C, R);
    return G->ClientToScreen(TPoint(Rc.Left + 2, Rc.Bottom - 3));
  }
  void Press(const TPoint& P, Integer Times) {
    XTestFakeMotionEvent(Peer, DefaultScreen(Peer), P.X, P.Y, 0);
    XFlush(Peer);
    PumpUntil([] { return false; }, 60);
    for (Integer I = 0; I < Times; ++I) {
      XTestFakeButtonEvent(Peer, 1, True, 0);
      XTestFakeButtonEvent(Peer, 1, False, 0);
      XFlush(Peer);
      PumpUntil([] { return false; }, 30);
    }
  }
};

TEST_F(YearGridDisplay, TheRealPointerPicksADayAndItsNoteColoursIt) {
  const TPoint Today = DayOnScreen(3, 12);
  EXPECT_TRUE(PumpUntil([&] { return RootScreenPixel(Peer, Today) == 0xFF0000; }, 5000))
      << std::hex << RootScreenPixel(Peer, Today);
  const TPoint Day = DayOnScreen(5, 7);
  Press(Day, 1);
  Integer C = 0, R = 0;
  G->DateToCell(EncodeDate(2024, 5, 7), C, R);
  EXPECT_TRUE(PumpUntil([&] { return G->GetCol() == C && G->GetRow() == R; }, 5000));
  bool Edited = false;
  Application->SetModalHook([&](TCustomForm* Fm) {
    auto* E = dynamic_cast<TYearGridEditForm*>(Fm);
    ASSERT_NE(E, nullptr);
    E->Memo1->SetText("Board meeting");
    E->SetModalResult(mrOk);
    Edited = true;
  });
  Press(Day, 2);
  EXPECT_TRUE(PumpUntil([&] { return Edited; }, 5000));
  Application->SetModalHook(nullptr);
  String S;
  G->GetDateInfo(EncodeDate(2024, 5, 7), S);
  EXPECT_EQ(S, "Board meeting");
  // The note's colour ($00FDFACE is blue FD, green FA, red CE).
  const TPoint Corner = DayOnScreen(5, 7);
  EXPECT_TRUE(PumpUntil([&] { return RootScreenPixel(Peer, Corner) == 0xCEFAFD; }, 5000))
      << std::hex << RootScreenPixel(Peer, Corner);
}

}  // namespace
