// nil stored into arrays and numbers, Chars in the places a script keeps
// them, range errors at the ends of each type, a unit's own routines named
// like casts and array types declared by name. Each source runs token-read
// and compiled with the same value, error, place, last error, stream
// position and hook and name-event traces. Values are what fpc -Cr prints
// where fpc accepts the program.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String NccRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  return WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
}

const char* const NccDecls =
    "unit Q;\n"
    "type TQRec = record N: Integer; C: Char; A: array of Integer; end;\n"
    "var GD: array of Integer; GM: array of array of Integer; GF: array[1..2] of array of Integer;\n"
    "  GRows: array of array[1..2] of Integer; GRecs: array of TQRec; GC: array of Char; GS: String;\n"
    "  GB: Byte; GR: TQRec; Btn: TObject;\n"
    "function QB(n: Integer): Byte;\nbegin\n  Result := n;\nend;\n"
    "function QS(n: Integer): ShortInt;\nbegin\n  Result := n;\nend;\n"
    "function QM(n: Integer): SmallInt;\nbegin\n  Result := n;\nend;\n"
    "function QW(n: Integer): Word;\nbegin\n  Result := n;\nend;\n"
    "function QI(n: Int64): Integer;\nbegin\n  Result := n;\nend;\n"
    "function QC(n: Int64): Cardinal;\nbegin\n  Result := n;\nend;\n"
    "function QCh(n: Integer): Char;\nbegin\n  if n = 0 then Result := '' else if n = 1 then Result := 'a' else Result := 'xy';\n"
    "end;\n"
    "function QOrd(c: Char): Integer;\nbegin\n  Result := Length(c) * 1000 + Ord(c);\nend;\n"
    "function QOrdConst(const c: Char): Integer;\nbegin\n  Result := Length(c) * 1000 + Ord(c);\nend;\n"
    "procedure QRowNil(var x: Integer);\nbegin\n  x := 3;\n  GM[1] := nil;\n  x := x + 1;\nend;\n"
    "procedure QAllNil(var x: Integer);\nbegin\n  x := 3;\n  GM := nil;\n  x := x + 1;\nend;\n"
    "procedure QCharNil(var c: Char);\nbegin\n  c := 'x';\n  GC := nil;\n  c := 'y';\nend;\n"
    "procedure QByteNil(var b: Byte);\nbegin\n  b := nil;\nend;\n"
    "procedure QTakeN(n: Integer);\nbegin\n  GB := 1;\nend;\n"
    "procedure QTakeZ(z: Boolean);\nbegin\n  GB := 1;\nend;\n"
    "procedure QTakeS(s: String);\nbegin\n  GS := s;\nend;\n";

void ExpectNccCases(std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  member_sites::RegisterHostUnits();
  ExpectUnitCasesAgree(NccDecls, Cases, NccRun);
}

// A unit a program uses, token-read or compiled.
const char* const NccUsedUnit =
    "unit B;\ntype TBRow = array of Integer;\nvar BG: Integer; BL: array of Integer; BN: Integer;\n"
    "function Word(n: Integer): Integer;\nbegin\n  BG := BG + n;\n  Result := n * 100;\nend;\n"
    "procedure PChar(var C: Char);\nbegin\n  C := 'z';\nend;\nend.";

class TNccUnits : public TKxInterpreterProgram {
 public:
  TNccUnits() : TKxInterpreterProgram(nullptr) {}
  bool GetUnitSource(const String& UnitName, String& Source) override {
    if (!Cmp(UnitName, "B")) return false;
    Source = NccUsedUnit;
    return true;
  }
};

class TNccUnitsRead : public TNccUnits {
 public:
  TNccUnitsRead() { KxSetTokenReading(*this, true); }
};

// Source, using unit B, run token-read and compiled (twice each, in each
// way of listening) with the same outcome and traces, starting with Want;
// the second compiled run reads no statement by tokens.
void ExpectWithUsedUnit(const char* Name, const String& Source, const char* Want) {
  RegisterTestBindings();
  for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
    TNccUnits Compiled;
    TNccUnitsRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass) {
      std::vector<String> A, B;
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = NccRun(Compiled, Source, Listen, A);
      const std::uint64_t Reads = KxTokenReadStatements() - Before;
      const String Expected = NccRun(Read, Source, Listen, B);
      EXPECT_EQ(Got, Expected) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(A, B) << Name << ", listening " << Listen << ", run " << Pass;
      EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Name << ": " << Expected;
      if (Pass == 2) {
        EXPECT_EQ(Reads, 0u) << Name << "\n" << KxTokenReadKinds();
      }
    }
  }
}

}  // namespace

