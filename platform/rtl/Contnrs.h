// Typed and owning lists, stacks and queues.
#pragma once

#include "Classes.Lists.h"

namespace vcl {

// ---------------------------------------------------------------------------
// TObjectList: a list of objects that, with OwnsObjects (the default), frees
// the objects it deletes: Delete, Remove, Clear, a shrinking Count and Put
// free the object that leaves; Extract hands it back without freeing.
// ---------------------------------------------------------------------------
class TObjectList : public TList {
  VCL_DECLARE_CLASS(TObjectList, TList)
 public:
  TObjectList() = default;
  // (A template, so that only a bool selects it: a pointer would convert,
  // and DefaultFactory would pick it with its factory argument.)
  template <class B, class = std::enable_if_t<std::is_same_v<B, bool>>>
  explicit TObjectList(B AOwnsObjects) : FOwnsObjects(AOwnsObjects) {}
  ~TObjectList() override;

  Integer Add(TObject* AObject) { return TList::Add(AObject); }
  TObject* Extract(TObject* Item) { return static_cast<TObject*>(TList::Extract(Item)); }
  Integer Remove(TObject* AObject) { return TList::Remove(AObject); }
  Integer IndexOf(TObject* AObject) const { return TList::IndexOf(AObject); }
  void Insert(Integer Index, TObject* AObject) { TList::Insert(Index, AObject); }
  TObject* First() const { return static_cast<TObject*>(TList::First()); }
  TObject* Last() const { return static_cast<TObject*>(TList::Last()); }
  // Index of the first item from AStartAt on that is of class AClass
  // (AExact) or of it or a descendant; -1 when none is.
  Integer FindInstanceOf(TClass AClass, bool AExact = true, Integer AStartAt = 0) const;

  TObject* GetItem(Integer Index) const { return static_cast<TObject*>(Get(Index)); }
  TObject* Items(Integer Index) const { return GetItem(Index); }
  TObject* operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TObject* AObject) { Put(Index, AObject); }
  bool GetOwnsObjects() const { return FOwnsObjects; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  bool FOwnsObjects = true;
};

// ---------------------------------------------------------------------------
// TComponentList: an object list of components that drops a component
// (without freeing it again) when the component is destroyed elsewhere.
// ---------------------------------------------------------------------------
class TComponentListNexus;

class TComponentList : public TObjectList {
  VCL_DECLARE_CLASS(TComponentList, TObjectList)
 public:
  TComponentList() = default;
  template <class B, class = std::enable_if_t<std::is_same_v<B, bool>>>
  explicit TComponentList(B AOwnsObjects) : TObjectList(AOwnsObjects) {}
  ~TComponentList() override;

  Integer Add(TComponent* AComponent) { return TList::Add(AsObject(AComponent)); }
  TComponent* Extract(TComponent* Item) { return AsComponent(TList::Extract(AsObject(Item))); }
  Integer Remove(TComponent* AComponent) { return TList::Remove(AsObject(AComponent)); }
  Integer IndexOf(TComponent* AComponent) const { return TList::IndexOf(AsObject(AComponent)); }
  void Insert(Integer Index, TComponent* AComponent) { TList::Insert(Index, AsObject(AComponent)); }
  TComponent* First() const { return AsComponent(TList::First()); }
  TComponent* Last() const { return AsComponent(TList::Last()); }

  TComponent* GetItem(Integer Index) const { return AsComponent(Get(Index)); }
  TComponent* Items(Integer Index) const { return GetItem(Index); }
  TComponent* operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TComponent* AComponent) { Put(Index, AsObject(AComponent)); }

 protected:
  void Notify(void* Ptr, TListNotification Action) override;

 private:
  friend class TComponentListNexus;
  static void* AsObject(TComponent* C) { return static_cast<TObject*>(C); }
  static TComponent* AsComponent(void* P) { return static_cast<TComponent*>(static_cast<TObject*>(P)); }
  void HandleFreeNotify(TComponent* AComponent);

  TComponentListNexus* FNexus = nullptr;  // created with the first item
};

// ---------------------------------------------------------------------------
// TClassList: a list of class references
// ---------------------------------------------------------------------------
class TClassList : public TList {
  VCL_DECLARE_CLASS(TClassList, TList)
 public:
  Integer Add(TClass AClass) { return TList::Add(AsPtr(AClass)); }
  TClass Extract(TClass Item) { return static_cast<TClass>(TList::Extract(AsPtr(Item))); }
  Integer Remove(TClass AClass) { return TList::Remove(AsPtr(AClass)); }
  Integer IndexOf(TClass AClass) const { return TList::IndexOf(AsPtr(AClass)); }
  void Insert(Integer Index, TClass AClass) { TList::Insert(Index, AsPtr(AClass)); }
  TClass First() const { return static_cast<TClass>(TList::First()); }
  TClass Last() const { return static_cast<TClass>(TList::Last()); }

  TClass GetItem(Integer Index) const { return static_cast<TClass>(Get(Index)); }
  TClass Items(Integer Index) const { return GetItem(Index); }
  TClass operator[](Integer Index) const { return GetItem(Index); }
  void SetItem(Integer Index, TClass AClass) { Put(Index, AsPtr(AClass)); }

 private:
  static void* AsPtr(TClass C) { return const_cast<TClassRec*>(C); }
};

// ---------------------------------------------------------------------------
// Stacks and queues. Pop and Peek on an empty one raise EListError.
// ---------------------------------------------------------------------------
class TOrderedList : public TObject {
  VCL_DECLARE_CLASS(TOrderedList, TObject)
 public:
  // True when at least ACount items are waiting.
  bool AtLeast(Integer ACount) const { return FList.Count() >= ACount; }
  Integer Count() const { return FList.Count(); }
  void* Push(void* AItem) {
    PushItem(AItem);
    return AItem;
  }
  void* Pop() { return PopItem(); }
  void* Peek() const { return PeekItem(); }

 protected:
  virtual void PushItem(void* AItem) = 0;
  virtual void* PopItem();
  virtual void* PeekItem() const;
  // The items, the next one to leave last.
  TList& List() { return FList; }
  const TList& List() const { return FList; }

 private:
  TList FList;
};

class TStack : public TOrderedList {
  VCL_DECLARE_CLASS(TStack, TOrderedList)
 protected:
  void PushItem(void* AItem) override;
};

class TQueue : public TOrderedList {
  VCL_DECLARE_CLASS(TQueue, TOrderedList)
 protected:
  void PushItem(void* AItem) override;
};

// Stacks and queues of objects; they do not own them.
class TObjectStack : public TStack {
  VCL_DECLARE_CLASS(TObjectStack, TStack)
 public:
  TObject* Push(TObject* AObject) {
    TStack::Push(AObject);
    return AObject;
  }
  TObject* Pop() { return static_cast<TObject*>(TStack::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TStack::Peek()); }
};

class TObjectQueue : public TQueue {
  VCL_DECLARE_CLASS(TObjectQueue, TQueue)
 public:
  TObject* Push(TObject* AObject) {
    TQueue::Push(AObject);
    return AObject;
  }
  TObject* Pop() { return static_cast<TObject*>(TQueue::Pop()); }
  TObject* Peek() const { return static_cast<TObject*>(TQueue::Peek()); }
};

}  // namespace vcl
