// Store targets a compiled body cannot find before the right side runs:
// elements whose index is an Int64 or another number, or raises; record
// fields behind an index that calls or raises; chains whose owner is freed
// or set to nil. Each is met as the statement interpreter meets it, the
// designator read where it stands, in ordinary loops and try blocks. Each
// source runs token-read and compiled with the same value, error, place,
// line, last error, stream position and hook and name-event traces; a case
// marked compiled reads no statement by tokens in its second run.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String StoreTargetsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  return WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
}

// Pick logs its argument and gives it modulo 4, a place in Rows.
const char* const StoreTargetsDecls =
    "unit W;\n"
    "type\n  TCell = record X: Integer; S: string; end;\n"
    "type\n  TRow = record P: TCell; N: Integer; end;\n"
    "var\n  Rows: array [0..3] of TRow;\n  Log: string;\n  Btn: TObject;\n"
    "function Pick(n: Integer): Integer;\nbegin\n  Log := Log + IntToStr(n) + ',';\n  Result := n mod 4;\nend;\n";

class StoreTargetsReadWhole : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

TEST_F(StoreTargetsReadWhole, ElementsWithIndexesOfOtherTypes) {
  ExpectUnitCasesAgree(
      StoreTargetsDecls,
      {
          {"an Int64 counter indexing an array and a text",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64; s: string;\nbegin\n"
           "  s := Copy('abcde', 1, 5);\n  for h := 0 to 4 do begin\n    a[h] := h * 2;\n    s[h + 1] := Chr(65 + h);\n  end;\n"
           "  Result := IntToStr(a[4] + a[1]) + s;\nend;",
           "= 10ABCDE", true},
          {"Int64 and Double indexes as the right side's value changes them",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64; d: Double; i: Integer;\nbegin\n"
           "  for i := 0 to 4 do a[i] := 0;\n  h := 3;\n  d := 1.25;\n  a[h] := Pick(7);\n  a[d] := 5;\n  a[h - 2] := a[h] + 1;\n"
           "  Result := IntToStr(a[1]) + IntToStr(a[3]) + Log;\nend;",
           "= 437,", true},
          {"an Int64 index past the Integer range, caught each pass",
           "function main: string;\nvar a: array [0..4] of Integer; h: Int64; i: Integer;\nbegin\n"
           "  Result := '';\n  h := 2147483647;\n  for i := 1 to 3 do\n    try\n      a[h + i] := i;\n"
           "    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\nend;",
           "= EVariantRangeCheckError;EVariantRangeCheckError;EVariantRangeCheckError;", true},
          {"an element and a character whose index raises, caught each pass",
           "function main: string;\nvar a: array [0..4] of Integer; s: string; i: Integer;\nbegin\n"
           "  Result := '';\n  s := Copy('xyz', 1, 3);\n  for i := 0 to 2 do\n    try\n      a[4 div (i - 1)] := i;\n"
           "      s[3 div i] := 'q';\n    except\n      on E: Exception do Result := Result + E.Message + ';';\n    end;\n"
           "  Result := Result + s + IntToStr(a[4]);\nend;",
           "= Array index out of bounds;Division by zero;qyz2", true},
          {"an index into a Variant that holds a number",
           "function main: string;\nvar v: Variant; i: Integer;\nbegin\n  Result := '';\n  v := 'ab';\n"
           "  for i := 1 to 2 do begin\n    v[i] := 'z';\n    Result := Result + VarToStr(v);\n    v := 25;\n  end;\nend;",
           "error 176", true},
      },
      StoreTargetsRun);
}

TEST_F(StoreTargetsReadWhole, RecordFieldsBehindIndexes) {
  ExpectUnitCasesAgree(
      StoreTargetsDecls,
      {
          {"nested fields behind an index that calls, in a loop",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 5 do begin\n"
           "    Rows[Pick(i)].P.X := Rows[i mod 4].P.X + i;\n    Rows[Pick(i + 1)].P.S := Rows[i mod 4].P.S + 'k';\n  end;\n"
           "  Result := IntToStr(Rows[1].P.X) + Rows[2].P.S + ' ' + Log;\nend;",
           "= 6kkkkkk 0,1,1,2,2,3,3,4,4,5,5,6,", true},
          {"a nested field behind a calling index outside the array",
           "function main: string;\nbegin\n  Rows[Pick(3) + 2].P.S := 'z';\n  Result := 'reached';\nend;",
           "error 171", true},
          {"a field behind an index that raises, caught each pass",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 0 to 2 do\n    try\n"
           "      Rows[3 div (i - 1)].N := i;\n      Rows[2 div i].P.X := Pick(i);\n"
           "    except\n      on E: Exception do Result := Result + E.Message + ';';\n    end;\n"
           "  Result := Result + IntToStr(Rows[3].N) + IntToStr(Rows[1].P.X) + Log;\nend;",
           "= Array index out of bounds;Division by zero;222,", true},
          {"a field of an element past the bounds, after the index's call",
           "function main: string;\nvar i: Integer;\nbegin\n  i := 9;\n  Rows[i].P.X := Pick(1);\n  Result := 'reached';\nend;",
           "error 171", true},
      },
      StoreTargetsRun);
}

