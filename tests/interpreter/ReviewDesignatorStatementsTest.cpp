// Designators standing alone as statements, targets with round-bracket
// indexes and stores whose owner is gone, driven the way scripts meet them:
// objects freed by an index or by the right side, the same statement many
// times, Unicode text, errors caught and the run going on, host names, a
// form's controls, a descendant that asks, and a small thread stack. Each
// agrees with the token reader.
#include <pthread.h>

#include "FormHelpers.h"
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String RdsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  return WithLastErrorLine(P, ListenedOutcomeOf(P, Source, Listen, Lines));
}

void RdsRegister() {
  static const bool Registered = [] {
    RegisterTestBindings();
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
}

const char* const RdsDecls =
    "unit D;\nvar Log: string; G: array [1..2] of TStringList; H: THeader; n: Integer;\n"
    "function Pick(k: Integer): Integer;\nbegin\n  Log := Log + IntToStr(k) + ',';\n  Result := k;\nend;\n"
    "function FreeFirst: Integer;\nbegin\n  Log := Log + 'f,';\n  G[1].Free;\n  Result := 1;\nend;\n"
    "function KillH: Integer;\nbegin\n  Log := Log + 'k,';\n  H.Free;\n  Result := 9;\nend;\n"
    "function Bump: Integer;\nbegin\n  n := n + 1;\n  Result := n;\nend;\n"
    "procedure Changed(Sender: TObject);\nbegin\n  Log := Log + 'c';\nend;\n"
    "function IncVar(var k: Integer): Integer;\nbegin\n  k := k + 1;\n  Result := 1;\nend;\n"
    "function Grow(var t: string): Integer;\nbegin\n  t := t + '\xC3\xA9';\n  Result := 0;\nend;\n";

// Objects freed under the statement (by its index, by its right side), and
// owners holding nothing: refused where the token reader refuses them, the
// run going on after the error is caught.
TEST(ReviewDesignatorStatements, OwnersFreedUnderTheStatement) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"an index that frees the list whose member the statement calls",
           "function main: string;\nbegin\n  Log := '';\n  G[1] := TStringList.Create;\n"
           "  try\n    G[FreeFirst].Add('a');\n  except\n    on E: Exception do Log := Log + E.ClassName + ';';\n  end;\n"
           "  G[1] := TStringList.Create;\n  G[Pick(1)].Add('b');\n  Result := G[1].Text + Log;\n  G[1].Free;\nend;",
           "= b", true},
          {"a right side that frees the owner of a round-bracket target",
           "function main: string;\nbegin\n  Log := '';\n  H := THeader.Create(nil);\n  H.Sections.Add('a');\n"
           "  try\n    H.SectionWidth(Pick(1) - 1) := KillH;\n  except\n    on E: Exception do Log := Log + E.ClassName + ';';\n"
           "  end;\n  Result := Log;\nend;",
           "= ", true},
          {"members and elements of a freed element alone as statements, caught",
           "function main: string;\nvar k: Integer;\nbegin\n  Log := '';\n  G[2] := TStringList.Create;\n  G[2].Add('x');\n"
           "  G[2].Free;\n  for k := 1 to 3 do\n    try\n      case k of\n        1: G[Pick(2)].Clear;\n"
           "        2: G[Pick(2)].Strings[0];\n        3: G[Pick(2)].Add('y');\n      end;\n"
           "    except\n      on E: Exception do Log := Log + E.ClassName + ';';\n    end;\n  Result := Log;\nend;",
           "= 2,", true},
          {"events bound on a nil and on a freed list, with and without round brackets",
           "function main: string;\nvar L: TStringList; k: Integer;\nbegin\n  Log := '';\n  for k := 1 to 4 do\n    try\n"
           "      if k = 3 then L := TStringList.Create;\n      if k = 3 then L.Free;\n      if k < 3 then L := nil;\n"
           "      if odd(k) then L.OnChange := Changed else L.OnChange(0) := Changed;\n"
           "    except\n      on E: Exception do Log := Log + IntToStr(k) + E.ClassName + ';';\n    end;\n"
           "  Result := Log;\nend;",
           "= 1", true},
          {"an indexed store into a list freed on the way there",
           "function main: string;\nvar L: TStringList;\nbegin\n  Log := '';\n  L := TStringList.Create;\n  L.Add('a');\n"
           "  G[1] := L;\n  try\n    L.Strings[FreeFirst - 1] := 'b';\n  except\n"
           "    on E: Exception do Log := Log + E.ClassName + ';';\n  end;\n  Result := Log;\nend;",
           "= f,", true},
      },
      RdsRun);
}

