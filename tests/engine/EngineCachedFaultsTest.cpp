// Cached updates whose handlers skip a change (it stays pending, neither
// applied nor dropped), say they applied it themselves from the error
// handler, or meet errors that are not database errors; checked on the
// file through a second connection.
#include "EngineFixture.h"

namespace engtest {

class CachedFaultsTest : public EngineTest {
 protected:
  // Ann edited to Anna, Bob deleted, Dan appended: one change of each kind.
  std::unique_ptr<TTable> EcfThreeChanges() {
    auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}});
    CacheOneChangeOfEachKind(T.get(), 4, "Dan");
    return T;
  }
  String EcfFile() { return Raw("SELECT group_concat(Id || ':' || Name) FROM (SELECT Id, Name FROM people ORDER BY Id)"); }
  // A trigger that refuses every change of Kind to people.
  void EcfRefuse(TUpdateKind Kind) { RefuseChangesOfKind(Kind, "ecf_refuse"); }
  // The update status of the record of Id (usDeleted: not shown).
  static TUpdateStatus EcfStatusOf(TTable* T, int Id) {
    return T->FindKey({Id}) ? T->UpdateStatus() : usDeleted;
  }
};

const char* const EcfKindNames[] = {"modify", "insert", "delete"};
// The file with the change of each kind left out and the two others written.
const char* const EcfWithout[] = {"1:Ann,3:Cid,4:Dan", "1:Anna,3:Cid", "1:Anna,2:Bob,3:Cid,4:Dan"};
const TUpdateStatus EcfStatusOfKind[] = {usModified, usInserted, usDeleted};
const int EcfIdOfKind[] = {1, 4, 2};

// A skipped change, from either handler, stays pending with its record as
// the user left it, while the others are written and committed; applying
// again writes it, once, along with a new edit of a record applied before.
TEST_F(CachedFaultsTest, ASkippedChangeStaysPendingAndIsAppliedLater) {
  for (bool FromErrorHandler : {false, true}) {
    for (TUpdateKind Kind : {ukModify, ukInsert, ukDelete}) {
      SCOPED_TRACE(std::string(EcfKindNames[Kind]) + (FromErrorHandler ? " skipped on error" : " skipped"));
      auto T = EcfThreeChanges();
      if (FromErrorHandler) {
        EcfRefuse(Kind);
        T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError*, TUpdateKind K, TUpdateAction& A) {
          EXPECT_EQ(K, Kind);
          A = uaSkip;
        });
      } else {
        // The record handler writes the two others itself.
        T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet* DS, TUpdateKind K, TUpdateAction& A) {
          if (K == Kind) {
            A = uaSkip;
            return;
          }
          auto* B = static_cast<TBDEDataSet*>(DS);
          String OldId = VarToStr(B->ApplyingValue("Id", true));
          String New = VarToStr(B->ApplyingValue("Name", false));
          if (K == ukModify) Db->Execute("UPDATE people SET Name = '" + New + "' WHERE Id = " + OldId);
          if (K == ukInsert) Db->Execute("INSERT INTO people (Id, Name) VALUES (4, '" + New + "')");
          if (K == ukDelete) Db->Execute("DELETE FROM people WHERE Id = " + OldId);
          A = uaApplied;
        });
      }
      T->ApplyUpdates();
      EXPECT_FALSE(Db->InTransaction());
      EXPECT_EQ(EcfFile(), EcfWithout[Kind]);
      EXPECT_TRUE(T->UpdatesPending());
      // The dataset still shows every change; only the skipped one is pending.
      EXPECT_EQ(Names(T.get()), "Anna,Cid,Dan");
      for (TUpdateKind Other : {ukModify, ukInsert, ukDelete}) {
        TUpdateStatus Expected = Other == Kind ? EcfStatusOfKind[Other]
                                 : Other == ukDelete ? usDeleted  // gone from the file and the rows
                                                     : usUnmodified;
        EXPECT_EQ(EcfStatusOf(T.get(), EcfIdOfKind[Other]), Expected) << EcfKindNames[Other];
      }
      // A new edit of a record written by the apply (Cid when Anna is the
      // skipped one), then everything applied the default way.
      T->FindKey({Kind == ukModify ? 3 : 1});
      T->Edit();
      T->FieldByName("Town")->SetAsString("Bergen");
      T->Post();
      T->OnUpdateRecord = nullptr;
      T->OnUpdateError = nullptr;
      Db->Execute("DROP TRIGGER IF EXISTS ecf_refuse");
      T->ApplyUpdates();
      EXPECT_FALSE(T->UpdatesPending());
      EXPECT_EQ(EcfFile(), "1:Anna,3:Cid,4:Dan");
      EXPECT_EQ(Raw("SELECT count(*) FROM people WHERE Town = 'Bergen'"), "1");
      EXPECT_EQ(Names(T.get()), "Anna,Cid,Dan");
      T.reset();
      Db->Execute("DROP TABLE people");
    }
  }
}

