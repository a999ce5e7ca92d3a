/*
 * Keeps the tree of components: an owner lists its children, checks their names, passes them
 * notices of insertion and removal, and frees them when it goes. Components under different owners
 * learn of each other's end through mutual links made by FreeNotification, while siblings rely on
 * the notices of their shared owner. Destruction marks the whole subtree first, then tells linked
 * components, then frees the children last to first, and only then leaves the owner. A locked,
 * process-wide table finds classes by name whatever the letter case, and the interface helpers at
 * the end handle queries and reference counts.
 */
#include "Classes.Component.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <strings.h>

#include "Classes.Streaming.h"
#include "ComponentHooks.h"

namespace vcl {

VCL_ENUM(TOperation, opInsert, opRemove)
VCL_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
VCL_ENUM(TComponentStateItem, csLoading, csReading, csWriting, csDestroying, csDesigning, csAncestor,
         csUpdating, csFixups, csFreeNotification, csInline, csDesignInstance)
VCL_ENUM(TComponentStyleItem, csInheritable, csCheckPropAvail, csSubComponent, csTransient)

// ---------------------------------------------------------------------------
// TPersistent
// ---------------------------------------------------------------------------
VCL_CLASS(TPersistent, TObject)

void TPersistent::Assign(TPersistent* Source) {
  // The source gets the chance to write itself into this object. Its default AssignTo calls back
  // AssignError on the destination, so a pair that neither class handles ends in EConvertError
  // naming both classes.
  if (Source) {
    Source->AssignTo(this);
    return;
  }
  AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

// Runs on the destination, so ClassName() here is the target of the assignment; a null Source is
// reported as "nil".
void TPersistent::AssignError(TPersistent* Source) {
  String SourceName = Source ? Source->ClassName() : String("nil");
  throw EConvertError("Cannot assign a " + SourceName + " to a " + ClassName());
}

// Builds the path by recursion through GetOwner(), outermost name first and joined with dots. An
// owner with an empty path adds nothing, not even the dot.
String TPersistent::GetNamePath() const {
  String Result = ClassName();
  TPersistent* Owner = GetOwner();
  if (Owner) {
    String OwnerPath = Owner->GetNamePath();
    if (!OwnerPath.empty()) Result = OwnerPath + "." + Result;
  }
  return Result;
}

// ---------------------------------------------------------------------------
// TComponent
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TComponent, TPersistent, &DefaultFactory<TComponent>, {
  Published<TComponent>(Rec)
      .Prop("Name", &TComponent::GetName, &TComponent::SetName).Stored(false)
      .Prop("Tag", &TComponent::GetTag, &TComponent::SetTag).Default(0);
})

TComponent* FactoryArgAsComponent(TObject* Arg) {
  // Null is a valid argument and means no owner; an object that is not a component raises instead
  // of being taken for null.
  if (!Arg) return nullptr;
  auto* C = dynamic_cast<TComponent*>(Arg);
  if (!C) throw EInvalidCast("Invalid class typecast");
  return C;
}

// The owner is told while only the TComponent part exists. Its Notification handlers must not use
// the new child as its derived class yet, and the child's name is still empty.
TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

// The order matters: the subtree is flagged csDestroying before any notice goes out, so handlers
// can see what is about to vanish. A child freed by DestroyComponents has already lost its FOwner,
// which keeps the last step from telling the owner again.
TComponent::~TComponent() {
  Destroying();
  // References still waiting for another root must not outlive us.
  if (FComponentState.Contains(csFixups)) RemoveFixups(this);
  RemoveFreeNotifications();
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(Integer Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FComponents[size_t(Index)];
}

// Searches the owner's list from the start, so the cost grows with the number of siblings; -1
// means there is no owner.
Integer TComponent::GetComponentIndex() const {
  if (!FOwner) return -1;
  auto& L = FOwner->FComponents;
  auto It = std::find(L.begin(), L.end(), this);
  return It == L.end() ? -1 : Integer(It - L.begin());
}

void TComponent::SetComponentIndex(Integer Value) {
  if (!FOwner) return;
  auto& L = FOwner->FComponents;
  Integer Cur = GetComponentIndex();
  if (Cur < 0) return;
  // Out-of-range positions go to the nearest end. Value stays valid after the erase shortens the
  // list: in A, B, C, moving A to 2 leaves B, C and then inserts at the end, giving B, C, A.
  Value = std::clamp(Value, 0, Integer(L.size()) - 1);
  if (Value == Cur) return;
  L.erase(L.begin() + Cur);
  L.insert(L.begin() + Value, this);
}

// Bare bookkeeping for the list and the back pointer; the checks and notices belong to
// InsertComponent.
void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent) {
  AComponent->FOwner = nullptr;
  auto It = std::find(FComponents.begin(), FComponents.end(), AComponent);
  if (It != FComponents.end()) FComponents.erase(It);
}

// Both checks may raise, so they come before the list changes and a refused component leaves the
// owner as it was. The notice comes last, when the new child is already listed and has its
// designing flag.
void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) throw EInvalidOperation("No component to insert into " + ClassName());
  AComponent->ValidateContainer(this);
  ValidateRename(AComponent, String(), AComponent->FName);
  Insert(AComponent);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent) throw EInvalidOperation("No component to remove from " + ClassName());
  ValidateRename(AComponent, AComponent->FName, String());
  // Sent before the component is unlinked: handlers still see its owner and its place in the list,
  // and as a child it can receive the notice itself.
  Notification(AComponent, opRemove);
  Remove(AComponent);
}

