// Every type of the engine at its ends, written through parameters and read
// back from results, from saved results, and from the server's own text of
// what it stored.
#include <cmath>
#include <functional>

#include "OspreyTestSupport.h"
#include "SysUtils.h"

namespace kx::test {
namespace {

// Shared fixture. SetUp replaces the base class's connection with one that has lc_ctype=UTF8, so
// text travels between test and server as UTF-8 whatever character set the column has. The
// expected strings with €, é or 𝄞 depend on that, also for the WIN1252 columns.
class EngineLimits : public EmbeddedTest {
 protected:
  void SetUp() override {
    EmbeddedTest::SetUp();
    // FormatSettings is global, so its old value is kept here and put back in TearDown; otherwise
    // the forced decimal point would carry over into later tests. StrToFloat in the scale test
    // relies on that point.
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
    // The server refuses to detach while a transaction is open, so the commit comes first; the new
    // transaction needs the handle that the attach puts into Db.
    Lib().TransactionCommit(Tr);
    Lib().DetachDatabase(Db);
    Lib().AttachDatabase(Path, Db, "user_name=SYSDBA\r\nlc_ctype=UTF8", '\r');
    Lib().TransactionStart(Tr, Db);
  }
  void TearDown() override {
    FormatSettings = Saved;
    EmbeddedTest::TearDown();
  }
  // Writes Data as a new blob inside Tr and returns its id for SetAsQuad. The id must be stored in
  // a row within the same transaction, since a blob that no row refers to is gone when the
  // transaction ends.
  GDS_QUAD LimitsBlob(const String& Data) {
    isc_blob_handle Blob = 0;
    GDS_QUAD Id = Lib().BlobCreate(Db, Tr, Blob);
    Lib().BlobWriteString(Blob, Data);
    Lib().BlobClose(Blob);
    return Id;
  }
  // Runs Sql with Params (typed as the server describes them, as the
  // statement component types them) and fetches every row with blobs.
  std::unique_ptr<TSQLResult> LimitsRun(const String& Sql, const std::function<void(TSQLParams&)>& Set = {},
                                        bool Cached = true) {
    auto R = std::make_unique<TSQLResult>(0, Cached, true, 4);
    TSQLParams P;
    isc_stmt_handle Stmt = 0;
    TOspreyStatementType Kind = Prepare(Stmt, Sql, P, R.get());
    // Bind has room for at least one variable, even when the statement has no parameters.
    TSQLResult Bind(SmallInt(std::max<Word>(P.GetFieldCount(), 1)), false, false, 1);
    if (P.GetFieldCount() > 0) {
      Lib().DSQLDescribeBind(Stmt, 3, &Bind);
      // P takes over the server's types before Set runs, so values are set on parameters already
      // typed like their columns. The low bit of sqltype marks a variable as nullable; setting it
      // (580 becomes 581 for BIGINT) lets a test send NULL.
      for (Word i = 0; i < P.GetFieldCount(); ++i)
        P.SetFieldType(i, Word(Bind.Var(i).sqllen), SmallInt(Bind.Var(i).sqltype | 1), Bind.Var(i).sqlscale);
    }
    if (Set) Set(P);
    Lib().DSQLExecute(Tr, Stmt, 3, P.GetFieldCount() ? &P : nullptr);
    // A statement other than a select returns R without records. A select is read to its end here,
    // so callers that want to go back to a row with GetRecord need Cached left at true.
    if (Kind == stSelect)
      while (Lib().DSQLFetchWithBlobs(Db, Tr, Stmt, 3, R.get())) {
      }
    Lib().DSQLFreeStatement(Stmt, 2);
    return R;
  }
  TFormatSettings Saved;
};

// Each case fills ID and at most one other column of its own row, so the columns other than ID
// have to accept NULL.
const char* const LimitsTable =
    "CREATE TABLE L (ID INTEGER NOT NULL, BO BOOLEAN, N180 NUMERIC(18,0), N184 NUMERIC(18,4), "
    "N1816 NUMERIC(18,16), N1818 NUMERIC(18,18), BI BIGINT, DT DATE, TM TIME, TS TIMESTAMP, "
    "CU CHAR(3) CHARACTER SET UTF8, VU VARCHAR(3) CHARACTER SET UTF8, CW CHAR(3) CHARACTER SET WIN1252, "
    "VW VARCHAR(3) CHARACTER SET WIN1252, BL BLOB SUB_TYPE TEXT)";

// Year, month, day, hours, minutes, seconds and milliseconds of a date-time, as the framework decodes it.
String LimitsStamp(TDateTime V) {
  // A TDateTime counts days from 1899-12-30, so a bare time decodes to that date: 0.25 gives
  // "1899-12-30 06:00:00.000". The TIME cases expect this date in front.
  Word Y, Mo, D, H, Mi, S, Ms;
  DecodeDate(V, Y, Mo, D);
  DecodeTime(V, H, Mi, S, Ms);
  return Format("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%.3d", {Integer(Y), Integer(Mo), Integer(D), Integer(H),
                                                       Integer(Mi), Integer(S), Integer(Ms)});
}

TDateTime LimitsAt(Word Y, Word Mo, Word D, Word H = 0, Word Mi = 0, Word S = 0, Word Ms = 0) {
  // Before 1899-12-30 the fraction counts away from zero, so date and time can't simply be added.
  // 1800-01-01 is day -36522 and its noon is -36522.5; a plain sum would give -36521.5, which
  // decodes as noon of January 2.
  return ComposeDateTime(EncodeDate(Y, Mo, D), EncodeTime(H, Mi, S, Ms));
}

// One value, one column and what must come back. The value is written in one of three ways, tested
// in this order: Literal if given, an empty blob if Set is missing too, otherwise Set on a
// parameter.
struct LimitsCase {
  const char* Column;
  // Pasted into the UPDATE unchanged, so dates and strings bring their own SQL quotes.
  const char* Literal;                        // stored by the server from SQL text, else Set
  std::function<void(TSQLParams&, Word)> Set;  // sets parameter Index
  const char* ServerText;                     // the server's text of the stored value; null: NULL
  // Runs against the fetched result and again against the copy loaded from the stream; the second
  // argument is the column's index in that result.
  std::function<void(const TSQLDA&, Word)> Reads;
};

// Case number n is stored in the row with ID n. After all writes, the server casts the values to
// text, the rows are fetched as they are, and a copy goes through a stream; each row is then
// compared with its case.
TEST_F(EngineLimits, EveryTypeAtItsEndsThroughParametersResultsAndSavedResults) {
  Exec(LimitsTable);
  // Text and Stamp build the common Reads checks. They capture the pointer to the expected text,
  // which is fine for string literals because these live as long as the program.
  auto Text = [](const char* S) { return [S](const TSQLDA& R, Word i) { EXPECT_EQ(R.GetAsString(i), S); }; };
  auto Stamp = [](const char* S) {
    return [S](const TSQLDA& R, Word i) { EXPECT_EQ(LimitsStamp(R.GetAsDateTime(i)), S); };
  };
  // Min64 is -2^63 and exact as a double, so BIGINT can take it through SetAsDouble. Max64 is not:
  // as a double it rounds up to 2^63, one past the range, and is therefore written as text or as
  // Int64.
  static constexpr Int64 Min64 = std::numeric_limits<Int64>::min(), Max64 = std::numeric_limits<Int64>::max();
  const LimitsCase Cases[] = {
      {"BO", nullptr, [](TSQLParams& P, Word i) { P.SetAsBoolean(i, true); }, "TRUE",
       [](const TSQLDA& R, Word i) {
         EXPECT_TRUE(R.GetAsBoolean(i));
         EXPECT_EQ(R.GetAsInteger(i), 1);
         EXPECT_EQ(R.GetAsString(i), "TRUE");
         EXPECT_EQ(VarType(R.GetAsVariant(i)), varBoolean);
         EXPECT_EQ(R.GetFieldType(i), uftBoolean);
         EXPECT_THROW(R.GetAsDateTime(i), EOspreyConvertError);
       }},
      {"BO", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "false"); }, "FALSE",
       [](const TSQLDA& R, Word i) {
         EXPECT_FALSE(R.GetAsBoolean(i));
         EXPECT_EQ(R.GetAsInt64(i), 0);
         EXPECT_EQ(R.GetAsString(i), "FALSE");
       }},
      {"BO", nullptr, [](TSQLParams& P, Word i) { P.SetAsInteger(i, 1); }, "TRUE", Text("TRUE")},
      {"BO", "FALSE", nullptr, "FALSE", Text("FALSE")},
      {"BO", nullptr, [](TSQLParams& P, Word i) { P.SetIsNull(i, true); }, nullptr, Text("")},
      {"N180", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "-9223372036854775808"); },
       "-9223372036854775808", [](const TSQLDA& R, Word i) { EXPECT_EQ(R.GetAsInt64(i), Min64); }},
      {"N180", nullptr, [](TSQLParams& P, Word i) { P.SetAsInt64(i, Max64); }, "9223372036854775807",
       Text("9223372036854775807")},
      {"N184", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "-922337203685477.5808"); },
       "-922337203685477.5808", Text("-922337203685477.5808")},
      {"N1816", nullptr, [](TSQLParams& P, Word i) { P.SetAsDouble(i, -0.25); }, "-0.2500000000000000",
       [](const TSQLDA& R, Word i) {
         // The server prints all 16 decimals, while GetAsString drops the trailing zeros.
         EXPECT_EQ(R.GetAsString(i), "-0.25");
         EXPECT_EQ(R.GetAsDouble(i), -0.25);
         // Currency holds ten-thousandths: -0.25 * 10000 = -2500.
         EXPECT_EQ(R.GetAsCurrency(i).Value, -2500);
       }},
      {"N1818", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "-9.223372036854775808"); },
       "-9.223372036854775808", Text("-9.223372036854775808")},
      {"N1818", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "0.000000000000000001"); },
       "0.000000000000000001", Text("0.000000000000000001")},
      {"N1818", "9.223372036854775807", nullptr, "9.223372036854775807",
       [](const TSQLDA& R, Word i) {
         EXPECT_EQ(R.GetAsString(i), "9.223372036854775807");
         EXPECT_EQ(R.GetAsInteger(i), 9);
       }},
      {"BI", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "-9223372036854775808"); },
       "-9223372036854775808", Text("-9223372036854775808")},
      {"BI", nullptr, [](TSQLParams& P, Word i) { P.SetAsDouble(i, -9223372036854775808.0); },
       "-9223372036854775808", Text("-9223372036854775808")},
      {"BI", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "9223372036854775807"); },
       "9223372036854775807", Text("9223372036854775807")},
      {"DT", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(1, 1, 1)); }, "0001-01-01",
       [](const TSQLDA& R, Word i) { EXPECT_EQ(R.GetAsDate(i), -693593); }},
      {"DT", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(9999, 12, 31)); }, "9999-12-31",
       Stamp("9999-12-31 00:00:00.000")},
      {"DT", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(1800, 1, 1, 18)); }, "1800-01-01",
       Stamp("1800-01-01 00:00:00.000")},
      {"TM", "'23:59:59.9999'", nullptr, "23:59:59.9999",
       [](const TSQLDA& R, Word i) {
         // The server keeps ten-thousandths of a second, the decoded time milliseconds. The last
         // digit must be cut off, since rounding .9999 up would reach midnight of the next day.
         EXPECT_EQ(LimitsStamp(R.GetAsDateTime(i)), "1899-12-30 23:59:59.999");
         // GetAsTime keeps the server's unit: a day has 24 * 3600 * 10000 = 864000000 of them, and
         // this is the last one, counted from 0.
         EXPECT_EQ(R.GetAsTime(i), 863999999u);
       }},
      {"TM", nullptr, [](TSQLParams& P, Word i) { P.SetAsTime(i, 0); }, "00:00:00.0000",
       Stamp("1899-12-30 00:00:00.000")},
      {"TM", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(1800, 1, 1, 6, 30)); },
       "06:30:00.0000", Stamp("1899-12-30 06:30:00.000")},
      {"TS", "'9999-12-31 23:59:59.9999'", nullptr, "9999-12-31 23:59:59.9999",
       Stamp("9999-12-31 23:59:59.999")},
      {"TS", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(9999, 12, 31, 23, 59, 59, 999)); },
       "9999-12-31 23:59:59.9990", Stamp("9999-12-31 23:59:59.999")},
      {"TS", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(1, 1, 1)); },
       "0001-01-01 00:00:00.0000", Stamp("0001-01-01 00:00:00.000")},
      {"TS", nullptr, [](TSQLParams& P, Word i) { P.SetAsDateTime(i, LimitsAt(1800, 1, 1, 12)); },
       "1800-01-01 12:00:00.0000",
       [](const TSQLDA& R, Word i) {
         EXPECT_EQ(LimitsStamp(R.GetAsDateTime(i)), "1800-01-01 12:00:00.000");
         // The value is -36522.5. The whole day comes from cutting toward zero; rounding down
         // would give -36523, the day before.
         EXPECT_EQ(R.GetAsInt64(i), -36522);
         EXPECT_EQ(R.GetAsInteger(i), -36522);
         EXPECT_EQ(R.GetAsDate(i), -36522);
         // Noon in ten-thousandths of a second: 12 * 3600 * 10000.
         EXPECT_EQ(R.GetAsTime(i), 432000000u);
       }},
      {"TS", "'1899-12-29 23:59:59.9999'", nullptr, "1899-12-29 23:59:59.9999", Stamp("1899-12-29 23:59:59.999")},
      {"TS", "'0001-01-01 06:00:00'", nullptr, "0001-01-01 06:00:00.0000", Stamp("0001-01-01 06:00:00.000")},
      {"CU", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "€€€"); }, "€€€",
       [](const TSQLDA& R, Word i) {
         // Each € takes three bytes in UTF-8, so the value has 9 bytes, while a CHAR(3) column
         // reserves four per character, 12 in all. The text has to end after three characters,
         // without blanks from the unused bytes.
         EXPECT_EQ(R.GetAsString(i), "€€€");
         EXPECT_EQ(R.GetAsWideString(i), u"€€€");
       }},
      {"CU", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "a"); }, "a  ", Text("a  ")},
      {"CU", "''", nullptr, "   ", Text("   ")},
      {"VU", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "𝄞é€"); }, "𝄞é€", Text("𝄞é€")},
      {"CW", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "Grü"); }, "Grü", Text("Grü")},
      {"CW", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "é"); }, "é  ", Text("é  ")},
      {"VW", nullptr, [](TSQLParams& P, Word i) { P.SetAsString(i, "ÿ"); }, "ÿ", Text("ÿ")},
      {"BL", nullptr, nullptr, "", [](const TSQLDA& R, Word i) {
         // An empty blob and a NULL both read as "", so the null flag is what tells this case from
         // the next one.
         EXPECT_FALSE(R.GetIsNull(i));
         EXPECT_EQ(R.GetAsString(i), "");
       }},
      {"BL", nullptr, [](TSQLParams& P, Word i) { P.SetIsNull(i, true); }, nullptr,
       [](const TSQLDA& R, Word i) { EXPECT_TRUE(R.GetIsNull(i)); }},
  };
  // One case's failure stays its own: every case gets its row.
  auto Guarded = [](const LimitsCase& C, Integer Id, const std::function<void()>& Fn) {
    try {
      Fn();
    } catch (const Exception& E) {
      ADD_FAILURE() << C.Column << " case " << Id << ": " << E.Message();
    }
  };
  Integer Id = 0;
  for (const LimitsCase& C : Cases) {
    ++Id;
    // The insert stands outside the guard and names ID alone. If the guarded update then fails,
    // the row still exists with NULL in the column, and the later rows keep their places.
    LimitsRun("INSERT INTO L (ID) VALUES (" + IntToStr(Id) + ")");
    String Update = "UPDATE L SET " + String(C.Column) + " = ";
    String Where = " WHERE ID = " + IntToStr(Id);
    Guarded(C, Id, [&] {
      if (C.Literal) {
        LimitsRun(Update + C.Literal + Where);
      } else if (!C.Set) {  // an empty blob
        // The id is bound in the transaction that created the blob, as LimitsBlob requires.
        GDS_QUAD Empty = LimitsBlob("");
        LimitsRun(Update + ":v" + Where, [&](TSQLParams& P) { P.SetAsQuad(0, Empty); });
      } else {
        LimitsRun(Update + ":v" + Where, [&](TSQLParams& P) { C.Set(P, 0); });
      }
    });
  }
  // What the server holds, in its own words.
  auto Server = LimitsRun("SELECT " + [&] {
    // Builds one CAST per case, not per column, so BO appears several times. The result is a
    // square: row r holds case r's value in column r, which is why the check below reads column
    // Row.
    String Cols;
    for (const LimitsCase& C : Cases) Cols += (Cols.empty() ? "" : ", ") + String("CAST(") + C.Column + " AS VARCHAR(40))";
    return Cols;
  }() + " FROM L ORDER BY ID");
  // The loop below addresses rows by case index, so a missing row has to stop the test here.
  ASSERT_EQ(Server->GetRecordCount(), Integer(std::size(Cases)));
  // Every case's own row, every column of the table.
  auto Rows = LimitsRun("SELECT * FROM L ORDER BY ID");
  TMemoryStream Stream;
  Rows->SaveToStream(&Stream);
  // Saving leaves the stream at its end; loading has to start from the beginning.
  Stream.Seek(0, soBeginning);
  TSQLResult Loaded(0, false, false, 10);
  EXPECT_NO_THROW(Loaded.LoadFromStream(&Stream));
  std::vector<TSQLResult*> Readers{Rows.get()};
  // A copy that failed to load or has the wrong number of rows is left out, so its GetRecord isn't
  // asked for a missing row. The count mismatch alone is not reported here.
  if (Loaded.GetRecordCount() == Integer(std::size(Cases))) Readers.push_back(&Loaded);
  for (Integer Row = 0; Row < Integer(std::size(Cases)); ++Row) {
    const LimitsCase& C = Cases[Row];
    SCOPED_TRACE(String(C.Column) + " case " + IntToStr(Row + 1));
    Server->GetRecord(Row);
    if (C.ServerText) {
      EXPECT_EQ(Server->GetAsString(Word(Row)), C.ServerText);
    } else {
      EXPECT_TRUE(Server->GetIsNull(Word(Row)));
    }
    for (TSQLResult* R : Readers) {
      R->GetRecord(Row);
      // Looked up by name in each reader, so the column names must survive the stream as well.
      Word Col = R->GetFieldIndex(C.Column);
      if (C.ServerText == nullptr) {
        EXPECT_TRUE(R->GetIsNull(Col));
      }
      // Reads runs for NULL cases too: a NULL boolean must read as "" without raising.
      Guarded(C, Row + 1, [&] { C.Reads(*R, Col); });
    }
  }
}

