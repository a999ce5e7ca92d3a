// Loop jumps whose loop condition calls script routines, exceptions raised by
// finally blocks that a jump runs, and var parameters given elements and
// fields. Every script runs in the library's program class (compiled bodies)
// and in a descendant (bodies read token by token), twice each.
#include "TestBindings.h"

using namespace kxtest;

namespace {

// One script with the text its outcome has to produce. Name only labels the failure message, and
// Want is text even for Integer results, since the outcome is compared as a string.
struct TJumpCase {
  const char* Name;
  const char* Source;
  const char* Want;
};

// Both program objects are built once per case and reused for both runs, so anything the first run
// leaves behind that alters the second shows up as a mismatch. No state passes from one case to
// the next. EXPECT_EQ, unlike ASSERT_EQ, lets the remaining runs report after a mismatch.
void ExpectBoth(const TJumpCase& C) {
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  for (int Run = 1; Run <= 2; ++Run) {
    EXPECT_EQ(OutcomeOf(Compiled, C.Source), C.Want) << C.Name << ", compiled, run " << Run;
    EXPECT_EQ(OutcomeOf(Read, C.Source), C.Want) << C.Name << ", token-read, run " << Run;
  }
}

class JumpsAndVarPlaces : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so RegisterTestBindings has to tolerate repeated calls
  // within one process.
  void SetUp() override { RegisterTestBindings(); }
};

}  // namespace

// A continue must go back to the loop condition, and here evaluating that condition enters another
// script routine. The sums come out wrong if the jump is still pending during that call, or if it
// lands in the wrong loop.
TEST_F(JumpsAndVarPlaces, ContinueBeforeAConditionThatCallsARoutine) {
  // The first case adds 1 to 5 and gives 15; reaching the statement after continue would add 1000.
  // In the second, Pos3(c) > 0 ends the loop at c = 3, and only the even c = 2 gets past continue,
  // so s = 20 and the result is 20 * 100 + 3 = 2003. In the third, the inner loops skip j = 2 and
  // add 1, 1, 4 and 8 for i = 1 to 4, while the outer loop adds 100 except at i = 3: 14 + 300 =
  // 314.
  const TJumpCase Cases[] = {
      {"directly in the body", R"(
        unit A;
        var n: Integer;
        function Left: Integer; begin Result := 5 - n; end;
        function main: Integer;
        var s: Integer;
        begin
          n := 0; s := 0;
          while Left > 0 do begin n := n + 1; s := s + n; continue; s := s + 1000; end;
          Result := s;
        end;
        end.)",
       "15"},
      {"inside an if, with a compound condition", R"(
        unit A;
        function Pos3(x: Integer): Integer; begin Result := 3 - x; end;
        function main: Integer;
        var c, s: Integer;
        begin
          c := 0; s := 0;
          while (c < 10) and (Pos3(c) > 0) do begin
            c := c + 1;
            if c mod 2 = 1 then continue;
            s := s + c * 10;
          end;
          Result := s * 100 + c;
        end;
        end.)",
       "2003"},
      {"in nested loops, the inner condition calling", R"(
        unit A;
        function Less(a, b: Integer): Boolean; begin Result := a < b; end;
        function main: Integer;
        var i, j, s: Integer;
        begin
          s := 0; i := 0;
          while Less(i, 4) do begin
            i := i + 1; j := 0;
            while Less(j, i) do begin
              j := j + 1;
              if j = 2 then continue;
              s := s + j;
            end;
            if i = 3 then continue;
            s := s + 100;
          end;
          Result := s;
        end;
        end.)",
       "314"},
  };
  for (const TJumpCase& C : Cases) ExpectBoth(C);
}

