// Objects, lists and collections in an application storage.
#include "KxAppStorage.h"

#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

namespace {
// Date and time properties share the kind tkFloat with plain numbers, so only the type info
// pointer can tell them apart.
bool IsDateTimeType(PTypeInfo T) { return T == TypeInfoDateTime() || T == TypeInfoDate() || T == TypeInfoTime(); }

// Without a list, no property is ignored.
bool Ignored(TStrings* IgnoreProperties, const String& Name) {
  return IgnoreProperties && IgnoreProperties->IndexOf(Name) >= 0;
}

// Object properties whose content belongs to the object: anything but
// references to components that live elsewhere.
bool IsContainedObject(TObject* Owner, TObject* Sub) {
  if (!Is<TPersistent>(Sub)) return false;
  auto* C = dynamic_cast<TComponent*>(Sub);
  // A persistent that is no component always counts as content. A component counts only if Owner
  // owns it or it is marked csSubComponent: a sibling owned by the same form gives false, so
  // recursion does not walk into it.
  return !C || C->Owner() == Owner || C->ComponentStyle().Contains(csSubComponent);
}

// Returns null when Obj does not offer the interface, which callers take as the cue to try the
// next way of storing it. Obj itself must not be null.
IKxAppStorageHandler* HandlerOf(TObject* Obj) {
  void* P = nullptr;
  return Obj->GetInterface(IKxAppStorageHandler::IID, &P) ? static_cast<IKxAppStorageHandler*>(P) : nullptr;
}

// Null means no engine is responsible, either because no list is registered or because the list
// has none for this pair.
TKxAppStoragePropertyBaseEngine* EngineFor(TObject* Obj, TObject* Sub) {
  TKxAppStoragePropertyEngineList* L = RegisteredAppStoragePropertyEngineList();
  return L ? L->GetEngine(Obj, Sub) : nullptr;
}

// The zero-based index is joined to the name without a separator: "Item" and 2 give the element
// "Item2" below Path.
String ItemPath(const String& Path, const String& ItemName, Integer Index) {
  return TKxCustomAppStorage::ConcatPaths({Path, ItemName + IntToStr(Index)});
}

// The count sits beside the items it counts, so "Item" gives "ItemCount" next to "Item0", "Item1"
// and so on.
String CountPath(const String& Path, const String& ItemName) {
  return TKxCustomAppStorage::ConcatPaths({Path, ItemName + "Count"});
}
}  // namespace

// ---------------------------------------------------------------------------
// Published properties
// ---------------------------------------------------------------------------
void TKxCustomAppStorage::ReadPersistent(const String& Path, TPersistent* PersObj, bool Recursive, bool ClearFirst,
                                         TStrings* IgnoreProperties) {
  if (!PersObj) return;
  // The methods ending in Int are handed absolute paths, so the path is resolved once here. Nested
  // objects come back through this method with a path that is already absolute, which GetAbsPath
  // must therefore leave unchanged.
  String Abs = GetAbsPath(Path);
  BeforeRead();
  InUpdate([&] {
    // IgnoreProperties applies to this object's own properties; ReadObject recurses without
    // passing it on, so a nested property of the same name is still read.
    for (PPropInfo P : PersObj->ClassType()->AllProps())
      if (!Ignored(IgnoreProperties, P->Name))
        ReadPropertyInt(ConcatPaths({Abs, P->Name}), PersObj, P, Recursive, ClearFirst);
  });
}

void TKxCustomAppStorage::WritePersistent(const String& Path, TPersistent* PersObj, bool Recursive,
                                          TStrings* IgnoreProperties) {
  // A read-only storage skips the write silently instead of raising.
  if (!PersObj || GetReadOnly()) return;
  String Abs = GetAbsPath(Path);
  InUpdate([&] {
    for (PPropInfo P : PersObj->ClassType()->AllProps())
      if (!Ignored(IgnoreProperties, P->Name)) WritePropertyInt(ConcatPaths({Abs, P->Name}), PersObj, P, Recursive);
  });
}

// Path names the property's own entry: PropName only finds the property and is not appended,
// unlike in ReadPersistent. An unknown name or a null object does nothing.
void TKxCustomAppStorage::ReadProperty(const String& Path, TPersistent* PersObj, const String& PropName,
                                       bool Recursive, bool ClearFirst) {
  PPropInfo P = PersObj ? GetPropInfo(PersObj, PropName) : nullptr;
  if (!P) return;
  BeforeRead();
  InUpdate([&] { ReadPropertyInt(GetAbsPath(Path), PersObj, P, Recursive, ClearFirst); });
}