// nil empties a dynamic array wherever it stands: a row of an array of
// arrays, a dynamic row of a fixed array, a local of each level of a
// recursion; elements grown again afterwards start empty. A fixed row takes
// no nil and keeps its elements. An element a var parameter holds is gone
// once its row or its whole array is emptied.
TEST(ReviewNilCharsCasts, NilIntoDynamicArrays) {
  ExpectNccCases({
      {"a row of an array of arrays, then the whole",
       "function main: String;\nbegin\n  SetLength(GM, 3); SetLength(GM[1], 4); GM[1][2] := 5; GM[1] := nil;\n"
       "  Result := IntToStr(Length(GM)) + IntToStr(Length(GM[1]));\n  SetLength(GM[1], 2); GM[1][1] := 7;\n"
       "  Result := Result + IntToStr(GM[1][1]) + IntToStr(GM[1][0]);\n  GM := nil;\n"
       "  Result := Result + IntToStr(Length(GM));\nend;",
       "= 30700", true},
      {"a dynamic row of a fixed array", "function main: String;\nbegin\n  SetLength(GF[1], 3); GF[1] := nil;\n"
       "  Result := IntToStr(Length(GF[1]));\nend;", "= 0", true},
      {"records grown again after nil hold nothing of before",
       "function main: String;\nbegin\n  SetLength(GRecs, 2); GRecs[1].N := 5; GRecs := nil; SetLength(GRecs, 2);\n"
       "  Result := IntToStr(GRecs[1].N);\nend;", "= 0", true},
      {"a fixed row of a dynamic array refuses nil",
       "function main: String;\nbegin\n  SetLength(GRows, 2); GRows[1][1] := 3;\n  try\n    GRows[1] := nil;\n"
       "  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(GRows[1][1]);\nend;",
       "= raised 3", true},
      {"a local at each level of a recursion",
       "function F(n: Integer): Integer;\nvar L: array of Integer;\nbegin\n  SetLength(L, n + 1);\n  L[n] := n;\n"
       "  if n > 0 then Result := F(n - 1) + L[n] else Result := 0;\n  L := nil;\n  Result := Result + Length(L);\nend;\n"
       "function main: String;\nbegin\n  Result := IntToStr(F(5));\nend;",
       "= 15", true},
      {"a held element of a row emptied", "function main: String;\nbegin\n  SetLength(GM, 2); SetLength(GM[1], 2);\n"
       "  QRowNil(GM[1][0]);\n  Result := 'ran';\nend;", "error 171", true},
      {"a held element of the whole array emptied", "function main: String;\nbegin\n  SetLength(GM, 2);\n"
       "  SetLength(GM[1], 2);\n  QAllNil(GM[1][0]);\n  Result := 'ran';\nend;", "error 171", true},
      {"a held Char element emptied", "function main: String;\nbegin\n  SetLength(GC, 2);\n  QCharNil(GC[1]);\n"
       "  Result := 'ran';\nend;", "error 171", true},
  });
}

