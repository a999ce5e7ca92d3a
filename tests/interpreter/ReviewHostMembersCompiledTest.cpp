// Member stores on owners that hold no live object (every kind of value a
// local, a Variant or a cast can hold, objects freed before or during the
// store), var parameters of library routines given what is no variable,
// and host names that change between runs. Each source runs token-read and
// compiled with the same value, error, place, line, last error, stream
// position, last value and hook traces.
#include <cstring>

#include "FormHelpers.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Points at a list on the stack of ExpectReviewMembersCases while that function runs its cases,
// and is null at other times. ReviewMembersAnswer is handed over as a plain function and can
// capture nothing, so the list reaches it through this variable. ReviewMembersRun clears and
// prints the list with no null test, so call it only from inside ExpectReviewMembersCases.
TStringList* ReviewMembersHostList = nullptr;

// Host names: HL (a list the fixture holds), HN (5), HS ('ab'), HNull
// (Null), HNil (nil).
bool ReviewMembersAnswer(const String& Name, Variant& V) {
  // The comma operator makes each of these lines do two things: V is assigned first, then true is
  // returned to say the name was answered. Names are compared without regard to case, as the
  // script language does.
  if (SameText(Name, "HL")) return V = O2V(ReviewMembersHostList), true;
  if (SameText(Name, "HN")) return V = 5, true;
  if (SameText(Name, "HS")) return V = String("ab"), true;
  // Null and nil are kept as two names because they are different values: HNull is a Variant
  // holding Null, while HNil is made by O2V like a real object, only with no object behind it. As
  // owners of a member store they can take different ways through the interpreter.
  if (SameText(Name, "HNull")) return V = Null(), true;
  if (SameText(Name, "HNil")) return V = O2V(nullptr), true;
  // Any other name is reported as not answered, with V left as it came in.
  return false;
}

// Runs one source one way and packs what must agree into a single string: the outcome, the last
// error, the program's last value and the lines left in the host list. Comparing two such strings
// then shows a store that went to the host list in one way of running and not in the other, even
// when both give the same result.
String ReviewMembersRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                        std::vector<String>& Lines) {
  // One list serves all the runs made under a call of ExpectReviewMembersCases, and some scripts
  // leave lines in it, for example HL.Text := 'a'. Without clearing it first, those lines would
  // show up in the outcome of the next run.
  ReviewMembersHostList->Clear();
  String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, ReviewMembersAnswer);
  Out = WithLastErrorLine(P, Out);
  const Variant V = P.Value();
  // The last value may be one that VarToStr can't turn into text and raises for. The type number
  // then takes its place, so that such a value is still compared and the exception doesn't end the
  // case. The number is read from the Variant itself, so an object the script has freed isn't
  // touched.
  try {
    return Out + " value " + VarToStr(V) + " host " + ReviewMembersHostList->CommaText();
  } catch (Exception&) {
    return Out + " value of type " + IntToStr(V.Data().VType) + " host " + ReviewMembersHostList->CommaText();
  }
}

// Note notes its argument (a digit) in Trace and gives it back; Drop frees
// the object it is given and gives a text; Make gives a new list.
const char* const ReviewMembersDecls =
    "unit R;\n"
    "type TCell = record X: Integer; S: string; end;\n"
    "const K = 'abc';\n"
    "var Trace: Integer; GS: string; GL: TStringList;\n"
    "function Note(n: Integer): Integer;\nbegin\n  Trace := Trace * 10 + n;\n  Result := n;\nend;\n"
    "function Drop(o: TObject): string;\nbegin\n  o.Free;\n  Result := 'x';\nend;\n"
    "function Make: TStringList;\nbegin\n  Result := TStringList.Create;\nend;\n";

// Lends a fresh host list to one group of cases. The pointer is set before the cases run, since
// the runner and the name handler both use it, and put back to null before HostList goes out of
// scope, so it never outlives the list on return.
void ExpectReviewMembersCases(std::initializer_list<TBothWaysCase> Cases) {
  TStringList HostList;
  ReviewMembersHostList = &HostList;
  ExpectUnitCasesAgree(ReviewMembersDecls, Cases, ReviewMembersRun);
  ReviewMembersHostList = nullptr;
}

}  // namespace

// Gives the tests below the bindings their scripts need: the test bindings, and the Classes
// adapter that supplies TStringList and the like. Tests on forms use a separate suite name with no
// fixture, as googletest doesn't allow TEST and TEST_F to share one suite.
class ReviewHostMembersCompiled : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // The initialiser of a static local runs the first time SetUp gets here and not again, so the
    // shared adapter is given the classes once, however many tests use the fixture. The returned
    // true is there just to give the static something to hold.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// `o.f := e` on owners of every kind that holds no object: the error, and
