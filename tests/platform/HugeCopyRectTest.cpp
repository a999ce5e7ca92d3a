#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Graphics.h"

using namespace vcl;

// Copies whose rectangles reach far beyond any bitmap: they draw only what
// lands on the canvas, in time and memory that do not grow with the
// rectangles.
namespace {

constexpr Integer HugeCopyFar = 2000000000;
constexpr Integer HugeCopyW = 10, HugeCopyH = 8;
const TColor HugeCopyBackground = TColor(0x5A5A5A);

TColor HugeCopySourceAt(Integer X, Integer Y) { return TColor(0x102030 + X * 0x40 + Y * 0x300000); }

// A 4x3 source whose pixels all differ.
void HugeCopyPaintSource(TBitmap& B) {
  for (Integer Y = 0; Y < 3; ++Y)
    for (Integer X = 0; X < 4; ++X) B.Canvas()->Pixels[X][Y] = HugeCopySourceAt(X, Y);
}

using THugeCopyExpect = std::function<TColor(Integer X, Integer Y)>;

void HugeCopyExpectCanvas(TBitmap& B, const THugeCopyExpect& Expect, const std::string& Name) {
  for (Integer Y = 0; Y < HugeCopyH; ++Y)
    for (Integer X = 0; X < HugeCopyW; ++X)
      ASSERT_EQ(B.Canvas()->Pixels[X][Y], Expect(X, Y)) << Name << " at " << X << "," << Y;
}

struct THugeCopyCase {
  const char* Name;
  TRect Dest, Source;
  THugeCopyExpect Expect;
};

// What each copy draws on a 10x8 canvas from the 4x3 source; the pixels the
// source rectangle has beyond the bitmap read black.
std::vector<THugeCopyCase> HugeCopyCases() {
  const Integer F = HugeCopyFar;
  auto SourceOrBlack = [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(X, Y) : clBlack; };
  return {
      {"one to one from the origin", TRect(0, 0, F, F), TRect(0, 0, F, F), SourceOrBlack},
      {"one to one from far before the origin", TRect(-F, -F, F, F), TRect(-F, -F, F, F), SourceOrBlack},
      {"negative rectangles ending inside", TRect(-F, -F, 4, 3), TRect(-F, -F, 4, 3),
       [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(X, Y) : HugeCopyBackground; }},
      {"huge source shrunk onto the canvas", TRect(0, 0, HugeCopyW, HugeCopyH), TRect(0, 0, F, F),
       [](Integer X, Integer Y) { return X == 0 && Y == 0 ? HugeCopySourceAt(0, 0) : clBlack; }},
      {"mirrored both ways", TRect(F, F, 0, 0), TRect(-F, -F, 4, 3),
       [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(3 - X, 2 - Y) : clBlack; }},
      {"mirrored by a flipped source", TRect(0, 0, F, F), TRect(4, 3, -F, -F),
       [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(3 - X, 2 - Y) : clBlack; }},
      // Stretched 2^27 times: the canvas sits in the middle of pixel (2, 1).
      {"small source stretched over a huge destination", TRect(-F, -F, F, F), TRect(0, 0, 4, 3),
       [](Integer, Integer) { return HugeCopySourceAt(2, 1); }},
      {"small flipped source stretched over a huge destination", TRect(-F, -F, F, F), TRect(4, 3, 0, 0),
       [](Integer, Integer) { return HugeCopySourceAt(1, 1); }},
      {"huge destination wholly beyond the canvas", TRect(HugeCopyW, 0, F, F), TRect(0, 0, F, F),
       [](Integer, Integer) { return HugeCopyBackground; }},
      {"huge source wholly beyond the bitmap", TRect(0, 0, F, F), TRect(-F, -F, -1, -1),
       [](Integer, Integer) { return clBlack; }},
  };
}

}  // namespace

TEST(HugeCopyRect, CopiesOnlyWhatLandsOnTheCanvas) {
  TBitmap Src(4, 3);
  HugeCopyPaintSource(Src);
  for (bool Clipped : {false, true})
    for (const THugeCopyCase& C : HugeCopyCases()) {
      const std::string Name = std::string(C.Name) + (Clipped ? ", clipped" : "");
      TBitmap Dst(HugeCopyW, HugeCopyH);
      Dst.Canvas()->Brush()->SetColor(HugeCopyBackground);
      Dst.Canvas()->FillRect(TRect(0, 0, HugeCopyW, HugeCopyH));
      const TRect Clip(1, 2, 6, 7);
      const Integer Level = Dst.Canvas()->SaveState();
      if (Clipped) Dst.Canvas()->IntersectClipRect(Clip);
      Dst.Canvas()->CopyRect(C.Dest, Src.Canvas(), C.Source);
      Dst.Canvas()->RestoreState(Level);
      HugeCopyExpectCanvas(
          Dst,
          [&](Integer X, Integer Y) {
            return !Clipped || PtInRect(Clip, TPoint(X, Y)) ? C.Expect(X, Y) : HugeCopyBackground;
          },
          Name);
    }
}

