// Raises, finally parts, handlers and the flags that leave them, driven the
// way scripts write them: compiled bodies give the value, the error, the
// last-error record, the statement trace and the names asked of the host
// that the token reader gives, on a first run and on a second one.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "FormHelpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
#include "MemberSites.h"
#include "TestBindings.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kxtest;

namespace {

// Host routines: a platform access violation, a plain C++ exception, and a
// conversion error, each with the argument as message.
void RdAccessFail(Variant&, TKxInterpreterArgs& Args) { throw EAccessViolation(Args.Values[0].AsString()); }
// std::runtime_error copies the text it is given, so the pointer from the temporary String need
// not outlive the throw. The tests expect script handlers to let this exception pass, and RdRun
// catches it as a std::exception and reports it with a "std: " prefix.
void RdStdFail(Variant&, TKxInterpreterArgs& Args) {
  throw std::runtime_error(Args.Values[0].AsString().c_str());
}
void RdConvFail(Variant&, TKxInterpreterArgs& Args) { throw EConvertError(Args.Values[0].AsString()); }

// Every test here that uses the RdHost routines must come through this before a script names them.
// The static local runs its lambda on the first call alone, so later calls don't add the three
// routines again. RegisterTestBindings stands outside that guard and is called every time.
void RdRegister() {
  RegisterTestBindings();
  static bool Done = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddFunction("RdHost", "RdAccessFail", RdAccessFail, 1, {varString}, 0);
    A->AddFunction("RdHost", "RdStdFail", RdStdFail, 1, {varString}, 0);
    A->AddFunction("RdHost", "RdConvFail", RdConvFail, 1, {varString}, 0);
    return true;
  }();
  (void)Done;
}

// The lines of the token-reading tally (name, space, count) whose counts
// grew since Was.
String RdKindsGrown(const String& Was) {
  // Cuts the tally into pairs of name and count, one per line. The cut is at the last space of a
  // line, so a name may hold spaces itself: "on clause 12" gives the name "on clause" and the
  // count 12.
  auto Split = [](const String& All) {
    std::vector<std::pair<String, long>> L;
    size_t At = 0;
    while (At < All.size()) {
      size_t End = All.find('\n', At);
      // A last line without a newline ends at the end of the text. Setting At to End + 1 then puts
      // it past the size, which ends the loop.
      if (End == String::npos) End = All.size();
      const String Line = All.substr(At, End - At);
      const size_t Sp = Line.rfind(' ');
      // Lines without a space, the empty one among them, are skipped. What follows the last space
      // must be a number, since std::stol throws on other text.
      if (Sp != String::npos) L.emplace_back(Line.substr(0, Sp), std::stol(Line.substr(Sp + 1)));
      At = End + 1;
    }
    return L;
  };
  const auto Old = Split(Was);
  String Out;
  // The tally is read afresh here and held against the earlier snapshot. A name that the snapshot
  // lacks keeps Had at 0, so its whole count is listed: a new "raise 3" appears as "raise +3".
  for (const auto& [Name, N] : Split(KxTokenReadKinds())) {
    long Had = 0;
    for (const auto& [OldName, M] : Old)
      if (OldName == Name) Had = M;
    if (N != Had) Out += Name + " +" + std::to_string(N - Had) + "\n";
  }
  return Out;
}

// How much the host listens in on a run. The modes build on each other: rdStatements records each
// statement hook call, and rdNames does that and also records the names asked of the host. Each
// mode is a run of its own because hooks could change what the interpreter does, and the outcome
// must not depend on them.
enum TRdListen { rdNothing, rdStatements, rdNames };

