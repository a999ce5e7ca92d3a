/*
 * Answers dialogs in code instead of by a user. Callers queue answers or install a handler; the
 * message, input, directory, file, font and colour functions then describe themselves as a request
 * and pass it to RunDialog, which logs it and returns the handler's or the queue's answer. Each
 * function then applies that answer to its own result or properties. The queue, handler and log
 * are shared by the whole process and answers are used in the order they were queued, so they must
 * be queued before the dialog runs and in the order the dialogs will appear. CreateMessageDialog
 * stands apart: it builds a real form and touches none of this.
 */
#include "vcl/Dialogs.h"
#include "vcl/Dialogs.internal.h"

#include <deque>

#include "SysUtils.h"
#include "vcl/StdCtrls.h"

namespace vcl {

// Thrown when no answer is waiting, when the next one does not suit the dialog, or when a file or
// font dialog refuses its values. A cancel is no error: it comes back as false or as a modal
// result.
VCL_CLASS(EDialogError, Exception)
VCL_ENUM(TMsgDlgType, mtWarning, mtError, mtInformation, mtConfirmation, mtCustom)
VCL_ENUM(TMsgDlgBtn, mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp)
VCL_SET(TMsgDlgButtons, TMsgDlgBtn)
VCL_ENUM(TOpenOption, ofReadOnly, ofOverwritePrompt, ofHideReadOnly, ofNoChangeDir, ofShowHelp, ofNoValidate,
         ofAllowMultiSelect, ofExtensionDifferent, ofPathMustExist, ofFileMustExist, ofCreatePrompt, ofShareAware,
         ofNoReadOnlyReturn, ofNoTestFileCreate, ofNoNetworkButton, ofNoLongNames, ofOldStyleDialog,
         ofNoDereferenceLinks, ofEnableIncludeNotify, ofEnableSizing, ofDontAddToRecent, ofForceShowHidden)
VCL_SET(TOpenOptions, TOpenOption)
VCL_ENUM(TFontDialogDevice, fdScreen, fdPrinter, fdBoth)
VCL_ENUM(TFontDialogOption, fdAnsiOnly, fdTrueTypeOnly, fdEffects, fdFixedPitchOnly, fdForceFontExist, fdNoFaceSel,
         fdNoOEMFonts, fdNoSimulations, fdNoSizeSel, fdNoStyleSel, fdNoVectorFonts, fdShowHelp, fdWysiwyg,
         fdLimitSize, fdScalableOnly, fdApplyButton)
VCL_SET(TFontDialogOptions, TFontDialogOption)
VCL_ENUM(TColorDialogOption, cdFullOpen, cdPreventFullOpen, cdShowHelp, cdSolidColor, cdAnyColor)
VCL_SET(TColorDialogOptions, TColorDialogOption)

namespace {

// The queue, like the handler and the log below, is a function-local static: it is built on first
// use, so it already works when called from another source file's static initialisers.
std::deque<TDialogAnswer>& Queue() {
  static std::deque<TDialogAnswer> Q;
  return Q;
}
TDialogHandler& Handler() {
  static TDialogHandler H;
  return H;
}
std::vector<TDialogRequest>& Shown() {
  static std::vector<TDialogRequest> S;
  return S;
}

// The cases return directly and there is no default, so the final "dialog" is reached just for a
// value outside the enumeration.
const char* KindName(TDialogKind K) {
  switch (K) {
    case TDialogKind::Message: return "message dialog";
    case TDialogKind::OpenFile: return "open dialog";
    case TDialogKind::SaveFile: return "save dialog";
    case TDialogKind::Font: return "font dialog";
    case TDialogKind::Color: return "colour dialog";
    case TDialogKind::Input: return "input dialog";
    case TDialogKind::Directory: return "directory dialog";
    case TDialogKind::Print: return "print dialog";
    case TDialogKind::PrinterSetup: return "printer setup dialog";
    case TDialogKind::PageSetup: return "page setup dialog";
  }
  return "dialog";
}

// File answers suit both file dialogs; a cancel answers any non-message dialog.
bool Fits(const TDialogAnswer& A, TDialogKind K) {
  // The kind stored in a cancel is not compared, so a cancel queued for a font dialog also answers
  // a colour dialog. Message dialogs are left out because their outcome is a button result,
  // checked separately in RunDialogOrForm.
  if (!A.Accepted) return K != TDialogKind::Message;
  auto IsFile = [](TDialogKind X) { return X == TDialogKind::OpenFile || X == TDialogKind::SaveFile; };
  if (IsFile(A.Kind) && IsFile(K)) return true;
  // A directory is returned as text, so an answer from QueueInputAnswer serves SelectDirectory
  // too.
  if (A.Kind == TDialogKind::Input && K == TDialogKind::Directory) return true;
  return A.Kind == K;
}

// Names a request in error messages, by its title or, if that is empty, by its text: a warning box
// reads as message dialog "Warning".
String Describe(const TDialogRequest& R) {
  String S = KindName(R.Kind);
  String T = !R.Title.empty() ? R.Title : R.Text;
  if (!T.empty()) S += " \"" + T + "\"";
  return S;
}

// The order matters beyond lookup: the first match becomes the default button in
// MessageDlgPosHelp, and CreateMessageDialog places its buttons from left to right in this order.
const TMsgDlgBtn AllButtons[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp};

String DlgTypeTitle(TMsgDlgType T) {
  switch (T) {
    case mtWarning: return "Warning";
    case mtError: return "Error";
    case mtInformation: return "Information";
    case mtConfirmation: return "Confirm";
    // mtCustom has no fixed title and takes the application's. With no application object or no
    // title the result is empty, and Describe then falls back to the message text.
    default: return Application && !Application->Title.empty() ? Application->Title : String();
  }
}

}  // namespace

// Links buttons and results both for the forms CreateMessageDialog builds and for the check of
// queued answers. A button added to the enumeration needs a case here, or it yields mrNone as
// mbHelp does.
TModalResult MsgDlgButtonResult(TMsgDlgBtn B) {
  switch (B) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
  }
}

