// Unit-level variables and constants read and written from compiled routine
// bodies: the outcome, the statement count and the errors are those of the
// token-reading interpreter (a descendant class, which reads every body token
// by token), and plain loops over them run without reading tokens at all.
// The host may take a unit variable away or answer its name otherwise in the
// middle of a run; the body then follows what a lookup finds.
#include "TestBindings.h"

using namespace kxtest;

namespace {

// The bindings are registered before every test. The host routines and the record of this file are
// not: a test whose scripts use Used, ShadowTotal, DropTotal or TTestCell calls AddHostRoutines
// first.
class UnitVariablesCompiled : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// What two runs are compared by: the text of the result or error, and how many times the statement
// hook fired.
struct TOutcome {
  String Text;
  // Stays 0 when the run was made without counting, so comparing two such runs by this field says
  // nothing about them.
  int Statements = 0;
};

// Counting statements sets the statement hook, which compiled code checks
// at every statement; without it nothing but the code itself runs there.
TOutcome RunCounting(TKxInterpreterProgram& P, const String& Source, bool Count = true) {
  TOutcome O;
  // The hook writes into the local O, so it is good for this one run. Every call installs a new
  // hook or an empty one before the program starts; run a program that has been here through this
  // function again, or clear its hook first.
  P.SetOnStatement(Count ? TNotifyEvent([&](TObject*) { ++O.Statements; }) : TNotifyEvent());
  // Only texts that begin with "error " get a place added below. An exception raised by a script
  // or a host routine reads like "EDivByZero: ..." and is compared by its text alone.
  O.Text = OutcomeOf(P, Source);
  // Where an error stood, besides its text.
  if (const auto* E = P.LastError(); E && O.Text.substr(0, 6) == "error ") O.Text += " at " + IntToStr(E->ErrPos);
  return O;
}

// Runs Source compiled and token-read, twice each, and expects the same
// outcome and statement count; gives the compiled outcome.
String ExpectUnitVarsSame(const char* Name, const String& Source) {
  // Both programs are kept for the two runs, so the second round meets programs that have already
  // run the source once.
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  String First;
  for (int Run = 1; Run <= 2; ++Run) {
    // The declarators are evaluated in order, compiled run first and token-read run second. Tests
    // that split UsedLog into quarters rely on this: the quarters are compiled, token-read,
    // compiled, token-read. Swapping the two calls or adding a third one changes what those
    // quarters mean.
    const TOutcome A = RunCounting(Compiled, Source), B = RunCounting(Read, Source);
    EXPECT_EQ(A.Text, B.Text) << Name << ", run " << Run;
    // Equal counts show that the compiled body stops for the hook once for every statement the
    // token reader stops at, also in loops and in branches that end early.
    EXPECT_EQ(A.Statements, B.Statements) << Name << ", run " << Run;
    // The caller checks the first compiled outcome against its expected text; the second is
    // checked here against the token reader only.
    if (Run == 1) First = A.Text;
  }
  return First;
}

// The host routines below act on the adapter of the program running.
TKxInterpreterAdapter* Target = nullptr;

// Answers the name Total with a constant from now on.
void HostShadowTotal(Variant& V, TKxInterpreterArgs&) {
  // Target must already point to the adapter of the program that is running, since the routine
  // gets no program of its own to ask. Any later read of Total then has to give 1000.
  Target->AddConst("Test", "Total", 1000);
  V = 0;
}
// Takes the unit variable Total away.
void HostDropTotal(Variant& V, TKxInterpreterArgs&) {
  // After this a lookup of Total finds nothing, and the next statement that reads or writes it has
  // to fail, even in a body compiled while the variable was there.
  Target->SrcVars()->DeleteVar("", "Total");
  V = 0;
}

// Notes whether its caller uses its result.
String UsedLog;
// Called from scripts as Used. Besides logging, it returns its argument plus 1, so that nested
// calls can be told apart in the log: Used(Used(7)) writes 7 and then 8.
void HostUsed(Variant& V, TKxInterpreterArgs& Args) {
  // One entry is the argument, then u or - for a result used or not, then f if it is forced, then
  // a space. The entries have different lengths, 3 or 4 characters here for one digit, so logs are
  // compared as text and not entry by entry.
  UsedLog += IntToStr(Args.Values[0].AsInteger()) + (Args.ResultUsed ? "u" : "-") +
             (Args.ResultForced ? "f " : " ");
  V = Args.Values[0].AsInteger() + 1;
}

// Several tests call this, in whatever order they are run or filtered, and the flag lets only the
// first call register. The names go into the global adapter, where they stay for the tests that
// follow.
void AddHostRoutines() {
  static bool Done = false;
  if (Done) return;
  Done = true;
  // Used declares an Integer parameter and result; the two routines after it take nothing and give
  // 0, so a script may call them as a statement or on a right-hand side. The record registered
  // last has 16 bytes, with an Integer at 0, a Boolean at 4 and a Double at 8; the offsets must
  // fit the types, as the fields are stored in place.
  GlobalKxInterpreterAdapter()->AddFunction("Test", "Used", HostUsed, 1, {varInteger}, varInteger);
  GlobalKxInterpreterAdapter()->AddFunction("Test", "ShadowTotal", HostShadowTotal, 0, {}, varInteger);
  GlobalKxInterpreterAdapter()->AddFunction("Test", "DropTotal", HostDropTotal, 0, {}, varInteger);
  // A host record with typed fields.
  GlobalKxInterpreterAdapter()->AddRec(
      "Test", "TTestCell", 16, {RFD("N", 0, varInteger), RFD("B", 4, varBoolean), RFD("D", 8, varDouble)},
      nullptr, nullptr, nullptr);
}

}  // namespace

