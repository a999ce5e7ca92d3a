// Texts gathered on a bitmap and drawn later in one glyph call: mixed
// scenes built from a seed (texts of many fonts and sizes between fills,
// lines, shapes, clips, copies and pixel reads) and bold texts of families
// without a bold face come out the same to the byte as with every text
// drawn at once; bitmaps read by several threads at the same time while
// their texts wait show each text once; the program ends with texts
// waiting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "Graphics.h"
#include "Graphics.internal.h"

using namespace vcl;

namespace {

constexpr Integer ReviewDeferW = 220, ReviewDeferH = 160;

// A small fixed generator: the same seed gives the same scene.
struct TReviewDeferRandom {
  uint32_t State;
  uint32_t Next() {
    State = State * 1664525u + 1013904223u;
    return State >> 8;
  }
  Integer Below(Integer N) { return Integer(Next() % uint32_t(N)); }
};

void ReviewDeferKeep(TBitmap& B, std::vector<uint32_t>& Out) {
  TPixmap P = B.Pixels();
  for (Integer Y = 0; Y < P.Height; ++Y)
    for (Integer X = 0; X < P.Width; ++X) Out.push_back(P.At(X, Y));
}

// Draws the scene of Seed on C (B's canvas), keeping what it reads.
void ReviewDeferScene(uint32_t Seed, TBitmap& B, TCanvas* C, std::vector<uint32_t>& Out) {
  static const char* const Fonts[] = {"Tahoma", "Courier New", "Times New Roman", "Arial"};
  static const char* const Texts[] = {"Name 12", "gjpqy WAVE", "ffi fj Tj", "Value 3.25", "|||...", "Grüße",
                                       "mmmmmm", "x", "Ωμέγα", "日本語", "a\tb", "MWMW"};
  static const TColor Colors[] = {clBlack, clNavy, clRed, clBlack, TColor(0x202020)};
  TReviewDeferRandom R{Seed};
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, ReviewDeferW, ReviewDeferH));
  Integer Saved = -1;
  for (Integer Op = 0; Op < 90; ++Op) {
    const Integer X = R.Below(ReviewDeferW) - 10, Y = R.Below(ReviewDeferH) - 8;
    const Integer Kind = R.Below(20);
    if (Kind < 9) {
      C->Font()->SetName(Fonts[R.Below(4)]);
      C->Font()->SetSize(7 + R.Below(10));
      TFontStyles St;
      if (R.Below(4) == 0) St.Include(fsBold);
      if (R.Below(5) == 0) St.Include(fsItalic);
      if (R.Below(12) == 0) St.Include(fsUnderline);
      C->Font()->SetStyle(St);
      C->Font()->SetOrientation(R.Below(15) == 0 ? 900 : 0);
      C->Font()->SetColor(Colors[R.Below(5)]);
      C->Brush()->SetStyle(R.Below(4) == 0 ? bsSolid : bsClear);
      if (C->Brush()->GetStyle() == bsSolid) C->Brush()->SetColor(R.Below(2) ? clWhite : TColor(0xE0F0FF));
      const char* T = Texts[R.Below(12)];
      if (Kind < 5) {
        C->TextOut(X, Y, T);
      } else {
        // A box around part of the text: cut on some sides, not on others.
        const TRect Box(X + R.Below(8), Y + R.Below(6), X + 10 + R.Below(70), Y + 6 + R.Below(16));
        C->TextRect(Box, X + 1, Y + 1, T);
      }
    } else if (Kind < 11) {
      C->Brush()->SetStyle(R.Below(5) == 0 ? bsDiagCross : bsSolid);
      C->Brush()->SetColor(R.Below(2) ? TColor(0xF0F0F0) : clYellow);
      C->FillRect(TRect(X, Y, X + 2 + R.Below(50), Y + 1 + R.Below(14)));
    } else if (Kind < 13) {
      C->Pen()->SetWidth(R.Below(4) == 0 ? 3 : 1);
      C->Pen()->SetStyle(R.Below(3) == 0 ? psDot : psSolid);
      C->Pen()->SetMode(R.Below(4) == 0 ? pmXor : pmCopy);
      C->Pen()->SetColor(R.Below(2) ? clGray : clRed);
      C->MoveTo(X, Y);
      C->LineTo(X + R.Below(80) - 20, Y + R.Below(30) - 10);
      C->Pen()->SetMode(pmCopy);
    } else if (Kind == 13) {
      C->Brush()->SetStyle(R.Below(2) ? bsClear : bsSolid);
      C->Brush()->SetColor(clAqua);
      C->Pen()->SetWidth(1);
      C->Pen()->SetStyle(psSolid);
      if (R.Below(2))
        C->Ellipse(X, Y, X + 8 + R.Below(40), Y + 8 + R.Below(30));
      else
        C->Polygon({TPoint(X, Y), TPoint(X + 30, Y + 5), TPoint(X + 10, Y + 25)});
    } else if (Kind == 14) {
      if (Saved >= 0) {
        C->RestoreState(Saved);
        Saved = -1;
      } else {
        Saved = C->SaveState();
        if (R.Below(2))
          C->IntersectClipRect(TRect(X, Y, X + 20 + R.Below(120), Y + 10 + R.Below(80)));
        else
          C->ExcludeClipRect(TRect(X, Y, X + 5 + R.Below(30), Y + 5 + R.Below(20)));
      }
    } else if (Kind == 15) {
      const Integer W = 10 + R.Below(60), H = 5 + R.Below(20);
      const Integer SX = R.Below(ReviewDeferW - W), SY = R.Below(ReviewDeferH - H);
      C->CopyRect(TRect(X, Y, X + W, Y + H), C, TRect(SX, SY, SX + W, SY + H));
    } else if (Kind == 16) {
      Out.push_back(uint32_t(C->Pixels[X + 10][Y + 8].operator TColor()));
    } else if (Kind == 17) {
      C->Pixels[X + 10][Y + 8] = clFuchsia;
    } else if (Kind == 18) {
      C->DrawFocusRect(TRect(X, Y, X + 10 + R.Below(50), Y + 4 + R.Below(16)));
    } else {
      TBitmap Small(16, 10);
      Small.Canvas()->Brush()->SetColor(clGreen);
      Small.Canvas()->FillRect(TRect(0, 0, 16, 10));
      Small.Canvas()->Font()->SetSize(6);
      Small.Canvas()->Brush()->SetStyle(bsClear);
      Small.Canvas()->TextOut(0, 0, "ab");
      if (R.Below(2))
        C->Draw(X, Y, &Small);
      else
        C->StretchDraw(TRect(X, Y, X + 8 + R.Below(40), Y + 5 + R.Below(20)), &Small);
    }
  }
  if (Saved >= 0) C->RestoreState(Saved);
  (void)B;
}

