// The component form of the engine utilities' script runner.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponentBase.h"
#include "KxDBUtils.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

class TKxBDESQLScript;
using TOnScriptProgress = TEvent<void(TKxBDESQLScript* Sender, bool& Cancel, Integer Line)>;

// Runs Script on Database through ExecuteSQLScript (see KxBdeUtils.h):
// statements split at ';' or the "set term" terminator, "commit work"
// lines, OnProgress before each statement with its line (from 0).
class TKxBDESQLScript : public TKxComponent {
  VCL_DECLARE_CLASS(TKxBDESQLScript, TKxComponent)
 public:
  explicit TKxBDESQLScript(TComponent* AOwner = nullptr);
  ~TKxBDESQLScript() override;

  void Execute();

  TStrings* Script() const { return FScript.get(); }
  void SetScript(TStrings* Value) { FScript->Assign(Value); }
  TCommit Commit() const { return FCommit; }
  void SetCommit(TCommit Value) { FCommit = Value; }
  // Let go of when the database component is freed.
  TDatabase* Database() const { return FDatabase; }
  void SetDatabase(TDatabase* Value);

  TOnScriptProgress OnProgress;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void DoProgress(Integer UserData, bool& Cancel, Integer Line);

  std::unique_ptr<TStringList> FScript;
  TCommit FCommit = ctNone;
  TDatabase* FDatabase = nullptr;
};

}  // namespace kx