// Once a finally block raises, the exit, break or continue that started it is dropped: the
// enclosing except handles the exception and execution goes on after that try. The last case is
// the counterpart, where a finally block that ends normally lets the exit complete.
TEST_F(JumpsAndVarPlaces, AnExceptionFromAFinallyBlockReplacesThePendingJump) {
  // In the break case i = 1 adds 1, i = 2 adds 100 in the handler and then 2, and i = 3 still runs
  // and adds 3, giving 106; a surviving break would stop at 101. In the continue case only i = 2
  // raises, so only that pass gets 100 and then 10, giving 110. With two finally blocks the
  // exception passes through the outer one before the handler, hence 1, 2, the message x, then 3.
  const TJumpCase Cases[] = {
      {"exit", R"(
        unit A;
        var trail: string;
        procedure P;
        begin
          try
            try exit; finally trail := trail + 'f'; raise Exception.Create('x'); end;
          except trail := trail + 'h'; end;
          trail := trail + 'after';
        end;
        function main: string; begin trail := ''; P; Result := trail; end;
        end.)",
       "fhafter"},
      {"break", R"(
        unit A;
        function main: Integer;
        var i, s: Integer;
        begin
          s := 0;
          for i := 1 to 3 do begin
            try
              try if i = 2 then break; finally if i = 2 then raise Exception.Create('x'); end;
            except s := s + 100; end;
            s := s + i;
          end;
          Result := s;
        end;
        end.)",
       "106"},
      {"continue in a while loop", R"(
        unit A;
        function main: Integer;
        var i, s: Integer;
        begin
          s := 0; i := 0;
          while i < 3 do begin
            i := i + 1;
            try
              try continue; finally if i = 2 then raise Exception.Create('x'); end;
            except s := s + 100; end;
            s := s + 10;
          end;
          Result := s;
        end;
        end.)",
       "110"},
      {"exit through two finally blocks, the inner one raising", R"(
        unit A;
        var trail: string;
        procedure P;
        begin
          try
            try
              try exit; finally trail := trail + '1'; raise Exception.Create('x'); end;
            finally trail := trail + '2'; end;
          except on E: Exception do trail := trail + E.Message; end;
          trail := trail + '3';
        end;
        function main: string; begin trail := ''; P; Result := trail; end;
        end.)",
       "12x3"},
      {"a finally block without a raise keeps the exit", R"(
        unit A;
        var trail: string;
        procedure P;
        begin
          try exit; finally trail := trail + 'f'; end;
          trail := trail + 'not here';
        end;
        function main: string; begin trail := ''; P; Result := trail; end;
        end.)",
       "f"},
  };
  for (const TJumpCase& C : Cases) ExpectBoth(C);
}

