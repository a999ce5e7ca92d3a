// Probe.
#include <gtest/gtest.h>

#include <cstdio>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

const char* const RwoProbes[][2] = {
    {"i: Integer;", "i := 65536; Result := IntToStr(RwoW(i))"},
    {"i: Integer;", "i := -1; Result := IntToStr(RwoC(i))"},
    {"", "Result := IntToStr(RwoWR(70000))"},
    {"", "Result := IntToStr(RwoCR(-1))"},
    {"", "Result := IntToStr(RwoWR(65535) + RwoC(4294967295))"},
    {"w: Word;", "w := 40000; Result := IntToStr(not w)"},
    {"b: Byte;", "b := 5; Result := IntToStr(not b)"},
    {"c: Cardinal;", "c := 3000000000; Result := IntToStr(not c)"},
    {"w: Word;", "w := 40000; Result := IntToStr((not w) + 1)"},
    {"c: Cardinal;", "c := 3000000000; Result := IntToStr(c shl 1)"},
    {"w: Word;", "w := 40000; Result := IntToStr(w shl 1)"},
    {"b: Byte;", "b := 5; Result := IntToStr(b shl 7)"},
    {"c, c2: Cardinal;", "c := 3000000000; c2 := 4294967295; Result := IntToStr(c * c2)"},
    {"c, c2: Cardinal;", "c := 3000000000; c2 := 4294967295; Result := IntToStr(c + c2)"},
    {"c: Cardinal;", "c := 3000000000; Result := IntToStr(c div 7)"},
    {"c: Cardinal;", "c := 4294967295; Result := IntToStr(c mod 10)"},
    {"c: Cardinal; i: Integer;", "c := 3000000000; i := -1; Result := IntToStr(c and i)"},
    {"c: Cardinal; i: Integer;", "c := 3000000000; i := -1; Result := IntToStr(c or i)"},
    {"c: Cardinal; i: Integer;", "c := 3000000000; i := -1; Result := IntToStr(c xor i)"},
    {"c: Cardinal;", "c := 4294967295; Result := IntToStr(c shr 31)"},
    {"w: Word; i: Integer;", "w := 40000; i := -1; Result := IntToStr(w xor i)"},
    {"d: Double; j: Int64;", "d := 3000000000.4; j := Round(d); Result := IntToStr(j)"},
    {"d: Double; j: Int64;", "d := 3000000000.4; j := Trunc(d); Result := IntToStr(j)"},
    {"", "Result := IntToStr(Round(-3000000000.6))"},
    {"", "Result := IntToStr(Trunc(1e15))"},
    {"", "Result := IntToStr(Round(1e30))"},
    {"c: Cardinal;", "c := Round(4294967295.2); Result := IntToStr(c)"},
    {"w: Word;", "w := Trunc(65535.9); Result := IntToStr(w)"},
    {"c: Cardinal; d: Double;", "d := 4294967295.0; c := Trunc(d); Result := IntToStr(c)"},
    {"c: Cardinal; d: Double;", "d := 4294967296.0; c := Trunc(d); Result := IntToStr(c)"},
    {"c: Cardinal; d: Double;", "d := 3.7; c := d; Result := IntToStr(c)"},
    {"c: Cardinal;", "c := 3000000000; Result := IntToHex(c, 8)"},
    {"c: Cardinal;", "c := 3000000000; Result := IntToStr(Ord(c))"},
    {"c: Cardinal;", "c := 2000000000; Result := Format('%d %u %x', [c, c, c])"},
    {"c: Cardinal;", "c := 3000000000; Result := Format('%d', [c])"},
    {"w: Word;", "w := 65535; Result := Format('%d', [w])"},
    {"c: Cardinal; j: Int64;", "j := StrToInt64('4294967295'); c := j; Result := IntToStr(c)"},
    {"c: Cardinal; i: Integer;", "i := -3; c := 3000000000; if c > i then Result := 'T' else Result := 'F'"},
    {"c: Cardinal; i: Integer;", "i := -3; c := 3000000000; Result := IntToStr(c div i)"},
    {"c: Cardinal; i: Integer;", "i := -3; c := 3000000000; Result := IntToStr(c mod i)"},
    {"c: Cardinal; w: Word;", "c := 70000; w := c; Result := IntToStr(w)"},
    {"c: Cardinal; w: Word;", "w := 65535; c := w * w; Result := IntToStr(c)"},
    {"c: Cardinal;", "c := 4294967295; c := c * 2; Result := IntToStr(c)"},
    {"c: Cardinal;", "c := 5; c := c - 10; Result := IntToStr(c)"},
    {"s: ShortInt;", "s := -5; Result := IntToStr(not s)"},
    {"s: SmallInt;", "s := -5; Result := IntToStr(not s)"},
    {"c: Cardinal; v: Variant;", "c := 3000000000; v := not c; Result := IntToStr(VarType(v))"},
    {"w: Word; v: Variant;", "w := 3; v := not w; Result := IntToStr(VarType(v))"},
    {"w: Word;", "w := 0; w := not w; Result := IntToStr(w)"},
    {"b: Byte;", "b := 0; b := not b; Result := IntToStr(b)"},
    {"c: Cardinal;", "c := 0; c := not c; Result := IntToStr(c)"},
    {"w: Word;", "w := 1; if not w = 65534 then Result := 'T' else Result := 'F'"},
    {"c: Cardinal; i: Integer; n: Integer;", "c := 3000000000; i := -1; n := 0; while c > i do begin c := c div 2; n := n + 1; if n > 40 then break end; Result := IntToStr(n)"},
    {"c: Cardinal;", "c := 3000000000; if c < 0 then Result := 'T' else Result := 'F'"},
    {"c: Cardinal;", "c := 4294967295; if c = -1 then Result := 'T' else Result := 'F'"},
    {"c: Cardinal; i: Integer;", "c := 4294967295; i := -1; if c <> i then Result := 'T' else Result := 'F'"},
    {"w: Word; s: String;", "s := 'abc'; w := 2; Result := s[w]"},
    {"a: array[0..3] of Integer; w: Word;", "w := 3; a[w] := 7; Result := IntToStr(a[3])"},
    {"a: array of Word; b: array of Word;", "SetLength(a, 3); a[2] := 65535; b := a; SetLength(a, 5); a[4] := 1; Result := IntToStr(a[2]) + ' ' + IntToStr(a[4]) + ' ' + IntToStr(Length(b))"},
    {"a: array of Cardinal; i: Integer; t: Int64;", "SetLength(a, 4); for i := 0 to 3 do a[i] := 4000000000 + i; t := 0; for i := 0 to 3 do t := t + a[i]; Result := IntToStr(t)"},
    {"c: Cardinal; n: Integer;", "c := 3000000000; n := 0; case c of 3000000000: n := 1; end; Result := IntToStr(n)"},
    {"i, n: Integer; c: Cardinal;", "c := 3; n := 0; for i := 0 to c do n := n + i; Result := IntToStr(n)"},
    {"w: Word;", "w := 65535; w := w xor 255; Result := IntToStr(w)"},
    {"w: Word;", "w := 3; w := w shl 15; Result := IntToStr(w)"},
    {"c: Cardinal;", "c := 1; c := c shl 31; Result := IntToStr(c)"},
    {"c: Cardinal;", "c := 3; c := c shl 31; Result := IntToStr(c)"},
    {"c: Cardinal;", "c := 4294967295; Result := FloatToStr(c / 2)"},
    {"c: Cardinal; d: Double;", "c := 4294967295; d := c * 1.5; Result := FloatToStr(d)"},
    {"c: Cardinal;", "c := 4294967295; Result := IntToStr(-c)"},
    {"c: Cardinal;", "c := 4294967295; Result := IntToStr(Abs(c))"},
    {"c: Cardinal; j: Int64;", "j := -1; c := j; Result := IntToStr(c)"},
    {"c: Cardinal; s: String;", "s := '4294967295'; c := StrToInt(s); Result := IntToStr(c)"},
    {"w: Word; d: Double;", "d := 65535.6; w := d; Result := IntToStr(w)"},
    {"w: Word; v: Variant;", "v := '65535'; w := v; Result := IntToStr(w)"},
    {"w: Word; v: Variant;", "v := Null; w := v; Result := IntToStr(w)"},
    {"c: Cardinal; b: Boolean;", "b := True; c := b; Result := IntToStr(c)"},
    {"w: Word;", "w := 65535; Result := IntToStr(High(w))"},
    {"w: Word; c: Cardinal;", "w := 65535; c := 4294967295; Result := IntToStr(w + c)"},
    {"w: Word; i: Integer;", "w := 1; i := -2; Result := IntToStr(w + i) + ' ' + IntToStr(w * i) + ' ' + IntToStr(w - 2)"},
    {"c: Cardinal;", "c := 4294967295; Result := IntToStr(c div 4294967295) + ' ' + IntToStr(c mod 4294967295)"},
    {"c: Cardinal;", "c := 0; Result := IntToStr(100 div c)"},
    {"c: Cardinal;", "c := 4294967295; c := c + 0; c := c - 4294967295; Result := IntToStr(c)"},
    {"w: Word; n, k: Integer;", "n := 65540; k := 0; for w := 65530 to n do k := k + 1; Result := IntToStr(k) + ' ' + IntToStr(w)"},
    {"c: Cardinal; j: Int64; k: Integer;", "j := 4294967297; k := 0; for c := 4294967290 to j do k := k + 1; Result := IntToStr(k)"},
    {"w: Word; n, k: Integer;", "n := -1; k := 0; for w := n to 2 do k := k + 1; Result := IntToStr(k)"},
    {"c: Cardinal; k: Integer;", "k := 0; for c := 3 downto 0 do k := k + 1; Result := IntToStr(k) + ' ' + IntToStr(c)"},
    {"c: Cardinal; k: Integer;", "k := 0; for c := 4294967294 to 4294967295 do k := k + 1; Result := IntToStr(k) + ' ' + IntToStr(c)"},
};

const char* const RwoDecls =
    "function RwoW(x: Word): Integer;\nbegin\n  Result := x;\nend;\n"
    "function RwoC(x: Cardinal): Int64;\nbegin\n  Result := x;\nend;\n"
    "function RwoWR(x: Integer): Word;\nbegin\n  Result := x;\nend;\n"
    "function RwoCR(x: Integer): Cardinal;\nbegin\n  Result := x;\nend;\n";

TEST(ReviewWordOrdinals, Probe) {
  RegisterTestBindings();
  for (const auto& P : RwoProbes) {
    const String Locals = *P[0] ? "var " + String(P[0]) + "\n" : String();
    const String Source = String("unit T;\n") + RwoDecls + "function main: String;\n" + Locals + "begin\n" + P[1] + "\nend;\nend.";
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String A = OutcomeOf(Read, Source), B = OutcomeOf(Compiled, Source);
    std::printf("PROBE %-70s | %s | %s\n", P[1], A.c_str(), B == A ? "same" : B.c_str());
  }
}

}  // namespace
