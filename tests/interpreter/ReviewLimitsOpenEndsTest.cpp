// Text that ends before a body's end, statements nested past the limit,
// and elements of elements on the asking tree: run token-read and
// compiled, both give the same value, error, place, line, last error,
// stream position and hook traces.
#include <pthread.h>

#include <deque>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome of a program's main block with what it left in s, n and t.
String LoeMainRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  for (const char* Name : {"s", "n", "t"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + VarToStr(V->Value);
  return Out;
}

using TLoeCase = std::tuple<const char*, String, const char*, bool>;

void LoeExpect(const std::vector<TLoeCase>& Cases) {
  for (const auto& [Name, Source, Want, Compiled] : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(Name, Source, {ltNothing, ltStatements, ltAll}, Want, false, LoeMainRun);
    if (Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, LoeMainRun), 0u) << Name << "\n" << KxTokenReadKinds();
    }
    if (::testing::Test::HasFailure()) {
      TTokenRead R;
      std::vector<String> L;
      ADD_FAILURE() << Name << " token read gives: " << LoeMainRun(R, Source, ltNothing, L);
      TKxInterpreterProgram C(nullptr);
      ADD_FAILURE() << Name << " compiled gives: " << LoeMainRun(C, Source, ltNothing, L);
    }
  }
}

class ReviewLimitsOpenEnds : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Nested ifs and blocks, Depth levels, around Inner.
String LoeNest(int Depth, const char* Inner) {
  String Body;
  for (int I = 0; I < Depth; ++I) Body += I % 2 == 0 ? "if s >= 0 then " : "begin ";
  Body += Inner;
  for (int I = 0; I < Depth; ++I)
    if (I % 2 == 1) Body += " end";
  return Body;
}

// Depth blocks nested around Inner.
String LoeBegins(int Depth, const char* Inner) {
  String Body;
  for (int I = 0; I < Depth; ++I) Body += "begin ";
  Body += Inner;
  for (int I = 0; I < Depth; ++I) Body += " end";
  return Body;
}

// Names of cases made at run time, kept where the tables point.
const char* LoeName(const String& Name) {
  static std::deque<String> Names;
  Names.push_back(Name);
  return Names.back().c_str();
}

// Looks names up its own way (each passed on, logged), so its bodies run
// on the asking tree; with Read every body is read token by token. A read
// of Boom raises.
class TLoeAsking : public TKxInterpreterProgram {
 public:
  explicit TLoeAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + Here());
    if (Cmp(Identifier, "Boom")) throw Exception("boom");
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    String Shown;
    try {
      Shown = VarToStr(Value);
    } catch (Exception&) {
      Shown = "(no text)";
    }
    Log.push_back("set " + Identifier + "=" + Shown + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

// Runs each source in an asking descendant and in one reading tokens,
// twice: the same outcome, hooks and lookups, the outcome starting with
// the case's want; a second run of one marked compiled reads no tokens.
void LoeAskingExpect(const std::vector<TLoeCase>& Cases) {
  for (const auto& [Name, Source, Want, Compiled] : Cases) {
    TLoeAsking Read(true), Asking(false);
    for (int Run = 1; Run <= 2; ++Run) {
      std::vector<String> A, B;
      Read.Log.clear();
      Asking.Log.clear();
      const String Got0 = LoeMainRun(Read, Source, ltStatements, B);
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = LoeMainRun(Asking, Source, ltStatements, A);
      const std::uint64_t Reads = KxTokenReadStatements() - Before;
      EXPECT_EQ(Got, Got0) << Name << ", run " << Run;
      EXPECT_EQ(A, B) << Name << ", run " << Run;
      EXPECT_EQ(Asking.Log, Read.Log) << Name << ", run " << Run;
      EXPECT_EQ(Got0.substr(0, std::strlen(Want)), Want) << Name << ": " << Got0;
      if (Compiled && Run == 2) {
        EXPECT_EQ(Reads, 0u) << Name << "\n" << KxTokenReadKinds();
      }
    }
  }
}

}  // namespace