// A var argument may be any place that can be assigned: an array element, a record field, a field
// of an element, or one character of a string. The place is fixed when the call is made. Bump
// shows this by setting i to 3 before it writes, yet a[1] changes and the result is 100; looking
// the index up again afterwards would change a[3] and give 1.
TEST_F(JumpsAndVarPlaces, VarParametersWriteToElementsAndFields) {
  // The first case packs its values into separate decimal places: g holds 101, 102 and 103, l[0]
  // is 7 and l[2] is 25, so the sum is 101 + 102000 + 103000000 + 700000000 + 25 = 803102126,
  // which still fits a signed 32-bit integer. In the last case the first Take returns 6 and stores
  // 5 + 1 = 6 in a[2], then the second returns 5 and stores 9 in a[1]. So r = 65 and the result is
  // 6500 + 90 + 6 = 6596.
  const TJumpCase Cases[] = {
      {"unit and local array elements", R"(
        unit A;
        var g: array [1..3] of Integer;
        procedure AddTo(var x: Integer; d: Integer); begin x := x + d; end;
        function main: Integer;
        var l: array [0..2] of Integer; i: Integer;
        begin
          for i := 1 to 3 do g[i] := i;
          for i := 0 to 2 do l[i] := 10 * i;
          for i := 1 to 3 do AddTo(g[i], 100);
          i := 3;
          AddTo(l[2], 5); AddTo(l[i - 3], 7);
          Result := g[1] + g[2] * 1000 + g[3] * 1000000 + l[0] * 100000000 + l[2];
        end;
        end.)",
       "803102126"},
      {"record fields, swapped", R"(
        unit A;
        type TPair = record A, B: Integer; end;
        var p: TPair;
        procedure Swap(var x, y: Integer); var t: Integer; begin t := x; x := y; y := t; end;
        function main: Integer;
        begin
          p.A := 1; p.B := 2;
          Swap(p.A, p.B);
          Result := p.A * 10 + p.B;
        end;
        end.)",
       "21"},
      {"a field of an element, and an element of two dimensions", R"(
        unit A;
        type TPair = record A, B: Integer; end;
        var ps: array [1..2] of TPair; m: array [1..2, 1..2] of Integer;
        procedure Twice(var x: Integer); begin x := x * 2; end;
        function main: Integer;
        begin
          ps[2].B := 21; m[2, 1] := 4;
          Twice(ps[2].B); Twice(m[2, 1]);
          Result := ps[2].B * 100 + m[2, 1];
        end;
        end.)",
       "4208"},
      {"the element is the one named at the call, whatever the routine does to the index", R"(
        unit A;
        var a: array [1..3] of Integer; i: Integer;
        procedure Bump(var x: Integer); begin i := 3; x := x + 1; end;
        function main: Integer;
        begin
          a[1] := 0; a[2] := 0; a[3] := 0; i := 1;
          Bump(a[i]);
          Result := a[1] * 100 + a[2] * 10 + a[3];
        end;
        end.)",
       "100"},
      {"characters of a unit and a local string", R"(
        unit A;
        var s: string;
        procedure SetCh(var c: string); begin c := 'x'; end;
        function main: string;
        var t: string;
        begin
          s := 'abc'; t := 'def';
          SetCh(s[2]); SetCh(t[3]);
          Result := s + t;
        end;
        end.)",
       "axcdex"},
      {"a host routine's var parameter given an element", R"(
        unit A;
        function main: string;
        var s: array [1..2] of string;
        begin
          s[1] := 'abcdef'; s[2] := 'xyz';
          Delete(s[1], 2, 3);
          Result := s[1] + '/' + s[2];
        end;
        end.)",
       "aef/xyz"},
      {"in a right-hand side, with other arguments around", R"(
        unit A;
        function Take(var x: Integer; d: Integer): Integer; begin Result := x; x := d; end;
        function main: Integer;
        var a: array [1..2] of Integer; r: Integer;
        begin
          a[1] := 5; a[2] := 6;
          r := Take(a[2], a[1] + 1) * 10 + Take(a[1], 9);
          Result := r * 100 + a[1] * 10 + a[2];
        end;
        end.)",
       "6596"},
  };
  for (const TJumpCase& C : Cases) ExpectBoth(C);
}

// An argument that names no place to write to ends in an error, not in a write to a temporary that
// is then lost. The rule covers script and host routines alike, and a function's name counts as
// its result, not as a variable.
TEST_F(JumpsAndVarPlaces, AVarParameterGivenNoVariableIsRefused) {
  const String Refused = "error 191: ";
  // Here Want is only a part of the expected message, unlike in the tests that compare the whole
  // outcome. The argument number counts from 1, as the second case shows with its literal in
  // second place.
  const TJumpCase Cases[] = {
      {"an expression", R"(
        unit A;
        procedure AddTo(var x: Integer; d: Integer); begin x := x + d; end;
        function main: Integer; var a: array [1..2] of Integer;
        begin a[1] := 1; AddTo(a[1] + 1, 1); Result := a[1]; end;
        end.)",
       "Argument 1 of 'AddTo' must be a variable: its parameter is var"},
      {"a literal, in a right-hand side", R"(
        unit A;
        function Take(d: Integer; var x: Integer): Integer; begin Result := x; end;
        function main: Integer; begin Result := Take(1, 2); end;
        end.)",
       "Argument 2 of 'Take' must be a variable: its parameter is var"},
      {"a call's result, given to a host routine", R"(
        unit A;
        function main: string; begin Delete(Copy('abc', 1, 2), 1, 1); Result := 'ran'; end;
        end.)",
       "Argument 1 of 'Delete' must be a variable: its parameter is var"},
      {"a function's name, which takes no value", R"(
        unit A;
        function F: Integer; begin Result := 3; end;
        procedure P(var x: Integer); begin x := 9; end;
        function main: Integer; begin P(F); Result := F; end;
        end.)",
       "Argument 1 of 'P' must be a variable: its parameter is var"},
      {"a function's name, given to a host routine", R"(
        unit A;
        function F: string; begin Result := 'abc'; end;
        function main: string; begin Delete(F, 1, 1); Result := F; end;
        end.)",
       "Argument 1 of 'Delete' must be a variable: its parameter is var"},
  };
  for (const TJumpCase& C : Cases) {
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    // The casts give both list entries the same pointer type, without which the braced list would
    // have no single element type to deduce.
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&Compiled),
                                     static_cast<TKxInterpreterProgram*>(&Read)}) {
      const String Got = OutcomeOf(*P, C.Source);
      // Searching backwards from position 0 can only match at the very start, so this checks that
      // the outcome begins with the error code.
      EXPECT_EQ(Got.rfind(Refused, 0), 0u) << C.Name << ": " << Got;
      EXPECT_NE(Got.find(C.Want), String::npos) << C.Name << ": " << Got;
    }
  }
}

