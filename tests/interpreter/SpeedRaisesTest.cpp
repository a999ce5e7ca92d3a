// A plain exception raised in a routine a try part calls, held without a
// throw, is noted as the last error with its message copied in only when
// the record is read or the exception goes unhandled: whatever the handler
// does next (takes it, re-raises it, sets its message first, lets it out
// through a finally part or an unmatched clause, raises another), the
// outcome, the places, the hook traces and LastError are the token
// reader's, and the second run reads no statement by tokens.
#include <thread>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Runs one table of scripts in two steps. First each source goes through both ways of running,
// TTokenRead and TListenTo programs, and their outcomes must agree with each other and with Want.
// Then a case marked Compiled is run again to count the statements still read by tokens. The
// initializers are positional: name, source, wanted outcome, Compiled. The same
// ListenedOutcomeAndLastError is used in both steps, so reading the last error is part of what is
// compared and also part of the run whose token reads are counted.
void SpeedRaisesTable(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  for (const TBothWaysCase& C : Cases) {
    // The three listening levels matter because a hook that listens to statements, or to
    // everything, can observe a raise at moments a silent run never exposes. A case has to agree
    // at all three, not just with ltNothing.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                               C.Want, false, ListenedOutcomeAndLastError);
    // A case with Compiled false still has to agree both ways; it is merely excused from the count
    // below. Marking a case false therefore loosens the check on how it ran, not on what it gave.
    if (C.Compiled) {
      // The bound is exactly zero, so a single statement that falls back to tokens on the second
      // run fails the case even when its outcome is right. The failure text carries
      // KxTokenReadKinds() to help find which statement it was.
      EXPECT_EQ(SecondRunTokenReads(C.Source, ListenedOutcomeAndLastError), 0u)
          << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// The routines the cases call: Deep raises a plain exception, Mid calls it
// from a frame of its own.
#define SPEED_RAISES_UNIT                                              \
  "unit A;\n"                                                          \
  "procedure Deep(i: Integer);\n"                                      \
  "begin\n"                                                            \
  "  if i mod 3 = 0 then raise Exception.Create('third ' + IntToStr(i));\n" \
  "end;\n"                                                             \
  "procedure Mid(i: Integer);\n"                                       \
  "begin\n"                                                            \
  "  Deep(i);\n"                                                       \
  "end;\n"

// Deep raises for multiples of three, so the first case, looping i from 1 to 7, adds a dot for 1,
// 2, 4, 5 and 7 and a message for 3 and 6: "..third 3;..third 6;.". In the wanted texts a returned
// value follows "= ", while an exception that leaves the run reads as its class, a colon and its
// message. Calls through Mid put one more frame between the raise and the try part than direct
// calls of Deep do.
TEST(SpeedRaises, HeldNotesGiveTheMessageWhereverTheExceptionGoes) {
  // Several cases have two exceptions in play, to show that one held message does not stand in for
  // another. In the finally case Deep(12) is raised and taken while 'third 3' is still pending;
  // Result becomes 8, yet the run must end with "third 3". In the case with two tries in a row the
  // first exception is taken without its message being read, and the second, 'third 6', passes an
  // EAbort clause and must be the one reported. The last case gives 7, the length of 'third 3'.
  SpeedRaisesTable({
      {"taken by handlers in a loop", SPEED_RAISES_UNIT R"(
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 7 do
            try
              Mid(i);
              s := s + '.';
            except
              on E: Exception do s := s + E.Message + ';';
            end;
          Result := s;
        end;
        end.)",
       "= ..third 3;..third 6;.", true},
      {"a handler of its own re-raises it", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(3);
          except
            Result := 1;
            raise;
          end;
        end;
        end.)",
       "Exception: third 3", true},
      {"an on clause re-raises it after setting its message", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Deep(6);
          except
            on E: Exception do begin
              E.Message := 'changed';
              raise;
            end;
          end;
        end;
        end.)",
       "Exception: changed", true},
      {"an on clause raises it by name after setting its message", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Deep(6);
          except
            on E: Exception do begin
              E.Message := 'named';
              raise E;
            end;
          end;
        end;
        end.)",
       "Exception: named", true},
      {"no clause takes it", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(9);
          except
            on E: EConvertError do Result := 2;
          end;
        end;
        end.)",
       "Exception: third 9", true},
      {"a finally part lets it out, raising and taking another meanwhile", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(3);
          finally
            try
              Deep(12);
            except
              on E: Exception do Result := Length(E.Message);
            end;
          end;
        end;
        end.)",
       "Exception: third 3", true},
      {"nested tries, the inner re-raises and the outer takes it", SPEED_RAISES_UNIT R"(
        function main: String;
        begin
          Result := '';
          try
            try
              Mid(3);
            except
              on E: Exception do begin
                Result := 'inner ' + E.Message;
                raise;
              end;
            end;
          except
            on E: Exception do Result := Result + ', outer ' + E.Message;
          end;
        end;
        end.)",
       "= inner third 3, outer third 3", true},
      {"the handler raises another of its own", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(3);
          except
            on E: Exception do raise EConvertError.Create('instead of ' + E.Message);
          end;
        end;
        end.)",
       "EConvertError: instead of third 3", true},
      {"a handled one, then another left unhandled", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(3);
          except
            Result := 1;
          end;
          try
            Mid(6);
          except
            on E: EAbort do Result := 2;
          end;
        end;
        end.)",
       "Exception: third 6", true},
      {"handled, and the last error read after the run", SPEED_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            Mid(3);
          except
            on E: Exception do Result := Length(E.Message);
          end;
        end;
        end.)",
       "= 7", true},
  });
}

