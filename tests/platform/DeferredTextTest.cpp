// Texts wait on a bitmap to be drawn together in one glyph call with the
// texts after them. Every scene here is drawn twice, with texts gathered and
// with every text drawn at once, and must come out the same to the byte:
// the final pixels and everything read from the bitmap on the way (pixels,
// scan lines, copies, saved images, other bitmaps drawn from it).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Classes.Streams.h"
#include "ControlsTestSupport.h"
#include "Graphics.h"
#include "Graphics.internal.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// Each scene draws on a fresh white bitmap through DeferredDraw, once per setting of a TRaster
// switch, and everything it reads back goes into one flat list of numbers. The first test compares
// the two lists element by element, and the second checks that the lists hold dark pixels at all.
// DeferredWindowShot does the same for a real window, captured after a full and after a partial
// paint. The switch is shared by all bitmaps, so both helpers set it before creating anything and
// leave it on when they return.
constexpr Integer DeferredW = 180, DeferredH = 120;

// What a scene read from its bitmaps on the way.
using TDeferredReads = std::vector<uint32_t>;

// Draw gets the bitmap, that bitmap's own canvas and the list to append reads to. A scene that
// appends nothing is still checked by its final pixels.
struct TDeferredScene {
  const char* Name;
  std::function<void(TBitmap&, TCanvas*, TDeferredReads&)> Draw;
};

// Style defaults to empty, so a call without it also clears bold, italic or underline left by an
// earlier call.
void DeferredFont(TCanvas* C, TColor Color, TFontStyles Style = {}) {
  C->Font()->SetName("Tahoma");
  C->Font()->SetSize(10);
  C->Font()->SetStyle(Style);
  C->Font()->SetColor(Color);
}

// The size goes in ahead of the pixels, so a wrong width or height shows up even where the pixels
// agree. A 180 x 120 bitmap adds 2 + 21600 values.
void DeferredKeep(TBitmap& B, TDeferredReads& Out) {
  TPixmap P = B.Pixels();
  Out.push_back(uint32_t(P.Width));
  Out.push_back(uint32_t(P.Height));
  for (Integer Y = 0; Y < P.Height; ++Y)
    for (Integer X = 0; X < P.Width; ++X) Out.push_back(P.At(X, Y));
}

// Rows of a name and a value in two colours, as lists and inspectors draw
// them: each text in its own box over a filled row.
void DeferredRows(TCanvas* C, Integer Top, Integer Rows) {
  for (Integer I = 0; I < Rows; ++I) {
    // Rows are 16 apart but filled only 15 high, so one line between them keeps its old pixels.
    // Seven rows end at 6 * 16 + 15 = 111, inside the 120 high bitmap.
    const Integer Y = Top + I * 16;
    C->Brush()->SetColor(I % 2 ? clWhite : TColor(0xF0F0F0));
    C->FillRect(TRect(0, Y, DeferredW, Y + 15));
    DeferredFont(C, clWindowText);
    const TRect Name(2, Y, 80, Y + 15), Value(84, Y, DeferredW - 2, Y + 15);
    C->TextRect(Name, Name.Left + 2, Name.Top + 1, "Name " + IntToStr(I) + " gjpq");
    DeferredFont(C, clNavy);
    C->TextRect(Value, Value.Left + 2, Value.Top + 1, "Value " + IntToStr(I * 37));
    // The divider at 82 runs between the name box, which ends at 80, and the value box, which
    // starts at 84, so it crosses neither.
    C->Pen()->SetColor(clBtnShadow);
    C->MoveTo(82, Y);
    C->LineTo(82, Y + 15);
  }
}