// nil is no number, no truth value and no text: every ordinal width, a
// Double, a String, a Char, an element of a String and a host object's
// Caption, Enabled and Tag refuse it and keep their values; a var
// parameter refuses it inside the routine. Casts of nil stay 0 and False.
TEST(ReviewNilCharsCasts, NilIntoScalarsIsRefused) {
  ExpectNccCases({
      {"every ordinal width",
       "function main: String;\nvar a: ShortInt; b: SmallInt; c: LongInt; d: Cardinal; e: Word; f: LongWord;\n"
       "begin\n  a := 1; b := 2; c := 3; d := 4; e := 5; f := 6; Result := '';\n"
       "  try a := nil; except Result := Result + 'a'; end;\n  try b := nil; except Result := Result + 'b'; end;\n"
       "  try c := nil; except Result := Result + 'c'; end;\n  try d := nil; except Result := Result + 'd'; end;\n"
       "  try e := nil; except Result := Result + 'e'; end;\n  try f := nil; except Result := Result + 'f'; end;\n"
       "  Result := Result + IntToStr(a) + IntToStr(b) + IntToStr(c) + IntToStr(d) + IntToStr(e) + IntToStr(f);\nend;",
       "= abcdef123456", true},
      {"a Double, a String, a Char and a String's element",
       "function main: String;\nvar x: Double; s, t: String; ch: Char;\nbegin\n  x := 1.5; s := 'k'; ch := 'q'; t := 'abc';\n"
       "  Result := '';\n  try x := nil; except Result := Result + 'x'; end;\n  try s := nil; except Result := Result + 's'; end;\n"
       "  try ch := nil; except Result := Result + 'c'; end;\n  try t[2] := nil; except Result := Result + 't'; end;\n"
       "  Result := Result + ' ' + FloatToStr(x) + s + ch + t;\nend;",
       "= xsct 1.5kqabc", true},
      {"a var parameter given nil in the routine", "function main: String;\nbegin\n  GB := 3;\n  try\n    QByteNil(GB);\n"
       "  except\n    on E: Exception do Result := E.ClassName + ' ';\n  end;\n  Result := Result + IntToStr(GB);\nend;",
       "= EVariantTypeCastError 3", true},
      {"a host object's text, truth value and number",
       "function main: String;\nbegin\n  Btn := TButton.Create(nil);\n  Btn.Caption := 'cap'; Btn.Enabled := True; Btn.Tag := 4;\n"
       "  Result := '';\n  try Btn.Caption := nil; except Result := Result + 'c'; end;\n"
       "  try Btn.Enabled := nil; except Result := Result + 'e'; end;\n  try Btn.Tag := nil; except Result := Result + 't'; end;\n"
       "  Result := Result + ' ' + Btn.Caption + IntToStr(Btn.Tag);\n  if Btn.Enabled then Result := Result + 'T';\n"
       "  Btn.Parent := nil;\n  Btn.Free;\n  Btn := nil;\n  if Btn = nil then Result := Result + ' freed';\nend;",
       "= cet cap4T freed", true},
      {"casts of nil", "function main: String;\nbegin\n  Result := IntToStr(Byte(nil)) + IntToStr(Word(nil)) + "
       "IntToStr(Cardinal(nil));\n  if not Boolean(nil) then Result := Result + 'F';\nend;", "= 000F", true},
  });
}

// nil into a dynamic array that is a record field (a unit-level record, a
// local one, a field of an element) empties it, compiled.
TEST(ReviewNilCharsCasts, NilIntoADynamicArrayFieldIsCompiled) {
  ExpectNccCases({
      {"a unit-level record's field",
       "function main: String;\nbegin\n  SetLength(GR.A, 3); GR.N := 4; GR.A := nil;\n"
       "  Result := IntToStr(Length(GR.A)) + IntToStr(GR.N);\n  SetLength(GR.A, 2); GR.A[1] := 9;\n"
       "  Result := Result + IntToStr(GR.A[1]) + IntToStr(GR.A[0]);\nend;", "= 0490", true},
      {"a local record's field", "function main: String;\nvar R: TQRec;\nbegin\n  SetLength(R.A, 3); R.A := nil;\n"
       "  Result := IntToStr(Length(R.A));\nend;", "= 0", true},
      {"a field of an element", "function main: String;\nbegin\n  SetLength(GRecs, 2); SetLength(GRecs[1].A, 5);\n"
       "  GRecs[1].A := nil;\n  Result := IntToStr(Length(GRecs[1].A));\nend;", "= 0", true},
  });
}

// Shows: nil stored into an Int64, a UInt64, a Single, an Extended or a
// Currency (a local, an element, a field) is taken without an error; the
// place then holds nil and the next IntToStr or FloatToStr of it raises
// error 53. It should raise "Invalid variant type conversion" and keep 5.
TEST(ReviewNilCharsCasts, DISABLED_NilIntoWideNumbersIsRefused) {
  ExpectNccCases({
      {"Int64 and UInt64 locals",
       "function main: String;\nvar a: Int64; u: UInt64;\nbegin\n  a := 5; u := 5; Result := '';\n"
       "  try a := nil; except Result := Result + 'a'; end;\n  try u := nil; except Result := Result + 'u'; end;\n"
       "  Result := Result + IntToStr(a) + VarToStr(u);\nend;", "= au55", true},
      {"Single, Extended and Currency locals",
       "function main: String;\nvar a: Single; b: Extended; c: Currency;\nbegin\n  a := 5; b := 5; c := 5; Result := '';\n"
       "  try a := nil; except Result := Result + 'a'; end;\n  try b := nil; except Result := Result + 'b'; end;\n"
       "  try c := nil; except Result := Result + 'c'; end;\n"
       "  Result := Result + FloatToStr(a) + FloatToStr(b) + FloatToStr(c);\nend;", "= abc555", true},
      {"an Int64 element", "function main: String;\nvar D: array[1..2] of Int64;\nbegin\n  D[1] := 5;\n"
       "  try D[1] := nil; except Result := 'd'; end;\n  Result := Result + IntToStr(D[1]);\nend;", "= d5", true},
  });
}

