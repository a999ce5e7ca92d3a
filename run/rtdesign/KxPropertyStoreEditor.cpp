/*
 * Shows a component and the objects nested in it as a tree, and edits the selected object in an
 * inspector, as a control and as a modal dialog. SetPropertyStore leads to FillTreeView, which
 * creates the child controls on first use and walks the store; selecting a node leads to
 * SetInspectedObject, which feeds inspector, list box and info text. The list buttons change the
 * list through its handler and rebuild the tree. Objects are held as plain pointers, so free
 * notifications empty the editor when a shown component goes. EditPropertyStore works on a clone
 * and assigns it back only after OK.
 */
#include "KxPropertyStoreEditor.h"

#include <algorithm>
#include <memory>

#include "KxDynControlEngineQuillInspector.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"

namespace kx {

const String RSPropertyStoreEditorListButtonInsert = "Insert";
const String RSPropertyStoreEditorListButtonCopy = "Copy";
const String RSPropertyStoreEditorListButtonEdit = "Edit";
const String RSPropertyStoreEditorListButtonDelete = "Delete";
const String RSPropertyStoreEditorListButtonUp = "Up";
const String RSPropertyStoreEditorListButtonDown = "Down";
// The ampersand marks the access key of the button and is not shown as text.
const String RSPropertyStoreEditorDialogButtonOk = "&OK";
const String RSPropertyStoreEditorDialogButtonCancel = "&Cancel";
const String RSPropertyStoreEditorDialogCaptionEditProperties = "Edit Properties";
const String RSPropertyStoreEditorDeleteEntry = "Delete the selected entry?";

namespace {
// Posted to the editor when an object it showed went away: the tree is built
// again from the store once the store is certain to be whole.
constexpr UINT CM_KXPROPSTOREREBUILD = WM_APP + 0x2F1;

// Accepts null, and gives null for an object without the interface, so callers test the result
// alone. The pointer does not keep the object alive: a handler kept in a field has to be cleared
// together with the object it came from.
template <class I>
I* HandlerOf(TObject* AObject) {
  I* Intf = nullptr;
  if (AObject && Supports(AObject, Intf)) return Intf;
  return nullptr;
}

// The data of a node is the object it was added with. Comparing the pointer is fine at any time;
// reading through it needs the object to be still there, which is why the tree is emptied as soon
// as a watched component goes.
TPersistent* NodeObject(TTreeNode* Node) { return Node ? static_cast<TPersistent*>(Node->GetData()) : nullptr; }

// A panel kind without the border interface stays as it is. With a width of 0 the bevel is still
// taken off, but the panel keeps the border width it has.
void SetPanelBorder(TWinControl* Panel, Integer BorderWidth) {
  IKxDynControlPanelBorder* Border = nullptr;
  if (!Supports(Panel, Border) || !Border) return;
  Border->ControlSetBevelOuter(bvNone);
  if (BorderWidth > 0) Border->ControlSetBorderWidth(BorderWidth);
}
}  // namespace

using TEditor = TKxPropertyStoreEditorControl;

// The event handlers are published under the same names that Bind gets as text further down, so a
// rename has to be made in both places.
VCL_CLASS_EX(TKxPropertyStoreEditorControl, TCustomControl, &DefaultFactory<TKxPropertyStoreEditorControl>,
             Published<TEditor>(Rec)
                 .Method<&TEditor::KxInspectorAfterItemCreate>("KxInspectorAfterItemCreate")
                 .Method<&TEditor::KxInspectorBeforeItemCreate>("KxInspectorBeforeItemCreate")
                 .Method<&TEditor::ListCopyButtonClick>("ListCopyButtonClick")
                 .Method<&TEditor::ListDeleteButtonClick>("ListDeleteButtonClick")
                 .Method<&TEditor::ListDownButtonClick>("ListDownButtonClick")
                 .Method<&TEditor::ListEditButtonClick>("ListEditButtonClick")
                 .Method<&TEditor::ListInsertButtonClick>("ListInsertButtonClick")
                 .Method<&TEditor::ListUpButtonClick>("ListUpButtonClick")
                 .Method<&TEditor::PropertyStoreTreeViewEnter>("PropertyStoreTreeViewEnter")
                 .Method<&TEditor::PropertyStoreTreeViewChange>("PropertyStoreTreeViewChange")
                 .Method<&TEditor::PropertyStoreTreeViewChanging>("PropertyStoreTreeViewChanging")
                 .Method<&TEditor::RTTIInspectorEnter>("RTTIInspectorEnter"))

TKxPropertyStoreEditorControl::TKxPropertyStoreEditorControl(TComponent* AOwner) : TCustomControl(AOwner) {}

// The flag comes first: with it set, SetPropertyStore and SetInspectedObject merely forget their
// objects and do not build the tree or lay out the inspector again.
TKxPropertyStoreEditorControl::~TKxPropertyStoreEditorControl() {
  FDestroying = true;
  DestroyControls();
}

// csDestroying is also set when an owner takes the editor down; FDestroying covers the destructor,
// whatever the component state says.
bool TKxPropertyStoreEditorControl::Destroying() const {
  return FDestroying || ComponentState().Contains(csDestroying);
}

// ---------------------------------------------------------------------------
// Layout
// ---------------------------------------------------------------------------
TWinControl* TKxPropertyStoreEditorControl::CreatePanel(TWinControl* AParent, const String& AName, TAlign AAlign,
                                                       Integer ABorderWidth) {
  TWinControl* Panel = DefaultDynControlEngine()->CreatePanelControl(this, AParent, AName, "", AAlign);
  SetPanelBorder(Panel, ABorderWidth);
  return Panel;
}

// Called from FillTreeView when there is no tree view yet, so an editor that never gets a store
// creates no child controls. The interface pointers fetched here are second views of controls held
// in the fields beside them, and DestroyControls clears them before it deletes those controls.
void TKxPropertyStoreEditorControl::CreateControls() {
  TKxDynControlEngine* Engine = DefaultDynControlEngine();
  // The editor cannot work without an inspector kind; an engine that has
  // none gets this package's.
  if (!Engine->GetControlClass(kxctRTTIInspector)) RegisterKxDynControlRTTIInspectorControl(Engine);

  FTreePanel = CreatePanel(this, "TreePanel", alLeft, 3);
  FTreePanel->SetWidth(200);
  FTreeView = Engine->CreateTreeViewControl(this, FTreePanel, "PropertyStoreTreeViewIntf");
  FTreeView->SetAlign(alClient);
  FPropertyStoreTreeViewIntf = IntfCast<IKxDynControlTreeView>(FTreeView);
  FPropertyStoreTreeViewIntf->ControlSetReadOnly(true);
  // Unsorted, the nodes keep the order in which FillTreeViewByComponent adds them, so an entry
  // moved up or down in its list shows at its new place in the tree as well.
  FPropertyStoreTreeViewIntf->ControlSetSortType(stNone);
  // The two selection events share the work: the changing one saves the edit and renames the node
  // being left, this one shows the object of the node being entered.
  FPropertyStoreTreeViewIntf->ControlSetOnChange(
      TTVChangedEvent::Bind<&TEditor::PropertyStoreTreeViewChange>(this, "PropertyStoreTreeViewChange"));
  FPropertyStoreTreeViewIntf->ControlSetOnChanging(
      TTVChangingEvent::Bind<&TEditor::PropertyStoreTreeViewChanging>(this, "PropertyStoreTreeViewChanging"));
  IntfCast<IKxDynControlCommon>(FTreeView)->ControlSetOnEnter(
      TNotifyEvent::Bind<&TEditor::PropertyStoreTreeViewEnter>(this, "PropertyStoreTreeViewEnter"));

  auto* TreeSplitter = new TSplitter(this);
  TreeSplitter->SetParent(this);
  TreeSplitter->SetAlign(alLeft);

  TWinControl* EditPanel = CreatePanel(this, "EditPanel", alClient, 3);
  FInfoPanel = CreatePanel(this, "InfoPanel", alBottom, 0);
  FInfoPanel->SetHeight(100);
  auto* GroupBox = As<TWinControl>(Engine->CreateControl(kxctGroupBox, this, FInfoPanel, "InfoGroupBox"));
  FInfoGroupBoxDynControl = IntfCast<IKxDynControlCommon>(GroupBox);
  FInfoGroupBoxDynControl->ControlSetCaption("Info");
  GroupBox->SetAlign(alClient);
  TWinControl* InfoMemoPanel = CreatePanel(GroupBox, "InfoMemoPanel", alClient, 3);
  FInfoMemo = As<TWinControl>(Engine->CreateControl(kxctMemo, this, InfoMemoPanel, "InfoMemo"));
  FInfoMemo->SetAlign(alClient);
  FInfoMemoDynControl = IntfCast<IKxDynControlData>(FInfoMemo);
  auto* MemoSettings = IntfCast<IKxDynControlMemoSettings>(FInfoMemo);
  MemoSettings->ControlSetWordWrap(true);
  MemoSettings->ControlSetScrollBars(ssVertical);
  IntfCast<IKxDynControlReadOnlyFlag>(FInfoMemo)->ControlSetReadOnly(true);

  FListPanel = CreatePanel(EditPanel, "ListPanel", alClient, 0);
  FListInspectorPanel = CreatePanel(FListPanel, "ListInspectorPanel", alTop, 0);
  FListInspectorPanel->SetHeight(141);
  auto* ListSplitter = new TSplitter(this);
  ListSplitter->SetParent(FListPanel);
  ListSplitter->SetAlign(alTop);
  ListSplitter->SetCursor(crVSplit);
  TWinControl* ButtonPanel = CreatePanel(FListPanel, "ListButtonPanel", alTop, 0);
  ButtonPanel->SetHeight(25);
  // One row of the table per button. With a width of 40 the first four touch at 0, 40, 80 and 120;
  // Delete ends at 160 and Up starts at 165, so a gap of 5 sets the two move buttons apart.
  struct ButtonDef {
    const char* Name;
    Integer Left;
    const String* Caption;
    TNotifyEvent Click;
  };
  const ButtonDef Buttons[] = {
      {"ListInsertButton", 0, &RSPropertyStoreEditorListButtonInsert,
       TNotifyEvent::Bind<&TEditor::ListInsertButtonClick>(this, "ListInsertButtonClick")},
      {"ListCopyButton", 40, &RSPropertyStoreEditorListButtonCopy,
       TNotifyEvent::Bind<&TEditor::ListCopyButtonClick>(this, "ListCopyButtonClick")},
      {"ListEditButton", 80, &RSPropertyStoreEditorListButtonEdit,
       TNotifyEvent::Bind<&TEditor::ListEditButtonClick>(this, "ListEditButtonClick")},
      {"ListDeleteButton", 120, &RSPropertyStoreEditorListButtonDelete,
       TNotifyEvent::Bind<&TEditor::ListDeleteButtonClick>(this, "ListDeleteButtonClick")},
      {"ListUpButton", 165, &RSPropertyStoreEditorListButtonUp,
       TNotifyEvent::Bind<&TEditor::ListUpButtonClick>(this, "ListUpButtonClick")},
      {"ListDownButton", 205, &RSPropertyStoreEditorListButtonDown,
       TNotifyEvent::Bind<&TEditor::ListDownButtonClick>(this, "ListDownButtonClick")},
  };
  for (const ButtonDef& B : Buttons) {
    TButton* Button = Engine->CreateButtonControl(this, ButtonPanel, B.Name, *B.Caption, "", B.Click);
    Button->SetBounds(B.Left, 0, 40, 25);
  }
  FListBox = Engine->CreateListBoxControl(this, FListPanel, "ListBox", nullptr);
  FListBox->SetAlign(alClient);
  FListBoxControlItems = IntfCast<IKxDynControlItems>(FListBox);
  FListBoxControlItemIndex = IntfCast<IKxDynControlData>(FListBox);
  // A double click runs the handler of the Edit button, so both go to the entry's node in the
  // tree.
  IntfCast<IKxDynControlDoubleClick>(FListBox)->ControlSetOnDblClick(
      TNotifyEvent::Bind<&TEditor::ListEditButtonClick>(this, "ListEditButtonClick"));

  FInspectorPanel = CreatePanel(EditPanel, "InspectorPanel", alClient, 0);
  // There is one inspector for both layouts. It starts in this panel, and SetInspectedObject moves
  // it between here and FListInspectorPanel.
  FInspector = As<TWinControl>(Engine->CreateControl(kxctRTTIInspector, this, FInspectorPanel, "Inspector"));
  FRTTIInspectorControl = IntfCast<IKxDynControlRTTIInspectorControl>(FInspector);
  FRTTIInspectorControl->ControlSetOnDisplayProperty(
      TKxDynControlDisplayPropertyEvent::Bind<&TEditor::OnDisplayProperty>(this, "OnDisplayProperty"));
  FRTTIInspectorControl->ControlSetOnTranslatePropertyName(
      TKxDynControlTranslatePropertyNameEvent::Bind<&TEditor::OnTranslatePropertyName>(this,
                                                                                       "OnTranslatePropertyName"));
  FRTTIInspectorControl->SetControlOnPropertyChange(
      TKxDynControlPropertyChangeEvent::Bind<&TEditor::OnPropertyChange>(this, "OnPropertyChange"));
  IntfCast<IKxDynControlCommon>(FInspector)->ControlSetOnEnter(
      TNotifyEvent::Bind<&TEditor::RTTIInspectorEnter>(this, "RTTIInspectorEnter"));
  FInspector->SetAlign(alClient);

  SetText(RSPropertyStoreEditorDialogCaptionEditProperties);
  // An empty text hides the info panel until an object with a description is shown.
  SetInformation("", "");
}

// The store, the inspected object and the watch list are let go in turn. A component in several of
// these roles keeps its notification until the last one is cleared; the store, which is also the
// root node, therefore loses it in UnwatchAll.
void TKxPropertyStoreEditorControl::DestroyControls() {
  SetPropertyStore(nullptr);
  SetInspectedObject(nullptr);
  UnwatchAll();
  FInfoGroupBoxDynControl = nullptr;
  FInfoMemoDynControl = nullptr;
  FListBoxControlItems = nullptr;
  FListBoxControlItemIndex = nullptr;
  FPropertyStoreTreeViewIntf = nullptr;
  FRTTIInspectorControl = nullptr;
  // Each control goes with its children; the later ones may be among them.
  for (TWinControl** C : {&FTreePanel, &FInfoMemo, &FInfoPanel, &FInspector, &FListPanel, &FInspectorPanel}) {
    if (!*C) continue;
    TWinControl* Doomed = *C;
    *C = nullptr;
    // Clears the pointers to controls that sit inside the one about to be deleted; otherwise a
    // later round would delete them a second time. FInspector, for example, has its turn before
    // either panel that can hold it. FTreeView and FListBox have no turn of their own and go with
    // their panels.
    for (TWinControl** Inner : {&FTreeView, &FInfoMemo, &FInspector, &FListBox})
      if (*Inner && Doomed->ContainsControl(*Inner)) *Inner = nullptr;
    delete Doomed;
  }
  FTreeView = nullptr;
  FListBox = nullptr;
}

// ---------------------------------------------------------------------------
// Store and tree
// ---------------------------------------------------------------------------
void TKxPropertyStoreEditorControl::SetPropertyStore(TComponent* Value) {
  // While the editor goes down, the store is swapped without the interface check and without
  // touching the tree.
  if (Destroying()) {
    TComponent* Old = FPropertyStore;
    FPropertyStore = Value;
    Release(Old);
    return;
  }
  // The check comes before any field changes, so a refused component leaves the editor with the
  // store it had.
  if (Value && !HandlerOf<IKxPropertyEditorHandler>(Value))
    throw Exception("TKxPropertyStoreEditorControl.SetPropertyStore : PropertyStore must support "
                    "IKxPropertyEditorHandler");
  TComponent* Old = FPropertyStore;
  FPropertyStore = Value;
  // The new store is registered before the old one is released. If both are the same component,
  // Release finds it in FPropertyStore and leaves the notification in place.
  if (FPropertyStore) FPropertyStore->FreeNotification(this);
  Release(Old);
  // A null store empties an existing tree but does not cause the controls to be created.
  // FillTreeView first writes the pending edit into the object inspected so far, so the old store
  // must still be alive when another one is set.
  if (FPropertyStore || FTreeView) FillTreeView(nullptr);
}

// An exception raised for a refused value passes through to the caller. OkButtonClick, CloseQuery
// and EditPropertyStore each catch it and decide what becomes of the text.
void TKxPropertyStoreEditorControl::SaveEditorValues() {
  if (FRTTIInspectorControl && !Destroying()) FRTTIInspectorControl->ControlSaveEditorValues();
}

// Passing true to DoneEdit ends the edit without writing the text. An inspector of another kind
// than TKxCustomInspector, or none at all, is left alone.
void TKxPropertyStoreEditorControl::DropEditorValue() {
  if (auto* I = dynamic_cast<TKxCustomInspector*>(FInspector))
    if (TKxCustomInspectorItem* S = I->FocusedItem()) S->DoneEdit(true);
}

// Deleting nodes can move the selection and fire the tree's events. The flag makes the handlers
// ignore them, so none reads an object through a node on its way out. It has to be reset on
// failure too, or later selections would be ignored.
void TKxPropertyStoreEditorControl::ClearTree() {
  FClearingTree = true;
  try {
    FPropertyStoreTreeViewIntf->ControlGetItems()->Clear();
  } catch (...) {
    FClearingTree = false;
    throw;
  }
  FClearingTree = false;
  // Done after the nodes are gone: as long as a node points to a component, the editor needs to
  // hear of its end.
  UnwatchAll();
}

// Builds the tree again from FPropertyStore and then selects AObject. A null AObject selects the
// root, and an empty tree clears the inspector. AObject must outlive the rebuild, since its node
// is looked up afterwards.
void TKxPropertyStoreEditorControl::FillTreeView(TPersistent* AObject) {
  if (Destroying()) return;
  if (!FTreeView) CreateControls();
  // What was typed goes to its object before the tree lets go of it.
  FRTTIInspectorControl->ControlSaveEditorValues();
  // Forgetting the object here makes GotoEditObject show it afresh even when it is selected again,
  // as after a move within the same list; its box and rows are then refilled.
  TPersistent* Old = FInspectedObject;
  FInspectedObject = nullptr;
  FInspectedObjectEditorHandler = nullptr;
  FInspectedObjectListEditorHandler = nullptr;
  Release(dynamic_cast<TComponent*>(Old));
  TTreeNodes* Nodes = FPropertyStoreTreeViewIntf->ControlGetItems();
  // The update lock is released on both ways out, since a lock left behind by an exception would
  // keep the tree from repainting.
  Nodes->BeginUpdate();
  try {
    ClearTree();
    FillTreeViewByComponent(Nodes, nullptr, FPropertyStore);
  } catch (...) {
    Nodes->EndUpdate();
    throw;
  }
  Nodes->EndUpdate();
  // The tree is current now, so a rebuild message still waiting in the queue finds the flag down
  // and does nothing, which also keeps the selection made below.
  FTreeStale = false;
  if (AObject)
    GotoEditObject(AObject);
  else if (Nodes->GetCount() > 0)
    GotoEditObject(NodeObject(Nodes->GetFirstNode()));
  else
    GotoEditObject(nullptr);
}

// Works in two modes. Without a parent it adds the root node and calls itself once more with that
// node; with a parent it adds the children of AObject, first its class properties and then its
// list entries, going down into each before the next.
void TKxPropertyStoreEditorControl::FillTreeViewByComponent(TTreeNodes* TreeNodes, TTreeNode* Parent,
                                                            TPersistent* AObject) {
  // Ends the walk for a null object or one without the handler, so an empty store gives an empty
  // tree.
  auto* Handler = HandlerOf<IKxPropertyEditorHandler>(AObject);
  if (!Handler) return;
  if (!Parent) {
    TTreeNode* Root = TreeNodes->AddChildObject(nullptr, Handler->GetVisibleObjectName(), AObject);
    Watch(AObject);
    FillTreeViewByComponent(TreeNodes, Root, AObject);
    return;
  }
  // An object that holds one of its ancestors would nest without end.
  auto OnPath = [Parent](TPersistent* O) {
    // The search starts one level above Parent, because Parent is the node of AObject itself and
    // AddChild compares that one separately. If A holds B and B holds A, then at B the parent node
    // is A's, and A is not added again. Other branches are not searched, so an object held in two
    // places gets two nodes.
    for (TTreeNode* N = Parent->GetParent(); N; N = N->GetParent())
      if (NodeObject(N) == O) return true;
    return false;
  };
  auto AddChild = [&](TPersistent* Child, const String& Text) {
    if (Child == AObject || OnPath(Child)) return;
    TTreeNode* Node = TreeNodes->AddChildObject(Parent, Text, Child);
    Watch(Child);
    FillTreeViewByComponent(TreeNodes, Node, Child);
  };
  FRTTIInspectorControl->ControlSetInspectedObject(AObject);
  for (PPropInfo P : GetPropInfos(AObject->ClassType())) {
    if (P->Kind() != tkClass) continue;
    auto* Value = dynamic_cast<TPersistent*>(GetObjectProp(AObject, P));
    // A property gets a node when it has a value, its holder displays it, and it is not left to
    // the inspector.
    if (!Value || !Handler->IsPropertyDisplayed(P->Name) || !ShowPropertyInTreeView(AObject, P->Name)) continue;
    if (auto* ValueHandler = HandlerOf<IKxPropertyEditorHandler>(Value))
      AddChild(Value, ValueHandler->GetPropertyDisplayName(P->Name));
  }
  // An object can have both properties and entries. Entries without the editor handler are passed
  // over, as they are in FillListBox.
  if (auto* List = HandlerOf<IKxPropertyListEditorHandler>(AObject))
    for (Integer I = 0; I < List->GetEntryCount(); ++I) {
      TPersistent* Entry = List->GetEntry(I);
      if (auto* EntryHandler = HandlerOf<IKxPropertyEditorHandler>(Entry))
        AddChild(Entry, EntryHandler->GetVisibleObjectName());
    }
}

Integer TKxPropertyStoreEditorControl::GetPropCount(TPersistent* Instance) {
  return Instance ? Integer(GetPropInfos(Instance->ClassType()).size()) : 0;
}

// Index follows the order of GetPropInfos and runs from 0 to GetPropCount - 1. A null instance
// gives an empty name whatever the index; with an instance, an index out of range raises
// EListError.
String TKxPropertyStoreEditorControl::GetPropName(TPersistent* Instance, Integer Index) {
  if (!Instance) return String();
  std::vector<PPropInfo> Props = GetPropInfos(Instance->ClassType());
  if (Index < 0 || Index >= Integer(Props.size()))
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return Props[size_t(Index)]->Name;
}

// True means the property gets a node of its own, false that it is left to the inspector. During
// teardown the answer is true, which makes KxInspectorBeforeItemCreate suppress the row.
bool TKxPropertyStoreEditorControl::ShowPropertyInTreeView(TPersistent* PropObject, const String& PropertyName) {
  if (Destroying()) return true;
  if (!PropObject) return false;
  bool Supported = FRTTIInspectorControl && FRTTIInspectorControl->ControlIsPropertySupported(PropertyName);
  // With a handler, the inspector gets the property only if it is edited inline and the inspector
  // supports it. One that is inline but unsupported still goes to the tree, or it could not be
  // reached at all.
  if (auto* Handler = HandlerOf<IKxPropertyEditorHandler>(PropObject))
    return !(Handler->IsPropertyEditedInline(PropertyName) && Supported);
  return !Supported;
}

// Selects the first node that holds AObject, and the selection event does the rest. Null shows
// whatever node is selected now. An object without a node changes nothing.
void TKxPropertyStoreEditorControl::GotoEditObject(TPersistent* AObject) {
  if (Destroying() || !FPropertyStoreTreeViewIntf) return;
  if (!AObject) {
    PropertyStoreTreeViewChange(FTreeView, FPropertyStoreTreeViewIntf->ControlGetSelected());
    return;
  }
  TTreeNodes* Nodes = FPropertyStoreTreeViewIntf->ControlGetItems();
  for (Integer I = 0; I < Nodes->GetCount(); ++I) {
    TTreeNode* Node = Nodes->Item(I);
    if (NodeObject(Node) != AObject) continue;
    // Opens this level only; the nodes below keep their state.
    Node->Expand(false);
    FPropertyStoreTreeViewIntf->ControlSetSelected(Node);
    // Selecting the node that is selected already tells nobody.
    if (FInspectedObject != AObject && FPropertyStoreTreeViewIntf->ControlGetSelected() == Node)
      PropertyStoreTreeViewChange(FTreeView, Node);
    return;
  }
}

// A node whose object has no editor handler, or no node at all, empties the inspector. The object
// is read here, so a node must not outlive it.
void TKxPropertyStoreEditorControl::PropertyStoreTreeViewChange(TObject*, TTreeNode* Node) {
  if (Destroying() || FClearingTree) return;
  TPersistent* O = NodeObject(Node);
  SetInspectedObject(HandlerOf<IKxPropertyEditorHandler>(O) ? O : nullptr);
}

// The change is not refused here. The pending edit is saved first, because it may alter the very
// name that is then copied to the node being left.
void TKxPropertyStoreEditorControl::PropertyStoreTreeViewChanging(TObject*, TTreeNode*, bool& AllowChange) {
  AllowChange = true;
  if (Destroying() || FClearingTree || !FRTTIInspectorControl) return;
  FRTTIInspectorControl->ControlSaveEditorValues();
  // Only the inspected object is known to be alive; it is the one whose
  // node is being left, and a rename made in the inspector shows there.
  TTreeNode* Leaving = FPropertyStoreTreeViewIntf->ControlGetSelected();
  if (!Leaving || !FInspectedObject || NodeObject(Leaving) != FInspectedObject || !FInspectedObjectEditorHandler)
    return;
  String Name = FInspectedObjectEditorHandler->GetVisibleObjectName();
  // An empty name would leave a node without text, so the old text stays.
  if (!Name.empty()) Leaving->SetText(Name);
}

// ---------------------------------------------------------------------------
// Inspected object and list
// ---------------------------------------------------------------------------
void TKxPropertyStoreEditorControl::SetInspectedObject(TPersistent* Value) {
  if (Destroying()) {
    TPersistent* Old = FInspectedObject;
    FInspectedObject = nullptr;
    FInspectedObjectEditorHandler = nullptr;
    FInspectedObjectListEditorHandler = nullptr;
    // The inspector goes with the editor and lets go of what it shows by
    // itself; laying it out again may no longer be possible here.
    Release(dynamic_cast<TComponent*>(Old));
    return;
  }
  // The field takes the new value before the old object is released, since Release compares
  // against the field. Setting the same object again thus keeps its notification, while a replaced
  // one can lose it.
  TPersistent* Old = FInspectedObject;
  FInspectedObject = Value;
  if (auto* C = dynamic_cast<TComponent*>(Value)) C->FreeNotification(this);
  Release(dynamic_cast<TComponent*>(Old));
  // Set before the inspector gets the object: OnDisplayProperty and the other inspector events
  // answer from these handlers, and would otherwise judge the new object's properties by the old
  // object.
  FInspectedObjectEditorHandler = HandlerOf<IKxPropertyEditorHandler>(Value);
  FInspectedObjectListEditorHandler = HandlerOf<IKxPropertyListEditorHandler>(Value);
  if (!FRTTIInspectorControl) return;
  // The inspector still shows the previous object at this point, so a pending edit goes there.
  // That object must therefore still be alive.
  FRTTIInspectorControl->ControlSaveEditorValues();
  FRTTIInspectorControl->ControlSetInspectedObject(Value);
  // For a list, the inspector moves above the buttons and the box. For other objects it fills the
  // edit area alone and the list panel is hidden.
  if (FInspectedObjectListEditorHandler) {
    FListPanel->SetVisible(true);
    FInspector->SetParent(FListInspectorPanel);
    FInspectorPanel->SetVisible(false);
    // The count refers to the object set above, so it is asked after that. A list without rows of
    // its own gives the whole height to buttons and box.
    FListInspectorPanel->SetVisible(FRTTIInspectorControl->ControlGetVisibleItemsCount() > 0);
    FillListBox();
  } else {
    FInspectorPanel->SetVisible(true);
    FListPanel->SetVisible(false);
    FInspector->SetParent(FInspectorPanel);
  }
  if (FInspectedObjectEditorHandler)
    SetInformation(FInspectedObjectEditorHandler->GetVisibleObjectName(),
                   FInspectedObjectEditorHandler->GetObjectDescription());
  else
    SetInformation("", "");
}

// Stores the entry itself beside its text, since ListBoxEntryIndex finds the list position by that
// object and not by the line.
void TKxPropertyStoreEditorControl::FillListBox() {
  if (Destroying() || !FListBoxControlItems) return;
  TStrings* Items = FListBoxControlItems->ControlGetItems();
  Items->Clear();
  if (!FInspectedObjectListEditorHandler) return;
  for (Integer I = 0; I < FInspectedObjectListEditorHandler->GetEntryCount(); ++I) {
    TPersistent* Entry = FInspectedObjectListEditorHandler->GetEntry(I);
    // The number is the position in the list counted from 1, not the line in the box. If the
    // second of three entries has no handler, the two lines end in [1] and [3].
    if (auto* Handler = HandlerOf<IKxPropertyEditorHandler>(Entry))
      Items->AddObject(Handler->GetVisibleObjectName() + " - " + " [" + IntToStr(I + 1) + "] ", Entry);
  }
}

// Testing the memo is enough, because CreateControls sets the group box pointer before it. The
// caption sits inside the panel, so without a description the name is not visible either.
void TKxPropertyStoreEditorControl::SetInformation(const String& ACaption, const String& AInfo) {
  if (Destroying() || !FInfoMemoDynControl) return;
  FInfoMemoDynControl->ControlSetValue(Variant(AInfo));
  FInfoGroupBoxDynControl->ControlSetCaption(ACaption);
  FInfoPanel->SetVisible(!AInfo.empty());
}

// Puts back the text of the object after the inspector has replaced it with that of a property.
void TKxPropertyStoreEditorControl::PropertyStoreTreeViewEnter(TObject*) {
  if (FInspectedObjectEditorHandler)
    SetInformation(FInspectedObjectEditorHandler->GetVisibleObjectName(),
                   FInspectedObjectEditorHandler->GetObjectDescription());
}

// The counterpart for the inspector: entering it shows the current property without waiting for a
// change of row.
void TKxPropertyStoreEditorControl::RTTIInspectorEnter(TObject*) {
  if (Destroying() || !FInspectedObjectEditorHandler || !FRTTIInspectorControl) return;
  String Name = FRTTIInspectorControl->ControlGetCurrentPropertyName();
  SetInformation(FInspectedObjectEditorHandler->GetPropertyDisplayName(Name),
                 FInspectedObjectEditorHandler->GetPropertyDescription(Name));
}

// Takes the text for the row being moved to; the name of the row being left is not needed. Neither
// argument is altered.
void TKxPropertyStoreEditorControl::OnPropertyChange(String&, String& NewPropertyName) {
  if (FInspectedObjectEditorHandler)
    SetInformation(FInspectedObjectEditorHandler->GetPropertyDisplayName(NewPropertyName),
                   FInspectedObjectEditorHandler->GetPropertyDescription(NewPropertyName));
}

// Without an inspected object no property is displayed. Otherwise it has to be both visible and
// edited inline.
bool TKxPropertyStoreEditorControl::OnDisplayProperty(const String& PropertyName) {
  return FInspectedObjectEditorHandler && FInspectedObjectEditorHandler->IsPropertyDisplayed(PropertyName) &&
         FInspectedObjectEditorHandler->IsPropertyEditedInline(PropertyName);
}

void TKxPropertyStoreEditorControl::KxInspectorAfterItemCreate(TObject*, TKxCustomInspectorItem* Item) {
  if (Item && FInspectedObjectEditorHandler)
    Item->SetDisplayName(FInspectedObjectEditorHandler->GetPropertyDisplayName(Item->GetName()));
}

// Clearing ItemClass keeps the row from being made, for a property that is hidden or has its own
// tree node. The handler comes from the instance behind the row and not from the inspected object,
// so a nested row is judged by its own holder. Rows without property data or without a handler
// pass unchanged.
void TKxPropertyStoreEditorControl::KxInspectorBeforeItemCreate(TObject*, TKxCustomInspectorData* Data,
                                                                TClass& ItemClass) {
  auto* Prop = dynamic_cast<TKxInspectorPropData*>(Data);
  if (!Prop) return;
  auto* Instance = dynamic_cast<TPersistent*>(Prop->GetInstance());
  auto* Handler = HandlerOf<IKxPropertyEditorHandler>(Instance);
  if (!Handler) return;
  if (!Handler->IsPropertyDisplayed(Prop->GetName()) || ShowPropertyInTreeView(Instance, Prop->GetName()))
    ItemClass = nullptr;
}

// ---------------------------------------------------------------------------
// List buttons
// ---------------------------------------------------------------------------
Integer TKxPropertyStoreEditorControl::ListBoxEntryIndex(Integer ListBoxIndex) {
  TStrings* Items = FListBoxControlItems->ControlGetItems();
  // An index of -1, meaning no selection, ends here as well. Callers must have made sure that a
  // list is inspected, because its handler is used below without a test.
  if (ListBoxIndex < 0 || ListBoxIndex >= Items->Count()) return -1;
  TObject* Entry = Items->GetObject(ListBoxIndex);
  // The box leaves out entries the editor cannot show, so its index need
  // not be the list's.
  for (Integer I = 0; I < FInspectedObjectListEditorHandler->GetEntryCount(); ++I)
    if (FInspectedObjectListEditorHandler->GetEntry(I) == Entry) return I;
  // The entry has left the list since the box was filled; the buttons treat this like no
  // selection.
  return -1;
}

// Gives the position in the list, not in the box, or -1 when there is no list, no box or no
// selected entry. The button handlers rely on this as their one test.
Integer TKxPropertyStoreEditorControl::SelectedEntryIndex() {
  if (!FInspectedObjectListEditorHandler || !FListBoxControlItemIndex) return -1;
  return ListBoxEntryIndex(FListBoxControlItemIndex->ControlGetValue().AsInteger());
}

void TKxPropertyStoreEditorControl::SelectListBoxIndex(Integer Index) {
  if (FListBoxControlItemIndex) FListBoxControlItemIndex->ControlSetValue(Variant(Index));
}

void TKxPropertyStoreEditorControl::ListInsertButtonClick(TObject*) {
  if (!FInspectedObjectListEditorHandler) return;
  // The new entry is in the tree after the rebuild and becomes the selected node. Were null
  // returned, the selection would go to the root.
  FillTreeView(FInspectedObjectListEditorHandler->CreateNewEntry());
}

void TKxPropertyStoreEditorControl::ListCopyButtonClick(TObject*) {
  Integer I = SelectedEntryIndex();
  if (I < 0) return;
  // Unlike an insert, a copy that comes back null leaves tree and selection as they are.
  if (TPersistent* Copy = FInspectedObjectListEditorHandler->CreateEntryCopy(I)) FillTreeView(Copy);
}

// Opens no dialog: it selects the entry's node, and the inspector then shows the entry in place of
// the list.
void TKxPropertyStoreEditorControl::ListEditButtonClick(TObject*) {
  Integer I = SelectedEntryIndex();
  if (I < 0) return;
  if (TPersistent* Entry = FInspectedObjectListEditorHandler->GetEntry(I)) GotoEditObject(Entry);
}

void TKxPropertyStoreEditorControl::ListDeleteButtonClick(TObject*) {
  Integer I = SelectedEntryIndex();
  if (I < 0) return;
  if (MessageDlg(RSPropertyStoreEditorDeleteEntry, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) return;
  // The dialog's handlers may have changed the list meanwhile.
  I = SelectedEntryIndex();
  if (I < 0) return;
  // Remembered before the deletion. If the entry is a component and is freed, Notification runs
  // DropShownObjects, which sets FInspectedObject to null and empties the tree; the list could not
  // be selected again from the field.
  TPersistent* List = FInspectedObject;
  FInspectedObjectListEditorHandler->DeleteEntry(I);
  FillTreeView(List);
}

// Delta counts lines of the box, while MoveEntry wants positions in the list, so both ends are
// translated.
void TKxPropertyStoreEditorControl::MoveSelectedEntry(Integer Delta) {
  Integer I = SelectedEntryIndex();
  if (I < 0) return;
  // The entry moves past its neighbour in the box; the first goes no
  // higher, the last no lower.
  Integer BoxIndex = FListBoxControlItemIndex->ControlGetValue().AsInteger() + Delta;
  if (BoxIndex < 0 || BoxIndex >= FListBoxControlItems->ControlGetItems()->Count()) return;
  Integer Target = ListBoxEntryIndex(BoxIndex);
  TPersistent* List = FInspectedObject;
  FInspectedObjectListEditorHandler->MoveEntry(I, Target);
  FillTreeView(List);
  // Has to follow the rebuild, which clears and refills the box. The line moved to is selected, so
  // repeated clicks carry the same entry on.
  SelectListBoxIndex(BoxIndex);
}

void TKxPropertyStoreEditorControl::ListUpButtonClick(TObject*) { MoveSelectedEntry(-1); }

void TKxPropertyStoreEditorControl::ListDownButtonClick(TObject*) { MoveSelectedEntry(1); }

// ---------------------------------------------------------------------------
// Objects that go away
// ---------------------------------------------------------------------------
void TKxPropertyStoreEditorControl::Watch(TPersistent* AObject) {
  auto* C = dynamic_cast<TComponent*>(AObject);
  // Objects that are not components send no free notification and are not recorded. An object with
  // two nodes is recorded once.
  if (!C || std::find(FWatched.begin(), FWatched.end(), C) != FWatched.end()) return;
  C->FreeNotification(this);
  FWatched.push_back(C);
}

void TKxPropertyStoreEditorControl::UnwatchAll() {
  std::vector<TComponent*> Watched;
  // The list is emptied before the loop because Release keeps the notification of anything still
  // in it; walking FWatched directly would release nothing.
  Watched.swap(FWatched);
  for (TComponent* C : Watched) Release(C);
}

// One notification serves three roles: store, inspected object and tree node. It is removed when
// none of them holds the component any longer, so a caller must clear its own field or list entry
// before calling.
void TKxPropertyStoreEditorControl::Release(TComponent* C) {
  if (!C || C == FPropertyStore || C == FInspectedObject) return;
  if (std::find(FWatched.begin(), FWatched.end(), C) != FWatched.end()) return;
  C->RemoveFreeNotification(this);
}

void TKxPropertyStoreEditorControl::DropShownObjects() {
  // The object may be half gone: nothing here may read it, nor write a
  // pending edit into it.
  if (auto* I = dynamic_cast<TKxCustomInspector*>(FInspector))
    if (TKxCustomInspectorItem* Item = I->GetSelected(); Item && Item->GetEditing()) Item->DoneEdit(true);
  TPersistent* Old = FInspectedObject;
  FInspectedObject = nullptr;
  FInspectedObjectEditorHandler = nullptr;
  FInspectedObjectListEditorHandler = nullptr;
  Release(dynamic_cast<TComponent*>(Old));
  if (FRTTIInspectorControl) FRTTIInspectorControl->ControlSetInspectedObject(nullptr);
  if (FListBoxControlItems) FListBoxControlItems->ControlGetItems()->Clear();
  // ClearTree mutes the selection events, so no node's object is read, and it also releases the
  // components still watched.
  if (FPropertyStoreTreeViewIntf) ClearTree();
  SetInformation("", "");
}

void TKxPropertyStoreEditorControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != opRemove || !AComponent) return;
  // A component can be in several roles at once, as the store is when its root node is selected,
  // so each of the three is cleared separately below.
  bool Shown = AComponent == FPropertyStore || AComponent == FInspectedObject ||
               std::find(FWatched.begin(), FWatched.end(), AComponent) != FWatched.end();
  if (!Shown) return;
  if (AComponent == FPropertyStore) FPropertyStore = nullptr;
  FWatched.erase(std::remove(FWatched.begin(), FWatched.end(), AComponent), FWatched.end());
  // Never asked to forget us while it tells that it goes.
  if (AComponent == FInspectedObject) FInspectedObject = nullptr;
  if (Destroying()) return;
  DropShownObjects();
  // A part of the store went: the store itself may be on its way out, so
  // the tree is rebuilt once that is settled.
  if (FPropertyStore) {
    // When several parts go one after another, each may post a message. The first to arrive
    // rebuilds the tree and lowers the flag, and the rest do nothing.
    FTreeStale = true;
    if (HandleAllocated()) PostMessage(Handle(), CM_KXPROPSTOREREBUILD, 0, 0);
  }
}

