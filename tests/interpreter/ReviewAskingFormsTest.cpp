// A descendant that answers names itself, running bodies with elements,
// fields and characters given to var parameters, open arrays, sets and
// event bindings, where what they stand on changes under them: arrays
// resized and strings shortened by the routine the place was given to,
// objects freed between the read and the store, values past their
// range, text beyond ASCII. The run on the asking tree must agree with
// the token reader's run (outcome, place, stream, last error, last value
// and every call of the overridden members), and a second run must read
// no statement by tokens.
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

String ReviewAskingFormsText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup with its arguments and where the stream stands; the
// statement hook raises once StopAfter statements have passed.
class TReviewAskingFormsLogged : public TKxInterpreterProgram {
 public:
  TReviewAskingFormsLogged() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  int StopAfter = -1;
  int Told = 0;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  String ArgsText(const TKxInterpreterArgs& Args) {
    String S = "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + (Args.Obj ? " of" : "");
    for (Integer I = 0; I < Args.Count; ++I) S += " " + ReviewAskingFormsText(Args.Values[size_t(I)]);
    return S;
  }
  // Names only this class answers: an array of the platform's and a text
  // it keeps, and a text it refuses to store.
  Variant Cells = VarArrayOf({Variant(1), Variant(2), Variant(3)});
  Variant Text = Variant(String("abc"));
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const String Head = "get " + Identifier + ArgsText(Args) + Here();
    if (!Args.Obj && (Cmp(Identifier, "Cells") || Cmp(Identifier, "Text") || Cmp(Identifier, "Locked"))) {
      Value = Cmp(Identifier, "Cells") ? Cells : Text;
      Log.push_back(Head + " = own");
      return true;
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + ReviewAskingFormsText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + ReviewAskingFormsText(Value) + ArgsText(Args) + Here());
    if (!Args.Obj && Cmp(Identifier, "Locked")) return false;
    if (!Args.Obj && Cmp(Identifier, "Cells")) {
      Cells = Value;
      return true;
    }
    if (!Args.Obj && Cmp(Identifier, "Text")) {
      Text = Value;
      return true;
    }
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("element" + ArgsText(Args) + Here());
    return TKxInterpreterProgram::GetElement(Variable, Value, Args);
  }
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + ReviewAskingFormsText(Value) + ArgsText(Args) + Here());
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override {
    Log.push_back("script var " + Identifier + Here());
    return TKxInterpreterProgram::FindScriptVar(Identifier);
  }
  TObject* EventInstance(TObject* Target) override {
    Log.push_back("event instance" + Here());
    return TKxInterpreterProgram::EventInstance(Target);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

struct TReviewAskingFormsCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the token reader's outcome starts
  // Whether to run it in programs of the library's own class too (not
  // where it needs the names only the descendant answers).
  bool Plain = true;
};

