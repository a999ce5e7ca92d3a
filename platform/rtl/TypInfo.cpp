/*
 * Builds the run-time type records that describe property types, keeps the tables of published
 * properties in class records, and reads or writes those properties by name or by record. An
 * access by name looks the property up through the object's class, then checks that the accessor
 * slot for the wanted kind is filled, and calls it. Enumeration and set properties go through the
 * ordinal accessors, with text conversion on top. Type records, event signatures and recorded
 * start values sit in process-wide tables, each behind its own mutex. Event types may be
 * registered before or after the properties that use them, and start values must be recorded
 * before they can affect the default test.
 */
#include "TypInfo.h"
#include "PublishedTables.h"
#include "StartValues.h"

#include <algorithm>
#include <cmath>
#include <atomic>
#include <map>
#include <mutex>
#include <strings.h>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vcl {

namespace {
// Property names and enumeration element names are both matched through this, so "Align" and
// "ALIGN" count as the same name.
bool SameTypeName(const String& A, const String& B) { return strcasecmp(A.c_str(), B.c_str()) == 0; }

// Type records live as long as the process; the pool keeps them reachable.
TTypeInfo* NewInfo(TTypeKind Kind, const String& Name) {
  // Allocated with new and not deleted, so records stay valid while static objects are being
  // destroyed. Holding them by unique_ptr keeps each record's address fixed when the vector grows.
  static auto* Pool = new std::vector<std::unique_ptr<TTypeInfo>>;
  static std::mutex PoolLock;
  // The static guards in the functions below protect one type each, so two threads creating
  // different types can arrive here together.
  std::lock_guard<std::mutex> G(PoolLock);
  auto* T = Pool->emplace_back(std::make_unique<TTypeInfo>()).get();
  T->Kind = Kind;
  T->Name = Name;
  return T;
}
}  // namespace

// Does not return. FindPropOrRaise relies on that, because it hands its pointer back right after
// this call.
void PropertyNotFound(const String& Name) { throw EPropertyError("Property " + Name + " does not exist"); }

// One filled getter of whatever kind is enough. The accessors use this to tell a write-only
// property from one that was asked for as the wrong kind.
bool TPropInfo::IsReadable() const {
  return GetOrd || GetFloat || GetStr || GetObj || GetMethod || GetVariant || GetIntf;
}

bool TPropInfo::IsWritable() const {
  return SetOrd || SetFloat || SetStr || SetObj || SetMethod || SetVariant || SetIntf;
}

// ---------------------------------------------------------------------------
// Type records
// ---------------------------------------------------------------------------
PTypeInfo NewClassTypeInfo(TClass C) {
  // Each call makes a fresh record without looking for an earlier one, so the caller has to keep
  // the result if the type is to have a single record.
  TTypeInfo* T = NewInfo(tkClass, C->Name);
  T->ClassType = C;
  return T;
}

// Elements get consecutive ordinals from MinValue: three names starting at 1 give the range 1 to
// 3. An empty list leaves MaxValue one below MinValue, a range that SetOrdProp accepts no value
// for.
PTypeInfo NewEnumTypeInfo(const String& Name, const std::vector<String>& Names, Int64 MinValue) {
  TTypeInfo* T = NewInfo(tkEnumeration, Name);
  T->EnumNames = Names;
  T->MinValue = MinValue;
  T->MaxValue = MinValue + Int64(Names.size()) - 1;
  // The storage size follows the number of names: 256 names still give otUByte, 257 give otUWord.
  T->OrdType = Names.size() <= 256 ? otUByte : otUWord;
  return T;
}

PTypeInfo NewSetTypeInfo(const String& Name, PTypeInfo CompType) {
  TTypeInfo* T = NewInfo(tkSet, Name);
  // CompType supplies the element names when a set value is turned into text or parsed from it.
  T->CompType = CompType;
  T->OrdType = otULong;
  return T;
}

PTypeInfo NewOrdTypeInfo(TTypeKind Kind, const String& Name, TOrdType Ord, Int64 Min, Int64 Max) {
  TTypeInfo* T = NewInfo(Kind, Name);
  T->OrdType = Ord;
  T->MinValue = Min;
  T->MaxValue = Max;
  return T;
}

PTypeInfo NewMethodTypeInfo(const String& Name, const std::type_info& Signature) {
  TTypeInfo* T = NewInfo(tkMethod, Name);
  // Keeping the address is enough, since the language guarantees that type_info objects last until
  // the program ends.
  T->Signature = &Signature;
  return T;
}

