// nil standing as an operand of its own, members assigned on objects that
// are not there, and 2-d element stores the node refuses: compiled bodies
// give what the token reader gives (value, error, place, stream, hooks,
// last error and last value).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FormHelpers.h"
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Small Pascal-style sources are run once by a program that reads tokens and again by one that
// runs compiled bodies, and both must end alike. The token reader sets the standard: where the
// tests drive the two programs themselves, its outcome is checked against a fixed text first, and
// the compiled program is then held to it in two runs. Tables of cases go through
// ReviewNilFormsAgree, which passes this function to the shared helper as the way to run one
// source. It joins outcome, last error and last value into one string, so a difference in one of
// them shows as differing text.
String ReviewNilFormsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                         std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // The error is read after the run, since ListenedOutcomeOf is what fills it. A null pointer
  // means there is no last error and the text simply lacks this part. With one, number, position,
  // line and message all go in, so two runs that fail with the same message at different places
  // still compare as different.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  try {
    // VarToStr throws for a value that has no text form. The sum is built in a temporary, so Out
    // is unchanged when that happens and the handler can still use it.
    return Out + " value " + VarToStr(P.Value());
  } catch (Exception&) {
    // Without a text the type number stands in, which keeps the two runs comparable instead of
    // letting the conversion's own exception end the test.
    return Out + " value of type " + IntToStr(VarType(P.Value()));
  }
}

// One row of a table: a label for failure messages, the source to run and the expected beginning
// of its outcome. The pointers refer to string literals, so rows can be copied freely and nothing
// has to be released.
struct TReviewNilFormsCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the outcome starts
};

// Takes the table as an initializer list, so a test can write its rows in place. The rows live
// until the call returns, which is long enough because each one is used within its own pass of the
// loop.
void ReviewNilFormsAgree(std::initializer_list<TReviewNilFormsCase> Cases) {
  for (const TReviewNilFormsCase& C : Cases) {
    // Failures are reported from inside the shared helper, where the source line is the same for
    // every row; the trace adds the row's label to them.
    SCOPED_TRACE(C.Name);
    // The row is handed over with three levels of listening: no hooks, the statement hook, and all
    // hooks. A form may agree unobserved and still differ once a hook is set, so the levels are
    // listed separately instead of testing only the fullest one.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Result,
                                               false, ReviewNilFormsRun);
  }
}

}  // namespace

// Prepares what the sources name before each test: the test bindings and the classes of
// KxInterpreter_Classes, such as the TStringList many rows create or declare.
class ReviewNilForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // A function-local static runs its initialiser once per process, so the classes are added to
    // the global adapter a single time although SetUp runs before each test. The adapter outlives
    // the tests, and a second registration would only repeat the first.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

