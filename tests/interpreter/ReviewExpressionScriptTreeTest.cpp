// Scripts of one expression driven as a host meets them: names whose reading
// has side effects (changing other names, emptying or freeing objects,
// raising), operands of mixed types at their ends, sets at their edges,
// members and elements of nil objects and past their range, text after the
// expression, runs repeated with the host's answers or the source lines
// changed, nesting near its limit, descendants answering names themselves
// and the form interpreter. The token reader and the tree give the same
// value, error, place, last error, stream position and name events.
#include <cstring>

#include "Classes.h"
#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

class ReviewExpressionScriptTree : public ::testing::Test {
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

// What a host answers. HostN gives N, which Bump raises by one and gives;
// each read of Counter gives one more; Twice(x) gives 2x; Boom raises; L is
// a list holding b, a, c, which Drop empties; O is a list the host owns,
// which Kill frees (O is nil from then on); NilObj is a nil object; Big and
// Small are the ends of Int64; U is a string beyond Latin-1; Nul is Null.
// In Mode 1 HostN gives a string and L the host's other list; in Mode 2
// HostN, L and Counter are not answered.
struct THost {
  int N = 5;
  int Reads = 0;
  int Mode = 0;
  TStringList L;
  TStringList* Owned;
  THost() : Owned(new TStringList) {
    L.SetCommaText("b,a,c");
    Owned->SetCommaText("x,y");
  }
  ~THost() { delete Owned; }
  THost(const THost&) = delete;
  THost& operator=(const THost&) = delete;
};

String ValueText(const Variant& V) {
  try {
    return VarToStr(V);
  } catch (Exception& E) {
    return String(E.ClassName());
  }
}

// Source run in P answered by H, with a statement hook and the name events
// logged into Lines: the outcome, the stream position, the last error, the
// value and what the host holds afterwards.
String HostRun(TKxInterpreterProgram& P, THost& H, const String& Source, std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        String Line = "get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                      IntToStr(E.PosBeg());
        for (int I = 0; I < Args.Count; ++I) Line += " " + ValueText(Args.Values[I]);
        Lines.push_back(Line);
        Done = true;
        if (H.Mode == 1 && Cmp(Name, "HostN")) V = "s";
        else if (H.Mode == 1 && Cmp(Name, "L")) V = O2V(H.Owned);
        else if (H.Mode == 2 && (Cmp(Name, "L") || Cmp(Name, "HostN") || Cmp(Name, "Counter"))) Done = false;
        else if (Cmp(Name, "HostN")) V = H.N;
        else if (Cmp(Name, "Counter")) V = ++H.Reads;
        else if (Cmp(Name, "Bump")) V = ++H.N;
        else if (Cmp(Name, "Twice") && Args.Count == 1) V = Args.Values[0] * Variant(2);
        else if (Cmp(Name, "Boom")) throw Exception("boom");
        else if (Cmp(Name, "L")) V = O2V(&H.L);
        else if (Cmp(Name, "Drop")) {
          H.L.Clear();
          V = 0;
        } else if (Cmp(Name, "O")) V = O2V(H.Owned);
        else if (Cmp(Name, "Kill")) {
          delete H.Owned;
          H.Owned = nullptr;
          V = 0;
        } else if (Cmp(Name, "NilObj")) V = O2V(nullptr);
        else if (Cmp(Name, "Big")) V = Variant(9223372036854775807LL);
        else if (Cmp(Name, "Small")) V = Variant(-9223372036854775807LL - 1);
        else if (Cmp(Name, "U")) V = String("\xC5\xBC\xC3\xB3\xC5\x82w");
        else if (Cmp(Name, "Nul")) V = Null();
        else Done = false;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
        Lines.push_back("set " + Name + "=" + ValueText(Value) + "/" + IntToStr(Args.Count) + "@" +
                        IntToStr(E.PosBeg()));
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  Out = WithLastErrorLine(P, Out + " stream@" + IntToStr(E.GetCurPos()));
  return Out + " value " + ValueText(P.Value()) + " n " + IntToStr(H.N) + " reads " + IntToStr(H.Reads) +
         " list " + H.L.GetCommaText() + (H.Owned ? "" : " freed");
}

struct TScriptCase {
  const char* Source;
  const char* Want;
  bool Compiled;
};

// Each case run twice token-read (TRead) and twice on the tree (TTree),
// each engine with its own host kept between the runs: the same outcome
// and events each run, the first outcome starting with Want; a case marked compiled hands the evaluator
// nothing in its second run.
template <class TRead = TTokenRead, class TTree = TKxInterpreterProgram>
void ExpectCasesAgree(std::initializer_list<TScriptCase> Cases) {
  for (const TScriptCase& C : Cases) {
    THost HRead, HTree;
    TRead Read;
    TTree Tree(nullptr);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Expected = HostRun(Read, HRead, C.Source, B);
      const std::uint64_t Before = KxTokenReadStatements();
      const String Kinds = KxTokenReadKinds();
      EXPECT_EQ(HostRun(Tree, HTree, C.Source, A), Expected) << C.Source << ", run " << Pass;
      EXPECT_EQ(A, B) << C.Source << ", run " << Pass;
      if (Pass == 1) {
        EXPECT_EQ(Expected.substr(0, std::strlen(C.Want)), C.Want) << C.Source;
      }
      if (Pass == 2 && C.Compiled) {
        EXPECT_EQ(KxTokenReadKinds(), Kinds) << C.Source;
        EXPECT_EQ(KxTokenReadStatements(), Before) << C.Source;
      }
    }
  }
}

