// A form's component read by its plain name beside calls in the form's
// methods, where a call before the read frees, renames or replaces the
// component, or a call after it frees the object already read: compiled
// methods give the token reader's value, error and place, LastError,
// script fields and hook trace, and a second run reads no statement by
// tokens.
#include <gtest/gtest.h>

#include <cstring>

#include "FormHelpers.h"

namespace kxtest {
namespace {

// Script unit whose string methods put a plain read of Edit1 or Edit2 beside a call that changes
// the component. The helper functions return short markers, so the result shows what ran, in which
// order, and which object each read found. Replaced, for instance, frees Edit1, makes a new one
// with the same name and the text 'new', then reads it twice: 'replaced;' + 'new' + 'TEdit;'.
// Changing a marker or a statement here changes the strings wanted in the test's table.
const char* const RalfPas = R"(unit RalfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRalfForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function Replaced: string;
    function ReplacedAsArgument: string;
    function FreedAfterRead: string;
    function FreedInNested: string;
    function RenamedOther: string;
    function TextAfterFree: string;
    function SelfMethodArgs: string;
    function InLoop: string;
    function InHandler: string;
    procedure Note(S: string; O: TObject);
  end;
function RalfName(O: TObject): string;
function RalfFree(O: TObject): string;
function RalfSame(O: TObject): TObject;
function RalfPair(O: TObject; S: string): string;
function RalfReplace(F: TComponent; C: TComponent): string;
function RalfMake(F: TComponent; N: string): string;
implementation
function RalfName(O: TObject): string;
begin
  if O = nil then Result := 'nil;' else Result := O.ClassName + ';';
end;
function RalfFree(O: TObject): string;
begin
  O.Free;
  Result := 'freed;';
end;
function RalfSame(O: TObject): TObject;
begin
  Result := O;
end;
function RalfPair(O: TObject; S: string): string;
begin
  Result := S + RalfName(O);
end;
function RalfReplace(F: TComponent; C: TComponent): string;
var E: TEdit;
begin
  C.Free;
  E := TEdit.Create(F);
  E.Name := 'Edit1';
  E.Text := 'new';
  Result := 'replaced;';
end;
function RalfMake(F: TComponent; N: string): string;
var E: TEdit;
begin
  E := TEdit.Create(F);
  E.Name := N;
  E.Text := N;
  Result := 'made;';
end;
function TRalfForm.Replaced: string;
begin
  Result := RalfReplace(Self, Edit1) + Edit1.Text + RalfName(Edit1);
end;
function TRalfForm.ReplacedAsArgument: string;
begin
  Result := RalfPair(Edit1, RalfReplace(Self, Edit1)) + Edit1.Text;
end;
function TRalfForm.FreedAfterRead: string;
begin
  Result := RalfPair(Edit1, RalfFree(Edit1));
end;
function TRalfForm.FreedInNested: string;
begin
  Result := RalfFree(Edit1) + RalfName(RalfSame(Edit1));
end;
function TRalfForm.RenamedOther: string;
begin
  Result := RalfMake(Self, 'Edit2') + RalfName(Edit2);
  Edit1.Name := 'Old1';
  Result := Result + RalfName(Edit1) + RalfMake(Self, 'Edit1') + Edit1.Text;
end;
function TRalfForm.TextAfterFree: string;
begin
  Result := RalfFree(Edit1) + Edit1.Text;
end;
function TRalfForm.SelfMethodArgs: string;
begin
  FLog := '';
  Self.Note(RalfName(Edit1), Edit1);
  Note(RalfReplace(Self, Edit1), Edit1);
  Result := FLog + Edit1.Text;
end;
function TRalfForm.InLoop: string;
var I: Integer;
begin
  Result := '';
  for I := 1 to 3 do
  begin
    if I = 2 then Result := Result + RalfReplace(Self, Edit1);
    Result := Result + RalfName(Edit1) + Edit1.Text + IntToStr(I);
  end;
end;
function TRalfForm.InHandler: string;
begin
  Result := '';
  try
    Result := RalfName(Edit1) + RalfFree(Edit1) + Edit1.Text;
  except
    on E: Exception do Result := Result + RalfPair(E, RalfName(Edit1)) + RalfName(E);
  end;
end;
procedure TRalfForm.Note(S: string; O: TObject);
begin
  FLog := FLog + S + RalfName(O);
end;
end.
)";

// Method of a fresh form of P with a statement hook logging where each
// statement stands, stopping the run at statement StopAfter + 1 (-1:
// never): its outcome (see FormMethodOutcome) and the log.
String RalfCall(TKxInterpreterFm& P, const char* Method, int StopAfter = -1) {
  // Built on the first call and shared by the later ones, so the runs of both interpreters use one
  // unit and one form description.
  static const TFormUnitFolder Made("ralfform", "RalfForm", RalfPas, EditFormDfm("RalfForm"));
  String Log;
  int Told = 0;
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The hook holds Log, Told and E by reference, so it may run only while this call is active. It
  // logs the place before it raises, so the stopping statement is in the log too: with StopAfter 2
  // the third statement is logged and then raises EAbort.
  P.SetOnStatement(TNotifyEvent([&](TObject*) {
    Log += " " + IntToStr(E.PosBeg());
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
  }));
  const String Out = FormMethodOutcome(P, Made.Unit, "RalfForm", Method);
  // P outlives this call and may be run again, so the hook has to go before the locals it refers
  // to do.
  P.SetOnStatement(TNotifyEvent());
  return Out + " | hook" + Log;
}

}  // namespace

TEST(ReviewAskingListsForm, ComponentsChangedByCallsBesideTheirReadsAgreeWithTheTokenReader) {
  // Want is only the start of the outcome. Error entries stop before the place, which is left to
  // the comparison of the compiled run with the reader's full text. In RenamedOther a read of
  // Edit1 after its renaming gives 'nil;' until RalfMake adds a component with that name.
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"Replaced", "= replaced;newTEdit;"},
               {"ReplacedAsArgument", "error 112 at"},
               {"FreedAfterRead", "error 112 at"},
               {"FreedInNested", "error 53 at"},
               {"RenamedOther", "= made;TEdit;nil;made;Edit1"},
               {"TextAfterFree", "error 109 at"},
               {"SelfMethodArgs", "= TEdit;TEdit;replaced;TEdit;new"},
               {"InLoop", "= TEdit;e11replaced;TEdit;new2TEdit;new3"},
               {"InHandler", "= nil;EKxInterpreterError;EKxInterpreterError;"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = RalfCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    // Kept over both runs, so that the second meets what the first has compiled. The reader's
    // outcome is taken beforehand and so adds nothing to the count below.
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(RalfCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      // The first run may still read statements by tokens; only the difference counted over the
      // second must be zero.
      if (Run == 2) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
      }
    }
    // A stop of 0 raises at the first statement. A stop beyond the number of statements a method
    // runs never raises, and two full runs are compared once more.
    for (int Stop : {0, 1, 2, 3, 5, 8, 13, 21}) {
      TEditFormReadFm StopRead;
      TEditFormCompiledFm StopCompiled;
      EXPECT_EQ(RalfCall(StopCompiled, C.Method, Stop), RalfCall(StopRead, C.Method, Stop))
          << C.Method << ", stopped after " << Stop;
    }
  }
}

}  // namespace kxtest
