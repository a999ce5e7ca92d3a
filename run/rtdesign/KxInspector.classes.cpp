// Object, component, font, font-name, string-list and method items.
#include <algorithm>
#include <cstdint>
#include <functional>

#include "KxInspector.h"
#include "KxSysUtils.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "win/Windows.h"

namespace kx {

// Implements the inspector rows whose value is an object, a component reference, a font, a font
// name, a string list or a bound method. A row reads its value through its data object as an
// ordinal or a method, turns it into text for display, and looks typed text up in the row's own
// value list or method table to write it back. Object rows also build child rows for the object's
// properties and replace them when another object is assigned. Components that rows refer to can
// be freed at any time, so rows hear of their end through watches made by Follow and drop what
// they held. The modal editors check, once the dialog closes, that the row and its object are
// still there before they write anything.
const String RsStringListEditorCaption = "String List Editor";
const String RsButtonOKCaption = "&OK";
const String RsButtonCancelCaption = "Cancel";
const String RsOneLineCaption = "1 line";
const String RsXLinesCaption = " lines";
// This text and the next tell apart the two ways a registration can clash: the instance is listed
// under another name, or the name belongs to another instance. The method texts below make the
// same distinction.
const String RsEInstanceAlreadyExists = "Instance already exists with another name";
const String RsENameAlreadyExistsForInstance = "Name already exists for another instance";
const String RsEInstanceNonexistent = "Instance does not exist";
const String RsENamedInstanceNonexistent = "Instance named '%s' does not exist";
const String RsEMethodAlreadyExists = "Method already exists with another name";
const String RsENameAlreadyExistsForMethod = "Name already exists for another method";
const String RsEMethodNonexistent = "Method does not exist";
const String RsENamedMethodNonexistent = "Method named '%s' does not exist";
const String RsENoPublishedMethod = "The class %s publishes no method at that address";

namespace {
const String RsInvalidPropValue = "%s is not a valid value";

// Being noreturn, it serves as a plain guard in the setters: the code after the call runs only for
// valid text. The text is quoted in the message, so abc is reported as 'abc' is not a valid value.
[[noreturn]] void InvalidValue(const String& Text) { throw EKxInspectorItem(Format(RsInvalidPropValue, {QuotedStr(Text)})); }

// Holds the inspector's updates for a scope.
struct TUpdateScope {
  // May be null, for a row that has no inspector; both calls are then skipped.
  TKxCustomInspector* I;
  explicit TUpdateScope(TKxCustomInspector* AI) : I(AI) {
    if (I) I->BeginUpdate();
  }
  // Runs on early returns and exceptions too, so that each BeginUpdate gets its EndUpdate.
  ~TUpdateScope() {
    if (I) I->EndUpdate();
  }
};

// Hears components go and tells a callback, so that lists of components
// never keep one that was freed.
class TFreeWatch : public TComponent {
 public:
  // Has no owner: the unique_ptr that holds the watch decides how long it lives.
  explicit TFreeWatch(std::function<void(TComponent*)> AOnFreed) : TComponent(nullptr), OnFreed(std::move(AOnFreed)) {}

 protected:
  // Arrives while the component is being destroyed, so a callback should use the pointer as an
  // address to compare and not call into the object.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && OnFreed) OnFreed(AComponent);
  }

 private:
  std::function<void(TComponent*)> OnFreed;
};

// Starts or ends hearing of C's end; C must be alive (or null). The watch
// is made when first needed: most rows never follow a component, and a
// watch made and freed with each row would weigh on building and clearing.
template <class F>
void Follow(std::unique_ptr<TComponent>& Watch, TComponent* C, bool On, F&& OnFreed) {
  // Lets callers pass the result of a failed cast, or an empty slot, without a test of their own.
  if (!C) return;
  if (On) {
    // The callback is taken only when the watch is made; later calls reuse the first one. Calls
    // that share a watch must therefore pass callbacks that do the same thing.
    if (!Watch) Watch = std::make_unique<TFreeWatch>(std::forward<F>(OnFreed));
    C->FreeNotification(Watch.get());
  } else if (Watch) {
    // Without a watch nothing was ever followed, so there is nothing to take back.
    C->RemoveFreeNotification(Watch.get());
  }
}

// A flag set with one flag added or removed.
template <class S, class F>
S WithFlag(S Flags, F Flag, bool On) {
  // Works on a copy, so the setters can still compare the result with the flags in force and skip
  // a change that changes nothing.
  if (On)
    Flags.Include(Flag);
  else
    Flags.Exclude(Flag);
  return Flags;
}

// A modal helper owned by another component: deleted at the end of the
// scope unless its owner took it along meanwhile.
template <class T>
class TOwnedModal {
 public:
  // The object must not be null, as its end is followed at once.
  explicit TOwnedModal(T* AObj)
      : Obj(AObj), Watch(std::make_unique<TFreeWatch>([this](TComponent* C) {
          if (C == Obj) Obj = nullptr;
        })) {
    Obj->FreeNotification(Watch.get());
  }
  // A null pointer here means that the owner has already deleted the object; deleting it again
  // would free it twice.
  ~TOwnedModal() {
    if (!Obj) return;
    // Taken back first, so that the delete below does not call into this half-finished holder.
    Obj->RemoveFreeNotification(Watch.get());
    delete Obj;
  }
  // A copy would delete the same object twice, and the watch's callback is tied to the address of
  // this holder.
  TOwnedModal(const TOwnedModal&) = delete;
  TOwnedModal& operator=(const TOwnedModal&) = delete;
  T* operator->() const { return Obj; }
  // To be tested after a modal call returns: it is false when the owner freed the object while it
  // was open.
  explicit operator bool() const { return Obj != nullptr; }

 private:
  T* Obj;
  std::unique_ptr<TFreeWatch> Watch;
};

// Object references travel through the data as 64-bit ordinals; going through intptr_t keeps the
// pointer whole on 32-bit and 64-bit targets. A null object is ordinal 0.
TObject* AsObject(Int64 Ordinal) { return reinterpret_cast<TObject*>(intptr_t(Ordinal)); }
Int64 AsOrdinal(const TObject* Obj) { return Int64(reinterpret_cast<intptr_t>(Obj)); }

// Sorts a list by its text, keeping the objects.
void SortList(TStringList& L) {
  // Compares without regard to case and by the user's locale.
  L.CustomSort([](TStringList* S, Integer A, Integer B) { return AnsiCompareText(S->Get(A), S->Get(B)); });
}

// Owners (or instances) in the order the flags ask: sorted by name when
// Sort is set, and the first listed moved to the front when KeepFirst is.
void OrderByName(TStringList& L, bool Sort, bool KeepFirst) {
  if (L.Count() == 0) return;
  // Noted before sorting, since afterwards position 0 may hold another entry.
  TObject* First = L.GetObject(0);
  String FirstName = L.Get(0);
  if (Sort) SortList(L);
  if (KeepFirst) {
    // Found again by object and not by name, as two entries may have the same name. With both
    // flags, Form1, Data, Aux is sorted to Aux, Data, Form1 and ends as Form1, Aux, Data.
    L.Delete(L.IndexOfObject(First));
    L.InsertObject(0, FirstName, First);
  }
}

// Appends the base list's entries, sorted when asked.
void AppendBaseEntries(TStrings* Strings, bool Sort, const std::function<void(TStrings*)>& BaseList) {
  // Collected apart, so that sorting touches only the base entries and leaves the groups already
  // in Strings as they are.
  TStringList Extra;
  BaseList(&Extra);
  if (Sort) SortList(Extra);
  Strings->AddStrings(&Extra);
}
}  // namespace

