// The engine error dialog.
#include "KxBDEExceptionForm.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "gfx/Graphics.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// Shows database engine errors that reach the application's exception handler in a modal dialog
// and passes other exceptions down the chain of handlers. The constructor builds the controls and
// puts its own handler in place of Application->OnException, keeping the one it replaced.
// ShowException holds the error in FDbException while the modal loop runs, and DoShow,
// SetShowDetails and ShowError read it from there. A non-null FDbException therefore also marks
// the dialog as busy: a second error is passed on, and DbErrorIntercept detaches the dialog
// instead of deleting it.
TKxBdeErrorDlg* GErrorDialog = nullptr;
// Every dialog hooked into the application's exception handler, so one
// freed out of order can hand its predecessor to the one above it. Never
// freed: the application object frees its dialogs after this unit's
// statics are gone.
std::vector<TKxBdeErrorDlg*>& HookedErrorDialogs() {
  static auto* List = new std::vector<TKxBdeErrorDlg*>;
  return *List;
}

// Owner decides who frees the control and Parent where it appears. The parent is set before the
// bounds because Left and Top are relative to it.
template <class T>
T* ErrPart(TComponent* Owner, TWinControl* Parent, const char* Name, Integer Left, Integer Top, Integer Width,
           Integer Height) {
  auto* C = new T(Owner);
  C->SetName(Name);
  C->SetParent(Parent);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// Size is passed as both width and height because the alignment decides which of them counts:
// alLeft and alRight keep the width, alTop and alBottom the height, alClient neither. The caption
// is cleared because setting a panel's name can also put that name on its face.
TPanel* ErrPanel(TComponent* Owner, TWinControl* Parent, const char* Name, TAlign Align, Integer Size) {
  auto* P = ErrPart<TPanel>(Owner, Parent, Name, 0, 0, Size, Size);
  P->SetAlign(Align);
  P->SetCaption(String());
  P->SetBevelOuter(bvNone);
  return P;
}

// The system's warning sign, drawn: a yellow triangle with a mark.
void DrawWarningIcon(TImage* Image) {
  auto Bmp = std::make_unique<TBitmap>();
  Bmp->SetWidth(32);
  Bmp->SetHeight(32);
  TCanvas* C = Bmp->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect(0, 0, 32, 32));
  C->Brush()->SetColor(clYellow);
  C->Pen()->SetColor(clBlack);
  C->Polygon(std::vector<TPoint>{TPoint(16, 2), TPoint(30, 29), TPoint(2, 29)});
  C->Brush()->SetColor(clBlack);
  // FillRect leaves out the right and bottom edges, so the bar covers columns 15 to 17 and rows 10
  // to 20. The dot below it covers rows 23 to 25, which leaves a gap of two rows.
  C->FillRect(TRect(15, 10, 18, 21));
  C->FillRect(TRect(15, 23, 18, 26));
  Image->Picture()->Assign(Bmp.get());
}

String ErrTrimmed(const String& S) { return Trim(S); }
}  // namespace

VCL_CLASS_EX(TKxBdeErrorDlg, TKxForm, nullptr, (void)0)

