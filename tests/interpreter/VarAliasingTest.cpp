// A var parameter stands for the variable, element or field given: every write through the
// parameter is seen at once by the variable's own name and the other way
// round, also when the routine raises afterwards or the same variable is
// given twice. Each case's value is what fpc -Cr prints for the same
// program; both engines must give it, with the same hook and name traces.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

TKxInterpreterProgram* VaRunning = nullptr;

// Takes the unit-level variable named by the argument away.
void VaHostDrop(Variant& V, TKxInterpreterArgs& Args) {
  VaRunning->GetAdapter()->SrcVars()->DeleteVar("", VarToStr(Args.Values[0]));
  V = 0;
}

String VarAliasingRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  VaRunning = &P;
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  VaRunning = nullptr;
  Out = WithLastErrorLine(P, Out);
  return Out;
}

const char* const VarAliasingDecls =
    "unit V;\n"
    "type TVaRec = record F: Integer; end;\n"
    "var\n  G: Integer;\n  GA: array[1..3] of Integer;\n  GR: TVaRec;\n  GS: string;\n"
    "procedure VaSetThenName(var X: Integer);\nbegin\n  X := 1;\n  G := 2;\nend;\n"
    "procedure VaNameThenRead(var X: Integer);\nbegin\n  G := 40;\n  X := X + 1;\nend;\n"
    "procedure VaSetThenRaise(var X: Integer);\nbegin\n  X := 5;\n  raise Exception.Create('gone');\nend;\n"
    "procedure VaTwo(var X, Y: Integer);\nbegin\n  X := 3;\n  Y := Y + 10;\nend;\n"
    "procedure VaElem(var X: Integer);\nbegin\n  X := 7;\n  GA[2] := 8;\nend;\n"
    "procedure VaField(var X: Integer);\nbegin\n  X := 7;\n  GR.F := 9;\nend;\n"
    "procedure VaChar(var C: Char);\nbegin\n  C := 'Z';\nend;\n"
    "procedure VaStr(var X: string);\nbegin\n  X := X + 'b';\n  GS := GS + 'c';\n  X := X + 'd';\nend;\n"
    "procedure VaTwoStr(var X, Y: string);\nbegin\n  X := X + 'b';\n  Y := Y + 'c';\nend;\n"
    "procedure VaInner(var X: Integer);\nbegin\n  X := X * 2;\nend;\n"
    "procedure VaOuter(var X: Integer);\nbegin\n  VaInner(X);\n  G := G + 1;\n  X := X + 100;\nend;\n"
    "function VaFunc(var X: Integer): Integer;\nbegin\n  X := 10;\n  Result := G;\nend;\n"
    "procedure VaDropped(var X: Integer);\nbegin\n  VaDrop('G');\n  X := X + 5;\nend;\n"
    "procedure VaDroppedStr(var X: string);\nbegin\n  VaDrop('GS');\n  X := X + 'long enough to be kept apart';\n"
    "end;\n";

void VarAliasingRegister() {
  static const bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "VaDrop", VaHostDrop, 1, {varString}, varInteger);
    return true;
  }();
  (void)Done;
}

