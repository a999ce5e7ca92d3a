// Var parameters given elements and fields, held while the place is
// changed whole, recursed into, raised out of or passed on, and Chars in
// the places a script keeps them. Each source runs token-read and compiled
// with the same value, error, place, last error, stream position and hook
// traces. Values are what fpc -Cr prints where fpc accepts the program.
#include <cstring>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String HpRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  return Out;
}

const char* const HpDecls =
    "unit H;\n"
    "type THpRec = record F: Integer; S: String; C: Char; end;\n"
    "var GA: array[1..3] of Integer; GB: array[1..2] of Byte; GR, GR2: THpRec; GD: array of Integer; GRA: array[1..2] of THpRec;\n"
    "  GC: array[1..2] of Char; GT: String;\n"
    "function HpInc(var X: Integer): Integer;\nbegin\n  X := X + 1;\n  Result := X;\nend;\n"
    "procedure HpWhole(var X: Integer);\nbegin\n  X := 5;\n  GR := GR2;\n  X := X + 1;\nend;\n"
    "procedure HpWholeElem(var X: Integer);\nbegin\n  X := 5;\n  GRA[1] := GR2;\n  X := X + 1;\nend;\n"
    "procedure HpRec(var X: Integer; n: Integer);\nbegin\n  if n > 0 then begin\n    X := X + n;\n"
    "    HpRec(GA[2], n - 1);\n    X := X * 2;\n  end;\nend;\n"
    "procedure HpPass2(var Y: Integer);\nbegin\n  Y := Y + 100;\n  GA[1] := GA[1] + 1;\nend;\n"
    "procedure HpPass1(var X: Integer);\nbegin\n  X := 1;\n  HpPass2(X);\n  X := X + GA[1];\nend;\n"
    "function HpNamed(var X: Integer): Integer;\nbegin\n  GA[2] := 50;\n  Result := X;\nend;\n"
    "procedure HpGrow(var X: Integer);\nbegin\n  X := 3;\n  SetLength(GD, 1000);\n  X := X + 1;\nend;\n"
    "procedure HpNil(var X: Integer);\nbegin\n  X := 3;\n  GD := nil;\n  X := X + 1;\nend;\n"
    "procedure HpRaise(var X: Integer);\nbegin\n  X := 7;\n  GA[3] := X + 1;\n  raise Exception.Create('out');\nend;\n"
    "procedure HpStrWhole(var S: String);\nbegin\n  S := 'a';\n  GR := GR2;\n  S := S + 'b';\nend;\n"
    "procedure HpCharVar(var C: Char);\nbegin\n  C := 'z';\nend;\n"
    "procedure HpCharLong(var C: Char);\nbegin\n  C := 'q';\n  C := 'xy';\nend;\n"
    "procedure HpTwo(var X: Integer);\nbegin\n  X := X + 1;\n  GA[2] := GA[2] + X;\nend;\n"
    "procedure HpBig(var X: Byte);\nbegin\n  X := 5;\n  X := X + 251;\nend;\n"
    "function HpIdx: Integer;\nbegin\n  GA[3] := GA[3] + 1;\n  Result := 2;\nend;\n"
    "procedure HpLoc(k: Integer; var X: Integer);\nvar L: array[1..2] of Integer;\nbegin\n  L[1] := k;\n"
    "  if k > 0 then HpLoc(k - 1, L[1]);\n  X := X + L[1];\nend;\n"
    "function HpCharRes(n: Integer): Char;\nbegin\n  Result := 'a';\n  if n > 0 then Result := 'xy';\nend;\n"
    "function HpCharParam(c: Char): Integer;\nbegin\n  Result := Length(c) * 1000 + Ord(c);\nend;\n";

struct THpCase {
  const char *Name, *Locals, *Body, *Want;
  bool Compiled;
};

