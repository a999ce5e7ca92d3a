// Member statements on form fields, unit-level names and array elements,
// indexed members given round brackets as targets, and refused text on the
// right of an assignment, driven as a script author meets them: both
// engines give the same outcome, error place, last error and statement
// trace, and compiled bodies read nothing by tokens.
#include <cstring>

#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

void MsRegisterOnce() {
  static const bool Registered = [] {
    RegisterTestBindings();
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
}

String MsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  return ListenedOutcomeAndLastError(P, Source, Listen, Lines);
}

// ExpectUnitCasesAgree with this file's way of running.
void MsUnitCases(const char* Decls, std::initializer_list<TBothWaysCase> Cases) {
  ExpectUnitCasesAgree(Decls, Cases, MsRun);
}

const char* const MsUnitDecls =
    "unit M;\ntype TR = record X: Integer; S: string; end;\n  TSL = array of TStringList;\n"
    "var n: Integer; G: TStringList;\n"
    "function Bump: Integer;\nbegin\n  n := n + 1;\n  Result := n;\nend;\n"
    "function Shrink(var A: TSL): Integer;\nbegin\n  A[0].Free;\n  SetLength(A, 0);\n  Result := 0;\nend;\n"
    "function B(X: Boolean): string;\nbegin\n  if X then Result := '1' else Result := '0';\nend;\n";

// Elements of local arrays used as objects: freed twice, their array
// resized or their object freed by a call inside the statement, records'
// fields read as statements, members called in loops.
TEST(ReviewMemberStatements, ArrayElementsAsObjects) {
  MsRegisterOnce();
  MsUnitCases(
      MsUnitDecls,
      {
          {"an element freed twice",
           "function main: string;\nvar X: array [1..2] of TStringList;\nbegin\n  X[1] := TStringList.Create;\n"
           "  Result := 'x';\n  X[1].Free;\n  X[1].Free;\nend;",
           "error", true},
          {"an element freed twice, caught, then used",
           "function main: string;\nvar X: array [1..2] of TStringList;\nbegin\n  X[1] := TStringList.Create;\n"
           "  X[1].Free;\n  try\n    X[1].Add('a');\n  except\n    on E: Exception do Result := 'caught';\n  end;\nend;",
           "= caught", true},
          {"the array emptied by the index's call",
           "function main: string;\nvar X: TSL;\nbegin\n  SetLength(X, 1);\n  X[0] := TStringList.Create;\n"
           "  Result := 'x';\n  X[Shrink(X)].Add('a');\nend;",
           "error", true},
          {"the element's object freed by an argument's call",
           "function main: string;\nvar X: TSL;\nbegin\n  SetLength(X, 1);\n  X[0] := TStringList.Create;\n"
           "  Result := 'x';\n  X[0].Add(IntToStr(Shrink(X)));\nend;",
           "error", true},
          {"a unit-level list freed by an argument's call",
           "function DropG: string;\nbegin\n  G.Free;\n  Result := 'd';\nend;\n"
           "function main: string;\nbegin\n  G := TStringList.Create;\n  Result := 'x';\n  G.Add(DropG);\nend;",
           "error 112", true},
          {"a local list freed by an argument's call",
           "function DropL(L: TStringList): string;\nbegin\n  L.Free;\n  Result := 'd';\nend;\n"
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  Result := 'x';\n"
           "  L.Add(DropL(L));\nend;",
           "error 112", true},
          {"records' fields read as statements",
           "function main: string;\nvar R: array [1..2] of TR; i: Integer;\nbegin\n  i := 2;\n  R[1].X := 3;\n"
           "  R[i].S := 'ä€';\n  R[1].X;\n  R[i].S;\n  Result := IntToStr(R[1].X) + R[2].S;\nend;",
           "= 3ä€", true},
          {"a record element's field past the end, as a statement",
           "function main: string;\nvar R: array [1..2] of TR; i: Integer;\nbegin\n  i := 3;\n  Result := 'x';\n"
           "  R[i].X;\nend;",
           "error", true},
          {"members of elements called in a loop, the last one past the end",
           "function main: string;\nvar X: array [1..2] of TStringList; i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 2 do X[i] := TStringList.Create;\n  try\n    for i := 1 to 3 do X[i].Add('𝄞' + IntToStr(i));\n"
           "  except\n    on E: Exception do Result := 'stop ' + IntToStr(i) + ' ';\n  end;\n"
           "  Result := Result + X[1].Strings[0] + X[2].Strings[0];\n  X[1].Free;\n  X[2].Free;\nend;",
           "= stop 3 𝄞1𝄞2", true},
          {"an element's member given the index of a call, made once",
           "function main: string;\nvar X: array [1..3] of TStringList; i: Integer;\nbegin\n  n := 0;\n"
           "  for i := 1 to 3 do X[i] := TStringList.Create;\n  X[Bump].Add('a');\n  X[Bump].Add('b');\n"
           "  Result := IntToStr(n) + IntToStr(X[1].Count) + IntToStr(X[2].Count) + IntToStr(X[3].Count);\n"
           "  for i := 1 to 3 do X[i].Free;\nend;",
           "= 2110", true},
      });
}

