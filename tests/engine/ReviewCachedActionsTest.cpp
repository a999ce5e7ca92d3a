// Cached updates applied while OnUpdateRecord and OnUpdateError answer each
// update action for each kind of change, checked on the file through a
// second connection; handlers that try to end the apply's transaction; an
// apply inside a transaction of the user's own; and the cost of many
// cached appends.
#include <time.h>

#include "EngineFixture.h"

namespace engtest {

class ReviewCachedActionsTest : public EngineTest {
 protected:
  // Ann edited to Anna, Bob deleted, Dan appended: one change of each kind.
  // The table is made once and filled again for each case.
  std::unique_ptr<TTable> RcaThreeChanges() {
    std::unique_ptr<TTable> T;
    if (Raw("SELECT count(*) FROM sqlite_schema WHERE name = 'people'") == "0") {
      T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
    } else {
      Db->Execute("DELETE FROM people; INSERT INTO people (Id, Name, Town) VALUES "
                  "(1, 'Ann', 'Oslo'), (2, 'Bob', 'Rome'), (3, 'Cid', 'Rome')");
      T = NewTable("people");
      T->Open();
    }
    CacheOneChangeOfEachKind(T.get(), 4, "Dan");
    return T;
  }
  String RcaFile() { return Raw("SELECT group_concat(Name) FROM (SELECT Name FROM people ORDER BY Id)"); }
  // A trigger that refuses every change of Kind to people.
  void RcaRefuse(TUpdateKind Kind) { RefuseChangesOfKind(Kind, "rca_refuse"); }
  // What ApplyUpdates did: "ok", "abort" (silent) or "error".
  static String RcaApply(TTable* T) {
    try {
      T->ApplyUpdates();
      return "ok";
    } catch (EAbort&) {
      return "abort";
    } catch (EDatabaseError&) {
      return "error";
    }
  }
};

const char* const RcaKindNames[] = {"modify", "insert", "delete"};
// The file with the change of each kind left out and the two others written.
const char* const RcaWithout[] = {"Ann,Cid,Dan", "Anna,Cid", "Anna,Bob,Cid,Dan"};

// OnUpdateRecord answers Action for the change of one kind (the others it
// writes itself); whatever it answers, only what it asked for is written.
TEST_F(ReviewCachedActionsTest, EachAnswerOfTheRecordHandlerForEachKind) {
  struct TCase {
    TUpdateAction Action;
    const char* Result;
    bool Pending;  // the changes are still pending afterwards
    bool Written;  // the other two changes are in the file
  };
  const TCase Cases[] = {
      {uaFail, "error", true, false},
      {uaAbort, "abort", true, false},
      {uaSkip, "ok", true, true},  // the skipped change alone stays pending
      {uaApplied, "ok", false, true},  // it says it wrote the change: nothing else does
      {TUpdateAction(7), "error", true, false},  // no action: a failure, never a default write
  };
  for (TUpdateKind Kind : {ukModify, ukInsert, ukDelete}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(RcaKindNames[Kind]) + " action " + std::to_string(int(C.Action)));
      auto T = RcaThreeChanges();
      TDatabase* D = Db.get();
      T->OnUpdateRecord = TUpdateRecordEvent([&, Kind](TDataSet* DS, TUpdateKind K, TUpdateAction& A) {
        auto* B = static_cast<TBDEDataSet*>(DS);
        if (K == Kind) {
          A = C.Action;
          return;
        }
        String OldId = VarToStr(B->ApplyingValue("Id", true));
        String New = VarToStr(B->ApplyingValue("Name", false));
        if (K == ukModify) D->Execute("UPDATE people SET Name = '" + New + "' WHERE Id = " + OldId);
        if (K == ukInsert) D->Execute("INSERT INTO people (Id, Name) VALUES (4, '" + New + "')");
        if (K == ukDelete) D->Execute("DELETE FROM people WHERE Id = " + OldId);
        A = uaApplied;
      });
      EXPECT_EQ(RcaApply(T.get()), C.Result);
      EXPECT_EQ(RcaFile(), C.Written ? RcaWithout[Kind] : "Ann,Bob,Cid");
      EXPECT_EQ(T->UpdatesPending(), C.Pending);
      EXPECT_FALSE(Db->InTransaction());
      T.reset();
    }
  }
}

// The default write of one kind is refused by the file; OnUpdateError
// answers. A retry is a new attempt each time it is asked for.
TEST_F(ReviewCachedActionsTest, EachAnswerOfTheErrorHandlerForEachKind) {
  struct TCase {
    TUpdateAction Action;
    const char* Result;
    const char* File;  // "all" (every change written), "none" or "without"
    int Calls;         // calls of the error handler
  };
  const TCase Cases[] = {
      {uaFail, "error", "none", 1},
      {uaAbort, "abort", "none", 1},
      {uaSkip, "ok", "without", 1},
      {uaRetry, "ok", "all", 3},  // refused twice more, then the file takes it
  };
  for (TUpdateKind Kind : {ukModify, ukInsert, ukDelete}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(RcaKindNames[Kind]) + " action " + std::to_string(int(C.Action)));
      auto T = RcaThreeChanges();
      RcaRefuse(Kind);
      int Calls = 0;
      T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError* E, TUpdateKind K, TUpdateAction& A) {
        EXPECT_EQ(K, Kind);
        EXPECT_NE(E->Message().find("refused by the file"), String::npos);
        A = C.Action;
        if (++Calls == 3) Db->Execute("DROP TRIGGER rca_refuse");
      });
      EXPECT_EQ(RcaApply(T.get()), C.Result);
      EXPECT_EQ(Calls, C.Calls);
      const String File = C.File;
      EXPECT_EQ(RcaFile(), File == "all" ? "Anna,Cid,Dan" : File == "none" ? "Ann,Bob,Cid" : RcaWithout[Kind]);
      EXPECT_EQ(T->UpdatesPending(), File == "none" || C.Action == uaSkip);
      EXPECT_FALSE(Db->InTransaction());
      T.reset();
      Db->Execute("DROP TRIGGER IF EXISTS rca_refuse");
    }
  }
}

