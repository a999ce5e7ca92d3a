// The text viewer on a glance laid out as a month: lines painted into the
// cells, the control placed by a click, scrolling with its buttons and keys,
// selection, in-place editing, and objects freed under one another.
#include "KxTFGlanceTextViewer.h"
#include "TimeframeTestSupport.h"

#include <functional>

#include "TypInfo.h"
#include "../formfiles/FormStreamSupport.h"

using namespace tftest;

namespace {

constexpr TDateTime Mar1 = 44986;     // 2023-03-01, a Wednesday
constexpr TDateTime GridStart = 44983;  // the Sunday before it

class TextViewerTest : public ::testing::Test {
 protected:
  TextViewerTest() : Clock(At(2023, 3, 1, 9)) {
    M = std::make_unique<TKxTFScheduleManager>(nullptr);
    Store.Bind(*M);
    Form.reset(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(0, 0, 800, 640);
    G = new TKxTFGlance(Form.get());
    G->SetParent(Form.get());
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 707, 580);
    // Six weeks of March 2023 from the Sunday before the first.
    // The last cell shows two days, split in halves.
    G->OnConfigCells = TNotifyEvent([this](TObject*) {
      for (Integer I = 0; I < G->GetCells()->Count(); ++I) {
        TKxTFGlanceCell* C = G->GetCells()->Items(I);
        G->SetCellDate(C, GridStart + C->GetRowIndex() * 7 + C->GetColIndex());
        if (I + 1 == G->GetCells()->Count()) {
          C->Split();
          G->SetCellDate(C->GetSubCell(), GridStart + 42);
        }
      }
    });
    G->GetSchedNames()->Add("Room");
    G->SetScheduleManager(M.get());
    G->ReconfigCells();
    V = new TKxTFGlanceTextViewer(Form.get());
    G->SetViewer(V);
    Form->Show();
    Application->ProcessMessages();
  }
  ~TextViewerTest() override {
    Form.reset();
    M.reset();
  }

  // An appointment of schedule Room on Day from H1 to H2 o'clock.
  TKxTFAppt* Appt(const String& ID, TDateTime Day, Word H1, Word H2, const String& Descr,
                  TDateTime EndDay = 0) {
    Store.Add(ID, "Room", Day + EncodeTime(H1, 0, 0, 0),
              (EndDay ? EndDay : Day) + EncodeTime(H2, 0, 0, 0), Descr);
    return Load(ID, Day, EncodeTime(H1, 0, 0, 0), EndDay ? EndDay : Day, EncodeTime(H2, 0, 0, 0),
                Descr);
  }
  // The manager loads a stored appointment into the schedules it has.
  TKxTFAppt* Load(const String& ID, TDateTime D1, TDateTime T1, TDateTime D2, TDateTime T2,
                  const String& Descr) {
    bool New;
    TKxTFAppt* A = M->RequestAppt(ID, New);
    A->SetStartEnd(D1, T1, D2, T2);
    A->AssignSchedules(std::vector<String>{"Room"});
    A->SetDescription(Descr);
    Application->ProcessMessages();
    return A;
  }
  // N appointments on Day; ten are more than a cell body shows.
  void Many(TDateTime Day, Integer N = 10) {
    for (Integer I = 0; I < N; ++I)
      Appt("m" + IntToStr(Integer(Day) % 100) + "_" + IntToStr(I), Day, Word(8 + I), Word(9 + I),
           "Item " + IntToStr(I));
  }

  TKxTFGlanceCell* Cell(TDateTime Day) { return G->CellOfDate(Day); }
  TRect Body(TDateTime Day) {
    TKxTFGlanceCell* C = Cell(Day);
    return G->CalcCellBodyRect(C, G->CellIsSelected(C), false);
  }
  TKxTFGVTextControl* Ctl() { return V->TextControl(); }
  Integer LineH() { return Ctl()->CalcLineHeight(); }

  void Pump() { Application->ProcessMessages(); }
  // Clicks, after the double-click time since the last one.
  void ClickAt(TControl* C, Integer X, Integer Y) {
    Clock.Advance(1000);
    SimulateMouseMove(C->ClientToScreen(TPoint(X, Y)));
    SimulateClick(C->ClientToScreen(TPoint(X, Y)));
    Pump();
  }
  // Places the control on Day's cell with a click on the cell's title (a
  // press on an appointment line of the glance starts a drag instead).
  void Open(TDateTime Day) {
    TRect T = G->CellTitleRect(Cell(Day));
    ClickAt(G, T.Left + 5, T.Top + 3);
  }
  // Points at visible line Line of the control, then clicks where that
  // line's drop-down button sits.
  void ClickDDButton(Integer Line) {
    SimulateMouseMove(Ctl()->ClientToScreen(TPoint(20, Line * LineH() + 3)));
    Pump();
    ASSERT_EQ(Ctl()->MouseLine(), Line);
    ClickAt(Ctl(), Ctl()->DDBtnRect().Left + 4, Ctl()->DDBtnRect().Top + 3);
  }
  void Press(Integer Key, bool Ctrl = false) {
    SimulateKeyPress(Key, false, Ctrl);
    Pump();
  }