TEST_F(UnitVariablesCompiled, AgreeWithReadingTheTokens) {
  // Result holds the start of the expected outcome, not the whole of it, so a case can name an
  // error number and leave the place out. The full text is still compared between the two ways of
  // running.
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // Results are packed so that one number shows several values. 15015 is total 150 times 100 plus
  // the 15 primes up to 50. In 51 the local n of Inner gives the 5, and the 1 shows that the
  // unit-level n was not touched. 165 is 81 + 49 + 25 + 9 + 1, read from the array with a
  // unit-level counter going down by 2. In the index case i is 4 when a[i] leaves the range 1..3,
  // so the loop stops with error 171.
  const TCase Cases[] = {
      {"scalars, constants and a static array", R"(
        unit A;
        const Limit = 50; Modulus = 1009;
        var total, count: Integer; flags: array [0..50] of Boolean;
        function main: Integer;
        var i, j: Integer;
        begin
          total := 0; count := 0;
          for i := 0 to Limit do flags[i] := True;
          for i := 2 to Limit do
            if flags[i] then begin
              count := count + 1;
              j := i * i;
              while j <= Limit do begin flags[j] := False; j := j + i; end;
            end;
          for i := 1 to Limit do total := (total * 31 + i) mod Modulus;
          Result := total * 100 + count;
        end;
        end.)",
       "15015"},
      {"routines writing unit state, a string appended to, a Double", R"(
        unit A;
        var acc: Integer; log: string; d: Double;
        procedure Add(n: Integer); begin acc := acc + n; log := log + IntToStr(n mod 10); end;
        function main: string;
        var i: Integer;
        begin
          acc := 0; log := ''; d := 1;
          for i := 1 to 12 do begin Add(i); d := d + acc; end;
          d := 7;
          Result := IntToStr(acc) + ' ' + log + ' ' + FloatToStr(d);
        end;
        end.)",
       "78 123456789012 7"},
      {"a local hides the unit variable of its name", R"(
        unit A;
        var n: Integer;
        function Inner: Integer; var n: Integer; begin n := 5; Result := n; end;
        function main: Integer;
        begin
          n := 1;
          Result := Inner * 10 + n;
        end;
        end.)",
       "51"},
      {"a dynamic array and a unit loop counter", R"(
        unit A;
        var a: array of Integer; k, s: Integer;
        function main: Integer;
        begin
          SetLength(a, 10);
          for k := 0 to 9 do a[k] := k * k;
          s := 0;
          k := 9;
          repeat s := s + a[k]; k := k - 2; until k < 0;
          Result := s;
        end;
        end.)",
       "165"},
      {"an index out of range and a wrong type stop where they did", R"(
        unit A;
        var a: array [1..3] of Integer; s: string; i: Integer;
        function main: Integer;
        begin
          s := 'x';
          for i := 1 to 4 do a[i] := i;
          Result := 0;
        end;
        end.)",
       "error 171"},
      {"a string where a number is read", R"(
        unit A;
        var s: string; i: Integer;
        function main: Integer;
        begin
          s := 'x';
          i := 1;
          Result := i + s;
        end;
        end.)",
       ""},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    // Only as many characters as the case gives are compared, and the whole outcome is printed on
    // a mismatch.
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// Equal outcomes do not show which way a body was run, as falling back to the tokens gives the
// same values. This test therefore counts the statements read from tokens, and uses no statement
// hook.
TEST_F(UnitVariablesCompiled, PlainLoopsReadNoTokens) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // 299 is the number of neighbouring pairs among 300 sorted elements, so one pair out of order
  // would lower it. In the record case the plain sum 1225 loses 10 by the drift, and the elements
  // starting at 0, 3 and 6 turn round below zero and regain 18, 12 and 6: 1251. In the try case 1
  // to 100 add up to 5050, which is 5 modulo 1009, and g adds 100.
  const TCase Cases[] = {
      {"a bubble sort over a unit-level array", R"(
        unit A;
        const Limit = 300;
        var a: array [0..299] of Integer; n, total: Integer;
        function main: Integer;
        var i, j, t: Integer;
        begin
          n := Limit;
          for i := 0 to n - 1 do a[i] := (i * 7919) mod 301;
          for i := n - 1 downto 1 do
            for j := 0 to i - 1 do
              if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t; end;
          total := 0;
          for i := 1 to n - 1 do if a[i - 1] <= a[i] then total := total + 1;
          Result := total;
        end;
        end.)",
       "299"},
      {"procedure calls, case and string characters", R"(
        unit A;
        var acc: Integer;
        procedure Add(n: Integer); begin acc := (acc + n) mod 1009; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        var i: Integer; s: string;
        begin
          acc := 0; s := 'abc';
          for i := 1 to 100 do begin
            Add(i);
            Add(Twice(i) xor 5);
            case i mod 4 of 0: s[1] := s[3]; 1..2: acc := acc + 1; else acc := acc - 1; end;
          end;
          Result := acc;
        end;
        end.)",
       "140"},
      {"fields of a unit-level record array", R"(
        unit A;
        type TP = record x, vx: Integer; end;
        var ps: array [0..49] of TP;
        function main: Integer;
        var i, step, s: Integer;
        begin
          for i := 0 to 49 do begin ps[i].x := i; ps[i].vx := i mod 3 - 1; end;
          for step := 1 to 10 do
            for i := 0 to 49 do begin
              ps[i].x := ps[i].x + ps[i].vx;
              if ps[i].x < 0 then ps[i].vx := -ps[i].vx;
            end;
          s := 0;
          for i := 0 to 49 do s := s + ps[i].x;
          Result := s;
        end;
        end.)",
       "1251"},
      {"try statements that raise nothing", R"(
        unit A;
        var g: Integer;
        function main: Integer;
        var i, s: Integer;
        begin
          s := 0; g := 0;
          for i := 1 to 100 do begin
            try s := s + i; except s := 0; end;
            try g := g + 1; finally s := s mod 1009; end;
          end;
          Result := s + g;
        end;
        end.)",
       "105"},
  };
  for (const TCase& C : Cases) {
    // One new program for each case. The source is set once and Run is called twice, so the second
    // run finds the bodies the first one compiled.
    TKxInterpreterProgram P(nullptr);
    P.SetSource(C.Source);
    P.Run();  // the first run compiles the bodies
    // The counter is not reset between cases, so only its growth over the second run counts.
    const std::uint64_t Before = KxTokenReadStatements();
    P.Run();
    // Here the whole result has to match, not just its start, because every case ends in a plain
    // number.
    EXPECT_EQ(VarToStr(P.Value()), C.Result) << C.Name;
    // Exactly zero: a single statement that falls back to the tokens fails the case.
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name;
  }
}

