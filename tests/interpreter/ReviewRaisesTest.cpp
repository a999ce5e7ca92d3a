// A held raise's last-error note and the exceptions a raise makes directly,
// met from host code: a host routine reading LastError or changing the
// handled exception's message in C++ while the handler runs, a nested run
// through CallFunction from a handler, a statement hook stopping the run in
// the middle of a handler, flags leaving an except part, two threads; and
// the exception raise C.Create('text') makes, met after its handler and
// under names that hide the class. The compiled run must give the token
// reader's outcome, place and LastError.
#include <thread>

#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace reviewraises {
// Host exception classes: one registered with a Create of its own, one
// registered with no constructor of its own.
using vcl::Exception;
VCL_DECLARE_EXCEPTION(EReviewRaisesOwn, Exception)
VCL_CLASS(EReviewRaisesOwn, Exception)
VCL_DECLARE_EXCEPTION(EReviewRaisesBare, Exception)
VCL_CLASS(EReviewRaisesBare, Exception)
}  // namespace reviewraises

namespace {
using namespace kxtest;

// The program running a case on this thread, for the host routines.
thread_local TKxInterpreterProgram* ReviewRaisesNow = nullptr;
thread_local int ReviewRaisesCountdown = -1;

// Host routines the cases call:
//   ReviewRaisesLast    the last error's code and message, read in C++;
//   ReviewRaisesRetext  sets the handled exception's message in C++;
//   ReviewRaisesNested  runs the script function ReviewRaisesInner through
//                       CallFunction and gives its value;
//   ReviewRaisesStopIn  stops the run by a statement hook raising EAbort
//                       that many statements later.
void ReviewRaisesLast(Variant& V, TKxInterpreterArgs&) {
  const EKxInterpreterError* L = ReviewRaisesNow->LastError();
  V = IntToStr(L->ErrCode) + " " + L->Message();
}
void ReviewRaisesRetext(Variant& V, TKxInterpreterArgs&) {
  Exception* E = KxHandledException();
  if (E) E->SetMessage("set by the host");
  V = E ? 1 : 0;
}
void ReviewRaisesNested(Variant& V, TKxInterpreterArgs&) {
  V = ReviewRaisesNow->CallFunction("ReviewRaisesInner", nullptr, {});
}
void ReviewRaisesStopIn(Variant& V, TKxInterpreterArgs& A) {
  ReviewRaisesCountdown = A.Values[0].AsInteger();
  ReviewRaisesNow->SetOnStatement(TNotifyEvent([](TObject*) {
    if (ReviewRaisesCountdown > 0 && --ReviewRaisesCountdown == 0) throw EAbort("stopped by the hook");
  }));
  V = 0;
}

void ReviewRaisesOwnCreate(Variant& V, TKxInterpreterArgs& A) {
  auto* E = new reviewraises::EReviewRaisesOwn("own " + A.Values[0].AsString());
  KxNoteCreatedException(E);
  V = O2V(E);
}

void ReviewRaisesRegister() {
  static const bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddFunction("Test", "ReviewRaisesLast", ReviewRaisesLast, 0, {}, 0);
    A->AddFunction("Test", "ReviewRaisesRetext", ReviewRaisesRetext, 0, {}, 0);
    A->AddFunction("Test", "ReviewRaisesNested", ReviewRaisesNested, 0, {}, 0);
    A->AddFunction("Test", "ReviewRaisesStopIn", ReviewRaisesStopIn, 1, {varInteger}, 0);
    A->AddClass("Test", reviewraises::EReviewRaisesOwn::StaticClass(), "EReviewRaisesOwn");
    A->AddGet(reviewraises::EReviewRaisesOwn::StaticClass(), "Create", ReviewRaisesOwnCreate, 1, {varString}, 0);
    A->AddClass("Test", reviewraises::EReviewRaisesBare::StaticClass(), "EReviewRaisesBare");
    return true;
  }();
  (void)Done;
}

// The outcome of Source in P with its place and stream (see
// ListenedOutcomeOf), then LastError.
String ReviewRaisesRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  ReviewRaisesNow = &P;
  ReviewRaisesCountdown = -1;
  const String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  ReviewRaisesNow = nullptr;
  P.SetOnStatement(TNotifyEvent());
  const EKxInterpreterError* L = P.LastError();
  return Out + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
}

