// Constructs compiled bodies run without the token reader: var arguments
// that are elements of arrays, characters of strings and fields of records
// (also fields of array elements). Each script runs token-read first, then
// twice compiled: the same outcome, and the compiled runs read no statement
// from the tokens where the construct is compiled.
#include "TestBindings.h"

using namespace kxtest;

namespace {

// One script with what it must give. The rows below fill the members by position in braces, so a
// member added or moved here shifts the meaning of each row. A row that left out the last number
// would get 0, the strictest bound, not -1.
struct TPlacesCase {
  // Goes only into the failure trace, never to the interpreter, so it can be reworded freely.
  const char* Name;
  const char* Source;
  // The expected outcome as text: the bare value of main, such as 231, without the "= " that the
  // expectations in the neighbouring test files carry. For a failure it is either "error", the
  // number and the message with unit and line, or the exception's class name and its message.
  const char* Want;
  // Statements the compiled runs may read from the tokens (-1: any).
  int MaxTokenRead;
};

// Runs one row. The TTokenRead is built anew for each row and destroyed when the row ends, so no
// row works with the object of the row before it.
void ExpectPlacesCase(const TPlacesCase& C) {
  // The tests loop over many rows through this one function, so a failure's own source position
  // does not tell which script was running. The trace adds the row's name to each failure reported
  // until this function returns.
  SCOPED_TRACE(C.Name);
  TTokenRead Read;
  // The two expectations are separate. Want is about the outcome, and MaxTokenRead is about how
  // the compiled runs got there: 0 makes a row fail if a construct falls back to the token reader
  // even though its value is still right, while -1 lifts that limit and leaves the outcome to be
  // checked.
  ExpectCompiledAgrees(Read, C.Source, C.Want, C.MaxTokenRead);
}

// Being in the unnamed namespace, the fixture is visible to this source file alone; the tests
// below can still name it because they are in the same file.
class CompiledPlaces : public ::testing::Test {
 protected:
  // googletest calls this before each TEST_F, not once per row or per program, so
  // RegisterTestBindings has to bear being called again in the same process.
  void SetUp() override { RegisterTestBindings(); }
};

}  // namespace

