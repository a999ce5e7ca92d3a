/*
 * Shows a dataset as a tree: each record has a key, and its detail field names the key of its
 * parent record. Levels are loaded on expansion and, unless nodes persist, dropped on collapse, so
 * a node may be marked as having children while none are loaded. Selecting a node moves the
 * dataset, and the link's notifications move the selection or update the nodes. The update lock,
 * FScrolling and FUpdating keep these two directions from answering each other, and FRecordCount
 * tells whether records came or went since the tree was last brought up to date.
 */
#include "KxDBTreeView.h"
#include "KxDBPublished.internal.h"

#include <algorithm>
#include <exception>

#include "KxDBLookupConst.h"
#include "SysUtils.h"
#include "Variants.h"
#include "vcl/Dialogs.h"

namespace kx {

VCL_CLASS(EKxDBTreeViewError, ETreeViewError)

bool SameNodeValue(const Variant& A, const Variant& B) {
  // Null and Empty both mean no value: they equal each other and nothing else.
  bool NA = VarIsNull(A) || VarIsEmpty(A), NB = VarIsNull(B) || VarIsEmpty(B);
  if (NA || NB) return NA == NB;
  try {
    return A == B;
  } catch (Exception&) {
    // Values that cannot be converted for comparison, such as a word against a number, count as
    // different.
    return false;
  }
}

namespace {
const TFieldTypes KeyFieldTypes{ftString, ftSmallint, ftInteger, ftWord, ftBCD, ftAutoInc, ftWideString, ftFMTBcd};
const TFieldTypes IconFieldTypes{ftSmallint, ftInteger, ftWord, ftBCD, ftAutoInc, ftFMTBcd};
const TFieldTypes ItemFieldTypes{ftString, ftSmallint, ftInteger, ftWord, ftBCD, ftAutoInc, ftWideString, ftFMTBcd,
                                 ftBoolean, ftFloat, ftCurrency, ftDate, ftTime, ftDateTime, ftMemo};

// Holds the view's update lock for a scope.
class TTreeLock {
 public:
  // Locks nest. The last release passes false, so the tree is not rebuilt and only the record
  // count is taken again; changes made under the lock then do not look like someone else's to
  // InternalDataChanged.
  explicit TTreeLock(TKxCustomDBTreeView* View) : FView(View) { FView->UpdateLock(); }
  ~TTreeLock() { FView->UpdateUnLock(false); }
  TTreeLock(const TTreeLock&) = delete;
  TTreeLock& operator=(const TTreeLock&) = delete;

 private:
  TKxCustomDBTreeView* FView;
};

// Disables the dataset's controls and returns to the record it was on.
class TKeepPosition {
 public:
  explicit TKeepPosition(TDataSet* DS) : FDataSet(DS) {
    FDataSet->DisableControls();
    FBookmark = FDataSet->GetBookmark();
  }
  ~TKeepPosition() {
    // The bookmarked record may have been deleted meanwhile. Errors are swallowed because a
    // throwing destructor would end the program, and EnableControls must still balance the
    // constructor's call.
    try {
      if (!FBookmark.empty() && FDataSet->BookmarkValid(FBookmark)) FDataSet->GotoBookmark(FBookmark);
    } catch (Exception&) {
    }
    FDataSet->EnableControls();
  }
  TKeepPosition(const TKeepPosition&) = delete;
  TKeepPosition& operator=(const TKeepPosition&) = delete;

 private:
  TDataSet* FDataSet;
  TBookmark FBookmark;
};
}  // namespace

// ---------------------------------------------------------------------------
// Node and link
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDBTreeNode, TTreeNode, nullptr, (void)0)
VCL_CLASS_EX(TKxDBTreeViewDataLink, TDataLink, nullptr, (void)0)

void TKxDBTreeNode::MoveTo(TTreeNode* Destination, TNodeAttachMode Mode) {
  if (!Destination) return;
  if (Destination == Parent() && Destination->GetLastChild() == this && Mode == naAddChild) return;
  auto* View = static_cast<TKxCustomDBTreeView*>(GetTreeView());
  View->MoveTo(this, static_cast<TKxDBTreeNode*>(Destination), Mode);
  // Held true during the move so that a collapse on the way does not make Collapse throw the
  // children out.
  bool Persistent = View->FPersistentNode;
  View->FPersistentNode = true;
  if (Destination->HasChildren() && Destination->Count() == 0 && (Mode == naAddChild || Mode == naAddChildFirst)) {
    // The record shows up when the destination loads its children.
    View->FPersistentNode = Persistent;
    // The node frees itself here, so a caller must fetch its node again afterwards, as
    // InternalRecordChanged does.
    Delete();
    return;
  }
  TTreeNode::MoveTo(Destination, Mode);
  View->FPersistentNode = Persistent;
}

void TKxDBTreeViewDataLink::ActiveChanged() {
  if (FTreeView) FTreeView->LinkActive(Active());
}
void TKxDBTreeViewDataLink::RecordChanged(TField* Field) {
  if (FTreeView) FTreeView->InternalRecordChanged(Field);
}
void TKxDBTreeViewDataLink::DataSetChanged() {
  if (FTreeView) FTreeView->InternalDataChanged();
}
void TKxDBTreeViewDataLink::DataSetScrolled(Integer) {
  if (FTreeView) FTreeView->InternalDataScrolled();
}

