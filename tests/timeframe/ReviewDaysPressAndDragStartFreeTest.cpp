// A press on the day view, and the start and end of moving an appointment,
// with handlers that free the view (closing its form) or the appointment:
// OnMouseDown, OnStartDrag, OnEndDrag. Nothing of the freed view is touched
// afterwards, no drag is left running, and the user's next moves go
// nowhere.
#include <gtest/gtest.h>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class ReviewDaysPressFreeTest : public DaysFixture {
 protected:
  void Lay() {
    ShowView(500, 300, 14);
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    Appt("a", 9, 0, 10, 0);
    Column();
    V->TimeToTop(Hm(8));
    // Selected before any input, since all cases but the first aim at this appointment's grab
    // handle.
    V->SetSelAppt(Find("a"));
  }
  TPoint ReviewCellPoint(TDateTime Time) {
    const TRect R = V->CellRect(0, V->TimeToRow(Time));
    return V->ClientToScreen(TPoint(R.Left + RectWidth(R) / 2, R.Top + 4));
  }
  TPoint ReviewTopHandle() {
    const TRect R = V->GetTopGrabHandleRect(0, Find("a"));
    return V->ClientToScreen(TPoint(R.Left + 8, (R.Top + R.Bottom) / 2));
  }
};

enum TReviewPressFree { rpMouseDownCell, rpMouseDownHandle, rpStartDrag, rpEndDrag };

TEST_F(ReviewDaysPressFreeTest, APressOrDragStartHandlerFreeingTheViewOrAppointmentStops) {
  struct {
    const char* Name;
    TReviewPressFree By;
    // True frees the form and the view with it; false deletes only appointment "a" and leaves the
    // view in use.
    bool View;
  } Cases[] = {
      {"OnMouseDown of a press on a cell frees the view", rpMouseDownCell, true},
      {"OnMouseDown of a press on the move handle frees the view", rpMouseDownHandle, true},
      {"OnStartDrag frees the view", rpStartDrag, true},
      {"OnStartDrag frees the appointment", rpStartDrag, false},
      {"OnEndDrag frees the view", rpEndDrag, true},
      {"OnEndDrag frees the appointment", rpEndDrag, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Build();
    Lay();
    // All points are worked out in screen coordinates up front, because the view may be gone by
    // the time the later moves need them.
    const TPoint From = C.By == rpMouseDownCell ? ReviewCellPoint(Hm(14)) : ReviewTopHandle();
    const TPoint Mid = ReviewCellPoint(Hm(11)), To = ReviewCellPoint(Hm(12));
    bool Fired = false;
    auto Free = [this, &C, &Fired] {
      // Only the first call frees anything; a handler that is called again returns at once.
      if (Fired) return;
      Fired = true;
      if (C.View)
        Form.reset();
      else
        delete Find("a");
    };
    switch (C.By) {
      case rpMouseDownCell:
      case rpMouseDownHandle:
        V->OnMouseDown =
            TMouseEvent([Free](TObject*, TMouseButton, TShiftState, Integer, Integer) { Free(); });
        break;
      case rpStartDrag:
        V->OnStartDrag = TStartDragEvent([Free](TObject*, TDragObject*&) { Free(); });
        break;
      case rpEndDrag:
        V->OnEndDrag = TEndDragEvent([Free](TObject*, TObject*, Integer, Integer) { Free(); });
        break;
    }
    SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);  // no double click after
    Application->ProcessMessages();
    SimulateMouseDown(From);
    Application->ProcessMessages();
    // The movement goes on in steps, 6 pixels down, then to 11:00, then to 12:00. Messages are
    // handled after each, so whatever one step has posted runs before the next.
    SimulateMouseMove(TPoint(From.X + 1, From.Y + 6));
    Application->ProcessMessages();
    SimulateMouseMove(Mid);
    Application->ProcessMessages();
    SimulateMouseMove(To);
    Application->ProcessMessages();
    SimulateMouseUp(To);
    Application->ProcessMessages();
    for (int I = 0; I < 3; ++I) Clock.Advance(60);  // a timer left running finds nothing
    // The button is up by now; a drag still running would answer this move.
    SimulateMouseMove(Mid);
    Application->ProcessMessages();
    EXPECT_TRUE(Fired);
    if (C.View) {
      EXPECT_EQ(Form, nullptr);
    } else {
      // With only the appointment gone, the view must have left its dragging state and be back to
      // normal.
      ASSERT_TRUE(Form);
      EXPECT_EQ(Find("a"), nullptr);
      EXPECT_EQ(V->State(), agsNormal);
    }
    // Ends the appointment cases, whose form is still open; where the view was freed this does
    // nothing.
    Form.reset();
  }
}

}  // namespace