VCL_ENUM(TInspectorClassFlag, icfCreateMemberItems, icfShowClassName, icfRenderAsCategory)
VCL_SET(TInspectorClassFlags, TInspectorClassFlag)
VCL_ENUM(TInspectorComponentFlag, icfShowOwnerNames, icfNoShowFirstOwnerName, icfSortComponents, icfSortOwners,
         icfKeepFirstOwnerAsFirst)
VCL_SET(TInspectorComponentFlags, TInspectorComponentFlag)
VCL_ENUM(TInspectorTMethodFlag, imfShowInstanceNames, imfNoShowFirstInstanceName, imfSortMethods, imfSortInstances,
         imfKeepFirstInstanceAsFirst)
VCL_SET(TInspectorTMethodFlags, TInspectorTMethodFlag)

#define KX_CLASS_ITEM_CLASS(Name_, Parent_, Body_)                                           \
  VCL_CLASS_EX(Name_, Parent_, nullptr, {                                                    \
    RegisterInspectorItemClass(Rec, [](TKxCustomInspectorItem* P, TKxCustomInspectorData* D) \
                                        -> TKxCustomInspectorItem* { return new Name_(P, D); }); \
    Body_;                                                                                   \
  })

KX_CLASS_ITEM_CLASS(TKxInspectorClassItem, TKxCustomInspectorItem, {
  using I = TKxInspectorClassItem;
  Published<I>(Rec)
      .Prop("ItemClassFlags", &I::GetItemClassFlags, &I::SetItemClassFlags)
      .Type(TInspectorClassFlagsTypeInfo())
      .Prop("CreateMemberItems", &I::GetCreateMemberItems, &I::SetCreateMemberItems)
      .Prop("RenderAsCategory", &I::GetRenderAsCategory, &I::SetRenderAsCategory).Default(false)
      .Prop("ShowClassName", &I::GetShowClassName, &I::SetShowClassName);
})
KX_CLASS_ITEM_CLASS(TKxInspectorFontItem, TKxInspectorClassItem, (void)0)
KX_CLASS_ITEM_CLASS(TKxInspectorFontNameItem, TKxInspectorStringItem, {
  using I = TKxInspectorFontNameItem;
  Published<I>(Rec).Prop("UseFont", &I::GetUseFont, &I::SetUseFont).Default(false);
})
KX_CLASS_ITEM_CLASS(TKxInspectorTStringsItem, TKxCustomInspectorItem, (void)0)
KX_CLASS_ITEM_CLASS(TKxInspectorTMethodItem, TKxCustomInspectorItem, {
  using I = TKxInspectorTMethodItem;
  Published<I>(Rec)
      .Prop("ItemTMethodFlags", &I::GetItemTMethodFlags, &I::SetItemTMethodFlags)
      .Type(TInspectorTMethodFlagsTypeInfo())
      .Default(Int64(TInspectorTMethodFlags{imfShowInstanceNames, imfNoShowFirstInstanceName, imfSortMethods,
                                            imfSortInstances, imfKeepFirstInstanceAsFirst}
                         .ToInt()))
      .Prop("ShowInstanceNames", &I::GetShowInstanceNames, &I::SetShowInstanceNames).Default(true)
      .Prop("NoShowFirstInstanceName", &I::GetNoShowFirstInstanceName, &I::SetNoShowFirstInstanceName)
      .Default(true)
      .Prop("SortMethods", &I::GetSortMethods, &I::SetSortMethods).Default(true)
      .Prop("SortInstances", &I::GetSortInstances, &I::SetSortInstances).Default(true)
      .Prop("KeepFirstInstanceAsFirst", &I::GetKeepFirstInstanceAsFirst, &I::SetKeepFirstInstanceAsFirst)
      .Default(true);
})
VCL_CLASS_EX(TSLEditorForm, TCustomForm, nullptr, (void)0)

// ---------------------------------------------------------------------------
// Class item
// ---------------------------------------------------------------------------
TKxInspectorClassItem::TKxInspectorClassItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  // The declared class, not the object now assigned, picks the defaults, so a row whose value is
  // null gets them too. A row with no declared class falls to the last case.
  TClass C = DeclaredClass();
  if (C && C->InheritsFrom(TComponent::StaticClass())) {
    // A component property is a reference to choose from a list, and its text is a name from that
    // list instead of a class name.
    SetFlags(GetFlags() + TInspectorItemFlags{iifValueList});
    FItemClassFlags = TInspectorClassFlags{icfCreateMemberItems};
  } else if (C && C->InheritsFrom(TPersistent::StaticClass())) {
    // An object such as a font is part of its holder: it shows its class in brackets and opens
    // into its properties.
    FItemClassFlags = TInspectorClassFlags{icfCreateMemberItems, icfShowClassName};
  } else {
    // Other classes get no member rows unless a flag is set later.
    FItemClassFlags = TInspectorClassFlags{icfShowClassName};
  }
}

// Ends the hearing of the followed component, whose watch would otherwise call back into a row
// that is gone.
TKxInspectorClassItem::~TKxInspectorClassItem() { FollowMemberInstance(nullptr); }

// Called by the watch while the component is being destroyed. An edit in a row below this one is
// cancelled first, as its editor would otherwise outlive the row that DeleteMembers removes.
void TKxInspectorClassItem::MemberComponentFreed(TComponent* C) {
  // Ignores news of a component that this row no longer follows.
  if (C != FMemberComponent) return;
  // The rows of a component that went show nothing any more. It is being
  // destroyed: an edit in one of them has nothing left to write to.
  if (TKxCustomInspector* I = GetInspector())
    if (TKxCustomInspectorItem* S = I->GetSelected(); S && S != this && S->GetEditing())
      for (const TKxCustomInspectorItem* P = S->GetParent(); P; P = P->GetParent())
        if (P == this) {
          // True cancels the edit, so that nothing is written to the dying component.
          S->DoneEdit(true);
          break;
        }
  DeleteMembers();
  // Cleared here as well because DeleteMembers returns early when the data is no longer
  // initialised. A later object could otherwise be taken for the old one if it got the same
  // address.
  FLastMemberInstance = nullptr;
  FMemberComponent = nullptr;
}

// Null when there is no data or its type is not a class; callers have to allow for both.
TClass TKxInspectorClassItem::DeclaredClass() const {
  PTypeInfo T = GetData() ? GetData()->GetTypeInfo() : nullptr;
  return T && T->Kind == tkClass ? T->ClassType : nullptr;
}

// The data is asked for its value only after it is known to be initialised, assigned and to have
// one. Null thus means either no readable value or a null reference.
TObject* TKxInspectorClassItem::ReferencedObject() const {
  TKxCustomInspectorData* D = GetData();
  if (!D || !D->IsInitialized() || !D->IsAssigned() || !D->HasValue()) return nullptr;
  return AsObject(D->GetAsOrdinal());
}

// Only a component is followed, and asked while it is alive: any other
// object may be gone by the time the rows are left.
void TKxInspectorClassItem::FollowMemberInstance(TObject* Value) {
  // Keeps the notification as it is when nothing changes, and makes a second call with null
  // harmless.
  if (Value == FLastMemberInstance) return;
  auto Freed = [this](TComponent* C) { MemberComponentFreed(C); };
  // Must come before FMemberComponent is overwritten, or the old component would go on reporting
  // to this row.
  Follow(FMemberWatch, FMemberComponent, false, Freed);
  // Kept for any kind of object, but used only as an address to compare: an object that is not a
  // component may be freed without notice.
  FLastMemberInstance = Value;
  // The cast reads the object, so Value must be alive here. For anything but a component the
  // result is null and Follow does nothing.
  FMemberComponent = dynamic_cast<TComponent*>(Value);
  Follow(FMemberWatch, FMemberComponent, true, Freed);
}