// The outcome, the whole last-error record and where the stream stands;
// Lines gets the statement trace and the names asked of the host.
String RdRun(TKxInterpreterProgram& P, const String& Source, TRdListen Listen, std::vector<String>& Lines) {
  // PosBeg and GetCurPos are reached through the expression class. The hooks below hold E and
  // Lines by reference, so they are valid for this call only.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // Both hooks are emptied first, because the same program may be run again in another mode and
  // must not keep listeners from before.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  // The test is for anything but rdNothing, so rdNames records statements as well and both kinds
  // of entry land in Lines in the order they happened.
  if (Listen != rdNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // The listener notes the name, the argument count and the position but leaves the value and the
  // bool flag alone. It therefore answers no name itself, and the script's result stays that of a
  // run without it.
  if (Listen == rdNames)
    P.SetOnGetValue(
        TKxInterpreterGetValue([&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
  // The source is set after the hooks, so they are in place before anything of the script runs.
  P.SetSource(Source);
  String Out;
  // An exception that PlacedOutcomeOf lets through as a std::exception becomes part of the outcome
  // text. Without this catch the plain C++ cases would end the test, and the last-error record
  // after such an exception could not be compared.
  try {
    Out = PlacedOutcomeOf(P);
  } catch (std::exception& X) {
    Out = String("std: ") + X.what();
  }
  // The listeners refer to locals and to the caller's Lines. They must be gone before this
  // function returns, as the program lives on and may run again.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  const EKxInterpreterError* L = P.LastError();
  // Everything goes into one string, so a single comparison covers the outcome, code, position,
  // line, unit, names, both message forms, the added-position flag and the stream position. The
  // outcome comes first, which lets tests look at the beginning alone, as in "= df31 |".
  return Out + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " line " +
         IntToStr(L->ErrLine) + " unit " + L->ErrUnitName + " [" + L->ErrName + "/" + L->ErrName2 + "] " +
         L->ErrMessage + " / " + L->Message() + (L->FPosAdded ? " +pos" : "") + " | stream@" +
         IntToStr(E.GetCurPos());
}

// Fail raises EAbort; Deep1 to Deep3 nest a finally part, an except part
// for another class and a finally part over Fail; Again re-raises from a
// routine; FinRaise raises anew in a finally part while EAbort travels;
// ExitFin and BreakFin leave a finally part by exit and break while EAbort
// travels; HandleInFin handles another exception in its finally part;
// Check raises for n > 1; Num logs 'n'. Kept and None are unit-level
// exception variables (None never assigned).
const char* const RdDecls =
    "unit R;\nvar Log: String;\n  Kept, None: Exception;\n"
    "procedure Fail(s: String);\nbegin\n  Log := Log + 'f';\n  raise EAbort.Create(s);\nend;\n"
    "procedure Deep3(s: String);\nbegin\n  try Fail(s); finally Log := Log + '3'; end;\n  Log := Log + "
    "'no3';\nend;\n"
    "procedure Deep2(s: String);\nbegin\n"
    "  try Deep3(s); except on E: EConvertError do Log := Log + 'wrong'; end;\n  Log := Log + 'no2';\nend;\n"
    "procedure Deep1(s: String);\nbegin\n  try Deep2(s); finally Log := Log + '1'; end;\n  Log := Log + "
    "'no1';\nend;\n"
    "procedure Again;\nbegin\n  Log := Log + 'g';\n  raise;\nend;\n"
    "procedure FinRaise;\nbegin\n  try Fail('a'); finally raise EConvertError.Create('b'); end;\nend;\n"
    "procedure ExitFin;\nbegin\n  try Fail('e'); finally Log := Log + 'x'; exit; end;\n  Log := Log + "
    "'no';\nend;\n"
    "procedure BreakFin;\nvar k: Integer;\nbegin\n  for k := 1 to 3 do try Fail('b'); finally Log := Log + "
    "'k'; break; end;\n  Log := Log + 'no';\nend;\n"
    "procedure HandleInFin;\nbegin\n  try Fail('t'); finally try StrToInt('q'); except Log := Log + 'e'; "
    "end; end;\nend;\n"
    "function Check(n: Integer): Boolean;\nbegin\n  if n > 1 then Fail('c' + IntToStr(n));\n  Result := n = "
    "1;\nend;\n"
    "function Num(n: Integer): Integer;\nbegin\n  Log := Log + 'n';\n  Result := n;\nend;\n"
    "function main: String;\nvar i, j: Integer; s: String; X: Exception;\nbegin\n  Log := '';\n";

// One script and what is expected of it. Main holds the statements that complete the main function
// RdDecls leaves open. Result is written in the form of the outcome: "= value" for a returned
// value, "Class: message" for an escaping exception, "error n" for an interpreter error. It leaves
// out the last-error record that RdRun appends.
struct TRdCase {
  const char *Name, *Main, *Result;
};

// Completes each case into a full unit and has it compared in all three listening modes. RdDecls
// stops inside main, right after the log is emptied, so a case must bring balanced statements and
// the two closing "end" lines are added here.
void RdCheck(std::initializer_list<TRdCase> Cases) {
  RdRegister();
  for (const TRdCase& C : Cases) {
    const String Source = String(RdDecls) + C.Main + "\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TRdListen>(C.Name, Source, {rdNothing, rdStatements, rdNames}, C.Result,
                                               false, RdRun);
  }
}

// Follows a raise through called routines and checks what a bare raise refers to. That depends on
// the handler running at the time, not on where the statement is written: Again may re-raise when
// a handler calls it, but gives error 4 when called from plain code. A finally part is not a
// handler, so a bare raise there is error 4 even while an exception travels.
TEST(ReviewRaiseDrive, NestedAcrossRoutinesAndReraise) {
  // In the first case Fail logs "f", the finally part of Deep3 logs "3", Deep2 has no clause for
  // EAbort, and the finally part of Deep1 logs "1"; none of the "no" texts is reached, hence "deep
  // f31". ExitFin gives "efx.": message "e", log "fx", and the dot added after the handler, so
  // exit did not swallow the raise. "kkk" is X caught twice and then read once more, still alive
  // after both raises.
  RdCheck({
      {"three routines deep, finally, except for another class, finally",
       "  try Deep1('deep'); except on E: EAbort do Result := E.Message + ' ' + Log; end;", "= deep f31"},
      {"three routines deep, escaping", "  Deep1('out');", "EAbort: out"},
      {"raise alone in main", "  Log := 'a';\n  raise;", "error 4"},
      {"raise alone in a finally part while a raise travels", "  try Fail('x'); finally raise; end;",
       "error 4"},
      {"raise alone in a try part inside a handler",
       "  try Fail('x'); except try raise; finally Log := Log + 'i'; end; end;", "EAbort: x"},
      {"raise alone in a routine a handler calls",
       "  try\n    try Fail('x'); except Again; end;\n  except on E: EAbort do Result := E.Message + Log; "
       "end;",
       "= xfg"},
      {"raise alone in a routine a handler calls, escaping", "  try Fail('x'); except Again; end;",
       "EAbort: x"},
      {"raise alone in a routine no handler runs", "  Again;", "error 4"},
      {"a raise in a finally part in a routine replaces the one on its way",
       "  try FinRaise; except on E: EAbort do Result := 'abort'; on E: EConvertError do Result := "
       "E.Message; end;",
       "= b"},
      {"exit in a finally part while a raise travels",
       "  try ExitFin; except on E: EAbort do Result := E.Message + Log; end;\n  Result := Result + '.';",
       "= efx."},
      {"raise of the local named twice: one copy each time",
       "  X := Exception.Create('k');\n"
       "  for i := 1 to 2 do try raise X; except on E: Exception do Result := Result + E.Message; end;\n"
       "  Result := Result + X.Message;\n  X.Free;",
       "= kkk"},
      {"raise of the handler's variable after the handler took another",
       "  try\n    try Fail('one');\n    except on E: EAbort do\n      try Fail('two'); except on F: EAbort "
       "do raise E; end;\n    end;\n"
       "  except on E: Exception do Result := E.Message; end;",
       "= one"},
  });
}

// Checks that break, continue and exit leave except parts, on clauses and finally parts for the
// right loop or routine, and that the loop variable keeps its value afterwards. Three cases leave
// a finally part by a flag while a raise travels; they expect just "= ", which names no value, so
// the comparison between the two ways of running carries the weight there.
TEST(ReviewRaiseDrive, FlagsInFinallyAndExceptPartsInLoops) {
  // "fff3" is three failures with "n" skipped each time, then i still at 3. "12f 3" logs rounds 1
  // and 2, fails in round 3 and breaks there. With the else part of the on clause, round 1 logs
  // one "f" and round 2 another before break, which gives "ff2". In "bf" the new exception's
  // message comes first, and the log shows that the statement after the inner try was not reached.
  RdCheck({
      {"continue in an except part",
       "  for i := 1 to 3 do begin\n    try Fail('x'); except continue; end;\n    Log := Log + 'n';\n  end;\n"
       "  Result := Log + IntToStr(i);",
       "= fff3"},
      {"break in an except part",
       "  for i := 1 to 5 do\n    try if i = 3 then Fail('x'); Log := Log + IntToStr(i); except break; end;\n"
       "  Result := Log + ' ' + IntToStr(i);",
       "= 12f 3"},
      {"break in an on clause of a while loop",
       "  i := 0;\n  while True do begin\n    i := i + 1;\n"
       "    try if i > 2 then Fail('x'); except on E: EAbort do break; end;\n  end;\n  Result := Log + "
       "IntToStr(i);",
       "= f3"},
      {"break in an on clause's else part",
       "  for i := 1 to 4 do\n    try Fail('x'); except on E: EConvertError do Log := Log + 'c'; else if i = "
       "2 then break; end;\n"
       "  Result := Log + IntToStr(i);",
       "= ff2"},
      {"continue in an on clause in a repeat loop",
       "  i := 0;\n  repeat\n    i := i + 1;\n"
       "    begin try Fail('x'); except on E: EAbort do continue; end; Log := Log + 'n'; end;\n"
       "  until i >= 3;\n  Result := Log;",
       "= fff"},
      {"exit in an except part", "  try Fail('x'); except Result := 'h'; exit; end;\n  Result := 'never';",
       "= h"},
      {"exit in an on clause",
       "  try Fail('x'); except on E: EAbort do begin Result := E.Message; exit; end; end;\n  Result := "
       "'never';",
       "= x"},
      {"exit in a finally part after a raise, the raise goes on",
       "  try\n    try Fail('x'); finally Result := 'f'; exit; end;\n    Result := 'never';\n"
       "  except Result := Result + 'h'; end;\n  Result := Result + 'z';",
       "= "},
      {"continue in a finally part after a raise inside a loop",
       "  try\n    for i := 1 to 3 do try Fail('x'); finally Log := Log + IntToStr(i); continue; end;\n"
       "  except Log := Log + 'h'; end;\n  Result := Log;",
       "= "},
      {"break in a finally part, a handler in the loop",
       "  for i := 1 to 3 do\n    try\n      try Fail('x'); finally Log := Log + IntToStr(i); if i = 2 then "
       "break; end;\n"
       "    except Log := Log + 'h'; end;\n  Result := Log + ' ' + IntToStr(i);",
       "= "},
      {"exit in an except part inside a finally part's try",
       "  try\n    Result := 'a';\n  finally\n    try Fail('x'); except Result := Result + 'h'; exit; end;\n"
       "    Result := 'never';\n  end;\n  Result := 'never';",
       "= ah"},
      {"break out of a try part whose except part never runs",
       "  for i := 1 to 3 do\n    try if i = 2 then break; Log := Log + IntToStr(i); except Log := 'never'; "
       "end;\n"
       "  Result := Log + IntToStr(i);",
       "= 12"},
      {"a raise in an except part inside a try part",
       "  try\n    try Fail('a'); except raise EConvertError.Create('b'); end;\n    Log := 'never';\n"
       "  except on E: EConvertError do Result := E.Message + Log; end;",
       "= bf"},
      {"a raise in an except part inside a try part, escaping",
       "  try\n    try Fail('a'); except on E: EAbort do raise EConvertError.Create('b' + E.Message); end;\n"
       "    Log := 'never';\n  finally Log := Log + 'o'; end;",
       "EConvertError: ba"},
  });
}

// Exceptions thrown by C++ host routines must behave like those raised in the script as long as
// they are VCL exceptions: finally parts run, and on clauses match by class and see ClassName and
// Message. A std::runtime_error is different. Even a bare except part does not take it, so its
// case ends in "std: std" and not in "= caught".
TEST(ReviewRaiseDrive, HostExceptionsThroughTryParts) {
  // In the first case the inner finally part logs "f" before the outer clause reads the log, which
  // gives "EConvertError cv f". In the StrToInt case the conversion error raised in the finally
  // part takes the place of the EAbort on its way, so the EConvertError clause is the one that
  // matches.
  RdCheck({
      {"a conversion error through a finally part to an on clause",
       "  try\n    try RdConvFail('cv'); finally Log := Log + 'f'; end;\n"
       "  except on E: EConvertError do Result := E.ClassName + ' ' + E.Message + ' ' + Log; end;",
       "= EConvertError cv f"},
      {"an access violation through nested finally parts, escaping",
       "  try try RdAccessFail('av'); finally Log := 'i'; end; finally Log := Log + 'o'; end;",
       "EAccessViolation: av"},
      {"an access violation to an on clause of its class",
       "  try RdAccessFail('av'); except on E: EAbort do Result := 'abort'; on E: EAccessViolation do Result "
       ":= E.Message; end;",
       "= av"},
      {"StrToInt's error in a routine's finally part",
       "  try try Fail('x'); finally i := StrToInt('q'); end; except on E: EConvertError do Result := "
       "'conv'; end;",
       "= conv"},
      {"a plain C++ exception passes by the handlers",
       "  try RdStdFail('std'); except Result := 'caught'; end;", "std: std"},
      {"a plain C++ exception passes by finally parts",
       "  try try RdStdFail('std'); finally Log := 'f'; end; finally Log := Log + 'o'; end;", "std: std"},
  });
}

// Puts raises into places where compiled code has to unwind something first: case branches,
// endless loops, loop conditions, call arguments and for bounds. The division cases call Num
// before the failing division, so the log tells whether the call was made before the error arose.
TEST(ReviewRaiseDrive, StatementShapesAroundRaises) {
  // "atwoc" is "a" from round 1, the caught message "two" from round 2 and "c" from the else of
  // round 3. Check(i + 1) is first called with 2, which is above 1, so Fail gives "c2" in the
  // first round of the repeat. In the while case i starts at 3, so the condition itself fails with
  // "c3" before the body runs once. In the bare raise before else, the log already holds "f", so
  // the second branch is taken.
  RdCheck({
      {"a handler inside a finally part while a raise travels, escaping", "  HandleInFin;", "EAbort: t"},
      {"a handler inside a finally part while a raise travels, caught",
       "  try HandleInFin; except on E: EAbort do Result := E.Message + Log; end;", "= tfe"},
      {"break in a routine's finally part while a raise leaves it",
       "  for j := 1 to 3 do begin\n    try BreakFin; except Log := Log + 'h'; end;\n    Log := Log + "
       "IntToStr(j);\n  end;\n"
       "  Result := Log;",
       ""},
      {"a freed local raised",
       "  X := Exception.Create('k');\n  X.Free;\n  try raise X; finally Log := 'f'; end;", ""},
      {"a raise in a case in a try part",
       "  for i := 1 to 3 do\n    try case i of 1: Log := Log + 'a'; 2: raise EAbort.Create('two'); else Log "
       ":= Log + 'c'; end;\n"
       "    except on E: EAbort do Log := Log + E.Message; end;\n  Result := Log;",
       "= atwoc"},
      {"a raise ends endless loops in a try part",
       "  i := 0;\n  try repeat i := i + 1; if i = 3 then raise EAbort.Create('r'); until False;\n"
       "  except on E: EAbort do Result := E.Message + IntToStr(i); end;\n"
       "  try while True do begin i := i + 1; if i = 5 then raise EAbort.Create('w'); end;\n"
       "  except on E: EAbort do Result := Result + E.Message + IntToStr(i); end;\n"
       "  try for i := 1 to 10 do case i of 4: begin Log := Log + 'c'; raise EAbort.Create('f'); end; end;\n"
       "  finally Result := Result + Log + IntToStr(i); end;",
       "EAbort: f"},
      {"a raise in a condition's function in a repeat in a try part",
       "  i := 0;\n  try repeat i := i + 1; until Check(i + 1); except on E: EAbort do Result := E.Message; "
       "end;",
       "= c2"},
      {"a raise in a while condition's function",
       "  i := 3;\n  try while Check(i) do i := i - 1; finally Log := Log + 'w'; end;", "EAbort: c3"},
      {"raise alone before else in a handler",
       "  try Fail('x'); except if Log = '' then Log := 'no' else if True then raise else Log := 'no'; end;",
       "EAbort: x"},
      {"raise of a parenthesised object", "  try raise (Exception.Create('p')); except Result := 'h'; end;",
       ""},
      {"raise of a parenthesised object, no try", "  raise (Exception.Create('p'));", ""},
      {"raise of a number", "  try raise 5; except Result := 'h'; end;", ""},
      {"raise of a number, no try", "  raise 5;", ""},
      {"raise of a member", "  try Fail('m'); except on E: EAbort do raise E.Message; end;", "error 106"},
      {"an on clause naming nothing", "  try Fail('x'); except on E: Nothing do Result := 'n'; end;",
       "error 104"},
      {"an on clause naming no class", "  try Fail('x'); except on E: IntToStr do Result := 'n'; end;", ""},
      {"CreateFmt is not implemented",
       "  try raise Exception.CreateFmt('a %d', [1]); finally Log := 'f'; end;", "error 2"},
      {"a division by zero after a call in an assignment",
       "  i := 0;\n  try j := Num(5) + 1 div i; except on E: Exception do Result := E.ClassName + Log; end;",
       ""},
      {"a division by zero after a call in a call's arguments",
       "  i := 0;\n  try s := IntToStr(Num(1)) + IntToStr(Num(7) div i); except Result := Log; end;", ""},
      {"a division by zero in a condition after a call",
       "  i := 0;\n  try if Num(2) div i > 0 then Log := 'no'; finally Result := Log; end;", ""},
      {"a division by zero in a for bound after a call",
       "  i := 0;\n  try for j := Num(1) to Num(4) div i do Log := Log + '.'; except Result := Log; end;",
       ""},
      {"ExceptObject's member in a handler after calls",
       "  try Fail('x'); except Result := IntToStr(Num(1)) + ExceptObject.ClassName + Log; end;", ""},
      {"raise in a loop of routines, the last error each time",
       "  for i := 1 to 3 do try Deep1(IntToStr(i)); except on E: EAbort do Result := Result + E.Message; "
       "end;\n"
       "  Deep3('end');",
       "EAbort: end"},
  });
}

// Runs each case both ways (ExpectBothWaysAgree), then twice more in one
// compiled program: the second of those reads no statement token by token.
void RdCheckCompiled(std::initializer_list<TRdCase> Cases) {
  // Registration has to come before the first run here too, as the scripts of both checks may name
  // the host routines.
  RdRegister();
  for (const TRdCase& C : Cases) {
    const String Source = String(RdDecls) + C.Main + "\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TRdListen>(C.Name, Source, {rdNothing, rdStatements, rdNames}, C.Result,
                                               false, RdRun);
    // A program of its own for the two extra runs, apart from those used in the comparison above,
    // so its first run starts with nothing compiled.
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    // The first run is a warm-up: statements read token by token here are not counted, because
    // both snapshots are taken after it.
    RdRun(P, Source, rdNothing, Lines);
    // The counters are free functions and not members of P, so no other program may run between
    // these snapshots and the check below.
    const String Kinds = KxTokenReadKinds();
    const std::uint64_t Before = KxTokenReadStatements();
    RdRun(P, Source, rdNothing, Lines);
    // The difference must be zero, whatever the counter stood at before. On failure the message
    // lists which kinds of statement were still read by token, which points to the construct that
    // was not compiled.
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << RdKindsGrown(Kinds);
  }
}

// A unit-level variable raised is read where it stands, as a local is,
// also after an 'on' clause with a variable ran (its grown frame left the
// unit-level slots unbound); new objects raised in handlers are made
// compiled.
TEST(ReviewRaiseDrive, RaiseObjectsReadCompiled) {
  // "uuu" is the message caught in both rounds and then read through X, so raising Kept neither
  // frees nor changes the object it shares with X. A variable without an object and one holding a
  // string both end in error 106, the code a nil local gives as well. The loops run twice so that
  // a second pass through the same raise is covered within a single run.
  RdCheckCompiled({
      {"a unit-level variable caught by an on clause, the variable keeps the object",
       "  X := EAbort.Create('u');\n  Kept := X;\n"
       "  for i := 1 to 2 do try raise Kept; except on E: EAbort do Result := Result + E.Message; end;\n"
       "  Result := Result + X.Message;\n  X.Free;",
       "= uuu"},
      {"a unit-level variable escaping through a finally part",
       "  X := EConvertError.Create('v');\n  Kept := X;\n  try raise Kept; finally Log := 'f'; end;",
       "EConvertError: v"},
      {"a unit-level variable holding no object", "  try raise None; finally Log := 'f'; end;", "error 106"},
      {"a unit-level variable holding a string", "  i := 3;\n  Log := 'x';\n  raise Log;", "error 106"},
      {"a new exception in an on clause without a variable",
       "  for i := 1 to 2 do\n    try\n      try Fail('a'); except on EAbort do raise "
       "EConvertError.Create('w'); end;\n"
       "    except on E: EConvertError do Result := Result + E.Message; end;",
       "= ww"},
      {"a new exception in an except part",
       "  for i := 1 to 2 do\n    try\n      try Fail('a'); except raise EConvertError.Create('w'); end;\n"
       "    except on E: EConvertError do Result := Result + E.Message; end;",
       "= ww"},
  });
}

// A constructor call in an 'on' clause with a variable is made compiled:
// the variables of the clauses standing are all that grew the frame. A
// clause variable named like the class means the variable, both ways.
TEST(ReviewRaiseDrive, NewExceptionInAClauseWithAVariableCompiled) {
  // "w1w2" shows that the constructor's argument is worked out anew in each round. In the nested
  // case E holds "a" and G holds "b"; both must still be readable while the new message is built,
  // so each round gives "ab".
  RdCheckCompiled({
      {"a new exception in an on clause with a variable",
       "  for i := 1 to 2 do\n    try\n      try Fail('a'); except on E: EAbort do raise "
       "EConvertError.Create('w' + IntToStr(i)); end;\n"
       "    except on E: EConvertError do Result := Result + E.Message; end;",
       "= w1w2"},
      {"a new exception in nested on clauses, two variables standing",
       "  for i := 1 to 2 do\n    try\n      try Fail('a'); except on E: EAbort do\n"
       "        try Fail('b'); except on G: EAbort do raise EConvertError.Create(E.Message + G.Message); end;\n"
       "      end;\n"
       "    except on E: EConvertError do Result := Result + E.Message; end;",
       "= abab"},
  });
  // Here the clause variable hides the class EConvertError, so Create is called through the
  // variable. The new object reports the class name Exception, not EConvertError. The case goes
  // through RdCheck, which asks that both ways agree but does not ask that no statement is read by
  // token.
  RdCheck({
      {"the clause variable named like the class",
       "  for i := 1 to 2 do\n    try\n      try Fail('a'); except on EConvertError: EAbort do raise "
       "EConvertError.Create('w' + IntToStr(i)); end;\n"
       "    except on E: Exception do Result := Result + E.ClassName + E.Message; end;",
       "= Exceptionw1Exceptionw2"},
  });
}

// What a program that met a plain C++ exception does next: it runs the next
// source as a fresh one would.
TEST(ReviewRaiseDrive, RunAfterAPlainCppException) {
  RdRegister();
  // The exception leaves from inside a for loop, a finally part and an empty except part at once.
  // Whatever the interpreter keeps for these three is therefore still open when the plain C++
  // exception breaks the run off.
  const String Bad =
      String(RdDecls) +
      "  for i := 1 to 2 do try try RdStdFail('std'); finally Log := 'f'; end; except end;\nend;\nend.";
  const String Good = String(RdDecls) +
                      "  try Deep1('d'); except on E: EAbort do Result := E.Message + Log; end;\nend;\nend.";
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  // One program takes both sources by turns. The second round also runs the bad source after a
  // good one, so leftovers in either direction would show.
  for (int Run = 0; Run < 2; ++Run) {
    RdRun(P, Bad, rdNothing, Lines);
    const String Got = RdRun(P, Good, rdNothing, Lines);
    // The eight characters take in the bar after the value, so the value must be exactly "df31":
    // the message "d", then "f31" from the nested routines. A longer log left from the run before
    // would fail.
    EXPECT_EQ(Got.substr(0, 8), "= df31 |") << Got;
  }
}

// Looks at who owns a raised object. A raise of X sends a copy, so the script may free X in the
// handler or in a finally part and the exception still arrives with its message "k". Raising nil
// gives error 106. That kind of error can itself be caught: the raised string arrives in the on
// clause as an EKxInterpreterError.
TEST(ReviewRaiseDrive, ObjectsRaisedAndFreed) {
  RdCheck({
      {"the handler frees the exception it holds",
       "  try raise EConvertError.Create('a'); except on E: EConvertError do begin Result := E.Message; "
       "E.Free; end; end;",
       ""},
      {"a local raised then freed in the handler: the copy travels",
       "  X := Exception.Create('k');\n  try raise X; except on E: Exception do begin Result := E.Message; "
       "X.Free; end; end;",
       "= k"},
      {"a local raised then freed in a finally part, escaping",
       "  X := Exception.Create('k');\n  try raise X; finally X.Free; end;", "Exception: k"},
      {"a nil local", "  X := nil;\n  try raise X; finally Log := 'f'; end;", "error 106"},
      {"a string raised in a try part",
       "  s := 'q';\n  try raise s; except on E: Exception do Result := E.ClassName; end;",
       "= EKxInterpreterError"},
      {"ExceptObject raised again",
       "  try\n    try Fail('eo'); except raise ExceptObject; end;\n"
       "  except on E: EAbort do Result := E.Message; end;",
       ""},
  });
}

// Two programs raising, handling and leaving finally parts on two threads
// at once, each with its own messages and last error.
TEST(ReviewRaiseDrive, TwoThreadsRaisingAtOnce) {
  // Registration is done before the threads start, so neither of them adds routines while the
  // other looks them up.
  RdRegister();
  // Builds a script whose every message carries the thread's own tag, with 200 rounds to make the
  // threads overlap. The last statement raises the tag with "!" and nothing catches it, so each
  // run ends in an error and leaves a last error to look at.
  auto Source = [](const char* Tag) {
    return String(RdDecls) + "  for i := 1 to 200 do begin\n" + "    try Deep1('" + Tag +
           "'); except on E: EAbort do if E.Message <> '" + Tag + "' then Result := 'mixed'; end;\n" +
           "    try X := Exception.Create('" + Tag +
           "'); raise X; except on E: Exception do begin s := E.Message; X.Free; end; end;\n" +
           "  end;\n  Result := Result + s;\n  Fail('" + Tag + "!');\nend;\nend.";
  };
  // Each thread writes the entry of its own index and no other, so the arrays need no lock. They
  // are read after both joins.
  String Got[2];
  TErrorResult Last[2];
  // The program lives and dies inside its thread. Its last error is therefore read here, while P
  // still exists, and just the message is handed out. Of the two runs, the second one's outcome is
  // kept.
  auto Work = [&](int K) {
    TKxInterpreterProgram P(nullptr);
    P.SetSource(Source(K ? "two" : "one"));
    for (int Run = 0; Run < 2; ++Run) Got[K] = PlacedOutcomeOf(P);
    Last[K].Message = P.LastError()->Message();
  };
  std::thread A(Work, 0), B(Work, 1);
  // Both threads refer to locals of this test through Work, so they must have ended before those
  // are read or go out of scope.
  A.join();
  B.join();
  // Thirteen characters cover "EAbort: one!" and the space after it, so a longer message in place
  // of the tag would not pass.
  EXPECT_EQ(Got[0].substr(0, 13), "EAbort: one! ") << Got[0];
  EXPECT_EQ(Got[1].substr(0, 13), "EAbort: two! ") << Got[1];
  EXPECT_NE(Last[0].Message.find("one!"), String::npos) << Last[0].Message;
  EXPECT_NE(Last[1].Message.find("two!"), String::npos) << Last[1].Message;
}

}  // namespace

namespace {
// The host replaces the program's source from a name asked in a handler.
String RdSwapRun(TKxInterpreterProgram& P, const String& Source, int, std::vector<String>&) {
  // The listener answers a single name, RdSwapSource, and calls SetSource on the program that is
  // running at that moment. It holds P by reference and is taken off again before the function
  // returns. The two unnamed parameters are not used.
  P.SetOnGetValue(
      TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        // For other names the flag Done is left as it is, so they are not answered here.
        if (!Cmp(Name, "RdSwapSource")) return;
        // The new text is a full unit, much shorter than the old one. Positions kept from the old
        // text can lie past its end, which makes a read through a stale position show up.
        P.SetSource("unit Other;\nfunction main: String;\nbegin\n  Result := 'other';\nend;\nend.");
        V = 1;
        Done = true;
      }));
  // Each call starts from the original text again. This matters for the second run, as the first
  // one left the program with the replaced source.
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnGetValue(TKxInterpreterGetValue());
  return Out;
}

