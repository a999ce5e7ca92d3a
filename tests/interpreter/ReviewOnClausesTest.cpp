// 'on' clauses and a bare raise, compiled and read from the tokens: the
// outcome, the error's number and place, the statement hook's trace and the
// host's name traffic must be the same either way.
#include "Helpers.h"
#include "TestBindings.h"

#include <cstring>
#include <random>
#include <utility>

using namespace kxtest;

namespace {

// A run as the host sees it: outcome, error place, statement positions
// and the names asked for and stored.
String ReviewOnRun(TKxInterpreterProgram& P, const String& Source, bool Names) {
  // The hooks need the current position, which is read through the expression base class. This is
  // a reference to P itself, so the positions follow the run as it moves.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // Collects the hooks' reports in the order they arrive. The hooks hold it by reference, so they
  // must be gone before it is.
  String Trace;
  // Writes one entry per statement, such as s12 for a statement beginning at position 12. A
  // statement that one program skips or visits twice therefore changes the text even when the
  // result stays equal.
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Trace += "s" + IntToStr(E.PosBeg()) + " "; }));
  // Logs each name the host is asked for with its argument count and position, so an extra,
  // missing or reordered request shows up. Without Names this hook is not set at all, and the
  // programs run without it.
  if (Names) P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        Trace += "get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()) + " ";
        // Host is the one name answered here, with 7. For other names Done is left as it came, so
        // logging them does not change how they are found.
        if (Cmp(Name, "Host")) {
          V = 7;
          Done = true;
        }
      }));
  // The counterpart for stores: name and value are logged, but only Sink is accepted. A store to
  // another name is merely observed.
  if (Names) P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool& Done) {
        Trace += "set " + Name + "=" + VarToStr(V) + " ";
        if (Cmp(Name, "Sink")) Done = true;
      }));
  // Clears the hooks when the function ends, also when an exception ends it. The lambdas refer to
  // the locals E and Trace, and ReviewOnSame runs the same program again afterwards, so a hook
  // left in place would write into a string that no longer exists. Being declared after Trace,
  // this object is destroyed before it.
  struct TReset {
    TKxInterpreterProgram& P;
    ~TReset() {
      P.SetOnStatement(TNotifyEvent());
      P.SetOnGetValue(TKxInterpreterGetValue());
      P.SetOnSetValue(TKxInterpreterSetValue());
    }
  } Reset{P};
  P.SetSource(Source);
  // The outcome is stored in a variable first because the next line reads the stream position and
  // the trace, and both are complete only after the run.
  const String Out = PlacedOutcomeOf(P);
  return Out + " stream@" + IntToStr(E.GetCurPos()) + " | " + Trace;
}

// Runs Source compiled and token-read, twice each, with and without the
// hooks; the compiled outcome (without hooks) is returned.
String ReviewOnSame(const char* Name, const String& Source) {
  // One program of each kind serves all runs of a source. Plain and hooked runs alternate on them,
  // so a body must give the same outcome before, between and after runs with hooks.
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  String First;
  for (int Run = 1; Run <= 2; ++Run) {
    EXPECT_EQ(OutcomeOf(Compiled, Source), OutcomeOf(Read, Source)) << Name << ", run " << Run;
    // The first pass sets only the statement hook, the second adds the two name hooks. A mismatch
    // in the second alone points at how names are looked up, not at the order of statements.
    for (bool Names : {false, true})
      EXPECT_EQ(ReviewOnRun(Compiled, Source, Names), ReviewOnRun(Read, Source, Names))
          << Name << ", traced run " << Run << (Names ? " with names" : "");
    // Runs the source once more on the compiled program to get the text for the caller. The token
    // reader needs no such run, since the comparison above has already tied the two outcomes
    // together.
    if (First.empty()) First = OutcomeOf(Compiled, Source);
  }
  return First;
}

// Registers the test bindings before each test, because the sources call host functions such as
// HostFail.
class ReviewOnClauses : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// One row: a label, the source, and the text its outcome has to begin with.
struct TReviewOnCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome's start
};

