// Shared by the tests of statements whose calls stand beside unit-level
// names: host routines that note what they see and switch the statement
// hook on, and a runner comparing compiled runs with token-read ones.
#pragma once

#include <cstring>

#include "Helpers.h"

namespace kxtest::unitcalls {

// What the host routines saw, in order: notes, and the place of each
// statement once the hook is on.
inline String Log;
inline TKxInterpreterProgram* Running = nullptr;

inline void HostNote(Variant& V, TKxInterpreterArgs& Args) {
  Log += " n" + VarToStr(Args.Values[0]);
  V = Args.Values[0];
}
inline void HostHookOn(Variant& V, TKxInterpreterArgs&) {
  Running->SetOnStatement(TNotifyEvent([](TObject*) {
    Log += " @" + IntToStr(static_cast<TKxInterpreterExpression&>(*Running).PosBeg());
  }));
  V = 0;
}

// The outcome of one run of Source in P: value or error with its place,
// then the log.
inline String Traced(TKxInterpreterProgram& P, const String& Source) {
  Running = &P;
  Log.clear();
  P.SetOnStatement(TNotifyEvent());
  String Text = OutcomeOf(P, Source);
  if (const auto* E = P.LastError(); E && Text.substr(0, 6) == "error ")
    Text += " at " + IntToStr(E->ErrPos);
  P.SetOnStatement(TNotifyEvent());
  Running = nullptr;
  return Text + " |" + Log;
}

struct TCase {
  const char* Name;
  const char* Source;
  const char* Want;  // the start of the outcome
  int MaxRead = 0;   // statements read from the tokens per compiled run; -1: any
};

// Each case run token by token and compiled, twice each in its own
// program: the same outcome, error place, host calls and hook places, and
// no more statements read from the tokens in the compiled runs than the
// case allows.
inline void ExpectAgree(const TCase& C) {
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  for (int Run = 1; Run <= 2; ++Run) {
    const String Want = Traced(Read, C.Source);
    const std::uint64_t Before = KxTokenReadStatements();
    const String Got = Traced(Compiled, C.Source);
    const std::uint64_t ReadNow = KxTokenReadStatements() - Before;
    if (C.MaxRead >= 0) {
      EXPECT_LE(ReadNow, std::uint64_t(C.MaxRead)) << C.Name << ", run " << Run;
    }
    EXPECT_EQ(Got, Want) << C.Name << ", run " << Run;
    EXPECT_EQ(Got.substr(0, std::strlen(C.Want)), C.Want) << C.Name << ": " << Got;
  }
}

}  // namespace kxtest::unitcalls
