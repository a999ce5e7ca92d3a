// The containers of the Classes unit: pointer lists, string lists,
// collections of persistent items and bit sets.
//
// Two differences from the framework follow from C++ itself:
// - A virtual method called from a base-class destructor runs the base
//   version. The lists here that override Notify therefore empty themselves
//   in their own destructor; descendants that rely on their overrides while
//   the list is destroyed must do the same. Likewise a collection's
//   destructor frees the items without calling a descendant's Notify.
// - Sorting is stable: items that compare equal keep their order. The
//   framework's quicksort leaves that order unspecified, so a stable order is
//   one of the orders it may produce. Sorting works on a copy, so a comparison
//   that raises leaves the list as it was.
#pragma once

#include <exception>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

#include "Classes.Component.h"

namespace vcl {

class TStream;

// Message texts. %d is replaced by the offending index or size.
inline const String SListIndexError = "List index out of bounds (%d)";
inline const String SListCapacityError = "List capacity out of bounds (%d)";
inline const String SListCountError = "List count out of bounds (%d)";
inline const String SDuplicateItem = "List does not allow duplicates ($0%x)";
inline const String SDuplicateString = "String list does not allow duplicates";
inline const String SSortedListError = "Operation not allowed on sorted list";
inline const String SBitsIndexError = "Bits index out of range";

// Largest number of items a list may hold.
constexpr Integer MaxListSize = MaxInt / 16;

enum TDuplicates { dupIgnore, dupAccept, dupError };
VCL_DECLARE_ENUM(TDuplicates)

// ---------------------------------------------------------------------------
// TList: a list of untyped pointers
// ---------------------------------------------------------------------------
enum TListNotification { lnAdded, lnExtracted, lnDeleted };
VCL_DECLARE_ENUM(TListNotification)

// How Assign combines the list with another one ("12345" combined with "346"):
// laCopy 346, laAnd 34, laOr 123456, laXor 1256, laSrcUnique 125 (only in
// this list), laDestUnique 6 (only in the other list).
enum TListAssignOp { laCopy, laAnd, laOr, laXor, laSrcUnique, laDestUnique };
VCL_DECLARE_ENUM(TListAssignOp)

// Negative when Item1 sorts before Item2, 0 when equal, positive after.
using TListSortCompare = std::function<Integer(void* Item1, void* Item2)>;

class TList : public TObject {
  VCL_DECLARE_CLASS(TList, TObject)
 public:
  TList() = default;
  ~TList() override;

  // Appends Item; returns its index.
  Integer Add(void* Item);
  virtual void Clear();
  void Delete(Integer Index);
  // Raises EListError with Msg, its %d (or %x) replaced by Data.
  [[noreturn]] static void Error(const String& Msg, NativeInt Data);
  void Exchange(Integer Index1, Integer Index2);
  // Makes room for at least one more item.
  TList* Expand();
  // Removes the first occurrence of Item without deleting it; returns Item,
  // or null when it is not in the list.
  void* Extract(void* Item);
  void* First() const;
  void* Last() const;
  Integer IndexOf(void* Item) const;
  void Insert(Integer Index, void* Item);
  void Move(Integer CurIndex, Integer NewIndex);
  // Deletes the first occurrence of Item; returns its former index or -1.
  Integer Remove(void* Item);
  // Deletes every null item.
  void Pack();
  void Sort(const TListSortCompare& Compare);
  // Combines this list with ListA (see TListAssignOp). With ListB, this list
  // first becomes a copy of ListA and is then combined with ListB.
  void Assign(TList* ListA, TListAssignOp AOperator = laCopy, TList* ListB = nullptr);

  Integer Count() const { return FCount; }
  Integer GetCount() const { return FCount; }
  // Growing fills the new slots with null; shrinking deletes the items cut off.
  void SetCount(Integer NewCount);
  Integer Capacity() const { return Integer(FList.size()); }
  Integer GetCapacity() const { return Integer(FList.size()); }
  void SetCapacity(Integer NewCapacity);
  void* Get(Integer Index) const;
  void Put(Integer Index, void* Item);
  void* Items(Integer Index) const { return Get(Index); }
  void* operator[](Integer Index) const { return Get(Index); }
  // The item storage itself (Count items followed by spare capacity).
  void** List() { return FList.data(); }
  void* const* begin() const { return FList.data(); }
  void* const* end() const { return FList.data() + FCount; }

