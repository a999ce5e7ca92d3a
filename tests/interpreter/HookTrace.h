// A statement hook for tests that host code in a script switches on: it
// records each statement's place, the depth of the call stack and the
// innermost frame's variables, and may let the host change each variable
// it sees.
#pragma once

#include <vector>

#include "Helpers.h"

namespace kxtest {

struct THookTrace {
  static inline TKxInterpreterProgram* Program = nullptr;
  static inline std::vector<String>* Lines = nullptr;
  // The host's change to each variable the hook sees, or null.
  static inline void (*Touch)(TKxInterpreterVar&) = nullptr;

  static void Statement(TObject*) {
    TKxInterpreterProgram& P = *Program;
    String L = IntToStr(static_cast<TKxInterpreterExpression&>(P).PosBeg()) + " depth " +
               IntToStr(P.GetFunStackCount()) + ":";
    if (TKxInterpreterVarList* Locals = P.GetLocalVars())
      for (Integer I = 0; I < Locals->Count(); ++I) {
        TKxInterpreterVar& V = *(*Locals)[I];
        L += " " + V.Identifier + "=" + VarToStr(V.Value);
        if (Touch) Touch(V);
      }
    Lines->push_back(L);
  }
  // The host function a script calls to switch the hook on.
  static void On(Variant&, TKxInterpreterArgs&) { Program->SetOnStatement(TNotifyEvent(&Statement)); }

  // Runs Source in P, then once more without the hook set at the start:
  // every line the hook wrote, each run's outcome after its lines.
  static std::vector<String> Run(TKxInterpreterProgram& P, const String& Source,
                                 void (*T)(TKxInterpreterVar&) = nullptr) {
    std::vector<String> Out;
    Program = &P;
    Lines = &Out;
    Touch = T;
    Out.push_back(OutcomeOf(P, Source));
    P.SetOnStatement(TNotifyEvent());
    P.Run();
    Out.push_back(VarToStr(P.Value()));
    P.SetOnStatement(TNotifyEvent());
    Program = nullptr;
    Lines = nullptr;
    Touch = nullptr;
    return Out;
  }
};

}  // namespace kxtest
