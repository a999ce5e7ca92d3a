// Forms and the application: creation events, closing, modal loops, timers,
// hints, exceptions, loading from a form resource and rendering to PNG.
#include <cstdio>

#include "ControlsTestSupport.h"
#include "vcl/ExtCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class FormsTest : public ControlsFixture {};

// Tells when the component it watches is freed.
class TFreeWatch : public TComponent {
 public:
  // The watch has no owner, so a test can hold it as a plain local. FreeNotification enters it on
  // Target's notification list, and that is how the freeing of Target later reaches Notification
  // below.
  explicit TFreeWatch(TComponent* Target) : TComponent(nullptr) { Target->FreeNotification(this); }
  bool Freed = false;

 protected:
  // The removed component is not compared with the target. This is enough because a watch is
  // registered with one component only, so an opRemove means that component is going away.
  void Notification(TComponent* C, TOperation Op) override {
    TComponent::Notification(C, Op);
    if (Op == opRemove) Freed = true;
  }
};

TEST_F(FormsTest, ShowingFiresCreateShowActivateAndFocusesTheFirstTabStop) {
  // The handlers append to one list, so the test can check the order of the events as well as
  // their presence. OnShow also records whether the window is visible yet: the event comes before
  // the window appears, which is why 0 is expected below.
  std::vector<std::string> Events;
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetName("F");
  F->OnShow = TNotifyEvent([&](TObject*) { Events.push_back(std::string("show visible=") + (IsWindowVisible(F->Handle()) ? "1" : "0")); });
  F->OnActivate = TNotifyEvent([&](TObject*) { Events.push_back("activate"); });
  F->OnHide = TNotifyEvent([&](TObject*) { Events.push_back("hide"); });
  auto* E = new TTestEdit(F);
  E->SetParent(F);
  F->Show();
  Pump();
  // Comparing the whole list also proves that no event came twice and that OnHide has not fired
  // yet.
  EXPECT_EQ(Events, (std::vector<std::string>{"show visible=0", "activate"}));
  EXPECT_TRUE(E->Focused());
  EXPECT_EQ(Screen->ActiveForm(), F);
  EXPECT_EQ(GetActiveWindow(), F->Handle());
  F->Hide();
  EXPECT_EQ(Events.back(), "hide");
  EXPECT_FALSE(IsWindowVisible(F->Handle()));
  delete F;
  // Screen must forget the form when it is freed, otherwise ActiveForm would keep pointing at a
  // deleted object.
  EXPECT_EQ(Screen->ActiveForm(), nullptr);
}

TEST_F(FormsTest, PositionPlacesTheFormWhenItIsFirstShown) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(0, 0, 300, 200);
  F->SetPosition(poScreenCenter);
  F->Show();
  // The expected place takes a desktop of 1280 by 1024: (1280 - 300) / 2 = 490 from the left and
  // (1024 - 200) / 2 = 412 from the top. The size set before stays as it was.
  EXPECT_EQ(F->BoundsRect(), Bounds((1280 - 300) / 2, (1024 - 200) / 2, 300, 200));
  delete F;
}

TEST_F(FormsTest, CloseAsksCloseQueryAndFreesWithCaFree) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->Show();
  // Allow is captured by reference, so one handler refuses the first close and permits the second.
  bool Allow = false;
  F->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& Can) { Can = Allow; });
  F->OnClose = TCloseEvent([](TObject*, TCloseAction& A) { A = caFree; });
  // A refused query has to stop the close before OnClose takes effect. Otherwise caFree would
  // dispose of the form, which the test still needs.
  F->Close();
  EXPECT_TRUE(F->GetVisible());
  Allow = true;
  // The watch is the only way to ask about the form from here on: F must not be touched once Pump
  // has run, and there is no delete at the end because closing with caFree already does that.
  TFreeWatch W(F);
  SendMessage(F->Handle(), WM_CLOSE);  // the caption's close button
  EXPECT_FALSE(W.Freed);               // freed once its queued messages are handled
  Pump();
  EXPECT_TRUE(W.Freed);
}

