// Random expressions over integers of every width, Doubles, strings,
// Booleans and values handed in by the host: compiled bodies give the value,
// the type and the error the token reader gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// A small deterministic generator (the same expressions on every machine).
struct TRvOrdRandom {
  std::uint64_t State;
  unsigned Next(unsigned N) {
    State = State * 6364136223846793005ull + 1442695040888963407ull;
    return unsigned(State >> 33) % N;
  }
};

// Leaves: typed variables (given below), literals near the edges of 32 and
// 64 bits, host values and built-in calls.
const char* const RvOrdLeaves[] = {
    "i0", "i1", "im1", "imax", "imin", "j", "k", "q", "b", "w", "ws", "c", "cmax", "d", "dh", "s", "sn",
    "t", "f", "v", "vmin", "vfive", "HostI64", "HostMin", "HostLW", "HostW", "HostB", "HostSm",
    "HostBool", "HostD", "0", "1", "-1", "2", "31", "32", "33", "63", "64", "-3", "7",
    "2147483647", "(-2147483647 - 1)", "4294967296", "9223372036854775807",
    "(-9223372036854775807 - 1)", "2.5", "'12'", "'x'", "True", "False",
    "StrToInt('2147483647')", "StrToInt(IntToStr(imin))", "Ord('z')", "Length('abc')",
    "Abs(imin)", "Abs(k)", "Round(dh)", "Trunc(-2.5)", "Abs(-5)", "Big(3)", "Big(0)", "Wide(-1)",
    "Big(i1) div Wide(2)"};
const char* const RvOrdOps[] = {"+", "-", "*", "div", "mod", "and", "or", "xor", "shl", "shr",
                                "=", "<>", "<", ">", "<=", ">=", "/"};

String RvOrdExpr(TRvOrdRandom& G, int Depth) {
  const unsigned Pick = G.Next(10);
  if (Depth == 0 || Pick < 3) return RvOrdLeaves[G.Next(std::size(RvOrdLeaves))];
  if (Pick == 3) return "not " + RvOrdExpr(G, Depth - 1);
  if (Pick == 4) return "-(" + RvOrdExpr(G, Depth - 1) + ")";
  const String Op = RvOrdOps[G.Next(std::size(RvOrdOps))];
  const String L = RvOrdExpr(G, Depth - 1), R = RvOrdExpr(G, Depth - 1);
  // Mostly bracketed; now and then the operators' own priorities decide.
  if (Pick == 5) return L + " " + Op + " " + R;
  return "(" + L + " " + Op + " " + R + ")";
}

// The statement the expression runs in: a Variant result, a typed local,
// a condition.
String RvOrdStatement(unsigned Way, const String& Expr) {
  switch (Way) {
    case 0: return "Result := " + Expr;
    case 1: return "begin x := " + Expr + "; Result := x end";
    case 2: return "if " + Expr + " then Result := 'y' else Result := 'n'";
    default: return "begin Result := 0; while " + Expr + " do begin Result := Result + 1; if Result > 2 then Break end end";
  }
}

String RvOrdSource(const String& Expr) {
  return "unit T;\n"
         "function Big(n: Integer): Int64;\nbegin\n  Result := n;\n  Result := Result * 3000000000;\nend;\n"
         "function Wide(n: Integer): Variant;\nbegin\n  Result := n * 4294967296;\nend;\n"
         "function main: Variant;\n"
         "var i0, i1, im1, imax, imin: Integer; j, k, q: Int64; b: Byte; w: Word; ws: SmallInt; c, cmax: Cardinal;\n"
         "  d, dh: Double; s, sn: String; t, f: Boolean; v, vmin, vfive: Variant; n, x: Integer;\n"
         "begin\n"
         "  i0 := 0; i1 := 1; im1 := -1; imax := 2147483647; imin := -2147483647 - 1;\n"
         "  j := 9223372036854775807; k := -9223372036854775807 - 1; q := 4294967296;\n"
         "  b := 255; w := 32767; ws := -5; c := 2147483648; cmax := 4294967295;\n"
         "  d := -0.5; dh := 3e9; s := '40'; sn := '-7'; t := True; f := False;\n"
         "  v := HostI64; vmin := HostMin; vfive := 5;\n"
         "  for n := 1 to 2 do " +
         Expr + ";\nend;\nend.";
}

