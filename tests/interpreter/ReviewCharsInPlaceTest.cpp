// Characters of a text written in place (s[i] := Chr(n), s[i] := 'c'),
// read (c := s[i]) and compared with one-character literals while other
// holders of the same text look on: a value or const parameter, a var
// parameter, a record field, an element, a Variant, a unit-level text, a
// routine's result, texts the host keeps (an answer of a descendant, an
// argument of a call from the host). Each holder keeps its own characters
// and the run gives what the token reader gives; if conditions whose
// operand is worked out by a node of its own keep their errors, hooks and
// jumps.
#include <cstring>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Passed to ExpectUnitCasesAgree as the way to run one case. It folds the outcome, the last error
// and the program's value into one string, so a difference in any of the three shows up as a
// difference of text.
String ReviewCharsInPlaceRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                             std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // LastError is null when there is no error to report, and then nothing is added. Otherwise code,
  // position and line go in beside the message, so an error with the right words at the wrong
  // place still counts as a difference.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The value is added after an error too, so what a failed run leaves behind is compared as well.
  return Out + " value " + VarToStr(P.Value());
}

// Opening of a unit, left without its closing "end." so that further routines can follow. Each
// routine writes characters of a text that somebody else may hold. With 'abcd', RvcVar turns the
// caller's variable into '!cde', RvcVal returns 'B?DE' and RvcConst returns 'Qbcd', the last two
// leaving the caller's text as it was. RvcGlobal writes G itself and then returns it, so G and the
// result start out with equal characters.
const char* const ReviewCharsInPlaceDecls =
    "unit R;\ntype\n  TRvcRec = record\n    S: string;\n    N: Integer;\n  end;\nvar\n  G, H: string;\n"
    "  GA: array [1..3] of string;\n"
    "procedure RvcVar(var t: string);\nvar i: Integer;\nbegin\n"
    "  for i := 1 to Length(t) do t[i] := Chr(Ord(t[i]) + 1);\n  t[1] := '!';\nend;\n"
    "function RvcVal(t: string): string;\nvar i: Integer;\nbegin\n"
    "  for i := 1 to Length(t) do t[i] := Chr(65 + i);\n  t[2] := '?';\n  Result := t;\nend;\n"
    "function RvcConst(const t: string): string;\nbegin\n  Result := t;\n  Result[1] := 'Q';\nend;\n"
    "function RvcGlobal: string;\nvar i: Integer;\nbegin\n  for i := 1 to Length(G) do G[i] := 'g';\n"
    "  Result := G;\nend;\n";

class ReviewCharsInPlace : public ::testing::Test {
 protected:
  // GoogleTest calls this before each test of the fixture, so the bindings are registered
  // whichever tests are selected.
  void SetUp() override { RegisterTestBindings(); }
};

