// A program's main block runs as a compiled body with no locals: every name
// it uses is the program's own; a script that is one expression runs as a
// tree made once for its source. Each source runs token-read and compiled
// with the same value, error, place, line, last error, stream position,
// last value, hook and name-event traces; a main block marked compiled
// reads no statement by tokens in its second run and hands nothing to the
// token reader.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String MainBlockRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                    std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  // What the block left in the program's variables, as the host reads them.
  for (const char* Name : {"s", "n", "t", "Result"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + VarToStr(V->Value);
  return Out + " value " + VarToStr(P.Value());
}

// Trace gathers what the routines saw; Bump adds one to its var parameter,
// Twice doubles, Share divides 12 by its argument.
const char* const MainDecls =
    "program M;\n"
    "type TP = record X, Y: Integer; end;\n"
    "var i, j, n, s: Integer; t, Trace: string; r: TP; a: array[0..4] of Integer; v: Variant;\n"
    "procedure Bump(var x: Integer);\nbegin\n  x := x + 1;\nend;\n"
    "function Twice(k: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(k) + ',';\n  Result := k * 2;\nend;\n"
    "function Share(k: Integer): Integer;\nbegin\n  Result := 12 div k;\nend;\n";

// The second run of Source in a fresh program (the first compiles it)
// reads no statement by tokens and hands no expression to the reader.
void ExpectMainCompiled(const String& Source, const char* Name) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  MainBlockRun(P, Source, ltNothing, Lines);
  const String KindsBefore = KxTokenReadKinds();
  const std::uint64_t Before = KxTokenReadStatements();
  MainBlockRun(P, Source, ltNothing, Lines);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Name << "\n" << KxTokenReadKinds();
  EXPECT_EQ(KxTokenReadKinds(), KindsBefore) << Name;
}

// Each case's main block follows Decls; the program ends with "end.".
void ExpectMainCases(std::initializer_list<TBothWaysCase> Cases, const char* Decls = MainDecls) {
  ExpectUnitCasesAgree(Decls, Cases, MainBlockRun);
  for (const TBothWaysCase& C : Cases)
    if (C.Compiled) ExpectMainCompiled(String(Decls) + C.Source + "\nend.", C.Name);
}

class ProgramMainBlock : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

}  // namespace

TEST_F(ProgramMainBlock, StatementsOfEveryKindRunCompiled) {
  ExpectMainCases({
      {"loops of each kind with break and continue",
       "begin\n  s := 0;\n  for i := 1 to 10 do begin\n    if i = 3 then continue;\n    s := s + i;\n"
       "    if i = 7 then break;\n  end;\n  n := 0;\n  while n < 5 do n := n + 2;\n"
       "  repeat n := n - 1 until n < 3;\n  for j := 3 downto 1 do s := s * 10 + j;\n"
       "  t := IntToStr(s) + '/' + IntToStr(n) + '/' + IntToStr(i);", "= 25321/2/7", true},
      {"case with ranges, lists and else",
       "begin\n  t := '';\n  for i := 0 to 6 do\n    case i of\n      0: t := t + 'z';\n      1, 2: t := t + 'a';\n"
       "      3..4: t := t + 'b';\n    else t := t + 'e';\n    end;", "= zaabbee", true},
      {"assignments to elements, fields, characters and a variant",
       "begin\n  for i := 0 to 4 do a[i] := i * i;\n  a[a[1] + 1] := a[4] - 1;\n  r.X := a[2];\n"
       "  r.Y := r.X * 2;\n  t := 'abc';\n  t[2] := 'Z';\n  v := t + IntToStr(r.Y);\n  s := a[0] + a[2];", "= 15", true},
      {"calls with var arguments of unit-level names, elements and fields",
       "begin\n  n := 1;\n  Bump(n);\n  Bump(n);\n  a[2] := 5;\n  Bump(a[2]);\n  r.X := 9;\n  Bump(r.X);\n"
       "  s := Twice(n) + Twice(a[2]) + r.X;\n  t := Trace;", "= 3,6, stream@514 last -1 at -1 line -1:  s=28 n=3", true},
      {"with, which the language lacks, read as a name",
       "begin\n  with r do begin\n    X := 3;\n    Y := X + 4;\n  end;\n  s := r.X * 10 + r.Y;", "error 104 at 377 line 18", true},
      {"try with except, finally, raise and on clauses",
       "begin\n  t := '';\n  try\n    try\n      t := t + 'a';\n      raise Exception.Create('boom');\n"
       "    finally\n      t := t + 'f';\n    end;\n  except\n    on E: Exception do t := t + E.Message;\n  end;\n"
       "  try\n    n := Share(0);\n  except\n    t := t + '/div';\n  end;", "= afboom/div", true},
      {"exit ends the program",
       "begin\n  s := 1;\n  if s = 1 then exit;\n  s := 2;", "= 1 stream@405", true},
      {"break outside any loop ends the block",
       "begin\n  s := 1;\n  break;\n  s := 2;", "= 1 stream@392", true},
      {"continue outside any loop ends the block",
       "begin\n  s := 1;\n  continue;\n  s := 2;", "= 1 stream@395", true},
      {"an empty block and empty statements",
       "begin\n  ;;\n", "=  stream@385", true},
  });
}