String ReviewAskingFormsRun(TReviewAskingFormsLogged& P, const String& Source, TListenTo Listen, int StopAfter) {
  P.Log.clear();
  P.Cells = VarArrayOf({Variant(1), Variant(2), Variant(3)});
  P.Text = Variant(String("abc"));
  P.StopAfter = StopAfter;
  P.Told = 0;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  Out += " | value " + ReviewAskingFormsText(P.Value());
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

String ReviewAskingFormsFirstDifference(const String& Got, const String& Want) {
  std::istringstream G(Got), W(Want);
  std::string A, B;
  for (int Line = 0;; ++Line) {
    const bool HasA = bool(std::getline(G, A)), HasB = bool(std::getline(W, B));
    if (!HasA && !HasB) return "";
    if (!HasA || !HasB || A != B)
      return "line " + IntToStr(Line) + ": asking '" + (HasA ? A : "(end)") + "' token reader '" +
             (HasB ? B : "(end)") + "'";
  }
}

// Each case run on the asking tree and by the token reader, twice, with
// and without listeners, with the hook stopping the run at a few
// statements; and run in programs of the library's own class, compiled
// and token-read.
void ReviewAskingFormsExpect(const std::initializer_list<TReviewAskingFormsCase>& Cases) {
  for (const TReviewAskingFormsCase& C : Cases) {
    if (C.Plain)
      ExpectBothWaysAgree<TTokenRead, TListenTo>(
        C.Name, C.Source, {ltNothing, ltAll}, C.Result, false,
        [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
          return ListenedOutcomeAndLastError(P, Source, Listen, Lines) + " | value " +
                 ReviewAskingFormsText(P.Value());
        });
    for (int StopAfter : {-1, 2, 5, 11}) {
      for (TListenTo Listen : {ltNothing, ltAll}) {
        TReviewAskingFormsLogged Run;
        TReviewAskingFormsLogged Read;
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const std::uint64_t Before = KxTokenReadStatements();
          const String Got = ReviewAskingFormsRun(Run, C.Source, Listen, StopAfter);
          const std::uint64_t Read1 = KxTokenReadStatements() - Before;
          const String Want = ReviewAskingFormsRun(Read, C.Source, Listen, StopAfter);
          EXPECT_EQ(Got, Want) << C.Name << ", stop after " << StopAfter << ", listening " << Listen << ", run "
                               << Pass << "\n" << ReviewAskingFormsFirstDifference(Got, Want);
          if (StopAfter < 0) {
            EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << C.Name << ": " << Want;
          }
          if (Pass == 2) {
            EXPECT_EQ(Read1, 0u) << C.Name << "\n" << KxTokenReadKinds();
          }
        }
      }
    }
  }
}

}  // namespace

class ReviewAskingForms : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
    // A button's OnTell: an event the shared adapter knows that has no
    // property of its own (binding a routine to it stores the routine's
    // name, which nothing here takes).
    static const bool Told = [] {
      GlobalKxInterpreterAdapter()->AddEvent(String(), TButton::StaticClass(), "OnTell");
      return true;
    }();
    (void)Told;
  }
};

// The routine given an element or a character changes the array or the
// string it came from before it stores to its parameter.
TEST_F(ReviewAskingForms, PlacesChangedByTheRoutineTheyWereGivenTo) {
  ReviewAskingFormsExpect({
      {"a dynamic array grown and shrunk under its element",
       "unit A;\nvar D: array of Integer;\n"
       "procedure Shrink(var N: Integer);\nbegin\n  SetLength(D, 2);\n  N := 7;\nend;\n"
       "procedure Grow(var N: Integer);\nbegin\n  SetLength(D, 9);\n  N := N + 9;\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  SetLength(D, 5);\n  for i := 0 to 4 do D[i] := i;\n"
       "  Grow(D[1]);\n  Result := IntToStr(Length(D)) + ':' + IntToStr(D[1]);\n"
       "  Shrink(D[1]);\n  Result := Result + ',' + IntToStr(Length(D)) + ':' + IntToStr(D[1]);\nend;\nend.",
       "= 9:10,2:7"},
      {"a dynamic array shrunk and emptied past its element",
       "unit A;\nvar D: array of Integer;\n"
       "procedure Shrink(var N: Integer);\nbegin\n  SetLength(D, 2);\n  N := 7;\nend;\n"
       "procedure Empty(var N: Integer);\nbegin\n  SetLength(D, 0);\n  N := 8;\nend;\n"
       "function main: String;\nbegin\n  SetLength(D, 5);\n  Result := 'a';\n  try\n    Shrink(D[4]);\n  except\n"
       "    Result := 'b';\n  end;\n  Empty(D[0]);\nend;\nend.",
       "error 171"},
      // The character goes back into the string as the routine left it;
      // one the string no longer has is the range error a store there
      // raises, the routine's change kept.
      {"a string made longer under its character",
       "unit A;\nvar S: String;\n"
       "procedure Lengthen(var C: String);\nbegin\n  S := S + 'tail';\n  C := 'X';\nend;\n"
       "function main: String;\nbegin\n  S := 'abc';\n  Lengthen(S[2]);\n  Result := S;\nend;\nend.",
       "= aXctail"},
      {"a string shortened and emptied under its character",
       "unit A;\nvar S: String;\n"
       "procedure Cut(var C: String);\nbegin\n  S := 'a';\n  C := 'Z';\nend;\n"
       "procedure Clear(var C: String);\nbegin\n  S := '';\n  C := 'Y';\nend;\n"
       "function main: String;\nbegin\n  S := 'abc';\n  Result := 'kept';\n  try\n    Cut(S[3]);\n  except\n"
       "    Result := S;\n  end;\n  S := 'abc';\n  Clear(S[1]);\nend;\nend.",
       "ERangeError"},
      {"a record array's element dropped under its field",
       "unit A;\ntype TP = record X, Y: Integer; end;\nvar B: array of TP;\n"
       "procedure Drop(var N: Integer);\nbegin\n  SetLength(B, 0);\n  N := 5;\nend;\n"
       "function main: String;\nbegin\n  SetLength(B, 3);\n  B[2].X := 1;\n  Drop(B[2].X);\n"
       "  Result := IntToStr(Length(B));\nend;\nend.",
       "= 0"},
      {"characters beyond ASCII",
       "unit A;\nprocedure Up(var C: String);\nbegin\n  C := UpperCase(C) + '\xC3\xA9';\nend;\n"
       "function main: String;\nvar S: String; L: array[0..1] of String;\nbegin\n  S := 'a\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E';\n"
       "  Up(S[1]);\n  Up(S[3]);\n  L[1] := '\xE2\x82\xAC\xC3\xA9';\n  Up(L[1]);\n  Delete(L[1], 1, 1);\n"
       "  Result := S + '|' + L[1] + '|' + IntToStr(Length(S));\nend;\nend.",
       "= A\xC3\xB1\xE2\x82\xAC\xF0\x9D\x84\x9E|"},
  });
}

