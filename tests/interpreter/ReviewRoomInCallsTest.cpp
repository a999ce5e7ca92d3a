// Where the evaluator's room runs out inside the arguments of calls, in call
// statements and in stores into fields and elements of two dimensions: the
// compiled body gives what the token reader gives (value or error caught,
// calls made before the place, host log, unit stores, hook trace) at every
// depth around the limit, first and second run.
#include "FormHelpers.h"
#include "TestBindings.h"

#include <memory>

namespace kxtest {
namespace {

String RicLog;

void RicLogCall(Variant&, TKxInterpreterArgs& Args) { RicLog += VarToStr(Args.Values[0]) + ","; }

void RicRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("RicHost", "RicLog", RicLogCall, 1, {varVariant}, 0);
    return true;
  }();
  (void)Done;
}

// Step leaves values (Waiting 2) or nesting levels (3) per level, or runs
// the leaf on the way down too (4); the leaf's body is given; main catches
// what the recursion raises and shows the calls counted in G, the unit's
// stores and the host log.
String RicSource(const char* Leaf, int Depth, int Waiting) {
  static const char* const Steps[] = {"", "", "1 - 1 - 1 - (Step(n - 1))",
                                      "((((((((((((((Step(n - 1)))))))))))))))",
                                      "1 - 1 - 1 - (Leaf(1) - Step(n - 1))"};
  return String(
             "unit S;\n"
             "type TRp = record x, y: Integer; t: string; end;\n"
             "var G, H: Integer;\n  gp: TRp;\n  gm: array [0..2, 0..2] of Integer;\n  gs: string;\n"
             "function Note(n: Integer): Integer;\nbegin\n  G := G + 1;\n  Result := n;\nend;\n"
             "procedure Put(var k: Integer; v: Integer);\nbegin\n  k := v;\nend;\n"
             "procedure Two2(x: Integer; b: Boolean);\nbegin\n  G := G + 1000;\n  H := H + x;\nend;\n"
             "function Two(x: Integer; b: Boolean): Integer;\nbegin\n  G := G + 100;\n"
             "  if b then Result := x else Result := -x;\nend;\n"
             "function SetGp(n: Integer): Integer;\nbegin\n  gp.x := n;\n  G := G + 1;\n  Result := n;\nend;\n"
             "function Txt(const s: string): string;\nbegin\n  G := G + 10;\n  gs := gs + s;\n  Result := s + '|';\nend;\n"
             "function Leaf(a: Integer): Integer;\n"
             "var z, i: Integer; r: TRp; la: array [0..2] of Integer; m: array [0..2, 0..2] of Integer;\n"
             "  d: Double; q: Int64; s: string; v, e: Variant;\nbegin\n"
             "  z := 0;\n  d := 0.5;\n  q := 5000000000;\n  s := 'a\xC3\xA9\xE2\x82\xAC';\n  v := 1;\n  Result := 0;\n  ") +
         Leaf +
         ";\nend;\n"
         "function Step(n: Integer): Integer;\nbegin\n  if n = 0 then Result := Leaf(1)\n"
         "  else Result := " + Steps[Waiting] + ";\nend;\n"
         "function main: string;\nbegin\n  G := 0;\n  H := 0;\n  gp.x := 0;\n  gs := '';\n"
         "  try\n    Result := IntToStr(Step(" + IntToStr(Depth) + "));\n"
         "  except\n    on E: Exception do Result := 'caught ' + E.Message;\n  end;\n"
         "  Result := Result + ' G ' + IntToStr(G) + ' H ' + IntToStr(H) + ' gp ' + IntToStr(gp.x) + ' ' +\n"
         "    IntToStr(gp.y) + gp.t + ' gm ' + IntToStr(gm[1, 2]) + ' gs ' + gs;\n"
         "  RicLog(Note(3));\nend;\nend.";
}