// Agreement of the two programs is checked inside ReviewOnSame; this loop adds the check that the
// shared outcome is also the right one. Without it, both programs could be wrong in the same way
// and still pass.
void ReviewOnTable(const std::vector<TReviewOnCase>& Cases) {
  for (const TReviewOnCase& C : Cases) {
    String Got = ReviewOnSame(C.Name, C.Source);
    // Only the first strlen(Want) characters are compared. A row expecting error 181 thus fixes
    // the error's number but not its place, which ReviewOnSame has already compared between the
    // two programs.
    EXPECT_EQ(Got.substr(0, strlen(C.Want)), C.Want) << C.Name << ": " << Got;
  }
}

// Flags and routine calls inside clauses.
TEST_F(ReviewOnClauses, FlowLeavingClausesAndRoutineCalls) {
  // In the continue row the odd passes i = 1, 3 and 5 add 1 and 10 each, while the even ones raise
  // and continue past both additions: 33. In the exit row HostFail raises before Result is
  // changed, the clause doubles it, and exit skips the final -1, so F(4) + F(5) is 8 + 10 = 18. In
  // the last row Safe handles an exception while the caller's clause is still open. It returns 100
  // + 1, and E.Message must still be z afterwards, which adds the last 1 of 102.
  ReviewOnTable({
      {"continue in a clause", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 5 do begin
            try
              if i mod 2 = 0 then raise EConvertError.Create('c');
              n := n + 1;
            except
              on E: EConvertError do continue;
            end;
            n := n + 10;
          end;
          Result := n;
        end)",
       "33"},
      {"exit in a clause keeps the result", R"(
        unit A;
        function F(k: Integer): Integer;
        begin
          Result := k;
          try
            Result := Result + Length(HostFail('x'));
          except
            on E: EConvertError do begin Result := Result * 2; exit; end;
          end;
          Result := -1;
        end;
        function main: Integer;
        begin
          Result := F(4) + F(5);
        end;
        end.)",
       "18"},
      {"a routine raising, the caller's clause taking it", R"(
        unit A;
        procedure Boom(s: String);
        begin
          raise EConvertError.Create(s);
        end;
        function main: String;
        begin
          Result := '';
          try
            Boom('deep');
          except
            on EDivByZero do Result := 'wrong';
            on X: EConvertError do Result := X.Message + X.ClassName;
          end;
        end;
        end.)",
       "deepEConvertError"},
      {"a bare raise in a routine called from a clause", R"(
        unit A;
        procedure Again;
        begin
          raise;
        end;
        function main: String;
        begin
          Result := '';
          try
            try
              raise EDivByZero.Create('z');
            except
              on E: EDivByZero do begin Result := 'in '; Again; Result := 'not'; end;
            end;
          except
            on E: Exception do Result := Result + E.ClassName + E.Message;
          end;
        end;
        end.)",
       ""},
      {"a clause calling a routine that handles its own", R"(
        unit A;
        function Safe: Integer;
        begin
          try
            Result := Length(HostFail('q'));
          except
            on E: EConvertError do Result := 100 + Length(E.Message);
          end;
        end;
        function main: Integer;
        begin
          try
            raise EDivByZero.Create('z');
          except
            on E: EDivByZero do Result := Safe + Length(E.Message);
          end;
        end;
        end.)",
       "102"},
  });
}

