/*
 * Keeps the links of a database dialog to its session and settings storage, and runs its form.
 * Execute demands a session, then the inherited run reaches ShowDialog, which builds the form
 * through CreateForm, shows it modally and frees it. Session, storage and form are watched through
 * free notifications, so a pointer is cleared when its component goes first.
 */
#include "KxBaseDBDialog.h"

#include <memory>

namespace kx {

VCL_CLASS_EX(TKxBaseDBDialog, TKxCommonDialog, nullptr, {
  Published<TKxBaseDBDialog>(Rec).Prop("DynControlEngine", &TKxBaseDBDialog::DynControlEngine,
                                        &TKxBaseDBDialog::SetDynControlEngine);
})

TKxBaseDBDialog::~TKxBaseDBDialog() {
  // Virtual calls in a destructor stop at this class, so overrides in derived dialogs do not run
  // here.
  SetSession(nullptr);
  SetAppStorage(nullptr);
}

TKxDynControlEngine* TKxBaseDBDialog::GetDynControlEngine() const {
  return FDynControlEngine ? FDynControlEngine : DefaultDynControlEngine();
}

void TKxBaseDBDialog::SetDynControlEngine(TKxDynControlEngine* Value) { FDynControlEngine = Value; }

void TKxBaseDBDialog::SetSession(TComponent* Value) {
  if (FSession == Value) return;
  if (FSession) FSession->RemoveFreeNotification(this);
  FSession = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxBaseDBDialog::SetAppStorage(TKxCustomAppStorage* Value) {
  if (FAppStorage == Value) return;
  if (FAppStorage) FAppStorage->RemoveFreeNotification(this);
  FAppStorage = Value;
  if (Value) Value->FreeNotification(this);
}

void TKxBaseDBDialog::SetAppStoragePath(const String& Value) {
  if (Value != FAppStoragePath) FAppStoragePath = Value;
}

void TKxBaseDBDialog::Notification(TComponent* AComponent, TOperation Operation) {
  TKxCommonDialog::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Goes through the virtual setter, so a derived dialog can let go of the storage too.
  if (AComponent == FAppStorage) SetAppStorage(nullptr);
  if (AComponent == FSession) SetSession(nullptr);
  if (AComponent == FForm) FForm = nullptr;
}

bool TKxBaseDBDialog::Execute() {
  if (!FSession) throw EAbort("");
  return TKxCommonDialog::Execute();
}

TCustomForm* TKxBaseDBDialog::CreateForm() {
  TCustomForm* Form = GetDynControlEngine()->CreateDialogForm(String(), String());
  try {
    CreateFormControls(Form);
  } catch (...) {
    delete Form;
    throw;
  }
  return Form;
}

bool TKxBaseDBDialog::ShowDialog() {
  std::unique_ptr<TCustomForm> Form(CreateForm());
  FForm = Form.get();
  Form->FreeNotification(this);
  struct TForget {
    TCustomForm*& F;
    ~TForget() { F = nullptr; }
  } Forget{FForm};
  // Forget is declared after Form and so runs first: FForm is null before the form is freed, also
  // when ShowModal raises.
  return Form->ShowModal() == mrOk;
}

}  // namespace kx