// Round-bracket targets whose indexes the tree cannot take, on a local and
// on a unit-level header: refused text in the index, no index, a right side
// that raises (the width kept), events given arguments that call.
TEST(ReviewDesignatorStatements, RoundBracketTargetsOnLocalsAndUnitNames) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"refused text in the index of a unit-level header",
           "function main: Integer;\nbegin\n  Log := '';\n  H := THeader.Create(nil);\n  H.Sections.Add('a');\n"
           "  H.SectionWidth(0 + ) := Pick(1);\n  Result := 1;\nend;",
           "error", true},
          {"no index at all on a local header",
           "function main: Integer;\nvar L: THeader;\nbegin\n  L := THeader.Create(nil);\n  try\n"
           "    L.SectionWidth() := Pick(5);\n  finally\n    L.Free;\n  end;\nend;",
           "error", true},
          {"a right side that raises, caught, the width kept",
           "function main: string;\nvar L: THeader;\nbegin\n  Log := '';\n  L := THeader.Create(nil);\n  L.Sections.Add('a');\n"
           "  L.SectionWidth(Pick(1) - 1) := 7;\n  try\n    L.SectionWidth(Pick(1) - 1) := StrToInt('q' + IntToStr(Pick(2)));\n"
           "  except\n    on E: Exception do Log := Log + E.ClassName + ';';\n  end;\n"
           "  Result := IntToStr(L.SectionWidth(0)) + ' ' + Log;\n  L.Free;\nend;",
           "= 7 1,1,2,EConvertError;", true},
          {"an event given an argument that calls, on a unit-level list",
           "function main: string;\nbegin\n  Log := '';\n  G[1] := TStringList.Create;\n  try\n"
           "    G[1].OnChange(Pick(3)) := Changed;\n  except\n    on E: Exception do Log := Log + 'refused;';\n  end;\n"
           "  G[1].Add('z');\n  Result := Log;\n  G[1].Free;\nend;",
           "", true},
          {"the same round-bracket store many times, the index past the end on the last",
           "function main: string;\nvar L: THeader; i: Integer;\nbegin\n  Log := '';\n  L := THeader.Create(nil);\n"
           "  for i := 1 to 3 do L.Sections.Add(IntToStr(i));\n  try\n    for i := 0 to 3 do L.SectionWidth(i * 1) := i + 100;\n"
           "  except\n    on E: Exception do Log := Log + E.ClassName;\n  end;\n"
           "  Result := IntToStr(L.SectionWidth(2)) + ' ' + Log;\n  L.Free;\nend;",
           "= 102 EListError", true},
      },
      RdsRun);
}

