// What the adapter units of the visual framework share: one binding routine
// shape with conversions chosen by the framework type, checked object and
// record arguments, by-reference slots, a table of opaque handles for data
// that scripts may only pass on, and a registration helper that keeps the
// unit name and the current class.
//
// A member is bound either by naming the framework accessor or method
// (Read<&TFont::GetSize>, Write<&TFont::SetSize>, Call<&TCanvas::LineTo>,
// Field<&TFont::PixelsPerInch>): the argument and result conversions follow
// from the C++ types. Overloaded or special members use a short lambda with
// the same conversions (From<T>, To).
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>

#include "KxInterpreterRanges.internal.h"
#include "KxInterpreterWrappers.internal.h"
#include "KxInterpreter_Windows.h"
#include "SysConst.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"
#include "gfx/Types.h"

namespace vcl {
class TCustomForm;
}

namespace kx::adapt {

using wrap::Self;

// ---------------------------------------------------------------------------
// Script values to framework values
// ---------------------------------------------------------------------------

// An object argument. Only an object value (or nil: empty, null, a nil
// pointer, integer 0) is taken; a number, a string, a pointer value or a
// class is refused before anything reads through it, and so is an object of
// another class.
template <class T>
T* ToObj(const Variant& V) {
  const TVarData& D = V.Data();
  if (D.VType == varObject()) {
    TObject* O = static_cast<TObject*>(D.VPointer);
    if (!O) return nullptr;
    KxCheckObject(D);
    if (KxIsClassAsObject(O)) throw EInvalidCast(SInvalidCast);
    if (!O->InheritsFrom(T::StaticClass())) throw EInvalidCast(SInvalidCast);
    return static_cast<T*>(O);
  }
  if (D.VType == varEmpty || D.VType == varNull) return nullptr;
  if ((D.VType == varPointer() && !D.VPointer) || (D.VType == varInteger && D.VInteger == 0)) return nullptr;
  throw EInvalidCast(SInvalidCast);
}

// The bits of a set: a set value or an integer gives its bits, a script or
// Variant array of ordinals the OR of 1 shl ordinal; what has no place in
// 32 bits is refused (KxSetBits).
Integer ToSetBits(const Variant& V);

// A record argument of the named record type; error 109 for a value that is
// no record or a record of another type (its memory is never read beyond
// its own size).
TPoint ToPoint(const Variant& V);
TRect ToRect(const Variant& V);

// A handle or message number: through a 64-bit integer, cut to 32 bits.
inline Cardinal ToCardinal(const Variant& V) { return Cardinal(uint64_t(V.AsInt64())); }

// An enumeration ordinal, range-checked against the type's values.
template <class E>
E ToEnum(const Variant& V) {
  Int64 N = V.AsInt64();
  KxCheckOrdValue(vcl::TypeInfo<E>(), N);
  return E(N);
}

// An integer kept in other bits than a script integer (a byte, a word, a
// cursor, an unsigned 32-bit count): one that does not fit is refused by
// the type's own range (the check published properties get) rather than
// cut short.
template <class T>
T Narrow(const Variant& V) {
  Int64 N = V.AsInt64();
  KxCheckOrdValue(vcl::GetTypeInfo(static_cast<const T*>(nullptr)), N);
  return T(N);
}

// ---------------------------------------------------------------------------
// Conversions by framework type
// ---------------------------------------------------------------------------
template <class T, class = void>
struct Conv;
template <>
struct Conv<Integer> {
  // A wider script integer is refused as for the narrower types.
  static Integer From(const Variant& V) {
    return V.Data().VType == varInteger ? V.Data().VInteger : Narrow<Integer>(V);
  }
  static Variant To(Integer X) { return X; }
};
template <>
struct Conv<bool> {
  static bool From(const Variant& V) { return V.AsBoolean(); }
  static Variant To(bool X) { return X; }
};
template <>
struct Conv<String> {
  static String From(const Variant& V) { return V.AsString(); }
  static Variant To(const String& X) { return X; }
};
// One-byte values (character sets, glyph counts).
template <>
struct Conv<Byte> {
  static Byte From(const Variant& V) { return Narrow<Byte>(V); }
  static Variant To(Byte X) { return X; }
};
template <>
struct Conv<Word> {
  static Word From(const Variant& V) { return Narrow<Word>(V); }
  static Variant To(Word X) { return X; }
};
template <>
struct Conv<SmallInt> {
  static SmallInt From(const Variant& V) { return Narrow<SmallInt>(V); }
  static Variant To(SmallInt X) { return X; }
};
template <>
struct Conv<ShortInt> {
  static ShortInt From(const Variant& V) { return Narrow<ShortInt>(V); }
  static Variant To(ShortInt X) { return Integer(X); }
};
// Unsigned 32-bit values that are quantities (an interval, a count): read
// back as signed 32-bit integers, written only from 0 to 4294967295. Handles
// and message numbers are no quantities and go through ToCardinal.
template <>
struct Conv<Cardinal> {
  static Cardinal From(const Variant& V) { return Narrow<Cardinal>(V); }
  static Variant To(Cardinal X) { return Integer(X); }
};
// Floating-point values (a date-time read goes through DateV instead, for
// its own Variant kind), money and Variants passed through as they are.
template <>
struct Conv<Double> {
  static Double From(const Variant& V) { return V.AsDouble(); }
  static Variant To(Double X) { return X; }
};
template <>
struct Conv<Currency> {
  static Currency From(const Variant& V) { return V.AsCurrency(); }
  static Variant To(Currency X) { return X; }
};
template <>
struct Conv<Variant> {
  static const Variant& From(const Variant& V) { return V; }
  static const Variant& To(const Variant& X) { return X; }
};
template <>
struct Conv<TPoint> {
  static TPoint From(const Variant& V) { return ToPoint(V); }
  static Variant To(const TPoint& X) { return KxInterpreter_Windows::Point2Var(X); }
};
template <>
struct Conv<TRect> {
  static TRect From(const Variant& V) { return ToRect(V); }
  static Variant To(const TRect& X) { return KxInterpreter_Windows::Rect2Var(X); }
};
// Enumerations travel as one-byte ordinals.
template <class E>
struct Conv<E, std::enable_if_t<std::is_enum_v<E>>> {
  static E From(const Variant& V) { return ToEnum<E>(V); }
  static Variant To(E X) { return Byte(X); }
};
template <class E>
struct Conv<vcl::Set<E>> {
  static vcl::Set<E> From(const Variant& V) {
    Int64 Bits = KxSetBits(V);
    KxCheckOrdValue(vcl::GetTypeInfo(static_cast<const vcl::Set<E>*>(nullptr)), Bits);
    return vcl::Set<E>::FromInt(uint64_t(Bits));
  }
  static Variant To(const vcl::Set<E>& X) { return S2V(Integer(uint32_t(X.ToInt()))); }
};
template <class T>
struct Conv<T*, std::enable_if_t<std::is_base_of_v<TObject, T>>> {
  static T* From(const Variant& V) { return ToObj<T>(V); }
  static Variant To(T* X) { return O2V(X); }
};

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;
template <class T>
Plain<T> From(const Variant& V) {
  return Conv<Plain<T>>::From(V);
}
template <class T>
Variant To(const T& X) {
  return Conv<Plain<T>>::To(X);
}
// Argument I converted to T.
template <class T>
Plain<T> Arg(TKxInterpreterArgs& A, int I) {
  return From<T>(A.Values[size_t(I)]);
}
// An object argument that the framework method reads through: nil is
// refused as well, naming the member and the class it needs.
template <class T>
T* NeedArg(TKxInterpreterArgs& A, int I) {
  T* O = ToObj<T>(A.Values[size_t(I)]);
  if (!O) throw EInvalidOperation(A.Identifier + " needs a " + T::StaticClass()->Name + ", not nil");
  return O;
}

// ---------------------------------------------------------------------------
// Binding routines made from framework members
// ---------------------------------------------------------------------------
template <class M>
struct Member;
template <class C, class R, class... P>
struct Member<R (C::*)(P...)> {
  using Class = C;
  using Result = R;
  using Params = std::tuple<P...>;
};
template <class C, class R, class... P>
struct Member<R (C::*)(P...) const> : Member<R (C::*)(P...)> {};
template <class C, class T>
struct Member<T C::*> {
  using Class = C;
  using Result = T;
};

Variant Held(TObject* O, const String& Owner);
// Kinds of object a property getter only ever hands out as a part of the
// object it reads from (its canvas, font, pen, brush, picture, graphic,
// string list or collection), never one the script made.
template <class T>
constexpr bool IsPartResult = false;
template <class T>
constexpr bool IsPartResult<T*> =
    std::is_base_of_v<TCanvas, T> || std::is_base_of_v<TGraphicsObject, T> || std::is_base_of_v<TPicture, T> ||
    std::is_base_of_v<TGraphic, T> || std::is_base_of_v<TStrings, T> || std::is_base_of_v<TCollection, T>;
// A property read through its getter; a part of the object comes back
// Held, so that scripts do not free it.
template <auto Getter>
void Read(Variant& V, TKxInterpreterArgs& A) {
  using M = Member<decltype(Getter)>;
  auto* O = Self<typename M::Class>(A);
  if constexpr (IsPartResult<Plain<typename M::Result>>)
    V = Held((O->*Getter)(), O->ClassName());
  else
    V = To((O->*Getter)());
}
// A property write through its setter, so its side effects happen.
template <auto Setter>
void Write(const Variant& V, TKxInterpreterArgs& A) {
  using M = Member<decltype(Setter)>;
  using P = std::tuple_element_t<0, typename M::Params>;
  auto Value = From<P>(V);
  (Self<typename M::Class>(A)->*Setter)(Value);
}
// A public field.
template <auto F>
void ReadField(Variant& V, TKxInterpreterArgs& A) {
  using M = Member<decltype(F)>;
  V = To(Self<typename M::Class>(A)->*F);
}
template <auto F>
void WriteField(const Variant& V, TKxInterpreterArgs& A) {
  using M = Member<decltype(F)>;
  auto Value = From<typename M::Result>(V);
  Self<typename M::Class>(A)->*F = Value;
}
// A method: the arguments in order, the result (if any) converted back.
template <auto Method, size_t... I>
void CallWith(Variant& V, TKxInterpreterArgs& A, std::index_sequence<I...>) {
  using M = Member<decltype(Method)>;
  using Ps = typename M::Params;
  auto* O = Self<typename M::Class>(A);
  // Every argument is converted before the call, so a bad one changes nothing.
  std::tuple<Plain<std::tuple_element_t<I, Ps>>...> Args{Arg<std::tuple_element_t<I, Ps>>(A, int(I))...};
  if constexpr (std::is_void_v<typename M::Result>)
    (O->*Method)(std::get<I>(Args)...);
  else
    V = To((O->*Method)(std::get<I>(Args)...));
}
template <auto Method>
void Call(Variant& V, TKxInterpreterArgs& A) {
  using M = Member<decltype(Method)>;
  CallWith<Method>(V, A, std::make_index_sequence<std::tuple_size_v<typename M::Params>>());
}
// The number of arguments a method binding takes.
template <auto Method>
constexpr Integer ArgCount() {
  return Integer(std::tuple_size_v<typename Member<decltype(Method)>::Params>);
}
// An object that belongs to another and dies with it (a sub-object its
// parent made, an entry of a list or of an exception, a session or database
// the engine keeps) as the object value scripts get: scripts use it, but
// their Free of it is refused with error 113 naming Owner. The mark lasts
// as long as the object; a later object at the same address is not marked.
Variant Held(TObject* O, const String& Owner);
// What O belongs to when scripts may not free it: the owner Held named,
// the owner of a component its owner made as a part of itself, or the
// exception handler running for O; empty when scripts may free it.
String HeldBy(TObject* O);

// A constructor without owner, or with the owner argument.
template <class T>
void New(Variant& V, TKxInterpreterArgs&) {
  V = O2V(new T);
}
template <class T>
void NewOwned(Variant& V, TKxInterpreterArgs& A) {
  V = O2V(new T(Arg<TComponent*>(A, 0)));
}
// Assign(Source): the framework's virtual Assign with a persistent source.
template <class T>
void Assign(Variant&, TKxInterpreterArgs& A) {
  Self<T>(A)->Assign(Arg<TPersistent*>(A, 0));
}

// ---------------------------------------------------------------------------
// Opaque handles
// ---------------------------------------------------------------------------

// Data that the framework would hand out by address (clipboard data blocks,
// pixel rows) goes to scripts as a number from this table: scripts can only
// pass it back, and a number the table never gave is refused.
class THandleTable {
 public:
  // A new handle for Data (never 0).
  Integer Add(std::string Data);
  // The data of a handle; EInvalidOperation for one the table does not know.
  const std::string& Get(Integer Handle) const;
  // Drops a handle; unknown handles are ignored.
  void Remove(Integer Handle);
  size_t Count() const;

