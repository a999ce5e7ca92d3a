// Scripts of one expression that stop short: a token the scanner refuses,
// an argument list or open array left open or holding what ends no item, a
// '.' with no name after it, elements of elements, nesting past the limit;
// each run through a program answering names by its events, a descendant
// answering them in GetValue (and FastLocal), and the form interpreter both
// ways, twice in the same instance; scripts reading a real control, one
// freeing it; nesting on a small stack. Then bodies of an asking
// descendant that the text ends in right after a statement. The token reader and the tree give the
// same value, error, place, line, last error, stream position, hooks and
// names asked, in the same order.
#include <pthread.h>

#include <cstring>
#include <functional>
#include <memory>

#include "AdapterKit.h"
#include "Classes.h"
#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_Classes.h"
#include "TestBindings.h"
#include "vcl/StdCtrls.h"

namespace kxtest {
namespace {

class ReviewScriptTreeStops : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    static const bool ListClasses = [] {
      KxInterpreter_Classes::RegisterKxInterpreterAdapter(GlobalKxInterpreterAdapter());
      return true;
    }();
    (void)ListClasses;
  }
};

String StopsText(const Variant& V) {
  try {
    return VarToStr(V);
  } catch (Exception& E) {
    return String(E.ClassName());
  }
}

// What a host holds and has seen. Cn gives one more each read, Tw(x) gives
// 2x, Bo raises, Li is a list holding b, a, c, Ow a list the host owns that
// Fr frees (nil from then on), Nl a nil object, Un text beyond Latin-1.
struct TStopsHost {
  int Reads = 0;
  TStringList L;
  TStringList* Owned;
  std::vector<String> Log;
  TStopsHost() : Owned(new TStringList) {
    L.SetCommaText("b,a,c");
    Owned->SetCommaText("x,y");
  }
  ~TStopsHost() { delete Owned; }
  TStopsHost(const TStopsHost&) = delete;
  TStopsHost& operator=(const TStopsHost&) = delete;
};

bool StopsAnswer(TStopsHost& H, Integer At, const String& Name, Variant& V, TKxInterpreterArgs& Args) {
  String Line = "get " + Name + "/" + IntToStr(Args.Count) + (Args.Indexed ? "[]" : "") + "@" + IntToStr(At);
  for (int I = 0; I < Args.Count; ++I) Line += " " + StopsText(Args.Values[I]);
  H.Log.push_back(Line);
  if (Cmp(Name, "Cn")) return V = ++H.Reads, true;
  if (Cmp(Name, "Tw") && Args.Count == 1) return V = Args.Values[0] * Variant(2), true;
  if (Cmp(Name, "Bo")) throw Exception("bo");
  if (Cmp(Name, "Li")) return V = O2V(&H.L), true;
  if (Cmp(Name, "Ow")) return V = O2V(H.Owned), true;
  if (Cmp(Name, "Nl")) return V = O2V(nullptr), true;
  if (Cmp(Name, "Un")) return V = String("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"), true;
  if (Cmp(Name, "Fr")) {
    delete H.Owned;
    H.Owned = nullptr;
    return V = 0, true;
  }
  return false;
}

// A program (TBase) answering the host's names in GetValue and logging its
// stores; Read keeps it on the token reader.
template <class TBase>
class TStopsAsking : public TBase {
 public:
  TStopsAsking(bool Read, TStopsHost& H) : TBase(nullptr), H(H) {
    if (Read) KxSetTokenReading(*this, true);
  }
  TStopsHost& H;
  Integer Here() { return static_cast<TKxInterpreterExpression&>(*this).PosBeg(); }
  bool GetValue(const String& Id, Variant& V, TKxInterpreterArgs& Args) override {
    return StopsAnswer(H, Here(), Id, V, Args) || TBase::GetValue(Id, V, Args);
  }
  bool SetValue(const String& Id, const Variant& V, TKxInterpreterArgs& Args) override {
    H.Log.push_back("set " + Id + "=" + StopsText(V) + "@" + IntToStr(Here()));
    return TBase::SetValue(Id, V, Args);
  }
};

// A descendant that also answers Fv (7, then what the script stores) as a
// variable of its own through FastLocal.
class TStopsFast : public TStopsAsking<TKxInterpreterProgram> {
 public:
  TStopsFast(bool Read, TStopsHost& H) : TStopsAsking(Read, H) { Fv.Value = 7; }
  TKxInterpreterVar Fv;
  TKxInterpreterVar* FastLocal(const String& Id) override {
    H.Log.push_back("fast " + Id + "@" + IntToStr(Here()));
    return Cmp(Id, "Fv") ? &Fv : nullptr;
  }
};

