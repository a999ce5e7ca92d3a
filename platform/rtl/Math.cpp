/*
 * Carries out the numeric helpers as thin calls into the C++ math library plus a few algorithms of
 * its own. The tolerant comparisons all rest on one template, which picks a tolerance when the
 * caller gives none. Decimal rounding goes through a scale and unscale pair built on integer
 * powers. The array functions share templates that serve both vectors and braced lists. No state
 * is kept here, and domain errors surface as exceptions only where a function checks for them.
 */
#include "Math.h"

#include <algorithm>
#include <numeric>

#include "SysConst.h"

namespace vcl {

// Equality within the tolerance is settled first, so the ordering test only sees values that
// differ. A NaN operand fails both tests and comes out as GreaterThanValue.
TValueRelationship CompareValue(Extended A, Extended B, Extended Epsilon) {
  if (SameValue(A, B, Epsilon)) return EqualsValue;
  return A < B ? LessThanValue : GreaterThanValue;
}
TValueRelationship CompareValue(Double A, Double B, Double Epsilon) {
  if (SameValue(A, B, Epsilon)) return EqualsValue;
  return A < B ? LessThanValue : GreaterThanValue;
}
TValueRelationship CompareValue(Int64 A, Int64 B) { return A < B ? -1 : A > B ? 1 : 0; }
TValueRelationship CompareValue(Integer A, Integer B) { return A < B ? -1 : A > B ? 1 : 0; }

Extended Power(Extended Base, Extended Exponent) {
  if (Exponent == 0) return 1;
  // The MaxInt bound keeps the cast to Integer in range. Whole exponents take this path, so
  // Power(-2, 3) gives -8; a negative base with a fractional exponent reaches std::pow and yields
  // NaN.
  if (Exponent == std::trunc(Exponent) && std::fabs(Exponent) <= MaxInt) return IntPower(Base, Integer(Exponent));
  return std::pow(Base, Exponent);
}

// Square and multiply: one pass per bit of the exponent. For 3^5 (binary 101) R becomes 3, B goes
// 9 then 81, and R ends as 243.
Extended IntPower(Extended Base, Integer Exponent) {
  // Widened before negating, because the lowest Integer has no positive counterpart in its own
  // type.
  Int64 N = Exponent < 0 ? -Int64(Exponent) : Exponent;
  Extended R = 1, B = Base;
  while (N) {
    if (N & 1) R *= B;
    B *= B;
    N >>= 1;
  }
  return Exponent < 0 ? 1 / R : R;
}

Int64 Floor64(Extended X) { return Trunc(std::floor(X)); }
Int64 Ceil64(Extended X) { return Trunc(std::ceil(X)); }
Integer Floor(Extended X) {
  Int64 V = Floor64(X);
  // The lower bound is built in Int64, since -MaxInt - 1 is still a valid Integer and must pass.
  if (V > MaxInt || V < -Int64(MaxInt) - 1) throw EInvalidOp(SInvalidOp);
  return Integer(V);
}
Integer Ceil(Extended X) {
  Int64 V = Ceil64(X);
  if (V > MaxInt || V < -Int64(MaxInt) - 1) throw EInvalidOp(SInvalidOp);
  return Integer(V);
}

namespace {
// Scales by an exact power of ten: multiplying by 100 is exact where dividing by 0.01 is not.
inline long double Scale(long double V, Integer Digit) {
  return Digit < 0 ? V * IntPower(10, -Digit) : V / IntPower(10, Digit);
}
inline long double Unscale(long double V, Integer Digit) {
  return Digit < 0 ? V / IntPower(10, -Digit) : V * IntPower(10, Digit);
}
}  // namespace

Double RoundTo(Double AValue, Integer ADigit) {
  // nearbyint follows the current rounding mode, which by default takes halves to even: 1250 with
  // ADigit 2 scales to 12.5, rounds to 12 and returns 1200.
  return Double(Unscale(std::nearbyint(Scale(AValue, ADigit)), ADigit));
}

Double SimpleRoundTo(Double AValue, Integer ADigit) {
  long double S = Scale(AValue, ADigit);
  // Half a unit is added away from zero and the fraction cut off, so 1250 with ADigit 2 gives 1300
  // and -1250 gives -1300.
  S = AValue < 0 ? std::trunc(S - 0.5L) : std::trunc(S + 0.5L);
  return Double(Unscale(S, ADigit));
}

template <class T>
static bool SameValueT(T A, T B, T Epsilon, T Resolution) {
  // The tolerance scales with the smaller magnitude but never drops below Resolution, which keeps
  // comparisons near zero workable. For Doubles around 1000 it is about 1E-9.
  if (Epsilon == 0) Epsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * Resolution, Resolution);
  return A > B ? (A - B) <= Epsilon : (B - A) <= Epsilon;
}
bool SameValue(Extended A, Extended B, Extended Epsilon) {
  return SameValueT<Extended>(A, B, Epsilon, ExtendedResolution);
}
bool SameValue(Double A, Double B, Double Epsilon) { return SameValueT<Double>(A, B, Epsilon, DoubleResolution); }
bool SameValue(Single A, Single B, Single Epsilon) { return SameValueT<Single>(A, B, Epsilon, SingleResolution); }
bool IsZero(Extended A, Extended Epsilon) {
  if (Epsilon == 0) Epsilon = ExtendedResolution;
  return std::fabs(A) <= Epsilon;
}

