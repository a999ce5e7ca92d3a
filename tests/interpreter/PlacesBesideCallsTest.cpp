// Places given to routines or stored into beside calls: an element whose
// own index calls given before an argument that calls, an element of a
// two-dimensional array given as a place, an empty array or a Variant
// field behind an index that calls, a field stored from a name only the
// host answers, an element of an array of arrays resized, and an element
// whose array a later argument empties. Each source runs token-read and
// compiled with the same value, error, place, line, last error, stream
// position, last value, hook and name-event traces; a case marked compiled
// reads no statement by tokens in its second run.
#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// The host's names: HostList gives a list it owns holding two lines,
// HostName a text, HostLast the value the run holds now, between <>.
struct TPlacesBesideHost {
  // Owned here. While it is null, HostList is answered like an unknown name, so Renew has to come
  // before a run that uses it.
  TStringList* List = nullptr;
  // Gives a run a fresh list holding exactly two lines, so nothing a script did to the list in one
  // run reaches the next. The old list is freed first, and deleting the initial null does nothing.
  // A pointer to the earlier list must not be used after this call.
  void Renew() {
    delete List;
    List = new TStringList();
    List->Add("p");
    List->Add("q");
  }
  // Frees the list of the last run, so the host has to outlive every run that may still use what
  // HostList answered.
  ~TPlacesBesideHost() { delete List; }
};

// Turns a value into text that two runs can be compared by. A value VarToStr refuses with
// EVariantError is shown by its type number instead, so a last value without a text form does not
// end the test. Other exceptions pass through.
String PlacesBesideShown(const Variant& V) {
  try {
    return VarToStr(V);
  } catch (EVariantError&) {
    return "of type " + IntToStr(V.Data().VType);
  }
}

// Runs Source once in P and folds what can be compared into one string: the outcome, the last
// error's line, then the value the program holds at the end. Lines receives the trace for the
// chosen Listen level. Two runs agree only if these strings match, so whatever is added here must
// not vary from run to run, as an address would.
String PlacesBesideRun(TKxInterpreterProgram& P, TPlacesBesideHost& H, const String& Source, TListenTo Listen,
                       std::vector<String>& Lines) {
  H.Renew();
  // Answers by name without regard to case. Returning false leaves V untouched and says the name
  // is not the host's. HostLast reads P.Value() at the moment of the question, so its text depends
  // on when in a statement the name is asked.
  auto Answer = [&](const String& Name, Variant& V) {
    if (SameText(Name, "HostList") && H.List) V = O2V(H.List);
    else if (SameText(Name, "HostName")) V = "hn";
    else if (SameText(Name, "HostLast")) V = "<" + PlacesBesideShown(P.Value()) + ">";
    else return false;
    return true;
  };
  const String Out = AnsweredOutcomeOf(P, Source, Listen, Lines, Answer, PlacesBesideShown);
  // P.Value() is read after the run has ended, unlike HostLast's reading during it. The Wants in
  // the tables below leave this tail out.
  return WithLastErrorLine(P, Out) + " value " + PlacesBesideShown(P.Value());
}

// Stands before each case's main. PbNote returns its argument and appends it to Trace, so the
// digits at the end of a result give the order of the calls: "1,2,3," means the index ran first,
// then the arguments from left to right. PbDropDS and PbDropDR empty an array in the middle of a
// statement and still return a usable number. The expected texts rely on Trace and the arrays
// starting empty in each run.
const char* const PlacesBesideDecls =
    "unit X;\n"
    "type\n  TPbRec = record\n    T: string;\n    V: Variant;\n    N: Integer;\n  end;\n"
    "var\n  Trace: string;\n  RA: array[0..2] of TPbRec;\n  DR: array of TPbRec;\n  SA: array[0..2] of string;\n"
    "  DS: array of string;\n  M: array[0..1, 0..2] of string;\n  MI: array[0..1, 0..2] of Integer;\n"
    "  IA: array[0..2] of Integer;\n  GDD: array of array of Integer;\n  GSS: array of array of string;\n  K: Integer;\n"
    "function PbNote(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n;\nend;\n"
    "function PbDropDS: Integer;\nbegin\n  SetLength(DS, 0);\n  Trace := Trace + 'd';\n  Result := 2;\nend;\n"
    "function PbDropDR(n: Integer): Integer;\nbegin\n  SetLength(DR, 0);\n  Trace := Trace + 'r';\n"
    "  Result := n;\nend;\n"
    "procedure PbAdd(var x: Integer; n: Integer);\nbegin\n  x := x + n;\nend;\n";

