// Statements with calls under an adapter of a class of its own, one that
// answers names and records' fields its own way: compiled bodies ask it
// for every routine and every field where the token reader asks, in the
// same order (same value, error, place, hook trace, LastError and the
// adapter's own log), and a body run again reads no statement by tokens
// where the statement's form lets it ask so.
#include <cstdint>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Every name asked of this adapter is logged: a routine by its name, a
// record's field with its value. An ordinal field reads 100 more than it
// holds and keeps twice what is stored, so a field read or stored past
// the adapter shows in the result.
class TCallGiveUpsAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Field = Args.Obj && Args.ObjTyp == varRecord();
    if (Log && !Field) Log->push_back("ask " + Identifier + "/" + IntToStr(Args.Count));
    if (!TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args)) return false;
    if (Field) {
      if (Log) Log->push_back("get " + Identifier + "=" + (VarIsOrdinal(Value) ? VarToStr(Value) : String("?")));
      if (VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    }
    return true;
  }
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!(Args.Obj && Args.ObjTyp == varRecord())) return TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
    if (Log) Log->push_back("set " + Identifier + "=" + VarToStr(Value));
    return TKxInterpreterAdapter::SetValue(E, Identifier, VarIsOrdinal(Value) ? Variant(Value.AsInteger() * 2) : Value,
                                           Args);
  }
};

// A program run under that adapter, reading tokens when TokenRead.
class TCallGiveUpsProgram : public TKxInterpreterProgram {
 public:
  explicit TCallGiveUpsProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    auto* A = new TCallGiveUpsAdapter(this);
    A->Log = &Log;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
};

const char* const CallGiveUpsDecls =
    "unit A;\n"
    "type TCallGiveUpsPair = record A, B: Integer; S: String; end;\n"
    "procedure CallGiveUpsAdd(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
    "function CallGiveUpsTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n";

struct TCallGiveUpsCase {
  const char* Name;
  // The body of main: String, with Q: TCallGiveUpsPair, R: array [0..2] of
  // TCallGiveUpsPair, i, k: Integer.
  const char* Body;
  bool Raises;
  // Whether the second run reads no statement by tokens.
  bool Compiled;
};

// Calls stored into variables and fields, call statements, calls among
// the arguments, a var parameter given a lone name or a value that is no
// variable, and the forms still left to the token reader (a field or an
// element given as an argument, a field of an element past the end).
const TCallGiveUpsCase CallGiveUpsCases[] = {
    {"a host routine's result", "k := 7;\n  Result := IntToStr(k) + IntToStr(k * 2);", false, true},
    {"a script routine's result in a loop", "k := 1;\n  for i := 1 to 3 do k := CallGiveUpsTwice(k) + i;\n"
                                            "  Result := IntToStr(k);", false, true},
    {"calls among the arguments", "Result := IntToStr(CallGiveUpsTwice(CallGiveUpsTwice(3)));", false, true},
    {"a var parameter given a lone name", "k := 1;\n  for i := 1 to 3 do CallGiveUpsAdd(k, i);\n"
                                          "  Result := IntToStr(k);", false, true},
    {"a call stored into a field", "Q.A := 1;\n  for i := 1 to 3 do Q.A := CallGiveUpsTwice(i) + Q.A;\n"
                                   "  Result := IntToStr(Q.A + 0);", false, true},
    {"a field stored from itself", "Q.A := 0;\n  for i := 1 to 3 do Q.A := Q.A + i;\n  Result := IntToStr(Q.A + 0);",
     false, true},
    {"fields of a local array's elements", "for i := 0 to 2 do R[i].B := CallGiveUpsTwice(i);\n"
                                           "  for i := 0 to 2 do R[i].A := R[i].B + i;\n"
                                           "  Result := IntToStr(R[0].A + R[1].A + R[2].B);", false, true},
    {"a string field from a call", "Q.S := 'x';\n  for i := 1 to 2 do Q.S := Q.S + IntToStr(i);\n  Result := Q.S + '';",
     false, true},
    {"a value that is no variable for a var parameter", "CallGiveUpsAdd(1 + 2, 1);\n  Result := 'no';", true, true},
    {"an unknown routine", "k := CallGiveUpsNoSuchRoutine(1);\n  Result := 'no';", true, true},
    {"a field given by value", "Q.A := 4;\n  Result := IntToStr(CallGiveUpsTwice(Q.A));", false, false},
    {"a field given for a var parameter", "Q.A := 4;\n  CallGiveUpsAdd(Q.A, 3);\n  Result := IntToStr(Q.A + 0);",
     false, false},
    {"an element's field past the end", "k := 3;\n  R[k].A := CallGiveUpsTwice(1);\n  Result := 'no';", true, false},
};

