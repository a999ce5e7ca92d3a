// Forms compiled bodies used to hand to the token reader: for loops whose
// counter is a narrow integer type (Byte, ShortInt, SmallInt, Word,
// Cardinal), ranges in set constructors, an element of an element
// (GA[1][2], read, stored and given for a var parameter, and the fields
// after one), and else parts holding a word no statement starts with. Each source runs token-read and
// compiled with the same value, error, place, line, last error, stream
// position, last value, hook and name-event traces; a case marked compiled
// reads no statement by tokens in its second run.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Runs Pascal units through loops with narrow counters, set ranges, nested element access and
// misplaced words after else, and checks that token-read and compiled runs agree. This function
// turns one run into a single string of outcome, last error line and last value, and the tests
// pass it to ExpectUnitCasesAgree as the way to run a case. Each case supplies the text that
// follows the shared declarations, where ClNote records the order of calls in Trace and ClAdd
// changes its var parameter. Expected texts hold character offsets and line numbers, so they
// depend on the exact length of those declarations.
String CompiledFormsLoopsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                             std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  // Taken after the run has finished, since the value wanted is the one the run left behind.
  const Variant V = P.Value();
  const Word T = V.Data().VType;
  // Sets and arrays get a fixed text and do not reach VarToStr, so their contents are not part of
  // the compared string. A case that cares about the members has to test them in the script, as
  // `if s = [2, 3, 4]` does, and report through main's String result.
  if (T == varSet()) return Out + " value a set";
  // Two tests are needed because an array may carry the interpreter's own type word or be an
  // ordinary variant array, which VarIsArray recognises.
  if (T == kx::varArray() || VarIsArray(V)) return Out + " value an array";
  return Out + " value " + VarToStr(V);
}

// ClNote notes its argument in Trace and gives it back; ClAdd takes a var
// parameter.
const char* const CompiledFormsLoopsDecls =
    "unit A;\n"
    "var Trace: String; GB: Byte; GW: Word; GC: Cardinal;\n"
    "  GA: array[0..2] of array[0..2] of Integer;\n"
    "  GS: array[0..1] of String;\n"
    "function ClNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "procedure ClAdd(var n: Integer; d: Integer);\nbegin\n  n := n + d;\nend;\n";

}  // namespace

class CompiledFormsLoops : public ::testing::Test {
 protected:
  // googletest calls this before each test body, so the bindings are registered before a source
  // runs.
  void SetUp() override { RegisterTestBindings(); }
};

// The counter keeps the value of the last pass and is not stepped beyond it: after 250 to 255 the
// Byte still holds 255, and one more step would not fit. With no pass it is left alone, so b stays
// 7 for 5 to 4. Passes are counted apart from the variable: a body that adds 1 to b still sees 1
// to 6, and only the last pass leaves its 7. Bounds are evaluated once, first before last, which
// gives the trace 1,9, and the break at 4 leaves w at 4.
TEST_F(CompiledFormsLoops, NarrowCountersRunCompiled) {
  ExpectUnitCasesAgree(
      CompiledFormsLoopsDecls,
      {
          {"each narrow type up and down, the counter after the loop",
           "function main: String;\nvar b: Byte; si: ShortInt; sm: SmallInt; w: Word; c: Cardinal;\nbegin\n"
           "  Result := '';\n  for b := 250 to 255 do Result := Result + IntToStr(b) + ',';\n"
           "  for si := -128 to -126 do Result := Result + IntToStr(si) + ',';\n"
           "  for sm := 3 downto 1 do Result := Result + IntToStr(sm) + ',';\n"
           "  for w := 65534 to 65535 do Result := Result + IntToStr(w) + ',';\n"
           "  for c := 2 downto 0 do Result := Result + IntToStr(c) + ',';\n"
           "  Result := Result + IntToStr(b) + '/' + IntToStr(si) + '/' + IntToStr(sm) + '/' + IntToStr(w) + '/' + IntToStr(c);\n"
           "end;",
           "= 250,251,252,253,254,255,-128,-127,-126,3,2,1,65534,65535,2,1,0,255/-126/1/65535/0", true},
          {"no pass leaves the counter as it was",
           "function main: String;\nvar b: Byte;\nbegin\n  b := 7;\n  for b := 5 to 4 do b := 1;\n  Result := IntToStr(b);\nend;",
           "= 7", true},
          {"a unit-level counter seen by a routine the body calls",
           "function Seen: String;\nbegin\n  Result := IntToStr(GW) + ',';\nend;\n"
           "function main: String;\nbegin\n  Result := '';\n  for GW := 1 to 3 do Result := Result + Seen;\nend;",
           "= 1,2,3,", true},
          {"bounds that call, break and continue",
           "function main: String;\nvar w: Word;\nbegin\n  Trace := '';\n  Result := '';\n"
           "  for w := ClNote(1) to ClNote(9) do begin\n    if w = 2 then continue;\n"
           "    Result := Result + IntToStr(w);\n    if w = 4 then break;\n  end;\n"
           "  Result := Result + '/' + Trace + IntToStr(w);\nend;",
           "= 134/1,9,4", true},
          {"a body writing the counter",
           "function main: String;\nvar b: Byte;\nbegin\n  Result := '';\n"
           "  for b := 1 to 6 do begin\n    Result := Result + IntToStr(b);\n    b := b + 1;\n  end;\n"
           "  Result := Result + '/' + IntToStr(b);\nend;",
           "= 123456/7", true},
          {"a first bound above the type",
           "function main: String;\nvar b: Byte;\nbegin\n  Result := 'a';\n  for b := 300 to 301 do Result := Result + 'x';\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte) at 388", true},
          {"a last bound past the type",
           "function main: String;\nvar b: Byte;\nbegin\n  Result := '';\n  for b := 254 to 256 do Result := Result + IntToStr(b) + ',';\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte) at 387", true},
          {"a negative bound for a Word and a Cardinal",
           "function main: String;\nvar w: Word;\nbegin\n  Result := '';\n  for w := -1 to 1 do Result := Result + IntToStr(w) + ',';\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Word) at 384", true},
          {"a Cardinal counter with bounds past MaxInt",
           "function main: String;\nvar c: Cardinal;\nbegin\n  Result := '';\n"
           "  for c := 4294967294 to 4294967295 do Result := Result + IntToStr(c) + ',';\nend;",
           "= 4294967294,4294967295, stream@450", true},
          {"a bound that is no number",
           "function main: String;\nvar sm: SmallInt;\nbegin\n  Result := 'a';\n  for sm := 1 to 'x' do Result := 'b';\nend;",
           "error 108 at 388 line 18: Error in unit 'A' on line 18 : Integer expression expected", true},
          {"a raise in the body, caught",
           "function main: String;\nvar si: ShortInt;\nbegin\n  Result := '';\n  try\n"
           "    for si := -2 to 2 do begin\n      Result := Result + IntToStr(si);\n      if si = 0 then raise Exception.Create('z');\n"
           "    end;\n  except\n    Result := Result + '/' + IntToStr(si);\n  end;\nend;",
           "= -2-10/0", true},
      },
      CompiledFormsLoopsRun);
}

