// Variant operators and comparisons.
#include <cmath>

#include "SysConst.h"
#include "SysUtils.h"
#include "Variants.h"
#include "Variants.internal.h"

namespace vcl {

using namespace detail;

namespace {
// What a value counts as in an expression.
enum class TKind : uint8_t { Empty, Null, Int, Int64, Float, Curr, Date, Bool, Str, Other };

// LongWord ranks with Int64 because its upper half, from 2147483648 on, does not fit an Integer.
// Codes not listed, such as arrays, become Other, which the operators reject unless a Null operand
// settles the result first.
TKind KindOf(TVarType T) {
  switch (T) {
    case varEmpty: return TKind::Empty;
    case varNull: return TKind::Null;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: return TKind::Int;
    case varLongWord: case varInt64: return TKind::Int64;
    case varSingle: case varDouble: return TKind::Float;
    case varCurrency: return TKind::Curr;
    case varDate: return TKind::Date;
    case varBoolean: return TKind::Bool;
    case varOleStr: case varString: case varUString: return TKind::Str;
    default: return TKind::Other;
  }
}

bool IsStrOrEmpty(TKind K) { return K == TKind::Str || K == TKind::Empty; }
bool IsBoolish(TKind K) { return K == TKind::Bool || K == TKind::Str || K == TKind::Empty; }

// In arithmetic Empty and Booleans count as integers and strings as Doubles.
TKind ArithKind(TKind K) {
  // Date and Curr keep their kind, so Arith can still pick its date or currency branch afterwards.
  if (K == TKind::Empty || K == TKind::Bool) return TKind::Int;
  if (K == TKind::Str) return TKind::Float;
  return K;
}

bool FitsInteger(Int64 V) { return V >= INT32_MIN && V <= INT32_MAX; }

// An integer result: Integer when it fits and no operand was 64-bit.
Variant IntResult(Int64 V, bool Wide) {
  // Integer 2147483647 plus 1 arrives as 2147483648 and comes back as Int64. LongWord 5 plus
  // Integer 1 is Wide and stays Int64, although 6 would fit.
  if (!Wide && FitsInteger(V)) return Variant(Integer(V));
  return Variant(V);
}

// Accepts the full Int64 range even when Target is varInteger: Target only names the type in error
// messages, and the size is judged later by FitsInteger.
Int64 ReadInt(const TVarData& V, TVarType Target) { return ReadOrdinal(V, Target, INT64_MIN, INT64_MAX); }

// Floating-point results fail the way the processor's exceptions do when a
// finite computation leaves the finite range.
Double CheckedFloat(Double R, Double A, Double B) {
  // An infinity or NaN already present in an operand passes through, so infinity minus infinity
  // returns NaN. 1e308 * 10 has finite operands but an infinite result and raises EOverflow.
  if (std::isfinite(R) || !std::isfinite(A) || !std::isfinite(B)) return R;
  if (std::isnan(R)) throw EInvalidOp(SInvalidOp);
  throw EOverflow(SOverflow);
}

// Anything but add and subtract is taken as multiply, so callers may pass only those three
// operators.
Double ApplyFloat(Double A, Double B, TVarOp Op) {
  switch (Op) {
    case opAdd: return CheckedFloat(A + B, A, B);
    case opSubtract: return CheckedFloat(A - B, A, B);
    default: return CheckedFloat(A * B, A, B);
  }
}

Int64 ApplyInt(Int64 A, Int64 B, TVarOp Op) {
  Int64 R;
  // The builtins report wraparound, which plain signed arithmetic would leave undefined. Operands
  // of Integer size cannot overflow here, since even their largest product is 2^62.
  bool Overflow = Op == opAdd        ? __builtin_add_overflow(A, B, &R)
                  : Op == opSubtract ? __builtin_sub_overflow(A, B, &R)
                                     : __builtin_mul_overflow(A, B, &R);
  if (Overflow) RaiseVarOverflow();
  return R;
}

Currency ApplyCurrency(Currency A, Currency B, TVarOp Op) {
  Int64 R;
  if (Op == opAdd) {
    // Both operands carry the same scale, so the raw values can be added directly: 1.50 + 0.25 is
    // 15000 + 2500 = 17500, or 1.75.
    if (__builtin_add_overflow(A.Value, B.Value, &R)) RaiseVarOverflow();
    return Currency::FromScaled(R);
  }
  if (Op == opSubtract) {
    if (__builtin_sub_overflow(A.Value, B.Value, &R)) RaiseVarOverflow();
    return Currency::FromScaled(R);
  }
  // A product carries the scale twice, so one factor is divided out: 2.00 * 1.50 is 20000 * 15000
  // / 10000 = 30000. The 128-bit intermediate cannot overflow. The two limits are refused as well,
  // because the division truncates and the true quotient may lie just beyond P.
  __int128 P = __int128(A.Value) * B.Value / Currency::Scale;
  if (P >= __int128(INT64_MAX) || P <= __int128(INT64_MIN)) RaiseVarOverflow();
  return A * B;
}

Variant Concat(const TVarData& L, const TVarData& R) {
  const String& A = StrOf(L);
  const String& B = StrOf(R);
  String S;
  S.reserve(A.size() + B.size());
  S += A;
  S += B;
  Variant V(std::move(S));
  // The string codes share one block layout, so changing the code is enough. The left operand
  // decides the type: varOleStr + varString gives varOleStr.
  if (IsStrType(L.VType)) V.Data().VType = L.VType;
  return V;
}

// A date moved by a number stays a date; the distance between two dates and
// any product are plain numbers.
Variant DateArith(const TVarData& L, const TVarData& R, TKind KL, TKind KR, TVarOp Op) {
  Double A = ReadDouble(L, varDouble), B = ReadDouble(R, varDouble);
  Double V = ApplyFloat(A, B, Op);
  // Date 45002 minus date 45000 gives the Double 2, while date 45000 plus 1.5 gives the date
  // 45001.5. A number minus a date also becomes a date, as only two dates make a distance.
  if (Op == opMultiply || (Op == opSubtract && KL == TKind::Date && KR == TKind::Date)) return Variant(V);
  return VarFromDateTime(V);
}

Variant Arith(const TVarData& L, const TVarData& R, TVarOp Op) {
  TKind KL = KindOf(L.VType), KR = KindOf(R.VType);
  // Null is tested before Other, so Null combined with an unsupported value gives Null and raises
  // nothing.
  if (KL == TKind::Null || KR == TKind::Null) return Null();
  if (KL == TKind::Other || KR == TKind::Other) RaiseInvalidOp();
  // Must come before ArithKind, which turns strings into Floats: '2' + '3' gives '23', but '2' *
  // '3' gives 6 and '2' + 3 gives 5. Two Empty values contain no string and go on to integer
  // arithmetic.
  if (Op == opAdd && (KL == TKind::Str || KR == TKind::Str) && IsStrOrEmpty(KL) && IsStrOrEmpty(KR))
    return Concat(L, R);
  KL = ArithKind(KL);
  KR = ArithKind(KR);
  // The first matching branch wins, from Date over Float and Curr down to integers. Currency plus
  // Double is therefore computed as Double, and Currency plus Integer as Currency.
  if (KL == TKind::Date || KR == TKind::Date) return DateArith(L, R, KL, KR, Op);
  if (KL == TKind::Float || KR == TKind::Float)
    return Variant(ApplyFloat(ReadDouble(L, varDouble), ReadDouble(R, varDouble), Op));
  if (KL == TKind::Curr || KR == TKind::Curr)
    return Variant(ApplyCurrency(ReadCurrency(L, varCurrency), ReadCurrency(R, varCurrency), Op));
  bool Wide = KL == TKind::Int64 || KR == TKind::Int64;
  TVarType Target = Wide ? varInt64 : varInteger;
  return IntResult(ApplyInt(ReadInt(L, Target), ReadInt(R, Target), Op), Wide);
}

Variant Divide(const TVarData& L, const TVarData& R) {
  TKind KL = KindOf(L.VType), KR = KindOf(R.VType);
  if (KL == TKind::Null || KR == TKind::Null) return Null();
  if (KL == TKind::Other || KR == TKind::Other) RaiseInvalidOp();
  Double A = ReadDouble(L, varDouble), B = ReadDouble(R, varDouble);
  // Caught before dividing, which would only yield an infinity or NaN: 5 / 0 raises EZeroDivide
  // and 0 / 0 raises EInvalidOp. Two integers still give a Double, so 6 / 4 is 1.5.
  if (B == 0) {
    if (A == 0 || std::isnan(A)) throw EInvalidOp(SInvalidOp);
    throw EZeroDivide(SZeroDivide);
  }
  return Variant(CheckedFloat(A / B, A, B));
}

// Operands of the integer operators: 64-bit when either is, or when a value
// read from a float or string needs it.
struct TIntOperands {
  Int64 A, B;
  bool Wide;
};

TIntOperands ReadIntOperands(const TVarData& L, const TVarData& R, TKind KL, TKind KR) {
  bool Wide = KL == TKind::Int64 || KR == TKind::Int64;
  TVarType Target = Wide ? varInt64 : varInteger;
  TIntOperands Ops{ReadInt(L, Target), ReadInt(R, Target), Wide};
  // A string or float has no 64-bit kind, so its value decides: '3000000000' exceeds 2147483647
  // and makes the operation Wide.
  Ops.Wide = Wide || !FitsInteger(Ops.A) || !FitsInteger(Ops.B);
  return Ops;
}

Variant IntegerOp(const TVarData& L, const TVarData& R, TVarOp Op) {
  TKind KL = KindOf(L.VType), KR = KindOf(R.VType);
  if (KL == TKind::Null || KR == TKind::Null) return Null();
  if (KL == TKind::Other || KR == TKind::Other) RaiseInvalidOp();
  // At least one real Boolean is needed for the logical form. Two strings are read as integers,
  // and a Boolean with a number is combined bitwise.
  if ((Op == opAnd || Op == opOr || Op == opXor) &&
      ((KL == TKind::Bool && IsBoolish(KR)) || (KR == TKind::Bool && IsBoolish(KL)))) {
    // Both sides are read before they are combined, so an error in reading the right one surfaces
    // even when the left value already settles the result.
    bool A = ReadBoolean(L, varBoolean), B = ReadBoolean(R, varBoolean);
    return Variant(Op == opAnd ? A && B : Op == opOr ? A || B : A != B);
  }
  TIntOperands O = ReadIntOperands(L, R, KL, KR);
  switch (Op) {
    case opIntDivide: case opModulus:
      if (O.B == 0) throw EDivByZero(SDivByZero);
      // The quotient would be 2^63, one more than Int64 holds, and C++ leaves both / and %
      // undefined for this pair. The remainder is mathematically 0, so only the division raises.
      if (O.A == INT64_MIN && O.B == -1) {
        if (Op == opModulus) return IntResult(0, O.Wide);
        RaiseVarOverflow();
      }
      return IntResult(Op == opIntDivide ? O.A / O.B : O.A % O.B, O.Wide);
    case opShiftLeft:
      // The count is masked because shifting by the full width or more is undefined: on 32 bits a
      // count of 33 becomes 33 & 31 = 1, so 1 gives 2. The unsigned cast lets bits drop off the
      // top, and a narrow result stays an Integer instead of widening.
      if (O.Wide) return Variant(Int64(uint64_t(O.A) << (O.B & 63)));
      return Variant(Integer(uint32_t(O.A) << (O.B & 31)));
    case opShiftRight:
      // Zeros are shifted in and the sign is not kept: -8 shifted right by 1 on 32 bits gives
      // 2147483644.
      if (O.Wide) return Variant(Int64(uint64_t(O.A) >> (O.B & 63)));
      return Variant(Integer(uint32_t(O.A) >> (O.B & 31)));
    case opAnd: return IntResult(O.A & O.B, O.Wide);
    case opOr: return IntResult(O.A | O.B, O.Wide);
    default: return IntResult(O.A ^ O.B, O.Wide);
  }
}

Variant Negate(const TVarData& V) {
  switch (KindOf(V.VType)) {
    case TKind::Null: return Null();
    case TKind::Other: RaiseInvalidOp();
    case TKind::Empty: return Variant(0);
    // True counts as -1 here, so its negation is 1.
    case TKind::Bool: return Variant(V.VBoolean ? 1 : 0);
    case TKind::Float:
      if (V.VType == varSingle) return Variant(-V.VSingle);
      return Variant(-V.VDouble);
    case TKind::Date: return VarFromDateTime(-V.VDate);
    case TKind::Str: return Variant(-ReadDouble(V, varDouble));
    case TKind::Curr:
      // The lowest scaled value has no positive counterpart in 64 bits.
      if (V.VCurrency.Value == INT64_MIN) RaiseVarOverflow();
      return Variant(-V.VCurrency);
    default: {
      Int64 I = ReadInt(V, varInt64);
      // Negating Integer -2147483648 is no error, as IntResult widens 2147483648 to Int64. Only
      // INT64_MIN has no negation.
      if (I == INT64_MIN) RaiseVarOverflow();
      return IntResult(-I, KindOf(V.VType) == TKind::Int64);
    }
  }
}

// not: logical on Booleans (and on strings that read only as Booleans), bitwise
// on everything else.
Variant Not(const TVarData& V) {
  TKind K = KindOf(V.VType);
  if (K == TKind::Null) return Null();
  if (K == TKind::Other) RaiseInvalidOp();
  if (K == TKind::Bool) return Variant(!V.VBoolean);
  Int64 I;
  // The integer reading is tried first, so '5' is inverted bitwise to -6. Only text that fails it
  // is read as a Boolean.
  if (K == TKind::Str && !TryStrToInt64(StrOf(V), I)) return Variant(!ReadBoolean(V, varBoolean));
  I = ReadInt(V, K == TKind::Int64 ? varInt64 : varInteger);
  // An unsigned value keeps its type: the complement within its width.
  if (V.VType == varByte) return Variant(Byte(~I));
  // Word 5 gives 65530, whereas a signed Integer 5 reaches IntResult and gives -6.
  if (V.VType == varWord) return Variant(Word(~I));
  if (V.VType == varLongWord) return Variant(LongWord(~I));
  return IntResult(~I, K == TKind::Int64 || !FitsInteger(I));
}

// ---------------------------------------------------------------------------
// Custom types
// ---------------------------------------------------------------------------
Variant Converted(const TVarData& V, TVarType T) {
  Variant R;
  if (V.VType == T) return Variant(V);
  CastData(R.Data(), V, T);
  return R;
}

// The left operand's handler is asked first and names in Required the type that R must be
// converted to. If it declines, the right operand's handler may promote L instead; if neither
// agrees, the operation raises. BinaryOp leaves its result in its first argument, which is why
// that is always a local Variant.
Variant CustomBinaryOp(const TVarData& L, const TVarData& R, TVarOp Op) {
  TVarType Required;
  if (IsCustomType(L.VType)) {
    TCustomVariantType* Handler = HandlerOf(L.VType);
    if (Handler->RightPromotion(R, Op, Required)) {
      Variant Right = Converted(R, Required);
      Variant Result(L);
      Handler->BinaryOp(Result.Data(), Right.Data(), Op);
      return Result;
    }
  }
  if (IsCustomType(R.VType) && HandlerOf(R.VType)->LeftPromotion(L, Op, Required)) {
    Variant Left = Converted(L, Required);
    // The promoted left operand supplies the handler that computes, so a promotion to a plain type
    // leaves nobody to run the operation.
    if (!IsCustomType(Left.Data().VType)) RaiseInvalidOp();
    HandlerOf(Left.Data().VType)->BinaryOp(Left.Data(), R, Op);
    return Left;
  }
  RaiseInvalidOp();
}

bool CustomCompare(const TVarData& L, const TVarData& R, TVarOp Op) {
  TVarType Required;
  if (IsCustomType(L.VType)) {
    TCustomVariantType* Handler = HandlerOf(L.VType);
    // Promotion is negotiated with the general opCompare; the concrete operator goes only to
    // CompareOp. The converted temporary lives until the whole expression has been evaluated.
    if (Handler->RightPromotion(R, opCompare, Required))
      return Handler->CompareOp(L, Converted(R, Required).Data(), Op);
  }
  if (IsCustomType(R.VType) && HandlerOf(R.VType)->LeftPromotion(L, opCompare, Required)) {
    Variant Left = Converted(L, Required);
    if (!IsCustomType(Left.Data().VType)) RaiseInvalidOp();
    return HandlerOf(Left.Data().VType)->CompareOp(Left.Data(), R, Op);
  }
  RaiseInvalidOp();
}

// ---------------------------------------------------------------------------
// Comparison of standard values
// ---------------------------------------------------------------------------
enum class TRel { Less, Equal, Greater, Unordered };

// Needs only < and ==. When neither order nor equality holds, as with a NaN, the result is
// Unordered.
template <class T>
TRel Order(const T& A, const T& B) {
  if (A < B) return TRel::Less;
  if (B < A) return TRel::Greater;
  if (A == B) return TRel::Equal;
  return TRel::Unordered;
}

bool IsExactKind(TKind K) {
  return K == TKind::Int || K == TKind::Int64 || K == TKind::Bool || K == TKind::Empty;
}

// Exact value scaled by 10,000 for integer-like and currency operands.
__int128 ScaledOf(const TVarData& V) {
  // 128 bits are needed because an Int64 times 10,000 can leave the 64-bit range. Scaled integers
  // keep the test exact: Currency 1.0001 is 10001 and Integer 1 is 10000.
  if (V.VType == varCurrency) return V.VCurrency.Value;
  return __int128(ReadInt(V, varInt64)) * Currency::Scale;
}

long double NumberOf(const TVarData& V) {
  // A Double has 53 bits of precision and would round large Int64 values before they are compared;
  // a wider long double keeps 9007199254740993 apart from 9007199254740992.
  switch (KindOf(V.VType)) {
    case TKind::Int: case TKind::Int64: case TKind::Bool: case TKind::Empty:
      return ReadInt(V, varInt64);
    case TKind::Curr: return (long double)V.VCurrency.Value / Currency::Scale;
    default: return ReadDouble(V, varDouble);
  }
}

// Neither operand is Null or custom.
TRel CompareStandard(const TVarData& L, const TVarData& R) {
  TKind KL = KindOf(L.VType), KR = KindOf(R.VType);
  if (KL == TKind::Other || KR == TKind::Other) RaiseInvalidOp();
  // The branches run from text over logical and exact comparison to floating point, and their
  // order decides the outcome. '10' is less than '9' as text, but '10' against Integer 9 is
  // compared by number and is greater.
  if (IsStrOrEmpty(KL) && IsStrOrEmpty(KR)) {
    int C = StrOf(L).compare(StrOf(R));
    return C < 0 ? TRel::Less : C > 0 ? TRel::Greater : TRel::Equal;
  }
  if ((KL == TKind::Bool && IsBoolish(KR)) || (KR == TKind::Bool && IsBoolish(KL)))
    return Order(ReadBoolean(L, varBoolean), ReadBoolean(R, varBoolean));
  if (IsExactKind(KL) && IsExactKind(KR)) return Order(ReadInt(L, varInt64), ReadInt(R, varInt64));
  if ((IsExactKind(KL) || KL == TKind::Curr) && (IsExactKind(KR) || KR == TKind::Curr))
    return Order(ScaledOf(L), ScaledOf(R));
  return Order(NumberOf(L), NumberOf(R));
}

bool Holds(TRel Rel, TVarOp Op) {
  switch (Op) {
    case opCmpEQ: return Rel == TRel::Equal;
    // Unordered satisfies opCmpNE alone, so a NaN differs even from itself.
    case opCmpNE: return Rel != TRel::Equal;
    case opCmpLT: return Rel == TRel::Less;
    case opCmpLE: return Rel == TRel::Less || Rel == TRel::Equal;
    case opCmpGT: return Rel == TRel::Greater;
    case opCmpGE: return Rel == TRel::Greater || Rel == TRel::Equal;
    default: RaiseInvalidOp();
  }
}

bool CompareResolved(const TVarData& L, const TVarData& R, TVarOp Op) {
  // Custom operands leave before the Null test, so their handler decides what a comparison with
  // Null means.
  if (IsCustomType(L.VType) || IsCustomType(R.VType)) return CustomCompare(L, R, Op);
  bool NullL = L.VType == varNull, NullR = R.VType == varNull;
  if (NullL || NullR) {
    // Null equals only Null. The ordering operators answer false as soon as a Null takes part, so
    // even Null <= Null is false.
    if (Op == opCmpEQ) return NullL && NullR;
    if (Op == opCmpNE) return !(NullL && NullR);
    return false;
  }
  return Holds(CompareStandard(L, R), Op);
}

// Selects the shortcut that skips resolving and dispatch. A by-reference Integer carries a
// different code and takes the long way through VarOp or VarCompare.
bool BothInteger(const Variant& L, const Variant& R) {
  return L.Data().VType == varInteger && R.Data().VType == varInteger;
}
}  // namespace

// ---------------------------------------------------------------------------
// Entry points
// ---------------------------------------------------------------------------
Variant VarOp(const Variant& L, const Variant& R, TVarOp Op) {
  // These must outlive A and B, which may refer into them after a by-reference operand was
  // resolved.
  Variant ScratchL, ScratchR;
  const TVarData& A = Resolve(L.Data(), ScratchL);
  const TVarData& B = Resolve(R.Data(), ScratchR);
  if (IsCustomType(A.VType) || IsCustomType(B.VType)) return CustomBinaryOp(A, B, Op);
  switch (Op) {
    case opAdd: case opSubtract: case opMultiply: return Arith(A, B, Op);
    case opDivide: return Divide(A, B);
    case opIntDivide: case opModulus: case opShiftLeft: case opShiftRight:
    case opAnd: case opOr: case opXor:
      return IntegerOp(A, B, Op);
    default: RaiseInvalidOp();
  }
}

Variant VarUnaryOp(const Variant& V, TVarOp Op) {
  if (Op != opNegate && Op != opNot) RaiseInvalidOp();
  Variant Scratch;
  const TVarData& D = Resolve(V.Data(), Scratch);
  if (IsCustomType(D.VType)) {
    // UnaryOp changes its argument in place, so it works on the Variant that becomes the result.
    Variant Result(D);
    HandlerOf(D.VType)->UnaryOp(Result.Data(), Op);
    return Result;
  }
  return Op == opNegate ? Negate(D) : Not(D);
}

Variant operator+(const Variant& L, const Variant& R) {
  if (BothInteger(L, R)) return IntResult(Int64(L.Data().VInteger) + R.Data().VInteger, false);
  return VarOp(L, R, opAdd);
}

Variant operator-(const Variant& L, const Variant& R) {
  if (BothInteger(L, R)) return IntResult(Int64(L.Data().VInteger) - R.Data().VInteger, false);
  return VarOp(L, R, opSubtract);
}

Variant operator*(const Variant& L, const Variant& R) {
  // Both factors are 32-bit, so the product is at most 2^62 in magnitude and cannot overflow
  // Int64.
  if (BothInteger(L, R)) return IntResult(Int64(L.Data().VInteger) * R.Data().VInteger, false);
  return VarOp(L, R, opMultiply);
}

Variant operator/(const Variant& L, const Variant& R) { return VarOp(L, R, opDivide); }
Variant operator%(const Variant& L, const Variant& R) { return VarOp(L, R, opModulus); }
Variant IntDiv(const Variant& L, const Variant& R) { return VarOp(L, R, opIntDivide); }
Variant operator&(const Variant& L, const Variant& R) { return VarOp(L, R, opAnd); }
Variant operator|(const Variant& L, const Variant& R) { return VarOp(L, R, opOr); }
Variant operator^(const Variant& L, const Variant& R) { return VarOp(L, R, opXor); }
Variant operator<<(const Variant& L, const Variant& R) { return VarOp(L, R, opShiftLeft); }
Variant operator>>(const Variant& L, const Variant& R) { return VarOp(L, R, opShiftRight); }
Variant operator-(const Variant& V) { return VarUnaryOp(V, opNegate); }
// Both ! and ~ run opNot, so ! on Integer 5 gives the bitwise -6, not False.
Variant operator!(const Variant& V) { return VarUnaryOp(V, opNot); }
Variant operator~(const Variant& V) { return VarUnaryOp(V, opNot); }

Variant& Variant::operator+=(const Variant& R) {
  if (FData.VType == varString && IsStrType(R.FData.VType)) {
    auto* Block = static_cast<TVarStrBlock*>(FData.VString);
    // Appending in place spares a copy of the growing text, but is allowed only while this Variant
    // is the block's sole holder; others sharing it would see their text change. A shared or null
    // block goes through operator+, which also yields a varString.
    if (Block && Block->RefCount.load(std::memory_order_acquire) == 1) {
      Block->Text += StrOf(R.FData);
      return *this;
    }
  }
  return *this = *this + R;
}

Variant& Variant::operator-=(const Variant& R) { return *this = *this - R; }
Variant& Variant::operator*=(const Variant& R) { return *this = *this * R; }
Variant& Variant::operator/=(const Variant& R) { return *this = *this / R; }

bool VarCompare(const Variant& L, const Variant& R, TVarOp Op) {
  Variant ScratchL, ScratchR;
  return CompareResolved(Resolve(L.Data(), ScratchL), Resolve(R.Data(), ScratchR), Op);
}

bool operator==(const Variant& L, const Variant& R) {
  if (BothInteger(L, R)) return L.Data().VInteger == R.Data().VInteger;
  return VarCompare(L, R, opCmpEQ);
}

bool operator!=(const Variant& L, const Variant& R) {
  if (BothInteger(L, R)) return L.Data().VInteger != R.Data().VInteger;
  return VarCompare(L, R, opCmpNE);
}

bool operator<(const Variant& L, const Variant& R) {
  if (BothInteger(L, R)) return L.Data().VInteger < R.Data().VInteger;
  return VarCompare(L, R, opCmpLT);
}

bool operator<=(const Variant& L, const Variant& R) { return VarCompare(L, R, opCmpLE); }
bool operator>(const Variant& L, const Variant& R) { return VarCompare(L, R, opCmpGT); }
bool operator>=(const Variant& L, const Variant& R) { return VarCompare(L, R, opCmpGE); }

TVariantRelationship VarCompareValue(const Variant& A, const Variant& B) {
  // Empty and Null match only themselves here, so Empty against Integer 0 is vrNotEqual, although
  // VarCompare treats Empty as a number in that pairing.
  if (VarIsEmpty(A)) return VarIsEmpty(B) ? vrEqual : vrNotEqual;
  if (VarIsNull(A)) return VarIsNull(B) ? vrEqual : vrNotEqual;
  if (VarIsEmpty(B) || VarIsNull(B)) return vrNotEqual;
  Variant ScratchA, ScratchB;
  const TVarData& L = Resolve(A.Data(), ScratchA);
  const TVarData& R = Resolve(B.Data(), ScratchB);
  if (IsCustomType(L.VType) || IsCustomType(R.VType)) {
    // CompareOp answers one yes-or-no question at a time, so up to three calls are needed. If all
    // say no, the values are merely unequal.
    if (CustomCompare(L, R, opCmpEQ)) return vrEqual;
    if (CustomCompare(L, R, opCmpLT)) return vrLessThan;
    return CustomCompare(L, R, opCmpGT) ? vrGreaterThan : vrNotEqual;
  }
  switch (CompareStandard(L, R)) {
    case TRel::Equal: return vrEqual;
    case TRel::Less: return vrLessThan;
    case TRel::Greater: return vrGreaterThan;
    default: return vrNotEqual;
  }
}

bool VarSameValue(const Variant& A, const Variant& B) { return VarCompareValue(A, B) == vrEqual; }

}  // namespace vcl
