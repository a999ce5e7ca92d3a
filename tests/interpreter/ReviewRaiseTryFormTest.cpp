// Raises in the methods of a form's script class naming what a form
// answers by name: a local or an 'on' clause's variable of a component's
// name, a method called with or without parentheses, a class alone, a
// constructor on a field or a component, a name nothing answers. Compiled
// methods give what the token reader gives (value, error and its place,
// LastError, the script fields).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FormHelpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
#include "SysUtils.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// Edit1 is a component of the form, and some methods reuse its name for a local or a clause's
// variable. FLog is a trace as well as a field: MakeErr adds an 'm' and puts FLog into its
// message, so one call gives "madem" and FLog "m", together "mademm". A raise that evaluated its
// object twice would show more letters. Methods that end in an error set FLog first, so the script
// fields have something to compare.
const char* const ReviewRaiseTryFormPas = R"(unit RvForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRvForm = class(TForm)
    Edit1: TEdit;
  private
    FErr: Exception;
    FLog: string;
  public
    function MakeErr: Exception;
    function LocalLikeComponent: string;
    function ClauseLikeComponent: string;
    function NothingAnswers: string;
    function MethodNoParens: string;
    function MethodWithParens: string;
    function BareClass: string;
    function FieldCreate: string;
    function ComponentCreate: string;
    function SelfMember: string;
    function ClauseReadsMessage: string;
    function ClauseVarLikeField: string;
    function ClauseRaisedAgain: string;
    function FreedClauseRaised: string;
    function ClauseHidesLocal: string;
    function ClauseReadLikeComponent: string;
    function CreateFmtRaised: string;
    function PlainLocal: string;
    function ArgumentRaises: string;
    function ClauseArgument: string;
    function FreedComponent: string;
  end;
implementation
function TRvForm.MakeErr: Exception;
begin
  FLog := FLog + 'm';
  Result := EConvertError.Create('made' + FLog);
end;
function TRvForm.LocalLikeComponent: string;
var Edit1: Exception;
begin
  Edit1 := EAbort.Create('loc');
  try raise Edit1; except on E: Exception do Result := E.ClassName; end;
end;
function TRvForm.ClauseLikeComponent: string;
begin
  Result := '';
  try
    try raise EAbort.Create('c'); except on Edit1: EAbort do raise Edit1; end;
  except
    on E: Exception do Result := E.ClassName;
  end;
end;
function TRvForm.NothingAnswers: string;
begin
  FLog := 'n';
  raise NoSuchThing;
end;
function TRvForm.MethodNoParens: string;
begin
  FLog := '';
  try raise MakeErr; except on E: EConvertError do Result := E.Message; end;
  Result := Result + FLog;
end;
function TRvForm.MethodWithParens: string;
begin
  FLog := '';
  try raise Self.MakeErr(); except on E: EConvertError do Result := E.Message; end;
  Result := Result + FLog;
end;
function TRvForm.BareClass: string;
begin
  FLog := 'b';
  raise EAbort;
end;
function TRvForm.FieldCreate: string;
begin
  FLog := 'f';
  FErr := nil;
  try raise FErr.Create('fc'); except on E: Exception do Result := E.ClassName + E.Message; end;
end;
function TRvForm.ComponentCreate: string;
begin
  FLog := 'c';
  try raise Edit1.Create(nil); except on E: Exception do Result := E.ClassName; end;
end;
function TRvForm.SelfMember: string;
begin
  FLog := '';
  FErr := EAbort.Create('sm');
  try raise Self.FErr; except on E: EAbort do Result := E.Message; end;
end;
function TRvForm.ClauseReadsMessage: string;
var I: Integer;
begin
  FLog := '';
  for I := 1 to 3 do
    try raise EAbort.Create(IntToStr(I)); except on E: EAbort do FLog := FLog + E.Message; end;
  Result := FLog;
end;
function TRvForm.ClauseVarLikeField: string;
begin
  FLog := 'field';
  try raise EAbort.Create('clause'); except on FLog: EAbort do Result := FLog.Message; end;
  Result := Result + FLog;
end;
function TRvForm.ClauseRaisedAgain: string;
begin
  Result := '';
  try
    try raise EAbort.Create('again'); except on E: EAbort do raise E; end;
  except
    on X: Exception do Result := X.ClassName + X.Message;
  end;
end;
function TRvForm.FreedClauseRaised: string;
begin
  FLog := 'g';
  try raise EAbort.Create('gone'); except on E: EAbort do begin E.Free; raise E; end; end;
end;
function TRvForm.ClauseHidesLocal: string;
var E, I: Integer;
begin
  E := 5;
  FLog := '';
  for I := 1 to 2 do
    try raise EAbort.Create(IntToStr(I)); except on E: EAbort do FLog := FLog + E.Message; end;
  Result := FLog + IntToStr(E);