// A handler answering retry is asked again each time, for as long as it
// answers so: no attempt is lost, none is added and nothing piles up.
TEST_F(ReviewCachedActionsTest, ARetryAnsweredManyTimesIsANewCallEachTime) {
  auto T = RcaThreeChanges();
  int Calls[3] = {0, 0, 0};
  T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet* DS, TUpdateKind K, TUpdateAction& A) {
    if (++Calls[K] < 20000) {
      A = uaRetry;
      return;
    }
    auto* B = static_cast<TBDEDataSet*>(DS);
    String OldId = VarToStr(B->ApplyingValue("Id", true));
    if (K == ukModify) Db->Execute("UPDATE people SET Name = 'Anna' WHERE Id = " + OldId);
    if (K == ukInsert) Db->Execute("INSERT INTO people (Id, Name) VALUES (4, 'Dan')");
    if (K == ukDelete) Db->Execute("DELETE FROM people WHERE Id = " + OldId);
    A = uaApplied;
  });
  EXPECT_EQ(RcaApply(T.get()), "ok");
  EXPECT_EQ(Calls[ukModify], 20000);
  EXPECT_EQ(Calls[ukInsert], 20000);
  EXPECT_EQ(Calls[ukDelete], 20000);
  EXPECT_EQ(RcaFile(), "Anna,Cid,Dan");
}

// A handler may not end the transaction the apply writes in: its commit
// or rollback is refused, so the changes are written all together or not
// at all (never some outside any transaction while all stay pending).
TEST_F(ReviewCachedActionsTest, AHandlerCannotEndTheTransactionOfTheApply) {
  for (bool Commit : {true, false}) {
    for (bool UserTransaction : {false, true}) {
      SCOPED_TRACE(std::string(Commit ? "commit" : "rollback") + (UserTransaction ? " in the user's transaction" : ""));
      auto T = RcaThreeChanges();
      int Refused = 0;
      TDatabase* D = Db.get();
      T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet* DS, TUpdateKind K, TUpdateAction& A) {
        auto* B = static_cast<TBDEDataSet*>(DS);
        String OldId = VarToStr(B->ApplyingValue("Id", true));
        if (K == ukModify) D->Execute("UPDATE people SET Name = 'Anna' WHERE Id = " + OldId);
        if (K == ukInsert) D->Execute("INSERT INTO people (Id, Name) VALUES (4, 'Dan')");
        if (K == ukDelete) D->Execute("DELETE FROM people WHERE Id = " + OldId);
        A = uaApplied;
        try {
          if (Commit) D->Commit();
          else D->Rollback();
        } catch (EDatabaseError&) {
          ++Refused;
        }
      });
      if (UserTransaction) Db->StartTransaction();
      EXPECT_EQ(RcaApply(T.get()), "ok");
      EXPECT_EQ(Refused, 3);
      EXPECT_EQ(Db->InTransaction(), UserTransaction);
      if (UserTransaction) {
        EXPECT_EQ(RcaFile(), "Ann,Bob,Cid");  // nothing committed behind the user's back
        Db->Commit();
      }
      EXPECT_EQ(RcaFile(), "Anna,Cid,Dan");
      EXPECT_FALSE(T->UpdatesPending());
      T.reset();
    }
  }
}

// Inside a transaction of the user's own, a failed apply takes back what it
// wrote and leaves the user's own work: committing then writes no half of
// the changes that are still pending.
TEST_F(ReviewCachedActionsTest, AFailedApplyInTheUsersTransactionTakesBackOnlyItsOwnWrites) {
  auto T = RcaThreeChanges();
  Db->Execute("CREATE TABLE rca_log (What VARCHAR(20))");
  RcaRefuse(ukInsert);  // the last change fails, after the edit and the delete
  Db->StartTransaction();
  Db->Execute("INSERT INTO rca_log VALUES ('mine')");
  EXPECT_EQ(RcaApply(T.get()), "error");
  EXPECT_TRUE(Db->InTransaction());
  EXPECT_TRUE(T->UpdatesPending());
  EXPECT_EQ(Names(T.get()), "Anna,Cid,Dan");
  Db->Commit();
  EXPECT_EQ(RcaFile(), "Ann,Bob,Cid");
  EXPECT_EQ(Raw("SELECT group_concat(What) FROM rca_log"), "mine");
  // Applied again once the file takes the insert: every change, once.
  Db->Execute("DROP TRIGGER rca_refuse");
  Db->StartTransaction();
  EXPECT_EQ(RcaApply(T.get()), "ok");
  Db->Commit();
  EXPECT_EQ(RcaFile(), "Anna,Cid,Dan");
  EXPECT_FALSE(T->UpdatesPending());
}

}  // namespace engtest