PTypeInfo NewInterfaceTypeInfo(const String& Name, const TGUID& Guid) {
  TTypeInfo* T = NewInfo(tkInterface, Name);
  T->Guid = Guid;
  return T;
}

PTypeInfo NewShortStringTypeInfo(const String& Name, Byte MaxLength) {
  TTypeInfo* T = NewInfo(tkString, Name);
  T->MaxLength = MaxLength;
  return T;
}

// Cuts the text at commas and trims blanks, tabs and newlines around each piece; blanks inside a
// name stay. CommaList must not be null, as it is read at once.
std::vector<String> SplitEnumNames(const char* CommaList) {
  std::vector<String> R;
  String Cur;
  for (const char* P = CommaList;; ++P) {
    // The closing zero is handled like a comma, so the last name is stored before the loop ends.
    if (*P == ',' || *P == 0) {
      size_t B = Cur.find_first_not_of(" \t\n"), E = Cur.find_last_not_of(" \t\n");
      // Pieces with nothing but white space are dropped: "Red, ,Blue" gives two names, and Blue is
      // then at index 1, not 2.
      if (B != String::npos) R.push_back(Cur.substr(B, E - B + 1));
      Cur.clear();
      if (!*P) break;
    } else {
      Cur += *P;
    }
  }
  return R;
}

// The pointer parameter only selects the overload by its type and is not read, so a null pointer
// of the right type will do. The local static creates the record on first use, exactly once even
// with several threads, which also lets static initialisers in other units call it.
#define VCL_ORD_INFO(CType, Name, Kind, Ord, Min, Max)                              \
  PTypeInfo GetTypeInfo(const CType*) {                                             \
    static PTypeInfo Info = NewOrdTypeInfo(Kind, Name, Ord, Min, Max);              \
    return Info;                                                                    \
  }
VCL_ORD_INFO(Integer, "Integer", tkInteger, otSLong, INT32_MIN, INT32_MAX)
VCL_ORD_INFO(Cardinal, "Cardinal", tkInteger, otULong, 0, UINT32_MAX)
VCL_ORD_INFO(SmallInt, "SmallInt", tkInteger, otSWord, INT16_MIN, INT16_MAX)
VCL_ORD_INFO(Word, "Word", tkInteger, otUWord, 0, UINT16_MAX)
VCL_ORD_INFO(ShortInt, "ShortInt", tkInteger, otSByte, INT8_MIN, INT8_MAX)
VCL_ORD_INFO(Byte, "Byte", tkInteger, otUByte, 0, UINT8_MAX)
VCL_ORD_INFO(Int64, "Int64", tkInt64, otSLong, INT64_MIN, INT64_MAX)
VCL_ORD_INFO(UInt64, "UInt64", tkInt64, otULong, 0, INT64_MAX)
VCL_ORD_INFO(Char, "Char", tkChar, otUByte, 0, 255)
VCL_ORD_INFO(WideChar, "WideChar", tkWChar, otUWord, 0, 65535)

PTypeInfo GetTypeInfo(const Boolean*) {
  static PTypeInfo Info = NewEnumTypeInfo("Boolean", {"False", "True"});
  return Info;
}

namespace {
// The wider Boolean types need their storage size passed in, because NewEnumTypeInfo would pick
// otUByte for two names.
PTypeInfo NewBoolTypeInfo(const String& Name, TOrdType Ord) {
  TTypeInfo* T = NewInfo(tkEnumeration, Name);
  T->EnumNames = {"False", "True"};
  T->OrdType = Ord;
  T->MaxValue = 1;
  return T;
}
}  // namespace

PTypeInfo TypeInfoByteBool() {
  static PTypeInfo Info = NewBoolTypeInfo("ByteBool", otUByte);
  return Info;
}
PTypeInfo TypeInfoWordBool() {
  static PTypeInfo Info = NewBoolTypeInfo("WordBool", otUWord);
  return Info;
}
PTypeInfo TypeInfoLongBool() {
  static PTypeInfo Info = NewBoolTypeInfo("LongBool", otULong);
  return Info;
}

// Same scheme as the ordinal macro. The lambda is there so that FloatType is filled in before the
// static becomes visible to other callers.
#define VCL_FLOAT_INFO(CType, Name, FT)                 \
  PTypeInfo GetTypeInfo(const CType*) {                 \
    static PTypeInfo Info = [] {                        \
      TTypeInfo* T = NewInfo(tkFloat, Name);            \
      T->FloatType = FT;                                \
      return T;                                         \
    }();                                                \
    return Info;                                        \
  }