class TFmRead : public TKxInterpreterFm {
 public:
  explicit TFmRead(TComponent* Owner = nullptr) : TKxInterpreterFm(Owner) { KxSetTokenReading(*this, true); }
};

// Reads whose answers change other names, empty or free objects, or raise:
// each read comes once, in the evaluator's order, and what the expression
// holds from before stays as it was read.
TEST_F(ReviewExpressionScriptTree, ReadsWithSideEffects) {
  ExpectCasesAgree({
      {"Counter + Bump + HostN", "= 13", true},
      {"Bump * 10 + HostN", "= 66", true},
      {"Twice(Counter) + Twice(Bump)", "= 14", true},
      {"Counter = Counter", "= False", true},
      {"Counter + Boom", "Exception", true},
      {"Boom + Counter", "Exception", true},
      {"[Counter, Boom]", "Exception", true},
      {"Format('%d %d', [Counter, Boom])", "Exception", true},
      {"L.Count + Drop + L.Count", "= 3", true},
      {"L[0] + IntToStr(Drop) + L[0]", "EStringListError", true},
      {"L.Strings[Drop]", "EStringListError", true},
      {"L.Strings[Counter] + L.Strings[Counter]", "= ac", true},
      {"O.Count + Kill + O.Count", "error 104 at 19", true},
      {"O.Count + Kill", "= 2", true},
      {"Kill + O.Count", "error 104 at 9", true},
      {"O[0] + IntToStr(Kill)", "= x0", true},
      {"L.IndexOf(Boom)", "Exception", true},
      {"L[Boom]", "Exception", true},
      {"Format('%d', [Boom])", "Exception", true},
      {"Counter + Unknown(Counter)", "error 104 at 10", true},
      {"Unknown + Counter", "error 104 at 0", true},
      {"Counter (1)", "= 1", true},
      {"Counter [1]", "error 176 at 11", true},
  });
}

