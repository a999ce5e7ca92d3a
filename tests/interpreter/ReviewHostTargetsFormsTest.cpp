// Stores into names only the host answers, given indexes of every kind;
// library routines called as statements; array arguments of many items;
// statements that stop in the middle; and a form's methods called by their
// bare names, freeing the form or the components a store goes to. Run
// token-read and compiled: the same value, error, place, line, last error,
// stream position, hook and host-event traces.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "AdapterKit.h"
#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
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

// A value with its variant type, as a host sees it.
String Typed(const Variant& V) {
  if (VarType(V) == varNull || VarIsEmpty(V)) return IntToStr(VarType(V)) + ":";
  if (!VarIsArray(V) && VarType(V) > varInt64 && VarType(V) != varString && VarType(V) != varUString)
    return IntToStr(VarType(V)) + ":?";
  if (VarIsArray(V)) return Format("arr:%d", {VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1});
  return IntToStr(VarType(V)) + ":" + VarToStr(V);
}

// The host: HL a list, HX a name that keeps what is stored into it with
// its indexes and their types (refusing 'refused', raising on 'raise',
// leaving 'unheard' unanswered); HCount gives how many arguments it got and
// the types of them; HK a counter read once per reading.
String HostRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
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
        else if (SameText(Name, "LowerCase") && Args.Count == 1) V = "host:" + VarToStr(Args.Values[0]), Done = true;
        else if (SameText(Name, "HV")) {
          // What the host sees as the last value.
          Stored += "last=" + Typed(P.Value()) + " ";
          V = 0, Done = true;
        }
        else if (SameText(Name, "HCount")) {
          String S = IntToStr(Args.Count);
          for (Integer I = 0; I < Args.Count; ++I) S += " " + Typed(Args.Values[size_t(I)]);
          V = S, Done = true;
        }
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
        if (Args.Obj || !SameText(Name, "HX")) return;
        const String S = VarIsArray(Value) ? String() : VarToStr(Value);
        if (S == "refused") throw Exception("the host refuses");
        if (S == "raise") throw EKxInterpreterError(0, 0, "host store raised");
        if (S == "unheard") return;
        String Item = Name + (Args.Indexed ? "[" : "(");
        for (Integer I = 0; I < Args.Count; ++I)
          Item += (I ? "," : "") + Args.Names[size_t(I)] + "=" + Typed(Args.Values[size_t(I)]);
        Stored += Item + "]:=" + Typed(Value) + " ";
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

const char* const HostDecls =
    "unit H;\nconst C = 2; CS = 'ks';\nvar U: Integer; G: Variant;\n";

// Host names, host calls and stores read inside a host store's indexes,
// and statements stopping at an operand after a host read, a host store,
// an element or a member.
const char* const HostNamesInIndexes =
    "function main: string;\nbegin\n  HX[HK, HK] := HK;\n  HL.Strings[HK - 4] := IntToStr(HK);\n  Result := HL.Strings[0];\nend;";
const char* const HostStoreInIndex =
    "function main: string;\nbegin\n  HX[HL.Strings[1]] := HL.Strings[2];\n  HX[HL.Count] := HL.Strings[HL.Count - 1];\n"
    "  Result := 'ok';\nend;";
const char* const RaiseAfterHostIndex =
    "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[HK] := 1 div k;\nend;";
const char* const StrayAfterHostRead =
    "function main: string;\nvar x: Integer;\nbegin\n  x := HK 'a';\nend;";
const char* const HostCallInIndex =
    "function main: string;\nbegin\n  HX[HCount(1, 'a')] := HCount();\n  Result := 'ok';\nend;";
const char* const StrayAfterHostStore = "function main: string;\nbegin\n  HX[1] := 2 'a';\nend;";
const char* const StrayAfterElement = "function main: string;\nvar a: array [0..1] of Integer;\nbegin\n  a[0] 'x';\nend;";
const char* const StrayAfterMember = "function main: string;\nbegin\n  HL.Count 3;\nend;";

