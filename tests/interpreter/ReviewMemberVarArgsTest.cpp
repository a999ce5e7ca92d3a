// Members given to var parameters (fields of records Variants hold, object
// and host properties, list lines), and clause messages stored in 2-D
// elements. Each source runs token-read and compiled in every way of
// listening with the same value, error, place, line, last error, last
// value and hook traces.
#include <cstring>

#include "FormHelpers.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Points at the list the running cases share. ExpectMemberVarArgsCases sets it for the length of
// its call, and both the answer function and the runner below use it, so neither may run outside
// that call.
TStringList* MemberVarArgsHostList = nullptr;

// Supplies the script name HL. The name is matched without regard to case, the script gets the
// very list the runner clears and prints, and for any other name V is left alone and false
// returned.
bool MemberVarArgsAnswer(const String& Name, Variant& V) {
  // The comma operator does the assignment first and then yields true as the return value.
  if (SameText(Name, "HL")) return V = O2V(MemberVarArgsHostList), true;
  return false;
}

// Runs one source in one way of listening and flattens everything observable into one text, so
// that two ways of running agree only if their texts match: outcome, last error with its line,
// hook lines, the program's last value and the host list.
String MemberVarArgsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  // One list serves all the runs of a call. Without clearing it, lines stored by an earlier run
  // would show up in the text of the next.
  MemberVarArgsHostList->Clear();
  // Built before the try block, so the handler below covers only the rendering of the last value.
  String Out = WithLastErrorLine(P, AnsweredOutcomeOf(P, Source, Listen, Lines, MemberVarArgsAnswer));
  try {
    // The sum is a new string and leaves Out as it was, so the handler can still start from it if
    // VarToStr raises.
    return Out + " value " + VarToStr(P.Value()) + " host " + MemberVarArgsHostList->CommaText();
  } catch (Exception&) {
    // For a value that cannot be turned into text the type number stands in, which still lets two
    // runs be compared; the host list is then left out.
    return Out + " value of type " + IntToStr(P.Value().Data().VType);
  }
}

// Note notes its argument (a digit) in Trace and gives it back.
const char* const MemberVarArgsDecls =
    "unit M;\n"
    "type TP = record X, Y: Integer; S: string; end;\n"
    "type TB = record P: TP; W: Variant; end;\n"
    "var Trace: Integer; Bs: array [0..2] of TB; GV: Variant; DB: array of TB;\n"
    "procedure Replace(var n: Integer);\nvar R: TP;\nbegin\n  n := n + 1;\n  R.X := 40;\n  GV := R;\n  n := n + 2;\nend;\n"
    "procedure Drop(var n: Integer);\nbegin\n  n := n + 1;\n  GV := 'gone';\n  n := n + 2;\nend;\n"
    "procedure Grow(var n: Integer);\nbegin\n  n := n + 1;\n  SetLength(DB, 500);\n  n := n + 2;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace * 10 + n;\n  Result := n;\nend;\n"
    "procedure Shift(var c: Integer; d: Integer);\nbegin\n  c := c + d;\nend;\n"
    "procedure Two(var a, b: Integer);\nbegin\n  a := a + 1;\n  b := b * 10;\nend;\n"
    "procedure Mid(a: Integer; var n: Integer; b: Integer);\nbegin\n  n := n + a + b;\nend;\n"
    "procedure Boom(var n: Integer);\nbegin\n  n := 9;\n  raise Exception.Create('boom');\nend;\n"
    "procedure Deep(var n: Integer);\nbegin\n  if n > 0 then begin\n    n := n - 1;\n    Deep(n);\n  end;\nend;\n"
    "function Next(var n: Integer): Integer;\nbegin\n  n := n + 1;\n  Result := n * 100;\nend;\n"
    "procedure Txt(var s: string);\nbegin\n  s := s + '!';\nend;\n";

// Lends a list on its own stack to the runs and takes the pointer back before that list is
// destroyed. The cases must therefore finish inside ExpectUnitCasesAgree, which gets the shared
// declarations to go with each case's main.
void ExpectMemberVarArgsCases(std::initializer_list<TBothWaysCase> Cases) {
  TStringList HostList;
  MemberVarArgsHostList = &HostList;
  ExpectUnitCasesAgree(MemberVarArgsDecls, Cases, MemberVarArgsRun);
  MemberVarArgsHostList = nullptr;
}

}  // namespace

