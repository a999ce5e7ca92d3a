// Right sides, conditions and call statements with many calls (more than
// a statement keeps in place) and many arguments without calls: the
// compiled body runs them in the token reader's order and gives its value,
// error, place, line, last error, stream position and hook trace, and
// reads no statement from the tokens.
#include <cstdint>

#include "AdapterKit.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Folds a whole run into one string, so that two ways of running the same source can be compared
// as plain text. The hook lines don't go into that string; they are gathered apart in Lines.
String CallFormsMoreRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // LastError gives a null pointer when there is nothing to report, and then no "last" part is
  // added. One way recording an error that the other doesn't therefore shows up as a difference.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The value is read after a failed run as well, so what an aborted body leaves behind is
  // compared too.
  return Out + " value " + VarToStr(P.Value());
}

// Trace keeps the order calls ran in; Pick raises on the value it is told.
const char* const CallFormsMoreDecls =
    "unit M;\n"
    "var\n  Trace: string;\n  Acc: Integer;\n"
    "function N(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Two(a, b: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(a) + ':' + IntToStr(b) + ',';\n"
    "  Result := a * b;\nend;\n"
    "function Pick(n, bad: Integer): Integer;\nbegin\n"
    "  if n = bad then raise Exception.Create('bad ' + IntToStr(n));\n"
    "  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "procedure Add(n: Integer);\nbegin\n  Acc := Acc + n;\nend;\n";

// Cases carry just their main function. The declarations passed along give them Trace, Acc, N,
// Two, Pick and Add.
void ExpectCallFormsMoreCases(std::initializer_list<TBothWaysCase> Cases) {
  ExpectUnitCasesAgree(CallFormsMoreDecls, Cases, CallFormsMoreRun);
}

// The host answers the name L with this list (cleared as each run starts);
// the outcome ends with the list's lines.
TStringList* CallFormsMoreHostList = nullptr;

// Sets the hooks by hand, because the name L gets its meaning from an OnGetValue handler.
// CallFormsMoreHostList must point to a live list before the call, since it is used without a null
// check.
String CallFormsMoreHostRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The list outlives a run, and the same program is run twice below. Without this, the loop case
  // would find its 3 lines again, add 4, delete one and give 6 in place of 3.
  CallFormsMoreHostList->Clear();
  // With ltNothing no statement handler is set after this, so one left on P from before would go
  // on firing.
  P.SetOnStatement(TNotifyEvent());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // Installed whatever Listen says, since the scripts need L to be answered; Listen decides just
  // whether the question is logged.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Logged before the name is compared, so a name the host doesn't answer, such as Q, leaves
        // a line as well. PosBeg is read while the handler runs and so tells where the program
        // stood when it asked.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        // The comma puts both assignments under the if. For other names V and Done stay as they
        // came in. The variant refers to the test's own list, so what the script adds or deletes
        // is seen there afterwards.
        if (SameText(Name, "L")) V = O2V(CallFormsMoreHostList), Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // Both handlers capture this call's locals and parameters by reference, so they have to come off
  // P before the function returns; P lives on and may be run again.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* X = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {X->ErrCode, X->ErrPos, X->ErrLine, X->Message()});
  // The list's lines show what the member calls did even if the run failed: after Add('a') and a
  // refused Delete(7) the text still ends in "list a".
  return Out + " value " + VarToStr(P.Value()) + " list " + CallFormsMoreHostList->CommaText();
}

}  // namespace

class CallFormsMore : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // The initializer of a static local runs once, so the classes are registered on the global
    // adapter a single time although SetUp runs before each test.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// More calls than a statement keeps in place (eight) and more values
