// Chains after a call's arguments on host controls and lists: casts as
// owners of a member (of nil, of a freed object, of another class), owners
// freed on the way, event bindings through casts, texts beyond ASCII, and
// the place of store errors when the designator ran routines. Each source
// runs token-read and compiled alike (value, error, place, line, last
// error, stream, hook and name-event traces, last value).
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Builds the text by which two runs of a source are compared: the outcome and its places from
// ListenedOutcomeOf, then the last error, then the last value. The traces travel separately in
// Lines.
String ReviewChainOwnersRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // The value is fetched once, outside the try block, so that the handler can still ask it for its
  // type. A value without a text form is then told apart by its type code instead of ending the
  // run, and two runs that leave different kinds of value do not compare equal.
  const Variant V = P.Value();
  try {
    return Out + " value " + VarToStr(V);
  } catch (EVariantError&) {
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// Two lists, a button and an edit; Pick gives a list (nil past 1), Note
// traces the order of calls, Drop frees the first list, Clicked and Changed
// trace events, Gone frees the edit.
const char* const ReviewChainOwnersDecls =
    "unit X;\n"
    "var\n  A, B, Btn, Ed: TObject;\n  Trace: string;\n  Arr: array[0..2] of Integer;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function Pick(n: Integer): TObject;\nbegin\n"
    "  if n = 0 then Result := A else if n = 1 then Result := B else Result := nil;\nend;\n"
    "function Drop: string;\nbegin\n  A.Free;\n  Result := 'gone';\nend;\n"
    "function Gone: string;\nbegin\n  Ed.Free;\n  Result := 'gone';\nend;\n"
    "function Given: TObject;\nbegin\n  A.Free;\n  Result := A;\nend;\n"
    "procedure Clicked(Sender: TObject);\nbegin\n  Trace := Trace + 'c' + TButton(Sender).Caption;\nend;\n"
    "procedure Changed(Sender: TObject);\nbegin\n  Trace := Trace + '<' + TEdit(Sender).Text + '>';\nend;\n"
    "procedure Make;\nbegin\n  A := TStringList.Create;\n  B := TStringList.Create;\n"
    "  Btn := TButton.Create(nil);\n  Ed := TEdit.Create(nil);\nend;\n";

// Registers the bindings and host units before each test, since the shared declarations name
// TStringList, TButton and TEdit and would not stand without them.
class ReviewChainOwners : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// A cast does not check the class: the member is looked up on the object that is really there. A
// list cast to TEdit therefore takes Text, while a button cast to TEdit has no SelectAll and gives
// error 104. Nil and a freed variable also end as 104, but a number or a text that names no object
// is refused by the cast itself with EInvalidCast.
TEST_F(ReviewChainOwners, CastsOfNilFreedObjectsAndOtherClassesAsOwners) {
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"an edit's text through casts, read and assigned",
       "function main: string;\nbegin\n  Make;\n  TEdit(Ed).Text := 'a';\n  TEdit(Ed).Text := TEdit(Ed).Text + 'x';\n"
       "  Result := TEdit(Ed).Text;\nend;",
       "= ax", true},
      {"a button cast to an edit: its text assigned and read",
       "function main: string;\nbegin\n  Make;\n  TEdit(Btn).Text := 'x';\n  Result := '[' + TEdit(Btn).Text + ']';\nend;",
       "= [", true},
      {"a button cast to an edit: a method only an edit has",
       "function main: string;\nbegin\n  Make;\n  TEdit(Btn).SelectAll;\n  Result := 'reached';\nend;",
       "error 104 at 885 line 48: ", true},
      {"an edit cast to a button, a list cast to an edit",
       "function main: string;\nbegin\n  Make;\n  TButton(Ed).Caption := 'c';\n  TEdit(A).Text := 'x';\n"
       "  Result := TButton(Ed).Caption + TStrings(A).Text;\nend;",
       "= cx", true},
      {"a cast of a freed list, assigned",
       "function main: string;\nbegin\n  Make;\n  A.Free;\n  TStrings(A).Text := 'x';\n  Result := 'reached';\nend;",
       "error 104 at 884 line 49: ", true},
      {"a cast of a freed list, called",
       "function main: string;\nbegin\n  Make;\n  A.Free;\n  TStrings(A).Add('x');\n  Result := 'reached';\nend;",
       "error 104 at 896 line 49: ", true},
      {"a cast of a freed list, read",
       "function main: string;\nbegin\n  Make;\n  A.Free;\n  Result := TStrings(A).Text;\nend;",
       "error 104 at 906 line 49: ", true},
      {"a cast of a freed edit, assigned",
       "function main: string;\nbegin\n  Make;\n  Ed.Free;\n  TEdit(Ed).Text := 'x';\n  Result := 'reached';\nend;",
       "error 104 at 885 line 49: ", true},
      {"a cast of nil, assigned",
       "function main: string;\nbegin\n  TStrings(nil).Text := 'x';\n  Result := 'reached';\nend;",
       "error 104 at 866 line 47: ", true},
      {"a cast of a number that names no object",
       "function main: string;\nbegin\n  TStrings(5).Text := 'x';\n  Result := 'reached';\nend;",
       "EInvalidCast", true},
      {"a cast of a text, called",
       "function main: string;\nbegin\n  TStrings('abc').Add('x');\n  Result := 'reached';\nend;",
       "EInvalidCast", true},
      {"a cast given two values",
       "function main: string;\nbegin\n  Make;\n  TStrings(A, B).Text := 'x';\n  Result := 'reached';\nend;",
       "error 181 at 888 line 48: ", false},
      {"casts of casts and of a routine's result",
       "function main: string;\nbegin\n  Make;\n  TStrings(TObject(A)).Text := 'n';\n  TStringList(TObject(Pick(0))).Add('m');\n"
       "  TStrings(B).Text := 'b';\n  TStrings(Pick(1)).Text := Trim(TStrings(Pick(1)).Text) + 'q';\n"
       "  Result := TStrings(TObject(A)).CommaText + Trim(TStrings(B).Text);\nend;",
       "= n,mbq", true},
      {"a cast where a script routine has the class's name",
       "function TStrings(o: TObject): TObject;\nbegin\n  Trace := Trace + 'r';\n  Result := B;\nend;\n"
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Text := 'x';\n"
       "  Result := Trace + TStringList(B).CommaText + '/' + TStringList(A).CommaText;\nend;",
       "= /x", true},
  }, ReviewChainOwnersRun);
}

