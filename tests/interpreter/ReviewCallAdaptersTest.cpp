// Calls and record-field stores under adapters of a class of their own
// (ones that override the lookups): adapters that answer names ahead of
// script routines and locals, raise from their lookups, refuse fields,
// or are set, replaced and freed between runs and by host code in the
// middle of a statement. Compiled bodies must do what the token reader
// does: value, error and place, stream, hook and name-event traces,
// LastError and the adapter's own log.
#include <cstdint>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// Logs every name and field asked of it. A few names it answers or
// refuses its own way, so that a lookup passed by shows in the result:
// ReviewCaShadow(n) gives 1000 + n ahead of the script routine of that
// name, ReviewCaGlobalK gives 77 ahead of the unit-level variable (and
// ReviewCaLocalK ahead of a local of that name), Length(x) gives 500
// ahead of the built-in, ReviewCaBoom raises, a field named C raises when read, D when stored,
// E refuses every store and F every read, and storing 13 in ReviewCaUnitN
// raises. Ordinal fields read 100 more than they hold and keep twice what
// is stored.
class TReviewCaAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  // Points at the vector of the program that uses the adapter and is not owned here. Null turns
  // logging off.
  std::vector<String>* Log = nullptr;
  void Note(const String& S) {
    if (Log) Log->push_back(S);
  }
  // Names and record fields arrive through this one method. Both are logged first and then
  // answered, refused, raised or passed on to the library's adapter, so the log also shows lookups
  // that end in an error.
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    // Only a member of a record counts as a field. A member of any other object, such as the Count
    // of a string list, takes the branch for names and is logged with ask.
    const bool Field = Args.Obj && Args.ObjTyp == varRecord();
    if (!Field) {
      Note("ask " + Identifier + "/" + IntToStr(Args.Count));
      // The argument count is part of the test because Values[0] is read next. ReviewCaShadow(3)
      // gives 1003 here, while the script routine of that name gives 3, so the result tells which
      // one answered.
      if (SameText(Identifier, "ReviewCaShadow") && Args.Count == 1) {
        Value = Args.Values[0].AsInteger() + 1000;
        return true;
      }
      if ((SameText(Identifier, "ReviewCaGlobalK") || SameText(Identifier, "ReviewCaLocalK")) && Args.Count == 0) {
        Value = 77;
        return true;
      }
      if (SameText(Identifier, "Length") && Args.Count == 1) {
        Value = 500;
        return true;
      }
      // Raises for any number of arguments, so the name fails alike as a call, an operand or an
      // argument.
      if (SameText(Identifier, "ReviewCaBoom")) throw Exception("boom from the adapter");
      return TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
    }
    Note("get " + Identifier);
    if (SameText(Identifier, "C")) throw Exception("field C cannot be read");
    // Returning false without asking the base class makes F unreadable although the record type
    // declares it.
    if (SameText(Identifier, "F")) return false;
    if (!TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args)) return false;
    // Reading adds 100 and storing doubles, so each half of the trip leaves its own mark. Storing
    // 5 and reading it back gives 110. With only the store passing through here it would be 10,
    // with only the read 105, and with neither 5. Values that are not ordinal, such as the field
    // S, stay as they are.
    if (VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    return true;
  }
  // The counterpart of GetValue, with the same split between names and fields. The log takes the
  // value as it was handed in, before any doubling, so the trace shows what the script computed.
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    const bool Field = Args.Obj && Args.ObjTyp == varRecord();
    if (!Field) {
      Note("store " + Identifier + "=" + VarToStr(Value));
      // The value is compared as text, so it need not be an integer to be looked at. The cases
      // reach 13 by 12 + 1: ReviewCaTwice(6) added to a variable that holds 1, once by assignment
      // and once through a var parameter.
      if (SameText(Identifier, "ReviewCaUnitN") && VarToStr(Value) == "13") throw Exception("13 cannot be stored");
      return TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
    }
    Note("set " + Identifier + "=" + VarToStr(Value));
    if (SameText(Identifier, "D")) throw Exception("field D cannot be stored");
    // A refusal, unlike the exception for D, leaves it to the interpreter to report the failure,
    // so the two fields cover two ways for a store to fail.
    if (SameText(Identifier, "E")) return false;
    return TKxInterpreterAdapter::SetValue(E, Identifier, VarIsOrdinal(Value) ? Variant(Value.AsInteger() * 2) : Value,
                                           Args);
  }
};

// A program that starts with the logging adapter and keeps that adapter's log. The tests build
// these in pairs, one that reads tokens and one that does not, and expect the same from both.
class TReviewCaProgram : public TKxInterpreterProgram {
 public:
  explicit TReviewCaProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    // Old takes over the adapter the program had. It is freed when the constructor ends, by which
    // time the new one has been set.
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    auto* A = new TReviewCaAdapter(this);
    A->Log = &Log;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  // Grows over runs and over adapters, since each new logging adapter is pointed at the same
  // vector. The tests clear it before a run they want to compare.
  std::vector<String> Log;
};

