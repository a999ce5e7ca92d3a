// Basic types, sets, the root class, class records, events and the exception base.
//
// Everything else in the platform builds on this header, so it stays light: no
// streams, no containers beyond the standard library's.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace vcl {

// ---------------------------------------------------------------------------
// Scalar types
// ---------------------------------------------------------------------------
using String = std::string;  // UTF-8 text
using AnsiString = std::string;
using UTF8String = std::string;
using WideString = std::u16string;
using Integer = int32_t;
using Cardinal = uint32_t;
using LongInt = int32_t;
using LongWord = uint32_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using Byte = uint8_t;
using Word = uint16_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using NativeInt = intptr_t;
using NativeUInt = uintptr_t;
using Boolean = bool;
using Single = float;
using Double = double;
using Extended = long double;
using Real = double;
using Comp = int64_t;
using Char = char;
using AnsiChar = char;
using WideChar = char16_t;
using PChar = char*;
using PAnsiChar = char*;
using Pointer = void*;
using TDateTime = double;  // days since 1899-12-30, fraction = time of day
using TDate = double;
using TTime = double;
using HRESULT = int32_t;
using THandle = uintptr_t;
using HMODULE = uintptr_t;
using HINST = uintptr_t;

constexpr Integer MaxInt = 2147483647;
constexpr Int64 MaxLongInt = 2147483647;

// Fixed-point currency: a 64-bit integer scaled by 10,000.
struct Currency {
  Int64 Value = 0;  // scaled
  static constexpr Int64 Scale = 10000;
  constexpr Currency() = default;
  static constexpr Currency FromScaled(Int64 V) { Currency C; C.Value = V; return C; }
  Currency(double D);
  Currency(int I) : Value(Int64(I) * Scale) {}
  Currency(Int64 I);  // EOverflow beyond what the scaled value holds
  double ToDouble() const { return double(Value) / Scale; }
  explicit operator double() const { return ToDouble(); }
  friend bool operator==(Currency A, Currency B) { return A.Value == B.Value; }
  friend auto operator<=>(Currency A, Currency B) { return A.Value <=> B.Value; }
  friend Currency operator+(Currency A, Currency B) { return FromScaled(A.Value + B.Value); }
  friend Currency operator-(Currency A, Currency B) { return FromScaled(A.Value - B.Value); }
  friend Currency operator*(Currency A, Currency B);
  friend Currency operator/(Currency A, Currency B);
  Currency operator-() const { return FromScaled(-Value); }
};

// ---------------------------------------------------------------------------
// Set<T>: the framework's "set of T" for enumerations (and small integer ranges)
// with ordinals 0..255.
// ---------------------------------------------------------------------------
template <class T>
class Set {
 public:
  constexpr Set() = default;
  constexpr Set(std::initializer_list<T> Items) {
    for (T I : Items) Include(I);
  }
  constexpr bool Contains(T I) const {
    unsigned N = unsigned(I);
    return N < 256 && (FBits[N >> 6] >> (N & 63)) & 1;
  }
  constexpr Set& Include(T I) {
    unsigned N = unsigned(I);
    if (N < 256) FBits[N >> 6] |= uint64_t(1) << (N & 63);
    return *this;
  }
  constexpr Set& Exclude(T I) {
    unsigned N = unsigned(I);
    if (N < 256) FBits[N >> 6] &= ~(uint64_t(1) << (N & 63));
    return *this;
  }
  constexpr bool Empty() const { return !(FBits[0] | FBits[1] | FBits[2] | FBits[3]); }
  constexpr void Clear() { FBits[0] = FBits[1] = FBits[2] = FBits[3] = 0; }
  // Low 64 members as a bit mask: what type information and streaming use.
  constexpr uint64_t ToInt() const { return FBits[0]; }
  static constexpr Set FromInt(uint64_t V) { Set S; S.FBits[0] = V; return S; }
  constexpr Set operator+(const Set& O) const { Set R; for (int i = 0; i < 4; ++i) R.FBits[i] = FBits[i] | O.FBits[i]; return R; }
  constexpr Set operator-(const Set& O) const { Set R; for (int i = 0; i < 4; ++i) R.FBits[i] = FBits[i] & ~O.FBits[i]; return R; }
  constexpr Set operator*(const Set& O) const { Set R; for (int i = 0; i < 4; ++i) R.FBits[i] = FBits[i] & O.FBits[i]; return R; }
  constexpr Set& operator+=(const Set& O) { return *this = *this + O; }
  constexpr Set& operator-=(const Set& O) { return *this = *this - O; }
  constexpr Set& operator*=(const Set& O) { return *this = *this * O; }
  constexpr Set& operator<<(T I) { return Include(I); }
  constexpr Set& operator>>(T I) { return Exclude(I); }
  constexpr bool operator==(const Set& O) const { for (int i = 0; i < 4; ++i) if (FBits[i] != O.FBits[i]) return false; return true; }
  constexpr bool operator!=(const Set& O) const { return !(*this == O); }
  // Subset test: A <= B means every member of A is in B.
  constexpr bool operator<=(const Set& O) const { for (int i = 0; i < 4; ++i) if (FBits[i] & ~O.FBits[i]) return false; return true; }
  constexpr bool operator>=(const Set& O) const { return O <= *this; }

