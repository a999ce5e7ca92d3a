// Actions that drive a dataset from menus, tool buttons and shortcuts:
// navigation, editing, open and close, refresh, a record window, a dialog
// that changes one field in every selected row, and an SQL viewer. Each
// action is bound to a data component (a data source or a data grid) and
// works through its own engine of the class the engine list picks for it.
//
//   auto* Next = new TKxDatabaseNextAction(Form);
//   Next->SetDataComponent(Grid);   // enabled by the idle-time update
#pragma once

#include <memory>

#include "KxDBActionsEngine.h"
#include "vcl/ActnList.h"

namespace kx {

class TKxParameterList;

using TKxChangeDataComponent = TEvent<void(TComponent* DataComponent)>;
using TKxDatabaseExecuteEvent = TEvent<void(TObject* Sender, TKxDatabaseActionBaseControlEngine* ControlEngine,
                                            TComponent* DataComponent)>;
using TKxDatabaseExecuteDataSourceEvent = TEvent<void(TObject* Sender, TDataSource* DataSource)>;
using TKxDatabaseBeforeCopyRecord = TEvent<void(TDataSet* DataSet, bool& RefreshAllowed)>;
using TKxDatabaseOnCopyRecord = TEvent<void(TField* Field, const Variant& OldValue)>;
using TKxDatabaseAfterCopyRecord = TEvent<void(TDataSet* DataSet)>;

// Hands one data component to all its database actions.
class TKxDatabaseActionList : public TActionList {
  VCL_DECLARE_CLASS(TKxDatabaseActionList, TActionList)
 public:
  using TActionList::TActionList;
  TComponent* GetDataComponent() const { return FDataComponent; }
  void SetDataComponent(TComponent* Value);
  TKxChangeDataComponent OnChangeDataComponent;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TComponent* FDataComponent = nullptr;
};

class TKxDatabaseBaseAction : public TAction {
  VCL_DECLARE_CLASS(TKxDatabaseBaseAction, TAction)
 public:
  explicit TKxDatabaseBaseAction(TComponent* AOwner);
  ~TKxDatabaseBaseAction() override;

  TComponent* GetDataComponent() const { return FDataComponent; }
  // Picks new engines for the component (also for an unchanged one).
  void SetDataComponent(TComponent* Value);
  TDataSet* DataSet() const { return FControlEngine ? FControlEngine->DataSet() : nullptr; }
  TDataSource* DataSource() const { return FControlEngine ? FControlEngine->DataSource() : nullptr; }
  TKxDatabaseActionBaseControlEngine* ControlEngine() const { return FControlEngine; }
  // Follows the dataset the control engine finds now: bound to the current
  // dataset, or none.
  TKxDatabaseActionBaseDatasetEngine* DatasetEngine() const;

  bool HandlesTarget(TObject* Target) override { return FControlEngine != nullptr; }
  // An action without an engine is handled by no target: the update cycle
  // disables it here.
  bool Update() override;
  void UpdateTarget(TObject* Target) override;
  // The events: OnExecute, else OnExecuteDataSource, else the default.
  void ExecuteTarget(TObject* Target) override;

  bool EngineIsActive() const;
  bool EngineHasData() const;
  bool EngineCanInsert() const;
  bool EngineCanUpdate() const;
  bool EngineCanDelete() const;
  bool EngineEof() const;
  bool EngineBof() const;
  bool EngineCanNavigate() const;
  bool EngineCanRefresh() const;
  bool EngineControlsDisabled() const;
  bool EngineEditModeActive() const;
  Integer EngineFieldCount() const;
  Integer EngineRecordCount() const;
  Integer EngineRecNo() const;
  Integer EngineSelectedRowsCount() const;

  TKxChangeDataComponent OnChangeDataComponent;
  TKxDatabaseExecuteEvent OnExecute;
  TKxDatabaseExecuteDataSourceEvent OnExecuteDataSource;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // Writes Enabled only when it changes.
  void SetEnabledState(bool Value);
  // The conditions the enabling rules share: a dataset, controls not
  // disabled, an open dataset.
  bool HasDataSetAndControls() const { return DataSet() && !EngineControlsDisabled(); }
  bool IsActiveWithControls() const { return HasDataSetAndControls() && EngineIsActive(); }
  bool CanNavigateHere() const {
    return FControlEngine && !EngineControlsDisabled() && EngineIsActive() && EngineCanNavigate();
  }