// ReviewCaSetB, ReviewCaReplace, ReviewCaGrow and ReviewCaShrink change the very record or array
// that their result is being stored into. They show whether the target of a store is found before
// or after the right side runs. ReviewCaOuter calls a name the adapter answers and one it leaves
// to the script from inside a routine, so ReviewCaOuter(1) gives 1001 + 2 = 1003 under the logging
// adapter and 1 + 2 = 3 under the library's.
const char* const ReviewCaDecls =
    "unit A;\n"
    "type TReviewCaRec = record A, B, C, D, E, F: Integer; S: String; end;\n"
    "type TReviewCaOuter = record P: TReviewCaRec; N: Integer; end;\n"
    "var ReviewCaGlobalK, ReviewCaUnitN: Integer; ReviewCaUnitR: TReviewCaRec;\n"
    "procedure ReviewCaAdd(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
    "function ReviewCaTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
    "function ReviewCaShadow(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
    "function ReviewCaSetB(var r: TReviewCaRec; v: Integer): Integer;\nbegin\n  r.B := v;\n  Result := v;\nend;\n"
    "procedure ReviewCaFillVar(var r: TReviewCaRec);\nbegin\n  r.A := ReviewCaTwice(5);\nend;\n"
    "function ReviewCaFillCopy(r: TReviewCaRec): Integer;\nbegin\n  r.A := ReviewCaTwice(5);\n  Result := r.A;\nend;\n"
    "function ReviewCaMake(n: Integer): TReviewCaRec;\nbegin\n  Result.A := ReviewCaTwice(n);\nend;\n"
    "var ReviewCaDyn: array of TReviewCaRec;\n"
    "function ReviewCaReplace(var r: TReviewCaRec): Integer;\nbegin\n  r := ReviewCaMake(7);\n  Result := 3;\nend;\n"
    "function ReviewCaGrow(n: Integer): Integer;\nbegin\n  SetLength(ReviewCaDyn, 50);\n  ReviewCaDyn[1].B := 6;\n  Result := n;\nend;\n"
    "function ReviewCaShrink(n: Integer): Integer;\nbegin\n  SetLength(ReviewCaDyn, 0);\n  Result := n;\nend;\n"
    "function ReviewCaOuter(n: Integer): Integer;\nbegin\n  Result := ReviewCaShadow(n) + ReviewCaTwice(n);\nend;\n";

// A case carries no expected outcome: the token reader's run of the same body is the measure. A
// new case needs only a body and the right value for Compiled.
struct TReviewCaCase {
  const char* Name;
  // The body of main: String, with Q: TReviewCaRec, R: array [0..2] of
  // TReviewCaRec, O: TReviewCaOuter, V: Variant, i, k: Integer,
  // L, M: TStringList, D: array of TReviewCaRec.
  const char* Body;
  // Whether a second run reads no statement by tokens.
  bool Compiled;
};

