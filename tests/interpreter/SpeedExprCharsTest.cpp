// Characters of strings written from Chr (s[i] := Chr(n)) and read into a
// character variable (c := s[i]) in loops: written in place where nothing
// else holds the text, the last value that character's string either way.
// A text shared with another variable or with the last value keeps its
// own characters, an index outside the text (or an empty text) raises the
// range error at its place, Chr of a number past 255 takes its low byte,
// and a text with characters of more than one byte is edited byte by byte
// as before. The compiled body gives the token reader's value, error,
// place, line, last error, stream position, last value, hook and
// name-event traces.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runs one source through P and folds what can be compared afterwards into one string: the
// outcome, the last error if there is one, and the last value. ExpectUnitCasesAgree takes it as
// its runner, so a difference in any of these parts shows as a difference in text. Listen and
// Lines are handed on unchanged to ListenedOutcomeOf.
String SpeedExprCharsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  // This has to come first, since LastError and Value below are read from the state this run
  // leaves in P.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // A null pointer means there is no last error, and then nothing is added. An error present on
  // one side only therefore still makes the two texts differ.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The value part is what tells apart the procedures at the end of the table, which have no
  // Result: they should end with 'q', with Chr(84) = 'T' and with 'z'. Because it follows every
  // outcome, the expected strings in the table can match only a part of this text.
  return Out + " value " + VarToStr(P.Value());
}

const char* const SpeedExprCharsDecls = "unit S;\nvar\n  G: string;\n";

