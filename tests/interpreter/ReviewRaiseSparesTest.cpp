// Raises and their handlers driven the hard ways: clause variables the
// script reassigns, stores or raises again, handlers unwinding through
// other handlers of the same routine, raise statements given objects that
// are no exception (or no longer one), the last error read again and
// after a second run, and scripts raising on several threads at once.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

#include <thread>

namespace {
using namespace kxtest;

// Runs before a test builds a program. Repeated calls are expected: the class registration happens
// once per process, while the test bindings are registered again each time.
void ReviewRaiseSparesSetUp() {
  RegisterTestBindings();
  // A function-local static is initialised by its first caller alone, even when threads arrive
  // together, so the lambda runs once. The bool only gives the static something to hold.
  static const bool Classes = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Classes;
}

// Want is "= " followed by main's value, or the error that left the script. In the case of the
// out-of-bounds index it stops after "3:", although the script goes on to add the third round's
// message.
void ReviewRaiseSparesTable(std::initializer_list<TBothWaysCase> Cases) {
  ReviewRaiseSparesSetUp();
  // One Want serves the three listener settings, so listening may change neither the outcome nor
  // the last error.
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll},
                                               C.Want, C.Compiled, ListenedOutcomeAndLastError);
}

// Loops repeat the raise so that whatever one clause does to its variable would show in the next
// round. Setting E to nil leaves later rounds intact, giving "c1-c2-c3-", and "raise E" carries
// the text outwards, so round one gives "r1" and then "<r1>". G still refers to the exception
// after its clause has ended, and reading G.Message there must end in error 112, not return
// 'kept?'.
TEST(ReviewRaiseSpares, ClauseVariablesTheScriptChanges) {
  ReviewRaiseSparesTable({
      {"the variable set to nil, the next clause's variable named afresh", R"(
        unit A;
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 3 do
            try
              raise EConvertError.Create('c' + IntToStr(i));
            except
              on E: EConvertError do begin
                s := s + E.Message;
                E := nil;
                if E = nil then s := s + '-';
              end;
            end;
          Result := s;
        end;
        end.)",
       "= c1-c2-c3-", false},
      {"the variable given a number, then the next clause", R"(
        unit A;
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 3 do
            try
              raise Exception.Create('n' + IntToStr(i));
            except
              on E: Exception do begin
                s := s + E.Message;
                E := i * 10;
                s := s + IntToStr(E) + ';';
              end;
            end;
          Result := s;
        end;
        end.)",
       "EVariantTypeCastError", false},
      {"the variable stored in a unit variable, read after the clause", R"(
        unit A;
        var G: Exception;
        function main: String;
        begin
          G := nil;
          try
            raise EConvertError.Create('kept?');
          except
            on E: EConvertError do G := E;
          end;
          Result := G.Message;
        end;
        end.)",
       "error 112", false},
      {"the variable raised again, caught outside", R"(
        unit A;
        function main: String;
        var i: Integer; s: String;
        begin
          s := '';
          for i := 1 to 3 do
            try
              try
                raise EConvertError.Create('r' + IntToStr(i));
              except
                on E: EConvertError do begin s := s + E.Message; raise E; end;
              end;
            except
              on X: EConvertError do s := s + '<' + X.Message + '>';
            end;
          Result := s;
        end;
        end.)",
       "= r1<r1>r2<r2>r3<r3>", false},
  });
}