// A body meant to fail ends by setting Result to 'no', which shows up only if the statement before
// it went through. Elsewhere the numbers reveal who answered. The loop over ReviewCaShadow sums
// 1001 + 1002 + 1003 = 3006 where the script routine would give 6. Length('abcd') +
// ReviewCaTwice(1) is 500 + 2 = 502, which the field keeps as 1004 and gives back as 1104.
const TReviewCaCase ReviewCaCases[] = {
    {"a name the adapter answers ahead of a script routine",
     "k := ReviewCaShadow(3);\n  Result := IntToStr(k);", true},
    {"that name as a call statement", "ReviewCaShadow(3);\n  Result := 'done';", true},
    {"that name among the arguments", "Result := IntToStr(ReviewCaTwice(ReviewCaShadow(1)));", true},
    {"that name after a call ran", "k := ReviewCaTwice(1) + ReviewCaShadow(2) + ReviewCaTwice(ReviewCaShadow(3));\n"
                                   "  Result := IntToStr(k);", true},
    {"that name in a loop", "k := 0;\n  for i := 1 to 3 do k := k + ReviewCaShadow(i);\n  Result := IntToStr(k);", true},
    {"a unit-level variable the adapter answers", "ReviewCaGlobalK := 5;\n  k := ReviewCaTwice(ReviewCaGlobalK);\n"
                                                   "  Result := IntToStr(k) + IntToStr(ReviewCaGlobalK);", true},
    {"a unit-level variable for a var parameter", "ReviewCaUnitN := 5;\n  ReviewCaAdd(ReviewCaUnitN, 2);\n"
                                                  "  Result := IntToStr(ReviewCaUnitN);", true},
    {"a unit-level variable's store that raises", "ReviewCaUnitN := 1;\n  ReviewCaUnitN := ReviewCaTwice(6) + ReviewCaUnitN;\n"
                                                 "  Result := 'no';", true},
    {"a unit-level variable's store that raises, by a var parameter", "ReviewCaUnitN := 1;\n"
                                                                      "  ReviewCaAdd(ReviewCaUnitN, ReviewCaTwice(6));\n  Result := 'no';", true},
    {"a unit-level record's field from a call", "ReviewCaUnitR.A := ReviewCaTwice(4);\n"
                                                "  Result := IntToStr(ReviewCaUnitR.A + 0);", false},
    {"a lookup that raises, stored", "k := 1;\n  k := ReviewCaBoom(k);\n  Result := 'no';", true},
    {"a lookup that raises, a call statement", "ReviewCaBoom(1);\n  Result := 'no';", true},
    {"a lookup that raises among the arguments", "k := ReviewCaTwice(ReviewCaBoom(2));\n  Result := 'no';", true},
    {"a lookup that raises after a call ran", "k := ReviewCaTwice(1) + ReviewCaBoom(2);\n  Result := 'no';", true},
    {"a lookup that raises after a call, into a field", "Q.A := 5;\n  Q.A := ReviewCaTwice(1) + ReviewCaBoom(2);\n  Result := 'no';", true},
    {"a lookup that raises, caught", "k := 1;\n  try\n    Q.A := ReviewCaTwice(k) + ReviewCaBoom(k);\n  except\n"
                                     "    on E: Exception do Result := E.Message + IntToStr(Q.A + k);\n  end;", false},
    {"a lookup that raises, caught, for a var parameter", "k := 1;\n  try\n    ReviewCaAdd(k, ReviewCaBoom(k));\n"
                                                          "  except\n    k := k + 10;\n  end;\n  Result := IntToStr(k);", true},
    {"a field read that raises", "Q.C := 1;\n  k := ReviewCaTwice(Q.C);\n  Result := 'no';", false},
    {"a field read that raises as the stored value", "Q.A := Q.C + ReviewCaTwice(1);\n  Result := 'no';", true},
    {"a field store that raises", "Q.D := ReviewCaTwice(1);\n  Result := 'no';", true},
    {"a field store refused", "Q.E := ReviewCaTwice(1);\n  Result := 'no';", true},
    {"a field read refused", "Q.A := Q.F + ReviewCaTwice(1);\n  Result := 'no';", true},
    {"an element's field store that raises", "R[1].D := ReviewCaTwice(1);\n  Result := 'no';", true},
    {"an element's field store refused", "i := 2;\n  R[i].E := ReviewCaTwice(i);\n  Result := 'no';", true},
    {"an element's field at an index with a call", "R[ReviewCaTwice(1) - 1].A := 5;\n"
                                                   "  Result := IntToStr(R[1].A + 0);", false},
    {"an element's field at an index past the end, with a call", "R[ReviewCaTwice(2)].A := 5;\n  Result := 'no';", false},
    {"an element's field at a negative index", "i := -1;\n  R[i].A := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"a nested field from a call", "O.P.A := ReviewCaTwice(3);\n  Result := IntToStr(O.P.A + 0);", false},
    {"a field of a record the call changes by reference",
     "Q.B := 1;\n  Q.A := ReviewCaSetB(Q, 9) + Q.B;\n  Result := IntToStr(Q.A + 0) + ' ' + IntToStr(Q.B + 0);", true},
    {"a field of an element the call changes by reference",
     "R[1].A := ReviewCaSetB(R[1], 4);\n  Result := IntToStr(R[1].A + 0) + ' ' + IntToStr(R[1].B + 0);", false},
    {"a field of a Variant holding no record", "V := 3;\n  V.A := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"a field of a local that is no record", "k := 3;\n  k.A := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"a field no record type has", "Q.Z := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"an element of a local that is no array", "k := 3;\n  k[1].A := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"an unknown routine among the arguments", "k := ReviewCaTwice(ReviewCaNoSuch(1));\n  Result := 'no';", true},
    {"an unknown routine as a statement", "ReviewCaNoSuch(1, 2);\n  Result := 'no';", true},
    {"an unknown name for a var parameter", "ReviewCaAdd(ReviewCaNoSuchVar, 1);\n  Result := 'no';", true},
    {"a string field built in a loop",
     "Q.S := '';\n  for i := 1 to 3 do Q.S := Q.S + IntToStr(ReviewCaTwice(i));\n  Result := Q.S;", true},
    {"a local for a var parameter then read", "k := 2;\n  ReviewCaAdd(k, ReviewCaTwice(k));\n"
                                              "  Result := IntToStr(k);", true},
    {"a script routine given too many arguments", "k := ReviewCaTwice(1, 2);\n  Result := 'no';", true},
    {"a host routine given too few arguments", "Result := IntToStr();", true},
    {"a built-in's name the adapter answers, as an argument", "k := ReviewCaTwice(Length('abc'));\n  Result := IntToStr(k);", true},
    {"a built-in's name the adapter answers, stored", "Q.S := 'ab';\n  k := Length(Q.S);\n  Result := IntToStr(k);", false},
    {"a built-in over a field as an argument", "Q.S := 'ab';\n  k := ReviewCaTwice(Length(Q.S));\n  Result := IntToStr(k);", false},
    {"a built-in into a field", "Q.A := Length('abcd') + ReviewCaTwice(1);\n  Result := IntToStr(Q.A + 0);", true},
    {"Ord and Chr among the arguments", "k := ReviewCaTwice(Ord('a')) + ReviewCaTwice(Ord(Chr(66)));\n  Result := IntToStr(k);", true},
    {"an operation over a field as an argument", "Q.A := 3;\n  k := ReviewCaTwice(Q.A + 1);\n  Result := IntToStr(k);", true},
    {"an operation over a raising field as an argument", "k := ReviewCaTwice(Q.C + 1);\n  Result := 'no';", true},
    {"an operation over a unit-level variable as an argument", "ReviewCaGlobalK := 1;\n  k := ReviewCaTwice(ReviewCaGlobalK * 2);\n  Result := IntToStr(k);", true},
    {"a check for a value as an argument", "k := ReviewCaTwice(Ord(Assigned(nil)));\n  Result := IntToStr(k);", true},
    {"an element's field at a unit-level index", "ReviewCaUnitN := 1;\n  R[ReviewCaUnitN].A := ReviewCaTwice(2);\n"
                                                 "  Result := IntToStr(R[1].A + 0);", false},
    {"an element's field at an index the adapter answers", "ReviewCaGlobalK := 1;\n"
                                                         "  R[ReviewCaGlobalK].A := ReviewCaTwice(2);\n"
                                                         "  Result := IntToStr(R[1].A + 0);", false},
    {"an element's field at an index with an operation", "i := 0;\n  R[i + 1].A := ReviewCaTwice(2);\n"
                                                        "  Result := IntToStr(R[1].A + 0);", true},
    {"an element's field at a Variant index", "V := 2;\n  R[V].A := ReviewCaTwice(2);\n  Result := IntToStr(R[2].A + 0);", true},
    {"an element's field at a field's index", "Q.A := 1;\n  R[Q.A].B := ReviewCaTwice(2);\n  Result := IntToStr(R[1].B + 0);", false},
    {"a var parameter's field", "ReviewCaFillVar(Q);\n  Result := IntToStr(Q.A + 0);", true},
    {"a value parameter's field", "Q.A := 1;\n  k := ReviewCaFillCopy(Q);\n  Result := IntToStr(k) + ' ' + IntToStr(Q.A + 0);", true},
    {"the result's field", "Q := ReviewCaMake(3);\n  Result := IntToStr(Q.A + 0);", true},
    {"an object's method given a call", "L := TStringList.Create;\n  L.Add(IntToStr(ReviewCaTwice(1)));\n"
                                          "  k := L.Count + ReviewCaTwice(L.Count);\n  L.Free;\n  Result := IntToStr(k);", false},
    {"an object's property stored from a call", "L := TStringList.Create;\n  L.Text := IntToStr(ReviewCaTwice(4));\n"
                                                 "  Result := L.Text;\n  L.Free;", false},
    {"a freed object's property stored from a call", "L := TStringList.Create;\n  L.Free;\n"
                                                      "  L.Text := IntToStr(ReviewCaTwice(4));\n  Result := 'no';", false},
    {"a freed object's property read among the arguments", "L := TStringList.Create;\n  L.Free;\n"
                                                            "  k := ReviewCaTwice(L.Count);\n  Result := 'no';", false},
    {"an object freed through another name, stored from a call",
     "L := TStringList.Create;\n  M := L;\n  L.Free;\n  M.Text := IntToStr(ReviewCaTwice(4));\n  Result := 'no';", false},
    {"an object freed through another name, read among the arguments",
     "L := TStringList.Create;\n  M := L;\n  L.Free;\n  k := ReviewCaTwice(M.Count);\n  Result := 'no';", false},
    {"a Variant holding a record, its field stored from a call",
     "Q.A := 1;\n  V := Q;\n  V.A := ReviewCaTwice(4);\n  Result := IntToStr(V.A + 0) + ' ' + IntToStr(Q.A + 0);", false},
    {"a nil object's property stored from a call", "L := nil;\n  L.Text := IntToStr(ReviewCaTwice(4));\n  Result := 'no';", false},
    {"a chain after a call with arguments", "L := TStringList.Create;\n  L.Add('a');\n"
                                             "  k := Length(L.Strings[ReviewCaTwice(0)]);\n  L.Free;\n  Result := IntToStr(k);", false},
    {"a record the call replaces", "Q.A := ReviewCaReplace(Q);\n  Result := IntToStr(Q.A + 0);", true},
    {"a dynamic array's element from a call", "SetLength(D, 3);\n  for i := 0 to 2 do D[i].A := ReviewCaTwice(i);\n"
                                              "  Result := IntToStr(D[0].A + D[1].A + D[2].A);", true},
    {"a unit-level dynamic array's element the call grows",
     "SetLength(ReviewCaDyn, 3);\n  ReviewCaDyn[1].A := ReviewCaGrow(4);\n"
     "  Result := IntToStr(Length(ReviewCaDyn)) + ' ' + IntToStr(ReviewCaDyn[1].A + ReviewCaDyn[1].B);", true},
    {"a unit-level dynamic array's element the call empties",
     "SetLength(ReviewCaDyn, 3);\n  ReviewCaDyn[1].A := ReviewCaShrink(5);\n  Result := IntToStr(Length(ReviewCaDyn));", true},
    {"an empty dynamic array's element", "k := 0;\n  D[k].A := ReviewCaTwice(1);\n  Result := 'no';", false},
    {"a local's name the adapter would answer", "k := 4;\n  ReviewCaAdd(k, ReviewCaShadow(k));\n  Result := IntToStr(k);", true},
};

// Every body gets the same declarations and locals, whether it uses them or not, and main comes
// last so that it can call all the routines above it. The first piece is made a String because two
// character pointers cannot be added.
String ReviewCaSource(const char* Body) {
  return String(ReviewCaDecls) +
         "function main: String;\nvar Q: TReviewCaRec; R: array [0..2] of TReviewCaRec; O: TReviewCaOuter;"
         " V: Variant; i, k: Integer; L, M: TStringList; D: array of TReviewCaRec;\n"
         "begin\n  " +
         Body + "\nend;\nend.";
}

// The program's last value: its type, and its text where it has one.
String ReviewCaLastValue(TKxInterpreterProgram& P) {
  const Variant V = P.Value();
  // The type number goes first, so an integer 5 and a string '5' compare as different although
  // their text is the same.
  String Out = IntToStr(V.Data().VType);
  // A value that has no text form raises here. The catch leaves just the type number, which can
  // still be compared.
  try {
    Out += " " + VarToStr(V);
  } catch (...) {
  }
  return Out;
}

}  // namespace