// Exceptions raised inside clauses, finally parts and re-raising.
TEST_F(ReviewOnClauses, RaisingInsideClausesAndFinallyParts) {
  // The strings in s record the order of the steps. In the row with fin, no inner clause takes the
  // EDivByZero, so the finally part runs on the way out and the outer clause adds the class name
  // after it. Where a clause raises its own variable E, the outer clause must see the same
  // message, whether a script statement or the host raised it first. The division by n = 0 inside
  // a clause has no handler around it, so it leaves the program as EDivByZero.
  ReviewOnTable({
      {"a new exception from a clause", R"(
        var s: String;
        begin
          s := '';
          try
            try
              raise EDivByZero.Create('z');
            except
              on E: EDivByZero do raise EConvertError.Create('from ' + E.Message);
            end;
          except
            on E: EConvertError do s := E.Message;
          end;
          Result := s;
        end)",
       "from z"},
      {"a finally part inside a clause", R"(
        var s: String;
        begin
          s := '';
          try
            s := HostFail('h');
          except
            on E: EConvertError do
              try
                s := s + E.Message;
              finally
                s := s + 'f';
              end;
          end;
          Result := s;
        end)",
       "hf"},
      {"a finally part around clauses that take nothing", R"(
        var s: String;
        begin
          s := '';
          try
            try
              try
                raise EDivByZero.Create('z');
              except
                on E: EConvertError do s := 'wrong';
              end;
            finally
              s := s + 'fin ';
            end;
          except
            on E: Exception do s := s + E.ClassName;
          end;
          Result := s;
        end)",
       "fin EDivByZero"},
      {"a bare raise in a finally part inside a clause", R"(
        var s: String;
        begin
          s := '';
          try
            try
              raise EDivByZero.Create('z');
            except
              on E: EDivByZero do
                try
                  s := 'a';
                finally
                  raise;
                end;
            end;
          except
            on E: Exception do s := s + E.ClassName;
          end;
          Result := s;
        end)",
       ""},
      {"the variable raised again by name", R"(
        var s: String;
        begin
          s := '';
          try
            try
              raise EConvertError.Create('named');
            except
              on E: EConvertError do begin s := 'a'; raise E; end;
            end;
          except
            on X: Exception do s := s + X.Message;
          end;
          Result := s;
        end)",
       "anamed"},
      {"the variable raised again by name, the first raise from the host", R"(
        var s: String;
        begin
          s := '';
          try
            try
              s := HostFail('host');
            except
              on E: EConvertError do raise E;
            end;
          except
            on X: Exception do s := s + X.Message;
          end;
          Result := s;
        end)",
       "host"},
      {"an exception made before, raised and taken, still readable", R"(
        var s: String; x: Exception;
        begin
          x := EConvertError.Create('pre');
          try
            raise x;
          except
            on E: EConvertError do s := E.Message;
          end;
          Result := s + x.Message;
          x.Free;
        end)",
       "prepre"},
      {"a bare raise in the else part", R"(
        var s: String;
        begin
          s := '';
          try
            try
              raise EDivByZero.Create('z');
            except
              on E: EConvertError do s := 'wrong';
            else
              s := 'else '; raise;
            end;
          except
            on E: Exception do s := s + E.ClassName;
          end;
          Result := s;
        end)",
       "else EDivByZero"},
      {"an error inside a clause, no one takes it", R"(
        var n: Integer;
        begin
          n := 0;
          try
            raise EConvertError.Create('c');
          except
            on E: EConvertError do n := 10 div n;
          end;
          Result := n;
        end)",
       "EDivByZero"},
      {"empty clause statements", "var n: Integer;\nbegin\n  n := 0;\n  try\n    raise EDivByZero.Create('z');\n"
       "  except\n    on EConvertError do ;\n    on E: EDivByZero do begin end;\n  end;\n  try\n"
       "    raise EDivByZero.Create('y');\n  except\n    on E: Exception do\n  end;\n  Result := n;\nend",
       ""},
      {"a bare raise ending a clause before end", "var s: String;\nbegin\n  s := '';\n  try\n    try\n"
       "      raise EDivByZero.Create('z')\n    except\n      on E: EDivByZero do raise\n    end\n"
       "  except\n    on E: Exception do s := E.Message\n  end;\n  Result := s\nend",
       "z"},
  });
}

// ExceptObject and the variables of nested clauses.
TEST_F(ReviewOnClauses, NestedClausesAndExceptObject) {
  // ExceptObject has to follow the innermost clause that is running. In the first row it is the
  // EConvertError inside clause B and the EDivByZero again once that clause has ended, while A
  // stays readable throughout. In the second row both clauses call their variable E: inside,
  // E.Message is two, and after the inner clause the name means the outer exception again, giving
  // twoone. The third row reads ExceptObject in a called routine, which has no access to the
  // caller's E.
  ReviewOnTable({
      {"ExceptObject inside and after a nested clause", R"(
        var s: String;
        begin
          s := '';
          try
            raise EDivByZero.Create('outer');
          except
            on A: Exception do begin
              try
                raise EConvertError.Create('inner');
              except
                on B: EConvertError do s := ExceptObject.ClassName + A.Message + B.Message;
              end;
              s := s + '/' + ExceptObject.ClassName;
            end;
          end;
          Result := s;
        end)",
       "EConvertErrorouterinner/EDivByZero"},
      {"the same variable name nested: the inner one hides the outer", R"(
        var s: String;
        begin
          s := '';
          try
            s := HostFail('one');
          except
            on E: Exception do begin
              try
                raise EDivByZero.Create('two');
              except
                on E: EDivByZero do s := s + E.Message;
              end;
              s := s + E.Message;
            end;
          end;
          Result := s;
        end)",
       "twoone"},
      {"the variable read in a called routine is no local there", R"(
        unit A;
        function Peek: String;
        begin
          Result := ExceptObject.Message;
        end;
        function main: String;
        begin
          try
            raise EConvertError.Create('seen');
          except
            on E: EConvertError do Result := Peek + E.Message;
          end;
        end;
        end.)",
       "seenseen"},
  });
}