// Operators on mixed and extreme operands, members of nil objects and
// elements past their range.
TEST_F(ReviewExpressionScriptTree, MixedOperandsAndMissingObjects) {
  ExpectCasesAgree({
      {"Big + 1", "error 53 at 7", true},
      {"Small - 1", "error 53 at 9", true},
      {"Big * 2", "error 53 at 7", true},
      {"-Small", "error 53 at 6", true},
      {"Small div -1", "error 53 at 12", true},
      {"Small mod -1", "= 0", true},
      {"Big + 1.5", "= 9.22337203685478E18", true},
      {"Big shl 1", "= -2", true},
      {"HostN xor Big", "= 9223372036854775802", true},
      {"HostN shl 70", "= 320", true},
      {"Counter div 0", "EDivByZero", true},
      {"Counter mod 0", "EDivByZero", true},
      {"Counter / 0", "EZeroDivide", true},
      {"HostN / 0.0", "EZeroDivide", true},
      {"1e308 * 10", "EOverflow", true},
      {"Nul + 1", "= ", true},
      {"Nul = Nul", "= True", true},
      {"Nul + Counter", "= ", true},
      {"not Nul", "= ", true},
      {"U + 'x'", "= żółwx", true},
      {"Length(U)", "= 7", true},
      {"U[1]", "= \xC5", true},
      {"U[2] + U[1]", "= ", true},
      {"Copy(U, 2, 2)", "= ", true},
      {"-U", "error 53 at 2", true},
      {"L.IndexOf(U)", "= -1", true},
      {"L.CommaText + U", "= b,a,cżółw", true},
      {"'5' + 1", "= 6", true},
      {"1 + 'abc'", "error 53 at 9", true},
      {"True + 1", "= 0", true},
      {"not HostN", "= -6", true},
      {"NilObj.Count", "error 104 at 7", true},
      {"NilObj.Strings[0]", "error 104 at 7", true},
      {"NilObj = nil", "= True", true},
      {"nil = NilObj", "= True", true},
      {"NilObj + 1", "error 53 at 10", true},
      {"L = nil", "= False", true},
      {"L + 1", "error 53 at 5", true},
      {"L.Count.Foo", "error 109 at 8", true},
      {"L.Strings[-1]", "EStringListError", true},
      {"L.Strings[3]", "EStringListError", true},
      {"L[Counter + 2]", "EStringListError", true},
      {"L[Big]", "EVariantRangeCheckError", true},
      {"L['a']", "error 53 at 6", true},
      {"L[]", "EVariantTypeCastError", true},
      {"L[0, 1]", "error 181 at -1 line -1", true},
      {"Format('%s', [U])", "= żółw", true},
      {"Format('%d', [Big])", "= 9223372036854775807", true},
      {"Format('%d', [Nul])", "EConvertError", true},
      {"Format('%d', [L])", "error 53 at 17", true},
      {"Format('%d', [NilObj])", "error 53 at 22", true},
      {"Format('%d', Counter)", "EQuillException", true},
      {"Format('%d', [[1]])", "error 53 at 19", true},
  });
}

// Set constructors: empty, at and past the element range, with ranges
// running backwards, with operands of other types, malformed; and `in`.
TEST_F(ReviewExpressionScriptTree, SetsAtTheirEdges) {
  ExpectCasesAgree({
      {"[]", "EVariantTypeCastError", true},
      {"[] = []", "= True", true},
      {"[0..255] = [0..255]", "error 31 at 4", true},
      {"[255, 0]", "error 31 at 1", true},
      {"[256]", "error 31 at 1", true},
      {"[-1]", "error 103 at 1", true},
      {"[HostN..300]", "error 31 at 8", true},
      {"[300..1]", "error 31 at 1", true},
      {"[5..1] = []", "= True", true},
      {"[Counter..Counter]", "EVariantTypeCastError", true},
      {"[Big]", "error 31 at 1", true},
      {"[1, 'a']", "error 103 at 4", true},
      {"[1.5]", "error 103 at 1", true},
      {"['a'..'c'] = ['a', 'b', 'c']", "error 103 at 1", true},
      {"HostN in [1..HostN]", "= 5", true},
      {"300 in [1, 2]", "= 300", true},
      {"'a' in [1, 2]", "= a", true},
      {"Nul in [1]", "= ", true},
      {"[1] in [1]", "EVariantTypeCastError", true},
      {"[1..]", "error 103 at 4", true},
      {"[..2]", "error 103 at 1", true},
      {"[1..2..3]", "error 103 at 5", true},
      {"[1,,2]", "error 103 at 3", true},
      {"[1,]", "EVariantTypeCastError", true},
      {"[,1]", "error 103 at 1", true},
  });
}

