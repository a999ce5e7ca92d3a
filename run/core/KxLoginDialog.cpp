/*
 * Builds a login form entirely in code and runs the logic of a component that logs a user in and
 * later unlocks the application for that user. CreateLoginDialog makes and configures the form;
 * pressing OK runs OnOkClick, and the modal result it leaves decides between closing and another
 * try. Login takes the user name through BeforeLogin, DoLogin and AfterLogin, while
 * UnlockApplication shows the form and routes OK to CheckUnlock. Handlers may free the component
 * while this code runs, so the shared FAlive flag is checked before members are used again.
 */
#include "KxLoginDialog.h"

#include <algorithm>

#include "KxAppStorage.h"
#include "gfx/Graphics.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
const char* const LoginCaptionText = "Login";
const char* const UnlockCaptionText = "Unlock application";
const char* const UserNameLabelText = "&User name:";
const char* const PasswordLabelText = "&Password:";
const char* const DatabaseLabelText = "&Database:";
const char* const OkCaptionText = "OK";
const char* const CancelCaptionText = "Cancel";

template <class T>
T* LoginPart(TKxLoginForm* Form, const char* Name, Integer Left, Integer Top, Integer Width, Integer Height) {
  auto* C = new T(Form);
  C->SetName(Name);
  C->SetParent(Form);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// A small drawn picture: a key or a monitor-like frame.
void DrawLoginPicture(TImage* Image, bool Key) {
  auto Bmp = std::make_unique<TBitmap>();
  Bmp->SetWidth(32);
  Bmp->SetHeight(32);
  TCanvas* C = Bmp->Canvas();
  C->Brush()->SetColor(clBtnFace);
  C->FillRect(TRect(0, 0, 32, 32));
  C->Brush()->SetColor(Key ? clYellow : clTeal);
  C->Pen()->SetColor(clBlack);
  if (Key) {
    C->Ellipse(2, 10, 14, 22);
    C->Rectangle(13, 14, 30, 18);
    C->Rectangle(24, 18, 28, 23);
  } else {
    C->Rectangle(3, 3, 29, 23);
    C->Rectangle(10, 24, 22, 28);
  }
  Image->Picture()->Assign(Bmp.get());
}
}  // namespace

VCL_CLASS_EX(TKxLoginForm, TKxForm, nullptr, (void)0)

TKxLoginForm::TKxLoginForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("KxLoginForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(330);
  SetCaption(LoginCaptionText);
  AppIcon = LoginPart<TImage>(this, "AppIcon", 8, 8, 32, 32);
  KeyImage = LoginPart<TImage>(this, "KeyImage", 8, 48, 32, 32);
  DrawLoginPicture(AppIcon, false);
  DrawLoginPicture(KeyImage, true);
  HintLabel = LoginPart<TLabel>(this, "HintLabel", 52, 8, 270, 16);
  HintLabel->SetCaption(String());
  HintLabel->SetShowAccelChar(false);  // it shows names: "&" as written
  UserNameLabel = LoginPart<TLabel>(this, "UserNameLabel", 52, 32, 80, 16);
  UserNameLabel->SetCaption(UserNameLabelText);
  UserNameEdit = LoginPart<TEdit>(this, "UserNameEdit", 140, 30, 180, 21);
  UserNameEdit->SetTabOrder(0);
  PasswordLabel = LoginPart<TLabel>(this, "PasswordLabel", 52, 60, 80, 16);
  PasswordLabel->SetCaption(PasswordLabelText);
  PasswordEdit = LoginPart<TEdit>(this, "PasswordEdit", 140, 58, 180, 21);
  PasswordEdit->SetPasswordChar('*');
  PasswordEdit->SetTabOrder(1);
  DatabaseLabel = LoginPart<TLabel>(this, "DatabaseLabel", 52, 88, 80, 16);
  DatabaseLabel->SetCaption(DatabaseLabelText);
  DatabaseComboBox = LoginPart<TComboBox>(this, "DatabaseComboBox", 140, 86, 180, 21);
  DatabaseComboBox->SetTabOrder(2);
  // The letter after "&" in a label caption is its access key: Alt+U, Alt+P and Alt+D move the
  // focus to the control linked here.
  UserNameLabel->SetFocusControl(UserNameEdit);
  PasswordLabel->SetFocusControl(PasswordEdit);
  DatabaseLabel->SetFocusControl(DatabaseComboBox);
  OkBtn = LoginPart<TButton>(this, "OkBtn", 160, 120, 75, 25);
  OkBtn->SetCaption(OkCaptionText);
  OkBtn->SetDefault(true);
  OkBtn->SetTabOrder(3);
  // OK gets no modal result of its own, since OkBtnClick decides whether the form closes; Cancel
  // carries mrCancel and closes without asking a handler.
  OkBtn->OnClick = TNotifyEvent([this](TObject* S) { OkBtnClick(S); });
  CancelBtn = LoginPart<TButton>(this, "CancelBtn", 245, 120, 75, 25);
  CancelBtn->SetCaption(CancelCaptionText);
  CancelBtn->SetCancel(true);
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetTabOrder(4);
  // Comes last because Arrange moves the database controls and both buttons, which must exist by
  // then.
  Arrange();
}

