/*
 * Makes the Forms unit known to the script interpreter: a single registration pass hands the
 * adapter its classes, members, constants, routines and event types. A script's read or call
 * reaches a getter, which takes the object with Self, converts arguments with Arg and leaves a
 * result in V; a write reaches a setter with the new value in V. Events travel the other way, from
 * the control through TKxInterpreterFormsEvent to the script function, and changed var parameters
 * are copied back afterwards. Data modules enter themselves in a process-wide list, which the
 * screen's members read. Members without a counterpart here are registered too, with the reason as
 * text.
 */
#include "KxInterpreter_Forms.h"

#include <mutex>

#include "KxInterpreterAdapterKit.internal.h"
#include "gfx/Graphics.h"
#include "vcl/Menus.h"

namespace kx {

namespace {
// The live data modules in order of creation. The vector is allocated on first use and never
// deleted, so a module destroyed late, while the program's statics are going away, can still take
// itself off the list.
std::vector<TDataModule*>& DataModules() {
  static std::vector<TDataModule*>* L = new std::vector<TDataModule*>;  // lives to the end
  return *L;
}
}  // namespace

// The factory receives the owner as a plain TObject. The dynamic_cast turns null, or an object
// that is not a component, into nullptr, and the module is then created without an owner.
VCL_CLASS_EX(TDataModule, TComponent, [](TObject* Owner) -> TObject* {
  return new TDataModule(dynamic_cast<TComponent*>(Owner));
}, (void)0)
TDataModule::TDataModule(TComponent* AOwner) : TComponent(AOwner) { DataModules().push_back(this); }
// Erasing closes the gap, so later modules move down by one: with A, B and C in the list,
// destroying B makes Item(1) return C. Code that destroys modules by index should therefore run
// from the last to the first.
TDataModule::~TDataModule() { std::erase(DataModules(), this); }
Integer TDataModule::Count() { return Integer(DataModules().size()); }
// Valid indexes run from 0 to Count() - 1; with two modules, both -1 and 2 raise EListError. The
// test is made on the signed value, before the cast to size_t would turn a negative index into a
// huge one.
TDataModule* TDataModule::Item(Integer Index) {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return DataModules()[size_t(Index)];
}

VCL_CLASS_EX(TKxInterpreterFormsEvent, TKxInterpreterEvent, nullptr, (void)0)

void TKxInterpreterFormsEvent::HandleClose(TObject* Sender, TCloseAction& Action) {
  // The arguments lie in Args in the order of the event's parameters, so Values[0] is the sender
  // and Values[1] the action.
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), Integer(Action)});
  // The action went out as a plain integer, and the script may have assigned its parameter.
  // Without this copy the form would go on with the action it had before the call, whatever the
  // script chose.
  Action = adapt::ToEnum<TCloseAction>(Args.Values[1]);
}
void TKxInterpreterFormsEvent::HandleCloseQuery(TObject* Sender, bool& CanClose) {
  TKxInterpreterArgs Args;
  // CanClose goes in with the caller's value and is read back from the same slot. If the call
  // throws, the line below is skipped and the caller's value stands.
  adapt::CallScript(this, Args, {O2V(Sender), CanClose});
  CanClose = Args.Values[1].AsBoolean();
}
void TKxInterpreterFormsEvent::HandleException(TObject* Sender, Exception* E) {
  TKxInterpreterArgs Args;
  // Both objects go in by reference to the object and nothing is read back: the script can inspect
  // E, but assigning to its parameter does not change what the caller holds.
  adapt::CallScript(this, Args, {O2V(Sender), O2V(E)});
}
void TKxInterpreterFormsEvent::HandleIdle(TObject* Sender, bool& Done) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), Done});
  // Read back as in HandleCloseQuery. In the VCL, Done decides whether the application waits for
  // the next message or raises the idle event again, so losing the script's answer here would
  // change how the message loop behaves.
  Done = Args.Values[1].AsBoolean();
}
void TKxInterpreterFormsEvent::HandleShowHint(String&, bool&, THintInfo&) {
  NotImplemented("TShowHintEvent");
}

