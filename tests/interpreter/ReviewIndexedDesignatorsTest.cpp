// Element assignments and reads whose indexes hold elements, fields and
// calls, and unary operators beside calls: compiled, they give what reading
// the tokens gives (value, error code and position, stream position, hook
// traces), with calls in the index that resize or free the array or change
// the record, nested elements, indexes of every type, var parameters, host
// objects and names, raises inside try parts, and statements run again
// after what they rest on changed.
#include "TestBindings.h"

#include <cstring>
#include <memory>

using namespace kxtest;

namespace {

// Answers the host names H (a counter, one more at each read) and HT[i]
// (as a target): each read and store is logged with where it stood.
String ReviewIdxHostRun(TKxInterpreterProgram& P, const String& Source, int Listen, std::vector<String>& Lines) {
  // E is the same object as P seen as an expression, so the handlers below log the position the
  // run has reached at the moment they are called, not one fixed beforehand.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The counter is new for each call of this function, so H starts at 1 in every run and two runs
  // can be compared. It sits behind a shared pointer that the handler copies: copies of the
  // handler count on together, and the count lives as long as any of them.
  auto Count = std::make_shared<int>(0);
  // A hook left from an earlier run of the same program must go first, since with Listen 0 nothing
  // below would replace it and the statement lines would appear in a trace that should have none.
  P.SetOnStatement(TNotifyEvent());
  // Listen 1 adds a line for each statement, in the same list as the reads and stores, so the
  // trace also shows between which statements a host name was asked for.
  if (Listen == 1)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // H, HT and Nope are declared nowhere in the scripts, so they can only be answered from outside.
  // A name that is not H is still logged but left unanswered, which is how Nope comes to end in an
  // error.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Count](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // The count goes up before it is given, so the first read yields 1 and the second 2. In -H
        // * Note(2) + -H that makes -1 * 2 + -2 = -4; reading the two in the other order would
        // give -2 * 2 + -1 = -5, so the value alone shows the order.
        if (Cmp(Name, "H")) {
          V = ++*Count;
          Done = true;
        }
        // Logged after the name is decided, so that " done" tells whether it was answered; the
        // argument count tells a plain name from one read with indexes.
        Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Done ? " done" : "") + "@" +
                        IntToStr(E.PosBeg()));
      }));
  // The store is logged with its evaluated indexes and value. With UA[0] = 2 and RR.X = 0,
  // HT[UA[0], RR.X] := Note(2) + H gives HT[2][0]=3, as H reads 1.
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        String Ix;
        for (Integer I = 0; I < Args.Count; ++I) Ix += "[" + VarToStr(Args.Values[I]) + "]";
        // HT alone is accepted as a target. The line below is written either way, so a store
        // offered under another name shows in the trace too.
        if (Cmp(Name, "HT")) Done = true;
        Lines.push_back("set " + Name + Ix + "=" + VarToStr(Value) + "@" + IntToStr(E.PosBeg()));
      }));
  // The source is set last, with all handlers in place, because PlacedOutcomeOf is given the
  // program alone and runs whatever source it holds.
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  // The handlers refer to Lines and to locals of this function. They must be taken off before it
  // returns, or a later run of the same program would call into variables that no longer exist.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  // The stream position is part of the outcome: two runs that give the same value but stop reading
  // at different places count as different.
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// Gives a fixed 40, so that a loop adding its counter shows which pass stored what: 40 + 0 into
// UB[0] and 40 + 1 into UB[1], then 40 * 100 + 41 = 4041.
void ReviewIdxLate(Variant& Result, TKxInterpreterArgs&) { Result = 40; }
// Registers ReviewIdxLate on the shared adapter (once is enough: the name
// is this file's own) and gives its argument.
void ReviewIdxReg(Variant& Result, TKxInterpreterArgs& Args) {
  // This runs in the middle of an assignment, while its index is evaluated. The right side names
  // ReviewIdxLate, so that name has to be looked up when it is reached, after the index, and not
  // when the statement begins.
  GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewIdxLate", ReviewIdxLate, 0, {}, 0);
  Result = Args.Values[0];
}

