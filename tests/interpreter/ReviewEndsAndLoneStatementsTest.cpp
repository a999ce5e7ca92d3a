// Text that ends inside a statement, and bad statements standing alone as
// a branch, a loop's body, a case arm or a repeat item, driven the way a
// script meets them: both engines give the same value, error, place, line,
// last error, stream position, hooks and host calls, and the forms the
// compiled tree takes read no statement by tokens.
#include <pthread.h>

#include <cstring>
#include <functional>

#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host routine RbMark was called with, in order.
String RbMarks;

void RbMark(Variant&, TKxInterpreterArgs& Args) { RbMarks += IntToStr(Args.Values[0].AsInteger()) + ","; }

void RbRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("RbHost", "RbMark", RbMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

String RbRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  RbMarks = "";
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  for (const char* Name : {"G", "t", "i"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + VarToStr(V->Value);
  return Out + " value " + VarToStr(P.Value()) + " marks " + RbMarks;
}

// RbTwo marks and gives its argument; RbNext counts G up; RbText gives a
// string; RbBad raises.
#define RB_ROUTINES \
    "function RbTwo(n: Integer): Integer;\nbegin\n  RbMark(100 + n);\n  Result := n;\nend;\n" \
    "function RbNext: Integer;\nbegin\n  G := G + 1;\n  RbMark(200 + G);\n  Result := G;\nend;\n" \
    "function RbText: string;\nbegin\n  RbMark(300);\n  Result := 'x';\nend;\n" \
    "function RbBad(n: Integer): Integer;\nbegin\n  raise Exception.Create('bad ' + IntToStr(n));\nend;\n"

const char* const RbDecls = "unit R;\nvar G: Integer;\n" RB_ROUTINES;

// A program with the same routines whose main block starts with RbMark(1)
// and goes on with each case's source, where the text ends.
const char* const RbProgram =
    "program M;\ntype TR = record\n  x: Integer;\nend;\nvar G, i, j: Integer; t: string; a: array[0..3] of Integer;\n"
    "  b: array[0..2, 0..2] of Integer; r: TR;\n"
    "function Twice(var n: Integer): Integer;\nbegin\n  n := n * 2;\n  Result := n + 1;\nend;\n"
    RB_ROUTINES "begin\n  RbMark(1);\n";

// Each case run both ways through Run (RbRun when not given).
template <class TRun = decltype(&RbRun)>
void RbProgramCases(std::initializer_list<TBothWaysCase> Cases, TRun Run = &RbRun) {
  RbRegister();
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(RbProgram) + C.Source;
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

void RbClosedCases(std::initializer_list<TBothWaysCase> Cases) {
  RbRegister();
  ExpectUnitCasesAgree(RbDecls, Cases, RbRun);
}

const char* const RbFormPas = R"(unit RbForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRbForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function Passed: string;
    function Caught: string;
    function Refused: string;
    function Exited: string;
    function Freed: string;
  end;
implementation
function TRbForm.Passed: string;
var I: Integer;
begin
  if Edit1.Text = 'x' then for I = 1 to 2 do Edit1.Text := 'z' else Edit1.Text := 'y';
  Result := Edit1.Text;
end;
function TRbForm.Caught: string;
var I, J: Integer;
begin
  FLog := '';
  for I := 1 to 3 do
    try
      Edit1.Text := IntToStr(I);
      if I = 2 then for J := 1 of 2 do Edit1.Text := 'z';
      FLog := FLog + Edit1.Text;
    except
      on E: Exception do FLog := FLog + '!';
    end;
  Result := FLog;
end;
function TRbForm.Refused: string;
begin
  FLog := 'r';
  Edit1.Text := 'a';
  if Edit1.Text = 'b' then if True Edit1.Text := 'c';
  FLog := 'not here';
end;
function TRbForm.Exited: string;
begin
  Result := 'e';
  if Edit1.Text = 'e1' then exit else while True Edit1.Text := 'q';
  Result := 'not here';
end;
function TRbForm.Freed: string;
var I: Integer;
begin
  FLog := 'f';
  Edit1.Free;
  if Edit1 <> nil then for I = 1 to 2 do FLog := 'z' else FLog := FLog + 'gone';
  Result := FLog;
end;
end.
)";

// A descendant answering HostN itself, reads and stores logged where the
// stream stands; TBase is the library's class or the token reader.
template <class TBase>
class TRbAsking : public TBase {
 public:
  using TBase::TBase;
  std::vector<String> Log;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    if (Args.Obj || !Cmp(Identifier, "HostN")) return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back("get" + Here());
    Value = Held;
    return true;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    if (Args.Obj || !Cmp(Identifier, "HostN")) return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
    Log.push_back("set " + VarToStr(Value) + Here());
    Held = Value;
    return true;
  }
  Variant Held = 7;
};

template <class TP>
String RbAskingRun(TP& P, const String& Source) {
  RbMarks = "";
  P.Log.clear();
  P.Held = 7;
  String Out = WithLastErrorLine(P, OutcomeOf(P, Source)) + " marks " + RbMarks + " log";
  for (const String& L : P.Log) Out += " " + L;
  return Out;
}

// Runs Work on a thread whose stack has Bytes.
void RbOnThread(size_t Bytes, const std::function<void()>& Work) {
  pthread_attr_t A;
  ASSERT_EQ(pthread_attr_init(&A), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&A, Bytes), 0);
  pthread_t T;
  auto Run = [](void* W) -> void* {
    (*static_cast<const std::function<void()>*>(W))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&T, &A, Run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(T, nullptr);
  pthread_attr_destroy(&A);
}

#define RB_HEAD "function main: string;\nvar i, j: Integer;\nbegin\n  RbMark(1);\n"

}  // namespace

