// Variants: the framework's tagged value with its type codes, conversions,
// operators, arrays and custom variant types.
//
// A Variant is exactly one TVarData (16 bytes): the type code and an 8-byte
// payload. Scalars live in the payload; strings are a shared, reference-counted
// block (a null block is ''); arrays are shared and copied on write, so
// assigning a Variant always behaves as a copy of the value. Custom variant
// types keep whatever they like in the payload and manage it themselves.
//
// Rules worth knowing (the framework's):
// - Empty acts as 0, '' or False; Null propagates through arithmetic and
//   logic (Null + 1 is Null) and converting Null to anything but a Variant
//   raises EVariantTypeCastError (VarToStr gives '').
// - Comparisons: Null equals only Null, and every ordering comparison with
//   Null is false. Strings compare as strings (byte order), numbers
//   numerically, a string against a number numerically.
// - + on two strings concatenates; a string meeting a number is read as a
//   Double. Integer arithmetic stays Integer and widens to Int64 when the
//   result needs it; / always gives a Double; Currency stays Currency; a
//   date plus or minus a number is a date, a date minus a date a Double.
// - and/or/xor/not are logical on Booleans and bitwise on integers.
#pragma once

#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>

#include "System.h"

namespace vcl {

using TVarType = Word;

constexpr TVarType varEmpty = 0x0000;
constexpr TVarType varNull = 0x0001;
constexpr TVarType varSmallint = 0x0002;
constexpr TVarType varInteger = 0x0003;
constexpr TVarType varSingle = 0x0004;
constexpr TVarType varDouble = 0x0005;
constexpr TVarType varCurrency = 0x0006;
constexpr TVarType varDate = 0x0007;
constexpr TVarType varOleStr = 0x0008;
constexpr TVarType varDispatch = 0x0009;
constexpr TVarType varError = 0x000A;
constexpr TVarType varBoolean = 0x000B;
constexpr TVarType varVariant = 0x000C;
constexpr TVarType varUnknown = 0x000D;
constexpr TVarType varShortInt = 0x0010;
constexpr TVarType varByte = 0x0011;
constexpr TVarType varWord = 0x0012;
constexpr TVarType varLongWord = 0x0013;
constexpr TVarType varInt64 = 0x0014;
constexpr TVarType varStrArg = 0x0048;
constexpr TVarType varString = 0x0100;
constexpr TVarType varAny = 0x0101;
// All three string codes hold UTF-8 text the same way.
constexpr TVarType varUString = 0x0102;
constexpr TVarType varTypeMask = 0x0FFF;
constexpr TVarType varArray = 0x2000;
constexpr TVarType varByRef = 0x4000;

// Codes handed to custom variant types.
constexpr TVarType CFirstUserType = 0x010F;
constexpr TVarType CMaxVarType = 0x0FFF;

// Operators as custom variant types see them.
using TVarOp = Integer;
constexpr TVarOp opAdd = 0;
constexpr TVarOp opSubtract = 1;
constexpr TVarOp opMultiply = 2;
constexpr TVarOp opDivide = 3;
constexpr TVarOp opIntDivide = 4;
constexpr TVarOp opModulus = 5;
constexpr TVarOp opShiftLeft = 6;
constexpr TVarOp opShiftRight = 7;
constexpr TVarOp opAnd = 8;
constexpr TVarOp opOr = 9;
constexpr TVarOp opXor = 10;
constexpr TVarOp opCompare = 11;
constexpr TVarOp opNegate = 12;
constexpr TVarOp opNot = 13;
constexpr TVarOp opCmpEQ = 14;
constexpr TVarOp opCmpNE = 15;
constexpr TVarOp opCmpLT = 16;
constexpr TVarOp opCmpLE = 17;
constexpr TVarOp opCmpGT = 18;
constexpr TVarOp opCmpGE = 19;

enum TVarCompareResult { crLessThan, crEqual, crGreaterThan };
enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct TVarArray;  // shared array block, reached through VarArray* routines

// The raw value: type code plus payload. By-reference values (varByRef)
// point at a variable of the base type (a String for the string codes, a
// Variant for varVariant).
struct TVarData {
  constexpr TVarData() noexcept : VInt64(0) {}

