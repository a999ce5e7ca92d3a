// Routine bodies run from their compiled form in the library's own program
// class. Every script here runs compiled and in an instance set to read
// bodies token by token (TTokenRead), and results, errors, positions,
// statement counts, what the host is asked and where the token stream is
// left must agree.
#include "TestBindings.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace kxtest;

namespace {

class CompiledBodies : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Registers a host routine of unit Test with the global adapter, the first
// time a test asks for it.
void AddTestRoutine(const String& Name, TKxInterpreterGetProc Func, Integer ParamCount,
                    std::initializer_list<Word> ParamTypes, Word ResTyp) {
  static std::set<String> Done;
  if (!Done.insert(Name).second) return;
  GlobalKxInterpreterAdapter()->AddFunction("Test", Name, Func, ParamCount, ParamTypes, ResTyp);
}

// Reads every body token by token: the reference run (see TTokenRead).
class TTokenReadProgram : public TTokenRead {};

// Everything a host can see of a run, as one text.
struct TTrace {
  std::vector<String> Lines;
  int Statements = 0;
};

// What the host listens to: the statement hook and the name events, the
// statement hook alone, or nothing (calls of script routines are made
// directly only when no name event could answer first).
enum TListen { lAll, lStatements, lNothing };

String RunAndTrace(TKxInterpreterProgram& P, const String& Source, TTrace& T, TListen Listen) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (Listen != lNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      ++T.Statements;
      // Where the stream stands when the hook fires, now and then.
      if (T.Statements % 7 == 1) T.Lines.push_back("stmt@" + IntToStr(E.PosBeg()));
    }));
  if (Listen == lAll) {
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
          T.Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()) +
                            " value " + VarToStr(P.Value()));
          if (Cmp(Name, "Host")) {
            Value = Args.Count ? Args.Values[0].AsInteger() * 10 : 7;
            Done = true;
          }
        }));
    P.SetOnSetValue(TKxInterpreterSetValue(
        [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs&, bool& Done) {
          T.Lines.push_back("set " + Name + "=" + VarToStr(Value) + "@" + IntToStr(E.PosBeg()));
          if (Cmp(Name, "Sink")) Done = true;
        }));
  }
  P.SetSource(Source);
  String Out;
  try {
    P.Run();
    Out = "= " + VarToStr(P.Value());
  } catch (EKxInterpreterError& X) {
    Out = Format("error %d at %d line %d unit %s names %s/%s: %s",
                 {X.ErrCode, X.ErrPos, X.ErrLine, X.ErrUnitName, X.ErrName, X.ErrName2,
                  X.Message()});
  } catch (Exception& X) {
    Out = String(X.ClassName()) + ": " + X.Message() + " at " + IntToStr(P.LastError()->ErrPos) +
          " line " + IntToStr(P.LastError()->ErrLine) + " unit " + P.LastError()->ErrUnitName;
  }
  return Out + " stream@" + IntToStr(E.GetCurPos()) + " last " + VarToStr(P.Value());
}

// Unit texts by name, served to a program for its uses clauses.
using TUnitTexts = std::map<String, String>;

void ServeUnits(TKxInterpreterProgram& P, const TUnitTexts& Units) {
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&Units](const String& Name, String& Source, bool& Done) {
    for (const auto& [UnitName, Text] : Units)
      if (Cmp(UnitName, Name)) Source = Text, Done = true;
  }));
}

// Runs Source in both classes, twice each (the second run uses what the
// first kept), for every way of listening, and expects the same; returns the
// compiled run's first outcome with nothing listening.
String ExpectSame(const char* Name, const String& Source, const TUnitTexts& Units = {}) {
  String First;
  for (TListen Listen : {lNothing, lStatements, lAll}) {
    TKxInterpreterProgram Compiled(nullptr);
    TTokenReadProgram Read;
    if (!Units.empty()) {
      ServeUnits(Compiled, Units);
      ServeUnits(Read, Units);
    }
    for (int Run = 1; Run <= 2; ++Run) {
      TTrace A, B;
      String Got = RunAndTrace(Compiled, Source, A, Listen);
      String Want = RunAndTrace(Read, Source, B, Listen);
      EXPECT_EQ(Got, Want) << Name << ", listening " << Listen << ", run " << Run;
      EXPECT_EQ(A.Statements, B.Statements) << Name << ", listening " << Listen << ", run " << Run;
      EXPECT_EQ(A.Lines, B.Lines) << Name << ", listening " << Listen << ", run " << Run;
      if (First.empty()) First = Got;
    }
  }
  return First;
}

// One run: the value as text, or the message of what it raised.
String RunOnce(TKxInterpreterProgram& P) {
  try {
    P.Run();
    return VarToStr(P.Value());
  } catch (Exception& X) {
    return X.Message();
  }
}

}  // namespace

TEST_F(CompiledBodies, AgreeWithReadingTheTokens) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;  // the start of the outcome, checked besides agreement
  };
  const TCase Cases[] = {
      {"integer loop arithmetic", R"(
        unit A;
        function main: Integer;
        var i, s: Integer;
        begin
          s := 0;
          for i := 1 to 2000 do s := (s + i * 7 - (i div 3)) mod 1003;
          Result := s;
        end;
        end.)",
       "= "},
      {"sieve with while, if and Boolean elements", R"(
        unit A;
        function main: Integer;
        var flags: array [0..200] of Boolean; i, j, c: Integer;
        begin
          for i := 2 to 200 do flags[i] := True;
          i := 2;
          while i * i <= 200 do begin
            if flags[i] then begin j := i * i; while j <= 200 do begin flags[j] := False; j := j + i; end; end;
            i := i + 1;
          end;
          c := 0;
          for i := 2 to 200 do if flags[i] then c := c + 1;
          Result := c;
        end;
        end.)",
       "= 46"},
      {"insertion sort with break", R"(
        unit A;
        function main: Integer;
        var a: array [0..49] of Integer; i, j, x, seed, check: Integer;
        begin
          seed := 7;
          for i := 0 to 49 do begin seed := (seed * 1103 + 12345) mod 65536; a[i] := seed; end;
          for i := 1 to 49 do begin
            x := a[i]; j := i - 1;
            while j >= 0 do begin if a[j] <= x then break; a[j + 1] := a[j]; j := j - 1; end;
            a[j + 1] := x;
          end;
          check := 0;
          for i := 0 to 49 do check := (check * 31 + a[i]) mod 1000003;
          Result := check;
        end;
        end.)",
       "= "},
      {"repeat, continue, downto and nested exits", R"(
        unit A;
        function F(n: Integer): Integer;
        var i, k: Integer;
        begin
          Result := 0; i := 0;
          repeat
            i := i + 1;
            if i mod 3 = 0 then continue;
            for k := n downto 1 do begin
              if k = 2 then break;
              Result := Result + k;
            end;
            if Result > 40 then exit;
          until i >= 10;
          Result := -Result;
        end;
        function main: Integer; begin Result := F(4) * 1000 + F(9); end;
        end.)",
       "= "},
      {"empty statements, else chains and the statement hook", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 6 do begin
            if i = 1 then else if i = 2 then n := n + 2 else ;
            ;;
            if i > 4 then begin end else n := n + i;
            while false do ;
          end;
          Result := n;
        end)",
       "= "},
      {"types, overflow and conversions on assignment", R"(
        var i, j: Integer; x: Double; s: String; b: Boolean; v: Variant;
        begin
          i := 2147483647; v := i + 1; j := 3; x := j; x := x / 2;
          s := 7; b := j > 2; i := j * 2.5;
          Result := VarToStr(v) + ' ' + FloatToStr(x) + ' ' + s + ' ' + IntToStr(Ord(b)) + ' ' + IntToStr(i);
        end)",
       "= 2147483648 1.5 7 1 8"},
      {"unit variables, host names and sinks inside compiled loops", R"(
        unit A;
        var u: Integer;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0; u := 2;
          for i := 1 to 3 do begin n := n + Host * u + Host(i); u := u + 1; Sink := n; end;
          Result := n;
        end;
        end.)",
       ""},
      {"strings, Copy and Pos", R"(
        unit A;
        function main: Integer;
        var s, t: string; i, p: Integer;
        begin
          Result := 0;
          for i := 1 to 5 do begin
            s := 'a,bb,c' + IntToStr(i); t := '';
            p := Pos(',', s);
            while p > 0 do begin t := t + Copy(s, 1, p - 1) + '.'; s := Copy(s, p + 1, Length(s)); p := Pos(',', s); end;
            Result := Result + Length(t + s);
          end;
        end;
        end.)",
       "= "},
      {"try/except and raise inside a compiled loop", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 5 do
            try
              if i = 3 then raise Exception.Create('x');
              n := n + 10 div (4 - i);
            except
              on E: Exception do begin n := n + 100; if i = 4 then break; end;
            end;
          Result := n * 10 + i;
        end)",
       "= "},
      {"break outside a loop stops the block", R"(
        unit A;
        function F: Integer; begin Result := 1; break; Result := 2; end;
        function main: Integer; begin Result := F; end;
        end.)",
       ""},
      {"a flag a called routine leaves set stops the caller", R"(
        unit A;
        function F(n: Integer): Integer; begin Result := n; if n > 1 then break; end;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 3 do n := n + F(i) * 10;
          n := n + F(1) + F(2);
          Result := n;
        end;
        end.)",
       ""},
      {"exit leaves the stream after the loop", R"(
        var i: Integer;
        begin
          Result := 0;
          for i := 1 to 5 do begin Result := Result + i; if i = 3 then exit; end;
          Result := -1;
        end)",
       "= 6"},
      {"routines called from a loop's condition after a continue", R"(
        unit A;
        function F(x: Integer): Integer; begin Result := x; end;
        function G(x: Integer): Integer; begin ; Result := x; end;
        function main: Integer;
        var n: Integer;
        begin
          n := 0;
          while G(n) < 3 do begin n := n + 1; if n = 2 then begin n := n + 10; continue; end; end;
          while F(n) < 30 do begin n := n + 1; continue; end;
          Result := n;
        end;
        end.)",
       "= 30"},
      {"records stay on the reading path", R"(
        unit A;
        type TP = record x, y: Integer; end;
        function main: Integer;
        var p, q: TP; i: Integer;
        begin
          for i := 1 to 3 do begin p.x := p.x + i; q := p; q.y := i; end;
          Result := p.x * 10 + q.y;
        end;
        end.)",
       "= 63"},
      {"calls with var parameters in a loop", R"(
        unit A;
        procedure Bump(var x: Integer; by: Integer); begin x := x + by; end;
        function main: Integer;
        var i, n: Integer;
        begin n := 0; for i := 1 to 4 do Bump(n, i); Result := n; end;
        end.)",
       "= 10"},
      {"recursive calls in expressions", R"(
        unit A;
        function Fib(n: Integer): Integer;
        begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
        function Sum3(a, b, c: Integer): Integer; begin Result := a + b * 10 + c * 100; end;
        function Nothing: Integer; begin Result := 4; end;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 5 do n := n + Fib(i + 5) * 2 - Sum3(i, n mod 7, 2) + Nothing();
          Result := n;
        end;
        end.)",
       "= "},
      {"calls with var parameters and locals read after them", R"(
        unit A;
        function Grow(var x: Integer; by: Integer): Integer; begin x := x + by; Result := x * 2; end;
        function Twice(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        var n, m: Integer;
        begin
          n := 1;
          m := Twice(n) + Grow(n, 5) + n + Twice(n);
          Result := m * 100 + n;
        end;
        end.)",
       "= 3206"},
      {"a routine answering strings and Booleans", R"(
        unit A;
        function S(n: Integer): String; begin Result := IntToStr(n) + '!'; end;
        function B(n: Integer): Boolean; begin Result := n > 2; end;
        function main: String;
        var t: String; ok: Boolean; i: Integer;
        begin
          t := '';
          for i := 1 to 4 do begin t := t + S(i); ok := B(i) and B(i + 1); if ok then t := t + 'y'; end;
          Result := t;
        end;
        end.)",
       "= 1!2!3!y4!y"},
      {"a unit variable, a host routine and a routine sharing call names", R"(
        unit A;
        var Twice: Integer;
        function Trim(n: Integer): Integer; begin Result := n + 1; end;
        function Twice2(n: Integer): Integer; begin Result := n * 2; end;
        function main: Integer;
        var i, n: Integer;
        begin
          Twice := 3;
          n := 0;
          for i := 1 to 3 do n := n + Twice2(i) + Twice + Length(IntToStr(i)) + Trim(i);
          Result := n;
        end;
        end.)",
       "= "},
      {"calls inside the arguments of calls", R"(
        unit A;
        function Fib(n: Integer): Integer;
        begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
        function Sum3(a, b, c: Integer): Integer; begin Result := a + b * 10 + c * 100; end;
        function main: String;
        var s: String; n, p: Integer;
        begin
          s := 'ab,cde,f';
          p := Pos(',', s);
          s := Copy(s, p + 1, Length(s) - Fib(2));
          n := Sum3(Fib(3), Length(IntToStr(Fib(12))), Length(s)) + Fib(Sum3(1, 0, 0) + 3);
          Result := s + IntToStr(n);
        end;
        end.)",
       "= cde,f535"},
      {"host routines that fail, take var arguments or too many", R"(
        var s: String; v: Variant; n: Integer;
        begin
          s := 'abc';
          v := Delete(s, 1, 1);
          n := Length(s) + Pos('c', s);
          try n := n + Length('a', 'b'); except n := n + 100; end;
          try n := n + Length(HostFail('boom')); except on E: Exception do n := n + Length(E.Message) * 1000; end;
          Result := IntToStr(n) + s;
        end)",
       "= 4104bc"},
      // Joined strings are built in place only where nothing else holds
      // the left text: the locals it came from must keep theirs.
      {"chains of string concatenation leave their operands alone", R"(
        unit A;
        function Twice(x: String): String; begin Result := x + x; end;
        function main: String;
        var s, t, u, w: String; v: Variant; i: Integer;
        begin
          s := 'ab'; t := s; u := '';
          for i := 1 to 3 do begin
            w := s + t + 'c' + s;
            u := u + w + '|';
            t := t + s;
            v := w;
            w := Copy(w, 1, 2) + v + w + Twice(w) + '';
            s := Twice(s) + '' + s;
          end;
          Result := s + '/' + t + '/' + u + '/' + w + '/' + VarToStr(v) + '/' + IntToStr(Length(w));
        end;
        end.)",
       "= ababababababababababababababababababababababababababab/abababababababababababababa"
       "b/ababcab|abababababcababab|ababababababababababababababcababababababababab|/abababa"
       "babababababababababababcabababababababababababababababababababababababcababababababa"
       "bababababababababababababababababcabababababababababababababababababababababababcaba"
       "bababababababab/ababababababababababababababcababababababababab/190"},
      // s := s + ... appends to the target's own text where nothing else
      // holds it: copies, var arguments and typed targets must see no change.
      {"appending to the assignment target", R"(
        unit A;
        function Tail(var x: String): String; begin x := x + '+'; Result := '-'; end;
        function main: String;
        var t, u, w: String; v: Variant; n: Integer; i: Integer;
        begin
          t := ''; v := 'v'; n := 1;
          for i := 1 to 400 do begin
            t := t + Copy('abc', 1, 2) + '.';
            if i mod 100 = 0 then u := t;
            w := w + IntToStr(i mod 10) + ':';
            w := w + w + Copy(w, 1, 1);
            if Length(w) > 60 then w := Copy(w, 1, 10);
          end;
          t := t + Tail(t) + '!';
          v := v + Copy(t, 1, 3) + '';
          try n := n + Copy('12', 1, 1) + '3'; except n := -1; end;
          Result := IntToStr(Length(t)) + ' ' + Copy(t, Length(t) - 3, 4) + ' ' +
                    IntToStr(Length(u)) + ' ' + Copy(u, 1, 6) + ' ' + w + ' ' + v + ' ' + IntToStr(n);
        end;
        end.)",
       "= 1202 b.-! 1200 ab.ab. 1:1:12:1:1 vab. 5"},
      {"appending a literal or a local to a local", R"(
        var t, u, s: String; v: Variant; n: Integer; i: Integer;
        begin
          t := ''; s := 'xy'; v := 'v'; n := 5;
          for i := 1 to 300 do begin
            t := t + 'a';
            t := t + s;
            if i = 150 then u := t;
            v := v + s;
            t := t + t;
            t := Copy(t, 1, 40);
          end;
          s := s + s;
          try s := s + n; except s := s + '?'; end;
          Result := t + ' ' + u + ' ' + IntToStr(Length(v)) + ' ' + s;
        end)",
       "= axyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxya axyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxyaxyaaxy 601 xyxy?"},
      {"concatenation that the Variant rules convert or refuse", R"(
        var s: String; n: Integer; v: Variant; d: Double;
        begin
          s := 'x' + IntToStr(4);
          try s := s + 5; except s := s + '?'; end;
          n := '7' + Copy('1', 1, 1);
          v := Null;
          try s := s + v; except s := s + '!'; end;
          d := 1.5;
          try s := s + d; except s := s + '#'; end;
          Result := s + IntToStr(n);
        end)",
       "= #71"},
      {"Double arithmetic, division and comparisons", R"(
        var x, y: Double; i, n: Integer; s: String;
        begin
          x := 0.5; n := 0; s := '';
          for i := 1 to 12 do begin
            y := x * 3 - i / 4 + i;
            x := y / 2 + 0.25;
            if x > y then n := n + 1;
            if x <= 2.5 then n := n + 10;
            if x = y then n := n + 100;
            if x <> y then n := n + 1000;
          end;
          s := FloatToStr(x) + ' ' + FloatToStr(7 / 2) + ' ' + FloatToStr(x - 3 + i);
          try x := x / (y - y); except on E: Exception do s := s + ' ' + E.ClassName; end;
          try x := (y - y) / (y - y); except on E: Exception do s := s + ' ' + E.ClassName; end;
          try x := 1.0e300 * (y + 1.0e300); except on E: Exception do s := s + ' ' + E.ClassName; end;
          try i := 1 / 0; except on E: Exception do s := s + ' ' + E.ClassName; end;
          Result := s + ' ' + IntToStr(n);
        end)",
       "= 409.925598144531 3.5 418.925598144531 EZeroDivide EInvalidOp EOverflow "
       "EZeroDivide 12010"},
      {"concatenation refused by the assignment target", R"(
        var n: Integer; s: String;
        begin
          s := 'a';
          n := s + Copy('bc', 1, 1);
          Result := n;
        end)",
       "EVariantTypeCastError"},
  };
  for (const TCase& C : Cases) {
    String Got = ExpectSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }
}