void TKxPropertyStoreEditorControl::WndProc(TMessage& M) {
  if (M.Msg == CM_KXPROPSTOREREBUILD) {
    // The state is tested again because it may have changed since the message was posted: the
    // store may have gone, or another rebuild may have come first.
    if (FTreeStale && FPropertyStore && !Destroying()) FillTreeView(nullptr);
    return;
  }
  TCustomControl::WndProc(M);
}

// ---------------------------------------------------------------------------
// TKxPropertyStoreEditorForm
// ---------------------------------------------------------------------------
using TEditorForm = TKxPropertyStoreEditorForm;

// The defaults given for BorderIcons and Position have to match what the constructor sets. A value
// equal to its default is not written, so a mismatch would change the form when it is read back.
VCL_CLASS_EX(TKxPropertyStoreEditorForm, TForm, &DefaultFactory<TKxPropertyStoreEditorForm>,
             Published<TEditorForm>(Rec)
                 .Redeclare("BorderIcons").Default(TBorderIcons())
                 .Redeclare("Position").Default(poScreenCenter)
                 // The form binds these itself; only other handlers are written.
                 .Redeclare("OnCreate").Stored(&TEditorForm::IsOnCreateStored)
                 .Redeclare("OnDestroy").Stored(&TEditorForm::IsOnDestroyStored)
                 .Method<&TEditorForm::FormCreate>("FormCreate")
                 .Method<&TEditorForm::FormDestroy>("FormDestroy")
                 .Method<&TEditorForm::OkButtonClick>("OkButtonClick")
                 .Method<&TEditorForm::CancelButtonClick>("CancelButtonClick"))