 private:
  void FreeEngines();
  TComponent* FDataComponent = nullptr;
  TKxDatabaseActionBaseControlEngine* FControlEngine = nullptr;
  mutable TKxDatabaseActionBaseDatasetEngine* FDatasetEngine = nullptr;
};

// Enabled by the requirement flags the user sets.
class TKxDatabaseSimpleAction : public TKxDatabaseBaseAction {
  VCL_DECLARE_CLASS(TKxDatabaseSimpleAction, TKxDatabaseBaseAction)
 public:
  using TKxDatabaseBaseAction::TKxDatabaseBaseAction;
  void UpdateTarget(TObject* Target) override;
  bool IsActive = true;
  bool HasData = true;
  bool CanInsert = false;
  bool CanUpdate = false;
  bool CanDelete = false;
  bool EditModeActive = false;
  bool GetManualEnabled() const { return FManualEnabled; }
  // Updates the action at once.
  void SetManualEnabled(bool Value);

 private:
  bool FManualEnabled = true;
};

class TKxDatabaseBaseActiveAction : public TKxDatabaseBaseAction {
  VCL_DECLARE_CLASS(TKxDatabaseBaseActiveAction, TKxDatabaseBaseAction)
 public:
  using TKxDatabaseBaseAction::TKxDatabaseBaseAction;
  void UpdateTarget(TObject* Target) override;
};

class TKxDatabaseBaseEditAction : public TKxDatabaseBaseActiveAction {
  VCL_DECLARE_CLASS(TKxDatabaseBaseEditAction, TKxDatabaseBaseActiveAction)
 public:
  using TKxDatabaseBaseActiveAction::TKxDatabaseBaseActiveAction;
  void UpdateTarget(TObject* Target) override;
};

class TKxDatabaseBaseNavigateAction : public TKxDatabaseBaseActiveAction {
  VCL_DECLARE_CLASS(TKxDatabaseBaseNavigateAction, TKxDatabaseBaseActiveAction)
 public:
  using TKxDatabaseBaseActiveAction::TKxDatabaseBaseActiveAction;
};

// Declares a concrete action with its own enabling and execution.
#define KX_DB_ACTION(Name_, Base_)                  \
  class Name_ : public Base_ {                      \
    VCL_DECLARE_CLASS(Name_, Base_)                 \
   public:                                          \
    using Base_::Base_;                             \
    void UpdateTarget(TObject* Target) override;    \
    void ExecuteTarget(TObject* Target) override;   \
  };

KX_DB_ACTION(TKxDatabaseFirstAction, TKxDatabaseBaseNavigateAction)
KX_DB_ACTION(TKxDatabaseLastAction, TKxDatabaseBaseNavigateAction)
KX_DB_ACTION(TKxDatabasePriorAction, TKxDatabaseBaseNavigateAction)
KX_DB_ACTION(TKxDatabaseNextAction, TKxDatabaseBaseNavigateAction)
KX_DB_ACTION(TKxDatabaseInsertAction, TKxDatabaseBaseEditAction)
KX_DB_ACTION(TKxDatabaseEditAction, TKxDatabaseBaseEditAction)
KX_DB_ACTION(TKxDatabasePostAction, TKxDatabaseBaseEditAction)
KX_DB_ACTION(TKxDatabaseCancelAction, TKxDatabaseBaseEditAction)
KX_DB_ACTION(TKxDatabaseOpenAction, TKxDatabaseBaseActiveAction)
KX_DB_ACTION(TKxDatabaseCloseAction, TKxDatabaseBaseActiveAction)

// Moves BlockSize records at once, the grid repainting only after the move.
class TKxDatabaseBaseBlockAction : public TKxDatabaseBaseNavigateAction {
  VCL_DECLARE_CLASS(TKxDatabaseBaseBlockAction, TKxDatabaseBaseNavigateAction)
 public:
  using TKxDatabaseBaseNavigateAction::TKxDatabaseBaseNavigateAction;
  Integer BlockSize = 50;

