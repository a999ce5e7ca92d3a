/*
 * Binds the common controls (tabs, status bars, headers, trees, list views, rich edits,
 * animations) to scripts in both directions. For calls from scripts, RegisterKxInterpreterAdapter
 * makes one TUnitReg and passes it to a helper per control family; each helper selects a class and
 * hangs members on it. For calls to scripts, the event class packs a framework event into an
 * argument list, runs the script function and copies the changeable arguments back. Tree nodes and
 * list items go out through converters that refuse one that is not live. Data pointers go through
 * one shared table, which swaps program addresses for tokens.
 */
#include "KxInterpreter_ComCtrls.h"

#include <unordered_map>

#include "KxInterpreterAdapterKit.internal.h"

namespace kx {

// ---------------------------------------------------------------------------
// Tree nodes and list items
// ---------------------------------------------------------------------------
namespace adapt {

// Nodes and items are deleted by the program (and by their views) whenever
// it likes. Scripts hold them as every object, through the object table:
// once one is deleted, the values scripts hold of it raise the freed-object
// error, and its slot serves other objects.
template <class T>
Variant ItemValue(T* X) {
  // An object that is not a live node or item (being made or gone) is not handed out.
  if (X && !T::Serial(X)) throw EInvalidOperation("The " + T::StaticClass()->Name + " does not exist");
  // A null pointer skips the check above and is converted like any other value, so "no node" or
  // "no selection" does not raise; only a non-null object without a serial does.
  return O2V(X);
}

// These specializations make every typed binding and every To(Node) below use ItemValue. They have
// to stand before the first use of the conversion for the type, because a specialization declared
// after an implicit instantiation is ill-formed.
template <>
struct Conv<TTreeNode*> {
  static TTreeNode* From(const Variant& V) { return ToObj<TTreeNode>(V); }
  static Variant To(TTreeNode* X) { return ItemValue(X); }
};
// List items follow the same rule as tree nodes: the liveness check sits on the way out in To,
// while From leaves the checking of the incoming value to ToObj.
template <>
struct Conv<TListItem*> {
  static TListItem* From(const Variant& V) { return ToObj<TListItem>(V); }
  static Variant To(TListItem* X) { return ItemValue(X); }
};

}  // namespace adapt

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxInterpreterComCtrlsEvent, TKxInterpreterEvent, nullptr, (void)0)

namespace {
using adapt::To;
// Takes an object as it is, without the serial check. The handlers use it for senders, panels,
// sections and columns; nodes and items go through To instead, so that a dead one raises before
// the script runs.
Variant Obj(TObject* O) { return O2V(O); }
}  // namespace

