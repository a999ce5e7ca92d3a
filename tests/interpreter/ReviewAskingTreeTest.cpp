// A descendant overriding every lookup at once, each answering its own way
// for some names (a value that changes on each read, a raise, a refusal, a
// store taken and dropped, an element refused, a statement hook that stops
// the run after a number of statements), runs each source of a table
// compiled and switched to read tokens: the outcome, the place, the last
// error, the stream and every call of its members must agree.
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Text of a value for the logs. Kinds outside the list give only their type number, so that
// nothing such as an object's address, which differs between two equal runs, gets into the texts
// that are compared.
String ReviewAskingText(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

// Each override writes a line to Log and gives its own answer or passes the call on to
// TKxInterpreterProgram. The special names are taken only when Args.Obj is not set, so an object's
// member with such a name is left to the base class. The tests compare the logs of two objects,
// one compiled and one reading tokens, so an override added here must log nothing that differs
// between objects, such as an address.
class TReviewAskingAll : public TKxInterpreterProgram {
 public:
  TReviewAskingAll() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  // Last value given for Tick; the first read after a reset gives 1.
  int Ticks = 0;
  // Statements the hook lets pass before it raises (-1: it never does).
  int StopAfter = -1;
  // Statements the hook has counted; it counts only while StopAfter is 0 or more.
  int Told = 0;
  // Place suffix of a log line, such as @120, taken from where the stream stands at the moment of
  // the call.
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  // Shape of a call for a log line: the argument count, [] when indexed, "of" when an object is
  // given, then the values. One index of 3 without an object gives "/1[] 3".
  String ArgsText(const TKxInterpreterArgs& Args) {
    String S = "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + (Args.Obj ? " of" : "");
    for (Integer I = 0; I < Args.Count; ++I) S += " " + ReviewAskingText(Args.Values[size_t(I)]);
    return S;
  }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    // Built before the lookup, so it holds the arguments and the place as they were on entry,
    // whatever the lookup does to them.
    const String Head = "get " + Identifier + ArgsText(Args) + Here();
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      // Raised by one before it is stored, so two reads in one expression give different values,
      // and a read left out, doubled or moved shows in the result.
      Value = ++Ticks;
      Log.push_back(Head + " = " + IntToStr(Ticks));
      return true;
    }
    if (!Args.Obj && Cmp(Identifier, "Boom")) {
      // Logged first, as the throw leaves the method. The message carries the number of Tick reads
      // made so far.
      Log.push_back(Head + " raises");
      throw EConvertError("boom " + IntToStr(Ticks));
    }
    if (!Args.Obj && Cmp(Identifier, "Unknown")) {
      Log.push_back(Head + " refused");
      // Refused without asking the base class; the case that reads and calls this name expects
      // error 104 in the end.
      return false;
    }
    if (!Args.Obj && Cmp(Identifier, "Drop")) {
      // Frees the object the script's variable X holds, under the script.
      Variant X;
      // The qualified call goes straight to the base class, so this inner lookup of X leaves no
      // line of its own in Log.
      TKxInterpreterArgs None;
      // The type is tested before the pointer is used. X keeps its old pointer after the delete,
      // so the script's next use of X meets a freed object. A script may read Drop once for each
      // object it puts in X, or the same pointer is deleted twice.
      if (TKxInterpreterProgram::GetValue("X", X, None) && X.Data().VType == varObject())
        delete static_cast<TObject*>(X.Data().VPointer);
      Log.push_back(Head + " dropped");
      Value = 7;
      return true;
    }
    // Logged only after the base class has answered: lines it causes on the way come before this
    // one, and a lookup that raises leaves no line here.
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + ReviewAskingText(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    // Logged before the decision, so dropped and refused stores are in the log as well.
    Log.push_back("set " + Identifier + "=" + ReviewAskingText(Value) + ArgsText(Args) + Here());
    // Reports success without storing: the script goes on and the base class never sees the value.
    if (!Args.Obj && Cmp(Identifier, "Sink")) return true;
    // False says that the store was not taken; the case that assigns Fixed expects error 104.
    if (!Args.Obj && Cmp(Identifier, "Fixed")) return false;
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  bool GetElement(const Variant& Variable, Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("element" + ArgsText(Args) + Here());
    // The count is tested before Values[0] is read. Only a first index of 99 is refused, so
    // Cells[3] goes on to the base class and Cells[99] does not.
    if (Args.Count > 0 && VarIsOrdinal(Args.Values[0]) && Args.Values[0].AsInteger() == 99) return false;
    return TKxInterpreterProgram::GetElement(Variable, Value, Args);
  }
  bool SetElement(Variant& Variable, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("store element " + ReviewAskingText(Value) + ArgsText(Args) + Here());
    // Refused by the value stored, not by the index: Cells[2] := -99 fails here, while Cells[i] :=
    // i * i goes through.
    if (VarIsOrdinal(Value) && Value.AsInteger() == -99) return false;
    return TKxInterpreterProgram::SetElement(Variable, Value, Args);
  }
  // Adds a log line and leaves the answer to the base class, so the comparison also covers when
  // and how often script variables are looked up.
  TKxInterpreterVar* FindScriptVar(const String& Identifier) override {
    Log.push_back("script var " + Identifier + Here());
    return TKxInterpreterProgram::FindScriptVar(Identifier);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    // With StopAfter 3 three statements pass and the fourth raises, its own line already logged.
    // The count keeps growing, so if the run goes on after the raise, the next statement raises
    // again. With -1 the first test fails and nothing is counted.
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
    TKxInterpreterProgram::DoOnStatement();
  }
};

// The same lookups, with FastLocal answering one name too: such a class
// is left to the token reader, which must still give the switched run's
// outcome.
class TReviewAskingFast : public TReviewAskingAll {
 public:
  // The answer stays the inherited one; what this class adds is the log line that shows the
  // asking.
  TKxInterpreterVar* FastLocal(const String& Identifier) override {
    Log.push_back("fast " + Identifier + Here());
    return TReviewAskingAll::FastLocal(Identifier);
  }
};

// Overrides the members that say which names it answers ahead, and says
// it tells none (NamesAhead false): its bodies still ask every lookup.
class TReviewAskingNoneAhead : public TReviewAskingAll {
 public:
  bool NamesAhead() override { return false; }
  // Lists the identifiers that GetValue and SetValue of TReviewAskingAll treat specially; a name
  // added there belongs here too.
  bool NameAhead(const String& Identifier, bool) override {
    return Cmp(Identifier, "Tick") || Cmp(Identifier, "Boom") || Cmp(Identifier, "Unknown") ||
           Cmp(Identifier, "Drop") || Cmp(Identifier, "Sink") || Cmp(Identifier, "Fixed");
  }
};

// One row of the table: a title for failure messages, a whole unit with a function main, and the
// start wanted of the outcome.
struct TReviewAskingCase {
  const char* Name;
  const char* Source;
  const char* Result;  // how the token reader's outcome starts
};

// The array behind an initializer_list lives as long as the list it initialises, so the list is
// static and can be returned by reference.
const std::initializer_list<TReviewAskingCase>& ReviewAskingCases() {
  // Some results hang on how often Tick has been read. In the operators case the eleventh read
  // makes Tick - 11 zero, and it is the eleventh only because False and (Tick > 0) still reads
  // Tick: two reads for b, three for n, two around xor, two in the comparison, then 10 div (11 -
  // 11). In the case that raises Make(Tick), Tick gives 1, 2 and 3, so the exception raised again
  // has the message n3.
  static const std::initializer_list<TReviewAskingCase> Cases = {
      {"a value that changes on every read, in bounds, conditions, selectors and labels",
       "unit A;\nfunction main: String;\nvar i, n: Integer;\nbegin\n  Result := '';\n"
       "  for i := Tick to Tick + 3 do Result := Result + IntToStr(i) + ':' + IntToStr(Tick) + ',';\n"
       "  n := 0;\n  while Tick < 14 do begin\n    n := n + 1;\n    if Tick mod 2 = 0 then continue;\n"
       "    Result := Result + 'w';\n  end;\n  repeat\n    n := n + 1;\n    if n > 40 then break;\n"
       "  until Tick > 20;\n  case Tick mod 4 of\n    0: Result := Result + 'a';\n    Tick mod 4, 3: Result := Result + 'b';\n"
       "  else\n    Result := Result + 'c';\n  end;\n  Result := Result + IntToStr(n);\nend;\nend.",
       "= "},
      {"the for counter stored by the body and read by the member",
       "unit A;\nvar G: Integer;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  G := 0;\n"
       "  for i := 1 to 5 do begin\n    G := G * 10 + i;\n    i := i + 1;\n    if i = 5 then exit;\n  end;\n"
       "  Result := G + i;\nend;\nend.",
       "= "},
      {"a raise from the member inside nested try statements",
       "unit A;\nvar Log: String;\nfunction main: String;\nvar i: Integer;\nbegin\n  Log := '';\n"
       "  for i := 1 to 3 do begin\n    try\n      try\n        if i = 2 then Log := Log + IntToStr(Boom);\n"
       "        Log := Log + 'ok' + IntToStr(i);\n      finally\n        Log := Log + 'f';\n      end;\n"
       "    except\n      on E: EAbort do Log := Log + 'abort';\n"
       "      on E: EConvertError do begin Log := Log + '[' + E.Message + ']'; if i = 2 then continue; end;\n"
       "    end;\n    Log := Log + ';';\n  end;\n  Result := Log + IntToStr(Boom);\nend;\nend.",
       "EConvertError: boom"},
      {"a name the member refuses, read and called",
       "unit A;\nfunction main: Integer;\nbegin\n  Result := 1;\n  try\n    Result := Unknown;\n  except\n"
       "    Result := 2;\n  end;\n  Unknown(Result, 3);\nend;\nend.",
       "error 104"},
      {"stores taken and dropped, then refused",
       "unit A;\nvar Sink, Fixed: Integer;\nfunction main: Integer;\nbegin\n  Sink := 5;\n"
       "  Result := Sink;\n  Fixed := Result + 1;\nend;\nend.",
       "error 104"},
      {"elements read and stored, one refused, one store refused",
       "unit A;\nvar Cells: array[0..9] of Integer;\nfunction main: String;\nvar i: Integer;\nbegin\n"
       "  Result := '';\n  for i := 0 to 9 do Cells[i] := i * i;\n  Result := IntToStr(Cells[3] + Cells[Tick]);\n"
       "  try\n    Cells[2] := -99;\n  except\n    on E: Exception do Result := Result + '|' + E.Message;\n  end;\n"
       "  Result := Result + IntToStr(Cells[99]);\nend;\nend.",
       "error 176"},
      {"an object freed by the member under its assignment and its read",
       "unit A;\nvar X: Exception;\nfunction main: String;\nbegin\n  X := Exception.Create('x');\n"
       "  Result := X.Message;\n  X.Message := IntToStr(Drop);\n  Result := Result + X.Message;\nend;\nend.",
       "error "},
      {"Unicode text through reads, stores, Copy and comparisons",
       "unit A;\nfunction main: String;\nvar S: String; i: Integer;\nbegin\n  S := 'Grüße, Ωμέγα, 日本語 ✓';\n"
       "  Result := '';\n  for i := 1 to Length(S) do\n    if Copy(S, i, 1) <> ' ' then Result := Result + Copy(S, i, 1);\n"
       "  if Result = 'Grüße,Ωμέγα,日本語✓' then Result := Result + ' same';\nend;\nend.",
       "= "},
      {"recursion deeper than the statements may nest",
       "unit A;\nfunction Down(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0\n"
       "  else Result := Down(n - 1) + 1;\nend;\nfunction main: Integer;\nbegin\n  Result := Down(50);\n"
       "  Result := Result + Down(100000);\nend;\nend.",
       "error "},
      {"operators with the member's values on either side, grouped and negated",
       "unit A;\nfunction main: String;\nvar b: Boolean; n: Integer;\nbegin\n  b := False and (Tick > 0);\n"
       "  b := b or not (Tick = 2) and True;\n  n := -Tick * (2 + Tick) div 3 mod 5 - -Tick;\n"
       "  Result := IntToStr(n) + IntToStr(Tick shl 2 xor Tick);\n  if b then Result := Result + 'T' else Result := Result + 'F';\n"
       "  if (Tick > 3) = (Tick < 100) then Result := Result + 'y';\n  Result := Result + IntToStr(Tick div (Tick - 11));\nend;\nend.",
       "EDivByZero"},
      {"a String indexed by the member's values, past its end",
       "unit A;\nfunction main: String;\nvar S: String; i: Integer;\nbegin\n  S := 'añb✓';\n  Result := '';\n"
       "  for i := 1 to 12 do Result := Result + S[Tick];\nend;\nend.",
       "ERangeError"},
      {"a for bound past the Integer range",
       "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
       "  for i := 2147483646 to 2147483647 do Result := Result + 1;\n"
       "  for i := Tick to 3000000000 do Result := Result + 1;\nend;\nend.",
       "EVariantRangeCheckError"},
      {"comparisons beside and, or and not the way the evaluator ranks them",
       "unit A;\nfunction main: String;\nbegin\n  Result := '';\n  if not (Tick = 1) or (Tick = 2) then Result := 'a';\n"
       "  if Tick < 4 and Tick then Result := Result + 'b';\nend;\nend.",
       "= ab"},
      {"a with passed by in a branch not taken and in a clause the exception does not take",
       "unit A;\nfunction main: String;\nvar X: Exception;\nbegin\n  X := Exception.Create('m');\n  Result := '';\n"
       "  if Tick > 5 then with X do Result := 'w';\n  try\n    raise EAbort.Create('a');\n  except\n"
       "    on E: EAbort do Result := Result + E.Message;\n    on E: EConvertError do with E do Result := Message;\n"
       "  end;\n  X.Free;\nend;\nend.",
       "error "},
      {"an assignment without its '=' in a branch not taken",
       "unit A;\nfunction main: String;\nbegin\n  Result := 'a';\n  if Tick > 5 then Result : 'w';\n"
       "  Result := Result + 'b';\nend;\nend.",
       "error "},
      {"a with (which the language does not have) in an on clause",
       "unit A;\nfunction main: String;\nvar X: Exception;\nbegin\n  X := Exception.Create('m');\n"
       "  X.Message := X.Message + IntToStr(Tick);\n  try\n    raise EConvertError.Create('c');\n"
       "  except\n    on E: EConvertError do with E do Result := X.Message + Message;\n  end;\n  X.Free;\nend;\nend.",
       "error 104"},
      {"raise of an object a routine makes, caught and raised again from a handler",
       "unit A;\nfunction Make(n: Integer): Exception;\nbegin\n  Result := EConvertError.Create('n' + IntToStr(n));\nend;\n"
       "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 3 do\n    try\n"
       "      raise Make(Tick);\n    except\n      on E: EConvertError do begin\n        Result := Result + E.Message;\n"
       "        if i = 3 then raise;\n      end;\n    end;\nend;\nend.",
       "EConvertError: n3"},
  };
  return Cases;
}

// The outcome and what the listeners saw, then every call of the members.
String ReviewAskingRun(TReviewAskingAll& P, const String& Source, TListenTo Listen, int StopAfter) {
  // Cleared so that a second run of the same object starts Tick at 1 again and counts its
  // statements from zero; its text can then be held against the same wanted start.
  P.Log.clear();
  P.Ticks = 0;
  P.Told = 0;
  P.StopAfter = StopAfter;
  std::vector<String> Lines;
  // Lines receives what the listeners are told, while the overrides fill P.Log during the same
  // run. Both are put after the outcome, so one comparison of strings covers the result, the
  // listeners and the calls.
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// The first line where two runs part (the whole text is long for a log).
String ReviewAskingFirstDifference(const String& Got, const String& Want) {
  std::istringstream G(Got), W(Want);
  std::string A, B;
  // Lines are numbered from 0, which is the first line of the outcome.
  for (int Line = 0;; ++Line) {
    // Two separate reads, so both streams move on by one line in each round whatever the other
    // gives.
    const bool HasA = bool(std::getline(G, A)), HasB = bool(std::getline(W, B));
    if (!HasA && !HasB) return "";
    // A text that ends before the other counts as a difference too and is shown as (end).
    if (!HasA || !HasB || A != B)
      return "line " + IntToStr(Line) + ": compiled '" + (HasA ? A : "(end)") + "' token reader '" +
             (HasB ? B : "(end)") + "'";
  }
}

// Runs the whole table on objects of TDesc, which must derive from TReviewAskingAll and be
// constructible without arguments. Class only labels the failure messages.
template <class TDesc>
void ReviewAskingExpectAgrees(const char* Class) {
  for (const TReviewAskingCase& C : ReviewAskingCases()) {
    // The hook stops the run never, at once, and at later statements.
    for (int StopAfter : {-1, 0, 3, 5, 7, 12, 20}) {
      for (TListenTo Listen : {ltNothing, ltAll}) {
        // One pair for each row, stop and listening mode, kept over both passes: the second pass
        // repeats the source on objects that have already run it, and nothing carries over to the
        // next combination.
        TDesc Run;
        TDesc Read;
        KxSetTokenReading(Read, true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const String Got = ReviewAskingRun(Run, C.Source, Listen, StopAfter);
          const String Want = ReviewAskingRun(Read, C.Source, Listen, StopAfter);
          // The streamed text is built only on a failure, so the search for the first difference
          // costs nothing while the runs agree.
          EXPECT_EQ(Got, Want) << Class << ": " << C.Name << ", stop after " << StopAfter << ", listening "
                               << Listen << ", run " << Pass << "\n" << ReviewAskingFirstDifference(Got, Want);
          // A stopped run may end differently from the table's entry, so the wanted start is
          // checked only when the hook never stops the run. Checking the reader's text is enough,
          // as the compiled text has just been compared with it.
          if (StopAfter < 0)
            EXPECT_EQ(Want.substr(0, std::strlen(C.Result)), C.Result) << Class << ": " << C.Name << ": " << Want;
        }
      }
    }
  }
}

}  // namespace

// GoogleTest makes a new fixture object and calls SetUp for each test below, so the bindings are
// registered before any script runs.
class ReviewAskingTree : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(ReviewAskingTree, EveryLookupOverriddenAgreesWithTheTokenReader) {
  ReviewAskingExpectAgrees<TReviewAskingAll>("all lookups");
}

// The first class keeps the log lines of the base test and changes only what is told about names;
// the second makes the FastLocal lines part of the comparison.
TEST_F(ReviewAskingTree, ClassesAnsweringNoNamesAheadOrFastLocalsAgreeWithTheTokenReader) {
  ReviewAskingExpectAgrees<TReviewAskingNoneAhead>("names ahead off");
  ReviewAskingExpectAgrees<TReviewAskingFast>("fast locals");
}

// Two classes derived from one, the second answering FastLocal too, run
// in turn: each asks its members as the token reader asks them (FastLocal
// only in the second, where the reader's kept expressions ask it), and
// neither reads a statement by tokens once its bodies are compiled: what
// one class was found to be never stands for the other.
TEST_F(ReviewAskingTree, DerivedClassesInTurnAreEachDetectedAsTheyAre) {
  // Adds 1 + 2 + 3 + 4, the 10 wanted below. Result is also the name looked for in the FastLocal
  // lines of the log.
  const String Source =
      "unit A;\nfunction main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n"
      "  for i := 1 to 4 do Result := Result + i * 1;\nend;\nend.";
  // Takes both objects as TReviewAskingAll; the virtual calls still reach the overrides of the
  // real class. The reader's text is returned so that the caller can search its log.
  auto Expect = [&](TReviewAskingAll& Run, TReviewAskingAll& Read, const char* Class, int Turn, int Pass) {
    // The count is taken around Run alone. Read runs only after the difference is formed, as its
    // statements would be counted too.
    const std::uint64_t Before = KxTokenReadStatements();
    const String Got = ReviewAskingRun(Run, Source, ltNothing, -1);
    const std::uint64_t Reads = KxTokenReadStatements() - Before;
    const String Want = ReviewAskingRun(Read, Source, ltNothing, -1);
    EXPECT_EQ(Got, Want) << Class << ", turn " << Turn << ", run " << Pass << "\n"
                         << ReviewAskingFirstDifference(Got, Want);
    // The space after 10 is part of the match, so a result such as 100 would fail.
    EXPECT_EQ(Got.substr(0, 5), "= 10 ") << Class;
    // Pass 0 is let off because the bodies may be compiled only then.
    if (Pass > 0) EXPECT_EQ(Reads, 0u) << Class << ", turn " << Turn << "\n" << KxTokenReadKinds();
    return Want;
  };
  // Each turn makes new objects, so the later turns meet whatever is remembered about either class
  // from the earlier ones. Within a turn the two classes alternate, pass by pass.
  for (int Turn = 0; Turn < 3; ++Turn) {
    TReviewAskingAll Asking, AskingRead;
    TReviewAskingFast Fast, FastRead;
    KxSetTokenReading(AskingRead, true);
    KxSetTokenReading(FastRead, true);
    for (int Pass = 0; Pass < 2; ++Pass) {
      Expect(Asking, AskingRead, "lookups", Turn, Pass);
      const String Want = Expect(Fast, FastRead, "lookups and FastLocal", Turn, Pass);
      // Shows that the agreement is not an empty one: the reader did ask FastLocal for Result, and
      // the other run's log was required to equal the reader's.
      if (Pass > 0) EXPECT_NE(Want.find("fast Result"), String::npos) << Want;
    }
  }
}

// Tells nobody of statements until the script reads Listen, which sets a
// statement hook (and Quiet takes it away again): the asking tree tells the
// hook from the next statement on, as the token reader does.
class TReviewAskingHookLater : public TKxInterpreterProgram {
 public:
  TReviewAskingHookLater() : TKxInterpreterProgram(nullptr) {}
  // Filled by the hook and not emptied by a run; the test clears it before each pass.
  std::vector<String> Log;
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    // The hook set below keeps this reference and the pointer to the same object, and it is set on
    // that object, so it must not be handed to another one that lives longer.
    auto& E = static_cast<TKxInterpreterExpression&>(*this);
    if (!Args.Obj && (Cmp(Identifier, "Listen") || Cmp(Identifier, "Quiet"))) {
      if (Cmp(Identifier, "Listen"))
        SetOnStatement(TNotifyEvent([this, &E](TObject*) { Log.push_back("stmt@" + IntToStr(E.PosBeg())); }));
      else
        SetOnStatement(TNotifyEvent());
      // Both names read as 1, so each read adds 1 to the script's sum.
      Value = 1;
      return true;
    }
    return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
  }
};