// Unlock mode drops the database selection, and leaving the mode does not bring it back.
void TKxLoginForm::SetUnlockMode(bool Value) {
  FUnlockMode = Value;
  if (Value) FSelectDatabase = false;
  Arrange();
}

// A request made in unlock mode is ignored, so the two settings are never on together, whichever
// is set first.
void TKxLoginForm::SetSelectDatabase(bool Value) {
  FSelectDatabase = Value && !FUnlockMode;
  Arrange();
}

// Hides the database row and closes the gap it leaves. Rows are 28 apart, so the buttons move from
// 120 up to 92; the client height adds 33 for a button 25 high and a margin of 8, giving 153 or
// 125.
void TKxLoginForm::Arrange() {
  DatabaseLabel->SetVisible(FSelectDatabase);
  DatabaseComboBox->SetVisible(FSelectDatabase);
  const Integer Bottom = FSelectDatabase ? 120 : 92;
  OkBtn->SetTop(Bottom);
  CancelBtn->SetTop(Bottom);
  SetClientHeight(Bottom + 33);
}

// A new showing starts with a full set of tries and an empty password. The focus goes to the
// password when unlocking or when a user name is already filled in, otherwise to the user name.
void TKxLoginForm::DoShow() {
  FAttempts = 0;
  PasswordEdit->SetText(String());
  SetActiveControl(FUnlockMode || !UserNameEdit->GetText().empty() ? static_cast<TWinControl*>(PasswordEdit)
                                                                    : static_cast<TWinControl*>(UserNameEdit));
  TKxForm::DoShow();
}

void TKxLoginForm::OkBtnClick(TObject*) {
  // A handler that sets no result leaves this mrNone in place, which counts as a refused try.
  SetModalResult(mrNone);
  if (OnOkClick) {
    try {
      OnOkClick(this);
    } catch (...) {
      // A result the handler set before it raised is dropped, so a failed handler can't close the
      // form as accepted.
      SetModalResult(mrNone);
      if (Application) Application->HandleException(this);
    }
  } else {
    SetModalResult(mrOk);
  }
  if (ModalResult() != mrNone) return;
  ++FAttempts;
  // With 3 tries allowed, the first two refusals clear the password and the third closes the form
  // with mrCancel. The limit is at least 1, so 0 or a negative number closes it on the first
  // refusal.
  if (FAttempts >= std::max<Integer>(FAttemptNumber, 1)) {
    SetModalResult(mrCancel);
    return;
  }
  // Another try: the password is typed again.
  PasswordEdit->SetText(String());
  // In the VCL, SetFocus raises an exception for a control that can't take the focus, hence the
  // test.
  if (PasswordEdit->CanFocus()) PasswordEdit->SetFocus();
}

TKxLoginForm* CreateLoginDialog(bool UnlockMode, bool SelectDatabase, TNotifyEvent FormShow, TNotifyEvent OkClick,
                                const String& Caption) {
  auto* F = new TKxLoginForm(Application);
  F->SetUnlockMode(UnlockMode);
  F->SetSelectDatabase(SelectDatabase);
  F->OnShow = FormShow;
  F->OnOkClick = OkClick;
  // The given caption wins, then the unlock caption, then the application's title; without any of
  // them the form keeps the "Login" its constructor set.
  if (!Caption.empty())
    F->SetCaption(Caption);
  else if (UnlockMode)
    F->SetCaption(UnlockCaptionText);
  else if (Application && !Application->Title.empty())
    F->SetCaption(Application->Title);
  // Unlocking is for the user already logged in, so the name is shown but can't be edited.
  if (UnlockMode) {
    F->UserNameEdit->SetReadOnly(true);
    F->UserNameEdit->SetColor(clBtnFace);
  }
  return F;
}

// ---------------------------------------------------------------------------
// TKxCustomLogin
// ---------------------------------------------------------------------------
VCL_ENUM(TKxLoginCaption, ucNoChange, ucAppTitle, ucFormCaption)

VCL_CLASS_EX(TKxCustomLogin, TKxComponent, nullptr, {
  using L = TKxCustomLogin;
  RegisterEventType("TKxCheckUnlockEvent", TKxCheckUnlockEvent::Signature());
  RegisterEventType("TKxUnlockAppEvent", TKxUnlockAppEvent::Signature());
  Published<L>(Rec)
      .Prop("Active", &L::GetActive, &L::SetActive)
      .Default(1)
      .Prop("AllowEmptyPassword", &L::GetAllowEmptyPassword, &L::SetAllowEmptyPassword)
      .Default(1)
      .Prop("AppStorage", &L::GetAppStorage, &L::SetAppStorage)
      .Prop("AppStoragePath", &L::GetAppStoragePath, &L::SetAppStoragePath)
      .Prop("AttemptNumber", &L::GetAttemptNumber, &L::SetAttemptNumber)
      .Default(3)
      .Prop("Caption", &L::GetCaption, &L::SetCaption)
      .Prop("MaxPasswordLen", &L::GetMaxPasswordLen, &L::SetMaxPasswordLen)
      .Default(0)
      .Prop("UpdateCaption", &L::GetUpdateCaption, &L::SetUpdateCaption)
      .Default(ucNoChange)
      .Prop("AfterLogin", &L::AfterLogin)
      .Prop("BeforeLogin", &L::BeforeLogin)
      .Prop("OnUnlock", &L::OnUnlock)
      .Prop("OnUnlockApp", &L::OnUnlockApp)
      .Prop("OnIconDblClick", &L::OnIconDblClick);
})

