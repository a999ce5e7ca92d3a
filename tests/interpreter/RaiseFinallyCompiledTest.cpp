// Raise statements whose exception object is a constructor, a function, a
// local or a handler's variable, finally parts run after a raise, and try
// statements left by break, continue and exit: compiled bodies give the
// value, error, error position, last-error record and host hooks the token
// reader gives, and read no statement token by token.
#include "Helpers.h"
#include "TestBindings.h"

#include <map>
#include <sstream>

using namespace kxtest;

namespace {

// The modes add up: rfStatements records statement starts, and rfNames records those as well as
// the names the host is asked for, so a case is compared with no hook, with one and with both.
enum TRfListen { rfNothing, rfStatements, rfNames };

// Runs Source once on P and folds what can be observed into one string: the outcome, the
// last-error record and the stream position. Two ways of running are then compared by plain string
// equality. Hook calls go to Lines in the order they happen; the routine appends and never clears,
// so the caller decides whether runs share a list.
String RfRun(TKxInterpreterProgram& P, const String& Source, TRfListen Listen,
             std::vector<String>& Lines) {
  // The position getters are reached through the expression type, and the hooks read PosBeg while
  // the program is still running, when it gives the current place.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // P may come from an earlier run in another mode, and rfNothing installs no hook, so both are
  // emptied before the mode is applied.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  // This holds for rfNames too, which interleaves "stmt@" and "get" entries in Lines and so shows
  // which statement asked for which name.
  if (Listen != rfNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // The hook only records. It leaves the value and the flag as they came, unlike a hook that
  // answers a name by setting both, so listening gives the script no values of its own.
  if (Listen == rfNames)
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        }));
  // The source is set once the hooks are in place and before PlacedOutcomeOf, which is given the
  // program alone.
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  // The lambdas hold references to Lines, which belongs to the caller, so they are taken off
  // before P can run again without that list.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  // The record is read even when the script handled its exception, because what it holds after a
  // caught raise must agree as well.
  const EKxInterpreterError* L = P.LastError();
  return Out + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " line " +
         IntToStr(L->ErrLine) + " " + L->Message() + " | stream@" + IntToStr(E.GetCurPos());
}

// Pick gives a new EConvertError for a positive argument and nil
// otherwise, Num its argument, Fail raises EAbort, Guarded raises
// EConvertError inside two finally parts; Log records what ran.
// The kinds of token reading whose counts grew since the tally read Was.
String RfKindsSince(const String& Was) {
  // Each tally line is a kind, a space and a count. The split is at the last space, so a kind may
  // itself contain spaces; the text after that space must be a number, or std::stol throws.
  std::map<String, long> Old;
  std::istringstream In(Was);
  for (String Line; std::getline(In, Line);) {
    const size_t Sp = Line.rfind(' ');
    Old[Line.substr(0, Sp)] = std::stol(Line.substr(Sp + 1));
  }
  String Out;
  std::istringstream Now(KxTokenReadKinds());
  for (String Line; std::getline(Now, Line);) {
    const size_t Sp = Line.rfind(' ');
    // A kind missing from the earlier tally is created here with zero, so its whole count shows as
    // growth. With "a b 3" before and "a b 5" now, the output is "a b +2".
    const long N = std::stol(Line.substr(Sp + 1)) - Old[Line.substr(0, Sp)];
    // Kinds that did not grow are left out, so an empty result means nothing was read in between.
    if (N) Out += Line.substr(0, Sp) + " +" + std::to_string(N) + "\n";
  }
  return Out;
}

// The text stops inside main's begin block, after Log is emptied; a case supplies the statements
// and the loop below closes the block and the unit. Each routine adds its own letters to Log, so
// the order of execution can be read off: Guarded(0) leaves "a12z", while Guarded(1) leaves "12",
// since the raise skips both "a" and "z". Pick(0) returns the never assigned None, which is how a
// nil object gets raised.
const char* const RfDecls =
    "unit R;\nvar Log: String;\n"
    "function Pick(n: Integer): Exception;\nvar None: Exception;\nbegin\n  Log := Log + 'p';\n  Result := None;\n"
    "  if n > 0 then Result := EConvertError.Create('picked ' + IntToStr(n));\nend;\n"
    "function Num(n: Integer): Integer;\nbegin\n  Log := Log + 'n';\n  Result := n;\nend;\n"
    "procedure Fail(s: String);\nbegin\n  Log := Log + 'f';\n  raise EAbort.Create(s);\nend;\n"
    "procedure Guarded(n: Integer);\nbegin\n  try\n    try\n"
    "      if n > 0 then raise EConvertError.Create('bad ' + IntToStr(n));\n      Log := Log + 'a';\n"
    "    finally\n      Log := Log + '1';\n    end;\n  finally\n    Log := Log + '2';\n  end;\n"
    "  Log := Log + 'z';\nend;\n"
    "function main: String;\nvar i, j: Integer; s: String; X: Exception;\nbegin\n  Log := '';\n";

