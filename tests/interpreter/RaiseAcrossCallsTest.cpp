// Raises that travel out of routines called by statements in a try part,
// through several frames, finally parts, on clauses, handlers and var
// arguments: compiled bodies give what the token reader gives, the value,
// the error, where each statement started and what the host is told of the
// last error's place.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// The unit's routines: Fail raises EConvertError for a positive argument
// (n counts what ran), Mid calls it inside try..finally, Top calls Mid
// twice, SetAndFail assigns its var parameter first, Half is a function
// whose result is set before the raise, Host fails in a host routine,
// InHandler raises again from its own handler, Again re-raises; Cells and
// Counts give fields and elements to pass as var arguments.
String RaiseAcrossSource(const char* MainVars, const char* MainBody) {
  return String(
             "unit T;\ntype TCell = record X, Y: Integer; end;\n"
             "var n: Integer;\n  Cells: array [0..3] of TCell;\n  Counts: array [0..3] of Integer;\n"
             "procedure Fail(i: Integer);\nbegin\n  n := n + 1;\n"
             "  if i > 0 then raise EConvertError.Create('bad ' + IntToStr(i));\n"
             "  n := n + 100;\nend;\n"
             "procedure Mid(i: Integer);\nbegin\n"
             "  try\n    Fail(i);\n  finally\n    n := n + 10;\n  end;\n  n := n + 1000;\nend;\n"
             "procedure Top(i: Integer);\nbegin\n  Mid(i - 1);\n  Mid(i);\n  n := n + 5000;\nend;\n"
             "procedure SetAndFail(var x: Integer; i: Integer);\nbegin\n  x := i;\n  Fail(i);\nend;\n"
             "function Half(i: Integer): Integer;\nbegin\n  Result := i div 2;\n  Fail(i);\nend;\n"
             "procedure Host(i: Integer);\nbegin\n  n := n + StrToInt('x' + IntToStr(i));\nend;\n"
             "procedure InHandler(i: Integer);\nbegin\n"
             "  try Fail(i); except on E: EConvertError do Fail(i + 1); end;\nend;\n"
             "procedure Again(i: Integer);\nbegin\n"
             "  try Fail(i); except n := n + 20; raise; end;\nend;\n"
             "function main: String;\nvar ") +
         MainVars + ";\nbegin\n  n := 0;\n" + MainBody + "\nend;\nend.";
}

// The outcome, what LastError holds afterwards, and where each statement
// started (the statement hook).
String RaiseAcrossRun(TKxInterpreterProgram& P, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Trace;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Trace += IntToStr(E.PosBeg()) + " "; }));
  const String Outcome = OutcomeOf(P, Source);
  P.SetOnStatement(TNotifyEvent());
  const EKxInterpreterError* L = P.LastError();
  return Outcome + " | last " + IntToStr(L->ErrCode) + " line " + IntToStr(L->ErrLine) + " " +
         L->Message() + " | " + Trace;
}

TEST(RaiseAcrossCalls, AgreesWithTheTokenReader) {
  RegisterTestBindings();
  const struct {
    const char *What, *Vars, *Body, *Want;
  } Cases[] = {
      {"three frames, a finally between, the second on clause", "s: Integer",
       "  try Top(1);\n  except\n    on E: EAbort do Result := 'abort';\n"
       "    on E: EConvertError do Result := E.Message + ' ' + IntToStr(n);\n  end;",
       "bad 1 1122"},
      {"the exception as ExceptObject and ExceptionMessage", "s: Integer",
       "  try Top(3); except Result := ExceptObject.ClassName + ' ' + ExceptionMessage; end;", ""},
      {"a var argument is not written back", "v: Integer",
       "  v := 7;\n  try SetAndFail(v, 3); except end;\n  Result := IntToStr(v) + ' ' + IntToStr(n);",
       ""},
      {"an element and a field as var arguments are not written back", "s: Integer",
       "  Cells[2].Y := 1;\n  Counts[1] := 2;\n"
       "  try SetAndFail(Cells[2].Y, 5); except end;\n"
       "  try SetAndFail(Counts[1], 6); except end;\n"
       "  Result := IntToStr(Cells[2].Y) + ' ' + IntToStr(Counts[1]) + ' ' + IntToStr(n);",
       ""},
      {"a function's result is not assigned", "s: Integer",
       "  s := 5;\n  try s := Half(4); except on E: Exception do s := s + Length(E.Message); end;\n"
       "  Result := IntToStr(s);",
       "10"},
      {"a host routine's exception", "s: Integer",
       "  try Host(3); except on E: EConvertError do Result := E.ClassName + ': ' + E.Message; end;", ""},
      {"raised in the routine's handler", "s: Integer",
       "  try InHandler(1); except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;",
       "bad 2 2"},
      {"re-raised by the routine", "s: Integer",
       "  try Again(4); except on E: Exception do Result := E.Message + ' ' + IntToStr(n); end;",
       "bad 4 21"},
      {"no clause takes it, the outer try does", "s: Integer",
       "  try\n    try Top(1); except on E: EAbort do n := 0; end;\n"
       "  except on E: EConvertError do Result := 'outer ' + E.Message + ' ' + IntToStr(n); end;",
       "outer bad 1 1122"},
      {"finally in the caller, then the handler", "s: Integer",
       "  try\n    try Fail(2); n := n + 3; finally n := n + 40; end;\n"
       "  except Result := IntToStr(n); end;",
       "41"},
      {"in a loop, left by break from the handler", "i, s: Integer",
       "  s := 0;\n  for i := 1 to 6 do begin\n"
       "    try Fail(i mod 2); s := s + i;\n"
       "    except on E: Exception do if i = 5 then break else s := s + 100; end;\n  end;\n"
       "  Result := IntToStr(s) + ' ' + IntToStr(n);",
       "206 205"},
      {"caught, then another escapes", "s: Integer", "  try Fail(1); except end;\n  Mid(2);",
       ""},
      {"escapes through every frame", "s: Integer", "  Top(2);", ""},
      {"an interpreter error in the routine", "s: Integer",
       "  try s := 0; Fail(0); n := n div s; except on E: Exception do Result := E.ClassName; end;",
       ""},
  };
  TTokenRead Read;
  for (const auto& C : Cases) {
    const String Source = RaiseAcrossSource(C.Vars, C.Body);
    ExpectCompiledAgrees(Read, Source, C.Want, -1);
    // Fresh programs: what LastError holds outlives a run.
    TTokenRead FreshRead;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = RaiseAcrossRun(FreshRead, Source);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RaiseAcrossRun(Compiled, Source), Want) << C.What << ", run " << Run;
  }
}