// Shows the pattern of the handlers with a changeable argument: the value goes in with the list,
// the script may change it in Args, and it is read back by position after the call. Here Sender is
// Values[0] and AllowChange is Values[1]. If the call throws, the copy back is skipped and the
// caller's flag keeps the value it came with.
void TKxInterpreterComCtrlsEvent::HandleTabChanging(TObject* Sender, bool& AllowChange) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), AllowChange});
  // The index has to follow the order of the list above. Putting another argument before
  // AllowChange without moving this index would read the wrong value back.
  AllowChange = Args.Values[1].AsBoolean();
}
// The rectangle goes as a record value, which script functions do not take:
// the interpreter refuses the call (error 2).
void TKxInterpreterComCtrlsEvent::HandleDrawPanel(TStatusBar* StatusBar, TStatusPanel* Panel, const TRect& Rect) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(StatusBar), Obj(Panel), To(Rect)});
}
void TKxInterpreterComCtrlsEvent::HandleDrawSection(THeaderControl* HeaderControl, THeaderSection* Section,
                                                    const TRect& Rect, bool Pressed) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(HeaderControl), Obj(Section), To(Rect), Pressed});
}
void TKxInterpreterComCtrlsEvent::HandleSectionNotify(THeaderControl* HeaderControl, THeaderSection* Section) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(HeaderControl), Obj(Section)});
}
// State goes as its ordinal, so a script compares it with the names tsTrackBegin, tsTrackMove and
// tsTrackEnd that Headers registers. Width is passed by value and nothing is read back: a script
// can watch the tracking but not change it here.
void TKxInterpreterComCtrlsEvent::HandleSectionTrack(THeaderControl* HeaderControl, THeaderSection* Section,
                                                     Integer Width, TSectionTrackState State) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(HeaderControl), Obj(Section), Width, Integer(State)});
}
// Also does the work for the editing, expanding and collapsing events, which have the same shape:
// sender, node, flag. A change to the argument list here changes all four. The flag is third in
// the list, hence Values[2]. A node without a serial raises in To before the script is called.
void TKxInterpreterComCtrlsEvent::HandleTVChanging(TObject* Sender, TTreeNode* Node, bool& AllowChange) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Node), AllowChange});
  AllowChange = Args.Values[2].AsBoolean();
}
// Also serves the expanded event. Nothing is copied back, so whatever the script does to its
// arguments has no effect on the caller.
void TKxInterpreterComCtrlsEvent::HandleTVChanged(TObject* Sender, TTreeNode* Node) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Node)});
}
void TKxInterpreterComCtrlsEvent::HandleTVEditing(TObject* Sender, TTreeNode* Node, bool& AllowEdit) {
  HandleTVChanging(Sender, Node, AllowEdit);
}
// S is both input and output: the script gets the edited text and may replace it. It is assigned
// back after each call that returns, whether or not the script touched it.
void TKxInterpreterComCtrlsEvent::HandleTVEdited(TObject* Sender, TTreeNode* Node, String& S) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Node), S});
  S = Args.Values[2].AsString();
}
void TKxInterpreterComCtrlsEvent::HandleTVExpanding(TObject* Sender, TTreeNode* Node, bool& AllowExpansion) {
  HandleTVChanging(Sender, Node, AllowExpansion);
}
void TKxInterpreterComCtrlsEvent::HandleTVCollapsing(TObject* Sender, TTreeNode* Node, bool& AllowCollapse) {
  HandleTVChanging(Sender, Node, AllowCollapse);
}
void TKxInterpreterComCtrlsEvent::HandleTVExpanded(TObject* Sender, TTreeNode* Node) { HandleTVChanged(Sender, Node); }
// Compare is the fifth argument (Sender 0, Node1 1, Node2 2, Data 3, Compare 4), so the result is
// read from Values[4]. Its incoming value is passed along as the start value. Data is passed by
// value, and a change the script makes to it is dropped.
void TKxInterpreterComCtrlsEvent::HandleTVCompare(TObject* Sender, TTreeNode* Node1, TTreeNode* Node2, Integer Data,
                                                  Integer& Compare) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Node1), To(Node2), Data, Compare});
  Compare = Args.Values[4].AsInteger();
}
void TKxInterpreterComCtrlsEvent::HandleRichEditResize(TObject* Sender, TRect Rect) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Rect)});
}
// The two rich-edit events with a flag behind two numbers.
void TKxInterpreterComCtrlsEvent::HandleRichEditProtectChange(TObject* Sender, Integer StartPos, Integer EndPos,
                                                              bool& AllowChange) {
  // The argument order is shared with the save-clipboard event, which forwards here. The two
  // numbers take positions 1 and 2, and the flag takes position 3.
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), StartPos, EndPos, AllowChange});
  AllowChange = Args.Values[3].AsBoolean();
}
// The script sees NumObjects and NumChars in the places where the protect event has StartPos and
// EndPos. Only positions matter to the call, so the different meaning of the numbers does no harm.
void TKxInterpreterComCtrlsEvent::HandleRichEditSaveClipboard(TObject* Sender, Integer NumObjects, Integer NumChars,
                                                              bool& SaveClipboard) {
  HandleRichEditProtectChange(Sender, NumObjects, NumChars, SaveClipboard);
}
// The button travels as a number; the names btNext and btPrev that a script compares it with are
// registered in SmallControls.
void TKxInterpreterComCtrlsEvent::HandleUDClick(TObject* Sender, TUDBtnType Button) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), Integer(Button)});
}
// Sender and a flag are all this event has, so the tab handler's packing and reading back fit it
// unchanged.
void TKxInterpreterComCtrlsEvent::HandleUDChanging(TObject* Sender, bool& AllowChange) {
  HandleTabChanging(Sender, AllowChange);
}
// The item must still have its serial when the event fires; otherwise To raises and the script
// function is not reached.
void TKxInterpreterComCtrlsEvent::HandleLVDeleted(TObject* Sender, TListItem* Item) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item)});
}
// Has the same layout as the tree's editing handler but cannot forward to it, because the second
// argument is a TListItem and not a TTreeNode.
void TKxInterpreterComCtrlsEvent::HandleLVEditing(TObject* Sender, TListItem* Item, bool& AllowEdit) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item), AllowEdit});
  AllowEdit = Args.Values[2].AsBoolean();
}
void TKxInterpreterComCtrlsEvent::HandleLVEdited(TObject* Sender, TListItem* Item, String& S) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item), S});
  S = Args.Values[2].AsString();
}
// Change is sent as its ordinal, to be compared with ctText, ctImage and ctState from ListViews.
void TKxInterpreterComCtrlsEvent::HandleLVChange(TObject* Sender, TListItem* Item, TItemChange Change) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item), Integer(Change)});
}
// Adds the kind of change before the flag, which moves the flag to Values[3], one further than in
// HandleLVEditing.
void TKxInterpreterComCtrlsEvent::HandleLVChanging(TObject* Sender, TListItem* Item, TItemChange Change,
                                                   bool& AllowChange) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item), Integer(Change), AllowChange});
  AllowChange = Args.Values[3].AsBoolean();
}
// The column goes through Obj since columns have no converter of their own here; the serial check
// covers only nodes and items.
void TKxInterpreterComCtrlsEvent::HandleLVColumnClick(TObject* Sender, TListColumn* Column) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), Obj(Column)});
}
// Uses the same five positions as the tree's compare handler, so the result again comes from
// Values[4].
void TKxInterpreterComCtrlsEvent::HandleLVCompare(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data,
                                                  Integer& Compare) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {Obj(Sender), To(Item1), To(Item2), Data, Compare});
  Compare = Args.Values[4].AsInteger();
}

namespace KxInterpreter_ComCtrls {
using namespace adapt;

namespace {

// ---------------------------------------------------------------------------
// Data pointers
// ---------------------------------------------------------------------------

// The data pointers of nodes and items belong to the program: scripts get a
// token for each (the same token for the same pointer), can store a token
// or one of their objects back, and cannot make up an address.
class TDataTokens {
 public:
  // Gives scripts a value that stands for P. Null stays null, an object that scripts already hold
  // comes back with its slot, and any other pointer gets a token. Tokens start at 0x20000 and go
  // up by 16: the first pointer gets 0x20000, the second 0x20010, the third 0x20020.
  Variant ToScript(void* P) {
    if (!P) return P2V(nullptr);
    // An object scripts were given comes back as a pointer value that
    // keeps its slot, so casting it back is checked.
    Variant Stored = KxStoredPointer(P);
    if (HasSlot(Stored)) return Stored;
    // One lock covers both maps. The next number comes from the size of FTokens, so two threads
    // adding at once could otherwise pick the same token.
    std::lock_guard<std::mutex> G(FLock);
    // For a pointer already in the map, try_emplace leaves the entry alone and returns it, which
    // keeps the token the same on each read. New numbers stay unique only because entries are
    // never removed: after an erase the size would drop and a number still in use would be given
    // out again.
    auto It = FTokens.try_emplace(P, uintptr_t(0x20000) + FTokens.size() * 16).first;
    // Fills the reverse direction for FromScript. For a known token this changes nothing, so it
    // can run on every read.
    FPointers.try_emplace(It->second, P);
    // The token is cast to a pointer only so that it travels as a pointer value. It is a key into
    // FPointers and must not be dereferenced.
    return P2V(reinterpret_cast<void*>(It->second));
  }
  // Undoes ToScript for a value that a script stores or searches for. Empty, null and a nil
  // pointer give null; an object gives its own address; a pointer value must be a known token or
  // carry an object slot. The rest raises, including a plain integer: 131072 equals the first
  // token, 0x20000, but has the wrong type code.
  void* FromScript(const Variant& V) {
    const TVarData& D = V.Data();
    if (D.VType == varEmpty || D.VType == varNull) return nullptr;
    // The object's address itself goes into the data field without a token. ToScript later asks
    // KxStoredPointer about that address before it thinks of making a token.
    if (D.VType == varObject()) return ToObj<TObject>(V);
    if (D.VType == varPointer()) {
      if (!D.VPointer) return nullptr;
      std::lock_guard<std::mutex> G(FLock);
      // The number is only looked up, never used as an address. With two pointers known, 0x20010
      // finds the second one, while 0x20020 finds nothing and ends in the error below unless the
      // value has a slot.
      auto It = FPointers.find(reinterpret_cast<uintptr_t>(D.VPointer));
      if (It != FPointers.end()) return It->second;
      if (HasSlot(V)) return V2O(V);
    }
    throw EInvalidOperation(
        "A data pointer takes nil, an object or a value read from Data; scripts cannot give addresses");
  }

