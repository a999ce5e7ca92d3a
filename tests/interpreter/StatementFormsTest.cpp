// Statements on names only the host answers: o.f := e, o.f as a statement
// and x := e, where neither o nor x is a local or unit-level variable. The
// compiled body asks for the names, stores and binds events as the token
// reader does (value, error, place, line, last error, stream position, hook
// trace, the host's object), and its second run reads nothing by tokens.
#include <cstdint>
#include <cstring>

#include "AdapterKit.h"
#include "FormHelpers.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "vcl/StdCtrls.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host answers while a case runs: L a list, C a component, B a
// button, K a number, Nil an object reference to nothing, and HostVar a
// value it keeps (the host's name events read and write it).
struct TStatementFormsHost {
  TStringList* L = nullptr;
  TComponent* C = nullptr;
  TButton* B = nullptr;
  Variant HostVar;
  // A component made for each run, which the script may free.
  TComponent* Held = nullptr;
  Variant HeldValue;
};
TStatementFormsHost* StatementFormsHost = nullptr;

String StatementFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  TStatementFormsHost& H = *StatementFormsHost;
  H.L->Clear();
  H.L->SetSorted(false);
  H.C->SetTag(0);
  H.HostVar = 0;
  H.Held = new TComponent(nullptr);
  H.HeldValue = O2V(H.Held);
  P.SetOnStatement(TNotifyEvent());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Obj ? "." : "") + "@" +
                          IntToStr(E.PosBeg()));
        if (Args.Obj) return;
        if (SameText(Name, "L")) V = O2V(H.L), Done = true;
        else if (SameText(Name, "C")) V = O2V(H.C), Done = true;
        else if (SameText(Name, "B")) V = O2V(H.B), Done = true;
        else if (SameText(Name, "Held")) V = H.HeldValue, Done = true;
        else if (SameText(Name, "K")) V = 7, Done = true;
        else if (SameText(Name, "Nil")) V = O2V(nullptr), Done = true;
        else if (SameText(Name, "HostVar")) V = H.HostVar, Done = true;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) +
                          (Args.Obj ? "." : "") + "@" + IntToStr(E.PosBeg()));
        if (!Args.Obj && SameText(Name, "HostVar")) H.HostVar = Value, Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  // An event the script bound goes with the run.
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* X = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {X->ErrCode, X->ErrPos, X->ErrLine, X->Message()});
  Out += " bound " + String(H.B->OnClick ? "yes" : "no") + " held " +
         String(KxObjectLive(H.HeldValue.Data()) ? "alive" : "freed");
  if (KxObjectLive(H.HeldValue.Data())) delete H.Held;
  H.Held = nullptr;
  H.HeldValue = Variant();
  H.B->OnClick = TNotifyEvent();
  const Variant Last = P.Value();
  String LastText = "type " + IntToStr(Last.Data().VType);
  if (Last.Data().VType != varObject()) try {
      LastText = VarToStr(Last);
    } catch (Exception&) {
    }
  return Out + " value " + LastText + " list " + H.L->CommaText() + " tag " + IntToStr(H.C->Tag()) +
         " host " + VarToStr(H.HostVar);
}

// Trace keeps the order things ran in.
const char* const StatementFormsDecls =
    "unit M;\n"
    "var\n  Trace: string;\n"
    "function N(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "procedure Changed(Sender: TObject);\nbegin\n  Trace := Trace + 'changed,';\nend;\n"
    "function Drop: Integer;\nbegin\n  Held.Free;\n  Result := 5;\nend;\n";

// Each case both ways, in every way of listening; a case marked compiled
// has its second run read nothing by tokens, neither a statement nor a part.
void ExpectStatementFormsCases(std::initializer_list<TBothWaysCase> Cases) {
  TStringList L;
  TComponent C(nullptr);
  TButton B(nullptr);
  TStatementFormsHost H{&L, &C, &B, Variant()};
  StatementFormsHost = &H;
  for (const TBothWaysCase& Case : Cases) {
    const String Source = String(StatementFormsDecls) + Case.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Case.Name, Source, {ltNothing, ltStatements, ltAll},
                                               Case.Want, false, StatementFormsRun);
    if (!Case.Compiled) continue;
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    StatementFormsRun(P, Source, ltNothing, Lines);
    const std::uint64_t Before = KxTokenReadStatements();
    const String KindsBefore = KxTokenReadKinds();
    StatementFormsRun(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Case.Name << "\n" << KxTokenReadKinds();
    EXPECT_EQ(KxTokenReadKinds(), KindsBefore) << Case.Name;
  }
  StatementFormsHost = nullptr;
}

}  // namespace

class StatementForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// o.f := e on a name only the host answers: o is asked for before the
// right side runs, and the value stored in its member.
TEST_F(StatementForms, MemberStoresOnNamesTheHostAnswers) {
  ExpectStatementFormsCases({
      {"stores in a loop, the right side reading the same member",
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 1 to 5 do\n    C.Tag := C.Tag + i;\n"
       "  L.Text := 'b' + IntToStr(C.Tag);\n  L.Sorted := True;\n  Result := C.Tag;\nend;",
       "= 15", true},
      {"a right side with calls runs after the name is asked",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Trace := '';\n"
       "  for i := 1 to 3 do\n    C.Tag := N(i) * 10 + N(C.Tag);\n  Result := Length(Trace);\nend;",
       "= 14", true},
      {"a local and an object as lone right sides",
       "function main: string;\nvar s: string;\nbegin\n  s := 'x';\n  L.Text := s;\n"
       "  C.Name := 'Comp';\n  Result := L.Text + C.Name;\nend;",
       "= x", true},
      {"a right side that fails: nothing is stored",
       "function main: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  C.Tag := 3;\n  C.Tag := 10 div z;\n"
       "  Result := 1;\nend;",
       "EDivByZero", true},
      {"a member nothing takes",
       "function main: Integer;\nbegin\n  Result := 1;\n  L.NoSuchMember := 5;\nend;", "error 104", true},
      {"a name nothing answers",
       "function main: Integer;\nbegin\n  Result := 1;\n  Nobody.Tag := N(1);\nend;", "error 104", true},
      {"a number has no members",
       "function main: Integer;\nbegin\n  Result := 1;\n  K.Tag := N(2);\nend;", "error 109", true},
      {"a reference to no object",
       "function main: Integer;\nbegin\n  Result := 1;\n  Nil.Tag := 2;\nend;", "", true},
      {"the right side frees the object: nothing is stored",
       "function main: Integer;\nbegin\n  Result := 1;\n  Held.Tag := 3;\n  Held.Tag := Drop;\nend;", "error 112",
       true},
      {"a member frees the object, a store follows",
       "function main: Integer;\nbegin\n  Result := 1;\n  Held.Free;\n  Held.Tag := 3;\nend;", "error 112", true},
      {"a value the property refuses",
       "function main: Integer;\nbegin\n  Result := 1;\n  C.Tag := 'abc';\nend;", "", true},
  });
}

// A lone routine's name on the right binds the member's event, as the token
// reader binds it, and nil unbinds it; any other lone name is a value.
TEST_F(StatementForms, LoneNamesBindEventsOfHostObjects) {
  ExpectStatementFormsCases({
      {"an event bound",
       "function main: Integer;\nbegin\n  B.OnClick := Changed;\n  Result := 1;\nend;", "= 1", true},
      {"an event bound, then unbound",
       "function main: Integer;\nbegin\n  B.OnClick := Changed;\n  B.OnClick := nil;\n  Result := 1;\nend;",
       "= 1", false},
      {"a lone routine's name where the member is no published event",
       "function main: Integer;\nbegin\n  L.OnChange := Changed;\n  Result := 1;\nend;", "error 182", false},
      {"lone names only the host answers, on the host's object, a local's object and by name",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  C.Tag := K;\n  o := C;\n  o.Tag := o.Tag + K;\n"
       "  HostVar := K;\n  o.Tag := HostVar;\n  Result := C.Tag;\nend;",
       "= 7", true},
      {"a lone name nothing answers",
       "function main: Integer;\nvar o: TComponent;\nbegin\n  Result := 1;\n  o := C;\n  o.Tag := Nobody;\nend;",
       "error 104", true},
      {"a routine's name for a member that is no event",
       "function main: Integer;\nbegin\n  Trace := '';\n  C.Tag := N;\n  Result := C.Tag;\nend;", "", false},
  });
}

// o.f as a statement on a name only the host answers, and x := e on a name
// only the host's name events take.
TEST_F(StatementForms, MemberStatementsAndStoresByName) {
  ExpectStatementFormsCases({
      {"members called as statements",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 3 downto 1 do\n    L.Add(IntToStr(i));\n"
       "  L.Sort;\n  Result := L.CommaText;\n  L.Clear;\nend;",
       "= 1,2,3", true},
      {"an unknown member as a statement",
       "function main: Integer;\nbegin\n  Result := 1;\n  L.NoSuchMember;\nend;", "error 104", true},
      {"a name only the host stores",
       "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 1 to 4 do\n    HostVar := i * N(i);\n"
       "  Result := 1;\nend;",
       "= 1", true},
      {"a name nothing stores, after the right side ran",
       "function main: Integer;\nbegin\n  Trace := '';\n  Result := 1;\n  Nothing := N(4);\nend;",
       "error 104", true},
  });
}

namespace {

// A form's methods assigning nil and Self, names the tree reads as objects
// the form answers.
const char* const StatementFormsPas = R"(unit SfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TSfForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function NilAndSelf: string;
    function Cleared: TObject;
    function ClearedText: string;
  end;
implementation
function TSfForm.NilAndSelf: string;
var I: Integer; o, x: TObject;
begin
  FLog := '';
  for I := 1 to 3 do begin
    o := nil;
    if o = nil then FLog := FLog + 'n';
    x := Self;
    if x = Self then FLog := FLog + 's';
  end;
  Result := FLog;
end;
function TSfForm.Cleared: TObject;
begin
  Result := Self;
  Result := nil;
end;
function TSfForm.ClearedText: string;
begin
  if Cleared = nil then Result := 'nil' else Result := 'set';
end;
end.
)";

String StatementFormsCall(TKxInterpreterFm& P, const char* Method) {
  static const TFormUnitFolder Made("sfform", "SfForm", StatementFormsPas, EditFormDfm("SfForm"));
  return FormMethodOutcome(P, Made.Unit, "SfForm", Method);
}

}  // namespace

// x := nil and x := Self in a form's method: stored by the name as the
// token reader stores them, without reading tokens once compiled.
TEST(StatementFormsInForms, NilAndSelfStoredInMethods) {
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"NilAndSelf", "= nsnsns"}, {"ClearedText", "= nil"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = StatementFormsCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(StatementFormsCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace kxtest