// Error codes tell apart what went wrong with an owner: 104 for a member that refuses, 112 for an
// owner freed after it was read, and 53 for a cast whose argument is already a freed object.
// Reading a property as a statement is no error.
TEST_F(ReviewChainOwners, MembersThatRefuseAndOwnersGoneOnTheWay) {
  // Error 112 is placed where the right side ends: 874 plus the 28 characters of the store gives
  // 902, the semicolon. In the 40-pass case odd passes fail at Add on nil, passes with i mod 4 = 2
  // fail at Pick(2), and 8, 20 and 32 fail at the last line, where i mod 3 is 2. List A ends with
  // 20 numbers and 10 lines of 'y', since its text ends in a line break before the 'y' is added;
  // that makes the 30.
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"a read-only property through a cast",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Count := 3;\n  Result := 'reached';\nend;",
       "error 104 at 874 line 48: ", true},
      {"a read-only property of a routine's result",
       "function main: string;\nbegin\n  Make;\n  Pick(Note(0)).Count := 3;\n  Result := 'reached';\nend;",
       "error 104 at 874 line 48: ", true},
      {"a method as a target",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Clear := 3;\n  Result := 'reached';\nend;",
       "error 104 at 874 line 48: ", true},
      {"a member no list has, assigned",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Nope := 3;\n  Result := 'reached';\nend;",
       "error 104 at 874 line 48: ", true},
      {"a member no list has, called",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Nope;\n  Result := 'reached';\nend;",
       "error 104 at 886 line 48: ", true},
      {"a property read as a statement",
       "function main: string;\nbegin\n  Make;\n  TStrings(A).Count;\n  Result := 'reached';\nend;",
       "= reached", true},
      {"an edit the right side frees",
       "function main: string;\nbegin\n  Make;\n  TEdit(Ed).Text := Gone + 'x';\n  Result := 'reached';\nend;",
       "error 112 at 902 line 48: ", true},
      {"a cast of a result its routine freed, assigned",
       "function main: string;\nbegin\n  Make;\n  TStrings(Given).Text := 'x';\n  Result := 'reached';\nend;",
       "error 53 at 888 line 48: ", true},
      {"a cast of a result its routine freed, called",
       "function main: string;\nbegin\n  Make;\n  TStrings(Given).Add('x');\n  Result := 'reached';\nend;",
       "error 53 at 888 line 48: ", true},
      {"a right side that raises on some passes, caught",
       "function main: string;\nvar i, z: Integer;\nbegin\n  Make;\n  for i := 0 to 3 do\n    try\n      z := i mod 2;\n"
       "      TStrings(A).Add(IntToStr(10 div z));\n      TStrings(B).Text := TStrings(B).Text + IntToStr(10 div z);\n"
       "    except\n      on E: Exception do Trace := Trace + E.Message + ';';\n    end;\n"
       "  Result := TStrings(A).CommaText + '|' + Trace;\nend;",
       "= 10,10|Division by zero;Division by zero;", true},
      {"an owner freed between passes, caught",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  for i := 0 to 2 do\n    try\n"
       "      TStrings(A).Text := IntToStr(i);\n      if i = 1 then A.Free;\n    except\n"
       "      on E: Exception do Trace := Trace + '!';\n    end;\n  Result := Trace;\nend;",
       "= !", true},
      {"owners that fail on every other pass of many, caught",
       "function main: string;\nvar i: Integer; o: TObject;\nbegin\n  Make;\n  for i := 0 to 39 do\n    try\n"
       "      if i mod 2 = 0 then o := A else o := nil;\n      TStrings(o).Add(IntToStr(i));\n"
       "      Pick(i mod 4).Text := TStrings(o).Text + 'y';\n      TEdit(Ed).Text := TEdit(Ed).Text + TStrings(Pick(i mod 3)).Text;\n"
       "    except\n      on E: Exception do Trace := Trace + IntToStr(i mod 10);\n    end;\n"
       "  Result := IntToStr(Length(TEdit(Ed).Text)) + ' ' + IntToStr(TStrings(A).Count) + ' ' + Trace;\nend;",
       "= 148 30 123567890134578901235679012345789", true},
      {"events bound, fired and let go through casts",
       "function main: string;\nbegin\n  Make;\n  TButton(Btn).Caption := 'k';\n  TButton(Btn).OnClick := Clicked;\n"
       "  TButton(Btn).Click;\n  TButton(Btn).OnClick := nil;\n  TButton(Btn).Click;\n"
       "  TEdit(Ed).OnChange := Changed;\n  TEdit(Ed).Text := 'p';\n  TEdit(Ed).Text := TEdit(Ed).Text + 'q';\n"
       "  Result := Trace;\nend;",
       "= ck<p><pq>", true},
  }, ReviewChainOwnersRun);
}