// A clause variable named like something the clause's statement uses in
// another way: a routine, a library routine, a host name, a unit-level
// variable.
TEST_F(ReviewOnClauses, VariablesNamedLikeOtherThings) {
  // Inside its clause the variable wins over everything else of that name. Called with arguments
  // it therefore gives error 181, even where a routine such as Twice or Length exists. After the
  // clause the old meaning returns: with the unit-level E the text is u, followed by the untouched
  // 3. The variable can also be assigned. After E := o the name reads other, after E := nil it
  // equals nil, and after o.Free a read through it gives error 112, so a compiled body must not
  // keep using the exception it was first bound to.
  ReviewOnTable({
      {"named like a routine of the unit, called in the clause", R"(
        unit A;
        function Twice(k: Integer): Integer;
        begin
          Result := k * 2;
        end;
        function main: String;
        begin
          try
            raise EConvertError.Create('m');
          except
            on Twice: EConvertError do if Twice(3) = 6 then Result := 'routine' else Result := 'variable';
          end;
        end;
        end.)",
       // The variable hides the routine and takes no arguments (Free
       // Pascal refuses the call too).
       "error 181"},
      {"named like a library routine, called in the clause", R"(
        var n: Integer;
        begin
          try
            raise EConvertError.Create('m');
          except
            on Length: EConvertError do if Length('abc') = 3 then n := 1 else n := 2;
          end;
          Result := n;
        end)",
       "error 181"},
      {"named like a host name", R"(
        var s: String;
        begin
          try
            raise EConvertError.Create('hm');
          except
            on Host: EConvertError do s := Host.Message;
          end;
          Result := s;
        end)",
       "hm"},
      {"named like a class the clause makes", R"(
        var s: String;
        begin
          try
            raise EDivByZero.Create('d');
          except
            on EConvertError: Exception do s := EConvertError.Message + EConvertError.ClassName;
          end;
          Result := s;
        end)",
       ""},
      {"named like a routine, indexed", R"(
        var s: String;
        begin
          try
            raise EDivByZero.Create('d');
          except
            on Copy: Exception do s := Copy('abc', 1, 2);
          end;
          Result := s;
        end)",
       "error 181"},
      {"named like a unit-level variable", R"(
        unit A;
        var E: Integer;
        function main: String;
        begin
          E := 3;
          try
            raise EConvertError.Create('u');
          except
            on E: EConvertError do Result := E.Message;
          end;
          Result := Result + IntToStr(E);
        end;
        end.)",
       "u3"},
      {"named like the result", R"(
        function main: String;
        begin
          Result := 'r';
          try
            raise EConvertError.Create('x');
          except
            on Result: EConvertError do Sink := Result.Message;
          end;
        end;)",
       ""},
      {"the variable itself assigned in the clause, then read", R"(
        var s: String; o: Exception;
        begin
          o := EConvertError.Create('other');
          try
            raise EDivByZero.Create('first');
          except
            on E: Exception do begin E := o; s := E.Message; end;
          end;
          Result := s;
          o.Free;
        end)",
       "other"},
      {"the variable set to nil in the clause, then compared", R"(
        var s: String;
        begin
          s := '';
          try
            raise EDivByZero.Create('z');
          except
            on E: Exception do begin E := nil; if E = nil then s := 'nil' else s := E.Message; end;
          end;
          Result := s;
        end)",
       "nil"},
      {"the variable set to an object freed meanwhile", R"(
        var s: String; o: Exception;
        begin
          s := '';
          o := EConvertError.Create('gone');
          try
            raise EDivByZero.Create('z');
          except
            on E: Exception do begin E := o; o.Free; s := E.Message; end;
          end;
          Result := s;
        end)",
       "error 112"},
      {"the variable handed to a routine's var parameter", R"(
        unit A;
        procedure Take(var X: TObject; Y: TObject);
        begin
          X := Y;
        end;
        function main: String;
        var o: TObject;
        begin
          o := EConvertError.Create('o');
          try
            raise EDivByZero.Create('z');
          except
            on E: Exception do begin Take(E, o); Result := E.ClassName; end;
          end;
          o.Free;
        end;
        end.)",
       ""},
      {"the variable in a loop and a case", R"(
        var s: String; i: Integer;
        begin
          s := '';
          try
            raise EConvertError.Create('m');
          except
            on E: Exception do
              for i := 1 to 2 do
                case i of
                  1: if E.ClassName = 'EConvertError' then s := s + E.Message;
                  2: s := s + E.ClassName;
                end;
          end;
          Result := s;
        end)",
       "mEConvertError"},
      {"assigned in the clause", R"(
        var s: String;
        begin
          s := '';
          try
            raise EConvertError.Create('a');
          except
            on E: EConvertError do begin E.Message := 'changed'; s := E.Message; end;
          end;
          Result := s;
        end)",
       "changed"},
  });
}

