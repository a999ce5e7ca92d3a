// The fields of a routine's own records, read and stored by every kind of
// statement compiled bodies run in place, under an adapter that answers
// record fields its own way: each read and store asks it, in the order the
// token reader asks (same value, error, place, hook trace and LastError),
// whether it stood from the start, was set between runs or was set by host
// code during the run. Under the library's adapter, and one derived from
// it that overrides no lookup, the same statements run compiled.
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

// A field's value in a log line: a record or array by its kind alone.
String AdapterFieldsShown(const Variant& V) {
  const Word T = V.Data().VType;
  return T == varRecord() ? String("(record)") : T == kx::varArray() ? String("(array)") : VarToStr(V);
}

// Reads of a record's ordinal field give 100 more than is stored, stores
// keep twice the value: a field read or stored in place past this adapter
// shows in the result. Every field asked is written into Log.
class TAdapterFieldsOwnWay : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args)) return false;
    if (Args.Obj && Args.ObjTyp == varRecord()) {
      if (Log) Log->push_back("get " + Identifier + "=" + AdapterFieldsShown(Value));
      if (VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
    }
    return true;
  }
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    if (!(Args.Obj && Args.ObjTyp == varRecord())) return TKxInterpreterAdapter::SetValue(E, Identifier, Value, Args);
    if (Log) Log->push_back("set " + Identifier + "=" + AdapterFieldsShown(Value));
    return TKxInterpreterAdapter::SetValue(E, Identifier, VarIsOrdinal(Value) ? Variant(Value.AsInteger() * 2) : Value,
                                           Args);
  }
};

// Derived from the library's adapter without overriding a lookup.
class TAdapterFieldsPlainDescendant : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
};

// A program whose own adapter is a TAdapter (logging into Log where it
// can), reading tokens when TokenRead.
template <class TAdapter>
class TAdapterFieldsProgram : public TKxInterpreterProgram {
 public:
  explicit TAdapterFieldsProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    std::unique_ptr<TKxInterpreterAdapter> Old(GetAdapter());
    auto* A = new TAdapter(this);
    if constexpr (std::is_same_v<TAdapter, TAdapterFieldsOwnWay>) A->Log = &Log;
    SetAdapter(A);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
};

// A routine's record locals read and stored by each statement form that
// works on fields in place: plain reads, two fields of one record under an
// operator, stores, Double fields, elements of a local array of records,
// fields of nested records, var arguments, call results stored into a
// field, fields in conditions, a for loop's bound, string
// fields, and an element past the array's end (an error, with its place).
const char* const AdapterFieldsDecls =
    "unit A;\n"
    "type TPair = record A, B: Integer; X: Double; S: String; end;\n"
    "type TNest = record P: TPair; C: Integer; end;\n"
    "procedure Bump(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
    "function Twice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n";

struct TAdapterFieldsCase {
  const char* Name;
  const char* Body;  // the body of main: String, with Q: TPair, N: TNest, R: array of TPair, i, k
  bool Raises;
};