// Places: the statement that failed, counted in characters past texts
// beyond ASCII and over lines the statement spans.
TEST_F(ReviewChainOwners, TextsBeyondAsciiAndPlacesOfStoreErrors) {
  // Length and the error places both count bytes of UTF-8. The two texts take 8 and 4 bytes, hence
  // 12, and the four letters assigned to s take 11, which moves the failing statement from 904 to
  // 911. A refused store stays at the start of its statement even when the target spans three
  // lines. The array bound is reported later, at 866 + 17 = 883, after the right side was read.
  // Error 109 stands at the member's name: N2(4) starts at 942 and Text at 948.
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"texts beyond ASCII through a cast",
       "function main: string;\nbegin\n  Make;\n  TEdit(Ed).Text := 'ñ日本';\n"
       "  TEdit(Ed).Text := TEdit(Ed).Text + 'é́';\n"
       "  Result := TEdit(Ed).Text + IntToStr(Length(TEdit(Ed).Text));\nend;",
       "= ñ日本é́12", true},
      {"a member of nil a routine gives, after texts beyond ASCII",
       "function main: string;\nvar s: string;\nbegin\n  s := 'ñ日本語';\n  Make;\n  Pick(2).Text := s;\n"
       "  Result := 'reached';\nend;",
       "error 104 at 911 line 50: ", true},
      {"a target over three lines",
       "function main: string;\nbegin\n  Make;\n  TStrings(\n    Pick(2)).Text\n    := 'x';\n  Result := 'reached';\nend;",
       "error 104 at 874 line 48: ", true},
      {"a routine's call as a target",
       "function main: string;\nbegin\n  Note(1) := 3;\n  Result := 'reached';\nend;",
       "error 104 at 866 line 47: ", false},
      {"an Integer indexed with a call",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 0;\n  i[Note(1)] := 3;\n  Result := 'reached';\nend;",
       "error 176 at 892 line 49: ", true},
      {"an array index from a call past the end",
       "function main: string;\nbegin\n  Arr[Note(5)] := 3;\n  Result := 'reached';\nend;",
       "error 171 at 883 line 47: ", true},
      {"a character of a cast's text at a called index",
       "function main: string;\nbegin\n  Make;\n  TEdit(Ed).Text := 'abc';\n  TEdit(Ed).Text[Note(2)] := 'x';\n"
       "  Result := TEdit(Ed).Text;\nend;",
       "= axc", false},
      {"a character past a text's end at a called index",
       "function main: string;\nbegin\n  Trace := 'ab';\n  Trace[Note(9)] := 'x';\n  Result := Trace;\nend;",
       "ERangeError", true},
      {"no object from a routine whose last statement is another",
       "function N2(n: Integer): Integer;\nbegin\n  Result := n;\n  Trace := 'z';\nend;\n"
       "function main: string;\nbegin\n  N2(4).Text := 'x';\n  Result := 'reached';\nend;",
       "error 109 at 948 line 52: ", true},
      {"no object from such a routine, called",
       "function N2(n: Integer): Integer;\nbegin\n  Result := n;\n  Trace := 'z';\nend;\n"
       "function main: string;\nbegin\n  N2(4).Clear;\n  Result := 'reached';\nend;",
       "error 109 at 948 line 52: ", true},
      {"no object from a routine that sets no result",
       "function N3(n: Integer): TObject;\nbegin\n  Trace := 'z';\nend;\n"
       "function main: string;\nbegin\n  N3(4).Text := 'x';\n  Result := 'reached';\nend;",
       "error 109 at 933 line 51: ", true},
      {"no object from a procedure, called",
       "procedure Proc(n: Integer);\nbegin\n  Trace := 'p';\nend;\n"
       "function main: string;\nbegin\n  Proc(1).Clear;\n  Result := 'reached';\nend;",
       "error 109 at 929 line 51: ", true},
  }, ReviewChainOwnersRun);
}

