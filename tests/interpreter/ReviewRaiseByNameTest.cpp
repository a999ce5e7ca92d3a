// raise whose object is one name: a routine without brackets (giving an
// exception, nil, another object, nothing, or raising itself), a var
// parameter, a name a host routine or the host's name event answers, an
// object already freed, in programs and in the methods of a form (where
// such names are asked for by name, the form answering some ahead of the
// locals). Compiled bodies give what the token reader gives: value or
// error and its place, where the stream stands, the hook trace, LastError,
// and leave no raise to the token reader.
#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Makes a new exception on each call, so a script that raises this name in a loop, as HostRoutine
// does, gets a separate object in each round.
void ReviewRbnHostErr(Variant& V, TKxInterpreterArgs&) {
  V = O2V(new EConvertError(String("host")));
}
void ReviewRbnHostNil(Variant& V, TKxInterpreterArgs&) { V = O2V(nullptr); }
// The object is static, so the pointer put into V stays good after the call and nothing has to
// free it. It is a plain TObject, which is what the case needs: an object that raise must turn
// down with error 106.
void ReviewRbnHostPlain(Variant& V, TKxInterpreterArgs&) {
  static TObject Plain;
  V = O2V(&Plain);
}
// Throws out of the host call instead of filling V, so the exception comes up while the operand of
// raise is still being worked out. The script's own EAbort clause is expected to catch it with the
// message unchanged.
void ReviewRbnHostFails(Variant&, TKxInterpreterArgs&) { throw EAbort(String("host failed")); }

// Both the program tables and the form tests call this first, in whatever order the tests run. The
// work sits in the initialiser of a static, so it is done at the first call, and later calls add
// nothing a second time.
void ReviewRbnRegister() {
  static bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    // RbnHostErr goes into the form adapter as well, because the form's HostRoutine method raises
    // it. The three routines registered below are named in program cases alone, so the global
    // adapter is enough for them.
    for (TKxInterpreterAdapter* X : {A, EditFormAdapter()})
      X->AddFunction("Test", "RbnHostErr", ReviewRbnHostErr, 0, {}, varObject());
    A->AddFunction("Test", "RbnHostNil", ReviewRbnHostNil, 0, {}, varObject());
    A->AddFunction("Test", "RbnHostPlain", ReviewRbnHostPlain, 0, {}, varObject());
    A->AddFunction("Test", "RbnHostFails", ReviewRbnHostFails, 0, {}, varObject());
    // The value has no meaning of its own; it gives the static something to be initialised with,
    // which is what makes the lambda run once.
    return true;
  }();
  (void)Done;
}

// ListenedOutcomeAndLastError with a name event that answers RbnEvtErr (a
// new exception), RbnEvtNil (nil) and RbnEvtHook (a new exception, the
// statement hook switched on from there), and logs every name it is asked.
String ReviewRbnOutcome(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // With ltNothing no hook is installed below, so one still set on P would go on running without
  // this.
  P.SetOnStatement(TNotifyEvent());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // The event is installed in each listening mode, since the cases need its answers even when
  // nothing is logged. It holds references to P, E and Lines, so it must be taken off again before
  // this function returns.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Logged before the name is looked at, so names the event leaves unanswered show up too.
        // Both engines must therefore ask for the same names, with the same argument counts, in
        // the same order and at the same places.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        if (Cmp(Name, "RbnEvtErr")) {
          V = O2V(new EConvertError(String("evt")));
          // Done tells the interpreter that the name was answered. A name for which it stays unset
          // counts as unknown, as NoSuchName does in the case that expects error 104.
          Done = true;
        } else if (Cmp(Name, "RbnEvtNil")) {
          // Answered, but with nil: the name is known and its value cannot be raised, so the
          // outcome is error 106 and not the 104 of an unknown name.
          V = O2V(nullptr);
          Done = true;
        } else if (Cmp(Name, "RbnEvtHook")) {
          // Switches the hook in the middle of a raise statement, so a run that began quiet has to
          // go on as a hooked one from here. In the listening modes it replaces the hook set
          // above, and the different prefix shows in the log where the change took effect.
          P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("hooked@" + IntToStr(E.PosBeg())); }));
          V = O2V(new EConvertError(String("hook")));
          Done = true;
        }
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // Removes whichever hook is set by now, the first one or the one RbnEvtHook put in its place.
  // Both refer to variables of this call and must not outlive it.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  // Read after runs that end in a value as well as after errors, so this relies on LastError
  // giving an object in both cases.
  const EKxInterpreterError* L = P.LastError();
  // Stream position and last error become part of the text, so one string comparison covers them
  // together with the outcome. The hook trace stays apart in Lines.
  return Out + " stream@" + IntToStr(E.GetCurPos()) + " | last " + IntToStr(L->ErrCode) + " at " +
         IntToStr(L->ErrPos) + " " + L->Message();
}

