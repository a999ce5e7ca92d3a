// Statements compiled code gives up on while the adapter answers names its
// own way run on the tree that asks as the token reader asks: each form
// that reaches it (a for loop whose counter has no Integer slot, calls
// given fields for var parameters, member calls, field targets whose index
// calls), run with exceptions leaving the statement, a hook that stops the
// run at each statement in turn, recursion down to the call limit and the
// adapter replaced in the middle of a statement, must agree with the token
// reader's run in outcome, place, stream, last error, hook trace and every
// question the adapter is asked. So must a descendant's bodies holding
// forms the statement interpreter refuses inside lists it passes over one
// statement at a time, and bodies nested to the nesting limit on a thread
// with a short stack.
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

String ReviewAskingFormsRefusedShown(const Variant& V) {
  const Word T = V.Data().VType;
  if (VarIsOrdinal(V) || KxIsStrType(T) || T == varBoolean || T == varDouble) return VarToStr(V);
  return "type " + IntToStr(T);
}

class TReviewAskingFormsRefusedProgram;

// Answers records' fields its own way (reads add 100, stores double what
// is left under 1000) and logs every question with where the stream
// stands. Reading the name RvSwitch puts the program's other adapter in
// its place; reading RvRenew frees this one and puts a new one there.
class TReviewAskingFormsRefusedAdapter : public TKxInterpreterAdapter {
 public:
  using TKxInterpreterAdapter::TKxInterpreterAdapter;
  std::vector<String>* Log = nullptr;
  String Tag;
  TReviewAskingFormsRefusedProgram* Owner = nullptr;
  String Here(TKxInterpreterExpression* E) { return E ? "@" + IntToStr(E->PosBeg()) : String("@-"); }
  bool GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                TKxInterpreterArgs& Args) override;
  bool SetValue(TKxInterpreterExpression* E, const String& Identifier, const Variant& Value,
                TKxInterpreterArgs& Args) override {
    Log->push_back(Tag + "set " + Identifier + "=" + ReviewAskingFormsRefusedShown(Value) + (Args.Obj ? " of" : "") +
                   Here(E));
    const bool Field = Args.Obj && Args.ObjTyp == varRecord() && VarIsOrdinal(Value);
    return TKxInterpreterAdapter::SetValue(E, Identifier, Field ? Variant(Value.AsInteger() % 1000 * 2) : Value, Args);
  }
  bool GetElement(TKxInterpreterExpression* E, const Variant& Instance, Variant& Value,
                  TKxInterpreterArgs& Args) override {
    Log->push_back(Tag + "element/" + IntToStr(Args.Count) + Here(E));
    return TKxInterpreterAdapter::GetElement(E, Instance, Value, Args);
  }
  bool SetElement(TKxInterpreterExpression* E, Variant& Instance, const Variant& Value,
                  TKxInterpreterArgs& Args) override {
    Log->push_back(Tag + "store element " + ReviewAskingFormsRefusedShown(Value) + Here(E));
    return TKxInterpreterAdapter::SetElement(E, Instance, Value, Args);
  }
};

class TReviewAskingFormsRefusedProgram : public TKxInterpreterProgram {
 public:
  explicit TReviewAskingFormsRefusedProgram(bool TokenRead) : TKxInterpreterProgram(nullptr) {
    Original.reset(GetAdapter());
    First = new TReviewAskingFormsRefusedAdapter(this);
    Second = new TReviewAskingFormsRefusedAdapter(this);
    Held.emplace_back(First);
    Held.emplace_back(Second);
    for (TReviewAskingFormsRefusedAdapter* A : {First, Second}) {
      A->Log = &Log;
      A->Owner = this;
    }
    Second->Tag = "2:";
    SetAdapter(First);
    if (TokenRead) KxSetTokenReading(*this, true);
  }
  ~TReviewAskingFormsRefusedProgram() override { SetAdapter(Original.release()); }
  // Puts a new adapter in the place of Old, which it frees (Old is the one
  // being asked: it must touch nothing of its own after this).
  void Renew(TReviewAskingFormsRefusedAdapter* Old) {
    auto* New = new TReviewAskingFormsRefusedAdapter(this);
    New->Log = &Log;
    New->Owner = this;
    New->Tag = Old->Tag + "new:";
    (Old == First ? First : Second) = New;
    SetAdapter(New);
    for (auto& H : Held)
      if (H.get() == Old) H.reset(New);
  }
  std::vector<String> Log;
  TReviewAskingFormsRefusedAdapter* First;
  TReviewAskingFormsRefusedAdapter* Second;
  std::unique_ptr<TKxInterpreterAdapter> Original;
  std::vector<std::unique_ptr<TKxInterpreterAdapter>> Held;
};