  void Shot() {
    Painted = std::make_unique<TBitmap>(G->ClientWidth(), G->ClientHeight());
    G->PaintTo(Painted->Canvas(), 0, 0);
  }
  TColor Px(Integer X, Integer Y) { return ColorToRGB(Painted->Canvas()->GetPixel(X, Y)); }
  bool InkIn(const TRect& R, TColor Back) {
    for (Integer Y = R.Top; Y < R.Bottom; ++Y)
      for (Integer X = R.Left; X < R.Right; ++X)
        if (Px(X, Y) != ColorToRGB(Back)) return true;
    return false;
  }

  ManualClock Clock;
  ApptStore Store;
  std::unique_ptr<TKxTFScheduleManager> M;
  std::unique_ptr<TForm> Form;
  TKxTFGlance* G;
  TKxTFGlanceTextViewer* V;
  std::unique_ptr<TBitmap> Painted;
};

TEST_F(TextViewerTest, PublishesItsSettingsWithTheirDefaults) {
  struct Case {
    TObject* O;
    const char* Name;
    Int64 Default;
  };
  for (const Case& C : {Case{V, "LineSpacing", 0}, Case{V, "EditorAlign", eaLine},
                        Case{V, "ShowStartEnd", 1}, Case{V, "ShowLineDDButton", 1},
                        Case{V, "InPlaceEdit", 1}, Case{V, "RepeatGrouped", 1},
                        Case{V->GetSelApptAttr(), "Color", clBlue},
                        Case{V->GetSelApptAttr(), "FontColor", clWhite}}) {
    SCOPED_TRACE(C.Name);
    PPropInfo P = GetPropInfo(C.O, C.Name);
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->Default, C.Default);
    EXPECT_EQ(GetOrdProp(C.O, P), C.Default);
  }
  for (const char* Name : {"SelApptAttr", "OnLineDDClick", "OnDblClick", "OnClick", "OnEnter",
                           "OnDrawAppt", "OnApptHint"})
    EXPECT_NE(GetPropInfo(V, Name), nullptr) << Name;
  // Attached: the control is a hidden child of the glance, able to edit.
  EXPECT_EQ(Ctl()->GetParent(), G);
  EXPECT_FALSE(Ctl()->GetVisible());
  EXPECT_TRUE(V->CanEdit());
  V->SetInPlaceEditValue(false);
  EXPECT_FALSE(Ctl()->GetCanEdit());
  EXPECT_FALSE(V->CanEdit());

  TKxTFGlanceTextViewer Loose(nullptr);
  EXPECT_THROW(Loose.GetDrawInfo(nullptr), EGlanceViewerError);
  EXPECT_EQ(TKxTFGlanceTextViewer::GetCellString(nullptr), "");
  EXPECT_EQ(TKxTFGlanceTextViewer::GetCellString(G->GetCells()->GetCell(3, 2)), "3,2");
  TKxTFGlanceCell* C = G->GetCells()->GetCell(6, 5);
  ASSERT_TRUE(C->IsSplit());
  EXPECT_EQ(TKxTFGlanceTextViewer::GetCellString(C), "6,5");
  EXPECT_EQ(TKxTFGlanceTextViewer::GetCellString(C->GetSubCell()), "6,5S");
}

