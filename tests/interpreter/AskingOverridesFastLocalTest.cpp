// Descendants that answer FastLocal themselves. The token reader asks
// FastLocal only in the expressions it keeps (from an expression's second
// reading on: a lone name, or a name with one index that FastLocal gives
// as an array, at the expression's own level), and reads the variable it
// answers without asking GetValue or GetElement. Such a class runs its
// bodies on the asking tree: every question must be asked in the same
// order with the same outcome as the token reader's run, and a second run
// reads no statement by tokens.
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Answers FastLocal with the frame's locals and, for the name Shadow,
// a variable of its own (so a kept expression reads 100 where GetValue
// would raise "unknown identifier" or read a local of that name); every
// lookup is logged with where the stream stands.
class TAskingOverridesFastLocal : public TKxInterpreterProgram {
 public:
  TAskingOverridesFastLocal() : TKxInterpreterProgram(nullptr) { Shadow.Value = 100; }
  std::vector<String> Log;
  TKxInterpreterVar Shadow;
  bool LocalsToo = true;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  TKxInterpreterVar* FastLocal(const String& Identifier) override {
    TKxInterpreterVar* V = nullptr;
    if (Cmp(Identifier, "Shadow")) V = &Shadow;
    else if (LocalsToo && GetLocalVars()) V = GetLocalVars()->FindVar(String(), Identifier);
    Log.push_back("fast " + Identifier + (V ? "" : " (none)") + Here());
    return V;
  }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + Here());
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetElement(Variable, Value, Args);
    Log.push_back("element " + (Found ? VarToStr(Value) : String("none")) + Here());
    return Found;
  }
};

// Only FastLocal overridden, answering nothing but Shadow.
class TAskingOverridesFastOnly : public TKxInterpreterProgram {
 public:
  TAskingOverridesFastOnly() : TKxInterpreterProgram(nullptr) { Shadow.Value = 7; }
  std::vector<String> Log;
  TKxInterpreterVar Shadow;
  TKxInterpreterVar* FastLocal(const String& Identifier) override {
    Log.push_back("fast " + Identifier);
    return Cmp(Identifier, "Shadow") ? &Shadow : nullptr;
  }
};

struct TAskingOverridesCase {
  const char* Name;
  const char* Source;
};

const char* const AskingOverridesUnit =
    "unit A;\nvar G: Integer; U: array[0..3] of Integer;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "procedure Grow(var n: Integer);\nbegin\n  n := n + 1;\nend;\n";

// Each body runs its expressions several times (a loop, or a routine
// called again), so they are read, then kept, then walked kept.
const TAskingOverridesCase AskingOverridesCases[] = {
    {"lone names in a loop",
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
     "  for i := 1 to 4 do k := k + i * 2 + G;\n  Result := k;\nend;\n"},
    {"an element of a local array, in and out of range",
     "function main: Integer;\nvar i, k: Integer; a: array[0..2] of Integer;\nbegin\n  k := 0;\n"
     "  for i := 0 to 2 do a[i] := i * 3;\n"
     "  for i := 0 to 3 do k := k + a[i] + 1;\n  Result := k;\nend;\n"},
    {"an element of a unit array, its index a local",
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
     "  for i := 0 to 3 do begin U[i] := i; k := k + U[i] * 2; end;\n  Result := k;\nend;\n"},
    {"an index that reads an element and calls",
     "function main: Integer;\nvar i, k: Integer; a: array[0..3] of Integer;\nbegin\n  k := 0;\n"
     "  for i := 0 to 3 do a[i] := 3 - i;\n"
     "  for i := 0 to 3 do k := k + a[a[i] + 0] * Twice(a[i] + 1) + 0;\n  Result := k;\nend;\n"},
    {"names after a call, a unit variable and a unit array's element",
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
     "  for i := 1 to 3 do k := Twice(i) + k + G + i * 2 + U[1] + i;\n  Result := k;\nend;\n"},
    {"a name the class answers itself",
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
     "  for i := 1 to 3 do k := k + Shadow + i + 0;\n  Result := k;\nend;\n"},
    {"a local of the name the class answers itself",
     "function main: Integer;\nvar i, k, Shadow: Integer;\nbegin\n  k := 0; Shadow := 1;\n"
     "  for i := 1 to 3 do begin k := k + Shadow * 2 + 1; Shadow := Shadow + 1; end;\n"
     "  Result := k;\nend;\n"},
    {"short expressions, sets and parentheses",
     "function main: Integer;\nvar i, k, m: Integer;\nbegin\n  k := 0;\n"
     "  for i := 1 to 3 do begin\n    k := k + i;\n    m := [0, i] + [3];\n"
     "    if m + k > 12 then k := k + (i + (k - 1) * 2);\n"
     "    k := -(k + i) * -1 + 0;\n  end;\n  Result := k + m;\nend;\n"},
    {"conditions and bounds",
     "function main: Integer;\nvar i, k, n: Integer;\nbegin\n  k := 0; n := 3;\n"
     "  while k + n < 20 + n do k := k + n;\n  for i := n - 1 + 0 to n + 1 + 0 do\n"
     "    if (i mod 2 = 0) and (k > 0) then k := k + i;\n"
     "  case k + n * 0 + 0 of 24: k := 1; 26: k := 2; else k := k + 100; end;\n"
     "  repeat n := n - 1 + 0; until n + 0 <= 0 + 0;\n  Result := k;\nend;\n"},
    {"var arguments given elements and names",
     "function main: Integer;\nvar i, k: Integer; a: array[0..2] of Integer;\nbegin\n  k := 0;\n"
     "  for i := 0 to 2 do begin Grow(a[i]); Grow(k); Grow(U[i]); end;\n"
     "  Result := k + a[0] + a[2] + U[1] + G + 0;\nend;\n"},
    {"a routine called again, its expressions kept across calls",
     "function Sum(n: Integer): Integer;\nvar j: Integer;\nbegin\n  Result := 0;\n"
     "  for j := 1 to n do Result := Result + j * n + 0;\nend;\n"
     "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
     "  for i := 1 to 3 do Result := Result + Sum(i) + Sum(i + 1) * 0;\nend;\n"},
    {"an error in a kept expression",
     "function main: Integer;\nvar i, k: Integer; s: String;\nbegin\n  k := 0; s := 'x';\n"
     "  for i := 1 to 3 do begin\n    if i = 3 then s := 'y';\n    k := k + i * 2 + Length(s) + 0;\n"
     "    if i = 3 then k := k + s + i;\n  end;\n  Result := k;\nend;\n"},
    {"an unknown name read kept",
     "function main: Integer;\nvar i, k: Integer;\nbegin\n  k := 0;\n"
     "  for i := 1 to 3 do if i < 3 then k := k + i + 1 else k := k + Nowhere + 1;\n"
     "  Result := k;\nend;\n"},
};

