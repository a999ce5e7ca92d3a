/*
 * Lets the user pick a key of a list dataset from a tree, shown either in place or as a combo's
 * drop-down. One data link follows the edited field and another the list; both report to the
 * shared base control, which holds the key value and calls KeyValueChanged so that the derived
 * control can show it. A choice travels back through SelectKeyValue into the field and returns as
 * a record change. Tree nodes are identified by the master field's value while the data field
 * stores the key, so the code translates between the two with Lookup.
 */
#include "KxDBLookupTreeView.h"
#include "KxDBPublished.internal.h"

#include <algorithm>

#include "KxDBUtils.h"
#include "KxData.internal.h"
#include "SysUtils.h"
#include "Variants.h"
#include "db/DBConsts.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace kx {


// ---------------------------------------------------------------------------
// Links
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxLookupDataSourceLink, TDataLink, nullptr, (void)0)
VCL_CLASS_EX(TKxLookupListSourceLink, TDataLink, nullptr, (void)0)

void TKxLookupDataSourceLink::ActiveChanged() {
  // The back-pointer is null once the control's destructor has begun, so a late notification goes
  // nowhere.
  if (FDataControl) FDataControl->DataLinkActiveChanged();
}
void TKxLookupDataSourceLink::RecordChanged(TField* Field) {
  if (FDataControl) FDataControl->DataLinkRecordChanged(Field);
}
void TKxLookupDataSourceLink::FocusControl(TFieldRef Field) {
  // Clearing the caller's field reference marks the request as served. That happens only if the
  // field is this control's own and the control really took the focus.
  if (FDataControl && *Field && *Field == FDataControl->Field() && FDataControl->FocusDataField()) *Field = nullptr;
}
void TKxLookupListSourceLink::ActiveChanged() {
  if (FDataControl) FDataControl->ListLinkActiveChanged();
}
void TKxLookupListSourceLink::DataSetChanged() {
  if (FDataControl) FDataControl->ListLinkDataChanged();
}

// ---------------------------------------------------------------------------
// TKxDBLookupControl
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupControl, TKxExCustomControl, nullptr, (void)0)

TKxDBLookupControl::TKxDBLookupControl(TComponent* AOwner) : TKxExCustomControl(AOwner) {
  ControlStyle = TControlStyle{csOpaque, csCaptureMouse, csClickEvents, csDoubleClicks};
  FParentColor = false;
  FColor = clWindow;
  FTabStop = true;
  // Null stands for no key chosen; LocateKey refuses it without searching.
  FKeyValue = Null();
  FDataLink = std::make_unique<TKxLookupDataSourceLink>();
  FDataLink->FDataControl = this;
  FDataLink->SetVisualControl(true);
  FListLink = std::make_unique<TKxLookupListSourceLink>();
  FListLink->FDataControl = this;
  // This private source has no owner, so the destructor must delete it. It is handed to
  // ApplyLookupMode and is kept out of GetListSource and Notification.
  FLookupSource = new TDataSource(nullptr);
  FLocate.reset(CreateLocate(nullptr));
}

TKxDBLookupControl::~TKxDBLookupControl() {
  // The back-pointers go first, because destroying the links can raise notifications that would
  // reach a half-destroyed control. The links go before the private source, as the list link may
  // still be attached to it.
  FDataLink->FDataControl = nullptr;
  FListLink->FDataControl = nullptr;
  FListLink.reset();
  FDataLink.reset();
  delete FLookupSource;
}

void TKxDBLookupControl::SetKeyValue(const Variant& V) {
  // An equal value ends here, which stops the echo when a field reports back a key that the
  // control already shows.
  if (SameNodeValue(V, FKeyValue)) return;
  FKeyValue = V;
  KeyValueChanged();
}

bool TKxDBLookupControl::CanModify() {
  if (!FListActive || GetReadOnly()) return false;
  // Once a data source is set, the control needs a master field that accepts changes. Without a
  // data source it stands alone, and its key may be changed freely as long as the list is active
  // and ReadOnly is off.
  if (FDataLink->DataSource()) return FMasterField && FMasterField->CanModify();
  return true;
}

bool TKxDBLookupControl::LocateKey() {
  // A successful search moves the cursor of the list dataset, so callers can read the found
  // record's fields directly. A null key, an unset key field and an exception in the search all
  // count as not found.
  if (VarIsNull(FKeyValue) || VarIsEmpty(FKeyValue) || !FKeyField) return false;
  try {
    return ListDataSet()->Locate(FKeyField->FieldName(), FKeyValue, TLocateOptions());
  } catch (Exception&) {
    return false;
  }
}

void TKxDBLookupControl::SelectKeyValue(const Variant& V) {
  // An unbound control takes the key directly. A bound one writes only the field, and the new key
  // arrives through DataLinkRecordChanged, so the control shows what the field accepted; if Edit
  // refuses, the key stays.
  if (!FMasterField) {
    SetKeyValue(V);
  } else if (FDataLink->Edit()) {
    FMasterField->SetValue(V);
  }
  Invalidate();
  Click();
}

void TKxDBLookupControl::CheckNotCircular() {
  TDataSet* Data = FDataLink->DataSet();
  TDataSet* List = ListDataSet();
  // Either direction would make a loop: the edited dataset depending on the list source or being
  // the list itself, or the list depending on the edited data source. Moving one cursor would then
  // move the other while a key is being located.
  if ((Data && FListLink->DataSource() && (Data->IsLinkedTo(FListLink->DataSource()) || Data == List)) ||
      (List && FDataLink->DataSource() && List->IsLinkedTo(FDataLink->DataSource())))
    _DBError(SCircularDataLink);
}

void TKxDBLookupControl::CheckNotLookup() { CheckListSideChangeable(FLookupMode, FDataLink.get()); }

