// Descendant classes of the program class: one that overrides none of the
// lookups runs its bodies compiled, with the token reader's value, error,
// place, last error, stream position and hook trace; one that answers
// names, refuses values, supplies elements or tells the statement hook
// itself is asked at the token reader's moments. The internal switch that
// makes one instance read tokens gives the reference run.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Overrides nothing at all.
class TDescCompiledEmpty : public TKxInterpreterProgram {
 public:
  TDescCompiledEmpty() : TKxInterpreterProgram(nullptr) {}
};

// Overrides members that are no lookup: where used units come from.
class TDescCompiledUnits : public TKxInterpreterProgram {
 public:
  TDescCompiledUnits() : TKxInterpreterProgram(nullptr) {}
  bool GetUnitSource(const String& UnitName, String& Source) override {
    if (!Cmp(UnitName, "Extra")) return false;
    Source = "unit Extra; var Shared: Integer; function Twice(n: Integer): Integer; "
             "begin Result := n * 2; end; end.";
    return true;
  }
};

// Tells the statement hook itself and says somebody listens.
class TDescCompiledHooked : public TKxInterpreterProgram {
 public:
  TDescCompiledHooked() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Seen;
  void DoOnStatement() override {
    Seen.push_back("own@" + IntToStr(PosBeg()));
    TKxInterpreterProgram::DoOnStatement();
  }

 protected:
  bool StatementHooked() const override { return true; }
};

// Tells the statement hook itself but leaves StatementHooked as it is:
// every statement still reaches it.
class TDescCompiledHookOnly : public TKxInterpreterProgram {
 public:
  TDescCompiledHookOnly() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Seen;
  void DoOnStatement() override {
    Seen.push_back("own@" + IntToStr(PosBeg()));
    TKxInterpreterProgram::DoOnStatement();
  }
};

// Answers the plain name Answer ahead of everything, locals too.
class TDescCompiledAnswers : public TKxInterpreterProgram {
 public:
  TDescCompiledAnswers() : TKxInterpreterProgram(nullptr) {}
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    if (!Args.Obj && Cmp(Identifier, "Answer")) {
      Value = 42;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

// Refuses negative values for names starting with Pos.
class TDescCompiledRefuses : public TKxInterpreterProgram {
 public:
  TDescCompiledRefuses() : TKxInterpreterProgram(nullptr) {}
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    if (!Args.Obj && Identifier.size() >= 3 && Cmp(Identifier.substr(0, 3), "Pos") && VarIsOrdinal(Value) &&
        Value.AsInteger() < 0)
      throw Exception("refused: " + Identifier);
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

// Supplies every integer element a thousand higher than it is stored.
class TDescCompiledElements : public TKxInterpreterProgram {
 public:
  TDescCompiledElements() : TKxInterpreterProgram(nullptr) {}
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    if (!TKxInterpreterProgram::GetElement(Variable, Value, Args)) return false;
    if (VarIsOrdinal(Value)) Value = Value.AsInteger() + 1000;
    return true;
  }
};

// An adapter that registers its own way (counting constants) and
// answers every lookup as the library's adapter does.
class TDescCompiledCountingAdapter : public TKxInterpreterAdapter {
 public:
  explicit TDescCompiledCountingAdapter(TKxInterpreterExpression* Owner) : TKxInterpreterAdapter(Owner) {}
  int Constants = 0;
  void AddConstEx(const String& U, const String& N, const Variant& V, void* D) override {
    ++Constants;
    TKxInterpreterAdapter::AddConstEx(U, N, V, D);
  }
};

// An adapter that finds the script routine Hello where Greet is asked for.
class TDescCompiledRedirectAdapter : public TKxInterpreterAdapter {
 public:
  explicit TDescCompiledRedirectAdapter(TKxInterpreterExpression* Owner) : TKxInterpreterAdapter(Owner) {}
  TKxInterpreterFunctionDesc* FindFunDesc(const String& UnitName, const String& Identifier,
                                          const String& ClassIdentifier) override {
    return TKxInterpreterAdapter::FindFunDesc(UnitName, Cmp(Identifier, "Greet") ? String("Hello") : Identifier,
                                              ClassIdentifier);
  }
};

// An adapter that answers the plain name Limit, and reads of the unit's
// variable Shown.
class TDescCompiledNamingAdapter : public TKxInterpreterAdapter {
 public:
  explicit TDescCompiledNamingAdapter(TKxInterpreterExpression* Owner) : TKxInterpreterAdapter(Owner) {}
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!Args.Obj && (Cmp(Identifier, "Limit") || Cmp(Identifier, "Shown"))) {
      Value = Cmp(Identifier, "Limit") ? 7 : 99;
      return true;
    }
    return TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
  }
};

// A program of the library's class with an adapter of class TAdapter.
template <class TAdapter>
class TDescCompiledWithAdapter : public TKxInterpreterProgram {
 public:
  TDescCompiledWithAdapter() : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    SetAdapter(new TAdapter(this));
  }
};