TEST_F(TextViewerTest, CellsShowTheirLinesInTheirColours) {
  G->GetCellAttr()->SetColor(clWhite);
  TKxTFAppt* Red = Appt("red", Mar1, 9, 10, "Budget\r\nreview");
  Red->SetColor(clRed);
  Appt("plain", Mar1, 11, 12, "Lunch");
  Appt("other", Mar1 + 1, 9, 10, "Elsewhere");
  Shot();
  const TRect B = Body(Mar1);
  const Integer LH = LineH();
  // The first line filled with the appointment's colour; the second in the
  // cell's; nothing below the last line.
  EXPECT_EQ(Px(B.Right - 3, B.Top + 1), ColorToRGB(clRed));
  EXPECT_EQ(Px(B.Right - 3, B.Top + LH - 1), ColorToRGB(clRed));
  EXPECT_EQ(Px(B.Right - 3, B.Top + LH + 1), ColorToRGB(clWhite));
  EXPECT_TRUE(InkIn(TRect(B.Left, B.Top + LH, B.Right, B.Top + 2 * LH), clWhite));
  // The line break became a blank: the text stays on its line.
  EXPECT_FALSE(InkIn(TRect(B.Left, B.Top + 2 * LH, B.Right, B.Bottom), clWhite));
  // Every cell paints its own lines, and the empty ones none.
  const TRect B2 = Body(Mar1 + 1);
  EXPECT_TRUE(InkIn(TRect(B2.Left, B2.Top, B2.Right, B2.Top + LH), clWhite));
  const TRect B3 = Body(Mar1 + 2);
  EXPECT_FALSE(InkIn(B3, clWhite));

  // A handler may draw a line itself.
  std::vector<TKxTFAppt*> Drawn;
  V->OnDrawAppt = TKxDrawApptEvent([&](TObject*, TCanvas* C, const TKxTFGlTxtVwDrawInfo& DI,
                                      TKxTFAppt* A, const TRect& R, bool& Handled) {
    if (DI.Cell != Cell(Mar1)) return;
    Drawn.push_back(A);
    C->Brush()->SetColor(clLime);
    C->FillRect(R);
    Handled = true;
  });
  Shot();
  EXPECT_EQ(Drawn, (std::vector<TKxTFAppt*>{Red, M->FindAppt("plain")}));
  EXPECT_EQ(Px(B.Left + 3, B.Top + LH + 3), ColorToRGB(clLime));
}

TEST_F(TextViewerTest, StartAndEndShowDatesOnlyForOtherDays) {
  TKxTFAppt* Same = Appt("same", Mar1, 9, 10, "x");
  TKxTFAppt* Two = Appt("two", Mar1, 22, 1, "y", Mar1 + 1);
  Open(Mar1);
  const String T9 = FormatDateTime(G->GetTimeFormat(), EncodeTime(9, 0, 0, 0));
  const String T10 = FormatDateTime(G->GetTimeFormat(), EncodeTime(10, 0, 0, 0));
  EXPECT_EQ(Ctl()->GetStartEndString(Same), T9 + " - " + T10);
  const String D1 = FormatDateTime(G->GetDateFormat(), Mar1);
  const String D2 = FormatDateTime(G->GetDateFormat(), Mar1 + 1);
  EXPECT_EQ(Ctl()->GetStartEndString(Two),
            D1 + " " + FormatDateTime(G->GetTimeFormat(), EncodeTime(22, 0, 0, 0)) + " - " + D2 +
                " " + FormatDateTime(G->GetTimeFormat(), EncodeTime(1, 0, 0, 0)));
}

TEST_F(TextViewerTest, AClickPlacesTheControlAndSelectsTheLineUnderIt) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "First");
  TKxTFAppt* B = Appt("b", Mar1, 11, 12, "Second");
  Integer Clicks = 0, Enters = 0;
  V->OnClick = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, V);
    ++Clicks;
  });
  V->OnEnter = TNotifyEvent([&](TObject*) { ++Enters; });
  Open(Mar1);
  ASSERT_TRUE(Ctl()->GetVisible());
  EXPECT_EQ(V->PhysicalCell(), Cell(Mar1));
  const TRect Bd = Body(Mar1);
  EXPECT_EQ(Ctl()->BoundsRect(), Bd);
  // What the glance passes on from a click in the cell's body selects the
  // line under the pointer.
  V->MouseAccel(Bd.Left + 20, Bd.Top + LineH() + 2);
  EXPECT_EQ(V->GetSelAppt(), B);
  EXPECT_EQ(Clicks, 1);

  // Entering the control takes the line under the pointer; a click inside
  // picks another line.
  Clicks = 0;
  ClickAt(Ctl(), 20, 2);
  EXPECT_EQ(Enters, 1);
  EXPECT_EQ(V->GetSelAppt(), A);
  EXPECT_EQ(G->SelAppt(), A);  // what a drag from here carries
  ClickAt(Ctl(), 20, LineH() + 2);
  EXPECT_EQ(V->GetSelAppt(), B);
  EXPECT_EQ(G->SelAppt(), B);
  EXPECT_EQ(Clicks, 1);
  // The control paints the selected line in the selection colours.
  G->GetCellAttr()->SetColor(clWhite);
  V->SetShowStartEnd(false);
  Shot();
  EXPECT_EQ(Px(Bd.Left + 70, Bd.Top + LineH() + 3), ColorToRGB(clBlue));
  EXPECT_EQ(Px(Bd.Left + 70, Bd.Top + 3), ColorToRGB(clWhite));
  // Painting every cell leaves the viewer answering about its own.
  EXPECT_EQ(V->Cell(), Cell(Mar1));
  EXPECT_EQ(V->ApptCount(), 2);

  // A click on another cell moves it there.
  Open(Mar1 + 7);
  EXPECT_EQ(Ctl()->BoundsRect(), Body(Mar1 + 7));
  EXPECT_EQ(V->PhysicalCell(), Cell(Mar1 + 7));
}