void ReviewRaisesTable(std::initializer_list<TBothWaysCase> Cases) {
  ReviewRaisesRegister();
  for (const TBothWaysCase& C : Cases) {
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, ReviewRaisesRun);
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(C.Source, ReviewRaisesRun), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Deep raises a plain exception two frames down, so a try part around Mid
// holds it without a throw.
#define REVIEW_RAISES_UNIT                                                 \
  "unit A;\n"                                                              \
  "procedure ReviewRaisesDeep(i: Integer);\n"                              \
  "begin\n"                                                                \
  "  if i mod 3 = 0 then raise Exception.Create('third ' + IntToStr(i));\n" \
  "end;\n"                                                                 \
  "procedure ReviewRaisesMid(i: Integer);\n"                               \
  "begin\n"                                                                \
  "  ReviewRaisesDeep(i);\n"                                               \
  "end;\n"                                                                 \
  "function ReviewRaisesInner: String;\n"                                  \
  "begin\n"                                                                \
  "  Result := 'inner';\n"                                                 \
  "  try\n"                                                                \
  "    ReviewRaisesMid(6);\n"                                              \
  "  except\n"                                                             \
  "    on E: Exception do Result := Result + ' ' + E.Message;\n"           \
  "  end;\n"                                                               \
  "end;\n"

TEST(ReviewRaises, HostCodeInAHandlerSeesWhatTheTokenReaderGives) {
  ReviewRaisesTable({
      {"a host routine reads LastError in the handler", REVIEW_RAISES_UNIT R"(
        function main: String;
        begin
          Result := '';
          try
            ReviewRaisesMid(3);
          except
            on E: Exception do Result := ReviewRaisesLast + '/' + E.Message;
          end;
        end;
        end.)",
       "= -1 /third 3", true},
      {"the host sets the message in C++, then raise;", REVIEW_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            ReviewRaisesMid(3);
          except
            on E: Exception do begin
              Result := ReviewRaisesRetext;
              raise;
            end;
          end;
        end;
        end.)",
       "Exception: set by the host", true},
      {"the host sets the message in C++ in a handler without a clause, then raise;",
       REVIEW_RAISES_UNIT R"(
        function main: Integer;
        begin
          Result := 0;
          try
            ReviewRaisesMid(3);
          except
            Result := ReviewRaisesRetext;
            raise;
          end;
        end;
        end.)",
       "Exception: set by the host", true},
      {"a long message in other scripts, set by the script, then raise;", REVIEW_RAISES_UNIT R"(
        procedure ReviewRaisesLong;
        begin
          raise Exception.Create('ünïcödé, longer than a short string ✓');
        end;
        function main: Integer;
        begin
          Result := 0;
          try
            ReviewRaisesLong;
          except
            on E: Exception do begin
              Result := Length(E.Message);
              E.Message := 'short';
              raise;
            end;
          end;
        end;
        end.)",
       "Exception: short", true},
      {"a nested run from the handler raises and takes its own", REVIEW_RAISES_UNIT R"(
        function main: String;
        begin
          Result := '';
          try
            ReviewRaisesMid(3);
          except
            on E: Exception do begin
              Result := ReviewRaisesNested + ' / ' + E.Message;
              raise;
            end;
          end;
        end;
        end.)",
       "Exception: third 3", true},
      {"a hook stops the run in the handler", REVIEW_RAISES_UNIT R"(
        function main: String;
        begin
          Result := '';
          try
            ReviewRaisesMid(3);
          except
            on E: Exception do begin
              ReviewRaisesStopIn(2);
              Result := E.Message;
              Result := Result + '!';
            end;
          end;
        end;
        end.)",
       "EAbort: stopped by the hook", true},
      {"continue, break and exit out of except parts", REVIEW_RAISES_UNIT R"(
        function ReviewRaisesLeave(i: Integer): String;
        begin
          Result := 'x';
          try
            ReviewRaisesMid(i);
          except
            on E: Exception do begin
              Result := E.Message;
              exit;
            end;
          end;
          Result := 'no';
        end;
        function main: String;
        var i: Integer;
        begin
          Result := '';
          for i := 1 to 20 do
            try
              ReviewRaisesMid(i);
            except
              on E: Exception do begin
                Result := Result + E.Message + ';';
                if i > 10 then break;
                continue;
              end;
            end;
          Result := Result + ReviewRaisesLeave(9) + ReviewRaisesLast;
        end;
        end.)",
       "= third 3;third 6;third 9;third 12;third 9", true},
  });
}