void TKxDBLookupControl::DataLinkActiveChanged() {
  // Both pointers are dropped first, since the old fields may be gone and FieldByName or the
  // circularity check can raise before new ones are set.
  FDataField = nullptr;
  FMasterField = nullptr;
  if (FDataLink->Active() && !FDataFieldName.empty()) {
    CheckNotCircular();
    FDataField = FDataLink->DataSet()->FieldByName(FDataFieldName);
    FMasterField = FDataField;
  }
  // This runs with a null data field too, so that closing the link or clearing the field name also
  // updates the list side. FDataField remains the field that was named, while the key is read from
  // and written to FMasterField.
  ApplyLookupMode(FDataField, FLookupMode, FMasterField, FLookupSource, FListLink.get(), FKeyFieldName);
  DataLinkRecordChanged(nullptr);
}

void TKxDBLookupControl::DataLinkRecordChanged(TField* AField) {
  // A null field means that the whole record may have changed. A change to another field of the
  // record cannot alter the key and is skipped.
  if (AField && AField != FMasterField) return;
  SetKeyValue(FMasterField ? FMasterField->Value() : Null());
}

void TKxDBLookupControl::ListLinkActiveChanged() {
  // The list counts as inactive until the last line of this method. If a field is missing or the
  // circularity check raises, the control is left inactive instead of holding half of its fields.
  FListActive = false;
  FKeyField = nullptr;
  FListField = nullptr;
  FListFields.clear();
  // The locate object follows the list even when the link is closing, so it does not keep the
  // former dataset.
  FLocate->SetDataSet(ListDataSet());
  if (!FListLink->Active() || FKeyFieldName.empty()) return;
  CheckNotCircular();
  TDataSet* DS = ListDataSet();
  FKeyField = DS->FieldByName(FKeyFieldName);
  try {
    DS->GetFieldList(FListFields, FListFieldName);
  } catch (Exception&) {
    FListFields.clear();
    // The error is raised again with the control's name and the complete field list, which tells
    // the developer which component to correct.
    DatabaseErrorFmt(SFieldNotFound, {GetName(), FListFieldName});
  }
  if (FLookupMode) {
    TField* Result = DS->FieldByName(FDataField->LookupResultField());
    // In lookup mode the lookup field's result field is the one displayed, and ListFieldIndex has
    // no effect. With City listed and Name as the result field, the list becomes Name, City and
    // Name is shown.
    if (std::find(FListFields.begin(), FListFields.end(), Result) == FListFields.end())
      FListFields.insert(FListFields.begin(), Result);
    FListField = Result;
  } else {
    if (FListFields.empty()) FListFields.push_back(FKeyField);
    // An index outside the list falls back to the first field: index 3 with two fields gives 0. An
    // empty list was filled with the key field just before, so element 0 exists.
    Integer I = FListFieldIndex >= 0 && FListFieldIndex < static_cast<Integer>(FListFields.size()) ? FListFieldIndex : 0;
    FListField = FListFields[I];
  }
  FListActive = true;
}

void TKxDBLookupControl::ProcessSearchKey(Char Key) {
  // Incremental search works on stored string fields only; calculated, lookup and non-text fields
  // ignore typing.
  if (!FListField || FListField->FieldKind() != fkData || FListField->DataType() != ftString) return;
  // Backspace and Escape drop the whole search text, not just its last character, along with the
  // bytes of an unfinished character.
  if (Key == '\b' || Key == 27) {
    FSearchText.clear();
    FTypedBytes.clear();
    return;
  }
  // The cast keeps bytes from 128 upwards from comparing as negative where Char is signed, which
  // would reject them as control characters.
  if (static_cast<unsigned char>(Key) < 32 || !CanModify()) return;
  Cardinal Now = GetTickCount();
  // A pause of more than two seconds starts a new search. After B at tick 1000, an e at 2500
  // searches for Be, but an e at 5000 searches for e alone. Unsigned subtraction stays correct
  // when the tick count wraps.
  if (Now - FSearchTickCount > 2000) FSearchText.clear();
  FSearchTickCount = Now;
  // A character is searched for once all its bytes are in.
  String Typed;
  if (!TakeTypedChar(FTypedBytes, Key, Typed)) return;
  // The search text stops growing at 32 characters; further ones are ignored until it is cleared.
  if (detail::CharCount(FSearchText) >= 32) return;
  String S = FSearchText + Typed;
  bool Found = false;
  try {
    // Through the locate object, so that an application's locate factory
    // decides how the list is searched.
    if (FLocate->DataSet() != ListDataSet()) FLocate->SetDataSet(ListDataSet());
    Found = FLocate->Locate(FListField->FieldName(), S, false, false);
  } catch (Exception&) {
  }
  if (Found) {
    // The search has moved the list to the match, so the key field now holds the key to take. The
    // text is extended only on a match: a mistyped character is dropped and the next one is tried
    // after the old text.
    SelectKeyValue(FKeyField->Value());
    FSearchText = S;
  }
}

bool TKxDBLookupControl::FocusDataField() {
  // The result tells the data link whether the focus request was met, so a hidden or disabled
  // control must report false.
  if (!CanFocus()) return false;
  SetFocus();
  return true;
}

void TKxDBLookupControl::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // Notifications can also arrive while the base classes are being torn down, when the links are
  // already gone, hence the null tests. The private source is left out because it is no user
  // setting and SetListSource first checks for lookup mode.
  if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
  if (FListLink && AComponent == FListLink->DataSource() && AComponent != FLookupSource) SetListSource(nullptr);
}

void TKxDBLookupControl::FocusSet(HWND PreviousWindow) {
  FFocused = true;
  Invalidate();
  TKxExCustomControl::FocusSet(PreviousWindow);
}

void TKxDBLookupControl::FocusKilled(HWND NextWindow) {
  FFocused = false;
  Invalidate();
  TKxExCustomControl::FocusKilled(NextWindow);
}

void TKxDBLookupControl::GetDlgCode(TDlgCodes& Code) { Code = TDlgCodes{dgcArrows, dgcChars}; }