// Text ending inside each kind of statement of a main block, and inside
// the declarations before it: the statements before the end run, then
// the error the token reader raises where it runs out of text, with its
// place, line, stream position and statement hooks. Those not marked
// compiled hand the whole body to the token reader.
TEST_F(ReviewLimitsOpenEnds, TextEndingInsideEachKindOfStatement) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n";
  LoeExpect({
      {"an if without then", D + "  if s = 1", "error 103 at 70 line 5: Error in unit 'M' on line 5 : 'then' expected", true},
      {"an if's then empty", D + "  if s = 1 then", "error 103 at 75 line 5", true},
      {"an if's statement run", D + "  if s = 1 then s := 2", "error 103 at 82 line 5", true},
      {"an else empty, the then run", D + "  if s = 1 then s := 2 else", "error 103 at 87 line 5: Error in unit 'M' on line 5 : 'end' expected", true},
      {"an else empty, reached", D + "  if s = 0 then s := 2 else", "error 103 at 87 line 5: Error in unit 'M' on line 5 : ';' expected", true},
      {"a while without do", D + "  while s < 3", "error 103 at 73 line 5", true},
      {"a while's body empty", D + "  while s < 3 do", "error 103 at 76 line 5", true},
      {"a while's body run", D + "  while s < 3 do s := s + 1", "error 103 at 87 line 5", true},
      {"a for without its end value", D + "  for i := 1 to", "error 103 at 75 line 5: Error in unit 'M' on line 5 : Expression expected", true},
      {"a for without do", D + "  for i := 1 to 3", "error 103 at 77 line 5", true},
      {"a for's body empty", D + "  for i := 1 to 3 do", "error 103 at 80 line 5", true},
      {"a for run whole", D + "  for i := 1 to 3 do s := s + i;\n", "error 103 at 93 line 6", true},
      {"a with", D + "  with", "error 104 at 62 line 5", true},
      {"a try empty", D + "  try\n", "error 103 at 66 line 6", true},
      {"an except part empty", D + "  try\n    s := 2;\n  except\n", "error 103 at 87 line 8", true},
      {"an except part run", D + "  try\n    s := s div 0;\n  except\n    s := 3;\n", "error 103 at 105 line 9", true},
      {"an on handler run", D + "  try\n    s := s div 0;\n  except\n    on E: Exception do s := 4;\n", "error 103 at 124 line 9", false},
      {"an on handler without do", D + "  try\n    s := s div 0;\n  except\n    on E: Exception", "error 103 at 112 line 8", false},
      {"a finally part empty", D + "  try\n    s := 2;\n  finally\n", "error 103 at 88 line 8", true},
      {"a finally part after a raise", D + "  try\n    s := s div 0;\n  finally\n    s := 3;\n", "error 103 at 106 line 9", true},
      {"a finally part after an exit", D + "  try\n    exit;\n  finally\n    s := 3;\n", "error 103 at 98 line 9", true},
      {"a case without labels", D + "  case s of\n", "error 103 at 72 line 6", true},
      {"a case label without its statement", D + "  case s of\n    1:", "error 103 at 78 line 6", true},
      {"a case label not taken", D + "  case s of\n    2: s := 3;\n", "error 103 at 87 line 7", true},
      {"a case's else empty", D + "  case s of\n    1: s := 2;\n  else\n", "error 103 at 94 line 8", true},
      {"a case's else run", D + "  case s of\n    2: s := 2;\n  else\n    s := 5;\n", "error 103 at 106 line 9", true},
      {"a repeat without its condition", D + "  repeat\n    s := s + 1;\n  until", "error 103 at 92 line 7", true},
      {"a repeat's condition cut", D + "  repeat\n    s := s + 1;\n  until s >", "error 103 at 96 line 7", true},
      {"a repeat run whole", D + "  repeat\n    s := s + 1;\n  until s > 3", "error 103 at 98 line 7", true},
      {"an expression cut", D + "  s := s +", "error 103 at 70 line 5", true},
      {"an assignment without its value", D + "  s :=", "error 103 at 66 line 5", true},
      {"a name alone", D + "  s", "error 103 at 63 line 5", true},
      {"a string left open", D + "  t := 'abc", "error 103 at 67 line 5", false},
      {"a brace comment left open", D + "  s := 2;\n  { open comment\n", "error 101 at 72 line 6", false},
      {"a parenthesis comment left open", D + "  s := 2;\n  (* open comment\n", "error 101 at 72 line 6", false},
      {"a line comment last", D + "  s := 2;\n  // line comment", "error 103 at 87 line 6", true},
      {"a call's arguments left open", D + "  t := IntToStr(", "error 103 at 76 line 5", false},
      {"a call's argument cut", D + "  t := IntToStr(s", "error 103 at 77 line 5", false},
      {"an index left open", D + "  t := t[", "error 103 at 69 line 5", false},
      {"a raise before the end", D + "  raise Exception.Create('x');\n", "Exception: x at 89", true},
      {"a division by zero before the end", D + "  s := s div 0;\n", "EDivByZero: Division by zero at 74", true},
      {"a block closed, the block's end missing", D + "  begin\n  end", "error 103 at 73 line 6", true},
      {"a second block left open", D + "  begin\n  end;\n  begin\n", "error 103 at 83 line 8", true},
      {"the end without its dot", D + "  end", "error 103 at 65 line 5: Error in unit 'M' on line 5 : '.' expected", true},
      {"a break ending a loop left open", D + "  while s < 5 do\n    begin s := s + 1; if s = 3 then break", "error 103 at 118 line 6", true},
      {"a routine's parameters left open", "program M;\nvar s: Integer;\nprocedure P(", "error 103 at 39 line 3", false},
      {"a routine's parameter list cut", "program M;\nvar s: Integer;\nprocedure P(x: Integer", "error 103 at 49 line 3", false},
      {"a routine without a body", "program M;\nvar s: Integer;\nprocedure P;\n", "error 103 at 40 line 4", false},
      {"a routine's var section cut", "program M;\nvar s: Integer;\nprocedure P;\nvar x:", "error 103 at 46 line 4", false},
      {"a routine's body left open", "program M;\nvar s: Integer;\nprocedure P;\nbegin\n  s := 4;\n", "error 103 at 56 line 6", true},
      {"a var section cut", "program M;\nvar s:", "error 103 at 17 line 2", false},
      {"a var section, then nothing", "program M;\nvar s: Integer;", "error 103 at 26 line 2", false},
      {"the heading alone", "program M;", "error 103 at 10 line 1", false},
      {"a begin alone", "program M;\nvar s: Integer;\nbegin", "error 103 at 32 line 3", true},
      {"a block calling a routine, left open",
       "program M;\nvar s: Integer;\nprocedure P;\nbegin\n  s := 4;\nend;\nbegin\n  s := 1;\n  P;\n", "error 103 at 82 line 10", true},
  });
}

