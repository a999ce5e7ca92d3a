// Weeks and months views written to a form file and read back, in the
// binary and the text format: their settings come back, also those equal
// to what another attribute of the same class starts with.
#include "GlanceTestSupport.h"

#include "../formfiles/FormStreamSupport.h"

using namespace tftest;

namespace {

// Writes a form with a manager, a weeks view and a months view to a form file, reads it back and
// compares the copy with the source. The enum is the test parameter, so each test body runs once
// per format. A test changes the views SetUp made, calls RoundTrip, and looks up the copies by the
// component names given in SetUp.
enum class GlanceFileFormat { Binary, Text };

class GlanceFormFileTest : public ::testing::TestWithParam<GlanceFileFormat> {
 protected:
  void SetUp() override {
    // A form reader creates components from the class names in the file, so the classes have to be
    // registered before anything is read back.
    RegisterClasses({TKxTFScheduleManager::StaticClass(), TKxTFWeeks::StaticClass(),
                     TKxTFMonths::StaticClass(), TKxTFGlance::StaticClass()});
    Src.reset(CreateNewForm<TForm>(nullptr));
    Src->SetBounds(0, 0, 900, 700);
    auto* M = new TKxTFScheduleManager(Src.get());
    M->SetName("Manager");
    W = new TKxTFWeeks(Src.get());
    W->SetName("Weeks");
    W->SetParent(Src.get());
    W->SetScheduleManager(M);
    Mo = new TKxTFMonths(Src.get());
    Mo->SetName("Months");
    Mo->SetParent(Src.get());
    Mo->SetScheduleManager(M);
  }
  // Any format other than Text is read back as binary. The caller owns the returned form, and
  // views found in it are valid only as long as it lives.
  std::unique_ptr<TForm> RoundTrip() {
    return formfiles::ReadBack<TForm>(Src.get(), GetParam() == GlanceFileFormat::Text);
  }
  std::unique_ptr<TForm> Src;
  // Both views are owned by the form in Src and go with it; they are never deleted here.
  TKxTFWeeks* W;
  TKxTFMonths* Mo;
};

TEST_P(GlanceFormFileTest, WeeksSettingsComeBack) {
  W->SetWeekCount(2);
  W->SetSplitDay(dowSaturday);
  W->SetDisplayDays(TTFDaysOfWeek{dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday,
                                  dowSaturday});
  W->SetDisplayDate(GlanceMon + 30);
  // The dash is not an ASCII character, so this name also checks that each format keeps such text
  // intact.
  W->GetSchedNames()->Add("Room – 2");
  W->SetGapSize(0);                                // the base's default, not the view's
  W->GetDWTitleAttr()->SetHeight(40);              // the main title's start
  W->GetCellAttr()->GetTitleAttr()->SetColor(clBtnFace);
  W->GetCellAttr()->GetTitleAttr()->SetAlign(alLeft);
  auto Copy = RoundTrip();
  auto* X = static_cast<TKxTFWeeks*>(Copy->FindComponent("Weeks"));
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->GetWeekCount(), 2);
  EXPECT_EQ(X->GetSplitDay(), dowSaturday);
  EXPECT_EQ(X->GetDisplayDays(), W->GetDisplayDays());
  // Compared with the source's own origin, not with the date set above: GlanceMon + 30 is a
  // Wednesday, four weeks and two days on, and so need not be the first day shown.
  EXPECT_EQ(X->GetOriginDate(), W->GetOriginDate());
  EXPECT_EQ(X->GetSchedNames()->Get(0), "Room – 2");
  EXPECT_EQ(X->GetGapSize(), 0);
  EXPECT_EQ(X->GetDWTitleAttr()->GetHeight(), 40);
  EXPECT_EQ(X->GetCellAttr()->GetTitleAttr()->GetColor(), clBtnFace);
  EXPECT_EQ(X->GetCellAttr()->GetTitleAttr()->GetAlign(), alLeft);
  EXPECT_EQ(GlanceFixture::Grid(X, GlanceMon), GlanceFixture::Grid(W, GlanceMon));
  EXPECT_TRUE(X->GetScheduleManager() != nullptr);
  // One schedule name gives one schedule in the cell, provided that both the name list and the
  // link to the copied manager came back.
  EXPECT_EQ(X->GetCells()->GetCell(0, 0)->ScheduleCount(), 1);
}