// The host changes what the name Total means between two statements of a
// loop: a constant answers it from then on, or it names nothing.
TEST_F(UnitVariablesCompiled, FollowTheHostChangingTheNameMidRun) {
  // The scripts call ShadowTotal and DropTotal, which exist only once this has run.
  AddHostRoutines();
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // In the first case two passes read 1 and make s = 11; from the third on Total is 1000, whose
  // last digit is 0, so s becomes 110 and 1100. The result is 1100 * 10000 + 1000 = 11001000. In
  // the second, Total is taken away when i is 2, and the third pass fails as it reads it. In the
  // third, the name goes in the middle of Bump, so the very next statement, Result := Total, has
  // to fail inside the routine.
  const TCase Cases[] = {
      {"shadowed by a constant from a call statement", R"(
        unit A;
        var Total: Integer;
        function main: Integer;
        var i, s: Integer;
        begin
          Total := 1; s := 0;
          for i := 1 to 4 do begin
            if i = 3 then ShadowTotal;
            s := s * 10 + Total mod 10;
          end;
          Result := s * 10000 + Total;
        end;
        end.)",
       "11001000"},
      {"taken away by a call in an assignment", R"(
        unit A;
        var Total: Integer;
        function main: Integer;
        var i, k: Integer;
        begin
          Total := 0;
          for i := 1 to 4 do begin
            Total := Total + i;
            if i = 2 then k := DropTotal();
          end;
          Result := Total;
        end;
        end.)",
       "error 104"},
      {"taken away inside a routine called from an assignment", R"(
        unit A;
        var Total: Integer;
        function Bump(n: Integer): Integer;
        begin
          Total := Total + n;
          if n = 2 then DropTotal;
          Result := Total;
        end;
        function main: Integer;
        var i, k: Integer;
        begin
          Total := 0;
          for i := 1 to 4 do k := Bump(i);
          Result := k;
        end;
        end.)",
       "error 104"},
  };
  // Each case runs once without the statement hook and once with it, because the hook is checked
  // at every statement and the name must be followed in both settings.
  for (const TCase& C : Cases)
    for (bool Count : {false, true}) {
      // New programs for each setting: the host routines change the adapter for good, and a run
      // must start with Total as an ordinary variable.
      TKxInterpreterProgram Compiled(nullptr);
      TTokenRead Read;
      // Target has to be moved before each run. If it still named the other program, the host
      // routine would change a name there and the script running now would never notice.
      Target = Read.GetAdapter();
      const TOutcome Want = RunCounting(Read, C.Source, Count);
      Target = Compiled.GetAdapter();
      const TOutcome Got = RunCounting(Compiled, C.Source, Count);
      // The token-read outcome is the measure, and the start of it is also pinned by the case
      // below, so that both going wrong in the same way is noticed.
      EXPECT_EQ(Got.Text, Want.Text) << C.Name << ", counting " << Count;
      EXPECT_EQ(Got.Statements, Want.Statements) << C.Name;
      EXPECT_EQ(Got.Text.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got.Text;
    }
}