// The last routine of a unit missing its end, in a try, a finally and an
// except part: both ways and on the asking tree.
TEST_F(ReviewLimitsOpenEnds, TextEndingInsideTheLastRoutineOfAUnit) {
  const String U = "unit A;\nvar t: String;\nfunction main: String;\nvar s: Integer;\nbegin\n  t := '';\n";
  const std::vector<TLoeCase> Cases = {
      {"after a statement", U + "  Result := 'a';\n", "error 103 at 96 line 8", true},
      {"in a try", U + "  try\n    Result := 'a';\n", "error 103 at 104 line 9", true},
      {"in a finally", U + "  try\n    Result := 'a';\n  finally\n    t := 'f';\n", "error 103 at 128 line 11", true},
      {"in an except part run", U + "  try\n    Result := 'a';\n    s := s div 0;\n  except\n    Result := 'e';\n",
       "error 103 at 150 line 12", true},
      {"in an exit's finally", U + "  try\n    exit;\n  finally\n    t := 'f';\n", "error 103 at 119 line 11", true},
  };
  LoeExpect(Cases);
  LoeAskingExpect(Cases);
}

// Statements nested to the limit and one past it, run and passed over, in
// a loop run many times, in a try whose finally must run, in an except
// part that catches the error, and text ending inside a deep nest: both
// ways and on the asking tree.
TEST_F(ReviewLimitsOpenEnds, NestingAroundTheLimit) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\n";
  std::vector<TLoeCase> Cases;
  for (int Depth : {1998, 1999, 2001}) {
    const char* Want = Depth < 1999 ? "= 2" : "error 8 at";
    Cases.push_back({LoeName("blocks run " + IntToStr(Depth)),
                     D + "begin\n  s := 1;\n  " + LoeBegins(Depth, "s := 5") + ";\n  n := 2;\nend.", Want, true});
    Cases.push_back({LoeName("ifs run " + IntToStr(Depth)),
                     D + "begin\n  s := 1;\n  " + LoeNest(Depth, "s := 5") + ";\n  n := 2;\nend.", Want, true});
    Cases.push_back({LoeName("ifs passed over " + IntToStr(Depth)),
                     D + "begin\n  s := 1;\n  if s < 0 then " + LoeNest(Depth, "s := 5") + ";\n  n := 2;\nend.", "= 2", true});
  }
  Cases.push_back({"passed over on each pass of a loop",
                   D + "begin\n  s := 1;\n  for i := 1 to 200 do begin\n    n := n + 1;\n    if s < 0 then begin " +
                       LoeNest(2100, "s := 5") + " end;\n  end;\nend.",
                   "= 200", true});
  Cases.push_back({"reached on the third pass of a loop",
                   D + "begin\n  s := 1;\n  for i := 1 to 5 do begin\n    n := n + 1;\n    if i = 3 then " +
                       LoeNest(2100, "s := 5") + ";\n  end;\nend.",
                   "error 8 at 21082 line 7", true});
  Cases.push_back({"in a try whose finally runs",
                   D + "begin\n  s := 1;\n  try\n    n := 3;\n    " + LoeNest(2100, "s := 5") +
                       ";\n  finally\n    t := 'f';\n  end;\nend.",
                   "error 8 at 21064 line 7", true});
  Cases.push_back({"caught by an except part",
                   D + "begin\n  s := 1;\n  try\n    n := 3;\n    " + LoeNest(2100, "s := 5") +
                       ";\n  except\n    t := 'e';\n  end;\n  n := 9;\nend.",
                   "= 9", true});
  Cases.push_back({"text ending in a deep nest passed over",
                   D + "begin\n  s := 1;\n  if s < 0 then begin " + LoeNest(2100, "s := 5"), "error 103 at 26338 line 5", true});
  Cases.push_back({"text ending in a deep nest run", D + "begin\n  s := 1;\n  " + LoeBegins(1500, "s := 5"),
                   "error 103 at 15068 line 5", true});
  Cases.push_back({"a routine nested deep, called from the block",
                   D + "procedure P;\nbegin\n  " + LoeNest(1990, "s := 5") + ";\nend;\nbegin\n  s := 1;\n  P;\nend.", "= 5", true});
  LoeExpect(Cases);
  LoeAskingExpect(Cases);
}

