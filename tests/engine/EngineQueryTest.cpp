// Queries, transactions, blob streams, batch moves, sessions and the members
// this engine refuses.
#include "EngineFixture.h"

namespace engtest {

// Each test works on the SQLite file of the fixture and usually checks a result twice: through the
// open dataset with Names, and from the file with Raw. Raw reads through a connection of its own,
// so it sees committed rows only. A test can therefore tell what a dataset shows apart from what
// has really been written.
class QueryTest : public EngineTest {
 protected:
  // Gives back a closed query tied to the fixture's database by name. The caller still has to fill
  // in the parameters, then call Open for statements that return rows or ExecSQL for the others.
  std::unique_ptr<TQuery> NewQuery(const String& Sql) {
    auto Q = std::make_unique<TQuery>(nullptr);
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText(Sql);
    return Q;
  }
};

TEST_F(QueryTest, ParametersBindByNameAndJoinsRead) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
  Db->Execute("CREATE TABLE visits (Person INT, Day DATE, Cost MONEY)");
  Db->Execute("INSERT INTO visits VALUES (2, '2024-01-02', 5.5), (3, '2024-01-03', 7), (2, '2024-02-01', 1)");
  // SQLite works out the window count after WHERE, so N counts only the visits that pass both
  // filters. From January 2 on, Bob has two such visits and Cid one.
  auto Q = NewQuery(
      "SELECT p.Name, v.Day, v.Cost, count(*) OVER (PARTITION BY p.Id) AS N FROM people p JOIN visits v "
      "ON v.Person = p.Id WHERE p.Town = :town AND v.Day >= :from ORDER BY p.Name, v.Day");
  ASSERT_EQ(Q->ParamCount(), 2);
  Q->ParamByName("TOWN")->SetAsString("Rome");  // names are case-insensitive
  // The visits hold their days as ISO text, and SQLite sorts every number below any text. A date
  // bound as a plain number would let all rows pass, and the later run from January 3 would still
  // show Bob's first visit.
  Q->ParamByName("from")->SetAsDate(EncodeDate(2024, 1, 2));
  Q->Open();
  EXPECT_EQ(Names(Q.get()), "Bob,Bob,Cid");
  Q->First();
  // SQLite has no storage class for dates or money, so these field types have to follow the
  // declared column types DATE and MONEY.
  EXPECT_EQ(Q->FieldByName("Day")->DataType(), ftDate);
  EXPECT_EQ(Q->FieldByName("Day")->GetAsDateTime(), EncodeDate(2024, 1, 2));
  EXPECT_EQ(Q->FieldByName("Cost")->DataType(), ftCurrency);
  EXPECT_EQ(Q->FieldByName("N")->GetAsInteger(), 2);
  EXPECT_FALSE(Q->CanModify());
  Q->Close();
  Q->ParamByName("from")->SetAsDate(EncodeDate(2024, 1, 3));
  Q->Open();
  EXPECT_EQ(Names(Q.get()), "Bob,Cid");
  // A value that looks like SQL stays a value.
  Q->Close();
  // Spliced into the statement, this text would close the quote and make the condition true for
  // rows with a matching day. Bound as a value, it is just a town nobody lives in, so the result
  // is empty.
  Q->ParamByName("town")->SetAsString("x' OR '1'='1");
  Q->Open();
  EXPECT_TRUE(Q->IsEmpty());
}

TEST_F(QueryTest, ExecSQLCountsRowsAndOpenRefusesStatementsWithoutRows) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
  auto Q = NewQuery("UPDATE people SET Town = :t WHERE Town = 'Rome'");
  Q->ParamByName("t")->SetAsString("Milan");
  Q->ExecSQL();
  EXPECT_EQ(Q->RowsAffected(), 2);
  EXPECT_EQ(Names(P.get(), "Town"), "Oslo,Milan,Milan");  // the open table saw it
  // One ExecSQL runs both statements. The count of 2 comes from the INSERT, as CREATE TABLE adds
  // no rows.
  auto Ddl = NewQuery("CREATE TABLE t2 (x INT); INSERT INTO t2 VALUES (1), (2)");
  Ddl->ExecSQL();
  EXPECT_EQ(Ddl->RowsAffected(), 2);
  EXPECT_EQ(Raw("SELECT count(*) FROM t2"), "2");
  // A DELETE returns no rows, so Open must raise, and the refusal must leave nothing deleted: the
  // count read from the file afterwards is still 3.
  auto Sel = NewQuery("DELETE FROM people");
  EXPECT_THROW(Sel->Open(), EDatabaseError);
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "3");
  auto None = NewQuery("  ");
  EXPECT_THROW(None->Open(), EDatabaseError);
}