// Bitwise operators, case statements and characters of strings in compiled
// bodies give what the token-reading interpreter gives, errors included.
TEST_F(UnitVariablesCompiled, OperatorsCaseAndCharactersAgree) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // The Boolean case gives 55 because and binds tighter than xor: 1, 5, 7, 11, 13 and 14 pass the
  // and, and 4 comes in through the xor. In the long case statement a negative i keeps its sign
  // under mod, so -4 to -2 reach the first arm and -1 goes to else. x runs 1, 1.5, 3, 4.5, 9, 9.5.
  // Where arms overlap the first wins: 2 and 3 add 1, not 100, and n is 203 when 7 breaks the
  // loop. The last case ends in ERangeError, as s has six characters and s[7] is written.
  const TCase Cases[] = {
      {"bitwise operators, shifts past 31 and negative operands", R"(
        unit A;
        function main: string;
        var i, j, s: Integer; m: Integer;
        begin
          s := 0; m := -2147483647 - 1;
          for i := -3 to 40 do begin
            j := i * 37 - 5;
            s := s xor ((i shl (i mod 7)) + (j shr 3) + (i and j) - (i or 17) + (not j));
            s := s + (1 shl i) + ((-i) shr (i + 1));
          end;
          Result := IntToStr(s) + ' ' + IntToStr(-m) + ' ' + IntToStr(not m) + ' ' + IntToStr(1 shl 33);
        end;
        end.)",
       ""},
      {"Booleans under not, and, or and xor", R"(
        unit A;
        function main: Integer;
        var i, n: Integer; a, b: Boolean;
        begin
          n := 0;
          for i := 0 to 15 do begin
            a := i mod 3 = 0; b := i mod 2 = 1;
            if (not a) and (b or (i > 10)) xor (i = 4) then n := n + i;
          end;
          Result := n;
        end;
        end.)",
       "55"},
      {"case over labels, ranges, lists and else", R"(
        unit A;
        function main: string;
        var i: Integer; t: string; x: Double;
        begin
          t := ''; x := 1;
          for i := -4 to 14 do
            case i mod 12 of
              -4..-2: t := t + 'n';
              0: begin t := t + 'z'; x := x * 2; end;
              1, 3, 5: t := t + 'o';
              6..8, 11: ;
              9: if i > 5 then continue else t := t + '?';
            else
              t := t + 'e';
              x := x + 0.5;
            end;
          Result := t + ' ' + FloatToStr(x);
        end;
        end.)",
       "nnnezoeoeoezoe 9.5"},
      {"the first arm that matches runs, exit and break inside", R"(
        unit A;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 10 do begin
            case i of
              1..3: n := n + 1;
              2..5: n := n + 100;
              7: break;
            end;
          end;
          case n of 303: exit; end;
          Result := n;
        end;
        end.)",
       ""},
      {"a selector that is no Integer", R"(
        unit A;
        function main: Integer;
        var d: Double; s: string;
        begin
          Result := 0; d := 2.5; s := 'x';
          case d of 2: Result := 1; end;
          case s of 1: Result := 2; end;
        end;
        end.)",
       ""},
      {"characters read and written, out of range at the end", R"(
        unit A;
        var g: string;
        function main: string;
        var s, t: string; i, h: Integer;
        begin
          s := 'abcdef'; t := s; g := 'xyz'; h := 0;
          for i := 1 to 6 do begin
            h := h * 7 + Ord(s[i]);
            if i mod 2 = 0 then s[i] := 'Q';
            if i <= 3 then g[i] := s[i];
          end;
          s[1] := ''; s[3] := 12;
          Result := s + '/' + t + '/' + g + '/' + IntToStr(h);
          s[7] := 'x';
        end;
        end.)",
       "ERangeError"},
  };
  // ExpectUnitVarsSame compares statement counts as well, so an arm that runs one statement too
  // many is noticed even when the result is the same.
  for (const TCase& C : Cases) {
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// Procedure-call statements: script and host routines called for their
// effects, with arguments that call others; the host sees its result unused
// there, as the token-reading interpreter tells it.
TEST_F(UnitVariablesCompiled, ProcedureCallStatementsAgree) {
  AddHostRoutines();
  // Each pass uses the host routine in three ways: as a statement, as an argument and on a
  // right-hand side. Twice(i) as a statement drops the result of a script function. Fails(0) comes
  // after Result is set, so the error must win over a value already there.
  const String Source = R"(
    unit A;
    var acc: Integer; log: string;
    procedure Add(n: Integer); begin acc := (acc + n) mod 1009; end;
    procedure Note(s: string; n: Integer); begin log := log + s + IntToStr(n); end;
    function Twice(n: Integer): Integer; begin Result := n * 2; end;
    function Fails(n: Integer): Integer; begin Result := 10 div n; end;
    function main: string;
    var i, k: Integer;
    begin
      acc := 0; log := '';
      for i := 1 to 30 do begin
        Add(i);
        Add(Twice(i) + 1);
        if i mod 10 = 0 then Note('at', Twice(i));
        Used(i mod 3);
        k := Used(Used(7));
        Twice(i);
      end;
      Result := IntToStr(acc) + ' ' + log + ' ' + IntToStr(k);
      Fails(0);
    end;
    end.)";
  // The log belongs to the whole file; without clearing it, entries of an earlier test would shift
  // the quarters taken below.
  UsedLog = "";
  const String Got = ExpectUnitVarsSame("procedure calls", Source);
  // Twelve characters are the class name with its colon and space, so the wording of the message
  // is left open.
  EXPECT_EQ(Got.substr(0, 12), "EDivByZero: ") << Got;
  // Both modes ran the same calls, twice each: the log is two equal halves.
  const String Log = UsedLog;
  // Four runs wrote the log. If they did not write the same amount the length may not divide by
  // four, and cutting it into quarters would be meaningless, so the test stops here.
  ASSERT_EQ(Log.size() % 4, 0u);
  // The first quarter is the compiled run and the second the token-read one, so this compares the
  // two modes, not two runs of the same mode.
  EXPECT_EQ(Log.substr(0, Log.size() / 4), Log.substr(Log.size() / 4, Log.size() / 4));
  // The first two passes in full. Used(i mod 3) is a statement, so its result is unused: 1- and
  // then 2-. In k := Used(Used(7)) the inner call runs first and is used as an argument, 7u, and
  // the outer one gets 8 and is assigned, 8uf.
  EXPECT_EQ(Log.substr(0, 20), "1- 7u 8uf 2- 7u 8uf ") << Log;
}

