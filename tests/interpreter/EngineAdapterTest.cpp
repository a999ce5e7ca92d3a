// Scripts working the desktop database engine through its bindings, against
// real database files in a temporary folder: databases and tables made and
// filled, parameterised queries, keys and ranges, batch moves, cached
// updates through update statements, blob streams, engine errors with their
// codes, and what the bindings refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "DataUnits.h"
#include "KxInterpreter_DBTables.h"
#include "Registry.h"
#include "db/DBTables.h"

namespace {
using namespace kx;
using namespace kxtest;

// Builds the adapter on the first call and hands out that same object afterwards. It is not freed
// here, so scripts may hold the plain pointer for as long as they like.
TKxInterpreterAdapter* EngineUnitsAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterDataUnits(R);
    KxInterpreter_DBTables::RegisterKxInterpreterAdapter(R);
    return R;
  }();
  return A;
}

class TEngineScript : public TDataScript {
 public:
  // The base is built first, then its shared adapter is replaced by the one that also knows the
  // database engine's classes.
  TEngineScript() { FSharedAdapter = EngineUnitsAdapter(); }
};

// A fresh folder for each test. Run's scripts make a TDatabase Db on it
// (named DbName) and free it at the end.
class EngineScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string and not a literal.
    std::string Tmpl = "/tmp/kx-enginescript-XXXXXX";
    // A failed ASSERT in SetUp makes the test framework skip the test's body, so no script runs
    // without a folder.
    ASSERT_NE(mkdtemp(Tmpl.data()), nullptr);
    Dir = Tmpl;
    // The count runs on across the tests of the process, giving EngScript1, EngScript2 and so on,
    // so no two tests use the same database name.
    static int Counter = 0;
    DbName = "EngScript" + IntToStr(++Counter);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // Body: declarations after those of Db, and statements between the
  // connect and the free of Db; the result is the run's outcome.
  String Run(const String& Decls, const String& Body) {
    // Decls continues the var section that Db opens, so it holds variables such as "T: TTable;"
    // and not another var. DbName and Dir are pasted between script quotes and must not contain a
    // quote themselves. The finally frees Db even when Body raises, so the folder can be opened
    // from C++ once the call is back.
    return P.RunBody("var Db: TDatabase; " + Decls + "\nbegin\n  Db := TDatabase.Create(nil);\n"
                     "  Db.DatabaseName := '" + DbName + "'; Db.Directory := '" + Dir + "'; Db.Connected := True;\n"
                     "  try\n" + Body + "\n  finally Db.Free; end;\nend");
  }

  // A database of C++'s own on the folder, to check what scripts left there.
  std::unique_ptr<TDatabase> OpenHere() {
    // The suffix keeps this name apart from the one the scripts use for the same folder, so the
    // two databases cannot be mistaken for each other when looked up by name.
    auto D = std::make_unique<TDatabase>(nullptr);
    D->SetDatabaseName(DbName + "Check");
    D->SetDirectory(Dir);
    D->Open();
    return D;
  }
  // Returns the first field of each row, joined by commas, or an empty string when there are no
  // rows. D is declared before Q and so is destroyed after it, which the query needs because it
  // reaches the database by its name.
  String Column(const String& Sql) {
    auto D = OpenHere();
    TQuery Q(nullptr);
    Q.SetDatabaseName(D->DatabaseName());
    Q.SQL()->SetText(Sql);
    Q.Open();
    String R;
    for (; !Q.Eof(); Q.Next()) R += (R.empty() ? "" : ",") + Q.Fields()->GetField(0)->GetAsString();
    return R;
  }

  // Script statements that make the table "people" (Id primary; ByTown on
  // Town and Name) through the TTable T and fill it with five rows.
  static String MakePeople() {
    // Expects the script to declare T as a TTable and Db to be connected, and leaves T open for
    // the statements that follow, which also have to free it. Row 3 is added field by field,
    // through T['Id'] and FieldByName, so that both ways of writing are used besides AppendRecord.
    return R"(
    T := TTable.Create(nil); T.DatabaseName := Db.DatabaseName; T.TableName := 'people';
    T.FieldDefs.Add('Id', ftInteger, 0, True);
    T.FieldDefs.Add('Name', ftString, 20, False);
    T.FieldDefs.Add('Town', ftString, 20, False);
    T.IndexDefs.Add('', 'Id', [ixPrimary, ixUnique]);
    T.IndexDefs.Add('ByTown', 'Town;Name', []);
    T.CreateTable;
    T.Open;
    T.AppendRecord([1, 'Ann', 'Oslo']);
    T.AppendRecord([2, 'Bob', 'Bergen']);
    T.Append; T['Id'] := 3; T['Name'] := 'Cleo'; T.FieldByName('Town').AsString := 'Oslo'; T.Post;
    T.AppendRecord([4, 'Dag', 'Oslo']);
    T.AppendRecord([5, 'Eva', 'Tromso']);)";
  }

  String Dir, DbName;
  // One script host per test, which Run uses each time it is called.
  TEngineScript P;
};