class ReviewMemberVarArgs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Done before each test, as the sources need the test bindings in place.
    RegisterTestBindings();
    // The adapter is global to the process, so a static initializer registers the classes once,
    // however many tests use the fixture. The bool exists only to give the lambda something to
    // initialize.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// The parameter must reach the field itself and not a copy. Two(V.X, V.X) shows it: X goes from 2
// to 3 through a, then b multiplies that same 3 and gives 30, where separate copies would give 3
// or 20. The record a Variant was filled from stays apart: Shift adds 1, 2 and 3 to the 1 in V and
// reaches 7, while B.P.X remains 1.
TEST_F(ReviewMemberVarArgs, FieldsOfRecordsInVariants) {
  // Several routines replace what the parameter leads through while they run. Replace raises X to
  // 2, puts a record with X = 40 into GV, and its last n := n + 2 lands in the new record, giving
  // 42. Grow moves on from 1 to 2, resizes the array to 500 and still ends at 4 in element 0.
  // After Drop the Variant holds a text, and that text must survive the later assignment to n.
  ExpectMemberVarArgsCases({
      {"a field of a record inside the record a Variant holds",
       "function main: string;\nvar V: Variant; B: TB; i: Integer;\nbegin\n  B.P.X := 1;\n  V := B;\n"
       "  for i := 1 to 3 do Shift(V.P.X, i);\n  Result := IntToStr(V.P.X) + ' ' + IntToStr(B.P.X);\nend;",
       "= 7 1", true},
      {"the same field given twice",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  R.X := 2;\n  V := R;\n  Two(V.X, V.X);\n"
       "  Result := IntToStr(V.X);\nend;",
       "= 30", true},
      {"the element a loop picks, its Variant's field",
       "function main: string;\nvar R: TP; i: Integer;\nbegin\n  for i := 0 to 2 do begin\n    R.X := i;\n    Bs[i].W := R;\n  end;\n"
       "  for i := 0 to 2 do Shift(Bs[i].W.X, 10 * i);\n"
       "  Result := IntToStr(Bs[0].W.X) + ' ' + IntToStr(Bs[1].W.X) + ' ' + IntToStr(Bs[2].W.X);\nend;",
       "= 0 11 22", true},
      {"a value parameter each side, calls in order",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  Trace := 0;\n  R.Y := 5;\n  V := R;\n"
       "  Mid(Note(1), V.Y, Note(2));\n  Result := IntToStr(V.Y) + ' ' + IntToStr(Trace);\nend;",
       "= 8 12", true},
      {"the routine raising after it assigned, caught",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  R.X := 1;\n  V := R;\n"
       "  try\n    Boom(V.X);\n  except\n    on E: Exception do Result := E.Message + ' ';\n  end;\n"
       "  Result := Result + IntToStr(V.X);\nend;",
       "= boom ", true},
      {"recursion handing the field on",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  R.X := 50;\n  V := R;\n  Deep(V.X);\n"
       "  Result := IntToStr(V.X);\nend;",
       "= 0", true},
      {"a function with a var parameter inside an expression",
       "function main: string;\nvar V: Variant; R: TP; k: Integer;\nbegin\n  R.X := 1;\n  V := R;\n"
       "  k := Next(V.X) + V.X;\n  Result := IntToStr(k) + ' ' + IntToStr(V.X);\nend;",
       "= 202 2", true},
      {"UTF-8 text edited in place, the record copied from untouched",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  R.S := 'a\xc3\xb1" "and\xc3\xba';\n  V := R;\n"
       "  Delete(V.S, 1, 1);\n  Insert('\xc3\xa9', V.S, 3);\n  Txt(V.S);\n  Result := V.S + ' ' + R.S;\nend;",
       "= \xc3\xb1\xc3\xa9" "and\xc3\xba! a\xc3\xb1" "and\xc3\xba", true},
      {"the Variant given a new record by the routine",
       "function main: string;\nvar R: TP;\nbegin\n  R.X := 1;\n  GV := R;\n  Replace(GV.X);\n  Result := IntToStr(GV.X);\nend;",
       "= 42", true},
      {"the Variant given a text by the routine",
       "function main: string;\nvar R: TP;\nbegin\n  R.X := 1;\n  GV := R;\n  try\n    Drop(GV.X);\n  except\n    Result := 'caught ';\n  end;\n"
       "  Result := Result + VarToStr(GV);\nend;",
       "= gone", true},
      {"the array holding the Variant grown by the routine",
       "function main: string;\nvar R: TP;\nbegin\n  SetLength(DB, 1);\n  R.X := 1;\n  DB[0].W := R;\n  Grow(DB[0].W.X);\n"
       "  Result := IntToStr(DB[0].W.X) + ' ' + IntToStr(Length(DB));\nend;",
       "= 4 500", true},
      {"a Variant holding no record",
       "function main: Integer;\nvar V: Variant;\nbegin\n  V := 5;\n  Result := 1;\n  Shift(V.X, 1);\nend;", "error", false},
      {"a Variant holding nothing, caught",
       "function main: string;\nvar V: Variant;\nbegin\n  try\n    Shift(V.X, 1);\n  except\n    Result := 'caught';\n  end;\nend;",
       "= caught", false},
      {"a text field for an Integer parameter",
       "function main: string;\nvar V: Variant; R: TP;\nbegin\n  R.S := '4';\n  V := R;\n"
       "  try\n    Shift(V.S, 1);\n  except\n    Result := 'refused ';\n  end;\n  Result := Result + V.S;\nend;",
       "= 5", false},
  });
}

