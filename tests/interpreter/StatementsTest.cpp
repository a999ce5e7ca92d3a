/*
 * Runs short scripts through Eval and compares the Variant that comes back with a fixed value,
 * covering loops, branches, typed variables, arrays, records, routines and exceptions. A script is
 * a lone expression, a bare block with optional declarations, or a whole unit whose main gives the
 * result. The table tests hand their rows to RunTable, which evaluates them one after another,
 * while tests that need a Null result or an error code call Eval or ErrorOf themselves. The
 * expected numbers are mostly built from weighted digits, so a wrong result shows which part of
 * the script went astray.
 */
#include "TestBindings.h"

using namespace kxtest;

namespace {
// Fixture shared by the tests below; it holds no state, so a script's result can't depend on
// fixture data left by another test.
class Statements : public ::testing::Test {
 protected:
  // GoogleTest calls this before each test of the fixture, so the registration is repeated within
  // one process and has to bear that.
  void SetUp() override { RegisterTestBindings(); }
};

// One row of a table: a script and the value its evaluation must give.
struct TRunCase {
  // Printed with a failure; the rows of a table share the same source line in RunTable, so this
  // text is what tells them apart.
  const char* Name;
  const char* Source;
  // A Variant, so that integer, string and Boolean results can stand in one table.
  Variant Expected;
};

// Evaluates the rows in order. A row that raises or gives a wrong value is recorded as a failure
// without ending the test, so the remaining rows still run.
void RunTable(const std::vector<TRunCase>& Cases) {
  for (const TRunCase& C : Cases) {
    Variant V;
    // An interpreter error reaches C++ as an Exception; caught here, it costs one row instead of
    // the whole table.
    try {
      V = Eval(C.Source);
    } catch (Exception& E) {
      ADD_FAILURE() << C.Name << ": " << E.Message();
      // Skips the comparison, since V was never assigned a result.
      continue;
    }
    EXPECT_TRUE(V == C.Expected) << C.Name << " gave " << VarToStr(V);
  }
}
}  // namespace

// The value of a block is whatever Result holds at its end; a block that never assigns it gives
// Null rather than zero or an empty string.
TEST_F(Statements, BlocksAndExpressionsGiveTheirResult) {
  EXPECT_EQ(Eval("1 + 2").AsInteger(), 3);
  EXPECT_EQ(Eval("begin Result := 5 end").AsInteger(), 5);
  EXPECT_TRUE(VarIsNull(Eval("begin end")));
}

// Pins the loop counter as well as the body: after a full run it holds the last value, not one
// past it (n = 10 and i = 4 give 1004), and after break it holds the value at the break (6 * 100 +
// 4 = 604). The number of passes is settled on entry, so assigning i inside the body still leaves
// three.
TEST_F(Statements, Loops) {
  // In the nested repeat row, i = 2, 4 and 6 add 100 each and continue before the try is entered;
  // i = 1, 3 and 5 each pass through finally for 1000, and 5 then skips the last addition, giving
  // 3000 + 300 + 1 + 3 = 3304. Since i = 6 ends by continue, the loop stops there only because
  // continue still tests the until condition.
  RunTable({
      {"for range is inclusive", R"(
        var i, n: Integer;
        begin n := 0; for i := 1 to 4 do n := n + i; Result := n * 100 + i; end)", 1004},
      {"empty for runs nothing", R"(
        var i, n: Integer;
        begin n := 0; for i := 5 to 1 do n := n + 1; Result := n; end)", 0},
      {"downto to the same value runs once", R"(
        var i, n: Integer;
        begin n := 0; for i := 1 downto 1 do n := n + 1; Result := n; end)", 1},
      {"break keeps the counter", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 10 do begin if i = 4 then break; n := n + i; end;
          Result := n * 100 + i;
        end)", 604},
      {"changing the counter leaves the count", R"(
        var i, n: Integer;
        begin n := 0; for i := 1 to 3 do begin n := n + 1; i := 10; end; Result := n; end)", 3},
      {"while with continue and break", R"(
        var i, n: Integer;
        begin
          i := 0; n := 0;
          while true do begin
            i := i + 1;
            if i > 10 then break;
            if i mod 2 = 0 then continue;
            n := n + i;
          end;
          Result := n;
        end)", 25},
      {"repeat runs once before its test", R"(
        var n: Integer;
        begin n := 0; repeat n := n + 1 until true; Result := n; end)", 1},
      {"continue in repeat goes to the condition", R"(
        var i, n: Integer;
        begin
          i := 0; n := 0;
          repeat
            i := i + 1;
            if i mod 2 = 0 then continue;
            n := n + i;
          until i >= 10;
          Result := n;
        end)", 25},
      {"continue inside nested blocks of repeat goes to the condition", R"(
        var i, n: Integer;
        begin
          i := 0; n := 0;
          repeat
            i := i + 1;
            begin
              if i mod 2 = 0 then begin n := n + 100; continue; end;
              try if i = 5 then continue; finally n := n + 1000; end;
            end;
            n := n + i;
          until i >= 6;
          Result := n;
        end)", 3 * 1000 + 300 + 1 + 3},
      {"break in repeat", R"(
        var n: Integer;
        begin n := 0; repeat n := n + 1; if n = 3 then break; until false; Result := n; end)", 3},
      {"nested loops break only the inner one", R"(
        var i, j, n: Integer;
        begin
          n := 0;
          for i := 1 to 3 do
            for j := 1 to 3 do begin if j = 2 then break; n := n + 1; end;
          Result := n;
        end)", 3},
  });
}