 private:
  uint64_t FBits[4] = {0, 0, 0, 0};
};

using TSysCharSet = Set<unsigned char>;

// ---------------------------------------------------------------------------
// GUIDs and interfaces
// ---------------------------------------------------------------------------
struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0, D3 = 0;
  uint8_t D4[8] = {};
  bool operator==(const TGUID& O) const { return std::memcmp(this, &O, sizeof(TGUID)) == 0; }
  bool operator!=(const TGUID& O) const { return !(*this == O); }
  // Parses "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"; raises EConvertError on bad text.
  static TGUID FromString(const String& S);
  String ToString() const;
};
using TIID = TGUID;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);

// COM-style base interface. Components answer interfaces without reference
// counting; TInterfacedObject counts references and frees itself at zero.
class IInterface {
 public:
  static const TGUID IID;
  virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
  virtual Integer AddRef() = 0;
  virtual Integer Release() = 0;

 protected:
  ~IInterface() = default;
};
using IUnknown = IInterface;

// ---------------------------------------------------------------------------
// Class records
// ---------------------------------------------------------------------------
class TObject;
class TComponent;
struct TClassRec;
using TClass = const TClassRec*;
struct TTypeInfo;
using PTypeInfo = const TTypeInfo*;
struct TPropInfo;
using PPropInfo = const TPropInfo*;
struct TMethod;

// A published method: a handler that streaming and the inspector find by name.
struct TMethodEntry {
  String Name;
  const void* Code = nullptr;  // identity of the routine
  const std::type_info* Signature = nullptr;
  // Builds the bound method for an instance of the class.
  std::function<TMethod(TObject*)> Bind;
};

// The run-time record of a class: what a class reference points to.
struct TClassRec {
  String Name;
  TClass Parent = nullptr;
  // Virtual constructor. Arg is the owner for components, the collection for
  // collection items and ignored otherwise. Null for abstract classes.
  TObject* (*Factory)(TObject* Arg) = nullptr;
  // Published members declared by this class alone; lookups walk the parents.
  std::vector<std::unique_ptr<TPropInfo>> Props;
  std::vector<TMethodEntry> Methods;
  std::vector<std::pair<TGUID, std::ptrdiff_t (*)(TObject*)>> Interfaces;
  PTypeInfo TypeInfo = nullptr;  // tkClass type information of the class
  const std::type_info* CppType = nullptr;
  String UnitName;
  bool BodyRunning = false;
  // Bytes an instance of the class occupies (0 when the class was recorded
  // without its size).
  Integer InstanceSize = 0;

