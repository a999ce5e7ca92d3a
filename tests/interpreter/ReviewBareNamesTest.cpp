// A routine named without brackets beside other operands, where another
// scope (a unit the script uses, the host) has a name of the same
// spelling, and where the host hooks every name: the library's program
// gives what reading the tokens gives, with the same hook calls.
#include "TestBindings.h"

#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

// Count adds one to Total on every call, so from a Total of 0 the first call gives 1001 and the
// second 1002. A call made twice or left out therefore changes the result.
const char* const BareNamesLib =
    "unit BareLib;\nvar Total: Integer;\n"
    "function Count: Integer;\nbegin\n  Total := Total + 1;\n  Result := 1000 + Total;\nend;\n"
    "const Ten = 10;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\nend.";

// The outcome and every name the host was asked for, with where.
String BareNamesRun(TKxInterpreterProgram& P, const String& Source, bool HostAnswers,
                    std::vector<String>& Asked, bool Listen = true) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([](const String& Name, String& Text, bool& Done) {
    if (Cmp(Name, "BareLib")) {
      Text = BareNamesLib;
      Done = true;
    }
  }));
  // The handler refers to the caller's Asked, so each call of BareNamesRun sets a new one before
  // P.Run.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, HostAnswers](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // The entry is added before the answer is decided, so names the host declines are recorded
        // too. Count without arguments at position 120 gives Count/0@120.
        Asked.push_back(Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        // Count is also a routine in the sources. The host's 50 is far from BareLib's 1001, so the
        // result shows which of the two was taken.
        if (HostAnswers && (Cmp(Name, "Count") || Cmp(Name, "HostSeven"))) {
          V = Cmp(Name, "Count") ? 50 : 7;
          Done = true;
        }
      }));
  if (!Listen) P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetSource(Source);
  try {
    P.Run();
    return "= " + VarToStr(P.Value());
  } catch (EKxInterpreterError& X) {
    // This handler stands before the one for Exception, so an interpreter error keeps its code and
    // position in the text that is compared.
    return Format("error %d at %d: %s", {X.ErrCode, X.ErrPos, X.Message()});
  } catch (Exception& X) {
    return String(X.ClassName()) + ": " + X.Message();
  }
}

}  // namespace

TEST(ReviewBareNames, NamesOfOtherScopesBesideCalls) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Source;
  };
  // The cases hold no expected value, as the token-reading program supplies it. In the first,
  // Count read as the variable gives 3 + 6 = 9, while the used unit's routine would bring in a
  // number above 1000.
  const TCase Cases[] = {
      {"a unit-level variable of the script shadows the used unit's routine",
       "unit M;\nuses BareLib;\nvar Count: Integer;\nfunction main: Integer;\nbegin\n  Count := 3;\n"
       "  Result := Count + Twice(Count);\nend;\nend."},
      {"the used unit's routine, called by its name beside a call",
       "unit M;\nuses BareLib;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + Count * Twice(i);\nend;\nend."},
      {"a routine of the script and a host name of the same spelling",
       "unit M;\nvar Calls: Integer;\nfunction Count: Integer;\nbegin\n  Calls := Calls + 1;\n  Result := Calls;\nend;\n"
       "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + Count + Twice(HostSeven);\nend;\nend."},
      {"a host name beside a routine called by its name",
       "unit M;\nfunction Two: Integer;\nbegin\n  Result := 2;\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + HostSeven * Two;\nend;\nend."},
      {"names the run-time library and the classes answer, beside a call",
       "unit M;\nuses BareLib;\nfunction main: string;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to 2 do Result := Result + VarToStr(Twice(i)) +"
       " VarToStr(Null = Twice(i)) + VarToStr(TObject <> nil);\nend;\nend."},
      {"a routine's name inside itself recurses",
       "unit M;\nvar Calls: Integer;\nfunction Down: Integer;\nbegin\n  Calls := Calls + 1;\n"
       "  if Calls < 4 then Result := Down * 2 + HostSeven else Result := 1;\nend;\n"
       "function main: Integer;\nbegin\n  Result := Down;\nend;\nend."},
  };
  for (const TCase& C : Cases)
    for (bool HostAnswers : {false, true}) {
      // Both programs live through the two runs, so the second run also covers what the first left
      // behind in them.
      TTokenRead Read;
      TKxInterpreterProgram Compiled(nullptr);
      for (int Run = 1; Run <= 2; ++Run) {
        std::vector<String> A, B;
        const String Want = BareNamesRun(Read, C.Source, HostAnswers, A);
        EXPECT_EQ(BareNamesRun(Compiled, C.Source, HostAnswers, B), Want)
            << C.Name << ", host answers " << HostAnswers << ", run " << Run;
        // Equal values are not enough: a name asked twice, in another order or at another place
        // fails here.
        EXPECT_EQ(B, A) << C.Name << ", host answers " << HostAnswers << ", run " << Run;
      }
    }
}

// A name no routine answers (the host's value, another unit's constant)
// beside other operands is read where it stands, without sending its
// statement the token-reading way.
TEST(ReviewBareNames, ValuesNoRoutineAnswersRunCompiled) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Want;
    bool Host = true;  // with the name event
  };
  // The sums are 7 * 1 + 7 * 2 + 7 * 3 = 42, then 7 + 1 = 8 because 7 > 6, and 3 * (10 + 20) = 90.
  // In the last case 54 is the offset of Nowhere counted from zero: 8 + 24 + 6 characters in the
  // lines before it and 16 on its own.
  const TCase Cases[] = {
      {"the host's value beside an operator",
       "unit M;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + HostSeven * i;\nend;\nend.",
       "= 42"},
      {"the host's value alone and as an operand of a condition",
       "unit M;\nfunction main: Integer;\nvar v: Integer;\nbegin\n  v := HostSeven;\n"
       "  if HostSeven > 6 then Result := v + 1 else Result := 0;\nend;\nend.",
       "= 8"},
      {"a used unit's constant beside a call of its routine",
       "unit M;\nuses BareLib;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + Ten + Twice(Ten);\nend;\nend.",
       "= 90", false},
      {"a name that means nothing, where reading raises it",
       "unit M;\nfunction main: Integer;\nbegin\n  Result := 1 + Nowhere * 2;\nend;\nend.",
       "error 104 at 54"},
  };
  for (const TCase& C : Cases) {
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    std::vector<String> A, B;
    const String Want = BareNamesRun(Read, C.Source, true, A, C.Host);
    // Only the start is compared, so an expected error gives its code and place without the
    // message text.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
    EXPECT_EQ(BareNamesRun(Compiled, C.Source, true, B, C.Host), Want) << C.Name;
    EXPECT_EQ(B, A) << C.Name;
    // Run again, the body compiled and its names found: nothing is read
    // from the tokens.
    A.clear();
    B.clear();
    // The token-reading program runs again only to fill A for the comparison with B. It has to run
    // before the counter is taken, or its own statements would be counted against the compiled
    // program.
    BareNamesRun(Read, C.Source, true, A, C.Host);
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(BareNamesRun(Compiled, C.Source, true, B, C.Host), Want) << C.Name;
    // An outcome that is an error is exempt from the count; its value and hook calls are still
    // compared.
    if (Want[0] == '=') { EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds(); }
    EXPECT_EQ(B, A) << C.Name;
  }
}