TEST_F(QueryTest, FailedStatementsRaiseWithSQLiteMessageAndCode) {
  struct TCase {
    const char* Sql;
    Word Code;
    const char* Text;
  };
  // SQLite reports the same native code, SQLITE_ERROR, for all three, so the native code alone
  // cannot give the engine code. Only the missing table has a code of its own; the others share
  // the general one.
  const TCase Cases[] = {
      {"SELEC 1", EngGeneralSQL, "syntax error"},
      {"SELECT * FROM missing", EngNoSuchTable, "no such table"},
      {"SELECT nofield FROM sqlite_schema", EngGeneralSQL, "no such column"},
  };
  for (const TCase& C : Cases) {
    auto Q = NewQuery(C.Sql);
    String Msg;
    Integer Native = 0;
    EXPECT_EQ(EngineCode([&] { Q->Open(); }, &Msg, &Native), C.Code) << C.Sql;
    EXPECT_NE(Msg.find(C.Text), String::npos) << Msg;
    EXPECT_EQ(Native, SQLITE_ERROR) << C.Sql;
  }
}

TEST_F(QueryTest, UniDirectionalMovesOnlyForward) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  auto Q = NewQuery("SELECT Name FROM people ORDER BY Id");
  Q->SetUniDirectionalValue(true);
  Q->Open();
  EXPECT_EQ(Q->FieldByName("Name")->GetAsString(), "Ann");
  Q->Next();
  EXPECT_EQ(Q->FieldByName("Name")->GetAsString(), "Bob");
  // Stepping back has to raise rather than quietly stay on Bob, because a caller would otherwise
  // take the current record for the previous one.
  EXPECT_THROW(Q->Prior(), EDatabaseError);
}

TEST_F(QueryTest, TransactionsCommitAndRollBackTheFile) {
  auto T = People({{1, "Ann", "Oslo"}});
  Db->StartTransaction();
  // Transactions do not nest. The refused second start leaves the first one running, which the
  // Rollback below relies on.
  EXPECT_EQ(EngineCode([&] { Db->StartTransaction(); }), EngTransactionActive);
  T->Append();
  T->FieldByName("Id")->SetAsInteger(2);
  T->FieldByName("Name")->SetAsString("Bob");
  T->Post();
  T->First();
  T->Delete();  // Ann
  // Undoes both the insert of Bob and the delete of Ann. The table stays open across it, so it
  // must read its rows again to show Ann alone.
  Db->Rollback();
  EXPECT_FALSE(Db->InTransaction());
  EXPECT_EQ(Names(T.get()), "Ann");
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann");

  Db->StartTransaction();
  T->Append();
  T->FieldByName("Id")->SetAsInteger(3);
  T->FieldByName("Name")->SetAsString("Cid");
  T->Post();
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "1");  // not visible outside yet
  Db->Commit();
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann,Cid");
  // Closing with a transaction open undoes it.
  Db->StartTransaction();
  T->Append();
  T->FieldByName("Id")->SetAsInteger(4);
  T->FieldByName("Name")->SetAsString("Dan");
  T->Post();
  // Dan was posted but never committed, so closing drops him and the file keeps Ann and Cid.
  Db->Close();
  EXPECT_FALSE(T->Active());
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "2");

  // A table made in a rolled-back transaction goes with it: its open
  // dataset closes, and the others read their tables again.
  Db->Open();
  T->Open();
  Db->StartTransaction();
  auto Made = NewTable("made");
  Made->FieldDefs()->Add("X", ftInteger);
  Made->CreateTable();
  Made->Open();
  T->First();
  T->Delete();
  // Made's table vanishes while its dataset is open. Rollback must close that dataset instead of
  // failing when it reads the tables again, and must still bring Ann back in T.
  EXPECT_NO_THROW(Db->Rollback());
  EXPECT_FALSE(Made->Active());
  EXPECT_FALSE(Made->Exists());
  EXPECT_EQ(Names(T.get()), "Ann,Cid");
}