 private:
  mutable std::mutex FLock;
  std::map<Integer, std::string> FItems;
  Integer FNext = 0x1000;
};
THandleTable& Handles();

// ---------------------------------------------------------------------------
// Script functions serving events
// ---------------------------------------------------------------------------

// Runs the script function bound through E with Params, in the caller's
// block Args, where the values of its var parameters are left. The function
// may unbind or rebind its own event, which frees E: nothing of E is used
// once the function runs.
Variant CallScript(TKxInterpreterEvent* E, TKxInterpreterArgs& Args, std::initializer_list<Variant> Params);

// While it lives, a script that frees one of Kept (or what owns one of
// them, or what one of them owns) gets EInvalidOperation instead: the
// framework code that fired the event goes on working on them once the
// script function returns (a dataset in its own data events, a field in
// its notifications). Null entries are skipped.
class TKeepAlive {
 public:
  explicit TKeepAlive(std::initializer_list<TComponent*> Kept);
  ~TKeepAlive();
  TKeepAlive(const TKeepAlive&) = delete;
  TKeepAlive& operator=(const TKeepAlive&) = delete;

 private:
  size_t FCount = 0;
};

// ---------------------------------------------------------------------------
// Character buffers
// ---------------------------------------------------------------------------

// GetSelTextBuf(Buffer, BufSize) of an edit: the selected text copied into
// a buffer no larger than the string passed (and its terminator); only the
// count returns.
void GetSelTextBuf(Variant& V, TKxInterpreterArgs& A);
// A form's release asked by a script: held while an event of the form (or
// of a control on it) runs, posted when the last of them returns.
void ReleaseForm(TCustomForm* F);
// Before a script hands the messages on (ProcessMessages, HandleMessage):
// the releases posted for forms whose events run are held the same way.
void HoldBusyReleases();

// ---------------------------------------------------------------------------
// Members that have nothing to stand on here
// ---------------------------------------------------------------------------

// Error 2 naming the member and why it cannot work on this platform.
[[noreturn]] void Unavailable(const String& Member, const String& Why);

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------

// Registers one unit's entries under its unit name, member entries on the
// class named last.
class TUnitReg {
 public:
  TUnitReg(TKxInterpreterAdapter* Adapter, const String& UnitName)
      : FAdapter(Adapter), FUnit(UnitName) {}