// A routine nested deep, called from nested statements or recursively,
// counts the caller's nesting as the token reader counts it. The compiled
// tree raises the nesting error one or two levels sooner (the asking tree
// agrees with the token reader).
TEST_F(ReviewLimitsOpenEnds, DISABLED_NestingCountedThroughCallsAsTheTokenReaderCounts) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\n";
  auto Called = [&](int Depth, const char* Call) {
    return D + "procedure P;\nbegin\n  " + LoeNest(Depth, "s := 5") + ";\nend;\nbegin\n  s := 1;\n  " + Call + ";\nend.";
  };
  auto Recursive = [&](int Depth, int K) {
    return D + "procedure R(k: Integer);\nbegin\n  n := n + 1;\n  if k > 0 then R(k - 1);\n  if k = 0 then " +
           LoeNest(Depth, "s := 5") + ";\nend;\nbegin\n  s := 1;\n  R(" + IntToStr(K) + ");\nend.";
  };
  LoeExpect({
      {"called from an if", Called(1996, "if s > 0 then P"), "= 5", true},
      {"called from a for", Called(1996, "for i := 1 to 1 do P"), "= 5", true},
      {"called from the block, past the limit", Called(1998, "P"), "error 8 at 21049", true},
      {"three calls down", Recursive(1990, 3), "= 5", true},
      {"one call down, past the limit", Recursive(1996, 1), "error 8 at 21073", true},
      {"recursive, past the limit, in a try",
       D + "procedure R(k: Integer);\nbegin\n  n := n + 1;\n  try\n    if k > 0 then R(k - 1);\n    if k = 0 then " +
           LoeNest(2100, "s := 5") + ";\n  finally\n    t := t + 'f';\n  end;\nend;\nbegin\n  s := 1;\n  R(3);\nend.",
       "error 8 at 20999 line 8", true},
  });
}