// Where the run goes on after that is not settled (the token reader reads on
// in the new text, compiled code stops at the old body's end): both end in
// an "expected" error, with nothing read from memory the old text held.
TEST(ReviewRaiseDrive, SourceReplacedInAHandler) {
  RdRegister();
  // The three bodies swap the source from a bare except part, from an on clause with a variable
  // and from a finally part while the exception still travels.
  for (const char* Main :
       {"  try Fail('x'); except i := RdSwapSource; Log := Log + 'h'; end;\n  Result := Log;",
        "  try Fail('x'); except on E: EAbort do begin i := RdSwapSource; Result := E.Message; end; end;",
        "  try try Fail('x'); finally i := RdSwapSource; Log := 'f'; end; except Result := 'h'; end;"}) {
    const String Source = String(RdDecls) + Main + "\nend;\nend.";
    // Both programs are kept for the two runs, so the second run also covers a program whose text
    // was replaced during its first.
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    std::vector<String> Lines;
    for (int Run = 1; Run <= 2; ++Run) {
      // Nine characters are compared, the code without its position, because the place where the
      // two ways stop may differ.
      EXPECT_EQ(RdSwapRun(Compiled, Source, 0, Lines).substr(0, 9), "error 103") << Main;
      EXPECT_EQ(RdSwapRun(Read, Source, 0, Lines).substr(0, 9), "error 103") << Main;
    }
  }
}
}  // namespace

