// Targets given indexes on names only the host answers: an indexed member
// of a host's object (HL.Strings[i] := e, HL.Strings(i) := e) and a plain
// host name given indexes (HX[i, j] := e, HX(i) := e). The compiled body
// reads the owner, then the indexes, then the right side, and stores as
// the token reader does: the same value, error, place, line, last error,
// stream position, hook and name-event traces, and what the host got.
#include "AdapterKit.h"
#include "Helpers.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

// Stores into HX with their indexes as the host saw them (a lone name's
// name beside its value), and the list's lines after the run.
String HostIdxRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                  std::vector<String>& Lines) {
  // E is P itself seen as an expression. PosBeg and GetCurPos are called through it, and the
  // handlers below hold it by reference, so each trace line carries the position at the moment its
  // event fires.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // List and Memo are made anew for each call, so every run starts from the same lines and no
  // store carries over into the run it is compared with.
  TStringList List;
  // Three lines make 0 to 2 the valid indexes; the cases use 7 and 9 to go past the end.
  List.SetText("zero\none\ntwo");
  TMemo Memo(nullptr);
  // Two lines here, so a chain through HM.Lines may store at 0 and 1, while 5 is out of range.
  Memo.GetLines()->SetText("m0\nm1");
  String Stored;
  // Clearing first means a run with ltNothing has no statement hook, whatever P held before.
  P.SetOnStatement(TNotifyEvent());
  // Statements are traced in every mode but ltNothing; reads and stores of names are traced under
  // ltAll alone.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  // This handler is set in every mode, because the scripts need its answers even when nothing is
  // traced.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // The line is written before the name is matched, so a name this handler doesn't answer
        // still leaves its mark. The argument count and the [] show how the name was indexed when
        // it was asked for.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        // The comma puts both assignments under the if, so Done is set only for a name answered
        // here. HL and HM are handed out as pointers to the locals above, which outlive the run.
        // HNil is answered too, with a nil object, so a case using it fails at the member and not
        // for want of the name.
        if (SameText(Name, "HL")) V = O2V(&List), Done = true;
        else if (SameText(Name, "HM")) V = O2V(&Memo), Done = true;
        else if (SameText(Name, "HNil")) V = O2V(nullptr), Done = true;
        else if (SameText(Name, "HN")) V = 3, Done = true;
      }));
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
        // Returning with Done untouched leaves the store unclaimed. That covers members of an
        // object as well as other plain names, such as Nobody[1] := 2, so Stored holds nothing but
        // stores into HX.
        if (Args.Obj || !SameText(Name, "HX")) return;
        // Raised before Stored is touched, so a refused store leaves no text there while the
        // stores made before it stay.
        if (VarToStr(Value) == "refused") throw Exception("the host refuses");
        // The opening bracket alone tells the two forms apart in Stored, since the closing one is
        // written as ] for both.
        String Item = Name + (Args.Indexed ? "[" : "(");
        // Names and Values run in parallel, one pair for each index. With i at 4, the second index
        // of HX[1, i] is written as i:4.
        for (Integer I = 0; I < Args.Count; ++I)
          Item += (I ? "," : "") + Args.Names[size_t(I)] + ":" + VarToStr(Args.Values[size_t(I)]);
        Stored += Item + "]=" + VarToStr(Value) + " ";
        Done = true;
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // The handlers refer to this function's locals, and P lives on after the call, so all three must
  // be taken off before returning.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  // The position where reading stopped is part of the result, so two runs with equal values but
  // different stopping points still differ.
  Out += " stream@" + IntToStr(E.GetCurPos());
  if (const EKxInterpreterError* X = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {X->ErrCode, X->ErrPos, X->ErrLine, X->Message()});
  // The host's side is added after the value: the stores into HX, then the final lines of the list
  // and the memo. A store made before an error therefore shows even when the script gives no
  // result.
  return Out + " value " + VarToStr(P.Value()) + " | " + Stored + "| " + List.GetCommaText() + " | " +
         Memo.GetLines()->GetCommaText();
}

void RegisterOnce() {
  RegisterTestBindings();
  // A static's initializer runs once in the process, so the adapters are added to the global
  // adapter a single time although each test calls this function.
  static const bool Registered = [] {
    RegisterKxInterpreterAdapters(GlobalKxInterpreterAdapter());
    return true;
  }();
  (void)Registered;
}

