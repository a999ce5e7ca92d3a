// The class an 'on' clause names, under an adapter of a class of its own
// (one overriding GetValue): such an adapter may answer the name
// differently each time, so compiled code asks it every time an exception
// reaches the clause, as the token reader does.
#include <cstdint>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Logs the clauses' class names asked of it (Exception, EZeroDivide).
// From the ShiftAt-th question on, 'Exception' means EAbort (0: never).
class TOnClauseLookupsAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  int ShiftAt = 0;
  int Asked = 0;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Field = Args.Obj && Args.ObjTyp == varRecord();
    if (!Field && SameText(Identifier, "Exception")) {
      ++Asked;
      if (Log) Log->push_back("ask " + Identifier + " #" + IntToStr(Asked));
      if (ShiftAt && Asked >= ShiftAt) return TKxInterpreterAdapter::GetValue(E, "EAbort", Value, Args);
    } else if (!Field && Log && SameText(Identifier, "EZeroDivide")) {
      Log->push_back("ask " + Identifier);
    }
    return TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
  }
};

class TOnClauseLookupsProgram : public TKxInterpreterProgram {
 public:
  TOnClauseLookupsProgram(bool TokenRead, int ShiftAt) : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    A = new TOnClauseLookupsAdapter(this);
    A->Log = &Log;
    A->ShiftAt = ShiftAt;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  TOnClauseLookupsAdapter* A;
  std::vector<String> Log;
};

struct TOnClauseLookupsCase {
  const char* Name;
  const char* Body;  // of main: String, with locals k, n: Integer
  int ShiftAt;
};

const TOnClauseLookupsCase OnClauseLookupsCases[] = {
    {"three raises in a loop",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      HostFail('x' + IntToStr(k));\n    except\n"
     "      on E: Exception do Result := Result + E.Message;\n    end;",
     0},
    {"three raises, the name meaning another class from the second question on",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      HostFail('x' + IntToStr(k));\n    except\n"
     "      on E: Exception do Result := Result + E.Message;\n    end;",
     2},
    {"two clauses, the first passed by each time",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      HostFail('y' + IntToStr(k));\n    except\n"
     "      on E: EZeroDivide do Result := Result + 'z';\n      on E: Exception do Result := Result + E.Message;\n"
     "    end;",
     0},
    {"a clause without a variable, then an else part",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      n := k div (k - k);\n    except\n"
     "      on Exception do Result := Result + IntToStr(k);\n    else\n      Result := Result + 'e';\n    end;",
     3},
};

String OnClauseLookupsSource(const char* Body) {
  return String("unit A;\nfunction main: String;\nvar k, n: Integer;\nbegin\n  ") + Body + "\nend;\nend.";
}

}  // namespace

class OnClauseLookups : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(OnClauseLookups, ClassesAreAskedEachTimeAsTheTokenReaderAsks) {
  for (const TOnClauseLookupsCase& C : OnClauseLookupsCases) {
    SCOPED_TRACE(C.Name);
    const String Source = OnClauseLookupsSource(C.Body);
    for (TListenTo Listen : {ltNothing, ltAll}) {
      SCOPED_TRACE(std::to_string(Listen));
      TOnClauseLookupsProgram Read(true, C.ShiftAt), Run(false, C.ShiftAt);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        // The adapter's count starts again each run, so a class it
        // answers differently later shows in each run.
        Read.A->Asked = Run.A->Asked = 0;
        std::vector<String> B, A;
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        printf("JJDBG %s\n", std::string(Want).c_str());
        const std::uint64_t Before = KxTokenReadStatements();
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want) << "run " << Pass;
        if (Pass == 2) {
          EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
        }
        EXPECT_EQ(A, B) << "run " << Pass;
        EXPECT_EQ(Run.Log, Read.Log) << "run " << Pass;
        Read.Log.clear();
        Run.Log.clear();
      }
    }
  }
}

}  // namespace kxtest
