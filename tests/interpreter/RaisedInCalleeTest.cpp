// Exceptions a routine raises, called by a statement in the try part of a
// compiled try statement: handled, skipped, finished and re-raised as the
// token reader does it, in every part the raise and the call can stand in.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// The unit: routines Check (raises on multiples of 3, counting its calls
// in the unit-level n), Deep (calls Check) and Guarded (Check in a try of
// its own), then main's body as given.
String RaisedInCalleeSource(const char* MainVars, const char* MainBody) {
  return String(
             "unit T;\nvar n: Integer;\n"
             "procedure Check(i: Integer);\nbegin\n  n := n + 1;\n"
             "  if i mod 3 = 0 then raise Exception.Create('third ' + IntToStr(i));\n"
             "  n := n + 100;\nend;\n"
             "procedure Deep(i: Integer);\nbegin\n  Check(i);\n  n := n + 1000;\nend;\n"
             "procedure Guarded(i: Integer);\nbegin\n"
             "  try Check(i); finally n := n + 10000; end;\nend;\n"
             "procedure Handles(i: Integer);\nbegin\n"
             "  try Check(i); except on E: Exception do begin n := n + 7; raise; end; end;\nend;\n"
             "function main: String;\nvar ") +
         MainVars + ";\nbegin\n  n := 0;\n" + MainBody + "\nend;\nend.";
}

// Runs Source in P with a statement hook: the outcome and where each
// statement started.
String RaisedInCalleeTrace(TKxInterpreterProgram& P, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Trace;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Trace += IntToStr(E.PosBeg()) + " "; }));
  const String Outcome = OutcomeOf(P, Source);
  P.SetOnStatement(TNotifyEvent());
  return Outcome + " | " + Trace;
}

TEST(RaisedInCallee, AgreesWithTheTokenReader) {
  RegisterTestBindings();
  const struct {
    const char *What, *Vars, *Body;
  } Cases[] = {
      {"on clause reading the message", "i, s: Integer",
       "  s := 0;\n  for i := 1 to 7 do begin\n"
       "    try Check(i); s := s + 1;\n"
       "    except on E: Exception do s := s + Length(E.Message); end;\n"
       "  end;\n  Result := IntToStr(s) + ' ' + IntToStr(n);"},
      {"plain handler, loop left in the try part", "i, s: Integer",
       "  s := 0;\n  try\n    for i := 1 to 9 do begin Check(i); s := s + i; end;\n"
       "  except s := s + 1000 + i; end;\n  Result := IntToStr(s) + ' ' + IntToStr(n);"},
      {"on clause that does not match, else part", "i, s: Integer",
       "  s := 0;\n  for i := 2 to 4 do\n"
       "    try Check(i);\n    except on E: EConvertError do s := s + 1; else s := s + 50; end;\n"
       "  Result := IntToStr(s) + ' ' + IntToStr(n);"},
      {"try..finally in the caller, caught outside", "s: Integer",
       "  s := 0;\n  try\n    try Check(3); s := 5; finally s := s + 20; end;\n"
       "  except on E: Exception do Result := E.Message + ' ' + IntToStr(s) + ' ' + IntToStr(n); end;"},
      {"two routines deep", "s: Integer",
       "  try Deep(6); except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;"},
      {"finally in the routine", "s: Integer",
       "  try Guarded(9); except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;"},
      {"re-raised by the routine's own handler", "s: Integer",
       "  try Handles(12); except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;"},
      {"raised again by the caller's handler", "s: Integer",
       "  try\n    try Check(3); except on E: Exception do begin n := n + 5; raise; end; end;\n"
       "  except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;"},
      {"the call in a handler raises", "s: Integer",
       "  try\n    try Check(3); except Check(6); end;\n"
       "  except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;"},
      {"a result taken from a raising function is not stored", "i, s: Integer",
       "  s := 4;\n  try Check(1); s := 9; Check(3); s := 10; except end;\n"
       "  Result := IntToStr(s) + ' ' + IntToStr(n);"},
      {"nobody handles it", "s: Integer", "  try Check(3); finally n := n + 1; end;"},
  };
  TTokenRead Read;
  for (const auto& C : Cases) {
    const String Source = RaisedInCalleeSource(C.Vars, C.Body);
    ExpectCompiledAgrees(Read, Source, "", -1);
    TKxInterpreterProgram Compiled(nullptr);
    EXPECT_EQ(RaisedInCalleeTrace(Compiled, Source), RaisedInCalleeTrace(Read, Source)) << C.What;
  }
  // The first shape pinned, so that both ways going wrong alike shows too:
  // 7 calls, 3 and 6 raising ("third 3" and "third 6", 7 characters each).
  EXPECT_EQ(OutcomeOf(Read, RaisedInCalleeSource(Cases[0].Vars, Cases[0].Body)), "19 507");
}

}  // namespace
