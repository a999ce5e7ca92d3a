// Word (0..65535), DWord, LongWord and Cardinal (0..4294967295) as typed
// ordinals: every store into one keeps its type and raises the range error
// outside it, casts wrap, and arithmetic, comparisons and conversions give
// the values Free Pascal gives with range checks on (the Want column).
// Each case runs token-read and compiled with the hooks and LastError
// compared; a compiled case reads no statement by tokens on its second run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

// Every case's unit starts with this: conditions become one letter each.
const char* const NwPrelude =
    "unit T;\n"
    "function NwText(b: Boolean): String;\nbegin\n  if b then Result := 'T' else Result := 'F';\nend;\n";

// W and C sit side by side in one record, so a store into either has to apply the range of that
// field: 65536 is refused for W but fits C.
const char* const NwRecord = "type TNwRec = record W: Word; C: Cardinal; end;\n";
// The sum is worked out as an ordinary integer and checked when it is stored through x, against
// the type of the caller's variable. From 65000, adding 535 reaches 65535 and is kept, while 536
// makes 65536 and raises.
const char* const NwAddWord = "procedure NwAddTo(var x: Word; n: Integer);\nbegin\n  x := x + n;\nend;\n";
// A case has room for one Globals string, so the record is declared again here in front of the
// type that nests it.
const char* const NwNested =
    "type TNwRec = record W: Word; C: Cardinal; end;\ntype TNwOuter = record R: TNwRec; N: Word; end;\n";
const char* const NwFieldArg =
    "type TNwRec = record W: Word; C: Cardinal; end;\n"
    "procedure NwAddTo(var x: Word; n: Integer);\nbegin\n  x := x + n;\nend;\n";
// The Cardinal twin of NwAddTo. Starting at 4000000000 and adding 294967295 lands exactly on
// 4294967295, the highest value that may be stored.
const char* const NwAddCard = "procedure NwAddToC(var x: Cardinal; n: Integer);\nbegin\n  x := x + n;\nend;\n";

// The range error a store outside the target's type raises.
const char* const NwRange = "range";

// NwSource puts the pieces together: Globals stands at unit level ahead of main, Locals is written
// without the word var, and Body needs no closing semicolon. Want is either the text main returns
// or the NwRange pointer itself, which the tests recognise by address.
struct TNwCase {
  const char *Name, *Globals, *Locals, *Body, *Want;
  // False: a for loop over a narrow counter, still read by tokens.
  bool Compiled = true;
};

