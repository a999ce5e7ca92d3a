// The handlers ApplyUpdates calls (OnUpdateRecord, OnUpdateError, an update
// object) turning on the dataset being applied: changing its pending list
// is refused, closing or freeing it stops the apply with an error and
// writes nothing, and the walk over the changes never goes astray (the
// address sanitizer reports any use of a dropped row).
#include "EngineFixture.h"

#include "vcl/ComponentWatch.h"

namespace engtest {

// Where the handler under test runs.
enum TAurSite { aurOnUpdateRecord, aurOnUpdateError, aurUpdateObject };

// What the handler does to the dataset being applied.
enum TAurAction {
  aurPost,
  aurEdit,
  aurDelete,
  aurAppend,
  aurCancel,
  aurRevert,
  aurCachedOff,
  aurEmptyTable,
  aurRefresh,
  aurApplyAgain,
  aurCancelUpdates,
  aurCommitUpdates,
  aurClose,
  aurReopen,
  aurFree,
  aurFreeThenFail,
  aurFreeDatabase,
};

// Writes the change being applied with SQL of its own, the way a handler
// that applies a change itself does.
void AurWriteApplying(TDatabase* Db, TBDEDataSet* T, TUpdateKind Kind) {
  auto New = [&](const char* F) { return VarToStr(T->ApplyingValue(F, false)); };
  String OldId = VarToStr(T->ApplyingValue("Id", true));
  switch (Kind) {
    case ukModify: Db->Execute("UPDATE people SET Name = '" + New("Name") + "' WHERE Id = " + OldId); break;
    case ukInsert: Db->Execute("INSERT INTO people (Id, Name) VALUES (" + New("Id") + ", '" + New("Name") + "')"); break;
    case ukDelete: Db->Execute("DELETE FROM people WHERE Id = " + OldId); break;
  }
}

using AurUpdateObject = TCallingUpdateObject;

using TAurCase = std::tuple<TAurSite, TAurAction>;

class ApplyUpdatesReentryTest : public EngineTest, public ::testing::WithParamInterface<TAurCase> {};

TEST_P(ApplyUpdatesReentryTest, AHandlerTurningOnTheDataSetLeavesTheApplySound) {
  const auto [Site, Action] = GetParam();
  TTable* T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Rome"}}).release();
  vcl::TComponentWatch Watch(T);
  AurUpdateObject Updater(nullptr);
  CacheOneChangeOfEachKind(T, 4, "Dan");

  int Calls = 0, Refused = 0;
  const bool Away = Action >= aurClose;  // the action takes the dataset being applied away
  String Seen;  // the kind and new name of each change as the handlers saw it
  // The action, on the first change only; a refusal is counted.
  auto Act = [&] {
    if (Calls++ != 0) return;
    try {
      switch (Action) {
        case aurPost:
          T->Edit();
          T->FieldByName("Name")->SetAsString("Zed");
          T->Post();
          break;
        case aurEdit: T->Edit(); break;
        case aurDelete: T->Delete(); break;
        case aurAppend: T->Append(); break;
        case aurCancel: T->Cancel(); break;
        case aurRevert: T->RevertRecord(); break;
        case aurCachedOff: T->SetCachedUpdates(false); break;
        case aurEmptyTable: T->EmptyTable(); break;
        case aurRefresh: T->Refresh(); break;
        case aurApplyAgain: T->ApplyUpdates(); break;
        case aurCancelUpdates: T->CancelUpdates(); break;
        case aurCommitUpdates: T->CommitUpdates(); break;
        case aurClose: T->Close(); break;
        case aurReopen:
          T->Close();
          T->Open();
          break;
        case aurFree:
        case aurFreeThenFail: delete T; break;
        case aurFreeDatabase: Db.reset(); break;
      }
    } catch (EDatabaseError&) {
      ++Refused;
    }
    if (Action == aurFreeThenFail) DatabaseError("The handler failed");
  };
  // Applies the change unless the action took the dataset away.
  auto Write = [&](TUpdateKind Kind) {
    if (Away) return;
    Seen += String(Kind == ukModify ? "M" : Kind == ukInsert ? "I" : "D") + ":" +
            VarToStr(T->ApplyingValue("Name", false)) + ";";
    AurWriteApplying(Db.get(), T, Kind);
  };
  switch (Site) {
    case aurOnUpdateRecord:
      // The handler's own captures go with the dataset it frees: it reads
      // what it needs into locals first.
      T->OnUpdateRecord = TUpdateRecordEvent([&](TDataSet*, TUpdateKind Kind, TUpdateAction& A) {
        auto* W = &Write;
        Act();
        (*W)(Kind);
        A = uaApplied;
      });
      break;
    case aurOnUpdateError:
      // Every change fails first; the error handler writes it and says so.
      T->OnUpdateRecord = TUpdateRecordEvent([](TDataSet* D, TUpdateKind, TUpdateAction&) {
        DatabaseError("refused by the server", D);
      });
      T->OnUpdateError = TUpdateErrorEvent([&](TDataSet*, EDatabaseError*, TUpdateKind Kind, TUpdateAction& A) {
        auto* W = &Write;
        Act();
        (*W)(Kind);
        A = uaApplied;
      });
      break;
    case aurUpdateObject:
      Updater.OnApply = [&](TUpdateKind Kind) {
        Act();
        Write(Kind);
      };
      T->SetUpdateObject(&Updater);
      break;
  }

  const String Before = "Ann,Bob,Cid";
  const String Applied = "Anna,Cid,Dan";
  const String File = "SELECT group_concat(Name) FROM (SELECT Name FROM people ORDER BY Id)";
  if (Away) {
    // The dataset went away with its pending changes: nothing is written
    // and the apply says so.
    EXPECT_THROW(T->ApplyUpdates(), EDatabaseError);
    if (!Db) Db = OpenDb("EngReentry" + std::to_string(Counter()), Dir);
    EXPECT_EQ(Raw(File), Before);
    EXPECT_FALSE(Db->InTransaction());
    EXPECT_EQ(Watch.Gone(), Action == aurFree || Action == aurFreeThenFail);
    if (!Watch.Gone()) {
      EXPECT_EQ(T->Active(), Action == aurReopen);
      EXPECT_FALSE(T->UpdatesPending());
      T->SetUpdateObject(nullptr);
      delete T;
    }
    return;
  }
  T->ApplyUpdates();
  const bool Harmless = Action == aurCancel;  // nothing to cancel in browse mode
  EXPECT_EQ(Refused, Harmless ? 0 : 1);
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(Seen, "M:Anna;D:;I:Dan;");
  EXPECT_EQ(Raw(File), Applied);
  EXPECT_FALSE(T->UpdatesPending());
  EXPECT_EQ(T->State(), dsBrowse);
  EXPECT_EQ(Names(T), "Anna,Cid,Dan");
  T->SetUpdateObject(nullptr);
  delete T;
}

std::string AurName(const ::testing::TestParamInfo<TAurCase>& I) {
  static const char* const Sites[] = {"OnUpdateRecord", "OnUpdateError", "UpdateObject"};
  static const char* const Actions[] = {"Post",      "Edit",         "Delete",        "Append",        "Cancel",
                                        "Revert",    "CachedOff",    "EmptyTable",    "Refresh",       "ApplyAgain",
                                        "CancelUpdates", "CommitUpdates", "Close", "Reopen", "Free", "FreeThenFail", "FreeDatabase"};
  return std::string(Sites[std::get<0>(I.param)]) + "_" + Actions[std::get<1>(I.param)];
}

INSTANTIATE_TEST_SUITE_P(
    Handlers, ApplyUpdatesReentryTest,
    ::testing::Combine(::testing::Values(aurOnUpdateRecord, aurOnUpdateError, aurUpdateObject),
                       ::testing::Values(aurPost, aurEdit, aurDelete, aurAppend, aurCancel, aurRevert, aurCachedOff,
                                         aurEmptyTable, aurRefresh, aurApplyAgain, aurCancelUpdates,
                                         aurCommitUpdates, aurClose, aurReopen, aurFree, aurFreeThenFail, aurFreeDatabase)),
    AurName);

}  // namespace engtest