  TUnitReg& Class(TClass C, const String& Name) {
    FAdapter->AddClass(FUnit, C, Name);
    FClass = C;
    return *this;
  }
  template <class T>
  TUnitReg& Class() {
    return Class(T::StaticClass(), T::StaticClass()->Name);
  }
  // Member entries go to C without registering its name.
  void On(TClass C) { FClass = C; }
  TClass Current() const { return FClass; }

  void Get(const String& Name, TKxInterpreterGetProc F, Integer Count = 0,
           std::initializer_list<Word> Types = {}, Word Res = 0) {
    FAdapter->AddGet(FClass, Name, F, Count, Types, Res);
  }
  void Set(const String& Name, TKxInterpreterSetProc F, Integer Count = 0,
           std::initializer_list<Word> Types = {}) {
    FAdapter->AddSet(FClass, Name, F, Count, Types);
  }
  void IGet(const String& Name, TKxInterpreterGetProc F, Integer Count = 1,
            std::initializer_list<Word> Types = {}, Word Res = 0) {
    FAdapter->AddIGet(FClass, Name, F, Count, Types, Res);
  }
  // A method bound by its member pointer: the count follows from it.
  template <auto M>
  void Method(const String& Name) {
    Get(Name, &Call<M>, ArgCount<M>());
  }
  // A read and a write through getter and setter.
  template <auto Getter, auto Setter>
  void Prop(const String& Name) {
    Get(Name, &Read<Getter>);
    Set(Name, &Write<Setter>);
  }
  template <auto Getter>
  void ReadOnly(const String& Name) {
    Get(Name, &Read<Getter>);
  }
  template <auto F>
  void FieldProp(const String& Name) {
    Get(Name, &ReadField<F>);
    Set(Name, &WriteField<F>);
  }

