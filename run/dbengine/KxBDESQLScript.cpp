/*
 * Joins a script text, a commit mode and a database, set as published properties, to
 * ExecuteSQLScript, which does the actual running. Execute passes DoProgress along, which forwards
 * progress calls to OnProgress with this component as sender. The database is not owned, only
 * watched through free notifications.
 */
#include "KxBDESQLScript.h"

#include "KxBdeUtils.h"

namespace kx {

VCL_CLASS_EX(TKxBDESQLScript, TKxComponent, &DefaultFactory<TKxBDESQLScript>, {
  RegisterEventType("TOnScriptProgress", TOnScriptProgress::Signature());
  Published<TKxBDESQLScript>(Rec)
      .Prop("Script", &TKxBDESQLScript::Script, &TKxBDESQLScript::SetScript)
      .Prop("Commit", &TKxBDESQLScript::Commit, &TKxBDESQLScript::SetCommit)
      .Default(ctNone)
      .Prop("Database", &TKxBDESQLScript::Database, &TKxBDESQLScript::SetDatabase)
      .Prop("OnProgress", &TKxBDESQLScript::OnProgress);
})

TKxBDESQLScript::TKxBDESQLScript(TComponent* AOwner)
    : TKxComponent(AOwner), FScript(std::make_unique<TStringList>()) {}

// Takes this component off the database's notification list, so that the database does not later
// notify a freed object.
TKxBDESQLScript::~TKxBDESQLScript() { SetDatabase(nullptr); }

void TKxBDESQLScript::SetDatabase(TDatabase* Value) {
  if (Value == FDatabase) return;
  if (FDatabase) FDatabase->RemoveFreeNotification(this);
  FDatabase = Value;
  if (FDatabase) FDatabase->FreeNotification(this);
}

void TKxBDESQLScript::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FDatabase) FDatabase = nullptr;
}

// Cancel is passed on by reference, so the handler's answer reaches the runner.
void TKxBDESQLScript::DoProgress(Integer, bool& Cancel, Integer Line) {
  if (OnProgress) OnProgress(this, Cancel, Line);
}

void TKxBDESQLScript::Execute() {
  if (!FDatabase) DatabaseError("No database is given to run the script on", this);
  ExecuteSQLScript(FDatabase, FScript->Text(), FCommit, TKxDBProgressEvent::Bind<&TKxBDESQLScript::DoProgress>(this),
                   0);
}

}  // namespace kx