TKxPropertyStoreEditorForm::TKxPropertyStoreEditorForm(TComponent* AOwner) : TForm(AOwner) {
  SetClientWidth(586);
  SetClientHeight(394);
  SetBorderIcons(TBorderIcons());
  SetColor(clBtnFace);
  GetFont()->SetName("Tahoma");
  GetFont()->SetHeight(-11);
  SetPosition(poScreenCenter);
  OnCreate = TNotifyEvent::Bind<&TEditorForm::FormCreate>(this, "FormCreate");
  OnDestroy = TNotifyEvent::Bind<&TEditorForm::FormDestroy>(this, "FormDestroy");
}

TKxPropertyStoreEditorForm::~TKxPropertyStoreEditorForm() {
  // OnDestroy would come when only the plain form is left.
  OnDestroy = nullptr;
  // Called directly now that the event is off, so the editor goes while the form is still whole.
  // If the controls were destroyed earlier, the pointer is null and the call does nothing.
  FormDestroy(this);
  if (FPropertyStore) FPropertyStore->RemoveFreeNotification(this);
}

void TKxPropertyStoreEditorForm::FormCreate(TObject*) { CreateFormControls(); }

void TKxPropertyStoreEditorForm::FormDestroy(TObject*) { DestroyFormControls(); }

