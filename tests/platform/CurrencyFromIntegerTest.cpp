// Whole amounts turned into Currency: the scaled 64-bit value holds whole
// numbers up to 922337203685477; a larger one is refused, never wrapped into
// another amount. Each conversion past the range runs in a child process, so
// a sanitizer stopping on the overflow fails this test alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SysUtils.h"

using namespace vcl;

TEST(CurrencyFromInteger, WholeAmountsBeyondTheScaledRangeAreRefused) {
  EXPECT_EQ(Currency(Int64(922337203685477)).Value, 9223372036854770000);
  EXPECT_EQ(Currency(Int64(-922337203685477)).Value, -9223372036854770000);
  for (Int64 Bad : {Int64(922337203685478), Int64(-922337203685478), Int64(1000000000000000), INT64_MAX, INT64_MIN}) {
    SCOPED_TRACE(Bad);
    EXPECT_EXIT(
        {
          try {
            (void)Currency(Bad);
          } catch (EOverflow&) {
            std::exit(0);
          }
          std::exit(3);  // taken as another amount
        },
        ::testing::ExitedWithCode(0), "");
  }
}