// Dig calls itself from inside its own clause, so Dig(2) has three clauses open when Dig(0) raises
// 'bottom'. That raise has to leave them all before main catches it: the trail is "d2d1d0" and
// then "/bottom|". The second round must give the same text again.
TEST(ReviewRaiseSpares, HandlersUnwindingThroughHandlers) {
  ReviewRaiseSparesTable({
      {"an inner clause's raise leaving an outer clause of the same routine", R"(
        unit A;
        var Trail: String;
        procedure Dig(k: Integer);
        begin
          try
            raise EConvertError.Create('d' + IntToStr(k));
          except
            on E: EConvertError do begin
              Trail := Trail + E.Message;
              if k > 0 then Dig(k - 1)
              else raise EAbort.Create('bottom');
            end;
          end;
        end;
        function main: String;
        var i: Integer;
        begin
          Trail := '';
          for i := 1 to 2 do
            try
              Dig(2);
            except
              on B: EAbort do Trail := Trail + '/' + B.Message + '|';
            end;
          Result := Trail;
        end;
        end.)",
       "= d2d1d0/bottom|d2d1d0/bottom|", true},
      {"an else part and a clause, nested three deep, each naming E", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          s := '';
          try
            raise EAbort.Create('a');
          except
            on E: EAbort do
              try
                raise EConvertError.Create('b');
              except
                on E: EConvertError do
                  try
                    raise Exception.Create('c');
                  except
                    on E: EConvertError do s := 'wrong';
                    else s := s + 'else' + E.Message;
                  end;
              end;
          end;
          Result := s;
        end;
        end.)",
       "= elseb", false},
      {"a clause's variable read after an inner handler freed its own", R"(
        unit A;
        function main: String;
        var s: String; i: Integer;
        begin
          s := '';
          for i := 1 to 2 do
            try
              raise EAbort.Create('out' + IntToStr(i));
            except
              on O: EAbort do begin
                try
                  raise EConvertError.Create('in');
                except
                  on N: EConvertError do s := s + N.Message;
                end;
                try
                  raise EConvertError.Create('in2');
                except
                  on N: EConvertError do s := s + N.Message;
                end;
                s := s + O.Message;
              end;
            end;
          Result := s;
        end;
        end.)",
       "= inin2out1inin2out2", true},
      {"an interpreter error's message, place and line read in a handler two routines up", R"(
        unit A;
        var Cells: array[0..3] of Integer;
        procedure Inner(i: Integer);
        begin
          Cells[i] := i;
        end;
        procedure Outer(i: Integer);
        begin
          Inner(i * 3);
        end;
        function main: String;
        var i: Integer;
        begin
          Result := '';
          for i := 1 to 3 do
            try
              Outer(i);
            except
              on E: Exception do Result := Result + IntToStr(i) + ':' + E.Message + ';';
            end;
        end;
        end.)",
       "= 2:Error in unit 'A' on line 6 : Array index out of bounds;3:", true},
      {"the exception in flight named by ExceptObject inside and after nested clauses", R"(
        unit A;
        function main: String;
        var s: String;
        begin
          s := '';
          try
            raise EAbort.Create('o');
          except
            on O: EAbort do begin
              try
                raise EConvertError.Create('i');
              except
                on N: EConvertError do
                  if ExceptObject = N then s := s + 'inner;';
              end;
              if ExceptObject = O then s := s + 'outer;';
            end;
          end;
          if ExceptObject = nil then s := s + 'none';
          Result := s;
        end;
        end.)",
       "= inner;outer;none", false},
  });
}

// The scripts have no try, so the error leaves main. Error 106 is expected alike for a live object
// of another class, a class reference, nil, and a variable whose exception was already freed.
TEST(ReviewRaiseSpares, RaisedObjectsThatAreNoException) {
  ReviewRaiseSparesTable({
      {"a routine freeing the new exception and giving another object", R"(
        unit A;
        function RrsSwap(X: TObject): TObject;
        begin
          X.Free;
          Result := TStringList.Create;
        end;
        function main: Integer;
        begin
          Result := 0;
          raise RrsSwap(Exception.Create('gone'));
        end;
        end.)",
       "error 106", false},
      {"a class raised", R"(
        unit A;
        function main: Integer;
        begin
          Result := 0;
          raise Exception;
        end;
        end.)",
       "error 106", false},
      {"nil raised", R"(
        unit A;
        function main: Integer;
        var X: Exception;
        begin
          X := nil;
          raise X;
        end;
        end.)",
       "error 106", false},
      {"a freed exception raised", R"(
        unit A;
        function main: Integer;
        var X: Exception;
        begin
          X := Exception.Create('freed');
          X.Free;
          raise X;
        end;
        end.)",
       "error 106", false},
  });
}