// A class's member called with arguments, then a member of what it gives
// (a constructor's new object, a collection's new item).
TEST_F(ReviewChainOwners, ConstructorsWithMembersAfterTheirArguments) {
  // A new component belongs to O, so O.Free takes it along, also from the finally block when the
  // name 'a b' is refused for not being an identifier. In the first case the second Create runs
  // before ComponentCount is read, which makes the count 2. In the collection the items get IDs 0
  // and 1; moving the new one to index 0 gives ID 1 in front, a count of 2, and ID 0 in the fresh
  // collection: "120".
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"a new component's member, assigned and read",
       "function main: string;\nvar O: TComponent;\nbegin\n  O := TComponent.Create(nil);\n"
       "  TComponent.Create(O).Name := 'abc';\n"
       "  Result := TComponent.Create(O).ClassName + O.Components[0].Name + IntToStr(O.ComponentCount);\n"
       "  O.Free;\nend;",
       "= TComponentabc2", true},
      {"a new component refusing a name, in a finally",
       "function main: string;\nvar O: TComponent;\nbegin\n  O := TComponent.Create(nil);\n  try\n"
       "    TComponent.Create(O).Name := 'a b';\n  finally\n    O.Free;\n  end;\n  Result := 'reached';\nend;",
       "EComponentError", true},
      {"a collection's new item through a cast",
       "function main: string;\nvar C: TCollection;\nbegin\n  C := TCollection.Create(TCollectionItem);\n  C.Add;\n"
       "  TCollection(C).Add.Index := 0;\n"
       "  Result := IntToStr(C.Items[0].ID) + IntToStr(C.Count) + IntToStr(TCollection.Create(TCollectionItem).Add.ID);\n"
       "  C.Free;\nend;",
       "= 120", true},
  }, ReviewChainOwnersRun);
}

// Chains after a call read where no result is forced: conditions, loop
// bounds, case selectors.
TEST_F(ReviewChainOwners, ChainsInConditionsAndBounds) {
  // The while condition is read for counts 0, 1, 2 and 3, so Note leaves four entries in Trace;
  // the loop body calls Pick(0) directly and adds none. A chain kept from one pass to the next
  // would show as fewer entries or as a loop that does not end.
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"a while condition and an if condition on a routine's result",
       "function main: string;\nbegin\n  Make;\n  while Pick(Note(0)).Count < 3 do Pick(0).Add('x');\n"
       "  if TStrings(Pick(0)).Count = 3 then Result := 'three ' + Trace else Result := 'other';\nend;",
       "= three 0,0,0,0,", true},
      {"a for bound and a case selector through casts",
       "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  TStrings(A).CommaText := 'a,b,c';\n"
       "  for i := 0 to TStrings(A).Count - 1 do Trace := Trace + TStringList(A).Strings[i];\n"
       "  case TStrings(Pick(0)).Count of\n    3: Result := Trace;\n  else\n    Result := 'other';\n  end;\nend;",
       "= abc", false},
      {"a condition on nil a routine gives",
       "function main: string;\nbegin\n  Make;\n  if Pick(2).Count = 0 then Result := 'none';\nend;",
       "error 104", true},
  }, ReviewChainOwnersRun);
}

// Host names: HostList and HostOther give lists the host owns, KillList
// frees HostList and gives 'k'; every read and store of a name is traced
// as in ListenedOutcomeOf, and the outcome ends with what the lists hold.
struct TReviewChainOwnersHost {
  // Both lists belong to this struct. List becomes null once a script has asked for KillList, and
  // the code that reads it has to allow for that. The struct is handed on by reference, because a
  // copy would delete the same lists a second time.
  TStringList* List = nullptr;
  TStringList* Other = nullptr;
  // Gives a run two empty lists, whatever the run before left or freed. Deleting a null List after
  // KillList is harmless.
  void Renew() {
    delete List;
    delete Other;
    List = new TStringList();
    Other = new TStringList();
  }
  ~TReviewChainOwnersHost() {
    delete List;
    delete Other;
  }
};