 protected:
  // Direction -1 moves back, 1 forward.
  void MoveBlock(Integer Direction);
};

KX_DB_ACTION(TKxDatabasePriorBlockAction, TKxDatabaseBaseBlockAction)
KX_DB_ACTION(TKxDatabaseNextBlockAction, TKxDatabaseBaseBlockAction)
#undef KX_DB_ACTION

class TKxDatabaseRefreshAction : public TKxDatabaseBaseNavigateAction {
  VCL_DECLARE_CLASS(TKxDatabaseRefreshAction, TKxDatabaseBaseNavigateAction)
 public:
  using TKxDatabaseBaseNavigateAction::TKxDatabaseBaseNavigateAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  // Rereads the dataset, back on the record it was on with RefreshLastPosition.
  void Refresh();
  bool RefreshLastPosition = true;
  bool RefreshAsOpenClose = false;
};

// Shows "record / count" as its caption; executing asks where to go.
class TKxDatabasePositionAction : public TKxDatabaseBaseNavigateAction {
  VCL_DECLARE_CLASS(TKxDatabasePositionAction, TKxDatabaseBaseNavigateAction)
 public:
  using TKxDatabaseBaseNavigateAction::TKxDatabaseBaseNavigateAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  void ShowPositionDialog();
  Integer MinCountSelectedRows = 2;
  bool ShowSelectedRows = true;

 private:
  String PositionCaption() const;
};

// Inserts a copy of the current record.
class TKxDatabaseCopyAction : public TKxDatabaseBaseEditAction {
  VCL_DECLARE_CLASS(TKxDatabaseCopyAction, TKxDatabaseBaseEditAction)
 public:
  using TKxDatabaseBaseEditAction::TKxDatabaseBaseEditAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  void CopyRecord();
  TKxDatabaseBeforeCopyRecord BeforeCopyRecord;
  TKxDatabaseAfterCopyRecord AfterCopyRecord;
  TKxDatabaseOnCopyRecord OnCopyRecord;
};

// Deletes the current record, asking first while ConfirmDelete is set.
class TKxDatabaseDeleteAction : public TKxDatabaseBaseEditAction {
  VCL_DECLARE_CLASS(TKxDatabaseDeleteAction, TKxDatabaseBaseEditAction)
 public:
  using TKxDatabaseBaseEditAction::TKxDatabaseBaseEditAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  bool ConfirmDelete = true;
};

// Shows the current record in the record edit dialog.
class TKxDatabaseSingleRecordWindowAction : public TKxDatabaseBaseActiveAction {
  VCL_DECLARE_CLASS(TKxDatabaseSingleRecordWindowAction, TKxDatabaseBaseActiveAction)
 public:
  explicit TKxDatabaseSingleRecordWindowAction(TComponent* AOwner);
  ~TKxDatabaseSingleRecordWindowAction() override;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  TKxShowSingleRecordWindowOptions* GetOptions() const { return FOptions.get(); }
  void SetOptions(TKxShowSingleRecordWindowOptions* Value) { FOptions->Assign(Value); }

 private:
  std::unique_ptr<TKxShowSingleRecordWindowOptions> FOptions;
};

// Sets, clears or fills one field in every selected row of a grid.
class TKxDatabaseModifyAllAction : public TKxDatabaseBaseEditAction {
  VCL_DECLARE_CLASS(TKxDatabaseModifyAllAction, TKxDatabaseBaseEditAction)
 public:
  using TKxDatabaseBaseEditAction::TKxDatabaseBaseEditAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  // The number of rows changed (0 when the dialog was cancelled).
  Integer ModifyAll();
  bool EnabledOnlyIfSelectedRows = true;
};

// Shows the dataset's SQL text; copies it to the clipboard on request.
class TKxDatabaseShowSQLStatementAction : public TKxDatabaseBaseAction {
  VCL_DECLARE_CLASS(TKxDatabaseShowSQLStatementAction, TKxDatabaseBaseAction)
 public:
  using TKxDatabaseBaseAction::TKxDatabaseBaseAction;
  void UpdateTarget(TObject* Target) override;
  void ExecuteTarget(TObject* Target) override;
  void ShowSQLStatement();
  bool WordWrap = true;
};

}  // namespace kx
