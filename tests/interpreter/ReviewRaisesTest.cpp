// A held raise's last-error note and the exceptions a raise makes directly,
// met from host code: a host routine reading LastError or changing the
// handled exception's message in C++ while the handler runs, a nested run
// through CallFunction from a handler, a statement hook stopping the run in
// the middle of a handler, and flags leaving an except part. The compiled
// run must give the token reader's outcome, place and LastError.
#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Runs Source in P with host names the cases call:
//   ReviewRaisesLast    the last error's code and message, read in C++;
//   ReviewRaisesRetext  sets the handled exception's message in C++;
//   ReviewRaisesNested  runs the script function ReviewRaisesInner through
//                       CallFunction and gives its value;
//   ReviewRaisesStopIn  stops the run by a statement hook raising EAbort
//                       that many statements later.
// The outcome with its place and stream, then LastError.
String ReviewRaisesRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  auto& X = static_cast<TKxInterpreterExpression&>(P);
  int StopIn = -1;
  P.SetOnStatement(TNotifyEvent([&](TObject*) {
    if (Listen != ltNothing) Lines.push_back("stmt@" + IntToStr(X.PosBeg()));
    if (StopIn > 0 && --StopIn == 0) throw EAbort("stopped by the hook");
  }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Cmp(Name, "ReviewRaisesLast")) {
          const EKxInterpreterError* L = P.LastError();
          V = IntToStr(L->ErrCode) + " " + L->Message();
        } else if (Cmp(Name, "ReviewRaisesRetext")) {
          Exception* E = KxHandledException();
          if (E) E->SetMessage("set by the host");
          V = E ? 1 : 0;
        } else if (Cmp(Name, "ReviewRaisesNested")) {
          V = P.CallFunction("ReviewRaisesInner", nullptr, {});
        } else if (Cmp(Name, "ReviewRaisesStopIn") && Args.Count == 1) {
          StopIn = Args.Values[0].AsInteger();
          V = 0;
        } else {
          return;
        }
        Done = true;
      }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  const EKxInterpreterError* L = P.LastError();
  return Out + " stream@" + IntToStr(X.GetCurPos()) + " | last " + IntToStr(L->ErrCode) + " at " +
         IntToStr(L->ErrPos) + " " + L->Message();
}

void ReviewRaisesTable(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  for (const TBothWaysCase& C : Cases)
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements}, C.Want,
                                               false, ReviewRaisesRun);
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
       "= ", false},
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
       "Exception: set by the host", false},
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
       "Exception: set by the host", false},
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
       "Exception: third 3", false},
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
       "EAbort: stopped by the hook", false},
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
       "= third 3;third 6;third 9;third 12;third 9", false},
  });
}

}  // namespace