// nil given to an Integer, Boolean or String value parameter raises
// "Invalid variant type conversion" before the body runs (GB stays 0, GS
// keeps 'k').
TEST(ReviewNilCharsCasts, NilGivenToScalarParameters) {
  ExpectNccCases({
      {"Integer, Boolean and String parameters",
       "function main: String;\nbegin\n  GB := 0; GS := 'k'; Result := '';\n  try QTakeN(nil); except Result := Result + 'n'; end;\n"
       "  try QTakeZ(nil); except Result := Result + 'z'; end;\n  try QTakeS(nil); except Result := Result + 's'; end;\n"
       "  Result := Result + IntToStr(GB) + GS;\nend;", "= nzs0k", true},
  });
}

// nil into an Integer field of a record (`GR.N := nil`) or into a fixed
// array field (`RF.F := nil`) raises, the field keeping its value, compiled.
TEST(ReviewNilCharsCasts, NilIntoAFieldIsCompiled) {
  ExpectNccCases({
      {"an Integer field", "function main: String;\nbegin\n  GR.N := 3;\n  try GR.N := nil; except Result := 'n'; end;\n"
       "  Result := Result + IntToStr(GR.N);\nend;", "= n3", true},
      {"a fixed array field", "type TF = record F: array[1..3] of Integer; end;\nvar RF: TF;\nfunction main: String;\n"
       "begin\n  RF.F[1] := 2;\n  try RF.F := nil; except Result := 'r'; end;\n  Result := Result + IntToStr(RF.F[1]);\nend;",
       "= r2", true},
  });
}

// One character that is several bytes in UTF-8 is several characters of a
// String, so no Char holds it: the range error, the Char keeping its value.
// A single byte of it taken from a String is a Char. Chr keeps to 0..255.
TEST(ReviewNilCharsCasts, CharsAreOneByte) {
  ExpectNccCases({
      {"two, three and four bytes into a local, an element, a field",
       "function main: String;\nvar ch: Char;\nbegin\n  ch := 'k'; SetLength(GC, 1); GC[0] := 'k'; GR.C := 'k'; Result := '';\n"
       "  try ch := '\xC3\xA9'; except Result := Result + 'a'; end;\n"
       "  try GC[0] := '\xE2\x82\xAC'; except Result := Result + 'b'; end;\n"
       "  try GR.C := '\xF0\x9F\x98\x80'; except Result := Result + 'c'; end;\n"
       "  Result := Result + ch + GC[0] + GR.C;\nend;",
       "= abckkk", true},
      {"a Char value parameter given two bytes",
       "function main: String;\nbegin\n  Result := IntToStr(QOrd('\xC3\xA9'));\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (String) into type (Char)", true},
      {"a byte of a String and Chr at its ends",
       "function main: String;\nvar s: String; ch: Char;\nbegin\n  s := 'a\xC3\xA9'; ch := s[2];\n"
       "  Result := IntToStr(Length(s)) + ' ' + IntToStr(Ord(ch)) + IntToStr(Length(ch));\n"
       "  ch := Chr(255); Result := Result + ' ' + IntToStr(Ord(ch));\n"
       "  try ch := Chr(256); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\n"
       "  try ch := Chr(-1); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\n"
       "  Result := Result + ' ' + IntToStr(Ord(ch)) + ' ' + IntToStr(Length('a' + Chr(233) + 'bc'));\nend;",
       "= 3 1951 255 ERangeError ERangeError 255 4", true},
  });
}