TEST_F(QueryTest, BlobsGoInAndOutThroughBlobStreams) {
  auto T = NewTable("files");
  T->FieldDefs()->Add("Id", ftInteger);
  T->FieldDefs()->Add("Data", ftBlob);
  T->FieldDefs()->Add("Note", ftMemo);
  T->CreateTable();
  T->Open();
  String Bytes;
  // As 7 and 256 share no factor, the low bytes run through all 256 values, starting with a zero.
  // Code that treated the blob as zero-ended text would lose data here.
  for (int I = 0; I < 70000; ++I) Bytes += char(I * 7);
  T->Append();
  T->FieldByName("Id")->SetAsInteger(1);
  {
    // The block frees the stream before Post, so all that was written has been handed over by the
    // time the record is posted.
    std::unique_ptr<TStream> S(T->CreateBlobStream(T->FieldByName("Data"), bmWrite));
    S->Write(Bytes.data(), Integer(Bytes.size()));
  }
  T->Post();
  EXPECT_EQ(Raw("SELECT length(Data) FROM files"), "70000");
  // Closing and opening again makes the read below depend on what was stored, not on a value left
  // in the record buffer.
  T->Close();
  T->Open();
  {
    std::unique_ptr<TStream> S(T->CreateBlobStream(T->FieldByName("Data"), bmRead));
    ASSERT_EQ(S->Size(), 70000);
    String Back(70000, '\0');
    S->Read(Back.data(), 70000);
    EXPECT_EQ(Back, Bytes);
    EXPECT_THROW(S->Write("x", 1), EDatabaseError);
  }
  // Writing needs edit mode; read-write appends to what is there.
  EXPECT_THROW(std::unique_ptr<TStream>(T->CreateBlobStream(T->FieldByName("Note"), bmWrite)), EDatabaseError);
  T->Edit();
  {
    std::unique_ptr<TStream> S(T->CreateBlobStream(T->FieldByName("Note"), bmReadWrite));
    S->Write("first", 5);
  }
  T->Post();
  T->Edit();
  {
    std::unique_ptr<TStream> S(T->CreateBlobStream(T->FieldByName("Note"), bmReadWrite));
    // The stream opens with the stored text in it. Moving to the end puts the new bytes after
    // "first" instead of over it.
    S->Seek(0, soEnd);
    S->Write("+more", 5);
  }
  T->Cancel();  // cancelled: the file keeps the first text
  EXPECT_EQ(Raw("SELECT Note FROM files"), "first");
  EXPECT_EQ(T->FieldByName("Note")->GetAsString(), "first");
}

TEST_F(QueryTest, BatchMoveCopiesAndAnInterruptedMoveLeavesTheDestination) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
  auto Copy = NewTable("copy");
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Copy.get());
  Move.SetMode(batCopy);
  // The table "copy" was never created here, so batCopy has to make it from the fields of the
  // source before it moves the three rows.
  Move.Execute();
  EXPECT_EQ(Move.MovedCount(), 3);
  EXPECT_EQ(Raw("SELECT group_concat(Name || '@' || Town) FROM copy"), "Ann@Oslo,Bob@Rome,Cid@Rome");

  // Appending into a table with a unique key: the third record clashes.
  auto Dest = NewTable("dest");
  Dest->FieldDefs()->Add("Who", ftString, 20);
  Dest->IndexDefs()->Add("", "Who", {ixPrimary});
  Dest->CreateTable();
  Db->Execute("INSERT INTO dest VALUES ('Cid')");
  TBatchMove Append(nullptr);
  Append.SetSource(P.get());
  Append.SetDestination(Dest.get());
  // A mapping reads destination=source: the field Who is filled from Name.
  Append.Mappings()->Add("Who=Name");
  Append.SetMode(batAppend);
  // Ann and Bob come before the clash on Cid, yet the file holds only the old Cid afterwards. An
  // aborted move is undone as a whole, not left half done.
  EXPECT_EQ(EngineCode([&] { Append.Execute(); }), EngKeyViolation);
  EXPECT_EQ(Raw("SELECT group_concat(Who) FROM dest"), "Cid");
  // Without aborting, the clash is counted and the rest goes in.
  Append.SetAbortOnKeyViol(false);
  Append.Execute();
  EXPECT_EQ(Append.MovedCount(), 2);
  EXPECT_EQ(Append.KeyViolCount(), 1);
  EXPECT_EQ(Raw("SELECT group_concat(Who) FROM (SELECT Who FROM dest ORDER BY Who)"), "Ann,Bob,Cid");
  // The source freed under the move: it refuses instead of crashing.
  P.reset();
  // The move still had the freed table as its source. It has to notice that the table is gone and
  // raise, not follow an old pointer.
  EXPECT_THROW(Append.Execute(), EDatabaseError);
}