TEST_F(ReviewNilForms, NilWhereItStandsAlone) {
  // The rows place nil where an expression can hold it: in a comparison, in brackets, as an
  // operand of +, as a call's result and as a stored value. In the while row k climbs from 0 until
  // k < 3 fails, hence 3. In the row with StrToInt('2') the index is worked out by a call, and
  // a[2] is read back to show that the store reached that element. The last three rows use nil as
  // a name of the source's own: a clause's variable, a unit-level variable and a routine.
  ReviewNilFormsAgree({
      {"in a while condition",
       "unit A;\nfunction main: Variant;\nvar o: TObject; k: Integer;\nbegin\n  o := nil;\n  k := 0;\n"
       "  while (o = nil) and (k < 3) do k := k + 1;\n  Result := k;\nend;\nend.",
       "= 3"},
      {"as a case selector's operand",
       "unit A;\nfunction main: Variant;\nvar o: TObject;\nbegin\n  o := nil;\n  case Ord(o = nil) of\n"
       "    1: Result := 1;\n    0: Result := 2;\n  end;\nend;\nend.",
       ""},
      {"an element whose index calls",
       "unit A;\nfunction main: Variant;\nvar a: array[0..2] of TObject;\nbegin\n  a[StrToInt('2')] := nil;\n"
       "  Result := a[2] = nil;\nend;\nend.",
       "= True"},
      {"in brackets",
       "unit A;\nfunction main: Variant;\nvar o: TObject;\nbegin\n  o := (nil);\n  Result := o <> nil;\nend;\nend.",
       "= False"},
      {"into Result of an object function",
       "unit A;\nfunction Get: TObject;\nbegin\n  Result := nil;\nend;\nfunction main: Variant;\nbegin\n"
       "  Result := Get = nil;\nend;\nend.",
       "= True"},
      {"added to a number",
       "unit A;\nfunction main: Variant;\nvar n: Integer;\nbegin\n  n := 1 + nil;\n  Result := n;\nend;\nend.",
       ""},
      {"a member stored in brackets",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
       "  try\n    L.Text := (nil);\n    Result := L.Text;\n  finally\n    L.Free;\n  end;\nend;\nend.",
       ""},
      {"the name of an on clause's variable",
       "unit A;\nfunction main: Variant;\nvar o: TObject;\nbegin\n  try\n    raise Exception.Create('m');\n"
       "  except\n    on nil: Exception do begin\n      o := nil;\n      Result := (o <> nil);\n    end;\n  end;\nend;\nend.",
       ""},
      {"a unit-level variable named nil",
       "unit A;\nvar nil: Integer;\nfunction main: Variant;\nvar o: TObject;\nbegin\n  o := TObject(nil);\n"
       "  o := nil;\n  Result := o = nil;\nend;\nend.",
       ""},
      {"a routine named nil",
       "unit A;\nfunction nil: Integer;\nbegin\n  Result := 7;\nend;\nfunction main: Variant;\nvar v: Variant;\n"
       "begin\n  v := nil;\n  Result := v;\nend;\nend.",
       ""},
  });
}

// A class the host registers under the name nil in the middle of a run
// answers the name from then on, in a body compiled before.
TEST_F(ReviewNilForms, AClassNamedNilRegisteredDuringTheRun) {
  // Static because the function below is registered once, captures nothing and serves two programs
  // in turn. It has to find the program that is running at the moment, so this pointer must be set
  // before each program's first run.
  static TKxInterpreterProgram* Target = nullptr;
  // Registered once, under a name of its own; the class goes to the
  // running program's own adapter, which the next run clears.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewNilFormsNameAClassNil",
                                [](Variant&, TKxInterpreterArgs&) {
                                  // The class goes to the adapter of the running program and not
                                  // to the global one, so the other program still starts without a
                                  // class called nil.
                                  Target->GetAdapter()->AddClass("Test", TStringList::StaticClass(), "nil");
                                },
                                0, {}, 0),
                            true);
  (void)Once;
  // The same statement, v := nil, runs in both passes of the loop. Before the second pass reaches
  // it the host function has added the class, so s collects one type number from before the
  // registration and one from after it.
  const String Source =
      "unit A;\nfunction main: Variant;\nvar v: Variant; i: Integer; s: String;\nbegin\n  for i := 1 to 2 do begin\n"
      "    if i = 2 then ReviewNilFormsNameAClassNil;\n    v := nil;\n    s := s + IntToStr(VarType(v)) + ' ';\n"
      "  end;\n  Result := s;\nend;\nend.";
  TTokenRead Read;
  // Set before the run, because the source calls the host function in the middle of it.
  Target = &Read;
  const String Want = OutcomeOf(Read, Source);
  // 274 is the type of v in the first pass, where nil is still the plain nil, and 273 its type in
  // the second, where the name is answered by the class. A body that fixed the meaning of nil once
  // would give the same number twice.
  EXPECT_EQ(Want, "274 273 ");
  TKxInterpreterProgram Compiled(nullptr);
  Target = &Compiled;
  // The second run uses the same program again. It has to begin with 274 like the first, so the
  // class added during run 1 must no longer answer the name when run 2 starts.
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
  // Read and Compiled are locals of this test, while the registered function stays in the global
  // adapter. Clearing the pointer keeps it from referring to destroyed programs.
  Target = nullptr;
}

