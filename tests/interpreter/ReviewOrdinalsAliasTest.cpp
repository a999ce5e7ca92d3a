// Ordinals at the ends of their ranges, narrow for counters, set ranges and
// var parameters that are the variable given, driven as scripts use them.
// Each source runs token-read and compiled with the same value, error,
// place, line, last error, stream position and hook and name-event traces;
// a compiled case reads no statement by tokens on its second run. Values
// are what a program compiled with fpc -Cr prints where fpc accepts the
// program.
#include <cstring>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Adds one to its var parameter, as a host routine writes one.
void RoaHostBump(Variant& V, TKxInterpreterArgs& Args) {
  // The sum is stored back into the argument slot, and because the routine is registered with a
  // by-reference parameter it goes on to the script's variable. 4 becomes 5. A Byte holding 255
  // gets 256 here, and the scripts expect the store into that Byte to be refused, leaving 255 in
  // it.
  Args.Values[0] = Args.Values[0].AsInteger() + 1;
  V = 0;
}

// Stores a text into its Variant var parameter.
void RoaHostSetText(Variant& V, TKxInterpreterArgs& Args) {
  // The slot takes a text whatever the script's variable is declared as. Given an Integer holding
  // 4, the script expects this store to raise and the 4 to survive, so the type check has to
  // happen on the way back from the host routine.
  Args.Values[0] = String("host");
  V = 0;
}

// This has to run before a script that names RoaBump or RoaSetText is compiled. It may be called
// as often as wanted: the test bindings are asked for on each call, while the additions below
// happen once.
void RoaRegister() {
  RegisterTestBindings();
  // A function-local static is initialised a single time in the process, so the lambda is a
  // once-guard. Without it each test would add the same two routines to the one global adapter
  // again.
  static const bool Done = [] {
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    KxInterpreter_Classes::RegisterKxInterpreterAdapter(A);
    // The varByRef flag marks the argument as a var parameter, and varInteger is its declared
    // type. A script may still hand it a Byte or a Cardinal variable, in which case the value
    // written back has to fit that narrower or unsigned type.
    A->AddFunction("Test", "RoaBump", RoaHostBump, 1, {varInteger | varByRef}, 0);
    // Declared as a Variant, the parameter puts no type of its own on the value, so nothing but
    // the type of the variable given can refuse the text.
    A->AddFunction("Test", "RoaSetText", RoaHostSetText, 1, {varVariant | varByRef}, 0);
    return true;
  }();
  (void)Done;
}

// The signature is the one that ExpectBothWaysAgree and SecondRunTokenReads take as their runner,
// so changing its parameters means changing those calls too. Lines belongs to the caller and is
// handed straight on to the listening helper.
String RoaRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  // The script runs here, and the last error line is added from the same P afterwards. The order
  // matters, because before the run P holds no error of this script to report.
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  Out = WithLastErrorLine(P, Out);
  return Out;
}

// The unit every case runs in. RoaNote notes its argument in RoaT and gives
// it back; RoaFail raises.
const char* const RoaDecls =
    "unit R;\n"
    "type TRoaRec = record B: Byte; C: Cardinal; end;\n"
    "var RoaG: Integer; RoaB: Byte; RoaW: Word; RoaC: Cardinal; RoaJ: Int64; RoaS, RoaT: String; RoaCh: Char;\n"
    "  RoaR: TRoaRec; RoaL: TStringList;\n"
    "function RoaText(b: Boolean): String;\nbegin\n  if b then Result := 'T' else Result := 'F';\nend;\n"
    "function RoaNote(n: Integer): Integer;\nbegin\n  RoaT := RoaT + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function RoaFail(n: Integer): Integer;\nbegin\n  raise Exception.Create('bound ' + IntToStr(n));\nend;\n"
    "function RoaTakeS(x: ShortInt): Integer;\nbegin\n  Result := x;\nend;\n"
    "function RoaTakeM(x: SmallInt): Integer;\nbegin\n  Result := x;\nend;\n"
    "function RoaTakeW(x: Word): Integer;\nbegin\n  Result := x;\nend;\n"
    "function RoaTakeC(x: Cardinal): Int64;\nbegin\n  Result := x;\nend;\n"
    "function RoaGiveS(n: Integer): ShortInt;\nbegin\n  Result := n;\nend;\n"
    "function RoaGiveC(n: Int64): Cardinal;\nbegin\n  Result := n;\nend;\n"
    "function RoaGiveB(n: Integer): Byte;\nbegin\n  Result := 200;\n  Result := Result + n;\nend;\n"
    "procedure RoaPutB(x: Byte);\nbegin\n  RoaB := x;\nend;\n"
    "function RoaShifts(b: Byte; c: Cardinal): String;\nbegin\n"
    "  Result := IntToStr(b shl 28) + ' ' + IntToStr(c shl 1) + ' ' + IntToStr(c * c);\nend;\n"
    "function RoaVarShifts(var b: Byte; var c: Cardinal): String;\nbegin\n"
    "  Result := IntToStr(b shl 28) + ' ' + IntToStr(c shl 1) + ' ' + IntToStr(c * c);\nend;\n"
    "function RoaCardResult: Cardinal;\nbegin\n  Result := 3000000000;\n  Result := Result shl 1;\nend;\n"
    "function RoaCharParam(c: Char): Integer;\nbegin\n  Result := Ord(c);\nend;\n"
    "function RoaCharResult: Char;\nbegin\n  Result := '';\nend;\n"
    "procedure RoaCharEmpty(var c: Char);\nbegin\n  c := '';\nend;\n"
    "procedure RoaByteInc(var x: Byte);\nbegin\n  x := x + 1;\nend;\n"
    "procedure RoaVar300(var V: Variant);\nbegin\n  V := 300;\nend;\n"
    "procedure RoaVarText(var V: Variant);\nbegin\n  V := 'text';\nend;\n"
    "procedure RoaInt300(var X: Integer);\nbegin\n  X := 300;\nend;\n"
    "procedure RoaRec(var X: Integer; n: Integer);\nbegin\n  if n > 0 then begin\n    X := X + 1;\n"
    "    RoaRec(X, n - 1);\n    X := X * 2;\n  end;\nend;\n"
    "procedure RoaDeep(n: Integer);\nvar a, b: Integer; s: String;\nbegin\n"
    "  s := 'abcdefghijklmnopqrstuvwxyz0123456789';\n  if n > 0 then RoaDeep(n - 1);\nend;\n"
    "procedure RoaUnderDeep(var X: Integer);\nbegin\n  RoaDeep(60);\n  X := X + 1;\nend;\n"
    "procedure RoaUnderDeepS(var X: String);\nbegin\n  RoaDeep(60);\n  X := X + ' and a tail long enough for a block of its own';\nend;\n"
    "function RoaRecLocal(n: Integer; var Acc: String): Integer;\nvar L: String;\nbegin\n  L := IntToStr(n);\n"
    "  if n > 0 then RoaRecLocal(n - 1, L);\n  Acc := Acc + '<' + L + '>';\n  Result := 0;\nend;\n"
    "procedure RoaReplaceList(var O: TStringList);\nbegin\n  RoaL.Free;\n  RoaL := nil;\n  O := TStringList.Create;\n"
    "  O.Add('new');\nend;\n"
    "procedure RoaListByName(var O: TStringList);\nbegin\n  RoaL := TStringList.Create;\n  RoaL.Add('second');\n"
    "  RoaT := O.Text;\nend;\n"
    "procedure RoaStrByName(var X: String);\nbegin\n  RoaS := 'changed by name, long enough to need a block of its own';\n"
    "  RoaT := X;\nend;\n"
    "procedure RoaStrSelf(var X: String);\nbegin\n  X := X + X;\n  RoaS := RoaS + X;\nend;\n"
    "procedure RoaHostInside(var X: Integer);\nbegin\n  RoaBump(X);\n  X := X * 10;\nend;\n"
    "procedure RoaIntThenByName(var X: Integer);\nbegin\n  X := 5;\n  RoaB := 9;\nend;\n"
    "procedure RoaVarByNameThenRead(var V: Variant);\nbegin\n  RoaG := 9;\n  RoaT := VarToStr(V);\nend;\n"
    "function RoaTenGiveFive(var X: Integer): Integer;\nbegin\n  X := 10;\n  Result := 5;\nend;\n"
    "function RoaInc(var X: Integer): Integer;\nbegin\n  X := X + 1;\n  Result := X;\nend;\n"
    "procedure RoaBang(var X: String);\nbegin\n  X := X + '!';\nend;\n"
    "procedure RoaExitEarly(var X: Integer);\nbegin\n  X := 3;\n  Exit;\n  X := 4;\nend;\n"
    "procedure RoaDelIns(var X: String);\nbegin\n  Delete(X, 2, 1);\n  RoaT := RoaS;\n  Insert('Q', X, 1);\nend;\n"
    "procedure RoaDelVariant(var X: Variant);\nbegin\n  Delete(X, 1, 1);\nend;\n"
    "function RoaCountWith(var x: Byte): String;\nbegin\n  Result := '';\n  for x := 253 to 255 do Result := Result + IntToStr(RoaB);\nend;\n"
    "procedure RoaRecAlias(var R: TRoaRec);\nbegin\n  R.B := 7;\n  RoaR.C := 9;\n  RoaT := IntToStr(R.C) + IntToStr(RoaR.B);\nend;\n"
    "procedure RoaRecByte300(var R: TRoaRec);\nbegin\n  R.B := 300;\nend;\n"
    "procedure RoaDelFirst(var X: String);\nbegin\n  Delete(X, 1, 1);\nend;\n"
    "procedure RoaInsTwo(var X: String);\nbegin\n  Insert('zz', X, 1);\nend;\n";

