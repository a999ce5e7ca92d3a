// Ord, Chr and Length worked out by compiled bodies themselves (their
// shapes run against the token reader among the light calls' cases): a host
// that gives one of the names another meaning midway is followed from the
// next statement on, in the loop, in a routine called the light way and
// later in the very statement whose call changed it.
#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace {

// A host routine that registers its own Ord and Length on the running
// program's adapter: the names mean those from then on.
TKxInterpreterProgram* OrdShadowTarget = nullptr;
void HostOrd(Variant& V, TKxInterpreterArgs& A) { V = Integer(1000 + A.Values[0].AsString().size()); }
void HostLength(Variant& V, TKxInterpreterArgs&) { V = Integer(-1); }
void Shadow(Variant&, TKxInterpreterArgs&) {
  OrdShadowTarget->GetAdapter()->AddFunction("Test", "Ord", HostOrd, 1, {0}, 0);
  OrdShadowTarget->GetAdapter()->AddFunction("Test", "Length", HostLength, 1, {0}, 0);
}

String ShadowedRun(TKxInterpreterProgram& P, const String& Source) {
  OrdShadowTarget = &P;
  const String Out = OutcomeOf(P, Source);
  OrdShadowTarget = nullptr;
  return Out;
}

TEST(BuiltinNodes, AHostRoutineGivingTheNamesAnotherMeaningIsFollowed) {
  RegisterTestBindings();
  static const bool Registered = [] {
    GlobalKxInterpreterAdapter()->AddFunction("Test", "ShadowBuiltins", Shadow, 0, {}, 0);
    return true;
  }();
  (void)Registered;
  // The loop's statements, a light call's body, and a statement whose own
  // call changes the meaning of a name later in it.
  const String Source =
      "unit T;\nfunction Code(s: string): Integer;\nbegin\n  Result := Ord(s[1]) * 2;\nend;\n"
      "function Pick(k: Integer): Integer;\nbegin\n  if k = 3 then ShadowBuiltins;\n  Result := k;\nend;\n"
      "function main: string;\nvar s: string; i, h: Integer;\nbegin\n  s := 'abc';\n  h := 0;\n"
      "  Result := '';\n"
      "  for i := 1 to 5 do begin\n    h := h * 7 + Ord(s[1]) + Length(s) + Code(s);\n"
      "    Result := Result + IntToStr(Pick(i) + Ord(s)) + ',';\n  end;\n"
      "  Result := Result + IntToStr(h);\nend;\nend.";
  TTokenRead Read;
  const String Want = ShadowedRun(Read, Source);
  EXPECT_NE(Want.find(",1006,"), String::npos) << Want;  // Pick(3) + the host's Ord('abc')
  TKxInterpreterProgram Compiled(nullptr);
  EXPECT_EQ(ShadowedRun(Compiled, Source), Want);
}

}  // namespace