// Held notes on two threads at once: each program's handlers set the
// message and re-raise, the host reading LastError between; the last one
// leaves the run, LastError keeping the message it was raised with. Each
// thread's outcome and LastError are what one program alone gives.
TEST(ReviewRaises, HeldNotesOnTwoThreadsAtOnce) {
  ReviewRaisesRegister();
  const String Source = REVIEW_RAISES_UNIT R"(
    function main: String;
    var i: Integer;
    begin
      Result := '';
      for i := 1 to 300 do
        try
          try
            ReviewRaisesMid(i);
          except
            on E: Exception do begin
              E.Message := 'set ' + IntToStr(i);
              raise;
            end;
          end;
        except
          on E: Exception do if i > 290 then Result := Result + E.Message + ReviewRaisesLast + ';';
        end;
      try
        ReviewRaisesMid(3);
      except
        on E: Exception do begin
          E.Message := Result;
          raise;
        end;
      end;
    end;
    end.)";
  std::vector<String> Lines;
  TKxInterpreterProgram Alone(nullptr);
  const String Want = ReviewRaisesRun(Alone, Source, ltNothing, Lines);
  String Got[2];
  std::thread T[2];
  for (int I = 0; I < 2; ++I)
    T[I] = std::thread([&, I] {
      std::vector<String> L;
      TKxInterpreterProgram P(nullptr);
      for (int Run = 0; Run < 3; ++Run) Got[I] = ReviewRaisesRun(P, Source, ltNothing, L);
    });
  for (auto& Th : T) Th.join();
  EXPECT_EQ(Want.substr(0, 50), "Exception: set 291-1 ;set 294-1 ;set 297-1 ;set 30");
  EXPECT_NE(Want.find("| last 6 at 122 Error in unit 'A' on line 4 : third 3"), String::npos) << Want;
  EXPECT_EQ(Got[0], Want);
  EXPECT_EQ(Got[1], Want);
}

// raise C.Create('text') made directly, met the ways a script meets the
// object afterwards: kept in a variable past its handler (read, raised
// again), read through ExceptObject, freed by the script in its handler,
// and a class the adapters answer whose Create is a host routine of its own.
TEST(ReviewRaises, MadeExceptionsAfterTheirHandlers) {
  ReviewRaisesTable({
      {"kept past the handler, its message read", R"(
        unit A;
        function main: String;
        var x: Exception;
        begin
          Result := '';
          try
            raise Exception.Create('kept');
          except
            on E: Exception do x := E;
          end;
          Result := x.Message;
        end;
        end.)",
       "error 112 at 263 line 12", false},
      {"kept past the handler, raised again", R"(
        unit A;
        function main: String;
        var x: Exception;
        begin
          Result := '';
          try
            raise EAbort.Create('kept');
          except
            on E: EAbort do x := E;
          end;
          raise x;
        end;
        end.)",
       "error 112 at 252 line 12", false},
      {"read through ExceptObject in handlers with and without a clause", R"(
        unit A;
        function main: String;
        begin
          Result := '';
          try
            raise EConvertError.Create('seen');
          except
            Result := ExceptObject.ClassName + ' ' + Exception(ExceptObject).Message;
          end;
          try
            raise Exception.Create('again');
          except
            on E: Exception do Result := Result + ' ' + ExceptObject.ClassName + ' ' + E.Message;
          end;
        end;
        end.)",
       "= EConvertError seen Exception again", false},
      {"a host class with a Create of its own", R"(
        unit A;
        function main: String;
        var i: Integer;
        begin
          Result := '';
          for i := 1 to 3 do
            try
              raise EReviewRaisesOwn.Create('made');
            except
              on E: EReviewRaisesOwn do Result := Result + E.ClassName + ' ' + E.Message + ';';
            end;
        end;
        end.)",
       "= EReviewRaisesOwn own made;", true},
      {"a host class with no constructor of its own", R"(
        unit A;
        function main: String;
        begin
          Result := '';
          try
            raise EReviewRaisesBare.Create('bare');
          except
            on E: Exception do Result := E.ClassName + ' ' + E.Message;
          end;
        end;
        end.)",
       "= EKxInterpreterError Undeclared identifier 'Create'", false},
      {"a unit-level variable hides the class's name", R"(
        unit A;
        var EAbort: Integer;
        function main: Integer;
        begin
          EAbort := 3;
          Result := 0;
          try
            raise EAbort.Create('hidden');
          except
            on E: Exception do Result := Length(E.Message);
          end;
        end;
        end.)",
       "= 43", false},
      {"a routine of the unit has the class's name", R"(
        unit A;
        function EConvertError: Integer;
        begin
          Result := 4;
        end;
        function main: Integer;
        begin
          Result := 0;
          try
            raise EConvertError.Create('routine');
          except
            on E: Exception do Result := Length(E.Message);
          end;
        end;
        end.)",
       "= 7", false},
      {"freed by the script in its handler", R"(
        unit A;
        function main: String;
        begin
          Result := 'a';
          try
            raise Exception.Create('freed');
          except
            on E: Exception do begin Result := Result + E.Message; E.Free; end;
          end;
        end;
        end.)",
       "error 113 at 236 line 9", false},
  });
}

