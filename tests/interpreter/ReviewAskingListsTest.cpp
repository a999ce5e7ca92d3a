// Bodies holding a token that starts no statement, in an else part the
// statement interpreter passes over one statement at a time or where one
// statement stands, and bodies whose passes reach the nesting limit: the
// tree that asks a descendant answering names itself agrees with the token
// reader (outcome, place, stream, last error, every question asked, the
// hook stopping the run at each statement in turn) and reads no statement
// by tokens in its second run; no pass runs for ever.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RalText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup and statement with where the stream stands; answers
// Tick (one more on each read).
class TRalHost : public TKxInterpreterProgram {
 public:
  TRalHost() : TKxInterpreterProgram(nullptr) {}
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
    Log.push_back(Head + (Found ? " = " + RalText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + RalText(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

String RalRun(TRalHost& P, const String& Source, TListenTo Listen, int StopAfter) {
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

String RalSource(const char* Body) {
  return String("unit A;\nvar T: Integer;\nfunction Tick: Integer;\nbegin\n  T := T + 1;\n  Result := T;\nend;\n"
                "function main: String;\nvar X: Exception;\n  i: Integer;\nbegin\n  T := 0;\n") +
         Body + "end;\nend.";
}

// Run in a child process given a few seconds of processor time: what Run
// gave, or how the child ended (a pass that never ends is killed there).
String RalInChild(const std::function<String()>& Run) {
  int Pipe[2];
  if (pipe(Pipe) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t Child = fork();
  if (Child < 0) return "no fork";
  if (Child == 0) {
    close(Pipe[0]);
    struct rlimit NoCore {0, 0};
    setrlimit(RLIMIT_CORE, &NoCore);
    struct rlimit Cpu {10, 10};
    setrlimit(RLIMIT_CPU, &Cpu);
    const std::string Out = Run();
    size_t Done = 0;
    while (Done < Out.size()) {
      const ssize_t N = write(Pipe[1], Out.data() + Done, Out.size() - Done);
      if (N <= 0) break;
      Done += size_t(N);
    }
    _exit(0);
  }
  close(Pipe[1]);
  std::string Got;
  char Buf[4096];
  for (;;) {
    const ssize_t N = read(Pipe[0], Buf, sizeof Buf);
    if (N <= 0) break;
    Got.append(Buf, size_t(N));
  }
  close(Pipe[0]);
  int Status = 0;
  waitpid(Child, &Status, 0);
  if (WIFSIGNALED(Status)) return "killed by signal " + IntToStr(WTERMSIG(Status));
  if (!WIFEXITED(Status) || WEXITSTATUS(Status) != 0) return "exited with " + IntToStr(Status);
  return Got;
}

// The cases' bodies (see RalSource).
struct TRalCase {
  const char *Name, *Body, *Want;
};

// An else part passed over after the arm or clause that ran, holding a
// word SkipStatement stands still on: the pass raises as the run does.
const TRalCase RalStrayWords[] = {
    {"a second else in a case's else part passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    Result := 'c';\n  else\n    Result := 'd';\n"
     "  end;\n",
     "error 103 at 241 line 18: Error in unit 'A' on line 18 : Statement expected but 'else' found"},
    {"a second else in a case's else part, run",
     "  Result := 'a';\n  case Tick of\n    7: Result := 'b';\n  else\n    Result := 'c';\n  else\n    Result := 'd';\n"
     "  end;\n",
     "error 103 at 241 line 18: Error in unit 'A' on line 18 : Statement expected but 'else' found"},
    {"an until in a case's else part passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    Result := 'c';\n    until Tick > 0;\n  end;\n",
     "error 103 at 243 line 18: Error in unit 'A' on line 18 : 'end' expected but 'until' found"},
    {"a finally in a case's else part passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    finally\n  end;\n",
     "error 103 at 224 line 17: Error in unit 'A' on line 17 : 'end' expected but 'finally' found"},
    {"an except in a case's else part passed over in a loop",
     "  Result := 'a';\n  for i := 1 to 3 do\n    case i of\n      2: Result := Result + 'b';\n    else\n"
     "      Result := Result + 'c';\n      except\n    end;\n",
     "error 103 at"},
    {"a second else in an on part's else passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x';\n  else\n"
     "    Result := 'e';\n  else\n    Result := 'f';\n  end;\n",
     "error 103 at 283 line 20: Error in unit 'A' on line 20 : Statement expected but 'else' found"},
    {"an until in an on part's else passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x';\n  else\n"
     "    Result := 'e';\n    until Tick > 3;\n  end;\n",
     "error 103 at 285 line 20: Error in unit 'A' on line 20 : 'end' expected but 'until' found"},
    {"an until after on clauses none of which takes the exception",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EConvertError do Result := 'x';\n"
     "    until Tick > 3;\n  end;\n",
     "error 103 at 266 line 18: Error in unit 'A' on line 18 : 'end' expected but 'until' found"},
    {"a finally after the clause that took the exception",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x' + IntToStr(Tick);\n"
     "    finally\n  end;\n",
     "error 103 at"},
    {"an except after a clause, the try part raising nothing",
     "  Result := '';\n  try\n    Result := 'a';\n  except\n    on E: EAbort do Result := 'x';\n    except\n  end;\n",
     "= a"},
};

// A token that starts no statement where one statement stands, run or
// passed over (an arm not hit, a branch not taken, a loop's body after
// the loop, a clause that does not take the exception).
const TRalCase RalNoStatements[] = {
    {"a number as a case arm not hit", "  Result := 'a';\n  case Tick + 1 of\n    1: 5;\n    2: Result := 'c';\n  end;\n",
     "error 103 at 202 line 15: Error in unit 'A' on line 15 : ';' expected but '5' found"},
    {"a number as a case arm hit", "  Result := 'a';\n  case Tick of\n    1: 5;\n    2: Result := 'c';\n  end;\n",
     "error 103 at 198"},
    {"a colon as an arm after the one hit", "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n    2: := 5;\n  end;\n",
     "error 103 at 220"},
    {"a number as an else branch not taken",
     "  Result := 'a';\n  if Tick > 0 then\n    if Tick > 5 then Result := 'b' else 5\n  else Result := 'c';\n", "error 103 at 235"},
    {"a routine's word as a while's body", "  Result := 'a';\n  while Tick < 3 do procedure;\n  Result := 'c';\n",
     "error 103 at 196"},
    {"a routine's word as a for's body passed over", "  Result := 'a';\n  for i := 1 to 0 do function;\n  Result := 'c';\n",
     "error 103 at 197 line 14: Error in unit 'A' on line 14 : 'end' expected but 'function' found"},
    {"an arm after a break out of the case", "  Result := 'a';\n  for i := 1 to 3 do\n    case i of\n      1: break;\n      2: 5;\n    end;\n  Result := 'c';\n",
     "= c"},
    {"an arm after a continue", "  Result := 'a';\n  for i := 1 to 3 do\n    case i of\n      1: continue;\n      2: 5;\n    end;\n  Result := 'c';\n",
     "error 103 at 239"},
    {"inside a block passed over whole",
     "  Result := 'a';\n  if Tick > 5 then begin\n    case Tick of 1: 5; end;\n    Result := 'b';\n  end;\n  Result := Result + 'c';\n",
     "= ac"},
    {"a clause not taking the exception", "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n"
     "    on E: EConvertError do 5;\n    on E: EAbort do Result := 'b';\n  end;\n",
     "error 103 at 247"},
};

// Bodies whose passes nest as deep as the statement interpreter allows
// when wrapped in begin blocks (see RalWrapped).
const TRalCase RalDeepPasses[] = {
    {"a try part passed over after a raise, clauses with a with after it",
     "  Result := 'a';\n  for i := 1 to 3 do\n    try\n      if i = 2 then raise EAbort.Create('x');\n    except\n"
     "      on E: EAbort do Result := Result + IntToStr(Tick);\n      on E: Exception do with E do Result := Message;\n"
     "    end;\n  Result := Result + 'z';\n",
     ""},
    {"an inner try's clauses ending at a do",
     "  Result := 'a';\n  try\n    try\n      raise EAbort.Create('x');\n    except\n"
     "      on E: EConvertError do with E do Result := Message;\n    end;\n  except\n"
     "    on E: Exception do Result := Result + E.Message;\n  end;\n",
     ""},
    {"a try part starting with a number, passed over after it raised",
     "  try\n    5;\n  except\n    Result := 'x';\n  end;\n", ""},
    {"an else branch and a loop's body passed over",
     "  Result := 'a';\n  if Tick > 0 then Result := 'b' else if Tick > 0 then Result := 'c';\n"
     "  while Tick < 3 do if Tick > 0 then Result := Result + 'd';\n",
     ""},
};

// Body inside Levels begin blocks.
String RalWrapped(const char* Body, int Levels) {
  std::string W;
  for (int I = 0; I < Levels; ++I) W += "begin ";
  W += "\n";
  W += Body;
  for (int I = 0; I < Levels; ++I) W += "end;";
  W += "\n";
  return RalSource(W.c_str());
}

// Each case run as the descendant asks and token by token, with the hook
// stopping the run at every statement in turn: the same; a second run on
// the asking tree reads no statement by tokens; the reader's outcome
// starts with the case's.
String RalAgree(const TRalCase& C) {
  String Out;
  const String Source = RalSource(C.Body);
  for (int Stop : {-1, 0, 1, 2, 3, 4, 5, 6, 8, 12}) {
    for (TListenTo Listen : {ltNothing, ltAll}) {
      TRalHost Run, Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        const std::uint64_t Before = KxTokenReadStatements();
        const String Got = RalRun(Run, Source, Listen, Stop);
        const std::uint64_t Reads = KxTokenReadStatements() - Before;
        const String Want = RalRun(Read, Source, Listen, Stop);
        if (Got != Want) Out += "differs, stop " + IntToStr(Stop) + ":\n" + Got + "\nreader:\n" + Want + "\n";
        if (Pass == 2 && Reads) Out += "token read, stop " + IntToStr(Stop) + ": " + KxTokenReadKinds() + "\n";
        if (Stop < 0 && Listen == ltNothing && Want.substr(0, std::strlen(C.Want)) != C.Want)
          Out += "reader: " + Want + "\n";
      }
    }
  }
  return Out;
}

}  // namespace

class ReviewAskingLists : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Run in a child given a few seconds of processor time, so a pass that
// never ends fails the case instead of the whole run.
TEST_F(ReviewAskingLists, AStrayWordInAnElsePartPassedOverRaisesAsTheRunRaises) {
  for (const TRalCase& C : RalStrayWords) {
    const String Got = RalInChild([&] {
      String Out = RalAgree(C);
      // The library's own class, compiled, gives the token reader's outcome.
      const String Source = RalSource(C.Body);
      TKxInterpreterProgram Plain(nullptr);
      TTokenRead Read;
      std::vector<String> A, B;
      const String P = ListenedOutcomeAndLastError(Plain, Source, ltAll, A);
      const String W = ListenedOutcomeAndLastError(Read, Source, ltAll, B);
      if (P != W || A != B) Out += "compiled differs:\n" + P + "\n" + W + "\n";
      return Out.empty() ? String("agree") : Out;
    });
    EXPECT_EQ(Got, "agree") << C.Name;
  }
}

TEST_F(ReviewAskingLists, TokensStartingNoStatementWhereAStatementStands) {
  for (const TRalCase& C : RalNoStatements) EXPECT_EQ(RalAgree(C), "") << C.Name;
}

TEST_F(ReviewAskingLists, PassesNearTheNestingLimitRaiseWhereTheTokenReaderRaises) {
  for (const TRalCase& C : RalDeepPasses) {
    EXPECT_EQ(RalAgree(C), "") << C.Name;
    for (int Levels = 1990; Levels <= 2001; ++Levels) {
      const String Source = RalWrapped(C.Body, Levels);
      TRalHost Run, Read;
      KxSetTokenReading(Read, true);
      EXPECT_EQ(RalRun(Run, Source, ltNothing, -1), RalRun(Read, Source, ltNothing, -1))
          << C.Name << ", " << Levels << " blocks deep";
    }
  }
}

}  // namespace kxtest