TEST_F(FormsTest, ScreenListsEveryFormAndTheFormsAmongThem) {
  // The counts are taken first and compared as differences, so forms that exist before the test do
  // not matter.
  const Integer Custom = Screen->CustomFormCount(), Forms = Screen->FormCount();
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* G = CreateNewForm<TCustomForm>(nullptr);
  EXPECT_EQ(Screen->CustomFormCount(), Custom + 2);
  ASSERT_EQ(Screen->FormCount(), Forms + 1);  // the TForm only
  bool Listed = false;
  for (Integer I = 0; I < Screen->FormCount(); ++I) Listed |= Screen->Forms(I) == F;
  EXPECT_TRUE(Listed);
  // The valid indexes run from 0 to FormCount - 1, so the count itself is the first one that must
  // raise.
  EXPECT_THROW(Screen->Forms(Screen->FormCount()), EListError);
  delete F;
  EXPECT_EQ(Screen->FormCount(), Forms);
  delete G;
  EXPECT_EQ(Screen->CustomFormCount(), Custom);
}

TEST_F(FormsTest, ShowModalRunsANestedLoopUntilModalResult) {
  auto* Main = CreateNewForm<TForm>(nullptr);
  Main->Show();
  auto* Dlg = CreateNewForm<TForm>(nullptr);
  // The dialog owns the timer and frees it with itself.
  auto* T = new TTimer(Dlg);
  T->SetInterval(50);
  Integer Ticks = 0;
  bool MainDisabled = false;
  T->SetOnTimer(TNotifyEvent([&](TObject*) {
    // The state has to be read from inside the modal loop, since the main window is enabled again
    // by the time ShowModal returns.
    MainDisabled = !IsWindowEnabled(Main->Handle());
    if (++Ticks == 3) Dlg->SetModalResult(mrOk);
  }));
  std::vector<std::string> Events;
  Dlg->OnClose = TCloseEvent([&](TObject*, TCloseAction&) { Events.push_back("close"); });
  // The clock moves on whenever the loop would wait.
  Application->OnIdle = TIdleEvent([](TObject*, bool& Done) {
    // Each idle round makes the 50 ms timer due once, so three rounds bring the third tick, which
    // sets mrOk and ends the loop. Done = false asks for another round instead of a wait for the
    // next message.
    AdvanceTickCount(50);
    Done = false;
  });
  EXPECT_EQ(Dlg->ShowModal(), mrOk);
  Application->OnIdle = nullptr;
  EXPECT_EQ(Ticks, 3);
  EXPECT_TRUE(MainDisabled);
  EXPECT_TRUE(IsWindowEnabled(Main->Handle()));
  // A modal close with the action left alone only hides the dialog, so Dlg can be shown again
  // further down.
  EXPECT_FALSE(Dlg->GetVisible());
  EXPECT_EQ(Events, (std::vector<std::string>{"close"}));
  EXPECT_EQ(GetActiveWindow(), Main->Handle());
  // The hook can answer at once; a veto in OnCloseQuery keeps the loop going.
  Integer Asked = 0;
  // Asked goes up before the comparison: the first query gives 1 > 1, a veto, and the second gives
  // 2 > 1, consent. So the hook's mrCancel is refused, the loop runs on, the idle handler sets
  // mrYes, and this is the result that comes back.
  Dlg->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool& Can) { Can = ++Asked > 1; });
  Application->SetModalHook([&](TCustomForm* F) {
    F->SetModalResult(mrCancel);
    // WM_NULL does nothing in itself. It gives the loop a message to fetch, after which it can
    // notice the result just set.
    PostMessage(F->Handle(), WM_NULL);
  });
  Application->OnIdle = TIdleEvent([&](TObject*, bool& Done) {
    Dlg->SetModalResult(mrYes);
    Done = false;
  });
  EXPECT_EQ(Dlg->ShowModal(), mrYes);
  EXPECT_EQ(Asked, 2);
  // The idle handler refers to Dlg, so it is taken off before the dialog is deleted.
  Application->OnIdle = nullptr;
  Dlg->Show();
  // A form that is already visible cannot be made modal; it must be hidden first.
  EXPECT_THROW(Dlg->ShowModal(), EInvalidOperation);
  delete Dlg;
  delete Main;
}

