// Raises crossing light call frames and the classes 'on' clauses name, as a
// host sees them: compiled bodies and the token reader give the same value,
// error and last-error record, and the last-error record always describes
// the exception that left the run, never one a handler took before.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <memory>
#include <thread>

using namespace kxtest;

namespace {

// What the host reads after running Source in P: the outcome, then the
// last-error record's code, line and message.
String RvRaiseLast(TKxInterpreterProgram& P, const String& Source) {
  const String Outcome = OutcomeOf(P, Source);
  const EKxInterpreterError* L = P.LastError();
  return Outcome + " | last " + IntToStr(L->ErrCode) + " line " + IntToStr(L->ErrLine) + " " +
         L->Message();
}

// Unit T: Fail raises an Exception with the text given, on line 4.
String RvRaiseUnit(const char* Body) {
  return String("unit T;\n"
                "procedure Fail(s: String);\n"
                "begin\n"
                "  raise Exception.Create(s);\n"
                "end;\n"
                "procedure main;\n"
                "var i: Integer;\n"
                "begin\n") +
         Body + "\nend;\nend.";
}

// The exception that escapes a run is the one the last-error record
// describes, whatever handlers took before it in the same run; a
// re-raised one keeps the place where it was first raised.
TEST(ReviewRaisePath, LastErrorDescribesTheEscapingException) {
  RegisterTestBindings();
  const struct {
    const char *What, *Body, *Want;
  } Cases[] = {
      {"caught across a frame, then another escapes from a routine",
       "  try Fail('first'); except end;\n  Fail('second');",
       "Exception: second | last 6 line 4 Error in unit 'T' on line 4 : second"},
      {"caught across a frame, then another is raised in main",
       "  try Fail('first'); except end;\n  raise Exception.Create('second');",
       "Exception: second | last 6 line 10 Error in unit 'T' on line 10 : second"},
      {"a new one raised inside the handler",
       "  try Fail('first'); except Fail('second'); end;",
       "Exception: second | last 6 line 4 Error in unit 'T' on line 4 : second"},
      {"a new one raised by an on clause",
       "  try Fail('first'); except on E: Exception do raise Exception.Create('second'); end;",
       "Exception: second | last 6 line 9 Error in unit 'T' on line 9 : second"},
      {"a re-raise keeps where it was first raised",
       "  try Fail('first'); except raise; end;",
       "Exception: first | last 6 line 4 Error in unit 'T' on line 4 : first"},
      // The interpreter error's fields are copied over the record; its
      // line stays the one the record had, as copying leaves it.
      {"an interpreter error in a finally part over a host exception on its way",
       "  try Fail('first'); finally i := Nope; end;",
       "error 104: Error in unit 'T' on line 9 : Undeclared identifier 'Nope' | last 104 line 4 "
       "Error in unit 'T' on line 9 : Undeclared identifier 'Nope'"},
      {"taken in a loop, the last pass lets it go",
       "  for i := 1 to 3 do\n    try Fail('pass ' + IntToStr(i)); except if i = 3 then raise; end;",
       "Exception: pass 3 | last 6 line 4 Error in unit 'T' on line 4 : pass 3"},
  };
  for (const auto& C : Cases) {
    const String Source = RvRaiseUnit(C.Body);
    TTokenRead Read;
    EXPECT_EQ(RvRaiseLast(Read, Source), C.Want) << C.What << " (token reader)";
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RvRaiseLast(Compiled, Source), C.Want) << C.What << ", run " << Run;
  }
}

// A run that succeeds after one that failed leaves no old message behind.
TEST(ReviewRaisePath, LastErrorClearedByTheNextRun) {
  RegisterTestBindings();
  for (const bool ReadByTokens : {true, false}) {
    std::unique_ptr<TKxInterpreterProgram> P(ReadByTokens ? new TTokenRead
                                                          : new TKxInterpreterProgram(nullptr));
    EXPECT_EQ(RvRaiseLast(*P, RvRaiseUnit("  Fail('old');")),
              "Exception: old | last 6 line 4 Error in unit 'T' on line 4 : old");
    EXPECT_EQ(RvRaiseLast(*P, RvRaiseUnit("  i := 1;")), "1 | last -1 line -1 ") << ReadByTokens;
  }
}


