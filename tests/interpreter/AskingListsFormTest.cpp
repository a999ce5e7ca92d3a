// A form's component read by its plain name beside other calls of the same
// statement in the form's methods (BlfName(Edit1) + IntToStr(...)), also
// when a call before it in the statement frees or renames the component or
// when a local has its name: the component is read where the statement
// names it, after the calls before it, with the token reader's value,
// error and place, LastError and script fields, and a second run reads no
// statement by tokens.
#include <gtest/gtest.h>

#include <cstring>

#include "FormHelpers.h"

namespace kxtest {
namespace {

const char* const AskingListsFormPas = R"(unit BlfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TBlfForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function Twice: string;
    function InArguments: string;
    function FreedBefore: string;
    function RenamedBefore: string;
    function LocalOfItsName: string;
    function AsValue: string;
    function InCondition: string;
    function HostFreesForm: string;
    function TopLevel: string;
    function AsStatement: string;
    procedure Note(S: string; O: TObject);
  end;
function BlfName(O: TObject): string;
function BlfFree(O: TObject): string;
function BlfRename(C: TComponent): string;
implementation
function BlfName(O: TObject): string;
begin
  if O = nil then Result := 'nil;' else Result := O.ClassName + ';';
end;
function BlfFree(O: TObject): string;
begin
  O.Free;
  Result := 'freed;';
end;
function BlfRename(C: TComponent): string;
begin
  C.Name := 'Edit9';
  Result := 'renamed;';
end;
function TBlfForm.Twice: string;
var I: Integer;
begin
  FLog := '';
  for I := 1 to 2 do
    FLog := FLog + BlfName(Edit1) + IntToStr(Length(BlfName(Edit1))) + BlfName(Self);
  Result := FLog;
end;
function TBlfForm.InArguments: string;
begin
  Result := BlfName(Edit1) + BlfName(Edit1);
  FLog := IntToStr(Length(Result)) + BlfName(Edit1);
end;
function TBlfForm.FreedBefore: string;
begin
  Result := BlfFree(Edit1) + BlfName(Edit1);
end;
function TBlfForm.RenamedBefore: string;
begin
  Result := BlfRename(Edit1) + BlfName(Edit1);
end;
function TBlfForm.LocalOfItsName: string;
var Edit1: TObject;
begin
  Edit1 := nil;
  Result := BlfName(Edit1) + IntToStr(Length(BlfName(Self)));
end;
function TBlfForm.AsValue: string;
var O: TObject;
begin
  O := Edit1;
  Result := BlfName(O) + BlfName(Edit1) + Edit1.Text;
end;
function TBlfForm.InCondition: string;
begin
  if BlfName(Edit1) = BlfName(Self) then Result := 'same'
  else if BlfFree(Edit1) = BlfName(Edit1) then Result := 'freed'
  else Result := 'other' + BlfName(Edit1);
end;
function TBlfForm.HostFreesForm: string;
begin
  FLog := 'a';
  Result := BlfName(Edit1) + BlfName(Zap) + BlfName(Edit1);
end;
function TBlfForm.TopLevel: string;
var O: TObject;
begin
  O := nil;
  if BlfName(O) <> '' then O := Edit1;
  Result := BlfName(O) + Edit1.Text;
  if (BlfName(Edit1) <> '') and (Edit1 <> nil) then Result := Result + 'here;';
  if (BlfRename(O) <> '') and (Edit1 <> nil) then Result := Result + 'still' else Result := Result + 'gone';
end;
procedure TBlfForm.Note(S: string; O: TObject);
begin
  FLog := FLog + S + BlfName(O);
end;
function TBlfForm.AsStatement: string;
begin
  FLog := '';
  Note(BlfName(Edit1), Edit1);
  Note(BlfRename(Edit1), Edit1);
  Result := FLog;
end;
end.
)";

String AskingListsFormCall(TKxInterpreterFm& P, const char* Method) {
  static const TFormUnitFolder Made("blfform", "BlfForm", AskingListsFormPas, EditFormDfm("BlfForm"));
  return FormMethodOutcome(P, Made.Unit, "BlfForm", Method);
}

// Method of a fresh form of P whose host name Zap frees the form (then
// gives nil): its value or error, LastError, and whether the form lived on.
String AskingListsFormZapCall(TKxInterpreterFm& P, const char* Method) {
  static const TFormUnitFolder Made("blfzap", "BlfForm", AskingListsFormPas, EditFormDfm("BlfForm"));
  TKxInterpreterForm* F = P.MakeForm(Made.Unit);
  Variant FormValue = O2V(F);
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Args.Obj || !KxObjectLive(FormValue.Data()) || !SameText(Name, "Zap")) return;
        delete F;
        V = O2V(nullptr), Done = true;
      }));
  String R;
  try {
    R = "= " + VarToStr(P.CallFunctionEx(F, "BlfForm", Method, nullptr, {}));
  } catch (EKxInterpreterError& E) {
    R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  P.SetOnGetValue(TKxInterpreterGetValue());
  const EKxInterpreterError* L = P.LastError();
  R += " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
  if (KxObjectLive(FormValue.Data())) {
    delete F;
    R += " | form alive";
  }
  return R;
}

}  // namespace

TEST(AskingListsForm, ComponentsGivenToCallsBesideOtherCallsRunCompiled) {
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"Twice", "= TEdit;6TKxInterpreterForm;TEdit;6TKxInterpreterForm;"},
               {"InArguments", "= TEdit;TEdit;"},
               {"FreedBefore", ""},
               {"RenamedBefore", ""},
               {"LocalOfItsName", ""},
               {"AsValue", "= TEdit;TEdit;e1"},
               {"InCondition", "= other"},
               {"TopLevel", "= TEdit;e1here;"},
               {"AsStatement", "= TEdit;TEdit;renamed;"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = AskingListsFormCall(Read, C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(AskingListsFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

// A host name given between two reads of a component frees the running
// form: the component read after it is no longer found, as the token
// reader finds.
TEST(AskingListsForm, AHostNameFreeingTheFormBetweenReadsOfAComponent) {
  TEditFormReadFm Read;
  const String Want = AskingListsFormZapCall(Read, "HostFreesForm");
  TEditFormCompiledFm Compiled;
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(AskingListsFormZapCall(Compiled, "HostFreesForm"), Want) << "run " << Run;
  EXPECT_EQ(Want.substr(0, 9), "error 104") << Want;
  EXPECT_NE(Want.find("'Edit1'"), std::string::npos) << Want;
  EXPECT_EQ(Want.find("form alive"), std::string::npos) << Want;
}

}  // namespace kxtest
