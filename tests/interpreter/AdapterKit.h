// Helpers of the adapter-unit tests: an adapter that counts what a unit's
// registration routine adds, by kind, and programs that see every unit.
#pragma once

#include <array>

#include "Helpers.h"
#include "KxInterpreter.h"
#include "KxInterpreter_all.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace kxtest {
using namespace kx;

// Shared ground for the adapter tests. The counting adapter overrides virtual Add routines, raises
// the slot of Counts that belongs to the kind, and hands the registration on to the base class, so
// the entry is still made. Counts can be compared as a whole array, which makes the order of these
// kinds part of a test's expectation; rkKinds stays last because it sizes that array. Scripts run
// in programs whose shared adapter is one process-wide instance filled on first use, and the form
// fixture keeps one such program for the length of a test.
enum TRegKind { rkClass, rkGet, rkSet, rkIGet, rkISet, rkFunction, rkConst, rkHandler, rkIDGet, rkIDSet, rkKinds };

class TCountingAdapter : public TKxInterpreterAdapter {
 public:
  TCountingAdapter() : TKxInterpreterAdapter(nullptr) {}
  // The braces zero the slots, so a kind that a unit does not register reads 0.
  std::array<int, rkKinds> Counts{};

  // The count goes up before the base call, so a registration that raises there is still counted.
  // The other overrides keep this order.
  void AddClassEx(const String& U, TClass C, const String& N, void* D) override {
    ++Counts[rkClass];
    TKxInterpreterAdapter::AddClassEx(U, C, N, D);
  }
  void AddGetEx(TClass C, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT,
                Integer TC, Word R, void* D) override {
    ++Counts[rkGet];
    TKxInterpreterAdapter::AddGetEx(C, N, F, PC, PT, TC, R, D);
  }
  void AddSetEx(TClass C, const String& N, TKxInterpreterSetProc F, Integer PC, const Word* PT,
                Integer TC, void* D) override {
    ++Counts[rkSet];
    TKxInterpreterAdapter::AddSetEx(C, N, F, PC, PT, TC, D);
  }
  void AddIGetEx(TClass C, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT,
                 Integer TC, Word R, void* D) override {
    ++Counts[rkIGet];
    TKxInterpreterAdapter::AddIGetEx(C, N, F, PC, PT, TC, R, D);
  }
  void AddISetEx(TClass C, const String& N, TKxInterpreterSetProc F, Integer PC, const Word* PT,
                 Integer TC, void* D) override {
    ++Counts[rkISet];
    TKxInterpreterAdapter::AddISetEx(C, N, F, PC, PT, TC, D);
  }
  void AddFunctionEx(const String& U, const String& N, TKxInterpreterGetProc F, Integer PC,
                     const Word* PT, Integer TC, Word R, void* D) override {
    ++Counts[rkFunction];
    TKxInterpreterAdapter::AddFunctionEx(U, N, F, PC, PT, TC, R, D);
  }
  void AddConstEx(const String& U, const String& N, const Variant& V, void* D) override {
    ++Counts[rkConst];
    TKxInterpreterAdapter::AddConstEx(U, N, V, D);
  }
  void AddIDGetEx(TClass C, TKxInterpreterGetProc F, Integer PC, const Word* PT, Integer TC, Word R,
                  void* D) override {
    ++Counts[rkIDGet];
    TKxInterpreterAdapter::AddIDGetEx(C, F, PC, PT, TC, R, D);
  }
  void AddIDSetEx(TClass C, TKxInterpreterSetProc F, Integer PC, const Word* PT, Integer TC, void* D) override {
    ++Counts[rkIDSet];
    TKxInterpreterAdapter::AddIDSetEx(C, F, PC, PT, TC, D);
  }
  void AddHandlerEx(const String& U, const String& N, TKxInterpreterEventClass EC,
                    TKxInterpreterEventCode Code, void* D) override {
    ++Counts[rkHandler];
    TKxInterpreterAdapter::AddHandlerEx(U, N, EC, Code, D);
  }
};

// An adapter holding every unit's registrations, made once.
inline TKxInterpreterAdapter* AllUnitsAdapter() {
  // The lambda runs on the first call only. Nothing here deletes the result, so programs destroyed
  // late in the process can still refer to it.
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    return R;
  }();
  return A;
}

// A program that looks names up in AllUnitsAdapter.
class TUnitsScript : public TKxInterpreterProgram {
 public:
  TUnitsScript() : TKxInterpreterProgram(nullptr) { FSharedAdapter = AllUnitsAdapter(); }
};

// Has no try of its own: an exception that leaves Run reaches the test, while ScriptOutcome gives
// text to compare.
inline Variant RunScript(const String& Source) {
  TUnitsScript P;
  P.SetSource(Source);
  P.Run();
  return P.Value();
}
inline String ScriptOutcome(const String& Source) {
  TUnitsScript P;
  return OutcomeOf(P, Source);
}

// A script that builds a form driven by simulated input: the input state
// is fresh for each test, and the form goes with the test.
class TScriptFormTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  // The form goes first, so that messages left over from its destruction are handled before the
  // input state is reset for the next test.
  void TearDown() override {
    Form.reset();
    Application->ProcessMessages();
    ResetInputState();
  }
  static void Pump() { Application->ProcessMessages(); }
  // The cast is unchecked: T must be the component's real class, and Form must be set. A null from
  // FindComponent stays null.
  template <class T>
  T* Child(const char* Name) {
    return static_cast<T*>(Form->FindComponent(Name));
  }
  String Run(const String& Source) { return OutcomeOf(P, Source); }

  TUnitsScript P;
  std::unique_ptr<TForm> Form;
};

}  // namespace kxtest