void ExpectHpCases(std::initializer_list<THpCase> Cases) {
  RegisterTestBindings();
  for (const THpCase& C : Cases) {
    const String Locals = *C.Locals ? "var " + String(C.Locals) + "\n" : String();
    const String Source = String(HpDecls) + "function main: String;\n" + Locals + "begin\n" + C.Body + "\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               HpRun);
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, HpRun), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace

// Within one statement an element read by name and written through a var
// parameter of a called function meet, operands read left to right.
TEST(ReviewHeldPlacesChar, WritesWithinOneStatement) {
  ExpectHpCases({
      {"element read, then changed by the call", "", "GA[2] := 1; GA[2] := GA[2] + HpInc(GA[2]); Result := IntToStr(GA[2]);",
       "= 3 ", true},
      {"a write through the parameter, then by name from it", "", "GA[2] := 1; HpTwo(GA[2]); Result := IntToStr(GA[2]);",
       "= 4 ", true},
      {"the element's index read once", "",
       "GA[2] := 1; GA[3] := 0; HpTwo(GA[HpIdx]); Result := IntToStr(GA[2]) + ' ' + IntToStr(GA[3]);", "= 4 1 ", true},
      {"element changed by the call, then read", "", "GA[2] := 1; GA[2] := HpInc(GA[2]) + GA[2]; Result := IntToStr(GA[2]);",
       "= 4 ", true},
      {"element written by name in the call, read through the parameter", "",
       "GA[2] := 1; GA[1] := HpNamed(GA[2]) + GA[2]; Result := IntToStr(GA[1]);", "= 100 ", true},
  });
}

// The held place changed whole, recursed into, passed on and raised out of.
TEST(ReviewHeldPlacesChar, HeldPlacesChangedAround) {
  ExpectHpCases({
      {"record assigned whole while its field is held", "",
       "GR.F := 0; GR2.F := 40; HpWhole(GR.F); Result := IntToStr(GR.F);", "= 41 ", true},
      {"element of records assigned whole while its field is held", "",
       "GRA[1].F := 0; GR2.F := 40; HpWholeElem(GRA[1].F); Result := IntToStr(GRA[1].F);", "= 41 ", true},
      {"String field held while the record is assigned whole", "",
       "GR2.S := 'long text of the other record'; HpStrWhole(GR.S); Result := GR.S;",
       "= long text of the other recordb ", true},
      {"the same element held at several levels", "", "GA[2] := 0; HpRec(GA[2], 3); Result := IntToStr(GA[2]);",
       "= 48 ", true},
      {"a held element passed on to another var parameter", "",
       "GA[1] := 0; HpPass1(GA[1]); Result := IntToStr(GA[1]);", "= 204 ", true},
      {"the routine raising after writing the element", "",
       "GA[1] := 0;\n  try\n    HpRaise(GA[1]);\n  except\n    Result := 'raised ';\n  end;\n"
       "  Result := Result + IntToStr(GA[1]) + IntToStr(GA[3]);",
       "= raised 78 ", true},
      {"a local element held through a raise", "L: array[1..2] of Integer;",
       "L[1] := 0;\n  try\n    HpRaise(L[1]);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(L[1]);",
       "= raised 7 ", true},
      {"a Byte element stored past its range through the parameter", "",
       "GB[1] := 9;\n  try\n    HpBig(GB[1]);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(GB[1]);",
       "= raised 5 ", true},
      {"a local array's element held at each level of a recursion", "t: Integer;",
       "t := 0; HpLoc(3, t); Result := IntToStr(t);", "= 6 ", true},
  });
}

// The array grown (moved) while its element is held: no fault under the
// sanitizers, and the engines agree.
TEST(ReviewHeldPlacesChar, HeldElementOfAnArrayGrown) {
  ExpectHpCases({
      {"grown", "", "SetLength(GD, 2); GD[0] := 0; HpGrow(GD[0]); Result := IntToStr(Length(GD));", "= 1000 ", true},
  });
}

// nil empties a dynamic array where it is stored, as SetLength(a, 0) does
// (fpc prints the same lengths); SetLength works on it after. An element
// held by a var parameter while nil empties its array is gone: the value
// going back after the call is the index error it is after SetLength(a, 0).
// A fixed array takes no nil.
TEST(ReviewHeldPlacesChar, NilIntoADynamicArray) {
  ExpectHpCases({
      {"nil into a unit-level dynamic array, grown again", "",
       "SetLength(GD, 2); GD := nil; Result := IntToStr(Length(GD)); SetLength(GD, 3); GD[2] := 4;\n"
       "  Result := Result + IntToStr(Length(GD)) + IntToStr(GD[2]);",
       "= 034 ", true},
      {"nil into a local and into an element of an array of arrays", "L: array of Integer; M: array of array of Integer;",
       "SetLength(L, 2); L := nil; SetLength(M, 2); SetLength(M[1], 3); M[1] := nil;\n"
       "  Result := IntToStr(Length(L)) + IntToStr(Length(M)) + IntToStr(Length(M[1]));",
       "= 020 ", true},
      {"set to nil while its element is held", "",
       "SetLength(GD, 2); GD[0] := 0; HpNil(GD[0]); Result := IntToStr(Length(GD));",
       "error 171 at 2011 line 112: Error in unit 'H' on line 112 : Array index out of bounds", true},
      {"nil into a fixed array", "F: array[0..2] of Integer;", "F[1] := 5;\n  try\n    F := nil;\n  except\n"
       "    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(F[1]);", "= raised 5 ", true},
  });
}

// An array type declared by name is that array in unit-level and local
// var sections, as an element type and as a field; a script routine takes
// no array argument, named or not.
TEST(ReviewHeldPlacesChar, NamedArrayTypes) {
  RegisterTestBindings();
  const char* const Types = "unit A;\ntype TRow = array of Integer;\ntype TGrid = array[1..2] of TRow;\n"
                            "type TRec = record R: TRow; N: Integer; end;\n";
  const String Used = String(Types) +
                      "var G: TRow; M: TGrid;\n"
                      "function Sum(n: Integer): Integer;\nvar L: TRow; i: Integer;\nbegin\n  SetLength(L, n);\n"
                      "  for i := 0 to n - 1 do L[i] := i * 2;\n  Result := 0;\n"
                      "  for i := 0 to High(L) do Result := Result + L[i];\nend;\n"
                      "function main: String;\nvar R: TRec;\nbegin\n  SetLength(G, 3); G[2] := 7; SetLength(M[2], 4); "
                      "M[2][3] := 5;\n  Result := IntToStr(Length(G)) + IntToStr(G[2]) + IntToStr(Length(M[1])) + "
                      "IntToStr(M[2][3]) + ' ' + IntToStr(Sum(4)) + ' ' + IntToStr(Length(R.R));\n"
                      "  G := nil;\n  Result := Result + IntToStr(Length(G));\nend;\nend.";
  ExpectBothWaysAgree<TTokenRead, TListenTo>("named array types", Used, {ltNothing, ltStatements, ltAll},
                                             "= 3705 12 00 ", true, HpRun);
  const String Given = String(Types) + "function F(R: TRow): Integer;\nbegin\n  Result := 1;\nend;\n"
                       "function main: String;\nvar G: TRow;\nbegin\n  Result := IntToStr(F(G));\nend;\nend.";
  ExpectBothWaysAgree<TTokenRead, TListenTo>(
      "a named array given to a routine", Given, {ltNothing},
      "error 2 at 147 line 6: Error in unit 'A' on line 6 : Internal interpreter error: Array or record argument of a "
      "script function not implemented",
      false, HpRun);
}

// Chars in parameters, results, fields, elements, var parameters and
// indexing.
TEST(ReviewHeldPlacesChar, CharsInEveryPlace) {
  ExpectHpCases({
      {"Char element given for a var Char", "", "GC[1] := 'a'; HpCharVar(GC[1]); Result := GC[1];", "= z ", true},
      {"Char field given for a var Char", "", "GR.C := 'a'; HpCharVar(GR.C); Result := GR.C;", "= z ", true},
      {"Char element lengthened through a var Char keeps its value", "",
       "GC[1] := 'a';\n  try\n    HpCharLong(GC[1]);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + GC[1];",
       "= raised q ", true},
      {"Char field lengthened through a var Char keeps its value", "",
       "GR.C := 'a';\n  try\n    HpCharLong(GR.C);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + GR.C;",
       "= raised q ", true},
      {"a Char result given two characters", "ch: Char;",
       "ch := 'k';\n  try\n    ch := HpCharRes(1);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + ch;",
       "= raised k ", true},
      {"a Char result of one character", "", "Result := HpCharRes(0);", "= a ", true},
      {"the character of a Char", "ch: Char;", "ch := 'q'; Result := ch[1];", "= q ", true},
      {"the character of a Char stored", "ch: Char;", "ch := 'q'; ch[1] := 'r'; Result := ch;", "= r ", true},
      {"Delete of a Char element", "", "GC[2] := 'a'; Delete(GC[2], 1, 1); Result := IntToStr(Ord(GC[2]));", "= 0 ",
       true},
      {"Insert into a Char field", "",
       "GR.C := 'a';\n  try\n    Insert('b', GR.C, 1);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + GR.C;",
       "= raised a ", true},
      {"a Char result given an empty text", "", "Result := IntToStr(Length(HpCharRes(0) + HpCharRes(0)));", "= 2 ",
       true},
  });
}

// A Char value parameter holds one character, as a Char variable does: two
// raise the range error storing them raises, an empty text is #0, a number
// is refused. A Char never assigned holds #0 wherever it is declared.
TEST(ReviewHeldPlacesChar, CharParametersAndUnassignedChars) {
  ExpectHpCases({
      {"a Char value parameter given two characters", "",
       "try\n    Result := IntToStr(HpCharParam('xy'));\n  except\n    Result := 'raised';\n  end;", "= raised ", true},
      {"a Char value parameter given two characters in a call statement", "", "HpCharParam('xy');",
       "EVariantRangeCheckError: Range check error while converting variant of type (String) into type (Char)", true},
      {"a Char value parameter given an empty text", "", "Result := IntToStr(HpCharParam(''));", "= 1000 ", true},
      {"a Char value parameter given a number", "", "Result := IntToStr(HpCharParam(65));",
       "error 183 at 1890 line 107: Error in unit 'H' on line 107 : Incompatible types", true},
      {"Chars never assigned: a local, an element, a field", "ch: Char;",
       "Result := IntToStr(Length(ch)) + IntToStr(Ord(ch)) + IntToStr(Length(GC[2])) + IntToStr(Ord(GC[2])) +\n"
       "    IntToStr(Length(GR.C)) + IntToStr(Ord(GR.C)) + IntToStr(HpCharParam(ch));",
       "= 1010101000 ", true},
  });
}

// A number is no character: stored into a Char it raises error 183 and the
// Char keeps its value, in locals, unit-level variables, elements and
// fields alike; a Variant never assigned stores #0.
TEST(ReviewHeldPlacesChar, CharFromANumberIsRefused) {
  ExpectHpCases({
      {"a local", "ch: Char;", "ch := 'k';\n  ch := 65;",
       "error 183 at 2004 line 114: Error in unit 'H' on line 114 : Incompatible types", true},
      {"a local keeps its value", "ch: Char;", "ch := 'k';\n  try\n    ch := 65;\n  except\n    Result := 'raised ';\n  end;\n"
       "  Result := Result + ch + IntToStr(Length(ch));", "= raised k1 ", true},
      {"an element", "", "GC[1] := 'k';\n  try\n    GC[1] := 65;\n  except\n    Result := 'raised ';\n  end;\n"
       "  Result := Result + GC[1] + IntToStr(Length(GC[1]));", "= raised k1 ", true},
      {"a field", "", "GR.C := 'k';\n  try\n    GR.C := 65;\n  except\n    Result := 'raised ';\n  end;\n"
       "  Result := Result + GR.C + IntToStr(Length(GR.C));", "= raised k1 ", true},
      {"a Variant holding a number, a Boolean, a Variant never assigned", "ch: Char; v, w: Variant;",
       "ch := 'k'; v := 7;\n  try\n    ch := v;\n  except\n    Result := 'raised ';\n  end;\n  try\n    ch := True;\n"
       "  except\n    Result := Result + 'raised ';\n  end;\n  Result := Result + ch;\n  ch := w;\n"
       "  Result := Result + IntToStr(Length(ch)) + IntToStr(Ord(ch));",
       "= raised raised k10 ", true},
  });
}

}  // namespace kxtest