// An adapter of the host's own class that answers nil itself: nil means
// what it answers, in conditions, stores and elements alike.
class TReviewNilFormsAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  // Answers one name and passes all other requests to the base class unchanged, so variables,
  // routines and classes are still found in the usual way.
  bool GetValue(TKxInterpreterExpression* E, const String& Id, Variant& V, TKxInterpreterArgs& A) override {
    // The test is narrow on purpose of meaning: the name must stand without an object before it
    // and without arguments. A member called nil, or a call such as nil(1), goes on to the base
    // class.
    if (Cmp(Id, "nil") && !A.Obj && A.Count == 0) {
      V = 42;
      return true;
    }
    return TKxInterpreterAdapter::GetValue(E, Id, V, A);
  }
};

TEST_F(ReviewNilForms, AnAdapterAnsweringNil) {
  // With nil answered as 42, each pass sets v and a[1] to 42. The condition v = nil compares 42
  // with 42 and holds, so v becomes 42 + 42 = 84. The second pass resets v first and arrives at 84
  // again. If one of the three places took the ordinary nil, the result would change.
  const String Source =
      "unit A;\nfunction main: Variant;\nvar v: Variant; a: array[0..1] of Variant; i: Integer;\nbegin\n"
      "  for i := 1 to 2 do begin\n    v := nil;\n    a[1] := nil;\n    if v = nil then v := v + a[1];\n  end;\n"
      "  Result := v;\nend;\nend.";
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  // The cast gives both list entries one pointer type; without it the braces would hold two
  // different types and the loop would not compile.
  for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&Read), &Compiled}) {
    // Old takes over the adapter the program had and deletes it at the end of the pass. By then
    // SetAdapter has put the new one in place, so the program does not hold a deleted adapter
    // between the two steps.
    std::unique_ptr<TKxInterpreterAdapter> Old(P->GetAdapter());
    P->SetAdapter(new TReviewNilFormsAdapter(P));
  }
  const String Want = OutcomeOf(Read, Source);
  EXPECT_EQ(Want, "84");
  // The compiled program runs the source twice, so the adapter's answer must hold for a repeated
  // run as well as for the first.
  for (int Run = 1; Run <= 2; ++Run) EXPECT_EQ(OutcomeOf(Compiled, Source), Want) << "run " << Run;
}