bool TReviewAskingFormsRefusedAdapter::GetValue(TKxInterpreterExpression* E, const String& Identifier, Variant& Value,
                                                 TKxInterpreterArgs& Args) {
  if (!Args.Obj && Cmp(Identifier, "RvSwitch")) {
    Log->push_back(Tag + "switch" + Here(E));
    Owner->SetAdapter(Owner->GetAdapter() == Owner->First ? static_cast<TKxInterpreterAdapter*>(Owner->Second)
                                                           : Owner->First);
    Value = 1;
    return true;
  }
  if (!Args.Obj && Cmp(Identifier, "RvRenew")) {
    Log->push_back(Tag + "renew" + Here(E));
    Value = 2;
    Owner->Renew(this);
    return true;
  }
  const bool Found = TKxInterpreterAdapter::GetValue(E, Identifier, Value, Args);
  if (Found && Args.Obj && Args.ObjTyp == varRecord() && VarIsOrdinal(Value)) Value = Value.AsInteger() + 100;
  Log->push_back(Tag + "get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here(E) +
                 (Found ? " = " + ReviewAskingFormsRefusedShown(Value) : String(" none")));
  return Found;
}

struct TReviewAskingFormsRefusedCase {
  const char* Name;
  const char* Body;  // main's statements, with Q: TPair, N: TNest, R: array of TPair, L: TStringList, d, i, k
};

const TReviewAskingFormsRefusedCase ReviewAskingFormsRefusedCases[] = {
    {"a for loop whose counter is a Double",
     "  Q.A := 1;\n  for d := 1 to 3 do Q.A := Q.A + Trunc(d);\n  Result := IntToStr(Q.A) + FloatToStr(d);\n"},
    {"a for loop whose counter is a Double, its body calling with fields",
     "  Q.A := 1;\n  for d := 3 downto 1 do begin\n    RvBump(Q.A, Trunc(d));\n    k := k + Q.B;\n  end;\n"
     "  Result := IntToStr(Q.A) + '/' + IntToStr(k);\n"},
    {"a for loop whose counter is a Double, left by break, continue and exit",
     "  for d := 1 to 9 do begin\n    if d = 2 then continue;\n    RvBump(Q.A, 1);\n    if d = 4 then break;\n  end;\n"
     "  for d := 1 to 9 do begin\n    RvBump(Q.B, 1);\n    if d = 3 then begin\n      Result := IntToStr(Q.A) + IntToStr(Q.B);\n"
     "      exit;\n    end;\n  end;\n  Result := 'not left';\n"},
    {"a for loop whose counter is a Double raising in its body",
     "  Result := 'a';\n  for d := 1 to 3 do RvBump(Q.A, RvBoom(Trunc(d) + 1));\n"},
    {"a call given a field raising from its other argument, caught each round",
     "  for i := 1 to 250 do\n    try\n      RvBump(Q.A, RvBoom(i));\n    except\n      k := k + 1;\n    end;\n"
     "  Result := IntToStr(Q.A) + '/' + IntToStr(k);\n"},
    {"a call given a field raising, left through a finally part",
     "  Result := 'a';\n  try\n    RvBump(Q.A, 1);\n    RvBump(Q.A, RvBoom(3));\n  finally\n    Result := IntToStr(Q.A);\n  end;\n"},
    {"a call given a field raising under an on clause that raises again",
     "  try\n    try\n      RvBump(N.P.A, RvBoom(6));\n    except\n      on E: EConvertError do begin\n        RvBump(N.P.B, 2);\n"
     "        raise;\n      end;\n    end;\n  except\n    on E: Exception do Result := E.Message + IntToStr(N.P.B);\n  end;\n"},
    {"a member call that raises", "  L := TStringList.Create;\n  L.Add(IntToStr(Q.A));\n  try\n    L.Delete(Q.A);\n"
     "  finally\n    L.Free;\n  end;\n"},
    {"a member call given text in other scripts",
     "  L := TStringList.Create;\n  L.Add('Gr\u00fc\u00dfe ' + IntToStr(Q.A) + ' \u65e5\u672c \u05e9\u05dc\u05d5\u05dd');\n"
     "  Result := L.Text + IntToStr(Length(L.Strings[0]));\n  L.Free;\n"},
    {"a field given to a var parameter, summed past the Integer range",
     "  Q.A := 2147483000;\n  RvBump(Q.A, 1000);\n  Result := IntToStr(Q.A);\n"},
    {"a field target whose index calls, past the array's end",
     "  SetLength(R, 2);\n  R[RvTwice(0)].A := 1;\n  R[RvTwice(1)].A := 2;\n  Result := 'x';\n"},
    {"given-up statements in a repeat left by continue and break",
     "  i := 0;\n  repeat\n    i := i + 1;\n    if i mod 2 = 0 then continue;\n    RvBump(Q.A, i);\n    if i > 6 then break;\n"
     "  until i >= 9;\n  Result := IntToStr(Q.A) + '/' + IntToStr(i);\n"},
    {"given-up statements in case arms and both branches",
     "  for i := 0 to 3 do\n    case i of\n      0: RvBump(Q.A, 1);\n      1, 2: if i = 1 then RvBump(Q.B, i) else N.P.A := N.P.A + RvTwice(i);\n"
     "    else\n      RvBump(N.C, 5);\n    end;\n  Result := IntToStr(Q.A + Q.B + N.P.A + N.C);\n"},
    {"a given-up statement whose argument recurses into it, down to the call limit",
     "  for k := 198 to 200 do\n    try\n      Result := Result + IntToStr(RvDeep(k)) + ' ';\n    except\n"
     "      on E: Exception do Result := Result + IntToStr(k) + E.Message + ' ';\n    end;\n"},
    {"given-up statements at each level of a recursion whose result outgrows the Integer range",
     "  for k := 1 to 80 do Result := IntToStr(RvRoom(k));\n"},
    {"the adapter freed and replaced inside given-up statements",
     "  Q.A := 1;\n  RvBump(Q.A, RvRenew);\n  RvBump(Q.B, Q.A + RvRenew);\n  for d := 1 to 2 do RvBump(Q.A, RvRenew + Q.B);\n"
     "  Result := IntToStr(Q.A) + '/' + IntToStr(Q.B);\n"},
    {"the adapter replaced inside a given-up statement",
     "  Q.A := 1;\n  RvBump(Q.A, RvSwitch);\n  RvBump(Q.B, Q.A + RvSwitch);\n  for d := 1 to 2 do RvBump(Q.A, RvSwitch);\n"
     "  Result := IntToStr(Q.A) + '/' + IntToStr(Q.B);\n"},
};

