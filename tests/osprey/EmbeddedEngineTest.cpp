/*
 * Runs the client layer against a real embedded engine: parameters, fetches, blobs, transactions,
 * statement information and server errors. The tests share the attachment and transaction that
 * SetUp opens again in UTF8, and a temporary database supplied by the base fixture. A statement
 * goes through Prepare, then its parameter values, DSQLExecute, the fetch loop, and
 * DSQLFreeStatement; Select wraps that path for queries. Blobs are made first and enter a row by
 * their identifier, within the same transaction.
 */
#include <cmath>

#include "OspreyTestSupport.h"
#include "SysUtils.h"

namespace kx::test {
namespace {

class Embedded : public EmbeddedTest {
 protected:
  void SetUp() override {
    EmbeddedTest::SetUp();
    Saved = FormatSettings;
    FormatSettings.DecimalSeparator = '.';
    // Attach again through a parameter block, with the connection's character set.
    Lib().TransactionCommit(Tr);
    // The engine does not detach while a transaction is open, so the commit comes first, and a new
    // transaction has to start on the new attachment.
    Lib().DetachDatabase(Db);
    Lib().AttachDatabase(Path, Db, "user_name=SYSDBA\r\nlc_ctype=UTF8\r\nsql_dialect=3", '\r');
    Lib().TransactionStart(Tr, Db);
  }
  void TearDown() override {
    FormatSettings = Saved;
    EmbeddedTest::TearDown();
  }
  // Creates a blob holding Data and returns its identifier.
  GDS_QUAD MakeBlob(const String& Data) {
    // The handle must be zero before a blob is created or opened; the library refuses one that
    // looks in use.
    isc_blob_handle Blob = 0;
    GDS_QUAD Id = Lib().BlobCreate(Db, Tr, Blob);
    Lib().BlobWriteString(Blob, Data);
    // The blob is closed before its identifier goes into a row. Until a row takes it, it lasts
    // only as long as the transaction.
    Lib().BlobClose(Blob);
    return Id;
  }
  // Types every parameter as the server describes it.
  void TypeFromServer(isc_stmt_handle& Stmt, TSQLParams& P) {
    // One descriptor per parameter, so that the server's description fits without a second call.
    TSQLResult D(SmallInt(P.GetFieldCount()), false, false, 1);
    Lib().DSQLDescribeBind(Stmt, 3, &D);
    // The | 1 below sets the nullable bit, so a parameter can carry null whatever the column
    // allows.
    for (Word i = 0; i < D.GetFieldCount(); ++i)
      P.SetFieldType(i, Word(D.Var(i).sqllen), SmallInt(D.Var(i).sqltype | 1), D.Var(i).sqlscale);
  }
  // Runs a select and fetches every row into a cached result with blobs.
  std::unique_ptr<TSQLResult> Select(const String& Sql, TSQLParams* Params = nullptr) {
    // Starts with no columns; preparing the select gives it its layout.
    auto R = std::make_unique<TSQLResult>(0, true, true, 4);
    isc_stmt_handle Stmt = 0;
    TSQLParams None;
    Prepare(Stmt, Sql, Params ? *Params : None, R.get());
    // A statement without parameters is executed with a null pointer, not with an empty set.
    Lib().DSQLExecute(Tr, Stmt, 3, Params && Params->GetFieldCount() ? Params : nullptr);
    // The body is empty because each fetch adds its row to the cache; the call returns false after
    // the last row.
    while (Lib().DSQLFetchWithBlobs(Db, Tr, Stmt, 3, R.get())) {
    }
    // Option 2 drops the statement and zeroes its handle. The cached rows stay readable
    // afterwards.
    Lib().DSQLFreeStatement(Stmt, 2);
    return R;
  }
  TFormatSettings Saved;
};

const char* const TypesTable =
    "CREATE TABLE T (ID INTEGER NOT NULL, S SMALLINT, I INTEGER, B BIGINT, N92 NUMERIC(9,2), "
    "N186 NUMERIC(18,6), F FLOAT, D DOUBLE PRECISION, DT DATE, TM TIME, TS TIMESTAMP, C CHAR(5), "
    "V VARCHAR(20), VW VARCHAR(20) CHARACTER SET WIN1252, VO VARCHAR(8) CHARACTER SET OCTETS, "
    "BT BLOB SUB_TYPE TEXT, BB BLOB SUB_TYPE BINARY)";

TEST_F(Embedded, EveryTypeRoundTripsThroughParametersAndFetch) {
  Exec(TypesTable);
  TDateTime Stamp = EncodeDate(2024, 2, 29) + (13 * 3600 + 14 * 60 + 15.5) / 86400.0;
  // The length is given because the first byte is zero; without it the string would be empty.
  String Binary("\0\1\2\xff\xfe", 5);
  {
    // Parameters by name, out of column order.
    TSQLParams P;
    isc_stmt_handle Stmt = 0;
    Prepare(Stmt,
            "INSERT INTO T (ID, S, I, B, N92, N186, F, D, DT, TM, TS, C, V, VW, VO, BT, BB) VALUES "
            "(:id, :s, :i, :b, :n92, :n186, :f, :d, :dt, :tm, :ts, :c, :v, :vw, :vo, :bt, :bb)",
            P);
    // This has to come after Prepare, which makes the statement known to the server, and before
    // the values, so that each setter converts to the column's own type.
    TypeFromServer(Stmt, P);
    // Names match without regard to case: "ID" finds :id.
    P.SetByNameAsInteger("ID", 1);
    P.SetByNameAsSmallint("s", -32768);
    P.SetByNameAsInteger("i", 2147483647);
    P.SetByNameAsInt64("b", -9223372036854775807LL);
    P.SetByNameAsDouble("n92", -1234567.89);
    // Eighteen digits go in as text because a double could not hold them all.
    P.SetByNameAsString("n186", "123456789012.123456");
    P.SetByNameAsSingle("f", 1.5f);
    P.SetByNameAsDouble("d", 3.141592653589793);
    P.SetByNameAsDate("dt", Integer(EncodeDate(1858, 11, 17)));
    P.SetByNameAsDouble("tm", 0.5);
    P.SetByNameAsDateTime("ts", Stamp);
    P.SetByNameAsString("c", "ab");
    P.SetByNameAsString("v", "Grüße €");
    P.SetByNameAsWideString("vw", u"Grüße");
    P.SetByNameAsString("vo", Binary);
    P.SetByNameAsQuad("bt", MakeBlob("text blob ✓"));
    P.SetByNameAsQuad("bb", MakeBlob(Binary));
    Lib().DSQLExecute(Tr, Stmt, 3, &P);
    EXPECT_EQ(Lib().DSQLInfoRowsAffected(Stmt, stInsert), 1u);
    Lib().DSQLFreeStatement(Stmt, 2);
  }
  {
    // Parameters by position; every nullable column null.
    TSQLParams P;
    isc_stmt_handle Stmt = 0;
    Prepare(Stmt, "INSERT INTO T (ID, S, N92, DT, V, BT) VALUES (?, ?, ?, ?, ?, ?)", P);
    P.SetAsInteger(0, 2);
    // Parameters 1 to 5 are set to null; BB and TS, checked below, are null because the insert
    // does not name them.
    for (Word i = 1; i < 6; ++i) P.SetIsNull(i, true);
    Lib().DSQLExecute(Tr, Stmt, 3, &P);
    Lib().DSQLFreeStatement(Stmt, 2);
  }
  auto R = Select("SELECT * FROM T ORDER BY ID");
  // A fatal check, since reading records 0 and 1 makes no sense with fewer rows.
  ASSERT_EQ(R->GetRecordCount(), 2);
  R->GetRecord(0);
  EXPECT_EQ(R->GetFieldType(R->GetFieldIndex("N92")), uftNumeric);
  EXPECT_EQ(R->GetByNameAsSmallint("S"), -32768);
  EXPECT_EQ(R->GetByNameAsInteger("I"), 2147483647);
  EXPECT_EQ(R->GetByNameAsInt64("B"), -9223372036854775807LL);
  EXPECT_EQ(R->GetByNameAsString("N92"), "-1234567.89");
  // Four places on -1234567.89 give -12345678900.
  EXPECT_EQ(R->GetByNameAsCurrency("N92").Value, -12345678900LL);
  EXPECT_EQ(R->GetByNameAsString("N186"), "123456789012.123456");
  EXPECT_EQ(R->GetByNameAsSingle("F"), 1.5f);
  EXPECT_DOUBLE_EQ(R->GetByNameAsDouble("D"), 3.141592653589793);
  EXPECT_EQ(R->GetByNameAsDate("DT"), Integer(EncodeDate(1858, 11, 17)));
  // Half a day is 43200 seconds, or 432000000 ten-thousandths.
  EXPECT_EQ(R->GetByNameAsTime("TM"), 432000000u);
  EXPECT_NEAR(R->GetByNameAsDateTime("TS"), Stamp, 1e-9);
  // CHAR(5) in a UTF-8 connection comes in room for five four-byte characters: its five characters.
  EXPECT_EQ(R->GetByNameAsString("C"), "ab   ");
  EXPECT_EQ(R->GetByNameAsString("V"), "Grüße €");
  EXPECT_EQ(R->GetByNameAsWideString("VW"), u"Grüße");
  EXPECT_EQ(R->GetByNameAsString("VO"), Binary);
  EXPECT_EQ(R->GetByNameAsString("BT"), "text blob ✓");
  EXPECT_EQ(R->GetByNameAsString("BB"), Binary);
  EXPECT_EQ(R->GetUniqueRelationName(), "T");
  R->GetRecord(1);
  for (const char* Name : {"S", "N92", "DT", "V", "BT", "BB", "TS"}) EXPECT_TRUE(R->GetByNameIsNull(Name)) << Name;
  EXPECT_FALSE(R->GetByNameIsNullable("ID"));
  EXPECT_TRUE(R->GetEof());
}

TEST_F(Embedded, BlobsAreWrittenAndReadInSegments) {
  Exec("CREATE TABLE B (ID INTEGER, DATA BLOB SUB_TYPE BINARY)");
  String Data;
  // The letters repeat every 26 bytes, so a lost or repeated piece shifts the pattern and shows in
  // the comparison.
  for (int i = 0; i < 40000; ++i) Data += char('a' + i % 26);
  GDS_QUAD Id = MakeBlob(Data);
  isc_blob_handle Blob = 0;
  Lib().BlobOpen(Db, Tr, Blob, Id);
  Cardinal Segments = 0, MaxSegment = 0, Total = 0;
  Byte Type = 0;
  Lib().BlobInfo(Blob, Segments, MaxSegment, Total, Type);
  // 40000 bytes are written as 16384 + 16384 + 7232.
  EXPECT_EQ(Segments, 3u);
  EXPECT_EQ(MaxSegment, 16384u);
  EXPECT_EQ(Total, 40000u);
  // Reads in buffers smaller than a segment, then the end without an error.
  String Read;
  char Buffer[1000];
  // Len, not the buffer size, says how much arrived: a 16384-byte segment comes as sixteen reads
  // of 1000 and one of 384.
  Word Len = 0;
  while (Lib().BlobGetSegment(Blob, Len, sizeof Buffer, Buffer)) Read.append(Buffer, Len);
  EXPECT_EQ(Read, Data);
  Lib().BlobClose(Blob);
  Blob = 0;
  Lib().BlobOpen(Db, Tr, Blob, Id);
  TMemoryStream S;
  Lib().BlobSaveToStream(Blob, &S);
  EXPECT_EQ(String(static_cast<char*>(S.Memory()), size_t(S.Size())), Data);
  Lib().BlobClose(Blob);
  // A stream written as a blob reads back whole.
  Blob = 0;
  GDS_QUAD Id2 = Lib().BlobCreate(Db, Tr, Blob);
  // Nothing rewinds S between filling it and this call, and still all 40000 bytes must arrive.
  Lib().BlobWriteStream(Blob, &S);
  Lib().BlobClose(Blob);
  Blob = 0;
  Lib().BlobOpen(Db, Tr, Blob, Id2);
  EXPECT_EQ(Lib().BlobReadString(Blob), Data);
  Lib().BlobClose(Blob);

  // One result, not caching, prepared again for other columns: each row's
  // blob replaces the last one, and a new layout lets go of the old data.
  TSQLParams P;
  isc_stmt_handle Stmt = 0;
  Prepare(Stmt, "INSERT INTO B VALUES (?, ?)", P);
  // The rows get 1000, 2000 and 3000 bytes, so data left over from another row shows by its
  // length.
  for (int i = 1; i <= 3; ++i) {
    P.SetAsInteger(0, i);
    P.SetAsQuad(1, MakeBlob(Data.substr(0, size_t(i) * 1000)));
    Lib().DSQLExecute(Tr, Stmt, 3, &P);
  }
  Lib().DSQLFreeStatement(Stmt, 2);
  TSQLResult R(0, false, true, 10);
  // The second select moves DATA from column 1 to column 0 and adds another blob column, so
  // storage kept by position from the first select would be wrong.
  for (const char* Sql : {"SELECT ID, DATA FROM B ORDER BY ID", "SELECT DATA, ID, DATA AS AGAIN FROM B ORDER BY ID"}) {
    TSQLParams None;
    Prepare(Stmt, Sql, None, &R);
    Lib().DSQLExecute(Tr, Stmt, 3);
    int Rows = 0;
    while (Lib().DSQLFetchWithBlobs(Db, Tr, Stmt, 3, &R)) {
      ++Rows;
      EXPECT_EQ(R.GetByNameAsString("DATA"), Data.substr(0, size_t(Rows) * 1000));
    }
    EXPECT_EQ(Rows, 3);
    Lib().DSQLFreeStatement(Stmt, 2);
  }
  // The last row's blob outlives both the end of the fetch and the freed statement.
  EXPECT_EQ(R.GetByNameAsString("AGAIN"), Data.substr(0, 3000));
}

TEST_F(Embedded, CommitKeepsAndRollbackDropsRows) {
  Exec("CREATE TABLE K (ID INTEGER)");
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO K VALUES (1)", 3);
  Lib().TransactionCommit(Tr);
  // A plain commit clears the handle, so a new start is needed; the retaining calls below leave Tr
  // in use.
  EXPECT_EQ(Tr, 0u);
  Lib().TransactionStart(Tr, Db);
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO K VALUES (2)", 3);
  Lib().TransactionRollbackRetaining(Tr);
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO K VALUES (3)", 3);
  Lib().TransactionCommitRetaining(Tr);
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO K VALUES (4)", 3);
  Lib().TransactionRollback(Tr);
  Lib().TransactionStart(Tr, Db);
  // Row 1 was committed, 2 rolled back, 3 kept by the retaining commit and 4 rolled back after it,
  // which leaves 1 and 3.
  auto R = Select("SELECT ID FROM K ORDER BY ID");
  ASSERT_EQ(R->GetRecordCount(), 2);
  R->GetRecord(0);
  EXPECT_EQ(R->GetAsInteger(0), 1);
  R->GetRecord(1);
  EXPECT_EQ(R->GetAsInteger(0), 3);
}

TEST_F(Embedded, StatementInformation) {
  Exec("CREATE TABLE U (ID INTEGER, NAME VARCHAR(10))");
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO U VALUES (1, 'a')", 3);
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO U VALUES (2, 'b')", 3);
  TSQLParams P;
  isc_stmt_handle Stmt = 0;
  EXPECT_EQ(Prepare(Stmt, "UPDATE U SET NAME = :n WHERE ID > :lo", P), stUpdate);
  P.SetByNameAsString("n", "z");
  P.SetByNameAsInteger("lo", 0);
  Lib().DSQLExecute(Tr, Stmt, 3, &P);
  // Both rows have an ID above 0, so both are changed.
  EXPECT_EQ(Lib().DSQLInfoRowsAffected(Stmt, stUpdate), 2u);
  Lib().DSQLFreeStatement(Stmt, 2);
  TSQLResult R(0, false, false, 10);
  EXPECT_EQ(Prepare(Stmt, "SELECT ID FROM U", P, &R), stSelect);
  // The table has no index, so a natural scan is the only plan.
  EXPECT_EQ(Lib().DSQLInfoPlan(Stmt), "PLAN (U NATURAL)");
  Lib().DSQLExecute(Tr, Stmt, 3);
  int Rows = 0;
  while (Lib().DSQLFetch(Stmt, 3, &R)) ++Rows;
  EXPECT_EQ(Rows, 2);
  EXPECT_TRUE(R.GetEof());
  // Option 1 closes the cursor and keeps the statement; option 2 frees it and clears the handle.
  Lib().DSQLFreeStatement(Stmt, 1);
  EXPECT_NE(Stmt, 0u);
  Lib().DSQLFreeStatement(Stmt, 2);
  EXPECT_EQ(Stmt, 0u);
  // A plan longer than the first reply buffer comes whole; a statement without one gives none.
  String Sql = "SELECT 1 FROM U", Plan = "PLAN JOIN (";
  for (int i = 0; i < 40; ++i) {
    String Alias = "A_RATHER_LONG_TABLE_ALIAS_" + IntToStr(i);
    Sql += (i == 0 ? " " : ", U ") + Alias;
    Plan += (i == 0 ? "" : ", ") + Alias + " NATURAL";
  }
  Prepare(Stmt, Sql, P, &R);
  // The optimizer picks the join order: every alias is there, and nothing is cut.
  String Got = Lib().DSQLInfoPlan(Stmt);
  // The length does not depend on the join order, as the aliases and separators are the same. The
  // one extra character is the closing parenthesis, which Plan leaves out: 1519 + 1.
  EXPECT_EQ(Got.size(), Plan.size() + 1);
  EXPECT_EQ(Got.substr(0, 11), "PLAN JOIN (");
  EXPECT_EQ(Got.back(), ')');
  // The word after the number keeps alias 3 from being found inside alias 30.
  for (int i = 0; i < 40; ++i)
    EXPECT_NE(Got.find("A_RATHER_LONG_TABLE_ALIAS_" + IntToStr(i) + " NATURAL"), String::npos) << i;
  Lib().DSQLFreeStatement(Stmt, 2);
  Prepare(Stmt, "INSERT INTO U VALUES (5, 'q')", P);
  EXPECT_EQ(Lib().DSQLInfoPlan(Stmt), "");
  Lib().DSQLFreeStatement(Stmt, 2);
}

// A statement text longer than the call's 16-bit length goes whole, not cut to its low bits.
TEST_F(Embedded, StatementsLongerThan65535BytesGoWhole) {
  Exec("CREATE TABLE W (ID INTEGER)");
  // Grows by 10 bytes a turn from 5 to 70005, past the 65535 that 16 bits can count.
  String Where = "1 = 1";
  while (Where.size() < 70000) Where += " AND 1 = 1";
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO W SELECT 7 FROM RDB$DATABASE WHERE " + Where, 3);
  TSQLParams P;
  TSQLResult R(0, false, false, 10);
  isc_stmt_handle Stmt = 0;
  // The condition on ID stands last, so a text cut short would lose it.
  EXPECT_EQ(Prepare(Stmt, "SELECT ID FROM W WHERE " + Where + " AND ID = 7", P, &R), stSelect);
  Lib().DSQLExecute(Tr, Stmt, 3);
  ASSERT_TRUE(Lib().DSQLFetch(Stmt, 3, &R));
  EXPECT_EQ(R.GetAsInteger(0), 7);
  // RDB$DATABASE holds one row, so the insert made exactly one.
  EXPECT_FALSE(Lib().DSQLFetch(Stmt, 3, &R));
  Lib().DSQLFreeStatement(Stmt, 2);
}

// A server error of several lines reads as lines, one under the other.
TEST_F(Embedded, ServerMessageLinesAreSeparatedByLineBreaks) {
  Exec("CREATE DOMAIN D_TWICE AS INTEGER");
  try {
    Lib().DSQLExecuteImmediate(Db, Tr, "CREATE DOMAIN D_TWICE AS INTEGER", 3);
    FAIL();
  } catch (const EOspreyError& E) {
    EXPECT_NE(E.Message().find("unsuccessful metadata update\nCREATE DOMAIN D_TWICE failed\n"), String::npos)
        << E.Message();
    EXPECT_EQ(E.Message().find('\r'), String::npos) << E.Message();
  }
}

TEST_F(Embedded, ServerErrorsBecomeTheFamilysExceptions) {
  Exec("CREATE TABLE E (ID INTEGER NOT NULL PRIMARY KEY)");
  Exec("CREATE EXCEPTION E_BOOM 'boom from the server'");
  using FbInterpret = int32_t(char*, unsigned, const ISC_STATUS**);
  auto* Interpret = reinterpret_cast<FbInterpret*>(Lib().OptionalEntry("fb_interpret"));
  // An optional entry can be null when the library lacks it.
  ASSERT_NE(Interpret, nullptr);
  // The library's own text for the status vector the error left behind.
  auto LibraryText = [&] {
    String Text;
    char Buffer[512];
    // The call moves Cursor along the vector and leaves the vector itself alone. The text has to
    // be taken before another library call overwrites the status.
    const ISC_STATUS* Cursor = Lib().StatusVector;
    while (Interpret(Buffer, sizeof Buffer, &Cursor) > 0) Text += String(Buffer) + "\n";
    return Text;
  };
  try {
    Lib().DSQLExecuteImmediate(Db, Tr, "SELEC nonsense", 3);
    FAIL();
  } catch (const EOspreyError& E) {
    EXPECT_EQ(E.SQLCode, -104);
    // ErrorCode keeps only the low 16 bits of the engine's code: 335544569 becomes 249.
    EXPECT_EQ(E.ErrorCode, 335544569 & 0xFFFF);
    EXPECT_EQ(E.Message(), LibraryText() + Lib().ErrSQLInterprete(-104) + "\nError Code: " + IntToStr(E.ErrorCode));
    EXPECT_NE(E.Message().find("Token unknown"), String::npos);
  }
  Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO E VALUES (1)", 3);
  try {
    Lib().DSQLExecuteImmediate(Db, Tr, "INSERT INTO E VALUES (1)", 3);
    FAIL();
  } catch (const EOspreyError& E) {
    EXPECT_EQ(E.SQLCode, -803);
    // The catch would also accept a descendant; comparing the class proves it is the base one.
    EXPECT_EQ(E.ClassType(), EOspreyError::StaticClass());
  }
  Integer Asked = -1;
  // The handler notes the number and leaves the class as it is, so the default exception is
  // raised. It refers to the local Asked, hence the reset to nullptr before the test ends.
  Lib().OnGetDBExceptionClass = [&](Integer Number, EOspreyExceptionClass&) { Asked = Number; };
  try {
    Lib().DSQLExecuteImmediate(Db, Tr, "EXECUTE BLOCK AS BEGIN EXCEPTION E_BOOM; END", 3);
    FAIL();
  } catch (const EOspreyException& E) {
    EXPECT_GT(E.Number, 0);
    EXPECT_EQ(Asked, E.Number);
    EXPECT_NE(E.Message().find("boom from the server"), String::npos);
  }
  Lib().OnGetDBExceptionClass = nullptr;
  // Conversions the server refuses come back as the family's errors too.
  TSQLParams P;
  isc_stmt_handle Stmt = 0;
  Prepare(Stmt, "INSERT INTO E VALUES (:id)", P);
  // The parameter was not typed from the server, so the text is accepted here and refused only on
  // execution.
  P.SetAsString(0, "not a number");
  EXPECT_THROW(Lib().DSQLExecute(Tr, Stmt, 3, &P), EOspreyError);
  Lib().DSQLFreeStatement(Stmt, 2);
  // Attaching a file that is no database.
  isc_db_handle Other = 0;
  EXPECT_THROW(Lib().AttachDatabase((EngineFolder() / "missing.fdb").string(), Other, "user_name=SYSDBA", '\r'),
               EOspreyError);
  // A failed attach leaves the handle at zero, so there is nothing to detach.
  EXPECT_EQ(Other, 0u);
}

}  // namespace
}  // namespace kx::test