// Results start at 0 where a skipped branch must be told from a taken one. With else bound to the
// outer if, the nested row would stay 0 instead of giving 2.
TEST_F(Statements, IfAndCase) {
  // In the last row 2 matches both 1..3 and 2; the answer 1 shows that the first match ends the
  // case, where running both would give 11.
  RunTable({
      {"if else", "begin if 1 > 2 then Result := 1 else Result := 2 end", 2},
      {"nested if binds else to the inner if", R"(
        begin Result := 0; if true then if false then Result := 1 else Result := 2 end)", 2},
      {"case picks a range", R"(
        var x: Integer;
        begin
          x := 4;
          case x of 1, 3..5: Result := 'a'; 7: Result := 'b'; else Result := 'c'; end;
        end)", "a"},
      {"case else", R"(
        begin case 9 of 1: Result := 1; 2: Result := 2; else Result := 3; end; end)", 3},
      {"last branch without semicolon", R"(
        begin Result := 0; case 1 of 1: Result := 10 end; Result := Result + 1; end)", 11},
      {"last branch not taken", R"(
        begin Result := 0; case 5 of 1: Result := 10; 2: Result := 20 end; Result := Result + 1; end)",
       1},
      {"first matching branch only", R"(
        begin Result := 0; case 2 of 1..3: Result := Result + 1; 2: Result := Result + 10; end; end)",
       1},
  });
}

// Assignment converts to the declared type: s becomes '12' and i becomes 7, so i + 1 is 8 and
// joining the texts gives '128'. If the variables took on the type of the value assigned, this row
// would come out differently.
TEST_F(Statements, VariablesConstantsAndTypes) {
  RunTable({
      {"constants can be assigned", "var x: Integer; const N = 5; begin N := 6; Result := N; end", 6},
      {"typed variables keep their type", R"(
        var s: string; i: Integer;
        begin s := 12; i := '7'; Result := s + IntToStr(i + 1); end)", "128"},
      {"declared variables start empty of their type", R"(
        var i: Integer; s: string; b: Boolean;
        begin if (i = 0) and (s = '') and (b = false) then Result := 1; end)", 1},
      {"strings index from one", R"(
        var s: string; begin s := 'abc'; s[2] := 'X'; Result := s + s[1]; end)", "aXca"},
  });
}

