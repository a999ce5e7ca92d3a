// Stores whose target the compiled tree reads whole: element indexes of
// wide types at their edges, record fields behind calling indexes while the
// right side resizes, frees or raises, chains whose owner the right side
// frees, characters at the text's ends. Each source runs token-read and
// compiled and both must agree (value, error, place, line, last error,
// stream position, hook and name-event traces).
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"
#include "UnitCallsTrace.h"

namespace kxtest {
namespace {

// Compares the outcome texts of small Pascal scripts, run once token by token and once compiled,
// with each other and with a literal expected text. This runner serves the tests that put a block
// of unit declarations in front of a case: it passes program, source, listening mode and Lines on
// and gives back one outcome string. Cases in which the host deletes variables go through
// ReviewWholeAgree, which keeps two programs alive over two runs, and blocks without a program go
// through ReviewWholeAloneAgree. These paths share the global adapter and the count of token-read
// statements, so the fixture must have registered the host routines before a source calls one.
String ReviewWholeRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  // The inner call is an argument, so the source has run to its end, or to its error, before
  // WithLastErrorLine is given the same program P. Splitting the two is fine, but their order has
  // to stay, since the outer call works on the outcome of that run.
  return WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
}

// Pick logs its argument and gives it modulo 4; Shrink empties Dyn, Boom
// raises and FreeBtn frees Btn, each after logging.
const char* const ReviewWholeDecls =
    "unit W;\n"
    "type\n  TCell = record X: Integer; S: string; end;\n"
    "type\n  TRow = record P: TCell; N: Integer; end;\n"
    "type\n  TBox = record R: array [0..3] of TRow; end;\n"
    "var\n  Rows: array [0..3] of TRow;\n  Dyn: array of TRow;\n  Boxes: array [0..1] of TBox;\n"
    "  Log: string;\n  Btn: TObject;\n"
    "function Pick(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n mod 4;\nend;\n"
    "function Shrink(n: Integer): Integer;\nbegin\n  Log := Log + 's';\n  SetLength(Dyn, 0);\n  Result := n;\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  Log := Log + 'b';\n  raise Exception.Create('boom');\n  Result := n;\nend;\n"
    "function FreeBtn(n: Integer): Integer;\nbegin\n  Log := Log + 'f';\n  Btn.Free;\n  Result := n;\nend;\n";

// Host routines taking the unit-level variable G away and giving it back
// (an Integer holding 0).
void ReviewWholeDropG(Variant& V, TKxInterpreterArgs&) {
  // The entry is logged before the deletion and starts with a blank, so the traces read '| drop
  // add' after the script's own result. Changing the word or the blank changes the expected texts
  // of the cases that call this routine.
  unitcalls::Log += " drop";
  // Running is dereferenced directly, so it must point at the program being run when a script
  // calls this. In 'the right side takes the target away' the routine is called three times while
  // G goes the first time; the case expects three ' drop' entries and the store's own 'Undeclared
  // identifier' each time, so deleting a name already gone must not raise a different error.
  unitcalls::Running->GetAdapter()->SrcVars()->DeleteVar("", "G");
  // The result has to be a number because scripts use the call as an operand: with 0, 'G := RWAddG
  // + 4' stores 4, and the index or right side around such a call keeps the value written next to
  // it.
  V = 0;
}
void ReviewWholeAddG(Variant& V, TKxInterpreterArgs&) {
  unitcalls::Log += " add";
  // G comes back holding 0, whatever it held before. In 'gone target, the right side gives it
  // back' G does not exist when the store statement begins and is there again once the right side
  // has run; the expected 0 + 4 = 4 therefore needs the target to be looked up, or looked up
  // again, after the right side.
  unitcalls::Running->GetAdapter()->SrcVars()->AddVar("", "G", "Integer", varInteger, 0, nullptr);
  V = 0;
}
// Deletes the unit-level variable whose name the script passes as its one argument, so one routine
// serves arrays, records and texts. The name is joined to the word without a blank: RWDrop('GA')
// logs ' dropGA', which tells these entries from the plain ' drop' of RWDropG. Args.Values[0] is
// read without a count check and relies on the routine being registered with one parameter.
void ReviewWholeDropName(Variant& V, TKxInterpreterArgs& Args) {
  unitcalls::Log += " drop" + VarToStr(Args.Values[0]);
  unitcalls::Running->GetAdapter()->SrcVars()->DeleteVar("", VarToStr(Args.Values[0]));
  V = 0;
}

// Holds no data of its own. It exists so that the tests below find the host classes and the RW
// routines on the global adapter before their first source runs; a test written with plain TEST
// instead of TEST_F would not get that setup.
class ReviewStoresReadWhole : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
    // SetUp runs before each test, but a function-local static is initialised once per process, so
    // the four routines are added to the global adapter a single time. Moving these calls out of
    // the lambda would add the same names again for each test. The value of Done has no meaning
    // beyond holding that one initialisation.
    static bool Done = [] {
      TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
      A->AddFunction("Test", "RWDropG", ReviewWholeDropG, 0, {}, varInteger);
      A->AddFunction("Test", "RWAddG", ReviewWholeAddG, 0, {}, varInteger);
      // This is the one routine here that takes an argument. Its count of 1 matches the single
      // varVariant in the list and the one Args.Values entry the handler reads, and varInteger
      // matches the 0 it returns; the parts have to change together.
      A->AddFunction("Test", "RWDrop", ReviewWholeDropName, 1, {varVariant}, varInteger);
      // Scripts also use RWHookOn as an operand, and the expected digits need it to give 0. In
      // 'hook switched on by the right side and by the index', 'RWHookOn + 1' must store 1 in
      // GR[1].X, 'RWHookOn + 2' must name element 2, which gets 3, and 'GA[h + RWHookOn]' must
      // name element 1, which gets 4. Together with the x of the division by zero this makes
      // 'x134'.
      A->AddFunction("Test", "RWHookOn", unitcalls::HostHookOn, 0, {}, varInteger);
      return true;
    }();
    (void)Done;
  }
};