std::vector<TDeferredScene> DeferredScenes() {
  return {
      {"rows of names and values with dividers", [](TBitmap&, TCanvas* C, TDeferredReads&) { DeferredRows(C, 0, 7); }},
      {"a fill over part of a text", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Covered Wgjpq");
         C->Brush()->SetColor(clYellow);
         // The fill cuts through the text drawn before it. A text put down too late would show on
         // top of the yellow.
         C->FillRect(TRect(20, 8, 50, 14));
         C->TextOut(4, 30, "after");
       }},
      {"a text over a fill beside a waiting text", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Waiting");
         C->Brush()->SetColor(clAqua);
         C->FillRect(TRect(90, 0, 170, 40));
         C->TextOut(92, 10, "Over the fill");
       }},
      {"overlapping texts of one colour", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         // With a clear brush the second text does not wipe the first one's box, so the glyphs
         // themselves meet.
         C->Brush()->SetStyle(bsClear);
         C->TextOut(10, 10, "WAVE mmm");
         C->TextOut(12, 12, "WAVE mmm");
         C->TextOut(40, 10, "touch");
       }},
      {"overlapping texts of two colours", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         C->Brush()->SetStyle(bsClear);
         DeferredFont(C, clRed);
         C->TextOut(10, 10, "Red under");
         DeferredFont(C, clBlue);
         C->TextOut(14, 13, "Blue over");
         // Red comes back after blue. Gathering by colour alone could put the blue text under or
         // over the wrong one, as the first two overlap.
         DeferredFont(C, clRed);
         C->TextOut(10, 40, "Red apart");
       }},
      {"glyphs of the same text overlapping", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack, {fsItalic, fsBold});
         C->Brush()->SetStyle(bsClear);
         C->TextOut(4, 4, "ffjjff VAWAV");
         C->TextOut(4, 24, "ffjjff VAWAV");
       }},
      {"a clip changed between texts", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Before the clip");
         const Integer State = C->SaveState();
         // The first text must keep its full width although the clip now ends at 40. The clipped
         // text must in turn stay cut after RestoreState.
         C->IntersectClipRect(TRect(0, 0, 40, 60));
         C->TextOut(4, 20, "Clipped words here");
         C->RestoreState(State);
         C->TextOut(4, 40, "After the clip");
         // The hole lies inside the line of the next text, so the clip is no longer a single
         // rectangle.
         C->ExcludeClipRect(TRect(10, 60, 30, 80));
         C->TextOut(4, 62, "Holed clip text");
       }},
      {"a line across a text and one far from it", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Struck through");
         C->Pen()->SetColor(clRed);
         C->MoveTo(0, 10);
         C->LineTo(100, 10);
         C->TextOut(4, 30, "Below");
         C->MoveTo(150, 100);
         C->LineTo(170, 110);
         // A wider pen covers rows beside y = 34 too, so what the line touches is more than its
         // end points tell.
         C->Pen()->SetWidth(3);
         C->MoveTo(0, 34);
         C->LineTo(60, 34);
       }},
      {"underlined and struck out texts", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clGreen, {fsUnderline});
         C->TextOut(4, 4, "Underlined gjpq");
         DeferredFont(C, clGreen, {fsStrikeOut});
         C->TextOut(4, 22, "Struck out");
       }},
      {"a pixel read inside a waiting text", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         DeferredFont(C, clBlack, {fsBold});
         C->TextOut(4, 4, "MMMM");
         const Integer Wd = C->TextWidth("MMMM"), Ht = C->TextHeight("MMMM");
         for (Integer X = 4; X < 4 + Wd; ++X) Out.push_back(uint32_t(C->GetPixel(X, 4 + Ht / 2)));
         // The same row is read once more through the Pixels property, a second way to reach a
         // pixel.
         Out.push_back(uint32_t(C->Pixels[6][4 + Ht / 2].operator TColor()));
         DeferredKeep(B, Out);
       }},
      {"scan lines read and written under waiting texts", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Scan line");
         for (Integer Y = 4; Y < 20; ++Y) {
           // The row is read before it is written, and the write lands at x = 2, left of the
           // text's start at 4. Both the text and the direct write must survive to the final
           // pixels.
           auto* Row = static_cast<uint32_t*>(B.ScanLine(Y));
           for (Integer X = 0; X < 60; ++X) Out.push_back(Row[X]);
           Row[2] = 0xFFFF0000u;
         }
         C->TextOut(4, 24, "Next text");
       }},
      {"24-bit scan lines under waiting texts", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         B.SetPixelFormat(pf24bit);
         DeferredFont(C, clMaroon);
         C->TextOut(4, 4, "Packed rows");
         auto* Row = static_cast<uint8_t*>(B.ScanLine(10));
         // Three bytes a pixel, so 180 bytes cover the first 60 pixels of the row.
         for (Integer X = 0; X < 60 * 3; ++X) Out.push_back(Row[X]);
         Row[0] = 0x40;
         C->TextOut(4, 30, "Then text");
       }},
      {"a copy of the canvas onto itself over a text", [](TBitmap&, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Copied text");
         // Source and target share rows 20 to 23, so the copy reads and writes the same pixels of
         // one bitmap. The later copy has no such overlap.
         C->CopyRect(TRect(8, 20, 88, 40), C, TRect(4, 4, 84, 24));
         C->TextOut(100, 4, "Source untouched");
         C->CopyRect(TRect(100, 60, 170, 80), C, TRect(0, 0, 70, 20));
       }},
      {"the bitmap drawn onto another and copied from", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Drawn elsewhere");
         TBitmap Other(DeferredW, DeferredH);
         Other.Canvas()->Draw(0, 0, &B);
         C->TextOut(4, 24, "Copied elsewhere");
         // Here the source is reached through its canvas, where Draw above was given the bitmap
         // itself.
         Other.Canvas()->CopyRect(TRect(0, 50, 100, 70), C, TRect(0, 20, 100, 40));
         DeferredKeep(Other, Out);
       }},
      {"texts on two bitmaps in turn", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         TBitmap Other(DeferredW, DeferredH);
         TCanvas* O = Other.Canvas();
         for (Integer I = 0; I < 4; ++I) {
           DeferredFont(C, clBlack);
           C->TextOut(4, 4 + I * 14, "Here " + IntToStr(I));
           DeferredFont(O, clBlue);
           O->TextOut(4, 4 + I * 14, "There " + IntToStr(I));
         }
         // The source's four texts and the target's own four are all drawn before this call, and
         // it needs both in place: the target's lie underneath.
         O->Draw(60, 0, &B);
         DeferredKeep(Other, Out);
       }},
      {"the bitmap resized while a text waits", [](TBitmap& B, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Kept on resize");
         C->TextOut(4, 100, "Cut on resize");
         // The width grows to 200 while the height drops from 120 to 104, so only the top 4 rows
         // of the text at y = 100 can remain.
         B.SetSize(DeferredW + 20, 104);
         C->TextOut(4, 30, "After resize");
       }},
      {"the pixel format changed while a text waits", [](TBitmap& B, TCanvas* C, TDeferredReads&) {
         DeferredFont(C, clNavy);
         C->TextOut(4, 4, "Sixteen colours");
         C->Font()->SetColor(clRed);
         C->TextOut(4, 20, "Red too");
         // The first two texts belong to the image before the change and must be converted with
         // it; the last is drawn in the new format.
         B.SetPixelFormat(pf4bit);
         C->TextOut(4, 40, "After the change");
       }},
      {"the bitmap saved while a text waits", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Saved text");
         TMemoryStream S;
         B.SaveToStream(&S);
         const auto* Bytes = static_cast<const uint8_t*>(S.Memory());
         // Each byte of the stream becomes one value, so headers are compared as well as pixels.
         for (Int64 I = 0; I < S.Size(); ++I) Out.push_back(Bytes[I]);
       }},
      {"the image freed and made again while a text waits", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Image gone");
         B.FreeImage();
         // Whatever the bitmap reports without its image is recorded, size included, before a new
         // one is made.
         DeferredKeep(B, Out);
         B.SetSize(DeferredW, DeferredH);
         C->TextOut(4, 24, "New image");
       }},
      {"a bitmap freed while its text waits", [](TBitmap&, TCanvas* C, TDeferredReads& Out) {
         for (Integer I = 0; I < 3; ++I) {
           auto Gone = std::make_unique<TBitmap>(60, 20);
           DeferredFont(Gone->Canvas(), clBlack);
           Gone->Canvas()->TextOut(2, 2, "Freed " + IntToStr(I));
           // The bitmap goes before anything has read its text. Next has the same size and a red
           // text, so black pixels from the freed one would stand out in it.
           Gone.reset();
           TBitmap Next(60, 20);
           DeferredFont(Next.Canvas(), clRed);
           Next.Canvas()->TextOut(2, 2, "Next " + IntToStr(I));
           DeferredKeep(Next, Out);
         }
         DeferredFont(C, clBlack);
         C->TextOut(4, 4, "Still drawn");
       }},
      {"a text drawn on another thread, read on this one", [](TBitmap& B, TCanvas* C, TDeferredReads& Out) {
         std::thread T([&] {
           C->Lock();
           DeferredFont(C, clBlack);
           C->TextOut(4, 4, "From a worker");
           C->TextOut(4, 20, "Second line");
           C->Unlock();
         });
         // The join ends the worker's drawing before the read starts, and keeps the captured
         // references valid for as long as the thread uses them.
         T.join();
         DeferredKeep(B, Out);
       }},
  };
}