// The same statements many times, Unicode text through them, and refused
// text after a call caught in a loop: every call runs once per run, in
// order, and nothing of the statement runs after the error.
TEST(ReviewDesignatorStatements, RepeatedUnicodeAndRefusedText) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"a member of an element whose index calls, a few hundred times",
           "function main: string;\nvar i: Integer; A: array [0..2] of Integer;\nbegin\n  Log := '';\n"
           "  G[1] := TStringList.Create;\n  for i := 1 to 300 do begin\n    G[Bump - n + 1].Add(IntToStr(i));\n"
           "    A[Bump mod 3];\n    n;\n  end;\n  Result := IntToStr(G[1].Count) + ' ' + G[1].Strings[299] + ' ' + IntToStr(n);\n"
           "  G[1].Free;\nend;",
           "= 300 300 600", true},
          {"Unicode text stored by round-bracket and indexed targets",
           "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
           "  L.Add('b');\n  L.Strings[Bump - n] := '\xC3\x9C\xC3\xB1\xC3\xAF \xE2\x82\xAC';\n"
           "  L.Strings[Pick(1)] := '\xE6\x97\xA5\xE6\x9C\xAC\xCC\x81';\n  L[0];\n"
           "  Result := L.Strings[0] + '|' + L.Strings[1] + '|' + IntToStr(Length(L.Strings[1]));\n  L.Free;\nend;",
           "= \xC3\x9C\xC3\xB1\xC3\xAF \xE2\x82\xAC|\xE6\x97\xA5\xE6\x9C\xAC\xCC\x81|", true},
          {"refused text after a call, caught in a loop",
           "function main: string;\nvar i, k: Integer;\nbegin\n  n := 0;\n  i := 7;\n  for k := 1 to 3 do\n    try\n"
           "      i := Bump Bump;\n    except\n      on E: Exception do Log := Log + 'e';\n    end;\n"
           "  Result := IntToStr(i) + ' ' + IntToStr(n) + ' ' + Log;\nend;",
           "= 7 3 eee", true},
          {"refused text after a member of a nil list",
           "function main: string;\nvar L: TStringList; s: string;\nbegin\n  L := nil;\n  s := 'keep';\n"
           "  s := L.Strings[0] L.Strings[0];\n  Result := s;\nend;",
           "error", true},
      },
      RdsRun);
}

// Refused text after calls and members in other shapes, and designators
// alone whose index is past the range: the error where the token reader
// raises it, with what ran before it.
TEST(ReviewDesignatorStatements, RefusedTextAndIndexesPastTheRange) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"a call with arguments, then a literal", "function main: Integer;\nvar i: Integer;\nbegin\n  i := Pick(1) 3;\nend;",
           "error", true},
          {"a call in brackets, then a literal, in the index of an element alone",
           "function main: Integer;\nvar A: array [0..3] of Integer;\nbegin\n  n := 0;\n  A[(Bump) 2];\n  Result := n;\nend;", "error 110", true},
          {"a sum ending in a call, then a call",
           "function main: Integer;\nvar i: Integer;\nbegin\n  n := 0;\n  i := Bump + Bump Bump;\n  Result := n;\nend;",
           "error", true},
          {"a literal in brackets, then a call",
           "function main: Integer;\nvar i: Integer;\nbegin\n  n := 0;\n  i := 5;\n  i := (7) Bump;\n  Result := i * 10 + n;\nend;",
           "error 110", true},
          {"a member of a list, then a string",
           "function main: string;\nvar L: TStringList; s: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
           "  try\n    s := L.Strings[Pick(0)] 'x';\n  finally\n    L.Free;\n  end;\nend;",
           "error", true},
          {"a call on the right of a comparison, then a name",
           "function main: Boolean;\nvar b: Boolean;\nbegin\n  b := 1 < Bump n;\nend;", "error", true},
          {"an element alone past the end, caught, then one with an Int64 index",
           "function main: string;\nvar A: array [0..2] of Integer;\nbegin\n  Log := '';\n  try\n    A[Pick(3)];\n"
           "  except\n    on E: Exception do Log := Log + E.Message + ';';\n  end;\n  try\n    A[-1];\n"
           "  except\n    on E: Exception do Log := Log + E.Message + ';';\n  end;\n  A[4294967296];\n  Result := Log;\nend;",
           "EVariantRangeCheckError", true},
          {"an empty list's default member alone",
           "function main: string;\nbegin\n  Log := '';\n  G[2] := TStringList.Create;\n  try\n    G[2][Pick(0)];\n"
           "  finally\n    G[2].Free;\n  end;\nend;",
           "E", true},
      },
      RdsRun);
}

