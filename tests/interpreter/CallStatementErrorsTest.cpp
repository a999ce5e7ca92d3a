// A conversion error raised while a routine called by a call statement runs
// (a local or a var parameter given a value its type cannot take, a library
// routine given an argument it cannot convert) comes out
// of the statement as it is, as the token reader lets it through; a call
// read inside an expression turns a conversion error into the expression's
// type mismatch, but a range error comes out as it is there too. Either way
// the state the routine left before the error is the same.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

String ProgramRunning(const char* Body) {
  return String(
             "unit T;\nvar g: Integer;\n"
             "function Add(a, b: Integer): Integer;\nbegin\n  Result := a + b;\nend;\n"
             "procedure Bump(var a: Integer; n: Integer);\nbegin\n  g := g + 1;\n  a := a + n;\nend;\n"
             "function BumpF(var a: Integer; n: Integer): Integer;\nbegin\n  a := a + n;\n  Result := a;\nend;\n"
             "procedure Local(n: Integer);\nvar t: Integer;\nbegin\n  t := 'x';\nend;\n"
             "procedure Twice(n: Integer);\nbegin\n  n := n * 2;\nend;\n"
             "function main: Variant;\nvar i, j: Integer; v: Variant;\nbegin\n  g := 0;\n  i := 200;\n  ") +
         Body + ";\n  Result := IntToStr(g) + '/' + IntToStr(i) + '/' + IntToStr(j);\nend;\nend.\n";
}

TEST(CallStatementErrors, ComeThroughAsTheTokenReaderGivesThem) {
  RegisterTestBindings();
  const char* const Range =
      "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer)";
  const char* const Cast =
      "EVariantTypeCastError: Could not convert variant of type (String) into type (Integer)";
  const struct {
    const char* Body;
    const char* Want;
  } Cases[] = {
      {"Bump(i, 2147483644)", Range},
      {"Bump(i, Add(2147483640, 4))", Range},
      {"Local(1)", Cast},
      {"Twice(2000000000)", Range},
      {"v := 'x'; Delete(v, v, 1)", Cast},
      {"v := 'x'; IntToStr(v)",
       "EVariantTypeCastError: Could not convert variant of type (String) into type (Int64)"},
      {"try Bump(i, 2147483644) except j := 7 end", "1/200/7"},
      {"j := BumpF(i, 2147483644)", Range},
      {"v := 'x'; j := Add(v, 1)", "error 53: Error in unit 'T' on line 31 : Type mismatch in expression"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Body);
    ExpectCompiledAgrees(ProgramRunning(C.Body), C.Want);
  }
}

}  // namespace