void TComponent::ValidateContainer(TComponent* AComponent) { AComponent->ValidateInsert(this); }

void TComponent::DestroyComponents() {
  // Last first, each removed with the notice it gives when freed alone: the
  // owner and the siblings (which may watch it without asking, through the
  // shared owner) let go of it before it goes. Detached before destruction,
  // so the owner is not told twice.
  while (!FComponents.empty()) {
    TComponent* C = FComponents.back();
    RemoveComponent(C);
    // Returns at once if the owner's own destruction has flagged the child already. When a living
    // owner clears its children, this flags the child and runs the hook while the child is still
    // whole, before its derived destructors start.
    C->Destroying();
    delete C;
  }
}

// Looks at direct children only and ignores letter case. An empty name finds nothing, since
// several unnamed children may exist.
TComponent* TComponent::FindComponent(const String& AName) const {
  if (AName.empty()) return nullptr;
  for (TComponent* C : FComponents)
    if (strcasecmp(C->FName.c_str(), AName.c_str()) == 0) return C;
  return nullptr;
}

// Accepts ASCII letters, digits and underscores with no leading digit: "Button1" passes, "1Button"
// and the empty string do not.
bool IsValidComponentName(const String& Name) {
  if (Name.empty()) return false;
  auto Alpha = [](char C) { return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_'; };
  if (!Alpha(Name[0])) return false;
  for (char C : Name)
    if (!Alpha(C) && !(C >= '0' && C <= '9')) return false;
  return true;
}

void TComponent::SetName(const String& NewName) {
  // An exact comparison, so a change of letter case alone still goes through. Every check below
  // comes before ChangeName, and a rejected name leaves the old one in place.
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidComponentName(NewName))
    throw EComponentError("Component name \"" + NewName + "\" is not a valid identifier");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  ChangeName(NewName);
}

// Looks for a clash among this component's own children. Clearing a name, or changing only its
// case, as from "Edit1" to "edit1", returns before the search.
void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  if (!AComponent || NewName.empty() || strcasecmp(CurName.c_str(), NewName.c_str()) == 0) return;
  TComponent* Existing = FindComponent(NewName);
  if (Existing && Existing != AComponent)
    throw EComponentError("A component named " + NewName + " already exists");
}