const TAdapterFieldsCase AdapterFieldsCases[] = {
    {"read in a sum", "Q.A := 1;\n  k := 0;\n  for i := 1 to 3 do k := k + Q.A;\n  Result := IntToStr(k);", false},
    {"stored from itself", "Q.A := 0;\n  for i := 1 to 3 do Q.A := Q.A + i;\n  Result := IntToStr(Q.A);", false},
    {"two fields of one record", "Q.A := 2;\n  Q.B := 5;\n  k := 0;\n  for i := 1 to 3 do k := k + (Q.A * Q.B);\n"
                                 "  Result := IntToStr(k);", false},
    {"a Double field", "Q.X := 0.5;\n  for i := 1 to 3 do Q.X := Q.X * 2 + Q.A;\n  Result := FloatToStr(Q.X);", false},
    {"elements of a local array", "for i := 0 to 2 do R[i].A := i;\n  for i := 0 to 2 do R[i].A := R[i].A + R[2 - i].A;\n"
                                  "  Result := IntToStr(R[0].A) + ' ' + IntToStr(R[1].A) + ' ' + IntToStr(R[2].A);", false},
    {"a nested record's field", "N.P.A := 1;\n  for i := 1 to 3 do N.P.A := N.P.A + N.C + i;\n  Result := IntToStr(N.P.A);", false},
    {"var arguments", "Q.A := 1;\n  for i := 1 to 3 do Bump(Q.A, i);\n  Bump(R[1].B, 4);\n  Bump(N.P.B, 5);\n"
                      "  Result := IntToStr(Q.A) + ' ' + IntToStr(R[1].B) + ' ' + IntToStr(N.P.B);", false},
    {"call results stored", "Q.A := 1;\n  for i := 1 to 2 do Q.A := Twice(Q.A) + Twice(i);\n  R[0].B := Twice(Q.A);\n"
                            "  Result := IntToStr(Q.A) + ' ' + IntToStr(R[0].B);", false},
    {"in conditions", "Q.A := 1;\n  k := 0;\n  while Q.A < 300 do begin\n    if Q.A > 5 then k := k + 1;\n"
                      "    Q.A := Q.A + 50;\n  end;\n  Result := IntToStr(k) + ' ' + IntToStr(Q.A);", false},
    {"a for loop's bound", "Q.A := 2;\n  Q.B := Q.A + 1;\n  Q.A := Q.A - 3;\n  k := 0;\n"
                                  "  for i := 1 to Q.B do k := k + i;\n  Result := IntToStr(Q.A) + ' ' + IntToStr(k);", false},
    {"a string field", "Q.S := 'a';\n  for i := 1 to 3 do Q.S := Q.S + IntToStr(Length(Q.S));\n  Result := Q.S;", false},
    {"an element past the end", "Q.A := 3;\n  k := R[Q.A].A;\n  Result := IntToStr(k);", true},
};

String AdapterFieldsSource(const char* Body) {
  return String(AdapterFieldsDecls) +
         "function main: String;\nvar Q: TPair; N: TNest; R: array [0..2] of TPair; i, k: Integer;\nbegin\n  " +
         Body + "\nend;\nend.";
}

// How many statements the next run of P reads token by token.
std::uint64_t AdapterFieldsTokenReads(TKxInterpreterProgram& P, const String& Source, String& Outcome) {
  std::vector<String> Lines;
  const std::uint64_t Before = KxTokenReadStatements();
  Outcome = ListenedOutcomeAndLastError(P, Source, ltNothing, Lines);
  return KxTokenReadStatements() - Before;
}

}  // namespace

class AdapterFields : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

// Asked for every field, as the token reader asks: outcome, hook trace
// and the adapter's own log agree, run after run.
TEST_F(AdapterFields, AnAdapterAnsweringFieldsIsAskedByEveryFieldForm) {
  for (const TAdapterFieldsCase& C : AdapterFieldsCases) {
    const String Source = AdapterFieldsSource(C.Body);
    for (TListenTo Listen : {ltNothing, ltStatements, ltAll}) {
      TAdapterFieldsProgram<TAdapterFieldsOwnWay> Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        Run.Log.clear();
        Read.Log.clear();
        EXPECT_EQ(ListenedOutcomeAndLastError(Run, Source, Listen, A),
                  ListenedOutcomeAndLastError(Read, Source, Listen, B))
            << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(A, B) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_EQ(Run.Log, Read.Log) << C.Name << ", listening " << Listen << ", run " << Pass;
        EXPECT_FALSE(Read.Log.empty()) << C.Name << ": no field asked";
      }
    }
  }
}

// The library's adapter, and a descendant overriding no lookup, leave the
// fields to compiled code: the token reader's outcome, and no statement
// read token by token once the body has run.
TEST_F(AdapterFields, AdaptersAnsweringAsTheLibraryLeaveFieldsCompiled) {
  for (const TAdapterFieldsCase& C : AdapterFieldsCases) {
    const String Source = AdapterFieldsSource(C.Body);
    TTokenRead Read;
    std::vector<String> Lines;
    const String Want = ListenedOutcomeAndLastError(Read, Source, ltNothing, Lines);
    TKxInterpreterProgram Own(nullptr);
    TAdapterFieldsProgram<TAdapterFieldsPlainDescendant> Derived(false);
    for (TKxInterpreterProgram* P : {static_cast<TKxInterpreterProgram*>(&Own),
                                     static_cast<TKxInterpreterProgram*>(&Derived)}) {
      String Got;
      AdapterFieldsTokenReads(*P, Source, Got);
      EXPECT_EQ(Got, Want) << C.Name;
      EXPECT_EQ(Want.substr(0, 2) == "= ", !C.Raises) << C.Name << ": " << Want;
      if (!C.Raises) {
        EXPECT_EQ(AdapterFieldsTokenReads(*P, Source, Got), 0u) << C.Name << "\n" << KxTokenReadKinds();
        EXPECT_EQ(Got, Want) << C.Name;
      }
    }
  }
}

