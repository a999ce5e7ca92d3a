// Call statements whose arguments read record fields beside other calls
// (Mix(R.X, F(i)), Bump(Items[k].W, F(k))): the library's program gives
// what reading the tokens gives (value, error and its place, the name
// event's calls) and, once compiled, reads no statement token by token.
#include "TestBindings.h"

#include <cstring>
#include <vector>

using namespace kxtest;

namespace {

// Mix appends one digit to Log, the last digit of a + b, so the final number shows the arguments
// of each call in order. Up, UpG and Shrink return n unchanged but alter a record or empty an
// array on the way, so a field read at the wrong moment gives another digit or an error. The text
// stops before main, which each case adds.
const char* const FieldArgsDecls =
    "unit S;\ntype\n  TP = record X, Y: Integer; end;\n"
    "var\n  Items: array [0..3] of TP;\n  D: array of TP;\n  G: TP;\n  Log: Integer;\n"
    "procedure Mix(a, b: Integer);\nbegin\n  Log := Log * 10 + (a + b) mod 10;\nend;\n"
    "function Up(var p: TP; n: Integer): Integer;\nbegin\n  p.X := p.X + n;\n  Result := n;\nend;\n"
    "function UpG(n: Integer): Integer;\nbegin\n  G.X := G.X + n;\n  Result := n;\nend;\n"
    "function Shrink(n: Integer): Integer;\nbegin\n  SetLength(D, 0);\n  Result := n;\nend;\n"
    "procedure Bump(var x: Integer; d: Integer);\nbegin\n  x := x + d;\nend;\n";

// Asked gets each name with its argument count and its place in the source. The handler keeps
// Asked by reference, so the vector must live through the run; the next call on the same program
// drops that handler first.
String FieldArgsRun(TKxInterpreterProgram& P, const String& Source, bool Listen, std::vector<String>& Asked) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnGetValue(TKxInterpreterGetValue());
  if (Listen)
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          Asked.push_back(Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
  P.SetSource(Source);
  return PlacedOutcomeOf(P, /*WithLine=*/false);
}

}  // namespace

TEST(ReviewFieldArgsStatements, CompiledAgreesWithReadingTheTokens) {
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Want;  // the start of the outcome
    bool Compiled;     // no statement read token by token once compiled
  };
  // In the first case G.X starts at 1. Read before UpG(i) it gives 1+1, 2+2 and 4+3, the digits
  // 247, and ends at 7. Read after the call it gives 1+8, 2+10 and 3+13, whose last digits are
  // 926.
  const TCase Cases[] = {
      {"a unit-level record's field before and after a call that changes it",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Log := 0;\n  G.X := 1;\n"
       "  for i := 1 to 3 do Mix(G.X, UpG(i));\n  for i := 1 to 3 do Mix(UpG(i), G.X);\n"
       "  Result := Log;\nend;",
       "= 247926", true},
      {"fields of array elements beside a call",
       "function main: Integer;\nvar k: Integer;\nbegin\n  Log := 0;\n  G.X := 0;\n"
       "  for k := 0 to 3 do Items[k].Y := k;\n"
       "  for k := 0 to 3 do Mix(Items[k].Y + G.X, UpG(k));\n  Result := Log * 100 + G.X;\nend;",
       "= 25906", true},
      {"a local record given for a var parameter beside its field",
       "function main: Integer;\nvar r: TP; i: Integer;\nbegin\n  Log := 0;\n  r.X := 1;\n"
       "  for i := 1 to 3 do Mix(r.X, Up(r, i));\n  Result := Log;\nend;",
       "= 247", false},
      {"a field given for a var parameter beside a call",
       "function main: Integer;\nvar k: Integer;\nbegin\n  G.X := 0;\n  G.Y := 0;\n"
       "  for k := 1 to 3 do Bump(G.Y, UpG(k));\n  Result := G.Y * 100 + G.X;\nend;",
       "= 606", false},
      {"a field of an element the call before it frees",
       "function main: Integer;\nbegin\n  SetLength(D, 2);\n  D[1].X := 4;\n  Mix(Shrink(1), D[1].X);\n"
       "  Result := 1;\nend;",
       "error 171", false},
  };
  RegisterTestBindings();
  for (const TCase& C : Cases) {
    const String Source = String(FieldArgsDecls) + C.Main + "\nend.";
    for (bool Listen : {false, true}) {
      TTokenRead Read;
      TKxInterpreterProgram Compiled(nullptr);
      // The second run takes the same two programs through the source again, so nothing kept from
      // the first may show in the outcome or the events.
      for (int Run = 1; Run <= 2; ++Run) {
        std::vector<String> A, B;
        const String Want = FieldArgsRun(Read, Source, Listen, A);
        EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Want;
        EXPECT_EQ(FieldArgsRun(Compiled, Source, Listen, B), Want) << C.Name << ", listening " << Listen << ", run " << Run;
        EXPECT_EQ(B, A) << C.Name << ", listening " << Listen << ", run " << Run;
      }
    }
    if (!C.Compiled) continue;
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Unused;
    FieldArgsRun(P, Source, false, Unused);
    // The counter takes no program, so only its growth over one run tells anything. The run before
    // has already taken P through the same source, and the growth must be zero for the second.
    const std::uint64_t Before = KxTokenReadStatements();
    FieldArgsRun(P, Source, false, Unused);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}