// Indexes of every type on a plain host name and on a host object's
// indexed member: the host gets them with their types; an index the member
// cannot take raises where it stands, what came before kept.
TEST(ReviewHostTargets, IndexesOfEveryType) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HostDecls,
      {
          {"texts, reals, Int64 ends, booleans, chars",
           "function main: string;\nvar d: Double; i64: Int64;\nbegin\n  d := 2.5;\n  i64 := 9223372036854775807;\n"
           "  HX['key', d] := 1;\n  HX[i64, -i64 - 1] := 'ends';\n  HX(True, 'c', #65) := d;\n  Result := 'ok';\nend;",
           "= ok", true},
          {"nil, Null, unassigned and variants",
           "function main: string;\nvar v, w: Variant;\nbegin\n  v := 3;\n  HX[nil] := 1;\n  HX[Null, w] := 2;\n"
           "  HX(v, G) := v;\n  v := 'text';\n  HX[v] := Null;\n  Result := 'ok';\nend;",
           "= ok", true},
          {"a constant's name among round brackets and square ones",
           "function main: string;\nbegin\n  HX(C, CS) := 1;\n  HX[C, CS] := 2;\n  HX(CS) := C;\n  Result := 'ok';\nend;",
           "= ok", true},
          {"Unicode texts as index and value",
           "function main: string;\nbegin\n  HX['клю\xC3\xA4'] := '\xE2\x82\xAC\xF0\x9F\x98\x80';\n"
           "  HL.Values['ключ'] := 'значение';\n  Result := HL.Values['ключ'];\nend;",
           "= значение", true},
          {"a host name read as an index, once per reading",
           HostNamesInIndexes, "= 5", true},
          {"an indexed host store inside the index of another",
           HostStoreInIndex, "= ok", true},
          {"a host call with arguments as the index",
           HostCallInIndex, "", true},
          {"a set held in a variable as an index, beside a host name",
           "function main: string;\nvar s: Variant;\nbegin\n  s := [1, 3];\n  HX[s] := 1;\n  HX[s, HK] := 2;\n"
           "  s := s + [5];\n  HX(s) := 3;\n  Result := 'ok';\nend;",
           "= ok", true},
          {"an array as an index and as the value",
           "function main: string;\nbegin\n  HX[[1, 2]] := [3, 4];\n  Result := 'ok';\nend;",
           "", false},  // the brackets of an index are an array: left to the token reader
      },
      HostRun);
}

// What the host gets, compiled: each index with its type and the name
// standing alone in it, and the last value after a library routine's call
// statement.
TEST(ReviewHostTargets, WhatTheHostGets) {
  RegisterOnce();
  struct TCase {
    const char *Body, *Got;
  };
  const TCase Cases[] = {
      {"var d: Double; i64: Int64;\nbegin\n  d := 2.5;\n  i64 := 9223372036854775807;\n  HX['key', d] := 1;\n"
       "  HX[i64, -i64 - 1] := 'ends';\n  HX(True, 'c', #65) := d;\nend;",
       "| HX[=256:key,d=5:2.5]:=3:1 HX[i64=20:9223372036854775807,=20:-9223372036854775808]:=256:ends "
       "HX(=11:True,=256:c,=256:A]:=5:2.5 |"},
      {"var v, w: Variant;\nbegin\n  v := 3;\n  HX[Null, w] := 2;\n  HX(v, G) := v;\n  v := 'text';\n  HX[v] := Null;\nend;",
       "| HX[Null=1:,w=0:]:=3:2 HX(v=3:3,G=0:]:=3:3 HX[v=256:text]:=1: |"},
      {"begin\n  HX['клю\xC3\xA4'] := '\xE2\x82\xAC\xF0\x9F\x98\x80';\nend;", "| HX[=256:клюä]:=256:€😀 |"},
      {"begin\n  HX[HK, HK] := HK;\nend;", "| HX[HK=3:1,HK=3:2]:=3:3 |"},
      {"var s: string;\nbegin\n  s := 'abcd';\n  Copy(s, 2, 2);\n  Result := HV;\n  Pos('c', s);\n  Result := HV;\n"
       "  UpperCase(s);\n  Result := HV;\n  Length(s);\n  Result := HV;\nend;",
       "| last=256:bc last=3:3 last=256:ABCD last=3:4 |"},
      {"var s: string;\nbegin\n  s := 'abcdef';\n  Delete(s, 2, 2);\n  Result := HV;\n  Insert('XY', s, 1);\n  Result := HV;\nend;",
       "| last=256:adef last=256:XYadef |"},
  };
  for (const TCase& C : Cases) {
    TKxInterpreterProgram P(nullptr);
    std::vector<String> Lines;
    const String Source = String(HostDecls) + "function main: Variant;\n" + C.Body + "\nend.";
    for (int Run = 1; Run <= 2; ++Run) {
      const String Out = HostRun(P, Source, ltNothing, Lines);
      EXPECT_NE(Out.find(C.Got), String::npos) << C.Body << "\n" << Out;
    }
  }
}