// A range includes both ends, so 12..12 is one member, and a reversed range such as 5..1 is the
// empty set. Taking [1..31] from [0..31] must leave just 0, which checks both ends of a 32-member
// span. Bounds and elements are evaluated from left to right: [ClNote(1)..ClNote(3), ClNote(0)]
// leaves 1,3,0, in Trace.
TEST_F(CompiledFormsLoops, SetRangesRunCompiled) {
  // The order of checks shows in the error number. [1..'x'] gives 103 for the bad high bound, but
  // [300..'x'] gives 31, because the low bound's reach is checked first. A missing bound fails
  // only when it is reached, so the calls before it have already left 2,1, in Trace. The '(' in
  // [1..(2)] stands at offset 380.
  ExpectUnitCasesAgree(
      CompiledFormsLoopsDecls,
      {
          {"ranges and single elements, compared",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := '';\n"
           "  s := [1..5, 9, 12..12];\n  if s = [1, 2, 3, 4, 5, 9, 12] then Result := Result + 'a';\n"
           "  if [5..1] = [] then Result := Result + 'b';\n  if [0..31] - [1..31] = [0] then Result := Result + 'c';\nend;",
           "= abc", true},
          {"bounds that call, in order",
           "function main: String;\nvar s: Variant;\nbegin\n  Trace := '';\n  Result := '';\n"
           "  s := [ClNote(1)..ClNote(3), ClNote(0)];\n  if s = [0..3] then Result := 'same';\n"
           "  Result := Result + '/' + Trace;\nend;",
           "= same/1,3,0,", true},
          {"a range of variables, compared",
           "function main: String;\nvar a, b: Integer; s: Variant;\nbegin\n  a := 2; b := 4;\n  s := [a..b];\n"
           "  if s = [2, 3, 4] then Result := 'same' else Result := 'diff';\n  s := 0;\nend;",
           "= same", true},
          {"a range whose bound is no number",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := 'a';\n  s := [1..'x'];\nend;",
           "error 103", true},
          {"a range past the set's reach",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := 'a';\n  s := [1..300];\nend;",
           "error 31", true},
          {"a range below the set's reach",
           "function main: String;\nvar s: Variant; a: Integer;\nbegin\n  Result := 'a';\n  a := -1;\n  s := [a..3];\nend;",
           "error 31", true},
          {"a range missing its upper bound",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := 'a';\n  s := [1..];\nend;",
           "error", true},
          {"a bound no expression starts with",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := 'a';\n  s := [1..(2)];\nend;",
           "error 103 at 380 line 18: Error in unit 'A' on line 18 : Expression expected but '(' found", true},
          {"a low bound past the set's reach before a bad high bound",
           "function main: String;\nvar s: Variant;\nbegin\n  Result := 'a';\n  s := [300..'x'];\nend;",
           "error 31", true},
          {"the elements before a bad bound read, their calls made",
           "function main: String;\nvar s: Variant;\nbegin\n  Trace := '';\n  Result := 'a';\n"
           "  try\n    s := [ClNote(2), ClNote(1)..];\n  except\n    Result := Trace;\n  end;\nend;",
           "= 2,1,", true},
      },
      CompiledFormsLoopsRun);
}