// Most cases give one text to several holders, write through one of them and then join all holders
// into Result, so a write that leaks shows in the output. In the first case the right answer is
// 'abcd/B?DE/Qbcd/!cde/!cde/!def'. In the recursion each depth writes one digit into its own t,
// and RvcDeep('abcd', 4) gives '1234/1234/a234/ab34/abc4', which holds only if no depth sees the
// writes made by the deeper ones.
TEST_F(ReviewCharsInPlace, EveryOtherHolderOfTheTextKeepsItsCharacters) {
  // Many texts come from Copy rather than straight from a literal, which gives the write a text
  // made during the run. The failing cases pick their numbers with care: i div (i - 3) for i from
  // 1 to 4 gives 0, -2, a division by zero and 4, so no turn has a valid index into 'abc'. The
  // code 4294967362 is 2^32 + 66, beyond 32 bits. In the comparison with #0 and #200 each
  // condition adds its own power of ten, and six characters cannot carry into the next digit, so
  // the sum tells which comparison differed.
  ExpectUnitCasesAgree(
      ReviewCharsInPlaceDecls,
      {
          {"value, const and var parameters",
           "function main: string;\nvar s, u, w: string;\nbegin\n  s := 'abcd';\n  u := RvcVal(s);\n"
           "  w := RvcConst(s);\n  Result := s + '/' + u + '/' + w;\n  RvcVar(s);\n  Result := Result + '/' + s;\n"
           "  u := s;\n  RvcVar(u);\n  Result := Result + '/' + s + '/' + u;\nend;",
           "= ", true},
          {"a value parameter written at every depth of a recursion and in calls in turn",
           "function RvcDeep(t: string; n: Integer): string;\nbegin\n  if n = 0 then begin\n    Result := t;\n    exit;\n  end;\n"
           "  t[n] := Chr(48 + n);\n  Result := RvcDeep(t, n - 1) + '/' + t;\nend;\n"
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := Copy('abcd', 1, 4);\n  Result := RvcDeep(s, 4);\n"
           "  for i := 1 to 3 do Result := Result + ';' + RvcVal(s) + RvcVal(Result) + s;\nend;",
           "= ", true},
          {"a text from a value parameter written, then its caller's read",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do begin\n"
           "    s := Copy('wxyz', 1, 4);\n    Result := Result + RvcVal(s) + s + ';';\n  end;\nend;",
           "= ", true},
          {"a record field, an element and a Variant sharing the text",
           "function main: string;\nvar r: TRvcRec; a: array [1..2] of string; v: Variant; s: string; i: Integer;\n"
           "begin\n  s := Copy('mnop', 1, 4);\n  r.S := s;\n  a[1] := s;\n  v := s;\n  for i := 1 to 4 do s[i] := Chr(48 + i);\n"
           "  Result := s + r.S + a[1] + v;\n  s := r.S;\n  s[1] := 'r';\n  v := a[1];\n  v[2] := Chr(86);\n"
           "  Result := Result + '/' + s + r.S + a[1] + v;\nend;",
           "= ", true},
          {"a unit-level text and the routine's result",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  G := Copy('unit', 1, 4);\n  H := G;\n  s := G;\n"
           "  Result := RvcGlobal;\n  Result[1] := Chr(82);\n  for i := 2 to Length(Result) do Result[i] := 'x';\n"
           "  GA[2] := G;\n  G[2] := 'Z';\n  Result := Result + '/' + G + '/' + H + '/' + s + '/' + GA[2];\nend;",
           "= ", true},
          {"a const parameter and a Char variable written",
           "procedure RvcConstPut(const t: string);\nbegin\n  t[1] := 'c';\n  H := t;\nend;\n"
           "function main: string;\nvar s: string; c: Char;\nbegin\n  s := Copy('abc', 1, 3);\n  RvcConstPut(s);\n"
           "  c := s[2];\n  c[1] := 'k';\n  Result := s + H + c + s[2];\nend;",
           "", true},
          {"texts with characters of three and four bytes",
           "function main: string;\nvar s, t: string; i, n: Integer;\nbegin\n  s := 'a\xE2\x82\xAC" "b\xF0\x9F\x98\x80" "c';\n  t := s;\n"
           "  n := 0;\n  for i := 1 to Length(s) do begin\n    if s[i] > #127 then n := n + 1;\n"
           "    if s[i] = #128 then n := n + 100;\n    if s[i] >= 'b' then s[i] := Chr(Ord(s[i]) - 1);\n  end;\n"
           "  s[2] := #226;\n  Result := IntToStr(n) + ' ' + IntToStr(Length(s)) + ' ' + IntToStr(Ord(s[9])) + ' ' + t;\nend;",
           "= ", true},
          {"a character read into a Variant holding a number",
           "function main: string;\nvar v, w: Variant; s: string; n: Int64;\nbegin\n  s := '75';\n  v := 1.5;\n"
           "  n := 5000000000;\n  w := n;\n  v := s[1];\n  w := s[2];\n  Result := IntToStr(VarType(v)) + v + IntToStr(VarType(w)) + w;\nend;",
           "= ", true},
          {"a text changed by routines given its place, then written",
           "function main: string;\nvar s, t: string; i: Integer;\nbegin\n  s := Copy('abcdef', 1, 6);\n  t := s;\n"
           "  Delete(s, 1, 2);\n  s[1] := 'x';\n  Insert('zz', s, 2);\n  for i := 1 to Length(s) do s[i] := Chr(Ord(s[i]) - 32);\n"
           "  Result := s + '/' + t;\n  t := s;\n  Delete(t, 3, 1);\n  t[3] := '!';\n  Result := Result + '/' + s + '/' + t;\nend;",
           "= ", true},
          {"a text written while the last value holds it",
           "function main: string;\nvar s, t: string; i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do begin\n"
           "    s := Chr(64 + i);\n    s[1] := 'z';\n    t := s;\n    s[1] := Chr(97);\n    Result := Result + s + t;\n"
           "  end;\nend;",
           "= ", true},
          {"a code that raises",
           "function main: string;\nvar s: string; z, i: Integer;\nbegin\n  s := Copy('abc', 1, 3);\n  z := 0;\n"
           "  Result := '';\n  for i := 1 to 3 do\n    try\n      if i = 2 then s[i] := Chr(10 div z) else s[i] := Chr(64 + i);\n"
           "    except\n      on E: Exception do Result := Result + E.Message + ';';\n    end;\n"
           "  Result := Result + s;\nend;",
           "= ", true},
          {"an index that raises",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := Copy('abc', 1, 3);\n  Result := '';\n"
           "  for i := 1 to 4 do\n    try\n      s[i div (i - 3)] := 'k';\n    except\n"
           "      on E: Exception do Result := Result + E.Message + ';';\n    end;\n  Result := Result + s;\nend;",
           "= ", true},
          {"codes and indexes of other kinds",
           "function main: string;\nvar s: string; n: Int64; v: Variant;\nbegin\n  s := Copy('abcdef', 1, 6);\n"
           "  n := 4294967362;\n  s[1] := Chr(n);\n  s[2] := Chr(-1);\n  v := 3;\n  s[v] := 'v';\n  v := '4';\n"
           "  s[v] := Chr(87);\n  Result := s + IntToStr(Ord(s[2]));\nend;",
           "", true},
          {"a text written through a Variant that holds no text",
           "function main: string;\nvar v: Variant;\nbegin\n  v := 12;\n  Result := 'a';\n  v[1] := 'x';\n"
           "  Result := VarToStr(v);\nend;",
           "", true},
          {"characters of a Variant that holds no text compared",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  Result := '';\n  v := 'ab';\n"
           "  for i := 1 to 2 do begin\n    if v[i] = 'b' then Result := Result + 'b';\n    if i = 1 then v := 25;\n  end;\nend;",
           "", true},
          {"comparisons with literals of bytes past 127 and of #0",
           "function main: string;\nvar s: string; i, n: Integer;\nbegin\n  s := 'a' + #0 + #200 + 'Z' + #127 + #128;\n"
           "  n := 0;\n  for i := 1 to Length(s) do begin\n    if s[i] > #127 then n := n + 1;\n"
           "    if s[i] = #0 then n := n + 10;\n    if s[i] <= #128 then n := n + 100;\n    if s[i] >= 'a' then n := n + 1000;\n"
           "    if s[i] <> #200 then n := n + 10000;\n    if s[i] < 'Z' then n := n + 100000;\n  end;\n"
           "  Result := IntToStr(n);\n  i := 0;\n  repeat i := i + 1 until s[i] = #128;\n"
           "  while s[i] <> 'a' do i := i - 1;\n  Result := Result + ' ' + IntToStr(i);\nend;",
           "= ", true},
      },
      ReviewCharsInPlaceRun);
}

