// Chains whose owner starts with a name only the host answers followed by
// an index (HostList.Objects[i].Text), event bindings to chain members
// (TButton(Btn).OnClick := Clicked, Pick(i).OnClick := nil), indexed links
// after a cast or a routine's result (TStringList(o).Strings[i] := e,
// TStringList(o).Objects[i].Strings[j]), and field targets whose index
// calls (a[F(i)].x := e). Each source runs token-read and compiled with the
// same value, error, place, line, last error, stream position, last value,
// hook and name-event traces; a case marked compiled reads no statement by
// tokens in its second run. Still token-read (marked so): a host-only name
// with an index as a target's owner, which the evaluator would read whole
// ("chain assignment: owner"), and a nested field of an element whose index
// calls ("field assignment: index").
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Host names: HostList gives a list the host owns whose Objects[0] and
// Objects[1] are two more lists; KillList frees HostList and gives 'k'.
struct TChainFormsHostOwners {
  // The struct owns the three lists. They are set together and cleared together, so a null List or
  // Inner0 means that the whole set is gone, which is the state KillList leaves behind.
  TStringList* List = nullptr;
  TStringList* Inner0 = nullptr;
  TStringList* Inner1 = nullptr;
  // Clearing the pointers after the deletes makes a second call harmless, since deleting null does
  // nothing. That matters because Renew, the KillList answer and the destructor each come here.
  // The inner lists are deleted on their own, so List must not own the objects added to it.
  void Drop() {
    delete List;
    delete Inner0;
    delete Inner1;
    List = Inner0 = Inner1 = nullptr;
  }
  // Builds a new set for each run. Texts that one run assigns to the inner lists would otherwise
  // show in the outcome of the next and break the comparison.
  void Renew() {
    Drop();
    List = new TStringList();
    Inner0 = new TStringList();
    Inner1 = new TStringList();
    // Objects a list holds for scripts are given to them first.
    (void)O2V(Inner0);
    (void)O2V(Inner1);
    // Two entries make 0 and 1 the valid indexes of HostList. The cases that use 3 or 5 rely on
    // these being past its end.
    List->AddObject("a", Inner0);
    List->AddObject("b", Inner1);
  }
  ~TChainFormsHostOwners() { Drop(); }
};

