/*
 * Registers the container classes with a script adapter, giving each class a name and a set of
 * small functions that scripts reach by member name. A call arrives as an argument record A; the
 * function finds the native object through Self, converts the arguments, calls the container and
 * puts the result in V. A property write differs in that the new value arrives in V while A holds
 * only the index. Nothing is kept here between calls: the state lives in the containers
 * themselves.
 */
#include "KxInterpreter_Contnrs.h"

#include "Contnrs.h"
#include "KxInterpreterWrappers.internal.h"

namespace kx::KxInterpreter_Contnrs {
using namespace wrap;

// Body_ is pasted into a lambda without captures, so it can use only V and A; the two casts keep
// bodies that ignore one of them free of warnings. Count_ is the number of arguments and has to
// agree with the type list after the body. A comma outside parentheses in Body_ would split the
// macro argument.
#define KX_G(Class_, Name_, Count_, Body_, ...)                                 \
  Adapter->AddGet(                                                              \
      Class_::StaticClass(), Name_,                                             \
      [](Variant& V, TKxInterpreterArgs& A) {                                   \
        (void)V;                                                                \
        (void)A;                                                                \
        Body_;                                                                  \
      },                                                                        \
      Count_, {__VA_ARGS__}, 0)
// The assigned value is V, which is const, and A carries the indexes: for Items[3] := X, V holds X
// and A.Values[0] holds 3.
#define KX_S(Class_, Name_, Count_, Body_, ...)                                 \
  Adapter->AddSet(                                                              \
      Class_::StaticClass(), Name_,                                             \
      [](const Variant& V, TKxInterpreterArgs& A) { Body_; }, Count_, {__VA_ARGS__})

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  const String U = "Contnrs";
  Adapter->AddClass(U, TObjectList::StaticClass(), "TObjectList");
  KX_G(TObjectList, "Create", 0, V = O2V(new TObjectList(true)));
  // CreateOwns leaves the choice of ownership to the script, where Create above fixes it at true.
  KX_G(TObjectList, "CreateOwns", 1, V = O2V(new TObjectList(B(A, 0))), varBoolean);
  // In the type list, 0 stands at arguments that are an object, a class or a pointer, which the
  // body converts itself.
  KX_G(TObjectList, "Add", 1, V = Self<TObjectList>(A)->Add(V2O(A.Values[0])), 0);
  KX_G(TObjectList, "Remove", 1, V = Self<TObjectList>(A)->Remove(V2O(A.Values[0])), 0);
  KX_G(TObjectList, "IndexOf", 1, V = Self<TObjectList>(A)->IndexOf(V2O(A.Values[0])), 0);
  KX_G(TObjectList, "FindInstanceOf", 3,
       V = Self<TObjectList>(A)->FindInstanceOf(V2C(A.Values[0]), B(A, 1), I(A, 2)), 0, varBoolean,
       varInteger);
  // The index comes first: Insert(2, X) finds 2 in Values[0] and X in Values[1].
  KX_G(TObjectList, "Insert", 2, Self<TObjectList>(A)->Insert(I(A, 0), V2O(A.Values[1])), varInteger, 0);
  KX_G(TObjectList, "OwnsObjects", 0, V = Self<TObjectList>(A)->OwnsObjects());
  KX_S(TObjectList, "OwnsObjects", 0, Self<TObjectList>(A)->SetOwnsObjects(V.AsBoolean()));
  KX_G(TObjectList, "Items", 1, V = KxStoredObject(Self<TObjectList>(A)->GetItem(I(A, 0))), varInteger);
  KX_S(TObjectList, "Items", 1, Self<TObjectList>(A)->SetItem(I(A, 0), V2O(V)), varInteger);