// Wrong indexes of a host object's member: too many, none, of a wrong type,
// out of range, Int64 ends, a real; each the same error at the same place.
TEST(ReviewHostTargets, WrongIndexesOfAMember) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HostDecls,
      {
          {"two indexes", "function main: string;\nbegin\n  HL.Strings[0] := 'kept';\n  HL.Strings[1, 2] := 'x';\nend;", "error", true},
          {"no index", "function main: string;\nbegin\n  HL.Strings[0] := 'kept';\n  HL.Strings := 'x';\nend;", "", true},
          {"a text index", "function main: string;\nbegin\n  HL.Strings['a'] := 'x';\nend;", "", true},
          {"a text index holding a number", "function main: string;\nbegin\n  HL.Strings['1'] := 'x';\n  Result := HL.Strings[1];\nend;", "", true},
          {"a real index", "function main: string;\nbegin\n  HL.Strings[1.5] := 'x';\n  Result := HL.Strings[1];\nend;", "", true},
          {"Int64 ends", "function main: string;\nvar i: Int64;\nbegin\n  i := 9223372036854775807;\n  HL.Strings[i] := 'x';\nend;", "", true},
          {"below zero", "function main: string;\nvar i: Int64;\nbegin\n  i := -1;\n  HL.Strings[i] := 'x';\nend;", "", true},
          {"nil", "function main: string;\nbegin\n  HL.Strings[nil] := 'x';\nend;", "", true},
          {"an unassigned variant", "function main: string;\nvar v: Variant;\nbegin\n  HL.Strings[v] := 'x';\n  Result := HL.Strings[0];\nend;", "", true},
          {"a plain member given indexes", "function main: string;\nbegin\n  HL.Text(1) := 'x';\n  HL.Sorted[1] := True;\n  Result := HL.Text;\nend;", "", true},
          {"an unknown indexed member", "function main: string;\nbegin\n  HL.Nothing[0] := 'x';\nend;", "", true},
          {"a read-only indexed member", "function main: string;\nbegin\n  HL.Count[0] := 1;\nend;", "", true},
      },
      HostRun);
}

// The host refusing a store: an exception of its own, an interpreter error,
// no answer; in a loop and under try, what came before kept.
TEST(ReviewHostTargets, HostRefusesTheStore) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HostDecls,
      {
          {"refused under try, then raised by the host",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do\n  try\n    HX[i] := 'ok';\n    HX[i] := 'refused';\n"
           "  except\n    Result := Result + 'r';\n  end;\n  HX(3) := 'raise';\nend;",
           "", true},
          {"no answer to a round-bracket store",
           "function main: string;\nbegin\n  HX(1) := 'ok';\n  HX(2) := 'unheard';\n  Result := 'no';\nend;", "", true},
          {"a right side that raises after the index was read",
           RaiseAfterHostIndex, "", true},
      },
      HostRun);
}

// Array arguments of 0, 1, 16, 17 and 100 items: to a library routine, a
// host routine, a script routine; items that call, that raise, in Unicode.
String Items(int N, const String& Item) {
  String S;
  for (int I = 0; I < N; ++I) S += (I ? ", " : "") + StringReplace(Item, "#", IntToStr(I), {rfReplaceAll});
  return S;
}

