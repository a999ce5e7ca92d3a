// The day view while the user is in the middle of something and what it
// works on goes away: the appointment or the manager freed during a drag or
// an edit, the view itself freed with an edit open; and text that reaches
// the in-place editor from typing: any Unicode character, and a store that
// refuses it.
#include <gtest/gtest.h>

#include <functional>

#include "DaysTestSupport.h"

using namespace kx;
using namespace tftest;

namespace {

// Starts a drag or a quick entry and then takes away what it works on: the appointment, the
// manager or the view itself. Each test then checks that the view is back in its normal state with
// the editor closed, and that the store holds either the committed text or nothing half made. The
// store is read directly, because the objects in memory may be gone by then. Errors from the store
// are collected through the application's exception handler, which each test takes off again, as
// it writes to a local list.
class DaysFreedUnderTest : public DaysFixture {
 protected:
  void SetUp() override {
    Column();
    V->SetTopRow(V->TimeToRow(Hm(8)));
    ShowView(600, 500, 14);
  }
  static void Pump() { Application->ProcessMessages(); }
  // Already in screen coordinates, ready for the mouse simulation.
  TPoint Scr(TDateTime Time) {
    const TRect R = V->CellRect(0, V->TimeToRow(Time));
    return V->ClientToScreen(TPoint(R.Left + RectWidth(R) / 2, R.Top + 4));
  }
  // Needs appointment "a" to exist and be in view. Dragging its top handle moves it, dragging the
  // bottom one sizes it.
  TPoint HandleAt(bool Top) {
    TKxTFAppt* A = Find("a");
    const TRect R = Top ? V->GetTopGrabHandleRect(0, A) : V->GetBottomGrabHandleRect(0, A);
    return V->ClientToScreen(TPoint(R.Left + 8, (R.Top + R.Bottom) / 2));
  }
  // Types over the cell of 09:00 of a focused view.
  void StartQuickEntry(const String& Text) {
    // The view must have the focus, or the typed text would go elsewhere. The first character
    // opens the editor on the selected cell.
    V->SetFocus();
    Pump();
    V->SetSelStart(TPoint(0, V->TimeToRow(Hm(9))));
    SimulateText(Text);
    Pump();
  }
};

TEST_F(DaysFreedUnderTest, WhatIsFreedDuringADragOrAnEditIsLetGo) {
  enum TWork { Sizing, Moving, QuickEntry };
  struct {
    const char* Name;
    TWork Work;
    bool FreeManager;
  } Cases[] = {
      {"appointment freed while sizing", Sizing, false},
      {"manager freed while sizing", Sizing, true},
      {"appointment freed while moving", Moving, false},
      {"manager freed while moving", Moving, true},
      {"manager freed during quick entry", QuickEntry, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    // An earlier case may have freed the manager. The new one has to be bound to the store and
    // given to the view again.
    if (!M) {
      M = std::make_unique<TKxTFScheduleManager>(nullptr);
      Store.Bind(*M);
      V->SetScheduleManager(M.get());
    }
    // Each deletion brings the next record up, so the loop ends with an empty table and the record
    // counts below start from zero.
    Store.Table->First();
    while (!Store.Table->Eof()) Store.Table->Delete();
    // Appointment and column both bear the case's name, so no case sees a schedule of another.
    // Quick entry makes its own appointment.
    if (C.Work != QuickEntry) Appt("a", 9, 0, 10, 0, C.Name);
    V->GetCols()->Clear();
    Column(C.Name);
    V->SetTopRow(V->TimeToRow(Hm(8)));
    if (C.Work == QuickEntry) {
      StartQuickEntry("x");
      ASSERT_TRUE(V->Editor()->GetVisible());
    } else {
      ASSERT_NE(Find("a"), nullptr);
      V->SetSelAppt(Find("a"));
      SimulateClick(V->ClientToScreen(TPoint(2, 2)), TSimButton::Right);  // no double click
      Pump();
      const TPoint From = HandleAt(C.Work == Moving);
      SimulateMouseDown(From);
      Pump();
      SimulateMouseMove(TPoint(From.X, From.Y + 10));
      Pump();
      SimulateMouseMove(Scr(Hm(11)));
      Pump();
      // Without a drag under way the case would prove nothing.
      ASSERT_NE(V->State(), agsNormal);
    }
    if (C.FreeManager)
      M.reset();
    else
      delete Find("a");
    Pump();
    EXPECT_EQ(V->GetSelAppt(), nullptr);
    // The user carries on as if nothing happened.
    if (C.Work == QuickEntry) {
      SimulateText("y");
      SimulateKeyPress(VK_RETURN);
    } else {
      SimulateMouseMove(Scr(Hm(12)));
      Pump();
      SimulateMouseUp(Scr(Hm(12)));
    }
    Pump();
    EXPECT_EQ(V->State(), agsNormal);
    EXPECT_FALSE(V->Editor()->GetVisible());
    // Nothing half made reaches the store; a stored appointment stays as it was.
    EXPECT_EQ(Store.Table->RecordCount(), C.Work == QuickEntry ? 0 : 1);
    if (C.Work != QuickEntry) {
      EXPECT_NEAR(StrToFloat(Store.Field("a", "EndAt")), DayA + Hm(10), 1e-6);
    }
  }
}

TEST_F(DaysFreedUnderTest, AViewFreedWithAQuickEntryOpenKeepsWhatWasTyped) {
  StartQuickEntry("Call");
  ASSERT_TRUE(V->Editor()->GetVisible());
  TKxTFAppt* A = V->GetSelAppt();
  ASSERT_NE(A, nullptr);
  // Copied, because the appointment may not outlive the view while the store is still asked for
  // it.
  const String ID = A->ID();
  // The appointment exists in memory as soon as typing starts, but is not stored before the edit
  // ends.
  EXPECT_EQ(Store.Table->RecordCount(), 0);
  delete V;
  Pump();
  // Stored once, as when the editor loses the focus; nothing left half made
  // in the manager.
  EXPECT_EQ(Store.Table->RecordCount(), 1);
  EXPECT_TRUE(AnsiSameText(Store.Field(ID, "Descr"), "Call")) << Store.Field(ID, "Descr");
  EXPECT_EQ(Store.Field(ID, "Names"), "Room");
}

TEST_F(DaysFreedUnderTest, AViewLeavingItsManagerCommitsTheOpenEditOrReportsTheStoresRefusal) {
  struct {
    const char* Name;
    bool Refuse, FreeView;
  } Cases[] = {
      {"leaves through the framework's view base", false, false},
      {"leaves, the store refuses", true, false},
      {"freed, the store refuses", true, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (!V) {
      V = new TKxTFDays(Form.get());
      V->SetParent(Form.get());
      Column();
      ShowView(600, 500, 14);
    }
    V->SetScheduleManager(M.get());
    V->SetTopRow(V->TimeToRow(Hm(8)));
    std::vector<String> Raised;
    Application->OnException = [&](TObject*, Exception* E) { Raised.push_back(E->Message()); };
    // Takes the place of the usual posting: it either refuses by throwing or writes the two fields
    // the test looks at.
    M->OnPostAppt = TKxTFApptEvent([&](TObject*, TKxTFAppt* A) {
      if (C.Refuse) throw Exception("read only");
      Store.Table->Append();
      Store.Table->FieldByName("ID")->SetAsString(A->ID());
      Store.Table->FieldByName("Descr")->SetAsString(A->GetDescription());
      Store.Table->Post();
    });
    StartQuickEntry("Call");
    ASSERT_TRUE(V->Editor()->GetVisible());
    const String ID = V->GetSelAppt()->ID();
    if (C.FreeView) {
      delete V;
      V = nullptr;
    } else {
      // Called through the base class, so the open edit must be committed on this way out as well.
      static_cast<TKxTFControl*>(V)->SetScheduleManager(nullptr);
      EXPECT_FALSE(V->Editor()->GetVisible());
      EXPECT_EQ(V->GetSelAppt(), nullptr);
    }
    Pump();
    Application->OnException = nullptr;
    if (C.Refuse) {
      // The refusal is reported once through the application and does not escape from the call or
      // the delete.
      EXPECT_EQ(Raised, std::vector<String>{"read only"});
    } else {
      EXPECT_TRUE(Raised.empty());
      EXPECT_TRUE(AnsiSameText(Store.Field(ID, "Descr"), "Call")) << Store.Field(ID, "Descr");
    }
  }
}

TEST_F(DaysFreedUnderTest, QuickEntryTakesAnyUnicodeCharacter) {
  // The characters take two, three and four bytes in UTF-8. The last lies beyond the 16-bit range
  // and reaches a Windows edit as two units, which must not be split.
  const String Text = "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE6\x97\xA5 \xF0\x9F\x8E\x89";  // "été € 日 🎉"
  StartQuickEntry(Text);
  ASSERT_TRUE(V->Editor()->GetVisible());
  EXPECT_EQ(V->Editor()->GetText(), Text);
  TKxTFAppt* A = V->GetSelAppt();
  ASSERT_NE(A, nullptr);
  const String ID = A->ID();
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(Store.Field(ID, "Descr"), Text);
}

TEST_F(DaysFreedUnderTest, AStoreThatRefusesTheTextRaisesAndTheEditorCloses) {
  // Every attempt to post fails, as with a read-only store.
  M->OnPostAppt = TKxTFApptEvent([](TObject*, TKxTFAppt*) { throw Exception("read only"); });
  std::vector<String> Raised;
  Application->OnException = [&](TObject*, Exception* E) { Raised.push_back(E->Message()); };
  StartQuickEntry("x");
  ASSERT_TRUE(V->Editor()->GetVisible());
  // Return commits the edit. The store's refusal goes to the application's handler, and the editor
  // closes all the same.
  SimulateKeyPress(VK_RETURN);
  Pump();
  Application->OnException = nullptr;
  EXPECT_EQ(Raised, std::vector<String>{"read only"});
  EXPECT_FALSE(V->Editor()->GetVisible());
  EXPECT_EQ(Store.Table->RecordCount(), 0);
  // The next character starts no second appointment over the first.
  SimulateText("y");
  Pump();
  EXPECT_FALSE(V->Editor()->GetVisible());
}

}  // namespace