String CallGiveUpsSource(const char* Body) {
  return String(CallGiveUpsDecls) +
         "function main: String;\nvar Q: TCallGiveUpsPair; R: array [0..2] of TCallGiveUpsPair; i, k: Integer;\n"
         "begin\n  " +
         Body + "\nend;\nend.";
}

}  // namespace

class CallGiveUps : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Outcome, hook trace and the adapter's log agree with the token
// reader's, run after run, whichever way the run is listened to.
TEST_F(CallGiveUps, AnAdapterOfItsOwnClassIsAskedAsTheTokenReaderAsksIt) {
  for (const TCallGiveUpsCase& C : CallGiveUpsCases) {
    const String Source = CallGiveUpsSource(C.Body);
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TCallGiveUpsProgram Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        Run.Log.clear();
        Read.Log.clear();
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want)
            << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Run.Log, Read.Log) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Want.substr(0, 2) == "= ", !C.Raises) << C.Name << ": " << Want;
      }
    }
  }
}

// Once compiled, the forms that ask the adapter as the token reader asks
// run without a statement read by tokens (an error on the way included).
TEST_F(CallGiveUps, FormsAskingTheAdapterStayCompiled) {
  for (const TCallGiveUpsCase& C : CallGiveUpsCases) {
    if (!C.Compiled) continue;
    const String Source = CallGiveUpsSource(C.Body);
    TCallGiveUpsProgram P(false);
    std::vector<String> Lines;
    ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
    const std::uint64_t Before = KxTokenReadStatements();
    ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
    EXPECT_FALSE(P.Log.empty()) << C.Name << ": nothing asked";
  }
}

// A host routine the script calls sets an adapter of its own class in
// the middle of a statement: the calls after it in that statement, and
// every statement after it, ask the new adapter as the token reader does
// (host routines: the script's own are registered with the adapter the
// run began with).
TEST_F(CallGiveUps, AnAdapterSetByAHostRoutineIsAskedByTheCallsAfterIt) {
  // The program the host routine works on, and the adapters it took away
  // (kept alive until the run is over).
  static TCallGiveUpsProgram* Target = nullptr;
  static std::vector<std::unique_ptr<TKxInterpreterAdapter>>* Taken = nullptr;
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "CallGiveUpsSetOwnAdapter",
                                [](Variant& Out, TKxInterpreterArgs& Args) {
                                  Out = Args.Values[0];
                                  if (Args.Values[0].AsInteger() != 2) return;
                                  auto* A = new TCallGiveUpsAdapter(Target);
                                  A->Log = &Target->Log;
                                  Taken->emplace_back(Target->GetAdapter());
                                  Target->SetAdapter(A);
                                },
                                1, {varInteger}, varInteger),
                            true);
  (void)Once;
  const String Source = CallGiveUpsSource(
      "k := 1;\n  Q.A := 0;\n  for i := 1 to 3 do begin\n    k := CallGiveUpsSetOwnAdapter(i) + StrToInt(IntToStr(k)) * 2;\n"
      "    Q.A := Q.A + StrToInt(IntToStr(i));\n  end;\n  Result := IntToStr(k) + ' ' + IntToStr(Q.A + 0);");
  const auto Outcome = [&](TCallGiveUpsProgram& P, bool TokenRead) {
    std::vector<std::unique_ptr<TKxInterpreterAdapter>> Kept;
    Target = &P;
    Taken = &Kept;
    // A program under the library's adapter to start with.
    std::unique_ptr<TKxInterpreterAdapter> Own(P.GetAdapter());
    P.SetAdapter(new TKxInterpreterAdapter(&P));
    if (TokenRead) KxSetTokenReading(P, true);
    std::vector<String> Lines;
    const String Out = ListenedOutcomeAndLastError(P, Source, ltStatements, Lines);
    Target = nullptr;
    Taken = nullptr;
    String Trace;
    for (const String& L : Lines) Trace += L + " ";
    return Out + " | " + Trace;
  };
  for (int Pass = 1; Pass <= 2; ++Pass) {
    TCallGiveUpsProgram Run(false), Read(true);
    const String Want = Outcome(Read, true);
    EXPECT_EQ(Outcome(Run, false), Want) << "run " << Pass;
    EXPECT_EQ(Run.Log, Read.Log) << "run " << Pass;
    EXPECT_EQ(Want.substr(0, 2), "= ") << Want;
    EXPECT_FALSE(Read.Log.empty()) << Want;
  }
}

}  // namespace kxtest