TEST(ReviewHostTargets, ArrayArgumentsOfManyItems) {
  RegisterOnce();
  struct TCase {
    int N;
    const char* Item;
  };
  const TCase Cases[] = {{0, "#"}, {1, "#"}, {16, "#"}, {17, "#"}, {100, "#"},
                         {17, "Abs(-#)"}, {40, "'x' + IntToStr(# * 2)"}, {17, "'ä€#'"}, {100, "s + '#'"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(String(C.Item) + " x " + IntToStr(C.N));
    String Fmt;
    for (int I = 0; I < C.N; ++I) Fmt += std::strchr(C.Item, '\'') ? "%s." : "%d.";
    const String Args = Items(C.N, C.Item);
    const String Source =
        String(HostDecls) +
        "function main: string;\nvar s: string;\nbegin\n  s := 'ü';\n  Result := Format('" + Fmt + "', [" + Args +
        "]) + ' ' + HCount([" + Args + "]);\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>("array", Source, {ltNothing, ltAll}, "= ", false, HostRun);
    EXPECT_EQ(SecondRunTokenReads(Source, HostRun), 0u) << KxTokenReadKinds();
  }
  // An item that raises: the 17th, the 100th, under try, in a statement
  // of its own.
  const int At[] = {0, 15, 16, 17, 99};
  for (int Bad : At) {
    SCOPED_TRACE(Bad);
    String Args;
    for (int I = 0; I < 100; ++I) Args += String(I ? ", " : "") + (I == Bad ? "1 div k" : IntToStr(I));
    const String Source = String(HostDecls) +
                          "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  try\n    Result := Format('%d', [" +
                          Args + "]);\n  except\n    Result := 'caught';\n  end;\n  HCount([" + Args + "]);\nend;\nend.";
    ExpectBothWaysAgree<TTokenRead, TListenTo>("raising item", Source, {ltNothing, ltAll}, "E", false, HostRun);
    EXPECT_EQ(SecondRunTokenReads(Source, HostRun), 0u) << KxTokenReadKinds();
  }
}

// Library routines called as statements, their value left as the last
// value: functions, procedures, routines with var parameters, routines
// that raise.
TEST(ReviewHostTargets, LibraryRoutinesAsStatements) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HostDecls,
      {
          {"Length", "function main: Variant;\nvar s: string;\nbegin\n  s := 'abcd';\n  Length(s);\n  Result := HV;\nend;", "", true},
          {"Copy, Pos, UpperCase in turn",
           "function main: Variant;\nvar s: string;\nbegin\n  s := 'abcd';\n  Copy(s, 2, 2);\n  Result := HV;\n  Pos('c', s);\n  Result := HV;\n  UpperCase(s);\n  Result := HV;\nend;",
           "", true},
          {"a value left, then a store", "function main: Variant;\nvar s: string;\nbegin\n  s := 'ab';\n  Length(s);\n  s := 'xyz';\nend;", "", true},
          {"IntToStr, Trim, Abs, Ord, Chr",
           "function main: string;\nbegin\n  IntToStr(-5);\n  HX[0] := HV;\n  Trim('  t ');\n  HX[1] := HV;\n  Abs(-3);\n  HX[2] := HV;\n  Ord('A');\n  HX[3] := HV;\n  Chr(66);\n  Result := Result + '.';\nend;",
           "", true},
          {"Delete, Insert, SetLength of a text",
           "function main: Variant;\nvar s: string;\nbegin\n  s := 'abcdef';\n  Delete(s, 2, 2);\n  HX[0] := HV;\n  Insert('XY', s, 1);\n  HX[1] := HV;\n  SetLength(s, 4);\n  HX[2] := HV;\n  Result := s;\nend;",
           "= XYad", true},
          {"a routine that raises as a statement",
           "function main: Variant;\nvar s: string;\nbegin\n  s := 'x';\n  try\n    StrToInt(s);\n  except\n    Result := 'c';\n  end;\n  StrToInt(s + 'y');\nend;",
           "", true},
          {"an argument that raises", "function main: Variant;\nvar k: Integer;\nbegin\n  k := 0;\n  Length(IntToStr(1 div k));\nend;", "", true},
          {"Format and FloatToStr as statements",
           "function main: Variant;\nbegin\n  Format('%d-%s', [3, 'x']);\n  Result := HV;\n  FloatToStr(1.5);\n  Result := HV;\nend;", "", true},
          {"High, Low, Length of an array",
           "function main: Variant;\nvar a: array [2..5] of Integer;\nbegin\n  High(a);\n  Result := HV;\n  Low(a);\n  Result := HV;\n  Length(a);\n  Result := HV;\nend;", "", true},
          {"Length in a loop body and under if",
           "function main: Variant;\nvar i: Integer; s: string;\nbegin\n  s := '';\n  for i := 1 to 3 do begin\n    s := s + 'x';\n    Length(s);\n    HX[i] := HV;\n  end;\n"
           "  if s <> '' then UpperCase(s) else Length(s);\n  Result := HV;\nend;",
           "", true},
      },
      HostRun);
}

// A routine of the library's name that the unit declares, or that the host
// answers, called as a statement, its value the last value. The library's routine is found first, as in an
// expression.
TEST(ReviewHostTargets, RoutinesNamedLikeTheLibrary) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      "unit H;\nvar U: Integer;\nfunction Trim(const S: string): string;\nbegin\n  U := U + 1;\n  Result := '<' + S + '>';\nend;\n",
      {
          {"the unit's Trim", "function main: Variant;\nbegin\n  U := 0;\n  Trim('x');\n  HX[U] := HV;\n  Trim('y');\n  Result := U;\nend;", "= 0", true},
          {"the host's LowerCase", "function main: Variant;\nbegin\n  LowerCase('AB');\n  Result := HV;\nend;", "", true},
          {"the unit's Trim in an expression", "function main: Variant;\nbegin\n  U := 0;\n  Result := Trim('x') + IntToStr(U);\nend;", "= x0", true},
          {"a local named like a routine",
           "function main: Variant;\nvar Length: Integer;\nbegin\n  Length := 4;\n  Length(5);\n  Result := Length;\nend;", "", true},
      },
      HostRun);
}