// Host names: Variants of the integer kinds the platform has, as a host hands them in.
void RvOrdHost(TKxInterpreterProgram& P) {
  P.SetOnGetValue(TKxInterpreterGetValue(
      [](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
        Done = true;
        if (Cmp(Name, "HostI64")) V = Variant(Int64(INT64_MAX));
        else if (Cmp(Name, "HostMin")) V = Variant(Int64(INT64_MIN));
        else if (Cmp(Name, "HostLW")) V = Variant(LongWord(4294967295u));
        else if (Cmp(Name, "HostW")) V = Variant(Word(65535));
        else if (Cmp(Name, "HostB")) V = Variant(Byte(200));
        else if (Cmp(Name, "HostSm")) V = Variant(SmallInt(-5));
        else if (Cmp(Name, "HostBool")) V = Variant(true);
        else if (Cmp(Name, "HostD")) V = Variant(Double(1e19));
        else Done = false;
      }));
}

String RvOrdOutcome(TKxInterpreterProgram& P, const String& Source) {
  const String Text = OutcomeOf(P, Source);
  if (Text.rfind("error ", 0) == 0 || Text.find(": ") != String::npos) return Text;
  return Text + " " + IntToStr(VarType(P.Value()));
}

TEST(ReviewRandomOrdinals, RandomExpressionsAgreeWithTheTokenReader) {
  RegisterTestBindings();
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  RvOrdHost(Read);
  RvOrdHost(Compiled);
  // A fixed seed: the same expressions every run. The first 25 differences
  // are reported, which is enough to read them.
  TRvOrdRandom G{20261220};
  int Mismatches = 0;
  for (int I = 0; I < 400 && Mismatches < 25; ++I) {
    // One draw after the other (the order of a call's arguments is not fixed).
    const unsigned Way = G.Next(4);
    const int Depth = 1 + int(G.Next(4));
    const String Expr = RvOrdStatement(Way, RvOrdExpr(G, Depth));
    const String Source = RvOrdSource(Expr);
    const String Want = RvOrdOutcome(Read, Source);
    // The second compiled run finds what the first kept.
    String Got = RvOrdOutcome(Compiled, Source);
    if (Got == Want) Got = RvOrdOutcome(Compiled, Source);
    if (Got == Want) continue;
    ++Mismatches;
    ADD_FAILURE() << Expr << "\n  token-read: " << Want << "\n  compiled:   " << Got;
  }
}