// whether the right side's calls ran (Trace), agree both ways.
TEST_F(ReviewHostMembersCompiled, OwnersHoldingNoObject) {
  // Trace shows the order of events in its digits. It starts at 0, Note(1) makes it 1, and a
  // handler that adds 9 makes it 19; had the store failed before its right side ran, it would be
  // 9. For the three host names in turn that is 192939 against 999. Set Trace to 0 at the start of
  // a new case, or its digits mean nothing.
  ExpectReviewMembersCases({
      {"a Char local",
       "function main: Integer;\nvar c: Char;\nbegin\n  Trace := 0;\n  c := 'a';\n  c.Text := IntToStr(Note(1));\n"
       "  Result := 1;\nend;",
       "error 109", true},
      {"a Boolean local",
       "function main: Integer;\nvar b: Boolean;\nbegin\n  Trace := 0;\n  b := True;\n  b.Tag := Note(1);\n  Result := 1;\nend;",
       "error 109", true},
      {"an Int64 local",
       "function main: Integer;\nvar n: Int64;\nbegin\n  Trace := 0;\n  n := 5;\n  n.Tag := Note(1);\n  Result := 1;\nend;",
       "error 109", true},
      {"a date local",
       "function main: Integer;\nvar d: TDateTime;\nbegin\n  Trace := 0;\n  d := Now;\n  d.Tag := Note(1);\n  Result := 1;\nend;",
       "error 109", true},
      {"a record local",
       "function main: Integer;\nvar r: TCell;\nbegin\n  Trace := 0;\n  r.X := 1;\n  r.Tag := Note(1);\n  Result := 1;\nend;",
       "", true},
      {"Variants holding each kind, caught in turn",
       "function main: Integer;\nvar v: Variant; i: Integer;\nbegin\n  Trace := 0;\n  for i := 1 to 6 do begin\n"
       "    case i of\n      1: v := 3;\n      2: v := 'ab';\n      3: v := True;\n      4: v := 1.5;\n      5: v := Null;\n"
       "      6: v := 'é日';\n    end;\n    try\n      v.Text := IntToStr(Note(i));\n    except\n"
       "      Trace := Trace * 10 + 9;\n    end;\n  end;\n  Result := Trace;\nend;",
       "", true},
      {"a Variant given Null, uncaught",
       "function main: Integer;\nvar v: Variant;\nbegin\n  Trace := 0;\n  v := Null;\n  v.Text := IntToStr(Note(1));\n"
       "  Result := 1;\nend;",
       "error 109", true},
      {"a Variant holding a number, the error caught, then a live list",
       "function main: string;\nvar v: Variant;\nbegin\n  Trace := 0;\n  v := 7;\n  try\n    v.Text := 'q';\n"
       "  except\n    Trace := 9;\n  end;\n  v := TStringList.Create;\n  v.Text := 'Grüße ✓';\n"
       "  Result := v.Text + IntToStr(Trace);\n  v.Free;\nend;",
       "= Grüße ✓\n9", true},
      {"a class reference in a Variant",
       "function main: Integer;\nvar v: Variant;\nbegin\n  Trace := 0;\n  v := TStringList;\n  try\n"
       "    v.Text := IntToStr(Note(1));\n  except\n    Trace := Trace * 10 + 9;\n  end;\n  Result := Trace;\nend;",
       "", true},
      {"host names holding no object, as owners",
       "function main: Integer;\nbegin\n  Trace := 0;\n  try\n    HN.Text := IntToStr(Note(1));\n  except\n"
       "    Trace := Trace * 10 + 9;\n  end;\n  try\n    HNil.Text := IntToStr(Note(2));\n  except\n"
       "    Trace := Trace * 10 + 9;\n  end;\n  try\n    HNull.Text := IntToStr(Note(3));\n  except\n"
       "    Trace := Trace * 10 + 9;\n  end;\n  Result := Trace;\nend;",
       "", true},
      {"a local given a host name holding a number",
       "function main: Integer;\nvar v: Variant;\nbegin\n  Trace := 0;\n  v := HN;\n  v.Text := IntToStr(Note(1));\n"
       "  Result := 1;\nend;",
       "error 109", true},
      {"an object function's Result set to nil, then stored into",
       "function MakeNil: TStringList;\nbegin\n  Result := nil;\n  Result.Text := IntToStr(Note(1));\nend;\n"
       "function main: Integer;\nbegin\n  Trace := 0;\n  MakeNil;\n  Result := 1;\nend;",
       "error 109", true},
      {"a unit-level list never assigned",
       "function main: Integer;\nbegin\n  Trace := 0;\n  GL.Text := IntToStr(Note(1));\n  Result := 1;\nend;", "", true},
  });
}