// A host exception raised in a used unit and escaping through the main
// unit: the record, read by the host after the run, gives the used unit's
// name and the line there, after an earlier one the main unit took.
TEST(ReviewRaisePath, LastErrorOfAUsedUnitsHostException) {
  RegisterTestBindings();
  const String Main =
      "unit M;\nuses U;\nfunction main: String;\nbegin\n  Result := '';\n"
      "  try Parse('1'); except end;\n\n  Parse('x');\nend;\nend.";
  const String Used =
      "unit U;\n\n\nfunction Parse(s: String): Integer;\nbegin\n"
      "  Result := 0;\n  Result := StrToInt(s);\nend;\nfunction Ok: Integer;\nbegin\n"
      "  Result := 1;\nend;\nend.";
  for (const bool ReadByTokens : {true, false}) {
    std::unique_ptr<TKxInterpreterProgram> P(ReadByTokens ? new TTokenRead
                                                          : new TKxInterpreterProgram(nullptr));
    P->SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Source, bool& Done) {
      if (SameText(Name, "U")) Source = Used, Done = true;
    }));
    for (int Run = 1; Run <= 2; ++Run) {
      const String Got = RvRaiseLast(*P, Main);
      EXPECT_NE(Got.find("| last 6 line 7 Error in unit 'U' on line 7 : "), String::npos)
          << Got << (ReadByTokens ? " (token reader)" : "") << ", run " << Run;
    }
  }
}

// Unit T for the travelling raises: Fail raises for a positive argument;
// L1..L3 nest three try..finally levels over it; the others leave finally
// parts by exit, break and continue, raise again inside a finally part,
// pass var arguments on, and run a 'with' body.
String RvRaiseFrames(const char* MainVars, const char* MainBody) {
  return String(
             "unit T;\ntype TPt = record X, Y: Integer; end;\n"
             "var Log: String;\n  Pt: TPt;\n  Cells: array [0..3] of TPt;\n"
             "procedure Fail(i: Integer);\nbegin\n  Log := Log + 'F';\n"
             "  if i > 0 then raise EConvertError.Create('bad ' + IntToStr(i));\n"
             "  Log := Log + '!';\nend;\n"
             "procedure L1(i: Integer);\nbegin\n"
             "  try Fail(i); Log := Log + '!'; finally Log := Log + '1'; end;\n"
             "  Log := Log + '!';\nend;\n"
             "procedure L2(i: Integer);\nbegin\n"
             "  try L1(i); finally Log := Log + '2'; end;\n  Log := Log + '!';\nend;\n"
             "procedure L3(i: Integer);\nbegin\n"
             "  try L2(i); finally Log := Log + '3'; end;\n  Log := Log + '!';\nend;\n"
             "procedure ExitInFinally(i: Integer);\nbegin\n"
             "  try Fail(i); finally Log := Log + 'e'; exit; end;\n  Log := Log + '!';\nend;\n"
             "procedure LoopInFinally(i: Integer);\nvar j: Integer;\nbegin\n"
             "  for j := 1 to 3 do\n"
             "    try Fail(i); finally Log := Log + IntToStr(j); if j = 2 then break else continue; end;\n"
             "  Log := Log + 'L';\nend;\n"
             "procedure RaiseInFinally(i: Integer);\nbegin\n"
             "  try Fail(i); finally Log := Log + 'r'; raise EAbort.Create('in finally'); end;\nend;\n"
             "procedure Bump(var x: Integer; i: Integer);\nbegin\n  x := x + 1;\n  Fail(i);\n"
             "  x := x + 100;\nend;\n"
             "procedure Pass(var x: Integer; i: Integer);\nbegin\n  x := x * 2;\n  Bump(x, i);\nend;\n"
             "function LoopF(i: Integer): Integer;\nvar j: Integer;\nbegin\n"
             "  for j := 1 to 3 do\n"
             "    try Fail(i); finally Log := Log + IntToStr(j); if j = 2 then break else continue; end;\n"
             "  Log := Log + 'L';\nend;\n"
             "procedure LoopHost(i: Integer);\nvar j: Integer;\nbegin\n"
             "  for j := 1 to 3 do\n"
             "    try j := StrToInt('x'); finally Log := Log + IntToStr(j); break; end;\n"
             "  Log := Log + 'L';\nend;\n"
             "procedure InOn(i: Integer);\nbegin\n"
             "  try Fail(i); except on E: EConvertError do begin Log := Log + 'o'; L3(i + 1); end; end;\nend;\n"
             "function main: String;\nvar ") +
         MainVars + ";\nbegin\n  Log := '';\n" + MainBody + "\nend;\nend.";
}