// Drops any link to a component that is going, then hands the notice down the tree, last child
// first. An override must call this version, or its children and links miss the notice.
void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Only a component that took part in FreeNotification (which marks both
  // sides) can hold a link to AComponent, or be held by it.
  if (Operation == opRemove && AComponent && FComponentState.Contains(csFreeNotification))
    RemoveFreeNotification(AComponent);
  using TNotifyFn = void (*)(TComponent*, TComponent*, TOperation);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
  // GCC can name the function a virtual call on an object would run.
  auto NotificationOf = [](TComponent* C) {
    // Uses a GCC extension that turns a member pointer bound to an object into a plain function
    // address. The address is only compared, never called.
    return reinterpret_cast<TNotifyFn>(C->*(&TComponent::Notification));
  };
#pragma GCC diagnostic pop
  // A bare TComponent shows the address of the method that was not overridden, found once per
  // process. The probe has no owner or links, so making and freeing it sends no notice back into
  // this initialisation.
  static const TNotifyFn PlainOnce = [&] {
    TComponent Probe(nullptr);
    return NotificationOf(&Probe);
  }();
  const TNotifyFn Plain = PlainOnce;
#else
  // Without a way to tell, every child gets the call.
  auto NotificationOf = [](TComponent*) { return TNotifyFn(nullptr); };
  // With a null Plain, Idle is false for every child, so none is passed over.
  const TNotifyFn Plain = nullptr;
#endif
  // An owner with many children tells each of them of every insert and
  // removal. A child that keeps this very method and owns nothing, with no
  // free-notification link to drop, would do nothing with the notice: it is
  // passed over without the call.
  const bool DropsLinks = Operation == opRemove && AComponent;
  // All conditions are needed: a child with its own children must pass the notice on, and one
  // flagged csFreeNotification may have a link to drop on removal.
  auto Idle = [&](TComponent* C) {
    return Plain && NotificationOf(C) == Plain && C->FComponents.empty() &&
           !(DropsLinks && C->FComponentState.Contains(csFreeNotification));
  };
  // handlers may remove components while we go: re-check the index each step
  for (size_t I = FComponents.size(); I-- > 0;) {
    // Handlers may have shortened the list. If the call at index 4 leaves two children, 3 and 2
    // are skipped and the walk goes on at 1.
    if (I >= FComponents.size()) continue;
    // no call is made while passing over idle children: the list stays put
    TComponent* const* Items = FComponents.data();
    // The inner step tests the index before lowering it: an idle child at 0 ends the walk, any
    // other moves it to the next lower child.
    while (Idle(Items[I]))
      if (I-- == 0) return;
    Items[I]->Notification(AComponent, Operation);
  }
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  // Siblings need no entry, as their shared owner tells them. The test for a missing owner is
  // separate because two components without owners compare equal here yet have nobody to tell
  // them.
  if (!FOwner || AComponent->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(AComponent);
      // Makes the link mutual. The other side calls back once more, finds the entry just added and
      // stops, so the recursion ends with one entry on each side.
      AComponent->FreeNotification(this);
    }
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveNotification(TComponent* AComponent) {
  // Each component is listed once; the newest go first most often (rows
  // following components let go in reverse): search from the end.
  auto It = std::find(FFreeNotifies.rbegin(), FFreeNotifies.rend(), AComponent);
  // A reverse iterator's base() lies one element further on, so it is advanced first: for the last
  // element, next(rbegin).base() is end() - 1, the element to erase.
  if (It != FFreeNotifies.rend()) FFreeNotifies.erase(std::next(It).base());
}

// Cuts the link on both sides without sending a notice.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  if (!AComponent) return;
  RemoveNotification(AComponent);
  AComponent->RemoveNotification(this);
}

void TComponent::RemoveFreeNotifications() {
  while (!FFreeNotifies.empty()) {
    TComponent* C = FFreeNotifies.back();
    // The entry is taken off both lists before the handler runs, so neither side still points at
    // the other. The list is read afresh each round, because a handler may change it.
    FFreeNotifies.pop_back();
    C->RemoveNotification(this);
    C->Notification(this, opRemove);
  }
}

namespace {
std::atomic<TComponentDestroyingHook> GDestroyingHook{nullptr};
}  // namespace

// Returns the hook it replaces, so the caller can put it back later; null turns the hook off.
TComponentDestroyingHook SetComponentDestroyingHook(TComponentDestroyingHook Hook) {
  return GDestroyingHook.exchange(Hook);
}

TComponentDestroyingHook GetComponentDestroyingHook() { return GDestroyingHook.load(); }

void TComponent::Destroying() {
  // The flag stops repeated calls, so the hook runs once per component, owners before their
  // children. Nothing is freed here.
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  if (TComponentDestroyingHook Hook = GDestroyingHook.load(std::memory_order_acquire)) Hook(this);
  for (TComponent* C : FComponents) C->Destroying();
}