namespace {
// The statement hook raises a host exception at the N-th statement: with N
// swept over the whole run, every statement of the script fails once, in
// try parts, finally parts, handlers and loops left by flags.
String RdHookRun(TKxInterpreterProgram& P, const String& Source, int N, std::vector<String>& Lines) {
  // Counts the statement hook calls of this run. The count goes on after the throw, so it includes
  // the statements of the handlers and finally parts that run because of it.
  int Seen = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) {
    // Seen is raised before the comparison, so the first statement is number 1. With N = 0 nothing
    // is ever thrown, which the test uses to count the whole run.
    if (++Seen == N) throw EConvertError("hook " + IntToStr(N));
  }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  // The hook refers to the local Seen and has to be removed before it goes out of scope.
  P.SetOnStatement(TNotifyEvent());
  // The count is handed back through Lines, so a caller that compares Lines also compares how many
  // statements ran after the failure.
  Lines.push_back(IntToStr(Seen));
  const EKxInterpreterError* L = P.LastError();
  return Out + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " line " +
         IntToStr(L->ErrLine) + " " + L->Message();
}

TEST(ReviewRaiseDrive, HostExceptionAtEveryStatement) {
  RdRegister();
  // Deep1 and ExitFin raise EAbort, so without a hook error the EConvertError clause of the loop
  // has nothing to catch. It comes into play when the hook throws, and with i = 3 it then leaves
  // the loop by break. The script ends with exit inside a try part, so the result is set in the
  // finally part.
  const String Source =
      String(RdDecls) +
      "  for i := 1 to 3 do begin\n"
      "    try\n      try Deep1(IntToStr(i)); finally Log := Log + 'F'; if i = 2 then continue; end;\n"
      "    except\n      on E: EConvertError do begin Log := Log + 'C'; if i = 3 then break; end;\n"
      "      on E: EAbort do try Log := Log + E.Message; ExitFin; except Log := Log + 'X'; end;\n    end;\n"
      "    try if i = 1 then BreakFin; except Log := Log + 'B'; end;\n"
      "    Log := Log + '.';\n  end;\n"
      "  try HandleInFin; except on E: Exception do Log := Log + E.ClassName; end;\n"
      "  try exit; finally Result := Log; end;\nend;\nend.";
  // The statements the whole run counts, nothing failing.
  TTokenRead Counter;
  // The token reader sets the measure: its count with nothing failing is the upper end of the
  // sweep. at(0) throws if no count was recorded.
  std::vector<String> Counted;
  RdHookRun(Counter, Source, 0, Counted);
  const int Total = StrToInt(Counted.at(0));
  // Guards against a sweep that proves little: if the script stopped early, Total would be small
  // and the loop below would pass after a few rounds.
  ASSERT_GT(Total, 40);
  // Up to the N-th statement the run is the same as the one counted, so for each N up to Total the
  // hook does throw.
  for (int N = 1; N <= Total; ++N) {
    // New programs for each N keep one failure from affecting the next. Within one N they are used
    // twice, so the second run starts from what a broken-off run left behind.
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    for (int Run = 1; Run <= 2; ++Run) {
      std::vector<String> A, B;
      const String Got = RdHookRun(Compiled, Source, N, A);
      const String Want = RdHookRun(Read, Source, N, B);
      EXPECT_EQ(Got, Want) << "statement " << N << ", run " << Run;
      // The outcome alone could match by chance. The counts also show that both ways ran the same
      // number of statements after the failure.
      EXPECT_EQ(A, B) << "statement " << N << ", run " << Run;
    }
  }
}
}  // namespace

