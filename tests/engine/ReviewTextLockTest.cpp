// Rollbacks that close datasets, locks held across databases, and text
// tables fed with the files other programs write.
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "EngineFixture.h"
#include "db/BDE.h"

namespace engtest {

class ReviewTextLockTest : public EngineTest {
 protected:
  String RvSlurp(const String& Name) {
    std::ifstream In(Dir + "/" + Name, std::ios::binary);
    if (!In) return "<missing>";
    std::ostringstream S;
    S << In.rdbuf();
    return S.str();
  }
  void RvPut(const String& Name, const String& Text) {
    std::ofstream Out(Dir + "/" + Name, std::ios::binary | std::ios::trunc);
    Out << Text;
  }
  std::unique_ptr<TTable> RvText(const String& Name) {
    auto T = NewTable(Name);
    T->SetTableType(ttASCII);
    return T;
  }
  std::unique_ptr<TTable> RvPlain(const String& Name) {
    auto T = NewTable(Name);
    T->FieldDefs()->Add("Id", ftInteger);
    T->FieldDefs()->Add("Name", ftString, 10);
    T->CreateTable();
    return T;
  }
};

TEST_F(ReviewTextLockTest, RollbackClosesEveryDatasetOfATableItMadeAndReloadsTheRest) {
  auto Kept = People({{1, "Ann", "Oslo"}});
  Db->StartTransaction();
  auto New1 = RvPlain("fresh1");
  auto New2 = RvPlain("fresh2");
  New1->Open();
  New2->Open();
  auto Later = NewTable("people");  // registered after the new tables
  Later->Open();
  Later->Append();
  Later->FieldByName("Id")->SetAsInteger(2);
  Later->FieldByName("Name")->SetAsString("Bob");
  Later->Post();
  Db->Rollback();
  EXPECT_FALSE(New1->Active());
  EXPECT_FALSE(New2->Active());
  ASSERT_TRUE(Later->Active());
  EXPECT_EQ(Names(Later.get()), "Ann");
  EXPECT_EQ(Names(Kept.get()), "Ann");
}

TEST_F(ReviewTextLockTest, RollbackOfATemporaryDatabaseWhoseLastDatasetCloses) {
  // A table opened through a folder name: the session makes a temporary
  // database that goes when its last dataset closes.
  bool Keep = Session()->KeepConnections();
  Session()->SetKeepConnections(false);
  {
    TTable Old(nullptr), T(nullptr);
    Old.SetDatabaseName(Dir);
    Old.SetTableName("old");
    Old.FieldDefs()->Add("Id", ftInteger);
    Old.CreateTable();
    Old.Open();
    TDatabase* D = Old.Database();
    ASSERT_TRUE(D && D->Temporary());
    D->StartTransaction();
    T.SetDatabaseName(Dir);
    T.SetTableName("made");
    T.FieldDefs()->Add("Id", ftInteger);
    T.CreateTable();
    T.Open();
    EXPECT_EQ(T.Database(), D);
    Old.Close();
    D->Rollback();  // closes T, the database's last dataset
    EXPECT_FALSE(T.Active());
    EXPECT_FALSE(T.Exists());
  }
  Session()->SetKeepConnections(Keep);
}

TEST_F(ReviewTextLockTest, DroppingATableClosesEveryDatasetOnIt) {
  auto A = RvPlain("gone");
  A->Open();
  auto B = NewTable("gone");
  B->Open();
  auto C = NewTable("gone");
  C->Open();
  auto Dropper = NewTable("gone");
  Dropper->DeleteTable();
  EXPECT_FALSE(A->Active());
  EXPECT_FALSE(B->Active());
  EXPECT_FALSE(C->Active());
}

TEST_F(ReviewTextLockTest, AFixedLineLongerThanItsFieldsIsRefusedNotCutAtTheNextWrite) {
  RvPut("wide.sch", "[wide]\r\nFiletype=FIXED\r\nField1=Id,LONGINT,3,00,00\r\nField2=Name,CHAR,4,00,03\r\n");
  const char* Data = "  1Ann \r\n  2Bob  Oslo\r\n";
  RvPut("wide.txt", Data);
  auto T = RvText("wide.txt");
  String Message;
  EXPECT_EQ(EngineCode([&] { T->Open(); }, &Message), EngInvalidFieldValue);
  EXPECT_NE(Message.find("line 2"), String::npos) << Message;
  EXPECT_FALSE(T->Active());
  EXPECT_EQ(RvSlurp("wide.txt"), Data);
  // Short lines and trailing blanks are fine.
  RvPut("wide.txt", "  1Ann    \r\n  2\r\n");
  T->Open();
  EXPECT_EQ(T->RecordCount(), 2);
}

TEST_F(ReviewTextLockTest, AnAutoIncrementFieldIsRefusedNotLeftEmpty) {
  // A text file has no counter: its values would all stay empty.
  auto T = RvText("counted.txt");
  T->FieldDefs()->Add("Id", ftAutoInc);
  T->FieldDefs()->Add("Name", ftString, 10);
  EXPECT_EQ(EngineCode([&] { T->CreateTable(); }), EngInvalidFieldType);
  EXPECT_EQ(RvSlurp("counted.sch"), "<missing>");
  EXPECT_EQ(RvSlurp("counted.txt"), "<missing>");
}

TEST_F(ReviewTextLockTest, AValueTheFileCannotKeepIsRefusedAtItsPostInsideATransaction) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bo\nb", "Rome"}, {3, "Cid", "Rome"}});
  auto Out = RvText("out.txt");
  Out->FieldDefs()->Add("Id", ftInteger);
  Out->FieldDefs()->Add("Name", ftString, 20);
  Out->FieldDefs()->Add("Town", ftString, 20);
  Out->CreateTable();
  // A batch move (in its transaction) stops at the record and leaves the
  // file and the rows as they were; the table takes changes afterwards.
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Out.get());
  Move.SetMode(batAppend);
  EXPECT_EQ(EngineCode([&] { Move.Execute(); }), EngInvalidFieldValue);
  EXPECT_FALSE(Db->InTransaction());
  EXPECT_EQ(RvSlurp("out.txt"), "");
  Out->Open();
  EXPECT_EQ(Out->RecordCount(), 0);
  Out->Append();
  Out->FieldByName("Id")->SetAsInteger(9);
  Out->Post();
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n");
  Out->Close();
  // Told to go on, it moves the others and counts the one as a problem.
  Move.SetAbortOnProblem(false);
  Move.Execute();
  EXPECT_EQ(Move.MovedCount(), 2);
  EXPECT_EQ(Move.ProblemCount(), 1);
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n1,\"Ann\",\"Oslo\"\r\n3,\"Cid\",\"Rome\"\r\n");
  // A post and an edit of a transaction alike.
  Out->Open();
  Db->StartTransaction();
  Out->Append();
  Out->FieldByName("Id")->SetAsInteger(4);
  Out->FieldByName("Name")->SetAsString("a\r\nb");
  EXPECT_EQ(EngineCode([&] { Out->Post(); }), EngInvalidFieldValue);
  Out->Cancel();
  Out->First();
  Out->Edit();
  Out->FieldByName("Town")->SetAsString("x\ny");
  EXPECT_EQ(EngineCode([&] { Out->Post(); }), EngInvalidFieldValue);
  Out->Cancel();
  Out->Delete();
  Db->Commit();
  EXPECT_EQ(RvSlurp("out.txt"), "1,\"Ann\",\"Oslo\"\r\n3,\"Cid\",\"Rome\"\r\n");
  EXPECT_EQ(Out->RecordCount(), 2);
}

