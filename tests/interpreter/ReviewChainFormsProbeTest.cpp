// Chain forms compiled late: type-name casts beside routines of the same
// name, fields of 2-d elements and elements whose index calls, indexed
// links holding texts beyond ASCII, and events bound through casts to
// buttons that go away. Each source runs token-read and compiled with the
// same outcome, traces, last error and last value.
#include "AdapterKit.h"
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Folds a run into one string: what ListenedOutcomeOf reports, then the last error if there is
// one, then the program's last value. Two ways of running a source can then be compared as plain
// text, and a difference in any of these parts shows up as a mismatch.
String ReviewChainFormsProbeRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                                std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // LastError gives null when nothing is recorded, and then no " last" part is added. A stale or
  // missing last error therefore changes the text even where the outcome before it is equal.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // VarToStr can raise for a value that has no text form. The fixed words in the handler keep such
  // a value from ending the test, and Out is still intact there because the sum builds a new
  // string.
  try {
    return Out + " value " + VarToStr(P.Value());
  } catch (Exception&) {
    return Out + " value (no text)";
  }
}

// RcfNote records the order of calls, while RcfCut, RcfGrow and RcfRepl disturb Gd during a store.
// RcfRepl writes Gd[1], so a case must first give Gd two elements, even when it looks only at G2.
// RcfBig(1) is 4294967297, whose low 32 bits are 1, so a cut index would quietly hit a valid
// element. RcfMake leaves A with 'x' at 0 holding B and 'y' at 1 without an object, so a button
// added later sits at index 2.
const char* const ReviewChainFormsProbeDecls =
    "unit RCF;\n"
    "type\n  TRcfCell = record\n    X: Integer;\n    S: string;\n  end;\n"
    "var\n  A, B, Btn: TObject;\n  Trace: string;\n  Gd: array of TRcfCell;\n"
    "  G2: array [0..1, 0..1] of TRcfCell;\n  Gv: array [0..1, 0..1] of Variant;\n"
    "function RcfNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function RcfCut(n: Integer): Integer;\nbegin\n  SetLength(Gd, 0);\n  Result := n;\nend;\n"
    "function RcfGrow(n: Integer): Integer;\nbegin\n  SetLength(Gd, 1000);\n  Result := n;\nend;\n"
    "function RcfRepl(n: Integer): Integer;\nvar C: TRcfCell;\nbegin\n  C.X := 70;\n  C.S := 'r';\n  Gd[1] := C;\n  G2[1, 1] := C;\n  Result := n;\nend;\n"
    "function RcfBig(n: Integer): Int64;\nbegin\n  Result := n;\n  Result := Result * 4294967296 + 1;\nend;\n"
    "function RcfHalf(n: Integer): Double;\nbegin\n  Result := n + 0.5;\nend;\n"
    "procedure RcfClicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c';\nend;\n"
    "procedure RcfClickFree(Sender: TObject);\nbegin\n  Trace := Trace + 'f';\n  Sender.Free;\nend;\n"
    "function RcfDropB: Integer;\nbegin\n  B.Free;\n  Result := 0;\nend;\n"
    "function RcfDropBtn: Integer;\nbegin\n  Btn.Free;\n  Result := 0;\nend;\n"
    "procedure RcfMake;\nbegin\n  A := TStringList.Create;\n  B := TStringList.Create;\n"
    "  TStringList(A).AddObject('x', B);\n  TStringList(A).Add('y');\n  Btn := TButton.Create(nil);\nend;\n";

void ReviewChainFormsProbeCases(std::initializer_list<TBothWaysCase> Cases) {
  // Both registrations come before the cases because the shared declarations already name
  // TStringList and TButton. Several tests call this helper, so the registrations have to bear
  // being repeated.
  RegisterTestBindings();
  member_sites::RegisterHostUnits();
  ExpectUnitCasesAgree(ReviewChainFormsProbeDecls, Cases, ReviewChainFormsProbeRun);
}

}  // namespace

