// Var parameters given places other than lone names (array elements,
// record fields, characters of strings), the stores into narrow ordinal
// targets, and what host routines make of such places: compiled bodies
// and the token reader agree, and the compiled ones read no statement
// from the tokens.
#include <memory>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The outcome, the last error and the last value of a run.
String VarPlacesRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  try {
    Out += " | value " + VarToStr(P.Value());
  } catch (...) {
    Out += " | value of type " + IntToStr(P.Value().Data().VType);
  }
  return Out;
}

const char* const VarPlacesDecls =
    "unit A;\n"
    "type TInner = record S: string; N: Integer; end;\n"
    "type TOuter = record I: TInner; T: string; end;\n"
    "var GA: array[1..3] of string; GS: string; GR: TOuter;\n"
    "procedure VarPlacesUp(var c: string);\nbegin\n  GS[2] := 'Z';\n  c := 'Q';\nend;\n"
    "procedure VarPlacesFieldUp(var c: string);\nbegin\n  GR.T[3] := 'Y';\n  c := 'W';\nend;\n";

const char* const VarPlacesNarrowDecls = "unit A;\ntype TVarPlacesNarrow = record B: ShortInt; W: Word; end;\n";

class VarPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // A host routine with a var Integer parameter (the library has none).
    static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                  "Test", "VarPlacesAddTo",
                                  [](Variant&, TKxInterpreterArgs& Args) {
                                    Args.Values[0] = Args.Values[0].AsInteger() + Args.Values[1].AsInteger();
                                  },
                                  2, {varInteger | varByRef, varInteger}, 0),
                              true);
    (void)Once;
  }
};

// The library's routines with var parameters (Delete, Insert,
// SetLength) given an element of a local or unit-level array, a field, a nested
// field: the place takes the routine's value, and the statements run
// compiled on every pass of the loop.
TEST_F(VarPlaces, HostRoutinesGivenElementsAndFieldsStoreIntoThem) {
  ExpectUnitCasesAgree(
      VarPlacesDecls,
      {
          {"elements and fields of locals and unit-level arrays",
           "function main: string;\n"
           "var a: array[0..2] of string; i: Integer; r: TInner; o: TOuter;\nbegin\n"
           "  a[0] := 'abcdefgh'; a[1] := a[0]; a[2] := a[0]; GA[1] := a[0]; GA[2] := a[0]; GA[3] := a[0];\n"
           "  r.S := a[0]; o.I.S := a[0];\n"
           "  for i := 1 to 3 do begin\n"
           "    Delete(a[i mod 3], 2, 1);\n    Insert(IntToStr(i), a[(i + 1) mod 3], i);\n"
           "    Delete(GA[1 + i mod 3], 1, i);\n    Delete(r.S, 1, 1);\n    Insert('+', o.I.S, 2);\n"
           "    SetLength(a[2], 7);\n  end;\n  SetLength(a[1], 2);\n"
           "  Result := a[0] + ',' + a[1] + ',' + a[2] + ',' + GA[1] + GA[2] + GA[3] + ',' + r.S + ',' + o.I.S +\n"
           "    ',' + IntToStr(Length(a[2]));\nend;",
           "= ", true},
          {"Integer elements and fields given to a host routine",
           "var GN: array[0..3] of Integer;\n"
           "function main: string;\nvar n: array[1..2] of Integer; i: Integer; r: TInner; o: TOuter;\nbegin\n"
           "  r.N := 1; o.I.N := 2;\n  for i := 1 to 4 do begin\n    VarPlacesAddTo(n[1], i);\n"
           "    VarPlacesAddTo(n[i mod 2 + 1], 10);\n    VarPlacesAddTo(GN[i mod 4], i);\n"
           "    VarPlacesAddTo(r.N, r.N);\n    VarPlacesAddTo(o.I.N, GN[1]);\n  end;\n"
           "  VarPlacesAddTo(n['2'], 100);\n"
           "  Result := IntToStr(n[1]) + ',' + IntToStr(n[2]) + ',' + IntToStr(GN[0] + GN[1] * 10 + GN[3] * 100) +\n"
           "    ',' + IntToStr(r.N) + ',' + IntToStr(o.I.N);\nend;",
           "= 30,120,314,16,6", true},
          {"an element past the array's end",
           "function main: string;\nvar a: array[0..2] of string;\nbegin\n  a[0] := 'abc';\n"
           "  Delete(a[3], 1, 1);\n  Result := a[0];\nend;",
           "error 171", false},
          {"a place whose index has a text or real value",
           "function main: string;\nvar a: array[0..2] of string;\nbegin\n"
           "  a[1] := 'abcd';\n  Delete(a['1'], 1, 1);\n  Delete(a[1.0], 1, 1);\n"
           "  Result := a[1];\nend;",
           "= cd", true},
          {"an element of a platform array a Variant holds",
           "function main: string;\nvar v: Variant;\nbegin\n  v := VarArrayOf(['abc', 'def']);\n"
           "  Delete(v[0], 1, 1);\n  Insert('!', v[1], 2);\n  Result := v[0] + v[1];\nend;",
           "= bcd!ef", true},
          {"a host routine the arguments after the place call",
           "function main: string;\nvar a: array[0..2] of string; i: Integer;\nbegin\n  a[0] := 'abcdef';\n"
           "  i := 0;\n  Delete(a[i], 1, StrToInt(IntToStr(2)));\n  Result := a[0];\nend;",
           "= cdef", false},
      },
      VarPlacesRun);
}