TEST_F(ReviewTextLockTest, RebuildingTheIndexesOfATextTableHasNothingToDo) {
  auto T = RvText("r.txt");
  T->FieldDefs()->Add("Id", ftInteger);
  T->CreateTable();
  // The way a table's indexes are rebuilt: opened exclusively, then all of
  // them (a text table has none).
  T->SetExclusive(true);
  T->Open();
  EXPECT_EQ(DbiRegenIndexes(T->Handle()), DBIERR_NONE);
  // Packing is for tables of the database file.
  EXPECT_EQ(DbiPackTable(nullptr, T->Handle(), "", "", true), DBIERR_NOTSUPPORTED);
  T->Close();
  T->SetExclusive(false);
  T->Open();
  EXPECT_TRUE(T->Active());
}

TEST_F(ReviewTextLockTest, ACommitThatCannotWriteATextFileStaysOpenAndAFailedMoveLeavesNoRows) {
  auto P = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}});
  auto Out = RvText("out.txt");
  Out->FieldDefs()->Add("Id", ftInteger);
  Out->FieldDefs()->Add("Name", ftString, 20);
  Out->FieldDefs()->Add("Town", ftString, 20);
  Out->CreateTable();
  const String Blocker = Dir + "/out.txt.new";  // in the way of the new file
  std::filesystem::create_directory(Blocker);
  // The move's commit fails: the rows it added go with its rollback, and
  // no later write puts them in the file.
  TBatchMove Move(nullptr);
  Move.SetSource(P.get());
  Move.SetDestination(Out.get());
  Move.SetMode(batAppend);
  EXPECT_EQ(EngineCode([&] { Move.Execute(); }), EngGeneralSQL);
  EXPECT_FALSE(Db->InTransaction());
  std::filesystem::remove(Blocker);
  Out->Open();
  EXPECT_EQ(Out->RecordCount(), 0);
  Out->Append();
  Out->FieldByName("Id")->SetAsInteger(9);
  Out->Post();
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n");

  // A commit of one's own that fails keeps the transaction, with the
  // changes of the database's own tables too; the next commit writes all.
  std::filesystem::create_directory(Blocker);
  Db->StartTransaction();
  Out->Append();
  Out->FieldByName("Id")->SetAsInteger(10);
  Out->Post();
  P->Append();
  P->FieldByName("Id")->SetAsInteger(3);
  P->FieldByName("Name")->SetAsString("Cid");
  P->Post();
  EXPECT_EQ(EngineCode([&] { Db->Commit(); }), EngGeneralSQL);
  EXPECT_TRUE(Db->InTransaction());
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "2");
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n");
  EXPECT_TRUE(std::filesystem::is_directory(Blocker));  // not ours to remove
  std::filesystem::remove(Blocker);
  Db->Commit();
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "3");
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n10,,\r\n");
  EXPECT_FALSE(std::filesystem::exists(Blocker));
  // Rolled back after a failed commit: as it was.
  Db->StartTransaction();
  Out->First();
  Out->Delete();
  std::filesystem::create_directory(Blocker);
  EXPECT_EQ(EngineCode([&] { Db->Commit(); }), EngGeneralSQL);
  Db->Rollback();
  std::filesystem::remove(Blocker);
  EXPECT_EQ(Out->RecordCount(), 2);
  EXPECT_EQ(RvSlurp("out.txt"), "9,,\r\n10,,\r\n");
}