// The second click of a double click on a cell lands on the control that
// the first one placed there.
TEST_F(TextViewerTest, DoubleClicksReachTheViewer) {
  Appt("a", Mar1, 9, 10, "First");
  Integer Dbl = 0;
  V->OnDblClick = TNotifyEvent([&](TObject* S) {
    EXPECT_EQ(S, V);
    ++Dbl;
  });
  Open(Mar1);
  const TPoint P = Ctl()->ClientToScreen(TPoint(20, 2));
  SimulateClick(P);  // no time passed since the control moved here
  Pump();
  EXPECT_EQ(Dbl, 1);
  ClickAt(Ctl(), 20, 2);  // a while later: a plain click
  EXPECT_EQ(Dbl, 1);
  Open(Mar1 + 1);
  Clock.Advance(1000);
  SimulateClick(Ctl()->ClientToScreen(TPoint(20, 2)));
  Pump();
  EXPECT_EQ(Dbl, 1);
}

// A line dragged from the control to another cell moves that appointment.
TEST_F(TextViewerTest, ALineDraggedToAnotherCellMovesItsAppointment) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "First");
  TKxTFAppt* B = Appt("b", Mar1, 11, 12, "Second");
  Open(Mar1);
  ClickAt(Ctl(), 20, 2);  // A selected first
  ASSERT_EQ(V->GetSelAppt(), A);
  Clock.Advance(1000);
  const TRect To = Body(Mar1 + 2);
  SimulateMouseDown(Ctl()->ClientToScreen(TPoint(20, LineH() + 2)));
  Pump();
  for (Integer Step = 1; Step <= 4; ++Step) {
    SimulateMouseMove(G->ClientToScreen(TPoint(To.Left + 10 * Step, To.Top + 30)));
    Pump();
  }
  SimulateMouseUp(G->ClientToScreen(TPoint(To.Left + 40, To.Top + 30)));
  Pump();
  EXPECT_DOUBLE_EQ(B->StartDate(), Mar1 + 2);
  EXPECT_DOUBLE_EQ(A->StartDate(), Mar1);
  EXPECT_NEAR(B->StartTime(), EncodeTime(11, 0, 0, 0), 1e-9);
}

