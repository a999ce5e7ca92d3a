// Length(E.Message) and other reads of the message of an 'on' clause's
// variable inside an expression without calls: compiled bodies give what
// the token reader gives (value, error and its place, hook traces,
// LastError), with the innermost clause's variable read, and where the
// variable no longer holds a live exception the evaluator's answer.
#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// There is no fixture here, so the bindings are registered at the start of each table, before any
// source that needs a host routine such as HostFail is run.
void CaughtMessageTable(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  // Each source is compared under three settings of listening: none, statements, and everything.
  // Agreement while nobody listens does not prove agreement of the traces, so a change to how a
  // message is read has to hold in all three.
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               C.Compiled, ListenedOutcomeAndLastError);
}

// The expected numbers give each message its own weight, so a mix-up of variables changes the
// result. In the nested case the inner 'in' counts 2 * 100 and the outer 'outer' adds 5, giving
// 205; reading the wrong E in either place would give another sum. This also shows that the outer
// E is visible again once the inner clause has ended.
TEST(CaughtMessageLength, ReadsTheInnermostClauseVariable) {
  // In the loop the even i raise messages of 2, 4 and 6 characters and the odd ones add 100 each:
  // 12 + 300 = 312. With two variables the sum is 3 * 10 + 2 + 100, as Ord of 'de' is the code of
  // its first character, 'd'. In the index case C[3] is set to 6 and read twice, giving 12. The
  // changed message must be measured afresh: 11 characters, not the 5 of 'short'.
  CaughtMessageTable({
      {"a loop of raises in a routine, each message measured", R"(
        unit A;
        procedure Check(i: Integer);
        begin
          if i mod 2 = 0 then raise Exception.Create(Copy('abcdefgh', 1, i));
        end;
        function main: Integer;
        var i, s: Integer;
        begin
          s := 0;
          for i := 1 to 6 do
            try
              Check(i);
              s := s + 100;
            except
              on E: Exception do s := s + Length(E.Message);
            end;
          Result := s;
        end;
        end.)",
       "= 312", true},
      {"nested clauses, the inner variable named like the outer, then the outer again", R"(
        var n: Integer;
        begin
          n := 0;
          try
            raise EConvertError.Create('outer');
          except
            on E: EConvertError do begin
              try
                raise Exception.Create('in');
              except
                on E: Exception do n := Length(E.Message) * 100;
              end;
              n := n + Length(E.Message);
            end;
          end;
          Result := n;
        end)",
       "= 205", true},
      {"two variables of different names, each message in one expression", R"(
        var n: Integer;
        begin
          try
            raise Exception.Create('abc');
          except
            on A: Exception do
              try
                raise EAbort.Create('de');
              except
                on B: EAbort do n := Length(A.Message) * 10 + Length(B.Message) + Ord(B.Message);
              end;
          end;
          Result := n;
        end)",
       "= 132", true},
      {"a host error's message, under an operator inside Length", R"(
        var n: Integer;
        begin
          try
            HostFail('boom');
          except
            on E: EConvertError do n := Length(E.Message + '!') + Length(E.Message);
          end;
          Result := n;
        end)",
       "= 9", true},
      {"in an element's index, read and stored", R"(
        var C: array[0..9] of Integer; n: Integer;
        begin
          try
            raise Exception.Create('abc');
          except
            on E: Exception do begin
              C[Length(E.Message)] := Length(E.Message) * 2;
              n := C[Length(E.Message)] + C[3];
            end;
          end;
          Result := n;
        end)",
       "= 12", true},
      {"the message changed in the clause before it is measured", R"(
        var n: Integer;
        begin
          try
            raise Exception.Create('short');
          except
            on E: Exception do begin
              E.Message := 'much longer';
              n := Length(E.Message);
            end;
          end;
          Result := n;
        end)",
       "= 11", true},
  });
}

// After Free the clause's variable is still in scope but has no live exception, so its message
// must not come from a value remembered earlier. The table asks just for an error; its exact kind
// and place are held by the comparison between the two ways of running. These cases are not marked
// compiled.
TEST(CaughtMessageLength, AFreedVariableIsTheEvaluatorsError) {
  // In the index case a remembered length of 4 would be a valid index of C, so a stale message
  // would end without an error and be noticed. In the last case Drop(E) stands before
  // Length(E.Message) in the argument list and must run first; measuring the message ahead of the
  // calls would give 1 + 4 = 5 instead of the error.
  CaughtMessageTable({
      {"the exception freed in its clause, then measured", R"(
        var n: Integer;
        begin
          n := 0;
          try
            raise Exception.Create('gone');
          except
            on E: Exception do begin
              E.Free;
              n := Length(E.Message);
            end;
          end;
          Result := n;
        end)",
       "error", false},
      {"freed, then measured in an element's index", R"(
        var C: array[0..9] of Integer; n: Integer;
        begin
          n := 0;
          try
            raise Exception.Create('gone');
          except
            on E: Exception do begin
              E.Free;
              n := C[Length(E.Message)];
            end;
          end;
          Result := n;
        end)",
       "error", false},
      {"freed by a call before it in the same argument list", R"(
        unit A;
        function Drop(X: Exception): Integer;
        begin
          X.Free;
          Result := 1;
        end;
        function Plus(a, b: Integer): Integer;
        begin
          Result := a + b;
        end;
        function main: Integer;
        begin
          Result := 0;
          try
            raise Exception.Create('gone');
          except
            on E: Exception do Result := Plus(Drop(E), Length(E.Message));
          end;
        end;
        end.)",
       "error", false},
  });
}

}  // namespace
