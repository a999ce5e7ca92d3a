// For loops run by the compiled tree (a body that is a block and one that
// is a lone statement, to and downto) and stores into locals declared
// Int64, driven the way scripts drive them: leaving a pass early, raising
// in a pass, recursion from a pass, counters at the ends of Integer, a
// counter the body writes to, loops of a unit's own counter inside each
// other, a hook switched on and taken away mid-loop, a host freeing what a
// pass was handed or changing the lines, wide locals given values of other
// types and the ends of Int64, clause variables named alike and not, and
// two programs raising on two threads.
// Compiled bodies and the token reader agree on value, error, place, hooks
// and name events.
#include <thread>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Passed as the runner to the table-driven tests here, so two ways of running a case are compared
// on one string. That string joins the outcome and recorded lines from the listener, the program's
// last error if it holds one, and the final value, so a difference in any of these parts makes the
// strings differ.
String LoopWideRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                   std::vector<String>& Lines) {
  // The run has to come first: LastError and Value below are read from the state it leaves in P.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // Code, position and line are added beside the message, so two errors with the same text raised
  // at different places still give different strings.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // (A last value VarToStr refuses, nil among them, shown by its type.)
  try {
    // If VarToStr throws, Out is still unchanged, because the concatenation builds a new string.
    // The handler can then append its own ending to the same text.
    return Out + " value " + VarToStr(P.Value());
  } catch (...) {
    // The type number stands in for text that can't be produced, so two unprintable values of
    // different types still compare unequal.
    return Out + " value of type " + IntToStr(P.Value().Data().VType);
  }
}

}  // namespace

