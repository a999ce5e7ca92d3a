// Values a framework member keeps in fewer bits than a script integer: one
// that does not fit is refused and changes nothing, never cut short.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Forms.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(ScriptRanges, NarrowValuesOutOfRangeAreRefused) {
  struct TCase {
    const char* Body;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"Screen.Cursor := 70000", "ERangeError"},          // 16-bit signed
      {"Screen.Cursor := -32769", "ERangeError"},
      {"B.NumGlyphs := 4; Result := B.NumGlyphs", "4"},  // one byte, in range
      {"Screen.Cursor := -32768; Result := Screen.Cursor; Screen.Cursor := 0", "-32768"},
  };
  for (const TCase& C : Cases) {
    String Got = ScriptOutcome(String("var B: TBitBtn; begin B := TBitBtn.Create(nil); try ") + C.Body +
                               "; finally B.Free; end; end");
    EXPECT_NE(Got.find(C.Expected), String::npos) << C.Body << " gave " << Got.c_str();
  }
  EXPECT_EQ(Screen->GetCursor(), 0);
}

}  // namespace
