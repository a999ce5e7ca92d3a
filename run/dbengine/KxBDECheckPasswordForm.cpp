// The password change form.
#include "KxBDECheckPasswordForm.h"

#include <memory>

#include "KxDataConst.h"
#include "KxDbEngineConst.h"
#include "KxDialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// Makes one child control. The form is both owner, so it frees the control, and parent, so the
// control shows on it; callers keep only plain pointers.
template <class T>
T* PswdPart(TKxChPswdForm* Form, const char* Name, Integer Left, Integer Top, Integer Width, Integer Height) {
  auto* C = new T(Form);
  C->SetName(Name);
  C->SetParent(Form);
  C->SetBounds(Left, Top, Width, Height);
  return C;
}

// Shows the default cursor for as long as the object lives and puts the previous one back in the
// destructor, so an exception leaving the dialog restores it too.
class TPswdCursor {
 public:
  TPswdCursor() {
    if (!Screen) return;
    FOld = Screen->GetCursor();
    Screen->SetCursor(crDefault);
  }
  ~TPswdCursor() {
    if (Screen) Screen->SetCursor(FOld);
  }

 private:
  TCursor FOld = crDefault;
};
}  // namespace

VCL_CLASS_EX(TKxChPswdForm, TKxForm, nullptr, (void)0)

TKxChPswdForm::TKxChPswdForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("KxChPswdForm");
  SetBorderStyle(bsDialog);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  SetPosition(poScreenCenter);
  SetClientWidth(347);
  SetClientHeight(115);
  SetCaption(RsChangePassword);
  OldPswdLabel = PswdPart<TLabel>(this, "OldPswdLabel", 8, 12, 94, 13);
  NewPswdLabel = PswdPart<TLabel>(this, "NewPswdLabel", 8, 44, 94, 13);
  ConfirmLabel = PswdPart<TLabel>(this, "ConfirmLabel", 8, 76, 94, 13);
  OldPswd = PswdPart<TEdit>(this, "OldPswd", 106, 8, 137, 21);
  NewPswd = PswdPart<TEdit>(this, "NewPswd", 106, 40, 137, 21);
  ConfirmNewPswd = PswdPart<TEdit>(this, "ConfirmNewPswd", 106, 72, 137, 21);
  OldPswdLabel->SetCaption(RsOldPasswordLabel);
  NewPswdLabel->SetCaption(RsNewPasswordLabel);
  ConfirmLabel->SetCaption(RsConfirmPasswordLabel);
  // The edits take tab positions 0, 1 and 2 in the order of this list; the buttons continue with 3
  // and 4.
  Integer Order = 0;
  for (auto [L, E] : {std::pair{OldPswdLabel, OldPswd}, {NewPswdLabel, NewPswd}, {ConfirmLabel, ConfirmNewPswd}}) {
    L->SetAutoSize(false);
    L->SetWidth(94);  // the caption sized it before it was fixed
    L->SetFocusControl(E);
    E->SetPasswordChar('*');
    E->SetTabOrder(Order++);
    E->OnChange = TNotifyEvent([this](TObject* S) { PswdChange(S); });
  }
  // The confirmation's caption is longer than the labels are wide: it
  // takes two lines beside its edit instead of being cut.
  ConfirmLabel->SetWordWrap(true);
  // Height 30 holds two lines of the 13 used for the other labels, and starting at 68 keeps the
  // middle at 83, level with the edit's (72 plus half of 21).
  ConfirmLabel->SetBounds(8, 68, 94, 30);
  OkBtn = PswdPart<TButton>(this, "OkBtn", 258, 8, 77, 25);
  OkBtn->SetCaption(RsDbeOKButton);
  OkBtn->SetDefault(true);
  OkBtn->SetTabOrder(3);
  OkBtn->OnClick = TNotifyEvent([this](TObject* S) { OkBtnClick(S); });
  CancelBtn = PswdPart<TButton>(this, "CancelBtn", 258, 40, 77, 25);
  CancelBtn->SetCaption(RsDbeCancelButton);
  CancelBtn->SetCancel(true);
  // Cancel closes the form through its modal result alone. OK is given none, because OkBtnClick
  // decides whether the form may close.
  CancelBtn->SetModalResult(mrCancel);
  CancelBtn->SetTabOrder(4);
  SetActiveControl(OldPswd);
}

// Runs when the form is shown, after ChangePasswordDialog has set AllowEmpty, which the
// constructor could not know. With all three edits blank, AllowEmpty alone decides whether OK
// starts enabled.
void TKxChPswdForm::DoShow() {
  for (TEdit* E : {OldPswd, NewPswd, ConfirmNewPswd}) E->SetText(String());
  OkBtn->SetEnabled(AllowEmpty);
  SetActiveControl(OldPswd);
  TKxForm::DoShow();
}