// A var parameter needs a place to write to, and these properties are not accepted as one, whether
// reached through an object variable or a Variant. The refusal can be caught by the script and
// must leave the list unchanged.
TEST_F(ReviewMemberVarArgs, PropertiesRefused) {
  // Declared ahead of main in the three sources that use it, since the shared declarations have no
  // such routine.
  const char* const Bump = "procedure Bump(var n: Integer);\nbegin\n  n := n + 1;\nend;\n";
  // The joined sources are named locals because the cases take their c_str() pointers, which must
  // stay valid until the call below returns. Here Note(1) makes Trace 1 and Note(2) makes it 12
  // before the refusal, so both neighbouring arguments are evaluated although the call never
  // changes Count.
  const std::string Ordered = std::string(Bump) +
      "function main: string;\nvar L: TStringList;\nbegin\n  Trace := 0;\n  L := TStringList.Create;\n"
      "  try\n    Mid(Note(1), L.Count, Note(2));\n  except\n    Result := 'refused ';\n  end;\n"
      "  Result := Result + IntToStr(Trace) + ' ' + IntToStr(L.Count);\n  L.Free;\nend;";
  // The same statement is refused on each of four passes, so n ends at 4 and Count at 0. A refusal
  // that only worked the first time would give a smaller n.
  const std::string Repeated = std::string(Bump) +
      "function main: string;\nvar L: TStringList; i, n: Integer;\nbegin\n  L := TStringList.Create;\n  n := 0;\n"
      "  for i := 1 to 4 do\n    try\n      Bump(L.Count);\n    except\n      on E: Exception do n := n + 1;\n    end;\n"
      "  Result := IntToStr(n) + ' ' + IntToStr(L.Count);\n  L.Free;\nend;";
  // The list is held by a Variant here, so the type of V does not tell that Count is a property.
  const std::string Held = std::string(Bump) +
      "function main: string;\nvar L: TStringList; V: Variant;\nbegin\n  L := TStringList.Create;\n  V := L;\n"
      "  try\n    Bump(V.Count);\n  except\n    Result := 'refused';\n  end;\n  L.Free;\nend;";
  // Inc has no try around it, so its refusal ends the run as an error. The last case is the
  // counterpart: Shift takes Count as its value parameter d, and 1 plus a Count of 1 gives 2.
  ExpectMemberVarArgsCases({
      {"calls before the property run, in order, then the refusal", Ordered.c_str(), "= refused 12 0", true},
      {"the same refused statement in a loop", Repeated.c_str(), "= 4 0", true},
      {"a Variant holding the list", Held.c_str(), "= refused", false},
      {"a library routine given a property",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  Result := 1;\n  Inc(L.Count);\nend;",
       "error", true},
      {"a list line by its property name",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('abc');\n"
       "  try\n    Txt(L.Strings[0]);\n  except\n    Result := 'refused ';\n  end;\n  Result := Result + L[0];\n  L.Free;\nend;",
       "= refused abc", true},
      {"a property given to a value parameter works",
       "function main: string;\nvar L: TStringList; n: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  n := 1;\n"
       "  Shift(n, L.Count);\n  Result := IntToStr(n);\n  L.Free;\nend;",
       "= 2", true},
  });
}

