// The script interpreter: values, errors, the adapter registry through which
// scripts reach the host, the expression evaluator, the statement interpreter,
// script units and the program component.
//
// Scripts are read token by token straight from their source. Loops re-read
// their bodies by moving the scan position back, function calls jump to the
// recorded body position. Tokens are kept per source once scanned, and an
// expression's tokens are kept once it has been evaluated, so later passes
// walk them without reading the source (KxInterpreter.fast.cpp). Routine
// bodies run by the library's own classes are compiled on their first run
// into a tree of nodes that later runs walk (KxInterpreterCompiled.internal.h).
#pragma once

#include <functional>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KxInterpreterConst.h"
#include "KxInterpreterParser.h"
#include "TypInfo.h"
#include "Variants.h"

namespace kx {
using namespace vcl;

class TKxInterpreterExpression;
class TKxInterpreterFunction;
// Whether F, answering names ahead of its locals, overrides no other lookup
// the code compiled that way answers itself.
bool KxAnswersOnlyNamesAhead(TKxInterpreterFunction& F);
class TKxInterpreterUnit;
class TKxInterpreterAdapter;
class TKxInterpreterArgs;
class TKxInterpreterRecord;
class TKxInterpreterRecHolder;
class TKxInterpreterVarList;
class TKxInterpreterFunctionDesc;
class TKxInterpreterEvent;
struct TKxInterpreterArrayRec;
struct TKxInterpreterRecField;

// Most arguments, parameters and open-array items one call can carry.
constexpr int KxMaxArgs = 33;
// Most dimensions of an interpreter array.
constexpr int KxMaxArrayDims = 10;
// Depth of the value stack and of the saved-parser-state stack.
constexpr int KxStackSize = 200;
// How deeply statements, expressions and calls may nest together.
constexpr int KxMaxNesting = 2000;

// ===========================================================================
// Errors
// ===========================================================================
class EKxInterpreterError : public Exception {
  VCL_DECLARE_CLASS(EKxInterpreterError, Exception)
 public:
  EKxInterpreterError(Integer AErrCode, Integer AErrPos, const String& AErrName = String(),
                      const String& AErrName2 = String());
  EKxInterpreterError(const EKxInterpreterError&) = default;

  // Copies E's message and, for an interpreter error, its code, position and names.
  void Assign(const Exception& E);
  void Clear();

  bool FPosAdded = false;
  Integer ErrCode = 0;
  Integer ErrPos = -1;
  String ErrName;
  String ErrName2;
  String ErrUnitName;
  Integer ErrLine = -1;
  String ErrMessage;

  Exception* Clone() const override { return new EKxInterpreterError(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};

[[noreturn]] void KxInterpreterError(Integer ErrCode, Integer ErrPos);
[[noreturn]] void KxInterpreterErrorN(Integer ErrCode, Integer ErrPos, const String& Name);
[[noreturn]] void KxInterpreterErrorN2(Integer ErrCode, Integer ErrPos, const String& Name1,
                                       const String& Name2);
// Error 2 naming Message followed by the not-implemented text.
[[noreturn]] void NotImplemented(const String& Message);
// Called while a conversion error out of an expression is handled: error 53
// at ErrPos, but a range check error goes on as it was raised (a value
// outside its type raises the same in an expression and in a statement).
[[noreturn]] void KxExpressionConversionError(Integer ErrPos);

// ===========================================================================
// Values
// ===========================================================================

// The interpreter's own variant type codes, assigned by the platform's
// registry of custom variant types on first use.
Word varRecord();
Word varObject();
Word varClass();
Word varPointer();
Word varSet();
Word varArray();

// Custom variant type whose payload is one pointer-sized word.
class TKxSimpleVariantType : public TCustomVariantType {
  VCL_DECLARE_CLASS(TKxSimpleVariantType, TCustomVariantType)
 public:
  // The payload word goes over unchanged; nothing else is converted.
  void CastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType) override;
  void Clear(TVarData& V) override;
  void Copy(TVarData& Dest, const TVarData& Source, bool Indirect) override;
};
class TKxObjectVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxObjectVariantType, TKxSimpleVariantType)
};
class TKxClassVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxClassVariantType, TKxSimpleVariantType)
};
class TKxPointerVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxPointerVariantType, TKxSimpleVariantType)
};
class TKxSetVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxSetVariantType, TKxSimpleVariantType)
};
// Records and arrays are shared by every copy of a value and freed with the
// last one, so a record or array a script drops is never leaked and one the
// host still holds never dangles.
class TKxRecordVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxRecordVariantType, TKxSimpleVariantType)
 public:
  void Clear(TVarData& V) override;
  void Copy(TVarData& Dest, const TVarData& Source, bool Indirect) override;
};
class TKxArrayVariantType : public TKxSimpleVariantType {
  VCL_DECLARE_CLASS(TKxArrayVariantType, TKxSimpleVariantType)
 public:
  void Clear(TVarData& V) override;
  void Copy(TVarData& Dest, const TVarData& Source, bool Indirect) override;
};

// Wrapping and unwrapping. The V2 forms return the payload without checking
// the type code.
//
// Objects travel as checked handles: O2V enters the object in the
// interpreter's object table (once; the object's free watch keeps its slot)
// and the value carries the slot and its generation beside the address. When
// the object is destroyed, by the host or the script, the generation moves
// on, and V2O, member access and the adapters' object arguments raise error
// 112 for every value still naming it, without reading the object.
Variant O2V(TObject* O);
TObject* V2O(const Variant& V);
bool KxObjectSlotLive(const TVarData& D);
[[noreturn]] void KxObjectSlotFreed(const TVarData& D);
// Whether the object an object value D names is still there; nothing of it is read.
inline bool KxObjectLive(const TVarData& D) {
  return !(D.Reserved2 | D.Reserved3) || KxObjectSlotLive(D);
}
// Error 112 when the object value D names is gone.
inline void KxCheckObject(const TVarData& D) {
  if (!KxObjectLive(D)) [[unlikely]] KxObjectSlotFreed(D);
}
// The object stays, but the values scripts hold of it are dead from now on
// (a form whose freeing waits until its own event is over).
void KxForgetObject(TObject* O);
// Whether a live object the object table knows stands at P (nothing at P is read).
bool KxObjectKnownAt(const void* P);
// Called as a script frees O: true when O is a form that an event handler
// running now depends on (the event's sender is the form or one of its
// components or controls), which is then released after the event instead
// (and is gone for scripts at once). Freeing another component under a
// running event of its own or of a control it holds raises EInvalidOperation.
// True as well for a tree node or list item whose deletion already runs.
bool KxFreeAfterEvent(TObject* O);
// The object value of O, an object that Owner (its class name) keeps and
// frees, such as a component's published sub-object: KxFreeAfterEvent
// refuses a script's Free of it with error 113 as long as it lives.
Variant KxHeldObject(TObject* O, const String& Owner);
// While it lives, the object value Used counts as busy for KxFreeAfterEvent
// on this thread: the sender of a running event handler, the instance of a
// running script method.
class TKxObjectInUse {
 public:
  explicit TKxObjectInUse(const Variant& Used);
  ~TKxObjectInUse();
  TKxObjectInUse(const TKxObjectInUse&) = delete;
  TKxObjectInUse& operator=(const TKxObjectInUse&) = delete;
};
// Objects behind numbers and addresses. A script may turn an object into an
// integer (Integer(O)) and back, and read objects out of untyped storage of
// the host (list items, the objects of a string list, data pointers). The
// integer is a token the object table hands out for that object, never
// given twice; an address counts only while a live object that scripts were
// given is there (the host gives one with O2V). V2O takes such integers and
// pointer values and refuses anything else (EInvalidCast) without reading
// it; a token, or a pointer value read from storage, of an object freed
// since raises error 112.
//
// The token of an object value, or of a pointer value naming such an
// object; false for any other value.
bool KxObjectTokenOf(const Variant& V, Integer& Token);
// An object read from untyped storage: nil, or a live object scripts were given.
Variant KxStoredObject(TObject* O);
// A pointer read from untyped storage: the pointer value, which also keeps
// the object's slot when a live object scripts were given is there.
Variant KxStoredPointer(const void* P);
// How many slots the object table has made (freed ones are used again).
size_t KxObjectTableSlots();
// An object value in the 8 bytes of a record field or array element, and back.
uint64_t KxObjectWord(const Variant& V);
Variant KxObjectFromWord(uint64_t W);
Variant C2V(TClass C);
TClass V2C(const Variant& V);
// A class reference wrapped as an object value (O2V), for members that hand
// one out that way. Such a value is no object: member access on it is
// refused with error 109 instead of reaching into it.
Variant ClassAsObject(TClass C);
// Whether an object value's pointer is a class reference from ClassAsObject.
bool KxIsClassAsObject(const void* P);
Variant P2V(const void* P);
void* V2P(const Variant& V);
// A record value owning the instance Data (allocated with KxInterpreterAllocRecord
// unless its record type has procedures of its own).
Variant R2V(const String& TypeName, void* Data);
// The instance of a record value; error 109 for anything else.
void* V2R(const Variant& V);
// The instance of a record holder; error 109 for anything else.
void* P2R(const void* P);
Variant S2V(Integer I);
Integer V2S(const Variant& V);
// A one-dimensional interpreter array or platform Variant array as an open
// array: ItemValues keeps the values the items point at.
void V2OA(const Variant& V, std::vector<TVarRec>& Items, std::vector<Variant>& ItemValues,
          Integer& Count);

// Instance memory of records the interpreter allocates and frees itself.
void* KxInterpreterAllocRecord(size_t Size);
void KxInterpreterFreeRecord(void* Data);

// Case-insensitive, locale-aware name comparison of equal-length texts.
bool Cmp(const String& S1, const String& S2);
// The lookup key of a name: what Cmp compares.
String KxFoldName(const String& S);
Word TypeName2VarTyp(const String& TypeName);
// Frees every object of a list and empties it.
template <class T>
void ClearList(std::vector<T*>& List) {
  for (T* O : List) delete O;
  List.clear();
}
// Size in bytes of an array element or record field of a type code.
Integer KxInterpreterTypeSize(Word Typ);