  bool InheritsFrom(TClass AClass) const;
  TObject* Create(TObject* Arg = nullptr) const;  // raises when abstract
  TComponent* CreateComponent(TComponent* AOwner) const;
  // Published property by name (case-insensitive), this class first, then parents.
  PPropInfo FindProp(const String& PropName) const;
  // All published properties, ancestors' first, in declaration order.
  std::vector<PPropInfo> AllProps() const;
  const TMethodEntry* FindMethod(const String& MethodName) const;
  const TMethodEntry* FindMethodByCode(const void* Code) const;
  bool ClassNameIs(const String& AName) const;
};

// ---------------------------------------------------------------------------
// TObject
// ---------------------------------------------------------------------------
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() {
    if (FFreeWatch) FreeWatchFires();
  }

  static TClass StaticClass();
  virtual TClass ClassType() const { return StaticClass(); }
  String ClassName() const { return ClassType()->Name; }
  bool ClassNameIs(const String& AName) const { return ClassType()->ClassNameIs(AName); }
  TClass ClassParent() const { return ClassType()->Parent; }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
  // Address of a published method, or null.
  const void* MethodAddress(const String& Name) const;
  String MethodName(const void* Code) const;
  // Interface lookup through the class's interface table. Descendants that
  // answer interfaces dynamically override it.
  virtual bool GetInterface(const TGUID& IID, void** Obj);
  // Called after construction completes / before destruction starts.
  virtual void AfterConstruction() {}
  virtual void BeforeDestruction() {}
  virtual String ToString() const { return ClassName(); }
  void Free() { delete this; }

  // A watch on the object's end, for whoever hands the object out by a
  // checked handle (a script interpreter): a nonzero tag of the watcher's,
  // told once to the hook set by SetFreeWatchHook as the object is destroyed.
  uint32_t FreeWatch() const { return FFreeWatch; }
  void SetFreeWatch(uint32_t Tag) { FFreeWatch = Tag; }

 private:
  void FreeWatchFires();
  uint32_t FFreeWatch = 0;
};
using TFreeWatchHook = void (*)(TObject* Obj, uint32_t Tag);
// The one watcher's hook (null for none).
void SetFreeWatchHook(TFreeWatchHook Hook);

// Registration of a class record. Each class declares its record with
// VCL_DECLARE_CLASS and defines it in its source file with VCL_CLASS(...).
TClassRec* NewClassRec(const char* Name, TClass Parent, const std::type_info& Cpp,
                       TObject* (*Factory)(TObject*), Integer InstanceSize = 0);

template <class T>
TObject* DefaultFactory(TObject* Arg);

#define VCL_DECLARE_CLASS(ClassName_, Parent_)                                      \
 public:                                                                           \
  using inherited = Parent_;                                                       \
  static ::vcl::TClass StaticClass();                                              \
  ::vcl::TClass ClassType() const override { return ClassName_::StaticClass(); }   \
                                                                                   \
 private:

// Checked downcast (the "as" operator); raises EInvalidCast.
template <class T>
T* As(TObject* O);
// The "is" operator.
template <class T>
bool Is(const TObject* O) {
  return O && O->InheritsFrom(T::StaticClass());
}

// ---------------------------------------------------------------------------
// Methods and events
// ---------------------------------------------------------------------------

// A bound method in type-erased form: what event properties hold. Code and Data
// give its identity; Name is the handler name streaming writes; Invoker holds
// a std::function of the signature named by Signature.
struct TMethod {
  const void* Code = nullptr;
  void* Data = nullptr;
  String Name;
  std::shared_ptr<const void> Invoker;
  const std::type_info* Signature = nullptr;

  bool Assigned() const { return Invoker != nullptr; }
  explicit operator bool() const { return Assigned(); }
  // Identity: same routine bound to the same instance.
  bool operator==(const TMethod& O) const { return Code == O.Code && Data == O.Data; }
  bool operator!=(const TMethod& O) const { return !(*this == O); }
};

template <class Sig>
class TEvent;

// Identity tag for a member function used as a template argument: one static
// per method, so two events bound to the same method compare equal.
template <auto M>
struct TMethodTag {
  static inline const char Tag = 0;
};

