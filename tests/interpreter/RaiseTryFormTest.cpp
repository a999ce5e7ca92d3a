// Raises in the methods of a form's script class: the exception object is
// a constructor of a class named by its plain name, a component, Self or a
// script field, raised in a loop, in a method another method's try part
// calls, through a finally part and to the host. Compiled methods give what
// the token reader gives (the value, the error and its place, LastError,
// the script fields) and read no raise by tokens.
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

const char* const RaiseTryFormPas = R"(unit RtForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRtForm = class(TForm)
    Edit1: TEdit;
  private
    FErr: Exception;
    FLog: string;
  public
    procedure Check(I: Integer);
    function NewInLoop: string;
    function ThroughMethod: string;
    function Component: string;
    function SelfRaised: string;
    function Field: string;
    function Escapes: string;
    function FinallyAndAgain: string;
    function NotAnObject: string;
  end;
implementation
procedure TRtForm.Check(I: Integer);
begin
  if I mod 2 = 0 then raise EConvertError.Create(Edit1.Text + IntToStr(I));
  FLog := FLog + '.';
end;
function TRtForm.NewInLoop: string;
var I: Integer;
begin
  FLog := '';
  for I := 1 to 4 do
    try
      if I mod 2 = 1 then raise EAbort.Create('a' + IntToStr(I));
      FLog := FLog + '-';
    except
      on E: EAbort do FLog := FLog + E.Message;
    end;
  Result := FLog;
end;
function TRtForm.ThroughMethod: string;
var I: Integer;
begin
  FLog := '';
  for I := 1 to 4 do
    try
      Check(I);
    except
      on E: EConvertError do FLog := FLog + E.Message;
    end;
  Result := FLog;
end;
function TRtForm.Component: string;
begin
  Result := 'r';
  try raise Edit1; except on E: Exception do Result := Result + E.ClassName; end;
end;
function TRtForm.SelfRaised: string;
begin
  Result := 's';
  raise Self;
end;
function TRtForm.Field: string;
var I: Integer;
begin
  FLog := '';
  FErr := EConvertError.Create(Edit1.Text);
  for I := 1 to 2 do
    try raise FErr; except on E: EConvertError do FLog := FLog + E.Message; end;
  FErr.Free;
  Result := FLog;
end;
function TRtForm.Escapes: string;
begin
  FLog := 'x';
  raise EAbort.Create('out' + Edit1.Text);
end;
function TRtForm.FinallyAndAgain: string;
begin
  FLog := '';
  try
    try raise Exception.Create(Edit1.Text); finally FLog := FLog + 'f'; end;
  except
    on E: Exception do begin
      FLog := FLog + E.Message;
      try raise; except FLog := FLog + 'again'; end;
    end;
  end;
  Result := FLog;
end;
function TRtForm.NotAnObject: string;
begin
  FLog := 'n';
  raise FLog;
end;
end.
)";

String RaiseTryFormUnit() {
  static const TFormUnitFolder Made("rtform", "RtForm", RaiseTryFormPas, EditFormDfm("RtForm"));
  return Made.Unit;
}

// Method called on a fresh form of P (see FormMethodOutcome).
String RaiseTryFormCall(TKxInterpreterFm& P, const char* Method) {
  return FormMethodOutcome(P, RaiseTryFormUnit(), "RtForm", Method);
}

TEST(RaiseTryForm, MethodsRaisingAgreeWithTheTokenReader) {
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"NewInLoop", "= a1-a3-"},
      {"ThroughMethod", "= .e12.e14"},
      {"Component", "= rEKxInterpreterError"},
      {"SelfRaised", "error 106"},
      {"Field", "= e1e1"},
      {"Escapes", "EAbort: oute1"},
      {"FinallyAndAgain", "= fe1again"},
      {"NotAnObject", "error 106"},
  };
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = RaiseTryFormCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = RaisesLeftToTokens();
      EXPECT_EQ(RaiseTryFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      EXPECT_EQ(RaisesLeftToTokens() - Before, 0u) << C.Method << " run " << Run;
    }
  }
}

}  // namespace
