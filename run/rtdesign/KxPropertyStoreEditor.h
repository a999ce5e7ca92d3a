// Editing a property store while the application runs: a tree of the store
// and the stores nested in it, an inspector for the selected one, a box with
// its description, and for list stores a list of the entries with buttons to
// insert, copy, edit, delete and move them. Every control except the two
// splitters comes from the default dynamic control engine, so an application
// that replaces that engine changes the look of the whole editor.
//
// The objects shown describe themselves through IKxPropertyEditorHandler
// and IKxPropertyListEditorHandler (see KxPropertyEditorIntf.h).
#pragma once

#include <vector>

#include "KxDynControlEngine.h"
#include "KxPropertyEditorIntf.h"
#include "KxPropertyStore.h"
#include "KxInspector.h"
#include "vcl/Forms.h"

namespace kx {

extern const String RSPropertyStoreEditorListButtonInsert;
extern const String RSPropertyStoreEditorListButtonCopy;
extern const String RSPropertyStoreEditorListButtonEdit;
extern const String RSPropertyStoreEditorListButtonDelete;
extern const String RSPropertyStoreEditorListButtonUp;
extern const String RSPropertyStoreEditorListButtonDown;
extern const String RSPropertyStoreEditorDialogButtonOk;
extern const String RSPropertyStoreEditorDialogButtonCancel;
extern const String RSPropertyStoreEditorDialogCaptionEditProperties;
extern const String RSPropertyStoreEditorDeleteEntry;

class TKxPropertyStoreEditorControl : public TCustomControl {
  VCL_DECLARE_CLASS(TKxPropertyStoreEditorControl, TCustomControl)
 public:
  explicit TKxPropertyStoreEditorControl(TComponent* AOwner);
  ~TKxPropertyStoreEditorControl() override;

  // The store to edit (not owned). A component that does not answer
  // IKxPropertyEditorHandler raises Exception and changes nothing; null
  // empties the editor.
  TComponent* GetPropertyStore() const { return FPropertyStore; }
  void SetPropertyStore(TComponent* Value);
  TPersistent* GetInspectedObject() const { return FInspectedObject; }
  void SetInspectedObject(TPersistent* Value);

  // Rebuilds the tree from the store and selects the node of AObject (the
  // first node when null or not found).
  void FillTreeView(TPersistent* AObject);
  void GotoEditObject(TPersistent* AObject);
  bool ShowPropertyInTreeView(TPersistent* PropObject, const String& PropertyName);
  static Integer GetPropCount(TPersistent* Instance);
  static String GetPropName(TPersistent* Instance, Integer Index);

  // The parts of the editor (null before the first FillTreeView).
  TWinControl* GetTreeView() const { return FTreeView; }
  TWinControl* GetInspector() const { return FInspector; }
  TWinControl* GetListBox() const { return FListBox; }
  TWinControl* GetInfoMemo() const { return FInfoMemo; }
  TWinControl* GetInfoPanel() const { return FInfoPanel; }
  TWinControl* GetListPanel() const { return FListPanel; }
  TWinControl* GetListInspectorPanel() const { return FListInspectorPanel; }
  TWinControl* GetInspectorPanel() const { return FInspectorPanel; }

  // Writes the value still open in the inspector's editor; a refused value
  // raises and stays in the editor.
  void SaveEditorValues();
  // Ends the inspector's open edit without writing it.
  void DropEditorValue();

  // Handlers (published methods).
  void KxInspectorAfterItemCreate(TObject* Sender, TKxCustomInspectorItem* Item);
  void KxInspectorBeforeItemCreate(TObject* Sender, TKxCustomInspectorData* Data, TClass& ItemClass);
  void ListCopyButtonClick(TObject* Sender);
  void ListDeleteButtonClick(TObject* Sender);
  void ListDownButtonClick(TObject* Sender);
  void ListEditButtonClick(TObject* Sender);
  void ListInsertButtonClick(TObject* Sender);
  void ListUpButtonClick(TObject* Sender);
  void PropertyStoreTreeViewEnter(TObject* Sender);
  void PropertyStoreTreeViewChange(TObject* Sender, TTreeNode* Node);
  void PropertyStoreTreeViewChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange);
  void RTTIInspectorEnter(TObject* Sender);

