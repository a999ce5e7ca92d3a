// Calls of script routines from compiled bodies, driven the ways host code
// and scripts meet them, each compared with reading the tokens (value,
// error with place and line, stream position, hook and name-event traces)
// under a name event that stays silent, answers a routine's name, raises,
// changes its answer between calls, or is set and taken away by host
// routines the script calls; and var places inside expressions whose
// array the callee resizes or frees, whose index the callee changes, given
// twice in one call, or aliasing a variable the callee writes.
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

// How the name event answers: it always notes the name, the argument
// count and where the stream stands.
enum TReviewCallsEventMode {
  rceSilent,    // answers nothing
  rceAnswers,   // answers Twice with 1000 + its argument
  rceRaises,    // raises when asked Twice with 3
  rceChanges,   // answers every third ask of Twice, with the count of asks
  rceNoEvent,   // no event at all (host routines may set one)
};

// The program and the trace the event of a run writes into; host routines
// the scripts call set, change and take away the event through these.
struct TReviewCallsEventState {
  TKxInterpreterProgram* P = nullptr;
  std::vector<String>* Lines = nullptr;
  TReviewCallsEventMode Mode = rceSilent;
  int Asks = 0;
};
TReviewCallsEventState ReviewCallsEventNow;

void ReviewCallsEventSet(TReviewCallsEventMode Mode) {
  TReviewCallsEventState& S = ReviewCallsEventNow;
  S.Mode = Mode;
  S.Asks = 0;
  if (Mode == rceNoEvent) {
    S.P->SetOnGetValue(TKxInterpreterGetValue());
    return;
  }
  S.P->SetOnGetValue(TKxInterpreterGetValue(
      [](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        TReviewCallsEventState& T = ReviewCallsEventNow;
        T.Lines->push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" +
                           IntToStr(static_cast<TKxInterpreterExpression&>(*T.P).PosBeg()));
        if (!Cmp(Name, "Twice") || Args.Count != 1) return;
        ++T.Asks;
        switch (T.Mode) {
          case rceAnswers:
            Value = 1000 + Args.Values[0].AsInteger();
            Done = true;
            break;
          case rceRaises:
            if (Args.Values[0].AsInteger() == 3) throw EConvertError("no threes");
            break;
          case rceChanges:
            if (T.Asks % 3 == 0) {
              Value = T.Asks;
              Done = true;
            }
            break;
          default:
            break;
        }
      }));
}

// Host routines: EvAnswer sets an event answering Twice, EvOff takes the
// event away, EvRaise sets one raising on Twice(3).
void ReviewCallsEventAnswer(Variant& Value, TKxInterpreterArgs&) {
  ReviewCallsEventSet(rceAnswers);
  Value = 0;
}
void ReviewCallsEventOff(Variant& Value, TKxInterpreterArgs&) {
  ReviewCallsEventSet(rceNoEvent);
  Value = 0;
}
void ReviewCallsEventRaise(Variant& Value, TKxInterpreterArgs&) {
  ReviewCallsEventSet(rceRaises);
  Value = 0;
}

void ReviewCallsEventRegister() {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "EvAnswer", ReviewCallsEventAnswer, 0, {}, 0);
    GlobalKxInterpreterAdapter()->AddFunction("Test", "EvOff", ReviewCallsEventOff, 0, {}, 0);
    GlobalKxInterpreterAdapter()->AddFunction("Test", "EvRaise", ReviewCallsEventRaise, 0, {}, 0);
    return true;
  }();
  (void)Registered;
}

