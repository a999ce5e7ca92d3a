// The converter: typed values of its text, refused texts, and the date and
// time masks.
#include <cmath>

#include "KxConverter.h"
#include "KxSysUtils.h"
#include "NonVisualUtilSupport.h"

using namespace kx;
using namespace nvutiltest;

// Separators stand in quotes in the masks, so they are literal text. A long date uses spaces and
// the month name instead, and LeadingZero doubles the day, month, hour, minute and second letters.
TEST(Converter, MasksFollowEverySetting) {
  TKxDateTimeFormat F;
  F.SetDateSeparator('.');
  F.SetTimeSeparator(':');
  F.SetAMString("am");
  F.SetPMString("pm");
  const struct {
    TDateOrder Order;
    bool LeadingZero, FourDigits, LongDate;
    const char* Mask;
  } Dates[] = {
      {doDMY, false, true, false, "d\".\"m\".\"yyyy"},
      {doMDY, true, false, false, "mm\".\"dd\".\"yy"},
      {doYMD, false, true, true, "yyyy mmmm d"},
      {doDMY, true, true, true, "dd mmmm yyyy"},
  };
  // One format object serves all rows, so each row sets all four properties and nothing is left
  // over from the row before.
  for (const auto& D : Dates) {
    F.SetDateOrder(D.Order);
    F.SetLeadingZero(D.LeadingZero);
    F.SetFourDigitYear(D.FourDigits);
    F.SetLongDate(D.LongDate);
    EXPECT_EQ(F.GetDateMask(), D.Mask);
  }
  const struct {
    TTimeFormat Format;
    bool LeadingZero;
    const char* Mask;
  } Times[] = {{tfHHMMSS, false, "h\":\"n\":\"s"}, {tfHMMSS, true, "hh\":\"nn\":\"ss am/pm"},
               {tfHHMM, true, "hh\":\"nn"}, {tfHMM, false, "h\":\"n am/pm"}};
  // LeadingZero is shared with the date mask. The tfH formats add am/pm, the tfHH formats do not;
  // "n" is the minute, as "m" is the month.
  for (const auto& T : Times) {
    F.SetTimeFormat(T.Format);
    F.SetLeadingZero(T.LeadingZero);
    EXPECT_EQ(F.GetTimeMask(), T.Mask);
  }
  EXPECT_EQ(F.GetMask(), F.GetDateMask() + " " + F.GetTimeMask());
  // An empty AM text falls back to the system's own.
  F.SetAMString("");
  EXPECT_EQ(F.GetAMString(), TimeAMString());
  // The text is cut to seven characters.
  F.SetPMString("afternoon");
  EXPECT_EQ(F.GetPMString(), "afterno");

  // The masks format values.
  TKxConverter C(nullptr);
  // The converter has its own format object, so the settings made on F above do not reach it.
  C.GetDateTimeFormat()->SetDateSeparator('/');
  C.GetDateTimeFormat()->SetLeadingZero(true);
  C.GetDateTimeFormat()->SetTimeFormat(tfHMM);
  C.SetDataType(dtDateTime);
  C.SetAsDateTime(EncodeDate(2026, 3, 4) + EncodeTime(15, 7, 0, 0));
  EXPECT_EQ(C.GetAsString(), "04/03/2026 03:07 PM");
  // The type chooses what is shown and does not cut the value: after the switch to dtDate the time
  // is still there for dtTime.
  C.SetDataType(dtDate);
  EXPECT_EQ(C.GetAsString(), "04/03/2026");
  C.SetDataType(dtTime);
  EXPECT_EQ(C.GetAsString(), "03:07 PM");
}

