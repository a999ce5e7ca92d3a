// The weeks view: its cell layouts for one and several weeks, the split
// day, the weekday strip, the titles and navigation.
#include "GlanceTestSupport.h"

using namespace tftest;

namespace {

class WeeksLayoutTest : public GlanceFixture {
 protected:
  void SetUp() override {
    V = Make<TKxTFWeeks>(0, 0, 600, 400);
    Show();
    // The date lies in midweek on purpose: the view has to go back to Monday by itself for the
    // first cell to show GlanceMon.
    V->SetDisplayDate(GlanceMon + 2);
  }
  TKxTFWeeks* V;
};

// Grid lists the cells row by row as day offsets from the given date, with "5/6" for a cell shared
// by Saturday and Sunday. From top to bottom the columns hold 0, 1, 2 and 3, 4, 5/6, which read by
// rows gives 0, 3, 1, 4, 2, 5/6. Where the days shown do not fill the grid, the next Monday, 7,
// takes the last cell.
TEST_F(WeeksLayoutTest, OneWeekFillsTwoColumns) {
  const TTFDaysOfWeek Workdays{dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday};
  using L = std::vector<String>;
  struct {
    const char* Name;
    TKxTFDispOrder Order;
    bool IgnoreSplit;
    bool Workweek;
    L Want;
  } Cases[] = {
      {"default", doLeftRight, false, false, L{"0", "1", "2", "3", "4", "5/6"}},
      {"top to bottom", doTopBottom, false, false, L{"0", "3", "1", "4", "2", "5/6"}},
      {"no split", doLeftRight, true, false, L{"0", "1", "2", "3", "4", "5", "6", "7"}},
      {"workweek", doLeftRight, false, true, L{"0", "1", "2", "3", "4", "7"}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    V->SetDisplayOrder(C.Order);
    V->SetIgnoreSplit(C.IgnoreSplit);
    V->SetDisplayDays(C.Workweek ? Workdays : TTFDaysOfWeek{dowSunday, dowMonday, dowTuesday,
                                                            dowWednesday, dowThursday,
                                                            dowFriday, dowSaturday});
    EXPECT_EQ(V->GetColCount(), 2);
    EXPECT_EQ(Grid(V, GlanceMon), C.Want);
  }
  // An empty set would leave nothing to show, so the workdays of the last case stay in force.
  V->SetDisplayDays(TTFDaysOfWeek{});  // ignored
  EXPECT_EQ(V->GetDisplayDays(), Workdays);
}

TEST_F(WeeksLayoutTest, OneWeekTitlesNameTheWeekday) {
  // The column comes first, so this is Tuesday's cell. Weekday names count from Sunday as 1, which
  // makes Tuesday 3 and Monday 2.
  TKxTFGlanceCell* C = V->GetCells()->GetCell(1, 0);
  EXPECT_EQ(C->TitleText(),
            V->GetDWNames()->GetDWName(3) + ", " + FormatDateTime(V->GetDateFormat(), GlanceMon + 1));
  EXPECT_EQ(V->GetTitleAttr()->GetTitle(), Format(RsWeekOf, {FormatDateTime("mmm d, yyyy", GlanceMon)}));
  String Seen;
  // The handler receives the default title and may change it in place. Seen keeps the text as it
  // was before the prefix.
  V->OnUpdateTitle = TKxTFUpdateTitleEvent([&](TObject*, String& T) {
    Seen = T;
    T = "Week " + T;
  });
  V->NextWeek();
  EXPECT_EQ(V->GetOriginDate(), GlanceMon + 7);
  EXPECT_EQ(Seen, Format(RsWeekOf, {FormatDateTime("mmm d, yyyy", GlanceMon + 7)}));
  EXPECT_EQ(V->GetTitleAttr()->GetTitle(), "Week " + Seen);
  V->GetDWNames()->SetSource(dwnsCustom);
  V->GetDWNames()->SetDWN(2, "Montag");
  EXPECT_EQ(V->GetCells()->GetCell(0, 0)->TitleText().substr(0, 8), "Montag, ");
}

TEST_F(WeeksLayoutTest, SeveralWeeksTakeARowEach) {
  V->SetDisplayOrder(doTopBottom);
  // Going to two weeks switches the order back to left to right, and asking for top to bottom
  // again has no effect.
  V->SetWeekCount(2);
  EXPECT_EQ(V->GetDisplayOrder(), doLeftRight);
  V->SetDisplayOrder(doTopBottom);
  EXPECT_EQ(V->GetDisplayOrder(), doLeftRight) << "only one week goes top to bottom";
  // Seven days need only six columns because the weekend shares one.
  EXPECT_EQ(V->GetColCount(), 6);
  EXPECT_EQ(V->GetRowCount(), 2);
  using L = std::vector<String>;
  EXPECT_EQ(Grid(V, GlanceMon), (L{"0", "1", "2", "3", "4", "5/6", "7", "8", "9", "10", "11", "12/13"}));
  EXPECT_GT(V->GetDataTop(), V->GetTitleAttr()->GetHeight()) << "room for the weekday strip";

  std::vector<String> Names;
  V->OnDrawDWTitle = TKxTFDrawDWTitleEvent(
      [&](TObject*, TCanvas*, const TRect&, TTFDayOfWeek, const String& N) { Names.push_back(N); });
  TBitmap B(600, 400);
  // Painting to a bitmap makes the strip ask for its names, one for each column, with the shared
  // column naming both of its days.
  V->PaintTo(B.Canvas(), 0, 0);
  TKxTFDWNames* DW = V->GetDWNames();
  EXPECT_EQ(Names, (L{DW->GetDWName(2), DW->GetDWName(3), DW->GetDWName(4), DW->GetDWName(5),
                      DW->GetDWName(6), DW->GetDWName(7) + "/" + DW->GetDWName(1)}));
  V->SetWeekCount(0);
  EXPECT_EQ(V->GetWeekCount(), 1);
}

TEST_F(WeeksLayoutTest, AWeekWithSplittingNeverStartsOnTheSplitDay) {
  // Sunday is split off and sits in Saturday's cell, so a week asked to begin on Sunday begins on
  // Saturday. With splitting ignored, Sunday is accepted as it is.
  V->SetStartOfWeek(dowSunday);
  EXPECT_EQ(V->GetStartOfWeek(), dowSaturday);
  EXPECT_EQ(V->GetSplitParentDay(), dowSaturday);
  V->SetIgnoreSplit(true);
  V->SetStartOfWeek(dowSunday);
  EXPECT_EQ(V->GetStartOfWeek(), dowSunday);
  V->SetIgnoreSplit(false);
  // Splitting Wednesday off: Tuesday carries it.
  V->SetStartOfWeek(dowMonday);
  V->SetSplitDay(dowWednesday);
  EXPECT_EQ(V->GetSplitParentDay(), dowTuesday);
  using L = std::vector<String>;
  EXPECT_EQ(Grid(V, GlanceMon), (L{"0", "1/2", "3", "4", "5", "6"}));
}

}  // namespace

namespace {

// A split day that would begin the week moves the week's start back to the
// displayed day whose cell it shares, so every row is one whole week under
// the strip's weekday names.
TEST_F(WeeksLayoutTest, TheSplitDayNeverBeginsTheWeek) {
  using L = std::vector<String>;
  const TTFDaysOfWeek MonToSat{dowMonday,   dowTuesday, dowWednesday,
                               dowThursday, dowFriday,  dowSaturday};
  V->SetWeekCount(2);
  // Monday now shares the cell of the day before it, so the week has to begin on Sunday and the
  // first cell becomes "-1/0".
  V->SetSplitDay(dowMonday);  // the week started on Monday
  EXPECT_EQ(V->GetStartOfWeek(), dowSunday);
  EXPECT_EQ(Grid(V, GlanceMon),
            (L{"-1/0", "1", "2", "3", "4", "5", "6/7", "8", "9", "10", "11", "12"}));
  // Without Sunday the first shown day of a Sunday week is Monday again.
  V->SetDisplayDays(MonToSat);
  // With Sunday hidden, the nearest shown day before Monday is Saturday. The first cell is
  // therefore "-2/0", offset -1 is skipped and each row has five cells.
  EXPECT_EQ(V->GetStartOfWeek(), dowSaturday);
  EXPECT_EQ(Grid(V, GlanceMon), (L{"-2/0", "1", "2", "3", "4", "5/7", "8", "9", "10", "11"}));
  V->SetIgnoreSplit(true);
  V->SetStartOfWeek(dowMonday);
  // Turning splitting back on applies the rule again to the Monday start that was allowed while it
  // was off.
  V->SetIgnoreSplit(false);
  EXPECT_EQ(V->GetStartOfWeek(), dowSaturday);
}

}  // namespace