// Statements that stop where no statement can go on: the same error, at
// the same place and line, what came before having run.
TEST(ReviewHostTargets, StatementsStoppingMidway) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      HostDecls,
      {
          {"a variable given arguments", "function main: string;\nvar x: Integer;\nbegin\n  x := 1;\n  HX[0] := 'ran';\n  x(5);\nend;", "error", true},
          {"a unit variable given arguments", "function main: string;\nbegin\n  HX[0] := 'ran';\n  U(5);\nend;", "error", true},
          {"an operand after an operand", "function main: string;\nvar x: Integer;\nbegin\n  x := 1 2;\nend;", "error", true},
          {"a name after a right side", "function main: string;\nvar x, y: Integer;\nbegin\n  HX[0] := 'ran';\n  x := 1\n  y := 2;\nend;", "error", true},
          {"a call after a right side", "function main: string;\nvar x: Integer;\nbegin\n  x := 1 IntToStr(2);\nend;", "error", true},
          {"a right side calling the host, then an operand",
           StrayAfterHostRead, "error", true},
          {"a text after a host store", StrayAfterHostStore, "error", true},
          {"a name after a name", "function main: string;\nvar x, y: Integer;\nbegin\n  x y;\nend;", "error", true},
          {"a text after an element", StrayAfterElement, "error", true},
          {"a number after a member", StrayAfterMember, "error", true},
          {"a function result given arguments", "function main: string;\nbegin\n  Result(1);\nend;", "error", true},
      },
      HostRun);
}

// ---------------------------------------------------------------------------
// A form's methods

const char* const FormUnit = R"(unit RvForm;

interface

uses
  SysUtils, Classes, Forms, StdCtrls;

type
  TRvForm = class(TForm)
    Memo1: TMemo;
    List1: TListBox;
  private
    FCount: Integer;
    FLog: string;
  public
    procedure Tick;
    procedure Tock;
    procedure Deep;
    function Recur: string;
    function DeepRecur: string;
    function FreeThenGoOn: string;
    function FreeThenReadField: string;
    function BareCalls: string;
    function BareFunction: string;
    function BareWithArgumentMissing: string;
    function BareProperty: string;
    function BareComponent: string;
    function Stores: string;
    function DropMemo: Integer;
    function DropMemoText: string;
    function DropList: Integer;
    function DropListFlag: Boolean;
    function MemoGoneInIndex: string;
    function MemoGoneInRight: string;
    function ListGoneInIndex: string;
    function ListGoneInRight: string;
    function Twice(N: Integer): Integer;
    procedure Boom;
    procedure FreeMe;
    function ShadowedByLocal: string;
    function FieldAsStatement: string;
    function RaisingByBareName: string;
    function FreedInCallee: string;
    function ReleaseThenGoOn: string;
    function PropertyGivenIndex: string;
    function IndexOutOfRange: string;
    function LongChainIndexed: string;
    function NilInChain: string;
    function ObjectsStored: string;
    function MixedSelf: string;
    function DefaultIndexRead: string;
    function DefaultIndexStore: string;
    function StrayInMethod: string;
    function FieldGivenArguments: string;
    function BareNameThenOperand: string;
    procedure Endless;
    function EndlessRecur: string;
  end;

var
  RvForm: TRvForm;

implementation

function Flag(X: Boolean): string;
begin
  if X then
    Result := 'T'
  else
    Result := 'F';
end;

procedure TRvForm.Tick;
begin
  FCount := FCount + 1;
  FLog := FLog + 't';
  if FCount < 5 then
    Tock;
end;

procedure TRvForm.Tock;
begin
  FLog := FLog + 'o';
  Tick;
end;

procedure TRvForm.Deep;
begin
  FCount := FCount + 1;
  if FCount < 60 then
    Deep;
end;

function TRvForm.Recur: string;
begin
  FCount := 0;
  FLog := '';
  Tick;
  Result := FLog + IntToStr(FCount);
end;

function TRvForm.DeepRecur: string;
begin
  FCount := 0;
  Deep;
  Result := IntToStr(FCount);
end;