class ReviewCallAdapters : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    // SetUp runs before each test, but a static local is initialised once in the process, so the
    // classes are added to the shared global adapter a single time.
    static const bool Classes = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)Classes;
  }
};

// Each case is run twice by a pair of programs at each listening level. After that, cases marked
// Compiled are run once more on their own to see that no statement was read from tokens.
TEST_F(ReviewCallAdapters, LookupsAnsweredRaisedOrRefusedByTheAdapterAgreeWithTheTokenReader) {
  for (const TReviewCaCase& C : ReviewCaCases) {
    SCOPED_TRACE(C.Name);
    const String Source = ReviewCaSource(C.Body);
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      // A new pair for each listening level keeps adapters, logs and anything prepared in an
      // earlier run from carrying over. Within a level the pair is kept, so the second pass runs a
      // program that has already run this source.
      TReviewCaProgram Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        // The programs outlive the pass and their logs with them. Without clearing, a difference
        // in the first pass would be reported again in the second.
        Run.Log.clear();
        Read.Log.clear();
        // The token reader goes first because its outcome is the expected one. B receives its
        // trace and A that of the other program.
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want)
            << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        // The log compares number, order and values of the lookups. It catches a name asked twice,
        // or a field stored before the right side was worked out, even where the final result
        // agrees.
        EXPECT_EQ(Run.Log, Read.Log) << C.Name << ", listening " << Listen << ", run " << Pass;
        // The outcome is text, so the value left in the program is compared as well, together with
        // its type.
        EXPECT_EQ(ReviewCaLastValue(Run), ReviewCaLastValue(Read)) << C.Name;
      }
    }
    // For the other cases agreement is enough; they may still read statements from tokens.
    if (!C.Compiled) continue;
    // A separate program is used, with nothing listening. Its first run is the warm-up and the
    // second is the one measured.
    TReviewCaProgram P(false);
    std::vector<String> Lines;
    ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
    // The counter takes no program as argument, so no token-reading program may run between this
    // line and the check below.
    const std::uint64_t Before = KxTokenReadStatements();
    ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
    EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << C.Name << "\n" << KxTokenReadKinds();
  }
}

}  // namespace kxtest