// Objects freed before or while a member is stored: by the right side, by
// a routine through another variable, through a Variant.
TEST_F(ReviewHostMembersCompiled, OwnersFreedAroundTheStore) {
  // Drop frees the object it is given and returns 'x', so in L.Text := Drop(L) the owner is alive
  // when the statement starts and gone when the value is ready to store. Other cases free the list
  // earlier through a second variable, which leaves the first one still holding the old reference.
  // The case wanting "caught,b" then gives that same variable a new list, so a refusal must not
  // stick to the variable.
  ExpectReviewMembersCases({
      {"a local list the right side frees",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Text := Drop(L);\n"
       "  Result := 1;\nend;",
       "", true},
      {"a Variant's list the right side frees",
       "function main: Integer;\nvar v: Variant;\nbegin\n  v := TStringList.Create;\n  v.Text := Drop(v);\n"
       "  Result := 1;\nend;",
       "", true},
      {"a Variant holding a list freed through a local",
       "function main: Integer;\nvar L: TStringList; v: Variant;\nbegin\n  Trace := 0;\n  L := TStringList.Create;\n"
       "  v := L;\n  L.Free;\n  v.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
       "", true},
      {"a unit-level list freed by a routine, stored into through a local",
       "procedure Gone;\nbegin\n  GL.Free;\nend;\n"
       "function main: Integer;\nvar x: TStringList;\nbegin\n  Trace := 0;\n  GL := TStringList.Create;\n  x := GL;\n"
       "  Gone;\n  x.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
       "", true},
      {"a freed list, caught, then a new one in the same local",
       "function main: string;\nvar L, x: TStringList;\nbegin\n  L := TStringList.Create;\n  x := L;\n  L.Free;\n"
       "  try\n    x.Text := 'a';\n  except\n    Result := 'caught,';\n  end;\n  x := Make;\n  x.Text := 'b';\n"
       "  Result := Result + x.Text;\n  x.Free;\nend;",
       "= caught,b", true},
      {"nested members of a nil local and a nil host name",
       "function main: Integer;\nvar o: TButton;\nbegin\n  Trace := 0;\n  o := nil;\n  try\n"
       "    o.Font.Size := Note(1);\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
       "  HNil.Font.Size := Note(2);\n  Result := Trace;\nend;",
       "", true},
      {"an array's element and a record's field holding nil",
       "type TBox = record O: TStringList; end;\n"
       "function main: Integer;\nvar a: array[1..2] of TStringList; r: TBox;\nbegin\n  Trace := 0;\n  a[1] := nil;\n"
       "  r.O := nil;\n  try\n    a[1].Text := IntToStr(Note(1));\n  except\n    Trace := Trace * 10 + 9;\n  end;\n"
       "  r.O.Text := IntToStr(Note(2));\n  Result := Trace;\nend;",
       "", true},
      {"a Variant's list freed through the Variant",
       "function main: Integer;\nvar v: Variant;\nbegin\n  Trace := 0;\n  v := TStringList.Create;\n  v.Free;\n"
       "  v.Text := IntToStr(Note(1));\n  Result := 1;\nend;",
       "", true},
      {"a unit-level list the right side frees",
       "function main: Integer;\nbegin\n  GL := Make;\n  GL.Text := Drop(GL);\n  Result := 1;\nend;", "", true},
      {"a right side that raises, the last value after it",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  Result := 4;\n  L := TStringList.Create;\n  try\n"
       "    L.Text := IntToStr(StrToInt('x'));\n  finally\n    L.Free;\n  end;\nend;",
       "", true},
      {"a list made by a call, stored into at once",
       "function main: Integer;\nbegin\n  Make.Text := 'a';\n  Result := 1;\nend;", "", true},
  });
}