namespace {
// A script's click handlers, fired by simulated clicks: Exits leaves its
// finally part by exit while a raise travels (the raise still reaches the
// host), Frees frees the button it was handed from its except part, Again
// raises again from a handler. The log and what the host's exception
// event saw.
String RdClicks(TKxInterpreterProgram& P) {
  ResetInputState();
  // The form is held by the unique_ptr, and the buttons are created with the form as owner, so
  // they need no delete here.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TButton* B[3];
  for (int I = 0; I < 3; ++I) {
    B[I] = new TButton(F.get());
    B[I]->SetParent(F.get());
    // The left edges are 10, 100 and 190 at a width of 75, so the buttons don't overlap and each
    // click reaches one of them.
    B[I]->SetBounds(10 + 90 * I, 10, 75, 25);
  }
  String Seen;
  // OnException belongs to the application and outlives this function. The old handler is kept and
  // put back below, because the new one refers to the local Seen.
  const TExceptionEvent Was = Application->OnException;
  Application->OnException = TExceptionEvent(
      [&](TObject*, Exception* E) { Seen += String(E->ClassName()) + " " + E->Message() + "; "; });
  P.SetSource(
      "unit Ev;\nvar Log: String;\n"
      "procedure Fail(s: String);\nbegin\n  Log := Log + 'F';\n  raise EConvertError.Create(s);\nend;\n"
      "procedure Exits(Sender: TObject);\nbegin\n  try Fail('exits'); finally Log := Log + 'x'; exit; "
      "end;\nend;\n"
      "procedure Frees(Sender: TObject);\nbegin\n  try Fail('frees'); except TButton(Sender).Free; Log := "
      "Log + '!'; end;\n"
      "  Log := Log + 'f';\nend;\n"
      "procedure Again(Sender: TObject);\nbegin\n  try Fail('again'); except Log := Log + 'a'; raise; "
      "end;\nend;\n"
      "procedure Bind(A, B, C: TObject);\nbegin\n"
      "  TButton(A).OnClick := Exits;\n  TButton(B).OnClick := Frees;\n  TButton(C).OnClick := Again;\nend;\n"
      "function GetLog: String;\nbegin\n  Result := Log;\nend;\nend.");
  P.Compile();
  // The script gets the buttons as arguments and sets their OnClick itself, so the events run
  // script routines. Compile comes first, as the program is called by routine name here and main
  // is never run.
  P.CallFunction("Bind", nullptr, {O2V(B[0]), O2V(B[1]), O2V(B[2])});
  F->Show();
  Application->ProcessMessages();
  // The second round clicks the same three buttons, so each handler also runs after it has already
  // let an exception out. B[1] is still there, because the attempt to free it in its own event is
  // refused.
  for (int Round = 0; Round < 2; ++Round)
    for (int I = 0; I < 3; ++I) {
      SimulateClick(B[I]->ClientToScreen(TPoint(5, 5)));
      // Messages are handled after each click, so its handler has finished and its exception has
      // been reported before the next click. This keeps the order in Seen fixed.
      Application->ProcessMessages();
    }
  Application->OnException = Was;
  // The log is fetched by a call because it is a variable of the script unit. It must be read
  // before the function returns, while the program is at hand.
  const String Log = VarToStr(P.CallFunction("GetLog", nullptr, {}));
  // The form goes first, while the caller's program still exists, since the click events of its
  // buttons lead into that program's routines.
  F.reset();
  Application->ProcessMessages();
  ResetInputState();
  return Log + " | host: " + Seen;
}

// The token reader's text is checked against a literal, then the compiled run against that text,
// so both can't be wrong in the same way unnoticed.
TEST(ReviewRaiseDrive, ClickHandlersRaisingToTheHost) {
  member_sites::RegisterHostUnits();
  member_sites::TTokenReadProgram Read;
  const String Want = RdClicks(Read);
  const String Freeing =
      "EInvalidOperation Cannot free TButton inside an event of its own or of a control it holds; "
      "free its form instead; ";
  // One round logs "FxFFa": "Fx" from Exits, "F" from Frees and "Fa" from Again. Frees adds
  // neither "!" nor "f", because the refused Free raises inside its except part and leaves the
  // routine. Each of the three clicks thus gives the host one exception, and the second round
  // repeats the first.
  EXPECT_EQ(Want, "FxFFaFxFFa | host: EConvertError exits; " + Freeing + "EConvertError again; " +
                      "EConvertError exits; " + Freeing + "EConvertError again; ");
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(RdClicks(Compiled), Want);
}
}  // namespace