VCL_FLOAT_INFO(Single, "Single", ftSingle)
VCL_FLOAT_INFO(Double, "Double", ftDouble)
VCL_FLOAT_INFO(Extended, "Extended", ftExtended)
VCL_FLOAT_INFO(Currency, "Currency", ftCurr)

PTypeInfo TypeInfoComp() {
  static PTypeInfo Info = [] {
    TTypeInfo* T = NewInfo(tkFloat, "Comp");
    T->FloatType = ftComp;
    return T;
  }();
  return Info;
}

// The three date and time records set just a name; FloatType keeps the value that a new TTypeInfo
// starts with.
PTypeInfo TypeInfoDateTime() {
  static PTypeInfo Info = [] { TTypeInfo* T = NewInfo(tkFloat, "TDateTime"); return T; }();
  return Info;
}
PTypeInfo TypeInfoDate() {
  static PTypeInfo Info = [] { TTypeInfo* T = NewInfo(tkFloat, "TDate"); return T; }();
  return Info;
}
PTypeInfo TypeInfoTime() {
  static PTypeInfo Info = [] { TTypeInfo* T = NewInfo(tkFloat, "TTime"); return T; }();
  return Info;
}

PTypeInfo GetTypeInfo(const String*) {
  static PTypeInfo Info = NewInfo(tkLString, "String");
  return Info;
}
PTypeInfo GetTypeInfo(const WideString*) {
  static PTypeInfo Info = NewInfo(tkWString, "WideString");
  return Info;
}
PTypeInfo GetTypeInfo(const Variant*) {
  static PTypeInfo Info = NewInfo(tkVariant, "Variant");
  return Info;
}

namespace {
// Lock guards both maps. The key is type_index because type_info itself cannot be copied or
// ordered with the usual operators.
struct EventTypes {
  std::mutex Lock;
  std::map<std::type_index, PTypeInfo> BySignature;
  std::map<std::type_index, TMethod (*)(const String&)> MakeEmpty;
};
EventTypes& Events() {
  // Created on first use and not deleted, so registration works from static initialisers whatever
  // order the units start in.
  static EventTypes* E = new EventTypes;
  return *E;
}
}  // namespace

namespace {
// The framework's own notify event keeps its name whatever registers first.
void SeedEventTypes(EventTypes& E) {
  // The caller must already hold E.Lock. After the first call the key is present and this does
  // nothing.
  auto Key = std::type_index(TNotifyEvent::Signature());
  if (!E.BySignature.count(Key)) E.BySignature[Key] = NewMethodTypeInfo("TNotifyEvent", TNotifyEvent::Signature());
}
}  // namespace

void RegisterEventType(const String& Name, const std::type_info& Signature) {
  auto& E = Events();
  std::lock_guard<std::mutex> G(E.Lock);
  SeedEventTypes(E);
  // A property published before its event type was registered (static
  // initialisation order across units) holds the unnamed record: name that
  // record, so every holder sees the event type's name.
  auto It = E.BySignature.find(std::type_index(Signature));
  // The name "TMethod" marks a placeholder made by EventTypeInfo. It is renamed in place, since
  // properties may already hold its address.
  if (It != E.BySignature.end() && It->second->Name == "TMethod") {
    const_cast<TTypeInfo*>(It->second)->Name = Name;
    return;
  }
  // With no placeholder to rename, a new record takes over the map entry. Later lookups get the
  // new one, while properties that hold an earlier record keep it.
  E.BySignature[std::type_index(Signature)] = NewMethodTypeInfo(Name, Signature);
}

// An unknown signature gets a placeholder that is stored as well as returned, so later calls yield
// the same pointer and RegisterEventType can find it and name it.
PTypeInfo EventTypeInfo(const std::type_info& Signature) {
  auto& E = Events();
  std::lock_guard<std::mutex> G(E.Lock);
  SeedEventTypes(E);
  auto It = E.BySignature.find(std::type_index(Signature));
  if (It != E.BySignature.end()) return It->second;
  PTypeInfo T = NewMethodTypeInfo("TMethod", Signature);
  E.BySignature[std::type_index(Signature)] = T;
  return T;
}