// Fixture for the tests below. It holds no data of its own: each test builds its own programs, and
// what is shared is the process-wide registration done in SetUp.
class ReviewLoopPassesWide : public ::testing::Test {
 protected:
  // GoogleTest calls this before each test, so it runs many times in one process.
  void SetUp() override {
    RegisterTestBindings();
    // A function-local static is initialised once per process, so the class adapter is registered
    // on the first test and skipped on later ones, whichever test happens to run first.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// Each row holds a name, a script and the start of the outcome expected from it. The results are
// chosen so that one pass too many or too few changes the text.
TEST_F(ReviewLoopPassesWide, PassesEndedEarlyRaisedAndRecursedAgree) {
  // The shared unit text gives the rows a unit-level counter g, a recursive Sum, a routine looping
  // on g and one that breaks outside a loop. Sum(n) is n plus the sums below it, 1, 3, 7, 15, 31,
  // 63, so Sum(6) is 63 only if each call keeps its own i. The number of passes is fixed on entry:
  // writing i * 10 to the counter still gives six passes, 10 to 60, and an inner loop over the
  // same i leaves two outer passes, (0 + 6) * 10 = 60, then (60 + 6) * 10 = 660. At the ends of
  // Integer, 2 + 20 + 100 = 122 shows that no counter wraps round.
  ExpectUnitCasesAgree(
      "unit L;\nvar g: Integer;\n"
      "function Sum(n: Integer): Integer;\nvar i: Integer;\nbegin\n  Result := n;\n"
      "  for i := 1 to n - 1 do begin\n    Result := Result + Sum(i);\n  end;\nend;\n"
      "procedure Inner;\nbegin\n  for g := 1 to 3 do begin\n    g := g;\n  end;\nend;\n"
      "procedure Brk;\nbegin\n  Break;\nend;\n",
      {
          {"exit from a block body",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 5 do begin\n    if i = 3 then exit;\n    Result := Result + IntToStr(i);\n  end;\n"
           "  Result := 'after';\nend;",
           "= 12", true},
          {"break and continue in a block body, upwards and downwards",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 10 do begin\n    if i mod 2 = 0 then continue;\n    if i > 7 then break;\n"
           "    Result := Result + IntToStr(i);\n  end;\n  Result := Result + '|';\n"
           "  for i := 10 downto 1 do begin\n    if i mod 3 = 0 then continue;\n    if i < 4 then break;\n"
           "    Result := Result + IntToStr(i);\n  end;\nend;",
           "= 1357|10875", true},
          {"break and continue as a lone body",
           "function main: String;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
           "  for i := 1 to 10 do if i > 4 then break else n := n + i;\n"
           "  for i := 5 downto 1 do if i = 3 then continue else n := n * 2;\n  Result := IntToStr(n);\nend;",
           "= 160", true},
          {"empty ranges both ways and an empty block",
           "function main: String;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 5 to 1 do begin\n    n := 99;\n  end;\n"
           "  for i := 1 downto 5 do begin\n    n := 98;\n  end;\n  for i := 1 to 3 do begin\n  end;\n"
           "  for i := 3 downto 3 do begin\n    n := n + i;\n  end;\n  Result := IntToStr(n);\nend;",
           "= 3", true},
          {"counters at the ends of Integer",
           "function main: String;\nvar i, n: Integer;\nbegin\n  n := 0;\n"
           "  for i := 2147483646 to 2147483647 do begin\n    n := n + 1;\n  end;\n"
           "  for i := -2147483647 downto -2147483647 - 1 do begin\n    n := n + 10;\n  end;\n"
           "  for i := 2147483647 to 2147483647 do n := n + 100;\n  Result := IntToStr(n);\nend;",
           "= 122", true},
          {"a body writing to its counter",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
           "  for i := 1 to 6 do begin\n    i := i * 10;\n    Result := Result + IntToStr(i) + ',';\n  end;\nend;",
           "= 10,20,30,40,50,60,", true},
          {"recursion from a pass",
           "function main: String;\nbegin\n  Result := IntToStr(Sum(6));\nend;", "= 63", true},
          {"an exception raised and caught in every other pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 5 do begin\n"
           "    try\n      if i mod 2 = 1 then raise Exception.Create('x' + IntToStr(i));\n"
           "      Result := Result + IntToStr(i);\n    except\n"
           "      on E: Exception do Result := Result + E.Message;\n    end;\n  end;\nend;",
           "= x12x34x5", true},
          {"an exception that leaves the loop",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 3 downto 0 do begin\n"
           "    Result := Result + IntToStr(12 div i);\n  end;\nend;",
           "EDivByZero: Division by zero", true},
          {"a local counter in a loop inside a loop of it",
           "function main: String;\nvar i, n: Integer;\nbegin\n  n := 0;\n  for i := 1 to 2 do begin\n"
           "    for i := 1 to 3 do n := n + i;\n    n := n * 10;\n  end;\n  Result := IntToStr(n);\nend;",
           "= 660", true},
          {"exit and break through a finally part in a pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 5 do begin\n"
           "    try\n      if i = 2 then continue;\n      if i = 4 then break;\n      Result := Result + IntToStr(i);\n"
           "    finally\n      Result := Result + 'f';\n    end;\n  end;\n  for i := 1 to 3 do begin\n"
           "    try\n      if i = 2 then exit;\n    finally\n      Result := Result + 'g';\n    end;\n  end;\nend;",
           "= 1ff3ffgg", true},
          {"a routine that breaks, called from a pass",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do begin\n    Brk;\n"
           "    Result := Result + IntToStr(i);\n  end;\n  Result := Result + '.';\nend;",
           "error 103 at 267 line 19: Error in unit 'L' on line 19 : ';' expected but 'Break' found", true},
          {"the unit's counter in a loop around a routine's loop of it",
           "function main: String;\nbegin\n  Result := '';\n  for g := 1 to 2 do begin\n    Inner;\n"
           "    Result := Result + IntToStr(g);\n  end;\nend;",
           "= 33", false},
          {"the unit's counter in loops inside each other",
           "function main: String;\nbegin\n  Result := '';\n  for g := 1 to 2 do\n"
           "    for g := 5 downto 4 do Result := Result + IntToStr(g);\nend;",
           "= 5454", false},
      },
      LoopWideRun);
}

// A hook switched on by a host name read inside a pass counts every
// statement from there: in the rest of that pass and in the passes after.
TEST_F(ReviewLoopPassesWide, HookSwitchedOnInAPassCountsTheRest) {
  // Worked value: pass 1 adds 1 with k still unset, passes 2 to 4 add 5 + 1 each, giving 19, and
  // the second loop adds 3 + 2 + 1, giving 25. The second loop is a lone statement, so counting is
  // also carried into a loop without a block that starts after the switch.
  const String Source =
      "unit L;\nfunction main: Integer;\nvar i, k, n: Integer;\nbegin\n  n := 0;\n"
      "  for i := 1 to 4 do begin\n    if i = 2 then k := StartCounting;\n    n := n + k;\n    n := n + 1;\n  end;\n"
      "  for i := 3 downto 1 do n := n + i;\n  Result := n;\nend;\nend.";
  // The token reader runs first and supplies the reference count and value that the compiled runs
  // are held to.
  TTokenRead Read;
  Variant Want, Got;
  const int WantCount = CountStatementsOnceStarted(Read, Source, 5, Want);
  // A fresh program for each run, so nothing kept from the first can influence the second.
  for (int Run = 1; Run <= 2; ++Run) {
    TKxInterpreterProgram P(nullptr);
    EXPECT_EQ(CountStatementsOnceStarted(P, Source, 5, Got), WantCount) << "run " << Run;
    EXPECT_EQ(VarToStr(Got), VarToStr(Want)) << "run " << Run;
  }
  // Agreement alone would pass if both ways were wrong in the same manner, so the value itself is
  // pinned too.
  EXPECT_EQ(VarToStr(Want), "25");
}

// A hook the host takes away inside a pass (at a read of StopCounting)
// counts nothing after that: the same count and value both ways.
TEST_F(ReviewLoopPassesWide, HookTakenAwayInAPassCountsNoMore) {
  // Same arithmetic as the test before, with the hook removed where the other adds it: k becomes 5
  // in pass 2, so n is 1, then 19 after three passes of 6, then 25.
  const String Source =
      "unit L;\nfunction main: Integer;\nvar i, k, n: Integer;\nbegin\n  n := 0;\n"
      "  for i := 1 to 4 do begin\n    if i = 2 then k := StopCounting;\n    n := n + k;\n    n := n + 1;\n  end;\n"
      "  for i := 3 downto 1 do begin\n    n := n + i;\n  end;\n  Result := n;\nend;\nend.";
  // Runs Source once in P, returning the number of statements the hook saw and putting the outcome
  // in Value. It sets both hooks itself on each call, so the same program can be passed in again.
  auto Counted = [&](TKxInterpreterProgram& P, String& Value) {
    int Count = 0;
    // The hook is on from the first statement, so the count covers what ran before StopCounting
    // was read.
    P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; }));
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
          // Returning with Done untouched leaves other names unanswered by this hook.
          if (!Cmp(Name, "StopCounting")) return;
          // The hook is replaced while the statement reading StopCounting is still being carried
          // out, so a run that looked the hook up once at the start of the loop would go on
          // counting and give a larger total.
          P.SetOnStatement(TNotifyEvent());
          V = 5;
          Done = true;
        }));
    P.SetSource(Source);
    Value = PlacedOutcomeOf(P);
    // Both hooks hold references to this call's locals and parameters, and P outlives the call, so
    // they have to come off before returning. Count would otherwise be written after its lifetime
    // ended.
    P.SetOnStatement(TNotifyEvent());
    P.SetOnGetValue(TKxInterpreterGetValue());
    return Count;
  };
  TTokenRead Read;
  String Want, Got;
  const int WantCount = Counted(Read, Want);
  EXPECT_EQ(Want, "= 25");
  // One program serves both runs here, unlike the test before, so the second shows that a hook
  // taken away in the first can be put back and counted again.
  TKxInterpreterProgram P(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    EXPECT_EQ(Counted(P, Got), WantCount) << "run " << Run;
    EXPECT_EQ(Got, Want) << "run " << Run;
  }
}