// An operand right after a group or a set ((Bump) 3, [1] x) is refused
// with 110 as one right after another operand is, once the group's calls
// ran: both engines once took the second operand's value and ran on.
TEST(ReviewDesignatorStatements, AnOperandAfterAGroupIsRefused) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"a call in brackets, then a call",
           "function main: Integer;\nvar i: Integer;\nbegin\n  n := 0;\n  i := 5;\n  i := (Bump) Bump;\n  Result := i * 10 + n;\nend;",
           "error 110", true},
          {"a call in brackets, then a literal",
           "function main: Integer;\nvar i: Integer;\nbegin\n  n := 0;\n  i := 5;\n  i := (Bump) 3;\n  Result := i * 10 + n;\nend;",
           "error 110", true},
          {"a call in brackets, then a literal, in an argument",
           "function main: Integer;\nbegin\n  n := 0;\n  Result := Pick((Bump) 3) * 10 + n;\nend;", "error 110", false},
          {"a call in brackets, then a name, in a condition",
           "function main: Integer;\nbegin\n  n := 0;\n  Result := 0;\n  if (Bump) n > 1 then Result := 5;\n  Result := Result * 10 + n;\nend;", "", true},
          {"a set, then a name, caught in a loop",
           "function main: Integer;\nvar i, k: Integer;\nbegin\n  n := 0;\n  k := 0;\n  for i := 1 to 3 do\n    try\n      k := [Bump] n;\n    except\n      k := k + 1;\n    end;\n  Result := k * 10 + n;\nend;",
           "= 33", true},
      },
      RdsRun);
}

// One-expression scripts ending in refused text after a call, a member or
// a group: the same value or error both ways.
TEST(ReviewDesignatorStatements, ExpressionScriptsWithRefusedText) {
  RdsRegister();
  for (const char* Source : {"IntToStr(1) 'a'", "Length('ab') 3", "(Length('ab')) 3", "(1) Length('ab')",
                             "Copy('abc', 2, 1) Copy('abc', 1, 1)", "Length('\xC3\xA9\xE2\x82\xAC') 1"})
    ExpectCompiledAgrees(Source, "");
}

// Statements of these forms in branches not taken, in loops ended, as the
// last statement before end, and under with and finally: passed over or run
// as the token reader passes over or runs them.
TEST(ReviewDesignatorStatements, PassedOverAndLastInTheirBlocks) {
  RdsRegister();
  ExpectUnitCasesAgree(
      RdsDecls,
      {
          {"refused text after calls in a branch not taken and a loop never entered",
           "function main: Integer;\nvar i, k: Integer;\nbegin\n  n := 0;\n  i := 1;\n  if n > 5 then i := Bump Bump;\n"
           "  for k := 1 to 0 do i := Pick(k) Pick(k);\n  case i of\n    2: i := Bump Bump;\n  end;\n  Result := i + n;\nend;",
           "", true},
          {"designators alone as the last statements before end",
           "function main: string;\nvar A: array [0..1] of Integer;\nbegin\n  Log := '';\n  G[1] := TStringList.Create;\n"
           "  begin\n    G[Pick(1)].Add('a');\n    A[Pick(1)]\n  end;\n  repeat\n    G[1][Pick(0)]\n  until True;\n"
           "  Result := G[1].Text + Log;\n  G[1].Free\nend;",
           "= a", true},
          {"an element alone whose index raises, under finally, in a loop",
           "function main: string;\nvar A: array [0..1] of Integer; k: Integer;\nbegin\n  Log := '';\n  for k := 0 to 2 do\n"
           "    try\n      try\n        A[Pick(k)];\n      finally\n        Log := Log + 'f;';\n      end;\n"
           "    except\n      on E: Exception do Log := Log + 'e;';\n    end;\n  Result := Log;\nend;",
           "= 0,f;1,f;2,f;e;", true},
          {"locals changed through var parameters in the designator, read after it",
           "function main: string;\nvar i: Integer; t: string; A: array [0..3] of Integer;\nbegin\n  i := 0;\n  t := '';\n"
           "  G[1] := TStringList.Create;\n  G[IncVar(i)].Add('a');\n  A[IncVar(i) + Grow(t)];\n  G[1][Grow(t)];\n"
           "  H := THeader.Create(nil);\n  H.Sections.Add('s');\n  H.SectionWidth(Grow(t) + i - 2) := IncVar(i) + i;\n"
           "  Result := IntToStr(i) + t + IntToStr(H.SectionWidth(0)) + G[1].Text;\n  H.Free;\n  G[1].Free;\nend;",
           "= 3\xC3\xA9\xC3\xA9\xC3\xA9" "4a", true},
          {"designators alone in both arms of an if",
           "function main: string;\nvar A: array [0..2] of Integer; k: Integer;\nbegin\n  Log := '';\n  G[1] := TStringList.Create;\n"
           "  for k := 0 to 1 do\n    if k > 0 then G[Pick(1)].Add('t') else A[Pick(2)];\n  Result := G[1].Text + Log;\n"
           "  G[1].Free;\nend;",
           "= t", true},
          {"designators alone in a routine recursing without end",
           "procedure Deep(k: Integer);\nvar A: array [0..1] of Integer;\nbegin\n  A[k mod 2];\n  G[Bump mod 1 + 1].Count;\n"
           "  H.SectionWidth(k mod 1 + Bump - n) := k;\n  Deep(k + 1);\nend;\n"
           "function main: string;\nbegin\n  n := 0;\n  G[1] := TStringList.Create;\n  H := THeader.Create(nil);\n"
           "  H.Sections.Add('a');\n  try\n    Deep(0);\n  except\n    on E: Exception do Log := E.Message;\n  end;\n"
           "  Result := IntToStr(n) + ' ' + IntToStr(H.SectionWidth(0)) + ' ' + Log;\n  H.Free;\n  G[1].Free;\nend;",
           "= 398 198 ", true},
          {"members alone under with, which the language has not",
           "function main: string;\nvar L: TStringList;\nbegin\n  Log := '';\n  L := TStringList.Create;\n  L.Add('w');\n"
           "  with L do begin\n    Strings[Pick(0)];\n    Add(IntToStr(Pick(2)));\n  end;\n  Result := L.Text + Log;\n  L.Free;\nend;",
           "error 104", true},
          {"refused text after calls giving strings",
           "function main: string;\nvar s: string;\nbegin\n  n := 0;\n  s := 'keep';\n  s := IntToStr(Bump) IntToStr(Bump);\n"
           "  Result := s;\nend;",
           "error", true},
      },
      RdsRun);
}