// Casts as owners of member stores.
TEST_F(ReviewHostMembersCompiled, CastsAsOwners) {
  // The case with two arguments is the one here whose last flag is false. The same source stands
  // in DISABLED_FaultsFound with true, where its note says it falls back to the token reader, so
  // keep the two in step when either changes.
  ExpectReviewMembersCases({
      {"a cast given two arguments",
       "function main: Integer;\nvar A, B: TStringList;\nbegin\n  Result := 1;\n  A := TStringList.Create;\n"
       "  B := A;\n  TStrings(A, B).Text := 'x';\n  A.Free;\nend;",
       "", false},
      {"a cast of a live list",
       "function main: string;\nvar o: TObject;\nbegin\n  o := TStringList.Create;\n  TStringList(o).Text := 'x';\n"
       "  Result := TStringList(o).Text;\n  o.Free;\nend;",
       "= x", true},
      {"a cast of a host list",
       "function main: Integer;\nbegin\n  TStrings(HL).CommaText := 'a,b';\n  Result := HL.Count;\nend;", "= 2", true},
      {"a cast of nil",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  TStrings(nil).Text := IntToStr(Note(1));\nend;", "",
       true},
      {"casts of a text, a Variant's number and a host number",
       "function main: Integer;\nvar v: Variant; i: Integer;\nbegin\n  Trace := 0;\n  v := 3;\n  Result := 1;\n"
       "  for i := 1 to 3 do\n    try\n      case i of\n        1: TStrings('ab').Text := IntToStr(Note(1));\n"
       "        2: TStrings(v).Text := IntToStr(Note(2));\n        3: TStringList(HN).Text := IntToStr(Note(3));\n"
       "      end;\n    except\n      Trace := Trace * 10 + 9;\n    end;\n  Result := Trace;\nend;",
       "", true},
      {"a cast of a number on the right, the last value after the error",
       "function main: Integer;\nvar o: TStrings;\nbegin\n  Result := 1;\n  o := TStrings(HN);\nend;", "", true},
      {"a cast of a number read for a member, the last value after the error",
       "function main: Integer;\nbegin\n  Result := 1;\n  Result := TStrings(HN).Count;\nend;", "", true},
      {"a cast of a freed list",
       "function main: Integer;\nvar o: TStringList;\nbegin\n  Trace := 0;\n  Result := 1;\n  o := TStringList.Create;\n"
       "  o.Free;\n  TStrings(o).Text := IntToStr(Note(1));\nend;",
       "", true},
  });
}

// Members given to var parameters: the evaluator's reading finds whether
// each is a place (a field of a record a Variant holds) or none (a
// property, a list's line), which the routine then refuses.
TEST_F(ReviewHostMembersCompiled, MembersGivenToVarParameters) {
  // Put in front of the two sources that call it, since the declarations shared by the cases have
  // no such routine. It adds to its parameter, so a call wrongly let through on L.Count would have
  // to write to a property.
  const char* const Bump = "procedure Bump(var n: Integer);\nbegin\n  n := n + 1;\nend;\n";
  // Wanted is "refused refused 1abc": one word from each handler, then the count still 1 and the
  // line still 'abc', which shows that neither refused call changed the list. This string and
  // Uncaught are named locals so that the pointers from c_str() stay good until the cases have
  // run.
  const std::string Refused = std::string(Bump) +
      "function main: string;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Add('abc');\n"
      "  try\n    Bump(L.Count);\n  except\n    Result := 'refused ';\n  end;\n"
      "  try\n    Delete(L[0], 1, 1);\n  except\n    Result := Result + 'refused ';\n  end;\n"
      "  Result := Result + IntToStr(L.Count) + L[0];\n  L.Free;\nend;";
  const std::string Uncaught = std::string(Bump) +
      "function main: Integer;\nvar L: TStringList;\nbegin\n  Trace := 0;\n  L := TStringList.Create;\n"
      "  Result := 1;\n  Bump(L.Count);\nend;";
  // How the first case comes to "12llo hello": 'hello' loses its first letter and gets '1' at
  // position 2, giving 'e1llo'; the second round makes that '1llo' and then '12llo'. The edits
  // must land in the record inside the Variant, and C.S must still read 'hello', because V := C
  // took a copy.
  ExpectReviewMembersCases({
      {"a text field of a record a Variant holds, edited by the library's routines",
       "function main: string;\nvar V: Variant; C: TCell; i: Integer;\nbegin\n  C.S := 'hello';\n  V := C;\n"
       "  for i := 1 to 2 do begin\n    Delete(V.S, 1, 1);\n    Insert(IntToStr(i), V.S, 2);\n  end;\n"
       "  Result := V.S + ' ' + C.S;\nend;",
       "= 12llo hello", true},
      {"an object's property and a list's line refused, the script going on", Refused.c_str(),
       "= refused refused 1abc", true},
      {"an object's property refused, uncaught", Uncaught.c_str(), "error 191", true},
      {"a host list's property", "function main: Integer;\nbegin\n  Result := 1;\n  HL.Text := 'a';\n  Delete(HL.Text, 1, 1);\nend;",
       "error 191", true},
  });
}

