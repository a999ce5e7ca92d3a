// Lookup controls whose list is a tree: the lookup dataset is a
// self-referencing table shown by a data tree view, and choosing a node
// writes its record's key (a variant) into the data field.
#pragma once

#include <memory>
#include <vector>

#include "KxDBTreeView.h"
#include "KxDBLookup.h"
#include "KxDBUtils.h"
#include "KxToolEdit.h"

namespace kx {

// Named ahead because the two links below point back at the control, while the control owns both
// of them.
class TKxDBLookupControl;

// The link on the data side, owned by the control through FDataLink. The data source and the
// read-only setting live in the link itself: the control's GetDataSource and GetReadOnly ask it,
// so there is no second copy to keep in step.
class TKxLookupDataSourceLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxLookupDataSourceLink, TDataLink)
 public:
  // Back pointer, not owning; null until it is set, so an event that arrives before that has no
  // control to work on.
  TKxDBLookupControl* FDataControl = nullptr;

 protected:
  void ActiveChanged() override;
  void RecordChanged(TField* Field) override;
  void FocusControl(TFieldRef Field) override;
};

// The link on the list side; ListDataSet and ActualListSource read through it, so its source
// decides which records the list shows.
class TKxLookupListSourceLink : public TDataLink {
  VCL_DECLARE_CLASS(TKxLookupListSourceLink, TDataLink)
 public:
  TKxDBLookupControl* FDataControl = nullptr;

 protected:
  void ActiveChanged() override;
  void DataSetChanged() override;
};

// Common base of the permanently shown tree and of the combo. It keeps two links apart, one to the
// record being edited and one to the dataset the choices come from, with FKeyValue as the value
// between them. It has no list of its own; that is left to the descendants.
class TKxDBLookupControl : public TKxExCustomControl {
  VCL_DECLARE_CLASS(TKxDBLookupControl, TKxExCustomControl)
 public:
  explicit TKxDBLookupControl(TComponent* AOwner);
  ~TKxDBLookupControl() override;

  Variant GetKeyValue() const { return FKeyValue; }
  void SetKeyValue(const Variant& V);
  bool CanModify();
  bool LocateKey();
  bool ListActive() const { return FListActive; }
  // Null until a field has been found, so callers must test it; the same holds for ListFieldObj.
  TField* Field() const { return FDataField; }
  TField* ListFieldObj() const { return FListField; }
  // The key field of the lookup dataset in use, also in lookup mode (where
  // the KeyField property reads empty).
  String ListKeyFieldName() const { return FKeyFieldName; }
  bool LookupMode() const { return FLookupMode; }
  String SearchTextNow() const { return FSearchText; }

  TDataSource* GetDataSource() const { return FDataLink->DataSource(); }
  void SetDataSource(TDataSource* V);
  String GetDataField() const { return FDataFieldName; }
  void SetDataField(const String& V);
  // Not the same as ActualListSource: that one reports what the list link is attached to, which in
  // lookup mode is the lookup field's own dataset.
  TDataSource* GetListSource() const;
  void SetListSource(TDataSource* V);
  String GetKeyField() const;
  void SetKeyField(const String& V);
  String GetListField() const { return FListFieldName; }
  void SetListField(const String& V);
  Integer GetListFieldIndex() const { return FListFieldIndex; }
  void SetListFieldIndex(Integer V);
  bool GetReadOnly() const { return FDataLink->ReadOnly(); }
  void SetReadOnly(bool V) { FDataLink->SetReadOnly(V); }

  void DataLinkActiveChanged();
  void DataLinkRecordChanged(TField* AField);
  virtual void ListLinkActiveChanged();
  virtual void ListLinkDataChanged() {}
  bool FocusDataField();
  void SelectKeyValue(const Variant& V);
  void ProcessSearchKey(Char Key);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  // Empty rather than pure, so the base can be used without any display of the key; both
  // descendants override it.
  virtual void KeyValueChanged() {}
  void CheckNotCircular();
  void CheckNotLookup();
  void FocusSet(HWND PreviousWindow) override;
  void FocusKilled(HWND NextWindow) override;
  void GetDlgCode(TDlgCodes& Code) override;
  // Can be null: a link without a data source has no dataset.
  TDataSet* ListDataSet() const { return FListLink->GetDataSet(); }
  // The source the list is read from: the lookup field's own dataset in
  // lookup mode.
  TDataSource* ActualListSource() const { return FListLink->DataSource(); }