 protected:
  // Told about every non-null item that enters or leaves the list.
  virtual void Notify(void* Ptr, TListNotification Action) {}
  virtual void Grow();

 private:
  void CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= FCount) Error(SListIndexError, Index);
  }
  std::vector<void*> FList;  // size() is the capacity
  Integer FCount = 0;
};

// ---------------------------------------------------------------------------
// TThreadList: a list guarded by a (recursive) lock
// ---------------------------------------------------------------------------
class TThreadList : public TObject {
  VCL_DECLARE_CLASS(TThreadList, TObject)
 public:
  TThreadList() = default;
  // Adds Item according to Duplicates (dupIgnore by default).
  void Add(void* Item);
  void Clear();
  void Remove(void* Item);
  // Locks the list and returns it; every LockList needs its UnlockList.
  TList* LockList();
  void UnlockList();
  TDuplicates GetDuplicates() const { return FDuplicates; }
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }

 private:
  std::recursive_mutex FLock;
  TList FList;
  TDuplicates FDuplicates = dupIgnore;
};

// ---------------------------------------------------------------------------
// TStrings: the abstract string list
// ---------------------------------------------------------------------------
class TStrings : public TPersistent {
  VCL_DECLARE_CLASS(TStrings, TPersistent)
 public:
  // Appends S; returns its index.
  virtual Integer Add(const String& S);
  virtual Integer AddObject(const String& S, TObject* AObject);
  // Appends "Name=Value" (with the NameValueSeparator); returns this list.
  TStrings* AddPair(const String& Name, const String& Value);
  TStrings* AddPair(const String& Name, const String& Value, TObject* AObject);
  void Append(const String& S) { Add(S); }
  // Appends the strings (and objects) of Strings inside one update.
  virtual void AddStrings(TStrings* Strings);
  void AddStrings(const std::vector<String>& Strings);
  void AddStrings(std::initializer_list<String> Strings);
  // From another TStrings: its strings, objects and text settings.
  void Assign(TPersistent* Source) override;
  void BeginUpdate();
  void EndUpdate();
  virtual void Clear() = 0;
  virtual void Delete(Integer Index) = 0;
  // Same count and the same strings (case-sensitive); objects are not compared.
  bool Equals(const TStrings* Strings) const;
  // Raises EStringListError with Msg, its %d replaced by Data.
  [[noreturn]] void Error(const String& Msg, NativeInt Data) const;
  virtual void Exchange(Integer Index1, Integer Index2);
  // First index of S (compared as the list compares), or -1.
  virtual Integer IndexOf(const String& S) const;
  // First line whose name part equals Name (compared as the list compares), or -1.
  virtual Integer IndexOfName(const String& Name) const;
  virtual Integer IndexOfObject(TObject* AObject) const;
  virtual void Insert(Integer Index, const String& S) = 0;
  virtual void InsertObject(Integer Index, const String& S, TObject* AObject);
  // Text files are UTF-8; a UTF-8 byte order mark is skipped and UTF-16 text
  // with a byte order mark is converted.
  virtual void LoadFromFile(const String& FileName);
  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToFile(const String& FileName) const;
  virtual void SaveToStream(TStream* Stream) const;
  // Moves the string and its object from CurIndex to NewIndex.
  virtual void Move(Integer CurIndex, Integer NewIndex);

  // Indexed access (the Strings and Objects properties).
  virtual String Get(Integer Index) const = 0;
  virtual void Put(Integer Index, const String& S);
  virtual TObject* GetObject(Integer Index) const;
  virtual void PutObject(Integer Index, TObject* AObject);
  virtual Integer GetCount() const = 0;
  virtual Integer GetCapacity() const;
  virtual void SetCapacity(Integer NewCapacity);
  Integer Count() const { return GetCount(); }
  Integer Capacity() const { return GetCapacity(); }
  String Strings(Integer Index) const { return Get(Index); }
  String operator[](Integer Index) const { return Get(Index); }
  TObject* Objects(Integer Index) const { return GetObject(Index); }

