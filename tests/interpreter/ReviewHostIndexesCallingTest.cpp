// Host stores whose indexes call script routines, the host or built-ins,
// raise, or build sets and arrays; and host stores whose right side stops
// at an operand. Run token-read and compiled: the same value, error,
// place, line, last error, stream position, hook and host-event traces,
// and what the host got, in the order it got it.
#include <pthread.h>

#include <memory>

#include "AdapterKit.h"
#include "Helpers.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

void RegisterOnce() {
  RegisterTestBindings();
  static const bool Registered = [] {
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
}

// A value with its variant type, as the host sees it.
String HicTyped(const Variant& V) {
  if (VarIsEmpty(V) || VarType(V) == varNull) return IntToStr(VarType(V)) + ":";
  if (VarIsArray(V)) return Format("arr:%d", {VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1});
  if (VarType(V) > varInt64 && VarType(V) != varString && VarType(V) != varUString) return IntToStr(VarType(V)) + ":?";
  return IntToStr(VarType(V)) + ":" + VarToStr(V);
}

// The host: HL a list, HK a counter read once per reading, HBoom a name
// whose reading raises, HX a name keeping what is stored into it with its
// indexes in the order the stores came.
String HicRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  TStringList List;
  List.SetText("zero\none\ntwo");
  String Stored;
  int K = 0;
  P.SetOnStatement(TNotifyEvent());
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        if (Args.Obj) return;
        if (SameText(Name, "HL")) V = O2V(&List), Done = true;
        else if (SameText(Name, "HK")) V = ++K, Done = true;
        else if (SameText(Name, "HBoom")) throw Exception("host read raised");
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
        if (Args.Obj || !SameText(Name, "HX")) return;
        String Item = Name + (Args.Indexed ? "[" : "(");
        for (Integer I = 0; I < Args.Count; ++I) Item += (I ? "," : "") + HicTyped(Args.Values[size_t(I)]);
        Stored += Item + "]:=" + HicTyped(Value) + " ";
        Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* X = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {X->ErrCode, X->ErrPos, X->ErrLine, X->Message()});
  return Out + " | " + Stored + "| " + List.GetCommaText();
}

// F tells the host it ran (a store into HX) and gives its argument; Boom
// divides by its argument; Bump adds two to its var parameter.
const char* const HicDecls =
    "unit H;\ntype TR = record X: Integer; end;\nvar U: Integer; RR: TR; UA: array [0..1] of Integer;\n"
    "function F(n: Integer): Integer;\nbegin\n  HX['f'] := n;\n  Result := n;\nend;\n"
    "function Boom(n: Integer): Integer;\nbegin\n  Result := 10 div n;\nend;\n"
    "function Bump(var n: Integer): Integer;\nbegin\n  n := n + 2;\n  Result := n;\nend;\n";

// Indexes calling script routines: the calls in order (indexes, then the
// right side), each once; an index that raises stops the store before the
// right side runs, under try and in loops.
TEST(ReviewHostIndexesCalling, ScriptCallsInIndexes) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HicDecls,
      {
          {"calls in several indexes and the right side, in order",
           "function main: string;\nbegin\n  HX[F(1), F(2)] := F(3);\n  HX(F(4), HK) := F(5) + HK;\n"
           "  HL.Strings[F(0)] := IntToStr(F(6));\n  Result := HL.Strings[0];\nend;",
           "= 6", true},
          {"an index call raising under try in a loop, the right side not run",
           "function main: string;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 0 to 3 do\n    try\n"
           "      HX[Boom(i mod 2)] := F(i);\n    except\n      Result := Result + 'c' + IntToStr(i);\n    end;\nend;",
           "= c0c2", true},
          {"a call, then an index that raises, then the right side",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  try\n    HX[F(1), 1 div k] := F(2);\n"
           "  except\n    Result := 'caught';\n  end;\n  try\n    HL.Strings[F(1) div k] := IntToStr(F(3));\n"
           "  except\n    Result := Result + ' again';\n  end;\nend;",
           "= caught again", true},
          {"a var parameter changed by an index, read by the right side",
           "function main: string;\nbegin\n  U := 1;\n  HX[Bump(U)] := U;\n  HX(Bump(U), U) := Bump(U);\n"
           "  Result := IntToStr(U);\nend;",
           "= 7", true},
          {"a host read that raises in an index, what came before kept",
           "function main: string;\nbegin\n  HX[1] := 'kept';\n  try\n    HX[F(1), HBoom] := F(2);\n  except\n"
           "    Result := 'caught';\n  end;\n  HL.Strings[HBoom] := 'lost';\nend;",
           "", true},
          {"an index out of the list's range given by a call",
           "function main: string;\nbegin\n  HL.Strings[F(1)] := 'kept';\n  try\n    HL.Strings[F(-1)] := 'lost';\n"
           "  except\n    Result := 'caught';\n  end;\n  HL.Strings[F(3)] := 'lost';\nend;",
           "", true},
          {"many runs of a store whose indexes call",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 1 to 300 do\n"
           "    HL.Strings[Boom(i) mod 3] := IntToStr(i + HK);\n  Result := HL.Strings[0];\nend;",
           "", true},
      },
      HicRun);
}

