// Members of host objects and classes answered by the adapter's getters:
// the answer for a class and a name is found once and kept, and a new
// registration, another class or a class value in place of an object finds
// it afresh.
#include <gtest/gtest.h>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace memberanswers {

class TProbe : public TObject {
  VCL_DECLARE_CLASS(TProbe, TObject)
};
class TSubProbe : public TProbe {
  VCL_DECLARE_CLASS(TSubProbe, TProbe)
};
VCL_CLASS(TProbe, TObject)
VCL_CLASS(TSubProbe, TProbe)

void ProbeKind(Variant& V, TKxInterpreterArgs&) { V = "probe"; }
void SubProbeKind(Variant& V, TKxInterpreterArgs&) { V = "sub"; }
void NewSubProbe(Variant& V, TKxInterpreterArgs&) { V = O2V(new TSubProbe); }

void Register() {
  static bool Done = [] {
    RegisterTestBindings();
    TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
    A->AddClass("Test", TProbe::StaticClass(), "TProbe");
    A->AddClass("Test", TSubProbe::StaticClass(), "TSubProbe");
    A->AddGet(TProbe::StaticClass(), "ProbeKind", ProbeKind, 0, {}, 0);
    A->AddFunction("Test", "NewSubProbe", NewSubProbe, 0, {}, 0);
    return true;
  }();
  (void)Done;
}

String RunBody(TKxInterpreterProgram& P, const String& Body) {
  return OutcomeOf(P, "unit T;\nfunction main: Variant;\nvar p: TObject; i: Integer; s: string;\n"
                      "begin\n" + Body + "\nend;\nend.\n");
}

TEST(MemberAnswers, GetterFoundPerClassAndValueKind) {
  Register();
  // Token read: the evaluator asks the adapter for each member.
  TTokenRead P;
  // An object of the descendant takes its ancestor's getter, in any case
  // of the name, time after time.
  EXPECT_EQ(RunBody(P, "p := NewSubProbe; s := '';\n"
                   "for i := 1 to 3 do s := s + p.ProbeKind + P.PROBEKIND + p.probekind;\n"
                   "p.Free; Result := s"),
            "probeprobeprobeprobeprobeprobeprobeprobeprobe");
  // The class value itself matches entries of its own class only: what the
  // object of that class found is not its answer.
  const String Object = RunBody(P, "p := NewSubProbe; s := p.ProbeKind; p.Free; Result := s");
  const String Class = RunBody(P, "Result := TSubProbe.ProbeKind");
  EXPECT_EQ(Object, "probe");
  EXPECT_NE(Class, "probe");
  EXPECT_EQ(RunBody(P, "Result := TProbe.ProbeKind"), "probe");
}

TEST(MemberAnswers, NewRegistrationAnswersAtOnce) {
  Register();
  // The adapter keeps what a run registers (it has no way to take an entry
  // back), so each run of the test uses a member name of its own.
  static Integer Round = 0;
  const String Tag = "ProbeTag" + IntToStr(++Round);
  TKxInterpreterAdapter* A = GlobalKxInterpreterAdapter();
  A->AddGet(TProbe::StaticClass(), Tag, ProbeKind, 0, {}, 0);
  TTokenRead P;
  const String Object = "p := NewSubProbe; s := p." + Tag + "; p.Free; Result := s";
  const String Class = "Result := TSubProbe." + Tag;
  EXPECT_EQ(RunBody(P, Object), "probe");
  EXPECT_NE(RunBody(P, Class), "probe");
  // The descendant's own entry comes first for its objects and its class.
  A->AddGet(TSubProbe::StaticClass(), Tag, SubProbeKind, 0, {}, 0);
  EXPECT_EQ(RunBody(P, Object), "sub");
  EXPECT_EQ(RunBody(P, Class), "sub");
}

}  // namespace memberanswers