TEST_F(CompiledBodies, ErrorsComeAtTheSamePoint) {
  const char* Cases[][2] = {
      {"a condition that is no Boolean", "var i: Integer;\nbegin\n  i := 0;\n  while i do i := i + 1;\nend"},
      {"a bound that is no Integer", "var i: Integer;\nbegin\n  for i := 1 to 'x' do Result := i;\nend"},
      {"division by zero after good passes",
       "var i: Integer;\nbegin\n  for i := 1 to 3 do\n    Result := 10 div (2 - i);\nend"},
      {"an index past the array",
       "var a: array [0..2] of Integer; i: Integer;\nbegin\n  for i := 0 to 5 do a[i] := i * 2;\nend"},
      {"a string in arithmetic", "var s: String; i: Integer;\nbegin\n  s := 'q';\n  i := 1 + s;\nend"},
      {"a name nobody knows, in a loop",
       "var i: Integer;\nbegin\n  for i := 1 to 3 do\n    if i = 2 then Result := nowhere;\nend"},
      {"an error in a branch that never runs is not raised",
       "var i: Integer;\nbegin\n  for i := 1 to 3 do\n    if i > 5 then Result := 1 div 0 + nowhere else Result := i;\nend"},
      {"a syntax error after statements that ran",
       "var i: Integer;\nbegin\n  i := 1;\n  i := i + 1;\n  i := i i;\nend"},
      {"then missing", "var i: Integer;\nbegin\n  if i = 0 Result := 1;\nend"},
      {"until with no condition", "var i: Integer;\nbegin\n  repeat i := i + 1; until ;\nend"},
      {"deep recursion through loops",
       "unit A;\nfunction F(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 1 do\n    while Result = 0 do Result := F(n + 1) + 1;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F(0);\nend;\nend."},
      {"an error inside a called routine",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 3 downto 0 do Result := F(i) + F(i + 1);\nend;\nend."},
      {"a conversion failing inside a called routine",
       "unit A;\nfunction F(s: String): Integer;\nvar i: Integer;\nbegin\n  i := s;\n  Result := i;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F('1') + F('x');\nend;\nend."},
      {"an operator failing on what a call answered",
       "unit A;\nfunction F(n: Integer): String;\nbegin\n  Result := 'a';\nend;\n"
       "function main: Integer;\nbegin\n  Result := 1;\n  Result := Result + F(1) - 1;\nend;\nend."},
      {"a host routine failing after a script routine ran",
       "unit A;\nvar Count: Integer;\nfunction F(n: Integer): Integer;\nbegin\n  Count := Count + 1;\n  Result := n;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F(1) + Length(HostFail('x' + IntToStr(F(2))));\nend;\nend."},
      {"an operator failing inside an argument, after a call",
       "unit A;\nfunction Zero: Integer;\nbegin\n  Result := 0;\nend;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nbegin\n  Result := Twice(1) + Twice(10 div Zero() + 1);\nend;\nend."},
      {"a call with too many arguments",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F(1) + F(1, 2);\nend;\nend."},
      {"deep recursion through calls in expressions",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  Result := 1 + 0;\n  Result := G(n) + F(n + 1) * 2;\nend;\n"
       "function G(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F(0);\nend;\nend."},
      {"deep recursion in a plain body",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  if n > 0 then Result := F(n - 1) + 1 else Result := 0;\nend;\n"
       "function main: Integer;\nbegin\n  Result := F(100000);\nend;\nend."},
  };
  for (auto& C : Cases) {
    String Got = ExpectSame(C[0], C[1]);
    bool Failed = Got.rfind("error", 0) == 0 || Got.find(':') < Got.find(" stream@");
    if (String(C[0]).find("never runs") != String::npos) {
      EXPECT_FALSE(Failed) << C[0] << ": " << Got;
    } else {
      EXPECT_TRUE(Failed) << C[0] << ": " << Got;
    }
  }
}

// An assignment to a name nobody knows fails at the name, also when the
// right side called routines whose own statements ran in between (the
// position used to be that of the routine's last assignment).
TEST_F(CompiledBodies, UnknownTargetFailsAtItsNameAfterCalls) {
  const char* Cases[][3] = {
      {"one call", "Sink := F(1);", "line 15"},
      {"a call and a library routine", "Sink := F(1) + Length(IntToStr(F(2)));", "line 15"},
      {"a call the token way (case inside)", "Sink := G(2);", "line 15"},
  };
  for (auto& C : Cases) {
    const String Source = String("unit A;\nfunction F(a: Integer): Integer;\nvar s: String;\nbegin\n"
                                 "  s := 'x';\n  Result := a;\nend;\n"
                                 "function G(a: Integer): Integer;\nbegin\n  case a of 2: Result := F(a); end;\nend;\n"
                                 "function main: Integer;\nbegin\n") +
                          "\n" + C[1] + "\n  Result := 0;\nend;\nend.";
    const String Got = ExpectSame(C[0], Source);
    const size_t At = Source.find("Sink");
    EXPECT_NE(Got.find("error 104 at " + IntToStr(Integer(At)) + " " + C[2]), String::npos)
        << C[0] << ": " << Got;
  }
}

// except parts of 'on' clauses run from the tree: the classes looked up when
// an exception reaches them, the clause's variable read by its name, an else
// part, clauses that do not match, and the errors of class names that name
// nothing or no class, as the token reader runs them.
TEST_F(CompiledBodies, OnClausesAgreeWithReadingTheTokens) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;  // the start of the outcome
    bool AllCompiled;    // no statement read from the tokens
  };
  const TCase Cases[] = {
      {"the first clause whose class matches, its variable read", R"(
        var i, n: Integer; s: String;
        begin
          n := 0; s := '';
          for i := 1 to 6 do
            try
              if i mod 3 = 0 then raise EDivByZero.Create('z');
              if i mod 3 = 1 then s := s + HostFail('c' + IntToStr(i));
              n := n + 1;
            except
              on D: EDivByZero do n := n + 100;
              on E: EConvertError do s := s + E.Message + E.ClassName;
              on Exception do n := -1;
            end;
          Result := IntToStr(n) + s;
        end)",
       "= 202c1EConvertErrorc4EConvertError", true},
      {"no clause matches: the exception goes on to the outer try", R"(
        var n: Integer;
        begin
          n := 0;
          try
            try
              n := Length(HostFail('x'));
            except
              on EDivByZero do n := 1;
            end;
            n := 5;
          except
            on E: Exception do n := n + 20 + Length(E.Message);
          end;
          Result := n;
        end)",
       "= 21", true},
      {"no clause matches and nothing else catches", R"(
        var n: Integer;
        begin
          n := 0;
          try
            n := 10 div n;
          except
            on E: EConvertError do n := 1;
          end;
          Result := n;
        end)",
       "EDivByZero", false},
      {"the else part", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 4 do
            try
              if i > 2 then n := n + Length(HostFail('q')) else raise EDivByZero.Create('z');
            except
              on EConvertError do n := n + 1;
            else
              n := n + 100; n := n + 1000;
            end;
          Result := n;
        end)",
       "= 2202", true},
      {"a raise in the try part taken by a clause", R"(
        var s: String;
        begin
          try
            s := 'a';
            raise EConvertError.Create('made');
            s := 'b';
          except
            on X: EDivByZero do s := 'wrong';
            on X: EConvertError do s := s + X.Message;
          end;
          Result := s;
        end)",
       "= amade", true},
      {"raise alone in a clause raises the exception again", R"(
        var s: String;
        begin
          s := '';
          try
            try
              s := HostFail('inner');
            except
              on E: EConvertError do begin s := 'seen '; raise; end;
            end;
          except
            on E: Exception do s := s + E.Message;
          end;
          Result := s;
        end)",
       "= seen inner", true},
      {"raise alone outside any handler", "var n: Integer;\nbegin\n  n := 1;\n  if n > 0 then raise;\n  Result := n;\nend",
       "error 4", false},
      {"break and exit in clauses", R"(
        unit A;
        function F(k: Integer): Integer;
        var i: Integer;
        begin
          Result := 0;
          for i := 1 to 10 do
            try
              if i = k then raise EDivByZero.Create('z');
              Result := Result + 10 div (k - i);
            except
              on E: EDivByZero do if k > 5 then exit else break;
            end;
          Result := Result + 1000;
        end;
        function main: Integer;
        begin
          Result := F(3) * 100000 + F(7);
        end;
        end.)",
       "= 101500023", true},
      {"clauses inside a clause read both variables", R"(
        var s: String;
        begin
          try
            s := HostFail('outer');
          except
            on A: Exception do
              try
                s := HostFail('inner');
              except
                on B: EConvertError do s := A.Message + '/' + B.Message;
              end;
          end;
          Result := s;
        end)",
       "= outer/inner", true},
      {"a variable hiding a local of its name", R"(
        var E: Integer; s: String;
        begin
          E := 5;
          try
            s := HostFail('hid');
          except
            on E: EConvertError do s := E.Message;
          end;
          Result := s + IntToStr(E);
        end)",
       "= hid5", false},
      {"a class name that names nothing", "var n: Integer;\nbegin\n  n := 0;\n  try\n    n := 1 div n;\n"
       "  except\n    on ENowhere do n := 2;\n  end;\n  Result := n;\nend",
       "error 104", false},
      {"a class name that names no class", "var n: Integer;\nbegin\n  n := 0;\n  try\n    n := 1 div n;\n"
       "  except\n    on n do n := 2;\n  end;\n  Result := n;\nend",
       "error 106", false},
  };
  for (const TCase& C : Cases) {
    String Got = ExpectSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    if (!C.AllCompiled) continue;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(C.Source);
    RunOnce(P);
    const std::uint64_t Before = KxTokenReadStatements();
    RunOnce(P);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name;
  }
}