String MsgDlgButtonCaption(TMsgDlgBtn B) {
  // Indexed by the enumeration value, so the captions must keep the order and number of
  // TMsgDlgBtn: mbCancel is 3 and finds "Cancel".
  static const char* const Captions[] = {"&Yes", "&No", "OK", "Cancel", "&Abort", "&Retry", "&Ignore",
                                         "&All", "N&o to All", "Yes to &All", "&Help"};
  return Captions[B];
}

void QueueDialogAnswer(const TDialogAnswer& Answer) { Queue().push_back(Answer); }

// The result is not checked here but when the dialog runs, where it must belong to one of the
// buttons shown.
void QueueMessageAnswer(TModalResult Result) {
  TDialogAnswer A;
  A.Kind = TDialogKind::Message;
  A.ModalResult = Result;
  QueueDialogAnswer(A);
}

void QueueFileAnswer(const String& FileName, Integer FilterIndex) {
  TDialogAnswer A;
  A.Kind = TDialogKind::OpenFile;
  A.Files = {FileName};
  A.FilterIndex = FilterIndex;
  QueueDialogAnswer(A);
}

// More than one name needs ofAllowMultiSelect on the dialog that receives them, otherwise its
// Execute throws. An empty list makes Execute return false, like a cancel.
void QueueFilesAnswer(const std::vector<String>& FileNames) {
  TDialogAnswer A;
  A.Kind = TDialogKind::OpenFile;
  A.Files = FileNames;
  QueueDialogAnswer(A);
}

void QueueColorAnswer(TColor Color) {
  TDialogAnswer A;
  A.Kind = TDialogKind::Color;
  A.Color = Color;
  QueueDialogAnswer(A);
}

// An empty name or a size of 0 leaves that part of the dialog's font as it was. The style is taken
// over as given, and the colour just when the dialog has fdEffects.
void QueueFontAnswer(const String& Name, Integer Size, TFontStyles Style, TColor Color) {
  TDialogAnswer A;
  A.Kind = TDialogKind::Font;
  A.FontName = Name;
  A.FontSize = Size;
  A.FontStyle = Style;
  A.FontColor = Color;
  QueueDialogAnswer(A);
}

void QueueInputAnswer(const String& Text) {
  TDialogAnswer A;
  A.Kind = TDialogKind::Input;
  A.Text = Text;
  QueueDialogAnswer(A);
}