// How many statements the token-reading statement interpreter has run in this
// process, in every interpreter (compiled bodies run none of theirs there).
std::uint64_t KxTokenReadStatements();
// What compiled routine bodies left to the token reader in this process, by
// what they could not run themselves: a line "<kind> <count>" per kind,
// sorted by kind; empty while everything ran compiled.
String KxTokenReadKinds();
// The exception whose script handler (except part) runs innermost on this
// thread, or null; what ExceptObject gives.
Exception* KxHandledException();
// Whether O is the exception of a script handler running on this thread,
// the innermost or one around it.
bool KxExceptionHandled(const TObject* O);
// Told by the script constructors of exception classes: the object made
// last, which a raise statement that made it may take over.
void KxNoteCreatedException(Exception* E);
// Whether a type code is one of the string codes.
inline bool KxIsStrType(Word T) { return T == varString || T == varUString || T == varOleStr; }

// Copies sharing arrays and records.
void KxInterpreterVarCopy(Variant& Dest, const Variant& Source);
// Releases the array or record of V and empties it.
void KxInterpreterVarFree(Variant& V);
// The script's assignment: records are copied field by field, arrays refused.
void KxInterpreterVarAssignment(Variant& Dest, const Variant& Source);
// Source is nil and Dest holds an array: a dynamic array is emptied in
// place, as SetLength(a, 0) empties it, and true is given; any other array
// raises error 183. False, with nothing done, for anything else.
bool KxNilIntoArray(Variant& Dest, const Variant& Source);
// Conversion for typed variables and elements.
Variant KxInterpreterVarAsType(const Variant& V, Integer VarType);
// What a parameter of the declared type ParamType holds on entry for Argument.
Variant KxInterpreterParamValue(Word ParamType, const Variant& Argument);

// ---------------------------------------------------------------------------
// Data types of declared variables
// ---------------------------------------------------------------------------
class IKxInterpreterDataType {
 public:
  static const TGUID IID;  // {8C5E4071-65AB-11D7-B235-00A0D2043DC7}
  virtual ~IKxInterpreterDataType() = default;
  // The initial value of a freshly declared variable of this type.
  virtual void Init(Variant& V) = 0;
  virtual Word GetTyp() = 0;
};
using IKxInterpreterDataTypePtr = std::shared_ptr<IKxInterpreterDataType>;

class TKxInterpreterSimpleDataType : public IKxInterpreterDataType {
 public:
  explicit TKxInterpreterSimpleDataType(Word AVarType) : FVarType(AVarType) {}
  void Init(Variant& V) override;
  Word GetTyp() override { return FVarType; }
  Word FVarType;
};

class TKxInterpreterRecordDataType : public IKxInterpreterDataType {
 public:
  explicit TKxInterpreterRecordDataType(TKxInterpreterRecord* ARecordDesc);
  ~TKxInterpreterRecordDataType() override;
  void Init(Variant& V) override;
  Word GetTyp() override { return 0; }
  TKxInterpreterRecord* FRecordDesc;
};

class TKxInterpreterArrayDataType : public IKxInterpreterDataType {
 public:
  void Init(Variant& V) override;
  Word GetTyp() override { return varArray(); }
  std::array<Integer, KxMaxArrayDims> FLowBounds{};
  std::array<Integer, KxMaxArrayDims> FHighBounds{};
  Word FElemType = 0;
  Integer FDimCount = 0;
  IKxInterpreterDataTypePtr FElemDataType;
};

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------
struct TKxInterpreterArrayRec {
  Integer DimCount = 0;
  std::array<Integer, KxMaxArrayDims> LowBounds{};
  std::array<Integer, KxMaxArrayDims> HighBounds{};
  Word ElemType = 0;
  IKxInterpreterDataTypePtr ElemDataType;
  Integer ElemSize = 0;
  Integer ElemCount = 0;
  // Element storage: Variants, strings or raw scalars by element type.
  std::vector<Variant> Vars;
  std::vector<String> Strs;
  std::vector<unsigned char> Raw;
  Integer RefCount = 1;
  // Declared 'array of': its length is set by SetLength, and nil empties it.
  bool Dynamic = false;
};

// A new array value; errors 174 and 175 for bad dimensions.
Variant KxInterpreterArrayCreate(Integer DimCount, const Integer* LowBounds,
                                 const Integer* HighBounds, Word ElemType,
                                 const IKxInterpreterDataTypePtr& ElemDataType);
TKxInterpreterArrayRec* KxInterpreterArrayOf(const Variant& V);
Variant KxInterpreterArrayGet(TKxInterpreterArrayRec* A, const Integer* Indexes, Integer Count);
void KxInterpreterArraySet(TKxInterpreterArrayRec* A, const Integer* Indexes, Integer Count,
                           const Variant& Value);
void KxInterpreterArraySetLength(const Variant& V, Integer Length);
Integer KxInterpreterArrayLength(const Variant& V);
Integer KxInterpreterArrayLow(const Variant& V);
Integer KxInterpreterArrayHigh(const Variant& V);
void KxInterpreterArrayElementDelete(const Variant& V, Integer Index);
void KxInterpreterArrayElementInsert(const Variant& V, Integer Index, const Variant& Value);

// Member access on record instances, by the field's type code.
Variant KxInterpreterReadField(const TKxInterpreterRecField& F, const void* Data);
void KxInterpreterWriteField(const TKxInterpreterRecField& F, void* Data, const Variant& Value);
// Frees the interpreter's variant types (at the end of the unit).
void KxInterpreterFreeVariantTypes();

// ===========================================================================
// Adapter registry and argument block
// ===========================================================================
using TKxInterpreterGetProc = void (*)(Variant& Value, TKxInterpreterArgs& Args);
using TKxInterpreterSetProc = void (*)(const Variant& Value, TKxInterpreterArgs& Args);
using TKxRecCreateProc = void (*)(void*& Value);
using TKxRecFreeProc = void (*)(void* Value);
using TKxRecCopyProc = void (*)(void*& Dest, const void* Source);
// A host method that scripts call directly: the instance, the arguments as
// machine words (integers, Booleans, objects, pointers, character pointers
// of strings) and their count; the result is a machine word too.
using TKxDirectProc = intptr_t (*)(TObject* Instance, const intptr_t* Args, Integer Count);

// Catch-all handlers and the interpreter's name events share one signature.
using TKxInterpreterGetHandler =
    TEvent<void(TObject* Sender, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args, bool& Done)>;
using TKxInterpreterSetHandler =
    TEvent<void(TObject* Sender, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args, bool& Done)>;
using TKxInterpreterGetValue = TKxInterpreterGetHandler;
using TKxInterpreterSetValue = TKxInterpreterSetHandler;

enum TCallConventionKind { ccFastCall, ccStdCall, ccCDecl, ccDynamic, ccVirtual, ccClass };
using TCallConvention = Set<TCallConventionKind>;

using TKxParamTypes = std::array<Word, KxMaxArgs>;

class TKxInterpreterArgs {
 public:
  TKxInterpreterArgs() = default;
  TKxInterpreterArgs(const TKxInterpreterArgs&) = delete;
  TKxInterpreterArgs& operator=(const TKxInterpreterArgs&) = delete;

  // Resets the call description; names, types and values stay as they are.
  void Clear();
  // Fills the open-array buffers from Values[Index].
  void OpenArray(Integer Index);
  // Drops argument Index; the names stay where they are.
  void Delete(Integer Index);

  std::array<String, KxMaxArgs> Names;
  bool HasVarArgs = false;
  std::vector<Variant> OpenArrayValues;
  String Identifier;
  Integer Count = 0;
  TKxParamTypes Types{};
  std::array<Variant, KxMaxArgs> Values;
  bool ResultUsed = false;
  bool ResultForced = false;
  void* Obj = nullptr;
  Word ObjTyp = 0;
  Variant TargetValue;
  bool Indexed = false;
  bool IndexHandled = false;
  std::vector<TVarRec> OpenArrayItems;
  Integer OpenArrayCount = 0;

  // An argument written as an element or a field (A[i], R.F, A[i].F): the
  // place a var parameter's value goes back to. Names holds the arguments
  // that are lone names.
  struct TVarPlace {
    Integer Index = -1;   // the argument; -1 while none is marked
    String Identifier;    // the designator's last name
    void* Obj = nullptr;  // the record it is a field of
    Word ObjTyp = 0;
    Variant Owner;        // that record, kept while the call runs
    Variant Container;    // for an element: the array or string indexed
    std::vector<Variant> Indexes;
    Integer EndPos = -1;  // where the designator ended
  };
  std::vector<TVarPlace> Places;
  // The arguments were read from a script's call: each var parameter must
  // be given a variable.
  bool FromScript = false;
  const TVarPlace* PlaceOf(Integer Index) const {
    for (const TVarPlace& P : Places)
      if (P.Index == Index) return &P;
    return nullptr;
  }
  // Whether argument Index names something a var parameter can write to.
  bool NamesVariable(Integer Index) const {
    return !Names[size_t(Index)].empty() || (!Places.empty() && PlaceOf(Index));
  }
};

// Base of every registry entry.
class TKxInterpreterIdentifier : public TObject {
  VCL_DECLARE_CLASS(TKxInterpreterIdentifier, TObject)
 public:
  String UnitName;
  String Identifier;
  void* Data = nullptr;
  // Lookup key of Identifier, kept by the sorted lists.
  String Key;
};

// Moves on whenever a registry list is made, changed or freed: a lookup
// answered before still holds while it stands still.
extern std::atomic<uint64_t> KxInterpreterLookupEpochCount;
inline uint64_t KxInterpreterLookupEpoch() {
  return KxInterpreterLookupEpochCount.load(std::memory_order_relaxed);
}
void KxInterpreterLookupChanged();