TEST_F(FormsTest, TimersFireOnlyWhenThePumpRunsAndRespectEnabled) {
  auto* T = new TTimer(nullptr);
  Integer N = 0;
  T->SetInterval(100);
  T->SetOnTimer(TNotifyEvent([&](TObject*) { ++N; }));
  AdvanceTickCount(250);
  EXPECT_EQ(N, 0);  // nothing happens without pumping
  Pump();
  // Two and a half intervals have passed, yet there is a single tick: as with WM_TIMER, periods
  // missed between two pumps are merged and not made up for.
  EXPECT_EQ(N, 1);
  AdvanceTickCount(100);
  Pump();
  EXPECT_EQ(N, 2);
  // The 500 ms that follow would be enough for another tick, so an unchanged count shows that the
  // disabled timer is really stopped.
  T->SetEnabled(false);
  AdvanceTickCount(500);
  Pump();
  EXPECT_EQ(N, 2);
  delete T;
}

TEST_F(FormsTest, ExceptionsInHandlersGoToApplicationOnException) {
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* B = new TTestBox(F);
  B->SetParent(F);
  // The exception leaves the handler in the middle of message processing. It must be caught there
  // and passed to OnException, and must not escape from SimulateClick or Pump into the test.
  B->OnClick = TNotifyEvent([](TObject*) { throw EConvertError("bad value"); });
  F->Show();
  Pump();
  std::string Seen;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Seen = E->Message(); });
  SimulateClick(At(B, 2, 2));
  Pump();
  EXPECT_EQ(Seen, "bad value");
  B->OnClick = TNotifyEvent([](TObject*) { Abort(); });
  // Without clearing, the text of the first exception would still be there and the silent case
  // could not be told from a reported one.
  Seen.clear();
  SimulateClick(At(B, 2, 2));
  Pump();
  EXPECT_EQ(Seen, "");  // EAbort is silent
  delete F;
}

TEST_F(FormsTest, HintsShowAfterThePauseAndCanBeChanged) {
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* P = new TTestPanel(F);
  P->SetParent(F);
  P->SetBounds(10, 10, 100, 50);
  P->SetName("P");
  // The bar splits the hint: the part before it is the popup's text, which is why the handler
  // receives "Short" alone.
  P->SetHint("Short|Long text");
  P->SetShowHint(true);
  F->Show();
  Pump();
  std::string Shown;
  Application->OnShowHint = TShowHintEvent([&](String& S, bool& Can, THintInfo& I) {
    // S is a reference to the text about to be shown. Shown keeps it as it arrived, together with
    // the control's name, and the new value is what the hint window must display.
    Shown = S + "@" + I.HintControl->GetName();
    S = "Changed";
  });
  SimulateMouseMove(At(P, 20, 20));
  Pump();
  // Moving onto the panel only starts the pause; the hint may not appear before the clock has
  // passed HintPause and the pump has run.
  EXPECT_FALSE(Application->HintActive());
  AdvanceTickCount(Application->HintPause);
  Pump();
  EXPECT_TRUE(Application->HintActive());
  EXPECT_EQ(Shown, "Short@P");
  ASSERT_NE(Application->HintWindow(), nullptr);
  EXPECT_EQ(Application->HintWindow()->GetText(), "Changed");
  EXPECT_TRUE(IsWindowVisible(Application->HintWindow()->Handle()));
  AdvanceTickCount(Application->HintHidePause);
  Pump();
  EXPECT_FALSE(Application->HintActive());
  // The handler writes to a local of this test, so it must not outlive it on the application.
  Application->OnShowHint = nullptr;
  delete F;
}

