// Form methods run compiled: the names a form's method sees (Self, the
// form's components, its locals, the script fields, the unit's names) mean
// the same as when the method is read token by token, also when components
// come, go or are renamed while it runs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Helpers.h"
#include "KxInterpreterFm.h"
#include "KxInterpreter_all.h"
#include "SysUtils.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;

const String ProbeUnit = String(KX_TEST_DATA) + "/forms/Probe.pas";

TKxInterpreterAdapter* ProbeAdapter() {
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    RegisterClasses({TEdit::StaticClass(), TButton::StaticClass()});
    return R;
  }();
  return A;
}

// A descendant that says nothing about its names: read token by token.
class TReadFm : public TKxInterpreterFm {
 public:
  TReadFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = ProbeAdapter(); }
};

// A descendant that declares it answers names as the form interpreter does.
class TCompiledFm : public TKxInterpreterFm {
 public:
  TCompiledFm() : TKxInterpreterFm(nullptr) { FSharedAdapter = ProbeAdapter(); }

 protected:
  bool NamesAhead() override { return true; }
};

using TFormPtr = std::unique_ptr<TKxInterpreterForm>;

String FieldText(TKxInterpreterForm* F, const String& Name) {
  TKxInterpreterVar* V = F->ScriptFields()->FindVar(String(), Name);
  return V ? VarToStr(V->Value) : String("-");
}

// What a step left: its result or error, the script fields and the names
// of the form's components.
String Outcome(TKxInterpreterForm* F, const std::function<String()>& Step) {
  String R;
  try {
    R = Step();
  } catch (EKxInterpreterError& E) {
    R = "error " + IntToStr(E.ErrCode) + " at " + IntToStr(E.ErrPos) + ": " + E.Message();
  } catch (Exception& E) {
    R = String(E.ClassName()) + ": " + E.Message();
  }
  R += " | " + FieldText(F, "FCount") + " " + FieldText(F, "FLog") + " |";
  for (Integer I = 0; I < F->ComponentCount(); ++I) R += " " + F->Components(I)->GetName();
  return R;
}

String Call(TKxInterpreterFm& P, TKxInterpreterForm* F, const String& Method,
            std::initializer_list<Variant> Args = {}) {
  return VarToStr(P.CallFunctionEx(F, "Probe", Method, nullptr, Args));
}

// Runs Steps on a fresh form of a token-reading interpreter, then twice on
// fresh forms of a compiled one (the second finds the kept bodies): the
// same outcomes, and in the compiled runs no more statements read from the
// tokens than MaxTokenRead (-1: any).
using TSteps = std::function<String(TKxInterpreterFm&, TKxInterpreterForm*)>;
void ExpectFormAgrees(const char* Name, const TSteps& Steps, int MaxTokenRead) {
  SCOPED_TRACE(Name);
  String Want;
  {
    TReadFm Read;
    TFormPtr RF(Read.MakeForm(ProbeUnit));
    Want = Outcome(RF.get(), [&] { return Steps(Read, RF.get()); });
  }
  TCompiledFm Compiled;
  for (int Run = 1; Run <= 2; ++Run) {
    TFormPtr CF(Compiled.MakeForm(ProbeUnit));
    const std::uint64_t Before = KxTokenReadStatements();
    EXPECT_EQ(Outcome(CF.get(), [&] { return Steps(Compiled, CF.get()); }), Want) << "run " << Run;
    if (MaxTokenRead >= 0) {
      EXPECT_LE(KxTokenReadStatements() - Before, std::uint64_t(MaxTokenRead)) << "run " << Run;
    }
  }
}

