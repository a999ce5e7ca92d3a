// Raises in a form's methods whose object is one name that the compiled
// body cannot read as a variable (a method without brackets, a class, a
// name nothing answers, a local hidden by a component, a freed component):
// the name is asked for as the evaluator asks it, with no statement left to
// the token reader, and the methods give what the token reader gives
// (value, error and its place, LastError, the form's fields).
#include <gtest/gtest.h>

#include <cstring>

#include "FormHelpers.h"

namespace {
using namespace kx;
using namespace kxtest;

const char* const RaisesCompiledFormPas = R"(unit RcForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRcForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function MakeErr: Exception;
    function MethodNoBrackets: string;
    function MethodInLoop: string;
    function MethodEscapes: string;
    function BareClass: string;
    function NothingAnswers: string;
    function LocalLikeComponent: string;
    function LocalLikeComponentStored: string;
    function FreedComponent: string;
  end;
implementation
function TRcForm.MakeErr: Exception;
begin
  FLog := FLog + 'm';
  Result := EConvertError.Create('made' + FLog);
end;
function TRcForm.MethodNoBrackets: string;
begin
  FLog := '';
  try raise MakeErr; except on E: EConvertError do Result := E.Message; end;
  Result := Result + FLog;
end;
function TRcForm.MethodInLoop: string;
var I, N: Integer;
begin
  FLog := '';
  N := 0;
  for I := 1 to 3 do
    try raise MakeErr; except on E: EConvertError do N := N + I * Length(E.Message); end;
  Result := IntToStr(N) + FLog;
end;
function TRcForm.MethodEscapes: string;
begin
  FLog := 'x';
  raise MakeErr;
end;
function TRcForm.BareClass: string;
begin
  FLog := 'b';
  raise EAbort;
end;
function TRcForm.NothingAnswers: string;
begin
  FLog := 'n';
  raise NoSuchThing;
end;
function TRcForm.LocalLikeComponent: string;
var Edit1: Exception;
begin
  Edit1 := EAbort.Create('loc');
  try raise Edit1; except on E: Exception do Result := E.ClassName + ' ' + E.Message; end;
end;
function TRcForm.LocalLikeComponentStored: string;
var Edit1: string; I: Integer;
begin
  Result := '';
  for I := 1 to 3 do
  begin
    Edit1 := Copy('abc', 1, I);
    Result := Result + Edit1 + ',';
  end;
end;
function TRcForm.FreedComponent: string;
begin
  FLog := 'fc';
  Edit1.Free;
  raise Edit1;
end;
end.
)";

String RaisesCompiledFormUnit() {
  static const TFormUnitFolder Made("rcform", "RcForm", RaisesCompiledFormPas, EditFormDfm("RcForm"));
  return Made.Unit;
}

String RaisesCompiledFormCall(TKxInterpreterFm& P, const char* Method) {
  return FormMethodOutcome(P, RaisesCompiledFormUnit(), "RcForm", Method);
}

TEST(RaisesCompiledForm, LoneNamesAreAskedForByName) {
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"MethodNoBrackets", "= mademm"},
      {"MethodInLoop", "= 38mmm"},
      {"MethodEscapes", "EConvertError: madexm"},
      {"BareClass", "error 106"},
      {"NothingAnswers", "error 104"},
      {"LocalLikeComponent", "= EKxInterpreterError"},
      {"LocalLikeComponentStored", "error 53"},
      {"FreedComponent", "error 106"},
  };
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = RaisesCompiledFormCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = RaisesLeftToTokens();
      EXPECT_EQ(RaisesCompiledFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      EXPECT_EQ(RaisesLeftToTokens() - Before, 0u) << C.Method << " run " << Run << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace
