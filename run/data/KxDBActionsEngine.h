// Engines behind the database actions: each knows one kind of data component
// (a data source, a data grid) and answers what an action asks of it, or
// carries out the move. Engine classes are registered in a process-wide list;
// an action picks the first registered class that accepts its component.
#pragma once

#include "KxDynControlEngineDBTools.h"
#include "db/DB.h"

namespace vcl {
class TCustomDBGrid;
class TStrings;
}  // namespace vcl

namespace kx {

class TKxShowSingleRecordWindowOptions;

class TKxDatabaseActionBaseEngine : public TComponent {
  VCL_DECLARE_CLASS(TKxDatabaseActionBaseEngine, TComponent)
 public:
  explicit TKxDatabaseActionBaseEngine(TComponent* AOwner);
  TComponent* Datacomponent() const { return FDatacomponent; }
  // Remembers the component and follows its destruction.
  virtual void SetDatacomponent(TComponent* Value);
  virtual bool Supports(TComponent* AComponent);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TComponent* FDatacomponent = nullptr;
};

// Engines that can read or write a dataset's SQL text; this base can do
// neither.
class TKxDatabaseActionBaseDatasetEngine : public TKxDatabaseActionBaseEngine {
  VCL_DECLARE_CLASS(TKxDatabaseActionBaseDatasetEngine, TKxDatabaseActionBaseEngine)
 public:
  using TKxDatabaseActionBaseEngine::TKxDatabaseActionBaseEngine;
  TDataSet* DataSet() const { return FDataset; }
  void SetDatacomponent(TComponent* Value) override;
  bool Supports(TComponent* AComponent) override { return false; }
  virtual String GetSQL() { return String(); }
  virtual void SetSQL(const String& Value) {}
  virtual bool SupportsGetSQL() { return false; }
  virtual bool SupportsSetSQL() { return false; }

 private:
  TDataSet* FDataset = nullptr;
};

// The engine of a data source; the answers in brackets are those without a
// dataset.
class TKxDatabaseActionBaseControlEngine : public TKxDatabaseActionBaseEngine {
  VCL_DECLARE_CLASS(TKxDatabaseActionBaseControlEngine, TKxDatabaseActionBaseEngine)
 public:
  explicit TKxDatabaseActionBaseControlEngine(TComponent* AOwner);
  // Looked up from the data component at every call: a data source may be
  // switched to another dataset and a grid to another data source, and
  // either may be freed, while the engine stays bound.
  TDataSource* DataSource() const;
  TDataSet* DataSet() const;

  void SetDatacomponent(TComponent* Value) override;
  bool Supports(TComponent* AComponent) override;
  virtual TField* GetSelectedField() { return nullptr; }
  virtual TDataSource* GetDataSource(TComponent* AComponent);
  virtual TDataSet* GetDataSet(TComponent* AComponent);
  virtual bool IsActive();                      // (False)
  virtual bool HasData();                       // (False)
  virtual Integer FieldCount();                 // (-1)
  virtual Integer RecordCount();                // (-1)
  virtual Integer RecNo();                      // (-1)
  virtual bool CanInsert();                     // (False)
  virtual bool CanUpdate();                     // (False)
  virtual bool CanDelete();                     // (False)
  virtual bool Eof();                           // (False)
  virtual bool Bof();                           // (False)
  virtual bool CanRefresh() { return DataSet() != nullptr; }
  virtual bool CanNavigate() { return DataSet() != nullptr; }
  virtual void DisableControls();
  virtual void EnableControls();
  virtual bool ControlsDisabled();              // (False)
  virtual bool EditModeActive();                // (False)
  virtual TField* FieldById(Integer Index);     // (nil)
  // Raises the dataset's error for a name it lacks.
  virtual TField* FieldByName(const String& Name);
  // The field names in field order (only the visible ones with OnlyVisible).
  virtual void FillFieldList(TStrings* List, bool OnlyVisible);
  virtual void First();
  virtual bool GotoSelectedRow(Integer Index) { return false; }
  virtual bool IsFieldVisible(const String& Name);
  virtual bool IsFieldReadOnly(const String& Name);
  virtual void Last();
  virtual void MoveBy(Integer Distance);
  virtual Integer SelectedRowsCount() { return 0; }
  // The current record in the record edit dialog.
  virtual void ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options);