// Declarations put before each main. Note appends its argument to Log as a decimal digit, so
// Note(1), Note(2), Note(3) leave 123 and the order of calls can be read from the number. Grow,
// Cut, MoveX, SetUA, BumpF and Retype change a variable the calling statement is using, and Boom
// raises. PutS, PutV2 and IdxIn reach their targets through var parameters and take indexes from
// UA and RR, which a main sets first. Renaming or resizing anything here changes the expected
// values in the tables below.
const char* const ReviewIdxDecls =
    "unit X;\ntype\n  TP = record X, Y: Integer; end;\ntype\n  TQ = record P: TP; N: Integer; end;\n"
    "var\n  UA: array [0..4] of Integer;\n  UB: array [0..4] of Integer;\n  UD: array of Integer;\n"
    "  U2: array [0..2, 0..2] of Integer;\n  RR, R2: TP;\n  QQ: TQ;\n  Items: array [0..2] of TP;\n"
    "  UV: array [0..4] of Variant;\n  U64: array [0..4] of Int64;\n  UC: array [0..4] of Currency;\n"
    "  Log, G: Integer;\n  US: string;\n  UX: Variant;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function Grow(n: Integer): Integer;\nbegin\n  SetLength(UD, 10);\n  UD[9] := 90;\n  Result := n;\nend;\n"
    "function Cut(n: Integer): Integer;\nbegin\n  SetLength(UD, 1);\n  Result := n;\nend;\n"
    "function MoveX(n: Integer): Integer;\nbegin\n  RR.X := n;\n  QQ.P.X := n;\n  Result := 0;\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "function SetUA(n: Integer): Integer;\nbegin\n  UA[0] := n;\n  UA[1] := n;\n  Result := 0;\nend;\n"
    "function BumpF(var k: Integer): Integer;\nbegin\n  k := k + 1;\n  Result := k;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "function Retype(n: Integer): Integer;\nbegin\n  UX := 'abcdef';\n  Result := n;\nend;\n"
    "procedure Nop(n: Integer);\nbegin\n  Log := n;\nend;\n"
    "procedure Nothing(n: Integer);\nbegin\nend;\n"
    "procedure PutS(var s: string);\nbegin\n  s[UA[0] + Note(1)] := 'z';\nend;\n"
    "procedure PutV2(var v: Variant);\nbegin\n  v[UA[0], RR.X] := Note(7);\nend;\n"
    "procedure IdxIn(var k: Integer);\nbegin\n  UB[UA[k] + Note(k)] := k;\nend;\n";

// One script: Name labels it in a failure, and Main is the text of main alone, without the unit's
// declarations or its closing "end.", which ReviewIdxSource adds.
struct TReviewIdxCase {
  const char* Name;
  const char* Main;
  // A value is written "= 15", an error "error 171", an exception by its class name. Being only a
  // start, it leaves out position and message; those are held to by comparing the two ways of
  // running.
  const char* Result;  // the start of the outcome
};

// Main must end with "end;" of its routine, since only the unit's final "end." is added. The
// String conversion comes first because two plain character pointers cannot be added.
String ReviewIdxSource(const char* Main) { return String(ReviewIdxDecls) + Main + "\nend."; }

}  // namespace

