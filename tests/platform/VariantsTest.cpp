/*
 * Pins down how Variant values convert, combine, compare, live in arrays and travel through
 * published properties. Many tests are tables: a row holds operands and the expected result, and a
 * loop runs the library call under a trace that names the failing row. Result types are checked
 * next to values, because equal values of different types compare as the same. Helper types count
 * references or own heap memory, so that a missed or doubled copy or release shows up. The custom
 * type and the property tests build on the conversion rules set out in the first tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "SysUtils.h"
#include "TypInfo.h"
#include "Variants.h"

using namespace vcl;

namespace {

Variant Typed(TVarType T, const Variant& V) { return VarAsType(V, T); }

// Builds the trace text for table rows, for example "Integer 12". Null is answered by name because
// its text would be empty, and arrays stop at their type name so that no text conversion is asked
// of them.
String Describe(const Variant& V) {
  if (VarIsNull(V)) return "Null";
  if (VarIsArray(V)) return VarTypeAsText(VarType(V));
  return VarTypeAsText(VarType(V)) + " " + VarToStr(V);
}

// E is named by the caller and F is deduced. An exception that is not an E passes through and
// fails the test, while a call that raises nothing returns a marker that matches no expected
// message.
template <class E, class F>
String MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (E& Ex) {
    return Ex.Message();
  }
  return "<no exception>";
}

// Counts references so tests can see the variant's AddRef/Release pairs.
class TCountedIntf : public IInterface {
 public:
  HRESULT QueryInterface(const TGUID&, void** Obj) override {
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  Integer AddRef() override { return ++Refs; }
  // Does not delete at zero, so the object can sit on the stack and its count can still be read
  // after the last variant has let go.
  Integer Release() override { return --Refs; }
  Integer Refs = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------
TEST(VariantConversion, ToInteger) {
  struct Case { Variant V; Integer Expected; };
  // True converts to -1, not 1. Text may be hexadecimal with a dollar sign, and text with a
  // fraction is rounded like a number, so "2.5" gives 2. A date rounds on its day number: 45000.75
  // becomes 45001.
  const Case Cases[] = {
      {Variant(), 0},
      {Variant(short(-7)), -7},
      {Variant((unsigned char)200), 200},
      {Variant(Int64(123)), 123},
      {Variant(2.5), 2},  // halves round to even
      {Variant(3.5), 4},
      {Variant(-2.5), -2},
      {Variant(Currency(2.5)), 2},
      {Variant(Currency(3.5)), 4},
      {Variant(true), -1},
      {Variant(false), 0},
      {Variant("42"), 42},
      {Variant("$FF"), 255},
      {Variant("2.5"), 2},
      {VarFromDateTime(45000.75), 45001},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Describe(C.V));
    EXPECT_EQ(C.V.AsInteger(), C.Expected);
    EXPECT_EQ(VarType(Typed(varInteger, C.V)), varInteger);
  }
}

TEST(VariantConversion, ToStringBooleanAndDouble) {
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(false).AsString(), "False");
  EXPECT_EQ(Variant(1.5).AsString(), "1.5");
  EXPECT_EQ(Variant(Currency(12.25)).AsString(), "12.25");
  EXPECT_EQ(Variant(Int64(-9000000000)).AsString(), "-9000000000");
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant('x').AsString(), "x");
  // A date that falls on a whole day renders as the date alone, with no time part.
  EXPECT_EQ(VarToStr(VarFromDateTime(EncodeDate(2024, 1, 2))), DateToStr(EncodeDate(2024, 1, 2)));

  struct BoolCase { Variant V; bool Expected; };
  // Text is accepted as a Boolean name in either case shown, or as a number where nonzero means
  // true, so "-3" is true and "0" is false. Other words, such as "yes", raise a cast error, as
  // ErrorsNameBothTypes shows.
  const BoolCase Bools[] = {{Variant("True"), true}, {Variant("false"), false}, {Variant("0"), false},
                            {Variant("-3"), true},   {Variant(0.0), false},     {Variant(7), true},
                            {Variant(), false}};
  for (const BoolCase& C : Bools) {
    SCOPED_TRACE(Describe(C.V));
    EXPECT_EQ(C.V.AsBoolean(), C.Expected);
  }

  EXPECT_DOUBLE_EQ(Variant("1.25").AsDouble(), 1.25);
  EXPECT_DOUBLE_EQ(Variant(true).AsDouble(), -1);
  // Currency keeps four decimals as a scaled integer, so 12.3456 is held as 123456.
  EXPECT_EQ(Variant("12.3456").AsCurrency(), Currency::FromScaled(123456));
  EXPECT_EQ(Variant(Int64(5000000000)).AsInt64(), 5000000000);
}

TEST(VariantConversion, VarAsTypeKeepsTheRequestedType) {
  Variant S = VarAsType(Variant(12), varString);
  EXPECT_EQ(VarType(S), varString);
  EXPECT_EQ(VarToStr(S), "12");
  Variant I = VarAsType(Variant("12"), varSmallint);
  EXPECT_EQ(VarType(I), varSmallint);
  // Reads the raw field to prove the value is stored as a Smallint and not merely labelled as one.
  EXPECT_EQ(I.Data().VSmallInt, 12);
  EXPECT_EQ(VarType(VarAsType(Variant(1), varCurrency)), varCurrency);
  EXPECT_EQ(VarType(VarAsType(Variant(1.5), varSingle)), varSingle);
  EXPECT_EQ(VarType(VarAsType(Variant("True"), varBoolean)), varBoolean);
  // The text is produced by DateToStr, so the round trip does not depend on a particular date
  // format.
  TDateTime D = VarToDateTime(Variant(DateToStr(EncodeDate(2024, 3, 4))));
  EXPECT_EQ(D, EncodeDate(2024, 3, 4));
}

TEST(VariantConversion, ErrorsNameBothTypes) {
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Null().AsInteger(); }),
            "Could not convert variant of type (Null) into type (Integer)");
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("abc").AsDouble(); }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Null().AsString(); }),
            "Could not convert variant of type (Null) into type (String)");
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("yes").AsBoolean(); }),
            "Could not convert variant of type (String) into type (Boolean)");
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { VarAsType(VarArrayOf({1}), varInteger); }),
            "Could not convert variant of type (Array Variant) into type (Integer)");
  // Integer sources that do not fit raise the range error, while floating-point sources raise the
  // overflow error. So 300 into a Byte is a range error, and 1e20 into an Integer is an overflow.
  // NaN, which has no integer value, also counts as overflow.
  EXPECT_THROW(Variant(Int64(1) << 40).AsInteger(), EVariantRangeCheckError);
  EXPECT_THROW(VarAsType(Variant(300), varByte), EVariantRangeCheckError);
  EXPECT_THROW(VarAsType(Variant(-1), varLongWord), EVariantRangeCheckError);
  EXPECT_EQ(MessageOf<EVariantOverflowError>([] { Variant(1e20).AsInteger(); }),
            "Overflow while converting variant of type (Double) into type (Integer)");
  EXPECT_THROW(Variant(std::nan("")).AsInt64(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantOverflowError);
  EXPECT_THROW(VarAsType(Variant(1e300), varSingle), EVariantOverflowError);
  // Refused by the constructor itself: the largest unsigned 64-bit value, 2^64 - 1, lies above the
  // Int64 maximum of 2^63 - 1.
  EXPECT_THROW(Variant(std::numeric_limits<unsigned long long>::max()), EVariantOverflowError);
}

TEST(VariantConversion, NullAndEmptyRoutines) {
  EXPECT_EQ(VarToStr(Null()), "");
  // The default replaces Null only. An empty variant still converts to an empty string, as the
  // next check shows.
  EXPECT_EQ(VarToStrDef(Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStrDef(Variant(), "n/a"), "");
  EXPECT_EQ(VarToStrDef(Variant(3), "n/a"), "3");
  // UTF-8 becomes UTF-16: the two-byte letter turns into one unit, and the four-byte character
  // into a surrogate pair.
  EXPECT_EQ(VarToWideStr(Variant("h\xC3\xA9\xF0\x9F\x98\x80")), u"h\u00E9\U0001F600");
  EXPECT_TRUE(VarIsEmpty(Unassigned()));
  EXPECT_TRUE(VarIsNull(Null()));
  EXPECT_TRUE(VarIsClear(Variant()));
  // Clear means holding nothing. Null is a value in its own right, so it is not clear.
  EXPECT_FALSE(VarIsClear(Null()));
  Variant V = "text";
  VarClear(V);
  EXPECT_TRUE(VarIsEmpty(V));
  Variant Copy;
  VarCopy(Copy, Variant(7));
  EXPECT_EQ(Copy, 7);
}

TEST(VariantConversion, TypePredicatesAndNames) {
  struct Case { Variant V; const char* Name; bool Ordinal, Float, Str; };
  // Numeric is defined as ordinal or float. Boolean therefore counts as numeric through the
  // ordinal column, and Currency through the float column, while a date belongs to neither group.
  const Case Cases[] = {
      {Variant(), "Empty", false, false, false},
      {Null(), "Null", false, false, false},
      {Variant(short(1)), "Smallint", true, false, false},
      {Variant(1), "Integer", true, false, false},
      {Variant(1.f), "Single", false, true, false},
      {Variant(1.0), "Double", false, true, false},
      {Variant(Currency(1)), "Currency", false, true, false},
      {VarFromDateTime(1), "Date", false, false, false},
      {Variant(true), "Boolean", true, false, false},
      {Variant((signed char)1), "ShortInt", true, false, false},
      {Variant((unsigned char)1), "Byte", true, false, false},
      {Variant((unsigned short)1), "Word", true, false, false},
      {Variant(1u), "LongWord", true, false, false},
      {Variant(Int64(1)), "Int64", true, false, false},
      {Variant("s"), "String", false, false, true},
      {VarAsType(Variant("s"), varOleStr), "OleStr", false, false, true},
      {VarArrayOf({1}), "Array Variant", false, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(VarTypeAsText(VarType(C.V)), C.Name);
    EXPECT_EQ(VarIsOrdinal(C.V), C.Ordinal);
    EXPECT_EQ(VarIsFloat(C.V), C.Float);
    EXPECT_EQ(VarIsNumeric(C.V), C.Ordinal || C.Float);
    EXPECT_EQ(VarIsStr(C.V), C.Str);
  }
  EXPECT_TRUE(VarIsType(Variant(1), {varString, varInteger}));
  // A code without a known name falls back to hexadecimal, padded to four digits.
  EXPECT_EQ(VarTypeAsText(0x0103), "$0103");
}

TEST(VariantConversion, ByReferenceValuesReadThroughThePointer) {
  Integer I = 41;
  Variant R;
  // A reference is built by hand: VPointer takes the variable's address, and varByRef is combined
  // with that variable's type. The variant does not own the variable, which has to outlive it and
  // must really have the stated type.
  R.Data().VPointer = &I;
  R.Data().VType = varByRef | varInteger;
  EXPECT_EQ(R + 1, 42);
  I = 9;
  // The text follows the new value of I, so nothing was cached when the reference was made or
  // first read.
  EXPECT_EQ(VarToStr(R), "9");

  String S = "abc";
  Variant RS;
  RS.Data().VPointer = &S;
  RS.Data().VType = varByRef | varString;
  EXPECT_EQ((RS + "d").AsString(), "abcd");

  Variant Target = Null();
  Variant RV;
  RV.Data().VPointer = &Target;
  RV.Data().VType = varByRef | varVariant;
  // Type tests look through a reference to another variant and answer for the variable behind it.
  EXPECT_TRUE(VarIsNull(RV));
  Variant Copy = RV;  // copies the reference, not the variable
  Target = 5;
  EXPECT_EQ(Copy.AsInteger(), 5);

  Target = VarArrayOf({1, 2});
  EXPECT_EQ(VarArrayDimCount(RV), 1);
  // Writing an element through the reference changes the array in Target itself and not a private
  // copy.
  RV.PutElement({0}, 7);
  EXPECT_EQ(Target[0], 7);
}

TEST(VariantConversion, StringTextReadInPlaceOnlyForStrings) {
  Variant A = "abc";
  Variant B = A;
  const String* P = VarStrPtr(B);
  ASSERT_NE(P, nullptr);
  EXPECT_EQ(*P, "abc");
  EXPECT_EQ(P, VarStrPtr(A));  // the shared text, not a copy
  for (TVarType T : {varOleStr, varUString}) {
    const Variant X = VarAsType(Variant("x"), T);
    const String* Q = VarStrPtr(X);
    ASSERT_NE(Q, nullptr) << T;
    EXPECT_EQ(*Q, "x");
  }
  const Variant Empty = String();
  // An empty string still gives a valid pointer to empty text, so a null result means that the
  // variant does not hold a string.
  ASSERT_NE(VarStrPtr(Empty), nullptr);
  EXPECT_EQ(*VarStrPtr(Empty), "");

  // Everything else needs its conversion: numbers, Null, references to strings.
  String S = "abc";
  Variant RS;
  RS.Data().VPointer = &S;
  RS.Data().VType = varByRef | varString;
  for (const Variant& V : {Variant(12), Variant(1.5), Null(), Unassigned(), RS})
    EXPECT_EQ(VarStrPtr(V), nullptr) << VarType(V);
}

// ---------------------------------------------------------------------------
// Operators
// ---------------------------------------------------------------------------
TEST(VariantOps, ResultTypesAndValues) {
  // Date arithmetic depends on the other operand. Adding or subtracting a number keeps a date, so
  // 45000 - 0.5 is the date 44999.5. Subtracting two dates gives a day count as Double, here 10,
  // and multiplying a date also drops to Double.
  const Variant Date = VarFromDateTime(45000);
  // Results widen when the type would be too small: MaxInt + 1 becomes Int64, and so does 1u - 2,
  // which is -1. Currency survives with integers but gives way to Double. Two strings concatenate
  // under addition and turn into numbers under other arithmetic, so "10" - "4" is 6. Empty takes
  // the neutral value of its partner, 0 or empty text, while Null makes the result Null, even for
  // Null and False.
  struct Case { Variant L; TVarOp Op; Variant R; TVarType Type; Variant Expected; };
  // Integer division truncates toward zero and the remainder takes the sign of the left side, so
  // -7 mod 3 is -1. Fractions are rounded before an integer division: 2.5 becomes 2. Two Booleans
  // stay Boolean, but a Boolean beside an integer acts as -1, so true and 5 is 5. Shifting right
  // fills with zeros: -1 shifted by 28 in 32 bits leaves four ones, which is 15.
  const Case Cases[] = {
      {1, opAdd, 2, varInteger, 3},
      {MaxInt, opAdd, 1, varInt64, Int64(MaxInt) + 1},
      {Int64(5), opAdd, 1, varInt64, Int64(6)},
      {short(300), opMultiply, short(300), varInteger, 90000},
      {1u, opSubtract, 2, varInt64, Int64(-1)},
      {1, opAdd, 0.5, varDouble, 1.5},
      {1.f, opAdd, 1, varDouble, 2.0},
      {1, opAdd, Currency(0.25), varCurrency, Currency(1.25)},
      {Currency(2), opMultiply, Currency(1.5), varCurrency, Currency(3)},
      {Currency(1), opAdd, 0.5, varDouble, 1.5},
      {Date, opAdd, 1, varDate, VarFromDateTime(45001)},
      {Date, opSubtract, 0.5, varDate, VarFromDateTime(44999.5)},
      {Date, opSubtract, VarFromDateTime(44990), varDouble, 10.0},
      {Date, opMultiply, 2, varDouble, 90000.0},
      {"ab", opAdd, "cd", varString, "abcd"},
      {"1", opAdd, 2, varDouble, 3.0},
      {"3", opMultiply, "4", varDouble, 12.0},
      {"10", opSubtract, "4", varDouble, 6.0},
      {Variant(), opAdd, 5, varInteger, 5},
      {Variant(), opAdd, "x", varString, "x"},
      {Variant(), opAdd, Variant(), varInteger, 0},
      {true, opAdd, true, varInteger, -2},
      {Null(), opAdd, 1, varNull, Null()},
      {"a", opAdd, Null(), varNull, Null()},
      {Null(), opAnd, false, varNull, Null()},
      {7, opDivide, 2, varDouble, 3.5},
      {Currency(1), opDivide, 4, varDouble, 0.25},
      {7, opIntDivide, 2, varInteger, 3},
      {-7, opIntDivide, 2, varInteger, -3},
      {7, opModulus, 3, varInteger, 1},
      {-7, opModulus, 3, varInteger, -1},
      {Int64(7), opModulus, 3, varInt64, Int64(1)},
      {2.5, opIntDivide, 1, varInteger, 2},
      {"9", opIntDivide, 2, varInteger, 4},
      {true, opAnd, false, varBoolean, false},
      {true, opOr, false, varBoolean, true},
      {true, opXor, true, varBoolean, false},
      {true, opAnd, "False", varBoolean, false},
      {12, opAnd, 10, varInteger, 8},
      {12, opOr, 3, varInteger, 15},
      {5, opXor, 3, varInteger, 6},
      {true, opAnd, 5, varInteger, 5},
      {1, opShiftLeft, 4, varInteger, 16},
      {-1, opShiftRight, 28, varInteger, 15},
      {Int64(1), opShiftLeft, 40, varInt64, Int64(1) << 40},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Describe(C.L) + " op " + IntToStr(C.Op) + " " + Describe(C.R));
    // The operator is the last argument here, although the table writes it between the operands.
    Variant R = VarOp(C.L, C.R, C.Op);
    // The type needs its own check, since VarSameValue treats 1.5 as a Double and as a Currency
    // alike. Comparing the names makes a failure readable.
    EXPECT_EQ(VarTypeAsText(VarType(R)), VarTypeAsText(C.Type));
    EXPECT_TRUE(VarSameValue(R, C.Expected)) << Describe(R);
  }
}

TEST(VariantOps, UnaryOperators) {
  struct Case { Variant V; TVarOp Op; TVarType Type; Variant Expected; };
  // The lowest 32-bit integer has no positive partner in 32 bits, so its negation widens to Int64.
  // Not is logical for Booleans and for text that names one, and bitwise for numbers: "6" becomes
  // 6 and then -7.
  const Case Cases[] = {
      {5, opNegate, varInteger, -5},
      {-MaxInt - 1, opNegate, varInt64, Int64(MaxInt) + 1},
      {1.5, opNegate, varDouble, -1.5},
      {Currency(2), opNegate, varCurrency, Currency(-2)},
      {"2", opNegate, varDouble, -2.0},
      {Null(), opNegate, varNull, Null()},
      {true, opNot, varBoolean, false},
      {0, opNot, varInteger, -1},
      {Int64(0), opNot, varInt64, Int64(-1)},
      {"True", opNot, varBoolean, false},
      {"6", opNot, varInteger, -7},
      {Null(), opNot, varNull, Null()},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Describe(C.V) + " op " + IntToStr(C.Op));
    Variant R = VarUnaryOp(C.V, C.Op);
    EXPECT_EQ(VarTypeAsText(VarType(R)), VarTypeAsText(C.Type));
    EXPECT_TRUE(VarSameValue(R, C.Expected)) << Describe(R);
  }
  EXPECT_EQ(-Variant(3), -3);
  EXPECT_EQ((!Variant(false)).AsBoolean(), true);
}

TEST(VariantOps, Errors) {
  EXPECT_EQ(MessageOf<EVariantTypeCastError>([] { Variant("abc") + 1; }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(MessageOf<EDivByZero>([] { IntDiv(1, 0); }), "Division by zero");
  // Integer operators report a zero divisor as EDivByZero. The slash operator divides as floating
  // point and raises EZeroDivide for 1 / 0, but EInvalidOp for 0 / 0, which has no defined value.
  EXPECT_THROW(Variant(1) % Variant(0), EDivByZero);
  EXPECT_EQ(MessageOf<EZeroDivide>([] { Variant(1) / Variant(0); }), "Floating point division by zero");
  EXPECT_THROW(Variant(0.0) / Variant(0), EInvalidOp);
  EXPECT_THROW(Variant(1e308) * Variant(10), EOverflow);
  // Int64 is the widest integer type here, so a sum past its end raises an error instead of
  // widening the way MaxInt + 1 does.
  EXPECT_THROW(Variant(INT64_MAX) + Variant(1), EVariantOverflowError);
  EXPECT_THROW(Variant(Currency::FromScaled(INT64_MAX)) + Variant(Currency(1)), EVariantOverflowError);
  // The quotient would be 2^63, one more than the largest Int64.
  EXPECT_THROW(IntDiv(Variant(INT64_MIN), Variant(-1)), EVariantOverflowError);
  EXPECT_EQ(MessageOf<EVariantInvalidOpError>([] { VarArrayOf({1}) + 1; }), "Invalid variant operation");
  // Declared outside the statement so that it outlives the temporary variant, which still has to
  // release its reference while the exception unwinds.
  TCountedIntf Obj;
  EXPECT_THROW(Variant(&Obj) + 1, EVariantInvalidOpError);
}

TEST(VariantOps, StringAppendLeavesCopiesAlone) {
  Variant A = "ab";
  Variant B = A;
  // B shares its text with A at this point, so the append has to give A its own text first or B
  // would change too.
  A += "cd";
  // The right operand is also the target. Its text must be read in full before or while the target
  // grows, giving "abcdabcd".
  A += A;
  EXPECT_EQ(A.AsString(), "abcdabcd");
  EXPECT_EQ(B.AsString(), "ab");
  Variant N = 1;
  N += 2;
  N *= 4;
  N -= 2;
  N /= 5;
  // The steps run 1, 3, 12, 10 and then 2. The final division makes the result a Double.
  EXPECT_TRUE(VarSameValue(N, 2.0));
}

// ---------------------------------------------------------------------------
// Comparisons
// ---------------------------------------------------------------------------
TEST(VariantCompare, Relations) {
  const Variant NaN = std::nan("");
  struct Case { Variant A, B; TVariantRelationship Expected; };
  // A string against a number compares as numbers, so "10" is above 9, while two strings compare
  // as text, so "10" is below "9". 9007199254740993 is 2^53 + 1, which a Double cannot hold;
  // converting it would round it down and make that pair look equal. Booleans order false before
  // true even though true converts to -1.
  const Case Cases[] = {
      {1, 1, vrEqual},
      {1, 2, vrLessThan},
      {"10", 9, vrGreaterThan},       // numeric
      {"10", "9", vrLessThan},        // textual
      {"abc", "abd", vrLessThan},
      {1.5, Currency(1.5), vrEqual},
      {Int64(9007199254740993), 9007199254740992.0, vrGreaterThan},
      {Currency(1), 1, vrEqual},
      {true, false, vrGreaterThan},
      {"True", true, vrEqual},
      {VarFromDateTime(2), 1.5, vrGreaterThan},
      {NaN, NaN, vrNotEqual},
      {Variant(), Variant(), vrEqual},
      {Null(), Null(), vrEqual},
      {Variant(), 0, vrNotEqual},
      {Null(), Variant(), vrNotEqual},
      {0, Null(), vrNotEqual},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Describe(C.A) + " vs " + Describe(C.B));
    EXPECT_EQ(VarCompareValue(C.A, C.B), C.Expected);
    EXPECT_EQ(VarSameValue(C.A, C.B), C.Expected == vrEqual);
  }
}

TEST(VariantCompare, OperatorsWithNullAndEmpty) {
  Variant N = Null();
  // Null equals only Null under the operators, and ordering tests that involve it are false,
  // including N <= N. A sort or a range check therefore cannot rely on "not less" meaning "greater
  // or equal".
  EXPECT_TRUE(N == Null());
  EXPECT_FALSE(N != Null());
  EXPECT_FALSE(N == 1);
  EXPECT_TRUE(N != 1);
  EXPECT_FALSE(N < 1);
  EXPECT_FALSE(N > 1);
  EXPECT_FALSE(N <= N);
  EXPECT_FALSE(N >= 1);
  // Empty acts as 0 or '' under the operators.
  EXPECT_TRUE(Variant() == 0);
  // This differs from VarCompareValue, which reports Empty and 0 as not equal.
  EXPECT_TRUE(Variant() == "");
  EXPECT_TRUE(Variant() < 1);
  EXPECT_TRUE(Variant(2) >= 2);
  EXPECT_TRUE(Variant("b") > "a");
  // Text that is not a number raises an error when compared with a number; it does not quietly
  // answer false.
  EXPECT_THROW((void)(Variant("x") < 1), EVariantTypeCastError);
  EXPECT_THROW((void)(VarArrayOf({1}) == VarArrayOf({1})), EVariantInvalidOpError);
}

// ---------------------------------------------------------------------------
// Interfaces and Format
// ---------------------------------------------------------------------------
TEST(VariantInterfaces, HoldAReference) {
  TCountedIntf Obj;
  {
    // The inner block ends the life of V, Copy and Arr before the final count is read.
    Variant V = &Obj;
    EXPECT_EQ(VarType(V), varUnknown);
    EXPECT_EQ(Obj.Refs, 1);
    Variant Copy = V;
    EXPECT_EQ(Obj.Refs, 2);
    // The array holds one reference for each of its two elements, which takes the count from 2 to
    // 4.
    Variant Arr = VarArrayOf({V, V});
    EXPECT_EQ(Obj.Refs, 4);
    VarClear(Copy);
    EXPECT_EQ(Obj.Refs, 3);
  }
  EXPECT_EQ(Obj.Refs, 0);
  // A null interface pointer gives a clear variant, so there is no reference to release.
  EXPECT_TRUE(VarIsClear(Variant(static_cast<IInterface*>(nullptr))));
}

TEST(VariantInterfaces, FormatRendersVariants) {
  Variant V = 42;
  Variant S = "x";
  EXPECT_EQ(Format("%s-%s", {V, S}), "42-x");
  Variant N = Null();
  // Format renders Null as empty text, whereas calling AsString on Null raises a cast error.
  EXPECT_EQ(Format("[%s]", {N}), "[]");
}

// ---------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------
TEST(VariantArrays, BoundsAndElements) {
  // Bounds come in low and high pairs, so this is a 3 by 2 array with indices 1 to 3 and -1 to 0.
  // Dimensions are counted from 1 in the bound queries.
  Variant A = VarArrayCreate({1, 3, -1, 0}, varInteger);
  EXPECT_EQ(VarType(A), varArray | varInteger);
  EXPECT_EQ(VarArrayDimCount(A), 2);
  EXPECT_EQ(VarArrayLowBound(A, 1), 1);
  EXPECT_EQ(VarArrayHighBound(A, 1), 3);
  EXPECT_EQ(VarArrayLowBound(A, 2), -1);
  EXPECT_EQ(VarArrayHighBound(A, 2), 0);
  for (Integer I = 1; I <= 3; ++I)
    for (Integer J = -1; J <= 0; ++J) A.PutElement({I, J}, I * 10 + J);
  // The loop stored I * 10 + J, which is 30 - 1 here.
  EXPECT_EQ(A.GetElement({3, -1}), 29);
  EXPECT_EQ(VarType(A.GetElement({1, 0})), varInteger);
  VarArrayPut(A, "7", {2, 0});  // converted to the element type
  EXPECT_EQ(VarType(VarArrayGet(A, {2, 0})), varInteger);
  EXPECT_EQ(VarArrayGet(A, {2, 0}), 7);
  // Asking a plain value for its dimension count is allowed and gives 0, unlike asking for its
  // bounds, which raises an error.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
}

TEST(VariantArrays, IndexErrorsKeepTheArray) {
  Variant A = VarArrayCreate({0, 2}, varInteger);
  A.PutElement({1}, 5);
  EXPECT_EQ(MessageOf<EVariantBadIndexError>([&] { A.GetElement({3}); }),
            "Variant or safe array index out of bounds");
  EXPECT_THROW(A.PutElement({-1}, 1), EVariantBadIndexError);
  // The number of indices has to match the number of dimensions; two indices into a
  // one-dimensional array count as out of bounds.
  EXPECT_THROW(A.GetElement({0, 0}), EVariantBadIndexError);
  EXPECT_THROW(VarArrayLowBound(A, 2), EVariantBadIndexError);
  // Conversion to the element type fails before anything is stored, so element 1 still holds 5
  // afterwards.
  EXPECT_THROW(A.PutElement({1}, "abc"), EVariantTypeCastError);
  EXPECT_THROW(A.PutElement({1}, Null()), EVariantTypeCastError);
  EXPECT_EQ(A[1], 5);
  EXPECT_EQ(MessageOf<EVariantNotAnArrayError>([] { Variant(1)[0]; }), "Variant is not an array");
  EXPECT_THROW(VarArrayHighBound(Variant("a"), 1), EVariantNotAnArrayError);
  Variant Bytes = VarArrayCreate({0, 1}, varByte);
  EXPECT_THROW(Bytes.PutElement({0}, 256), EVariantRangeCheckError);
}

TEST(VariantArrays, CreationErrors) {
  // An odd number of bounds leaves a low bound without its high bound.
  EXPECT_THROW(VarArrayCreate({0, 1, 2}, varInteger), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate({5, 3}, varInteger), EVariantArrayCreateError);
  // Each dimension has 2^31 elements, so the total of 2^62 bytes has to be refused and must not
  // wrap to a small size.
  EXPECT_THROW(VarArrayCreate({0, MaxInt, 0, MaxInt}, varByte), EVariantArrayCreateError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varNull), EVariantBadVarTypeError);
  // A high bound one below the low bound is the legal way to write an empty array, while 5 to 3
  // above is an error.
  Variant Empty = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(Empty, 1), -1);
  EXPECT_EQ(VarArrayDimCount(VarArrayOf({})), 1);
}

TEST(VariantArrays, RedimKeepsContents) {
  Variant A = VarArrayCreate({0, 1, 0, 1}, varVariant);
  A.PutElement({0, 0}, "a");
  A.PutElement({1, 0}, 2);
  A.PutElement({0, 1}, 3.5);
  A.PutElement({1, 1}, true);
  // Resizing moves the high bound of the last dimension and leaves the first as it was. Existing
  // elements stay at their indices, and the added ones start out Empty.
  VarArrayRedim(A, 3);
  EXPECT_EQ(VarArrayHighBound(A, 2), 3);
  EXPECT_EQ(A.GetElement({0, 0}), "a");
  EXPECT_EQ(A.GetElement({1, 0}), 2);
  EXPECT_EQ(A.GetElement({0, 1}), 3.5);
  EXPECT_EQ(A.GetElement({1, 1}), true);
  EXPECT_TRUE(VarIsEmpty(A.GetElement({1, 3})));
  VarArrayRedim(A, 0);
  EXPECT_EQ(A.GetElement({0, 0}), "a");
  EXPECT_THROW(A.GetElement({0, 1}), EVariantBadIndexError);
  // With a low bound of 0, -2 goes below the -1 that stands for an empty dimension. The failed
  // call leaves the bound at 0.
  EXPECT_THROW(VarArrayRedim(A, -2), EVariantBadIndexError);
  EXPECT_EQ(VarArrayHighBound(A, 2), 0);
  Variant NotArray = 1;
  EXPECT_THROW(VarArrayRedim(NotArray, 3), EVariantNotAnArrayError);
}

TEST(VariantArrays, CopiesAreIndependent) {
  Variant A = VarArrayOf({1, "two", VarArrayOf({3})});
  Variant B = A;
  // The first write to B must not reach A, even though B was made from it by plain assignment.
  B.PutElement({0}, 10);
  VarArrayRedim(B, 5);
  EXPECT_EQ(A[0], 1);
  EXPECT_EQ(VarArrayHighBound(A, 1), 2);
  EXPECT_EQ(A[2][0], 3);
  EXPECT_EQ(B[0], 10);
  // The stored value is the array as it was before this write, so A[1][1] still reads "two" and no
  // cycle arises.
  A.PutElement({1}, A);  // an array may hold a copy of itself
  EXPECT_EQ(A[1][1], "two");

  Variant S = VarArrayCreate({1, 2}, varString);
  // The integer is converted to the declared element type, so it reads back as the text "5".
  S.PutElement({1}, 5);
  Variant T = S;
  T.PutElement({1}, "x");
  EXPECT_EQ(S[1], "5");
  EXPECT_EQ(VarType(S[1]), varString);
}

TEST(VariantArrays, LockGivesDirectAccess) {
  Variant A = VarArrayCreate({0, 3}, varByte);
  Variant Shared = A;
  // Shared was copied from A before the lock. The raw pointer must therefore lead to storage that
  // belongs to A alone, otherwise the writes below would show in Shared, which has to stay 0.
  auto* P = static_cast<unsigned char*>(VarArrayLock(A));
  std::memcpy(P, "\x01\x02\x03\x04", 4);
  Variant Snapshot = A;  // taken while locked: must not follow later writes
  P[0] = 9;
  // Resizing, clearing or assigning could release the memory that P points into, so these raise an
  // error while the lock is held.
  EXPECT_THROW(VarArrayRedim(A, 10), EVariantArrayLockedError);
  EXPECT_THROW(VarClear(A), EVariantArrayLockedError);
  EXPECT_THROW(A = 1, EVariantArrayLockedError);
  VarArrayUnlock(A);
  // Locks and unlocks have to balance; an unlock without a matching lock is an error.
  EXPECT_THROW(VarArrayUnlock(A), EVariantError);
  EXPECT_EQ(A[0], 9);
  EXPECT_EQ(A[3], 4);
  EXPECT_EQ(Snapshot[0], 1);
  EXPECT_EQ(Shared[0], 0);
  VarArrayRedim(A, 1);
  EXPECT_EQ(VarArrayHighBound(A, 1), 1);
}

// ---------------------------------------------------------------------------
// Custom variant types
// ---------------------------------------------------------------------------
namespace {
struct TPointData {
  String Name;
  Integer X = 0;
};

// A value with a heap payload: every copy owns its own TPointData.
class TPointVarType : public TCustomVariantType {
  VCL_DECLARE_CLASS(TPointVarType, TCustomVariantType)
 public:
  using TCustomVariantType::TCustomVariantType;
  // The cast is unchecked. Callers must pass data that carries this type's code, or the pointer
  // would be read as something it is not.
  static TPointData* Of(const TVarData& V) { return static_cast<TPointData*>(V.VPointer); }
  // Fills a fresh Empty variant by hand, so there is nothing to release first. The variant owns
  // the new payload as soon as its type code is set, and Clear later deletes it.
  Variant Make(const String& Name, Integer X) {
    Variant V;
    V.Data().VPointer = new TPointData{Name, X};
    V.Data().VType = VarType();
    return V;
  }
  bool IsClear(const TVarData& V) override { return Of(V)->X == 0 && Of(V)->Name.empty(); }
  // The payload goes first because it is reached through the data that SimplisticClear then
  // resets.
  void Clear(TVarData& V) override {
    delete Of(V);
    SimplisticClear(V);
  }
  // Allocates a second payload, so the two values can be changed and destroyed separately. The old
  // content of Dest is overwritten without being released, so Dest must not own anything on entry.
  void Copy(TVarData& Dest, const TVarData& Source, bool) override {
    Dest.VPointer = new TPointData(*Of(Source));
    Dest.VType = VarType();
  }
  void Cast(TVarData& Dest, const TVarData& Source) override {
    // Converted before the allocation, so a source that is no integer raises an error with nothing
    // allocated.
    Integer X = Variant(Source).AsInteger();
    Dest.VPointer = new TPointData{"", X};
    Dest.VType = VarType();
  }
  // Answers every number as an Integer; the library converts on from there.
  void CastTo(TVarData& Dest, const TVarData& Source, TVarType AVarType) override {
    // Text has the form name, colon, number, for example "p:3".
    if (AVarType == varString || AVarType == varOleStr || AVarType == varUString)
      return VarDataFromStr(Dest, Of(Source)->Name + ":" + IntToStr(Of(Source)->X));
    // RaiseCastError throws, so the integer answer below is not reached for a Boolean request.
    if (AVarType == varBoolean) RaiseCastError();
    Dest.VInteger = Of(Source)->X;
    Dest.VType = varInteger;
  }
  // The result is left in the left operand. Both sides are read as points without a check, so a
  // plain number has to go through Cast before it gets here: in P + 10 the 10 becomes a point with
  // X = 10 and the sum is 13.
  void BinaryOp(TVarData& Left, const TVarData& Right, TVarOp Op) override {
    if (Op != opAdd) RaiseInvalidOp();
    Of(Left)->X += Of(Right)->X;
  }
  // Ordering looks at X alone. The name is ignored, so a point named "p" with X = 3 equals the
  // number 3 once that is cast to a point.
  void Compare(const TVarData& L, const TVarData& R, TVarCompareResult& Rel) override {
    Integer A = Of(L)->X, B = Of(R)->X;
    Rel = A < B ? crLessThan : A > B ? crGreaterThan : crEqual;
  }
};
VCL_CLASS(TPointVarType, TCustomVariantType)
}  // namespace

TEST(VariantCustom, RegistrationAndLookup) {
  TPointVarType Points;
  // Constructing the object registers the type. Without an explicit code, it gets one at or above
  // CFirstUserType.
  TVarType Code = Points.VarType();
  EXPECT_GE(Code, CFirstUserType);
  TCustomVariantType* Found = nullptr;
  EXPECT_TRUE(FindCustomVariantType(Code, Found));
  EXPECT_EQ(Found, &Points);
  // Lookup by class name ignores case, while the display name checked next drops the leading T.
  EXPECT_TRUE(FindCustomVariantType("tpointvartype", Found));
  EXPECT_EQ(VarTypeAsText(Code), "PointVarType");
  {
    // Lives in its own block so that its registration ends before Later is created.
    TPointVarType Other;
    EXPECT_NE(Other.VarType(), Code);
  }
  TPointVarType Later;  // a destroyed type's code is not handed out again
  EXPECT_TRUE(FindCustomVariantType(Later.VarType(), Found));
  // Asking for a code that is in use fails in the constructor, and the message names the type that
  // holds it.
  EXPECT_EQ(MessageOf<EVariantError>([&] { TPointVarType Clash(Code); }),
            "Custom variant type ($" + IntToHex(int(Code), 4) + ") already used by TPointVarType");
  // varString is a built-in code, outside the range open to custom types.
  EXPECT_THROW(TPointVarType OutOfRange(varString), EVariantError);
}

TEST(VariantCustom, ValuesCopyConvertAndOperate) {
  // Declared before the variants, so it is destroyed after them; their payloads are deleted by its
  // Clear.
  TPointVarType Points;
  Variant P = Points.Make("p", 3);
  Variant Q = P;
  // Changing the payload of Q behind the library's back shows that the copy did not share it with
  // P.
  TPointVarType::Of(Q.Data())->X = 4;
  EXPECT_EQ(TPointVarType::Of(P.Data())->X, 3);
  EXPECT_TRUE(VarIsCustom(P));
  EXPECT_FALSE(VarIsClear(P));
  EXPECT_TRUE(VarIsClear(Points.Make("", 0)));

  EXPECT_EQ(VarToStr(P), "p:3");
  EXPECT_EQ(P.AsInteger(), 3);
  EXPECT_DOUBLE_EQ(P.AsDouble(), 3);
  EXPECT_EQ(VarType(VarAsType(P, varSmallint)), varSmallint);
  EXPECT_THROW(P.AsBoolean(), EVariantTypeCastError);

  // 3 + 4 gives 7. The addition works on a copy of P, since P still holds 3 in the sums that
  // follow.
  Variant Sum = P + Q;
  EXPECT_EQ(VarType(Sum), Points.VarType());
  EXPECT_EQ(TPointVarType::Of(Sum.Data())->X, 7);
  EXPECT_EQ(TPointVarType::Of((P + 10).Data())->X, 13);
  // The number is cast to a point on either side of the operator.
  EXPECT_EQ(TPointVarType::Of((10 + P).Data())->X, 13);
  EXPECT_THROW(P * Q, EVariantInvalidOpError);
  // TPointVarType defines no unary operation, so negation is refused.
  EXPECT_THROW(-P, EVariantInvalidOpError);

  EXPECT_TRUE(P < Q);
  EXPECT_TRUE(P == 3);
  EXPECT_TRUE(4 == Q);
  EXPECT_EQ(VarCompareValue(Q, P), vrGreaterThan);

  Variant Arr = VarArrayOf({P, Q});
  Variant ArrCopy = Arr;
  // Copying the array also copied its custom elements, so replacing one in ArrCopy leaves the 3 in
  // Arr untouched.
  ArrCopy.PutElement({0}, Sum);
  EXPECT_EQ(TPointVarType::Of(Arr[0].Data())->X, 3);
  Variant Raw = VarAsType(Variant(5), Points.VarType());
  EXPECT_EQ(TPointVarType::Of(Raw.Data())->X, 5);
  VarClear(Raw);
  EXPECT_TRUE(VarIsEmpty(Raw));
}

// ---------------------------------------------------------------------------
// Properties as variants
// ---------------------------------------------------------------------------
namespace {
// The ordinals 0, 1 and 2 are also bit positions in a set of tones, so tnLoud alone is the mask 4.
enum TTone { tnSoft, tnMedium, tnLoud };
VCL_DECLARE_ENUM(TTone)
VCL_ENUM(TTone, tnSoft, tnMedium, tnLoud)

class TVarSample : public TObject {
  VCL_DECLARE_CLASS(TVarSample, TObject)
 public:
  Integer FCount = 0;
  SmallInt FSmall = 0;
  TTone FTone = tnSoft;
  Set<TTone> FTones;
  bool FVisible = false;
  double FRatio = 0;
  TDateTime FWhen = 0;
  Currency FPrice;
  String FCaption;
  Variant FValue;
  Int64 FBig = 0;
  TObject* FLink = nullptr;
};

// Properties map straight to fields here, with no setters in between. When states its type record
// explicitly; it reads back as a date, while Ratio, also a floating-point value, reads back as a
// Double.
VCL_CLASS_EX(TVarSample, TObject, &DefaultFactory<TVarSample>, {
  Published<TVarSample>(Rec)
      .Prop("Count", &TVarSample::FCount)
      .Prop("Small", &TVarSample::FSmall)
      .Prop("Tone", &TVarSample::FTone)
      .Prop("Tones", &TVarSample::FTones)
      .Prop("Visible", &TVarSample::FVisible)
      .Prop("Ratio", &TVarSample::FRatio)
      .Prop("When", &TVarSample::FWhen).Type(TypeInfoDateTime())
      .Prop("Price", &TVarSample::FPrice)
      .Prop("Caption", &TVarSample::FCaption)
      .Prop("Value", &TVarSample::FValue)
      .Prop("Big", &TVarSample::FBig)
      .Prop("Link", &TVarSample::FLink);
})
}  // namespace

TEST(VariantProps, GetPropValue) {
  TVarSample S;
  S.FCount = 7;
  S.FTone = tnLoud;
  S.FTones = {tnSoft, tnLoud};
  S.FVisible = true;
  S.FWhen = 45000.5;
  S.FPrice = Currency(2.5);
  S.FValue = VarArrayOf({1, 2});
  S.FBig = Int64(1) << 40;
  EXPECT_EQ(GetPropValue(&S, "Count"), 7);
  // By default enumerations, sets and Booleans come back as text. Passing false asks for the raw
  // value: tnLoud is 2, and the set of tnSoft and tnLoud is 1 + 4 = 5.
  EXPECT_EQ(GetPropValue(&S, "Tone"), "tnLoud");
  EXPECT_EQ(GetPropValue(&S, "Tone", false), 2);
  EXPECT_EQ(GetPropValue(&S, "Tones"), "tnSoft,tnLoud");
  EXPECT_EQ(GetPropValue(&S, "Tones", false), 5);
  EXPECT_EQ(GetPropValue(&S, "Visible"), "True");
  EXPECT_EQ(VarType(GetPropValue(&S, "Visible", false)), varBoolean);
  EXPECT_EQ(VarType(GetPropValue(&S, "When")), varDate);
  EXPECT_EQ(VarType(GetPropValue(&S, "Price")), varCurrency);
  EXPECT_EQ(VarType(GetPropValue(&S, "Ratio")), varDouble);
  EXPECT_EQ(VarType(GetPropValue(&S, "Big")), varInt64);
  EXPECT_EQ(GetPropValue(&S, "Value")[1], 2);
  // An object property reads as its address in an Int64, so an unset link is 0.
  EXPECT_EQ(GetPropValue(&S, "Link"), Int64(0));
  EXPECT_EQ(GetVariantProp(&S, "Count"), 7);
  EXPECT_THROW(GetPropValue(&S, "Missing"), EPropertyError);
}

TEST(VariantProps, SetPropValue) {
  TVarSample S;
  SetPropValue(&S, "Count", "42");
  EXPECT_EQ(S.FCount, 42);
  SetPropValue(&S, "Tone", "tnMedium");
  EXPECT_EQ(S.FTone, tnMedium);
  // An enumeration takes its name or its ordinal, and a set takes its text or its bit mask; the
  // mask 4 below is bit 2, tnLoud.
  SetPropValue(&S, "Tone", 2);
  EXPECT_EQ(S.FTone, tnLoud);
  SetPropValue(&S, "Tones", "[tnSoft,tnMedium]");
  EXPECT_EQ(S.FTones, (Set<TTone>{tnSoft, tnMedium}));
  SetPropValue(&S, "Tones", 4);
  EXPECT_EQ(S.FTones, (Set<TTone>{tnLoud}));
  SetPropValue(&S, "Visible", "True");
  EXPECT_TRUE(S.FVisible);
  SetPropValue(&S, "Visible", false);
  EXPECT_FALSE(S.FVisible);
  SetPropValue(&S, "Ratio", "1.5");
  EXPECT_DOUBLE_EQ(S.FRatio, 1.5);
  SetPropValue(&S, "When", VarFromDateTime(45001.25));
  EXPECT_DOUBLE_EQ(S.FWhen, 45001.25);
  // The text keeps its four decimals exactly, as the scaled value 31416.
  SetPropValue(&S, "Price", "3.1416");
  EXPECT_EQ(S.FPrice, Currency::FromScaled(31416));
  SetPropValue(&S, "Caption", 12.5);
  EXPECT_EQ(S.FCaption, "12.5");
  // Writing Null to a string property empties it, although converting Null with AsString raises an
  // error. An integer property refuses Null, as the next test shows.
  SetPropValue(&S, "Caption", Null());
  EXPECT_EQ(S.FCaption, "");
  SetPropValue(&S, "Value", "anything");
  EXPECT_EQ(S.FValue, "anything");
  SetPropValue(&S, "Big", "5000000000");
  EXPECT_EQ(S.FBig, 5000000000);
  SetVariantProp(&S, "Count", 9.0);
  EXPECT_EQ(S.FCount, 9);
  // Null clears an object link.
  SetPropValue(&S, "Link", Null());
  EXPECT_EQ(S.FLink, nullptr);
}

TEST(VariantProps, BadValuesLeaveThePropertyAlone) {
  TVarSample S;
  // The starting values differ from the field defaults, so a write that failed halfway or reset
  // the field would be noticed at the end.
  S.FSmall = 5;
  S.FCount = 3;
  S.FTone = tnMedium;
  S.FTones = {tnLoud};
  // 40000 is above the SmallInt maximum of 32767 and must raise an error, not wrap to a negative
  // number.
  EXPECT_THROW(SetPropValue(&S, "Small", 40000), ERangeError);
  EXPECT_THROW(SetPropValue(&S, "Count", "many"), EVariantTypeCastError);
  EXPECT_THROW(SetPropValue(&S, "Count", Null()), EVariantTypeCastError);
  EXPECT_THROW(SetPropValue(&S, "Tone", "tnShout"), EPropertyConvertError);
  // Ordinals are checked against the enumeration, whose highest value is 2. A bad name raises a
  // conversion error instead.
  EXPECT_THROW(SetPropValue(&S, "Tone", 7), ERangeError);
  EXPECT_THROW(SetPropValue(&S, "Tones", "[tnShout]"), EPropertyConvertError);
  TObject Other;
  // An object link does not accept a number as an address, even when it is the address of a live
  // object.
  EXPECT_THROW(SetPropValue(&S, "Link", Int64(reinterpret_cast<intptr_t>(&Other))), EPropertyConvertError);
  EXPECT_THROW(SetPropValue(&S, "Nope", 1), EPropertyError);
  EXPECT_EQ(S.FSmall, 5);
  EXPECT_EQ(S.FCount, 3);
  EXPECT_EQ(S.FTone, tnMedium);
  EXPECT_EQ(S.FTones, (Set<TTone>{tnLoud}));
  EXPECT_EQ(S.FLink, nullptr);
}