// A member given its index in round brackets as a target: argument counts
// it does not take, indexes it refuses, members that cannot be stored, and
// the order the index and the value are read in.
TEST(ReviewMemberStatements, RoundBracketTargets) {
  MsRegisterOnce();
  const char* const Open =
      "function main: string;\nvar H: THeader; L: TStringList;\nbegin\n  H := THeader.Create(nil);\n"
      "  L := TStringList.Create;\n  H.Sections.Add('a');\n  H.Sections.Add('b');\n  L.Add('q');\n  Result := 'x';\n"
      "  try\n    ";
  const char* const Close = "\n  finally\n    H.Free;\n    L.Free;\n  end;\nend;";
  const struct {
    const char *Name, *Stmt, *Want;
    bool Compiled = true;
  } Cases[] = {
      {"two arguments", "H.SectionWidth(0, 1) := 5;", "error"},
      {"no arguments in brackets", "H.SectionWidth() := 5;", "error"},
      {"no brackets", "H.SectionWidth := 5;", "error"},
      {"a negative index", "H.SectionWidth(-1) := 5;", "E"},
      {"text for the index", "H.SectionWidth('a') := 5;", "E"},
      {"text for the value", "H.SectionWidth(0) := 'wide';", "E"},
      {"an indexed property in round brackets", "L.Strings(0) := 'y'; Result := L.Strings[0];", ""},
      {"a read-only member", "L.Count(0) := 1;", "error"},
      // Refused with 104 naming the event; with the set listener on, the
      // listener's own VarToStr of nil raises first.
      {"an event", "L.OnChange(0) := nil;\n    Result := 'after';", ""},
      {"a method", "L.Add(0) := 'z';", "error"},
      {"index and value each from a call",
       "n := 0;\n    H.SectionWidth(Bump - 1) := Bump * 10;\n    Result := IntToStr(H.SectionWidth(0)) + ' ' + "
       "IntToStr(n);",
       "= "},
      {"refused text in the index", "H.SectionWidth(0 + ) := 5;", "error"},
  };
  std::vector<String> Sources;
  for (const auto& C : Cases) Sources.push_back(String(Open) + C.Stmt + Close);
  for (size_t I = 0; I < Sources.size(); ++I) {
    const String Source = String(MsUnitDecls) + Sources[I] + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Cases[I].Name, Source, {ltNothing, ltStatements, ltAll},
                                               Cases[I].Want, false, MsRun);
    if (Cases[I].Compiled) EXPECT_EQ(SecondRunTokenReads(Source, MsRun), 0u) << Cases[I].Name << "\n" << KxTokenReadKinds();
  }
}