// Some numbers are picked to land on a limit: 65535 * 65537 is 4294967295, and so is 65535 +
// 4294901760. Where a row prints VarType, the code shows which type the expression kept: 18 for a
// Word, 19 for a Cardinal, 20 for the Int64 that a Cardinal and an Integer give. The Word counter
// adds 65530 to 65535, which is 393195, and ends at 65535; the downto counter makes three passes
// and ends at 0. Stepping either counter once more would leave its type's range.
const TNwCase NwCases[] = {
    // Locals: the whole range kept, one past either end refused.
    {"Word holds 40000", "", "w: Word;", "w := 40000; Result := IntToStr(w)", "40000"},
    {"Word top", "", "w: Word;", "w := 65535; Result := IntToStr(w)", "65535"},
    {"Word past top", "", "w: Word; i: Integer;", "i := 65536; w := i; Result := IntToStr(w)", NwRange},
    {"Word below zero", "", "w: Word; i: Integer;", "i := -5; w := i; Result := IntToStr(w)", NwRange},
    {"Word sum past top", "", "w: Word;", "w := 65535; w := w + 1; Result := IntToStr(w)", NwRange},
    {"Word difference below zero", "", "w: Word;", "w := 0; w := w - 1; Result := IntToStr(w)", NwRange},
    {"Word loop runs past top", "", "w: Word; n: Integer;",
     "w := 65533; n := 0; while n < 5 do begin w := w + 1; n := n + 1 end; Result := IntToStr(w)", NwRange},
    {"DWord holds 3000000000", "", "d: DWord;", "d := 3000000000; Result := IntToStr(d)", "3000000000"},
    {"Cardinal top", "", "c: Cardinal;", "c := 4294967295; Result := IntToStr(c)", "4294967295"},
    {"LongWord holds 4000000000", "", "c: LongWord;", "c := 4000000000; Result := IntToStr(c)", "4000000000"},
    {"Cardinal past top", "", "c: Cardinal; j: Int64;", "j := 4294967296; c := j; Result := IntToStr(c)", NwRange},
    {"Cardinal below zero", "", "c: Cardinal; i: Integer;", "i := -1; c := i; Result := IntToStr(c)", NwRange},
    {"Cardinal sum past top", "", "c: Cardinal;", "c := 4294967295; c := c + 1; Result := IntToStr(c)", NwRange},
    {"Defaults are zero", "", "w: Word; c: Cardinal;", "Result := IntToStr(w) + ' ' + IntToStr(c)", "0 0"},
    {"Word from a string", "", "w: Word;", "w := StrToInt('65535'); Result := IntToStr(w)", "65535"},
    {"Word from a string past top", "", "w: Word;", "w := StrToInt('65536'); Result := IntToStr(w)", NwRange},
    // Arithmetic: a Cardinal beside an Integer is an Int64, never wrapped.
    {"Cardinal plus Integer", "", "c: Cardinal; i: Integer; v: Variant;",
     "c := 4294967295; i := -1; v := c + i; Result := VarToStr(v) + ' ' + IntToStr(VarType(v))", "4294967294 20"},
    {"Cardinal minus Integer below zero", "", "c: Cardinal; i: Integer; v: Variant;",
     "c := 5; i := 7; v := c - i; Result := VarToStr(v) + ' ' + IntToStr(VarType(v))", "-2 20"},
    {"Cardinal times two", "", "c: Cardinal; j: Int64;", "c := 3000000000; j := c * 2; Result := IntToStr(j)",
     "6000000000"},
    {"Cardinal plus Cardinal", "", "c: Cardinal; j: Int64;", "c := 4294967295; j := c + c; Result := IntToStr(j)",
     "8589934590"},
    {"Word times Word", "", "w: Word; j: Int64;", "w := 65535; j := w * w; Result := IntToStr(j)", "4294836225"},
    {"Cardinal negated", "", "c: Cardinal; j: Int64;", "c := 4294967295; j := -c; Result := IntToStr(j)",
     "-4294967295"},
    {"Cardinal div and mod", "", "c: Cardinal;",
     "c := 4294967295; Result := IntToStr(c div 2) + ' ' + IntToStr(c mod 7)", "2147483647 3"},
    {"Cardinal shifts and logic", "", "c: Cardinal;",
     "c := 4294967295; Result := IntToStr(c shr 1) + ' ' + IntToStr(c and 255) + ' ' + IntToStr(c xor 1)",
     "2147483647 255 4294967294"},
    // Comparisons: a Cardinal past MaxInt against negative numbers.
    {"Cardinal compared", "", "c: Cardinal; i: Integer;",
     "c := 3000000000; i := -1; Result := NwText(c > i) + NwText(c > -1) + NwText(c < i) + NwText(c = i) + "
     "NwText(c > 2147483647) + NwText(c >= 3000000000)",
     "TTFFTT"},
    {"Word compared", "", "w: Word; i: Integer;",
     "w := 65535; i := -1; Result := NwText(w > i) + NwText(w = 65535) + NwText(w < 0)", "TTF"},
    {"Word in a case", "", "w: Word;",
     "w := 60000; case w of 0..59999: Result := 'low'; 60000..65535: Result := 'high'; end", "high"},
    // Conversions and casts.
    {"Word kept in a Variant", "", "w: Word; v: Variant;",
     "w := 40000; v := w; Result := IntToStr(VarType(v)) + ' ' + VarToStr(v)", "18 40000"},
    {"Cardinal kept in a Variant", "", "c: Cardinal; v: Variant;",
     "c := 4294967295; v := c; Result := IntToStr(VarType(v)) + ' ' + VarToStr(v)", "19 4294967295"},
    {"Word cast wraps", "", "i: Integer;",
     "i := -1; Result := IntToStr(Word(i)) + ' ' + IntToStr(Word(-1)) + ' ' + IntToStr(Word(65536 + i))",
     "65535 65535 65535"},
    {"Cardinal cast wraps", "", "i: Integer;",
     "i := -1; Result := IntToStr(Cardinal(i)) + ' ' + IntToStr(Cardinal(-1)) + ' ' + IntToStr(DWord(-2))",
     "4294967295 4294967295 4294967294"},
    {"Integer cast of a Cardinal", "", "c: Cardinal;", "c := 4294967295; Result := IntToStr(Integer(c))", "-1"},
    {"Into Integer and Int64", "", "w: Word; c: Cardinal; i: Integer; j: Int64;",
     "w := 65535; c := 4294967295; i := w; j := c; Result := IntToStr(i) + ' ' + IntToStr(j)",
     "65535 4294967295"},
    {"Cardinal into Integer past MaxInt", "", "c: Cardinal; i: Integer;",
     "c := 3000000000; i := c; Result := IntToStr(i)", NwRange},
    {"Cardinal into a Double", "", "c: Cardinal; d: Double;",
     "c := 4294967295; d := c; Result := FloatToStr(d / 2)", "2147483647.5"},
    // Unit-level variables, array elements, record fields.
    {"Unit-level", "var NwW: Word; NwC: Cardinal;\n", "",
     "NwW := 50000; NwC := 4000000000; Result := IntToStr(NwW) + ' ' + IntToStr(NwC)", "50000 4000000000"},
    {"Unit-level Word past top", "var NwW: Word;\n", "i: Integer;", "i := 70000; NwW := i; Result := IntToStr(NwW)",
     NwRange},
    {"Word element", "", "a: array[0..2] of Word;",
     "a[1] := 65535; Result := IntToStr(a[1]) + ' ' + IntToStr(a[0])", "65535 0"},
    {"Word element past top", "", "a: array[0..2] of Word; i: Integer;",
     "i := 65536; a[1] := i; Result := IntToStr(a[1])", NwRange},
    {"Cardinal element", "", "a: array[0..2] of Cardinal;", "a[2] := 4294967295; Result := IntToStr(a[2])",
     "4294967295"},
    {"Cardinal element below zero", "", "a: array[0..2] of Cardinal; i: Integer;",
     "i := -1; a[2] := i; Result := IntToStr(a[2])", NwRange},
    {"Dynamic Cardinal array", "", "a: array of Cardinal;",
     "SetLength(a, 2); a[1] := 3000000000; a[0] := a[1] + 1000000000; Result := IntToStr(a[0])", "4000000000"},
    {"Record fields", NwRecord, "r: TNwRec;",
     "r.W := 60000; r.C := 4000000000; Result := IntToStr(r.W) + ' ' + IntToStr(r.C)", "60000 4000000000"},
    {"Record Word field past top", NwRecord, "r: TNwRec; i: Integer;",
     "i := 65536; r.W := i; Result := IntToStr(r.W)", NwRange},
    {"Record Cardinal field below zero", NwRecord, "r: TNwRec; i: Integer;",
     "i := -1; r.C := i; Result := IntToStr(r.C)", NwRange},
    {"Element of records", NwRecord, "a: array[0..1] of TNwRec; i: Integer;",
     "i := 1; a[i].W := 65535; a[i].C := a[i].W * 65537; Result := IntToStr(a[1].W) + ' ' + IntToStr(a[1].C)",
     "65535 4294967295"},
    {"Element of records past top", NwRecord, "a: array[0..1] of TNwRec; i: Integer;",
     "i := 1; a[i].W := 65535; a[i].W := a[i].W + i; Result := IntToStr(a[1].W)", NwRange},
    {"Nested record field", NwNested, "o: TNwOuter; i: Integer;",
     "i := 65535; o.R.W := i; o.R.C := o.R.W + 4294901760; o.N := o.R.W; "
     "Result := IntToStr(o.R.W) + ' ' + IntToStr(o.R.C) + ' ' + IntToStr(o.N)",
     "65535 4294967295 65535"},
    {"Nested record field past top", NwNested, "o: TNwOuter; i: Integer;",
     "i := 65536; o.R.W := i; Result := IntToStr(o.R.W)", NwRange},
    {"Two-dimensional Word array", "", "a: array[0..1, 0..1] of Word; i: Integer;",
     "i := 1; a[i, 0] := 65535; a[0, i] := a[i, 0] - 1; Result := IntToStr(a[1, 0]) + ' ' + IntToStr(a[0, 1])",
     "65535 65534"},
    {"Two-dimensional Word array below zero", "", "a: array[0..1, 0..1] of Word; i: Integer;",
     "i := 1; a[i, 0] := 0; a[0, i] := a[i, 0] - 1; Result := IntToStr(a[0, 1])", NwRange},
    {"Var argument of a field", NwFieldArg, "r: TNwRec; a: array[0..1] of TNwRec;",
     "r.W := 65000; NwAddTo(r.W, 535); a[1].W := 1; NwAddTo(a[1].W, 2); "
     "Result := IntToStr(r.W) + ' ' + IntToStr(a[1].W)",
     "65535 3"},
    {"Var argument of a field past top", NwFieldArg, "r: TNwRec;",
     "r.W := 65000; NwAddTo(r.W, 536); Result := IntToStr(r.W)", NwRange},
    // Parameters and results.
    {"Var argument Word", NwAddWord, "w: Word;", "w := 65000; NwAddTo(w, 535); Result := IntToStr(w)", "65535"},
    {"Var argument Word past top", NwAddWord, "w: Word;", "w := 65000; NwAddTo(w, 536); Result := IntToStr(w)",
     NwRange},
    {"Var argument Cardinal", NwAddCard, "c: Cardinal;",
     "c := 4000000000; NwAddToC(c, 294967295); Result := IntToStr(c)", "4294967295"},
    {"Value parameter Cardinal", "function NwHalf(x: Cardinal): Int64;\nbegin\n  Result := x div 2;\nend;\n", "",
     "Result := IntToStr(NwHalf(4294967295))", "2147483647"},
    {"Word result", "function NwTop: Word;\nbegin\n  Result := 65535;\nend;\n", "", "Result := IntToStr(NwTop)",
     "65535"},
    {"Cardinal result", "function NwBig: Cardinal;\nbegin\n  Result := 4294967295;\nend;\n", "",
     "Result := IntToStr(NwBig)", "4294967295"},
    // For counters (still read by tokens, as Byte ones are).
    {"Word counter", "", "w: Word; n: Integer;",
     "n := 0; for w := 65530 to 65535 do n := n + w; Result := IntToStr(n) + ' ' + IntToStr(w)", "393195 65535",
     false},
    {"Cardinal downto counter", "", "c: Cardinal; n: Integer;",
     "n := 0; for c := 2 downto 0 do n := n + 1; Result := IntToStr(n)", "3", false},
};