// Counterpart of ReadProperty with the same meaning of Path, so both must be given the same path
// for a value to come back.
void TKxCustomAppStorage::WriteProperty(const String& Path, TPersistent* PersObj, const String& PropName,
                                        bool Recursive) {
  PPropInfo P = PersObj ? GetPropInfo(PersObj, PropName) : nullptr;
  if (!P || GetReadOnly()) return;
  InUpdate([&] { WritePropertyInt(GetAbsPath(Path), PersObj, P, Recursive); });
}

// Passes the property's current value as the default in most branches, so a missing entry leaves
// the property as it was, although its setter still runs.
void TKxCustomAppStorage::ReadPropertyInt(const String& Path, TPersistent* Obj, PPropInfo P, bool Recursive,
                                          bool ClearFirst) {
  if (!P->IsReadable()) return;
  TTypeKind Kind = P->Kind();
  // Objects come before the IsWritable test because their content is filled in place and the
  // reference is never assigned; a property without a setter is still loaded.
  if (Kind == tkClass) {
    if (TObject* Sub = GetObjectProp(Obj, P)) ReadObject(Path, Obj, Sub, Recursive, ClearFirst);
    return;
  }
  if (!P->IsWritable()) return;
  PTypeInfo T = P->PropType;
  switch (Kind) {
    case tkInteger:
      // Unsigned values travel as text, since one such as 4000000000 does not fit a signed 32-bit
      // Integer. An empty string stands for a missing entry and leaves the property alone.
      if (T->OrdType == otULong) {
        String S = ReadStringInt(Path, String());
        if (!S.empty()) SetOrdProp(Obj, P, Int64(StrToUInt64(S)));
      } else {
        SetOrdProp(Obj, P, ReadIntegerInt(Path, Integer(GetOrdProp(Obj, P))));
      }
      break;
    case tkWChar:
      SetOrdProp(Obj, P, ReadIntegerInt(Path, Integer(GetOrdProp(Obj, P))));
      break;
    // Text again, because the Integer route would cut off the upper half of the value.
    case tkInt64: {
      String S = ReadStringInt(Path, String());
      if (!S.empty()) SetInt64Prop(Obj, P, StrToInt64(S));
      break;
    }
    case tkChar: {
      String S = ReadStringInt(Path, String(1, Char(GetOrdProp(Obj, P))));
      // Only the first character counts, and a stored empty string becomes character 0. The Byte
      // cast keeps codes above 127 positive where Char is signed: 200 would otherwise arrive as
      // -56.
      SetOrdProp(Obj, P, S.empty() ? 0 : Byte(S[0]));
      break;
    }
    case tkEnumeration:
      SetOrdProp(Obj, P, ReadEnumerationInt(Path, T, GetOrdProp(Obj, P)));
      break;
    case tkSet:
      SetOrdProp(Obj, P, ReadSetInt(Path, T, GetOrdProp(Obj, P)));
      break;
    case tkFloat:
      if (IsDateTimeType(T))
        SetFloatProp(Obj, P, ReadDateTimeInt(Path, TDateTime(GetFloatProp(Obj, P))));
      else
        SetFloatProp(Obj, P, ReadFloatInt(Path, GetFloatProp(Obj, P)));
      break;
    case tkString: case tkLString: case tkWString: case tkUString:
      SetStrProp(Obj, P, ReadStringInt(Path, GetStrProp(Obj, P)));
      break;
    default:
      break;  // events, variants and interfaces are not settings
  }
}