// Refused text on the right of an assignment: what stands before it is
// read once, the error is raised at the same place also after text
// outside ASCII, in loops caught many times, with the hook.
TEST(ReviewMemberStatements, RefusedRightSides) {
  MsRegisterOnce();
  MsUnitCases(
      MsUnitDecls,
      {
          {"an operand after a call",
           "function main: string;\nvar i: Integer;\nbegin\n  n := 0;\n  try\n    i := Bump Bump;\n"
           "  except\n    on E: Exception do Result := IntToStr(n) + ' ' + E.Message;\n  end;\nend;",
           "= 1 ", true},
          {"after text outside ASCII",
           "function main: string;\nvar s: string;\nbegin\n  s := 'äö€𝄞';\n  s := s + 'ü' + * 2;\n  Result := s;\nend;",
           "error 103", true},
          {"caught a hundred times in a loop",
           "function main: string;\nvar k, x: Integer;\nbegin\n  n := 0;\n  for k := 1 to 100 do\n"
           "    try\n      x := (Bump + );\n    except\n      x := -1;\n    end;\n  Result := IntToStr(n) + ' ' + IntToStr(x);\nend;",
           "= 100 -1", true},
          {"an operand after a member value",
           "function main: string;\nvar L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n"
           "  L.Add('a');\n  try\n    s := L.Strings[0] L.Strings[0];\n  finally\n    L.Free;\n  end;\nend;",
           "error 110", true},
          {"nothing after an operator at the end",
           "function main: Integer;\nbegin\n  n := 0;\n  Result := Bump + ;\nend;",
           "error", true},
          {"a member called as a statement after refused text was caught",
           "function main: string;\nvar L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n"
           "  try\n    i := 1 + * 2;\n  except\n    L.Add('after');\n  end;\n  L.Strings[0];\n  Result := L.Strings[0];\n"
           "  L.Free;\nend;",
           "= after", true},
          {"in a routine called from an argument",
           "function Bad: Integer;\nbegin\n  Result := 1 + * 2;\nend;\n"
           "function main: string;\nbegin\n  n := 0;\n  try\n    Result := IntToStr(Bump) + IntToStr(Bad);\n"
           "  except\n    on E: Exception do Result := IntToStr(n) + E.Message;\n  end;\nend;",
           "= 1", true},
      });
}

// nil and Null beside operators inside arguments, and the OLE makers as
// statements.
TEST(ReviewMemberStatements, NilNullAndOleMakers) {
  MsRegisterOnce();
  MsUnitCases(
      MsUnitDecls,
      {
          {"nil on both sides and negated",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := nil;\n"
           "  Result := B(nil = nil) + B(not (L = nil)) + IntToStr(Ord(nil = L)) + VarToStr(Null + 1) + '|' + "
           "VarToStr(1 + Null) + '|' + B(VarIsNull(Null * 2));\nend;",
           "= 101||", true},
          {"an OLE maker as a statement",
           "function main: string;\nbegin\n  Result := 'x';\n  CreateOleObject('Excel.Application');\nend;",
           "error", true},
      });
}

// Each body (a function main: string) after MsUnitDecls: the second
// compiled run reads nothing by tokens.
void MsExpectBodiesCompile(std::initializer_list<std::pair<const char*, const char*>> Bodies) {
  for (const auto& [Name, Body] : Bodies) {
    const String Source = String(MsUnitDecls) + Body + "\nend.";
    EXPECT_EQ(SecondRunTokenReads(Source, MsRun), 0u) << Name << "\n" << KxTokenReadKinds();
  }
}

// Statements read whole or refused where they stand compile: an element's
// member whose index is a call, a unit-level array's element member in its
// own unit, round-bracket targets with no argument, with an event, with a
// call in the index or refused text there, and an operand right after a
// call or a member value on the right of an assignment.
TEST(ReviewMemberStatements, StatementsReadWholeCompile) {
  MsRegisterOnce();
  MsExpectBodiesCompile({
      {"element index is a call",
       "function main: string;\nvar X: array [1..2] of TStringList;\nbegin\n  n := 0;\n  X[1] := TStringList.Create;\n"
       "  X[Bump].Add('a');\n  X[1].Free;\nend;"},
      {"unit-level array element in its own unit",
       "var GX: array [1..2] of TStringList;\nfunction main: string;\nbegin\n  GX[1] := TStringList.Create;\n"
       "  GX[1].Add('a');\n  GX[1].Free;\nend;"},
      {"round brackets, no argument",
       "function main: string;\nvar H: THeader;\nbegin\n  H := THeader.Create(nil);\n  try\n"
       "    H.SectionWidth() := 5;\n  finally\n    H.Free;\n  end;\nend;"},
      {"round brackets, an event",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  try\n"
       "    L.OnChange(0) := nil;\n  finally\n    L.Free;\n  end;\nend;"},
      {"round brackets, a call in the index",
       "function main: string;\nvar H: THeader;\nbegin\n  H := THeader.Create(nil);\n  H.Sections.Add('a');\n"
       "  n := 0;\n  H.SectionWidth(Bump - 1) := 5;\n  H.Free;\nend;"},
      {"round brackets, refused text in the index",
       "function main: string;\nvar H: THeader;\nbegin\n  H := THeader.Create(nil);\n  try\n"
       "    H.SectionWidth(0 + ) := 5;\n  finally\n    H.Free;\n  end;\nend;"},
      {"an operand after a call",
       "function main: string;\nvar i: Integer;\nbegin\n  i := Bump Bump;\nend;"},
      {"an operand after a member value",
       "function main: string;\nvar s: string;\nbegin\n  G := TStringList.Create;\n  G.Add('a');\n"
       "  try\n    s := G.Strings[0] G.Strings[0];\n  finally\n    G.Free;\n  end;\nend;"},
  });
}