TEST(RaiseFinallyCompiled, AgreesWithTheTokenReader) {
  RegisterTestBindings();
  struct TCase {
    const char *Name, *Main, *Result;
    // False marks a case that gives up to the token reader on the way; its results are still
    // compared, but the count of statements read is not checked.
    bool Compiled;
  };
  // Result starts with "= " where main returns a value and otherwise names the error that escapes.
  // The finally cases spell out each pass: in the break and continue case, pass 1 logs "1.", pass
  // 2 only ".", pass 3 "3." and pass 4 "." before the break takes effect, giving "1..3.." with i
  // left at 4.
  const TCase Cases[] = {
      // The exception object.
      {"a constructor caught by an on clause",
       "  try raise Exception.Create('one'); except on E: Exception do Result := E.ClassName + ' ' + E.Message; end;",
       "= Exception one", true},
      {"a constructor with a call among its values, escaping",
       "  raise EConvertError.Create('bad ' + IntToStr(Num(3)));", "EConvertError: bad 3", true},
      // (Reading ExceptObject's member gives up to the token reader.)
      {"ExceptObject in a handler",
       "  try raise EAbort.Create('ab'); except Result := ExceptObject.ClassName; end;",
       "= EAbort", false},
      {"raised in a routine called from the try part",
       "  for i := 1 to 3 do\n    try Fail('f' + IntToStr(i)); except on E: EAbort do Result := Result + E.Message; end;",
       "= f1f2f3", true},
      {"the object a function makes",
       "  try raise Pick(2); except on E: EConvertError do Result := E.Message + ' ' + Log; end;",
       "= picked 2 p", true},
      {"a nil object", "  raise Pick(0);", "error 106", true},
      {"a number a function gives", "  raise Num(5);", "error 106", true},
      {"a string local", "  s := 'text';\n  raise s;", "error 106", true},
      {"a local holding an object made before: a copy goes, the local keeps it",
       "  X := Exception.Create('kept');\n"
       "  try raise X; except on E: Exception do Result := E.Message; end;\n"
       "  Result := Result + ' ' + X.Message;\n  X.Free;",
       "= kept kept", true},
      {"the handler's variable raised again reaches the outer handler",
       "  try\n    try raise EAbort.Create('inner');\n"
       "    except on E: EAbort do begin Log := Log + 'h'; raise E; end; end;\n"
       "  except on E: Exception do Result := E.Message + ' ' + Log; end;",
       "= inner h", true},
      {"the handler's variable raised again escapes", "  try Fail('out'); except on E: EAbort do raise E; end;",
       "EAbort: out", true},
      {"a new exception raised in a handler",
       "  try\n    try Fail('first'); except raise EConvertError.Create('second'); end;\n"
       "  except on E: Exception do Result := E.ClassName + ' ' + E.Message; end;",
       "= EConvertError second", true},
      // Finally parts after a raise.
      {"two finally parts in a routine, then the caller's handler",
       "  try Guarded(1); except on E: Exception do Result := E.Message + ' ' + Log; end;",
       "= bad 1 12", true},
      {"two finally parts in a routine, nothing raised", "  Guarded(0);\n  Result := Log;", "= a12z", true},
      {"two finally parts, escaping the run", "  Guarded(2);", "EConvertError: bad 2", true},
      {"finally parts in main, the raise escaping",
       "  try\n    try raise EAbort.Create('x'); finally Log := Log + 'i'; end;\n"
       "  finally Log := Log + 'o'; end;",
       "EAbort: x", true},
      {"a raise in a finally part replaces the one on its way",
       "  try\n    try raise EAbort.Create('a'); finally raise EConvertError.Create('b'); end;\n"
       "  except on E: Exception do Result := E.ClassName + ' ' + E.Message; end;",
       "= EConvertError b", true},
      // (A division that raises gives up to the token reader.)
      {"a division by zero in a finally part after a raise",
       "  try Fail('x'); finally i := 0; i := 1 div i; end;", "EDivByZero", false},
      {"a break in a finally part while a raise is on its way",
       "  try\n    for i := 1 to 3 do try raise EAbort.Create('a'); finally Log := Log + IntToStr(i); break; end;\n"
       "    Log := Log + 'x';\n  except Log := Log + 'h'; end;\n  Result := Log;",
       "= ", true},
      // Try statements left by a flag.
      {"exit in a try part: the finally part keeps the result",
       "  Result := 'a';\n  try Result := Result + 'b'; exit; finally Result := Result + 'c'; end;\n"
       "  Result := 'never';",
       "= abc", true},
      {"exit through nested finally parts",
       "  try\n    try Log := 'e'; exit; finally Log := Log + 'i'; end;\n"
       "  finally Log := Log + 'o'; Result := Log; end;\n  Result := 'never';",
       "= eio", true},
      {"exit in an except statement's try part",
       "  Result := 'a';\n  try exit; except Result := 'h'; end;\n  Result := 'never';", "= a", true},
      {"break and continue out of a try part with a finally part",
       "  for i := 1 to 5 do begin\n"
       "    try if i = 2 then continue; if i = 4 then break; Log := Log + IntToStr(i);\n"
       "    finally Log := Log + '.'; end;\n  end;\n  Result := Log + ' ' + IntToStr(i);",
       "= 1..3.. 4", true},
      {"break out of a try part with an except part in a while loop",
       "  i := 0;\n  while True do begin\n    i := i + 1;\n"
       "    try if i > 3 then break; Log := Log + 'x'; except Log := Log + 'e'; end;\n  end;\n"
       "  Result := Log + IntToStr(i);",
       "= xxx4", true},
      {"continue out of nested try parts in a repeat loop",
       "  i := 0;\n  repeat\n    i := i + 1;\n"
       "    try\n      try if i mod 2 = 0 then continue; Log := Log + IntToStr(i);\n"
       "      finally Log := Log + 'a'; end;\n    finally Log := Log + 'b'; end;\n"
       "  until i >= 4;\n  Result := Log;",
       "= 1abab3abab", true},
      {"a finally part's own break ends the loop the try part continued",
       "  for i := 1 to 3 do\n    try continue; finally Log := Log + IntToStr(i); if i = 2 then break; end;\n"
       "  Result := Log + ' ' + IntToStr(i);",
       "= 12 2", true},
      {"exit in a finally part after a break",
       "  Result := 'r';\n  for i := 1 to 3 do\n    try break; finally Result := Result + 'f'; exit; end;\n"
       "  Result := 'never';",
       "= rf", true},
  };
  for (const TCase& C : Cases) {
    const String Source = String(RfDecls) + C.Main + "\nend;\nend.";
    // Every case goes through all three modes, so a hook that fires at another place or in another
    // order shows up even where the value is right.
    ExpectBothWaysAgree<TTokenRead, TRfListen>(C.Name, Source, {rfNothing, rfStatements, rfNames},
                                              C.Result, false, RfRun);
    if (!C.Compiled) continue;
    // Run again, nothing listening: no statement read token by token.
    TKxInterpreterProgram P(nullptr);
    // Needed only to call RfRun; with rfNothing it stays empty.
    std::vector<String> Lines;
    // This first run is not counted, so reading done while a new program meets its source stays
    // out of the measurement.
    RfRun(P, Source, rfNothing, Lines);
    // The counters are not tied to one program and already include the token reader's runs above,
    // so only the difference across the next run means anything.
    const std::uint64_t Before = KxTokenReadStatements();
    const String Kinds = KxTokenReadKinds();
    RfRun(P, Source, rfNothing, Lines);
    // The kinds are worked out only when the check fails, as the streamed message is not evaluated
    // otherwise; they then tell which sort of reading crept in.
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << RfKindsSince(Kinds);
  }
}

}  // namespace