// A descendant answering the name HV itself and logging what it is asked.
class TRicAsking : public TKxInterpreterProgram {
 public:
  explicit TRicAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  String Asked;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Asked += " get " + Identifier + "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg());
    if (Cmp(Identifier, "HV")) {
      Value = 5;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

String RicOutcome(TKxInterpreterProgram& P, const String& Source, TListenTo Listen) {
  RicLog = "";
  std::vector<String> Lines;
  const THostAnswer Answer = [](const String& Name, Variant& V) {
    if (!Cmp(Name, "HV")) return false;
    V = 5;
    return true;
  };
  auto* const Asking = dynamic_cast<TRicAsking*>(&P);
  if (Asking) Asking->Asked = "";
  String Out = WithLastErrorLine(P, AnsweredOutcomeOf(P, Source, Listen, Lines, Asking ? nullptr : Answer));
  if (Asking) Out += " asked" + Asking->Asked;
  Out += " value " + VarToStr(P.Value()) + " log " + RicLog + " trace";
  for (const String& L : Lines) Out += " " + L;
  return Out;
}

struct TRicLeaf {
  const char* Text;
  // Compiled: where the room runs out, the second run reads no statement by
  // tokens.
  bool Compiled;
  // Raises: the leaf raises an error of its own where there is room (run
  // on the way down, the first level's raises before the room runs out).
  bool Raises = false;
};

// Each leaf at each depth in [From, To] with Waiting (see RicSource): both
// engines agree, run twice, listening or not; where the reader's room runs
// out and the leaf is marked compiled, the compiled run reads no statement
// by tokens. Some depth must run out.
void RicSweep(std::initializer_list<TRicLeaf> Leaves, int Waiting, int From, int To, bool Asking = false,
              std::initializer_list<TListenTo> Listens = {ltNothing, ltStatements}) {
  RicRegister();
  for (const TRicLeaf& L : Leaves) {
    bool SawOut = false;
    for (int Depth = From; Depth <= To; ++Depth) {
      const String Source = RicSource(L.Text, Depth, Waiting);
      for (TListenTo Listen : Listens) {
        std::unique_ptr<TKxInterpreterProgram> Read, Compiled;
        if (Asking) {
          Read = std::make_unique<TRicAsking>(true);
          Compiled = std::make_unique<TRicAsking>(false);
        } else {
          Read = std::make_unique<TTokenRead>();
          Compiled = std::make_unique<TKxInterpreterProgram>(nullptr);
        }
        const String Want = RicOutcome(*Read, Source, Listen);
        const bool Out = Want.find("too complex") != String::npos;
        SawOut = SawOut || Out;
        EXPECT_EQ(RicOutcome(*Compiled, Source, Listen), Want)
            << L.Text << "\ndepth " << Depth << ", waiting " << Waiting << ", listening " << Listen;
        const std::uint64_t Before = KxTokenReadStatements();
        EXPECT_EQ(RicOutcome(*Compiled, Source, Listen), Want)
            << L.Text << "\ndepth " << Depth << ", waiting " << Waiting << ", listening " << Listen << ", run 2";
        if (Out && L.Compiled && !Asking) {
          EXPECT_EQ(KxTokenReadStatements() - Before, 0u)
              << L.Text << "\ndepth " << Depth << ", waiting " << Waiting << "\n" << KxTokenReadKinds();
        }
      }
    }
    EXPECT_TRUE(SawOut || (L.Raises && Waiting == 4)) << L.Text << "\nwaiting " << Waiting;
  }
}

// Call statements of script routines and host routines, and right sides
// whose calls take arguments that call, where the room runs out inside
// the arguments: before the place, after calls, after unit-level names
// read in order, beside operands that raise, in loops and handlers.
const std::initializer_list<TRicLeaf> CallLeaves = {
    {"Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, a > 0)", true},
    {"Two(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, a > 0)", true},
    {"Two2(a, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0)", true},
    {"Two2(Note(a), Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0)", true},
    {"Two2(H, Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > H)", true},
    {"Two2(Note(a) div z - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    {"Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - s, True)", true, true},
    {"Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - Nope, True)", true, true},
    {"Two2(Two(Two(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8, True), False), True)", true},
    {"Two2(Note(a) + HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, HV > 0)", true},
    {"Txt(Txt('x' + s) + IntToStr(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10))", true},
    {"RicLog(HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13)", true},
    {"RicLog(Note(a));\n  Two2(G - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"while z < 3 do begin z := z + 1; Two2(Note(z) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True) end", true},
    {"z := Note(a) + Two(G - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True);\n  Result := z", true},
    {"z := Two(Note(a), True) + Two(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10, True);\n  Result := z", true},
    {"z := Two(Note(HV) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, HV > 0);\n  Result := z", true},
    {"s := Txt(s + IntToStr(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11));\n  Result := Length(s)", true},
    {"H := Two(Two(Note(a), True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10, True)", true},
    {"gs := Txt(IntToStr(Two(Note(a), True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9))", true},
    {"z := Two(SetGp(a + 5), 10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0)", true, true},
    {"z := SetGp(a + 5) + Two(10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    // Fields and elements of two dimensions stored with right sides
    // without calls.
    {"gp.x := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13;\n  Result := gp.x", true},
    {"gp.t := s + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j' + 'k' + 'l'", true},
    {"r.t := s + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j' + 'k' + 'l';\n  Result := Length(r.t)", true},
    {"gm[a, 2] := a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13", true},
    // The place inside an element's brackets or a built-in's arguments
    // after a call: read by tokens, with the same outcome.
    {"z := Note(a) + la[a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 + 66];\n  Result := z", false},
    {"z := Note(a) + m[a, a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 + 66];\n  Result := z", false},
    {"z := Note(a) + Length(s + 'b' + 'c' + 'd' + 'e' + 'f' + 'g' + 'h' + 'i' + 'j' + 'k');\n  Result := z", false},
    {"z := Note(a) + Abs(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12);\n  Result := z", true},
    {"Two2(Note(a) + la[a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 + 70], True)", false, true},
    {"Two2(Note(a) + Abs(a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12), True)", true},
};

// Call statements that, at one depth where nesting runs out, run their
// routines one level deeper than the token reader (see the disabled test
// below).
const std::initializer_list<TRicLeaf> DeeperCallLeaves = {
    {"Two2(HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13, True)", true},
    {"Two2(Two(Note(a), True) + Two(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9, False), True)", true},
    {"Txt(IntToStr(Note(a)) + '\xC3\xA9' + IntToStr(Two(a, True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9))", true},
    {"for i := 1 to 3 do Two2(Note(i) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(Two(Note(a), True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10, Note(2) > 0)", true},
    {"RicLog(Two(Note(a), a > 0) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)", true},
    {"Two2(G + Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(la[a] + Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(r.x + Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(Length(s) + Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(HV + Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
    {"Two2(Nope(Note(a)) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    {"try Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True) except H := H + 1 end", true},    // Arguments read after a call that stores into the unit's record.
    {"Two2(SetGp(a + 5) + la[gp.x] - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    {"Two2(SetGp(a + 5) + gm[gp.x, 0] - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    {"Two2(SetGp(a + 5) + 10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true, true},
    {"Two2(SetGp(a + 5), 10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 > 0)", true, true},
    {"Two2(SetGp(a + 5) + Two(gp.x, True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, gp.x > 0)", true},
    {"RicLog(SetGp(a + 5) + 10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11)", true, true},
    {"Txt(IntToStr(SetGp(a)) + gs + 'x' + 'y' + 'z' + 'w' + 'v' + 'u' + 't' + 's' + 'r')", true},
};

}  // namespace

// Each level leaves values waiting on the value stack, or runs the leaf on
// the way down too; with statement hooks and with host name events.
TEST(ReviewRoomInCalls, CallsAndTargetsRunningOutOfValues) {
  RicSweep(CallLeaves, 2, 92, 100);
  RicSweep(DeeperCallLeaves, 2, 92, 100);
  RicSweep({{"Two2(Note(a) + HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, HV > 0)", true},
            {"RicLog(Note(a));\n  Two2(G - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, True)", true},
            {"z := Two(Note(HV) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, HV > 0);\n  Result := z", true}},
           2, 90, 99, false, {ltAll});
}
TEST(ReviewRoomInCalls, CallsAndTargetsRunOnTheWayDown) { RicSweep(CallLeaves, 4, 97, 100); }
// The deeper call leaves run on the way down take minutes and gigabytes of
// hook traces under the sanitizers (a handler catching at every level runs
// the leaf again below it); run by hand.
TEST(ReviewRoomInCalls, DISABLED_DeeperCallsRunOnTheWayDown) { RicSweep(DeeperCallLeaves, 4, 97, 100); }
TEST(ReviewRoomInCalls, CallsAndTargetsRunningOutOfNesting) { RicSweep(CallLeaves, 3, 113, 120); }

// Shows: a call statement at the nesting limit whose routine runs out of
// nesting at once: the compiled run misses the token reader's hook of the
// routine's first statement (Two2(1 + Note(a), True), Txt(...)). Values,
// errors and stores agree (the compiled call once ran the routine one
// nesting level deeper than the reader and raised where it did not).
TEST(ReviewRoomInCalls, DISABLED_CallStatementAtTheNestingLimitRunsItsRoutineAsTheReaderDoes) {
  RicSweep({{"Note(a)", true}, {"Two2(a, True)", true}, {"Two2(1 + Note(a), True)", true}}, 3, 114, 120);
  RicSweep(DeeperCallLeaves, 3, 114, 120);
}

// Field targets and elements of two dimensions whose right side calls (or
// reads a host name) are handed to the token reader where the room runs
// out, at every depth: RoomOutOf returns for member targets before the
// field's walk in RoomOutRun is reached.
TEST(ReviewRoomInCalls, DISABLED_FieldAndTwoDimensionTargetsWithCallsStayCompiled) {
  RicSweep(
      {
          {"r.x := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := r.x", true},
          {"r.t := Txt(s) + IntToStr(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10);\n  Result := Length(r.t)", true},
          {"gp.x := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := gp.x", true},
          {"gp.y := Two(Note(a), True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
          {"gp.y := SetGp(a + 5) + 10 div (gp.x - 6) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true, true},
          {"try gp.x := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 finally H := H + 1 end", true},
          {"r.x := HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13;\n  Result := r.x", true},
          {"m[a, 2] := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := m[a, 2]", true},
          {"m[a, 5] := Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12;\n  Result := m[a, 2]", true},
          {"m[a, 2] := HV - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 - 12 - 13;\n  Result := m[a, 2]", true},
          {"gm[a, a + 1] := Two(Note(a), True) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11", true},
          {"m[a, a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 + 67] := Note(a);\n  Result := m[1, 2]", true},
          {"gm[a, a - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11 + 67] := Note(a)", true},
      },
      2, 88, 100);
}

// A descendant answering names itself: its tree never runs out of value
// stack where the token reader does (Step's 1 - 1 - 1 - (Step(n - 1)) 99
// levels down gives a value instead of "Expression is too complex"), for
// any statement at the bottom.
TEST(ReviewRoomInCalls, DISABLED_AskingDescendantRunsOutOfValuesAsTheReaderDoes) {
  RicSweep({{"z := 1", false}, {"Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10 - 11, a > 0)", false}}, 2, 90, 100,
           true);
}

// The same descendant where nesting runs out: as the token reader.
TEST(ReviewRoomInCalls, AskingDescendantRunningOutOfNesting) { RicSweep(CallLeaves, 3, 114, 119, true); }

namespace {

// A form unit whose method Go runs Step's recursion Depth levels down,
// each level taking nesting levels, with Leaf's body at the bottom; Go
// catches what it raises and shows what the unit's routines stored.
String RicFormPas(const char* Leaf, int Depth) {
  return String(
             "unit RicForm;\ninterface\nuses SysUtils, Classes, Forms, StdCtrls;\ntype\n"
             "  TRicForm = class(TForm)\n    Edit1: TEdit;\n  private\n    FLog: string;\n"
             "  public\n    function Go: string;\n  end;\n"
             "implementation\nvar G: Integer;\n"
             "function Note(n: Integer): Integer;\nbegin\n  G := G + 1;\n  Result := n;\nend;\n"
             "procedure Two2(x: Integer; b: Boolean);\nbegin\n  G := G + 1000;\nend;\n"
             "function Leaf(a: Integer): Integer;\nbegin\n  Result := 0;\n  ") +
         Leaf +
         ";\nend;\n"
         "function Step(n: Integer): Integer;\nbegin\n  if n = 0 then Result := Leaf(1)\n"
         "  else Result := ((((((((((((((Step(n - 1)))))))))))))));\nend;\n"
         "function TRicForm.Go: string;\nbegin\n  G := 0;\n  try\n    Result := IntToStr(Step(" +
         IntToStr(Depth) +
         "));\n  except\n    on E: Exception do Result := 'caught ' + E.Message;\n  end;\n"
         "  FLog := Result + ' G ' + IntToStr(G);\nend;\nend.";
}

// Leaf run at each depth in [From, To] on the form interpreter: the
// compiled methods give what the token reader gives, and a second run
// reads no statement by tokens.
void RicFormSweep(const char* Leaf, int From, int To) {
  for (int Depth = From; Depth <= To; ++Depth) {
    const TFormUnitFolder Made("ricform", "RicForm", RicFormPas(Leaf, Depth).c_str(), EditFormDfm("RicForm"));
    TEditFormReadFm Read;
    const String Want = FormMethodOutcome(Read, Made.Unit, "RicForm", "Go");
    TEditFormCompiledFm Compiled;
    EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "RicForm", "Go"), Want) << Leaf << "\ndepth " << Depth;
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "RicForm", "Go"), Want) << Leaf << "\ndepth " << Depth;
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Leaf << "\ndepth " << Depth << "\n" << KxTokenReadKinds();
  }
}

}  // namespace

// A call statement whose argument calls, at the depths where the nesting
// runs out, in a form unit.
TEST(ReviewRoomInCalls, FormCallStatementRunningOutOfNesting) {
  RicFormSweep("Two2(Note(a) - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9, True)", 112, 122);
}

// The form interpreter at the nesting limit: "Note(a);" 117 levels down
// gives 0 with G 1, compiled as by tokens (the compiled call once ran
// Note's body a level deeper, raising "Expression is too complex").
TEST(ReviewRoomInCalls, FormCallStatementAtTheNestingLimitRunsItsRoutine) {
  RicFormSweep("Note(a)", 115, 119);
  RicFormSweep("Two2(a, True)", 115, 119);
}

}  // namespace kxtest
