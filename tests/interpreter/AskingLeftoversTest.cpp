// Bodies of a descendant that answers names itself, with arguments that
// are elements and fields passed to var parameters, open arrays, set
// constructors and event bindings: the run on the asking tree must agree
// with the token reader's run in the outcome, the place, the last error,
// the stream and every call of the overridden members, and a second run
// must read no statement by tokens.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "MemberSites.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String AskingLeftoversText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Logs every lookup with its arguments and where the stream stands; the
// name Refuse is refused on its store, Boom raises when read, and the
// statement hook raises once StopAfter statements have passed.
class TAskingLeftoversLogged : public TKxInterpreterProgram {
 public:
  TAskingLeftoversLogged() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  int StopAfter = -1;
  int Told = 0;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  String ArgsText(const TKxInterpreterArgs& Args) {
    String S = "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + (Args.Obj ? " of" : "");
    for (Integer I = 0; I < Args.Count; ++I) S += " " + AskingLeftoversText(Args.Values[size_t(I)]);
    return S;
  }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const String Head = "get " + Identifier + ArgsText(Args) + Here();
    if (!Args.Obj && Cmp(Identifier, "Boom")) {
      Log.push_back(Head + " raises");
      throw EConvertError("boom");
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + AskingLeftoversText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + AskingLeftoversText(Value) + ArgsText(Args) + Here());
    if (!Args.Obj && Cmp(Identifier, "Refuse")) return false;
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("element" + ArgsText(Args) + Here());
    return TKxInterpreterProgram::GetElement(Variable, Value, Args);
  }
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + AskingLeftoversText(Value) + ArgsText(Args) + Here());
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

struct TAskingLeftoversCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the token reader's outcome starts
};

