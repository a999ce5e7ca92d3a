// What each adapter unit registers, by kind, against the published counts.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_Buttons.h"
#include "KxInterpreter_Controls.h"
#include "KxInterpreter_Dialogs.h"
#include "KxInterpreter_Forms.h"
#include "KxInterpreter_Graphics.h"
#include "KxInterpreter_Menus.h"
#include "KxInterpreter_StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

// Runs each unit's register function against a counting adapter and compares the tally of every
// kind with the row, exactly. Adding or removing a single registration in a unit fails this test
// until its row is changed to match.
TEST(AdapterCounts, EachUnitRegistersWhatItPublishes) {
  struct TRow {
    const char* Unit;
    void (*Register)(TKxInterpreterAdapter*);
    std::array<int, rkKinds> Expected;  // classes, gets, sets, igets, isets, routines, consts, events
  };
  // Numbers stand in the order given above: the Controls row reads as 7 classes, 151 gets, 45
  // sets, 1 indexed get, no indexed set, 16 routines, 77 constants and 8 events.
  const TRow Rows[] = {
      {"Graphics", KxInterpreter_Graphics::RegisterKxInterpreterAdapter, {9, 133, 48, 0, 0, 0, 116, 0}},
      {"Controls", KxInterpreter_Controls::RegisterKxInterpreterAdapter, {7, 151, 45, 1, 0, 16, 77, 8}},
      {"Forms", KxInterpreter_Forms::RegisterKxInterpreterAdapter, {8, 109, 34, 1, 0, 10, 45, 5}},
      {"Buttons", KxInterpreter_Buttons::RegisterKxInterpreterAdapter, {3, 21, 17, 0, 0, 0, 0, 0}},
      {"StdCtrls", KxInterpreter_StdCtrls::RegisterKxInterpreterAdapter, {18, 52, 15, 0, 0, 0, 38, 3}},
      {"Dialogs", KxInterpreter_Dialogs::RegisterKxInterpreterAdapter, {9, 52, 34, 0, 0, 9, 93, 0}},
      {"Menus", KxInterpreter_Menus::RegisterKxInterpreterAdapter, {5, 40, 18, 1, 0, 6, 0, 0}},
  };
  for (const TRow& R : Rows) {
    // A fresh adapter for each row, so that one unit's counts don't add to the next one's.
    TCountingAdapter A;
    R.Register(&A);
    EXPECT_EQ(A.Counts, R.Expected) << R.Unit;
  }
}

}  // namespace