// Builds a whole unit around one case, with the prelude first so that NwText is there for the
// comparison rows. The first end closes main and the second, with its full stop, closes the unit.
String NwSource(const TNwCase& C) {
  // A case without locals gets no var line at all, since the word var with no declaration after it
  // would not be valid Pascal.
  const String Locals = *C.Locals ? "var " + String(C.Locals) + "\n" : String();
  return String(NwPrelude) + C.Globals + "function main: String;\n" + Locals + "begin\n" + C.Body + "\nend;\nend.";
}

TEST(NarrowOrdinalsWord, StoresArithmeticAndCastsAsFreePascalGives) {
  RegisterTestBindings();
  for (const TNwCase& C : NwCases) {
    // This compares addresses, not text. It holds because the rows name the NwRange variable; a
    // row that spelled out the literal "range" could not count on having the same address and
    // might be taken for a value.
    const bool Range = C.Want == NwRange;
    // A value is the whole outcome up to where the stream stands.
    const String Want = Range ? String("EVariantRangeCheckError: Range check error")
                              : "= " + String(C.Want) + " stream@";
    const String Source = NwSource(C);
    // The case is run at three listening levels, from no hooks to all of them, so a difference
    // that appears only while hooks are called is caught too. For the first row Want is "= 40000
    // stream@"; the text after the number keeps a longer number such as 400001 from passing as a
    // match.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, Want.c_str(),
                                               false, ListenedOutcomeAndLastError);
    // Rows with a for loop over a narrow counter are left out, because that loop is still read by
    // tokens and the count would not be zero.
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, ListenedOutcomeAndLastError), 0u) << C.Name << "\n"
                                                                              << KxTokenReadKinds();
    }
  }
}