// The left side of each condition here has to be computed before the comparison, by div, mod, an
// element read, a sum or a call, instead of being a plain variable.
TEST_F(ReviewCharsInPlace, ConditionsWithOperandsOfTheirOwn) {
  // In the first case two different conditions raise: with i = 2 the divisor z + i - 2 is zero,
  // after 'z' has already been added, and with i = 3 the divisor i - 3 is zero before anything is
  // added. The order of the output therefore shows which condition failed. In the second case j
  // grows before the test that continues, so a skipped turn still moves the loop towards its
  // break. In the third, v is in turn a fraction, a text, a Boolean and an integer at the same
  // condition.
  ExpectUnitCasesAgree(
      ReviewCharsInPlaceDecls,
      {
          {"an operand that raises, caught in the loop",
           "function main: string;\nvar i, z: Integer; a: array [1..3] of Integer;\nbegin\n  Result := '';\n  z := 0;\n"
           "  for i := 1 to 5 do\n    try\n      if (10 div (i - 3)) = 5 then Result := Result + 'f';\n"
           "      if a[i] = 0 then Result := Result + 'z';\n      if (i * 7) mod (z + i - 2) = 1 then Result := Result + 'm';\n"
           "    except\n      on E: Exception do Result := Result + IntToStr(i) + E.Message + ';';\n    end;\nend;",
           "= ", true},
          {"break, continue and exit under such conditions",
           "function main: Integer;\nvar i, j: Integer; a: array [0..9] of Integer;\nbegin\n  Result := 0;\n"
           "  for i := 0 to 9 do a[i] := i * 3 mod 10;\n  for i := 0 to 9 do begin\n    j := 0;\n"
           "    while True do begin\n      j := j + 1;\n      if (i + j) mod 4 = 0 then continue;\n"
           "      if a[i] + j > 12 then break;\n      Result := Result + 1;\n      if Result * 2 > 120 then exit;\n"
           "    end;\n  end;\nend;",
           "= ", true},
          {"a Variant whose kind changes from turn to turn",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 8 do begin\n"
           "    case i mod 4 of\n      0: v := i;\n      1: v := i + 0.5;\n      2: v := IntToStr(i);\n      3: v := i > 4;\n"
           "    end;\n    if (v + 1) > 3 then Result := Result + 'g' else Result := Result + 'l';\n"
           "    if Length(VarToStr(v)) = 1 then Result := Result + '1';\n  end;\nend;",
           "", false},
      },
      ReviewCharsInPlaceRun);
}