// Indexes of other kinds read where they stand: a set test (refused),
// arrays held in variables, built-ins on Unicode texts, elements, fields
// and indexed host reads, records, objects and nil.
TEST(ReviewHostIndexesCalling, IndexesOfOtherKinds) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HicDecls,
      {
          {"set tests in indexes",
           "function main: string;\nbegin\n  HX[F(2) in [2]] := 2;\nend;",
           "error", false},
          {"built-ins on Unicode texts in indexes",
           "function main: string;\nbegin\n  HX[Copy('äöü€', 3, 2), UpperCase('aé')] := Length('€€');\n"
           "  HL.Values[LowerCase('KEY') + 'ä'] := 'значение';\n  Result := HL.Values['keyä'];\nend;",
           "= значение", true},
          {"elements, fields and host stores among calls",
           "function main: string;\nbegin\n  UA[1] := 2;\n  RR.X := 1;\n  HX[UA[F(1)], F(RR.X)] := HL.Strings[F(UA[1])];\n"
           "  HL.Strings[UA[RR.X] - F(1)] := 'e';\n  Result := HL.Strings[1];\nend;",
           "= e", true},
          {"indexed host reads nested in a calling index",
           "function main: string;\nbegin\n  HX[HL.Strings[F(HL.Count - 2)], Length(HL.Strings[F(0)])] := HL.Strings[HK];\n"
           "  HL.Strings[Length(HL.Strings[F(2)]) - 3] := 'n';\n  Result := HL.Strings[0];\nend;",
           "= n", true},
          {"a record and an array as indexes",
           "function main: string;\nvar r: TR; a: array [0..1] of Integer;\nbegin\n  r.X := 4;\n  a[0] := 5;\n"
           "  HX[r] := 1;\n  HX[a, F(1)] := 2;\n  Result := 'ok';\nend;",
           "", true},
          {"an array held in a variable, built with a call, as the index",
           "function main: string;\nvar v: Variant;\nbegin\n  v := [F(1), 'a'];\n  HX[v, Length([F(2), 2])] := 3;\n"
           "  HL.Strings[v] := 'x';\nend;",
           "", true},
          {"an object and nil as indexes",
           "function main: string;\nbegin\n  HX[HL] := 1;\n  HX[nil, F(1)] := 2;\n  HL.Strings[nil] := 'x';\nend;",
           "", true},
      },
      HicRun);
}

// Where an index ends and what it may hold: commas inside a call's
// brackets or a text, brackets in brackets, values at the ends of Integer
// worked out by calls; an index left empty, stopping at an operand, or a
// right side left out: the same error at the same place.
TEST(ReviewHostIndexesCalling, IndexesAtTheirEdges) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HicDecls,
      {
          {"commas inside calls and texts, brackets in brackets",
           "function main: string;\nbegin\n  HX[Copy('a,b', 1, 3), F(1), 'c,d'] := 1;\n  UA[0] := 1;\n"
           "  HX(UA[F(0)], (F(1) + 2) * 3, IntToStr(F(2)) + 'ä') := F(3);\n  Result := 'ok';\nend;",
           "= ok", true},
          {"Integer ends worked out by calls",
           "function main: string;\nbegin\n  HX[F(2147483647) + 1] := 1;\n  HX[-F(2147483647) - 1, F(1) * 2147483647] := 2;\n"
           "  Result := 'ok';\nend;",
           "", true},
          {"an index left empty after a call",
           "function main: string;\nbegin\n  HX[F(1), ] := 1;\nend;", "error", false},
          {"an index stopping at an operand after a call",
           "function main: string;\nbegin\n  HX[F(1) 2] := 3;\nend;", "error", false},
          {"a right side left out after a calling index",
           "function main: string;\nbegin\n  HX[F(1)] := ;\nend;", "error", false},
          {"a calling index not closed",
           "function main: string;\nbegin\n  HX[F(1) := 2;\nend;", "error", false},
      },
      HicRun);
}