// Length is weighted by ten beside an element, so size and content are checked at once: bounds
// -3..-1 give 3 * 10 + 5 = 35. Two arrays declared in one list must not share storage, or a[1]
// would read 2.
TEST_F(Statements, Arrays) {
  // In the SetLength row the second call on g grows it from 4 to 5 and must keep g[3], giving 2 *
  // 100 + 5 * 10 + 5 = 255.
  RunTable({
      {"one dimension", R"(
        var a: array [1..3] of Integer; i: Integer;
        begin for i := 1 to 3 do a[i] := i * i; Result := a[1] + a[2] + a[3]; end)", 14},
      {"negative bounds", R"(
        var a: array [-3..-1] of Integer; begin a[-3] := 5; Result := Length(a) * 10 + a[-3]; end)",
       35},
      {"declared together, stored apart", R"(
        var a, b: array [1..3] of Integer; begin a[1] := 1; b[1] := 2; Result := a[1]; end)", 1},
      {"two dimensions", R"(
        var a: array [1..2, 1..3] of Integer; i, j: Integer;
        begin
          for i := 1 to 2 do for j := 1 to 3 do a[i, j] := i * 10 + j;
          Result := a[2, 3];
        end)", 23},
      {"arrays of arrays get their rows", R"(
        var a: array [1..2] of array [0..4] of string;
        begin Result := Length(a) * 10 + Length(a[2]); end)", 25},
      {"dynamic arrays grow", R"(
        var a: array of Integer;
        begin SetLength(a, 3); a[2] := 7; Result := Length(a) * 10 + a[2]; end)", 37},
      {"SetLength through the shipped routine reaches locals and unit variables", R"(
        unit A;
        var g: array of Integer;
        function main: Integer;
        var a: array of String;
        begin
          SetLength(a, 2); a[1] := 'x';
          SetLength(g, 4); g[3] := 5;
          SetLength(g, 5);
          Result := Length(a) * 100 + Length(g) * 10 + g[3];
        end;
        end.)", 255},
      {"Boolean elements are kept", R"(
        var a: array [1..2] of Boolean; begin a[2] := true; Result := a[2] and not a[1]; end)", true},
  });
}

// A record assignment must copy values, not a reference: after b := a, changing b leaves a.x at 1,
// so 1 * 10 + 2 = 12. The string field is checked apart and turns the result into -1 if it was
// shared.
TEST_F(Statements, Records) {
  RunTable({
      {"assignment copies the fields", R"(
        unit U;
        type TPt = record x, y: Integer; s: string; end;
        function main: Integer;
        var a, b: TPt;
        begin
          a.x := 1; a.s := 'one';
          b := a;
          b.x := 2; b.s := 'two';
          Result := a.x * 10 + b.x;
          if a.s <> 'one' then Result := -1;
        end;
        end.)", 12},
      {"records hold arrays and records", R"(
        unit U;
        type TIn = record v: Integer; end;
        type TOut = record inner: TIn; list: array [1..2] of Integer; end;
        function main: Integer;
        var r: TOut;
        begin r.inner.v := 4; r.list[2] := 5; Result := r.inner.v * 10 + r.list[2]; end;
        end.)", 45},
      {"arrays of records", R"(
        unit U;
        type TPt = record x: Integer; end;
        function main: Integer;
        var a: array [1..2] of TPt;
        begin a[1].x := 3; a[2].x := 4; Result := a[1].x + a[2].x; end;
        end.)", 7},
  });
}

// In the exit row F(1) leaves with Result already 1 and F(0) goes on to 2, giving 12. In the row
// on locals, a k shared between calls would be overwritten down to 0 by the innermost call, and
// F(3) would not give 3.
TEST_F(Statements, FunctionsAndParameters) {
  RunTable({
      {"recursion", R"(
        unit U;
        function Fact(n: Integer): Integer;
        begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1); end;
        function main: Integer; begin Result := Fact(10); end;
        end.)", 3628800},
      {"var parameters", R"(
        unit U;
        procedure AddTwo(var x: Integer); begin x := x + 2; end;
        function main: Integer;
        var a: Integer;
        begin a := 1; AddTwo(a); AddTwo(a); Result := a; end;
        end.)", 5},
      {"exit leaves the function", R"(
        unit U;
        function F(n: Integer): Integer;
        begin Result := 1; if n > 0 then exit; Result := 2; end;
        function main: Integer; begin Result := F(1) * 10 + F(0); end;
        end.)", 12},
      {"locals are separate per call", R"(
        unit U;
        function F(n: Integer): Integer;
        var k: Integer;
        begin k := n; if n > 0 then F(n - 1); Result := k; end;
        function main: Integer; begin Result := F(3); end;
        end.)", 3},
      {"functions without parentheses", R"(
        unit U;
        function Seven: Integer; begin Result := 7; end;
        function main: Integer; begin Result := Seven + Seven(); end;
        end.)", 14},
  });
}