  // Name=value lines. A line without the separator has no name.
  String GetName(Integer Index) const;
  String Names(Integer Index) const { return GetName(Index); }
  String GetValue(const String& Name) const;
  String Values(const String& Name) const { return GetValue(Name); }
  // Replaces the value of Name's line, appends "Name=Value" when there is no
  // such line, and deletes the line when Value is empty.
  void SetValue(const String& Name, const String& Value);
  // The part after the separator; empty for a line without one.
  String GetValueFromIndex(Integer Index) const;
  String ValueFromIndex(Integer Index) const { return GetValueFromIndex(Index); }
  void SetValueFromIndex(Integer Index, const String& Value);
  Char GetNameValueSeparator() const { return FNameValueSeparator; }
  Char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(Char Value) { FNameValueSeparator = Value; }

  // All lines, each followed by LineBreak (the last one only with
  // TrailingLineBreak). Setting accepts CR, LF and CR LF line breaks (or the
  // LineBreak string when it is something else); a final break adds no line.
  virtual String GetTextStr() const;
  virtual void SetTextStr(const String& Value);
  String Text() const { return GetTextStr(); }
  void SetText(const String& Value) { SetTextStr(Value); }
  const String& GetLineBreak() const { return FLineBreak; }
  const String& LineBreak() const { return FLineBreak; }
  void SetLineBreak(const String& Value) { FLineBreak = Value; }
  bool GetTrailingLineBreak() const { return FTrailingLineBreak; }
  bool TrailingLineBreak() const { return FTrailingLineBreak; }
  void SetTrailingLineBreak(bool Value) { FTrailingLineBreak = Value; }

  // Items separated by commas; items with blanks, control characters, commas
  // or quotes are double-quoted with inner quotes doubled. Setting splits at
  // commas and, outside quotes, at blanks.
  String GetCommaText() const;
  String CommaText() const { return GetCommaText(); }
  void SetCommaText(const String& Value);
  // As CommaText with Delimiter and QuoteChar; with StrictDelimiter only the
  // delimiter separates items and blanks are kept.
  String GetDelimitedText() const;
  String DelimitedText() const { return GetDelimitedText(); }
  void SetDelimitedText(const String& Value);
  Char GetDelimiter() const { return FDelimiter; }
  Char Delimiter() const { return FDelimiter; }
  void SetDelimiter(Char Value) { FDelimiter = Value; }
  Char GetQuoteChar() const { return FQuoteChar; }
  Char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(Char Value) { FQuoteChar = Value; }
  bool GetStrictDelimiter() const { return FStrictDelimiter; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }

  Integer UpdateCount() const { return FUpdateCount; }

  // Range-for over the strings (by value).
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = String;
    using difference_type = std::ptrdiff_t;
    using reference = String;
    using pointer = void;
    const_iterator() = default;
    const_iterator(const TStrings* List, Integer Index) : FList(List), FIndex(Index) {}
    String operator*() const { return FList->Get(FIndex); }
    const_iterator& operator++() { ++FIndex; return *this; }
    const_iterator operator++(int) { const_iterator R = *this; ++FIndex; return R; }
    bool operator==(const const_iterator& O) const { return FIndex == O.FIndex; }
    bool operator!=(const const_iterator& O) const { return FIndex != O.FIndex; }

   private:
    const TStrings* FList = nullptr;
    Integer FIndex = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, GetCount()); }

 protected:
  // Called with true when the first BeginUpdate starts an update and with
  // false when the last EndUpdate ends it.
  virtual void SetUpdateState(bool Updating) {}
  // How the list compares strings: AnsiCompareText by default.
  virtual Integer CompareStrings(const String& S1, const String& S2) const;
  // Raises before a whole-content replacement (Text, DelimitedText, Assign)
  // clears anything, when the list would refuse the new lines.
  virtual void CheckReplacement(const std::vector<String>& Lines) const {}
  String ExtractName(const String& S) const;
  void CheckMoveIndexes(Integer CurIndex, Integer NewIndex) const;

 private:
  void ReplaceLines(const std::vector<String>& Lines);
  String FLineBreak = "\n";
  Integer FUpdateCount = 0;
  Char FDelimiter = ',';
  Char FQuoteChar = '"';
  Char FNameValueSeparator = '=';
  bool FStrictDelimiter = false;
  bool FTrailingLineBreak = true;
};