// Must choose the same representation for each kind as ReadPropertyInt, or values will not read
// back. A change to one switch needs the matching change in the other.
void TKxCustomAppStorage::WritePropertyInt(const String& Path, TPersistent* Obj, PPropInfo P, bool Recursive) {
  if (!P->IsReadable() || !IsStoredProp(Obj, P)) return;
  TTypeKind Kind = P->Kind();
  if (Kind == tkClass) {
    if (TObject* Sub = GetObjectProp(Obj, P)) WriteObject(Path, Obj, Sub, Recursive);
    return;
  }
  // A value that could not be set again is not a setting.
  if (!P->IsWritable()) return;
  // Events are kept out of the default check; they fall through to the switch, which writes
  // nothing for them.
  if (!GetStorageOptions()->GetStoreDefaultValues() && Kind != tkMethod && IsDefaultPropValue(Obj, P)) {
    // Drop what an earlier write left, or it would read back instead.
    if (ValueStoredInt(Path)) DeleteValueInt(Path);
    // The value and the subtree are tested separately, as an entry at this path may have been left
    // in either form.
    if (PathExistsInt(Path)) DeleteSubTreeInt(Path);
    return;
  }
  PTypeInfo T = P->PropType;
  switch (Kind) {
    case tkInteger:
      if (T->OrdType == otULong)
        WriteStringInt(Path, UIntToStr(UInt64(GetOrdProp(Obj, P))));
      else
        WriteIntegerInt(Path, Integer(GetOrdProp(Obj, P)));
      break;
    case tkWChar:
      WriteIntegerInt(Path, Integer(GetOrdProp(Obj, P)));
      break;
    case tkInt64:
      WriteStringInt(Path, IntToStr(GetInt64Prop(Obj, P)));
      break;
    case tkChar:
      WriteStringInt(Path, String(1, Char(GetOrdProp(Obj, P))));
      break;
    case tkEnumeration:
      WriteEnumerationInt(Path, T, GetOrdProp(Obj, P));
      break;
    case tkSet:
      WriteSetInt(Path, T, GetOrdProp(Obj, P));
      break;
    case tkFloat:
      if (IsDateTimeType(T))
        WriteDateTimeInt(Path, TDateTime(GetFloatProp(Obj, P)));
      else
        WriteFloatInt(Path, GetFloatProp(Obj, P));
      break;
    case tkString: case tkLString: case tkWString: case tkUString:
      WriteStringInt(Path, GetStrProp(Obj, P));
      break;
    default:
      break;
  }
}

// The first match wins: a registered engine, then the object's own handler, then the built-in
// treatment of strings and collections. A string list that implements the handler interface is
// thus read by its handler. Recursive guards only the last branch, so lists and collections are
// read even when it is false; an engine receives the flag and decides for itself.
void TKxCustomAppStorage::ReadObject(const String& Path, TPersistent* Obj, TObject* Sub, bool Recursive,
                                     bool ClearFirst) {
  if (auto* E = EngineFor(Obj, Sub)) {
    E->LoadPropertyValue(this, Path, Obj, Sub, Recursive, ClearFirst);
  } else if (auto* H = HandlerOf(Sub)) {
    H->ReadFromAppStorage(this, Path);
  } else if (auto* SL = dynamic_cast<TStrings*>(Sub)) {
    ReadStringList(Path, SL, ClearFirst);
  } else if (auto* C = dynamic_cast<TCollection*>(Sub)) {
    ReadCollection(Path, C, ClearFirst);
  } else if (Recursive && IsContainedObject(Obj, Sub)) {
    ReadPersistent(Path, static_cast<TPersistent*>(Sub), true, ClearFirst);
  }
}