  TVarType VType = varEmpty;
  Word Reserved1 = 0, Reserved2 = 0, Reserved3 = 0;
  union {
    SmallInt VSmallInt;
    Integer VInteger;
    Single VSingle;
    Double VDouble;
    Currency VCurrency;
    TDateTime VDate;
    IInterface* VDispatch;
    HRESULT VError;
    Boolean VBoolean;
    IInterface* VUnknown;
    ShortInt VShortInt;
    Byte VByte;
    Word VWord;
    LongWord VLongWord;
    Int64 VInt64;
    void* VString;  // shared string block of the three string codes
    void* VAny;
    TVarArray* VArray;
    void* VPointer;
  };
};
static_assert(sizeof(TVarData) == 16);

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------
VCL_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantInvalidArgError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantBadVarTypeError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantArrayLockedError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantNotAnArrayError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VCL_DECLARE_EXCEPTION(EVariantRangeCheckError, EVariantOverflowError)

// ---------------------------------------------------------------------------
// Variant
// ---------------------------------------------------------------------------
class Variant {
 public:
  Variant() noexcept = default;
  // Copies, moves and the destructor are a test and a copy for values that
  // own nothing: always inline, the rest out of line.
  [[gnu::always_inline]] Variant(const Variant& Source) {
    if (IsFlat(Source.FData.VType)) FData = Source.FData;
    else CopyFrom(Source.FData);
  }
  [[gnu::always_inline]] Variant(Variant&& Source) noexcept : FData(Source.FData) {
    Source.FData.VType = varEmpty;
  }
  [[gnu::always_inline]] ~Variant() {
    if (!IsFlat(FData.VType)) Release();
  }
  [[gnu::always_inline]] Variant& operator=(const Variant& Source) {
    // Both up to Date, the common case, in one comparison.
    if ((FData.VType | Source.FData.VType) > 7 &&
        (!IsFlat(FData.VType) || !IsFlat(Source.FData.VType)))
      return Assign(Source);
    FData = Source.FData;
    return *this;
  }
  [[gnu::always_inline]] Variant& operator=(Variant&& Source) {
    if (!IsFlat(FData.VType) || this == &Source) return Assign(std::move(Source));
    FData = Source.FData;
    Source.FData.VType = varEmpty;
    return *this;
  }

  Variant(bool V) noexcept { Set(varBoolean).VBoolean = V; }
  Variant(char V);  // a one-character string
  Variant(signed char V) noexcept { Set(varShortInt).VShortInt = V; }
  Variant(unsigned char V) noexcept { Set(varByte).VByte = V; }
  Variant(short V) noexcept { Set(varSmallint).VSmallInt = V; }
  Variant(unsigned short V) noexcept { Set(varWord).VWord = V; }
  Variant(int V) noexcept { Set(varInteger).VInteger = V; }
  Variant(unsigned V) noexcept { Set(varLongWord).VLongWord = V; }
  Variant(long V) noexcept { Set(varInt64).VInt64 = V; }
  Variant(long long V) noexcept { Set(varInt64).VInt64 = V; }
  // Raises EVariantOverflowError above the Int64 range.
  Variant(unsigned long V);
  Variant(unsigned long long V);
  Variant(float V) noexcept { Set(varSingle).VSingle = V; }
  Variant(double V) noexcept { Set(varDouble).VDouble = V; }
  Variant(long double V) noexcept { Set(varDouble).VDouble = Double(V); }
  Variant(Currency V) noexcept { Set(varCurrency).VCurrency = V; }
  Variant(const String& V);
  Variant(String&& V);
  Variant(const char* V);  // null is ''
  // varUnknown; the variant holds a reference (AddRef/Release).
  Variant(IInterface* V) noexcept;
  template <class I>
    requires std::is_base_of_v<IInterface, I>
  Variant(I* V) noexcept : Variant(static_cast<IInterface*>(V)) {}
  // A copy of a raw value, with its payload shared or copied as its type requires.
  explicit Variant(const TVarData& Source) { CopyFrom(Source); }
  // Other pointers would otherwise quietly become Booleans.
  template <class T>
    requires(!std::is_base_of_v<IInterface, T> && !std::is_same_v<std::remove_cv_t<T>, char>)
  Variant(T*) = delete;

  // The raw value. Writing it directly bypasses the variant's bookkeeping: clear
  // the variant first and leave a consistent value behind.
  TVarData& Data() noexcept { return FData; }
  const TVarData& Data() const noexcept { return FData; }

  // Conversions with the framework's rules; EVariantTypeCastError when impossible.
  Integer AsInteger() const;
  Int64 AsInt64() const;
  Double AsDouble() const;
  Currency AsCurrency() const;
  Boolean AsBoolean() const;
  String AsString() const;  // Null raises; VarToStr gives ''
  TDateTime AsDateTime() const;
  explicit operator bool() const { return AsBoolean(); }

