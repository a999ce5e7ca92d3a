// Routine arguments kept in 16 bits: a value that does not fit is refused,
// never cut to its low bits.
#include <gtest/gtest.h>

#include "AdapterKit.h"

namespace {
using namespace kx;
using namespace kxtest;

// Each narrowed argument is tried outside its range, and the ShortCut and IsAccel cases also take
// an ordinary value that must still work.
TEST(ScriptWordArgs, RoutineArgumentsOutOfRangeAreRefused) {
  struct TCase {
    const char* Body;
    const char* Expected;
  };
  // 65536 has 16 zero low bits, so a cut would turn 65536 + 65 into 65 and let IsAccel answer
  // True.
  const TCase Cases[] = {
      {"Result := ShortCut(65536, [])", "ERangeError"},
      {"Result := ShortCut(-1, [])", "ERangeError"},
      {"Result := ShortCut(65, [ssCtrl]) = TextToShortCut('Ctrl+A')", "True"},
      {"Result := KeysToShiftState(65536 + 4) = KeysToShiftState(4)", "ERangeError"},
      {"Result := IsAccel(65536 + 65, '&A')", "ERangeError"},
      {"Result := IsAccel(65, '&A')", "True"},
      {"Result := M.DispatchCommand(65536)", "ERangeError"},
      {"Result := NewItem('x', 65536, false, true, nil, 0, 'n') <> nil", "ERangeError"},
      {"Result := NewItem('x', 0, false, true, nil, 65536, 'n') <> nil", "ERangeError"},
  };
  for (const TCase& C : Cases) {
    // M is freed in a finally part, so a refused call still releases the menu.
    String Got = ScriptOutcome(String("var M: TMainMenu; begin M := TMainMenu.Create(nil); try ") +
                               C.Body + "; finally M.Free; end; end");
    EXPECT_NE(Got.find(C.Expected), String::npos) << C.Body << " gave " << Got.c_str();
  }
}

}  // namespace