// A used unit whose declarations change between runs: designators of its
// arrays alone as statements and round-bracket targets on its header, met
// as the token reader meets them each time, caught in a loop.
const char* const RdsUnitProgram =
    "program M;\nuses U;\nvar i: Integer; Note, Result: string;\nbegin\n  Note := '';\n"
    "  for i := 0 to 5 do\n    try\n      case i of\n        0: GO[1] := TStringList.Create;\n"
    "        1: GO[1].Clear;\n        2: GA[2];\n        3: GH.SectionWidth(i - 3) := 5;\n"
    "        4: GO[1].Add('z');\n        5: GO[1].Free;\n      end;\n"
    "      Note := Note + 'ok' + IntToStr(i) + ';';\n"
    "    except\n      on E: Exception do Note := Note + E.Message + ';';\n    end;\n  Result := Note;\nend.";
const char* const RdsDeclaring = "unit U;\nvar GO: array [1..2] of TStringList; GA: array [1..2] of Integer; GH: THeader;\nend.";
const char* const RdsGone = "unit U;\nvar Other: Integer;\nend.";

String RdsUnitRun(TKxInterpreterProgram& P, const String& U) {
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([&U](const String& Name, String& Src, bool& Done) {
    if (!Cmp(Name, "U")) return;
    Src = U;
    Done = true;
  }));
  return WithLastErrorLine(P, PlacedOutcomeOf(P));
}

// Runs the program with each unit text in turn, twice over, both ways; with
// Compiled, the run again with the same unit reads no statement by tokens.
void RdsUnitsInTurn(std::initializer_list<String> Units, bool Compiled) {
  TTokenRead Read;
  TKxInterpreterProgram P(nullptr);
  Read.SetSource(RdsUnitProgram);
  P.SetSource(RdsUnitProgram);
  for (int Pass = 0; Pass < 2; ++Pass)
    for (const String& U : Units) {
      const String Want = RdsUnitRun(Read, U);
      EXPECT_EQ(Want.substr(0, 2), "= ") << Want;
      EXPECT_EQ(RdsUnitRun(P, U), Want) << U;
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(RdsUnitRun(P, U), Want) << U << " (again)";
      if (Compiled) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << U << "\n" << KxTokenReadKinds();
      }
    }
}

