/*
 * Builds the password change form, checks what was typed and hands the new password on. When the
 * form is created the edits are wired up as data interfaces, which ChangePassword reads through
 * EditValue until closing the form clears them. A click on the change button runs the checks in a
 * fixed order: old password, retyped copy, length, allowed characters. The first failure shows a
 * message and leaves the form open. Only a change reported as done closes the form with mrOk.
 */
#include "KxBaseDBPasswordDialog.h"

#include <algorithm>
#include <vector>

#include "KxDataConst.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

namespace {
// The characters of a UTF-8 text, each as its byte sequence; a byte that
// starts no valid sequence stands for itself.
std::vector<String> SplitCharacters(const String& S) {
  std::vector<String> Result;
  for (size_t I = 0; I < S.size();) {
    const unsigned char Lead = static_cast<unsigned char>(S[I]);
    // The high bits of the lead byte give the length: C3 announces two bytes, E2 three. A
    // continuation byte such as 82 matches no pattern and counts as one.
    size_t Len = Lead < 0x80 ? 1 : (Lead & 0xE0) == 0xC0 ? 2 : (Lead & 0xF0) == 0xE0 ? 3 : (Lead & 0xF8) == 0xF0 ? 4 : 1;
    size_t Valid = 1;
    while (Valid < Len && I + Valid < S.size() && (static_cast<unsigned char>(S[I + Valid]) & 0xC0) == 0x80) ++Valid;
    // A sequence cut short gives only its first byte, and the loop goes on with the next. E2 82 at
    // the end of the text announces three bytes but has two, so it becomes two entries. Len is
    // never 0, so the loop always advances.
    if (Valid < Len) Len = 1;
    Result.push_back(S.substr(I, Len));
    I += Len;
  }
  return Result;
}
}  // namespace

// The defaults declared here must equal the initial values of the fields in the header (true and
// 4). Streaming leaves out a value equal to its declared default, so a mismatch would load back as
// a different setting.
VCL_CLASS_EX(TKxBaseDBPasswordDialogOptions, TPersistent, nullptr, {
  using O = TKxBaseDBPasswordDialogOptions;
  Published<O>(Rec)
      .Prop("AllowedPasswordCharacters", &O::GetAllowedPasswordCharacters, &O::SetAllowedPasswordCharacters)
      .Prop("CheckOldPassword", &O::GetCheckOldPassword, &O::SetCheckOldPassword)
      .Default(true)
      .Prop("MinPasswordLength", &O::GetMinPasswordLength, &O::SetMinPasswordLength)
      .Default(4);
})

void TKxBaseDBPasswordDialogOptions::Assign(TPersistent* Source) {
  // The cast gives null for a null source as well as for another class; both are left to the
  // inherited Assign.
  auto* S = dynamic_cast<TKxBaseDBPasswordDialogOptions*>(Source);
  if (!S) {
    TPersistent::Assign(Source);
    return;
  }
  FAllowedPasswordCharacters = S->FAllowedPasswordCharacters;
  FCheckOldPassword = S->FCheckOldPassword;
  FMinPasswordLength = S->FMinPasswordLength;
}

VCL_CLASS_EX(TKxBaseDBPasswordDialog, TKxBaseDBDialog, &DefaultFactory<TKxBaseDBPasswordDialog>, {
  using D = TKxBaseDBPasswordDialog;
  Published<D>(Rec)
      .Prop("Options", &D::GetOptions, &D::SetOptions)
      .Prop("AfterTransferPasswordFromSession", &D::AfterTransferPasswordFromSession)
      .Prop("BeforeTransferPasswordToSession", &D::BeforeTransferPasswordToSession);
})

TKxBaseDBPasswordDialog::TKxBaseDBPasswordDialog(TComponent* AOwner)
    : TKxBaseDBDialog(AOwner), FOptions(new TKxBaseDBPasswordDialogOptions) {}

// The options object is created in the constructor and SetOptions only copies into it, so the
// dialog remains its sole owner.
TKxBaseDBPasswordDialog::~TKxBaseDBPasswordDialog() { delete FOptions; }