TEST_F(TextViewerTest, ArrowButtonsAndKeysScrollTheLinesOfEachCell) {
  Many(Mar1);
  Many(Mar1 + 1, 4);
  G->GetCellAttr()->SetColor(clWhite);
  Open(Mar1);
  const TRect C = Ctl()->GetClientRect();
  const Integer Full = Ctl()->FullViewableLines();
  ASSERT_GT(Full, 1);
  ASSERT_LT(Full, 10);
  EXPECT_EQ(Ctl()->GetTopLine(), 0);
  // The down button at the body's bottom right, 10 pixels in; no up button.
  const TRect Dn = Ctl()->ScrollDnBtnRect(C);
  EXPECT_EQ(Dn, TRect(C.Right - 26, C.Bottom - 9, C.Right - 10, C.Bottom));
  EXPECT_TRUE(IsRectEmpty(Ctl()->ScrollUpBtnRect(C)));
  Shot();
  const TRect B = Body(Mar1);
  EXPECT_EQ(Px(B.Right - 26, B.Bottom - 9), ColorToRGB(clBlack));  // frame corner
  EXPECT_EQ(Px(B.Right - 25, B.Bottom - 8), ColorToRGB(clBtnFace));
  EXPECT_EQ(Px(B.Right - 15, B.Bottom - 5), ColorToRGB(clBlack));  // arrow tip row

  ClickAt(Ctl(), Dn.Left + 8, Dn.Top + 4);
  EXPECT_EQ(Ctl()->GetTopLine(), 1);
  const TRect Up = Ctl()->ScrollUpBtnRect(C);
  EXPECT_EQ(Up, TRect(C.Right - 26, 0, C.Right - 10, 9));
  ClickAt(Ctl(), Up.Left + 8, Up.Top + 4);
  EXPECT_EQ(Ctl()->GetTopLine(), 0);

  // Keys, with the control focused.
  ASSERT_TRUE(Ctl()->Focused());
  Press(VK_DOWN);
  Press(VK_DOWN);
  EXPECT_EQ(Ctl()->GetTopLine(), 2);
  Press(VK_UP);
  EXPECT_EQ(Ctl()->GetTopLine(), 1);
  Press(VK_END);  // no further than the last appointment
  EXPECT_EQ(Ctl()->GetTopLine(), 9);
  Press(VK_DOWN);
  EXPECT_EQ(Ctl()->GetTopLine(), 9);
  Press(VK_HOME);
  EXPECT_EQ(Ctl()->GetTopLine(), 0);
  Press(VK_NEXT);
  EXPECT_EQ(Ctl()->GetTopLine(), Full);

  // Each cell keeps its own top line, the halves of a split cell too, and
  // a reconfiguration forgets them.
  V->SetTopLine(Cell(Mar1 + 1), 3);
  EXPECT_EQ(V->GetTopLine(Cell(Mar1)), Full);
  EXPECT_EQ(V->GetTopLine(Cell(Mar1 + 1)), 3);
  V->SetTopLine(Cell(Mar1 + 1), -4);
  EXPECT_EQ(V->GetTopLine(Cell(Mar1 + 1)), 0);
  TKxTFGlanceCell* Last = G->GetCells()->GetCell(6, 5);
  Many(GridStart + 41, 5);
  Many(GridStart + 42, 5);
  V->SetTopLine(Last, 2);
  V->SetTopLine(Last->GetSubCell(), 4);
  EXPECT_EQ(V->GetTopLine(Last), 2);
  EXPECT_EQ(V->GetTopLine(Last->GetSubCell()), 4);
  V->SetTopLine(Cell(Mar1 + 2), 5);  // a cell without appointments
  EXPECT_EQ(V->GetTopLine(Cell(Mar1 + 2)), 0);
  G->ReconfigCells();
  EXPECT_EQ(V->GetTopLine(Cell(Mar1)), 0);
}

TEST_F(TextViewerTest, DescriptionsAreEditedInPlaceWithTypedText) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "Budget");
  Appt("b", Mar1, 11, 12, "Lunch");
  std::vector<Integer> DDLines;
  V->OnLineDDClick = TKxTFLineDDClickEvent([&](TObject*, Integer L) { DDLines.push_back(L); });
  Open(Mar1);
  // The drop-down button of the line under the pointer opens the editor.
  SimulateMouseMove(Ctl()->ClientToScreen(TPoint(20, 3)));
  Pump();
  EXPECT_EQ(Ctl()->MouseLine(), 0);
  const TRect DD = Ctl()->DDBtnRect();
  EXPECT_EQ(DD.Right, Ctl()->ClientWidth() - 1);
  ClickAt(Ctl(), DD.Left + 4, DD.Top + 3);
  EXPECT_EQ(DDLines, std::vector<Integer>{0});
  ASSERT_TRUE(V->Editing());
  TKxTFGVTxtEditor* E = Ctl()->Editor();
  EXPECT_EQ(E->GetText(), "Budget");
  EXPECT_EQ(E->BoundsRect(), Ctl()->LineRect(0));
  EXPECT_EQ(E->GetColor(), clBlue);
  EXPECT_TRUE(E->Focused());

  // Typed text lands at the caret (the start); Ctrl+Enter stores it.
  SimulateText("Ünïcødé ✓ 日本 ");
  Pump();
  Press(VK_RETURN, true);
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(A->GetDescription(), "Ünïcødé ✓ 日本 Budget");
  EXPECT_EQ(Store.Field("a", "Descr"), "Ünïcødé ✓ 日本 Budget");

  // Escape leaves the description as it was.
  V->EditAppt(Cell(Mar1), 0, A);
  ASSERT_TRUE(V->Editing());
  SimulateText("zzz");
  Pump();
  Press(VK_ESCAPE);
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(A->GetDescription(), "Ünïcødé ✓ 日本 Budget");
  EXPECT_TRUE(Ctl()->Focused());

  // Leaving the editor stores; the whole-cell editor covers the control.
  V->SetEditorAlign(eaCell);
  V->EditAppt(Cell(Mar1), 0, A);
  EXPECT_EQ(E->BoundsRect(), Ctl()->GetClientRect());
  E->SetText("Plan");
  G->SetFocus();
  Pump();
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(A->GetDescription(), "Plan");

  // Without in-place editing the button still reports, but opens nothing.
  V->SetInPlaceEditValue(false);
  ClickDDButton(0);
  EXPECT_EQ(DDLines.size(), 2u);
  EXPECT_FALSE(V->Editing());
  // Where no button shows (a line without appointment, or buttons off), a
  // click there reports nothing.
  V->SetInPlaceEditValue(true);
  ClickDDButton(3);
  V->SetShowLineDDButton(false);
  ClickDDButton(0);
  EXPECT_EQ(DDLines.size(), 2u);
  EXPECT_FALSE(V->Editing());
  V->SetShowLineDDButton(true);
  // Requests for nothing, or a line outside the control, are ignored.
  V->SetInPlaceEditValue(true);
  V->EditAppt(Cell(Mar1), 0, nullptr);
  V->EditAppt(Cell(Mar1), 99, A);
  EXPECT_FALSE(V->Editing());
  V->EditAppt(Cell(Mar1), Ctl()->AbsLineCount(), A);  // the line just below the control
  EXPECT_FALSE(V->Editing());
}

