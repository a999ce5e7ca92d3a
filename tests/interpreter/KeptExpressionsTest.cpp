// Expressions are kept after their first evaluation and later walked from the
// kept form. Every script here runs several times in one interpreter: the
// first run reads the source, the later ones use what was kept, and all of
// them must agree on results, errors and what the host sees.
#include "TestBindings.h"

using namespace kxtest;

namespace {

class KeptExpressions : public ::testing::Test {
 protected:
  // gtest calls this before each test body, so the bindings are registered before a program is
  // made.
  void SetUp() override { RegisterTestBindings(); }
};

// The outcome of one run: the result, or the error's code, position, line,
// unit, names and message.
String KeptOutcome(TKxInterpreterProgram& P) {
  // An interpreter error is an Exception too, so its handler has to stand first; the other way
  // round its code, position and names would drop out of the text.
  try {
    P.Run();
    // The sign in front keeps a result apart from an error, even for a script whose result reads
    // like an error message.
    return "= " + VarToStr(P.Value());
  } catch (EKxInterpreterError& E) {
    return Format("error %d at %d line %d unit %s names %s/%s: %s",
                  {E.ErrCode, E.ErrPos, E.ErrLine, E.ErrUnitName, E.ErrName, E.ErrName2,
                   E.Message()});
  } catch (Exception& E) {
    // A plain Exception has no script line to give, so the line comes from the program's record of
    // its last error.
    return String(E.ClassName()) + ": " + E.Message() + " last error line " +
           IntToStr(P.LastError()->ErrLine);
  }
}

// Runs Source three times; every run must give Expected.
void ExpectEveryRun(const char* Name, const String& Source, const String& Expected) {
  // One program serves all three runs. Made inside the loop, it would turn each run into a first
  // one and leave the kept form untested.
  TKxInterpreterProgram P(nullptr);
  P.SetSource(Source);
  // Run 1 builds the kept form, run 2 walks it, and run 3 shows whether that walk left it intact.
  for (int Run = 1; Run <= 3; ++Run) {
    String Got = KeptOutcome(P);
    EXPECT_EQ(Got, Expected) << Name << ", run " << Run;
  }
}

}  // namespace