// The text ends right after an assignment, inside the statements that hold
// it: what ran before stays done, the value is stored, then "';' expected".
TEST(ReviewEndsEarly, AssignmentsTheTextEndsAfter) {
  RbProgramCases({
      {"a for's body, run each pass", "  for i := 1 to 3 do G := G + RbTwo(i)", "error 103", true},
      {"an if in an if", "  if RbTwo(1) = 1 then if RbTwo(2) = 2 then G := 5", "error 103", true},
      {"an inner if not taken", "  if RbTwo(1) = 1 then if RbTwo(2) = 3 then G := 5", "error 103", true},
      {"three ifs deep", "  if RbTwo(1) = 1 then if RbTwo(2) = 2 then if RbTwo(3) = 3 then G := 9", "error 103", true},
      {"an else branch", "  if RbTwo(1) = 2 then G := 1 else G := RbTwo(7)", "error 103", true},
      {"Unicode text", "  t := '\xC3\xA4\xE2\x82\xAC' + RbText", "error 103", true},
      {"a right side that raises", "  G := RbBad(4)", "Exception", true},
      {"a right side dividing by zero", "  G := 1;\n  G := G div (G - 1)", "EDivByZero", true},
      {"a case arm", "  case RbTwo(2) of\n    1: RbMark(1);\n    2: G := 5", "error 103", true},
      {"a case's else part", "  case RbTwo(3) of\n    1: RbMark(1)\n  else\n    G := 7", "error 103", true},
      {"a repeat's last item", "  repeat\n    RbMark(2);\n    G := G + 1", "error 103", true},
      {"a while's body in a block", "  while RbNext < 3 do begin\n    G := G + 10", "error 103", true},
      {"a try part", "  try\n    G := 4", "error 103", true},
      {"an except part reached", "  try\n    G := RbBad(1)\n  except\n    G := 4", "error 103", true},
      {"a finally part", "  try\n    G := 2\n  finally\n    G := G * 3", "error 103", true},
      {"after an exit", "  t := 'e';\n  exit;\n  G := 1", "= ", true},
      {"a comment after it", "  G := 3 { done }", "error 103", true},
      {"a line comment after it", "  G := 3 // done", "error 103", true},
      {"a for's body with a program counter", "  for G := 1 to 3 do i := G + RbTwo(G)", "error 103", true},
      {"text built up by a loop's body", "  while RbNext < 4 do t := t + RbText", "error 103", true},
      {"an element", "  a[2] := 6;\n  a[RbTwo(1)] := a[2] * 2", "error 103", true},
      {"a two-dimensional element", "  b[1, RbTwo(2)] := 4", "error 103", true},
      {"a record's field", "  r.x := RbTwo(3) + r.x", "error 103", true},
      {"a built-in on the right", "  t := Copy('abcd', RbTwo(2), 2) + Chr(65)", "error 103", true},
      {"a var parameter's call on the right", "  G := 3;\n  G := Twice(G)", "error 103", true},
      {"a name unknown", "  G := 2;\n  Nobody := RbTwo(1)", "error 104", true},
      {"a character of a string", "  t := 'abc';\n  t[RbTwo(2)] := 'z'", "error 103", true},
      {"a text's length", "  t := 'abc';\n  G := Length(t) + RbTwo(1)", "error 103", true},
      {"caught by try and the run going on, then ending", "  try\n    G := RbBad(2);\n  except\n    t := 'c';\n  end;\n  G := RbTwo(5)",
       "error 103", true},
  });
}

