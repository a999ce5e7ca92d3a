// Where the evaluator's room runs out partway through a statement, compiled
// bodies make the calls, reads and operations before that place as the
// token reader does and raise the same error at the same token: recursions
// without end in every statement kind, and statements of every kind at the
// bottom of a recursion swept across the depths where the room runs out.
// A unit-level counter and a host routine that logs show calls made twice
// or not at all; a handler catches the error and the script goes on.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RoomWalkLog;

void RoomWalkLogCall(Variant&, TKxInterpreterArgs& Args) { RoomWalkLog += VarToStr(Args.Values[0]) + ","; }

void RoomWalkRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("RwHost", "RwLog", RoomWalkLogCall, 1, {varVariant}, 0);
    return true;
  }();
  (void)Done;
}

String RoomWalkRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  RoomWalkLog = "";
  const String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
  return Out + " value " + VarToStr(P.Value()) + " log " + RoomWalkLog;
}

// Note counts its calls in G; Deep (whose body each case gives) recurses
// without end; main catches what it raises, shows the count and the unit's
// stores, and goes on with calls after the handler.
const char* const RoomWalkDecls =
    "unit W;\n"
    "type TRwPair = record x, y: Integer; end;\n"
    "var G, H: Integer;\n  gp: TRwPair;\n  gm: array [0..2, 0..2] of Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  G := G + 1;\n  Result := n;\nend;\n"
    "procedure Put(var k: Integer; v: Integer);\nbegin\n  k := v;\nend;\n";

String RoomWalkCase(const char* Body) {
  return String(
             "function Deep(n: Integer): Integer;\n"
             "var z, i: Integer; r: TRwPair; la: array [0..2] of Integer; m: array [0..2, 0..2] of Integer;\n"
             "  d: Double; q: Int64; s: string; v, e: Variant;\nbegin\n"
             "  z := 0;\n  d := 0.5;\n  q := 5000000000;\n  s := 'a';\n  v := 1;\n  Result := 0;\n  ") +
         Body +
         ";\nend;\n"
         "function main: string;\nbegin\n  G := 0;\n  H := 0;\n"
         "  try\n    Result := IntToStr(Deep(1));\n"
         "  except\n    on E: Exception do Result := E.Message + ' after ' + IntToStr(G);\n  end;\n"
         "  Result := Result + ' H ' + IntToStr(H) + ' gp ' + IntToStr(gp.x) + ' gm ' + IntToStr(gm[1, 1]) +\n"
         "    ' then ' + IntToStr(Note(7) + G);\n"
         "  RwLog(G);\nend;";
}

}  // namespace