// HostFail raises an EConvertError carrying its argument as the message, which is why the
// EZeroDivide handlers are passed over. Finally parts have to run on every way out of the try: by
// exception, exit or break.
TEST_F(Statements, Exceptions) {
  // In the break row i = 1 adds 1 and then 100, and i = 2 breaks before the addition but still
  // runs finally, so n ends at 201. The re-raise row reaches 11 only if the inner handler's 1 is
  // kept and the outer handler then adds 10.
  RunTable({
      {"except handles", R"(
        begin
          Result := 0;
          try HostFail('x'); Result := 1; except Result := 2; end;
        end)", 2},
      {"handler by class with the exception object", R"(
        begin
          try HostFail('bad');
          except on E: EZeroDivide do Result := 'zero';
                 on E: EConvertError do Result := 'conv ' + E.Message;
          end;
        end)", "conv bad"},
      {"else handler", R"(
        begin try HostFail('x'); except on E: EZeroDivide do Result := 1; else Result := 2; end; end)",
       2},
      {"finally runs and the exception goes on", R"(
        var n: Integer;
        begin
          n := 0;
          try
            try HostFail('x'); finally n := n + 1; end;
          except n := n + 10; end;
          Result := n;
        end)", 11},
      {"raise alone re-raises in a handler", R"(
        begin
          try
            try HostFail('inner'); except Result := 1; raise; end;
          except on E: Exception do Result := Result + 10; end;
        end)", 11},
      {"raised script exceptions are caught", R"(
        begin
          try raise Exception.Create('mine'); except on E: Exception do Result := E.Message; end;
        end)", "mine"},
      {"exit through finally", R"(
        unit U;
        var log: string;
        procedure P; begin try log := log + 'a'; exit; log := log + 'b'; finally log := log + 'f'; end; log := log + 'c'; end;
        function main: string; begin P; Result := log; end;
        end.)", "af"},
      {"break through finally", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 5 do
            try if i = 2 then break; n := n + 1; finally n := n + 100; end;
          Result := n;
        end)", 201},
      {"interpreter errors are exceptions too", R"(
        begin
          try Result := no_such_name; except on E: EKxInterpreterError do Result := 'caught'; end;
        end)", "caught"},
      {"nested handlers with the same name", R"(
        begin
          try HostFail('a');
          except on E: Exception do
            try HostFail('b'); except on E: Exception do Result := E.Message; end;
          end;
        end)", "b"},
  });
}

// When no handler's class matches and there is no else part, the exception leaves the script and
// arrives in C++ with its own class and message.
TEST_F(Statements, UnhandledClassGoesOn) {
  TErrorResult R;
  try {
    Eval("begin try HostFail('x'); except on E: EZeroDivide do Result := 1; end; end");
    // Reached only if Eval returned, meaning the script swallowed the exception.
    ADD_FAILURE();
  } catch (EConvertError& E) {
    EXPECT_EQ(E.Message(), "x");
  }
  // Raise outside any handler surfaces as error 4.
  EXPECT_EQ(ErrorOf("begin raise; end").Code, 4);
}

// The := inside the condition is refused with error 103 rather than being run as an assignment or
// read as a comparison.
TEST_F(Statements, AssignmentInConditionIsNoAssignment) {
  EXPECT_EQ(ErrorOf("var a: Boolean; begin if a := true then a := false; end").Code, 103);
}