// ---------------------------------------------------------------------------
// TKxCustomDBTreeView
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxCustomDBTreeView, TKxExCustomTreeView, nullptr, (void)0)
VCL_CLASS_EX(TKxDBTreeView, TKxCustomDBTreeView, &DefaultFactory<TKxDBTreeView>, {
  Published<TKxDBTreeView>(Rec)
      .Prop("DataSource", &TKxDBTreeView::GetDataSource, &TKxDBTreeView::SetDataSource)
      .Prop("MasterField", &TKxDBTreeView::GetMasterField, &TKxDBTreeView::SetMasterField)
      .Prop("DetailField", &TKxDBTreeView::GetDetailField, &TKxDBTreeView::SetDetailField)
      .Prop("ItemField", &TKxDBTreeView::GetItemField, &TKxDBTreeView::SetItemField)
      .Prop("IconField", &TKxDBTreeView::GetIconField, &TKxDBTreeView::SetIconField)
      .Prop("StartMasterValue", &TKxDBTreeView::GetStartMasterValue, &TKxDBTreeView::SetStartMasterValue)
      .Prop("UseFilter", &TKxDBTreeView::GetUseFilter, &TKxDBTreeView::SetUseFilter)
      .Default(false)
      .Prop("PersistentNode", &TKxDBTreeView::GetPersistentNode, &TKxDBTreeView::SetPersistentNode)
      .Default(false)
      .Prop("SelectedIndex", &TKxDBTreeView::GetSelectedIndex, &TKxDBTreeView::SetSelectedIndex)
      .Default(1)
      .Prop("Mirror", &TKxDBTreeView::GetMirror, &TKxDBTreeView::SetMirror)
      .Default(false);
  using T = TKxDBTreeView;
  // The tree view's own settings and events.
  Published<T>(Rec)
      .Prop("AutoExpand", &T::GetAutoExpand, &T::SetAutoExpand).Default(false)
      .Prop("BorderStyle", &T::GetBorderStyle, &T::SetBorderStyle).Default(bsSingle)
      .Prop("ChangeDelay", &T::GetChangeDelay, &T::SetChangeDelay).Default(0)
      .Prop("HideSelection", &T::GetHideSelection, &T::SetHideSelection).Default(true)
      .Prop("HotTrack", &T::GetHotTrack, &T::SetHotTrack).Default(false)
      .Prop("Images", &T::GetImages, &T::SetImages)
      .Prop("Indent", &T::GetIndent, &T::SetIndent).Default(19)
      .Prop("ParentColor", &T::GetParentColor, &T::SetParentColor).Default(false)
      .Prop("ReadOnly", &T::GetReadOnly, &T::SetReadOnly).Default(false)
      .Prop("RightClickSelect", &T::GetRightClickSelect, &T::SetRightClickSelect).Default(false)
      .Prop("RowSelect", &T::GetRowSelect, &T::SetRowSelect).Default(false)
      .Prop("ShowButtons", &T::GetShowButtons, &T::SetShowButtons).Default(true)
      .Prop("ShowLines", &T::GetShowLines, &T::SetShowLines).Default(true)
      .Prop("ShowRoot", &T::GetShowRoot, &T::SetShowRoot).Default(true)
      .Prop("SortType", &T::GetSortType, &T::SetSortType).Default(stNone)
      .Prop("StateImages", &T::GetStateImages, &T::SetStateImages)
      .Prop("TabStop", &T::GetTabStop, &T::SetTabStop).Default(true)
      .Prop("ToolTips", &T::GetToolTips, &T::SetToolTips).Default(true)
      .Prop("OnChange", &T::OnChange).Type(dbctl::NamedEvent<TTVChangedEvent>("TTVChangedEvent"))
      .Prop("OnChanging", &T::OnChanging).Type(dbctl::NamedEvent<TTVChangingEvent>("TTVChangingEvent"))
      .Prop("OnCollapsed", &T::OnCollapsed).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnCollapsing", &T::OnCollapsing).Type(dbctl::NamedEvent<TTVCollapsingEvent>("TTVCollapsingEvent"))
      .Prop("OnCompare", &T::OnCompare).Type(dbctl::NamedEvent<TTVCompareEvent>("TTVCompareEvent"))
      .Prop("OnCustomDraw", &T::OnCustomDraw).Type(dbctl::NamedEvent<TTVCustomDrawEvent>("TTVCustomDrawEvent"))
      .Prop("OnCustomDrawItem", &T::OnCustomDrawItem).Type(dbctl::NamedEvent<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent"))
      .Prop("OnAdvancedCustomDraw", &T::OnAdvancedCustomDraw).Type(dbctl::NamedEvent<TTVAdvancedCustomDrawEvent>("TTVAdvancedCustomDrawEvent"))
      .Prop("OnAdvancedCustomDrawItem", &T::OnAdvancedCustomDrawItem).Type(dbctl::NamedEvent<TTVAdvancedCustomDrawItemEvent>("TTVAdvancedCustomDrawItemEvent"))
      .Prop("OnDeletion", &T::OnDeletion).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnEdited", &T::OnEdited).Type(dbctl::NamedEvent<TTVEditedEvent>("TTVEditedEvent"))
      .Prop("OnEditing", &T::OnEditing).Type(dbctl::NamedEvent<TTVEditingEvent>("TTVEditingEvent"))
      .Prop("OnExpanded", &T::OnExpanded).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnExpanding", &T::OnExpanding).Type(dbctl::NamedEvent<TTVExpandingEvent>("TTVExpandingEvent"))
      .Prop("OnGetImageIndex", &T::OnGetImageIndex).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"))
      .Prop("OnGetSelectedIndex", &T::OnGetSelectedIndex).Type(dbctl::NamedEvent<TTVExpandedEvent>("TTVExpandedEvent"));
  Published<TKxDBTreeView> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

TKxCustomDBTreeView::TKxCustomDBTreeView(TComponent* AOwner) : TKxExCustomTreeView(AOwner) {
  FDataLink = std::make_unique<TKxDBTreeViewDataLink>();
  FDataLink->FTreeView = this;
  FDataLink->SetVisualControl(true);
  // A null start value makes the records without a parent value the root level.
  FStartMasterValue = Null();
  FDragTimer = new TTimer(this);
  // Runs only once a drag comes near the top or bottom edge; at 200 ms a tick it scrolls about
  // five lines a second.
  FDragTimer->SetEnabled(false);
  FDragTimer->SetInterval(200);
  FDragTimer->SetOnTimer(TNotifyEvent::Bind<&TKxCustomDBTreeView::DragTimer>(this));
}

TKxCustomDBTreeView::~TKxCustomDBTreeView() {
  // Cut first: dropping the data source can make the link report, and the view must no longer be
  // reached by then.
  FDataLink->FTreeView = nullptr;
  FDataLink->SetDataSource(nullptr);
}

// The tree asks here for its nodes, and the static casts to TKxDBTreeNode rely on this type.
TTreeNode* TKxCustomDBTreeView::CreateNode() { return new TKxDBTreeNode(GetItems()); }

bool TKxCustomDBTreeView::ValidDataSet() {
  return FDataLink && FDataLink->Active() && FDataLink->DataSet() && FDataLink->DataSet()->Active();
}

void TKxCustomDBTreeView::CheckDataSet() {
  if (!ValidDataSet()) throw EKxDBTreeViewError(RsEDataSetNotActive);
}

void TKxCustomDBTreeView::Warning(const String& Msg) {
  MessageDlg("TKxCustomDBTreeView.Warning()\n" + GetName() + ": " + Msg, mtWarning, TMsgDlgButtons{mbOK}, 0);
}

bool TKxCustomDBTreeView::ValidField(const String& Name, const TFieldTypes& Allowed) {
  // Without an open dataset there is nothing to check against, so the name is taken as it comes;
  // LinkActive looks the fields up when the dataset opens.
  if (Loading() || Name.empty() || !ValidDataSet()) return true;
  TField* F = FDataLink->DataSet()->FindField(Name);
  return F && Allowed.Contains(F->DataType());
}

bool TKxCustomDBTreeView::ReadOnlyNow() { return FDataLink->ReadOnly() || GetReadOnly(); }

void TKxCustomDBTreeView::SetDataSource(TDataSource* Value) {
  if (Value == FDataLink->DataSource()) return;
  GetItems()->Clear();
  FDataLink->SetDataSource(Value);
  if (Value) Value->FreeNotification(this);
}

void TKxCustomDBTreeView::Notification(TComponent* AComponent, TOperation Operation) {
  TKxExCustomTreeView::Notification(AComponent, Operation);
  if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

// A refused name leaves the old one in place. The refresh does nothing until the dataset is open
// and the master, detail and item names are all set, so these setters may be called in any order.
void TKxCustomDBTreeView::SetMasterField(const String& V) {
  if (!ValidField(V, KeyFieldTypes)) return Warning(RsMasterFieldError);
  FMasterField = V;
  RefreshChild(nullptr);
}

void TKxCustomDBTreeView::SetDetailField(const String& V) {
  if (!ValidField(V, KeyFieldTypes)) return Warning(RsDetailFieldError);
  FDetailField = V;
  RefreshChild(nullptr);
}

void TKxCustomDBTreeView::SetItemField(const String& V) {
  if (!ValidField(V, ItemFieldTypes)) return Warning(RsItemFieldError);
  FItemField = V;
  RefreshChild(nullptr);
}

void TKxCustomDBTreeView::SetIconField(const String& V) {
  if (!ValidField(V, IconFieldTypes)) return Warning(RsIconFieldError);
  FIconField = V;
  RefreshChild(nullptr);
}

String TKxCustomDBTreeView::GetStartMasterValue() const {
  return VarIsNull(FStartMasterValue) ? String() : VarToStr(FStartMasterValue);
}

void TKxCustomDBTreeView::SetStartMasterValue(const String& V) {
  FStartMasterValue = V.empty() ? Null() : Variant(V);
  RefreshChild(nullptr);
}

void TKxCustomDBTreeView::UpdateUnLock(bool AUpdate) {
  if (FUpdateLock > 0) --FUpdateLock;
  if (FUpdateLock != 0) return;
  // Example: of ten records one is deleted under the lock. FRecordCount becomes 9 on release, and
  // the next notification finds nothing new.
  if (AUpdate) UpdateTree();
  else if (ValidDataSet()) FRecordCount = FDataLink->DataSet()->RecordCount();
}

void TKxCustomDBTreeView::LinkActive(bool Value) {
  if (!Value) {
    // True cancels the label edit: the record it would be stored in is going away.
    if (IsEditing() && GetSelected()) GetSelected()->EndEdit(true);
    if (!UpdateLocked()) GetItems()->Clear();
    return;
  }
  TDataSet* DS = FDataLink->DataSet();
  if (FMasterField.empty()) return Warning(RsMasterFieldEmpty);
  if (FDetailField.empty()) return Warning(RsDetailFieldEmpty);
  if (FItemField.empty()) return Warning(RsItemFieldEmpty);
  if (!DS->FindField(FMasterField)) return Warning(RsMasterFieldError);
  if (!DS->FindField(FDetailField)) return Warning(RsDetailFieldError);
  TField* Item = DS->FindField(FItemField);
  const TFieldTypes Binary{ftBytes, ftVarBytes, ftBlob, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary};
  if (!Item || Binary.Contains(Item->DataType())) return Warning(RsItemFieldError);
  if (!FIconField.empty()) {
    TField* Icon = DS->FindField(FIconField);
    if (!Icon || !TFieldTypes{ftSmallint, ftInteger, ftWord}.Contains(Icon->DataType()))
      return Warning(RsIconFieldError);
  }
  if (DS->Active()) {
    RefreshChild(nullptr);
    FRecordCount = DS->RecordCount();
  } else if (!UpdateLocked()) {
    GetItems()->Clear();
  }
}

void TKxCustomDBTreeView::SetNodeImages(TKxDBTreeNode* Node) {
  if (FIconField.empty()) return;
  TField* Icon = FDataLink->DataSet()->FindField(FIconField);
  if (!Icon) return;
  // A null icon counts as image 0. With FSelectedIndex 1, an icon value of 4 gives image 4 and,
  // when selected, image 5.
  Integer Index = Icon->IsNull() ? 0 : Icon->AsInteger();
  Node->SetImageIndex(Index);
  Node->SetSelectedIndex(Index + FSelectedIndex);
}

TKxDBTreeNode* TKxCustomDBTreeView::NodeFromRecord(TTreeNode* Parent) {
  // Reads the record the dataset is on, so the caller must have moved there. A null Parent gives a
  // root node.
  TDataSet* DS = FDataLink->DataSet();
  auto* Node = static_cast<TKxDBTreeNode*>(GetItems()->AddChild(Parent, DS->FieldByName(FItemField)->GetEditText()));
  Node->MasterValue = DS->FieldByName(FMasterField)->Value();
  SetNodeImages(Node);
  return Node;
}

bool TKxCustomDBTreeView::HasChildRecords(const Variant& Value) {
  // A null key would match the root records' missing parent values and make them look like
  // children.
  if (VarIsNull(Value)) return false;
  try {
    // Lookup leaves the current record where it is, so this may be asked in the middle of a loop
    // over the dataset.
    return !VarIsNull(FDataLink->DataSet()->Lookup(FDetailField, Value, FDetailField));
  } catch (Exception&) {
    return false;
  }
}

bool TKxCustomDBTreeView::InLevel(TField* Detail, const Variant& ParentValue, bool Root) const {
  // An empty string in the detail field also means no parent, but only at the root level and with
  // a null start value.
  return SameNodeValue(Detail->Value(), ParentValue) || (Root && VarIsNull(ParentValue) && Detail->AsString().empty());
}

void TKxCustomDBTreeView::RefreshChild(TKxDBTreeNode* ANode) {
  if (!ValidDataSet() || UpdateLocked() || FMasterField.empty() || FDetailField.empty() || FItemField.empty())
    return;
  TDataSet* DS = FDataLink->DataSet();
  if (!DS->FindField(FMasterField) || !DS->FindField(FDetailField) || !DS->FindField(FItemField)) return;
  // Declared before Keep and so destroyed after it: returning to the old record and enabling the
  // controls raises notifications, which must still find the view locked.
  TTreeLock Lock(this);
  TKeepPosition Keep(DS);
  const Variant ParentValue = ANode ? ANode->MasterValue : FStartMasterValue;
  if (ANode) ANode->DeleteChildren();
  else GetItems()->Clear();
  TField* Detail = DS->FieldByName(FDetailField);
  const bool Root = !ANode;
  TTreeNode* FirstNew = nullptr;
  {
    const String OldFilter = DS->Filter();
    const bool OldFiltered = DS->Filtered();
    const TFilterRecordEvent OldEvent = DS->GetOnFilterRecord();
    struct TRestoreFilter {
      TDataSet* DS;
      String Filter;
      bool Filtered;
      TFilterRecordEvent Event;
      bool Changed = false;
      ~TRestoreFilter() {
        if (!Changed) return;
        try {
          // Filtering is switched off first so that no mix of old and new conditions is applied in
          // between.
          DS->SetFiltered(false);
          DS->SetOnFilterRecord(Event);
          DS->SetFilter(Filter);
          DS->SetFiltered(Filtered);
        } catch (Exception&) {
        }
      }
    } Restore{DS, OldFilter, OldFiltered, OldEvent};
    if (FUseFilter) {
      // The value is quoted with its own quotes doubled, so a value cannot
      // change what the filter says.
      String ValueText = VarIsNull(ParentValue) ? String("Null") : QuotedStr(VarToStr(ParentValue));
      String Cond = FDetailField + " = " + ValueText;
      Restore.Changed = true;
      DS->SetFiltered(false);
      // With ParentId as detail field, parent 7 and an active filter Active = 1, the text becomes
      // (Active = 1) and (ParentId = '7').
      DS->SetFilter(OldFiltered && !OldFilter.empty() ? "(" + OldFilter + ") and (" + Cond + ")" : "(" + Cond + ")");
      // Datasets of this library filter through their filter event rather
      // than the text: the level's condition is installed as the event, and
      // the application's own event still applies when it was filtering.
      TFilterRecordEvent Previous = OldFiltered ? OldEvent : TFilterRecordEvent();
      DS->SetOnFilterRecord(TFilterRecordEvent([this, Detail, ParentValue, Root, Previous](TDataSet* D, bool& Accept) {
        // The application's event is asked only about records of this level, so it can refuse one
        // but not bring in another.
        Accept = InLevel(Detail, ParentValue, Root);
        if (Accept && Previous) Previous(D, Accept);
      }));
      DS->SetFiltered(true);
    }
    // The level's condition is tested on every record in any case, so a
    // dataset that does not filter still gives the right level.
    for (DS->First(); !DS->Eof(); DS->Next()) {
      if (!InLevel(Detail, ParentValue, Root)) continue;
      TTreeNode* N = NodeFromRecord(ANode);
      if (!FirstNew) FirstNew = N;
    }
  }
  // Done after the old filter is back: with the level's filter on, Lookup would see only this
  // level and find no grandchildren. GetNext does not stop at the level's end, so the marks of
  // nodes further down the tree are worked out again too.
  for (TTreeNode* N = FirstNew; N; N = N->GetNext())
    N->SetHasChildren(HasChildRecords(static_cast<TKxDBTreeNode*>(N)->MasterValue));
  if (ANode) FRecordCount = DS->RecordCount();
}

void TKxCustomDBTreeView::UpdateTree() {
  CheckDataSet();
  // FUpdating stops a second run started by notifications that this run raises itself, for
  // instance when the controls are enabled again.
  if (UpdateLocked() || FUpdating) return;
  TDataSet* DS = FDataLink->DataSet();
  FUpdating = true;
  struct TDone {
    TKxCustomDBTreeView* V;
    ~TDone() {
      V->FUpdating = false;
      V->GetItems()->EndUpdate();
    }
  } Done{this};
  GetItems()->BeginUpdate();
  {
    TKeepPosition Keep(DS);
    bool Deleted = true;
    // First pass: drop the nodes whose record is gone. Delete takes the subtree along and leaves N
    // invalid, so the walk starts again from the top after each deletion until one walk deletes
    // nothing.
    while (Deleted) {
      Deleted = false;
      for (TTreeNode* N = GetItems()->GetFirstNode(); N; N = N->GetNext()) {
        auto* D = static_cast<TKxDBTreeNode*>(N);
        if (!DS->Locate(FMasterField, D->MasterValue, TLocateOptions())) {
          N->Delete();
          Deleted = true;
          break;
        }
        N->SetHasChildren(HasChildRecords(D->MasterValue));
      }
    }
    TField* Master = DS->FieldByName(FMasterField);
    TField* Detail = DS->FieldByName(FDetailField);
    // Second pass: add nodes for records that have none. A record is passed over when its parent
    // is not shown or has unloaded children, since expanding loads it later. That holds too for a
    // parent added in this pass: it is marked as having children but none are loaded.
    for (DS->First(); !DS->Eof(); DS->Next()) {
      if (FindNode(Master->Value())) continue;
      TTreeNode* Parent = nullptr;
      if (!SameNodeValue(Detail->Value(), FStartMasterValue)) {
        Parent = FindNode(Detail->Value());
        if (!Parent || (Parent->HasChildren() && Parent->Count() == 0)) continue;
      }
      TTreeNode* N = NodeFromRecord(Parent);
      N->SetHasChildren(HasChildRecords(Master->Value()));
      if (Parent) Parent->SetHasChildren(true);
    }
  }
  FRecordCount = DS->RecordCount();
}

TKxDBTreeNode* TKxCustomDBTreeView::FindNode(const Variant& Value) {
  // Walks the loaded nodes only, so nullptr may also mean that the branch has not been expanded. A
  // null Value matches a node that has no key yet, such as one being inserted.
  for (TTreeNode* N = GetItems()->GetFirstNode(); N; N = N->GetNext())
    if (SameNodeValue(static_cast<TKxDBTreeNode*>(N)->MasterValue, Value)) return static_cast<TKxDBTreeNode*>(N);
  return nullptr;
}

bool TKxCustomDBTreeView::FindParentValue(const Variant& MasterValue, Variant& DetailValue) {
  if (DetailValueFunc) {
    bool R = DetailValueFunc(MasterValue, DetailValue);
    if (R && SameNodeValue(DetailValue, FStartMasterValue)) throw EKxDBTreeViewError(RsEErrorValueForDetailValue);
    return R;
  }
  Variant V = FDataLink->DataSet()->Lookup(FMasterField, MasterValue, FMasterField + ";" + FDetailField);
  if (!VarIsArray(V)) return false;
  // Two fields asked for give an array of two: index 0 is the key, index 1 the parent value.
  Variant Parent = VarArrayGet(V, {1});
  if (VarIsNull(Parent)) return false;
  // SelectNode asks only for the parent of a value that has no node. Root records normally have
  // one, so meeting the start value here means the tree and the dataset disagree.
  if (SameNodeValue(Parent, FStartMasterValue)) throw EKxDBTreeViewError(RsEInternalError);
  DetailValue = Parent;
  return true;
}

TKxDBTreeNode* TKxCustomDBTreeView::SelectNode(const Variant& Value) {
  TKxDBTreeNode* Node = FindNode(Value);
  if (!Node) {
    // Climbs from the value to the nearest loaded ancestor, then expands downwards, each expansion
    // loading the next level. Example: 9 lies under 5 and 5 under 2, and only 2 is loaded. Pending
    // gets 5, then 2 is expanded and brings 5, then 5 is expanded and brings 9. If the chain
    // breaks off, the selection is left as it was.
    std::vector<Variant> Pending;
    Variant Current = Value;
    for (;;) {
      Variant ParentValue;
      if (!FindParentValue(Current, ParentValue)) return nullptr;
      TKxDBTreeNode* P = FindNode(ParentValue);
      if (P) {
        P->Expand(false);
        break;
      }
      Pending.push_back(ParentValue);
      Current = ParentValue;
    }
    for (auto It = Pending.rbegin(); It != Pending.rend(); ++It)
      if (TKxDBTreeNode* P = FindNode(*It)) P->Expand(false);
    Node = FindNode(Value);
  }
  if (Node) SetSelected(Node);
  return Node;
}

TKxDBTreeNode* TKxCustomDBTreeView::AddChildNode(TTreeNode* Node, bool Select) {
  CheckDataSet();
  TDataSet* DS = FDataLink->DataSet();
  auto* Parent = static_cast<TKxDBTreeNode*>(Node);
  Variant ParentValue = Parent ? Parent->MasterValue : FStartMasterValue;
  // Existing children are loaded first, and before the lock, under which RefreshChild does
  // nothing. Otherwise the new node would be the only child, and CanExpand, seeing a count of 1,
  // would not load the rest.
  if (Parent && Parent->Count() == 0) RefreshChild(Parent);
  TTreeLock Lock(this);
  // Tells Edit that giving up the label must also remove the node; Edit resets it.
  FInserting = true;
  FRecordCount = DS->RecordCount() + 1;
  DS->Append();
  DS->FieldByName(FDetailField)->SetValue(ParentValue);
  TField* Item = DS->FieldByName(FItemField);
  String Text = Item->IsNull() ? String() : Item->GetEditText();
  auto* NewNode = static_cast<TKxDBTreeNode*>(GetItems()->AddChild(Parent, Text));
  // May still be null, for example with a key that is given on posting; Change2 fills it in later.
  NewNode->MasterValue = DS->FieldByName(FMasterField)->Value();
  SetNodeImages(NewNode);
  if (Parent) Parent->Expand(false);
  if (Select) SetSelected(NewNode);
  return NewNode;
}

TTreeNode* TKxCustomDBTreeView::FindNextNode(TTreeNode* Node) {
  if (!Node) return nullptr;
  if (TTreeNode* P = Node->Parent()) {
    // An only child hands the selection to its parent; otherwise the next sibling gets it, or the
    // previous one when the node is the last. A lone root node gives nullptr.
    if (P->Count() < 2) return P;
    return Node->GetNextSibling() ? Node->GetNextSibling() : Node->GetPrevSibling();
  }
  TTreeNode* First = GetItems()->GetFirstNode();
  if (!First || !First->GetNextSibling()) return nullptr;
  return Node->GetNextSibling() ? Node->GetNextSibling() : Node->GetPrevSibling();
}

std::vector<Variant> TKxCustomDBTreeView::DescendantValues(const Variant& Value) {
  TDataSet* DS = FDataLink->DataSet();
  TField* Master = DS->FieldByName(FMasterField);
  TField* Detail = DS->FieldByName(FDetailField);
  std::vector<Variant> Found{Value};
  TKeepPosition Keep(DS);
  // Found grows while it is walked, with one pass over the dataset per value. With 2 and 3 under
  // 1, and 4 under 2, it becomes 1, 2, 3, 4, so a parent stands before its children.
  for (size_t I = 0; I < Found.size(); ++I) {
    for (DS->First(); !DS->Eof(); DS->Next()) {
      if (!SameNodeValue(Detail->Value(), Found[I])) continue;
      Variant V = Master->Value();
      // A record that names its own ancestor as child is met only once.
      if (std::none_of(Found.begin(), Found.end(), [&](const Variant& F) { return SameNodeValue(F, V); }))
        Found.push_back(V);
    }
  }
  // The start value was in the list to be searched first and so that a loop back to it is not
  // followed.
  Found.erase(Found.begin());
  return Found;
}

void TKxCustomDBTreeView::DeleteNode() {
  CheckDataSet();
  auto* Sel = DBSelected();
  if (!Sel) return;
  TDataSet* DS = FDataLink->DataSet();
  TTreeNode* Next = FindNextNode(Sel);
  // The records below the node go with it, children before their parents:
  // an error stops the deletion with no record left without its parent.
  std::vector<Variant> Doomed;
  // A node without a key has no children to look for: null would match the root records.
  if (!VarIsNull(Sel->MasterValue)) Doomed = DescendantValues(Sel->MasterValue);
  // The error is kept and thrown later, because UpdateTree does nothing while the lock is held.
  std::exception_ptr Failure;
  {
    TTreeLock Lock(this);
    FDeleting = true;
    struct TClear {
      bool& F;
      ~TClear() { F = false; }
    } Clear{FDeleting};
    if (!Next) {
      Next = GetItems()->GetFirstNode();
      if (Next == Sel) Next = nullptr;
    }
    try {
      for (auto It = Doomed.rbegin(); It != Doomed.rend(); ++It)
        if (DS->Locate(FMasterField, *It, TLocateOptions())) DS->Delete();
      // Without a key the current record is the one deleted; otherwise the record is found by its
      // key, as the loop above may have moved the dataset.
      if (VarIsNull(Sel->MasterValue) || DS->Locate(FMasterField, Sel->MasterValue, TLocateOptions())) DS->Delete();
    } catch (...) {
      Failure = std::current_exception();
    }
    if (!Failure) {
      Sel->Delete();
      SetSelected(Next);
    }
  }
  if (Failure) {
    // Show what is left, then report the error.
    try {
      // An error raised in here is dropped so that the first one is what the caller sees.
      if (DS->State() != dsBrowse) DS->Cancel();
      UpdateTree();
    } catch (Exception&) {
    }
    std::rethrow_exception(Failure);
  }
  if (Next) {
    TTreeLock Lock(this);
    // The selection changed under the lock, where Change leaves the dataset alone, so the move to
    // the new node's record is made here.
    Change2(Next);
  }
}

bool TKxCustomDBTreeView::CanMoveNode(TTreeNode* Source, TTreeNode* Destination, TNodeAttachMode Mode) {
  if (!Source || !Destination || Source->GetTreeView() != this || Destination->GetTreeView() != this) return false;
  // The node that would become the parent is what counts: attaching beside a node means going
  // under that node's parent. A null parent is the root level, open to any node of this tree.
  TTreeNode* NewParent = Mode == naAddChild || Mode == naAddChildFirst ? Destination : Destination->Parent();
  return !NewParent || (NewParent != Source && !NewParent->HasAsParent(Source));
}

void TKxCustomDBTreeView::MoveTo(TKxDBTreeNode* Source, TKxDBTreeNode* Destination, TNodeAttachMode Mode) {
  CheckDataSet();
  // Under the lock, as in InternalRecordChanged, the dataset already holds the change and is not
  // written again.
  if (UpdateLocked()) return;
  if (!Source || Source->GetTreeView() != this || (Destination && Destination->GetTreeView() != this))
    throw EKxDBTreeViewError(RsEMoveForeignNode);
  if (Destination && !CanMoveNode(Source, Destination, Mode)) throw EKxDBTreeViewError(RsEMoveIntoOwnSubtree);
  TTreeLock Lock(this);
  TDataSet* DS = FDataLink->DataSet();
  if (!DS->Locate(FMasterField, Source->MasterValue, TLocateOptions()) || !FDataLink->Edit()) return;
  Variant NewParent;
  if (Mode == naAddChild) {
    NewParent = Destination->MasterValue;
  } else if (Mode == naAdd) {
    auto* P = static_cast<TKxDBTreeNode*>(Destination->Parent());
    // Beside a root node means being a root, whose parent value is the start value.
    NewParent = P ? P->MasterValue : FStartMasterValue;
  } else {
    throw EKxDBTreeViewError(RsEMoveToModeError);
  }
  DS->FieldByName(FDetailField)->SetValue(NewParent);
}

// --- Following the dataset ---
void TKxCustomDBTreeView::InternalDataChanged() {
  if (!HandleAllocated() || UpdateLocked() || FScrolling || !ValidDataSet()) return;
  TDataSet* DS = FDataLink->DataSet();
  if (DS->State() == dsBrowse) {
    Integer Count = DS->RecordCount();
    if (Count == -1 || Count != FRecordCount) UpdateTree();
    FRecordCount = Count;
  } else if (DS->State() == dsInsert) {
    // Makes the next change in browse state differ from the real count, so the tree is updated
    // after a post or a cancel: with 10 records and a cancelled insert, 10 is compared with -1.
    FRecordCount = -1;
  }
  TField* Master = DS->FindField(FMasterField);
  // Showing the record is not a choice of the user: it must not move the
  // dataset back.
  FScrolling = true;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FScrolling};
  SetSelected(Master ? FindNode(Master->Value()) : nullptr);
}

void TKxCustomDBTreeView::InternalDataScrolled() {
  if (!HandleAllocated() || UpdateLocked() || !ValidDataSet()) return;
  TField* Master = FDataLink->DataSet()->FindField(FMasterField);
  // Change tests this flag, so selecting the node does not send the dataset looking for the record
  // it is already on.
  FScrolling = true;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FScrolling};
  if (Master) SetSelected(FindNode(Master->Value()));
}

void TKxCustomDBTreeView::InternalRecordChanged(TField* Field) {
  (void)Field;
  auto* Node = DBSelected();
  if (!HandleAllocated() || !ValidDataSet() || !Node || UpdateLocked()) return;
  TDataSet* DS = FDataLink->DataSet();
  if (DS->State() != dsEdit) return;
  // Besides quieting notifications, the lock makes the view's MoveTo return at once, so the parent
  // value is not written a second time.
  TTreeLock Lock(this);
  Node->SetText(DS->FieldByName(FItemField)->GetEditText());
  SetNodeImages(Node);
  Variant NewParent = DS->FieldByName(FDetailField)->Value();
  auto* ParentNode = static_cast<TKxDBTreeNode*>(Node->Parent());
  Variant OldParent = ParentNode ? ParentNode->MasterValue : FStartMasterValue;
  if (!SameNodeValue(NewParent, OldParent)) {
    if (TKxDBTreeNode* Dest = FindNode(NewParent)) {
      // A parent below the node itself cannot be shown: the node stays.
      if (CanMoveNode(Node, Dest, naAddChild)) Node->MoveTo(Dest, naAddChild);
    } else if (SameNodeValue(NewParent, FStartMasterValue)) {
      // A record that became a root record goes to the end of the root level.
      TTreeNode* Last = GetItems()->GetFirstNode();
      while (Last && Last->GetNextSibling()) Last = Last->GetNextSibling();
      // The base method moves just the node; this class's own MoveTo would go through the view and
      // the dataset.
      if (Last && Last != Node) Node->TTreeNode::MoveTo(Last, naAdd);
    } else {
      // The new parent is not loaded, so the node leaves the tree; it shows up again when that
      // branch is loaded.
      Node->Delete();
      return;
    }
    // MoveTo may have freed the node, so the pointer is fetched again.
    Node = DBSelected();
    if (!Node) return;
  }
  Variant Master = DS->FieldByName(FMasterField)->Value();
  if (!SameNodeValue(Master, Node->MasterValue)) {
    // The key itself was edited: the node has to follow it, or later searches by key would miss.
    Node->MasterValue = Master;
    SetNodeImages(Node);
  }
}

// --- Following the selection ---
void TKxCustomDBTreeView::Change(TTreeNode* Node) {
  if (ValidDataSet() && Node && !FScrolling && !UpdateLocked()) {
    TDataSet* DS = FDataLink->DataSet();
    // Locate ends a pending edit or insert, so the state is noted and taken up again after the
    // move.
    TDataSetState State = DS->State();
    if (State == dsBrowse || State == dsEdit || State == dsInsert) {
      {
        TTreeLock Lock(this);
        Change2(Node);
      }
      if (State == dsEdit) DS->Edit();
      else if (State == dsInsert) DS->Insert();
    }
  }
  // Comes last so that change handlers run after the dataset has moved.
  TKxExCustomTreeView::Change(Node);
}

void TKxCustomDBTreeView::Change2(TTreeNode* Node) {
  auto* D = static_cast<TKxDBTreeNode*>(Node);
  TDataSet* DS = FDataLink->DataSet();
  // A node without a key takes it from the current record, so the dataset must then be on the
  // node's own record, as it is right after Post in Edit.
  if (!VarIsNull(D->MasterValue)) DS->Locate(FMasterField, D->MasterValue, TLocateOptions());
  else D->MasterValue = DS->FieldByName(FMasterField)->Value();
}

bool TKxCustomDBTreeView::CanExpand(TTreeNode* Node) {
  bool R = TKxExCustomTreeView::CanExpand(Node);
  if (R && Node->Count() == 0) RefreshChild(static_cast<TKxDBTreeNode*>(Node));
  return R;
}

void TKxCustomDBTreeView::Collapse(TTreeNode* Node) {
  TKxExCustomTreeView::Collapse(Node);
  if (FPersistentNode || Node->Count() == 0) return;
  Node->DeleteChildren();
  // Keeps the node expandable; with no children loaded, CanExpand reads the level afresh next
  // time.
  Node->SetHasChildren(true);
}

// --- Editing ---
bool TKxCustomDBTreeView::CanEdit(TTreeNode* Node) {
  bool R = TKxExCustomTreeView::CanEdit(Node);
  if (FDataLink->DataSource() && ReadOnlyNow()) R = false;
  return R;
}

void TKxCustomDBTreeView::Edit(const TTVItem& Item) {
  CheckDataSet();
  TTreeNode* Edited = GetItems()->GetNode(Item.hItem);
  const String OldText = Edited ? Edited->GetText() : String();
  TKxExCustomTreeView::Edit(Item);
  TTreeNode* Sel = GetSelected();
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FInserting};
  if (!Sel) return;
  TTreeLock Lock(this);
  TDataSet* DS = FDataLink->DataSet();
  auto DropInserted = [&] {
    if (!FInserting) return;
    Sel->Delete();
    SetSelected(FNodeBeforeInsert);
  };
  if (Item.pszText) {
    try {
      if (FDataLink->Edit()) DS->FieldByName(FItemField)->SetEditText(Item.pszText);
      DS->Post();
      // The key may exist only after Post; the node picks it up here.
      Change2(Sel);
    } catch (...) {
      DS->Cancel();
      // The refused text does not stay on the node.
      if (Edited && !FInserting && GetItems()->GetNode(Item.hItem) == Edited) Edited->SetText(OldText);
      DropInserted();
      throw;
    }
  } else {
    DS->Cancel();
    DropInserted();
  }
}

void TKxCustomDBTreeView::KeyDown(Word& Key, TShiftState Shift) {
  // Runs first: a handler that sets Key to 0 there keeps the switch below from acting.
  TKxExCustomTreeView::KeyDown(Key, Shift);
  if (!ValidDataSet() || ReadOnlyNow()) return;
  TTreeNode* Sel = GetSelected();
  switch (Key) {
    case VK_INSERT: {
      if (IsEditing()) return;
      FNodeBeforeInsert = Sel;
      // Insert adds a sibling of the selected node, Alt+Insert a child; with nothing selected the
      // new node is a root.
      TTreeNode* Parent = !Sel ? nullptr : Shift.Contains(ssAlt) ? Sel : Sel->Parent();
      TTreeNode* N = AddChildNode(Parent, true);
      // The label edit ends in Edit, which posts the record, or cancels it and removes the node.
      N->EditText();
      Key = 0;
      break;
    }
    case VK_DELETE:
      if (Shift.Contains(ssCtrl) && Sel) {
        const String& Fmt = Sel->HasChildren() ? RsDeleteNode2 : RsDeleteNode;
        if (MessageDlg(Format(Fmt, {Sel->GetText()}), mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) == mrYes)
          DeleteNode();
        Key = 0;
      }
      break;
    case VK_F2:
      if (Sel) {
        Sel->EditText();
        Key = 0;
      }
      break;
    default: break;
  }
}

// --- Dragging nodes onto nodes ---
void TKxCustomDBTreeView::DragOver(TObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
  TKxExCustomTreeView::DragOver(Source, X, Y, State, Accept);
  FDragY = Y;
  if (Y < 15 || Y > ClientHeight() - 15) FDragTimer->SetEnabled(true);
  // An acceptance by the application's own handler stands; the tests below can only add to it.
  if (Accept) return;
  TTreeNode* Sel = GetSelected();
  TTreeNode* Target = GetNodeAt(X, Y);
  if (!ValidDataSet() || ReadOnlyNow() || Source != this || !Sel || !Target || Target == Sel ||
      Target->HasAsParent(Sel))
    return;
  THitTests Hit = GetHitTestInfoAt(X, Y);
  const THitTests On{htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel};
  Accept = !(Hit * On).Empty() || Hit.Contains(htNowhere);
}

void TKxCustomDBTreeView::DragDrop(TObject* Source, Integer X, Integer Y) {
  FDragTimer->SetEnabled(false);
  TKxExCustomTreeView::DragDrop(Source, X, Y);
  TTreeNode* Sel = GetSelected();
  TTreeNode* Target = GetNodeAt(X, Y);
  // Checked again whatever OnDragOver accepted: only this tree's own nodes
  // move, never below themselves, and only into a writable dataset.
  if (!ValidDataSet() || ReadOnlyNow() || GetDragMode() != dmAutomatic || Source != this || !Sel || !Target ||
      Target == Sel)
    return;
  THitTests Hit = GetHitTestInfoAt(X, Y);
  const THitTests On{htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel};
  if ((Hit * On).Empty()) return;
  // On the item itself the dragged node becomes a child, on its button or indent a sibling.
  bool AsChild = Hit.Contains(htOnItem) || Hit.Contains(htOnIcon) || Hit.Contains(htOnLabel);
  TNodeAttachMode Mode = AsChild ? naAddChild : naAdd;
  // Asked first because the view's MoveTo throws on such a move.
  if (!CanMoveNode(Sel, Target, Mode)) return;
  Sel->MoveTo(Target, Mode);
}

void TKxCustomDBTreeView::DragTimer(TObject*) {
  // One line per tick until the pointer has left both edge zones; then the timer stops itself.
  // With a client height of 300 the zones are up to 14 and from 286 on.
  if (FDragY <= 14) SendMessage(Handle(), WM_VSCROLL, SB_LINEUP, 0);
  else if (FDragY > ClientHeight() - 15) SendMessage(Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
  else FDragTimer->SetEnabled(false);
}

}  // namespace kx