// Var parameters of library routines given what is no variable: literals,
// sums, calls, constants, elements of constants, properties.
TEST_F(ReviewHostMembersCompiled, LibraryVarParametersGivenNoVariable) {
  // Where Note stands in another argument, Trace tells whether that argument was worked out before
  // the call was refused. The last case checks that real variables are still taken: 'abcd' becomes
  // 'acd' and then 'a日cd', 'xyz' is cut to 'xy', and Find changes i from 5 to 0, which together
  // give "a日cdxy0". The list is sorted first because Find searches a sorted list.
  ExpectReviewMembersCases({
      {"Delete given a literal",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  Delete('abc', Note(1), 1);\nend;", "", true},
      {"Delete given a sum",
       "function main: Integer;\nvar s: string;\nbegin\n  Trace := 0;\n  s := 'ab';\n  Result := 1;\n"
       "  Delete(s + 'c', Note(1), 1);\nend;",
       "", true},
      {"Delete given a constant",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  Delete(K, Note(1), 1);\nend;", "", true},
      {"Insert given a constant's copy",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  Insert(IntToStr(Note(1)), Copy(K, 1, 2), 1);\nend;", "",
       true},
      {"SetLength given a literal",
       "function main: Integer;\nbegin\n  Result := 1;\n  SetLength('ab', 1);\nend;", "", true},
      {"SetLength given a call",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  SetLength(IntToStr(Note(1)), 1);\nend;", "", true},
      {"DateTimeToString given a literal",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  DateTimeToString('x', 'yyyy', Note(1));\nend;", "", true},
      {"text routines given literals for their var parameters",
       "function main: Integer;\nvar i: Integer;\nbegin\n  Trace := 0;\n  for i := 1 to 2 do\n    try\n      case i of\n"
       "        1: FmtStr('x', '%d', [Note(1)]);\n        2: AnsiExtractQuotedStr('''a''' + IntToStr(Note(2)), '''');\n"
       "      end;\n    except\n      Trace := Trace * 10 + 9;\n    end;\n  Result := Trace;\nend;",
       "", true},
      {"elements of a constant for var parameters",
       "function main: Integer;\nvar L: TStringList; i: Integer;\nbegin\n  Trace := 0;\n  L := TStringList.Create;\n"
       "  Result := 0;\n  for i := 1 to 2 do\n    try\n      case i of\n        1: Delete(K[1], 1, 1);\n"
       "        2: SetLength(K, Note(2));\n      end;\n    except\n"
       "      Trace := Trace * 10 + 9;\n    end;\n  L.Free;\n  Result := Trace;\nend;",
       "", true},
      {"Delete given a host name and a host property",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  HL.Text := 'abc';\n  try\n    Delete(HS, 1, 1);\n"
       "  except\n    Trace := 9;\n  end;\n  Delete(HL.Text, Note(1), 1);\n  Result := Trace;\nend;",
       "", true},
      {"Delete given a host name",
       "function main: Integer;\nbegin\n  Result := 1;\n  Delete(HS, 1, 1);\nend;", "", true},
      {"variables still given to each of them",
       "function main: string;\nvar s, t: string; i: Integer; L: TStringList;\nbegin\n  s := 'abcd';\n  Delete(s, 2, 1);\n"
       "  Insert('日', s, 2);\n  t := 'xyz';\n  SetLength(t, 2);\n  i := 5;\n"
       "  L := TStringList.Create;\n  L.Add('a');\n  L.Sorted := True;\n  L.Find('a', i);\n  L.Free;\n"
       "  Result := s + t + IntToStr(i);\nend;",
       "= a日cdxy0", true},
  });
}

// Probes that show faults.
// A method's var parameter given a call's result or a literal is refused
// with error 191 compiled as it is read by tokens (compiled, Find once
// took them and ran on).
TEST_F(ReviewHostMembersCompiled, MethodsRefuseNoVariableForAVarParameter) {
  // The loop case wants 31: three refused calls add 10 each, then Find with the variable k finds
  // 'a' at index 0 and adds 0 + 1. Had the literal been taken, nothing would be raised and the
  // result would be 1. The closing call also shows that the refusals leave the method usable with
  // a proper variable.
  ExpectReviewMembersCases({
      {"a list's Find given a call's result for its index",
       "function main: Integer;\nvar L: TStringList;\nbegin\n  Trace := 0;\n  Result := 1;\n  L := TStringList.Create;\n"
       "  try\n    L.Add('a');\n    L.Find('a', Note(1));\n  finally\n    L.Free;\n  end;\nend;",
       "error 191", true},
      {"a list's Find given a literal, in a loop that catches",
       "function main: Integer;\nvar L: TStringList; i, k: Integer;\nbegin\n  Result := 0;\n  L := TStringList.Create;\n"
       "  L.Add('a');\n  for i := 1 to 3 do\n    try\n      L.Find('a', 5);\n    except\n      Result := Result + 10;\n    end;\n"
       "  if L.Find('a', k) then Result := Result + k + 1;\n  L.Free;\nend;",
       "= 31", true},
  });
}

// Googletest builds a test whose name starts with DISABLED_ but passes over it unless disabled
// tests are asked for, so these cases must still compile.
TEST_F(ReviewHostMembersCompiled, DISABLED_FaultsFound) {
  ExpectReviewMembersCases({
      // The compiled body leaves 1 as the last value after the cast fails,
      // the token reader leaves it empty.
      {"a cast of a number",
       "function main: Integer;\nbegin\n  Trace := 0;\n  Result := 1;\n  TStrings(5).Text := IntToStr(Note(1));\nend;", "",
       true},
      // The same with a host name's number cast.
      {"a cast of a number, the last value after the error",
       "function main: Integer;\nbegin\n  Result := 1;\n  TStrings(HN).Text := 'x';\nend;", "", true},
      // Falls back to the token reader (TCallAssign given up).
      {"a cast given two arguments",
       "function main: Integer;\nvar A, B: TStringList;\nbegin\n  Result := 1;\n  A := TStringList.Create;\n"
       "  B := A;\n  TStrings(A, B).Text := 'x';\n  A.Free;\nend;",
       "", true},
      // Falls back to the token reader (TCallAssign given up).
      {"Delete given a host object's property",
       "function main: Integer;\nbegin\n  Trace := 0;\n  HL.Text := 'abc';\n  Result := 1;\n  Delete(HL.Text, Note(1), 1);\nend;",
       "", true},
  });
}

// Host variables and constants that change between runs of one program,
// through the host routine ReviewMembersStep: the first run finds a host
// variable holding 10, the second 15, the third none, the fourth a
// constant 20 of the name. Each run reads what the host holds then, as a
// token reader taken through the same steps does.
namespace {
// The host routine is registered once and stays in the shared adapter, so it can't capture a
// test's local programs. It finds the program to act on here and that program's step counter in
// ReviewMembersStepNow. Set both before each run.
TKxInterpreterProgram* ReviewMembersStepping = nullptr;
int* ReviewMembersStepNow = nullptr;
}  // namespace

TEST_F(ReviewHostMembersCompiled, HostNamesChangedBetweenRuns) {
  // The comma gives the static its value after AddFunction has run, so the routine is registered
  // once even if the test is repeated in one process.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewMembersStep",
                                [](Variant& V, TKxInterpreterArgs&) {
                                  auto* Vars = ReviewMembersStepping->GetAdapter()->SrcVars();
                                  // Takes the current step and moves the counter on, so each run
                                  // of the script, which calls the routine once, makes one change.
                                  // The change comes while main is already running and before it
                                  // reads HV, so a value of HV settled before the run started
                                  // would be out of date.
                                  const int Step = (*ReviewMembersStepNow)++;
                                  if (Step == 0) Vars->AddVar("", "HV", "Integer", varInteger, 10, nullptr);
                                  // By now HV holds 11, since the first run stored its result
                                  // there. The variable is deleted before it is added again, so
                                  // that the name stands once and holds 15.
                                  if (Step == 1) {
                                    Vars->DeleteVar("", "HV");
                                    Vars->AddVar("", "HV", "Integer", varInteger, 15, nullptr);
                                  }
                                  if (Step == 2) Vars->DeleteVar("", "HV");
                                  // The name was removed in the step before, so the constant is
                                  // now the one holder of HV. Reading it could give 21 for HV + 1,
                                  // but main also stores into HV, and the test wants an error from
                                  // this step.
                                  if (Step == 3) ReviewMembersStepping->GetAdapter()->AddConst("", "HV", 20);
                                  V = 0;
                                },
                                0, {}, varInteger),
                            true);
  (void)Once;
  const String Source =
      "unit U;\nfunction main: Integer;\nbegin\n  ReviewMembersStep;\n  Result := 0;\n  Result := HV + 1;\n"
      "  HV := Result;\n  Result := HV;\nend;\nend.";
  // Both programs are made outside the loop, because the test is about one program meeting changed
  // host names from run to run. Each has its own counter, so both go through steps 0 to 3 in the
  // same order.
  TKxInterpreterProgram Compiled(nullptr);
  TTokenRead Read;
  int ReadStep = 0, CompiledStep = 0;
  for (int Step = 0; Step <= 3; ++Step) {
    ReviewMembersStepping = &Read;
    ReviewMembersStepNow = &ReadStep;
    // The token reader goes first and its outcome becomes the wanted one. The two pointers are
    // switched before each run, or the routine would change the variables of the other program.
    const String Want = WithLastErrorLine(Read, OutcomeOf(Read, Source));
    ReviewMembersStepping = &Compiled;
    ReviewMembersStepNow = &CompiledStep;
    EXPECT_EQ(WithLastErrorLine(Compiled, OutcomeOf(Compiled, Source)), Want) << "step " << Step;
    // Checks the token reader against fixed answers too, so the two ways can't pass by being wrong
    // together. Two characters are enough: 10 + 1 gives "11", 15 + 1 gives "16", and steps 2 and 3
    // must start like "error".
    EXPECT_EQ(Want.substr(0, 2), Step == 0 ? "11" : Step == 1 ? "16" : "er") << Want;
  }
  // Read and Compiled end with this test, so the pointers to them and to their counters are
  // cleared.
  ReviewMembersStepping = nullptr;
  ReviewMembersStepNow = nullptr;
}

// A handler for every name, set by the host routine ReviewMembersWatch
// while the script runs, that raises for Boom, answers Odd with an empty
// value and Nothing with Null, and notes each name it is asked.
namespace {
// The adapter of the program being run, where ReviewMembersWatch adds its handler. Like
// ReviewMembersAsked, it is set just before each run, because the routine is registered once and
// knows neither the program nor its log.
TKxInterpreterAdapter* ReviewMembersWatched = nullptr;
String* ReviewMembersAsked = nullptr;
}  // namespace

TEST_F(ReviewHostMembersCompiled, HandlerOfEveryNameRaisingOrOdd) {
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewMembersWatch",
                                [](Variant&, TKxInterpreterArgs&) {
                                  String* Log = ReviewMembersAsked;
                                  ReviewMembersWatched->AddOnGet(TKxInterpreterGetHandler(
                                      [Log](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args,
                                            bool& Done) {
                                        *Log += Name + "/" + IntToStr(Args.Count) + " ";
                                        // The name has been logged by this point, so a read that
                                        // raises still counts as asked. Names other than these
                                        // three are logged too, but Done is left alone, so the
                                        // handler doesn't claim them.
                                        if (SameText(Name, "Boom")) throw Exception("boom");
                                        // Setting Done makes the empty value a real answer;
                                        // without it the name would pass as one the handler
                                        // doesn't know. Odd gives an empty Variant and Nothing
                                        // gives Null, two values that can convert differently when
                                        // joined to a string or stored in a property.
                                        if (SameText(Name, "Odd")) V = Variant(), Done = true;
                                        if (SameText(Name, "Nothing")) V = Null(), Done = true;
                                      }));
                                },
                                0, {}, 0),
                            true);
  (void)Once;
  // Each body follows the call to ReviewMembersWatch in main, so the handler is in place before
  // the names are read. In the second body, Boom raises before Sq can be called, so t keeps 1 and
  // the handler makes it 11.
  const char* const Bodies[] = {
      "  t := Sq(2) + Boom;\n  Result := t;",
      "  t := 1;\n  try\n    t := Sq(Boom);\n  except\n    t := t + 10;\n  end;\n  Result := t;",
      "  s := 'a';\n  s := s + Odd;\n  Result := Length(s);",
      "  Result := 1;\n  L := nil;\n  L.Text := Odd;",
      "  L := TStringList.Create;\n  L.Text := Nothing;\n  Result := L.Count;\n  L.Free;",
      "  Result := 2;\n  Delete(s, Sq(Boom), 1);",
      "  Result := 3;\n  Delete(Odd, 1, 1);",
      "  Result := Sq(3);\n  Nothing.Text := 'x';",
  };
  for (const char* Body : Bodies) {
    const String Source = String("unit H;\nfunction Sq(n: Integer): Integer;\nbegin\n  Result := n * n;\nend;\n"
                                 "function main: Integer;\nvar t: Integer; s: string; L: TStringList;\nbegin\n"
                                 "  ReviewMembersWatch;\n") +
                          Body + "\nend;\nend.";
    // New programs for each body, so that handlers added to a program's adapter by one body aren't
    // there for the next.
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    // Points the host routine at this program and log, empties the log, then runs the source. As
    // in ReviewMembersRun, a last value with no text form is compared by its type number.
    auto Outcome = [&](TKxInterpreterProgram& P, String& Log) {
      ReviewMembersWatched = P.GetAdapter();
      ReviewMembersAsked = &Log;
      Log = "";
      String Out = WithLastErrorLine(P, OutcomeOf(P, Source));
      try {
        return Out + " value " + VarToStr(P.Value());
      } catch (Exception&) {
        return Out + " value of type " + IntToStr(P.Value().Data().VType);
      }
    };
    for (int Run = 1; Run <= 2; ++Run) {
      String WantAsked, Asked;
      const String Want = Outcome(Read, WantAsked);
      // Taken after the token reader's run and just before the compiled one, so the difference
      // below counts what the compiled run alone read by tokens.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(Outcome(Compiled, Asked), Want) << Body << " run " << Run;
      // The log holds each name with its number of arguments in the order asked, so a name asked
      // twice, left out or asked out of turn fails here even when the results agree.
      EXPECT_EQ(Asked, WantAsked) << Body << " run " << Run;
      // The limit holds for the second run alone: from then on the compiled program may read no
      // statement by tokens. A failure also prints KxTokenReadKinds.
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Body << "\n" << KxTokenReadKinds();
    }
  }
  ReviewMembersWatched = nullptr;
  ReviewMembersAsked = nullptr;
}