// Runs each case in two steps: first the agreement of both engines in three listening modes, then
// a count showing that compiled code did the work. Agreement alone would also hold if the compiled
// program handed its statements back to the token reader.
void ReviewRbnTable(std::initializer_list<TBothWaysCase> Cases) {
  ReviewRbnRegister();
  for (const TBothWaysCase& C : Cases) {
    // The expected text of a case is just a part of the outcome, which goes on with the stream
    // position and the last error. A case that cares about the place writes it out, as "error 106
    // at 160" does.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want,
                                               false, ReviewRbnOutcome);
    if (!C.Compiled) continue;
    // A second compiled run leaves no statement to the tokens, errors or not.
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    // This first run is not counted. It has to use the same P as the counted one, since a new
    // program object would start over with a first run.
    ReviewRbnOutcome(P, C.Source, ltNothing, Lines);
    // The counter may already have moved through earlier runs, among them those of the token
    // reader above, so the test looks at the difference and not at the total.
    const std::uint64_t Before = KxTokenReadStatements();
    ReviewRbnOutcome(P, C.Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

// The logs show how often a routine ran: "= madem" is the message 'made' followed by a single 'm',
// so MakeErr was called once for its raise. In "= boomb" the missing '!' shows that nothing after
// the inner raise was executed.
TEST(ReviewRaiseByName, RoutinesWithoutBracketsAgreeWithTheTokenReader) {
  // Places are offsets into the source, counted from zero with the line break that opens the raw
  // string. In the freed variable case 160 is the X after raise, and in the freed result case 170
  // is the name Freed. In the handler case 137 is the semicolon after E.Free, so that run stops at
  // the Free and does not get to raise E. Changing the indentation or text ahead of these spots
  // moves the numbers.
  ReviewRbnTable({
      {"a function giving a new exception, caught", R"(
        unit A;
        var Log: String;
        function MakeErr: Exception; begin Log := Log + 'm'; Result := EConvertError.Create('made'); end;
        function main: String;
        begin
          try raise MakeErr; except on E: EConvertError do Result := E.Message; end;
          Result := Result + Log;
        end;
        end.)",
       "= madem", true},
      {"a function raising itself", R"(
        unit A;
        var Log: String;
        function Boom: Exception; begin Log := Log + 'b'; raise EAbort.Create('boom'); Log := Log + '!'; end;
        function main: String;
        begin
          try raise Boom; except on E: EAbort do Result := E.Message; end;
          Result := Result + Log;
        end;
        end.)",
       "= boomb", true},
      {"a function raising itself, escaping", R"(
        unit A;
        function Boom: Exception; begin raise EAbort.Create('boom'); end;
        function main: String;
        begin
          Result := 'x';
          raise Boom;
        end;
        end.)",
       "EAbort: boom", true},
      {"a function giving nil", R"(
        unit A;
        function GiveNil: Exception; begin Result := nil; end;
        function main: String;
        begin
          raise GiveNil;
        end;
        end.)",
       "error 106", true},
      {"a function giving an object that is no exception", R"(
        unit A;
        function GivePlain: TObject; begin Result := RbnHostPlain; end;
        function main: String;
        begin
          try raise GivePlain; except on E: Exception do Result := E.ClassName; end;
        end;
        end.)",
       "= EKxInterpreterError", true},
      {"a procedure", R"(
        unit A;
        var Log: String;
        procedure Nothing; begin Log := 'p'; end;
        function main: String;
        begin
          raise Nothing;
        end;
        end.)",
       "error 106", true},
      {"a function reading a var parameter's exception", R"(
        unit A;
        procedure Again(var X: Exception); begin raise X; end;
        var Kept: Exception;
        function main: String;
        begin
          Kept := EAbort.Create('kept');
          try Again(Kept); except on E: EAbort do Result := E.Message; end;
          Result := Result + '/' + Kept.Message;
          Kept.Free;
        end;
        end.)",
       "= kept/kept", true},
      {"a var parameter holding nil", R"(
        unit A;
        procedure Again(var X: Exception); begin raise X; end;
        var Kept: Exception;
        function main: String;
        begin
          Kept := nil;
          Again(Kept);
        end;
        end.)",
       "error 106", true},
      {"a freed exception in a variable", R"(
        unit A;
        function main: String;
        var X: Exception;
        begin
          X := EAbort.Create('gone');
          X.Free;
          raise X;
        end;
        end.)",
       "error 106 at 160", true},
      {"a function giving an exception it freed", R"(
        unit A;
        function Freed: Exception; begin Result := EAbort.Create('gone'); Result.Free; end;
        function main: String;
        begin
          raise Freed;
        end;
        end.)",
       "error 106 at 170", true},
      {"a raised variable's object freed while the raise travels", R"(
        unit A;
        function main: String;
        var X: Exception;
        begin
          X := EAbort.Create('kept');
          try
            try raise X; finally X.Free; end;
          except
            on E: EAbort do Result := E.Message;
          end;
        end;
        end.)",
       "= kept", true},
      {"the handled exception freed in its handler, then raised", R"(
        unit A;
        function main: String;
        begin
          try raise EAbort.Create('a'); except on E: EAbort do begin E.Free; raise E; end; end;
        end;
        end.)",
       "error 113 at 137", true},
      {"nil itself", R"(
        unit A;
        function main: String;
        begin
          Result := 'n';
          raise nil;
        end;
        end.)",
       "error 106", true},
      {"a name nothing answers, inside a handler", R"(
        unit A;
        function main: String;
        begin
          try raise EAbort.Create('a'); except on E: EAbort do raise NoSuchName; end;
        end;
        end.)",
       "error 104", true},
  });
}