// Ends an update when it goes out of scope.
class TStringsUpdate {
 public:
  explicit TStringsUpdate(TStrings* List) : FList(List), FUnwinding(std::uncaught_exceptions()) {
    FList->BeginUpdate();
  }
  // An exception from the change handler that EndUpdate runs reaches the
  // caller, as from a change outside the bracket; while another exception
  // is already on its way it is dropped.
  ~TStringsUpdate() noexcept(false) {
    if (std::uncaught_exceptions() <= FUnwinding) {
      FList->EndUpdate();
      return;
    }
    try {
      FList->EndUpdate();
    } catch (...) {
    }
  }
  TStringsUpdate(const TStringsUpdate&) = delete;
  TStringsUpdate& operator=(const TStringsUpdate&) = delete;

 private:
  TStrings* FList;
  int FUnwinding;
};

// ---------------------------------------------------------------------------
// TStringList
// ---------------------------------------------------------------------------
class TStringList;
// Compares the items at two indexes of List.
using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

class TStringList : public TStrings {
  VCL_DECLARE_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  // With OwnsObjects the list frees the objects of the lines it deletes.
  // (A template, so that only a bool selects it: a pointer would convert,
  // and DefaultFactory would pick it with its factory argument.)
  template <class B, class = std::enable_if_t<std::is_same_v<B, bool>>>
  explicit TStringList(B OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  TStringList(TDuplicates Duplicates, bool Sorted, bool CaseSensitive)
      : FDuplicates(Duplicates), FSorted(Sorted), FCaseSensitive(CaseSensitive) {}
  ~TStringList() override;

  // On a sorted list the string goes to its sorted place (see Duplicates).
  // A line ignored as a duplicate does not take its object: the caller keeps
  // it, even when the list owns its objects.
  Integer Add(const String& S) override;
  Integer AddObject(const String& S, TObject* AObject) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Move(Integer CurIndex, Integer NewIndex) override;
  // Binary search of a sorted list. Index receives the position of S (the
  // first of equal ones) or, when absent, where it would be inserted. An
  // unsorted list is searched from the start; Index is then Count when absent.
  virtual bool Find(const String& S, Integer& Index) const;
  Integer IndexOf(const String& S) const override;
  void Insert(Integer Index, const String& S) override;
  void InsertObject(Integer Index, const String& S, TObject* AObject) override;
  // Sorts with CompareStrings; does nothing on a list kept Sorted.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& Compare);

  String Get(Integer Index) const override;
  void Put(Integer Index, const String& S) override;
  // Changes line Index in place, with the notifications of Put: for a small
  // change to a long line, which then is not copied whole.
  void EditString(Integer Index, const std::function<void(String& S)>& Edit);
  TObject* GetObject(Integer Index) const override;
  // With OwnsObjects, the object replaced is freed.
  void PutObject(Integer Index, TObject* AObject) override;
  Integer GetCount() const override { return Integer(FList.size()); }
  Integer GetCapacity() const override { return FCapacity; }
  void SetCapacity(Integer NewCapacity) override;

  TDuplicates GetDuplicates() const { return FDuplicates; }
  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool GetSorted() const { return FSorted; }
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  bool GetCaseSensitive() const { return FCaseSensitive; }
  bool CaseSensitive() const { return FCaseSensitive; }
  // A sorted list is sorted again under the new comparison.
  void SetCaseSensitive(bool Value);
  bool GetOwnsObjects() const { return FOwnsObjects; }
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }
  // Outside BeginUpdate/EndUpdate, OnChanging fires before and OnChange after
  // every change; an update fires each of them once, at its start and end.
  const TNotifyEvent& GetOnChange() const { return FOnChange; }
  void SetOnChange(const TNotifyEvent& Value) { FOnChange = Value; }
  const TNotifyEvent& GetOnChanging() const { return FOnChanging; }
  void SetOnChanging(const TNotifyEvent& Value) { FOnChanging = Value; }

