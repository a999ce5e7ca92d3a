// Calls from compiled bodies, compared with reading the tokens (value,
// error and its place, stream position, hook and name-event traces) and
// checked to read nothing token by token once compiled:
// - script routines called while the host's name event is set. The
//   evaluator asks the event about a routine's name (after the locals and
//   the adapters, before the routine) once the arguments are read, with the
//   stream after the call's ')': the event may answer the name itself,
//   raise, or say nothing and let the routine run; an event set by host
//   code while the script runs is asked from then on;
// - records given for var parameters, and elements and fields given for
//   var parameters of calls inside expressions: the callee's changes reach
//   the caller's variable.
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

const char* const CallsCompiledDecls =
    "unit X;\ntype\n  TP = record X, Y: Integer; end;\n"
    "var\n  UA: array [0..4] of Integer;\n  RR: TP;\n  Log: Integer;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Log := Log * 10 + 1;\n  Result := n * 2;\nend;\n"
    "procedure Bump(var n: Integer; d: Integer);\nbegin\n  n := n + d;\nend;\n"
    "function Yes(n: Integer): Boolean;\nbegin\n  Result := n > 2;\nend;\n"
    "procedure Step;\nbegin\n  Log := Log + 1;\nend;\n"
    "function Count: Integer;\nbegin\n  Result := Log;\nend;\n"
    "function Fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * Fact(n - 1);\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  raise Exception.Create('boom ' + IntToStr(n));\nend;\n";

// How the host's name event behaves while a source runs: it always notes
// the name, its argument count and where the stream stands.
enum TCallsCompiledEvent {
  ceSilent,   // answers nothing
  ceAnswers,  // answers every second ask of Twice, and the name Host
  ceRaises,   // raises when asked Twice with the argument 3
};

// The interpreter's last value as text, or its variant type where it has
// no text (an object).
String CallsCompiledLast(TKxInterpreterProgram& P) {
  try {
    return VarToStr(P.Value());
  } catch (Exception&) {
    return "type " + IntToStr(P.Value().Data().VType);
  }
}

// Source run in P with a statement hook and the name event Mode asks for,
// both writing into Lines (the event with the last value as host code
// sees it then); the outcome ends with where the stream stands.
String CallsCompiledRun(TKxInterpreterProgram& P, const String& Source, TCallsCompiledEvent Mode,
                        std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  int TwiceAsked = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()) + " last " +
                        CallsCompiledLast(P));
        if (Mode == ceRaises && Cmp(Name, "Twice") && Args.Count == 1 && Args.Values[0].AsInteger() == 3)
          throw EConvertError("no threes");
        if (Mode != ceAnswers) return;
        if (Cmp(Name, "Host")) {
          Value = 7;
          Done = true;
        } else if (Cmp(Name, "Twice") && ++TwiceAsked % 2 == 0 && Args.Count == 1) {
          Value = 1000 + Args.Values[0].AsInteger();
          Done = true;
        }
      }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// What the host routine ListenNow, which a script calls, sets the name
// event of: the program and the lines its event writes.
TKxInterpreterProgram* CallsCompiledListened = nullptr;
std::vector<String>* CallsCompiledHeard = nullptr;

// ListenNow sets a name event that notes each name and answers Twice with
// 500 from then on.
void CallsCompiledListenNow(Variant& Value, TKxInterpreterArgs&) {
  TKxInterpreterProgram* P = CallsCompiledListened;
  std::vector<String>* Lines = CallsCompiledHeard;
  P->SetOnGetValue(TKxInterpreterGetValue(
      [P, Lines](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        Lines->push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" +
                         IntToStr(static_cast<TKxInterpreterExpression&>(*P).PosBeg()));
        if (Cmp(Name, "Twice")) {
          V = 500;
          Done = true;
        }
      }));
  Value = 0;
}

}  // namespace

TEST(CallsCompiled, NameEventSetWhileTheScriptRuns) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "ListenNow", CallsCompiledListenNow, 0, {}, 0);
    return true;
  }();
  (void)Registered;
  // Calls kept from earlier passes and from the statement's earlier calls
  // ask the event once it is set, as the token reader asks it.
  const String Source = String(CallsCompiledDecls) +
                        "function main: Integer;\nvar\n  i, n: Integer;\nbegin\n  Result := 0;\n"
                        "  for i := 1 to 4 do\n  begin\n    if i = 3 then ListenNow;\n"
                        "    n := Twice(i);\n    Result := Result + n + Twice(1) + ListenNow * 0 + Twice(2);\n"
                        "  end;\nend;\n\nend.";
  std::vector<String> Got, Want;
  TKxInterpreterProgram Compiled(nullptr);
  CallsCompiledListened = &Compiled;
  CallsCompiledHeard = &Got;
  Compiled.SetSource(Source);
  const String GotOutcome = PlacedOutcomeOf(Compiled);
  Compiled.SetOnGetValue(TKxInterpreterGetValue());
  TTokenRead Read;
  CallsCompiledListened = &Read;
  CallsCompiledHeard = &Want;
  Read.SetSource(Source);
  const String WantOutcome = PlacedOutcomeOf(Read);
  Read.SetOnGetValue(TKxInterpreterGetValue());
  EXPECT_EQ(GotOutcome, WantOutcome);
  EXPECT_EQ(WantOutcome, "= 5004");
  EXPECT_EQ(Got, Want);
  EXPECT_FALSE(Want.empty());
}

