// The last value sharing a string's text with the variable just assigned
// (c := s[i], c := Chr(n)) and letting go of it when the next statement
// leaves a number: the texts of the variable, of Chr's kept strings and of
// the source string stay as they were. Each program runs compiled (twice)
// and token-read, with the same outcome.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TTextCase {
  const char* Source;
  const char* Want;  // empty: whatever the token reader gives
};

const TTextCase TextCases[] = {
    // Characters copied beside Integer statements, read after the loop.
    {"unit T;\nfunction main: string;\nvar s, c: string; i, h: Integer;\nbegin\n"
     "  s := 'hello world';\n  h := 0;\n"
     "  for i := 1 to Length(s) do begin\n    c := s[i];\n    h := (h * 31 + Ord(c)) mod 1000003;\n  end;\n"
     "  Result := c + IntToStr(h) + s;\nend;\nend.",
     "d970516hello world"},
    // Chr's kept one-character strings are not written through a Char
    // that took one and then a copied character.
    {"unit T;\nfunction main: string;\nvar s, c, d: string; i: Integer;\nbegin\n"
     "  s := 'xyz';\n  c := Chr(66);\n  d := Chr(66);\n  i := 0;\n  c := s[1];\n  i := 1;\n"
     "  c := s[2];\n  Result := c + d + Chr(66) + s;\nend;\nend.",
     "yBBxyz"},
    // Characters written from Chr of a sum, each followed by an Integer
    // statement, the string's text copied before the first write.
    {"unit T;\nfunction main: string;\nvar s, t, c: string; i, h: Integer;\nbegin\n"
     "  s := 'abcdefgh';\n  t := s;\n  h := 7;\n"
     "  for i := 1 to Length(s) do begin\n    c := s[i];\n    h := (h * 31 + Ord(c)) mod 1009;\n"
     "    if i mod 2 = 0 then s[i] := Chr(65 + h mod 26);\n  end;\n"
     "  Result := s + '/' + t + '/' + c;\nend;\nend.",
     ""},
    // A routine whose last statement copies a character, called as a
    // statement and its Char then compared.
    {"unit T;\nprocedure P(var c: string);\nvar s: string;\nbegin\n  s := 'pq';\n  c := s[2];\nend;\n"
     "function main: string;\nvar c: string; n: Integer;\nbegin\n  c := 'z';\n  P(c);\n  n := Ord(c);\n"
     "  Result := c + IntToStr(n);\nend;\nend.",
     "q113"},
};

class LastValueText : public TCompiledAgreesTable<TTextCase> {};

TEST_P(LastValueText, CompiledAgreesWithTheTokenReader) {
  Check(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Shapes, LastValueText, ::testing::ValuesIn(TextCases), CaseIndexName<TTextCase>);

}  // namespace