namespace KxInterpreter_Forms {
using namespace adapt;

namespace {

// Reason texts shared by several bindings below; a reason needed just once is written at its
// binding.
const String NoMdi = "there are no MDI forms here";
const String NoTopMost = "there are no top-most windows to normalise here";
const String NoHelp = "there is no help system here";

// The screen's lists of names as string lists the script may read.
TStringList* FontList() {
  static TStringList* L = new TStringList;  // lives to the end
  // The one list is emptied and refilled at each read, so it follows the screen's current fonts. A
  // script that kept the list from an earlier read sees it change too, and lines it added are gone
  // after the next read.
  L->Clear();
  for (const String& F : Screen->Fonts()) L->Add(F);
  return L;
}
TStringList* ImeList() {
  static TStringList* L = new TStringList;  // no input methods here: always empty
  return L;
}

// CreateForm(FormClass, var Reference): the class must be a class value of
// a component class.
void CreateForm(Variant&, TKxInterpreterArgs& A) {
  TApplication* App = Self<TApplication>(A);
  const Variant& C = A.Values[0];
  // The order of these tests matters: the type tag comes first because V2C is meant for class
  // values, then nil is ruled out before InheritsFrom is called through the pointer.
  if (C.Data().VType != varClass() || !V2C(C) || !V2C(C)->InheritsFrom(TComponent::StaticClass()))
    throw EInvalidCast(SInvalidCast);
  TComponent* Made = nullptr;
  App->CreateForm(V2C(C), &Made);
  // The script's variable is reached through this slot, which is why CreateForm is registered with
  // varByRef for its second parameter. The slot is written only after the application's CreateForm
  // has returned, so an exception during creation leaves it as it was.
  A.Values[1] = O2V(Made);
}

// Constants come in groups so that each can be registered next to the classes that use it. Names
// within one Enum call must keep the order of the matching C++ enumeration, because values cross
// as bare integers, as the close action does in HandleClose. Group numbers other than 0, 1 and 2
// fall to the default branch.
void Constants(TUnitReg& R, int Group) {
  switch (Group) {
    case 0: R.Enum({"sbHorizontal", "sbVertical"}); break;
    case 1: R.Enum({"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"}); break;
    case 2:
      R.Enum({"wsNormal", "wsMinimized", "wsMaximized"});
      R.Enum({"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
      R.Enum({"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
      R.Enum({"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter"});
      R.Enum({"poNone", "poProportional", "poPrintToFit"});
      R.Enum({"saIgnore", "saRestore", "saMinimize", "saMaximize"});
      R.Enum({"tbHorizontal", "tbVertical"});
      R.Enum({"caNone", "caHide", "caFree", "caMinimize"});
      R.Enum({"fsCreating", "fsVisible", "fsShowing", "fsModal", "fsCreatedMDIChild", "fsActivated"});
      break;
    default: R.Enum({"tmShow", "tmHide"}); break;
  }
}

}  // namespace

// Members attach to the class named by the latest R.Class, so moving a line past such a call gives
// the member to another class. Methods are registered through R.Get as well as R.Method. A number
// after the getter is the argument count, and braces after that give the parameter kinds.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Forms");

  Constants(R, 0);
  R.Class<TControlScrollBar>();
  R.ReadOnly<&TControlScrollBar::Kind>("Kind");
  R.ReadOnly<&TControlScrollBar::ScrollPos>("ScrollPos");
  // The getter is written out, not bound with Prop, so that the script receives a Word whatever
  // integer type GetMargin returns. Increment below is handled the same way.
  R.Get("Margin", KX_GET(V = Word(Self<TControlScrollBar>(A)->GetMargin())));
  R.Set("Margin", &Write<&TControlScrollBar::SetMargin>);
  R.Get("Increment", KX_GET(V = Word(Self<TControlScrollBar>(A)->GetIncrement())));
  R.Set("Increment", &Write<&TControlScrollBar::SetIncrement>);
  R.Prop<&TControlScrollBar::GetRange, &TControlScrollBar::SetRange>("Range");
  R.Prop<&TControlScrollBar::GetPosition, &TControlScrollBar::SetPosition>("Position");
  R.Prop<&TControlScrollBar::GetTracking, &TControlScrollBar::SetTracking>("Tracking");
  R.Prop<&TControlScrollBar::GetVisible, &TControlScrollBar::SetVisible>("Visible");
  R.Get("Assign", &Assign<TControlScrollBar>, 1);

  R.Class<TScrollingWinControl>();
  R.Get("Create", &NewOwned<TScrollingWinControl>, 1);
  R.Prop<&TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar>("HorzScrollBar");
  R.Prop<&TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar>("VertScrollBar");
  R.Method<&TScrollingWinControl::DisableAutoRange>("DisableAutoRange");
  R.Method<&TScrollingWinControl::EnableAutoRange>("EnableAutoRange");
  R.Method<&TScrollingWinControl::ScrollInView>("ScrollInView");

  Constants(R, 1);
  R.Class<TScrollBox>();
  R.Get("Create", &NewOwned<TScrollBox>, 1);
  R.Prop<&TScrollBox::GetBorderStyle, &TScrollBox::SetBorderStyle>("BorderStyle");

  Constants(R, 2);
  R.Class<TCustomForm>();
  R.Method<&TCustomForm::CloseQuery>("CloseQuery");
  R.ReadOnly<&TCustomForm::Active>("Active");
  R.Method<&TCustomForm::ShowModal>("ShowModal");
  // The image is a new bitmap the script owns.
  R.Get("GetFormImage", KX_GET(V = O2V(Self<TCustomForm>(A)->GetFormImage().release())));
  R.ReadOnly<&TCustomForm::Canvas>("Canvas");
  R.Prop<&TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl>("ActiveControl");
  KX_NOPE_PROP(R, "ActiveOleControl", "TCustomForm.ActiveOleControl", "there are no OLE controls here");
  R.Prop<&TCustomForm::GetMenu, &TCustomForm::SetMenu>("Menu");
  KX_NOPE_PROP(R, "DropTarget", "TCustomForm.DropTarget", "there is no OLE drag and drop here");
  R.Prop<&TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview>("KeyPreview");
  R.FieldProp<&TCustomForm::HelpFile>("HelpFile");
  R.Prop<&TCustomForm::GetModalResult, &TCustomForm::SetModalResult>("ModalResult");
  R.Prop<&TCustomForm::GetWindowState, &TCustomForm::SetWindowState>("WindowState");
  R.Method<&TCustomForm::Close>("Close");
  R.Method<&TCustomForm::DefocusControl>("DefocusControl");
  R.Method<&TCustomForm::FocusControl>("FocusControl");
  R.Method<&TCustomForm::Hide>("Hide");
  R.Method<&TCustomForm::Print>("Print");
  // Release goes through ReleaseForm and does not delete the form here, since the script making
  // the call may itself be running inside one of that form's events.
  R.Get("Release", KX_GET(ReleaseForm(Self<TCustomForm>(A))), 0);
  R.Method<&TCustomForm::SendCancelMode>("SendCancelMode");
  R.Method<&TCustomForm::SetFocus>("SetFocus");
  R.Method<&TCustomForm::SetFocusedControl>("SetFocusedControl");
  R.Method<&TCustomForm::Show>("Show");

  R.Class<TForm>();
  // The vcl:: qualifier is needed: the plain name CreateForm finds the handler of
  // TApplication.CreateForm in the unnamed namespace above, which is not a template.
  R.Get("Create", KX_GET(V = O2V(vcl::CreateForm<TForm>(Arg<TComponent*>(A, 0)))), 1);
  R.Get("CreateNew", KX_GET(V = O2V(CreateNewForm<TForm>(Arg<TComponent*>(A, 0)))), 1);
  R.Get("ArrangeIcons", KX_NOPE("TForm.ArrangeIcons", NoMdi));
  R.Get("Cascade", KX_NOPE("TForm.Cascade", NoMdi));
  R.Get("Next", KX_NOPE("TForm.Next", NoMdi));
  R.Get("Previous", KX_NOPE("TForm.Previous", NoMdi));
  R.Get("Tile", KX_NOPE("TForm.Tile", NoMdi));

  R.Class<TDataModule>();
  R.Get("Create", &NewOwned<TDataModule>, 1);
  // For a data module CreateNew does exactly what Create does; both names lead to the same
  // NewOwned.
  R.Get("CreateNew", &NewOwned<TDataModule>, 1);

  R.Class<TScreen>();
  R.Get("Create", &NewOwned<TScreen>, 1);
  R.ReadOnly<&TScreen::ActiveControl>("ActiveControl");
  R.ReadOnly<&TScreen::ActiveCustomForm>("ActiveCustomForm");
  R.ReadOnly<&TScreen::ActiveForm>("ActiveForm");
  // The process's lists, kept for every screen: scripts may not free them.
  R.Get("Fonts", KX_GET((void)Self<TScreen>(A); V = Held(FontList(), "TScreen")));
  R.Get("Imes", KX_GET((void)Self<TScreen>(A); V = Held(ImeList(), "TScreen")));
  R.ReadOnly<&TScreen::CustomFormCount>("CustomFormCount");
  // The count belongs to the process, not to a screen. Self is evaluated with its result thrown
  // away, for the check of the object alone; other members here that need nothing from their
  // object do the same.
  R.Get("DataModuleCount", KX_GET((void)Self<TScreen>(A); V = TDataModule::Count()));
  R.ReadOnly<&TScreen::FormCount>("FormCount");
  R.Get("DefaultKbLayout", KX_NOPE("TScreen.DefaultKbLayout", "keyboard layouts are not known here"));
  R.ReadOnly<&TScreen::Height>("Height");
  R.ReadOnly<&TScreen::PixelsPerInch>("PixelsPerInch");
  R.ReadOnly<&TScreen::Width>("Width");
  // No input methods here: no default one either.
  R.Get("DefaultIme", KX_GET((void)Self<TScreen>(A); V = String()));
  R.Prop<&TScreen::GetCursor, &TScreen::SetCursor>("Cursor");
  R.Get("IconFont", &Read<&TScreen::IconFont>);
  // Writing copies the given font into the one the screen already has. The script's font stays a
  // separate object, and changing it later does not affect the screen.
  R.Set("IconFont", KX_SET(Self<TScreen>(A)->IconFont()->Assign(ToObj<TFont>(V))));
  // Cursor handles cross as 32-bit integers: the read casts to the signed Integer, and the write
  // below returns through ToCardinal, which yields an unsigned value, before the cast to HCURSOR.
  R.Get("Cursors", KX_GET(V = Integer(Self<TScreen>(A)->GetCursors(Arg<Integer>(A, 0)))), 1);
  R.Set("Cursors", KX_SET(Self<TScreen>(A)->SetCursors(Arg<Integer>(A, 0), HCURSOR(ToCardinal(V)))), 1, {varNull});
  R.Get("CustomForms", KX_GET(V = O2V(Self<TScreen>(A)->CustomForms(Arg<Integer>(A, 0)))), 1);
  // The index is checked in TDataModule::Item, so one outside 0 to DataModuleCount - 1 raises
  // EListError.
  R.Get("DataModules", KX_GET((void)Self<TScreen>(A); V = O2V(TDataModule::Item(Arg<Integer>(A, 0)))), 1);
  R.IGet("Forms", KX_GET(V = O2V(Self<TScreen>(A)->Forms(Arg<Integer>(A, 0)))));

  Constants(R, 3);
  R.Class<TApplication>();
  R.Get("Create", &NewOwned<TApplication>, 1);
  R.ReadOnly<&TApplication::Active>("Active");
  R.ReadOnly<&TApplication::Terminated>("Terminated");
  // Forms carry no help files of their own here: the current one is the application's.
  R.Get("CurrentHelpFile", KX_GET(V = Self<TApplication>(A)->HelpFile));
  R.ReadOnly<&TApplication::ExeName>("ExeName");
  R.ReadOnly<&TApplication::MainForm>("MainForm");
  R.FieldProp<&TApplication::HelpFile>("HelpFile");
  R.Prop<&TApplication::GetHint, &TApplication::SetHint>("Hint");
  R.FieldProp<&TApplication::Title>("Title");
  R.FieldProp<&TApplication::HintColor>("HintColor");
  R.FieldProp<&TApplication::HintPause>("HintPause");
  R.FieldProp<&TApplication::HintShortPause>("HintShortPause");
  R.FieldProp<&TApplication::HintHidePause>("HintHidePause");
  R.Prop<&TApplication::GetShowHint, &TApplication::SetShowHint>("ShowHint");
  KX_NOPE_PROP(R, "ShowMainForm", "TApplication.ShowMainForm", "the main form is shown by the host here");
  KX_NOPE_PROP(R, "UpdateFormatSettings", "TApplication.UpdateFormatSettings", "the system sends no setting changes here");
  KX_NOPE_PROP(R, "UpdateMetricSettings", "TApplication.UpdateMetricSettings", "the system sends no setting changes here");
  KX_NOPE_PROP(R, "Icon", "TApplication.Icon", "the application has no icon of its own here");
  KX_NOPE_PROP(R, "DialogHandle", "TApplication.DialogHandle", "no dialog windows are tracked here");
  R.Get("Handle", KX_GET(V = Integer(Self<TApplication>(A)->Handle())));
  R.Set("Handle", KX_NOPE_SET("TApplication.Handle", "the application's window is its own"));
  R.Method<&TApplication::BringToFront>("BringToFront");
  R.Method<&TApplication::CancelHint>("CancelHint");
  // Drops the application's references to a control that is going away. C is tested before the
  // comparison because MainForm may be null as well, and a nil argument would otherwise count as
  // the main form. The hint is cancelled for whatever was passed, the main form or not.
  R.Get("ControlDestroyed", KX_GET({
          TApplication* App = Self<TApplication>(A);
          TControl* C = Arg<TControl*>(A, 0);
          if (C && App->MainForm() == C) App->SetMainForm(nullptr);
          App->CancelHintFor(C);
        }), 1);
  R.Get("CreateForm", &CreateForm, 2, {0, varByRef});
  R.Get("HandleException", KX_GET(Self<TApplication>(A)->HandleException(Arg<TObject*>(A, 0))), 1);
  // HoldBusyReleases has to come before the message is handled, not after: handling it can run
  // event handlers, and so more script code, nested inside the script function that made this
  // call. ProcessMessages below keeps the same order.
  R.Get("HandleMessage", KX_GET(HoldBusyReleases(); Self<TApplication>(A)->HandleMessage()), 0);
  R.Get("HelpCommand", KX_NOPE("TApplication.HelpCommand", NoHelp), 2);
  R.Method<&TApplication::HelpContext>("HelpContext");
  R.Get("HelpJump", KX_NOPE("TApplication.HelpJump", NoHelp), 1);
  R.Method<&TApplication::HideHint>("HideHint");
  // Nothing to set up before a script's forms are made.
  R.Get("Initialize", KX_GET((void)Self<TApplication>(A)));
  R.Get("MessageBox", KX_GET({
          TApplication* App = Self<TApplication>(A);
          String Text = Arg<String>(A, 0), Caption = Arg<String>(A, 1);
          V = App->MessageBox(Text, Caption, UINT(ToCardinal(A.Values[2])));
        }), 3);
  R.Method<&TApplication::Minimize>("Minimize");
  R.Get("NormalizeAllTopMosts", KX_NOPE("TApplication.NormalizeAllTopMosts", NoTopMost));
  R.Get("NormalizeTopMosts", KX_NOPE("TApplication.NormalizeTopMosts", NoTopMost));
  R.Get("ProcessMessages", KX_GET(HoldBusyReleases(); Self<TApplication>(A)->ProcessMessages()), 0);
  R.Method<&TApplication::Restore>("Restore");
  R.Get("RestoreTopMosts", KX_NOPE("TApplication.RestoreTopMosts", NoTopMost));
  R.Method<&TApplication::Run>("Run");
  R.Method<&TApplication::ShowException>("ShowException");
  R.Method<&TApplication::Terminate>("Terminate");

  // The program's own objects, which the Forms unit frees at its end.
  R.Function("Application", KX_GET(V = Held(vcl::Application, "Forms unit")), 0);
  // The global is read at each call and not captured at registration, so the script gets the
  // screen that exists when it asks.
  R.Function("Screen", KX_GET(V = Held(vcl::Screen, "Forms unit")), 0);
  // As in the VCL, GetParentForm answers nil for a control that is on no form, while
  // ValidParentForm treats that as an error.
  R.Function("GetParentForm", KX_GET(V = O2V(GetParentForm(Arg<TControl*>(A, 0)))), 1);
  R.Function("ValidParentForm", KX_GET(V = O2V(ValidParentForm(Arg<TControl*>(A, 0)))), 1);
  R.Function("DisableTaskWindows", KX_NOPE("DisableTaskWindows", "task windows are not disabled from scripts here"), 1);
  R.Function("EnableTaskWindows", KX_NOPE("EnableTaskWindows", "task windows are not disabled from scripts here"), 1);
  R.Function("IsAccel", KX_GET(V = IsAccel(Arg<Word>(A, 0), Arg<String>(A, 1))), 2);
  // The result is a set, so To converts it into a script value before it is stored in V.
  R.Function("KeysToShiftState", KX_GET(V = To(KeysToShiftState(Arg<Word>(A, 0)))), 1);
  R.Function("KeyDataToShiftState", KX_GET(V = To(KeyDataToShiftState(Arg<Integer>(A, 0)))), 1);
  R.Function("ForegroundTask", KX_NOPE("ForegroundTask", "the foreground task is not known here"), 0);

  // Each line ties an event type, under the name scripts use, to the handler method that forwards
  // it. The method's parameters must match those of the event type.
  R.Event<TCloseEvent, &TKxInterpreterFormsEvent::HandleClose>("TCloseEvent");
  R.Event<TCloseQueryEvent, &TKxInterpreterFormsEvent::HandleCloseQuery>("TCloseQueryEvent");
  R.Event<TExceptionEvent, &TKxInterpreterFormsEvent::HandleException>("TExceptionEvent");
  R.Event<TIdleEvent, &TKxInterpreterFormsEvent::HandleIdle>("TIdleEvent");
  R.Event<TShowHintEvent, &TKxInterpreterFormsEvent::HandleShowHint>("TShowHintEvent");

  // As in the VCL, registering the class lets it be found by name when a stored form that contains
  // a scroll box is loaded.
  RegisterClasses({TScrollBox::StaticClass()});
}

}  // namespace KxInterpreter_Forms
}  // namespace kx