TDeferredReads DeferredDraw(const TDeferredScene& S, bool Deferred) {
  TRaster::SetDeferredText(Deferred);
  TDeferredReads Out;
  {
    // The inner block destroys the bitmap before the switch is turned back on, so its whole life
    // is spent under one setting.
    TBitmap B(DeferredW, DeferredH);
    TCanvas* C = B.Canvas();
    C->Brush()->SetColor(clWhite);
    C->FillRect(TRect(0, 0, DeferredW, DeferredH));
    S.Draw(B, C, Out);
    DeferredKeep(B, Out);
  }
  TRaster::SetDeferredText(true);
  return Out;
}

TEST(DeferredText, EveryReadAndTheFinalPixelsMatchTextsDrawnAtOnce) {
  for (const TDeferredScene& S : DeferredScenes()) {
    SCOPED_TRACE(S.Name);
    const TDeferredReads Direct = DeferredDraw(S, false), Gathered = DeferredDraw(S, true);
    // This stops the test on unequal sizes, since the loop below indexes both lists by the length
    // of the first.
    ASSERT_EQ(Direct.size(), Gathered.size());
    // Differences are counted and reported once instead of per pixel. If values 5 and 9 differ,
    // Diff is 2 and First is 5.
    size_t Diff = 0, First = Direct.size();
    for (size_t I = 0; I < Direct.size(); ++I)
      if (Direct[I] != Gathered[I]) {
        ++Diff;
        First = std::min(First, I);
      }
    EXPECT_EQ(Diff, 0u) << "first difference at " << First;
  }
}