// Both indexes are evaluated before the right side of a store: GA[ClNote(1)][ClNote(2)] :=
// ClNote(3) traces 1,2,3, and reading it back adds 1,2. After the fill with i * 10 + j, GA[1][2]
// becomes 21 + 12 = 33, and ClAdd turns the 1 in GA[0][1] into 6, which shows that the var
// parameter reaches the element itself. An index on a String element picks a character counted
// from 1, so 'xyz' gives 'y' at 2, and storing 'q' at 1 leaves 'qyz'.
TEST_F(CompiledFormsLoops, ElementsOfElementsRunCompiled) {
  // GA has bounds 0..2 at both levels, so GA[1][3] and GA[3][1] fail with the same error 171,
  // whether stored, read or tested in a condition. One index too many on an Integer gives 176, and
  // GM[2][1] on an array declared with two dimensions gives 173, though GM[1, 2] works. In the
  // case covering statements, the while raises the element from 3 to 5, the for runs 0 to 5 - 3,
  // and the repeat stops at 8, giving ac0128.
  ExpectUnitCasesAgree(
      CompiledFormsLoopsDecls,
      {
          {"read, stored and changed through a var parameter",
           "function main: String;\nvar i, j: Integer;\nbegin\n  for i := 0 to 2 do for j := 0 to 2 do GA[i][j] := i * 10 + j;\n"
           "  GA[1][2] := GA[2][1] + GA[1][2];\n  ClAdd(GA[0][1], 5);\n"
           "  Result := IntToStr(GA[1][2]) + '/' + IntToStr(GA[0][1]) + '/' + IntToStr(GA[2][2]);\nend;",
           "= 33/6/22", true},
          {"a local array of arrays",
           "function main: String;\nvar M: array[0..1] of array[0..1] of Integer; i: Integer;\nbegin\n"
           "  for i := 0 to 1 do begin\n    M[i][0] := i;\n    M[i][1] := M[i][0] + 5;\n  end;\n"
           "  Result := IntToStr(M[1][1]);\nend;",
           "= 6", true},
          {"indexes that call, in order",
           "function main: String;\nbegin\n  Trace := '';\n  GA[ClNote(1)][ClNote(2)] := ClNote(3);\n"
           "  Result := IntToStr(GA[ClNote(1)][ClNote(2)]) + '/' + Trace;\nend;",
           "= 3/1,2,3,1,2,", true},
          {"an index past the end, read and stored",
           "function main: String;\nbegin\n  Result := 'a';\n  GA[1][3] := 1;\nend;",
           "error 171", true},
          {"a read past the end",
           "function main: String;\nbegin\n  Result := 'a';\n  Result := IntToStr(GA[3][1]);\nend;",
           "error 171", true},
          {"a character of a string element",
           "function main: String;\nbegin\n  GS[1] := 'xyz';\n  Result := GS[1][2];\n  GS[1][1] := 'q';\n  Result := Result + GS[1];\nend;",
           "= yqyz", true},
          {"read in conditions, loops, a case and for bounds",
           "function main: String;\nvar i, j: Integer;\nbegin\n  i := 1; j := 2;\n  GA[i][j] := 3;\n  Result := '';\n"
           "  if GA[i][j] = 3 then Result := 'a';\n  while GA[i][j] < 5 do GA[i][j] := GA[i][j] + 1;\n"
           "  case GA[1][2] of 5: Result := Result + 'c'; end;\n"
           "  for i := GA[0][0] to GA[1][2] - 3 do Result := Result + IntToStr(i);\n"
           "  repeat GA[1][2] := GA[1][2] + 1 until GA[1][2] > 7;\n  Result := Result + IntToStr(GA[1][2]);\nend;",
           "= ac0128", true},
          {"an index past the end in a condition",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := 'a';\n  i := 5;\n  if GA[1][i] = 0 then Result := 'b';\nend;",
           "error 171", true},
          {"an index past the end on the right",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := 'a';\n  i := GA[3][1];\nend;",
           "error 171", true},
          {"values the element converts or refuses",
           "function main: String;\nbegin\n  Result := 'a';\n  GA[1][1] := 2.5;\n  Result := IntToStr(GA[1][1]);\n"
           "  GA[1][1] := 'x';\nend;",
           "EVariantTypeCastError", true},
          {"a character of a string element by a variable, stored and compared",
           "function main: String;\nvar i: Integer;\nbegin\n  GS[1] := 'abc';\n  i := 2;\n  GS[1][i] := 'z';\n"
           "  Result := GS[1] + GS[1][3];\n  if GS[1][1] = 'a' then Result := Result + '!';\n  GS[1][4] := 'q';\nend;",
           "ERangeError", true},
          {"characters of a string element read and stored many times over",
           "function main: String;\nvar i: Integer; c: String;\nbegin\n  GS[1] := 'ab';\n  c := '';\n"
           "  for i := 1 to 40 do begin\n    c := c + GS[1][2];\n    GS[1][1] := GS[1][2];\n  end;\n"
           "  Result := IntToStr(Length(c)) + GS[1];\nend;",
           "= 40bb", true},
          {"a field of a record in an element of an element",
           "type TP = record N: Integer; S: String; end;\nvar GR: array[0..1] of array[0..1] of TP;\n"
           "function main: String;\nbegin\n  GR[1][0].N := 4;\n  GR[1][0].S := 'z';\n"
           "  while GR[0][1].N < 3 do GR[0][1].N := GR[0][1].N + 1;\n"
           "  Result := IntToStr(GR[1][0].N) + GR[1][0].S + IntToStr(GR[0][1].N);\n"
           "  if GR[1][0].N = 4 then Result := Result + '!';\n  Result := Result + IntToStr(GR[1][2].N);\nend;",
           "error 171", true},
          {"three levels, read and stored",
           "var G3: array[0..1] of array[0..1] of array[0..1] of Integer;\nfunction main: String;\nvar i: Integer;\nbegin\n"
           "  i := 1;\n  G3[i][0][i] := 6;\n  G3[0][i][0] := G3[1][0][1] + 1;\n  if G3[0][1][0] = 7 then Result := IntToStr(G3[i][0][i]);\nend;",
           "= 6", true},
          {"a two-dimensional array read as an element of an element",
           "var GM: array[0..2, 0..2] of Integer;\nfunction main: String;\nbegin\n  GM[1, 2] := 4;\n"
           "  Result := IntToStr(GM[1, 2]);\n  GM[2][1] := 5;\nend;",
           "error 173", true},
          {"an element of an Integer",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := 'a';\n  i := GA[1][2][0];\nend;",
           "error 176", true},
      },
      CompiledFormsLoopsRun);
}