void TKxDBLookupControl::SetDataSource(TDataSource* V) {
  FDataLink->SetDataSource(V);
  // Asks to be told when the source is freed, even if it belongs to another form; Notification
  // then detaches it.
  if (V) V->FreeNotification(this);
}

void TKxDBLookupControl::SetDataField(const String& V) {
  if (V == FDataFieldName) return;
  FDataFieldName = V;
  // Resolving the name again takes the same path as opening the dataset, so the fields, the lookup
  // mode and the key stay in step.
  DataLinkActiveChanged();
}

// In lookup mode the linked source comes from the data field, so none is reported as a user
// setting. GetKeyField does the same for the key's name.
TDataSource* TKxDBLookupControl::GetListSource() const { return FLookupMode ? nullptr : FListLink->DataSource(); }

void TKxDBLookupControl::SetListSource(TDataSource* V) {
  CheckNotLookup();
  SetListLinkSource(FListLink.get(), V);
  if (V) V->FreeNotification(this);
}

String TKxDBLookupControl::GetKeyField() const { return FLookupMode ? String() : FKeyFieldName; }

void TKxDBLookupControl::SetKeyField(const String& V) {
  CheckNotLookup();
  ChangeListSetting(FKeyFieldName, V, [this] { ListLinkActiveChanged(); });
}

void TKxDBLookupControl::SetListField(const String& V) {
  ChangeListSetting(FListFieldName, V, [this] { ListLinkActiveChanged(); });
}

void TKxDBLookupControl::SetListFieldIndex(Integer V) {
  if (V == FListFieldIndex) return;
  FListFieldIndex = V;
  ListLinkActiveChanged();
}

namespace {
// Published by both lookup trees besides their own settings.
template <class C>
void PublishLookupTreeBase(TClassRec* Rec) {
  // The defaults for ParentColor and TabStop repeat what the base constructor sets. Streaming
  // omits a property that equals its default, so a change in one place needs the same change in
  // the other.
  Published<C>(Rec)
      .Prop("ListFieldIndex", &C::GetListFieldIndex, &C::SetListFieldIndex).Default(0)
      .Prop("ReadOnly", &C::GetReadOnly, &C::SetReadOnly).Default(false)
      .Prop("ParentColor", &C::GetParentColor, &C::SetParentColor).Default(false)
      .Prop("TabStop", &C::GetTabStop, &C::SetTabStop).Default(true);
}
}  // namespace

// ---------------------------------------------------------------------------
// TKxDBLookupTreeView
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupTreeViewTree, TKxDBTreeView, nullptr, (void)0)

TKxDBLookupTreeViewTree::TKxDBLookupTreeViewTree(TComponent* AOwner) : TKxDBTreeView(AOwner) {
  // The cast works because the control creates the tree in its own constructor body, when its
  // dynamic type is already established. Another kind of owner gives null, and the methods below
  // then act like the plain tree.
  FLookup = dynamic_cast<TKxDBLookupTreeView*>(AOwner);
  SetAlign(alClient);
  SetReadOnly(true);
  SetBorderStyle(bsNone);
  SetHideSelection(false);
  // The surrounding control is the tab stop and passes the focus on; a second stop here would make
  // Tab halt twice.
  SetTabStop(false);
}

void TKxDBLookupTreeViewTree::Change2(TTreeNode* Node) {
  TKxDBTreeView::Change2(Node);
  // A selection made by the control itself, to show its key, must not count as a user's choice.
  // The base runs first because TreeChose reads the record that belongs to the new node.
  if (FLookup && !FLookup->Selecting()) FLookup->TreeChose();
}

template <class F>
void TKxDBLookupTreeViewTree::Showing(F Show) {
  // The flag marks a selection that is made only for display, and InternalDataChanged does not
  // show the key again while it is set. The guard clears it even if Show raises; it sets false
  // instead of the former value, so calls must not be nested.
  FScrolling = true;
  struct TClear {
    bool& B;
    ~TClear() { B = false; }
  } Clear{FScrolling};
  Show();
}

// The selection shows the control's key, not the record the lookup table
// happens to stand on; showing it moves no cursor.
void TKxDBLookupTreeViewTree::InternalDataChanged() {
  // What the tree itself skips needs no showing again.
  const bool Shown = FLookup && HandleAllocated() && !UpdateLocked() && !FScrolling && ValidDataSet();
  // Taken before the base runs, since following the dataset's cursor may change the selection.
  TTreeNode* Before = GetSelected();
  TKxDBTreeView::InternalDataChanged();
  if (!Shown) return;
  // While a lookup record is edited, finding the key would post it: the
  // selection goes back to where it was.
  if (FDataLink->DataSet()->State() == dsBrowse) Showing([this] { FLookup->KeyValueChanged(); });
  else Showing([&] { SetSelected(Before); });
}

// The tree updates the selected node from the edited record: it gets the
// node of that record for the time, then the key's node is selected again.
void TKxDBLookupTreeViewTree::InternalRecordChanged(TField* Field) {
  // Only an edit of an existing record needs the detour below; in other states the base's own
  // handling is enough.
  if (!FLookup || !ValidDataSet() || FDataLink->DataSet()->State() != dsEdit) {
    TKxDBTreeView::InternalRecordChanged(Field);
    return;
  }
  TField* Master = FDataLink->DataSet()->FindField(GetMasterField());
  if (!Master) return;
  Variant Edited = Master->Value();
  try {
    // The tree still knows the record by its master value from before the edit. If the user
    // changes 7 to 9, the node is found under 7. A null or unavailable old value leaves the
    // current one in use.
    if (!VarIsNull(Master->OldValue())) Edited = Master->OldValue();
  } catch (Exception&) {
  }
  auto* Shown = DBSelected();
  // The value is kept instead of the node pointer, so the node is looked up afresh after the base
  // has updated the tree.
  const Variant ShownValue = Shown ? Shown->MasterValue : Null();
  Showing([&] { SetSelected(FindNode(Edited)); });
  TKxDBTreeView::InternalRecordChanged(Field);
  Showing([&] { SetSelected(VarIsNull(ShownValue) ? nullptr : FindNode(ShownValue)); });
}