std::vector<uint32_t> ReviewDeferDraw(uint32_t Seed, bool Deferred) {
  TRaster::SetDeferredText(Deferred);
  std::vector<uint32_t> Out;
  {
    TBitmap B(ReviewDeferW, ReviewDeferH);
    ReviewDeferScene(Seed, B, B.Canvas(), Out);
    ReviewDeferKeep(B, Out);
  }
  TRaster::SetDeferredText(true);
  return Out;
}

TEST(ReviewDeferredText, MixedScenesMatchTextsDrawnAtOnce) {
  for (uint32_t Seed : {1u, 7u, 42u, 99u, 1234u, 5150u, 77777u, 31337u, 2026u, 600613u, 8u, 65u}) {
    SCOPED_TRACE(Seed);
    const std::vector<uint32_t> Direct = ReviewDeferDraw(Seed, false), Gathered = ReviewDeferDraw(Seed, true);
    ASSERT_EQ(Direct.size(), Gathered.size());
    size_t Diff = 0, First = Direct.size();
    for (size_t I = 0; I < Direct.size(); ++I)
      if (Direct[I] != Gathered[I]) {
        ++Diff;
        First = std::min(First, I);
      }
    EXPECT_EQ(Diff, 0u) << "first difference at " << First;
  }
}

// Families without a bold face are made bold by thickening their glyphs,
// whose pixels then reach past the ink their extents report.
const char* const ReviewDeferThickFonts[] = {"Noto Mono", "Z003", "D050000L", "DejaVu Math TeX Gyre"};