// With neither a button nor a list there is no way to enter an object reference, so such a row is
// not editable.
bool TKxInspectorClassItem::CanEdit() const {
  return TKxCustomInspectorItem::CanEdit() && (HasFlag(iifEditButton) || HasFlag(iifValueList));
}

String TKxInspectorClassItem::GetDisplayValue() const {
  // Reads the ordinal directly, so the row must have data when its text is asked for.
  TObject* Obj = AsObject(GetData()->GetAsOrdinal());
  if (GetShowClassName()) {
    if (Obj) return "(" + Obj->ClassName() + ")";
    // With no object the declared class stands in, so an unassigned font property still reads
    // (TFont).
    TClass C = DeclaredClass();
    return "(" + (C ? C->Name : String()) + ")";
  }
  if (!Obj) return String();
  TStringList L;
  // GetValueList is not const, but here it fills a local list. Using the same list as
  // SetDisplayValue makes the shown text one that can be typed back.
  const_cast<TKxInspectorClassItem*>(this)->GetValueList(&L);
  Integer I = L.IndexOfObject(Obj);
  // An object that the list does not offer, such as one of an owner not listed, shows as empty
  // text.
  return I >= 0 ? L.Get(I) : String();
}

// Empty text clears the reference. Other text must match an entry of the value list, prefix
// included; otherwise an exception is raised and the data keeps its value.
void TKxInspectorClassItem::SetDisplayValue(const String& Value) {
  if (Value.empty()) {
    GetData()->SetAsOrdinal(0);
    return;
  }
  TStringList L;
  GetValueList(&L);
  Integer I = L.IndexOf(Value);
  if (I < 0) InvalidValue(Value);
  GetData()->SetAsOrdinal(AsOrdinal(L.GetObject(I)));
}

// Rows follow a newly assigned object; the same object keeps its rows (and
// an edit running in one of them).
void TKxInspectorClassItem::InvalidateItem() {
  TKxCustomInspectorItem::InvalidateItem();
  // Rows are first built by InvalidateMetaData; until then, or when no flag asks for members, a
  // changed value needs no work here.
  if (!FMetaDataDone || !(GetCreateMemberItems() || GetRenderAsCategory())) return;
  TKxCustomInspectorData* D = GetData();
  // Data whose object went keeps its rows until the object's rows go.
  if (!D || !D->IsInitialized()) return;
  // Null here means that the reference was cleared, since uninitialised data has been dealt with
  // above.
  TObject* Obj = ReferencedObject();
  if (!Obj)
    DeleteMembers();
  else if (Obj != FLastMemberInstance)
    CreateMembers();
}

void TKxInspectorClassItem::InvalidateMetaData() {
  // Set before the rows are built, so that InvalidateItem keeps them up to date from now on.
  FMetaDataDone = true;
  // Rebuilds even when the object is the same, unlike InvalidateItem, because the flags that shape
  // the rows may have changed.
  if (GetCreateMemberItems() || GetRenderAsCategory())
    CreateMembers();
  else
    DeleteMembers();
  TKxCustomInspectorItem::InvalidateMetaData();
}

// Whether this row or one above it shows a property of Obj: its members
// would repeat those rows, and an object that refers back to itself (or to
// an owner shown above) would never end.
bool TKxInspectorClassItem::ShownAbove(TObject* Obj) const {
  // Starts with this row itself: if its property belongs to Obj and also refers to Obj, as when a
  // component points to itself, the answer is true and no members are made.
  for (const TKxCustomInspectorItem* I = this; I; I = I->GetParent()) {
    // Rows without property data, such as categories, are passed over and the walk goes on above
    // them.
    auto* P = dynamic_cast<TKxInspectorPropData*>(I->GetData());
    if (P && P->GetInstance() == Obj) return true;
  }
  return false;
}

void TKxInspectorClassItem::CreateMembers() {
  TKxCustomInspectorData* D = GetData();
  if (!D || !D->IsInitialized()) return;
  TObject* Obj = ReferencedObject();
  if (!Obj) return;
  // Holds updates over both the removal and the adding of rows; DeleteMembers nests its own hold
  // inside this one.
  TUpdateScope Hold(GetInspector());
  // Must run before the new object is recorded, as the old rows are recognised by
  // FLastMemberInstance.
  DeleteMembers();
  // Tested after the deletion, so that an object which may not be opened leaves the row without
  // the previous object's members.
  if (ShownAbove(Obj) || !Obj->ClassType()->TypeInfo) return;
  // Makes a row for the properties of all kinds but two: events and properties of unknown kind are
  // left out.
  TKxInspectorPropData::New(this, Obj, tkAny - TTypeKinds{tkUnknown, tkMethod});
  // Records the object whose rows now stand, which is what InvalidateItem compares with and
  // DeleteMembers looks for.
  FollowMemberInstance(Obj);
}

void TKxInspectorClassItem::DeleteMembers() {
  TKxCustomInspectorData* D = GetData();
  // The data cannot be relied on once its object went, so nothing is removed and the recorded
  // object stays as it was.
  if (!D || !D->IsInitialized()) return;
  TUpdateScope Hold(GetInspector());
  // Goes backwards, since deleting a row moves the ones after it down.
  for (Integer I = GetCount() - 1; I >= 0; --I) {
    // Only property rows of the recorded object go; child rows that the application added for
    // other data or another object stay.
    auto* P = dynamic_cast<TKxInspectorPropData*>(GetItems(I)->GetData());
    // A member whose object went is no longer initialised: it goes too.
    if (P && (!P->IsInitialized() || P->GetInstance() == FLastMemberInstance)) Delete(I);
  }
  // Done after the loop, which still needs the recorded object to recognise its rows.
  FollowMemberInstance(nullptr);
}

void TKxInspectorClassItem::SetItemClassFlags(TInspectorClassFlags Value) {
  if (Value == FItemClassFlags) return;
  FItemClassFlags = Value;
  // Builds or removes the member rows by the flags just stored, so the store must come first.
  InvalidateMetaData();
}

void TKxInspectorClassItem::SetClassFlag(TInspectorClassFlag F, bool On) {
  SetItemClassFlags(WithFlag(GetItemClassFlags(), F, On));
}

// ---------------------------------------------------------------------------
// Component item
// ---------------------------------------------------------------------------
TKxInspectorComponentItem::TKxInspectorComponentItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorClassItem(AParent, AData) {
  // The text of a component row is its name from the value list, which GetDisplayValue reaches
  // only when the class name is not shown.
  StoreItemClassFlags(GetItemClassFlags() - TInspectorClassFlags{icfShowClassName});
  // Looks like a no-op but is not: a virtual call made in the base constructor does not reach this
  // class, so the flag that this class forces is added here.
  SetFlags(GetFlags());
}

// The owners may live on after the row, so each is told to stop reporting to it. Null entries are
// skipped by Follow.
TKxInspectorComponentItem::~TKxInspectorComponentItem() {
  for (TComponent* C : FOwners) FollowOwner(C, false);
}

void TKxInspectorComponentItem::FollowOwner(TComponent* C, bool On) {
  Follow(FOwnerWatch, C, On, [this](TComponent* Gone) {
    // Searches by address only, as the component is being destroyed.
    auto It = std::find(FOwners.begin(), FOwners.end(), Gone);
    if (It != FOwners.end()) FOwners.erase(It);
  });
}

// The value list cannot be switched off, as both display and input go through it.
void TKxInspectorComponentItem::SetFlags(TInspectorItemFlags Value) {
  TKxInspectorClassItem::SetFlags(Value + TInspectorItemFlags{iifValueList});
}