function TRvForm.FreeThenGoOn: string;
begin
  FCount := 1;
  Free;
  FCount := FCount + 1;
  Memo1.Lines.Add('after');
  Tick;
  Result := IntToStr(FCount) + Memo1.Name + Memo1.Lines.Strings[0];
end;

function TRvForm.FreeThenReadField: string;
begin
  FLog := 'x';
  Free;
  Result := FLog + Name;
end;

function TRvForm.Twice(N: Integer): Integer;
begin
  Result := N * 2;
  FCount := FCount + 1;
end;

function TRvForm.BareCalls: string;
begin
  FCount := 0;
  FLog := '';
  Tick;
  Tock;
  Hide;
  Result := FLog + IntToStr(FCount) + Flag(Visible);
end;

function TRvForm.BareFunction: string;
begin
  FCount := 0;
  Recur;
  Twice(3);
  Result := FLog + IntToStr(FCount);
end;

function TRvForm.BareWithArgumentMissing: string;
begin
  FCount := 7;
  Twice;
  Result := 'never';
end;

function TRvForm.BareProperty: string;
begin
  FCount := 7;
  Caption;
  Result := 'never';
end;

function TRvForm.BareComponent: string;
begin
  FCount := 7;
  Memo1;
  Result := 'never';
end;

function TRvForm.Stores: string;
var
  I: Integer;
begin
  Memo1.Lines.Text := 'a' + #13 + #10 + 'b' + #13 + #10 + 'c';
  for I := 0 to 2 do
    Memo1.Lines.Strings[I] := Memo1.Lines.Strings[I] + IntToStr(I);
  Memo1.Lines.Strings[1] := 'B';
  List1.MultiSelect := True;
  List1.Items.Add('p');
  List1.Items.Add('q');
  List1.Items.Add('r');
  List1.Selected(2) := True;
  Self.List1.Selected(0) := True;
  List1.Items.Strings[1] := 'Q';
  Result := Memo1.Lines.CommaText + ' ' + List1.Items.CommaText + ' ' +
    Flag(List1.Selected(0)) + Flag(List1.Selected(1)) + Flag(List1.Selected(2));
end;

function TRvForm.DropMemo: Integer;
begin
  Memo1.Free;
  Result := 0;
end;

function TRvForm.DropMemoText: string;
begin
  Memo1.Free;
  Result := 'x';
end;

function TRvForm.DropList: Integer;
begin
  List1.Free;
  Result := 0;
end;

function TRvForm.DropListFlag: Boolean;
begin
  List1.Free;
  Result := True;
end;

function TRvForm.MemoGoneInIndex: string;
begin
  Memo1.Lines.Add('m');
  Memo1.Lines.Strings[DropMemo] := 'x';
  Result := 'never';
end;

function TRvForm.MemoGoneInRight: string;
begin
  Memo1.Lines.Add('m');
  Memo1.Lines.Strings[0] := DropMemoText;
  Result := 'never';
end;

function TRvForm.ListGoneInIndex: string;
begin
  List1.Items.Add('p');
  List1.Selected(DropList) := True;
  Result := 'never';
end;

function TRvForm.ListGoneInRight: string;
begin
  List1.Items.Add('p');
  List1.Selected(0) := DropListFlag;
  Result := 'never';
end;

function Outside: string;
begin
  Free;
  Result := 'outside';
end;

procedure TRvForm.Boom;
begin
  FLog := FLog + 'b';
  FCount := 10 div (FCount - FCount);
end;

procedure TRvForm.FreeMe;
begin
  FLog := FLog + 'f';
  Free;
end;

function TRvForm.ShadowedByLocal: string;
var
  Tick: Integer;
begin
  Tick := 3;
  FCount := 0;
  Tick;
  Result := IntToStr(Tick) + IntToStr(FCount);
end;

function TRvForm.FieldAsStatement: string;
begin
  FCount := 4;
  FCount;
  Result := 'never';
end;

function TRvForm.RaisingByBareName: string;
begin
  FLog := '';
  FCount := 1;
  try
    Boom;
  except
    FLog := FLog + 'c';
  end;
  Boom;
  Result := 'never';
end;

function TRvForm.FreedInCallee: string;
begin
  FLog := '';
  FCount := 0;
  FreeMe;
  Tick;
  Memo1.Lines.Strings[0] := FLog;
  Result := FLog + Memo1.Lines.Strings[0] + Outside;
end;

function TRvForm.ReleaseThenGoOn: string;
begin
  FLog := '';
  Release;
  Tick;
  Result := FLog + Name;
end;