// The ways a host meets a script: a program answering names by its
// events, a descendant answering them itself (and one answering FastLocal
// too), the form interpreter by its events, and a descendant of it.
enum TStopsWay { swEvents, swAsking, swFast, swFormEvents, swFormAsking };
const char* const StopsWayNames[] = {"events", "asking", "fast", "form events", "form asking"};

std::unique_ptr<TKxInterpreterProgram> StopsMake(TStopsWay Way, bool Read, TStopsHost& H) {
  std::unique_ptr<TKxInterpreterProgram> P;
  switch (Way) {
    case swEvents: P = std::make_unique<TKxInterpreterProgram>(nullptr); break;
    case swAsking: return std::make_unique<TStopsAsking<TKxInterpreterProgram>>(Read, H);
    case swFast: return std::make_unique<TStopsFast>(Read, H);
    case swFormEvents: P = std::make_unique<TKxInterpreterFm>(nullptr); break;
    case swFormAsking: return std::make_unique<TStopsAsking<TKxInterpreterFm>>(Read, H);
  }
  if (Read) KxSetTokenReading(*P, true);
  TKxInterpreterProgram* Raw = P.get();
  P->SetOnGetValue(TKxInterpreterGetValue(
      [&H, Raw](TObject*, const String& Name, Variant& V, TKxInterpreterArgs& Args, bool& Done) {
        Done = StopsAnswer(H, static_cast<TKxInterpreterExpression&>(*Raw).PosBeg(), Name, V, Args);
      }));
  P->SetOnSetValue(TKxInterpreterSetValue(
      [&H, Raw](TObject*, const String& Name, const Variant& V, TKxInterpreterArgs&, bool&) {
        H.Log.push_back("set " + Name + "=" + StopsText(V) + "@" +
                        IntToStr(static_cast<TKxInterpreterExpression&>(*Raw).PosBeg()));
      }));
  return P;
}

// Source run in P with a statement hook: the outcome, the stream position,
// the last error, the value, what the host holds, and each event in turn.
String StopsRun(TKxInterpreterProgram& P, TStopsHost& H, const String& Source) {
  auto& E = static_cast<TKxInterpreterExpression&>(P);
  H.Log.clear();
  P.SetOnStatement(TNotifyEvent([&](TObject*) { H.Log.push_back("stmt@" + IntToStr(E.PosBeg())); }));
  P.SetSource(Source);
  String Out = PlacedOutcomeOf(P);
  P.SetOnStatement(TNotifyEvent());
  Out = WithLastErrorLine(P, Out + " stream@" + IntToStr(E.GetCurPos()));
  Out += " value " + StopsText(P.Value()) + " reads " + IntToStr(H.Reads) + " list " + H.L.GetCommaText() +
         (H.Owned ? "" : " freed");
  for (const String& L : H.Log) Out += "\n  " + L;
  return Out;
}

struct TStopsCase {
  const char* Source;
  const char* Want;  // the start of the outcome
  bool Compiled;     // a second run hands the evaluator nothing
};

// Each case in each way, token-read and on the tree, each instance run
// twice with its own host: the same outcome and events every run.
void StopsExpect(std::initializer_list<TStopsCase> Cases,
                 std::initializer_list<TStopsWay> Ways = {swEvents, swAsking, swFast, swFormEvents, swFormAsking}) {
  for (const TStopsCase& C : Cases) {
    for (TStopsWay Way : Ways) {
      TStopsHost HRead, HTree;
      auto Read = StopsMake(Way, true, HRead), Tree = StopsMake(Way, false, HTree);
      for (int Pass = 1; Pass <= 2; ++Pass) {
        const String Expected = StopsRun(*Read, HRead, C.Source);
        const std::uint64_t Before = KxTokenReadStatements();
        const String Kinds = KxTokenReadKinds();
        EXPECT_EQ(StopsRun(*Tree, HTree, C.Source), Expected)
            << C.Source << " (" << StopsWayNames[Way] << ", run " << Pass << ")";
        if (Pass == 1 && Way == swEvents) {
          EXPECT_EQ(Expected.substr(0, std::strlen(C.Want)), C.Want) << C.Source;
        }
        if (Pass == 2 && C.Compiled) {
          EXPECT_EQ(KxTokenReadKinds(), Kinds) << C.Source << " (" << StopsWayNames[Way] << ")";
          EXPECT_EQ(KxTokenReadStatements(), Before) << C.Source << " (" << StopsWayNames[Way] << ")";
        }
      }
    }
  }
}