// Host names the host answers (HostN reads 7) read and stored by an
// assignment the text ends after: the same events, in the same order.
TEST(ReviewEndsEarly, HostNamesTheTextEndsAfter) {
  const auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
    RbMarks = "";
    const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, [](const String& Name, Variant& V) {
      if (!Cmp(Name, "HostN")) return false;
      V = 7;
      return true;
    });
    return WithLastErrorLine(P, Out) + " value " + VarToStr(P.Value()) + " marks " + RbMarks;
  };
  RbProgramCases(
      {
      // No host takes the store: refused once the right side ran.
      {"stored back", "  HostN := HostN + RbTwo(1)", "error 104", true},
      {"read on the right", "  G := HostN * RbTwo(2)", "error 103", true},
      {"read each pass of a loop", "  for i := 1 to 2 do G := G + HostN", "error 103", true},
      {"in a branch", "  if HostN = 7 then G := RbTwo(3)", "error 103", true},
      },
      Run);
}

void RbAskingCases(std::initializer_list<TBothWaysCase> Cases) {
  RbRegister();
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(RbProgram) + C.Source;
    TRbAsking<TTokenRead> Read;
    const String Want = RbAskingRun(Read, Source);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
    TRbAsking<TKxInterpreterProgram> Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(RbAskingRun(Compiled, Source), Want) << C.Name << " run " << Run;
      if (Run == 2 && C.Compiled) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// The same names answered by a descendant of the library's class.
TEST(ReviewEndsEarly, NamesADescendantAnswers) {
  RbAskingCases({
      {"stored back", "  HostN := HostN + RbTwo(1)", "error 103", true},
      {"read each pass of a loop", "  for i := 1 to 2 do HostN := HostN * 2", "error 103", true},
      {"a bad for passed over, then stored", "  if HostN = 8 then for j = 1 to 2 do G := 1;\n  HostN := 3", "error 103", true},
      {"an if without then as a branch", "  HostN := 1;\n  if HostN = 1 then if HostN HostN := 5", "error 110", false},
  });
}

// In a descendant that answers names, an if without then standing alone
// as a branch hands the main block to the token reader ("asking body not
// compiled: a form the statement interpreter refuses").
TEST(ReviewEndsEarly, DISABLED_BadBranchInADescendantThatAnswers) {
  RbAskingCases({
      {"an if without then as a branch", "  HostN := 1;\n  if HostN = 1 then if HostN HostN := 5", "error 110", true},
      {"a while without do as an else", "  if HostN = 2 then G := 1 else while HostN HostN := 5;\n  G := 2", "error", true},
  });
}

// One program given these sources in turn: what a source left compiled
// does not carry over to the next, open or closed.
TEST(ReviewEndsEarly, SourcesInTurnInOneProgram) {
  RbRegister();
  const String P = RbProgram;
  const std::vector<String> Sources = {
      P + "  G := 5",
      P + "  G := 5;\nend.",
      P + "  G := 5 + RbTwo(1)",
      P + "  if RbTwo(1) = 2 then for j = 1 to 2 do G := 3",
      P + "  if RbTwo(1) = 2 then for j = 1 to 2 do G := 3;\n  G := 4;\nend.",
      P + "  if RbTwo(1) = 1 then RbMark(2) else if True G := 3",
      P + "  G := 5",
  };
  TKxInterpreterProgram Compiled(nullptr);
  ExpectSourcesInTurnAgree(Compiled, Sources);
}

// The text ends inside an assignment, or right after a statement that is
// no assignment.
TEST(ReviewEndsEarly, OtherStatementsTheTextEndsIn) {
  RbProgramCases({
      {"nothing after :=", "  G :=", "error 103", true},
      {"an operator waiting", "  G := G +", "error 103", true},
      {"a call", "  RbMark(2)", "error 103", true},
      {"a ';' last", "  G := 2;", "error 103", true},
      {"a bad token in a repeat", "  repeat\n    RbMark(2);\n    5;\n    G := 1", "error 103", true},
      {"an else in a repeat", "  repeat\n    RbMark(2);\n  else\n    G := 1", "error 103", true},
      {"a bad token in a repeat in a repeat", "  repeat\n    G := G + 1;\n    repeat\n      RbMark(G);\n      7\n    until G > 2;\n",
       "error 103", true},
      {"an until with no condition", "  repeat\n    G := G + 1\n  until", "error 103", true},
      {"an empty then, an else", "  if RbTwo(1) = 1 then\n  else", "error 103", true},
      {"an empty then, an else reached", "  if RbTwo(1) = 2 then\n  else", "error 103", true},
      {"a bad for as the last branch", "  if RbTwo(1) = 1 then for j = 1 to 2 do G := 3", "error 103", true},
      {"a bad for as the last branch, passed over", "  if RbTwo(1) = 2 then for j = 1 to 2 do G := 3", "error 103", true},
      {"a bad for whose block the text ends in, passed over", "  if RbTwo(1) = 2 then for j = 1 to 2 do begin\n    G := 3",
       "error 103", true},
      {"the same as a loop's body never entered", "  while RbNext > 5 do for j = 1 to 2 do begin\n    G := 3;\n",
       "error 103", true},
      {"a bad for whose case the text ends in, then an else", "  if RbTwo(1) = 1 then RbMark(2) else for j = 1 to 2 do case G of\n    1: G := 3",
       "error 103", true},
      {"a bad for whose try the text ends in, taken", "  if RbTwo(1) = 1 then for j = 1 to 2 do try\n    G := 3",
       "error 103", true},
      {"an if without then as a branch", "  if RbTwo(1) = 2 then if True G := 3", "error 103", true},
      {"an if without then as a branch, the text ending in a block", "  if RbTwo(1) = 2 then if True begin G := 3",
       "error 103", true},
      {"a while without do as an else, the then branch run", "  if RbTwo(1) = 1 then G := 1 else while True begin G := 3",
       "error 103", true},
  });
}

// Bad statements standing alone: where the statement interpreter's skip
// passes over them, and where it refuses them too.
TEST(ReviewLoneStatements, BadStatementsStandingAlone) {
  RbClosedCases({
      {"a for missing do skipped up to a later loop's do",
       RB_HEAD "  if RbTwo(1) = 2 then for j := 1 to 3 RbMark(9);\n  while G < 0 do G := 1;\n  RbMark(3);\nend;",
       "= ", true},
      {"the same, taken",
       RB_HEAD "  if RbTwo(1) = 1 then for j := 1 to 3 RbMark(9);\n  while G < 0 do G := 1;\n  RbMark(3);\nend;",
       "error", true},
      {"a for missing ':' as the then branch, the else run",
       RB_HEAD "  if RbTwo(1) = 2 then for j = 1 to 2 do RbMark(9) else RbMark(2);\n  Result := 'n';\nend;", "= n",
       true},
      {"a for missing ':' as the then branch, taken",
       RB_HEAD "  if RbTwo(1) = 1 then for j = 1 to 2 do RbMark(9) else RbMark(2);\n  Result := 'n';\nend;",
       "error", true},
      {"a bad for as a repeat item on the third pass",
       RB_HEAD "  repeat\n    G := G + 1;\n    if G = 3 then for j = 1 to 2 do RbMark(9);\n    RbMark(G);\n  until G > 4;\nend;",
       "error", true},
      {"a bad for as a repeat's first item",
       RB_HEAD "  repeat\n    for j = 1 to 2 do RbMark(9)\n  until True;\nend;", "error", true},
      {"a bad for three statements deep, passed over",
       RB_HEAD "  if RbTwo(1) = 1 then if RbTwo(2) = 3 then if True then for j = 1 to 2 do RbMark(9);\n  RbMark(3);\nend;",
       "= ", true},
      {"a bad for in a loop in a loop",
       RB_HEAD "  while RbNext < 3 do while RbTwo(G) = 7 do for j := 1 of 2 do RbMark(9);\n  RbMark(3);\nend;", "= ", true},
      {"a bad for as the arm taken",
       RB_HEAD "  case RbTwo(1) of\n    1: for j = 1 to 2 do RbMark(9);\n    2: RbMark(2);\n  end;\n  Result := 'n';\nend;",
       "error 103", true},
      {"a bad for in a case's else part, reached",
       RB_HEAD "  case RbTwo(5) of\n    1: RbMark(1)\n  else\n    RbMark(2);\n    for j := 1 of 2 do RbMark(9);\n    RbMark(3);\n  end;\nend;",
       "error 103", true},
      {"a bad for in a case's else part, passed over",
       RB_HEAD "  case RbTwo(1) of\n    1: RbMark(1)\n  else\n    RbMark(2);\n    for j := 1 of 2 do RbMark(9);\n    RbMark(3);\n  end;\n"
       "  Result := 'n';\nend;",
       "= n", true},
      {"a bad for as a for's body",
       RB_HEAD "  for i := 1 to 2 do for j = 1 to 2 do RbMark(9);\nend;", "error 103", true},
      {"a bad for as a for's body never entered",
       RB_HEAD "  for i := 2 to 1 do for j = 1 to 2 do RbMark(9);\n  Result := 'n';\nend;", "= n", true},
      {"a bad for caught each pass",
       RB_HEAD "  for i := 1 to 3 do\n    try\n      if i <> 2 then for j := i downto of 0 do RbMark(j);\n      RbMark(i);\n"
       "    except on E: Exception do Result := Result + E.Message + ';';\n    end;\nend;",
       "= ", true},
  });
}

TEST(ReviewLoneStatements, StatementsTheSkipRefusesToo) {
  RbClosedCases({
      {"a loop's body without then, never entered",
       RB_HEAD "  while RbNext > 5 do if True RbMark(9);\n  RbMark(3);\nend;", "error", true},
      {"a loop's condition raising first", RB_HEAD "  while RbBad(1) > 0 do if True RbMark(9);\n  RbMark(3);\nend;",
       "Exception", true},
      {"caught around the loop",
       RB_HEAD "  try\n    while RbBad(1) > 0 do if True RbMark(9);\n  except\n    Result := 'c';\n  end;\n  RbMark(3);\nend;",
       "error", true},
      {"the then branch exiting", RB_HEAD "  Result := 'x';\n  if RbTwo(1) = 1 then exit else if True RbMark(9);\n  RbMark(3);\nend;",
       "= x", true},
      {"the then branch continuing a loop",
       RB_HEAD "  for i := 1 to 3 do begin\n    if i < 3 then continue else if RbTwo(i) > 0 RbMark(9);\n    RbMark(i);\n  end;\nend;",
       "error", true},
      {"the then branch raising, caught around",
       RB_HEAD "  try\n    if RbTwo(1) = 1 then G := RbBad(1) else if True RbMark(9);\n  except\n    Result := 'c';\n  end;\n  RbMark(3);\nend;",
       "error", true},
      {"in a nested block, not taken", RB_HEAD "  begin\n    if RbTwo(1) = 2 then if True RbMark(9);\n    RbMark(3);\n  end;\nend;",
       "error", true},
      {"a while without do as the then branch, an else after it",
       RB_HEAD "  if RbTwo(1) = 2 then while True RbMark(9) else RbMark(2);\n  RbMark(3);\nend;", "error", true},
      {"a for without do as the else branch, the then branch run",
       RB_HEAD "  if RbTwo(1) = 1 then RbMark(2) else for j := 1 to 2 RbMark(9);\n  RbMark(3);\nend;", "error", true},
      {"a finally part after it",
       RB_HEAD "  try\n    if RbTwo(1) = 2 then if True RbMark(9);\n  finally\n    RbMark(5);\n  end;\nend;", "error", true},
      {"a block as a branch", RB_HEAD "  if RbTwo(1) = 1 then begin\n    RbMark(5);\n    if True RbMark(9);\n  end;\nend;",
       "error", true},
      {"a condition that is no Boolean", RB_HEAD "  if RbTwo(5) then RbMark(2) else if True RbMark(9);\nend;", "error", true},
      {"a loop's condition that is no Boolean", RB_HEAD "  while RbText do if True RbMark(9);\nend;", "error", true},
      {"a condition cut short", RB_HEAD "  if (RbTwo(1) = 2) and (RbTwo(2) = 2) then if True RbMark(9) else RbMark(4);\nend;",
       "error", true},
      {"raised in a routine, caught by its caller each time",
       "procedure P(n: Integer);\nbegin\n  RbMark(n);\n  if RbTwo(n) > 1 then RbMark(5) else while n > 0 RbMark(9);\n  RbMark(6);\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do\n    try\n      P(i);\n    except\n"
       "      on E: Exception do Result := Result + IntToStr(i) + E.Message + ';';\n    end;\nend;",
       "= ", true},
      {"a bad for whose skip fails, as a loop's body",
       RB_HEAD "  while RbNext < 3 do for j := 1 to 2 RbMark(9);\n  RbMark(3);\nend;", "error", true},
  });
}

// A statement the skip refuses, standing alone one statement further in
// (the else of an if that is a loop's body or a branch): the whole body is
// handed to the token reader ("a statement passed over with its error").
TEST(ReviewLoneStatements, DISABLED_StatementsTheSkipRefusesOneStatementIn) {
  RbClosedCases({
      {"an if as a loop's body", RB_HEAD "  while RbNext < 3 do if RbTwo(G) = 1 then RbMark(5) else if True RbMark(9);\nend;",
       "error", true},
      {"an if as a branch", RB_HEAD "  if RbTwo(1) = 1 then if RbTwo(2) = 3 then RbMark(5) else while True RbMark(9);\nend;",
       "error", true},
  });
}

// The for (For: "for j :=", or "for j =" missing its ':') of a branch not
// taken, with Depth ifs nested in its body, then Result := 'n'.
void RbPassedOverDeep(const char* For, std::initializer_list<int> Depths) {
  for (int Depth : Depths) {
    String Ifs;
    for (int I = 0; I < Depth; ++I) Ifs += "if True then ";
    const String Source = String(RB_HEAD) + "  if RbTwo(1) = 2 then " + For + " 1 to 2 do " + Ifs +
                          "RbMark(9);\n  Result := 'n';\nend;";
    RbClosedCases({{For, Source.c_str(), Depth < 2000 ? "= n" : "error", true}});
  }
}

// A bad for passed over whose body nests about as deep as statements may:
// passing over it raises the nesting error where the statement
// interpreter's skip does, or goes on below the limit.
TEST(ReviewLoneStatements, PassedOverNearTheNestingLimit) {
  RbPassedOverDeep("for j =", {1990, 2100});
}

// On a thread of 256 KB the token reader's skip over a body nested 1990
// deep raises "Expression is too complex" (error 8); the compiled tree
// passes over it (SkipCheck counts levels only) and the run goes on.
TEST(ReviewLoneStatements, DISABLED_PassedOverDeepOnASmallStack) {
  RbOnThread(256 * 1024, [] { RbPassedOverDeep("for j :=", {1990}); });
  RbOnThread(256 * 1024, [] { RbPassedOverDeep("for j =", {1990}); });
}

// A form's methods holding bad statements standing alone, reading and
// setting a component's text: compiled, with the token reader's outcome.
TEST(ReviewLoneStatements, FormMethods) {
  static const TFormUnitFolder Made("rbform", "RbForm", RbFormPas, EditFormDfm("RbForm"));
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"Passed", "= y"},
               {"Caught", "= 1!3"},
               {"Refused", "error 103"},
               {"Exited", "= e"},
               {"Freed", "= fgone"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = FormMethodOutcome(Read, Made.Unit, "RbForm", C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "RbForm", C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

// The same forms on a thread with a small stack.
TEST(ReviewLoneStatements, OnASmallStack) {
  RbOnThread(256 * 1024, [] {
    RbProgramCases({
        {"an assignment the text ends after", "  for i := 1 to 3 do if RbTwo(i) = 2 then G := i", "error 103", true},
        {"a bad for passed over", "  if RbTwo(1) = 2 then for j = 1 to 2 do G := 3;\n  G := 4", "error 103", true},
    });
    RbClosedCases({
        {"an if without then as a branch",
         RB_HEAD "  if RbTwo(1) = 1 then RbMark(5) else if True RbMark(9);\nend;", "error", true},
    });
  });
}

}  // namespace kxtest