// What compiled code leaves to the token reader is told by kind: a statement
// form the tree has no node for counts each time it runs.
TEST_F(CompiledBodies, TokenReadKindsNameWhatRanTheTokenReadingWay) {
  auto CountOf = [](const String& Kind) -> std::uint64_t {
    // A kind is a whole line: "chain assignment: right side" is another.
    const String All = "\n" + KxTokenReadKinds();
    const size_t At = All.find("\n" + Kind + " ");
    if (At == String::npos) return 0;
    return std::stoull(All.substr(At + Kind.size() + 2));
  };
  const char* Source = R"(
    unit A;
    function Twice(k: Integer): Integer;
    begin
      Result := k * 2;
    end;
    function main: Integer;
    var a: array [0..3] of Integer; i, n: Integer; v: Variant;
    begin
      n := 0;
      for i := 0 to 3 do a[i] := i;
      for i := 0 to 2 do begin n := n + a[Twice(i) div 2]; v := IntToStr(Twice(i))[1]; end;
      Result := n;
    end;
    end.)";
  const std::uint64_t Before = CountOf("assignment: right side");
  TKxInterpreterProgram P(nullptr);
  EXPECT_EQ(OutcomeOf(P, Source), "3");
  EXPECT_EQ(CountOf("assignment: right side") - Before, 3u);
}

TEST_F(CompiledBodies, SourcesAndModesKeepWorking) {
  // A changed source drops the compiled body: same layout, other operators.
  TKxInterpreterProgram P(nullptr);
  P.SetSource("var i, n: Integer; begin n := 1; for i := 1 to 3 do n := n + i; Result := n; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 7);
  P.SetSource("var i, n: Integer; begin n := 1; for i := 1 to 3 do n := n * i; Result := n; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 6);
  P.GetPas()->SetText("var i, n: Integer; begin n := 1; for i := 1 to 3 do n := n - i; Result := n; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), -5);

  // A hook set while the body runs starts counting at once.
  auto CountFromInside = [](TKxInterpreterProgram& H) {
    Variant Value;
    const int Count = CountStatementsOnceStarted(
        H, "var i, n: Integer; begin n := StartCounting; for i := 1 to 4 do n := n + i; Result := n; end", 0,
        Value);
    EXPECT_EQ(Value.AsInteger(), 10);
    return Count;
  };
  TKxInterpreterProgram H(nullptr);
  TTokenReadProgram Read;
  // the ';' after the call, the for statement, its four body statements,
  // the ';' after it, the last assignment and its ';'
  EXPECT_EQ(CountFromInside(H), 9);
  EXPECT_EQ(CountFromInside(Read), 9);
}

namespace {
// Where the host routine AddShadow registers a host routine named like a
// script routine, in the middle of a statement that calls both.
TKxInterpreterAdapter* ShadowTarget = nullptr;
void HostShadowed(Variant& V, TKxInterpreterArgs& A) { V = 1000 + A.Values[0].AsInteger(); }
void HostAddShadow(Variant& V, TKxInterpreterArgs&) {
  ShadowTarget->AddFunction("Test", "Shadowed", HostShadowed, 1, {varInteger}, varInteger);
  V = 0;
}
}  // namespace

TEST_F(CompiledBodies, NamesAnsweredAnewWhenTheHostRegistersMidStatement) {
  AddTestRoutine("AddShadow", HostAddShadow, 0, {}, varInteger);
  // The script routine is a used unit's: a unit's own would shadow the host's.
  const String Source = R"(
    unit A;
    uses S;
    function main: Integer;
    var i, n: Integer;
    begin
      n := 0;
      for i := 1 to 3 do n := n * 100 + Shadowed(i) + AddShadow() + Shadowed(i * 10);
      Result := n;
    end;
    end.)";
  auto Run = [&](TKxInterpreterProgram& P) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([](const String& Name, String& Text, bool& Done) {
      Text = "unit S;\nfunction Shadowed(n: Integer): Integer; begin Result := n; end;\nend.";
      Done = Cmp(Name, "S");
    }));
    ShadowTarget = P.GetAdapter();
    P.SetSource(Source);
    P.Run();
    String First = VarToStr(P.Value());
    // Each run starts from the host's registrations again.
    P.Run();
    EXPECT_EQ(VarToStr(P.Value()), First);
    return First;
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  // 1 + 1010, then the host's routine answers both names
  const String Want = Run(Read);
  EXPECT_EQ(Want, IntToStr((1011 * 100 + 1002 + 1020) * 100 + 1003 + 1030));
  EXPECT_EQ(Run(Compiled), Want);
}

// Script routines called from compiled code run without going through the
// token stream; what they give and raise must not change.
TEST_F(CompiledBodies, ScriptRoutinesCalledFromCompiledCode) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
  };
  const TCase Cases[] = {
      {"results of each simple type, and one never assigned", R"(
        unit A;
        function D(n: Integer): Double; begin Result := n / 4; end;
        function U(n: Integer): Integer; begin if n > 100 then Result := 1; end;
        function S(a: String; b: Double): String; begin Result := a + FloatToStr(b); end;
        function B(x: Boolean): Boolean; begin Result := not x; end;
        function main: String;
        var t: String; i: Integer; x: Double; ok: Boolean;
        begin
          t := '';
          for i := 1 to 3 do begin
            x := D(i) + U(i);
            ok := B(i > 2);
            t := t + S('k', x) + S('', U(i)) + S('b', D(1));
            if ok then t := t + '+';
          end;
          Result := t;
        end;
        end.)",
       "= k0.250b0.25+k0.50b0.25+k0.750b0.25"},
      {"arguments converted to the parameters' types", R"(
        unit A;
        function I(n: Integer): Integer; begin Result := n * 2; end;
        function S(s: String): String; begin Result := s + '.'; end;
        function main: String;
        var d: Double; t: String;
        begin
          d := 2.5; t := '7';
          t := S(I(t)) + S(d) + S(I(3) + 1);
          Result := t;
        end;
        end.)",
       "= 14.2.5.7."},
      {"a value parameter changed by the routine", R"(
        unit A;
        function Down(n: Integer): Integer; begin n := n - 1; Result := n * 10; end;
        function main: Integer;
        var k, m: Integer;
        begin k := 5; m := Down(k) + k + Down(Down(k) div 10); Result := m; end;
        end.)",
       "= 75"},
      {"mutual recursion and exit", R"(
        unit A;
        function IsEven(n: Integer): Boolean;
        begin Result := True; if n = 0 then exit; Result := IsOdd(n - 1); end;
        function IsOdd(n: Integer): Boolean;
        begin Result := False; if n = 0 then exit; Result := IsEven(n - 1); end;
        function main: Integer;
        var i, c: Integer; e: Boolean;
        begin
          c := 0;
          for i := 0 to 9 do begin e := IsEven(i); if e then c := c * 2 + 1 else c := c * 2; end;
          Result := c;
        end;
        end.)",
       "= 682"},
      {"routines with declarations, Variant parameters and procedures beside", R"(
        unit A;
        var Total: Integer;
        function WithVars(n: Integer): Integer;
        const K = 3;
        var j: Integer;
        begin Result := 0; for j := 1 to n do Result := Result + K; end;
        function AnyV(v: Variant): Integer; begin Result := Length(VarToStr(v)); end;
        procedure Add(n: Integer); begin Total := Total + n; end;
        function Plain(n: Integer): Integer; begin Result := n + 1; end;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0; Total := 0;
          for i := 1 to 4 do begin n := n + WithVars(i) + AnyV('ab') + Plain(i); Add(i); end;
          Result := n * 100 + Total;
        end;
        end.)",
       "= 5210"},
      {"an error two calls deep caught by the caller's caller", R"(
        unit A;
        function Divide(a, b: Integer): Integer; begin Result := a div b; end;
        function Q(a, b: Integer): Integer; begin Result := Divide(a, b) + 1; end;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0;
          for i := -1 to 1 do
            try n := n + Q(10, i); except on E: Exception do n := n + 1000; end;
          n := n + Q(20, 2);
          Result := n;
        end;
        end.)",
       "= 1013"},
  };
  for (const TCase& C : Cases) {
    String Got = ExpectSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, strlen(C.Result)), C.Result) << C.Name << ": " << Got;
  }

  const char* Errors[][2] = {
      {"an argument the parameter cannot take, after calls that ran",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + F(i);\n  Result := Result + F('x');\nend;\nend."},
      {"an error two calls deep",
       "unit A;\nfunction G(n: Integer): Integer;\nbegin\n  Result := 100 div n;\nend;\n"
       "function F(n: Integer): Integer;\nbegin\n  Result := G(n - 1) + 1;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 4 downto 0 do Result := F(i) * 2;\nend;\nend."},
      {"an unknown name in a routine first run fine",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  if n > 2 then Result := nowhere else Result := n;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do Result := F(i);\nend;\nend."},
      {"a routine body missing its ';'",
       "unit A;\nfunction F(n: Integer): Integer;\nbegin\n  Result := n;\nend\n"
       "function main: Integer;\nbegin\n  Result := F(1) + F(2);\nend;\nend."},
  };
  for (auto& C : Errors) {
    String Got = ExpectSame(C[0], C[1]);
    EXPECT_TRUE(Got.rfind("error", 0) == 0 || Got.find(':') < Got.find(" stream@")) << C[0] << ": " << Got;
  }
}

// The statement hook sees the same frames on the debug stack, with the same
// variables, whichever way a routine was called.
TEST_F(CompiledBodies, HookSeesTheSameFramesInCalledRoutines) {
  const String Source = R"(
    unit A;
    function Fib(n: Integer): Integer;
    begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
    function Name(s: String; d: Double): String; begin Result := s + FloatToStr(d); end;
    function main: String;
    var i: Integer; t: String;
    begin
      t := '';
      for i := 1 to 4 do t := t + Name('x', Fib(i + 2) / 2);
      Result := t;
    end;
    end.)";
  auto Trace = [&](TKxInterpreterProgram& P) {
    std::vector<String> Lines;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      String L = IntToStr(P.GetFunStackCount()) + ":";
      const auto& Stack = P.GetDebugPointerToFunStack();
      for (auto* Frame : Stack) {
        L += " [";
        for (Integer I = Frame->Vars.Count() - 1; I >= 0; --I) {
          TKxInterpreterVar* V = Frame->Vars[I];
          L += V->UnitName + "." + V->Identifier + ":" + V->Typ + "/" + IntToStr(V->VTyp) + "=" +
               VarToStr(V->Value) + " ";
        }
        L += "]";
      }
      if (TKxInterpreterVarList* Locals = P.GetLocalVars()) L += " locals " + IntToStr(Locals->Count());
      Lines.push_back(L);
    }));
    P.SetSource(Source);
    P.Run();
    Lines.push_back(VarToStr(P.Value()));
    P.Run();
    Lines.push_back(VarToStr(P.Value()));
    P.SetOnStatement(TNotifyEvent());
    return Lines;
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  const std::vector<String> Want = Trace(Read);
  EXPECT_EQ(Want.back(), "x1x1.5x2.5x4");
  EXPECT_EQ(Trace(Compiled), Want);
}

// Frames are kept for later calls: what a host did to one frame's variables
// must not show in the next call's frame.
TEST_F(CompiledBodies, HostChangesToAFrameStayWithThatCall) {
  const String Source = R"(
    unit A;
    function Sq(n: Integer): Integer; begin Result := n * n; end;
    function main: Integer;
    var i, s: Integer;
    begin
      s := 0;
      for i := 1 to 4 do s := s + Sq(i) * 10 + Sq(i + 1);
      Result := s;
    end;
    end.)";
  auto Trace = [&](TKxInterpreterProgram& P) {
    std::vector<String> Lines;
    int Statements = 0;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      TKxInterpreterVarList* Locals = P.GetLocalVars();
      if (!Locals || P.GetFunStackCount() < 2) return;
      String L = IntToStr(Locals->Count());
      for (Integer I = 0; I < Locals->Count(); ++I)
        L += " " + (*Locals)[I]->Identifier + ":" + (*Locals)[I]->Typ + "=" +
             VarToStr((*Locals)[I]->Value);
      Lines.push_back(L);
      // Now and then the host adds a variable, or changes a value or a type name.
      ++Statements;
      if (Statements % 5 == 1 && !Locals->FindVar(String(), "Extra"))
        Locals->AddVar(String(), "Extra", "Integer", varInteger, Statements, nullptr);
      if (Statements % 7 == 3) (*Locals)[Locals->Count() - 1]->Typ = "Changed";
      if (Statements % 4 == 2) (*Locals)[0]->Value = 100;
    }));
    P.SetSource(Source);
    Lines.push_back(RunOnce(P));
    P.SetOnStatement(TNotifyEvent());
    P.Run();
    Lines.push_back(VarToStr(P.Value()));
    return Lines;
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  const std::vector<String> Want = Trace(Read);
  EXPECT_EQ(Want.back(), "354");
  EXPECT_EQ(Trace(Compiled), Want);
}