// Fields of records, of record variables and of elements of record arrays,
// read and written by compiled bodies, agree with the token-reading
// interpreter: shared and copied records, fields holding other types, typed
// fields of host records, and every way the designator can fail.
TEST_F(UnitVariablesCompiled, RecordFieldsAgree) {
  AddHostRoutines();  // TTestCell
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // Storing a record copies it. After v := a[2] the element is set to 7 while v.x still reads 41,
  // and q.x := 2 leaves r.x alone, so g.x is 1 + 2 = 3. In the nested case o.inner.x := 9 does not
  // reach i, so 6 * 10 + 5 = 65. Fields of a script record take on other types, as r.x := '5'
  // shows, but the fields of TTestCell convert: 2.75 is stored in N as 3 and 0 in B as False, and
  // 'abc' in N raises EVariantTypeCastError.
  const TCase Cases[] = {
      {"a unit-level record array moved and bounced", R"(
        unit A;
        type TP = record x, vx: Integer; end;
        var ps: array [0..9] of TP;
        function main: Integer;
        var i, step, check: Integer;
        begin
          for i := 0 to 9 do begin ps[i].x := i * 3; ps[i].vx := i mod 4 - 2; end;
          for step := 1 to 20 do
            for i := 0 to 9 do begin
              ps[i].x := ps[i].x + ps[i].vx;
              if (ps[i].x < 0) or (ps[i].x > 30) then ps[i].vx := -ps[i].vx;
            end;
          check := 0;
          for i := 0 to 9 do check := check * 7 + ps[i].x + ps[i].vx;
          Result := check;
        end;
        end.)",
       "1150355170"},
      {"local records, copies and an element held elsewhere", R"(
        unit A;
        type TP = record x: Integer; s: string; d: Double; end;
        var g: TP;
        function main: string;
        var r, q: TP; a: array [1..3] of TP; v: Variant;
        begin
          r.x := 1; r.s := 'a'; r.d := 1.5;
          q := r; q.x := 2;
          a[2] := r; a[2].x := a[2].x + 40; a[2].s := a[2].s + 'b'; a[2].d := a[2].d * 2;
          v := a[2]; a[2].x := 7;
          g.x := r.x + q.x; g.s := 'x' + r.s;
          r.x := '5'; r.d := True;
          Result := IntToStr(r.x = 5) + ' ' + IntToStr(q.x) + ' ' + IntToStr(a[2].x) + a[2].s +
            FloatToStr(a[2].d) + ' ' + IntToStr(v.x) + ' ' + IntToStr(g.x) + g.s + ' ' + VarToStr(r.d);
        end;
        end.)",
       "-1 2 7ab3 41 3xa -1"},
      {"typed fields of a host record", R"(
        unit A;
        function main: string;
        var c: TTestCell; i: Integer;
        begin
          c.N := 1; c.B := True; c.D := 0.5;
          for i := 1 to 5 do begin c.N := c.N * 2 + i; c.B := not c.B; c.D := c.D * 3 + c.N; end;
          c.D := 2; c.N := 2.75; c.B := 0;
          Result := IntToStr(c.N) + ' ' + VarToStr(c.B) + ' ' + FloatToStr(c.D);
        end;
        end.)",
       "3 False 2"},
      {"a typed field given what it cannot hold", R"(
        unit A;
        function main: Integer; var c: TTestCell;
        begin c.N := 4; c.N := 'abc'; Result := c.N; end;
        end.)",
       "EVariantTypeCastError"},
      {"an element out of bounds", R"(
        unit A;
        type TP = record x: Integer; end;
        var ps: array [0..2] of TP;
        function main: Integer; var i: Integer;
        begin for i := 0 to 5 do ps[i].x := i; end;
        end.)",
       "error "},
      {"reading past the bounds", R"(
        unit A;
        type TP = record x: Integer; end;
        function main: Integer; var i, s: Integer; ps: array [0..2] of TP;
        begin s := 0; for i := 0 to 5 do s := s + ps[i].x; Result := s; end;
        end.)",
       "error "},
      {"a field no record has", R"(
        unit A;
        type TP = record x: Integer; end;
        function main: Integer; var r: TP;
        begin r.x := 1; r.y := 2; Result := r.x; end;
        end.)",
       "error "},
      {"reading a field no record has", R"(
        unit A;
        type TP = record x: Integer; end;
        function main: Integer; var r: TP;
        begin r.x := 1; Result := r.x + r.z; end;
        end.)",
       "error "},
      {"a member of an Integer element", R"(
        unit A;
        function main: Integer; var a: array [0..2] of Integer;
        begin a[1] := 3; Result := a[1].x; end;
        end.)",
       "error "},
      {"a member of an Integer", R"(
        unit A;
        function main: Integer; var n: Integer;
        begin n := 3; n.x := 4; Result := n; end;
        end.)",
       "error "},
      {"a record stored in a field, and a nested field", R"(
        unit A;
        type TIn = record x: Integer; end;
        type TOut = record inner: TIn; n: Integer; end;
        function main: Integer; var o: TOut; i: TIn;
        begin i.x := 5; o.inner := i; o.n := o.inner.x + 1; o.inner.x := 9; Result := o.n * 10 + i.x; end;
        end.)",
       "65"},
      {"the right side failing", R"(
        unit A;
        type TP = record x: Integer; end;
        function main: Integer; var r: TP; z: Integer;
        begin z := 0; r.x := 10 div z; Result := r.x; end;
        end.)",
       "EDivByZero"},
  };
  for (const TCase& C : Cases) {
    // The failing designators give just "error " as their result, so the number and the place are
    // pinned by the token-read run alone.
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// Calls inside parentheses on a right-hand side: values, errors with their
// places, and the nesting limit reached through recursion agree with the
// token-reading interpreter.
TEST_F(UnitVariablesCompiled, CallsInParenthesesAgree) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // A procedure without a result counts as nothing in a sum, so (Nothing(2)) + 1 is 1. A Variant
  // function that sets no result differs: as an argument the group gives error 103, among
  // operators error 53. In 4839 the three terms of the loop add up to 119, 1680 and 3040, the
  // modulus of Add never being reached. Deep(100000) goes deeper than the nesting limit allows,
  // and since the place and the statement count are compared too, both ways have to stop at the
  // same depth.
  const TCase Cases[] = {
      {"grouped calls under operators", R"(
        unit A;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer; var i, h: Integer; c: string;
        begin
          h := 0; c := 'q';
          for i := 1 to 50 do begin
            h := (h * 31 + Ord(c[1])) mod 1009;
            h := ((Twice(h) + 1) * (i - Twice(i))) mod 997 + (Twice(3));
            h := h + (i + Twice(i mod 3)) div 2;
          end;
          Result := h;
        end;
        end.)",
       "754"},
      {"a grouped call failing, and an operator failing after it", R"(
        unit A;
        function Zero(n: Integer): Integer; begin Result := n - n; end;
        function main: Integer; var i, h: Integer;
        begin h := 5; for i := 1 to 3 do h := (h + Zero(i)) div (Zero(i) * 2); Result := h; end;
        end.)",
       "EDivByZero"},
      {"a grouped routine without a result", R"(
        unit A;
        procedure Nothing(n: Integer); begin end;
        function main: Integer; var h: Integer;
        begin h := 1; h := (Nothing(2)) + 1; Result := h; end;
        end.)",
       "1"},
      {"a grouped host error", R"(
        unit A;
        function main: Integer; var h: Integer;
        begin h := 1; h := (h + StrToInt('abc')) * 2; Result := h; end;
        end.)",
       "EConvertError"},
      {"groups with calls as arguments", R"(
        unit A;
        var acc: Integer;
        procedure Add(n: Integer); begin acc := (acc + n) mod 1000003; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function Id(n: Variant): Variant; begin Result := n; end;
        function main: Integer; var i: Integer;
        begin
          acc := 0;
          for i := 1 to 40 do begin
            Add((Twice(i) + 1) mod 7);
            Add(1 + Twice(i));
            acc := acc + Id((Twice(i) - 3) * 2);
          end;
          Result := acc;
        end;
        end.)",
       "4839"},
      {"a group argument without a value", R"(
        unit A;
        function Nothing(n: Integer): Variant; begin end;
        function Id(n: Variant): Variant; begin Result := n; end;
        function main: Integer; var h: Variant;
        begin h := Id((Nothing(1))); Result := 1; end;
        end.)",
       "error 103"},
      {"a group without a value among operators", R"(
        unit A;
        function Nothing(n: Integer): Variant; begin end;
        function main: Integer; var h: Variant;
        begin h := 1; h := h + ('' + Nothing(1)); h := Nothing(2) * (1 + Nothing(3)); Result := 2; end;
        end.)",
       "error 53"},
      {"recursion down to the nesting limit", R"(
        unit A;
        function Deep(n: Integer): Integer;
        begin if n = 0 then Result := 0 else Result := ((Deep(n - 1) + 1)); end;
        function main: Integer; begin Result := Deep(100000); end;
        end.)",
       "error "},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// Routines with var parameters given locals by name, called from compiled