void TKxPropertyStoreEditorForm::CreateFormControls() {
  // A second call would otherwise add another set of buttons and another editor.
  if (FPropertyStoreEditorControl) return;
  TKxDynControlEngine* Engine = DefaultDynControlEngine();
  TWinControl* BottomPanel = Engine->CreatePanelControl(this, this, "BottomPanel", "", alBottom);
  FBottomPanel = BottomPanel;
  IntfCast<IKxDynControlCommon>(BottomPanel)->ControlSetTabOrder(0);
  SetPanelBorder(BottomPanel, 0);
  // Aligned to the bottom, the panel spans the form (it may not be laid
  // out yet).
  Integer PanelWidth = std::max(BottomPanel->Width(), ClientWidth());
  FOKButton = Engine->CreateButtonControl(this, BottomPanel, "OKButton", RSPropertyStoreEditorDialogButtonOk, "",
                                          TNotifyEvent::Bind<&TEditorForm::OkButtonClick>(this, "OkButtonClick"));
  FCancelButton =
      Engine->CreateButtonControl(this, BottomPanel, "CancelButton", RSPropertyStoreEditorDialogButtonCancel, "",
                                  TNotifyEvent::Bind<&TEditorForm::CancelButtonClick>(this, "CancelButtonClick"));
  // At a width of 586, OK spans 426 to 501 and Cancel 506 to 581, which leaves 5 between them and
  // 5 to the right edge.
  FOKButton->SetBounds(PanelWidth - 2 * 75 - 10, 3, 75, 25);
  FCancelButton->SetBounds(PanelWidth - 75 - 5, 3, 75, 25);
  // Set after the bounds, so that the distance to the right edge placed above is the one kept when
  // the form is resized.
  for (TButton* B : {FOKButton, FCancelButton}) IntfCast<IKxDynControlCommon>(B)->ControlSetAnchors({akTop, akRight});
  FOKButton->SetModalResult(mrOk);
  FCancelButton->SetModalResult(mrCancel);
  // Gives 32: the button height of 25, a margin of 3 above and below, and 1 more.
  BottomPanel->SetHeight(2 * 3 + 25 + 1);
  FPropertyStoreEditorControl = new TKxPropertyStoreEditorControl(this);
  FPropertyStoreEditorControl->SetParent(this);
  FPropertyStoreEditorControl->SetAlign(alClient);
  // A store set before the controls existed was merely kept in the field; it reaches the editor
  // here, once the editor has its parent.
  FPropertyStoreEditorControl->SetPropertyStore(FPropertyStore);
  SetCaption(RSPropertyStoreEditorDialogCaptionEditProperties);
}

