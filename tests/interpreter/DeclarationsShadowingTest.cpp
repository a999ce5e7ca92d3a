// Declarations read whole, fields of dynamic-array types resized, and a
// unit's own routines over host routines of the same name, run token-read
// and compiled.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {

namespace {

String DsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  return WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
}

void ExpectDsCases(const char* Decls, std::initializer_list<TBothWaysCase> Cases) {
  RegisterTestBindings();
  ExpectUnitCasesAgree(Decls, Cases, DsRun);
}

}  // namespace

// SetLength given a field of a dynamic-array type resizes the array the
// field holds, in a local record, a unit-level one, a var parameter and an
// element of an array of records; a field of another type is refused and
// keeps its value.
TEST(DeclarationsShadowing, SetLengthOfAnArrayField) {
  ExpectDsCases(
      "unit D;\ntype\n  TA = array of Integer;\n  TR = record A: TA; S: array of String; N: Integer; end;\n"
      "  TRs = array of TR;\nvar G: TR;\n"
      "procedure Grow(var R: TR; n: Integer);\nbegin\n  SetLength(R.A, n);\n  R.A[n - 1] := n;\nend;\n",
      {
          {"a local record",
           "function main: String;\nvar R: TR;\nbegin\n  SetLength(R.A, 3);\n  R.A[2] := 5;\n"
           "  Result := IntToStr(Length(R.A)) + IntToStr(R.A[2]) + IntToStr(R.A[0]);\nend;",
           "= 350 ", true},
          {"a unit-level record shrunk and grown again",
           "function main: String;\nbegin\n  SetLength(G.A, 4);\n  G.A[3] := 7;\n  G.A[1] := 1;\n"
           "  SetLength(G.A, 2);\n  Result := IntToStr(Length(G.A)) + IntToStr(G.A[1]);\n"
           "  SetLength(G.A, 4);\n  Result := Result + IntToStr(G.A[3]);\nend;",
           "= 210 ", true},
          {"an element of an array of records",
           "function main: String;\nvar Rs: TRs;\nbegin\n  SetLength(Rs, 2);\n  SetLength(Rs[1].A, 4);\n"
           "  Rs[1].A[3] := 9;\n"
           "  Result := IntToStr(Length(Rs[1].A)) + IntToStr(Rs[1].A[3]) + IntToStr(Length(Rs[0].A));\nend;",
           "= 490 ", true},
          {"records given to a var parameter",
           "function main: String;\nvar R: TR;\nbegin\n  Grow(R, 5);\n  Grow(G, 1);\n"
           "  Result := IntToStr(Length(R.A)) + IntToStr(R.A[4]) + IntToStr(G.A[0]);\nend;",
           "= 551 ", true},
          {"a field of an array type written in the record",
           "function main: String;\nvar R: TR;\nbegin\n  SetLength(R.S, 2);\n  R.S[1] := 'x';\n"
           "  Result := IntToStr(Length(R.S)) + R.S[1];\nend;",
           "= 2x ", true},
          {"a field that is no array",
           "function main: String;\nvar R: TR;\nbegin\n  R.N := 4;\n  try\n    SetLength(R.N, 2);\n  except\n"
           "    Result := 'refused ';\n  end;\n  Result := Result + IntToStr(R.N);\nend;",
           "= refused 4 ", true},
      });
}

// A type section holds every declaration up to the next section word, of
// each kind, and a unit may have more than one; a declaration without its
// '=' is refused where it stands.
TEST(DeclarationsShadowing, TypeSectionsReadWhole) {
  ExpectDsCases(
      "unit D;\ntype\n  A = array of Integer;\n  B = array of string;\n  TP = record X: Integer; end;\n"
      "  TQ = record Y: String; end;\nvar P: TP;\ntype TZ = record Z: A; end;\n",
      {
          {"four declarations and a second section",
           "function main: String;\nvar a1: A; b1: B; q: TQ; z: TZ;\nbegin\n  SetLength(a1, 2);\n"
           "  SetLength(b1, 3);\n  b1[2] := 'b';\n  P.X := 4;\n  q.Y := 'q';\n  SetLength(z.Z, 1);\n"
           "  Result := IntToStr(Length(a1)) + IntToStr(Length(b1)) + b1[2] + IntToStr(P.X) + q.Y +"
           " IntToStr(Length(z.Z));\nend;",
           "= 23b4q1 ", true},
      });
  ExpectDsCases("unit D;\ntype\n  A = array of Integer;\n  B;\n",
                {{"a declaration without '='", "function main: Integer;\nbegin\n  Result := 1;\nend;",
                  "error 103 at 40 line 4: Error in unit 'D' on line 4 : '=' expected", false}});
}

// A host routine answers a plain name before a unit's own routine of that
// name (IntToStr, Ord: the unit's are never called); a name no host
// routine has (Inc is the interpreter's own) reaches the unit's routine,
// with a var parameter given a variable or an element.
TEST(DeclarationsShadowing, HostRoutinesAnswerBeforeTheUnitsOwn) {
  ExpectDsCases(
      "unit D;\nvar G: Integer; C: array[0..2] of Integer;\n"
      "function IntToStr(n: Integer): string;\nbegin\n  G := G + 1;\n  Result := Format('<%d>', [n]);\nend;\n"
      "function Ord(c: Char): Integer;\nbegin\n  Result := 1000;\nend;\n"
      "procedure Inc(var n: Integer);\nbegin\n  n := n + 10;\nend;\n",
      {
          {"calls of each kind",
           "function main: String;\nvar i: Integer;\nbegin\n  G := 0;\n  i := 1;\n  Inc(i);\n  C[1] := 2;\n"
           "  Inc(C[1]);\n  Result := IntToStr(3) + IntToStr(Ord('a')) + ' ' + Format('%d %d %d', [G, i, C[1]]);\nend;",
           "= 397 0 11 12 ", true},
          {"calls in a loop",
           "function main: String;\nvar i: Integer;\nbegin\n  G := 0;\n  Result := '';\n"
           "  for i := 1 to 3 do Result := Result + IntToStr(i);\n  Result := Result + Format('%d', [G]);\nend;",
           "= 1230 ", true},
      });
}

// A routine of a used unit named like a host routine is never reached by
// that name, in its own unit's code either: the host routine answers first.
TEST(DeclarationsShadowing, UsedUnitsRoutineNamedLikeAHostRoutine) {
  RegisterTestBindings();
  const auto Run = [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([](const String& Name, String& Text, bool& Done) {
      Text = "unit B;\nfunction Trim(s: string): string;\nbegin\n  Result := '[' + s + ']';\nend;\n"
             "function TrimB(s: string): string;\nbegin\n  Result := Trim(s);\nend;\nend.";
      Done = Cmp(Name, "B");
    }));
    const String Out = DsRun(P, Source, Listen, Lines);
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
    return Out;
  };
  const String Source = "unit A;\nuses B;\nfunction main: String;\nbegin\n  Result := Trim('  x ') + TrimB(' y');\nend;\nend.";
  ExpectBothWaysAgree<TTokenRead, TListenTo>("another unit's routine", Source, {ltNothing, ltStatements, ltAll},
                                             "= xy ", false, Run);
  EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << KxTokenReadKinds();
}

}  // namespace kxtest
