// A host routine in a program's own adapter answers its name ahead of the
// routine of that name in a unit the script uses, in that program's run
// alone: the next run, another program alive at the same time, or a
// program made after it was freed (often at its address, its adapter and
// entries at the old ones') running the same text reach the script
// routine, and host routines put there again answer again. Both engines; a program's text is run more
// than once, so compiled call sites keep what they found.
#include <cstring>
#include <memory>
#include <utility>

#include "Helpers.h"
#include "TestBindings.h"

namespace kxtest {
namespace {

void OwnPairSwap(Variant&, TKxInterpreterArgs& A) { std::swap(A.Values[0], A.Values[1]); }
void OwnPickSum(Variant& V, TKxInterpreterArgs& A) {
  V = A.Values[0].AsInteger() + A.Values[1].AsInteger();
}

// A run empties the program's own adapter of host entries as it starts:
// the source has OwnPairInstall put OwnPair (two var parameters) and
// OwnPick (two by value) there, for the program the test names and those
// the test asks for.
enum : int { opNone = 0, opPair = 1, opPick = 2 };
TKxInterpreterProgram* OwnPairTarget = nullptr;
int OwnPairWanted = opNone;

void OwnPairInstall(Variant&, TKxInterpreterArgs&) {
  if (!OwnPairTarget) return;
  if (OwnPairWanted & opPair)
    OwnPairTarget->GetAdapter()->AddFunction("Test", "OwnPair", OwnPairSwap, 2,
                                             {varInteger | varByRef, varInteger | varByRef}, 0);
  if (OwnPairWanted & opPick)
    OwnPairTarget->GetAdapter()->AddFunction("Test", "OwnPick", OwnPickSum, 2,
                                             {varInteger, varInteger}, 0);
}

void RegisterOwnPairInstall() {
  static bool Done = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "OwnPairInstall", OwnPairInstall, 0, {}, 0);
    return true;
  }();
  (void)Done;
}

// The unit the text uses, whose routines the host routines' names are
// (a unit's own routines would shadow them).
const char* const OwnPairRoutines =
    "unit NR;\n"
    "procedure OwnPair(var n: Integer);\nbegin\n  n := n + 7;\nend;\n"
    "function OwnPick(n: Integer): Integer;\nbegin\n  Result := n + 7;\nend;\nend.\n";

// Runs the text in P with the host routines Host names.
String OwnPairOutcome(TKxInterpreterProgram& P, const String& Source, int Host) {
  OwnPairTarget = &P;
  OwnPairWanted = Host;
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource([](const String& Name, String& Text, bool& Done) {
    if (!Cmp(Name, "NR")) return;
    Text = OwnPairRoutines;
    Done = true;
  }));
  const String Out = OutcomeOf(P, Source);
  P.SetOnGetUnitSource(TKxInterpreterGetUnitSource());
  OwnPairTarget = nullptr;
  return Out;
}

const char* const OwnPairSource =
    "unit N;\n"
    "uses NR;\n"
    "type\n  TP = record X: Integer; end;\n"
    "var\n  R: TP;\n"
    "function main: Integer;\nvar a, b, i: Integer;\nbegin\n"
    "  OwnPairInstall;\n  b := 0;\n  for i := 1 to 3 do b := b + OwnPick(i);\n"
    "  a := 1;\n  R.X := 2;\n  OwnPair(a);\n  OwnPair(R.X);\n"
    "  Result := b * 1000 + a * 100 + R.X;\nend;\nend.\n";

struct TOwnPairCase {
  const char* Name;
  int Host;          // the host routines the program's own adapter has in the run
  const char* Want;  // the outcome's beginning
};

const char* const OwnPairPlain = "27809";

template <class TMake>
void ExpectOwnPairRounds(const char* Engine, TMake Make) {
  static const TOwnPairCase Cases[] = {
      {"both host routines, taking two, answer calls with one", opPair | opPick, "error 182"},
      {"a program made after it reaches the script routines", opNone, OwnPairPlain},
      {"the host routine taking values alone", opPick, "error 182"},
      {"freed again, the script routines once more", opNone, OwnPairPlain},
      {"the host routine taking var parameters alone", opPair, "error 182"},
      {"and the script routines at last", opNone, OwnPairPlain},
  };
  for (int Round = 0; Round < 3; ++Round)
    for (const TOwnPairCase& C : Cases) {
      std::unique_ptr<TKxInterpreterProgram> P(Make());
      for (int Run = 0; Run < 2; ++Run) {
        const String Got = OwnPairOutcome(*P, OwnPairSource, C.Host);
        EXPECT_EQ(Got.substr(0, std::strlen(C.Want)), String(C.Want))
            << Engine << ": " << C.Name << ", round " << Round << ", run " << Run << ": " << Got;
      }
    }
}

TKxInterpreterProgram* MakeCompiled() { return new TKxInterpreterProgram(nullptr); }
TKxInterpreterProgram* MakeTokenRead() { return new TTokenRead(); }

}  // namespace

class HostRoutineOwnAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestBindings();
    RegisterOwnPairInstall();
  }
};

TEST_F(HostRoutineOwnAdapter, StaysWithItsProgram) {
  ExpectOwnPairRounds("compiled", MakeCompiled);
  ExpectOwnPairRounds("token reader", MakeTokenRead);
}

// Two programs alive at once, the same text: only the one whose adapter
// has the host routines is answered by them, whichever runs first.
TEST_F(HostRoutineOwnAdapter, TwoProgramsAtOnce) {
  for (bool HostFirst : {true, false}) {
    TKxInterpreterProgram WithHost(nullptr), Without(nullptr);
    for (int Run = 0; Run < 2; ++Run) {
      String Host, Plain;
      if (HostFirst) {
        Host = OwnPairOutcome(WithHost, OwnPairSource, opPick);
        Plain = OwnPairOutcome(Without, OwnPairSource, opNone);
      } else {
        Plain = OwnPairOutcome(Without, OwnPairSource, opNone);
        Host = OwnPairOutcome(WithHost, OwnPairSource, opPick);
      }
      EXPECT_EQ(Host.substr(0, 9), "error 182") << HostFirst << " run " << Run << ": " << Host;
      EXPECT_EQ(Plain, OwnPairPlain) << HostFirst << " run " << Run;
    }
  }
}

// One program, the host routines there in some runs and not in others:
// their entries are let go as each run starts and new ones (often at the
// old ones' addresses) made in the runs that want them; no call site
// keeps what it found in a run before.
TEST_F(HostRoutineOwnAdapter, OneProgramRunsWithAndWithout) {
  const int Runs[] = {opPick, opNone, opNone, opPick, opPair, opNone, opPair | opPick,
                      opNone, opPick, opPair, opNone};
  for (bool TokenRead : {false, true}) {
    std::unique_ptr<TKxInterpreterProgram> P(TokenRead ? MakeTokenRead() : MakeCompiled());
    int Run = 0;
    for (int Host : Runs) {
      const String Got = OwnPairOutcome(*P, OwnPairSource, Host);
      if (Host)
        EXPECT_EQ(Got.substr(0, 9), "error 182") << TokenRead << " run " << Run << ": " << Got;
      else
        EXPECT_EQ(Got, OwnPairPlain) << TokenRead << " run " << Run;
      ++Run;
    }
  }
}

}  // namespace kxtest
