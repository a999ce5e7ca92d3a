/*
 * Checks that a component's AboutQuill property can be found through its type information yet
 * counts as not stored, and pins three message numbers.
 */
#include <gtest/gtest.h>

#include "KxTypes.h"
#include "TypInfo.h"

using namespace kx;

TEST(CoreTypes, AboutPropertyIsPublishedButNeverStored) {
  std::unique_ptr<TKxComponent> C(new TKxComponent(nullptr));
  PPropInfo P = GetPropInfo(C.get(), "AboutQuill");
  ASSERT_NE(P, nullptr);
  EXPECT_FALSE(IsStoredProp(C.get(), P));
  EXPECT_EQ(CM_KXNOSUBCLASSQUERY, 0xB7D0u);
  EXPECT_EQ(CM_KXBUTTONPRESSED, 0xB051u);
  EXPECT_EQ(CM_KXFORCESIZE, 0xB055u);
}