// What the host sees of a run: outcome, last error and where each
// statement started.
String RvRaiseTraced(TKxInterpreterProgram& P, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Trace;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Trace += IntToStr(E.PosBeg()) + " "; }));
  const String Got = RvRaiseLast(P, Source);
  P.SetOnStatement(TNotifyEvent());
  return Got + " | " + Trace;
}

// Raises travelling back through light call frames end as the token reader
// ends them: the finally parts in order, exit, break and continue in a
// finally part, a raise in a finally part or a handler replacing the one in
// flight, var arguments not written back, a 'with' body, and the statement
// hook fired at the same places; each checked with and without the hook.
TEST(ReviewRaisePath, TravellingRaisesAgreeWithTheTokenReader) {
  RegisterTestBindings();
  const struct {
    const char *What, *Vars, *Body, *Want;
  } Cases[] = {
      {"three finally levels, then the handler", "s: Integer",
       "  try L3(1); except on E: EConvertError do Result := E.Message + ' ' + Log; end;",
       "bad 1 F123"},
      {"three finally levels, nothing raised", "s: Integer",
       "  try L3(0); except Result := 'no'; end;\n  Result := Log;", "F!!1!2!3!"},
      {"three finally levels, escaping", "s: Integer", "  L3(2);", ""},
      {"exit in a finally part while a raise is pending", "s: Integer",
       "  try ExitInFinally(1); Log := Log + 'x'; except Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"break and continue in a finally part while a raise is pending", "s: Integer",
       "  try LoopInFinally(1); Log := Log + 'x'; except Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"a raise in a finally part replaces the one pending", "s: Integer",
       "  try RaiseInFinally(1); except on E: Exception do Result := E.ClassName + ' ' + E.Message + ' ' + Log; end;",
       "EAbort in finally Fr"},
      {"a raise from a routine the handler calls", "s: Integer",
       "  try InOn(1); except on E: Exception do Result := E.Message + ' ' + Log; end;",
       "bad 2 FoF123"},
      {"var arguments two calls deep keep what was written before the raise", "v: Integer",
       "  v := 5;\n  try Pass(v, 1); except end;\n  Result := IntToStr(v) + ' ' + Log;",
       "11 F"},
      {"var arguments two calls deep, nothing raised", "v: Integer",
       "  v := 5;\n  try Pass(v, 0); except end;\n  Result := IntToStr(v) + ' ' + Log;",
       "111 F!"},
      // fpc: 5 (the field is the parameter: the write before the raise stays)
      {"an element's field as var argument keeps what was written before the raise", "v: Integer",
       "  Cells[1].Y := 4;\n  try Bump(Cells[1].Y, 2); except end;\n  Result := IntToStr(Cells[1].Y);", "5"},
      {"a finally part's break in a function called in an expression", "s: Integer",
       "  try s := LoopF(1); Log := Log + 'x'; except Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"a finally part's break, all in main", "j: Integer",
       "  try\n    for j := 1 to 3 do try raise EAbort.Create('a'); finally Log := Log + IntToStr(j); break; end;\n"
       "    Log := Log + 'x';\n  except Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"a finally part's break over a host routine's exception", "s: Integer",
       "  try LoopHost(1); Log := Log + 'x'; except Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"a finally part's break, taken by an on clause", "s: Integer",
       "  try LoopInFinally(1); except on E: EConvertError do Log := Log + 'h'; end;\n  Result := Log;",
       ""},
      {"a finally part's break, taken by an else part", "s: Integer",
       "  try LoopInFinally(1);\n  except on E: EAbort do Log := Log + 'a' else Log := Log + 'h'; end;\n"
       "  Result := Log;",
       ""},
      {"a finally part's break ends the caller's loop", "j: Integer",
       "  for j := 1 to 2 do begin\n    try LoopInFinally(1); except Log := Log + 'h'; end;\n"
       "    Log := Log + 'n';\n  end;\n  Result := Log;",
       ""},
      {"the run goes on after the handler", "i, s: Integer",
       "  s := 0;\n  for i := 1 to 4 do begin\n    try L1(i mod 2); except s := s + 10; end;\n"
       "    s := s + i;\n  end;\n  Result := IntToStr(s) + ' ' + Log;",
       ""},
  };
  for (const auto& C : Cases) {
    const String Source = RvRaiseFrames(C.Vars, C.Body);
    TTokenRead Read;
    const String Plain = RvRaiseLast(Read, Source);
    if (*C.Want) {
      EXPECT_EQ(Plain.substr(0, Plain.find(" | ")), C.Want) << C.What;
    }
    TTokenRead TracedRead;
    const String Traced = RvRaiseTraced(TracedRead, Source);
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) {
      EXPECT_EQ(RvRaiseLast(Compiled, Source), Plain) << C.What << ", run " << Run;
      EXPECT_EQ(RvRaiseTraced(Compiled, Source), Traced) << C.What << ", traced run " << Run;
    }
  }
}