namespace kxtest {
namespace {

// The source of the runs below: script routines, host routines and field
// stores side by side.
const char* const ReviewCaSwapBody =
    "k := 1;\n  Q.A := 0;\n  for i := 1 to 3 do begin\n"
    "    k := ReviewCaTwice(k) + StrToInt(IntToStr(i));\n"
    "    Q.A := Q.A + ReviewCaTwice(i);\n"
    "    R[i - 1].B := ReviewCaShadow(i) + k;\n"
    "    ReviewCaAdd(k, 1);\n"
    "    k := ReviewCaOuter(i) + k;\n"
    "    if ReviewCaOuter(k) > 0 then k := k + 1;\n"
    "  end;\n  Result := IntToStr(k) + ' ' + IntToStr(Q.A + 0) + ' ' + IntToStr(R[2].B + 0);";

// Sets P's adapter: one of the class above (logging into P's log) or
// the library's; the one it replaces is freed at once.
void ReviewCaSetAdapter(TReviewCaProgram& P, bool Own) {
  // Old is destroyed on return, after the new adapter has been set, so the program does not point
  // at a freed adapter in between. This fits a call between runs; the tests that swap during a run
  // keep the old one in a list instead.
  std::unique_ptr<TKxInterpreterAdapter> Old(P.GetAdapter());
  if (Own) {
    auto* A = new TReviewCaAdapter(&P);
    A->Log = &P.Log;
    P.SetAdapter(A);
  } else {
    // The library's adapter writes nothing to P.Log, so an empty log after a run means that no
    // logging adapter was asked.
    P.SetAdapter(new TKxInterpreterAdapter(&P));
  }
}

}  // namespace

// One program run again and again while its adapter is replaced between
// the runs, the old one freed: each run asks the adapter standing then,
// as the token reader does.
TEST_F(ReviewCallAdapters, AdaptersReplacedAndFreedBetweenRunsAreAskedAsTheTokenReaderAsks) {
  // The two kinds of adapter give different results for this body. Q.A grows by 2, 4 and 6, which
  // is 12 under the library's adapter. Under the logging one it is kept as 0, 204, 616 and 1444
  // and finally read as 1544, so a run that asked the adapter of an earlier turn would not match.
  const String Source = ReviewCaSource(ReviewCaSwapBody);
  for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
    TReviewCaProgram Run(false), Read(true);
    // The order contains all four steps: library's to library's, library's to own, own to own and
    // own to library's. A turn of the same kind still brings a new object, so an adapter
    // remembered by its address from the turn before is wrong there too.
    const bool Turns[] = {false, false, true, true, false, true, false, false, true};
    int Turn = 0;
    for (bool Own : Turns) {
      ++Turn;
      SCOPED_TRACE("listening " + std::to_string(Listen) + ", turn " + std::to_string(Turn));
      ReviewCaSetAdapter(Run, Own);
      ReviewCaSetAdapter(Read, Own);
      Run.Log.clear();
      Read.Log.clear();
      std::vector<String> A, B;
      const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
      EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want);
      EXPECT_EQ(A, B);
      EXPECT_EQ(Run.Log, Read.Log);
      // Checks the test itself: the log has entries exactly in the turns with the logging adapter,
      // so the two logs above cannot agree merely by both being empty when they should not be.
      EXPECT_EQ(Own, !Read.Log.empty());
    }
  }
}

}  // namespace kxtest