// Text after the expression of every kind, text missing, and a designator
// then ':=' then text that would not run.
TEST_F(ReviewExpressionScriptTree, TextAfterAndAssignmentsAtTheStart) {
  ExpectCasesAgree({
      {"L.Count;", "= 3", true},
      {"L.Count; junk", "= 3", true},
      {"L.Count junk", "error 110 at 12", true},
      {"L.Count end", "= 3", true},
      {"L.Count // note", "= 3", true},
      {"L.Count { note } + 1", "= 4", true},
      {"L.Count (* x *)", "= 3", true},
      {"L.Count )", "= 3", true},
      {"L.Count ]", "= 3", true},
      {"L.Count ,2", "= 3", true},
      {"L.Count + ", "error 103 at 10", true},
      {"Counter 1", "error 110 at 9", true},
      {"Counter 'x'", "error 110 at 11", true},
      {"Format('%d', [Counter, ])", "error 103 at 23", true},
      {"IntToStr()", "error 182 at 10", true},
      {"", "error 103 at 0", true},
      {"+", "error 103 at 1", true},
      {")", "error 103 at 0", true},
      {"(", "error 103 at 1", true},
      {"[", "error 103 at 1", true},
      {"..", "error 103 at 0", true},
      {"L.Count := 1", "= ", true},
      {"L.Sorted := ", "= ", true},
      {"L.Sorted := ;", "= ", true},
      {"L.Sorted := )", "= ", true},
      {"HostN := 'x' +", "= ", true},
      {"HostN := Boom", "= ", true},
      {"HostN := Counter; Counter", "= ", true},
      {"L[0] := 'z'", "= ", true},
      {"L[Counter] := 'z'", "= ", true},
      {"Counter := ", "= ", true},
      {"1 + 1 := 2", "= 2", true},
  });
}

// Forms read on the tree as the evaluator reads them: a range in an open
// array, lists and brackets left open, a '.' with no name after it, an
// element of an element.
TEST_F(ReviewExpressionScriptTree, FormsLeftToTheEvaluatorAgree) {
  ExpectCasesAgree({
      {"Format('%d', [1..2])", "error 103 at 15", true},
      {"Format('%d', [Counter", "error 103 at 21", true},
      {"IntToStr(Counter", "error 103 at 16", true},
      {"Ord([Counter] = [])", "error 103 at 14", true},
      {"L.", "error 103 at 2", true},
      {"L.Count.", "error 103 at 8", true},
      {"L.Strings[0][1]", "= b", true},
      {"L.Strings[0][2]", "ERangeError", true},
  });
}

// A token the scanner refuses after what the tree reads: the names read
// before it are asked in the evaluator's order, and the scanner's error
// comes where the evaluator steps onto the token (a name raising first
// keeps its own error, a fault of the text before it is raised first).
TEST_F(ReviewExpressionScriptTree, TokensTheScannerRefuses) {
  ExpectCasesAgree({
      {"Counter + 9223372036854775808", "error 31", true},
      {"Twice(Counter) * (HostN - 99999999999999999999)", "error 31", true},
      {"Boom + 9223372036854775808", "Exception", true},
      {"L.Strings[Counter] + 1.5e99999", "error 2", true},
      {"Format('%d', [Counter, 9223372036854775808])", "error 31", true},
      {"HostN 9223372036854775808", "error 31", true},
      {"HostN + 'open", "error", true},
      {"[Counter..99999999999999999999]", "error 31", true},
      {"1 +* 9223372036854775808", "error", true},
      // Left unread after the expression, as the evaluator leaves it.
      {"HostN junk 9223372036854775808", "error 110", true},
  });
}

// Argument lists and open arrays left open, or holding what ends no
// argument: the arguments before are read (names asked, in order), then
// the evaluator's "')' expected" or "']' expected" where the list stops.
TEST_F(ReviewExpressionScriptTree, ArgumentListsLeftOpen) {
  ExpectCasesAgree({
      {"Twice(Counter + 1", "error 103 at 17", true},
      {"IntToStr(Twice(Counter)", "error 103", true},
      {"L.IndexOf(L.Strings[Counter]", "error 103", true},
      {"Format('%d %d', [Counter, Bump", "error 103", true},
      {"Format('%d', [Counter] + 1)", "error 103", true},
      {"Twice(Counter; 2)", "error 103", true},
      {"L[Counter", "error 103", true},
      {"Twice(Boom", "Exception", true},
      {"Length(Format('%d', [Counter..2]))", "error 103", true},
  });
}

