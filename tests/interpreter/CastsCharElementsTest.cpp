// Elements of elements, a[i][j]: a character of a text element or an
// element of a platform array held in one. Read, assigned, and given for a
// var parameter (of a script routine or a host routine), where what the
// routine stores lands in a[i][j]. Compiled bodies hand these statements
// to the token reader; both give the same value, error, place, hooks and
// name events.
#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Folds everything a run leaves behind into one string, so a single comparison between two runs
// covers the outcome, the error details and the last value. Lines is handed through to the
// listening helper and is not touched here.
String CastsCharElementsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                            std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  // LastError and Value describe the run that has just ended, so both have to be read after
  // ListenedOutcomeOf. A run without an error adds nothing here, which makes an error present in
  // one run and absent in the other show up as a difference.
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  // These cases build nested platform arrays, so the last value can itself be an array. It is
  // noted by a fixed phrase instead of going through VarToStr, which means its elements are not
  // part of the comparison; a case that cares about them has to put them into its result text.
  const Variant V = P.Value();
  return Out + " value " + (VarIsArray(V) ? String("an array") : VarToStr(V));
}

// Each helper makes its effect visible in the result: CceChar overwrites without reading, while
// CceInt needs the old value as well as the store, so 6 comes back as 69. CceNest indexes its
// parameter, so it works only if the inner array arrives whole. The text stops before the closing
// 'end.', because the cases add their own main function after it.
const char* const CastsCharElementsDecls =
    "unit A;\n"
    "type TCceR = record A: array[0..2] of String; end;\n"
    "var GA: array[0..2] of String; GV: Variant; GR: TCceR;\n"
    "procedure CceChar(var c: Char);\nbegin\n  c := 'z';\nend;\n"
    "procedure CceInt(var n: Integer);\nbegin\n  n := n * 10 + 9;\nend;\n"
    "function CceNest(var v: Variant): Integer;\nbegin\n  Result := v[1];\nend;\n";

// A descendant overriding the lookups (its bodies run on the asking tree),
// logging each one; with Read, every body is read token by token.
class TCastsCharElementsAsking : public TKxInterpreterProgram {
 public:
  // Two objects of this class, one built with Read and one without, differ just in how they run
  // bodies, so a difference between their logs comes from the execution path and not from the
  // overrides.
  explicit TCastsCharElementsAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  // Entries are kept in call order and compared as a whole vector, so an extra, missing or
  // reordered lookup fails a test. Nothing in the class empties it; the tests clear it before each
  // run.
  std::vector<String> Log;
  // The base is asked first because the entry records whether the name was found. An exception out
  // of the base therefore leaves no entry, unlike in the two store overrides, which log before
  // they call it.
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + (Found ? "" : " none"));
    return Found;
  }
  // Logged before the base stores, so an assignment that raises still leaves its entry. The value
  // is not logged; a wrong value has to show in the script's result.
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier);
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  // Only the number of indexes is logged, not the indexes themselves: one bracket pair holding two
  // indexes gives element/2, while two pairs looked up one after the other would give two entries
  // of element/1.
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("element/" + IntToStr(Args.Count));
    return TKxInterpreterProgram::GetElement(Variable, Value, Args);
  }
  // Logged ahead of the base call, so a store that is refused, such as one past the end of a text,
  // is still seen as an attempt in both logs.
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element/" + IntToStr(Args.Count));
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
};

}  // namespace

class CastsCharElements : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Index bases differ between the levels: characters of a text count from 1, elements made by
// VarArrayOf from 0. So GV[0][1][2] takes the first inner array, its second text 'cd', and that
// text's second character, 'd'. In the same way GV[1][2] * 10 + GV[0][1] is 6 * 10 + 2 = 62.
TEST_F(CastsCharElements, ReadAndAssigned) {
  // The false closing each case leaves it unmarked as compiled, since these statements go to the
  // token reader. The assignment cases also read neighbours back: after GV[1][2] := 9 the result
  // 953 shows 5 and 3 untouched beside the new 9.
  ExpectUnitCasesAgree(
      CastsCharElementsDecls,
      {
          {"a character of a unit-level text element",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  Result := GA[1][2] + GA[1][3];\nend;", "= bc", false},
          {"an element of a platform array held in one, in an expression",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 2, 3]), VarArrayOf([4, 5, 6])]);\n"
           "  Result := IntToStr(GV[1][2] * 10 + GV[0][1]);\nend;",
           "= 62", false},
          {"three levels: a character of a text in nested platform arrays",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf(['ab', 'cd'])]);\n  Result := GV[0][1][2];\nend;",
           "= d", false},
          {"a character of a local array's element assigned",
           "function main: String;\nvar a: array[1..2] of String; i: Integer;\nbegin\n  a[2] := 'abc';\n"
           "  for i := 1 to 3 do a[2][i] := Chr(Ord('A') + i);\n  Result := a[2];\nend;",
           "= BCD", false},
          {"an element of a platform array held in one, assigned",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 2, 3]), VarArrayOf([4, 5, 6])]);\n"
           "  GV[1][2] := 9;\n  Result := IntToStr(GV[1][2]) + IntToStr(GV[1][1]) + IntToStr(GV[0][2]);\nend;",
           "= 953", false},
          {"a character past the end of the element",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  Result := 'x';\n  GA[1][4] := 'q';\nend;", "ERangeError",
           false},
          {"empty brackets after the element",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  Result := GA[1][];\nend;", "error 173", false},
          {"an index too many for the inner array",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 2])]);\n  Result := GV[0][1, 1];\nend;",
           "error 172", false},
      },
      CastsCharElementsRun);
}