template <class R, class... A>
class TEvent<R(A...)> {
 public:
  using Function = std::function<R(A...)>;
  TEvent() = default;
  TEvent(std::nullptr_t) {}
  // An event from any callable. Code and Data identify it for comparison; a
  // callable without an identity only compares equal to itself.
  template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F, A...> &&
                                              !std::is_same_v<std::decay_t<F>, TEvent>>>
  TEvent(F&& Fn, const void* Code = nullptr, void* Data = nullptr, String Name = String()) {
    auto P = std::make_shared<const Function>(std::forward<F>(Fn));
    FM.Code = Code ? Code : P.get();
    FM.Data = Data;
    FM.Name = std::move(Name);
    FM.Invoker = P;
    FM.Signature = &typeid(R(A...));
  }
  // Binds a member function: TNotifyEvent::Bind<&TForm1::Button1Click>(Form1).
  template <auto M, class C>
  static TEvent Bind(C* Obj, String Name = String()) {
    return TEvent([Obj](A... Args) -> R { return (Obj->*M)(std::forward<A>(Args)...); },
                  &TMethodTag<M>::Tag, static_cast<void*>(Obj), std::move(Name));
  }
  // From a type-erased method; an empty or mismatched one gives an unassigned event.
  static TEvent FromMethod(const TMethod& M) {
    TEvent E;
    if (M.Invoker && M.Signature && *M.Signature == typeid(R(A...))) E.FM = M;
    return E;
  }
  const TMethod& AsMethod() const { return FM; }
  static const std::type_info& Signature() { return typeid(R(A...)); }
  // A handler that does nothing (and returns a value-initialised result):
  // what a designer binds to an event before the handler's code exists.
  static TMethod EmptyHandler(const String& Name) {
    static const char Code = 0;
    return TEvent([](A...) -> R {
             if constexpr (!std::is_void_v<R>) return R();
           },
                  &Code, nullptr, Name)
        .AsMethod();
  }

  explicit operator bool() const { return FM.Invoker != nullptr; }
  bool Assigned() const { return FM.Invoker != nullptr; }
  // The handler is kept alive for the call: one that frees the event's owner
  // (a button's click freeing its form) still has its own captures.
  R operator()(A... Args) const {
    const std::shared_ptr<const void> Keep = FM.Invoker;
    return (*static_cast<const Function*>(Keep.get()))(std::forward<A>(Args)...);
  }
  bool operator==(const TEvent& O) const { return FM == O.FM; }
  bool operator!=(const TEvent& O) const { return !(FM == O.FM); }
  bool operator==(std::nullptr_t) const { return !Assigned(); }
  bool operator!=(std::nullptr_t) const { return Assigned(); }
  const String& Name() const { return FM.Name; }
  const void* Code() const { return FM.Code; }
  void* Data() const { return FM.Data; }

 private:
  TMethod FM;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------
class Exception : public TObject, public std::exception {
  VCL_DECLARE_CLASS(Exception, TObject)
 public:
  explicit Exception(const String& Msg = String()) : FMessage(Msg) {}
  Exception(const Exception& O) : TObject(), std::exception(), FMessage(O.FMessage), FHelpContext(O.FHelpContext) {}
  Exception& operator=(const Exception& O) { FMessage = O.FMessage; FHelpContext = O.FHelpContext; return *this; }
  Exception(const String& Msg, Integer HelpContext) : FMessage(Msg), FHelpContext(HelpContext) {}

  const String& Message() const { return FMessage; }
  void SetMessage(const String& M) { FMessage = M; }
  Integer HelpContext() const { return FHelpContext; }
  void SetHelpContext(Integer H) { FHelpContext = H; }
  const char* what() const noexcept override { return FMessage.c_str(); }
  // Copies of the exception for detaching it from its handler and re-raising later.
  virtual Exception* Clone() const { return new Exception(*this); }
  [[noreturn]] virtual void Raise() const { throw *this; }

