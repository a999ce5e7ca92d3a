// A whole painted day view against a frame kept as a picture: crowded,
// overlapping appointments whose texts wrap and run out of their boxes, in
// narrow and wide columns, with the selection and a scrolled first row.
// Any change to what painting puts on the pixels shows here.
// KX_DAYS_FRAME_PNG=<file> writes the frame painted now, to look at or to
// keep when a change of the look is meant.
#include <gtest/gtest.h>

#include <cstdlib>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysPaintFrameTest : public DaysFixture {};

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
  Shot();
  if (const char* Out = std::getenv("KX_DAYS_FRAME_PNG")) Painted->SaveToFile(Out);
  TBitmap Kept;
  Kept.LoadFromFile(String(KX_TEST_DATA) + "/days-crowded-frame.png");
  ASSERT_EQ(Kept.Width(), Painted->Width());
  ASSERT_EQ(Kept.Height(), Painted->Height());
  TPixmap A = Painted->Pixels(), B = Kept.Pixels();
  Integer Differ = 0;
  TRect First;
  for (Integer Y = 0; Y < A.Height; ++Y)
    for (Integer X = 0; X < A.Width; ++X)
      if ((A.At(X, Y) & 0xFFFFFF) != (B.At(X, Y) & 0xFFFFFF) && Differ++ == 0) First = TRect(X, Y, X, Y);
  EXPECT_EQ(Differ, 0) << "first at " << First.Left << "," << First.Top;
}

}  // namespace
