// Calls of host objects' members, o.f(...), on objects that locals hold,
// in compiled bodies: as statements, in right-hand sides, in conditions and
// in other calls' arguments, with var parameters, a member that raises, a
// member that frees its object and a local that holds no object. Each
// program runs compiled (twice) and token-read, with the same outcome and
// the same error position; where the member calls must be compiled, the
// count of statements read from the tokens is held to what else is there.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

struct TMemberCase {
  const char* Name;
  const char* Body;  // main's var section and body
  const char* Want;  // the outcome; empty: whatever the token reader gives
  int MaxTokenRead;  // statements read from the tokens in a compiled run; -1: any
};

const TMemberCase MemberCases[] = {
    {"members as statements, in sums, conditions and arguments",
     "var L: TStringList; i, t: Integer; s: string;\nbegin\n"
     "  L := TStringList.Create;\n"
     "  for i := 1 to 30 do begin\n"
     "    L.Add('k' + IntToStr((i * 7) mod 11));\n"
     "    L.IndexOf('k3');\n"
     "    t := t + L.IndexOf('k' + IntToStr(i mod 5)) * 2;\n"
     "    if L.IndexOf('k9') < 0 then t := t + 1000;\n"
     "    s := IntToStr(L.Add('x')) + ':' + IntToStr(L.IndexOf('k1'));\n"
     "  end;\n"
     "  Result := IntToStr(t) + '/' + s + '/' + L[29];\n  L.Free;\n"
     "end;",
     "", 3},
    {"a var parameter of a member written back to its name",
     "var L: TStringList; i, k, t: Integer;\nbegin\n"
     "  L := TStringList.Create;\n  L.Sorted := True;\n"
     "  L.Add('c');\n  L.Add('a');\n  L.Add('e');\n"
     "  for i := 0 to 5 do begin\n    k := -1;\n    if L.Find(Chr(97 + i), k) then t := t + 100;\n    t := t + k;\n  end;\n"
     "  Result := t;\n  L.Free;\nend;",
     "309", 3},
    {"a member that raises, handled in the loop",
     "var L: TStringList; i, t: Integer;\nbegin\n"
     "  L := TStringList.Create;\n  L.Add('a');\n"
     "  for i := 0 to 3 do\n    try\n      L.Delete(i);\n      t := t + 1;\n"
     "    except\n      t := t + 10;\n    end;\n"
     "  Result := t + L.Count;\n  L.Free;\nend;",
     "31", -1},
    {"a member that frees its object: the local forgets it",
     "var L: TStringList;\nbegin\n"
     "  L := TStringList.Create;\n  L.Add('a');\n  L.Free();\n"
     "  Result := Ord(L = nil);\nend;",
     "", -1},
    {"members without parentheses as statements, Free among them",
     "var L: TStringList; i, t: Integer;\nbegin\n"
     "  for i := 1 to 4 do begin\n    L := TStringList.Create;\n    L.Add('a');\n"
     "    L.Clear;\n    t := t + L.Add('b') + 1;\n    L.Free;\n  end;\n"
     "  Result := IntToStr(t) + IntToStr(Ord(L = nil));\nend;",
     "", 5},
};

// The shared bindings with the library's classes (compiled bodies run in
// programs of the library's own class, on the global adapter).
void RegisterListClasses() {
  RegisterTestBindings();
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

class MemberCalls : public ::testing::TestWithParam<TMemberCase> {
 protected:
  void SetUp() override { RegisterListClasses(); }
};

// Routines: routines declared before main.
String Program(const char* Body, const char* Routines = "") {
  return String("unit T;\n") + Routines + "function main: string;\n" + Body + "\nend.";
}


TEST_P(MemberCalls, CompiledAgreesWithTheTokenReader) {
  const TMemberCase& C = GetParam();
  TTokenRead Read;
  // Creating a list, Sorted := and L[i] are read from the tokens.
  ExpectCompiledAgrees(Read, Program(C.Body), C.Want, C.MaxTokenRead);
}

INSTANTIATE_TEST_SUITE_P(Shapes, MemberCalls, ::testing::ValuesIn(MemberCases), CaseIndexName<TMemberCase>);

// Errors raised by a member's host code (arguments it does not take), by an
// object gone from the local before the call (in an earlier pass, or by a
// var parameter earlier in the same statement) and by a member no class
// has: the same error at the same place whichever way the body runs.
TEST(MemberCallErrors, ComeAtTheSamePlace) {
  RegisterListClasses();
  // A routine whose var parameter empties the local given to it.
  const char* const Drop = "function Drop(var X: TStringList): Integer;\nbegin\n  X := nil;\n  Result := 1;\nend;\n";
  const char* const Bodies[] = {
      "var L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n  try\n"
      "    for i := 1 to 3 do L.Add('a', i);\n  finally\n    L.Free;\n  end;\nend;",
      "var L, K: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n  K := L;\n  try\n"
      "    for i := 1 to 3 do begin\n      Result := IntToStr(L.Add('a'));\n"
      "      if i = 2 then L := nil;\n    end;\n  finally\n    K.Free;\n  end;\nend;",
      "var L: TStringList; i: Integer;\nbegin\n  L := TStringList.Create;\n  try\n"
      "    for i := 1 to 3 do Result := IntToStr(L.NoSuchMember(i));\n  finally\n    L.Free;\n  end;\nend;",
      "var L, K: TStringList; t: Integer;\nbegin\n  L := TStringList.Create;\n  K := L;\n  try\n"
      "    t := Drop(L) + L.IndexOf('a');\n  finally\n    K.Free;\n  end;\nend;",
  };
  for (const char* Body : Bodies) {
    const String Source = Program(Body, Drop);
    TTokenRead Read;
    Read.SetSource(Source);
    const TErrorResult Want = ErrorOf(Read);
    EXPECT_NE(Want.Code, -1) << Body;
    EXPECT_EQ(Want.Message.find("TStringList"), String::npos) << Want.Message;
    ExpectCompiledError(Want, Source, [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Body);
  }
}

}  // namespace