String ReviewCallsEventRun(TKxInterpreterProgram& P, const String& Source, TReviewCallsEventMode Mode,
                           std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  ReviewCallsEventNow.P = &P;
  ReviewCallsEventNow.Lines = &Lines;
  ReviewCallsEventSet(Mode);
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

const char* const ReviewCallsEventDecls =
    "unit X;\ntype\n  TP = record X, Y: Integer; end;\n"
    "var\n  UA: array [0..4] of Integer;\n  DA: array of Integer;\n  PA: array [0..2] of TP;\n"
    "  DP: array of TP;\n  G, GI, Log: Integer;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Log := Log + 1;\n  Result := n * 2;\nend;\n"
    "function Fib(n: Integer): Integer;\nbegin\n  if n < 2 then Result := n else Result := Fib(n - 1) + Twice(0) + Fib(n - 2);\nend;\n"
    "function Grow(var n: Integer): Integer;\nbegin\n  SetLength(DA, 50);\n  n := n + 7;\n  Result := n;\nend;\n"
    "function Drop(var n: Integer): Integer;\nbegin\n  SetLength(DA, 0);\n  n := n + 7;\n  Result := n;\nend;\n"
    "function DropP(var n: Integer): Integer;\nbegin\n  SetLength(DP, 0);\n  n := n + 7;\n  Result := n;\nend;\n"
    "function MoveI(var n: Integer): Integer;\nbegin\n  GI := GI + 1;\n  n := n + 9;\n  Result := n;\nend;\n"
    "function Two(var a, b: Integer): Integer;\nbegin\n  a := a + 1;\n  b := b + 10;\n  Result := a * 100 + b;\nend;\n"
    "function SetG(var n: Integer): Integer;\nbegin\n  G := 50;\n  UA[1] := 60;\n  n := n + 1;\n  Result := n;\nend;\n"
    "function Up(var c: Char): Integer;\nbegin\n  c := 'Z';\n  Result := 1;\nend;\n"
    "function Fails(var n: Integer): Integer;\nbegin\n  n := 5;\n  Result := 10 div (n - 5);\nend;\n";

void ReviewCallsEventExpect(const char* Name, const char* Main, const char* Silent, bool NoTokenRead,
                            std::initializer_list<TReviewCallsEventMode> Modes) {
  const String Source = String(ReviewCallsEventDecls) +
                        "function main: Integer;\nvar\n  n, x, i: Integer;\n  r: TP;\n  t: string;\nbegin\n  " + Main +
                        "\nend;\n\nend.";
  for (TReviewCallsEventMode Mode : Modes) {
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Before = KxTokenReadKinds();
      const String Got = ReviewCallsEventRun(Compiled, Source, Mode, A);
      const String After = KxTokenReadKinds();
      const String Want = ReviewCallsEventRun(Read, Source, Mode, B);
      EXPECT_EQ(Got, Want) << Name << ", event " << Mode << ", run " << Pass;
      EXPECT_EQ(A, B) << Name << ", event " << Mode << ", run " << Pass;
      if (Mode == rceSilent || Mode == rceNoEvent) {
        EXPECT_EQ(Want.substr(0, std::strlen(Silent)), Silent) << Name << ": " << Want;
      }
      if (NoTokenRead && Pass == 2) {
        EXPECT_EQ(After, Before) << Name << ", event " << Mode;
      }
    }
  }
}

}  // namespace

TEST(ReviewCallsEvent, EventAnswersRaisesChangesAndIsSetOrTakenAwayMidRun) {
  ReviewCallsEventRegister();
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Silent;
    bool NoTokenRead;
  };
  const TCase Cases[] = {
      {"calls in a loop, the answer changing between calls",
       "Result := 0;\n  for i := 1 to 6 do Result := Result * 3 + Twice(i) - Twice(1);", "= 358", true},
      {"recursion with calls answered on the way", "Log := 0;\n  Result := Fib(7) * 100 + Log;", "= 1320", true},
      {"the event taken away by host code in the middle of a statement",
       "Result := Twice(1) + EvOff + Twice(2);\n  Result := Result * 10 + Twice(3);", "= 66", true},
      {"the event set by host code between calls of one statement",
       "Result := Twice(1) + EvAnswer + Twice(2);\n  Result := Result + Twice(3);", "= 2007", true},
      {"an event set mid-run that raises, with the error's place",
       "n := 0;\n  while n < 5 do\n  begin\n    n := n + 1;\n    if n = 2 then EvRaise;\n"
       "    x := x + Twice(n);\n  end;\n  Result := x;",
       "EConvertError: no threes", true},
      {"a routine that fails at run time under the event",
       "n := 1;\n  x := Twice(2) + Fails(n);\n  Result := x;", "EDivByZero", false},
  };
  for (const TCase& C : Cases)
    ReviewCallsEventExpect(C.Name, C.Main, C.Silent, C.NoTokenRead,
                           {rceSilent, rceAnswers, rceRaises, rceChanges, rceNoEvent});
}

