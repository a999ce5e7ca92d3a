// The form event component stands between a form and its handlers: the
// form's own handlers keep running, a derived component sees the events, and
// the form never calls into a freed component.
#include <gtest/gtest.h>

#include <memory>

#include "KxDockSupportClass.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Counts the closes it sees and lets the form's own handler run.
class TWatcher : public TKxDockBaseGetFormEventComponent {
 public:
  using TKxDockBaseGetFormEventComponent::TKxDockBaseGetFormEventComponent;
  void DoFormOnClose(TObject* Sender, TCloseAction& Action) override {
    ++Closes;
    TKxDockBaseGetFormEventComponent::DoFormOnClose(Sender, Action);
  }
  int Closes = 0;
};

struct Counts {
  int Resized = 0, Closed = 0, Exited = 0, Shown = 0, Messages = 0;
};

std::unique_ptr<TForm> WatchedForm(Counts& N) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(50, 50, 200, 150);
  F->OnResize = [&N](TObject*) { ++N.Resized; };
  F->OnClose = [&N](TObject*, TCloseAction&) { ++N.Closed; };
  F->OnExit = [&N](TObject*) { ++N.Exited; };
  TWndMethod Old = F->WindowProc;
  F->WindowProc = [&N, Old](TMessage& M) {
    if (M.Msg == WM_USER + 7) ++N.Messages;
    Old(M);
  };
  return F;
}

TEST(DockFormEvents, TheFormsHandlersRunThroughTheComponent) {
  Counts N;
  auto F = WatchedForm(N);
  auto* W = new TWatcher(F.get());
  EXPECT_NE(F->OnClose, nullptr);
  F->Show();
  F->SetBounds(50, 50, 260, 180);
  F->Close();
  Application->ProcessMessages();
  F->Perform(WM_USER + 7, 0, 0);
  EXPECT_GE(N.Resized, 1);
  EXPECT_EQ(N.Closed, 1);
  EXPECT_EQ(W->Closes, 1);
  EXPECT_EQ(N.Messages, 1);
  // OnExit is left to the form.
  F->OnExit(F.get());
  EXPECT_EQ(N.Exited, 1);
  EXPECT_THROW(TWatcher(nullptr), EInvalidOperation);
}

TEST(DockFormEvents, AComponentFreedBeforeItsFormGivesTheHandlersBack) {
  Counts N;
  auto F = WatchedForm(N);
  auto* W = new TWatcher(F.get());
  // A handler the application sets later stays when the component goes.
  F->OnShow = [&N](TObject*) { ++N.Shown; };
  delete W;
  F->Show();
  F->SetBounds(50, 50, 300, 200);
  F->Close();
  Application->ProcessMessages();
  F->Perform(WM_USER + 7, 0, 0);
  EXPECT_EQ(N.Shown, 1);
  EXPECT_GE(N.Resized, 1);
  EXPECT_EQ(N.Closed, 1);
  EXPECT_EQ(N.Messages, 1);

  // Freed with its form, it only goes.
  Counts M;
  auto G = WatchedForm(M);
  new TWatcher(G.get());
  G->Show();
  G.reset();
  Application->ProcessMessages();
}

}  // namespace
