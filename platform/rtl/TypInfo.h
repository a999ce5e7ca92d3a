// Run-time type information: type records, published properties and the
// routines that read and write properties by name.
//
// A class registers its published members next to its implementation:
//
//   VCL_CLASS_EX(TFoo, TComponent, &DefaultFactory<TFoo>, {
//     Published<TFoo>(Rec)
//         .Prop("Caption", &TFoo::GetCaption, &TFoo::SetCaption)
//         .Prop("Width", &TFoo::GetWidth, &TFoo::SetWidth).Default(64)
//         .Prop("OnClick", &TFoo::FOnClick)
//         .Method<&TFoo::ButtonClick>("ButtonClick");
//   })
//
// Enumerations register their value names once, in a source file:
//   VCL_ENUM(TAlign, alNone, alTop, ...)   (after VCL_DECLARE_ENUM(TAlign) in the header)
#pragma once

#include <type_traits>

#include "System.h"

namespace vcl {

// Currency amounts through Extended, scaled in its wider precision: every
// amount a Currency holds goes there and back exactly; one beyond its range
// raises EOverflow.
Currency CurrencyFromExtended(Extended X);
inline Extended ExtendedFromCurrency(Currency C) { return Extended(C.Value) / Extended(Currency::Scale); }


enum TTypeKind {
  tkUnknown, tkInteger, tkChar, tkEnumeration, tkFloat, tkString, tkSet, tkClass, tkMethod,
  tkWChar, tkLString, tkWString, tkVariant, tkArray, tkRecord, tkInterface, tkInt64,
  tkDynArray, tkUString
};
using TTypeKinds = Set<TTypeKind>;
enum TOrdType { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

const TTypeKinds tkAny = TTypeKinds::FromInt((uint64_t(1) << (tkUString + 1)) - 1);
const TTypeKinds tkProperties = tkAny - TTypeKinds{tkArray, tkRecord, tkDynArray, tkUnknown};
const TTypeKinds tkStrings = {tkString, tkLString, tkWString, tkUString};
const TTypeKinds tkOrdinal = {tkInteger, tkChar, tkEnumeration, tkSet, tkWChar, tkInt64};

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  // ordinals
  TOrdType OrdType = otSLong;
  Int64 MinValue = 0, MaxValue = 0;
  std::vector<String> EnumNames;  // enumerations: index = ordinal - MinValue
  PTypeInfo CompType = nullptr;   // sets: the element type
  // floats
  TFloatType FloatType = ftDouble;
  // short strings: the most characters a value holds
  Byte MaxLength = 255;
  // classes
  TClass ClassType = nullptr;
  // interfaces
  TGUID Guid;
  // methods
  const std::type_info* Signature = nullptr;
  String UnitName;
};

// Value stored as a property default meaning "no default": always written.
constexpr Int64 NoDefault = Int64(int32_t(0x80000000));

struct TPropInfo {
  String Name;
  PTypeInfo PropType = nullptr;
  TClass Owner = nullptr;  // declaring class
  Int64 Default = NoDefault;
  Integer Index = 0;
  Integer NameIndex = 0;
  std::function<bool(const TObject*)> StoredFn;  // null: always stored
  bool StoredConst = true;
  // An ancestor's property this class does not publish (see Published::Hide).
  bool Hidden = false;