// An else directly followed by `until` or `finally` is an empty statement, and the word then
// closes the enclosing block as usual, so those cases finish with b and bf. A second `else` closes
// nothing and raises "Statement expected". After a case statement's else part, `until` gives
// "'end' expected" instead, even though label 1 was hit.
TEST_F(CompiledFormsLoops, StrayWordsInElsePartsRaiseCompiled) {
  ExpectUnitCasesAgree(
      CompiledFormsLoopsDecls,
      {
          {"else else", "function main: String;\nbegin\n  Result := 'a';\n  if Result = 'a' then Result := 'b' else else Result := 'c';\nend;", "error 103 at 395 line 17: Error in unit 'A' on line 17 : Statement expected but 'else' found", true},
          {"else until", "function main: String;\nbegin\n  Result := 'a';\n  repeat\n    if Result = 'a' then Result := 'b' else until True;\nend;", "= b", true},
          {"else finally", "function main: String;\nbegin\n  Result := 'a';\n  try\n    if Result = 'a' then Result := 'b' else finally Result := Result + 'f';\n  end;\nend;", "= bf", true},
          {"else except", "function main: String;\nbegin\n  Result := 'a';\n  try\n    if Result <> 'a' then Result := 'b' else except Result := Result + 'e';\n  end;\nend;", "= ae", true},
          {"case else with a stray else", "function main: String;\nbegin\n  Result := 'a';\n  case 1 of\n    2: Result := 'b';\n  else else Result := 'c';\n  end;\nend;", "error 103 at 394 line 19: Error in unit 'A' on line 19 : Statement expected but 'else' found", true},
          {"case else with a stray until after a hit", "function main: String;\nbegin\n  Result := 'a';\n  case 1 of\n    1: Result := 'b';\n  else until\n  end;\nend;", "error 103 at 394 line 19: Error in unit 'A' on line 19 : 'end' expected but 'until' found", true},
          {"in a branch not taken", "function main: String;\nbegin\n  Result := 'a';\n  if False then if True then Result := 'b' else finally;\nend;", "error 103 at 401 line 17: Error in unit 'A' on line 17 : 'end' expected but 'finally' found", true},
      },
      CompiledFormsLoopsRun);
}

}  // namespace kxtest