// The first script has a parameter named Length and a local named Copy beside a call of the
// routine Length. F(4) gives 4 * 100 + 2 * 10 + 3 = 423, the routine adds 2 * 1000 and Pos adds 2,
// so a name kept with the wrong meaning changes 2425.
TEST_F(KeptExpressions, ResultsStayTheSame) {
  struct TCase {
    const char* Name;
    const char* Source;
    const char* Expected;
  };
  // The totals are built so that a slip shows in its own digits. In the break and continue case, i
  // = 1, 3, 4 and 5 add 13 to n, and finally adds 100 for each of the six passes, the continue and
  // the break included: n = 613 and i = 6 give 61306. In the exit case, G counts 1 and 2, adds
  // 1000 in the third pass and 1 more in finally, so two calls give 2 * 1003. The operator case
  // joins 7, n, -1, 1 and -5.
  const TCase Cases[] = {
      {"a local, a unit variable and adapter routines sharing names", R"(
        unit A;
        var Trim: Integer;
        function F(Length: Integer): Integer;
        var Copy: Integer;
        begin Copy := 2; Result := Length * 100 + Copy * 10 + Trim; end;
        function main: Integer;
        begin Trim := 3; Result := F(4) + Length('ab') * 1000 + Pos('b', 'ab'); end;
        end.)",
       "= 2425"},
      {"elements of local arrays", R"(
        unit A;
        function main: Integer;
        var a: array [1..5] of Integer; b: array of String; i, n: Integer;
        begin
          SetLength(b, 3);
          for i := 1 to 5 do a[i] := i * i;
          for i := 0 to 2 do b[i] := IntToStr(a[i + 1] + a[5 - i]);
          n := 0;
          for i := 2 to 5 do n := n + a[i] - a[i - 1] + Length(b[i mod 3]);
          Result := n;
        end;
        end.)",
       "= 32"},
      {"recursion", R"(
        unit A;
        function Fib(n: Integer): Integer;
        begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;
        function main: Integer; begin Result := Fib(15); end;
        end.)",
       "= 610"},
      {"var parameters are written back", R"(
        unit A;
        procedure Bump(var x: Integer; by: Integer); begin x := x + by; end;
        procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;
        function main: Integer;
        var i, n, m: Integer;
        begin
          n := 0; m := 5;
          for i := 1 to 4 do Bump(n, i);
          Swap(n, m);
          Result := n * 100 + m;
        end;
        end.)",
       "= 510"},
      {"break and continue through blocks and try/finally", R"(
        unit A;
        function main: Integer;
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 10 do begin
            try
              begin if i = 2 then continue; if i = 6 then break; n := n + i; end;
            finally
              n := n + 100;
            end;
          end;
          Result := n * 100 + i;
        end;
        end.)",
       "= 61306"},
      {"exit through a loop and try/finally", R"(
        unit A;
        function G: Integer;
        var i: Integer;
        begin
          Result := 0; i := 0;
          while true do begin
            i := i + 1;
            try
              if i = 3 then begin Result := Result + 1000; exit; end;
            finally
              Result := Result + 1;
            end;
          end;
          Result := -1;
        end;
        function main: Integer; begin Result := G + G; end;
        end.)",
       "= 2006"},
      {"operators, precedence and conversions", R"(
        var a, b: Integer; x: Double; s: String;
        begin
          a := 7; b := 2; x := 1.5; s := 'n';
          Result := IntToStr(a div b * b + a mod b) + s + FloatToStr(x * -b + (a - 1) / 3) +
                    IntToStr(Ord(not (a > b) or (a >= b) and (b <= a))) + IntToStr(-a + +b);
        end)",
       "= 7n-11-5"},
      {"an empty variable in parentheses is no expression", R"(
        var v: Variant; n: Integer;
        begin n := 0; while n < 2 do begin n := n + 1; Result := (v); end; end)",
       "error 103 at 105 line -1 unit  names Expression/';': Expression expected but ';' found"},
  };
  // The position 105 in the last case counts from 0, includes the line break and the indentation
  // that open the raw string, and lands on the semicolon after (v). Reindenting that script moves
  // it.
  for (const TCase& C : Cases) ExpectEveryRun(C.Name, C.Source, C.Expected);
}