TEST_P(GlanceFormFileTest, MonthsSettingsComeBack) {
  Mo->SetScrollSize(mssWeek);  // anchors the grid at the date set next
  Mo->SetDisplayDate(GlanceMon + 60);
  Mo->SetSplitSatSun(true);
  Mo->SetOffDays(TTFDaysOfWeek{dowWednesday});
  Mo->SetDayFormat("dd");
  Mo->GetCellAttr()->GetTitleAttr()->SetColor(clBtnFace);
  Mo->GetDWTitleAttr()->GetFrameAttr()->SetStyle(fsFlat);
  Mo->GetDWTitleAttr()->SetHeight(40);
  Mo->GetTitleAttr()->SetTitle("Ignored: the view titles itself");
  auto Copy = RoundTrip();
  auto* X = static_cast<TKxTFMonths*>(Copy->FindComponent("Months"));
  ASSERT_NE(X, nullptr);
  EXPECT_EQ(X->GetDisplayDate(), GlanceMon + 60);
  EXPECT_TRUE(X->GetSplitSatSun());
  // The test sets neither the first weekday nor the column count itself. With Saturday and Sunday
  // sharing a column, the seven days from Monday on take six columns.
  EXPECT_EQ(X->GetStartOfWeek(), dowMonday);
  EXPECT_EQ(X->GetColCount(), 6);
  EXPECT_EQ(X->GetOffDays(), TTFDaysOfWeek{dowWednesday});
  EXPECT_EQ(X->GetDayFormat(), "dd");
  EXPECT_EQ(X->GetScrollSize(), mssWeek);
  EXPECT_EQ(X->GetCellAttr()->GetTitleAttr()->GetColor(), clBtnFace);
  EXPECT_EQ(X->GetDWTitleAttr()->GetFrameAttr()->GetStyle(), fsFlat);
  EXPECT_EQ(X->GetDWTitleAttr()->GetHeight(), 40);
  EXPECT_EQ(GlanceFixture::Grid(X, GlanceMon), GlanceFixture::Grid(Mo, GlanceMon));
}

// Title fonts start bold (the main titles, the weeks view's weekday strip)
// or plain (the months view's strip); each style comes back as set.
TEST_P(GlanceFormFileTest, TitleFontStylesComeBack) {
  // Plain is the empty set, and it matters most for titles that start bold: if an empty style were
  // left out of the file, the copy would come back bold.
  const TFontStyles Plain{}, Bold{fsBold}, Italic{fsItalic};
  struct Case {
    const char* Name;
    // A plain function pointer, which the lambdas below convert to only because they capture
    // nothing.
    TKxTFTextAttr* (*Attr)(TKxTFCustomGlance*);
    TFontStyles Style;
  };
  auto Main = [](TKxTFCustomGlance* V) { return V->GetTitleAttr()->GetTxtAttr(); };
  auto WeeksStrip = [](TKxTFCustomGlance* V) {
    return static_cast<TKxTFWeeks*>(V)->GetDWTitleAttr()->GetTxtAttr();
  };
  auto MonthsStrip = [](TKxTFCustomGlance* V) {
    return static_cast<TKxTFMonths*>(V)->GetDWTitleAttr()->GetTxtAttr();
  };
  for (TFontStyles Style : {Plain, Bold, Italic}) {
    const Case Cases[] = {{"weeks title", Main, Style},
                          {"weeks strip", WeeksStrip, Style},
                          {"months title", Main, Style},
                          {"months strip", MonthsStrip, Style}};
    // Rows 0 and 1 of Cases belong to the weeks view, 2 and 3 to the months view. The order must
    // hold, because the strip lambdas cast without a check.
    for (Integer I = 0; I < 4; ++I) {
      TKxTFCustomGlance* V = I < 2 ? static_cast<TKxTFCustomGlance*>(W) : Mo;
      Cases[I].Attr(V)->GetFont()->SetStyle(Cases[I].Style);
    }
    auto Copy = RoundTrip();
    auto* XW = static_cast<TKxTFCustomGlance*>(Copy->FindComponent("Weeks"));
    auto* XM = static_cast<TKxTFCustomGlance*>(Copy->FindComponent("Months"));
    // The static casts above keep a null result null, so a view missing from the copy stops the
    // test here, before it is used.
    ASSERT_TRUE(XW && XM);
    for (Integer I = 0; I < 4; ++I) {
      SCOPED_TRACE(Cases[I].Name);
      EXPECT_EQ(Cases[I].Attr(I < 2 ? XW : XM)->GetFont()->GetStyle(), Style);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, GlanceFormFileTest,
                         ::testing::Values(GlanceFileFormat::Binary, GlanceFileFormat::Text));

}  // namespace