TEST(HugeCopyRect, RopsCombineWithTheCanvasWhereTheCopyLands) {
  TBitmap Src(4, 3);
  HugeCopyPaintSource(Src);
  TBitmap Dst(HugeCopyW, HugeCopyH);
  Dst.Canvas()->Brush()->SetColor(HugeCopyBackground);
  Dst.Canvas()->FillRect(TRect(0, 0, HugeCopyW, HugeCopyH));
  Dst.Canvas()->SetCopyMode(cmSrcInvert);
  Dst.Canvas()->CopyRect(TRect(-HugeCopyFar, -HugeCopyFar, HugeCopyFar, HugeCopyFar), Src.Canvas(),
                         TRect(-HugeCopyFar, -HugeCopyFar, HugeCopyFar, HugeCopyFar));
  HugeCopyExpectCanvas(
      Dst,
      [](Integer X, Integer Y) {
        return TColor((X < 4 && Y < 3 ? Integer(HugeCopySourceAt(X, Y)) : 0) ^ Integer(HugeCopyBackground));
      },
      "xor");
}

TEST(HugeCopyRect, CopyOntoItselfReadsTheSourceFirst) {
  TBitmap B(HugeCopyW, HugeCopyH);
  auto Original = [](Integer X, Integer Y) { return TColor(0x010203 * (X + 1) + 0x110000 * Y); };
  for (Integer Y = 0; Y < HugeCopyH; ++Y)
    for (Integer X = 0; X < HugeCopyW; ++X) B.Canvas()->Pixels[X][Y] = Original(X, Y);
  // One pixel to the right (the far ends are held to the device range, where
  // the stretch is too slight to show here), and over the whole bitmap.
  B.Canvas()->CopyRect(TRect(1, 0, HugeCopyFar, HugeCopyFar), B.Canvas(), TRect(0, 0, HugeCopyFar, HugeCopyFar));
  HugeCopyExpectCanvas(B, [&](Integer X, Integer Y) { return Original(X == 0 ? 0 : X - 1, Y); }, "shifted");
  B.Canvas()->CopyRect(TRect(-HugeCopyFar, -HugeCopyFar, HugeCopyFar, HugeCopyFar), B.Canvas(),
                       TRect(-HugeCopyFar, -HugeCopyFar, HugeCopyFar, HugeCopyFar));
  HugeCopyExpectCanvas(B, [&](Integer X, Integer Y) { return Original(X == 0 ? 0 : X - 1, Y); }, "in place");
}

TEST(HugeCopyRect, MonochromeSourceBeyondItsBitmapTakesTheTextColour) {
  TBitmap Mono(4, 3);
  Mono.SetMonochrome(true);
  for (Integer Y = 0; Y < 3; ++Y)
    for (Integer X = 0; X < 4; ++X) Mono.Canvas()->Pixels[X][Y] = (X + Y) % 2 ? clWhite : clBlack;
  TBitmap Dst(HugeCopyW, HugeCopyH);
  const TColor Text = TColor(0x204060), Back = TColor(0x608020);
  // Black turns into the text colour, white into the background (brush)
  // colour, and so do the pixels beyond the source bitmap, which read black.
  Dst.Canvas()->Brush()->SetColor(Back);
  Dst.Canvas()->DC()->SetTextColor(Text);
  Dst.Canvas()->CopyRect(TRect(0, 0, HugeCopyFar, HugeCopyFar), Mono.Canvas(), TRect(0, 0, HugeCopyFar, HugeCopyFar));
  HugeCopyExpectCanvas(
      Dst, [&](Integer X, Integer Y) { return X < 4 && Y < 3 && (X + Y) % 2 ? Back : Text; }, "monochrome");
}

// A recorded copy plays back as the same copy straight onto a bitmap draws.
TEST(HugeCopyRect, RecordedCopiesPlayBackAsDrawn) {
  TBitmap Src(4, 3);
  HugeCopyPaintSource(Src);
  for (const THugeCopyCase& C : HugeCopyCases()) {
    TMetafile Meta;
    {
      TMetafileCanvas MC(&Meta, nullptr);
      MC.Brush()->SetColor(HugeCopyBackground);
      MC.FillRect(TRect(0, 0, HugeCopyW, HugeCopyH));
      MC.CopyRect(C.Dest, Src.Canvas(), C.Source);
    }
    Meta.SetWidth(HugeCopyW);
    Meta.SetHeight(HugeCopyH);
    TBitmap Played(HugeCopyW, HugeCopyH);
    Played.Canvas()->Draw(0, 0, &Meta);
    HugeCopyExpectCanvas(Played, C.Expect, C.Name);
  }
}