// raise C.Create('text') of the library's exception classes makes the
// exception without the general call: the class the name means (a local of
// that name hides it), the message, the clause that takes it, what a
// handler does with it next, and an exception let out of the run are the
// token reader's.
#define SPEED_RAISES_MADE_UNIT                                         \
  "unit A;\n"                                                          \
  "procedure SpeedMadeDeep(i: Integer);\n"                             \
  "begin\n"                                                            \
  "  if i mod 2 = 0 then raise EConvertError.Create('even');\n"        \
  "  if i mod 3 = 0 then raise EAbort.Create('');\n"                   \
  "  if i mod 5 = 0 then raise Exception.Create('it''s five');\n"      \
  "end;\n"

// The order of the tests in SpeedMadeDeep decides the class: 6 and 10 are even, so they raise
// EConvertError although 3 and 5 also divide them. Over 1 to 10 that gives a dot for 1 and 7,
// EAbort with an empty message for 3 and 9, Exception for 5 and EConvertError for the five even
// numbers. The doubled quote in the script's literal must arrive as one apostrophe, "it's five".
TEST(SpeedRaises, MadeExceptionsAreTheClassesAndMessagesTheConstructorGives) {
  // In the try-part case passes 1 and 2 add 1 each, and passes 3 and 4 add 10 times the length of
  // 'here', so 2 + 40 + 40 = 82. The copied-message case guards the literal's text: changing t[1]
  // must leave E.Message as 'same', and setting E.Message must not alter what the later raise with
  // the same literal gives. SpeedMadeDown(n) makes n + 1 nested calls before it raises, so the
  // loop from 185 to 205 deepens by one call each pass. The hidden-name case sets Compiled to
  // false, so only agreement is asked of it.
  SpeedRaisesTable({
      {"each class taken by its own clause in a loop", SPEED_RAISES_MADE_UNIT R"(
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 10 do
            try
              SpeedMadeDeep(i);
              s := s + '.';
            except
              on E: EConvertError do s := s + 'c' + E.Message + ';';
              on E: EAbort do s := s + 'a' + E.ClassName + IntToStr(Length(E.Message)) + ';';
              on E: Exception do s := s + E.ClassName + ' ' + E.Message + ';';
            end;
          Result := s;
        end;
        end.)",
       "= .ceven;aEAbort0;ceven;Exception it's five;ceven;.ceven;aEAbort0;ceven;", true},
      {"raised in the try part itself", R"(
        unit A;
        function main: Integer;
        var i: Integer;
        begin
          Result := 0;
          for i := 1 to 4 do
            try
              if i > 2 then raise EConvertError.Create('here');
              Result := Result + 1;
            except
              on E: EAbort do Result := Result + 100;
              on E: EConvertError do Result := Result + 10 * Length(E.Message);
            end;
        end;
        end.)",
       "= 82", true},
      {"no clause takes it and it leaves the run", SPEED_RAISES_MADE_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            SpeedMadeDeep(5);
          except
            on E: EConvertError do Result := 2;
          end;
        end;
        end.)",
       "Exception: it's five", true},
      {"raised outside any try", SPEED_RAISES_MADE_UNIT R"(
        function main: Integer;
        begin
          Result := 1;
          SpeedMadeDeep(4);
          Result := 2;
        end;
        end.)",
       "EConvertError: even", true},
      {"re-raised alone and by its clause's name", SPEED_RAISES_MADE_UNIT R"(
        function main: String;
        begin
          Result := '';
          try
            try
              try
                SpeedMadeDeep(2);
              except
                raise;
              end;
            except
              on E: EConvertError do begin
                Result := E.Message;
                raise E;
              end;
            end;
          except
            on E: Exception do Result := Result + ' then ' + E.ClassName;
          end;
        end;
        end.)",
       "= even then EConvertError", true},
      {"messages read again after a copy of one is changed and after it is set", R"(
        unit A;
        function main: String;
        var t: String;
        begin
          Result := '';
          try
            raise EAbort.Create('same');
          except
            on E: EAbort do begin
              t := E.Message;
              t[1] := 'X';
              Result := t + ' ' + E.Message;
              E.Message := 'other';
              Result := Result + ' ' + E.Message;
            end;
          end;
          try
            raise Exception.Create('same');
          except
            on E: Exception do Result := Result + ' ' + E.Message;
          end;
        end;
        end.)",
       "= Xame same other same", true},
      {"raised at depths up to the nesting limit", R"(
        unit A;
        procedure SpeedMadeDown(n: Integer);
        begin
          if n > 0 then SpeedMadeDown(n - 1)
          else raise EAbort.Create('bottom');
        end;
        function main: String;
        var i: Integer;
        begin
          Result := '';
          for i := 185 to 205 do
            try
              SpeedMadeDown(i);
            except
              on E: Exception do Result := Result + IntToStr(i) + E.ClassName + ' ' + E.Message + ';';
            end;
        end;
        end.)",
       "= 185EAbort bottom;", true},
      {"a local hides the class's name", R"(
        unit A;
        function main: Integer;
        var EAbort: Integer;
        begin
          EAbort := 3;
          Result := 0;
          try
            raise EAbort.Create('hidden');
          except
            Result := 1;
          end;
        end;
        end.)",
       "", false},
  });
}