class TKxInterpreterIdentifierList {
 public:
  explicit TKxInterpreterIdentifierList(bool ADuplicates = false) : FDuplicates(ADuplicates) {
    KxInterpreterLookupChanged();
  }
  virtual ~TKxInterpreterIdentifierList() {
    Clear();
    KxInterpreterLookupChanged();
  }
  TKxInterpreterIdentifierList(const TKxInterpreterIdentifierList&) = delete;
  TKxInterpreterIdentifierList& operator=(const TKxInterpreterIdentifierList&) = delete;

  Integer Count() const { return Integer(FItems.size()); }
  TKxInterpreterIdentifier* operator[](Integer I) const { return FItems[size_t(I)]; }
  void Add(TKxInterpreterIdentifier* Item);
  void Clear() {
    KxInterpreterLookupChanged();
    ClearList(FItems);
  }
  // Binary search of a sorted list; with duplicates the first equal entry.
  bool Find(const String& Identifier, Integer& Index) const;
  // As Find, given the lookup key (KxFoldName) of the identifier.
  bool FindKey(const String& Key, Integer& Index) const;
  virtual void Sort();
  // The last entry with that identifier (any unit when UnitName is empty).
  TKxInterpreterIdentifier* IndexOf(const String& UnitName, const String& Identifier) const;
  // Whoever may change the entries through this moves the lookup epoch on.
  std::vector<TKxInterpreterIdentifier*>& Items() {
    KxInterpreterLookupChanged();
    return FItems;
  }
  const std::vector<TKxInterpreterIdentifier*>& Items() const { return FItems; }

  bool FDuplicates;

 protected:
  std::vector<TKxInterpreterIdentifier*> FItems;
};

// Sorted so that, among equal identifiers, a class's entry comes before its
// ancestors' entries.
class TKxInterpreterMethodList : public TKxInterpreterIdentifierList {
 public:
  using TKxInterpreterIdentifierList::TKxInterpreterIdentifierList;
  void Sort() override;
};

class TKxInterpreterMethod : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterMethod, TKxInterpreterIdentifier)
 public:
  TClass FClassType = nullptr;
  Integer ParamCount = 0;
  TKxParamTypes ParamTypes{};
  Word ResTyp = 0;
  TKxInterpreterGetProc Func = nullptr;
  TKxInterpreterSetProc SetFunc = nullptr;
};

class TKxInterpreterDMethod : public TKxInterpreterMethod {
  VCL_DECLARE_CLASS(TKxInterpreterDMethod, TKxInterpreterMethod)
 public:
  Word DResTyp = 0;
  TCallConvention CallConvention;
  TKxDirectProc DFunc = nullptr;
};

class TKxInterpreterIntfMethod : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterIntfMethod, TKxInterpreterIdentifier)
 public:
  TGUID IID;
  Integer ParamCount = 0;
  TKxParamTypes ParamTypes{};
  Word ResTyp = 0;
  TKxInterpreterGetProc Func = nullptr;
};

class TKxInterpreterClass : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterClass, TKxInterpreterIdentifier)
 public:
  TKxInterpreterClass();
  ~TKxInterpreterClass() override;
  TKxInterpreterVarList* FFields;
  TClass FClassType = nullptr;
};

class TKxInterpreterConst : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterConst, TKxInterpreterIdentifier)
 public:
  Variant Value;
};

struct TKxInterpreterRecField {
  String Identifier;
  Integer Offset = 0;
  Word Typ = 0;  // 0: a Variant field
  IKxInterpreterDataTypePtr DataType;
};
extern const TKxInterpreterRecField RFDNull;
TKxInterpreterRecField RFD(const String& Identifier, Integer Offset, Word Typ);

// A record type. Shared by its adapter, the record values and the data types
// that refer to it, and freed with the last of them.
class TKxInterpreterRecord : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterRecord, TKxInterpreterIdentifier)
 public:
  // The variable-declaration callback: appends a Variant field.
  void AddField(const String& UnitName, const String& Identifier, const String& Typ, Word VTyp,
                const Variant& Value, const IKxInterpreterDataTypePtr& DataType);
  // A new instance of this record type as a record value.
  void NewRecord(Variant& Value);
  Integer FieldCount() const { return Integer(Fields.size()); }
  const TKxInterpreterRecField* FindField(const String& Name) const;

  void AddRef() { ++FRefCount; }
  void Release() {
    if (--FRefCount == 0) delete this;
  }

  Integer InstanceSize = 0;
  std::vector<TKxInterpreterRecField> Fields;
  TKxRecCreateProc CreateProc = nullptr;
  TKxRecFreeProc FreeProc = nullptr;
  TKxRecCopyProc CopyProc = nullptr;

 private:
  std::atomic<Integer> FRefCount{1};
};

// One record instance. Owns its memory; shared by the copies of its value.
class TKxInterpreterRecHolder : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterRecHolder, TKxInterpreterIdentifier)
 public:
  TKxInterpreterRecHolder(const String& ATypeName, void* AData);
  ~TKxInterpreterRecHolder() override;
  void SetRecordDesc(TKxInterpreterRecord* Desc);
  TKxInterpreterRecord* GetRecordDesc() const { return RecordDesc; }

  void AddRef() { ++FRefCount; }
  void Release() {
    if (--FRefCount == 0) delete this;
  }

  String TypeName;
  TKxInterpreterRecord* RecordDesc = nullptr;
  void* Data = nullptr;

 private:
  Integer FRefCount = 1;
};

class TKxInterpreterRecMethod : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterRecMethod, TKxInterpreterIdentifier)
 public:
  TKxInterpreterRecord* RecordDesc = nullptr;
  Integer ParamCount = 0;
  TKxParamTypes ParamTypes{};
  Word ResTyp = 0;
  TKxInterpreterGetProc Func = nullptr;
  TKxInterpreterSetProc SetFunc = nullptr;
};

class TKxInterpreterSrcUnit : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterSrcUnit, TKxInterpreterIdentifier)
 public:
  std::vector<String> UsesList() const { return FUsesList; }
  String Source;
  std::vector<String> FUsesList;
};

class TKxInterpreterFunctionDesc {
 public:
  String GetParamType(Integer Index) const;
  String GetParamTypeNames(Integer Index) const;
  String GetParamName(Integer Index) const;
  // The declaration as a line of source.
  String GetDefine() const;

  String UnitName;
  String Identifier;
  String ClassIdentifier;
  Integer ParamCount = 0;
  TKxParamTypes ParamTypes{};
  std::array<String, KxMaxArgs> ParamTypeNames;
  std::array<String, KxMaxArgs> ParamNames;
  Word ResTyp = 0;
  String ResTypName;
  IKxInterpreterDataTypePtr ResDataType;
  Integer BodyStart = 0;
  Integer BodyEnd = 0;
};

class TKxInterpreterSrcFunction : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterSrcFunction, TKxInterpreterIdentifier)
 public:
  TKxInterpreterSrcFunction() : FunctionDesc(new TKxInterpreterFunctionDesc) {}
  ~TKxInterpreterSrcFunction() override { delete FunctionDesc; }
  TKxInterpreterFunctionDesc* FunctionDesc;
};

class TKxInterpreterExtFunction : public TKxInterpreterSrcFunction {
  VCL_DECLARE_CLASS(TKxInterpreterExtFunction, TKxInterpreterSrcFunction)
 public:
  // Calls the library function with the arguments of Args.
  Variant CallDll(TKxInterpreterArgs& Args);
  void* DllInstance = nullptr;
  String DllName;
  String FunctionName;
  Integer FunctionIndex = -1;
};

// Creates the event object that serves one event property.
using TKxInterpreterEventClass = TKxInterpreterEvent* (*)(TKxInterpreterExpression* AOwner,
                                                          TObject* AInstance,
                                                          const String& AUnitName,
                                                          const String& AFunctionName,
                                                          const String& APropName);
// Builds the bound method of an event object for one event type.
using TKxInterpreterEventCode = TMethod (*)(TKxInterpreterEvent* Event);

class TKxInterpreterEventDesc : public TKxInterpreterIdentifier {
  VCL_DECLARE_CLASS(TKxInterpreterEventDesc, TKxInterpreterIdentifier)
 public:
  TKxInterpreterEventClass EventClass = nullptr;
  TKxInterpreterEventCode Code = nullptr;
};

// ---------------------------------------------------------------------------
// Variables
// ---------------------------------------------------------------------------
class TKxInterpreterVar {
 public:
  TKxInterpreterVar() = default;
  TKxInterpreterVar(const TKxInterpreterVar&) = delete;
  TKxInterpreterVar& operator=(const TKxInterpreterVar&) = delete;
  ~TKxInterpreterVar() { StandFor(nullptr); }

  String UnitName;
  String Identifier;
  String Typ;
  Word VTyp = 0;
  Variant Value;
  // Declared in a const section: no var parameter may be given it.
  bool Const = false;
  // For a var parameter given a script variable of its own type: that
  // variable, which the parameter stands for while the routine runs (a
  // lookup of the parameter's name finds it, so that a write through
  // either name is seen by the other at once). Null otherwise; never a
  // variable that stands for another one itself. Set with StandFor.
  TKxInterpreterVar* Ref = nullptr;

  // Makes this variable stand for V (null: for none).
  void StandFor(TKxInterpreterVar* V) {
    if (Ref == V) return;
    if (Ref && --Ref->FShares == 0 && Ref->FDropped) delete Ref;
    Ref = V;
    if (V) ++V->FShares;
  }
  // Deletes V, taken out of its list; while a var parameter still stands
  // for it (a host routine dropped a unit's variable the running routine
  // was given), the last one to let go deletes it.
  static void Drop(TKxInterpreterVar* V) {
    if (V->FShares) V->FDropped = true;
    else delete V;
  }

 private:
  Integer FShares = 0;
  bool FDropped = false;
};

class TKxInterpreterVarList {
 public:
  TKxInterpreterVarList() = default;
  ~TKxInterpreterVarList() { Clear(); }
  TKxInterpreterVarList(const TKxInterpreterVarList&) = delete;
  TKxInterpreterVarList& operator=(const TKxInterpreterVarList&) = delete;