// Two checks work together: the table fixes the failure and its position, and comparing whole
// outcome texts between runs covers the line, unit, names and message without spelling them out.
TEST_F(KeptExpressions, ErrorsAreRaisedAtTheSamePoint) {
  // Each expression here is evaluated well at least once (and so kept)
  // before it fails. Where the failure takes its position from the token
  // stream, the expected position is the token the evaluation stands at:
  // for an operator, the token after its right operand. Marker finds it (in
  // unit B's text when it starts with "B:").
  struct TCase {
    const char* Source;
    const char* Failure;  // interpreter error code, or the host exception's class
    // The first occurrence of this text gives the expected position; null leaves the position
    // unchecked, as for the deep recursion.
    const char* Marker;
  };
  // Deep(3) calls itself down to n = 0, so the division fails several calls deep in another unit's
  // text. The name after the plus is declared nowhere: the expected failure is the division's,
  // which therefore has to come before that name is looked up.
  const String UnitB =
      "unit B;\n\nfunction Deep(n: Integer): Integer;\nbegin\n  if n = 0 then\n"
      "    Result := 10 div (n - n) + nowhere\n  else\n    Result := Deep(n - 1);\nend;\nend.";
  // The loops set the moment of failure. In (i + 1) * 10 div (3 - i) + 1 the passes give 11 and 31
  // before i = 3 divides by zero; the array is read at 0, 1 and 2 before index 3 raises 171. A
  // marker such as "+ 1;" keeps its semicolon because a bare "+ 1" would be found earlier, inside
  // the parentheses.
  const TCase Cases[] = {
      {"unit A;\nuses B;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  for i := 3 downto 0 do\n"
       "    Result := 1 + Deep(i);\nend;\nend.",
       "EDivByZero", "B:+ nowhere"},
      {"var s: String; i: Integer;\nbegin\n  s := '4';\n  for i := 1 to 3 do begin\n"
       "    Result := i + s * 2;\n    s := 'x';\n  end;\nend",
       "53", ";\n    s := 'x'"},
      {"var i: Integer;\nbegin\n  for i := 1 to 3 do\n    Result := (i + 1) * 10 div (3 - i) + 1;\nend",
       "EDivByZero", "+ 1;"},
      {"var i: Integer; s: String;\nbegin\n  i := 0; s := '5';\n  repeat i := i + 1; if i = 2 then s := 'z';\n"
       "    Result := i * 2 + StrToInt(s) - 1; until i > 2;\nend",
       "EConvertError", "- 1;"},
      {"var v, w: Variant; i: Integer;\nbegin\n  v := 1;\n  for i := 1 to 2 do begin\n    Result := (v);\n"
       "    v := w;\n  end;\nend",
       "103", ";\n    v := w"},
      {"var i: Integer;\nbegin\n  for i := 1 to 3 do\n    Result := i + Host;\nend", "104", "Host;"},
      {"var a: array [0..2] of Integer; i: Integer;\nbegin\n  for i := 0 to 5 do\n"
       "    Result := a[i] * 2 + 1;\nend",
       "171", "* 2"},
      // past the stacks through recursion, after shallower calls went well
      {"unit A;\nfunction F(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := 1 + F(n - 1);\n"
       "end;\nfunction main: Integer;\nbegin\n  Result := F(5) + F(100000);\nend;\nend.",
       "2", nullptr},
  };
  for (const TCase& C : Cases) {
    const String Source = C.Source;
    // The library's own class: descendants do not get locals read directly.
    TKxInterpreterProgram P(nullptr);
    // Only B is answered, with Done set to report it. The handler holds UnitB by reference, which
    // works because the table's texts outlive the program made in this loop.
    P.SetOnGetUnitSource(
        TKxInterpreterGetUnitSource([&](const String& Name, String& Text, bool& Done) {
          if (Cmp(Name, "B")) {
            Text = UnitB;
            Done = true;
          }
        }));
    // The count runs on across the runs of one case. With one question per evaluation, a run uses
    // up three, two answered and the third left open, so the next run starts at a multiple of 3
    // and fails in the same pass.
    int Answers = 0;
    P.SetOnGetValue(TKxInterpreterGetValue(
        [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs&, bool& Done) {
          // The name is compared first, so questions about other names do not move the count.
          if (Cmp(Name, "Host") && Answers++ % 3 < 2) {
            Value = 5;
            Done = true;
          }
        }));
    P.SetSource(Source);
    String First;
    for (int Run = 1; Run <= 3; ++Run) {
      String Failure;
      // No token stands at -1, so a run that ends without an error cannot match a marker that is
      // in the text.
      Integer Pos = -1;
      try {
        P.Run();
        Failure = "none";
      } catch (EKxInterpreterError& E) {
        Failure = IntToStr(E.ErrCode);
        Pos = E.ErrPos;
      } catch (Exception& E) {
        Failure = E.ClassName();
        Pos = P.LastError()->ErrPos;
      }
      EXPECT_EQ(Failure, C.Failure) << Source << ", run " << Run;
      if (C.Marker) {
        String M = C.Marker;
        // Searching backwards from index 0 can match only at the very start, which makes this a
        // test for the prefix.
        bool InB = M.rfind("B:", 0) == 0;
        // The offset counts from 0 like the error positions, and is taken in the unit's own text
        // for B, not in the main source.
        Integer Want = Integer((InB ? UnitB : Source).find(InB ? M.substr(2) : M));
        EXPECT_EQ(Pos, Want) << Source << ", run " << Run;
      }
      // Everything else the error carries repeats too.
      String Now = KeptOutcome(P);
      // KeptOutcome has just run the script again, so a round makes two runs, and the text stored
      // in the first round already comes from the second run.
      if (Run == 1) {
        First = Now;
      } else {
        EXPECT_EQ(Now, First) << Source << ", run " << Run;
      }
    }
  }
}