// Designators cut after a '.', and elements of elements: what is read
// before is asked in order, then the evaluator's error or value.
TEST_F(ReviewExpressionScriptTree, DesignatorsCutOrIndexedTwice) {
  ExpectCasesAgree({
      {"Twice(L.)", "error 103", true},
      {"Counter + L.Count. + 1", "error 103", true},
      {"HostN.", "error 103", true},
      {"L.Strings[Counter][1] + L[Counter][1]", "= ac", true},
      {"L.Strings[0][Counter + 1]", "ERangeError", true},
      {"L[Counter][Counter][1]", "", true},
      {"L.Strings[Boom][1]", "Exception", true},
      {"L.Strings[0][Counter + ]", "error", true},
      {"Length(L.Strings[Counter][1])", "= 1", true},
  });
}

// The host's answers changed between runs of the same script in the same
// program: each run reads the names afresh (a string where a number was, a
// different object, no answer at all) and gives what the evaluator gives.
TEST_F(ReviewExpressionScriptTree, HostAnswersChangedBetweenRuns) {
  const char* Sources[] = {"HostN + 1",     "L.Count + HostN",       "L[0] + 'q'",       "L.Strings[1]",
                           "Counter * 2",   "[HostN] = [5]",         "Format('%s', [HostN])",
                           "IntToStr(L.Count)", "L.IndexOf('y')",    "L.Count := 3",     "HostN.Count"};
  for (const char* Source : Sources) {
    THost HRead, HTree;
    TTokenRead Read;
    TKxInterpreterProgram Tree(nullptr);
    for (int Mode : {0, 1, 0, 2, 0, 1}) {
      HRead.Mode = HTree.Mode = Mode;
      std::vector<String> A, B;
      const String Expected = HostRun(Read, HRead, Source, B);
      EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << Source << ", mode " << Mode;
      EXPECT_EQ(A, B) << Source << ", mode " << Mode;
    }
  }
}

// The source lines changed in place between runs (the whole text, or one
// line): each run reads the text it finds.
TEST_F(ReviewExpressionScriptTree, PasChangedBetweenRuns) {
  THost HRead, HTree;
  TTokenRead Read;
  TKxInterpreterProgram Tree(nullptr);
  const std::pair<const char*, const char*> Texts[] = {{"HostN + 1", "= 6"},        {"HostN * 3", "= 15"},
                                                      {"L.Count", "= 3"},          {"L.Count + 1 junk", "error 110"},
                                                      {"begin end.", "= "},        {"HostN - 1", "= 4"}};
  auto RunPas = [](TKxInterpreterProgram& P, THost& H, std::vector<String>& Lines) {
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
          Lines.push_back("get " + Name);
          if (Cmp(Name, "HostN")) V = H.N, Done = true;
          if (Cmp(Name, "L")) V = O2V(&H.L), Done = true;
        }));
    const String Out = PlacedOutcomeOf(P);
    P.SetOnGetValue(TKxInterpreterGetValue());
    return Out + " stream@" + IntToStr(static_cast<TKxInterpreterExpression&>(P).GetCurPos());
  };
  int I = 0;
  for (const auto& [Text, Want] : Texts) {
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&Read), &Tree}) {
      if (I++ % 4 < 2) P->GetPas()->SetText(Text);
      else P->GetPas()->Put(0, Text);
    }
    std::vector<String> A, B;
    const String Expected = RunPas(Read, HRead, B);
    EXPECT_EQ(RunPas(Tree, HTree, A), Expected) << Text;
    EXPECT_EQ(A, B) << Text;
    EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Text;
  }
}

// Each way of nesting just below, at and above the evaluator's limit.
TEST_F(ReviewExpressionScriptTree, NestingAroundTheLimit) {
  for (int N : {1990, 1999, 2000, 2001}) {
    auto Repeat = [N](const char* S, int Times) {
      String R;
      for (int I = 0; I < Times; ++I) R += S;
      return R;
    };
    const String Sources[] = {
        Repeat("(", N) + "Counter" + Repeat(")", N),
        Repeat("Twice(", N) + "1" + Repeat(")", N),
        Repeat("-", N) + "HostN",
        Repeat("not ", N) + "HostN",
        Repeat("IntToStr(Length(", N / 2) + "'a'" + Repeat("))", N / 2),
        Repeat("L.IndexOf(L[", N / 2) + "0" + Repeat("])", N / 2),
        Repeat("[", N) + "1",
    };
    for (const String& Source : Sources) {
      THost HRead, HTree;
      TTokenRead Read;
      TKxInterpreterProgram Tree(nullptr);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Expected = HostRun(Read, HRead, Source, B);
        EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << N << ": " << Source.substr(0, 20);
        EXPECT_EQ(A, B) << N << ": " << Source.substr(0, 20);
      }
    }
  }
}