void TKxBaseDBPasswordDialog::ClearControlInterfaceObjects() {
  // These pointers refer to controls of the form and are not owned. Once they are null, EditValue
  // gives an empty text instead of reaching into a closed form.
  FOldPasswordData = nullptr;
  FNewPasswordData = nullptr;
  FRetypeData = nullptr;
}

void TKxBaseDBPasswordDialog::CreateFormControls(TCustomForm* Form) {
  TKxDynControlEngine* E = GetDynControlEngine();
  FForm = Form;
  Form->SetName("DBChangePasswordDialog");
  Form->SetBounds(472, 229, Form->GetWidth(), Form->GetHeight());
  Form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp});
  Form->SetBorderStyle(bsDialog);
  Form->SetCaption(RsChangePassword);
  Form->SetClientHeight(415);
  Form->SetClientWidth(317);
  Form->SetPosition(poScreenCenter);
  Form->OnShow = TNotifyEvent([this](TObject* S) { FormShow(S); });
  Form->OnClose = TCloseEvent([this](TObject* S, TCloseAction& A) { FormClose(S, A); });

  FButtonPanel = E->CreatePanelControl(Form, Form, "ButtonPanel", "", alBottom);
  FChangeButton = E->CreateButtonControl(Form, FButtonPanel, "ChangeBtn", RsChangeButtonCaption, "",
                                         TNotifyEvent([this](TObject* S) { ChangeBtnClick(S); }), true, false);
  FChangeButton->SetBounds(60, 4, 90, 25);
  FCancelButton = E->CreateButtonControl(Form, FButtonPanel, "CancelBtn", RsButtonCancelCaption, "",
                                         TNotifyEvent([this](TObject* S) { CancelBtnClick(S); }), false, true);
  FCancelButton->SetBounds(460, 4, 90, 25);
  FButtonPanel->SetHeight(FCancelButton->GetHeight() + 8);

  TWinControl* Main = E->CreatePanelControl(Form, Form, "MainPanel", "", alClient);
  Main->SetTabOrder(0);
  auto* Border = IntfCast<IKxDynControlPanelBorder>(Main);
  Border->ControlSetBorderWidth(5);
  Border->ControlSetBevelOuter(bvNone);

  // Controls aligned to the top stack by their Top value, so each new one is first placed below
  // the earlier ones: 0, 100, 200 and so on. Without this the labels and edits could end up in
  // another order.
  Integer Top = 0;
  auto AddPassword = [&](const char* LabelName, const String& Caption, const char* EditName,
                         Integer TabOrder) -> TWinControl* {
    TControl* Label = E->CreateLabelControl(Form, Main, LabelName, Caption, nullptr);
    Label->SetTop(Top++ * 100);
    Label->SetAlign(alTop);
    TWinControl* Edit = E->CreateEditControl(Form, Main, EditName);
    Edit->SetTop(Top++ * 100);
    Edit->SetAlign(alTop);
    Edit->SetTabOrder(TabOrder);
    IntfCast<IKxDynControlEditSettings>(Edit)->ControlSetPasswordChar('*');
    IntfCast<IKxDynControlData>(Edit)->ControlSetValue(String());
    IntfCast<IKxDynControlFocusLink>(Label)->ControlSetFocusControl(Edit);
    return Edit;
  };
  // Without the old password check no edit is made and FOldPasswordData stays null.
  if (FOptions->GetCheckOldPassword())
    FOldPasswordData =
        IntfCast<IKxDynControlData>(AddPassword("OldPasswortLabel", RsOldPasswordLabel, "OldPasswortEdit", 0));
  FNewPasswordData =
      IntfCast<IKxDynControlData>(AddPassword("NewPasswortLabel", RsNewPasswordLabel, "NewPasswortEdit", 1));
  FRetypeEdit = AddPassword("NewPasswortLabelRetype", RsConfirmPasswordLabel, "NewPasswortRetypeEdit", 2);
  FRetypeData = IntfCast<IKxDynControlData>(FRetypeEdit);
}