// Gives the test in this file its bindings before any source is run.
class SpeedExprChars : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Each case runs its indexed reads, writes or comparisons in a unit made of the shared
// declarations and its own main. The sharing case shows what must not leak: in pass 1, s becomes
// '1ello' and t takes it, then s[1] gives 'Zello' and t[2] gives '1Yllo'. A write in place while
// both still held one text would change the other variable too.
TEST_F(SpeedExprChars, CharactersWrittenFromChrAndReadBack) {
  // In the hash case the first pass reads 'a' (h = 97), then 'b' (h = 97 * 31 + 98 = 3105), and as
  // (2 + 1) mod 3 = 0 it writes Chr(65 + 3105 mod 26) = 'L' to s[2], which the second pass reads
  // back. With Char(255 + i * 64), i = 2 gives 383, whose low byte is 127. In the two-byte text,
  // s[3] is the second byte of a character, so the write splits it. The failing loops do valid
  // work first: 'abc' takes three writes before index 4 fails.
  ExpectUnitCasesAgree(
      SpeedExprCharsDecls,
      {
          {"a hash over a text edited as it is read",
           "function main: string;\nvar s: string; i, j, h: Integer; c: Char;\nbegin\n"
           "  s := 'abcdefghij0123456789';\n  h := 0;\n  for j := 1 to 7 do\n"
           "    for i := 1 to Length(s) do begin\n      c := s[i];\n"
           "      h := (h * 31 + Ord(c)) mod 1000003;\n"
           "      if (i + j) mod 3 = 0 then s[i] := Chr(65 + h mod 26);\n    end;\n"
           "  Result := s + ' ' + IntToStr(h) + ' ' + c;\nend;",
           "= ", true},
          {"a text shared with another variable and with the last value",
           "function main: string;\nvar s, t: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 5 do begin\n    s := 'hello';\n    s[i] := Chr(48 + i);\n"
           "    t := s;\n    s[1] := Chr(90);\n    t[2] := Chr(89);\n"
           "    Result := Result + s + '/' + t + ';';\n  end;\nend;",
           "= ", true},
          {"a unit-level text and a Variant holding one",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  G := 'unit';\n"
           "  v := 'vary';\n  for i := 1 to 4 do begin\n    G[i] := Chr(96 + i);\n"
           "    v[5 - i] := Chr(64 + i);\n  end;\n  Result := G + v;\nend;",
           "= ", true},
          // Chr of a number past a byte is a range error (as fpc -Cr gives):
          // the Char cast takes the low byte.
          {"Char of numbers past a byte and Chr of its bounds",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'abcdef';\n"
           "  for i := 1 to 6 do s[i] := Char(255 + i * 64);\n  s[1] := Chr(0);\n  s[6] := Chr(255);\n"
           "  Result := IntToStr(Ord(s[1])) + ',' + IntToStr(Ord(s[2])) + ',' + IntToStr(Ord(s[6]));\n"
           "end;",
           "= 0,127,255 ", true},
          {"a text with characters of two bytes",
           "function main: string;\nvar s: string; i: Integer; c: Char;\nbegin\n  s := 'h\xC3\xA9llo w\xC3\xB6rld';\n"
           "  Result := '';\n  for i := 1 to Length(s) do begin\n    c := s[i];\n"
           "    Result := Result + IntToStr(Ord(c)) + ' ';\n  end;\n  s[3] := Chr(65);\n"
           "  s[8] := Chr(66);\n  Result := Result + s;\nend;",
           "= ", true},
          {"an index past the end of the text",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'abc';\n"
           "  for i := 1 to 4 do s[i] := Chr(70 + i);\n  Result := s;\nend;",
           "", false},
          {"an index before the text",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'abc';\n"
           "  for i := 2 downto 0 do s[i] := Chr(70 + i);\n  Result := s;\nend;",
           "", false},
          {"an empty text",
           "function main: string;\nvar s: string; c: Char;\nbegin\n  s := '';\n  c := 'x';\n"
           "  s[1] := Chr(65);\n  Result := s + c;\nend;",
           "", false},
          {"a character read past the end of the text",
           "function main: string;\nvar s: string; i: Integer; c: Char;\nbegin\n  s := 'ab';\n"
           "  Result := '';\n  for i := 1 to 3 do begin\n    c := s[i];\n    Result := Result + c;\n"
           "  end;\nend;",
           "", false},
          {"characters compared with literals of one character by every operator",
           "function main: string;\nvar s: string; i, n: Integer;\nbegin\n  s := 'a Zoo, m\xC3\xA9z ~09';\n"
           "  n := 0;\n  Result := '';\n  for i := 1 to Length(s) do begin\n    if s[i] = 'o' then n := n + 1;\n"
           "    if s[i] <> ' ' then n := n + 2;\n    if (s[i] >= 'a') and (s[i] <= 'm') then n := n + 4;\n"
           "    if s[i] < '0' then n := n + 8;\n    if s[i] > 'z' then Result := Result + IntToStr(i);\n"
           "    while (i < 3) and (s[i] = 'a') do s[i] := 'b';\n  end;\n  Result := Result + ' ' + IntToStr(n) + ' ' + s;\nend;",
           "= ", true},
          {"characters compared with other literals, other operands and the literal first",
           "function main: string;\nvar s: string; a: array [1..2] of string; v: Variant; i: Integer;\nbegin\n"
           "  s := 'abc';\n  a[1] := 'b';\n  a[2] := 'bc';\n  v := 'cab';\n  Result := '';\n"
           "  for i := 1 to 3 do begin\n    if s[i] = '' then Result := Result + 'e';\n"
           "    if s[i] < 'bb' then Result := Result + 'l';\n    if 'b' = s[i] then Result := Result + 'f';\n"
           "    if v[i] = 'a' then Result := Result + 'v';\n    if a[i mod 2 + 1] = 'b' then Result := Result + 'x';\n"
           "  end;\nend;",
           "= ", true},
          {"a character compared past the end of the text",
           "function main: Integer;\nvar s: string; i: Integer;\nbegin\n  s := 'xyz';\n  Result := 0;\n"
           "  for i := 1 to 5 do\n    if s[i] = 'z' then Result := Result + i;\nend;",
           "", false},
          {"characters written from literals of one, two and no characters",
           "function main: string;\nvar s, t: string; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 4 do begin\n    s := 'abcde';\n    s[5] := 'e';\n    s[i] := '*';\n    t := s;\n    s[i + 1] := '#';\n"
           "    t[1] := 'xy';\n    Result := Result + s + '/' + t + ';';\n  end;\n  s[2] := '';\n"
           "  Result := Result + IntToStr(Ord(s[2])) + IntToStr(Length(s));\nend;",
           "= ", true},
          {"a literal written past the end of the text",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := 'ab';\n"
           "  for i := 1 to 3 do s[i] := 'z';\n  Result := s;\nend;",
           "", false},
          {"the last value of a procedure ending on a character written from a literal",
           "procedure main;\nvar s: string; i: Integer;\nbegin\n  s := 'abcd';\n"
           "  for i := 1 to 4 do s[i] := 'q';\nend;",
           "", true},
          {"the last value of a procedure ending on a written character",
           "procedure main;\nvar s: string; i: Integer;\nbegin\n  s := 'abcd';\n"
           "  for i := 1 to 4 do s[i] := Chr(80 + i);\nend;",
           "", true},
          {"the last value of a procedure ending on a character read",
           "procedure main;\nvar s: string; i: Integer; c: Char;\nbegin\n  s := 'wxyz';\n"
           "  for i := 1 to 4 do c := s[i];\nend;",
           "", true},
      },
      SpeedExprCharsRun);
}

}  // namespace
}  // namespace kxtest
