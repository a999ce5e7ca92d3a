// Casts of characters, Booleans and numbers of every width, and elements
// of elements (a[i][j]) in arrays of arrays and behind host properties:
// compiled bodies and the token reader agree on value, error, place, hooks
// and name events.
#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ReviewCastsElementsRun(TKxInterpreterProgram& P, const String& Source, TListenTo Listen,
                              std::vector<String>& Lines) {
  String Out = ListenedOutcomeOf(P, Source, Listen, Lines);
  if (const EKxInterpreterError* L = P.LastError())
    Out += Format(" last %d at %d line %d: %s", {L->ErrCode, L->ErrPos, L->ErrLine, L->Message()});
  const Variant V = P.Value();
  const bool Array = VarIsArray(V) || V.Data().VType == kx::varArray();
  return Out + " value " + (Array ? String("an array") : VarToStr(V));
}

const char* const ReviewCastsElementsDecls =
    "unit A;\n"
    "var GM: array[0..1] of array[0..1] of Integer; GS: array[0..1] of array[0..1] of String;\n"
    "  GV: Variant; SL: TStringList; GKey: String;\n"
    "procedure RceChar(var c: Char);\nbegin\n  c := 'z';\nend;\n"
    "procedure RceInt(var n: Integer);\nbegin\n  n := n * 10 + 9;\nend;\n"
    "function RceIdx(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n";

// A descendant overriding the lookups (its bodies run on the asking tree),
// logging each one; with Read, every body is read token by token.
class TReviewCastsElementsAsking : public TKxInterpreterProgram {
 public:
  explicit TReviewCastsElementsAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + (Found ? "" : " none"));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier);
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

}  // namespace

class ReviewCastsElements : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// A one-digit text converts as a text to every ordinal type, any other
// one-character text gives its code; Char takes the low byte of a number
// of any width and #0/#1 of a Boolean; a cast takes one value.
TEST_F(ReviewCastsElements, CastsOfEveryOrdinalWidth) {
  ExpectUnitCasesAgree(
      ReviewCastsElementsDecls,
      {
          {"a digit to every ordinal type",
           "function main: String;\nbegin\n  Result := IntToStr(Integer('5')) + IntToStr(Byte('5')) + IntToStr(Word('5')) +\n"
           "    IntToStr(SmallInt('5')) + IntToStr(ShortInt('5')) + IntToStr(LongInt('5')) + IntToStr(Cardinal('5')) +\n"
           "    IntToStr(DWORD('5')) + IntToStr(LongWord('5')) + IntToStr(Ord('5'));\nend;",
           "= 55555555553", true},
          {"Variants holding texts and numbers",
           "function main: String;\nvar v: Variant;\nbegin\n  v := 'A'; Result := IntToStr(Integer(v));\n"
           "  v := '7'; Result := Result + ',' + IntToStr(Byte(v));\n  v := '12'; Result := Result + ',' + IntToStr(Word(v));\n"
           "  v := 66; Result := Result + ',' + Char(v);\n  v := 4294967363; Result := Result + Char(v);\nend;",
           "= 65,7,12,BC", true},
          {"Char of every number width",
           "function main: String;\nvar w: Word; sh: ShortInt; si: SmallInt; cd: Cardinal; b: Byte; q: Int64;\nbegin\n"
           "  w := 321; sh := -1; si := -191; cd := 4294967105; b := 66; q := -191;\n"
           "  Result := Char(w) + IntToStr(Ord(Char(sh))) + Char(si) + Char(cd) + Char(b) + Char(q);\nend;",
           "= A255AABA", true},
          {"Char of a Boolean",
           "function main: String;\nvar t: Boolean;\nbegin\n  t := True;\n"
           "  Result := IntToStr(Ord(Char(t))) + IntToStr(Ord(Char(1 = 2))) + IntToStr(Length(Char(t)));\nend;",
           "= 101", true},
          {"a cast given two values",
           "function main: Variant;\nbegin\n  Result := 1;\n  Result := Integer('A', 2);\nend;", "error 181", true},
          {"Char given two values",
           "function main: Variant;\nbegin\n  Result := 1;\n  Result := Char(65, 66);\nend;", "error 181", true},
      },
      ReviewCastsElementsRun);
}

// An element of an array of arrays shares its elements: a store into it
// lands and nothing goes back (an array stored into an array is refused).
TEST_F(ReviewCastsElements, ElementsOfArraysOfArrays) {
  ExpectUnitCasesAgree(
      ReviewCastsElementsDecls,
      {
          {"assigned and read",
           "function main: String;\nbegin\n  GM[1][0] := 4; GM[0][1] := 7;\n"
           "  Result := IntToStr(GM[1][0]) + IntToStr(GM[0][1]) + IntToStr(GM[0][0]);\nend;",
           "= 470", false},
          {"given for a var parameter",
           "function main: String;\nbegin\n  GM[1][0] := 4;\n  RceInt(GM[1][0]); RceInt(GM[0][0]);\n"
           "  Result := IntToStr(GM[1][0]) + ',' + IntToStr(GM[0][0]) + ',' + IntToStr(GM[1][1]);\nend;",
           "= 49,9,0", false},
          {"a character of a text three levels down, assigned and given",
           "function main: String;\nbegin\n  GS[1][0] := 'abc';\n  GS[1][0][2] := 'Q'; RceChar(GS[1][0][3]);\n"
           "  Delete(GS[1][0], 1, 1); Insert('+', GS[1][0], 1);\n  Result := GS[1][0] + '|' + GS[0][0];\nend;",
           "= +Qz|", false},
          {"an index past the inner array",
           "function main: String;\nbegin\n  Result := 'x';\n  GM[1][5] := 4;\nend;", "error 171", false},
      },
      ReviewCastsElementsRun);
}

