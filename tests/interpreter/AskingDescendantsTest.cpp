// Descendants of the program class that override a lookup (GetValue,
// SetValue, GetElement, SetElement, FindScriptVar, EventInstance,
// GetScriptClass, DoOnStatement without StatementHooked) run their bodies
// compiled, asking the overridden member at the token reader's moments:
// every call of it (its arguments and where the stream stands) comes in the
// same order, and value, error, place, last error, stream position and hook
// trace agree with the token reader's run of the same class (the internal
// switch gives that run). Bodies of the forms the tree covers hand nothing
// to the token reader.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// A value as a log shows it: objects have no text.
String AskingDescText(const Variant& V) {
  return V.Data().VType == varObject() ? String("an object") : VarToStr(V);
}

template <class TBase = TKxInterpreterProgram>
class TAskingDescLogged : public TBase {
 public:
  TAskingDescLogged() : TBase(nullptr) {}
  std::vector<String> Log;
  // Where the stream stands while the member is asked.
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
};

class TAskingDescGet : public TAskingDescLogged<> {
 public:
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") +
                  (Args.ResultUsed ? " used" : "") + Here());
    // Answers one name itself, ahead of a local of that name.
    if (!Args.Obj && Cmp(Identifier, "Answer")) {
      Value = 42;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

class TAskingDescSet : public TAskingDescLogged<> {
 public:
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + AskingDescText(Value) + "/" + IntToStr(Args.Count) + Here());
    // Refuses negative values for names starting with Pos.
    if (!Args.Obj && Identifier.size() >= 3 && Cmp(Identifier.substr(0, 3), "Pos") && VarIsOrdinal(Value) &&
        Value.AsInteger() < 0)
      throw Exception("refused: " + Identifier);
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
};

class TAskingDescGetElement : public TAskingDescLogged<> {
 public:
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    const bool Found = TKxInterpreterProgram::GetElement(Variable, Value, Args);
    Log.push_back("element " + (Found ? AskingDescText(Value) : String("none")) + Here());
    // Supplies integer elements a thousand higher than they are stored.
    if (Found && VarIsOrdinal(Value)) Value = Value.AsInteger() + 1000;
    return Found;
  }
};

class TAskingDescSetElement : public TAskingDescLogged<> {
 public:
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + AskingDescText(Value) + "/" + IntToStr(Args.Count) + Here());
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
};

class TAskingDescScriptVar : public TAskingDescLogged<> {
 public:
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override {
    Log.push_back("script var " + Identifier + Here());
    return TKxInterpreterProgram::FindScriptVar(Identifier);
  }
};

class TAskingDescEventInstance : public TAskingDescLogged<> {
 public:
  TObject* EventInstance(TObject* Target) override {
    Log.push_back("event instance" + Here());
    return TKxInterpreterProgram::EventInstance(Target);
  }
};

class TAskingDescScriptClass : public TAskingDescLogged<> {
 public:
  bool GetScriptClass(TObject* Instance, String& UnitName, String& ClassName) override {
    Log.push_back("script class" + Here());
    return TKxInterpreterProgram::GetScriptClass(Instance, UnitName, ClassName);
  }
};

// Tells the statement hook itself, StatementHooked left as it is.
class TAskingDescHook : public TAskingDescLogged<> {
 public:
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    TKxInterpreterProgram::DoOnStatement();
  }
};

struct TAskingDescCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the token reader's outcome starts
  bool Compiled;       // the second run hands nothing to the token reader
};

