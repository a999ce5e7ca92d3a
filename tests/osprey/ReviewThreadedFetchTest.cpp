// Threads on the components: two statements fetching rows and reading their
// blobs at once on one connection and on two, and a connection closed or a
// transaction ended by another thread while a statement fetches and reads.
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

// Ends the test program when its scope is not left within a minute: two
// threads waiting for each other's lock would otherwise hang the run.
class ReviewDeadlockWatch {
 public:
  ReviewDeadlockWatch()
      : FWatch([this] {
          std::unique_lock<std::mutex> L(FMutex);
          if (!FWake.wait_for(L, std::chrono::seconds(60), [this] { return FDone; })) {
            std::fprintf(stderr, "threads still waiting for each other after a minute\n");
            std::abort();
          }
        }) {}
  ~ReviewDeadlockWatch() {
    {
      std::lock_guard<std::mutex> L(FMutex);
      FDone = true;
    }
    FWake.notify_all();
    FWatch.join();
  }

 private:
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FDone = false;
  std::thread FWatch;
};

class ReviewThreadedFetch : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    D = MakeDatabase("threads");
    Exec(D, "CREATE TABLE TNOTES (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE TEXT)");
    Exec(D,
         "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 400) DO BEGIN "
         "INSERT INTO TNOTES VALUES (:I, 'note ' || :I || LPAD('', MOD(:I * 37, 300), 'xyz')); I = I + 1; END END");
  }
  TKxOspreyTransaction* NewTransaction(TKxOspreyDataBase* On) {
    auto* T = new TKxOspreyTransaction(Host.get());
    T->SetDataBase(On);
    return T;
  }
  TKxOspreyQuery* NewQuery(TKxOspreyTransaction* On) {
    auto* Q = new TKxOspreyQuery(Host.get());
    Q->SetTransaction(On);
    Q->GetSQL()->SetText("SELECT ID, NOTE FROM TNOTES ORDER BY ID");
    return Q;
  }
  // Reads every row and its note; the total length of the notes, or -1 when
  // a note does not match its row. Each row is read under the statement's
  // lock, as a program whose other thread may end the transaction must: the
  // row's values live in the statement's result, which the end frees.
  static Int64 ReadAll(TKxOspreyQuery* Q, std::atomic<int>* Rows = nullptr) {
    Int64 Total = 0;
    Q->Open();
    for (;; Q->Next()) {
      TKxOspreyGuard G(Q);
      if (Q->GetEof()) break;
      String Note;
      Q->ReadBlob(1, Note);
      const Integer Id = Q->GetFields()->GetAsInteger(0);
      if (Note.rfind("note " + IntToStr(Id), 0) != 0 || Note.size() != 5 + IntToStr(Id).size() + size_t(Id * 37 % 300))
        return -1;
      Total += Int64(Note.size());
      if (Rows) ++*Rows;
    }
    return Total;
  }
  static Int64 Expected() {
    Int64 T = 0;
    for (int i = 0; i < 400; ++i) T += 5 + Int64(IntToStr(i).size()) + i * 37 % 300;
    return T;
  }

  TKxOspreyDataBase* D = nullptr;
};

TEST_F(ReviewThreadedFetch, TwoStatementsReadAtOnceOnOneAndOnTwoConnections) {
  auto* Other = new TKxOspreyDataBase(Host.get());
  Other->SetDatabaseName(D->GetDatabaseName());
  Other->SetUserName("SYSDBA");
  ReviewDeadlockWatch Watch;
  for (bool TwoConnections : {false, true}) {
    SCOPED_TRACE(TwoConnections);
    TKxOspreyTransaction* T1 = NewTransaction(D);
    TKxOspreyTransaction* T2 = TwoConnections ? NewTransaction(Other) : T1;
    TKxOspreyQuery* A = NewQuery(T1);
    TKxOspreyQuery* B = NewQuery(T2);
    T1->StartTransaction();
    if (T2 != T1) T2->StartTransaction();
    Int64 GotA = 0, GotB = 0;
    std::thread Th([&] { GotB = ReadAll(B); });
    GotA = ReadAll(A);
    Th.join();
    EXPECT_EQ(GotA, Expected());
    EXPECT_EQ(GotB, Expected());
    T1->Commit();
    if (T2 != T1) T2->Commit();
  }
}

// Another thread ends the statement's transaction, or closes its
// connection, while the statement fetches and reads blobs: the reading
// thread stops with an exception or sees the closed statement's end, every
// note it read matching its row, and neither thread waits for the other
// for ever.
TEST_F(ReviewThreadedFetch, TransactionEndedOrConnectionClosedMidRead) {
  ReviewDeadlockWatch Watch;
  for (int How = 0; How < 3; ++How) {
    SCOPED_TRACE(How);
    D->SetConnected(true);
    TKxOspreyTransaction* T = NewTransaction(D);
    TKxOspreyQuery* Q = NewQuery(T);
    T->StartTransaction();
    std::atomic<int> Rows{0};
    std::atomic<bool> Done{false};
    Int64 Got = 0;
    bool Raised = false;
    std::thread Reader([&] {
      try {
        Got = ReadAll(Q, &Rows);
      } catch (const Exception&) {
        Raised = true;
      }
      Done = true;
    });
    while (Rows < 20 && !Done) std::this_thread::yield();
    try {
      if (How == 0) T->Commit();
      if (How == 1) T->RollBack();
      if (How == 2) D->SetConnected(false);
    } catch (const Exception&) {
    }
    Reader.join();
    EXPECT_TRUE(Raised || Got >= 0) << "a note did not match its row";
    EXPECT_FALSE(T->GetInTransaction());
  }
}

}  // namespace
}  // namespace kx::test