// Runs Source once in P and gives back one string to compare: outcome, stream position, last
// error, the inner lists' texts and the last value. What the hooks see goes to Lines instead. The
// hooks are set before the source runs and taken off before the string is finished.
String ChainFormsHostOwnersRun(TKxInterpreterProgram& P, TChainFormsHostOwners& H, const String& Source,
                               TListenTo Listen, std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // Must come before the run, because a previous one may have called KillList and left H without
  // lists.
  H.Renew();
  // Statements are traced for ltStatements and ltAll alike; only the name events below are kept
  // for ltAll.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  else
    P.SetOnStatement(TNotifyEvent());
  // This hook is installed whatever Listen is, because the scripts need HostList and KillList
  // answered even in a run that traces nothing.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        // Traced before the name is answered, so a name the host leaves alone is recorded too.
        // Position, argument count and the "[]" mark let the comparison catch a name asked for at
        // another place or in another form.
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        // The comma keeps both assignments under the one condition. Once KillList has run, List is
        // null and Done stays as it was, so the name goes unanswered rather than giving a freed
        // list.
        if (SameText(Name, "HostList") && H.List) V = O2V(H.List), Done = true;
        // Frees the lists while the script's statement is still being worked out. With
        // HostList.Objects[0].Text := KillList the right side destroys the very list the target
        // names.
        if (SameText(Name, "KillList")) {
          H.Drop();
          V = "k";
          Done = true;
        }
      }));
  // Only traces: the flag parameter is unnamed and left untouched, so the hook does not claim to
  // have handled the assignment.
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&, Listen](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  Out += " stream@" + IntToStr(E.GetCurPos());
  // The hooks hold references to Lines, H and E, which belong to this run, while P belongs to the
  // caller. They are therefore replaced by empty ones before returning.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // Shows what the assignments really stored, not just what main returned. Testing Inner0 is
  // enough for both lists, and after KillList this part is left out.
  if (H.Inner0) Out += " inner " + H.Inner0->GetCommaText() + "/" + H.Inner1->GetCommaText();
  const Variant V = P.Value();
  // A last value may be of a kind that has no text. Its type number then takes the place of the
  // text, so such runs can still be compared instead of ending the test.
  try {
    return Out + " value " + VarToStr(V);
  } catch (EVariantError&) {
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// Two lists, a button and an edit; Pick gives a list (nil past 1), Note
// traces the order of calls, Clicked and Changed trace events.
const char* const ChainFormsHostOwnersDecls =
    "unit X;\n"
    "type\n  TCfhRec = record\n    P, Q: Integer;\n  end;\n"
    "type\n  TCfhOuter = record\n    Inner: TCfhRec;\n  end;\n"
    "var\n  A, B, Btn, Ed: TObject;\n  Trace: string;\n  R: array[0..2] of TCfhRec;\n"
    "  RO: array[0..1] of TCfhOuter;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Pick(n: Integer): TObject;\nbegin\n"
    "  if n = 0 then Result := A else if n = 1 then Result := B else Result := nil;\nend;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c' + TButton(Sender).Caption;\nend;\n"
    "procedure Changed(Sender: TObject);\nbegin\n  Trace := Trace + '<' + TEdit(Sender).Text + '>';\nend;\n"
    "function Named: string;\nbegin\n  Trace := Trace + 'n';\n  Result := 'nm';\nend;\n"
    "function Drop: Integer;\nbegin\n  A.Free;\n  Result := 0;\nend;\n"
    "procedure Make;\nbegin\n  A := TStringList.Create;\n  B := TStringList.Create;\n"
    "  TStringList(A).AddObject('x', B);\n  TStringList(A).Add('y');\n"
    "  Btn := TButton.Create(nil);\n  Ed := TEdit.Create(nil);\nend;\n";

class ChainFormsHostOwners : public ::testing::Test {
 protected:
  // Runs again before each test of the fixture, so both registrations have to bear being repeated
  // in one process.
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// Puts each case between the shared declarations and the closing "end.", so a case supplies just
// its own routines and main. Want is the start of the outcome: "= 53" accepts a main that returns
// '531,2,3,'. An empty Want fixes no result and leaves only the agreement of the two ways to be
// checked.
void ChainFormsHostOwnersCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(ChainFormsHostOwnersDecls) + C.Source + "\nend.";
    TChainFormsHostOwners H;
    // Binds the case's host lists, giving both checks below the same four-argument runner.
    auto Run = [&H](TKxInterpreterProgram& P, const String& S, TListenTo Listen, std::vector<String>& Lines) {
      return ChainFormsHostOwnersRun(P, H, S, Listen, Lines);
    };
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    // A case marked false is simply not counted; nothing here demands that it does read tokens.
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// In the first case Objects[Note(1)] is Inner1, whose class name is followed by the count 0 of
// Inner0 and the 2 from Note, giving 'TStringList02'. In the loop, Note(i) on the right side
// leaves '0,1,' in Trace. Cases that expect an error return 'reached' after the statement, so an
// assignment that quietly succeeds gives a different outcome. For the list freed by the right side
// no result is fixed, just that both ways end alike.
TEST_F(ChainFormsHostOwners, HostNamesFollowedByAnIndexAsOwners) {
  ChainFormsHostOwnersCases({
      {"an inner list's text read through the host's list beside calls",
       "function main: string;\nbegin\n"
       "  Result := HostList.Objects[Note(1)].ClassName + IntToStr(HostList.Objects[0].Count) + IntToStr(Note(2));\nend;",
       "= TStringList02", true},
      {"a read past the host's list beside calls",
       "function main: string;\nbegin\n  Result := IntToStr(Note(1)) + HostList.Objects[Note(3)].Text;\nend;",
       "EStringListError: List index out of bounds (3)", true},
      {"an inner list's text assigned through the host's list",
       "function main: string;\nbegin\n  HostList.Objects[0].Text := 'p';\n  HostList.Objects[1].Text := 'q' + 'r';\n"
       "  Result := HostList.Objects[0].Text;\nend;",
       "= p", false},
      {"the index a local, the right side with calls",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do HostList.Objects[i].Text := IntToStr(Note(i));\n"
       "  Result := Trace;\nend;",
       "= 0,1,", false},
      {"an index past the list",
       "function main: string;\nbegin\n  HostList.Objects[5].Text := 'p';\n  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (5)", false},
      {"the list the right side frees",
       "function main: string;\nbegin\n  HostList.Objects[0].Text := KillList;\n  Result := 'reached';\nend;",
       "", false},
  });
}

// In the first case the click with the event bound adds 'ck' to Trace and the click after nil adds
// nothing; the two text changes add '<p>' and '<pq>'. Named, given to Caption, is called: it
// traces 'n' and returns 'nm', so the click then adds 'cnm' and Want matches the start of 'ncnm'.
// In the loop Btn2 is called for binding and again for letting go, and the caption is empty, so
// the passes add '1c1' and '2c2'.
TEST_F(ChainFormsHostOwners, EventsBoundThroughCasts) {
  ChainFormsHostOwnersCases({
      {"events bound, fired and let go through casts",
       "function main: string;\nbegin\n  Make;\n  TButton(Btn).Caption := 'k';\n  TButton(Btn).OnClick := Clicked;\n"
       "  TButton(Btn).Click;\n  TButton(Btn).OnClick := nil;\n  TButton(Btn).Click;\n"
       "  TEdit(Ed).OnChange := Changed;\n  TEdit(Ed).Text := 'p';\n  TEdit(Ed).Text := TEdit(Ed).Text + 'q';\n"
       "  Result := Trace;\nend;",
       "= ck<p><pq>", true},
      {"a routine's name given to a member that is no event: called as the right side",
       "function main: string;\nbegin\n  Make;\n  TButton(Btn).Caption := Named;\n  TButton(Btn).OnClick := Clicked;\n"
       "  TButton(Btn).Click;\n  Result := Trace;\nend;",
       "= nc", true},
      {"an event bound through a routine's result, in a loop",
       "function Btn2(n: Integer): TObject;\nbegin\n  Trace := Trace + IntToStr(n);\n  Result := Btn;\nend;\n"
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  for i := 1 to 2 do begin\n"
       "    Btn2(i).OnClick := Clicked;\n    TButton(Btn).Click;\n    Btn2(i).OnClick := nil;\n    TButton(Btn).Click;\n"
       "  end;\n  Result := Trace;\nend;",
       "= 1c12c2", true},
      {"an event bound through a cast of nil",
       "function main: string;\nbegin\n  TButton(nil).OnClick := Clicked;\n  Result := 'reached';\nend;",
       "error", true},
      {"an event bound through a cast of a freed button",
       "function main: string;\nbegin\n  Make;\n  Btn.Free;\n  TButton(Btn).OnClick := Clicked;\n  Result := 'reached';\nend;",
       "error", true},
      {"a host name no routine has given to an event",
       "function main: string;\nbegin\n  Make;\n  TButton(Btn).OnClick := KillList;\n  Result := 'reached';\nend;",
       "", true},
  });
}

// Make gives A the strings x, with B as its object, and y, so index 7 is past the end. In the case
// with calls on both sides, Note(1) - 1 picks string 0, which becomes '2'; Pick(Note(0)) gives A
// again and string 1 becomes 'q'. The trace '1,2,0,1,' fixes the order: index before right side,
// and the routine's argument before the index after it. The script's own Drop frees A from inside
// an index or a right side.
TEST_F(ChainFormsHostOwners, IndexedLinksAfterCasts) {
  ChainFormsHostOwnersCases({
      {"a string of a cast list assigned",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[1] := 'z';\n"
       "  Result := TStringList(A).CommaText;\nend;",
       "= x,z", true},
      {"an object's text through a cast list's index",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  i := 0;\n  TStringList(A).Objects[i].Text := 'w';\n"
       "  Result := TStringList(B).Text;\nend;",
       "= w", true},
      {"a cast's string past the list",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[7] := 'z';\n  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (7)", true},
      {"a cast's string whose index calls, the right side calling",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[Note(1) - 1] := IntToStr(Note(2));\n"
       "  TStringList(Pick(Note(0))).Strings[Note(1)] := 'q';\n  Result := TStringList(A).CommaText + ' ' + Trace;\nend;",
       "= 2,q 1,2,0,1,", true},
      {"a cast's string whose index calls past the list, the right side not called",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[Note(5)] := IntToStr(Note(2));\n"
       "  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (5)", true},
      {"a string of a cast of nil, read",
       "function main: string;\nbegin\n  Result := 'r' + TStringList(nil).Strings[0];\nend;",
       "error", true},
      {"a string of a cast whose index frees the list, read",
       "function main: string;\nbegin\n  Make;\n  Result := 'r' + TStringList(A).Strings[Drop];\nend;",
       "error", true},
      {"a string of a cast whose index frees the list, assigned",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[Drop] := 'x';\n  Result := 'reached';\nend;",
       "error", true},
      {"a string of a cast the right side frees, assigned",
       "function main: string;\nbegin\n  Make;\n  TStringList(A).Strings[0] := IntToStr(Drop);\n  Result := 'reached';\nend;",
       "", true},
      {"an indexed link after a cast of a number",
       "function main: string;\nbegin\n  Result := 'r' + TStringList(Note(1)).Strings[0];\nend;",
       "EInvalidCast", true},
      {"indexed links after a routine's result, read beside calls",
       "function main: string;\nbegin\n  Make;\n  TStringList(B).Add('deep');\n"
       "  Result := Pick(Note(0)).Objects[Note(0)].Strings[Note(0)] + IntToStr(Note(9));\nend;",
       "= deep9", true},
      {"a chain with two indexed links",
       "function main: string;\nbegin\n  Make;\n  TStringList(B).Add('m');\n"
       "  TStringList(A).Objects[0].Strings[0] := 'n';\n  Result := TStringList(B).Strings[0];\nend;",
       "= n", true},
  });
}

// R[Note(1) - 1].P sets element 0 to 5 and R[Note(2)].Q sets element 2 to 3, so main returns
// '531,2,3,'. The local array holds 7 and 8, which add up to 15. An index given as the text '1'
// reaches element 1, and the 2 stored there followed by the trace '1,' reads '21,'. R ends at
// index 2, so Note(4) raises error 171. The nested field is the one case here whose token reads
// are not checked.
TEST_F(ChainFormsHostOwners, FieldTargetsWhoseIndexCalls) {
  ChainFormsHostOwnersCases({
      {"a unit-level record array's field, the index calling",
       "function main: string;\nbegin\n  R[Note(1) - 1].P := 5;\n  R[Note(2)].Q := Note(3);\n"
       "  Result := IntToStr(R[0].P) + IntToStr(R[2].Q) + Trace;\nend;",
       "= 53", true},
      {"a local record array's field, the index calling",
       "function main: string;\nvar L: array[0..1] of TCfhRec; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do L[Note(i)].P := i + 7;\n  Result := IntToStr(L[0].P + L[1].P) + Trace;\nend;",
       "= 15", true},
      {"an index that calls giving a text",
       "function main: string;\nbegin\n  R[IntToStr(Note(1))].P := 2;\n  Result := IntToStr(R[1].P) + Trace;\nend;",
       "= 21,", true},
      {"an index that raises, the right side not called",
       "function main: string;\nbegin\n  R[Note(1) div Note(0)].P := Note(5);\n  Result := 'reached';\nend;",
       "EDivByZero: Division by zero", true},
      {"a right side that raises once the element is found",
       "function main: string;\nbegin\n  R[Note(1)].P := 10 div Note(0);\n  Result := 'reached';\nend;",
       "EDivByZero: Division by zero", true},
      {"a text the Integer field refuses",
       "function main: string;\nbegin\n  R[Note(1)].P := 'abc';\n  Result := 'reached';\nend;",
       "", true},
      {"a nested field, the index calling",
       "function main: string;\nbegin\n  RO[Note(1)].Inner.Q := 4;\n  Result := IntToStr(RO[1].Inner.Q) + Trace;\nend;",
       "= 41,", false},
      {"an index that calls past the array",
       "function main: string;\nbegin\n  R[Note(4)].P := 5;\n  Result := 'reached';\nend;",
       "error 171 at", true},
  });
}

}  // namespace
}  // namespace kxtest