TEST_F(ReviewAskingTree, AHookSetAndTakenAwayDuringTheRunIsToldFromThenOn) {
  // Twice contributes 2 * (1 + 2 + 3 + 4 + 5 + 6) = 42, and Listen at i = 2 and Quiet at i = 4 add
  // 1 each, which gives 44. Quiet leaves the hook off at the end, so the second pass starts
  // without one as the first does.
  const String Source =
      "unit A;\nfunction Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
      "function main: Integer;\nvar i: Integer;\nbegin\n  Result := 0;\n  for i := 1 to 6 do begin\n"
      "    if i = 2 then Result := Result + Listen;\n    Result := Result + Twice(i);\n    ;\n"
      "    if i = 4 then Result := Result + Quiet;\n  end;\nend;\nend.";
  TReviewAskingHookLater Run, Read;
  KxSetTokenReading(Read, true);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    Run.Log.clear();
    Read.Log.clear();
    std::vector<String> A, B;
    const String Want = ListenedOutcomeAndLastError(Read, Source, ltNothing, B);
    EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, ltNothing, A), Want) << "run " << Pass;
    EXPECT_EQ(Run.Log, Read.Log) << "run " << Pass;
    // Two empty logs would agree as well, so the hook must have been told of something.
    EXPECT_FALSE(Read.Log.empty());
    EXPECT_EQ(Want.substr(0, 5), "= 44 ") << Want;
  }
}