function TRvForm.PropertyGivenIndex: string;
begin
  FCount := 1;
  Caption(1) := 'x';
  Result := Caption;
end;

function TRvForm.IndexOutOfRange: string;
var
  I: Integer;
begin
  Memo1.Lines.Add('one');
  I := 5;
  FCount := 2;
  Memo1.Lines.Strings[I] := 'x';
  Result := 'never';
end;

function TRvForm.LongChainIndexed: string;
begin
  Self.Memo1.Lines.Add('a');
  Self.Memo1.Lines.Strings[0] := 'b';
  Self.List1.Items.Add('c');
  Self.List1.Items.Strings[0] := Self.Memo1.Lines.Strings[0] + 'd';
  Result := Memo1.Lines.Text + List1.Items.Strings[0];
end;

function TRvForm.NilInChain: string;
begin
  FCount := 3;
  Memo1.PopupMenu.Items[0] := nil;
  Result := 'never';
end;

function TRvForm.ObjectsStored: string;
begin
  List1.Items.Add('a');
  List1.Items.Objects[0] := Memo1;
  Result := TMemo(List1.Items.Objects[0]).Name;
end;

function TRvForm.DefaultIndexRead: string;
begin
  Memo1.Lines.Add('a');
  Result := Memo1.Lines[0];
end;

function TRvForm.DefaultIndexStore: string;
begin
  Memo1.Lines.Add('a');
  Memo1.Lines[0] := 'b';
  Self.Memo1.Lines[0] := Memo1.Lines.Strings[0] + 'c';
  Result := Memo1.Lines.Strings[0];
end;

function TRvForm.StrayInMethod: string;
begin
  FCount := 1;
  FLog := 'a' 'b';
  Result := 'never';
end;

function TRvForm.FieldGivenArguments: string;
begin
  FCount := 2;
  FCount(5);
  Result := 'never';
end;

function TRvForm.BareNameThenOperand: string;
begin
  FCount := 0;
  Tick 5;
  Result := 'never';
end;

procedure TRvForm.Endless;
begin
  FCount := FCount + 1;
  Endless;
end;

function TRvForm.EndlessRecur: string;
begin
  FCount := 0;
  Endless;
  Result := 'never';
end;

function TRvForm.MixedSelf: string;
begin
  FCount := 0;
  FLog := '';
  Self.Tick;
  Tock;
  Result := FLog + IntToStr(FCount);
end;

end.
)";

const char* const FormFile = R"(object RvForm: TRvForm
  Left = 10
  Top = 10
  Width = 200
  Height = 100
  Caption = 'Rv'
  object Memo1: TMemo
    Left = 8
    Top = 8
    Width = 100
    Height = 40
  end
  object List1: TListBox
    Left = 8
    Top = 50
    Width = 100
    Height = 40
  end
end
)";

// The unit and its form file, written once into a folder of their own.
const String& FormUnitFile() {
  static const String Path = [] {
    const auto Dir = std::filesystem::temp_directory_path() / "kx-review-host-targets-forms";
    std::filesystem::create_directories(Dir);
    std::ofstream(Dir / "RvForm.pas", std::ios::binary) << FormUnit;
    std::ofstream(Dir / "RvForm.dfm", std::ios::binary) << FormFile;
    return String((Dir / "RvForm.pas").string());
  }();
  return Path;
}

TKxInterpreterAdapter* FormAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterClasses({TMemo::StaticClass(), TListBox::StaticClass()});
    return R;
  }();
  return A;
}

class TReadFm : public TKxInterpreterFm {
 public:
  TReadFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = FormAdapter(); }
};

class TCompiledFm : public TKxInterpreterFm {
 public:
  TCompiledFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = FormAdapter(); }

 protected:
  bool NamesAhead() override { return true; }
};