// Everything a host sees of a run of Source in P: the outcome with its
// place and the stream's, the last error, the last value, and what the
// statement hook, the name events and a hook of the class saw.
template <class TDesc>
String DescendantCompiledRun(TDesc& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  if constexpr (requires { P.Seen; }) P.Seen.clear();
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  Out += " value " + VarToStr(P.Value());
  if constexpr (requires { P.Seen; })
    for (const String& S : P.Seen) Out += " " + S;
  return Out;
}

// Statements and expressions compiled code handed to the token reader so
// far, every kind counted.
std::uint64_t DescendantCompiledHandedOver() {
  std::uint64_t N = KxTokenReadStatements();
  std::istringstream Kinds(KxTokenReadKinds());
  for (std::string Line; std::getline(Kinds, Line);) {
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos && Space + 1 < Line.size()) N += std::stoull(Line.substr(Space + 1));
  }
  return N;
}

struct TDescendantCompiledCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the outcome starts
};

// Runs each case in a TDesc and in a TDesc set to read tokens, twice each
// (the second run finds what the first kept), for every way of listening:
// the same outcome and trace, starting with the case's Result. With
// Compiled, a second run in a fresh TDesc hands nothing to the token reader.
template <class TDesc>
void ExpectDescendantCompiledCases(std::initializer_list<TDescendantCompiledCase> Cases, bool Compiled) {
  for (const TDescendantCompiledCase& C : Cases) {
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TDesc Run;
      TDesc Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Got = DescendantCompiledRun(Run, C.Source, Listen, A);
        const String Want = DescendantCompiledRun(Read, C.Source, Listen, B);
        EXPECT_EQ(Got, Want) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
      }
    }
    if (!Compiled) continue;
    TDesc P;
    std::vector<String> Lines;
    DescendantCompiledRun(P, C.Source, ltNothing, Lines);
    const std::uint64_t Before = DescendantCompiledHandedOver();
    DescendantCompiledRun(P, C.Source, ltNothing, Lines);
    EXPECT_EQ(DescendantCompiledHandedOver() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

// Ordinary code: locals, unit-level variables, arrays, records, var
// arguments, strings, a raise caught by a handler, and errors raised
// uncaught at their places.
const std::initializer_list<TDescendantCompiledCase>& DescendantCompiledPlainCases() {
  static const std::initializer_list<TDescendantCompiledCase> Cases = {
      {"loops, arrays, records and var arguments",
       "unit A;\ntype TP = record X, Y: Integer; end;\nvar Total: Integer; Cells: array[0..7] of Integer;\n"
       "procedure Bump(var N: Integer; By: Integer);\nbegin\n  N := N + By;\nend;\n"
       "function main: Integer;\nvar i: Integer; P: TP; S: String;\nbegin\n  S := '';\n"
       "  for i := 0 to 20 do begin\n    Bump(Cells[i and 7], i);\n    P.X := P.X + i;\n"
       "    if i mod 3 = 0 then S := S + IntToStr(i);\n  end;\n"
       "  Total := Cells[3] + P.X + Length(S);\n  Result := Total;\nend;\nend.",
       "= "},
      {"a raise caught by a handler",
       "unit A;\nfunction main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to 3 do\n    try\n      if i = 2 then raise Exception.Create('two');\n"
       "      Result := Result + IntToStr(i);\n    except\n      on E: Exception do Result := Result + E.Message;\n"
       "    end;\nend;\nend.",
       "= 1two3"},
      {"a division by zero uncaught",
       "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 4;\n"
       "  Result := 10 div (n - 4);\nend;\nend.",
       "EDivByZero"},
      {"an element outside its array",
       "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
       "  for i := 0 to 5 do Cells[i] := i;\n  Result := 1;\nend;\nend.",
       "error "},
  };
  return Cases;
}

}  // namespace