// Member stores in a form's methods on locals holding no object, a
// control freed through another variable, and a local named like one of
// the form's controls (the form answers that name first).
namespace {
// Note adds its text to FLog before the store takes place, so the log tells whether the right side
// ran. The unit, class and control names must match the form built in ReviewMembersFormCall:
// RmForm, TRmForm and Edit1.
const char* const ReviewMembersFormPas = R"(unit RmForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TRmForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function Note(S: string): string;
    function NilLocal: string;
    function NumberVariant: string;
    function FreedControl: string;
    function ShadowingLocal: string;
    function LiveControl: string;
  end;
implementation
function TRmForm.Note(S: string): string;
begin
  FLog := FLog + S + ',';
  Result := S;
end;
function TRmForm.NilLocal: string;
var o: TEdit;
begin
  o := nil;
  try
    o.Text := Note('a');
  except
    FLog := FLog + 'caught,';
  end;
  o.Text := Note('b');
  Result := FLog;
end;
function TRmForm.NumberVariant: string;
var v: Variant;
begin
  v := 4;
  v.Text := Note('a');
  Result := FLog;
end;
function TRmForm.FreedControl: string;
var o: TEdit;
begin
  o := Edit1;
  Edit1.Free;
  o.Text := Note('a');
  Result := FLog;
end;
function TRmForm.ShadowingLocal: string;
var Edit1: TEdit;
begin
  Edit1 := nil;
  Edit1.Text := Note('a');
  Result := FLog;
end;
function TRmForm.LiveControl: string;
var o: TEdit;
begin
  o := Edit1;
  o.Text := Note('Grüße ✓');
  Result := FLog + Edit1.Text;
end;
end.
)";

