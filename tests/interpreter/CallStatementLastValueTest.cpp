// A call statement whose routine fails before it runs (arguments refused,
// no room for another call) leaves the last value as the token reader does:
// the value of the statement before it is gone.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

String CslvOutcome(TKxInterpreterProgram& P, const String& Source) {
  P.SetSource(Source);
  String Error;
  try {
    P.Run();
  } catch (Exception& E) {
    Error = E.Message();
  }
  return Error + " | last value '" + VarToStr(P.Value()) + "'";
}

TEST(CallStatementLastValue, ARefusedCallStatementLetsGoOfTheValueBefore) {
  RegisterTestBindings();
  const char* Sources[] = {
      // A library routine refusing its arguments.
      "unit A; var ga: array of Integer;\nfunction main: string;\nvar k: Integer;\n"
      "begin\n  k := 5;\n  SetLength(ga, 1, 2);\nend;\nend.",
      // The same inside a loop, after a string was the last value.
      "unit A; var ga: array of Integer;\nfunction main: string;\nvar i: Integer; s: string;\n"
      "begin\n  for i := 1 to 3 do begin s := 'cab'; if i = 3 then SetLength(ga, i, 2); end;\nend;\nend.",
      // A routine that runs: its call statement is the last value, as before.
      "unit A;\nprocedure P(x: Integer); begin end;\nfunction main: string;\nvar k: Integer;\n"
      "begin\n  k := 5;\n  P(k);\nend;\nend.",
  };
  for (const char* Source : Sources) {
    TTokenRead Read;
    const String Want = CslvOutcome(Read, Source);
    TKxInterpreterProgram Compiled(nullptr);
    for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(CslvOutcome(Compiled, Source), Want) << Source << "\nrun " << Run;
  }
}

}  // namespace