TEST(EngineAdapterCounts, RegistersWhatItPublishesWithItsValues) {
  // Takes the place of a real adapter and counts the registrations by kind, so a binding added or
  // dropped by accident changes a number below.
  TCountingAdapter A;
  KxInterpreter_DBTables::RegisterKxInterpreterAdapter(&A);
  // classes, gets, sets, igets, isets, routines, consts, events, default igets, default isets
  EXPECT_EQ(A.Counts, (std::array<int, rkKinds>{15, 264, 90, 2, 1, 0, 64, 0, 0, 0}));
  TEngineScript P;
  // Fifteen values run together without separators: 10, 2, 7, 2, 2, 4, 3, 5, 2, 4, 2, 4, 1, 4, 1.
  // The first is the one with two digits, which matters when a mismatch has to be traced to its
  // constant.
  EXPECT_EQ(P.Outcome("begin Result := IntToStr(tfDataOut) + IntToStr(cfmSession) + IntToStr(dbDeleteDriver) +"
                      " IntToStr(tiRepeatableRead) + IntToStr(rnNotSupported) + IntToStr(uaApplied) +"
                      " IntToStr(rtUnmodified) + IntToStr(kiSave) + IntToStr(upWhereKeyOnly) + IntToStr(batCopy) +"
                      " IntToStr(ttDBase) + IntToStr(ttASCII) + IntToStr(ltWriteLock) + IntToStr(ptResult) +"
                      " IntToStr(pbByNumber); end"),
            "1027224352424141");
  // No constant stands for the table type 3.
  EXPECT_EQ(P.Outcome("begin Result := ttFoxPro; end").substr(0, 8), "error 10");
}

TEST_F(EngineScriptTest, TablesFilledByScriptsAndSearchedByKeysAndRanges) {
  // The pieces of the result follow the script in order. "318" is three parameters and the variant
  // type 18 of that count. The descending query gives Finn before Bob. After the insert there are
  // 6 rows, key 6 is found and key 9 is not. On ByTown, 'Os' lands on the first Oslo row, Ann. Of
  // Ann, Cleo and Dag in Oslo, Cleo alone lies between 'Be' and 'Co'. With KeyFieldCount 1 the
  // name is left out of the comparison, so the next range holds all 3 Oslo rows.
  EXPECT_EQ(Run("T: TTable; Q: TQuery; S: String;", MakePeople() + R"(
    Q := TQuery.Create(nil);
    try
      Q.DatabaseName := Db.DatabaseName;
      Q.SQL.Text := 'INSERT INTO people (Id, Name, Town) VALUES (:Id, :Name, :Town)';
      S := IntToStr(Q.ParamCount) + IntToStr(VarType(Q.ParamCount));
      Q.ParamByName('Id').AsInteger := 6; Q.ParamByName('Name').AsString := 'Finn';
      Q.Params.Items(2).Value := 'Bergen';
      Q.ExecSQL;
      S := S + ',' + IntToStr(Q.RowsAffected);
      Q.SQL.Text := 'SELECT Name FROM people WHERE Town = :Town ORDER BY Name DESC';
      Q.ParamByName('Town').AsString := 'Bergen';
      Q.Open;
      while not Q.EOF do begin S := S + ',' + Q.Fields[0].AsString; Q.Next; end;
      Q.Close;
    finally Q.Free; end;
    // The table sees the rows the query added.
    S := S + ',' + IntToStr(T.RecordCount) + B(T.FindKey([6])) + T['Name'] + B(T.FindKey([9]));
    T.FindNearest([4]); S := S + T['Name'];
    T.IndexName := 'ByTown';
    S := S + ',' + IntToStr(T.IndexFieldCount) + T.IndexFields[1].FieldName;
    T.FindNearest(['Os']); S := S + ',' + T['Name'];
    // Two values at each end: Oslo from Be to Co only.
    T.SetRange(['Oslo', 'Be'], ['Oslo', 'Co']);
    S := S + ',' + IntToStr(T.RecordCount) + T['Name'];
    T.CancelRange;
    T.SetRangeStart; T.KeyFieldCount := 1; T['Town'] := 'Oslo';
    T.SetRangeEnd; T.KeyFieldCount := 1; T['Town'] := 'Oslo'; T.ApplyRange;
    S := S + ',' + IntToStr(T.RecordCount);
    T.CancelRange;
    T.SetKey; T.KeyFieldCount := 1; T['Town'] := 'Tromso';
    S := S + IntToStr(T.KeyFieldCount) + B(T.GotoKey) + T['Name'];
    T.Free;
    Result := S;)"),
            "318,1,Finn,Bob,6TFinnFDag,2Name,Ann,1Cleo,31TEva");
  // Read through a second database after the script has freed its own, so this shows that the rows
  // reached the files.
  EXPECT_EQ(Column("SELECT Name FROM people ORDER BY Id"), "Ann,Bob,Cleo,Dag,Eva,Finn");
}