// Chars in results, const parameters, counters, comparisons and
// concatenations: one character, #0 for an empty text, the range error for
// two, error 183 for a number, whatever holds them.
TEST(ReviewNilCharsCasts, CharsInMorePlaces) {
  ExpectNccCases({
      {"a Char result given an empty text and two characters",
       "function main: String;\nbegin\n  Result := IntToStr(Ord(QCh(0))) + IntToStr(Length(QCh(0))) + QCh(1);\n"
       "  try QCh(2); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\n"
       "  try Result := Result + QCh(2); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\nend;",
       "= 01a EVariantRangeCheckError EVariantRangeCheckError", true},
      {"a const Char parameter", "function main: String;\nbegin\n  Result := IntToStr(QOrdConst('')) + ' ' + IntToStr(QOrdConst('b'));\n"
       "  try QOrdConst('xy'); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\nend;",
       "= 1000 1098 EVariantRangeCheckError", true},
      {"a Char parameter given Variants and other types",
       "function main: String;\nvar v: Variant; s: String;\nbegin\n  v := 'b'; s := 'c'; Result := IntToStr(QOrd(v)) + IntToStr(QOrd(s));\n"
       "  v := 66;\n  try QOrd(v); except Result := Result + ' v'; end;\n  try QOrd(1.5); except Result := Result + ' d'; end;\n"
       "  try QOrd(True); except Result := Result + ' z'; end;\n  s := 'ab';\n"
       "  try QOrd(s); except on E: Exception do Result := Result + ' ' + E.ClassName; end;\nend;",
       "= 10981099 v d z EVariantRangeCheckError", true},
      {"a Char lengthened, given a Double, an Int64, a sum",
       "function main: String;\nvar ch: Char; d: Double; q: Int64;\nbegin\n  ch := 'k'; d := 1.5; q := 66; Result := '';\n"
       "  try ch := ch + 'x'; except Result := Result + 'l'; end;\n  try ch := d; except Result := Result + 'd'; end;\n"
       "  try ch := q; except Result := Result + 'q'; end;\n  try ch := 60 + 5; except Result := Result + 's'; end;\n"
       "  Result := Result + ch + IntToStr(Length(ch));\nend;",
       "= ldqsk1", true},
      {"a number into a Char var parameter and into a field of an element",
       "procedure P(var c: Char);\nbegin\n  c := 65;\nend;\n"
       "function main: String;\nvar ch: Char;\nbegin\n  ch := 'q'; SetLength(GRecs, 2); GRecs[1].C := 'w'; Result := '';\n"
       "  try P(ch); except Result := Result + 'p'; end;\n  try GRecs[1].C := 65; except Result := Result + 'f'; end;\n"
       "  Result := Result + ch + GRecs[1].C;\nend;",
       "= pfqw", true},
      {"Char counters at the ends of the type",
       "function main: String;\nvar ch: Char; n: Integer;\nbegin\n  Result := ''; n := 0;\n"
       "  for ch := 'c' downto 'a' do Result := Result + ch;\n  for ch := #250 to #255 do n := n + 1;\n"
       "  Result := Result + IntToStr(n) + IntToStr(Ord(ch));\n  n := 0;\n  for ch := #1 downto #0 do n := n + 1;\n"
       "  Result := Result + ' ' + IntToStr(n) + IntToStr(Ord(ch));\nend;",
       "= cba6255 20", true},
      {"comparisons with #0 and concatenations of Chars never assigned",
       "function main: String;\nvar c, d: Char; G: array[1..2] of Char;\nbegin\n  Result := '';\n"
       "  if d = #0 then Result := Result + 'z';\n  if d = '' then Result := Result + 'e';\n"
       "  if d < 'a' then Result := Result + '<';\n  c := 'a';\n  if c < 'ab' then Result := Result + 'p';\n"
       "  Result := Result + IntToStr(Length(d + d)) + IntToStr(Length(c + d)) + IntToStr(Length(G[1] + G[2])) + "
       "IntToStr(Pos(c, 'bca'));\nend;",
       "= z<p2223", true},
      {"a Char var parameter given an element of a String", "procedure P(var c: Char);\nbegin\n  c := 'z';\nend;\n"
       "function main: String;\nvar s: String;\nbegin\n  s := 'abc'; P(s[2]); Result := s;\nend;", "= azc", true},
  });
}

// Two characters stored into an element of an element of Chars
// (`M[1][0] := 'xy'`, dynamic or fixed rows) or of a two-dimensional array
// of them raise the range error after the right side, with the stream and
// line there, the element keeping its value.
TEST(ReviewNilCharsCasts, TwoCharactersIntoAnElementOfAnElement) {
  ExpectNccCases({
      {"dynamic rows", "var M: array of array of Char;\nfunction main: String;\nbegin\n  SetLength(M, 2);\n"
       "  SetLength(M[1], 2);\n  M[1][0] := 'xy';\nend;", "EVariantRangeCheckError", true},
      {"fixed rows", "var F: array[0..1] of array[0..1] of Char;\nfunction main: String;\nbegin\n  F[1][0] := 'xy';\nend;",
       "EVariantRangeCheckError", true},
      {"caught, one character and an empty text stored",
       "var F: array[0..1] of array[0..1] of Char;\nfunction main: String;\nbegin\n  F[1][0] := 'a'; F[0][1] := '';\n"
       "  try F[1][0] := 'xy'; except Result := 'r'; end;\n  Result := Result + F[1][0] + IntToStr(Ord(F[0][1]));\nend;",
       "= ra0", true},
      {"a two-dimensional array", "var T: array[0..1, 0..1] of Char;\nfunction main: String;\nbegin\n  T[1, 0] := 'xy';\nend;",
       "EVariantRangeCheckError", true},
  });
}