  // Error 111 when the unit already has a variable of that name.
  void AddVar(const String& UnitName, const String& Identifier, const String& Typ, Word VTyp,
              const Variant& Value, const IKxInterpreterDataTypePtr& DataType);
  TKxInterpreterVar* FindVar(const String& UnitName, const String& Identifier) const;
  // The variable a plain name means in code of unit CurUnit: that unit's own
  // variable of the name, else the newest of any unit.
  TKxInterpreterVar* FindVisibleVar(const String& CurUnit, const String& Identifier) const;
  void DeleteVar(const String& UnitName, const String& Identifier);
  // A plain name read or written from code of unit CurUnit (empty: no unit)
  // means FindVisibleVar's variable.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args,
                const String& CurUnit = String()) const;
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args,
                const String& CurUnit = String());
  void Clear();
  void Assign(const TKxInterpreterVarList& Source);
  // A variable that may shadow one of the same name, and its removal.
  TKxInterpreterVar* PushVar(const String& UnitName, const String& Identifier, Word VTyp,
                             const Variant& Value);
  void RemoveVar(TKxInterpreterVar* Var);
  // Links a variable the caller made and named as the newest one, with
  // nothing allocated; the list holds it (Clear or DeleteVar delete it) until
  // UnlinkVar hands it back.
  void LinkVar(TKxInterpreterVar* Var);
  // Takes Var out of the list without deleting it (the newest is found at
  // once); false, with nothing done, when the list no longer holds it.
  bool UnlinkVar(TKxInterpreterVar* Var);
  Integer Count() const { return Integer(FItems.size()); }
  // Counts the changes of the list.
  uint64_t Changes() const { return FChanges; }
  // Newest first, as lookups see them.
  TKxInterpreterVar* operator[](Integer I) const { return FItems[FItems.size() - 1 - size_t(I)]; }
  // The variables in declaration order, oldest first.
  TKxInterpreterVar* const* Items() const { return FItems.data(); }

 private:
  // In declaration order; lookups search from the newest.
  std::vector<TKxInterpreterVar*> FItems;
  uint64_t FChanges = 0;
};

// The declaration callback of var, const and record field sections.
using TKxInterpreterAddVarFunc =
    std::function<void(const String& UnitName, const String& Identifier, const String& Typ,
                       Word VTyp, const Variant& Value, const IKxInterpreterDataTypePtr& DataType)>;

// ---------------------------------------------------------------------------
// The adapter
// ---------------------------------------------------------------------------
class TKxInterpreterAdapter : public TObject {
  VCL_DECLARE_CLASS(TKxInterpreterAdapter, TObject)
 public:
  explicit TKxInterpreterAdapter(TKxInterpreterExpression* AOwner);
  ~TKxInterpreterAdapter() override;

  virtual void CheckAction(TKxInterpreterExpression* Expression, TKxInterpreterArgs& Args,
                           void* Data) {}
  virtual bool GetValue(TKxInterpreterExpression* Expression, const String& Identifier,
                        Variant& Value, TKxInterpreterArgs& Args);
  virtual bool SetValue(TKxInterpreterExpression* Expression, const String& Identifier,
                        const Variant& Value, TKxInterpreterArgs& Args);
  virtual bool GetElement(TKxInterpreterExpression* Expression, const Variant& Instance,
                          Variant& Value, TKxInterpreterArgs& Args);
  virtual bool SetElement(TKxInterpreterExpression* Expression, Variant& Instance,
                          const Variant& Value, TKxInterpreterArgs& Args);
  virtual bool NewRecord(const String& RecordType, Variant& Value);
  virtual TKxInterpreterFunctionDesc* FindFunDesc(const String& UnitName, const String& Identifier,
                                                  const String& ClassIdentifier);
  virtual void CurUnitChanged(const String& NewUnitName, String& Source);
  virtual bool UnitExists(const String& Identifier);
  virtual bool IsEvent(TObject* Obj, const String& Identifier);
  virtual TMethod NewEvent(const String& UnitName, const String& FunctionName,
                           const String& EventType, TKxInterpreterExpression* Owner,
                           TObject* Instance, const String& PropName);
  virtual void AddSrcClass(TKxInterpreterClass* Entry);
  virtual TKxInterpreterClass* GetSrcClass(const String& Identifier);
  virtual bool SetRecord(Variant& Value);

  virtual void ClearSource();
  virtual void ClearNonSource();
  virtual void Sort();
  virtual void Clear();
  virtual void Assign(TKxInterpreterAdapter* Source);