// Tokens the scanner refuses in every place an operand, an operator, an
// argument or a member stands, after text of more than one line or of
// characters beyond one byte, and first in the script.
TEST_F(ReviewScriptTreeStops, RefusedTokensWherever) {
  StopsExpect({
      {"9223372036854775808", "error 31", true},
      {"-9223372036854775808", "= -9223372036854775808", true},
      {"Cn + $1FFFFFFFFFFFFFFFF", "error", true},
      {"Cn + 1e", "error", true},
      {"Cn + 1.5e+", "error", true},
      {"Cn + 'ab''", "error", true},
      {"Cn +\n\n  9223372036854775808", "error 31", true},
      {"Un + '\xC5\xBC\xC3\xB3' + 9223372036854775808", "error 31", true},
      {"Tw(Cn, 9223372036854775808)", "error 31", true},
      {"Tw(9223372036854775808", "error 31", true},
      {"Li[Cn][9223372036854775808]", "error 31", true},
      {"Li.9223372036854775808", "error 31", true},
      {"Li. 'open", "error", true},
      {"Cn := 9223372036854775808", "", true},
      {"(Cn 9223372036854775808", "error 31", true},
      {"[Cn, 'open", "error", true},
      {"Cn; 9223372036854775808", "= 1", true},
      {"Cn // 9223372036854775808", "= 1", true},
      {"Cn { open", "", true},
      {"Ow.Count + Fr + 9223372036854775808", "error 31", true},
      {"Cn in [1, 9223372036854775808]", "= 1", true},
      {"not 9223372036854775808", "error 31", true},
  });
}

// Argument lists and open arrays left open, closed by the other bracket,
// or holding what ends no argument, at every depth.
TEST_F(ReviewScriptTreeStops, ListsLeftOpenOrClosedWrong) {
  StopsExpect({
      {"Tw(Cn,", "error", true},
      {"Tw(Cn, Cn", "error", true},
      {"Tw(Cn]", "error 103", true},
      {"Li[Cn)", "error 103", true},
      {"Format('%d', [Cn)", "error 103", true},
      {"Format('%d', [Cn]", "error 103", true},
      {"Format('%d', [Cn, Tw(Cn]", "error 103", true},
      {"Tw(Cn 1)", "error 110", true},
      {"Tw(Cn junk", "error 110", true},
      {"Tw((Cn)", "error 103", true},
      {"Tw(Cn..2)", "error 103", true},
      {"Tw(Tw(Cn", "error 103", true},
      {"Unknown(Cn", "error", true},
      {"Li.IndexOf(Li[Cn]", "error 103", true},
      {"[Tw(Cn]", "error 103", true},
      {"Format('%d' [Cn])", "error 182", true},
      {"Tw(Cn; Bo)", "error 103", true},
      {"Tw(Bo; 1)", "Exception", true},
      {"Tw(Cn //x", "error 103", true},
      {"Format('%d', [Cn 1])", "error 110", true},
      {"Format('%d', [Cn; 2])", "error 103", true},
      {"Format('%d', [Cn, Cn..2])", "error 103", true},
      {"Format('%d', [Cn..])", "error 103", true},
      {"Format('%s', [Un, Cn", "error 103", true},
      {"Length(Li[Cn)", "error 103", true},
      {"Ow.Count + Fr + Tw(Ow.Count", "error 104", true},
      {"Tw(Cn) + (Tw(Cn", "error 103", true},
      {"IntToStr(Tw(Cn)) + Format('%d', [Tw(Cn", "error 103", true},
  });
}