TEST(CallsCompiled, ScriptRoutinesWhileTheNameEventIsSet) {
  RegisterTestBindings();
  static const bool ListClasses = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)ListClasses;
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Silent;  // how the outcome starts when the event answers nothing
    bool Compiled;       // no statement read token by token once compiled
  };
  const TCase Cases[] = {
      {"calls in an assignment, in the order they run",
       "Log := 0;\n  Result := Twice(3) + Twice(4) * 10 + Log;", "= 97", true},
      {"a call in another call's argument", "Result := Twice(Twice(2) + 1) + Fact(4);", "= 34", true},
      {"call statements with a var argument given a local",
       "n := 1;\n  Bump(n, 4);\n  Bump(n, Twice(1));\n  Result := n;", "= 7", true},
      {"var arguments given an element and a field",
       "UA[1] := 2;\n  Bump(UA[1], 5);\n  RR.X := 1;\n  Bump(RR.X, 2);\n  Result := UA[1] * 10 + RR.X;", "= 73",
       true},
      {"calls in conditions",
       "Result := 0;\n  i := 0;\n  while Twice(i) < 8 do\n  begin\n    i := i + 1;\n"
       "    if Yes(i) then Result := Result + Twice(i) else Result := Result - 1;\n  end;",
       "= 12", true},
      {"routines called by their plain names", "Log := 0;\n  Step;\n  Step();\n  while Count < 4 do Step;\n"
       "  Result := Count + Count * 10;", "= 44", true},
      {"a recursive routine", "Result := Fact(5);", "= 120", true},
      {"too many arguments", "Result := 1;\n  Result := Twice(1, 2);", "error 181", true},
      {"a var parameter given a value", "Bump(3, 4);\n  Result := 1;", "error 191", true},
      {"a routine that raises, caught and not",
       "try\n    Result := Boom(2);\n  except\n    Result := -1;\n  end;\n  Result := Result + Boom(3);",
       "Exception: boom 3", true},
      {"a name only the event answers", "Result := Host(2) + Twice(1);", "error 104", true},
      {"a name nobody answers", "Result := 1;\n  Nowhere(2);", "error 104", true},
      // Host code sees the last value empty once a designator with a
      // member is read, and the last statement's value before that.
      {"members assigned and called with calls in their arguments",
       "L := TStringList.Create;\n  n := 3;\n  L.Add(IntToStr(Twice(n)));\n  n := 4;\n"
       "  L.Text := L.Text + IntToStr(Twice(n));\n  n := Twice(5);\n  Result := L.Count * 100 + n;\n  L.Free;",
       "= 210", true},
  };
  const TCallsCompiledEvent Modes[] = {ceSilent, ceAnswers, ceRaises};
  for (const TCase& C : Cases) {
    const String Source = String(CallsCompiledDecls) + "function main: Integer;\nvar\n  n, i: Integer;\n  L: TStringList;\nbegin\n  " +
                          C.Main + "\nend;\n\nend.";
    for (TCallsCompiledEvent Mode : Modes) {
      TKxInterpreterProgram Compiled(nullptr);
      TTokenRead Read;
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Before = KxTokenReadKinds();
        const String Got = CallsCompiledRun(Compiled, Source, Mode, A);
        const String After = KxTokenReadKinds();
        const String Want = CallsCompiledRun(Read, Source, Mode, B);
        EXPECT_EQ(Got, Want) << C.Name << ", event " << Mode << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", event " << Mode << ", run " << Pass;
        if (Mode == ceSilent) {
          EXPECT_EQ(Want.substr(0, std::strlen(C.Silent)), C.Silent) << C.Name << ": " << Want;
        }
        if (C.Compiled && Pass == 2) {
          EXPECT_EQ(After, Before) << C.Name << ", event " << Mode;
        }
      }
    }
  }
}