// NUMERIC(18, s) for every scale s holds the ends of its 64 bits, written from
// text and read back as text exactly, also from a saved result.
TEST_F(EngineLimits, EveryScaleOfNumeric18HoldsItsEnds) {
  // Three lists for the same 19 columns, N0 to N18. Every entry begins with a comma because ID, or
  // its value, stands in front.
  String Columns, Names, Marks;
  for (int Scale = 0; Scale <= 18; ++Scale) {
    Columns += ", N" + IntToStr(Scale) + " NUMERIC(18," + IntToStr(Scale) + ")";
    Names += ", N" + IntToStr(Scale);
    Marks += ", ?";
  }
  Exec("CREATE TABLE NS (ID INTEGER" + Columns + ")");
  // The digits with the point Scale places from the right.
  auto At = [](String Digits, int Scale) {
    // The sign is set aside so that the position counts digits alone. Both ends have 19 digits, so
    // scale 18 still leaves one before the point: "-9223372036854775808" becomes
    // "-9.223372036854775808". Scale 0 gets no point.
    bool Neg = Digits[0] == '-';
    if (Neg) Digits.erase(0, 1);
    if (Scale > 0) Digits.insert(Digits.size() - size_t(Scale), ".");
    return (Neg ? "-" : "") + Digits;
  };
  const char* const Ends[] = {"-9223372036854775808", "9223372036854775807"};
  for (int Row = 0; Row < 2; ++Row)
    LimitsRun("INSERT INTO NS (ID" + Names + ") VALUES (" + IntToStr(Row) + Marks + ")", [&](TSQLParams& P) {
      // ID is written into the SQL as a number, so parameter 0 is N0 and the index equals the
      // scale. In the selects below ID takes column 0, hence Scale + 1.
      for (int Scale = 0; Scale <= 18; ++Scale) P.SetAsString(Word(Scale), At(Ends[Row], Scale));
    });
  String Casts;
  // The longest text has a sign, 19 digits and a point, 21 characters, and fits into 24.
  for (int Scale = 0; Scale <= 18; ++Scale) Casts += ", CAST(N" + IntToStr(Scale) + " AS VARCHAR(24))";
  auto Server = LimitsRun("SELECT ID" + Casts + " FROM NS ORDER BY ID");
  auto Rows = LimitsRun("SELECT ID" + Names + " FROM NS ORDER BY ID");
  TMemoryStream Stream;
  Rows->SaveToStream(&Stream);
  Stream.Seek(0, soBeginning);
  TSQLResult Loaded(0, false, false, 10);
  Loaded.LoadFromStream(&Stream);
  for (int Row = 0; Row < 2; ++Row) {
    Server->GetRecord(Row);
    Rows->GetRecord(Row);
    Loaded.GetRecord(Row);
    for (int Scale = 0; Scale <= 18; ++Scale) {
      String Want = At(Ends[Row], Scale);
      Word Col = Word(Scale + 1);
      EXPECT_EQ(Server->GetAsString(Col), Want) << Scale;
      EXPECT_EQ(Rows->GetAsString(Col), Want) << Scale;
      EXPECT_EQ(Loaded.GetAsString(Col), Want) << Scale;
      // A double can't hold 19 digits exactly, so the tolerance is relative: near 9.2e18 it is
      // about 9200, a few of the 1024-wide steps between doubles there.
      EXPECT_NEAR(Rows->GetAsDouble(Col), StrToFloat(Want), std::fabs(StrToFloat(Want)) * 1e-15) << Scale;
    }
  }
}