TEST_F(QueryTest, BatchMovesUpdateAndDeleteOnTheDestinationKey) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  auto Src = NewTable("changes");
  Src->FieldDefs()->Add("Id", ftInteger);
  Src->FieldDefs()->Add("Town", ftString, 20);
  Src->CreateTable();
  // Id 2 matches a person and Id 3 matches nobody, which is what tells the modes apart. Update
  // changes Bob's row and passes over 3, append-update also adds 3, and delete removes Bob only.
  // MovedCount leaves out the record passed over, hence 1, 2 and 1.
  Db->Execute("INSERT INTO changes VALUES (2, 'Paris'), (3, 'Lima')");
  struct TCase {
    TBatchMode Mode;
    const char* Expect;
    Integer Moved;
  };
  for (TCase C : {TCase{batUpdate, "1:Oslo,2:Paris", 1}, TCase{batAppendUpdate, "1:Oslo,2:Paris,3:Lima", 2},
                  TCase{batDelete, "1:Oslo", 1}}) {
    // Each mode changes people, so the two starting rows are put back before every round.
    Db->Execute("DELETE FROM people; INSERT INTO people (Id, Name, Town) VALUES (1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome')");
    TBatchMove Move(nullptr);
    Move.SetSource(Src.get());
    Move.SetDestination(P.get());
    Move.SetMode(C.Mode);
    Move.Execute();
    EXPECT_EQ(Raw("SELECT group_concat(Id || ':' || Town) FROM (SELECT * FROM people ORDER BY Id)"), C.Expect)
        << C.Mode;
    EXPECT_EQ(Move.MovedCount(), C.Moved) << C.Mode;
  }
  // Without a source field for the key the move is refused.
  TBatchMove Bad(nullptr);
  Bad.SetSource(Src.get());
  Bad.SetDestination(P.get());
  // Mapping Town alone leaves the key Id without a source, so batUpdate could not tell which
  // destination row a record belongs to.
  Bad.Mappings()->Add("Town");
  Bad.SetMode(batUpdate);
  EXPECT_THROW(Bad.Execute(), EDatabaseError);
}

TEST_F(QueryTest, CachedUpdatesWaitForApplyAndCancelLeavesTheFile) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
  T->SetCachedUpdates(true);
  T->FindKey({1});
  T->Edit();
  T->FieldByName("Name")->SetAsString("Anna");
  T->Post();
  EXPECT_EQ(T->UpdateStatus(), usModified);
  T->FindKey({2});
  T->Delete();
  T->Append();
  T->FieldByName("Id")->SetAsInteger(4);
  T->FieldByName("Name")->SetAsString("Dan");
  T->Post();
  EXPECT_EQ(T->UpdateStatus(), usInserted);
  EXPECT_TRUE(T->UpdatesPending());
  EXPECT_EQ(Names(T.get()), "Anna,Cid,Dan");
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann,Bob,Cid");  // nothing written yet
  T->FindKey({1});
  // Takes back only the current record's edit. The delete of Bob and the insert of Dan stay
  // pending until CancelUpdates drops them.
  T->RevertRecord();
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Ann");
  EXPECT_EQ(T->UpdateStatus(), usUnmodified);
  T->CancelUpdates();
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid");

  T->FindKey({3});
  T->Delete();
  T->Append();
  T->FieldByName("Id")->SetAsInteger(5);
  T->FieldByName("Name")->SetAsString("Eve");
  T->Post();
  // Writes the delete of Cid and the insert of Eve together, after which nothing is pending and
  // the file and the dataset agree.
  T->ApplyUpdates();
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann,Bob,Eve");
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Eve");
}