Extended Log10(Extended X) { return std::log10(X); }
Extended Log2(Extended X) { return std::log2(X); }
// A quotient of natural logarithms, so even LogN(10, 1000) may be off in the last digits.
Extended LogN(Extended Base, Extended X) { return std::log(X) / std::log(Base); }
// log1p keeps the digits that forming 1 + X would lose for tiny X.
Extended LnXP1(Extended X) { return std::log1p(X); }
Extended Tan(Extended X) { return std::tan(X); }
Extended Cotan(Extended X) { return 1 / std::tan(X); }
Extended ArcCos(Extended X) { return std::acos(X); }
Extended ArcSin(Extended X) { return std::asin(X); }
Extended ArcTan2(Extended Y, Extended X) { return std::atan2(Y, X); }
Extended Hypot(Extended X, Extended Y) { return std::hypot(X, Y); }
Extended Cosh(Extended X) { return std::cosh(X); }
Extended Sinh(Extended X) { return std::sinh(X); }
Extended Tanh(Extended X) { return std::tanh(X); }

void DivMod(Integer Dividend, Word Divisor, Word& Result, Word& Remainder) {
  // Checked first because integer division by zero is undefined. The quotient must fit a Word to
  // survive the narrowing below.
  if (Divisor == 0) throw EDivByZero(SDivByZero);
  Result = Word(Dividend / Divisor);
  Remainder = Word(Dividend % Divisor);
}

Integer RandomRange(Integer AFrom, Integer ATo) {
  // Reversed bounds are swapped, so the smaller one is always the offset. The difference itself
  // must fit an Integer.
  if (AFrom > ATo) return Random(AFrom - ATo) + ATo;
  return Random(ATo - AFrom) + AFrom;
}

namespace {
template <class C>
Double SumOf(const C& D) {
  // Accumulates in long double and rounds to Double once at the end. Empty data sums to 0.
  long double S = 0;
  for (Double V : D) S += V;
  return Double(S);
}
template <class C>
Int64 SumIntOf(const C& D) {
  // An Int64 total lets the sum exceed the Integer range.
  Int64 S = 0;
  for (Integer V : D) S += V;
  return S;
}
template <class C>
auto MaxOf(const C& D) {
  // max_element returns the end iterator for empty data, which must not be dereferenced.
  if (D.size() == 0) throw EMathError(SInvalidSourceArray);
  return *std::max_element(D.begin(), D.end());
}
template <class C>
auto MinOf(const C& D) {
  if (D.size() == 0) throw EMathError(SInvalidSourceArray);
  return *std::min_element(D.begin(), D.end());
}
template <class C>
Double MeanOf(const C& D) {
  // Without this check an empty array would divide 0 by 0.
  if (D.size() == 0) throw EMathError(SInvalidSourceArray);
  return SumOf(D) / Double(D.size());
}
}  // namespace

Double Sum(const std::vector<Double>& Data) { return SumOf(Data); }
Double Sum(std::initializer_list<Double> Data) { return SumOf(Data); }
Int64 SumInt(const std::vector<Integer>& Data) { return SumIntOf(Data); }
Int64 SumInt(std::initializer_list<Integer> Data) { return SumIntOf(Data); }
Double Mean(const std::vector<Double>& Data) { return MeanOf(Data); }
Double Mean(std::initializer_list<Double> Data) { return MeanOf(Data); }
Double MaxValue(const std::vector<Double>& Data) { return MaxOf(Data); }
Double MaxValue(std::initializer_list<Double> Data) { return MaxOf(Data); }
Double MinValue(const std::vector<Double>& Data) { return MinOf(Data); }
Double MinValue(std::initializer_list<Double> Data) { return MinOf(Data); }
Integer MaxIntValue(const std::vector<Integer>& Data) { return MaxOf(Data); }
Integer MaxIntValue(std::initializer_list<Integer> Data) { return MaxOf(Data); }
Integer MinIntValue(const std::vector<Integer>& Data) { return MinOf(Data); }
Integer MinIntValue(std::initializer_list<Integer> Data) { return MinOf(Data); }

}  // namespace vcl