// In "= evtevt" the loop asks the event again in its second round and gets a second exception. In
// "= hookxx" the hook comes on during the raise, and the handler and both rounds of the following
// loop must still run as before.
TEST(ReviewRaiseByName, NamesTheHostAnswersAgreeWithTheTokenReader) {
  ReviewRbnTable({
      {"a host routine giving an exception", R"(
        unit A;
        function main: String;
        begin
          try raise RbnHostErr; except on E: EConvertError do Result := E.Message; end;
        end;
        end.)",
       "= host", true},
      {"a host routine giving an object that is no exception", R"(
        unit A;
        function main: String;
        begin
          raise RbnHostPlain;
        end;
        end.)",
       "error 106", true},
      {"a host routine giving nil", R"(
        unit A;
        function main: String;
        begin
          raise RbnHostNil;
        end;
        end.)",
       "error 106", true},
      {"a host routine that fails", R"(
        unit A;
        function main: String;
        begin
          try raise RbnHostFails; except on E: EAbort do Result := E.Message; end;
        end;
        end.)",
       "= host failed", true},
      {"the host's name event giving an exception", R"(
        unit A;
        function main: String;
        var I: Integer;
        begin
          for I := 1 to 2 do
            try raise RbnEvtErr; except on E: EConvertError do Result := Result + E.Message; end;
        end;
        end.)",
       "= evtevt", true},
      {"the host's name event switching the statement hook on", R"(
        unit A;
        function main: String;
        var I: Integer;
        begin
          try raise RbnEvtHook; except on E: EConvertError do Result := E.Message; end;
          for I := 1 to 2 do Result := Result + 'x';
        end;
        end.)",
       "= hookxx", true},
      {"the host's name event giving nil", R"(
        unit A;
        function main: String;
        begin
          raise RbnEvtNil;
        end;
        end.)",
       "error 106", true},
  });
}

// The helper methods each add their own letter to FLog (b, n, e, p, a), so a result that ends with
// FLog tells which of them ran and how many times. Wrap and Deep are called by other methods here,
// and FreesForm has a test of its own because it takes the form away.
const char* const ReviewRbnFormPas = R"(unit RbnForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRbnForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
    FErr: Exception;
  public
    function Boom: Exception;
    function GiveNil: Exception;
    function GiveEdit: TObject;
    procedure Nothing;
    function Freed: Exception;
    function FreeEdit: Exception;
    procedure Again(var X: Exception);
    function RaisesItself: string;
    function RaisesItselfEscaping: string;
    function GivesNil: string;
    function GivesComponent: string;
    function GivesNothing: string;
    function GivesFreed: string;
    function FreesComponent: string;
    function VarParameter: string;
    function UnitFunction: string;
    function HostRoutine: string;
    function HostEvent: string;
    function InHandler: string;
    function Wrap: string;
    function InArgument: string;
    function UnitName: string;
    function LoopLeft: string;
    function FinallyRaises: string;
    function ClauseLikeMethod: string;
    function ClauseLikeComponent: string;
    function Deep: Exception;
    function Endless: string;
    function HookedByEvent: string;
    function KeptErr: Exception;
    function FreedWhileTravelling: string;
    function KillForm: Exception;
    function FreesForm: string;
  end;