// Drops the class-name flag whoever asks for it, so the row keeps showing component names.
void TKxInspectorComponentItem::SetItemClassFlags(TInspectorClassFlags Value) {
  TKxInspectorClassItem::SetItemClassFlags(Value - TInspectorClassFlags{icfShowClassName});
}

void TKxInspectorComponentItem::SetItemComponentFlags(TInspectorComponentFlags Value) {
  if (Value == FItemComponentFlags) return;
  FItemComponentFlags = Value;
  // The flags change the prefixes in the value list, and with them the text the row shows for the
  // same component.
  InvalidateMetaData();
}

void TKxInspectorComponentItem::SetComponentFlag(TInspectorComponentFlag F, bool On) {
  SetItemComponentFlags(WithFlag(FItemComponentFlags, F, On));
}

// Adding an owner twice gives the index of the first entry and changes nothing. A null owner takes
// a place in the list, but GetValueList skips it.
Integer TKxInspectorComponentItem::AddOwner(TComponent* AOwner) {
  auto It = std::find(FOwners.begin(), FOwners.end(), AOwner);
  if (It != FOwners.end()) return Integer(It - FOwners.begin());
  FOwners.push_back(AOwner);
  FollowOwner(AOwner, true);
  return OwnerCount() - 1;
}

// An owner that is not listed is ignored, whereas a bad index in the overload below raises an
// exception.
void TKxInspectorComponentItem::DeleteOwner(TComponent* AOwner) {
  auto It = std::find(FOwners.begin(), FOwners.end(), AOwner);
  if (It != FOwners.end()) DeleteOwner(Integer(It - FOwners.begin()));
}

void TKxInspectorComponentItem::DeleteOwner(Integer Index) {
  // Also checks the range, so it must come before the erase.
  TComponent* C = GetOwners(Index);
  FOwners.erase(FOwners.begin() + Index);
  // SetOwners can put one component in several places, so the notification ends only with its last
  // entry.
  if (std::find(FOwners.begin(), FOwners.end(), C) == FOwners.end()) FollowOwner(C, false);
}

TComponent* TKxInspectorComponentItem::GetOwners(Integer Index) const {
  if (Index < 0 || Index >= OwnerCount()) TList::Error(SListIndexError, Index);
  return FOwners[size_t(Index)];
}

void TKxInspectorComponentItem::SetOwners(Integer Index, TComponent* Value) {
  TComponent* Old = GetOwners(Index);
  // Stored before the search for the old owner: if Value is the same component, the search finds
  // it and its notification is kept.
  FOwners[size_t(Index)] = Value;
  if (std::find(FOwners.begin(), FOwners.end(), Old) == FOwners.end()) FollowOwner(Old, false);
  FollowOwner(Value, true);
}

void TKxInspectorComponentItem::GetValueList(TStrings* Strings) {
  TStringList Owners;
  for (TComponent* C : FOwners)
    if (C) Owners.AddObject(C->GetName(), C);
  OrderByName(Owners, GetSortOwners(), GetKeepFirstOwnerAsFirst());
  TClass Declared = DeclaredClass();
  // Leaves out the object whose property the parent row shows, when that row has property data;
  // otherwise nothing is left out.
  TObject* Excluded = nullptr;
  if (GetParent())
    if (auto* P = dynamic_cast<TKxInspectorPropData*>(GetParent()->GetData())) Excluded = P->GetInstance();
  for (Integer I = 0; I < Owners.Count(); ++I) {
    auto* Owner = static_cast<TComponent*>(Owners.GetObject(I));
    String Prefix;
    // Position 0 is the first owner after ordering. With Form1 and Data listed in that order and
    // both flags set, the entries read Button1 and Data.Table1.
    if (GetShowOwnerNames() && !(I == 0 && GetNoShowFirstOwnerName())) Prefix = Owner->GetName() + ".";
    TStringList Found;
    // Offers only what the owner owns directly; the owner itself and components nested deeper are
    // not listed.
    for (Integer K = 0; K < Owner->ComponentCount(); ++K) {
      TComponent* C = Owner->Components(K);
      // With no declared class nothing qualifies, so the owners add no entries.
      if (C != Excluded && Declared && C->InheritsFrom(Declared)) Found.AddObject(Prefix + C->GetName(), C);
    }
    // Sorts within one owner, so that the entries stay grouped in the order of the owners.
    if (GetSortComponents()) SortList(Found);
    Strings->AddStrings(&Found);
  }
  AppendBaseEntries(Strings, GetSortComponents(),
                    [this](TStrings* S) { TKxInspectorClassItem::GetValueList(S); });
}

// ---------------------------------------------------------------------------
// Font item
// ---------------------------------------------------------------------------
TKxInspectorFontItem::TKxInspectorFontItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorClassItem(AParent, AData) {
  SetFlags(GetFlags());
}

// The button that opens the dialog is forced on, and with it iifEditFixed, whatever flags the
// application sets.
void TKxInspectorFontItem::SetFlags(TInspectorItemFlags Value) {
  TKxInspectorClassItem::SetFlags(Value + TInspectorItemFlags{iifEditButton, iifEditFixed});
}

void TKxInspectorFontItem::Edit() {
  TKxCustomInspector* Insp = GetInspector();
  auto* Font = dynamic_cast<TFont*>(ReferencedObject());
  // A read-only row (or inspector) changes nothing, through a dialog neither.
  if (!Insp || !Font || !CanEdit()) return;
  // Expires when the row is freed, which can happen while the dialog runs; after that no member of
  // the row may be touched.
  std::weak_ptr<void> Life = GetLife();
  TKxCustomInspectorData* D = GetData();
  // The scroll bars are hidden and brought back as the rows need them.
  struct TScrollBarsReset {
    TKxCustomInspector* Insp;
    std::weak_ptr<void> Life;
    // Runs on every way out, after the dialog is gone, because Reset is declared before it. If the
    // row went, the inspector may have gone too and is not touched.
    ~TScrollBarsReset() {
      if (Life.expired() || !Insp->HandleAllocated()) return;
      ShowScrollBar(Insp->Handle(), SB_BOTH, false);
      Insp->UpdateScrollBars();
    }
  } Reset{Insp, Life};
  // The parent form owns the dialog and may be closed while it is open; the holder then notices
  // and does not delete it again.
  TOwnedModal<TFontDialog> Dialog(new TFontDialog(GetParentForm(Insp)));
  Dialog->SetFont(Font);
  Dialog->SetDevice(fdScreen);
  // The row, or the object behind it, may go while the dialog is open: the
  // answer then has nowhere to go.
  if (Dialog->Execute() && Dialog && !Life.expired() && ReferencedObject() == Font) {
    // Copies into the font object the property already has instead of replacing it, so references
    // to that object stay valid.
    Font->Assign(Dialog->GetFont());
    // The font was changed behind the data's back, as its ordinal is the same as before; the data
    // has to be told.
    D->InvalidateData();
  }
}

// ---------------------------------------------------------------------------
// Font-name item
// ---------------------------------------------------------------------------
TKxInspectorFontNameItem::TKxInspectorFontNameItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxInspectorStringItem(AParent, AData) {
  SetFlags(GetFlags());
}

void TKxInspectorFontNameItem::SetFlags(TInspectorItemFlags Value) {
  // Asks for an owner-drawn list as well, because with UseFont on the entries are drawn in
  // different fonts and differ in height.
  TKxInspectorStringItem::SetFlags(Value + TInspectorItemFlags{iifValueList, iifOwnerDrawListMaxHeight});
}

void TKxInspectorFontNameItem::GetValueList(TStrings* Strings) {
  // The fonts of the screen come first, then the entries of the base list.
  for (const String& F : Screen->Fonts()) Strings->Add(F);
  TKxInspectorStringItem::GetValueList(Strings);
}