// A recursion without end, its call in each kind of statement and operand:
// the run gives what the token reader gives (value, error caught, count of
// calls before it, log of host calls, statement trace), first and second
// run, and the second run reads no statement by tokens.
TEST(ReviewRoomWalk, RecursionWithoutEndInEveryStatementKind) {
  RoomWalkRegister();
  static const char* const Bodies[] = {
      "z := Note(n) + Deep(n + 1);\n  Result := z",
      "H := Note(n) - Deep(n + 1);\n  Result := H",
      "r.x := Note(n) + Deep(n + 1);\n  Result := r.x",
      "gp.x := Note(n) + Deep(n + 1);\n  Result := gp.x",
      "la[Note(n) mod 3] := Note(n) + Deep(n + 1);\n  Result := la[1]",
      "m[Note(n) mod 3, 1] := Note(n) + Deep(n + 1);\n  Result := m[1, 1]",
      "gm[Note(n) mod 3, 1] := Deep(n + 1) + Note(n);\n  Result := gm[1, 1]",
      "Put(z, Note(n) + Deep(n + 1));\n  Result := z",
      "Put(H, Deep(n + 1));\n  Result := H",
      "Put(r.y, Note(n) - Deep(n + 1));\n  Result := r.y",
      "if Note(n) - Deep(n + 1) > 0 then Result := 1",
      "while Note(n) + Deep(n + 1) < 0 do z := z + 1",
      "repeat z := z + Note(n) until z + Deep(n + 1) > 0",
      "case Note(n) + Deep(n + 1) of 0: Result := 1; 2: Result := 2 else Result := 3 end",
      "case Note(n) of Deep(n + 1): Result := 1 end",
      "for i := Note(n) to Deep(n + 1) do z := z + 1",
      "for i := Deep(n + 1) downto Note(n) do z := z + 1",
      "raise Exception.Create(IntToStr(Note(n) + Deep(n + 1)))",
      "Result := Note(n) + Deep(n + 1);\n  exit",
      "s := s + IntToStr(Note(n)) + IntToStr(Deep(n + 1));\n  Result := Length(s)",
      "d := d * Note(n) + Deep(n + 1);\n  Result := Round(d)",
      "q := q + Note(n) + Deep(n + 1);\n  Result := q div 1000",
      "v := v + Note(n) + Deep(n + 1);\n  Result := v",
      "if (Note(n) > 0) and (Deep(n + 1) > 0) then Result := 1",
      "if (Note(n) > 0) or (Deep(n + 1) > 0) then Result := 1",
      "if (Note(n) < 0) and (Deep(n + 1) > 0) then Result := 1",
      "if not (Note(n) - Deep(n + 1) > 0) then Result := 1",
      "Result := Note(Note(Note(Deep(n + 1))))",
      "Result := Note(n + Note(n + Note(n + Deep(n + 1))))",
      "RwLog(n);\n  Result := Deep(n + 1)",
      "RwLog(Note(n) + Deep(n + 1))",
      "RwLog(Deep(n + 1));\n  RwLog(n)",
      // Operators that raise after the call that runs out are never reached.
      "Result := Note(n) + Deep(n + 1) + 1 div z",
      "Result := Note(n) + Deep(n + 1) + s",
      "Result := Note(n) - Deep(n + 1) - 2147483647 * 2147483647",
      // Inside a handler of its own at each level.
      "try Result := Note(n) + Deep(n + 1) except on E: Exception do Result := -1 end",
      "try Result := Note(n) + Deep(n + 1) finally H := H + 1 end",
      "try Result := Deep(n + 1) except H := H + 1; raise end",
  };
  for (const char* Body : Bodies) {
    const String Source = RoomWalkCase(Body);
    ExpectUnitCasesAgree(RoomWalkDecls, {{Body, Source.c_str(), "= ", true}}, RoomWalkRun);
  }
}

namespace {

// Step leaves Waiting values (2) or evaluator levels (3) per level; Leaf
// runs at the bottom after its locals are set (with Waiting 4, at every
// level on the way down, with room first and then without); main catches
// what the recursion raises and shows the count of Note's calls, the host
// log and the unit's stores.
String RoomWalkSweepSource(const char* Leaf, int Depth, int Waiting) {
  static const char* const Steps[] = {"", "", "1 - 1 - 1 - (Step(n - 1))",
                                      "((((((((((((((Step(n - 1)))))))))))))))",
                                      "1 - 1 - 1 - (Leaf(1) - Step(n - 1))"};
  return String(
             "unit S;\n"
             "type TRwPair = record x, y: Integer; end;\n"
             "var G, H: Integer;\n  gp: TRwPair;\n"
             "function Note(n: Integer): Integer;\nbegin\n  G := G + 1;\n  Result := n;\nend;\n"
             "procedure Put(var k: Integer; v: Integer);\nbegin\n  k := v;\nend;\n"
             "function Two(x: Integer; b: Boolean): Integer;\nbegin\n  G := G + 100;\n"
             "  if b then Result := x else Result := -x;\nend;\n"
             "function Leaf(a: Integer): Integer;\n"
             "var z, i: Integer; r: TRwPair; la: array [0..2] of Integer; m: array [0..2, 0..2] of Integer;\n"
             "  d: Double; q: Int64; s: string; v, e: Variant;\nbegin\n"
             "  z := 0;\n  d := 0.5;\n  q := 5000000000;\n  s := 'a';\n  v := 1;\n  Result := 0;\n  ") +
         Leaf +
         ";\nend;\n"
         "function Step(n: Integer): Integer;\nbegin\n  if n = 0 then Result := Leaf(1)\n"
         "  else Result := " + Steps[Waiting] + ";\nend;\n"
         "function main: string;\nbegin\n  G := 0;\n  H := 0;\n  gp.x := 0;\n"
         "  try\n    Result := IntToStr(Step(" + IntToStr(Depth) + "));\n"
         "  except\n    on E: Exception do Result := 'caught ' + E.Message;\n  end;\n"
         "  Result := Result + ' G ' + IntToStr(G) + ' H ' + IntToStr(H) + ' gp ' + IntToStr(gp.x);\n"
         "  RwLog(Note(3));\nend;\nend.";
}

String RoomWalkSweepOutcome(TKxInterpreterProgram& P, const String& Source, TListenTo Listen) {
  std::vector<String> Lines;
  const String Out = RoomWalkRun(P, Source, Listen, Lines);
  String Trace;
  for (const String& L : Lines) Trace += " " + L;
  return Out + " trace" + Trace;
}

}  // namespace