// A string's character given for a var parameter goes back into the
// string as it stands after the call: other characters the routine
// changed meanwhile stay changed (as Free Pascal leaves them).
TEST_F(VarPlaces, ACharacterGoesBackIntoItsStringAsItStandsThen) {
  ExpectUnitCasesAgree(
      VarPlacesDecls,
      {
          {"a character of a unit-level string",
           "function main: string;\nbegin\n  GS := 'abc';\n  VarPlacesUp(GS[1]);\n  Result := GS;\nend;",
           "= QZc", true},
          {"a character of a unit-level record's field",
           "function main: string;\nbegin\n  GR.T := 'abcd';\n  VarPlacesFieldUp(GR.T[1]);\n  Result := GR.T;\nend;",
           "= WbYd", false},
          {"a character of a local string, the routine changing another string",
           "function main: string;\nvar s: string;\nbegin\n  s := 'abc';\n  GS := 'xyz';\n  VarPlacesUp(s[3]);\n"
           "  Result := s + GS;\nend;",
           "= abQxZz", true},
      },
      VarPlacesRun);
}

// Stores into narrow ordinal targets (ShortInt, Byte, SmallInt:
// locals, array elements, record fields) raise the range error for a value
// outside the type, as a Byte local does; none keeps its low bits.
TEST_F(VarPlaces, NarrowTargetsRaiseTheRangeErrorForValuesPastThem) {
  struct TNarrow {
    const char *Decl, *Store, *Want;
  };
  const TNarrow Cases[] = {
      {"h: ShortInt;", "h := 164;", "EVariantRangeCheckError"},
      {"h: ShortInt;", "h := -100;", "= -100"},
      {"h: array[0..3] of Byte;", "h[1] := 275;", "EVariantRangeCheckError"},
      {"h: array[0..3] of Byte;", "h[1] := 255;", "= 255"},
      {"h: array[0..3] of ShortInt;", "h[1] := -129;", "EVariantRangeCheckError"},
      {"h: array[0..3] of SmallInt;", "h[1] := 40000;", "EVariantRangeCheckError"},
      {"r: TVarPlacesNarrow;", "r.W := 32767;", "= 32767"},
      {"r: TVarPlacesNarrow;", "r.B := 128;", "EVariantRangeCheckError"},
  };
  for (const TNarrow& C : Cases) {
    const String Target = String(C.Store).substr(0, String(C.Store).find(" :="));
    const String Source = String(VarPlacesNarrowDecls) + "function main: string;\nvar " + C.Decl +
                          " i: Integer;\nbegin\n  for i := 1 to 2 do " + C.Store + "\n  Result := IntToStr(" +
                          Target + ");\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Store, Source, {ltNothing, ltAll}, C.Want, false, VarPlacesRun);
    // The value before the failing store stays.
    if (String(C.Want) != "EVariantRangeCheckError") continue;
    const String Kept = String(VarPlacesNarrowDecls) + "function main: string;\nvar " + C.Decl +
                        "\nbegin\n  try\n    " + C.Store + "\n  except\n    Result := 'kept ' + IntToStr(" + Target +
                        ");\n  end;\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Store, Kept, {ltNothing}, "= kept 0", false, VarPlacesRun);
  }
}

// Delete's count or index past 32 bits (an Int64) is taken as Free Pascal
// takes it: a count past the text deletes to its end, an index past it
// deletes nothing; no range error.
TEST_F(VarPlaces, DeleteTakesInt64CountsAndIndexes) {
  ExpectUnitCasesAgree(
      "unit A;\n",
      {
          {"counts and indexes past 32 bits",
           "function main: string;\nvar s, t: string; n: Int64;\nbegin\n  s := 'abcdef'; n := 5000000000;\n"
           "  Delete(s, 2, n);\n  Result := s;\n  s := 'abcdef'; n := 4294967298;\n  Delete(s, 2, n);\n"
           "  Result := Result + ',' + s;\n  s := 'abcdef'; n := -5000000000;\n  Delete(s, 2, n);\n"
           "  Result := Result + ',' + s;\n  t := 'abcdef'; n := 5000000000;\n  Delete(t, n, 2);\n"
           "  Result := Result + ',' + t;\nend;",
           "= a,a,abcdef,abcdef", true},
      },
      VarPlacesRun);
}

