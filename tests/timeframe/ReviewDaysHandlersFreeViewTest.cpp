// Day-view handlers of keys, the wheel, the granularity, the focus and quick
// entry that free the view, and a paint handler that frees the appointment
// it draws: the view stops where it stands, and the rest of the frame is
// still drawn.
#include <gtest/gtest.h>

#include <set>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class ReviewDaysFreeViewTest : public DaysFixture {
 protected:
  // Empties the store first, so the three appointments are the only ones: they share 9:00 to 10:00
  // and so have to stand side by side. Afternoon cells have no appointment, which the clicks and
  // the typed letter below count on.
  void Lay() {
    ShowView(500, 300, 14);
    // Delete leaves the cursor on the record that follows, so the loop needs no Next and must
    // begin at the first record.
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    Appt("a", 9, 0, 10, 0);
    Appt("b", 9, 0, 10, 0);
    Appt("c", 9, 0, 10, 0);
    Column();
    Column("Room", DayA + 1);
    Column("Room", DayA + 2);
    V->TimeToTop(Hm(8));
    // Keys go to the focused control. Taking the focus here, before a test sets its handlers, also
    // keeps the entry itself from firing them.
    V->SetFocus();
    Application->ProcessMessages();
  }
};

enum TReviewFreeBy {
  rfGranChanging, rfGranChanged, rfKeyUp, rfKeyPress, rfWheelDown, rfWheelUp, rfRowByKey, rfColByKey,
  rfRowByClick, rfCreateQuickEntry
};

