// Keyed lists find entries by key in any letter case, plain or accented.
#include <gtest/gtest.h>

#include "KxTFManager.h"

namespace {
using namespace kx;

TEST(TFKeyedList, FindsKeysInAnyLetterCase) {
  TObject A, B, C;
  TKxTFKeyedList<TObject> L;
  L.Add("Res1|45000", &A);
  L.Add("Zoë", &B);
  L.Add("ÅSA", &C);
  struct Case {
    const char* Key;
    TObject* Expected;
  } Cases[] = {{"res1|45000", &A}, {"RES1|45000", &A}, {"ZOË", &B}, {"zoë", &B},
               {"åsa", &C},        {"Zoe", nullptr}, {"Res1|4500", nullptr}};
  for (const Case& T : Cases) EXPECT_EQ(L.Find(T.Key), T.Expected) << T.Key;
  L.Delete(L.IndexOf("zoË"));
  EXPECT_EQ(L.Find("Zoë"), nullptr);
  EXPECT_EQ(L.Count(), 2);
}

}  // namespace
