// Assignments to a record field whose right side calls routines: r.f := g(..),
// a[i].f := g(..) and a[i].p.f := g(..). The compiled body must do what
// reading the statement token by token does (the record read first, then
// the right side, then the store), with the same value, error, position and
// host hooks, and read no statement token by token once compiled.
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

// Reads every body token by token: the reference run (see TTokenRead).
class TFieldCallsTokenProgram : public TTokenRead {};

// What the host listens to: nothing, the statement hook, or that and the
// name events (with which script calls run the token-reading way).
enum TFieldCallsListen { fcNothing, fcStatements, fcAll };

// The outcome of a run, with where the statement hook saw the stream and
// what the host was asked.
String FieldCallsRun(TKxInterpreterProgram& P, const String& Source, TFieldCallsListen Listen,
                     std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The hooks stay on P when this function returns, and they hold a reference to that call's
  // Lines. Clearing all three first keeps a run that listens to less from writing into the list of
  // an earlier run.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (Listen != fcNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  if (Listen == fcAll) {
    // The handler only records the question and leaves Value and the done flag alone, so the
    // script's own lookup goes on as if the host had no answer.
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          // The argument count and token position are part of the line, so asking for the same
          // name at another place or with other arguments counts as a difference.
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
    P.SetOnSetValue(TKxInterpreterSetValue(
        [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs&, bool&) {
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "@" + IntToStr(E.PosBeg()));
        }));
  }
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  // Read after the run, this shows where the stream was left, so two runs with equal values still
  // differ if they stopped at different places.
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// Most of the routines have a side effect on what the assignment touches and return 100, which
// keeps the call's share of the sum visible in the result. Note appends its argument to Log as a
// decimal digit, so Log tells which calls ran and in what order. Cut and Grow resize DR while one
// of its elements is the target of the assignment under way.
const char* const FieldCallsDecls =
    "unit F;\ntype\n  TP = record X, Y: Integer; end;\n"
    "type\n  TB = record P: TP; W: Integer; N: string; end;\n"
    "var\n  Items: array [0..3] of TB;\n  DR: array of TB;\n  Rec: TP;\n  K, Log: Integer;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function SetK(v: Integer): Integer;\nbegin\n  K := v;\n  Result := 100;\nend;\n"
    "function SetW(k, v: Integer): Integer;\nbegin\n  Items[k].W := v;\n  Items[k].P.X := v + 1;\n"
    "  Result := 100;\nend;\n"
    "function SetRec(z: Integer): Integer;\nvar t: TP;\nbegin\n  t.X := 9;\n  t.Y := 8;\n  Rec := t;\n"
    "  Result := 100;\nend;\n"
    "function Cut(z: Integer): Integer;\nbegin\n  SetLength(DR, 1);\n  Result := 100;\nend;\n"
    "function Grow(z: Integer): Integer;\nbegin\n  SetLength(DR, 3000);\n  DR[0].N := 'g';\n"
    "  Result := 100;\nend;\n"
    "function Put(var x: Integer; v: Integer): Integer;\nbegin\n  x := v;\n  Result := 100;\nend;\n"
    "function Boom(z: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "function Text(z: Integer): string;\nbegin\n  Result := 'abc';\nend;\n";

}  // namespace