 protected:
  virtual void Changed();
  virtual void Changing();
  // Inserts without the checks of Insert (sorted position already chosen).
  virtual void InsertItem(Integer Index, const String& S, TObject* AObject);
  Integer CompareStrings(const String& S1, const String& S2) const override;
  void SetUpdateState(bool Updating) override;
  void CheckReplacement(const std::vector<String>& Lines) const override;

  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;

 private:
  struct TStringItem {
    String FString;
    TObject* FObject = nullptr;
  };
  void CheckIndex(Integer Index) const {
    if (Index < 0 || Index >= GetCount()) Error(SListIndexError, Index);
  }
  void Grow();
  // Frees the objects of removed lines when the list owns them.
  void FreeObjects(std::vector<TStringItem>& Items);

  std::vector<TStringItem> FList;
  Integer FCapacity = 0;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
};

// ---------------------------------------------------------------------------
// Collections
// ---------------------------------------------------------------------------
class TCollection;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
VCL_DECLARE_ENUM(TCollectionNotification)

// An item of a collection. The collection owns its items: deleting or
// clearing frees them, and freeing an item takes it out of its collection.
//
// Create items with Collection->Add() or ItemClass->Create(Collection): the
// collection then hears of the item (Notify cnAdded, Update) once the item's
// constructors have all run. An item made with a bare `new` is announced
// from TCollectionItem's constructor, before a descendant's constructor has
// run.
class TCollectionItem : public TPersistent {
  VCL_DECLARE_CLASS(TCollectionItem, TPersistent)
 public:
  // Joins Collection (when given) with the collection's next ID.
  explicit TCollectionItem(TCollection* Collection);
  ~TCollectionItem() override;
  void AfterConstruction() override;

  TCollection* GetCollection() const { return FCollection; }
  TCollection* Collection() const { return FCollection; }
  // Moves the item to another collection (at its end) or, with null, out of
  // any collection.
  virtual void SetCollection(TCollection* Value);
  Integer GetID() const { return FID; }
  Integer ID() const { return FID; }
  // Position in the collection; -1 when in none. Setting moves the item.
  Integer GetIndex() const;
  Integer Index() const { return GetIndex(); }
  virtual void SetIndex(Integer Value);
  // Name shown by editors; the class name unless a descendant says otherwise.
  virtual String GetDisplayName() const;
  String DisplayName() const { return GetDisplayName(); }
  virtual void SetDisplayName(const String& Value);
  // "Owner.Property[Index]", or the class name outside a collection.
  String GetNamePath() const override;
  TPersistent* GetOwner() const override;

 protected:
  // Tells the collection the item (or, with AllItems, the whole collection)
  // changed, unless the collection is inside BeginUpdate/EndUpdate.
  void Changed(bool AllItems);

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  Integer FID = 0;
  // Added by TCollection::Add; announced once construction has finished.
  bool FAddPending = false;
};
using TCollectionItemClass = TClass;

class TCollection : public TPersistent {
  VCL_DECLARE_CLASS(TCollection, TPersistent)
 public:
  // ItemClass must be TCollectionItem or a descendant.
  explicit TCollection(TClass ItemClass);
  ~TCollection() override;

  // Creates an item of ItemClass at the end of the collection.
  TCollectionItem* Add();
  // Creates an item at Index (0..Count).
  TCollectionItem* Insert(Integer Index);
  void Delete(Integer Index);
  void Clear();
  // Clears and starts IDs from 0 again.
  void ClearAndResetID();
  void Exchange(Integer Index1, Integer Index2);
  void Move(Integer CurIndex, Integer NewIndex);
  // Item with the given ID, or null.
  TCollectionItem* FindItemID(Integer ID) const;
  // Inside an update items do not report changes; the last EndUpdate calls
  // Update(nullptr) once.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  // Clears and adds a copy (Add + Assign) of every item of a TCollection.
  void Assign(TPersistent* Source) override;
  // "OwnerPath.PropertyName" when an owner publishes the collection.
  String GetNamePath() const override;
  TPersistent* GetOwner() const override { return nullptr; }
  TPersistent* Owner() const { return GetOwner(); }