class DescendantCompiled : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Descendants overriding no lookup (nothing at all, where units come from,
// the statement hook with StatementHooked) run compiled and agree with
// the token reader.
TEST_F(DescendantCompiled, OverridingNoLookupRunsCompiled) {
  ExpectDescendantCompiledCases<TDescCompiledEmpty>(DescendantCompiledPlainCases(), true);
  ExpectDescendantCompiledCases<TDescCompiledHooked>(DescendantCompiledPlainCases(), true);
  ExpectDescendantCompiledCases<TDescCompiledUnits>(DescendantCompiledPlainCases(), true);
  ExpectDescendantCompiledCases<TDescCompiledUnits>(
      {{"a used unit the class supplies",
        "unit A;\nuses Extra;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Shared := 1;\n"
        "  for i := 1 to 4 do Shared := Twice(Shared);\n  Result := Shared;\nend;\nend.",
        "= 16"}},
      true);
}

// Descendants whose lookups answer first are asked where the token reader
// asks them: a name answered ahead of a local and of an undeclared name, a
// value refused at its store, an element supplied, and a hook told of
// every statement though StatementHooked says nobody listens.
TEST_F(DescendantCompiled, OverriddenLookupsAreAskedAsTheTokenReaderAsks) {
  ExpectDescendantCompiledCases<TDescCompiledAnswers>(
      {{"a name answered ahead of a local",
        "unit A;\nfunction main: Integer;\nvar Answer, i: Integer;\nbegin\n  Answer := 5;\n  Result := 0;\n"
        "  for i := 1 to 3 do Result := Result + Answer;\nend;\nend.",
        "= 126"},
       {"a name nothing declares",
        "unit A;\nfunction main: Integer;\nbegin\n  Result := Answer + 1;\nend;\nend.", "= 43"}},
      false);
  ExpectDescendantCompiledCases<TDescCompiledRefuses>(
      {{"a value refused at its store",
        "unit A;\nvar PosCount: Integer;\nfunction main: Integer;\nvar PosLocal, i: Integer;\nbegin\n"
        "  for i := 3 downto -1 do begin\n    PosLocal := i;\n    PosCount := i;\n  end;\n"
        "  Result := PosCount;\nend;\nend.",
        "Exception: refused"}},
      false);
  ExpectDescendantCompiledCases<TDescCompiledElements>(
      {{"an element supplied",
        "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
        "  for i := 0 to 3 do Cells[i] := i;\n  Result := Cells[2] + Cells[3];\nend;\nend.",
        "= 2005"}},
      false);
  ExpectDescendantCompiledCases<TDescCompiledHookOnly>(DescendantCompiledPlainCases(), false);
}

// Adapters of classes derived from the library's: one overriding no
// lookup has its tables read by compiled code; one that finds another
// routine, or answers a name, is asked where the token reader asks it.
TEST_F(DescendantCompiled, AdapterDescendantsAgreeWithTheTokenReader) {
  const TDescendantCompiledCase Routines = {
      "a routine called by name",
      "unit A;\nvar Count: Integer;\nfunction Hello(n: Integer): Integer;\nbegin\n  Result := n + 100;\nend;\n"
      "function Greet(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n  Count := 0;\n"
      "  for i := 1 to 3 do Count := Count + Greet(i);\n  Result := Count;\nend;\nend.",
      "= "};
  ExpectDescendantCompiledCases<TDescCompiledWithAdapter<TDescCompiledCountingAdapter>>(
      DescendantCompiledPlainCases(), true);
  ExpectDescendantCompiledCases<TDescCompiledWithAdapter<TDescCompiledCountingAdapter>>({Routines}, true);
  ExpectDescendantCompiledCases<TDescCompiledWithAdapter<TDescCompiledRedirectAdapter>>({Routines}, false);
  {
    TDescCompiledWithAdapter<TDescCompiledRedirectAdapter> P;
    EXPECT_EQ(OutcomeOf(P, Routines.Source), "306");
  }
  ExpectDescendantCompiledCases<TDescCompiledWithAdapter<TDescCompiledNamingAdapter>>(
      {{"a name the adapter answers",
        "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
        "  for i := 1 to Limit do Result := Result + Limit;\nend;\nend.",
        "= 49"},
       {"a unit variable the adapter answers",
        "unit A;\nvar Shown: Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
        "  for i := 1 to 2 do begin\n    Shown := i;\n    Result := Result + Shown;\n  end;\nend;\nend.",
        "= 198"}},
      false);
}

// The switch makes an instance read tokens while it is on and leaves no
// trace once the instance is gone: another instance built where it stood
// runs compiled.
TEST_F(DescendantCompiled, TokenReadingSwitchHoldsForItsInstanceOnly) {
  const String Source = "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
                        "  for i := 1 to 5 do Result := Result + i;\nend;\nend.";
  alignas(TTokenRead) unsigned char Place[sizeof(TTokenRead) > sizeof(TKxInterpreterProgram)
                                              ? sizeof(TTokenRead)
                                              : sizeof(TKxInterpreterProgram)];
  auto* Read = new (Place) TTokenRead;
  EXPECT_TRUE(KxTokenReading(*Read));
  EXPECT_EQ(OutcomeOf(*Read, Source), "15");
  std::uint64_t Before = KxTokenReadStatements();
  EXPECT_EQ(OutcomeOf(*Read, Source), "15");
  EXPECT_GT(KxTokenReadStatements() - Before, 0u);
  Read->~TTokenRead();

  auto* Plain = new (Place) TKxInterpreterProgram(nullptr);
  EXPECT_FALSE(KxTokenReading(*Plain));
  EXPECT_EQ(OutcomeOf(*Plain, Source), "15");
  Before = KxTokenReadStatements();
  EXPECT_EQ(OutcomeOf(*Plain, Source), "15");
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
  Plain->~TKxInterpreterProgram();
}

}  // namespace kxtest