// An expression read from the token cache (Parse) calls host routines with
// var parameters as one read from the source does: the value goes back to
// the variable named, and an argument that names none is refused.
TEST_F(JumpsAndVarPlaces, TheTokenCacheWritesVarArgumentsBackOrRefusesThem) {
  struct TRow {
    const char* Source;
    const char* Want;
  };
  const TRow Rows[] = {
      {"Delete(S, 2, 3)", "S=aef"},
      {"Length(S) + Pos('c', S)", "9"},
      {"Delete(Copy(S, 1, 2), 1, 1)", "error 191"},
  };
  // Each row runs twice on a new expression object, first without Parse and then with it, and both
  // must give the same text.
  for (const TRow& R : Rows)
    for (bool Cached : {false, true}) {
      TKxInterpreterExpression E(nullptr);
      String Got;
      // Supplies S afresh as abcdef on each read and leaves Done untouched for other names, so S
      // is the only variable these expressions can get from here.
      E.SetOnGetValue(TKxInterpreterGetValue(
          [](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
            if (Name == "S") V = String("abcdef"), Done = true;
          }));
      // Records what is written back instead of storing it. Because it appends, a second write for
      // the same call would show up as extra text and fail the comparison.
      E.SetOnSetValue(TKxInterpreterSetValue(
          [&](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool& Done) {
            Got += Name + "=" + VarToStr(V);
            Done = true;
          }));
      E.SetSource(R.Source);
      if (Cached) E.Parse();
      try {
        E.Run();
        // With no write recorded, the row is judged by the value of the expression: Length gives 6
        // and Pos gives 3, hence 9.
        if (Got.empty()) Got = VarToStr(E.Value());
      } catch (EKxInterpreterError& X) {
        // Replaces anything recorded so far, so a refused call is reported by its code alone.
        Got = "error " + IntToStr(X.ErrCode);
      }
      EXPECT_EQ(Got, R.Want) << R.Source << (Cached ? ", from the token cache" : "");
    }

  // A unit read from the cache: array bounds, a name and an element.
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit A;
    var g: array [1..2] of Integer;
    procedure Put(var x: Integer; v: Integer); begin x := v; end;
    function main: Integer; var b: Integer;
    begin b := 1; Put(b, 7); Put(g[2], 5); Result := b * 10 + g[2]; end;
    end.)");
  // Parse has to come after SetSource and before Run, so that Run works from the cached tokens.
  P.Parse();
  P.Run();
  // Put stores 7 in the local b and 5 in g[2], so 7 * 10 + 5 = 75. If neither write came back, b
  // would still be 1 and the tens digit would be wrong.
  EXPECT_EQ(VarToStr(P.Value()), "75");
}
