// Element assignments whose indexes call routines: a[f(i)] := e,
// a[(Pos(s, t)) mod 5] := e and a[i, f(j)] := e. The compiled body must do
// what reading the statement token by token does (the indexes first, each
// call where it stands, then the right side, then the store, which checks
// the index against the array as it stands then), with the same value,
// error, position and host hooks, and read no statement token by token once
// compiled.
#include "TestBindings.h"

#include <cstring>

using namespace kxtest;

namespace {

// Reads every body token by token: the reference run (see TTokenRead).
class TElemIndexTokenProgram : public TTokenRead {};

// Each level adds hooks to the one before: eiStatements hears statements, eiAll hears statements
// as well as the reads and writes of names.
enum TElemIndexListen { eiNothing, eiStatements, eiAll };

// Runs Source once in P and returns the outcome as one string, with each hook call added to Lines
// in the order it came. The hooks hold Lines and E by reference and stay installed after the
// return, so P may run again only through another call here or while that Lines still lives.
String ElemIndexRun(TKxInterpreterProgram& P, const String& Source, TElemIndexListen Listen,
                    std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // P is reused from run to run, so the hooks of the last call, which point at that call's Lines,
  // are dropped before new ones are chosen.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (Listen != eiNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  if (Listen == eiAll) {
    // The value and the bool are left unnamed and untouched, so this hook records the read without
    // answering it. Args.Count and the two flags go into the line so that a compiled call that
    // passes its arguments differently shows up as a difference.
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") +
                          (Args.ResultUsed ? " used" : "") + "@" + IntToStr(E.PosBeg()));
        }));
    P.SetOnSetValue(TKxInterpreterSetValue(
        [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
        }));
  }
  P.SetSource(Source);
  String Out;
  try {
    P.Run();
    Out = "= " + VarToStr(P.Value());
  } catch (EKxInterpreterError& X) {
    // An interpreter error gives its code first, so a case can expect just "error 171" and leave
    // the position and line to the comparison of the two runs.
    Out = Format("error %d at %d line %d: %s", {X.ErrCode, X.ErrPos, X.ErrLine, X.Message()});
  } catch (Exception& X) {
    // Other exceptions start with their class name, and the position comes from LastError, since
    // the exception itself is asked for nothing but its class and message.
    Out = String(X.ClassName()) + ": " + X.Message() + " at " + IntToStr(P.LastError()->ErrPos);
  }
  // Where the token cursor stopped is part of the outcome, so a compiled run must leave the stream
  // where the reading run left it, after errors too.
  return Out + " stream@" + IntToStr(E.GetCurPos());
}

// Each routine leaves a trace that tells when it ran. Note appends a digit to Log, so Note(1)
// followed by Note(2) turns 0 into 12 and the opposite order gives 21. SetUA, SetK, Cut and Grow
// change what the rest of the assignment reads or stores into, and Boom leaves by an exception.
// Cases that read Log set it to 0 first.
const char* const ElemIndexDecls =
    "unit E;\n"
    "var\n  UA: array [0..4] of Integer;\n  UD: array of Integer;\n"
    "  U2: array [0..2, 0..2] of Integer;\n  K, Log: Integer;\n  US: string;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Log := Log * 10 + n;\n  Result := n;\nend;\n"
    "function SetUA(k, v: Integer): Integer;\nbegin\n  UA[k] := v;\n  Result := k;\nend;\n"
    "function SetK(v: Integer): Integer;\nbegin\n  K := v;\n  Result := v;\nend;\n"
    "function Cut(n: Integer): Integer;\nbegin\n  SetLength(UD, 1);\n  Result := n;\nend;\n"
    "function Grow(n: Integer): Integer;\nbegin\n  SetLength(UD, 3000);\n  UD[0] := 9;\n  Result := n;\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  raise Exception.Create('boom');\nend;\n"
    "function Text(n: Integer): string;\nbegin\n  Result := 'abc';\nend;\n"
    "procedure Nop(n: Integer);\nbegin\n  Log := n;\nend;\n";

}  // namespace