// To cancel a message dialog, queue mrCancel with QueueMessageAnswer instead: Fits refuses an
// unaccepted answer for that kind.
void QueueCancelAnswer(TDialogKind Kind) {
  TDialogAnswer A;
  A.Kind = Kind;
  A.Accepted = false;
  A.ModalResult = mrCancel;
  QueueDialogAnswer(A);
}

// A count above zero after a run means that fewer dialogs took an answer from the queue than were
// expected.
Integer PendingDialogAnswers() { return Integer(Queue().size()); }
void ClearDialogAnswers() { Queue().clear(); }

// Returns the previous handler so that a caller can put it back afterwards. Setting an empty
// handler sends dialogs straight to the later steps of RunDialogOrForm.
TDialogHandler SetDialogHandler(const TDialogHandler& H) {
  TDialogHandler Old = Handler();
  Handler() = H;
  return Old;
}

// This is the live log, not a snapshot: a later dialog appends to it, which can invalidate
// references to its elements, and ClearShownDialogs empties it.
const std::vector<TDialogRequest>& ShownDialogs() { return Shown(); }
void ClearShownDialogs() { Shown().clear(); }

// Without a display callback the form step is skipped, so the answer must come from the handler or
// the queue.
TDialogAnswer RunDialog(const TDialogRequest& Request) { return RunDialogOrForm(Request, nullptr); }

TDialogAnswer RunDialogOrForm(const TDialogRequest& Request, const std::function<void(TDialogAnswer&)>& OnDisplay) {
  // Logged before an answer is sought, so a dialog that ends in an exception appears in the log as
  // well.
  Shown().push_back(Request);
  TDialogAnswer A;
  A.Kind = Request.Kind;
  // The handler comes first. When it returns true its answer is final: the kind and button checks
  // below are skipped and the queue stays untouched. When it returns false the search goes on.
  if (Handler() && Handler()(Request, A)) return A;
  // A queued answer takes precedence over a real form, which appears just when the queue is empty,
  // the caller gave a callback and a display is active.
  if (Queue().empty() && OnDisplay && DisplayActive()) {
    OnDisplay(A);
    A.Kind = Request.Kind;
    // The modal result is derived from Accepted, replacing whatever the callback stored there.
    A.ModalResult = A.Accepted ? mrOk : mrCancel;
    return A;
  }
  if (Queue().empty())
    throw EDialogError("No answer for the " + Describe(Request) +
                       ": a dialog shown without a user needs a queued answer (QueueMessageAnswer, "
                       "QueueFileAnswer, ...)");
  // Only looked at for now. If a check below throws, the answer stays at the front and meets the
  // next dialog, so a caller that catches the error may want ClearDialogAnswers.
  const TDialogAnswer& Front = Queue().front();
  if (!Fits(Front, Request.Kind))
    throw EDialogError(String("The next queued answer is for a ") + KindName(Front.Kind) + ", not for the " +
                       Describe(Request));
  // The result must come from a button on offer, either a standard one or one listed in
  // ButtonResults. With mbYes and mbNo, a queued mrCancel throws, as a user could not have chosen
  // it.
  if (Request.Kind == TDialogKind::Message) {
    bool Known = false;
    for (TMsgDlgBtn B : AllButtons)
      if (Request.Buttons.Contains(B) && MsgDlgButtonResult(B) == Front.ModalResult) Known = true;
    for (TModalResult R : Request.ButtonResults)
      if (R == Front.ModalResult) Known = true;
    if (!Known)
      throw EDialogError("The queued answer " + std::to_string(Front.ModalResult) + " is not a button of the " +
                         Describe(Request));
  }
  // Copied before the pop, because Front refers to the element that pop_front destroys.
  A = Front;
  Queue().pop_front();
  return A;
}

// ---------------------------------------------------------------------------
// Message dialogs
// ---------------------------------------------------------------------------
Integer MessageDlgPosHelp(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                          Integer X, Integer Y, const String& HelpFileName) {
  TDialogRequest R;
  R.Kind = TDialogKind::Message;
  R.Title = DlgTypeTitle(DlgType);
  R.Text = Msg;
  R.DlgType = DlgType;
  // An empty set would leave no valid answer, so it becomes a lone OK button.
  R.Buttons = Buttons.ToInt() ? Buttons : TMsgDlgButtons{mbOK};
  // The first button present in AllButtons order is the default: for mbCancel and mbNo together
  // that is mbNo.
  for (TMsgDlgBtn B : AllButtons)
    if (R.Buttons.Contains(B)) {
      R.DefaultButton = B;
      break;
    }
  return RunDialog(R).ModalResult;
}

Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, String());
}