// Each result shows both the stored element and what must stay as it was. In the nested loops
// CceChar runs where i + j is even: row 0 changes character 2 (azc), row 1 characters 1 and 3
// (zbz), row 2 character 2 (azc), giving azczbzazc. For GV, 6 becomes 69 while 5 and 3 remain.
TEST_F(CastsCharElements, GivenForAVarParameter) {
  // The host routine case changes the length of the texts, not just a character: Delete turns
  // 'def' into 'ef' and Insert turns 'abc' into 'a+bc', so whole texts have to be written back
  // into the inner array. The last two cases separate a place that fails when it is stored to from
  // an argument that is no place at all.
  ExpectUnitCasesAgree(
      CastsCharElementsDecls,
      {
          {"a character of a unit-level text element",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  CceChar(GA[1][2]);\n  Result := GA[1] + GA[0];\nend;",
           "= azc", false},
          {"a character of a local array's element, the index a variable",
           "function main: String;\nvar a: array[0..2] of String; i: Integer;\nbegin\n  a[0] := 'pqr'; i := 3;\n"
           "  CceChar(a[0][i]);\n  Result := a[0];\nend;",
           "= pqz", false},
          {"characters of a local array's elements in nested loops",
           "function main: String;\nvar a: array[0..2] of String; i, j: Integer;\nbegin\n  for i := 0 to 2 do a[i] := 'abc';\n"
           "  for i := 0 to 2 do\n    for j := 1 to 3 do\n      if (i + j) mod 2 = 0 then CceChar(a[i][j]);\n"
           "  Result := a[0] + a[1] + a[2];\nend;",
           "= azczbzazc", false},
          {"a character of an element of a record's array field, then assigned",
           "function main: String;\nbegin\n  GR.A[1] := 'abc';\n  CceChar(GR.A[1][2]);\n  GR.A[1][3] := 'y';\n"
           "  Result := GR.A[1] + GR.A[1][1];\nend;",
           "= azya", false},
          {"an element of a platform array held in one",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 2, 3]), VarArrayOf([4, 5, 6])]);\n"
           "  CceInt(GV[1][2]);\n  Result := IntToStr(GV[1][2]) + ',' + IntToStr(GV[1][1]) + ',' + IntToStr(GV[0][2]);\nend;",
           "= 69,5,3", false},
          {"an inner platform array given whole, then an element of it",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 2, 3])]);\n"
           "  Result := IntToStr(CceNest(GV[0])) + IntToStr(GV[0][1]);\nend;",
           "= 22", false},
          {"a host routine's var parameter given a text in nested platform arrays",
           "function main: String;\nbegin\n  GV := VarArrayOf([VarArrayOf(['abc', 'def'])]);\n  Delete(GV[0][1], 1, 1);\n"
           "  Insert('+', GV[0][0], 2);\n  Result := GV[0][0] + GV[0][1];\nend;",
           "= a+bcef", false},
          {"a character past the end is refused when the routine's value goes back",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  Result := 'x';\n  CceChar(GA[1][5]);\nend;",
           "ERangeError", false},
          {"an element of an element after something else is no variable",
           "function main: String;\nbegin\n  GA[1] := 'abc';\n  CceChar(GA[1][2] + 'x');\nend;", "error 191", false},
      },
      CastsCharElementsRun);
}

