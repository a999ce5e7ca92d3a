// Else-if chains over locals of other declared types and literals at or
// beyond the Integer bounds: compiled runs agree with the token reader.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace elseifreview {

String Agree(const String& Source) {
  RegisterTestBindings();
  TTokenRead Read;
  const String Outcome = ExpectCompiledAgrees(Read, Source, "", -1);
  if (Outcome.substr(0, 6) == "error ")
    ExpectCompiledError(ErrorOf(Read), Source,
                        [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Source.c_str());
  return Outcome;
}

TEST(ElseIfChainReview, DeclaredTypesAndWideLiterals) {
  struct TCase {
    const char* Decl;
    const char* Value;
  };
  const TCase Cases[] = {
      {"Int64", "5000000000"}, {"Int64", "-5000000000"}, {"Int64", "4294967295"},
      {"Int64", "9223372036854775807"}, {"Int64", "5"}, {"Byte", "255"}, {"Byte", "5"},
      {"Cardinal", "4294967295"}, {"Cardinal", "5"}, {"Word", "65535"}, {"Double", "2.5"},
      {"Double", "5"}, {"Double", "0/0"}, {"Variant", "5000000000"}, {"Variant", "2.5"},
      {"Variant", "0/0"}, {"Variant", "$7FFFFFFF"}, {"Integer", "$FFFFFFFF"},
      {"Integer", "-2147483647 - 1"}, {"Integer", "2147483647"}, {"Integer", "-5"},
      {"ShortInt", "-5"}, {"SmallInt", "-5"}, {"LongInt", "-5"}, {"Boolean", "True"},
  };
  const char* const Tests[] = {
      "x = 2147483647", "x = -2147483648", "x = 4294967295", "x = 9223372036854775807",
      "x > 2147483647", "x < -2147483648", "x = $FFFFFFFF", "x = $7FFFFFFF", "x = - 5",
      "5 = x", "not (x = 5)", "(x = 5)", "x >= 255", "x <> 5", "-5 >= x", "x = 2",
      "x <= 4294967295", "x >= -9223372036854775807",
  };
  for (const TCase& C : Cases) {
    for (const char* T : Tests) {
      const String Body = String("unit T;\nfunction main: Variant;\nvar x: ") + C.Decl +
                          "; i: Integer;\nbegin\n  x := " + C.Value +
                          ";\n  i := 1;\n  if i = 0 then Result := 'a'\n  else if " + T +
                          " then Result := 'b'\n  else if i = 1 then Result := 'c'\n"
                          "  else Result := 'd';\nend;\nend.\n";
      SCOPED_TRACE(Body);
      Agree(Body);
    }
  }
}

}  // namespace elseifreview

namespace elseifreview {

// The hook switched on from inside a branch partway through a loop, a
// local of changing kind, and an exception raised from the chain's last
// else and caught around it: same value, same statement count.
TEST(ElseIfChainReview, HookFromBranchAndRaiseFromLastElse) {
  const String Source =
      "unit T;\nfunction main: Variant;\nvar i, k: Integer; v: Variant;\nbegin\n"
      "  Result := 0;\n"
      "  for i := 0 to 11 do begin\n"
      "    if i mod 3 = 0 then v := i else if i mod 3 = 1 then v := 5000000000 else v := 2.5;\n"
      "    k := i;\n"
      "    try\n"
      "      if k = 3 then Result := Result + StartCounting\n"
      "      else if v = 2.5 then Result := Result + 1\n"
      "      else if k < 0 then Result := -1\n"
      "      else if v > 4294967295 then Result := Result + 10\n"
      "      else if k >= 9 then begin Result := Result + 100; raise Exception.Create('x' + IntToStr(k)) end\n"
      "      else Result := Result + 1000;\n"
      "    except\n"
      "      on E: Exception do Result := Result + Length(E.Message);\n"
      "    end;\n"
      "  end;\n"
      "end;\nend.\n";
  RegisterTestBindings();
  auto Count = [&](TKxInterpreterProgram& H) {
    Variant Value;
    const int N = CountStatementsOnceStarted(H, Source, 7, Value);
    return IntToStr(N) + " statements, " + VarToStr(Value);
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Count(Read);
  EXPECT_EQ(Count(Compiled), Want);
  EXPECT_EQ(Count(Compiled), Want);
  EXPECT_NE(Want.substr(0, 2), "0 ") << Want;
}

}  // namespace elseifreview

namespace elseifreview {

// Empty branches, a link of another form in the middle of the chain, a
// chain nested in a branch of another, the local written by the branch.
TEST(ElseIfChainReview, EmptyBranchesAndMixedLinks) {
  const char* const Chains[] = {
      "if i = 1 then else if i = 2 then ; Result := Result * 7 + i",
      "if i = 0 then else Result := Result * 7 + i",
      "if i = 1 then Result := Result + 1 else if i = j then Result := Result + 2 "
      "else if i > 3 then Result := Result + 3 else Result := Result + 4",
      "if i < 3 then if j = 2 then Result := Result + 1 else if j <> 5 then Result := Result + 2 "
      "else Result := Result + 3 else if i = 4 then Result := Result + 4",
      "if i = 2 then i := 5 else if i = 5 then Result := Result + 100 else Result := Result + i",
  };
  for (const char* C : Chains) {
    const String Source = String("unit T;\nfunction main: Variant;\nvar i, j: Integer;\nbegin\n"
                                 "  Result := 0; j := 2;\n  for i := 0 to 6 do begin\n    ") +
                          C + ";\n    j := j + 1;\n  end;\nend;\nend.\n";
    SCOPED_TRACE(Source);
    EXPECT_NE(Agree(Source).substr(0, 6), "error ");
  }
}

}  // namespace elseifreview