// With SetChildren false the children keep the flag they have.
void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* C : FComponents) C->SetDesigning(Value);
}

void TComponent::SetSubComponent(bool Value) {
  if (Value)
    FComponentStyle.Include(csSubComponent);
  else
    FComponentStyle.Exclude(csSubComponent);
}

static void Toggle(TComponentState& S, TComponentStateItem I, bool On) {
  if (On)
    S.Include(I);
  else
    S.Exclude(I);
}
void TComponent::SetLoadingState(bool V) { Toggle(FComponentState, csLoading, V); }
void TComponent::SetReadingState(bool V) { Toggle(FComponentState, csReading, V); }
void TComponent::SetWritingState(bool V) { Toggle(FComponentState, csWriting, V); }
// Reaches the whole subtree, whereas the loading, reading and writing setters change this
// component alone.
void TComponent::SetAncestor(bool V) {
  Toggle(FComponentState, csAncestor, V);
  for (TComponent* C : FComponents) C->SetAncestor(V);
}
void TComponent::SetInline(bool V) { Toggle(FComponentState, csInline, V); }
void TComponent::SetFixupsState(bool V) { Toggle(FComponentState, csFixups, V); }

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

// Takes no reference of its own here, unlike TInterfacedObject's version: components are freed by
// their owner or by delete.
HRESULT TComponent::QueryInterface(const TGUID& IID, void** Obj) {
  if (IID == IInterface::IID) {
    *Obj = static_cast<IInterface*>(this);
    return S_OK;
  }
  return GetInterface(IID, Obj) ? S_OK : E_NOINTERFACE;
}

// An unknown name gives an empty TMethod rather than an exception.
TMethod TComponent::FindMethodByName(const String& AName) {
  const TMethodEntry* E = ClassType()->FindMethod(AName);
  return E ? E->Bind(this) : TMethod();
}

// Designers keep the position of a component without a parent in
// DesignInfo; form files carry it as Left and Top.
void TComponent::DefineProperties(TFiler* Filer) {
  // FDesignInfo packs two signed 16-bit numbers, Left in the low half and Top in the high half.
  // Left -8 and Top 24 are stored as 0x0018FFF8, and Lo turns 0xFFF8 back into -8. Values beyond
  // -32768..32767 lose their upper bits.
  Integer Info = 0;
  if (auto* A = dynamic_cast<TComponent*>(Filer->Ancestor())) Info = A->FDesignInfo;
  auto Lo = [](Integer V) { return Integer(int16_t(uint16_t(uint32_t(V)))); };
  auto Hi = [](Integer V) { return Integer(int16_t(uint16_t(uint32_t(V) >> 16))); };
  auto Pack = [](Integer L, Integer T) { return Integer((uint32_t(uint16_t(T)) << 16) | uint16_t(L)); };
  // A half is written only if it differs from the ancestor's, or from 0 without one. Reading
  // replaces one half and keeps the other, so Left and Top may arrive in either order.
  Filer->DefineProperty(
      "Left", [this, Hi, Pack](TReader* R) { FDesignInfo = Pack(R->ReadInteger(), Hi(FDesignInfo)); },
      [this, Lo](TWriter* W) { W->WriteInteger(Lo(FDesignInfo)); }, Lo(FDesignInfo) != Lo(Info));
  Filer->DefineProperty(
      "Top", [this, Lo, Pack](TReader* R) { FDesignInfo = Pack(Lo(FDesignInfo), R->ReadInteger()); },
      [this, Hi](TWriter* W) { W->WriteInteger(Hi(FDesignInfo)); }, Hi(FDesignInfo) != Hi(Info));
}

void TComponent::ReadState(TReader* Reader) { Reader->ReadData(this); }
void TComponent::WriteState(TWriter* Writer) { Writer->WriteData(this); }

