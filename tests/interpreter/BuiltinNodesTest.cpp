// Ord, Chr and Length worked out by compiled bodies themselves: each program
// runs compiled (twice: the second run keeps what the first bound) and token
// by token, with the same outcome; where the compiled runs must read no
// statement from the tokens, the count says so. A host that gives one of
// the names another meaning midway is followed from the next statement on.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TBuiltinCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the outcome; empty: whatever the token reader gives
  bool AllCompiled;
};

const TBuiltinCase Cases[] = {
    {"Ord of characters, Integers and empty strings, in sums, products and comparisons",
     "unit T;\nfunction main: string;\nvar s: string; c: Char; i, h: Integer; v: Variant;\nbegin\n"
     "  s := 'az09';\n  h := 0;\n"
     "  for i := 1 to Length(s) do begin\n    c := s[i];\n"
     "    h := (h * 31 + Ord(c) - Ord(s[i]) + Ord(s[i]) * 2) mod 1000003;\n"
     "    if Ord(c) >= Ord('a') then h := h + 1;\n  end;\n"
     "  v := Ord(c);\n  Result := IntToStr(h) + '/' + IntToStr(VarType(v)) + '/' + IntToStr(VarType(Ord(7)));\n"
     "  v := Ord(s[1]) * 2000000000;\n  Result := Result + '/' + IntToStr(Ord('')) + IntToStr(Ord(255)) + VarToStr(v);\n"
     "  Result := Result + '/' + IntToStr(Ord(s[1]) - Ord(s[4]) + Ord(5) * 3);\nend;\nend.",
     "", true},
    {"Chr of sums written into a string's characters, and Length of strings and arrays",
     "unit T;\nfunction main: string;\nvar s, t: string; a: array of Integer; i, h: Integer;\nbegin\n"
     "  s := 'abcdefgh';\n  t := s;\n  h := 7;\n  SetLength(a, 5);\n"
     "  for i := 1 to Length(s) do begin\n    h := (h * 31 + i) mod 1000;\n"
     "    if (i + h) mod 3 = 0 then s[i] := Chr(65 + h mod 26);\n  end;\n"
     "  Result := s + t + Chr(321) + Chr(48 + Length(a)) + IntToStr(Length(s) + Length(''));\nend;\nend.",
     "", true},
    {"arguments the nodes do not take: Booleans, Doubles, a Byte, a two-dimensional array",
     "unit T;\nfunction main: string;\nvar b: Boolean; d: Double; m: array[1..2, 1..2] of Integer;\nbegin\n"
     "  b := True;\n  d := 65;\n  Result := IntToStr(Ord(b)) + Chr(Ord(b) + 64) + IntToStr(Ord(Chr(66)));\n"
     "  Result := Result + Chr(d);\n  Result := Result + IntToStr(Length(m));\nend;\nend.",
     "", false},
    {"the names among calls of script routines, and an argument whose operator fails",
     "unit T;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
     "function main: string;\nvar s: string; b: Boolean; n: Integer;\nbegin\n  s := 'xyz';\n  b := False;\n"
     "  n := Twice(2) + Ord(s[2]) + Length(s) * Twice(Ord(s[1]));\n"
     "  n := n + Twice(1) + Ord(b);\n  Result := IntToStr(n) + Chr(Twice(33));\n"
     "  Result := Result + IntToStr(Twice(1) + Ord(s * 2));\nend;\nend.",
     "", false},
    {"a script routine of the same name and a local of the same name",
     "unit T;\nfunction Ord(x: Integer): Integer;\nbegin\n  Result := x + 1000;\nend;\n"
     "function Len(Length: Integer): Integer;\nbegin\n  Result := Length * 2;\nend;\n"
     "function main: string;\nvar c: Char;\nbegin\n  c := 'A';\n"
     "  Result := IntToStr(Ord(c)) + '/' + IntToStr(Ord(3)) + '/' + IntToStr(Len(4));\nend;\nend.",
     "", false},
};

class BuiltinNodes : public ::testing::TestWithParam<TBuiltinCase> {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_P(BuiltinNodes, CompiledAgreesWithTheTokenReader) {
  const TBuiltinCase& C = GetParam();
  TTokenRead Read;
  const String Want = OutcomeOf(Read, C.Source);
  if (*C.Want) EXPECT_EQ(Want, C.Want);
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(OutcomeOf(Compiled, C.Source), Want) << "run " << Run;
    if (C.AllCompiled) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << "run " << Run;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, BuiltinNodes, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TBuiltinCase>& I) {
                           return "Case" + std::to_string(I.index);
                         });

// A host routine that registers its own Ord and Length on the running
// program's adapter: the names mean those from then on.
TKxInterpreterProgram* ShadowTarget = nullptr;
void HostOrd(Variant& V, TKxInterpreterArgs& A) { V = Integer(1000 + A.Values[0].AsString().size()); }
void HostLength(Variant& V, TKxInterpreterArgs&) { V = Integer(-1); }
void Shadow(Variant&, TKxInterpreterArgs&) {
  ShadowTarget->GetAdapter()->AddFunction("Test", "Ord", HostOrd, 1, {0}, 0);
  ShadowTarget->GetAdapter()->AddFunction("Test", "Length", HostLength, 1, {0}, 0);
}

String ShadowedRun(TKxInterpreterProgram& P, const String& Source) {
  ShadowTarget = &P;
  const String Out = OutcomeOf(P, Source);
  ShadowTarget = nullptr;
  return Out;
}

TEST(BuiltinNodes, AHostRoutineGivingTheNamesAnotherMeaningIsFollowed) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "ShadowBuiltins", Shadow, 0, {}, 0);
    return true;
  }();
  (void)Registered;
  // The loop's statements, a light call's body, and a statement whose own
  // call changes the meaning of a name later in it.
  const String Source =
      "unit T;\nfunction Code(s: string): Integer;\nbegin\n  Result := Ord(s[1]) * 2;\nend;\n"
      "function Pick(k: Integer): Integer;\nbegin\n  if k = 3 then ShadowBuiltins;\n  Result := k;\nend;\n"
      "function main: string;\nvar s: string; i, h: Integer;\nbegin\n  s := 'abc';\n  h := 0;\n"
      "  Result := '';\n"
      "  for i := 1 to 5 do begin\n    h := h * 7 + Ord(s[1]) + Length(s) + Code(s);\n"
      "    Result := Result + IntToStr(Pick(i) + Ord(s)) + ',';\n  end;\n"
      "  Result := Result + IntToStr(h);\nend;\nend.";
  TTokenRead Read;
  const String Want = ShadowedRun(Read, Source);
  EXPECT_NE(Want.find(",1006,"), String::npos) << Want;  // Pick(3) + the host's Ord('abc')
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(ShadowedRun(Compiled, Source), Want);
}

}  // namespace