// statements: the values written back, the order they are seen in by the
// rest of the statement, type conversions, errors inside the routine, and
// arguments that are not lone names.
TEST_F(UnitVariablesCompiled, VarParameterCallsAgree) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // The variable is changed by the time the rest of the statement reads it: Bump(n, 2) + n is 30 +
  // 3 = 33, and Bump(n, 1) + Bump(n, 1) + n is 40 + 50 + 5 = 95. A value written before the
  // routine fails is kept, so n is 7 after Fail although the division raised. Swap(x, x) gives
  // both parameters the same local and must leave it as it was. Count passes its var parameter on
  // to itself: 50 + 49 + ... + 0 = 1275. Put turns a string variable into text1, but an Integer
  // variable cannot take the text and raises.
  const TCase Cases[] = {
      {"swaps and accumulators in a loop", R"(
        unit A;
        procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
        procedure Step(var x, acc: Integer; k: Integer);
        begin x := (x * 17 + k) mod 10007; acc := acc + x; end;
        function main: Integer; var i, x, y, acc: Integer;
        begin
          x := 1; y := 2; acc := 0;
          for i := 1 to 300 do begin
            Step(x, acc, i);
            if x > y then Swap(x, y);
            acc := acc mod 1000003;
          end;
          Swap(x, x);
          Result := acc + x + y;
        end;
        end.)",
       "473874"},
      {"a function's var parameter read again in the same statement", R"(
        unit A;
        function Bump(var n: Integer; by: Integer): Integer; begin n := n + by; Result := n * 10; end;
        function main: string; var n, r, s: Integer;
        begin
          n := 1;
          r := Bump(n, 2) + n;
          s := Bump(n, 1) + Bump(n, 1) + n;
          Result := IntToStr(r) + ' ' + IntToStr(s) + ' ' + IntToStr(n);
        end;
        end.)",
       "33 95 5"},
      {"typed locals given other types", R"(
        unit A;
        procedure Put(var v: Variant; x: Integer); begin v := 'text' + IntToStr(x); end;
        procedure Half(var d: Double); begin d := d / 2; end;
        function main: string; var s: string; n: Integer; d: Double;
        begin
          Put(s, 1); d := 3; Half(d); n := 4;
          Result := s + ' ' + FloatToStr(d) + ' ' + IntToStr(n);
        end;
        end.)",
       "text1 1.5 4"},
      {"a var parameter's value the local cannot take", R"(
        unit A;
        procedure Put(var v: Variant; x: Integer); begin v := 'text' + IntToStr(x); end;
        function main: Integer; var n: Integer;
        begin n := 4; Put(n, 2); Result := n; end;
        end.)",
       "EVariantTypeCastError"},
      {"an error inside the routine after it wrote the parameter", R"(
        unit A;
        procedure Fail(var n: Integer); begin n := 7; n := n div (n - 7); end;
        function main: Integer; var n: Integer;
        begin
          n := 1;
          try Fail(n); except end;
          Result := n;
        end;
        end.)",
       "7"},
      {"recursion through a var parameter", R"(
        unit A;
        procedure Count(var total: Integer; depth: Integer);
        begin total := total + depth; if depth > 0 then Count(total, depth - 1); end;
        function main: Integer; var t: Integer;
        begin t := 0; Count(t, 50); Result := t; end;
        end.)",
       "1275"},
      {"an element or an expression given to a var parameter", R"(
        unit A;
        procedure Twice(var n: Integer); begin n := n * 2; end;
        function main: Integer; var a: array [0..1] of Integer; n: Integer;
        begin a[1] := 5; n := 2; Twice(a[1]); Twice(n + 1); Result := a[1] * 100 + n; end;
        end.)",
       "error 191"},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// try statements in compiled bodies: the finally part on every way out,
// handlers with and without 'on' clauses, re-raising, flags set in each
// part, errors raised by compiled statements and by host code, and a
// unit-level variable the handler reads after the try part failed.
TEST_F(UnitVariablesCompiled, TryStatementsAgree) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // In 1014068 the last three digits are g: 60 finally parts, also in the pass that leaves with
  // continue, and 8 divisions by zero. s is 46 passes of 1, 8 of 100, 6 of 3 + 5, and 120 from i
  // mod 5, so 1014. In 0h;120h; no f appears, although Inner appends one in its finally part: log
  // + IntToStr(Inner(...)) read log before the call and then overwrites it. The last case raises
  // an Exception that its handler, for EDivByZero only, lets through.
  const TCase Cases[] = {
      {"raising and handling in a loop", R"(
        unit A;
        var g: Integer;
        function main: Integer; var i, s, z: Integer;
        begin
          s := 0; g := 0; z := 0;
          for i := 1 to 60 do begin
            try
              if i mod 10 = 0 then raise Exception.Create('tenth');
              if i mod 7 = 0 then s := s div z;
              s := s + 1;
            except
              on E: EDivByZero do begin s := s + 100; g := g + 1; end;
              on E: Exception do s := s + 3 + Length(E.Message);
            end;
            try
              s := s + i mod 5;
              if i = 33 then continue;
            finally
              s := s mod 1000003; g := g + 1;
            end;
          end;
          Result := s * 1000 + g;
        end;
        end.)",
       "1014068"},
      {"flags in each part, and exit through finally", R"(
        unit A;
        var log: string;
        function Inner(n: Integer): Integer;
        begin
          Result := 0;
          try
            if n = 1 then exit;
            Result := 2;
          finally
            log := log + 'f' + IntToStr(n);
          end;
          Result := Result + 10;
        end;
        function main: string; var i: Integer;
        begin
          log := '';
          for i := 1 to 5 do begin
            try
              if i = 4 then break;
              log := log + IntToStr(Inner(i mod 2));
            except
              log := log + 'x';
            end;
            try
              raise Exception.Create('e');
            except
              if i = 2 then continue;
              log := log + 'h';
            end;
            log := log + ';';
          end;
          Result := log;
        end;
        end.)",
       "0h;120h;"},
      {"a raise in the finally part, re-raising, and an unhandled class", R"(
        unit A;
        function main: string; var s: string;
        begin
          s := '';
          try
            try
              raise Exception.Create('first');
            finally
              s := s + 'f';
            end;
          except
            on E: Exception do s := s + E.Message;
          end;
          try
            try
              s := s + IntToStr(StrToInt('zz'));
            except
              s := s + 'c';
              raise;
            end;
          except
            s := s + 'r';
          end;
          try
            raise Exception.Create('out');
          except
            on E: EDivByZero do s := s + 'no';
          end;
          Result := s;
        end;
        end.)",
       "Exception: out"},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