// In-place editing switched off while the editor is open stops the edit:
// what was typed, before or after, reaches no appointment.
TEST_F(TextViewerTest, SwitchingInPlaceEditOffStopsAnOpenEdit) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "Budget");
  Open(Mar1);
  V->EditAppt(Cell(Mar1), 0, A);
  ASSERT_TRUE(V->Editing());
  SimulateText("early ");
  Pump();
  V->SetInPlaceEditValue(false);
  Pump();
  EXPECT_FALSE(V->Editing());
  SimulateText("late");
  Pump();
  Press(VK_RETURN, true);
  V->FinishEditAppt();
  EXPECT_EQ(A->GetDescription(), "Budget");
  EXPECT_EQ(Store.Field("a", "Descr"), "Budget");
}

TEST_F(TextViewerTest, ADeletedOrFreedAppointmentIsNotWritten) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "Budget");
  Open(Mar1);
  V->SetSelAppt(A);
  // Deleted while edited: finishing the edit does not bring it back.
  V->EditAppt(Cell(Mar1), 0, A);
  ASSERT_TRUE(V->Editing());
  A->Delete();
  Ctl()->Editor()->SetText("late");
  V->FinishEditAppt();
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(Store.Field("a", "Descr"), "<missing>");
  EXPECT_EQ(A->GetDescription(), "Budget");
  // Freed: the viewer lets go of it, and an open edit touches nothing.
  TKxTFAppt* B = Appt("b", Mar1, 11, 12, "Lunch");
  V->SetSelAppt(B);
  V->EditAppt(Cell(Mar1), 0, B);
  ASSERT_TRUE(V->Editing());
  delete B;
  M->FlushAppts();
  ASSERT_EQ(M->FindAppt("a"), nullptr);
  EXPECT_EQ(V->GetSelAppt(), nullptr);
  Ctl()->Editor()->SetText("later");
  V->FinishEditAppt();
  EXPECT_EQ(Store.Field("b", "Descr"), "Lunch");
  Shot();  // and paints without it
}

TEST_F(TextViewerTest, TheApplicationsHintHandlerStaysWithTheViewersOwn) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "Budget");
  std::vector<String> Calls;
  G->OnApptHint = TKxApptHintEvent([&](TObject* S, TKxTFAppt* X, bool&) {
    EXPECT_EQ(S, G);
    Calls.push_back("app:" + String(X ? X->ID() : "-"));
  });
  // A viewer attached afterwards keeps the application's handler.
  G->SetViewer(nullptr);
  V->OnApptHint = TKxApptHintEvent([&](TObject* S, TKxTFAppt* X, bool&) {
    EXPECT_EQ(S, G);
    Calls.push_back("viewer:" + String(X ? X->ID() : "-"));
  });
  G->SetViewer(V);
  EXPECT_TRUE(bool(G->OnApptHint));
  Open(Mar1);
  Calls.clear();
  SimulateMouseMove(Ctl()->ClientToScreen(TPoint(20, 3)));
  Pump();
  ASSERT_GE(Calls.size(), 2u);
  EXPECT_EQ(Calls[0], "viewer:a");
  EXPECT_EQ(Calls[1], "app:a");
  (void)A;
}