void TKxDBLookupTreeViewTree::WndProc(TMessage& M) {
  TKxDBTreeView::WndProc(M);
  // Checked after the base has handled the message, because asking for Handle would create the
  // owner's window if there were none.
  if (!FLookup || !FLookup->HandleAllocated()) return;
  switch (M.Msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      // The owner's key and mouse events fire for what happens in the tree.
      PostMessage(FLookup->Handle(), M.Msg, M.WParam, M.LParam);
      break;
    default: break;
  }
}

// HideSelection defaults to false here because the inner tree's constructor sets it so; the two
// have to agree for streaming.
VCL_CLASS_EX(TKxDBLookupTreeView, TKxDBLookupControl, &DefaultFactory<TKxDBLookupTreeView>, {
  Published<TKxDBLookupTreeView>(Rec)
      .Prop("DataField", &TKxDBLookupTreeView::GetDataField, &TKxDBLookupTreeView::SetDataField)
      .Prop("DataSource", &TKxDBLookupTreeView::GetDataSource, &TKxDBLookupTreeView::SetDataSource)
      .Prop("ListSource", &TKxDBLookupTreeView::GetListSource, &TKxDBLookupTreeView::SetListSource)
      .Prop("KeyField", &TKxDBLookupTreeView::GetKeyField, &TKxDBLookupTreeView::SetKeyField)
      .Prop("ListField", &TKxDBLookupTreeView::GetListField, &TKxDBLookupTreeView::SetListField)
      .Prop("MasterField", &TKxDBLookupTreeView::GetMasterField, &TKxDBLookupTreeView::SetMasterField)
      .Prop("DetailField", &TKxDBLookupTreeView::GetDetailField, &TKxDBLookupTreeView::SetDetailField)
      .Prop("IconField", &TKxDBLookupTreeView::GetIconField, &TKxDBLookupTreeView::SetIconField)
      .Prop("StartMasterValue", &TKxDBLookupTreeView::GetStartMasterValue, &TKxDBLookupTreeView::SetStartMasterValue);
  using T = TKxDBLookupTreeView;
  PublishLookupTreeBase<T>(Rec);
  Published<T>(Rec)
      .Prop("BorderStyle", &T::GetBorderStyle, &T::SetBorderStyle).Default(bsSingle)
      .Prop("ShowButtons", &T::GetShowButtons, &T::SetShowButtons).Default(true)
      .Prop("ShowLines", &T::GetShowLines, &T::SetShowLines).Default(true)
      .Prop("ShowRoot", &T::GetShowRoot, &T::SetShowRoot).Default(true)
      .Prop("RightClickSelect", &T::GetRightClickSelect, &T::SetRightClickSelect).Default(false)
      .Prop("HideSelection", &T::GetHideSelection, &T::SetHideSelection).Default(false)
      .Prop("Indent", &T::GetIndent, &T::SetIndent).Default(19)
      .Prop("AutoExpand", &T::GetAutoExpand, &T::SetAutoExpand).Default(false)
      .Prop("ChangeDelay", &T::GetChangeDelay, &T::SetChangeDelay).Default(0)
      .Prop("HotTrack", &T::GetHotTrack, &T::SetHotTrack).Default(false)
      .Prop("RowSelect", &T::GetRowSelect, &T::SetRowSelect).Default(false)
      .Prop("ToolTips", &T::GetToolTips, &T::SetToolTips).Default(true)
      .Prop("OnCustomDraw", &T::GetOnCustomDraw, &T::SetOnCustomDraw).Type(dbctl::NamedEvent<TTVCustomDrawEvent>("TTVCustomDrawEvent"))
      .Prop("OnCustomDrawItem", &T::GetOnCustomDrawItem, &T::SetOnCustomDrawItem).Type(dbctl::NamedEvent<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent"))
      .Prop("OnGetImageIndex", &T::GetOnGetImageIndex, &T::SetOnGetImageIndex).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"));
  Published<TKxDBLookupTreeView> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBLookupTreeView::TKxDBLookupTreeView(TComponent* AOwner) : TKxDBLookupControl(AOwner) {
  // A choice in the tree fires OnClick; the mouse messages the tree hands on
  // must not fire it a second time.
  ControlStyle.Exclude(csClickEvents);
  FTree = new TKxDBLookupTreeViewTree(this);
  FTree->SetParent(this);
  // The control starts at the tree's own initial size, which the client alignment then keeps
  // filled.
  SetBounds(Left(), Top(), FTree->Width(), FTree->Height());
}

TKxDBLookupTreeView::~TKxDBLookupTreeView() {
  // The tree may read the private lookup source, which the base frees: the
  // tree goes first, while this control is still whole.
  FTree->FLookup = nullptr;
  // Deleting the tree also removes it from its owner's component list, so the inherited destructor
  // does not free it a second time.
  delete FTree;
  FTree = nullptr;
}

void TKxDBLookupTreeView::CreateParams(TCreateParams& P) {
  TKxDBLookupControl::CreateParams(P);
  // The edge is drawn by the outer window. The tree inside has no border, so only one shows.
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TKxDBLookupTreeView::SetBorderStyle(TBorderStyle V) {
  if (V == FBorderStyle) return;
  FBorderStyle = V;
  // The border is part of the window's creation style, so the window has to be made anew.
  RecreateWnd();
}

void TKxDBLookupTreeView::FocusSet(HWND PreviousWindow) {
  TKxDBLookupControl::FocusSet(PreviousWindow);
  // The tree handles the keys, so the focus moves on to it as soon as the outer control receives
  // it.
  if (FTree && FTree->CanFocus()) FTree->SetFocus();
}

void TKxDBLookupTreeView::ListLinkActiveChanged() {
  TKxDBLookupControl::ListLinkActiveChanged();
  if (!FTree) return;
  // The tree shows the lookup dataset actually linked, the lookup field's own
  // in lookup mode.
  if (FListField) FTree->SetItemField(FListField->FieldName());
  // An inactive list detaches the tree. The item field is set beforehand, so the tree has the
  // right caption field when the data arrives, and the key's node is selected last because
  // attaching can rebuild the nodes.
  FTree->SetDataSource(FListActive ? ActualListSource() : nullptr);
  KeyValueChanged();
}

void TKxDBLookupTreeView::KeyValueChanged() {
  if (!FListActive || !FTree) return;
  // While the flag is set, Change2 does not call TreeChose. Without it, showing a key would choose
  // it again and come back here.
  FSelecting = true;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FSelecting};
  Variant Master = Null();
  if (!VarIsNull(FKeyValue) && !FTree->GetMasterField().empty()) {
    try {
      // Translates the key into the master value that identifies a node, without moving the list's
      // cursor. If key DE belongs to the record with master value 12, node 12 is selected. A key
      // without a record leaves null, which clears the selection.
      Master = ListDataSet()->Lookup(FKeyField->FieldName(), FKeyValue, FTree->GetMasterField());
    } catch (Exception&) {
    }
  }
  if (VarIsNull(Master)) FTree->SetSelected(nullptr);
  else FTree->SelectNode(Master);
}

void TKxDBLookupTreeView::TreeChose() {
  if (!FKeyField) return;
  // Only a node whose record was found chooses: a node whose record is gone
  // or has another master value now would take the key of wherever the
  // lookup table stands.
  auto* Node = FTree->DBSelected();
  // An unknown or empty master field name gives null here, and then nothing is chosen.
  TField* Master = ListDataSet()->FindField(FTree->GetMasterField());
  const bool Found = Node && Master && SameNodeValue(Master->Value(), Node->MasterValue);
  // A field that cannot take the choice keeps its value, and the tree goes
  // back to the value's node.
  if (Found && CanModify()) SelectKeyValue(FKeyField->Value());
  // Runs after an accepted choice as well as a refused one, so the selection ends on the node of
  // the key actually held.
  KeyValueChanged();
}

// ---------------------------------------------------------------------------
// The combo's drop-down tree
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPopupTree, TKxDBTreeView, nullptr, (void)0)

TKxPopupTree::TKxPopupTree(TComponent* AOwner) : TKxDBTreeView(AOwner) {
  SetAlign(alClient);
  SetReadOnly(true);
  SetBorderStyle(bsNone);
  SetHideSelection(false);
  SetTabStop(false);
}

void TKxPopupTree::WndProc(TMessage& M) {
  if (M.Msg == WM_MOUSEACTIVATE) {
    // A click in the drop-down must not activate its window, or the form would lose its activation
    // and the list could close under the mouse.
    M.Result = MA_NOACTIVATE;
    return;
  }
  bool Press = M.Msg == WM_LBUTTONDOWN || M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDOWN;
  if (Press && Combo) {
    // The tree takes the focus for a click and hands it straight back; the
    // form losing its activation meanwhile is no reason to close.
    ++Combo->FPopupClicks;
    // A counter, not a flag, so nested presses balance, and the guard lowers it even if the
    // handler raises. The combo ignores CM_CANCELMODE while it is above zero.
    struct TDone {
      Integer& N;
      ~TDone() { --N; }
    } Done{Combo->FPopupClicks};
    TKxDBTreeView::WndProc(M);
  } else {
    TKxDBTreeView::WndProc(M);
  }
  // The double click is handled by the tree first, so the node under the mouse is selected when
  // CloseUp reads the choice.
  if (M.Msg == WM_LBUTTONDBLCLK && Combo) Combo->CloseUp(true);
}

void TKxPopupTree::FocusSet(HWND PreviousWindow) {
  TKxDBTreeView::FocusSet(PreviousWindow);
  // The combo keeps the focus while the list is open and forwards keys to the tree from KeyDown.
  if (Combo && Combo->CanFocus()) Combo->SetFocus();
}

VCL_CLASS_EX(TKxTreePopupDataList, TKxPopupWindow, nullptr, (void)0)

TKxTreePopupDataList::TKxTreePopupDataList(TComponent* AOwner) : TKxPopupWindow(AOwner) {
  FTree = new TKxPopupTree(this);
  FTree->Combo = dynamic_cast<TKxDBLookupTreeViewCombo*>(AOwner);
  FTree->SetParent(this);
}

Variant TKxTreePopupDataList::GetValue() {
  auto* Node = FTree->DBSelected();
  auto* Combo = FTree->Combo;
  // Turns the selected node's master value back into the key, the reverse of what DropDown does:
  // node 12 gives DE. A missing node, combo or dataset gives null, which CloseUp treats as no
  // choice.
  if (!Node || !Combo || !FTree->GetDataSource() || !FTree->GetDataSource()->DataSet()) return Null();
  return FTree->GetDataSource()->DataSet()->Lookup(FTree->GetMasterField(), Node->MasterValue,
                                                   Combo->ListKeyFieldName());
}

// This takes a master value while GetValue returns a key, so the two are not a matching pair.
// Callers translate the key first.
void TKxTreePopupDataList::SetValue(const Variant& Value) { FTree->SelectNode(Value); }

// ---------------------------------------------------------------------------
// TKxDBLookupTreeViewCombo
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBLookupTreeViewCombo, TKxDBLookupControl, &DefaultFactory<TKxDBLookupTreeViewCombo>, {
  Published<TKxDBLookupTreeViewCombo>(Rec)
      .Prop("DataField", &TKxDBLookupTreeViewCombo::GetDataField, &TKxDBLookupTreeViewCombo::SetDataField)
      .Prop("DataSource", &TKxDBLookupTreeViewCombo::GetDataSource, &TKxDBLookupTreeViewCombo::SetDataSource)
      .Prop("ListSource", &TKxDBLookupTreeViewCombo::GetListSource, &TKxDBLookupTreeViewCombo::SetListSource)
      .Prop("KeyField", &TKxDBLookupTreeViewCombo::GetKeyField, &TKxDBLookupTreeViewCombo::SetKeyField)
      .Prop("ListField", &TKxDBLookupTreeViewCombo::GetListField, &TKxDBLookupTreeViewCombo::SetListField)
      .Prop("MasterField", &TKxDBLookupTreeViewCombo::GetMasterField, &TKxDBLookupTreeViewCombo::SetMasterField)
      .Prop("DetailField", &TKxDBLookupTreeViewCombo::GetDetailField, &TKxDBLookupTreeViewCombo::SetDetailField)
      .Prop("IconField", &TKxDBLookupTreeViewCombo::GetIconField, &TKxDBLookupTreeViewCombo::SetIconField)
      .Prop("StartMasterValue", &TKxDBLookupTreeViewCombo::GetStartMasterValue,
            &TKxDBLookupTreeViewCombo::SetStartMasterValue)
      .Prop("DropDownAlign", &TKxDBLookupTreeViewCombo::GetDropDownAlign, &TKxDBLookupTreeViewCombo::SetDropDownAlign)
      .Default(daLeft)
      .Prop("DropDownWidth", &TKxDBLookupTreeViewCombo::GetDropDownWidth, &TKxDBLookupTreeViewCombo::SetDropDownWidth)
      .Default(0)
      .Prop("DropDownHeight", &TKxDBLookupTreeViewCombo::GetDropDownHeight,
            &TKxDBLookupTreeViewCombo::SetDropDownHeight)
      .Default(100)
      .Prop("UseFilter", &TKxDBLookupTreeViewCombo::GetUseFilter, &TKxDBLookupTreeViewCombo::SetUseFilter)
      .Default(false)
      .Prop("FullExpand", &TKxDBLookupTreeViewCombo::GetFullExpand, &TKxDBLookupTreeViewCombo::SetFullExpand)
      .Default(false);
  using T = TKxDBLookupTreeViewCombo;
  PublishLookupTreeBase<T>(Rec);
  Published<T>(Rec)
      .Prop("AutoExpand", &T::GetAutoExpand, &T::SetAutoExpand).Default(false)
      .Prop("ChangeDelay", &T::GetChangeDelay, &T::SetChangeDelay).Default(0)
      .Prop("HotTrack", &T::GetHotTrack, &T::SetHotTrack).Default(false)
      .Prop("RowSelect", &T::GetRowSelect, &T::SetRowSelect).Default(false)
      .Prop("ToolTips", &T::GetToolTips, &T::SetToolTips).Default(true)
      .Prop("OnCustomDraw", &T::OnCustomDraw).Type(dbctl::NamedEvent<TTVCustomDrawEvent>("TTVCustomDrawEvent"))
      .Prop("OnCustomDrawItem", &T::OnCustomDrawItem).Type(dbctl::NamedEvent<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent"))
      .Prop("OnGetImageIndex", &T::OnGetImageIndex).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnDropDown", &T::OnDropDown)
      .Prop("OnCloseUp", &T::OnCloseUp);
  Published<TKxDBLookupTreeViewCombo> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxDBLookupTreeViewCombo::TKxDBLookupTreeViewCombo(TComponent* AOwner) : TKxDBLookupControl(AOwner) {
  // Double clicks are left out of the style, so a quick second press arrives as an ordinary one
  // and toggles the drop-down.
  ControlStyle = TControlStyle{csOpaque, csCaptureMouse, csClickEvents, csReplicatable};
  FButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
  FDataList = new TKxTreePopupDataList(this);
  FDataList->OnCloseUp = TKxPopupCloseUpEvent::Bind<&TKxDBLookupTreeViewCombo::PopupCloseUp>(this);
  // The height of 0 is a placeholder, since SetBounds works out its own.
  SetBounds(Left(), Top(), 145, 0);
}

TKxDBLookupTreeViewCombo::~TKxDBLookupTreeViewCombo() {
  // The drop-down is owned and outlives this destructor body, so its ways back into the combo are
  // cut here.
  FDataList->OnCloseUp = nullptr;
  // An open drop-down reads the private lookup source, which the base frees.
  FDataList->Tree()->Combo = nullptr;
  FDataList->Tree()->SetDataSource(nullptr);
}

void TKxDBLookupTreeViewCombo::CreateParams(TCreateParams& P) {
  TKxDBLookupControl::CreateParams(P);
  P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TKxDBLookupTreeViewCombo::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The requested height is ignored and one line of text decides. Measuring on a small bitmap
  // needs no window, and adjusting an empty rectangle yields the frame's thickness. A text height
  // of 13 with a frame of 4 gives 13 + 4 + 4 = 21.
  TBitmap B(1, 1);
  B.Canvas()->SetFont(GetFont());
  TCreateParams P{};
  CreateParams(P);
  TRect R(0, 0, 0, 0);
  AdjustWindowRectEx(R, P.Style, false, P.ExStyle);
  (void)AHeight;
  TKxDBLookupControl::SetBounds(ALeft, ATop, AWidth, B.Canvas()->TextHeight("W") + R.Height() + 4);
}

void TKxDBLookupTreeViewCombo::FontChanged() {
  TKxDBLookupControl::FontChanged();
  SetBounds(Left(), Top(), Width(), Height());  // the height follows the font
}

// Asking for all keys brings Enter and Escape to KeyPress, where they close the list, instead of
// to the form's default and cancel buttons.
void TKxDBLookupTreeViewCombo::GetDlgCode(TDlgCodes& Code) { Code = TDlgCodes{dgcAllKeys, dgcArrows, dgcChars}; }

void TKxDBLookupTreeViewCombo::ListLinkActiveChanged() {
  TKxDBLookupControl::ListLinkActiveChanged();
  KeyValueChanged();
}

void TKxDBLookupTreeViewCombo::KeyValueChanged() {
  // Unlike the tree control, the combo moves the list's cursor to the key, because the display
  // text is read from the current record. A key that is not found shows as empty text.
  if (FListActive && LocateKey()) {
    FText = FListField->DisplayText();
    FAlignment = FListField->Alignment();
  } else {
    FText.clear();
    FAlignment = taLeftJustify;
  }
  Invalidate();
}

void TKxDBLookupTreeViewCombo::DropDown() {
  if (FListVisible || !FListActive) return;
  // The event comes before the settings are copied, so a handler can still change them for this
  // opening.
  if (OnDropDown) OnDropDown(this);
  FDataList->SetColor(GetColor());
  FDataList->SetFont(GetFont());
  // A width below 1 means as wide as the combo.
  Integer W = FDropDownWidth >= 1 ? FDropDownWidth : Width();
  FDataList->SetBounds(0, 0, W, FDropDownHeight);
  TKxPopupTree* T = FDataList->Tree();
  // A drop-down chooses a record; it never edits, inserts or deletes records
  // of the lookup table.
  T->SetReadOnly(true);
  T->SetUseFilter(FUseFilter);
  T->SetAutoExpand(FAutoExpand);
  T->SetChangeDelay(FChangeDelay);
  T->SetHotTrack(FHotTrack);
  T->SetRowSelect(FRowSelect);
  T->SetToolTips(FToolTips);
  T->OnCustomDraw = OnCustomDraw;
  T->OnCustomDrawItem = OnCustomDrawItem;
  T->OnGetImageIndex = OnGetImageIndex;
  // The fields are changed while no data is attached, so the tree is not rebuilt from a mix of old
  // and new names. Attaching the source below then fills it with the complete settings.
  T->SetDataSource(nullptr);
  T->SetMasterField(FMasterFieldName);
  T->SetDetailField(FDetailFieldName);
  T->SetIconField(FIconFieldName);
  T->SetStartMasterValue(FStartMasterValue);
  if (FListField) T->SetItemField(FListField->FieldName());
  T->SetDataSource(ActualListSource());
  if (!VarIsNull(FKeyValue)) {
    Variant Master = Null();
    try {
      // The key becomes a master value for the tree. If the lookup fails, the list still opens,
      // just without positioning on the key.
      Master = ListDataSet()->Lookup(FKeyField->FieldName(), FKeyValue, FMasterFieldName);
    } catch (Exception&) {
    }
    if (!VarIsNull(Master)) FDataList->SetValue(Master);
  }
  // Set before Show, so focus and mouse messages that arrive during it already find the list open.
  FListVisible = true;
  FDataList->Show(DropDownOrigin(this, W, FDataList->Height(), FDropDownAlign));
  if (FFullExpand) T->FullExpand();
  Invalidate();
}

void TKxDBLookupTreeViewCombo::CloseUp(bool Accept) {
  if (!FListVisible) return;
  // Ends any running mouse capture, such as the combo's button tracking or a drag in the tree,
  // before the window under it disappears.
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  // Only a node chosen in the drop-down is taken: closing over an empty
  // table or without a selection leaves the key as it was.
  Variant V = FDataList->GetValue();
  // A node whose record is gone finds no key either.
  const bool Chosen = FDataList->Tree()->DBSelected() != nullptr && !VarIsNull(V);
  if (CanFocus()) SetFocus();
  FDataList->Hide();
  FListVisible = false;
  // The choice was read above because detaching the source empties the tree's access to it. A
  // closed drop-down has no need to follow the list.
  FDataList->Tree()->SetDataSource(nullptr);
  Invalidate();
  FSearchText.clear();
  // The key is set after the list is gone, so handlers of the field and of OnClick see a closed
  // combo. OnCloseUp follows and sees the new key.
  if (Accept && Chosen && CanModify()) SelectKeyValue(V);
  if (OnCloseUp) OnCloseUp(this);
  FPressed = false;
  Invalidate();
}

// The cancelling way out, used when the popup closes itself or the user clicks elsewhere: no
// choice is taken and OnCloseUp is not fired. The guard keeps the combo marked open until the
// method leaves, even by an exception.
void TKxDBLookupTreeViewCombo::PopupCloseUp(TObject*, bool) {
  if (!FListVisible) return;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FListVisible};
  if (GetCapture()) SendMessage(GetCapture(), WM_CANCELMODE, 0, 0);
  FDataList->Hide();
  FDataList->Tree()->SetDataSource(nullptr);
  try {
    // The form may be unable to take the focus at this moment; the list is closed already, so the
    // failure is ignored.
    if (CanFocus()) SetFocus();
  } catch (Exception&) {
  }
  Invalidate();
}

bool TKxDBLookupTreeViewCombo::IsPopupPart(HWND Wnd) {
  if (!Wnd) return false;
  if (Wnd == Handle()) return true;
  // The handle is asked for only if it exists, since reading it would otherwise create a window
  // just for the comparison.
  if (FDataList->HandleAllocated() && Wnd == FDataList->Handle()) return true;
  return FDataList->Tree()->HandleAllocated() && Wnd == FDataList->Tree()->Handle();
}

void TKxDBLookupTreeViewCombo::FocusKilled(HWND NextWindow) {
  // Focus going to the list or its tree is part of a click there and keeps it open. Any other
  // window closes it without taking the choice.
  if (FListVisible && !IsPopupPart(NextWindow)) CloseUp(false);
  TKxDBLookupControl::FocusKilled(NextWindow);
}

void TKxDBLookupTreeViewCombo::KeyDown(Word& Key, TShiftState Shift) {
  TKxDBLookupControl::KeyDown(Key, Shift);
  if (FListActive && (Key == VK_UP || Key == VK_DOWN)) {
    if (Shift.Contains(ssAlt)) {
      // Alt with an arrow toggles the list, and closing it this way accepts the selected node.
      // Zeroing the key stops it from also moving the selection in a tree that has just opened.
      if (FListVisible) CloseUp(true);
      else DropDown();
      Key = 0;
    } else if (!FListVisible && CanModify()) {
      TDataSet* DS = ListDataSet();
      if (DS->IsEmpty()) {
        Key = 0;  // nothing to step to: the key stays
        return;
      }
      // The closed combo steps in the list dataset's order, not the tree's. With keys 10, 20, 30
      // and 20 held, Down gives 30 and Up gives 10; a key that is not found starts at the first
      // record.
      if (!LocateKey()) DS->First();
      else if (Key == VK_UP) DS->Prior();
      else DS->Next();
      SelectKeyValue(FKeyField->Value());
      Key = 0;
    }
  }
  // Keys not used above go to the tree, plain arrows included, because the focus stays on the
  // combo while the list is open.
  if (Key != 0 && FListVisible) FDataList->Tree()->Perform(WM_KEYDOWN, Key, 0);
}

void TKxDBLookupTreeViewCombo::KeyPress(Char& Key) {
  TKxDBLookupControl::KeyPress(Key);
  if (!FListVisible) {
    // Typing searches the list only while it is closed. When open, Enter accepts, Escape cancels
    // and other characters go to the popup.
    ProcessSearchKey(Key);
    return;
  }
  if (Key == '\r' || Key == 27) {
    CloseUp(Key == '\r');
    Key = 0;
  } else {
    FDataList->KeyPress(Key);
  }
}

void TKxDBLookupTreeViewCombo::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (CanFocus() && !Focused()) SetFocus();
    // Another control may have refused to give up the focus, for instance because its input is
    // invalid; the list then stays closed.
    if (!Focused()) return;
    if (FListVisible) {
      CloseUp(false);
    } else if (FListActive) {
      // With the capture the combo keeps receiving moves while the button is held, even over the
      // drop-down, and MouseMove can hand the drag to the tree.
      SetMouseCapture(true);
      FTracking = true;
      TrackButton(X, Y);
      DropDown();
    }
  }
  TKxDBLookupControl::MouseDown(Button, Shift, X, Y);
}

void TKxDBLookupTreeViewCombo::TrackButton(Integer X, Integer Y) {
  TRect R(ClientWidth() - FButtonWidth, 0, ClientWidth(), ClientHeight());
  // The button looks pressed only while tracking with the mouse over it. In a client width of 141
  // with a button of 17, that is x from 124 to 140. Repainting happens only when the state
  // changes.
  bool Now = FTracking && PtInRect(R, TPoint(X, Y));
  if (Now == FPressed) return;
  FPressed = Now;
  Invalidate();
}

void TKxDBLookupTreeViewCombo::StopTracking() {
  if (!FTracking) return;
  // The point -1, -1 lies outside the button, which releases it. FTracking is cleared before the
  // capture is given up, so a cancel message caused by that finds nothing left to stop.
  TrackButton(-1, -1);
  FTracking = false;
  SetMouseCapture(false);
}

void TKxDBLookupTreeViewCombo::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (FTracking) {
    Invalidate();
    TrackButton(X, Y);
    if (FListVisible) {
      TKxPopupTree* T = FDataList->Tree();
      TPoint P = T->ScreenToClient(ClientToScreen(TPoint(X, Y)));
      if (PtInRect(T->GetClientRect(), P)) {
        StopTracking();
        // Dragging from the button into the list continues there as a press: the combo lets go of
        // the mouse and the tree gets a button-down at the same spot. The low word carries x and
        // the high word y, so 5, 20 becomes 0x00140005.
        SendMessage(T->Handle(), WM_LBUTTONDOWN, 0, LPARAM((P.X & 0xFFFF) | ((P.Y & 0xFFFF) << 16)));
        return;
      }
    }
  }
  TKxDBLookupControl::MouseMove(Shift, X, Y);
}