namespace {
// A host routine leaving values in argument slots behind its arguments, in
// each group of slots, and one reporting which slots of its own block hold
// anything: pooled blocks must come back empty however far a host wrote.
void HostLeaveBehind(Variant& V, TKxInterpreterArgs& A) {
  const String Text = VarToStr(A.Values[0]);
  for (int I : {1, 5, 9, 16, KxMaxArgs - 1}) A.Values[size_t(I)] = Text + IntToStr(I);
  A.Values[3] = 7;
  V = 0;
}
void HostFilledSlots(Variant& V, TKxInterpreterArgs& A) {
  String Out;
  for (int I = 0; I < KxMaxArgs; ++I)
    if (A.Values[size_t(I)].Data().VType != varEmpty) Out += IntToStr(I) + ";";
  V = Out;
}
}  // namespace

TEST_F(CompiledBodies, ArgumentSlotsComeBackEmpty) {
  AddTestRoutine("LeaveBehind", HostLeaveBehind, 1, {varString}, varInteger);
  AddTestRoutine("FilledSlots", HostFilledSlots, 1, {varInteger}, varString);
  const String Source = R"(
    unit A;
    function main: String;
    var i, n: Integer; s: String;
    begin
      s := '';
      for i := 1 to 3 do begin
        n := LeaveBehind('x' + IntToStr(i));
        s := s + FilledSlots(i) + '|';
      end;
      Result := s;
    end;
    end.)";
  for (bool Compiled : {true, false}) {
    SCOPED_TRACE(Compiled ? "compiled" : "token-read");
    std::unique_ptr<TKxInterpreterProgram> P;
    if (Compiled) P = std::make_unique<TKxInterpreterProgram>(nullptr);
    else P = std::make_unique<TTokenReadProgram>();
    P->SetSource(Source);
    P->Run();
    EXPECT_EQ(VarToStr(P->Value()), "0;|0;|0;|");
  }
}

namespace {
void HostDoubled(Variant& V, TKxInterpreterArgs& A) { V = 5000 + A.Values[0].AsInteger(); }
}  // namespace

// A statement keeps what its calls resolved to only while nothing that
// answers names has changed: a host routine or variable registered between
// runs under a script routine's name is seen on the next run.
TEST_F(CompiledBodies, CallsFollowRegistrationsBetweenRuns) {
  // The host routine stays registered after the test (the adapter cannot
  // take it back), so each run of the test names the routine anew.
  static Integer Round = 0;
  const String Doubled = "Doubled" + IntToStr(++Round);
  // The routine the host's takes the name of is a used unit's (a unit's
  // own routine would shadow it).
  const String Used = "unit D;\nfunction " + Doubled + "(n: Integer): Integer; begin Result := n * 2; end;\nend.";
  const String Source = R"(
    unit A;
    uses D;
    function Tripled(n: Integer): Integer; begin Result := n * 3; end;
    function main: Integer;
    var i, n: Integer;
    begin
      n := 0;
      for i := 1 to 3 do n := n + )" + Doubled + R"((i) * Tripled(i + 1);
      Result := n;
    end;
    end.)";
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  Compiled.SetSource(Source);
  Read.SetSource(Source);
  const TKxInterpreterGetUnitSource GiveUsed([&](const String& Name, String& Text, bool& Done) {
    Text = Used;
    Done = Cmp(Name, "D");
  });
  Compiled.SetOnGetUnitSource(GiveUsed);
  Read.SetOnGetUnitSource(GiveUsed);
  std::vector<String> Seen;
  auto Both = [&] {
    for (int Run = 0; Run < 2; ++Run) {
      const String Want = RunOnce(Read);
      EXPECT_EQ(RunOnce(Compiled), Want) << "after " << Seen.size() << " registrations";
      if (Run == 0) Seen.push_back(Want);
    }
  };
  Both();
  EXPECT_EQ(Seen[0], "120");
  GlobalKxInterpreterAdapter()->AddFunction("Test", Doubled, HostDoubled, 1, {varInteger}, varInteger);
  Both();
  EXPECT_NE(Seen[1], Seen[0]);
}

namespace {
// Where the host routine AddTripledVar registers a variable named like a
// script routine, once the loop it is called from reaches 2.
TKxInterpreterAdapter* VarTarget = nullptr;
void HostAddTripledVar(Variant& V, TKxInterpreterArgs& A) {
  if (A.Values[0].AsInteger() == 2) VarTarget->AddSrcVar("", "Tripled", "Integer", varInteger, 4, nullptr);
  V = 0;
}
}  // namespace

// The same for a variable the host registers while the routine runs,
// between two runs of the statement that calls the script routine.
TEST_F(CompiledBodies, CallsFollowVariablesRegisteredMidRun) {
  AddTestRoutine("AddTripledVar", HostAddTripledVar, 1, {varInteger}, varInteger);
  const String Source = R"(
    unit A;
    function Tripled(n: Integer): Integer; begin Result := n * 3; end;
    function main: Integer;
    var i, n, k: Integer;
    begin
      n := 0;
      for i := 1 to 3 do begin n := n * 100 + Tripled(i); k := AddTripledVar(i); end;
      Result := n;
    end;
    end.)";
  auto Run = [&](TKxInterpreterProgram& P) {
    VarTarget = P.GetAdapter();
    P.SetSource(Source);
    return RunOnce(P);
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  const String Want = Run(Read);
  EXPECT_NE(Want, "30609");  // the variable answers in the last pass
  EXPECT_EQ(Run(Compiled), Want);
}

// Integer results of script routines meet in operators as the evaluator
// applies them: overflow into Int64, '/' giving a Double, comparisons,
// division by zero raising its error.
TEST_F(CompiledBodies, OperatorsOnRoutineResults) {
  const char* Cases[][2] = {
      {"arithmetic and overflow",
       "unit A;\nfunction Big(n: Integer): Integer;\nbegin\n  Result := n * 1000000;\nend;\n"
       "function main: String;\nvar x: Variant; s: String;\nbegin\n"
       "  x := Big(3) + Big(4) - Big(1); s := VarToStr(x);\n"
       "  x := Big(2000) + Big(2000); s := s + ' ' + VarToStr(x);\n"
       "  x := Big(50) * Big(50); s := s + ' ' + VarToStr(x);\n"
       "  x := Big(7) / Big(2); s := s + ' ' + VarToStr(x);\n"
       "  x := Big(7) div Big(2) + Big(7) mod Big(2); s := s + ' ' + VarToStr(x);\n"
       "  Result := s;\nend;\nend."},
      {"comparisons",
       "unit A;\nfunction N(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
       "function main: String;\nvar b: Boolean; s: String;\nbegin\n"
       "  b := N(1) < N(2); s := VarToStr(b);\n  b := N(2) <= N(1); s := s + VarToStr(b);\n"
       "  b := N(3) = N(3); s := s + VarToStr(b);\n  b := N(3) <> N(3); s := s + VarToStr(b);\n"
       "  Result := s;\nend;\nend."},
      {"division by zero",
       "unit A;\nfunction N(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n"
       "  for i := 2 downto 0 do Result := N(10) div N(i);\nend;\nend."},
  };
  for (auto& C : Cases) ExpectSame(C[0], C[1]);
}

// A call keeps where it found its routine's compiled body only while the
// same source text stands: texts of the same layout whose routines differ
// only inside their bodies, taken in turn by one interpreter, and a unit
// whose text changes between runs, each run the body of their own text.
TEST_F(CompiledBodies, CallsRunTheBodyOfTheTextNowRunning) {
  const char* Layout = R"(
    unit A;
    function G(n: Integer): Integer; begin Result := n %s 2; end;
    function %s: Integer;
    var i, n: Integer;
    begin
      n := 0;
      for i := 1 to 3 do n := n + G(i);
      Result := n;
    end;
    end.)";
  const struct {
    char Op;
    const char* Result;
  } Texts[] = {{'*', "= 12 "}, {'+', "= 12 "}, {'-', "= 0 "}, {'*', "= 12 "}, {'-', "= 0 "}};
  // Both interpreters run Source with the unit text UnitText in turn,
  // twice each, for every text; results, stream and traces must agree.
  String UnitText;
  auto Each = [&](const String& Where, TKxInterpreterProgram& Compiled, TKxInterpreterProgram& Read,
                  const std::function<String(char)>& SourceFor) {
    for (const auto& T : Texts) {
      const String Source = SourceFor(T.Op);
      for (int Run = 0; Run < 2; ++Run) {
        TTrace A, B;
        const String Got = RunAndTrace(Compiled, Source, A, lAll);
        EXPECT_EQ(Got, RunAndTrace(Read, Source, B, lAll)) << Where << T.Op << ", run " << Run;
        EXPECT_EQ(A.Lines, B.Lines) << Where << T.Op << ", run " << Run;
        EXPECT_EQ(Got.substr(0, strlen(T.Result)), T.Result) << Where << T.Op << ", run " << Run;
      }
    }
  };
  TKxInterpreterProgram Compiled(nullptr), CompiledUser(nullptr);
  TTokenReadProgram Read, ReadUser;
  Each("source ", Compiled, Read,
       [&](char Op) { return Format(Layout, {String(1, Op), String("main")}); });
  for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&CompiledUser),
                                   static_cast<TKxInterpreterProgram*>(&ReadUser)})
    P->SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Source, bool& Done) {
      if (Cmp(Name, "A")) Source = UnitText, Done = true;
    }));
  Each("unit ", CompiledUser, ReadUser, [&](char Op) {
    UnitText = Format(Layout, {String(1, Op), String("main2")});
    return String("unit M; uses A; function main: Integer; begin Result := main2; end; end.");
  });
}

// Length, Copy and Pos of the run-time library, called with values needing
// no conversion, are worked out without a call block: results, conversions
// of other values and errors must stay those of the ordinary call, and a
// routine of the script or of a host under the same name must still win.
TEST_F(CompiledBodies, LibraryStringRoutinesAgree) {
  const char* Cases[][3] = {
      {"odd counts and indexes",
       "unit A;\nfunction main: String;\nvar s, t: String; i, n: Integer;\nbegin\n  s := 'abcdef';\n"
       "  t := '';\n  for i := -2 to 8 do begin\n    n := 3 - i;\n"
       "    t := t + Copy(s, i, n) + '|' + Copy(s, i, 100) + '|' + Copy(s, 1, -i) + '|' + Copy('', i, 2) + ';';\n"
       "  end;\n  t := t + Copy(s, 2147483647, 2147483647) + Copy(s, 3, 2147483647) + Copy(s, -2147483647, 3);\n"
       "  Result := t;\nend;\nend.",
       "= abcde|abcdef|ab|;"},
      {"positions, empty strings and lengths",
       "unit A;\nfunction main: Integer;\nvar s, e: String; r: Integer;\nbegin\n  s := 'a,b,,c';\n  e := '';\n"
       "  r := Pos(',', s) * 1000000 + Pos(e, s) * 100000 + Pos(',', e) * 10000 + Pos(e, e) * 1000;\n"
       "  r := r + Pos('c', s) * 100 + Pos(',,', s) * 10 + Pos(s, ',');\n"
       "  r := r + Length(s) * 10000000 + Length(e) + Length('xyz') * 100000000;\n  Result := r;\nend;\nend.",
       "= "},
      {"values that need converting go the ordinary way",
       "unit A;\nfunction main: String;\nvar i: Integer; d: Double; b: Boolean; v: Variant;\nbegin\n"
       "  i := 12345;\n  d := 2.0;\n  b := True;\n  v := '77';\n"
       "  Result := IntToStr(Length(i)) + Copy(i, 2, 2) + Copy('abcdef', d, 2) + IntToStr(Pos(3, i))\n"
       "    + Copy('abcdef', v, 1) + IntToStr(Length(v)) + IntToStr(Pos(4, 'x4')) + Copy('abc', b, 1);\nend;\nend.",
       ""},
      {"IntToStr of Integers and of other values",
       "unit A;\nfunction main: String;\nvar i, m: Integer; d: Double; s: String;\nbegin\n  d := 2.5;\n"
       "  s := '042';\n  m := -2147483647;\n  m := m - 1;\n  Result := '';\n"
       "  for i := -2 to 2 do Result := Result + IntToStr(i) + ',';\n"
       "  Result := Result + IntToStr(m) + IntToStr(2147483647) + IntToStr(s) + IntToStr(d);\nend;\nend.",
       "= -2,-1,0,1,2,-2147483648214748364742"},
      {"a script routine named Copy",
       "unit A;\nfunction Copy(s: String; a, b: Integer): String;\nbegin\n  Result := '<' + s + '>';\nend;\n"
       "function main: String;\nvar s: String;\nbegin\n  s := 'abc';\n  Result := Copy(s, 1, 1) + IntToStr(Length(s));\nend;\nend.",
       ""},
      {"too many or too few arguments",
       "unit A;\nfunction main: Integer;\nvar s: String;\nbegin\n  s := 'abc';\n  Result := Length(s);\n"
       "  Result := Result + Length(s, s);\nend;\nend.",
       "error"},
      {"a string that is no index",
       "unit A;\nfunction main: String;\nvar s: String;\nbegin\n  s := 'abc';\n  Result := Copy(s, 1, 2);\n"
       "  Result := Copy(s, 'x', 2);\nend;\nend.",
       ""},
      {"results used by further calls",
       "unit A;\nfunction main: Integer;\nvar s, w: String; p, total: Integer;\nbegin\n  s := 'alpha,beta,gamma';\n"
       "  total := 0;\n  p := Pos(',', s);\n  while p > 0 do begin\n    w := Copy(s, 1, p - 1);\n"
       "    total := total * 10 + Length(w);\n    s := Copy(s, p + 1, Length(s));\n    p := Pos(',', s);\n  end;\n"
       "  Result := total * 10 + Length(s);\nend;\nend.",
       "= 545 "},
      {"Ord and Chr of characters, numbers and the empty string",
       "unit A;\nfunction main: String;\nvar s: String; i: Integer;\nbegin\n  s := 'az';\n"
       "  for i := 1 to 2 do s[i] := Chr(Ord(s[i]) + 1);\n"
       // Chr(321) is a range error (as fpc -Cr gives): the Char cast takes
       // the low byte.
       "  Result := s + Char(321) + IntToStr(Ord('')) + IntToStr(Ord(5));\nend;\nend.",
       "= b{A05 "},
      {"procedures with var parameters and locals, called in turn",
       "unit A;\nvar g: Integer;\n"
       "procedure Twist(var a, b: Integer; k: Integer);\nvar t: Integer;\nbegin\n"
       "  t := a * k;\n  a := b;\n  b := t mod 97;\nend;\n"
       "procedure Note(n: Integer);\nbegin\n  g := g * 3 + n;\nend;\n"
       "function main: Integer;\nvar x, y, i: Integer;\nbegin\n  x := 2;\n  y := 5;\n  g := 0;\n"
       "  for i := 1 to 4 do begin\n    Twist(x, y, i);\n    Note(x);\n    Twist(g, x, 2);\n  end;\n"
       "  Result := x * 10000 + y * 100 + g;\nend;\nend.",
       ""},
  };
  for (auto& C : Cases) {
    String Got = ExpectSame(C[0], C[1]);
    EXPECT_EQ(Got.substr(0, strlen(C[2])), C[2]) << C[0] << ": " << Got;
  }
}