void TKxInspectorFontNameItem::SetUseFont(bool Value) {
  if (Value == FUseFont) return;
  FUseFont = Value;
  // Both the drawing and the measuring of the list depend on the setting, so the row is set up
  // afresh.
  InvalidateMetaData();
}

void TKxInspectorFontNameItem::UseEntryFont(TWinControl* Control, Integer Index, TCanvas* Canvas) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  // The text of an entry is itself the font's name. Without UseFont, or with an index outside the
  // list, the canvas keeps the font it has.
  if (FUseFont && LB && Index >= 0 && Index < LB->Items()->Count()) Canvas->Font()->SetName(LB->Items()->Get(Index));
}

void TKxInspectorFontNameItem::DoDrawListItem(TWinControl* Control, Integer Index, TRect Rect,
                                              TOwnerDrawState State) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  if (!LB) return;
  // Must come before the base class draws, as that draws with the font set on the canvas.
  UseEntryFont(Control, Index, LB->Canvas());
  TKxInspectorStringItem::DoDrawListItem(Control, Index, Rect, State);
}

void TKxInspectorFontNameItem::DoMeasureListItem(TWinControl* Control, Integer Index, Integer& Height) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  // Height is left as the caller set it, which is the uniform height for a list drawn in one font.
  if (!FUseFont || !LB) return;
  // Measures on a bitmap of its own, so that the list box's canvas is not left with another font.
  TBitmap B;
  B.SetSize(1, 1);
  // Starts from the list's font, so that size and style match the drawing and only the name
  // differs by entry.
  B.Canvas()->SetFont(LB->GetFont());
  UseEntryFont(Control, Index, B.Canvas());
  Height = CanvasMaxTextHeight(B.Canvas());
}

void TKxInspectorFontNameItem::DoMeasureListItemWidth(TWinControl* Control, Integer Index, Integer& Width) {
  auto* LB = dynamic_cast<TCustomListBox*>(Control);
  // The index is checked here as well as in UseEntryFont, since the entry's text is read below.
  if (!FUseFont || !LB || Index < 0 || Index >= LB->Items()->Count()) return;
  TBitmap B;
  B.SetSize(1, 1);
  B.Canvas()->SetFont(LB->GetFont());
  UseEntryFont(Control, Index, B.Canvas());
  Width = B.Canvas()->TextWidth(LB->Items()->Get(Index));
}

// ---------------------------------------------------------------------------
// String-list editor
// ---------------------------------------------------------------------------
TSLEditorForm::TSLEditorForm(TComponent* AOwner) : TCustomForm(AOwner) {
  MarkCreatedNew();
  SetCaption(RsStringListEditorCaption);
  // The size comes before the controls: they are placed by the client area, and their anchors keep
  // the distances set at that moment.
  SetWidth(435);
  SetHeight(305);
  SetBorderIcons(TBorderIcons{biSystemMenu});
  const TAnchors All{akLeft, akTop, akRight, akBottom};
  FGroupBox = new TGroupBox(this);
  FGroupBox->SetParent(this);
  // The 20 is a margin of 10 on either side.
  FGroupBox->SetBounds(10, 10, ClientWidth() - 20, 230);
  FGroupBox->SetAnchors(All);
  FLineCount = new TLabel(this);
  FLineCount->SetParent(FGroupBox);
  FLineCount->SetAutoSize(false);
  FLineCount->SetBounds(10, 10, FGroupBox->ClientWidth() - 20, FLineCount->GetHeight());
  FLineCount->SetAnchors(TAnchors{akLeft, akTop, akRight});
  FLineCount->SetCaption(String());
  FMemo = new TMemo(this);
  FMemo->SetParent(FGroupBox);
  // Starts at 30, below the line count, and the 40 taken off is that top plus a margin of 10
  // below: in a client height of 200 the memo is 160 high.
  FMemo->SetBounds(10, 30, FGroupBox->ClientWidth() - 20, FGroupBox->ClientHeight() - 40);
  FMemo->SetAnchors(All);
  FMemo->SetScrollBars(ssBoth);
  // Without wrapping, a line on the screen is one string of the list.
  FMemo->SetWordWrap(false);
  // Enter starts a new line in the memo instead of pressing the default button, while Tab still
  // moves to the next control.
  FMemo->SetWantReturns(true);
  FMemo->SetWantTabs(false);
  FMemo->OnChange = TNotifyEvent([this](TObject* S) { MemoChange(S); });
  FOK = new TButton(this);
  FOK->SetParent(this);
  FOK->SetModalResult(mrOk);
  FOK->SetDefault(true);
  FOK->SetCaption(RsButtonOKCaption);
  // Leaves a gap of 5 before Cancel, which ends 10 from the right edge: with buttons 75 wide and a
  // client width of 400, OK spans 235 to 310 and Cancel starts at 315.
  FOK->SetLeft(ClientWidth() - 2 * FOK->GetWidth() - 15);
  FOK->SetTop(ClientHeight() - FOK->GetHeight() - 5);
  FOK->SetAnchors(TAnchors{akRight, akBottom});
  FCancel = new TButton(this);
  FCancel->SetParent(this);
  FCancel->SetModalResult(mrCancel);
  FCancel->SetCancel(true);
  FCancel->SetCaption(RsButtonCancelCaption);
  FCancel->SetLeft(ClientWidth() - FCancel->GetWidth() - 10);
  FCancel->SetTop(ClientHeight() - FCancel->GetHeight() - 5);
  FCancel->SetAnchors(TAnchors{akRight, akBottom});
  // Frame, both buttons, the 15 used beside them and 10 more at the left: a narrower form would
  // push OK over the edge.
  Constraints()->SetMinWidth(GetWidth() - ClientWidth() + 2 * FOK->GetWidth() + 25);
  // Frame plus everything in the client area that is not the memo's inside, plus 43, so the memo
  // keeps an inside height of 43 at the smallest size.
  Constraints()->SetMinHeight(GetHeight() - ClientHeight() + (ClientHeight() - FMemo->ClientHeight()) + 43);
}

void TSLEditorForm::MemoChange(TObject*) {
  Integer N = FMemo->Lines()->Count();
  // Only exactly one line takes the singular: an empty memo reads 0 lines.
  FLineCount->SetCaption(N == 1 ? RsOneLineCaption : IntToStr(N) + RsXLinesCaption);
  if (OnContentsChanged) OnContentsChanged(FMemo);
}

// ---------------------------------------------------------------------------
// String-list item
// ---------------------------------------------------------------------------
TKxInspectorTStringsItem::TKxInspectorTStringsItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  GetRowSizing()->SetMinHeight(irsItemHeight);
  // Starts with the edit button, so the row opens the editor form; SetFlags below replaces the
  // button when multi-line is asked for.
  SetFlags(GetFlags() + TInspectorItemFlags{iifEditButton});
}

TStrings* TKxInspectorTStringsItem::List() const {
  TKxCustomInspectorData* D = GetData();
  if (!D || !D->IsInitialized() || !D->IsAssigned() || !D->HasValue()) return nullptr;
  // The cast gives null for an object that is not a string list, so callers have a single test for
  // nothing to edit.
  return dynamic_cast<TStrings*>(AsObject(D->GetAsOrdinal()));
}

String TKxInspectorTStringsItem::GetDisplayValue() const {
  TObject* Obj = AsObject(GetData()->GetAsOrdinal());
  // Multi-line rows show the text itself, others only the class in brackets: that of the object,
  // or the declared one when there is no object.
  if (GetMultiline()) {
    auto* L = dynamic_cast<TStrings*>(Obj);
    return L ? L->Text() : String();
  }
  if (Obj) return "(" + Obj->ClassName() + ")";
  PTypeInfo T = GetData()->GetTypeInfo();
  return "(" + (T && T->ClassType ? T->ClassType->Name : String()) + ")";
}