TEST(ReviewDesignatorStatements, UsedUnitEditedBetweenRuns) {
  RdsRegister();
  RdsUnitsInTurn({RdsDeclaring, RdsGone, "unit U;\nvar GO: array [1..2] of Integer; GA: string; GH: Integer;\nend.",
                  RdsDeclaring},
                 false);
  RdsUnitsInTurn({RdsDeclaring, "unit U;\nvar GO: array [1..2] of Integer; GA: string; GH: Integer;\nend."}, true);
}

// Shows: a program compiled while its used unit declares none of GO, GA,
// GH sends its statements on them (GO[1].Clear;, GA[2];,
// GH.SectionWidth(i - 3) := 5, GO[1] := ..) to the token reader ("name that
// is no variable"), also once the unit declares them again.
TEST(ReviewDesignatorStatements, DISABLED_DesignatorsOfGoneUnitVariablesCompiled) {
  RdsRegister();
  RdsUnitsInTurn({RdsGone, RdsDeclaring}, true);
}

// Host names the events answer: designators of them alone as statements
// and round-bracket targets on them ask the host in the same order and as
// often as the token reader asks, also when the host raises.
TEST(ReviewDesignatorStatements, HostAnsweredDesignators) {
  RdsRegister();
  const THostAnswer Answer = [](const String& Name, Variant& V) {
    if (Cmp(Name, "Boom")) throw Exception("boom");
    if (Cmp(Name, "HX") || Cmp(Name, "HK")) {
      V = 2;
      return true;
    }
    return false;
  };
  const char* const Sources[] = {
      "program M;\nvar A: array [0..4] of Integer; i: Integer; Result: string;\nbegin\n  HX;\n  A[HK];\n  A[HX + HK];\n"
      "  for i := 1 to 3 do A[HK - i + 1];\n  Result := 'done';\nend.",
      "program M;\nvar A: array [0..3] of Integer; s, Result: string;\nbegin\n  s := '';\n  try\n    A[Boom];\n"
      "  except\n    on E: Exception do s := E.Message;\n  end;\n  A[HK];\n  Result := s;\nend.",
      "program M;\nvar H: THeader; Result: Integer;\nbegin\n  H := THeader.Create(nil);\n  H.Sections.Add('a');\n"
      "  H.Sections.Add('b');\n  H.SectionWidth(HK - 1) := HX * 4;\n  Result := H.SectionWidth(1);\n  H.Free;\nend.",
      "program M;\nvar L: TStringList; Result: string;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Add('b');\n"
      "  L.Add('c');\n  L[HK];\n  L.Strings[HK] := 'q';\n  Result := L.Text;\n  L.Free;\nend.",
  };
  for (const char* Source : Sources) {
    for (TListenTo Listen : {ltNothing, ltAll}) {
      TKxInterpreterProgram Compiled(nullptr);
      TTokenRead Read;
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const std::uint64_t Before = KxTokenReadStatements();
        const String Got = WithLastErrorLine(Compiled, AnsweredOutcomeOf(Compiled, Source, Listen, A, Answer));
        if (Pass == 2) {
          EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
        }
        const String Want = WithLastErrorLine(Read, AnsweredOutcomeOf(Read, Source, Listen, B, Answer));
        EXPECT_EQ(Got, Want) << Source;
        EXPECT_EQ(A, B) << Source;
        EXPECT_EQ(Want.substr(0, 2), "= ") << Want;
      }
    }
  }
}

// A statement hook that raises at the N-th statement, for each N in turn:
// the same outcome both ways, the script catching it and going on.
TEST(ReviewDesignatorStatements, HookRaisingUnderTheStatements) {
  RdsRegister();
  const String Source =
      "program M;\nvar L: TStringList; H: THeader; A: array [0..1] of Integer; s, Result: string; k: Integer;\n"
      "begin\n  s := '';\n  L := TStringList.Create;\n  L.Add('a');\n  H := THeader.Create(nil);\n  H.Sections.Add('h');\n"
      "  for k := 0 to 1 do\n    try\n      L[k * 0];\n      A[k];\n      L.Strings[k - k] := 'b';\n"
      "      H.SectionWidth(k - k) := 3;\n      L.OnChange := nil;\n      s := s + IntToStr(k);\n"
      "    except\n      on E: Exception do s := s + E.Message + ';';\n    end;\n"
      "  Result := s + L.Text;\n  H.Free;\n  L.Free;\nend.";
  for (int N = 1; N <= 16; ++N) {
    auto Run = [&](TKxInterpreterProgram& P) {
      int Count = 0;
      P.SetOnStatement(TNotifyEvent([&](TObject*) {
        if (++Count == N) throw Exception("hook " + IntToStr(N));
      }));
      P.SetSource(Source);
      const String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
      P.SetOnStatement(TNotifyEvent());
      return Out;
    };
    TTokenRead Read;
    TKxInterpreterProgram Compiled(nullptr);
    const String Want = Run(Read);
    EXPECT_EQ(Run(Compiled), Want) << N;
    EXPECT_EQ(Run(Compiled), Want) << N << " (again)";
  }
}

