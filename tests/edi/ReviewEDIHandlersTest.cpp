// Profile datasets freed under the profiler and the buffer while they run,
// and handlers that free the component that called them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "KxEDIDBBuffering.h"
#include "KxEDIModel.h"
#include "db/DBTables.h"

using namespace vcl;
using namespace kx;

namespace {

// Three profile tables in a database folder of their own; any of them may
// be freed by a test, which then clears its pointer.
class ReviewEDIHandlers : public ::testing::Test {
 protected:
  // Tests also call this themselves, after TearDown, to get fresh tables in mid-test. Each call
  // takes a new folder and a new database name, so nothing carries over.
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-review-edi-XXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = Tmpl;
    static int Counter = 0;
    Db = std::make_unique<TDatabase>(nullptr);
    Db->SetDatabaseName("ReviewEdi" + std::to_string(++Counter));
    Db->SetDirectory(Dir);
    Db->Open();
    Sets[0] = Make("elements", {{"SegmentId", ftString}, {"ElementId", ftString}, {"ElementCount", ftInteger},
                                {"ElementType", ftString}, {"MaximumLength", ftInteger}});
    Sets[1] = Make("segments", {{"SegmentId", ftString}, {"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
    Sets[2] = Make("loops", {{"OwnerLoopId", ftString}, {"ParentLoopId", ftString}});
  }
  // Copes with tables a test has already freed, because deleting a null pointer does nothing. The
  // tables still go before the database and the folder last.
  void TearDown() override {
    for (TTable*& T : Sets) Free(T);
    Db.reset();
    std::filesystem::remove_all(Dir);
  }
  // The caller owns the returned table; here that is the slot in Sets.
  TTable* Make(const String& Name, std::initializer_list<std::pair<const char*, TFieldType>> Fields) {
    auto* T = new TTable(nullptr);
    T->SetDatabaseName(Db->DatabaseName());
    T->SetTableName(Name);
    for (const auto& [F, Type] : Fields) T->FieldDefs()->Add(F, Type, Type == ftString ? 40 : 0);
    T->CreateTable();
    T->Open();
    return T;
  }
  // Takes the slot by reference so that it is cleared along with the delete; a stale pointer would
  // be deleted again in TearDown.
  static void Free(TTable*& T) {
    delete T;
    T = nullptr;
  }
  template <class T>
  void Attach(T* P) {
    P->SetElementProfiles(Sets[0]);
    P->SetSegmentProfiles(Sets[1]);
    P->SetLoopProfiles(Sets[2]);
  }
  // Several segments and a second transaction set, so that work is left to do whichever event a
  // handler strikes in first.
  static std::unique_ptr<TEDIFileSpec> Spec() {
    auto S = std::make_unique<TEDIFileSpec>();
    TEDITransactionSetSpec& Set = S->AddInterchange().AddFunctionalGroup().AddTransactionSet("850");
    Set.AddSegment("BEG").AddElement("BEG01", "ID", 2).AddElement("BEG05", "DT", 8);
    Set.AddSegment("N1", "N1").AddElement("N101", "ID", 3);
    Set.AddSegment("N3", "N3", "N1").AddElement("N301", "R", 10);
    TEDITransactionSetSpec& Other = S->AddInterchange().AddFunctionalGroup().AddTransactionSet("810");
    Other.AddSegment("IT1", "IT1").AddElement("IT101", "AN", 5);
    return S;
  }
  // Fills the tables through a local profiler, which is gone before a buffer uses them.
  void Profile() {
    TKxEDIDBSpecProfiler P(nullptr);
    Attach(&P);
    auto S = Spec();
    P.BuildProfile(S.get());
  }
  std::filesystem::path Dir;
  std::unique_ptr<TDatabase> Db;
  // 0 is elements, 1 segments, 2 loops; a slot is null once its table has been freed.
  TTable* Sets[3] = {};
};

// Six runs: each of the three datasets is freed once after a segment and once after a set.
TEST_F(ReviewEDIHandlers, ADatasetFreedWhileProfilingStopsTheRunClearly) {
  for (int Which = 0; Which < 3; ++Which)
    for (bool AfterSet : {false, true}) {
      SCOPED_TRACE(testing::Message() << "dataset " << Which << (AfterSet ? " after a set" : " after a segment"));
      // The previous pass has deleted one of the tables, so every pass starts from a new set.
      TearDown();
      SetUp();
      TKxEDIDBSpecProfiler P(nullptr);
      Attach(&P);
      auto Gone = [&, Which](TObject*) {
        // The event may fire again before the run stops; the cleared slot turns a second call into
        // a no-op.
        if (Sets[Which]) Free(Sets[Which]);
      };
      if (AfterSet)
        P.OnAfterProfiledTransactionSet = [&](TObject* S, TObject*) { Gone(S); };
      else
        P.OnAfterProfiledSegment = [&](TObject* S, TObject*) { Gone(S); };
      auto S = Spec();
      EXPECT_THROW(P.BuildProfile(S.get()), EKxEDIError);
    }
}

// Unlike a lost dataset, a freed profiler raises nothing: BuildProfile has to return quietly
// without touching its members again.
TEST_F(ReviewEDIHandlers, AProfilerFreedByItsHandlerStopsProfiling) {
  for (bool AfterSet : {false, true}) {
    SCOPED_TRACE(AfterSet ? "after a set" : "after a segment");
    auto* P = new TKxEDIDBSpecProfiler(nullptr);
    Attach(P);
    int Calls = 0;
    if (AfterSet)
      P->OnAfterProfiledTransactionSet = [&](TObject*, TObject*) {
        // Counted before the delete, since the handler is stored in the component and may be
        // destroyed with it.
        ++Calls;
        delete P;
      };
    else
      P->OnAfterProfiledSegment = [&](TObject*, TObject*) {
        ++Calls;
        delete P;
      };
    auto S = Spec();
    P->BuildProfile(S.get());
    // A single call, although more segments and another set were still to come.
    EXPECT_EQ(Calls, 1);
  }
}

TEST_F(ReviewEDIHandlers, ABufferWhoseElementDatasetIsFreedByAHandlerStopsClearly) {
  Profile();
  struct Case {
    const char* What;
    // Installs the given action on one event of the buffer. The handlers copy the action, so it
    // outlives the call to Hook.
    std::function<void(TKxEDIDBBuffer&, std::function<void()>)> Hook;
  } Cases[] = {
      {"OnCreateTable",
       [](TKxEDIDBBuffer& B, std::function<void()> F) {
         B.OnCreateTable = [F](TObject*, TKxEDIFieldDefs*, const String&) { F(); };
       }},
      {"OnTableExists",
       [](TKxEDIDBBuffer& B, std::function<void()> F) {
         B.OnTableExists = [F](TObject*, const String&, bool&) { F(); };
       }},
      {"OnBeforeApplyElementFilter",
       [](TKxEDIDBBuffer& B, std::function<void()> F) {
         B.OnBeforeApplyElementFilter = [F](TObject*, TDataSet*, const String&, bool&) { F(); };
       }},
      {"OnResolveFieldDefType",
       [](TKxEDIDBBuffer& B, std::function<void()> F) {
         B.OnResolveFieldDefType = [F](TObject*, TKxEDIFieldDef*) { F(); };
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TearDown();
    SetUp();
    // The new tables are empty, and without profile records the buffer would have no tables or
    // fields to raise events for.
    Profile();
    TKxEDIDBBuffer B(nullptr);
    Attach(&B);
    C.Hook(B, [this] {
      if (Sets[0]) Free(Sets[0]);
    });
    EXPECT_THROW(B.SyncProfilesWithBuffer(), EKxEDIError);
    // Only the elements table was freed; the segments table has to be closed despite the error.
    EXPECT_FALSE(Sets[1]->Active());
  }
}

// The handlers free the buffer and leave the tables alone, so one profile serves all seven cases.
TEST_F(ReviewEDIHandlers, ABufferFreedByItsHandlerStopsTheLayout) {
  Profile();
  struct Case {
    const char* What;
    // Takes the test's own variables by reference. The handlers capture them the same way, which
    // stays valid after Hook returns because both live until the end of the pass.
    std::function<void(TKxEDIDBBuffer*&, int&)> Hook;
  } Cases[] = {
      {"OnAfterOpenDataSets",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnAfterOpenDataSets = [&B, &N](TObject*) {
           ++N;
           delete B;
         };
       }},
      {"OnTableExists",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnTableExists = [&B, &N](TObject*, const String&, bool&) {
           ++N;
           delete B;
         };
       }},
      {"OnCreateTable",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnCreateTable = [&B, &N](TObject*, TKxEDIFieldDefs*, const String&) {
           ++N;
           delete B;
         };
       }},
      {"OnAlterTable",
       [](TKxEDIDBBuffer*& B, int& N) {
         // OnAlterTable is only reached for tables reported as existing, so this case has to claim
         // that they all exist.
         B->OnTableExists = [](TObject*, const String&, bool& E) { E = true; };
         B->OnAlterTable = [&B, &N](TObject*, TKxEDIFieldDefs*, const String&) {
           ++N;
           delete B;
         };
       }},
      {"OnBeforeApplyElementFilter",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnBeforeApplyElementFilter = [&B, &N](TObject*, TDataSet*, const String&, bool&) {
           ++N;
           delete B;
         };
       }},
      {"OnResolveFieldDefType",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnResolveFieldDefType = [&B, &N](TObject*, TKxEDIFieldDef*) {
           ++N;
           delete B;
         };
       }},
      {"OnBeforeCloseDataSets",
       [](TKxEDIDBBuffer*& B, int& N) {
         B->OnBeforeCloseDataSets = [&B, &N](TObject*) {
           ++N;
           delete B;
         };
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    // On the heap and without a delete here, because the handler is the one that frees it.
    auto* B = new TKxEDIDBBuffer(nullptr);
    Attach(B);
    int Calls = 0;
    C.Hook(B, Calls);
    B->SyncProfilesWithBuffer();
    // Also proves that the event was raised at all; without it the buffer would not have been
    // freed.
    EXPECT_EQ(Calls, 1);
  }
}

}  // namespace