// A value as the log shows it: records and arrays have no text.
String NwLogText(const Variant& V) {
  // The whole chain of tests is the condition of the ?: operator. Two different records both come
  // out as "a value", so for them the log compares the name and the order of the lookups but not
  // the contents.
  return VarIsOrdinal(V) || VarIsStr(V) || VarIsFloat(V) ? VarToStr(V) : String("a value");
}

// A descendant overriding the name lookups (its bodies run on the asking
// tree): the same outcomes and the same names asked as its token-read run,
// and a compiled case reads no statement by tokens on its second run.
class TNwAsking : public TKxInterpreterProgram {
 public:
  TNwAsking() : TKxInterpreterProgram(nullptr) {}
  // Filled by both overrides in the order the program asks, and emptied by the test before each
  // run, so lookups and stores are compared as one sequence.
  std::vector<String> Log;
  // The inherited lookup runs first because it is what fills Value. When it does not know the
  // name, " none" is logged and Value is left out, as it then holds no answer.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Done = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back("get " + Identifier + (Done ? "=" + NwLogText(Value) : String(" none")));
    return Done;
  }
  // The line is written before the inherited store runs, so a store that raises the range error
  // still leaves its trace. The type code is logged beside the text because 5 as a Word and 5 as
  // an Integer read the same, and the two readers must hand over the same type.
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + NwLogText(Value) + " " + IntToStr(VarType(Value)));
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

