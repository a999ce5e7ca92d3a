#include "DesignTestSupport.h"

namespace rtdtest {

TEST_F(DesignFixture, ClickSelectsAndDragMovesInSteps) {
  auto* B = Add<TButton>(P, 40, 40, 80, 30, "Button1");
  S()->SetActive(true);
  Drag(50, 50, 57, 50);
  ASSERT_EQ(S()->Count(), 1);
  EXPECT_EQ(S()->Selection(0), B);
  EXPECT_EQ(B->Left(), 44);
}

}  // namespace rtdtest
