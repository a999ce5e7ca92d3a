// Records a script hands to host routines (a search FindFirst opens into a
// local TSearchRec) belong to the run that declared them: once the run or
// the routine is over, nothing the body keeps still holds the record, so
// its search is closed while the program lives on. Compiled bodies and the
// token reader alike.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {
namespace fs = std::filesystem;

size_t RcrhOpenFiles() {
  size_t N = 0;
  for ([[maybe_unused]] const auto& E : fs::directory_iterator("/proc/self/fd")) ++N;
  return N;
}

class ReviewCallRecordsHeld : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    char Tmpl[] = "/tmp/kxrcrhXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
    for (const char* N : {"a.txt", "b.txt"}) {
      const int S = open((Root / N).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(S, 0);
      close(S);
    }
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Root, E);
  }
  String Mask() const { return "'" + (Root / "*").string() + "'"; }
  fs::path Root;
};

// The outcome of Source run in P (a unit's function main when it is a
// unit): its value, or the error's message.
String RcrhOutcome(TKxInterpreterProgram& P, const String& Source) {
  P.SetSource(Source);
  try {
    if (Source.rfind("unit", 0) == 0) {
      P.Compile();
      return VarToStr(P.CallFunction("main", nullptr, {}));
    }
    P.Run();
    return VarToStr(P.Value());
  } catch (const Exception& E) {
    return E.ClassName() + ": " + E.Message();
  }
}

TEST_F(ReviewCallRecordsHeld, SearchesCloseWithTheRunWhileTheProgramLives) {
  const String M = Mask();
  struct {
    const char* Name;
    String Source;
    const char* Want;
  } const Cases[] = {
      {"a call statement", "var r: TSearchRec; begin FindFirst(" + M + ", 0, r); Result := 'x'; end", "x"},
      {"an argument of a call",
       "var r: TSearchRec; begin Result := IntToStr(FindFirst(" + M + ", 0, r)); end", "0"},
      {"a right side", "var r: TSearchRec; i: Integer; begin i := FindFirst(" + M + ", 0, r) + 1; "
       "Result := IntToStr(i); end", "1"},
      {"a condition", "var r: TSearchRec; begin if FindFirst(" + M + ", 0, r) = 0 then Result := r.Name; end",
       nullptr},
      {"an element of an array of records",
       "var a: array[1..2] of TSearchRec; begin FindFirst(" + M + ", 0, a[2]); Result := 'x'; end", "x"},
      {"a routine's local, called in a loop",
       "unit U; function Walk: Integer; var r: TSearchRec; begin Result := FindFirst(" + M + ", 0, r); end; "
       "function main: string; var i, n: Integer; begin for i := 1 to 3 do n := n + Walk; "
       "Result := IntToStr(n); end; end.",
       "0"},
      {"a record handed on to a routine's var parameter",
       "unit U; function Open(var r: TSearchRec): Integer; begin Result := FindFirst(" + M + ", 0, r); end; "
       "function main: string; var r: TSearchRec; begin Result := IntToStr(Open(r) + Open(r)); end; end.",
       "0"},
      {"a routine first run after the search opened",
       "unit U; function Keep(var v: TSearchRec): Integer; begin Result := 1; end; "
       "function main: string; var r: TSearchRec; begin FindFirst(" + M + ", 0, r); "
       "Result := IntToStr(Keep(r) + Keep(r)); end; end.",
       "2"},
  };
  for (const bool Tokens : {false, true}) {
    for (const auto& C : Cases) {
      SCOPED_TRACE(String(C.Name) + (Tokens ? ", token-read" : ", compiled"));
      const size_t Before = RcrhOpenFiles();
      TKxInterpreterProgram P(nullptr);
      if (Tokens) KxSetTokenReading(P, true);
      // Twice: the first run compiles the body, the second runs what it keeps.
      for (int Run = 0; Run < 2; ++Run) {
        const String Out = RcrhOutcome(P, C.Source);
        if (C.Want) EXPECT_EQ(Out, C.Want);
        else EXPECT_TRUE(Out == "a.txt" || Out == "b.txt") << Out;
        EXPECT_EQ(RcrhOpenFiles(), Before) << "a folder stays open after run " << Run;
      }
    }
  }
}