const char* const MsUsedUnit =
    "unit U;\ntype TR = record X: Integer; end;\nvar GR: TR; GL: TStringList; GA: array [1..2] of TR;\n"
    "  GO: array [1..2] of TStringList;\n"
    "procedure Fill;\nbegin\n  GR.X := 4;\n  GL := TStringList.Create;\n  GL.Add('€');\n  GA[2].X := 7;\n"
    "  GO[1] := TStringList.Create;\nend;\nprocedure Done;\nvar L: TStringList;\nbegin\n  GL.Free;\n  L := GO[1];\n  L.Free;\nend;\nend.";

// Source run token-read and twice compiled with unit U (MsUsedUnit): the
// same outcome and last error, starting with Result; with Compiled, the
// second compiled run reads nothing by tokens.
void MsExpectUsedUnitAgrees(const String& Result, const String& Source, bool Compiled) {
  TUnitsProgram Read({{"U", MsUsedUnit}}), P({{"U", MsUsedUnit}});
  KxSetTokenReading(Read, true);
  Read.SetSource(Source);
  P.SetSource(Source);
  for (int Run = 1; Run <= 2; ++Run) {
    const String Want = WithLastErrorLine(Read, PlacedOutcomeOf(Read));
    EXPECT_EQ(Want.substr(0, Result.size()), Result) << Want;
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(WithLastErrorLine(P, PlacedOutcomeOf(P)), Want) << Source << "\nrun " << Run;
    if (Compiled && Run == 2) {
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
    }
  }
}

// Member statements on elements of a used unit's arrays (a record's field,
// a list's method).
const char* const MsUsedUnitElementStatements[] = {"GA[2].X;", "GO[1].Add('a');", "GO[1].Clear;", "GL[0];"};

// Unit-level names of a used unit: member statements on its record, its
// list, its arrays' elements, in the main block and in a routine, after the
// objects were freed.
TEST(ReviewMemberStatements, UsedUnitNames) {
  MsRegisterOnce();
  const struct {
    const char *Result, *Source;
    bool Compiled;
  } Cases[] = {
      {"= 4€", "program P;\nuses U;\nvar Result: string;\nbegin\n  Fill;\n  GR.X;\n  U.GR.X;\n  GL.Strings[0];\n"
               "  Result := IntToStr(GR.X) + GL[0];\n  Done;\n  Result := Result;\nend.",
       true},
      {"= 4€7 1", "program P;\nuses U;\nvar Result: string;\nbegin\n  Fill;\n  GR.X;\n  U.GR.X;\n  GL.Strings[0];\n"
                  "  GA[2].X;\n  GO[1].Add('a');\n  Result := IntToStr(GR.X) + GL[0] + IntToStr(GA[2].X) + ' ' + "
                  "IntToStr(GO[1].Count);\n  GL.Free;\n  GO[1].Free;\n  Result := Result;\nend.",
       true},
      {"error 112", "program P;\nuses U;\nvar Result: string;\nbegin\n  Fill;\n  GL.Free;\n  GO[1].Free;\n"
                    "  Result := 'x';\n  GO[1].Clear;\nend.",
       true},
      {"error", "program P;\nuses U;\nvar Result: string;\nbegin\n  Fill;\n  GL.Free;\n  GO[1].Free;\n"
                "  Result := 'x';\n  GO[2].Clear;\nend.",
       true},
      {"= sub", "program P;\nuses U;\nvar Result: string;\nprocedure Sub;\nbegin\n  Fill;\n  GR.X;\n"
                "  GO[1].Add('sub');\n  GA[1].X;\nend;\nbegin\n  Sub;\n  Result := GO[1].Strings[0];\n  GL.Free;\n"
                "  GO[1].Free;\n  Result := Result;\nend.",
       true},
  };
  for (const auto& C : Cases) MsExpectUsedUnitAgrees(C.Result, C.Source, C.Compiled);
}