// Calls one method of the form and gives its outcome. The unit's folder is a static local, made at
// the first call and then shared by the later calls, whichever interpreter they use.
String ReviewMembersFormCall(TKxInterpreterFm& P, const char* Method) {
  static const TFormUnitFolder Made("rmform", "RmForm", ReviewMembersFormPas, EditFormDfm("RmForm"));
  return FormMethodOutcome(P, Made.Unit, "RmForm", Method);
}
}  // namespace

TEST(ReviewHostMembersCompiledForms, OwnersHoldingNoObjectInMethods) {
  // Want is the start of the wanted outcome. FreedControl asks for just "error", with no number.
  // ShadowingLocal wants "= a," and no error although its local was set to nil, because the name
  // reaches the form's control. LiveControl gives the logged text with its comma, then the same
  // text read back from Edit1.
  const struct {
    const char *Method, *Want;
  } Cases[] = {{"NilLocal", "error 109"},     {"NumberVariant", "error 109"}, {"FreedControl", "error"},
               {"ShadowingLocal", "= a,"}, {"LiveControl", "= Grüße ✓,Grüße ✓"}};
  for (const auto& C : Cases) {
    TEditFormReadFm Read;
    const String Want = ReviewMembersFormCall(Read, C.Method);
    // Compares as many characters as the case gives, which lets the short "error" match whatever
    // follows it. The compiled runs below are held to the whole of the token reader's outcome.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    // One compiled interpreter makes both runs, so the second can use what the first prepared; a
    // new one per iteration would never get past a first run. Both runs must give the same
    // outcome.
    TEditFormCompiledFm Compiled;
    for (int Run = 1; Run <= 2; ++Run) {
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(ReviewMembersFormCall(Compiled, C.Method), Want) << C.Method << " run " << Run;
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Method << "\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace kxtest
