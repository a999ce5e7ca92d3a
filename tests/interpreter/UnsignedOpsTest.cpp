// Shifts, bitwise operators, products and conversions of the unsigned
// ordinals (Byte, Word, Cardinal) and the narrow signed ones beside
// Integers and Int64s: each case gives what a program compiled with
// fpc -Cr -Co prints (the Want column), run token-read and compiled with
// the hooks, name events, stream position and LastError compared; a
// compiled case reads no statement by tokens on its second run.
#include <gtest/gtest.h>

#include <cstring>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Every case's unit starts with this: conditions become one letter each.
const char* const UoPrelude =
    "unit T;\n"
    "function UoText(b: Boolean): String;\nbegin\n  if b then Result := 'T' else Result := 'F';\nend;\n";

const char* const UoByteParam = "function UoTake(x: Byte): Integer;\nbegin\n  Result := x;\nend;\n";
const char* const UoByteResult = "function UoGive(n: Integer): Byte;\nbegin\n  Result := n;\nend;\n";
const char* const UoWordResult = "function UoGiveW(n: Integer): Word;\nbegin\n  Result := n;\nend;\n";

// The range error a value outside its type raises.
const char* const UoRange = "ERangeError: Range check error";
// The range error of an Integer 300 converted to a Byte.
const char* const UoVariantRange =
    "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)";

struct TUoCase {
  const char *Name, *Globals, *Locals, *Body, *Want;
};

// Locals every shift case has: b = 200, w = 40000, c = 3000000000,
// i = -5, j = -5 (Int64), si = -3 (ShortInt), sm = -3 (SmallInt). An Int64
// local holds what is stored into it: j and k are given Int64 values, the
// difference of two literals past MaxInt.
#define UO_SHIFT_LOCALS "b: Byte; w: Word; c: Cardinal; i, n: Integer; j, k: Int64; si: ShortInt; sm: SmallInt;"
#define UO_SHIFT_START "b := 200; w := 40000; c := 3000000000; i := -5; j := 5000000000 - 5000000005; si := -3; sm := -3; "