namespace {

const char* const CallsCompiledVarDecls =
    "unit X;\ntype\n  TP = record X, Y: Integer; end;\n"
    "type\n  TQ = record P: TP; A: array [0..2] of Integer; N: string; end;\n"
    "var\n  UA: array [0..4] of Integer;\n  RR: TP;\n  UQ: TQ;\n  Log: Integer;\n"
    "procedure Shift(var p: TP; d: Integer);\nbegin\n  p.X := p.X + d;\n  p.Y := d;\nend;\n"
    "procedure Reset(var p: TP);\nvar\n  q: TP;\nbegin\n  q.X := 9;\n  q.Y := 8;\n  p := q;\nend;\n"
    "procedure Fill(var q: TQ);\nbegin\n  q.P.X := 5;\n  q.A[1] := 7;\n  q.N := 'n';\nend;\n"
    "procedure Touch(p: TP);\nbegin\n  p.X := 100;\nend;\n"
    "function Grow(var p: TP): Integer;\nbegin\n  p.X := p.X * 2;\n  Result := p.X;\nend;\n"
    "function Inc2(var n: Integer): Integer;\nbegin\n  n := n + 2;\n  Result := n;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Log := Log * 10 + 1;\n  Result := n * 2;\nend;\n";

// Sources whose calls give records, elements or fields for var
// parameters: compiled, the callee's changes reach the caller's variable
// as reading the tokens makes them, and no statement is read so.
void CallsCompiledExpectVarArgs(const char* Decls, const char* Name, const char* Main, const char* Want,
                                bool NoTokenRead) {
  const String Source = String(Decls) + "function main: Integer;\nvar\n  r, s: TP;\n  q: TQ;\n"
                        "  a: array [0..2] of TP;\n  x, k: Integer;\nbegin\n  " + Main + "\nend;\n\nend.";
  for (TListenTo Listen : {ltNothing, ltAll}) {
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const String Before = KxTokenReadKinds();
      const String Got = ListenedOutcomeOf(Compiled, Source, Listen, A);
      const String After = KxTokenReadKinds();
      const String Out = ListenedOutcomeOf(Read, Source, Listen, B);
      EXPECT_EQ(Got, Out) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(A, B) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(Out.substr(0, std::strlen(Want)), Want) << Name << ": " << Out;
      if (NoTokenRead && Pass == 2) {
        EXPECT_EQ(After, Before) << Name << ", listening " << Listen;
      }
    }
  }
}

}  // namespace

TEST(CallsCompiled, RecordsGivenForVarParameters) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Want;
    // Assigning a nested record's field (q.P.X := 5) is read token by token.
    bool NoTokenRead = true;
  };
  const TCase Cases[] = {
      {"a local record's fields changed", "r.X := 1;\n  Shift(r, 3);\n  Result := r.X * 10 + r.Y;", "= 43"},
      {"a local record assigned whole", "r.X := 1;\n  Reset(r);\n  Result := r.X * 10 + r.Y;", "= 98"},
      {"a nested record and an array in a record",
       "q.P.X := 1;\n  Fill(q);\n  Result := q.P.X * 10 + q.A[1] + Length(q.N) * 100;", "= 157", false},
      {"a unit-level record", "RR.X := 2;\n  Shift(RR, 1);\n  Reset(s);\n  Result := RR.X * 100 + s.X;", "= 309"},
      {"a record given by value is refused", "r.X := 1;\n  Touch(r);\n  Result := r.X;", "error 2 "},
      {"a record's var call in an expression",
       "r.X := 3;\n  Result := Grow(r) * 100 + r.X + Twice(r.X);", "= 618"},
      {"a record local that is another's copy",
       "r.X := 1;\n  s := r;\n  Shift(s, 4);\n  Result := r.X * 10 + s.X;", "= 15"},
  };
  for (const TCase& C : Cases)
    CallsCompiledExpectVarArgs(CallsCompiledVarDecls, C.Name, C.Main, C.Want, C.NoTokenRead);
}

TEST(CallsCompiled, ElementsAndFieldsForVarParametersInsideExpressions) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;
    const char* Want;
  };
  const TCase Cases[] = {
      {"an element", "UA[1] := 1;\n  x := Inc2(UA[1]) * 10;\n  Result := x + UA[1];", "= 33"},
      {"a field beside an element", "k := 2;\n  UA[2] := 5;\n  RR.X := 1;\n  x := UA[k] + Inc2(RR.X);\n"
       "  Result := x * 10 + RR.X;", "= 83"},
      {"the same element twice", "UA[0] := 0;\n  Result := Inc2(UA[0]) * 10 + Inc2(UA[0]);", "= 24"},
      {"a field of a local record's array element",
       "a[1].X := 4;\n  x := Inc2(a[1].X) + Twice(a[1].X);\n  Result := x * 100 + a[1].X;", "= 1806"},
      {"an element given in a condition",
       "UA[3] := 0;\n  Result := 0;\n  while Inc2(UA[3]) < 7 do Result := Result + 1;", "= 3"},
  };
  for (const TCase& C : Cases) CallsCompiledExpectVarArgs(CallsCompiledVarDecls, C.Name, C.Main, C.Want, true);
}