// o.f := e on an object that is not there raises at f before e is read,
// whatever e would do.
TEST_F(ReviewNilForms, MembersOfObjectsNotThere) {
  // Most of these rows expect error 109, the one for the missing object. The right sides of the
  // first three would fail by themselves, with a division by zero or index 9 in an array of 1..2,
  // so a program that read the right side first would report another error. Where an on clause
  // names its variable like the nil object, the name means the exception within the clause: the
  // store succeeds, and Message reads back as b, c or d.
  ReviewNilFormsAgree({
      {"the right side divides by zero",
       "unit A;\nfunction main: Variant;\nvar L: TStringList; z: Integer;\nbegin\n  L := nil;\n  z := 0;\n"
       "  L.Text := IntToStr(1 div z);\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"the right side reads outside an array",
       "unit A;\nfunction main: Variant;\nvar L: TStringList; a: array[1..2] of String; i: Integer;\nbegin\n"
       "  L := nil;\n  i := 9;\n  L.Text := a[i];\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"the right side a plain division by zero",
       "unit A;\nfunction main: Variant;\nvar L: TStringList; z, n: Integer;\nbegin\n  L := nil;\n  z := 0;\n"
       "  n := 4;\n  L.Capacity := n div z;\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"a Variant holding nil",
       "unit A;\nfunction main: Variant;\nvar v: Variant;\nbegin\n  v := nil;\n  v.Text := 'a';\n  Result := 1;\nend;\nend.",
       ""},
      {"a never assigned Variant",
       "unit A;\nfunction main: Variant;\nvar v: Variant;\nbegin\n  v.Text := 'a';\n  Result := 1;\nend;\nend.",
       ""},
      {"an object freed by the right side",
       "unit A;\nfunction Drop(O: TObject): Integer;\nbegin\n  O.Free;\n  Result := 3;\nend;\n"
       "function main: Variant;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L := nil;\n"
       "  L.Capacity := Drop(L);\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"the unit-level object",
       "unit A;\nvar G: TStringList;\nfunction main: Variant;\nbegin\n  G := nil;\n  G.Text := 'a';\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"a record local of a host type",
       "unit A;\nfunction main: Variant;\nvar r: TPoint;\nbegin\n  r.X := 4;\n  Result := r.X;\nend;\nend.",
       ""},
      {"a nil local hidden by an on clause's variable",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L := nil;\n  try\n    raise Exception.Create('m');\n"
       "  except\n    on L: Exception do begin\n      L.Message := 'b';\n      Result := L.Message;\n    end;\n  end;\nend;\nend.",
       "= b"},
      {"a never assigned local hidden by an on clause's variable",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  try\n    raise Exception.Create('m');\n"
       "  except\n    on L: Exception do begin\n      L.Message := 'c';\n      Result := L.Message;\n    end;\n  end;\nend;\nend.",
       "= c"},
      {"a nil unit-level object hidden by an on clause's variable",
       "unit A;\nvar G: TStringList;\nfunction main: Variant;\nbegin\n  G := nil;\n  try\n    raise Exception.Create('m');\n"
       "  except\n    on G: Exception do begin\n      G.Message := 'd';\n      Result := G.Message;\n    end;\n  end;\nend;\nend.",
       "= d"},
      {"a parameter given nil",
       "unit A;\nprocedure Put(L: TStringList);\nbegin\n  L.Text := 'a';\nend;\nfunction main: Variant;\nbegin\n"
       "  Put(nil);\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"a var parameter holding nil",
       "unit A;\nprocedure Put(var L: TStringList);\nbegin\n  L.Text := 'a';\nend;\nfunction main: Variant;\n"
       "var K: TStringList;\nbegin\n  K := nil;\n  Put(K);\n  Result := 1;\nend;\nend.",
       "error 109"},
      {"Result of an object function never assigned",
       "unit A;\nfunction Make: TStringList;\nbegin\n  Result.Text := 'a';\nend;\nfunction main: Variant;\nbegin\n"
       "  Make;\n  Result := 1;\nend;\nend.",
       "error"},
      {"nested member of nil",
       "unit A;\nfunction main: Variant;\nvar L: TStringList;\nbegin\n  L := nil;\n  L.Text := L.Text;\n  Result := 1;\nend;\nend.",
       "error 109"},
  });
}

// Messages of 'on' clauses stored into elements of two dimensions that
// convert them (numbers) or refuse them (texts that are none): stored and
// refused as the token reader does, with no statement left to it.
TEST_F(ReviewNilForms, ClauseMessagesStoredInTwoDimensionalElements) {
  // In the first row the messages 11, 22 and 33 are texts that become numbers in the Integer
  // elements, and their sum is 66. In the second, x cannot become a Double: the store raises
  // inside the clause, the outer except part sets refused, and m[1, 1] still holds the 1.5 from
  // before, which gives refused1.5.
  const struct {
    const char *Name, *Source, *Want;
  } Cases[] = {
      {"numbers in a loop",
       "unit A;\nfunction main: Variant;\nvar m: array[1..3, 1..2] of Integer; i: Integer;\nbegin\n"
       "  for i := 1 to 3 do\n    try\n      raise Exception.Create(IntToStr(i * 11));\n"
       "    except\n      on E: Exception do m[i, 2] := E.Message;\n    end;\n"
       "  Result := m[1, 2] + m[2, 2] + m[3, 2];\nend;\nend.",
       "= 66"},
      {"a text that is no number, caught outside",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Double;\nbegin\n  m[1, 1] := 1.5;\n"
       "  try\n    try\n      raise Exception.Create('x');\n    except\n      on E: Exception do m[1, 1] := E.Message;\n"
       "    end;\n  except\n    Result := 'refused';\n  end;\n  Result := Result + FloatToStr(m[1, 1]);\nend;\nend.",
       "= refused1.5"},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // This call differs from the one in ReviewNilFormsAgree in its flag, true here and false
    // there. That is why these rows have a loop of their own.
    ExpectBothWaysAgree<TTokenRead, TListenTo>(C.Name, C.Source, {ltNothing, ltStatements, ltAll}, C.Want, true,
                                               ReviewNilFormsRun);
  }
}