  void AddSrcUnit(const String& Identifier, const String& Source, const String& UsesList);
  virtual void AddSrcUnitEx(const String& Identifier, const String& Source, const String& UsesList,
                            void* Data);
  void AddExtUnit(const String& Identifier);
  virtual void AddExtUnitEx(const String& Identifier, void* Data);
  void AddClass(const String& UnitName, TClass ClassType, const String& Identifier);
  virtual void AddClassEx(const String& UnitName, TClass ClassType, const String& Identifier,
                          void* Data);
  void AddGet(TClass ClassType, const String& Identifier, TKxInterpreterGetProc GetFunc,
              Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddGetEx(TClass ClassType, const String& Identifier, TKxInterpreterGetProc GetFunc,
                        Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                        Word ResTyp, void* Data);
  void AddSet(TClass ClassType, const String& Identifier, TKxInterpreterSetProc SetFunc,
              Integer ParamCount, std::initializer_list<Word> ParamTypes);
  virtual void AddSetEx(TClass ClassType, const String& Identifier, TKxInterpreterSetProc SetFunc,
                        Integer ParamCount, const Word* ParamTypes, Integer TypeCount, void* Data);
  void AddIGet(TClass ClassType, const String& Identifier, TKxInterpreterGetProc GetFunc,
               Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddIGetEx(TClass ClassType, const String& Identifier, TKxInterpreterGetProc GetFunc,
                         Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                         Word ResTyp, void* Data);
  void AddISet(TClass ClassType, const String& Identifier, TKxInterpreterSetProc SetFunc,
               Integer ParamCount, std::initializer_list<Word> ParamTypes);
  virtual void AddISetEx(TClass ClassType, const String& Identifier, TKxInterpreterSetProc SetFunc,
                         Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                         void* Data);
  void AddIDGet(TClass ClassType, TKxInterpreterGetProc GetFunc, Integer ParamCount,
                std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddIDGetEx(TClass ClassType, TKxInterpreterGetProc GetFunc, Integer ParamCount,
                          const Word* ParamTypes, Integer TypeCount, Word ResTyp, void* Data);
  void AddIDSet(TClass ClassType, TKxInterpreterSetProc SetFunc, Integer ParamCount,
                std::initializer_list<Word> ParamTypes);
  virtual void AddIDSetEx(TClass ClassType, TKxInterpreterSetProc SetFunc, Integer ParamCount,
                          const Word* ParamTypes, Integer TypeCount, void* Data);
  void AddIntfGet(const TGUID& IID, const String& Identifier, TKxInterpreterGetProc GetFunc,
                  Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp);
  void AddIntfGetEx(const TGUID& IID, const String& Identifier, TKxInterpreterGetProc GetFunc,
                    Integer ParamCount, const Word* ParamTypes, Integer TypeCount, Word ResTyp,
                    void* Data);
  void AddFunction(const String& UnitName, const String& Identifier, TKxInterpreterGetProc GetFunc,
                   Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddFunctionEx(const String& UnitName, const String& Identifier,
                             TKxInterpreterGetProc GetFunc, Integer ParamCount,
                             const Word* ParamTypes, Integer TypeCount, Word ResTyp, void* Data);
  void AddDGet(TClass ClassType, const String& Identifier, TKxDirectProc GetFunc,
               Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp,
               TCallConvention CallConvention);
  virtual void AddDGetEx(TClass ClassType, const String& Identifier, TKxDirectProc GetFunc,
                         Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                         Word ResTyp, TCallConvention CallConvention, void* Data);
  void AddRec(const String& UnitName, const String& Identifier, Integer RecordSize,
              std::initializer_list<TKxInterpreterRecField> Fields, TKxRecCreateProc CreateFunc,
              TKxRecFreeProc DestroyFunc, TKxRecCopyProc CopyFunc);
  virtual void AddRecEx(const String& UnitName, const String& Identifier, Integer RecordSize,
                        const TKxInterpreterRecField* Fields, Integer FieldCount,
                        TKxRecCreateProc CreateFunc, TKxRecFreeProc DestroyFunc,
                        TKxRecCopyProc CopyFunc, void* Data);
  void AddRecGet(const String& UnitName, const String& RecordType, const String& Identifier,
                 TKxInterpreterGetProc GetFunc, Integer ParamCount,
                 std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddRecGetEx(const String& UnitName, const String& RecordType,
                           const String& Identifier, TKxInterpreterGetProc GetFunc,
                           Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                           Word ResTyp, void* Data);
  void AddRecSet(const String& UnitName, const String& RecordType, const String& Identifier,
                 TKxInterpreterSetProc SetFunc, Integer ParamCount,
                 std::initializer_list<Word> ParamTypes);
  virtual void AddRecSetEx(const String& UnitName, const String& RecordType,
                           const String& Identifier, TKxInterpreterSetProc SetFunc,
                           Integer ParamCount, const Word* ParamTypes, Integer TypeCount,
                           void* Data);
  void AddConst(const String& UnitName, const String& Identifier, const Variant& Value);
  virtual void AddConstEx(const String& UnitName, const String& Identifier, const Variant& Value,
                          void* Data);
  void AddExtFun(const String& UnitName, const String& Identifier, void* DllInstance,
                 const String& DllName, const String& FunctionName, Integer FunctionIndex,
                 Integer ParamCount, std::initializer_list<Word> ParamTypes, Word ResTyp);
  virtual void AddExtFunEx(const String& UnitName, const String& Identifier, void* DllInstance,
                           const String& DllName, const String& FunctionName,
                           Integer FunctionIndex, Integer ParamCount, const Word* ParamTypes,
                           Integer TypeCount, Word ResTyp, void* Data);
  void AddSrcFun(const String& UnitName, const String& Identifier, const String& ClassIdentifier,
                 Integer BodyStart, Integer BodyEnd, Integer ParamCount, const Word* ParamTypes,
                 const String* ParamTypeNames, const String* ParamNames, Word ResTyp,
                 const String& ResTypName, const IKxInterpreterDataTypePtr& ResDataType,
                 void* Data);
  virtual void AddSrcFunEx(const String& UnitName, const String& Identifier,
                           const String& ClassIdentifier, Integer BodyStart, Integer BodyEnd,
                           Integer ParamCount, const Word* ParamTypes,
                           const String* ParamTypeNames, const String* ParamNames, Word ResTyp,
                           const String& ResTypName, const IKxInterpreterDataTypePtr& ResDataType,
                           void* Data);
  void AddHandler(const String& UnitName, const String& Identifier,
                  TKxInterpreterEventClass EventClass, TKxInterpreterEventCode Code);
  virtual void AddHandlerEx(const String& UnitName, const String& Identifier,
                            TKxInterpreterEventClass EventClass, TKxInterpreterEventCode Code,
                            void* Data);
  void AddEvent(const String& UnitName, TClass ClassType, const String& Identifier);
  virtual void AddEventEx(const String& UnitName, TClass ClassType, const String& Identifier,
                          void* Data);
  virtual void AddSrcVar(const String& UnitName, const String& Identifier, const String& Typ,
                         Word VTyp, const Variant& Value, const IKxInterpreterDataTypePtr& DataType);
  virtual void AddOnGet(const TKxInterpreterGetHandler& Handler);
  virtual void AddOnSet(const TKxInterpreterSetHandler& Handler);

  TKxInterpreterRecord* GetRec(const String& Identifier) const;
  // Appends a record type declared in script source (the adapter takes it).
  void AddRecord(TKxInterpreterRecord* Rec);
  // Errors 181 and 182; copies the registered types into Args.
  void CheckArgs(TKxInterpreterArgs& Args, Integer ParamCount, const TKxParamTypes& ParamTypes);

  bool DispatchCall(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args, bool Get);
  // Whether GetValue would answer nothing, and call nothing, for a plain name
  // (no instance, not indexed) with Count arguments. Key is KxFoldName of the
  // name; nil, Null, the automation creators and type names are the
  // caller's to rule out.
  bool PlainNameFree(const String& Identifier, const String& Key, Integer Count);
  // The host routine GetValue would call for that plain name, when one of
  // this adapter's routines answers it; null otherwise.
  TKxInterpreterMethod* PlainFunction(const String& Key);
  // The external function GetValue would call for that plain name, when
  // none of this adapter's classes, constants or routines answers it first;
  // null otherwise (also while external functions are disabled).
  TKxInterpreterExtFunction* PlainExtFunction(const String& Identifier, const String& Key);
  // The unit variable GetValue would read for a plain name without arguments
  // in code of unit CurUnit, when none of this adapter's classes, constants or
  // routines answers the name first; null otherwise.
  TKxInterpreterVar* PlainUnitVar(const String& Identifier, const String& Key,
                                  const String& CurUnit);
  // The class GetValue would give for that plain name without arguments,
  // when this adapter has a class of that name (its classes come first);
  // null otherwise.
  TClass PlainClass(const String& Key);
  bool GetValueRTTI(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args);
  // The value of published property P of O as GetValueRTTI gives it; false,
  // with nothing read, for a kind it does not read.
  static bool ReadPublished(TObject* O, PPropInfo P, Variant& Value);
  // What GetValue answers first for the member Identifier of an object of
  // class C, found without calling anything (see KxInterpreter.members.cpp).
  struct TMemberAnswer {
    enum TKind : uint8_t { maNothing, maPublished, maGetter, maOther } Kind = maNothing;
    PPropInfo Prop = nullptr;
    TKxInterpreterMethod* Getter = nullptr;
  };
  TMemberAnswer MemberAnswer(TClass C, const String& Identifier);
  // The same for the member Identifier of the class value C itself (a
  // constructor): getter entries of exactly that class, else maOther when
  // anything else could answer.
  TMemberAnswer ClassMemberAnswer(TClass C, const String& Identifier);
  // Whether SetValue may write Identifier as a member of an object of class
  // C (a published property, a setter entry of any class) before this
  // adapter's unit-level variables.
  bool MemberWritable(TClass C, const String& Identifier);
  // The setter entry SetValue calls for the member Identifier of an object
  // of class C (no index), found without calling anything: null when a
  // published property or nothing of this adapter answers. Others: whether
  // this adapter's name handlers would be asked after its entries.
  TKxInterpreterMethod* SetterAnswer(TClass C, const String& Identifier, bool& Others);
  bool SetValueRTTI(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args);

  bool GetDisableExternalFunctions() const { return FDisableExternalFunctions; }
  void SetDisableExternalFunctions(bool Value) {
    KxInterpreterLookupChanged();
    FDisableExternalFunctions = Value;
  }
  TKxInterpreterVarList* SrcVars() { return FSrcVars; }
  TKxInterpreterIdentifierList* SrcClasses() { return FSrcClasses; }
  TKxInterpreterIdentifierList* SrcUnits() { return FSrcUnits; }
  TKxInterpreterIdentifierList* Records() { return FRecords; }

  // How many entries of each kind the adapter holds, for a host that checks
  // what a set of units registered. Event types are the AddHandler entries.
  struct TEntryCounts {
    Integer Classes, Getters, Setters, IndexedGetters, IndexedSetters, DefaultGetters,
        DefaultSetters, Functions, Consts, EventTypes, Records, RecordGetters, RecordSetters,
        ExtUnits, ExtFunctions;
    bool operator==(const TEntryCounts&) const = default;
  };
  TEntryCounts EntryCounts() const {
    return {FClasses->Count(),        FGetters->Count(),        FSetters->Count(),
            FIndexedGetters->Count(), FIndexedSetters->Count(), FDefaultGetters->Count(),
            FDefaultSetters->Count(), FFunctions->Count(),      FConsts->Count(),
            FEventHandlers->Count(),  FRecords->Count(),        FRecGetters->Count(),
            FRecSetters->Count(),     FExtUnits->Count(),       FExtFunctions->Count()};
  }

 protected:
  TKxInterpreterExpression* FOwner;
  TKxInterpreterIdentifierList* FSrcUnits;
  TKxInterpreterIdentifierList* FExtUnits;
  TKxInterpreterMethodList* FGetters;
  TKxInterpreterMethodList* FSetters;
  TKxInterpreterMethodList* FIndexedGetters;
  TKxInterpreterMethodList* FIndexedSetters;
  TKxInterpreterIdentifierList* FDefaultGetters;
  TKxInterpreterIdentifierList* FDefaultSetters;
  TKxInterpreterIdentifierList* FIntfGetters;
  TKxInterpreterIdentifierList* FDirectGetters;
  TKxInterpreterIdentifierList* FClasses;
  TKxInterpreterIdentifierList* FConsts;
  TKxInterpreterIdentifierList* FFunctions;
  TKxInterpreterIdentifierList* FRecords;
  TKxInterpreterIdentifierList* FRecGetters;
  TKxInterpreterIdentifierList* FRecSetters;
  std::vector<TKxInterpreterGetHandler> FOnGetHandlers;
  std::vector<TKxInterpreterSetHandler> FOnSetHandlers;
  TKxInterpreterIdentifierList* FSrcFunctions;
  TKxInterpreterIdentifierList* FExtFunctions;
  TKxInterpreterIdentifierList* FEventHandlers;
  TKxInterpreterIdentifierList* FEvents;
  TKxInterpreterVarList* FSrcVars;
  TKxInterpreterIdentifierList* FSrcClasses;
  bool FDisableExternalFunctions = false;
  // Set once the lists are sorted; registering clears it. Programs on several
  // threads may look names up at once: only one of them sorts (SortOnce).
  std::atomic<bool> FSorted{false};

 public:
  // Stands while a run of script code uses the adapter (the routine
  // descriptions, unit-level variables and record types the run reads live
  // here). Host code the run calls may replace the program's adapter and
  // free this one meanwhile: what it holds then goes to the outermost hold,
  // which lets it go when that run ends, not while the run still reads it.
  class TRunHold {
   public:
    explicit TRunHold(TKxInterpreterAdapter* A);
    ~TRunHold();
    TRunHold(const TRunHold&) = delete;
    TRunHold& operator=(const TRunHold&) = delete;

   private:
    friend class TKxInterpreterAdapter;
    TKxInterpreterAdapter* FAdapter;  // null once the adapter is freed
    TRunHold* FOuter;
    TKxInterpreterAdapter* FHeir = nullptr;  // what the freed adapter held
  };

 private:
  TRunHold* FRunHold = nullptr;  // the innermost run standing on the adapter
  // Trades everything this adapter holds with Other's.
  void SwapContents(TKxInterpreterAdapter& Other);
  bool MemberRead(TKxInterpreterExpression* Expression, const String& Identifier, Variant& Value,
                  TKxInterpreterArgs& Args);
  bool IndexedRead(TKxInterpreterExpression* Expression, const String& Identifier,
                   Variant& Value, TKxInterpreterArgs& Args);
  bool DirectCall(TKxInterpreterExpression* Expression, const String& Identifier, Variant& Value,
                  TKxInterpreterArgs& Args);
  bool IntfRead(TKxInterpreterExpression* Expression, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args);
  bool RecordRead(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args);
  bool RecordWrite(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args);
  bool PlainNameRead(TKxInterpreterExpression* Expression, const String& Identifier,
                     Variant& Value, TKxInterpreterArgs& Args);
  void EnsureSorted() {
    if (!FSorted.load(std::memory_order_acquire)) SortOnce();
  }
  void SortOnce();
};

// The adapter of the whole process, created on first use.
TKxInterpreterAdapter* GlobalKxInterpreterAdapter();

// ---------------------------------------------------------------------------
// Events: script functions serving host events
// ---------------------------------------------------------------------------
class TKxInterpreterEvent : public TObject {
  VCL_DECLARE_CLASS(TKxInterpreterEvent, TObject)
 public:
  TKxInterpreterEvent(TKxInterpreterExpression* AOwner, TObject* AInstance,
                      const String& AUnitName, const String& AFunctionName,
                      const String& APropName);
  ~TKxInterpreterEvent() override;

  TKxInterpreterArgs& GetArgs();
  // Runs the bound script function with Params as its arguments.
  Variant CallFunction(TKxInterpreterArgs* Args, std::initializer_list<Variant> Params);

  TKxInterpreterExpression* FOwner;
  TObject* FInstance;
  String FUnitName;
  String FFunctionName;
  String FPropName;
  TKxInterpreterArgs* FArgs = nullptr;
};

// The event class of an event adapter T.
template <class T>
TKxInterpreterEvent* KxEventClass(TKxInterpreterExpression* AOwner, TObject* AInstance,
                                  const String& AUnitName, const String& AFunctionName,
                                  const String& APropName) {
  return new T(AOwner, AInstance, AUnitName, AFunctionName, APropName);
}

// ===========================================================================
// Expression evaluator
// ===========================================================================
using TStackPtr = Integer;  // -1..199

class TKxInterpreterExpression : public TComponent {
  VCL_DECLARE_CLASS(TKxInterpreterExpression, TComponent)
 public:
  explicit TKxInterpreterExpression(TComponent* AOwner);
  ~TKxInterpreterExpression() override;

  virtual Variant CallFunction(const String& FunctionName, TKxInterpreterArgs* Args,
                               std::initializer_list<Variant> Params);
  virtual Variant CallFunctionEx(TObject* Instance, const String& UnitName,
                                 const String& FunctionName, TKxInterpreterArgs* Args,
                                 std::initializer_list<Variant> Params);
  virtual bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args);
  virtual bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args);
  virtual bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args);
  virtual bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args);

  virtual void Init();
  virtual void Run();

  const String& GetSource() const { return FParser.GetSource(); }
  void SetSource(const String& Value);
  TKxInterpreterAdapter* GetAdapter() const { return FAdapter; }
  // Replaces the private adapter; the caller keeps the previous one.
  void SetAdapter(TKxInterpreterAdapter* Adapter);
  TKxInterpreterAdapter* GetSharedAdapter() const { return FSharedAdapter; }
  Integer GetCurPos() const;
  void SetCurPos(Integer Value);
  // The result of the last run, call or assignment.
  const Variant& Value() const { return FValue; }
  EKxInterpreterError* LastError() const {
    if (FLastErrorScan || FLastErrorOwed) FinishLastError();
    return FLastError;
  }
  bool GetDisableExternalFunctions() const { return FDisableExternalFunctions; }
  void SetDisableExternalFunctions(bool Value);

  const TKxInterpreterGetValue& GetOnGetValue() const { return FOnGetValue; }
  void SetOnGetValue(const TKxInterpreterGetValue& Value) { FOnGetValue = Value; }
  const TKxInterpreterSetValue& GetOnSetValue() const { return FOnSetValue; }
  void SetOnSetValue(const TKxInterpreterSetValue& Value) { FOnSetValue = Value; }

  // Token stream
  void NextToken();
  void Back();
  void SafeBack();
  void Parse();
  String GetTokenStr() const;
  Integer PosBeg() const;
  Integer PosEnd() const;
  [[noreturn]] void ErrorExpected(const String& Expected);
  [[noreturn]] void ErrorNotImplemented(const String& Message);

  // Evaluation
  void Expression1(Variant& Result);
  void Expression2(Word ExpType, Variant& Result);
  void SetExpression1(Variant& Result);
  void ReadArgs();
  // Owner, when given, is the object value Obj came from: arguments that
  // freed it end the read with error 112.
  void InternalGetValue(void* Obj, Word ObjTyp, Variant& Result, const TVarData* Owner = nullptr);

  // Adds the unit and line to E (or, for a host exception, to the last error).
  void UpdateExceptionPos(const Exception& E, const String& UnitName);

  TTokenKind TTyp() const { return FTTyp; }
  // The value of the current token (an identifier's is its text).
  Variant Token() const;
  // Told by the adapters when a script frees an object.
  void NoteFreed(TObject* O);

 protected:
  virtual TKxInterpreterAdapter* CreateAdapter();
  virtual void SourceChanged() {}
  // Loads another text as the source without marking the program changed.
  void SwitchSource(const String& Source);
  void ParseToken();
  void ScanToken(Integer Pos);
  // The kind of the token after the current one, leaving the stream as it is.
  TTokenKind PeekToken();
  // As PeekToken when the scan cache already knows that token; false when
  // it would have to be read.
  bool PeekKnownToken(TTokenKind& Kind) const;
  void WriteToken();
  void ReadToken();
  void PushValue(const Variant& Value);
  void PopValue(Variant& Value);
  void Evaluate(TTokenKind OpTyp, Variant& Result);
  TKxInterpreterArgs* AcquireArgs();
  void ReleaseArgs(TKxInterpreterArgs* Args);
  void ApplyPosition(EKxInterpreterError& E, const String& UnitName);
  // The script variable of that name, or null.
  virtual TKxInterpreterVar* FindScriptVar(const String& Identifier);
  // Whether a lone name read here means a script constant, which names no
  // variable a var parameter could write to.
  // (Looked up without FindScriptVar, which a descendant may watch.)
  virtual bool NamesConstant(const String& Identifier);
  static bool ReadNeedsCompletion(const Variant& Result, const TKxInterpreterArgs& Args);
  void CompleteRead(Integer IdentPos, Variant& Result, TKxInterpreterArgs& Args);
  // An argument that begins with an element or a field, read so that a var
  // parameter can write back to it (see ReadArgs).
  void ReadPlaceArgument(TKxInterpreterArgs& Caller, Integer Index, TTokenKind Closing, Variant& V);
  // The place the designator read next marks, as ReadPlaceArgument has it
  // marked; null for none.
  void SetArgPlace(TKxInterpreterArgs::TVarPlace* P) { FArgPlace = P; }
  void MarkPlace(TKxInterpreterArgs::TVarPlace& P, const String& Identifier, const Variant& Value,
                 const TKxInterpreterArgs& Args);
  void WriteToPlace(const TKxInterpreterArgs::TVarPlace& P, const Variant& Value, Integer IdentPos);
  // Where the compiled form of the body whose 'begin' starts at Pos is kept
  // for the current source; null in token-cache mode.
  std::shared_ptr<void>* CompiledBodySlot(Integer Pos);
  // Names the current source's scan cache for as long as it lives (no
  // later cache, of any interpreter, gets the same number); 0 when there is
  // none to keep compiled bodies in. A slot found under one number stays
  // where it is while the number stands.
  uint64_t CompiledBodyScope() const { return FScan && !FParsed ? FScan->Serial : 0; }
  // The variable a plain name reads when the interpreter's own lookup order
  // puts it before everything else (a local of the running frame); null
  // when the name must go the whole way through GetValue.
  virtual TKxInterpreterVar* FastLocal(const String& Identifier) { return nullptr; }

  TKxInterpreterParser FParser;
  Variant FValue;
  std::array<Variant, KxStackSize> FValueStack;
  TStackPtr FValueTop = -1;
  Variant FToken;
  bool FBacked = false;
  TTokenKind FTTyp = ttEmpty;
  String FTokenStr;
  Integer FTokenStart = 0;
  TTokenKind FPrevTTyp = ttEmpty;
  bool FAllowAssignment = true;
  TKxInterpreterArgs* FArgs;
  TKxInterpreterArgs* FCurrArgs;
  std::vector<unsigned char> FTokenCache;
  size_t FCachePos = 0;
  bool FParsed = false;
  TKxInterpreterAdapter* FAdapter;
  TKxInterpreterAdapter* FSharedAdapter;
  bool FCompiled = false;
  TKxInterpreterGetValue FOnGetValue;
  TKxInterpreterSetValue FOnSetValue;
  EKxInterpreterError* FLastError;
  // The last error as a script handler found it, put aside while the
  // handler runs (see TakeLastError): its fields, without an exception
  // object of their own.
  struct TLastErrorCopy {
    bool Kept = false;  // false while the record was empty
    bool PosAdded = false;
    Integer Code = -1, Pos = -1, Line = -1;
    String Message, Name, Name2, UnitName, ErrMessage;
    std::shared_ptr<void> Scan;
    // Whether the record still owed the handled exception's message (see
    // FLastErrorOwed): OwedMessage is then its text as the handler found
    // it, which a re-raise gives back whatever the script or host code
    // sets as the message meanwhile.
    bool Owed = false;
    String OwedMessage;
  };
  // Empties the last error for what a handler of E lets out; the copy is
  // what GiveBackLastError restores for a re-raise.
  void TakeLastError(const Exception& E, TLastErrorCopy& Copy);
  void GiveBackLastError(const TLastErrorCopy& Copy);
  // Adds the line to a host exception's record kept without it.
  void FinishLastError() const;
  // A plain exception raised without a throw and still held (see TRaise),
  // noted as the last error with its message not copied yet: a handler
  // takes most of them at once and nobody reads the record. Null while the
  // record holds everything. The holder pays (PayLastError) before the
  // object goes unless a handler took it.
  mutable const Exception* FLastErrorOwed = nullptr;
  // Notes E, raised and held, as UpdateExceptionPos notes it, owing the
  // message when it can.
  void NoteHeldException(const Exception& E, const String& UnitName);
  // E goes: the record owing its message gets it now.
  void PayLastError(const Exception* E) const noexcept;
  bool FDisableExternalFunctions = false;
  TObject* FFreedObject = nullptr;
  // Exceptions a script raised while a name could still refer to them: a
  // copy travels as the exception, the object lives on until the script
  // frees it or the program goes.
  std::vector<std::unique_ptr<Exception>> FRaisedKept;

  // Bounds how deeply statements and expressions may nest, so that no source
  // can exhaust the native stack.
  struct TNesting {
    TKxInterpreterExpression& Owner;
    explicit TNesting(TKxInterpreterExpression& O) : Owner(O) {
      // Past a few levels the thread's stack is looked at as well: a
      // thread with a small stack runs out of it before the limit.
      if (++Owner.FNesting > KxMaxNesting || (Owner.FNesting > 32 && Owner.StackShort())) {
        --Owner.FNesting;
        Owner.NestingTooDeep();
      }
    }
    ~TNesting() { --Owner.FNesting; }
  };
  [[noreturn]] void NestingTooDeep();
  // Whether the running thread's stack has too little room left for one
  // more level of reading.
  static bool StackShort();
  Integer FNesting = 0;

 private:
  // Tokens already read from a source, by the scan position they start from:
  // loops and calls read the same text again and again.
  struct TScanEntry {
    Integer Next;
    Integer Start;
    TTokenKind Kind;
    bool HasValue;
    String Text;
    Variant Value;
  };
  // An expression as the tokens it was read from, kept once it has been
  // evaluated: later evaluations walk this array instead of the source. See
  // KxInterpreter.fast.cpp.
  struct TFastToken {
    TTokenKind Kind = ttEmpty;
    Integer Start = 0;
    // Identifiers: the index of the token after the designator, and whether
    // the name stands alone (no arguments, index or member).
    Integer After = 0;
    bool Plain = false;
    // A name with one index and nothing after it (a[i]): the index's first
    // token is the next but one, the ']' is at After - 1.
    bool Indexed = false;
    bool Operand = false;
    TPriorLevel Priority = 0;
    String Name;
    Variant Value;
  };
  struct TFastExpr {
    std::vector<TFastToken> Toks;  // the last one is the token that ended it
    Integer LastLiteral = -1;
  };
  struct TScanCache {
    String Source;
    uint64_t Serial = 0;
    std::vector<int32_t> Index;
    std::vector<TScanEntry> Entries;
    // By the start of the expression's first token: 0 not yet seen, -1 not
    // kept, else the index + 1 in Exprs.
    std::vector<int32_t> ExprIndex;
    std::vector<std::unique_ptr<TFastExpr>> Exprs;
    // Routine bodies compiled from this text, by the start of their 'begin'.
    std::unordered_map<Integer, std::shared_ptr<void>> Bodies;
  };
  struct TFastRun;
  void SelectScanCache();
  bool FastExpression(Variant& Result);
  void KeepExpression(TScanCache* Cache, Integer Start, Integer Next,
                      TTokenKind Kind, const String& Text, const Variant& Value);
  void FastEvaluate(TFastRun& R, TTokenKind OpTyp, Variant& Result);
  void FastName(TFastRun& R, Variant& Result);
  bool FastElement(TFastRun& R, Variant& Result);
  void FastRead(TFastRun& R, const TFastToken& Tk, Variant& Result);
  static void ClearCallTarget(TKxInterpreterArgs& Args);
  void FastNext(TFastRun& R);
  void FastSync(TFastRun& R);

  std::vector<TKxInterpreterArgs*> FArgsPool;
  std::vector<std::shared_ptr<TScanCache>> FScanCaches;
  TScanCache* FScan = nullptr;
  // The source text a host exception's record was made in, while its line
  // and message are still to be added (when LastError is read).
  mutable std::shared_ptr<void> FLastErrorScan;
  // Kept evaluations running: their caches stay while it is not zero.
  Integer FFastDepth = 0;
  // Set while an argument that may be an element or a field is read: the
  // designator it begins with marks its place here.
  TKxInterpreterArgs::TVarPlace* FArgPlace = nullptr;
};

// ===========================================================================
// Statement interpreter
// ===========================================================================
struct TParserState {
  Integer CurPos = 0;
  Variant Token;
  TTokenKind TTyp = ttEmpty;
  TTokenKind PrevTTyp = ttEmpty;
  bool Backed = false;
  bool AllowAssignment = true;
  Integer TokenStart = 0;
  String TokenStr;
};

class TKxInterpreterFunction : public TKxInterpreterExpression {
  VCL_DECLARE_CLASS(TKxInterpreterFunction, TKxInterpreterExpression)
 public:
  explicit TKxInterpreterFunction(TComponent* AOwner);
  ~TKxInterpreterFunction() override;