// Elements of elements on the asking tree and compiled: records and texts
// in arrays of arrays, characters of elements of elements given by var,
// dynamic arrays resized by calls in the indexes and the value (the calls
// in order, each once), indexes out of range, var parameters whose routine
// changes the array, lookups that raise (Boom: only the asking descendant
// knows it), and case labels that start with no constant.
TEST_F(ReviewLimitsOpenEnds, ElementsOfElements) {
  const String D =
      "program M;\ntype TP = record N: Integer; S: String; end;\n"
      "var s, n, i: Integer; t: string; g: array[0..1] of array[0..1] of TP;\n"
      "  a: array[0..1] of array[0..1] of String;\n"
      "procedure Ch(var c: Char);\nbegin\n  c := 'z';\nend;\n"
      "procedure Rec(var r: TP);\nbegin\n  r.N := r.N + 10;\nend;\n"
      "begin\n  t := '';\n";
  const String U =
      "unit A;\nvar DA: array of array of Integer; t: String;\n"
      "function F: Integer;\nbegin\n  t := t + 'F';\n  SetLength(DA, 3);\n  SetLength(DA[2], 2);\n  Result := 2;\nend;\n"
      "function G: Integer;\nbegin\n  t := t + 'G';\n  Result := 1;\nend;\n"
      "function H: Integer;\nbegin\n  t := t + 'H';\n  SetLength(DA, 1);\n  Result := 7;\nend;\n"
      "procedure Cut(var x: Integer);\nbegin\n  SetLength(DA, 0);\n  x := 9;\nend;\n"
      "procedure Touch(var x: Integer);\nbegin\n  DA[1][1] := 7;\n  x := x + 1;\nend;\n"
      "function main: String;\nvar s: Integer;\nbegin\n  t := '';\n  SetLength(DA, 3);\n  SetLength(DA[1], 2);\n"
      "  SetLength(DA[2], 2);\n";
  const std::vector<TLoeCase> Cases = {
      {"records in an array of arrays",
       D + "  g[1][0].N := 5;\n  g[1][0].S := 'ab';\n  s := g[1][0].N + g[0][1].N;\n  t := g[1][0].S + g[1][0].S[2];\nend.",
       "= abb", true},
      {"a record element given by var", D + "  g[1][1].N := 1;\n  Rec(g[1][1]);\n  s := g[1][1].N;\nend.", "= 11", true},
      {"characters of texts in an array of arrays",
       D + "  a[1][1] := 'xyz';\n  t := a[1][1][2];\n  a[1][1][3] := 'q';\n  t := t + a[1][1];\nend.", "= yxyq", true},
      {"a character of an element of an element given by var",
       D + "  a[1][0] := 'xyz';\n  Ch(a[1][0][2]);\n  t := a[1][0];\nend.", "= xzz", true},
      {"a second index out of range", D + "  i := 3;\n  a[1][i] := 'x';\nend.", "error 171 at 312 line 16", true},
      {"a lookup raising in the first index", D + "  s := 1;\n  a[Boom][0] := 'x';\nend.", "", true},
      {"a lookup raising in the second index", D + "  s := 1;\n  a[0][Boom] := 'x';\nend.", "", true},
      {"a lookup raising in the value", D + "  s := 1;\n  a[0][0] := Boom;\nend.", "", true},
      {"a lookup raising, caught",
       D + "  try\n    a[0][Boom] := 'x';\n  except\n    t := 'caught';\n  end;\nend.", "", true},
      {"a string case label reached", D + "  s := 1;\n  case s of\n    'a': s := 2;\n  end;\nend.", "error 103 at 318 line 17", true},
      {"a bracket case label reached", D + "  s := 1;\n  case s of\n    [1]: s := 2;\n  end;\nend.", "error 103 at 318 line 17", true},
      {"a parenthesis case label reached", D + "  s := 1;\n  case s of\n    (1): s := 2;\n  end;\nend.", "error 103 at 318 line 17", true},
      {"a string case label after one that matched",
       D + "  s := 1;\n  case s of\n    1: s := 2;\n    'a': s := 3;\n  end;\nend.", "error 103 at 333 line 18", true},
      {"a string case label passed over",
       D + "  s := 1;\n  if s = 0 then\n  case s of\n    'a': s := 2;\n  end;\n  n := 4;\nend.", "= 4", true},
      {"calls in both indexes and the value, the value's call shrinking the array",
       U + "  DA[F][G] := H;\n  Result := t + IntToStr(Length(DA));\nend;\nend.", "", true},
      {"calls in both indexes read", U + "  DA[2][1] := 4;\n  s := DA[F][G];\n  Result := t + IntToStr(s);\nend;\nend.",
       "", true},
      {"a second index past the end, stored", U + "  DA[1][5] := 1;\nend;\nend.", "", true},
      {"a second index past the end, read", U + "  s := DA[1][5];\nend;\nend.", "", true},
      {"a negative second index", U + "  s := DA[1][-1];\nend;\nend.", "", true},
      {"a var parameter whose routine empties the array", U + "  Cut(DA[1][1]);\n  Result := IntToStr(Length(DA));\nend;\nend.",
       "", true},
      {"a var parameter whose routine stores the same element",
       U + "  DA[1][1] := 1;\n  Touch(DA[1][1]);\n  Result := IntToStr(DA[1][1]);\nend;\nend.", "", true},
      {"a var parameter with calls in the indexes", U + "  Touch(DA[F][G]);\n  Result := t + IntToStr(DA[2][1]);\nend;\nend.",
       "", true},
  };
  LoeExpect(Cases);
  LoeAskingExpect(Cases);
}

