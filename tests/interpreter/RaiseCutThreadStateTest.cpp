// Handlers inside handlers: the exception each handler names, a re-raise
// from an inner handler, raising the outer handled exception again from an
// inner one, clause variables of nested 'on' clauses (the spare variable
// a clause takes and gives back), an exception made before its raise, and
// one that leaves every handler. What raises and handlers keep per thread
// stays apart for two programs running such handlers on two threads.
#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RaiseCutThreadRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

const char* const RaiseCutThreadDecls =
    "unit H;\n"
    "procedure RcFail(const m: string);\nbegin\n  raise Exception.Create(m);\nend;\n";

// Each handler reads its own exception after an inner handler ran; the
// loop makes every clause take the spare variable its neighbour gave back.
const char* const RaiseCutThreadNested =
    "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
    "  for i := 1 to 4 do\n    try\n      RcFail('out' + IntToStr(i));\n    except\n"
    "      on A: Exception do begin\n        try\n          if i mod 2 = 0 then RcFail('in' + IntToStr(i))\n"
    "          else raise Exception.Create('mid' + IntToStr(i));\n        except\n"
    "          on B: Exception do Result := Result + A.Message + '/' + B.Message + ';';\n        end;\n"
    "        Result := Result + A.Message + ',';\n      end;\n    end;\nend;";

class RaiseCutThreadState : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(RaiseCutThreadState, HandlersInsideHandlersKeepTheirOwnExceptions) {
  ExpectUnitCasesAgree(
      RaiseCutThreadDecls,
      {
          {"each handler reads its own exception after an inner one ran", RaiseCutThreadNested, "= ",
           true},
          {"a re-raise from an inner handler reaches the handler around both",
           "function main: string;\nbegin\n  Result := '';\n  try\n    try\n      RcFail('first');\n"
           "    except\n      on A: Exception do\n        try\n          RcFail('second');\n        except\n"
           "          on B: Exception do begin Result := A.Message; raise; end;\n        end;\n    end;\n"
           "  except\n    on C: Exception do Result := Result + '>' + C.Message;\n  end;\nend;",
           "= ", true},
          {"the outer exception raised again from an inner handler",
           "function main: string;\nbegin\n  Result := '';\n  try\n    try\n      RcFail('outer');\n"
           "    except\n      on A: Exception do\n        try\n          RcFail('inner');\n        except\n"
           "          on B: Exception do raise A;\n        end;\n    end;\n  except\n"
           "    on C: Exception do Result := C.Message;\n  end;\nend;",
           "= ", true},
          {"clause variables of the same name, nested, in a loop",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do\n"
           "    try\n      RcFail('a' + IntToStr(i));\n    except\n      on E: Exception do begin\n"
           "        try\n          RcFail(E.Message + 'b');\n        except\n"
           "          on E: Exception do Result := Result + E.Message + ':';\n        end;\n"
           "        Result := Result + E.Message + ';';\n      end;\n    end;\nend;",
           "= ", true},
          {"an exception made before its raise, raised twice",
           "function main: string;\nvar X: Exception; i: Integer;\nbegin\n  Result := '';\n"
           "  X := Exception.Create('made');\n  for i := 1 to 2 do\n    try\n      raise X;\n    except\n"
           "      on E: Exception do Result := Result + E.Message + IntToStr(i);\n    end;\n"
           "  Result := Result + '|' + X.Message;\nend;",
           "= ", false},
          {"a plain except part inside an 'on' clause, then a bare raise",
           "function main: string;\nbegin\n  Result := '';\n  try\n    try\n      RcFail('one');\n"
           "    except\n      on A: Exception do begin\n        try\n          RcFail('two');\n        except\n"
           "          Result := A.Message;\n        end;\n        raise;\n      end;\n    end;\n  except\n"
           "    on C: Exception do Result := Result + '>' + C.Message;\n  end;\nend;",
           "= ", true},
          {"an inner exception that leaves every handler",
           "function main: string;\nbegin\n  Result := '';\n  try\n    RcFail('first');\n  except\n"
           "    on A: Exception do\n      try\n        RcFail('second');\n      except\n"
           "        on B: Exception do RcFail(A.Message + B.Message);\n      end;\n  end;\nend;",
           "", true},
      },
      RaiseCutThreadRun);
}

// Two programs run nested handlers on two threads at once, each many times:
// every run gives what a run alone gives.
TEST_F(RaiseCutThreadState, TwoThreadsKeepTheirHandlersApart) {
  const String Source = String(RaiseCutThreadDecls) + RaiseCutThreadNested + "\nend.";
  String Alone;
  {
    TKxInterpreterProgram P(nullptr);
    Alone = OutcomeOf(P, Source);
  }
  ASSERT_NE(Alone.find("out1/mid1;out1,"), String::npos) << Alone;
  String Got[2];
  auto Run = [&](int N) {
    TKxInterpreterProgram P(nullptr);
    for (int I = 0; I < 40; ++I) Got[N] += OutcomeOf(P, Source) + "|";
  };
  std::thread T0(Run, 0), T1(Run, 1);
  T0.join();
  T1.join();
  String Want;
  for (int I = 0; I < 40; ++I) Want += Alone + "|";
  EXPECT_EQ(Got[0], Want);
  EXPECT_EQ(Got[1], Want);
}

}  // namespace
}  // namespace kxtest