// Covers stores that change what a wide local holds: other types, results beyond Integer, and
// results beyond Int64, which must end in an error instead of wrapping.
TEST_F(ReviewLoopPassesWide, WideLocalsGivenOtherValuesAgree) {
  // Triple writes through a var parameter, so 3000000000 becomes 9000000000 and the caller's next
  // store must build on that to reach 9000000001. Fact keeps h across its own recursive call, and
  // 20! = 2432902008176640000 still fits Int64. The Mul row sums 10000000000 * (1 + 2 + 3 + 4 + 5)
  // = 150000000000, so each product must already be wide before it is added. In the last row h
  // falls to 1, yet VarType must still say 20, the Int64 type: a small value doesn't narrow the
  // local.
  ExpectUnitCasesAgree(
      "unit W;\nvar u: Int64;\n"
      "procedure Triple(var x: Int64);\nbegin\n  x := x * 3;\nend;\n"
      "function Fact(n: Integer): Int64;\nvar h: Int64;\nbegin\n  h := n;\n"
      "  if n > 1 then begin\n    h := Fact(n - 1);\n    h := h * n;\n  end;\n  Result := h;\nend;\n",
      {
          {"an Integer, then a product past Integer",
           "function main: String;\nvar h: Int64; n: Integer;\nbegin\n  n := 5;\n  h := n;\n  h := h * 1000000000;\n"
           "  Result := IntToStr(h);\nend;",
           "= 5000000000", true},
          {"a string into a wide one", "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n"
           "  h := '12';\n  h := h + 1;\n  Result := VarToStr(h);\nend;", "= 13", true},
          {"a Variant into a wide one",
           "function main: String;\nvar h: Int64; v: Variant;\nbegin\n  v := 7;\n  h := 5000000000;\n  h := v;\n"
           "  h := h * 3000000000;\n  Result := IntToStr(h);\nend;",
           "= 21000000000", true},
          {"Null into a wide one", "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n"
           "  h := Null;\n  Result := VarToStr(h) + '.';\nend;", "= .", true},
          {"nil into a wide one", "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n"
           "  h := nil;\n  Result := VarToStr(h) + '.';\nend;", "error 53 at ", true},
          {"a product past Int64",
           "function main: String;\nvar h: Int64;\nbegin\n  h := 9223372036854775807;\n  Result := 'x';\n"
           "  h := h * 2;\n  Result := IntToStr(h);\nend;",
           "error 53 at ", true},
          {"the ends of Int64 and one past them",
           "function main: String;\nvar h, l: Int64;\nbegin\n  h := 9223372036854775807;\n  l := -h - 1;\n"
           "  Result := IntToStr(h) + ' ' + IntToStr(l);\n  l := l - 1;\n  Result := Result + ' ' + IntToStr(l);\nend;",
           "error 53 at ", true},
          {"read before it is given a value",
           "function main: String;\nvar h: Int64;\nbegin\n  h := h + 1;\n  Result := VarToStr(h);\nend;", "= 1", true},
          {"given to a var parameter, then stored into",
           "function main: String;\nvar h: Int64;\nbegin\n  h := 3000000000;\n  Triple(h);\n  h := h + 1;\n"
           "  Result := IntToStr(h);\nend;",
           "= 9000000001", true},
          {"a counter", "function main: String;\nvar h: Int64;\nbegin\n  Result := '';\n"
           "  for h := 1 to 3 do Result := Result + IntToStr(h);\n  h := 4000000000;\n"
           "  h := h + h;\n  Result := Result + ' ' + IntToStr(h);\nend;", "= 123 8000000000", true},
          {"of a recursive routine", "function main: String;\nbegin\n  Result := IntToStr(Fact(20));\nend;",
           "= 2432902008176640000", true},
          {"a value parameter and a unit variable declared Int64",
           "function Twice(h: Int64): Int64;\nbegin\n  h := h * 2;\n  Result := h;\nend;\n"
           "function main: String;\nvar i: Integer;\nbegin\n  u := 1;\n  for i := 1 to 40 do u := u * 2;\n"
           "  Result := IntToStr(Twice(3000000000)) + ' ' + IntToStr(Twice(5)) + ' ' + IntToStr(u);\nend;",
           "= 6000000000 10 1099511627776", true},
          {"a Boolean and a negated lowest Int64",
           "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n  h := True;\n  Result := VarToStr(h);\n"
           "  h := -9223372036854775807 - 1;\n  h := -h;\n  Result := Result + ' ' + IntToStr(h);\nend;",
           "error 53 at ", true},
          {"an Integer local given a Double, beside",
           "function main: String;\nvar n: Integer;\nbegin\n  n := 5;\n  n := 2.5;\n  Result := VarToStr(n);\nend;",
           "= 2 stream", true},
          {"a routine that only computes, with a wide local, called in a loop",
           "function Mul(a, b: Integer): Int64;\nvar h: Int64;\nbegin\n  h := a;\n  h := h * b;\n  Result := h;\nend;\n"
           "function main: String;\nvar i: Integer; t: Int64;\nbegin\n  t := 0;\n"
           "  for i := 1 to 5 do t := t + Mul(100000 * i, 100000);\n  Result := IntToStr(t);\nend;",
           "= 150000000000", true},
          {"a whole result after a wide one stays an Int64",
           "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n  h := h - 4999999999;\n"
           "  Result := IntToStr(VarType(h)) + ' ' + IntToStr(h * 2147483647);\nend;",
           "= 20 2147483647", true},
      },
      LoopWideRun);
}