// Button handlers of a script, fired by simulated clicks: one lets a raise
// out through light frames and finally parts, which reaches the host's
// exception event as it reaches it from the token reader; the other takes
// its raise itself. What the script logged and what the host saw agree.
String RvRaiseClicks(TKxInterpreterProgram& P) {
  ResetInputState();
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Out = new TButton(F.get());
  Out->SetParent(F.get());
  Out->SetBounds(10, 10, 75, 25);
  auto* In = new TButton(F.get());
  In->SetParent(F.get());
  In->SetBounds(100, 10, 75, 25);
  String Seen;
  const TExceptionEvent Was = Application->OnException;
  Application->OnException = TExceptionEvent(
      [&](TObject*, Exception* E) { Seen += String(E->ClassName()) + " " + E->Message() + "; "; });
  P.SetSource(
      "unit Ev;\nvar Log: String;\n"
      "procedure Fail(i: Integer);\nbegin\n  Log := Log + 'F';\n"
      "  if i > 0 then raise EConvertError.Create('click ' + IntToStr(i));\nend;\n"
      "procedure Mid(i: Integer);\nbegin\n  try Fail(i); finally Log := Log + 'm'; end;\nend;\n"
      "procedure Escapes(Sender: TObject);\nbegin\n  Log := Log + 'c';\n"
      "  try Mid(0); Mid(1); Log := Log + '!'; finally Log := Log + 'f'; end;\nend;\n"
      "procedure Takes(Sender: TObject);\nbegin\n"
      "  try Mid(2); except on E: EConvertError do Log := Log + '<' + E.Message + '>'; end;\nend;\n"
      "procedure Bind(A, B: TObject);\nbegin\n"
      "  TButton(A).OnClick := Escapes;\n  TButton(B).OnClick := Takes;\nend;\n"
      "function GetLog: String;\nbegin\n  Result := Log;\nend;\nend.");
  P.Compile();
  P.CallFunction("Bind", nullptr, {O2V(Out), O2V(In)});
  F->Show();
  Application->ProcessMessages();
  for (int I = 0; I < 2; ++I) {
    SimulateClick(Out->ClientToScreen(TPoint(5, 5)));
    Application->ProcessMessages();
    SimulateClick(In->ClientToScreen(TPoint(5, 5)));
    Application->ProcessMessages();
  }
  Application->OnException = Was;
  const String Log = VarToStr(P.CallFunction("GetLog", nullptr, {}));
  F.reset();
  Application->ProcessMessages();
  ResetInputState();
  return Log + " | host: " + Seen;
}