void TKxInspectorTStringsItem::SetDisplayValue(const String& Value) {
  // The bracketed class name of a single-line row is not content, so it must not be written into
  // the list.
  if (!GetMultiline()) return;
  if (TStrings* L = List()) {
    // Changes the list in place and leaves the reference alone, which is why the data is told of
    // the change by hand.
    L->SetText(Value);
    GetData()->InvalidateData();
  }
}

void TKxInspectorTStringsItem::SetFlags(TInspectorItemFlags Value) {
  // The edit button and multi-line exclude each other, and the one newly asked for wins. A
  // multi-line row given the button loses multi-line; a row with the button given multi-line loses
  // the button. If the row had neither and both are asked for, multi-line stays.
  if (GetMultiline() && Value.Contains(iifEditButton) && !HasFlag(iifEditButton))
    Value.Exclude(iifMultiLine);
  else if (!GetMultiline() && HasFlag(iifEditButton) && Value.Contains(iifMultiLine))
    Value.Exclude(iifEditButton);
  else if (Value.Contains(iifMultiLine) && Value.Contains(iifEditButton))
    Value.Exclude(iifEditButton);
  TKxCustomInspectorItem::SetFlags(Value);
  // Read back after the base class stored the flags: only a multi-line row can be resized, as the
  // others show one line.
  bool Multi = GetMultiline();
  GetRowSizing()->SetSizable(Multi);
  GetRowSizing()->SetSizingFactor(Multi ? irsValueHeight : irsNoReSize);
}

void TKxInspectorTStringsItem::ContentsChanged(TObject* Sender) {
  auto* Memo = dynamic_cast<TMemo*>(Sender);
  TStrings* L = List();
  // The list is looked up anew at each change, since the property may have been cleared or given
  // another object while the form is open.
  if (!Memo || !L) return;
  L->SetText(Memo->Lines()->Text());
  GetData()->InvalidateData();
}

void TKxInspectorTStringsItem::Edit() {
  TKxCustomInspector* Insp = GetInspector();
  TStrings* L = List();
  if (!Insp || !L || !CanEdit()) return;
  std::weak_ptr<void> Life = GetLife();
  TKxCustomInspectorData* D = GetData();
  // What Cancel goes back to, after live updates changed the list.
  const String Original = L->Text();
  // Tells whether the list was changed while the form was open. The handler below holds it by
  // reference, so it is declared before the form and outlives it.
  bool Live = false;
  TOwnedModal<TSLEditorForm> Form(new TSLEditorForm(Insp));
  // Filled before the handler is set, so that loading the text does not count as an edit.
  Form->Memo()->Lines()->Assign(L);
  if (GetAutoUpdate())
    Form->OnContentsChanged = TNotifyEvent([this, Life, &Live](TObject* S) {
      // The form can outlive the row; typing then changes only the memo.
      if (Life.expired()) return;
      Live = true;
      ContentsChanged(S);
    });
  const Integer Result = Form->ShowModal();
  // The row, or the object behind it, may have gone while the form was open.
  if (Life.expired() || List() != L || !Form) return;
  // OK writes the memo's lines even after live updates, which covers both modes with one path.
  if (Result == mrOk) {
    L->Assign(Form->Memo()->Lines());
    D->InvalidateData();
  } else if (Live) {
    // Cancel needs to act only if a live update reached the list; otherwise the list still holds
    // the original and no change is announced.
    L->SetText(Original);
    D->InvalidateData();
  }
}

// ---------------------------------------------------------------------------
// Method item
// ---------------------------------------------------------------------------
const TMethod& TInstanceItem::GetMethod(Integer Index) const {
  // FBound runs parallel to FMethods, so an index into the names is valid here as well.
  if (Index < 0 || Index >= Integer(FBound.size())) TList::Error(SListIndexError, Index);
  return FBound[size_t(Index)];
}

TKxInspectorTMethodItem::TKxInspectorTMethodItem(TKxCustomInspectorItem* AParent, TKxCustomInspectorData* AData)
    : TKxCustomInspectorItem(AParent, AData) {
  SetFlags(GetFlags());
}

// Frees the entries, which the list holds as plain objects, and ends the notifications of their
// components.
TKxInspectorTMethodItem::~TKxInspectorTMethodItem() { ClearInstances(); }

void TKxInspectorTMethodItem::FollowInstance(TComponent* C, bool On) {
  // A listed component that goes takes its methods along.
  Follow(FInstanceWatch, C, On, [this](TComponent* Gone) {
    // Backwards, as DeleteInstance takes the entry out of the list being walked.
    for (Integer I = InstanceCount() - 1; I >= 0; --I)
      if (Entry(I)->GetInstance() == Gone) DeleteInstance(I);
  });
}

// Methods are chosen from the list built by GetValueList, so the list cannot be switched off.
void TKxInspectorTMethodItem::SetFlags(TInspectorItemFlags Value) {
  TKxCustomInspectorItem::SetFlags(Value + TInspectorItemFlags{iifValueList});
}

void TKxInspectorTMethodItem::SetItemTMethodFlags(TInspectorTMethodFlags Value) {
  if (Value == FItemTMethodFlags) return;
  FItemTMethodFlags = Value;
  InvalidateMetaData();
}

void TKxInspectorTMethodItem::SetMethodFlag(TInspectorTMethodFlag F, bool On) {
  SetItemTMethodFlags(WithFlag(FItemTMethodFlags, F, On));
}

TInstanceItem* TKxInspectorTMethodItem::Entry(Integer Index) const {
  // The objects of this list are the entries made by AddInstancePrim, not the instances
  // themselves. The row owns them and DeleteInstance frees them.
  return static_cast<TInstanceItem*>(InstanceList().GetObject(Index));
}

Integer TKxInspectorTMethodItem::IndexOfInstance(TObject* Instance) const {
  for (Integer I = InstanceCount() - 1; I >= 0; --I)
    if (Entry(I)->GetInstance() == Instance) return I;
  return -1;
}

Integer TKxInspectorTMethodItem::IndexOfInstance(const String& Name) const {
  // Names are compared without regard to case.
  for (Integer I = InstanceCount() - 1; I >= 0; --I)
    if (SameText(InstanceList().Get(I), Name)) return I;
  return -1;
}

// The entry of the instance a bound method belongs to, or -1.
Integer TKxInspectorTMethodItem::EntryOf(const TMethod& Method) const {
  for (Integer I = InstanceCount() - 1; I >= 0; --I) {
    TObject* Obj = Entry(I)->GetInstance();
    // A bound method may hold the address of the TObject part or that of the whole object, which
    // can differ under multiple inheritance; both are accepted. The cast reads the object, so
    // listed instances must be alive. A method bound to nothing matches no entry.
    if (Method.Data && (Method.Data == static_cast<void*>(Obj) || Method.Data == dynamic_cast<void*>(Obj))) return I;
  }
  return -1;
}

// For calls that need a listed instance: raises where IndexOfInstance would return -1, before
// anything is changed.
Integer TKxInspectorTMethodItem::CheckedInstance(TObject* Instance) const {
  Integer I = IndexOfInstance(Instance);
  if (I < 0) throw EKxInspectorItem(RsEInstanceNonexistent);
  return I;
}

Integer TKxInspectorTMethodItem::CheckedInstance(const String& Name) const {
  Integer I = IndexOfInstance(Name);
  if (I < 0) throw EKxInspectorItem(Format(RsENamedInstanceNonexistent, {Name}));
  return I;
}