void TKxDBLookupTreeViewCombo::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  StopTracking();
  TKxDBLookupControl::MouseUp(Button, Shift, X, Y);
}

void TKxDBLookupTreeViewCombo::WndProc(TMessage& M) {
  switch (M.Msg) {
    case CM_CANCELMODE: {
      auto* Sender = reinterpret_cast<TControl*>(M.LParam);
      // The message names the control that was clicked. The combo itself, parts of the popup and a
      // press in progress in the tree do not close the list.
      if (Sender != this && !FDataList->Contains(Sender) && FPopupClicks == 0) PopupCloseUp(FDataList, false);
      return;
    }
    // Losing the capture from outside must also release the button; the message then goes on to
    // the base.
    case WM_CANCELMODE: StopTracking(); break;
    default: break;
  }
  TKxDBLookupControl::WndProc(M);
}

void TKxDBLookupTreeViewCombo::Paint() {
  TCanvas* C = Canvas();
  C->SetFont(GetFont());
  C->Brush()->SetColor(GetColor());
  // An open list shows its own selection, so the combo is highlighted only while closed.
  bool Highlight = FFocused && !FListVisible;
  if (Highlight) {
    C->Font()->SetColor(clHighlightText);
    C->Brush()->SetColor(clHighlight);
  } else if (!GetEnabled()) {
    C->Font()->SetColor(clGrayText);
  }
  const Integer CW = ClientWidth(), CH = ClientHeight();
  const Integer W = CW - FButtonWidth;
  C->FillRect(TRect(0, 0, W, CH));
  Integer TW = C->TextWidth(FText);
  // With 124 pixels for the text area and a text 40 wide, x is 81 for right, 42 for centred and 2
  // for left alignment. A text wider than the area is clipped by TextRect.
  Integer X = FAlignment == taRightJustify ? W - TW - 3 : FAlignment == taCenter ? (W - TW) / 2 : 2;
  TRect TextRect(1, 1, W - 1, CH - 1);
  C->TextRect(TextRect, X, 2, FText);
  if (Highlight) C->DrawFocusRect(TextRect);
  PaintLookupButton(C, TRect(W, 0, CW, CH), FPressed, FListActive && GetEnabled() && !GetReadOnly());
}

}  // namespace kx