// Indexes at and past the ends of their range, and of other types; an
// element whose index itself gives a place to another routine; places
// given to routines of the library.
TEST_F(ReviewAskingForms, PlacesAtTheEndsOfTheirRange) {
  ReviewAskingFormsExpect({
      {"an index one before the start",
       "unit A;\nvar C: array[0..3] of Integer;\nprocedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
       "function main: String;\nbegin\n  Add(C[3]);\n  Add(C[-1]);\nend;\nend.",
       "error 171 at 148"},
      {"an index beyond an Integer",
       "unit A;\nvar C: array[0..3] of Integer;\nprocedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
       "function main: String;\nbegin\n  Add(C[2147483648]);\nend;\nend.",
       "EVariantRangeCheckError: Range check error while converting variant of type (Int64) into type (Integer) at 143"},
      {"an index that is text",
       "unit A;\nvar C: array[0..3] of Integer;\nprocedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
       "function main: String;\nbegin\n  Add(C['1']);\n  Result := IntToStr(C[1]);\nend;\nend.",
       "= 1"},
      {"a character past the string's end",
       "unit A;\nprocedure Up(var C: String);\nbegin\n  C := 'Q';\nend;\n"
       "function main: String;\nvar S: String;\nbegin\n  S := 'ab';\n  Up(S[2]);\n  Result := S;\n  Up(S[3]);\nend;\nend.",
       "ERangeError"},
      {"an index that gives its own place to a function",
       "unit A;\nvar C: array[0..7] of Integer; K: array[0..1] of Integer;\n"
       "function Next(var N: Integer): Integer;\nbegin\n  N := N + 1;\n  Result := N;\nend;\n"
       "procedure Add(var N: Integer);\nbegin\n  N := N + 10;\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  for i := 0 to 3 do Add(C[Next(K[1])]);\n"
       "  Result := IntToStr(K[1]) + ',' + IntToStr(C[1] + C[4]) + ',' + IntToStr(Next(C[2]) + C[2]);\nend;\nend.",
       "= 4,20,22"},
      {"recursion through element places until calls nest too deep",
       "unit A;\nvar C: array[0..3] of Integer;\n"
       "procedure Down(var N: Integer; D: Integer);\nbegin\n  N := N + 1;\n  Down(C[D mod 4], D + 1);\nend;\n"
       "function main: String;\nbegin\n  Down(C[0], 1);\nend;\nend.",
       "error 2 at 128"},
      {"places given to the library's routines with var parameters",
       "unit A;\ntype TP = record X: Integer; T: String; end;\n"
       "function main: String;\nvar L: array[0..2] of String; R: TP; N: array[0..1] of Integer;\nbegin\n"
       "  L[0] := 'hello';\n  R.T := 'abc';\n  Delete(L[0], 1, 2);\n  Insert('xy', R.T, 2);\n"
       "  SetLength(L[1], 3);\n  Result := L[0] + ',' + R.T + ',' + IntToStr(Length(L[1]));\nend;\nend.",
       "= llo,axybc,3"},
      {"a member of an object, and a member of a function's result",
       "unit A;\ntype TP = record X: Integer; end;\nvar G: TP;\n"
       "procedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
       "function Get: TP;\nbegin\n  Result := G;\nend;\n"
       "function main: String;\nvar B: TButton;\nbegin\n  B := TButton.Create(nil);\n  B.Tag := 4;\n  Add(B.Tag);\n"
       "  G.X := 1;\n  Add(Get.X);\n  Result := IntToStr(B.Tag) + ',' + IntToStr(G.X);\n  B.Free;\nend;\nend.",
       "error 191"},
  });
}