// An element of a String takes the first character of what it is given:
// `s[2] := 'xy'` stores 'x', `s[2] := 65` stores '6'.
TEST(ReviewNilCharsCasts, StringElementTakesTheFirstCharacter) {
  ExpectNccCases({
      {"two characters and a number into an element of a String",
       "function main: String;\nvar s: String;\nbegin\n  s := 'abc'; Result := '';\n"
       "  try s[2] := 'xy'; except Result := Result + 'r'; end;\n  try s[2] := 65; except Result := Result + 'n'; end;\n"
       "  Result := Result + s;\nend;", "= a6c", true},
      {"the same into an element of a unit-level String, one character still going in",
       "function main: String;\nbegin\n  GS := 'abc'; Result := '';\n"
       "  try GS[3] := 'xy'; except Result := Result + 'r'; end;\n  try GS[3] := 7; except Result := Result + 'n'; end;\n"
       "  GS[1] := 'z';\n  Result := Result + GS;\nend;", "= zb7", true},
  });
}

// A case takes no Char selector: literals, ranges, lists, a constant's
// name and #0 for a Char never assigned are never reached (error 108).
TEST(ReviewNilCharsCasts, CharCaseSelectorsAreRefused) {
  ExpectNccCases({
      {"literals, a range and a list",
       "function main: String;\nvar ch: Char; i: Integer;\nbegin\n  Result := '';\n  for i := 0 to 3 do begin\n"
       "    ch := Chr(Ord('a') + i * 5);\n    case ch of 'a': Result := Result + '1'; 'b'..'g': Result := Result + '2';\n"
       "      'k', 'p': Result := Result + '3'; else Result := Result + '?'; end;\n  end;\nend;",
       "error 108", true},
      {"a constant's label and a Char never assigned",
       "const CA = 'a';\nfunction main: String;\nvar ch, z: Char;\nbegin\n  ch := 'a';\n"
       "  case ch of CA: Result := 'a'; else Result := 'e'; end;\n  case z of #0: Result := Result + 'z'; end;\nend;",
       "error 108", true},
  });
}

