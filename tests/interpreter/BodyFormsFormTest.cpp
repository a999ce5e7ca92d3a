// Calls in a form's methods whose arguments read Self or a component by
// its plain name (Describe(Self), TComponent.Create(Self)): compiled, with
// the token reader's value, error and place, LastError and script fields.
#include <gtest/gtest.h>

#include <cstring>

#include "FormHelpers.h"

namespace kxtest {
namespace {

// BfDescribe appends to the unit variable BfSeen and returns all of it, so each answer depends on
// the calls before it. Mixed never clears BfSeen: its 38 is twice the 19 characters of
// 'TKxInterpreterForm;', which holds only if BfSeen is empty when Mixed starts.
const char* const BodyFormsFormPas = R"(unit BfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TBfForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    procedure Note(O: TObject);
    function Described: string;
    function Created: string;
    function Mixed: string;
    function Made: string;
  end;
function BfDescribe(O: TObject): string;
implementation
var BfSeen: string;
function BfDescribe(O: TObject): string;
begin
  BfSeen := BfSeen + O.ClassName + ';';
  Result := BfSeen;
end;
procedure TBfForm.Note(O: TObject);
begin
  FLog := FLog + O.ClassName + ',';
end;
function TBfForm.Described: string;
var I: Integer;
begin
  FLog := '';
  BfSeen := '';
  for I := 1 to 2 do begin
    BfDescribe(Self);
    BfDescribe(Edit1);
    Note(Self);
    Note(Edit1);
  end;
  Result := FLog + BfSeen;
end;
function TBfForm.Created: string;
var C: TComponent; I: Integer;
begin
  FLog := '';
  for I := 1 to 2 do begin
    C := TComponent.Create(Self);
    C.Tag := I;
    Note(C);
    Note(TComponent.Create(Self));
  end;
  Result := FLog;
end;
function TBfForm.Mixed: string;
begin
  FLog := '';
  Result := BfDescribe(Self) + IntToStr(Length(BfDescribe(Self)));
  BfDescribe(Edit1);
  Result := Result + BfDescribe(Self);
  Note(TComponent.Create(Self));
  Result := Result + FLog;
end;
function TBfForm.Made: string;
var C: TComponent;
begin
  C := TComponent.Create(Self);
  Result := C.ClassName;
end;
end.
)";

String BodyFormsFormCall(TKxInterpreterFm& P, const char* Method) {
  // Being static, the folder is built on the first call and shared by every later one, so all runs
  // load the same unit text and form description.
  static const TFormUnitFolder Made("bfform", "BfForm", BodyFormsFormPas, EditFormDfm("BfForm"));
  return FormMethodOutcome(P, Made.Unit, "BfForm", Method);
}

}  // namespace

TEST(BodyFormsForm, SelfAndComponentsGivenToCallsRunCompiled) {
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"Described", "= TKxInterpreterForm,TEdit,TKxInterpreterForm,TEdit,TKxInterpreterForm;TEdit;"},
                 {"Created", "= TComponent,TComponent,TComponent,TComponent,"},
                 {"Mixed", "= TKxInterpreterForm;38TKxInterpreterForm;TKxInterpreterForm;TEdit;TKxInterpreterForm;TComponent,"},
                 {"Made", "= TComponent"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = BodyFormsFormCall(Read, C.Method);
    // Only the start of the token reader's outcome is pinned to the literal. The compiled runs are
    // then compared with the whole of it, including whatever follows the value.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    // One object serves both runs, so the second can use what the first compiled; a new object per
    // run would make the zero check below meaningless.
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      // The counter is not tied to a program, so only its growth during this run counts. The first
      // run may still read by tokens.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(BodyFormsFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace kxtest