Integer MessageDlg(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx,
                   TMsgDlgBtn DefaultButton) {
  TDialogRequest R;
  R.Kind = TDialogKind::Message;
  R.Title = DlgTypeTitle(DlgType);
  R.Text = Msg;
  R.DlgType = DlgType;
  R.Buttons = Buttons.ToInt() ? Buttons : TMsgDlgButtons{mbOK};
  // Here the caller names the default button, in place of the first-match search in
  // MessageDlgPosHelp.
  R.DefaultButton = DefaultButton;
  return RunDialog(R).ModalResult;
}

Integer MessageDlgPos(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx, Integer X,
                      Integer Y) {
  return MessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, X, Y, String());
}

// The result is dropped, yet the dialog still needs an answer: without a handler, mrOk has to be
// queued for each message shown.
void ShowMessage(const String& Msg) { MessageDlg(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0); }
void ShowMessagePos(const String& Msg, Integer X, Integer Y) {
  MessageDlgPos(Msg, mtCustom, TMsgDlgButtons{mbOK}, 0, X, Y);
}
void ShowMessageFmt(const String& Msg, std::initializer_list<TVarRec> Params) {
  ShowMessage(Format(Msg, std::vector<TVarRec>(Params)));
}

Integer MessageBox(HWND Wnd, const String& Text, const String& Caption, UINT Flags) {
  TDialogRequest R;
  R.Kind = TDialogKind::Message;
  R.Title = Caption;
  R.Text = Text;
  // Bits 4 to 7 of the flags hold the icon and bits 0 to 3 the button set. MB_YESNO |
  // MB_ICONQUESTION is 0x24: 0x20 selects mtConfirmation here and 0x04 selects Yes and No below.
  switch (Flags & 0xF0) {
    case MB_ICONHAND: R.DlgType = mtError; break;
    case MB_ICONQUESTION: R.DlgType = mtConfirmation; break;
    case MB_ICONEXCLAMATION: R.DlgType = mtWarning; break;
    case MB_ICONASTERISK: R.DlgType = mtInformation; break;
    default: R.DlgType = mtCustom; break;
  }
  switch (Flags & 0x0F) {
    case MB_OKCANCEL: R.Buttons = TMsgDlgButtons{mbOK, mbCancel}; break;
    case MB_ABORTRETRYIGNORE: R.Buttons = TMsgDlgButtons{mbAbort, mbRetry, mbIgnore}; break;
    case MB_YESNOCANCEL: R.Buttons = TMsgDlgButtons{mbYes, mbNo, mbCancel}; break;
    case MB_YESNO: R.Buttons = TMsgDlgButtons{mbYes, mbNo}; break;
    case MB_RETRYCANCEL: R.Buttons = TMsgDlgButtons{mbRetry, mbCancel}; break;
    // MB_OK is 0, so it arrives here together with button sets that have no case above.
    default: R.Buttons = TMsgDlgButtons{mbOK}; break;
  }
  return RunDialog(R).ModalResult;
}

bool InputQuery(const String& ACaption, const String& APrompt, String& Value) {
  TDialogRequest R;
  R.Kind = TDialogKind::Input;
  R.Title = ACaption;
  R.Text = APrompt;
  TDialogAnswer A = RunDialog(R);
  // On a cancel Value keeps what the caller put in it; InputBox relies on this.
  if (!A.Accepted) return false;
  Value = A.Text;
  return true;
}

bool SelectDirectory(String& Directory, Integer HelpCtx) {
  TDialogRequest R;
  R.Kind = TDialogKind::Directory;
  R.Title = "Select Directory";
  R.Text = Directory;
  R.InitialDir = Directory;
  TDialogAnswer A = RunDialog(R);
  // As in InputQuery, the caller's variable changes just on acceptance.
  if (!A.Accepted) return false;
  Directory = A.Text;
  return true;
}

