// Loops over ordinal counters at the edges of their types, elements of
// elements and of fields read and stored, and chain stores whose owner
// changes while a loop runs: each source runs token-read and compiled with
// the same value, error, place, line, last error, stream position and
// hook and name-event traces.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Returns one text holding both the run's outcome and the interpreter's last error, so a single
// comparison of two such texts covers both. What was heard during the run goes through Lines
// instead, which is handed on untouched to ListenedOutcomeOf together with the listening mode.
String ReviewLoopsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // The last error is taken from P as the run left it, so nothing may run on P between the line
  // above and this one, or the text would pair one run's outcome with another run's error.
  Out = WithLastErrorLine(P, Out);
  return Out;
}

const char* const ReviewLoopsDecls =
    "unit R;\n"
    "type TPair = record a: array[0..2] of Integer; s: String; end;\n"
    "var Trace: String; GB: Byte;\n"
    "  GI: array[0..2] of array[0..2] of Integer;\n"
    "  GS: array[0..1] of array[0..1] of String;\n"
    "  GD: array[0..1] of array[0..1] of Double;\n"
    "  GZ: array[0..1] of array[0..1] of Boolean;\n"
    "  GV: array[0..1] of array[0..1] of Variant;\n"
    "  GR: array[0..1] of TPair;\n"
    "  Btn: TObject;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n";

}  // namespace

