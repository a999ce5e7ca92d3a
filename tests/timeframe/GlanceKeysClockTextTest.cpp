// Keys on a glance reach the standard key events and select nothing; new
// weeks and months views start on the platform clock's today; titles and
// weekday names in any script are kept whole and painted.
#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class GlanceKeysClockTextTest : public GlanceFixture {};

TEST_F(GlanceKeysClockTextTest, KeysReachTheKeyEventsAndSelectNothing) {
  auto* G = Make<TKxTFMonths>(0, 0, 560, 400);
  G->SetDisplayDate(GlanceMon);
  Show();
  Click(G, BodyPt(G, G->CellOfDate(GlanceMon + 2)));
  ASSERT_TRUE(G->Focused());
  std::vector<Word> Keys;
  G->OnKeyDown = TKeyEvent([&](TObject*, Word& Key, TShiftState) {
    if (Key != VK_SHIFT) Keys.push_back(Key);
  });
  for (Integer K : {VK_RIGHT, VK_DOWN, VK_HOME, VK_SPACE}) {
    SimulateKeyPress(K, true);  // with Shift
    Pump();
  }
  EXPECT_EQ(Keys, (std::vector<Word>{VK_RIGHT, VK_DOWN, VK_HOME, VK_SPACE}));
  ASSERT_EQ(G->Sel()->Count(), 1);
  EXPECT_EQ(G->Sel()->GetDate(0), GlanceMon + 2);
}

TEST_F(GlanceKeysClockTextTest, NewViewsStartOnTheClocksToday) {
  // The fixture's clock stands at 2023-03-27 09:00.
  Clock.Advance(3 * 86400000u);  // Thursday 2023-03-30
  auto* W = Make<TKxTFWeeks>(0, 0, 400, 300);
  auto* Mo = Make<TKxTFMonths>(0, 0, 400, 300);
  EXPECT_EQ(W->GetDisplayDate(), GlanceMon + 3);
  EXPECT_EQ(W->GetOriginDate(), GlanceMon);
  EXPECT_EQ(Mo->GetDisplayDate(), GlanceMon + 3);
  EXPECT_EQ(Mo->GetTitleAttr()->GetTitle(), FormatDateTime("mmmm yyyy", GlanceMon));
  EXPECT_EQ(Mo->GetOriginDate(), ChronoDay(std::chrono::sys_days(std::chrono::year(2023) /
                                                                 std::chrono::February / 26)));
}

TEST_F(GlanceKeysClockTextTest, TitlesInAnyScriptAreKeptAndPainted) {
  const String Title = "Семинар · 会議 – Ünïcødé ✓";
  auto* W = Make<TKxTFWeeks>(0, 0, 600, 400);
  W->SetWeekCount(2);
  W->GetDWNames()->SetSource(dwnsCustom);
  W->GetDWNames()->SetDWN(1, "日曜日");
  W->GetDWNames()->SetDWN(7, "Sábado");
  W->OnUpdateTitle = TKxTFUpdateTitleEvent([&](TObject*, String& T) { T = Title; });
  W->OnUpdateCellTitleText =
      TKxTFUpdateCellTitleTextEvent([](TObject*, TKxTFGlanceCell*, String& T) { T = "→ " + T + " ☂"; });
  W->SetDisplayDate(GlanceMon + 14);
  Show();
  EXPECT_EQ(W->GetTitleAttr()->GetTitle(), Title);
  TKxTFGlanceCell* C = W->GetCells()->GetCell(0, 0);
  EXPECT_EQ(C->TitleText(), "→ " + FormatDateTime(W->GetDateFormat(), C->GetCellDate()) + " ☂");
  String Strip;
  W->OnDrawDWTitle = TKxTFDrawDWTitleEvent(
      [&](TObject*, TCanvas*, const TRect&, TTFDayOfWeek, const String& N) { Strip += N + "|"; });
  TBitmap B(W->ClientWidth(), W->ClientHeight());
  W->PaintTo(B.Canvas(), 0, 0);
  EXPECT_NE(Strip.find("Sábado/日曜日|"), String::npos) << Strip;
  // The title is painted: its strip holds more than its background colour.
  bool Ink = false;
  const TColor Back = ColorToRGB(W->GetTitleAttr()->GetColor());
  for (Integer X = 0; X < W->ClientWidth() && !Ink; ++X)
    for (Integer Y = 4; Y < W->GetTitleAttr()->GetHeight() - 4 && !Ink; ++Y)
      Ink = ColorToRGB(B.Canvas()->GetPixel(X, Y)) != Back;
  EXPECT_TRUE(Ink);
}

}  // namespace
