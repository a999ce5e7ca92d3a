/*
 * Implements lists that free or track the objects they hold, and stacks and queues kept in a list
 * of their own. Changes to a list arrive at the virtual Notify, and both ownership and component
 * tracking hang on that call. TComponentList adds a helper component that hears when a listed
 * component is destroyed and has the list pull out its entries without freeing them again.
 */
#include "Contnrs.h"

#include <algorithm>

namespace vcl {

// Receives the free notifications of the components in a TComponentList.
class TComponentListNexus : public TComponent {
  VCL_DECLARE_CLASS(TComponentListNexus, TComponent)
 public:
  explicit TComponentListNexus(TComponentList* List) : TComponent(nullptr), FList(List) {}

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (Operation == opRemove && AComponent) FList->HandleFreeNotify(AComponent);
    TComponent::Notification(AComponent, Operation);
  }

 private:
  TComponentList* FList;
};

VCL_CLASS(TObjectList, TList)
VCL_CLASS(TComponentList, TObjectList)
VCL_CLASS_EX(TComponentListNexus, TComponent, nullptr, (void)0)
VCL_CLASS(TClassList, TList)
VCL_CLASS(TOrderedList, TObject)
VCL_CLASS(TStack, TOrderedList)
VCL_CLASS(TQueue, TOrderedList)
VCL_CLASS(TObjectStack, TStack)
VCL_CLASS(TObjectQueue, TQueue)

namespace {
// The constructor and destructor of one static object pair registration with removal. The table
// holds the StaticClass functions, so a class reference is fetched only when a loop runs.
struct TContnrsClassesRegistration {
  static constexpr TClass (*Classes[])() = {
      &TObjectList::StaticClass, &TComponentList::StaticClass, &TClassList::StaticClass,
      &TOrderedList::StaticClass, &TStack::StaticClass,        &TQueue::StaticClass,
      &TObjectStack::StaticClass, &TObjectQueue::StaticClass};
  TContnrsClassesRegistration() {
    for (auto C : Classes) RegisterClass(C());
  }
  ~TContnrsClassesRegistration() {
    for (auto C : Classes) UnRegisterClass(C());
  }
} ContnrsClassesRegistration;
}  // namespace

// ---------------------------------------------------------------------------
// TObjectList
// ---------------------------------------------------------------------------
TObjectList::~TObjectList() { Clear(); }

void TObjectList::Notify(void* Ptr, TListNotification Action) {
  // The object is freed before the base call, so what runs after this line may use Ptr as an
  // address only.
  if (FOwnsObjects && Action == lnDeleted) delete static_cast<TObject*>(Ptr);
  TList::Notify(Ptr, Action);
}

Integer TObjectList::FindInstanceOf(TClass AClass, bool AExact, Integer AStartAt) const {
  // A negative start counts as 0, and a start at or past Count gives -1. Null entries are skipped.
  for (Integer I = std::max(AStartAt, 0); I < Count(); ++I) {
    TObject* O = GetItem(I);
    if (O && (AExact ? O->ClassType() == AClass : O->InheritsFrom(AClass))) return I;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// TComponentList
// ---------------------------------------------------------------------------
TComponentList::~TComponentList() {
  // emptied here, while Notify still reaches this class
  Clear();
  delete FNexus;
}

// For a removal, the IndexOf test relies on the entry having left the list already. If an owned
// component is listed twice, deleting one entry keeps the link. Freeing the component then
// notifies the nexus, and HandleFreeNotify extracts the other entry.
void TComponentList::Notify(void* Ptr, TListNotification Action) {
  TComponent* C = AsComponent(Ptr);
  if (Action == lnAdded) {
    if (!FNexus) FNexus = new TComponentListNexus(this);
    FNexus->FreeNotification(C);
  } else if (FNexus && IndexOf(C) < 0) {
    // the link goes with the last entry of the component, and before an
    // owned component is freed below
    FNexus->RemoveFreeNotification(C);
  }
  TObjectList::Notify(Ptr, Action);
}

void TComponentList::HandleFreeNotify(TComponent* AComponent) {
  // every entry: one left behind would point to a freed component
  while (IndexOf(AComponent) >= 0) Extract(AComponent);
}

// ---------------------------------------------------------------------------
// Stacks and queues
// ---------------------------------------------------------------------------
void* TOrderedList::PeekItem() const { return FList.Last(); }

void* TOrderedList::PopItem() {
  // Peeking first makes an empty list raise before Delete could be called with index -1.
  void* Result = PeekItem();
  FList.Delete(FList.Count() - 1);
  return Result;
}

void TStack::PushItem(void* AItem) { List().Add(AItem); }

// Items leave from the end, so a queue inserts at the front. Pushing 1, 2, 3 stores 3, 2, 1 and
// pops 1, while a stack stores 1, 2, 3 and pops 3.
void TQueue::PushItem(void* AItem) { List().Insert(0, AItem); }

}  // namespace vcl