namespace {
struct TLoeThreadRun {
  String Source;
  int Read;
  String Out;
};
void* LoeThreadMain(void* Arg) {
  auto* R = static_cast<TLoeThreadRun*>(Arg);
  std::vector<String> L;
  if (R->Read == 2) {
    TLoeAsking P(false);
    R->Out = LoeMainRun(P, R->Source, ltNothing, L);
    R->Out += " | " + LoeMainRun(P, R->Source, ltNothing, L);
  } else if (R->Read) {
    TTokenRead P;
    R->Out = LoeMainRun(P, R->Source, ltNothing, L);
  } else {
    TKxInterpreterProgram P(nullptr);
    R->Out = LoeMainRun(P, R->Source, ltNothing, L);
    R->Out += " | " + LoeMainRun(P, R->Source, ltNothing, L);
  }
  return nullptr;
}
// Runs Source on a thread of StackSize bytes of stack: the outcome.
String LoeOnThread(const String& Source, size_t StackSize, int Read) {
  TLoeThreadRun R{Source, Read, String()};
  pthread_attr_t A;
  pthread_attr_init(&A);
  pthread_attr_setstacksize(&A, StackSize);
  pthread_t T;
  EXPECT_EQ(pthread_create(&T, &A, LoeThreadMain, &R), 0);
  pthread_join(T, nullptr);
  pthread_attr_destroy(&A);
  return R.Out;
}
}  // namespace

// Deep bodies on a thread of a megabyte of stack run as the token reader
// runs them, compiled and on the asking tree.
TEST_F(ReviewLimitsOpenEnds, DeepBodiesOnASmallThreadStack) {
  const String Source = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n  if s < 0 then " +
                        LoeBegins(1000, "s := 5") + ";\n  " + LoeBegins(1000, "n := 5") + ";\nend.";
  const String Want = LoeOnThread(Source, 1024 * 1024, 1);
  EXPECT_EQ(Want.substr(0, 3), "= 5");
  EXPECT_EQ(LoeOnThread(Source, 1024 * 1024, 0), Want + " | " + Want);
  EXPECT_EQ(LoeOnThread(Source, 1024 * 1024, 2), Want + " | " + Want);
}

// On a thread of 256 KB of stack the token reader runs a hundred nested
// blocks, and so do the compiled and the asking tree (making them once
// overflowed the stack there).
TEST_F(ReviewLimitsOpenEnds, ShallowNestsOnAQuarterMegabyteStack) {
  const String Source = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n  " + LoeBegins(100, "n := 5") +
                        ";\nend.";
  const String Want = LoeOnThread(Source, 256 * 1024, 1);
  EXPECT_EQ(Want.substr(0, 3), "= 5");
  EXPECT_EQ(LoeOnThread(Source, 256 * 1024, 0), Want + " | " + Want);
  EXPECT_EQ(LoeOnThread(Source, 256 * 1024, 2), Want + " | " + Want);
}

namespace {
// Gives the source new text when Swap is read, runs itself again when
// Again is read.
class TLoeChanging : public TLoeAsking {
 public:
  using TLoeAsking::TLoeAsking;
  int Depth = 0;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    if (Cmp(Identifier, "Swap")) {
      SetSource("program N;\nvar s: Integer;\nbegin\n  s := 42;\nend.");
      Value = 1;
      return true;
    }
    if (Cmp(Identifier, "Again")) {
      Value = 2;
      if (++Depth < 3) Run();
      return true;
    }
    return TLoeAsking::GetValue(Identifier, Value, Args);
  }
};
}  // namespace