// A refused value keeps the dialog open, with the editor holding the text
// to correct; the user's other changes stay in the copy. The refusal was
// shown already when the editor lost the focus to the button, so it is not
// shown a second time.
void TKxPropertyStoreEditorForm::OkButtonClick(TObject*) {
  if (!FPropertyStoreEditorControl) return;
  try {
    FPropertyStoreEditorControl->SaveEditorValues();
  } catch (Exception&) {
    // The button has already put mrOk into the form when its click handler runs. Resetting it here
    // is what keeps the modal loop going.
    SetModalResult(mrNone);
    if (auto* I = dynamic_cast<TKxCustomInspector*>(FPropertyStoreEditorControl->GetInspector()))
      if (TKxCustomInspectorItem* S = I->FocusedItem()) S->SetFocus();
  }
}

// Saves on the way out with mrOk, for an edit that OkButtonClick did not write. Here a refused
// value no longer holds the dialog open: the text is dropped, the error shown and the closing goes
// on. With another result, such as Cancel, nothing is saved.
bool TKxPropertyStoreEditorForm::CloseQuery() {
  if (!TForm::CloseQuery()) return false;
  if (ModalResult() == mrOk && FPropertyStoreEditorControl) {
    try {
      FPropertyStoreEditorControl->SaveEditorValues();
    } catch (Exception&) {
      FPropertyStoreEditorControl->DropEditorValue();
      Application->HandleException(this);
    }
  }
  return true;
}