// ---------------------------------------------------------------------------
// Class registry
// ---------------------------------------------------------------------------
namespace {
// Makes names that differ only in case the same key, so "tbutton" finds "TButton".
struct CaseLess {
  bool operator()(const String& A, const String& B) const { return strcasecmp(A.c_str(), B.c_str()) < 0; }
};
struct ClassRegistry {
  std::mutex Lock;
  std::map<String, TClass, CaseLess> ByName;
};
// Created on first use, so classes can register from static initialisers in any order, and never
// deleted, so lookups during exit still work.
ClassRegistry& Registry() {
  static ClassRegistry* R = new ClassRegistry;
  return *R;
}
}  // namespace

// A name already in the table keeps its entry, which makes repeated registration harmless.
void RegisterClass(TClass AClass) {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  // registering a class registers its ancestors, as streaming needs them too
  for (TClass C = AClass; C; C = C->Parent) R.ByName.emplace(C->Name, C);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass C : Classes) RegisterClass(C);
}

void RegisterClassAlias(TClass AClass, const String& Alias) {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  // Replaces an existing entry of that name, unlike RegisterClass, and leaves the ancestors
  // unregistered.
  R.ByName[Alias] = AClass;
}

// Goes by class, not by name, so aliases of the class disappear too; its ancestors stay
// registered.
void UnRegisterClass(TClass AClass) {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  for (auto It = R.ByName.begin(); It != R.ByName.end();)
    It = It->second == AClass ? R.ByName.erase(It) : std::next(It);
}

void UnRegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass C : Classes) UnRegisterClass(C);
}

TClass GetClass(const String& AClassName) {
  auto& R = Registry();
  std::lock_guard<std::mutex> G(R.Lock);
  auto It = R.ByName.find(AClassName);
  return It == R.ByName.end() ? nullptr : It->second;
}

// For callers that cannot go on without the class: raises where GetClass answers null.
TClass FindClass(const String& AClassName) {
  TClass C = GetClass(AClassName);
  if (!C) throw EClassNotFound("Class " + AClassName + " not found");
  return C;
}

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
VCL_CLASS(TInterfacedObject, TObject)

HRESULT TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
  // Each successful path adds one reference, which the caller must give back with Release.
  if (IID == IInterface::IID) {
    *Obj = static_cast<IInterface*>(this);
    AddRef();
    return S_OK;
  }
  if (!GetInterface(IID, Obj)) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

Integer TInterfacedObject::AddRef() { return ++FRefCount; }

Integer TInterfacedObject::Release() {
  // The count is kept in a local because the object may be gone by the time it is returned.
  Integer R = --FRefCount;
  if (R == 0) delete this;
  return R;
}

bool Supports(IInterface* Instance, const TGUID& IID, void** Intf) {
  void* Tmp = nullptr;
  void** Out = Intf ? Intf : &Tmp;
  *Out = nullptr;
  if (!Instance || Instance->QueryInterface(IID, Out) != S_OK) return false;
  // The caller did not ask for the interface, so the reference taken by the query is given back.
  if (!Intf) static_cast<IInterface*>(Tmp)->Release();
  return true;
}

bool Supports(TObject* Instance, const TGUID& IID, void** Intf) {
  if (!Instance) return false;
  void* P = nullptr;
  // IInterface is found by a cast, other identifiers through GetInterface; P stays null if the
  // cast fails.
  if (IID == IInterface::IID)
    P = dynamic_cast<IInterface*>(Instance);
  else
    Instance->GetInterface(IID, &P);
  // Only a caller that keeps the interface takes a reference: a bare test
  // must not free a reference-counted object nobody holds yet.
  if (Intf) {
    *Intf = P;
    if (P) static_cast<IInterface*>(P)->AddRef();
  }
  return P != nullptr;
}

// Answers from the class records alone, through all ancestors, so no instance is needed.
bool Supports(TClass AClass, const TGUID& IID) {
  for (TClass C = AClass; C; C = C->Parent)
    for (auto& E : C->Interfaces)
      if (E.first == IID) return true;
  return false;
}

}  // namespace vcl

namespace vcl {

TComponent* TClassRec::CreateComponent(TComponent* AOwner) const {
  // This check is what makes the static_cast below valid.
  if (!InheritsFrom(TComponent::StaticClass()))
    throw EInvalidCast(Name + " is not a component class");
  return static_cast<TComponent*>(Create(AOwner));
}

}  // namespace vcl
