// One bitmap drawn on from two threads at once, neither of them locking the
// canvas: each drawing call is taken whole, one thread at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gfx/Graphics.h"
#include "win/Windows.h"
#include <functional>

using namespace vcl;

namespace {

// Runs Work on two threads that start together, Rounds times each.
void TwoThreadsOnCanvas(const std::function<void(int Thread, int Round)>& Work, int Rounds) {
  std::atomic<int> Ready{0};
  auto Run = [&](int T) {
    ++Ready;
    while (Ready < 2) std::this_thread::yield();
    for (int R = 0; R < Rounds; ++R) Work(T, R);
  };
  std::thread A(Run, 0), B(Run, 1);
  A.join();
  B.join();
}

}  // namespace

TEST(CanvasThreads, TextFromTwoThreadsOnAFreshBitmap) {
  // Both threads reach the bitmap's context first at the same time.
  for (int Attempt = 0; Attempt < 20; ++Attempt) {
    TBitmap B(160, 60);
    TwoThreadsOnCanvas(
        [&](int T, int R) {
          TCanvas* C = B.Canvas();
          const String S = T ? "Zweiter Faden \u00e4\u00f6\u00fc" : "first thread text";
          C->TextOut(2 + R % 7, 2 + T * 20, S);
          TRect Box(0, 30, 160, 60);
          C->TextRect(Box, 4, 32, S);
          String Copy = S + " and more words that break";
          TRect Wrapped(0, 0, 80, 60);
          C->TextRect(Wrapped, Copy, TTextFormat{tfWordBreak});
          EXPECT_GT(C->TextWidth(S), 0);
        },
        40);
  }
}

TEST(CanvasThreads, ShapesAndTextThroughTheHandleKeepThePicture) {
  TBitmap B(100, 100);
  B.Canvas()->GetBrush()->SetColor(clWhite);
  B.Canvas()->FillRect(TRect(0, 0, 100, 100));
  TwoThreadsOnCanvas(
      [&](int T, int R) {
        TCanvas* C = B.Canvas();
        if (T == 0) {
          // Whole calls of the canvas.
          C->FillRect(TRect(0, 0, 50, 100));
          C->Rectangle(2, 2, 40, 40);
          C->Polygon({TPoint(5, 60), TPoint(40, 60), TPoint(20, 90)});
        } else {
          // Calls on the canvas's context itself, bracketed by the lock as a
          // caller that draws through the context does.
          C->Lock();
          TRect Box(50, 0, 100, 100);
          String Text = "two\nlines";
          C->DC()->DrawText(Text, Box, DT_LEFT);
          C->Unlock();
          C->Ellipse(55, 50, 95, 95);
        }
        (void)R;
      },
      200);
  EXPECT_EQ(B.Canvas()->LockCount(), 0);
  EXPECT_EQ(B.Canvas()->GetPixel(45, 99) & 0xFFFFFF, 0xFFFFFF);
}