TEST_F(EngineScriptTest, SessionsDatabasesAndTheirLists) {
  // The index list has 1 entry because the primary index was made without a name, leaving ByTown.
  // Rollback brings Ann back although Anna was posted. Sets read as bit masks: [tfQExecute,
  // tfError] is 2 + 4 = 6 and [cfmVirtual, cfmSession] is 1 + 4 = 5, and a plain number such as 3
  // can be assigned as well. Once the table is closed and the database disconnected, both handles
  // read 0.
  EXPECT_EQ(Run("T: TTable; L: TStringList; S: String;", MakePeople() + R"(
    L := TStringList.Create;
    try
      S := B(Db.Session <> nil) + IntToStr(Db.DataSetCount) + B(Db.DataSets[0] = T) + B(T.Database = Db)
        + B(T.DBHandle = Db.Handle) + B(Db.Handle <> 0) + B(T.Handle <> 0) + B(T.DBLocale = nil);
      Db.Session.GetTableNames(Db.DatabaseName, '*', False, False, L);
      S := S + ',' + L.Text;
      T.GetIndexNames(L); S := S + ',' + IntToStr(L.Count);
      S := S + ',' + B(Db.Session.FindDatabase(Db.DatabaseName) = Db) + B(Db.Session.FindDatabase('NoSuchDb') = nil);
      Db.StartTransaction; S := S + B(Db.InTransaction);
      T.First; T.Edit; T['Name'] := 'Anna'; T.Post;
      Db.Rollback; T.First; S := S + B(Db.InTransaction) + T['Name'];
      S := S + ',' + IntToStr(VarType(Db.TransIsolation)) + IntToStr(Db.TransIsolation);
      Db.TransIsolation := tiRepeatableRead;
      Db.TraceFlags := [tfQExecute, tfError]; S := S + ',' + IntToStr(Db.TraceFlags);
      Db.Session.ConfigMode := [cfmVirtual, cfmSession]; S := S + ',' + IntToStr(Db.Session.ConfigMode);
      Db.Session.ConfigMode := 3; S := S + IntToStr(Db.Session.ConfigMode);
      Db.Session.ConfigMode := 7;
      T.Close; Db.Connected := False;
      S := S + ',' + IntToStr(Db.Handle) + IntToStr(T.Handle);
    finally L.Free; T.Free; end;
    Result := S;)"),
            "T1TTTTTT,people\n,1,TTTFAnn,31,6,53,00");
  // The script's last assignment was 7, that is 1 + 2 + 4, so all three members must be set.
  // Finding them here also shows that Db.Session in the script is this same session object, whose
  // settings outlast the script.
  TSession* S = Session();
  EXPECT_EQ(S->ConfigMode(), (TConfigMode{cfmVirtual, cfmPersistent, cfmSession}));
}