// Statements of each kind at the bottom of a recursion, at every depth
// from where they run whole to where the room runs out before them: the
// same value or error, calls, host log, stores and hook traces as the
// token reader, on first and second runs.
struct TRoomWalkRange {
  int Waiting, From, To;
};
void RoomWalkSweep(const TRoomWalkRange R) {
  RoomWalkRegister();
  // Fails: the leaf raises an error of its own where there is room.
  struct TLeaf {
    const char* Text;
    bool Fails = false;
  };
  static const TLeaf Leaves[] = {
      {"while Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0 do z := z + 1"},
      {"repeat z := z + 1 until Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 < z"},
      {"case Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 of -65: Result := 1 else Result := 2 end"},
      {"for i := Note(a) to Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 + 60 do z := z + Note(i)"},
      {"Put(z, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11);\n  Result := z"},
      {"Put(H, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)"},
      {"Put(gp.x, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)"},
      {"m[Note(a), Note(2)] := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9;\n  Result := m[1, 2]"},
      {"raise Exception.Create(IntToStr(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11))", true},
      {"H := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := H;\n  exit;\n  H := 0"},
      {"d := Note(a) * 1.5 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := Round(d)"},
      {"q := q - Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := q div 1000000"},
      {"s := s + 'b' + IntToStr(Note(a)) + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i';\n  Result := Length(s)"},
      {"if (Note(a) > 0) and (Note(2) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 < 0) then Result := 1"},
      {"if (Note(a) < 0) and (Note(2) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 < 0) then Result := 1"},
      {"if (Note(a) > 0) or (Note(2) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 < 0) then Result := 1"},
      {"if not (Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0) then Result := 1"},
      {"Result := Note(Note(Note(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10)))"},
      {"RwLog(a);\n  RwLog(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)"},
      {"Result := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 - 'x'", true},
      {"Result := Note(a) div (a - 1) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
      {"try z := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 except H := H + 1 end;\n  Result := z"},
      // Operands of a call's arguments that raise before the place where
      // the room runs out inside them.
      {"Result := Note(a) + Two(a div z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
      {"Result := Note(a) + Two(la[a + 5] - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
      {"Result := Note(a) + Two(s - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
      {"Result := Note(a) + Two(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - s, True)", true},
      {"Result := Note(a) + Two(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9, a - 1 - 2 - 3 - 4 > 0)"},
      {"Result := Note(a) + Two(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, s)", true},
      {"Result := Note(a) + Two(-(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11), not (a > 0))"},
      // A group without a value, a unary operator refused, Doubles and
      // Int64s past their ends, and bitwise operators.
      {"Result := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - (e)", true},
      {"Result := Note(a) - (e) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
      {"Result := Note(a) - -s - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
      {"Result := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - -s", true},
      {"d := Note(a) / z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := 5", true},
      {"q := q * q * Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11;\n  Result := 5", true},
      {"Result := Note(a) and 7 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 or 3 xor 1 shl 2"},
      {"Result := Note(a) mod z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
      {"if Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 < s then Result := 1", true},
      {"Result := Round(Note(a) * d - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)"},
      {"Result := Length(s + IntToStr(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11))"},
      // Without calls: operands that raise, and values of another kind,
      // where a condition, selector, bound or right side wants one kind.
      {"if s - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 > 0 then Result := 1", true},
      {"while a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 do Result := 1", true},
      {"repeat z := z + 1 until z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13", true},
      {"case d - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 of 1: Result := 1 end", true},
      {"case v - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 of -90: Result := 1 else Result := 2 end"},
      {"case q - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 of 1: Result := 1 else Result := 2 end"},
      {"for i := 1 to d - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 do z := z + 1", true},
      {"for i := v - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 to 1 do z := z + 1;\n  Result := z"},
      {"for i := 1 to s - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13 do z := z + 1", true},
      {"z := d - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13;\n  Result := z"},
      {"z := q - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13;\n  Result := z", true},
      {"z := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - (e);\n  Result := z", true},
      {"la[a] := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - s;\n  Result := la[a]", true},
      {"r.x := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - la[a + 9];\n  Result := r.x", true},
      {"m[a, a] := a div z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := m[a, a]", true},
      {"H := s - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13", true},
  };
  for (const TLeaf& L : Leaves) {
    const char* const Leaf = L.Text;
    {
      bool SawCaught = false, SawValue = false;
      for (int Depth = R.From; Depth <= R.To; ++Depth) {
        const String Source = RoomWalkSweepSource(Leaf, Depth, R.Waiting);
        for (TListenTo Listen : {ltNothing, ltStatements}) {
          TTokenRead Read;
          const String Want = RoomWalkSweepOutcome(Read, Source, Listen);
          (Want.starts_with("= caught") ? SawCaught : SawValue) = true;
          TKxInterpreterProgram Compiled(nullptr);
          for (int Pass = 1; Pass <= 2; ++Pass)
            EXPECT_EQ(RoomWalkSweepOutcome(Compiled, Source, Listen), Want)
                << Leaf << "\ndepth " << Depth << ", " << R.Waiting << " waiting, listening " << Listen
                << ", run " << Pass;
        }
      }
      EXPECT_TRUE(SawCaught) << Leaf << "\n" << R.Waiting << " waiting";
      EXPECT_TRUE(SawValue || L.Fails) << Leaf << "\n" << R.Waiting << " waiting";
    }
  }
}

// Each level leaves two values waiting on the value stack.
TEST(ReviewRoomWalk, StatementKindsSweptAcrossTheDepths) { RoomWalkSweep({2, 86, 100}); }
// Each level takes nesting levels.
TEST(ReviewRoomWalk, StatementKindsSweptAcrossTheNestingDepths) { RoomWalkSweep({3, 110, 122}); }
// The leaf runs at every level on the way down too: the same compiled
// statement runs with room, then without.
TEST(ReviewRoomWalk, StatementKindsSweptOnTheWayDown) { RoomWalkSweep({4, 80, 100}); }

// Where the room runs out inside the arguments of calls that call, in a
// call statement, or in the right side stored into a field or an element
// of two dimensions, the compiled body raises the token reader's error
// itself: at every depth where it runs out, the second run reads no
// statement by tokens.
TEST(ReviewRoomWalk, RoomRunningOutInCallsAndTargetsStaysCompiled) {
  RoomWalkRegister();
  static const char* const Leaves[] = {
      "Put(z, Two(Note(a), a > 0) * 2 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10);\n  Result := z",
      "RwLog(IntToStr(Note(a)) + ':' + IntToStr(Two(a, True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9))",
      "z := Two(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, Note(2) > 0);\n  Result := z",
      "Put(H, Note(a) + H - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10)",
      "Put(z, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - a div z)",
      "r.y := a div z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := r.y",
      "m[a, 2] := a mod z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := m[a, 2]",
  };
  for (const char* Leaf : Leaves) {
    bool SawCaught = false;
    for (int Depth = 86; Depth <= 100; ++Depth) {
      const String Source = RoomWalkSweepSource(Leaf, Depth, 2);
      TTokenRead Read;
      const String Want = RoomWalkSweepOutcome(Read, Source, ltNothing);
      const bool RoomOut = Want.find("too complex") != String::npos;
      SawCaught = SawCaught || RoomOut;
      TKxInterpreterProgram Compiled(nullptr);
      EXPECT_EQ(RoomWalkSweepOutcome(Compiled, Source, ltNothing), Want) << Leaf << "\ndepth " << Depth;
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(RoomWalkSweepOutcome(Compiled, Source, ltNothing), Want) << Leaf << "\ndepth " << Depth;
      if (RoomOut)
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Leaf << "\ndepth " << Depth << "\n" << KxTokenReadKinds();
    }
    EXPECT_TRUE(SawCaught) << Leaf;
  }
}

}  // namespace kxtest