void TKxBaseDBPasswordDialog::FormShow(TObject*) {
  // Replaces the provisional left positions from creation. The cancel button goes first, because
  // the change button is placed relative to it.
  FCancelButton->SetLeft(FForm->ClientWidth() - FCancelButton->GetWidth() - 5);
  FChangeButton->SetLeft(FCancelButton->GetLeft() - FChangeButton->GetWidth() - 5);
  // The retype edit is the lowest aligned control, so its bottom edge plus the button panel gives
  // the needed height, whether or not the old password edit exists.
  FForm->SetClientHeight(FRetypeEdit->GetTop() + FRetypeEdit->GetHeight() + FButtonPanel->GetHeight() + 2);
}

void TKxBaseDBPasswordDialog::FormClose(TObject*, TCloseAction&) { ClearControlInterfaceObjects(); }

String TKxBaseDBPasswordDialog::EditValue(IKxDynControlData* Data) const {
  return Data ? VarToStr(Data->ControlGetValue()) : String();
}

void TKxBaseDBPasswordDialog::ShowBox(const String& Msg, TMsgDlgType Type) const {
  KxMessageDlg(Msg, Type, TMsgDlgButtons{mbOK}, 0, mbOK, GetDynControlEngine());
}

bool TKxBaseDBPasswordDialog::ChangePassword() {
  try {
    if (FOptions->GetCheckOldPassword()) {
      String Current = GetPasswordFromSession();
      // The handler receives Current by reference, so the comparison uses whatever it leaves
      // there.
      if (AfterTransferPasswordFromSession) AfterTransferPasswordFromSession(Current);
      if (EditValue(FOldPasswordData) != Current) {
        ShowBox(RsOldPasswordsMismatch, mtError);
        return false;
      }
    }
    String NewPassword = EditValue(FNewPasswordData);
    if (NewPassword != EditValue(FRetypeData)) {
      ShowBox(RsPasswordsMismatch, mtError);
      return false;
    }
    const std::vector<String> Chars = SplitCharacters(NewPassword);
    // Counts characters, not bytes: "éé" has four bytes but fails a minimum of 4. The cast keeps
    // the comparison signed, so a negative minimum lets everything pass.
    if (Integer(Chars.size()) < FOptions->GetMinPasswordLength()) {
      ShowBox(Format(RsPasswordLengthToShort, {FOptions->GetMinPasswordLength()}), mtError);
      return false;
    }
    const String& Allowed = FOptions->GetAllowedPasswordCharacters();
    // An empty set of allowed characters turns this check off.
    if (!Allowed.empty()) {
      // Compared character by character (not byte by byte, which would let
      // a character through whose bytes other allowed ones hold); the message
      // names what was refused.
      const std::vector<String> AllowedChars = SplitCharacters(Allowed);
      // Lists each refused character once, in order of appearance: with the default set, "a!b!?"
      // reports "!?".
      std::vector<String> RefusedChars;
      String Refused;
      for (const String& C : Chars)
        if (std::find(AllowedChars.begin(), AllowedChars.end(), C) == AllowedChars.end() &&
            std::find(RefusedChars.begin(), RefusedChars.end(), C) == RefusedChars.end()) {
          RefusedChars.push_back(C);
          Refused += C;
        }
      if (!Refused.empty()) {
        ShowBox(Format(RsPasswordNotAllowedCharacters, {Refused}), mtError);
        return false;
      }
    }
    // Runs after the checks, so a text changed by the handler goes to the session without being
    // checked again.
    if (BeforeTransferPasswordToSession) BeforeTransferPasswordToSession(NewPassword);
    bool Changed = ChangePasswordInSession(NewPassword);
    ShowBox(Changed ? RsPasswordChanged : RsPasswordNotChanged, mtInformation);
    return Changed;
  } catch (Exception& E) {
    // An Exception raised by a handler or by the session ends here as a message and a False
    // result, so the form stays open for another try.
    ShowBox(E.Message(), mtError);
    return false;
  }
}

void TKxBaseDBPasswordDialog::ChangeBtnClick(TObject*) {
  if (!FChangeButton->GetEnabled()) return;
  if (ChangePassword()) FForm->SetModalResult(mrOk);
}

void TKxBaseDBPasswordDialog::CancelBtnClick(TObject*) { FForm->SetModalResult(mrCancel); }

}  // namespace kx