// The expected numbers are built so that each place shows up in its own digits. In the Rotate row,
// 1, 2 and 3 go in and come back as 2, 3 and 1, giving 2 * 100 + 3 * 10 + 1 = 231; a value stored
// back to the wrong place would change the order of the digits. In the Twice row, the loop meets
// each cell two times, so Cells[0].Y goes 0, 1, 3 and Cells[3].Y goes 3, 7, 15, while r.X goes
// from 5 to 11: 3000 + 150 + 11 = 3161.
TEST_F(CompiledPlaces, VarArgumentsThatAreElementsAndFields) {
  // The row where Bump changes i fixes when the index is read. The call names a[1], then the
  // routine sets i to 3, and the new value must still land in a[1]: 100 + 3 * 1000 = 3100. Working
  // out a[i] again after the call would store into a[3] and give 3001. The row that passes g[1]
  // twice fixes the order of storing back: 7 first, then 9, so 9 remains.
  const TPlacesCase Cases[] = {
      {"an element of a unit-level array with a computed index, in a loop", R"(
        unit A;
        var Counts: array [0..15] of Integer;
        procedure Bump(var n: Integer; k: Integer); begin n := (n + k * 3 + 1) mod 10007; end;
        function main: Integer;
        var a, i: Integer;
        begin
          for i := 0 to 15 do Counts[i] := 0;
          a := 0;
          for i := 1 to 200 do begin
            Bump(Counts[(a * 7 + i) and 15], i mod 5);
            a := (a + Counts[i and 15]) mod 1009;
          end;
          Result := a * 100000 + Counts[3] * 100 + Counts[15];
        end;
        end.)",
       "70012092", 0},
      {"a field of an element and a field of a local record", R"(
        unit A;
        type TCell = record X, Y: Integer; end;
        var Cells: array [0..3] of TCell;
        procedure Twice(var n: Integer); begin n := n * 2 + 1; end;
        function main: Integer;
        var r: TCell; i: Integer;
        begin
          r.X := 5; r.Y := 0;
          for i := 0 to 3 do Cells[i].Y := i;
          for i := 0 to 7 do Twice(Cells[i and 3].Y);
          Twice(r.X);
          Result := Cells[0].Y * 1000 + Cells[3].Y * 10 + r.X;
        end;
        end.)",
       "3161", 0},
      {"two places and a lone local in one call, each taking its own value back", R"(
        unit A;
        type TPair = record A, B: Integer; end;
        var g: array [1..3] of Integer; p: TPair;
        procedure Rotate(var x, y, z: Integer); var t: Integer; begin t := x; x := y; y := z; z := t; end;
        function main: Integer;
        var l: Integer;
        begin
          g[2] := 1; p.B := 2; l := 3;
          Rotate(g[2], p.B, l);
          Result := g[2] * 100 + p.B * 10 + l;
        end;
        end.)",
       "231", 0},
      {"the same element given twice: the later parameter's value stays", R"(
        unit A;
        var g: array [1..2] of Integer;
        procedure Two(var x, y: Integer); begin x := 7; y := 9; end;
        function main: Integer;
        begin
          g[1] := 0;
          Two(g[1], g[1]);
          Result := g[1];
        end;
        end.)",
       "9", 0},
      {"the element is the one named at the call, whatever the routine does to the index", R"(
        unit A;
        var a: array [1..3] of Integer; i: Integer;
        procedure Bump(var x: Integer); begin i := 3; x := x + 1; end;
        function main: Integer;
        begin
          a[1] := 0; a[2] := 0; a[3] := 0; i := 1;
          Bump(a[i]);
          Result := a[1] * 100 + a[2] * 10 + a[3] + i * 1000;
        end;
        end.)",
       "3100", 0},
      {"a character of a string goes back as the whole string", R"(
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
       "axcdex", -1},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}

// What the routine does to the place's array or value type, and errors on
// the way: as the token reader has them.
TEST_F(CompiledPlaces, PlacesTheRoutineChangesOrCannotTake) {
  const TPlacesCase Cases[] = {
      {"the routine shrinks the array the element was in", R"(
        unit A;
        var g: array of Integer;
        procedure Cut(var x: Integer); begin SetLength(g, 1); x := 5; end;
        function main: Integer;
        begin
          SetLength(g, 4); g[3] := 1;
          Cut(g[3]);
          Result := Length(g);
        end;
        end.)",
       "error 171: Error in unit 'A' on line 8 : Array index out of bounds", -1},
      {"a value of another type goes back with the element's conversion", R"(
        unit A;
        var b: array [0..1] of Byte; d: array [0..1] of Double;
        procedure Put(var x: Variant; v: Variant); begin x := v; end;
        function main: string;
        begin
          b[1] := 0; d[0] := 0;
          Put(b[1], 300); Put(d[0], 7);
          Result := IntToStr(b[1]) + ' ' + FloatToStr(d[0] / 2);
        end;
        end.)",
       // 300 is no Byte: the range error a Byte variable raises.
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", -1},
      {"a string into an Integer element fails as an assignment does", R"(
        unit A;
        var g: array [0..1] of Integer;
        procedure Put(var x: Variant); begin x := 'abc'; end;
        function main: Integer;
        begin
          Put(g[1]);
          Result := g[1];
        end;
        end.)",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)", -1},
      // fpc: 9 (the parameter is the element: the write stays)
      {"an exception in the routine keeps what it wrote to the element", R"(
        unit A;
        var g: array [0..1] of Integer;
        procedure Fail(var x: Integer); begin x := 9; raise Exception.Create('no'); end;
        function main: Integer;
        begin
          g[0] := 1;
          try Fail(g[0]); except end;
          Result := g[0];
        end;
        end.)",
       "9", -1},
      {"an index outside the array", R"(
        unit A;
        var g: array [0..1] of Integer;
        procedure Bump(var x: Integer); begin x := x + 1; end;
        function main: Integer;
        var i: Integer;
        begin
          i := 2;
          Bump(g[i]);
          Result := g[0];
        end;
        end.)",
       "error 171: Error in unit 'A' on line 9 : Array index out of bounds", -1},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}