TEST_F(EngineScriptTest, BatchMovesAndCachedUpdatesThroughUpdateStatements) {
  // "534" is 5 rows moved, variant type 3 and mode 4. L is freed right after it is assigned to
  // InsertSQL, yet the text is still there later, so the assignment copies the lines. SQL(1) and
  // SQL(2) are the same lists as InsertSQL and DeleteSQL. In "117TFT" the edited row has status 1,
  // of variant type 17; updates are pending before they are applied and not after the commit, and
  // the update object stays attached.
  EXPECT_EQ(Run("T, C: TTable; M: TBatchMove; U: TUpdateSQL; L: TStringList; S: String;", MakePeople() + R"(
    C := TTable.Create(nil); M := TBatchMove.Create(nil); U := TUpdateSQL.Create(nil);
    try
      C.DatabaseName := Db.DatabaseName; C.TableName := 'copy';
      M.Source := T; M.Destination := C; M.Mode := batCopy; M.Execute;
      S := IntToStr(M.MovedCount) + IntToStr(VarType(M.Mode)) + IntToStr(M.Mode);
      C.Open; S := S + ',' + IntToStr(C.RecordCount);
      C.Close; C.EmptyTable; S := S + IntToStr(C.BatchMove(T, batAppend));
      // Cached updates applied through the update object's statements.
      L := TStringList.Create;
      L.Text := 'INSERT INTO people (Id, Name, Town) VALUES (:Id, :Name, :Town)';
      U.InsertSQL := L; L.Free;
      U.ModifySQL.Text := 'UPDATE people SET Name = :Name WHERE Id = :OLD_Id';
      U.SQL(2).Text := 'DELETE FROM people WHERE Id = :OLD_Id';
      S := S + ',' + B(U.DeleteSQL = U.SQL(2)) + B(U.InsertSQL = U.SQL(1)) + Copy(U.SQL(ukInsert).Text, 1, 6);
      T.CachedUpdates := True; T.UpdateObject := U;
      T.First; T.Edit; T['Name'] := 'Anne'; T.Post;
      S := S + ',' + IntToStr(T.UpdateStatus) + IntToStr(VarType(T.UpdateStatus)) + B(T.UpdatesPending);
      T.Last; T.Delete;
      T.AppendRecord([7, 'Gus', 'Bodo']);
      T.ApplyUpdates; T.CommitUpdates;
      S := S + B(T.UpdatesPending) + B(T.UpdateObject = U);
      T.CachedUpdates := False;
    finally U.Free; M.Free; C.Free; T.Free; end;
    Result := S;)"),
            "534,55,TTINSERT,117TFT");
  // Each of the three statements left its mark: Ann was modified to Anne, Eva, the last row, was
  // deleted, and Gus was inserted.
  EXPECT_EQ(Column("SELECT Name FROM people ORDER BY Id"), "Anne,Bob,Cleo,Dag,Gus");
  // The copy was made before the cached edits, so it keeps the five first rows.
  EXPECT_EQ(Column("SELECT Name FROM copy ORDER BY Id"), "Ann,Bob,Cleo,Dag,Eva");
}

TEST_F(EngineScriptTest, BlobsReadAndWrittenThroughStreams) {
  // Seven of the ten bytes are written, zero byte included; seeking -3 from the end gives 4, where
  // one byte turns 'def' into 'Def', hence "741". A read that asks for 100 returns the 7 there are
  // and sets Buf to that length; a read of 0 bytes leaves Buf empty. Truncating at position 3
  // leaves 'abc'. Each writing stream is opened while the record is being edited and freed before
  // Post, so the posted record holds what was written.
  EXPECT_EQ(Run("T: TTable; St: TBlobStream; S, Buf: String; N: Integer;", R"(
    T := TTable.Create(nil);
    try
      T.DatabaseName := Db.DatabaseName; T.TableName := 'files';
      T.FieldDefs.Add('Id', ftInteger, 0, True);
      T.FieldDefs.Add('Data', ftBlob, 0, False);
      T.CreateTable; T.Open;
      T.Append; T['Id'] := 1;
      St := TBlobStream.Create(T.FieldByName('Data'), bmWrite);
      S := IntToStr(St.Write('abc' + Chr(0) + 'defXYZ', 7));
      S := S + IntToStr(St.Seek(-3, 2)) + IntToStr(St.Write('D', 1));
      St.Free;
      T.Post; T.Close; T.Open;
      St := T.CreateBlobStream(T.FieldByName('Data'), bmRead);
      N := St.Read(Buf, 100);
      S := S + ',' + IntToStr(N) + IntToStr(Length(Buf)) + IntToStr(Ord(Buf[4])) + Copy(Buf, 5, 3);
      St.Seek(1, 0); N := St.Read(Buf, 2); S := S + ',' + IntToStr(N) + Buf;
      N := St.Read(Buf, 0); S := S + IntToStr(N) + IntToStr(Length(Buf));
      St.Free;
      T.Edit;
      St := TBlobStream.Create(T.FieldByName('Data'), bmReadWrite);
      St.Seek(3, 0); St.Truncate; St.Free;
      T.Post;
      S := S + ',' + T.FieldByName('Data').AsString;
    finally T.Free; end;
    Result := S;)"),
            "741,770Def,2bc00,abc");
}