TEST_F(ProgramMainBlock, ErrorsKeepTheirPlaceAndLine) {
  ExpectMainCases({
      {"an element out of range", "begin\n  s := 1;\n  a[7] := 2;", "error 171 at 396 line 19", true},
      {"a runtime error in a routine the block calls", "begin\n  s := 1;\n  n := Share(s - 1);", "EDivByZero: Division by zero at 362 stream@405 last 6 at 362 line 15", true},
      {"an exception raised and not handled", "begin\n  raise Exception.Create('top');", "Exception: top at 406", true},
      {"an unknown name", "begin\n  s := 1;\n  q := 2;", "error 104 at 387 line 19", true},
      {"Result, which the program does not declare", "begin\n  s := 1;\n  Result := 2;", "error 104 at 387 line 19: Error in unit 'M' on line 19 : Undeclared identifier 'Result'", true},
      {"a handled exception raised again", "begin\n  try\n    s := Share(0);\n  except\n    s := 2;\n    raise;\n  end;", "EDivByZero: Division by zero at 362 stream@431 last 6 at 362 line 15", true},
      {"an unknown routine", "begin\n  s := 1;\n  Nothing(2);", "error 104 at 387 line 19", false},
      {"a statement left open", "begin\n  s := 1\n  s := 2;", "error 110 at 387 line 19", true},
  });
}

// Programs whose text around the main block decides the outcome: a '.'
// after its end, declarations read ahead of it, a Result of the program's.
TEST_F(ProgramMainBlock, TextAroundTheBlockReadAsBefore) {
  const TBothWaysCase Cases[] = {
      {"no '.' after the end", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend", "error 103 at 46 line 5: Error in unit 'M' on line 5 : '.' expected but end of file found", true},
      {"a ';' after the end", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend;", "error 103 at 46 line 5: Error in unit 'M' on line 5 : '.' expected but ';' found", true},
      {"text after the end", "program M;\nvar s: Integer;\nbegin\n  s := 1;\nend s := 2;", "error 103 at 47 line 5", true},
      {"a variable named Result is the program's",
       "program M;\nvar Result, s: Integer;\nbegin\n  Result := 4;\n  s := Result * 2;\nend.", "= 8 stream@79 last -1 at -1 line -1:  s=8 Result=4", true},
      {"no main block", "program M;\nvar s: Integer;\nend.", "=  stream@31", true},
      {"a block after declarations of every kind",
       "program M;\nconst K = 3;\ntype TP = record X: Integer; end;\nvar s: Integer; p: TP;\n"
       "function F(x: Integer): Integer;\nbegin\n  Result := x + K;\nend;\n"
       "begin\n  p.X := F(1);\n  s := p.X * K;\nend.",
       "= 12", true},
  };
  for (const TBothWaysCase& C : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, MainBlockRun);
    if (C.Compiled) ExpectMainCompiled(C.Source, C.Name);
  }
}

// The block runs in no frame the host is shown: while it runs the host
// sees no locals and no call, as when it was read by tokens; a routine it
// calls is the one call.
TEST_F(ProgramMainBlock, HostSeesNoFrameOfTheBlock) {
  const String Source =
      "program M;\nvar s: Integer;\nfunction Sq(k: Integer): Integer;\nbegin\n  Result := k * k;\nend;\n"
      "begin\n  s := 2;\n  s := Sq(s) + 1;\nend.";
  auto Trace = [&](TKxInterpreterProgram& P) {
    std::vector<String> Lines;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      TKxInterpreterVarList* Locals = P.GetLocalVars();
      Lines.push_back(IntToStr(P.GetFunStackCount()) + " " + (Locals ? IntToStr(Locals->Count()) : String("none")));
    }));
    P.SetSource(Source);
    P.Run();
    P.Run();
    P.SetOnStatement(TNotifyEvent());
    return Lines;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const std::vector<String> Want = Trace(Read);
  EXPECT_EQ(Want.front(), "0 none");
  EXPECT_EQ(Trace(Compiled), Want);
  ExpectMainCompiled(Source, "calls from the block");
}