  void Const(const String& Name, const Variant& Value) { FAdapter->AddConst(FUnit, Name, Value); }
  // An enumeration's names, valued 0, 1, 2 ... (32-bit integers: the
  // interpreter's set and integer operators take those).
  void Enum(std::initializer_list<const char*> Names) {
    Integer N = 0;
    for (const char* Name : Names) Const(Name, Variant(N++));
  }
  // An event type served by the handler method Handler of an event class.
  template <class TEventType, auto Handler>
  void Event(const String& TypeName);

  void Function(const String& Name, TKxInterpreterGetProc F, Integer Count,
                std::initializer_list<Word> Types = {}, Word Res = 0) {
    FAdapter->AddFunction(FUnit, Name, F, Count, Types, Res);
  }

  TKxInterpreterAdapter* Adapter() const { return FAdapter; }
  const String& UnitName() const { return FUnit; }

 private:
  TKxInterpreterAdapter* FAdapter;
  String FUnit;
  TClass FClass = nullptr;
};

// The bound method of an event object for the event type TEventType.
template <class TEventType, auto Handler>
TMethod EventCode(TKxInterpreterEvent* E) {
  using C = typename Member<decltype(Handler)>::Class;
  return TEventType::template Bind<Handler>(static_cast<C*>(E)).AsMethod();
}
template <class TEventType, auto Handler>
void TUnitReg::Event(const String& TypeName) {
  using C = typename Member<decltype(Handler)>::Class;
  FAdapter->AddHandler(FUnit, TypeName, KxEventClass<C>, &EventCode<TEventType, Handler>);
}

}  // namespace kx::adapt