// Statements of on clauses that call or index the clause variable, in a
// body of the library's own class, with flags, raises and nested try
// statements inside the clause.
TEST_F(ReviewAskingTree, OnClauseStatementsWithFlagsAndRaisesAgree) {
  // The rows share the unit head given first. In the first row c2 and c4 lack their ';' because
  // continue and break come before it, and nothing from Trace follows the '|' because Twice inside
  // the clause is the exception, not the routine. In the second row the clause's E hides the
  // String E only within the clause: 'm', '!' from the finally, 'in m', then 'abc'.
  ExpectUnitCasesAgree(
      "unit A;\nvar Trace: String;\n"
      "function Twice(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n * 2;\nend;\n",
      {
          {"break, continue and exit from a clause whose variable hides a routine",
           "function main: String;\nvar i: Integer;\nbegin\n  Result := '';\n  for i := 1 to 6 do\n    try\n"
           "      raise EConvertError.Create('c' + IntToStr(i));\n    except\n"
           "      on Twice: EConvertError do begin\n        Result := Result + Twice.Message;\n"
           "        if i = 2 then continue;\n        if i = 4 then break;\n        Result := Result + ';';\n"
           "      end;\n    end;\n  Result := Result + '|' + Trace;\n  try\n    raise EAbort.Create('x');\n"
           "  except\n    on Twice: EAbort do begin Result := Result + Twice.Message; exit; end;\n  end;\n"
           "  Result := 'not here';\nend;",
           "= c1;c2c3;c4|", true},
          {"a raise and a nested try inside a clause that indexes its variable",
           "function main: String;\nvar E: String;\nbegin\n  E := 'abc';\n  Result := '';\n  try\n"
           "    try\n      raise EAbort.Create('m');\n    except\n      on E: EAbort do begin\n"
           "        try\n          Result := E.Message;\n          raise EConvertError.Create('in ' + E.Message);\n"
           "        finally\n          Result := Result + '!';\n        end;\n      end;\n    end;\n"
           "  except\n    on X: EConvertError do Result := Result + X.Message + E;\n  end;\nend;",
           "= m!in mabc", true},
          {"a with (which the language does not have) in a clause the exception passes by",
           "function main: String;\nbegin\n  Result := 'a';\n  try\n    raise EAbort.Create('m');\n  except\n"
           "    on E: EConvertError do with E do Result := Message;\n  end;\nend;",
           "error 103", false},
          {"a with in a clause after the one that handles the exception",
           "function main: String;\nbegin\n  Result := 'a';\n  try\n    raise EAbort.Create('m');\n  except\n"
           "    on E: EAbort do Result := E.Message;\n    on E: EConvertError do with E do Result := Message;\n"
           "  end;\nend;",
           "error 103", false},
          {"a clause calling its variable, past its arguments' calls, then failing",
           "function main: String;\nbegin\n  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n"
           "    on Twice: EAbort do Result := Twice(Twice(2)).Message;\n  end;\nend;",
           "", true},
      },
      [](TKxInterpreterProgram& P, const String& Source, TListenTo Listen, std::vector<String>& Lines) {
        // The program's value after the run is added to the text, so it is compared even where the
        // outcome is an error.
        String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
        const Variant V = P.Value();
        return Out + " value " + ReviewAskingText(V);
      });
}

