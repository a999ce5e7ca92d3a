// If and while comparisons of locals and literals against the token reader
// for values the small-number way cannot hold: wide integers, unordered
// doubles, Null and nothing, and locals a hook rewrites between runs.
#include <gtest/gtest.h>

#include <cmath>

#include "Helpers.h"
#include "TestBindings.h"

using namespace kxtest;

namespace compareifkinds {

// Body is the statement list of main. The Variants v and w are declared but not set, so a body
// that compares them without assigning them first tests operands that hold nothing.
String UnitOf(const String& Body) {
  return "unit T;\nfunction main: Variant;\nvar\n  i, j: Integer;\n  k: Int64;\n  v, w: Variant;\n"
         "  d: Double;\nbegin\n" + Body + "\nend;\nend.\n";
}

// Called by name from the scripts, as in d := NaNValue, to put an unordered Double into a local.
void NaNValue(Variant& V, TKxInterpreterArgs&) { V = std::nan(""); }

// Gives the token reader's outcome after checking that compiled runs match it. The -1 sets no
// limit on statements read from tokens, as these operands may need the slower way.
String Agree(const String& Source) {
  // A function-local static runs its initializer once, so NaNValue is added a single time however
  // many cases call Agree.
  static const bool Once = [] {
    RegisterTestBindings();
    GlobalKxInterpreterAdapter()->AddFunction("Test", "NaNValue", NaNValue, 0, {}, 0);
    return true;
  }();
  (void)Once;
  TTokenRead Read;
  const String Outcome = ExpectCompiledAgrees(Read, Source, "", -1);
  // An outcome starting with "error " gets a second comparison, on what ErrorOf gives for it. It
  // asks the same Read object, which must therefore still hold the state of that run.
  if (Outcome.substr(0, 6) == "error ")
    ExpectCompiledError(ErrorOf(Read), Source,
                        [](TKxInterpreterProgram& P) { return ErrorOf(P); }, Source.c_str());
  return Outcome;
}

// The first case sets 2^53 + 1 as an Int64 against 2^53 as a Double; a Double cannot hold the
// former, so the answer depends on how the two are compared. In the second, 4294967296 has 32 zero
// low bits: cut to an Integer it would equal i and give 'le' instead of 'gt'. The loops change the
// kind v holds between passes, so a choice made for the first pass cannot be kept.
TEST(CompareIfKinds, OperandsBeyondSmallValues) {
  const char* const Cases[][2] = {
      {"k := 9007199254740993; v := 9007199254740992.0; if k = v then Result := 'eq' else Result := 'ne'", ""},
      {"k := 4294967296; i := 0; if k > i then Result := 'gt' else Result := 'le'", "gt"},
      {"k := 5; i := 5; if i = k then Result := 'eq' else Result := 'ne'", "eq"},
      {"k := -1; if k < 0 then Result := 'neg' else Result := 'pos'", "neg"},
      {"d := NaNValue; if d = d then Result := 'eq' else Result := 'ne'", ""},
      {"d := NaNValue; v := d; if v <> v then Result := 'ne' else Result := 'eq'", ""},
      {"d := NaNValue; if d < 1 then Result := 'lt' else Result := 'ge'", ""},
      {"d := NaNValue; if 1 >= d then Result := 'ge' else Result := 'lt'", ""},
      {"v := Null; if v = 1 then Result := 'eq' else Result := 'ne'", ""},
      {"v := Null; w := Null; if v = w then Result := 'eq' else Result := 'ne'", ""},
      {"v := Null; if v < 1 then Result := 'lt' else Result := 'ge'", ""},
      {"if v = w then Result := 'eq' else Result := 'ne'", ""},
      {"if v < 1 then Result := 'lt' else Result := 'ge'", ""},
      {"v := 1; for i := 1 to 4 do begin if v = 1 then Result := Result + 'a'; "
       "if i = 1 then v := Null else if i = 2 then v := w else v := 1 end", ""},
      {"v := 1; for i := 1 to 4 do begin if 2 > v then Result := i; "
       "if i = 2 then v := 3000000000 else v := 1 end", ""},
      {"d := NaNValue; v := d; i := 0; while v <> v do begin i := i + 1; if i > 2 then v := 1 end; Result := i", ""},
      {"v := NaNValue; w := 1.5; if v > w then Result := 'gt' else if v <= w then Result := 'le' else Result := 'none'", ""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C[0]);
    const String Outcome = Agree(UnitOf(C[0]));
    if (*C[1]) {
      EXPECT_EQ(Outcome, C[1]);
    }
  }
}

// A hook that rewrites the local compared, to another kind each time: the
// compiled if reads what the hook left, as the token reader does.
TEST(CompareIfKinds, HookRewritesTheLocalBetweenRuns) {
  RegisterTestBindings();
  const String Source = UnitOf(
      "Result := '';\nfor i := 1 to 14 do begin\n  if j < 3 then Result := Result + 'a' else Result := Result + 'b';\n"
      "  if 2 = j then Result := Result + 'c'\nend;");
  auto Trace = [&](TKxInterpreterProgram& P) {
    // Counted per run, so each run sees the same sequence of values. A counter shared between runs
    // would start the next one at another value.
    int Statements = 0;
    P.SetOnStatement(TNotifyEvent([&](TObject*) {
      TKxInterpreterVarList* Locals = P.GetLocalVars();
      TKxInterpreterVar* J = Locals ? Locals->FindVar(String(), "j") : nullptr;
      // Returns before counting, so the sequence starts at the first statement where j can be
      // found.
      if (!J) return;
      // Starts at remainder 1, so j is first 2, then 3.0, Null, 7, 1, 1 and 2.5. Writing the Value
      // directly puts Doubles and Null into a local declared Integer.
      switch (++Statements % 7) {
        case 0: J->Value = 2.5; break;
        case 1: J->Value = 2; break;
        case 2: J->Value = 3.0; break;
        case 3: J->Value = Null(); break;
        case 4: J->Value = 7; break;
        default: J->Value = 1;
      }
    }));
    const String Outcome = OutcomeOf(P, Source);
    P.SetOnStatement(TNotifyEvent());
    return Outcome;
  };
  TTokenRead Read;
  TKxInterpreterProgram Compiled(nullptr);
  const String Want = Trace(Read);
  // Both branches of each if are taken on the way.
  EXPECT_NE(Want.find('a'), String::npos);
  EXPECT_NE(Want.find('b'), String::npos);
  EXPECT_NE(Want.find('c'), String::npos);
  EXPECT_EQ(Trace(Compiled), Want);
  // Repeated in the same program, so the body is also checked when it has run before.
  EXPECT_EQ(Trace(Compiled), Want);
}

}  // namespace compareifkinds