// Calls in the conditions of while, repeat and if statements: values,
// what host routines are told about the use of their result, conditions
// that are no Boolean, and errors raised by the routines.
TEST_F(UnitVariablesCompiled, CallsInConditionsAgree) {
  // The second case calls Used, and the entries it leaves show what the host is told when a result
  // is only compared.
  AddHostRoutines();
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  // In 68034 the repeat loop goes from 50 to 8 in 14 passes, each with one call of Twice, and the
  // for loop makes 20 more, so acc is 34. j gains 63 from the multiples of 3 and loses 3 for 1, 2
  // and 4: 8 + 63 - 3 = 68. With Used, which gives its argument plus 1, the first loop ends at j =
  // 3, the if does not match, and the second loop ends when Used(11) gives 12. An Integer as a
  // condition is error 105 and is not taken as True or False.
  const TCase Cases[] = {
      {"loops and branches on calls", R"(
        unit A;
        var acc: Integer;
        function Below(n, limit: Integer): Boolean; begin Result := n < limit; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; acc := acc + 1; end;
        function main: Integer; var i, j: Integer;
        begin
          acc := 0; j := 0;
          while Below(j, 50) do j := j + 1;
          repeat j := j - 3 until (Twice(j) < 20) or Below(j, 0);
          for i := 1 to 20 do if Twice(i) mod 3 = 0 then j := j + i else if Below(i, 5) then j := j - 1;
          Result := j * 1000 + acc;
        end;
        end.)",
       "68034"},
      {"what a host routine is told", R"(
        unit A;
        function main: Integer; var j: Integer;
        begin
          j := 0;
          while Used(j) < 4 do j := j + 1;
          if Used(j) = 5 then j := 10;
          while (Used(j) < 12) and (j < 12) do j := j + 1;
          Result := j;
        end;
        end.)",
       "11"},
      {"a condition that is no Boolean", R"(
        unit A;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer; var j: Integer;
        begin j := 0; while Twice(j) do j := j + 1; Result := j; end;
        end.)",
       "error 105"},
      {"a routine failing in a condition", R"(
        unit A;
        function Check(n: Integer): Boolean; begin Result := 10 div n > 1; end;
        function main: Integer; var j: Integer;
        begin j := 3; while Check(j) do j := j - 1; Result := j; end;
        end.)",
       "EDivByZero"},
  };
  for (const TCase& C : Cases) {
    // Cleared for each case so that the log does not mix entries of different scripts.
    UsedLog.clear();
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
  // Compiled and token-read runs, twice each, told the host the same.
  const String Log = UsedLog;
  ASSERT_EQ(Log.size() % 4, 0u);
  EXPECT_EQ(Log.substr(0, Log.size() / 4), Log.substr(Log.size() / 4, Log.size() / 4));
}