TEST(VarAliasing, WritesByNameAndThroughTheParameterMeet) {
  VarAliasingRegister();
  ExpectUnitCasesAgree(
      VarAliasingDecls,
      {
          // fpc: 2
          {"the parameter written, then the variable by name",
           "function main: Integer;\nbegin\n  G := 0;\n  VaSetThenName(G);\n  Result := G;\nend;", "= 2", true},
          // fpc: 41
          {"the variable written by name, then read through the parameter",
           "function main: Integer;\nbegin\n  G := 1;\n  VaNameThenRead(G);\n  Result := G;\nend;", "= 41", true},
          // fpc: 5
          {"the parameter written, then a raise",
           "function main: Integer;\nbegin\n  G := 0;\n  try\n    VaSetThenRaise(G);\n  except\n  end;\n"
           "  Result := G;\nend;",
           "= 5", true},
          // fpc: 13
          {"one variable given for two parameters",
           "function main: Integer;\nbegin\n  G := 0;\n  VaTwo(G, G);\n  Result := G;\nend;", "= 13", true},
          // fpc: 13
          {"one local given for two parameters",
           "function main: Integer;\nvar L: Integer;\nbegin\n  L := 0;\n  VaTwo(L, L);\n  Result := L;\nend;",
           "= 13", true},
          // fpc: abcd
          {"a string, written both ways in turn",
           "function main: string;\nbegin\n  GS := 'a';\n  VaStr(GS);\n  Result := GS;\nend;", "= abcd", true},
          // fpc: abc
          {"one local string given for two parameters",
           "function main: string;\nvar L: string;\nbegin\n  L := 'a';\n  VaTwoStr(L, L);\n  Result := L;\n"
           "end;",
           "= abc", true},
          // fpc: 107
          {"the parameter handed on as a var argument",
           "function main: Integer;\nbegin\n  G := 3;\n  VaOuter(G);\n  Result := G;\nend;", "= 107", true},
          // fpc: 10
          {"a function reading the variable by name",
           "function main: Integer;\nbegin\n  G := 1;\n  Result := VaFunc(G);\nend;", "= 10", true},
          // A host routine takes the variable away while the routine
          // holds it: the parameter still works, and the name it was given by
          // is refused afterwards.
          {"the variable dropped by the host, then written",
           "function main: Integer;\nbegin\n  G := 1;\n  VaDropped(G);\n  Result := 0;\nend;", "error 191", false},
          {"a string variable dropped by the host, then written",
           "function main: Integer;\nbegin\n  GS := 'a';\n  VaDroppedStr(GS);\n  Result := 0;\nend;", "error 191",
           false},
          // fpc: aZc
          {"a character of a string",
           "function main: string;\nbegin\n  GS := 'abc';\n  VaChar(GS[2]);\n  Result := GS;\nend;", "= aZc",
           true},
      },
      VarAliasingRun);
}

// Adds one to its var parameter, as a host routine writes one.
void VaHostBump(Variant& V, TKxInterpreterArgs& Args) {
  Args.Values[0] = Args.Values[0].AsInteger() + 1;
  V = 0;
}

const char* const VarElementDecls =
    "unit E;\n"
    "type TVeRec = record F: Integer; end;\n"
    "var\n  GA: array[1..3] of Integer;\n  GR: TVeRec;\n  GRA: array[1..2] of TVeRec;\n"
    "  GSA: array[1..2] of string;\n  GD: array of Integer;\n  GI, GB: Integer;\n"
    "procedure VeElem(var X: Integer);\nbegin\n  X := 7;\n  GA[2] := 8;\nend;\n"
    "procedure VeField(var X: Integer);\nbegin\n  X := 7;\n  GR.F := 9;\nend;\n"
    "procedure VeNameThenRead(var X: Integer);\nbegin\n  GA[3] := 40;\n  X := X + 1;\nend;\n"
    "procedure VeFieldThenRead(var X: Integer);\nbegin\n  GR.F := 40;\n  X := X + 1;\nend;\n"
    "procedure VeRecElem(var X: Integer);\nbegin\n  X := 7;\n  GRA[1].F := X + 1;\n  X := X + GRA[1].F;\nend;\n"
    "function VeSeen(var X: Integer): Integer;\nbegin\n  X := 5;\n  Result := GA[1];\nend;\n"
    "procedure VeTwo(var X, Y: Integer);\nbegin\n  X := 3;\n  Y := Y + 10;\nend;\n"
    "procedure VeTwoBack(var X, Y: Integer);\nbegin\n  Y := 3;\n  X := X + 10;\nend;\n"
    "procedure VeIndexMoved(var X: Integer);\nbegin\n  GI := 2;\n  X := 9;\nend;\n"
    "procedure VeTouch;\nbegin\n  GA[1] := GA[1] * 10;\nend;\n"
    "procedure VeDeep(var X: Integer);\nbegin\n  VeTouch;\n  X := X + 1;\nend;\n"
    "procedure VePeek;\nbegin\n  GB := GA[1];\nend;\n"
    "procedure VeWriteThenPeek(var X: Integer);\nbegin\n  X := 6;\n  VePeek;\nend;\n"
    "procedure VeSetThenRaise(var X: Integer);\nbegin\n  X := 5;\n  raise Exception.Create('gone');\nend;\n"
    "procedure VeStr(var S: string);\nbegin\n  S := S + 'b';\n  GSA[1] := GSA[1] + 'c';\n  S := S + 'd';\nend;\n"
    "procedure VeHostInside(var X: Integer);\nbegin\n  VeBump(X);\n  GA[1] := GA[1] * 10;\nend;\n"
    "procedure VeHostElem(var X: Integer);\nbegin\n  X := 4;\n  VeBump(GA[1]);\n  X := X * 10;\nend;\n"
    "procedure VeWhile(var X: Integer);\nbegin\n  while (X < 10) and (GA[1] < 50) do GA[1] := GA[1] + 1;\nend;\n"
    "procedure VeRepeat(var X: Integer);\nbegin\n  repeat\n    GR.F := GR.F + 1\n"
    "  until (X >= 10) or (GR.F > 50);\nend;\n"
    "procedure VeEmptied(var X: Integer);\nbegin\n  SetLength(GD, 0);\n  X := 5;\nend;\n"
    "procedure VeRegrown(var X: Integer);\nbegin\n  SetLength(GD, 0);\n  SetLength(GD, 3);\n  X := 5;\nend;\n";