// Engine errors reach the script as exceptions that carry their codes.
TEST_F(EngineScriptTest, EngineErrorsCarryTheirCodes) {
  // Creating the table again gives 13060. The duplicate key gives 9729 with 2 entries in the error
  // list, and Cancel then drops the row that could not be posted before the table is closed. A
  // table without a file gives 10024. An error raised by the script from a bare code gets its
  // message and a category, 34, which is 8710 div 256. It has a single entry, so Errors(1) is out
  // of range and raises EListError.
  EXPECT_EQ(Run("T: TTable; E: EDBEngineError; S: String;", MakePeople() + R"(
    S := '';
    T.Close;
    try T.CreateTable; except on X: EDBEngineError do S := S + IntToStr(X.Errors(0).ErrorCode); end;
    T.Open;
    try T.AppendRecord([1, 'Twin', 'Oslo']); except on X: EDBEngineError do
      S := S + ',' + IntToStr(X.Errors(0).ErrorCode) + IntToStr(X.ErrorCount) + X.ClassName; end;
    T.Cancel;
    T.Close; T.TableName := 'none';
    try T.Open; except on X: EDBEngineError do S := S + ',' + IntToStr(X.Errors(0).ErrorCode); end;
    try raise EDBEngineError.Create(8710); except on X: EDBEngineError do
      S := S + ',' + IntToStr(X.Errors(0).ErrorCode) + X.Errors(0).Message + IntToStr(X.Errors(0).Category); end;
    E := EDBEngineError.Create(8710);
    try S := S + E.Errors(1).Message; except on X: Exception do S := S + ',' + X.ClassName; end;
    E.Free;
    T.Free;
    Result := S;)"),
            "13060,97292EDBEngineError,10024,8710Record or key not found34,EListError");
}

// Arguments the engine could not check, and objects of the wrong class:
// a clear error before anything changes.
TEST_F(EngineScriptTest, UncheckableArgumentsAreRefusedAndChangeNothing) {
  // The database and the objects below belong to C++ and are lent to each script, so their state
  // can be checked after the scripts are gone. D is declared first and therefore outlives the
  // table that uses it.
  std::unique_ptr<TDatabase> D = OpenHere();
  TTable T(nullptr);
  T.SetDatabaseName(D->DatabaseName());
  T.SetTableName("people");
  T.FieldDefs()->Add("Id", ftInteger, 0, true);
  T.FieldDefs()->Add("Name", ftString, 20);
  T.IndexDefs()->Add("", "Id", {ixPrimary, ixUnique});
  T.CreateTable();
  T.Open();
  T.AppendRecord({1, "Ann"});
  TBatchMove Move(nullptr);
  TUpdateSQL Update(nullptr);
  TStringList Names;
  Names.Add("kept");
  TParam Param(nullptr, ptInput);
  Param.SetAsInteger(42);
  // Builds the list 1 to 34, one value more than the 33 a key may take.
  String Many = "[1";
  for (int I = 2; I <= 34; ++I) Many += "," + IntToStr(I);
  Many += "]";
  // The cases fall into groups: key lists that are too long, raw data whose size does not fit (2
  // bytes for an integer of 4, or a length beyond the string), statement indexes outside 0 to 2,
  // objects of a wrong class, and nil where an object is needed. Members that cannot be used from
  // scripts give error 2, one argument too many gives 181 and one too few 182. The bare "E" for
  // LockTable accepts an exception class but not an interpreter error, whose text starts with a
  // small letter.
  struct TCase {
    String Source;
    const char* Want;  // start of the outcome
  } const Cases[] = {
      {"begin T.FindKey(" + Many + "); end", "EInvalidOperation: FindKey takes at most 33"},
      {"begin T.FindNearest(" + Many + "); end", "EInvalidOperation"},
      {"begin T.SetRange([1], " + Many + "); end", "EInvalidOperation"},
      {"begin T.SetRange(" + Many + ", [1]); end", "EInvalidOperation"},
      {"begin P.SetData(nil); end", "EInvalidOperation: TParam.SetData takes its bytes as a string; a pointer"},
      {"begin P.SetData(T.Locale); end", "EInvalidOperation"},
      {"begin P.SetData('ab'); end", "EInvalidOperation: TParam.SetData: a buffer of 2 bytes"},
      {"begin P.SetBlobData('abc', 4); end", "EInvalidOperation"},
      {"begin P.SetBlobData('abc', -1); end", "EInvalidOperation"},
      {"begin P.Assign(TParams.Create); end", "EInvalidCast"},
      {"begin U.SQL(3).Text := 'x'; end", "ERangeError"},
      {"begin U.ExecSQL(-1); end", "ERangeError"},
      {"begin U.Apply(3); end", "ERangeError"},
      {"begin M.Destination := TQuery.Create(nil); end", "EInvalidCast"},
      {"begin M.Source := L; end", "EInvalidCast"},
      {"var X: TList; begin X := TList.Create; try Se.GetTableNames('" + D->DatabaseName() +
           "', '*', False, False, X); finally X.Free; end; end",
       "EInvalidCast"},
      {"begin Se.GetTableNames('" + D->DatabaseName() + "', '*', False, False, nil); end",
       "EInvalidOperation"},
      {"begin T.IndexFields[0] := T; end", "EInvalidCast"},
      {"begin T.MasterSource := T; end", "EInvalidCast"},
      {"begin T.UpdateObject := T; end", "EInvalidCast"},
      {"begin U.ModifySQL := T; end", "EInvalidCast"},
      {"begin U.SQL(1) := T; end", "EInvalidCast"},
      {"begin Db.Params := T; end", "EInvalidCast"},
      {"begin T.IndexFields[0] := nil; end", "EInvalidOperation"},
      {"var F: TField; begin F := TIntegerField.Create(nil); try T.IndexFields[0] := F; finally F.Free; end; end",
       "EInvalidOperation: TTable.IndexFields takes a field of the table itself"},
      {"begin TBlobStream.Create(T.FieldByName('Name'), bmRead); end", "EInvalidCast"},
      {"begin T.GotoCurrent(nil); end", "EInvalidOperation"},
      {"begin T.LockTable(2); end", "E"},
      {"begin Db.Handle := 1; end", "error 2"},
      {"begin T.Post(1); end", "error 181"},
      {"begin T.SetRange([1]); end", "error 182"},
      {"var Q: TQuery; begin Q := TQuery.Create(nil); try Q.Constrained := True; finally Q.Free; end; end",
       "error 2"},
      {"var Q: TQuery; D: TDataSource; begin Q := TQuery.Create(nil); D := TDataSource.Create(nil);"
       " try Q.DataSource := D; finally D.Free; Q.Free; end; end",
       "error 2"},
      {"var Q: TQuery; begin Q := TQuery.Create(nil); try Q.DatabaseName := Db.DatabaseName;"
       " Q.SQL.Text := 'SELECT 1'; Q.Prepare; Result := Q.StmtHandle; finally Q.Free; end; end",
       "error 2"},
  };
  for (const TCase& C : Cases) {
    // Each case has its own script host but works on the same objects, so a change that slipped
    // through in one case is still there for the checks after the loop.
    TEngineScript S;
    S.Give("T", &T);
    S.Give("M", &Move);
    S.Give("U", &Update);
    S.Give("L", &Names);
    S.Give("P", &Param);
    S.Give("Db", D.get());
    S.Give("Se", Session());
    EXPECT_EQ(S.Outcome(C.Source).substr(0, strlen(C.Want)), C.Want) << C.Source;
  }
  // From here on, the state set up before the loop must be unchanged: the list, the batch move
  // with neither end set, the parameter's 42, the first index field, the one row, and a table that
  // was not left in an edit or key-setting state.
  EXPECT_EQ(Names.Text(), "kept\n");
  EXPECT_EQ(Move.Destination(), nullptr);
  EXPECT_EQ(Move.Source(), nullptr);
  EXPECT_EQ(Param.GetAsInteger(), 42);
  EXPECT_EQ(T.IndexFields(0)->FieldName(), "Id");
  EXPECT_EQ(T.RecordCount(), 1);
  EXPECT_EQ(T.State(), dsBrowse);
}