std::vector<uint32_t> ReviewDeferThick(bool Deferred, const char* Font, Integer Size, bool Italic) {
  TRaster::SetDeferredText(Deferred);
  std::vector<uint32_t> Out;
  {
    TBitmap B(900, 200);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, 900, 200));
    C->Brush()->SetStyle(bsClear);
    C->Font()->SetName(Font);
    C->Font()->SetSize(Size);
    TFontStyles St;
    St.Include(fsBold);
    if (Italic) St.Include(fsItalic);
    C->Font()->SetStyle(St);
    // Texts side by side, each starting where the one before ends, and
    // lines closer than their height.
    Integer X = 2;
    for (const char* T : {"l", "Il", "W", "lM", "H", "ff", "A", "V", "|", "m"}) {
      C->TextOut(X, 4, T);
      X += C->TextWidth(T);
    }
    for (Integer K = 0; K < 3; ++K) C->TextOut(4, 60 + K * (C->TextHeight("H") - 2), "HIlMgjy");
    ReviewDeferKeep(B, Out);
  }
  TRaster::SetDeferredText(true);
  return Out;
}

TEST(ReviewDeferredText, ThickenedBoldTextsMatchTextsDrawnAtOnce) {
  for (const char* Font : ReviewDeferThickFonts)
    for (Integer Size : {18, 36, 72})
      for (bool Italic : {false, true}) {
        SCOPED_TRACE(std::string(Font) + " " + std::to_string(Size) + (Italic ? " italic" : ""));
        EXPECT_TRUE(ReviewDeferThick(false, Font, Size, Italic) == ReviewDeferThick(true, Font, Size, Italic));
      }
}

// A box cut into a text on some sides: nothing of the text shows outside
// the box, however far thickened glyphs reach.
TEST(ReviewDeferredText, ThickenedBoldTextRectPaintsNothingOutsideItsBox) {
  constexpr Integer W = 240, H = 60, X = 40, Y = 10;
  for (const char* Font : ReviewDeferThickFonts)
    for (Integer Size : {6, 8, 12, 18})
      for (const char* Text : {"Name 12", "gjpqy WAVE", "|||...", "Grüße", "MWMW", "AVAVA", "fff"})
        for (Integer Cut = 0; Cut < 4; ++Cut) {
          SCOPED_TRACE(std::string(Font) + " " + std::to_string(Size) + " \"" + Text + "\" cut " +
                       std::to_string(Cut));
          TBitmap B(W, H);
          TCanvas* C = B.Canvas();
          C->Brush()->SetColor(clWhite);
          C->FillRect(TRect(0, 0, W, H));
          C->Brush()->SetStyle(bsClear);
          C->Font()->SetName(Font);
          C->Font()->SetSize(Size);
          C->Font()->SetStyle(TFontStyles{fsBold});
          const Integer TW = C->TextWidth(Text), TH = C->TextHeight(Text);
          // One pixel in from the left, half the text, the top cut, the bottom cut.
          const TRect Box = Cut == 0   ? TRect(X + 1, Y, X + TW + 1, Y + TH)
                            : Cut == 1 ? TRect(X, Y, X + TW / 2, Y + TH)
                            : Cut == 2 ? TRect(X, Y + 2, X + TW, Y + TH)
                                       : TRect(X + 1, Y, X + TW, Y + TH - 3);
          C->TextRect(Box, X, Y, Text);
          TPixmap P = B.Pixels();
          Integer Outside = 0;
          for (Integer PY = 0; PY < H; ++PY)
            for (Integer PX = 0; PX < W; ++PX)
              if (!(PX >= Box.Left && PX < Box.Right && PY >= Box.Top && PY < Box.Bottom) &&
                  P.At(PX, PY) != 0xFFFFFFFFu)
                ++Outside;
          EXPECT_EQ(Outside, 0);
        }
}

// Rows of texts left waiting on Target.
void ReviewDeferRows(TBitmap& Target, Integer Round) {
  TCanvas* C = Target.Canvas();
  C->Lock();
  C->Brush()->SetColor(clWhite);
  C->FillRect(TRect(0, 0, Target.Width(), Target.Height()));
  C->Font()->SetName("Tahoma");
  C->Font()->SetSize(9);
  C->Font()->SetColor(clBlack);
  C->Brush()->SetStyle(bsClear);
  for (Integer I = 0; I < 5; ++I) C->TextOut(2, 2 + I * 14, "Row " + IntToStr(I) + " of " + IntToStr(Round));
  C->Unlock();
}