// Member statements on elements of a used unit's arrays, each alone, compile.
TEST(ReviewMemberStatements, UsedUnitElementStatementsCompile) {
  MsRegisterOnce();
  for (const char* St : MsUsedUnitElementStatements)
    MsExpectUsedUnitAgrees("= ", String("program P;\nuses U;\nbegin\n  Fill;\n  ") + St + "\n  Done;\nend.", true);
}

const char* const MsFormPas = R"(unit R5Form;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TR5Form = class(TForm)
    Edit1: TEdit;
  private
    FList: TStringList;
    FNum: Integer;
    FLog: string;
  public
    function Drop: string;
    function FieldFreedByArgument: string;
    function FieldFreedTwice: string;
    function FreesItself: string;
    function EditFreedThenUsed: string;
    function RaiseListField: string;
    function RaiseListCreate: string;
    function UnicodeMembers: string;
    function RefusedInLoop: string;
    function RoundBracketStore: string;
    function MakeList: string;
    function UseList: string;
  end;
implementation
function TR5Form.Drop: string;
begin
  FList.Free;
  Result := 'd';
end;
function TR5Form.FieldFreedByArgument: string;
begin
  FList := TStringList.Create;
  FLog := 'a';
  Result := 'x';
  FList.Add(Drop);
end;
function TR5Form.FieldFreedTwice: string;
begin
  FList := TStringList.Create;
  FList.Free;
  FLog := 't';
  Result := 'x';
  FList.Free;
end;
function TR5Form.FreesItself: string;
begin
  FList := TStringList.Create;
  FLog := 's';
  Free;
  Result := 'x';
  FList.Add('after');
end;
function TR5Form.EditFreedThenUsed: string;
begin
  Edit1.Free;
  FLog := 'e';
  Result := 'x';
  Edit1.Clear;
end;
function TR5Form.RaiseListField: string;
begin
  FList := TStringList.Create;
  try
    raise FList;
  except
    on E: Exception do Result := 'caught ' + E.ClassName;
  end;
end;
function TR5Form.RaiseListCreate: string;
begin
  FList := TStringList.Create;
  Result := '';
  try
    raise FList.Create('m');
  except
    on E: Exception do Result := E.ClassName + ' ' + E.Message;
  end;
  FList.Free;
end;
function TR5Form.UnicodeMembers: string;
begin
  FList := TStringList.Create;
  FList.Add('äö€𝄞');
  FList.Strings[0];
  Edit1.Text := 'ñ' + FList.Strings[0];
  Edit1.Text;
  Result := Edit1.Text + IntToStr(FList.Count);
  FList.Free;
  Result := Result + 'ü' + * 2;
end;
function TR5Form.RefusedInLoop: string;
var i, x: Integer;
begin
  FList := TStringList.Create;
  FLog := '';
  for i := 1 to 3 do
    try
      FList.Add('a');
      x := FList.Count + * 2;
    except
      FLog := FLog + IntToStr(FList.Count);
    end;
  Result := FLog;
  FList.Free;
end;
function TR5Form.RoundBracketStore: string;
begin
  FList := TStringList.Create;
  FList.Add('a');
  FList.Strings(0) := 'b';
  Result := FList.Strings[0];
  FList.Free;
end;
function TR5Form.MakeList: string;
begin
  FList := TStringList.Create;
  Result := 'made';
end;
function TR5Form.UseList: string;
begin
  FLog := 'u';
  FList.Add('z');
  Result := IntToStr(FList.Count);
end;
end.
)";