TEST(Converter, NumbersAndRefusedTexts) {
  TKxConverter C(nullptr);
  int Changes = 0;
  C.OnChange = [&](TObject*) { ++Changes; };
  C.SetDataType(dtInteger);
  // Halves round to the even neighbour: 1.5 and 2.5 both give 2, and -3.5 gives -4.
  for (auto [Text, Value] : {std::pair<const char*, Integer>{"1.5", 2}, {"2.5", 2}, {"-3.5", -4}, {"7", 7}}) {
    C.SetText(Text);
    EXPECT_EQ(C.GetAsInteger(), Value) << Text;
  }
  // The accepted texts above raised OnChange, so the count starts afresh. A refused text leaves
  // the old one in place and raises no event; with RaiseOnError it throws, but the text still
  // stays.
  Changes = 0;
  C.SetText("letters");
  EXPECT_EQ(C.GetText(), "7");
  EXPECT_EQ(Changes, 0);
  C.SetRaiseOnError(true);
  EXPECT_THROW(C.SetText("x1"), EConvertError);
  EXPECT_EQ(C.GetText(), "7");
  C.SetRaiseOnError(false);

  C.SetDataType(dtFloat);
  C.SetFloatFormat(ffFixed);
  C.SetDigits(3);
  C.SetAsFloat(2.25);
  EXPECT_EQ(C.GetAsString(), "2.250");
  // A float may be typed with an exponent, an integer may not.
  EXPECT_TRUE(C.IsValidChar('e'));
  C.SetDataType(dtInteger);
  EXPECT_FALSE(C.IsValidChar('e'));

  // Switching to a date type with letters in the text empties it.
  C.SetDataType(dtString);
  C.SetText("abc");
  Changes = 0;
  C.SetDataType(dtDate);
  EXPECT_EQ(C.GetText(), "");
  // Only that a change is reported matters here, not how often.
  EXPECT_GE(Changes, 1);
  EXPECT_EQ(C.GetAsDateTime(), NullDate);
}

TEST(Converter, DatesTimesAndBooleans) {
  TKxConverter C(nullptr);
  C.SetDataType(dtDateTime);
  // Date and time separators of any usual kind are read: with "/" as the
  // format's date separator a hyphen separates time parts.
  C.GetDateTimeFormat()->SetDateSeparator('/');
  C.SetText("2026.01.31 10-20-30");
  EXPECT_NEAR(C.GetAsDateTime(), EncodeDate(2026, 1, 31) + EncodeTime(10, 20, 30, 0), 1e-8);
  EXPECT_EQ(C.GetAsDate(), EncodeDate(2026, 1, 31));
  EXPECT_NEAR(C.GetAsTime(), EncodeTime(10, 20, 30, 0), 1e-8);
  // With a hyphen as the format's date separator, hyphens separate dates.
  C.GetDateTimeFormat()->SetDateSeparator('-');
  // The same character changes its role with the setting: in the text above hyphens parted
  // 10-20-30 as a time, here they part a date.
  C.SetText("2026-02-03");
  EXPECT_EQ(C.GetAsDate(), EncodeDate(2026, 2, 3));

  // SetAsDate keeps the date only, SetAsTime the time only.
  const TDateTime When = EncodeDate(2026, 5, 6) + EncodeTime(7, 8, 9, 0);
  C.SetAsDate(When);
  EXPECT_EQ(C.GetAsDateTime(), EncodeDate(2026, 5, 6));
  // Only the fraction of the day is compared, so the test leaves open which date goes with a time
  // set alone.
  C.SetAsTime(When);
  EXPECT_NEAR(C.GetAsDateTime() - std::floor(C.GetAsDateTime()), EncodeTime(7, 8, 9, 0), 1e-8);

  C.SetDataType(dtBoolean);
  C.SetDisplayTrue("Ja");
  C.SetDisplayFalse("Nein");
  // The built-in words match in different cases, but the display text must match exactly: "Ja" is
  // true and "ja" false. "yellow" shows that a leading "y" is not enough.
  for (auto [Text, Value] : {std::pair<const char*, bool>{"y", true}, {"Yes", true}, {"TRUE", true}, {"t", true},
                             {"Ja", true}, {"ja", false}, {"yellow", false}, {"", false}, {"no", false}}) {
    C.SetText(Text);
    EXPECT_EQ(C.GetAsBoolean(), Value) << Text;
  }
  C.SetAsBoolean(true);
  EXPECT_EQ(C.GetText(), "Ja");
  EXPECT_EQ(C.GetAsString(), "Ja");
}
