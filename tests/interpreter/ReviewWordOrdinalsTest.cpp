// Unsigned ordinals past the signed ranges: "not" of a Byte, Word or
// Cardinal stays within its type; Round and Trunc give the whole number
// past Integer (an Int64, as Free Pascal gives) or raise the
// invalid-operation error past Int64, never a wrapped value; a value
// parameter given an Int64 takes its declared type and range; a host
// record's Word and Cardinal fields survive a copy. The values are what a
// program compiled with fpc -Cr prints (refusals are this library's).
#include <gtest/gtest.h>

#include <cstring>

#include "Helpers.h"
#include "TestBindings.h"

namespace {
using namespace kxtest;

struct TRwoCase {
  const char *Locals, *Body, *Want;
};

// A descendant overriding a lookup: its bodies run on the asking tree.
class TRwoAsking : public TKxInterpreterProgram {
 public:
  TRwoAsking() : TKxInterpreterProgram(nullptr) {}
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

String RwoSource(const TRwoCase& C, const char* Decls) {
  return String("unit T;\n") + Decls + "function main: String;\nvar " + C.Locals + "\nbegin\n" + C.Body +
         "\nend;\nend.";
}

// Token-read (the outcome starting with Want), compiled (twice, the second
// reading nothing by tokens) and through a descendant's asking tree: all
// give the same outcome.
void RwoExpectCases(std::initializer_list<TRwoCase> Cases, const char* Decls = "") {
  RegisterTestBindings();
  for (const TRwoCase& C : Cases) {
    const String Source = RwoSource(C, Decls);
    SCOPED_TRACE(C.Body);
    TTokenRead Read;
    const String Want = ExpectCompiledAgrees(Read, Source, "", -1);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << Want;
    TKxInterpreterProgram Compiled(nullptr);
    OutcomeOf(Compiled, Source);
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, Source), Want);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << KxTokenReadKinds();
    TRwoAsking Asking;
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Asking, Source), Want) << "asking, run " << Run;
  }
}

TEST(ReviewWordOrdinals, NotKeepsTheUnsignedType) {
  RwoExpectCases({
      {"w: Word;", "w := 40000; Result := IntToStr(not w)", "25535"},
      {"w: Word;", "w := 40000; Result := IntToStr((not w) + 1)", "25536"},
      {"b: Byte;", "b := 5; Result := IntToStr(not b)", "250"},
      {"c: Cardinal;", "c := 3000000000; Result := IntToStr(not c)", "1294967295"},
      // Stored back into its own type: the range error before.
      {"w: Word; b: Byte; c: Cardinal;", "w := 0; b := 0; c := 0; w := not w; b := not b; c := not c; "
       "Result := IntToStr(w) + ' ' + IntToStr(b) + ' ' + IntToStr(c)", "65535 255 4294967295"},
      {"w: Word;", "w := 1; if not w = 65534 then Result := 'T' else Result := 'F'", "T"},
      {"w: Word; c: Cardinal; v: Variant;",
       "w := 3; c := 3; v := not w; Result := IntToStr(VarType(v)); v := not c; Result := Result + ' ' + "
       "IntToStr(VarType(v))", "18 19"},
      // Signed types keep their sign.
      {"s: ShortInt; m: SmallInt; i: Integer;", "s := -5; m := 7; i := 0; "
       "Result := IntToStr(not s) + ' ' + IntToStr(not m) + ' ' + IntToStr(not i)", "4 -8 -1"},
  });
  // The Variant operator itself, as a Variant of each type gives it.
  EXPECT_EQ(VarType(~Variant(Word(40000))), varWord);
  EXPECT_EQ((~Variant(Word(40000))).AsInteger(), 25535);
  EXPECT_EQ((~Variant(Byte(5))).AsInteger(), 250);
  EXPECT_EQ((~Variant(LongWord(0))).AsInt64(), Int64(4294967295));
  EXPECT_EQ((~Variant(Integer(0))).AsInteger(), -1);
}

