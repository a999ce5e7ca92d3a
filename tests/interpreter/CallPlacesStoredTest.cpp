// Values stored where a call's statement names them: var arguments that are
// elements and fields given to routines (also routines that only compute),
// and elements and fields assigned a right side with calls. Each script runs
// token-read first, then twice compiled: the same outcome each time, and the
// compiled runs read no statement from the tokens where the shape compiles.
#include "TestBindings.h"

using namespace kxtest;

namespace {

// Rows are filled by position in braces, so a field added or moved here shifts the meaning of the
// tables below. The pointers refer to string literals, which live for the whole run, so a row can
// be copied or dropped freely.
struct TStoredCase {
  // Used only to label failures; it takes no part in the comparison.
  const char* Name;
  const char* Source;
  // The outcome as text, also when main returns an Integer. It takes three forms in these tables:
  // the plain value ("50"), "error", code and message for an interpreter error, and the
  // exception's class name and message for a conversion error.
  const char* Want;
  // Statements the compiled runs may read from the tokens (-1: any).
  int MaxTokenRead;
};

// Runs the rows in order inside a single test, so gtest reports one result for a whole table
// instead of one for each row.
void ExpectStoredCases(std::initializer_list<TStoredCase> Cases) {
  for (const TStoredCase& C : Cases) {
    // Adds the row's name to failures reported until this iteration ends. All rows reach the check
    // through the same line, so the location alone would not tell which script failed.
    SCOPED_TRACE(C.Name);
    // Built anew for each row, so nothing this reader holds from one script is carried into the
    // next.
    TTokenRead Read;
    // Want pins the value itself, since agreement alone would also pass if both ways of running
    // were wrong alike. The limit checks something else: with 0, a script that gives the right
    // value fails if a compiled run still read a statement from the tokens. The two rows that pass
    // -1 are those whose routine assigns a whole record (R := Q).
    ExpectCompiledAgrees(Read, C.Source, C.Want, C.MaxTokenRead);
  }
}

// Holds no data, so the tests share nothing through the fixture and can run in any order or singly
// under a filter.
class CallPlacesStored : public ::testing::Test {
 protected:
  // gtest calls this before each test, so the registration is repeated within one process and has
  // to bear that.
  void SetUp() override { RegisterTestBindings(); }
};

}  // namespace

// Routines whose bodies only compute take elements and fields too: the
// values go back in order, each to the place marked at the call.
TEST_F(CallPlacesStored, ComputingRoutinesGiveBackToElementsAndFields) {
  // The results pack several places into one number. In the first script 23520601 is V[2] = 23,
  // N[7] = 52, N[3] = 6 and N[0] = 1; B[0] is flipped on the 25 even passes, ends True and gives
  // the minus sign. In the record script Bs[1].P.X goes from 1 to -1 in total, which the + 1000 in
  // Shift wraps to 999; Bs[2].P.Y is 4, Hits is 8 and r.Y is 2 + 820 = 822, hence 999004902.
  ExpectStoredCases({
      {"elements of Integer, Variant and Boolean arrays in a loop", R"(
        unit A;
        var N: array [0..7] of Integer; V: array [0..3] of Variant; B: array [0..1] of Boolean;
        procedure Step(var n: Integer; k: Integer); begin n := (n * 3 + k) mod 101; end;
        procedure Flip(var b: Boolean); begin b := not b; end;
        function main: Integer;
        var i: Integer;
        begin
          for i := 0 to 7 do N[i] := i;
          for i := 0 to 3 do V[i] := i;
          B[0] := False; B[1] := True;
          for i := 1 to 50 do begin
            Step(N[(i * 5) and 7], i);
            Step(V[i and 3], i);
            Flip(B[i and 1]);
          end;
          Result := N[0] + N[3] * 100 + N[7] * 10000 + V[2] * 1000000;
          if B[0] then Result := -Result;
        end;
        end.)",
       "-23520601", 0},
      // fpc: 50 (both parameters are the element: 5, then 50)
      {"the same element for two var parameters: both are the element", R"(
        unit A;
        var G: array [0..3] of Integer;
        procedure Two(var a, b: Integer); begin a := a + 1; b := b * 10; end;
        function main: Integer;
        begin
          G[2] := 4;
          Two(G[2], G[2]);
          Result := G[2];
        end;
        end.)",
       "50", 0},
      {"fields of a local record, of nested records and of array elements", R"(
        unit A;
        type TP = record X, Y: Integer; end;
        type TB = record P: TP; Hits: Integer; end;
        var Bs: array [0..3] of TB;
        procedure Shift(var c: Integer; d: Integer); begin c := (c + d + 1000) mod 1000; end;
        procedure Count(var n: Integer); begin n := n + 1; end;
        function main: Integer;
        var r: TP; i, j: Integer;
        begin
          r.X := 1; r.Y := 2;
          for i := 0 to 3 do begin Bs[i].P.X := i; Bs[i].P.Y := 3 - i; Bs[i].Hits := 0; end;
          for i := 1 to 40 do begin
            j := (i * 3) and 3;
            Shift(Bs[j].P.X, i mod 7 - 3);
            Shift(Bs[j].P.Y, Bs[j].P.X mod 5 - 2);
            if Bs[j].P.X < Bs[j].P.Y then Count(Bs[j].Hits);
            Shift(r.Y, i);
          end;
          Result := Bs[1].P.X * 1000000 + Bs[2].P.Y * 1000 + Bs[3].Hits * 10 + r.Y;
        end;
        end.)",
       "999004902", 0},
      {"an Integer parameter given an element of a Byte array", R"(
        unit A;
        var Bt: array [0..1] of Byte;
        procedure Grow(var n: Integer); begin n := n + 200; end;
        function main: Integer;
        begin
          Bt[1] := 100;
          Grow(Bt[1]);
          Result := Bt[1];
        end;
        end.)",
       // 300 is no Byte: the range error a Byte variable raises.
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", 0},
  });
}