TKxBdeErrorDlg::TKxBdeErrorDlg(TComponent* AOwner) : TKxForm(AOwner, 0) {
  // FormCreate
  SetName("KxBdeErrorDlg");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  SetClientWidth(380);
  SetClientHeight(252);
  SetCaption(RsDBExceptCaption);

  ButtonPanel = ErrPanel(this, this, "ButtonPanel", alRight, 92);
  // Bottom alignment is laid out before right alignment, so this panel runs under ButtonPanel
  // across the full 380 pixels. The controls on it count on that width: the memo and the Next
  // button both end at 372.
  DetailsPanel = ErrPanel(this, this, "DetailsPanel", alBottom, FDetailsHeight);
  DetailsPanel->SetBevelOuter(bvLowered);
  DetailsPanel->SetBevelInner(bvLowered);
  DetailsPanel->SetHeight(FDetailsHeight);
  BasicPanel = ErrPanel(this, this, "BasicPanel", alClient, 0);
  IconPanel = ErrPanel(this, BasicPanel, "IconPanel", alLeft, 49);
  IconImage = ErrPart<TImage>(this, IconPanel, "IconImage", 8, 10, 34, 34);
  DrawWarningIcon(IconImage);
  TopPanel = ErrPanel(this, BasicPanel, "TopPanel", alTop, 10);
  RightPanel = ErrPanel(this, BasicPanel, "RightPanel", alRight, 8);
  BottomPanel = ErrPanel(this, BasicPanel, "BottomPanel", alBottom, 10);
  ErrorText = ErrPart<TLabel>(this, BasicPanel, "ErrorText", 49, 10, 200, 80);
  ErrorText->SetAlign(alClient);
  ErrorText->SetWordWrap(true);
  ErrorText->SetShowAccelChar(false);  // engine texts show "&" as written

  BDELabel = ErrPart<TLabel>(this, DetailsPanel, "BDELabel", 6, 10, 121, 13);
  BDELabel->SetAutoSize(false);
  BDELabel->SetAlignment(taRightJustify);
  BDELabel->SetCaption(RsBDEErrorLabel);
  DbResult = ErrPart<TEdit>(this, DetailsPanel, "DbResult", 132, 6, 80, 21);
  DbCatSub = ErrPart<TEdit>(this, DetailsPanel, "DbCatSub", 216, 6, 80, 21);
  NativeLabel = ErrPart<TLabel>(this, DetailsPanel, "NativeLabel", 6, 36, 121, 13);
  NativeLabel->SetAutoSize(false);
  NativeLabel->SetAlignment(taRightJustify);
  NativeLabel->SetCaption(RsServerErrorLabel);
  NativeResult = ErrPart<TEdit>(this, DetailsPanel, "NativeResult", 132, 32, 159, 21);
  DbMessageText = ErrPart<TMemo>(this, DetailsPanel, "DbMessageText", 6, 58, 366, 54);
  DbMessageText->SetWantReturns(false);
  DbMessageText->SetColor(clBtnFace);
  // Read-only rather than disabled, so the user can still select and copy the text with the mouse,
  // while Tab moves among the buttons alone.
  for (TCustomEdit* E : std::initializer_list<TCustomEdit*>{DbResult, DbCatSub, NativeResult, DbMessageText}) {
    E->SetReadOnly(true);
    E->SetTabStop(false);
  }
  Back = ErrPart<TButton>(this, DetailsPanel, "Back", 212, 115, 79, 25);
  Back->SetCaption(RsDbePrevButtonCaption);
  Back->OnClick = TNotifyEvent([this](TObject*) {
    // No range check is needed here or in Next: ShowError clamps the position before using it.
    --FPosition;
    ShowError();
  });
  Next = ErrPart<TButton>(this, DetailsPanel, "Next", 293, 115, 79, 25);
  Next->SetCaption(RsDbeNextButtonCaption);
  Next->OnClick = TNotifyEvent([this](TObject*) {
    ++FPosition;
    ShowError();
  });

  DetailsBtn = ErrPart<TButton>(this, ButtonPanel, "DetailsBtn", 8, 42, 75, 25);
  DetailsBtn->SetCaption(RsDetailsRightCaption);
  DetailsBtn->OnClick = TNotifyEvent([this](TObject*) { SetShowDetails(!FDetails); });
  OKBtn = ErrPart<TButton>(this, ButtonPanel, "OKBtn", 8, 10, 75, 25);
  OKBtn->SetCaption(RsDbeOKButton);
  OKBtn->SetDefault(true);
  // The button is both default and cancel, so Enter and Esc close the dialog alike.
  OKBtn->SetCancel(true);
  OKBtn->SetModalResult(mrOk);
  SetActiveControl(OKBtn);
  // The message part keeps the height it was designed with (the aligned
  // panel's own height may not be up to date while the form is hidden).
  FBasicHeight = ClientHeight() - FDetailsHeight;

  if (Application) {
    // The dialogs form a chain through this field: if A is hooked and then B, B's FPrevOnException
    // equals A's FOwnHandler. Unhook finds its neighbours by that comparison, so the same event
    // object must be both installed and kept.
    FPrevOnException = Application->OnException;
    FOwnHandler = TExceptionEvent([this](TObject* S, Exception* E) { ShowException(S, E); });
    Application->OnException = FOwnHandler;
    HookedErrorDialogs().push_back(this);
  }
}