// A binding routine written in place: V is the value, A the argument block.
#define KX_GET(...) [](Variant& V, TKxInterpreterArgs& A) { (void)V; (void)A; __VA_ARGS__; }
#define KX_SET(...) [](const Variant& V, TKxInterpreterArgs& A) { (void)V; (void)A; __VA_ARGS__; }
// A member registered but not carried out: error 2 naming "Class.Member".
#define KX_NOT_DONE(Text_) [](Variant&, TKxInterpreterArgs&) { ::kx::NotImplemented(Text_); }
#define KX_NOT_DONE_SET(Text_) [](const Variant&, TKxInterpreterArgs&) { ::kx::NotImplemented(Text_); }
// A member that cannot work on this platform: error 2 naming it and why.
#define KX_NOPE(Text_, Why_) [](Variant&, TKxInterpreterArgs&) { ::kx::adapt::Unavailable(Text_, Why_); }
#define KX_NOPE_SET(Text_, Why_) \
  [](const Variant&, TKxInterpreterArgs&) { ::kx::adapt::Unavailable(Text_, Why_); }
// A property that cannot work on this platform: its read and its write both raise.
#define KX_NOPE_PROP(Reg_, Name_, Text_, Why_)  \
  do {                                          \
    (Reg_).Get(Name_, KX_NOPE(Text_, Why_));     \
    (Reg_).Set(Name_, KX_NOPE_SET(Text_, Why_)); \
  } while (0)