TEST(HostIndexedTargets, StoresAgreeWithTheTokenReader) {
  RegisterOnce();
  ExpectUnitCasesAgree(
      "unit H;\nconst C = 2;\ntype TR = record X: Integer; end;\nvar U: Integer; UA: array [0..2] of Integer; RR: TR;\n",
      {
          {"an indexed member in a loop, indexes of locals and sums",
           "function main: string;\nvar i: Integer; s: string;\nbegin\n  s := 'x';\n"
           "  for i := 0 to 2 do begin\n    HL.Strings[i] := s + IntToStr(i);\n"
           "    HL.Strings[(i + 1) mod 3] := HL.Strings[(i + 1) mod 3] + '.';\n  end;\n"
           "  Result := HL.Strings[2];\nend;",
           "= x2", true},
          {"a member indexed by a text, and a unit-level index",
           "function main: string;\nbegin\n  U := 1;\n  HL.Values['k'] := 'v';\n  HL.Strings[U] := 'u';\n"
           "  Result := HL.Values['k'];\nend;",
           "= v", true},
          {"an index past the list's end",
           "function main: string;\nvar i: Integer;\nbegin\n  i := 7;\n  HL.Strings[0] := 'kept';\n"
           "  HL.Strings[i] := 'lost';\n  Result := 'no';\nend;",
           "", true},
          {"an index the tree gives up on, then a right side that raises",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  try\n    HL.Strings[1 div k] := 'a';\n"
           "  except\n    Result := 'index ';\n  end;\n  HL.Strings[1] := IntToStr(4 div k);\nend;",
           "", true},
          {"an indexed member of nil and of a number",
           "function main: string;\nbegin\n  try\n    HNil.Strings[0] := 'a';\n  except\n    Result := 'nil ';\n"
           "  end;\n  HN.Strings[0] := 'b';\nend;",
           "", true},
          {"a member given its index in round brackets",
           "function main: string;\nbegin\n  HL.Strings(1) := 'round';\n  Result := HL.Strings[1];\nend;",
           "", true},
          {"an indexed member at the end of a chain",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do\n    HM.Lines.Strings[i] := 'line' + IntToStr(i);\n"
           "  HM.Lines.Strings[1] := HM.Lines.Strings[0] + '!';\n  Result := HM.Lines.Strings[1];\nend;",
           "= line0!", true},
          {"a chain's indexed member given its index in round brackets",
           "function main: string;\nbegin\n  HM.Lines.Strings[0] := 'kept';\n  HM.Lines.Strings(1) := 'r';\nend;",
           "error 104", true},
          {"an index past the end of a chain's list",
           "function main: string;\nvar i: Integer;\nbegin\n  i := 5;\n  HM.Lines.Strings[0] := 'kept';\n"
           "  HM.Lines.Strings[i] := 'lost';\nend;",
           "", true},
          {"a plain host name given indexes, lone names and constants among them",
           "function main: string;\nvar i: Integer;\nbegin\n  i := 4;\n  HX[1, i] := 'a';\n  HX(i, C) := 'b';\n"
           "  HX[C] := i * 2;\n  HX(i + 1) := HN;\n  Result := 'done';\nend;",
           "= done", true},
          {"elements and fields among the indexes, one outside its array",
           "function main: string;\nvar a: array [0..1] of Integer;\nbegin\n  UA[1] := 2;\n  RR.X := 1;\n  a[1] := 5;\n"
           "  HX[UA[1], RR.X] := a[1];\n  HL.Strings[UA[RR.X]] := 'e';\n  HX(a[RR.X] - 5) := 'f';\n"
           "  HX[UA[RR.X + 5]] := 'g';\n  Result := 'no';\nend;",
           "error 171", true},
          {"a plain host name whose store the host refuses",
           "function main: string;\nbegin\n  HX[1] := 'ok';\n  HX[2] := 'refused';\n  Result := 'no';\nend;",
           "", true},
          {"a plain name given indexes that nothing takes",
           "function main: string;\nbegin\n  Nobody[1] := 2;\n  Result := 'no';\nend;",
           "", true},
      },
      HostIdxRun);
}

// Indexes that ask the host or call (HX[HN] := e, HL.Strings[HL.Count - 1]
// := e), indexes and right sides that raise, and stores stopping at an
// operand after the right side: compiled, the same outcome as read by
// tokens.
TEST(HostIndexedTargets, IndexesThatCallOrRaise) {
  // Called here as well, so this test can run alone or before the other one.
  RegisterOnce();
  ExpectUnitCasesAgree(
      "unit H;\nvar U: Integer;\n",
      {
          {"host reads and calls in the indexes of a loop's stores",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 2 do\n"
           "    HL.Strings[HL.Count - 1 - i] := HL.Strings[i] + IntToStr(i);\n"
           "  HX[HN, HL.Strings[0]] := HL.Count;\n  HX(HN - 1, U) := 'r';\n  HX[Length(HL.Strings[1])] := HN;\n"
           "  Result := HL.Strings[0] + HL.Strings[2];\nend;",
           "= zero02zero0", true},
          {"indexes that raise under try, what came before kept",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[0] := 'kept';\n  try\n"
           "    HX[1, 1 div k] := 'lost';\n  except\n    Result := 'caught ';\n  end;\n  try\n"
           "    HL.Strings[HN div k] := 'lost';\n  except\n    Result := Result + 'again ';\n  end;\n"
           "  HX[HN, HL.Strings[9]] := 'lost';\nend;",
           "", true},
          {"a right side without calls that raises after an index that asks the host",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HX[HN] := 'kept';\n  HX[HN] := 1 div k;\nend;",
           "EDiv", true},
          {"a right side with calls that raises after an index that calls",
           "function main: string;\nvar k: Integer;\nbegin\n  k := 0;\n  HL.Strings[HN - 3] := 'kept';\n"
           "  HL.Strings[HN - 3] := IntToStr(HN div k);\nend;",
           "EDiv", true},
          {"a text after the right side of an indexed member",
           "function main: string;\nbegin\n  HL.Strings[0] := 'kept';\n  HL.Strings[HN - 2] := 'a' 'b';\nend;",
           "error", true},
          {"a name after the right side of an indexed host name",
           "function main: string;\nbegin\n  HX[HN] := HN U;\nend;", "error", true},
          {"a name after a host object's member, after stores in a loop",
           "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do\n    HX[i] := 'ran';\n  HL.Count i;\nend;",
           "error", true},
      },
      HostIdxRun);
}

}  // namespace
}  // namespace kxtest
