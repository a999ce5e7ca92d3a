// Type casts of characters: a one-character text is a Char, so an ordinal
// cast of it gives its code as Ord does (wrapped into the target's range),
// and Char of a number takes its low byte whatever the number's width. The
// values are what a compiled Pascal program gives; compiled bodies and the
// token reader agree on value, error, place, hooks and name events.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Joins outcome, last error and last value into one text for comparing runs. The value goes
// straight to VarToStr, as these cases work with texts, numbers and Booleans and build no arrays;
// a case leaving an array as the last value would need handling here.
String CastsCharRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                    std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

// G is an Int64 and GC a Char at unit level so that casts are tried on unit variables as well as
// on locals and literals, which may be reached in different ways.
const char* const CastsCharDecls =
    "unit A;\n"
    "var G: Int64; GC: Char;\n";

}  // namespace

class CastsChar : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// A text that reads as a number is converted as one before its character code is considered:
// Integer('5') is 5, not 53, so adding 1 gives 6. 'A' is no number and has one character, so it
// gives 65. 'AB' and the empty text are neither, hence error 53.
TEST_F(CastsChar, OrdinalCastsOfACharGiveItsCode) {
  // Chr(200) fits every target here except ShortInt, where it wraps to 200 - 256 = -56. In CcSum
  // both casts see digits, so '1234' adds 1 - 0, 2 - 0 and so on up to 10; the sum would be the
  // same with character codes, as long as both casts treat digits alike. The Boolean case ends
  // with Ord(not b) + Integer(b) = 0 + 1.
  ExpectUnitCasesAgree(
      CastsCharDecls,
      {
          {"literals to every ordinal type",
           "function main: String;\nbegin\n  Result := IntToStr(Integer('A')) + ',' + IntToStr(Byte('A')) + ',' +\n"
           "    IntToStr(Word('A')) + ',' + IntToStr(SmallInt('A')) + ',' + IntToStr(ShortInt('A')) + ',' +\n"
           "    IntToStr(LongInt('A')) + ',' + IntToStr(Cardinal('A')) + ',' + IntToStr(Ord('A'));\nend;",
           "= 65,65,65,65,65,65,65,65", true},
          {"a Char local and a text local holding one character",
           "function main: String;\nvar c: Char; s: String;\nbegin\n  c := 'A'; s := 'z';\n"
           "  Result := IntToStr(Integer(c)) + ',' + IntToStr(Byte(c)) + ',' + IntToStr(Ord(c)) + ',' + IntToStr(Integer(s));\nend;",
           "= 65,65,65,122", true},
          {"a one-digit text is converted as a text, as before",
           "function main: String;\nvar s: String;\nbegin\n  s := '7';\n  Result := IntToStr(Integer('5') + 1) + ',' + IntToStr(Byte(s));\nend;", "= 6,7", true},
          {"past 127: wrapped into the target's range",
           "function main: String;\nvar c: Char;\nbegin\n  c := Chr(200);\n"
           "  Result := IntToStr(ShortInt(c)) + ',' + IntToStr(Integer(c)) + ',' + IntToStr(SmallInt(c)) + ',' + IntToStr(Word(c));\nend;",
           "= -56,200,200,200", true},
          {"a unit-level Char",
           "function main: String;\nbegin\n  GC := 'a';\n  Result := IntToStr(Integer(GC) - Integer('A'));\nend;", "= 32", true},
          {"a text of two characters keeps its error",
           "function main: String;\nbegin\n  Result := 'x';\n  Result := IntToStr(Integer('AB'));\nend;", "error 53", true},
          {"an empty text keeps its error",
           "function main: String;\nvar s: String;\nbegin\n  s := '';\n  Result := IntToStr(Byte(s));\nend;", "error 53", true},
          {"the characters of a text summed in a loop of a called routine",
           "function CcSum(const s: String): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
           "  for i := 1 to Length(s) do Result := Result + Integer(s[i]) - Byte('0');\nend;\n"
           "function main: String;\nbegin\n  Result := IntToStr(CcSum('1234')) + ',' + IntToStr(CcSum('9'));\nend;",
           "= 10,9", true},
          {"Ord of a Boolean is 0 or 1",
           "function main: String;\nvar b: Boolean;\nbegin\n  b := 3 > 2;\n"
           "  Result := IntToStr(Ord(True)) + IntToStr(Ord(False)) + IntToStr(Ord(b)) + IntToStr(Ord(not b) + Integer(b));\nend;",
           "= 1011", true},
          {"a numeric text of two characters is still converted",
           "function main: String;\nbegin\n  Result := IntToStr(Integer('12') + 1);\nend;", "= 13", true},
      },
      CastsCharRun);
}

// The numbers are chosen so that the low byte is a known letter: 1099511627842 is 2^40 + 66 and
// gives 'B', 4294967361 is 2^32 + 65 and gives 'A'. Negative numbers use their two's complement
// byte, so -191 gives 256 - 191 = 65 and -1 gives 255.
TEST_F(CastsChar, CharOfAnyNumberTakesTheLowByte) {
  // Several cases take Ord of the cast again, because byte 255 has no readable letter to compare.
  // Char(300 + 21) checks a constant expression: 321 - 256 = 65, again 'A'. In the last case 2^32
  // + 67 must keep its low byte through the addition and the store, giving 'C'.
  ExpectUnitCasesAgree(
      CastsCharDecls,
      {
          {"an Int64 local past 32 bits",
           "function main: String;\nvar i: Int64;\nbegin\n  i := 1099511627842;\n  Result := Char(i) + IntToStr(Ord(Char(i)));\nend;",
           "= B66", true},
          {"a literal past 32 bits and the largest Int64",
           "function main: String;\nvar i: Int64;\nbegin\n  i := 9223372036854775807;\n"
           "  Result := Char(4294967361) + IntToStr(Ord(Char(i)));\nend;",
           "= A255", true},
          {"a unit-level Int64 and negative numbers",
           "function main: String;\nvar n: Integer;\nbegin\n  G := -191; n := -1;\n"
           "  Result := Char(G) + IntToStr(Ord(Char(n))) + Char(300 + 21);\nend;",
           "= A255A", true},
          {"an expression past 32 bits stored in a Char",
           "function main: String;\nvar i: Int64; c: Char;\nbegin\n  i := 4294967296;\n  c := Char(i + 67);\n"
           "  Result := c;\nend;",
           "= C", true},
      },
      CastsCharRun);
}

}  // namespace kxtest