TEST_F(QueryTest, FailedApplyKeepsChangesPendingAndTheFileAsItWas) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  T->SetCachedUpdates(true);
  T->FindKey({1});
  T->Edit();
  T->FieldByName("Town")->SetAsString("Bergen");
  T->Post();
  T->Append();
  // With cached updates on, Post does not check the key against the file, so the clash shows up
  // only in ApplyUpdates.
  T->FieldByName("Id")->SetAsInteger(2);  // clashes with Bob when written
  T->FieldByName("Name")->SetAsString("Twin");
  T->Post();
  EXPECT_EQ(EngineCode([&] { T->ApplyUpdates(); }), EngKeyViolation);
  EXPECT_EQ(Raw("SELECT group_concat(Town) FROM (SELECT Town FROM people ORDER BY Id)"), "Oslo,Rome");  // the first change undone too
  EXPECT_TRUE(T->UpdatesPending());
  // OnUpdateError may skip the bad record.
  T->OnUpdateError = TUpdateErrorEvent([](TDataSet*, EDatabaseError*, TUpdateKind, TUpdateAction& A) { A = uaSkip; });
  // Both changes are still pending from the failed attempt. This time the town is written and the
  // clashing insert is skipped, so one bad record no longer undoes the other.
  T->ApplyUpdates();
  EXPECT_EQ(Raw("SELECT group_concat(Town) FROM (SELECT Town FROM people ORDER BY Id)"), "Bergen,Rome");
}

TEST_F(QueryTest, AnUpdateHandlerAnsweringRetryIsAskedAgainAndAloneWrites) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  CacheOneChangeOfEachKind(T.get(), 3, "Cid");
  // Each change: the first call answers retry, the second writes the change
  // its own way (names in capitals) and answers applied.
  int Calls[3] = {0, 0, 0};
  TDatabase* D = Db.get();
  T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet* DS, TUpdateKind Kind, TUpdateAction& A) {
    auto* B = static_cast<TBDEDataSet*>(DS);
    // The counter is kept per kind, so each kind answers retry exactly once and writes nothing on
    // that call. A retry that was not asked again would leave the count at 1.
    if (++Calls[Kind] == 1) {
      A = uaRetry;
      return;
    }
    // The row is found by its old Id, the value the file still holds, while the insert below takes
    // the new one.
    String OldId = VarToStr(B->ApplyingValue("Id", true));
    String NewName = UpperCase(VarToStr(B->ApplyingValue("Name", false)));
    if (Kind == ukModify) D->Execute("UPDATE people SET Name = '" + NewName + "' WHERE Id = " + OldId);
    String NewId = VarToStr(B->ApplyingValue("Id", false));
    if (Kind == ukInsert) D->Execute("INSERT INTO people (Id, Name) VALUES (" + NewId + ", '" + NewName + "')");
    // Marks the row instead of deleting it. If the default delete ran as well, Bob would be
    // missing from the result below.
    if (Kind == ukDelete) D->Execute("UPDATE people SET Town = 'gone' WHERE Id = " + OldId);
    A = uaApplied;
  });
  T->ApplyUpdates();
  EXPECT_EQ(Calls[ukModify], 2);
  EXPECT_EQ(Calls[ukInsert], 2);
  EXPECT_EQ(Calls[ukDelete], 2);
  // Written once, by the handler: no default update, delete or insert.
  EXPECT_EQ(Raw("SELECT group_concat(Name || '/' || Town) FROM "
                "(SELECT Name, ifnull(Town, '-') AS Town FROM people ORDER BY Id)"),
            "ANNA/Oslo,Bob/gone,CID/-");
  EXPECT_FALSE(T->UpdatesPending());
}