// Nesting up to the evaluator's limit and past it, on the tree: past it
// error 8 comes where the evaluator raises it, after the names it reads
// before.
TEST_F(ReviewExpressionScriptTree, NestingPastTheLimitOnTheTree) {
  const String Under = "Counter + " + String(150, '(') + "Bump" + String(150, ')'),
               Parens = "Counter + " + String(2001, '(') + "Bump",
               Signs = "HostN * Twice(" + String(2000, '-') + "Counter)",
               Calls = [] {
                 String S = "Counter";
                 for (int I = 0; I < 700; ++I) S = "Twice(-(" + S + "))";
                 return S + " + HostN";
               }();
  ExpectCasesAgree({{Under.c_str(), "= 7", true},
                    {Parens.c_str(), "error 8", true},
                    {Signs.c_str(), "error 8", true},
                    {Calls.c_str(), "error 8", true}});
}

// Calls or elements nested past the limit: the evaluator stops at its
// limit with error 8, and so does the tree (its maker counts the depth
// through argument lists and indexes, which once overflowed the stack).
TEST_F(ReviewExpressionScriptTree, CallsNestedFarPastTheLimitGiveTooComplex) {
  for (const char* Open : {"IntToStr(", "L[", "Twice("}) {
    String Source;
    for (int I = 0; I < 5000; ++I) Source += Open;
    Source += "1";
    for (int I = 0; I < 5000; ++I) Source += Open[1] == '[' ? "]" : ")";
    THost HRead, HTree;
    TTokenRead Read;
    TKxInterpreterProgram Tree(nullptr);
    std::vector<String> A, B;
    const String Expected = HostRun(Read, HRead, Source, B);
    EXPECT_EQ(Expected.substr(0, 8), "error 8 ") << Open;
    EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << Open;
  }
}

// Chains that fill the evaluator's value stack, ending in each form of
// operand: up to the longest chain the stack holds the tree gives the
// evaluator's value, after it its error, on both sides with the same reads.
TEST_F(ReviewExpressionScriptTree, ValueStackEdgeWithEachLastOperand) {
  const char* Tails[] = {" + L.Count",          " + L.IndexOf('a')", " + Twice(Counter)",
                         " + Length(Format('%d', [Counter]))", " + Length(L[0])", " + (Counter)",
                         " + Counter * Counter", " + Boom",         " + Unknown",
                         " + L.Strings[Counter]"};
  for (const char* Tail : Tails) {
    bool Held = false, Full = false;
    for (int N = 194; N <= 204; ++N) {
      String Source = "1";
      for (int I = 1; I < N; ++I) Source += " + 1";
      Source += Tail;
      THost HRead, HTree;
      TTokenRead Read;
      TKxInterpreterProgram Tree(nullptr);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Expected = HostRun(Read, HRead, Source, B);
        const String Kinds = KxTokenReadKinds();
        EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << Tail << " " << N;
        EXPECT_EQ(A, B) << Tail << " " << N;
        if (Pass == 2) {
          EXPECT_EQ(KxTokenReadKinds(), Kinds) << Tail << " " << N;
        }
        (Expected.substr(0, 8) == "error 8 " ? Full : Held) = true;
      }
    }
    EXPECT_TRUE(Held && Full) << Tail;
  }
}

