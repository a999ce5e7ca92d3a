/*
 * Binds the common dialogs and the message and input functions for scripts, and defines the find
 * and replace dialog classes themselves. Those two keep their settings and can be stored in forms,
 * but running the find dialog raises an error because the platform has no modeless find window.
 * Registration starts with the constants, then goes class by class, each followed by its own
 * properties, and ends with the global functions. Most functions convert their arguments and call
 * the framework directly; two have helpers, one to unpack an open array and one to hand back
 * edited text.
 */
#include "KxInterpreter_Dialogs.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "vcl/Forms.h"

namespace kx {

// The order matters twice: it fixes the bits of the options set, with frDown as bit 0, and it must
// match the list of the same names in Constants. If the two drift apart, a script's constant sets
// a different option here.
VCL_ENUM(TFindOption, frDown, frFindNext, frHideMatchCase, frHideWholeWord, frHideUpDown, frMatchCase,
         frDisableMatchCase, frDisableUpDown, frDisableWholeWord, frReplace, frReplaceAll, frWholeWord,
         frShowHelp)
// The settings are published, so form files keep them.
VCL_CLASS_EX(TFindDialog, TCommonDialog, [](TObject* Owner) -> TObject* {
  // An owner that is null or no component casts to null, and the dialog is then made without an
  // owner.
  return new TFindDialog(dynamic_cast<TComponent*>(Owner));
}, {
  Published<TFindDialog>(Rec)
      .Prop("FindText", &TFindDialog::FindText)
      .Prop("Options", &TFindDialog::GetOptions, &TFindDialog::SetOptions).Default(TFindOptions{frDown});
})
VCL_CLASS_EX(TReplaceDialog, TFindDialog, [](TObject* Owner) -> TObject* {
  return new TReplaceDialog(dynamic_cast<TComponent*>(Owner));
}, Published<TReplaceDialog>(Rec).Prop("ReplaceText", &TReplaceDialog::ReplaceText))

bool TFindDialog::Execute() {
  // Raises instead of returning, so there is no result to give. The message takes the class name
  // from the object, so a descendant's error carries its own name.
  adapt::Unavailable(String(ClassName()) + ".Execute", "there is no modeless find window on this platform");
}

namespace KxInterpreter_Dialogs {
using namespace adapt;

namespace {

// Create and Execute of a dialog class.
template <class T>
void Dialog(TUnitReg& R) {
  // The entry stays open after this template, and the caller adds the properties on the lines
  // right after it.
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
  R.Get("Execute", KX_GET(V = Self<T>(A)->Execute()));
}

void ShowMessageFmt(Variant&, TKxInterpreterArgs& A) {
  // Argument 0 is the format and argument 1 the open array. OpenArray(1) must run first, as it
  // fills the items and their count.
  String Msg = Arg<String>(A, 0);
  A.OpenArray(1);
  // Takes only the first OpenArrayCount items, so whatever the block holds beyond them stays out
  // of the format. For '%s: %d' with ['Rows', 3] the vector has two items and the message reads
  // "Rows: 3".
  std::vector<TVarRec> Items(A.OpenArrayItems.begin(), A.OpenArrayItems.begin() + A.OpenArrayCount);
  vcl::ShowMessage(Format(Msg, Items));
}

void InputQuery(Variant& V, TKxInterpreterArgs& A) {
  // Value is a local copy of argument 2, which the dialog edits.
  String Caption = Arg<String>(A, 0), Prompt = Arg<String>(A, 1), Value = Arg<String>(A, 2);
  V = vcl::InputQuery(Caption, Prompt, Value);
  // Written back whatever the answer was, so a script sees in its variable just what the dialog
  // left in Value. It works because argument 2 is registered as by reference.
  A.Values[2] = Value;
}

void Constants(TUnitReg& R) {
  // Each list gives names only, and a name's place in its list is its ordinal. Inserting a name in
  // the middle shifts every later one, so new names must follow the order of the enumeration they
  // stand for.
  R.Enum({"ofReadOnly", "ofOverwritePrompt", "ofHideReadOnly", "ofNoChangeDir", "ofShowHelp", "ofNoValidate",
          "ofAllowMultiSelect", "ofExtensionDifferent", "ofPathMustExist", "ofFileMustExist", "ofCreatePrompt",
          "ofShareAware", "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoNetworkButton", "ofNoLongNames",
          "ofOldStyleDialog", "ofNoDereferenceLinks"});
  // These two names stay available to scripts even though TOpenDialog.FileEditStyle itself raises.
  R.Enum({"fsEdit", "fsComboBox"});
  R.Enum({"cdFullOpen", "cdPreventFullOpen", "cdShowHelp", "cdSolidColor", "cdAnyColor"});
  R.Enum({"fdAnsiOnly", "fdTrueTypeOnly", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist", "fdNoFaceSel",
          "fdNoOEMFonts", "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts", "fdShowHelp",
          "fdWysiwyg", "fdLimitSize", "fdScalableOnly", "fdApplyButton"});
  R.Enum({"fdScreen", "fdPrinter", "fdBoth"});
  R.Enum({"prAllPages", "prSelection", "prPageNums"});
  R.Enum({"poPrintToFile", "poPageNums", "poSelection", "poWarning", "poHelp", "poDisablePrintToFile"});
  R.Enum({"frDown", "frFindNext", "frHideMatchCase", "frHideWholeWord", "frHideUpDown", "frMatchCase",
          "frDisableMatchCase", "frDisableUpDown", "frDisableWholeWord", "frReplace", "frReplaceAll",
          "frWholeWord", "frShowHelp"});
  R.Enum({"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"});
  R.Enum({"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry", "mbIgnore", "mbAll", "mbNoToAll",
          "mbYesToAll", "mbHelp"});
  // Counted from 0, the list gives mrNone 0, mrOk 1 and mrCancel 2, up to mrYesToAll 10. These are
  // the modal results of the VCL, which the message functions return, so scripts can compare the
  // answers with them.
  R.Enum({"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore", "mrYes", "mrNo", "mrAll",
          "mrNoToAll", "mrYesToAll"});
}

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Dialogs");
  Constants(R);

