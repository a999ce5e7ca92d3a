/*
 * Tests the conversions between raw column data and the typed getters and setters, mostly on rows
 * made in memory with no statement behind them. MakeResult describes the columns and allocates
 * their storage, Put or memcpy writes the stored form, and the getters read it back; the checks
 * cover values, limits and the errors raised when a target cannot hold a value. The fixture fixes
 * the decimal separator, on which text results depend. The last tests cover the date and time
 * codecs, first against known numbers, then against the client library's own functions.
 */
#include <cmath>
#include <cstring>

#include "OspreyTestSupport.h"
#include "SysUtils.h"

namespace kx::test {
namespace {

// A result of hand-made columns: each column's type, scale and length.
struct Column {
  int16_t Type;  // with the nullable bit when wanted
  // Power of ten on the stored number: -2 makes a stored 12345 mean 123.45.
  int16_t Scale;
  int16_t Len;
  const char* Alias;
};

std::unique_ptr<TSQLResult> MakeResult(std::initializer_list<Column> Columns, bool FetchBlobs = false) {
  auto R = std::make_unique<TSQLResult>(SmallInt(Columns.size()), false, FetchBlobs, 10);
  Word i = 0;
  for (const Column& C : Columns) {
    XSQLVAR& V = R->Var(i++);
    V.sqltype = C.Type;
    V.sqlscale = C.Scale;
    V.sqllen = C.Len;
    // The length leaves out the terminating zero and the copy below adds none, so a reader must go
    // by aliasname_length.
    V.aliasname_length = int16_t(std::strlen(C.Alias));
    std::memcpy(V.aliasname, C.Alias, std::strlen(C.Alias));
  }
  R->AllocateDataBuffer();
  return R;
}

template <class T>
void Put(TSQLResult& R, Word Index, T Value) {
  // Copies raw bytes, so T has to match the column's storage exactly: int32_t for SQL_LONG,
  // int64_t for SQL_INT64. Callers name T because a plain literal could pick another width.
  std::memcpy(R.Var(Index).sqldata, &Value, sizeof Value);
  if (R.Var(Index).sqlind) *R.Var(Index).sqlind = 0;
}

class DescriptorArea : public ::testing::Test {
 protected:
  void SetUp() override {
    // FormatSettings is shared by the whole program; TearDown puts it back so that the changed
    // separator does not reach other tests.
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
  }
  void TearDown() override { FormatSettings = Saved; }
  TFormatSettings Saved;
};

TEST_F(DescriptorArea, ValuesBeyondTheTargetRaiseCastError) {
  auto R = MakeResult({{SQL_INT64, 0, 8, "BIG"}, {SQL_INT64, -1, 8, "N181"}, {SQL_DOUBLE, 0, 8, "D"}});
  Put<int64_t>(*R, 0, 1000000000000000000LL);
  Put<int64_t>(*R, 1, 9000000000000000000LL);
  Put<double>(*R, 2, 1e30);
  // A currency is a 64-bit count of ten-thousandths, so it ends near 9.22e14. The columns hold
  // 1e18, 9e17 (9e18 at scale -1) and 1e30, all past it.
  EXPECT_THROW(R->GetAsCurrency(0), EOspreyConvertError);
  EXPECT_THROW(R->GetAsCurrency(1), EOspreyConvertError);
  EXPECT_THROW(R->GetAsCurrency(2), EOspreyConvertError);
  EXPECT_THROW(R->GetAsInt64(2), EOspreyConvertError);
  EXPECT_THROW(R->GetAsInteger(0), EOspreyConvertError);
  EXPECT_THROW(R->GetAsSmallint(1), EOspreyConvertError);
  // NaN compares false with both bounds, so a check that only asks "too small or too large" would
  // let it through.
  Put<double>(*R, 2, std::nan(""));
  EXPECT_THROW(R->GetAsInt64(2), EOspreyConvertError);
  Put<double>(*R, 2, -9.5e18);
  EXPECT_THROW(R->GetAsInt64(2), EOspreyConvertError);
  // Just inside still converts.
  Put<int64_t>(*R, 0, 922337203685477LL);
  // 922337203685477 * 10000 is 5807 short of the 64-bit maximum; one whole unit more would
  // overflow.
  EXPECT_EQ(R->GetAsCurrency(0).Value, 9223372036854770000LL);
  Put<double>(*R, 2, -9.2e18);
  EXPECT_EQ(R->GetAsInt64(2), -9200000000000000000LL);
  auto D = MakeResult({{SQL_TYPE_DATE, 0, 4, "D"}});
  // Moving the day number to the TDateTime epoch subtracts 15018, which takes INT32_MIN out of the
  // 32-bit range.
  Put<int32_t>(*D, 0, INT32_MIN);
  EXPECT_THROW(D->GetAsDateTime(0), EOspreyConvertError);
}

TEST_F(DescriptorArea, DatesBeyondADayNumberRaiseCastError) {
  TSQLParams P;
  P.Parse("insert into t values (:d, :ts)");
  // No server describes these parameters, so their types are set by hand before any value; the + 1
  // is the nullable bit.
  P.SetFieldType(0, 4, SQL_TYPE_DATE + 1, 0);
  P.SetFieldType(1, 8, SQL_TIMESTAMP + 1, 0);
  for (Word i : {Word(0), Word(1)}) {
    EXPECT_THROW(P.SetAsDateTime(i, 1e15), EOspreyConvertError) << i;
    EXPECT_THROW(P.SetAsDateTime(i, -1e300), EOspreyConvertError) << i;
    EXPECT_THROW(P.SetAsInt64(i, 3000000000LL), EOspreyConvertError) << i;
  }
  P.SetAsDateTime(0, 45000.5);  // 2023-03-15 still goes in
  // The date column keeps the whole day and drops the half.
  EXPECT_EQ(P.GetAsDate(0), 45000);
}

TEST_F(DescriptorArea, ScaledIntegerReadsAsEveryTarget) {
  auto R = MakeResult({{SQL_LONG + 1, -2, 4, "N92"}, {SQL_INT64, -6, 8, "N186"}});
  Put<int32_t>(*R, 0, -12345);
  EXPECT_DOUBLE_EQ(R->GetAsDouble(0), -123.45);
  EXPECT_EQ(R->GetAsInteger(0), -123);
  EXPECT_EQ(R->GetAsString(0), "-123.45");
  // Going from two places to four multiplies by 100: -12345 becomes -1234500.
  EXPECT_EQ(R->GetAsCurrency(0).Value, -1234500);
  EXPECT_TRUE(R->GetAsBoolean(0));
  EXPECT_EQ(R->GetFieldType(0), uftNumeric);
  // Eighteen digits keep every one of them in text.
  Put<int64_t>(*R, 1, 123456789012345678LL);
  // The stored number is above 2^53, so text made by way of a double would lose its last digits.
  EXPECT_EQ(R->GetAsString(1), "123456789012.345678");
  EXPECT_EQ(R->GetAsCurrency(1).Value, 1234567890123457LL);  // rounded to four places
  Put<int64_t>(*R, 1, -500000);
  // Trailing zeros of the six places are dropped, while the zero before the point stays.
  EXPECT_EQ(R->GetAsString(1), "-0.5");
  EXPECT_EQ(R->GetAsInt64(1), 0);
  *R->Var(0).sqlind = -1;
  // Column 0 was declared with SQL_LONG + 1, so it has an indicator to set; -1 there means null.
  // Text shows null as empty, and only the variant or GetIsNull tells it from an empty string.
  EXPECT_TRUE(R->GetIsNull(0));
  EXPECT_EQ(R->GetAsString(0), "");
  EXPECT_TRUE(VarIsNull(R->GetAsVariant(0)));
}

TEST_F(DescriptorArea, ScaledDoubleIsTrueWhenNotZero) {
  auto R = MakeResult({{SQL_DOUBLE, -2, 8, "D"}, {SQL_DOUBLE, 0, 8, "U"}});
  struct Case {
    double Value;
    bool Scaled, Unscaled;
  } Cases[] = {{-3.0, true, true}, {-0.5, false, false}, {0.0, false, false}, {2.0, true, true}};
  // The whole part decides, so -0.5 is false. The scale of a double is not applied: dividing -3.0
  // by 100 would give -0.03, which would read as false.
  for (const Case& C : Cases) {
    Put(*R, 0, C.Value);
    Put(*R, 1, C.Value);
    EXPECT_EQ(R->GetAsBoolean(0), C.Scaled) << C.Value;
    EXPECT_EQ(R->GetAsBoolean(1), C.Unscaled) << C.Value;
  }
  EXPECT_EQ(R->GetFieldType(0), uftDoublePrecision);
}

TEST_F(DescriptorArea, DatesAndTimes) {
  auto R = MakeResult({{SQL_TYPE_DATE, 0, 4, "D"}, {SQL_TYPE_TIME, 0, 4, "T"}, {SQL_TIMESTAMP, 0, 8, "TS"}});
  // 15018 is the stored day number of 30 December 1899, which is day 0 of TDateTime.
  Put<int32_t>(*R, 0, 15018);
  EXPECT_EQ(R->GetAsDate(0), 0);
  EXPECT_DOUBLE_EQ(R->GetAsDateTime(0), 0.0);
  // Day number 0 is 17 November 1858: still a day count, not 0.
  Put<int32_t>(*R, 0, 0);
  EXPECT_EQ(R->GetAsDate(0), -15018);
  // Year 1 and year 9999 are inside the range; beyond it the count continues.
  Put<int32_t>(*R, 0, EncodeSQLDate(SmallInt(1), 1, 1));
  EXPECT_EQ(R->GetAsDate(0), -693593);
  // Times count ten-thousandths of a second: 450000000 is 45000 seconds, or 12:30, and 45000 /
  // 86400 is 0.52083.
  Put<uint32_t>(*R, 1, 450000000u);
  EXPECT_NEAR(R->GetAsDouble(1), 0.5208333333, 1e-9);
  EXPECT_EQ(R->GetAsInt64(1), 0);
  EXPECT_EQ(R->GetAsTime(1), 450000000u);
  EXPECT_THROW(R->GetAsBoolean(1), EOspreyConvertError);
  Put(*R, 2, ISC_TIMESTAMP{51544, 450000000u});
  EXPECT_DOUBLE_EQ(R->GetAsDateTime(2), EncodeDate(2000, 1, 1) + 450000000.0 / 864000000.0);
  EXPECT_EQ(R->GetAsTime(2), 450000000u);
  EXPECT_EQ(R->GetAsDate(2), Integer(EncodeDate(2000, 1, 1)));
}

TEST_F(DescriptorArea, TextQuadAndCastErrors) {
  auto R = MakeResult({{SQL_VARYING, 0, 10, "V"}, {SQL_BLOB + 1, 0, 8, "B"}, {SQL_LONG, 0, 4, "I"},
                       {SQL_TEXT, 0, 5, "C"}});
  // A varying column starts with a two-byte length, here 3, low byte first. The X bytes fill the
  // other seven places and must not show in the text.
  std::memcpy(R->Var(0).sqldata, "\3\0abcXXXXXXX", 12);
  EXPECT_EQ(R->GetAsString(0), "abc");
  std::memcpy(R->Var(3).sqldata, "12   ", 5);
  // Blank padding does not stop the number from parsing, yet the text getter keeps it.
  EXPECT_EQ(R->GetAsInteger(3), 12);
  EXPECT_EQ(R->GetAsString(3), "12   ");
  *R->Var(1).sqlind = -1;
  GDS_QUAD Q = R->GetAsQuad(1);
  EXPECT_EQ(Q.gds_quad_high, 0);
  EXPECT_EQ(Q.gds_quad_low, 0u);
  try {
    // GetAsQuad wraps the cast error in a message of its own; GetAsInteger below gives the bare
    // one.
    R->GetAsQuad(2);
    FAIL();
  } catch (const EOspreyConvertError& E) {
    EXPECT_EQ(E.Message(), "Unexpected error.: Cast error.");
  }
  *R->Var(1).sqlind = 0;
  try {
    R->GetAsInteger(1);
    FAIL();
  } catch (const EOspreyConvertError& E) {
    EXPECT_EQ(E.Message(), "Cast error.");
  }
  std::memcpy(R->Var(0).sqldata, "\3\0x1z", 5);
  EXPECT_THROW(R->GetAsInteger(0), EConvertError);  // unparsable text: the framework's error
}

TEST_F(DescriptorArea, LookupByNameAndIndex) {
  auto R = MakeResult({{SQL_LONG, 0, 4, "AMOUNT"}, {SQL_LONG, 0, 4, "AMOUNT_2"}});
  Put<int32_t>(*R, 1, 7);
  EXPECT_EQ(R->GetFieldIndex("amount_2"), 1);
  EXPECT_EQ(R->GetByNameAsInteger("Amount_2"), 7);
  try {
    // "AMOUN" begins both names, so only a comparison of whole names refuses it.
    R->GetFieldIndex("AMOUN");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Field \"AMOUN\" not found.");
  }
  try {
    R->GetAsInteger(2);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Field num: 2 not found.");
  }
  R->SetAllocatedFields(0);
  // A request for no fields still leaves room for one.
  EXPECT_EQ(R->GetAllocatedFields(), 1);
}

TEST(OspreyDates, ArithmeticCodecsRoundTrip) {
  EXPECT_EQ(EncodeSQLDate(SmallInt(2000), 1, 1), 51544);
  SmallInt Y;
  Word M, D;
  DecodeSQLDate(51544, Y, M, D);
  EXPECT_EQ(std::vector<int>({Y, M, D}), std::vector<int>({2000, 1, 1}));
  Cardinal T;
  EncodeSQLTime(12, 30, 15, 250, T);
  // 12:30:15 is 45015 seconds, or 450150000 units; the 250 milliseconds add ten units each.
  EXPECT_EQ(T, 450152500u);
  Word H, Mi, S;
  Cardinal F;
  DecodeSQLTime(T, H, Mi, S, F);
  EXPECT_EQ(std::vector<int>({H, Mi, S, int(F)}), std::vector<int>({12, 30, 15, 250}));
  // A time that rounds up to midnight moves to the next day.
  ISC_TIMESTAMP TS = EncodeTimeStamp(1.0 - 1e-12);
  // The input is about 86 nanoseconds short of midnight. Rounding gives 864000000 units, a full
  // day, so the time becomes 0 and the date goes from 15018 to 15019.
  EXPECT_EQ(TS.timestamp_date, 15019);
  EXPECT_EQ(TS.timestamp_time, 0u);
  TTimeStampParts P = DecodeTimeStampParts({15018, 10000});
  // This date counts 1 January of year 1 as day 1, and the time is in milliseconds: 10000 units
  // are one second.
  EXPECT_EQ(P.Date, 693594);
  EXPECT_EQ(P.Time, 1000);
}

// The client library's own codecs, through the binding.
struct Tm {
  // The library reads and writes this structure through a pointer, so the order and width of the
  // fields must match the C library's tm, the two trailing ones included.
  int tm_sec, tm_min, tm_hour, tm_mday, tm_mon, tm_year, tm_wday, tm_yday, tm_isdst;
  long tm_gmtoff;
  const char* tm_zone;
};

TEST(OspreyDates, AgreeWithTheClientLibrary) {
  TOspreyLibrary& Lib = RealLibrary();
  auto* EncDate = Lib.Call<void(const Tm*, int32_t*)>(ep_isc_encode_sql_date);
  auto* DecDate = Lib.Call<void(const int32_t*, Tm*)>(ep_isc_decode_sql_date);
  auto* EncStamp = Lib.Call<void(const Tm*, ISC_TIMESTAMP*)>(ep_isc_encode_timestamp);
  auto* EncTime = Lib.Call<void(const Tm*, uint32_t*)>(ep_isc_encode_sql_time);
  struct Case {
    int Y, M, D, h, mi, s;
  } Cases[] = {{1, 1, 1, 0, 0, 0},       {1582, 10, 15, 1, 2, 3}, {1858, 11, 17, 0, 0, 0},
               {1899, 12, 30, 12, 0, 0}, {1900, 2, 28, 23, 59, 59}, {2000, 2, 29, 6, 30, 0},
               {2024, 12, 31, 18, 5, 7}, {2100, 3, 1, 0, 0, 1},  {9999, 12, 31, 23, 59, 59}};
  for (const Case& C : Cases) {
    Tm In{};
    // The tm convention counts years from 1900 and months from 0; the comparison below adds both
    // back.
    In.tm_year = C.Y - 1900;
    In.tm_mon = C.M - 1;
    In.tm_mday = C.D;
    In.tm_hour = C.h;
    In.tm_min = C.mi;
    In.tm_sec = C.s;
    int32_t Theirs = 0;
    EncDate(&In, &Theirs);
    EXPECT_EQ(EncodeSQLDate(SmallInt(C.Y), Word(C.M), Word(C.D)), Theirs) << C.Y << "-" << C.M << "-" << C.D;
    Tm Out{};
    DecDate(&Theirs, &Out);
    SmallInt Y;
    Word M, D;
    DecodeSQLDate(Theirs, Y, M, D);
    EXPECT_EQ(std::vector<int>({Y, M, D}), std::vector<int>({Out.tm_year + 1900, Out.tm_mon + 1, Out.tm_mday}));
    uint32_t TheirTime = 0;
    EncTime(&In, &TheirTime);
    Cardinal Ours;
    EncodeSQLTime(Word(C.h), Word(C.mi), Word(C.s), 0, Ours);
    EXPECT_EQ(Ours, TheirTime);
    ISC_TIMESTAMP TheirStamp;
    EncStamp(&In, &TheirStamp);
    TDateTime DT = DecodeTimeStamp(TheirStamp);
    // The stamp passes through a floating day count. Near year 9999 neighbouring doubles lie about
    // 0.4 units apart, so only rounding, not truncation, is sure to return the same unit.
    ISC_TIMESTAMP Back = EncodeTimeStamp(DT);
    EXPECT_EQ(Back.timestamp_date, TheirStamp.timestamp_date);
    EXPECT_EQ(Back.timestamp_time, TheirStamp.timestamp_time);
  }
}

}  // namespace
}  // namespace kx::test
