// Raises handled in compiled bodies the quick way: the 'on' clause's
// variable that the frame holds while the clause runs (and gives back
// after it, however the clause ends), the exception's constructor and its
// Message read without the token stream put on the call, the last error
// put aside for the handler and given back to a re-raise, and the error's
// place noted as a raise leaves the routines between it and its handler.
// Values, errors with their places, the stream's place, hook traces and
// LastError are the token reader's, and the second run reads no statement
// by tokens.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Each test hands a table of small scripts to this one function, which registers the routines and
// classes once for all the rows and then has every script compared between the token reader and
// the compiled bodies. A row carries its name, its source, the outcome wanted and a flag for the
// compiled run. Wanted outcomes starting with "= " are values main returns; the others name an
// error that leaves main, or are empty where the row spells none out. The flag is false in every
// row that ends in an error, and also in the row raising a variable's exception.
void RaiseSpeedPathsKeptTable(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  // A static local is initialised on the first call only, so the classes go into the global
  // adapter once although all three tests come through here. The bool has no meaning of its own;
  // it gives the initialiser something to hold.
  static const bool Classes = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Classes;
  // Registration has to come before this loop, since the scripts name registered classes as soon
  // as they run. Every row is run at the three listening levels, because a hook that watches
  // statements must see the same trace whichever way the body is executed. The row's name is
  // passed along to tell the rows apart.
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                               C.Want, C.Compiled, ListenedOutcomeAndLastError);
}

// The rows differ in what surrounds the clause's variable: another clause, a local of the same
// name, a second activation of the same routine, or nothing. Each result contains text read after
// a clause has ended, so a variable left standing or a wrong one restored changes the string.
TEST(RaiseSpeedPathsKept, ClauseVariablesComeAndGoWithTheirClauses) {
  // In the row where the clause raises again, pass 1 appends 'first' and 1 div -1, giving
  // "first-1". Pass 2 divides by zero before the assignment is stored, so s gains only the outer
  // clause's '!'. Pass 3 appends "first1". In the recursive row Dig calls itself before it
  // appends, so the deepest message comes first, d0 to d3, and each activation must still find its
  // own E after the inner ones have ended. In the last row the name is used once its clause is
  // over, and must then be unknown: error 104, not the old message.
  RaiseSpeedPathsKeptTable({
      {"a loop of raises, the variable named anew each time", R"(
        unit A;
        procedure Check(i: Integer);
        begin
          if i mod 2 = 0 then raise EConvertError.Create('even ' + IntToStr(i));
        end;
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 6 do
            try
              Check(i);
            except
              on E: EConvertError do s := s + E.Message + ';';
            end;
          Result := s;
        end;
        end.)",
       "= even 2;even 4;even 6;", true},
      {"handlers inside handlers, inner and outer variables of other names", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          s := '';
          try
            raise EAbort.Create('outer');
          except
            on X: EAbort do begin
              try
                raise EConvertError.Create('inner');
              except
                on Y: EConvertError do s := Y.Message + '<' + X.Message;
              end;
              s := s + '|' + X.Message;
            end;
          end;
          Result := s;
        end;
        end.)",
       "= inner<outer|outer", true},
      {"handlers inside handlers, both variables of the same name", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          s := '';
          try
            raise EAbort.Create('outer');
          except
            on E: EAbort do begin
              try
                raise EConvertError.Create('inner');
              except
                on E: EConvertError do s := E.Message;
              end;
              s := s + '|' + E.Message;
            end;
          end;
          Result := s;
        end;
        end.)",
       "= inner|outer", true},
      {"a variable hiding a local, the local back after the clause", R"(
        unit A;
        function main: String;
        var E: Integer; i: Integer; s: String;
        begin
          E := 7; s := '';
          for i := 1 to 3 do
            try
              raise EConvertError.Create('m' + IntToStr(i));
            except
              on E: EConvertError do s := s + E.Message;
            end;
          Result := s + '/' + IntToStr(E);
        end;
        end.)",
       "= m1m2m3/7", true},
      {"the clause raising again while its variable stands", R"(
        unit A;
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 3 do
            try
              try
                raise EConvertError.Create('first');
              except
                on E: EConvertError do s := s + E.Message + IntToStr(1 div (i - 2));
              end;
            except
              on D: EDivByZero do s := s + '!';
            end;
          Result := s;
        end;
        end.)",
       "= first-1!first1", true},
      {"a routine whose handler calls it again", R"(
        unit A;
        var Trail: String;
        procedure Dig(k: Integer);
        begin
          try
            raise EConvertError.Create('d' + IntToStr(k));
          except
            on E: EConvertError do begin
              if k > 0 then Dig(k - 1);
              Trail := Trail + E.Message;
            end;
          end;
        end;
        function main: String;
        begin
          Trail := '';
          Dig(3);
          Result := Trail;
        end;
        end.)",
       "= d0d1d2d3", true},
      {"the variable gone after its clause", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          try
            raise EConvertError.Create('x');
          except
            on Gone: EConvertError do s := Gone.Message;
          end;
          Result := s + Gone.Message;
        end;
        end.)",
       "error 104", false},
  });
}

