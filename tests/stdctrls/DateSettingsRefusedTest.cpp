// Date settings an edit cannot honour are refused with an error, and the
// settings in force stay as they were.
#include "DateUtils.h"
#include "KxDatePickerEdit.h"
#include "KxToolEdit.h"
#include "StdCtrlsTestSupport.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class DateSettingsRefusedTest : public StdFixture {};

TEST_F(DateSettingsRefusedTest, DatePickerEditTakesOnlyFormatsOfDayMonthAndYear) {
  auto* D = Add<TKxDatePickerEdit>(10, 10, 160, 22);
  D->SetDate(EncodeDate(2024, 2, 29));
  D->SetDateFormat("yyyy-mm-dd");
  const String Shown = D->GetText();
  EXPECT_EQ(Shown, "2024-02-29");
  for (const char* Bad : {"Wert \xC3\xA4 DateFormat", "hh:nn", "dd.mm", "yyyy\"x\"mm-dd"}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW(D->SetDateFormat(Bad), EConvertError);
    EXPECT_EQ(D->GetText(), Shown);
    EXPECT_EQ(D->GetDate(), EncodeDate(2024, 2, 29));
  }
  D->SetDateFormat("dd/mm/yyyy");
  EXPECT_EQ(D->GetDate(), EncodeDate(2024, 2, 29));
}

TEST_F(DateSettingsRefusedTest, DateEditRefusesALimitBeforeTheCalendarsFirstDay) {
  auto* D = Add<TKxDateEdit>(10, 10, 160, 22);
  D->SetMinDate(EncodeDate(2000, 1, 1));
  D->SetMaxDate(EncodeDate(2030, 1, 1));
  EXPECT_THROW(D->SetMinDate(EncodeDate(1700, 1, 1)), Exception);
  EXPECT_EQ(D->GetMinDate(), EncodeDate(2000, 1, 1));
  EXPECT_EQ(D->GetMaxDate(), EncodeDate(2030, 1, 1));
  // Bounds that pass move together as before.
  D->SetMinDate(EncodeDate(2040, 1, 1));
  EXPECT_EQ(D->GetMaxDate(), EncodeDate(2040, 1, 1));
}

}  // namespace