TEST_F(ReviewNilForms, TwoDimensionalStoresRefused) {
  // Some rows make index and value doubtful together, so the order of the checks decides the
  // error. 4294967297 is 2^32 + 1 and would turn into the valid index 1 if cut to 32 bits. Other
  // rows change the data from within an index: Put writes 10 into m[1, 2], so the right side is 2
  // if read before the call and 11 if read after it. Grow makes index 4 valid only during the
  // store, and Cut takes the elements away. Both programs must settle on the same order.
  ReviewNilFormsAgree({
      {"both indexes outside",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; i, j: Integer;\nbegin\n"
       "  i := 3;\n  j := 0;\n  m[i, j] := 5;\n  Result := 1;\nend;\nend.",
       "error"},
      {"a negative index",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; i: Integer;\nbegin\n"
       "  i := -1;\n  m[1, i] := 5;\n  Result := 1;\nend;\nend.",
       "error"},
      {"a text index",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; s: String;\nbegin\n"
       "  s := '2';\n  m[s, 1] := 5;\n  Result := m[2, 1];\nend;\nend.",
       ""},
      {"a Double index",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; d: Double;\nbegin\n"
       "  d := 1.5;\n  m[d, 1] := 5;\n  Result := m[2, 1] + m[1, 1];\nend;\nend.",
       ""},
      {"an index past 32 bits",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; i: Int64;\nbegin\n"
       "  i := 4294967297;\n  m[i, 1] := 'x';\n  Result := m[1, 1];\nend;\nend.",
       ""},
      {"a huge Double index",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; d: Double;\nbegin\n"
       "  d := 1e30;\n  m[1, d] := 'x';\n  Result := m[1, 1];\nend;\nend.",
       ""},
      {"an unassigned and a Null index",
       "unit A;\nfunction main: Variant;\nvar m: array[0..2, 0..2] of Integer; v, w: Variant;\nbegin\n"
       "  w := Null;\n  m[v, 1] := 'x';\n  m[1, w] := 'y';\n  Result := m[0, 1];\nend;\nend.",
       ""},
      {"a Unicode text into a String element",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of String;\nbegin\n"
       "  m[2, 2] := '\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80';\n  Result := m[2, 2] + IntToStr(Length(m[2, 2]));\nend;\nend.",
       ""},
      {"a Unicode text into an Integer element",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer;\nbegin\n"
       "  m[2, 2] := '\xe2\x82\xac';\n  Result := m[2, 2];\nend;\nend.",
       ""},
      {"a huge number into an Integer element",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; d: Double;\nbegin\n"
       "  d := 1e30;\n  m[1, 1] := d;\n  Result := m[1, 1];\nend;\nend.",
       ""},
      {"an object into an Integer element",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; o: TObject;\nbegin\n"
       "  o := nil;\n  m[1, 1] := o;\n  Result := m[1, 1];\nend;\nend.",
       ""},
      {"a 2-d array of records",
       "unit A;\ntype TR = record x: Integer; end;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of TR; r: TR;\n"
       "begin\n  r.x := 5;\n  m[1, 2] := r;\n  r.x := 6;\n  Result := m[1, 2].x;\nend;\nend.",
       ""},
      {"a record into a 2-d array of records outside",
       "unit A;\ntype TR = record x: Integer; end;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of TR; r: TR; i: Integer;\n"
       "begin\n  r.x := 5;\n  i := 7;\n  m[1, i] := r;\n  Result := 1;\nend;\nend.",
       "error"},
      {"an Integer into a 2-d array of records",
       "unit A;\ntype TR = record x: Integer; end;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of TR;\n"
       "begin\n  m[1, 1] := 4;\n  Result := 1;\nend;\nend.",
       ""},
      {"an index whose call writes the element the right side reads",
       "unit A;\nvar m: array[1..2, 1..2] of Integer;\nfunction Put(n: Integer): Integer;\nbegin\n  m[1, 2] := 10;\n"
       "  Result := n;\nend;\nfunction main: Variant;\nbegin\n  m[1, 2] := 1;\n  m[Put(1), 2] := m[1, 2] + 1;\n"
       "  Result := m[1, 2];\nend;\nend.",
       ""},
      {"an index whose call empties the dynamic array",
       "unit A;\nvar d: array of array of Integer;\nfunction Cut(n: Integer): Integer;\nbegin\n  SetLength(d, 0);\n"
       "  Result := n;\nend;\nfunction main: Variant;\nbegin\n  SetLength(d, 2, 2);\n  d[Cut(1), 1] := 5;\n"
       "  Result := Length(d);\nend;\nend.",
       ""},
      {"an index whose call grows the dynamic array",
       "unit A;\nvar d: array of array of Integer;\nfunction Grow(n: Integer): Integer;\nbegin\n  SetLength(d, 5, 5);\n"
       "  Result := n;\nend;\nfunction main: Variant;\nbegin\n  SetLength(d, 2, 2);\n  d[Grow(4), 4] := 5;\n"
       "  Result := d[4, 4] + Length(d);\nend;\nend.",
       ""},
      {"a dynamic 2-d array stored outside",
       "unit A;\nfunction main: Variant;\nvar d: array of array of Integer; i: Integer;\nbegin\n  SetLength(d, 2, 2);\n"
       "  i := 2;\n  d[1, i] := 5;\n  Result := 1;\nend;\nend.",
       ""},
      {"an index whose call frees the object stored",
       "unit A;\nvar m: array[1..2, 1..2] of TObject; L: TStringList;\nfunction Drop(n: Integer): Integer;\nbegin\n"
       "  L.Free;\n  L := nil;\n  Result := n;\nend;\nfunction main: Variant;\nbegin\n  L := TStringList.Create;\n"
       "  m[Drop(1), 1] := L;\n  Result := m[1, 1] = nil;\nend;\nend.",
       ""},
      {"a refused value in an on clause whose variable hides a local",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; E: Integer;\nbegin\n  E := 1;\n"
       "  try\n    raise Exception.Create('m');\n  except\n    on E: Exception do m[1, 1] := E.Message;\n  end;\n"
       "  Result := m[1, 1];\nend;\nend.",
       ""},
      {"an index named like the on clause's variable, refused value",
       "unit A;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of Integer; E: Integer;\nbegin\n  E := 1;\n"
       "  try\n    raise Exception.Create('m');\n  except\n    on E: Exception do m[E, 1] := 'x';\n  end;\n"
       "  Result := m[1, 1];\nend;\nend.",
       ""},
      {"a 2-d element of an array of records stored in a loop that leaves it",
       "unit A;\ntype TR = record x: Integer; end;\nfunction main: Variant;\nvar m: array[1..2, 1..2] of TR; r: TR; i: Integer;\n"
       "begin\n  for i := 1 to 3 do begin\n    r.x := i;\n    m[i, 1] := r;\n    Result := m[i, 1].x;\n  end;\nend;\nend.",
       "error"},
  });
}