// Safe to repeat, since deleting a null pointer has no effect. The bottom panel is left to the
// form.
void TKxPropertyStoreEditorForm::DestroyFormControls() {
  delete FPropertyStoreEditorControl;
  FPropertyStoreEditorControl = nullptr;
}

// The editor comes first because it may refuse the component with an exception; the form then
// still holds the old store, as the editor does. It also writes a pending edit into the old store
// before that is let go.
void TKxPropertyStoreEditorForm::SetPropertyStore(TComponent* Value) {
  if (Value == FPropertyStore) return;
  if (FPropertyStoreEditorControl) FPropertyStoreEditorControl->SetPropertyStore(Value);
  if (FPropertyStore) FPropertyStore->RemoveFreeNotification(this);
  FPropertyStore = Value;
  if (FPropertyStore) FPropertyStore->FreeNotification(this);
}

// False while the event is the constructor's own binding, which exists on each new form without
// being read in. The const_cast is there because Bind takes a plain pointer; the form is not
// changed.
bool TKxPropertyStoreEditorForm::IsOnCreateStored() const {
  return OnCreate.AsMethod() != TNotifyEvent::Bind<&TEditorForm::FormCreate>(const_cast<TEditorForm*>(this), "FormCreate").AsMethod();
}

bool TKxPropertyStoreEditorForm::IsOnDestroyStored() const {
  return OnDestroy.AsMethod() !=
         TNotifyEvent::Bind<&TEditorForm::FormDestroy>(const_cast<TEditorForm*>(this), "FormDestroy").AsMethod();
}

