// Handlers whose 'on' clause variable stands beside the locals without
// hiding any of them, while the clause's statement runs (nested handlers, routines called from the clause, failures and
// re-raises in it): the locals the compiled statements read and store around them
// stay the variables the token reader touched, in every pass of a loop, and
// values, errors with their places, hook traces and LastError are the token
// reader's.
#include "Helpers.h"
#include "TestBindings.h"

#include <cstring>

namespace {
using namespace kxtest;

void RaisesSpeedPathsTable(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               C.Compiled, ListenedOutcomeAndLastError);
}

TEST(RaisesSpeedPaths, LocalsStayBoundAroundClausesReadByTokens) {
  // Each clause variable is named like a routine, which it hides while
  // the clause runs (calling it there is refused, as Free Pascal refuses it).
  RaisesSpeedPathsTable({
      {"in a loop, the locals stored by the clause read after it", R"(
        unit A;
        function Twice(k: Integer): Integer; begin Result := k * 2; end;
        function main: String;
        var i, n: Integer; s: String;
        begin
          n := 0; s := '';
          for i := 1 to 4 do
            try
              if i mod 2 = 0 then raise EConvertError.Create('m' + IntToStr(i));
              n := n + 1;
            except
              on Twice: EConvertError do if Twice.Message = '' then n := -1 else begin s := s + Twice.Message; n := n + 10; end;
            end;
          Result := s + '/' + IntToStr(n) + '/' + IntToStr(i);
        end;
        end.)",
       "= m2m4/22/4", false},
      {"a nested handler inside the clause, both variables standing", R"(
        unit A;
        function Twice(k: Integer): Integer; begin Result := k * 2; end;
        function main: String;
        var n: Integer; s: String;
        begin
          n := 1; s := '';
          try
            raise EAbort.Create('outer');
          except
            on E: EAbort do begin
              n := n + 1;
              try
                raise EConvertError.Create('inner');
              except
                on Twice: EConvertError do if Twice.Message = '' then n := -1 else begin s := Twice.Message + '<' + E.Message; n := n * 10; end;
              end;
              n := n + 5;
              s := s + '|' + E.Message;
            end;
          end;
          Result := s + '/' + IntToStr(n);
        end;
        end.)",
       "= inner<outer|outer/25", false},
      {"a routine called from the clause raising and handling its own", R"(
        unit A;
        var Hits: Integer;
        function Twice(k: Integer): Integer; begin Result := k * 2; end;
        procedure Inner(k: Integer);
        var t: Integer;
        begin
          t := k;
          try
            raise EAbort.Create('in');
          except
            on Twice: EAbort do if Twice.Message = '' then t := -1 else t := t + Length(Twice.Message);
          end;
          Hits := Hits + t;
        end;
        function main: String;
        var i, n: Integer;
        begin
          Hits := 0; n := 0;
          for i := 1 to 3 do
            try
              raise EConvertError.Create('out');
            except
              on E: EConvertError do begin Inner(i); n := n + Length(E.Message); end;
            end;
          Result := IntToStr(n) + '/' + IntToStr(Hits);
        end;
        end.)",
       "= 9/12", false},
      {"the clause's statement failing, the local read after", R"(
        unit A;
        function Twice(k: Integer): Integer; begin Result := k * 2; end;
        function main: Integer;
        var n: Integer;
        begin
          n := 3;
          try
            try
              raise EAbort.Create('a');
            except
              on Twice: EAbort do if Twice.Message = '' then n := -1 else begin n := n + 1; n := n div (n - 4); end;
            end;
          except
            on D: EDivByZero do n := n + 100;
          end;
          Result := n;
        end;
        end.)",
       "= 104", false},
      {"a re-raise from the clause", R"(
        unit A;
        function Twice(k: Integer): Integer; begin Result := k * 2; end;
        function main: String;
        var n: Integer; s: String;
        begin
          n := 0;
          try
            try
              raise EConvertError.Create('again');
            except
              on Twice: EConvertError do if Twice.Message = '' then n := -1 else begin n := n + 7; raise; end;
            end;
          except
            on X: Exception do s := X.ClassName + ':' + X.Message;
          end;
          Result := s + '/' + IntToStr(n);
        end;
        end.)",
       "= EConvertError:again/7", false},
  });
}

}  // namespace
