// Field targets of elements of two-dimensional arrays (m[i, j].x := e,
// m[i, j].p.x := e): compiled bodies store them with the outcome of the
// statement interpreter (value, error code, message, place, line, last
// error, stream position, statement hook and name events, the last value),
// right sides with calls included, and a second run reads no statement by
// tokens, indexes outside their arrays or raising included.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host routine CfMark was called with, in order.
String ChainFormsFieldMarks;

// Leaves its result untouched and just appends its argument, so calls with 2 and then 1 leave
// "2,1,". The comma after each number keeps 1 followed by 2 apart from 12.
void ChainFormsFieldMark(Variant&, TKxInterpreterArgs& Args) {
  ChainFormsFieldMarks += IntToStr(Args.Values[0].AsInteger()) + ",";
}

void ChainFormsFieldRegister() {
  RegisterTestBindings();
  // The adapter is global to the process and more than one test comes through here, so the
  // static's initialiser makes the registration happen once, on the first call.
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("CfHost", "CfMark", ChainFormsFieldMark, 1, {varInteger}, 0);
    return true;
  }();
  (void)Done;
}

String ChainFormsFieldRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                          std::vector<String>& Lines) {
  // The marks are global and outlive a run. Without this reset before the source is run, the
  // second of two compared runs would also carry the first one's marks and differ from it.
  ChainFormsFieldMarks = "";
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  String Value;
  // The last value may be something VarToStr cannot turn into text. The exception is replaced by a
  // fixed text, so such a case can still be compared on its other parts instead of ending the
  // test.
  try {
    Value = VarToStr(P.Value());
  } catch (Exception&) {
    Value = "(no text)";
  }
  // With the marks in the string, agreement also covers which host calls were made and in what
  // order, including those made before an error cut the run short.
  return Out + " value " + Value + " marks " + ChainFormsFieldMarks;
}

// CfSq marks and squares; CfMove moves the unit-level index Gi and gives
// its argument; CfCut empties the unit-level array Gd.
const char* const ChainFormsFieldDecls =
    "unit C;\n"
    "type\n  TCfCell = record\n    X: Integer;\n    S: string;\n    D: Double;\n  end;\n"
    "type\n  TCfOuter = record\n    P: TCfCell;\n    N: Integer;\n  end;\n"
    "var\n  Gi: Integer;\n  G2: array [0..2, 1..3] of TCfCell;\n  Go: array [0..1, 0..1] of TCfOuter;\n"
    "  Gd: array of TCfCell;\n"
    "function CfSq(n: Integer): Integer;\nbegin\n  CfMark(n);\n  Result := n * n;\nend;\n"
    "function CfMove(n: Integer): Integer;\nbegin\n  Gi := Gi + 1;\n  Result := n;\nend;\n"
    "function CfCut(n: Integer): Integer;\nbegin\n  SetLength(Gd, 0);\n  Result := n;\nend;\n";

// CfMark has to be registered before any case runs, because the shared declarations call it from
// CfSq; tests should therefore come through here and not call ExpectUnitCasesAgree themselves.
void ExpectChainFormsFieldCases(std::initializer_list<TBothWaysCase> Cases) {
  ChainFormsFieldRegister();
  ExpectUnitCasesAgree(ChainFormsFieldDecls, Cases, ChainFormsFieldRun);
}

}  // namespace