// One row of a test table. Body becomes the statements of main and Want is compared with the
// outcome of running it. The rows are aggregates filled by position, so a new field belongs at the
// end, or each table in this file has to be edited.
struct TRoaCase {
  // These pointers are not owned and are given string literals, which live as long as the program.
  // Locals holds declarations without the word var and ends with a semicolon; an empty text means
  // that main declares nothing. Want begins with "= " for a returned value, while other texts
  // stand for the start of an error.
  const char *Name, *Locals, *Body, *Want;
  // True also demands that a second run reads no statement by tokens. The rows built in place for
  // RoaCompiledOutcome pass false, but that function reads just Locals and Body, so the value has
  // no effect there.
  bool Compiled;
};

// Puts a whole unit together: the shared declarations, then main with the row's locals and body.
// The shared routines come first because Pascal wants a name declared before it is used.
String RoaSource(const TRoaCase& C) {
  // The word var must be followed by at least one declaration, so it is left out altogether when
  // Locals is empty.
  const String Locals = *C.Locals ? "var " + String(C.Locals) + "\n" : String();
  // Body starts on a line of its own and a line break after it precedes the closing end, so its
  // last statement may go with or without a semicolon. Rows that put line breaks inside Body
  // spread their statements over several lines, which makes the two ways of running agree on a
  // line other than the first of the body.
  return String(RoaDecls) + "function main: String;\n" + Locals + "begin\n" + C.Body + "\nend;\nend.";
}

// A value ("= ...") is the whole value up to where the stream stands; an
// error is the start of the outcome.
String RoaWant(const TRoaCase& C) {
  // The added text closes the value. Without it a Want of "= 7" would also be met by an outcome
  // starting "= 72", since a Want is matched as a beginning. With it the value has to end exactly
  // where the stream part starts.
  if (std::strncmp(C.Want, "= ", 2) == 0) return String(C.Want) + " stream@";
  // An error is left open at its end, so a row may give just "error 53" or
  // "EVariantRangeCheckError", or spell the message as far as it matters. None of the rows writes
  // out the line or place that follows.
  return C.Want;
}