// An adapter set after compiled runs is asked from the next run on, and
// the library's adapter set back leaves the fields to compiled code again.
TEST_F(AdapterFields, AnAdapterSetBetweenRunsIsSeen) {
  const String Source = AdapterFieldsSource(AdapterFieldsCases[1].Body);
  TTokenRead Plain;
  TAdapterFieldsProgram<TAdapterFieldsOwnWay> Read(true);
  String Want, WantOwnWay, Got;
  AdapterFieldsTokenReads(Plain, Source, Want);
  AdapterFieldsTokenReads(Read, Source, WantOwnWay);
  ASSERT_NE(Want, WantOwnWay);

  TKxInterpreterProgram P(nullptr);
  AdapterFieldsTokenReads(P, Source, Got);
  EXPECT_EQ(Got, Want);
  std::unique_ptr<TKxInterpreterAdapter> Own(P.GetAdapter());
  P.SetAdapter(new TAdapterFieldsOwnWay(&P));
  for (int Pass = 1; Pass <= 2; ++Pass) {
    AdapterFieldsTokenReads(P, Source, Got);
    EXPECT_EQ(Got, WantOwnWay) << "run " << Pass;
  }
  std::unique_ptr<TKxInterpreterAdapter> OwnWay(P.GetAdapter());
  P.SetAdapter(Own.release());
  AdapterFieldsTokenReads(P, Source, Got);
  EXPECT_EQ(Got, Want);
  EXPECT_EQ(AdapterFieldsTokenReads(P, Source, Got), 0u) << KxTokenReadKinds();
  EXPECT_EQ(Got, Want);
}

// Host code the script calls sets an adapter answering fields its own way
// in the middle of a loop storing a local record's field: every field read
// and store after it asks the new adapter, as the token reader does.
TEST_F(AdapterFields, AnAdapterSetDuringTheRunIsSeenAtTheNextField) {
  const String Source = AdapterFieldsSource(
      "Q.A := 0;\n  for i := 1 to 4 do begin\n    if i = 3 then k := SwapAdapter;\n    Q.A := Q.A + i;\n  end;\n"
      "  Result := IntToStr(Q.A);");
  const auto Outcome = [&](TKxInterpreterProgram& P, std::vector<String>& Log) {
    std::unique_ptr<TKxInterpreterAdapter> Before;
    P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant& V, TKxInterpreterArgs&, bool& Done) {
      if (!Cmp(Name, "SwapAdapter")) return;
      auto* A = new TAdapterFieldsOwnWay(&P);
      A->Log = &Log;
      Before.reset(P.GetAdapter());
      P.SetAdapter(A);
      V = 0;
      Done = true;
    }));
    P.SetSource(Source);
    const String Out = PlacedOutcomeOf(P);
    P.SetOnGetValue(TKxInterpreterGetValue());
    // The library's adapter back for the next run; the one set here goes.
    if (Before) {
      std::unique_ptr<TKxInterpreterAdapter> Set(P.GetAdapter());
      P.SetAdapter(Before.release());
    }
    return Out;
  };
  TTokenRead Read;
  TKxInterpreterProgram Run(nullptr);
  for (int Pass = 1; Pass <= 2; ++Pass) {
    std::vector<String> A, B;
    const String Want = Outcome(Read, B);
    EXPECT_EQ(Outcome(Run, A), Want) << "run " << Pass;
    EXPECT_EQ(A, B) << "run " << Pass;
    EXPECT_FALSE(B.empty()) << Want;
  }
}

}  // namespace kxtest