class PlacesBesideCalls : public ::testing::Test {
 protected:
  // The fixture is made anew for each test, so both registrations run before every one and have to
  // bear being repeated.
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// Checks each case in two steps: that both ways of running agree at three levels of listening,
// then how many statements a second run still reads by tokens.
void PlacesBesideCases(std::initializer_list<TBothWaysCase> Cases) {
  for (const TBothWaysCase& C : Cases) {
    // A case's text ends with main's own "end;", so the closing "end." of the unit is added here.
    // Lines and positions in an outcome count from the start of the shared declarations.
    const String Source = String(PlacesBesideDecls) + C.Source + "\nend.";
    // One host serves all runs of a case, and Renew resets it at the start of each. It is declared
    // before Run, which holds it by reference.
    TPlacesBesideHost H;
    auto Run = [&H](TKxInterpreterProgram& P, const String& S, TListenTo Listen, std::vector<String>& Lines) {
      return PlacesBesideRun(P, H, S, Listen, Lines);
    };
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, Source, {ltNothing, ltStatements, ltAll}, C.Want, false,
                                               Run);
    // Taken before the counted runs, so that a failure can print the kinds before and after, and
    // the difference shows which statements were read by tokens.
    const String KindsBefore = KxTokenReadKinds();
    const std::uint64_t Reads = SecondRunTokenReads(Source, Run);
    // Only a case marked compiled is held to zero. An unmarked one may read any number, so it does
    // not fail when its statements come to be compiled.
    if (C.Compiled) {
      EXPECT_EQ(Reads, 0u) << C.Name << "\nbefore:\n" << KindsBefore << "after:\n" << KxTokenReadKinds();
    }
  }
}

}  // namespace

// The place's index is worked out once, in its turn among the arguments. When it raises (K - K is
// 0) or falls outside the array (3 in 0..2), the statement fails and 'reached' is never returned.
TEST_F(PlacesBesideCalls, ElementsWhoseIndexCallsBeforeArgumentsThatCall) {
  // Results run numbers and Trace together. "8171,3,1,2," is IA[1] = 5 + 3 = 8, MI[1, 2] = 7 + 10
  // = 17, then the calls 1,3,1,2. In the Insert case Copy gives 'bc', which goes into 'ad' at
  // position 2 and makes 'abcd'; the empty DS[0] adds nothing.
  PlacesBesideCases({
      {"Delete on an element whose index calls, the count calling",
       "function main: string;\nbegin\n  SA[1] := 'abcdef';\n  Delete(SA[PbNote(1)], PbNote(2), PbNote(3));\n"
       "  Result := SA[1] + Trace;\nend;",
       "= aef1,2,3,", true},
      {"Insert into an element whose index calls, between arguments that call",
       "function main: string;\nbegin\n  SetLength(DS, 2);\n  DS[1] := 'ad';\n"
       "  Insert(Copy('bcz', PbNote(1), 2), DS[PbNote(1)], PbNote(2));\n  Result := DS[1] + DS[0] + Trace;\nend;",
       "= abcd1,1,2,", true},
      {"a script routine's var parameter given elements whose index calls",
       "function main: string;\nbegin\n  IA[1] := 5;\n  MI[1, 2] := 7;\n  PbAdd(IA[PbNote(1)], PbNote(3));\n"
       "  PbAdd(MI[PbNote(1), PbNote(2)], 10);\n  Result := IntToStr(IA[1]) + IntToStr(MI[1, 2]) + Trace;\nend;",
       "= 8171,3,1,2,", true},
      {"a script routine's var parameter given plain elements and a field before arguments that call",
       "function main: string;\nbegin\n  IA[1] := 5;\n  MI[1, 2] := 7;\n  PbAdd(IA[1], PbNote(3));\n  PbAdd(MI[1, 2], PbNote(4));\n"
       "  PbAdd(RA[0].N, PbNote(5));\n  Result := IntToStr(IA[1]) + IntToStr(MI[1, 2]) + IntToStr(RA[0].N) + Trace;\nend;",
       "= 81153,4,5,", true},
      {"Delete on a field of an element whose index calls",
       "function main: string;\nbegin\n  RA[2].T := 'wxyz';\n  Delete(RA[PbNote(2)].T, PbNote(1), 2);\n"
       "  Result := RA[2].T + RA[1].T + Trace;\nend;",
       "= yz2,1,", false},
      {"the index raising before the place is marked",
       "function main: string;\nbegin\n  SA[1] := 'abc';\n  Delete(SA[PbNote(1) div (K - K)], 1, PbNote(5));\n"
       "  Result := 'reached';\nend;",
       "EDivByZero", true},
      {"the index outside the array",
       "function main: string;\nbegin\n  Delete(SA[PbNote(3)], 1, PbNote(5));\n  Result := 'reached';\nend;",
       "error 171", true},
  });
}