// May run twice for one dialog, from DbErrorIntercept and again from the destructor: the second
// call finds no list entry and returns. With A, B and C hooked in that order, unhooking B leaves C
// installed and makes C pass on to A.
void TKxBdeErrorDlg::Unhook() {
  auto& Hooked = HookedErrorDialogs();
  auto It = std::find(Hooked.begin(), Hooked.end(), this);
  if (It == Hooked.end()) return;
  Hooked.erase(It);
  if (!Application) return;
  if (Application->OnException == FOwnHandler) {
    Application->OnException = FPrevOnException;
    return;
  }
  // Not the last one hooked: the dialog hooked after this one passes on to
  // this one's predecessor from now on.
  for (TKxBdeErrorDlg* D : Hooked)
    if (D->FPrevOnException == FOwnHandler) D->FPrevOnException = FPrevOnException;
}

TKxBdeErrorDlg::~TKxBdeErrorDlg() {
  // FormDestroy: the handler replaced goes back.
  Unhook();
  if (GErrorDialog == this) GErrorDialog = nullptr;
}

// An engine error is shown here and then given to FGlobalHandler, but not to the previous handler.
// Other exceptions, errors arriving while one is on show, and errors during termination go to both
// of those handlers, or to the application's own display when neither is set. Nothing thrown on
// the way leaves this method, so the cursor is put back in either case.
void TKxBdeErrorDlg::ShowException(TObject* Sender, Exception* E) {
  TCursor SavedCursor = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crDefault);
  try {
    auto* Engine = dynamic_cast<EDBEngineError*>(E);
    if (!Engine || FDbException || (Application && Application->Terminated())) {
      if (FGlobalHandler || FPrevOnException) {
        if (FGlobalHandler) FGlobalHandler(Sender, E);
        if (FPrevOnException) FPrevOnException(Sender, E);
      } else if (Application) {
        Application->ShowException(E);
      }
    } else {
      // The pointer is borrowed from the exception being handled, so it is cleared on both ways
      // out of ShowModal. A pointer left behind would also make the dialog look busy for good.
      FDbException = Engine;
      try {
        ShowModal();
      } catch (...) {
        FDbException = nullptr;
        throw;
      }
      FDbException = nullptr;
      if (FGlobalHandler) FGlobalHandler(Sender, E);
    }
  } catch (...) {
  }
  if (Screen) Screen->SetCursor(SavedCursor);
  // Freed from the message loop, once no call of its handler is running.
  if (FDetached && !FDbException) ReleaseForm();
}

// A handler that throws must not keep the error itself from being shown, so its exception is
// dropped and the text is used as it stands at that point.
void TKxBdeErrorDlg::GetErrorMsg(TDBError* Error, String& Msg) {
  if (!OnErrorMsg) return;
  try {
    OnErrorMsg(Error, Msg);
  } catch (...) {
  }
}

void TKxBdeErrorDlg::DoShow() {
  // An error without entries shows its own message and no details.
  SetHelpContext(FDbException ? FDbException->HelpContext() : 0);
  FPosition = 0;
  String Text;
  Integer Count = FDbException ? FDbException->ErrorCount() : 0;
  if (Count > 0) {
    // Entry 0 is the main message unless it has one of the two codes below and entry 1 has a
    // native code. For example, code 13059 in entry 0 and native code 5 in entry 1 puts the text
    // of entry 1 on top. The details still begin at entry 0.
    Integer Main = 0;
    if (Count >= 2 && FDbException->Errors(1)->NativeError() != 0 &&
        (FDbException->Errors(0)->ErrorCode() == 13059 || FDbException->Errors(0)->ErrorCode() == 10036))
      Main = 1;
    TDBError* Entry = FDbException->Errors(Main);
    Text = ErrTrimmed(Entry->Message());
    GetErrorMsg(Entry, Text);
  } else if (FDbException) {
    Text = ErrTrimmed(FDbException->Message());
  }
  ErrorText->SetCaption(Text);
  // The dialog opens collapsed, whatever state it was left in. This also resets the button caption
  // and FDetails together.
  SetShowDetails(false);
  DetailsBtn->SetEnabled(Count > 0);
  TKxForm::DoShow();
}