end;
function TRvForm.ClauseReadLikeComponent: string;
begin
  try raise EAbort.Create('x'); except on Edit1: EAbort do Result := Edit1.ClassName; end;
end;
function TRvForm.CreateFmtRaised: string;
begin
  try raise EConvertError.CreateFmt('%d-%s', [7, Edit1.Text]); except on E: EConvertError do Result := E.Message; end;
end;
function TRvForm.PlainLocal: string;
var X: Exception;
begin
  X := EAbort.Create('pl');
  try raise X; except on E: EAbort do Result := E.Message; end;
end;
function TRvForm.ArgumentRaises: string;
var Z: Integer;
begin
  Z := 0;
  FLog := 'z';
  raise EAbort.Create(IntToStr(10 div Z));
end;
function TRvForm.ClauseArgument: string;
begin
  try
    try raise EAbort.Create('in'); except on E: EAbort do raise EConvertError.Create(E.Message + Edit1.Text); end;
  except
    on X: EConvertError do Result := X.Message;
  end;
end;
function TRvForm.FreedComponent: string;
begin
  FLog := 'fc';
  Edit1.Free;
  raise Edit1;
end;
end.
)";

String ReviewRaiseTryFormUnit() {
  // Built on the first call and kept until the process ends, so the forms of all cases come from
  // the same unit. The name RvForm has to agree between the unit text, its class TRvForm, the form
  // description and the call below.
  static const TFormUnitFolder Made("rvform", "RvForm", ReviewRaiseTryFormPas, EditFormDfm("RvForm"));
  return Made.Unit;
}

// Method called on a fresh form of P (see FormMethodOutcome).
String ReviewRaiseTryFormCall(TKxInterpreterFm& P, const char* Method) {
  return FormMethodOutcome(P, ReviewRaiseTryFormUnit(), "RvForm", Method);
}

// The name a raise gives means what the token reader finds: Self and the
// components before the locals and the variables of 'on' clauses; names
// the compiled code cannot tell go to the token reader, run once.
TEST(ReviewRaiseTryForm, RaisedNamesMeanWhatTheTokenReaderFinds) {
  // LocalLikeComponent stores an EAbort in its local Edit1, yet the raise finds the component,
  // which is no exception, so the handler sees EKxInterpreterError. A field gives way to a
  // clause's variable instead: FLog.Message is "clause" inside, and FLog is "field" again
  // afterwards. ClauseHidesLocal collects "1" and "2", then reads its Integer E, still 5. In
  // ArgumentRaises the division fails before there is an EAbort to raise. A freed object gives
  // error 113 through a clause's variable but 106 through the component.
  const struct {
    const char *Method, *Want;
    // Whether compiled code reads the raise's object itself.
    bool Compiled;
  } Cases[] = {
      {"LocalLikeComponent", "= EKxInterpreterError", true},
      {"ClauseLikeComponent", "= EKxInterpreterError", true},
      {"ClauseRaisedAgain", "= EAbortagain", true},
      {"FreedClauseRaised", "error 113", false},
      {"NothingAnswers", "error 104", false},
      {"MethodNoParens", "= mademm", false},
      {"MethodWithParens", "= mademm", true},
      {"BareClass", "error 106", false},
      {"FieldCreate", "= EKxInterpreterErrorRecord, object, class or interface expected", false},
      {"ComponentCreate", "= EKxInterpreterError", false},
      {"SelfMember", "= sm", true},
      {"ClauseReadsMessage", "= 123", true},
      {"ClauseVarLikeField", "= clausefield", true},
      {"ClauseHidesLocal", "= 125", true},
      {"ClauseReadLikeComponent", "= TEdit", true},
      {"CreateFmtRaised", "error 2", true},
      {"PlainLocal", "= pl", true},
      {"ArgumentRaises", "EDivByZero: Division by zero | last 6", false},
      {"ClauseArgument", "= ine1", true},
      {"FreedComponent", "error 106", false},
  };
  for (const auto& C : Cases) {
    // A new interpreter for each method, so fields and errors of one case cannot reach the next.
    TEditFormReadFm Read;
    const String Want = ReviewRaiseTryFormCall(Read, C.Method);
    // The table gives only the start of the outcome; substr accepts an outcome shorter than that
    // and the comparison then fails. What follows the start, such as the error's place, is checked
    // by comparing the compiled outcome with the whole of Want below.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    // The same interpreter is used twice, so that the second call also covers what the first one
    // left in it. Each call still gets a fresh form.
    for (int Run = 1; Run <= 2; ++Run) {
      // The counter is a running total that earlier cases may have raised, so only its growth
      // during this call counts.
      const std::uint64_t Before = RaisesLeftToTokens();
      EXPECT_EQ(ReviewRaiseTryFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      // With Compiled false the count is left unchecked; such a case still has to give the token
      // reader's outcome.
      if (C.Compiled) EXPECT_EQ(RaisesLeftToTokens() - Before, 0u) << C.Method << " run " << Run;
    }
  }
}

}  // namespace