// Each case runs under the three listening modes on both the compiled and the token-reading
// program. The expected text guards against both being wrong in the same way.
TEST(FieldAssignCalls, CompiledAgreesWithReadingTheTokens) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;  // main, up to its end
    // Compared with only part of the outcome, since FieldCallsRun adds the stream position, which
    // no row spells out.
    const char* Result;
    // False in the rows whose run ends in an uncaught error. An error the script catches itself
    // still leaves the row true.
    bool Compiled;  // whether the second run reads no statement the token way
  };
  // The results show the order of steps. With K = 1, Items[K].P.X := SetK(2) + K fixes element 1
  // first, then adds 100 + 2, so 102 lands in Items[1] and the result is 102000. Items[1].W * 10 +
  // SetW(1, 7) + Items[1].W reads 3 before the call and 7 after it: 30 + 100 + 7 = 137. SetRec
  // replaces Rec whole, yet the store of 100 goes into the new record beside its Y of 8, giving
  // 1008. With index 7 the call must not run: Log stays 0 and the result is -5, where a run of
  // Note(1) would give -6.
  const TCase Cases[] = {
      {"a field of a unit-level element from a call of its index",
       "function main: Integer;\nvar k, t: Integer;\nbegin\n  t := 0;\n  for k := 0 to 3 do\n"
       "    Items[k].W := Sq(k) + k;\n  for k := 0 to 3 do t := t * 100 + Items[k].W;\n  Result := t;\nend;",
       "= 20612", true},
      {"a field of a local record from a call of that field",
       "function main: Integer;\nvar r: TP;\nbegin\n  r.X := 3;\n  r.Y := 5;\n  r.X := Sq(r.X) + r.Y;\n"
       "  r.Y := Sq(Sq(r.Y));\n  Result := r.X * 1000 + r.Y;\nend;",
       "= 14625", true},
      {"a nested field of a local element",
       "function main: Integer;\nvar a: array [0..2] of TB; i: Integer;\nbegin\n"
       "  for i := 0 to 2 do a[i].P.Y := Sq(i) + 1;\n  Result := a[0].P.Y * 100 + a[1].P.Y * 10 + a[2].P.Y;\nend;",
       "= 125", true},
      {"a string field from a call",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 2 do Items[i].N := Text(i) + IntToStr(Sq(i));\n"
       "  Result := Items[1].N + Items[2].N;\nend;",
       "= abc1abc4", true},
      {"the target's index read before the call that changes it",
       "function main: Integer;\nbegin\n  K := 1;\n  Items[1].P.X := 0;\n  Items[2].P.X := 0;\n"
       "  Items[K].P.X := SetK(2) + K;\n  Result := Items[1].P.X * 1000 + Items[2].P.X;\nend;",
       "= 102000", true},
      {"the target's field read on the right side before and after the call that sets it",
       "function main: Integer;\nbegin\n  Items[1].W := 3;\n  Items[1].W := Items[1].W * 10 + SetW(1, 7) + Items[1].W;\n"
       "  Result := Items[1].W;\nend;",
       "= 137", true},
      {"fields of the target's record the call sets as var arguments",
       "function main: Integer;\nvar r: TP;\nbegin\n  r.X := 1;\n  r.Y := 2;\n  r.X := Put(r.Y, 5) + r.Y;\n"
       "  Items[2].W := 1;\n  Items[2].W := Put(Items[2].W, 7) + Items[2].W;\n"
       "  Result := r.X * 100 + r.Y * 10 + Items[2].W;\nend;",
       "= 10657", true},
      {"a field of a unit-level record the call assigns whole",
       "function main: Integer;\nbegin\n  Rec.X := 1;\n  Rec.Y := 2;\n  Rec.X := SetRec(0);\n"
       "  Result := Rec.X * 10 + Rec.Y;\nend;",
       "= 1008", true},
      {"a nested field of a dynamic element whose array the call shrinks",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[3].P.X := Cut(0);\n  Result := Length(DR);\nend;",
       "= 1", true},
      {"a string field of a dynamic element whose array the call shrinks",
       "function main: Integer;\nbegin\n  SetLength(DR, 4);\n  DR[3].N := Text(Cut(0));\n  Result := Length(DR);\nend;",
       "= 1", true},
      {"a nested field of a dynamic element whose array the call moves",
       "function main: string;\nbegin\n  SetLength(DR, 1);\n  DR[0].P.X := 1;\n  DR[0].P.X := Grow(0) + DR[0].P.X;\n"
       "  Result := IntToStr(DR[0].P.X) + DR[0].N;\nend;",
       "= 101g", true},
      {"the target's index out of range: the call does not run",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Log := 0;\n  i := 7;\n  try\n"
       "    Items[i].W := Note(1);\n  except\n    Result := -Log - 5;\n  end;\nend;",
       "= -5", true},
      {"the target's index out of range, uncaught",
       "function main: Integer;\nvar i: Integer;\nbegin\n  i := 7;\n  Items[i].P.X := Note(1);\n  Result := 0;\nend;",
       "error", false},
      {"the call raises: the field keeps its value",
       "function main: Integer;\nbegin\n  Items[1].W := 4;\n  Log := 0;\n  try\n"
       "    Items[1].W := Note(2) + Boom(0);\n  except\n    Result := Items[1].W * 10 + Log;\n  end;\nend;",
       "= 42", true},
      {"a string for an Integer field, refused after the call ran",
       "function main: Integer;\nbegin\n  Log := 0;\n  Items[1].W := Text(Note(3));\n  Result := Log;\nend;",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)", false},
      {"a field the record lacks, after the call ran",
       "function main: Integer;\nbegin\n  Log := 0;\n  Items[1].Z := Note(3);\n  Result := Log;\nend;",
       "error", false},
  };
  for (const TCase& C : Cases) {
    // Main carries the end of its own function, so only the unit's closing end is added.
    const String Source = String(FieldCallsDecls) + C.Main + "\nend.";
    // With fcAll script calls take the token-reading way, so the three modes also cover a compiled
    // assignment whose calls do not run compiled.
    ExpectBothWaysAgree<TFieldCallsTokenProgram, TFieldCallsListen>(
        C.Name, Source, {fcNothing, fcStatements, fcAll}, C.Result, C.Compiled, FieldCallsRun);
  }
}