  // Elements of an array variant, one index per dimension.
  Variant GetElement(std::span<const Integer> Indices) const;
  Variant GetElement(std::initializer_list<Integer> Indices) const {
    return GetElement(std::span<const Integer>(Indices.begin(), Indices.size()));
  }
  void PutElement(std::span<const Integer> Indices, const Variant& Value);
  void PutElement(std::initializer_list<Integer> Indices, const Variant& Value) {
    PutElement(std::span<const Integer>(Indices.begin(), Indices.size()), Value);
  }
  Variant operator[](Integer Index) const { return GetElement({Index}); }

  Variant& operator+=(const Variant& R);  // appends in place to an unshared string
  Variant& operator-=(const Variant& R);
  Variant& operator*=(const Variant& R);
  Variant& operator/=(const Variant& R);

 private:
  // Types whose payload is a plain value: copied bit for bit, nothing to free.
  // By-reference values are plain too: the variable they point at is not theirs.
  static constexpr uint64_t FlatLowTypes = 0x1F0CFFull;  // 0..7, 10, 11, 16..20
  // Empty, Null and the numbers up to Date (0..7) first: one comparison.
  static constexpr bool IsFlat(TVarType T) {
    return T <= 7 || (T < 64 ? ((FlatLowTypes >> T) & 1) != 0 : (T & varByRef) != 0);
  }
  TVarData& Set(TVarType T) noexcept {
    FData.VType = T;
    return FData;
  }
  void CopyFrom(const TVarData& Source);
  void Release() noexcept;
  Variant& Assign(const Variant& Source);
  Variant& Assign(Variant&& Source);

  TVarData FData;
};
static_assert(sizeof(Variant) == sizeof(TVarData));

Variant Unassigned();
Variant Null();
Variant VarFromDateTime(TDateTime DateTime);

// Arithmetic and logic. Integer division and modulus have no C++ operator of
// their own: IntDiv, and % for mod. ! and ~ are both the framework's not.
Variant operator+(const Variant& L, const Variant& R);
Variant operator-(const Variant& L, const Variant& R);
Variant operator*(const Variant& L, const Variant& R);
Variant operator/(const Variant& L, const Variant& R);
Variant operator%(const Variant& L, const Variant& R);
Variant IntDiv(const Variant& L, const Variant& R);
Variant operator&(const Variant& L, const Variant& R);
Variant operator|(const Variant& L, const Variant& R);
Variant operator^(const Variant& L, const Variant& R);
Variant operator<<(const Variant& L, const Variant& R);
Variant operator>>(const Variant& L, const Variant& R);
Variant operator-(const Variant& V);
Variant operator!(const Variant& V);
Variant operator~(const Variant& V);
// Any binary operator by code (opAdd .. opXor), or a unary one (opNegate, opNot).
Variant VarOp(const Variant& L, const Variant& R, TVarOp Op);
Variant VarUnaryOp(const Variant& V, TVarOp Op);

bool operator==(const Variant& L, const Variant& R);
bool operator!=(const Variant& L, const Variant& R);
bool operator<(const Variant& L, const Variant& R);
bool operator<=(const Variant& L, const Variant& R);
bool operator>(const Variant& L, const Variant& R);
bool operator>=(const Variant& L, const Variant& R);
// A comparison by code (opCmpEQ .. opCmpGE).
bool VarCompare(const Variant& L, const Variant& R, TVarOp Op);

// ---------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------
TVarType VarType(const Variant& V);
Variant VarAsType(const Variant& V, TVarType AVarType);
bool VarIsType(const Variant& V, TVarType AVarType);
bool VarIsType(const Variant& V, std::initializer_list<TVarType> AVarTypes);
bool VarIsEmpty(const Variant& V);
bool VarIsNull(const Variant& V);
// Empty, a nil interface, or a custom value its type calls clear.
bool VarIsClear(const Variant& V);
bool VarIsArray(const Variant& V);
bool VarIsByRef(const Variant& V);
bool VarIsOrdinal(const Variant& V);  // the integer codes and Boolean
bool VarIsFloat(const Variant& V);    // Single, Double, Currency
bool VarIsNumeric(const Variant& V);  // ordinal or float
bool VarIsStr(const Variant& V);
bool VarIsCustom(const Variant& V);
bool VarTypeIsValidArrayType(TVarType AVarType);
String VarTypeAsText(TVarType AVarType);

String VarToStr(const Variant& V);  // Null gives ''
String VarToStrDef(const Variant& V, const String& ADefault);  // ADefault for Null
// The text of a string variant, read in place; null for every other type
// (references to strings included), which then needs a conversion.
const String* VarStrPtr(const Variant& V) noexcept;
WideString VarToWideStr(const Variant& V);
TDateTime VarToDateTime(const Variant& V);
bool VarSameValue(const Variant& A, const Variant& B);
// Empty and Null are equal only to themselves; other values compare with the
// operators' rules (vrNotEqual when they have no order, as NaN has none).
TVariantRelationship VarCompareValue(const Variant& A, const Variant& B);
void VarClear(Variant& V);
void VarCopy(Variant& Dest, const Variant& Source);

// Arrays. Bounds come in low/high pairs, one pair per dimension; elements are
// laid out with the first index varying fastest, so VarArrayRedim (which
// changes the last dimension) keeps every element that still fits.
Variant VarArrayCreate(std::span<const Integer> Bounds, TVarType AVarType);
Variant VarArrayCreate(std::initializer_list<Integer> Bounds, TVarType AVarType);
Variant VarArrayOf(std::initializer_list<Variant> Values);
Variant VarArrayOf(std::span<const Variant> Values);
Integer VarArrayDimCount(const Variant& A);  // 0 when A is not an array
Integer VarArrayLowBound(const Variant& A, Integer Dim);  // Dim is 1-based
Integer VarArrayHighBound(const Variant& A, Integer Dim);
void VarArrayRedim(Variant& A, Integer HighBound);
Variant VarArrayGet(const Variant& A, std::initializer_list<Integer> Indices);
void VarArrayPut(Variant& A, const Variant& Value, std::initializer_list<Integer> Indices);
// Direct access to the elements (bytes of a varByte array, Variant objects of
// a varVariant one, String objects of a string one). The array cannot be
// resized or cleared until it is unlocked.
void* VarArrayLock(Variant& A);
void VarArrayUnlock(Variant& A);

// Raw values, for custom variant types that keep standard values inside
// theirs. Dest is cleared before it is written.
void VarDataInit(TVarData& V);
void VarDataClear(TVarData& V);
void VarDataCopy(TVarData& Dest, const TVarData& Source);
void VarDataCastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType);
String VarDataToStr(const TVarData& V);
void VarDataFromStr(TVarData& V, const String& Value);
bool VarDataIsStr(const TVarData& V);

