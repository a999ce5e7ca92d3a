// Math: the framework's numeric helpers.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

#include "SysUtils.h"

namespace vcl {

using TValueSign = Integer;          // -1, 0, 1
using TValueRelationship = Integer;  // -1, 0, 1
constexpr TValueSign NegativeValue = -1, ZeroValue = 0, PositiveValue = 1;
constexpr TValueRelationship LessThanValue = -1, EqualsValue = 0, GreaterThanValue = 1;

// NaN compares unequal to everything, itself included, so test for it with IsNan and not with ==.
inline const Double NaN = std::numeric_limits<Double>::quiet_NaN();
inline const Double Infinity = std::numeric_limits<Double>::infinity();
inline const Double NegInfinity = -std::numeric_limits<Double>::infinity();
// The smallest positive value, not the most negative one; the lower end of the range is
// -MaxSingle. MinDouble and MaxDouble relate the same way.
constexpr Double MinSingle = 1.4012984643248170709e-45;
constexpr Double MaxSingle = 340282346638528859811704183484516925440.0;
constexpr Double MinDouble = 4.9406564584124654418e-324;
constexpr Double MaxDouble = 1.7976931348623157081e+308;
// Widens the three resolutions below, giving about 1E-16 for Extended, 1E-12 for Double and 1E-4
// for Single. They are the default tolerances of SameValue, and changing one shifts every
// comparison that passes no Epsilon.
constexpr Extended FuzzFactor = 1000;
constexpr Extended ExtendedResolution = 1E-19L * FuzzFactor;
constexpr Double DoubleResolution = 1E-15 * 1000;
constexpr Single SingleResolution = 1E-7f * 1000;

// Min/Max of mixed arithmetic types: the result has their common type.
template <class A, class B>
constexpr std::common_type_t<A, B> Min(A X, B Y) {
  using T = std::common_type_t<A, B>;
  // Both sides are converted before comparing, so Min(3, 2.5) is the Double 2.5. When the
  // comparison is false, as with a NaN on either side, Y is returned.
  return T(X) < T(Y) ? T(X) : T(Y);
}
template <class A, class B>
constexpr std::common_type_t<A, B> Max(A X, B Y) {
  using T = std::common_type_t<A, B>;
  return T(X) > T(Y) ? T(X) : T(Y);
}
// The result keeps the type of Value and the bounds are converted to it: an Integer Value of 5
// with AMax 2.7 gives 2. A NaN passes through unchanged.
template <class T, class L, class H>
constexpr T EnsureRange(T Value, L AMin, H AMax) {
  if (Value < T(AMin)) return T(AMin);
  if (Value > T(AMax)) return T(AMax);
  return Value;
}
// Both ends are inclusive. Unlike EnsureRange, the bounds are not converted to T first, so an
// Integer 3 is outside 0 to 2.7. NaN is never in range.
template <class T, class L, class H>
constexpr bool InRange(T Value, L AMin, H AMax) {
  return Value >= AMin && Value <= AMax;
}
// Negative zero and NaN both give 0.
template <class T>
constexpr TValueSign Sign(T Value) {
  return Value < T(0) ? -1 : Value > T(0) ? 1 : 0;
}
// -1 / 0 / 1; floats equal within Epsilon (see SameValue) compare as 0.
TValueRelationship CompareValue(Extended A, Extended B, Extended Epsilon = 0);
// Two Single arguments promote to this overload and so get the Double tolerance.
TValueRelationship CompareValue(Double A, Double B, Double Epsilon = 0);
// The integer overloads compare exactly, without a tolerance.
TValueRelationship CompareValue(Int64 A, Int64 B);
TValueRelationship CompareValue(Integer A, Integer B);

Extended Power(Extended Base, Extended Exponent);  // 0^0 = 1; negative base needs an integral exponent
// Exponent 0 gives 1 for any Base; a negative exponent gives the reciprocal of the positive power.
Extended IntPower(Extended Base, Integer Exponent);
// Floor and Ceil raise EInvalidOp when the result does not fit an Integer; Floor(-1.5) is -2 and
// Ceil(-1.5) is -1.
Integer Floor(Extended X);
Integer Ceil(Extended X);
Int64 Floor64(Extended X);
Int64 Ceil64(Extended X);
// Digit: the power of ten to round to (-2 = hundredths). RoundTo rounds halves
// to even, SimpleRoundTo away from zero.
Double RoundTo(Double AValue, Integer ADigit);
Double SimpleRoundTo(Double AValue, Integer ADigit = -2);
inline bool IsNan(Extended X) { return std::isnan(X); }
inline bool IsInfinite(Extended X) { return std::isinf(X); }
// Equal within Epsilon; Epsilon 0 means a relative tolerance for the type.
bool SameValue(Extended A, Extended B, Extended Epsilon = 0);
bool SameValue(Double A, Double B, Double Epsilon = 0);
bool SameValue(Single A, Single B, Single Epsilon = 0);
// The tolerance is absolute, and a Double argument still gets the tighter Extended default.
// IsZero(1E-13) is therefore false although SameValue(1E-13, 0.0) is true; pass an Epsilon for
// Double results.
bool IsZero(Extended A, Extended Epsilon = 0);
Extended Log10(Extended X);
Extended Log2(Extended X);
Extended LogN(Extended Base, Extended X);
Extended LnXP1(Extended X);
// The factor is a long double constant, so each conversion costs one multiplication.
constexpr Extended DegToRad(Extended Degrees) { return Degrees * (3.14159265358979323846264338327950288L / 180); }
constexpr Extended RadToDeg(Extended Radians) { return Radians * (180 / 3.14159265358979323846264338327950288L); }
Extended Tan(Extended X);
Extended Cotan(Extended X);
Extended ArcCos(Extended X);
Extended ArcSin(Extended X);
// Y comes first; the signs of both arguments select the quadrant.
Extended ArcTan2(Extended Y, Extended X);
Extended Hypot(Extended X, Extended Y);
Extended Cosh(Extended X);
Extended Sinh(Extended X);
Extended Tanh(Extended X);
void DivMod(Integer Dividend, Word Divisor, Word& Result, Word& Remainder);
// AFrom <= result < ATo (either order of the bounds), from Random.
Integer RandomRange(Integer AFrom, Integer ATo);

Double Sum(const std::vector<Double>& Data);
Double Sum(std::initializer_list<Double> Data);
Int64 SumInt(const std::vector<Integer>& Data);
Int64 SumInt(std::initializer_list<Integer> Data);
// Raises EMathError for an empty array, whereas Sum and SumInt return 0.
Double Mean(const std::vector<Double>& Data);
Double Mean(std::initializer_list<Double> Data);
// Of an empty array: raise EInvalidArgument-style EMathError.
Double MaxValue(const std::vector<Double>& Data);
Double MaxValue(std::initializer_list<Double> Data);
Double MinValue(const std::vector<Double>& Data);
Double MinValue(std::initializer_list<Double> Data);
Integer MaxIntValue(const std::vector<Integer>& Data);
Integer MaxIntValue(std::initializer_list<Integer> Data);
Integer MinIntValue(const std::vector<Integer>& Data);
Integer MinIntValue(std::initializer_list<Integer> Data);

}  // namespace vcl