// One program given sources in turn: what the block was compiled for in
// one source (its names, their types) does not carry over to the next.
TEST_F(ProgramMainBlock, SourcesInTurnEachRunTheirOwnBlock) {
  TKxInterpreterProgram Compiled(nullptr);
  const std::vector<String> Sources = {
      "program M;\nvar s, t: Integer;\nbegin\n  s := 3;\n  t := s * 2;\nend.",
      "program M;\nvar t: Integer; s: string;\nbegin\n  s := 'x';\n  t := Length(s + s);\nend.",
      "program M;\nvar t: Integer;\nbegin\n  s := 3;\n  t := s * 2;\nend.",
      "program N;\nvar s, t: Double;\nbegin\n  s := 1.5;\n  t := s * 2;\nend.",
  };
  ExpectSourcesInTurnAgree(Compiled, Sources);
}

// The names of a used unit, read and stored by the block; the unit's
// routine changes one of them.
TEST_F(ProgramMainBlock, NamesOfAUsedUnit) {
  const String UnitU = "unit U;\nvar UV: Integer;\nprocedure Add(k: Integer);\nbegin\n  UV := UV + k;\nend;\nend.";
  const String Source = "program M;\nuses U;\nvar s: Integer;\nbegin\n  UV := 2;\n  Add(5);\n  s := UV * 10;\nend.";
  auto Run = [&](TUnitsProgram& P) {
    P.SetSource(Source);
    String Out = PlacedOutcomeOf(P);
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), "s"))
      Out += " s=" + VarToStr(V->Value);
    return Out;
  };
  TUnitsProgram Read({{"U", UnitU}});
  KxSetTokenReading(Read, true);
  const String Want = Run(Read);
  EXPECT_EQ(Want, "= 70 s=70");
  TUnitsProgram Compiled({{"U", UnitU}});
  EXPECT_EQ(Run(Compiled), Want);
  const std::uint64_t Before = KxTokenReadStatements();
  EXPECT_EQ(Run(Compiled), Want);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
}

// A script of one expression, HostN answered by the host: the same value,
// error, place, stream position and name events both ways, in each run.
// One marked compiled is worked out by the tree, handing the evaluator
// nothing; a text the tree does not read whole is read by the evaluator.
TEST_F(ProgramMainBlock, ExpressionScriptsAgreeWithTheEvaluator) {
  auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
    const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, [](const String& Name, Variant& V) {
      if (!Cmp(Name, "HostN")) return false;
      V = 5;
      return true;
    });
    return WithLastErrorLine(P, Out) + " value " + VarToStr(P.Value());
  };
  const TBothWaysCase Cases[] = {
      {"operators by precedence", "1 + 2 * 3 - -4", "= 11", true},
      {"a host name and a library call", "IntToStr(HostN * 2) + 'x'", "= 10x", true},
      {"a comparison of a call's result", "(Length('abc') > 2) and not False", "= True", true},
      {"text after the expression", "1 + 2 3", "error 110 at 7", true},
      {"an assignment", "HostN := 3", "=  stream@7", true},
      {"a bracket left open", "(1 + 2", "error 103 at 6", true},
      {"a division by zero", "HostN div (HostN - 5)", "EDivByZero", true},
      {"an unknown routine", "2 + Nothing(3)", "error 104 at 4", true},
      {"a text added to a number", "'abc' + 1", "error 53 at 9", true},
      {"no text at all", "", "error 103 at 0", true},
      // Names read while the evaluator holds values of the expression on
      // its stack.
      {"a name read after two operands", "1 + 2 + HostN", "= 8", true},
      {"a name read before them", "HostN + 1 + 2", "= 8", true},
      {"a name in an argument after two operands", "IntToStr(1 + 2 + HostN)", "= 8", true},
  };
  String Long = "1", Deep = "1";
  for (int I = 0; I < 150; ++I) Long += " + 1";
  for (int I = 0; I < 300; ++I) Deep = "(" + Deep + ")";
  const TBothWaysCase Limits[] = {
      {"an operator chain that fits the stack", Long.c_str(), "= 151", true},
      {"groups nested past the stack's room", Deep.c_str(), "error 8", true},
  };
  std::vector<TBothWaysCase> All(std::begin(Cases), std::end(Cases));
  All.insert(All.end(), std::begin(Limits), std::end(Limits));
  for (const TBothWaysCase& C : All) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltAll}, C.Want, false, Run);
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    const String Before = KxTokenReadKinds();
    Run(P, C.Source, ltNothing, Lines);
    Run(P, C.Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadKinds() == Before, C.Compiled) << C.Name << "\n" << KxTokenReadKinds();
  }
}