// What the routine does meanwhile to the array or record the place is in.
TEST_F(CallPlacesStored, PlacesOfStorageTheRoutineChanges) {
  // In the recursive script G[0] and G[1] are each named by several depths at once. Going down,
  // G[1] becomes 5, G[0] 3, G[1] 7, G[0] 4; on the way back the doublings give G[1] = 14, G[0] =
  // 8, G[1] = 28, G[0] = 16, G[1] = 56, so 160000 + 5600 + 4. Were each depth to work on a copy
  // stored only on return, the result would be 61004. In the emptied array the element is gone
  // when n is written, and the script must still end normally with length 0.
  ExpectStoredCases({
      // fpc: 165604 (each depth writes the element it was given at once)
      {"a recursive routine giving elements of the same array at each depth", R"(
        unit A;
        var G: array [0..4] of Integer;
        procedure Walk(var n: Integer; d: Integer);
        begin
          n := n + d;
          if d > 0 then Walk(G[d mod 2], d - 1);
          n := n * 2;
        end;
        function main: Integer;
        var i: Integer;
        begin
          for i := 0 to 4 do G[i] := i;
          Walk(G[1], 4);
          Result := G[0] * 10000 + G[1] * 100 + G[4];
        end;
        end.)",
       "165604", 0},
      {"a field of an element of a dynamic array the routine empties", R"(
        unit A;
        type TC = record X, Y: Integer; end;
        var D: array of TC;
        procedure Cut(var n: Integer); begin SetLength(D, 0); n := n + 5; end;
        function main: Integer;
        begin
          SetLength(D, 3);
          D[2].X := 1;
          Cut(D[2].X);
          Result := Length(D);
        end;
        end.)",
       "0", 0},
      // fpc: 7170 (the field takes 70 with the record, then 71)
      {"a field of a unit-level record the routine replaces whole", R"(
        unit A;
        type TC = record X, Y: Integer; end;
        var R, Q: TC;
        procedure Take(var n: Integer); begin Q.X := 70; R := Q; n := n + 1; end;
        function main: Integer;
        begin
          R.X := 1; Q.X := 0;
          Take(R.X);
          Result := R.X * 100 + Q.X;
        end;
        end.)",
       "7170", -1},
      // fpc: 9 (the write through the parameter stays)
      {"a raise after the routine changed its var parameter", R"(
        unit A;
        type TC = record X, Y: Integer; end;
        var G: array [0..1] of TC;
        procedure Fail(var n: Integer); begin n := 9; if n > 0 then raise Exception.Create('no'); end;
        function main: Integer;
        begin
          G[1].Y := 3;
          try Fail(G[1].Y); except end;
          Result := G[1].Y;
        end;
        end.)",
       "9", 0},
  });
}