// Runs Method on a fresh form, token-read, then twice compiled: the same
// outcome (with the form's fields and components, while it lives, and the
// statement trace), and nothing read from the tokens in the compiled runs.
String FormOutcome(TKxInterpreterFm& P, const String& Method) {
  const Integer Before = Application->ComponentCount();
  TKxInterpreterForm* F = P.MakeForm(FormUnitFile());
  std::vector<String> Lines;
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back(IntToStr(E.PosBeg())); }));
  String R;
  try {
    R = "= " + VarToStr(P.CallFunctionEx(F, "RvForm", Method, nullptr, {}));
  } catch (EKxInterpreterError& X) {
    R = Format("error %d at %d line %d: %s", {X.ErrCode, X.ErrPos, X.ErrLine, X.Message()});
  } catch (Exception& X) {
    R = String(X.ClassName()) + ": " + X.Message();
  }
  P.SetOnStatement(TNotifyEvent());
  if (Application->ComponentCount() > Before) {
    TKxInterpreterVar* C = F->ScriptFields()->FindVar(String(), "FCount");
    TKxInterpreterVar* L = F->ScriptFields()->FindVar(String(), "FLog");
    R += " | " + (C ? VarToStr(C->Value) : String("-")) + " " + (L ? VarToStr(L->Value) : String("-")) + " |";
    for (Integer I = 0; I < F->ComponentCount(); ++I) R += " " + F->Components(I)->GetName();
  }
  Application->ProcessMessages();
  if (Application->ComponentCount() > Before) delete F;
  R += " | stmts";
  for (const String& L : Lines) R += " " + L;
  return R;
}

void ExpectFormMethodAgrees(const char* Method, const char* Want, bool NoTokens = true) {
  SCOPED_TRACE(Method);
  TReadFm Read;
  const String Expected = FormOutcome(Read, Method);
  EXPECT_EQ(Expected.substr(0, std::strlen(Want)), Want) << Expected;
  TCompiledFm Compiled;
  for (int Run = 1; Run <= 2; ++Run) {
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(FormOutcome(Compiled, Method), Expected) << "run " << Run;
    if (NoTokens) {
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << "run " << Run << "\n" << KxTokenReadKinds();
    }
  }
}

// Methods called by their bare names, also calling each other in turn and
// themselves 200 deep; a bare name that is no call.
TEST(ReviewFormMethods, BareNamesCall) {
  struct TCase {
    const char *Method, *Want;
  };
  const TCase Cases[] = {
      {"Recur", "= totototot5"},
      {"DeepRecur", "= 60"},
      {"BareCalls", ""},
      {"BareFunction", ""},
      {"BareWithArgumentMissing", "error"},
      {"BareProperty", ""},
      {"BareComponent", ""},

      {"RaisingByBareName", ""},
      {"MixedSelf", ""},
      {"StrayInMethod", "error"},
      {"BareNameThenOperand", "error"},
      {"EndlessRecur", "error 2 "},
  };
  for (const TCase& C : Cases) ExpectFormMethodAgrees(C.Method, C.Want);
}

// A bare name that a local or a field holds (Tick; under a local Tick,
// FCount;), a component's default indexed member read (Memo1.Lines[0]) and
// a round-bracket store whose right side frees the component
// (List1.Selected(0) := DropListFlag): compiled, agreeing with the token
// reader.
TEST(ReviewFormMethods, DesignatorsReadWhole) {
  for (const char* M : {"ShadowedByLocal", "FieldAsStatement", "DefaultIndexRead", "ListGoneInRight"})
    ExpectFormMethodAgrees(M, "");
}

// Arguments nothing takes pass in silence in a form's method, by both
// engines: a property of the form given an index (Caption(1) := 'x' sets the
// caption) and a script field given arguments (FCount(5);), where a member
// of an adapter's object or a unit's variable raises error 181.
TEST(ReviewFormMethods, DISABLED_ArgumentsNothingTakesRaise) {
  ExpectFormMethodAgrees("PropertyGivenIndex", "error 181");
  ExpectFormMethodAgrees("FieldGivenArguments", "error 181");
}

// Free as a bare name in a method: the method goes on on its form, which
// goes once the messages are handled.
TEST(ReviewFormMethods, FreeByBareName) {
  ExpectFormMethodAgrees("FreeThenGoOn", "");
  ExpectFormMethodAgrees("FreeThenReadField", "");
  ExpectFormMethodAgrees("FreedInCallee", "");
  ExpectFormMethodAgrees("ReleaseThenGoOn", "");
}

// Indexed stores on components' members: chains ending in an indexed
// member, round brackets, a default indexed member; the component freed by
// the index or by the right side before the store.
TEST(ReviewFormMethods, IndexedStoresOnComponents) {
  ExpectFormMethodAgrees("Stores", "= a0,B,c2 p,Q,r TFT");
  for (const char* M : {"MemoGoneInIndex", "MemoGoneInRight", "ListGoneInIndex"})
    ExpectFormMethodAgrees(M, "");
  for (const char* M : {"IndexOutOfRange", "LongChainIndexed", "NilInChain", "ObjectsStored", "DefaultIndexStore"})
    ExpectFormMethodAgrees(M, "");
}

}  // namespace
}  // namespace kxtest