// Parameters: typed values, raw data as strings, lists and copies.
TEST(EngineScriptParams, ValuesDataAndLists) {
  TEngineScript P;
  // 258 is 1 * 256 + 2, so its four bytes start with 2 and 1, and setting the first to 3 gives
  // 259. Y joins the list because L is passed to its constructor, hence the count of 2. AsDate
  // keeps the half day of 45000.5. SetBlobData takes 3 of the 6 characters and changes the data
  // type to 15, and AsBCD then changes it to 8. The data of 'txt' is 4 bytes, one more than its
  // characters. Names are found whatever their case, and Assign brings the name along.
  EXPECT_EQ(P.RunBody(R"(var L: TParams; X, Y: TParam; S, D: String; Lst: TList; begin
    L := TParams.Create;
    try
      X := L.CreateParam(ftInteger, 'Qty', ptInput);
      X.AsInteger := 258;
      X.GetData(D);
      S := IntToStr(X.GetDataSize) + IntToStr(Length(D)) + IntToStr(Ord(D[1])) + IntToStr(Ord(D[2]));
      D[1] := Chr(3); X.SetData(D); S := S + ',' + IntToStr(X.AsInteger);
      Y := TParam.Create(L, ptOutput);
      Y.Name := 'At'; Y.AsDate := 45000.5;
      S := S + ',' + IntToStr(VarType(Y.AsDate)) + IntToStr(VarType(Y.AsTime)) + IntToStr(VarType(Y.DataType))
        + IntToStr(Y.DataType) + IntToStr(Y.ParamType) + FloatToStr(Y.AsFloat);
      Y.AsDateTime := '45001.25'; S := S + ',' + FloatToStr(Y.AsFloat);
      Y.SetBlobData('abcdef', 3); S := S + ',' + Y.AsBlob + IntToStr(Y.DataType);
      Y.AsBCD := 12.3456; S := S + ',' + CurrToStr(Y.AsBCD) + IntToStr(Y.DataType);
      X.Text := 'txt'; X.DataType := ftString; X.GetData(D); S := S + ',' + IntToStr(Length(D));
      X.SetData('new'); S := S + X.AsString;
      S := S + ',' + IntToStr(L.Count) + L.Items(1).Name + L.ParamByName('qty').Name;
      Lst := TList.Create; L.GetParamList(Lst, 'At;Qty'); S := S + IntToStr(Lst.Count); Lst.Free;
      Y.Assign(X); S := S + ',' + Y.Name + B(Y.IsNull);
      X.Clear; S := S + B(X.IsNull);
    finally L.Free; end;
    Result := S;
  end)"),
            "4421,259,7739245000.5,45001.25,abc15,12.34568,4new,2AtQty2,QtyFT");
  // A parameter list takes the values of any persistent list.
  EXPECT_EQ(P.RunBody(R"(var A, C: TParams; begin
    A := TParams.Create; C := TParams.Create;
    A.CreateParam(ftString, 'N', ptInput).AsString := 'v';
    C.Assign(A); Result := C.Items(0).AsString + B(C.IsEqual(A));
    A.Free; C.Free;
  end)"),
            "vT");
}