// Alignment in the 320 by 200 client area works out as follows. Top1 takes the upper 40 rows, Side
// the left 80 columns below it, and Body the rest: 240 by 160 at (80, 40). Body's border of 10
// leaves Inner 220 by 140 at (10, 10) within Body. Edit1 is not aligned and comes last, so it lies
// over Body.
const char* const PanelFormText =
    "object TestRenderForm: TTestRenderForm\n"
    "  Left = 10\n"
    "  Top = 10\n"
    "  Caption = 'Rendered form'\n"
    "  ClientWidth = 320\n"
    "  ClientHeight = 200\n"
    "  Color = clBtnFace\n"
    "  object Top1: TTestPanel\n"
    "    Align = alTop\n"
    "    Height = 40\n"
    "    Color = clNavy\n"
    "    object Box1: TTestBox\n"
    "      Left = 8\n"
    "      Top = 8\n"
    "      Width = 60\n"
    "      Height = 24\n"
    "      Color = clYellow\n"
    "    end\n"
    "  end\n"
    "  object Side: TTestPanel\n"
    "    Align = alLeft\n"
    "    Width = 80\n"
    "    Color = clGreen\n"
    "  end\n"
    "  object Body: TTestPanel\n"
    "    Align = alClient\n"
    "    BorderWidth = 10\n"
    "    Color = clWhite\n"
    "    object Inner: TTestPanel\n"
    "      Align = alClient\n"
    "      Color = clMaroon\n"
    "    end\n"
    "  end\n"
    "  object Edit1: TTestEdit\n"
    "    Left = 200\n"
    "    Top = 170\n"
    "    Width = 100\n"
    "    Height = 21\n"
    "    TabOrder = 0\n"
    "  end\n"
    "end\n";

// The class name is the link to the form text: CreateForm finds the resource registered under this
// name in capitals, and the text's first line names the class too.
class TTestRenderForm : public TForm {
  VCL_DECLARE_CLASS(TTestRenderForm, TForm)
 public:
  using TForm::TForm;
};
VCL_CLASS(TTestRenderForm, TForm)

TEST_F(FormsTest, FormLoadsFromItsResourceAlignsAndRendersToPNG) {
  // The reader creates components from the class names in the text, so the classes, like the
  // resource, must be registered before the form is created.
  RegisterClasses({TTestPanel::StaticClass(), TTestBox::StaticClass(), TTestEdit::StaticClass()});
  RegisterResourceData(RT_RCDATA, "TTESTRENDERFORM", PanelFormText);
  auto* F = CreateForm<TTestRenderForm>(nullptr);
  EXPECT_EQ(F->GetText(), "Rendered form");
  // FindComponent on the form also finds nested controls such as Inner, because the form owns
  // everything it loads. Parent is a separate relation and is checked below.
  auto* Body = dynamic_cast<TTestPanel*>(F->FindComponent("Body"));
  auto* Inner = dynamic_cast<TTestPanel*>(F->FindComponent("Inner"));
  auto* Box = dynamic_cast<TTestBox*>(F->FindComponent("Box1"));
  ASSERT_TRUE(Body && Inner && Box);
  EXPECT_EQ(Inner->Parent(), Body);
  EXPECT_EQ(Box->Parent(), F->FindComponent("Top1"));
  auto Img = RenderControl(F);
  EXPECT_EQ(Body->BoundsRect(), Bounds(80, 40, 240, 160));
  EXPECT_EQ(Inner->BoundsRect(), Bounds(10, 10, 220, 140));
  String File = String(::testing::TempDir()) + "rendered_form.png";
  Img->SaveToPNGFile(File);
  TCanvas* C = Img->Canvas();
  // Frame: 4-pixel sizing border and a 19-pixel caption in the active or
  // inactive caption colour, then the client area.
  const Integer X0 = 4, Y0 = 4 + 19;
  EXPECT_NE(C->GetPixel(100, 10), ColorToRGB(clBtnFace));   // caption bar
  // Each probe adds the frame offset to a client point. For example client (200, 5) lies in Top1
  // to the right of Box1, which ends at 68, and (85, 45) is 5 pixels inside Body's corner, within
  // its border of 10.
  EXPECT_EQ(C->GetPixel(X0 + 200, Y0 + 5), clNavy);          // top panel
  EXPECT_EQ(C->GetPixel(X0 + 10, Y0 + 10), clYellow);        // graphic control on it
  EXPECT_EQ(C->GetPixel(X0 + 5, Y0 + 100), clGreen);         // left panel
  EXPECT_EQ(C->GetPixel(X0 + 85, Y0 + 45), clWhite);         // body's border width
  EXPECT_EQ(C->GetPixel(X0 + 150, Y0 + 100), clMaroon);      // inner client panel
  EXPECT_EQ(C->GetPixel(X0 + 250, Y0 + 180), ColorToRGB(clWindow));  // the edit, on top
  FILE* Fp = std::fopen(File.c_str(), "rb");
  ASSERT_NE(Fp, nullptr);
  std::fclose(Fp);
  // Shown for real, the paint messages draw the same picture into the
  // window's back buffer.
  F->Show();
  Pump();
  EXPECT_TRUE(dynamic_cast<TTestEdit*>(F->FindComponent("Edit1"))->Focused());
  // The bitmap has the size of the whole window, frame included, so the same coordinates serve for
  // this picture and the rendered one.
  TBitmap Shot(F->Width(), F->Height());
  ASSERT_TRUE(CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle()));
  for (TPoint P : {TPoint(X0 + 200, Y0 + 5), TPoint(X0 + 10, Y0 + 10), TPoint(X0 + 5, Y0 + 100),
                   TPoint(X0 + 85, Y0 + 45), TPoint(X0 + 150, Y0 + 100), TPoint(X0 + 250, Y0 + 180)})
    EXPECT_EQ(Shot.Canvas()->GetPixel(P.X, P.Y), C->GetPixel(P.X, P.Y)) << P.X << "," << P.Y;
  // now the active window (a point of the bar clear of the title, which starts after the icon)
  EXPECT_EQ(Shot.Canvas()->GetPixel(200, 10), ColorToRGB(clActiveCaption));
  // Hiding a panel realigns the others and repaints what changed.
  auto* Side = dynamic_cast<TControl*>(F->FindComponent("Side"));
  // With Side gone, Body starts at client x = 0. Its border covers x from 0 to 9 and Inner begins
  // at 10, so the probe at 5 turns from green to white and the one at 15 hits maroon. Pump must
  // run before the capture, for the repaint arrives as messages.
  Side->SetVisible(false);
  Pump();
  CaptureWindow(F->Handle(), Shot.Canvas()->GetHandle());
  EXPECT_EQ(Shot.Canvas()->GetPixel(X0 + 5, Y0 + 100), clWhite);   // the body's border, moved left
  EXPECT_EQ(Shot.Canvas()->GetPixel(X0 + 15, Y0 + 100), clMaroon);
  Shot.SaveToPNGFile(String(::testing::TempDir()) + "shown_form.png");
  delete F;
}