TEST(NarrowOrdinalsWord, DescendantsOverridingLookupsAgree) {
  RegisterTestBindings();
  for (const TNwCase& C : NwCases) {
    const String Source = NwSource(C);
    TNwAsking Compiled, Read;
    // Both objects are TNwAsking with the same overrides; this switch is the one difference
    // between them, so any difference in outcome or log comes from the way the source is read.
    KxSetTokenReading(Read, true);
    for (int Run = 1; Run <= 2; ++Run) {
      // Without clearing, the lines of the first run would stay in both logs, and a mismatch there
      // would be reported again for the second run.
      Compiled.Log.clear();
      Read.Log.clear();
      const String Want = OutcomeOf(Read, Source);
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << C.Name << ", run " << Run;
      if (Run == 2 && C.Compiled) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
      }
      EXPECT_EQ(Compiled.Log, Read.Log) << C.Name << ", run " << Run;
      // OutcomeOf gives the bare result text, without the "= " and the stream position used in the
      // test above, so a value can be compared whole. For a range error it is enough that the
      // message occurs somewhere in the outcome.
      if (C.Want != NwRange) {
        EXPECT_EQ(Want, C.Want) << C.Name;
      } else {
        EXPECT_NE(Want.find("Range check error"), String::npos) << C.Name << ": " << Want;
      }
    }
  }
}

// A record type the host registers with a Word and a Cardinal field: read
// as their types, stored with the range check, both ways alike.
TEST(NarrowOrdinalsWord, HostRecordFields) {
  RegisterTestBindings();
  static const bool Registered = [] {
    // The layout is given by hand: W takes bytes 0 and 1, C takes bytes 4 to 7, which matches the
    // 8 passed ahead of the fields. A changed field type or offset has to keep these in step. The
    // static around it keeps the type from being added twice when the test is repeated.
    GlobalKxInterpreterAdapter()->AddRec("NwHost", "TNwHostRec", 8,
                                         {RFD("W", 0, varWord), RFD("C", 4, varLongWord)}, nullptr, nullptr,
                                         nullptr);
    return true;
  }();
  (void)Registered;
  // The second case computes 65000 + 535 = 65535 and then 65535 * 65537 = 4294967295, so both
  // fields reach their top through arithmetic on a value read back from the record. In the last
  // two, 'stored' would be the outcome if the refused store were let through.
  const struct {
    const char *Body, *Want;
  } Cases[] = {
      {"r.W := 65535; r.C := 4294967295; v := r.C; "
       "Result := IntToStr(r.W) + ' ' + IntToStr(r.C) + ' ' + IntToStr(VarType(v))",
       "65535 4294967295 19"},
      {"r.W := 65000; r.W := r.W + 535; r.C := r.W * 65537; Result := IntToStr(r.C)", "4294967295"},
      {"i := 65536; r.W := i; Result := 'stored'", "EVariantRangeCheckError: Range check error"},
      {"i := -1; r.C := i; Result := 'stored'", "EVariantRangeCheckError: Range check error"},
  };
  for (const auto& C : Cases) {
    const String Source = String("unit T;\nfunction main: String;\nvar r: TNwHostRec; v: Variant; i: Integer;\n"
                                 "begin\n") + C.Body + "\nend;\nend.";
    TTokenRead Read;
    const String Want = OutcomeOf(Read, Source);
    // The table is matched as a prefix of the token reader's outcome, while the two compiled runs
    // below must equal that outcome in full.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Body << ": " << Want;
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << C.Body << ", run " << Run;
  }
}