  // The base of the dialogs has no Create here; a script makes one of the concrete classes below.
  R.Class<TCommonDialog>();
  // Dialogs here are answered without a window of their own.
  R.Get("Handle", KX_GET((void)Self<TCommonDialog>(A); V = 0));
  R.Prop<&TCommonDialog::GetCtl3D, &TCommonDialog::SetCtl3D>("Ctl3D");
  R.Prop<&TCommonDialog::GetHelpContext, &TCommonDialog::SetHelpContext>("HelpContext");

  Dialog<TOpenDialog>(R);
  R.ReadOnly<&TOpenDialog::Files>("Files");
  // Registered with a reason, so that a script using the property is told why it does not work
  // instead of meeting an unknown name.
  KX_NOPE_PROP(R, "FileEditStyle", "TOpenDialog.FileEditStyle", "the file dialog here has one style");
  KX_NOPE_PROP(R, "HistoryList", "TOpenDialog.HistoryList", "the file dialog here keeps no history list");
  R.Prop<&TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt>("DefaultExt");
  R.Prop<&TOpenDialog::GetFileName, &TOpenDialog::SetFileName>("FileName");
  R.Prop<&TOpenDialog::GetFilter, &TOpenDialog::SetFilter>("Filter");
  R.Prop<&TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir>("InitialDir");
  R.Prop<&TOpenDialog::GetTitle, &TOpenDialog::SetTitle>("Title");
  R.Prop<&TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex>("FilterIndex");
  R.Prop<&TOpenDialog::GetOptions, &TOpenDialog::SetOptions>("Options");
  // Nothing is added after this line: as in the VCL, the save dialog descends from the open dialog
  // and has its file name, filter and options from there.
  Dialog<TSaveDialog>(R);

  Dialog<TColorDialog>(R);
  R.Prop<&TColorDialog::GetColor, &TColorDialog::SetColor>("Color");
  R.Get("CustomColors", &Read<&TColorDialog::CustomColors>);
  // Assign copies the lines into the dialog's own list. The script's list is not kept, so the
  // script still owns it and may free it afterwards.
  R.Set("CustomColors", KX_SET(Self<TColorDialog>(A)->CustomColors()->Assign(ToObj<TStrings>(V))));
  R.Prop<&TColorDialog::GetOptions, &TColorDialog::SetOptions>("Options");

  Dialog<TFontDialog>(R);
  R.Prop<&TFontDialog::GetFont, &TFontDialog::SetFont>("Font");
  R.Prop<&TFontDialog::GetDevice, &TFontDialog::SetDevice>("Device");
  R.Prop<&TFontDialog::GetMinFontSize, &TFontDialog::SetMinFontSize>("MinFontSize");
  R.Prop<&TFontDialog::GetMaxFontSize, &TFontDialog::SetMaxFontSize>("MaxFontSize");
  R.Prop<&TFontDialog::GetOptions, &TFontDialog::SetOptions>("Options");

  Dialog<TPrinterSetupDialog>(R);