// The exception object: kept by a variable past its handler, an outer
// clause's object raised from an inner clause, class names that fail.
TEST_F(ReviewOnClauses, ExceptionObjectsAndFailingClassNames) {
  // Clause classes are looked up in order and only as far as needed. With an EDivByZero raised,
  // EConvertError does not fit, so ENoSuchClass is reached and gives error 104. If EDivByZero
  // comes first, its clause runs, the unknown name after it is not looked up, and n is 1. When the
  // inner clause raises A, the object of the outer one, the class, the message and ExceptObject
  // must all come from that object. The repeat row raises at i = 3, and break leaves the loop with
  // that number.
  ReviewOnTable({
      {"the object kept past its handler", R"(
        var s: String; o: TObject;
        begin
          try
            raise EConvertError.Create('kept');
          except
            on E: EConvertError do o := E;
          end;
          s := o.ClassName;
          Result := s;
        end)",
       ""},
      {"the object kept past its handler, raised by the host", R"(
        var s: String; o: TObject;
        begin
          try
            s := HostFail('kept');
          except
            on E: EConvertError do o := E;
          end;
          s := o.ClassName;
          Result := s;
        end)",
       ""},
      {"an outer clause's object raised from an inner clause", R"(
        var s: String;
        begin
          s := '';
          try
            try
              raise EDivByZero.Create('outer');
            except
              on A: EDivByZero do
                try
                  raise EConvertError.Create('inner');
                except
                  on B: EConvertError do raise A;
                end;
            end;
          except
            on X: Exception do s := X.ClassName + X.Message + ExceptObject.Message;
          end;
          Result := s;
        end)",
       "EDivByZeroouterouter"},
      {"break in a clause inside repeat", R"(
        var i: Integer;
        begin
          i := 0;
          repeat
            i := i + 1;
            try
              if i = 3 then raise EDivByZero.Create('z');
            except
              on EDivByZero do break;
            end;
          until i > 10;
          Result := i;
        end)",
       "3"},
      {"the second clause's class names nothing", "var n: Integer;\nbegin\n  n := 0;\n  try\n"
       "    raise EDivByZero.Create('z');\n  except\n    on EConvertError do n := 1;\n"
       "    on ENoSuchClass do n := 2;\n  end;\n  Result := n;\nend",
       "error 104"},
      {"a clause that ran before a class that names nothing", "var n: Integer;\nbegin\n  n := 0;\n  try\n"
       "    raise EDivByZero.Create('z');\n  except\n    on EDivByZero do n := 1;\n"
       "    on ENoSuchClass do n := 2;\n  end;\n  Result := n;\nend",
       "1"},
      {"an error in a clause at its place", "var n: Integer;\nbegin\n  n := 0;\n  try\n"
       "    raise EConvertError.Create('c');\n  except\n    on E: EConvertError do\n      n := StrToInt(E.Message);\n"
       "  end;\n  Result := n;\nend",
       ""},
  });
}