// The same forms in the methods of a form, where the form answers some
// names ahead of the locals.
namespace {
// In the methods that must fail, the line after the refused store sets Result to no, so a store
// that wrongly went through shows as a value instead of an error. NilComponentMember sets E to nil
// after freeing Edit1, so the store meets nil and not the freed object. TwoDimensionalRefused
// first stores the text 41 as a number, then fills rows 1 and 2 and is refused at i = 3.
const char* const ReviewNilFormsPas = R"(unit NfForm;
interface
uses SysUtils, Classes, Forms, StdCtrls;
type
  TNfForm = class(TForm)
    Edit1: TEdit;
  private
    FLog: string;
  public
    function NilLocalMember: string;
    function NeverAssignedMember: string;
    function NilStored: string;
    function NilComponentMember: string;
    function TwoDimensionalRefused: string;
  end;
implementation
function TNfForm.NilLocalMember: string;
var L: TStringList;
begin
  L := nil;
  FLog := 'a';
  L.Text := 'x';
  Result := 'no';
end;
function TNfForm.NeverAssignedMember: string;
var L: TStringList;
begin
  FLog := 'b';
  L.Text := 'x';
  Result := 'no';
end;
function TNfForm.NilStored: string;
var o: TObject; a: array[0..1] of TObject;
begin
  o := Edit1;
  o := nil;
  a[1] := nil;
  if (o = nil) and (a[1] = nil) then Result := 'nil' else Result := 'set';
end;
function TNfForm.NilComponentMember: string;
var E: TEdit;
begin
  E := Edit1;
  Edit1.Free;
  E := nil;
  E.Text := 'x';
  Result := 'no';
end;
function TNfForm.TwoDimensionalRefused: string;
var m: array[1..2, 1..2] of Integer; i: Integer;
begin
  m[1, 2] := '41';
  FLog := IntToStr(m[1, 2]);
  for i := 1 to 3 do m[i, 1] := i;
  Result := 'no';
end;
end.
)";