// without calls (sixteen): every call runs, in order, and one that raises
// stops the rest at its place.
TEST_F(CallFormsMore, ManyCallsInOneStatement) {
  // The last field of a case says whether its compiled body must read no statement from the
  // tokens. A wanted text may be just a part of the outcome: the loop condition is N(i) + 9 < 12,
  // so it is worked out for i = 0 to 3, four times ten calls of two characters each, and the
  // script gives "3 80" where "= 3 " is wanted. In the raising case b is 5, 10 and then 15, which
  // no call matches, so the third round reaches 78. Pick raises before it writes to Trace, so the
  // failing number appears only in the message.
  ExpectCallFormsMoreCases({
      {"a right side with twelve calls",
       "function main: string;\nvar t: Integer;\nbegin\n  Trace := '';\n"
       "  t := N(1) + N(2) + N(3) + N(4) + N(5) + N(6) + N(7) + N(8) + N(9) + N(10) + N(11) + N(12);\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 78 1,2,3,4,5,6,7,8,9,10,11,12,", true},
      {"twelve calls with two values each, nested and side by side",
       "function main: string;\nvar t, a: Integer;\nbegin\n  Trace := '';\n  a := 3;\n"
       "  t := Two(1, a) + Two(2, a) + Two(Two(a, 4), 1) + Two(5, 6) + Two(a, a) + Two(7, 1) +\n"
       "       Two(8, 1) + Two(9, a) + Two(10, 1) + Two(11, 2) + Two(1, 12);\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 146 1:3,2:3,3:4,12:1,5:6,3:3,7:1,8:1,9:3,10:1,11:2,1:12,", true},
      {"the fifth, then the tenth of twelve calls raises, caught",
       "function main: string;\nvar t, i, b: Integer;\nbegin\n  Trace := '';\n  t := -1;\n"
       "  for i := 1 to 3 do begin\n    b := i * 5;\n    try\n"
       "      t := Pick(1, b) + Pick(2, b) + Pick(3, b) + Pick(4, b) + Pick(5, b) + Pick(6, b) +\n"
       "           Pick(7, b) + Pick(8, b) + Pick(9, b) + Pick(10, b) + Pick(11, b) + Pick(12, b);\n"
       "    except\n      on E: Exception do Trace := Trace + E.Message + ';';\n    end;\n  end;\n"
       "  Result := IntToStr(t) + ' ' + Trace;\nend;",
       "= 78 1,2,3,4,bad 5;1,2,3,4,5,6,7,8,9,bad 10;1,2,3,4,5,6,7,8,9,10,11,12,", true},
      {"twelve calls, a host call among them failing uncaught",
       "function main: Integer;\nbegin\n  Trace := '';\n"
       "  Result := N(1) + N(2) + N(3) + N(4) + N(5) + N(6) + N(7) + N(8) + N(9) + StrToInt('x') +\n"
       "            N(11) + N(12);\nend;",
       "EConvertError", true},
      {"a condition with twelve calls",
       "function main: string;\nbegin\n  Trace := '';\n  Result := 'no';\n"
       "  if N(1) + N(2) + N(3) + N(4) + N(5) + N(6) + N(7) + N(8) + N(9) + N(10) + N(11) + N(12) = 78 then\n"
       "    Result := 'yes';\n  Result := Result + ' ' + Trace;\nend;",
       "= yes 1,2,3,4,5,6,7,8,9,10,11,12,", true},
      {"a loop condition with ten calls, run many times",
       "function main: string;\nvar i: Integer;\nbegin\n  Trace := '';\n  i := 0;\n"
       "  while N(i) + N(1) + N(1) + N(1) + N(1) + N(1) + N(1) + N(1) + N(1) + N(1) < 12 do\n"
       "    i := i + 1;\n  Result := IntToStr(i) + ' ' + IntToStr(Length(Trace));\nend;",
       "= 3 ", true},
      {"a call statement whose argument has ten calls and twenty values",
       "function main: string;\nvar a: Integer;\nbegin\n  Trace := '';\n  Acc := 0;\n  a := 2;\n"
       "  Add(Two(1, a) + Two(2, a) + Two(3, a) + Two(4, a) + Two(5, a) + Two(6, a) + Two(7, a) +\n"
       "      Two(8, a) + Two(9, a) + Two(10, a));\n"
       "  Result := IntToStr(Acc) + ' ' + Trace;\nend;",
       "= 110 1:2,2:2,3:2,4:2,5:2,6:2,7:2,8:2,9:2,10:2,", true},
      {"a string right side with nine host calls",
       "function main: string;\nvar s: string;\nbegin\n  s := 'ab';\n"
       "  Result := IntToStr(Length(s)) + IntToStr(Length(s)) + UpperCase(s) + LowerCase('Q') + Copy(s, 1, 1) +\n"
       "            IntToStr(Pos('b', s)) + Trim(' x ') + IntToStr(Ord('A')) + Chr(66);\nend;",
       "= 22ABqa2x65B", true},
  });
}

// N.f(...) as a statement on a name only the host answers: the name is
// asked when the statement reaches it, the member called on the object it
// gives, with the errors, places and hooks of the token reader.
TEST_F(CallFormsMore, MemberCallsOnNamesTheHostAnswers) {
  // The list lives on this test's stack and the global pointer merely borrows it, which is why the
  // pointer is reset at the end.
  TStringList Host;
  CallFormsMoreHostList = &Host;
  // In the caught case Delete(0) empties the list, so indexes 1 and 2 are both refused and Result
  // ends at 20. The two cases marked false, an unknown member and an unanswered name, are compared
  // both ways but left out of the token count.
  const TBothWaysCase Cases[] = {
      {"calls on the host's object, in a loop",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Trace := '';\n"
       "  for i := 1 to 4 do\n    L.Add(IntToStr(N(i)));\n  L.Delete(0);\n  Result := L.Count;\nend;",
       "= 3", true},
      {"the member refuses its argument, caught",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n  L.Add('a');\n"
       "  for i := 0 to 2 do\n    try\n      L.Delete(i);\n    except\n      Result := Result + 10;\n"
       "    end;\nend;",
       "= 20", true},
      {"the member refuses its argument, uncaught",
       "function main: Integer;\nbegin\n  Result := 1;\n  L.Add('a');\n  L.Delete(7);\nend;",
       "EStringListError", true},
      {"an unknown member of the host's object",
       "function main: Integer;\nbegin\n  Result := 1;\n  L.NoSuchMember(1);\nend;",
       "error", false},
      {"a name the host does not answer",
       "function main: Integer;\nbegin\n  Result := 1;\n  Q.Add('a');\nend;",
       "error", false},
      {"an argument that fails before the host is asked",
       "function main: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Result := 1;\n"
       "  L.Add(IntToStr(1 div z));\nend;",
       "EDivByZero", true},
  };
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(CallFormsMoreDecls) + C.Source + "\nend.";
    // Each source runs under all three listening modes, since hooks must change neither the
    // outcome nor the agreement between the two ways.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, CallFormsMoreHostRun);
    if (!C.Compiled) continue;
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    // A first run whose reads aren't counted; only the repeat on the same program has to do
    // without the token reader.
    CallFormsMoreHostRun(P, Source, ltNothing, Lines);
    // The counter is a running total, so only its growth across the second run is checked.
    const std::uint64_t Before = KxTokenReadStatements();
    CallFormsMoreHostRun(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
  // Host is destroyed when the test returns, and the pointer must not outlast it.
  CallFormsMoreHostList = nullptr;
}

}  // namespace kxtest
