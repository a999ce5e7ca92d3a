// Statement forms whose targets or arguments are places reached through
// calls or host names: a name only the host answers followed by an index
// as a target's owner (Data.Objects[0].Text := s) and as the owner of an
// event binding, a nested field behind an index that calls
// (A[F(i)].P.X := e), a routine given a place for a var parameter beside an
// argument that calls (Delete(a[i], 1, StrToInt(t))), and set constructors
// whose elements call or are indexed. Each source runs token-read and
// compiled with the same value, error, place, line, last error, stream
// position, last value, hook and name-event traces; a case marked compiled
// reads no statement by tokens in its second run. Still token-read (marked
// so): a place whose own index calls (Delete(a[F(i)], 1, G(j))), whose
// element only the evaluator's reading finds.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// What the host answers: Data gives a list it owns whose Objects[0] and
// Objects[1] are two more lists (the second holding one line), Objects[2]
// a button and Objects[3] nil; DataGone frees them all and gives 'k'.
struct TTargetFormsHost {
  // The three lists and the button are null only before the first Renew and after Drop, and change
  // together, so testing one list is enough to know that the others are there.
  TStringList* List = nullptr;
  TStringList* Inner0 = nullptr;
  TStringList* Inner1 = nullptr;
  TButton* Button = nullptr;
  // Runs from three places: the start of Renew, the DataGone name in the middle of a script, and
  // the destructor. The list does not own what AddObject put in it, so each object is deleted here
  // by itself.
  void Drop() {
    delete List;
    delete Inner0;
    delete Inner1;
    delete Button;
    // Without the nulls, a script that reads DataGone would leave pointers for the next Renew or
    // the destructor to delete a second time. They also make Data go unanswered from then on.
    List = Inner0 = Inner1 = nullptr;
    Button = nullptr;
  }
  // Gives the next run the same starting state whatever the last one did: texts assigned, captions
  // changed, events bound or everything freed.
  void Renew() {
    Drop();
    List = new TStringList();
    Inner0 = new TStringList();
    Inner1 = new TStringList();
    Button = new TButton(nullptr);
    // Clicked adds 'c' and the sender's caption to Trace, so one click on this button reads as
    // "cb".
    Button->SetCaption("b");
    // Objects a list holds for scripts are given to them first.
    (void)O2V(Inner0);
    (void)O2V(Inner1);
    (void)O2V(Button);
    // The order of these four calls fixes the indexes the cases use. With entries 0 to 3 only,
    // Objects[5] and Objects[7] lie past the end, while Objects[3] is in range but nil.
    List->AddObject("a", Inner0);
    List->AddObject("b", Inner1);
    List->AddObject("c", Button);
    List->AddObject("d", nullptr);
    // The single line makes Strings[0] of this list readable as 'm1' and gives Strings[4] an index
    // that is out of range.
    Inner1->Add("m1");
  }
  ~TTargetFormsHost() { Drop(); }
};