PTypeInfo EventTypeInfo(const std::type_info& Signature, TMethod (*MakeEmpty)(const String& Name)) {
  // Must run before the lock below is taken: the called overload locks the same mutex, and
  // std::mutex cannot be locked twice by one thread.
  PTypeInfo T = EventTypeInfo(Signature);
  auto& E = Events();
  std::lock_guard<std::mutex> G(E.Lock);
  // emplace leaves an existing entry alone, so the first factory given for a signature stays in
  // use.
  E.MakeEmpty.emplace(std::type_index(Signature), MakeEmpty);
  return T;
}

// Looks up the factory recorded for the event's signature and lets it build the handler. A null
// type, a type that is not a method, or a signature without a factory raises EPropertyError.
TMethod EmptyEventHandler(PTypeInfo EventType, const String& Name) {
  TMethod (*Make)(const String&) = nullptr;
  if (EventType && EventType->Kind == tkMethod && EventType->Signature) {
    auto& E = Events();
    std::lock_guard<std::mutex> G(E.Lock);
    auto It = E.MakeEmpty.find(std::type_index(*EventType->Signature));
    if (It != E.MakeEmpty.end()) Make = It->second;
  }
  if (!Make) throw EPropertyError("No empty handler for event type " + (EventType ? EventType->Name : String("?")));
  // Called after the lock is released, so a factory may use the event registry itself without a
  // deadlock.
  return Make(Name);
}

// ---------------------------------------------------------------------------
// Published tables
// ---------------------------------------------------------------------------
TClassRec* MutableClassRec(TClass C) { return const_cast<TClassRec*>(C); }

// Goes up with each add or clear and each successful removal, so a reader can compare it with a
// remembered number to learn that the tables have changed.
std::atomic<uint64_t> PublishedTablesChangeCount{0};

namespace {
// Relaxed order makes the count itself exact but does not order the table changes around it for
// other threads.
void PublishedTablesChanged() { PublishedTablesChangeCount.fetch_add(1, std::memory_order_relaxed); }
}  // namespace

// Takes ownership of Info and files it in C's own table. A name already there is replaced in place
// and keeps its position and NameIndex. The old record is destroyed by that, so pointers to it
// must not be used afterwards.
TPropInfo* AddPublishedProp(TClass C, std::unique_ptr<TPropInfo> Info) {
  TClassRec* R = MutableClassRec(C);
  PublishedTablesChanged();
  Info->Owner = C;
  for (auto& P : R->Props)
    if (SameTypeName(P->Name, Info->Name)) {
      Info->NameIndex = P->NameIndex;
      P = std::move(Info);
      return P.get();
    }
  // Taken before the push, so the first property of a class gets index 0.
  Info->NameIndex = Integer(R->Props.size());
  R->Props.push_back(std::move(Info));
  return R->Props.back().get();
}

bool RemovePublishedProp(TClass C, const String& Name) {
  TClassRec* R = MutableClassRec(C);
  auto It = std::find_if(R->Props.begin(), R->Props.end(),
                         [&](auto& P) { return SameTypeName(P->Name, Name); });
  // A name that is not found leaves the change count alone.
  if (It == R->Props.end()) return false;
  PublishedTablesChanged();
  // Destroys the record, so a PPropInfo fetched earlier for this property is no longer valid.
  R->Props.erase(It);
  return true;
}

// Searches this class's own table and does not go on to its ancestors.
TPropInfo* OwnPublishedProp(TClassRec* C, const String& Name) {
  for (auto& P : C->Props)
    if (SameTypeName(P->Name, Name)) return P.get();
  return nullptr;
}

void ClearPublishedProps(TClass C) {
  PublishedTablesChanged();
  MutableClassRec(C)->Props.clear();
}

// ---------------------------------------------------------------------------
// Lookup
// ---------------------------------------------------------------------------
PPropInfo GetPropInfo(TClass AClass, const String& PropName, TTypeKinds AKinds) {
  if (!AClass) return nullptr;
  PPropInfo P = AClass->FindProp(PropName);
  // A property of an unwanted kind gives the same null result as a missing one.
  if (P && !AKinds.Contains(P->Kind())) return nullptr;
  return P;
}

PPropInfo GetPropInfo(const TObject* Instance, const String& PropName, TTypeKinds AKinds) {
  return Instance ? GetPropInfo(Instance->ClassType(), PropName, AKinds) : nullptr;
}

std::vector<PPropInfo> GetPropInfos(TClass AClass) { return AClass ? AClass->AllProps() : std::vector<PPropInfo>{}; }