// A descendant answering names in its own GetValue, logging its stores:
// the tree asks it as the evaluator does.
class TDescHost : public TKxInterpreterProgram {
 public:
  explicit TDescHost(bool Reading) : TKxInterpreterProgram(nullptr) {
    if (Reading) KxSetTokenReading(*this, true);
    L.SetCommaText("p,q");
  }
  std::vector<String> Log;
  int Reads = 0;
  TStringList L;
  bool GetValue(const String& Id, Variant& V, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Id + "/" + IntToStr(Args.Count) + "@" + IntToStr(GetCurPos()));
    if (Cmp(Id, "Dn")) return V = ++Reads, true;
    if (Cmp(Id, "DL")) return V = O2V(&L), true;
    if (Cmp(Id, "DBoom")) throw Exception("dboom");
    return TKxInterpreterProgram::GetValue(Id, V, Args);
  }
  bool SetValue(const String& Id, const Variant& V, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Id + "=" + ValueText(V));
    return TKxInterpreterProgram::SetValue(Id, V, Args);
  }
};

TEST_F(ReviewExpressionScriptTree, DescendantAnsweringNames) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Dn + Dn * 10", "= 21 last -1 at -1 line -1: "},
      {"DL.Count + Dn", "= 3 last -1 at -1 line -1: "},
      {"DL[1] + DL.Strings[0]", "= qp last -1 at -1 line -1: "},
      {"Dn + DBoom", "Exception"},
      {"[Dn, Dn]", "EVariantTypeCastError"},
      {"Format('%d%d', [Dn, Dn])", "= 12 last -1 at -1 line -1: "},
      {"DL.Count := Dn", "=  last -1 at -1 line -1: "},
      {"Dn := 3", "=  last -1 at -1 line -1: "},
      {"Dn Dn", "error 110 at 5"},
      {"DL.Nope", "error 104 at 3"},
      {"Dn.Count", "error 109 at 3"},
      {"IntToStr(Dn) + DL[Dn]", "EStringListError"},
      {"DL[Dn + 5]", "EStringListError"},
      {"Dn + Unknown", "error 104 at 5"},
      {"(Dn + (Dn", "error 103 at 9"},
  };
  for (const auto& [Source, Want] : Cases) {
    TDescHost Read(true), Tree(false);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      Read.Log.clear();
      Tree.Log.clear();
      Read.SetSource(Source);
      Tree.SetSource(Source);
      const String Expected = WithLastErrorLine(Read, PlacedOutcomeOf(Read)) + " @" + IntToStr(Read.GetCurPos()) +
                              " reads " + IntToStr(Read.Reads);
      EXPECT_EQ(WithLastErrorLine(Tree, PlacedOutcomeOf(Tree)) + " @" + IntToStr(Tree.GetCurPos()) + " reads " +
                    IntToStr(Tree.Reads),
                Expected)
          << Source << ", run " << Pass;
      EXPECT_EQ(Tree.Log, Read.Log) << Source << ", run " << Pass;
      if (Pass == 1) {
        EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Source;
      }
    }
  }
}

// The form interpreter's scripts of one expression with the host answering
// through its events.
TEST_F(ReviewExpressionScriptTree, FormInterpreterWithHostNames) {
  const std::pair<const char*, const char*> Cases[] = {
      {"Counter + Bump + HostN", "= 13"},
      {"L.Count + Counter", "= 4"},
      {"L[Counter] + L.Strings[0]", "= ab"},
      {"Counter + Boom", "Exception"},
      {"[Counter..HostN] = [1..5]", "= True"},
      {"Format('%d', [Counter])", "= 1"},
      {"L.Count := 1", "= "},
      {"Counter Counter", "error 110 at 15"},
      {"Counter + (Counter", "error 103 at 18"},
      {"[Counter..]", "error 103 at 10"},
      {"NilObj.Count", "error 104 at 7"},
      {"U + L[0]", "= żółwb"},
      {"Big + Counter", "error 53 at 13"},
      {"Counter div 0", "EDivByZero"},
      {"L.Count; junk", "= 3"},
      {"Unknown + 1", "error 104 at 0"},
      {"Self.Name", "error 104 at 0"},
  };
  for (const auto& [Source, Want] : Cases) {
    THost HRead, HTree;
    TFmRead Read;
    TKxInterpreterFm Tree(nullptr);
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Expected = HostRun(Read, HRead, Source, B);
      const String Kinds = KxTokenReadKinds();
      EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << Source << ", run " << Pass;
      EXPECT_EQ(A, B) << Source << ", run " << Pass;
      if (Pass == 1) {
        EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Source;
      }
      if (Pass == 2) {
        EXPECT_EQ(KxTokenReadKinds(), Kinds) << Source;
      }
    }
  }
}