String ReviewAskingFormsRefusedSource(const char* Body) {
  return String("unit A;\ntype TPair = record A, B: Integer; end;\ntype TNest = record P: TPair; C: Integer; end;\n"
                "procedure RvBump(var n: Integer; by: Integer);\nbegin\n  n := n + by;\nend;\n"
                "function RvTwice(n: Integer): Integer;\nbegin\n  Result := n * 2;\nend;\n"
                "function RvBoom(n: Integer): Integer;\nbegin\n  if n mod 3 = 0 then HostFail('boom ' + "
                "IntToStr(n));\n  Result := n;\nend;\n"
                "function RvDeep(n: Integer): Integer;\nvar Q: TPair;\nbegin\n  Q.A := n;\n"
                "  if n > 0 then RvBump(Q.A, RvDeep(n - 1));\n  Result := Q.A;\nend;\n"
                "function RvRoom(n: Integer): Integer;\nvar Q: TPair;\nbegin\n  Q.A := n;\n  RvBump(Q.A, 1);\n"
                "  if n > 0 then Result := 1 + 2 * (3 + (Q.A - RvRoom(n - 1))) else Result := Q.A;\nend;\n"
                "function main: String;\nvar Q: TPair;\n  N: TNest;\n  R: array of TPair;\n  L: TStringList;\n"
                "  d: Double;\n  i, k: Integer;\nbegin\n") +
         Body + "end;\nend.";
}

// Where two logs part: the lines around the first that differs, empty
// when they agree.
String ReviewAskingFormsRefusedFirstDifference(const std::vector<String>& A, const std::vector<String>& B) {
  size_t I = 0;
  while (I < A.size() && I < B.size() && A[I] == B[I]) ++I;
  if (I == A.size() && I == B.size()) return String();
  String Out = "line " + IntToStr(Integer(I)) + " of " + IntToStr(Integer(A.size())) + "/" + IntToStr(Integer(B.size()));
  for (size_t K = I >= 3 ? I - 3 : 0; K < I + 4; ++K)
    Out += "\n  " + (K < A.size() ? A[K] : String("-")) + "   |   " + (K < B.size() ? B[K] : String("-"));
  return Out;
}