// A '.' followed by what is no name, after every kind of designator and
// inside lists, sets and brackets.
TEST_F(ReviewScriptTreeStops, DotsWithNoName) {
  StopsExpect({
      {"Li.1", "error 103", true},
      {"Li.'x'", "error 103", true},
      {"Li..Count", "EVariantTypeCastError", true},
      {"Li.[0]", "error 103", true},
      {"Li.(1)", "error 103", true},
      {"Li.+1", "error 103", true},
      {"Li.Strings[0].", "error 103", true},
      {"Tw(Cn).", "error 103", true},
      {"Nl.", "error 103", true},
      {"Unknown.", "error", true},
      {"Bo.", "Exception", true},
      {"Cn.", "error 103", true},
      {"Li.Count.+Cn", "error 103", true},
      {"Li.\n", "error 103", true},
      {"Li.begin", "error", true},
      {"Li.div 2", "error", true},
      {"Ow.Count + Fr + Ow.", "error", true},
      {"Format('%d', [Li.])", "error 103", true},
      {"Li[Li.]", "error 103", true},
      {"(Li.)", "error 103", true},
      {"Li.Count := Li.", "", true},
      {"Li[0].", "error 103", true},
      {"Li[0][1].", "error 103", true},
  });
}

// Elements of elements: of text, past its ends, with other index forms,
// with names read and objects freed between the indexes.
TEST_F(ReviewScriptTreeStops, ElementsOfElements) {
  StopsExpect({
      {"Li[0][1][1]", "= b", true},
      {"Un[1][1]", "= Z", true},
      {"Li[0] [1]", "= b", true},
      {"Li.Strings[0][1, 2]", "", true},
      {"Li.Strings[0][]", "", true},
      {"Li.Strings[0](1)", "", false},
      {"Li[0][1].Foo", "error", true},
      {"Li[0][1] + Li[1][1]", "= ba", true},
      {"Li[Cn][Cn][Cn]", "", true},
      {"Nl[0][1]", "error", true},
      {"Li[0][-1]", "", true},
      {"Li[0][0]", "", true},
      {"Li[0][9223372036854775807]", "", true},
      {"Li[0]['x']", "", true},
      {"Li[Bo][Cn]", "Exception", true},
      {"Li[Cn][Bo]", "Exception", true},
      {"Li[0][1] := 'z'", "", true},
      {"Cn[1][2]", "", true},
      {"Tw(Cn)[1][1]", "", false},
      {"Ow[0][1] + IntToStr(Fr) + Ow[0][1]", "", true},
      {"Li[0][Cn + ][1]", "error", true},
      {"Li[0][(]", "error", true},
      {"Li[0][Li[0][Li[0][", "error", true},
      {"Li[Cn][Tw(Cn]", "error 103", true},
      {"Li[0][Cn..2]", "error", true},
  });
}

// The same stops around a variable the descendant answers through
// FastLocal (read where the evaluator reads it, stored where it stores).
TEST_F(ReviewScriptTreeStops, StopsAroundAFastLocal) {
  StopsExpect({
      {"Fv + Tw(Fv", "", true},
      {"Fv.", "", true},
      {"Fv + 9223372036854775808", "", true},
      {"Format('%d', [Fv", "", true},
      {"Li[Fv - 7][1]", "", true},
      {"Tw(Fv; 1)", "", true},
      {"Fv := Tw(", "", true},
      {"(Fv + (Fv", "", true},
      {"Li[Fv - 7].", "", true},
      {"Fv * (Fv { open", "", true},
  });
}

String StopsRepeat(const char* S, int Times) {
  String R;
  for (int I = 0; I < Times; ++I) R += S;
  return R;
}

// Nesting at and past the evaluator's limit through every bracket and
// operator, mixed, in every way a host meets a script.
TEST_F(ReviewScriptTreeStops, NestingPastTheLimitEveryWay) {
  const String Sources[] = {
      "Cn + " + StopsRepeat("Tw(", 1000) + StopsRepeat("(", 1001) + "Cn",
      "Cn + " + StopsRepeat("[", 2001) + "Cn",
      "Format('%d', [" + StopsRepeat("(", 2000) + "Cn",
      "Li[" + StopsRepeat("-", 2001) + "Cn]",
      "Cn * " + StopsRepeat("(", 1998) + "Cn" + StopsRepeat(")", 1998),
      "Li[0][" + StopsRepeat("(", 2001) + "1",
      "Cn + " + StopsRepeat("not ", 2001) + "9223372036854775808",
  };
  for (const String& S : Sources) StopsExpect({{S.c_str(), "", true}});
}

