// A descendant that answers names itself, running bodies that hold a form
// the statement interpreter refuses inside a list it passes over one
// statement at a time: a repeat's list (passed over after a continue), a
// try part (after a raise or a flag), the else part of a case (after the
// arm that ran) and of on clauses (after the clause that handled). Each
// form is run, passed over that way and passed over whole. The run must
// agree with the token reader's (outcome, error and place, stream, last
// error, listeners and every question the class is asked, in order, with
// the hook stopping the run at each statement in turn), and a second run
// must read no statement by tokens.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String AskingListsText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup and statement with where the stream stands; answers
// Tick (one more on each read).
class TAskingListsHost : public TKxInterpreterProgram {
 public:
  TAskingListsHost() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  int Ticks = 0;
  int StopAfter = -1;
  int Told = 0;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const String Head = "get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here();
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      Value = ++Ticks;
      Log.push_back(Head + " = " + IntToStr(Ticks));
      return true;
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + AskingListsText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + AskingListsText(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

struct TAskingListsCase {
  const char* Name;
  const char* Body;    // main's statements
  const char* Result;  // how the token reader's outcome starts
};

const TAskingListsCase AskingListsCases[] = {
    // A repeat's list.
    {"a with run in a repeat", "  Result := 'a';\n  repeat\n    with X do Result := 'w';\n  until Tick > 0;\n", "error "},
    {"a with in a repeat passed over after a continue",
     "  Result := 'a';\n  i := 0;\n  repeat\n    i := i + 1;\n    if Tick > 0 then continue;\n    with X do Result := 'w';\n"
     "  until i > 2;\n",
     "error "},
    {"a do after a right side in a repeat left by a break",
     "  Result := 'a';\n  repeat\n    Result := Result + 'r';\n    if Tick > 0 then break;\n    Result := 'b' do Result := 'c';\n"
     "  until False;\n  Result := Result + 'z';\n",
     "= arz"},
    {"a number in a repeat, run", "  Result := 'a';\n  repeat\n    Result := 'b';\n    5;\n  until True;\n", "error "},
    {"an else in a repeat, run", "  Result := 'a';\n  repeat\n    Result := 'b';\n  else Result := 'c';\n  until True;\n",
     "error "},
    {"a number in a repeat passed over whole",
     "  Result := 'a';\n  if Tick > 5 then repeat\n    5;\n  until True;\n  Result := Result + 'b';\n", "= ab"},
    {"a nested repeat after a number, the outer left by a break",
     "  Result := 'a';\n  repeat\n    Result := Result + 'r';\n    if Tick > 0 then break;\n    7;\n"
     "    repeat Result := 'x' until True;\n  until Tick > 5;\n  Result := Result + 'z';\n",
     "= arz"},
    {"a number in a repeat passed over after a continue",
     "  Result := 'a';\n  repeat\n    if Tick > 0 then continue;\n    Result : 'w';\n    7;\n  until True;\n", "error "},
    // A member target without its '=': its designator read, then refused.
    {"a member target without its '=' in a repeat, run",
     "  X := Exception.Create('m');\n  repeat\n    X.Message : 'w';\n  until True;\n", "error "},
    {"a member target without its '=' in a repeat passed over after a continue",
     "  X := Exception.Create('m');\n  i := 0;\n  repeat\n    i := i + 1;\n    if Tick > 0 then continue;\n"
     "    X.Message : 'w';\n  until i > 2;\n",
     "error "},
    {"a member target without its '=' in a case's else passed over",
     "  X := Exception.Create('m');\n  case Tick of\n    1: Result := X.Message;\n  else\n    X.Message : 'w';\n  end;\n"
     "  X.Free;\n",
     "error "},
    {"a member target of a nil object without its '='",
     "  X := nil;\n  Result := 'a';\n  X.Message : 'w';\n", "error "},
    // A try part.
    {"a with run in a try part before a finally part",
     "  Result := 'a';\n  try\n    with X do Result := 'w';\n  finally\n    Result := 'f';\n  end;\n", "error "},
    {"a number in a try part left by exit",
     "  Result := 'a';\n  try\n    if Tick > 0 then exit;\n    5;\n  finally\n    Result := 'f';\n  end;\n", "error "},
    {"a then in a try part, run",
     "  Result := 'a';\n  try\n    Result := 'b';\n    then;\n  except\n    Result := 'x';\n  end;\n", "error "},
    {"a do after a right side in a try part left by a raise",
     "  Result := 'a';\n  try\n    if Tick > 0 then raise EAbort.Create('r');\n    Result := 'b' do Result := 'c';\n"
     "  except\n    on E: EAbort do Result := 'x';\n  end;\n",
     "error "},
    {"a number in a try part passed over whole",
     "  Result := 'a';\n  if Tick > 5 then try\n    5;\n  except\n    Result := 'x';\n  end;\n  Result := Result + 'b';\n",
     "= ab"},
    {"a try part ended by its end",
     "  Result := 'a';\n  try\n    Result := Result + IntToStr(Tick);\n  end;\n  Result := 'c';\n", "error "},
    // A case's else part.
    {"a number in a case's else passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    Result := 'c';\n    5;\n  end;\n"
     "  Result := Result + 'd';\n",
     "error "},
    {"a number in a case's else, run",
     "  Result := 'a';\n  case Tick of\n    7: Result := 'b';\n  else\n    Result := 'c';\n    5;\n  end;\n", "error "},
    {"a do after a right side in a case's else, run",
     "  Result := 'a';\n  case Tick of\n    7: Result := 'b';\n  else\n    Result := 'c' do Result := 'd';\n  end;\n",
     "error "},
    {"a routine's word in a case's else passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    procedure;\n  end;\n", "error "},
    {"a then in a case's else of a case passed over whole",
     "  Result := 'a';\n  if Tick > 3 then case Tick of\n    1: Result := 'b';\n  else\n    then;\n  end;\n"
     "  Result := Result + 'c';\n",
     "= ac"},
    // The else part of on clauses.
    {"a number in an on part's else, run",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EConvertError do Result := 'c';\n  else\n"
     "    Result := 'e';\n    5;\n  end;\n",
     "error "},
    {"an of in an on part's else passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x' + IntToStr(Tick);\n"
     "  else\n    Result := 'e';\n    of;\n  end;\n  Result := Result + 'b';\n",
     "error "},
    {"a with in an on part's else, the try part raising nothing",
     "  Result := 'a';\n  try\n    Result := Result + IntToStr(Tick);\n  except\n    on E: EAbort do Result := 'x';\n"
     "  else\n    with X do Result := 'w';\n  end;\n  Result := Result + 'b';\n",
     "= a1b"},
};

String AskingListsRun(TAskingListsHost& P, const String& Source, TListenTo Listen, int StopAfter) {
  P.Log.clear();
  P.Ticks = 0;
  P.Told = 0;
  P.StopAfter = StopAfter;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

String AskingListsSource(const char* Body) {
  return String("unit A;\nfunction main: String;\nvar X: Exception;\n  i: Integer;\nbegin\n") + Body + "end;\nend.";
}

// A with (or a right side ending at a do) in an on clause of a body of
// the library's own class: the clause that takes the exception reads its
// first word and refuses it; passed over, the clauses end at its do,
// which the statement interpreter then refuses, handled or not.
const TBothWaysCase AskingListsOnClauseCases[] = {
    {"a with in the clause that takes the exception",
     "function main: String;\nbegin\n  Result := 'a';\n  try\n    raise EAbort.Create('x');\n  except\n"
     "    on E: EAbort do with E do Result := Message;\n  end;\nend;",
     "error 104", true},
    {"a with in a clause the exception does not take",
     "function main: String;\nbegin\n  Result := 'a';\n  try\n    raise EAbort.Create('x');\n  except\n"
     "    on E: EConvertError do with E do Result := Message;\n    on E: EAbort do Result := 'b';\n  end;\nend;",
     "error ", true},
    {"a with in a clause after the one that handles",
     "var Log: String;\nfunction main: String;\nbegin\n  Log := 'a';\n  try\n    raise EAbort.Create('x');\n"
     "  except\n    on E: EAbort do Log := Log + E.Message;\n    on E: Exception do with E do Log := Message;\n"
     "  else\n    Log := 'e';\n  end;\n  Result := Log;\nend;",
     "error ", true},
    {"a right side ending at a do in a clause not taken, inside a loop",
     "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do\n    try\n"
     "      if i > 1 then raise EAbort.Create('x');\n      Result := Result + 'p';\n    except\n"
     "      on E: EConvertError do Result := 'c' do Result := 'd';\n    end;\nend;",
     "error ", true},
    {"a with in a clause, the try part raising nothing",
     "function main: String;\nbegin\n  Result := 'a';\n  try\n    Result := Result + 'b';\n  except\n"
     "    on E: EAbort do with E do Result := Message;\n  end;\nend;",
     "= ab", true},
    {"a with in a clause, the exception going on to an outer handler",
     "function Inner: String;\nbegin\n  try\n    raise EConvertError.Create('x');\n  except\n"
     "    on E: EAbort do with E do Result := Message;\n  end;\nend;\n"
     "function main: String;\nbegin\n  try\n    Result := Inner;\n  except\n    on E: Exception do Result := E.Message;\n"
     "  end;\nend;",
     "= ", true},
};

}  // namespace

class AskingLists : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(AskingLists, RefusedFormsInListsPassedOverOneByOneAgreeWithTheTokenReader) {
  for (const TAskingListsCase& C : AskingListsCases) {
    const String Source = AskingListsSource(C.Body);
    for (int StopAfter : {-1, 0, 1, 2, 3, 5, 8}) {
      for (TListenTo Listen : {ltNothing, ltAll}) {
        TAskingListsHost Run, Read;
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const std::uint64_t Before = KxTokenReadStatements();
          const String Got = AskingListsRun(Run, Source, Listen, StopAfter);
          const std::uint64_t Reads = KxTokenReadStatements() - Before;
          const String Want = AskingListsRun(Read, Source, Listen, StopAfter);
          EXPECT_EQ(Got, Want) << C.Name << ", stop after " << StopAfter << ", listening " << Listen << ", run "
                               << Pass;
          if (Pass == 2) EXPECT_EQ(Reads, 0u) << C.Name << "\n" << KxTokenReadKinds();
          if (StopAfter < 0 && Listen == ltNothing)
            EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
        }
      }
    }
  }
}

}  // namespace kxtest

namespace kxtest {

TEST_F(AskingLists, RefusedFormsInOnClausesOfCompiledBodiesAgreeWithTheTokenReader) {
  auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
    return ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  };
  for (const TBothWaysCase& C : AskingListsOnClauseCases) {
    const String Source = String("unit A;\n") + C.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

}  // namespace kxtest