// t[i] := e and r.f := e where e calls: the value goes to the element or
// the field as the statement interpreter stores it, its conversions and
// errors included, also when the calls changed the storage.
TEST_F(CallPlacesStored, ElementsAndFieldsAssignedAfterCalls) {
  // The target is stored after the call, so it meets the storage as the call left it. Two rows
  // differ on purpose: G[3] in an array cut to length 1 raises the bounds error, while the field
  // D[2].X of an emptied array raises nothing. In the replaced record R.X becomes 70 inside the
  // call and then takes 5, giving 5 * 100 + 70. The last row reads a neighbouring element for each
  // store: its final pass turns Bs[1].P.X = 20 into 143 mod 97 + 1 = 47, the leading digits of the
  // result.
  ExpectStoredCases({
      {"elements and fields of Integer, Double, Variant and string types", R"(
        unit A;
        type TI = record W, V: Integer; D: Double; S: string; end;
        var N: array [0..63] of Integer; Ds: array [0..3] of Double; Vs: array [0..3] of Variant;
            Items: array [0..63] of TI;
        function Sq(n: Integer): Integer; begin Result := n * n mod 1009; end;
        function Mix(a, b: Integer): Integer; begin Result := (a * 31 + b) mod 65521; end;
        function Txt(n: Integer): string; begin Result := IntToStr(n); end;
        function main: Integer;
        var i, k, t: Integer;
        begin
          for i := 0 to 63 do begin N[i] := i * 17 mod 64; Items[i].W := i mod 9 + 1; Items[i].V := i * 3 mod 50; end;
          t := 0;
          for i := 1 to 300 do begin
            k := i and 63;
            t := (t + Sq(N[k]) + Items[k].W * Sq(i mod 50)) mod 1000003;
            N[k] := (Mix(N[k], Items[k].V) + N[(k + 1) and 63]) mod 64;
            Items[k].V := (Sq(Items[k].W + i) + t) mod 50;
            Ds[i and 3] := Sq(i) / 2;
            Vs[i and 3] := Sq(i);
            Items[k].D := Sq(k);
            Items[k].S := Txt(k);
          end;
          Result := (t + N[5] + Items[9].V + Round(Ds[1] + Items[7].D) + Vs[2]) mod 1000003 + Length(Items[63].S);
        end;
        end.)",
       "646626", 0},
      {"an Integer for a Byte element and a Byte field: converted as an assignment does", R"(
        unit A;
        type TB = record B: Byte; end;
        var Bt: array [0..1] of Byte; Rb: TB;
        function Big(n: Integer): Integer; begin Result := n * 100; end;
        function main: Integer;
        begin
          Bt[1] := Big(3);
          Rb.B := Big(2);
          Result := Bt[1] * 1000 + Rb.B;
        end;
        end.)",
       // 300 is no Byte: the range error a Byte variable raises.
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", 0},
      {"a string for an Integer element", R"(
        unit A;
        var G: array [0..1] of Integer;
        function Txt(n: Integer): string; begin Result := 'abc' + IntToStr(n); end;
        function main: Integer;
        begin
          G[1] := Txt(1);
          Result := G[1];
        end;
        end.)",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)", 0},
      {"a string for an Integer field", R"(
        unit A;
        type TC = record X: Integer; end;
        var R: TC;
        function Txt(n: Integer): string; begin Result := 'abc' + IntToStr(n); end;
        function main: Integer;
        begin
          R.X := 4;
          R.X := Txt(1);
          Result := R.X;
        end;
        end.)",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)", 0},
      {"the call shrinks the array whose element is assigned", R"(
        unit A;
        var G: array of Integer;
        function Cut(n: Integer): Integer; begin SetLength(G, 1); Result := n; end;
        function main: Integer;
        begin
          SetLength(G, 4);
          G[3] := Cut(7);
          Result := Length(G);
        end;
        end.)",
       "error 171: Error in unit 'A' on line 8 : Array index out of bounds", 0},
      {"the call empties the array whose element's field is assigned", R"(
        unit A;
        type TC = record X, Y: Integer; end;
        var D: array of TC;
        function Cut(n: Integer): Integer; begin SetLength(D, 0); Result := n; end;
        function main: Integer;
        begin
          SetLength(D, 3);
          D[2].X := Cut(7);
          Result := Length(D);
        end;
        end.)",
       "0", 0},
      {"the call replaces the record whose field is assigned", R"(
        unit A;
        type TC = record X, Y: Integer; end;
        var R, Q: TC;
        function SwapRecord(n: Integer): Integer; begin Q.X := 70; R := Q; Result := n; end;
        function main: Integer;
        begin
          R.X := 1;
          R.X := SwapRecord(5);
          Result := R.X * 100 + Q.X;
        end;
        end.)",
       "570", -1},
      {"a field of a nested record in an element, in a loop", R"(
        unit A;
        type TP = record X, Y: Integer; end;
        type TB = record P: TP; end;
        var Bs: array [0..3] of TB;
        function Next(n: Integer): Integer; begin Result := (n * 7 + 3) mod 97; end;
        function main: Integer;
        var i: Integer;
        begin
          for i := 0 to 3 do Bs[i].P.X := i;
          for i := 1 to 20 do Bs[i and 3].P.X := Next(Bs[(i + 1) and 3].P.X) + 1;
          Result := Bs[0].P.X * 1000000 + Bs[1].P.X * 10000 + Bs[2].P.X * 100 + Bs[3].P.X;
        end;
        end.)",
       "47205634", 0},
  });
}