// Source run in P with a statement hook that logs where the stream stands
// and stops the run (EAbort) once it was told more than StopAfter
// statements (-1: never), and name events that log each host name: the
// outcome, where the stream stands and the last error, the hook's, the
// events' and the adapter's lines in Lines.
String ReviewAskingFormsRefusedRun(TReviewAskingFormsRefusedProgram& P, const String& Source, int StopAfter,
                                   std::vector<String>& Lines) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  P.SetAdapter(P.First);
  P.Log.clear();
  int Told = 0;
  P.SetOnStatement(TNotifyEvent([&](TObject*) {
    P.Log.push_back("stmt@" + IntToStr(E.PosBeg()));
    if (StopAfter >= 0 && ++Told > StopAfter) throw EAbort("stopped");
  }));
  P.SetOnGetValue(TKxInterpreterGetValue([&](TObject*, const String& Name, Variant&, TKxInterpreterArgs& Args, bool&) {
    P.Log.push_back("event get " + Name + "/" + IntToStr(Args.Count) + "@" + IntToStr(E.PosBeg()));
  }));
  P.SetOnSetValue(
      TKxInterpreterSetValue([&](TObject*, const String& Name, const Variant& Value, TKxInterpreterArgs&, bool&) {
        P.Log.push_back("event set " + Name + "=" + ReviewAskingFormsRefusedShown(Value) + "@" + IntToStr(E.PosBeg()));
      }));
  P.SetSource(Source);
  const String Out = PlacedOutcomeOf(P);
  P.SetOnGetValue(TKxInterpreterGetValue());
  P.SetOnSetValue(TKxInterpreterSetValue());
  P.SetOnStatement(TNotifyEvent());
  const EKxInterpreterError* L = P.LastError();
  Lines = P.Log;
  return Out + " stream@" + IntToStr(E.GetCurPos()) + " | last " + IntToStr(L->ErrCode) + " at " +
         IntToStr(L->ErrPos) + " " + L->Message();
}


// A descendant answering names itself (Tick: one more on each read) that
// logs every lookup and statement with where the stream stands.
class TReviewAskingFormsRefusedHost : public TKxInterpreterProgram {
 public:
  TReviewAskingFormsRefusedHost() : TKxInterpreterProgram(nullptr) {}
  std::vector<String> Log;
  int Ticks = 0;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override {
    const String Head = "get " + Identifier + "/" + IntToStr(Args.Count) + (Args.Obj ? " of" : "") + Here();
    if (!Args.Obj && Cmp(Identifier, "Tick")) {
      Value = ++Ticks;
      Log.push_back(Head + " = " + IntToStr(Ticks));
      return true;
    }
    const bool Found = TKxInterpreterProgram::GetValue(Identifier, Value, Args);
    Log.push_back(Head + (Found ? " = " + ReviewAskingFormsRefusedShown(Value) : String(" none")));
    return Found;
  }
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Identifier + "=" + ReviewAskingFormsRefusedShown(Value) + Here());
    return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
  }
  void DoOnStatement() override {
    Log.push_back("stmt" + Here());
    TKxInterpreterProgram::DoOnStatement();
  }
};