// A cast has to give way neither to the calls beside it nor to the loop around it. The wanted
// texts are parts of the outcome, since the runner adds the last value behind them; "error 103 at"
// therefore leaves the position open.
TEST(ReviewChainFormsProbe, Casts) {
  // Word(-1) is 65535 and Byte(300) is 44, hence "6553544". In the loop, RcfW gives 65788, 65790,
  // 0, 2 and 4 for -2 to 2, which add up to 131584, while Char(1 + 64) to Char(5 + 64) spell
  // ABCDE. Integer('q2') fails inside an expression and so ends as error 53.
  ReviewChainFormsProbeCases({
      {"Char of a number", "function main: string;\nbegin\n  Result := Char(65) + Char(RcfNote(66)) + Char('q');\nend;", "= ABq", true},
      {"Integer of a char", "function main: string;\nbegin\n  Result := IntToStr(Integer('A'));\nend;", "= 65", true},
      {"Word of a negative", "function main: string;\nbegin\n  Result := IntToStr(Word(-1)) + IntToStr(Byte(300));\nend;", "= 6553544", true},
      {"a user type's cast", "type TRcfInt = Integer;\nfunction main: string;\nbegin\n  Result := IntToStr(TRcfInt(RcfNote(5)));\nend;", "error 103 at", true},
      {"Integer of a bad text beside calls", "function main: string;\nbegin\n  Result := IntToStr(RcfNote(1) + Integer('q' + IntToStr(RcfNote(2))));\nend;", "error 53 at", true},
      {"casts in a routine called in a loop",
       "function RcfW(n: Integer): Integer;\nbegin\n  Result := Word(n) + Byte(n);\nend;\n"
       "function RcfC(n: Integer): string;\nbegin\n  Result := Char(n + 64);\nend;\n"
       "function main: string;\nvar i, k: Integer;\nbegin\n  k := 0;\n  for i := -2 to 2 do begin\n    k := k + RcfW(i);\n    Result := Result + RcfC(i + 3);\n  end;\n"
       "  Result := Result + IntToStr(k);\nend;", "= ABCDE131584", true},
      {"Boolean of a number", "function main: string;\nbegin\n  if Boolean(RcfNote(2)) then Result := 'y' else Result := 'n';\nend;", "= y", true},
  });
}