  Adapter->AddClass(U, TComponentList::StaticClass(), "TComponentList");
  KX_G(TComponentList, "Add", 1, V = Self<TComponentList>(A)->Add(Obj<TComponent>(A, 0)), 0);
  KX_G(TComponentList, "Remove", 1, V = Self<TComponentList>(A)->Remove(Obj<TComponent>(A, 0)), 0);
  KX_G(TComponentList, "IndexOf", 1, V = Self<TComponentList>(A)->IndexOf(Obj<TComponent>(A, 0)), 0);
  KX_G(TComponentList, "Insert", 2, Self<TComponentList>(A)->Insert(I(A, 0), Obj<TComponent>(A, 1)),
       varInteger, 0);
  KX_G(TComponentList, "Items", 1, V = O2V(Self<TComponentList>(A)->GetItem(I(A, 0))), varInteger);
  KX_S(TComponentList, "Items", 1, Self<TComponentList>(A)->SetItem(I(A, 0), Obj<TComponent>(V)), varInteger);

  Adapter->AddClass(U, TClassList::StaticClass(), "TClassList");
  KX_G(TClassList, "Add", 1, V = Self<TClassList>(A)->Add(V2C(A.Values[0])), 0);
  KX_G(TClassList, "Remove", 1, V = Self<TClassList>(A)->Remove(V2C(A.Values[0])), 0);
  KX_G(TClassList, "IndexOf", 1, V = Self<TClassList>(A)->IndexOf(V2C(A.Values[0])), 0);
  KX_G(TClassList, "Insert", 2, Self<TClassList>(A)->Insert(I(A, 0), V2C(A.Values[1])), varInteger, 0);
  KX_G(TClassList, "Items", 1, V = C2V(Self<TClassList>(A)->GetItem(I(A, 0))), varInteger);
  KX_S(TClassList, "Items", 1, Self<TClassList>(A)->SetItem(I(A, 0), V2C(V)), varInteger);

  // TStack and TQueue are registered below without members of their own, so what scripts can do
  // with them comes from these base members.
  Adapter->AddClass(U, TOrderedList::StaticClass(), "TOrderedList");
  KX_G(TOrderedList, "Count", 0, V = Self<TOrderedList>(A)->Count());
  KX_G(TOrderedList, "AtLeast", 1, V = Self<TOrderedList>(A)->AtLeast(I(A, 0)), varInteger);
  KX_G(TOrderedList, "Push", 1, Self<TOrderedList>(A)->Push(V2P(A.Values[0])), 0);
  KX_G(TOrderedList, "Pop", 0, V = KxStoredPointer(Self<TOrderedList>(A)->Pop()));
  KX_G(TOrderedList, "Peek", 0, V = KxStoredPointer(Self<TOrderedList>(A)->Peek()));
  Adapter->AddClass(U, TStack::StaticClass(), "TStack");
  Adapter->AddClass(U, TObjectStack::StaticClass(), "TObjectStack");
  // Push, Pop and Peek are registered again here because the elements are objects: the
  // TOrderedList versions would convert them as plain pointers. TObjectQueue does the same.
  KX_G(TObjectStack, "Push", 1, Self<TObjectStack>(A)->Push(V2O(A.Values[0])), 0);
  KX_G(TObjectStack, "Pop", 0, V = KxStoredObject(Self<TObjectStack>(A)->Pop()));
  KX_G(TObjectStack, "Peek", 0, V = KxStoredObject(Self<TObjectStack>(A)->Peek()));
  Adapter->AddClass(U, TQueue::StaticClass(), "TQueue");
  Adapter->AddClass(U, TObjectQueue::StaticClass(), "TObjectQueue");
  KX_G(TObjectQueue, "Push", 1, Self<TObjectQueue>(A)->Push(V2O(A.Values[0])), 0);
  KX_G(TObjectQueue, "Pop", 0, V = KxStoredObject(Self<TObjectQueue>(A)->Pop()));
  KX_G(TObjectQueue, "Peek", 0, V = KxStoredObject(Self<TObjectQueue>(A)->Peek()));
}

#undef KX_G
#undef KX_S

}  // namespace kx::KxInterpreter_Contnrs