// Places in values only the descendant answers: an element of its array
// and a character of its text go back through its store, which may refuse.
TEST_F(ReviewAskingForms, PlacesTheDescendantAnswers) {
  ReviewAskingFormsExpect({
      {"an element and a character of the descendant's own values",
       "unit A;\nprocedure Add(var N: Integer);\nbegin\n  N := N + 10;\nend;\n"
       "procedure Up(var C: String);\nbegin\n  C := UpperCase(C);\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  for i := 0 to 2 do Add(Cells[i]);\n  Up(Text[2]);\n"
       "  Result := IntToStr(Cells[0] + Cells[2]) + Text;\nend;\nend.",
       "= 24aBc", false},
      {"a character of a text the descendant refuses to store",
       "unit A;\nprocedure Up(var C: String);\nbegin\n  C := UpperCase(C);\nend;\n"
       "function main: String;\nbegin\n  Result := 'a';\n  Up(Locked[1]);\nend;\nend.",
       "error 104 at 117", false},
  });
}

// Sets and open arrays of the values that are no plain literal: members,
// elements, calls, values past 31 and beyond an Integer, text.
TEST_F(ReviewAskingForms, SetsAndOpenArraysOfEveryElement) {
  ReviewAskingFormsExpect({
      {"set elements read as members, elements and calls",
       "unit A;\nvar C: array[0..3] of Integer;\nfunction Two: Integer;\nbegin\n  Result := 2;\nend;\n"
       "function main: String;\nvar B: TButton; S: Integer;\nbegin\n  B := TButton.Create(nil);\n  B.Tag := 5;\n"
       "  C[1] := 7;\n  S := [B.Tag, C[1], Two, 0];\n  Result := IntToStr(S);\n  B.Free;\nend;\nend.",
       "= 165"},
      {"a set element beyond an Integer",
       "unit A;\nfunction main: String;\nvar n: Int64; S: Integer;\nbegin\n  n := 4294967296;\n  S := [1, n];\nend;\nend.",
       "error 31"},
      {"a set element that is negative",
       "unit A;\nfunction main: String;\nvar n: Integer; S: Integer;\nbegin\n  n := -1;\n  S := [n];\nend;\nend.",
       "error 31"},
      {"a set element that is a Boolean",
       "unit A;\nfunction main: String;\nvar S: Integer; b: Boolean;\nbegin\n  b := True;\n  S := [b];\nend;\nend.",
       "error 108"},
      {"a set element whose index is out of range",
       "unit A;\nvar C: array[0..3] of Integer;\nfunction main: String;\nvar S: Integer;\nbegin\n  S := [C[4]];\nend;\nend.",
       "error 171"},
      {"sets given to a routine and taken apart with its result",
       "unit A;\nfunction Bits(S: Integer): Integer;\nbegin\n  Result := S;\nend;\n"
       "function main: String;\nvar i, S: Integer;\nbegin\n  Result := '';\n"
       "  for i := 0 to 3 do begin\n    S := Bits([i, 4]) - [1];\n    Result := Result + IntToStr(S) + ',';\n  end;\nend;\nend.",
       "error 53 at 183"},
      {"open arrays of text beyond ASCII, of calls and nested in calls",
       "unit A;\nfunction Two: Integer;\nbegin\n  Result := 2;\nend;\n"
       "function main: String;\nvar S: String;\nbegin\n  S := '\xC3\xB1\xE2\x82\xAC';\n"
       "  Result := Format('%s|%d|%s', [S, Two, Format('%d%d', [Two, Two + 1])]);\nend;\nend.",
       "= \xC3\xB1\xE2\x82\xAC|2|23"},
      {"an open array of too few items for its format",
       "unit A;\nfunction main: String;\nbegin\n  Result := Format('%d %d', [1]);\nend;\nend.",
       "EConvertError"},
  });
}