// Each case run token by token and compiled, twice each in its own
// program: the same outcome, error place, host log and hook places.
void ReviewWholeAgree(const unitcalls::TCase& C) {
  // Both programs are created outside the loop, so the second run meets whatever the first left in
  // them. That is what the second run is for: a compiled store that met a deleted variable in run
  // 1 has to give the same text again in run 2.
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    const String Want = unitcalls::Traced(Read, C.Source);
    // The count is taken after the token-by-token run and before the compiled one, because both
    // ways add to the same counter. Taken any earlier, the difference would include the statements
    // that Read is meant to read by tokens, and the limit below would fail for the wrong reason.
    const std::uint64_t Before = KxTokenReadStatements();
    const String Got = unitcalls::Traced(Compiled, C.Source);
    const std::uint64_t ReadNow = KxTokenReadStatements() - Before;
    // The whole texts are compared here, so a difference in the trace fails the case even where
    // the expected literal stops earlier. EXPECT is used rather than ASSERT, so the loop goes on
    // and the other checks and the second run still report.
    EXPECT_EQ(Got, Want) << C.Name << ", run " << Run;
    // Only the start of the outcome is held against the literal, as long as the literal is. A case
    // can thus stop its expected text after the part that matters, as 'x134 |' does before the
    // hook places. If the outcome is shorter than the literal, substr gives what there is and the
    // comparison fails.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
    // A negative MaxRead switches the limit off. The first run is left out, so statements read by
    // tokens on the way to a compiled form do not count. The cases passed in here give 0, which
    // means that in run 2 even the stores that end in 'Undeclared identifier' may not fall back to
    // token reading; on failure the message lists the kinds that did.
    if (C.MaxRead >= 0 && Run == 2) {
      EXPECT_LE(ReadNow, std::uint64_t(C.MaxRead)) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Int64 and Double indexes at and past the Integer range, rounding, NaN;
// characters at 0 and past the end, in bytes of UTF-8 text.
TEST_F(ReviewStoresReadWhole, ElementsAndCharactersAtWideIndexes) {
  ExpectUnitCasesAgree(
      ReviewWholeDecls,
      {
          {"int64 High(Integer)",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64;\nbegin\n  h := 2147483647;\n  a[h] := 1;\n  Result := 'r';\nend;",
           "error 171 at 796 line 41: Error in unit 'W' on line 41 : Array index out of bounds", true},
          {"int64 Low(Int64)",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64;\nbegin\n  h := -9223372036854775807 - 1;\n  a[h] := 1;\n  Result := 'r';\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer) at 810", true},
          {"int64 negative",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64;\nbegin\n  h := -1;\n  a[h] := 1;\n  Result := 'r';\nend;",
           "error 171 at 788 line 41: Error in unit 'W' on line 41 : Array index out of bounds", true},
          {"int64 negative in range of low bound",
           "function main: string;\nvar a: array [-3..4] of Integer; h: Int64;\nbegin\n  h := -3;\n  a[h] := 7;\n  Result := IntToStr(a[-3]);\nend;",
           "= 7", true},
          {"double roundings",
           "function main: string;\nvar a: array [0..4] of Integer; d: Double; i: Integer;\nbegin\n  for i := 0 to 4 do a[i] := 0;\n"
           "  d := 0.5; a[d] := 1;\n  d := 1.5; a[d] := 2;\n  d := 2.5; a[d] := 3;\n  d := 3.49; a[d] := 4;\n"
           "  Result := '';\n  for i := 0 to 4 do Result := Result + IntToStr(a[i]);\nend;",
           "= 10340", true},
          {"double nan",
           "function main: string;\nvar a: array [0..4] of Integer; d: Double;\nbegin\n  d := 0.0;\n  d := d / d;\n  a[d] := 1;\n  Result := 'r';\nend;",
           "EInvalidOp: Invalid floating point operation at 791", true},
          {"double 1e300",
           "function main: string;\nvar a: array [0..4] of Integer; d: Double;\nbegin\n  d := 1e300;\n  a[d] := 1;\n  Result := 'r';\nend;",
           "EVariantOverflowError: Overflow while converting variant of type (Double) into type (Integer) at 792", true},
          {"double -0.5 and caught",
           "function main: string;\nvar a: array [0..4] of Integer; d: Double;\nbegin\n  a[0] := 9;\n  d := -0.5;\n  try a[d] := 1; except on E: Exception do Result := E.ClassName + E.Message; end;\n  Result := Result + IntToStr(a[0]);\nend;",
           "= 1", true},
          {"char index 0, Length+1 caught",
           "function main: string;\nvar s: string; i: Integer;\nbegin\n  s := Copy('abc', 1, 3);\n  Result := '';\n  for i := 0 to 4 do\n    try s[i] := 'z'; Result := Result + s + ';'; except on E: Exception do Result := Result + E.Message + ';'; end;\nend;",
           "= Range check error;zbc;zzc;zzz;Range check error;", true},
          {"char Int64 index 0 and 4",
           "function main: string;\nvar s: string; h: Int64;\nbegin\n  s := Copy('abc', 1, 3);\n  Result := '';\n  for h := 0 to 4 do\n    try s[h] := 'z'; Result := Result + s + ';'; except on E: Exception do Result := Result + E.Message + ';'; end;\nend;",
           "= Range check error;zbc;zzc;zzz;Range check error;", true},
          {"char Double index",
           "function main: string;\nvar s: string; d: Double;\nbegin\n  s := Copy('abc', 1, 3);\n  d := 1.5;\n  s[d] := 'z';\n  d := 2.5;\n  s[d] := 'y';\n  Result := s;\nend;",
           "= ayc", true},
          {"unicode text",
           "function main: string;\nvar s: string; h: Int64;\nbegin\n  s := Copy('\xc3\xa4\xc3\xb6\xc3\xbc', 1, 9);\n  h := 2;\n  s[h] := 'x';\n  s[Length(s)] := 'y';\n  Result := s + IntToStr(Length(s));\nend;",
           "= \xc3" "x\xc3\xb6\xc3" "y6", true},
      },
      ReviewWholeRun);
}

// Right sides that empty the array, raise, free the owner or replace the
// record the target names; fields two indexes deep.
TEST_F(ReviewStoresReadWhole, RightSidesChangingWhatTheTargetNames) {
  // Log shows the order of calls: the index runs before the right side, and once, so a raising
  // right side gives '1,b' and leaves the field at 5. When Shrink empties Dyn under a field store,
  // the expected text has no message, just '1,s' and length 0. In 'three deep, index raises in
  // try' the three rounds fail differently: 3 div -1 is -3 and out of bounds, 3 div 0 raises, and
  // round 2 gives a valid 3 but Boxes has no element 2. Pick has logged 0, 1 and 2 by then.
  ExpectUnitCasesAgree(
      ReviewWholeDecls,
      {
          {"right side shrinks dyn",
           "function main: string;\nbegin\n  SetLength(Dyn, 4);\n  Log := '';\n  try\n    Dyn[Pick(1)].P.X := Shrink(2);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Length(Dyn));\nend;",
           "=  1,s0", true},
          {"a right side that raises: the index called once, the field kept",
           "function main: string;\nbegin\n  Rows[1].P.X := 5;\n  Log := '';\n  try\n    Rows[Pick(1)].P.X := Boom(2);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Rows[1].P.X);\nend;",
           "= boom 1,b5", true},
          {"right side frees owner",
           "function main: string;\nbegin\n  Btn := TButton.Create(nil);\n  Log := '';\n  try\n    Btn.Font.Size := FreeBtn(12);\n  except\n    on E: Exception do Result := E.ClassName + ':' + E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;",
           "= EKxInterpreterError:Object of class 'TFont' was freed f", true},
          {"right side reassigns the record",
           "function main: string;\nvar r: TRow;\nbegin\n  r.P.X := 3;\n  Rows[2] := r;\n  Rows[Pick(2)].P.S := Copy('q', 1, 1) + IntToStr(Rows[2].P.X);\n  Result := Rows[2].P.S + IntToStr(r.P.X) + ' ' + Log;\nend;",
           "= q33 2,", true},
          {"three deep behind two indexes",
           "function main: string;\nvar i, j: Integer;\nbegin\n  for i := 0 to 1 do for j := 0 to 3 do Boxes[Pick(i)].R[Pick(j)].P.X := i * 10 + j;\n  Result := IntToStr(Boxes[1].R[3].P.X) + IntToStr(Boxes[0].R[2].P.X) + ' ' + Log;\nend;",
           "= 132 0,0,0,1,0,2,0,3,1,0,1,1,1,2,1,3,", true},
          {"three deep, index raises in try",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 0 to 2 do\n    try\n      Boxes[Pick(i)].R[3 div (i - 1)].P.S := 'v' + IntToStr(i);\n    except\n      on E: Exception do Result := Result + E.Message + ';';\n    end;\n  Result := Result + Boxes[0].R[3].P.S + Boxes[2 mod 2].R[3].P.S + ' ' + Log;\nend;",
           "= Array index out of bounds;Division by zero;Array index out of bounds; 0,1,2,", true},
          {"int64 index record field",
           "function main: string;\nvar h: Int64;\nbegin\n  h := 2;\n  Rows[h].P.X := 4;\n  Rows[h + 1].N := 5;\n  Result := IntToStr(Rows[2].P.X) + IntToStr(Rows[3].N);\nend;",
           "= 45", true},
          {"int64 index record field past Integer",
           "function main: string;\nvar h: Int64;\nbegin\n  h := 2147483648;\n  try Rows[h].P.X := Pick(4); except on E: Exception do Result := E.ClassName; end;\n  Result := Result + ' ' + Log;\nend;",
           "= EVariantRangeCheckError ", true},
          {"double index record field",
           "function main: string;\nvar d: Double;\nbegin\n  d := 2.5;\n  Rows[d].P.X := 4;\n  Result := IntToStr(Rows[2].P.X);\nend;",
           "= 4", true},
          {"dyn shrink with plain index",
           "function main: string;\nvar i: Integer;\nbegin\n  SetLength(Dyn, 4);\n  i := 3;\n  try\n    Dyn[i].N := Shrink(2);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Length(Dyn));\nend;",
           "=  s0", true},
      },
      ReviewWholeRun);
}

// Element and character targets of unit-level variables the host takes
// away in the loop.
const unitcalls::TCase ReviewWholeGoneElements[] = {
      {"gone element target", R"(
        unit A;
        var GA: array [0..3] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, k: Integer;
        begin
          Result := '';
          for i := 0 to 3 do begin
            if i = 2 then k := RWDrop('GA');
            try
              GA[i] := Sq(i);
              Result := Result + IntToStr(GA[i]) + ',';
            except
              on E: Exception do Result := Result + E.Message + ';';
            end;
          end;
        end;
        end.)", "0,1,Undeclared identifier 'GA';Undeclared identifier 'GA'; | dropGA", 0},
      {"gone text char target", R"(
        unit A;
        var GS: string;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, k: Integer;
        begin
          Result := '';
          GS := Copy('abcd', 1, 4);
          for i := 1 to 4 do begin
            if i = 3 then k := RWDrop('GS');
            try
              GS[i] := Chr(64 + Sq(i));
              Result := Result + GS + ',';
            except
              on E: Exception do Result := Result + E.Message + ';';
            end;
          end;
        end;
        end.)", "Abcd,ADcd,Undeclared identifier 'GS';Undeclared identifier 'GS'; | dropGS", 0},
      {"gone Int64 indexed element", R"(
        unit A;
        var GA: array [0..3] of Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var h: Int64; k: Integer;
        begin
          Result := '';
          for h := 0 to 3 do begin
            if h = 2 then k := RWDrop('GA');
            try
              GA[h] := Sq(h);
              Result := Result + IntToStr(GA[h]) + ',';
            except
              on E: Exception do Result := Result + E.Message + ';';
            end;
          end;
        end;
        end.)", "0,1,Undeclared identifier 'GA';Undeclared identifier 'GA'; | dropGA", 0},
};

// Unit-level variables a host routine takes away and gives back in a loop,
// from the statement before, the index or the right side, with the hook on.
TEST_F(ReviewStoresReadWhole, UnitVariablesTheHostTakesAway) {
  // Places such as @89 count from 0 over the raw text, with its first line break and indents: @89
  // is the R of 'Result := n * n' in Sq. Reindenting a source that switches the hook on changes
  // its expected trace. In that case the round with i = 2 shows 'drop', later @89 and @104 inside
  // Sq, and then @429 in the except part, so the right side has run before the store reports that
  // G is gone. G is back for i = 3, and the last round stores 16, which gives 'x16'.
  const unitcalls::TCase Cases[] = {
      {"gone target in try, re-added", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, k: Integer;
        begin
          G := 1; Result := '';
          for i := 1 to 7 do begin
            if i = 3 then k := RWDropG;
            if i = 5 then k := RWAddG;
            try
              G := Sq(i);
              Result := Result + IntToStr(G) + ',';
            except
              on E: Exception do Result := Result + E.Message + ';';
            end;
          end;
        end;
        end.)", "1,4,Undeclared identifier 'G';Undeclared identifier 'G';25,36,49, | drop add", 0},
      {"gone target, the right side gives it back", R"(
        unit A;
        var G: Integer;
        function main: string;
        var k: Integer;
        begin
          G := 1;
          k := RWDropG;
          G := RWAddG + 4;
          Result := IntToStr(G);
        end;
        end.)", "4 | drop add", 0},
      {"the right side takes the target away", R"(
        unit A;
        var G: Integer;
        function main: string;
        var i: Integer;
        begin
          Result := '';
          for i := 1 to 3 do
          try
            G := RWDropG + i;
            Result := Result + 'ok;';
          except
            on E: Exception do Result := Result + E.Message + ';';
          end;
        end;
        end.)", "Undeclared identifier 'G';Undeclared identifier 'G';Undeclared identifier 'G'; | drop drop drop", 0},
      {"gone field target", R"(
        unit A;
        type TP = record X: Integer; end;
        var GR: TP;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, k: Integer;
        begin
          Result := '';
          for i := 0 to 3 do begin
            if i = 2 then k := RWDrop('GR');
            try
              GR.X := Sq(i);
              Result := Result + IntToStr(GR.X) + ',';
            except
              on E: Exception do Result := Result + E.Message + ';';
            end;
          end;
        end;
        end.)", "0,1,Undeclared identifier 'GR';Undeclared identifier 'GR'; | dropGR", 0},
      {"gone target with the hook switched on", R"(
        unit A;
        var G: Integer;
        function Sq(n: Integer): Integer; begin Result := n * n; end;
        function main: string;
        var i, k: Integer;
        begin
          G := 1; Result := '';
          k := RWHookOn;
          for i := 1 to 4 do begin
            if i = 2 then k := RWDropG;
            if i = 3 then k := RWAddG;
            try
              G := Sq(i);
            except
              Result := Result + 'x';
            end;
          end;
          Result := Result + IntToStr(G);
        end;
        end.)", "x16 | @238 @250 @269 @287 @313 @327 @352 @366 @384 @89 @104 @394 @468 @269 @287 @301 drop @313 @327 @352 @366 @384 @89 @104 @429 @451 @468 @269 @287 @313 @327 @341 add @352 @366 @384 @89 @104 @394 @468 @269 @287 @313 @327 @352 @366 @384 @89 @104 @394 @468 @483 @495 @525", 0},
      {"hook switched on by the right side and by the index", R"(
        unit A;
        type TP = record X: Integer; end;
        var GR: array [0..3] of TP; GA: array [0..3] of Integer;
        function Pick(n: Integer): Integer; begin Result := n; end;
        function main: string;
        var h: Int64; k: Integer;
        begin
          h := 1;
          GR[Pick(1)].X := RWHookOn + 1;
          GR[Pick(RWHookOn + 2)].X := Pick(3);
          GA[h + RWHookOn] := 4;
          k := 0;
          try GA[h div k] := RWHookOn; except Result := 'x'; end;
          Result := Result + IntToStr(GR[1].X) + IntToStr(GR[2].X) + IntToStr(GA[1]);
        end;
        end.)", "x134 |", 0},
      {"right side takes away the array a field store names", R"(
        unit A;
        type TP = record X: Integer; end;
        var GR: array [0..3] of TP;
        function Pick(n: Integer): Integer; begin Result := n; end;
        function main: string;
        begin
          Result := '';
          try GR[Pick(1)].X := RWDrop('GR'); except on E: Exception do Result := E.Message; end;
          Result := Result + ';';
        end;
        end.)", "; | dropGR", 0},
      {"right side takes away the text a wide char store names", R"(
        unit A;
        var GS: string;
        function main: string;
        var h: Int64;
        begin
          Result := ''; GS := Copy('abc', 1, 3); h := 2;
          try GS[h] := Chr(65 + RWDrop('GS')); except on E: Exception do Result := E.Message; end;
          Result := Result + ';';
        end;
        end.)", "Undeclared identifier 'GS'; | dropGS", 0},
  };
  // Each call builds its own pair of programs, so a variable dropped by one case does not reach
  // the next. Within a case the same programs run twice, and both outcomes must start with the
  // same literal; a source that drops G in run 1 therefore has to find G again when run 2 starts.
  for (const unitcalls::TCase& C : Cases) ReviewWholeAgree(C);
  // These sources drop their variable halfway through a loop, so one statement is met both with
  // and without its target. In 'gone text char target' the first rounds write Chr(64 + 1) = A and
  // Chr(64 + 4) = D, giving 'Abcd' and 'ADcd'; GS goes before round 3, and rounds 3 and 4 each
  // report the undeclared name.
  for (const unitcalls::TCase& C : ReviewWholeGoneElements) ReviewWholeAgree(C);
}

// A second unit text: a list and a button that the right side frees.
const char* const ReviewWholeObjects =
    "unit W;\n"
    "var\n  SL: TStringList;\n  Btn: TButton;\n  Log: string;\n  GA: array of Integer;\n  GS: string;\n"
    "function Pick(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function FreeSL(n: Integer): Integer;\nbegin\n  Log := Log + 'f';\n  SL.Free;\n  Result := n;\nend;\n"
    "function NilBtn(n: Integer): Integer;\nbegin\n  Log := Log + 'n';\n  Btn.Free;\n  Btn := nil;\n  Result := n;\nend;\n"
    "function CutGA(n: Integer): Integer;\nbegin\n  Log := Log + 'c';\n  SetLength(GA, 1);\n  Result := n;\nend;\n"
    "function CutGS(n: Integer): Integer;\nbegin\n  Log := Log + 'c';\n  GS := 'a';\n  Result := n;\nend;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Log := Log + 'k';\nend;\n";

// Stores into an indexed member of a host list whose index calls a routine
// (freeing the list or not) or whose list was freed before, and an event
// bound to a freed button: both ways agree, the compiled runs reading the
// target whole.
const char* const ReviewWholeCallingIndex =
    "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Strings[Pick(0)] := 'q';\n  Result := L[0] + ' ' + Log;\n  L.Free;\nend;";
// Pick(0) logs '0,' and names the first item, which becomes q. The single entry also shows that
// the index call is made once for the store, not once to find the item and again to write it.
const char* const ReviewWholeCallingIndexWant = "= q 0,";
const char* const ReviewWholeListFreedBefore =
    "function main: string;\nbegin\n  SL := TStringList.Create;\n  SL.Add('a');\n  SL.Free;\n  try\n    SL.Strings[0] := IntToStr(Pick(4));\n  except\n    on E: Exception do Result := E.ClassName;\n  end;\n  Result := Result + ' ' + Log;\nend;";
// The right side would log '4,' through Pick(4), but the expected text shows nothing after the
// blank: a list that is already freed is refused before the right side gets to run.
const char* const ReviewWholeListFreedBeforeWant = "= EKxInterpreterError ";
const char* const ReviewWholeIndexFreesList =
    "function main: string;\nbegin\n  SL := TStringList.Create;\n  SL.Add('a');\n  try\n    SL.Strings[FreeSL(0)] := 'b';\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;";
// The list is alive when the statement starts and is freed by its own index call, which logs f.
// The store then has to notice this before it writes 'b', so the owner cannot be checked just once
// at the start of the statement.
const char* const ReviewWholeIndexFreesListWant = "= Object of class 'TStringList' was freed f";
const char* const ReviewWholeRightFreesList =
    "function main: string;\nbegin\n  SL := TStringList.Create;\n  SL.Add('a');\n  try\n    SL.Strings[Pick(0)] := IntToStr(FreeSL(3));\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;";
// Here '0,' comes before 'f': the index is worked out first, then the right side frees the list,
// and the write must still end in the error for a freed object. Together with the two cases
// before, this covers the list being freed ahead of the statement, in its index and in its right
// side.
const char* const ReviewWholeRightFreesListWant = "= Object of class 'TStringList' was freed 0,f";
const char* const ReviewWholeEventFreedOwner =
    "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 2 do begin\n    Btn := TButton.Create(nil);\n    if i = 2 then Btn.Free;\n    try\n      Btn.OnClick := Clicked;\n      Btn.Click;\n      Btn.Free;\n    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\n  end;\n  Result := Result + ' ' + Log;\nend;";
// Round 1 binds Clicked, and Btn.Click logs k. Round 2 frees the button before the binding, so the
// assignment raises, and the Click and the second Free after it are skipped; that is why there is
// one class name and one k. The same store statement meets a living owner first and a freed one
// next.
const char* const ReviewWholeEventFreedOwnerWant = "= EKxInterpreterError; k";

// Host lists and buttons freed or nil around a store; unit-level arrays,
// texts and Variants the right side cuts or retypes; indexes of other types.
TEST_F(ReviewStoresReadWhole, HostObjectsAndUnitValuesInStores) {
  ExpectUnitCasesAgree(
      ReviewWholeObjects,
      {
          {"a calling index", ReviewWholeCallingIndex, ReviewWholeCallingIndexWant, true},
          {"a list freed before", ReviewWholeListFreedBefore, ReviewWholeListFreedBeforeWant, true},
          {"index call frees list", ReviewWholeIndexFreesList, ReviewWholeIndexFreesListWant, true},
          {"right side frees list", ReviewWholeRightFreesList, ReviewWholeRightFreesListWant, true},
          {"a chain on a nil owner, refused before the right side runs",
           "function main: string;\nbegin\n  Btn := nil;\n  try\n    Btn.Font.Size := Pick(9);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;",
           "= Record, object, class or interface expected ", true},
          {"right side frees and nils the owner of the chain",
           "function main: string;\nbegin\n  Btn := TButton.Create(nil);\n  try\n    Btn.Font.Size := NilBtn(9);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;",
           "= Object of class 'TFont' was freed n", true},
          {"event on a freed owner", ReviewWholeEventFreedOwner, ReviewWholeEventFreedOwnerWant, true},
          {"event on a nil owner of a chain",
           "function main: string;\nbegin\n  Btn := nil;\n  try\n    Btn.Font.OnChange := Clicked;\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log;\nend;",
           "= Record, object, class or interface expected ", true},
          {"a name the font has no event of, bound through a chain: its routine called",
           "function main: string;\nbegin\n  Btn := TButton.Create(nil);\n  Btn.Font.OnChange := Clicked;\n  Btn.Font.Size := 20;\n  Btn.Free;\n  try\n    Btn.Font.OnChange := nil;\n  except\n    on E: Exception do Result := E.ClassName;\n  end;\n  Result := Result + ' ' + Log;\nend;",
           "error 182 at 756 line 45: Error in unit 'W' on line 45 : Not enough actual parameters", true},
          {"Int64 index, right side cuts array",
           "function main: string;\nvar h: Int64;\nbegin\n  SetLength(GA, 4);\n  h := 3;\n  try\n    GA[h] := CutGA(5);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Length(GA));\nend;",
           "= Array index out of bounds c1", true},
          {"Double index, right side cuts array",
           "function main: string;\nvar d: Double;\nbegin\n  SetLength(GA, 4);\n  d := 2.6;\n  try\n    GA[d] := CutGA(5);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Length(GA));\nend;",
           "= Array index out of bounds c1", true},
          {"Int64 index, right side cuts text",
           "function main: string;\nvar h: Int64;\nbegin\n  GS := Copy('abcd', 1, 4);\n  h := 3;\n  try\n    GS[h] := Chr(CutGS(66));\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + GS;\nend;",
           "= Range check error ca", true},
          {"calling index, right side cuts array",
           "function main: string;\nbegin\n  SetLength(GA, 4);\n  try\n    GA[Pick(3)] := CutGA(5);\n  except\n    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + ' ' + Log + IntToStr(Length(GA)) + IntToStr(GA[0]);\nend;",
           "= Array index out of bounds 3,c10", true},
          {"Int64 index into a Variant array and text",
           "function main: string;\nvar v: Variant; h: Int64;\nbegin\n  v := VarArrayCreate([0, 3], varInteger);\n  h := 2;\n  v[h] := 7;\n  Result := IntToStr(v[2]);\n  v := 'abc';\n  v[h] := 'q';\n  Result := Result + v;\nend;",
           "= 7aqc", true},
          {"Cardinal and Byte and Currency indexes",
           "function main: string;\nvar a: array [0..4] of Integer; c: Cardinal; b: Byte; y: Currency;\nbegin\n  c := 1; b := 2; y := 3.5;\n  a[c] := 1; a[b] := 2; a[y] := 4;\n  Result := IntToStr(a[1]) + IntToStr(a[2]) + IntToStr(a[4]);\n  c := 4000000000;\n  try a[c] := 9; except on E: Exception do Result := Result + E.ClassName; end;\nend;",
           "= 124EVariantRangeCheckError", true},
          {"Variant index holding text, Null, empty",
           "function main: string;\nvar a: array [0..4] of Integer; v, w: Variant; i: Integer;\nbegin\n  Result := '';\n  for i := 0 to 2 do begin\n    if i = 0 then v := '3' else if i = 1 then v := Null else v := w;\n    try a[v] := 5; Result := Result + IntToStr(a[3]) + ';'; except on E: Exception do Result := Result + E.ClassName + ';'; end;\n  end;\nend;",
           "= 5;EVariantTypeCastError;5;", true},
          {"Int64 two dimensions",
           "function main: string;\nvar a: array [0..2, 0..2] of Integer; h: Int64;\nbegin\n  h := 2;\n  a[h, 1] := 3;\n  a[1, h] := 4;\n  Result := IntToStr(a[2, 1]) + IntToStr(a[1, 2]);\n  h := 2147483648;\n  try a[h, 0] := 1; except on E: Exception do Result := Result + E.ClassName; end;\nend;",
           "= 34EVariantRangeCheckError", true},
          {"Int64 index on element of array of strings",
           "function main: string;\nvar a: array [0..2] of string; h: Int64;\nbegin\n  a[1] := Copy('abc', 1, 3);\n  h := 1;\n  a[h][h + 1] := 'z';\n  Result := a[1];\nend;",
           "= azc", true},
      },
      ReviewWholeRun);
}

// A function run alone on the shared adapter, without a program.
class TReviewWholeAlone : public TKxInterpreterFunction {
 public:
  // Takes no program, so what a script needs from the host has to come through the adapter set
  // here. Tokens picks the way of running: true switches token reading on for this one function,
  // false leaves it in the state the base class gives it.
  explicit TReviewWholeAlone(bool Tokens) : TKxInterpreterFunction(nullptr) {
    // Set in the constructor so that it is in place before the source is run. It is the same
    // adapter the fixture registers on, which is how blocks without a program can use TButton,
    // TStringList and StrToInt.
    FSharedAdapter = GlobalKxInterpreterAdapter();
    if (Tokens) KxSetTokenReading(*this, true);
  }
};

// Turns a run into one line of text so that two ways of running can be compared with a single
// equality. A normal end starts with '= ', an interpreter error with its code and place, and
// another exception with its class name, so a change in the kind of ending cannot pass as a change
// in value.
String ReviewWholeAloneOutcome(TKxInterpreterFunction& F) {
  String Out;
  try {
    F.Run();
    Out = "= " + VarToStr(F.Value());
  } catch (EKxInterpreterError& X) {
    // Handlers are tried from top to bottom, so this one stands ahead of the general Exception
    // handler; the other way round, an interpreter error caught as a plain Exception would lose
    // its code and place from the text.
    Out = Format("error %d at %d: %s", {X.ErrCode, X.ErrPos, X.Message()});
  } catch (Exception& X) {
    Out = String(X.ClassName()) + ": " + X.Message();
  }
  // Added whether or not the run threw: an error the script caught itself can still be held as the
  // last error, and both ways must then hold the same one. A null pointer means there is none and
  // nothing is added.
  if (const EKxInterpreterError* L = F.LastError())
    Out += Format(" last %d at %d: %s", {L->ErrCode, L->ErrPos, L->Message()});
  return Out;
}

// Runs C both ways in functions run alone, twice each: the same outcome,
// starting with C.Want; with MaxRead 0 the compiled runs after the first
// read no statement by tokens.
void ReviewWholeAloneAgree(const unitcalls::TCase& C) {
  for (int Run = 1; Run <= 2; ++Run) {
    // Both functions are made anew in each round, unlike the programs in ReviewWholeAgree. The
    // repeat is inside the round instead: Compiled runs twice on one object and Read once, and
    // both compiled outcomes are held against that single text.
    TReviewWholeAlone Read(true), Compiled(false);
    Read.SetSource(C.Source);
    Compiled.SetSource(C.Source);
    const String Want = ReviewWholeAloneOutcome(Read);
    EXPECT_EQ(ReviewWholeAloneOutcome(Compiled), Want) << C.Name;
    // Taken after the first compiled run, so that run may still read statements by tokens without
    // failing the case. The difference below covers the repeat alone.
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(ReviewWholeAloneOutcome(Compiled), Want) << C.Name << " again";
    // The limit is checked for 0 and for no other value: a positive MaxRead, which
    // ReviewWholeAgree would treat as an upper bound, checks nothing here.
    if (C.MaxRead == 0) {
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
    // Compares just the opening characters. For the 'last value' cases the literal is '= ', two
    // characters that say no more than that the block ended normally; what value it leaves is held
    // by the two equality checks above, not by this one.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
  }
}

// Blocks run alone, without a program: wide and raising indexes, the last
// value a block leaves after each kind of store.
TEST_F(ReviewStoresReadWhole, BlocksRunAlone) {
  // Error places count from 0 and include the indents: 85 in 'variable holding no text' is the v
  // of 'v[h]', so reindenting that source changes it. In 'host routine index raising' the index
  // fails to convert, and its own handler then writes character 0 of s; that second error is
  // raised inside the except part, leaves the block and becomes the outcome. Several blocks never
  // assign Result, because what is compared there is the value the store leaves behind, also after
  // a caught error or a freed owner.
  const unitcalls::TCase Cases[] = {
      {"alone: wide indexes", R"(
        var a: array [0..4] of Integer; h: Int64; d: Double; s: string;
        begin
          h := 1; d := 2.5; s := Copy('abc', 1, 3);
          a[h] := 5; a[d] := 6; s[h + 1] := 'z';
          Result := IntToStr(a[1]) + IntToStr(a[2]) + s;
          h := 2147483648;
          try a[h] := 1; except on E: Exception do Result := Result + E.ClassName; end;
        end)", "= 56azcEVariantRangeCheckError", 0},
      {"alone: host routine index raising", R"(
        var a: array [0..4] of Integer; s: string; i: Integer;
        begin
          Result := ''; s := Copy('abc', 1, 3);
          for i := 0 to 2 do
          try
            a[StrToInt(IntToStr(i) + 'x')] := 1;
          except on E: Exception do begin Result := Result + E.ClassName + ';'; s[StrToInt('0')] := 'y'; end; end;
          Result := Result + s;
        end)", "ERangeError: Range check error", 0},
      {"alone: variable holding no text", R"(
        var v: Variant; h: Int64;
        begin
          v := 5; h := 1;
          v[h] := 'x';
          Result := 'r';
        end)", "error 176 at 85: Array type required", 0},
      {"alone: last value after a wide element store", R"(
        var a: array [0..4] of Integer; h: Int64;
        begin
          h := 3;
          a[h] := 40 + h;
        end)", "= ", 0},
      {"alone: last value after a double element store", R"(
        var a: array [0..4] of string; d: Double;
        begin
          d := 1.5;
          a[d] := 'w' + IntToStr(Length('abc'));
        end)", "= ", 0},
      {"alone: last value after a char store, wide index", R"(
        var s: string; h: Int64;
        begin
          s := Copy('abc', 1, 3); h := 2;
          s[h] := 'q';
        end)", "= ", 0},
      {"alone: last value after a raising index caught", R"(
        var a: array [0..4] of Integer; z: Integer;
        begin
          z := 0;
          try a[1 div z] := 7; except end;
        end)", "= ", 0},
      {"alone: last value after right sides that raise", R"(
        var a: array [0..4] of Integer; h: Int64; B: TButton; L: TStringList;
        begin
          h := 1;
          try a[h] := StrToInt('x'); except end;
          B := TButton.Create(nil);
          try B.Font.Size := StrToInt('y'); except end;
          L := TStringList.Create; L.Add('a');
          try L.Strings[0] := IntToStr(StrToInt('z')); except end;
          B.Free; L.Free;
          B := nil;
          try B.Font.Size := 3; except end;
        end)", "= ", 0},
      {"alone: chain owner nil, last value", R"(
        var B: TButton;
        begin
          B := TButton.Create(nil);
          B.Font.Size := 9;
          B.Free;
          B := nil;
          try B.Font.Size := 3; except end;
        end)", "= ", 0},
      {"alone: a freed list's indexed member", R"(
        var L: TStringList;
        begin
          L := TStringList.Create;
          L.Add('a');
          L.Free;
          try L.Strings[0] := 'b'; except on E: Exception do Result := E.ClassName; end;
        end)", "= EKxInterpreterError", 0},
      {"alone: an index calling a host routine", R"(
        var L: TStringList;
        begin
          L := TStringList.Create;
          L.Add('a');
          L.Strings[StrToInt('0')] := 'q';
          Result := L[0];
          L.Free;
        end)", "= q", 0},
  };
  for (const unitcalls::TCase& C : Cases) ReviewWholeAloneAgree(C);
}

// The same store statement entered again from its own right side; wide
// indexes into fields, whole records, host lists and unit Variants.
TEST_F(ReviewStoresReadWhole, RecursionThroughWholeReadTargets) {
  // A store entered again from its own right side must keep a target per entry. Fill(5) logs
  // 5,4,3,2,1 because each index runs before the deeper call; on the way back Rows[1], Rows[2],
  // Rows[3] and Rows[0] get 10 to 40, and n = 5 writes 50 to Rows[1] again, which gives '50 5020'.
  // In Deep the innermost call frees the button, so the three waiting stores each raise and log x.
  // In the At case k is already 1 when the right side reads it, so k * 10 stores 10 and then 20.
  ExpectUnitCasesAgree(
      ReviewWholeDecls,
      {
          {"recursion through a field store behind a calling index",
           "function Fill(n: Integer): Integer;\nbegin\n  if n = 0 then begin Result := 0; exit; end;\n  Rows[Pick(n)].P.X := Fill(n - 1) + 10;\n  Result := Rows[n mod 4].P.X;\nend;\n"
           "function main: string;\nbegin\n  Result := IntToStr(Fill(5)) + ' ' + IntToStr(Rows[1].P.X) + IntToStr(Rows[2].P.X) + ' ' + Log;\nend;",
           "= 50 5020 5,4,3,2,1,", true},
          {"recursion through a wide element store",
           "var WA: array [0..9] of Integer;\nfunction Fill(n: Int64): Integer;\nbegin\n  if n = 0 then begin Result := 0; exit; end;\n  WA[n] := Fill(n - 1) + 1;\n  Result := WA[n];\nend;\n"
           "function main: string;\nbegin\n  Result := IntToStr(Fill(6)) + IntToStr(WA[3]);\nend;",
           "= 63", true},
          {"recursion through a chain whose owner goes",
           "function Deep(n: Integer): Integer;\nbegin\n  Result := n;\n  if n = 0 then begin Btn.Free; exit; end;\n  try\n    TButton(Btn).Font.Size := Deep(n - 1) + 8;\n  except\n    Log := Log + 'x';\n  end;\nend;\n"
           "function main: string;\nbegin\n  Btn := TButton.Create(nil);\n  Result := IntToStr(Deep(3)) + Log;\nend;",
           "= 3xxx", true},
          {"char of a field behind an Int64 index",
           "function main: string;\nvar h: Int64;\nbegin\n  Rows[1].P.S := Copy('abc', 1, 3);\n  h := 1;\n  Rows[h].P.S[h + 1] := 'z';\n  Rows[Pick(1)].P.S[3] := 'y';\n  Result := Rows[1].P.S + ' ' + Log;\nend;",
           "= azy 1,", true},
          {"whole record through a wide index",
           "function main: string;\nvar r: TRow; h: Int64; d: Double;\nbegin\n  r.N := 4;\n  h := 2; d := 0.5;\n  Rows[h] := r;\n  r.N := 6;\n  Rows[d] := r;\n  Result := IntToStr(Rows[2].N) + IntToStr(Rows[0].N);\nend;",
           "= 46", true},
          {"wide index into a host list",
           "function main: string;\nvar L: TStringList; h: Int64; d: Double;\nbegin\n  L := TStringList.Create;\n  L.Add('a'); L.Add('b');\n  h := 1; d := 0.4;\n  L.Strings[h] := 'x';\n  L[d] := 'y';\n  Result := L[0] + L[1];\n  h := 2147483648;\n  try L.Strings[h] := 'z'; except on E: Exception do Result := Result + E.ClassName; end;\n  L.Free;\nend;",
           "= yxEVariantRangeCheckError", true},
          {"wide index into a unit Variant the right side turns into a number",
           "var GV: Variant;\nfunction Turn(n: Integer): string;\nbegin\n  GV := n;\n  Result := 'q';\nend;\n"
           "function main: string;\nvar h: Int64; d: Double;\nbegin\n  Result := '';\n  GV := Copy('abc', 1, 3);\n  h := 2;\n  try GV[h] := Turn(5); except on E: Exception do Result := E.Message + ';'; end;\n"
           "  GV := VarArrayCreate([0, 2], varVariant);\n  d := 1.0;\n  try GV[d] := Turn(6); except on E: Exception do Result := Result + E.Message + ';'; end;\n  Result := Result + VarToStr(GV);\nend;",
           "= Array type required;Array type required;6", true},
          {"index reads a var the index call changes",
           "procedure Bump(var k: Integer);\nbegin\n  k := k + 1;\nend;\nfunction At(var k: Integer): Integer;\nbegin\n  Bump(k);\n  Result := k mod 4;\nend;\n"
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  Rows[At(k)].P.X := k * 10;\n  Rows[At(k)].N := k * 10;\n  Result := IntToStr(Rows[1].P.X) + ' ' + IntToStr(Rows[2].N);\nend;",
           "= 10 20", true},
      },
      ReviewWholeRun);
}

// Fields behind calling indexes: errors in the designator and the right
// side, call order, conversions on store, comments inside the designator.
TEST_F(ReviewStoresReadWhole, FieldTargetsBehindCallingIndexes) {
  // When a wrong target is refused depends on its form: for the unknown field Y the log has
  // '1,2,', so the right side ran, while for a field of an Integer it stops at '1,'. A plain
  // element with an index past Integer also runs its right side first: in the last case i = 3
  // gives 2 + 2147483648, and the log still ends in '3,'. Rounds 1 and 2 there write a[1] = 1 and
  // a[0] = 2, hence 213. In 'call order' Pick(4) is 0, so Rows[3].P.X is 0, and Rows[1].N gets 2 +
  // 0.
  ExpectUnitCasesAgree(
      ReviewWholeDecls,
      {
          {"right side undeclared after calling index",
           "function main: string;\nbegin\n  Rows[Pick(1)].P.X := zork + 1;\n  Result := 'r';\nend;",
           "error 104 at 747 line 39: Error in unit 'W' on line 39 : Undeclared identifier 'zork'", true},
          {"unknown field after calling index",
           "function main: string;\nbegin\n  try Rows[Pick(1)].P.Y := Pick(2); except on E: Exception do Result := E.Message; end;\n  Result := Result + ' ' + Log;\nend;",
           "= Undeclared identifier 'Y' 1,2,", true},
          {"record given a number after calling index",
           "function main: string;\nbegin\n  try Rows[Pick(1)].P := Pick(2); except on E: Exception do Result := E.Message; end;\n  Result := Result + ' ' + Log;\nend;",
           "=  1,2,", true},
          {"field of an Integer after calling index",
           "function main: string;\nbegin\n  try Rows[Pick(1)].P.X.Z := Pick(2); except on E: Exception do Result := E.Message; end;\n  Result := Result + ' ' + Log;\nend;",
           "= Record, object, class or interface expected 1,", true},
          {"comments inside the designator",
           "function main: string;\nbegin\n  Rows[Pick(1)] { c } . P { d } . X := 7;\n  Result := IntToStr(Rows[1].P.X) + Log;\nend;",
           "= 71,", true},
          {"local array of records behind calling index",
           "function main: string;\nvar L: array [0..3] of TRow; i: Integer;\nbegin\n  for i := 0 to 5 do L[Pick(i)].P.X := L[i mod 4].P.X + i;\n  Result := IntToStr(L[1].P.X) + ' ' + Log;\nend;",
           "= 6 0,1,2,3,4,5,", true},
          {"index holding an element read through a calling index",
           "function main: string;\nbegin\n  Rows[1].N := 3;\n  Rows[Rows[Pick(1)].N].P.X := 8;\n  Result := IntToStr(Rows[3].P.X) + ' ' + Log;\nend;",
           "= 8 1,", true},
          {"call order across index and right side",
           "var Grid: array [0..3, 0..3] of TRow;\nfunction main: string;\nbegin\n  Rows[Pick(1) + Pick(2)].P.X := Pick(3) * Pick(4);\n  Rows[Pick(Pick(5))].N := Pick(6) + Rows[Pick(7)].N;\n"
           "  Grid[Pick(1), Pick(2)].P.X := Pick(8);\n  Grid[Pick(2), Pick(1)].P.S := IntToStr(Grid[1, 2].P.X);\n"
           "  Result := IntToStr(Rows[3].P.X) + IntToStr(Rows[1].N) + Grid[2, 1].P.S + ' ' + Log;\nend;",
           "= 020 1,2,3,4,5,1,6,7,1,2,8,2,1,", true},
          {"record field then read after given a number",
           "function main: string;\nvar r: TRow;\nbegin\n  Rows[1].P := 2;\n  r.P := 3;\n  Result := VarToStr(Rows[1].P) + VarToStr(r.P);\n  Result := Result + IntToStr(Rows[1].P.X);\nend;",
           "error 109 at 856 line 43: Error in unit 'W' on line 43 : Record, object, class or interface expected", true},
          {"conversions stored through wide indexes",
           "function main: string;\nvar a: array [0..3] of Integer; b: array [0..3] of Byte; s: array [0..3] of string; h: Int64; d: Double; i: Integer;\nbegin\n  Result := '';\n  h := 1; d := 2.0;\n"
           "  for i := 0 to 5 do\n    try\n      case i of\n        0: a[h] := 3.7;\n        1: a[d] := '12';\n        2: b[h] := 300;\n        3: s[d] := 4.5;\n        4: a[h] := 'x1';\n        5: a[d] := 1e10;\n      end;\n      Result := Result + IntToStr(a[1]) + '/' + IntToStr(a[2]) + '/' + IntToStr(b[1]) + '/' + s[2] + ';';\n"
           "    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\nend;",
           "= 4/0/0/;4/12/0/;EVariantRangeCheckError;4/12/0/4.5;1/12/0/4.5;EVariantOverflowError;", true},
          {"conversions stored through Integer indexes",
           "function main: string;\nvar a: array [0..3] of Integer; b: array [0..3] of Byte; s: array [0..3] of string; h: Integer; d: Integer; i: Integer;\nbegin\n  Result := '';\n  h := 1; d := 2;\n"
           "  for i := 0 to 5 do\n    try\n      case i of\n        0: a[h] := 3.7;\n        1: a[d] := '12';\n        2: b[h] := 300;\n        3: s[d] := 4.5;\n        4: a[h] := 'x1';\n        5: a[d] := 1e10;\n      end;\n      Result := Result + IntToStr(a[1]) + '/' + IntToStr(a[2]) + '/' + IntToStr(b[1]) + '/' + s[2] + ';';\n"
           "    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\nend;",
           "= 4/0/0/;4/12/0/;EVariantRangeCheckError;4/12/0/4.5;1/12/0/4.5;EVariantOverflowError;", true},
          {"conversions stored into fields behind calling indexes",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 0 to 3 do\n    try\n      case i of\n        0: Rows[Pick(1)].P.X := 3.7;\n        1: Rows[Pick(1)].P.X := '12';\n        2: Rows[Pick(1)].P.S := 4.5;\n        3: Rows[Pick(1)].N := 'x1';\n      end;\n      Result := Result + IntToStr(Rows[1].P.X) + '/' + Rows[1].P.S + ';';\n"
           "    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\nend;",
           "= 4/;12/;12/4.5;12/4.5;", true},
          {"a unit-qualified target behind a calling index",
           "function main: string;\nbegin\n  W.Rows[Pick(1)].P.X := 5;\n  W.Rows[Pick(2)].N := W.Rows[1].P.X + 1;\n  Result := IntToStr(Rows[1].P.X) + IntToStr(Rows[2].N) + ' ' + Log;\nend;",
           "= 56 1,2,", true},
          {"an index into an Integer field behind a calling index",
           "function main: string;\nbegin\n  try Rows[Pick(1)].P.X[2] := Pick(3); except on E: Exception do Result := E.Message; end;\n  Result := Result + ' ' + Log;\nend;",
           "= Array type required 1,3,", true},
          {"wide index raised, stored value kept, loop goes on",
           "function main: string;\nvar a: array [0..2] of Integer; h: Int64; i: Integer;\nbegin\n  a[0] := 1; a[1] := 2; a[2] := 3;\n  Result := '';\n  for i := 0 to 3 do begin\n    h := i * 1073741824;\n    h := h * 2 - 1;\n    try a[h mod 3 + (i div 3) * 2147483648] := Pick(i); except on E: Exception do Result := Result + E.ClassName + ';'; end;\n  end;\n  Result := Result + IntToStr(a[0]) + IntToStr(a[1]) + IntToStr(a[2]) + ' ' + Log;\nend;",
           "= EKxInterpreterError;EVariantRangeCheckError;213 0,1,2,3,", true},
      },
      ReviewWholeRun);
}

}  // namespace
}  // namespace kxtest