void TKxBdeErrorDlg::SetShowDetails(bool Value) {
  // Form and panel heights change one after the other, so alignment is held back until both fit.
  // Each DisableAlign needs its EnableAlign, also when a step throws.
  DisableAlign();
  try {
    if (Value) {
      DetailsPanel->SetHeight(FDetailsHeight);
      SetClientHeight(FDetailsHeight + FBasicHeight);
      DetailsBtn->SetCaption(RsDetailsLeftCaption);
      FDetails = true;
      FPosition = 0;
      ShowError();
    } else {
      // Collapsing takes the client height from 252 to 108, the 252 less the 144 of the details
      // panel. The panel is disabled as well, so its controls take no input at height 0.
      SetClientHeight(FBasicHeight);
      DetailsPanel->SetHeight(0);
      DetailsBtn->SetCaption(RsDetailsRightCaption);
      FDetails = false;
    }
    DetailsPanel->SetEnabled(Value);
  } catch (...) {
    EnableAlign();
    throw;
  }
  EnableAlign();
}

void TKxBdeErrorDlg::ShowError() {
  const Integer Count = FDbException ? FDbException->ErrorCount() : 0;
  if (Count == 0) {
    Back->SetEnabled(false);
    Next->SetEnabled(false);
    return;
  }
  // With three entries the position stays within 0 to 2: Back is off at 0 and Next at 2, and with
  // a single entry both are off.
  FPosition = std::clamp<Integer>(FPosition, 0, Count - 1);
  Back->SetEnabled(FPosition > 0);
  Next->SetEnabled(FPosition < Count - 1);
  BDELabel->SetEnabled(true);
  TDBError* Entry = FDbException->Errors(FPosition);
  DbResult->SetText(IntToStr(Entry->ErrorCode()));
  // Both numbers are shown in hexadecimal with at least two digits: category 51 and sub-code 3
  // give "[$33] [$03]".
  DbCatSub->SetText(Format("[$%s] [$%s]", {IntToHex(int(Entry->Category()), 2), IntToHex(int(Entry->SubCode()), 2)}));
  NativeLabel->SetEnabled(Entry->NativeError() != 0);
  NativeResult->SetText(Entry->NativeError() != 0 ? IntToStr(Entry->NativeError()) : String());
  String Msg = ErrTrimmed(Entry->Message());
  // Line breaks, tabs and other control characters become blanks one for one, so a carriage return
  // with a line feed leaves two. The cast keeps characters above 127 from counting as negative and
  // being blanked too.
  for (char& C : Msg)
    if ((unsigned char)C < 32) C = ' ';
  DbMessageText->SetText(ErrTrimmed(Msg));
}

void DbErrorIntercept(TKxGlobalExceptionHandler Handler) {
  if (GErrorDialog && GErrorDialog->FDbException) {
    // Still showing an error (the call came from inside its modal loop): it
    // gives back the handler it replaced now and goes when its loop ends.
    GErrorDialog->Unhook();
    GErrorDialog->FDetached = true;
    // The old dialog lives on for a while under the same owner, and the new one takes the same
    // name in its constructor. Names must be unique within an owner, so the old one gives its name
    // up first.
    GErrorDialog->SetName(String());
  } else {
    // Deleted before the new dialog is built, so the destructor puts the earlier handler back and
    // the new dialog saves that one rather than a handler of a dead object.
    delete GErrorDialog;
  }
  GErrorDialog = nullptr;
  GErrorDialog = new TKxBdeErrorDlg(Application);
  GErrorDialog->SetGlobalExceptionHandler(Handler);
}

TKxBdeErrorDlg* DbErrorDialog() { return GErrorDialog; }

}  // namespace kx