// Chains filling the evaluator's value stack that end in a form stopping
// short: up to the longest chain the stack holds the stop's error, after
// it the evaluator's error 8, with the same reads on both sides.
TEST_F(ReviewScriptTreeStops, ValueStackEdgeEndingInAStop) {
  for (const char* Tail : {" + Tw(Cn", " + Format('%d', [Cn", " + Li.", " + Li[0][Cn", " + Tw(Cn 1)",
                           " + 9223372036854775808", " + Li[0][1]"}) {
    bool Held = false, Full = false;
    for (int N = 194; N <= 204; ++N) {
      const String S = "1" + StopsRepeat(" + 1", N - 1) + Tail;
      StopsExpect({{S.c_str(), "", false}}, {swEvents, swAsking});
      TStopsHost H;
      auto Read = StopsMake(swEvents, true, H);
      (StopsRun(*Read, H, S).substr(0, 8) == "error 8 " ? Full : Held) = true;
    }
    EXPECT_TRUE(Held && Full) << Tail;
  }
}

// Runs Work on a thread with a stack of Bytes and waits for it.
void StopsOnThread(size_t Bytes, const std::function<void()>& Work) {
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

// The same, on a thread of 256 KB: the tree gives the evaluator's outcome
// where the evaluator's own stack holds out.
TEST_F(ReviewScriptTreeStops, NestingOnASmallStack) {
  const String Sources[] = {
      "Cn + " + StopsRepeat("(", 300) + "Cn" + StopsRepeat(")", 300),
      "Cn + " + StopsRepeat("(", 2001) + "Cn",
      "Cn + " + StopsRepeat("Tw(", 30) + "Cn",
      "Li[0][" + StopsRepeat("(", 150) + "1" + StopsRepeat(")", 150) + "]",
  };
  for (const String& S : Sources)
    StopsOnThread(256 * 1024, [&] { StopsExpect({{S.c_str(), "", false}}, {swEvents, swAsking}); });
}

// On a 256 KB thread the evaluator raises error 8 some 50 calls deep; the
// tree once gave a value or "')' expected" there, and from some 100 open
// calls (200 closed) its maker overflowed the stack.
TEST_F(ReviewScriptTreeStops, DeepCallsOnASmallStack) {
  const String Sources[] = {
      "Cn + " + StopsRepeat("Tw(", 60) + "Cn" + StopsRepeat(")", 60),
      "Format('%d', [" + StopsRepeat("Tw(", 60) + "Cn",
      "Cn + " + StopsRepeat("Tw(", 100) + "Cn",
      "Cn + " + StopsRepeat("Tw(", 250) + "Cn" + StopsRepeat(")", 250),
  };
  for (const String& S : Sources)
    StopsOnThread(256 * 1024, [&] { StopsExpect({{S.c_str(), "", false}}, {swEvents, swAsking}); });
}

// A token the scanner refuses right after a whole expression of an
// operator, brackets or a set leaves Value empty, as the evaluator does (it
// raises before working the value out); the tree once left its value there.
TEST_F(ReviewScriptTreeStops, ValueLeftByATokenRefusedAfterTheExpression) {
  StopsExpect({
      {"Cn + 1 (* open", "error 101", true},
      {"Cn + 1 9223372036854775808", "error 31", true},
      {"(Cn) { open", "error 101", true},
      {"Tw(Cn) + 1 { open", "error 101", true},
      {"[Cn] { open", "error 101", true},
      {"Cn = 1 { open", "error 101", true},
  });
}

// Shows: forms the tree is to read in scripts still go to the evaluator
// (an argument ended by ':=', a '.' with no name inside a set).
TEST_F(ReviewScriptTreeStops, DISABLED_FormsStillReadByTheEvaluator) {
  StopsExpect({
      {"Tw(Cn := 1)", "error 103", true},
      {"[Li.]", "error 103", true},
  });
}

// A second run of a script starting with a sign whose operand a refused
// token follows raises the scanner's error again: the token reader once took
// the sign for an operator there ("Expression expected but '-' found" at 0).
TEST_F(ReviewScriptTreeStops, SignedScriptReadTwiceAfterARefusedToken) {
  for (const char* Source : {"-Cn { open", "-Cn 9223372036854775808", "-Li.Count { open", "-1 { open"}) {
    TStopsHost H;
    auto Read = StopsMake(swEvents, true, H);
    const String First = StopsRun(*Read, H, Source);
    EXPECT_EQ(StopsRun(*Read, H, Source), First) << Source;
  }
}

// Scripts run in turn in the same instance, each differing from the one
// before in a token only: each run reads its own text.
TEST_F(ReviewScriptTreeStops, ScriptsInTurnDifferingInOneToken) {
  const char* Sources[] = {"Cn + 9223372036854775808", "Cn + 922337203685477580", "Cn + 9223372036854775808",
                           "Li.", "Li.Count", "Li.", "Tw(Cn", "Tw(Cn)", "Tw(Cn",
                           "Li[0][1]", "Li[0][1", "Li[0][1]", "Format('%d', [Cn", "Format('%d', [Cn])"};
  for (TStopsWay Way : {swEvents, swAsking, swFormEvents}) {
    TStopsHost HRead, HTree;
    auto Read = StopsMake(Way, true, HRead), Tree = StopsMake(Way, false, HTree);
    for (int Round = 0; Round < 3; ++Round)
      for (const char* S : Sources) EXPECT_EQ(StopsRun(*Tree, HTree, S), StopsRun(*Read, HRead, S)) << S;
  }
}

// The same stops inside a program's try..except: a refused token and a
// list left open raise past it, a '.' with no name is caught and the run
// goes on.
TEST_F(ReviewScriptTreeStops, StopsInsideATryOfAProgram) {
  StopsExpect({
      {"begin try Cn + 9223372036854775808; except end; Cn; end.", "error 31 at 15", false},
      {"program M; var s: Integer;\nbegin s := 0; try s := Tw(Cn; except s := s + 10; end; s := s + Cn; end.", "error 103 at 55 line 2", false},
      {"program M; var s: string;\nbegin s := ''; try s := Li.; except s := 'x'; end; s := s + Li[0][1]; end.", "= xb", false},
  });
}

// Stops in scripts reading a real edit on a shown form through the
// control units' bindings, and the edit freed between its reads (Ed is
// nil from then on): the same outcome, and nothing read of the freed edit.
TEST_F(ReviewScriptTreeStops, StopsReadingARealControl) {
  const char* Sources[] = {"Ed.Text.",          "Ed.Text[1][1]",           "IntToStr(Ed.Width",
                           "Ed.Text + 9223372036854775808", "Format('%s', [Ed.Text", "Ed.Parent.",
                           "Ed.Text[3][1]",     "Ed.Width := Ed.",         "Length(Ed.Text",
                           "Ed.Width + Kill + Ed.Width", "Ed.Text + IntToStr(Kill) + Ed.",
                           "Fm.Caption + Ed.Text[Kill + 1]"};
  for (const char* Source : Sources) {
    std::unique_ptr<TForm> Forms[2];
    TEdit* Edits[2];
    String Outs[2];
    for (int Side = 0; Side < 2; ++Side) {
      Forms[Side].reset(CreateNewForm<TForm>(nullptr));
      Forms[Side]->SetCaption("F\xC3\xB6");
      Edits[Side] = new TEdit(Forms[Side].get());
      Edits[Side]->SetParent(Forms[Side].get());
      Edits[Side]->SetText("Gr\xC3\xBC\xC3\x9F" "e");
      Forms[Side]->Show();
      TUnitsScript P;
      if (Side == 0) KxSetTokenReading(P, true);
      std::vector<String> Log;
      TEdit*& E = Edits[Side];
      TForm* F = Forms[Side].get();
      P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
        Log.push_back("get " + Id + "@" + IntToStr(static_cast<TKxInterpreterExpression&>(P).PosBeg()));
        if (SameText(Id, "Ed")) V = O2V(E), Done = true;
        if (SameText(Id, "Fm")) V = O2V(F), Done = true;
        if (SameText(Id, "Kill")) {
          delete E;
          E = nullptr;
          V = 0, Done = true;
        }
      });
      for (int Run = 1; Run <= 2; ++Run) {
        P.SetSource(Source);
        const String Out = WithLastErrorLine(P, PlacedOutcomeOf(P));
        Outs[Side] += Out + " value " + StopsText(P.Value()) + " stream@" +
                      IntToStr(static_cast<TKxInterpreterExpression&>(P).GetCurPos()) + "\n";
      }
      for (const String& L : Log) Outs[Side] += "  " + L + "\n";
      P.SetOnGetValue(TKxInterpreterGetValue());
    }
    EXPECT_EQ(Outs[1], Outs[0]) << Source;
  }
}