// Counting starts from inside the nested loops, at j = 2 and i = 4, when the loops, conditions and
// character writes are already under way. The statements that follow must be counted as the token
// reader counts them.
TEST_F(ReviewCharsInPlace, AHookSetMidRunCountsEveryStatement) {
  // StartCounting is called within an expression whose sum goes into n, so the start falls in the
  // middle of a statement. The condition i * j = 12 holds at i = 6, j = 2 and at i = 4, j = 3, so
  // the text is written by a conditional assignment both after and before the point in the row
  // where counting began.
  const String Source =
      "unit K;\nfunction main: string;\nvar s: string; c: Char; i, j, n: Integer;\nbegin\n  s := Copy('abcdefgh', 1, 8);\n"
      "  n := 0;\n  for j := 1 to 3 do\n    for i := 1 to 8 do begin\n      if (i + j) mod 3 = 0 then n := n + 1;\n"
      "      if s[i] = 'c' then n := n + 10;\n      s[i] := Chr(Ord(s[i]) + 1);\n      c := s[i];\n"
      "      if i * j = 12 then s[i] := 'q';\n      if (j = 2) and (i = 4) then n := n + StartCounting;\n"
      "      if (i - 7) > 0 then continue;\n    end;\n  Result := s + c + IntToStr(n);\nend;\nend.\n";
  // Joins the count and the returned value, so one comparison covers both.
  auto Count = [&](TKxInterpreterProgram& H) {
    Variant Value;
    const int N = CountStatementsOnceStarted(H, Source, 100, Value);
    return IntToStr(N) + " statements, " + VarToStr(Value);
  };
  // The token reader supplies the expected text; no count is written down here, so the script can
  // change without a number to update.
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Count(Read);
  EXPECT_EQ(Count(Compiled), Want);
  // The same program object runs a second time, to show that the hook set during the first run
  // leaves nothing behind that changes the next one.
  EXPECT_EQ(Count(Compiled), Want);
  // Equal counts of zero would pass the checks above without proving anything, so the count must
  // not be zero.
  EXPECT_NE(Want.substr(0, 2), "0 ") << Want;
}