TEST(ElementIndexCalls, CompiledAgreesWithReadingTheTokens) {
  RegisterTestBindings();
  struct TCase {
    const char* Name;
    const char* Main;  // main, up to its end
    // The start of the expected outcome: the stream position follows it, and for errors the
    // message does as well.
    const char* Result;
    bool Compiled;  // whether the second run reads no statement the token way
  };
  // The results are built so that a wrong order or a wrong element changes the digits. In the
  // first case the indexes for i = 1 to 4 are 1, 4, 4 and 1, so a[1] ends as 4 and a[4] as 3, and
  // reading 0 4 0 0 3 as a number gives 4003. In the third, Log is 12 and UA[1] is 2 + 1, giving
  // 1203. In the Cut case Log is 5 and the length 1, giving 51: the right side ran before the
  // store was refused.
  const TCase Cases[] = {
      {"a local static array indexed by a call",
       "function main: Integer;\nvar a: array [0..4] of Integer; i, t: Integer;\nbegin\n"
       "  for i := 1 to 4 do a[Sq(i) mod 5] := i;\n  t := 0;\n"
       "  for i := 0 to 4 do t := t * 10 + a[i];\n  Result := t;\nend;",
       "= 4003", true},
      {"a unit-level array indexed by a grouped built-in call",
       "function main: Integer;\nvar s, t: string; i: Integer;\nbegin\n  s := 'xxabc';\n  t := 'b';\n"
       "  UA[(Pos(t, s)) mod 5] := 7;\n  UA[Pos('c', s) - 3] := Sq(3) + 1;\n"
       "  Result := UA[4] * 100 + UA[2];\nend;",
       "= 710", true},
      {"the index's call runs before the right side's",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[Note(1)] := Note(2) + 1;\n"
       "  Result := Log * 100 + UA[1];\nend;",
       "= 1203", true},
      {"a local dynamic array indexed by a call with a call in its arguments",
       "function main: Integer;\nvar d: array of Integer; i: Integer;\nbegin\n  SetLength(d, 10);\n"
       "  for i := 1 to 3 do d[Sq(Note(i))] := Sq(i) + i;\n  Result := d[1] * 10000 + d[4] * 100 + d[9];\nend;",
       "= 20612", true},
      {"the index's call changes the element the right side reads",
       "function main: Integer;\nvar t: Integer;\nbegin\n  UA[2] := 1;\n  t := 5;\n"
       "  UA[SetUA(2, 7)] := t + Sq(UA[2]);\n  Result := UA[2];\nend;",
       "= 54", true},
      {"the index's call changes the unit-level variable the right side reads",
       "function main: Integer;\nbegin\n  K := 0;\n  UA[SetK(3)] := K * 10 + Sq(K);\n  Result := UA[3];\nend;",
       "= 39", true},
      {"a dynamic array the index's call moves",
       "function main: Integer;\nbegin\n  SetLength(UD, 1);\n  UD[Grow(2999)] := 4;\n"
       "  Result := UD[2999] * 10000 + Length(UD) + UD[0];\nend;",
       "= 43009", true},
      {"a dynamic array the index's call shrinks: refused at the store",
       "function main: Integer;\nbegin\n  SetLength(UD, 4);\n  Log := 0;\n  try\n"
       "    UD[Cut(3)] := Note(5);\n  except\n    Result := Log * 10 + Length(UD);\n  end;\nend;",
       "= 51", true},
      {"a dynamic array the index's call shrinks, uncaught",
       "function main: Integer;\nbegin\n  SetLength(UD, 4);\n  UD[Cut(3)] := 5;\n  Result := 0;\nend;",
       "error 171", true},
      {"a static index out of range: the right side still runs",
       "function main: Integer;\nvar a: array [0..2] of Integer;\nbegin\n  Log := 0;\n  try\n"
       "    a[Sq(2)] := Note(4);\n  except\n    Result := Log;\n  end;\nend;",
       "= 4", true},
      {"a static index out of range, uncaught",
       "function main: Integer;\nbegin\n  UA[Sq(3) - 4] := 1;\n  UA[Sq(3)] := 1;\n  Result := 0;\nend;",
       "error 171", true},
      {"the index's call raises: the right side does not run",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 6;\n  try\n"
       "    UA[Boom(1)] := Note(1);\n  except\n    Result := Log * 10 + UA[1];\n  end;\nend;",
       "= 6", true},
      {"the right side raises after the index's call: the element keeps its value",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[1] := 6;\n  try\n"
       "    UA[Note(1)] := Note(2) + Boom(0);\n  except\n    Result := Log * 10 + UA[1];\n  end;\nend;",
       "= 126", true},
      {"a string index",
       "function main: Integer;\nbegin\n  UA[Text(0)] := 1;\n  Result := 0;\nend;",
       "EVariantTypeCastError", true},
      {"a procedure for the index: its empty value is taken",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[(Nop(1))] := Note(2);\n  Result := Log;\nend;",
       "= 12", true},
      {"a routine no name answers in the index, after an earlier call",
       "function main: Integer;\nbegin\n  Log := 0;\n  UA[Note(1) + Nowhere(2)] := Note(3);\n  Result := Log;\nend;",
       "error", false},
      {"a unit-level 2-d array, a call in either index",
       "function main: Integer;\nvar i, t: Integer;\nbegin\n  for i := 0 to 2 do U2[Sq(i) mod 3, i] := i + 1;\n"
       "  U2[2, Sq(1) + 1] := Note(7);\n  t := 0;\n"
       "  for i := 0 to 2 do t := t * 100 + U2[(i * i) mod 3, i] * 10 + U2[2, 2];\n  Result := t;\nend;",
       "= 172737", true},
      {"a local 2-d array, the second index out of range",
       "function main: Integer;\nvar m: array [0..2, 0..1] of Integer; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do m[i, Sq(i)] := Sq(i + 1);\n  Result := m[0, 0] * 10 + m[1, 1];\n"
       "  m[1, Sq(2)] := 3;\nend;",
       "error 171", true},
      {"a character of a local and a unit-level string",
       "function main: string;\nvar s: string;\nbegin\n  s := 'abcd';\n  US := 'wxyz';\n"
       "  s[Sq(2) - 2] := 'Q';\n  US[Sq(1)] := Text(0);\n  Result := s + US;\nend;",
       "= aQcdaxyz", true},
  };
  for (const TCase& C : Cases) {
    const String Source = String(ElemIndexDecls) + C.Main + "\nend.";
    // Both programs are new for each listening level and kept for two runs, so the second run also
    // covers a program that has already run this source.
    for (TElemIndexListen Listen : {eiNothing, eiStatements, eiAll}) {
      TKxInterpreterProgram Compiled(nullptr);
      TElemIndexTokenProgram Read;
      for (int Run = 1; Run <= 2; ++Run) {
        std::vector<String> A, B;
        const String Got = ElemIndexRun(Compiled, Source, Listen, A);
        const String Want = ElemIndexRun(Read, Source, Listen, B);
        EXPECT_EQ(Got, Want) << C.Name << ", listening " << Listen << ", run " << Run;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Run;
        // The reading run is held to the written result too; without this, two runs that were
        // wrong in the same way would pass.
        EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
      }
    }
    if (!C.Compiled) continue;
    TKxInterpreterProgram P(nullptr);
    P.SetSource(Source);
    // A first run to get the bodies compiled. Some cases end in an uncaught error by design, so
    // exceptions are dropped here; the outcomes were compared above.
    try {
      P.Run();
    } catch (Exception&) {
    }
    // The counter also holds what earlier runs read, those of Read among them, so only its growth
    // over the second run counts. The source is not set again between the two runs.
    const std::uint64_t Before = KxTokenReadStatements();
    try {
      P.Run();
    } catch (Exception&) {
    }
    // No growth means that every statement of the second run ran compiled; on failure the message
    // lists the kinds of statement that were read.
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}