// A skipped change can still be cancelled: the rows then show the file.
TEST_F(CachedFaultsTest, ASkippedChangeCanBeCancelledAfterTheApply) {
  auto T = EcfThreeChanges();
  T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet*, TUpdateKind K, TUpdateAction& A) {
    A = K == ukInsert ? uaSkip : uaApplied;  // the others "written" elsewhere: nothing in the file
  });
  T->ApplyUpdates();
  EXPECT_TRUE(T->UpdatesPending());
  EXPECT_EQ(EcfStatusOf(T.get(), 4), usInserted);
  T->CancelUpdates();
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(Names(T.get()), "Ann,Bob,Cid");
  EXPECT_EQ(EcfFile(), "1:Ann,2:Bob,3:Cid");
}

// The error handler answering uaApplied says it wrote the change itself:
// the apply goes on, raises nothing and the change is no longer pending.
TEST_F(CachedFaultsTest, AppliedFromTheErrorHandlerCountsAsApplied) {
  for (TUpdateKind Kind : {ukModify, ukInsert, ukDelete}) {
    SCOPED_TRACE(EcfKindNames[Kind]);
    auto T = EcfThreeChanges();
    EcfRefuse(Kind);
    int Calls = 0;
    T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError* E, TUpdateKind K, TUpdateAction& A) {
      ++Calls;
      EXPECT_EQ(K, Kind);
      EXPECT_NE(E->Message().find("refused by the file"), String::npos);
      A = uaApplied;
    });
    EXPECT_NO_THROW(T->ApplyUpdates());
    EXPECT_EQ(Calls, 1);
    EXPECT_EQ(EcfFile(), EcfWithout[Kind]);
    EXPECT_FALSE(T->UpdatesPending());
    EXPECT_FALSE(Db->InTransaction());
    T.reset();
    Db->Execute("DROP TABLE people");
  }
}

// An update object standing for one whose own statements raise what they
// raise.
using EcfUpdateObject = TCallingUpdateObject;