// Asks its names through GetValue and SetValue, logging each.
class TRdsAsking : public TKxInterpreterProgram {
 public:
  explicit TRdsAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count));
    if (Cmp(Identifier, "HK")) {
      Value = 1;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "/" + IntToStr(Args.Count));
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

const char* const RdsAskedSource =
    "program M;\nvar L: TStringList; H: THeader; A: array [0..2] of Integer; i, n: Integer; Result: string;\n"
    "begin\n  L := TStringList.Create;\n  L.Add('a');\n  L.Add('b');\n  H := THeader.Create(nil);\n"
    "  H.Sections.Add('x');\n  H.Sections.Add('y');\n  for i := 1 to 20 do begin\n    L[HK];\n    A[HK + 1];\n"
    "    L.Strings[HK - 1] := 'q' + IntToStr(i);\n    H.SectionWidth(HK) := i;\n    n;\n  end;\n"
    "  Result := L.Text + IntToStr(H.SectionWidth(1));\n  H.Free;\n  L.Free;\nend.";

// A descendant answering names through GetValue and SetValue: designators
// alone, indexed and round-bracket stores are asked in the order and as often as the token reader asks them.
TEST(ReviewDesignatorStatements, AskingDescendantAgrees) {
  RdsRegister();
  TRdsAsking Read(true), Asking(false);
  for (int Run = 1; Run <= 2; ++Run) {
    Read.Log.clear();
    Asking.Log.clear();
    Read.SetSource(RdsAskedSource);
    Asking.SetSource(RdsAskedSource);
    const String Want = WithLastErrorLine(Read, PlacedOutcomeOf(Read));
    EXPECT_EQ(WithLastErrorLine(Asking, PlacedOutcomeOf(Asking)), Want) << "run " << Run;
    EXPECT_EQ(Asking.Log, Read.Log) << "run " << Run;
    EXPECT_EQ(Want.substr(0, 2), "= ") << Want;
  }
}

struct TRdsThreadRun {
  bool Read;
  String Out;
};

void* RdsThreadMain(void* Arg) {
  auto* R = static_cast<TRdsThreadRun*>(Arg);
  TRdsAsking P(R->Read);
  P.SetSource(RdsAskedSource);
  for (int Run = 0; Run < 2; ++Run) R->Out += WithLastErrorLine(P, PlacedOutcomeOf(P)) + " | ";
  R->Out += IntToStr(Integer(P.Log.size()));
  return nullptr;
}

// The same on a thread of 256 KB of stack, both ways.
TEST(ReviewDesignatorStatements, OnAQuarterMegabyteStack) {
  RdsRegister();
  String Outs[2];
  for (int Way = 0; Way < 2; ++Way) {
    TRdsThreadRun R{Way == 0, String()};
    pthread_attr_t A;
    pthread_attr_init(&A);
    pthread_attr_setstacksize(&A, 256 * 1024);
    pthread_t T;
    ASSERT_EQ(pthread_create(&T, &A, RdsThreadMain, &R), 0);
    pthread_join(T, nullptr);
    pthread_attr_destroy(&A);
    Outs[Way] = R.Out;
  }
  EXPECT_EQ(Outs[0].substr(0, 2), "= ") << Outs[0];
  EXPECT_EQ(Outs[1], Outs[0]);
}