String AskingLeftoversRun(TAskingLeftoversLogged& P, const String& Source, TListenTo Listen, int StopAfter) {
  P.Log.clear();
  P.StopAfter = StopAfter;
  P.Told = 0;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

String AskingLeftoversFirstDifference(const String& Got, const String& Want) {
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
// and without listeners, and with the hook stopping the run at a few
// statements: they agree, and the second asking run reads no statement
// by tokens.
void AskingLeftoversExpect(const std::initializer_list<TAskingLeftoversCase>& Cases) {
  for (const TAskingLeftoversCase& C : Cases) {
    for (int StopAfter : {-1, 3, 8, 17}) {
      for (TListenTo Listen : {ltNothing, ltAll}) {
        TAskingLeftoversLogged Run;
        TAskingLeftoversLogged Read;
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const std::uint64_t Before = KxTokenReadStatements();
          const String Got = AskingLeftoversRun(Run, C.Source, Listen, StopAfter);
          const std::uint64_t Read1 = KxTokenReadStatements() - Before;
          const String Want = AskingLeftoversRun(Read, C.Source, Listen, StopAfter);
          EXPECT_EQ(Got, Want) << C.Name << ", stop after " << StopAfter << ", listening " << Listen << ", run "
                               << Pass << "\n" << AskingLeftoversFirstDifference(Got, Want);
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

class AskingLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    member_sites::RegisterHostUnits();
  }
};

// Elements, fields, fields of elements and characters of strings passed
// to var parameters get the value back where they came from; a designator
// with more after it is passed as a value; errors of the element itself,
// and of the parameter's store, keep their places.
TEST_F(AskingLeftovers, ElementsAndFieldsAsVarArgumentsAgreeWithTheTokenReader) {
  AskingLeftoversExpect({
      {"elements of local and unit-level arrays, indexed by elements and calls",
       "unit A;\nvar Counts: array[0..15] of Integer;\n"
       "procedure Add(var N: Integer; By: Integer);\nbegin\n  N := N + By;\nend;\n"
       "function main: String;\nvar i: Integer; L: array[0..3] of Integer;\nbegin\n"
       "  for i := 0 to 20 do begin\n    Add(Counts[(i * 7) and 15], i mod 5);\n    Add(L[i mod 4], Counts[i and 15]);\n"
       "    Add(Counts[L[i mod 4] and 15], 1);\n  end;\n"
       "  Result := IntToStr(Counts[0]) + ',' + IntToStr(Counts[7]) + ',' + IntToStr(L[0] + L[3]);\nend;\nend.",
       "= "},
      {"fields of records, of nested records and of array elements",
       "unit A;\ntype TP = record X, Y: Integer; end;\ntype TQ = record P: TP; N: Integer; end;\n"
       "var B: array[0..3] of TQ;\n"
       "procedure Twice(var N: Integer);\nbegin\n  N := N * 2 + 1;\nend;\n"
       "function main: String;\nvar i: Integer; P: TP; Q: TQ;\nbegin\n  P.X := 1;\n  Q.N := 2;\n"
       "  for i := 0 to 3 do begin\n    Twice(P.X);\n    Twice(Q.P.Y);\n    Twice(B[i].N);\n    Twice(B[i].P.X);\n  end;\n"
       "  Result := IntToStr(P.X) + ',' + IntToStr(Q.P.Y) + ',' + IntToStr(B[2].N) + ',' + IntToStr(B[3].P.X);\nend;\nend.",
       "= 31,15,1,1"},
      {"a character of a string, and values that are no place",
       "unit A;\nprocedure Up(var C: String);\nbegin\n  C := UpperCase(C);\nend;\n"
       "procedure Keep(var N: Integer; M: Integer);\nbegin\n  N := N + M;\nend;\n"
       "function main: String;\nvar S: String; L: array[0..2] of Integer;\nbegin\n  S := 'abc';\n  Up(S[2]);\n"
       "  L[1] := 4;\n  Keep(L[1], L[1] + 1);\n  Result := S + IntToStr(L[1]) + IntToStr(Length(S[1] + S[3]));\nend;\nend.",
       "= aBc92"},
      {"an element with more after it given to a var parameter",
       "unit A;\nprocedure Keep(var N: Integer; M: Integer);\nbegin\n  N := N + M;\nend;\n"
       "function main: String;\nvar L: array[0..2] of Integer;\nbegin\n  L[1] := 4;\n  Keep(L[1] + 1, 2);\nend;\nend.",
       "error 191"},
      {"an element past its array's end, and an index that raises",
       "unit A;\nvar Cells: array[0..3] of Integer;\n"
       "procedure Add(var N: Integer; By: Integer);\nbegin\n  N := N + By;\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  try\n    Add(Cells[Boom], 1);\n  except\n"
       "    on E: EConvertError do Result := E.Message;\n  end;\n  for i := 0 to 5 do Add(Cells[i], i);\nend;\nend.",
       "error 171"},
  });
}

// Open arrays (empty, of values read by the member, of elements) and
// sets (literals, names, an element out of range, a value of another
// type) as the statement interpreter builds them.
TEST_F(AskingLeftovers, OpenArraysAndSetsAgreeWithTheTokenReader) {
  AskingLeftoversExpect({
      {"open arrays given to Format",
       "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: String;\nvar i: Integer; S: String;\nbegin\n"
       "  S := 'x';\n  Result := Format('none', []);\n"
       "  for i := 0 to 3 do begin\n    Cells[i] := i * i;\n    Result := Result + Format('%d=%s;', [Cells[i], S + IntToStr(i)]);\n  end;\nend;\nend.",
       "= none0=x0;"},
      {"sets of literals and names, joined and taken apart, kept as their masks",
       "unit A;\nfunction main: String;\nvar i, n, S: Integer;\nbegin\n  Result := '';\n  n := 5;\n"
       "  for i := 0 to 3 do begin\n    S := [1, 3, n] + [i] - [n, 2];\n    Result := Result + IntToStr(S) + ',';\n  end;\n"
       "  S := [];\n  Result := Result + IntToStr(S);\nend;\nend.",
       "= 11,10,10,10,0"},
      {"a set element out of range",
       "unit A;\nfunction main: String;\nvar n: Integer; S: Integer;\nbegin\n  Result := 'a';\n  n := 31;\n"
       "  S := [1, n];\n  n := 32;\n  S := [1, n];\n  Result := 'b';\nend;\nend.",
       "error 31"},
      {"a set literal element out of range",
       "unit A;\nfunction main: String;\nvar S: Integer;\nbegin\n  Result := 'a';\n  S := [2, 40];\nend;\nend.",
       "error 31"},
      {"a set element of another type",
       "unit A;\nfunction main: String;\nvar Q: String; S: Integer;\nbegin\n  Q := 'q';\n  Result := 'a';\n"
       "  S := [Q];\nend;\nend.",
       "error 108"},
  });
}

// A routine bound to an event of an object, the binding taken away with
// nil, and a member given a lone name that is a variable, not a routine.
TEST_F(AskingLeftovers, EventBindingsAgreeWithTheTokenReader) {
  AskingLeftoversExpect({
      {"an event bound, fired and taken away",
       "unit E;\nvar Hits: Integer;\nprocedure Hit(Sender: TObject);\nbegin\n  Hits := Hits + 1;\nend;\n"
       "function main: String;\nvar B: TButton; S: String;\nbegin\n  Hits := 0;\n  B := TButton.Create(nil);\n"
       "  B.OnClick := Hit;\n  B.Click;\n  B.Click;\n  B.OnClick := nil;\n  B.Click;\n"
       "  S := 'cap';\n  B.Caption := S;\n  Result := IntToStr(Hits) + B.Caption;\n  B.Free;\nend;\nend.",
       "= 2cap"},
      {"a lone name that is no routine given to an event, and to a property of another type",
       "unit E;\nfunction main: String;\nvar B: TButton; Hit: String;\nbegin\n  B := TButton.Create(nil);\n"
       "  Hit := 'x';\n  B.Caption := Hit;\n  Result := B.Caption;\n  try\n    B.OnClick := Hit;\n  except\n"
       "    on E: Exception do Result := Result + '!';\n  end;\n  B.Free;\nend;\nend.",
       "= x"},
  });
}

}  // namespace kxtest