  void Init() override;
  void Run() override;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override;
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override;
  virtual void DoOnStatement() {}

  void PushState();
  void PopState();
  void RemoveState();
  void InFunction(TKxInterpreterFunctionDesc* FunDesc);
  TKxInterpreterVarList* GetLocalVars() const;
  Integer GetFunStackCount() const { return Integer(FFunStack.size()); }
  // Whether a routine or a unit's code of this interpreter runs now.
  bool Running() const { return !FFunStack.empty() || FStateTop >= 0 || FTopRuns > 0; }
  TKxInterpreterVarList* GetDebugPointerToGlobalVars() const { return FAdapter->SrcVars(); }
  TMethod NewEvent(const String& UnitName, const String& FunctionName, const String& EventType,
                   TObject* Instance, const String& PropName);
  TKxInterpreterEvent* FindEvent(const String& UnitName, TObject* Instance, const String& PropName);

  const String& CurUnitName() const { return FCurUnitName; }
  TObject* CurInstance() const { return FCurInstance; }

  // One call frame: the caller's frame and the locals, parameters and Result.
  struct TFrame {
    TFrame* Prev = nullptr;
    TKxInterpreterVarList Vars;
    // While kept for reuse by calls from compiled code: the next kept
    // frame; the routine whose parameters and Result the variables hold
    // when nobody else has seen them; the unit serial they were named under.
    TFrame* NextPooled = nullptr;
    const void* BoundTo = nullptr;
    uint64_t BoundUnit = 0;
    // The compiled body (its serial) the variables were bound for.
    uint64_t BoundBody = 0;
    // Such a call's slots (its variables in declaration order, then the
    // unit-level variables its body names), kept with the frame: while the
    // frame stays bound, the variables' slots stand as the last call left them.
    std::vector<TKxInterpreterVar*> Slots;
  };
  const std::vector<TFrame*>& GetDebugPointerToFunStack() const { return FFunStack; }

