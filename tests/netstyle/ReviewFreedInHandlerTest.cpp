// A .NET-style control freed by the application's own handler of the
// message it is handling (a click that closes, a key or a focus change that
// removes the control): the frame wrapper must not touch the control after
// the message returns.
#include <gtest/gtest.h>

#include <functional>

#include "../support/FormSupport.h"
#include "KxDBDotNetControls.h"
#include "KxDotNetControls.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;
using testsupport::Pump;

namespace {

class ReviewFreedInHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(40, 40, 400, 300);
    Next = new TKxDotNetEdit(F);
    Next->SetParent(F);
    Next->SetBounds(10, 200, 120, 24);
  }
  void TearDown() override {
    delete F;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }

 public:
  template <class C>
  C* Place() {
    auto* W = new C(F);
    W->SetParent(F);
    W->SetBounds(10, 10, 120, 60);
    W->SetTabOrder(0);
    return W;
  }
  TForm* F = nullptr;
  TKxDotNetEdit* Next = nullptr;
};

TEST_F(ReviewFreedInHandlerTest, AControlFreedByItsOwnHandlerIsNotTouchedAfterwards) {
  struct TCase {
    const char* What;
    // Makes the control and hooks a handler that frees it through Gone.
    std::function<TWinControl*(ReviewFreedInHandlerTest*, std::function<void()>)> Make;
    std::function<void(TWinControl*)> Act;
  };
  const TCase Cases[] = {
      {"button freed by its click",
       [](ReviewFreedInHandlerTest* T, std::function<void()> Gone) -> TWinControl* {
         auto* B = T->Place<TKxDotNetButton>();
         B->OnClick = TNotifyEvent([Gone](TObject*) { Gone(); });
         return B;
       },
       [](TWinControl* C) { SimulateClick(C->ClientToScreen(TPoint(5, 5))); }},
      {"edit freed when Tab leaves it",
       [](ReviewFreedInHandlerTest* T, std::function<void()> Gone) -> TWinControl* {
         auto* E = T->Place<TKxDotNetEdit>();
         E->OnExit = TNotifyEvent([Gone](TObject*) { Gone(); });
         return E;
       },
       [](TWinControl* C) {
         C->SetFocus();
         Pump();
         SimulateKeyPress(VK_TAB);
       }},
      {"memo freed by a key",
       [](ReviewFreedInHandlerTest* T, std::function<void()> Gone) -> TWinControl* {
         auto* M = T->Place<TKxDotNetMemo>();
         M->OnKeyDown = TKeyEvent([Gone](TObject*, Word&, TShiftState) { Gone(); });
         return M;
       },
       [](TWinControl* C) {
         C->SetFocus();
         Pump();
         SimulateKeyPress('A');
       }},
      {"data-aware find edit freed by a key",
       [](ReviewFreedInHandlerTest* T, std::function<void()> Gone) -> TWinControl* {
         auto* E = T->Place<TKxDotNetDBFindEdit>();
         E->OnKeyDown = TKeyEvent([Gone](TObject*, Word&, TShiftState) { Gone(); });
         return E;
       },
       [](TWinControl* C) {
         C->SetFocus();
         Pump();
         SimulateKeyPress('A');
       }},
  };
  F->Show();
  Pump();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TWinControl* W = nullptr;
    bool Freed = false;
    W = C.Make(this, [&] {
      TWinControl* Doomed = W;
      W = nullptr;
      Freed = true;
      delete Doomed;
    });
    C.Act(W);
    Pump();
    EXPECT_TRUE(Freed);
    EXPECT_EQ(W, nullptr);
    delete W;
    // The form goes on working: the next control takes the focus and
    // shows its highlighted frame.
    Next->SetFocus();
    Pump();
    EXPECT_TRUE(Next->Focused());
  }
}

}  // namespace
