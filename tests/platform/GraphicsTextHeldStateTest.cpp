// Texts drawn in a row onto one bitmap, mixed with every other kind of
// drawing and state change, come out exactly as when each text is drawn
// through a drawing context made fresh for it: nothing a text leaves set up
// for the next one shows in what comes after.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Graphics.h"

using namespace vcl;

namespace {

constexpr Integer W = 160, H = 120;

// Do gets the bitmap as well as its canvas because some steps resize it, change its format or open
// a second context on it. Each step runs once per bitmap, so it must not carry anything over
// between calls.
struct TStep {
  const char* Name;
  std::function<void(TBitmap&, TCanvas*)> Do;
};

void HeldWord(TCanvas* C, Integer X, Integer Y, const String& S = "Held gjpq \xC7\xBA") { C->TextOut(X, Y, S); }

const String Tall = "\xC7\xBA\xC3\x85\xC5\xBD \xF0\x9F\x98\x80 fjord";  // marks above the line box, an emoji
const String Mixed = "abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D e\xCC\x81\xCC\x82 \xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A";

// Order matters: font, pen and brush settings carry over from one step to the next, and several
// steps repeat a text right after a state change to expose leftovers. Clips, origin, orientation,
// format and size are put back within the step that changes them.
std::vector<TStep> Steps() {
  return {
      {"first text", [](TBitmap&, TCanvas* C) { HeldWord(C, 4, 4); }},
      {"rectangle fill", [](TBitmap&, TCanvas* C) {
         C->Brush()->SetColor(TColor(0x3060C0));
         C->FillRect(TRect(10, 10, 60, 30));
       }},
      {"text over the fill", [](TBitmap&, TCanvas* C) { HeldWord(C, 12, 12); }},
      {"line and polygon", [](TBitmap&, TCanvas* C) {
         C->Pen()->SetColor(clRed);
         C->Pen()->SetWidth(3);
         C->MoveTo(0, 50);
         C->LineTo(150, 60);
         C->Brush()->SetColor(clLime);
         C->Polygon({TPoint(90, 5), TPoint(150, 20), TPoint(110, 45)});
       }},
      {"font colour, size and style", [](TBitmap&, TCanvas* C) {
         C->Font()->SetColor(clBlue);
         C->Font()->SetSize(13);
         C->Font()->SetStyle({fsItalic, fsBold});
         // No later step sets this canvas's brush, so its texts from here on are drawn with a
         // clear one.
         C->Brush()->SetStyle(bsClear);
         HeldWord(C, 60, 40, "Italic overhang ff");
       }},
      {"clip rectangle, tall marks cut", [](TBitmap&, TCanvas* C) {
         C->SaveState();
         // The text starts at (18, 60), left of and above the clip, so both edges cut it. The next
         // step draws it at Y 80, below the clip's bottom of 78, where a leftover clip would hide
         // it.
         C->IntersectClipRect(TRect(20, 64, 120, 78));
         HeldWord(C, 18, 60, Tall);
         C->RestoreState();
       }},
      {"same text after the clip is gone", [](TBitmap&, TCanvas* C) { HeldWord(C, 18, 80, Tall); }},
      {"clip region of two rectangles", [](TBitmap&, TCanvas* C) {
         // Between X 50 and 70 lies a gap the text runs towards; treating the region as its
         // bounding box would let ink into it.
         TClipRegion R = TClipRegion(TRect(0, 90, 50, 120)) + TClipRegion(TRect(70, 95, 160, 120));
         C->SelectClipRegion(&R);
         HeldWord(C, 10, 96, "Two parts of a clip");
         C->SelectClipRegion(nullptr);
       }},
      {"text rect with its own box", [](TBitmap&, TCanvas* C) {
         C->Font()->SetStyle({});
         C->Font()->SetColor(clMaroon);
         // Text starts 4 pixels left of the box and 2 above it, so the box has to clip it.
         C->TextRect(TRect(100, 60, 140, 75), 96, 58, "Narrow box text");
       }},
      {"formatted text with wrapping", [](TBitmap&, TCanvas* C) {
         TRect R(2, 20, 70, 52);
         String S = "Wrapped words run out of their box below";
         C->TextRect(R, S, {tfWordBreak, tfEndEllipsis});
       }},
      {"text out after a formatted text", [](TBitmap&, TCanvas* C) { HeldWord(C, 40, 100, Mixed); }},
      {"viewport origin moved", [](TBitmap&, TCanvas* C) {
         // An origin of (-7, -3) shifts drawing by (7, 3): the text lands at (47, 103) although
         // its coordinates equal those of the step before. A position kept from that step would
         // show.
         C->SetWindowOrg(TPoint(-7, -3));
         HeldWord(C, 40, 100, Mixed);
         C->SetWindowOrg(TPoint(0, 0));
       }},
      {"picture drawn", [](TBitmap&, TCanvas* C) {
         TBitmap P(20, 12);
         P.Canvas()->Brush()->SetColor(clYellow);
         P.Canvas()->FillRect(TRect(0, 0, 20, 12));
         P.Canvas()->TextOut(0, 0, "pic");
         C->Draw(130, 100, &P);
         HeldWord(C, 126, 98, "on");
       }},
      {"another context on the same bitmap", [](TBitmap& B, TCanvas* C) {
         // The second context has its own clip and green text colour. The canvas's font is still
         // maroon, so either setting leaking into its next text would change pixels.
         TDeviceContext Other;
         Other.SelectBitmap(&B);
         Other.IntersectClipRect(TRect(0, 0, 80, 60));
         Other.SetTextColor(clGreen);
         Other.SetBkMode(TRANSPARENT);
         Other.TextOut(30, 30, "other context");
         Other.SelectBitmap(nullptr);
         HeldWord(C, 30, 44, "canvas again");
       }},
      {"turned font", [](TBitmap&, TCanvas* C) {
         // Orientation counts in tenths of a degree, so 900 turns the text a quarter, running
         // upwards.
         C->Font()->SetOrientation(900);
         HeldWord(C, 150, 110, "up");
         C->Font()->SetOrientation(0);
         HeldWord(C, 100, 110, "flat");
       }},
      {"pixel format changed", [](TBitmap& B, TCanvas* C) {
         B.SetPixelFormat(pf24bit);
         HeldWord(C, 5, 70, "after format");
         B.SetPixelFormat(pf32bit);
       }},
      {"bitmap resized", [](TBitmap& B, TCanvas* C) {
         // Shrinking to 140 cuts off a strip that growing back to 160 restores; the last text
         // starts at X 120, close to it.
         B.SetSize(W - 20, H);
         HeldWord(C, 100, 30, "shrunk");
         B.SetSize(W, H);
         HeldWord(C, 120, 50, "grown");
       }},
  };
}

// Drops the bitmap's drawing context (a new surface comes with a new size),
// keeping the pixels: the next text starts from nothing.
void Refresh(TBitmap& B) {
  // The width goes from 160 to 161 and back, since the second call reads the width already raised.
  // The extra column is the only one dropped.
  B.SetSize(B.Width() + 1, B.Height());
  B.SetSize(B.Width() - 1, B.Height());
}

std::vector<uint32_t> PixelsOf(TBitmap& B) {
  TPixmap P = B.Pixels();
  std::vector<uint32_t> Out;
  for (Integer Y = 0; Y < P.Height; ++Y)
    for (Integer X = 0; X < P.Width; ++X) Out.push_back(P.At(X, Y) & 0xFFFFFF);
  return Out;
}

// Both bitmaps run the same steps, but only Fresh loses its context after each one. Comparing
// after every step makes the failure name the step that first went wrong. The canvas's font, pen
// and brush must outlast Refresh, as later steps build on them.
TEST(TextHeldState, TextsInARowDrawAsWithAFreshContextEach) {
  TBitmap Kept(W, H), Fresh(W, H);
  const std::vector<TStep> All = Steps();
  for (const TStep& S : All) {
    S.Do(Kept, Kept.Canvas());
    S.Do(Fresh, Fresh.Canvas());
    Refresh(Fresh);
    const std::vector<uint32_t> A = PixelsOf(Kept), B = PixelsOf(Fresh);
    ASSERT_EQ(A.size(), B.size()) << S.Name;
    // First is set only at the first mismatch, when Differ is still 0. An index of 1000 is
    // reported as 40,6.
    size_t Differ = 0, First = 0;
    for (size_t I = 0; I < A.size(); ++I)
      if (A[I] != B[I] && Differ++ == 0) First = I;
    ASSERT_EQ(Differ, 0u) << "after \"" << S.Name << "\", first at " << First % W << "," << First / W;
  }
  // The texts did reach the pixels.
  size_t Ink = 0;
  // Two blank bitmaps would also compare equal, so more than 2000 of the 19200 pixels must be
  // other than white.
  for (uint32_t P : PixelsOf(Kept)) Ink += P != 0xFFFFFF;
  EXPECT_GT(Ink, 2000u);
}

}  // namespace