 protected:
  // The variable a var parameter of type T stands for (see TKxInterpreterVar::Ref).
  TKxInterpreterVar* VarArgument(const TKxInterpreterArgs& Args, Integer I, Word T, TFrame* Prev,
                                 const String& Unit);
  // The unit a call was read in, set by ExecFunction for the InFunction
  // it makes next (null: the current unit).
  const String* FCallerUnit = nullptr;

  // A var parameter given an element of an interpreter array or a field of
  // a record, while its routine runs: the parameter and the place are made
  // one again as every statement starts, before a loop's condition and as
  // a routine ends (see SyncHeldPlaces), so that a write through either is
  // seen by the other, as for a lone variable.
  struct THeldPlace {
    TKxInterpreterVar* Param = nullptr;
    TKxInterpreterArgs::TVarPlace Place;
    // The value both held when they were last made one.
    Variant Seen;
    // The place could no longer be read or written: the value goes back
    // after the call, which then raises as it would.
    bool Lost = false;
  };
  std::vector<THeldPlace> FHeld;
  bool FHeldSyncing = false;
  // Holds the place P for the var parameter Param of type T, when P and T
  // are of the kinds SyncHeldPlaces keeps one with a parameter.
  void HoldPlace(TKxInterpreterVar* Param, Word T, const TKxInterpreterArgs::TVarPlace& P);
  // Each held parameter written since it was last made one with its place
  // goes there; then each place written by another name since goes to its
  // parameters. Raises nothing: a place that fails is lost (see THeldPlace).
  void SyncHeldPlaces() noexcept;
  bool ReadHeldPlace(const TKxInterpreterArgs::TVarPlace& P, Variant& Out);

  void InterpretStatement();
  // A statement once the nesting guard and the statement hook are done.
  void DispatchStatement();
  void InterpretBegin();
  void InterpretIf();
  void InterpretWhile();
  void InterpretRepeat();
  void InterpretFor();
  // Raises the range error of storing First or Last into the script
  // variable VarName names, when its type cannot hold one of them.
  void CheckForBounds(const String& VarName, const Variant& First, const Variant& Last);
  void InterpretCase();
  // The arms of a case statement from the stream on, for the selector's
  // value; Matched when an arm before them ran already.
  // CharSel: the selector is a Char, its labels Chars too.
  void CaseArms(Int64 Selector, bool Matched, bool CharSel = false);
  void InterpretTry();
  void InterpretRaise();
  // The object a raise statement at the stream raises, handed over to the
  // caller; a handled exception named again is raised again from here.
  std::unique_ptr<Exception> RaiseObject();
  // The rest of a raise once its object's value V (read at ObjPos) is
  // there: the checks, a handled exception raised again, the exception
  // handed over or a copy of it.
  std::unique_ptr<Exception> RaiseValue(Variant& V, Integer ObjPos);
  void InterpretIdentifier();
  void InternalSetValue(const String& Identifier);
  // FValue into the designator read into Target, as an assignment ends.
  void StoreAssigned(const String& Identifier, TKxInterpreterArgs* Target);
  void InterpretVar(const TKxInterpreterAddVarFunc& AddVarFunc);
  void InterpretConst(const TKxInterpreterAddVarFunc& AddVarFunc);
  IKxInterpreterDataTypePtr ParseDataType();
  // The array types the units declared by name (type TRow = array of
  // Integer), newest last; read again each run.
  std::vector<std::pair<String, IKxInterpreterDataTypePtr>> FArrayTypes;

  void SkipStatement();
  void SkipToEnd();
  void SkipToUntil();
  void SkipIdentifier();
  void FindToken(TTokenKind TTyp);

  // Moves the scan to Pos as if the token of kind TTyp had just been read.
  void JumpTo(Integer Pos, TTokenKind TTyp);
  // The instance a script function runs for when a script binds it to an
  // event property of Target.
  virtual TObject* EventInstance(TObject* Target) { return Target; }
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override;
  bool NamesConstant(const String& Identifier) override;
  TKxInterpreterVar* FastLocal(const String& Identifier) override;
  bool AnyFlag() const { return FBreak || FContinue || FExit; }
  static bool StatementStarts(TTokenKind T);
  bool TryBindEvent(const String& Identifier);
  void SkipTryTo(Integer TryPos);
  // After the try part of a try statement, skipped again up to 'finally' or
  // 'except' when it did not end there: the rest as a statement ending
  // normally or by a flag, and as one whose try part raised Failure.
  void FinishTry();
  void HandleTryFailure(const std::exception_ptr& Failure);
  // Runs statements up to the matching end and reads past it.
  void RunStatementList();
  void RunHandler(const Exception& E, const std::exception_ptr& Current, bool AsList);
  // The handler Body with E as the exception handled (raise; raises it again).
  void RunHandler(const Exception& E, const std::exception_ptr& Current,
                  const std::function<void()>& Body);
  void SkipLabels();