std::vector<PPropInfo> GetPropList(TClass AClass, TTypeKinds AKinds, bool SortList) {
  std::vector<PPropInfo> R;
  for (PPropInfo P : GetPropInfos(AClass))
    if (AKinds.Contains(P->Kind())) R.push_back(P);
  // Without SortList the order from AllProps is kept. The sort ignores case, and being stable it
  // leaves entries with equal names in that same order.
  if (SortList)
    std::stable_sort(R.begin(), R.end(), [](PPropInfo A, PPropInfo B) {
      return strcasecmp(A->Name.c_str(), B->Name.c_str()) < 0;
    });
  return R;
}

bool IsPublishedProp(const TObject* Instance, const String& PropName) {
  return GetPropInfo(Instance, PropName) != nullptr;
}
bool IsPublishedProp(TClass AClass, const String& PropName) { return GetPropInfo(AClass, PropName) != nullptr; }

// Shared by the overloads that take a property name. A null Instance ends in the same "does not
// exist" error, because GetPropInfo answers null for it.
static PPropInfo FindPropOrRaise(const TObject* Instance, const String& PropName) {
  PPropInfo P = GetPropInfo(Instance, PropName);
  if (!P) PropertyNotFound(PropName);
  return P;
}

bool PropIsType(const TObject* Instance, const String& PropName, TTypeKind Kind) {
  return FindPropOrRaise(Instance, PropName)->Kind() == Kind;
}

TTypeKind PropType(const TObject* Instance, const String& PropName) {
  return FindPropOrRaise(Instance, PropName)->Kind();
}

bool IsStoredProp(const TObject* Instance, PPropInfo Prop) {
  // A stored function takes precedence; the constant counts only when there is none.
  if (Prop->StoredFn) return Prop->StoredFn(Instance);
  return Prop->StoredConst;
}

// ---------------------------------------------------------------------------
// Access
// ---------------------------------------------------------------------------
namespace {
// These helpers are marked noreturn because the accessors carry on to call the slot right after
// the check, and an empty slot must not be reached.
[[noreturn]] void ReadOnly(PPropInfo P) { throw EPropReadOnly("Property " + P->Name + " is read-only"); }
[[noreturn]] void WriteOnly(PPropInfo P) { throw EPropWriteOnly("Property " + P->Name + " is write-only"); }
[[noreturn]] void WrongKind(PPropInfo P) {
  throw EPropertyConvertError("Invalid property type: " + (P->PropType ? P->PropType->Name : String("?")));
}
}  // namespace

Int64 GetOrdProp(const TObject* Instance, PPropInfo Prop) {
  if (!Prop->GetOrd) {
    // An object property can be read as an ordinal too: the result is the object's address as a
    // number. SetOrdProp has no such path for writing.
    if (Prop->GetObj) return Int64(reinterpret_cast<intptr_t>(Prop->GetObj(Instance)));
    // With no getter of any kind the property is write-only; if another getter exists, the caller
    // asked for the wrong kind.
    if (!Prop->IsReadable()) WriteOnly(Prop);
    WrongKind(Prop);
  }
  return Prop->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, PPropInfo Prop, Int64 Value) {
  if (!Prop->SetOrd) {
    // The setters decide by the matching getter: if the value can be read as this kind but not
    // set, the property is read-only, otherwise the kind is wrong.
    if (Prop->GetOrd) ReadOnly(Prop);
    WrongKind(Prop);
  }
  PTypeInfo T = Prop->PropType;
  // Just enumerations are checked against their range. For Boolean, 0 and 1 pass and 2 raises
  // ERangeError; integers and sets go to the setter as they come.
  if (T && T->Kind == tkEnumeration && (Value < T->MinValue || Value > T->MaxValue))
    throw ERangeError("Range check error");
  Prop->SetOrd(Instance, Value);
}

Int64 GetOrdProp(const TObject* Instance, const String& PropName) {
  return GetOrdProp(Instance, FindPropOrRaise(Instance, PropName));
}
void SetOrdProp(TObject* Instance, const String& PropName, Int64 Value) {
  SetOrdProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}
// Ordinals of every size travel through the accessor slots as Int64, so the 64-bit versions need
// no path of their own.
Int64 GetInt64Prop(const TObject* Instance, PPropInfo Prop) { return GetOrdProp(Instance, Prop); }
void SetInt64Prop(TObject* Instance, PPropInfo Prop, Int64 Value) { SetOrdProp(Instance, Prop, Value); }

String GetEnumProp(const TObject* Instance, PPropInfo Prop) {
  // An enumeration value without a name gives an empty string, not an error.
  return GetEnumName(Prop->PropType, Integer(GetOrdProp(Instance, Prop)));
}