// Each script is handed on with three degrees of listening, because a statement or name hook may
// change which path runs a statement, and the outcome has to stay the same on all of them.
TEST(ReviewIndexedDesignators, CompiledAgreesWithReadingTheTokens) {
  RegisterTestBindings();
  // Must be known before a script naming it runs. ReviewIdxLate is not registered here: it comes
  // into being through this routine's call.
  GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewIdxReg", ReviewIdxReg, 1, {varInteger}, 0);
  // The values are chosen so that a wrong order shows. In UB[UA[1] + SetUA(1)] := 5, UA[1] is read
  // as 3 before SetUA overwrites it, so UB[3] gets the 5 and the result is 50; read late, it would
  // be UB[1]. In UD[UD[0] + Grow(8)] := 5 the index is 1 + 8 = 9, in range only because Grow has
  // made the array 10 long, so the bounds count after the index has run: 5 + 10 = 15. With Cut on
  // the right side, an index valid at first is out of range by the time of the store.
  const TReviewIdxCase Cases[] = {
      // Calls in the index that resize or free the array.
      {"the index's call grows the target", "function main: Integer;\nbegin\n  SetLength(UD, 3);\n  UD[0] := 1;\n  UD[UD[0] + Grow(8)] := 5;\n  Result := UD[9] + Length(UD);\nend;", "= 15"},
      {"the index's call shrinks the target", "function main: Integer;\nbegin\n  SetLength(UD, 5);\n  UD[0] := 3;\n  UD[UD[0] + Cut(0)] := Note(1);\n  Result := Log;\nend;", "error 171"},
      {"the right side grows the target", "function main: Integer;\nbegin\n  SetLength(UD, 3);\n  UD[0] := 2;\n  UD[UD[0] + Note(0)] := Grow(5);\n  Result := UD[2] * 100 + Length(UD);\nend;", "= 510"},
      {"the right side shrinks the target", "function main: Integer;\nbegin\n  SetLength(UD, 3);\n  UD[0] := 2;\n  UD[UD[0] + Note(0)] := Cut(5);\n  Result := Length(UD);\nend;", "error 171"},
      {"an element read after its index call grew the array", "function main: Integer;\nbegin\n  SetLength(UD, 2);\n  Result := UD[Grow(9)] + Note(1);\nend;", "= 91"},
      {"an element read after its index call shrank the array", "function main: Integer;\nbegin\n  SetLength(UD, 5);\n  Result := Note(1) + UD[Cut(3)];\nend;", "error 171"},
      // Nested elements, out of range inside and outside.
      {"elements three deep", "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 2; UA[2] := 3; UA[3] := 1;\n  UB[UA[UA[UA[Note(1)]]] + Note(2)] := Note(3);\n  Result := UB[3] * 1000 + Log;\nend;", "= 3123"},
      {"the inner element out of range", "function main: Integer;\nbegin\n  Log := 0;\n  UB[UA[UA[0] + 7] + Note(2)] := Note(3);\n  Result := Log;\nend;", "error 171"},
      {"the outer element out of range", "function main: Integer;\nbegin\n  Log := 0;\n  UA[0] := 4;\n  UB[UA[0] + Note(2)] := Note(3);\n  Result := Log;\nend;", "error 171"},
      {"the outer element below its range", "function main: Integer;\nbegin\n  Log := 0;\n  UA[0] := -4;\n  UB[UA[0] + Note(2)] := Note(3);\n  Result := Log;\nend;", "error 171"},
      // Indexes of every type, and values of every width.
      {"a Variant element holding a string in the index", "function main: Integer;\nbegin\n  UV[0] := '2';\n  UB[UV[0] + Note(1)] := 7;\n  Result := UB[3];\nend;", "= 7"},
      {"a Variant element holding a Double in the index", "function main: Integer;\nbegin\n  UV[0] := 1.5;\n  UB[UV[0] * Note(2)] := 7;\n  Result := UB[3];\nend;", "= 7"},
      {"a Double index of a 2-d element", "function main: Integer;\nbegin\n  U2[1.5, 2] := Note(3);\n  Result := U2[2, 2] + U2[1, 2];\nend;", "= 3"},
      {"a Null index of a 2-d element", "function main: Integer;\nvar v: Variant;\nbegin\n  v := Null;\n  U2[v, 2] := Note(3);\n  Result := U2[0, 2];\nend;", "EVariantTypeCastError"},
      {"an Int64 element past the Integer range as an index", "function main: Integer;\nbegin\n  U64[0] := 4294967297;\n  UB[U64[0] + Note(1)] := 5;\n  Result := UB[2];\nend;", "EVariantRangeCheckError"},
      {"a Currency element as an index", "function main: Integer;\nbegin\n  UC[0] := 1.5;\n  UB[UC[0] + Note(1)] := 5;\n  Result := UB[2] + UB[3];\nend;", "= 5"},
      {"an Int64 stored into an element", "function main: Int64;\nbegin\n  UA[0] := 1;\n  U64[UA[0] + Note(1)] := 3000000000 * Note(2);\n  Result := U64[2];\nend;", "= 6000000000"},
      {"an Int64 right side into a 2-d Integer element", "function main: Integer;\nbegin\n  U2[1, RR.X] := Note(1) * 3000000000;\n  Result := U2[1, 0];\nend;", "EVariantRangeCheckError"},
      {"a character of a multi-byte string as a target", "function main: string;\nbegin\n  US := '\xC3\xA4\xE2\x82\xACxy';\n  UA[0] := 1;\n  US[UA[0] + Note(1)] := 'z';\n  Result := US;\nend;", "= "},
      {"characters of a multi-byte string whose indexes call", "function main: string;\nbegin\n  US := '\xC3\xA4\xE2\x82\xACxy';\n  Result := US[Note(2)] + US[Note(1)];\nend;", "= "},
      {"an empty string's character in the index", "function main: Integer;\nbegin\n  US := '';\n  UB[US[1] + Note(1)] := 5;\n  Result := UB[2];\nend;", "ERangeError"},
      // What the index's call changes.
      {"the index's element changed by a call after it", "function main: Integer;\nbegin\n  UA[1] := 3;\n  UB[UA[1] + SetUA(1)] := 5;\n  Result := UB[3] * 10 + UB[1];\nend;", "= 50"},
      {"a nested field changed by a call after it", "function main: Integer;\nbegin\n  QQ.P.X := 1;\n  UB[QQ.P.X + MoveX(3)] := 5;\n  Result := UB[1] * 10 + UB[3];\nend;", "= 50"},
      {"a 2-d index's field changed by the right side", "function main: Integer;\nbegin\n  RR.X := 1; RR.Y := 2;\n  U2[RR.X, RR.Y] := MoveX(2) + Note(5);\n  Result := U2[1, 2] * 10 + U2[2, 2];\nend;", "= 50"},
      {"a local target, a unit-level element in the index", "function main: Integer;\nvar b: array [0..4] of Integer;\nbegin\n  UA[1] := 3;\n  b[UA[1] + SetUA(0)] := 5;\n  Result := b[3] * 10 + b[0];\nend;", "= 50"},
      {"an argument read before the element's index call changes it", "function main: Integer;\nvar j: Integer;\nbegin\n  j := 1;\n  UB[2] := 7;\n  Result := Twice(j) * 100 + UB[BumpF(j)];\nend;", "= 207"},
      {"an element given as var argument in an element's index", "function main: Integer;\nbegin\n  UA[1] := 0;\n  UB[1] := 9;\n  Result := UB[BumpF(UA[1])] * 100 + UA[1] * 10 + Note(UA[1]);\nend;", "= 911"},
      {"a field target, the right side's element calling in its index", "function main: Integer;\nbegin\n  Log := 0;\n  UB[1] := 4;\n  RR.Y := UB[Note(1)] + Note(3);\n  Result := RR.Y * 1000 + Log;\nend;", "= 7013"},
      // Var parameters.
      {"a var parameter in the index", "function main: Integer;\nvar j: Integer;\nbegin\n  j := 1;\n  UA[1] := 1;\n  IdxIn(j);\n  Result := UB[2];\nend;", "= 1"},
      {"a var string parameter as the target", "function main: string;\nvar s: string;\nbegin\n  s := 'abc';\n  UA[0] := 1;\n  PutS(s);\n  Result := s;\nend;", "= azc"},
      {"a var Variant parameter as a 2-d target", "function main: Integer;\nbegin\n  UX := VarArrayCreate([0, 3, 0, 3], 12);\n  UA[0] := 1;\n  RR.X := 2;\n  PutV2(UX);\n  Result := UX[1, 2];\nend;", "= 7"},
      // Host objects.
      {"a host object's field in the index", "function main: Integer;\nvar e: Exception;\nbegin\n  e := Exception.CreateHelp('x', 2);\n  UB[e.HelpContext + Note(1)] := 5;\n  e.Free;\n  Result := UB[3];\nend;", "= 5"},
      {"minus of a host object's field beside a call", "function main: Integer;\nvar e: Exception;\nbegin\n  e := Exception.CreateHelp('x', 2);\n  Result := -e.HelpContext * Note(3);\n  e.Free;\nend;", "= -6"},
      {"a nil object's field in the index", "function main: Integer;\nvar e: Exception;\nbegin\n  e := nil;\n  UB[e.HelpContext + Note(1)] := 5;\n  Result := UB[3];\nend;", "error 109"},
      // Raises in try parts.
      {"the index's call raises inside try/finally", "function main: Integer;\nbegin\n  Log := 0;\n  try\n    try\n      UB[UA[0] + Boom(0)] := Note(1);\n    finally\n      Log := Log + 5;\n    end;\n  except\n    Result := Log;\n  end;\nend;", "= 5"},
      {"a 2-d right side raises inside try/finally", "function main: Integer;\nbegin\n  Log := 0;\n  try\n    try\n      U2[UA[0], 1] := Boom(1);\n    finally\n      Log := Log + 5;\n    end;\n  except\n    Result := Log + U2[0, 1];\n  end;\nend;", "= 5"},
      {"an element's index call raises inside try/finally", "function main: Integer;\nbegin\n  Log := 0;\n  try\n    try\n      Result := UB[Boom(0)] + Note(1);\n    finally\n      Log := Log + 5;\n    end;\n  except\n    Result := Log;\n  end;\nend;", "= 5"},
      // Unary operators.
      {"minus of the least Int64 beside a call", "function main: Int64;\nvar x: Int64;\nbegin\n  x := -9223372036854775807 - 1;\n  Result := -x + Note(0);\nend;", "error 53"},
      {"minus of an element out of range before a call", "function main: Integer;\nbegin\n  Log := 0;\n  Result := -UA[9] * Note(1);\nend;", "error 171"},
      {"minus of a local a var argument changes", "function main: Integer;\nvar j: Integer;\nbegin\n  j := 1;\n  Result := -j * 100 + BumpF(j) * 10 + -j;\nend;", "= -82"},
      {"minus of a local that turns into a string", "function main: Variant;\nvar i: Integer; v: Variant;\nbegin\n  v := 1;\n  Result := 0;\n  for i := 0 to 2 do begin\n    Result := Result + -v * Note(1);\n    v := 'x';\n  end;\nend;", "error 53"},
      // Typed Int64 locals.
      {"a typed Int64 local back in the Integer range", "function main: Integer;\nvar x: Int64;\nbegin\n  x := 3000000000;\n  x := x - 2999999998;\n  Result := VarType(x) * 100 + x;\nend;", "= 2002"},
      {"a typed Int64 local counted down below zero", "function main: Int64;\nvar x: Int64; i: Integer;\nbegin\n  x := 3000000000;\n  for i := 1 to 5 do x := x - 1000000000;\n  Result := x;\nend;", "= -2000000000"},
      // Procedures as indexes: their last value.
      {"a procedure's last value as an index read", "function main: Integer;\nbegin\n  UA[2] := 8;\n  Result := UA[Nop(2)] + Note(1);\nend;", "= 9"},
      {"a procedure with no value as an index read", "function main: Integer;\nbegin\n  UA[2] := 8;\n  Result := UA[Nothing(2)] + Note(1);\nend;", "= 1"},
      // The same statement run again after what it rests on changed.
      {"the target's variable retyped by the index's call", "function main: string;\nvar i: Integer;\nbegin\n  UX := VarArrayCreate([0, 5], 12);\n  for i := 1 to 2 do\n    UX[UA[0] + Retype(i)] := 'Z';\n  Result := UX;\nend;", "= aZcdef"},
      {"an element in the index retyped between runs", "function main: Integer;\nvar i: Integer;\nbegin\n  UV[0] := 1;\n  for i := 0 to 2 do begin\n    UB[UV[0] + Note(0)] := i;\n    UV[0] := '2';\n  end;\n  Result := UB[1] * 10 + UB[2];\nend;", "= 2"},
      {"a routine registered by the index's call", "function main: Integer;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do\n    UB[UA[0] + ReviewIdxReg(i)] := ReviewIdxLate + i;\n  Result := UB[0] * 100 + UB[1];\nend;", "= 4041"},
  };
  // The failure label is the case's name, and ListenedOutcomeOf does the running for each
  // listening setting in the list.
  for (const TReviewIdxCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, ReviewIdxSource(C.Main),
                                                      {ltNothing, ltStatements, ltAll}, C.Result, false,
                                                      ListenedOutcomeOf);
}

