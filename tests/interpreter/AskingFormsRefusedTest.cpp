// A descendant that answers names itself, running bodies that hold forms
// the statement interpreter refuses where it reaches them: a with (which
// the language does not have) run, passed over in a branch, a loop or an
// on clause, and tokens that start no statement in a block's list. The
// run on the asking tree must agree with the token reader's run (outcome,
// error and place, stream, last error, listeners and every call of the
// overridden members, with the hook stopping the run at each statement in
// turn), and a second run must read no statement by tokens.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Integers, booleans, strings and doubles are logged as text, everything else only as its type
// number. An object created separately by each of the two hosts therefore logs the same line in
// both.
String AskingFormsRefusedText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup with where the stream stands; answers Tick (one more
// on each read) and, when asked, the name 'with' itself.
class TAskingFormsRefusedHost : public TKxInterpreterProgram {
 public:
  TAskingFormsRefusedHost() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  // Raised before each answer, so the first read in a run gives 1. `Tick > 5` is thus false and
  // `Tick < 5` true on a first read, which is how the cases choose their branches.
  int Ticks = 0;
  // A negative value lets the run finish. Otherwise this many statements pass and the next one
  // throws: 0 stops at the first, 2 at the third.
  int StopAfter = -1;
  // Counts statements told to the hook, but only while StopAfter is 0 or more, since the test
  // there short-circuits.
  int Told = 0;
  bool AnswersWith = false;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    // Built before the name is looked up, so the logged place is where the question was asked,
    // even if answering it moves the stream.
    const String Head = "get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here();
    // Only a bare name is answered here. A member called Tick on some object still goes to the
    // base class, as Args.Obj is set then.
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      Value = ++Ticks;
      Log.push_back(Head + " = " + IntToStr(Ticks));
      return true;
    }
    // With this answer `with` becomes an ordinary value, so the run gets past the first word and
    // fails on what follows it, not on an unknown name.
    if (!Args.Obj && AnswersWith && Cmp(Identifier, "with")) {
      Value = 5;
      Log.push_back(Head + " = own");
      return true;
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    // Value is shown only for a name that was found. A miss logs " none" and leaves whatever Value
    // holds unread.
    Log.push_back(Head + (Found ? " = " + AskingFormsRefusedText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    // Logged before the base class stores anything, so a store that raises still leaves its line
    // and both logs can be compared up to the failure.
    Log.push_back("set " + Identifier + "=" + AskingFormsRefusedText(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    // Only the number of indexes and the place are logged, not the element read, because the line
    // is written before the base class fetches it.
    Log.push_back("element/" + IntToStr(Args.Count) + Here());
    return TKxInterpreterProgram::GetElement(Variable, Value, Args);
  }
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + AskingFormsRefusedText(Value) + Here());
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    // The statement's own line is already logged, so a stopped run ends with the statement it
    // stopped at. Told stays above StopAfter after the throw, so if the program carries on, the
    // next statement told throws again.
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

// One body run by both hosts. Result is a prefix: "error " accepts any error, "error 104" pins the
// number, and "= ab" gives a normal result. The full text is still compared between the two hosts.
struct TAskingFormsRefusedCase {
  const char* Name;
  const char* Body;    // main's statements
  const char* Result;  // how the token reader's outcome starts
  bool AnswersWith;
};

// Where the refused form stands decides the expected outcome. Directly in a branch not taken,
// `Result : 'w'` is an error even though it does not run. Inside a begin..end passed over as a
// whole it goes unnoticed: Tick is 1, `Tick > 5` is false, the block is skipped and the result is
// 'a' + 'b', hence "= ab".
const TAskingFormsRefusedCase AskingFormsRefusedCases[] = {
    {"a with run: its first word is asked, then refused", "  Result := 'a';\n  with X do Result := 'w';\n",
     "error 104", false},
    {"a with whose first word the class answers: ';' expected after it",
     "  Result := 'a';\n  with X do Result := 'w';\n  Result := 'b';\n", "error ", true},
    {"a with passed over in a branch not taken",
     "  Result := 'a';\n  if Tick > 5 then with X do Result := 'w';\n  Result := 'b';\n", "error ", false},
    {"a with passed over in an else branch",
     "  Result := 'a';\n  if Tick < 5 then Result := 'b' else with X do Result := 'w';\n  Result := 'c';\n",
     "error ", false},
    {"a with in a loop not entered", "  Result := 'a';\n  while Tick > 5 do with X do Result := 'w';\n",
     "error ", false},
    {"a with with brackets in a for loop run",
     "  Result := 'a';\n  for i := 1 to Tick do with X.Message[1] do Result := 'w';\n", "error ", false},
    {"a with in a block, after statements that run",
     "  Result := 'a';\n  begin\n    Result := Result + IntToStr(Tick);\n    if Tick = 0 then with X do Result := 'w';\n"
     "    Result := Result + 'z';\n  end;\n",
     "error ", false},
    {"a with in an on clause the exception does not take",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n"
     "    on E: EConvertError do with E do Result := Message;\n    on E: EAbort do Result := 'x';\n  end;\n",
     "error ", false},
    {"a with in a clause after the one that handles the exception",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n"
     "    on E: EAbort do Result := E.Message + IntToStr(Tick);\n    on E: EConvertError do with E do Result := Message;\n"
     "  end;\n",
     "error ", false},
    {"a with in an on clause, the try part raising nothing",
     "  Result := 'a';\n  try\n    Result := Result + IntToStr(Tick);\n  except\n"
     "    on E: EConvertError do with E do Result := Message;\n  end;\n  Result := Result + 'b';\n",
     "= a1b", false},
    {"a with in the clause that takes the exception",
     "  Result := '';\n  try\n    raise EConvertError.Create('c');\n  except\n"
     "    on E: EConvertError do with E do Result := Message;\n  end;\n",
     "error 104", false},
    {"a with passed over in a finally part's branch",
     "  Result := 'a';\n  try\n    Result := Result + 'b';\n  finally\n    if Tick > 3 then with X do Result := 'w';\n"
     "    Result := Result + 'c';\n  end;\n",
     "error ", false},
    {"a with passed over in an except part's branch",
     "  Result := 'a';\n  try\n    raise EAbort.Create('a');\n  except\n    if Tick > 3 then with X do Result := 'w';\n"
     "  end;\n",
     "error ", false},
    {"an else after a semicolon", "  Result := 'a';\n  if Tick > 0 then Result := 'b';\n  else Result := 'c';\n",
     "error ", false},
    {"a block with a do after a statement", "  begin\n    Result := 'a' do Result := 'b'\n  end;\n", "error ",
     false},
    {"an assignment without its '=' run", "  Result := 'a';\n  Result : 'w';\n", "error ", false},
    {"an assignment without its '=' in a branch not taken",
     "  Result := 'a';\n  if Tick > 5 then Result : 'w';\n  Result := Result + 'b';\n", "error ", false},
    {"an assignment without its '=' in an else branch passed over",
     "  Result := 'a';\n  if Tick < 5 then Result := 'b' else Result : 'w';\n", "error ", false},
    {"an assignment without its '=' in a block passed over",
     "  Result := 'a';\n  if Tick > 5 then begin\n    Result : 'w';\n  end;\n  Result := Result + 'b';\n",
     "= ab", false},
    {"an assignment without its '=' in loops not entered and left",
     "  Result := 'a';\n  for i := 1 to Tick - 1 do Result : 'w';\n", "error ", false},
    {"an assignment without its '=' after a while's last round",
     "  Result := 'a';\n  while Tick < 3 do if Tick > 100 then Result : 'w';\n", "error ", false},
    {"an assignment without its '=' in case arms passed over",
     "  Result := 'a';\n  case Tick of\n    5: Result : 'w';\n    1: Result := 'b';\n  end;\n", "error ", false},
    {"an assignment without its '=' in a case arm after the one hit",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n    2: Result : 'w';\n  end;\n", "error ", false},
    {"an assignment without its '=' in a case's else part passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    Result : 'w';\n  end;\n", "error ",
     false},
    {"an assignment without its '=' in on clauses passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EConvertError do Result : 'c';\n"
     "    on E: EAbort do Result := 'x';\n  end;\n",
     "error ", false},
    {"an assignment without its '=' in a clause after the one that handles",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x';\n"
     "    on E: EConvertError do Result : 'c';\n  end;\n",
     "error ", false},
    {"an assignment without its '=' in an on part's else passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x';\n"
     "  else\n    Result : 'c';\n  end;\n",
     "error ", false},
    {"an assignment without its '=' in a try part left by a raise",
     "  Result := '';\n  try\n    if Tick > 0 then raise EAbort.Create('a');\n    Result : 'c';\n  except\n"
     "    Result := 'x';\n  end;\n",
     "error ", false},
    {"an assignment without its '=' in a try part left by exit",
     "  Result := 'a';\n  try\n    if Tick > 0 then exit;\n    Result : 'c';\n  finally\n    Result := 'f';\n"
     "  end;\n",
     "error ", false},
    {"an assignment without its '=' in a repeat passed over by continue",
     "  Result := 'a';\n  i := 0;\n  repeat\n    i := i + 1;\n    if i < 3 then continue;\n"
     "    if Tick > 5 then Result : 'c';\n  until i > 3;\n",
     "error ", false},
    {"a right side ending at a do, run and passed over",
     "  if Tick > 5 then Result := 'a' do Result := 'b';\n  Result := IntToStr(Tick) do Result := 'c';\n", "error ",
     false},
    {"a member's right side ending at a do",
     "  X := Exception.Create('m');\n  X.Message := 'n' + IntToStr(Tick) do X.Free;\n", "error ", false},
    {"a with in a block passed over by its branch",
     "  Result := 'a';\n  if Tick > 3 then begin\n    with X do Result := 'w';\n    Result := 'v';\n  end;\n"
     "  Result := Result + 'b';\n",
     "= ab", false},
};

// Runs the source once and joins outcome, listener lines and host log into one string, so a single
// comparison covers them all. The outcome must stay first, because the test matches a case's
// Result against the start of this string.
String AskingFormsRefusedRun(TAskingFormsRefusedHost& P, const String& Source, TListenTo Listen, int StopAfter) {
  P.Log.clear();
  // The same host is run twice, so its counters start over each time. Without this the second pass
  // would read Tick from where the first ended and take other branches, or stop at an earlier
  // statement.
  P.Ticks = 0;
  P.Told = 0;
  P.StopAfter = StopAfter;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// Tick is deliberately not declared in the source, so reading it reaches the host's GetValue. The
// body goes between begin and end, so a case brings statements only.
String AskingFormsRefusedSource(const char* Body) {
  // X is never read: each with's first word is.
  return String("unit A;\nfunction main: String;\nvar X: Exception;\n  i: Integer;\nbegin\n") + Body +
         "end;\nend.";
}

}  // namespace

class AskingFormsRefused : public ::testing::Test {
 protected:
  // Runs before each test, so either test can be run alone.
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(AskingFormsRefused, AgreeWithTheTokenReaderAndReadNoTokens) {
  for (const TAskingFormsRefusedCase& C : AskingFormsRefusedCases) {
    const String Source = AskingFormsRefusedSource(C.Body);
    // -1 runs to the end; the others stop at the first, third, fifth, seventh and tenth statement
    // told. A body that tells fewer statements simply runs through.
    for (int StopAfter : {-1, 0, 2, 4, 6, 9}) {
      for (TListenTo Listen : {ltNothing, ltAll}) {
        // New hosts for each combination make the first pass start fresh, while both passes share
        // them, so the second pass can use what the first left behind.
        TAskingFormsRefusedHost Run, Read;
        Run.AnswersWith = Read.AnswersWith = C.AnswersWith;
        // Only Read is switched to token reading. Run keeps the default, and its results are
        // judged against Read's.
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const std::uint64_t Before = KxTokenReadStatements();
          const String Got = AskingFormsRefusedRun(Run, Source, Listen, StopAfter);
          // Must be taken before Read runs: the counter is not tied to a host, and statements Read
          // takes by tokens would otherwise be charged to Run.
          const std::uint64_t Read0 = KxTokenReadStatements() - Before;
          const String Want = AskingFormsRefusedRun(Read, Source, Listen, StopAfter);
          EXPECT_EQ(Got, Want) << C.Name << ", stop after " << StopAfter << ", listening " << Listen << ", run "
                               << Pass;
          // The first pass may still read statements by tokens; only the second has to manage
          // without. The kinds read are printed to show which form fell back.
          if (Pass == 2) EXPECT_EQ(Read0, 0u) << C.Name << "\n" << KxTokenReadKinds();
          // Agreement alone would also hold if both hosts were wrong in the same way, so the token
          // reader's outcome is checked against the table. A stopped run ends differently, so only
          // the full, unlistened run is checked.
          if (StopAfter < 0 && Listen == ltNothing)
            EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
        }
      }
    }
  }
}

// The same near the nesting limit: passing over an assignment without its
// '=' inside branches nests as deep as the statement interpreter's pass
// does, so the limit's error comes at the same statement.
TEST_F(AskingFormsRefused, NearTheNestingLimitAgreeWithTheTokenReader) {
  // Deep(i) makes i + 1 nested calls, 195 to 201 here, and reaches the malformed assignment only
  // at n = 0. Tick is read at most once per depth, so it stays far below 100 and the assignment is
  // passed over, not run. The script catches each depth's error and goes on, so one result lists
  // them all in order.
  const String Source =
      "unit A;\nvar Log: String;\nprocedure Deep(n: Integer);\nvar s: String;\nbegin\n"
      "  if n > 0 then Deep(n - 1)\n  else if Tick > 100 then if Tick > 100 then s : 'w';\nend;\n"
      "function main: String;\nvar i: Integer;\nbegin\n  Log := '';\n  for i := 194 to 200 do\n    try\n"
      "      Deep(i);\n    except\n      on E: Exception do Log := Log + IntToStr(i) + ' ' + E.Message + ';';\n"
      "    end;\n  Result := Log;\nend;\nend.";
  for (TListenTo Listen : {ltNothing, ltAll}) {
    // AnswersWith stays false, as this source holds no `with`.
    TAskingFormsRefusedHost Run, Read;
    KxSetTokenReading(Read, true);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = AskingFormsRefusedRun(Run, Source, Listen, -1);
      const std::uint64_t Read0 = KxTokenReadStatements() - Before;
      const String Want = AskingFormsRefusedRun(Read, Source, Listen, -1);
      // The result names the depth beside each message, so this fails if the two hosts change from
      // one error to the other at different depths.
      EXPECT_EQ(Got, Want) << "listening " << Listen << ", run " << Pass;
      if (Pass == 2) EXPECT_EQ(Read0, 0u) << KxTokenReadKinds();
      // Both errors come in the range of depths tried.
      EXPECT_NE(Want.find("'='"), std::string::npos) << Want.substr(0, 400);
      // If the nesting limit or the depth used per call changes, all seven depths may give the
      // same error and one of these two checks fails. The loop bounds 194 and 200 then have to
      // move so that they straddle the limit again. Only 400 characters are printed, since the log
      // of so many calls is long.
      EXPECT_NE(Want.find("nest"), std::string::npos) << Want.substr(0, 400);
    }
  }
}

}  // namespace kxtest
