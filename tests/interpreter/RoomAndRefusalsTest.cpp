// Statements of compiled bodies where the evaluator's room runs out: a
// recursion leaves values waiting on the value stack (or levels taken) at
// each step, and at its bottom a statement of each form runs, across the
// depths where reading it token by token stops. The compiled body gives
// what the token reader gives (value or error, place, line, last error,
// statement trace, stream position), and it raises that error itself,
// after what comes before it ran, rather than handing the statement over.
#include <cstdint>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RoomRefusalsOutcome(TKxInterpreterProgram& P, const String& Source, TListenTo Listen) {
  std::vector<String> Lines;
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value()) + " stmts " + IntToStr(Integer(Lines.size())) + " last " +
         (Lines.empty() ? String() : Lines.back());
}

// Step leaves Waiting values on the value stack per level (0 to 2), or
// with Waiting 3 none but fourteen evaluator levels; Leaf runs at the
// bottom, in a routine with locals of every kind the forms use.
String RoomRefusalsSource(const char* Leaf, int Depth, int Waiting) {
  static const char* const Steps[] = {"(RrStep(n - 1))", "1 - 1 - (RrStep(n - 1))",
                                      "1 - 1 - 1 - (RrStep(n - 1))",
                                      "((((((((((((((RrStep(n - 1)))))))))))))))"};
  return String(
             "unit X;\n"
             "var\n  Trace: string;\n  gi: Integer;\n"
             "function RrNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n"
             "  Result := n;\nend;\n"
             "function RrLeaf(a: Integer): Integer;\n"
             "var la: array [0..4] of Integer; i, k: Integer; d: Double; s: string; v: Variant;\nbegin\n"
             "  k := 3;\n  s := 'ab';\n  v := 2;\n  Result := 0;\n  ") +
         Leaf +
         ";\nend;\n"
         "function RrStep(n: Integer): Integer;\nbegin\n  if n = 0 then Result := RrLeaf(1)\n"
         "  else Result := " + Steps[Waiting] + ";\nend;\n"
         "function main: string;\nbegin\n  Result := IntToStr(RrStep(" + IntToStr(Depth) + ")) + ' ' + Trace;\n"
         "end;\nend.";
}

std::uint64_t RoomRefusalsSecondRun(const String& Source) {
  TKxInterpreterProgram P(nullptr);
  (void)RoomRefusalsOutcome(P, Source, ltNothing);
  const std::uint64_t Before = KxTokenReadStatements();
  (void)RoomRefusalsOutcome(P, Source, ltNothing);
  return KxTokenReadStatements() - Before;
}

struct TRoomRefusalsLeaf {
  const char* Name;
  const char* Statement;
  // Whether, wherever the room runs out, the compiled body raises the error
  // itself (after the calls and operations that come before it) rather than
  // handing the statement over.
  bool Raises;
  // Whether the statement raises an error of its own where there is room.
  bool Fails = false;
};