TEST_F(UnitVariablesCompiled, ElementAssignmentsWithCallsAgree) {
  AddHostRoutines();
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
    // Set where the second run must not read any statement from the tokens. Where it is false
    // nothing is claimed about the count.
    bool ReadsNoTokens;
  };
  // In 1964 the parts are a[1] = 2 + 2, a[5] = 10 + 6 times 10, eight calls of Twice times 100,
  // and d[2] = 1 times 1000. The index is read before the right side, so a[i] := Bump(i) stores 30
  // into a[2] while i becomes 3, giving 303. The length of a string is what it is when the
  // character is stored: Cut shortens s to one character, so s[3] raises ERangeError. Part(2 - i)
  // divides by zero on the second pass.
  const TCase Cases[] = {
      {"characters from a built-in", R"(
        unit A;
        function main: string; var s: string; i, h: Integer;
        begin
          s := 'abcdefghij'; h := 7;
          for i := 1 to 10 do begin
            h := (h * 31 + Ord(s[i])) mod 1009;
            if i mod 3 = 0 then s[i] := Chr(65 + h mod 26);
          end;
          Result := s;
        end;
        end.)",
       "abRdeKghWj", true},
      {"array elements from script routines and host routines", R"(
        unit A;
        var acc: Integer;
        function Twice(n: Integer): Integer; begin Result := n * 2; acc := acc + 1; end;
        function main: Integer; var a: array[1..5] of Integer; d: array[0..2] of Double; i: Integer;
        begin
          acc := 0;
          for i := 1 to 5 do a[i] := Twice(i) + Used(i);
          for i := 0 to 2 do d[i] := Twice(i) / 4;
          Result := a[1] + a[5] * 10 + acc * 100 + Round(d[2] * 1000);
        end;
        end.)",
       "1964", false},
      {"an index outside: nothing called", R"(
        unit A;
        function main: Integer; var s: string; a: array[1..3] of Integer;
        begin s := 'abc'; a[1] := 0; s[4] := Chr(Used(64)); Result := 1; end;
        end.)",
       "ERangeError", false},
      {"an array index outside: nothing called", R"(
        unit A;
        function main: Integer; var a: array[1..3] of Integer;
        begin a[1] := Used(1); a[0] := Used(2); Result := 1; end;
        end.)",
       "error", false},
      {"the index read before the call changes it", R"(
        unit A;
        function Bump(var n: Integer): Integer; begin n := n + 1; Result := n * 10; end;
        function main: Integer; var a: array[1..4] of Integer; i: Integer;
        begin
          for i := 1 to 4 do a[i] := 0;
          i := 2; a[i] := Bump(i);
          Result := a[2] * 10 + i;
        end;
        end.)",
       "303", false},
      {"the call shortens the string indexed", R"(
        unit A;
        function Cut(var t: string): string; begin t := 'x'; Result := 'Z'; end;
        function main: string; var s: string;
        begin s := 'abcd'; s[3] := Cut(s); Result := s; end;
        end.)",
       "ERangeError", false},
      {"a routine failing on the right side", R"(
        unit A;
        function Part(n: Integer): Integer; begin Result := 10 div n; end;
        function main: Integer; var a: array[1..3] of Integer; i: Integer;
        begin for i := 1 to 3 do a[i] := Part(2 - i); Result := a[1]; end;
        end.)",
       "EDivByZero", false},
  };
  for (const TCase& C : Cases) {
    UsedLog.clear();
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    // Compiled and token-read runs, twice each, told the host the same.
    const String Log = UsedLog;
    // Stops the test if the four runs did not write equal amounts, before the quarters are cut.
    ASSERT_EQ(Log.size() % 4, 0u) << C.Name;
    EXPECT_EQ(Log.substr(0, Log.size() / 4), Log.substr(Log.size() / 4, Log.size() / 4)) << C.Name;
    if (C.ReadsNoTokens) {
      // A third program, since the two inside ExpectUnitVarsSame are gone and their runs also
      // count tokens read by TTokenRead. Its first run is only a preparation, and the counter is
      // sampled after it. What it adds to UsedLog is cleared when the next case begins.
      TKxInterpreterProgram P(nullptr);
      OutcomeOf(P, C.Source);
      const std::uint64_t Before = KxTokenReadStatements();
      OutcomeOf(P, C.Source);
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name;
    }
  }
}

TEST_F(UnitVariablesCompiled, HandlersWithoutOnClausesAgree) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
    // Statements read token by token on a second run, or -1 where the
    // count is not pinned: a statement that raises raises compiled.
    int TokenRead;
  };
  // In 1743, 43 passes add 1, seven multiples of 7 add 100 and the last of them 1000 more. In
  // 340308 three odd passes add 11 to s, Find(3) leaves the loop by break and gives 103, and
  // Find(8) leaves by exit and gives 8. In the third case Step(1) loses its ab, because log was
  // read before the call and is then overwritten; when Step raises, that assignment never happens
  // and ab stays. A finally part that sets Result to 7 does not stop the exception.
  const TCase Cases[] = {
      {"handled in a loop", R"(
        unit A;
        function main: Integer; var i, s, z: Integer;
        begin
          s := 0; z := 0;
          for i := 1 to 50 do
            try
              if i mod 7 = 0 then s := s div z;
              s := s + 1;
            except
              s := s + 100;
              if i = 49 then s := s + 1000;
            end;
          Result := s;
        end;
        end.)",
       "1743", 0},
      {"flags set in a handler", R"(
        unit A;
        function Find(n: Integer): Integer; var i, z: Integer;
        begin
          Result := -1; z := 0;
          for i := 1 to 10 do
            try
              if i = n then Result := i div z;
            except
              Result := i;
              if n > 5 then exit;
              break;
            end;
          Result := Result + 100;
        end;
        function main: Integer; var i, s, z: Integer;
        begin
          s := 0; z := 0;
          for i := 1 to 6 do begin
            try
              if i mod 2 = 0 then s := s div z;
              s := s + 1;
            except
              continue;
            end;
            s := s + 10;
          end;
          Result := s * 10000 + Find(3) * 100 + Find(8);
        end;
        end.)",
       "340308", -1},
      {"raise again, a nested handler, a handler failing", R"(
        unit A;
        var log: string;
        function Step(n: Integer): Integer; var z: Integer;
        begin
          z := 0;
          try
            Result := 10 div (n - n);
          except
            log := log + 'a';
            try
              Result := n div z;
            except
              log := log + 'b';
              if n = 2 then raise;
              if n = 3 then Result := 1 div z;
              Result := n;
            end;
          end;
        end;
        function main: string; var i: Integer;
        begin
          log := '';
          for i := 1 to 3 do
            try
              log := log + IntToStr(Step(i));
            except
              on E: Exception do log := log + '[' + E.ClassName + ']';
            end;
          Result := log;
        end;
        end.)",
       "1ab[EDivByZero]ab[EDivByZero]", -1},
      {"an exception no handler holds", R"(
        unit A;
        function main: Integer; var z: Integer;
        begin
          z := 0;
          try
            try Result := 1 div z; except Result := 2 div z; end;
          finally
            Result := 7;
          end;
        end;
        end.)",
       "EDivByZero", -1},
  };
  for (const TCase& C : Cases) {
    // A raise inside a handler replaces the first error, so the text and the place compared here
    // are those of the last one.
    const String Got = ExpectUnitVarsSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    // A negative count skips the check. The cases that leave or fail inside a handler use it and
    // are held to equal outcomes and statement counts alone.
    if (C.TokenRead >= 0) {
      TKxInterpreterProgram P(nullptr);
      OutcomeOf(P, C.Source);
      const std::uint64_t Before = KxTokenReadStatements();
      OutcomeOf(P, C.Source);
      // The count has to be met exactly and not just kept below, so a change that reads more or
      // fewer statements from the tokens shows up here.
      EXPECT_EQ(KxTokenReadStatements() - Before, std::uint64_t(C.TokenRead)) << C.Name;
    }
  }
}