String AskingOverridesRun(TKxInterpreterProgram& P, std::vector<String>& Log, const String& Source,
                          TListenTo Listen, std::vector<String>& Lines) {
  Log.clear();
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Log) Out += "\n  " + L;
  return Out;
}

// Every case in a TDesc running its own way and in one reading tokens,
// three runs each, for every way of listening: the same outcome, trace
// and questions; no statement read by tokens after the first run; and
// FastLocal asked by the cases.
template <class TDesc>
void AskingOverridesExpectAgree(const char* Class) {
  bool Asked = false;
  for (const TAskingOverridesCase& C : AskingOverridesCases) {
    const String Source = String(AskingOverridesUnit) + C.Source + "end.";
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TDesc Run;
      TDesc Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 3; ++Pass) {
        std::vector<String> A, B;
        const std::uint64_t Before = KxTokenReadStatements();
        const String Got = AskingOverridesRun(Run, Run.Log, Source, Listen, A);
        const std::uint64_t Reads = KxTokenReadStatements() - Before;
        const String Want = AskingOverridesRun(Read, Read.Log, Source, Listen, B);
        EXPECT_EQ(Got, Want) << Class << ", " << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << Class << ", " << C.Name << ", listening " << Listen << ", run " << Pass;
        if (Pass > 1) EXPECT_EQ(Reads, 0u) << Class << ", " << C.Name << ", run " << Pass << "\n" << KxTokenReadKinds();
        for (const String& L : Read.Log) Asked = Asked || L.substr(0, 5) == "fast ";
      }
    }
  }
  EXPECT_TRUE(Asked) << Class << ": FastLocal is never asked";
}

}  // namespace

class AskingOverridesFastLocal : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(AskingOverridesFastLocal, QuestionsAndOutcomesAgreeWithTheTokenReader) {
  AskingOverridesExpectAgree<TAskingOverridesFastLocal>("FastLocal with locals");
  AskingOverridesExpectAgree<TAskingOverridesFastOnly>("FastLocal alone");
}

// The answer FastLocal gives is what a kept expression reads: the
// variable the class answers, not the local GetValue would find.
TEST_F(AskingOverridesFastLocal, TheVariableFastLocalAnswersIsRead) {
  const String Source = String(AskingOverridesUnit) +
                        "function main: Integer;\nvar i, k, Shadow: Integer;\nbegin\n  k := 0; Shadow := 1;\n"
                        "  for i := 1 to 3 do k := k * 1000 + Shadow + 0;\n  Result := k;\nend;\nend.";
  TAskingOverridesFastOnly P;
  // Read from the tokens, then twice kept: 1, then 7 twice.
  EXPECT_EQ(OutcomeOf(P, Source), "1007007");
  EXPECT_EQ(OutcomeOf(P, Source), "7007007");
  const std::uint64_t Before = KxTokenReadStatements();
  EXPECT_EQ(OutcomeOf(P, Source), "7007007");
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u);
}

}  // namespace kxtest