// Events bound again (the old binding let go), taken away twice, bound on
// an object freed before, through a function's result, and a handler
// that frees the object that fired it.
TEST_F(ReviewAskingForms, EventBindingsUnderObjectsThatGoAway) {
  ReviewAskingFormsExpect({
      {"bound again, taken away twice",
       "unit E;\nvar Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\nend;\n"
       "procedure Hit2(Sender: TObject);\nbegin\n  Hits := Hits + 10;\nend;\n"
       "function main: String;\nvar B: TButton; i: Integer;\nbegin\n  Hits := 0;\n  B := TButton.Create(nil);\n"
       "  for i := 1 to 3 do begin\n    B.OnClick := Hit;\n    B.OnClick := Hit2;\n    B.Click;\n  end;\n"
       "  B.OnClick := nil;\n  B.OnClick := nil;\n  B.Click;\n  Result := IntToStr(Hits);\n  B.Free;\nend;\nend.",
       "= 30"},
      {"bound on an object freed before",
       "unit E;\nprocedure Hit(Sender: TObject);\nbegin\nend;\n"
       "function main: String;\nvar B: TButton;\nbegin\n  B := TButton.Create(nil);\n  B.Free;\n  B.OnClick := Hit;\nend;\nend.",
       "error 109"},
      {"bound through a function's result",
       "unit E;\nvar B: TButton; Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\nend;\n"
       "function Pick(N: Integer): TButton;\nbegin\n  Hits := Hits + N;\n  Result := B;\nend;\n"
       "function main: String;\nbegin\n  Hits := 0;\n  B := TButton.Create(nil);\n  Pick(5).OnClick := Hit;\n"
       "  B.Click;\n  Result := IntToStr(Hits);\n  B.Free;\nend;\nend.",
       "= 6"},
      {"a handler that frees the object that fired it",
       "unit E;\nvar B: TButton; Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\n  B.Free;\n  B := nil;\nend;\n"
       "function main: String;\nbegin\n  Hits := 0;\n  B := TButton.Create(nil);\n  B.OnClick := Hit;\n  B.Click;\n"
       "  Result := IntToStr(Hits);\nend;\nend.",
       "EInvalidOperation"},
      {"a routine bound through a function's result to an event nothing stores",
       "unit E;\nvar B: TButton; Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\nend;\n"
       "function Pick(N: Integer): TButton;\nbegin\n  Hits := Hits + N;\n  Result := B;\nend;\n"
       "function main: String;\nbegin\n  B := TButton.Create(nil);\n  try\n    Pick(5).OnTell := Hit;\n  finally\n"
       "    B.Free;\n  end;\nend;\nend.",
       "error 104 at 231"},
      {"a routine given to a property that takes no event",
       "unit E;\nfunction Hit: String;\nbegin\n  Result := 'h';\nend;\n"
       "function main: String;\nvar B: TButton;\nbegin\n  B := TButton.Create(nil);\n  B.Caption := Hit;\n"
       "  Result := B.Caption;\n  B.Free;\nend;\nend.",
       "= h"},
  });
}