// Locals, unit-level variables, elements, members of objects, calls with
// value and var arguments, host routines, every loop, case, raise, flags,
// nested blocks, empty statements, try statements with finally parts,
// handlers and on clauses, and errors raised at their places.
const std::initializer_list<TAskingDescCase>& AskingDescCases() {
  static const std::initializer_list<TAskingDescCase> Cases = {
      {"loops, elements, calls and var arguments",
       "unit A;\nvar Total: Integer; Cells: array[0..7] of Integer;\n"
       "procedure Bump(var N: Integer; By: Integer);\nbegin\n  N := N + By;\nend;\n"
       "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
       "function main: Integer;\nvar i, k: Integer; S: String;\nbegin\n  S := '';\n  k := 0;\n"
       "  for i := 0 to 9 do begin\n    Cells[i and 7] := Cells[i and 7] + Twice(i);\n    Bump(k, i);\n"
       "    if i mod 3 = 0 then S := S + IntToStr(i) else ;\n  end;\n"
       "  Total := Cells[3] + k + Length(S);\n  Result := Total;\nend;\nend.",
       "= ", true},
      {"while, repeat, break, continue and exit",
       "unit A;\nvar G: Integer;\nfunction Find(n: Integer): Integer;\nvar i: Integer;\nbegin\n"
       "  Result := -1;\n  i := 0;\n  while True do begin\n    i := i + 1;\n    if i = n then begin\n"
       "      Result := i * 10;\n      exit;\n    end;\n    if i > 100 then break;\n  end;\nend;\n"
       "function main: Integer;\nvar i, s: Integer;\nbegin\n  s := 0;\n  i := 0;\n"
       "  repeat\n    i := i + 1;\n    if i mod 2 = 0 then continue;\n    s := s + Find(i);\n"
       "    if s > 400 then break;\n  until i >= 20;\n"
       "  for i := 10 downto 1 do begin\n    if i = 4 then continue;\n    G := G + i;\n    if G > 40 then break;\n"
       "  end;\n  Result := s + G + i;\nend;\nend.",
       "= ", true},
      {"a name answered ahead of a local, and one nothing declares",
       "unit A;\nfunction main: Integer;\nvar Answer, i: Integer;\nbegin\n  Answer := 5;\n  Result := 0;\n"
       "  for i := 1 to 3 do Result := Result + Answer;\nend;\nend.",
       "= ", true},
      {"a value refused at its store",
       "unit A;\nvar PosCount: Integer;\nfunction main: Integer;\nvar PosLocal, i: Integer;\nbegin\n"
       "  for i := 3 downto -1 do begin\n    PosLocal := i;\n    PosCount := i;\n  end;\n"
       "  Result := PosCount;\nend;\nend.",
       "", true},
      {"a division by zero in a called routine",
       "unit A;\nfunction Ratio(a, b: Integer): Integer;\nbegin\n  Result := a div b;\nend;\n"
       "function main: Integer;\nvar n: Integer;\nbegin\n  n := 4;\n  Result := Ratio(10, n - 4) + 1;\nend;\nend.",
       "EDivByZero", true},
      {"an element outside its array",
       "unit A;\nvar Cells: array[0..3] of Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n"
       "  for i := 0 to 5 do Cells[i] := i;\n  Result := 1;\nend;\nend.",
       "error ", true},
      {"an operator refusing its operands",
       "unit A;\nfunction main: Integer;\nvar s: String;\nbegin\n  s := 'abc';\n  Result := 1 + (s - 2) * 3;\nend;\nend.",
       "error 53", true},
      {"a condition that is no Boolean",
       "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 3;\n  if n + 1 then Result := 1;\nend;\nend.",
       "error 105", true},
      {"a name nothing answers",
       "unit A;\nfunction main: Integer;\nbegin\n  Result := 1;\n  Result := Result + Nowhere(2);\nend;\nend.",
       "error 104", true},
      {"not, negation, comparisons and strings",
       "unit A;\nfunction main: String;\nvar i: Integer; b: Boolean;\nbegin\n  Result := '';\n  b := False;\n"
       "  for i := -2 to 2 do begin\n    b := not b and (i <> 0);\n"
       "    if b or (-i > 1) then Result := Result + IntToStr(-i) + ',';\n  end;\nend;\nend.",
       "= ", true},
      {"members of objects a local and a unit variable hold, read, stored and freed",
       "unit A;\nvar G: Exception;\nfunction main: String;\nvar X, Y: Exception; i: Integer;\nbegin\n"
       "  X := Exception.Create('x');\n  G := Exception.Create('g');\n  for i := 1 to 3 do begin\n"
       "    X.Message := X.Message + IntToStr(i);\n    G.Message := G.Message + X.Message;\n  end;\n"
       "  Result := X.Message + '/' + G.Message;\n  Y := X;\n  X.Free;\n  G.Free;\n"
       "  Result := Result + Y.Message;\nend;\nend.",
       "error 112", true},
      {"a member of a value that has none",
       "unit A;\nfunction main: String;\nvar n: Integer;\nbegin\n  n := 3;\n  Result := n.Message;\nend;\nend.",
       "error 109", true},
      {"a raise in a called routine, uncaught",
       "unit A;\nprocedure Check(n: Integer);\nbegin\n  if n < 0 then raise EConvertError.Create('neg ' + IntToStr(n));\nend;\n"
       "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 2 downto -2 do begin\n    Check(i);\n    Result := Result + i;\n  end;\nend;\nend.",
       "EConvertError: neg -1", true},
      {"raise alone outside a handler",
       "unit A;\nfunction main: Integer;\nbegin\n  Result := 1;\n  raise;\nend;\nend.", "error 4", true},
      {"case arms with lists, ranges, constants, an empty arm and else",
       "unit A;\nconst Big = 10;\nfunction Kind(n: Integer): String;\nbegin\n  Result := '';\n"
       "  case n mod 12 - 1 of\n    0: Result := 'zero';\n    1, 3, 5: Result := 'odd';\n    6..8, Big: Result := 'mid';\n"
       "    -1: ;\n  else\n    Result := 'other';\n    Result := Result + '!';\n  end;\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n"
       "  for i := 0 to 12 do Result := Result + Kind(i) + ',';\nend;\nend.",
       "= ,zero,odd,other!,odd", true},
      {"a case selector that is no Integer",
       "unit A;\nfunction main: Integer;\nvar s: String;\nbegin\n  s := 'x';\n  case s of 1: Result := 1; end;\nend;\nend.",
       "error 108", true},
      {"finally parts after exit, break and a raise, and a handler raising again",
       "unit A;\nvar Log: String;\nfunction Step(n: Integer): Integer;\nbegin\n  Result := n;\n  try\n"
       "    if n = 2 then exit;\n    if n = 3 then raise EConvertError.Create('three');\n    Result := n * 10;\n"
       "  finally\n    Log := Log + IntToStr(n) + ';';\n  end;\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  Log := '';\n  for i := 1 to 5 do begin\n    try\n"
       "      Log := Log + IntToStr(Step(i)) + ',';\n      if i = 4 then break;\n    except\n"
       "      on E: EAbort do Log := Log + 'abort';\n      on E: EConvertError do begin Log := Log + E.Message; end;\n"
       "    else\n      Log := Log + 'other';\n    end;\n  end;\n  try\n    raise EAbort.Create('again');\n  except\n"
       "    Log := Log + '|';\n    raise;\n  end;\nend;\nend.",
       "EAbort: again", true},
      {"an exception no clause takes, and a clause class nothing names",
       "unit A;\nfunction main: String;\nbegin\n  Result := 'a';\n  try\n    try\n      raise EAbort.Create('m');\n"
       "    except\n      on E: EConvertError do Result := 'wrong';\n    end;\n  except\n"
       "    on E: ENowhere do Result := 'never';\n  end;\nend;\nend.",
       "error 104", true},
      {"a try statement beside a case",
       "unit A;\nfunction main: String;\nvar i: Integer; X: Exception;\nbegin\n  Result := '';\n"
       "  X := Exception.Create('m');\n  for i := 1 to 3 do begin\n    try\n"
       "      if i = 2 then raise Exception.Create('two');\n      X.Message := X.Message + IntToStr(i);\n"
       "    except\n      on E: Exception do Result := Result + E.Message;\n    end;\n"
       "    case i of 1: Result := Result + 'a'; else Result := Result + 'b'; end;\n  end;\n"
       "  Result := Result + X.Message;\n  X.Free;\nend;\nend.",
       "= atwobbm13", true},
      {"for counters past MaxInt, at the Int64 top, of Chars and of Booleans",
       "unit A;\nvar GC: Cardinal;\nfunction main: String;\nvar j: Int64; ch: Char; z: Boolean;\nbegin\n  Result := '';\n"
       "  for GC := 2147483647 to 2147483648 do Result := Result + IntToStr(GC) + ',';\n"
       "  for j := 9223372036854775806 to 9223372036854775807 do Result := Result + IntToStr(j) + ',';\n"
       "  for ch := 'z' downto 'x' do Result := Result + ch;\n"
       "  for z := False to True do if z then Result := Result + 'T' else Result := Result + 'F';\nend;\nend.",
       "= 2147483647,2147483648,9223372036854775806,9223372036854775807,zyxFT", true},
  };
  return Cases;
}