// Leaves out the panel and the editor when children are enumerated, as for streaming.
// CreateFormControls builds both itself, and a form read back would otherwise have them twice.
void TKxPropertyStoreEditorForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  TForm::GetChildren(
      [&](TComponent* Child) {
        if (Child != FBottomPanel && Child != FPropertyStoreEditorControl) Proc(Child);
      },
      Root);
}

// Clears the pointers to what is going, so that neither the destructor nor a later
// SetPropertyStore calls into a freed component.
void TKxPropertyStoreEditorForm::Notification(TComponent* AComponent, TOperation Operation) {
  TForm::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FBottomPanel) FBottomPanel = nullptr;
  if (Operation == opRemove && AComponent == FPropertyStore) FPropertyStore = nullptr;
  if (Operation == opRemove && AComponent == FPropertyStoreEditorControl) FPropertyStoreEditorControl = nullptr;
}

// Tells whether a component went while a dialog was open.
class TKxPropertyStoreEditWatch : public TComponent {
  VCL_DECLARE_CLASS(TKxPropertyStoreEditWatch, TComponent)
 public:
  // Has no owner, so it can live on the stack. Null is accepted and gives a watch that reports
  // null from the start.
  explicit TKxPropertyStoreEditWatch(TComponent* AWatched) : TComponent(nullptr), FWatched(AWatched) {
    if (FWatched) FWatched->FreeNotification(this);
  }
  ~TKxPropertyStoreEditWatch() override {
    // A component that has gone already left FWatched null, so it is not called here.
    if (FWatched) FWatched->RemoveFreeNotification(this);
  }
  TComponent* Watched() const { return FWatched; }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FWatched) FWatched = nullptr;
  }

 private:
  TComponent* FWatched;
};