// The asking descendant's block the text ends in right after a statement
// of each kind, or inside its last expression.
class TStopsQAsking : public TKxInterpreterProgram {
 public:
  explicit TStopsQAsking(bool Read) : TKxInterpreterProgram(nullptr) {
    if (Read) KxSetTokenReading(*this, true);
  }
  std::vector<String> Log;
  String Here() { return "@" + IntToStr(static_cast<TKxInterpreterExpression&>(*this).PosBeg()); }
  bool GetValue(const String& Id, Variant& V, TKxInterpreterArgs& Args) override {
    Log.push_back("get " + Id + "/" + IntToStr(Args.Count) + Here());
    if (Cmp(Id, "Host")) return V = 40, true;
    return TKxInterpreterProgram::GetValue(Id, V, Args);
  }
  bool SetValue(const String& Id, const Variant& V, TKxInterpreterArgs& Args) override {
    Log.push_back("set " + Id + "=" + StopsText(V) + Here());
    return TKxInterpreterProgram::SetValue(Id, V, Args);
  }
};

String StopsBodyRun(TStopsQAsking& P, const String& Source) {
  P.Log.clear();
  std::vector<String> Lines;
  String Out = WithLastErrorLine(P, ListenedOutcomeOf(P, Source, ltAll, Lines));
  for (const char* Name : {"s", "n", "i", "t"})
    if (TKxInterpreterVar* V = P.GetDebugPointerToGlobalVars()->FindVar(String(), Name))
      Out += String(" ") + Name + "=" + StopsText(V->Value);
  Out += " value " + StopsText(P.Value());
  for (const String& L : Lines) Out += "\n  " + L;
  for (const String& L : P.Log) Out += "\n  " + L;
  return Out;
}