// What no clause takes leaves at the same place, and flags set in the try
// part pass the clauses by.
TEST_F(ReviewOnClauses, UntakenExceptionsAndFlagsInTheTryPart) {
  // An exit or continue in the try part is no exception, so no clause may run for it. F(1) exits
  // with 1, while F(0) goes through the clause with 50 and adds 10, so the result is 1 * 1000 + 60
  // = 1060. In the continue row only i = 1 and 3 reach HostFail, and each adds 10. In the last row
  // Quiet handles an exception of its own while the outer one is on its way through the finally
  // part; the outer one must arrive unchanged, hence outer1.
  ReviewOnTable({
      {"raised in the try part, no clause takes it", "var n: Integer;\nbegin\n  n := 0;\n  try\n"
       "    n := 1;\n    raise EDivByZero.Create('z');\n    n := 2;\n  except\n"
       "    on E: EConvertError do n := 3;\n  end;\n  Result := n;\nend",
       "EDivByZero: z"},
      {"raised in a routine, passing a routine's clauses", R"(
        unit A;
        function Inner: Integer;
        begin
          Result := 1;
          try
            raise EDivByZero.Create('deep');
          except
            on E: EConvertError do Result := 2;
          end;
          Result := 3;
        end;
        function main: Integer;
        begin
          Result := 0;
          try
            Result := Inner;
          finally
            Result := Result + 100;
          end;
        end;
        end.)",
       "EDivByZero: deep"},
      {"exit in the try part", R"(
        unit A;
        function F(k: Integer): Integer;
        begin
          Result := 1;
          try
            if k > 0 then exit;
            Result := Length(HostFail('q'));
          except
            on E: EConvertError do Result := 50;
          end;
          Result := Result + 10;
        end;
        function main: Integer;
        begin
          Result := F(1) * 1000 + F(0);
        end;
        end.)",
       "1060"},
      {"continue in the try part", R"(
        var i, n: Integer;
        begin
          n := 0;
          for i := 1 to 4 do
            try
              if i mod 2 = 0 then continue;
              n := n + Length(HostFail('ab'));
            except
              on E: EConvertError do n := n + 10;
            end;
          Result := n;
        end)",
       "20"},
      {"a clause taken inside a routine called from a finally part", R"(
        unit A;
        function Quiet: Integer;
        begin
          try
            raise EConvertError.Create('q');
          except
            on E: EConvertError do Result := Length(ExceptObject.Message);
          end;
        end;
        function main: String;
        var n: Integer;
        begin
          n := 0;
          try
            try
              raise EDivByZero.Create('outer');
            finally
              n := Quiet;
            end;
          except
            on E: EDivByZero do Result := E.Message + IntToStr(n);
          end;
        end;
        end.)",
       "outer1"},
  });
}

// Generated bodies mixing try parts, 'on' clauses with and without
// variables, else parts, finally parts, bare raises, loops with break and
// continue, exit and a routine that raises: compiled as token-read.
class TReviewOnGen {
 public:
  // The seed alone decides the choices: std::mt19937 gives the same sequence for the same seed
  // everywhere, so a seed named in a failure message rebuilds the same source.
  explicit TReviewOnGen(unsigned Seed) : FRng(Seed) {}
  // Writes the fixed head, then three random parts, then the end. Calling it again on the same
  // object gives a different source, because the random sequence goes on from where it stopped.
  String Source() {
    // The head declares what the random statements rely on. Boom raises for every argument,
    // EDivByZero for an even number and EConvertError for an odd one. z stays 0, so that 1 div z
    // fails, and j1 to j3 are the loop counters.
    FText = "unit G;\nprocedure Boom(k: Integer);\nbegin\n  if k mod 2 = 0 then raise EDivByZero.Create('b' + IntToStr(k));\n"
            "  raise EConvertError.Create('c' + IntToStr(k));\nend;\n"
            "function main: String;\nvar s: String; z, j1, j2, j3: Integer;\nbegin\n  s := ''; z := 0;\n";
    // Marks start at 1 for each source, since Stmt counts up before it uses the number.
    FMark = 0;
    // Each part ends in a clause that shows what came out of it.
    for (int Part = 0; Part < 3; ++Part) {
      // Each part has a try of its own, so an exception that escapes its statements ends that part
      // only and the next one still runs. s is carried over, which lets the length checks in later
      // parts depend on what earlier parts did.
      FText += "try\n";
      Stmts(0, 0, 2);
      // Class and message of whatever escaped are added to s, for example |EConvertError:c7 for
      // Boom(7). Which exception came out, and when, thus becomes part of the result.
      FText += "except\non Top: Exception do s := s + '|' + Top.ClassName + ':' + Top.Message;\nend;\n";
    }
    FText += "  Result := s;\nend;\nend.";
    return FText;
  }