TEST_F(ReviewTextLockTest, AWorkerThreadUsesItsOwnDatabaseOnTheFileWhileTheMainThreadWorks) {
  People({{1, "Ann", "Oslo"}})->Close();
  auto T = RvText("side.txt");
  T->FieldDefs()->Add("Id", ftInteger);
  T->CreateTable();
  TDatabase Worker(nullptr);
  Worker.SetDatabaseName(Db->DatabaseName() + "Worker");
  Worker.SetDirectory(Dir);
  Worker.Open();
  String Failure;
  int Seen = 0;
  std::thread Thread([&] {
    try {
      for (int I = 0; I < 50; ++I) {
        TQuery Q(nullptr);
        Q.SetDatabaseName(Worker.DatabaseName());
        Q.SQL()->SetText("SELECT count(*) AS N FROM people");
        Q.Open();
        Seen = std::max(Seen, Q.FieldByName("N")->GetAsInteger());
        Q.Close();
        TTable W(nullptr);  // as a query thread opens any dataset
        W.SetDatabaseName(Worker.DatabaseName());
        W.SetTableName("people");
        W.Open();
        W.Close();
      }
    } catch (Exception& E) {
      Failure = E.Message();
    }
  });
  for (int I = 0; I < 50; ++I) {
    auto P = NewTable("people");
    P->Open();
    P->Append();
    P->FieldByName("Id")->SetAsInteger(I + 2);
    P->FieldByName("Name")->SetAsString("P");
    P->Post();
    T->Open();
    T->Append();
    T->FieldByName("Id")->SetAsInteger(I);
    T->Post();
    T->Close();
  }
  Thread.join();
  EXPECT_EQ(Failure, "");
  EXPECT_GE(Seen, 1);
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "51");
}