// Each source run twice token-read and twice on the asking tree: the same
// outcome each run; one marked compiled reads no statement by tokens in its
// second run.
template <size_t N>
void StopsExpectBodies(const std::pair<String, bool> (&Sources)[N]) {
  for (const auto& [Source, Compiled] : Sources) {
    TStopsQAsking Read(true), Asking(false);
    for (int Run = 1; Run <= 2; ++Run) {
      const String Want = StopsBodyRun(Read, Source);
      const std::uint64_t Before = KxTokenReadStatements();
      EXPECT_EQ(StopsBodyRun(Asking, Source), Want) << Source;
      if (Run == 2 && Compiled) {
        EXPECT_EQ(KxTokenReadStatements() - Before, 0u) << Source << "\n" << KxTokenReadKinds();
      }
    }
  }
}

TEST_F(ReviewScriptTreeStops, AskingBodiesTheTextEndsIn) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n";
  const String R = "program M;\nvar s, n: Integer;\nprocedure P;\nbegin\n  s := s + 5";
  // Each source, and whether a second run reads no statement by tokens.
  const std::pair<String, bool> Sources[] = {
      {D + "  s := s +", false},
      {D + "  s := (s", false},
      {D + "  s := 9223372036854775808", false},
      {D + "  t := 'open", false},
      {D + "  s := s + 1 // c", true},
      {D + "  s := s + 1 { open", false},
      {D + "  t := 'x' + t", true},
      {D + "  s := s + 1 junk", false},
      {D + "  repeat s := s + 1 until s > 3", false},
      {D + "  if s = 1 then s := 2 else s := 3", true},
      {D + "  for i := 1 to 3 do s := s + i", true},
      {D + "  try s := s div 0 except s := 9", false},
      {D + "  s := Host", true},
      {D + "  Host := s + 1", true},
      {D + "  s := IntToStr(s", false},
      {D + "  s := s.", false},
      {D + "  s := s + 1;\n  t := Copy('Gr\xC3\xBC\xC3\x9F" "e', 1, 3)", true},
      {D + "  while s < 3 do begin s := s + 1 end", true},
      {R, true},
      {R + ";\nend;\nbegin\n  s := 1;\n  P", true},
  };
  StopsExpectBodies(Sources);
}

// Shows: the asking descendant's body the text ends in right after an
// assignment inside a case or a try still goes to the token reader.
TEST_F(ReviewScriptTreeStops, DISABLED_AskingBodiesEndingAfterAnAssignmentInsideCaseOrTry) {
  const String D = "program M;\nvar s, n, i: Integer; t: string;\nbegin\n  s := 1;\n";
  const std::pair<String, bool> Sources[] = {
      {D + "  case s of 1: s := 7", true},
      {D + "  try s := 2 finally s := 3", true},
  };
  StopsExpectBodies(Sources);
}

}  // namespace
}  // namespace kxtest