  struct TTokenMark {
    Integer Pos;
    TTokenKind TTyp, PrevTTyp;
    Integer TokenStart;
    String TokenStr;
    Variant Token;
  };
  TTokenMark Mark() const;
  void Restore(const TTokenMark& M);

  // Runs the body at the current 'begin' in its compiled form; false, with
  // nothing done, when it has none (see KxInterpreter.frames.cpp).
  bool RunCompiledBody(TKxInterpreterFunctionDesc* FunDesc, TFrame* Frame, Integer ParamCount);
  // Runs the main block of a program, the stream on its 'begin', as a body
  // compiled with no locals whose names are the unit's; read by tokens
  // where compiled code does not take it. The stream is left after its
  // 'end', the flags as its last statement left them.
  void RunMainBlock();
  // The frame a main block runs in while compiled: holding no variable of
  // its own, it is no call's frame the host is shown.
  TFrame* FMainFrame = nullptr;
  // Works a script that is one expression out into FValue, the stream on
  // its first token: by a tree made once for the source where one reads
  // the whole text as the evaluator reads it, else by the evaluator.
  void RunExpressionScript();
  // Whether DoOnStatement would tell anybody.
  virtual bool StatementHooked() const { return false; }
  // Whether compiled code must stop at every statement: somebody listens,
  // or a var parameter holds an element or a field (see FHeld).
  bool StatementsWatched() const { return !FHeld.empty() || StatementHooked(); }
  bool LocalsFirst();
  // Descendants whose GetValue answers some plain names itself, ahead of
  // the running routine's locals or of the unit-level names, have their
  // bodies compiled only when they tell which names: NamesAhead true, and
  // NameAhead for each name. Compiled code then reads those names the
  // evaluator's way; a descendant that says nothing reads tokens.
  virtual bool NamesAhead() { return false; }
  // Whether a plain read of Identifier finds something of this
  // interpreter's now before a local of that name (Local), or before a
  // unit-level variable or routine of that name (not Local).
  virtual bool NameAhead(const String& Identifier, bool Local) { return false; }
  // For a name answered ahead of the unit-level names: the variable that
  // reading and assigning the plain name both reach now, or null when
  // they are asked by name.
  virtual TKxInterpreterVar* AheadVar(const String& Identifier) { return nullptr; }
  // Moves on whenever NameAhead's answers may have changed, apart from the
  // lookup epoch and the running instance, which compiled code watches too.
  virtual uint64_t NamesAheadVersion() { return 0; }
  // The object a plain name that is no local of the running routine means
  // now when this interpreter answers it ahead of the locals with an object
  // (and looking it up runs nothing), else null: compiled code then reads
  // that object's members as it reads those of an object a local holds.
  virtual TObject* ObjectAhead(const String& Identifier) { return nullptr; }
  // Whether bodies are compiled with names answered ahead (cached).
  // A class that also overrides a lookup the ahead-compiled code answers
  // itself (elements, script variables, the statement hook) is asked as the
  // token reader asks it instead.
  bool AheadMode() {
    if (FAheadMode < 0) FAheadMode = !LocalsFirst() && NamesAhead() && KxAnswersOnlyNamesAhead(*this);
    return FAheadMode > 0;
  }
  struct TCompiled;

  Integer FTargetPos = 0;

  String FCurUnitName;
  // Changes whenever FCurUnitName takes another text; numbers are never
  // reused, across interpreters too, so equal numbers mean equal names.
  uint64_t FCurUnitSerial = 0;
  void SetCurUnitName(const String& Name);
  TObject* FCurInstance = nullptr;
  bool FBreak = false;
  bool FContinue = false;
  bool FExit = false;
  std::vector<TFrame*> FFunStack;
  TFrame* FFrame = nullptr;
  // Frames of finished calls from compiled code, kept with their variables
  // for the next such call, newest first (see TFrame's pool fields).
  TFrame* FFramePool = nullptr;
  Integer FFramePoolCount = 0;
  // The argument block of the innermost such call, taken only once code
  // reading the stream runs in it (its current block is null until then).
  TKxInterpreterArgs* FLightArgs = nullptr;
  // Counts the times compiled code handed the token stream to the reader,
  // and the times the reader entered compiled code: while it stands, only
  // compiled code has run. With FSerial, which no other interpreter ever
  // has, it names such a stretch of running everywhere.
  uint64_t FStreamUses = 0;
  const uint64_t FSerial;
  std::array<TParserState, KxStackSize> FStateStack;
  TStackPtr FStateTop = -1;
  // Runs of a whole script (a program's main block, one expression) now
  // going: they hold no routine frame, yet the interpreter runs.
  Integer FTopRuns = 0;
  struct TTopRun {
    TKxInterpreterFunction& F;
    explicit TTopRun(TKxInterpreterFunction& Fn) : F(Fn) { ++F.FTopRuns; }
    ~TTopRun() { --F.FTopRuns; }
    TTopRun(const TTopRun&) = delete;
    TTopRun& operator=(const TTopRun&) = delete;
  };
  std::vector<TKxInterpreterEvent*> FEventList;
  // Exceptions whose handlers are running, innermost last; an exception
  // raised by compiled code straight into a compiled handler has no
  // exception_ptr (raising it again raises a copy of the object).
  std::vector<std::pair<TObject*, std::exception_ptr>> FHandled;
  // An exception compiled code raised inside the try part of a compiled try
  // statement of the same body: it travels out to that statement as an exit
  // does (FExit is set with it), without unwinding the C++ stack.
  std::unique_ptr<Exception> FPendingRaise;
  bool FRaising = false;
  // Whether this class looks names up in the library's own order (locals
  // first); -1 until asked.
  signed char FLocalsFirst = -1;
  signed char FAheadMode = -1;
  // This object as a unit interpreter (null when it is none), once asked.
  TKxInterpreterUnit* FAsUnit = nullptr;
  bool FAsUnitKnown = false;
};

// ===========================================================================
// Script units and the program component
// ===========================================================================
enum TUnitSection { usUnknown, usInterface, usImplementation, usInitialization, usFinalization };

using TKxInterpreterGetUnitSource =
    TEvent<void(const String& UnitName, String& Source, bool& Done)>;

class TKxInterpreterUnit : public TKxInterpreterFunction {
  VCL_DECLARE_CLASS(TKxInterpreterUnit, TKxInterpreterFunction)
 public:
  explicit TKxInterpreterUnit(TComponent* AOwner);

  void Init() override;
  void Run() override;
  void Compile();
  Variant CallFunction(const String& FunctionName, TKxInterpreterArgs* Args,
                       std::initializer_list<Variant> Params) override;
  Variant CallFunctionEx(TObject* Instance, const String& UnitName, const String& FunctionName,
                         TKxInterpreterArgs* Args, std::initializer_list<Variant> Params) override;
  bool FunctionExists(const String& UnitName, const String& FunctionName);
  void DeclareExternalFunction(const String& Declaration);
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override;
  virtual bool GetUnitSource(const String& UnitName, String& Source);

  const TKxInterpreterGetUnitSource& GetOnGetUnitSource() const { return FOnGetUnitSource; }
  void SetOnGetUnitSource(const TKxInterpreterGetUnitSource& Value) { FOnGetUnitSource = Value; }
  bool Compiled() const { return FCompiled; }

 protected:
  void SourceChanged() override;
  void ReadUnit(const String& UnitName);
  void InterpretUses(String& UsesList);
  void InterpretUnit();
  void InterpretType();
  void InterpretClass(const String& ClassName);
  void InterpretRecord(const String& RecordName);
  void ReadFunctionHeader(TKxInterpreterFunctionDesc* FunDesc);
  void InterpretFunction();
  void ExecFunction(TKxInterpreterFunctionDesc* FunDesc);
  // One declaration of a unit or program section; false for a token that
  // starts none.
  bool InterpretDeclaration(String& UsesList);
  void RunMain();
  // The script unit and script class whose methods serve members asked of
  // Instance; false for an object that no script class stands behind.
  virtual bool GetScriptClass(TObject* Instance, String& UnitName, String& ClassName) {
    return false;
  }

  TUnitSection FUnitSection = usUnknown;
  TKxInterpreterGetUnitSource FOnGetUnitSource;
  // Compiled bodies call script routines directly.
  friend struct TKxInterpreterFunction::TCompiled;
};

class TKxInterpreterProgram;

// The lines of a program's source: every change becomes the program's source.
class TKxInterpreterProgramStrings : public TStringList {
  VCL_DECLARE_CLASS(TKxInterpreterProgramStrings, TStringList)
 public:
  explicit TKxInterpreterProgramStrings(TKxInterpreterProgram* AProgram = nullptr)
      : FProgram(AProgram) {}

 protected:
  void Changed() override;

 private:
  TKxInterpreterProgram* FProgram;
};

class TKxInterpreterProgram : public TKxInterpreterUnit {
  VCL_DECLARE_CLASS(TKxInterpreterProgram, TKxInterpreterUnit)
 public:
  explicit TKxInterpreterProgram(TComponent* AOwner);
  ~TKxInterpreterProgram() override;

  void Run() override;
  void DoOnStatement() override;
  TStrings* GetPas() const;
  void SetPas(TStrings* Value);

  const TNotifyEvent& GetOnStatement() const { return FOnStatement; }
  void SetOnStatement(const TNotifyEvent& Value) { FOnStatement = Value; }

 protected:
  bool StatementHooked() const override { return bool(FOnStatement); }

 private:
  TKxInterpreterProgramStrings* FPas;
  TNotifyEvent FOnStatement;
};

}  // namespace kx