// Two of the cases also read an element of the other row, so a store that landed in the wrong row
// would show. "80" is 4 + 1 + 3 in MI[1, 2] beside the untouched 0 in MI[0, 2].
TEST_F(PlacesBesideCalls, ElementsOfTwoDimensionalArraysAsPlaces) {
  PlacesBesideCases({
      {"Delete on an element of a two-dimensional array",
       "function main: string;\nbegin\n  M[1, 2] := 'abcd';\n  Delete(M[1, 2], 1, 1);\n  Result := M[1, 2];\nend;",
       "= bcd", true},
      {"a script routine's var parameter given an element of a two-dimensional array",
       "function main: string;\nvar i, j: Integer;\nbegin\n  i := 1;\n  j := 2;\n  MI[i, j] := 4;\n  PbAdd(MI[i, j], 1);\n"
       "  PbAdd(MI[i, j], 3);\n  Result := IntToStr(MI[1, 2]) + IntToStr(MI[0, 2]);\nend;",
       "= 80", true},
      {"Insert into an element of a two-dimensional array, the position calling",
       "function main: string;\nbegin\n  M[0, 1] := 'ac';\n  Insert('b', M[0, 1], PbNote(2));\n"
       "  Result := M[0, 1] + M[1, 1] + Trace;\nend;",
       "= abc2,", true},
  });
}

// The index runs before the value to be stored: "81,7," is 7 + 1, then the calls 1 and 7. In the
// last case DR has two elements when the statement starts, but PbDropDR(1) empties it before
// returning 1. The bound must therefore be the length after the index has run; the earlier length
// would let 1 through.
TEST_F(PlacesBesideCalls, EmptyArraysAndVariantFieldsBehindIndexesThatCall) {
  PlacesBesideCases({
      {"a Variant field behind an index that calls",
       "function main: string;\nbegin\n  RA[PbNote(1)].V := PbNote(7) + 1;\n  Result := VarToStr(RA[1].V) + Trace;\nend;",
       "= 81,7,", true},
      {"an empty array behind an index that calls",
       "function main: string;\nbegin\n  DR[PbNote(0)].T := 'x';\n  Result := 'reached';\nend;", "error 171",
       true},
      {"an array the index empties",
       "function main: string;\nbegin\n  SetLength(DR, 2);\n  DR[PbDropDR(1)].V := 5;\n  Result := 'reached';\nend;",
       "error 171", true},
  });
}

// The expected 2 is the count of the lines Renew adds, so changing that list changes this case.
TEST_F(PlacesBesideCalls, FieldsStoredFromHostNames) {
  PlacesBesideCases({
      {"a field of a local record from a host name",
       "function main: string;\nvar r: TPbRec;\nbegin\n  r.T := HostName;\n  Result := r.T;\nend;", "= hn", true},
      {"a field of an element from a host list's count",
       "function main: string;\nvar i: Integer;\nbegin\n  i := 2;\n  RA[i].N := HostList.Count;\n"
       "  Result := IntToStr(RA[2].N);\nend;",
       "= 2", true},
  });
}