// The scenes must draw something: a blank scene would match either way.
TEST(DeferredText, ScenesShowTheirTexts) {
  for (const TDeferredScene& S : DeferredScenes()) {
    SCOPED_TRACE(S.Name);
    const TDeferredReads Px = DeferredDraw(S, true);
    size_t Dark = 0;
    // Only values with a full top byte count, which leaves out sizes and single bytes in the list.
    // The weights add up to 100, so the limit is a brightness of 128: pure red gives 7650 against
    // 12800 and counts, white gives 25500 and does not.
    for (uint32_t P : Px)
      if ((P & 0xFF000000u) == 0xFF000000u &&
          30 * ((P >> 16) & 0xFF) + 59 * ((P >> 8) & 0xFF) + 11 * (P & 0xFF) < 100 * 0x80)
        ++Dark;
    EXPECT_GT(Dark, 0u);
  }
}

// A paint box's texts drawn by the window's paint and presented: the
// captured window is the same either way, also after a partial repaint.
class DeferredTextWindow : public ctltest::ControlsFixture {};

std::vector<uint32_t> DeferredWindowShot(bool Deferred) {
  TRaster::SetDeferredText(Deferred);
  auto* F = new TForm(nullptr);
  F->SetBounds(10, 10, 240, 200);
  auto* Box = new TPaintBox(F);
  Box->SetParent(F);
  Box->SetAlign(alClient);
  Integer Paints = 0;
  // The handler holds references to locals of this function, so the form has to be deleted before
  // they go out of scope.
  Box->OnPaint = TNotifyEvent([&](TObject*) {
    ++Paints;
    TCanvas* C = Box->Canvas();
    DeferredRows(C, 0, 9);
    DeferredFont(C, clMaroon);
    C->Brush()->SetStyle(bsClear);
    C->TextOut(6, 150, "Last text of the paint " + IntToStr(Paints));
  });
  F->Show();
  ctltest::Pump();
  std::vector<uint32_t> Out;
  TBitmap Shot(F->Width(), F->Height());
  for (Integer Turn = 0; Turn < 2; ++Turn) {
    if (Turn == 1) {
      // The strip starts inside the row at 32 to 47 and ends at x = 120, inside the value boxes,
      // so the repaint cuts through texts.
      TRect Part(0, 40, 120, 80);
      // A paint box has no window of its own, so its parent's handle is invalidated.
      InvalidateRect(Box->Parent()->Handle(), &Part, false);
      UpdateWindow(F->Handle());
      ctltest::Pump();
    }
    EXPECT_TRUE(CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle()));
    TPixmap P = Shot.Pixels();
    // Both captures are joined in one list, the full paint first and the partial one after it.
    Out.insert(Out.end(), P.Bits, P.Bits + size_t(P.Width) * P.Height);
  }
  // Without a second paint the second capture would only repeat the first.
  EXPECT_GE(Paints, 2);
  delete F;
  TRaster::SetDeferredText(true);
  return Out;
}

TEST_F(DeferredTextWindow, PresentedPaintMatchesTextsDrawnAtOnce) {
  const std::vector<uint32_t> Direct = DeferredWindowShot(false), Gathered = DeferredWindowShot(true);
  ASSERT_EQ(Direct.size(), Gathered.size());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing the pixel lists.
  EXPECT_TRUE(Direct == Gathered);
}

}  // namespace