// Tests in the same order as ReadObject, so that each object is read back by the same mechanism
// that wrote it.
void TKxCustomAppStorage::WriteObject(const String& Path, TPersistent* Obj, TObject* Sub, bool Recursive) {
  if (auto* E = EngineFor(Obj, Sub)) {
    E->SavePropertyValue(this, Path, Obj, Sub, Recursive);
  } else if (auto* H = HandlerOf(Sub)) {
    H->WriteToAppStorage(this, Path);
  } else if (auto* SL = dynamic_cast<TStrings*>(Sub)) {
    WriteStringList(Path, SL);
  } else if (auto* C = dynamic_cast<TCollection*>(Sub)) {
    WriteCollection(Path, C);
  } else if (Recursive && IsContainedObject(Obj, Sub)) {
    // The cast relies on IsContainedObject, which has already rejected anything that is not a
    // TPersistent.
    WritePersistent(Path, static_cast<TPersistent*>(Sub), true);
  }
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------
Integer TKxCustomAppStorage::ReadList(const String& Path, TObject* List, const TKxAppStorageListItemEvent& OnReadItem,
                                      const String& ItemName) {
  BeforeRead();
  String Abs = GetAbsPath(Path);
  String CP = CountPath(Abs, ItemName);
  // Without a stored count there is no list, and items that may exist at the path are not looked
  // for.
  if (!ValueStoredInt(CP)) return 0;
  // A negative count is treated as an empty list, so -3 yields 0 calls and a result of 0.
  Integer N = std::max(0, ReadIntegerInt(CP, 0));
  InUpdate([&] {
    for (Integer I = 0; I < N; ++I)
      if (OnReadItem) OnReadItem(this, Abs, List, I, ItemName);
  });
  return N;
}

void TKxCustomAppStorage::WriteList(const String& Path, TObject* List, Integer ItemCount,
                                    const TKxAppStorageListItemEvent& OnWriteItem,
                                    const TKxAppStorageListDeleteEvent& OnDeleteItems, const String& ItemName) {
  if (GetReadOnly()) return;
  String Abs = GetAbsPath(Path);
  String CP = CountPath(Abs, ItemName);
  InUpdate([&] {
    // The old count has to be fetched before the next line overwrites it; it is the only record of
    // how many items an earlier write left.
    Integer Old = ValueStoredInt(CP) ? ReadIntegerInt(CP, 0) : 0;
    WriteIntegerInt(CP, ItemCount);
    for (Integer I = 0; I < ItemCount; ++I)
      if (OnWriteItem) OnWriteItem(this, Abs, List, I, ItemName);
    if (Old <= ItemCount) return;
    if (OnDeleteItems) {
      // The range is inclusive at both ends: shrinking from 5 items to 3 passes 3 and 4.
      OnDeleteItems(this, Abs, List, ItemCount, Old - 1, ItemName);
      return;
    }
    // Default cleanup of the surplus items. String lists leave values and collections usually
    // leave subtrees, so both forms are checked for each index.
    for (Integer I = ItemCount; I < Old; ++I) {
      String IP = ItemPath(Abs, ItemName, I);
      if (ValueStoredInt(IP)) DeleteValueInt(IP);
      if (PathExistsInt(IP)) DeleteSubTreeInt(IP);
    }
  });
}

Integer TKxCustomAppStorage::ReadStringList(const String& Path, TStrings* SL, bool ClearFirst,
                                            const String& ItemName) {
  String Abs = GetAbsPath(Path);
  // The count is checked before clearing, so a list that was never stored keeps its present
  // content even with ClearFirst.
  if (!SL || !ValueStored(CountPath(Abs, ItemName))) return 0;
  TStringsUpdate U(SL);
  if (ClearFirst) SL->Clear();
  return ReadList(Abs, SL,
                  TKxAppStorageListItemEvent([&](TKxCustomAppStorage*, const String& P, TObject*, Integer I,
                                                 const String& Name) {
                    String V = ReadStringInt(ItemPath(P, Name, I), String());
                    // Without ClearFirst, strings are replaced by position and any surplus stays:
                    // 3 stored strings read into a list of 5 leave the last 2 untouched. A missing
                    // item is read as an empty string, which keeps later items at their index.
                    if (I < SL->Count())
                      SL->Put(I, V);
                    else
                      SL->Add(V);
                  }),
                  ItemName);
}

void TKxCustomAppStorage::WriteStringList(const String& Path, TStrings* SL, const String& ItemName) {
  if (!SL) return;
  // Passing no delete callback leaves it to WriteList to remove surplus items when the list has
  // become shorter.
  WriteList(Path, SL, SL->Count(),
            TKxAppStorageListItemEvent([&](TKxCustomAppStorage*, const String& P, TObject*, Integer I,
                                           const String& Name) { WriteStringInt(ItemPath(P, Name, I), SL->Get(I)); }),
            nullptr, ItemName);
}

Integer TKxCustomAppStorage::ReadCollection(const String& Path, TCollection* List, bool ClearFirst,
                                            const String& ItemName) {
  String Abs = GetAbsPath(Path);
  // As with string lists, a missing count returns before the collection is cleared.
  if (!List || !ValueStored(CountPath(Abs, ItemName))) return 0;
  TCollectionUpdate U(List);
  if (ClearFirst) List->Clear();
  return ReadList(Abs, List,
                  TKxAppStorageListItemEvent([&](TKxCustomAppStorage*, const String& P, TObject*, Integer I,
                                                 const String& Name) {
                    // Existing items are reused by position and keep whatever the storage does not
                    // mention; new ones are added only past the end.
                    TCollectionItem* Item = I < List->Count() ? List->GetItem(I) : List->Add();
                    String IP = ItemPath(P, Name, I);
                    // Items may handle themselves, but the property engines are not consulted here
                    // as they are in ReadObject.
                    if (auto* H = HandlerOf(Item))
                      H->ReadFromAppStorage(this, IP);
                    else
                      ReadPersistent(IP, Item, true, ClearFirst);
                  }),
                  ItemName);
}

// Items are always written recursively, whatever the caller of WriteObject asked for, and
// ReadCollection reads them the same way.
void TKxCustomAppStorage::WriteCollection(const String& Path, TCollection* List, const String& ItemName) {
  if (!List) return;
  WriteList(Path, List, List->Count(),
            TKxAppStorageListItemEvent([&](TKxCustomAppStorage*, const String& P, TObject*, Integer I,
                                           const String& Name) {
              TCollectionItem* Item = List->GetItem(I);
              String IP = ItemPath(P, Name, I);
              if (auto* H = HandlerOf(Item))
                H->WriteToAppStorage(this, IP);
              else
                WritePersistent(IP, Item, true);
            }),
            nullptr, ItemName);
}

}  // namespace kx