namespace kxtest {
namespace {

// What the host routine below works on: the program, whether it sets an
// adapter of the class above or the library's, and whether it frees the
// one it replaces at once (else that one is kept until the run ends).
struct TReviewCaSwap {
  // While this is null, ReviewCaSwapAt just returns its argument. A test sets it right before a
  // run and clears it right after.
  TReviewCaProgram* P = nullptr;
  bool Own = true, FreeOld = false;
  // Owns the adapters that were replaced during a run. They stay alive until the test clears the
  // list, because the run may still be inside a call that one of them is serving.
  std::vector<std::unique_ptr<TKxInterpreterAdapter>> Kept;
};
// The host routines are registered once for the whole process and capture nothing, so this global
// is how ReviewCaSwapAt learns which program is running. It serves one program at a time.
TReviewCaSwap ReviewCaSwapNow;

void ReviewCaRegisterSwap() {
  // The comma expression registers the routine and then yields true for the static, so repeated
  // calls of this function, from several tests, do not register it again.
  static const bool Once = (GlobalKxInterpreterAdapter()->AddFunction(
                                "Test", "ReviewCaSwapAt",
                                [](Variant& Out, TKxInterpreterArgs& Args) {
                                  // The result is set before the test for 2, so the routine
                                  // returns its argument whether or not it swaps, and the
                                  // arithmetic of a body does not depend on the swap.
                                  Out = Args.Values[0];
                                  // Each loop below passes 1, 2 and 3 once, so a run swaps exactly
                                  // once, in the middle turn. One turn runs wholly before the
                                  // swap, one contains it and one comes wholly after.
                                  if (Args.Values[0].AsInteger() != 2 || !ReviewCaSwapNow.P) return;
                                  TReviewCaProgram& P = *ReviewCaSwapNow.P;
                                  std::unique_ptr<TKxInterpreterAdapter> Old(P.GetAdapter());
                                  if (ReviewCaSwapNow.Own) {
                                    auto* A = new TReviewCaAdapter(&P);
                                    A->Log = &P.Log;
                                    P.SetAdapter(A);
                                  } else {
                                    P.SetAdapter(new TKxInterpreterAdapter(&P));
                                  }
                                  // With FreeOld set, Old keeps the adapter and frees it when this
                                  // routine returns, while the script is still running.
                                  if (!ReviewCaSwapNow.FreeOld) ReviewCaSwapNow.Kept.push_back(std::move(Old));
                                },
                                1, {varInteger}, varInteger),
                            true);
  // The first parameter is by reference, so the sum goes back to the script through
  // Args.Values[0]. The output value is left alone, as the routine is called as a statement.
  static const bool Add = (GlobalKxInterpreterAdapter()->AddFunction(
                               "Test", "ReviewCaHostAdd",
                               [](Variant&, TKxInterpreterArgs& Args) {
                                 Args.Values[0] = Args.Values[0].AsInteger() + Args.Values[1].AsInteger();
                               },
                               2, {varInteger | varByRef, varInteger}, 0),
                           true);
  (void)Once;
  (void)Add;
}

}  // namespace

TEST_F(ReviewCallAdapters, AnAdapterReplacedByAHostRoutineMidStatement) {
  ReviewCaRegisterSwap();
  // In the first body k goes 3, 8, 19 under either adapter, since nothing the logging class alters
  // enters it: 1 + 1 * 2, 2 + 3 * 2, 3 + 8 * 2. The fields and the lookups of Length are where the
  // two kinds of adapter differ.
  const char* const Bodies[] = {
      "k := 1;\n  Q.A := 0;\n  for i := 1 to 3 do begin\n"
      "    k := ReviewCaSwapAt(i) + StrToInt(IntToStr(k)) * 2;\n"
      "    Q.A := Q.A + StrToInt(IntToStr(i));\n  end;\n  Result := IntToStr(k) + ' ' + IntToStr(Q.A + 0);",
      "Q.A := 0;\n  for i := 1 to 3 do Q.A := ReviewCaSwapAt(i) + Q.A + StrToInt('5');\n"
      "  Result := IntToStr(Q.A + 0);",
      "for i := 0 to 2 do R[i].A := StrToInt(IntToStr(ReviewCaSwapAt(i + 1))) + R[i].A;\n"
      "  Result := IntToStr(R[0].A + R[1].A + R[2].A);",
      "k := 0;\n  for i := 1 to 3 do k := k + StrToInt(IntToStr(ReviewCaSwapAt(i))) + Length(IntToStr(k));\n"
      "  Result := IntToStr(k);",
  };
  for (const char* Body : Bodies) {
    const String Source = ReviewCaSource(Body);
    for (bool StartOwn : {false, true})
      for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
        SCOPED_TRACE(std::string(Body) + (StartOwn ? " own->" : " plain->") + " listening " + std::to_string(Listen));
        const auto Outcome = [&](TReviewCaProgram& P, bool TokenRead) {
          // A run ends with the other kind of adapter in place, so the starting kind is set again
          // for every pass.
          ReviewCaSetAdapter(P, StartOwn);
          if (TokenRead) KxSetTokenReading(P, true);
          ReviewCaSwapNow.P = &P;
          // The swap always goes to the kind the run did not start with; a swap to the same kind
          // would hardly show in the result.
          ReviewCaSwapNow.Own = !StartOwn;
          std::vector<String> Lines;
          P.Log.clear();
          const String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
          // The order matters: the routine is switched off first, and the kept adapters are freed
          // only now that the run is over.
          ReviewCaSwapNow.P = nullptr;
          ReviewCaSwapNow.Kept.clear();
          String Trace;
          for (const String& L : Lines) Trace += L + " ";
          for (const String& L : P.Log) Trace += "| " + L;
          // Outcome, hook trace and adapter log are joined into one string, so a single comparison
          // covers them all and a failure prints them together.
          return Out + " | " + Trace;
        };
        TReviewCaProgram Run(false), Read(true);
        for (int Pass = 1; Pass <= 2; ++Pass) {
          const String Want = Outcome(Read, true);
          EXPECT_EQ(Outcome(Run, false), Want) << "run " << Pass;
        }
      }
  }
}

}  // namespace kxtest