TEST(ReviewRaisePath, RaiseOutOfAClickHandlerReachesTheHost) {
  member_sites::RegisterHostUnits();
  member_sites::TTokenReadProgram Read;
  const String Want = RvRaiseClicks(Read);
  EXPECT_EQ(Want,
            "cFmFmfFm<click 2>cFmFmfFm<click 2> | host: EConvertError click 1; EConvertError click 1; ");
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(RvRaiseClicks(Compiled), Want);
}

// Deep recursion raising at the bottom, a finally part at every level and
// the handler at the top; and one level past the nesting limit, whose
// error travels the same way.
TEST(ReviewRaisePath, RaiseFromDeepRecursion) {
  RegisterTestBindings();
  auto Source = [](int Depth) {
    return "unit T;\nvar n, m: Integer;\n"
           "procedure Down(i: Integer);\nbegin\n  n := n + 1;\n"
           "  try\n    if i = 0 then raise EAbort.Create('bottom') else Down(i - 1);\n"
           "  finally\n    m := m + 1;\n  end;\nend;\n"
           "function main: String;\nbegin\n  n := 0; m := 0;\n  try Down(" +
           IntToStr(Depth) +
           "); except on E: Exception do Result := E.ClassName + ' ' + E.Message; end;\n"
           "  Result := Result + ' ' + IntToStr(n) + ' ' + IntToStr(m);\nend;\nend.";
  };
  for (const int Depth : {150, 5000}) {
    TTokenRead Read;
    const String Want = OutcomeOf(Read, Source(Depth));
    if (Depth == 150) {
      EXPECT_EQ(Want, "EAbort bottom 151 151");
    }
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(OutcomeOf(Compiled, Source(Depth)), Want) << Depth << ", run " << Run;
  }
}

// Two interpreters raising on two threads at once: each takes its own
// exceptions, with its own messages, through light frames and handlers.
TEST(ReviewRaisePath, RaisesOnTwoThreadsAtOnce) {
  RegisterTestBindings();
  auto Source = [](const char* Tag) {
    return String("unit T;\nvar n: Integer;\n"
                  "procedure Fail(i: Integer);\nbegin\n"
                  "  if i mod 3 = 0 then raise EConvertError.Create('") +
           Tag +
           "' + IntToStr(i));\n  n := n + 1;\nend;\n"
           "procedure Mid(i: Integer);\nbegin\n  try Fail(i); finally n := n + 10; end;\nend;\n"
           "function main: String;\nvar i, s: Integer;\nbegin\n  n := 0; s := 0;\n"
           "  for i := 1 to 3000 do\n"
           "    try Mid(i); except on E: EConvertError do if E.Message = '" +
           Tag + "' + IntToStr(i) then s := s + 1; end;\n"
           "  Result := IntToStr(s) + ' ' + IntToStr(n);\nend;\nend.";
  };
  String Got[2];
  std::thread T[2];
  const char* Tags[2] = {"a", "b"};
  for (int I = 0; I < 2; ++I)
    T[I] = std::thread([&, I] {
      TKxInterpreterProgram P(nullptr);
      Got[I] = OutcomeOf(P, Source(Tags[I]));
    });
  for (auto& Th : T) Th.join();
  EXPECT_EQ(Got[0], "1000 32000");
  EXPECT_EQ(Got[1], "1000 32000");
}