namespace {
// A script form whose methods raise its own field, a component and the
// exception a handler holds, raise inside finally parts and free the form
// in a handler; written to a folder of its own as unit and form file.
const char* const RdFormPas = R"(unit RdForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRdForm = class(TForm)
    Edit1: TEdit;
  private
    FErr: Exception;
    FLog: string;
  public
    function RaiseField: string;
    function RaiseComponent: string;
    function FinallyRaise: string;
    function FreeInHandler: string;
  end;
implementation
function TRdForm.RaiseField: string;
var I: Integer;
begin
  FLog := '';
  FErr := EConvertError.Create(Edit1.Text);
  for I := 1 to 2 do
    try raise FErr; except on E: EConvertError do FLog := FLog + E.Message; end;
  FErr.Free;
  Result := FLog;
end;
function TRdForm.RaiseComponent: string;
begin
  Result := 'r';
  try raise Edit1; except on E: Exception do Result := Result + E.ClassName; end;
end;
function TRdForm.FinallyRaise: string;
begin
  FLog := '';
  try
    try raise Exception.Create(Edit1.Text); finally FLog := FLog + 'f'; raise EAbort.Create('second'); end;
  except on E: EAbort do FLog := FLog + E.Message; end;
  Result := FLog;
end;
function TRdForm.FreeInHandler: string;
var I: Integer;
begin
  FLog := '';
  try raise Exception.Create('x'); except Self.Free; FLog := FLog + 'h'; end;
  for I := 1 to 2 do FLog := FLog + Edit1.Text;
  Result := FLog;
end;
end.
)";
using TRdReadFm = TEditFormReadFm;
using TRdCompiledFm = TEditFormCompiledFm;

