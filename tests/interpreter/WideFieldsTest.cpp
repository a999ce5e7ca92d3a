#include "Helpers.h"

using namespace kxtest;

// A WideString field of a host record, as script code reads it: UTF-16 text
// comes out as UTF-8, a surrogate pair as its one code point, and a lone
// surrogate (which has no UTF-8 form) as U+FFFD rather than bytes no UTF-8
// reader accepts.
TEST(WideFields, ReadAsUtf8WithLoneSurrogatesReplaced) {
  const TKxInterpreterRecField F = RFD("W", 0, varOleStr);
  struct TCase {
    WideString Stored;
    String Read;
  } const Cases[] = {
      {WideString{u"abc"}, "abc"},
      {WideString{u"\u00e9\u4e2d"}, "\xC3\xA9\xE4\xB8\xAD"},
      {WideString{u"\U0001F600"}, "\xF0\x9F\x98\x80"},
      {WideString{char16_t(0xD800), u'a'}, "\xEF\xBF\xBD" "a"},
      {WideString{u'a', char16_t(0xDC00)}, "a\xEF\xBF\xBD"},
      {WideString{char16_t(0xDBFF)}, "\xEF\xBF\xBD"},
  };
  for (const TCase& C : Cases) {
    WideString Field = C.Stored;
    const Variant V = KxInterpreterReadField(F, &Field);
    EXPECT_EQ(VarToStr(V), C.Read);
  }
  // What a script writes there reads back the same.
  WideString Field;
  KxInterpreterWriteField(F, &Field, Variant(String("x\xE2\x82\xAC\xF0\x9F\x98\x80")));
  EXPECT_EQ(VarToStr(KxInterpreterReadField(F, &Field)), "x\xE2\x82\xAC\xF0\x9F\x98\x80");
}