// Rows added one at a time are written as the text written last plus their
// line (how the time grows with the rows is measured in
// bench/ScalingBench.cpp: writing every row again for each post made ten
// times the rows cost a hundred times the time).
TEST_F(ReviewTextLockTest, RowsAddedOneByOneKeepTheFileRight) {
  auto Fill = [&](const String& Name, int N) {
    auto T = RvText(Name);
    T->FieldDefs()->Add("Id", ftInteger);
    T->FieldDefs()->Add("Name", ftString, 30);
    T->CreateTable();
    T->Open();
    for (int I = 1; I <= N; ++I) {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(I);
      T->FieldByName("Name")->SetAsString("person number " + std::to_string(I));
      T->Post();
    }
    return T;
  };
  auto Small = Fill("small.txt", 30);
  auto Large = Fill("large.txt", 300);
  String Expected;
  for (int I = 1; I <= 300; ++I) Expected += std::to_string(I) + ",\"person number " + std::to_string(I) + "\"\r\n";
  EXPECT_EQ(RvSlurp("large.txt"), Expected);

  // Added rows mixed with edits and deletes, and with a line another
  // program added meanwhile (which the next write replaces).
  TTable* T = Small.get();
  auto Add = [&](int Id) {
    T->Append();
    T->FieldByName("Id")->SetAsInteger(Id);
    T->FieldByName("Name")->SetAsString("n" + std::to_string(Id));
    T->Post();
  };
  T->EmptyTable();
  Add(1);
  Add(2);
  T->First();
  T->Edit();
  T->FieldByName("Name")->SetAsString("first");
  T->Post();
  Add(3);
  T->First();
  T->Delete();
  Add(4);
  EXPECT_EQ(RvSlurp("small.txt"), "2,\"n2\"\r\n3,\"n3\"\r\n4,\"n4\"\r\n");
  {
    std::ofstream Out(Dir + "/small.txt", std::ios::binary | std::ios::app);
    Out << "99,\"theirs\"\r\n";
  }
  Add(5);
  EXPECT_EQ(RvSlurp("small.txt"), "2,\"n2\"\r\n3,\"n3\"\r\n4,\"n4\"\r\n5,\"n5\"\r\n");
  // A file that cannot be written refuses the added row too.
  std::filesystem::create_directory(Dir + "/small.txt.new");
  T->Append();
  T->FieldByName("Id")->SetAsInteger(6);
  EXPECT_EQ(EngineCode([&] { T->Post(); }), EngGeneralSQL);
  T->Cancel();
  std::filesystem::remove(Dir + "/small.txt.new");
  EXPECT_EQ(T->RecordCount(), 4);
  Add(7);
  EXPECT_EQ(RvSlurp("small.txt"), "2,\"n2\"\r\n3,\"n3\"\r\n4,\"n4\"\r\n5,\"n5\"\r\n7,\"n7\"\r\n");
  // Inside a transaction the file waits for the commit.
  const String Before = RvSlurp("small.txt");
  Db->StartTransaction();
  Add(8);
  EXPECT_EQ(RvSlurp("small.txt"), Before);
  Db->Commit();
  EXPECT_EQ(RvSlurp("small.txt"), "2,\"n2\"\r\n3,\"n3\"\r\n4,\"n4\"\r\n5,\"n5\"\r\n7,\"n7\"\r\n8,\"n8\"\r\n");
  Add(9);
  EXPECT_EQ(RvSlurp("small.txt").substr(RvSlurp("small.txt").size() - 8), "9,\"n9\"\r\n");
}