  // Both links and the locate object go with the control. The links hold raw pointers back to it,
  // so they must not be handed on to anything that outlives it.
  std::unique_ptr<TKxLookupDataSourceLink> FDataLink;
  std::unique_ptr<TKxLookupListSourceLink> FListLink;
  std::unique_ptr<TKxLocateObject> FLocate;
  TDataSource* FLookupSource = nullptr;
  // Fields belong to their datasets, so this vector and the four pointers after it own nothing and
  // are good only as long as the datasets keep those fields.
  std::vector<TField*> FListFields;
  TField* FDataField = nullptr;
  TField* FMasterField = nullptr;
  TField* FKeyField = nullptr;
  TField* FListField = nullptr;
  // A variant, so that one control can hold a key of whatever type the key field has, numeric or
  // text, and also no key at all.
  Variant FKeyValue;
  String FSearchText;
  String FTypedBytes;  // the first bytes of a character being typed
  Cardinal FSearchTickCount = 0;
  String FDataFieldName, FKeyFieldName, FListFieldName;
  Integer FListFieldIndex = 0;
  bool FLookupMode = false;
  bool FListActive = false;
  bool FFocused = false;
};

class TKxDBLookupTreeView;

// The tree inside the lookup tree view: a choice of node writes the key.
class TKxDBLookupTreeViewTree : public TKxDBTreeView {
  VCL_DECLARE_CLASS(TKxDBLookupTreeViewTree, TKxDBTreeView)
 public:
  explicit TKxDBLookupTreeViewTree(TComponent* AOwner);
  void WndProc(TMessage& M) override;

 protected:
  // Lets the outer control reach the protected members here, such as FLookup and the Showing
  // template.
  friend class TKxDBLookupTreeView;
  void Change2(TTreeNode* Node) override;
  // An empty override: the base tree's answer to a move of the dataset's cursor does not run, so
  // scrolling the lookup dataset does not change the chosen node by this path.
  void InternalDataScrolled() override {}
  void InternalDataChanged() override;
  void InternalRecordChanged(TField* Field) override;
  // Runs Show with the scrolling flag set, so that selecting moves no cursor.
  template <class F>
  void Showing(F Show);
  // Points to the enclosing control without owning it; it starts null, so overrides that run
  // during construction cannot count on it.
  TKxDBLookupTreeView* FLookup = nullptr;
};