// Functions of a library declared external with Word and Cardinal results
// and parameters: a Word result is the low half of the register, a SmallInt
// one that half signed, a Cardinal one all 32 bits unsigned; a Cardinal
// argument past MaxInt goes as its bit pattern (fpc gives the same values).
TEST(NarrowOrdinalsWord, ExternalFunctions) {
  RegisterTestBindings();
  const String Lib = KX_INTERPRETER_TESTLIB;
  // One C function is declared under several Pascal types, so the differences between the cases
  // come from how arguments are passed and the result is narrowed, not from the library.
  const String Abs = "external 'libc.so.6' name 'abs';\n";
  // The second number in Want is the VarType of the result. abs(-74565) is 74565, and its low half
  // is 74565 - 65536 = 9029. 65535 read as a signed half is -1, and 40000 becomes 40000 - 65536 =
  // -25536. The Cardinal argument 4294967295 arrives as the bits of -1, so abs gives 1. The Word
  // 65535 must arrive as 65535; widened with a sign it would be -1 and give 1 as well. NwWide
  // keeps all of 74565, where a Word result would keep 9029.
  const struct {
    String Decl, Expr, Want;
  } Cases[] = {
      {"function NwAbsW(n: Integer): Word; " + Abs, "NwAbsW(-74565)", "9029 18"},
      {"function NwAbsS(n: Integer): SmallInt; " + Abs, "NwAbsS(-65535)", "-1 3"},
      {"function NwAbsS(n: Integer): SmallInt; " + Abs, "NwAbsS(-40000)", "-25536 3"},
      {"function NwAbsC(n: Integer): Cardinal; " + Abs, "NwAbsC(-2147483647)", "2147483647 19"},
      {"function NwAbsCC(n: Cardinal): Cardinal; " + Abs, "NwAbsCC(4294967295)", "1 19"},
      {"function NwAbsWW(n: Word): Integer; " + Abs, "NwAbsWW(65535)", "65535 3"},
      {"function NwWide: Cardinal; external '" + Lib + "' name 'kx_wide';\n", "NwWide", "74565 19"},
  };
  for (const auto& C : Cases) {
    const String Source = "unit T;\n" + C.Decl + "function main: String;\nvar v: Variant;\nbegin\n  v := " + C.Expr +
                          ";\n  Result := VarToStr(v) + ' ' + IntToStr(VarType(v));\nend;\nend.";
    SCOPED_TRACE(C.Expr);
    ExpectCompiledAgrees(Source, C.Want);
  }
  // Var parameters come back as their type: kx_inc adds one to the slot.
  const String Inc = "external '" + Lib + "' name 'kx_inc';\n";
  // Both procedures are bound to the same kx_inc, once with a Cardinal slot and once with a Word
  // one. The variables start one below their top, so the results have all bits set and would show
  // as -1 if they were read back signed.
  const String Source = "unit T;\nprocedure NwIncC(var x: Cardinal); " + Inc + "procedure NwIncW(var x: Word); " +
                        Inc +
                        "function main: String;\nvar c: Cardinal; w: Word;\nbegin\n  c := 4294967294; w := 65534;\n"
                        "  NwIncC(c); NwIncW(w);\n  Result := IntToStr(c) + ' ' + IntToStr(w);\nend;\nend.";
  ExpectCompiledAgrees(Source, "4294967295 65535");
  // An argument outside the parameter's type is refused as a store is
  // (fpc: a range error); one inside arrives whole.
  const struct {
    // A null Want stands for a range error; otherwise it is the absolute value the call returns.
    // The refused values include near misses such as 65536 for a Word and -129 for a ShortInt,
    // which ends at -128. -1 is refused for a Cardinal parameter because it comes from an Integer
    // variable as a negative number, unlike 4294967295 above, which is inside the type.
    const char *Type, *Arg, *Want;
  } Narrow[] = {{"Word", "65536", nullptr},   {"Byte", "300", nullptr},       {"Byte", "200", "200"},
                {"ShortInt", "-129", nullptr}, {"ShortInt", "-100", "100"},   {"SmallInt", "40000", nullptr},
                {"SmallInt", "-30000", "30000"}, {"Cardinal", "-1", nullptr}};
  for (const auto& N : Narrow) {
    // The argument goes through the Integer variable i, which can hold all the values in the
    // table, so the assignment to i succeeds and the range check is left to the call.
    const String Out = "unit T;\nfunction NwAbsN(n: " + String(N.Type) + "): Integer; " + Abs +
                       "function main: Integer;\nvar i: Integer;\nbegin\n  i := " + N.Arg +
                       ";\n  Result := NwAbsN(i);\nend;\nend.";
    TTokenRead Read;
    const String Got = OutcomeOf(Read, Out);
    // The token reader is checked against the table here, and the call after this branch then
    // holds the compiled program to the same source, whether it returns a value or raises.
    if (N.Want) {
      EXPECT_EQ(Got, N.Want) << N.Type << " " << N.Arg;
    } else {
      EXPECT_NE(Got.find("Range check error"), String::npos) << N.Type << " " << N.Arg << ": " << Got;
    }
    ExpectCompiledAgrees(Out, "");
  }
}

}  // namespace