// What a host sees of a run of Source in P, with what P's member logged.
template <class TDesc>
String AskingDescRun(TDesc& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
  P.Log.clear();
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  Out += " value " + AskingDescText(P.Value());
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// Statements and expressions handed to the token reader so far, every kind counted.
std::uint64_t AskingDescHandedOver() {
  std::uint64_t N = KxTokenReadStatements();
  std::istringstream Kinds(KxTokenReadKinds());
  for (std::string Line; std::getline(Kinds, Line);) {
    const size_t Space = Line.rfind(' ');
    if (Space != std::string::npos && Space + 1 < Line.size()) N += std::stoull(Line.substr(Space + 1));
  }
  return N;
}

// Every case in a TDesc as its class runs and in one switched to read
// tokens, twice each (the second run finds what the first kept), for every
// way of listening: the same outcome, trace and log; the member asked by
// some case; and the cases marked compiled hand nothing over the second run.
template <class TDesc>
void ExpectAskingDescAgrees(const char* Member, bool MustAsk = true) {
  bool Asked = false;
  for (const TAskingDescCase& C : AskingDescCases()) {
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TDesc Run;
      TDesc Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const String Got = AskingDescRun(Run, C.Source, Listen, A);
        const String Want = AskingDescRun(Read, C.Source, Listen, B);
        EXPECT_EQ(Got, Want) << Member << ": " << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << Member << ": " << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << Member << ": " << C.Name << ": " << Want;
        Asked = Asked || !Read.Log.empty();
      }
    }
    if (!C.Compiled) continue;
    TDesc P;
    std::vector<String> Lines;
    AskingDescRun(P, C.Source, ltAll, Lines);
    const std::uint64_t Before = AskingDescHandedOver();
    AskingDescRun(P, C.Source, ltAll, Lines);
    EXPECT_EQ(AskingDescHandedOver() - Before, 0u) << Member << ": " << C.Name << "\n" << KxTokenReadKinds();
  }
  if (MustAsk) {
    EXPECT_TRUE(Asked) << Member << ": no case asks it";
  }
}

}  // namespace