namespace {
void HostCopy(Variant& V, TKxInterpreterArgs& A) {
  V = "host:" + A.Values[0].AsString() + IntToStr(A.Values[1].AsInteger() + A.Values[2].AsInteger());
}
// Registers HostCopy as Copy with the running program's own adapter (kept
// where the shadowing test keeps it).
void HostAddCopy(Variant& V, TKxInterpreterArgs&) {
  ShadowTarget->AddFunction("", "Copy", HostCopy, 3, {varString, varInteger, varInteger}, varString);
  V = 0;
}
}  // namespace

// A host routine registered under the library routine's name while the
// loop calling it runs answers from the next pass on.
TEST_F(CompiledBodies, HostRoutineNamedLikeALibraryRoutine) {
  AddTestRoutine("AddHostCopy", HostAddCopy, 0, {}, varInteger);
  const String Source =
      "unit A;\nfunction main: String;\nvar s: String; i, k: Integer;\nbegin\n  s := 'abcdef';\n"
      "  Result := '';\n  for i := 1 to 3 do begin\n    Result := Result + Copy(s, i, 2) + '.';\n"
      "    if i = 1 then k := AddHostCopy;\n  end;\nend;\nend.";
  auto Run = [&](TKxInterpreterProgram& P) {
    ShadowTarget = P.GetAdapter();
    P.SetSource(Source);
    return RunOnce(P);
  };
  TKxInterpreterProgram Compiled(nullptr);
  TTokenReadProgram Read;
  for (int Pass = 0; Pass < 2; ++Pass) {
    EXPECT_EQ(Run(Read), "ab.host:abcdef4.host:abcdef5.") << "run " << Pass;
    EXPECT_EQ(Run(Compiled), "ab.host:abcdef4.host:abcdef5.") << "run " << Pass;
  }
}

// ---------------------------------------------------------------------------
// Script routines of several units calling each other
// ---------------------------------------------------------------------------
namespace {
// Two units laid out alike: Step sits at the same place in both, with
// another body; each has a unit variable Depth, which Ping also declares as a
// local. Ping and Pong call each other across the units, and each calls its
// own unit's Step and Half on the way.
const TUnitTexts PingPong = {
    {"A", "unit A;\nuses B;\nvar Depth, Calls: Integer;\n"
          "function Step(n: Integer): Integer; begin Result := n + 1; end;\n"
          "function Half(n: Integer): Integer; begin Result := n div 3; end;\n"
          "function Ping(n: Integer): Integer;\nvar Depth: Integer;\nbegin\n"
          "  Calls := Calls + 1;\n  Depth := n * 100;\n"
          "  if n <= 0 then Result := Step(Calls)\n"
          "  else Result := Step(Pong(n - 1)) + Depth + Half(Step(n));\nend;\nend."},
    {"B", "unit B;\nuses A;\nvar Depth, Calls: Integer;\n"
          "function Step(n: Integer): Integer; begin Result := n * 3; end;\n"
          "function Half(n: Integer): Integer; begin Result := n div 2; end;\n"
          "function Pong(n: Integer): Integer;\nbegin\n"
          "  Calls := Calls + 1;\n  Depth := Depth + n;\n"
          "  if n <= 0 then Result := Step(Depth) + Half(Calls)\n"
          "  else Result := Half(Step(Ping(n - 1))) - Depth + Step(Half(n));\nend;\nend."},
};

// Two units of one layout: each calls its own Add and the other's, whose
// body stands at the same place in the other text.
const TUnitTexts Twins = {
    {"A", "unit A;\nuses B;\nvar Total: Integer;\n"
          "function AddA(n: Integer): Integer; begin Total := Total + n; Result := Total * 10; end;\n"
          "function RunA(n: Integer): Integer; begin Result := AddA(n) * 1000 + AddB(n); end;\nend."},
    {"B", "unit B;\nuses A;\nvar Total: Integer;\n"
          "function AddB(n: Integer): Integer; begin Total := Total - n; Result := Total * 10; end;\n"
          "function RunB(n: Integer): Integer; begin Result := AddB(n) * 1000 + AddA(n); end;\nend."},
};

// A routine of unit B failing two calls below the program, the second a
// call inside B; the caller in unit A may catch it.
const TUnitTexts Deep = {
    {"A", "unit A;\nuses B;\nfunction Outer(n: Integer): Integer;\nbegin\n  Result := Mid(n) + 1;\nend;\n"
          "function Guarded(n: Integer): Integer;\nbegin\n"
          "  try Result := Mid(n); except on E: Exception do Result := -1000; end;\nend;\nend."},
    {"B", "unit B;\nvar Seen: Integer;\nfunction Inner(n: Integer): Integer;\nbegin\n"
          "  Seen := Seen + 1;\n  if n > 5 then Result := nowhere + n\n  else Result := 100 div n;\nend;\n"
          "function Mid(n: Integer): Integer;\nbegin\n  Result := Inner(n - 1) * 2 + Inner(n + 1);\nend;\nend."},
};
}  // namespace