  Dialog<TPrintDialog>(R);
  R.Prop<&TPrintDialog::GetCollate, &TPrintDialog::SetCollate>("Collate");
  R.Prop<&TPrintDialog::GetPrintToFile, &TPrintDialog::SetPrintToFile>("PrintToFile");
  R.Prop<&TPrintDialog::GetCopies, &TPrintDialog::SetCopies>("Copies");
  R.Prop<&TPrintDialog::GetFromPage, &TPrintDialog::SetFromPage>("FromPage");
  R.Prop<&TPrintDialog::GetToPage, &TPrintDialog::SetToPage>("ToPage");
  R.Prop<&TPrintDialog::GetMinPage, &TPrintDialog::SetMinPage>("MinPage");
  R.Prop<&TPrintDialog::GetMaxPage, &TPrintDialog::SetMaxPage>("MaxPage");
  R.Prop<&TPrintDialog::GetOptions, &TPrintDialog::SetOptions>("Options");
  R.Prop<&TPrintDialog::GetPrintRange, &TPrintDialog::SetPrintRange>("PrintRange");

  // Written out instead of using the Dialog template. Left, Top and FindText are plain data
  // members, hence FieldProp, while Position and Options go through getters and setters.
  R.Class<TFindDialog>();
  R.Get("Create", &NewOwned<TFindDialog>, 1);
  R.Method<&TFindDialog::CloseDialog>("CloseDialog");
  // Bound although it raises, so the script gets the explanation from TFindDialog::Execute.
  R.Get("Execute", KX_GET(V = Self<TFindDialog>(A)->Execute()));
  R.FieldProp<&TFindDialog::Left>("Left");
  R.FieldProp<&TFindDialog::Top>("Top");
  R.Prop<&TFindDialog::GetPosition, &TFindDialog::SetPosition>("Position");
  R.FieldProp<&TFindDialog::FindText>("FindText");
  R.Prop<&TFindDialog::GetOptions, &TFindDialog::SetOptions>("Options");
  // Only the constructor and the replacement text are new; the rest, Execute included, comes from
  // the find dialog's entry.
  R.Class<TReplaceDialog>();
  R.Get("Create", &NewOwned<TReplaceDialog>, 1);
  R.FieldProp<&TReplaceDialog::ReplaceText>("ReplaceText");

  // From here on these are global functions, with no object behind the call: argument 0 is the
  // first parameter, and the number at the end is how many there are.
  R.Function("CreateMessageDialog",
             KX_GET(V = O2V(CreateMessageDialog(Arg<String>(A, 0), Arg<TMsgDlgType>(A, 1),
                                                Arg<TMsgDlgButtons>(A, 2)))), 3);
  R.Function("MessageDlg", KX_GET(V = MessageDlg(Arg<String>(A, 0), Arg<TMsgDlgType>(A, 1),
                                                 Arg<TMsgDlgButtons>(A, 2), Arg<Integer>(A, 3))), 4);
  // Argument 3 is the help context, and 4 and 5 are the position, the same order as in the help
  // variant below, which adds a help file name as argument 6.
  R.Function("MessageDlgPos", KX_GET(V = MessageDlgPos(Arg<String>(A, 0), Arg<TMsgDlgType>(A, 1),
                                                       Arg<TMsgDlgButtons>(A, 2), Arg<Integer>(A, 3),
                                                       Arg<Integer>(A, 4), Arg<Integer>(A, 5))), 6);
  R.Function("MessageDlgPosHelp",
             KX_GET(V = MessageDlgPosHelp(Arg<String>(A, 0), Arg<TMsgDlgType>(A, 1), Arg<TMsgDlgButtons>(A, 2),
                                          Arg<Integer>(A, 3), Arg<Integer>(A, 4), Arg<Integer>(A, 5),
                                          Arg<String>(A, 6))), 7);
  R.Function("ShowMessage", KX_GET(vcl::ShowMessage(Arg<String>(A, 0))), 1);
  R.Function("ShowMessageFmt", &ShowMessageFmt, 2);
  R.Function("ShowMessagePos", KX_GET(vcl::ShowMessagePos(Arg<String>(A, 0), Arg<Integer>(A, 1), Arg<Integer>(A, 2))), 3);
  // InputBox returns the text itself, so a script cannot tell a cancelled box from an unchanged
  // default. InputQuery below returns the yes or no and passes the text through its third
  // argument.
  R.Function("InputBox", KX_GET(V = vcl::InputBox(Arg<String>(A, 0), Arg<String>(A, 1), Arg<String>(A, 2))), 3);
  // The mark on the third parameter is what lets the text written to Values[2] reach the script's
  // variable.
  R.Function("InputQuery", &InputQuery, 3, {0, 0, varByRef});

  // Lets forms name these classes when they are streamed, so a find dialog's published text and
  // options can be loaded. The abstract-style base TCommonDialog is left out, as forms hold the
  // concrete dialogs.
  RegisterClasses({TOpenDialog::StaticClass(), TSaveDialog::StaticClass(), TFontDialog::StaticClass(),
                   TColorDialog::StaticClass(), TPrintDialog::StaticClass(), TPrinterSetupDialog::StaticClass(),
                   TFindDialog::StaticClass(), TReplaceDialog::StaticClass()});
}

}  // namespace KxInterpreter_Dialogs
}  // namespace kx