  // Accessors. Which pair is set depends on the property's kind: ordinals,
  // sets, chars and Int64 use Ord; floats Float; strings Str; classes Obj;
  // events Method; variants Variant; interfaces Intf. A missing setter
  // makes the property read-only.
  std::function<Int64(const TObject*)> GetOrd;
  std::function<void(TObject*, Int64)> SetOrd;
  std::function<Extended(const TObject*)> GetFloat;
  std::function<void(TObject*, Extended)> SetFloat;
  std::function<String(const TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(const TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<TMethod(const TObject*)> GetMethod;
  std::function<void(TObject*, const TMethod&)> SetMethod;
  std::function<void(const TObject*, Variant&)> GetVariant;
  std::function<void(TObject*, const Variant&)> SetVariant;
  std::function<IInterface*(const TObject*)> GetIntf;
  std::function<void(TObject*, IInterface*)> SetIntf;

  TTypeKind Kind() const { return PropType ? PropType->Kind : tkUnknown; }
  bool IsWritable() const;
  bool IsReadable() const;
};

// ---------------------------------------------------------------------------
// Type information of C++ types
// ---------------------------------------------------------------------------
PTypeInfo NewClassTypeInfo(TClass C);
// Type records built at run time (enumerations and sets that a program
// defines while running). They live until the process ends.
PTypeInfo NewEnumTypeInfo(const String& Name, const std::vector<String>& Names, Int64 MinValue = 0);
PTypeInfo NewSetTypeInfo(const String& Name, PTypeInfo CompType);
PTypeInfo NewOrdTypeInfo(TTypeKind Kind, const String& Name, TOrdType Ord, Int64 Min, Int64 Max);
PTypeInfo NewMethodTypeInfo(const String& Name, const std::type_info& Signature);
PTypeInfo NewInterfaceTypeInfo(const String& Name, const TGUID& Guid);
// A short string type: stored as a length byte followed by up to MaxLength
// characters (MaxLength + 1 bytes in all).
PTypeInfo NewShortStringTypeInfo(const String& Name, Byte MaxLength);

// Built-in types, found by overload on a null pointer of the type.
PTypeInfo GetTypeInfo(const Integer*);
PTypeInfo GetTypeInfo(const Cardinal*);
PTypeInfo GetTypeInfo(const SmallInt*);
PTypeInfo GetTypeInfo(const Word*);
PTypeInfo GetTypeInfo(const ShortInt*);
PTypeInfo GetTypeInfo(const Byte*);
PTypeInfo GetTypeInfo(const Int64*);
PTypeInfo GetTypeInfo(const UInt64*);
PTypeInfo GetTypeInfo(const Boolean*);
PTypeInfo GetTypeInfo(const Char*);
PTypeInfo GetTypeInfo(const WideChar*);
PTypeInfo GetTypeInfo(const Single*);
PTypeInfo GetTypeInfo(const Double*);
PTypeInfo GetTypeInfo(const Extended*);
PTypeInfo GetTypeInfo(const Currency*);
PTypeInfo GetTypeInfo(const String*);
PTypeInfo GetTypeInfo(const WideString*);
PTypeInfo GetTypeInfo(const Variant*);
// TDateTime is a double with its own name; properties of that type say so
// with .Type(TypeInfoDateTime()).
PTypeInfo TypeInfoDateTime();
PTypeInfo TypeInfoDate();
PTypeInfo TypeInfoTime();
// Boolean types of other widths (1, 2 and 4 bytes) and the 64-bit integer
// held in a float slot; properties and variables of these types say so.
PTypeInfo TypeInfoByteBool();
PTypeInfo TypeInfoWordBool();
PTypeInfo TypeInfoLongBool();
PTypeInfo TypeInfoComp();

template <class C, class = std::enable_if_t<std::is_base_of_v<TObject, C>>>
PTypeInfo GetTypeInfo(C* const*) {
  return C::StaticClass()->TypeInfo;
}

template <class T>
PTypeInfo TypeInfo();

template <class E>
PTypeInfo GetTypeInfo(const Set<E>*) {
  static PTypeInfo Info = NewSetTypeInfo("set of " + TypeInfo<E>()->Name, TypeInfo<E>());
  return Info;
}

// Event types are named by signature; RegisterEventType gives a signature
// its framework name ("TNotifyEvent").
PTypeInfo EventTypeInfo(const std::type_info& Signature);
void RegisterEventType(const String& Name, const std::type_info& Signature);
// Records how to make an empty handler of an event type (below).
PTypeInfo EventTypeInfo(const std::type_info& Signature, TMethod (*MakeEmpty)(const String& Name));
// A handler of the event type that does nothing, named Name; raises
// EPropertyError for an event type whose result cannot be made up.
TMethod EmptyEventHandler(PTypeInfo EventType, const String& Name);

template <class Sig>
PTypeInfo GetTypeInfo(const TEvent<Sig>*) {
  using R = typename std::function<Sig>::result_type;
  if constexpr (std::is_void_v<R> || std::is_default_constructible_v<R>)
    return EventTypeInfo(typeid(Sig), &TEvent<Sig>::EmptyHandler);
  else
    return EventTypeInfo(typeid(Sig));
}

template <class T>
PTypeInfo TypeInfo() {
  return GetTypeInfo(static_cast<const T*>(nullptr));
}

// Enumerations: declare in the header next to the enum, define in a source
// file with the value names in order.
#define VCL_DECLARE_ENUM(Enum_) ::vcl::PTypeInfo GetTypeInfo(const Enum_*);
#define VCL_ENUM(Enum_, ...)                                                            \
  ::vcl::PTypeInfo GetTypeInfo(const Enum_*) {                                          \
    static ::vcl::PTypeInfo Info = ::vcl::NewEnumTypeInfo(#Enum_, ::vcl::SplitEnumNames(#__VA_ARGS__)); \
    return Info;                                                                        \
  }
// A named set type (TAnchors = set of TAnchorKind): gives the set its name.
#define VCL_DECLARE_SET(SetName_) \
  ::vcl::PTypeInfo SetName_##TypeInfo();
#define VCL_SET(SetName_, Enum_)                                                             \
  ::vcl::PTypeInfo SetName_##TypeInfo() {                                                    \
    static ::vcl::PTypeInfo Info = ::vcl::NewSetTypeInfo(#SetName_, ::vcl::TypeInfo<Enum_>()); \
    return Info;                                                                             \
  }
std::vector<String> SplitEnumNames(const char* CommaList);

// ---------------------------------------------------------------------------
// Published-member registration
// ---------------------------------------------------------------------------
TClassRec* MutableClassRec(TClass C);
// Adds a property to a class's published table (replacing one of the same
// name declared by that class). Tables may change while running.
TPropInfo* AddPublishedProp(TClass C, std::unique_ptr<TPropInfo> Info);
bool RemovePublishedProp(TClass C, const String& Name);
// The property C itself declares under Name (not an ancestor's), or null.
TPropInfo* OwnPublishedProp(TClassRec* C, const String& Name);
void ClearPublishedProps(TClass C);

namespace detail {
template <class T>
constexpr bool IsEventType = false;
template <class Sig>
constexpr bool IsEventType<TEvent<Sig>> = true;
template <class T>
constexpr bool IsSetType = false;
template <class E>
constexpr bool IsSetType<Set<E>> = true;

// Fills the accessor pair of the property's kind from typed getter and setter.
template <class C, class V, class G, class S>
void BindAccessors(TPropInfo& P, G Get, S Put) {
  if constexpr (std::is_same_v<V, String>) {
    P.GetStr = [Get](const TObject* O) { return Get(static_cast<const C*>(O)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetStr = [Put](TObject* O, const String& X) { Put(static_cast<C*>(O), X); };
  } else if constexpr (std::is_floating_point_v<V>) {
    P.GetFloat = [Get](const TObject* O) { return Extended(Get(static_cast<const C*>(O))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetFloat = [Put](TObject* O, Extended X) { Put(static_cast<C*>(O), V(X)); };
  } else if constexpr (std::is_same_v<V, Currency>) {
    P.GetFloat = [Get](const TObject* O) { return ExtendedFromCurrency(Get(static_cast<const C*>(O))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetFloat = [Put](TObject* O, Extended X) { Put(static_cast<C*>(O), CurrencyFromExtended(X)); };
  } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>) {
    using Cls = std::remove_pointer_t<V>;
    P.GetObj = [Get](const TObject* O) -> TObject* { return Get(static_cast<const C*>(O)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetObj = [Put](TObject* O, TObject* X) {
        if (X && !X->InheritsFrom(Cls::StaticClass())) throw EPropertyConvertError("Invalid property value");
        Put(static_cast<C*>(O), static_cast<Cls*>(X));
      };
  } else if constexpr (IsEventType<V>) {
    P.GetMethod = [Get](const TObject* O) { return Get(static_cast<const C*>(O)).AsMethod(); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetMethod = [Put](TObject* O, const TMethod& M) {
        if (M.Assigned() && (!M.Signature || *M.Signature != V::Signature()))
          throw EPropertyConvertError("Invalid property value");
        Put(static_cast<C*>(O), V::FromMethod(M));
      };
  } else if constexpr (IsSetType<V>) {
    P.GetOrd = [Get](const TObject* O) { return Int64(Get(static_cast<const C*>(O)).ToInt()); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetOrd = [Put](TObject* O, Int64 X) { Put(static_cast<C*>(O), V::FromInt(uint64_t(X))); };
  } else if constexpr (std::is_same_v<V, Variant>) {
    P.GetVariant = [Get](const TObject* O, Variant& Out) { Out = Get(static_cast<const C*>(O)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetVariant = [Put](TObject* O, const Variant& X) { Put(static_cast<C*>(O), X); };
  } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<IInterface, std::remove_pointer_t<V>>) {
    P.GetIntf = [Get](const TObject* O) -> IInterface* { return Get(static_cast<const C*>(O)); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetIntf = [Put](TObject* O, IInterface* X) { Put(static_cast<C*>(O), static_cast<V>(X)); };
  } else {
    static_assert(std::is_integral_v<V> || std::is_enum_v<V>, "unsupported published property type");
    P.GetOrd = [Get](const TObject* O) { return Int64(Get(static_cast<const C*>(O))); };
    if constexpr (!std::is_same_v<S, std::nullptr_t>)
      P.SetOrd = [Put](TObject* O, Int64 X) { Put(static_cast<C*>(O), static_cast<V>(X)); };
  }
}
}  // namespace detail

[[noreturn]] void PropertyNotFound(const String& Name);

// Fluent registration of a class's published members.
template <class C>
class Published {
 public:
  explicit Published(TClassRec* Rec) : FRec(Rec) {}

  // Getter and setter methods (of this class or an ancestor). The setter may
  // take the value by value or by const reference; pass nullptr for a
  // read-only property.
  template <class V, class B, class VS, class B2>
  Published& Prop(const char* Name, V (B::*Get)() const, void (B2::*Set)(VS)) {
    static_assert(std::is_base_of_v<B, C> && std::is_base_of_v<B2, C>);
    using T = std::remove_cv_t<std::remove_reference_t<V>>;
    auto P = NewInfo(Name, TypeInfo<T>());
    detail::BindAccessors<C, T>(*P, [Get](const C* O) -> T { return (O->*Get)(); },
                                [Set](C* O, const T& X) { (O->*Set)(X); });
    return Add(std::move(P));
  }
  template <class V, class B>
  Published& Prop(const char* Name, V (B::*Get)() const, std::nullptr_t) {
    static_assert(std::is_base_of_v<B, C>);
    using T = std::remove_cv_t<std::remove_reference_t<V>>;
    auto P = NewInfo(Name, TypeInfo<T>());
    detail::BindAccessors<C, T>(*P, [Get](const C* O) -> T { return (O->*Get)(); }, nullptr);
    return Add(std::move(P));
  }
  // Field-backed property read and written directly.
  template <class T, class B, class = std::enable_if_t<!std::is_function_v<T>>>
  Published& Prop(const char* Name, T B::*Field) {
    static_assert(std::is_base_of_v<B, C>);
    auto P = NewInfo(Name, TypeInfo<T>());
    detail::BindAccessors<C, T>(*P, [Field](const C* O) -> T { return O->*Field; },
                                [Field](C* O, const T& X) { O->*Field = X; });
    return Add(std::move(P));
  }
  // Field read, setter method written.
  template <class T, class B, class VS, class B2, class = std::enable_if_t<!std::is_function_v<T>>>
  Published& Prop(const char* Name, T B::*Field, void (B2::*Set)(VS)) {
    static_assert(std::is_base_of_v<B, C> && std::is_base_of_v<B2, C>);
    auto P = NewInfo(Name, TypeInfo<T>());
    detail::BindAccessors<C, T>(*P, [Field](const C* O) -> T { return O->*Field; },
                                [Set](C* O, const T& X) { (O->*Set)(X); });
    return Add(std::move(P));
  }

  // An ancestor's property declared again by this class, with the same
  // accessors; a modifier that follows (usually Default) applies to this
  // class and its descendants only. A property this class already declares
  // itself is kept as it is, so the modifier changes that one. Raises when
  // neither this class nor an ancestor publishes it.
  Published& Redeclare(const char* Name) {
    if (TPropInfo* Own = OwnPublishedProp(FRec, Name)) {
      FLast = Own;
      return *this;
    }
    PPropInfo Inherited = FRec->Parent ? FRec->Parent->FindProp(Name) : nullptr;
    if (!Inherited) PropertyNotFound(Name);
    auto P = std::make_unique<TPropInfo>(*Inherited);
    P->Owner = FRec;
    P->NameIndex = Integer(FRec->Props.size());
    return Add(std::move(P));
  }

  // An ancestor's property that this class and its descendants do not
  // publish: it is neither found, listed, written nor read.
  Published& Hide(const char* Name) {
    if (!FRec->Parent || !FRec->Parent->FindProp(Name)) PropertyNotFound(Name);
    auto P = NewInfo(Name, nullptr);
    P->Hidden = true;
    return Add(std::move(P));
  }

  // Redeclare(Name).Default(V) for each pair.
  Published& RedeclareDefaults(std::initializer_list<std::pair<const char*, Int64>> Defaults) {
    for (const auto& [Name, V] : Defaults) Redeclare(Name).Default(V);
    return *this;
  }

  // Modifiers of the property registered last.
  Published& Default(Int64 V) { FLast->Default = V; return *this; }
  template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
  Published& Default(E V) { FLast->Default = Int64(V); return *this; }
  template <class E>
  Published& Default(Set<E> V) { FLast->Default = Int64(V.ToInt()); return *this; }
  Published& NoDefault() { FLast->Default = vcl::NoDefault; return *this; }
  Published& Stored(bool (C::*Fn)() const) {
    FLast->StoredFn = [Fn](const TObject* O) { return (static_cast<const C*>(O)->*Fn)(); };
    return *this;
  }
  Published& Stored(bool Value) { FLast->StoredConst = Value; return *this; }
  Published& Type(PTypeInfo T) { FLast->PropType = T; return *this; }
  Published& Index(Integer I) { FLast->Index = I; return *this; }

  // A published method that streaming can bind to an event by name.
  template <auto M>
  Published& Method(const char* Name) {
    AddMethod<M>(Name, M);
    return *this;
  }

  // An interface the class answers through GetInterface / Supports.
  template <class I>
  Published& Implements() {
    FRec->Interfaces.emplace_back(I::IID, [](TObject* O) -> std::ptrdiff_t {
      return reinterpret_cast<char*>(static_cast<I*>(static_cast<C*>(O))) - reinterpret_cast<char*>(O);
    });
    return *this;
  }

 private:
  std::unique_ptr<TPropInfo> NewInfo(const char* Name, PTypeInfo Type) {
    auto P = std::make_unique<TPropInfo>();
    P->Name = Name;
    P->PropType = Type;
    P->Owner = FRec;
    P->NameIndex = Integer(FRec->Props.size());
    return P;
  }
  Published& Add(std::unique_ptr<TPropInfo> P) {
    FLast = AddPublishedProp(FRec, std::move(P));
    return *this;
  }
  template <auto M, class R, class... A>
  void AddMethod(const char* Name, R (C::*)(A...)) {
    TMethodEntry E;
    E.Name = Name;
    E.Code = &TMethodTag<M>::Tag;
    E.Signature = &typeid(R(A...));
    String N = Name;
    E.Bind = [N](TObject* Obj) {
      return TEvent<R(A...)>::template Bind<M>(static_cast<C*>(Obj), N).AsMethod();
    };
    FRec->Methods.push_back(std::move(E));
  }

  TClassRec* FRec;
  TPropInfo* FLast = nullptr;
};

// ---------------------------------------------------------------------------
// Reading and writing properties
// ---------------------------------------------------------------------------
// Property by name; null when the class has no such published property or it
// is not of one of the kinds asked for.
PPropInfo GetPropInfo(TClass AClass, const String& PropName, TTypeKinds AKinds = tkAny);
PPropInfo GetPropInfo(const TObject* Instance, const String& PropName, TTypeKinds AKinds = tkAny);
std::vector<PPropInfo> GetPropInfos(TClass AClass);
// Properties of the given kinds, sorted by name when SortList is set.
std::vector<PPropInfo> GetPropList(TClass AClass, TTypeKinds AKinds = tkProperties, bool SortList = false);
bool IsPublishedProp(const TObject* Instance, const String& PropName);
bool IsPublishedProp(TClass AClass, const String& PropName);
bool PropIsType(const TObject* Instance, const String& PropName, TTypeKind Kind);
TTypeKind PropType(const TObject* Instance, const String& PropName);
bool IsStoredProp(const TObject* Instance, PPropInfo Prop);
// True when the property holds its default (what streaming skips).
bool IsDefaultPropValue(const TObject* Instance, PPropInfo Prop);

Int64 GetOrdProp(const TObject* Instance, PPropInfo Prop);
void SetOrdProp(TObject* Instance, PPropInfo Prop, Int64 Value);
Int64 GetOrdProp(const TObject* Instance, const String& PropName);
void SetOrdProp(TObject* Instance, const String& PropName, Int64 Value);
Int64 GetInt64Prop(const TObject* Instance, PPropInfo Prop);
void SetInt64Prop(TObject* Instance, PPropInfo Prop, Int64 Value);
String GetEnumProp(const TObject* Instance, PPropInfo Prop);
void SetEnumProp(TObject* Instance, PPropInfo Prop, const String& Value);
String GetEnumProp(const TObject* Instance, const String& PropName);
void SetEnumProp(TObject* Instance, const String& PropName, const String& Value);
String GetSetProp(const TObject* Instance, PPropInfo Prop, bool Brackets = false);
void SetSetProp(TObject* Instance, PPropInfo Prop, const String& Value);
String GetSetProp(const TObject* Instance, const String& PropName, bool Brackets = false);
void SetSetProp(TObject* Instance, const String& PropName, const String& Value);
String GetStrProp(const TObject* Instance, PPropInfo Prop);
void SetStrProp(TObject* Instance, PPropInfo Prop, const String& Value);
String GetStrProp(const TObject* Instance, const String& PropName);
void SetStrProp(TObject* Instance, const String& PropName, const String& Value);
Extended GetFloatProp(const TObject* Instance, PPropInfo Prop);
void SetFloatProp(TObject* Instance, PPropInfo Prop, Extended Value);
Extended GetFloatProp(const TObject* Instance, const String& PropName);
void SetFloatProp(TObject* Instance, const String& PropName, Extended Value);
TObject* GetObjectProp(const TObject* Instance, PPropInfo Prop, TClass MinClass = nullptr);
void SetObjectProp(TObject* Instance, PPropInfo Prop, TObject* Value);
TObject* GetObjectProp(const TObject* Instance, const String& PropName, TClass MinClass = nullptr);
void SetObjectProp(TObject* Instance, const String& PropName, TObject* Value);
TMethod GetMethodProp(const TObject* Instance, PPropInfo Prop);
void SetMethodProp(TObject* Instance, PPropInfo Prop, const TMethod& Value);
TMethod GetMethodProp(const TObject* Instance, const String& PropName);
void SetMethodProp(TObject* Instance, const String& PropName, const TMethod& Value);
Variant GetVariantProp(const TObject* Instance, PPropInfo Prop);
void SetVariantProp(TObject* Instance, PPropInfo Prop, const Variant& Value);
Variant GetVariantProp(const TObject* Instance, const String& PropName);
void SetVariantProp(TObject* Instance, const String& PropName, const Variant& Value);
IInterface* GetInterfaceProp(const TObject* Instance, PPropInfo Prop);
void SetInterfaceProp(TObject* Instance, PPropInfo Prop, IInterface* Value);
// Any property as a variant (ordinals as numbers, enumerations and sets as
// their names, objects as their address) and back.
Variant GetPropValue(const TObject* Instance, const String& PropName, bool PreferStrings = true);
void SetPropValue(TObject* Instance, const String& PropName, const Variant& Value);

String GetEnumName(PTypeInfo TypeInfo, Integer Value);
// The ordinal of a value name (case-insensitive), -1 when it has none. For
// Boolean also accepts "True"/"False" spelled in any case.
Integer GetEnumValue(PTypeInfo TypeInfo, const String& Name);
String SetToString(PTypeInfo SetType, Int64 Value, bool Brackets = false);
Int64 StringToSet(PTypeInfo SetType, const String& Value);
// Type data for ordinals: range and base kind.
inline bool IsBooleanType(PTypeInfo T) {
  return T && T->Kind == tkEnumeration && (T->Name == "Boolean" || T->Name == "ByteBool" ||
                                           T->Name == "WordBool" || T->Name == "LongBool");
}

// Raises EPropertyError naming the unknown property.
[[noreturn]] void PropertyNotFound(const String& Name);

}  // namespace vcl