// The right side runs after the index has been called and may free, move or replace the element
// meant. The store has to reach the element as it is afterwards, or no element at all when the
// array has become empty, and not the memory found at first.
TEST(ReviewChainFormsProbe, FieldTargets) {
  // After RcfRepl the element holds 70 and 'r', and the pending store turns that into "5r"; a
  // store into the old element would leave 70. RcfGrow gives 'p5' and length 1000, read together
  // as "p51000". RcfHalf(1) is 1.5 and lands on element 2, so elements 1 and 2 read "05". RcfCut
  // empties Gd but leaves G2 alone, which is why that 2-d store still gives 5.
  ReviewChainFormsProbeCases({
      {"a dynamic element the right side frees, the index calling",
       "function main: string;\nbegin\n  SetLength(Gd, 2);\n  Gd[RcfNote(1)].X := RcfCut(5);\n  Result := IntToStr(Length(Gd));\nend;", "= 0", true},
      {"a dynamic element the right side moves, the index calling",
       "function main: string;\nbegin\n  SetLength(Gd, 2);\n  Gd[RcfNote(1)].S := 'p' + IntToStr(RcfGrow(5));\n  Result := Gd[1].S + IntToStr(Length(Gd));\nend;", "= p51000", true},
      {"an element the right side replaces, the index calling",
       "function main: string;\nbegin\n  SetLength(Gd, 2);\n  Gd[RcfNote(1)].X := RcfRepl(5);\n  Result := IntToStr(Gd[1].X) + Gd[1].S;\nend;", "= 5r", true},
      {"a 2-d element the right side replaces",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(Gd, 2);\n  i := 1;\n  G2[i, i].X := RcfRepl(5);\n  Result := IntToStr(G2[1, 1].X) + G2[1, 1].S;\nend;", "= 5r", true},
      {"an index past 32 bits that calls",
       "function main: string;\nbegin\n  SetLength(Gd, 2);\n  Gd[RcfBig(1)].X := 5;\n  Result := IntToStr(Gd[1].X);\nend;", "EVariantRangeCheckError", true},
      {"a fractional index that calls",
       "function main: string;\nbegin\n  SetLength(Gd, 3);\n  Gd[RcfHalf(1)].X := 5;\n  Result := IntToStr(Gd[1].X) + IntToStr(Gd[2].X);\nend;", "= 05", true},
      {"a 2-d index past 32 bits",
       "function main: string;\nvar k: Int64;\nbegin\n  k := RcfBig(1);\n  G2[k, 0].X := 5;\n  Result := IntToStr(G2[1, 0].X);\nend;", "EVariantRangeCheckError", true},
      {"a 2-d element the right side frees",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(Gd, 2);\n  i := 1;\n  G2[i, 0].X := RcfCut(5);\n  Result := IntToStr(G2[1, 0].X);\nend;", "= 5", true},
      {"a 2-d element past the first bound, negative",
       "function main: string;\nvar i: Integer;\nbegin\n  i := -1;\n  G2[i, 0].X := 5;\n  Result := 'reached';\nend;", "error 171 at", true},
      {"a 2-d element past the second bound",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 2;\n  G2[0, i].S := 'q';\n  Result := 'reached';\nend;", "error 171 at", true},
      {"a 2-d Variant element given a field",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 1;\n  Gv[i, 0].X := 5;\n  Result := 'reached';\nend;", "error 109 at", true},
      {"a field of a 2-d element holding text beyond ASCII",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 1;\n  G2[i, i].S := 'äö€😀';\n  G2[i, 2].S := 'x';\n  Result := 'reached';\nend;", "error 171 at", true},
  });
}

// The moment at which an object is freed decides the error. A button freed inside the index is
// gone before Objects[2] is read, which ends in EInvalidCast; one freed by the right side was
// already read as owner, which ends in error 112.
TEST(ReviewChainFormsProbe, IndexedLinksAndEvents) {
  // In the last case RcfPick adds one 'p' per statement, before the index and the right side add
  // their numbers: "p1,2," and then "p0,3,". The final 3 is the text of B, reached as Objects[0]
  // of A. In the case with the replaced button the first click adds nothing, because the binding
  // went with the old button, so a single 'c' remains.
  ReviewChainFormsProbeCases({
      {"texts beyond ASCII in an indexed link",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).Strings[1] := 'äö€😀';\n  Result := TStringList(A).Strings[1] + TStringList(A).Strings[RcfNote(9)];\nend;", "EStringListError: List index out of bounds (9)", true},
      {"the inner owner of two indexed links freed by the last index, assigned",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(B).Add('m');\n  TStringList(A).Objects[0].Strings[RcfDropB] := 'n';\n  Result := 'reached';\nend;", "error 112 at", true},
      {"the inner owner of two indexed links freed by the last index, read",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(B).Add('m');\n  Result := TStringList(A).Objects[0].Strings[RcfDropB];\nend;", "error 112 at", true},
      {"the outer list freed by the inner index, read",
       "function RcfDropA: Integer;\nbegin\n  A.Free;\n  Result := 0;\nend;\n"
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(B).Add('m');\n  Result := TStringList(A).Objects[RcfDropA].Strings[0];\nend;", "error 112 at", true},
      {"an event bound to a button an index call frees",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).AddObject('b', Btn);\n"
       "  TStringList(A).Objects[2 + RcfDropBtn].OnClick := RcfClicked;\n  Result := 'reached';\nend;", "EInvalidCast", true},
      {"an event bound to a button the right side's call frees, not an event",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).AddObject('b', Btn);\n"
       "  TStringList(A).Objects[2].Tag := RcfDropBtn;\n  Result := 'reached';\nend;", "error 112 at", true},
      {"an event bound through an indexed link, fired",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).AddObject('b', Btn);\n"
       "  TStringList(A).Objects[2].OnClick := RcfClicked;\n  TButton(Btn).Click;\n  Result := Trace;\nend;", "= c", true},
      {"a middle indexed link whose index calls past the list",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).Objects[RcfNote(5)].Text := 'x';\n  Result := 'reached';\nend;", "EStringListError", true},
      {"a middle indexed link whose index calls past the list, read",
       "function main: string;\nbegin\n  RcfMake;\n  Result := TStringList(A).Objects[RcfNote(5)].Text;\nend;", "EStringListError", true},
      {"a middle indexed link whose object the index call frees, a store",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).AddObject('b', Btn);\n"
       "  TStringList(A).Objects[2 + RcfDropBtn].Tag := 3;\n  Result := 'reached';\nend;", "EInvalidCast", true},
      {"a middle indexed link whose index raises",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).Objects[1 div RcfNote(0)].Text := 'x';\n  Result := 'reached';\nend;", "EDivByZero", true},
      {"a middle indexed link read in a statement, past the list",
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(A).Objects[RcfNote(5)].Clear;\n  Result := 'reached';\nend;", "EStringListError", true},
      {"an event bound then its button freed by the index, fired",
       "function main: string;\nbegin\n  RcfMake;\n  TButton(Btn).OnClick := RcfClickFree;\n  TButton(Btn).Click;\n  TButton(Btn).Click;\n  Result := Trace;\nend;", "EInvalidOperation: Cannot free TButton", true},
      {"an event bound to a button the right side frees",
       "function main: string;\nbegin\n  RcfMake;\n  TButton(Btn).Tag := RcfDropBtn;\n  Result := 'reached';\nend;", "error 112 at", true},
      {"an event bound to a replaced button, fired",
       "function main: string;\nbegin\n  RcfMake;\n  TButton(Btn).OnClick := RcfClicked;\n  Btn.Free;\n  Btn := TButton.Create(nil);\n"
       "  TButton(Btn).Click;\n  TButton(Btn).OnClick := RcfClicked;\n  TButton(Btn).Click;\n  Result := Trace;\nend;", "= c", true},
      {"an owner read once: index calls and right side calls in order",
       "function RcfPick(n: Integer): TObject;\nbegin\n  Trace := Trace + 'p';\n  Result := A;\nend;\n"
       "function main: string;\nbegin\n  RcfMake;\n  TStringList(RcfPick(0)).Strings[RcfNote(1)] := IntToStr(RcfNote(2));\n"
       "  RcfPick(0).Objects[RcfNote(0)].Text := IntToStr(RcfNote(3));\n  Result := Trace + TStringList(B).Text;\nend;", "= p1,2,p0,3,3", true},
  });
}

}  // namespace kxtest

namespace kxtest {

// A host button keeps the event a script bound through a cast after the
// program that bound it is gone: clicking it then neither runs freed code
// nor reads freed memory.
TEST(ReviewChainFormsProbe, EventBoundThroughACastOutlivesItsProgram) {
  RegisterTestBindings();
  // The owner of the event is reached in three ways: by the bare host name, through a cast of that
  // name, and through a cast of what a script function returns.
  for (const char* Bind : {"Btn.OnClick := Clicked", "TButton(Btn).OnClick := Clicked",
                           "TButton(Pick).OnClick := Clicked"}) {
    // The button is declared outside the inner block so that it outlives the program, which is
    // destroyed at the block's end with the binding still in place.
    auto B = std::make_unique<TButton>(nullptr);
    String Trace;
    {
      auto P = std::make_unique<TUnitsScript>();
      // Btn is no variable of the script; this handler supplies it. Done is set only when the name
      // matches, so other names are left to the program's own lookup.
      P->SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
        if (SameText(Id, "Btn")) V = O2V(B.get()), Done = true;
      });
      P->SetSource(String("unit Keeper;\nvar T: string;\n"
                          "function Pick: TObject; begin Result := Btn; end;\n"
                          "procedure Clicked(Sender: TObject); begin T := T + 'c'; end;\n"
                          "procedure Bind; begin ") + Bind + "; end;\n"
                          "function Seen: string; begin Result := T; end;\nend.");
      P->Compile();
      P->CallFunction("Bind", nullptr, {});
      B->Click();
      // T lives in the program, so it is read into a host String before the program goes. The one
      // click so far makes it "c", which proves that the binding worked before its loss is tried.
      Trace = P->CallFunction("Seen", nullptr, {}).AsString();
    }
    EXPECT_EQ(Trace, "c") << Bind;
    // With the program gone, this click may do nothing or raise an Exception, and both are
    // accepted. No expectation follows because the point is that control comes back here.
    try {
      B->Click();
    } catch (Exception&) {
    }
  }
}

}  // namespace kxtest