// Runs Source once on P with fresh host objects and gives one text holding all that must match
// between the two ways of running: outcome, stream position, last error, the inner lists and the
// last value. What the hooks hear goes into Lines instead, as far as Listen asks for it.
String TargetFormsRun(TKxInterpreterProgram& P, TTargetFormsHost& H, const String& Source, TListenTo Listen,
                      std::vector<String>& Lines) {
  // The hooks log positions through the expression base of the same program object, so each line
  // tells where the reader stood when the hook was called.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // Must come before the source runs, since the get hook hands out these objects.
  H.Renew();
  // Statements are logged for ltStatements and ltAll. For ltNothing the hook is set empty, so that
  // the run goes without a statement hook even if P had one before.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  else
    P.SetOnStatement(TNotifyEvent());
  // Installed at every listening level, because the scripts need Data and DataGone answered;
  // Listen decides only whether the question is logged. Listen is captured by value, the rest by
  // reference, which is why the hooks are taken off again before this function returns.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        // The comma joins both assignments under the if: Done is set only when a list was given.
        // Once DataGone has run, H.List is null and the name is left unanswered.
        if (SameText(Name, "Data") && H.List) V = O2V(H.List), Done = true;
        // Used as a right side, this frees the very owner its statement's target names, and still
        // gives a usable value, so the store itself has to cope with the missing owner.
        if (SameText(Name, "DataGone")) {
          H.Drop();
          V = "k";
          Done = true;
        }
      }));
  // Only listens: the last parameter is left unnamed and untouched, so the hook never reports a
  // store as handled.
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&, Listen](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // The position is taken right after the run, so two runs with the same result but a different
  // place in the source still differ.
  Out += " stream@" + IntToStr(E.GetCurPos());
  // The three hooks refer to Lines, H and the local E, which do not outlive this call, while P may
  // be run again by the caller.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // Shows stores that reached the host's lists even where the script does not read them back.
  // Untouched lists give " inner /m1"; after DataGone the part is left out. Testing Inner0 alone
  // covers Inner1 as well.
  if (H.Inner0) Out += " inner " + H.Inner0->GetCommaText() + "/" + H.Inner1->GetCommaText();
  const Variant V = P.Value();
  // A value that VarToStr cannot turn into text raises EVariantError. Its type number then stands
  // in for it, so such runs can still be compared instead of ending the test.
  try {
    return Out + " value " + VarToStr(V);
  } catch (EVariantError&) {
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// Note and NoteS log their argument and give it back unchanged, so Trace spells out the order in
// which the parts of a statement were evaluated. NextK always gives 1 but moves K, which lets an
// argument shift an index such as SA[K] while its own value stays fixed. The bounds matter to the
// cases: RA and SA end at 2, IA at 3. The text has no closing "end."; TargetFormsCases adds it
// after the case's own routines.
const char* const TargetFormsDecls =
    "unit X;\n"
    "type\n  TTfPoint = record\n    X, Y: Integer;\n  end;\n"
    "type\n  TTfRec = record\n    P: TTfPoint;\n    T: string;\n  end;\n"
    "var\n  Trace: string;\n  RA: array[0..2] of TTfRec;\n  SA: array[0..2] of string;\n"
    "  IA: array[0..3] of Integer;\n  K: Integer;\n"
    "function NextK: Integer;\nbegin\n  K := K + 1;\n  Trace := Trace + 'k';\n  Result := 1;\nend;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function NoteS(const s: string): string;\nbegin\n  Trace := Trace + s + ',';\n  Result := s;\nend;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c' + TButton(Sender).Caption;\nend;\n";

// Registers the bindings and host units before each test, so that a test can also be run alone.
class TargetForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// Builds a unit from the shared declarations and each case, and compares the token-read and
// compiled runs at three listening levels.
void TargetFormsCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(TargetFormsDecls) + C.Source + "\nend.";
    // One host per case, shared by both ways of running; this works because each run begins with
    // Renew. It is declared before Run, which keeps a reference to it.
    TTargetFormsHost H;
    auto Run = [&H](TKxInterpreterProgram& P, const String& S, TListenTo Listen, std::vector<String>& Lines) {
      return TargetFormsRun(P, H, S, Listen, Lines);
    };
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    // Agreement is asked of every case, but only those marked compiled must also get through their
    // second run without reading a statement by tokens. The kinds printed on failure tell which
    // statements did.
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// The order wanted is owner index, then member index, then right side: Objects[Note(1)].Text :=
// NoteS('z') leaves "1,z,". In the event case the second Click comes after OnClick was set to nil
// and must add nothing, so Trace stays "cb".
TEST_F(TargetForms, HostNamesWithAnIndexAsOwners) {
  TargetFormsCases({
      {"an inner list's text assigned",
       "function main: string;\nbegin\n  Data.Objects[0].Text := 'p';\n  Data.Objects[1].Text := 'q' + 'r';\n"
       "  Result := Data.Objects[0].Text;\nend;",
       "= p", true},
      {"the index a local, the right side calling",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 1 do Data.Objects[i].Text := IntToStr(Note(i));\n"
       "  Result := Trace;\nend;",
       "= 0,1,", true},
      {"the index calling, then the right side",
       "function main: string;\nbegin\n  Data.Objects[Note(1)].Text := NoteS('z');\n  Result := Trace;\nend;",
       "= 1,z,", true},
      {"an index past the list",
       "function main: string;\nbegin\n  Data.Objects[5].Text := 'p';\n  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (5)", true},
      {"an index past the list, the right side calling",
       "function main: string;\nbegin\n  Data.Objects[Note(7)].Text := NoteS('z');\n  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (7)", true},
      {"the list the right side frees",
       "function main: string;\nbegin\n  Data.Objects[0].Text := DataGone;\n  Result := 'reached';\nend;", "",
       true},
      {"a member the inner object lacks",
       "function main: string;\nbegin\n  Data.Objects[0].Nothing := 1;\n  Result := 'reached';\nend;", "",
       true},
      {"an indexed member of the owner, its index and the right side calling",
       "function main: string;\nbegin\n  Data.Objects[Note(1)].Strings[Note(0)] := NoteS('n');\n"
       "  Result := Data.Objects[1].Text + Trace;\nend;",
       "= n", true},
      {"an indexed member past the inner list",
       "function main: string;\nbegin\n  Data.Objects[1].Strings[Note(4)] := NoteS('n');\n  Result := 'reached';\nend;",
       "EStringListError: List index out of bounds (4)", true},
      {"an owner that is nil",
       "function main: string;\nbegin\n  Data.Objects[3].Text := NoteS('n');\n  Result := 'reached';\nend;", "",
       true},
      {"a routine's name given to a member that is no event",
       "function main: string;\nbegin\n  Data.Objects[2].Caption := NoteS('q');\n  Data.Objects[2].Tag := Note;\n"
       "  Result := TButton(Data.Objects[2]).Caption + Trace;\nend;",
       "", true},
      {"a right side reading through the host's list too",
       "function main: string;\nbegin\n  Data.Objects[0].Text := Data.Objects[Note(1)].Text + NoteS('x');\n"
       "  Result := Data.Objects[0].Text + Trace;\nend;",
       "= m1", true},
      {"a cast of an object of the host's list as the owner",
       "function main: string;\nbegin\n  TButton(Data.Objects[Note(2)]).Caption := NoteS('c') + Data.Objects[1].Text;\n"
       "  TStringList(Data.Objects[0]).Text := Data.Objects[1].Strings[Note(0)];\n"
       "  Result := TButton(Data.Objects[2]).Caption + Data.Objects[0].Text + Trace;\nend;",
       "= c", true},
      {"an event bound, fired and let go",
       "function main: string;\nbegin\n  Data.Objects[2].OnClick := Clicked;\n  TButton(Data.Objects[2]).Click;\n"
       "  Data.Objects[2].OnClick := nil;\n  TButton(Data.Objects[2]).Click;\n  Result := Trace;\nend;",
       "= cb", true},
      {"an event bound through an index that calls",
       "function main: string;\nbegin\n  Data.Objects[Note(2)].OnClick := Clicked;\n"
       "  TButton(Data.Objects[2]).Click;\n  Result := Trace;\nend;",
       "= 2,cb", true},
  });
}

// The element's index runs before the right side. RA[Note(2)].P.Y := Note(3) + 1 stores 4 and logs
// "2,3,"; with the 4 stored in RA[1] and its "1," the result is "441,2,3,". In the loop 7 + 8
// gives 15, followed by "0,1,".
TEST_F(TargetForms, NestedFieldsBehindAnIndexThatCalls) {
  TargetFormsCases({
      {"a unit-level array's nested field",
       "function main: string;\nbegin\n  RA[Note(1)].P.X := 4;\n  RA[Note(2)].P.Y := Note(3) + 1;\n"
       "  Result := IntToStr(RA[1].P.X) + IntToStr(RA[2].P.Y) + Trace;\nend;",
       "= 441,2,3,", true},
      {"a local array's nested field in a loop",
       "function main: string;\nvar L: array[0..1] of TTfRec; i: Integer;\nbegin\n"
       "  for i := 0 to 1 do L[Note(i)].P.X := i + 7;\n  Result := IntToStr(L[0].P.X + L[1].P.X) + Trace;\nend;",
       "= 150,1,", true},
      {"an index that raises, the right side not called",
       "function main: string;\nbegin\n  RA[Note(1) div Note(0)].P.X := Note(5);\n  Result := 'reached';\nend;",
       "EDivByZero: Division by zero", true},
      {"a right side that raises once the element is found",
       "function main: string;\nbegin\n  RA[Note(1)].P.X := 10 div Note(0);\n  Result := 'reached';\nend;",
       "EDivByZero: Division by zero", true},
      {"an index past the array",
       "function main: string;\nbegin\n  RA[Note(4)].P.X := 5;\n  Result := 'reached';\nend;", "error", true},
      {"a text the Integer field refuses",
       "function main: string;\nbegin\n  RA[Note(1)].P.X := 'abc';\n  Result := 'reached';\nend;", "", true},
      {"a field the nested record lacks",
       "function main: string;\nbegin\n  RA[Note(1)].P.Z := Note(2);\n  Result := 'reached';\nend;", "", true},
      {"a field the element lacks, the index calling",
       "function main: string;\nbegin\n  RA[Note(1)].Z := Note(2);\n  Result := 'reached';\nend;", "error 104 at", true},
  });
}

// A var place is fixed when its argument is reached, before later arguments run. With K = 0,
// Delete(SA[K], NextK, NextK + 1) takes SA[0], then moves K to 2 and removes 2 characters from
// position 1, leaving 'cdef'. Insert then finds SA[2], and NextK makes K 3. Starting from K = 1
// instead, the Insert meets SA[3], past the bound, and gives error 171.
TEST_F(TargetForms, PlacesBesideArgumentsThatCall) {
  TargetFormsCases({
      {"Delete on an element, the count calling",
       "function main: string;\nvar i: Integer; t: string;\nbegin\n  SA[1] := 'abcdef';\n  i := 1;\n  t := '2';\n"
       "  Delete(SA[i], 1, StrToInt(t));\n  Result := SA[1];\nend;",
       "= cdef", true},
      {"Delete on an element whose index calls, the count calling",
       "function main: string;\nbegin\n  SA[1] := 'abcdef';\n  Delete(SA[Note(1)], Note(2), Note(3));\n"
       "  Result := SA[1] + Trace;\nend;",
       "= aef1,2,3,", false},
      {"the place taken before a later argument moves the index",
       "function main: string;\nbegin\n  SA[0] := 'abcdef';\n  SA[2] := 'uvw';\n  K := 0;\n"
       "  Delete(SA[K], NextK, NextK + 1);\n  Insert('z', SA[K], NextK);\n"
       "  Result := SA[0] + '/' + SA[2] + '/' + IntToStr(K) + Trace;\nend;",
       "= cdef/zuvw/3kkk", true},
      {"a later argument moving the index past the array",
       "function main: string;\nbegin\n  SA[1] := 'abcdef';\n  K := 1;\n"
       "  Delete(SA[K], NextK, NextK + 1);\n  Insert('z', SA[K], NextK);\n  Result := 'reached';\nend;",
       "error 171", true},
      {"a field whose text a later argument's call changes",
       "function Other: Integer;\nbegin\n  RA[0].T := 'other';\n  Result := 2;\nend;\n"
       "function main: string;\nbegin\n  RA[0].T := 'abcd';\n  Delete(RA[0].T, 1, Other);\n  Result := RA[0].T;\nend;",
       "", true},
      {"Insert into a field, the position calling",
       "function main: string;\nvar s: string;\nbegin\n  s := 'wxyz';\n  RA[0].T := 'abc';\n"
       "  Insert(Copy(s, 1, 2), RA[0].T, Pos('x', s));\n  Result := RA[0].T;\nend;",
       "= awxbc", true},
      {"Insert into a local record's field",
       "function main: string;\nvar r: TTfRec; s: string;\nbegin\n  s := 'wxyz';\n  r.T := 'abc';\n"
       "  Insert(Copy(s, 1, 2), r.T, Pos('x', s));\n  Result := r.T;\nend;",
       "= awxbc", true},
      {"a count that raises",
       "function main: string;\nbegin\n  SA[1] := 'abc';\n  Delete(SA[1], 1, StrToInt('q'));\n  Result := SA[1];\nend;",
       "", true},
      {"an element past the array",
       "function main: string;\nbegin\n  Delete(SA[Note(5)], 1, Note(1));\n  Result := 'reached';\nend;", "",
       false},
  });
}

// A set is an Integer with one bit for each element: [1, 5, 9] is 2 + 32 + 512 = 546, and the
// Trace "1," follows it in the result. That is why 40, past bit 31, is an error.
TEST_F(TargetForms, SetElementsThatCallOrAreIndexed) {
  // Plus joins and minus removes bits, which differs from arithmetic: [3, 0] + [0] stays 9, not
  // 10, and 22 less the set [1, 0] is 20, not 19. In the last case [2, 3] + [4] is 12 + 16 = 28;
  // then "5" and the Trace "3,4,5," follow, as Note(5) runs before Trace is read.
  TargetFormsCases({
      {"a set of a call, an element and a local",
       "function main: string;\nvar b: Integer; s: Variant;\nbegin\n  IA[1] := 5;\n  b := 9;\n"
       "  s := [Note(1), IA[1], b];\n  Result := IntToStr(s) + Trace;\nend;",
       "= 5461,", true},
      {"sets of elements whose index calls, joined",
       "function main: string;\nvar s: Variant;\nbegin\n  IA[2] := 3;\n"
       "  s := [IA[Note(2)], Note(0)] + [IA[1]];\n  Result := IntToStr(s) + Trace;\nend;",
       "= 92,0,", true},
      {"an element of a set that raises",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [Note(1) div Note(0), IA[1]];\n"
       "  Result := 'reached';\nend;",
       "error 103 at", true},
      {"a set with calls in a condition and a field",
       "function main: string;\nvar r: TTfRec;\nbegin\n  RA[1].P.X := 3;\n"
       "  if [RA[Note(1)].P.X] = [3] then Result := 'y' else Result := 'n';\n"
       "  r.P.Y := [Note(4)] + [Note(2)];\n  Result := Result + IntToStr(r.P.Y) + Trace;\nend;",
       "= y201,4,2,", true},
      {"a call beside a set whose elements call",
       "function Made(n: Integer): Variant;\nbegin\n  Trace := Trace + 'm';\n  Result := [n];\nend;\n"
       "function main: string;\nvar n: Integer; v: Variant;\nbegin\n  v := Made(1) + [Note(2)];\n"
       "  v := v + Made(Note(4)) - [Note(1), IA[0]];\n  n := v;\n  Result := IntToStr(n) + Trace;\nend;",
       "= 20m2,4,m1,", true},
      {"an element no Integer",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [2, NoteS('a')];\n  Result := 'reached';\nend;",
       "error 108", true},
      {"an element past 31 from a call",
       "function main: string;\nvar s: Variant;\nbegin\n  s := [1, Note(40)];\n  Result := 'reached';\nend;",
       "error", true},
      {"an index past the array in a set",
       "function main: string;\nvar i: Integer; s: Variant;\nbegin\n  i := 9;\n  s := [IA[i]];\n"
       "  Result := 'reached';\nend;",
       "error", true},
      {"a set beside calls, its elements read in order",
       "function main: string;\nvar n: Integer;\nbegin\n  IA[0] := 2;\n"
       "  n := [IA[0], Note(3)] + [Note(IA[0] + 2)];\n  Result := IntToStr(n) + IntToStr(Note(5)) + Trace;\nend;",
       "= 2853,4,5,", true},
  });
}

}  // namespace
}  // namespace kxtest
