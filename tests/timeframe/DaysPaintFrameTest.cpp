// A whole painted day view: crowded, overlapping appointments whose texts
// wrap and run out of their boxes, in narrow and wide columns, with the
// selection and a scrolled first row. It must come out exactly as when
// every text is drawn the plain way (a fresh drawing context for each run,
// every line of a box drawn), whatever fonts the machine has; and, where
// the view's texts render as when the frame was kept (checked on a strip of
// text kept beside it), exactly as the kept frame.
// KX_DAYS_FRAME_PNG=<folder> writes the frame and the strip painted now, to
// look at or to keep when a change of the look is meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DaysTestSupport.h"
#include "Graphics.internal.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysPaintFrameTest : public DaysFixture {};

// Empty when both pictures have the same size and colours; else where and
// how much they differ.
std::string Differing(TBitmap& A, TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height())
    return "sizes " + std::to_string(A.Width()) + "x" + std::to_string(A.Height()) + " and " +
           std::to_string(B.Width()) + "x" + std::to_string(B.Height());
  TPixmap PA = A.Pixels(), PB = B.Pixels();
  Integer Differ = 0, FX = 0, FY = 0;
  for (Integer Y = 0; Y < PA.Height; ++Y)
    for (Integer X = 0; X < PA.Width; ++X)
      if ((PA.At(X, Y) & 0xFFFFFF) != (PB.At(X, Y) & 0xFFFFFF) && Differ++ == 0) {
        FX = X;
        FY = Y;
      }
  if (Differ == 0) return "";
  return std::to_string(Differ) + " pixels differ, the first at " + std::to_string(FX) + "," + std::to_string(FY);
}

TEST_F(DaysPaintFrameTest, CrowdedWeekPaintsTheKeptFrame) {
  V->SetDitheredBackground(false);
  V->SetRowHdrType(rhGrid);
  const String Texts[] = {
      "Meeting about the plan for the week ahead",
      "Review \xC3\x85ngstr\xC3\xB6m caf\xC3\xA9 cr\xC3\xA8me and more words",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E text \xE3\x81\xA8 \xE6\xB7\xB7\xE5\x9C\xA8 mixed",
      "Supercalifragilisticexpialidocious",
      "Short",
  };
  Integer N = 0;
  for (Integer D = 0; D < 3; ++D)
    for (Integer I = 0; I < 4 + 3 * D; ++I, ++N) {
      const Integer Start = 8 * 60 + (N * 37) % 300, Len = 30 + (N * 41) % 150;
      Store.Add("a" + IntToStr(N), "Room", DayA + D + Start / 1440.0, DayA + D + (Start + Len) / 1440.0,
                Texts[N % 5]);
    }
  for (Integer D = 0; D < 3; ++D) Column("Room", DayA + D);
  ShowView(420, 300, 18);
  V->TimeToTop(Hm(8, 30));
  V->SetSelAppt(Find("a5"));
  TRaster::SetTextShortcuts(false);
  Shot();
  TRaster::SetTextShortcuts(true);
  std::unique_ptr<TBitmap> Plain = std::move(Painted);
  Shot();
  EXPECT_EQ(Differing(*Painted, *Plain), "") << "against the plain way of drawing texts";

  // A strip of the appointments' texts in the view's font.
  TBitmap Strip(420, 40);
  Strip.Canvas()->Font()->Assign(V->GetApptAttr()->GetFont());
  Strip.Canvas()->TextOut(2, 2, Texts[1]);
  Strip.Canvas()->TextOut(2, 20, Texts[2]);
  if (const char* Out = std::getenv("KX_DAYS_FRAME_PNG")) {
    Painted->SaveToFile(String(Out) + "/days-crowded-frame.png");
    Strip.SaveToFile(String(Out) + "/days-crowded-strip.png");
  }
  TBitmap KeptStrip, Kept;
  KeptStrip.LoadFromFile(String(KX_TEST_DATA) + "/days-crowded-strip.png");
  if (Differing(Strip, KeptStrip) != "") {
    std::printf("note: texts render otherwise here than where the frame was kept (other fonts or "
                "font library); the kept frame is not compared\n");
    return;
  }
  Kept.LoadFromFile(String(KX_TEST_DATA) + "/days-crowded-frame.png");
  EXPECT_EQ(Differing(*Painted, Kept), "") << "against the kept frame";
}

}  // namespace