// A form's script field named like an exception class: raise EAbort.Create
// in its method means the field, as the token reader reads it.
const char* const ReviewRaisesFormPas = R"(unit RvRaiseForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRvRaiseForm = class(TForm)
    Edit1: TEdit;
  private
    EAbort: Integer;
  public
    function Hidden: string;
    function Plain: string;
  end;
implementation
function TRvRaiseForm.Hidden: string;
begin
  EAbort := 2;
  Result := '';
  try
    raise EAbort.Create('field');
  except
    on E: Exception do Result := E.ClassName + ' ' + E.Message;
  end;
end;
function TRvRaiseForm.Plain: string;
begin
  Result := '';
  try
    raise EConvertError.Create('plain');
  except
    on E: Exception do Result := E.ClassName + ' ' + E.Message;
  end;
end;
end.
)";

TEST(ReviewRaises, AFormFieldNamedLikeTheClassWins) {
  static const TFormUnitFolder Made("rvraiseform", "RvRaiseForm", ReviewRaisesFormPas,
                                    EditFormDfm("RvRaiseForm"));
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"Hidden", "= EKxInterpreterError Record, object, class or interface expected"},
      {"Plain", "= EConvertError plain"},
  };
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = FormMethodOutcome(Read, Made.Unit, "RvRaiseForm", C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "RvRaiseForm", C.Method), Want)
          << C.Method << " run " << Run;
  }
}

}  // namespace

namespace {

// The host's name handler answering the class's name: it is asked after
// the adapters, so the class still makes the exception, compiled as
// token-read.
TEST(ReviewRaises, AHostNameHandlerAnsweringTheClassName) {
  RegisterTestBindings();
  const String Source = R"(
    unit A;
    function main: String;
    var i: Integer;
    begin
      Result := '';
      for i := 1 to 2 do
        try
          raise EAbort.Create('asked');
        except
          on E: Exception do Result := Result + E.ClassName + ' ' + E.Message + ';';
        end;
    end;
    end.)";
  const auto Answer = [](TKxInterpreterProgram& P) {
    P.SetOnGetValue(TKxInterpreterGetValue(
        [](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
          if (!Cmp(Name, "EAbort")) return;
          V = 5;
          Done = true;
        }));
  };
  TTokenRead Read;
  Answer(Read);
  const String Want = OutcomeOf(Read, Source);
  TKxInterpreterProgram Compiled(nullptr);
  Answer(Compiled);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
  EXPECT_EQ(Want, "EAbort asked;EAbort asked;");
}

}  // namespace