implementation
function UnitMake: Exception;
begin
  Result := EConvertError.Create('unit');
end;
function TRbnForm.Boom: Exception;
begin
  FLog := FLog + 'b';
  raise EAbort.Create('boom');
end;
function TRbnForm.GiveNil: Exception; begin FLog := FLog + 'n'; Result := nil; end;
function TRbnForm.GiveEdit: TObject; begin FLog := FLog + 'e'; Result := Edit1; end;
procedure TRbnForm.Nothing; begin FLog := FLog + 'p'; end;
function TRbnForm.Freed: Exception;
begin
  Result := EAbort.Create('gone');
  Result.Free;
end;
function TRbnForm.FreeEdit: Exception;
begin
  Edit1.Free;
  Result := EConvertError.Create('freed edit');
end;
procedure TRbnForm.Again(var X: Exception); begin FLog := FLog + 'a'; raise X; end;
function TRbnForm.RaisesItself: string;
begin
  FLog := '';
  try raise Boom; except on E: EAbort do Result := E.Message; end;
  Result := Result + FLog;
end;
function TRbnForm.RaisesItselfEscaping: string;
begin
  FLog := 'x';
  raise Boom;
end;
function TRbnForm.GivesNil: string;
begin
  FLog := '';
  try raise GiveNil; except on E: Exception do Result := E.ClassName; end;
  Result := Result + FLog;
end;
function TRbnForm.GivesComponent: string;
begin
  FLog := '';
  raise GiveEdit;
end;
function TRbnForm.GivesNothing: string;
begin
  FLog := '';
  raise Nothing;
end;
function TRbnForm.GivesFreed: string;
begin
  FLog := '';
  raise Freed;
end;
function TRbnForm.FreesComponent: string;
begin
  FLog := '';
  try raise FreeEdit; except on E: EConvertError do Result := E.Message; end;
  if Edit1 = nil then Result := Result + ' nil';
end;
function TRbnForm.VarParameter: string;
var K: Exception;
begin
  FLog := '';
  K := EAbort.Create('kept');
  try Again(K); except on E: EAbort do Result := E.Message; end;
  Result := Result + '/' + K.Message + FLog;
  K.Free;
end;
function TRbnForm.UnitFunction: string;
begin
  try raise UnitMake; except on E: EConvertError do Result := E.Message; end;
end;
function TRbnForm.HostRoutine: string;
var I: Integer;
begin
  for I := 1 to 2 do
    try raise RbnHostErr; except on E: EConvertError do Result := Result + E.Message; end;
end;
function TRbnForm.HostEvent: string;
begin
  try raise RbnEvtErr; except on E: EConvertError do Result := E.Message; end;
  raise RbnEvtNil;
end;
function TRbnForm.InHandler: string;
begin
  FLog := '';
  try
    raise EConvertError.Create('first');
  except
    on E: EConvertError do
      try raise Boom; except on X: EAbort do Result := E.Message + X.Message; end;
  end;
  Result := Result + FLog;
end;
function TRbnForm.Wrap: string;
begin
  try raise Boom; except on E: EAbort do Result := E.Message; end;
end;
function TRbnForm.InArgument: string;
begin
  FLog := '';
  Result := Copy(Wrap + 'xyz', 2, 5) + IntToStr(Length(Wrap)) + FLog;
end;
function TRbnForm.UnitName: string;
begin
  raise RbnForm;
end;
function TRbnForm.LoopLeft: string;
var I, N: Integer;
begin
  FLog := '';
  N := 0;
  for I := 1 to 5 do
    try
      if I = 4 then raise GiveNil;
      raise Boom;
    except
      on E: EAbort do begin N := N + I; if I = 1 then continue; if I = 3 then exit; end;
    end;
  Result := 'not here';
