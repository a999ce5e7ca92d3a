// Several hooks on one form's window procedure, removed in any order.
#include "AppFormTestSupport.h"
#include "KxWndProcHook.h"

namespace appformtest {
namespace {

using WndProcHookTest = AppFormFixture;

// Each hook is identified by the address of a local int together with its order, so removing it
// takes the same pair again.
TEST_F(WndProcHookTest, HooksRemovedOutOfOrderLeaveTheOthersInPlace) {
  const UINT Probe = WM_USER + 5;
  String Log;
  int A = 0, B = 0, C = 0;
  // Logs its name for the probe alone and returns false, which lets the message travel on. Name is
  // copied because the parameter is gone when the hook runs.
  auto Note = [&](const char* Name) {
    return [&, Name](TMessage& M) {
      if (M.Msg == Probe) Log += Name;
      return false;
    };
  };
  RegisterWndProcHook(Form.get(), &A, Note("a"), hoBeforeMsg);
  RegisterWndProcHook(Form.get(), &B, Note("b"), hoBeforeMsg);
  RegisterWndProcHook(Form.get(), &C, Note("c"), hoAfterMsg);
  Form->Perform(Probe, 0, 0);
  EXPECT_EQ(Log, "abc");
  EXPECT_TRUE(UnRegisterWndProcHook(Form.get(), &A, hoBeforeMsg));
  EXPECT_FALSE(UnRegisterWndProcHook(Form.get(), &A, hoBeforeMsg));
  Log.clear();
  Form->Perform(Probe, 0, 0);
  EXPECT_EQ(Log, "bc");
  // A hook before the procedure that takes the message keeps it from the rest.
  RegisterWndProcHook(Form.get(), &B, [&](TMessage& M) {
    if (M.Msg != Probe) return false;
    Log += "B";
    M.Result = 42;
    return true;
  }, hoBeforeMsg);
  Log.clear();
  EXPECT_EQ(Form->Perform(Probe, 0, 0), 42);
  // Neither b nor c appears: the new hook under &B leaves no older one running ahead of it, and
  // the after hook isn't reached.
  EXPECT_EQ(Log, "B");
}

TEST_F(WndProcHookTest, AHookMayRemoveItselfAndTheControlMayGoFirst) {
  const UINT Probe = WM_USER + 6;
  int Self = 0, Calls = 0;
  RegisterWndProcHook(Form.get(), &Self, [&](TMessage& M) {
    if (M.Msg != Probe) return false;
    ++Calls;
    // Removal happens while this very hook is being run.
    UnRegisterWndProcHook(Form.get(), &Self, hoBeforeMsg);
    return false;
  }, hoBeforeMsg);
  Form->Perform(Probe, 0, 0);
  Form->Perform(Probe, 0, 0);
  EXPECT_EQ(Calls, 1);
  RegisterWndProcHook(Form.get(), &Self, [](TMessage&) { return false; }, hoAfterMsg);
  // The fixture gives up ownership first, otherwise it would free the form twice. Afterwards Raw
  // serves purely as a lookup key.
  TForm* Raw = Form.release();
  delete Raw;
  EXPECT_FALSE(UnRegisterWndProcHook(Raw, &Self, hoAfterMsg));
}

}  // namespace
}  // namespace appformtest