// (An element of an element, GDD[1][2], is read and stored by tokens still:
// the cases that look into the elements are not marked compiled.)
TEST_F(PlacesBesideCalls, ElementsOfArraysOfArraysResized) {
  // In "3021,2,3," the lengths are 3 for GDD[1] and 0 for GDD[0], which was never sized, then
  // High(GSS[2]) is 2, followed by the calls 1,2,3. In "13v21,2,3," the loop gives GSS[i] a length
  // of i + 1 and fills only its last element, so GSS[1][0] is still empty and adds nothing.
  PlacesBesideCases({
      {"SetLength of elements of an array of arrays, the length calling",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(GDD, 3);\n  SetLength(GDD[1], 3);\n  SetLength(GSS, 3);\n"
       "  for i := 0 to 2 do SetLength(GSS[i], PbNote(i + 1));\n"
       "  Result := IntToStr(Length(GDD[1])) + IntToStr(Length(GDD[0])) + IntToStr(High(GSS[2])) + Trace;\nend;",
       "= 3021,2,3,", true},
      {"SetLength of an element of an array of arrays, values stored after",
       "function main: string;\nbegin\n  SetLength(GDD, 2);\n  SetLength(GDD[1], 3);\n  GDD[1][2] := 5;\n"
       "  Result := IntToStr(Length(GDD[1])) + IntToStr(GDD[1][2]) + IntToStr(Length(GDD[0]));\nend;",
       "= 350", false},
      {"SetLength of elements in a loop, texts stored after",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(GSS, 3);\n  for i := 0 to 2 do begin\n"
       "    SetLength(GSS[i], PbNote(i + 1));\n    GSS[i][i] := 'v' + IntToStr(i);\n  end;\n"
       "  Result := IntToStr(Length(GSS[0])) + IntToStr(Length(GSS[2])) + GSS[2][2] + GSS[1][0] + Trace;\nend;",
       "= 13v21,2,3,", false},
      {"SetLength shrinking an element, the array beside it kept",
       "function main: string;\nbegin\n  SetLength(GDD, 2);\n  SetLength(GDD[0], 4);\n  SetLength(GDD[1], 2);\n"
       "  SetLength(GDD[0], 1);\n  Result := IntToStr(Length(GDD[0])) + IntToStr(Length(GDD[1]));\nend;",
       "= 12", true},
      {"an element shrunk, then read past its end",
       "function main: string;\nbegin\n  SetLength(GDD, 2);\n  SetLength(GDD[0], 4);\n  GDD[0][3] := 9;\n"
       "  SetLength(GDD[0], 1);\n  Result := IntToStr(GDD[0][3]);\nend;",
       "error 171", false},
      {"SetLength of an element past the outer array",
       "function main: string;\nbegin\n  SetLength(GDD, 1);\n  SetLength(GDD[PbNote(1)], 3);\n  Result := 'reached';\nend;",
       "error 171", true},
  });
}

// Delete and PbAdd are given an element, or a field of one, and a later argument then sets the
// array's length to 0, so the place no longer exists when the changed value is due back. The Wants
// are empty: these cases rest on both ways giving the same outcome, whatever it is.
TEST_F(PlacesBesideCalls, PlaceGoneBeforeTheValueGoesBack) {
  // A run of a Delete or PbAdd case that gets as far as its Result line would give the length 0
  // followed by the letter of the routine that emptied the array, "0r" or "0d".
  PlacesBesideCases({
      {"a script routine's element whose array a later argument empties",
       "function main: string;\nbegin\n  SetLength(DS, 2);\n  SetLength(GDD, 2);\n  SetLength(GDD[1], 2);\n"
       "  SetLength(GDD[1], PbDropDS);\n  Result := 'reached';\nend;",
       "", true},
      {"a field of an element whose array a later argument empties",
       "function main: string;\nbegin\n  SetLength(DR, 2);\n  DR[1].T := 'abcdef';\n  Delete(DR[1].T, 1, PbDropDR(2));\n"
       "  Result := IntToStr(Length(DR)) + Trace;\nend;",
       "", true},
      {"a script routine's field of an element whose array a later argument empties",
       "function main: string;\nbegin\n  SetLength(DR, 2);\n  DR[1].N := 4;\n  PbAdd(DR[1].N, PbDropDR(2));\n"
       "  Result := IntToStr(Length(DR)) + Trace;\nend;",
       "", true},
      {"an element whose index a later argument moves past the end",
       "function main: string;\nvar i: Integer;\nbegin\n  SetLength(DS, 3);\n  i := 2;\n  DS[i] := 'abc';\n"
       "  Delete(DS[i], 1, PbDropDS);\n  Result := IntToStr(Length(DS)) + Trace;\nend;",
       "", true},
  });
}

}  // namespace kxtest
