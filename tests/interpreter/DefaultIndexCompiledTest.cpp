// The default index of objects held by locals and unit-level variables
// (L[i], GL[i]) in compiled bodies, read and assigned: each program runs
// token-read and compiled with the same outcome, error position and
// statement count, and the compiled runs read no statement from the tokens
// where these forms are all there is. Indexes out of range, objects freed
// or replaced under a running statement, names holding no object and
// classes without a default property answer as the token reader answers.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

void RegisterDefaultIndexClasses() {
  RegisterTestBindings();
  static bool Done = [] {
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Done;
}

// A unit with the unit-level list GL, component GC and Variant GV, the
// routines below, and main, whose var section and body are Body.
const char* const DefaultIndexRoutines =
    "function Drop(X: TStringList): Integer;\nbegin\n  X.Free;\n  Result := 0;\nend;\n"
    "function Pick(i: Integer): Integer;\nbegin\n  Result := i mod 3;\nend;\n"
    "function Swap: Integer;\nbegin\n  GL := TStringList.Create;\n  GL.Add('new');\n  Result := 0;\nend;\n"
    "function Texted: Integer;\nbegin\n  GL := 'abc';\n  Result := 1;\nend;\n";

String DefaultIndexUnit(const char* Body) {
  return String("unit T;\nvar GL: TStringList; GC: TComponent; GV: Variant;\n") +
         DefaultIndexRoutines + "function main: string;\n" + Body + "\nend.";
}

struct TDefaultIndexCase {
  const char* Name;
  const char* Source;  // main's var section and body
  const char* Want;    // empty: whatever the token reader gives
  int MaxTokenRead;    // per compiled run
};

const TDefaultIndexCase DefaultIndexCases[] = {
    {"reads of a local and a unit-level list: in sums, conditions, arguments and with calls beside",
     "var L: TStringList; i, n: Integer; s: string;\nbegin\n"
     "  L := TStringList.Create;\n  GL := TStringList.Create;\n"
     "  for i := 0 to 9 do begin\n    L.Add(IntToStr(i * 3));\n    GL.Add(L[i] + 'x');\n  end;\n"
     "  for i := 0 to 9 do begin\n    s := s + L[9 - i] + GL[i];\n"
     "    n := n + StrToInt(L[i]) + L.IndexOf(L[Pick(i)]);\n"
     "    if L[i] = '6' then s := s + '!';\n  end;\n"
     "  s := s + GL[Pick(5)] + IntToStr(Length(L[4]));\n"
     "  Result := s + '/' + IntToStr(n);\n  L.Free;\n  GL.Free;\nend;",
     "", 0},
    {"assignments to a local and a unit-level list, with and without calls on the right",
     "var L: TStringList; i: Integer;\nbegin\n"
     "  L := TStringList.Create;\n  GL := TStringList.Create;\n"
     "  for i := 0 to 5 do begin\n    L.Add('a');\n    GL.Add('b');\n  end;\n"
     "  for i := 0 to 5 do begin\n    L[i] := IntToStr(i * i);\n    GL[5 - i] := L[i] + 'y';\n"
     "    L[i] := L[i] + '.';\n    GL[0] := 'z';\n  end;\n"
     "  Result := L.Text + GL.Text;\n  L.Free;\n  GL.Free;\nend;",
     "", 0},
    {"a list passed as a parameter and a TList's default index",
     "var L: TStringList; T: TList; s: string;\nbegin\n"
     "  L := TStringList.Create;\n  L.Add('p');\n  L.Add('q');\n  T := TList.Create;\n  T.Add(L);\n"
     "  s := IntToStr(Ord(T[0] = L)) + Second(L);\n  T.Free;\n  L.Free;\n  Result := s;\nend;\n"
     "function Second(X: TStringList): string;\nbegin\n  X[1] := X[1] + X[0];\n  Result := X[1];\nend;",
     "", 0},
    {"an index out of range, read and assigned, caught",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  try\n    s := L[3];\n  except\n    on E: Exception do s := E.ClassName + ': ' + E.Message;\n  end;\n"
     "  try\n    L[-1] := 'x';\n  except\n    on E: Exception do s := s + '; ' + E.ClassName + ': ' + E.Message;\n  end;\n"
     "  Result := s;\n  L.Free;\nend;",
     "", 2},
    {"an index out of range, not caught",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  s := 'x' + L[2];\nend;",
     "", 0},
    {"an index that is no number",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  s := L['b'];\nend;",
     "", 0},
    {"a list freed by a call earlier in the statement",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  s := IntToStr(Drop(L)) + L[0];\nend;",
     "", 0},
    {"a list freed by a call in its own index",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  s := L[Drop(L)];\nend;",
     "", 0},
    {"a list freed by the right side of an assignment to its element",
     "var L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  L[0] := IntToStr(Drop(L));\nend;",
     "", 0},
    {"a unit-level list replaced by a call earlier in the statement, and in the index",
     "var s: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add('old');\n"
     "  s := IntToStr(Swap()) + GL[0];\n  s := s + GL[Swap()];\n  Result := s;\nend;",
     "", 0},
    {"a unit-level list turned into a string by a call earlier in the statement",
     "var s: string;\nbegin\n  GL := TStringList.Create;\n  GL.Add('old');\n"
     "  s := IntToStr(Texted()) + GL[1];\n  Result := s;\nend;",
     "", 0},
    {"a local holding nil, read",
     "var L: TStringList; s: string;\nbegin\n  s := L[0];\nend;",
     "", 1},
    {"a local holding nil, assigned",
     "var L: TStringList;\nbegin\n  L := nil;\n  L[0] := 'x';\nend;",
     "", 1},
    {"a local declared of a class holding a number",
     "var L: TStringList; s: string;\nbegin\n  L := 5;\n  s := IntToStr(Pick(1)) + L[0];\nend;",
     "", 1},
    {"a class without a default property, read",
     "var C: TComponent; s: string;\nbegin\n  C := TComponent.Create(nil);\n"
     "  try\n    s := IntToStr(Pick(2)) + C[0];\n  finally\n    C.Free;\n  end;\nend;",
     "", 1},
    {"a class without a default property, assigned",
     "var C: TComponent;\nbegin\n  GC := TComponent.Create(nil);\n  C := GC;\n"
     "  try\n    C[0] := 'x';\n  finally\n    GC.Free;\n  end;\nend;",
     "", 1},
    {"two indexes given to a default property of one",
     "var L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
     "  try\n    s := L[0, 1];\n  finally\n    L.Free;\n  end;\nend;",
     "", 1},
    {"Variants holding a list and a string keep their own ways",
     "var V: Variant; s: string;\nbegin\n  V := 'xyz';\n"
     "  GV := TStringList.Create;\n  GV.Add('g');\n"
     "  s := VarToStr(GV[0]) + V[2] + IntToStr(Pick(4));\n  GV.Free;\n  Result := s;\nend;",
     "gy1", 1},
    {"strings and numbers under type names of no class of their own keep the element node",
     "var W: WideString; U: UnicodeString; t: string; i, n: Integer; k: Int64;\nbegin\n"
     "  W := 'hello';\n  U := 'world';\n  k := 5;\n"
     "  for i := 1 to 5 do begin\n    t := t + W[i] + U[6 - i];\n    n := n + Ord(W[i]);\n"
     "    W[i] := U[i];\n  end;\n"
     "  Result := t + W + IntToStr(n + k);\nend;",
     "hdellrloowworld537", 0},
};

// The outcome (with an error's code and position) and the statement count
// of Source in P, the statement hook counting from the start.
String DefaultIndexCounted(TKxInterpreterProgram& P, const String& Source) {
  int Count = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; }));
  String Text = OutcomeOf(P, Source);
  if (const auto* E = P.LastError(); E && E->ErrCode >= 0)
    Text += " [" + IntToStr(E->ErrCode) + " at " + IntToStr(E->ErrPos) + "]";
  P.SetOnStatement(TNotifyEvent());
  return Text + " after " + IntToStr(Count) + " statements";
}

class DefaultIndexCompiled : public TCompiledAgreesTable<TDefaultIndexCase> {
 protected:
  void SetUp() override { RegisterDefaultIndexClasses(); }
};

TEST_P(DefaultIndexCompiled, AgreesWithTheTokenReader) {
  const TDefaultIndexCase& C = GetParam();
  const String Source = DefaultIndexUnit(C.Source);
  TTokenRead Read;
  ExpectCompiledAgrees(Read, Source, C.Want, C.MaxTokenRead);
  // With the statement hook counting: the same count, outcome and error place.
  TTokenRead Counted;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = DefaultIndexCounted(Counted, Source);
  for (int Run = 1; Run <= 2; ++Run)
    EXPECT_EQ(DefaultIndexCounted(Compiled, Source), Want) << C.Name << ", run " << Run;
}

INSTANTIATE_TEST_SUITE_P(Shapes, DefaultIndexCompiled, ::testing::ValuesIn(DefaultIndexCases),
                         CaseIndexName<TDefaultIndexCase>);

}  // namespace