// Two fields deep, a store must reach the record inside the array and not a copy of it. The var
// argument row shows this with 1 + 5 = 6 and 2 + 5 = 7, giving 607. The row that copies q whole
// checks the opposite: the assignment must make a separate record, so q.X stays 3 while the
// element becomes 4, giving 34. If both shared one record the result would be 44.
TEST_F(CompiledPlaces, FieldsOfNestedRecordsInArrayElements) {
  // In the loop row, X moves by -1, 0 or 1 at each step and turns round once it has left 0 to 12,
  // so both branches of the if are taken, while Y grows by 2 in each of 20 steps and ends at 40.
  // The turn reads and writes the same nested field in one statement.
  const TPlacesCase Cases[] = {
      {"read, written and compared in a loop", R"(
        unit A;
        type TPoint2 = record X, Y: Integer; end;
        type TBody = record P: TPoint2; V: TPoint2; end;
        var B: array [0..9] of TBody;
        function main: Integer;
        var i, step, check: Integer;
        begin
          for i := 0 to 9 do begin
            B[i].P.X := i; B[i].P.Y := 0;
            B[i].V.X := i mod 3 - 1; B[i].V.Y := 2;
          end;
          for step := 1 to 20 do
            for i := 0 to 9 do begin
              B[i].P.X := B[i].P.X + B[i].V.X;
              B[i].P.Y := B[i].P.Y + B[i].V.Y;
              if (B[i].P.X < 0) or (B[i].P.X > 12) then B[i].V.X := -B[i].V.X;
            end;
          check := 0;
          for i := 0 to 9 do check := (check * 7 + B[i].P.X + B[i].P.Y) mod 100003;
          Result := check;
        end;
        end.)",
       "57896", 0},
      {"a nested field as a var argument", R"(
        unit A;
        type TPoint2 = record X, Y: Integer; end;
        type TBody = record P: TPoint2; end;
        var B: array [1..2] of TBody;
        procedure Bump(var n: Integer); begin n := n + 5; end;
        function main: Integer;
        begin
          B[1].P.X := 1; B[2].P.Y := 2;
          Bump(B[1].P.X); Bump(B[2].P.Y);
          Result := B[1].P.X * 100 + B[2].P.Y;
        end;
        end.)",
       "607", 0},
      {"a nested record copied whole, then changed through the element", R"(
        unit A;
        type TPoint2 = record X, Y: Integer; end;
        type TBody = record P: TPoint2; end;
        var B: array [1..2] of TBody; q: TPoint2;
        function main: Integer;
        begin
          q.X := 3;
          B[1].P := q;
          B[1].P.X := 4;
          Result := q.X * 10 + B[1].P.X;
        end;
        end.)",
       "34", -1},
      {"a field the nested record does not have", R"(
        unit A;
        type TPoint2 = record X, Y: Integer; end;
        type TBody = record P: TPoint2; end;
        var B: array [1..2] of TBody;
        function main: Integer;
        begin
          B[1].P.Z := 4;
          Result := B[1].P.X;
        end;
        end.)",
       "error 104: Error in unit 'A' on line 8 : Undeclared identifier 'Z'", -1},
      {"an element outside the array", R"(
        unit A;
        type TPoint2 = record X, Y: Integer; end;
        type TBody = record P: TPoint2; end;
        var B: array [1..2] of TBody;
        function main: Integer;
        var i: Integer;
        begin
          i := 3;
          Result := B[i].P.X;
        end;
        end.)",
       "error 171: Error in unit 'A' on line 10 : Array index out of bounds", -1},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}