// Runs a source with the host names answered from H. It sets its own handlers instead of leaving
// them to ListenedOutcomeOf, because HostList, HostOther and KillList need answers at each level
// of listening, including the one that traces nothing.
String ReviewChainOwnersHostRun(TKxInterpreterProgram& P, TReviewChainOwnersHost& H, const String& Source,
                                TListenTo Listen, std::vector<String>& Lines) {
  // PosBeg and GetCurPos are reached through this view of the same program, so the positions in
  // the traces follow the statement being run.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  // The lists are renewed before the source runs, because one H serves the several runs of a case.
  // Without this, a list filled or freed by one run would change the outcome of the next.
  H.Renew();
  // Statements are traced for ltStatements and ltAll. In the other case the handler is cleared,
  // not just left alone, so that the run with ltNothing has no statement hook at all.
  if (Listen != ltNothing)
    P.SetOnStatement(TNotifyEvent([&](TObject*) { Lines.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  else
    P.SetOnStatement(TNotifyEvent());
  // This handler is installed at each level, since the script depends on its answers; only the
  // tracing inside it depends on Listen. The entry is written before the name is matched, so
  // lookups that go unanswered here are traced as well.
  P.SetOnGetValue(TKxInterpreterGetValue(
      [&, Listen](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        if (Listen == ltAll)
          Lines.push_back("get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" +
                          IntToStr(E.PosBeg()));
        // Done is set only while the list exists. Once KillList has run, HostList is left
        // unanswered instead of handing out a pointer to a deleted list.
        if (SameText(Name, "HostList") && H.List) V = O2V(H.List), Done = true;
        if (SameText(Name, "HostOther") && H.Other) V = O2V(H.Other), Done = true;
        if (SameText(Name, "KillList")) {
          // The pointer is set to null right after the delete, so that neither Renew nor the
          // destructor deletes it again and the next lookup of HostList finds nothing. A second
          // KillList deletes null and still gives 'k'.
          delete H.List;
          H.List = nullptr;
          V = "k";
          Done = true;
        }
      }));
  // This handler only watches: it never touches its last parameter, so the store stays with the
  // program.
  P.SetOnSetValue(TKxInterpreterSetValue(
      [&, Listen](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs& Args, bool&) {
        if (Listen == ltAll)
          Lines.push_back("set " + Name + "=" + VarToStr(Value) + "/" + IntToStr(Args.Count) + "@" +
                          IntToStr(E.PosBeg()));
      }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  // The stream position is taken straight after the run, before anything else uses the program, so
  // that it shows where execution stopped.
  Out += " stream@" + IntToStr(E.GetCurPos());
  // The handlers hold references to this call's Lines and H. They are taken off before returning,
  // so that a later use of the program cannot call into them.
  P.SetOnStatement(TNotifyEvent());
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // A freed list leaves no " list" part, while an empty one leaves the word without items. The
  // outcome thus shows whether KillList ran as well as what the stores did.
  if (H.List) Out += " list " + H.List->GetCommaText();
  if (H.Other) Out += " other " + H.Other->GetCommaText();
  const Variant V = P.Value();
  try {
    return Out + " value " + VarToStr(V);
  } catch (EVariantError&) {
    return Out + " value of type " + IntToStr(V.Data().VType);
  }
}

// Does for the host-name cases what ExpectUnitCasesAgree does for the others: it puts the shared
// declarations before each source and the closing "end." behind it, then demands agreement at the
// three levels of listening.
void ReviewChainOwnersHostCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    const String Source = String(ReviewChainOwnersDecls) + C.Source + "\nend.";
    TReviewChainOwnersHost H;
    // The lambda carries H into a runner whose signature has no room for it. H is declared before
    // it and lives for the whole case, so the reference holds for each run below.
    auto Run = [&H](TKxInterpreterProgram& P, const String& S, TListenTo Listen, std::vector<String>& Lines) {
      return ReviewChainOwnersHostRun(P, H, S, Listen, Lines);
    };
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    // A case marked as compiled must also read no statement by tokens in its second run. Without
    // this check, a form that quietly fell back to token reading would still agree with itself and
    // pass.
    if (C.Compiled) {
      EXPECT_EQ(SecondRunTokenReads(Source, Run), 0u) << C.Name << "\n" << KxTokenReadKinds();
    }
  }
}

// Lists the host owns, read through host names, one freed by a name event
// while a statement that has it as its owner runs.
TEST_F(ReviewChainOwners, HostObjectsFreedByNameEvents) {
  // The owner is read first and freed by a later name event, so the use fails with error 112 where
  // the right side or the argument list ends: 866 + 41 = 907 for the store and 866 + 32 = 898 for
  // the call. In the loop, KillList sets Trace to 'k' on pass 2, and passes 2 and 3 each add '!'.
  // The store into HostOther comes after the failing Add, so that list holds just 0 and 1.
  ReviewChainOwnersHostCases({
      {"a host list through casts, read and assigned",
       "function main: string;\nbegin\n  TStrings(HostList).Text := 'a';\n"
       "  TStrings(HostList).Text := TStrings(HostList).Text + 'b';\n  Result := TStrings(HostList).CommaText;\nend;",
       "= a,b", true},
      {"a host list the right side's name event frees, assigned",
       "function main: string;\nbegin\n  TStrings(HostList).Text := KillList + 'x';\n  Result := 'reached';\nend;",
       "error 112 at 907 line 47: ", true},
      {"a host list an argument's name event frees, called",
       "function main: string;\nbegin\n  TStrings(HostList).Add(KillList);\n  Result := 'reached';\nend;",
       "error 112 at 898 line 47: ", true},
      {"a host list freed on one pass, the other list kept",
       "function main: string;\nvar i: Integer;\nbegin\n  for i := 0 to 3 do\n    try\n"
       "      if i = 2 then Trace := KillList;\n      TStrings(HostList).Add(IntToStr(i));\n"
       "      TStrings(HostOther).Text := TStrings(HostOther).Text + IntToStr(i);\n    except\n"
       "      on E: Exception do Trace := Trace + '!';\n    end;\n  Result := Trace;\nend;",
       "= k!!", true},
  });
}

// A conversion error raised while the owner of a member is read (by a
// statement of the routine whose result it is, or by a host method
// refusing its argument): the statement interpreter reads a statement's
// designator outside an expression, so that exception comes out as it is,
// at its own line, and a handler sees it as such.
TEST_F(ReviewChainOwners, ConversionErrorsOfAnOwnersRoutinePassThrough) {
  // The assignment of 'abc' to an Integer fails inside the routine, before it has given an owner,
  // so the error arises while the designator of the calling statement is still being read.
  const char* const Bad =
      "function Bad(n: Integer): TObject;\nvar i: Integer; v: Variant;\nbegin\n  v := 'abc';\n  i := v;\n"
      "  Result := A;\nend;\n";
  // These sources are named Strings because the table takes their c_str() pointers, which must
  // stay valid until the call below is done. The sources built inside the table are temporaries
  // that last until the end of that same statement.
  const String Assigned = String(Bad) + "function main: string;\nbegin\n  Make;\n  Bad(1).Text := 'x';\n"
                                        "  Result := 'reached';\nend;";
  const String Called = String(Bad) + "function main: string;\nbegin\n  Make;\n  Bad(1).Clear;\n"
                                      "  Result := 'reached';\nend;";
  const String Caught = String(Bad) + "function main: string;\nbegin\n  Make;\n  try\n    Bad(1).Text := 'x';\n"
                                      "  except\n    on E: Exception do Result := E.ClassName;\n  end;\nend;";
  // The place of the failing value decides the result. Pick(0) after A.Free is itself the owner
  // and keeps EVariantTypeCastError, but Pick(v + 1) fails within an argument and becomes error
  // 53. In the last case FindItemID(0) finds the item, Collection leads back to C, and only the
  // third link refuses 'abc'; it passes through just as a first link does.
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"assigned", Assigned.c_str(), "EVariantTypeCastError", true},
      {"called", Called.c_str(), "EVariantTypeCastError", true},
      {"caught", Caught.c_str(), "= EVariantTypeCastError", true},
      // A freed object given as the routine's result.
      {"a freed result, assigned",
       "function main: string;\nbegin\n  Make;\n  A.Free;\n  Pick(0).Text := 'x';\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
      {"a freed result, called",
       "function main: string;\nbegin\n  Make;\n  A.Free;\n  Pick(0).Clear;\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
      // A host method refusing its argument, the owner of a member.
      {"a host method's refusal, assigned",
       "function main: string;\nvar C: TCollection;\nbegin\n  C := TCollection.Create(TCollectionItem);\n  C.Add;\n"
       "  C.FindItemID('abc').Index := 0;\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
      {"a host method's refusal, called",
       "function main: string;\nvar C: TCollection;\nbegin\n  C := TCollection.Create(TCollectionItem);\n  C.Add;\n"
       "  C.FindItemID('abc').Free;\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
      {"an indexed member's refusal, called",
       "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('a');\n"
       "  L.Objects['x'].Free;\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
      // Only the designator's own links pass the error through: an
      // argument, a condition and a right side are read as expressions.
      {"an owner's argument",
       "function main: string;\nvar v: Variant;\nbegin\n  Make;\n  v := 'abc';\n  Pick(v + 1).Text := 'x';\n"
       "  Result := 'reached';\nend;",
       "error 53", true},
      {"a cast's argument, called", "function main: string;\nvar v: Variant;\nbegin\n  Make;\n  v := 'abc';\n  TStrings(Pick(v - 1)).Clear;\n"
       "  Result := 'reached';\nend;",
       "error 53", true},
      {"a call statement's argument",
       "function main: string;\nvar v: Variant;\nbegin\n  Make;\n  v := 'abc';\n  Pick(v - 1).Clear;\n"
       "  Result := 'reached';\nend;",
       "error 53", true},
      {"a condition",
       String(String(Bad) + "function main: string;\nbegin\n  Make;\n  if Bad(1).Count > 0 then Result := 'no';\n"
                            "  Result := 'reached';\nend;").c_str(),
       "error 53", true},
      {"a right side",
       String(String(Bad) + "function main: string;\nbegin\n  Make;\n  TStrings(B).Text := Bad(1).Text;\n"
                            "  Result := 'reached';\nend;").c_str(),
       "error 53", true},
      // A link further down the chain than the first.
      {"a later link",
       "function main: string;\nvar C: TCollection;\nbegin\n  C := TCollection.Create(TCollectionItem);\n  C.Add;\n"
       "  C.FindItemID(0).Collection.FindItemID('abc').Index := 0;\n  Result := 'reached';\nend;",
       "EVariantTypeCastError", true},
  }, ReviewChainOwnersRun);
}

// A raise in an owner's routine is thrown still (handlers and finally
// blocks see it, the statement after is not reached), assigned, called
// and caught.
TEST_F(ReviewChainOwners, RaisesInAnOwnersRoutineAreThrown) {
  // The 'b' is traced before the raise, which shows that the routine ran and how often. The line
  // that sets Result is not reached, so the statement using Boom never gets an owner.
  const String Boom = "function Boom(n: Integer): TObject;\nbegin\n  Trace := Trace + 'b';\n"
                      "  raise Exception.Create('boom ' + IntToStr(n));\n  Result := A;\nend;\n";
  const String Assigned = Boom + "function main: string;\nbegin\n  Make;\n  Boom(1).Text := 'x';\n  Result := 'reached';\nend;";
  const String Called = Boom + "function main: string;\nbegin\n  Make;\n  Boom(2).Clear;\n  Result := 'reached';\nend;";
  // Message and trace together read "boom 3bf": 'b' from the routine and 'f' from the finally
  // block. If the exception were only recorded and not thrown, 'after' would appear between them.
  const String Caught = Boom + "function main: string;\nbegin\n  Make;\n  try\n    try\n      Boom(3).Text := 'x';\n"
                               "      Trace := Trace + 'after';\n    finally\n      Trace := Trace + 'f';\n    end;\n"
                               "  except\n    on E: Exception do Result := E.Message + Trace;\n  end;\nend;";
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"assigned", Assigned.c_str(), "Exception: boom 1", true},
      {"called", Called.c_str(), "Exception: boom 2", true},
      {"caught", Caught.c_str(), "= boom 3bf", true},
  }, ReviewChainOwnersRun);
}

// A built-in routine's value before a '.' that is no object: the
// statement interpreter read it into the last value, which stays when the
// member is refused.
TEST_F(ReviewChainOwners, LastValueOfABuiltInOwnerThatIsNoObject) {
  // Copy gives 'bcd' and IntToStr gives '3', neither of them an object, so error 109 is placed at
  // the member's name: 866 + 20 for the call and 1 for the dot make 887. The value itself is
  // checked through the last value that the runner adds to the outcome, where both ways of running
  // must agree. For a later link the same holds: Pick(0).Text is a text, and a member of it is
  // refused.
  ExpectUnitCasesAgree(ReviewChainOwnersDecls, {
      {"assigned", "function main: string;\nbegin\n  Copy('abcdef', 2, 3).Text := 'x';\n  Result := 'reached';\nend;",
       "error 109 at 887 line 47: ", true},
      {"called", "function main: string;\nbegin\n  IntToStr(3).Clear;\n  Result := 'reached';\nend;",
       "error 109 at 878 line 47: ", true},
      {"a number, called", "function main: string;\nbegin\n  Length('abc').Clear;\n  Result := 'reached';\nend;",
       "error 109", true},
      {"a number, assigned", "function main: string;\nbegin\n  Length('abcd').Text := 'x';\n  Result := 'reached';\nend;",
       "error 109", true},
      {"caught", "function main: string;\nbegin\n  try\n    Copy('abcdef', 2, 3).Text := 'x';\n  except\n"
       "    Result := 'caught';\n  end;\nend;",
       "= caught", true},
      // A later link's value that is no object.
      {"a member's text, called", "function main: string;\nbegin\n  Make;\n  TStrings(A).Add('q');\n"
       "  Pick(0).Text.Clear;\n  Result := 'reached';\nend;",
       "error 109", true},
      {"a member's text, assigned", "function main: string;\nbegin\n  Make;\n  TStrings(A).Add('q');\n"
       "  Pick(0).Text.Text := 'x';\n  Result := 'reached';\nend;",
       "error 109", true},
      {"a routine's text", "function T: string;\nbegin\n  Result := 'tx';\nend;\n"
       "function main: string;\nbegin\n  T.Text := 'x';\n  Result := 'reached';\nend;",
       "error 109", false},
  }, ReviewChainOwnersRun);
}




// Logs every lookup and store it is asked for, where the stream stands.
class TReviewChainOwnersLogged : public TKxInterpreterProgram {
 public:
  TReviewChainOwnersLogged() : TKxInterpreterProgram(nullptr) {}
  // Holds lookups and stores in one sequence, so a comparison of two logs also catches a store
  // that moved before or after a lookup.
  std::vector<String> Log;
  // The entry is written before the inherited lookup runs, so a name that is not found, or whose
  // lookup raises, is logged too. The answer is passed on unchanged, which keeps the override from
  // altering the outcome.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + "@" +
                  IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()));
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
  // Logs the name and place of a store but not its value; a wrong value has to show in the outcome
  // or in the traces instead.
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()));
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