// Storing E.Message from an on clause has to evaluate both indexes once, left to right: Note(1)
// and Note(2) leave Trace at 12, while a second evaluation would leave 1212. The text is converted
// to the element type, so '7' becomes 7 in a Double. If conversion fails, the new error leaves the
// clause for the outer try and the element keeps its old value, 3 in the refused case.
TEST_F(ReviewMemberVarArgs, ClauseMessagesInTwoDimensionalElements) {
  // The number 99999999999 is past the 2147483647 an Integer can hold, so m[0, 0] stays 1. In the
  // Unicode case the indexes i and 1 - i fill [0, 1] and [1, 0]. Its expected literal is split
  // after each \xa9 because a C++ hex escape would otherwise take the following digit as part of
  // itself.
  ExpectMemberVarArgsCases({
      {"indexes with calls, a text converted to a number",
       "function main: string;\nvar m: array[1..2, 1..2] of Double;\nbegin\n  Trace := 0;\n"
       "  try\n    raise Exception.Create('7');\n  except\n    on E: Exception do m[Note(1), Note(2)] := E.Message;\n  end;\n"
       "  Result := FloatToStr(m[1, 2]) + ' ' + IntToStr(Trace);\nend;",
       "= 7 12", true},
      {"indexes with calls, a text refused",
       "function main: string;\nvar m: array[1..2, 1..2] of Integer;\nbegin\n  Trace := 0;\n  m[1, 2] := 3;\n"
       "  try\n    try\n      raise Exception.Create('no');\n    except\n      on E: Exception do m[Note(1), Note(2)] := E.Message;\n"
       "    end;\n  except\n    Result := 'refused ';\n  end;\n  Result := Result + IntToStr(m[1, 2]) + ' ' + IntToStr(Trace);\nend;",
       "= refused 3 12", true},
      {"Unicode texts",
       "function main: string;\nvar m: array[0..1, 0..1] of string; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do\n    try\n      raise Exception.Create('\xc3\xa9' + IntToStr(i));\n"
       "    except\n      on E: Exception do m[i, 1 - i] := E.Message;\n    end;\n  Result := m[0, 1] + m[1, 0];\nend;",
       "= \xc3\xa9" "0\xc3\xa9" "1", true},
      {"Variants",
       "function main: string;\nvar m: array[0..1, 0..1] of Variant;\nbegin\n"
       "  try\n    raise EConvertError.Create('v');\n  except\n    on E: EConvertError do m[1, 1] := E.Message;\n  end;\n"
       "  Result := m[1, 1];\nend;",
       "= v", true},
      {"a number past the element's range",
       "function main: string;\nvar m: array[0..1, 0..1] of Integer;\nbegin\n  m[0, 0] := 1;\n"
       "  try\n    try\n      raise Exception.Create('99999999999');\n    except\n      on E: Exception do m[0, 0] := E.Message;\n"
       "    end;\n  except\n    Result := 'refused ';\n  end;\n  Result := Result + IntToStr(m[0, 0]);\nend;",
       "= refused 1", true},
      {"Booleans",
       "function main: string;\nvar m: array[0..1, 0..1] of Boolean;\nbegin\n"
       "  try\n    raise Exception.Create('True');\n  except\n    on E: Exception do m[0, 1] := E.Message;\n  end;\n"
       "  if m[0, 1] then Result := 'yes' else Result := 'no';\nend;",
       "= yes", true},
      {"an index outside, caught outside",
       "function main: string;\nvar m: array[0..1, 0..1] of string; i: Integer;\nbegin\n  i := 2;\n"
       "  try\n    try\n      raise Exception.Create('x');\n    except\n      on E: Exception do m[i, 0] := E.Message;\n"
       "    end;\n  except\n    Result := 'outside';\n  end;\nend;",
       "= outside", true},
  });
}

// Delete(HL[0], ..) on a host list's line is refused (191) as the token
// reader refuses it, but the statement is still handed to the token reader
// (TCallAssign), where Delete(L[0], ..) on a local list compiles.
TEST_F(ReviewMemberVarArgs, DISABLED_HostListLineCompiled) {
  // Setting Text gives the list the line that HL[0] names. GoogleTest skips a test with the
  // DISABLED_ prefix unless told to run disabled ones.
  ExpectMemberVarArgsCases({
      {"a host list's line",
       "function main: Integer;\nbegin\n  HL.Text := 'xy';\n  Result := 1;\n  Delete(HL[0], 1, 1);\nend;",
       "error 191", true},
  });
}

}  // namespace kxtest