// ---------------------------------------------------------------------------
// Custom variant types
// ---------------------------------------------------------------------------
// A type object gives a variant type its behaviour. Creating one registers it
// under the first free code from CFirstUserType up (or a requested one);
// destroying it unregisters it. Codes of destroyed types are not handed out
// again, so a stale value is never mistaken for a new type's.
class TCustomVariantType : public TObject {
  VCL_DECLARE_CLASS(TCustomVariantType, TObject)
 public:
  TCustomVariantType();
  explicit TCustomVariantType(TVarType RequestedVarType);
  ~TCustomVariantType() override;

  TVarType VarType() const { return FVarType; }

  virtual bool IsClear(const TVarData& V);
  // Source (any other type) into this type.
  virtual void Cast(TVarData& Dest, const TVarData& Source);
  // Source (of this type) into AVarType.
  virtual void CastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType);
  // Releases the payload and leaves V Empty.
  virtual void Clear(TVarData& V) = 0;
  // Dest is clear on entry. Indirect asks for a by-reference Source to be followed.
  virtual void Copy(TVarData& Dest, const TVarData& Source, bool Indirect) = 0;
  // Left holds this type; the result replaces Left.
  virtual void BinaryOp(TVarData& Left, const TVarData& Right, TVarOp Operator);
  virtual void UnaryOp(TVarData& Right, TVarOp Operator);
  // Comparisons: CompareOp answers one operator; by default through Compare.
  virtual bool CompareOp(const TVarData& Left, const TVarData& Right, TVarOp Operator);
  virtual void Compare(const TVarData& Left, const TVarData& Right, TVarCompareResult& Relationship);
  // Whether this type takes V, of another type, as the left (LeftPromotion) or
  // right (RightPromotion) operand, and which type V is cast to first.
  virtual bool LeftPromotion(const TVarData& V, TVarOp Operator, TVarType& RequiredVarType);
  virtual bool RightPromotion(const TVarData& V, TVarOp Operator, TVarType& RequiredVarType);

 protected:
  [[noreturn]] void RaiseInvalidOp() const;
  [[noreturn]] void RaiseCastError() const;
  // Clear and copy for payloads that own nothing.
  void SimplisticClear(TVarData& V);
  void SimplisticCopy(TVarData& Dest, const TVarData& Source, bool Indirect = false);

 private:
  TVarType FVarType = 0;
};

bool FindCustomVariantType(TVarType AVarType, TCustomVariantType*& CustomVariantType);
bool FindCustomVariantType(const String& TypeName, TCustomVariantType*& CustomVariantType);

}  // namespace vcl