TEST(ReviewCallsEvent, VarPlacesInsideExpressions) {
  ReviewCallsEventRegister();
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Silent;
  };
  const TCase Cases[] = {
      {"the callee grows the array of the element",
       "SetLength(DA, 3);\n  DA[2] := 1;\n  x := Grow(DA[2]);\n  Result := x * 1000 + DA[2] * 10 + Length(DA) div 10;",
       "= 8085"},
      {"the callee frees the array of the element",
       "SetLength(DA, 3);\n  DA[2] := 1;\n  x := Drop(DA[2]) + 1;\n  Result := x * 10 + Length(DA);", "error 171"},
      {"the callee frees the array of the record whose field is given",
       "SetLength(DP, 3);\n  DP[2].X := 1;\n  x := DropP(DP[2].X) + 1;\n  Result := x * 10 + Length(DP);", "= 90"},
      {"the callee changes the index the element was given by",
       "GI := 1;\n  UA[1] := 1;\n  UA[2] := 2;\n  x := MoveI(UA[GI]);\n  Result := x * 1000 + UA[1] * 100 + UA[2] * 10 + GI;",
       "= 11022"},
      // fpc: 121212 (both parameters are the one place: 2, then 12)
      {"a record field of an element given twice",
       "GI := 1;\n  PA[1].X := 1;\n  x := Two(PA[GI].X, PA[GI].X);\n  Result := x * 100 + PA[1].X;", "= 121212"},
      {"an element given twice", "UA[3] := 1;\n  x := Two(UA[3], UA[3]) + 0;\n  Result := x * 100 + UA[3];",
       "= 121212"},
      {"a var argument aliasing a global the callee writes",
       "G := 1;\n  x := SetG(G) * 1000;\n  Result := x + G;", "= 51051"},
      // fpc: 61061 (the write by name is the parameter's value)
      {"an element the callee writes through its global",
       "UA[1] := 1;\n  x := SetG(UA[1]) * 1000;\n  Result := x + UA[1];", "= 61061"},
      {"a field of a local record given twice", "r.X := 1;\n  x := Two(r.X, r.X);\n  Result := x * 100 + r.X;",
       "= 121212"},
      {"a character of a local string",
       "t := 'abc';\n  x := Up(t[2]) * 10 + Up(t[3]);\n  Result := x * 10 + Ord(t[2]) - Ord(t[3]);", "= 110"},
      {"an element whose index is out of range",
       "GI := 7;\n  x := 1;\n  x := Two(UA[GI], UA[0]);\n  Result := x;", "error"},
  };
  for (const TCase& C : Cases)
    ReviewCallsEventExpect(C.Name, C.Main, C.Silent, false, {rceNoEvent, rceSilent, rceAnswers});
}

namespace {

// The host routine RcevRenewG takes the unit-level variable G of unit X away
// and declares it anew holding 500: a name bound before now means another
// variable, which a statement reading G after a call must find.
void ReviewCallsEventRenew(Variant& Value, TKxInterpreterArgs&) {
  TKxInterpreterVarList* Vars = ReviewCallsEventNow.P->GetDebugPointerToGlobalVars();
  Vars->DeleteVar("X", "G");
  Vars->AddVar("X", "G", "Integer", varInteger, 500, nullptr);
  Value = 0;
}

}  // namespace

TEST(ReviewCallsEvent, HostRoutineInsideARoutineChangesWhatAUnitNameMeans) {
  ReviewCallsEventRegister();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "RcevRenewG", ReviewCallsEventRenew, 0, {}, 0);
    return true;
  }();
  (void)Registered;
  // Sq only computes; Via and Touch run script statements around the host
  // routine. Reads and stores of G and of an element of UA after each call
  // follow the variable the name means then.
  const String Decls =
      "unit X;\nvar\n  G: Integer;\n  UA: array [0..3] of Integer;\n"
      "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
      "function Via(n: Integer): Integer;\nbegin\n  RcevRenewG;\n  Result := n;\nend;\n"
      "procedure Touch;\nbegin\n  RcevRenewG;\nend;\n";
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Want;
  };
  const TCase Cases[] = {
      {"read in the statement after a call statement",
       "G := 1;\n  Result := Sq(2) + G;\n  Touch;\n  Result := Result * 1000 + Sq(3) + G;", "= 5509"},
      {"read after the call in the same statement",
       "G := 1;\n  Result := Sq(2) + G;\n  Result := Result * 1000 + Via(3) + G + Sq(1);", "= 5504"},
      {"assigned after the call in the same statement",
       "G := 1;\n  G := Sq(2) + G;\n  G := Via(G) + Sq(2);\n  Result := G + Sq(0);", "= 9"},
      {"an element stored after pure calls, then the name renewed",
       "UA[1] := Sq(3);\n  G := Sq(1);\n  Touch;\n  UA[2] := Sq(2) + G;\n  Result := UA[1] * 1000 + UA[2];",
       "= 9504"},
  };
  for (const TCase& C : Cases) {
    const String Source = Decls + "function main: Integer;\nbegin\n  " + C.Main + "\nend;\n\nend.";
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass) {
      ReviewCallsEventNow.P = &Compiled;
      Compiled.SetSource(Source);
      const String Got = PlacedOutcomeOf(Compiled);
      ReviewCallsEventNow.P = &Read;
      Read.SetSource(Source);
      const String Want = PlacedOutcomeOf(Read);
      EXPECT_EQ(Got, Want) << C.Name << ", run " << Pass;
      EXPECT_EQ(Want, C.Want) << C.Name << ", run " << Pass;
    }
  }
}