// What the server receives is what the text says: a q'...' literal keeps its
// colons, a comment still parts what stands around it, and an unclosed one
// hides nothing from the server.
TEST_F(EngineLimits, CommentsAndQuotedLiteralsReachTheServerAsWritten) {
  Exec("CREATE TABLE Q (ID INTEGER, S VARCHAR(40))");
  Exec("INSERT INTO Q VALUES (1, 'one')");
  Exec("INSERT INTO Q VALUES (2, 'two')");
  Exec("INSERT INTO Q VALUES (12, 'twelve')");
  LimitsRun("INSERT INTO Q VALUES (:id, q'{a:b ? 'c'}')", [](TSQLParams& P) {
    // One parameter, id: neither :b nor the question mark inside the q'{...}' literal may count as
    // another.
    ASSERT_EQ(P.GetFieldCount(), 1);
    P.SetByNameAsInteger("id", 20);
  });
  EXPECT_EQ(LimitsRun("SELECT S FROM Q WHERE ID = 20")->GetAsString(0), "a:b ? 'c'");
  // If the comment were removed without leaving a gap, the condition would read ID = 12, match the
  // row 'twelve' and raise nothing. Kept apart, 1 and 2 are a syntax error.
  EXPECT_THROW(LimitsRun("SELECT ID FROM Q WHERE ID = 1/**/2"), EOspreyError);
  // Cutting the text at the unclosed comment would leave DELETE FROM Q and empty the table. The
  // count of 4 below (IDs 1, 2, 12 and 20) shows that no row went.
  EXPECT_THROW(LimitsRun("DELETE FROM Q /* WHERE ID = 2"), Exception);
  EXPECT_EQ(LimitsRun("SELECT COUNT(*) FROM Q")->GetAsInteger(0), 4);
}