// Here the constructor call and the read of Message stand inside larger expressions or deeper
// routines, where a failure next to them must still be reported at its own place. Some rows let
// the error leave main, so that its class and message can be checked as the host receives them.
TEST(RaiseSpeedPathsKept, ConstructorsAndMessagesPlaceTheirErrors) {
  // In the first row Message is read successfully and the division by z, which is 0, then fails
  // inside the handler; no outer try exists, so EDivByZero leaves main and s is never assigned. In
  // the row two routines deep, i = 1 passes through Outer and Inner quietly, and i = 2 raises
  // 'deep 2' through both, so the third pass never happens and the count in Result is lost. The
  // last row gives the constructor the number 42, which Message must return as text: "42!".
  RaiseSpeedPathsKeptTable({
      {"Message beside a call failing after it", R"(
        unit A;
        function main: String;
        var s: String; z: Integer;
        begin
          z := 0;
          try
            raise EConvertError.Create('m');
          except
            on E: EConvertError do s := E.Message + IntToStr(1 div z);
          end;
          Result := s;
        end;
        end.)",
       "EDivByZero", false},
      {"Message stored in a unit-level variable, then read", R"(
        unit A;
        var G: String;
        function main: String;
        var i: Integer;
        begin
          G := '';
          for i := 1 to 3 do
            try
              raise Exception.Create('g' + IntToStr(i));
            except
              on E: Exception do G := G + E.Message;
            end;
          Result := G;
        end;
        end.)",
       "= g1g2g3", true},
      {"a constructor whose argument it cannot convert, in an assignment", R"(
        unit A;
        function main: String;
        var L: TStringList; X: Exception;
        begin
          L := TStringList.Create;
          try
            X := Exception.Create(L);
          finally
            L.Free;
          end;
        end;
        end.)",
       "", false},
      {"a constructor's message given to an uncaught raise, two routines deep", R"(
        unit A;
        procedure Inner(i: Integer);
        begin
          if i > 1 then raise Exception.Create('deep ' + IntToStr(i));
        end;
        procedure Outer(i: Integer);
        begin
          Inner(i);
        end;
        function main: Integer;
        var i: Integer;
        begin
          Result := 0;
          for i := 1 to 3 do begin
            Outer(i);
            Result := Result + 1;
          end;
        end;
        end.)",
       "Exception: deep 2", false},
      {"a descendant class raised uncaught from a routine", R"(
        unit A;
        procedure Inner(i: Integer);
        begin
          if i > 1 then raise EConvertError.Create('conv ' + IntToStr(i));
        end;
        function main: Integer;
        var i: Integer;
        begin
          Result := 0;
          for i := 1 to 3 do begin
            Inner(i);
            Result := Result + 1;
          end;
        end;
        end.)",
       "EConvertError: conv 2", false},
      {"a Message read where a constructor was given a number", R"(
        unit A;
        function main: String;
        begin
          try
            raise Exception.Create(42);
          except
            on E: Exception do Result := E.Message + '!';
          end;
        end;
        end.)",
       "= 42!", true},
  });
}

// A bare raise has no object of its own to name, so it depends on the error put aside when the
// handler was entered. These rows check that the error comes back whole, and that one already
// handled does not colour a later raise.
TEST(RaiseSpeedPathsKept, LastErrorsPutAsideAndGivenBack) {
  // In the second row the inner clause stores 'again' and re-raises; the outer clause appends '/',
  // the class name and the message, so both must survive the first handler. In the third, the
  // division fails, the handler sets Result to 5, and the new raise builds its message from that:
  // 'after 5'. In the row with X the exception belongs to a script variable: X.Message is read
  // after the clause and X.Free comes later still, so the end of the clause must not destroy the
  // object. In the last row L is still freed by the finally part while error 106 passes through.
  RaiseSpeedPathsKeptTable({
      {"a re-raise from a clause reaching the host", R"(
        unit A;
        procedure Check(i: Integer);
        begin
          raise EConvertError.Create('kept message ' + IntToStr(i));
        end;
        function main: Integer;
        begin
          Result := 1;
          try
            Check(5);
          except
            on E: EConvertError do begin Result := 2; raise; end;
          end;
        end;
        end.)",
       "EConvertError: kept message 5", false},
      {"a re-raise taken by an outer clause, the last error empty after", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          s := '';
          try
            try
              raise EConvertError.Create('again');
            except
              on E: EConvertError do begin s := E.Message; raise; end;
            end;
          except
            on X: Exception do s := s + '/' + X.ClassName + ':' + X.Message;
          end;
          Result := s;
        end;
        end.)",
       "= again/EConvertError:again", true},
      {"an interpreter error handled, then a raise left uncaught", R"(
        unit A;
        function main: Integer;
        var z: Integer;
        begin
          z := 0;
          try
            Result := 1 div z;
          except
            Result := 5;
          end;
          raise Exception.Create('after ' + IntToStr(Result));
        end;
        end.)",
       "Exception: after 5", false},
      {"a raise of a variable's exception: the object stays for its name", R"(
        unit A;
        function main: String;
        var X: Exception;
        begin
          X := EConvertError.Create('held');
          try
            raise X;
          except
            on E: EConvertError do Result := E.Message;
          end;
          Result := Result + '/' + X.Message;
          X.Free;
        end;
        end.)",
       "= held/held", false},
      {"a raise of an object that is no exception", R"(
        unit A;
        function main: Integer;
        var L: TStringList;
        begin
          L := TStringList.Create;
          try
            raise L;
          finally
            L.Free;
          end;
        end;
        end.)",
       "error 106", false},
  });
}

}  // namespace