TEST(ReviewRaiseSpares, LastErrorReadAgainAndAfterASecondRun) {
  ReviewRaiseSparesSetUp();
  // Both sources run in this one program, so anything the first run leaves behind could show up in
  // the second.
  TKxInterpreterProgram P(nullptr);
  P.SetSource(R"(
    unit A;
    function main: Integer;
    begin
      try
        raise EConvertError.Create('handled');
      except
        on E: EConvertError do Result := Length(E.Message);
      end;
      raise Exception.Create('first');
    end;
    end.)");
  EXPECT_THROW(P.Run(), Exception);
  // A copy of the text, so that the next read of LastError is compared with what the first read
  // gave.
  const String Once = P.LastError()->Message();
  EXPECT_NE(Once.find("first"), String::npos) << Once;
  EXPECT_EQ(P.LastError()->Message(), Once);
  // Checked after the message has been read twice: reading must not disturb the code either.
  EXPECT_EQ(P.LastError()->ErrCode, 6);
  // The division fails inside the handler, while 'inner' is still being handled. The new error
  // replaces it, so the last error may mention neither 'inner' nor 'first' from the run before.
  P.SetSource(R"(
    unit A;
    function main: Integer;
    var z: Integer;
    begin
      z := 0;
      try
        raise Exception.Create('inner');
      except
        on E: Exception do Result := 1 div z;
      end;
    end;
    end.)");
  EXPECT_THROW(P.Run(), Exception);
  const String Twice = P.LastError()->Message();
  EXPECT_EQ(Twice.find("first"), String::npos) << Twice;
  EXPECT_EQ(Twice.find("inner"), String::npos) << Twice;
  EXPECT_EQ(P.LastError()->Message(), Twice);
}

// Scripts raising and handling on two threads at once, each with its own
// program: every handled raise finds its own variable and message.
TEST(ReviewRaiseSpares, ThreadsRaisingSideBySide) {
  // Registration happens on this thread, before the others start, so they never register anything
  // themselves.
  ReviewRaiseSparesSetUp();
  const char* Source = R"(
    unit A;
    var Trail: String;
    procedure Dig(k: Integer);
    begin
      try
        raise EConvertError.Create(IntToStr(k));
      except
        on E: EConvertError do begin
          if k > 0 then Dig(k - 1);
          Trail := Trail + E.Message;
        end;
      end;
    end;
    function main: String;
    var i: Integer;
    begin
      Trail := '';
      for i := 1 to 200 do
        try
          Dig(i mod 4);
        except
          on X: Exception do Trail := 'wrong';
        end;
      Result := Copy(Trail, 1, 12) + '/' + IntToStr(Length(Trail));
    end;
    end.)";
  // One slot per thread. The vector has its full size before the threads start and each thread
  // writes only its own element, so no lock is needed.
  std::vector<String> Got(4);
  std::vector<std::thread> Threads;
  // T is captured by value because the loop goes on changing it while the threads run. Got and
  // Source are captured by reference, which holds because the threads are joined before either
  // goes out of scope.
  for (size_t T = 0; T < Got.size(); ++T)
    Threads.emplace_back([&, T] {
      // An exception that escapes a thread's function ends the whole process, so an Exception is
      // turned into text that fails the comparison below.
      try {
        TKxInterpreterProgram P(nullptr);
        P.SetSource(Source);
        // Later runs overwrite the slot, so the last one is compared; main empties Trail first,
        // which keeps the runs equal.
        for (int Run = 0; Run < 3; ++Run) {
          P.Run();
          Got[T] = VarToStr(P.Value());
        }
      } catch (Exception& E) {
        Got[T] = "raised " + E.Message();
      }
    });
  for (std::thread& T : Threads) T.join();
  // Dig appends after its recursive call, so Dig(3) adds "0123". With i mod 4 the rounds add "01",
  // "012", "0123", "0", "01", whose 12 characters are the expected start. Four rounds add 2 + 3 +
  // 4 + 1 = 10 characters, and 200 rounds make 500.
  for (const String& G : Got) EXPECT_EQ(G, "010120123001/500");
}

}  // namespace