// A script routine called in a further index runs statements of its own:
// the element read so far is still what the store goes into.
TEST_F(ReviewCastsElements, FurtherIndexesThatCallScriptRoutines) {
  ExpectUnitCasesAgree(
      ReviewCastsElementsDecls,
      {
          {"a character of a text element assigned",
           "function main: String;\nbegin\n  GS[0][1] := 'abc';\n  GS[0][1][RceIdx(3)] := 'R'; GS[0][RceIdx(1)][RceIdx(1)] := 'S';\n"
           "  Result := GS[0][1];\nend;",
           "= SbR", false},
          {"an element of an array of arrays assigned and read",
           "function main: String;\nbegin\n  GM[RceIdx(1)][RceIdx(0)] := 7;\n  Result := IntToStr(GM[1][RceIdx(0)]) + IntToStr(GM[0][0]);\nend;",
           "= 70", false},
          {"given for a var parameter",
           "function main: String;\nbegin\n  GS[1][1] := 'abc';\n  RceChar(GS[1][RceIdx(1)][RceIdx(2)]);\n  Result := GS[1][1];\nend;",
           "= azc", false},
      },
      ReviewCastsElementsRun);
}

// An element of an element behind a host's property takes no store: the
// property's name is refused, and no variable whose name the indexes
// happen to hold (GKey) is touched.
TEST_F(ReviewCastsElements, ElementsBehindHostPropertiesTakeNoStore) {
  ExpectUnitCasesAgree(
      ReviewCastsElementsDecls,
      {
          {"a character of an indexed property",
           "function main: String;\nbegin\n  SL := TStringList.Create; SL.Add('abc');\n  Result := SL.Strings[0][2];\n"
           "  try\n    SL.Strings[0][2] := 'Q';\n  except\n    Result := Result + ' refused';\n  end;\n"
           "  Result := Result + ' ' + SL[0];\n  try\n    SL.Strings[0][2] := 'Q';\n  finally\n    SL.Free;\n  end;\nend;",
           "error 104 at 561 line 27: Error in unit 'A' on line 27 : Undeclared identifier 'Strings'", true},
          {"a property indexed by a text that names a variable",
           "function main: String;\nvar k: Integer;\nbegin\n  SL := TStringList.Create; SL.Add('GKey=abc'); GKey := 'xyz'; k := 2;\n"
           "  try\n    SL.Values['GKey'][k] := 'Q';\n  except\n    Result := 'refused ';\n  end;\n"
           "  Result := Result + SL.Values['GKey'] + ' ' + GKey;\n  SL.Free;\nend;",
           "= refused abc xyz", true},
          {"a character of a default property",
           "function main: String;\nbegin\n  SL := TStringList.Create; SL.Add('abc');\n  Result := 'x';\n"
           "  try\n    SL[0][1] := 'Q';\n  finally\n    SL.Free;\n  end;\nend;",
           "error 104", true},
          {"an element of an element as a case label",
           "function main: String;\nvar n: Integer;\nbegin\n  GV := VarArrayOf([VarArrayOf([1, 3])]); n := 3;\n"
           "  case n of GV[0][1]: Result := 'three'; else Result := 'other'; end;\n  Result := Result + VarToStr(GV[0][1]);\nend;",
           "= three3", true},
      },
      ReviewCastsElementsRun);
}

// The same forms in a descendant overriding the lookups: its bodies agree
// with reading the tokens, lookups included.
TEST_F(ReviewCastsElements, DescendantsOverridingLookupsAgree) {
  const char* const Bodies[][2] = {
      {"GM[1][0] := 4;\n  RceInt(GM[1][0]);\n  Result := IntToStr(GM[1][0]) + IntToStr(GM[0][0]);", "= 490"},
      {"GS[0][1] := 'abc';\n  GS[0][1][RceIdx(3)] := 'R';\n  Result := GS[0][1];", "= abR"},
      {"SL := TStringList.Create; SL.Add('abc');\n  try\n    SL.Strings[0][2] := 'Q';\n  finally\n    SL.Free;\n  end;",
       "error 104"},
      {"Result := Char(True) + IntToStr(Integer('A')) + IntToStr(Integer('5'));", "= \x01" "655"},
  };
  for (const auto& B : Bodies) {
    const String Source = String(ReviewCastsElementsDecls) + "function main: String;\nbegin\n  " + B[0] + "\nend;\nend.";
    TReviewCastsElementsAsking Asked(false), Read(true);
    for (int Run = 1; Run <= 2; ++Run) {
      Asked.Log.clear();
      Read.Log.clear();
      Asked.SetSource(Source);
      Read.SetSource(Source);
      const String Want = PlacedOutcomeOf(Read);
      EXPECT_EQ(PlacedOutcomeOf(Asked), Want) << B[0] << ", run " << Run;
      EXPECT_EQ(Asked.Log, Read.Log) << B[0] << ", run " << Run;
      EXPECT_EQ(Want.substr(0, std::strlen(B[1])), B[1]) << B[0];
    }
  }
}

}  // namespace kxtest