namespace {

// A descendant answering a name itself and watching every store: its main
// block runs on the tree asking it, which asks as the token reader asks
// (the same calls, in the same order, with the stream at the same place),
// and reads no statement by tokens once compiled.
class TMainBlockAsking : public TKxInterpreterProgram {
 public:
  TMainBlockAsking() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + Here());
    if (!Args.Obj && Cmp(Identifier, "HostK")) {
      Value = 7;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + VarToStr(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

}  // namespace

TEST_F(ProgramMainBlock, DescendantsAnsweringNamesAreAskedAsBefore) {
  const std::pair<String, String> Sources[] = {
      {"program M;\nvar s, i: Integer;\nfunction Sq(k: Integer): Integer;\nbegin\n  Result := k * k;\nend;\n"
       "begin\n  s := HostK;\n  for i := 1 to 3 do s := s + Sq(i);\n  if s > 20 then s := -s;\nend.",
       "= -21"},
      {"program M;\nvar s: Integer;\nbegin\n  s := 1;\n  s := Missing + 1;\nend.", "error 104 at 50 line 5"},
  };
  for (const auto& [Source, Outcome] : Sources) {
    TMainBlockAsking Read, Asking;
    KxSetTokenReading(Read, true);
    Read.SetSource(Source);
    const String Want = PlacedOutcomeOf(Read);
    EXPECT_EQ(Want.substr(0, Outcome.size()), Outcome);
    EXPECT_FALSE(Read.Log.empty());
    for (int Run = 1; Run <= 2; ++Run) {
      Asking.Log.clear();
      Asking.SetSource(Source);
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(PlacedOutcomeOf(Asking), Want) << Source;
      EXPECT_EQ(Asking.Log, Read.Log) << Source;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
    }
  }
}

namespace {

// The same for scripts of one expression, and for a descendant answering
// the evaluator's quick local lookup itself (asked on every run after the
// first, as the evaluator keeps the expression).
class TMainBlockFastAsked : public TMainBlockAsking {
 public:
  TKxInterpreterVar* FastLocal(const String& Identifier) override {
    Log.push_back("fast " + Identifier + Here());
    return TMainBlockAsking::FastLocal(Identifier);
  }
};

template <class TAsking>
void ExpectExpressionAskedAsBefore(const String& Source) {
  TAsking Read, Asking;
  KxSetTokenReading(Read, true);
  Read.SetSource(Source);
  Asking.SetSource(Source);
  for (int Run = 1; Run <= 3; ++Run) {
    Read.Log.clear();
    Asking.Log.clear();
    const String Want = PlacedOutcomeOf(Read);
    EXPECT_EQ(PlacedOutcomeOf(Asking), Want) << Source;
    EXPECT_EQ(Asking.Log, Read.Log) << Source << ", run " << Run;
    EXPECT_FALSE(Read.Log.empty());
  }
}

}  // namespace

TEST_F(ProgramMainBlock, ExpressionScriptsOfDescendantsAreAskedAsBefore) {
  for (const char* Source : {"HostK * 2 + Length(IntToStr(HostK))", "HostK + Missing(1)", "(HostK > 3) and (HostK < 9)",
                             "1 + HostK + HostK * 2", "Format('%d/%d', [HostK, 1 + HostK])", "[1, HostK] <> [HostK]",
                             "HostK in [1, 2]", "HostK.Tag := 3", "HostK.X", "HostK[1]"}) {
    ExpectExpressionAskedAsBefore<TMainBlockAsking>(Source);
    ExpectExpressionAskedAsBefore<TMainBlockFastAsked>(Source);
  }
}

}  // namespace kxtest