// The binary statement of a query is the query's own copy.
TEST_F(EngineScriptTest, QueryStatementTextsAndRoutines) {
  // The statement ends at the zero byte, so 'garbage' is not part of it, and changing Text
  // afterwards does not touch the query, which still finds Bob. StmtHandle reads as nil while the
  // query is unprepared; after Prepare, reading it is refused with error 2, as the cases above
  // show. Running the routine 'calc' raises an engine error, 12289.
  EXPECT_EQ(Run("T: TTable; Q: TQuery; R: TServerRoutine; S, Text: String;", MakePeople() + R"(
    Q := TQuery.Create(nil); R := TServerRoutine.Create(nil);
    try
      Q.DatabaseName := Db.DatabaseName;
      Text := 'SELECT Name FROM people WHERE Id = 2' + Chr(0) + 'garbage';
      Q.SQLBinary := Text; Text := 'DELETE FROM people';
      S := B(Q.StmtHandle = nil);
      Q.Open; S := S + Q.Fields[0].AsString + ',' + Q.SQLBinary + ',' + B(Q.Local);
      Q.Close; Q.Prepare; S := S + B(Q.Prepared); Q.UnPrepare;
      S := S + ',' + B(R.StmtHandle = nil) + B(R.DescriptionsAvailable) + IntToStr(VarType(R.Overload));
      R.ServerRoutineName := 'calc';
      try R.ExecProc; except on X: EDBEngineError do S := S + ',' + IntToStr(X.Errors(0).ErrorCode); end;
    finally R.Free; Q.Free; T.Free; end;
    Result := S;)"),
            "TBob,SELECT Name FROM people WHERE Id = 2,TT,TF3,12289");
  // Five rows left: the DELETE put into the script's variable did not reach the query.
  EXPECT_EQ(Column("SELECT count(*) FROM people"), "5");
}

