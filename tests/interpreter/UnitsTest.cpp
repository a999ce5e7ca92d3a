/*
 * Runs whole units and programs through TKxInterpreterProgram: each test sets source text, runs or
 * compiles it, then reads the outcome from Value, from CallFunction or from the error that ErrorOf
 * hands back. Where a source uses other units, TUnitsProgram takes them as name and text pairs and
 * counts in Requests how often each was asked for. SetUp registers the test bindings before each
 * test body, so sources and hosts find them in place. Several tests keep using one program after
 * it ran or failed, which checks that it stays usable.
 */
#include "TestBindings.h"

using namespace kxtest;

namespace {
class Units : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};
}  // namespace

TEST_F(Units, MainRunsAndFunctionsCanBeCalledAfterCompile) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit Calc;
    var Total: Integer;
    function Add(a, b: Integer): Integer; begin Total := Total + 1; Result := a + b; end;
    function main: Integer; begin Result := Add(2, 3); end;
    end.)");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 5);
  EXPECT_EQ(P.CallFunction("Add", nullptr, {10, 20}).AsInteger(), 30);
  // The function is declared as Add, so finding "add" shows that the lookup ignores case.
  EXPECT_TRUE(P.FunctionExists("Calc", "add"));
  EXPECT_FALSE(P.FunctionExists("Calc", "Sub"));

  P.SetSource("unit NoMain; function F: Integer; begin Result := 1; end; end.");
  // Running needs a main function and gives error 55 without one. Compiling the same source does
  // not, and F can then be called by name.
  EXPECT_EQ(ErrorOf(P).Code, 55);
  P.Compile();
  EXPECT_EQ(P.CallFunction("F", nullptr, {}).AsInteger(), 1);
  try {
    P.CallFunction("Missing", nullptr, {});
    // Reached only if the call returns, so a missing exception fails the test too.
    ADD_FAILURE();
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 104);
    EXPECT_EQ(E.ErrName, "Missing");
  }
}

TEST_F(Units, VarParametersOfHostCallsEndInTheArgumentBlock) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit U;
    procedure Twice(var x: Integer); begin x := x * 2; end;
    end.)");
  P.Compile();
  // The arguments travel in this block, so the list in the call stays empty. As x is a var
  // parameter, the doubled 21 is written back to Values[0] as 42.
  TKxInterpreterArgs Args;
  Args.Count = 1;
  Args.Values[0] = 21;
  P.CallFunction("Twice", &Args, {});
  EXPECT_EQ(Args.Values[0].AsInteger(), 42);
}

TEST_F(Units, UsedUnitsLoadOnceEvenWhenTheyUseEachOther) {
  // A and B use each other. FA gives FB + 1 = 11, and one request for each shows that the cycle
  // does not load a unit again.
  TUnitsProgram P({{"A", "unit A; uses B; function FA: Integer; begin Result := FB + 1; end; end."},
                   {"B", "unit B; uses A; function FB: Integer; begin Result := 10; end; end."}});
  P.SetSource("unit Main; uses A; function main: Integer; begin Result := FA; end; end.");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 11);
  EXPECT_EQ(P.Requests["A"], 1);
  EXPECT_EQ(P.Requests["B"], 1);
  // Qualified names reach the used unit's functions and variables.
  TUnitsProgram Q({{"Lib", "unit Lib; var Count: Integer; function Get: Integer; begin Result := 3; end; end."}});
  // Count without a qualifier writes the same variable that Lib.Count reads: 3 * 10 + 4 = 34.
  Q.SetSource("unit M; uses Lib; function main: Integer; begin Count := 4; Result := Lib.Get * 10 + Lib.Count; end; end.");
  Q.Run();
  EXPECT_EQ(Q.Value().AsInteger(), 34);
}

TEST_F(Units, MissingUnitSource) {
  TErrorResult R = ErrorOf("unit M; uses Unknown; function main: Integer; begin end; end.");
  EXPECT_EQ(R.Code, 56);
  EXPECT_EQ(R.Name, "Unknown");
  // The error names the missing unit, but its place is the unit with the uses clause.
  EXPECT_EQ(R.UnitName, "M");
  EXPECT_EQ(R.Line, 1);
}

TEST_F(Units, InterfaceDeclarationsAreRegisteredOnceFromTheImplementation) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit U;
    interface
      function F: Integer;
    implementation
      function F: Integer; begin Result := 42; end;
      function main: Integer; begin Result := F; end;
    end.)");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 42);
  // F is declared twice; its description has to point at the body, which lies after the word
  // implementation.
  EXPECT_GT(P.GetAdapter()->FindFunDesc("U", "F", "")->BodyStart,
            Integer(P.GetSource().find("implementation")));
}