 private:
  // The slot sits in the two reserved fields of the variant. They are combined with a bitwise or,
  // so one non-zero field is enough, and a pointer value with both at zero counts as having no
  // slot.
  static bool HasSlot(const Variant& V) { return V.Data().Reserved2 | V.Data().Reserved3; }
  // Guards FTokens and FPointers together; the two must change under the same lock to stay exact
  // inverses.
  std::mutex FLock;
  // Program pointer to token. Keyed by address alone, so a later block at the same address gets
  // the token of the earlier one.
  std::unordered_map<void*, uintptr_t> FTokens;
  // Token back to program pointer, the only way a token turns into an address.
  std::unordered_map<uintptr_t, void*> FPointers;
};
// Makes the single table on first use and never destroys it, so it can still be used while other
// static objects are being torn down. Because nodes, items and FindData share it, a token read
// from a node can be stored in a list item or searched for in a list view.
TDataTokens& DataTokens() {
  static auto* T = new TDataTokens;
  return *T;
}

// A node's item id is a number the tree gives (no address); it goes as a
// pointer value and comes back the same way.
HTREEITEM ToItemId(const Variant& V) { return reinterpret_cast<HTREEITEM>(V2P(V)); }

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
template <class T>
void Creator(TUnitReg& R) {
  // Selects T as the current class: the Get, Set, Prop and Method calls that follow are hung on it
  // until the next Class call. The helpers below therefore depend on their order, and a member
  // moved past another Creator would land on a different class.
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
}
// A constructor whose one argument is the owner of the given class.
template <class T, class TOwner>
void CreatorOf(TUnitReg& R) {
  // Also leaves T selected, so the members of T follow a CreatorOf call just as they follow
  // Creator. The owner type differs from class to class: a status panel takes a collection, while
  // the list of panels takes the status bar.
  R.Class<T>();
  R.Get("Create", KX_GET(V = To(new T(Arg<TOwner*>(A, 0)))), 1);
}
// An indexed read and write with one index; the index of the write carries
// the null type code.
template <class TOwner, class TItem, auto Getter, auto Setter>
void Indexed(TUnitReg& R, const String& Name) {
  // The script's index is only converted to an Integer here; what an index out of range does is up
  // to the getter.
  R.IGet(Name, KX_GET(V = To((Self<TOwner>(A)->*Getter)(Arg<Integer>(A, 0)))));
  // Goes straight to the adapter to be able to pass the type code list, and so has to name the
  // class itself through R.Current(). Indexed must therefore come after the Class, Creator or
  // CreatorOf call of its owner. The assigned value is converted to TItem before the setter sees
  // it.
  R.Adapter()->AddISet(R.Current(), Name,
                       KX_SET((Self<TOwner>(A)->*Setter)(Arg<Integer>(A, 0), From<TItem*>(V))), 1, {varNull});
}
// An object property whose write takes the framework's class.
template <auto Getter, auto Setter>
void ObjProp(TUnitReg& R, const String& Name) {
  R.Prop<Getter, Setter>(Name);
}

void TabsAndPages(TUnitReg& R) {
  // Only names are given to Enum, so their order is all that ties them to the framework's values.
  // This holds for the lists in the other helpers too: a name put in the middle would shift those
  // after it against the ordinals that event handlers send.
  R.Enum({"tpTop", "tpBottom"});
  R.Class<TCustomTabControl>();
  Creator<TTabControl>(R);

  Creator<TTabSheet>(R);
  R.Get("TabIndex", &Read<&TTabSheet::GetTabIndex>);
  R.Prop<&TTabSheet::GetPageControl, &TTabSheet::SetPageControl>("PageControl");

  Creator<TPageControl>(R);
  R.ReadOnly<&TPageControl::GetPageCount>("PageCount");
  R.Method<&TPageControl::FindNextPage>("FindNextPage");
  // Only pages whose tab shows are chosen.
  R.Get("SelectNextPage", KX_GET(Self<TPageControl>(A)->SelectNextPage(Arg<bool>(A, 0), true)), 1);
  R.Method<&TPageControl::Pages>("Pages");
}

void StatusBars(TUnitReg& R) {
  R.Enum({"psText", "psOwnerDraw"});
  R.Enum({"pbNone", "pbLowered", "pbRaised"});
  // A single panel is created in a collection, but the panel list below is created for a
  // TStatusBar.
  CreatorOf<TStatusPanel, TCollection>(R);
  R.Get("Assign", &Assign<TStatusPanel>, 1);
  CreatorOf<TStatusPanels, TStatusBar>(R);
  R.Get("Add", KX_GET(V = To(Self<TStatusPanels>(A)->Add())));
  Indexed<TStatusPanels, TStatusPanel, &TStatusPanels::Items, &TStatusPanels::SetItem>(R, "Items");
  Creator<TStatusBar>(R);
  // The bar's own canvas: scripts draw on it, never free it.
  R.Get("Canvas", KX_GET(V = Held(Self<TStatusBar>(A)->Canvas(), "TStatusBar")));
}

void Headers(TUnitReg& R) {
  R.Enum({"hsText", "hsOwnerDraw"});
  R.Enum({"tsTrackBegin", "tsTrackMove", "tsTrackEnd"});
  CreatorOf<THeaderSection, TCollection>(R);
  R.Method<&THeaderSection::Left>("Left");
  R.Method<&THeaderSection::Right>("Right");
  R.Get("Assign", &Assign<THeaderSection>, 1);
  CreatorOf<THeaderSections, THeaderControl>(R);
  R.Get("Add", KX_GET(V = To(Self<THeaderSections>(A)->Add())));
  Indexed<THeaderSections, THeaderSection, &THeaderSections::Items, &THeaderSections::SetItem>(R, "Items");
  Creator<THeaderControl>(R);
  // Follows the rule of the status bar's canvas: Held marks it as belonging to the control, so
  // scripts may draw on it but not free it.
  R.Get("Canvas", KX_GET(V = Held(Self<THeaderControl>(A)->Canvas(), "THeaderControl")));
}

// Members of nodes, items and views that take or give a node's or item's
// data pointer.
template <class T>
void DataProp(TUnitReg& R) {
  // The raw pointer from GetData does not reach the script; it gets what ToScript makes of it.
  R.Get("Data", KX_GET(V = DataTokens().ToScript(Self<T>(A)->GetData())));
  // FromScript runs before SetData, so a value it refuses raises while the node or item still has
  // its old data.
  R.Set("Data", KX_SET(Self<T>(A)->SetData(DataTokens().FromScript(V))));
}
// AddObject and its kin: relative node, text, data.
template <TTreeNode* (TTreeNodes::*Add)(TTreeNode*, const String&, void*)>
void AddObjectCall(TUnitReg& R, const String& Name) {
  // One body serves five calls, with the method to run as a template argument. The third value is
  // taken raw from A.Values, since a data pointer needs the token table and not the usual
  // conversion. All three arguments are converted before Add runs, so a refused data value leaves
  // the tree without a half-made node.
  R.Get(Name, KX_GET({
          TTreeNodes* N = Self<TTreeNodes>(A);
          TTreeNode* Relative = Arg<TTreeNode*>(A, 0);
          String Text = Arg<String>(A, 1);
          void* Data = DataTokens().FromScript(A.Values[2]);
          V = To((N->*Add)(Relative, Text, Data));
        }), 3);
}

void TreeNodes(TUnitReg& R) {
  R.Enum({"nsCut", "nsDropHilited", "nsFocused", "nsSelected", "nsExpanded"});
  R.Enum({"naAdd", "naAddFirst", "naAddChild", "naAddChildFirst", "naInsert"});
  R.Enum({"taAddFirst", "taAdd", "taInsert"});
  CreatorOf<TTreeNode, TTreeNodes>(R);
  // Only the direct children are sorted.
  R.Get("AlphaSort", KX_GET(V = Self<TTreeNode>(A)->AlphaSort(false)));
  R.Method<&TTreeNode::EditText>("EditText");
  R.ReadOnly<&TTreeNode::GetDeleting>("Deleting");
  R.ReadOnly<&TTreeNode::GetIsVisible>("IsVisible");
  // One getter is registered under two names, GetHandle and Handle, so both give the same number.
  const auto Handle = KX_GET(V = Integer(Self<TTreeNode>(A)->GetHandle()));
  R.Get("GetHandle", Handle);
  R.ReadOnly<&TTreeNode::GetAbsoluteIndex>("AbsoluteIndex");
  R.ReadOnly<&TTreeNode::GetCount>("Count");
  R.Get("Handle", Handle);
  R.ReadOnly<&TTreeNode::GetIndex>("Index");
  R.ReadOnly<&TTreeNode::GetLevel>("Level");
  // Pairs with GetNode of the node list, which turns the value back through ToItemId. It does not
  // use the token table, so an id and a Data token are not interchangeable.
  R.Get("ItemId", KX_GET(V = P2V(Self<TTreeNode>(A)->GetItemId())));
  // The navigation members without arguments are registered as read-only values, although their
  // names begin with Get. GetNextChild and GetPrevChild are registered further down as methods
  // instead.
  R.ReadOnly<&TTreeNode::GetFirstChild>("GetFirstChild");
  R.ReadOnly<&TTreeNode::GetLastChild>("GetLastChild");
  R.ReadOnly<&TTreeNode::GetNext>("GetNext");
  R.ReadOnly<&TTreeNode::GetNextSibling>("GetNextSibling");
  R.ReadOnly<&TTreeNode::GetNextVisible>("GetNextVisible");
  R.ReadOnly<&TTreeNode::GetPrev>("GetPrev");
  R.ReadOnly<&TTreeNode::GetPrevSibling>("GetPrevSibling");
  R.ReadOnly<&TTreeNode::GetPrevVisible>("GetPrevVisible");
  // The node list of the view, reached from a node: the view's to free.
  R.Get("Owner", KX_GET(V = Held(Self<TTreeNode>(A)->Owner(), "TTreeView")));
  R.ReadOnly<&TTreeNode::GetParent>("Parent");
  R.ReadOnly<&TTreeNode::GetTreeView>("TreeView");
  R.Prop<&TTreeNode::GetCut, &TTreeNode::SetCut>("Cut");
  R.Prop<&TTreeNode::GetFocused, &TTreeNode::SetFocused>("Focused");
  R.Prop<&TTreeNode::GetDropTarget, &TTreeNode::SetDropTarget>("DropTarget");
  R.Prop<&TTreeNode::GetSelected, &TTreeNode::SetSelected>("Selected");
  R.Prop<&TTreeNode::GetExpanded, &TTreeNode::SetExpanded>("Expanded");
  R.Prop<&TTreeNode::GetHasChildren, &TTreeNode::SetHasChildren>("HasChildren");
  R.Prop<&TTreeNode::GetImageIndex, &TTreeNode::SetImageIndex>("ImageIndex");
  R.Prop<&TTreeNode::GetOverlayIndex, &TTreeNode::SetOverlayIndex>("OverlayIndex");
  R.Prop<&TTreeNode::GetSelectedIndex, &TTreeNode::SetSelectedIndex>("SelectedIndex");
  R.Prop<&TTreeNode::GetStateIndex, &TTreeNode::SetStateIndex>("StateIndex");
  R.Prop<&TTreeNode::GetText, &TTreeNode::SetText>("Text");
  DataProp<TTreeNode>(R);
  // The class is both owner and item here: the index picks a child, and the value written is
  // converted as a tree node.
  Indexed<TTreeNode, TTreeNode, &TTreeNode::GetItem, &TTreeNode::SetItem>(R, "Item");
  R.Get("Assign", &Assign<TTreeNode>, 1);
  R.Method<&TTreeNode::Collapse>("Collapse");
  R.Get("CustomSort", KX_NOT_DONE("TTreeNode.CustomSort"), 2);
  R.Method<&TTreeNode::Delete>("Delete");
  R.Method<&TTreeNode::DeleteChildren>("DeleteChildren");
  R.Method<&TTreeNode::DisplayRect>("DisplayRect");
  R.Method<&TTreeNode::EndEdit>("EndEdit");
  R.Method<&TTreeNode::Expand>("Expand");
  R.Method<&TTreeNode::GetNextChild>("GetNextChild");
  R.Method<&TTreeNode::GetPrevChild>("GetPrevChild");
  R.Method<&TTreeNode::HasAsParent>("HasAsParent");
  R.Method<&TTreeNode::IndexOf>("IndexOf");
  R.Method<&TTreeNode::MakeVisible>("MakeVisible");
  R.Method<&TTreeNode::MoveTo>("MoveTo");

  // From here on the members belong to the node list and no longer to the single node. Names such
  // as Count, Handle, Owner, Assign and Delete occur in both groups, so a line put on the wrong
  // side of this call registers quietly on the other class.
  CreatorOf<TTreeNodes, TCustomTreeView>(R);
  R.ReadOnly<&TTreeNodes::Count>("Count");
  R.Get("Handle", KX_GET(V = Integer(Self<TTreeNodes>(A)->Handle())));
  R.ReadOnly<&TTreeNodes::GetFirstNode>("GetFirstNode");
  R.ReadOnly<&TTreeNodes::Owner>("Owner");
  R.Method<&TTreeNodes::Add>("Add");
  R.Method<&TTreeNodes::AddFirst>("AddFirst");
  R.Method<&TTreeNodes::AddChild>("AddChild");
  R.Method<&TTreeNodes::AddChildFirst>("AddChildFirst");
  R.Method<&TTreeNodes::Insert>("Insert");
  // The plain forms above bind directly with Method; these five need AddObjectCall because of
  // their data argument.
  AddObjectCall<&TTreeNodes::AddObject>(R, "AddObject");
  AddObjectCall<&TTreeNodes::AddObjectFirst>(R, "AddObjectFirst");
  AddObjectCall<&TTreeNodes::AddChildObject>(R, "AddChildObject");
  AddObjectCall<&TTreeNodes::AddChildObjectFirst>(R, "AddChildObjectFirst");
  AddObjectCall<&TTreeNodes::InsertObject>(R, "InsertObject");
  R.Get("Assign", &Assign<TTreeNodes>, 1);
  R.Method<&TTreeNodes::BeginUpdate>("BeginUpdate");
  R.Method<&TTreeNodes::Clear>("Clear");
  R.Method<&TTreeNodes::Delete>("Delete");
  R.Method<&TTreeNodes::EndUpdate>("EndUpdate");
  R.Get("GetNode", KX_GET(V = To(Self<TTreeNodes>(A)->GetNode(ToItemId(A.Values[0])))), 1);
  R.Method<&TTreeNodes::Item>("Item");
}

void TreeViews(TUnitReg& R) {
  R.Enum({"htAbove", "htBelow", "htNowhere", "htOnItem", "htOnButton", "htOnIcon", "htOnIndent", "htOnLabel",
          "htOnRight", "htOnStateIcon", "htToLeft", "htToRight"});
  R.Enum({"stNone", "stData", "stText", "stBoth"});
  // The members are hung on the base class, and TTreeView at the end of this helper gets only its
  // constructor. List views and rich edits are laid out the same way.
  R.Class<TCustomTreeView>();
  // Every level is sorted.
  R.Get("AlphaSort", KX_GET(V = Self<TCustomTreeView>(A)->AlphaSort(true)));
  R.Method<&TCustomTreeView::IsEditing>("IsEditing");
  // The node read or written here goes through the node converter: with no drop target the script
  // gets the converted null, and a node that is not live raises.
  ObjProp<&TCustomTreeView::GetDropTarget, &TCustomTreeView::SetDropTarget>(R, "DropTarget");
  ObjProp<&TCustomTreeView::GetSelected, &TCustomTreeView::SetSelected>(R, "Selected");
  ObjProp<&TCustomTreeView::GetTopItem, &TCustomTreeView::SetTopItem>(R, "TopItem");
  R.Get("CustomSort", KX_NOT_DONE("TCustomTreeView.CustomSort"), 2);
  R.Method<&TCustomTreeView::FullCollapse>("FullCollapse");
  R.Method<&TCustomTreeView::FullExpand>("FullExpand");
  R.Method<&TCustomTreeView::GetHitTestInfoAt>("GetHitTestInfoAt");
  R.Method<&TCustomTreeView::GetNodeAt>("GetNodeAt");
  R.Method<&TCustomTreeView::LoadFromFile>("LoadFromFile");
  R.Method<&TCustomTreeView::LoadFromStream>("LoadFromStream");
  R.Method<&TCustomTreeView::SaveToFile>("SaveToFile");
  R.Method<&TCustomTreeView::SaveToStream>("SaveToStream");
  Creator<TTreeView>(R);
}

void Bars(TUnitReg& R) {
  R.Enum({"trHorizontal", "trVertical"});
  R.Enum({"tmBottomRight", "tmTopLeft", "tmBoth"});
  R.Enum({"tsNone", "tsAuto", "tsManual"});
  Creator<TTrackBar>(R);
  R.Method<&TTrackBar::SetTick>("SetTick");
  Creator<TProgressBar>(R);
  R.Method<&TProgressBar::StepIt>("StepIt");
  R.Method<&TProgressBar::StepBy>("StepBy");
}

void RichEdits(TUnitReg& R) {
  R.Enum({"atSelected", "atDefaultText"});
  R.Enum({"caBold", "caColor", "caFace", "caItalic", "caSize", "caStrikeOut", "caUnderline", "caProtected"});
  R.Class<TTextAttributes>();
  // Takes a second argument, the attribute type, which CreatorOf has no place for; hence the
  // constructor written out here. The type is converted from the script's value with ToEnum.
  R.Get("Create", KX_GET(V = To(new TTextAttributes(Arg<TCustomRichEdit*>(A, 0), ToEnum<TAttributeType>(A.Values[1])))), 2);
  R.ReadOnly<&TTextAttributes::GetConsistentAttributes>("ConsistentAttributes");
  R.Prop<&TTextAttributes::GetCharset, &TTextAttributes::SetCharset>("Charset");
  R.Prop<&TTextAttributes::GetColor, &TTextAttributes::SetColor>("Color");
  R.Prop<&TTextAttributes::GetPitch, &TTextAttributes::SetPitch>("Pitch");
  R.Prop<&TTextAttributes::GetSize, &TTextAttributes::SetSize>("Size");
  R.Prop<&TTextAttributes::GetHeight, &TTextAttributes::SetHeight>("Height");
  R.Prop<&TTextAttributes::GetName, &TTextAttributes::SetName>("Name");
  R.Prop<&TTextAttributes::GetProtected, &TTextAttributes::SetProtected>("Protected");
  R.Prop<&TTextAttributes::GetStyle, &TTextAttributes::SetStyle>("Style");
  R.Get("Assign", &Assign<TTextAttributes>, 1);

  R.Enum({"nsNone", "nsBullet"});
  CreatorOf<TParaAttributes, TCustomRichEdit>(R);
  R.Prop<&TParaAttributes::GetAlignment, &TParaAttributes::SetAlignment>("Alignment");
  R.Prop<&TParaAttributes::GetFirstIndent, &TParaAttributes::SetFirstIndent>("FirstIndent");
  R.Prop<&TParaAttributes::GetLeftIndent, &TParaAttributes::SetLeftIndent>("LeftIndent");
  R.Prop<&TParaAttributes::GetNumbering, &TParaAttributes::SetNumbering>("Numbering");
  R.Prop<&TParaAttributes::GetRightIndent, &TParaAttributes::SetRightIndent>("RightIndent");
  R.Prop<&TParaAttributes::GetTabCount, &TParaAttributes::SetTabCount>("TabCount");
  // The tab index goes in parentheses (a plain member with one argument).
  R.Get("Tab", KX_GET(V = Self<TParaAttributes>(A)->GetTab(Narrow<Byte>(A.Values[0]))), 1);
  // The tab index is argument 0 and the new position arrives separately in V. The index is
  // narrowed to a Byte as in the read, so usable values are 0 to 255. The type code list is the
  // same as the one Indexed passes.
  R.Set("Tab", KX_SET(Self<TParaAttributes>(A)->SetTab(Narrow<Byte>(A.Values[0]), V.AsInteger())), 1, {varNull});
  R.Get("Assign", &Assign<TParaAttributes>, 1);

  R.Enum({"stWholeWord", "stMatchCase"});
  R.Class<TCustomRichEdit>();
  R.Get("Paragraph", &Read<&TCustomRichEdit::Paragraph>);
  R.Prop<&TCustomRichEdit::GetDefAttributes, &TCustomRichEdit::SetDefAttributes>("DefAttributes");
  R.Prop<&TCustomRichEdit::GetSelAttributes, &TCustomRichEdit::SetSelAttributes>("SelAttributes");
  // PageRect is a data member without getter and setter, so it is bound as a field and not with
  // Prop.
  R.FieldProp<&TCustomRichEdit::PageRect>("PageRect");
  R.Method<&TCustomRichEdit::Clear>("Clear");
  R.Method<&TCustomRichEdit::FindText>("FindText");
  R.Get("GetSelTextBuf", &GetSelTextBuf, 2);
  R.Method<&TCustomRichEdit::Print>("Print");
  Creator<TRichEdit>(R);
}

void SmallControls(TUnitReg& R) {
  R.Enum({"udLeft", "udRight"});
  R.Enum({"udHorizontal", "udVertical"});
  // The order matters to HandleUDClick, which sends the button as an ordinal.
  R.Enum({"btNext", "btPrev"});
  R.Class<TCustomUpDown>();
  Creator<TUpDown>(R);
  R.Enum({"hkShift", "hkCtrl", "hkAlt", "hkExt"});
  R.Enum({"hcNone", "hcShift", "hcCtrl", "hcAlt", "hcShiftCtrl", "hcShiftAlt", "hcCtrlAlt", "hcShiftCtrlAlt"});
  R.Class<TCustomHotKey>();
  Creator<THotKey>(R);
}

void ListItems(TUnitReg& R) {
  CreatorOf<TListColumn, TCollection>(R);
  R.ReadOnly<&TListColumn::GetWidthType>("WidthType");
  R.Get("Assign", &Assign<TListColumn>, 1);
  CreatorOf<TListColumns, TCustomListView>(R);
  R.Get("Add", KX_GET(V = To(Self<TListColumns>(A)->Add())));
  R.ReadOnly<&TListColumns::Owner_>("Owner");
  // The setter is the one inherited from TCollection. The value is still converted as a
  // TListColumn first, so the general collection method is given a column.
  Indexed<TListColumns, TListColumn, &TListColumns::Items, &TCollection::SetItem>(R, "Items");

  R.Enum({"drBounds", "drIcon", "drLabel", "drSelectBounds"});
  CreatorOf<TListItem, TListItems>(R);
  R.Get("EditCaption", KX_GET(V = Self<TListItem>(A)->EditCaption()));
  R.Get("Handle", KX_GET(V = Integer(Self<TListItem>(A)->GetHandle())));
  R.ReadOnly<&TListItem::GetIndex>("Index");
  R.ReadOnly<&TListItem::GetListView>("ListView");
  R.Get("Owner", KX_GET(V = Held(Self<TListItem>(A)->Owner(), "TListView")));
  R.ReadOnly<&TListItem::GetPosition>("GetPosition");
  R.Prop<&TListItem::GetCaption, &TListItem::SetCaption>("Caption");
  R.Prop<&TListItem::GetChecked, &TListItem::SetChecked>("Checked");
  R.Prop<&TListItem::GetCut, &TListItem::SetCut>("Cut");
  R.Prop<&TListItem::GetDropTarget, &TListItem::SetDropTarget>("DropTarget");
  R.Prop<&TListItem::GetFocused, &TListItem::SetFocused>("Focused");
  R.Prop<&TListItem::GetSelected, &TListItem::SetSelected>("Selected");
  R.Prop<&TListItem::GetImageIndex, &TListItem::SetImageIndex>("ImageIndex");
  R.Prop<&TListItem::GetLeft, &TListItem::SetLeft>("Left");
  R.Prop<&TListItem::GetOverlayIndex, &TListItem::SetOverlayIndex>("OverlayIndex");
  R.Prop<&TListItem::GetStateIndex, &TListItem::SetStateIndex>("StateIndex");
  R.Prop<&TListItem::GetTop, &TListItem::SetTop>("Top");
  // Uses the same token table as the tree nodes, so the same program pointer reads as the same
  // token in both kinds of view.
  DataProp<TListItem>(R);
  // The sub-item list as a plain member, like the other string lists: read
  // as Item.SubItems and indexed after the read (Item.SubItems[0]);
  // assigning a list copies it.
  R.Prop<&TListItem::GetSubItems, &TListItem::SetSubItems>("SubItems");
  R.Method<&TListItem::CancelEdit>("CancelEdit");
  R.Method<&TListItem::Delete>("Delete");
  R.Method<&TListItem::DisplayRect>("DisplayRect");
  R.Method<&TListItem::MakeVisible>("MakeVisible");
  R.Method<&TListItem::Update>("Update");
  R.Method<&TListItem::SetPosition>("SetPosition");

  CreatorOf<TListItems, TCustomListView>(R);
  R.ReadOnly<&TListItems::GetCount>("Count");
  R.Get("Handle", KX_GET(V = Integer(Self<TListItems>(A)->GetHandle())));
  R.Get("Add", KX_GET(V = To(Self<TListItems>(A)->Add())));
  R.ReadOnly<&TListItems::Owner_>("Owner");
  Indexed<TListItems, TListItem, &TListItems::GetItem, &TListItems::SetItem>(R, "Item");
  R.Get("Assign", &Assign<TListItems>, 1);
  R.Method<&TListItems::BeginUpdate>("BeginUpdate");
  R.Method<&TListItems::Clear>("Clear");
  R.Method<&TListItems::Delete>("Delete");
  R.Method<&TListItems::EndUpdate>("EndUpdate");
  R.Method<&TListItems::IndexOf>("IndexOf");
  R.Method<&TListItems::Insert>("Insert");
}

void ListViews(TUnitReg& R) {
  R.Enum({"iaTop", "iaLeft"});
  R.Enum({"arAlignBottom", "arAlignLeft", "arAlignRight", "arAlignTop", "arDefault", "arSnapToGrid"});
  R.Enum({"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
  R.Enum({"isNone", "isCut", "isDropHilited", "isFocused", "isSelected"});
  R.Enum({"ctText", "ctImage", "ctState"});
  R.Enum({"sdLeft", "sdRight", "sdAbove", "sdBelow", "sdAll"});
  R.Class<TCustomListView>();
  R.Method<&TCustomListView::AlphaSort>("AlphaSort");
  R.Method<&TCustomListView::IsEditing>("IsEditing");
  R.ReadOnly<&TCustomListView::GetSelCount>("SelCount");
  R.Method<&TCustomListView::GetVisibleRowCount>("VisibleRowCount");
  R.ReadOnly<&TCustomListView::GetSearchString>("GetSearchString");
  R.Method<&TCustomListView::GetTopItem>("TopItem");
  R.Method<&TCustomListView::GetViewOrigin>("ViewOrigin");
  R.Method<&TCustomListView::GetBoundingRect>("BoundingRect");
  R.Prop<&TCustomListView::GetCheckboxes, &TCustomListView::SetCheckboxes>("Checkboxes");
  R.Prop<&TCustomListView::GetGridLines, &TCustomListView::SetGridLines>("GridLines");
  R.Prop<&TCustomListView::GetHotTrack, &TCustomListView::SetHotTrack>("HotTrack");
  R.Prop<&TCustomListView::GetRowSelect, &TCustomListView::SetRowSelect>("RowSelect");
  ObjProp<&TCustomListView::GetDropTarget, &TCustomListView::SetDropTarget>(R, "DropTarget");
  ObjProp<&TCustomListView::GetItemFocused, &TCustomListView::SetItemFocused>(R, "ItemFocused");
  ObjProp<&TCustomListView::GetSelected, &TCustomListView::SetSelected>(R, "Selected");
  R.Method<&TCustomListView::Arrange>("Arrange");
  R.Method<&TCustomListView::Column>("Column");
  R.Get("CustomSort", KX_NOT_DONE("TCustomListView.CustomSort"), 2);
  R.Method<&TCustomListView::FindCaption>("FindCaption");
  // The token has to be turned back into the program's pointer before the search, since the list
  // view compares its own pointers and knows nothing of tokens. Nil searches for null data, and a
  // made-up number raises before the search starts. The found item, or null when there is none,
  // goes out through the item converter.
  R.Get("FindData", KX_GET({
          TCustomListView* L = Self<TCustomListView>(A);
          Integer Start = Arg<Integer>(A, 0);
          void* Data = DataTokens().FromScript(A.Values[1]);
          V = To(L->FindData(Start, Data, Arg<bool>(A, 2), Arg<bool>(A, 3)));
        }), 4);
  R.Method<&TCustomListView::GetItemAt>("GetItemAt");
  R.Method<&TCustomListView::GetNearestItem>("GetNearestItem");
  R.Method<&TCustomListView::GetNextItem>("GetNextItem");
  R.Method<&TCustomListView::Scroll>("Scroll");
  R.Method<&TCustomListView::StringWidth>("StringWidth");
  R.Method<&TCustomListView::UpdateItems>("UpdateItems");
  Creator<TListView>(R);
}

void Animations(TUnitReg& R) {
  // As in the other helpers, the names stand in the order of the framework's values and are given
  // without numbers.
  R.Enum({"aviNone", "aviFindFolder", "aviFindFile", "aviFindComputer", "aviCopyFiles", "aviCopyFile",
          "aviRecycleFile", "aviEmptyRecycle", "aviDeleteFile"});
  Creator<TAnimate>(R);
  R.Method<&TAnimate::FrameCount>("FrameCount");
  R.Method<&TAnimate::FrameHeight>("FrameHeight");
  R.Method<&TAnimate::FrameWidth>("FrameWidth");
  R.Prop<&TAnimate::GetOpen, &TAnimate::SetOpen>("Open");
  // A module handle: written through a 64-bit integer cut to 32 bits.
  R.Get("ResHandle", &Read<&TAnimate::GetResHandle>);
  R.Set("ResHandle", KX_SET(Self<TAnimate>(A)->SetResHandle(ToCardinal(V))));
  R.Prop<&TAnimate::GetResId, &TAnimate::SetResId>("ResId");
  R.Prop<&TAnimate::GetResName, &TAnimate::SetResName>("ResName");
  R.Method<&TAnimate::Play>("Play");
  R.Method<&TAnimate::Reset>("Reset");
  R.Method<&TAnimate::Seek>("Seek");
  R.Method<&TAnimate::Stop>("Stop");
}

}  // namespace

// Runs the helpers first and then the events, all through one R registering under the unit name
// "ComCtrls". Since each helper selects its own classes, none relies on the class that the one
// before it left selected.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "ComCtrls");
  TabsAndPages(R);
  StatusBars(R);
  Headers(R);
  TreeNodes(R);
  TreeViews(R);
  Bars(R);
  RichEdits(R);
  SmallControls(R);
  ListItems(R);
  ListViews(R);
  Animations(R);

  using E = TKxInterpreterComCtrlsEvent;
  // Each line ties a framework event type to the method that serves it and to the name scripts
  // know it by. The method's parameters have to fit the event type, which is why events that only
  // forward, such as HandleTVExpanding, still have a method of their own.
  R.Event<TTabChangingEvent, &E::HandleTabChanging>("TTabChangingEvent");
  R.Event<TDrawPanelEvent, &E::HandleDrawPanel>("TDrawPanelEvent");
  R.Event<TDrawSectionEvent, &E::HandleDrawSection>("TDrawSectionEvent");
  R.Event<TSectionNotifyEvent, &E::HandleSectionNotify>("TSectionNotifyEvent");
  R.Event<TSectionTrackEvent, &E::HandleSectionTrack>("TSectionTrackEvent");
  R.Event<TTVChangingEvent, &E::HandleTVChanging>("TTVChangingEvent");
  R.Event<TTVChangedEvent, &E::HandleTVChanged>("TTVChangedEvent");
  R.Event<TTVEditingEvent, &E::HandleTVEditing>("TTVEditingEvent");
  R.Event<TTVEditedEvent, &E::HandleTVEdited>("TTVEditedEvent");
  R.Event<TTVExpandingEvent, &E::HandleTVExpanding>("TTVExpandingEvent");
  R.Event<TTVCollapsingEvent, &E::HandleTVCollapsing>("TTVCollapsingEvent");
  R.Event<TTVExpandedEvent, &E::HandleTVExpanded>("TTVExpandedEvent");
  R.Event<TTVCompareEvent, &E::HandleTVCompare>("TTVCompareEvent");
  R.Event<TRichEditResizeEvent, &E::HandleRichEditResize>("TRichEditResizeEvent");
  R.Event<TRichEditProtectChange, &E::HandleRichEditProtectChange>("TRichEditProtectChange");
  R.Event<TRichEditSaveClipboard, &E::HandleRichEditSaveClipboard>("TRichEditSaveClipboard");
  R.Event<TUDClickEvent, &E::HandleUDClick>("TUDClickEvent");
  R.Event<TUDChangingEvent, &E::HandleUDChanging>("TUDChangingEvent");
  R.Event<TLVDeletedEvent, &E::HandleLVDeleted>("TLVDeletedEvent");
  R.Event<TLVEditingEvent, &E::HandleLVEditing>("TLVEditingEvent");
  R.Event<TLVEditedEvent, &E::HandleLVEdited>("TLVEditedEvent");
  R.Event<TLVChangeEvent, &E::HandleLVChange>("TLVChangeEvent");
  R.Event<TLVChangingEvent, &E::HandleLVChanging>("TLVChangingEvent");
  R.Event<TLVColumnClickEvent, &E::HandleLVColumnClick>("TLVColumnClickEvent");
  R.Event<TLVCompareEvent, &E::HandleLVCompare>("TLVCompareEvent");

  // Registers the classes with the framework itself, by which streamed forms find a class by its
  // name. This is separate from the script bindings above: a class added with Creator does not get
  // into this list by itself. The TCustom base classes are not listed.
  RegisterClasses({TTabSheet::StaticClass(), TPageControl::StaticClass(), TStatusPanel::StaticClass(),
                   TStatusPanels::StaticClass(), TStatusBar::StaticClass(), THeaderSection::StaticClass(),
                   THeaderSections::StaticClass(), THeaderControl::StaticClass(), TTreeNode::StaticClass(),
                   TTreeNodes::StaticClass(), TTreeView::StaticClass(), TTrackBar::StaticClass(),
                   TProgressBar::StaticClass(), TTextAttributes::StaticClass(), TParaAttributes::StaticClass(),
                   TRichEdit::StaticClass(), TUpDown::StaticClass(), THotKey::StaticClass(),
                   TListColumn::StaticClass(), TListColumns::StaticClass(), TListItem::StaticClass(),
                   TListItems::StaticClass(), TListView::StaticClass(), TAnimate::StaticClass()});
}

}  // namespace KxInterpreter_ComCtrls
}  // namespace kx