// Several threads copy one bitmap whose texts wait, all at the same time:
// the texts are drawn once (a second drawing would darken their edges),
// and the bitmaps drawn later still show theirs.
TEST(ReviewDeferredText, BitmapReadByThreadsAtOnceShowsEachTextOnce) {
  constexpr Integer W = 120, H = 80, Readers = 4, Rounds = 40;
  std::vector<std::vector<uint32_t>> Expected(Rounds);
  TRaster::SetDeferredText(false);
  for (Integer Round = 0; Round < Rounds; ++Round) {
    TBitmap B(W, H);
    ReviewDeferRows(B, Round);
    ReviewDeferKeep(B, Expected[Round]);
  }
  TRaster::SetDeferredText(true);
  for (Integer Round = 0; Round < Rounds; ++Round) {
    SCOPED_TRACE(Round);
    TBitmap Shared(W, H);
    ReviewDeferRows(Shared, Round);
    std::vector<std::unique_ptr<TBitmap>> Copies;
    for (Integer K = 0; K < Readers; ++K) Copies.push_back(std::make_unique<TBitmap>(W, H));
    std::atomic<Integer> Ready{0};
    std::vector<std::thread> Threads;
    for (Integer K = 0; K < Readers; ++K)
      Threads.emplace_back([&, K] {
        ++Ready;
        while (Ready.load() < Readers) {
        }
        TCanvas* C = Copies[size_t(K)]->Canvas();
        C->Lock();
        C->Draw(0, 0, &Shared);
        C->Unlock();
      });
    for (std::thread& T : Threads) T.join();
    for (Integer K = 0; K < Readers; ++K) {
      std::vector<uint32_t> Got;
      ReviewDeferKeep(*Copies[size_t(K)], Got);
      EXPECT_TRUE(Got == Expected[Round]) << "reader " << K;
    }
    // A bitmap drawn after the readers still has its texts drawn before
    // its pixels are read.
    TBitmap After(W, H);
    ReviewDeferRows(After, Round);
    std::vector<uint32_t> Got;
    ReviewDeferKeep(After, Got);
    EXPECT_TRUE(Got == Expected[Round]);
  }
}

// Bitmaps of their own on several threads at once, their texts waiting
// while the other threads gather and draw theirs.
TEST(ReviewDeferredText, ThreadsDrawingTheirOwnBitmapsGetTheirOwnTexts) {
  constexpr Integer W = 120, H = 80, Workers = 4, Rounds = 30;
  std::vector<std::vector<uint32_t>> Expected(Rounds);
  TRaster::SetDeferredText(false);
  for (Integer Round = 0; Round < Rounds; ++Round) {
    TBitmap B(W, H);
    ReviewDeferRows(B, Round);
    ReviewDeferKeep(B, Expected[Round]);
  }
  TRaster::SetDeferredText(true);
  std::atomic<Integer> Wrong{0};
  std::vector<std::thread> Threads;
  for (Integer K = 0; K < Workers; ++K)
    Threads.emplace_back([&, K] {
      for (Integer Round = K % 2; Round < Rounds; ++Round) {
        TBitmap B(W, H);
        ReviewDeferRows(B, Round);
        std::vector<uint32_t> Got;
        ReviewDeferKeep(B, Got);
        if (Got != Expected[Round]) ++Wrong;
      }
    });
  for (std::thread& T : Threads) T.join();
  EXPECT_EQ(Wrong.load(), 0);
}

// The program ends while texts wait on bitmaps it never freed and on one
// freed with the statics.
TEST(ReviewDeferredTextDeathTest, ProgramEndsWithTextsWaiting) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static TBitmap Kept(60, 20);
        Kept.Canvas()->TextOut(2, 2, "Kept to the end");
        static TBitmap* Leaked = new TBitmap(60, 20);
        Leaked->Canvas()->TextOut(2, 2, "Never freed");
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