TEST_F(TextViewerTest, TheGlanceOrTheViewerFreedUnderTheOther) {
  Appt("a", Mar1, 9, 10, "Budget");
  Open(Mar1);
  V->EditAppt(Cell(Mar1), 0, M->FindAppt("a"));
  ASSERT_TRUE(V->Editing());
  SimulateText("Ü ");
  Pump();
  // The glance goes first: the viewer keeps its control, unparented, and
  // the open edit is stored.
  delete G;
  G = nullptr;
  EXPECT_EQ(V->GlanceControl(), nullptr);
  ASSERT_NE(Ctl(), nullptr);
  EXPECT_EQ(Ctl()->GetParent(), nullptr);
  EXPECT_FALSE(V->Editing());
  EXPECT_EQ(M->FindAppt("a")->GetDescription(), "Ü Budget");
  EXPECT_THROW(V->GetDrawInfo(nullptr), EGlanceViewerError);
  V->Realign();
  V->Refresh();

  // The viewer goes first: the glance paints without it.
  auto* G2 = new TKxTFGlance(Form.get());
  G2->SetParent(Form.get());
  G2->SetBounds(0, 0, 400, 300);
  G2->SetViewer(V);
  EXPECT_EQ(Ctl()->GetParent(), G2);
  delete V;
  V = nullptr;
  EXPECT_EQ(G2->GetViewer(), nullptr);
  EXPECT_EQ(G2->ControlCount(), 0);
  TBitmap Pic(400, 300);
  G2->PaintTo(Pic.Canvas(), 0, 0);

  // A viewer taken by another glance leaves the first one.
  auto* W = new TKxTFGlanceTextViewer(Form.get());
  auto* G3 = new TKxTFGlance(Form.get());
  G3->SetParent(Form.get());
  G2->SetViewer(W);
  G3->SetViewer(W);
  EXPECT_EQ(G2->GetViewer(), nullptr);
  EXPECT_EQ(W->GlanceControl(), G3);
  EXPECT_EQ(W->TextControl()->GetParent(), G3);
}

// Settings through a form file, binary and text; the glance finds its
// viewer again by name.
TEST_F(TextViewerTest, SettingsAndTheLinkComeBackFromAFormFile) {
  RegisterClasses({TKxTFGlance::StaticClass(), TKxTFGlanceTextViewer::StaticClass()});
  G->SetName("Glance");
  G->OnConfigCells = TNotifyEvent();
  V->SetName("Viewer");
  V->SetLineSpacing(3);
  V->SetEditorAlign(eaCell);
  V->SetShowStartEnd(false);
  V->SetShowLineDDButton(false);
  V->SetInPlaceEditValue(false);
  V->SetRepeatGrouped(false);
  V->GetSelApptAttr()->SetColor(clMaroon);
  V->GetSelApptAttr()->SetFontColor(clYellow);
  for (bool Text : {false, true}) {
    SCOPED_TRACE(Text ? "text" : "binary");
    auto Copy = formfiles::ReadBack<TForm>(Form.get(), Text);
    auto* W = static_cast<TKxTFGlanceTextViewer*>(Copy->FindComponent("Viewer"));
    auto* H = static_cast<TKxTFGlance*>(Copy->FindComponent("Glance"));
    ASSERT_NE(W, nullptr);
    ASSERT_NE(H, nullptr);
    EXPECT_EQ(H->GetViewer(), W);
    EXPECT_EQ(W->GlanceControl(), H);
    EXPECT_EQ(W->TextControl()->GetParent(), H);
    EXPECT_EQ(W->GetLineSpacing(), 3);
    EXPECT_EQ(W->GetEditorAlign(), eaCell);
    EXPECT_FALSE(W->GetShowStartEnd());
    EXPECT_FALSE(W->GetShowLineDDButton());
    EXPECT_FALSE(W->GetInPlaceEdit());
    EXPECT_FALSE(W->CanEdit());
    EXPECT_FALSE(W->GetRepeatGrouped());
    EXPECT_EQ(W->GetSelApptAttr()->GetColor(), clMaroon);
    EXPECT_EQ(W->GetSelApptAttr()->GetFontColor(), clYellow);
  }
}

// The viewer freed while its editor is open stores the edit, as when the
// glance goes first.
TEST_F(TextViewerTest, AViewerFreedWhileEditingStoresTheEdit) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "Budget");
  Open(Mar1);
  V->EditAppt(Cell(Mar1), 0, A);
  ASSERT_TRUE(Ctl()->Editor()->Focused());
  SimulateText("日本 ");
  Pump();
  delete V;
  V = nullptr;
  Pump();
  EXPECT_EQ(G->GetViewer(), nullptr);
  EXPECT_EQ(A->GetDescription(), "日本 Budget");
  EXPECT_EQ(Store.Field("a", "Descr"), "日本 Budget");
}