// The same clauses (run as the asking tree reads them inside a compiled
// body) under a statement hook that raises after each number of
// statements in turn: where the run stops, and what it leaves, is the
// token reader's.
TEST_F(ReviewAskingTree, OnClauseStatementsStoppedByTheHookAgree) {
  // In the first clause Twice names the exception, so Twice(i) is a call on the clause variable
  // and not on the routine. In the last clause E hides the String E, so E[1] indexes the
  // exception.
  const String Source =
      "unit A;\nvar Trace: String;\n"
      "function Twice(n: Integer): Integer;\nbegin\n  Trace := Trace + IntToStr(n) + ',';\n  Result := n * 2;\nend;\n"
      "function main: String;\nvar i: Integer; E: String;\nbegin\n  Result := '';\n  E := 'abc';\n"
      "  for i := 1 to 4 do\n    try\n      raise EConvertError.Create('c' + IntToStr(i));\n    except\n"
      "      on Twice: EConvertError do begin\n        Result := Result + Twice(i).Message;\n"
      "        if i = 2 then continue;\n        if i = 3 then break;\n      end;\n    end;\n  try\n"
      "    raise EAbort.Create('x');\n  except\n    on E: EAbort do begin Result := Result + E.Message + E[1]; exit; end;\n"
      "  end;\nend;\nend.";
  // 0 raises at the first statement, and each further value lets one more pass, so neighbouring
  // statements in and around the clauses are tried in turn. A value above the number of statements
  // run leaves the run unstopped.
  for (int StopAfter = 0; StopAfter <= 40; ++StopAfter) {
    auto Outcome = [&](TKxInterpreterProgram& P) {
      int Told = 0;
      P.SetOnStatement(TNotifyEvent([&](TObject*) {
        // The count goes on past the stop, and each later statement raises again, so the number
        // told also shows whether the run continued after the first raise.
        if (++Told > StopAfter) throw EAbort("stopped");
      }));
      P.SetSource(Source);
      const String Out = PlacedOutcomeOf(P);
      // Told is local to this call and the hook holds it by reference, while P is used again in
      // the next pass, so the hook is removed before returning.
      P.SetOnStatement(TNotifyEvent());
      const EKxInterpreterError* L = P.LastError();
      // The last error and the value are part of the text, so what a stopped run leaves behind has
      // to match, not only how it ended.
      return Out + " told " + IntToStr(Told) + " | last " + IntToStr(L->ErrCode) + " at " + IntToStr(L->ErrPos) +
             " value " + ReviewAskingText(P.Value());
    };
    // A new pair for each stop, shared by its two passes, so the second pass also shows whether a
    // stopped run affects the one after it.
    TKxInterpreterProgram Compiled(nullptr);
    TTokenRead Read;
    for (int Pass = 1; Pass <= 2; ++Pass)
      EXPECT_EQ(Outcome(Compiled), Outcome(Read)) << "stop after " << StopAfter << ", run " << Pass;
  }
}

}  // namespace kxtest