TKxCustomLogin::TKxCustomLogin(TComponent* AOwner) : TKxComponent(AOwner) {}

// Code still running in Login, CheckUnlock or a dialog step holds its own copy of the shared
// pointer, so it can read this false after the component is gone.
TKxCustomLogin::~TKxCustomLogin() {
  *FAlive = false;
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
}

// The storage is referenced, not owned. The registration moves from the old storage to the new
// one, so that Notification clears the pointer when the current storage is destroyed.
void TKxCustomLogin::SetAppStorage(TKxCustomAppStorage* V) {
  if (V == FAppStorage) return;
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
  FAppStorage = V;
  if (V) V->FreeNotification(this);
}

void TKxCustomLogin::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FAppStorage) FAppStorage = nullptr;
}

bool TKxCustomLogin::Login() {
  // A handler that frees the component ends the login as failed.
  const auto Alive = FAlive;
  if (BeforeLogin) BeforeLogin(this);
  if (!*Alive) return false;
  // DoLogin works on a copy, so a failed login leaves the logged user as it was.
  String User = FLoggedUser;
  if (!DoLogin(User) || !*Alive) return false;
  FLoggedUser = User;
  // The caption "Orders" and the user "ann" give "Orders (ann)". An empty caption gives an empty
  // title, and then neither the application nor its main form is renamed.
  const String Title = FCaption.empty() ? String() : FCaption + " (" + User + ")";
  if (!Title.empty() && Application) {
    if (FUpdateCaption == ucAppTitle)
      Application->Title = Title;
    else if (FUpdateCaption == ucFormCaption && Application->MainForm())
      Application->MainForm()->SetCaption(Title);
  }
  // No member is touched after this call, so the handler may free the component and the login
  // still counts as successful.
  if (AfterLogin) AfterLogin(this);
  return true;
}

void TKxCustomLogin::TerminateApplication() {
  if (Application) Application->Terminate();
}

// Asks OnUnlock first; OnUnlockApp is called only while Allow is still true. The second handler
// and the user name are copied beforehand, since the first handler may free the component.
bool TKxCustomLogin::CheckUnlock(const String& Password) {
  if (!OnUnlock && !OnUnlockApp) return false;
  const auto Alive = FAlive;
  const TKxUnlockAppEvent UnlockApp = OnUnlockApp;
  const String User = FLoggedUser;
  bool Allow = true;
  if (OnUnlock) {
    const TKxCheckUnlockEvent Unlock = OnUnlock;
    Unlock(this, Password, Allow);
  }
  if (!*Alive) return false;
  if (Allow && UnlockApp) UnlockApp(this, User, Password, Allow);
  // A component freed by OnUnlockApp means refusal too, whatever that handler put in Allow.
  return Allow && *Alive;
}

// The form is made without an OK handler because the handler needs the form's pointer. The
// unique_ptr deletes the form on return instead of leaving it to its owner, Application.
bool TKxCustomLogin::UnlockApplication() {
  std::unique_ptr<TKxLoginForm> F(CreateLoginDialog(true, false, nullptr, nullptr));
  F->UserNameEdit->SetText(FLoggedUser);
  F->PasswordEdit->SetMaxLength(FMaxPasswordLen);
  F->SetAttemptNumber(FAttemptNumber);
  TKxLoginForm* Form = F.get();
  Form->OnOkClick = TNotifyEvent([this, Form, Alive = FAlive](TObject*) {
    // The flag is tested first because CheckUnlock needs a live component. A refusal gives mrNone,
    // which OkBtnClick counts as a try.
    const bool Ok = *Alive && CheckUnlock(Form->PasswordEdit->GetText());
    // Nothing left to unlock for: the form closes.
    Form->SetModalResult(Ok ? mrOk : *Alive ? mrNone : mrCancel);
  });
  return F->ShowModal() == mrOk;
}

// The password is passed by reference: a handler may replace it, and without one it stays as
// typed. Calling a copy of the event keeps the running handler intact if it reassigns the event or
// frees the component.
void TKxCustomLogin::DoGetPassword(TObject*, const String& UserName, String& Password) {
  if (!OnGetPassword) return;
  const TKxLoginPasswordEvent Event = OnGetPassword;
  Event(this, UserName, Password);
}

void TKxCustomLogin::DoIconDblClick(TObject*) {
  if (!OnIconDblClick) return;
  const TNotifyEvent Event = OnIconDblClick;
  Event(this);
}

}  // namespace kx