// Fixture of these tests. It holds no data of its own: what the tests share is registered with the
// interpreter, and the programs are made by the functions that run the cases.
class ReviewLoopsElements : public ::testing::Test {
 protected:
  // Runs before each test, so both registrations have to bear being repeated within one process.
  // The host units are needed too, since sources below make TButton and TPopupMenu objects and
  // reach through their Font and Items.
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// A loop that steps its counter first and compares afterwards would wrap at these bounds and not
// end: 255 + 1 is 0 in a Byte, 0 - 1 is 4294967295 in a Cardinal. The Byte case makes 256 passes
// up and 256 down, giving 512, and the counter stays at the last value it was given, 0. Where the
// body stores 0 into GB, the next pass still gets 255, so passes are not counted from the
// variable.
TEST_F(ReviewLoopsElements, CountersAtTheEdgesOfTheirTypes) {
  // Two nested loops over one Byte make 3 * 2 = 6 passes and leave the inner loop's last value, 2.
  // The refused bounds are told in different places: a bound of the wrong kind at the bound itself
  // (544 is the word True), a value out of the counter's range at 548, the "do" after both bounds.
  // In the case of break, continue and exit the third loop leaves the function, so 'late' is not
  // stored and Result keeps what the first two loops built.
  ExpectUnitCasesAgree(
      ReviewLoopsDecls,
      {
          {"Byte up to 255 and downto 0 end",
           "function main: String;\nvar b: Byte; n: Integer;\nbegin\n  n := 0;\n"
           "  for b := 0 to 255 do n := n + 1;\n  for b := 255 downto 0 do n := n + 1;\n"
           "  Result := IntToStr(n) + '/' + IntToStr(b);\nend;",
           "= 512/0", true},
          {"Cardinal at its top",
           "function main: String;\nvar c: Cardinal;\nbegin\n  Result := '';\n"
           "  for c := 4294967294 to 4294967295 do Result := Result + IntToStr(c) + ',';\n"
           "  for c := 1 downto 0 do Result := Result + IntToStr(c) + ',';\nend;",
           "= 4294967294,4294967295,1,0,", true},
          {"Int64 at its top and bottom",
           "function main: String;\nvar q: Int64;\nbegin\n  Result := '';\n"
           "  for q := 9223372036854775806 to 9223372036854775807 do Result := Result + IntToStr(q) + ',';\n"
           "  for q := -9223372036854775807 downto -9223372036854775807 - 1 do Result := Result + IntToStr(q) + ',';\nend;",
           "= 9223372036854775806,9223372036854775807,-9223372036854775807,-9223372036854775808,", true},
          {"ShortInt downto its bottom",
           "function main: String;\nvar s: ShortInt;\nbegin\n  Result := '';\n"
           "  for s := -127 downto -128 do Result := Result + IntToStr(s) + ',';\nend;",
           "= -127,-128,", true},
          {"Char and Boolean",
           "function main: String;\nvar ch: Char; z: Boolean;\nbegin\n  Result := '';\n"
           "  for ch := 'x' to 'z' do Result := Result + ch;\n"
           "  for z := False to True do if z then Result := Result + 'T' else Result := Result + 'F';\n"
           "  for z := True downto False do if z then Result := Result + 't' else Result := Result + 'f';\nend;",
           "= xyzFTtf", true},
          {"nested loops over the same Byte",
           "function main: String;\nvar b: Byte; n: Integer;\nbegin\n  n := 0;\n"
           "  for b := 1 to 3 do for b := 1 to 2 do n := n + 1;\n  Result := IntToStr(n) + '/' + IntToStr(b);\nend;",
           "= 6/2", true},
          {"a unit Byte counter the body writes",
           "function main: String;\nbegin\n  Result := '';\n"
           "  for GB := 254 to 255 do begin\n    Result := Result + IntToStr(GB) + ',';\n    GB := 0;\n  end;\n"
           "  Result := Result + IntToStr(GB);\nend;",
           "= 254,255,0", true},
          {"break, continue and exit at the Cardinal top",
           "function main: String;\nvar c: Cardinal;\nbegin\n  Result := '';\n"
           "  for c := 4294967293 to 4294967295 do begin\n    if c = 4294967294 then continue;\n"
           "    Result := Result + IntToStr(c) + ',';\n  end;\n"
           "  for c := 4294967295 downto 0 do begin\n    Result := Result + 'd';\n    if c = 4294967294 then break;\n  end;\n"
           "  for c := 4294967290 to 4294967295 do if c = 4294967292 then exit;\n  Result := 'late';\nend;",
           "= 4294967293,4294967295,dd", true},
          {"a Char counter past #255",
           "function main: String;\nvar ch: Char;\nbegin\n  Result := '';\n"
           "  for ch := #254 to #255 do Result := Result + IntToStr(Ord(ch)) + ',';\nend;",
           "= 254,255,", true},
          {"a Boolean bound given to an Integer counter",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 0 to True do Result := Result + 'x';\nend;",
           "error 108 at 544 line 20", true},
          {"a negative bound for a Cardinal counter",
           "function main: String;\nvar c: Cardinal;\nbegin\n  Result := '';\n  for c := -1 to 1 do Result := Result + 'x';\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (LongWord) at 548", true},
      },
      ReviewLoopsRun);
}

// Places tell when an index is checked. For GI[i][0] with i = 3 the error stands at 529, the
// second '[', so the outer index is refused before the inner one is read. For GI[0][i] with i = -1
// it stands at 534, the ":=", before the right side is worked out.
TEST_F(ReviewLoopsElements, ElementsOfElementsOfEachType) {
  // An element of a record's field is checked later: GR[0].a[i] := 1 with i = 3 fails at 539, the
  // ';' after the right side, and so does the string index 5 at 534. The Note calls show the order
  // of work through Trace: outer index 2, inner index 1, then the value 5, and the last 5 of
  // "2,1,5,5" is the element read back.
  ExpectUnitCasesAgree(
      ReviewLoopsDecls,
      {
          {"Integer, String, Double, Boolean and Variant stored and read",
           "function main: String;\nvar i: Integer;\nbegin\n  i := 1;\n  GI[i][2] := 7;\n  GI[i][2] := GI[i][2] + 1;\n"
           "  GS[1][0] := 'ab';\n  GS[1][0] := GS[1][0] + 'c';\n  GD[0][1] := 1.5;\n  GD[0][1] := GD[0][1] * 2;\n"
           "  GZ[1][1] := True;\n  GZ[1][1] := not GZ[1][1];\n  GV[0][0] := 'v';\n  GV[0][0] := GV[0][0] + 'w';\n"
           "  Result := IntToStr(GI[1][2]) + GS[1][0] + FloatToStr(GD[0][1]) + IntToStr(Ord(GZ[1][1])) + GV[0][0];\nend;",
           "= 8abc30vw" , true},
          {"an outer index out of range",
           "function main: String;\nvar i: Integer;\nbegin\n  i := 3;\n  GI[i][0] := 1;\n  Result := 'reached';\nend;",
           "error 171 at 529 line 20", true},
          {"an inner index negative",
           "function main: String;\nvar i: Integer;\nbegin\n  i := -1;\n  GI[0][i] := 1;\n  Result := 'reached';\nend;",
           "error 171 at 534 line 20", true},
          {"a String element read out of range",
           "function main: String;\nbegin\n  Result := GS[0][2];\nend;",
           "error 171 at 516 line 18", true},
          {"a Double element negative index read",
           "function main: String;\nvar i: Integer;\nbegin\n  i := -1;\n  Result := FloatToStr(GD[i][0]);\nend;",
           "error 171 at 551 line 20", true},
          {"indexes that call, in order",
           "function main: String;\nbegin\n  Trace := '';\n  GI[Note(2)][Note(1)] := Note(5);\n"
           "  Result := Trace + IntToStr(GI[2][1]);\nend;",
           "= 2,1,5,5", true},
          {"the element of a field of a record element",
           "function main: String;\nvar i: Integer;\nbegin\n  i := 2;\n  GR[1].a[i] := 4;\n  GR[1].a[i] := GR[1].a[i] * 3;\n"
           "  GR[0].s := 'hey';\n  GR[0].s[1] := 'H';\n  Result := IntToStr(GR[1].a[2]) + GR[0].s + GR[0].s[2];\nend;",
           "= 12Hey", true},
          {"the element of a field out of range",
           "function main: String;\nvar i: Integer;\nbegin\n  i := 3;\n  GR[0].a[i] := 1;\n  Result := 'reached';\nend;",
           "error 171 at 539 line 20", true},
          {"a string index past its end in a field",
           "function main: String;\nbegin\n  GR[0].s := 'ab';\n  GR[0].s[5] := 'x';\n  Result := GR[0].s;\nend;",
           "ERangeError: Range check error at 534", true},
      },
      ReviewLoopsRun);
}

// An index or a right side may call a routine that resizes the array being stored into, so a
// length or an element address taken before the call is worthless after it. Each case resizes DA
// in the middle of one assignment.
TEST_F(ReviewLoopsElements, ElementsOfDynamicArraysResizedByCalls) {
  // Shrink(2) cuts DA to one row before the outer index is checked, so index 2 is refused at 334,
  // the second '['. Shrink(5) on the right side runs after index 2 has passed, and the error comes
  // at 342, the ';', so the bounds are checked again at the store. Grow(3) makes row 3 with three
  // elements just before it is indexed, and the 7 must land in that new row.
  ExpectUnitCasesAgree(
      "unit R;\n"
            "var DA: array of array of Integer; Trace: String;\n"
      "function Shrink(n: Integer): Integer;\nbegin\n  SetLength(DA, 1);\n  Result := n;\nend;\n"
      "function Grow(n: Integer): Integer;\nbegin\n  SetLength(DA, 4);\n  SetLength(DA[3], 3);\n  Result := n;\nend;\n",
      {
          {"the outer array shrunk by the index",
           "function main: String;\nbegin\n  SetLength(DA, 3);\n  SetLength(DA[2], 2);\n  DA[Shrink(2)][0] := 5;\n"
           "  Result := IntToStr(Length(DA));\nend;",
           "error 171 at 334 line 18", true},
          {"the outer array shrunk by the right side",
           "function main: String;\nbegin\n  SetLength(DA, 3);\n  SetLength(DA[2], 2);\n  DA[2][0] := Shrink(5);\n"
           "  Result := IntToStr(Length(DA));\nend;",
           "error 171 at 342 line 18", true},
          {"the outer array grown by the index",
           "function main: String;\nbegin\n  SetLength(DA, 1);\n  SetLength(DA[0], 1);\n  DA[Grow(3)][2] := 7;\n"
           "  Result := IntToStr(DA[3][2]);\nend;",
           "= 7", true},
      },
      ReviewLoopsRun);
}

// The statement Btn.Font.Color := clRed runs more than once while Btn changes under it, so an
// owner or a Font found on one pass must not serve the next. In the first case a new button is
// made on each pass and the colour reads back as 255 three times.
TEST_F(ReviewLoopsElements, ChainStoresWhoseOwnerChanges) {
  // In the failing cases the first pass succeeds and the second stops at 593, the word Font. The
  // error tells the two states apart: 109 when Btn still refers to the freed button, 104 when Btn
  // was set to nil.
  ExpectUnitCasesAgree(
      ReviewLoopsDecls,
      {
          {"the owner replaced each pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do begin\n"
           "    Btn := TButton.Create(nil);\n    Btn.Font.Color := clRed;\n    Result := Result + IntToStr(Btn.Font.Color) + ',';\n"
           "    Btn.Free;\n  end;\nend;",
           "= 255,255,255,", true},
          {"the owner freed on the second pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  Btn := TButton.Create(nil);\n"
           "  for i := 1 to 2 do begin\n    Btn.Font.Color := clRed;\n    Result := Result + 'p';\n    Btn.Free;\n  end;\nend;",
           "error 109 at 593 line 22", true},
          {"the owner set to nil on the second pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  Btn := TButton.Create(nil);\n"
           "  for i := 1 to 2 do begin\n    Btn.Font.Color := clRed;\n    Result := Result + 'p';\n    Btn.Free;\n    Btn := nil;\n  end;\nend;",
           "error 104 at 593 line 22", true},
      },
      ReviewLoopsRun);
}

// Loops of a single pass sit on the lowest value of their type, where a step taken after the pass
// would go below it. The nested Byte loops stop at a = 255, b = 254, after three pairs, so exit
// has to leave both loops while their counters are at the top of the type.
TEST_F(ReviewLoopsElements, RecordElementsSinglePassesAndWrongBounds) {
  // The popup menu is made anew on each pass and gets a handler on passes 1 and 3 only, hence
  // "cc". A binding remembered from pass 1 would make it "ccc", and the new menu may well be made
  // where the freed one was. As with the other declarations, the four lines of text before the
  // cases fix the wanted places: 309 is the "do" after the bound too large for a Word, 293 the 5
  // given to a Char counter.
  ExpectUnitCasesAgree(
      "unit R;\n"
      "type TPair = record a: array[0..2] of Integer; s: String; end;\n"
      "var GRR: array[0..1] of array[0..1] of TPair; M: TObject; Trace: String;\n"
      "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c';\nend;\n",
      {
          {"records as elements of elements",
           "function main: String;\nvar i, j: Integer;\nbegin\n  i := 1;\n  j := 0;\n  GRR[i][j].s := 'x';\n"
           "  GRR[i][j].a[2] := 9;\n  GRR[i][j].s := GRR[i][j].s + 'y';\n"
           "  Result := GRR[1][0].s + IntToStr(GRR[1][0].a[2]);\nend;",
           "= xy9", true},
          {"one pass at the Int64 bottom and at 0 downto 0",
           "function main: String;\nvar q: Int64; b: Byte; c: Cardinal;\nbegin\n  Result := '';\n"
           "  for q := -9223372036854775807 - 1 to -9223372036854775807 - 1 do Result := Result + IntToStr(q) + ',';\n"
           "  for b := 0 downto 0 do Result := Result + IntToStr(b) + ',';\n"
           "  for c := 0 downto 0 do Result := Result + IntToStr(c) + ',';\nend;",
           "= -9223372036854775808,0,0,", true},
          {"an Int64 bound past a Word counter",
           "function main: String;\nvar w: Word;\nbegin\n  Result := '';\n  for w := 1 to 9223372036854775807 do break;\nend;",
           "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Word) at 309", true},
          {"an Integer bound for a Char counter",
           "function main: String;\nvar ch: Char;\nbegin\n  Result := '';\n  for ch := 'a' to 5 do Result := Result + ch;\nend;",
           "error 108 at 293 line 12", true},
          {"exit from nested Byte loops at 255",
           "function main: String;\nvar a, b: Byte;\nbegin\n  Result := '';\n  for a := 254 to 255 do for b := 254 to 255 do\n"
           "    begin\n      Result := Result + IntToStr(a) + '.' + IntToStr(b) + ',';\n      if (a = 255) and (b = 254) then exit;\n    end;\nend;",
           "= 254.254,254.255,255.254,", true},
          {"an event bound through a chain on an owner made anew each pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Trace := '';\n  for i := 1 to 3 do begin\n"
           "    M := TPopupMenu.Create(nil);\n    if i <> 2 then M.Items.OnClick := Clicked;\n    M.Items.Click;\n    M.Free;\n  end;\n"
           "  Result := Trace;\nend;",
           "= cc", true},
      },
      ReviewLoopsRun);
}

// nil is no number: stored into an Integer, a Boolean, an element or an
// Integer property of a host object it raises the conversion error storing
// it into a String raises, and what was stored stays.
TEST_F(ReviewLoopsElements, NilIntoNumbersIsRefused) {
  // The error stands at 532, the ';' after nil, once the right side has been read. In the second
  // case each refused store adds a letter, giving "bze"; then T shows that z is still True, and 9
  // and 5 are the values GB and GI[1][2] had before. The font size 12 is read back through the
  // host object, which shows that the refused nil did not reach it as 0.
  ExpectUnitCasesAgree(
      ReviewLoopsDecls,
      {
          {"an Integer local",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 4;\n  n := nil;\n  Result := IntToStr(n);\nend;",
           "EVariantTypeCastError: Invalid variant type conversion at 532", true},
          {"a unit Byte, a Boolean local and an Integer element keep their values",
           "function main: String;\nvar z: Boolean;\nbegin\n  GB := 9;\n  z := True;\n  GI[1][2] := 5;\n  Result := '';\n"
           "  try GB := nil; except Result := Result + 'b'; end;\n  try z := nil; except Result := Result + 'z'; end;\n"
           "  try GI[1][2] := nil; except Result := Result + 'e'; end;\n"
           "  if z then Result := Result + 'T';\n  Result := Result + IntToStr(GB) + IntToStr(GI[1][2]);\nend;",
           "= bzeT95", true},
          {"an Integer property of a host object",
           "function main: String;\nbegin\n  Btn := TButton.Create(nil);\n  Btn.Font.Size := 12;\n  Result := '';\n"
           "  try Btn.Font.Size := nil; except Result := 'raised '; end;\n"
           "  Result := Result + IntToStr(Btn.Font.Size);\n  Btn.Free;\nend;",
           "= raised 12", true},
      },
      ReviewLoopsRun);
}

}  // namespace kxtest