// A designer that takes the mouse clicks of the controls it edits.
class TTestDesigner : public IDesignerHook {
 public:
  std::vector<UINT> Taken;
  // Returning true marks the message as used up, so the control does not see it; false lets it
  // take its normal way. Only the left button's press is taken here.
  bool IsDesignMsg(TControl* Sender, TMessage& M) override {
    if (M.Msg != WM_LBUTTONDOWN) return false;
    Taken.push_back(M.Msg);
    return true;
  }
};

TEST_F(FormsTest, DesignMessagesGoToTheDesignerFirst) {
  auto* F = CreateNewForm<TForm>(nullptr);
  auto* B = new TTestBox(F);
  B->SetParent(F);
  Integer Downs = 0;
  B->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++Downs; });
  TTestDesigner D;
  F->Designer = &D;
  F->SetDesigning(true);
  B->Perform(WM_LBUTTONDOWN, 0, PointToLParam(TPoint(1, 1)));
  EXPECT_EQ(Downs, 0);
  EXPECT_EQ(D.Taken.size(), 1u);
  // The designer stays attached while design mode is switched off. The second click reaches
  // OnMouseDown, so it is the design state and not the mere presence of a designer that diverts
  // messages.
  F->SetDesigning(false);
  B->Perform(WM_LBUTTONDOWN, 0, PointToLParam(TPoint(1, 1)));
  EXPECT_EQ(Downs, 1);
  // The form only points at D, a local of this test, so the link is cut before the form is freed.
  F->Designer = nullptr;
  delete F;
}