 private:
  // Gives a number from 0 to N - 1. N must not be 0, as the remainder would then be undefined; the
  // calls pass fixed numbers above 0 or the size of a list just found not to be empty.
  unsigned Pick(unsigned N) { return unsigned(FRng() % N); }
  // Writes Count statements at one level. Depth and Loops are passed by value, so what a nested
  // statement adds to them ends with it.
  void Stmts(int Depth, int Loops, int Count) {
    for (int I = 0; I < Count; ++I) Stmt(Depth, Loops);
  }
  // Writes one random statement that is valid where it stands. Depth limits the nesting, and Loops
  // tells how many for loops are open; FInHandler and FVars describe the clauses around it.
  // Compound statements call Stmts again with a greater Depth, so the text grows as a tree.
  void Stmt(int Depth, int Loops) {
    // The number is new for each statement and goes into its texts and names. A result such as
    // a3r5 therefore tells which statements ran.
    const String Mark = IntToStr(++FMark);
    // From depth 3 on only the simple statements 0 to 5 can be chosen, which ends the recursion.
    // Above that, 13 choices are open: three of them give try with clauses, two give a loop, and
    // 12 falls to the default.
    const unsigned K = Depth >= 3 ? Pick(6) : Pick(13);
    switch (K) {
      case 0: FText += "s := s + 'a" + Mark + "';\n"; break;
      case 1: FText += "raise " + String(Pick(2) ? "EConvertError" : "EDivByZero") + ".Create('r" + Mark + "');\n"; break;
      case 2: FText += "s := s + HostFail('h" + Mark + "');\n"; break;
      case 3: FText += "s := s + IntToStr(1 div z);\n"; break;
      case 4:
        // A message may be read only through a variable whose clause is still open, so the name is
        // picked from FVars. That can be the variable of an outer clause, which tests that it
        // outlives the inner ones. In a clause without a variable ExceptObject is used, and
        // outside of handlers a call of Boom takes its place.
        if (!FVars.empty()) FText += "s := s + " + FVars[Pick(unsigned(FVars.size()))] + ".Message;\n";
        else if (FInHandler) FText += "s := s + ExceptObject.ClassName;\n";
        else FText += "Boom(" + Mark + ");\n";
        break;
      case 5:
        // break and continue are written only inside a loop and a bare raise only inside a
        // handler, as they would have no target elsewhere. Conditions on the length of s make the
        // jump depend on what has run so far. The branches draw different amounts of random
        // numbers, so a change here alters the rest of the source for a given seed.
        if (Loops > 0) FText += Pick(2) ? "if Length(s) > 6 then break;\n" : "if Length(s) mod 2 = 1 then continue;\n";
        else if (FInHandler && Pick(2)) FText += "raise;\n";
        else if (Pick(4) == 0) FText += "if Length(s) > 12 then exit;\n";
        else FText += "s := s + 'x';\n";
        break;
      case 6: case 7: case 8: {
        FText += "try\n";
        // Passing Loops on unchanged lets a break or continue stand inside the try part of a
        // loop's body, so jumps across try parts and clauses are generated too.
        Stmts(Depth + 1, Loops, 1 + int(Pick(2)));
        FText += "except\n";
        // One to three clauses, each with a class of its own drawing. The same class may come
        // twice, or Exception may stand before a narrower one, so the order of the clauses
        // matters.
        const unsigned Clauses = 1 + Pick(3);
        const char* Classes[] = {"EConvertError", "EDivByZero", "Exception", "EMathError"};
        for (unsigned C = 0; C < Clauses; ++C) {
          const bool Named = Pick(3) != 0;
          // Built from the statement's mark and the clause's number, such as E7x0 for the first
          // clause of statement 7. Marks do not repeat within a source, so nested clauses do not
          // hide each other's variables here.
          const String Var = "E" + Mark + "x" + IntToStr(C);
          FText += "on " + (Named ? Var + ": " : String()) + Classes[Pick(4)] + " do begin\n";
          // The name is in the list only while its own clause is written. Left there, it could be
          // used in a later clause or after the try, where it is not declared.
          if (Named) FVars.push_back(Var);
          // The former value is kept and put back instead of simply setting false. A try nested in
          // a handler would otherwise end with the flag off, and the rest of the outer handler
          // would be written as if it stood outside.
          const bool Was = std::exchange(FInHandler, true);
          Stmts(Depth + 1, Loops, 1 + int(Pick(2)));
          FInHandler = Was;
          if (Named) FVars.pop_back();
          FText += "end;\n";
        }
        // An else part follows in about one case out of three. It counts as a handler, so a bare
        // raise may stand in it, but it adds no variable; only those of enclosing clauses can be
        // read.
        if (Pick(3) == 0) {
          FText += "else\n";
          const bool Was = std::exchange(FInHandler, true);
          Stmts(Depth + 1, Loops, 1);
          FInHandler = Was;
        }
        FText += "end;\n";
        break;
      }
      // A finally part is no handler, so FInHandler is left as it is. A bare raise appears here
      // only when the whole statement lies inside a clause or an else part.
      case 9:
        FText += "try\n";
        Stmts(Depth + 1, Loops, 1 + int(Pick(2)));
        FText += "finally\n";
        Stmts(Depth + 1, Loops, 1);
        FText += "end;\n";
        break;
      case 10: case 11: {
        // The counter is chosen by loop depth: j1 for an outer loop, j2 for one inside it. Loops
        // that follow one another may share a counter, while nested ones may not, because the
        // inner loop would overwrite the outer one's count.
        const String Counter = "j" + IntToStr(Loops + 1);
        // The head declares only j1 to j3, so a fourth level would name a counter that does not
        // exist; a plain statement is written instead.
        if (Loops >= 3) { FText += "s := s + 'l';\n"; break; }
        // Two passes are enough to tell break from continue and keep the running time small, as
        // three nested loops make at most 2 * 2 * 2 = 8 passes.
        FText += "for " + Counter + " := 1 to 2 do begin\n";
        Stmts(Depth + 1, Loops + 1, 2);
        FText += "end;\n";
        break;
      }
      // Reached for 12 only, and only above depth 3. It raises from within a routine, so the
      // exception has to cross a call before it meets a clause.
      default: FText += "Boom(" + Mark + ");\n"; break;
    }
  }
  std::mt19937 FRng;
  String FText;
  // Number of the last statement written; it rises by one per statement, nested ones included.
  int FMark = 0;
  // True while the text being written lies inside a clause or an else part, at whatever depth.
  bool FInHandler = false;
  // Variables of the clauses now open, outermost first. Pushes and pops are paired around each
  // clause, so the list is empty again when a source is finished.
  std::vector<String> FVars;
};