// An 'on' clause's variable named like a routine hides it while the clause
// runs: calling it with arguments is refused (Free Pascal refuses it too),
// as is any variable given arguments; the argument is not dropped unread.
TEST_F(VarPlaces, AVariableGivenArgumentsIsRefused) {
  ExpectUnitCasesAgree(
      "unit A;\ntype TR = record X: Integer; end;\n"
      "procedure VarPlacesTwice(var N: Integer);\nbegin\n  N := N * 2;\nend;\n",
      {
          {"an 'on' clause's variable named like the routine",
           "function main: string;\nvar R: TR;\nbegin\n  R.X := 5;\n  try\n    raise EAbort.Create('x');\n"
           "  except\n    on VarPlacesTwice: EAbort do VarPlacesTwice(R.X);\n  end;\n  Result := IntToStr(R.X);\nend;",
           "error 181", false},
          {"the routine called beside such a clause",
           "function main: string;\nvar R: TR;\nbegin\n  R.X := 5;\n  try\n    raise EAbort.Create('x');\n"
           "  except\n    on E: EAbort do VarPlacesTwice(R.X);\n  end;\n  Result := IntToStr(R.X);\nend;",
           "= 10", true},
          {"the clause's variable read as the exception",
           "function main: string;\nbegin\n  try\n    raise EAbort.Create('x');\n"
           "  except\n    on VarPlacesTwice: EAbort do Result := VarPlacesTwice.Message;\n  end;\nend;",
           "= x", true},
          {"a local given arguments",
           "function main: string;\nvar x: Integer;\nbegin\n  x := 3;\n  Result := IntToStr(x(5));\nend;",
           "error 181", true},
          {"a local given arguments as a statement",
           "function main: string;\nvar x: Integer;\nbegin\n  x := 3;\n  x(5);\n  Result := IntToStr(x);\nend;",
           "error 181", true},
      },
      VarPlacesRun);
}

// The program whose adapter VarPlacesSwapAdapter replaces and frees.
TKxInterpreterProgram* VarPlacesSwapped = nullptr;

// A host routine the script calls replaces the program's adapter and frees
// the old one while a routine the old one described runs, called by the
// host (CallFunction): the call ends with the error the token reader
// gives (the new adapter knows no unit-level variable), nothing used after
// it was freed.
TEST_F(VarPlaces, AnAdapterFreedUnderAHostCallIsKeptUntilTheCallEnds) {
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "VarPlacesSwapAdapter",
                                [](Variant& Out, TKxInterpreterArgs&) {
                                  Out = 1;
                                  if (!VarPlacesSwapped) return;
                                  std::unique_ptr<TKxInterpreterAdapter> Old(VarPlacesSwapped->GetAdapter());
                                  VarPlacesSwapped->SetAdapter(new TKxInterpreterAdapter(VarPlacesSwapped));
                                },
                                0, {}, varInteger),
                            true);
  (void)Once;
  const String Source =
      "unit A;\nvar G: array[0..1] of string;\n"
      "function Work(n: Integer): string;\nvar s: string; k: Integer;\nbegin\n  s := 'ab';\n  G[0] := 'xyz';\n"
      "  k := VarPlacesSwapAdapter + n;\n  Delete(s, 1, 1);\n  Delete(G[0], 1, 1);\n  Result := s + IntToStr(k) + G[0];\n"
      "end;\nfunction main: string;\nbegin\n  Result := 'ready';\nend;\nend.";
  const auto Outcome = [&](TKxInterpreterProgram& P) -> String {
    std::unique_ptr<TKxInterpreterAdapter> First(P.GetAdapter());
    P.SetAdapter(new TKxInterpreterAdapter(&P));
    P.SetSource(Source);
    P.Run();
    VarPlacesSwapped = &P;
    String Out;
    try {
      Out = VarToStr(P.CallFunction("Work", nullptr, {Variant(4)}));
    } catch (Exception& E) {
      Out = String(E.ClassName()) + ": " + E.Message();
    }
    VarPlacesSwapped = nullptr;
    return Out;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Outcome(Read);
  // The unit-level variable went with the adapter: the new one has none.
  EXPECT_EQ(Want, "EKxInterpreterError: Error in unit 'A' on line 10 : Undeclared identifier 'G'");
  EXPECT_EQ(Outcome(Compiled), Want);
  EXPECT_EQ(Outcome(Compiled), Want);
}

}  // namespace
}  // namespace kxtest