// Forms the statement interpreter refuses, inside the lists it passes over
// one statement at a time (a repeat's, a try part, an on part's else, a
// case's else) and beside them, run and passed over.
const TReviewAskingFormsRefusedCase ReviewAskingFormsRefusedPassedOver[] = {
    {"a with run in a repeat", "  Result := 'a';\n  repeat\n    with X do Result := 'w';\n  until Tick > 0;\n"},
    {"a with in a repeat passed over",
     "  Result := 'a';\n  if Tick > 5 then repeat\n    with X do Result := 'w';\n  until True;\n  Result := 'b';\n"},
    {"a do after a statement in a repeat",
     "  Result := 'a';\n  repeat\n    Result := 'b' do Result := 'c';\n  until Tick > 0;\n"},
    {"an assignment without its '=' in a block in a repeat passed over",
     "  Result := 'a';\n  if Tick > 5 then repeat\n    begin\n      Result : 'w';\n    end;\n  until True;\n"
     "  Result := 'b';\n"},
    {"a with run in a try part", "  Result := 'a';\n  try\n    with X do Result := 'w';\n  except\n    Result := 'x';\n  end;\n"},
    {"a with in a try part left by a raise",
     "  Result := 'a';\n  try\n    if Tick > 0 then raise EAbort.Create('r');\n    with X do Result := 'w';\n  except\n"
     "    Result := 'x';\n  end;\n"},
    {"a with in an on part's else run",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EConvertError do Result := 'c';\n  else\n"
     "    with X do Result := 'w';\n  end;\n"},
    {"a with in an on part's else passed over",
     "  Result := '';\n  try\n    raise EAbort.Create('a');\n  except\n    on E: EAbort do Result := 'x';\n  else\n"
     "    with X do Result := 'w';\n  end;\n  Result := Result + 'b';\n"},
    {"a with in a case's else passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    with X do Result := 'w';\n  end;\n"
     "  Result := Result + 'c';\n"},
    {"a with in a case's else run",
     "  Result := 'a';\n  case Tick + 1 of\n    1: Result := 'b';\n  else\n    with X do Result := 'w';\n  end;\n"},
    {"a member target without its '=' run", "  X := Exception.Create('m');\n  X.Message : 'w';\n  X.Free;\n"},
    {"a member target without its '=' passed over",
     "  X := Exception.Create('m');\n  if Tick > 5 then X.Message : 'w';\n  Result := X.Message;\n  X.Free;\n"},
    {"a with in a block of a loop not entered",
     "  Result := 'a';\n  for i := 1 to Tick - 1 do begin\n    with X do Result := 'w';\n  end;\n  Result := 'b';\n"},
    {"a then in a block's list", "  begin\n    Result := 'a';\n    then Result := 'b';\n  end;\n"},
    {"an until in the body's list", "  Result := 'a';\n  until True;\n"},
    {"a number as a statement", "  Result := 'a';\n  5;\n  Result := 'b';\n"},
    {"a closing bracket in a finally part", "  try\n    Result := 'a';\n  finally\n    );\n  end;\n"},
    {"an of in an except part", "  try\n    raise EAbort.Create('x');\n  except\n    of;\n  end;\n"},
    {"a text as a statement in a block passed over",
     "  Result := 'a';\n  if Tick > 5 then begin\n    'x'\n  end;\n  Result := 'b';\n"},
    {"an assignment's sign starting a statement", "  Result := 'a';\n  := 5;\n"},
    {"an assignment without its '=' whose right side has brackets",
     "  Result := 'a';\n  if Tick > 5 then Result : Copy('abc', 1, (2));\n  Result := 'b';\n"},
    {"an assignment without its '=' or its right side", "  Result := 'a';\n  Result :;\n  Result := 'b';\n"},
    {"an assignment without its '=' or its right side before an else",
     "  Result := 'a';\n  if Tick > 5 then Result : else Result := 'b';\n"},
    {"an assignment without its '=' before an else, run",
     "  Result := 'a';\n  if Tick < 5 then Result : 'c' else Result := 'b';\n"},
    {"an assignment without its '=' in a while in a case's else passed over",
     "  Result := 'a';\n  case Tick of\n    1: Result := 'b';\n  else\n    while Tick > 0 do Result : 'w';\n  end;\n"},
};

String ReviewAskingFormsRefusedHostRun(TReviewAskingFormsRefusedHost& P, const String& Source, TListenTo Listen) {
  P.Log.clear();
  P.Ticks = 0;
  std::vector<String> Lines;
  String Out = ListenedOutcomeAndLastError(P, Source, Listen, Lines);
  for (const String& L : Lines) Out += "\n  listener " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// Runs Work on a thread of its own with a stack of Bytes, and waits for it.
void ReviewAskingFormsRefusedOnThread(size_t Bytes, const std::function<void()>& Work) {
  pthread_attr_t A;
  ASSERT_EQ(pthread_attr_init(&A), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&A, Bytes), 0);
  pthread_t T;
  auto Run = [](void* W) -> void* {
    (*static_cast<const std::function<void()>*>(W))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&T, &A, Run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(T, nullptr);
  pthread_attr_destroy(&A);
}

// Depth statements of the kinds Kinds names in turn (b: begin, i: if, r:
// repeat, c: case, t: try..finally, x: try..except), around n := n + 1.
String ReviewAskingFormsRefusedNest(const char* Kinds, int Depth) {
  String Open, Close;
  const size_t KindCount = std::strlen(Kinds);
  for (int I = 0; I < Depth; ++I) {
    switch (Kinds[size_t(I) % KindCount]) {
      case 'b': Open += "begin "; Close = " end" + Close; break;
      case 'i': Open += "if n >= 0 then "; break;
      case 'r': Open += "repeat "; Close = " until n >= 0" + Close; break;
      case 'c': Open += "case n of 1, 2: "; Close = " end" + Close; break;
      case 't': Open += "try "; Close = " finally end" + Close; break;
      case 'x': Open += "try "; Close = " except end" + Close; break;
    }
  }
  return "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 1;\n  " + Open + "n := n + 1" + Close +
         ";\n  Result := n;\nend;\nend.";
}

}  // namespace