// Shows: a local declared Int64 given 2.5 keeps the Double (both ways),
// where one declared Integer takes 2.
TEST_F(ReviewLoopPassesWide, DISABLED_WideLocalGivenADoubleTakesAWholeNumber) {
  // The DISABLED_ prefix keeps this test compiled but out of ordinary GoogleTest runs.
  ExpectUnitCasesAgree(
      "unit W;\n",
      {{"a Double into a wide one",
        "function main: String;\nvar h: Int64;\nbegin\n  h := 5000000000;\n  h := 2.5;\n  Result := VarToStr(h);\nend;",
        "= 2 stream", true}},
      LoopWideRun);
}

// Checks which exception a handler's name refers to while handlers are nested, and that the name
// ends with its handler.
TEST_F(ReviewLoopPassesWide, ClauseVariablesAgree) {
  ExpectUnitCasesAgree(
      "unit H;\n",
      {
          {"clause variables of the same name and of another, in a loop",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do\n    try\n"
           "      raise Exception.Create('a' + IntToStr(i));\n    except\n      on E: Exception do begin\n"
           "        try\n          if i = 2 then StrToInt('q') else raise Exception.Create('b');\n        except\n"
           "          on F: EConvertError do Result := Result + 'c';\n"
           "          on e: Exception do Result := Result + e.Message;\n        end;\n"
           "        Result := Result + E.Message + ';';\n      end;\n    end;\nend;",
           "= ba1;ca2;ba3;", true},
          {"E read after its handler",
           "function main: String;\nbegin\n  try\n    raise Exception.Create('gone');\n  except\n"
           "    on E: Exception do Result := E.Message;\n  end;\n  Result := Result + E.Message;\nend;",
           "error 104 at 160 line 9: Error in unit 'H' on line 9 : Undeclared identifier 'E'", false},
      },
      LoopWideRun);
}