const TUoCase UoCases[] = {
    // Shifts: the left operand decides. Byte, Word and Cardinal shift as 32
    // unsigned bits, Integer, SmallInt and ShortInt as 32 signed ones, Int64
    // as 64; the count is taken modulo the width whatever its own type.
    {"Word shl 16", "", UO_SHIFT_LOCALS, UO_SHIFT_START "n := 16; Result := IntToStr(w shl n)", "2621440000"},
    {"Word shl literal 16", "", UO_SHIFT_LOCALS, UO_SHIFT_START "Result := IntToStr(w shl 16)", "2621440000"},
    {"Word shl 20 wraps at 32 bits", "", UO_SHIFT_LOCALS, UO_SHIFT_START "n := 20; Result := IntToStr(w shl n)",
     "3288334336"},
    {"Cardinal shr 33", "", UO_SHIFT_LOCALS, UO_SHIFT_START "n := 33; Result := IntToStr(c shr n)", "1500000000"},
    {"Cardinal shl 33 and shl 1", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 33; Result := IntToStr(c shl n) + ' ' + IntToStr(c shl 1)", "1705032704 1705032704"},
    {"Cardinal shl 32 is shl 0", "", UO_SHIFT_LOCALS, UO_SHIFT_START "n := 32; Result := IntToStr(c shl n)",
     "3000000000"},
    {"Byte shl 4, 28 and 33", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(b shl 4) + ' ' + IntToStr(b shl 28) + ' ' + IntToStr(b shl 33)",
     "3200 2147483648 400"},
    {"Word and Byte shr 33", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 33; Result := IntToStr(w shr n) + ' ' + IntToStr(b shr n)", "20000 100"},
    {"Integer shifts", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 33; Result := IntToStr(i shr 1) + ' ' + IntToStr(i shr n) + ' ' + IntToStr(i shl n)",
     "2147483645 2147483645 -10"},
    {"ShortInt and SmallInt shift as Integers", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 33; Result := IntToStr(si shr 1) + ' ' + IntToStr(sm shr 1) + ' ' + IntToStr(si shl n)",
     "2147483646 2147483646 -6"},
    {"Int64 shifts", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 65; Result := IntToStr(j shr 1) + ' ' + IntToStr(j shl n) + ' ' + IntToStr(j shl 33)",
     "9223372036854775805 -10 -42949672960"},
    {"Int64 count", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "k := 5000000033 - 5000000000; Result := IntToStr(i shl k) + ' ' + IntToStr(c shl k) + ' ' + IntToStr(w shl k)",
     "-10 1705032704 80000"},
    {"Int64 shr 33", "", UO_SHIFT_LOCALS, UO_SHIFT_START "k := 5000000033 - 5000000000; Result := IntToStr(j shr k)", "2147483647"},
    {"Unsigned counts", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(c shl w) + ' ' + IntToStr(i shl c) + ' ' + IntToStr(c shr b) + ' ' + "
                    "IntToStr(c shl b) + ' ' + IntToStr(w shl w) + ' ' + IntToStr(b shl b)",
     "3000000000 -5 11718750 3495821312 40000 51200"},
    {"Negative counts", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := -1; Result := IntToStr(c shr n) + ' ' + IntToStr(i shl n) + ' ' + IntToStr(w shl n)",
     "1 -2147483648 0"},
    {"Shift of a shift", "", UO_SHIFT_LOCALS, UO_SHIFT_START "n := 1; Result := IntToStr((w shl 16) shl n)",
     "947912704"},
    {"Shift kept in a Variant", "", UO_SHIFT_LOCALS " v: Variant;",
     UO_SHIFT_START "n := 16; v := w shl n; Result := VarToStr(v) + ' ' + UoText(v > 0)", "2621440000 T"},
    {"Word shl into Integer past MaxInt", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 16; i := w shl n; Result := IntToStr(i)", "EVariantRangeCheckError"},
    {"Byte shl back into the Byte", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 1; b := b shl n; Result := IntToStr(b)", "EVariantRangeCheckError"},
    {"Word shl into a Cardinal", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 16; c := w shl n; Result := IntToStr(c)", "2621440000"},
    {"Unit-level Word and Cardinal", "var UoW: Word; UoC: Cardinal;\n", "n: Integer;",
     "UoW := 40000; UoC := 3000000000; n := 33; Result := IntToStr(UoW shl 16) + ' ' + IntToStr(UoC shr n)",
     "2621440000 1500000000"},
    {"Cardinal element", "", "a: array[0..1] of Cardinal; n: Integer;",
     "a[1] := 3000000000; n := 33; Result := IntToStr(a[1] shr n) + ' ' + IntToStr(a[1] shl 1)",
     "1500000000 1705032704"},
    // and, or, xor: a negative Integer beside a Cardinal widens both to
    // 64 bits; beside a Byte or Word the value is the same either way.
    {"Cardinal and, or, xor Integer", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(c and i) + ' ' + IntToStr(c or i) + ' ' + IntToStr(c xor i)",
     "3000000000 -5 -3000000005"},
    {"Word and Byte with Integer", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(w and i) + ' ' + IntToStr(w or i) + ' ' + IntToStr(w xor i) + ' ' + "
                    "IntToStr(b and i) + ' ' + IntToStr(b xor i)",
     "40000 -5 -40005 200 -205"},
    {"Cardinal with Int64 and Byte", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(c and j) + ' ' + IntToStr(c xor j) + ' ' + IntToStr(b and c)",
     "3000000000 -3000000005 0"},
    {"Cardinal and Cardinal shifts as a Cardinal", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "n := 1; Result := IntToStr((c and c) shl n)", "1705032704"},
    {"Cardinal xor Integer shifts as an Int64", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "i := 2000000000; n := 1; Result := IntToStr((c xor i) shl n)", "6640342016"},
    {"Cardinal and -1 back into the Cardinal", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "i := -1; c := c and i; Result := IntToStr(c)", "3000000000"},
    {"Cardinal or -1 into the Cardinal", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "i := -1; c := c or i; Result := IntToStr(c)", "EVariantRangeCheckError"},
    {"not of the unsigned types", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(not c) + ' ' + IntToStr(not w) + ' ' + IntToStr(not b)",
     "1294967295 25535 55"},
    // Products: every operand widens to 64 bits.
    {"Cardinal products", "", UO_SHIFT_LOCALS,
     UO_SHIFT_START "Result := IntToStr(c * c) + ' ' + IntToStr(c * w) + ' ' + IntToStr(c * i) + ' ' + "
                    "IntToStr(w * w)",
     "9000000000000000000 120000000000000 -15000000000 1600000000"},
    // fpc gives the QWord 18446744065119617025; past Int64 the product
    // has no type here: the overflow of the 64-bit product, raised inside
    // an expression, is error 53.
    {"Cardinal product past Int64", "", "c: Cardinal;", "c := 4294967295; Result := IntToStr(c * c)",
     "error 53 at 189 line 9"},
    // Conversions of a Cardinal past MaxInt.
    {"IntToHex of a Cardinal", "", "c, e: Cardinal;",
     "c := 3000000000; e := 4294967295; Result := IntToHex(c, 8) + ' ' + IntToHex(e, 1)", "B2D05E00 FFFFFFFF"},
    {"Ord of a Cardinal", "", "c: Cardinal;", "c := 3000000000; Result := IntToStr(Ord(c))", "3000000000"},
    {"Cardinal case selector", "", "c: Cardinal;",
     "c := 3000000000; case c of 0..10: Result := 'low'; 3000000000: Result := 'three billion'; "
     "else Result := 'else'; end",
     "three billion"},
    {"Cardinal case selector at the top", "", "c: Cardinal;",
     "c := 4294967295; case c of 4294967295: Result := 'top'; else Result := 'else'; end", "top"},
    {"Cardinal case range past MaxInt", "", "c: Cardinal;",
     "c := 3000000000; case c of 0..2147483647: Result := 'low'; 2147483648..4294967295: Result := 'high'; end",
     "high"},
    {"Cardinal case falls to else", "", "c: Cardinal;",
     "c := 3000000001; case c of 3000000000: Result := 'hit'; else Result := 'else'; end", "else"},
    {"Byte selector", "", "b: Byte;",
     "b := 200; case b of 0..99: Result := 'low'; 200: Result := 'b200'; end", "b200"},
    {"Int64 selector and label", "", "j: Int64;",
     "j := 5000000000; case j of 5000000000: Result := 'five billion'; else Result := 'else'; end",
     "five billion"},
    {"Cardinal selector beside a negative label", "", "c: Cardinal;",
     "c := 4294967295; case c of -1: Result := 'minus one'; else Result := 'else'; end", "else"},
    {"Boolean selector", "", "", "case True of 1: Result := 'one'; end", "error 108 at"},
    {"IntToHex and Ord of an Int64 past Integer", "", "j: Int64;",
     "j := 5000000000; Result := IntToHex(j, 1) + ' ' + IntToStr(Ord(j)) + ' ' + IntToHex(j - 10000000000, 1)",
     "12A05F200 5000000000 FFFFFFFED5FA0E00"},
    // Chr, Boolean and Integer casts.
    {"Chr past 255", "", "i: Integer; ch: Char;", "i := 300; ch := Chr(i); Result := IntToStr(Ord(ch))", UoRange},
    {"Chr below 0", "", "i: Integer; ch: Char;", "i := -1; ch := Chr(i); Result := IntToStr(Ord(ch))", UoRange},
    {"Chr of a literal past 255", "", "", "Result := Chr(300)", UoRange},
    {"Chr in range", "", "i: Integer;", "i := 255; Result := IntToStr(Ord(Chr(i))) + Chr(65)", "255A"},
    {"Boolean of a character", "", "ch: Char;", "ch := 'A'; Result := UoText(Boolean('A')) + UoText(Boolean(ch))",
     "TT"},
    // The conversion error of Null, raised inside an expression, is error 53.
    {"Integer of Null", "", "v: Variant; i: Integer;", "v := Null; i := Integer(v); Result := IntToStr(i)",
     "error 53 at 185 line 9"},
    {"Boolean of Null", "", "v: Variant;", "v := Null; Result := UoText(Boolean(v))", "error 53 at 185 line 9"},
    {"Integer of Unassigned", "", "v: Variant;", "Result := IntToStr(Integer(v))", "0"},
    // A digit is converted as a text, as scripts rely on ('5' gives 5;
    // fpc takes it for a Char, 53).
    {"Integer of a numeric text", "", "", "Result := IntToStr(Integer('5') + Integer('12'))", "17"},
    // An empty text into a Char gives #0, as a Variant holding '' does in fpc.
    {"Empty text into a Char", "", "ch: Char; s: String;", "s := ''; ch := s; Result := IntToStr(Ord(ch))", "0"},
    // Parameters and results outside their type: the conversion's range
    // error, inside an expression as in a call statement.
    {"Byte parameter past 255", UoByteParam, "i: Integer;", "i := 300; Result := IntToStr(UoTake(i))",
     UoVariantRange},
    {"Byte parameter past 255 in a call statement", UoByteParam, "i: Integer;",
     "i := 300; UoTake(i); Result := 'ran'", UoVariantRange},
    {"Byte parameter in range", UoByteParam, "i: Integer;", "i := 255; Result := IntToStr(UoTake(i))", "255"},
    {"Byte result past 255", UoByteResult, "", "Result := IntToStr(UoGive(300))", UoVariantRange},
    {"Byte result past 255 in a call statement", UoByteResult, "", "UoGive(300); Result := 'ran'", UoVariantRange},
    {"Word result below 0", UoWordResult, "", "Result := IntToStr(UoGiveW(-1))",
     "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Word)"},
    {"Word result in range", UoWordResult, "", "Result := IntToStr(UoGiveW(65535))", "65535"},
};

#undef UO_SHIFT_LOCALS
#undef UO_SHIFT_START

String UoSource(const TUoCase& C) {
  const String Locals = *C.Locals ? "var " + String(C.Locals) + "\n" : String();
  return String(UoPrelude) + C.Globals + "function main: String;\n" + Locals + "begin\n" + C.Body + "\nend;\nend.";
}

// A value is the whole outcome up to where the stream stands; an error
// (a Want starting with E or "error") is the start of the outcome.
String UoWant(const TUoCase& C) {
  if (C.Want[0] == 'E' || std::strncmp(C.Want, "error ", 6) == 0) return C.Want;
  return "= " + String(C.Want) + " stream@";
}

TEST(UnsignedOps, AsFreePascalGivesBothWays) {
  RegisterTestBindings();
  for (const TUoCase& C : UoCases) {
    const String Source = UoSource(C);
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll},
                                               UoWant(C).c_str(), false, ListenedOutcomeAndLastError);
    EXPECT_EQ(SecondRunTokenReads(Source, ListenedOutcomeAndLastError), 0u) << C.Name << "\n"
                                                                            << KxTokenReadKinds();
  }
}

}  // namespace