// The same forms in a program whose class overrides the lookups (its
// bodies take the asking way, reading nothing by tokens): outcome, traces
// and the lookups asked, in order, as the token reader gives them.
TEST_F(ReviewChainOwners, UnderADescendantThatOverridesLookups) {
  // These sources carry no wanted text, as the token reader's result is the measure. In the last
  // one the items have IDs 0 to 3. Moving ID 2 to the front gives the order 2, 0, 1, 3, so ID 1
  // has index 2, and 2 + Note(1) puts ID 3 at index 3, where it already was. The result is ID 2
  // followed by the trace "2,1,".
  const char* Cases[] = {
    "function main: string;\nbegin\n  Make;\n  TEdit(Ed).Text := 'a';\n  TEdit(Ed).Text := TEdit(Ed).Text + 'x';\n  Result := TEdit(Ed).Text;\nend;",
    "function main: string;\nbegin\n  Make;\n  Pick(2).Text := 'x';\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Make;\n  TStrings(A).Text := Drop + '!';\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Make;\n  A.Free;\n  TStrings(A).Add('x');\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Note(1) := 3;\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Make;\n  A.Free;\n  Pick(0).Text := 'x';\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Make;\n  A.Free;\n  Pick(0).Clear;\n  Result := 'reached';\nend;",
    "function main: string;\nvar v: Variant;\nbegin\n  Make;\n  v := 'abc';\n  Pick(v + 1).Text := 'x';\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  Copy('abcdef', 2, 3).Text := 'x';\n  Result := 'reached';\nend;",
    "function main: string;\nbegin\n  IntToStr(3).Clear;\n  Result := 'reached';\nend;",
    "function main: string;\nvar i: Integer;\nbegin\n  Make;\n  for i := 0 to 3 do\n    try\n      TStrings(Pick(i mod 3)).Add(IntToStr(i));\n    except\n      on E: Exception do Trace := Trace + '!';\n    end;\n  Result := IntToStr(TStrings(A).Count) + IntToStr(TStrings(B).Count) + Trace;\nend;",
    "function main: string;\nbegin\n  Make;\n  TButton(Btn).Caption := 'k';\n  TButton(Btn).OnClick := Clicked;\n  TButton(Btn).Click;\n  TButton(Btn).OnClick := nil;\n  TButton(Btn).Click;\n  Result := Trace;\nend;",
    "function main: string;\nvar C: TCollection; i: Integer;\nbegin\n  C := TCollection.Create(TCollectionItem);\n  for i := 1 to 4 do C.Add;\n  C.FindItemID(Note(2)).Index := 0;\n  C.FindItemID(3).Index := C.FindItemID(1).Index + Note(1);\n  Result := IntToStr(C.Items[0].ID) + Trace;\n  C.Free;\nend;",
  };
  for (const char* C : Cases) {
    const String Source = String(ReviewChainOwnersDecls) + C + "\nend.";
    // The comparison is made twice with new program objects, so the second round meets whatever
    // the first one left behind outside the programs.
    for (int Pass = 0; Pass < 2; ++Pass) {
      TReviewChainOwnersLogged Ask, Read;
      // Only Read is switched to token reading; Ask keeps its default way. Both are of the same
      // class, so their logs come from the same overrides and can be compared entry by entry.
      KxSetTokenReading(Read, true);
      std::vector<String> L1, L2;
      // The counter is not tied to one program, so only its growth counts. The check has to come
      // before Read runs, because the statements Read takes by tokens would otherwise be charged
      // to Ask.
      const std::uint64_t Before = KxTokenReadStatements();
      const String Got = ReviewChainOwnersRun(Ask, Source, ltAll, L1);
      EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C << "\n" << KxTokenReadKinds();
      const String Want = ReviewChainOwnersRun(Read, Source, ltAll, L2);
      EXPECT_EQ(Got, Want) << C << "\nrun " << Pass;
      EXPECT_EQ(L1, L2) << C << "\nrun " << Pass;
      // Equal outcomes are not enough here: the overrides must be asked for the same names at the
      // same places in the same order, since a descendant may answer differently from one request
      // to the next.
      EXPECT_EQ(Ask.Log, Read.Log) << C << "\nrun " << Pass;
      // Two empty logs would be equal as well, so this makes sure that the overrides were really
      // called.
      EXPECT_FALSE(Read.Log.empty()) << C;
    }
  }
}
}  // namespace
}  // namespace kxtest