const TRoomRefusalsLeaf RoomRefusalsLeaves[] = {
    {"a variable given a long chain",
     "k := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14 - 15 - 16 - 17 - 18", true},
    {"an Integer local given deep groups", "i := 1 + (2 * (3 + (4 - (5 + (6 + (7 + (a - 20)))))))", true},
    {"a Double local given a chain", "d := 1.5 - a - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
    {"a Variant given a chain of strings", "v := s + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j'", true},
    {"an element whose index is a chain",
     "la[a - 1 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 + 2] := 7;\n  Result := la[2]", true},
    {"an element given a deep group", "la[k] := ((((((((((a + 1))))))))));\n  Result := la[3]", true},
    {"a unit-level variable given a chain", "gi := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
    {"a chain whose last operand is a call",
     "Result := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - RrNote(13)", true},
    {"a call first in a chain", "Result := RrNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10", true},
    {"an element given a chain ending on a call",
     "la[k] := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - RrNote(9);\n  Result := la[3]", true},
    {"a unit-level variable given a call in a deep group",
     "gi := (((((((((RrNote(a) + 1)))))))));\n  Result := gi", true},
    {"a condition of a long chain",
     "if a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 < 0 then Result := 1 else Result := 2", true},
    {"a while condition of deep groups",
     "while ((((((((((k > a)))))))))) do k := k - 1;\n  Result := k", true},
    {"for bounds of chains",
     "for i := a - 1 - 0 - 0 - 0 - 0 - 0 - 0 - 0 to a + 1 + 0 + 0 + 0 + 0 + 0 + 0 + 0 do k := k + i;\n"
     "  Result := k",
     true},
    {"a case selector of a chain",
     "case a - 1 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 - 0 of 0: Result := 5; 1: Result := 6 end", true},
    {"an operand that raises before the room runs out",
     "v := 'x';\n  Result := v - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 14 - 15", true, true},
    // After a call: an operator that fails, a group checked for a value, a
    // unary operator, a condition, and a call whose arguments hold the
    // place where the room runs out.
    {"an operator failing after a call",
     "Result := RrNote(a) div (a - 1) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10", true, true},
    // (Two lengths of chain: each depth moves the stack by two entries.)
    {"a failing group after a call and a chain",
     "Result := RrNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - (a div (a - 1))", true, true},
    {"a failing group after a call and a longer chain",
     "Result := RrNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - (a div (a - 1))", true, true},
    {"an operand failing after a call", "v := 'x';\n  Result := RrNote(a) - v - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8", true, true},
    {"a negated chain after a call", "Result := RrNote(a) - -(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8)", true},
    {"a condition starting with a call",
     "if RrNote(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 < 0 then Result := 1 else Result := 2", true},
    {"a call given a chain after another call",
     "Result := RrNote(1) + RrNote(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10)", true},
};

}  // namespace

class RoomAndRefusals : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Across the depths where the value stack or the evaluator's levels run
// out, each form gives what the token reader gives on a first and a second
// run, listened to or not; a form that reads nothing able to raise before
// the room runs out hands no statement to the token reader at any depth.
TEST_F(RoomAndRefusals, StatementsAgreeWhereTheRoomRunsOut) {
  struct TRange {
    int Waiting, From, To;
  };
  for (const TRoomRefusalsLeaf& L : RoomRefusalsLeaves) {
    for (const TRange R : {TRange{2, 86, 100}, TRange{3, 110, 122}}) {
      bool SawError = false, SawValue = false;
      for (int Depth = R.From; Depth <= R.To; ++Depth) {
        const String Source = RoomRefusalsSource(L.Statement, Depth, R.Waiting);
        for (TListenTo Listen : {ltNothing, ltStatements}) {
          TTokenRead Read;
          const String Want = RoomRefusalsOutcome(Read, Source, Listen);
          (Want.starts_with("= ") ? SawValue : SawError) = true;
          TKxInterpreterProgram Compiled(nullptr);
          for (int Pass = 1; Pass <= 2; ++Pass)
            EXPECT_EQ(RoomRefusalsOutcome(Compiled, Source, Listen), Want)
                << L.Name << ", depth " << Depth << ", " << R.Waiting << " waiting, listening " << Listen
                << ", run " << Pass;
        }
        if (L.Raises) {
          EXPECT_EQ(RoomRefusalsSecondRun(Source), 0u)
              << L.Name << ", depth " << Depth << ", " << R.Waiting << " waiting\n" << KxTokenReadKinds();
        }
      }
      EXPECT_TRUE((SawValue || L.Fails) && SawError) << L.Name << ", " << R.Waiting << " waiting";
    }
  }
}

namespace {

String RoomRecursionRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  return Out + " value " + VarToStr(P.Value());
}

// Note counts its calls in G; main runs Deep(1), a recursion without end,
// and shows what it raised and how many calls came before.
const char* const RoomRecursionDecls =
    "unit D;\nvar G: Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  G := G + 1;\n  Result := n;\nend;\n";

String RoomRecursionCase(const char* Body) {
  return String("function Deep(n: Integer): Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  ") + Body +
         ";\nend;\n"
         "function main: string;\nbegin\n  G := 0;\n"
         "  try\n    Result := IntToStr(Deep(1));\n"
         "  except\n    on E: Exception do Result := E.Message + ' after ' + IntToStr(G);\n  end;\nend;";
}

}  // namespace

// A recursion without end in ordinary code runs until the room runs out in
// the statement at its bottom, after that statement made its first calls:
// the compiled body raises the error there itself, the calls before it
// made and nothing after it, as the token reader does.
TEST_F(RoomAndRefusals, RecursionWithoutEndRunsOutAfterCallsCompiled) {
  const String Cases[] = {
      RoomRecursionCase("Result := Note(n) - Deep(n + 1) - 1"),
      RoomRecursionCase("Result := Note(n) * 2 - (Note(n) + Deep(n + 1))"),
      RoomRecursionCase("if Note(n) + Deep(n + 1) > 0 then Result := 1 else Result := 2"),
      RoomRecursionCase("while Note(n) - Deep(n + 1) > 0 do z := z + 1;\n  Result := z"),
      // An operand after the call that would raise is never reached.
      RoomRecursionCase("Result := Note(n) - Deep(n + 1) - n div z"),
      RoomRecursionCase("G := G + Note(n) + Deep(n + 1);\n  Result := G"),
      RoomRecursionCase("Result := -Note(n) - (-Deep(n + 1))"),
  };
  for (const String& Body : Cases) {
    const std::initializer_list<TBothWaysCase> One = {{Body.c_str(), Body.c_str(), "= Error in unit", true}};
    ExpectUnitCasesAgree(RoomRecursionDecls, One, RoomRecursionRun);
  }
}

}  // namespace kxtest