namespace kxtest {
namespace {

// Locals named like the form's component Edit1: assigning stores the
// local, reading gives the component.
const char* const LocalLikeComponentPas = R"(unit LcForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TLcForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function Converted: string;
    function Refused: string;
    function PastByte: string;
    function ReadsComponent: string;
    function InClause: string;
    function ManyTimes: string;
    function Counter: string;
  end;
implementation
function TLcForm.Converted: string;
var Edit1: Integer;
begin
  FLog := 'c';
  Edit1 := '12';
  Result := FLog + Edit1.Text;
end;
function TLcForm.Refused: string;
var Edit1: Integer;
begin
  FLog := 'r';
  try
    Edit1 := 'abc';
  except
    FLog := FLog + 'x';
  end;
  Result := FLog;
end;
function TLcForm.PastByte: string;
var Edit1: Byte;
begin
  FLog := 'b';
  Edit1 := 300;
  Result := FLog;
end;
function TLcForm.ReadsComponent: string;
var Edit1: string;
begin
  Edit1 := 'loc';
  Result := Edit1.Text + ' ' + Edit1.ClassName;
end;
function TLcForm.InClause: string;
var Edit1: string;
begin
  try
    raise Exception.Create('m');
  except
    on E: Exception do Edit1 := E.Message;
  end;
  Result := Edit1.Text;
end;
function TLcForm.ManyTimes: string;
var Edit1: string; I: Integer;
begin
  FLog := '';
  for I := 1 to 50 do
  begin
    Edit1 := IntToStr(I);
    FLog := FLog + Edit1.Text[1];
  end;
  Result := IntToStr(Length(FLog));
end;
function TLcForm.Counter: string;
var Edit1, N: Integer;
begin
  N := 0;
  for Edit1 := 1 to 3 do N := N + 1;
  Result := IntToStr(N);
end;
end.
)";

// Runs one method of the form in the given program and returns its outcome as text. The token-read
// and the compiled programs both come through here, so they work from the same unit.
String LocalLikeComponentCall(TKxInterpreterFm& P, const char* Method) {
  // Static, so the unit and its form are made at the first call and shared by all later ones.
  static const TFormUnitFolder Made("lcform", "LcForm", LocalLikeComponentPas, EditFormDfm("LcForm"));
  return FormMethodOutcome(P, Made.Unit, "LcForm", Method);
}

}  // namespace

// Want is only the beginning of the expected outcome, so a case may leave out the trailing
// last-error and log parts. It must not be null, as its length is taken with strlen.
struct TLocalLikeComponentCase {
  const char *Method, *Want;
};

// Each method run token-read and compiled, twice, with the same outcome; the
// second compiled run reads no statement by tokens.
void ExpectLocalLikeComponentCases(std::initializer_list<TLocalLikeComponentCase> Cases) {
  // Each case gets new program objects, so nothing compiled or stored for one method carries over
  // to the next.
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    // The whole token-read outcome becomes the reference for both compiled runs, although only its
    // start is checked against the case.
    const String Want = LocalLikeComponentCall(Read, C.Method);
    // An outcome shorter than C.Want comes back whole from substr and so fails the comparison.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    // Made outside the loop so that the second run can use what the first one compiled.
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      // The counter keeps a running total, so the statements of one run are the difference from
      // this reading.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(LocalLikeComponentCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      // Only the second run has to stay at zero, since the first may still read tokens. The kinds
      // of statement read are printed to show which one fell back.
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

// Proves that the store and the read go to different places. Converted puts '12' into the Integer
// local, yet Edit1.Text still gives the component's e1, so 'c' becomes 'ce1'.
TEST(ReviewMemberVarArgsForm, LocalsNamedLikeComponents) {
  // ManyTimes adds the first character of Edit1.Text on each of 50 passes. The log of 50 letters e
  // shows that the component was read each time; the local would have given digits.
  ExpectLocalLikeComponentCases({
      {"Converted", "= ce1 | last -1"},
      {"ReadsComponent", "= e1 TEdit"},
      {"InClause", "= e1"},
      {"ManyTimes", "= 50 | last -1 at -1  | log eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee"},
  });
}

// The same outcome both ways, but a store the local's type refuses (a text
// that is no number, a number past Byte) is given up to the token reader
// (TTypedAssign), and a for loop counting in the local falls back whole (TFor).
TEST(ReviewMemberVarArgsForm, DISABLED_LocalsNamedLikeComponentsRefusedOrCountingCompiled) {
  // In Refused 'abc' is no Integer, so the except part turns 'r' into 'rx'. In PastByte 300 is
  // over the Byte limit of 255 and nothing catches the error, so the outcome starts with its class
  // name. Counter runs its loop for 1, 2 and 3 and gives 3.
  ExpectLocalLikeComponentCases({
      {"Refused", "= rx | last -1"},
      {"PastByte", "EVariantRangeCheckError"},
      {"Counter", "= 3 | last -1"},
  });
}

}  // namespace kxtest