const TFormUnitFolder& MsFormFolder() {
  static const TFormUnitFolder Made("r5bform", "R5Form", MsFormPas, EditFormDfm("R5Form"));
  return Made;
}

// Method called on a fresh form with the statement hook on: the outcome,
// LastError, the form's FLog while the form lives, the trace. The form is
// deleted here unless the method freed it.
String MsHookedFormOutcome(TKxInterpreterFm& P, const char* Method) {
  const Integer Before = Application->ComponentCount();
  TKxInterpreterForm* F = P.MakeForm(MsFormFolder().Unit);
  std::vector<String> Lines;
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back(IntToStr(E.PosBeg())); }));
  String R;
  try {
    R = "= " + VarToStr(P.CallFunctionEx(F, "R5Form", Method, nullptr, {}));
  } catch (EKxInterpreterError& X) {
    R = Format("error %d at %d line %d: %s", {X.ErrCode, X.ErrPos, X.ErrLine, X.Message()});
  } catch (Exception& X) {
    R = String(X.ClassName()) + ": " + X.Message();
  }
  P.SetOnStatement(TNotifyEvent());
  if (const EKxInterpreterError* L = P.LastError()) R += " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos);
  if (Application->ComponentCount() > Before) {
    TKxInterpreterVar* Log = F->ScriptFields()->FindVar(String(), "FLog");
    R += " | log " + (Log ? VarToStr(Log->Value) : String("-"));
  }
  Application->ProcessMessages();
  if (Application->ComponentCount() > Before) delete F;
  R += " | stmts";
  for (const String& L : Lines) R += " " + L;
  return R;
}

// Method run token-read, then twice compiled: the same outcome each time
// (starting with Want); with Compiled, nothing read by tokens the second
// time.
void MsExpectFormMethodAgrees(const char* Method, const char* Want, bool Compiled) {
  SCOPED_TRACE(Method);
  TEditFormReadFm Read;
  const String Expected = MsHookedFormOutcome(Read, Method);
  EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Expected;
  TEditFormCompiledFm P;
  for (int Run = 1; Run <= 2; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(MsHookedFormOutcome(P, Method), Expected) << "run " << Run;
    if (Compiled && Run == 2) {
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
    }
  }
}

// Form methods whose fields' objects go away under them, raise with a
// field, Unicode member values, refused text in a loop, round brackets on a
// field's indexed member: token-read, then twice compiled.
TEST(ReviewMemberStatements, FormFieldsThatGoAway) {
  const struct {
    const char *Method, *Want;
    bool Compiled = true;
  } Cases[] = {
      // Drop frees FList while its argument is read: the call raises 112.
      {"FieldFreedByArgument", "error 112"},
      {"FieldFreedTwice", "error 112"},
      {"FreesItself", "= x"},
      {"EditFreedThenUsed", "error 109"},
      {"RaiseListField", "= caught EKxInterpreterError"},
      {"RaiseListCreate", "= EKxInterpreterError Too many actual parameters"},
      {"UnicodeMembers", "error 103"},
      {"RefusedInLoop", "= 123"},
      // Refused as an unknown name by both engines.
      {"RoundBracketStore", "error 104"},
  };
  for (const auto& C : Cases) MsExpectFormMethodAgrees(C.Method, C.Want, C.Compiled);
}

