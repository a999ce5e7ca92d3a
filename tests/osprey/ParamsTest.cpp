/*
 * Exercises TSQLParams, which rewrites named parameters in SQL text to question marks and holds
 * the values to send. Parse creates one entry per occurrence, and entries with the same name share
 * their storage, so a value set through one is read through the others. The first setter gives an
 * untyped entry its type; later setters convert to that type or raise. The tests follow this
 * order, from parsing and name lookup to conversion, rounding and release of the shared storage.
 */
#include <cstring>

#include "OspreyTestSupport.h"
#include "SysUtils.h"

namespace kx::test {
namespace {

TEST(OspreyParams, ParseRewritesNamesAndSharesRepeatedOnes) {
  TSQLParams P;
  EXPECT_EQ(P.Parse("SELECT * FROM T WHERE A = :A AND B = :b OR C = :a"),
            "SELECT * FROM T WHERE A = ? AND B = ? OR C = ?");
  // Three occurrences are counted here but only two parameters below, because :A and :a are the
  // same name.
  EXPECT_EQ(P.GetFieldCount(), 3);
  EXPECT_EQ(P.ParamCount(), 2);
  EXPECT_EQ(P.GetIdentifier(0), P.GetIdentifier(2));
  EXPECT_NE(P.GetIdentifier(0), P.GetIdentifier(1));
  EXPECT_EQ(P.Var(0).sqlind, P.Var(2).sqlind);
  P.SetByNameAsInteger("a", 42);
  EXPECT_EQ(P.Var(0).sqldata, P.Var(2).sqldata);
  EXPECT_EQ(P.GetAsInteger(2), 42);
  EXPECT_TRUE(P.GetIsNull(1));
  // The parameter b was never set, so it has no type yet and reads as null.
  EXPECT_EQ(P.GetFieldType(1), uftUnKnown);
  EXPECT_EQ(P.GetFieldType(0), uftInteger);
}

// Names are looked up through an index: every name finds its own entries,
// ignoring case, typing one occurrence types them all, and a new parse starts over.
TEST(OspreyParams, ManyNamesEachKeepTheirOwnOccurrences) {
  TSQLParams P;
  String Sql = "select 1 from t where ";
  // Pass i adds two entries with one name, at 2 * i and 2 * i + 1. The closing question mark
  // becomes entry 6000, which makes 6001 entries for 3001 parameters.
  for (int i = 0; i < 3000; ++i) Sql += "a = :n" + IntToStr(i) + " or b = :N" + IntToStr(i) + " or ";
  P.Parse(Sql + "c = ?");
  ASSERT_EQ(P.GetFieldCount(), 6001);
  EXPECT_EQ(P.ParamCount(), 3001);
  for (int i = 0; i < 3000; ++i) P.SetByNameAsInteger("n" + IntToStr(i), i * 7);
  for (Word i = 0; i < 3000; ++i) {
    ASSERT_EQ(P.GetFieldIndex("N" + IntToStr(i)), 2 * i);
    EXPECT_EQ(P.Var(Word(2 * i + 1)).sqldata, P.Var(Word(2 * i)).sqldata);
    EXPECT_EQ(P.GetAsInteger(Word(2 * i + 1)), i * 7);
  }
  // An occurrence added after the typing shares the typed storage too.
  Word Late = P.AddField("n42");
  // The new occurrence reads what was stored for n42 earlier: 42 * 7 = 294.
  EXPECT_EQ(P.GetAsInteger(Late), 294);
  P.SetByNameAsInteger("N42", -1);
  EXPECT_EQ(P.GetAsInteger(Late), -1);
  // Entry 84 is the first occurrence of n42, at 2 * 42, and sees the value set through the later
  // one.
  EXPECT_EQ(P.GetAsInteger(84), -1);
  EXPECT_TRUE(P.GetIsNull(6000));
  P.Parse("x = :n7");
  EXPECT_EQ(P.GetFieldIndex("n7"), 0);
  EXPECT_THROW(P.GetFieldIndex("n8"), Exception);
}

TEST(OspreyParams, ParameterCountStopsAtTheAreasLimit) {
  TSQLParams P;
  P.Parse("select 1 from t where a in (" + String(32767, '?') + ")");
  EXPECT_EQ(P.GetFieldCount(), 32767);
  // The last valid index, as entries count from 0.
  P.SetAsInteger(32766, 7);
  EXPECT_EQ(P.GetAsInteger(32766), 7);
  try {
    P.Parse("select 1 from t where a in (" + String(32768, '?') + ")");
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "A statement holds at most 32767 parameters.");
  }
}

TEST(OspreyParams, ParseLeavesQuotesCommentsAndBlocksAlone) {
  // Params is the number of entries expected, so 0 means that each colon or question mark in the
  // text was left as it stood.
  struct Case {
    const char* Sql;
    const char* Out;
    int Params;
  } Cases[] = {
      {"select ':x', \"a:b\" from t where c = ?", "select ':x', \"a:b\" from t where c = ?", 1},
      {"select 1 -- :x here\nfrom t where a = :a", "select 1 \nfrom t where a = ?", 1},
      {"select /* :x ? */ 2 from t", "select   2 from t", 0},
      {"where id = 1/**/2", "where id = 1 2", 0},  // a dropped comment still parts the digits
      {"select q'{a:b ? 'c'}' from t where d = :d", "select q'{a:b ? 'c'}' from t where d = ?", 1},
      {"select Q'!it's :x!', q'(a(b):c)', q'<:x>' from t", "select Q'!it's :x!', q'(a(b):c)', q'<:x>' from t", 0},
      {"select xq':x', q'[:x from t", "select xq':x', q'[:x from t", 0},
      {"execute block as begin x = :y; end", "execute block as begin x = :y; end", 0},
      {"select :beginning, xbegin from t where a = :b", "select ?, xbegin from t where a = ?", 2},
      {"BEGIN :a END", "BEGIN :a END", 0},
      // A routine's declarations, after the AS that ends its header, are its own.
      {"execute block (p int = :p) as declare x int = :p; begin end",
       "execute block (p int = ?) as declare x int = :p; begin end", 1},
      {"create or alter procedure p (a int = 1) as declare c cursor for (select 1 from t where :x = 1); begin end",
       "create or alter procedure p (a int = 1) as declare c cursor for (select 1 from t where :x = 1); begin end", 0},
      {"execute block (p int = (cast(:p as int))) as declare x int = :p; begin end",
       "execute block (p int = (cast(? as int))) as declare x int = :p; begin end", 1},
      {"select a as b from t where c = :c", "select a as b from t where c = ?", 1},
      {"select rdb$begin from t where a = :a", "select rdb$begin from t where a = ?", 1},
      {"select : from t", "select ? from t", 1},
      {"select 'unterminated :x", "select 'unterminated :x", 0},
  };
  for (const Case& C : Cases) {
    TSQLParams P;
    EXPECT_EQ(P.Parse(C.Sql), C.Out) << C.Sql;
    EXPECT_EQ(P.GetFieldCount(), C.Params) << C.Sql;
  }
  TSQLParams P;
  // An unclosed comment would hide the rest of the statement: refused, and no parameters stay.
  P.Parse("delete from t where a = :a");
  try {
    P.Parse("delete from t /* where id = :id");
    FAIL();
  } catch (const Exception& E) {
    // The position counts from 1 and names where the comment opens: 14 characters come before it.
    EXPECT_EQ(E.Message(), "Unclosed comment in the SQL text at character 15.");
  }
  EXPECT_EQ(P.GetFieldCount(), 0);
  EXPECT_THROW(P.Parse("select :" + String(126, 'n')), Exception);
  EXPECT_THROW(P.SetByNameAsInteger("", 1), Exception);
  try {
    P.SetByNameAsInteger("nope", 1);
    FAIL();
  } catch (const Exception& E) {
    EXPECT_EQ(E.Message(), "Parameter \"nope\" not found.");
  }
}

class OspreyParamValues : public ::testing::Test {
 protected:
  // FormatSettings is global and decides how text such as 12.7 is read. It is fixed to a point
  // here and put back in TearDown, so that other tests keep their own setting.
  void SetUp() override {
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
  }
  void TearDown() override { FormatSettings = Saved; }
  TFormatSettings Saved;
};

TEST_F(OspreyParamValues, FirstSetterTypesLaterOnesConvert) {
  TSQLParams P;
  P.Parse("x = ?");
  P.SetAsInteger(0, 5);
  // This is SQL_LONG, 496, plus 1 for a column that may be null.
  EXPECT_EQ(P.Var(0).sqltype, 497);
  P.SetAsString(0, "12.7");
  // The entry remains an integer, so the text is converted and its fraction dropped, not rounded.
  EXPECT_EQ(P.GetAsInteger(0), 12);
  P.SetAsBoolean(0, true);
  EXPECT_EQ(P.GetAsInteger(0), 1);
  EXPECT_THROW(P.SetAsInt64(0, 1LL << 40), EOspreyConvertError);  // does not fit: no silent cut
  P.SetIsNull(0, true);
  EXPECT_TRUE(P.GetIsNull(0));
  EXPECT_THROW(P.SetAsQuad(0, QuadNull), EOspreyConvertError);  // an integer takes no quad
  TSQLParams Q;
  Q.Parse("id = ?");
  Q.SetAsQuad(0, QuadNull);
  EXPECT_TRUE(Q.GetIsNull(0));  // eight zero bytes: null
  Q.SetAsQuad(0, GDS_QUAD{0, 5});
  EXPECT_FALSE(Q.GetIsNull(0));
}

TEST_F(OspreyParamValues, ScaledTargetsRoundToTheScale) {
  TSQLParams P;
  P.AddFieldType("N92", uftNumeric, 2, 9);
  P.AddFieldType("N186", uftNumeric, 6, 18);
  P.AddFieldType("N41", uftNumeric, 1, 4);
  // A NUMERIC of 9 digits is kept here as a 64-bit integer, 580 plus 1 for nullable, which is why
  // eight bytes are copied out below.
  EXPECT_EQ(P.Var(0).sqltype, 581);
  EXPECT_EQ(P.Var(0).sqlscale, -2);
  struct Case {
    double Value;
    int64_t Stored;
  } Cases[] = {{0.29, 29}, {-0.29, -29}, {0.285, 29}, {123.456, 12346}, {-2.5, -250}};
  // The stored integer is the value times 100. Neither 0.29 nor 0.285 is exact in binary, so
  // cutting off 0.29 * 100 could give 28; the nearest step is expected, with 0.285 going up to 29.
  for (const Case& C : Cases) {
    P.SetAsDouble(0, C.Value);
    int64_t Got;
    std::memcpy(&Got, P.Var(0).sqldata, 8);
    EXPECT_EQ(Got, C.Stored) << C.Value;
  }
  // Currency holds ten-thousandths, so 2900 passes through two decimals unchanged, while 12345
  // loses its last two digits.
  P.SetAsCurrency(0, Currency::FromScaled(2900));  // 0.29
  EXPECT_EQ(P.GetAsCurrency(0).Value, 2900);
  P.SetAsCurrency(0, Currency::FromScaled(12345));  // 1.2345 → 1.23
  EXPECT_EQ(P.GetAsCurrency(0).Value, 12300);
  P.SetAsInteger(1, 7);
  // The scale of 6 does not show in the text: trailing zeros are left out.
  EXPECT_EQ(P.GetAsString(1), "7");
  P.SetAsString(1, "-0.000001");
  EXPECT_EQ(P.GetAsString(1), "-0.000001");
  EXPECT_THROW(P.SetAsInteger(2, 5000), EOspreyConvertError);  // 50000 does not fit 16 bits
}

TEST_F(OspreyParamValues, TextAndDateTargets) {
  TSQLParams P;
  P.AddFieldType("V", uftVarchar);
  P.AddFieldType("D", uftDate);
  P.AddFieldType("T", uftTime);
  P.AddFieldType("S", uftTimestamp);
  P.SetAsInteger(0, -17);
  EXPECT_EQ(P.GetAsString(0), "-17");
  P.SetAsString(0, "");
  EXPECT_EQ(P.GetAsString(0), "");
  P.SetAsWideString(0, u"Grüße €");
  EXPECT_EQ(P.GetAsString(0), "Grüße €");
  EXPECT_EQ(P.GetAsWideString(0), u"Grüße €");
  P.SetAsDateTime(1, EncodeDate(2020, 2, 29) + 0.75);
  // The date target keeps the whole day and drops the 0.75, which is 18:00.
  EXPECT_EQ(P.GetAsDate(1), Integer(EncodeDate(2020, 2, 29)));
  P.SetAsDouble(2, 0.5);
  // Times count ten-thousandths of a second: half a day is 43200 seconds, so 432000000. In the
  // same unit 36000000 is one hour, read back as 1/24 of a day.
  EXPECT_EQ(P.GetAsTime(2), 432000000u);
  P.SetAsTime(3, 36000000u);
  EXPECT_DOUBLE_EQ(P.GetAsDateTime(3), 1.0 / 24.0);
  EXPECT_THROW(P.SetAsBoolean(1, true), EOspreyConvertError);
  EXPECT_EQ(P.GetFieldName(3), "S");
}

TEST_F(OspreyParamValues, ClearFreesSharedStorageOnce) {
  TSQLParams P;
  P.Parse("a = :x or b = :x or c = :x");
  P.SetByNameAsString("X", "shared text");
  EXPECT_EQ(P.GetAsString(2), "shared text");
  P.SetByNameAsString("x", "other");  // a new size moves the data: every occurrence follows
  EXPECT_EQ(P.GetAsString(1), "other");
  // The three entries point to one buffer, so it must be released once and not once per entry.
  P.Clear();
  EXPECT_EQ(P.GetFieldCount(), 0);
  EXPECT_EQ(P.ParamCount(), 0);
}

}  // namespace
}  // namespace kx::test