end;
function TRbnForm.FinallyRaises: string;
begin
  FLog := '';
  try
    try raise UnitMake; finally raise Boom; end;
  except
    on E: Exception do Result := E.ClassName + E.Message + FLog;
  end;
end;
function TRbnForm.ClauseLikeMethod: string;
begin
  FLog := '';
  try
    try raise EConvertError.Create('c'); except on Boom: EConvertError do raise Boom; end;
  except
    on E: Exception do Result := E.ClassName + E.Message + FLog;
  end;
end;
function TRbnForm.ClauseLikeComponent: string;
begin
  try
    try raise EConvertError.Create('c'); except on Edit1: EConvertError do raise Edit1; end;
  except
    on E: Exception do Result := E.ClassName + E.Message;
  end;
end;
function TRbnForm.Deep: Exception;
begin
  raise Deep;
end;
function TRbnForm.Endless: string;
begin
  raise Deep;
end;
function TRbnForm.HookedByEvent: string;
var I: Integer;
begin
  try raise RbnEvtHook; except on E: EConvertError do Result := E.Message; end;
  for I := 1 to 2 do Result := Result + 'x';
end;
function TRbnForm.KeptErr: Exception; begin Result := FErr; end;
function TRbnForm.FreedWhileTravelling: string;
begin
  FErr := EAbort.Create('kept');
  try
    try raise KeptErr; finally FErr.Free; end;
  except
    on E: EAbort do Result := E.Message;
  end;
end;
function TRbnForm.KillForm: Exception;
begin
  Result := EAbort.Create('killed');
  Free;
end;
function TRbnForm.FreesForm: string;
begin
  raise KillForm;
end;
end.
)";

String ReviewRbnFormUnit() {
  // The folder with the unit and its form description is made at the first call and kept, so the
  // runs of both engines load the same files.
  static const TFormUnitFolder Made("rbnform", "RbnForm", ReviewRbnFormPas, EditFormDfm("RbnForm"));
  return Made.Unit;
}

// FormMethodOutcome with the name event of ReviewRbnOutcome (and a
// statement hook from the start when Hooked), then where the stream stands
// and what the hooks saw.
String ReviewRbnFormOutcome(TKxInterpreterFm& P, const char* Method, bool Hooked) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  std::vector<String> Lines;
  P.SetOnStatement(TNotifyEvent());
  // Statement logging depends on Hooked, while the name event below logs in both modes, unlike in
  // ReviewRbnOutcome, where it does so for ltAll alone.
  if (Hooked)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        if (Cmp(Name, "RbnEvtErr")) {
          V = O2V(new EConvertError(String("evt")));
          Done = true;
        } else if (Cmp(Name, "RbnEvtNil")) {
          V = O2V(nullptr);
          Done = true;
        } else if (Cmp(Name, "RbnEvtHook")) {
          // Also takes effect when Hooked is false, so HookedByEvent starts without a hook and
          // ends with one in that mode.
          P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("hooked@" + IntToStr(E.PosBeg())); }));
          V = O2V(new EConvertError(String("hook")));
          Done = true;
        }
      }));
  String Out = FormMethodOutcome(P, ReviewRbnFormUnit(), "RbnForm", Method);
  // Lines is a local of this function, so both hooks must be gone before it returns.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  Out += " | stream@" + IntToStr(E.GetCurPos());
  // The trace is joined to the outcome, so comparing two results also compares the order and
  // places of statements and name requests.
  for (const String& L : Lines) Out += " " + L;
  return Out;
}