// [a, b, ...] as a whole argument (an open array): its items read in order,
// calls in them made where they stand.
TEST_F(CompiledPlaces, ArrayArgumentsOfCalls) {
  // The Bump row depends on reading items strictly from left to right. Bump(k) turns k from 1 into
  // 11 and gives 22, so the items after it must see 11, 12 and 33; locals fetched before the call
  // would give 1 and 2 instead. In the loop row each line is 15 characters long and its ninth is a
  // space from the padding of %4d, so each pass adds 15 * 13 + 32 = 227, and 50 passes make 11350.
  // The long lists have 19 and 17 items, and in the last row the seventeenth raises after sixteen
  // have been read.
  const TPlacesCase Cases[] = {
      {"Format of locals, elements and literals in a loop", R"(
        unit A;
        var g: array [1..2] of Integer;
        function main: Integer;
        var line: string; i, total: Integer;
        begin
          total := 0; g[1] := 7; g[2] := 8;
          for i := 1 to 50 do begin
            line := Format('%-6s %4d %d|%s', ['item', i, g[i mod 2 + 1], 'x']);
            total := (total + Length(line) * 13 + Ord(line[9])) mod 100003;
          end;
          Result := total;
        end;
        end.)",
       "", 0},
      {"items that call, and locals read after a var argument changed them", R"(
        unit A;
        function Bump(var k: Integer): Integer; begin k := k + 10; Result := k * 2; end;
        function main: string;
        var k: Integer;
        begin
          k := 1;
          Result := Format('%d %d %d %s', [Bump(k), k, k + 1, IntToStr(k * 3)]);
        end;
        end.)",
       "22 11 12 33", 0},
      {"an empty array and one nested in an item", R"(
        unit A;
        function main: string;
        begin
          Result := Format('none', []) + Format(' %s', [Format('%d-%d', [1, 2])]);
        end;
        end.)",
       "none 1-2", 0},
      {"a value Format cannot take", R"(
        unit A;
        function main: string;
        var i: Integer;
        begin
          i := 3;
          Result := Format('%d %d', [i]);
        end;
        end.)",
       "", -1},
      {"more items than an argument keeps in place, some of them calls", R"(
        unit A;
        function main: string;
        var i: Integer; s: string;
        begin
          for i := 1 to 3 do begin
            s := Format('%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d|%s', [i, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
              14, 15, 16, i * 17, 18, 'x']);
            Result := Result + s + Format('%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s;', [IntToStr(i), 'b', 'c', 'd',
              'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', IntToStr(i * 2)]);
          end;
        end;
        end.)",
       "", 0},
      {"an item of many that raises", R"(
        unit A;
        function main: string;
        var k: Integer;
        begin
          k := 0;
          Result := Format('%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d', [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
            14, 15, 16, 1 div k]);
        end;
        end.)",
       "", -1},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}

// p; as a statement, p a routine's name without arguments.
TEST_F(CompiledPlaces, BareNamesAsCallStatements) {
  // A function called this way loses its result but not its effects: in the loop row, n goes from
  // 1 to 4 in Step and to 6 in Next, and the following pass starts from 6. In the library row main
  // is a procedure with no Result of its own, so the outcome is the value of the last call, Pos,
  // which finds 'd' at 4. In the Step Step row the first call must have run before the second word
  // raises: n is then 1 in the except part, where a check made before the call would leave 0.
  const TPlacesCase Cases[] = {
      {"a procedure and a function whose result goes unused, in a loop", R"(
        unit A;
        var n: Integer;
        procedure Step; begin n := n * 3 + 1; n := n mod 1009; end;
        function Next: Integer; begin n := n + 2; Result := n; end;
        function main: Integer;
        var i: Integer;
        begin
          n := 1;
          for i := 1 to 50 do begin
            Step;
            Next;
          end;
          Result := n;
        end;
        end.)",
       "", 0},
      {"a routine that needs arguments", R"(
        unit A;
        procedure Two(a, b: Integer); begin end;
        function main: Integer;
        begin
          Two;
          Result := 1;
        end;
        end.)",
       "", -1},
      {"a name nothing answers", R"(
        unit A;
        function main: Integer;
        begin
          Result := 1;
          Nowhere;
        end;
        end.)",
       "", -1},
      // A library routine's value as a statement becomes the last value.
      {"library routines whose results go unused", R"(
        unit A;
        procedure main;
        var s: string; i: Integer;
        begin
          s := 'abcdef';
          for i := 1 to 3 do begin
            Copy(s, i, 2);
            Length(s);
          end;
          Pos('d', s);
        end;
        end.)",
       "4", 0},
      // The statement ends on the word after the name, once the routine ran.
      {"a routine's name followed by another word", R"(
        unit A;
        var n: Integer;
        procedure Step; begin n := n + 1; end;
        function main: Integer;
        begin
          n := 0;
          try
            Step Step;
          except
            Result := n;
          end;
        end;
        end.)",
       "1", 0},
      {"a local given arguments", R"(
        unit A;
        function main: Integer;
        var x: Integer;
        begin
          x := 1;
          x(2, 3);
          Result := x;
        end;
        end.)",
       "", 0},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}