TEST(ReviewWordOrdinals, RoundAndTruncPastInteger) {
  RwoExpectCases({
      {"d: Double; j: Int64;", "d := 3000000000.4; j := Round(d); Result := IntToStr(j)", "3000000000"},
      {"d: Double; j: Int64;", "d := 3000000000.4; j := Trunc(d); Result := IntToStr(j)", "3000000000"},
      {"d: Double;", "d := -3000000000.6; Result := IntToStr(Round(d)) + ' ' + IntToStr(Trunc(d))",
       "-3000000001 -3000000000"},
      {"d: Double;", "d := 1e15; Result := IntToStr(Trunc(d))", "1000000000000000"},
      {"d: Double;", "d := 2147483647.5; Result := IntToStr(Round(d)) + ' ' + IntToStr(Trunc(d))",
       "2147483648 2147483647"},
      {"d: Double;", "d := 2.5; Result := IntToStr(Round(d)) + ' ' + IntToStr(Round(3.5))", "2 4"},
      // Into a Cardinal: the whole range, and the range error past it.
      {"c: Cardinal; d: Double;", "d := 4294967295.2; c := Round(d); Result := IntToStr(c)", "4294967295"},
      {"c: Cardinal; d: Double;", "d := 4294967295.9; c := Trunc(d); Result := IntToStr(c)", "4294967295"},
      {"c: Cardinal; d: Double;", "d := 4294967296.0; c := Trunc(d); Result := 'stored'",
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (LongWord)"},
      // Into an Integer past its range: the range error, not the low bits.
      {"i: Integer; d: Double;", "d := 3000000000.0; i := Round(d); Result := 'stored'",
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer)"},
      // Past Int64: the invalid-operation error fpc raises.
      {"d: Double;", "d := 1e30; Result := IntToStr(Trunc(d))", "EInvalidOp: Invalid floating point operation"},
      {"d: Double;", "d := -1e30; Result := IntToStr(Round(d))", "EInvalidOp: Invalid floating point operation"},
      // Inside Integer the result stays an Integer.
      {"v: Variant;", "v := Round(2.6); Result := IntToStr(VarType(v)) + ' ' + VarToStr(v)", "3 3"},
  });
}

// A value parameter of a narrow type given an Int64 (a Cardinal's sum, a
// literal past Integer) takes its declared type and its range check, as one
// given an Integer does; before, it held the Int64 past the range.
TEST(ReviewWordOrdinals, ValueParametersGivenAnInt64) {
  const char* const Decls =
      "function RwoC(x: Cardinal): String;\nbegin\n  Result := IntToStr(x) + ' ' + IntToStr(VarType(x));\nend;\n"
      "function RwoW(x: Word): String;\nbegin\n  Result := IntToStr(x) + ' ' + IntToStr(VarType(x));\nend;\n"
      "function RwoI(x: Integer): String;\nbegin\n  Result := IntToStr(x) + ' ' + IntToStr(VarType(x));\nend;\n";
  const char* const Refused = "EVariantRangeCheckError: ";
  RwoExpectCases({
      {"c: Cardinal;", "c := 4294967294; Result := RwoC(c + 1)", "4294967295 19"},
      {"c: Cardinal;", "c := 4294967295; Result := RwoC(c + 1)", Refused},
      {"c: Cardinal;", "Result := RwoC(4294967296)", Refused},
      {"c: Cardinal; j: Int64;", "c := 7; j := c + 70000; Result := RwoW(j - 70000)", "7 18"},
      {"c: Cardinal;", "c := 65535; Result := RwoW(c + 1)", Refused},
      {"c: Cardinal;", "c := 3000000000; Result := RwoI(c - 3000000000)", "0 3"},
      {"c: Cardinal;", "c := 3000000000; Result := RwoI(c)", Refused},
      {"j: Int64;", "j := 5000000000; Result := RwoI(j)", Refused},
  }, Decls);
}

// A record type the host registers with Word and Cardinal fields: a copy
// of one (an assignment, an element) keeps both fields.
TEST(ReviewWordOrdinals, HostRecordCopiesKeepWordAndCardinalFields) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddRec("RwoHost", "TRwoHostRec", 8,
                                         {RFD("W", 0, varWord), RFD("C", 4, varLongWord)}, nullptr, nullptr,
                                         nullptr);
    return true;
  }();
  (void)Registered;
  RwoExpectCases({
      {"r, q: TRwoHostRec;", "r.W := 65535; r.C := 4294967295; q := r; r.W := 1; "
       "Result := IntToStr(q.W) + ' ' + IntToStr(q.C) + ' ' + IntToStr(r.W)", "65535 4294967295 1"},
      {"r: TRwoHostRec; a: array[0..1] of TRwoHostRec;", "r.W := 40000; r.C := 3000000000; a[1] := r; "
       "Result := IntToStr(a[1].W) + ' ' + IntToStr(a[1].C)", "40000 3000000000"},
  });
}

}  // namespace