const char* const RdsFormPas = R"(unit RdsForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRdsForm = class(TForm)
    Edit1: TEdit;
  private
    FList: TStringList;
    FLog: string;
    FN: Integer;
    function Step: Integer;
    procedure Changed(Sender: TObject);
  public
    function FieldStores: string;
    function FreedControl: string;
    function FreedControlEvent: string;
    function RoundOnField: string;
    function RoundOnFreedField: string;
    function AloneOnFields: string;
  end;
implementation
function TRdsForm.Step: Integer;
begin
  FN := FN + 1;
  FLog := FLog + IntToStr(FN);
  Result := FN - 1;
end;
procedure TRdsForm.Changed(Sender: TObject);
begin
  FLog := FLog + 'c';
end;
function TRdsForm.FieldStores: string;
var i: Integer;
begin
  FList := TStringList.Create;
  FList.Add('a');
  FList.Add('b');
  for i := 1 to 50 do FList.Strings[i mod 2] := 'é€' + IntToStr(i);
  FList.Strings[Step] := Edit1.Text[2];
  Result := FList.Text + Edit1.Text[Step];
  FList.Free;
end;
function TRdsForm.RoundOnField: string;
begin
  FList := TStringList.Create;
  FList.Add('a');
  FLog := 'r';
  FList.Strings(Step) := 'r';
  Result := 'not here';
end;
function TRdsForm.RoundOnFreedField: string;
begin
  FList := TStringList.Create;
  FList.Free;
  FLog := 'g';
  FList.Strings(Step) := 'gone';
  Result := 'not here';
end;
function TRdsForm.FreedControlEvent: string;
begin
  Edit1.Free;
  try
    Edit1.OnChange := Changed;
  except
    on E: Exception do FLog := FLog + 'event;';
  end;
  Result := 'on';
end;
function TRdsForm.FreedControl: string;
begin
  Edit1.OnChange := Changed;
  Edit1.Text := 'x';
  Edit1.Free;
  try
    Edit1.Text;
  except
    on E: Exception do FLog := FLog + 'read;';
  end;
  Result := 'on';
end;
function TRdsForm.AloneOnFields: string;
begin
  FList := TStringList.Create;
  FList.Add('q');
  FList[Step];
  FList.Strings[0];
  FN;
  FList.Strings[Step];
  Result := 'not here';
end;
end.
)";

template <class TCases>
void RdsFormMethodsAgree(const TCases& Cases) {
  static const TFormUnitFolder Made("rdsform", "RdsForm", RdsFormPas, EditFormDfm("RdsForm"));
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = FormMethodOutcome(Read, Made.Unit, "RdsForm", C.Method);
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(FormMethodOutcome(Compiled, Made.Unit, "RdsForm", C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2 && C.Compiled) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
      }
    }
  }
}

// A form's fields and controls: round-bracket stores on a field many times
// with Unicode text, a control's character read by an index that calls,
// events and reads on a control the method freed (the form freed after
// it), designators of fields alone as statements.
TEST(ReviewDesignatorStatements, FormFieldsAndFreedControls) {
  const struct {
    const char *Method, *Want;
    bool Compiled;
  } Cases[] = {
      {"FieldStores", "= 1\n\xC3\xA9\xE2\x82\xAC" "49\ne", true},
      {"RoundOnField", "error 104", true},
      {"RoundOnFreedField", "error", true},
      {"FreedControl", "= on | last -1 at -1  | log cread;", true},
      {"AloneOnFields", "EStringListError", true},
      // (Compiled: see DISABLED_EventOnAFreedControlCompiled.)
      {"FreedControlEvent", "= on | last -1 at -1  | log event;", false},
  };
  RdsFormMethodsAgree(Cases);
}

// Shows: Edit1.OnChange := Changed in a form's method once Edit1 is freed
// goes to the token reader ("given up: TMemberAssign"), where the statement
// on a freed owner is to be read whole by the compiled tree.
TEST(ReviewDesignatorStatements, DISABLED_EventOnAFreedControlCompiled) {
  const struct {
    const char *Method, *Want;
    bool Compiled;
  } Cases[] = {{"FreedControlEvent", "= on", true}};
  RdsFormMethodsAgree(Cases);
}

}  // namespace
}  // namespace kxtest