TEST_F(ReviewDaysFreeViewTest, AnInputHandlerFreeingTheViewEndsTheInput) {
  struct {
    const char* Name;
    TReviewFreeBy By;
    // Read by the row and column cases alone. With rfColByKey a 0 stands for a click in place of a
    // key.
    Word Key = 0;
  } Cases[] = {
      {"Ctrl+Insert, OnGranularityChanging frees the view", rfGranChanging},
      {"Ctrl+Insert, OnGranularityChanged frees the view", rfGranChanged},
      {"a key, OnKeyUp frees the view", rfKeyUp},
      {"a typed letter, OnKeyPress frees the view", rfKeyPress},
      {"the wheel down, OnMouseWheelDown frees the view", rfWheelDown},
      {"the wheel up, OnMouseWheelUp frees the view", rfWheelUp},
      {"Down, OnFocusedRowChanged frees the view", rfRowByKey, VK_DOWN},
      {"Up, OnFocusedRowChanged frees the view", rfRowByKey, VK_UP},
      {"Page Down, OnFocusedRowChanged frees the view", rfRowByKey, VK_NEXT},
      {"Page Up, OnFocusedRowChanged frees the view", rfRowByKey, VK_PRIOR},
      {"Home, OnFocusedRowChanged frees the view", rfRowByKey, VK_HOME},
      {"End, OnFocusedRowChanged frees the view", rfRowByKey, VK_END},
      {"Right, OnFocusedColChanged frees the view", rfColByKey, VK_RIGHT},
      {"Left, OnFocusedColChanged frees the view", rfColByKey, VK_LEFT},
      {"a click on another cell, OnFocusedRowChanged frees the view", rfRowByClick},
      {"a click on another column, OnFocusedColChanged frees the view", rfColByKey, 0},
      {"a letter typed in an empty cell, OnCreateQuickEntry frees the view", rfCreateQuickEntry},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The case before ended with its form freed, so each one starts from a new form and a new
    // view.
    Build();
    Lay();
    // The focus is placed before any handler is attached, so these moves cannot free the view.
    // Column 1 is the middle one of three, which leaves room for both Left and Right, and 13:00
    // lies away from both ends of the day, so Up, Down, Home and End all have a row to move to.
    V->TimeToTop(Hm(10));
    V->SetFocusedCol(1);
    V->SetFocusedRow(V->TimeToRow(Hm(13)));
    auto Free = [this] { Form.reset(); };
    const TPoint Mid = V->ClientToScreen(TPoint(200, 150));
    switch (C.By) {
      case rfGranChanging:
        V->OnGranularityChanging = [Free](TObject*, Integer&) { Free(); };
        // The second flag is Ctrl, which makes this the Ctrl+Insert of the case's name.
        SimulateKeyPress(VK_INSERT, false, true, false);
        break;
      case rfGranChanged:
        V->OnGranularityChanged = TNotifyEvent([Free](TObject*) { Free(); });
        SimulateKeyPress(VK_INSERT, false, true, false);
        break;
      case rfKeyUp:
        V->OnKeyUp = TKeyEvent([Free](TObject*, Word&, TShiftState) { Free(); });
        SimulateKeyPress(VK_DOWN);
        break;
      case rfKeyPress:
        V->OnKeyPress = TKeyPressEvent([Free](TObject*, char32_t&) { Free(); });
        SimulateText("x");
        break;
      case rfWheelDown:
        V->OnMouseWheelDown =
            TMouseWheelUpDownEvent([Free](TObject*, TShiftState, TPoint, bool&) { Free(); });
        // One notch of the wheel is 120; the negative sign turns it down.
        SimulateMouseWheel(Mid, -120);
        break;
      case rfWheelUp:
        V->OnMouseWheelUp =
            TMouseWheelUpDownEvent([Free](TObject*, TShiftState, TPoint, bool&) { Free(); });
        SimulateMouseWheel(Mid, 120);
        break;
      case rfRowByKey:
        V->OnFocusedRowChanged = TNotifyEvent([Free](TObject*) { Free(); });
        SimulateKeyPress(C.Key);
        break;
      case rfColByKey:
        V->OnFocusedColChanged = TNotifyEvent([Free](TObject*) { Free(); });
        if (C.Key) {
          SimulateKeyPress(C.Key);
        } else {
          // From column 1 at 13:00 to column 0 at 14:00 both the column and the row change, but
          // only the column event has a handler here.
          const TRect R = V->CellRect(0, V->TimeToRow(Hm(14)));
          SimulateClick(V->ClientToScreen(TPoint(R.Left + 5, R.Top + 4)));
        }
        break;
      case rfCreateQuickEntry: {
        V->OnCreateQuickEntry = [Free](TObject*, String&, TDateTime&, TDateTime&, TDateTime&,
                                       TDateTime&, bool&) { Free(); };
        const TRect R = V->CellRect(1, V->TimeToRow(Hm(15)));
        SimulateClick(V->ClientToScreen(TPoint(R.Left + 5, R.Top + 4)));
        Application->ProcessMessages();
        // The click has only moved the focus. The form must still be there, or the letter typed
        // next would prove nothing about quick entry.
        ASSERT_TRUE(Form);
        SimulateText("x");
        break;
      }
      case rfRowByClick: {
        V->OnFocusedRowChanged = TNotifyEvent([Free](TObject*) { Free(); });
        // The click stays in column 1 and goes from 13:00 to 15:00, so it is the row that changes.
        const TRect R = V->CellRect(1, V->TimeToRow(Hm(15)));
        SimulateClick(V->ClientToScreen(TPoint(R.Left + 5, R.Top + 4)));
        break;
      }
    }
    // Messages that the input left queued are handled now, when the view is already gone.
    Application->ProcessMessages();
    EXPECT_EQ(Form, nullptr);
    // The next input goes nowhere.
    SimulateKeyPress(VK_DOWN);
    Application->ProcessMessages();
  }
}

TEST_F(ReviewDaysFreeViewTest, APaintHandlerFreeingItsAppointmentLeavesTheOthersDrawn) {
  Lay();
  // Each of the three, in turn, is freed as it is drawn.
  for (const char* Victim : {"a", "b", "c"}) {
    SCOPED_TRACE(Victim);
    Build();
    Lay();
    std::set<String> Drawn;
    V->OnDrawAppt = [&](TObject*, TCanvas*, const TRect&, TKxTFAppt* A, bool) {
      // The ID is recorded before the delete, because A cannot be read afterwards.
      Drawn.insert(A->ID());
      if (A->ID() == Victim) delete A;
    };
    Shot();
    // The victim was handed over once, and drawing went on to those after it. Taking each of the
    // three in turn covers the first, a middle and the last place in the drawing order.
    EXPECT_EQ(Drawn, (std::set<String>{"a", "b", "c"}));
    EXPECT_EQ(Find(Victim), nullptr);
    // The next frame draws the two left.
    Drawn.clear();
    Shot();
    // The handler is still set, but its victim no longer exists, so nothing more is freed in this
    // frame.
    EXPECT_EQ(Drawn.size(), 2u);
  }
}

}  // namespace