 protected:
  // Shows the dialog with OnCreate (when assigned) building its controls.
  void ShowRecordDialog(TKxShowSingleRecordWindowOptions* Options, const TKxCreateDataControlsEvent& OnCreate);
};

// The engine of a data grid: the grid's data source, its selected field and
// its selected rows; the record window shows the grid's columns.
class TKxDatabaseActionDBGridControlEngine : public TKxDatabaseActionBaseControlEngine {
  VCL_DECLARE_CLASS(TKxDatabaseActionDBGridControlEngine, TKxDatabaseActionBaseControlEngine)
 public:
  explicit TKxDatabaseActionDBGridControlEngine(TComponent* AOwner);
  TCustomDBGrid* Grid() const;
  virtual TCustomDBGrid* GetCustomDBGrid(TComponent* AComponent);
  bool Supports(TComponent* AComponent) override;
  TField* GetSelectedField() override;
  TDataSource* GetDataSource(TComponent* AComponent) override;
  // False (the dataset stays) for an index outside the selection or a
  // closed dataset.
  bool GotoSelectedRow(Integer Index) override;
  Integer SelectedRowsCount() override;
  void ShowSingleRecordWindow(TKxShowSingleRecordWindowOptions* Options) override;
  // Builds one labelled control per shown column of the grid.
  void OnCreateDataControls(TKxDynControlEngineDB* ADynControlEngineDB, TWinControl* AParentControl,
                            TKxCreateDBFieldsOnControlOptions* AFieldCreateOptions);
};

// One engine per registered class, in registration order; the first one
// that accepts a component wins.
class TKxDatabaseActionEngineList : public TList {
  VCL_DECLARE_CLASS(TKxDatabaseActionEngineList, TList)
 public:
  TKxDatabaseActionEngineList() = default;
  ~TKxDatabaseActionEngineList() override;
  // Raises EQuillException for a class that is no engine class.
  void RegisterEngine(TClass AEngineClass);
  TKxDatabaseActionBaseControlEngine* GetControlEngine(TComponent* AComponent) const;
  TKxDatabaseActionBaseDatasetEngine* GetDatasetEngine(TComponent* AComponent) const;
  bool Supports(TComponent* AComponent) const { return GetControlEngine(AComponent) != nullptr; }
  bool SupportsDataset(TComponent* AComponent) const { return GetDatasetEngine(AComponent) != nullptr; }
  TKxDatabaseActionBaseEngine* Engines(Integer Index) const {
    return static_cast<TKxDatabaseActionBaseEngine*>(Get(Index));
  }
};

// The settings of the record window an action opens.
class TKxShowSingleRecordWindowOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxShowSingleRecordWindowOptions, TPersistent)
 public:
  TKxShowSingleRecordWindowOptions();
  ~TKxShowSingleRecordWindowOptions() override;
  void Assign(TPersistent* Source) override;
  // Copies every setting into the dialog (nothing for a nil dialog).
  void SetOptionsToDialog(TKxDynControlDataSourceEditDialog* Dialog);

  String DialogCaption;
  String PostButtonCaption;
  String CancelButtonCaption;
  String CloseButtonCaption;
  TFormBorderStyle BorderStyle = bsDialog;
  TPosition Position = poScreenCenter;
  Integer Top = 0;
  Integer Left = 0;
  Integer Width = 640;
  Integer Height = 480;
  TSizeConstraints* GetArrangeConstraints() const { return FArrangeConstraints; }
  void SetArrangeConstraints(TSizeConstraints* Value) { FArrangeConstraints->Assign(Value); }
  TKxArrangeSettings* GetArrangeSettings() const { return FArrangeSettings; }
  void SetArrangeSettings(TKxArrangeSettings* Value) { FArrangeSettings->Assign(Value); }
  TKxCreateDBFieldsOnControlOptions* GetFieldCreateOptions() const { return FFieldCreateOptions; }
  void SetFieldCreateOptions(TKxCreateDBFieldsOnControlOptions* Value) { FFieldCreateOptions->Assign(Value); }

 private:
  TKxArrangeSettings* FArrangeSettings;
  TSizeConstraints* FArrangeConstraints;
  TKxCreateDBFieldsOnControlOptions* FFieldCreateOptions;
};

// The process-wide list; nil before the unit starts and after it ends.
TKxDatabaseActionEngineList* RegisteredDatabaseActionEngineList();
// Registers an engine class; ignored while there is no list.
void RegisterActionEngine(TClass AEngineClass);

}  // namespace kx