// Here the order of reads and stores is checked through the host's trace as well as the value. The
// settings 0 and 1 arrive in ReviewIdxHostRun as Listen, without and with statement lines.
TEST(ReviewIndexedDesignators, HostNamesReadAndStoredInOrder) {
  RegisterTestBindings();
  // In the first case the index is 0 + 1 + 1 = 2, as H reads 1, so UB[2] gets 2. Log ends as 12,
  // the index's call before the right side's, and the result is 2 * 100 + 12 = 212.
  const TReviewIdxCase Cases[] = {
      {"a host name beside an element and a call in the index", "function main: Integer;\nbegin\n  Log := 0;\n  UB[UA[0] + Note(1) + H] := Note(2);\n  Result := UB[2] * 100 + Log;\nend;", "= 212"},
      {"a host target whose 2-d index has an element and a field", "function main: Integer;\nbegin\n  Log := 0;\n  UA[0] := 2;\n  HT[UA[0], RR.X] := Note(2) + H;\n  Result := Log;\nend;", "= 2"},
      {"minus of host names beside a call", "function main: Integer;\nbegin\n  Result := -H * Note(2) + -H;\nend;", "= -4"},
      {"an unknown name in the index", "function main: Integer;\nbegin\n  UB[UA[0] + Note(1) + Nope] := 1;\n  Result := 0;\nend;", "error 104"},
  };
  for (const TReviewIdxCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, int>(C.Name, ReviewIdxSource(C.Main), {0, 1}, C.Result, false,
                                         ReviewIdxHostRun);
}

namespace {

// A host routine receives only its result and arguments, so the program it should act on is passed
// through this pointer. ReviewIdxHookRun sets it before each run; it does not own the program.
TKxInterpreterProgram* ReviewIdxCurrent = nullptr;
// Chooses how ReviewIdxHook changes the name's meaning; set together with the pointer above.
int ReviewIdxHookMode = 0;
// Ignores its argument and gives 40. The script's own routine would give 2 for the same call and
// the name event gives 50, so the result tells which of the three answered.
void ReviewIdxAnswer(Variant& Result, TKxInterpreterArgs&) { Result = 40; }
// Called in an index: from there on ReviewIdxTarget means something else,
// answered by the name event it sets (mode 0) or by a routine it
// registers on the program's own adapter (mode 1). Gives its argument.
void ReviewIdxHook(Variant& Result, TKxInterpreterArgs& Args) {
  // Needs ReviewIdxHookRun to have set the pointer, so a script calling this routine cannot be run
  // directly.
  TKxInterpreterProgram& P = *ReviewIdxCurrent;
  // The handler captures nothing, so it stays valid after this routine has returned, while the
  // rest of the statement is still being evaluated.
  if (ReviewIdxHookMode == 0)
    P.SetOnGetValue(TKxInterpreterGetValue(
        [](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
          // Other names are left untouched and unanswered, so the handler changes the meaning of
          // this one name alone.
          if (!Cmp(Name, "ReviewIdxTarget")) return;
          V = 50;
          Done = true;
        }));
  else
    P.GetAdapter()->AddFunction("X", "ReviewIdxTarget", ReviewIdxAnswer, 1, {varInteger}, 0);
  // The argument comes back unchanged, so the element read is the same as without the hook: UB[1],
  // which is 0 and adds nothing to the sum.
  Result = Args.Values[0];
}

// Takes the same parameters as ReviewIdxHostRun so that it fits the same comparison; Mode stands
// where Listen does, and the list of lines stays empty.
String ReviewIdxHookRun(TKxInterpreterProgram& P, const String& Source, int Mode, std::vector<String>&) {
  ReviewIdxCurrent = &P;
  ReviewIdxHookMode = Mode;
  // The event must be clear when the run starts, or ReviewIdxTarget would have its new meaning
  // before the hook is called and the change in mid-statement would not be tested.
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out;
}

}  // namespace

// An element whose own index calls, read by the evaluator where it stands
// before the statement's first compiled call, may change what the names of
// the calls after it mean: they are looked up again when reached, as
// reading the tokens asks each name when its call is reached.
TEST(ReviewIndexedDesignators, CallsAfterAnElementWhoseIndexCallsAskTheirNamesAgain) {
  RegisterTestBindings();
  GlobalKxInterpreterAdapter()->AddFunction("Test", "ReviewIdxHook", ReviewIdxHook, 1, {varInteger}, 0);
  // The meaning the name has at first: a script routine giving its argument back. It stands
  // between the shared declarations and main, so main can call it.
  const char* const Target = "function ReviewIdxTarget(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n";
  // The hook stands left of the call to ReviewIdxTarget in each script, in the same statement.
  // With UB[1] and UA[1] both 0, the sum in the first two equals whatever the target gives; the
  // third stores it in UB[1] and reads it back, and the last turns it into 1 or 0.
  const TReviewIdxCase Cases[] = {
      {"an element whose index calls, then a call", "function main: Integer;\nbegin\n  Result := UB[ReviewIdxHook(1)] + ReviewIdxTarget(2);\nend;", ""},
      {"the same after a unit-level variable", "function main: Integer;\nbegin\n  Result := Log * 0 + UB[ReviewIdxHook(1)] + ReviewIdxTarget(2);\nend;", ""},
      {"such an element in a target's index", "function main: Integer;\nbegin\n  UB[UA[ReviewIdxHook(1)] + 1] := ReviewIdxTarget(2);\n  Result := UB[1];\nend;", ""},
      {"such an element in a condition", "function main: Integer;\nbegin\n  if UB[ReviewIdxHook(1)] + ReviewIdxTarget(2) = 2 then Result := 1 else Result := 0;\nend;", ""},
  };
  for (const TReviewIdxCase& C : Cases) {
    const String Source = String(ReviewIdxDecls) + Target + C.Main + "\nend.";
    // No fixed result is asked for here, only that both ways agree in either mode, as the value
    // depends on what answers the name.
    ExpectBothWaysAgree<TTokenRead, int>(C.Name, Source, {0, 1}, "", false, ReviewIdxHookRun);
    // The token reader calls what answers the name then.
    TTokenRead Read;
    std::vector<String> Lines;
    // Agreement alone would also hold if both ways kept the old meaning. In the first script "= 2"
    // is what the script's own routine would give, 0 + 2, so the token reader must give something
    // else once the event is set.
    EXPECT_NE(ReviewIdxHookRun(Read, Source, 0, Lines), "= 2") << C.Name;
  }
}