TEST_F(QueryTest, UpdateSQLAppliesWithNewAndOldValues) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  Db->Execute("CREATE TABLE log (What VARCHAR(40))");
  TUpdateSQL U(nullptr);
  // Writes to the log and not to people, which shows that the statement replaces the default
  // update: the file keeps Ann although the record was changed to Anna.
  U.ModifySQL()->SetText("INSERT INTO log VALUES (:OLD_Name || '>' || :Name)");
  U.DeleteSQL()->SetText("DELETE FROM people WHERE Id = :OLD_Id");
  U.InsertSQL()->SetText("UPDATE people SET Town = 'none' WHERE Id = :Id");  // touches no row
  T->SetUpdateObject(&U);
  T->SetCachedUpdates(true);
  T->FindKey({1});
  T->Edit();
  T->FieldByName("Name")->SetAsString("Anna");
  T->Post();
  T->FindKey({2});
  T->Delete();
  T->ApplyUpdates();
  EXPECT_EQ(Raw("SELECT What FROM log"), "Ann>Anna");
  EXPECT_EQ(Raw("SELECT group_concat(Name) FROM people"), "Ann");  // the modify statement wrote only the log
  // A statement that changes no row fails the apply.
  T->Append();
  T->FieldByName("Id")->SetAsInteger(9);
  T->Post();
  // The insert statement updates the row with Id 9, which does not exist. Zero rows changed counts
  // as a failure, so a change that had no effect is not taken as applied.
  EXPECT_EQ(EngineCode([&] { T->ApplyUpdates(); }), EngRecordNotFound);
  // U is declared after T and so is destroyed first. Detaching it here lets the table drop it
  // while both still exist.
  T->SetUpdateObject(nullptr);
}

TEST_F(QueryTest, SessionsAliasesAndTemporaryDatabases) {
  TSession* S = Session();
  ASSERT_NE(S, nullptr);
  S->AddStandardAlias("EngAlias", Dir, "");
  // Alias names ignore case, so this is a duplicate and is refused.
  EXPECT_THROW(S->AddStandardAlias("engalias", Dir, ""), EDBEngineError);
  TStringList L;
  S->GetAliasParams("EngAlias", &L);
  EXPECT_EQ(L.Values("PATH"), Dir);
  Db->Execute("CREATE TABLE viaalias (x INT)");
  Db->Execute("INSERT INTO viaalias VALUES (42)");
  {
    TTable T(nullptr);
    T.SetDatabaseName("EngAlias");  // no TDatabase of that name: a temporary one
    T.SetTableName("viaalias");
    T.Open();
    EXPECT_EQ(T.FieldByName("x")->GetAsInteger(), 42);
    ASSERT_NE(T.Database(), nullptr);
    EXPECT_TRUE(T.Database()->Temporary());
  }
  {
    // A session freed under an open table on a temporary database of its own.
    auto Own = std::make_unique<TSession>(nullptr);
    Own->SetSessionName("EngOwn");
    Own->SetKeepConnections(false);
    Own->AddStandardAlias("EngAlias2", Dir, "");
    TTable T(nullptr);
    T.SetSessionName("EngOwn");
    T.SetDatabaseName("EngAlias2");
    T.SetTableName("viaalias");
    T.Open();
    // The table outlives its session and the temporary database it was opened on, so freeing the
    // session must close it first.
    Own.reset();
    EXPECT_FALSE(T.Active());
  }
  S->GetTableNames("EngAlias", "via*", false, false, &L);
  EXPECT_EQ(L.Text(), "viaalias\n");
  // The table that used the temporary database is gone by now, so nothing holds that database and
  // the session can free it.
  S->DropConnections();
  EXPECT_EQ(S->FindDatabase("EngAlias"), nullptr);
  // The alias was added to the default session, which is not part of this test's fixture, so it is
  // taken out again by hand.
  S->DeleteAlias("EngAlias");
  EXPECT_FALSE(S->IsAlias("EngAlias"));
  S->AddPassword("secret");
  EXPECT_TRUE(S->HasPassword("secret"));
  S->RemoveAllPasswords();
  EXPECT_FALSE(S->HasPassword("secret"));
}

TEST_F(QueryTest, MembersThisEngineLacksRaiseNotSupported) {
  auto T = People({{1, "Ann", "Oslo"}});
  TServerRoutine R(nullptr);
  std::function<void()> Calls[] = {
      [&] { R.ExecProc(); },
      [&] { T->OpenIndexFile("people.idx"); },
  };
  // Each call has to raise the engine code for an unsupported member. A call that silently did
  // nothing would look like success to its caller.
  for (auto& Call : Calls) EXPECT_EQ(EngineCode(Call), EngNotSupported);
}

}  // namespace engtest