TEST_F(ReviewOnClauses, GeneratedBodiesAgree) {
  // The seeds are fixed, so each test run covers the same 200 sources and a failure can be
  // repeated by its number.
  for (unsigned Seed = 1; Seed <= 200; ++Seed) {
    TReviewOnGen G(Seed);
    const String Source = G.Source();
    // New programs for each seed keep one source's state out of the next. Within a seed the
    // compiled program is used again, so the second comparison shows whether its first run left
    // something behind.
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    // The token reader runs first and gives the expected text; generated sources have no outcome
    // written down by hand.
    const String Want = OutcomeOf(Read, Source);
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "seed " << Seed << "\n" << Source;
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "seed " << Seed << " again";
    // Every fifth seed, 40 of the 200, is also run with hooks, first with the statement hook alone
    // and then with the name hooks added. The traces compare the path through the body, which can
    // differ even when the final string is equal.
    if (Seed % 5 == 0) {
      for (bool Names : {false, true}) {
        EXPECT_EQ(ReviewOnRun(Compiled, Source, Names), ReviewOnRun(Read, Source, Names))
            << "seed " << Seed << (Names ? " with names" : "") << "\n" << Source;
      }
    }
  }
}

// Free of the exception a handler holds would delete an object the C++
// exception in flight owns: it is refused (error 113), compiled and
// token-read alike, with nothing freed twice.
TEST_F(ReviewOnClauses, TheExceptionFreedInItsClause) {
  // The message is copied into s before E.Free, so reading it cannot be what fails. The refusal
  // comes from the clause's last statement, with no handler around it, and therefore ends the
  // program before Result is set.
  ReviewOnTable({
      {"the exception freed in its clause", R"(
        var s: String;
        begin
          s := 'a';
          try
            raise EConvertError.Create('freed');
          except
            on E: EConvertError do begin s := s + E.Message; E.Free; end;
          end;
          Result := s;
        end)",
       ""},
  });
}

}  // namespace
