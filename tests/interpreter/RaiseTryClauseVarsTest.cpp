// 'on Name: Class do' clauses whose variable has the name of a local or
// unit-level variable the clause's statement names: the clause's variable
// hides the other while the clause runs, and the other is back after it.
// Compiled bodies give what the token reader gives (the value, the error
// and its place, where each statement started, what the host was asked,
// LastError), and read no statement by tokens.
#include "Helpers.h"
#include "TestBindings.h"

#include <cstring>

namespace {
using namespace kxtest;

using TRaiseTryVarsCase = TBothWaysCase;

// Runs scripts in which an 'on' clause's variable shares its name with a local or unit-level
// variable, and compares the token reader with the compiled bodies on each. Most scripts give the
// outer variable a recognisable value, let a clause of the same name run, and then read the outer
// one into the result, so a mix-up of the two shows in the returned text. Some sources are whole
// units and others a bare var and begin..end block.
void RaiseTryVarsTable(std::initializer_list<TRaiseTryVarsCase> Cases) {
  // This has to precede the loop, because the scripts use names such as HostFail that come from
  // outside them.
  RegisterTestBindings();
  // Each row is compared at all three listening levels, so the name lookup is checked with the
  // hooks silent as well as with them active.
  for (const TRaiseTryVarsCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               C.Compiled, ListenedOutcomeAndLastError);
}

// The two variables often differ in type, such as an Integer against an exception, so taking the
// wrong one tends to fail outright. Where both are exceptions, their messages 'local' and 'clause'
// tell them apart.
TEST(RaiseTryClauseVars, HideALocalOrUnitVariableWhileTheClauseRuns) {
  // In the unit-level row, passes 1 and 3 raise and append "u1" and "u3", while pass 2 raises
  // nothing and makes E 13, which gives "u1u313". In the block row the division fails before n is
  // stored; the clause sets n to 7, then 8 on the matching class name, and 8 * 10 + 2 is 82, the 2
  // being the local E again. Where the clause sets E to nil, only its own variable may change: the
  // local must still hold its object, whose message is read and which is freed at the end.
  RaiseTryVarsTable({
      {"an Integer local, read again after the clause", R"(
        var E: Integer; s: String;
        begin
          E := 5;
          try
            s := HostFail('hid');
          except
            on E: EConvertError do s := E.Message + E.ClassName;
          end;
          Result := s + IntToStr(E);
        end)",
       "= hidEConvertError5", true},
      {"a unit-level variable, in a loop of raises", R"(
        unit A;
        var E: Integer;
        function main: String;
        var i: Integer;
        begin
          E := 3;
          Result := '';
          for i := 1 to 3 do
            try
              if i <> 2 then raise EConvertError.Create('u' + IntToStr(i));
              E := E + 10;
            except
              on E: EConvertError do Result := Result + E.Message;
            end;
          Result := Result + IntToStr(E);
        end;
        end.)",
       "= u1u313", true},
      {"a local holding another exception, the clause's one raised again", R"(
        var E: Exception; s: String;
        begin
          E := EAbort.Create('local');
          try
            try
              raise EConvertError.Create('clause');
            except
              on E: EConvertError do begin s := E.Message; raise E; end;
            end;
          except
            on X: Exception do s := s + '/' + X.ClassName + ' ' + E.Message;
          end;
          Result := s;
          E.Free;
        end)",
       "= clause/EConvertError local", true},
      {"a block statement reading the variable's members and the local's name outside", R"(
        var E, n: Integer;
        begin
          E := 2;
          n := 0;
          try
            n := 10 div (E - 2);
          except
            on E: EDivByZero do begin
              n := Length(E.Message) * 0 + 7;
              if E.ClassName = 'EDivByZero' then n := n + 1;
            end;
          end;
          Result := n * 10 + E;
        end)",
       "= 82", true},
      {"nested clauses of the same name over a local", R"(
        var E: String;
        begin
          E := 'L';
          try
            raise EAbort.Create('one');
          except
            on E: EAbort do
              try
                raise EConvertError.Create('two');
              except
                on E: EConvertError do Result := E.Message;
              end;
          end;
          Result := Result + E;
        end)",
       "= twoL", true},
      {"the clause's member of a freed-meanwhile object fails where the token reader fails", R"(
        var E: Integer; s: String;
        begin
          E := 1;
          try
            raise EAbort.Create('gone');
          except
            on E: EAbort do begin E.Free; s := E.Message; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "", false},
      // Assigning the clause's variable is still read by tokens ("statement:
      // name that is no variable"), as where no local has its name.
      {"the variable assigned in the clause leaves the local it hides alone", R"(
        var E: Exception; s: String;
        begin
          E := EAbort.Create('local');
          try
            raise EConvertError.Create('clause');
          except
            on E: EConvertError do begin s := E.Message; E := nil; if E = nil then s := s + '-nil'; end;
          end;
          Result := s + '/' + E.Message;
          E.Free;
        end)",
       "= clause-nil/local", false},
      {"a clause that raises anew, caught outside with the local intact", R"(
        var E: Integer;
        begin
          E := 4;
          try
            try
              raise EAbort.Create('a');
            except
              on E: EAbort do raise EConvertError.Create(E.Message + 'b');
            end;
          except
            on X: EConvertError do Result := X.Message + IntToStr(E);
          end;
        end)",
       "= ab4", true},
      {"a clause escaping to the host", R"(
        var E: Integer;
        begin
          E := 4;
          try
            raise EAbort.Create('a');
          except
            on E: EAbort do raise EConvertError.Create(E.Message + 'c');
          end;
        end)",
       "EConvertError: ac", false},
  });
}

}  // namespace