// The edges one at a time, each pinned to what the Variant operators give
// (so that both ways going wrong alike shows too) and run both ways.
TEST(ReviewRandomOrdinals, EdgesGiveTheVariantOperatorsOutcome) {
  RegisterTestBindings();
  const struct {
    const char *Expr, *Want;
  } Cases[] = {
      // Two Integers: shifts on 32 bits, the count modulo 32, negative counts too.
      {"i1 shl 32", "1 3"},
      {"i1 shl -1", "-2147483648 3"},
      {"im1 shr 33", "2147483647 3"},
      {"imin shr 31", "1 3"},
      // Division and remainder: truncation, the sign of the dividend.
      {"-7 div i0 + (-7 div 2)", ""},
      {"(0 - 7) mod 3", "-1 3"},
      {"7 mod (0 - 3)", "1 3"},
      {"imin mod im1", "0 3"},
      {"imin div im1", "2147483648 20"},
      {"imax + i1", "2147483648 20"},
      {"imin * im1", "2147483648 20"},
      {"imin - i1", "-2147483649 20"},
      // Int64: 64-bit results, logical shifts, counts modulo 64.
      {"k shr 63", "1 20"},
      {"k shr (0 - 1)", "1 20"},
      {"j shl 64", "9223372036854775807 20"},
      {"k mod im1", "0 20"},
      {"q - q", "0 20"},
      {"q and imax", "0 20"},
      {"imin xor q", ""},
      // Integer against Int64 at the boundaries of 32 bits.
      {"(imax < q) and (imin > k) and (imin = -2147483648) and (q > imax)", "True 11"},
      {"(imax + i1) > imax", "True 11"},
      {"j > dh", "True 11"},
      {"k < d", "True 11"},
      {"j = 9223372036854775807.0", ""},
      // Host values of the narrower and unsigned kinds beside Integers and Int64s.
      {"HostLW + i1", ""},
      {"HostLW shr 1", ""},
      {"HostLW > imax", "True 11"},
      {"HostW * HostW", ""},
      {"HostB - 201", ""},
      {"HostSm mod 3", ""},
      {"HostI64 + 0", "9223372036854775807 20"},
      {"HostMin div 2", "-4611686018427387904 20"},
      {"v xor vmin", "-1 20"},
      {"Big(i1) shr 1", "1500000000 20"},
      {"Wide(1) shl 1", "8589934592 20"},
      {"IntToStr(j) + '1'", ""},
      {"StrToInt(IntToStr(q)) + 1", ""},
      {"Length(IntToStr(k)) * q", "85899345920 20"},
      {"StrToInt(IntToStr(imin)) div im1", "2147483648 20"},
      // Booleans stay logical, both operands evaluated; not on each kind.
      {"(t and f) or (t xor HostBool)", "False 11"},
      {"t and (i1 = 1)", "True 11"},
      {"not t", "False 11"},
      {"not i0", "-1 3"},
      {"not k", "9223372036854775807 20"},
      {"not HostLW", ""},
      {"t and i1", ""},
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  RvOrdHost(Read);
  RvOrdHost(Compiled);
  for (const auto& C : Cases) {
    const String Source = RvOrdSource(RvOrdStatement(0, C.Expr));
    const String Want = RvOrdOutcome(Read, Source);
    if (*C.Want) {
      EXPECT_EQ(Want, C.Want) << C.Expr;
    }
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RvOrdOutcome(Compiled, Source), Want) << C.Expr << ", run " << Run;
  }
}

// Integer and Int64 results past the range of the variable they are
// stored in: a range error, never a wrapped value, both ways alike.
TEST(ReviewRandomOrdinals, ResultsPastTheTargetsRangeRaise) {
  RegisterTestBindings();
  const char* const Statements[] = {
      "begin b := i1 + 255; Result := b end",   "begin b := i0 - 1; Result := b end",
      "begin w := imax shr 14; Result := w end", "begin w := ws * 10000; Result := w end",
      "begin w := i0 - 5; Result := w end",
      "begin x := imax + i1; Result := x end",   "begin x := q shr 1; Result := x end",
      "begin x := j div 2; Result := x end",     "begin x := imin * im1; Result := x end",
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  RvOrdHost(Read);
  RvOrdHost(Compiled);
  for (const char* S : Statements) {
    const String Source = RvOrdSource(S);
    const String Want = RvOrdOutcome(Read, Source);
    EXPECT_NE(Want.find("Range check error"), String::npos) << S << ": " << Want;
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(RvOrdOutcome(Compiled, Source), Want) << S << ", run " << Run;
  }
}

// Both operands of and, or and xor run, Booleans or integers, compiled as
// read: a routine with a side effect on either side is called every time.
TEST(ReviewRandomOrdinals, BothOperandsOfLogicalOperatorsRun) {
  RegisterTestBindings();
  const String Source =
      "unit T;\nvar n: Integer;\n"
      "function Seen(b: Boolean): Boolean;\nbegin\n  n := n * 3 + 1;\n  Result := b;\nend;\n"
      "function Count(i: Integer): Int64;\nbegin\n  n := n * 3 + 2;\n  Result := i;\nend;\n"
      "function main: String;\nvar a: Boolean; x: Int64;\nbegin\n  n := 0;\n"
      "  a := Seen(False) and Seen(True);\n  a := Seen(True) or Seen(False);\n"
      "  x := Count(0) and Count(5);\n  x := Count(1) or Count(2);\n"
      "  if Seen(False) and Seen(True) then n := n + 1000000;\n"
      "  Result := IntToStr(n);\nend;\nend.";
  TTokenRead Read;
  const String Want = OutcomeOf(Read, Source);
  // Ten calls, each leaving its own trace in n.
  EXPECT_EQ(Want, "29884");
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
}

}  // namespace