// Holds a real tree as its list and forwards to it. The tree's settings are not copied here: the
// getters and setters from the master field down to the tooltips go straight through FTree,
// without a null test, so the tree must exist before a property is read or a form file sets one.
class TKxDBLookupTreeView : public TKxDBLookupControl {
  VCL_DECLARE_CLASS(TKxDBLookupTreeView, TKxDBLookupControl)
 public:
  explicit TKxDBLookupTreeView(TComponent* AOwner);
  ~TKxDBLookupTreeView() override;
  TKxDBLookupTreeViewTree* Tree() const { return FTree; }
  bool Selecting() const { return FSelecting; }
  TBorderStyle GetBorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle V);
  String GetMasterField() const { return FTree->GetMasterField(); }
  void SetMasterField(const String& V) { FTree->SetMasterField(V); }
  String GetDetailField() const { return FTree->GetDetailField(); }
  void SetDetailField(const String& V) { FTree->SetDetailField(V); }
  String GetIconField() const { return FTree->GetIconField(); }
  void SetIconField(const String& V) { FTree->SetIconField(V); }
  String GetStartMasterValue() const { return FTree->GetStartMasterValue(); }
  void SetStartMasterValue(const String& V) { FTree->SetStartMasterValue(V); }
  // Settings of the inner tree.
  bool GetShowButtons() const { return FTree->GetShowButtons(); }
  void SetShowButtons(bool V) { FTree->SetShowButtons(V); }
  bool GetShowLines() const { return FTree->GetShowLines(); }
  void SetShowLines(bool V) { FTree->SetShowLines(V); }
  bool GetShowRoot() const { return FTree->GetShowRoot(); }
  void SetShowRoot(bool V) { FTree->SetShowRoot(V); }
  bool GetRightClickSelect() const { return FTree->GetRightClickSelect(); }
  void SetRightClickSelect(bool V) { FTree->SetRightClickSelect(V); }
  bool GetHideSelection() const { return FTree->GetHideSelection(); }
  void SetHideSelection(bool V) { FTree->SetHideSelection(V); }
  Integer GetIndent() const { return FTree->GetIndent(); }
  void SetIndent(Integer V) { FTree->SetIndent(V); }
  bool GetAutoExpand() const { return FTree->GetAutoExpand(); }
  void SetAutoExpand(bool V) { FTree->SetAutoExpand(V); }
  Integer GetChangeDelay() const { return FTree->GetChangeDelay(); }
  void SetChangeDelay(Integer V) { FTree->SetChangeDelay(V); }
  bool GetHotTrack() const { return FTree->GetHotTrack(); }
  void SetHotTrack(bool V) { FTree->SetHotTrack(V); }
  bool GetRowSelect() const { return FTree->GetRowSelect(); }
  void SetRowSelect(bool V) { FTree->SetRowSelect(V); }
  bool GetToolTips() const { return FTree->GetToolTips(); }
  void SetToolTips(bool V) { FTree->SetToolTips(V); }
  // Event handlers are stored in the tree as well. A getter hands out a copy of the handler, and
  // setting one replaces the last, as there is a single slot.
  TTVCustomDrawEvent GetOnCustomDraw() const { return FTree->OnCustomDraw; }
  void SetOnCustomDraw(const TTVCustomDrawEvent& V) { FTree->OnCustomDraw = V; }
  TTVCustomDrawItemEvent GetOnCustomDrawItem() const { return FTree->OnCustomDrawItem; }
  void SetOnCustomDrawItem(const TTVCustomDrawItemEvent& V) { FTree->OnCustomDrawItem = V; }
  TTVExpandedEvent GetOnGetImageIndex() const { return FTree->OnGetImageIndex; }
  void SetOnGetImageIndex(const TTVExpandedEvent& V) { FTree->OnGetImageIndex = V; }

  void ListLinkActiveChanged() override;
  void KeyValueChanged() override;
  // The tree chose Node's record: its key becomes the control's.
  void TreeChose();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void FocusSet(HWND PreviousWindow) override;
  TKxDBLookupTreeViewTree* FTree = nullptr;
  TBorderStyle FBorderStyle = bsSingle;
  bool FSelecting = false;
};

class TKxDBLookupTreeViewCombo;

// The tree of the combo's drop-down.
class TKxPopupTree : public TKxDBTreeView {
  VCL_DECLARE_CLASS(TKxPopupTree, TKxDBTreeView)
 public:
  explicit TKxPopupTree(TComponent* AOwner);
  TKxDBLookupTreeViewCombo* Combo = nullptr;
  void WndProc(TMessage& M) override;

 protected:
  void FocusSet(HWND PreviousWindow) override;
};

// The window that drops down. It wraps the tree as a popup with a single value, so the choice can
// be read and set through GetValue and SetValue without walking nodes.
class TKxTreePopupDataList : public TKxPopupWindow {
  VCL_DECLARE_CLASS(TKxTreePopupDataList, TKxPopupWindow)
 public:
  explicit TKxTreePopupDataList(TComponent* AOwner);
  Variant GetValue() override;
  void SetValue(const Variant& Value) override;
  // Goes through the virtual GetValue, so the text is the value itself made into a string; a null
  // variant gives an empty text.
  String GetPopupText() override { return VarToStr(GetValue()); }
  TKxPopupTree* Tree() const { return FTree; }

 private:
  TKxPopupTree* FTree = nullptr;
};

// The lookup as a closed box with a drop-down tree. Unlike TKxDBLookupTreeView, it keeps the
// tree's settings in members of its own, which can thus be set while no list is open. The inline
// setters only store: none of them repaints, moves or refreshes a list that is already showing.
class TKxDBLookupTreeViewCombo : public TKxDBLookupControl {
  VCL_DECLARE_CLASS(TKxDBLookupTreeViewCombo, TKxDBLookupControl)
 public:
  explicit TKxDBLookupTreeViewCombo(TComponent* AOwner);
  ~TKxDBLookupTreeViewCombo() override;

