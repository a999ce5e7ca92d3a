// 'on Name: Class do' clauses whose variable hides a local, a parameter or
// a unit-level variable: every way the clause's statement may use the name
// (read, write, var argument, index, call, with, loop variable), clauses
// nested in each other, handlers that raise again, and the hidden variable
// after the clause is left by exit or break; conditions, case selectors and
// for bounds read again in the clause with the name meaning its variable.
// Compiled bodies give what the token reader gives.
#include "Helpers.h"
#include "TestBindings.h"

#include <cstring>

namespace {
using namespace kxtest;

// Compiled: a second run reads no statement by tokens, errors or not.
using TReviewHiddenCase = TBothWaysCase;

// Checks the Compiled flag of one case and nothing else: values and errors were compared by
// ReviewHiddenTable before. The source runs twice in the same program, and only the second run is
// measured.
void ReviewHiddenTokenReads(const TReviewHiddenCase& C) {
  // A program of its own for each case, so the first run below really is the first for this
  // source.
  TKxInterpreterProgram P(nullptr);
  P.SetSource(C.Source);
  // Many of these scripts are meant to end in an error, and an exception leaving here would stop
  // the table before the remaining cases were counted. The outcome is dropped because only the
  // counter matters, and a script that fails halfway is still measured up to the point where it
  // stopped.
  auto Run = [&P] {
    try {
      P.Run();
    } catch (...) {
    }
  };
  // Statements read by tokens during this run are not held against the case, since the counter is
  // noted only afterwards.
  Run();
  // The counter keeps growing over all programs, so it has to be noted directly before the
  // measured run. Nothing else may run a script between this line and the check, or its reads
  // would be charged to this case.
  const std::uint64_t Before = KxTokenReadStatements();
  Run();
  // A single statement read by tokens fails the case, and the kinds are printed to tell which sort
  // it was. For a case marked false the growth is not looked at, so such a case does not prove
  // that tokens were used.
  if (C.Compiled)
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
}

// Runs the whole table twice: first for the outcomes, then for the token reads. The order keeps
// the two kinds of failure apart, and a wrong outcome in one case does not keep the others from
// being counted.
void ReviewHiddenTable(std::initializer_list<TReviewHiddenCase> Cases) {
  // Has to come before the first program is made, as both passes below run scripts.
  RegisterTestBindings();
  // The flag handed to the helper is false for each case, because Compiled has a stricter meaning
  // in this table and is checked by ReviewHiddenTokenReads. The number after "at" in a Want is an
  // offset into the source, counted from 0 and including the leading line break and the
  // indentation. In the Inc case the lines up to "except" take 126 characters, the indentation 12
  // and "on E: EAbort do " 16, so Inc stands at 154. Re-indenting a script or renaming something
  // ahead of the error moves the number.
  for (const TReviewHiddenCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, ListenedOutcomeAndLastError);
  // Needs its own programs, since the count depends on a first run having gone before in the same
  // program.
  for (const TReviewHiddenCase& C : Cases) ReviewHiddenTokenReads(C);
}

// Inside the clause the name means the exception; after it, or in a called routine, it means the
// hidden variable again. Peek therefore reads the unit's 11 while the clause reads 'p', giving
// "p11" and finally "p1111". Take sets the clause's variable to nil and leaves the unit's E at
// 'local', which the script frees itself because it was never raised. For F(0) the clause gives
// "EDivByZero" and the parameter adds "0"; F(5) adds "25". Leaving by exit, break or continue has
// to restore the name too: "x", then 8 in finally and 8 in main, make "x88".
TEST(ReviewRaiseTryHidden, EveryUseOfTheHiddenNameAgreesWithTheTokenReader) {
  // Some values show which E was read. In the repeat case the object never equals 3, so n climbs
  // to 5 and the result is 53; reading the local would stop at n = 1 and give 13. As an index, a
  // selector or a for bound the object must fail, not fall back on the hidden Integer. IntToStr of
  // a true comparison gives -1, hence "v-17" with the 7 of E. Length counts UTF-8 bytes: 10 up to
  // the second space and seven Hebrew code points of 2 bytes make 24. Only the bare "E" statement
  // is marked as not compiled.
  ReviewHiddenTable({
      {"the plain name compared and copied to another variable", R"(
        var E: Integer; X: Exception; s: String;
        begin
          E := 5;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do begin X := E; if X <> nil then s := X.Message; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "= m5", true},
      {"the hidden Integer given to Inc", R"(
        var E: Integer;
        begin
          E := 5;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do Inc(E);
          end;
          Result := E;
        end)",
       "error 104 at 154", true},
      {"the clause's variable given as a var argument of a routine", R"(
        unit A;
        procedure Take(var X: Exception); begin X := nil; end;
        var E: Exception; s: String;
        function main: String;
        begin
          E := EConvertError.Create('local');
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do begin Take(E); if E = nil then s := 'nil' else s := E.Message; end;
          end;
          Result := s + '/' + E.Message;
          E.Free;
        end;
        end.)",
       "= nil/local", true},
      {"the clause's variable given by value to a routine", R"(
        unit A;
        function Msg(X: Exception): String; begin Result := X.ClassName + ':' + X.Message; end;
        var E: Integer;
        function main: String;
        begin
          E := 7;
          try
            raise EAbort.Create('v');
          except
            on E: EAbort do Result := Msg(E) + IntToStr(E.Message = 'v');
          end;
          Result := Result + IntToStr(E);
        end;
        end.)",
       "= EAbort:v-17", true},
      {"a hidden String indexed in the clause", R"(
        var E: String;
        begin
          E := 'abc';
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do Result := E[1];
          end;
          Result := Result + E;
        end)",
       "error 176 at 167", true},
      {"the hidden Integer assigned in the clause", R"(
        var E: Integer;
        begin
          E := 5;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do E := 9;
          end;
          Result := E;
        end)",
       "EVariantTypeCastError: Invalid variant type conversion at 160", true},
      {"the hidden Integer as a loop variable in the clause", R"(
        var E, n: Integer;
        begin
          E := 5; n := 0;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do for E := 1 to 3 do n := n + 1;
          end;
          Result := n * 100 + E;
        end)",
       "EVariantTypeCastError: Invalid variant type conversion at 181", true},
      {"with on the clause's variable", R"(
        var E: Integer; s: String;
        begin
          E := 5;
          try
            raise EAbort.Create('w');
          except
            on E: EAbort do with E do s := Message + ClassName;
          end;
          Result := s + IntToStr(E);
        end)",
       "error 104 at 165", true},
      {"a hidden String in arithmetic with the object", R"(
        var E: String;
        begin
          E := 'x';
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do Result := E + 'y';
          end;
        end)",
       "error 53 at 172", true},
      {"a routine called in the clause reads the unit-level variable of the name", R"(
        unit A;
        var E: Integer;
        function Peek: Integer; begin Result := E; end;
        function main: String;
        begin
          E := 11;
          try
            raise EAbort.Create('p');
          except
            on E: EAbort do Result := E.Message + IntToStr(Peek);
          end;
          Result := Result + IntToStr(E);
        end;
        end.)",
       "= p1111", true},
      {"a parameter hidden by the clause", R"(
        unit A;
        function F(E: Integer): String;
        begin
          try
            Result := IntToStr(10 div E);
          except
            on E: EDivByZero do Result := E.ClassName;
          end;
          Result := Result + IntToStr(E);
        end;
        function main: String;
        begin
          Result := F(0) + F(5);
        end;
        end.)",
       "= EDivByZero025", true},
      {"the loop's variable hidden inside the loop", R"(
        var E: Integer; s: String;
        begin
          s := '';
          for E := 1 to 3 do
            try
              if E <> 2 then raise EAbort.Create(IntToStr(E));
            except
              on E: EAbort do s := s + E.Message + ',';
            end;
          Result := s + IntToStr(E);
        end)",
       "= 1,3,3", true},
      {"the clauses' else reads the local, not a variable", R"(
        var E: Integer; s: String;
        begin
          E := 3;
          try
            raise EConvertError.Create('c');
          except
            on E: EAbort do s := E.Message;
          else
            s := 'else' + IntToStr(E);
          end;
          Result := s;
        end)",
       "= else3", true},
      {"an inner clause of another name reads the outer clause's variable", R"(
        var E: Integer; s: String;
        begin
          E := 6;
          try
            raise EAbort.Create('out');
          except
            on E: EAbort do
              try
                raise EConvertError.Create('in');
              except
                on X: EConvertError do s := E.Message + X.Message;
              end;
          end;
          Result := s + IntToStr(E);
        end)",
       "= outin6", true},
      {"the handler raises again with raise; and the outer clause hides the local too", R"(
        var E: Integer; s: String;
        begin
          E := 1;
          try
            try
              raise EAbort.Create('r');
            except
              on E: EAbort do begin s := E.Message; raise; end;
            end;
          except
            on E: Exception do s := s + E.ClassName;
          end;
          Result := s + IntToStr(E);
        end)",
       "= rEAbort1", true},
      {"exit inside the clause leaves the local for finally and the caller", R"(
        unit A;
        var E: Integer;
        function G: String;
        begin
          Result := '';
          try
            try
              raise EAbort.Create('x');
            except
              on E: EAbort do begin Result := E.Message; exit; end;
            end;
          finally
            Result := Result + IntToStr(E);
          end;
        end;
        function main: String;
        begin
          E := 8;
          Result := G + IntToStr(E);
        end;
        end.)",
       "= x88", true},
      {"break inside the clause, the local read after the loop", R"(
        var E, i: Integer; s: String;
        begin
          E := 2;
          s := '';
          for i := 1 to 5 do
            try
              raise EAbort.Create(IntToStr(i));
            except
              on E: EAbort do begin s := s + E.Message; if i = 3 then break; E.Message; end;
            end;
          Result := s + IntToStr(E) + IntToStr(i);
        end)",
       "= 12323", true},
      {"continue inside the clause in a while loop", R"(
        var E, i: Integer; s: String;
        begin
          E := 4; i := 0; s := '';
          while i < 3 do begin
            i := i + 1;
            try
              raise EAbort.Create(IntToStr(i));
            except
              on E: EAbort do begin s := s + E.Message; continue; end;
            end;
            s := s + 'no';
          end;
          Result := s + IntToStr(E);
        end)",
       "= 1234", true},
      {"the hidden name in a case, a while and a repeat", R"(
        var E, n: Integer;
        begin
          E := 1; n := 0;
          try
            raise EAbort.Create('abc');
          except
            on E: EAbort do begin
              case Length(E.Message) of 3: n := 1; else n := 2; end;
              while (n < 5) and (E <> nil) do n := n + 1;
              repeat n := n + 10 until E.Message <> '';
            end;
          end;
          Result := n * 10 + E;
        end)",
       "= 151", true},
      {"the hidden Integer as a case selector", R"(
        var E: Integer; s: String;
        begin
          E := 3;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do case E of 3: s := 'three'; else s := 'other'; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "error 108 at 170", true},
      {"the hidden Integer as a for bound", R"(
        var E, i, n: Integer;
        begin
          E := 3; n := 0;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do for i := 1 to E do n := n + 1;
          end;
          Result := n * 10 + E;
        end)",
       "error 108 at 182", true},
      {"the hidden Integer in a repeat's condition", R"(
        var E, n: Integer;
        begin
          E := 3; n := 0;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do repeat n := n + 1 until (n > 4) or (E = 3);
          end;
          Result := n * 10 + E;
        end)",
       "= 53", true},
      {"the hidden Integer plus one as a case selector", R"(
        var E: Integer; s: String;
        begin
          E := 3;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do case E + 1 of 4: s := 'four'; else s := 'other'; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "error 53 at 176", true},
      {"the hidden Integer as a case label", R"(
        var E, n: Integer; s: String;
        begin
          E := 3; n := 3;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do case n of E: s := 'label'; else s := 'other'; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "error 108 at 186", true},
      {"the hidden Integer in an index", R"(
        var E: Integer; a: array[0..3] of Integer; s: String;
        begin
          E := 2; a[2] := 9;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do s := IntToStr(a[E]);
          end;
          Result := s + IntToStr(E);
        end)",
       "error 171 at 221", true},
      {"the plain name alone as a statement", R"(
        var E: Integer;
        begin
          E := 3;
          try
            raise EAbort.Create('m');
          except
            on E: EAbort do E;
          end;
          Result := E;
        end)",
       "= 3", false},
      {"a clause's variable named Result", R"(
        unit A;
        var s: String;
        function F: String;
        begin
          Result := 'r';
          try
            raise EAbort.Create('res');
          except
            on Result: EAbort do s := Result.Message;
          end;
          Result := Result + s;
        end;
        function main: String;
        begin
          Result := F;
        end;
        end.)",
       "= rres", true},
      {"a message in several scripts through a hidden unit-level name", R"(
        unit A;
        var E: String;
        function main: String;
        begin
          E := 'é';
          try
            raise EConvertError.Create('ünï ✓ שָׁלוֹם');
          except
            on E: EConvertError do Result := E.Message + IntToStr(Length(E.Message));
          end;
          Result := Result + E;
        end;
        end.)",
       "= ünï ✓ שָׁלוֹם24é", true},
      {"a freed clause object read again as a plain name", R"(
        var E: Integer; s: String;
        begin
          E := 1;
          try
            raise EAbort.Create('gone');
          except
            on E: EAbort do begin E.Free; if E <> nil then s := 'still'; end;
          end;
          Result := s + IntToStr(E);
        end)",
       "error 113 at 180", true},
  });
}

}  // namespace
