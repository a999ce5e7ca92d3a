// The window-procedure messenger: every windowed control under the
// container is hooked, and a control freed while hooked leaves nothing behind.
#include "DesignTestSupport.h"

namespace rtdtest {

TEST_F(DesignFixture, WindowHookMessengerHooksDeepAndLetsGo) {
  auto* Outer = Add<TPanel>(P, 20, 20, 300, 250, "Panel1");
  auto* Middle = Add<TPanel>(Outer, 10, 10, 250, 200, "Panel2");
  auto* Deep = Add<TPanel>(Middle, 10, 10, 200, 150, "Panel3");
  auto* B = Add<TButton>(Deep, 10, 10, 60, 25, "Button1");
  Integer Clicks = 0;
  B->OnClick = [&Clicks](TObject*) { ++Clicks; };
  S()->MessengerClass = TKxDesignWinControlHookMessenger::StaticClass();
  S()->SetActive(true);
  auto* M = dynamic_cast<TKxDesignWinControlHookMessenger*>(S()->Messenger());
  ASSERT_NE(M, nullptr);
  EXPECT_TRUE(M->HookList()->IsHooked(Deep));
  EXPECT_TRUE(M->HookList()->IsHooked(B));
  EXPECT_FALSE(B->ComponentState().Contains(csDesigning));
  EXPECT_EQ(F->Designer, nullptr);
  // A press on the deep button selects (the owners agree down the chain).
  Click(20 + 10 + 10 + 15, 20 + 10 + 10 + 15);
  EXPECT_EQ(Clicks, 0);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), B);

  S()->ClearSelection();  // the handle strips were hooked too, and go
  const Integer Hooks = M->HookList()->Count();
  EXPECT_EQ(Hooks, 4);
  delete Deep;
  EXPECT_EQ(M->HookList()->Count(), Hooks - 2);
  EXPECT_FALSE(M->HookList()->IsHooked(Deep));
  S()->SetActive(false);
  EXPECT_EQ(S()->Messenger(), nullptr);
}

}  // namespace rtdtest