// The target is settled before the right side runs. With Gi at 0, the first store puts 40 into
// G2[0, 1] although CfMove raises Gi to 1 meanwhile; the second goes to G2[1, 1] and stores 50 + 2
// = 52, as Gi is read after the call. Looking up the element afterwards would put 40 into G2[1,
// 1].
TEST(ChainFormsFieldTargets, TwoDimensionalElementFieldsAreStoredCompiled) {
  // For m[0, -1] the index error comes first, so CfSq(3) must not leave a mark. A refused value
  // leaves the field as it was, 3. When CfCut empties Gd while its element is the target, the
  // statement still ends without an error and the array stays at length 0. In the nested record
  // case each N is raised once, hence 5.
  ExpectChainFormsFieldCases({
      {"a local array, indexes without calls",
       "function main: string;\nvar m: array [1..2, 0..2] of TCfCell; i, j: Integer;\nbegin\n"
       "  for i := 1 to 2 do for j := 0 to 2 do m[i, j].X := i * 10 + j;\n"
       "  for i := 1 to 2 do for j := 0 to 2 do Result := Result + IntToStr(m[i, j].X) + ' ';\nend;",
       "= 10 11 12 20 21 22 ", true},
      {"a unit-level array, string and Double fields converted",
       "function main: string;\nvar i: Integer;\nbegin\n"
       "  for i := 0 to 2 do begin\n    G2[i, i + 1].S := i * 7;\n    G2[i, 3].D := i + 1;\n  end;\n"
       "  Result := G2[0, 1].S + G2[1, 2].S + G2[2, 3].S + ' ' + FloatToStr(G2[1, 3].D / 4);\nend;",
       "= 0714 0.5", true},
      {"a record nested in a 2-d element",
       "function main: string;\nvar i, j: Integer;\nbegin\n"
       "  for i := 0 to 1 do for j := 0 to 1 do begin\n    Go[i, j].P.X := i * 2 + j;\n    Go[j, i].N := Go[j, i].N + 5;\n  end;\n"
       "  Result := IntToStr(Go[1, 0].P.X) + IntToStr(Go[1, 1].P.X) + ' ' + IntToStr(Go[0, 1].N);\nend;",
       "= 23 5", true},
      {"a right side with calls",
       "function main: string;\nvar m: array [0..1, 0..1] of TCfCell; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do m[i, 1 - i].X := CfSq(i + 2) + i;\n"
       "  Result := IntToStr(m[0, 1].X) + ' ' + IntToStr(m[1, 0].X);\nend;",
       "= 4 10", true},
      {"the element found before a right side that moves its index",
       "function main: string;\nbegin\n  Gi := 0;\n  G2[Gi, 1].X := CfMove(40);\n  G2[Gi, 1].X := CfMove(50) + Gi;\n"
       "  Result := IntToStr(G2[0, 1].X) + ' ' + IntToStr(G2[1, 1].X) + ' ' + IntToStr(Gi);\nend;",
       "= 40 52 2", true},
      {"a value the Integer field refuses",
       "function main: string;\nvar m: array [0..1, 0..1] of TCfCell;\nbegin\n  m[1, 1].X := 3;\n"
       "  try\n    m[1, 1].X := 'abc';\n  except\n    on E: Exception do Result := E.ClassName + ' ';\n  end;\n"
       "  Result := Result + IntToStr(m[1, 1].X);\nend;",
       "= EVariantTypeCastError 3", true},
      {"a first index past its bound",
       "function main: string;\nvar m: array [0..1, 0..1] of TCfCell; i: Integer;\nbegin\n  i := 2;\n"
       "  m[i, 0].X := 1;\n  Result := 'no';\nend;",
       "error", true},
      {"a second index past its bound, a right side with calls not made",
       "function main: string;\nvar m: array [0..1, 0..1] of TCfCell;\nbegin\n  m[0, -1].X := CfSq(3);\n"
       "  Result := 'no';\nend;",
       "error", true},
      {"an index that raises",
       "function main: string;\nvar m: array [0..1, 0..1] of TCfCell; z: Integer;\nbegin\n  z := 0;\n"
       "  m[1 div z, 0].X := 1;\n  Result := 'no';\nend;",
       "EDivByZero", true},
      {"two indexes for a one-dimensional array",
       "function main: string;\nbegin\n  SetLength(Gd, 3);\n  Gd[1, 1].X := 1;\n  Result := 'no';\nend;", "error",
       true},
      {"an element of a one-dimensional array emptied by the right side",
       "function main: string;\nbegin\n  SetLength(Gd, 3);\n  Gd[1].X := CfCut(6);\n"
       "  Result := IntToStr(Length(Gd));\nend;",
       "= 0", true},
  });
}

}  // namespace kxtest

namespace kxtest {

// Casts are mixed with marked calls so that the order of evaluation shows too: k is 1 + 1 = 2
// after CfSq(2) and CfSq(1), and then Char(64 + 1) gives 'A', so the marks read 2, 1, 8.
TEST(ChainFormsFieldTargets, TypeNameCastsAreAskedAsTheEvaluatorAsks) {
  // A routine named Word competes with the type of that name: calling it gives 5 * 3 + 1 = 16 and
  // the mark 5, while a cast would give 6 and no mark. The table leaves the number open and relies
  // on both ways of running choosing alike. In the condition case Boolean(3) is true and
  // Boolean(0) turns back into 0.
  ExpectChainFormsFieldCases({
      {"Integer and Char of locals and literals (Char gives the character of a code)",
       "function main: string;\nvar b: Boolean; k: Integer;\nbegin\n  b := True;\n  k := Integer(b) + 1;\n"
       "  Result := IntToStr(k) + Char(k + 63) + Char(66);\nend;",
       "= 2AB", true},
      {"casts of calls, beside calls",
       "function main: string;\nvar k: Integer;\nbegin\n  k := Integer(CfSq(2) > 1) + CfSq(1);\n"
       "  Result := Char(CfSq(8) + 1) + IntToStr(k);\nend;",
       "= A2", true},
      {"a cast in a condition and a call's argument",
       "function main: string;\nvar k: Integer;\nbegin\n  k := 3;\n  if Boolean(k) then Result := IntToStr(Integer(Boolean(k - 3)));\nend;",
       "= 0", true},
      {"a script routine named like a type",
       "function Word(n: Integer): Integer;\nbegin\n  CfMark(n);\n  Result := n * 3;\nend;\n"
       "function main: string;\nvar k: Integer;\nbegin\n  k := Word(5) + 1;\n  Result := IntToStr(k);\nend;",
       "= ", true},
      {"a text no Integer is made of",
       "function main: string;\nvar s: string;\nbegin\n  s := 'abc';\n  Result := IntToStr(Integer(s));\nend;",
       "error 53", true},
  });
}

}  // namespace kxtest