String ReviewNilFormsFormUnit() {
  // The static builds the unit's folder on the first call and keeps it until the process ends, so
  // all methods and both kinds of program work from the same unit.
  static const TFormUnitFolder Made("nfform", "NfForm", ReviewNilFormsPas, EditFormDfm("NfForm"));
  return Made.Unit;
}

String ReviewNilFormsFormOutcome(TKxInterpreterFm& P, const char* Method) {
  // The stream position is read through the expression base class, so the program is viewed as
  // that here; no copy is made.
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  String Out = FormMethodOutcome(P, ReviewNilFormsFormUnit(), "NfForm", Method);
  // The position is taken after the method has run and before the value is turned into text, so it
  // shows where execution left the token stream.
  Out += " | stream@" + IntToStr(E.GetCurPos());
  try {
    // The same fallback as in ReviewNilFormsRun: a value without a text form is reported by its
    // type number.
    return Out + " value " + VarToStr(P.Value());
  } catch (Exception&) {
    return Out + " value of type " + IntToStr(VarType(P.Value()));
  }
}
}  // namespace

TEST(ReviewNilFormsMethods, AgreeWithTheTokenReader) {
  // Want is only the beginning of the token reader's outcome. The compiled program is compared
  // with the full text, including the stream position.
  const struct {
    const char *Method, *Want;
  } Cases[] = {
      {"NilLocalMember", "error 109"},
      {"NeverAssignedMember", "error 109"},
      {"NilStored", "= nil"},
      {"NilComponentMember", "error 109"},
      {"TwoDimensionalRefused", "error"},
  };
  for (const auto& C : Cases) {
    // Both programs are made anew for each method, so an error or value left by one method cannot
    // colour the outcome of the next.
    TEditFormReadFm Read;
    const String Want = ReviewNilFormsFormOutcome(Read, C.Method);
    // Compares as many characters as Want has, for example the nine of error 109. The message
    // prints the full outcome, because the comparison itself shows only the cut text.
    EXPECT_EQ(Want.substr(0, std::strlen(C.Want)), C.Want) << C.Method << ": " << Want;
    TEditFormCompiledFm Compiled;
    // Both runs use one program object, so whatever the first run leaves in it must not change the
    // second.
    for (int Run = 1; Run <= 2; ++Run)
      EXPECT_EQ(ReviewNilFormsFormOutcome(Compiled, C.Method), Want) << C.Method << " run " << Run;
  }
}

}  // namespace kxtest