class AskingDescendants : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(AskingDescendants, NameReadsAndStoresAreAskedAsTheTokenReaderAsks) {
  ExpectAskingDescAgrees<TAskingDescGet>("GetValue");
  ExpectAskingDescAgrees<TAskingDescSet>("SetValue");
}

TEST_F(AskingDescendants, ElementsAreAskedAsTheTokenReaderAsks) {
  ExpectAskingDescAgrees<TAskingDescGetElement>("GetElement");
  ExpectAskingDescAgrees<TAskingDescSetElement>("SetElement");
}

TEST_F(AskingDescendants, EveryStatementReachesAnOverriddenHook) {
  ExpectAskingDescAgrees<TAskingDescHook>("DoOnStatement");
}

// Members the covered forms never reach (the variable behind an object a
// script frees, the instance an event binds to, the script class behind an
// object): the statements left to the token reader still ask them where
// they stand, and descendants overriding them run compiled.
TEST_F(AskingDescendants, OtherLookupsAgree) {
  ExpectAskingDescAgrees<TAskingDescScriptVar>("FindScriptVar");
  ExpectAskingDescAgrees<TAskingDescEventInstance>("EventInstance", false);
  ExpectAskingDescAgrees<TAskingDescScriptClass>("GetScriptClass", false);
}

}  // namespace kxtest