// A break typed in the editor (Enter) or stored by another program, of any
// kind, shows as one blank between the words.
TEST_F(TextViewerTest, EveryKindOfLineBreakShowsAsABlank) {
  TKxTFAppt* A = Appt("a", Mar1, 9, 10, "");
  G->GetCellAttr()->SetColor(clWhite);
  G->GetSelCellAttr()->SetColor(clWhite);
  V->SetShowStartEnd(false);
  V->SetEditorAlign(eaCell);
  Open(Mar1);
  // Typed: Enter breaks the line in the editor.
  V->EditAppt(Cell(Mar1), 0, A);
  SimulateText("one");
  Pump();
  Press(VK_RETURN);
  SimulateText("two");
  Pump();
  Press(VK_RETURN, true);
  ASSERT_FALSE(V->Editing());
  const String Typed = A->GetDescription();
  ASSERT_NE(Typed, "one two");
  // The glance's own picture of the cell.
  V->SetVisible(false);
  const TRect B = Body(Mar1);
  auto Line = [&] {
    Shot();
    std::vector<TColor> P;
    for (Integer Y = B.Top; Y < B.Top + LineH(); ++Y)
      for (Integer X = B.Left; X < B.Right; ++X) P.push_back(Px(X, Y));
    return P;
  };
  A->SetDescription("one two");
  const std::vector<TColor> Want = Line();
  A->SetDescription(Typed);
  EXPECT_TRUE(Line() == Want) << "typed";
  for (const char* D : {"one\r\ntwo", "one\ntwo", "one\rtwo"}) {
    A->SetDescription(D);
    EXPECT_TRUE(Line() == Want) << D;
  }
}

// What changes the lines of every cell repaints the glance, not only the
// control over one cell.
TEST_F(TextViewerTest, ChangesToTheLinesRepaintTheGlance) {
  Appt("a", Mar1, 9, 10, "Budget");
  Many(Mar1 + 1, 5);
  struct Case {
    const char* Name;
    std::function<void()> Change;
  };
  for (const Case& C : {Case{"LineSpacing", [&] { V->SetLineSpacing(4); }},
                        Case{"RepeatGrouped", [&] { V->SetRepeatGrouped(false); }},
                        Case{"top line of a cell", [&] { V->SetTopLine(Cell(Mar1 + 1), 2); }},
                        Case{"selected appointment", [&] { V->SetSelAppt(M->FindAppt("a")); }},
                        Case{"SelApptAttr", [&] { V->GetSelApptAttr()->SetColor(clRed); }}}) {
    SCOPED_TRACE(C.Name);
    Pump();
    TRect R;
    ASSERT_FALSE(GetUpdateRect(G->GetHandle(), &R, false));
    C.Change();
    EXPECT_TRUE(GetUpdateRect(G->GetHandle(), &R, false));
  }
}

// In the designer the control shows three sample lines over the first cell.
TEST_F(TextViewerTest, TheDesignerShowsThreeSampleLines) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(0, 0, 500, 800);
  F->SetDesigning(true);
  auto* H = new TKxTFGlance(F.get());
  H->SetParent(F.get());
  H->SetBounds(0, 0, 490, 790);
  H->GetCellAttr()->SetColor(clWhite);
  auto* W = new TKxTFGlanceTextViewer(F.get());
  H->SetViewer(W);
  F->Show();
  Application->ProcessMessages();
  TKxTFGVTextControl* C = W->TextControl();
  ASSERT_TRUE(C->GetVisible());
  TKxTFGlanceCell* First = H->GetCells()->GetCell(0, 0);
  EXPECT_EQ(C->BoundsRect(), H->CalcCellBodyRect(First, H->CellIsSelected(First), false));
  TBitmap Pic(C->ClientWidth(), C->ClientHeight());
  C->PaintTo(Pic.Canvas(), 0, 0);
  const Integer LH = C->CalcLineHeight();
  ASSERT_GT(C->ClientHeight(), 4 * LH);
  auto Ink = [&](Integer Line) {
    for (Integer Y = Line * LH; Y < (Line + 1) * LH; ++Y)
      for (Integer X = 0; X < Pic.Width(); ++X)
        if (ColorToRGB(Pic.Canvas()->GetPixel(X, Y)) != ColorToRGB(clWhite)) return true;
    return false;
  };
  EXPECT_TRUE(Ink(0));
  EXPECT_TRUE(Ink(1));
  EXPECT_TRUE(Ink(2));
  EXPECT_FALSE(Ink(3));
}

}  // namespace
