// Date and time items: the date-format check, dates read back in the item's
// own format, and a typed date or time keeping the other half of the value.
#include "InspectorControlSupport.h"

namespace insptest {

namespace {

// Both item tests edit a local TDateTime through the live editor: New is given the variable's
// address, so what Enter commits is checked in the variable itself.
class InspectorDates : public InspectorUiFixture {
 protected:
  void SetUp() override {
    InspectorUiFixture::SetUp();
    // Cleared after the base SetUp, so no handler set there takes part when New creates the items;
    // the tests need the concrete date and time classes for their casts.
    Insp->BeforeItemCreate = TInspectorItemBeforeCreateEvent();
  }
  // A failed ASSERT_TRUE here returns from this helper only; the calling test carries on.
  void Enter(TKxCustomInspectorItem* Item, const String& Text) {
    Insp->SetSelectedIndex(Insp->VisibleIndex(Item));
    Shoot();
    Click(NameAt(Insp->GetSelectedIndex()));
    ASSERT_TRUE(Editor());
    Editor()->SetText(Text);
    Key(VK_RETURN);
  }
};

}  // namespace

TEST(InspectorDateFormat, AcceptsDayMonthYearBetweenTwoSeparators) {
  for (const char* Good : {"dd/mm/yyyy", "yyyy/mm/dd", "m/d/yy"}) EXPECT_NO_THROW(CheckDateFormat(Good, '/')) << Good;
  // Messages are compared whole. The empty format lacks all three parts yet must report the day,
  // which pins that check ahead of the missing-year one.
  const std::pair<const char*, const char*> Bad[] = {
      {"dd/mm", "The year (yy or yyyy) is missing"},
      {"dd/mm/yyy", "Only yy or yyyy may give the year"},
      {"ddd/mm/yy", "Only d or dd may give the day"},
      {"dd//mm/yy", "A date separator must stand between the specifiers"},
      {"/dd/mm/yy", "A date separator must stand between the specifiers"},
      {"dd/mm/yy/", "A date separator must stand between the specifiers"},
      {"dmy", "A date separator must stand between the specifiers"},
      {"dd.mm.yy", "Only d, m, y and the separator / are allowed"},
      {"dd/MM/yy", "Only d, m, y and the separator / are allowed"},
      {"d/m/yyd", "The day (d or dd) may appear only once"},
      {"", "The day (d or dd) is missing"},
  };
  for (auto [Format, Message] : Bad) {
    SCOPED_TRACE(Format);
    try {
      CheckDateFormat(Format, '/');
      ADD_FAILURE() << "accepted";
    } catch (EKxInspectorData& E) {
      EXPECT_EQ(E.Message(), Message);
    }
  }
}

TEST_F(InspectorDates, ADateTypedInTheItemsFormatKeepsTheTime) {
  // A TDateTime counts days, with the time as the fraction: 15:30 adds about 0.6458, which a date
  // edit must leave alone.
  TDateTime When = EncodeDate(2026, 3, 4) + EncodeTime(15, 30, 0, 0);
  auto* Date = dynamic_cast<TKxInspectorDateItem*>(
      TKxInspectorVarData::New(Insp->GetRoot(), "When", TypeInfoDate(), &When));
  ASSERT_TRUE(Date);
  EXPECT_EQ(Date->GetDateFormat(), ShortDateFormat());
  Date->SetDateFormat(String("dd") + DateSeparator() + "mm" + DateSeparator() + "yyyy");
  // This fails under any locale: if the separator is a dot the year is missing, otherwise the dot
  // itself is not allowed. The refused format must leave the previous one in place.
  EXPECT_THROW(Date->SetDateFormat("dd.mm"), EKxInspectorData);
  EXPECT_EQ(Date->GetDateFormat(), String("dd") + DateSeparator() + "mm" + DateSeparator() + "yyyy");
  Pump();
  EXPECT_EQ(Date->GetDisplayValue(), String("04") + DateSeparator() + "03" + DateSeparator() + "2026");
  // Read back in the same order it is shown, not the locale's.
  Enter(Date, String("24") + DateSeparator() + "12" + DateSeparator() + "2026");
  EXPECT_EQ(When, EncodeDate(2026, 12, 24) + EncodeTime(15, 30, 0, 0));
  Enter(Date, "31st of never");
  EXPECT_EQ(When, EncodeDate(2026, 12, 24) + EncodeTime(15, 30, 0, 0));
  // The count covers the whole test, so it also shows that the valid date before raised no error.
  EXPECT_EQ(Errors.size(), 1u);
}

TEST_F(InspectorDates, ATypedTimeKeepsTheDate) {
  TDateTime When = EncodeDate(2026, 3, 4) + EncodeTime(15, 30, 12, 0);
  auto* Time = dynamic_cast<TKxInspectorTimeItem*>(
      TKxInspectorVarData::New(Insp->GetRoot(), "At", TypeInfoTime(), &When));
  ASSERT_TRUE(Time);
  EXPECT_EQ(Time->GetFormat(), "hh:nn:ss");
  EXPECT_EQ(Time->GetDisplayValue(), "15:30:12");
  Time->SetShowSeconds(false);
  Time->SetShowAMPM(true);
  EXPECT_EQ(Time->GetFormat(), "hh:nn ampm");
  Pump();
  Enter(Time, "08:05");
  // Without a marker 08:05 is taken as morning, and the 12 seconds no longer shown become 0
  // instead of being kept.
  EXPECT_EQ(When, EncodeDate(2026, 3, 4) + EncodeTime(8, 5, 0, 0));
}

}  // namespace insptest