// The unit's folder, made on first use and removed as the process ends.
String RdFormUnit() {
  // The static keeps the folder until the process ends, so all calls share one copy of the unit
  // and form file, and the returned path stays good between tests.
  static const TFormUnitFolder Made("rdform", "RdForm", RdFormPas, EditFormDfm("RdForm"));
  return Made.Unit;
}

String RdFormCall(TKxInterpreterFm& P, const char* Method) {
  // The component count is the way to tell later whether the form is still there, as F itself must
  // not be touched once a method has freed it.
  const Integer Before = Application->ComponentCount();
  TKxInterpreterForm* F = P.MakeForm(RdFormUnit());
  String R;
  // The interpreter's own error is caught before the general Exception, so that its code gets into
  // the text. In the other order the general clause would take it first.
  try {
    R = VarToStr(P.CallFunctionEx(F, "RdForm", Method, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    R = "error " + IntToStr(E.ErrCode) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  // A form freed from its own method may not be gone when the call returns. Handling the messages
  // gives a delayed release its chance before the count is compared, and so avoids deleting the
  // form twice.
  Application->ProcessMessages();
  // A form still there goes now.
  if (Application->ComponentCount() > Before) delete F;
  return R;
}

TEST(ReviewRaiseDrive, FormMethodsRaising) {
  // "e1" is the text of Edit1. RaiseField raises the same field object twice, hence "e1e1".
  // RaiseComponent raises something that is not an exception and catches the resulting interpreter
  // error. In FinallyRaise the exception "second" replaces the first. FreeInHandler still reads
  // FLog and Edit1 after Self.Free and gives "he1e1", so the form has to last until the method is
  // done.
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"RaiseField", "e1e1"},
      {"RaiseComponent", "rEKxInterpreterError"},
      {"FinallyRaise", "fsecond"},
      {"FreeInHandler", "he1e1"},
  };
  for (const auto& C : Cases) {
    TRdReadFm Read;
    const String Want = RdFormCall(Read, C.Method);
    EXPECT_EQ(Want, C.Want) << C.Method;
    // The compiled program is kept for both runs while RdFormCall makes a new form each time, so
    // code compiled for the first form must work for another one.
    TRdCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RdFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
  }
}
}  // namespace