String InputBox(const String& ACaption, const String& APrompt, const String& ADefault) {
  String V = ADefault;
  // The returned bool can be ignored: after a cancel V still holds ADefault, which is then the
  // result.
  InputQuery(ACaption, APrompt, V);
  return V;
}

TForm* CreateMessageDialog(const String& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, TMsgDlgBtn DefaultButton) {
  auto* F = CreateNewForm<TForm>(Application);
  F->SetBorderStyle(bsDialog);
  F->SetCaption(DlgTypeTitle(DlgType));
  F->SetPosition(poScreenCenter);
  // The label and the buttons have the form as their owner, so they are destroyed together with
  // it.
  auto* L = new TLabel(F);
  L->SetName("Message");
  L->SetParent(F);
  L->SetCaption(Msg);
  L->SetBounds(16, 16, 0, 0);
  // The bounds above give no size; auto-sizing measures the caption. This must come before the
  // width and height are read for the form's layout.
  L->SetAutoSize(true);
  if (!Buttons.ToInt()) Buttons = TMsgDlgButtons{mbOK};
  Integer N = 0;
  for (TMsgDlgBtn B : AllButtons) N += Buttons.Contains(B) ? 1 : 0;
  Integer BW = 75, BH = 25, Gap = 8;
  // Wide enough for the text or the button row, with 16 pixels on either side. Two buttons take 2
  // * 75 + 8 = 158, so the form is at least 190 wide and X starts at 16; a label 300 wide gives
  // 332 and X = 87.
  Integer Width = std::max(L->Width() + 32, N * BW + (N - 1) * Gap + 32);
  F->SetClientWidth(Width);
  F->SetClientHeight(L->Top() + L->Height() + 16 + BH + 12);
  Integer X = (Width - (N * BW + (N - 1) * Gap)) / 2;
  bool HasCancel = Buttons.Contains(mbCancel);
  for (TMsgDlgBtn B : AllButtons) {
    if (!Buttons.Contains(B)) continue;
    auto* Btn = new TButton(F);
    // Drops the "mb" prefix, so the button for mbYes is named "Yes" and can be found by that name.
    Btn->SetName(GetEnumName(TypeInfo<TMsgDlgBtn>(), Integer(B)).substr(2));
    Btn->SetParent(F);
    Btn->SetCaption(MsgDlgButtonCaption(B));
    Btn->SetModalResult(MsgDlgButtonResult(B));
    Btn->SetBounds(X, F->ClientHeight() - BH - 12, BW, BH);
    if (B == DefaultButton) {
      Btn->SetDefault(true);
      F->SetActiveControl(Btn);
    }
    // Chooses the button for Escape: mbCancel if present, otherwise mbNo, otherwise an OK that
    // stands alone. Abort, Retry and Ignore together get none.
    if (B == mbCancel || (!HasCancel && (B == mbNo || (N == 1 && B == mbOK)))) Btn->SetCancel(true);
    X += BW + Gap;
  }
  return F;
}

// ---------------------------------------------------------------------------
// Common dialogs
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TCommonDialog, TComponent, nullptr, {
  Published<TCommonDialog>(Rec)
      .Prop("Ctl3D", &TCommonDialog::GetCtl3D, &TCommonDialog::SetCtl3D).Default(true)
      .Prop("HelpContext", &TCommonDialog::GetHelpContext, &TCommonDialog::SetHelpContext).Default(0)
      .Prop("OnClose", &TCommonDialog::OnClose)
      .Prop("OnShow", &TCommonDialog::OnShow);
})

VCL_CLASS_EX(TOpenDialog, TCommonDialog, &DefaultFactory<TOpenDialog>, {
  Published<TOpenDialog>(Rec)
      .Prop("DefaultExt", &TOpenDialog::GetDefaultExt, &TOpenDialog::SetDefaultExt)
      .Prop("FileName", &TOpenDialog::GetFileName, &TOpenDialog::SetFileName)
      .Prop("Filter", &TOpenDialog::GetFilter, &TOpenDialog::SetFilter)
      .Prop("FilterIndex", &TOpenDialog::GetFilterIndex, &TOpenDialog::SetFilterIndex).Default(1)
      .Prop("InitialDir", &TOpenDialog::GetInitialDir, &TOpenDialog::SetInitialDir)
      .Prop("Options", &TOpenDialog::GetOptions, &TOpenDialog::SetOptions).Type(TOpenOptionsTypeInfo())
          .Default(TOpenOptions{ofHideReadOnly, ofEnableSizing})
      .Prop("Title", &TOpenDialog::GetTitle, &TOpenDialog::SetTitle)
      .Prop("OnCanClose", &TOpenDialog::OnCanClose)
      .Prop("OnTypeChange", &TOpenDialog::OnTypeChange);
})
VCL_CLASS(TSaveDialog, TOpenDialog)