class ReviewAskingFormsRefused : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTestBindings(); }
};

TEST_F(ReviewAskingFormsRefused, GivenUpStatementsAgreeWithTheTokenReaderWhereverTheRunStops) {
  for (const TReviewAskingFormsRefusedCase& C : ReviewAskingFormsRefusedCases) {
    const String Source = ReviewAskingFormsRefusedSource(C.Body);
    // How many statements the token reader tells of in a whole run.
    int Total = 0;
    {
      TReviewAskingFormsRefusedProgram Read(true);
      std::vector<String> Lines;
      ReviewAskingFormsRefusedRun(Read, Source, -1, Lines);
      for (const String& S : Lines)
        if (S.rfind("stmt@", 0) == 0) ++Total;
      EXPECT_GT(Total, 0) << C.Name;
    }
    const int Step = Total > 60 ? Total / 30 : 1;
    for (int Stop = -1; Stop <= Total; Stop += (Stop < 0 ? 1 : Step)) {
      TReviewAskingFormsRefusedProgram Run(false), Read(true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        std::vector<String> A, B;
        const std::uint64_t Before = KxTokenReadStatements();
        const String Got = ReviewAskingFormsRefusedRun(Run, Source, Stop, A);
        const std::uint64_t Reads = KxTokenReadStatements() - Before;
        const String Want = ReviewAskingFormsRefusedRun(Read, Source, Stop, B);
        EXPECT_EQ(Got, Want) << C.Name << ", stopped after " << Stop << ", run " << Pass;
        EXPECT_EQ(ReviewAskingFormsRefusedFirstDifference(A, B), "") << C.Name << ", stopped after " << Stop
                                                                      << ", run " << Pass;
        if (Pass == 2 && Stop < 0) EXPECT_EQ(Reads, 0u) << C.Name << "\n" << KxTokenReadKinds();
      }
    }
  }
}

TEST_F(ReviewAskingFormsRefused, FormsInListsPassedOverOneByOneAgreeWithTheTokenReader) {
  for (const TReviewAskingFormsRefusedCase& C : ReviewAskingFormsRefusedPassedOver) {
    const String Source = String("unit A;\nfunction main: String;\nvar X: Exception;\n  i: Integer;\nbegin\n") + C.Body +
                          "end;\nend.";
    for (TListenTo Listen : {ltNothing, ltAll}) {
      TReviewAskingFormsRefusedHost Run, Read;
      KxSetTokenReading(Read, true);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        const String Got = ReviewAskingFormsRefusedHostRun(Run, Source, Listen);
        const String Want = ReviewAskingFormsRefusedHostRun(Read, Source, Listen);
        EXPECT_EQ(Got, Want) << C.Name << ", listening " << Listen << ", run " << Pass;
      }
    }
  }
}

// A descendant's body nested to the nesting limit, on a thread whose stack
// holds the token reader's run of it: making the asking tree of it takes
// more stack per level, so where the stack runs short its innermost part
// is left to the token reader instead of overflowing the stack.
TEST_F(ReviewAskingFormsRefused, DeepBodiesOnAShortStackRunAsTheTokenReaderRunsThem) {
  constexpr size_t Stack = 3 * 1024 * 1024;
  for (const char* Kinds : {"b", "i", "c", "x", "bicrtx"}) {
    const String Source = ReviewAskingFormsRefusedNest(Kinds, 1990);
    String Want, Got[2];
    ReviewAskingFormsRefusedOnThread(Stack, [&] {
      TReviewAskingFormsRefusedHost Run, Read;
      KxSetTokenReading(Read, true);
      Want = ReviewAskingFormsRefusedHostRun(Read, Source, ltNothing);
      for (String& G : Got) G = ReviewAskingFormsRefusedHostRun(Run, Source, ltNothing);
    });
    EXPECT_EQ(Want.substr(0, 3), "= 2") << Kinds << ": " << Want.substr(0, 300);
    EXPECT_EQ(Got[0], Want) << Kinds;
    EXPECT_EQ(Got[1], Want) << Kinds;
  }
}

}  // namespace kxtest