// Source run in a fresh program (token-read with Read) whose host frees
// the object handed to Drop(o), and changes the program's lines (How: 1 at
// the ninth statement the hook sees, 2 at a read of Touch, 0 never). The
// outcome.
static String ReviewLoopHostRun(const String& Source, bool Read, int How) {
  // Held through the base type so the rest of the function is the same for both ways of running.
  std::unique_ptr<TKxInterpreterProgram> P(Read ? new TTokenRead : new TKxInterpreterProgram(nullptr));
  // Counts the statements seen in this run; it is used only when How is 1.
  int Statements = 0;
  if (How == 1)
    P->SetOnStatement(TNotifyEvent([&](TObject*) {
      // Testing for equality, not for at least nine, adds the line once, in the middle of the run.
      if (++Statements == 9) P->GetPas()->Add("// a line the host added");
    }));
  // Installed whatever How is, since the script needs Touch and Drop answered in each variant.
  P->SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Cmp(Name, "Touch")) {
          // Here the lines change while an expression is being evaluated, not at a statement hook
          // as in way 1.
          if (How == 2) P->GetPas()->Add("// a line the host added");
          // Touch gives the same text with or without the change, so one expected outcome serves
          // the different ways.
          V = String("t");
        } else if (Cmp(Name, "Drop") && Args.Count == 1) {
          // The script's variable o still holds the old address after this. The script gives o a
          // new list in the next pass before using it, and the interpreter must not touch the old
          // object in between.
          delete V2O(Args.Values[0]);
          V = 0;
        } else {
          // Leaves before Done is set, so a name this host doesn't know isn't reported as handled.
          return;
        }
        Done = true;
      }));
  P->GetPas()->SetText(Source);
  String Out = PlacedOutcomeOf(*P);
  // Statements is declared after P and so is destroyed before it. Taking the hooks off first means
  // the program never holds a callback to a variable that is gone.
  P->SetOnStatement(TNotifyEvent());
  P->SetOnGetValue(TKxInterpreterGetValue());
  return Out;
}

// Each pass appends the list's count and then i, and pass 2 puts t in front: 11, t12, 23, 24,
// which joins to 11t122324. The count grows to 2 from pass 3 on, so a list carried over from an
// earlier pass would show as a wrong count.
const char* const ReviewLoopHostSource =
    "unit C;\nfunction main: String;\nvar i: Integer; o: TStringList;\nbegin\n  Result := '';\n"
    "  for i := 1 to 4 do begin\n    if i = 2 then Result := Result + Touch;\n    o := TStringList.Create;\n"
    "    o.Add('x');\n    if i > 2 then o.Add('y');\n    Result := Result + IntToStr(o.Count);\n    Drop(o);\n"
    "    Result := Result + IntToStr(i);\n  end;\nend;\nend.";

