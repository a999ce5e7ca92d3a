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
class TOnClauseLookupsAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  // Stays null until the program's constructor points it at the program's own list, so lookups
  // made before that are counted but not logged.
  std::vector<String>* Log = nullptr;
  // Counts only the lookups of Exception. The number goes into the log line, so it shows how often
  // the name was asked as well as in which order.
  int Asked = 0;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    // A name looked up as a field of a record is no class name of a clause, so it is neither
    // counted nor logged.
    const bool Field = Args.Obj && Args.ObjTyp == varRecord();
    if (!Field && SameText(Identifier, "Exception")) {
      ++Asked;
      if (Log) Log->push_back("ask " + Identifier + " #" + IntToStr(Asked));
    } else if (!Field && Log && SameText(Identifier, "EZeroDivide")) {
      Log->push_back("ask " + Identifier);
    }
    // The answer is still the base adapter's; the override only observes, so script outcomes do
    // not depend on the logging.
    return TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
  }
};

class TOnClauseLookupsProgram : public TKxInterpreterProgram {
 public:
  // Old holds the previous adapter until the constructor ends, after SetAdapter has put the new
  // one in place, so the program never points at a deleted adapter.
  explicit TOnClauseLookupsProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    A = new TOnClauseLookupsAdapter(this);
    A->Log = &Log;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  TOnClauseLookupsAdapter* A;
  std::vector<String> Log;
};

struct TOnClauseLookupsCase {
  const char* Name;
  const char* Body;  // of main: String, with locals k, n: Integer
};

// Each body reaches its clauses three times, once for each k. In the last one k - k makes the
// divisor zero at run time; the clause takes the exception, so Result becomes 123 and the else
// part adds nothing.
const TOnClauseLookupsCase OnClauseLookupsCases[] = {
    {"three raises in a loop",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      HostFail('x' + IntToStr(k));\n    except\n"
     "      on E: Exception do Result := Result + E.Message;\n    end;"},
    {"two clauses, the first passed by each time",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      HostFail('y' + IntToStr(k));\n    except\n"
     "      on E: EZeroDivide do Result := Result + 'z';\n      on E: Exception do Result := Result + E.Message;\n"
     "    end;"},
    {"a clause without a variable, then an else part",
     "Result := '';\n  for k := 1 to 3 do\n    try\n      n := k div (k - k);\n    except\n"
     "      on Exception do Result := Result + IntToStr(k);\n    else\n      Result := Result + 'e';\n    end;"},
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
      // Both programs live through the two passes, so the second pass meets whatever the first one
      // kept. A class remembered from pass 1 would show as missing lines in Run.Log.
      TOnClauseLookupsProgram Read(true), Run(false);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        // Reset together with the clearing of both logs below, so that numbering starts at #1 in
        // each pass for both programs.
        Read.A->Asked = Run.A->Asked = 0;
        std::vector<String> B, A;
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        // Taken after the token reader's run, so that its statements do not count against the
        // compiled one.
        const std::uint64_t Before = KxTokenReadStatements();
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want) << "run " << Pass;
        // Only the second pass has to run without reading statements by token; the first is
        // compared by outcome, hooks and lookups alone.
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