TEST_F(StoreTargetsReadWhole, ChainsWhoseOwnerGoes) {
  ExpectUnitCasesAgree(
      StoreTargetsDecls,
      {
          {"an owner freed in the loop, the store caught each pass",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  Btn := TButton.Create(nil);\n"
           "  for i := 1 to 3 do\n    try\n      Btn.Font.Size := 8 + i;\n      Result := Result + IntToStr(Btn.Font.Size) + ',';\n"
           "      Btn.Free;\n    except\n      on E: Exception do Result := Result + E.ClassName + ';';\n    end;\nend;",
           "= 9,EKxInterpreterError;EKxInterpreterError;", true},
          {"an owner set to nil and made again",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 4 do begin\n"
           "    if i mod 2 = 0 then Btn := nil else Btn := TButton.Create(nil);\n"
           "    try\n      Btn.Font.Color := i;\n      Result := Result + IntToStr(Btn.Font.Color);\n      Btn.Free;\n"
           "    except\n      Result := Result + 'x';\n    end;\n  end;\nend;",
           "= 1x3x", true},
          {"a host list's indexed member whose index raises, then one in range",
           "function main: string;\nvar L: TStringList; z: Integer;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
           "  z := 0;\n  try\n    L.Strings[1 div z] := 'b';\n  except\n    on E: Exception do Result := E.Message + ';';\n  end;\n"
           "  L.Strings[z] := 'c';\n  Result := Result + L.Strings[0];\n  L.Free;\nend;",
           "= Division by zero;c", true},
      },
      StoreTargetsRun);
}

// A used unit edited between runs of the same program: its variables taken
// away, given other types and given back. A store into one that is gone is
// refused by its name once the right side ran, as the statement interpreter
// refuses it; each run gives the token reader's outcome, and a run after
// one with the same unit reads no statement by tokens.
TEST_F(StoreTargetsReadWhole, UnitVariablesOfAUnitEditedBetweenRuns) {
  const String Source =
      "program M;\nuses U;\nvar i: Integer;\nbegin\n  Note := 'n';\n"
      "  try\n    Total := Length(Note) + 1;\n  except\n    Note := Note + 'x';\n  end;\n"
      "  for i := 1 to 3 do Total := i * 2;\n  Note := Note + IntToStr(i);\nend.";
  const String Units[] = {
      "unit U;\nvar Total: Integer; Note: string;\nend.",
      "unit U;\nvar Note: string;\nend.",
      "unit U;\nvar Note: string; Total: Double;\nend.",
      "unit U;\nvar Total: string; Note: string;\nend.",
  };
  auto Run = [&](TKxInterpreterProgram& P, const String& U) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&U](const String& Name, String& Src, bool& Done) {
      if (!Cmp(Name, "U")) return;
      Src = U;
      Done = true;
    }));
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    for (const char* Name : {"Total", "Note"})
      if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
        Out += String(" ") + Name + "=" + VarToStr(V->Value);
    return Out;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  Read.SetSource(Source);
  Compiled.SetSource(Source);
  for (int Pass = 0; Pass < 2; ++Pass)
    for (const String& U : Units) {
      const String Want = Run(Read, U);
      EXPECT_EQ(Run(Compiled, U), Want) << U;
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(Run(Compiled, U), Want) << U << " (again)";
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << U << "\n" << KxTokenReadKinds();
    }
}

// The same for element and character targets: the array or text a unit
// declared is gone, or of another type, when the program runs again; each
// store into it is met as the statement interpreter meets it, the
// designator read whole, caught in a loop.
TEST_F(StoreTargetsReadWhole, UnitElementsOfAUnitEditedBetweenRuns) {
  const String Source =
      "program M;\nuses U;\nvar i: Integer;\nbegin\n  Note := '';\n"
      "  for i := 0 to 2 do\n    try\n      Cells[i] := i * 3;\n      Tx[i + 1] := 'q';\n"
      "    except\n      on E: Exception do Note := Note + E.Message + ';';\n    end;\n"
      "  Note := Note + IntToStr(i);\nend.";
  const String Units[] = {
      "unit U;\nvar Cells: array [0..2] of Integer; Tx: string; Note: string;\nend.",
      "unit U;\nvar Note: string;\nend.",
      "unit U;\nvar Cells: array [0..1] of Integer; Note: string; Tx: Integer;\nend.",
      "unit U;\nvar Cells: string; Tx: string; Note: string;\nend.",
  };
  auto Run = [&](TKxInterpreterProgram& P, const String& U) {
    P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&U](const String& Name, String& Src, bool& Done) {
      if (!Cmp(Name, "U")) return;
      Src = U;
      Done = true;
    }));
    String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), "Note"))
      Out += " Note=" + VarToStr(V->Value);
    return Out;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  Read.SetSource(Source);
  Compiled.SetSource(Source);
  for (int Pass = 0; Pass < 2; ++Pass)
    for (const String& U : Units) {
      const String Want = Run(Read, U);
      EXPECT_EQ(Run(Compiled, U), Want) << U;
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(Run(Compiled, U), Want) << U << " (again)";
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << U << "\n" << KxTokenReadKinds();
    }
}

}  // namespace
}  // namespace kxtest
