// The day view's events that hand out an appointment, with handlers that
// free it (or the view) when a click selects it and opens its text, or a
// paint draws it: the view lets it go and carries on.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

class DaysApptEventsFreeTest : public DaysFixture {
 protected:
  void SetUp() override { Lay(); }
  void Lay() {
    V->SetBounds(0, 0, 500, 300);
    V->SetBorderStyle(bsNone);
    V->SetRowHeight(14);
    Form->Show();
    Pump();
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    Appt("a", 9, 0, 10, 0);
    Appt("b", 11, 0, 12, 0);
    Column();
    V->TimeToTop(Hm(8));
  }
  static void Pump() { Application->ProcessMessages(); }
  TPoint On(const String& ID) {
    const TRect R = V->GetApptRect(0, Find(ID));
    return V->ClientToScreen(TPoint(R.Left + RectWidth(R) / 2, R.Top + 6));
  }
};

enum TApptEventFree {
  aefSelecting, aefSelect, aefSelected, aefBeginEdit, aefEditDrawInfo, aefFailEditor,
  aefPaintDrawInfo, aefGrabHandle
};

TEST_F(DaysApptEventsFreeTest, AHandlerFreeingTheAppointmentItIsHandedLeavesNothingBehind) {
  struct {
    const char* Name;
    TApptEventFree Event;
    bool View;  // frees the view (its form) instead
  } Cases[] = {
      {"OnSelectingAppt frees the appointment", aefSelecting, false},
      {"OnSelectingAppt frees the view", aefSelecting, true},
      {"OnSelectAppt frees the appointment", aefSelect, false},
      {"OnSelectAppt frees the view", aefSelect, true},
      {"OnSelectedAppt frees the appointment", aefSelected, false},
      {"OnBeginEdit frees the appointment", aefBeginEdit, false},
      {"OnBeginEdit frees the view", aefBeginEdit, true},
      {"OnGetApptDrawInfo of the editor frees the appointment", aefEditDrawInfo, false},
      {"OnFailEditor frees the appointment", aefFailEditor, false},
      {"OnFailEditor frees the view", aefFailEditor, true},
      {"OnGetApptDrawInfo of a paint frees the appointment", aefPaintDrawInfo, false},
      {"OnDrawGrabHandle frees the appointment", aefGrabHandle, false},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!Form) {
      Build();
      Lay();
    }
    bool Armed = false, Fired = false;
    auto Free = [this, &C, &Armed, &Fired] {
      if (!Armed || Fired) return;
      Fired = true;
      if (C.View)
        Form.reset();
      else
        delete Find("a");
    };
    const bool Paints = C.Event == aefPaintDrawInfo || C.Event == aefGrabHandle;
    switch (C.Event) {
      case aefSelecting: V->OnSelectingAppt = [Free](TObject*, TKxTFAppt*&) { Free(); }; break;
      case aefSelect: V->OnSelectAppt = [Free](TObject*, TKxTFAppt*, TKxTFAppt*) { Free(); }; break;
      case aefSelected: V->OnSelectedAppt = TNotifyEvent([Free](TObject*) { Free(); }); break;
      case aefBeginEdit: V->OnBeginEdit = [Free](TObject*, TKxTFAppt*, bool&) { Free(); }; break;
      case aefEditDrawInfo:
      case aefPaintDrawInfo:
        V->OnGetApptDrawInfo = [Free](TObject*, TKxTFAppt*, TKxTFDaysApptDrawInfo*) { Free(); };
        break;
      case aefFailEditor:
        V->GetThresholds()->SetEditWidth(10000);  // every text area is too small
        V->OnFailEditor = [Free](TObject*, Integer, TKxTFAppt*, TRect&, bool&) { Free(); };
        break;
      case aefGrabHandle:
        V->OnDrawGrabHandle = [Free](TObject*, TCanvas*, const TRect&, TKxTFAppt*, bool) { Free(); };
        break;
    }
    const TPoint At = On("a");
    if (Paints) {
      V->SetSelAppt(Find("a"));
      Armed = true;
      Shot();
    } else {
      SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);  // no double click
      Pump();
      // Armed for the click's own events: the paint before it raises none of them.
      Armed = C.Event != aefEditDrawInfo;
      if (C.Event == aefEditDrawInfo)
        V->OnMouseDown = TMouseEvent(
            [&Armed](TObject*, TMouseButton, TShiftState, Integer, Integer) { Armed = true; });
      SimulateClick(At);
      Pump();
    }
    EXPECT_TRUE(Fired);
    if (C.View) {
      EXPECT_EQ(Form, nullptr);
    } else {
      ASSERT_TRUE(Form);
      EXPECT_EQ(Find("a"), nullptr);
      EXPECT_EQ(V->GetSelAppt(), nullptr);
      EXPECT_FALSE(V->Editor()->GetVisible());
      // The user goes on: a paint, a click on the other appointment, a key.
      Shot();
      SimulateClick(On("b"));
      Pump();
      EXPECT_EQ(V->GetSelAppt(), Find("b"));
      SimulateKeyPress(VK_ESCAPE);
      Pump();
      Shot();
    }
    Form.reset();
  }
}

}  // namespace