// The forms as statements of on clauses, where a plain body may hand a
// clause's statement to the asking tree: a clause's variable read in an
// index, an open array and a set, an event bound in a handler, and a
// clause whose variable is named like the routine its statement calls.
TEST_F(ReviewAskingForms, FormsInOnClauses) {
  ReviewAskingFormsExpect({
      {"places, open arrays, sets and events in handlers",
       "unit A;\nvar C: array[0..15] of Integer; Hits: Integer;\n"
       "procedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
       "procedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\nend;\n"
       "function main: String;\nvar B: TButton; S, i: Integer;\nbegin\n  B := TButton.Create(nil);\n  Result := '';\n"
       "  for i := 1 to 3 do\n    try\n      if i = 2 then raise EAbort.Create('ab') else raise EConvertError.Create('xyz');\n"
       "    except\n      on E: EAbort do B.OnClick := Hit;\n"
       "      on E: EConvertError do begin\n        Add(C[Length(E.Message) + i]);\n"
       "        S := [Length(E.Message), i];\n        Result := Result + Format('%s/%d/%d;', [E.Message, C[4], S]);\n      end;\n    end;\n"
       "  B.Click;\n  Result := Result + IntToStr(Hits);\n  B.Free;\nend;\nend.",
       "= xyz/1/10;xyz/1/8;1"},
      {"a clause variable named as the routine its statement calls",
       "unit A;\ntype TP = record X: Integer; end;\n"
       "procedure Twice(var N: Integer);\nbegin\n  N := N * 2;\nend;\n"
       "function main: String;\nvar R: TP;\nbegin\n  R.X := 3;\n  try\n    raise EAbort.Create('t');\n  except\n"
       "    on Twice: EAbort do Twice(R.X);\n  end;\n  Result := IntToStr(R.X);\nend;\nend.",
       // The variable hides the routine: given arguments, it refuses them.
       "error 181"},
  });
}

// Programs of the library's own class give an element indexed by text or
// by a real to a var parameter as the token reader does. Disabled: the
// compiled call refuses the place with error 176 (see the asks of this
// session); enable it once that is mended.
TEST_F(ReviewAskingForms, PlainBodiesGiveTextIndexedElementsToVarParameters) {
  for (const char* Index : {"'1'", "1.0"}) {
    for (const char* Where : {"unit", "local"}) {
      const String Decl = String("var C: array[0..3] of Integer;\n");
      const bool Unit = String(Where) == "unit";
      const String Source = "unit A;\n" + (Unit ? Decl : String()) +
                            "procedure Add(var N: Integer);\nbegin\n  N := N + 1;\nend;\n"
                            "function main: String;\n" +
                            (Unit ? String() : Decl) + "begin\n  Add(C[" + Index +
                            "]);\n  Result := IntToStr(C[1]);\nend;\nend.";
      SCOPED_TRACE(Source);
      ExpectCompiledAgrees(Source, "1");
    }
  }
}

// A routine bound to an event of an object the host keeps, the program
// freed, then the event fired: the object no longer calls into the freed
// program. Disabled: the program's events are freed under the object
// (see the asks of this session); enable it once that is mended.
TEST_F(ReviewAskingForms, AnEventOutlivingItsInterpreterIsLetGo) {
  for (int Way = 0; Way < 3; ++Way) {
    auto B = std::make_unique<TButton>(nullptr);
    {
      std::unique_ptr<TKxInterpreterProgram> P;
      if (Way == 0) P = std::make_unique<TKxInterpreterProgram>(nullptr);
      else P = std::make_unique<TReviewAskingFormsLogged>();
      if (Way == 2) KxSetTokenReading(*P, true);
      TButton* Btn = B.get();
      P->SetOnGetValue(TKxInterpreterGetValue(
          [Btn](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& A, bool& Done) {
            if (!A.Obj && Cmp(Name, "Btn")) {
              V = O2V(Btn);
              Done = true;
            }
          }));
      P->SetSource("unit E;\nvar Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\nend;\n"
                   "function main: String;\nbegin\n  Btn.OnClick := Hit;\n  Btn.Click;\n  Result := IntToStr(Hits);\nend;\nend.");
      EXPECT_EQ(PlacedOutcomeOf(*P), "= 1") << "way " << Way;
    }
    EXPECT_NO_THROW(B->Click()) << "way " << Way;
  }
}

}  // namespace kxtest