// Results, errors (with the unit and line they come from), statement counts
// and what the host is asked must not depend on whether a routine was called
// lightly from compiled code or read from the tokens, while the calls go
// back and forth between units.
TEST_F(CompiledBodies, RoutinesOfSeveralUnitsCallingEachOther) {
  struct TCase {
    const char* Name;
    const TUnitTexts& Units;
    const char* Source;
    const char* Result;  // the start of the outcome
    const char* Where;   // found in the outcome when not empty
  };
  const TCase Cases[] = {
      {"recursion alternating between the units", PingPong,
       "unit M;\nuses A, B;\nvar Depth: Integer;\n"
       "function Step(n: Integer): Integer; begin Result := n - 1; end;\n"
       "function main: String;\nvar i, Calls: Integer; s: String;\nbegin\n"
       "  s := ''; Calls := 0;\n"
       "  for i := 0 to 4 do begin\n"
       "    Depth := Ping(i) * 1000 + Pong(i);\n"
       "    Calls := Calls + Step(i);\n"
       "    s := s + IntToStr(Depth) + ',';\n"
       "  end;\n"
       "  Result := s + IntToStr(Calls) + '/' + IntToStr(A.Calls) + '/' + IntToStr(B.Calls) + '/' +\n"
       "    IntToStr(B.Depth) + '/' + IntToStr(A.Step(1)) + IntToStr(B.Step(1)) + IntToStr(Step(1));\n"
       "end;\nend.",
       "= 2000,102005,209173,483305,704791,5/15/15/20/230 ", ""},
      {"a routine of the other unit where this one has its own", Twins,
       "unit M;\nuses A, B;\nfunction main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to 3 do Result := Result + IntToStr(RunA(i)) + ',' + IntToStr(RunB(i)) + ',';\n"
       "  Result := Result + IntToStr(A.Total) + '/' + IntToStr(B.Total);\nend;\nend.",
       "= 9990,-19980,39960,-59940,89910,-119880,12/-12 ", ""},
      {"units named in another case", PingPong,
       "unit M;\nuses a, b;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
       "  Result := 0;\n  for i := 1 to 3 do Result := Result * 10 + Pong(i) + a.Step(i) + B.Half(i);\nend;\nend.",
       "= ", ""},
      {"an error two calls deep in the other unit", Deep,
       "unit M;\nuses A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 3 downto 0 do Result := Result + Outer(i);\nend;\nend.",
       "EDivByZero", "line 7 unit B"},
      {"an unknown name two calls deep, after calls that ran", Deep,
       "unit M;\nuses A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 2 to 6 do Result := Result + Outer(i);\nend;\nend.",
       "error 104", "unit B names nowhere"},
      {"errors caught in one unit, calls going on in the other", Deep,
       "unit M;\nuses A, B;\nfunction main: String;\nvar i, n: Integer;\nbegin\n  Result := '';\n"
       "  for i := -1 to 7 do begin\n"
       "    n := Guarded(i) + Inner(3);\n"
       "    try n := n + Outer(i); except on E: Exception do n := n + 1; end;\n"
       "    Result := Result + IntToStr(n) + ',';\n"
       "  end;\n  Result := Result + IntToStr(Seen);\nend;\nend.",
       "= ", ""},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectSame(C.Name, C.Source, C.Units);
    EXPECT_EQ(Got.substr(0, strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    EXPECT_NE(Got.find(C.Where), String::npos) << C.Name << ": " << Got;
  }
}

namespace {
// The program whose statement hook StartFrameDump switches on, and the hook.
TKxInterpreterProgram* DumpTarget = nullptr;
TNotifyEvent DumpHook;
void HostStartFrameDump(Variant& V, TKxInterpreterArgs&) {
  DumpTarget->SetOnStatement(DumpHook);
  V = 0;
}
}  // namespace

// The statement hook walks the frame stack on every statement while light
// calls run in both units and frames come back from the pool: each frame's
// variables (unit, name, type, value), the current unit and the stream must
// be those the token path shows, also after a light call failed and its
// error was caught. The hook is switched on both from the start and halfway
// through a run, when frames the pool kept unseen are reused.
TEST_F(CompiledBodies, FrameStackAcrossUnits) {
  AddTestRoutine("StartFrameDump", HostStartFrameDump, 0, {}, varInteger);
  const String Source =
      "unit M;\nuses A, B;\nfunction Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
      "function Inv(n: Integer): Integer; begin Result := 100 div n; end;\n"
      "function main: String;\nvar i, k: Integer; s: String;\nbegin\n  s := ''; k := 0;\n"
      "  for i := 0 to 3 do begin\n"
      "    if i = 2 then k := StartFrameDump;\n"
      "    try k := Twice(k) + Inv(i - 1); except on E: Exception do k := -k; end;\n"
      "    k := Twice(i) + Twice(k) + Ping(i) * 1000 + Pong(i) + Twice(Twice(i));\n"
      "    s := s + IntToStr(k) + ',';\n"
      "  end;\n  Result := s;\nend;\nend.";
  auto Trace = [&](TKxInterpreterProgram& P, bool FromStart) {
    std::vector<String> Lines;
    auto& E = static_cast<TKxInterpreterExpression&>(P);
    DumpHook = TNotifyEvent([&](TObject*) {
      String L = P.CurUnitName() + "@" + IntToStr(E.PosBeg()) + " " + IntToStr(P.GetFunStackCount()) + ":";
      for (auto* Frame : P.GetDebugPointerToFunStack()) {
        L += " [";
        for (Integer I = Frame->Vars.Count() - 1; I >= 0; --I) {
          TKxInterpreterVar* V = Frame->Vars[I];
          // An exception object caught by 'on E:' has no text.
          String Text;
          try {
            Text = VarToStr(V->Value);
          } catch (Exception&) {
            Text = "type " + IntToStr(V->Value.Data().VType);
          }
          L += V->UnitName + "." + V->Identifier + ":" + V->Typ + "=" + Text + " ";
        }
        L += "]";
      }
      Lines.push_back(L);
    });
    DumpTarget = &P;
    ServeUnits(P, PingPong);
    P.SetSource(Source);
    for (int Run = 0; Run < 2; ++Run) {
      P.SetOnStatement(FromStart ? DumpHook : TNotifyEvent());
      P.Run();
      Lines.push_back(VarToStr(P.Value()));
    }
    P.SetOnStatement(TNotifyEvent());
    return Lines;
  };
  for (bool FromStart : {true, false}) {
    SCOPED_TRACE(FromStart ? "hook from the start" : "hook switched on mid-run");
    TKxInterpreterProgram Compiled(nullptr);
    TTokenReadProgram Read;
    const std::vector<String> Want = Trace(Read, FromStart);
    EXPECT_EQ(Want.back(), "1800,98411,209385,1320963,");
    EXPECT_GT(Want.size(), 50u);
    const std::vector<String> Got = Trace(Compiled, FromStart);
    EXPECT_EQ(Got.size(), Want.size());
    for (size_t I = 0; I < std::min(Got.size(), Want.size()); ++I)
      ASSERT_EQ(Got[I], Want[I]) << "line " << I;
  }
}

// One routine called in turn from a compiled assignment, where it runs
// lightly from a kept frame, and from statements read from the tokens (a
// case selector, a try block, a procedure called as a statement, a while
// condition), with errors raised inside it and caught in between.
TEST_F(CompiledBodies, OneRoutineCalledLightlyAndFromTheTokens) {
  const char* Calls = R"(
        for i := -2 to 3 do begin
          x := F(i + 3) + F(i + 4);
          case F(i + 4) of
            29, 22: Log := Log + 'c' + IntToStr(x);
          else Log := Log + 'e';
          end;
          try
            x := x + F(i);
            Log := Log + 't' + IntToStr(x);
          except
            on E: Exception do Log := Log + '!' + E.ClassName;
          end;
          try
            case F(i + 1) of 101: Log := Log + 'z'; end;
          except
            Log := Log + '?';
          end;
          P(i + 5);
          x := F(i + 3) * 2 + F(i + 6);
          k := 0;
          while F(i + 7 + k) > 21 do k := k + 1;
          Log := Log + IntToStr(x) + '.' + IntToStr(k) + '|';
        end;
        Result := Log;)";
  const String Here = Format(R"(
      unit A;
      var Log: String;
      function F(n: Integer): Integer; begin Result := 100 div n + n; end;
      procedure P(n: Integer); begin Log := Log + IntToStr(F(n)) + ';'; end;
      function main: String;
      var i, x, k: Integer;
      begin
        Log := '';%s
      end;
      end.)", {String(Calls)});
  // The same with F and P in a used unit, the program's own Log apart.
  const TUnitTexts Used = {{"B", R"(
      unit B;
      var Log: String;
      function F(n: Integer): Integer; begin Result := 100 div n + n; end;
      procedure P(n: Integer); begin Log := Log + IntToStr(F(n)) + ';'; end;
      end.)"}};
  const String There = Format(R"(
      unit A;
      uses B;
      var Log: String;
      function main: String;
      var i, x, k: Integer;
      begin
        Log := '';%s
        Result := Result + '/' + B.Log;
      end;
      end.)", {String(Calls)});
  const String Want =
      "= et10136;231.2|et-13?29;129.1|c65!EDivByZeroz25;94.0|et15522;79.0|c47t9921;70.0|et7920;64.0| ";
  const String Got = ExpectSame("routine of the same unit", Here);
  EXPECT_EQ(Got.substr(0, Want.size()), Want) << Got;
  const String GotThere = ExpectSame("routine of a used unit", There, Used);
  const String WantThere = "= et101231.2|et-13?129.1|c65!EDivByZeroz94.0|et15579.0|c47t9970.0|et7964.0|"
                           "/36;29;25;22;21;20; ";
  EXPECT_EQ(GotThere.substr(0, WantThere.size()), WantThere) << GotThere;
}

// One interpreter running texts in turn that declare routines of the same
// names at the same places, with other parameter names, types or local
// declarations, and coming back to a text it ran before: every run must see
// its own text's routines, whatever frames and call sites the last run left.
TEST_F(CompiledBodies, TextsWithRoutinesAtTheSamePlacesInTurn) {
  struct TText {
    const char* Params;
    const char* ResultType;
    const char* Decls;
    const char* Body;
    const char* Result;
  };
  // G's parameter is read by a case selector, which goes through the names,
  // in the second text; the fourth declares a local before the body.
  const TText Texts[] = {
      {"n: Integer", "Integer", "", "Result := n * 2;", "2:11,4:12,6:13,"},
      {"m: Integer", "Integer", "", "case m of 2: Result := 0; else Result := m * 3; end;",
       "3:11,0:12,9:13,"},
      {"n: String", "String", "", "Result := n + n;", "11:21,22:22,33:23,"},
      {"n: Integer", "Integer", "var k: Integer;", "k := n; Result := k * 5;", "5:11,10:22,15:23,"},
  };
  auto Pad = [](const String& S, size_t Width) { return S + String(Width - S.size(), ' '); };
  auto TextOf = [&](const TText& T, const char* Main) {
    return "unit A;\nfunction G(" + Pad(T.Params, 12) + "): " + Pad(T.ResultType, 8) + "; " +
           Pad(T.Decls, 16) + "begin " + Pad(T.Body, 56) + " end;\n"
           "function H(n: Integer): Integer; begin Result := Length(VarToStr(G(n))) * 10 + n; end;\n"
           "function " + Main + ": String;\nvar i: Integer; s: String;\nbegin\n  s := '';\n"
           "  for i := 1 to 3 do s := s + VarToStr(G(i)) + ':' + IntToStr(H(i)) + ',';\n"
           "  Result := s;\nend;\nend.";
  };
  // The texts run as the program itself, and as a used unit whose text
  // changes under a program that stays the same.
  TUnitTexts Served;
  TKxInterpreterProgram Compiled(nullptr), CompiledUser(nullptr);
  TTokenReadProgram Read, ReadUser;
  ServeUnits(CompiledUser, Served);
  ServeUnits(ReadUser, Served);
  const String User = "unit M; uses A; function main: String; begin Result := main2; end; end.";
  auto Agree = [](TKxInterpreterProgram& Compiled, TKxInterpreterProgram& Read, const String& Source,
                  TListen Listen, const String& Want) {
    TTrace A, B;
    const String Got = RunAndTrace(Compiled, Source, A, Listen);
    EXPECT_EQ(Got, RunAndTrace(Read, Source, B, Listen));
    EXPECT_EQ(A.Statements, B.Statements);
    EXPECT_EQ(A.Lines, B.Lines);
    EXPECT_EQ(Got.substr(0, Want.size()), Want) << Got;
  };
  for (TListen Listen : {lNothing, lStatements}) {
    for (int I : {0, 1, 0, 2, 3, 0, 2, 1, 1}) {
      const TText& T = Texts[I];
      Served["A"] = TextOf(T, "main2");
      ASSERT_EQ(Served["A"].size(), TextOf(Texts[0], "main2").size());
      for (int Run = 0; Run < 2; ++Run) {
        SCOPED_TRACE("text " + IntToStr(I) + ", run " + IntToStr(Run) + ", listening " + IntToStr(Listen));
        Agree(Compiled, Read, TextOf(T, "main"), Listen, "= " + String(T.Result));
        Agree(CompiledUser, ReadUser, User, Listen, "= " + String(T.Result));
      }
    }
  }
}

// A chain of calls through more units than the interpreter keeps scanned
// texts for, made while the program's own routine is called lightly before
// and after it: the program's text is scanned anew on the way back, and its
// calls must find their routine in the new scan, not in the dropped one.
TEST_F(CompiledBodies, ChainThroughManyUnitsBetweenLightCalls) {
  const int Depth = 20;
  TUnitTexts Units;
  for (int K = 1; K <= Depth; ++K) {
    const String N = IntToStr(K), Next = IntToStr(K + 1);
    Units["U" + N] =
        "unit U" + N + ";\n" + (K < Depth ? "uses U" + Next + ";\n" : String()) +
        "function Own(n: Integer): Integer; begin Result := n * 2 + " + N + "; end;\n"
        "function F" + N + "(n: Integer): Integer; begin Result := Own(n) + Own(1) " +
        (K < Depth ? "+ F" + Next + "(n) " : String()) + "- " + N + "; end;\nend.";
  }
  const String Source =
      "unit M;\nuses U1;\nfunction Own(n: Integer): Integer; begin Result := n * n; end;\n"
      "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n"
      "  for i := 1 to 3 do s := s * 7 + Own(i) + F1(i) * 100 + Own(i + 1);\n"
      "  Result := s;\nend;\nend.";
  // F1(n) sums n * 2 + 2 + k over the units k.
  auto F1 = [&](int N) { return Depth * (N * 2 + 2) + Depth * (Depth + 1) / 2; };
  int Want = 0;
  for (int I = 1; I <= 3; ++I) Want = Want * 7 + I * I + F1(I) * 100 + (I + 1) * (I + 1);
  const String Got = ExpectSame("chain", Source, Units);
  EXPECT_EQ(Got.substr(0, Got.find(' ', 2)), "= " + IntToStr(Want)) << Got;
}

namespace {

// Writes random scripts aimed at the calls compiled assignments make: script
// routines with up to four value or var parameters, recursion through a unit
// variable that bounds the calls, the library's string routines nested in
// each other's arguments, locals passed to a call and assigned its result in
// the same statement, loops left by break, continue and exit around calls,
// and errors raised in called routines and caught (or not) by the caller. A
// few scripts are broken on purpose. The same seed always gives the same text.
class TScriptWriter {
 public:
  explicit TScriptWriter(uint32_t Seed) : State(Seed * 2654435761u + 0x9E3779B9u) {
    if (!State) State = 1;  // xorshift never leaves zero
  }

  // The program's text; with some seeds part of the routines and variables
  // live in a used unit, whose text goes to Units.
  String Text(TUnitTexts& Units) {
    const bool Used = Chance(30);
    Host = Chance(10);
    const int Count = 2 + Below(5);
    for (int K = 0; K < Count; ++K) Routines.push_back(NewRoutine(K, Used && K < Count / 2));
    if (Used) {
      Globals.push_back({"bi", tInt, true, true});
      Globals.push_back({"bs", tStr, true, true});
      InB = true;
      String B = "unit B;\nvar bCalls, bi: Integer; bs: String;\n";
      for (const TRoutine& R : Routines)
        if (R.InB) B += Body(R);
      Units["B"] = B + "end.\n";
      InB = false;
    }
    String Src = String("unit A;\n") + (Used ? "uses B;\n" : "") + "var gCalls: Integer;";
    for (const TVar& G : Globals)
      if (!G.InB) Src += " " + G.Name + ": " + TypeName[G.Type] + ";";
    Src += "\n";
    for (const TRoutine& R : Routines)
      if (!R.InB) Src += Body(R);
    Src += Main(Used) + "end.\n";
    if (Chance(4)) Src = Break(Src);
    return Src;
  }

 private:
  enum TType { tInt, tStr, tDbl, tBool, tVariant, tNone };
  static constexpr const char* TypeName[] = {"Integer", "String", "Double", "Boolean", "Variant"};
  struct TVar {
    String Name;
    TType Type;
    bool Writable;  // loop counters are read only
    bool InB = false;
  };
  struct TParam {
    String Name;
    TType Type;
    bool ByRef;
  };
  struct TRoutine {
    String Name;
    std::vector<TParam> Params;
    TType Result;  // tNone for a procedure
    bool InB;
  };

  uint32_t State;
  std::vector<TRoutine> Routines;
  std::vector<TVar> Globals = {{"gi", tInt, true},  {"gs", tStr, true},     {"gd", tDbl, true},
                               {"gb", tBool, true}, {"gv", tVariant, true}, {"gt", tStr, true}};
  std::vector<TVar> Scope;  // the running routine's parameters and locals
  TType Returns = tNone;
  int Loops = 0, Counters = 0, Tries = 0;
  bool InMain = false;
  bool InB = false;  // writing the used unit, which sees only its own names
  // Whether the text reads Host and writes Sink, names only the host's
  // events answer (unknown when nothing listens).
  bool Host = false;

  uint32_t Next() {
    // xorshift: the same numbers on every compiler and library.
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
  }
  int Below(int N) { return int(Next() % uint32_t(N)); }
  bool Chance(int Percent) { return Below(100) < Percent; }
  TType AnyType() { return TType(Below(5)); }

  TRoutine NewRoutine(int K, bool InUsed) {
    TRoutine R;
    R.InB = InUsed;
    R.Result = Chance(20) ? tNone : AnyType();
    R.Name = String(R.Result == tNone ? "P" : "F") + IntToStr(K);
    const int Count = Below(5);
    for (int I = 0; I < Count; ++I) R.Params.push_back({"a" + IntToStr(I), AnyType(), Chance(20)});
    return R;
  }

  String Indent(int Depth) { return String(size_t(Depth) * 2, ' '); }

  // A variable of the type, or empty when none is in reach.
  String VarOf(TType T, bool Writable) {
    std::vector<const TVar*> Fit;
    for (const TVar& V : Scope)
      if (V.Type == T && (V.Writable || !Writable)) Fit.push_back(&V);
    for (const TVar& V : Globals)
      if (V.Type == T && (V.InB || !InB) && Chance(50)) Fit.push_back(&V);
    if (Returns == T && Writable && Chance(30)) return "Result";
    return Fit.empty() ? String() : Fit[size_t(Below(int(Fit.size())))]->Name;
  }

  String Literal(TType T) {
    switch (T) {
      case tInt: return Chance(20) ? "(-" + IntToStr(Below(9)) + ")" : IntToStr(Below(12));
      case tStr: {
        static const char* Words[] = {"''", "'a'", "'ab,c'", "'x,y,z'", "','", "'hello'", "'12'"};
        return Words[Below(7)];
      }
      case tDbl: return IntToStr(Below(9)) + "." + IntToStr(Below(4) * 25);
      case tBool: return Chance(50) ? "True" : "False";
      default: return Literal(TType(Below(4)));
    }
  }

  // A call of a routine answering T, with its arguments; empty if none fits.
  String Call(TType T, int Depth) {
    std::vector<const TRoutine*> Fit;
    for (const TRoutine& R : Routines)
      if (R.Result == T && (R.InB || !InB)) Fit.push_back(&R);
    if (Fit.empty()) return String();
    return CallOf(*Fit[size_t(Below(int(Fit.size())))], Depth);
  }

  // Whether any value of type From passes into a parameter of type To.
  static bool Converts(TType From, TType To) {
    return From == To || To == tVariant || (From == tInt && (To == tDbl || To == tStr));
  }

  // Arguments are mostly expressions of the parameter's type; now and then a
  // local of another type (converted on the way in), a literal of the wrong
  // kind, or the variable Same, also where the parameter is of another type
  // or passed by reference next to it, so one variable reaches the callee
  // under several names.
  String CallOf(const TRoutine& R, int Depth, const String& Same = String(), TType SameType = tNone) {
    String Args;
    for (const TParam& P : R.Params) {
      String A;
      if (!Same.empty() && (P.Type == SameType || (!P.ByRef && (Converts(SameType, P.Type) || Chance(10)))) &&
          Chance(60))
        A = Same;
      else if (P.ByRef)
        A = VarOf(P.Type, true);
      else if (Chance(2))
        A = Literal(TType((P.Type + 1) % 5));
      else if (Chance(12)) {
        const TType From = AnyType();
        if (Converts(From, P.Type)) A = VarOf(From, false);
      }
      if (A.empty()) A = P.ByRef ? String() : Expr(P.Type, Depth - 1);
      if (A.empty()) return String();
      Args += (Args.empty() ? "" : ", ") + A;
    }
    if (Args.empty()) return R.Name + (Chance(50) ? "()" : "");
    return R.Name + "(" + Args + ")";
  }

  // Values stay small: sums add a short term to one long one and products
  // are taken modulo a prime, so recursion cannot make them explode.
  String Expr(TType T, int Depth) {
    if (Depth > 0 && (T == tInt || T == tStr) && Below(1000) < 15) return Misuse(T, Depth);
    if (Host && T == tInt && Chance(5)) return Chance(50) ? "Host" : "Host(" + Expr(tInt, Depth - 1) + ")";
    if (Depth <= 0 || Chance(20)) {
      String V = Chance(60) ? VarOf(T, false) : String();
      return V.empty() ? Literal(T) : V;
    }
    switch (T) {
      case tInt:
        switch (Below(10)) {
          case 0: return "(" + Expr(tInt, Depth - 1) + " + " + Short(tInt, Depth - 1) + ")";
          case 1: return "(" + Expr(tInt, Depth - 1) + " - " + Short(tInt, Depth - 1) + ")";
          case 2: return "((" + Expr(tInt, Depth - 1) + " * " + Expr(tInt, Depth - 1) + ") mod 1009)";
          case 3:
            // Mostly a divisor that is zero only for some negative values.
            return "(" + Expr(tInt, Depth - 1) + (Chance(50) ? " div " : " mod ") + "(" +
                   Expr(tInt, Depth - 1) + " mod " + IntToStr(3 + Below(5)) + (Chance(80) ? " + 1))" : "))");
          case 4: return "Length(" + Expr(tStr, Depth - 1) + ")";
          case 5: return "Pos(" + Expr(tStr, Depth - 1) + ", " + Expr(tStr, Depth - 1) + ")";
          case 6: return "Length(IntToStr(" + Expr(tInt, Depth - 1) + "))";
          default: {
            String C = Call(tInt, Depth);
            return C.empty() ? Expr(tInt, Depth - 1) : C;
          }
        }
      case tStr:
        switch (Below(8)) {
          case 0:
          case 1: return Expr(tStr, Depth - 1) + " + " + Short(tStr, Depth - 1);
          case 2:
            return "Copy(" + Expr(tStr, Depth - 1) + ", " + Expr(tInt, Depth - 1) + ", " +
                   Expr(tInt, Depth - 1) + ")";
          case 3: return "IntToStr(" + Expr(tInt, Depth - 1) + ")";
          case 4: {
            const String S = VarOf(tStr, false);
            if (S.empty()) return Literal(tStr);
            return "Copy(" + S + ", Pos(" + Literal(tStr) + ", " + S + ") + 1, Length(" + S + "))";
          }
          default: {
            String C = Call(tStr, Depth);
            return C.empty() ? Expr(tStr, Depth - 1) : C;
          }
        }
      case tDbl:
        switch (Below(6)) {
          case 0: return "(" + Expr(tDbl, Depth - 1) + " + " + Short(tDbl, Depth - 1) + ")";
          case 1: return "(" + Expr(tDbl, Depth - 1) + " * 0.5)";
          case 2: return "(" + Short(tInt, Depth - 1) + " / (" + Short(tInt, Depth - 1) + " + 1))";
          default: {
            String C = Call(tDbl, Depth);
            return C.empty() ? Expr(tDbl, Depth - 1) : C;
          }
        }
      case tBool:
        switch (Below(7)) {
          case 0: return "(" + Expr(tInt, Depth - 1) + (Chance(50) ? " < " : " = ") + Expr(tInt, Depth - 1) + ")";
          case 1: return "(" + Expr(tStr, Depth - 1) + (Chance(50) ? " = " : " <> ") + Expr(tStr, Depth - 1) + ")";
          case 2: return "(" + Expr(tBool, Depth - 1) + (Chance(50) ? " and " : " or ") + Expr(tBool, Depth - 1) + ")";
          case 3: return "not " + Expr(tBool, Depth - 1);
          default: {
            String C = Call(tBool, Depth);
            return C.empty() ? Expr(tBool, Depth - 1) : C;
          }
        }
      default: {
        String C = Chance(40) ? Call(tVariant, Depth) : String();
        return C.empty() ? Expr(TType(Below(4)), Depth - 1) : C;
      }
    }
  }

  // The library's string routines given arguments of other kinds (which may
  // convert or fail), positions out of range, or too few arguments.
  String Misuse(TType T, int Depth) {
    const String Any = Expr(AnyType(), Depth - 1);
    const String Str = Expr(tStr, Depth - 1);
    if (T == tInt) {
      switch (Below(Chance(20) ? 4 : 3)) {
        case 0: return "Length(" + Any + ")";
        case 1: return "Pos(" + Any + ", " + Str + ")";
        case 2: return "Pos(" + Str + ", " + Any + ")";
        default: return "Length(" + Str + ", " + Any + ")";
      }
    }
    switch (Below(Chance(20) ? 5 : 4)) {
      case 0: return "IntToStr(" + Any + ")";
      case 1: return "Copy(" + Any + ", " + Short(tInt, Depth - 1) + ", 3)";
      case 2: return "Copy(" + Str + ", " + Any + ", " + Any + ")";
      case 3: return "Copy(" + Str + ", " + (Chance(50) ? "(-5), 100)" : "100, 2)");
      default: return "Copy(" + Str + ", 1)";
    }
  }

  // A term that cannot grow with the values it reads.
  String Short(TType T, int Depth) {
    switch (T) {
      case tInt:
        if (Chance(40)) return "Length(" + Expr(tStr, Depth) + ")";
        if (Chance(30)) return "Pos(" + Literal(tStr) + ", " + Expr(tStr, Depth) + ")";
        return Literal(tInt);
      case tStr:
        if (Chance(30)) return "IntToStr(" + Expr(tInt, Depth) + ")";
        if (Chance(40)) return "Copy(" + Expr(tStr, Depth) + ", " + Short(tInt, Depth) + ", " + IntToStr(Below(4)) + ")";
        return Literal(tStr);
      case tDbl: return Literal(tDbl);
      default: return Literal(T);
    }
  }

  String Assign(int Depth) {
    const TType T = AnyType();
    const String Target = VarOf(T, true);
    if (Target.empty()) return String();
    const String In = Indent(Depth);
    // The shapes that read and write the same local in one statement.
    if (T == tStr && Chance(40)) {
      switch (Below(3)) {
        case 0: return In + Target + " := Copy(" + Target + ", Pos(',', " + Target + ") + 1, Length(" + Target + "));\n";
        case 1: {
          const String W = VarOf(tStr, false);
          return In + Target + " := " + Target + " + Copy(" + (W.empty() ? Literal(tStr) : W) + ", 1, 2) + '.';\n";
        }
        default: {
          const String C = Call(tStr, 2);
          return In + Target + " := " + Target + " + " + (C.empty() ? Literal(tStr) : "Copy(" + C + ", 1, 5)") + ";\n";
        }
      }
    }
    if (T == tInt && Chance(30)) {
      const String C = Call(tInt, 2);
      if (!C.empty()) return In + Target + " := (" + Target + " + " + C + ") mod 10007;\n";
    }
    // The target passed to the call whose result it takes.
    if (Chance(25)) {
      std::vector<const TRoutine*> Fit;
      for (const TRoutine& R : Routines)
        if (R.Result == T && (R.InB || !InB) && !R.Params.empty()) Fit.push_back(&R);
      if (!Fit.empty()) {
        const String C = CallOf(*Fit[size_t(Below(int(Fit.size())))], 2, Target, T);
        if (!C.empty()) return In + Target + " := " + (T == tStr ? "Copy(" + C + ", 1, 30)" : C) + ";\n";
      }
    }
    if (Host && Chance(5)) return In + "Sink := " + Expr(T, 2) + ";\n";
    // Now and then a value of the wrong kind.
    const String Value = Chance(3) ? Literal(TType((T + 1) % 4)) : Expr(T, 3);
    return In + Target + " := " + Value + ";\n";
  }

  String CallStatement(int Depth) {
    const TRoutine& R = Routines[size_t(Below(int(Routines.size())))];
    if (InB && !R.InB) return String();
    const String C = CallOf(R, 2);
    return C.empty() ? String() : Indent(Depth) + C + ";\n";
  }

  String Block(int Depth, int Count) {
    String S = Indent(Depth) + "begin\n";
    for (int I = 0; I < Count; ++I) S += Statement(Depth + 1);
    return S + Indent(Depth) + "end";
  }

  String Statement(int Depth) {
    const String In = Indent(Depth);
    int Kind = Below(Depth > 3 ? 4 : 13);
    // Raising and leaving, though all wanted, stop a script short: keep them rare.
    if ((Kind == 8 || Kind == 9) && Chance(50)) Kind = 0;
    if (Kind == 9 && !Tries && Chance(80)) Kind = 0;
    if (Kind == 8 && !Loops && InMain) Kind = 0;
    switch (Kind) {
      case 0:
      case 1:
      case 2: {
        String S = Assign(Depth);
        return S.empty() ? In + ";\n" : S;
      }
      case 3: {
        String S = CallStatement(Depth);
        return S.empty() ? Assign(Depth) : S;
      }
      case 4: return In + "if " + Expr(tBool, 2) + " then\n" + Statement(Depth + 1);
      case 5:
      case 6: {
        if (Counters >= 3) return Assign(Depth);
        const String I = "i" + IntToStr(++Counters);
        ++Loops;
        String S = In + "for " + I + " := " + IntToStr(Below(2)) + (Chance(20) ? " downto " : " to ") +
                   IntToStr(1 + Below(3)) + " do\n" + Block(Depth + 1, 1 + Below(3)) + ";\n";
        --Loops;
        --Counters;
        return S;
      }
      case 7: {
        if (Counters >= 3) return Assign(Depth);
        const String K = "k" + IntToStr(++Counters);
        ++Loops;
        String S;
        if (Chance(50)) {
          S = In + K + " := 0;\n" + In + "while " + K + " < " + IntToStr(1 + Below(3)) + " do\n" + In +
              "begin\n" + In + "  " + K + " := " + K + " + 1;\n";
          for (int N = Below(3); N >= 0; --N) S += Statement(Depth + 1);
          S += In + "end;\n";
        } else {
          S = In + K + " := 0;\n" + In + "repeat\n" + In + "  " + K + " := " + K + " + 1;\n";
          for (int N = Below(3); N >= 0; --N) S += Statement(Depth + 1);
          S += In + "until " + K + " >= " + IntToStr(1 + Below(3)) + ";\n";
        }
        --Loops;
        --Counters;
        return S;
      }
      case 8: {
        const char* Leave[] = {"break", "continue", "exit"};
        const String L = Loops ? Leave[Below(3)] : "exit";
        return In + "if " + Expr(tBool, 1) + " then " + L + ";\n";
      }
      case 9:
        return In + "if " + Expr(tBool, 1) + " then raise Exception.Create('r' + " +
               Short(tStr, 1) + ");\n";
      case 10: {
        String S = In + "try\n";
        ++Tries;
        for (int N = Below(3); N >= 0; --N) S += Statement(Depth + 1);
        --Tries;
        if (Chance(35)) {
          S += In + "finally\n" + Statement(Depth + 1);
        } else {
          S += In + "except\n";
          const String T = VarOf(tStr, true);
          if (!T.empty() && Chance(60))
            S += In + "  on E: Exception do " + T + " := Copy(" + T + " + E.ClassName + E.Message, 1, 40);\n";
          else
            S += Statement(Depth + 1);
        }
        return S + In + "end;\n";
      }
      default: {
        String S = In + "if " + Expr(tBool, 2) + " then\n" + Block(Depth, 1 + Below(2));
        if (Chance(50)) S += "\n" + In + "else\n" + Statement(Depth + 1);
        else S += ";\n";
        return S;
      }
    }
  }

  String Locals() {
    Scope.push_back({"x", tInt, true});
    Scope.push_back({"y", tInt, true});
    Scope.push_back({"s", tStr, true});
    Scope.push_back({"t", tStr, true});
    Scope.push_back({"d", tDbl, true});
    Scope.push_back({"b", tBool, true});
    Scope.push_back({"v", tVariant, true});
    for (int I = 1; I <= 3; ++I) Scope.push_back({"i" + IntToStr(I), tInt, false});
    for (int I = 1; I <= 3; ++I) Scope.push_back({"k" + IntToStr(I), tInt, false});
    return "var x, y, i1, i2, i3, k1, k2, k3: Integer; s, t: String; d: Double; b: Boolean; v: Variant;\n";
  }

  String Body(const TRoutine& R) {
    Scope.clear();
    String Head = (R.Result == tNone ? "procedure " : "function ") + R.Name;
    if (!R.Params.empty()) {
      Head += "(";
      for (size_t I = 0; I < R.Params.size(); ++I) {
        const TParam& P = R.Params[I];
        Head += (I ? "; " : "") + String(P.ByRef ? "var " : "") + P.Name + ": " + TypeName[P.Type];
        Scope.push_back({P.Name, P.Type, true});
      }
      Head += ")";
    }
    if (R.Result != tNone) Head += String(": ") + TypeName[R.Result];
    Returns = R.Result;
    // Every call counts itself in its unit's counter, which no generated
    // statement writes, so recursion of any shape ends.
    const String Counter = InB ? "bCalls" : "gCalls";
    String S = Head + ";\n" + Locals() + "begin\n  " + Counter + " := " + Counter + " + 1;\n  if " + Counter + " > 10 then exit;\n";
    // Callees that change a parameter before reading the others.
    if (!R.Params.empty() && Chance(40)) {
      const TParam& P = R.Params[size_t(Below(int(R.Params.size())))];
      S += "  " + P.Name + " := " + (P.Type == tStr ? P.Name + " + 'q'" : Expr(P.Type, 2)) + ";\n";
    }
    for (int N = 2 + Below(4); N > 0; --N) S += Statement(1);
    if (R.Result != tNone && Chance(80)) {
      const String V = Expr(R.Result, 3);
      S += "  Result := " + (R.Result == tStr ? "Copy(" + V + ", 1, 30)" : V) + ";\n";
    }
    return S + "end;\n";
  }

  String Main(bool Used) {
    Scope.clear();
    Returns = tNone;
    InMain = true;
    String S = "function main: String;\n" + Locals() +
               "begin\n  gCalls := 0; gi := 1; gs := 'g,h'; gt := ''; gd := 0.5; gb := False; gv := 2;\n"
               "  x := 3; y := 0; s := 'a,b,c'; t := ''; d := 1.5; b := True; v := 'v';\n";
    if (Used) S += "  bCalls := 0; bi := 5; bs := 'b,b';\n";
    for (int N = 3 + Below(6); N > 0; --N) S += Statement(1);
    S += "  Result := IntToStr(x) + '|' + IntToStr(y) + '|' + s + '|' + t + '|' + FloatToStr(d) + '|' +\n"
         "    VarToStr(b) + '|' + VarToStr(v) + '|' + IntToStr(gi) + '|' + gs + '|' + gt + '|' +\n"
         "    FloatToStr(gd) + '|' + VarToStr(gb) + '|' + VarToStr(gv) + '|' + IntToStr(gCalls)";
    S += Used ? " + '|' + IntToStr(bCalls) + '|' + IntToStr(bi) + '|' + bs;\n" : ";\n";
    return S + "end;\n";
  }

  // Spoils the text in one place: a dropped token, a name nobody declared or
  // a stray parenthesis.
  String Break(const String& Src) {
    String S = Src;
    const size_t At = size_t(Below(int(S.size())));
    switch (Below(3)) {
      case 0: {
        const size_t P = S.find(';', At);
        if (P != String::npos) S.erase(P, 1);
        return S;
      }
      case 1: {
        const size_t P = S.find(":= ", At);
        if (P != String::npos) S.insert(P + 3, "Undeclared + ");
        return S;
      }
      default: {
        const size_t P = S.find('(', At);
        if (P != String::npos) S.insert(P, ")");
        return S;
      }
    }
  }
};

// How many scripts, and from which seed: the kept run is short. By hand,
// KX_SCRIPT_SEEDS and KX_SCRIPT_FIRST_SEED choose others, KX_SCRIPT_KEEP_GOING
// goes on past a script that differs and KX_SCRIPT_SHOW prints every script
// with its outcome.
int EnvNumber(const char* Name, int Default) {
  const char* V = std::getenv(Name);
  return V && *V ? std::atoi(V) : Default;
}

}  // namespace

TEST_F(CompiledBodies, GeneratedScriptsAgree) {
  const int First = EnvNumber("KX_SCRIPT_FIRST_SEED", 1);
  const int Count = EnvNumber("KX_SCRIPT_SEEDS", 6);
  const auto* Results = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  for (int Seed = First; Seed < First + Count; ++Seed) {
    TUnitTexts Units;
    const String Source = TScriptWriter(uint32_t(Seed)).Text(Units);
    const String Name = "seed " + IntToStr(Seed);
    const int FailedBefore = Results->total_part_count();
    const String Outcome = ExpectSame(Name.c_str(), Source, Units);
    String Shown = Source;
    for (const auto& [Unit, Text] : Units) Shown += "--- used unit " + Unit + ":\n" + Text;
    if (std::getenv("KX_SCRIPT_SHOW")) std::printf("%s: %s\n%s\n", Name.c_str(), Outcome.c_str(), Shown.c_str());
    if (Results->total_part_count() != FailedBefore) {
      ADD_FAILURE() << Name << " gave different outcomes for:\n" << Shown;
      if (!std::getenv("KX_SCRIPT_KEEP_GOING")) return;
    }
  }
}

// o.f := e on an object a local holds runs compiled; the host sees the same
// assignments at the same places, and whatever the tree cannot store (a
// freed or missing object, a member nobody has, a failing right side, an
// event bound by a routine's name) is stored the token-reading way.
TEST_F(CompiledBodies, MemberAssignments) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
    int MaxTokenRead;  // statements read from the tokens in the compiled run; -1: any
  };
  const TCase Cases[] = {
      {"writes in a loop",
       "var e: Exception; i: Integer; s: String;\nbegin\n  e := Exception.Create('a');\n  s := '';\n"
       "  for i := 1 to 6 do\n  begin\n    e.Message := s + 'x';\n    e.HelpContext := i * 3;\n"
       "    s := e.Message;\n  end;\n  Result := s + IntToStr(e.HelpContext);\n  e.Free;\nend",
       "= xxxxxx18", 1},
      {"right sides with calls",
       "var e: Exception; i: Integer; s: String;\nbegin\n  e := Exception.Create('a');\n  s := '';\n"
       "  for i := 1 to 6 do\n  begin\n    e.Message := IntToStr(i) + s;\n"
       "    e.HelpContext := StrToInt('4') * i;\n    s := e.Message;\n  end;\n"
       "  Result := s + IntToStr(e.HelpContext);\n  e.Free;\nend",
       "= 65432124", 1},
      // The object is read before the right side, which points the local
      // at another one.
      {"the local changed by the right side",
       "unit A;\nfunction Repoint(var e: Exception; f: Exception): String;\nbegin\n  e := f;\n  Result := 's';\nend;\n"
       "function main: String;\nvar e, f, k: Exception;\nbegin\n  e := Exception.Create('a');\n"
       "  f := Exception.Create('b');\n  k := e;\n  e.Message := Repoint(e, f);\n"
       "  Result := k.Message + e.Message + f.Message;\n  k.Free;\n  f.Free;\nend;\nend.",
       "= sbb", -1},
      {"a lone local on the right",
       "var e: Exception; s: String;\nbegin\n  e := Exception.Create('a');\n  s := 'b';\n"
       "  e.Message := s;\n  Result := e.Message;\n  e.Free;\nend",
       "= b", -1},
      {"a member nobody has",
       "var e: Exception;\nbegin\n  e := Exception.Create('a');\n  e.Nowhere := 1;\nend", "error 104", -1},
      {"a freed object",
       "var e: Exception;\nbegin\n  e := Exception.Create('a');\n  e.Free;\n  e.Message := 'x';\nend", "error", -1},
      {"no object",
       "var e: Exception; i: Integer;\nbegin\n  i := 3;\n  e.Message := 'x';\nend", "error", -1},
      {"a right side failing",
       "var e: Exception; z: Integer;\nbegin\n  e := Exception.Create('a');\n  z := 0;\n"
       "  e.HelpContext := 10 div z;\nend",
       "EDivByZero", -1},
      {"a value the member does not take",
       "var e: Exception;\nbegin\n  e := Exception.Create('a');\n  e.HelpContext := 'many';\nend", "", -1},
      // The right side's call frees the object the member belongs to.
      {"an object freed by the right side",
       "unit A;\nfunction Kill(e: Exception): String;\nbegin\n  e.Free;\n  Result := 'x';\nend;\n"
       "function main: String;\nvar e: Exception;\nbegin\n  e := Exception.Create('a');\n"
       "  e.Message := Kill(e);\n  Result := 'done';\nend;\nend.",
       "error 112", -1},
      {"a local named like a routine",
       "unit A;\nfunction Tail: String;\nbegin\n  Result := 't';\nend;\n"
       "function main: String;\nvar e: Exception; Tail: String;\nbegin\n  e := Exception.Create('a');\n"
       "  Tail := 'l';\n  e.Message := Tail;\n  Result := e.Message;\n  e.Free;\nend;\nend.",
       "", -1},
  };
  for (const TCase& C : Cases) {
    const String Got = ExpectSame(C.Name, C.Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    if (C.MaxTokenRead < 0) continue;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(C.Source);
    const std::uint64_t Before = KxTokenReadStatements();
    RunOnce(P);
    EXPECT_LE(KxTokenReadStatements() - Before, std::uint64_t(C.MaxTokenRead)) << C.Name;
  }
}

// Elements and fields beside calls in one expression are read where they
// stand: after the calls before them, before the calls after them, so that
// what a call changes is seen by the operands after it and an error comes
// after the calls before it, at the operand's own position.
TEST_F(CompiledBodies, ElementsAndFieldsBesideCallsReadInOrder) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Result;
    bool Compiled;  // whether the second run reads no statement the token way
  };
  const char* Decls =
      "unit A;\ntype\n  TP = record X, Y: Integer; end;\ntype\n  TB = record P: TP; W: Integer; end;\n"
      "var\n  G: array [0..3] of Integer;\n  Items: array [0..3] of TB;\n  Log: Integer;\n"
      "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
      "function Note(k: Integer): Integer;\nbegin\n  Log := Log * 10 + k;\n  Result := k;\nend;\n"
      "function SetG(k, v: Integer): Integer;\nbegin\n  G[k] := v;\n  Result := 100;\nend;\n"
      "function SetW(k, v: Integer): Integer;\nbegin\n  Items[k].W := v;\n  Items[k].P.X := v + 1;\n"
      "  Result := 100;\nend;\n";
  const TCase Cases[] = {
      {"a unit-level element before and after the call that sets it",
       "function main: Integer;\nvar t: Integer;\nbegin\n  G[0] := 2;\n"
       "  t := G[0] * 10 + SetG(0, 5) + G[0];\n  Result := t;\nend;\nend.",
       "= 125", true},
      {"fields of unit-level records, flat and nested, around the call that sets them",
       "function main: Integer;\nvar t: Integer;\nbegin\n  Items[1].W := 3;\n  Items[1].P.X := 4;\n"
       "  t := Items[1].W * 1000 + Items[1].P.X * 10000 + SetW(1, 7) + Items[1].W + Items[1].P.X * 10;\n"
       "  Result := t;\nend;\nend.",
       "= 43187", true},
      {"local elements and fields beside calls",
       "function main: Integer;\nvar a: array [0..3] of Integer; r: TP; i, t: Integer;\nbegin\n"
       "  a[1] := 3;\n  r.X := 4;\n  t := 0;\n  for i := 1 to 3 do\n"
       "    t := t + Sq(a[1]) + a[i] * r.X + Sq(r.X) - a[1];\n  Result := t;\nend;\nend.",
       "= 78", true},
      {"a condition with an element and a nested field beside calls",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  t := 0;\n"
       "  for i := 0 to 3 do begin\n    G[i] := i * 3;\n    Items[i].P.Y := 4;\n  end;\n"
       "  for i := 0 to 3 do\n    if Sq(i) + G[i] > Items[i].P.Y + Sq(1) then t := t + 1;\n"
       "  Result := t;\nend;\nend.",
       "= 2", true},
      {"an element out of bounds after one call and before another",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  Log := 0;\n  i := 7;\n"
       "  t := Note(1) + G[i] + Note(2);\n  Result := t;\nend;\nend.",
       "error", false},
      {"the same error caught: only the call before it ran",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  Log := 0;\n  i := 7;\n  try\n"
       "    t := Note(1) + G[i] + Note(2);\n  except\n    t := -Log;\n  end;\n  Result := t;\nend;\nend.",
       "= -1", false},
      {"fields as arguments of calls before and after the call that sets them",
       "function main: Integer;\nvar t: Integer;\nbegin\n  Items[1].W := 3;\n"
       "  t := Sq(Items[1].W) * 100 + SetW(1, 5) + Sq(Items[1].W) + Sq(Items[1].P.X) * 1000;\n"
       "  Result := t;\nend;\nend.",
       "= 37025", true},
      {"a field of an element whose index is an element",
       "function main: Integer;\nvar a: array [0..1] of Integer; t: Integer;\nbegin\n  Log := 0;\n"
       "  a[0] := 1;\n  t := Note(1) + Items[a[0]].W + Note(2);\n  Result := t * 10 + Log;\nend;\nend.",
       "= 42", true},
  };
  for (const TCase& C : Cases) {
    const String Source = String(Decls) + C.Source;
    const String Got = ExpectSame(C.Name, Source);
    EXPECT_EQ(Got.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Got;
    if (!C.Compiled) continue;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(Source);
    RunOnce(P);
    const std::uint64_t Before = KxTokenReadStatements();
    RunOnce(P);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name;
  }
}
