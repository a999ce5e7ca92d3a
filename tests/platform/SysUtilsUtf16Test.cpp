// SysUtils: UTF-16 text converted to UTF-8.
#include <gtest/gtest.h>

#include "SysUtils.h"

using namespace vcl;

namespace {

// Checks Utf16ToUtf8 against a table of inputs and expected bytes, covering the edges of the
// surrogate range, valid pairs and halves that have no partner.
TEST(SysUtilsUtf16Test, ConvertsUnitsPairsAndLoneSurrogates) {
  // U+FFFD in UTF-8. Each unpaired half yields one of these, and the units around it are kept.
  const String Fffd = "\xEF\xBF\xBD";
  struct TCase {
    const char* What;
    WideString In;
    String Out;
  };
  // A pair joins into one code point: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
  // 0x1F600, four bytes.
  const TCase Cases[] = {
      {"empty", u"", ""},
      {"ASCII", u"abc", "abc"},
      {"two and three bytes", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
      {"last unit before the surrogates", u"\uD7FF", "\xED\x9F\xBF"},
      {"first unit after them", u"\uE000", "\xEE\x80\x80"},
      {"a pair", WideString{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {"the highest pair", WideString{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
      {"first half at the end", WideString{u'a', 0xD83D}, "a" + Fffd},
      {"first half before a letter", WideString{0xD83D, u'b'}, Fffd + "b"},
      {"second half alone", WideString{u'a', 0xDE00, u'b'}, "a" + Fffd + "b"},
      {"halves in the wrong order", WideString{0xDE00, 0xD83D}, Fffd + Fffd},
      {"two first halves, then a second", WideString{0xD83D, 0xD83D, 0xDE00}, Fffd + "\xF0\x9F\x98\x80"},
      {"a NUL unit", WideString(1, u'\0'), String(1, '\0')},
  };
  for (const TCase& C : Cases) EXPECT_EQ(Utf16ToUtf8(C.In), C.Out) << C.What;
}

}  // namespace