// A descendant answering Kept with a text it holds itself.
class TReviewCharsInPlaceHost : public TKxInterpreterProgram {
 public:
  TReviewCharsInPlaceHost() : TKxInterpreterProgram(nullptr) {}
  // Public, so that the test can read it after a run and see whether the script's writes reached
  // it.
  Variant Kept = String("kept");
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    // Only the bare name is answered. A name asked of an object, and all other names, go on to the
    // base class.
    if (!Args.Obj && Cmp(Identifier, "Kept")) {
      Value = Kept;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

// Logs every name it is asked for and every statement; answers Tick (one
// more on each read).
class TReviewCharsInPlaceAsker : public TKxInterpreterProgram {
 public:
  TReviewCharsInPlaceAsker() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  // Raised before it is answered, so the first read gives 1. The test sets it back to 0 before
  // each pass.
  int Ticks = 0;
  // The read of Tick that raises (0: none).
  int RaiseAt = 0;
  // Position of the expression being worked on, added to each log entry. Two runs then agree only
  // if they ask at the same place in the source as well as in the same order.
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      Value = ++Ticks;
      // Logged before the throw below, so the read that raises is in the log too.
      Log.push_back("tick " + IntToStr(Ticks) + Here());
      if (Ticks == RaiseAt) throw EConvertError("tick " + IntToStr(Ticks));
      return true;
    }
    // The base class answers first and the entry is written afterwards, because it records whether
    // the name was found. A name nobody knows is logged as well.
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back("get " + Identifier + (Found ? " found" : " none") + Here());
    return Found;
  }
  void DoOnStatement() override {
    // Logged before the base class runs its part, so the entry is there whatever a handler does.
    Log.push_back("stmt" + Here());
    TKxInterpreterProgram::DoOnStatement();
  }
};