// A descendant answering FastLocal for Fv (a number, changed between runs)
// and Fa (an array of three numbers), and GetValue for Gv.
class TFastHost : public TKxInterpreterProgram {
 public:
  explicit TFastHost(bool Reading) : TKxInterpreterProgram(nullptr) {
    if (Reading) KxSetTokenReading(*this, true);
    Fv.Value = 7;
    Fa.Value = VarArrayOf({Variant(10), Variant(20), Variant(30)});
  }
  std::vector<String> Log;
  TKxInterpreterVar Fv, Fa;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  TKxInterpreterVar* FastLocal(const String& Id) override {
    Log.push_back("fast " + Id + Here());
    if (Cmp(Id, "Fv")) return &Fv;
    if (Cmp(Id, "Fa")) return &Fa;
    return nullptr;
  }
  bool GetValue(const String& Id, Variant& V, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Id + "/" + IntToStr(Args.Count) + Here());
    if (Cmp(Id, "Gv")) return V = Fv.Value * Variant(10), true;
    return TKxInterpreterProgram::GetValue(Id, V, Args);
  }
};

// Runs of the same script with the value FastLocal holds changed between
// them (a number, then a string): the tree asks the descendant what the
// evaluator asks, in the same order.
TEST_F(ReviewExpressionScriptTree, DescendantAnsweringFastLocal) {
  const char* Cases[] = {"Fv + 1", "Fa[Fv - 6] + Fv", "Gv + Fv", "Fa[1] + Fa[2]", "Fv Fv", "Fv := 3",
                         "Fa[Gv]", "Fv; junk", "Fv.X", "[Fv]", "Format('%d', [Fv])"};
  for (const char* Source : Cases) {
    TFastHost Read(true), Tree(false);
    for (int Pass = 1; Pass <= 4; ++Pass) {
      Read.Fv.Value = Tree.Fv.Value = Pass == 3 ? Variant(String("s")) : Variant(Pass);
      Read.Log.clear();
      Tree.Log.clear();
      Read.SetSource(Source);
      Tree.SetSource(Source);
      const String Expected = WithLastErrorLine(Read, PlacedOutcomeOf(Read)) + " @" + IntToStr(Read.GetCurPos());
      EXPECT_EQ(WithLastErrorLine(Tree, PlacedOutcomeOf(Tree)) + " @" + IntToStr(Tree.GetCurPos()), Expected)
          << Source << ", run " << Pass;
      EXPECT_EQ(Tree.Log, Read.Log) << Source << ", run " << Pass;
    }
  }
}

// Chains filling the value stack across argument lists, an index,
// parentheses and an open array: the entries the outer chain holds count
// with the inner chain's.
TEST_F(ReviewExpressionScriptTree, ValueStackEdgeAcrossNestedOperands) {
  const std::pair<const char*, const char*> Shapes[] = {
      {" + Twice(", ")"}, {" + L.IndexOf(IntToStr(", "))"}, {" + Length(L[", " - 99])"},
      {" + ((", ") * 2)"}, {" + Length(Format('%d', [", "]))"}};
  for (const auto& [Open, Close] : Shapes) {
    bool Held = false, Full = false;
    for (int Inner = 90; Inner <= 106; Inner += 2) {
      String Source = "1";
      for (int I = 1; I < 100; ++I) Source += " + 1";
      Source += Open;
      for (int I = 0; I < Inner; ++I) Source += "1 + ";
      Source += String("Counter") + Close;
      THost HRead, HTree;
      TTokenRead Read;
      TKxInterpreterProgram Tree(nullptr);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Expected = HostRun(Read, HRead, Source, B);
        const String Kinds = KxTokenReadKinds();
        EXPECT_EQ(HostRun(Tree, HTree, Source, A), Expected) << Open << " " << Inner;
        EXPECT_EQ(A, B) << Open << " " << Inner;
        if (Pass == 2) {
          EXPECT_EQ(KxTokenReadKinds(), Kinds) << Open << " " << Inner;
        }
        (Expected.substr(0, 8) == "error 8 " ? Full : Held) = true;
      }
    }
    EXPECT_TRUE(Held && Full) << Open;
  }
}

}  // namespace
}  // namespace kxtest