// The class an 'on' clause names, when what the name means changes between
// runs of the same body: the used unit comes to declare a variable or a
// constant of that name, or loses it again; the host registers a class of
// that name; another source runs between. Each run gives what the token
// reader gives under the same changes.
TEST(ReviewRaisePath, OnClauseNameMeaningChangesBetweenRuns) {
  RegisterTestBindings();
  const String Main =
      "unit M;\nuses U;\n"
      "procedure Fail(i: Integer);\nbegin\n  raise EConvertError.Create('c' + IntToStr(i));\nend;\n"
      "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 2 do\n"
      "    try Fail(i);\n"
      "    except\n      on E: EReviewRvName do Result := Result + 'named ';\n"
      "      on E: EConvertError do Result := Result + 'conv ';\n    end;\nend;\nend.";
  const String Other = "unit O;\nfunction main: String;\nbegin\n  Result := 'other';\nend;\nend.";
  // The used unit's source for each run, in turn; an empty one stands for
  // the other source run in between.
  const char* Units[] = {
      "unit U;\nvar EReviewRvName: TObject;\nend.",  // a variable: not a class
      "unit U;\nconst EReviewRvName = 3;\nend.",     // a constant: not a class
      "unit U;\nend.",                                // nothing: undeclared
      "",                                             // another source between
      "unit U;\nend.",                                // the host registers the name
      "unit U;\nend.",
      "unit U;\nvar EReviewRvName: Integer;\nend.",  // a variable hides the class
      "unit U;\nend.",                                // and goes again
      "",
      "unit U;\nconst EReviewRvName = 'x';\nend.",
  };
  String UnitSource;
  auto Serve = [&](TKxInterpreterProgram& P) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&](const String& Name, String& Source, bool& Done) {
      if (!SameText(Name, "U")) return;
      Source = UnitSource;
      Done = true;
    }));
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  Serve(Read);
  Serve(Compiled);
  int Step = 0;
  for (const char* U : Units) {
    ++Step;
    // From the fifth step on the host answers the name with a class.
    if (Step == 5) GlobalKxInterpreterAdapter()->AddClass(String(), EConvertError::StaticClass(), "EReviewRvName");
    UnitSource = U;
    const String& Source = *U ? Main : Other;
    const String Want = OutcomeOf(Read, Source);
    if (Step == 3) {
      EXPECT_EQ(Want.substr(0, 9), "error 104") << Want;
    }
    if (Step == 6 || Step == 8) {
      EXPECT_EQ(Want, "named named ");
    }
    if (Step == 7) {
      EXPECT_EQ(Want.substr(0, 9), "error 106") << Want;
    }
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "step " << Step;
  }
}

// Names that mean something else inside a run: a local and a parameter
// of the routine, and an 'on' clause's own variable named like the class a
// clause inside it names.
TEST(ReviewRaisePath, OnClauseNamesShadowedWithinARun) {
  RegisterTestBindings();
  const char* Sources[] = {
      "unit T;\nfunction main: String;\nvar i, EAbort: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 2 do\n"
      "    try raise EConvertError.Create('x'); except on E: EAbort do Result := 'a'; end;\n"
      "end;\nend.",
      "unit T;\nfunction Inner(EAbort: Integer): String;\nbegin\n"
      "  try raise EConvertError.Create('x'); except on E: EAbort do Result := 'a'; end;\n"
      "end;\nfunction main: String;\nbegin\n  Result := Inner(1);\nend;\nend.",
      "unit T;\nfunction main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
      "  for i := 1 to 2 do\n"
      "    try raise EAbort.Create('o');\n"
      "    except on EConvertError: EAbort do\n"
      "      try raise EAbort.Create('i');\n"
      "      except on E: EConvertError do Result := Result + E.Message; end;\n"
      "    end;\nend;\nend.",
  };
  for (const char* S : Sources) {
    TTokenRead Read;
    const String Want = OutcomeOf(Read, S);
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, S), Want) << S << "\nrun " << Run;
  }
}

}  // namespace