// The host replaces what a field holds between calls on the same form: an
// object of another class, a number, nothing, a fresh list it then frees.
// Each call sees what the field holds then, in both engines.
TEST(ReviewMemberStatements, FieldReplacedByTheHostBetweenCalls) {
  auto Outcomes = [](TKxInterpreterFm& P) {
    std::unique_ptr<TKxInterpreterForm> F(P.MakeForm(MsFormFolder().Unit));
    auto Call = [&](const char* Method) -> String {
      try {
        return "= " + VarToStr(P.CallFunctionEx(F.get(), "R5Form", Method, nullptr, {}));
      } catch (EKxInterpreterError& X) {
        return Format("error %d at %d", {X.ErrCode, X.ErrPos});
      } catch (Exception& X) {
        return String(X.ClassName()) + ": " + X.Message();
      }
    };
    TKxInterpreterVar* List = F->ScriptFields()->FindVar(String(), "FList");
    String R = Call("MakeList");
    R += " " + Call("UseList");
    R += " " + Call("UseList");
    TObject* Made = V2O(List->Value);
    TEdit* Other = new TEdit(nullptr);
    List->Value = O2V(Other);
    R += " | edit " + Call("UseList");
    List->Value = 5;
    R += " | five " + Call("UseList");
    List->Value = Variant();
    R += " | none " + Call("UseList");
    TStringList* Fresh = new TStringList();
    List->Value = O2V(Fresh);
    R += " | fresh " + Call("UseList");
    R += " " + IntToStr(Fresh->Count());
    delete Fresh;
    R += " | freed " + Call("UseList");
    delete Other;
    delete Made;
    return R;
  };
  TEditFormReadFm Read;
  const String Want = Outcomes(Read);
  EXPECT_EQ(Want.substr(0, 14), "= made = 1 = 2") << Want;
  for (const char* Part : {"| edit error 104", "| five error 109", "| none error 109", "| fresh = 1 1", "| freed error 112"})
    EXPECT_NE(Want.find(Part), String::npos) << Part << " in " << Want;
  TEditFormCompiledFm Compiled;
  EXPECT_EQ(Outcomes(Compiled), Want);
  EXPECT_EQ(Outcomes(Compiled), Want);
}

// The unit is rewritten between forms made by the same interpreter: the
// field the compiled method used is removed, then declared with another
// type. Each form runs the method as its unit now stands, in both engines.
TEST(ReviewMemberStatements, FieldChangedInTheUnitBetweenForms) {
  const char* const Versions[] = {
      "unit RwForm;\ninterface\nuses SysUtils, Classes, Forms, StdCtrls;\ntype\n  TRwForm = class(TForm)\n"
      "    Edit1: TEdit;\n  private\n    FList: TStringList;\n  public\n    function Use: string;\n  end;\n"
      "implementation\nfunction TRwForm.Use: string;\nbegin\n  FList := TStringList.Create;\n  FList.Add('a');\n"
      "  Result := IntToStr(FList.Count);\n  FList.Free;\nend;\nend.\n",
      "unit RwForm;\ninterface\nuses SysUtils, Classes, Forms, StdCtrls;\ntype\n  TRwForm = class(TForm)\n"
      "    Edit1: TEdit;\n  private\n    FOther: Integer;\n  public\n    function Use: string;\n  end;\n"
      "implementation\nfunction TRwForm.Use: string;\nbegin\n  FList := TStringList.Create;\n  FList.Add('a');\n"
      "  Result := IntToStr(FList.Count);\n  FList.Free;\nend;\nend.\n",
      "unit RwForm;\ninterface\nuses SysUtils, Classes, Forms, StdCtrls;\ntype\n  TRwForm = class(TForm)\n"
      "    Edit1: TEdit;\n  private\n    FNum: Integer;\n    FList: Integer;\n  public\n    function Use: string;\n  end;\n"
      "implementation\nfunction TRwForm.Use: string;\nbegin\n  FList := 4;\n  FList.Add('a');\n"
      "  Result := IntToStr(FList);\nend;\nend.\n",
  };
  auto Outcomes = [&](TKxInterpreterFm& P) {
    String R;
    for (const char* Pas : Versions) {
      const TFormUnitFolder Made("rwform", "RwForm", Pas, EditFormDfm("RwForm"));
      for (int Run = 1; Run <= 2; ++Run) {
        std::unique_ptr<TKxInterpreterForm> F(P.MakeForm(Made.Unit));
        try {
          R += " = " + VarToStr(P.CallFunctionEx(F.get(), "RwForm", "Use", nullptr, {}));
        } catch (EKxInterpreterError& X) {
          R += Format(" error %d at %d", {X.ErrCode, X.ErrPos});
        } catch (Exception& X) {
          R += " " + String(X.ClassName()) + ": " + X.Message();
        }
      }
      R += " |";
    }
    return R;
  };
  TEditFormReadFm Read;
  const String Want = Outcomes(Read);
  EXPECT_EQ(Want, " = 1 = 1 | error 104 at 238 error 104 at 238 | error 109 at 276 error 109 at 276 |");
  TEditFormCompiledFm Compiled;
  EXPECT_EQ(Outcomes(Compiled), Want);
}

}  // namespace
}  // namespace kxtest