namespace kxtest {

// The statement hook sets the other kind of adapter at its Nth call (the
// one replaced is kept until the run ends): whichever statement comes
// next, a call, a field stored or read, asks the adapter standing then.
TEST_F(ReviewCallAdapters, AnAdapterSetByTheStatementHookIsAskedFromTheNextStatementOn) {
  // Host routines only: the script's own are registered with the adapter
  // the run began with.
  ReviewCaRegisterSwap();
  // A field shows which adapter took the store and which the read. Q.A := 2 is kept as 2 by the
  // library's adapter and as 4 by the other, and reading adds 0 or 100. The four combinations give
  // 2, 102, 4 and 104, so a swap noticed one statement early or late changes the sums.
  const String Source = ReviewCaSource(
      "k := 1;\n  Q.A := 2;\n  Q.B := StrToInt('3');\n  k := StrToInt(IntToStr(Q.A)) + k;\n"
      "  Q.A := Q.A + StrToInt('4');\n  R[1].A := Q.B;\n  R[2].B := StrToInt(IntToStr(R[1].A));\n"
      "  ReviewCaHostAdd(k, 3);\n  for i := 0 to 2 do R[i].A := StrToInt(IntToStr(i)) + R[i].A;\n"
      "  Result := IntToStr(k) + ' ' + IntToStr(Q.A + Q.B) + ' ' + IntToStr(R[1].A + R[2].B + R[0].A);");
  // At moves the swap through the body one hook call at a time. If At is greater than the number
  // of hook calls in a run, the swap does not happen and the starting adapter serves to the end.
  for (bool StartOwn : {false, true})
    for (int At = 1; At <= 14; ++At) {
      SCOPED_TRACE(std::string(StartOwn ? "own -> library's" : "library's -> own") + " at statement " +
                   std::to_string(At));
      const auto Outcome = [&](TReviewCaProgram& P, bool TokenRead) {
        ReviewCaSetAdapter(P, StartOwn);
        if (TokenRead) KxSetTokenReading(P, true);
        // Declared outside the hook so that a replaced adapter lives until Outcome returns, after
        // the run has finished with it.
        std::vector<std::unique_ptr<TKxInterpreterAdapter>> Kept;
        int Seen = 0;
        String Trace;
        auto& E = static_cast<TKxInterpreterExpression&>(P);
        P.SetOnStatement(TNotifyEvent([&](TObject*) {
          // The place is noted before the count is tested, so the trace holds every statement and
          // not only the one where the swap happens.
          Trace += "stmt@" + IntToStr(E.PosBeg()) + " ";
          // Seen goes on counting after the swap and equals At just once, so a run swaps at most
          // once.
          if (++Seen != At) return;
          // Kept takes ownership of the standing adapter before SetAdapter puts another in its
          // place.
          Kept.emplace_back(P.GetAdapter());
          if (!StartOwn) {
            auto* A = new TReviewCaAdapter(&P);
            A->Log = &P.Log;
            P.SetAdapter(A);
          } else {
            P.SetAdapter(new TKxInterpreterAdapter(&P));
          }
        }));
        P.SetSource(Source);
        P.Log.clear();
        const String Out = PlacedOutcomeOf(P);
        // The hook refers to Kept, Seen and Trace, which end with this lambda, while the program
        // goes on to another pass. It is removed before they go.
        P.SetOnStatement(TNotifyEvent());
        for (const String& L : P.Log) Trace += "| " + L;
        return Out + " " + Trace;
      };
      TReviewCaProgram Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        const String Want = Outcome(Read, true);
        EXPECT_EQ(Outcome(Run, false), Want) << "run " << Pass;
      }
    }
}

}  // namespace kxtest