// Runs each row through both ways of executing and three degrees of listening, then counts token
// reads for the rows that ask for it. A failed check is reported and the loop goes on, so one run
// shows the failing rows of a table together.
void ExpectRoaCases(std::initializer_list<TRoaCase> Cases) {
  RoaRegister();
  for (const TRoaCase& C : Cases) {
    const String Source = RoaSource(C);
    // The text made by RoaWant is a temporary, and its c_str() pointer stays valid because the
    // temporary lives until this full call expression has ended. Splitting the statement so that
    // the pointer is kept on its own would leave it dangling. Listening is varied from nothing to
    // everything because hooks and events must not change a script's value or error.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, RoaWant(C).c_str(),
                                               false, RoaRun);
    // Agreement of the two ways is not enough for this: a statement that quietly falls back to
    // being read by tokens would still give the right value. Counting the reads of a second run
    // exposes it.
    if (C.Compiled) {
      // The count must be exactly zero, also for rows that end in an error. On failure the message
      // adds the row's name and the kinds of token read, which point to the construct that was not
      // compiled.
      EXPECT_EQ(SecondRunTokenReads(Source, RoaRun), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// The outcome of Source's main in a program of the library's own class.
String RoaCompiledOutcome(const TRoaCase& C) {
  // Registration is repeated here because this helper can be reached without ExpectRoaCases having
  // run first, and the shared declarations name the host routines.
  RoaRegister();
  // The program is made anew for each call, so no variable or error left by an earlier script can
  // show up in the text that the caller searches.
  TKxInterpreterProgram P(nullptr);
  std::vector<String> Lines;
  // Nothing listens here and Lines is thrown away, since the callers look for a piece of the error
  // message in the returned outcome and nothing else. Name, Want and Compiled of the row are not
  // looked at.
  return RoaRun(P, RoaSource(C), ltNothing, Lines);
}

// A set of locals shared by many rows, given without var because RoaSource adds it. The declared
// types are part of what is tested: j and k shift in 64 bits, i, n and the narrower types in 32
// bits, and b, w and c count as unsigned. Changing a type here changes expected values in several
// tables at once.
#define ROA_LOCALS "b: Byte; w: Word; c: Cardinal; i, n: Integer; j, k: Int64; si: ShortInt; sm: SmallInt; ch: Char; s: String;"
// The lowest Int64 is written as minus the highest, less 1, because the minus is applied to a
// literal and 9223372036854775808 by itself is one more than an Int64 holds. The text is joined to
// the front of a body, so it sets j first and has to end in a semicolon and a space.
#define ROA_INT64_LOW "j := -9223372036854775807 - 1; "

}  // namespace

// Shifts, bitwise operators, products, Ord, IntToHex, case and Chr at the
// ends of Int64, Cardinal and the narrow signed types, and narrow operands
// held in fields, parameters, var parameters, results and elements.
TEST(ReviewOrdinalsAlias, OrdinalsAtTheirEnds) {
  // Shift counts are reduced to the width of the operand: for an Int64, 64 and 128 act as 0 and -1
  // as 63; for 32 bits, 4294967295 acts as 31 and 33 as 1. Narrow operands shift in 32 bits and
  // unsigned ones stay unsigned. The Byte 200 shl 28 keeps the low 32 bits of C80000000 hex, which
  // is 80000000 hex or 2147483648. 3000000000 shl 1 is 6000000000 less 4294967296, or 1705032704.
  // Products work in Int64 instead: 3037000499 squared still fits, while 3037000500 squared raises
  // error 53.
  ExpectRoaCases({
      {"Int64 extremes shifted", ROA_LOCALS,
       ROA_INT64_LOW "k := 9223372036854775807; n := 63; Result := IntToStr(j shr n) + ' ' + IntToStr(k shl 1) + ' ' + "
                    "IntToStr(j shl 64) + ' ' + IntToStr(k shr 62);",
       "= 1 -2 -9223372036854775808 1", true},
      {"Int64 shift counts 64, 128, -64 and -1", ROA_LOCALS,
       "j := 5000000000 - 5000000005; n := 64; Result := IntToStr(j shl n) + ' ' + IntToStr(j shr 128) + ' ' + "
       "IntToStr(j shl -64) + ' ' + IntToStr(j shl -1);",
       "= -5 -5 -5 -9223372036854775808", true},
      {"Low(Int64) with and, or, xor, not", ROA_LOCALS,
       ROA_INT64_LOW "i := -1; Result := IntToStr(j xor i) + ' ' + IntToStr(j and i) + ' ' + IntToStr(j or 1) + ' ' + "
                    "IntToStr(not j);",
       "= 9223372036854775807 -9223372036854775808 -9223372036854775807 9223372036854775807", true},
      {"Ord and IntToHex of the Int64 ends", ROA_LOCALS,
       ROA_INT64_LOW "Result := IntToStr(Ord(j)) + ' ' + IntToHex(j, 1) + ' ' + IntToHex(9223372036854775807, 1);",
       "= -9223372036854775808 8000000000000000 7FFFFFFFFFFFFFFF", true},
      {"IntToHex of negative Integers, a Byte and the top Cardinal", ROA_LOCALS,
       "i := -1; b := 255; c := 4294967295; Result := IntToHex(i, 2) + ' ' + IntToHex(-2147483647 - 1, 1) + ' ' + "
       "IntToHex(b, 1) + ' ' + IntToHex(c, 10);",
       "= FFFFFFFF 80000000 FF 00FFFFFFFF", true},
      {"Int64 sum past the top", ROA_LOCALS, "j := 9223372036854775807; Result := IntToStr(j + 1);", "error 53", true},
      {"Int64 product past the top", ROA_LOCALS, "j := 9223372036854775807; Result := IntToStr(j * 2);", "error 53",
       true},
      {"Cardinal product just past Int64", ROA_LOCALS, "c := 3037000500; Result := IntToStr(c * c);", "error 53",
       true},
      {"Cardinal product inside Int64", ROA_LOCALS, "c := 3037000499; Result := IntToStr(c * c);",
       "= 9223372030926249001", true},
      {"ShortInt and SmallInt at their bottoms", ROA_LOCALS,
       "si := -128; sm := -32768; n := 1; Result := IntToStr(si shr n) + ' ' + IntToStr(si shl 24) + ' ' + "
       "IntToStr(not si) + ' ' + IntToStr(sm shl 16) + ' ' + IntToStr(sm shl 17);",
       "= 2147483584 -2147483648 127 -2147483648 0", true},
      {"counts of a Cardinal 4294967295 and an Int64 -1", ROA_LOCALS,
       "c := 4294967295; b := 1; j := -1; w := 8; Result := IntToStr(b shl c) + ' ' + IntToStr(c shr c) + ' ' + "
       "IntToStr(w shl j) + ' ' + IntToStr(j shr j);",
       "= 2147483648 1 0 1", true},
      {"Byte xor Word stays unsigned", ROA_LOCALS,
       "b := 255; w := 65535; Result := IntToStr(b xor w) + ' ' + IntToStr((b xor w) shl 16);", "= 65280 4278190080",
       true},
      {"Word shl stored back into the Word", ROA_LOCALS, "w := 40000; w := w shl 1; Result := IntToStr(w);",
       "EVariantRangeCheckError", true},
      {"unit-level narrow operands", "",
       "RoaB := 200; RoaW := 40000; RoaC := 3000000000; Result := IntToStr(RoaB shl 28) + ' ' + IntToStr(RoaW shl 16) + ' ' + "
       "IntToStr(RoaC shl 1) + ' ' + IntToStr(RoaC and RoaC) + ' ' + IntToStr(RoaC * RoaC);",
       "= 2147483648 2621440000 1705032704 3000000000 9000000000000000000", true},
      {"fields of a record", "",
       "RoaR.B := 200; RoaR.C := 3000000000; Result := IntToStr(RoaR.B shl 28) + ' ' + IntToStr(RoaR.C shl 1) + ' ' + "
       "IntToStr(RoaR.C * RoaR.C) + ' ' + IntToHex(RoaR.C, 1);",
       "= 2147483648 1705032704 9000000000000000000 B2D05E00", true},
      {"parameters, var parameters and a result", "",
       "RoaB := 200; RoaC := 3000000000; Result := RoaShifts(200, 3000000000) + '|' + RoaVarShifts(RoaB, RoaC) + '|' + "
       "IntToStr(RoaCardResult shl 1);",
       "= 2147483648 1705032704 9000000000000000000|2147483648 1705032704 9000000000000000000|3410065408", true},
      {"a Word element", "a: array[0..1] of Word;",
       "a[0] := 40000; Result := IntToStr(a[0] shl 16) + ' ' + IntToStr(a[0] * a[0]);", "= 2621440000 1600000000",
       true},
      {"a Cardinal and a Word held in Variants", "c: Cardinal; w: Word; i: Integer; v, u: Variant;",
       "c := 3000000000; v := c; w := 40000; u := w; i := -5; Result := VarToStr(v * v) + ' ' + VarToStr(v * c) + ' ' + "
       "VarToStr(v shl 1) + ' ' + VarToStr(v shr 33) + ' ' + VarToStr(u shl 16) + ' ' + VarToStr(v and i) + ' ' + "
       "IntToHex(v, 1); case v of 3000000000: Result := Result + ' hit'; end;",
       "= 9000000000000000000 9000000000000000000 1705032704 1500000000 2621440000 3000000000 B2D05E00 hit", true},
      {"a narrow signed beside an unsigned", ROA_LOCALS,
       "si := -3; c := 3000000000; sm := -3; w := 40000; Result := IntToStr(si and c) + ' ' + IntToStr(sm xor w) + ' ' + "
       "IntToStr(not (w shl 16));",
       "= 3000000000 -40003 1673527295", true},
      {"Int64 case labels at both ends", ROA_LOCALS,
       ROA_INT64_LOW "case j of -9223372036854775807 - 1: Result := 'low'; 9223372036854775807: Result := 'high'; "
                    "else Result := 'else'; end; j := 9223372036854775807; case j of "
                    "-9223372036854775807..9223372036854775806: Result := Result + 'mid'; 9223372036854775807: "
                    "Result := Result + 'high'; end;",
       "= lowhigh", true},
      {"Cardinal case ranges and lists about MaxInt", ROA_LOCALS,
       "c := 2147483648; case c of 2147483640..2147483650: Result := 'cross'; else Result := 'else'; end; "
       "c := 4294967294; case c of 1, 4294967294, 7: Result := Result + 'list'; end; "
       "c := 4294967295; case c - 1 of 4294967294: Result := Result + 'minus'; end; "
       "case c of 4294967290..4294967295: Result := Result + 'top'; end;",
       "= crosslistminustop", true},
      {"an Integer selector beside a label past it", ROA_LOCALS,
       "i := -1; case i of 4294967295: Result := 'wrapped'; -1: Result := 'minus'; end; "
       "b := 44; case b of 300: Result := Result + 'x'; 44: Result := Result + 'y'; end;",
       "= minusy", true},
      {"Chr of the top Cardinal", ROA_LOCALS, "c := 4294967295; Result := Chr(c);", "ERangeError: Range check error",
       true},
      {"Chr of an Int64 whose low byte is a letter", ROA_LOCALS, "j := 5000000065; Result := Chr(j);",
       "ERangeError: Range check error", true},
      {"Chr of 0, 255 and a Byte", ROA_LOCALS,
       "b := 66; Result := IntToStr(Ord(Chr(0))) + IntToStr(Ord(Chr(255))) + Chr(b);", "= 0255B", true},
      {"Boolean of #0, #1 and a #0 variable", ROA_LOCALS,
       "ch := #0; Result := RoaText(Boolean(ch)) + RoaText(Boolean(#0)) + RoaText(Boolean(#1));", "= FFT", true},
      {"Byte of Null", "v: Variant;", "v := Null; Result := IntToStr(Byte(v));", "error 53", true},
      {"an empty text into a Char element, a unit-level Char, a parameter, a result and a var parameter",
       "ch: Char; a: array[1..2] of Char;",
       "a[1] := ''; RoaCh := ''; ch := 'q'; RoaCharEmpty(ch); Result := IntToStr(Ord(a[1])) + IntToStr(Ord(RoaCh)) + "
       "IntToStr(RoaCharParam('')) + IntToStr(Ord(RoaCharResult)) + IntToStr(Ord(ch));",
       "= 00000", true},
  });
}

// Narrow parameters and results one past their type's ends: the range error
// of the conversion, in an expression as in a call statement.
TEST(ReviewOrdinalsAlias, NarrowParametersAndResultsPastTheirEnds) {
  // The conversion runs when the value is bound to the parameter or stored in Result, and its
  // message names the type the value came with. 4294967296 is thus reported as Int64, -1 as
  // Integer and a Cardinal variable as LongWord. RoaGiveB starts Result at 200, so 55 ends at 255
  // and passes, while 56 reaches 256 and raises. RoaPutB(256) fails before its body runs, which is
  // why RoaB still holds 7. The result of RoaGiveC(-1) is checked even where the call statement
  // drops it.
  ExpectRoaCases({
      {"ShortInt parameter at its ends", "", "Result := IntToStr(RoaTakeS(-128)) + IntToStr(RoaTakeS(127));",
       "= -128127", true},
      {"ShortInt parameter 128", "", "Result := IntToStr(RoaTakeS(128));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (ShortInt)", true},
      {"ShortInt parameter -129", "", "Result := IntToStr(RoaTakeS(-129));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (ShortInt)", true},
      {"SmallInt parameter 32768", "", "Result := IntToStr(RoaTakeM(32768));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Smallint)", true},
      {"Word parameter 65536", "", "Result := IntToStr(RoaTakeW(65536));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Word)", true},
      {"Cardinal parameter at its ends", "", "Result := IntToStr(RoaTakeC(4294967295)) + ' ' + IntToStr(RoaTakeC(0));",
       "= 4294967295 0", true},
      {"Cardinal parameter -1", "", "Result := IntToStr(RoaTakeC(-1));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (LongWord)", true},
      {"Cardinal parameter 4294967296", "", "Result := IntToStr(RoaTakeC(4294967296));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (LongWord)", true},
      {"ShortInt result -129", "", "Result := IntToStr(RoaGiveS(-129));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (ShortInt)", true},
      {"Cardinal result 4294967296", "", "Result := IntToStr(RoaGiveC(4294967296));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (LongWord)", true},
      {"Cardinal result -1 in a call statement", "", "RoaGiveC(-1);\n  Result := 'ran';",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (LongWord)",
       true},
      {"a Byte result grown past 255 in the routine", "", "Result := IntToStr(RoaGiveB(56));", 
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)", true},
      {"a Byte result grown to 255", "", "Result := IntToStr(RoaGiveB(55));", "= 255", true},
      {"a refused Byte parameter leaves what was stored", "",
       "RoaB := 7;\n  try\n    RoaPutB(256);\n  except\n  end;\n  Result := IntToStr(RoaB);", "= 7", true},
      {"a Byte parameter given the top Cardinal", "c: Cardinal;", "c := 4294967295;\n  RoaPutB(c);\n  Result := 'ran';",
       "EVariantRangeCheckError: Range check error while converting variant of type (LongWord) into type (Byte)",
       true},
  });
}

// for loops with narrow counters over their types' whole ranges and at
// their edges, with bodies that break, continue, raise and hand the
// counter on.
TEST(ReviewOrdinalsAlias, NarrowCountersAtTheirEdges) {
  // A loop must stop on reaching its last value and not step past it, because a Byte has no 256 to
  // compare with. 0 to 255 therefore gives 256 passes and leaves 255 in the counter. The position
  // is kept apart from the variable: RoaByteInc turns 1, 2, 3 into 2, 3, 4 and the output is 234,
  // where stepping from the changed variable would skip a pass. With break and continue, 1, 3, 5
  // and 7 are printed, 8 is skipped and 9 breaks, so b stays 9. The nested loops add 256 + 255 +
  // ... + 1 = 32896.
  ExpectRoaCases({
      {"a Byte over 0..255, up and down", ROA_LOCALS,
       "n := 0; for b := 0 to 255 do n := n + 1; Result := IntToStr(n) + ' ' + IntToStr(b); n := 0; "
       "for b := 255 downto 0 do n := n + 1; Result := Result + ' ' + IntToStr(n) + ' ' + IntToStr(b);",
       "= 256 255 256 0", true},
      {"a ShortInt over -128..127, up and down", ROA_LOCALS,
       "n := 0; for si := -128 to 127 do n := n + 1; Result := IntToStr(n) + ' ' + IntToStr(si); n := 0; "
       "for si := 127 downto -128 do n := n + 1; Result := Result + ' ' + IntToStr(n) + ' ' + IntToStr(si);",
       "= 256 127 256 -128", true},
      {"SmallInt and Word at their tops and bottoms", ROA_LOCALS,
       "Result := ''; for sm := 32766 to 32767 do Result := Result + IntToStr(sm) + ','; "
       "for sm := -32767 downto -32768 do Result := Result + IntToStr(sm) + ','; "
       "for w := 65535 downto 65534 do Result := Result + IntToStr(w) + ','; Result := Result + IntToStr(w);",
       "= 32766,32767,-32767,-32768,65535,65534,65534", true},
      {"a Cardinal down to 0 from 0 and from 1", ROA_LOCALS,
       "Result := ''; for c := 0 downto 0 do Result := Result + IntToStr(c) + ','; "
       "for c := 1 downto 0 do Result := Result + IntToStr(c) + ','; Result := Result + IntToStr(c);",
       "= 0,1,0,0", true},
      {"a unit-level Byte over 0..255 and a unit-level Cardinal down to 0", "n: Integer;",
       "n := 0; for RoaB := 0 to 255 do n := n + 1; Result := IntToStr(n) + ' ' + IntToStr(RoaB) + ' '; "
       "for RoaC := 2 downto 0 do Result := Result + IntToStr(RoaC); Result := Result + '/' + IntToStr(RoaC);",
       "= 256 255 210/0", true},
      {"a Byte counter with break and continue", ROA_LOCALS,
       "Result := ''; for b := 0 to 255 do begin if b mod 2 = 0 then continue; if b > 7 then break; "
       "Result := Result + IntToStr(b); end; Result := Result + '/' + IntToStr(b);",
       "= 1357/9", true},
      {"Int64 bounds inside a Byte", ROA_LOCALS,
       "Result := ''; RoaJ := 254; for b := RoaJ to RoaJ + 1 do Result := Result + IntToStr(b) + ',';", "= 254,255,", true},
      {"a downto bound below a Byte", ROA_LOCALS, "Result := 'a'; for b := 1 downto -1 do Result := Result + 'x';",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)",
       true},
      {"a body storing 300 into the Byte counter", ROA_LOCALS,
       "n := 0; for b := 1 to 5 do begin n := n + 1; b := 300; end; Result := IntToStr(n);",
       "EVariantRangeCheckError: Range check error while converting variant of type (Integer) into type (Byte)",
       true},
      {"bounds read once, in order", ROA_LOCALS,
       "RoaT := ''; n := 0; for b := RoaNote(1) to RoaNote(3) do n := n + 1; Result := RoaT + IntToStr(n);", "= 1,3,3",
       true},
      {"a last bound that raises", ROA_LOCALS,
       "Result := 'a'; try for b := 1 to RoaFail(2) do Result := Result + 'x'; except Result := Result + 'caught'; "
       "end;",
       "= acaught", true},
      // fpc: 253254255 255
      {"a var parameter holding a unit-level Byte as the counter", "",
       "RoaB := 0; Result := RoaCountWith(RoaB) + ' ' + IntToStr(RoaB);", "= 253254255 255", true},
      {"nested Byte loops over the whole range", "b, b2: Byte; n: Integer;",
       "n := 0; for b := 0 to 255 do for b2 := b to 255 do n := n + 1; Result := IntToStr(n);", "= 32896", true},
      {"an Integer counter at MaxInt and at the bottom", "i: Integer;",
       "Result := ''; for i := 2147483646 to 2147483647 do Result := Result + IntToStr(i) + ','; "
       "for i := -2147483647 downto -2147483647 - 1 do Result := Result + IntToStr(i) + ',';",
       "= 2147483646,2147483647,-2147483647,-2147483648,", true},
      {"the counter handed to a var parameter", ROA_LOCALS,
       "Result := ''; for b := 1 to 3 do begin RoaByteInc(b); Result := Result + IntToStr(b); end;", "= 234", true},
  });
}

// Set constructor ranges at the 0..31 edges, reversed, and with bounds that
// raise.
TEST(ReviewOrdinalsAlias, SetRangesAtTheirEdges) {
  // Bounds are checked before the range is seen to be empty: [40..35] holds no element and still
  // raises error 31, while [5..1, 3] is within reach and comes out as [3]. The Int64 bound
  // 4294967297 has to be compared at full width, as its low 32 bits are 1 and a cut value would
  // pass as [1..1]. Parts are evaluated from left to right and stop at the first raise: RoaNote(1)
  // leaves "1," in RoaT before RoaFail(2) raises, and RoaNote(3) is not reached.
  ExpectRoaCases({
      {"one-element ranges at both edges", "s: Variant;",
       "Result := ''; s := [31..31]; if s = [31] then Result := 'a'; s := [0..0]; if s = [0] then Result := Result + "
       "'b'; s := [0] + [1..3] - [0]; if s = [1, 2, 3] then Result := Result + 'c';",
       "= abc", true},
      {"a range one past the top", "s: Variant;", "s := [0..32]; Result := 'x';",
       "error 31", true},
      {"a reversed range past the top", "s: Variant;", "s := [40..35]; Result := 'x';",
       "error 31", true},
      {"a reversed range beside an element", "s: Variant;", "s := [5..1, 3]; if s = [3] then Result := 'ok';",
       "= ok", true},
      {"an Int64 bound past the top", "j: Int64; s: Variant;", "j := 4294967297; s := [1..j]; Result := 'x';",
       "error 31", true},
      {"an upper bound that raises", "s: Variant;",
       "RoaT := ''; Result := 'a'; try s := [RoaNote(1)..RoaFail(2), RoaNote(3)]; except Result := Result + 'caught'; "
       "end; Result := Result + '/' + RoaT;",
       "= acaught/1,", true},
      {"a lower bound that raises", "s: Variant;",
       "RoaT := ''; Result := 'a'; try s := [RoaNote(0), RoaFail(1)..RoaNote(3)]; except Result := Result + 'caught'; "
       "end; Result := Result + '/' + RoaT;",
       "= acaught/0,", true},
  });
  // The error names the bound out of reach: the upper one, or the lower
  // one of a reversed range.
  EXPECT_NE(RoaCompiledOutcome({"", "s: Variant;", "s := [0..32];", "", false}).find("out of range (0..31): 32 "),
            std::string::npos);
  // The blank at the end of the searched text closes the number, so 40 is not matched by a longer
  // one such as 400. Both bounds are out of reach here, and the message has to give the lower one,
  // 40, and not 35.
  EXPECT_NE(RoaCompiledOutcome({"", "s: Variant;", "s := [40..35];", "", false}).find("out of range (0..31): 40 "),
            std::string::npos);
}

// A var parameter given a variable is that variable through recursion,
// deep calls, objects freed and replaced, writes by name and host routines;
// a value the variable's type cannot hold is refused and the variable kept.
TEST(ReviewOrdinalsAlias, VarParametersThroughRecursionObjectsAndHosts) {
  // In RoaStrSelf X and RoaS must be one string: 'ab' becomes 'abab' through X, and adding X to
  // RoaS then doubles it to eight letters. With a copy, RoaS would still be 'ab' at that point.
  // RoaRecAlias writes B through R and C by name and reads each the other way, giving 97. RoaDeep
  // nests 61 calls, each with locals of its own, while X is held, so the reference to the caller's
  // variable has to stay good however much is stacked above it. Refused stores must leave the old
  // value, as in "raised 1".
  ExpectRoaCases({
      // fpc: 24 both (X 1, 2, 3, then doubled three times)
      {"a recursive routine's var parameter, unit-level and local", "L: Integer;",
       "RoaG := 0; RoaRec(RoaG, 3); L := 0; RoaRec(L, 3); Result := IntToStr(RoaG) + ' ' + IntToStr(L);", "= 24 24", true},
      // fpc: <4<3<2<1<0>>>>>
      {"each level's local given to the next", "S: String;", "S := ''; RoaRecLocal(4, S); Result := S;",
       "= <4<3<2<1<0>>>>>", true},
      {"deep calls while the parameter is held", "L: Integer; LS: String;",
       "L := 1; RoaUnderDeep(L); RoaG := 1; RoaUnderDeep(RoaG); LS := 'x'; RoaUnderDeepS(LS); "
       "Result := IntToStr(L) + IntToStr(RoaG) + LS;",
       "= 22x and a tail long enough for a block of its own", true},
      // fpc: new
      {"the object variable freed and replaced through the parameter", "",
       "RoaL := TStringList.Create; RoaL.Add('old'); RoaReplaceList(RoaL); Result := Trim(RoaL.Text); RoaL.Free;", "= new",
       true},
      // fpc: second
      {"the object variable replaced by name, then read through the parameter", "",
       "RoaL := nil; RoaListByName(RoaL); Result := Trim(RoaT); RoaL.Free;", "= second", true},
      {"a string changed by name, then read through the parameter", "",
       "RoaS := 'a'; RoaStrByName(RoaS); Result := RoaT + '|' + RoaS;",
       "= changed by name, long enough to need a block of its own|changed by name, long enough to need a block of its "
       "own",
       true},
      // fpc: abababab
      {"a string doubled through the parameter, then by name", "", "RoaS := 'ab'; RoaStrSelf(RoaS); Result := RoaS;",
       "= abababab", true},
      // fpc: 5 5 50
      {"host routines given a unit-level variable, a local and a var parameter", "L: Integer;",
       "RoaG := 4; RoaBump(RoaG); L := 4; RoaBump(L); Result := IntToStr(RoaG) + ' ' + IntToStr(L); RoaG := 4; RoaHostInside(RoaG); "
       "Result := Result + ' ' + IntToStr(RoaG);",
       "= 5 5 50", true},
      // fpc: 5 5 (the assignment comes after the call's write)
      {"a variable assigned the call given it", "L: Integer;",
       "RoaG := 1; RoaG := RoaTenGiveFive(RoaG); L := 1; L := RoaTenGiveFive(L); Result := IntToStr(RoaG) + ' ' + IntToStr(L);",
       "= 5 5", true},
      // fpc: 3 2
      {"one variable given to two calls of one expression", "",
       "RoaG := 0; Result := IntToStr(RoaInc(RoaG) + RoaInc(RoaG)) + ' ' + IntToStr(RoaG);", "= 3 2", true},
      // fpc: a!! 3
      {"the function's Result and an Exit after the write", "",
       "Result := 'a'; RoaBang(Result); RoaBang(Result); RoaG := 0; RoaExitEarly(RoaG); Result := Result + ' ' + IntToStr(RoaG);",
       "= a!! 3", true},
      // fpc: 97 79
      {"a unit-level record, its fields written both ways", "",
       "RoaR.B := 1; RoaR.C := 2; RoaRecAlias(RoaR); Result := RoaT + ' ' + IntToStr(RoaR.B) + IntToStr(RoaR.C);", "= 97 79", true},
      {"300 into a Byte field through a record var parameter", "",
       "RoaR.B := 1;\n  try\n    RoaRecByte300(RoaR);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(RoaR.B);",
       "= raised 1", true},
      {"a host routine taking a Byte and a Cardinal past their tops", "b: Byte; c: Cardinal;",
       "b := 255; RoaB := 255; c := 4294967295;\n  try\n    RoaBump(b);\n  except\n    Result := 'raised ';\n  end;\n"
       "  try\n    RoaBump(RoaB);\n  except\n    Result := Result + 'raised ';\n  end;\n  try\n    RoaBump(c);\n  except\n"
       "    Result := Result + 'raised ';\n  end;\n  Result := Result + IntToStr(b) + ' ' + IntToStr(RoaB) + ' ' + IntToStr(c);",
       "= raised raised raised 255 255 4294967295", true},
      {"a host routine storing a text into an Integer", "",
       "RoaG := 4;\n  try\n    RoaSetText(RoaG);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(RoaG);",
       "= raised 4", true},
      {"300 through a Variant var parameter into a Byte", "b: Byte;",
       "b := 1; RoaB := 1;\n  try\n    RoaVar300(b);\n  except\n    Result := 'raised ';\n  end;\n  try\n"
       "    RoaVar300(RoaB);\n  except\n    Result := Result + 'raised ';\n  end;\n  Result := Result + IntToStr(b) + "
       "IntToStr(RoaB);",
       "= raised raised 11", true},
      {"300 through an Integer var parameter into a Byte", "b: Byte;",
       "b := 1;\n  try\n    RoaInt300(b);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(b);",
       "= raised 1", true},
      {"a text through a Variant var parameter into an Integer", "i: Integer;",
       "i := 1;\n  try\n    RoaVarText(i);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + IntToStr(i);",
       "= raised 1", true},
  });
}

// Delete and Insert of a lone local string past its ends, and of a var
// parameter holding a unit-level string.
TEST(ReviewOrdinalsAlias, DeleteAndInsertPastTheEnds) {
  // The two routines treat a place below 1 differently. Delete at 0 or -1 removes nothing, even
  // with a count of 2, whereas Insert at 0 or -5 puts the text at the front. Past the end, Delete
  // does nothing and Insert appends. A count is cut to what is left: place 2 with 2147483647
  // leaves 'a', though place plus count no longer fits 32 bits. The string is set again before
  // each step, so one step cannot hide the outcome of another. In RoaDelIns 'abcd' loses its b, is
  // read by name as 'acd', then becomes 'Qacd'.
  ExpectRoaCases({
      {"Delete at 0, -1, a negative count, counts and places past the end", "s: String;",
       "s := 'abcdef'; Delete(s, 0, 1); Result := s + '|'; s := 'abcdef'; Delete(s, -1, 2); Result := Result + s + '|'; "
       "s := 'abcdef'; Delete(s, 2, -1); Result := Result + s + '|'; s := 'abcdef'; Delete(s, 2, 2147483647); "
       "Result := Result + s + '|'; s := 'abcdef'; Delete(s, 7, 1); Result := Result + s + '|'; s := 'abcdef'; "
       "Delete(s, 6, 5); Result := Result + s + '|'; s := 'abcdef'; Delete(s, 2, 5000000000); Result := Result + s + "
       "'|'; s := 'abcdef'; Delete(s, 5000000000, 1); Result := Result + s;",
       "= abcdef|abcdef|abcdef|a|abcdef|abcde|a|abcdef", true},
      {"Insert at 0, below 0, at and past the end, of nothing and into nothing", "s: String;",
       "s := 'abc'; Insert('X', s, 0); Result := s + '|'; s := 'abc'; Insert('X', s, -5); Result := Result + s + '|'; "
       "s := 'abc'; Insert('X', s, 4); Result := Result + s + '|'; s := 'abc'; Insert('X', s, 99); "
       "Result := Result + s + '|'; s := 'abc'; Insert('', s, 2); Result := Result + s + '|'; s := ''; "
       "Insert('X', s, 1); Result := Result + s;",
       "= Xabc|Xabc|abcX|abcX|abc|X", true},
      // fpc: Qacd acd
      {"a var parameter holding a unit-level string", "", "RoaS := 'abcd'; RoaDelIns(RoaS); Result := RoaS + ' ' + RoaT;",
       "= Qacd acd", true},
      {"a Variant var parameter given a string", "", "RoaS := 'abcd'; RoaDelVariant(RoaS); Result := RoaS;", "= bcd", true},
  });
}

// Faults found in review, kept failing until mended.

// for counters of every ordinal type: a Cardinal past MaxInt, an Int64
// past 2^32 and up to its top (the loop ends there, never wrapping), a Char
// up to #255 and a Boolean, up and down, with the counter after the loop,
// an empty range leaving it as it was, break and continue, bounds read once
// and in order; a bound the counter's type cannot hold raises the
// conversion's range error, and a bound of another kind error 108.
TEST(ReviewOrdinalsAlias, CountersPastMaxIntAndOfOtherOrdinals) {
  // Both bounds are converted to the counter's type before the range is found empty. With n at
  // 256, "b := n to 1" has no passes and yet raises, giving the second "!", and so does 5000000000
  // to 1 for an Integer. An empty range with good bounds leaves the counter alone, hence 7 and
  // 'q'. In the break and continue row the bounds are 1 + 2999999999 = 3000000000 and 2 +
  // 3000000003 = 3000000005; 3000000001 is skipped and 3000000003 is printed before the break, so
  // the counter stays there and the upper bound is not reached.
  ExpectRoaCases({
      {"a Cardinal counter past MaxInt", ROA_LOCALS,
       "Result := ''; for c := 2147483647 to 2147483648 do Result := Result + IntToStr(c) + ','; "
       "RoaC := 3000000000; for c := RoaC to RoaC + 1 do Result := Result + IntToStr(c) + ',';",
       "= 2147483647,2147483648,3000000000,3000000001,", true},
      {"an Int64 counter past 2^32 and at the top", ROA_LOCALS,
       "Result := ''; for j := 4294967295 to 4294967296 do Result := Result + IntToStr(j) + ','; "
       "for j := 9223372036854775806 to 9223372036854775807 do Result := Result + IntToStr(j) + ',';",
       "= 4294967295,4294967296,9223372036854775806,9223372036854775807,", true},
      {"a Char counter", ROA_LOCALS, "Result := ''; for ch := 'a' to 'e' do Result := Result + ch;", "= abcde", true},
      {"a Boolean counter", "z: Boolean;", "Result := ''; for z := False to True do Result := Result + RoaText(z);", "= FT",
       true},
      // fpc: yz z|254,255, 255|cba a|q
      {"Char counters at the top, down and empty, the counter after each", ROA_LOCALS,
       "Result := ''; for ch := 'y' to 'z' do Result := Result + ch; Result := Result + ' ' + ch + '|'; "
       "for ch := Chr(254) to Chr(255) do Result := Result + IntToStr(Ord(ch)) + ','; "
       "Result := Result + ' ' + IntToStr(Ord(ch)) + '|'; "
       "for ch := 'c' downto 'a' do Result := Result + ch; Result := Result + ' ' + ch + '|'; "
       "ch := 'q'; for ch := 'b' to 'a' do Result := Result + 'x'; Result := Result + ch;",
       "= yz z|254,255, 255|cba a|q", true},
      // fpc: TF F
      {"a Boolean counter down", "z: Boolean;",
       "Result := ''; for z := True downto False do Result := Result + RoaText(z); Result := Result + ' ' + RoaText(z);",
       "= TF F", true},
      // fpc: 9223372036854775807,9223372036854775806, 9223372036854775806|-9223372036854775807,-9223372036854775808,
      {"an Int64 counter down from the top and to the bottom", ROA_LOCALS,
       "Result := ''; for j := 9223372036854775807 downto 9223372036854775806 do Result := Result + IntToStr(j) + ','; "
       "Result := Result + ' ' + IntToStr(j) + '|'; k := -9223372036854775807 - 1; "
       "for j := k + 1 downto k do Result := Result + IntToStr(j) + ',';",
       "= 9223372036854775807,9223372036854775806, 9223372036854775806|-9223372036854775807,-9223372036854775808,",
       true},
      {"break and continue past MaxInt, bounds read once and in order", ROA_LOCALS,
       "RoaT := ''; Result := ''; for c := RoaGiveC(RoaNote(1) + 2999999999) to RoaGiveC(RoaNote(2) + 3000000003) do "
       "begin if c = 3000000001 then continue; Result := Result + IntToStr(c) + ','; if c = 3000000003 then break; end; "
       "Result := Result + ' ' + IntToStr(c) + ' ' + RoaT;",
       "= 3000000000,3000000002,3000000003, 3000000003 1,2,", true},
      {"an empty Cardinal range past MaxInt leaves the counter", ROA_LOCALS,
       "c := 7; for c := 3000000001 to 3000000000 do c := 1; Result := IntToStr(c);", "= 7", true},
      {"an Integer counter given a Cardinal past MaxInt", ROA_LOCALS,
       "RoaC := 3000000000; Result := ''; for i := RoaC to RoaC do Result := 'x';", "EVariantRangeCheckError", true},
      // fpc: ERangeError before the first pass, also for an empty range
      {"a last bound past a Byte", ROA_LOCALS,
       "n := 256; RoaT := ''; try for b := 254 to n do RoaT := RoaT + 'x'; except RoaT := RoaT + '!'; end; "
       "try for b := n to 1 do RoaT := RoaT + 'y'; except RoaT := RoaT + '!'; end; Result := RoaT;",
       "= !!", true},
      {"an empty range whose bound an Integer cannot hold", ROA_LOCALS,
       "j := 5000000000; for i := j to 1 do Result := 'x';", "EVariantRangeCheckError", true},
      {"a Char counter given a whole number", ROA_LOCALS, "for ch := 'a' to 5 do Result := 'x';", "error 108", true},
      {"a Boolean bound after a Char", "z: Boolean; ch: Char;", "for ch := 'a' to True do Result := 'x';", "error 108",
       true},
  });
}

// Every whole number, of any width, is a set element or range bound when
// its value is 0..31: locals, unit-level variables, a field and a result;
// outside 0..31 it raises error 31 naming the value, and a value of
// another type error 108.
TEST(ReviewOrdinalsAlias, NarrowVariablesAsSetBounds) {
  // RoaGiveB(-195) returns 200 - 195 = 5, so the first set is [3..5]. In [si..w, b] the bounds are
  // 1 and 4 and b is 3, which is in the range already; a repeated element changes nothing. The
  // third set mixes a SmallInt 0 with an Int64 to Cardinal range, 30..31, so the two bounds of a
  // range need not share a type. The Char and the Boolean fail with error 108 for their type, even
  // though True has an ordinal that would lie within 0..31.
  ExpectRoaCases({
      {"narrow set bounds", "b: Byte; w: Word; si: ShortInt; sm: SmallInt; c: Cardinal; j: Int64; s: Variant;",
       "b := 3; w := 4; si := 1; s := [b..RoaGiveB(-195)]; if s = [3, 4, 5] then Result := 'a'; s := [si..w, b]; "
       "if s = [1, 2, 3, 4] then Result := Result + 'b'; sm := 0; c := 31; j := 30; s := [sm, j..c]; "
       "if s = [0, 30, 31] then Result := Result + 'c'; RoaB := 2; RoaW := 5; RoaR.B := 7; "
       "s := [RoaB..RoaW, RoaR.B]; if s = [2, 3, 4, 5, 7] then Result := Result + 'd';",
       "= abcd", true},
      {"a Byte past 31", "b: Byte; s: Variant;", "b := 40; s := [1, b]; Result := 'x';", "error 31", true},
      {"a ShortInt below 0", "si: ShortInt; s: Variant;", "si := -1; s := [si..3]; Result := 'x';", "error 31", true},
      {"a Cardinal past MaxInt", "s: Variant;", "RoaC := 3000000000; s := [0..RoaC]; Result := 'x';", "error 31",
       true},
      {"a Char", "ch: Char; s: Variant;", "ch := 'a'; s := [ch]; Result := 'x';", "error 108", true},
      {"a Boolean", "z: Boolean; s: Variant;", "z := True; s := [z]; Result := 'x';", "error 108", true},
  });
  // A lone element is checked like a bound, and the message has to show the signed value: the -1
  // of a ShortInt must not turn up as 255 or 4294967295.
  EXPECT_NE(RoaCompiledOutcome({"", "si: ShortInt; s: Variant;", "si := -1; s := [si];", "", false})
                .find("out of range (0..31): -1 "),
            std::string::npos);
  // The number in the message must be written as unsigned. The same 32 bits read as a signed
  // Integer would give -1294967296, which is out of range too, so checking for error 31 alone
  // could not tell the two apart.
  EXPECT_NE(RoaCompiledOutcome({"", "s: Variant;", "RoaC := 3000000000; s := [RoaC];", "", false})
                .find("out of range (0..31): 3000000000 "),
            std::string::npos);
}

// A Char holds one character: a longer text stored into it raises the
// conversion's range error and the Char keeps its value, wherever the store
// comes from; an empty text stores #0 (Length 1).
TEST(ReviewOrdinalsAlias, CharsHoldingOtherThanOneCharacter) {
  // A String var parameter may hold a text of any length during the call, and the Char is checked
  // when it is given back. RoaDelFirst turns 'a' into an empty text, which becomes #0: Ord 0 and
  // Length 1. RoaInsTwo makes 'zza', which is refused, so the Char is still 'a'. In the rows with
  // several tries each refused store adds one "raised ", and the letter printed last shows that
  // the Char was not changed in between. "11110" is four Lengths of 1, then the Ord 0 of d.
  ExpectRoaCases({
      {"a Char emptied through a String var parameter", "ch: Char;",
       "ch := 'a'; RoaDelFirst(ch); Result := IntToStr(Ord(ch)) + ' ' + IntToStr(Length(ch));", "= 0 1", true},
      {"an empty text into a local, a unit-level Char, an element and a var parameter",
       "ch, d: Char; s: String; a: array[1..2] of Char;",
       "ch := ''; s := ''; RoaCh := s; a[1] := ''; d := 'q'; RoaCharEmpty(d); Result := IntToStr(Length(ch)) + "
       "IntToStr(Length(RoaCh)) + IntToStr(Length(a[1])) + IntToStr(Length(d)) + IntToStr(Ord(d));",
       "= 11110", true},
      {"two characters into a local", "ch: Char;", "ch := 'a';\n  ch := 'xy';",
       "EVariantRangeCheckError: Range check error while converting variant of type (String) into type (Char)", true},
      {"a local keeps its value", "ch: Char;",
       "ch := 'a';\n  try\n    ch := 'xy';\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + ch;",
       "= raised a", true},
      {"an append, a Variant and a function's text into a local", "ch: Char; v: Variant;",
       "ch := 'a'; v := 'xy';\n  try\n    ch := ch + 'b';\n  except\n    Result := 'raised ';\n  end;\n  try\n"
       "    ch := v;\n  except\n    Result := Result + 'raised ';\n  end;\n  try\n    ch := Copy('xyz', 1, 2);\n"
       "  except\n    Result := Result + 'raised ';\n  end;\n  Result := Result + ch;",
       "= raised raised raised a", true},
      {"a unit-level Char from a String", "s: String;",
       "RoaCh := 'a'; s := 'xy';\n  try\n    RoaCh := s;\n  except\n    Result := 'raised ';\n  end;\n"
       "  Result := Result + RoaCh;",
       "= raised a", true},
      {"an element", "a: array[1..2] of Char;",
       "a[1] := 'a';\n  try\n    a[1] := 'xy';\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + a[1];",
       "= raised a", true},
      {"Insert into a Char", "ch: Char;",
       "ch := 'a';\n  try\n    Insert('b', ch, 2);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + ch;",
       "= raised a", true},
      {"a String var parameter given a Char and lengthened", "ch: Char;",
       "ch := 'a';\n  try\n    RoaInsTwo(ch);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + ch;",
       "= raised a", true},
      {"a unit-level Char given to a String var parameter", "",
       "RoaCh := 'a';\n  try\n    RoaInsTwo(RoaCh);\n  except\n    Result := 'raised ';\n  end;\n  Result := Result + RoaCh;",
       "= raised a", true},
  });
  // Char fields of a local and a unit-level record.
  const String Fields = "unit C;\ntype TChRec = record C: Char; N: Integer; end;\nvar G: TChRec;\n"
                        "function main: String;\nvar r: TChRec;\nbegin\n  r.C := 'a';\n  G.C := '';\n  try\n"
                        "    r.C := 'xy';\n  except\n    Result := 'raised ';\n  end;\n  try\n    G.C := r.C + r.C;\n"
                        "  except\n    Result := Result + 'raised ';\n  end;\n"
                        "  Result := Result + r.C + IntToStr(Length(G.C)) + IntToStr(Ord(G.C));\nend;\nend.";
  // This unit declares a record of its own, so it is written out in full and goes past RoaSource
  // and RoaWant; the " stream@" that closes a value is therefore typed by hand. Registration has
  // already been done by the table above. In "a10" the a is r.C, kept after 'xy' was refused, the
  // 1 is the Length of G.C and the 0 its Ord, both unchanged after 'aa' was refused.
  ExpectBothWaysAgree<TTokenRead, TListenTo>("Char fields", Fields, {ltNothing, ltStatements, ltAll},
                                             "= raised raised a10 stream@", true, RoaRun);
}

// A var parameter of another type than the variable given (programs fpc
// refuses) is a copy, read at the call and written back converted when the
// routine returns: a Variant parameter does not see a write to its Integer
// variable by name, and an Integer parameter's 5 goes back over the Byte's 9.
TEST(ReviewOrdinalsAlias, VarParameterOfAnotherTypeIsACopy) {
  // The two rows tell a copy from a shared variable by the order of writes. In the first, RoaG is
  // 1 at the call and 9 by name before V is read; a shared variable would give 9, the copy gives
  // 1. In the second, the copy holds 5 while RoaB becomes 9 by name, and the write back at the
  // return comes last, so RoaB ends as 5. A parameter of the same type as its variable behaves the
  // other way, as the by-name rows with strings and lists show.
  ExpectRoaCases({
      {"Variant parameter, Integer variable", "", "RoaG := 1; RoaT := ''; RoaVarByNameThenRead(RoaG); Result := RoaT;", "= 1",
       true},
      {"Integer parameter, Byte variable", "", "RoaB := 1; RoaIntThenByName(RoaB); Result := IntToStr(RoaB);", "= 5", true},
  });
}

// A built-in cast answers its name before a unit's own routine of that
// name, as host routines do: PChar(ch) casts (the procedure is not
// called), Word(3) in an expression is the cast.
TEST(ReviewOrdinalsAlias, CastAnswersBeforeAnOwnRoutineOfItsName) {
  // This test does not go through ExpectRoaCases, so it has to register for itself. Relying on an
  // earlier test would break it when it is run alone or in another order.
  RoaRegister();
  // Each part of the result tells the cast from the unit's own routine. Had the procedure PChar
  // run, ch would be 'z' and RoaG 1, instead of 'a' and 0. The function Word would return 300 and
  // so give 301, where the cast gives 3 + 1 = 4. Byte(258) has no rival routine and shows that a
  // cast keeps the low byte, 258 - 256 = 2, where storing 258 in a Byte would raise a range error.
  const String Source = "unit S;\nvar RoaG: Integer;\n"
                        "procedure PChar(var C: Char);\nbegin\n  RoaG := RoaG + 1;\n  C := 'z';\nend;\n"
                        "function Word(n: Integer): Integer;\nbegin\n  Result := n * 100;\nend;\n"
                        "function main: String;\nvar ch: Char;\nbegin\n  ch := 'a';\n  RoaG := 0;\n  PChar(ch);\n"
                        "  Result := ch + IntToStr(RoaG) + ' ' + IntToStr(Word(3) + 1) + ' ' + IntToStr(Byte(258));\nend;\nend.";
  // The blank after the 2 ends the last number, so an outcome such as 258 there would not match.
  // The full " stream@" is not asked for here.
  ExpectBothWaysAgree<TTokenRead, TListenTo>("own routines named like casts", Source, {ltNothing, ltStatements, ltAll},
                                             "= a0 4 2 ", true, RoaRun);
}

#undef ROA_LOCALS
#undef ROA_INT64_LOW

}  // namespace kxtest