// The two arrays have their dimensions swapped and different lower bounds, g[1..3, 0..2] against
// m[0..2, 1..3], so mixing up the indexes or their bounds shows in the result. Each element of g
// is greater than its half in m, so the if holds on all nine passes, and s folds in 11, 12, 10,
// 21, 22, 20, 31, 32, 30 to reach 113535. Adding Trunc(m[2, 3]), half of 32, gives 113551.
TEST_F(CompiledPlaces, ElementsOfTwoDimensionalArrays) {
  // An index outside either dimension gives error 171, whether the element is stored or read, but
  // one index too many gives error 172, so the two must stay apart. In the conversion row the
  // first two stores succeed and Result is already set when the text is refused; the outcome is
  // still the exception, not the Result built before it.
  const TPlacesCase Cases[] = {
      {"written and read in loops, local and unit-level", R"(
        unit A;
        var g: array [1..3, 0..2] of Integer;
        function main: Integer;
        var m: array [0..2, 1..3] of Double; i, j, s: Integer;
        begin
          for i := 1 to 3 do
            for j := 0 to 2 do begin
              g[i, j] := i * 10 + j;
              m[j, i] := g[i, j] / 2;
            end;
          s := 0;
          for i := 1 to 3 do
            for j := 0 to 2 do
              if g[i, j] > m[j, i] then s := s * 3 + g[i, (j + 1) mod 3];
          Result := s + Trunc(m[2, 3]);
        end;
        end.)",
       "113551", 0},
      {"an index outside the second dimension", R"(
        unit A;
        var g: array [1..2, 1..2] of Integer;
        function main: Integer;
        var j: Integer;
        begin
          j := 3;
          g[1, j] := 5;
          Result := g[1, 1];
        end;
        end.)",
       "error 171: Error in unit 'A' on line 8 : Array index out of bounds", -1},
      {"read outside the first dimension", R"(
        unit A;
        var g: array [1..2, 1..2] of Integer;
        function main: Integer;
        var i: Integer;
        begin
          i := 0;
          Result := g[i, 1];
        end;
        end.)",
       "error 171: Error in unit 'A' on line 8 : Array index out of bounds", -1},
      {"a value the element converts, and one it cannot take", R"(
        unit A;
        var g: array [1..2, 1..2] of Integer; b: array [0..1, 0..1] of Byte;
        function main: string;
        begin
          b[1, 1] := 200;
          g[1, 2] := 2.6;
          Result := IntToStr(b[1, 1]) + ' ' + IntToStr(g[1, 2]);
          g[2, 2] := 'x';
        end;
        end.)",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)", -1},
      {"two indexes on a one-dimensional array", R"(
        unit A;
        var g: array [1..2] of Integer;
        function main: Integer;
        begin
          g[1, 1] := 5;
          Result := 1;
        end;
        end.)",
       "error 172: Error in unit 'A' on line 6 : Too many array indexes", -1},
  };
  for (const TPlacesCase& C : Cases) ExpectPlacesCase(C);
}