TEST(HugeCopyRect, PixmapWithHugeSourceRectangleDrawnAndRecorded) {
  TBitmap Src(4, 3);
  HugeCopyPaintSource(Src);
  const TPixmap P = Src.Pixels();
  struct TPixmapCase {
    const char* Name;
    TRect Dest, Source;
    THugeCopyExpect Expect;
  };
  // Destinations are held to 2^28 from the origin on playback; these
  // sources are as wide as the held destinations.
  const Integer F = HugeCopyFar, Held = 1 << 28;
  const std::vector<TPixmapCase> Cases = {
      {"one to one", TRect(-F, -F, F, F), TRect(-Held, -Held, Held, Held),
       [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(X, Y) : clBlack; }},
      // 2e9 source pixels over 20 destination pixels: only the first column
      // and row read inside the pixmap.
      {"shrunk", TRect(0, 0, 20, 20), TRect(0, 0, F, F),
       [](Integer X, Integer Y) { return X == 0 && Y == 0 ? HugeCopySourceAt(0, 0) : clBlack; }},
      {"mirrored", TRect(4, 3, -F, -F), TRect(0, 0, Held + 4, Held + 3),
       [](Integer X, Integer Y) { return X < 4 && Y < 3 ? HugeCopySourceAt(3 - X, 2 - Y) : HugeCopyBackground; }},
  };
  for (bool Recorded : {false, true})
    for (const TPixmapCase& C : Cases) {
      const std::string Name = std::string(C.Name) + (Recorded ? ", recorded" : "");
      TBitmap Played(HugeCopyW, HugeCopyH);
      Played.Canvas()->Brush()->SetColor(HugeCopyBackground);
      Played.Canvas()->FillRect(TRect(0, 0, HugeCopyW, HugeCopyH));
      if (Recorded) {
        TMetafile Meta;
        {
          TMetafileCanvas MC(&Meta, nullptr);
          MC.DC()->DrawPixmap(C.Dest, P, C.Source, TBlitKind::Rop, SRCCOPY);
        }
        Meta.SetWidth(HugeCopyW);
        Meta.SetHeight(HugeCopyH);
        Played.Canvas()->Draw(0, 0, &Meta);
      } else {
        Played.Canvas()->DC()->DrawPixmap(C.Dest, P, C.Source, TBlitKind::Rop, SRCCOPY);
      }
      HugeCopyExpectCanvas(Played, C.Expect, Name);
    }
}

// A recording keeps of a copy only what reads the source bitmap (the rest
// reads black): played back, stretched and mirrored copies whose source
// lies partly beyond the bitmap draw what the copy draws straight.
TEST(HugeCopyRect, RecordedPartlyOutsideStretchesMatchDirectCopies) {
  TBitmap Src(4, 3);
  HugeCopyPaintSource(Src);
  const std::vector<std::pair<TRect, TRect>> Cases = {
      {TRect(0, 0, 10, 8), TRect(-3, -2, 6, 5)},  {TRect(-1, 1, 9, 7), TRect(2, 1, 9, 8)},
      {TRect(9, 7, 0, 0), TRect(-2, -1, 5, 4)},   {TRect(0, 0, 3, 8), TRect(-5, 4, 11, -6)},
      {TRect(2, 0, 7, 8), TRect(1, -9, 2, 11)},   {TRect(0, 8, 10, 0), TRect(-1, -1, 30, 23)},
      {TRect(-50, -40, 60, 50), TRect(-7, -5, 6, 7)}};
  for (const auto& [Dest, Source] : Cases) {
    TBitmap Direct(HugeCopyW, HugeCopyH), Played(HugeCopyW, HugeCopyH);
    for (TBitmap* B : {&Direct, &Played}) {
      B->Canvas()->Brush()->SetColor(HugeCopyBackground);
      B->Canvas()->FillRect(TRect(0, 0, HugeCopyW, HugeCopyH));
    }
    Direct.Canvas()->CopyRect(Dest, Src.Canvas(), Source);
    TMetafile Meta;
    {
      TMetafileCanvas MC(&Meta, nullptr);
      MC.CopyRect(Dest, Src.Canvas(), Source);
    }
    Meta.SetWidth(HugeCopyW);
    Meta.SetHeight(HugeCopyH);
    Played.Canvas()->Draw(0, 0, &Meta);
    HugeCopyExpectCanvas(
        Played, [&](Integer X, Integer Y) { return Direct.Canvas()->Pixels[X][Y]; },
        "from " + std::to_string(Source.Left) + "," + std::to_string(Source.Top) + " to " +
            std::to_string(Dest.Left) + "," + std::to_string(Dest.Top));
  }
}