VCL_CLASS_EX(TKxPropertyStoreEditWatch, TComponent, nullptr, {})

bool EditPropertyStore(TKxCustomPropertyStore* PropertyStore) {
  if (!PropertyStore) return false;
  // The order of these three locals matters. They are destroyed in reverse, so on Cancel or an
  // exception the dialog goes first, while the copy it shows is still alive, and the watch goes
  // last.
  TKxPropertyStoreEditWatch Store(PropertyStore);
  // Cloned without an owner, which leaves the unique_ptr alone responsible for freeing it.
  std::unique_ptr<TKxCustomPropertyStore> Copy(PropertyStore->Clone(nullptr));
  std::unique_ptr<TKxPropertyStoreEditorForm> Dialog(CreateNewForm<TKxPropertyStoreEditorForm>(Application));
  Dialog->SetPropertyStore(Copy.get());
  // Whatever result is not mrOk discards the copy with its changes; the original has not been
  // touched up to here.
  if (Dialog->ShowModal() != mrOk) return false;
  // Letting go of the copy writes the edit still open in the inspector (the
  // dialog's closing normally did so already); a value the copy refuses is
  // dropped alone, with its error shown, and every other change is kept.
  if (TKxPropertyStoreEditorControl* C = Dialog->GetEditorControl()) {
    try {
      C->SaveEditorValues();
    } catch (Exception&) {
      C->DropEditorValue();
      Application->HandleException(C);
    }
  }
  // Must come before Assign: detaching makes the editor write out what is pending, and the copy
  // has to be final by then.
  Dialog->SetPropertyStore(nullptr);
  // The pointer passed in cannot tell whether its store still exists, so the watch is asked before
  // it is used again.
  if (!Store.Watched())
    throw EQuillException("EditPropertyStore: the store was freed while it was being edited");
  PropertyStore->Assign(Copy.get());
  return true;
}

}  // namespace kx