  virtual void DropDown();
  virtual void CloseUp(bool Accept);
  virtual void PopupCloseUp(TObject* Sender, bool Accept);
  // Reads a flag, not the window, so FListVisible has to be kept in step on every way of opening
  // and closing.
  bool ListVisible() const { return FListVisible; }
  TKxTreePopupDataList* Popup() const { return FDataList; }
  String GetShownText() const { return FText; }

  String GetMasterField() const { return FMasterFieldName; }
  void SetMasterField(const String& V) { FMasterFieldName = V; }
  String GetDetailField() const { return FDetailFieldName; }
  void SetDetailField(const String& V) { FDetailFieldName = V; }
  String GetIconField() const { return FIconFieldName; }
  void SetIconField(const String& V) { FIconFieldName = V; }
  String GetStartMasterValue() const { return FStartMasterValue; }
  void SetStartMasterValue(const String& V) { FStartMasterValue = V; }
  TDropDownAlign GetDropDownAlign() const { return FDropDownAlign; }
  void SetDropDownAlign(TDropDownAlign V) { FDropDownAlign = V; }
  Integer GetDropDownWidth() const { return FDropDownWidth; }
  void SetDropDownWidth(Integer V) { FDropDownWidth = V; }
  Integer GetDropDownHeight() const { return FDropDownHeight; }
  void SetDropDownHeight(Integer V) { FDropDownHeight = V; }
  bool GetUseFilter() const { return FUseFilter; }
  void SetUseFilter(bool V) { FUseFilter = V; }
  bool GetFullExpand() const { return FFullExpand; }
  void SetFullExpand(bool V) { FFullExpand = V; }
  // Settings handed to the drop-down tree each time it opens.
  bool GetAutoExpand() const { return FAutoExpand; }
  void SetAutoExpand(bool V) { FAutoExpand = V; }
  Integer GetChangeDelay() const { return FChangeDelay; }
  void SetChangeDelay(Integer V) { FChangeDelay = V; }
  bool GetHotTrack() const { return FHotTrack; }
  void SetHotTrack(bool V) { FHotTrack = V; }
  bool GetRowSelect() const { return FRowSelect; }
  void SetRowSelect(bool V) { FRowSelect = V; }
  bool GetToolTips() const { return FToolTips; }
  void SetToolTips(bool V) { FToolTips = V; }
  TTVCustomDrawEvent OnCustomDraw;
  TTVCustomDrawItemEvent OnCustomDrawItem;
  TTVExpandedEvent OnGetImageIndex;

  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;
  void ListLinkActiveChanged() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(Char& Key) override;
  void WndProc(TMessage& M) override;

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  // Clicks in the drop-down tree being handled.
  Integer FPopupClicks = 0;

 protected:
  void KeyValueChanged() override;
  void FocusKilled(HWND NextWindow) override;
  void GetDlgCode(TDlgCodes& Code) override;
  void CreateParams(TCreateParams& Params) override;
  void FontChanged() override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void StopTracking();
  void TrackButton(Integer X, Integer Y);
  bool IsPopupPart(HWND Wnd);

  // Not a smart pointer; Popup returns it as it is, so callers must allow for null before the
  // window has been made.
  TKxTreePopupDataList* FDataList = nullptr;
  Integer FButtonWidth = 0;
  String FText;
  TAlignment FAlignment = taLeftJustify;
  bool FTracking = false;
  bool FListVisible = false;
  bool FPressed = false;
  String FMasterFieldName, FDetailFieldName, FIconFieldName, FStartMasterValue;
  TDropDownAlign FDropDownAlign = daLeft;
  Integer FDropDownWidth = 0;
  Integer FDropDownHeight = 100;
  bool FUseFilter = false;
  bool FFullExpand = false;
  bool FAutoExpand = false;
  Integer FChangeDelay = 0;
  bool FHotTrack = false;
  bool FRowSelect = false;
  // The only one of these drop-down settings that starts as true; a form file that leaves it out
  // gets true.
  bool FToolTips = true;
};

}  // namespace kx