namespace kxtest {

// A script routine named like a host routine, a local named like a
// routine the adapter answers, and the adapter raising deep in calls and
// under a var parameter, in units of their own.
TEST_F(ReviewCallAdapters, RoutinesOfTheScriptBesideTheAdaptersNames) {
  // In the first source Length gives 500 when the adapter answers, against the 4 letters of
  // 'mine'. In the third, reading the local gives 3 + 6 = 9 and then 18 + 9 = 27, so an answer of
  // 77 for it would stand out. Deep(5) raises in the sixth nested call, with five callers waiting
  // to add one. Deep(300) nests 301 calls and raises nothing, which covers depth alone.
  const char* const Sources[] = {
      "unit A;\nfunction IntToStr(n: Integer): String;\nbegin\n  Result := 'mine';\nend;\n"
      "function main: String;\nvar k: Integer;\nbegin\n  k := Length(IntToStr(3));\n  Result := IntToStr(k) + Format('%d', [k]);\nend;\nend.",
      "unit A;\nfunction ReviewCaShadow(n: Integer): Integer;\nbegin\n  Result := n;\nend;\n"
      "function main: String;\nvar ReviewCaShadow: Integer;\nbegin\n  ReviewCaShadow := 4;\n  Result := IntToStr(ReviewCaShadow);\nend;\nend.",
      "unit A;\nfunction ReviewCaTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
      "procedure ReviewCaAdd(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
      "function main: String;\nvar ReviewCaLocalK: Integer;\nbegin\n  ReviewCaLocalK := 3;\n"
      "  ReviewCaAdd(ReviewCaLocalK, ReviewCaTwice(ReviewCaLocalK));\n"
      "  Result := IntToStr(ReviewCaTwice(ReviewCaLocalK) + ReviewCaLocalK);\nend;\nend.",
      "unit A;\nprocedure ReviewCaBad(var n: Integer);\nbegin\n  n := ReviewCaBoom(n);\nend;\n"
      "function main: String;\nvar k: Integer;\nbegin\n  k := 1;\n  ReviewCaBad(k);\n  Result := 'no';\nend;\nend.",
      "unit A;\nfunction Deep(n: Integer): Integer;\nbegin\n  if n <= 0 then Result := ReviewCaBoom(0)\n"
      "  else Result := Deep(n - 1) + 1;\nend;\n"
      "function main: String;\nbegin\n  Result := IntToStr(Deep(5));\nend;\nend.",
      "unit A;\nfunction Deep(n: Integer): Integer;\nbegin\n  if n <= 0 then Result := 0\n"
      "  else Result := Deep(n - 1) + 1;\nend;\n"
      "function main: String;\nbegin\n  Result := IntToStr(Deep(300));\nend;\nend.",
  };
  for (const char* Source : Sources)
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      SCOPED_TRACE(std::string(Source) + " listening " + std::to_string(Listen));
      TReviewCaProgram Run(false), Read(true);
      // The second pass repeats the source on the same programs, so an error raised deep in the
      // first must leave nothing that changes the next run.
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        Run.Log.clear();
        Read.Log.clear();
        const String Want = ListenedOutcomeAndLastError(Read, Source, Listen, B);
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A), Want) << "run " << Pass;
        EXPECT_EQ(A, B) << "run " << Pass;
        EXPECT_EQ(Run.Log, Read.Log) << "run " << Pass;
        EXPECT_EQ(ReviewCaLastValue(Run), ReviewCaLastValue(Read));
      }
    }
}

}  // namespace kxtest

namespace kxtest {

// A host routine replaces the program's adapter and frees the old one
// while the run is inside a routine that adapter registered: the run
// must end with a value or a clear error, the same both ways. (Today the
// token reader and compiled bodies alike go on with the freed routine's
// description: a use after free in TKxInterpreterUnit::RunMain.)
TEST_F(ReviewCallAdapters, AnAdapterFreedByAHostRoutineMidRunIsNotUsedAfter) {
  ReviewCaRegisterSwap();
  const String Source = ReviewCaSource(
      "k := 0;\n  for i := 1 to 3 do k := k + StrToInt(IntToStr(ReviewCaSwapAt(i)));\n  Result := IntToStr(k);");
  const auto Outcome = [&](TReviewCaProgram& P, bool TokenRead) {
    ReviewCaSetAdapter(P, false);
    if (TokenRead) KxSetTokenReading(P, true);
    ReviewCaSwapNow.P = &P;
    ReviewCaSwapNow.Own = true;
    ReviewCaSwapNow.FreeOld = true;
    std::vector<String> Lines;
    const String Out = ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
    // Assigning a new TReviewCaSwap puts all the fields back, FreeOld to false included, because
    // the other tests that use the structure count on that default.
    ReviewCaSwapNow = TReviewCaSwap{};
    return Out;
  };
  TReviewCaProgram Run(false), Read(true);
  const String Want = Outcome(Read, true);
  EXPECT_EQ(Outcome(Run, false), Want);
}

}  // namespace kxtest