// A session's passwords stay in memory: saving the session's configuration
// writes none of them, into the settings or anywhere under the folder.
TEST_F(EngineScriptTest, PasswordsAreNeverWritten) {
  // Sets an environment variable for the length of a scope and puts the old state back at its end,
  // also when the test leaves early.
  struct TEnvKeep {
    const char* Name;
    std::optional<std::string> Old;
    TEnvKeep(const char* N, const String& V) : Name(N) {
      // The old value is copied before setenv is called, because setenv may invalidate the pointer
      // that getenv returned.
      if (const char* O = std::getenv(N)) Old = O;
      setenv(N, V.c_str(), 1);
    }
    // A variable that did not exist before is removed again instead of being left behind empty.
    // The casts give both branches the type void, since the results are not wanted.
    ~TEnvKeep() { Old ? (void)setenv(Name, Old->c_str(), 1) : (void)unsetenv(Name); }
  } Config("XDG_CONFIG_HOME", Dir), Temp("TMPDIR", Dir);
  // The store in use is remembered and put back after the script, as the choice is shared by the
  // whole process and other tests depend on it.
  const bool WasMemory = RegistryUsesMemoryStore();
  RegistryUseMemoryStore(false);  // the settings go to a file in the folder
  const String Secret = "Pw-7f3a9c-never-stored";
  // The password goes to two sessions and, through an edit that is cancelled, into a record
  // buffer. It must be Cancel and not Post there: a posted name would rightly be in the table's
  // file and the search below would find it. The alias is saved by the same session that holds the
  // password, so the settings file is really written while there is a password to leak.
  // GetPassword gives False here.
  EXPECT_EQ(Run("T: TTable; Se: TSession; L: TStringList; S: String;", MakePeople() + R"(
    Se := TSession.Create(nil); L := TStringList.Create;
    try
      Se.SessionName := 'Keeper'; Se.Open;
      Se.AddPassword(')" + Secret + R"(');
      Se.ConfigMode := [cfmPersistent];
      L.Add('PATH=)" + Dir + R"(');
      Se.AddAlias('KeptAlias', 'STANDARD', L);
      Se.SaveConfigFile;
      Db.Session.AddPassword(')" + Secret + R"(');
      T.Edit; T['Name'] := ')" + Secret + R"('; T.Cancel;
      S := B(Se.GetPassword);
      Se.RemovePassword(')" + Secret + R"(');
      Db.Session.RemoveAllPasswords;
    finally L.Free; Se.Free; T.Free; end;
    Result := S;)"),
            "F");
  RegistryUseMemoryStore(WasMemory);
  bool SettingsSeen = false;
  // Searches each regular file under the folder, at any depth: tables, settings and, with TMPDIR
  // pointing here, temporary files. Reading in binary mode lets the text be found among arbitrary
  // bytes.
  for (const auto& E : std::filesystem::recursive_directory_iterator(Dir.c_str())) {
    if (!E.is_regular_file()) continue;
    std::ifstream In(E.path(), std::ios::binary);
    std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Bytes.find(Secret), std::string::npos) << E.path();
    // One file with the alias is enough. Without this check the search could pass simply because
    // the settings had been written somewhere else.
    SettingsSeen = SettingsSeen || Bytes.find("KeptAlias") != std::string::npos;
  }
  // The saved alias went into the settings file there; the password did not.
  EXPECT_TRUE(SettingsSeen);
}

// A stream left open past its table's close or free: it lets go of the
// record it wrote into, and writes nothing anywhere.
TEST_F(EngineScriptTest, BlobStreamsOutliveTheirTable) {
  // Leaves the row 'old' posted and an edit open, with 'new' written through the stream but not
  // posted, so the scripts that follow can take the table away at that moment.
  const String Make = R"(
    T := TTable.Create(nil);
    T.DatabaseName := Db.DatabaseName; T.TableName := 'files';
    T.FieldDefs.Add('Id', ftInteger, 0, True);
    T.FieldDefs.Add('Data', ftBlob, 0, False);
    T.CreateTable; T.Open;
    T.AppendRecord([1, 'old']);
    T.Edit;
    St := TBlobStream.Create(T.FieldByName('Data'), bmWrite);
    St.Write('new', 3);)";
  EXPECT_EQ(Run("T: TTable; St: TBlobStream;", Make + " T.Free; St.Free; Result := 'freed';"), "freed");
  // The folder is emptied because Make creates the table 'files' again, which fails when the table
  // already exists.
  std::filesystem::remove_all(Dir.c_str());
  std::filesystem::create_directory(Dir.c_str());
  // After the close, Write takes 0 bytes while Size still gives 3, and the reopened table shows
  // 'old': neither the unposted 'new' nor the late 'more' reached the record.
  EXPECT_EQ(Run("T: TTable; St: TBlobStream; S: String;", Make + R"(
    T.Close;
    S := IntToStr(St.Write('more', 4)) + IntToStr(St.Size);
    St.Free;
    T.Open; S := S + T.FieldByName('Data').AsString; T.Free;
    Result := S;)"),
            "03old");
}
// The current record is copied into a buffer the table makes: a script's
// string, whose bytes the table would take for its own record layout, is
// only checked for room and left as it was.
TEST_F(EngineScriptTest, CurrentRecordsAreCopiedInsideTheTable) {
  // With 200 characters there is room for the record and both calls return True, through TTable
  // and through the TDataSet cast, while the string keeps its length and its x's. One character is
  // too little room, and the call raises EInvalidOperation.
  EXPECT_EQ(Run("T: TTable; S: String; I: Integer;", MakePeople() + R"(
    S := ''; for I := 1 to 200 do S := S + 'x';
    T.First;
    Result := B(T.GetCurrentRecord(S)) + B(TDataSet(T).GetCurrentRecord(S)) + IntToStr(Length(S)) + Copy(S, 1, 3);
    S := 'x';
    try T.GetCurrentRecord(S); except on X: Exception do Result := Result + ',' + X.ClassName; end;
    T.Free;)"),
            "TT200xxx,EInvalidOperation");
}
}  // namespace