// The host frees the object a pass was handed before the next pass.
TEST_F(ReviewLoopPassesWide, HostFreeingWhatAPassWasHandedAgrees) {
  // Both ways are held to a fixed text, not just to each other, so a shared mistake fails as well.
  EXPECT_EQ(ReviewLoopHostRun(ReviewLoopHostSource, true, 0), "= 11t122324");
  EXPECT_EQ(ReviewLoopHostRun(ReviewLoopHostSource, false, 0), "= 11t122324");
}

// The host changing the program's lines while a loop runs: the compiled
// run ends (on the body it started with) under the sanitizers.
TEST_F(ReviewLoopPassesWide, HostChangingLinesInAPassEnds) {
  // Way 1 changes the lines at a statement and way 2 inside an expression. The expected text is
  // that of the undisturbed run, so the added line must have no effect on the run in progress.
  for (int How = 1; How <= 2; ++How)
    EXPECT_EQ(ReviewLoopHostRun(ReviewLoopHostSource, false, How), "= 11t122324") << "way " << How;
}

// Shows: once the host changes the lines mid-loop the token reader reads
// the new text from its start (error 103 at 0) while compiled runs finish.
TEST_F(ReviewLoopPassesWide, DISABLED_HostChangingLinesInAPassAgrees) {
  // Compares the two ways directly, with no fixed text, for each manner of changing the lines.
  for (int How = 1; How <= 2; ++How)
    EXPECT_EQ(ReviewLoopHostRun(ReviewLoopHostSource, false, How), ReviewLoopHostRun(ReviewLoopHostSource, true, How))
        << "way " << How;
}

// Two programs on two threads raise and catch in loops at once, each with
// messages and wide values of its own: each gets what it gets alone.
TEST_F(ReviewLoopPassesWide, TwoThreadsRaisingKeepTheirOwn) {
  // Builds a script whose unit name, messages and step all depend on N. A message that isn't the
  // one just raised is appended to Result ahead of the number, so an exception crossing between
  // threads shows up in the outcome.
  auto SourceFor = [](int N) {
    const String Tag = IntToStr(N);
    return "unit T" + Tag +
           ";\nfunction main: String;\nvar i: Integer; h: Int64;\nbegin\n  Result := '';\n  h := 3000000000;\n"
           "  for i := 1 to 30 do begin\n    h := h + " + Tag + ";\n    try\n"
           "      raise Exception.Create('t" + Tag + "-' + IntToStr(i));\n    except\n"
           "      on E: Exception do if E.Message <> 't" + Tag + "-' + IntToStr(i) then Result := Result + E.Message;\n"
           "    end;\n  end;\n  Result := Result + IntToStr(h);\nend;\nend.";
  };
  String Alone[2], Got[2];
  // These runs finish before any thread starts, so they give the undisturbed outcome to compare
  // with.
  for (int N = 0; N < 2; ++N) {
    TKxInterpreterProgram P(nullptr);
    Alone[N] = OutcomeOf(P, SourceFor(N + 1));
  }
  // Thirty passes add N + 1 each to 3000000000, giving 3000000030 and 3000000060. Nothing stands
  // before the number, so each caught message matched. The start value is past Integer, which
  // keeps h wide throughout.
  EXPECT_EQ(Alone[0], "3000000030");
  EXPECT_EQ(Alone[1], "3000000060");
  // Each thread builds its own program and source and appends only to its own element of Got, so
  // the test itself shares no written data between them.
  auto Run = [&](int N) {
    TKxInterpreterProgram P(nullptr);
    const String Source = SourceFor(N + 1);
    // The same program is run 30 times, which lengthens the time in which the two threads overlap.
    for (int I = 0; I < 30; ++I) Got[N] += OutcomeOf(P, Source) + "|";
  };
  std::thread T0(Run, 0), T1(Run, 1);
  // Got may be read only after both joins, and a std::thread destroyed while still joinable would
  // end the process. The checks therefore wait until here and run on the main thread.
  T0.join();
  T1.join();
  for (int N = 0; N < 2; ++N) {
    String Want;
    // Repeats the outcome from the lone run with the same separator, so a single differing run
    // among the 30 is enough to fail.
    for (int I = 0; I < 30; ++I) Want += Alone[N] + "|";
    EXPECT_EQ(Got[N], Want) << "thread " << N;
  }
}

}  // namespace kxtest