// A fetched empty blob is size 0 with no data, cached or not: nothing is left to leak.
TEST_F(EngineLimits, EmptyBlobsFetchedWithBlobsHoldNoBlock) {
  Exec("CREATE TABLE EB (ID INTEGER, B BLOB SUB_TYPE TEXT)");
  for (int i = 1; i <= 4; ++i) {
    // Row 2 alone has data, and empty blobs follow it, so a size or pointer left over from the row
    // before would show up in row 3.
    GDS_QUAD Blob = LimitsBlob(i == 2 ? "x" : "");
    LimitsRun("INSERT INTO EB VALUES (" + IntToStr(i) + ", ?)", [&](TSQLParams& P) { P.SetAsQuad(0, Blob); });
  }
  for (bool Cached : {false, true}) {
    SCOPED_TRACE(Cached ? "cached" : "not cached");
    auto R = std::make_unique<TSQLResult>(0, Cached, true, 2);
    TSQLParams None;
    isc_stmt_handle Stmt = 0;
    Prepare(Stmt, "SELECT ID, B FROM EB ORDER BY ID", None, R.get());
    Lib().DSQLExecute(Tr, Stmt, 3);
    while (Lib().DSQLFetchWithBlobs(Db, Tr, Stmt, 3, R.get())) {
      // Uncached, a fetch replaces the row before it, so the checks must run inside the loop.
      // Cached rows are checked after it, through GetRecord.
      if (Cached) continue;
      bool Empty = R->GetAsInteger(0) != 2;
      EXPECT_FALSE(R->GetIsNull(1));
      // BlobSlot counts blob columns alone, so slot 0 belongs to field 1, column B.
      EXPECT_EQ(R->BlobSlot(0).Size, Empty ? 0u : 1u);
      EXPECT_EQ(R->BlobSlot(0).Data == nullptr, Empty);
    }
    Lib().DSQLFreeStatement(Stmt, 2);
    for (Integer Row = 0; Cached && Row < 4; ++Row) {
      R->GetRecord(Row);
      // Row counts from 0, so Row 1 is the record with ID 2 that holds "x".
      EXPECT_EQ(R->BlobSlot(0).Data == nullptr, Row != 1) << Row;
      EXPECT_EQ(R->GetAsString(1), Row == 1 ? "x" : "");
    }
  }
}