namespace {
// A raise whose object's arguments call a routine that raises and handles
// through the same raise statement (recursion), and the statement hook
// switched on from a finally part or a handler while a raise travels: the
// compiled run counts the statements the token reader counts.
TEST(ReviewRaiseDrive, ReentrantRaisesAndHookSwitchedOn) {
  RdRegister();
  // Msg calls itself while the argument of its own raise is being built. Msg(0) returns "0" at
  // once, Msg(1) raises and catches "0.1", and so on up to "0.1.2.3.4" for Msg(4). At the deepest
  // point four raises of the same statement are waiting for their argument.
  const String Decls =
      "unit H;\nvar Log: String;\n"
      "function Msg(n: Integer): String;\nbegin\n  Result := IntToStr(n);\n  if n = 0 then exit;\n"
      "  try raise EAbort.Create(Msg(n - 1) + '.' + IntToStr(n)); except on E: EAbort do Result := "
      "E.Message; end;\nend;\n"
      "procedure Fail(s: String);\nbegin\n  raise EConvertError.Create(s);\nend;\n"
      "function main: String;\nvar i: Integer;\nbegin\n  Log := '';\n";
  // Given is passed on to CountStatementsOnceStarted for both ways of running. The value 0 also
  // marks the recursion case, whose result is checked against a literal below.
  struct TCase {
    const char *Name, *Main;
    int Given;
  } Cases[] = {
      {"recursion through the raise's object", "  Result := Msg(4);", 0},
      {"switched on in a finally part",
       "  try\n    try Fail('x'); finally i := StartCounting; Log := Log + 'a'; end;\n"
       "  except on E: EConvertError do Log := Log + E.Message; end;\n  Result := Log + IntToStr(i);",
       5},
      {"switched on in a handler, then a loop of raises",
       "  try Fail('x'); except i := StartCounting; end;\n"
       "  for i := 1 to 3 do try Fail(Msg(i)); except on E: Exception do Log := Log + E.Message; end;\n"
       "  Result := Log;",
       1},
  };
  for (const TCase& C : Cases) {
    const String Source = Decls + C.Main + "\nend;\nend.";
    TTokenRead Read;
    Variant WantValue;
    // The token reader's count and value are the measure for the compiled runs. Both are compared,
    // since a right result could still come with a statement counted twice or left out.
    const int Want = CountStatementsOnceStarted(Read, Source, C.Given, WantValue);
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) {
      Variant Value;
      EXPECT_EQ(CountStatementsOnceStarted(Compiled, Source, C.Given, Value), Want)
          << C.Name << " run " << Run;
      EXPECT_EQ(VarToStr(Value), VarToStr(WantValue)) << C.Name << " run " << Run;
    }
    if (!C.Given) {
      EXPECT_EQ(VarToStr(WantValue), "0.1.2.3.4");
    }
  }
}
}  // namespace

namespace {
// Without a unit name no line is added: the last error keeps the place where
// the stream stood when the exception first passed a construct, which
// compiled code must leave where the token reader leaves it.
TEST(ReviewRaiseDrive, PlacesWithoutAUnitName) {
  RdRegister();
  for (const char* Body :
       {"  try RdConvFail('h'); finally s := 'f'; end;",
        "  try raise EAbort.Create('t'); finally try RdConvFail('inner'); except s := ''; end; end;",
        "  try try RdAccessFail('x'); except on E: EAbort do s := 'no'; end; finally s := 'f'; end;",
        "  for i := 1 to 2 do try raise EAbort.Create('l'); finally if i = 2 then RdConvFail('z'); end;"}) {
    // The source starts with var, without a unit line or a main function, so the shared RdDecls
    // can't be used and the body declares the variables it needs.
    const String Source = String("var i: Integer; s: String;\nbegin\n") + Body + "\nend";
    // All four bodies end in an escaping exception, and "E" fits each of the classes:
    // EConvertError, EAbort and EAccessViolation. The loop is left in its first round, since the
    // finally part acts for i = 2 alone. The exact places are compared through the record and the
    // stream position in the text from RdRun.
    ExpectBothWaysAgree<TTokenRead, TRdListen>(Body, Source, {rdNothing, rdStatements}, "E", false, RdRun);
  }
}
}  // namespace