// One source run on two threads at once: each program makes and takes its
// own exceptions of the same raise, the classes and messages its own.
TEST(SpeedRaises, MadeExceptionsOnTwoThreadsAtOnce) {
  // Registration happens here on the test's own thread, before either worker starts, so the
  // workers do not register anything themselves.
  RegisterTestBindings();
  // Even passes raise EConvertError and never reach the second raise; odd passes raise EAbort. A
  // counter moves only when the clause's class and the message both match, so an exception or
  // message that strayed from the other thread would lower a count. Of the 2000 passes 1000 are
  // even and 1000 odd, hence "1000 1000".
  const String Source =
      "unit T;\nprocedure SpeedMadeFail(i: Integer);\nbegin\n"
      "  if i mod 2 = 0 then raise EConvertError.Create('even');\n"
      "  raise EAbort.Create('odd');\nend;\n"
      "function main: String;\nvar i, c, a: Integer;\nbegin\n  c := 0; a := 0;\n"
      "  for i := 1 to 2000 do\n"
      "    try SpeedMadeFail(i); except\n"
      "      on E: EConvertError do if E.Message = 'even' then c := c + 1;\n"
      "      on E: EAbort do if E.Message = 'odd' then a := a + 1;\n"
      "    end;\n"
      "  Result := IntToStr(c) + ' ' + IntToStr(a);\nend;\nend.";
  // Each thread writes its own element, so the two results need no lock; they are read after both
  // joins.
  String Got[2];
  std::thread T[2];
  for (int I = 0; I < 2; ++I)
    T[I] = std::thread([&, I] {
      // The program is built and destroyed inside the thread, so the two runs share the source
      // text but no program object.
      TKxInterpreterProgram P(nullptr);
      Got[I] = OutcomeOf(P, Source);
    });
  // The joins must come before the checks: they make the writes to Got visible here, and
  // destroying a std::thread that is still joinable would end the process.
  for (auto& Th : T) Th.join();
  // Checked on the main thread and separately for each slot, so a failure tells which thread's
  // counts went wrong.
  EXPECT_EQ(Got[0], "1000 1000");
  EXPECT_EQ(Got[1], "1000 1000");
}

}  // namespace
