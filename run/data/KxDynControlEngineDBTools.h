// The record edit dialog: the current record of a dataset in a modal form
// built at run time, one labelled data control per field in an arranging
// panel inside a scroll box, an optional navigator, and buttons that post,
// cancel or close.
#pragma once

#include <functional>
#include <memory>

#include "KxDynControlEngineDB.h"
#include "KxPanel.h"

namespace vcl {
class TScrollBox;
class TBasicAction;
}

namespace kx {

extern const String RsSRWPostButtonCaption;
extern const String RsSRWCancelButtonCaption;
extern const String RsSRWCloseButtonCaption;

// The dialog's post and cancel buttons can carry actions that follow the
// dataset's state. A package that supplies such actions installs the hook at
// its start and clears it at its shutdown; without it the buttons have none.
enum TKxEditDialogButtonKind { edbkCancel, edbkPost };
struct TKxDataSourceEditDialogActionHook {
  // A new action for a button of that kind, owned by Owner (null: none).
  std::function<TBasicAction*(TKxEditDialogButtonKind Kind, TComponent* Owner)> CreateAction;
  // Binds an action that CreateAction made to the dialog's data component.
  std::function<void(TBasicAction* Action, TComponent* DataComponent)> SetDataComponent;
};
void SetDataSourceEditDialogActionHook(const TKxDataSourceEditDialogActionHook& Hook);
void ClearDataSourceEditDialogActionHook();

using TKxCreateDataControlsEvent = TEvent<void(TKxDynControlEngineDB* ADynControlEngineDB,
                                               TWinControl* AParentControl,
                                               TKxCreateDBFieldsOnControlOptions* AFieldCreateOptions)>;

class TKxDynControlDataSourceEditDialog : public TObject {
  VCL_DECLARE_CLASS(TKxDynControlDataSourceEditDialog, TObject)
 public:
  TKxDynControlDataSourceEditDialog();
  ~TKxDynControlDataSourceEditDialog() override;

  TComponent* GetDataComponent() const { return FDataComponent; }
  // Also finds the data source through the data-control engine in use now.
  void SetDataComponent(TComponent* Value);
  TDataSource* DataSource() const { return FDataSource; }
  // The default data-control engine while none is set.
  TKxDynControlEngineDB* GetDynControlEngineDB() const;
  void SetDynControlEngineDB(TKxDynControlEngineDB* Value) { FDynControlEngineDB = Value; }
  TSizeConstraints* GetArrangeConstraints() const { return FArrangeConstraints.get(); }
  void SetArrangeConstraints(TSizeConstraints* Value) { FArrangeConstraints->Assign(Value); }
  TKxArrangeSettings* GetArrangeSettings() const { return FArrangeSettings.get(); }
  void SetArrangeSettings(TKxArrangeSettings* Value) { FArrangeSettings->Assign(Value); }
  TKxCreateDBFieldsOnControlOptions* GetFieldCreateOptions() const { return FFieldCreateOptions.get(); }
  void SetFieldCreateOptions(TKxCreateDBFieldsOnControlOptions* Value) { FFieldCreateOptions->Assign(Value); }

  String PostButtonCaption;
  String CancelButtonCaption;
  String CloseButtonCaption;
  TBitmap* PostButtonGlyph = nullptr;
  TBitmap* CancelButtonGlyph = nullptr;
  TBitmap* CloseButtonGlyph = nullptr;
  String DialogCaption;
  bool IncludeNavigator = false;
  TFormBorderStyle BorderStyle = bsDialog;
  TPosition Position = poScreenCenter;
  Integer Top = 0, Left = 0, Width = 0, Height = 0;
  TKxCreateDataControlsEvent OnCreateDataControlsEvent;

  // Builds the form, shows it modally and frees it: mrOk after a post,
  // mrCancel after cancel, mrAbort after close.
  Integer ShowDialog();
  // The form while the dialog shows (tests and descendants).
  TCustomForm* Form() const { return FForm; }
  TKxPanel* ArrangePanel() const { return FArrangePanel; }
  // The actions the post and cancel buttons carry while the dialog shows.
  TBasicAction* PostAction() const { return FPostAction; }
  TBasicAction* CancelAction() const { return FCancelAction; }

 private:
  void PostClick(TObject* Sender);
  void CancelClick(TObject* Sender);
  void CloseClick(TObject* Sender);
  void ArrangePanelChangedWidth(TObject* Sender, Integer Width);
  void ArrangePanelChangedHeight(TObject* Sender, Integer Height);
  TDataSet* DataSet() const;
  TBasicAction* OfferButtonAction(TButton* Button, TKxEditDialogButtonKind Kind);

  TComponent* FDataComponent = nullptr;
  TDataSource* FDataSource = nullptr;
  TKxDynControlEngineDB* FDynControlEngineDB = nullptr;
  std::unique_ptr<TSizeConstraints> FArrangeConstraints;
  std::unique_ptr<TKxArrangeSettings> FArrangeSettings;
  std::unique_ptr<TKxCreateDBFieldsOnControlOptions> FFieldCreateOptions;
  TCustomForm* FForm = nullptr;
  TScrollBox* FScrollBox = nullptr;
  TKxPanel* FArrangePanel = nullptr;
  TWinControl* FNavigatorPanel = nullptr;
  TWinControl* FButtonPanel = nullptr;
  TBasicAction* FPostAction = nullptr;
  TBasicAction* FCancelAction = nullptr;
};

// The record window's layout defaults: at most 640 by 480, controls wrapped
// 3 pixels apart inside a 3-pixel border, the panel sizing to them. A fresh
// object holds them and its class declares them, so a form file keeps a value
// set back to what the plain constraints and settings start with.
class TKxRecordDialogArrangeConstraints : public TSizeConstraints {
  VCL_DECLARE_CLASS(TKxRecordDialogArrangeConstraints, TSizeConstraints)
 public:
  TKxRecordDialogArrangeConstraints();
};

class TKxRecordDialogArrangeSettings : public TKxArrangeSettings {
  VCL_DECLARE_CLASS(TKxRecordDialogArrangeSettings, TKxArrangeSettings)
 public:
  TKxRecordDialogArrangeSettings();
};

// One call: a dialog with these settings (nil objects keep the defaults).
Integer ShowDataSourceEditDialog(TComponent* DataComponent, const String& DialogCaption,
                                 const String& PostButtonCaption, const String& CancelButtonCaption,
                                 const String& CloseButtonCaption, bool IncludeNavigator,
                                 TKxCreateDBFieldsOnControlOptions* FieldCreateOptions = nullptr,
                                 TSizeConstraints* ArrangeConstraints = nullptr,
                                 TKxArrangeSettings* ArrangeSettings = nullptr,
                                 TKxDynControlEngineDB* DynControlEngineDB = nullptr);

}  // namespace kx