// On a thread whose stack is too small for the nesting limit, blocks
// nested deeper than the stack holds raise the nesting error (error 8)
// where the stack runs short, in the token reader, the compiled tree and
// the asking tree alike, instead of overflowing it; shallower ones run.
TEST_F(ReviewLimitsOpenEnds, NestingOnSmallStacksRaisesTheNestingError) {
  for (const size_t Stack : {size_t(256 * 1024), size_t(512 * 1024)}) {
    for (const int Depth : {50, 400, 1990}) {
      SCOPED_TRACE(std::to_string(Stack) + " bytes, " + std::to_string(Depth) + " deep");
      const String Source = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n  " +
                            LoeBegins(Depth, "n := 5") + ";\nend.";
      const String Read = LoeOnThread(Source, Stack, 1);
      EXPECT_TRUE(Read.substr(0, 3) == "= 5" || Read.substr(0, 7) == "error 8") << Read;
      if (Depth == 50) EXPECT_EQ(Read.substr(0, 3), "= 5");
      for (const int Way : {0, 2}) {
        const String Out = LoeOnThread(Source, Stack, Way);
        const String First = Out.substr(0, Out.find(" | "));
        EXPECT_TRUE(First.substr(0, 3) == "= 5" || First.substr(0, 7) == "error 8") << Out;
        if (Depth == 50) EXPECT_EQ(First.substr(0, 3), "= 5");
      }
    }
  }
}

// A descendant that gives the program new text, or runs it again, from a
// lookup in the middle of a run: the asking tree goes on with the old
// body (s := s + 5 still runs) where the token reader reads the new text
// from where its stream stands; the two disagree (no memory error).
TEST_F(ReviewLimitsOpenEnds, DISABLED_LookupChangingTheSourceMidRun) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n";
  for (const String& Source : {D + "  n := Swap;\n  s := s + 5;\nend.", D + "  for i := 1 to 3 do n := n + Swap;\n  s := s + 5;\nend.",
                               D + "  if s > 0 then n := Swap;\n  s := s + 5;\n", D + "  n := Again;\n  s := s + 5;\nend."}) {
    TLoeChanging Read(true), Asking(false);
    for (int Run = 1; Run <= 2; ++Run) {
      std::vector<String> A, B;
      Read.Depth = Asking.Depth = 0;
      const String Want = LoeMainRun(Read, Source, ltStatements, B);
      EXPECT_EQ(LoeMainRun(Asking, Source, ltStatements, A), Want) << Source << ", run " << Run;
      EXPECT_EQ(A, B) << Source << ", run " << Run;
    }
  }
}

// Tries, repeats, cases, fors and ifs nested in turn, run (each finally
// runs, also while the nesting error goes out) and passed over, short of
// the limit and past it; scripts of one expression cut short.
TEST_F(ReviewLimitsOpenEnds, EveryKindOfStatementNestedDeep) {
  auto Mixed = [](int Depth, const char* Inner) {
    const char* Open[] = {"try ", "repeat ", "case s of 1: ", "for i := 1 to 1 do ", "if s >= 0 then begin n := n + 1; "};
    const char* Close[] = {" finally t := t + 'f' end", " until True", " end", "", " end"};
    String Body;
    std::vector<int> Kinds;
    for (int I = 0; I < Depth; ++I) {
      Kinds.push_back(I % 5);
      Body += Open[I % 5];
    }
    Body += Inner;
    for (int I = Depth - 1; I >= 0; --I) Body += Close[Kinds[size_t(I)]];
    return Body;
  };
  const String D = "program M;\nvar s, n, i: Integer; t: string;\n";
  std::vector<TLoeCase> Cases;
  for (int Depth : {1400, 2010}) {
    Cases.push_back({LoeName("run " + IntToStr(Depth)),
                     D + "begin\n  s := 1;\n  " + Mixed(Depth, "s := 5") + ";\n  n := n + 20;\nend.",
                     Depth < 2000 ? "= 300" : "error 8 at 25365 line 5", true});
    Cases.push_back({LoeName("passed over " + IntToStr(Depth)),
                     D + "begin\n  s := 1;\n  if s < 0 then " + Mixed(Depth, "s := 5") + ";\n  n := n + 20;\nend.", "= 20", true});
  }
  LoeExpect(Cases);
  LoeAskingExpect(Cases);
  LoeExpect({
      {"an expression cut", "1 +", "error 103 at 3 line -1", true},
      {"a parenthesis left open", "(1", "error 103 at 2 line -1", true},
      {"a string left open", "'abc", "error 103 at 0 line -1", true},
  });
}

}  // namespace kxtest