TEST_F(FormsTest, DraggingAControlAsksTargetsAndDropsOnAnAcceptingOne) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(0, 0, 400, 300);
  auto* Src = new TTestBox(F);
  Src->SetName("Src");
  Src->SetParent(F);
  Src->SetBounds(10, 10, 40, 20);
  // In automatic mode the press of the mouse button starts the drag by itself; no BeginDrag call
  // is needed.
  Src->SetDragMode(dmAutomatic);
  auto* Dst = new TTestPanel(F);
  Dst->SetName("Dst");
  Dst->SetParent(F);
  Dst->SetBounds(200, 100, 100, 100);
  std::vector<std::string> Seen;
  Dst->OnDragOver = TDragOverEvent([&](TObject*, TObject* S, Integer, Integer, TDragState St, bool& Accept) {
    // The state is logged as its number: 0 is entering the target and 2 is moving over it. A
    // leave, 1, must not show up before the drop.
    Seen.push_back("over " + std::to_string(int(St)) + " " + static_cast<TComponent*>(S)->GetName());
    Accept = true;
  });
  Dst->OnDragDrop = TDragDropEvent([&](TObject*, TObject* S, Integer X, Integer Y) {
    Seen.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
  });
  TObject* EndTarget = nullptr;
  Src->OnEndDrag = TEndDragEvent([&](TObject*, TObject* T, Integer, Integer) { EndTarget = T; });
  F->Show();
  Pump();
  SimulateMouseDown(At(Src, 5, 5));
  Pump();
  EXPECT_TRUE(Src->Dragging());
  SimulateMouseMove(At(Dst, 10, 10));
  SimulateMouseMove(At(Dst, 20, 20));
  SimulateMouseUp(At(Dst, 20, 20));
  Pump();
  EXPECT_FALSE(Src->Dragging());
  EXPECT_EQ(Seen, (std::vector<std::string>{"over 0 Src", "over 2 Src", "over 2 Src", "drop 20,20"}));
  // OnEndDrag reports the control that took the drop. EndTarget starts as null, so this also
  // proves that the event came.
  EXPECT_EQ(EndTarget, Dst);
  delete F;
}

TEST_F(FormsTest, TheCursorFollowsTheControlUnderTheMouseAndTheScreen) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->SetBounds(100, 100, 400, 300);
  auto* Panel = new TTestPanel(F);
  Panel->SetParent(F);
  Panel->SetBounds(10, 10, 150, 100);
  Panel->SetCursor(crHandPoint);
  auto* Box = new TTestBox(F);
  Box->SetParent(Panel);
  Box->SetBounds(10, 10, 40, 20);
  const Integer crPen = 100;  // a cursor of the application's own
  // The handle is a made-up number, which is enough because the test only compares it with what
  // GetCursor returns.
  Screen->SetCursors(crPen, HCURSOR(0x4321));
  Box->SetCursor(crPen);
  F->Show();
  Pump();
  SimulateMouseMove(At(Box, 5, 5));
  EXPECT_EQ(GetCursor(), HCURSOR(0x4321));
  SimulateMouseMove(At(Panel, 100, 50));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  // Client point (300, 200) lies outside Panel, which ends at (160, 110), so the form's own cursor
  // applies.
  SimulateMouseMove(F->ClientToScreen(TPoint(300, 200)));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crArrow));
  // A cursor change shows at once under the mouse.
  F->SetCursor(crCross);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crCross));
  // The screen's cursor wins everywhere while it is set.
  Screen->SetCursor(crHourGlass);
  SimulateMouseMove(At(Box, 5, 5));
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHourGlass));
  // Screen is shared beyond this test, so both changes are undone. Once its handle is 0, the index
  // crPen falls back to the arrow.
  Screen->SetCursor(crDefault);
  Screen->SetCursors(crPen, 0);
  EXPECT_EQ(Screen->Cursors(crPen), Screen->Cursors(crArrow));
  delete F;
}

}  // namespace

// A canvas that measured text outside painting holds a context of its
// window; freeing the form or control (which destroys the window first)
// must give it back, not touch it afterwards. The sanitizer checks this.
TEST_F(FormsTest, CanvasContextTakenOutsidePaintingIsGivenBackWithTheWindow) {
  auto* F = CreateNewForm<TForm>(nullptr);
  F->Show();
  auto* P = new TPanel(F);
  P->SetParent(F);
  EXPECT_GT(F->Canvas()->TextHeight("Xy"), 0);
  EXPECT_GT(P->Canvas()->TextHeight("Xy"), 0);
  delete P;
  // The form's canvas held a context of the old window. Measuring again must fetch one from the
  // new window and not reuse the stale one.
  F->RecreateWnd();
  EXPECT_GT(F->Canvas()->TextHeight("Xy"), 0);
  delete F;
}