void TKxInspectorTMethodItem::AddInstance(TObject* Instance, const String& Name) {
  // No method can be bound to nothing, nor looked up on it.
  if (!Instance) throw EKxInspectorItem(RsEInstanceNonexistent);
  // Both lookups are needed to tell the cases apart. The same pair again is accepted silently; a
  // known instance under a new name, or a known name for a new instance, raises.
  Integer ByInstance = IndexOfInstance(Instance), ByName = IndexOfInstance(Name);
  if (ByInstance >= 0 && ByInstance == ByName) return;
  if (ByInstance >= 0) throw EKxInspectorItem(RsEInstanceAlreadyExists);
  if (ByName >= 0) throw EKxInspectorItem(RsENameAlreadyExistsForInstance);
  AddInstancePrim(Instance, Name);
}

void TKxInspectorTMethodItem::AddInstancePrim(TObject* Instance, const String& Name) {
  auto Item = std::make_unique<TInstanceItem>(Instance, this);
  // The absolute index numbers the methods of all entries in one row. After entries with 3 and 2
  // methods, a new one starts at 5.
  Integer Total = 0;
  for (Integer I = 0; I < InstanceCount(); ++I) Total += Entry(I)->FMethods.Count();
  Item->FAbsoluteIndex = Total;
  // Kept with the entry, so that DeleteInstance need not cast the object while it is being
  // destroyed.
  Item->FComponent = dynamic_cast<TComponent*>(Instance);
  FollowInstance(Item->FComponent, true);
  // From here the list holds the entry as a plain pointer, and DeleteInstance has to free it.
  InstanceList().AddObject(Name, Item.release());
}

void TKxInspectorTMethodItem::AddMethod(const TMethod& Method, const String& Name) {
  // The entry follows from the object the method is bound to, so that instance must be added
  // first.
  Integer E = EntryOf(Method);
  if (E < 0) throw EKxInspectorItem(RsEInstanceNonexistent);
  TInstanceItem* Item = Entry(E);
  // The code address is stored in the object slot next to the name, which makes IndexOfObject a
  // search by code. It is not an object and must not be used as one.
  Integer ByCode = Item->FMethods.IndexOfObject(static_cast<TObject*>(const_cast<void*>(Method.Code)));
  Integer ByName = Item->FMethods.IndexOf(Name);
  // Same rule as for instances: the identical pair is ignored, half a match raises.
  if (ByCode >= 0 && ByCode == ByName) return;
  if (ByCode >= 0) throw EKxInspectorItem(RsEMethodAlreadyExists);
  if (ByName >= 0) throw EKxInspectorItem(RsENameAlreadyExistsForMethod);
  AddMethodPrim(E, Method, Name);
}

void TKxInspectorTMethodItem::AddMethod(TObject* Instance, const void* Code, const String& Name) {
  // Called for its exception alone; an instance that is not listed stops here, before its class is
  // read.
  CheckedInstance(Instance);
  const TMethodEntry* M = Instance->ClassType()->FindMethodByCode(Code);
  // The class must publish a method at that address and be able to bind it, as the bound form is
  // what the entry keeps.
  if (!M || !M->Bind) throw EKxInspectorItem(Format(RsENoPublishedMethod, {Instance->ClassName()}));
  AddMethod(M->Bind(Instance), Name);
}

void TKxInspectorTMethodItem::AddMethodPrim(Integer InstanceIndex, const TMethod& Method, const String& Name) {
  TInstanceItem* Item = Entry(InstanceIndex);
  Item->FMethods.AddObject(Name, static_cast<TObject*>(const_cast<void*>(Method.Code)));
  // The same position in both lists describes one method; whatever adds or removes here must do it
  // in both.
  Item->FBound.push_back(Method);
  ShiftAbsoluteIndices(InstanceIndex, 1);
}

void TKxInspectorTMethodItem::ShiftAbsoluteIndices(Integer After, Integer Delta) {
  // Only later entries move. With 2, 3 and 1 methods the entries start at 0, 2 and 5; one more
  // method in the first makes that 0, 3 and 6.
  for (Integer I = After + 1; I < InstanceCount(); ++I) Entry(I)->FAbsoluteIndex += Delta;
}

void TKxInspectorTMethodItem::DeleteInstance(Integer Index) {
  TInstanceItem* Item = Entry(Index);
  // Done while the entry is still in the list, so that Index and its method count still hold; the
  // entries behind it move down by that count.
  ShiftAbsoluteIndices(Index, -Item->FMethods.Count());
  // Takes the entry out without freeing it, so it can still be read below.
  InstanceList().Delete(Index);
  // Tested after the removal, so that the notification ends only when no entry for the instance is
  // left.
  if (IndexOfInstance(Item->GetInstance()) < 0) FollowInstance(Item->FComponent, false);
  delete Item;
}

void TKxInspectorTMethodItem::DeleteInstance(TObject* Instance) { DeleteInstance(CheckedInstance(Instance)); }
void TKxInspectorTMethodItem::DeleteInstance(const String& Name) { DeleteInstance(CheckedInstance(Name)); }

void TKxInspectorTMethodItem::DeleteMethodAt(Integer InstanceIndex, Integer MethodIndex) {
  TInstanceItem* Item = Entry(InstanceIndex);
  // Name and bound method go together, or later indexes would pair a name with the wrong method.
  Item->FMethods.Delete(MethodIndex);
  Item->FBound.erase(Item->FBound.begin() + MethodIndex);
  ShiftAbsoluteIndices(InstanceIndex, -1);
}

void TKxInspectorTMethodItem::DeleteMethod(const TMethod& Method) {
  Integer E = EntryOf(Method);
  // Two different errors: the method's object is not listed, or it is listed but without this
  // method.
  if (E < 0) throw EKxInspectorItem(RsEInstanceNonexistent);
  Integer M = Entry(E)->FMethods.IndexOfObject(static_cast<TObject*>(const_cast<void*>(Method.Code)));
  if (M < 0) throw EKxInspectorItem(RsEMethodNonexistent);
  DeleteMethodAt(E, M);
}

void TKxInspectorTMethodItem::DeleteMethod(Integer InstanceIndex, Integer MethodIndex) {
  TInstanceItem* Item = Entry(InstanceIndex);
  // Checked here because DeleteMethodAt uses the index for both lists without a test of its own.
  if (MethodIndex < 0 || MethodIndex >= Item->FMethods.Count()) TList::Error(SListIndexError, MethodIndex);
  DeleteMethodAt(InstanceIndex, MethodIndex);
}

void TKxInspectorTMethodItem::DeleteMethod(Integer InstanceIndex, const String& MethodName) {
  Integer M = Entry(InstanceIndex)->FMethods.IndexOf(MethodName);
  if (M < 0) throw EKxInspectorItem(Format(RsENamedMethodNonexistent, {MethodName}));
  DeleteMethodAt(InstanceIndex, M);
}

// This overload and the three after it turn the instance or its name into an index first, and
// raise if it is not listed.
void TKxInspectorTMethodItem::DeleteMethod(TObject* Instance, Integer MethodIndex) {
  DeleteMethod(CheckedInstance(Instance), MethodIndex);
}
void TKxInspectorTMethodItem::DeleteMethod(TObject* Instance, const String& MethodName) {
  DeleteMethod(CheckedInstance(Instance), MethodName);
}
void TKxInspectorTMethodItem::DeleteMethod(const String& InstanceName, Integer MethodIndex) {
  DeleteMethod(CheckedInstance(InstanceName), MethodIndex);
}
void TKxInspectorTMethodItem::DeleteMethod(const String& InstanceName, const String& MethodName) {
  DeleteMethod(CheckedInstance(InstanceName), MethodName);
}

void TKxInspectorTMethodItem::ClearInstances() {
  // From the last entry to the first, so that the remaining indexes stay valid.
  for (Integer I = InstanceCount() - 1; I >= 0; --I) DeleteInstance(I);
}