TOpenDialog::TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFiles(std::make_unique<TStringList>()) {}
TOpenDialog::~TOpenDialog() = default;

void TOpenDialog::SetDefaultExt(const String& V) {
  // Stored without its leading dot because Execute adds one itself: ".txt" and "txt" both become
  // "txt".
  FDefaultExt = (!V.empty() && V[0] == '.') ? V.substr(1) : V;
}

bool TOpenDialog::Execute() {
  TDialogRequest R;
  R.Kind = Kind();
  R.Title = FTitle.empty() ? String(Kind() == TDialogKind::SaveFile ? "Save As" : "Open") : FTitle;
  R.Text = FFileName;
  R.Filter = FFilter;
  R.InitialDir = FInitialDir;
  R.Dialog = this;
  DoShow();
  // Runs DoClose on every way out after DoShow, including the exceptions below. On success it runs
  // after the file names and filter index are stored, so an OnClose handler sees the new values.
  struct TClose {
    TOpenDialog* D;
    ~TClose() { D->DoClose(); }
  } Close{this};
  TDialogAnswer A = RunDialog(R);
  if (!A.Accepted || A.Files.empty()) return false;
  if (A.Files.size() > 1 && !FOptions.Contains(ofAllowMultiSelect))
    throw EDialogError("The " + Describe(R) + " takes one file: ofAllowMultiSelect is not set");
  std::vector<String> Names;
  bool ExtDifferent = false;
  // Works on a copy of each name. The dialog's own fields are not written until the whole list has
  // passed, so a refused name leaves them unchanged, although a queued answer has been used up by
  // then.
  for (String N : A.Files) {
    if (N.empty()) throw EDialogError("An empty file name was given to the " + Describe(R));
    // A relative name is completed first, since the existence checks below must test the final
    // path: "a.txt" with the initial directory "/data" becomes "/data/a.txt".
    if (N[0] != PathDelim && !FInitialDir.empty()) N = IncludeTrailingPathDelimiter(FInitialDir) + N;
    String Ext = ExtractFileExt(N);
    // With the default extension "txt", "notes" becomes "notes.txt" and does not count as
    // different, nor does "notes.TXT", as case is ignored. "notes.csv" does, and one such file
    // sets the flag for the whole selection.
    if (Ext.empty() && !FDefaultExt.empty()) N += "." + FDefaultExt;
    else if (!FDefaultExt.empty() && !SameText(Ext, "." + FDefaultExt)) ExtDifferent = true;
    if (FOptions.Contains(ofPathMustExist) && !DirectoryExists(ExtractFileDir(N)))
      throw EDialogError("The " + Describe(R) + " refuses \"" + N + "\": the folder does not exist");
    if (FOptions.Contains(ofFileMustExist) && !FileExists(N))
      throw EDialogError("The " + Describe(R) + " refuses \"" + N + "\": the file does not exist");
    Names.push_back(N);
  }
  // The question is a dialog of its own and takes the next answer: to overwrite a file, queue the
  // file name and then mrYes. Any other result ends Execute with nothing stored.
  if (Kind() == TDialogKind::SaveFile && FOptions.Contains(ofOverwritePrompt) && FileExists(Names[0]) &&
      MessageDlg(Names[0] + " already exists.\nDo you want to replace it?", mtWarning, mbYesNo, 0) != mrYes)
    return false;
  bool CanClose = true;
  String OldName = FFileName;
  // Set before the event so that the handler can read the chosen name from FileName; a refusal
  // puts the old one back. The file list still holds the previous selection at this point.
  FFileName = Names[0];
  if (OnCanClose) OnCanClose(this, CanClose);
  if (!CanClose) {
    FFileName = OldName;
    return false;
  }
  if (ExtDifferent) FOptions.Include(ofExtensionDifferent);
  else FOptions.Exclude(ofExtensionDifferent);
  FFiles->Clear();
  for (const String& N : Names) FFiles->Add(N);
  // An index of 0 or less means the answer chose no filter. The field is updated before
  // OnTypeChange, which fires just on a real change.
  if (A.FilterIndex > 0 && A.FilterIndex != FFilterIndex) {
    FFilterIndex = A.FilterIndex;
    if (OnTypeChange) OnTypeChange(this);
  }
  return true;
}