// Arguments without calls that the compiled tree cannot work out ahead are
// read where they stand, after the calls before them ran: what those calls
// changed (a unit-level variable, a var argument) is what the argument
// reads, and an error comes at its own place. Compared with the token
// reader: value, error, place, line, last error, stream, hooks.
const char* const RcrhDecls =
    "unit W;\nvar\n  Acc: Integer;\n"
    "function Bump(n: Integer): Integer;\nbegin\n  Acc := Acc + n;\n  Result := n;\nend;\n"
    "function SetTo(var v: Integer; n: Integer): Integer;\nbegin\n  v := n;\n  Result := n;\nend;\n"
    "function Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n";

// The outcome with the last error and the last value (by its type where
// it cannot be shown as text: a nil object).
String RcrhRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  try {
    return Out + " value " + VarToStr(P.Value());
  } catch (const Exception&) {
    return Out + " value of type " + IntToStr(Integer(P.Value().Data().VType));
  }
}

// The statements a second compiled run of Source (the first compiles it)
// hands to the token reader: none.
void RcrhExpectNoTokenRead(const char* Name, const String& Source) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  RcrhRun(P, Source, ltNothing, Lines);
  const std::uint64_t Before = KxTokenReadStatements();
  RcrhRun(P, Source, ltNothing, Lines);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Name << "\n" << KxTokenReadKinds();
}

TEST_F(ReviewCallRecordsHeld, ArgumentsReadAfterTheCallsBeforeThem) {
  RegisterTestBindings();
  static const bool Classes = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Classes;
  const TBothWaysCase Cases[] = {
      {"a unit-level divisor a call before sets",
       "function main: Integer;\nbegin\n  Acc := 0;\n  Result := Bump(5) + Sq(10 div Acc);\nend;", "= 9",
       true},
      {"a local divisor a var argument before sets",
       "function main: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Result := SetTo(z, 5) + Sq(10 div z);\nend;",
       "= 9", true},
      {"the failing argument of a nested call, uncaught",
       "function main: Integer;\nvar z: Integer;\nbegin\n  z := 0;\n  Acc := 0;\n"
       "  Result := Sq(Bump(2) + 10 div z);\nend;",
       "", true},
      {"a failing argument beside a member of no object",
       "function main: Integer;\nvar L: TStringList; z: Integer;\nbegin\n  z := 0;\n"
       "  Result := Bump(1) + L.Count + Sq(1 div z);\nend;",
       "", true},
      {"failing by turns past the give-up count, with the calls' effects kept",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Acc := 0;\n  Result := 0;\n  for i := 1 to 80 do\n"
       "    try\n      Result := Result + Bump(1) + Sq(i div (i mod 2));\n    except\n"
       "      Result := Result + 1000;\n    end;\n  Result := Result * 1000 + Acc;\nend;",
       "= ", true},
  };
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(RcrhDecls) + C.Source + "\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               RcrhRun);
    if (C.Compiled) RcrhExpectNoTokenRead(C.Name, Source);
  }
}

// A member called as a statement on a local holding no object: error 109
// at the member, and the last value holds what the name held (nil), as
// reading the designator leaves it.
TEST_F(ReviewCallRecordsHeld, CallStatementsOnNoObjectKeepTheNamesValue) {
  static const bool Classes = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Classes;
  const TBothWaysCase Cases[] = {
      {"a nil local's method", "  L := nil;\n  L.Add('a');", "error 109", true},
      {"a nil local's method given a call", "  L := nil;\n  L.Add(IntToStr(Sq(2)));", "error 109", true},
      {"a nil local's chain", "  L := nil;\n  L.Objects[0].Free;", "error 109", false},
      {"a local never given an object", "  L.Clear;", "error 109", false},
  };
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(RcrhDecls) + "function main: Integer;\nvar L: TStringList;\nbegin\n  Result := 1;\n" +
                          C.Source + "\nend;\nend.";
    // (The host name events would show the nil object as text, which it
    // cannot be.)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements}, C.Want, false,
                                               RcrhRun);
    if (C.Compiled) RcrhExpectNoTokenRead(C.Name, Source);
  }
}

}  // namespace
}  // namespace kxtest