// Errors that are not database errors, raised while the modify is applied
// (the other two changes go the default way), reach the error handler as
// the engine's error with their message; its answer holds, and failing
// raises the original exception.
TEST_F(CachedFaultsTest, ErrorsThatAreNotDatabaseErrorsGoToTheErrorHandler) {
  enum TSource { srcConvert, srcAbort, srcUpdateObject };
  const char* const SourceNames[] = {"conversion in OnUpdateRecord", "EAbort from OnUpdateRecord",
                                     "exception of the update object"};
  struct TCase {
    TUpdateAction Answer;
    const char* Result;  // "ok" or "abort"; a failure raises the original exception
    const char* File;
    bool Pending;
  };
  const TCase Cases[] = {
      {uaSkip, "ok", EcfWithout[ukModify], true},
      {uaApplied, "ok", EcfWithout[ukModify], false},
      {uaRetry, "ok", "1:Anna,3:Cid,4:Dan", false},  // the second attempt works
      {uaAbort, "abort", "1:Ann,2:Bob,3:Cid", true},
      {uaFail, "", "1:Ann,2:Bob,3:Cid", true},
  };
  for (TSource Source : {srcConvert, srcAbort, srcUpdateObject}) {
    for (const TCase& C : Cases) {
      SCOPED_TRACE(std::string(SourceNames[Source]) + ", answer " + std::to_string(int(C.Answer)));
      auto T = EcfThreeChanges();
      EcfUpdateObject Updater(nullptr);
      int Attempts = 0;  // of the modify
      auto Default = [&](TDataSet* DS, TUpdateKind K) {
        auto* B = static_cast<TBDEDataSet*>(DS);
        String OldId = VarToStr(B->ApplyingValue("Id", true));
        String New = VarToStr(B->ApplyingValue("Name", false));
        if (K == ukModify) Db->Execute("UPDATE people SET Name = '" + New + "' WHERE Id = " + OldId);
        if (K == ukInsert) Db->Execute("INSERT INTO people (Id, Name) VALUES (4, '" + New + "')");
        if (K == ukDelete) Db->Execute("DELETE FROM people WHERE Id = " + OldId);
      };
      String Expected;  // the message the handler must see
      auto Raise = [&] {
        switch (Source) {
          case srcConvert: StrToInt("twelve"); break;
          case srcAbort: Abort(); break;
          case srcUpdateObject: throw Exception("the statement's own failure");
        }
      };
      try {
        Raise();
      } catch (Exception& E) {
        Expected = E.Message();
      }
      if (Source == srcUpdateObject) {
        Updater.OnApply = [&](TUpdateKind K) {
          if (K == ukModify && ++Attempts == 1) Raise();
          Default(T.get(), K);
        };
        T->SetUpdateObject(&Updater);
      } else {
        T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet* DS, TUpdateKind K, TUpdateAction& A) {
          if (K == ukModify && ++Attempts == 1) Raise();
          Default(DS, K);
          A = uaApplied;
        });
      }
      int Calls = 0;
      T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError* E, TUpdateKind K, TUpdateAction& A) {
        ++Calls;
        EXPECT_EQ(K, ukModify);
        auto* Engine = dynamic_cast<EDBEngineError*>(E);
        ASSERT_NE(Engine, nullptr);
        EXPECT_EQ(E->Message(), Expected);
        EXPECT_EQ(Engine->Errors(0)->ErrorCode(), EngGeneralSQL);
        A = C.Answer;
      });
      String Result = "ok";
      try {
        T->ApplyUpdates();
      } catch (EAbort&) {
        Result = "abort";
      } catch (EConvertError&) {
        Result = "convert";
      } catch (EDatabaseError&) {
        Result = "database error";
      } catch (Exception& E) {
        Result = E.Message() == Expected ? "plain" : "other";
      }
      // Failing raises the original exception, of its own class.
      const char* const Original[] = {"convert", "abort", "plain"};
      EXPECT_EQ(Result, C.Answer == uaFail ? Original[Source] : C.Result);
      EXPECT_EQ(Calls, 1);
      EXPECT_EQ(EcfFile(), C.File);
      EXPECT_EQ(T->UpdatesPending(), C.Pending);
      EXPECT_FALSE(Db->InTransaction());
      T->SetUpdateObject(nullptr);
      T.reset();
      Db->Execute("DROP TABLE people");
    }
  }
}

// The record handler's own uaAbort stops the apply at once, without the
// error handler.
TEST_F(CachedFaultsTest, TheRecordHandlersAbortSkipsTheErrorHandler) {
  auto T = EcfThreeChanges();
  int Calls = 0;
  T->OnUpdateRecord = TUpdateRecordEvent([](TDataSet*, TUpdateKind, TUpdateAction& A) { A = uaAbort; });
  T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError*, TUpdateKind, TUpdateAction& A) {
    ++Calls;
    A = uaSkip;
  });
  EXPECT_THROW(T->ApplyUpdates(), EAbort);
  EXPECT_EQ(Calls, 0);
  EXPECT_TRUE(T->UpdatesPending());
  EXPECT_EQ(EcfFile(), "1:Ann,2:Bob,3:Cid");
}

}  // namespace engtest