// Every narrow result past its type's ends raises the conversion's range
// error inside an expression, a condition, a for bound and a case selector,
// and at the ends it gives the end. What a stored value past its range
// refused leaves is the old value.
TEST(ReviewNilCharsCasts, RangeErrorsAtTheEnds) {
  ExpectNccCases({
      {"each narrow result one past its ends and at them",
       "function main: String;\nbegin\n  Result := '';\n"
       "  try Result := Result + IntToStr(QB(256)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QS(-129)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QM(-32769)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QW(-1)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QI(2147483648)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QI(-9223372036854775807 - 1)); except on E: Exception do Result := Result + "
       "E.Message + '|'; end;\n"
       "  try Result := Result + IntToStr(QC(-1)); except on E: Exception do Result := Result + E.Message + '|'; end;\n"
       "  Result := Result + IntToStr(QB(255)) + IntToStr(QS(-128)) + IntToStr(QM(32767)) + IntToStr(QW(65535)) + "
       "IntToStr(QI(-2147483648)) + IntToStr(QC(4294967295));\nend;",
       "= Range check error while converting variant of type (Integer) into type (Byte)|"
       "Range check error while converting variant of type (Integer) into type (ShortInt)|"
       "Range check error while converting variant of type (Integer) into type (Smallint)|"
       "Range check error while converting variant of type (Integer) into type (Word)|"
       "Range check error while converting variant of type (Int64) into type (Integer)|"
       "Range check error while converting variant of type (Int64) into type (Integer)|"
       "Range check error while converting variant of type (Integer) into type (LongWord)|"
       "255-1283276765535-21474836484294967295",
       true},
      {"in a condition", "function main: String;\nbegin\n  if QB(300) > 0 then Result := 'y' else Result := 'n';\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", true},
      {"in a for bound", "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 1 to QB(300) do Result := Result + 'x';\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", true},
      {"in a case selector", "function main: String;\nbegin\n  case QW(70000) of 1: Result := 'x'; end;\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Word)", true},
      {"a range error from a call in a call", "function G(n: Integer): Integer;\nbegin\n  Result := QB(n) + 1;\nend;\n"
       "function main: String;\nbegin\n  Result := IntToStr(G(300));\nend;",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", true},
      {"a text for a number in an expression stays error 53",
       "function main: String;\nbegin\n  Result := IntToStr(QI('abc'));\nend;", "error 53", true},
      {"values stepped past their ends keep what they held",
       "function main: String;\nvar w: Word; c: Cardinal; s: ShortInt; n: Integer; q: Int64;\n"
       "begin\n  w := 65535; c := 4294967295; s := -128; n := 2147483647; q := 2147483648; Result := '';\n"
       "  try w := w + 1; except Result := Result + 'w'; end;\n  try c := c + 1; except Result := Result + 'c'; end;\n"
       "  try s := s - 1; except Result := Result + 's'; end;\n  try n := n + 1; except Result := Result + 'n'; end;\n"
       "  try n := q; except Result := Result + 'q'; end;\n"
       "  Result := Result + ' ' + IntToStr(w) + ' ' + IntToStr(c) + ' ' + IntToStr(s) + ' ' + IntToStr(n);\nend;",
       "= wcsnq 65535 4294967295 -128 2147483647", true},
  });
}

// The casts answer their names before a unit's own routines named like
// them, in every form given arguments: as a statement, in an expression
// and a condition, given a var argument (a variable or an element), with
// two arguments (too many for the cast) and inside another cast.
TEST(ReviewNilCharsCasts, CastsAnswerBeforeOwnRoutinesOfTheirNames) {
  ExpectNccCases({
      {"Integer, Double, Int64 and Cardinal functions",
       "function Integer(s: String): String;\nbegin\n  Result := s + '!';\nend;\n"
       "function Double(n: LongInt): LongInt;\nbegin\n  Result := n * 2;\nend;\n"
       "function Int64(n: LongInt): LongInt;\nbegin\n  Result := n * 3;\nend;\n"
       "function Cardinal(n: LongInt): LongInt;\nbegin\n  Result := -n;\nend;\n"
       "function main: String;\nbegin\n  Result := Integer('a') + IntToStr(Double(4)) + IntToStr(Int64(4)) + "
       "IntToStr(Cardinal(5));\nend;",
       "= 118", true},
      {"Byte and Char procedures given a variable and an element",
       "procedure Byte(var n: LongInt);\nbegin\n  n := n * 2;\nend;\n"
       "procedure Char(var n: LongInt);\nbegin\n  n := n + 5;\nend;\n"
       "function main: String;\nvar k: LongInt;\nbegin\n  k := 21; Byte(k); SetLength(GD, 3); GD[2] := 1; Char(GD[2]);\n"
       "  Result := IntToStr(k) + ' ' + IntToStr(GD[2]);\nend;",
       "= 21 1", true},
      {"a Boolean function in a condition", "function Boolean(n: LongInt): LongInt;\nbegin\n  Result := n - 1;\nend;\n"
       "function main: String;\nbegin\n  if Boolean(1) = 0 then Result := 'own' else Result := 'cast';\nend;", "= cast", true},
      {"Word recursive, in a for bound, as a statement and inside Byte",
       "var Calls: LongInt;\nfunction Word(n: LongInt): LongInt;\nbegin\n  Calls := Calls + 1;\n"
       "  if n <= 0 then Result := 0 else Result := n + Word(n - 1);\nend;\n"
       "function main: String;\nvar i: LongInt;\nbegin\n  Result := IntToStr(Word(10));\n"
       "  for i := 1 to Word(2) do Result := Result + '.';\n  Calls := 0; Word(3);\n"
       "  Result := Result + IntToStr(Calls) + ' ' + IntToStr(Byte(Word(23)));\nend;",
       "= 10..0 23", true},
      {"a Word of two arguments", "function Word(a, b: LongInt): LongInt;\nbegin\n  Result := a * b;\nend;\n"
       "function main: String;\nbegin\n  Result := IntToStr(Word(6, 7));\nend;", "error 181", true},
      {"a cast given a var argument is no variable",
       "procedure Bump(var k: LongInt);\nbegin\n  k := k + 1;\nend;\n"
       "function main: String;\nvar k: LongInt;\nbegin\n  k := 1; Bump(Integer(k)); Result := IntToStr(k);\nend;",
       "error 191", true},
  });
}

// A unit's own function named like a cast taking no arguments
// (`function Word: Integer`) is called when named bare, in an expression
// and as a statement, compiled.
TEST(ReviewNilCharsCasts, OwnCastNamedRoutineWithoutArgumentsIsCompiled) {
  ExpectNccCases({
      {"bare in an expression and as a statement",
       "var Calls: LongInt;\nfunction Word: LongInt;\nbegin\n  Calls := Calls + 1;\n  Result := 42;\nend;\n"
       "function main: String;\nbegin\n  Word;\n  Result := IntToStr(Word) + IntToStr(Calls);\nend;", "= 422", true},
  });
}

// Routines named like casts, an array type and unit-level variables of a
// used unit: the plain names are the casts, the qualified one (B.Word) the
// unit's routine; nil empties the used unit's array and is refused by its
// Integer.
TEST(ReviewNilCharsCasts, NamesOfAUsedUnit) {
  ExpectWithUsedUnit("routines named like casts",
                     "unit A;\nuses B;\nvar G: array[1..2] of Char;\nfunction main: String;\nvar ch: Char;\nbegin\n"
                     "  Word(5);\n  Result := IntToStr(Word(3)) + ' ' + IntToStr(B.Word(1)) + ' ' + IntToStr(BG);\n"
                     "  ch := 'a'; G[2] := 'b'; PChar(ch); PChar(G[2]);\n  Result := Result + ' ' + ch + G[2];\nend;\nend.",
                     "= 3 100 1 ab");
  ExpectWithUsedUnit("an array type and variables",
                     "unit A;\nuses B;\nvar L: TBRow;\nfunction main: String;\nbegin\n  SetLength(L, 3); L[2] := 4;\n"
                     "  Result := IntToStr(Length(L)) + IntToStr(L[2]);\n  L := nil; SetLength(BL, 3); BL := nil;\n"
                     "  Result := Result + IntToStr(Length(L)) + IntToStr(Length(BL));\n  BN := 3;\n"
                     "  try BN := nil; except Result := Result + ' r'; end;\n  Result := Result + IntToStr(BN);\nend;\nend.",
                     "= 3400 r3");
}

// One type section declares any number of types, on one line or on
// several: records, arrays of them and fixed rows, used by the variables
// that follow.
TEST(ReviewNilCharsCasts, TypeSectionWithSeveralDeclarations) {
  ExpectUnitCasesAgree(
      "unit T;\n",
      {
          {"two array types on one line",
           "type A1 = array of Integer; B1 = array of String;\nvar X: A1; Y: B1;\nfunction main: String;\nbegin\n"
           "  SetLength(X, 2); SetLength(Y, 3); Y[2] := 'k';\n  Result := IntToStr(Length(X)) + IntToStr(Length(Y)) + Y[2];\nend;",
           "= 23k", true},
          {"a record, an array of it and a row type on lines",
           "type\n  TR = record N: Integer; end;\n  TRows = array of TR;\n  TRow = array[0..2] of Integer;\n"
           "var X: TRows; W: TRow;\nfunction main: String;\nbegin\n  SetLength(X, 2); X[1].N := 3; W[2] := 5;\n"
           "  Result := IntToStr(Length(X)) + IntToStr(X[1].N) + IntToStr(W[2]);\nend;",
           "= 235", true},
      },
      NccRun);
}

// A type declared twice in one section (`TRow = array of Integer; TRow =
// array of String;`) is refused as a redeclared identifier, as fpc refuses
// the duplicate.
TEST(ReviewNilCharsCasts, TypeDeclaredTwiceIsRefused) {
  ExpectUnitCasesAgree(
      "unit T;\n",
      {
          {"the same name twice",
           "type TRow = array of Integer; TRow = array of String;\nvar L: TRow;\nfunction main: String;\nbegin\n"
           "  SetLength(L, 1); L[0] := 'x'; Result := L[0];\nend;",
           "error", false},
      },
      NccRun);
}

// Shows: a type name that names nothing is taken in silence (`var R:
// TNope;`, `array of TNope`, a field `X: TNope`), the array then holding
// anything (`L[1] := 5` gives 5); fpc refuses it as an unknown identifier,
// and so should the declaration here, before main runs.
TEST(ReviewNilCharsCasts, DISABLED_UnknownTypeNamesAreRefused) {
  ExpectUnitCasesAgree(
      "unit T;\n",
      {
          {"a variable", "var R: TNope;\nfunction main: String;\nbegin\n  Result := 'ran';\nend;", "error", false},
          {"an array's element type",
           "var L: array of TNope;\nfunction main: String;\nbegin\n  SetLength(L, 2); L[1] := 5; Result := IntToStr(L[1]);\nend;",
           "error", false},
          {"a field", "type TR = record X: TNope; end;\nvar R: TR;\nfunction main: String;\nbegin\n  Result := 'ran';\nend;",
           "error", false},
      },
      NccRun);
}

}  // namespace kxtest
