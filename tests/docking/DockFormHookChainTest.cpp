// A dock client and a form event component hooking one form: either may be
// freed first, and the form's messages and handlers still reach the other
// one and the form's own, never a freed component.
#include <gtest/gtest.h>

#include <memory>

#include "KxDockControlForm.h"
#include "KxDockSupportClass.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Counts what reaches it and then calls the base class, which passes the event on; without those
// calls the form's own counters would stay at zero.
class THookChainWatcher : public TKxDockBaseGetFormEventComponent {
 public:
  using TKxDockBaseGetFormEventComponent::TKxDockBaseGetFormEventComponent;
  void DoFormOnClose(TObject* Sender, TCloseAction& Action) override {
    ++Closes;
    TKxDockBaseGetFormEventComponent::DoFormOnClose(Sender, Action);
  }
  void WindowProc(TMessage& M) override {
    if (M.Msg == WM_USER + 9) ++Messages;
    TKxDockBaseGetFormEventComponent::WindowProc(M);
  }
  int Closes = 0, Messages = 0;
};

struct THookChainCounts {
  int Closed = 0, Messages = 0;
};

// The form's own handlers are set before any hook is attached, so the hooks find them in place and
// have to hand them back. N is captured by reference and must outlive the form.
std::unique_ptr<TForm> HookedForm(THookChainCounts& N) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("Hooked");
  F->SetBounds(60, 60, 200, 150);
  F->OnClose = [&N](TObject*, TCloseAction& A) {
    ++N.Closed;
    A = caHide;
  };
  // The previous procedure is copied into the lambda because the next statement overwrites the
  // property.
  TWndMethod Old = F->WindowProc;
  F->WindowProc = [&N, Old](TMessage& M) {
    if (M.Msg == WM_USER + 9) ++N.Messages;
    Old(M);
  };
  return F;
}

TEST(DockFormHookChain, EitherHookFreedFirstLeavesTheOtherAndTheFormWhole) {
  for (bool ClientFirst : {true, false}) {
    for (bool FreeFirstHooked : {true, false}) {
      SCOPED_TRACE(std::string(ClientFirst ? "client hooked first" : "watcher hooked first") +
                   (FreeFirstHooked ? ", first freed" : ", last freed"));
      THookChainCounts N;
      auto F = HookedForm(N);
      TComponent* Client = nullptr;
      THookChainWatcher* Watcher = nullptr;
      if (ClientFirst) Client = new TKxDockClient(F.get());
      Watcher = new THookChainWatcher(F.get());
      if (!ClientFirst) Client = new TKxDockClient(F.get());
      // The client goes when it was hooked first and the first is freed, or hooked last and the
      // last is freed: true == true or false == false. In the two mixed cases the watcher goes.
      const bool FreeClient = ClientFirst == FreeFirstHooked;
      if (FreeClient) delete Client;
      else delete Watcher;
      F->Show();
      Application->ProcessMessages();
      F->Perform(WM_USER + 9, 0, 0);
      F->Close();
      Application->ProcessMessages();
      // Exactly one each: 0 would mean the chain broke at the freed hook, 2 that a handler ran
      // twice.
      EXPECT_EQ(N.Messages, 1);
      EXPECT_EQ(N.Closed, 1);
      if (FreeClient) {
        EXPECT_EQ(Watcher->Messages, 1);
        EXPECT_EQ(Watcher->Closes, 1);
        delete Watcher;
      } else {
        delete Client;
      }
      // With both gone the form runs its own procedure and handler again.
      F->Perform(WM_USER + 9, 0, 0);
      F->Show();
      F->Close();
      Application->ProcessMessages();
      // The counters run on from the first round, so 2 means one more call each.
      EXPECT_EQ(N.Messages, 2);
      EXPECT_EQ(N.Closed, 2);
    }
  }
}

}  // namespace