// InArgument calls Wrap twice: Copy('boomxyz', 2, 5) gives 'oomxy', the length is 4 and the log
// 'bb', hence "= oomxy4bb". LoopLeft continues after round 1, goes through round 2 and exits in
// round 3, so neither GiveNil in round 4 nor the last assignment is reached and the result stays
// empty.
TEST(ReviewRaiseByName, FormMethodsAgreeWithTheTokenReader) {
  ReviewRbnRegister();
  // Each Want is the beginning of an outcome. The space after "error 2 " keeps codes that merely
  // start with 2 from matching. ClauseLikeMethod gives the clause's own exception with an empty
  // log, so Boom was taken as the variable and the method did not run. In ClauseLikeComponent the
  // form's Edit1 comes ahead of the clause variable, and raising a component is an error.
  // FinallyRaises ends with Boom's exception, which took the place of the one already travelling.
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"RaisesItself", "= boomb"},
      {"RaisesItselfEscaping", "EAbort: boom"},
      {"GivesNil", "= EKxInterpreterError"},
      {"GivesComponent", "error 106"},
      {"GivesNothing", "error 106"},
      {"GivesFreed", "error 106"},
      {"FreesComponent", "= freed edit"},
      {"VarParameter", "= kept/kepta"},
      {"UnitFunction", "= unit"},
      {"HostRoutine", "= hosthost"},
      {"HostEvent", "error 106"},
      {"InHandler", "= firstboomb"},
      {"InArgument", "= oomxy4bb"},
      {"UnitName", "error"},
      {"FreedWhileTravelling", "= kept"},
      {"LoopLeft", "= "},
      {"Endless", "error 2 "},
      {"HookedByEvent", "= hookxx"},
      {"ClauseLikeMethod", "= EConvertErrorc"},
      {"ClauseLikeComponent", "= EKxInterpreterError"},
      {"FinallyRaises", "= EAbortboomb"},
  };
  for (const auto& C : Cases)
    for (const bool Hooked : {false, true}) {
      // Both interpreters are made anew for each method and mode, so what one case does to its
      // form or hooks cannot reach the next.
      TEditFormReadFm Read;
      const String Want = ReviewRbnFormOutcome(Read, C.Method, Hooked);
      // Checks the token reader against the written expectation, so the two engines cannot pass by
      // being wrong in the same way. The compiled runs are then held to the whole text and not
      // just to this beginning.
      EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
      TEditFormCompiledFm Compiled;
      // The second run uses the same interpreter, so it also covers whatever the first one left
      // behind in it.
      for (int Run = 1; Run <= 2; ++Run) {
        // Taken after the token reader's run, so raises read there do not count. Unlike in
        // ReviewRbnTable, the first compiled run is measured too, and the count is of raises and
        // not of statements in general.
        const std::uint64_t Before = RaisesLeftToTokens();
        EXPECT_EQ(ReviewRbnFormOutcome(Compiled, C.Method, Hooked), Want) << C.Method << " run " << Run;
        EXPECT_EQ(RaisesLeftToTokens() - Before, 0u) << C.Method << " run " << Run << "\n" << KxTokenReadKinds();
      }
    }
}

// A method whose object frees the form it runs in (the form goes once the
// messages are handled): the raise goes on the same way in both engines.
TEST(ReviewRaiseByName, RoutineFreeingItsFormAgreesWithTheTokenReader) {
  ReviewRbnRegister();
  String Outcomes[2];
  for (int K = 0; K < 2; ++K) {
    TEditFormReadFm Read;
    TEditFormCompiledFm Compiled;
    // K = 0 takes the token reader and K = 1 the compiled engine. The cast gives both branches the
    // common base type, so P is a reference to one of the two objects and not to a copy.
    TKxInterpreterFm& P = K ? static_cast<TKxInterpreterFm&>(Compiled) : Read;
    // The method frees the form.
    TKxInterpreterForm* F = P.MakeForm(ReviewRbnFormUnit());
    String& R = Outcomes[K];
    try {
      // KillForm sets its result and then frees the form, so the raise happens while F is on its
      // way out. F must not be used after this call.
      R = "= " + VarToStr(P.CallFunctionEx(F, "RbnForm", "FreesForm", nullptr, {}));
    } catch (EKxInterpreterError& E) {
      // An interpreter error has its own clause ahead of the general one so that its code and
      // place get into the text.
      R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
    } catch (Exception& E) {
      // The expected way out: KillForm's exception arrives here with its class and message intact,
      // as "EAbort: killed".
      R = String(E.ClassName()) + ": " + E.Message();
    }
    const EKxInterpreterError* L = P.LastError();
    R += " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) + " " + L->Message();
    // Counted after the call and before the messages are handled. The form must still be there at
    // this point; had it gone during the call, the count would not fall by one below and the check
    // would fail.
    const Integer Forms = Application->ComponentCount();
    Application->ProcessMessages();
    EXPECT_EQ(Application->ComponentCount(), Forms - 1) << K;
  }
  // Compares the whole text, last error included, after both rounds have filled their entry.
  EXPECT_EQ(Outcomes[1], Outcomes[0]);
  // 14 is the length of "EAbort: killed"; the last error that follows it is left to the comparison
  // above.
  EXPECT_EQ(Outcomes[0].substr(0, 14), "EAbort: killed") << Outcomes[0];
}

}  // namespace