// The same forms in a descendant overriding the lookups: its bodies agree
// with reading the tokens, lookups included.
TEST_F(CastsCharElements, DescendantsOverridingLookupsAgree) {
  // These bodies all succeed, so their outcomes carry no error place and can be compared whole
  // further down. In the last one CceInt turns 3 into 39, and the untouched GV[0][1] adds the 2 of
  // 392.
  const char* const Bodies[][2] = {
      {"GA[1] := 'abc';\n  Result := GA[1][2];", "= b"},
      {"GA[1] := 'abc';\n  GA[1][3] := 'q';\n  Result := GA[1];", "= abq"},
      {"GA[1] := 'abc';\n  CceChar(GA[1][1]);\n  Result := GA[1];", "= zbc"},
      {"GV := VarArrayOf([VarArrayOf([1, 2]), VarArrayOf([3, 4])]);\n  CceInt(GV[1][0]);\n"
       "  Result := IntToStr(GV[1][0]) + IntToStr(GV[0][1]);",
       "= 392"},
  };
  for (const auto& B : Bodies) {
    const String Source = String(CastsCharElementsDecls) + "function main: String;\nbegin\n  " + B[0] + "\nend;\nend.";
    // Both programs live across the two runs, so the second run meets whatever the first one left
    // in the same object. Creating them inside the loop would make every run a first run.
    TCastsCharElementsAsking Asked(false), Read(true);
    for (int Run = 1; Run <= 2; ++Run) {
      // Without clearing, the second run's entries would be appended to the first's, and a
      // mismatch could no longer be tied to the run named in the failure text.
      Asked.Log.clear();
      Read.Log.clear();
      Asked.SetSource(Source);
      Read.SetSource(Source);
      const String Want = PlacedOutcomeOf(Read);
      EXPECT_EQ(PlacedOutcomeOf(Asked), Want) << B[0] << ", run " << Run;
      EXPECT_EQ(Asked.Log, Read.Log) << B[0] << ", run " << Run;
      // Comparing the two programs with each other would pass if both were wrong in the same way;
      // this pins the token reader's outcome to the table, and through the check above the other
      // program's too.
      EXPECT_EQ(Want, B[1]) << B[0];
    }
  }
}

// The asking tree reads elements of elements itself: read in expressions
// and conditions, assigned, given for var parameters of script and host
// routines, and refused where the token reader refuses them, with the same
// lookups; a second run reads no statement by tokens.
TEST_F(CastsCharElements, DescendantsReadElementsOfElementsOnTheAskingTree) {
  // The bodies may use a and i, which the source built below declares for each of them. In the
  // first, 'hello' has 'l' at positions 3 and 4, so the loop collects 34. The last four are
  // refusals, for which the table gives the error code or the class name alone.
  const char* const Bodies[][2] = {
      {"GA[1] := 'hello';\n  for i := 1 to 5 do\n    if GA[1][i] = 'l' then Result := Result + IntToStr(i);", "= 34"},
      {"GV := VarArrayOf([VarArrayOf([1, 2, 3]), VarArrayOf([4, 5, 6])]);\n  Result := IntToStr(GV[1][2] * 10 + GV[0][1]);",
       "= 62"},
      {"GV := VarArrayOf([VarArrayOf(['ab', 'cd'])]);\n  Result := GV[0][1][2];", "= d"},
      {"a[2] := 'abc';\n  for i := 1 to 3 do a[2][i] := Chr(Ord('A') + i);\n  Result := a[2];", "= BCD"},
      {"a[0] := 'pqr'; i := 3;\n  CceChar(a[0][i]);\n  Result := a[0];", "= pqz"},
      {"GV := VarArrayOf([VarArrayOf(['abc', 'def'])]);\n  Delete(GV[0][1], 1, 1);\n  Insert('+', GV[0][0], 2);\n"
       "  Result := GV[0][0] + GV[0][1];",
       "= a+bcef"},
      {"GR.A[1] := 'abc';\n  CceChar(GR.A[1][2]);\n  GR.A[1][3] := 'y';\n  Result := GR.A[1] + GR.A[1][1];", "= azya"},
      {"GA[1] := 'abc';\n  Result := GA[1][];", "error 173"},
      {"GA[1] := 'abc';\n  Result := 'x';\n  GA[1][4] := 'q';", "ERangeError"},
      {"GV := VarArrayOf([VarArrayOf([1, 2])]);\n  Result := GV[0][1, 1];", "error 172"},
      {"GA[1] := 'abc';\n  CceChar(GA[1][2] + 'x');", "error 191"},
  };
  for (const auto& B : Bodies) {
    const String Source = String(CastsCharElementsDecls) +
                          "function main: String;\nvar a: array[0..2] of String; i: Integer;\nbegin\n  " + B[0] +
                          "\nend;\nend.";
    TCastsCharElementsAsking Asked(false), Read(true);
    for (int Run = 1; Run <= 2; ++Run) {
      Asked.Log.clear();
      Read.Log.clear();
      Asked.SetSource(Source);
      Read.SetSource(Source);
      const String Want = PlacedOutcomeOf(Read);
      // The counter has to be sampled after the reading program has run and before the other one
      // does; otherwise the statements Read takes from tokens would be counted against Asked.
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(PlacedOutcomeOf(Asked), Want) << B[0] << ", run " << Run;
      // The first run is left out of this check, because the promise covers the second one. On
      // failure the message also prints the kinds of statements that were read by tokens, which
      // points to the form that fell back.
      if (Run == 2) EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << B[0] << "\n" << KxTokenReadKinds();
      EXPECT_EQ(Asked.Log, Read.Log) << B[0] << ", run " << Run;
      // Just the start is compared, since an outcome with an error goes on to give its place. That
      // the place is right in both programs is left to the full comparison above.
      EXPECT_EQ(Want.substr(0, std::strlen(B[1])), B[1]) << B[0];
    }
  }
}

}  // namespace kxtest