 private:
  String FMessage;
  Integer FHelpContext = 0;
};

// Declares an exception class with the framework's constructors and the
// Clone/Raise pair that lets a caught exception be kept and raised again.
#define VCL_DECLARE_EXCEPTION(Name_, Parent_)                                   \
  class Name_ : public Parent_ {                                                \
    VCL_DECLARE_CLASS(Name_, Parent_)                                           \
   public:                                                                      \
    using Parent_::Parent_;                                                     \
    Name_() = default;                                                          \
    ::vcl::Exception* Clone() const override { return new Name_(*this); }      \
    [[noreturn]] void Raise() const override { throw *this; }                   \
  };

VCL_DECLARE_EXCEPTION(EAbort, Exception)
VCL_DECLARE_EXCEPTION(EHeapException, Exception)
VCL_DECLARE_EXCEPTION(EOutOfMemory, EHeapException)
VCL_DECLARE_EXCEPTION(EInvalidPointer, EHeapException)
VCL_DECLARE_EXCEPTION(EInOutError, Exception)
VCL_DECLARE_EXCEPTION(EExternal, Exception)
VCL_DECLARE_EXCEPTION(EExternalException, EExternal)
VCL_DECLARE_EXCEPTION(EIntError, EExternal)
VCL_DECLARE_EXCEPTION(EDivByZero, EIntError)
VCL_DECLARE_EXCEPTION(ERangeError, EIntError)
VCL_DECLARE_EXCEPTION(EIntOverflow, EIntError)
VCL_DECLARE_EXCEPTION(EMathError, EExternal)
VCL_DECLARE_EXCEPTION(EInvalidOp, EMathError)
VCL_DECLARE_EXCEPTION(EZeroDivide, EMathError)
VCL_DECLARE_EXCEPTION(EOverflow, EMathError)
VCL_DECLARE_EXCEPTION(EUnderflow, EMathError)
VCL_DECLARE_EXCEPTION(EAccessViolation, EExternal)
VCL_DECLARE_EXCEPTION(EPrivilege, EExternal)
VCL_DECLARE_EXCEPTION(EStackOverflow, EExternal)
VCL_DECLARE_EXCEPTION(EControlC, EExternal)
VCL_DECLARE_EXCEPTION(EInvalidCast, Exception)
VCL_DECLARE_EXCEPTION(EConvertError, Exception)
VCL_DECLARE_EXCEPTION(EVariantError, Exception)
VCL_DECLARE_EXCEPTION(EAssertionFailed, Exception)
VCL_DECLARE_EXCEPTION(EAbstractError, Exception)
VCL_DECLARE_EXCEPTION(EIntfCastError, Exception)
VCL_DECLARE_EXCEPTION(EPropReadOnly, Exception)
VCL_DECLARE_EXCEPTION(EPropWriteOnly, Exception)
VCL_DECLARE_EXCEPTION(EPackageError, Exception)
VCL_DECLARE_EXCEPTION(ESafecallException, Exception)
// An OS call failed; ErrorCode is the errno-style code of the failure.
class EOSError : public Exception {
  VCL_DECLARE_CLASS(EOSError, Exception)
 public:
  using Exception::Exception;
  EOSError() = default;
  Cardinal ErrorCode = 0;
  ::vcl::Exception* Clone() const override { return new EOSError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};
VCL_DECLARE_EXCEPTION(EListError, Exception)
VCL_DECLARE_EXCEPTION(EStringListError, Exception)
VCL_DECLARE_EXCEPTION(EStreamError, Exception)
VCL_DECLARE_EXCEPTION(EFCreateError, EStreamError)
VCL_DECLARE_EXCEPTION(EFOpenError, EStreamError)
VCL_DECLARE_EXCEPTION(EFilerError, EStreamError)
VCL_DECLARE_EXCEPTION(EReadError, EFilerError)
VCL_DECLARE_EXCEPTION(EWriteError, EFilerError)
VCL_DECLARE_EXCEPTION(EClassNotFound, EFilerError)
VCL_DECLARE_EXCEPTION(EMethodNotFound, EFilerError)
VCL_DECLARE_EXCEPTION(EInvalidImage, EFilerError)
VCL_DECLARE_EXCEPTION(EResNotFound, Exception)
VCL_DECLARE_EXCEPTION(EComponentError, Exception)
VCL_DECLARE_EXCEPTION(EBitsError, Exception)
VCL_DECLARE_EXCEPTION(EParserError, Exception)
VCL_DECLARE_EXCEPTION(EOutOfResources, Exception)
VCL_DECLARE_EXCEPTION(EInvalidOperation, Exception)
VCL_DECLARE_EXCEPTION(EPropertyError, Exception)
VCL_DECLARE_EXCEPTION(EPropertyConvertError, Exception)
VCL_DECLARE_EXCEPTION(EThread, Exception)
VCL_DECLARE_EXCEPTION(EInvalidContainer, Exception)
VCL_DECLARE_EXCEPTION(EInvalidInsert, Exception)
VCL_DECLARE_EXCEPTION(EIniFileException, Exception)
VCL_DECLARE_EXCEPTION(ERegistryException, Exception)
VCL_DECLARE_EXCEPTION(ENotImplemented, Exception)
// The library's own base exception.
VCL_DECLARE_EXCEPTION(EQuillException, Exception)

// Raises the silent exception.
[[noreturn]] void Abort();
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(Integer LastError);
Integer GetLastError();
void SetLastError(Integer Code);

// ---------------------------------------------------------------------------
// Open arrays of values ("array of const"), as Format and friends take them.
// Strings are held by pointer: a TVarRec lives only as long as the call's
// full expression, like the framework's.
// ---------------------------------------------------------------------------
class Variant;
struct TVarRec {
  enum : Byte {
    vtInteger = 0, vtBoolean = 1, vtChar = 2, vtExtended = 3, vtString = 4, vtPointer = 5,
    vtPChar = 6, vtObject = 7, vtClass = 8, vtWideChar = 9, vtPWideChar = 10,
    vtAnsiString = 11, vtCurrency = 12, vtVariant = 13, vtInterface = 14,
    vtWideString = 15, vtInt64 = 16, vtUnicodeString = 17
  };
  Byte VType = vtInteger;
  union {
    Integer VInteger;
    Boolean VBoolean;
    Char VChar;
    Extended VExtended;
    const String* VAnsiString;
    void* VPointer;
    const char* VPChar;
    TObject* VObject;
    TClass VClass;
    Int64 VCurrency;  // scaled by 10,000
    const Variant* VVariant;
    IInterface* VInterface;
    Int64 VInt64;
  };
  TVarRec() : VInteger(0) {}
  TVarRec(int V) : VType(vtInteger), VInteger(V) {}
  TVarRec(unsigned V) : VType(vtInt64), VInt64(V) {}
  TVarRec(long V) : VType(vtInt64), VInt64(V) {}
  TVarRec(unsigned long V) : VType(vtInt64), VInt64(Int64(V)) {}
  TVarRec(long long V) : VType(vtInt64), VInt64(V) {}
  TVarRec(unsigned long long V) : VType(vtInt64), VInt64(Int64(V)) {}
  TVarRec(short V) : VType(vtInteger), VInteger(V) {}
  TVarRec(unsigned short V) : VType(vtInteger), VInteger(V) {}
  TVarRec(signed char V) : VType(vtInteger), VInteger(V) {}
  TVarRec(unsigned char V) : VType(vtInteger), VInteger(V) {}
  TVarRec(bool V) : VType(vtBoolean), VBoolean(V) {}
  TVarRec(char V) : VType(vtChar), VChar(V) {}
  TVarRec(float V) : VType(vtExtended), VExtended(V) {}
  TVarRec(double V) : VType(vtExtended), VExtended(V) {}
  TVarRec(long double V) : VType(vtExtended), VExtended(V) {}
  TVarRec(const String& V) : VType(vtAnsiString), VAnsiString(&V) {}
  TVarRec(const char* V) : VType(vtPChar), VPChar(V) {}
  TVarRec(TObject* V) : VType(vtObject), VObject(V) {}
  TVarRec(TClass V) : VType(vtClass), VClass(V) {}
  TVarRec(Currency V) : VType(vtCurrency), VCurrency(V.Value) {}
  TVarRec(const Variant& V) : VType(vtVariant), VVariant(&V) {}
  TVarRec(const void* V) : VType(vtPointer), VPointer(const_cast<void*>(V)) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
};
using TConstArray = std::initializer_list<TVarRec>;

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------
template <class T>
void FreeAndNil(T*& P) {
  T* Tmp = P;
  P = nullptr;
  delete Tmp;
}

template <class T>
T* As(TObject* O) {
  if (!O) return nullptr;
  if (!O->InheritsFrom(T::StaticClass())) throw EInvalidCast("Invalid class typecast");
  return static_cast<T*>(O);
}

class TCollection;
// Checked conversions of a factory argument (defined with the classes).
TComponent* FactoryArgAsComponent(TObject* Arg);
TCollection* FactoryArgAsCollection(TObject* Arg);

template <class T>
TObject* DefaultFactory(TObject* Arg) {
  if constexpr (std::is_abstract_v<T>) {
    (void)Arg;
    return nullptr;
  } else if constexpr (std::is_constructible_v<T, TComponent*>) {
    return new T(FactoryArgAsComponent(Arg));
  } else if constexpr (std::is_constructible_v<T, TCollection*>) {
    return new T(FactoryArgAsCollection(Arg));
  } else if constexpr (std::is_default_constructible_v<T>) {
    (void)Arg;
    return new T();
  } else {
    (void)Arg;
    return nullptr;
  }
}

// Defines a class record in a source file. Extra registration (properties,
// methods, interfaces) goes into the optional body, which receives the record
// as `Rec` and runs once.
// Runs a class record's registration body once. A body may ask for its own
// class record again (a property typed as a pointer to the class itself): the
// nested call gets the record while it is being filled.
void RunClassBody(TClassRec* Rec, std::atomic<bool>& Done, void (*Body)(TClassRec*));

// Every class defined with VCL_CLASS is listed while its module is loaded, so
// tools and tests can walk all classes (ListedClasses) without naming them.
class TClassListing {
 public:
  explicit TClassListing(TClass (*Get)());
  ~TClassListing();
  TClassListing(const TClassListing&) = delete;
  TClassListing& operator=(const TClassListing&) = delete;