void SetEnumProp(TObject* Instance, PPropInfo Prop, const String& Value) {
  Integer V = GetEnumValue(Prop->PropType, Value);
  // GetEnumValue reports an unknown name as -1, and the check comes before the setter so the
  // property keeps its old value.
  if (V < 0) throw EPropertyConvertError("Invalid property element: " + Value);
  SetOrdProp(Instance, Prop, V);
}

String GetEnumProp(const TObject* Instance, const String& PropName) {
  return GetEnumProp(Instance, FindPropOrRaise(Instance, PropName));
}
void SetEnumProp(TObject* Instance, const String& PropName, const String& Value) {
  SetEnumProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

String GetSetProp(const TObject* Instance, PPropInfo Prop, bool Brackets) {
  return SetToString(Prop->PropType, GetOrdProp(Instance, Prop), Brackets);
}
void SetSetProp(TObject* Instance, PPropInfo Prop, const String& Value) {
  // The whole text is parsed before the setter is called, so one bad element name leaves the
  // property unchanged.
  SetOrdProp(Instance, Prop, StringToSet(Prop->PropType, Value));
}
String GetSetProp(const TObject* Instance, const String& PropName, bool Brackets) {
  return GetSetProp(Instance, FindPropOrRaise(Instance, PropName), Brackets);
}
void SetSetProp(TObject* Instance, const String& PropName, const String& Value) {
  SetSetProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

String GetStrProp(const TObject* Instance, PPropInfo Prop) {
  if (!Prop->GetStr) {
    if (!Prop->IsReadable()) WriteOnly(Prop);
    WrongKind(Prop);
  }
  return Prop->GetStr(Instance);
}
void SetStrProp(TObject* Instance, PPropInfo Prop, const String& Value) {
  if (!Prop->SetStr) {
    if (Prop->GetStr) ReadOnly(Prop);
    WrongKind(Prop);
  }
  Prop->SetStr(Instance, Value);
}
String GetStrProp(const TObject* Instance, const String& PropName) {
  return GetStrProp(Instance, FindPropOrRaise(Instance, PropName));
}
void SetStrProp(TObject* Instance, const String& PropName, const String& Value) {
  SetStrProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

Extended GetFloatProp(const TObject* Instance, PPropInfo Prop) {
  if (!Prop->GetFloat) {
    if (!Prop->IsReadable()) WriteOnly(Prop);
    WrongKind(Prop);
  }
  return Prop->GetFloat(Instance);
}
Currency CurrencyFromExtended(Extended X) {
  const Extended Scaled = X * Extended(Currency::Scale);
  constexpr Extended Limit = 9223372036854775808.0L;  // 2^63
  // Written as a negated test so that NaN, which fails both comparisons, is refused too. The lower
  // bound is included and the upper is not, because Int64 can hold -2^63 but not 2^63. The test
  // has to come before the conversion, whose result is unspecified for values out of range.
  if (!(Scaled >= -Limit && Scaled < Limit))
    throw EOverflow("Floating point overflow: the value is outside the range of Currency");
  // llroundl rounds halves away from zero whatever the current rounding mode: a scaled 2.5 becomes
  // 3 and -2.5 becomes -3.
  return Currency::FromScaled(Int64(std::llroundl(Scaled)));
}

void SetFloatProp(TObject* Instance, PPropInfo Prop, Extended Value) {
  if (!Prop->SetFloat) {
    if (Prop->GetFloat) ReadOnly(Prop);
    WrongKind(Prop);
  }
  Prop->SetFloat(Instance, Value);
}
Extended GetFloatProp(const TObject* Instance, const String& PropName) {
  return GetFloatProp(Instance, FindPropOrRaise(Instance, PropName));
}
void SetFloatProp(TObject* Instance, const String& PropName, Extended Value) {
  SetFloatProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

TObject* GetObjectProp(const TObject* Instance, PPropInfo Prop, TClass MinClass) {
  if (!Prop->GetObj) {
    if (!Prop->IsReadable()) WriteOnly(Prop);
    WrongKind(Prop);
  }
  TObject* O = Prop->GetObj(Instance);
  // An object of another class gives null instead of an error, so with a MinClass the caller
  // cannot tell it from an unset property. A null MinClass accepts any object.
  if (O && MinClass && !O->InheritsFrom(MinClass)) return nullptr;
  return O;
}
void SetObjectProp(TObject* Instance, PPropInfo Prop, TObject* Value) {
  if (!Prop->SetObj) {
    if (Prop->GetObj) ReadOnly(Prop);
    WrongKind(Prop);
  }
  Prop->SetObj(Instance, Value);
}
TObject* GetObjectProp(const TObject* Instance, const String& PropName, TClass MinClass) {
  return GetObjectProp(Instance, FindPropOrRaise(Instance, PropName), MinClass);
}
void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value) {
  SetObjectProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

TMethod GetMethodProp(const TObject* Instance, PPropInfo Prop) {
  if (!Prop->GetMethod) {
    if (!Prop->IsReadable()) WriteOnly(Prop);
    WrongKind(Prop);
  }
  return Prop->GetMethod(Instance);
}
void SetMethodProp(TObject* Instance, PPropInfo Prop, const TMethod& Value) {
  if (!Prop->SetMethod) {
    if (Prop->GetMethod) ReadOnly(Prop);
    WrongKind(Prop);
  }
  Prop->SetMethod(Instance, Value);
}
TMethod GetMethodProp(const TObject* Instance, const String& PropName) {
  return GetMethodProp(Instance, FindPropOrRaise(Instance, PropName));
}
void SetMethodProp(TObject* Instance, const String& PropName, const TMethod& Value) {
  SetMethodProp(Instance, FindPropOrRaise(Instance, PropName), Value);
}

IInterface* GetInterfaceProp(const TObject* Instance, PPropInfo Prop) {
  if (!Prop->GetIntf) WrongKind(Prop);
  return Prop->GetIntf(Instance);
}
void SetInterfaceProp(TObject* Instance, PPropInfo Prop, IInterface* Value) {
  if (!Prop->SetIntf) {
    if (Prop->GetIntf) ReadOnly(Prop);
    WrongKind(Prop);
  }
  Prop->SetIntf(Instance, Value);
}

namespace {

// Holds ordinal values per object, keyed by address. Count mirrors the size of Objects so that
// readers can see an empty table without taking Lock; it is updated under Lock after each change.
struct TStartValueTable {
  std::mutex Lock;
  std::unordered_map<const TObject*, std::vector<std::pair<PPropInfo, Int64>>> Objects;
  std::atomic<size_t> Count{0};
};

TStartValueTable& StartValueTable() {
  static TStartValueTable* T = new TStartValueTable;  // outlives every object
  return *T;
}

// The value the object started with, when its owner recorded one.
bool StartValueOf(const TObject* Instance, PPropInfo Prop, Int64& Value) {
  TStartValueTable& T = StartValueTable();
  // Skips the lock while no object has recorded values.
  if (T.Count.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> G(T.Lock);
  auto It = T.Objects.find(Instance);
  if (It == T.Objects.end()) return false;
  for (const auto& [P, V] : It->second)
    if (P == Prop) {
      Value = V;
      return true;
    }
  return false;
}

}  // namespace

void KeepStartValues(const TObject* Obj) {
  if (!Obj) return;
  std::vector<std::pair<PPropInfo, Int64>> Values;
  // The values are collected before the lock is taken, because GetOrdProp runs property getters
  // and one that came back to this table would deadlock. Properties without a declared default are
  // left out, so IsDefaultPropValue goes on reporting them as not default.
  for (PPropInfo P : GetPropList(Obj->ClassType(), tkOrdinal))
    if (P->Default != NoDefault && P->IsReadable()) Values.emplace_back(P, GetOrdProp(Obj, P));
  TStartValueTable& T = StartValueTable();
  std::lock_guard<std::mutex> G(T.Lock);
  // A second call for the same object replaces its earlier values.
  T.Objects[Obj] = std::move(Values);
  T.Count.store(T.Objects.size(), std::memory_order_relaxed);
}

// Has to be called before the object's memory is reused, or a new object at that address would be
// judged by the old values. An object with no entry is fine, as erase then does nothing.
void ForgetStartValues(const TObject* Obj) {
  TStartValueTable& T = StartValueTable();
  if (T.Count.load(std::memory_order_relaxed) == 0) return;
  std::lock_guard<std::mutex> G(T.Lock);
  T.Objects.erase(Obj);
  T.Count.store(T.Objects.size(), std::memory_order_relaxed);
}

bool IsDefaultPropValue(const TObject* Instance, PPropInfo Prop) {
  switch (Prop->Kind()) {
    case tkInteger: case tkChar: case tkEnumeration: case tkSet: case tkWChar: case tkInt64: {
      Int64 Start = 0;
      // A recorded start value outranks the declared default. With Default 0 and a start value of
      // 5, a current value of 5 counts as default and 0 does not.
      if (StartValueOf(Instance, Prop, Start)) return GetOrdProp(Instance, Prop) == Start;
      // NoDefault marks a property that declares none, and such a property is not default whatever
      // its value.
      return Prop->Default != NoDefault && GetOrdProp(Instance, Prop) == Prop->Default;
    }
    // From here on the declared Default plays no part: zero, the empty string, an unassigned
    // handler or a null object is the default.
    case tkFloat:
      return GetFloatProp(Instance, Prop) == 0;
    case tkString: case tkLString: case tkWString: case tkUString:
      return GetStrProp(Instance, Prop).empty();
    case tkMethod:
      return !GetMethodProp(Instance, Prop).Assigned();
    case tkClass:
      return GetObjectProp(Instance, Prop) == nullptr;
    // Other kinds, such as variants and interfaces, are reported as not default without being
    // read.
    default:
      return false;
  }
}

// ---------------------------------------------------------------------------
// Enumeration and set names
// ---------------------------------------------------------------------------
String GetEnumName(PTypeInfo TypeInfo, Integer Value) {
  if (!TypeInfo) return String();
  if (TypeInfo->Kind == tkEnumeration) {
    // Names are stored from index 0, so MinValue is subtracted first. With names A, B, C and
    // MinValue 1, value 3 gives C and value 4 gives an empty string.
    Int64 I = Int64(Value) - TypeInfo->MinValue;
    if (I >= 0 && I < Int64(TypeInfo->EnumNames.size())) return TypeInfo->EnumNames[size_t(I)];
    return String();
  }
  // Types other than enumerations have no names, so the number itself is the text.
  return std::to_string(Value);
}

Integer GetEnumValue(PTypeInfo TypeInfo, const String& Name) {
  if (!TypeInfo) return -1;
  if (TypeInfo->Kind == tkEnumeration) {
    for (size_t I = 0; I < TypeInfo->EnumNames.size(); ++I)
      if (SameTypeName(TypeInfo->EnumNames[I], Name)) return Integer(TypeInfo->MinValue + Int64(I));
    return -1;
  }
  if (TypeInfo->Kind == tkInteger || TypeInfo->Kind == tkInt64) {
    char* End = nullptr;
    long long V = std::strtoll(Name.c_str(), &End, 10);
    // The whole text must be a decimal number: "12" gives 12, while "12x" or an empty string falls
    // through to -1.
    if (!Name.empty() && End && *End == 0) return Integer(V);
  }
  return -1;
}

String SetToString(PTypeInfo SetType, Int64 Value, bool Brackets) {
  String R;
  PTypeInfo Comp = SetType ? SetType->CompType : nullptr;
  // Each set bit is one element, listed from the lowest up. With Red, Green and Blue as 0, 1 and
  // 2, the value 5 has bits 0 and 2 and gives "Red,Blue". The unsigned casts keep the test of bit
  // 63 well defined.
  for (int I = 0; I < 64; ++I)
    if (uint64_t(Value) & (uint64_t(1) << I)) {
      if (!R.empty()) R += ',';
      // The bit number is the element's ordinal, not its place in the name list; GetEnumName takes
      // off MinValue.
      R += Comp ? GetEnumName(Comp, I) : std::to_string(I);
    }
  return Brackets ? "[" + R + "]" : R;
}

Int64 StringToSet(PTypeInfo SetType, const String& Value) {
  PTypeInfo Comp = SetType ? SetType->CompType : nullptr;
  uint64_t R = 0;
  String S = Value;
  size_t B = S.find_first_not_of(" ");
  // Brackets are optional, and each is overwritten with a blank that SplitEnumNames later trims
  // off. So "[Red,Blue]" and "Red,Blue" both give 5 for the colours above, and "[]" gives the
  // empty set, 0.
  if (B != String::npos && S[B] == '[') S[B] = ' ';
  size_t E = S.find_last_not_of(" ");
  if (E != String::npos && S[E] == ']') S[E] = ' ';
  for (const String& N : SplitEnumNames(S.c_str())) {
    Integer V = Comp ? GetEnumValue(Comp, N) : -1;
    // Refuses unknown names and keeps the shift below within 64 bits. Without a component type V
    // is -1, so a name of any kind is refused.
    if (V < 0 || V > 63) throw EPropertyConvertError("Invalid property element: " + N);
    // OR makes a repeated name harmless.
    R |= uint64_t(1) << V;
  }
  return Int64(R);
}

}  // namespace vcl