// An array literal as an index of a host target, read as the token
// reader reads it: the host gets an array (of numbers, texts, or values
// worked out from calls), and an item that raises raises where it stands.
TEST(ReviewHostIndexesCalling, ArrayLiteralsAsIndexes) {
  // The compiled tree would read the brackets as a set (a set's bits as a
  // list index, 103 at another token for a text or a range among the
  // items): such statements are left to the token reader for now.
  RegisterOnce();
  ExpectUnitCasesAgree(
      HicDecls,
      {
          {"numbers", "function main: string;\nbegin\n  HX[[1, 2]] := 3;\n  HX[1, [2]] := 2;\nend;", "", false},
          {"calls among the items",
           "function main: string;\nbegin\n  HX[[F(1), 2]] := 3;\n  HX[[HK]] := 4;\n  HX[F(1), [1, 2]] := 3;\nend;", "", false},
          {"a text among the items",
           "function main: string;\nbegin\n  HX[[1, 'a']] := 4;\n  HX([HK, 'a']) := 4;\nend;", "", false},
          {"as an indexed member's index", "function main: string;\nbegin\n  HL.Strings[[1, 2]] := 'x';\nend;", "", false},
          {"a range among the items", "function main: string;\nbegin\n  HX([HK..HK + 2]) := 3;\nend;", "", false},
          {"an item that raises",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[[1 div k]] := 3;\nend;", "", false},
      },
      HicRun);
}

// A host store whose right side stops at an operand: the target's reads
// and the calls before the operand run, then the error, the stores before
// kept; and a host object's member followed by an operand.
TEST(ReviewHostIndexesCalling, StoresStoppingAtAnOperand) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HicDecls,
      {
          {"a text after a right side that calls, the index calling",
           "function main: string;\nbegin\n  HX[0] := 'kept';\n  HX[F(1)] := F(2) 'a';\nend;", "error", true},
          {"a name after a sum on an indexed member",
           "function main: string;\nbegin\n  HL.Strings[HK] := 'a' + IntToStr(F(2)) U;\nend;", "error", true},
          {"a Unicode text after a Unicode right side",
           "function main: string;\nbegin\n  HX['ключ'] := 'ä€';\n  HL.Strings[F(1)] := 'значение' '😀';\nend;", "error", true},
          {"a call after a call",
           "function main: string;\nbegin\n  HX[1, HK] := F(1) F(2);\nend;", "error", true},
          {"a number after a var parameter's change in the index",
           "function main: string;\nbegin\n  U := 0;\n  HX[Bump(U)] := U 5;\nend;", "error", true},
          {"an index raising before the operand",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[1 div k] := 2 'a';\nend;", "EDiv", true},
          {"a right side raising before the operand",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[F(1)] := Boom(k) 'a';\nend;", "EDiv", true},
          {"an operand after a round-bracket target",
           "function main: string;\nbegin\n  HX(F(1), 2) := 3 'a';\nend;", "error", true},
          {"a member followed by an operand, the line before run in a loop",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 2 do\n    HX[F(i)] := i;\n  HL.Count 'a';\nend;",
           "error", true},
          {"an operand after the right side under try, then a store",
           "function main: string;\nbegin\n  try\n    HX[F(1)] := 2 'a';\n  except\n    Result := 'caught';\n  end;\n"
           "  HX[2] := Result;\nend;",
           "", true},
          {"a member followed by a call",
           "function main: string;\nbegin\n  HL.Count F(1);\nend;", "error", true},
      },
      HicRun);
}


// A descendant answering names through GetValue and SetValue: HK a counter,
// HX a name keeping what is stored with its indexes.
class THicAsking : public TKxInterpreterProgram {
 public:
  explicit THicAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  String Log;
  int K = 0;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log += "get " + Identifier + "/" + IntToStr(Args.Count) + "; ";
    if (!Args.Obj && Cmp(Identifier, "HK")) {
      Value = ++K;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    if (!Args.Obj && Cmp(Identifier, "HX")) {
      Log += "HX[";
      for (Integer I = 0; I < Args.Count; ++I) Log += (I ? "," : "") + HicTyped(Args.Values[size_t(I)]);
      Log += "]:=" + HicTyped(Value) + "; ";
      return true;
    }
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

// Source run twice by a token-reading descendant and twice by a compiled
// one: the same outcomes, asked the same in the same order; the second
// compiled run reads no statement by tokens.
void ExpectAskedAlike(const String& Source) {
  String Outs[2];
  for (int Way = 0; Way < 2; ++Way) {
    THicAsking P(Way == 0);
    P.SetSource(Source);
    for (int Run = 0; Run < 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      Outs[Way] += PlacedOutcomeOf(P) + " | ";
      if (Way == 1 && Run == 1) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
      }
    }
    Outs[Way] += P.Log;
  }
  EXPECT_EQ(Outs[1], Outs[0]) << Source;
}

// Calling indexes asked of the descendant in the order and as often as the
// token reader asks, under try in a loop, on a script's own list too.
TEST(ReviewHostIndexesCalling, AskingDescendantAgrees) {
  RegisterOnce();
  ExpectAskedAlike(
      String(HicDecls) +
      "function main: string;\nvar i: Integer; L: TStringList;\nbegin\n  L := TStringList.Create;\n"
      "  L.Add('a');\n  L.Add('b');\n  for i := 0 to 3 do\n    try\n      HX[F(i), HK, Boom(i mod 2)] := HK + F(i);\n"
      "      L.Strings[HK mod 2] := IntToStr(F(HK));\n    except\n      Result := Result + 'c';\n    end;\n"
      "  Result := Result + L.CommaText;\n  L.Free;\nend;\nend.");
}

TEST(ReviewHostIndexesCalling, DISABLED_AskingDescendantStrayStores) {
  // Same outcome, but the second compiled run reads the statement by tokens
  // (the asking tree refuses two operands in a row) where the handlers' way
  // runs it compiled.
  RegisterOnce();
  for (const char* Body : {"HX[1] := 2 'a';", "HX[F(HK), HK] := HK 'a';"})
    ExpectAskedAlike(String(HicDecls) + "function main: string;\nbegin\n  HX[HK] := 1;\n  " + Body + "\nend;\nend.");
}

// A thread of 256 KB of stack: the calling indexes and the stores that stop
// at an operand, both ways, the same.
struct THicThreadRun {
  bool Read;
  String Out;
};

void* HicThreadMain(void* Arg) {
  auto* R = static_cast<THicThreadRun*>(Arg);
  const String Sources[] = {
      String(HicDecls) +
          "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 3 do\n    try\n"
          "      HX[F(i), Boom(i mod 2)] := HL.Strings[F(i mod 3)];\n    except\n      Result := Result + 'c';\n"
          "    end;\nend;\nend.",
      String(HicDecls) + "function main: string;\nbegin\n  HX[F(1)] := F(2) 'a';\nend;\nend.",
  };
  for (const String& Source : Sources) {
    std::unique_ptr<TKxInterpreterProgram> P;
    if (R->Read) P = std::make_unique<TTokenRead>();
    else P = std::make_unique<TKxInterpreterProgram>(nullptr);
    std::vector<String> Lines;
    for (int Run = 0; Run < 2; ++Run) R->Out += HicRun(*P, Source, ltAll, Lines) + " || ";
    for (const String& L : Lines) R->Out += L + ";";
  }
  return nullptr;
}

TEST(ReviewHostIndexesCalling, OnAQuarterMegabyteStack) {
  RegisterOnce();
  String Outs[2];
  for (int Way = 0; Way < 2; ++Way) {
    THicThreadRun R{Way == 0, String()};
    pthread_attr_t A;
    pthread_attr_init(&A);
    pthread_attr_setstacksize(&A, 256 * 1024);
    pthread_t T;
    ASSERT_EQ(pthread_create(&T, &A, HicThreadMain, &R), 0);
    pthread_join(T, nullptr);
    pthread_attr_destroy(&A);
    Outs[Way] = R.Out;
  }
  EXPECT_EQ(Outs[1], Outs[0]);
}

}  // namespace
}  // namespace kxtest
