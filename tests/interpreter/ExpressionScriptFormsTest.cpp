// Scripts of one expression in the forms users write: members and elements
// of a host's object, set constructors, open array arguments, names read
// while the operators before them wait for their right sides, and text the
// expression stops before. Each runs token-read and on the tree made for
// its text with the same value, error, place, last error, stream position
// and name events, and, once made, hands the evaluator nothing.
#include "Classes.h"
#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

class ExpressionScriptForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool ListClasses = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)ListClasses;
  }
};

// L is a list of the host's holding "b", "a", "c"; Counter counts its reads.
String FormsRun(TKxInterpreterProgram& P, TStringList& L, const String& Source, TListenTo Listen,
                std::vector<String>& Lines) {
  int Reads = 0;
  const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, [&](const String& Name, Variant& V) {
    if (Cmp(Name, "HostN")) V = 5;
    else if (Cmp(Name, "Counter")) V = ++Reads;
    else if (Cmp(Name, "L")) V = O2V(&L);
    else return false;
    return true;
  });
  String Value;
  try {
    Value = VarToStr(P.Value());
  } catch (Exception& E) {
    Value = String(E.ClassName());
  }
  return WithLastErrorLine(P, Out) + " value " + Value + " reads " + IntToStr(Reads) + " list " +
         L.GetCommaText();
}

TEST_F(ExpressionScriptForms, AgreeWithTheEvaluatorAndRunOnTheTree) {
  const std::pair<const char*, const char*> Cases[] = {
      // Names read with values of the expression held before them.
      {"Counter + Counter * 10 - Counter", "= 18"},
      {"1 + 2 + IntToStr(HostN + 1 + Counter) + 'x'", "error"},
      {"'<' + IntToStr(1 + 2 + HostN) + '>'", "= <8>"},
      {"(1 = 2) or (Counter > 0) and (Counter < 9)", "= True"},
      // Members and elements of the host's object.
      {"L.Count * 10 + HostN", "= 35"},
      {"L.Strings[1] + L[0] + L[HostN - 3]", "= abc"},
      {"L.IndexOf('c') + L.IndexOf('zz')", "= 1"},
      {"Length(L.CommaText) + L.Count", "= 8"},
      {"L.Strings[7]", "EStringListError"},
      {"L.Nothing + 1", "error 104"},
      {"HostN.Count", "error 109"},
      // Set constructors, alone and with names among their elements.
      {"[1, HostN] = [HostN, 1]", "= True"},
      {"([1, 3] + [Counter]) - [3] = [1]", "= True"},
      {"[HostN, 40]", "error 31"},
      {"[1..3, HostN] = [1, 2, 3, 5]", "= True"},
      {"[HostN..Counter] = []", "= True"},
      {"[Counter..40]", "error 31"},
      {"[Counter + 1]", "error 103"},
      // Where the text goes wrong, after what comes before it is read.
      {"[Counter..]", "error 103"},
      {"[Counter 2]", "error 103"},
      {"[Counter, 'a']", "error 103"},
      {"Counter + (Counter * 2", "error 103"},
      {"Counter + Counter Counter", "error 110"},
      {"IntToStr(Counter, ) + 'x'", "error 103"},
      {"Counter * * 2", "error 103"},
      // Open array arguments, their items read as arguments are.
      {"Format('%d-%s-%d', [1 + Counter, L[2], HostN])", "= 2-c-5"},
      {"Format('%s', [])", "EConvertError"},
      // Text the expression stops before is left unread.
      {"Counter + 1 in [1, 2]", "= 2 stream@14"},
      {"L[0] + 'x' ) junk", "= bx stream@12"},
      // A name before ':' is read as an assignment's target: nothing is
      // read or stored, and the script gives no value.
      {"L.Sorted := True", "=  stream@1"},
      {"HostN := Counter", "=  stream@7"},
  };
  for (const auto& [Source, Want] : Cases) {
    for (TListenTo Listen : {ltNothing, ltAll}) {
      TStringList LRead, LTree;
      for (TStringList* L : {&LRead, &LTree}) L->SetCommaText("b,a,c");
      TTokenRead Read;
      TKxInterpreterProgram Tree(nullptr);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Expected = FormsRun(Read, LRead, Source, Listen, B);
        const String Kinds = KxTokenReadKinds();
        EXPECT_EQ(FormsRun(Tree, LTree, Source, Listen, A), Expected) << Source << ", run " << Pass;
        EXPECT_EQ(A, B) << Source << ", run " << Pass;
        EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Source;
        if (Pass == 2) EXPECT_EQ(KxTokenReadKinds(), Kinds) << Source;
      }
    }
  }
}

// Chains that leave an entry on the evaluator's stack per operator, the
// last name read with the stack nearly full: up to the longest chain the
// stack holds the tree gives the evaluator's value; a longer one its error
// where the stack fills, before the name is read.
TEST_F(ExpressionScriptForms, ChainsAtTheValueStacksEdge) {
  int Held = 0;
  for (int N = 196; N <= 203; ++N) {
    String Source = "1";
    for (int I = 1; I < N; ++I) Source += " + 1";
    Source += " + Counter";
    TStringList LRead, LTree;
    TTokenRead Read;
    TKxInterpreterProgram Tree(nullptr);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Expected = FormsRun(Read, LRead, Source, ltAll, B);
      const String Kinds = KxTokenReadKinds();
      EXPECT_EQ(FormsRun(Tree, LTree, Source, ltAll, A), Expected) << N;
      EXPECT_EQ(A, B) << N;
      if (Pass == 2) EXPECT_EQ(KxTokenReadKinds(), Kinds) << N << ": " << Expected;
      if (Expected.substr(0, 2) == "= ") Held = N;
      else EXPECT_EQ(Expected.substr(0, 8), "error 8 ") << N;
    }
  }
  // Both sides of the edge were met.
  EXPECT_GT(Held, 196);
  EXPECT_LT(Held, 203);
}

// The form interpreter answers no names of a script of one expression
// ahead: its scripts run on the same tree, asking its lookups as the
// evaluator asks them.
TEST_F(ExpressionScriptForms, FormInterpreterScripts) {
  const std::pair<const char*, const char*> Cases[] = {
      {"1 + 2 * 3 - Length('ab')", "= 5"},
      {"IntToStr(Length('abc') + 1 + 2) + 'x'", "= 6x"},
      {"[1, 2] + [3] = [1, 2, 3]", "= True"},
      {"Format('%d:%s', [7, 'q'])", "= 7:q"},
      {"'<' + IntToStr(1 + 2 + Length('ab')) + '>'", "= <5>"},
      {"2 + Missing(3)", "error 104 at 4"},
      {"'abc' + 1", "error 53"},
  };
  for (const auto& [Source, Want] : Cases) {
    for (TListenTo Listen : {ltNothing, ltAll}) {
      TKxInterpreterFm Tree(nullptr), Read(nullptr);
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Expected = WithLastErrorLine(Read, ListenedOutcomeOf(Read, Source, Listen, B));
        const String Kinds = KxTokenReadKinds();
        EXPECT_EQ(WithLastErrorLine(Tree, ListenedOutcomeOf(Tree, Source, Listen, A)), Expected) << Source;
        EXPECT_EQ(A, B) << Source << ", run " << Pass;
        EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Source;
        if (Pass == 2) EXPECT_EQ(KxTokenReadKinds(), Kinds) << Source;
      }
    }
  }
}

}  // namespace
}  // namespace kxtest
