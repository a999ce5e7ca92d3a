// Hand-over buffers freed by the handler of their own event: the event runs
// in the main thread while the buffer's worker waits for it, so the buffer
// must go without waiting for that worker to come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "MTTestSupport.h"

namespace {
using namespace mttest;

// Runs Body in a fresh child process, killed after Seconds when it hangs;
// the child exits with 0 when Body returned.
void ReviewEventFreesRunGuarded(void (*Body)(), unsigned Seconds = 10) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        alarm(Seconds);
        Body();
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Set by the handlers after they freed their buffer, when their own
// captures may be gone with it.
bool ReviewEventFreesDone = false;

void ReviewToVCLReadThenFree() {
  TMTManager M;
  auto* B = new TMTBufferToVCL(4, "FreedOnRead");
  B->OnCanRead = TNotifyEvent([](TObject* S) {
    std::unique_ptr<TObject> O(static_cast<TMTBufferToVCL*>(S)->Read());
    delete static_cast<TMTBufferToVCL*>(S);
    ReviewEventFreesDone = true;
  });
  TMTThread* W = StartManaged(M, [B](TMTThread*) { B->Write(new TMTCounted(1), true); });
  if (!ServeUntil([] { return ReviewEventFreesDone; })) std::_Exit(3);
  StopManaged(W);
  ServeFor(50);
  if (TMTCounted::Alive != 0) std::_Exit(4);
}

void ReviewToThreadWriteThenFree() {
  TMTManager M;
  auto* B = new TMTVCLToBuffer(4, "FreedOnWrite");
  B->OnCanWrite = TNotifyEvent([](TObject* S) {
    delete static_cast<TMTVCLToBuffer*>(S);
    ReviewEventFreesDone = true;
  });
  B->Write(new TMTCounted(1), true);
  if (!ServeUntil([] { return ReviewEventFreesDone; })) std::_Exit(3);
  ServeFor(50);
  if (TMTCounted::Alive != 0) std::_Exit(4);
}

void ReviewComponentReadThenFree() {
  TMTManager M;
  auto* C = new TKxMTThreadToVCL(nullptr);
  C->OnCanRead = TNotifyEvent([C](TObject*) {
    TKxMTThreadToVCL* Self = C;
    std::unique_ptr<TObject> O(Self->Read());
    delete Self;
    ReviewEventFreesDone = true;
  });
  TMTThread* W = StartManaged(M, [C](TMTThread*) { C->Write(new TMTCounted(2)); });
  if (!ServeUntil([] { return ReviewEventFreesDone; })) std::_Exit(3);
  StopManaged(W);
  ServeFor(50);
  if (TMTCounted::Alive != 0) std::_Exit(4);
}
}  // namespace

TEST(ReviewBufferEventFreesTest, ThreadToMainBufferFreedByItsReadHandler) {
  ReviewEventFreesRunGuarded(&ReviewToVCLReadThenFree);
}

TEST(ReviewBufferEventFreesTest, MainToThreadBufferFreedByItsWriteHandler) {
  ReviewEventFreesRunGuarded(&ReviewToThreadWriteThenFree);
}

TEST(ReviewBufferEventFreesTest, ThreadToMainComponentFreedByItsReadHandler) {
  ReviewEventFreesRunGuarded(&ReviewComponentReadThenFree);
}

namespace {
// A thread component freed by its own OnFinished handler.
void ReviewThreadFreedOnFinished() {
  auto* Mgr = new TKxMTManager(nullptr);
  auto* T = new TKxMTThread(nullptr);
  T->SetManager(Mgr);
  T->SetOnExecute(TKxMTThreadEvent([](TKxMTThread*, TKxMTSingleThread*) {}));
  T->SetOnFinished(TKxMTThreadEvent([](TKxMTThread* Sender, TKxMTSingleThread*) {
    delete Sender;
    ReviewEventFreesDone = true;
  }));
  T->Run();
  if (!ServeUntil([] { return ReviewEventFreesDone; })) std::_Exit(3);
  ServeFor(50);
  if (Mgr->ThreadManager()->ThreadCount() != 0) std::_Exit(5);
  delete Mgr;
}
}  // namespace

TEST(ReviewBufferEventFreesTest, ThreadComponentFreedByItsFinishedHandler) {
  ReviewEventFreesRunGuarded(&ReviewThreadFreedOnFinished);
}
