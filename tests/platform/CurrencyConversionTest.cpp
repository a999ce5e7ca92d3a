// Converting a double to Currency: amounts within the scaled 64-bit range
// round to four decimals, anything beyond it (or no number) is refused
// instead of turning into another amount.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "SysUtils.h"

using namespace vcl;

TEST(CurrencyFromDouble, RoundsWithinTheRangeAndRefusesBeyondIt) {
  EXPECT_EQ(Currency(12.34567).Value, 123457);
  EXPECT_EQ(Currency(-0.00005).Value, -1) << "half away from zero";
  EXPECT_EQ(Currency(-920000000000000.0).Value, -9200000000000000000);  // near the end, exact in a double
  EXPECT_EQ(Currency(920000000000000.0).Value, 9200000000000000000);
  for (double Bad : {1e16, -1e16, 1e300, 922337203685477.5808 * 2, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    SCOPED_TRACE(Bad);
    EXPECT_THROW((void)Currency(Bad), EOverflow);
  }
}