TEST(FormsCompiled, MethodsAgreeWithTheTokenReader) {
  struct TCase {
    const char* Name;
    TSteps Steps;
    int MaxTokenRead;
  };
  auto Method = [](const char* M) {
    return [M](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, M); };
  };
  const TCase Cases[] = {
      // Locals, loops and calls of the form's own methods and of host
      // routines: nothing read from the tokens.
      {"locals", [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "Loop", {20}); }, 0},
      {"calls", Method("Calls"), 0},
      // A local named like a component reads as the component and is
      // written as the local; a plain routine called from a method sees the
      // form's names too.
      {"shadowed local", Method("ReadShadow"), 0},
      {"self and fields", Method("SelfAndFields"), 0},
      {"fields", [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "FieldLoop", {9}); }, 0},
      {"field under a component's name", Method("FieldShadow"), 1},
      {"local over a field, unit state", Method("UnitState"), 0},
      {"unit variable named like a property", Method("UnitTag"), 3},
      {"method named like a host routine", Method("OwnUpper"), 0},
      // Components created, renamed and freed under a local's name while
      // the method runs, also inside a call in the middle of a statement.
      {"created later", Method("MakeLater"), 0},
      {"created in a call", Method("MakeInCall"), 0},
      {"renamed", Method("RenameMid"), 0},
      {"freed", Method("FreeMid"), 0},
      {"loop makes and frees", Method("LoopMake"), 0},
      {"member statements make and rename", Method("MemberMake"), 0},
      {"event handler makes", Method("ChangeMakes"), 0},
      {"components of components", Method("Nested"), 0},
      // Each form has its own array and record fields, written in place.
      {"array and record fields",
       [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
         String R = Call(P, F, "StructRead");
         R += Call(P, F, "StructFields");
         return R + Call(P, F, "StructRead");
       },
       0},
      {"form made inside a method", Method("InnerForm"), 0},
      // Members of components and of Self read in expressions.
      {"component members", [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "ComponentReads", {6}); }, 0},
      {"component members written", [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "ComponentWrites", {5}); }, 0},
      {"component written freed by the right side", Method("TargetFreed"), 0},
      {"component member statements", [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "MemberStatements", {4}); }, 0},
      {"member call without its argument", Method("MissingArgument"), 0},
      {"local object named like a component", Method("ShadowMember"), 0},
      {"unknown member of a component", Method("UnknownMember"), 0},
      {"form loaded again by its method", Method("Reload"), 0},
      {"component freed mid-statement", Method("ComponentGoes"), 0},
      // Once the component is gone its name is read from the tokens.
      {"chains of members, the component freed under one",
       [](TKxInterpreterFm& P, TKxInterpreterForm* F) { return Call(P, F, "Chains", {4}); }, 0},
      {"component made mid-loop", Method("ComponentComes"), 0},
      // A unit's name before a call is read from the tokens.
      {"unit-qualified names", Method("QualifiedNames"), 0},
      {"plain routine", Method("PlainRoutine"), 0},
      // Script fields beside calls that change them, Self; calls making
      // and freeing components under the names of a field or of locals.
      {"fields beside calls", Method("FieldsBesideCalls"), 0},
      {"field becomes a component", Method("FieldBecomesComponent"), 1},
      {"shadowed locals beside calls", Method("ShadowBesideCalls"), 0},
      // Exceptions handled inside the method, and one leaving a handler.
      {"handled", Method("Handled"), 0},
      {"handler raises",
       [](TKxInterpreterFm&, TKxInterpreterForm* F) {
         dynamic_cast<TButton*>(F->FindComponent("Button1"))->Click();
         return String("clicked");
       },
       0},
  };
  for (const TCase& C : Cases) ExpectFormAgrees(C.Name, C.Steps, C.MaxTokenRead);
}

// The statement hook switched on by a host event in the middle of a
// method: from there on each statement is told, compiled or not.
TEST(FormsCompiled, HookSwitchedOnMidMethod) {
  auto Steps = [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    int Count = 0;
    auto* Edit = dynamic_cast<TEdit*>(F->FindComponent("Edit1"));
    Edit->OnChange = TNotifyEvent([&](TObject*) { P.SetOnStatement(TNotifyEvent([&](TObject*) { ++Count; })); });
    String R;
    try {
      R = Call(P, F, "HookedLater");
    } catch (...) {
      P.SetOnStatement(TNotifyEvent());
      throw;
    }
    P.SetOnStatement(TNotifyEvent());
    return R + " " + IntToStr(Count);
  };
  ExpectFormAgrees("hook switched on", Steps, 0);
}

// Self and components read under locals' names: Self stored into such a
// local, the statement hook freeing or renaming the component between
// statements, the component made mid-loop, Self in a plain routine.
TEST(FormsCompiled, NamesChangedBetweenStatements) {
  ExpectFormAgrees("self under a shadowed local", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "SelfUnderShadow"); }, -1);
  ExpectFormAgrees("component made mid-loop, no calls", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "ComesMidLoopPlain"); }, -1);
  ExpectFormAgrees("self in a plain routine from a method", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "SelfFromPlain"); }, -1);
  ExpectFormAgrees("locals named like properties", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "LocalsNamedLikeProperties"); }, -1);
  ExpectFormAgrees("assigned component", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "AssignComponent"); }, -1);
  ExpectFormAgrees("assigned self", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return Call(P, F, "AssignSelf"); }, -1);
  ExpectFormAgrees("self in a plain routine alone", [](TKxInterpreterFm& P, TKxInterpreterForm* F) {
    return VarToStr(P.CallFunctionEx(nullptr, "Probe", "PlainSelf", nullptr, {})); }, -1);
  // Freed, renamed, or renamed to the name of another local (X).
  const char* const NewNames[] = {"", "Button9", "X"};
  for (const char* NewName : NewNames)
    for (int At = 3; At <= 40; At += 3) {
      SCOPED_TRACE(At);
      const bool Rename = *NewName;
      ExpectFormAgrees(Rename ? NewName : "freed", [&](TKxInterpreterFm& P, TKxInterpreterForm* F) {
        int Count = 0;
        P.SetOnStatement(TNotifyEvent([&](TObject*) {
          if (++Count != At) return;
          TComponent* B = F->FindComponent("Button1");
          if (!B) return;
          if (Rename) B->SetName(NewName);
          else delete B;
        }));
        String R;
        try {
          R = Call(P, F, "HookChanges");
        } catch (...) {
          P.SetOnStatement(TNotifyEvent());
          throw;
        }
        P.SetOnStatement(TNotifyEvent());
        return R;
      }, -1);
    }
}