TEST_F(ReviewTextLockTest, FilesOtherProgramsWriteAreReadAsTheyMeanIt) {
  const String Varying = "[o]\r\nFiletype=VARYING\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ANSIINTL\r\n"
                         "Field1=Id,LONGINT,11\r\nField2=Name,CHAR,6\r\n";
  const String Fixed = "[o]\r\nFiletype=FIXED\r\nField1=Name,CHAR,6,00,00\r\nField2=Id,LONGINT,3,00,06\r\n";
  struct TCase {
    const String* Schema;
    const char* Data;
    const char* Names;    // read back, as UTF-8
    const char* Written;  // after appending Id 9, Name "Ärger"
  };
  const TCase Cases[] = {
      // blanks around delimited texts
      {&Varying, "1, \"Ann\" \r\n2,\t\"Bo, Jr\"\r\n", "Ann,Bo, Jr", "1,\"Ann\"\r\n2,\"Bo, Jr\"\r\n9,\"\xC3\x84rger\"\r\n"},
      // Windows-1252 text, delimited and at fixed offsets
      {&Varying, "1,\"M\xFCller\"\r\n2,\"\x80uro\"\r\n", "M\xC3\xBCller,\xE2\x82\xACuro",
       "1,\"M\xC3\xBCller\"\r\n2,\"\xE2\x82\xACuro\"\r\n9,\"\xC3\x84rger\"\r\n"},
      {&Fixed, "M\xFCller  1\r\n", "M\xC3\xBCller", "M\xC3\xBCller  1\r\n\xC3\x84rger   9\r\n"},
      // UTF-8 at fixed offsets, behind a byte-order mark
      {&Fixed, "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F" "e   1\r\n", "Gr\xC3\xBC\xC3\x9F" "e",
       "Gr\xC3\xBC\xC3\x9F" "e   1\r\n\xC3\x84rger   9\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Data);
    RvPut("o.sch", *C.Schema);
    RvPut("o.txt", C.Data);
    auto T = RvText("o.txt");
    String Message;
    ASSERT_EQ(EngineCode([&] { T->Open(); }, &Message), 0) << Message;
    EXPECT_EQ(Names(T.get()), C.Names);
    T->Append();
    T->FieldByName("Id")->SetAsInteger(9);
    T->FieldByName("Name")->SetAsString("\xC3\x84rger");
    T->Post();
    EXPECT_EQ(RvSlurp("o.txt"), C.Written);
  }
}

TEST_F(ReviewTextLockTest, ChangesOfTheWholeTableFromAnotherDatabaseAreRefusedWhileItIsInUse) {
  TDatabase Second(nullptr);
  Second.SetDatabaseName(Db->DatabaseName() + "Far");
  Second.SetDirectory(Dir);
  Second.Open();
  auto Far = [&](const char* Name, TTableType Type) {
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName(Second.DatabaseName());
    T->SetTableName(Name);
    T->SetTableType(Type);
    return T;
  };
  // A text file open through this database: emptying or deleting it
  // through the other would be written over by this one's copy of the rows.
  auto T = RvText("two.txt");
  T->FieldDefs()->Add("Id", ftInteger);
  T->CreateTable();
  T->Open();
  T->Append();
  T->FieldByName("Id")->SetAsInteger(1);
  T->Post();
  auto E = Far("two.txt", ttASCII);
  EXPECT_EQ(EngineCode([&] { E->EmptyTable(); }), EngTableLocked);
  EXPECT_EQ(EngineCode([&] { E->DeleteTable(); }), EngTableLocked);
  EXPECT_EQ(RvSlurp("two.txt"), "1\r\n");
  EXPECT_NE(RvSlurp("two.sch"), "<missing>");
  T->Close();
  E->EmptyTable();
  EXPECT_EQ(RvSlurp("two.txt"), "");

  // A table in exclusive use elsewhere, or locked, keeps its name and its
  // indexes; one merely open keeps its name.
  auto P = People({{1, "Ann", "Oslo"}});
  P->Close();
  P->SetExclusive(true);
  P->Open();
  auto R = Far("people", ttDefault);
  EXPECT_EQ(EngineCode([&] { R->RenameTable("people2"); }), EngTableLocked);
  EXPECT_EQ(EngineCode([&] { R->AddIndex("ByTownOnly", "Town", {}); }), EngTableLocked);
  EXPECT_EQ(EngineCode([&] { R->DeleteIndex("ByName"); }), EngTableLocked);
  P->Close();
  P->SetExclusive(false);
  P->Open();
  P->LockTable(ltReadLock);
  EXPECT_EQ(EngineCode([&] { R->AddIndex("ByTownOnly", "Town", {}); }), EngTableLocked);
  P->UnlockTable(ltReadLock);
  EXPECT_EQ(EngineCode([&] { R->RenameTable("people2"); }), EngTableLocked);
  EXPECT_EQ(Raw("SELECT count(*) FROM people"), "1");
  EXPECT_EQ(Raw("SELECT count(*) FROM sqlite_schema WHERE name LIKE '%ByTownOnly'"), "0");
  P->Append();
  P->FieldByName("Id")->SetAsInteger(2);
  P->FieldByName("Name")->SetAsString("Bob");
  P->Post();
  P->Close();
  R->RenameTable("people2");
  EXPECT_EQ(Raw("SELECT count(*) FROM people2"), "2");
}

}  // namespace engtest