// Answers the FreeNotification request made in ChangePasswordDialog. Once Database is null, a
// press that needs the users table raises an error instead of using a freed object.
void TKxChPswdForm::Notification(TComponent* AComponent, TOperation Operation) {
  TKxForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == Database) Database = nullptr;
}

// Only checks that something is typed; whether the two new passwords agree is tested when OK is
// pressed.
void TKxChPswdForm::PswdChange(TObject*) {
  OkBtn->SetEnabled(AllowEmpty || (!OldPswd->GetText().empty() && !NewPswd->GetText().empty() &&
                                   !ConfirmNewPswd->GetText().empty()));
}

void TKxChPswdForm::OkBtnClick(TObject*) {
  ++FPresses;
  // With AttemptNumber 0 the count is already above the limit on the first press, so the form
  // cancels without calling the handler.
  if (FPresses > AttemptNumber) {
    SetModalResult(mrCancel);
    return;
  }
  bool Changed = false, Mismatch = false;
  const String Old = OldPswd->GetText(), New = NewPswd->GetText();
  try {
    // With a users table, the handler gets it open and positioned on the row of LoginName; without
    // one it gets null. A login that isn't found leaves both flags false and ends in the "not
    // changed" message.
    if (!UsersTableName.empty()) {
      if (!Database) DatabaseError("The password change has no database");
      // The table lives only until the end of this block, so the handler must not keep the
      // pointer.
      auto Table = std::make_unique<TTable>(this);
      Table->SetDatabaseName(Database->DatabaseName());
      if (TSession* S = Database->Session()) Table->SetSessionName(S->SessionName());
      Table->SetTableName(UsersTableName);
      Table->SetIndexFieldNames(IndexFieldNames);
      Table->Open();
      if (Table->FindKey({Variant(LoginName)})) {
        Mismatch = New != ConfirmNewPswd->GetText();
        if (!Mismatch && OnChangePassword) Changed = OnChangePassword(Table.get(), Old, New);
      }
    } else {
      Mismatch = New != ConfirmNewPswd->GetText();
      if (!Mismatch && OnChangePassword) Changed = OnChangePassword(nullptr, Old, New);
    }
  } catch (...) {
    // An engine error counts as a press that changed nothing; it is shown
    // and the form stays open (or closes when the tries are used up).
    Changed = false;
    Mismatch = false;
    if (Application) Application->HandleException(this);
  }
  if (Changed)
    MessageBox(RsPasswordChanged, String(), MB_OK | MB_ICONINFORMATION);
  else if (Mismatch)
    MessageBox(RsPasswordsMismatch, String(), MB_OK | MB_ICONERROR);
  else
    MessageBox(RsPasswordNotChanged, String(), MB_OK | MB_ICONERROR);
  // Success is tested before the limit, so a change made on the last permitted press still returns
  // mrOk. With AttemptNumber 3, a third failed press closes the form as cancelled.
  if (Changed)
    SetModalResult(mrOk);
  else if (FPresses >= AttemptNumber)
    SetModalResult(mrCancel);
  else
    OldPswd->SetFocus();
}

bool ChangePasswordDialog(TDatabase* Database, Integer AttemptNumber, const String& UsersTableName,
                          const String& IndexFieldNames, const String& LoginName, Integer MaxPwdLen,
                          bool AllowEmptyPassword, TChangePasswordEvent ChangePasswordEvent) {
  // Declared before the form, so it is destroyed after it and the cursor changes back only once
  // the form is gone.
  TPswdCursor Cursor;
  std::unique_ptr<TKxChPswdForm> F(new TKxChPswdForm(Application));
  F->Database = Database;
  // A database freed while the form is open is let go of.
  if (Database) Database->FreeNotification(F.get());
  F->AttemptNumber = AttemptNumber;
  F->UsersTableName = UsersTableName;
  F->IndexFieldNames = IndexFieldNames;
  F->LoginName = LoginName;
  F->AllowEmpty = AllowEmptyPassword;
  F->OnChangePassword = ChangePasswordEvent;
  // A MaxLength of 0 means no limit in a VCL edit, so zero and negative values both leave the
  // length open.
  for (TEdit* E : {F->OldPswd, F->NewPswd, F->ConfirmNewPswd}) E->SetMaxLength(MaxPwdLen > 0 ? MaxPwdLen : 0);
  return F->ShowModal() == mrOk;
}

}  // namespace kx