// The same body runs for two forms of one interpreter: each run sees its
// own form's components, whichever ran first.
TEST(FormsCompiled, SecondFormInstanceSeesItsOwnComponents) {
  auto Steps = [](TKxInterpreterFm& P, TKxInterpreterForm* A) {
    TFormPtr B(P.MakeForm(ProbeUnit));
    String R = Call(P, B.get(), "ReadExtra");
    Call(P, A, "AddBox", {"Extra"});
    R += " " + Call(P, A, "ReadExtra") + " " + Call(P, B.get(), "ReadExtra");
    delete A->FindComponent("Extra");
    return R + " " + Call(P, A, "ReadExtra");
  };
  ExpectFormAgrees("two forms", Steps, -1);
}

// Two interpreters of one class run the same unit's methods in turn, each
// on its own form, one form gaining a component under a local's name.
TEST(FormsCompiled, TwoInterpretersShareTheUnit) {
  auto Steps = [](TKxInterpreterFm& P, TKxInterpreterForm* A) {
    std::unique_ptr<TKxInterpreterFm> Other;
    if (dynamic_cast<TCompiledFm*>(&P)) Other = std::make_unique<TCompiledFm>();
    else Other = std::make_unique<TReadFm>();
    TFormPtr B(Other->MakeForm(ProbeUnit));
    String R = Call(P, A, "ReadExtra");
    R += " " + Call(*Other, B.get(), "ReadExtra");
    Call(*Other, B.get(), "AddBox", {"Extra"});
    R += " " + Call(P, A, "ReadExtra");
    R += " " + Call(*Other, B.get(), "ReadExtra");
    R += " " + Call(*Other, B.get(), "ComponentReads", {2});
    return R + " " + Call(P, A, "LoopMake");
  };
  ExpectFormAgrees("two interpreters", Steps, -1);
}

// A method that frees its own form keeps running on the form, which goes
// once the messages are handled.
TEST(FormsCompiled, FormFreedInItsOwnMethod) {
  auto Run = [](TKxInterpreterFm& P) {
    const Integer Before = Application->ComponentCount();
    TKxInterpreterForm* F = P.MakeForm(ProbeUnit);
    String R = Call(P, F, "FreeSelf");
    Application->ProcessMessages();
    EXPECT_EQ(Application->ComponentCount(), Before);
    return R;
  };
  TReadFm Read;
  const String Want = Run(Read);
  EXPECT_EQ(Want, "6Edit1");
  TCompiledFm Compiled;
  EXPECT_EQ(Run(Compiled), Want);
  EXPECT_EQ(Run(Compiled), Want);
}

// A unit run by the form interpreter outside any form compiles as well;
// a descendant that does not declare its names keeps reading tokens.
TEST(FormsCompiled, OnlyDeclaredDescendantsCompile) {
  const String Source =
      "unit P; var S: Integer; function main: Integer; var I: Integer; "
      "begin S := 0; for I := 1 to 50 do S := S + I; Result := S; end; end.";
  TKxInterpreterFm Own(nullptr);
  Own.SetSource(Source);
  std::uint64_t Before = KxTokenReadStatements();
  Own.Run();
  EXPECT_EQ(Own.Value().AsInteger(), 1275);
  EXPECT_EQ(KxTokenReadStatements() - Before, 0u);
  TReadFm Read;
  Read.SetSource(Source);
  Before = KxTokenReadStatements();
  Read.Run();
  EXPECT_EQ(Read.Value().AsInteger(), 1275);
  EXPECT_GT(KxTokenReadStatements() - Before, 50u);
}

}  // namespace