  Integer GetCount() const { return Integer(FItems.size()); }
  Integer Count() const { return Integer(FItems.size()); }
  TCollectionItem* GetItem(Integer Index) const;
  TCollectionItem* Items(Integer Index) const { return GetItem(Index); }
  TCollectionItem* operator[](Integer Index) const { return GetItem(Index); }
  // Assigns Value to the item at Index.
  void SetItem(Integer Index, TCollectionItem* Value);
  TClass GetItemClass() const { return FItemClass; }
  TClass ItemClass() const { return FItemClass; }
  Integer NextID() const { return FNextID; }
  Integer UpdateCount() const { return FUpdateCount; }
  // Name of the owner's published property holding the collection.
  String GetPropName() const;
  void SetPropName(const String& Value) { FPropName = Value; }
  TCollectionItem* const* begin() const { return FItems.data(); }
  TCollectionItem* const* end() const { return FItems.data() + FItems.size(); }

 protected:
  // Told when an item joins (cnAdded), is about to leave (cnExtracting) or
  // is about to be deleted by Delete (cnDeleting). An item freed directly
  // reports cnExtracting from its destructor, when only its TCollectionItem
  // part is left: use the pointer for identity only.
  virtual void Notify(TCollectionItem* Item, TCollectionNotification Action) {}
  // An item changed, or (with null) the collection as a whole.
  virtual void Update(TCollectionItem* Item) {}
  virtual void SetItemName(TCollectionItem* Item) {}
  // Calls Update(nullptr) unless inside an update.
  void Changed();

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item, bool Announce);
  void CheckIndex(Integer Index) const;

  TClass FItemClass;
  std::vector<TCollectionItem*> FItems;
  Integer FUpdateCount = 0;
  Integer FNextID = 0;
  mutable String FPropName;
  // Set while a class-record factory creates an item for the collection (by
  // Add or ItemClass->Create), so the item defers its cnAdded notification
  // to AfterConstruction, when it is fully constructed.
  bool FAdding = false;
  friend TCollection* FactoryArgAsCollection(TObject* Arg);
};
using TCollectionClass = TClass;

// A collection with an owner given at construction (for GetNamePath and the
// inspector).
class TOwnedCollection : public TCollection {
  VCL_DECLARE_CLASS(TOwnedCollection, TCollection)
 public:
  TOwnedCollection(TPersistent* AOwner, TClass ItemClass) : TCollection(ItemClass), FOwner(AOwner) {}
  TPersistent* GetOwner() const override { return FOwner; }

 private:
  TPersistent* FOwner;
};

// Keeps a collection inside BeginUpdate/EndUpdate for the scope.
class TCollectionUpdate {
 public:
  explicit TCollectionUpdate(TCollection* C) : FCollection(C) { FCollection->BeginUpdate(); }
  ~TCollectionUpdate() { FCollection->EndUpdate(); }
  TCollectionUpdate(const TCollectionUpdate&) = delete;
  TCollectionUpdate& operator=(const TCollectionUpdate&) = delete;

 private:
  TCollection* FCollection;
};

// ---------------------------------------------------------------------------
// TBits: a growable array of bits
// ---------------------------------------------------------------------------
class TBits : public TObject {
  VCL_DECLARE_CLASS(TBits, TObject)
 public:
  // Index of the first clear bit; Size when every bit is set.
  Integer OpenBit() const;
  Integer GetSize() const { return FSize; }
  Integer Size() const { return FSize; }
  // New bits are clear.
  void SetSize(Integer Value);
  // Reading outside 0..Size-1 raises EBitsError; setting past the end grows.
  bool GetBit(Integer Index) const;
  void SetBit(Integer Index, bool Value);
  bool Bits(Integer Index) const { return GetBit(Index); }
  bool operator[](Integer Index) const { return GetBit(Index); }

 private:
  std::vector<uint64_t> FBits;
  Integer FSize = 0;
};

}  // namespace vcl
