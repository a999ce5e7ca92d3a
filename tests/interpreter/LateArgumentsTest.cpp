// Arguments with unit-level names read after an earlier call of the same
// statement (Pair(Grow(10), ga[9])) are worked out only when they are
// reached, so a value that would not stand before the call (an element the
// call makes) keeps the statement compiled; one still wrong after the call
// raises as the token reader raises it. And a routine whose only statement
// stores a constructor's object in a unit-level variable stays compiled on
// every run of the same program object.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

void RegisterClasses() {
  RegisterTestBindings();
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

// A unit whose routines change the unit-level array ga and Integer K, with
// main's var section and body Body.
String Unit(const char* Body) {
  return String(
             "unit T;\nvar ga: array of Integer; gs: string; K: Integer;\n"
             "function Grow(n: Integer): Integer;\nbegin\n  SetLength(ga, n);\n"
             "  if n > 9 then ga[9] := 5;\n  Result := n;\nend;\n"
             "function Bump(n: Integer): Integer;\nbegin\n  K := K + n;\n  gs := gs + 'b';\n"
             "  Result := n;\nend;\n"
             "function Pair(a, b: Integer): Integer;\nbegin\n  Result := a * 100 + b;\nend;\n"
             "function Three(a, b, c: Variant): string;\nbegin\n"
             "  Result := VarToStr(a) + ',' + VarToStr(b) + ',' + VarToStr(c);\nend;\n"
             "function main: string;\n") +
         Body + "\nend.";
}

struct TLateCase {
  const char* Name;
  const char* Body;
  const char* Want;  // empty: whatever the token reader gives
  int MaxTokenRead;  // per compiled run; -1: any
};

const TLateCase Cases[] = {
    {"an element the earlier call makes, in a loop",
     "var i: Integer;\nbegin\n  for i := 1 to 30 do begin\n    SetLength(ga, 2);\n"
     "    K := K + Pair(Grow(10), ga[9]);\n  end;\n  Result := IntToStr(K);\nend;",
     "30150", 0},
    {"unit-level names the earlier call changes, read after it, beside one read before it",
     "var i: Integer; s: string;\nbegin\n  for i := 1 to 5 do\n"
     "    s := s + Three(K, Bump(i), K) + Three(Bump(1), gs, Length(gs)) + ';';\n"
     "  Result := s;\nend;",
     "", 0},
    {"a late element beside an early one and a late call of its own",
     "var i, t: Integer;\nbegin\n  for i := 1 to 20 do begin\n    SetLength(ga, 3);\n"
     "    ga[1] := i;\n    t := t + Pair(ga[1], Grow(10)) + Pair(Grow(12), ga[9] + ga[11]);\n"
     "  end;\n  Result := IntToStr(t);\nend;",
     "", 0},
    {"a late element that fails on some passes and is caught",
     "var i: Integer;\nbegin\n  for i := 1 to 40 do begin\n    SetLength(ga, 0);\n"
     "    try\n      K := K + Pair(Grow(i mod 2 * 10 + 5), ga[9]);\n"
     "    except\n      on E: Exception do gs := E.Message;\n    end;\n  end;\n"
     "  Result := IntToStr(K) + ' ' + gs;\nend;",
     "", -1},
    {"a late element still out of bounds after the call",
     "begin\n  SetLength(ga, 2);\n  K := K + Pair(Grow(4), ga[9]);\n  Result := 'reached';\nend;",
     "", -1},
    {"a late element as a statement's call argument, out of bounds",
     "begin\n  Pair(Grow(3),\n    ga[7]);\n  Result := 'reached';\nend;", "", -1},
};

class LateArguments : public ::testing::TestWithParam<TLateCase> {
 protected:
  void SetUp() override { RegisterClasses(); }
};

TEST_P(LateArguments, AgreeWithTheTokenReader) {
  const TLateCase& C = GetParam();
  TTokenRead Read;
  ExpectCompiledAgrees(Read, Unit(C.Body), C.Want, C.MaxTokenRead);
}

INSTANTIATE_TEST_SUITE_P(Forms, LateArguments, ::testing::ValuesIn(Cases), CaseIndexName<TLateCase>);

// Errors in a late argument: the same code, place and message as the token
// reader's, on every run, and the statement still compiled afterwards (more
// failures than a statement is allowed before it gives up for good).
TEST(LateArgumentsErrors, RaiseWhereTheTokenReaderRaises) {
  RegisterClasses();
  const char* const Bodies[] = {
      "begin\n  SetLength(ga, 2);\n  K := K + Pair(Grow(4), ga[9]);\n  Result := 'reached';\nend;",
      "begin\n  Pair(Grow(3),\n    ga[7]);\n  Result := 'reached';\nend;",
      "begin\n  gs := Three(Grow(2), ga[1], ga[Grow(3) + 1]);\n  Result := 'reached';\nend;",
  };
  for (const char* Body : Bodies) {
    const String Source = Unit(Body);
    TTokenRead Read;
    Read.SetSource(Source);
    const TErrorResult Want = ErrorOf(Read);
    EXPECT_NE(Want.Code, -1) << Body;
    ExpectCompiledError(Want, Source, [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Body);
  }
  // Twenty failing passes, then passing ones: none of them token-read.
  const String Source = Unit(
      "var i: Integer;\nbegin\n  for i := 1 to 40 do begin\n    SetLength(ga, 0);\n"
      "    try\n      K := K + Pair(Grow(i div 21 * 10 + 3), ga[9]);\n"
      "    except\n      K := K + 1;\n    end;\n  end;\n  Result := IntToStr(K);\nend;");
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want, "26120");
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  const std::uint64_t Before = KxTokenReadStatements();
  P.Run();
  EXPECT_EQ(VarToStr(P.Value()), Want);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u);
}

// A routine storing a new component in a unit-level variable, called from
// main: the same outcome as the token reader's and no statement read from
// the tokens, on each of several runs of one program object.
TEST(LateArgumentsConstructors, StoredInAUnitLevelNameStayCompiledOnEveryRun) {
  RegisterClasses();
  const String Source =
      "unit T;\nvar GC: TComponent; GN: Integer;\n"
      "procedure Replace;\nbegin\n  GC := TComponent.Create(nil);\nend;\n"
      "procedure Tagged(n: Integer);\nbegin\n  GC := TComponent.Create(nil);\n  GC.Tag := n;\nend;\n"
      "function main: string;\nvar i: Integer;\nbegin\n"
      "  for i := 1 to 3 do begin\n    Replace();\n    GN := GN + GC.Tag + 1;\n    GC.Free;\n"
      "    Tagged(i);\n    GN := GN + GC.Tag;\n    GC.Free;\n  end;\n"
      "  Result := IntToStr(GN);\nend;\nend.";
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want, "9");
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  for (int Run = 1; Run <= 4; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    P.Run();
    EXPECT_EQ(VarToStr(P.Value()), Want) << "run " << Run;
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << "run " << Run;
  }
}

}  // namespace