// The value the host reads after a run: a call statement's raise taken by a
// handler that assigns nothing leaves what the routine last computed, as
// the token reader leaves it.
TEST(RaiseAcrossCalls, LastValueAfterAnEmptyHandler) {
  RegisterTestBindings();
  const String Source =
      "unit T;\nvar n: Integer;\n"
      "procedure Fail(i: Integer);\nbegin\n  n := i * 3;\n"
      "  raise Exception.Create('x');\nend;\n"
      "procedure main;\nbegin\n  try Fail(4); except end;\nend;\nend.";
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
  EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
}

// The class an 'on' clause names is found again whenever what answers the
// name may have changed: here a host event answers it, with another class
// on the second run of the same body.
TEST(RaiseAcrossCalls, OnClauseClassAnsweredAnew) {
  RegisterTestBindings();
  const String Source =
      "unit T;\nfunction main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 2 do\n"
      "    try raise EConvertError.Create('x');\n"
      "    except on E: EHostMade do Result := Result + 'took ';\n"
      "      else Result := Result + 'passed '; end;\nend;\nend.";
  for (const bool ReadByTokens : {true, false}) {
    std::unique_ptr<TKxInterpreterProgram> P(ReadByTokens ? new TTokenRead
                                                          : new TKxInterpreterProgram(nullptr));
    TClass Answer = EConvertError::StaticClass();
    P->SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (SameText(Id, "EHostMade")) V = C2V(Answer), Done = true;
    });
    EXPECT_EQ(OutcomeOf(*P, Source), "took took ") << ReadByTokens;
    Answer = EAbort::StaticClass();
    P->Run();
    EXPECT_EQ(VarToStr(P->Value()), "passed passed ") << ReadByTokens;
  }
}

// A loop taking exceptions by one of several clauses, in a routine called
// light and in the main body, the class names shadowed by nothing: the
// clauses found once hold on every pass and on a second run.
TEST(RaiseAcrossCalls, OnClausesInALoop) {
  RegisterTestBindings();
  const String Source =
      "unit T;\nvar n: Integer;\n"
      "procedure Pick(i: Integer);\nbegin\n"
      "  try\n    if i mod 3 = 0 then raise EConvertError.Create('c');\n"
      "    if i mod 3 = 1 then raise EAbort.Create('ab');\n    n := n + 1;\n"
      "  except\n    on E: EAbort do n := n + 10 * Length(E.Message);\n"
      "    on E: EConvertError do begin n := n + 100; raise; end;\n  end;\nend;\n"
      "function main: String;\nvar i, s: Integer;\nbegin\n  n := 0; s := 0;\n"
      "  for i := 1 to 9 do\n    try Pick(i);\n"
      "    except on E: EAbort do s := s - 1; on E: Exception do s := s + Length(E.ClassName); end;\n"
      "  Result := IntToStr(s) + ' ' + IntToStr(n);\nend;\nend.";
  // Three conversions re-raised (13 characters each), three aborts, three plain passes.
  ExpectCompiledAgrees(Source, "39 363");
}

}  // namespace