// Tick changes with every read, so asking twice, asking in another order or leaving out a read
// changes the result, the log or the final count.
TEST_F(ReviewCharsInPlace, NamesTheHostAnswersAreAskedOnceEach) {
  // In the first body index and code both read Tick. If the index is read first, the opening turn
  // puts Chr(66) into s[2]; if the code were read first, it would put Chr(65) into s[3]. In the
  // fourth body, with nothing raised, the third turn's second read gives 6, and 6 * 2 > 9 ends the
  // loop. In the fifth the fourth read gives the index 0, which lies before the first character.
  const char* const Bodies[] = {
      "  s := Copy('abcabc', 1, 6);\n  for i := 1 to 6 do s[Tick mod 6 + 1] := Chr(64 + Tick);\n  Result := s;\n",
      "  s := Copy('abcabc', 1, 6);\n  for i := 1 to 6 do s[i] := Chr(Tick + 70);\n"
      "  for i := 1 to 3 do s[Tick mod 6 + 1] := 'z';\n  Result := s;\n",
      "  s := 'abcabc';\n  for i := 1 to 8 do if s[Tick mod 6 + 1] = 'b' then Result := Result + 'b';\n",
      "  for i := 1 to 6 do begin\n    if (Tick + i) mod 3 = 0 then Result := Result + 't';\n"
      "    if Tick * 2 > 9 then break;\n  end;\n",
      "  s := 'xyz';\n  for i := 1 to 5 do begin\n    c := s[Tick mod 4];\n    Result := Result + c;\n  end;\n",
      "  G := Copy('abcb', 1, 4);\n  for i := 1 to 4 do begin\n    if G[i] = 'b' then G[i] := Chr(Tick + 64);\n"
      "    if G[i] < 'c' then G[i] := 'y';\n    c := G[i];\n    Result := Result + c;\n  end;\n  Result := Result + G;\n",
  };
  for (const char* Body : Bodies) {
    const String Source = String("unit T;\nvar G: string;\nfunction main: string;\nvar s: string; c: Char; i: Integer;\nbegin\n"
                                 "  Result := '';\n") + Body + "end;\nend.";
    // 0 lets the body run without a raise; 1 raises on the very first read, and 3 asks for it
    // later, once characters may already have been written.
    for (int Raise : {0, 1, 3}) {
      // A statement handler may change how a run proceeds, so every body is compared both with and
      // without one.
      for (bool Hooked : {false, true}) {
        // New programs for each combination, so neither ticks nor log entries carry over from
        // another one.
        TReviewCharsInPlaceAsker Run, Read;
        KxSetTokenReading(Read, true);
        Run.RaiseAt = Read.RaiseAt = Raise;
        if (Hooked) {
          // The handler does nothing; what matters is that one is set, and on both programs alike.
          Run.SetOnStatement(TNotifyEvent([](TObject*) {}));
          Read.SetOnStatement(TNotifyEvent([](TObject*) {}));
        }
        // The second pass gives the same objects the same source again, to catch anything a first
        // run, perhaps one ended by an error, leaves in them.
        for (int Pass = 1; Pass <= 2; ++Pass) {
          Run.SetSource(Source);
          Read.SetSource(Source);
          // Without this the second pass would go on counting, and RaiseAt would no longer mean
          // the first or third read of the pass. The logs are not emptied, so the comparison in
          // pass 2 covers the entries of both passes.
          Run.Ticks = Read.Ticks = 0;
          const String Got = PlacedOutcomeOf(Run);
          const String Want = PlacedOutcomeOf(Read);
          const String Where = String(Body) + ", raising at " + IntToStr(Raise) + (Hooked ? ", hooked" : "") +
                               ", pass " + IntToStr(Pass);
          EXPECT_EQ(Got, Want) << Where;
          EXPECT_EQ(Run.Log, Read.Log) << Where;
          EXPECT_EQ(Run.Ticks, Read.Ticks) << Where;
        }
      }
    }
  }
}

// The script writes into a text taken from the host's own Variant, and into a parameter that the
// host passed in. Neither of the host's values may change.
TEST_F(ReviewCharsInPlace, TextsTheHostHoldsKeepTheirCharacters) {
  // main fills its copy with 'w' and puts Chr(88) second, then reads Kept again, so the right
  // result is 'wXwwkept'. A write that reached the host's text would spoil the second half.
  const String Source = String(ReviewCharsInPlaceDecls) +
                        "function Edit(t: string): string;\nvar i: Integer;\nbegin\n"
                        "  for i := 1 to Length(t) do t[i] := Chr(48 + i);\n  t[1] := 'e';\n  Result := t;\nend;\n"
                        "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := Kept;\n"
                        "  for i := 1 to Length(s) do s[i] := 'w';\n  s[2] := Chr(88);\n  Result := s + Kept;\nend;\n"
                        "end.";
  for (int Pass = 1; Pass <= 2; ++Pass) {
    TReviewCharsInPlaceHost Host, Read;
    KxSetTokenReading(Read, true);
    // Besides comparing the two ways of running, this gives Host the source that holds Edit, so it
    // has to come before the CallFunction below.
    EXPECT_EQ(OutcomeOf(Host, Source), OutcomeOf(Read, Source));
    EXPECT_EQ(VarToStr(Host.Kept), "kept");
    // Arguments the host gives.
    Variant Arg = String("host");
    const Variant Got = Host.CallFunction("Edit", nullptr, {Arg});
    // Edit turns the four characters into '1234' and then puts 'e' first.
    EXPECT_EQ(VarToStr(Got), "e234");
    EXPECT_EQ(VarToStr(Arg), "host");
    // Checked again because the call from the host is a second chance for a write to reach Kept.
    EXPECT_EQ(VarToStr(Host.Kept), "kept");
  }
}

}  // namespace
}  // namespace kxtest