  // The inspector's events.
  void OnPropertyChange(String& OldPropertyName, String& NewPropertyName);
  bool OnDisplayProperty(const String& PropertyName);
  String OnTranslatePropertyName(const String& PropertyName) { return PropertyName; }

  void WndProc(TMessage& M) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateControls();
  void DestroyControls();
  void FillTreeViewByComponent(TTreeNodes* TreeNodes, TTreeNode* Parent, TPersistent* AObject);
  void FillListBox();
  void SetInformation(const String& ACaption, const String& AInfo);

 private:
  bool Destroying() const;
  TWinControl* CreatePanel(TWinControl* AParent, const String& AName, TAlign AAlign, Integer ABorderWidth);
  // The list's index of the list box's selected entry; -1 when none is.
  Integer SelectedEntryIndex();
  Integer ListBoxEntryIndex(Integer ListBoxIndex);
  void SelectListBoxIndex(Integer Index);
  void MoveSelectedEntry(Integer Delta);
  // Forgets the tree and the inspected object without touching them: an
  // object shown went away (perhaps in the middle of its store's end).
  void DropShownObjects();
  void ClearTree();
  void Watch(TPersistent* AObject);
  void UnwatchAll();
  // Stops the free notification of C unless the editor still shows it.
  void Release(TComponent* C);

  TPersistent* FInspectedObject = nullptr;
  IKxPropertyEditorHandler* FInspectedObjectEditorHandler = nullptr;
  IKxPropertyListEditorHandler* FInspectedObjectListEditorHandler = nullptr;
  TComponent* FPropertyStore = nullptr;
  IKxDynControlCommon* FInfoGroupBoxDynControl = nullptr;
  IKxDynControlData* FInfoMemoDynControl = nullptr;
  TWinControl* FInfoMemo = nullptr;
  TWinControl* FInfoPanel = nullptr;
  TWinControl* FInspector = nullptr;
  TWinControl* FInspectorPanel = nullptr;
  IKxDynControlItems* FListBoxControlItems = nullptr;
  IKxDynControlData* FListBoxControlItemIndex = nullptr;
  TWinControl* FListInspectorPanel = nullptr;
  TWinControl* FListPanel = nullptr;
  IKxDynControlTreeView* FPropertyStoreTreeViewIntf = nullptr;
  IKxDynControlRTTIInspectorControl* FRTTIInspectorControl = nullptr;
  TWinControl* FTreePanel = nullptr;
  TWinControl* FTreeView = nullptr;
  TWinControl* FListBox = nullptr;
  bool FDestroying = false;
  bool FClearingTree = false;
  bool FTreeStale = false;
  // Components shown as tree nodes: their end is told to the editor.
  std::vector<TComponent*> FWatched;
};

class TKxPropertyStoreEditorForm : public TForm {
  VCL_DECLARE_CLASS(TKxPropertyStoreEditorForm, TForm)
 public:
  explicit TKxPropertyStoreEditorForm(TComponent* AOwner);
  ~TKxPropertyStoreEditorForm() override;

  TComponent* GetPropertyStore() const { return FPropertyStore; }
  void SetPropertyStore(TComponent* Value);
  TKxPropertyStoreEditorControl* GetEditorControl() const { return FPropertyStoreEditorControl; }
  TButton* GetOKButton() const { return FOKButton; }
  TButton* GetCancelButton() const { return FCancelButton; }

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  // OK closes the dialog only once the value open in the inspector is in.
  void OkButtonClick(TObject* Sender);
  void CancelButtonClick(TObject*) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The controls the form makes for itself are not written to a form file:
  // a form read from one makes them again.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;
  bool IsOnCreateStored() const;
  bool IsOnDestroyStored() const;
  // Closing with OK otherwise than by the button (from the keyboard, by the
  // application) writes the value open in the inspector; one the copy
  // refuses is dropped alone, with its error shown.
  bool CloseQuery() override;

 private:
  void CreateFormControls();
  void DestroyFormControls();
  TComponent* FPropertyStore = nullptr;
  TKxPropertyStoreEditorControl* FPropertyStoreEditorControl = nullptr;
  TWinControl* FBottomPanel = nullptr;
  TButton* FOKButton = nullptr;
  TButton* FCancelButton = nullptr;
};

// Edits a copy of the store in the dialog; on OK the store takes the copy's
// values over. True exactly when the dialog was left with OK.
bool EditPropertyStore(TKxCustomPropertyStore* PropertyStore);

}  // namespace kx