// The server types an occurrence that it only tests for null as a null type;
// the parameter still carries its value to the other occurrences, and alone
// it is set without a cast error.
TEST_F(EngineLimits, AParameterTestedForNullStillCarriesItsValue) {
  Exec("CREATE TABLE PN (ID INTEGER)");
  Exec("INSERT INTO PN VALUES (1)");
  Exec("INSERT INTO PN VALUES (2)");
  // With :id = 2 the null test fails and one row matches; with NULL the test holds for both rows.
  // In the :p queries any value gives 0 and NULL gives 2, so the count shows whether the server
  // saw a value.
  struct {
    const char* Sql;
    std::function<void(TSQLParams&)> Set;
    Integer Count;
  } const Cases[] = {
      {"SELECT COUNT(*) FROM PN WHERE :id IS NULL OR ID = :id", [](TSQLParams& P) { P.SetByNameAsInteger("id", 2); }, 1},
      {"SELECT COUNT(*) FROM PN WHERE :id IS NULL OR ID = :id", [](TSQLParams& P) { P.SetByNameIsNull("id", true); }, 2},
      {"SELECT COUNT(*) FROM PN WHERE :p IS NULL", [](TSQLParams& P) { P.SetByNameAsString("p", "x"); }, 0},
      {"SELECT COUNT(*) FROM PN WHERE :p IS NULL", [](TSQLParams& P) { P.SetByNameAsDouble("p", 1.5); }, 0},
      {"SELECT COUNT(*) FROM PN WHERE :p IS NULL", [](TSQLParams& P) { P.SetByNameIsNull("p", true); }, 2},
  };
  for (const auto& C : Cases) EXPECT_EQ(LimitsRun(C.Sql, C.Set)->GetAsInteger(0), C.Count) << C.Sql;
}

}  // namespace
}  // namespace kx::test
