// Statements that compiled code gives up on while the program's adapter
// answers names its own way (fields and elements given to var parameters,
// member calls, nested-field targets, field targets whose index calls) run
// on the tree that asks the interpreter's members as the token reader asks
// them: the outcome, the listeners and every question the adapter is asked
// (with where the stream stands) agree with the token reader's run, and a
// second run reads no statement by tokens.
#include <cstdint>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String AskingFormsAdaptersShown(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Answers records' fields its own way (reads add 100, stores double) and
// logs every question with the place of the stream.
class TAskingFormsAdaptersOwnWay : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  String Here(TKxInterpreterExpression* E) { return E ? "@" + IntToStr(E->PosBeg()) : String("@-"); }
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
    if (Found && Args.Obj && Args.ObjTyp == varRecord() && VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    Log->push_back("get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here(E) +
                   (Found ? " = " + AskingFormsAdaptersShown(Value) : String(" none")));
    return Found;
  }
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    Log->push_back("set " + Identifier + "=" + AskingFormsAdaptersShown(Value) + (Args.Obj ? " of" : "") + Here(E));
    const bool Field = Args.Obj && Args.ObjTyp == varRecord() && VarIsOrdinal(Value);
    return TKxInterpreterAdapter::SetValue(E, Identifier, Field ? Variant(Value.AsInteger() * 2) : Value, Args);
  }
};

class TAskingFormsAdaptersProgram : public TKxInterpreterProgram {
 public:
  explicit TAskingFormsAdaptersProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    auto* A = new TAskingFormsAdaptersOwnWay(this);
    A->Log = &Log;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
};

struct TAskingFormsAdaptersCase {
  const char* Name;
  const char* Body;  // main's statements, with Q: TPair, N: TNest, R: array of TPair, L: TStringList, i, k
};

const TAskingFormsAdaptersCase AskingFormsAdaptersCases[] = {
    {"a field given to a var parameter", "  Q.A := 1;\n  for i := 1 to 3 do AskAdBump(Q.A, i);\n  Result := IntToStr(Q.A);\n"},
    {"an element's field given to a var parameter",
     "  SetLength(R, 3);\n  for i := 0 to 2 do begin\n    R[i].B := i;\n    AskAdBump(R[i].B, AskAdTwice(i));\n  end;\n"
     "  Result := IntToStr(R[2].B);\n"},
    {"a nested field's target beside calls",
     "  N.P.A := 1;\n  for i := 1 to 3 do N.P.A := N.P.A + AskAdTwice(i);\n  Result := IntToStr(N.P.A);\n"},
    {"a field target whose index calls",
     "  SetLength(R, 4);\n  for i := 0 to 3 do R[AskAdTwice(i) div 2].A := i * 3;\n  Result := IntToStr(R[3].A);\n"},
    {"a member call given fields",
     "  L := TStringList.Create;\n  Q.A := 4;\n  for i := 1 to 3 do L.Add(IntToStr(Q.A + i));\n"
     "  Result := L.Text;\n  L.Free;\n"},
    {"a var parameter's element past the array's end",
     "  SetLength(R, 2);\n  AskAdBump(R[1].A, 1);\n  AskAdBump(R[AskAdTwice(1)].A, 1);\n  Result := 'x';\n"},
};

String AskingFormsAdaptersSource(const char* Body) {
  return String("unit A;\ntype TPair = record A, B: Integer; end;\ntype TNest = record P: TPair; C: Integer; end;\n"
                "procedure AskAdBump(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
                "function AskAdTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
                "function main: String;\nvar Q: TPair;\n  N: TNest;\n  R: array of TPair;\n  L: TStringList;\n"
                "  i, k: Integer;\nbegin\n") +
         Body + "end;\nend.";
}

}  // namespace

class AskingFormsAdapters : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(AskingFormsAdapters, GivenUpStatementsAskAsTheTokenReaderAsks) {
  for (const TAskingFormsAdaptersCase& C : AskingFormsAdaptersCases) {
    const String Source = AskingFormsAdaptersSource(C.Body);
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TAskingFormsAdaptersProgram Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        Run.Log.clear();
        Read.Log.clear();
        std::vector<String> A, B;
        const std::uint64_t Before = KxTokenReadStatements();
        const String Got = ListenedOutcomeAndLastError(Run, Source, Listen, A);
        const std::uint64_t Reads = KxTokenReadStatements() - Before;
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        EXPECT_EQ(Got, Want) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Run.Log, Read.Log) << C.Name << ", listening " << Listen << ", run " << Pass;
        // The adapter was asked for fields at all.
        EXPECT_FALSE(Read.Log.empty()) << C.Name;
        if (Pass == 2) EXPECT_EQ(Reads, 0u) << C.Name << "\n" << KxTokenReadKinds();
      }
    }
  }
}

}  // namespace kxtest