TEST_F(Units, ErrorsCarryTheInnermostUnitAndLine) {
  TUnitsProgram P({{"B", "unit B;\n\nfunction Bad: Integer;\nbegin\n  Result := nowhere;\nend;\nend."}});
  P.SetSource("unit A;\nuses B;\nfunction main: Integer;\nbegin\n  Result := Bad;\nend;\nend.");
  TErrorResult R = ErrorOf(P);
  EXPECT_EQ(R.Code, 104);
  EXPECT_EQ(R.UnitName, "B");
  EXPECT_EQ(R.Line, 5);
  EXPECT_EQ(R.Name, "nowhere");
  EXPECT_NE(R.Message.find("nowhere"), String::npos);
  EXPECT_EQ(P.LastError()->ErrCode, 104);

  // Host exceptions keep their class; the last error records where they happened.
  P.SetSource("unit A;\nfunction main: Integer;\nbegin\n  HostFail('boom');\nend;\nend.");
  EXPECT_THROW(P.Run(), EConvertError);
  EXPECT_EQ(P.LastError()->ErrCode, 6);
  EXPECT_EQ(P.LastError()->ErrLine, 4);
  EXPECT_EQ(P.LastError()->ErrUnitName, "A");

  // Errors at the very start are on line 1; plain sources name no unit.
  TErrorResult S = ErrorOf("zzz");
  EXPECT_EQ(S.Pos, 0);
  EXPECT_EQ(S.UnitName, "");
  EXPECT_EQ(S.Message, "Undeclared identifier 'zzz'");
  TErrorResult T = ErrorOf("unit X; function main: Integer; begin Result := zz; end; end.");
  EXPECT_EQ(T.Line, 1);
}

TEST_F(Units, ProgramsRunTheirMainBlock) {
  TKxInterpreterProgram P(nullptr);
  P.GetPas()->Add("program Demo;");
  P.GetPas()->Add("var n: Integer;");
  P.GetPas()->Add("procedure Step; begin n := n + 1; end;");
  P.GetPas()->Add("begin");
  P.GetPas()->Add("  Step; Step;");
  P.GetPas()->Add("end.");
  int Statements = 0;
  // The counter is captured by reference, so it has to exist whenever P runs statements.
  P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Statements; }));
  P.Run();
  EXPECT_GT(Statements, 2);
  EXPECT_EQ(P.GetDebugPointerToGlobalVars()->FindVar("", "n")->Value.AsInteger(), 2);
  // The program stays callable.
  P.CallFunction("Step", nullptr, {});
  // 3 rather than 1: a call after the run works on the globals the run left behind.
  EXPECT_EQ(P.GetDebugPointerToGlobalVars()->FindVar("", "n")->Value.AsInteger(), 3);

  // Only a source that starts with the word is a program.
  P.SetSource("{ x } program Demo; begin end.");
  EXPECT_EQ(ErrorOf(P).Code, 103);
}

TEST_F(Units, ChangedSourceIsReadAgain) {
  TKxInterpreterProgram P(nullptr);
  P.GetPas()->SetText("unit U; function F: Integer; begin Result := 1; end; end.");
  // No Run or Compile comes first; the call itself gets the source ready. After the text changes,
  // the result 2 shows that the earlier code is not used again.
  EXPECT_EQ(P.CallFunction("F", nullptr, {}).AsInteger(), 1);
  P.GetPas()->SetText("unit U; function F: Integer; begin Result := 2; end; end.");
  EXPECT_EQ(P.CallFunction("F", nullptr, {}).AsInteger(), 2);
}

TEST_F(Units, ArgumentCountsOfScriptFunctions) {
  const char* Unit = "unit U; function F(a, b: Integer): Integer; begin Result := a; end; function main: Integer; begin Result := %s; end; end.";
  auto Source = [&](const char* Call) {
    String S = Unit;
    // The 2 is the length of the %s marker. S is a fresh copy, so the template keeps its marker
    // for the next call.
    return S.replace(S.find("%s"), 2, Call);
  };
  EXPECT_EQ(ErrorOf(Source("F(1, 2, 3)")).Code, 181);
  EXPECT_EQ(ErrorOf(Source("F(1)")).Code, 182);
  EXPECT_EQ(Eval(Source("F(4, 5)")).AsInteger(), 4);
  // More arguments than a call can carry.
  String Many = "F(1";
  // Adds 40 arguments to the first, 41 in all. The code has to be the same 181 as for one argument
  // too many.
  for (int I = 0; I < 40; ++I) Many += ", 1";
  EXPECT_EQ(ErrorOf(Source((Many + ")").c_str())).Code, 181);
}

TEST_F(Units, ClassAndRecordDeclarations) {
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit U;
    type TForm1 = class(TForm)
      Edit1: TEdit;
    private
      FCount: Integer;
    public
      procedure Click(Sender: TObject);
    end;
    type TPair = record a, b: string; end;
    function main: string;
    var p: TPair;
    begin p.a := 'x'; p.b := 'y'; Result := p.a + p.b; end;
    end.)");
  P.Run();
  EXPECT_EQ(P.Value().AsString(), "xy");
  TKxInterpreterClass* C = P.GetAdapter()->GetSrcClass("tform1");
  ASSERT_NE(C, nullptr);
  // Edit1 and FCount are counted whatever their visibility; the method Click is not a field.
  EXPECT_EQ(C->FFields->Count(), 2);
  EXPECT_NE(C->FFields->FindVar("", "FCount"), nullptr);
}