void TKxInspectorTMethodItem::ClearMethods(Integer Index) {
  TInstanceItem* Item = Entry(Index);
  // Comes before the lists are cleared, since the count is needed. The entry itself stays listed,
  // with no methods.
  ShiftAbsoluteIndices(Index, -Item->FMethods.Count());
  Item->FMethods.Clear();
  Item->FBound.clear();
}

void TKxInspectorTMethodItem::ClearMethods(TObject* Instance) { ClearMethods(CheckedInstance(Instance)); }
void TKxInspectorTMethodItem::ClearMethods(const String& Name) { ClearMethods(CheckedInstance(Name)); }

Integer TKxInspectorTMethodItem::IndexOfMethod(const TMethod& Method) const {
  Integer E = EntryOf(Method);
  // Gives -1 both when the object is not listed and when its entry lacks the method; unlike
  // DeleteMethod it does not raise.
  return E < 0 ? -1 : Entry(E)->FMethods.IndexOfObject(static_cast<TObject*>(const_cast<void*>(Method.Code)));
}

Integer TKxInspectorTMethodItem::IndexOfMethod(Integer InstanceIndex, const String& MethodName) const {
  return Entry(InstanceIndex)->FMethods.IndexOf(MethodName);
}

Integer TKxInspectorTMethodItem::IndexOfMethod(TObject* Instance, const String& MethodName) const {
  Integer E = IndexOfInstance(Instance);
  return E < 0 ? -1 : IndexOfMethod(E, MethodName);
}

Integer TKxInspectorTMethodItem::IndexOfMethod(const String& InstanceName, const String& MethodName) const {
  Integer E = IndexOfInstance(InstanceName);
  return E < 0 ? -1 : IndexOfMethod(E, MethodName);
}

Integer TKxInspectorTMethodItem::MethodCount(TObject* Instance) const {
  Integer E = IndexOfInstance(Instance);
  return E < 0 ? 0 : Entry(E)->FMethods.Count();
}

TMethod TKxInspectorTMethodItem::Methods(TObject* Instance, Integer Index) const {
  Integer E = IndexOfInstance(Instance);
  // An instance that is not listed gives an empty method, but a bad index on a listed one raises.
  return E < 0 ? TMethod() : Entry(E)->GetMethod(Index);
}

String TKxInspectorTMethodItem::MethodNames(TObject* Instance, Integer Index) const {
  Integer E = IndexOfInstance(Instance);
  return E < 0 ? String() : Entry(E)->FMethods.Get(Index);
}

TMethod TKxInspectorTMethodItem::MethodFromName(const String& Name) const {
  // The first dot parts instance and method: Data.Open is Open of the instance Data. A bare Open
  // is sought only in the first listed instance, which is why that one's prefix may be left off.
  size_t Dot = Name.find('.');
  Integer E;
  String Method;
  if (Dot == String::npos) {
    // No instance named: the first one listed, when there is one.
    E = InstanceCount() > 0 ? 0 : -1;
    Method = Name;
  } else {
    E = IndexOfInstance(Name.substr(0, Dot));
    Method = Name.substr(Dot + 1);
  }
  // An unknown instance and an unknown method both give an empty method; SetDisplayValue decides
  // whether that is an error.
  if (E < 0) return TMethod();
  Integer M = Entry(E)->FMethods.IndexOf(Method);
  return M < 0 ? TMethod() : Entry(E)->GetMethod(M);
}

String TKxInspectorTMethodItem::NameFromMethod(const TMethod& Method) const {
  Integer E = EntryOf(Method);
  if (E < 0) return String();
  Integer M = Entry(E)->FMethods.IndexOfObject(static_cast<TObject*>(const_cast<void*>(Method.Code)));
  if (M < 0) return String();
  String Prefix;
  // Entry 0 is the first one added, in step with MethodFromName, which reads a bare name as a
  // method of that entry.
  if (GetShowInstanceNames() && (E != 0 || !GetNoShowFirstInstanceName())) Prefix = InstanceList().Get(E) + ".";
  return Prefix + Entry(E)->FMethods.Get(M);
}

TMethod TKxInspectorTMethodItem::MethodFromAbsIndex(Integer Index) const {
  // Goes from the end because an entry without methods starts at the same number as the one after
  // it. With 2, 0 and 3 methods the starts are 0, 2 and 2, and index 3 is method 1 of the last
  // entry. An index past the end is refused by GetMethod, a negative one below.
  for (Integer I = InstanceCount() - 1; I >= 0; --I)
    if (Entry(I)->GetAbsoluteIndex() <= Index) return Entry(I)->GetMethod(Index - Entry(I)->GetAbsoluteIndex());
  TList::Error(SListIndexError, Index);
}

Integer TKxInspectorTMethodItem::AbsIndexFromMethod(const TMethod& Method) const {
  Integer E = EntryOf(Method);
  if (E < 0) return -1;
  Integer M = IndexOfMethod(Method);
  // The inverse of MethodFromAbsIndex. The number is good only until methods or instances are
  // added or removed before it.
  return M < 0 ? -1 : Entry(E)->GetAbsoluteIndex() + M;
}

String TKxInspectorTMethodItem::GetDisplayValue() const {
  TKxCustomInspectorData* D = GetData();
  // Data that cannot hold a method pointer keeps the method's name as text, which is shown as it
  // stands.
  return D->SupportsMethodPointers() ? NameFromMethod(D->GetAsMethod()) : D->GetAsString();
}

void TKxInspectorTMethodItem::SetDisplayValue(const String& Value) {
  TKxCustomInspectorData* D = GetData();
  TMethod M = MethodFromName(Value);
  // A mistyped name keeps the method in place; empty text clears it.
  if (!Value.empty() && !M.Assigned()) InvalidValue(Value);
  // For text data the name is made anew from the method found, so the stored form is uniform:
  // Form1.Click is stored as Click when Form1 is the first instance and its prefix is hidden.
  if (D->SupportsMethodPointers())
    D->SetAsMethod(M);
  else
    D->SetAsString(NameFromMethod(M));
}

void TKxInspectorTMethodItem::GetValueList(TStrings* Strings) {
  TStringList Listed;
  // A list of its own, so that ordering for display does not disturb the row's list, on whose
  // order the absolute indexes and the first instance depend.
  for (Integer I = 0; I < InstanceCount(); ++I) Listed.AddObject(InstanceList().Get(I), Entry(I));
  OrderByName(Listed, GetSortInstances(), GetKeepFirstInstanceAsFirst());
  for (Integer I = 0; I < Listed.Count(); ++I) {
    auto* Item = static_cast<TInstanceItem*>(Listed.GetObject(I));
    // The prefix is left off for the first listed instance, wherever sorting
    // put it: a bare name is read as one of its methods.
    String Prefix;
    if (GetShowInstanceNames() && !(Item == Entry(0) && GetNoShowFirstInstanceName())) Prefix = Listed.Get(I) + ".";
    TStringList Found;
    // Each name carries its absolute index as its object, a number and not a pointer, which
    // MethodFromAbsIndex can turn back into the method after sorting.
    for (Integer M = 0; M < Item->FMethods.Count(); ++M)
      Found.AddObject(Prefix + Item->FMethods.Get(M),
                      reinterpret_cast<TObject*>(intptr_t(Item->GetAbsoluteIndex() + M)));
    // Sorts within one instance, so the methods stay grouped by instance.
    if (GetSortMethods()) SortList(Found);
    Strings->AddStrings(&Found);
  }
  AppendBaseEntries(Strings, GetSortMethods(),
                    [this](TStrings* S) { TKxCustomInspectorItem::GetValueList(S); });
}

}  // namespace kx