// The loop adds 7 * 1 + 10 * i for i = 1 to 3, that is 17 + 27 + 37 = 81. The result alone would
// not show a host call that was repeated, dropped or moved, so the calls themselves are recorded.
TEST_F(KeptExpressions, HostSeesTheSameCalls) {
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Seen;
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        // The entry is made before the name is tested, so questions this handler leaves unanswered
        // are compared too. The position is read during the call, which shows whether a kept walk
        // stands where the first reading stood.
        Seen.push_back(Name + "/" + IntToStr(Args.Count) + "/" + IntToStr(Args.ResultUsed ? 1 : 0) +
                       "@" + IntToStr(static_cast<TKxInterpreterExpression&>(P).PosBeg()));
        if (Cmp(Name, "Host")) {
          Value = Args.Count ? Args.Values[0].AsInteger() * 10 : 7;
          Done = true;
        }
      }));
  int Statements = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Statements; }));
  P.SetSource(R"(
    unit A;
    var u: Integer;
    function main: Integer;
    var i, n: Integer;
    begin
      n := 0; u := 1;
      for i := 1 to 3 do n := n + Host * u + Host(i);
      Result := n;
    end;
    end.)");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 81);
  // A copy is needed, since Seen is cleared and filled again below.
  const std::vector<String> First = Seen;
  const int FirstStatements = Statements;
  // Two empty lists would agree and prove nothing, so the test stops here if the handler was not
  // called.
  ASSERT_FALSE(First.empty());
  for (int Run = 2; Run <= 3; ++Run) {
    // Both records start empty for each run; otherwise the calls and statements would add up over
    // the runs.
    Seen.clear();
    Statements = 0;
    P.Run();
    EXPECT_EQ(P.Value().AsInteger(), 81);
    EXPECT_EQ(Seen, First) << "run " << Run;
    EXPECT_EQ(Statements, FirstStatements) << "run " << Run;
  }
}

TEST_F(KeptExpressions, ChangedSourcesAreReadAfresh) {
  // The same layout, so the same positions, with other tokens.
  TKxInterpreterProgram P(nullptr);
  P.SetSource("var x: Integer; begin x := 4; Result := x + 1; end");
  P.Run();
  // The second run uses what was kept, so the change of source below meets a form that has been in
  // use.
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 5);
  P.SetSource("var x: Integer; begin x := 4; Result := x * 3; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 12);
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 12);
  // This changes the text below SetSource, so forgetting kept expressions in SetSource alone would
  // not be enough: x - 3 has to give 1, not the earlier 12.
  P.GetPas()->SetText("var x: Integer; begin x := 4; Result := x - 3; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 1);
  // Going back to the first text has to give 5 again, with nothing left over from the two texts in
  // between.
  P.SetSource("var x: Integer; begin x := 4; Result := x + 1; end");
  P.Run();
  EXPECT_EQ(P.Value().AsInteger(), 5);

  // A used unit whose text changes between runs.
  String UnitB = "unit B; function V: Integer; begin Result := 2 + 2; end; end.";
  class THost : public TKxInterpreterProgram {
   public:
    explicit THost(String& Text) : TKxInterpreterProgram(nullptr), FText(Text) {}
    bool GetUnitSource(const String& UnitName, String& Source) override {
      if (!Cmp(UnitName, "B")) return false;
      Source = FText;
      return true;
    }
    // A reference, so that assigning UnitB below changes what the next request for the unit
    // returns.
    String& FText;
  } H(UnitB);
  H.SetSource("unit A; uses B; function main: Integer; begin Result := V; end; end.");
  H.Run();
  H.Run();
  EXPECT_EQ(H.Value().AsInteger(), 4);
  UnitB = "unit B; function V: Integer; begin Result := 2 * 5; end; end.";
  // The main source is the same text as before and only the unit differs, 2 + 2 against 2 * 5 in
  // the same layout. Comparing the main text alone would miss the change and give 4.
  H.SetSource("unit A; uses B; function main: Integer; begin Result := V; end; end.");
  H.Run();
  EXPECT_EQ(H.Value().AsInteger(), 10);
}