VCL_CLASS_EX(TFontDialog, TCommonDialog, &DefaultFactory<TFontDialog>, {
  Published<TFontDialog>(Rec)
      .Prop("Device", &TFontDialog::GetDevice, &TFontDialog::SetDevice).Default(fdScreen)
      .Prop("Font", &TFontDialog::GetFont, &TFontDialog::SetFont)
      .Prop("MaxFontSize", &TFontDialog::GetMaxFontSize, &TFontDialog::SetMaxFontSize).Default(0)
      .Prop("MinFontSize", &TFontDialog::GetMinFontSize, &TFontDialog::SetMinFontSize).Default(0)
      .Prop("Options", &TFontDialog::GetOptions, &TFontDialog::SetOptions).Type(TFontDialogOptionsTypeInfo())
          .Default(TFontDialogOptions{fdEffects});
})

TFontDialog::TFontDialog(TComponent* AOwner) : TCommonDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

bool TFontDialog::Execute() {
  TDialogRequest R;
  R.Kind = TDialogKind::Font;
  R.Title = "Font";
  R.Text = FFont->GetName();
  R.Dialog = this;
  DoShow();
  struct TClose {
    TFontDialog* D;
    ~TClose() { D->DoClose(); }
  } Close{this};
  TDialogAnswer A = RunDialog(R);
  if (!A.Accepted) return false;
  // A bound of 0 means no limit on that side: with a minimum of 8 and a maximum of 0, size 6 is
  // refused and 72 passes. The check precedes the changes below, so a refusal leaves the font
  // untouched.
  if (FOptions.Contains(fdLimitSize) && A.FontSize > 0 &&
      ((FMinFontSize > 0 && A.FontSize < FMinFontSize) || (FMaxFontSize > 0 && A.FontSize > FMaxFontSize)))
    throw EDialogError("The font dialog refuses size " + std::to_string(A.FontSize) + ": it must be between " +
                       std::to_string(FMinFontSize) + " and " + std::to_string(FMaxFontSize));
  if (!A.FontName.empty()) FFont->SetName(A.FontName);
  if (A.FontSize > 0) FFont->SetSize(A.FontSize);
  FFont->SetStyle(A.FontStyle);
  if (FOptions.Contains(fdEffects)) FFont->SetColor(A.FontColor);
  return true;
}

VCL_CLASS_EX(TColorDialog, TCommonDialog, &DefaultFactory<TColorDialog>, {
  Published<TColorDialog>(Rec)
      .Prop("Color", &TColorDialog::GetColor, &TColorDialog::SetColor).Type(TypeInfoColor()).Default(clBlack)
      .Prop("Options", &TColorDialog::GetOptions, &TColorDialog::SetOptions).Type(TColorDialogOptionsTypeInfo())
          .Default(TColorDialogOptions{});
})

TColorDialog::TColorDialog(TComponent* AOwner)
    : TCommonDialog(AOwner), FCustomColors(std::make_unique<TStringList>()) {}
TColorDialog::~TColorDialog() = default;

bool TColorDialog::Execute() {
  TDialogRequest R;
  R.Kind = TDialogKind::Color;
  R.Title = "Color";
  R.Dialog = this;
  DoShow();
  // As in the other dialogs, DoClose also runs when RunDialog throws, and after FColor is set when
  // the answer is accepted.
  struct TClose {
    TColorDialog* D;
    ~TClose() { D->DoClose(); }
  } Close{this};
  TDialogAnswer A = RunDialog(R);
  if (!A.Accepted) return false;
  FColor = A.Color;
  return true;
}

}  // namespace vcl