 private:
  TClass (*FGet)();
};
// The records of every listed class, in no particular order.
std::vector<TClass> ListedClasses();

#define VCL_CLASS_LISTING_NAME2_(L) ClassListing_##L##_
#define VCL_CLASS_LISTING_NAME_(L) VCL_CLASS_LISTING_NAME2_(L)

#define VCL_CLASS_EX(ClassName_, Parent_, Factory_, Body_)                                  \
  namespace {                                                                               \
  const ::vcl::TClassListing VCL_CLASS_LISTING_NAME_(__COUNTER__)(&ClassName_::StaticClass);   \
  }                                                                                         \
  ::vcl::TClass ClassName_::StaticClass() {                                                 \
    static ::vcl::TClassRec* Rec_ = ::vcl::NewClassRec(#ClassName_, Parent_::StaticClass(), \
                                                       typeid(ClassName_), Factory_,       \
                                                       ::vcl::Integer(sizeof(ClassName_)));\
    static std::atomic<bool> Done_{false};                                                  \
    if (!Done_.load(std::memory_order_acquire))                                             \
      ::vcl::RunClassBody(Rec_, Done_, [](::vcl::TClassRec* Rec) {                          \
        (void)Rec;                                                                          \
        Body_;                                                                              \
      });                                                                                   \
    return Rec_;                                                                            \
  }

#define VCL_CLASS(ClassName_, Parent_) \
  VCL_CLASS_EX(ClassName_, Parent_, &::vcl::DefaultFactory<ClassName_>, (void)0)

}  // namespace vcl