void VarElementRegister() {
  RegisterTestBindings();
  static const bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "VeBump", VaHostBump, 1, {varInteger | varByRef}, 0);
    return true;
  }();
  (void)Done;
}

// An element of an array or a field of a record given for a var parameter
// is that element or field while the routine runs, as a lone variable is:
// writes by either name, in the routine or in what it calls, meet. The
// values are what fpc -Cr prints for each program (worked out by Pascal's
// rules: the parameter is the address of the element).
TEST(VarAliasing, ElementOrFieldWrittenByNameAndThroughTheParameter) {
  VarElementRegister();
  ExpectUnitCasesAgree(
      VarElementDecls,
      {
          // fpc: 8
          {"an element written by name",
           "function main: Integer;\nbegin\n  GA[2] := 0;\n  VeElem(GA[2]);\n  Result := GA[2];\nend;", "= 8",
           true},
          // fpc: 9
          {"a field written by name",
           "function main: Integer;\nbegin\n  GR.F := 0;\n  VeField(GR.F);\n  Result := GR.F;\nend;", "= 9",
           true},
          // fpc: 41
          {"an element written by name, then read through the parameter",
           "function main: Integer;\nbegin\n  GA[3] := 1;\n  VeNameThenRead(GA[3]);\n  Result := GA[3];\nend;",
           "= 41", true},
          // fpc: 41
          {"a field written by name, then read through the parameter",
           "function main: Integer;\nbegin\n  GR.F := 1;\n  VeFieldThenRead(GR.F);\n  Result := GR.F;\nend;",
           "= 41", true},
          // fpc: 16 (X 7, the field 8, then X 8 + 8)
          {"a field of an element of an array of records",
           "function main: Integer;\nbegin\n  GRA[1].F := 0;\n  VeRecElem(GRA[1].F);\n  Result := GRA[1].F;\n"
           "end;",
           "= 16", true},
          // fpc: 55
          {"the element read by name after a write through the parameter",
           "function main: Integer;\nvar R: Integer;\nbegin\n  GA[1] := 0;\n  R := VeSeen(GA[1]);\n"
           "  Result := R * 10 + GA[1];\nend;",
           "= 55", true},
          // fpc: 13, both ways round
          {"one element given for two parameters",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  VeTwo(GA[1], GA[1]);\n  Result := GA[1];\nend;",
           "= 13", true},
          {"one element given for two parameters, the second written first",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  VeTwoBack(GA[1], GA[1]);\n  Result := GA[1];\n"
           "end;",
           "= 13", true},
          // fpc: 310 (3 and 10, apart)
          {"two elements of one array",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  GA[2] := 0;\n  VeTwo(GA[1], GA[2]);\n"
           "  Result := GA[1] * 100 + GA[2];\nend;",
           "= 310", true},
          // fpc: 13 and 13
          {"one element of a local array given for two parameters",
           "function main: Integer;\nvar L: array[1..2] of Integer;\nbegin\n  L[2] := 0;\n  VeTwo(L[2], L[2]);\n"
           "  Result := L[2];\nend;",
           "= 13", true},
          {"one field of a local record given for two parameters",
           "function main: Integer;\nvar L: TVeRec;\nbegin\n  L.F := 0;\n  VeTwoBack(L.F, L.F);\n"
           "  Result := L.F;\nend;",
           "= 13", true},
          // fpc: 90 (the element is the one the index named at the call)
          {"the index changed by the routine",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  GA[2] := 0;\n  GI := 1;\n  VeIndexMoved(GA[GI]);\n"
           "  Result := GA[1] * 10 + GA[2];\nend;",
           "= 90", true},
          // fpc: 21
          {"the element written by name in a routine called",
           "function main: Integer;\nbegin\n  GA[1] := 2;\n  VeDeep(GA[1]);\n  Result := GA[1];\nend;", "= 21",
           true},
          // fpc: 6
          {"the element read by name in a routine called",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  GB := 0;\n  VeWriteThenPeek(GA[1]);\n"
           "  Result := GB;\nend;",
           "= 6", true},
          // fpc: 5
          {"the parameter written, then a raise",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  try\n    VeSetThenRaise(GA[1]);\n  except\n  end;\n"
           "  Result := GA[1];\nend;",
           "= 5", true},
          // fpc: abcd
          {"an element of an array of strings",
           "function main: string;\nbegin\n  GSA[1] := 'a';\n  VeStr(GSA[1]);\n  Result := GSA[1];\nend;",
           "= abcd", true},
          // fpc: 51 (a host routine's var parameter given an element: the
          // value goes there when it returns)
          {"a host routine given an element",
           "function main: Integer;\nbegin\n  GA[1] := 4;\n  GR.F := 0;\n  VeBump(GA[1]);\n  VeBump(GR.F);\n"
           "  Result := GA[1] * 10 + GR.F;\nend;",
           "= 51", true},
          // fpc: 30
          {"a host routine given the parameter holding an element",
           "function main: Integer;\nbegin\n  GA[1] := 2;\n  VeHostInside(GA[1]);\n  Result := GA[1];\nend;",
           "= 30", true},
          // fpc: 1010 (the loops' conditions see the writes of their bodies)
          {"loops whose bodies write the place by name",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  GR.F := 0;\n  VeWhile(GA[1]);\n  VeRepeat(GR.F);\n"
           "  Result := GA[1] * 100 + GR.F;\nend;",
           "= 1010", true},
          // fpc: 50
          {"a host routine given the element a parameter holds",
           "function main: Integer;\nbegin\n  GA[1] := 0;\n  VeHostElem(GA[1]);\n  Result := GA[1];\nend;",
           "= 50", true},
          // fpc's parameter points into the freed array here, which -Cr
          // does not check: the write lands in freed memory and the array
          // stays empty. Here the write cannot find the element: the call
          // is refused, and nothing outside the array is touched.
          {"the array emptied while its element is held",
           "function main: Integer;\nbegin\n  SetLength(GD, 3);\n  VeEmptied(GD[1]);\n  Result := Length(GD);\n"
           "end;",
           "error 171", true},
          // fpc's write lands wherever the freed memory is now; here the
          // place is the array's element at that index again: 3 elements,
          // the first 5.
          {"the array emptied and grown again while its element is held",
           "function main: Integer;\nbegin\n  SetLength(GD, 3);\n  GD[1] := 1;\n  VeRegrown(GD[1]);\n"
           "  Result := Length(GD) * 10 + GD[1];\nend;",
           "= 35", true},
      },
      VarAliasingRun);
}

}  // namespace
}  // namespace kxtest
