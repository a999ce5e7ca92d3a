// Late faults of the control framework: controls freed while the screen, the
// mouse capture or a paint still refer to them, presses cancelled before
// their release, and Format fields too wide to build.
#include "ControlsTestSupport.h"

#include <algorithm>
#include <functional>

#include "vcl/ComCtrls.h"
#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Frees controls at moments when the framework is still working with them, and checks that it lets
// go of them and carries on. The cases delete a focused form's owner, a control holding the mouse,
// a control or form from inside its own paint, and a tree view from its draw and edit events.
// Component watches tell what was freed without touching the dead objects, and a flag keeps each
// paint or tree handler from freeing twice. What survives is then repainted, clicked or focused.
// Two further tests cover a press cancelled before its release and the size limit of Format
// fields.
class ReviewLateFaultsTest : public ControlsFixture {};

// A form whose window is a pop-up owned by its owner form's window, as the
// library's own forms are.
class TRlfOwnedPopupForm : public TForm {
 public:
  using TForm::TForm;

 protected:
  // Adds the pop-up style and makes the owner form's window the parent in the creation parameters,
  // so the windows are tied together as well as the components. An owner that is no form, or none
  // at all, leaves the parent as the base class set it.
  void CreateParams(TCreateParams& Params) override {
    TForm::CreateParams(Params);
    Params.Style |= WS_POPUP;
    if (auto* O = dynamic_cast<TForm*>(GetOwner())) Params.WndParent = O->Handle();
  }
};

// Controls whose painting calls a handler (which may free them).
class TRlfPaintedBox : public TGraphicControl {
 public:
  explicit TRlfPaintedBox(TComponent* AOwner) : TGraphicControl(AOwner) { SetBounds(10, 10, 60, 30); }
  std::function<void()> OnPainted;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clRed);
    Canvas()->FillRect(GetClientRect());
    // The handler is called last, so Paint touches nothing of the box after the handler may have
    // freed it.
    if (OnPainted) OnPainted();
  }
};

class TRlfPaintedPanel : public TCustomControl {
 public:
  explicit TRlfPaintedPanel(TComponent* AOwner) : TCustomControl(AOwner) { SetBounds(10, 60, 100, 60); }
  std::function<void()> OnPainted;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(clBlue);
    Canvas()->FillRect(GetClientRect());
    if (OnPainted) OnPainted();
  }
};

// The middle of the control in screen coordinates, which is what the mouse simulation takes. The
// control must still exist when this is called.
TPoint RlfMiddle(TControl* C) { return C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2)); }

TEST_F(ReviewLateFaultsTest, AFormOwnedByAnotherSurvivesTheOwnerFreedWhileAnEditHasTheFocus) {
  for (bool Popup : {false, true}) {
    SCOPED_TRACE(Popup ? "owned pop-up form" : "plain form");
    // Other tests may have left forms behind, so the count is compared with this starting value
    // and not with zero.
    const Integer FormsBefore = Screen->CustomFormCount();
    TForm* Owner = CreateNewForm<TForm>(nullptr);
    Owner->SetBounds(100, 100, 400, 300);
    auto* E = new TEdit(Owner);
    E->SetParent(Owner);
    E->SetBounds(10, 10, 120, 24);
    Owner->Show();
    Pump();
    E->SetFocus();
    Pump();
    ASSERT_TRUE(E->Focused());
    // The child is owned by the other form in both variants, so deleting the owner deletes the
    // child too. The pop-up variant also ties their windows together.
    TForm* Child = Popup ? CreateNewForm<TRlfOwnedPopupForm>(Owner) : CreateNewForm<TForm>(Owner);
    Child->SetBounds(150, 150, 200, 150);
    Child->Show();
    Pump();
    TComponentWatch ChildWatch(Child);
    delete Owner;
    Pump();
    EXPECT_TRUE(ChildWatch.Gone());
    // (A form another test left may have become the active one.)
    const void* Active = Screen->ActiveControl();
    // E, Owner and Child are all freed here, so their addresses are only compared and never
    // followed.
    EXPECT_TRUE(Active != E && Active != Owner && Active != Child) << "the screen names no freed control";
    const void* ActiveForm = Screen->ActiveCustomForm();
    EXPECT_TRUE(ActiveForm != Owner && ActiveForm != Child);
    EXPECT_EQ(Screen->CustomFormCount(), FormsBefore) << "the screen lists no freed form";
    // The screen stays usable for the next form.
    TForm* Next = CreateNewForm<TForm>(nullptr);
    auto* E2 = new TEdit(Next);
    E2->SetParent(Next);
    Next->Show();
    E2->SetFocus();
    Pump();
    EXPECT_EQ(Screen->ActiveControl(), E2);
    delete Next;
    Pump();
  }
}

TEST_F(ReviewLateFaultsTest, AGraphicControlFreedWhileHoldingTheMouseGivesTheMouseBack) {
  for (bool InHandler : {false, true}) {
    SCOPED_TRACE(InHandler ? "freed by its OnMouseDown" : "freed between press and release");
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 300, 200);
    auto* Held = new TTestBox(F);
    Held->SetParent(F);
    Held->SetBounds(10, 10, 60, 30);
    auto* Other = new TTestBox(F);
    Other->SetParent(F);
    Other->SetBounds(10, 100, 60, 30);
    // The name is what marks this control's entries in the message log searched below.
    Other->SetName("Other");
    Integer Clicks = 0;
    Other->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
    if (InHandler)
      Held->OnMouseDown = TMouseEvent([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { delete Held; });
    F->Show();
    Pump();
    // The point is worked out before the press is sent, so it stays usable when the handler frees
    // the control during the press.
    SimulateMouseDown(RlfMiddle(Held));
    Pump();
    // In the other variant the handler has already deleted the control, and a second delete must
    // not follow.
    if (!InHandler) delete Held;
    EXPECT_EQ(GetCapture(), HWND(0)) << "the form keeps no capture for a freed control";
    // The button is still down: the mouse moving on reaches the control under it.
    Log().clear();
    SimulateMouseMove(RlfMiddle(Other));
    Pump();
    const bool Hovered = std::find(Log().begin(), Log().end(), "Other:WM_MOUSEMOVE") != Log().end();
    EXPECT_TRUE(Hovered) << "hovering reaches the control under the mouse";
    SimulateMouseUp(RlfMiddle(Other));
    Pump();
    // The press began on the freed control, so letting go over this one does not make a whole
    // click.
    EXPECT_EQ(Clicks, 0) << "a release is no click";
    // Point 5,5 lies away from the middle of the 60 by 30 box, at 30,15, where the button was just
    // released.
    SimulateClick(At(Other, 5, 5));
    Pump();
    EXPECT_EQ(Clicks, 1) << "the first click counts";
    delete F;
  }
}

TEST_F(ReviewLateFaultsTest, ACancelledPressIsNoClickOnRelease) {
  for (bool Captures : {false, true}) {
    SCOPED_TRACE(Captures ? "control with mouse capture" : "control without mouse capture");
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 300, 200);
    auto* B = new TTestBox(F);
    B->SetParent(F);
    B->SetBounds(10, 10, 60, 30);
    // Without this style the control does not take the mouse on a press, so the pressed state has
    // to be dropped even when there is no capture to lose.
    if (!Captures) B->ControlStyle.Exclude(csCaptureMouse);
    Integer Clicks = 0;
    B->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
    F->Show();
    Pump();
    SimulateMouseDown(RlfMiddle(B));
    Pump();
    // The cancel arrives between press and release, and the release after it must find no press to
    // complete.
    B->Perform(WM_CANCELMODE);
    SimulateMouseUp(RlfMiddle(B));
    Pump();
    EXPECT_EQ(Clicks, 0);
    // The next whole click (away from the last, not to make a double click)
    // still clicks.
    SimulateClick(At(B, 5, 5));
    Pump();
    EXPECT_EQ(Clicks, 1);
    delete F;
  }
}

TEST_F(ReviewLateFaultsTest, FormatRefusesFieldsTooWideToBuild) {
  // A star takes the width or precision from the arguments. The lowest 32-bit integer is among the
  // widths because a negative width means left alignment, and its positive counterpart does not
  // fit the type. The last case shows that the limit is not just the integer range: 2000000 fits
  // easily and is still refused, while a width of 100000 is accepted below.
  struct {
    const char* Fmt;
    TConstArray Args;
  } Cases[] = {
      {"%2147483647d", {1}},
      {"%.2147483647d", {1}},
      {"%.2147483647f", {1.5}},
      {"%-2147483647s", {String("x")}},
      {"%*d", {2147483647, 1}},
      {"%*d", {Integer(-2147483647 - 1), 1}},
      {"%.*s", {2000000000, String("x")}},
      {"%2000000x", {255}},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Fmt);
    try {
      Format(C.Fmt, C.Args);
      ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) {
      // The text is checked too, so that a conversion error raised for some other reason does not
      // pass as the limit.
      EXPECT_NE(E.Message().find("past the limit"), String::npos) << E.Message();
    }
  }
  // Wide fields within the limit are still built.
  EXPECT_EQ(Format("%100000d", {7}).size(), 100000u);
  EXPECT_EQ(Format("%.5000d", {7}).size(), 5000u);
  // The width -4 means four places, left aligned: "ab" gets two spaces after it, and then comes
  // the bar.
  EXPECT_EQ(Format("%*s|", {-4, String("ab")}), "ab  |");
}

// Which control a paint handler frees.
enum TRlfPaintFrees { rlfFreesItself, rlfFreesTheForm, rlfFreesASibling };

TEST_F(ReviewLateFaultsTest, APaintHandlerMayFreeItsControlOrForm) {
  struct {
    const char* Name;
    bool Windowed;
    TRlfPaintFrees Frees;
  } Cases[] = {
      {"graphic control frees itself", false, rlfFreesItself},
      {"graphic control frees the form", false, rlfFreesTheForm},
      {"graphic control frees the graphic control painted after it", false, rlfFreesASibling},
      {"windowed control frees itself", true, rlfFreesItself},
      {"windowed control frees the form", true, rlfFreesTheForm},
  };
  for (auto& C : Cases) {
    for (bool Buffered : {false, true}) {
      SCOPED_TRACE(std::string(C.Name) + (Buffered ? ", double-buffered" : ""));
      TForm* F = CreateNewForm<TForm>(nullptr);
      F->SetBounds(100, 100, 300, 200);
      F->SetDoubleBuffered(Buffered);
      // The box and the panel share no base class that has OnPainted, so the control and the
      // address of its handler are kept separately for the code below.
      TControl* Painted;
      std::function<void()>* Handler;
      if (C.Windowed) {
        auto* P = new TRlfPaintedPanel(F);
        P->SetParent(F);
        P->SetDoubleBuffered(Buffered);
        Painted = P;
        Handler = &P->OnPainted;
      } else {
        auto* P = new TRlfPaintedBox(F);
        P->SetParent(F);
        Painted = P;
        Handler = &P->OnPainted;
      }
      // Created after the painted control, so its turn to paint comes later. The sibling case
      // deletes it before that turn.
      auto* Later = new TRlfPaintedBox(F);
      Later->SetParent(F);
      Later->SetBounds(150, 10, 60, 30);
      bool LaterPainted = false;
      Later->OnPainted = [&] { LaterPainted = true; };
      TComponentWatch FormWatch(F), PaintedWatch(Painted);
      F->Show();
      Pump();
      // Showing the form has already painted this box, so the flag is cleared to record only the
      // repaint that follows.
      LaterPainted = false;
      bool Fired = false;
      *Handler = [&, Painted] {
        // A surviving control paints again later and calls this again. Without the guard the
        // sibling case would delete the same box twice.
        if (Fired) return;
        Fired = true;
        switch (C.Frees) {
          case rlfFreesItself: delete Painted; break;
          case rlfFreesTheForm: delete F; break;
          case rlfFreesASibling: delete Later; break;
        }
      };
      Painted->Invalidate();
      Later->Invalidate();
      Pump();
      EXPECT_TRUE(Fired);
      // F is not cleared when the handler deletes the form, so the watch decides whether it may
      // still be used.
      if (!FormWatch.Gone()) {
        EXPECT_EQ(PaintedWatch.Gone(), C.Frees == rlfFreesItself);
        if (C.Frees == rlfFreesItself) {
          EXPECT_TRUE(LaterPainted) << "the rest of the form still paints";
        }
        // The form still paints and takes input.
        F->Invalidate();
        Pump();
        // The point 250,150 lies outside both the painted control and the later box, so the click
        // goes to the form itself.
        SimulateClick(F->ClientToScreen(TPoint(250, 150)));
        Pump();
        delete F;
      }
      Pump();
    }
  }
}

class ReviewLateTreeFaultsTest : public ControlsFixture {
 protected:
  // Frees the form when a failed assertion has ended a test early. After a complete case F is null
  // and the delete does nothing.
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  // A form with a tree of two nodes and an edit beside it.
  void Make() {
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 320);
    T = new TTreeView(F);
    T->SetParent(F);
    T->SetBounds(10, 10, 200, 250);
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(220, 10, 100, 24);
    A = T->Items()->Add(nullptr, "a");
    T->Items()->Add(nullptr, "b");
    // One fixture object runs through several cases, so the flag has to start afresh with each new
    // form.
    Fired = false;
  }
  // Frees the tree, or the form, once.
  void FreeOne(bool Form) {
    // T keeps its old address after the delete, so a second call must stop here.
    if (Fired) return;
    Fired = true;
    if (Form) {
      delete F;
      F = nullptr;
    } else {
      delete T;
    }
  }
  // After the handler: the form (when it stays) still paints and takes input.
  void CheckTheRestWorks(bool FormFreed) {
    EXPECT_TRUE(Fired);
    EXPECT_EQ(F == nullptr, FormFreed);
    if (!F) return;
    F->Invalidate();
    Pump();
    SimulateClick(RlfMiddle(Other));
    Pump();
    // The edit stands beside the tree and survives it. Getting the focus from the click shows that
    // input still reaches the form.
    EXPECT_TRUE(Other->Focused());
    delete F;
    F = nullptr;
    Pump();
  }
  TForm* F = nullptr;
  TTreeView* T = nullptr;
  TEdit* Other = nullptr;
  TTreeNode* A = nullptr;
  bool Fired = false;
};

TEST_F(ReviewLateTreeFaultsTest, ACustomDrawHandlerMayFreeTheTreeOrItsForm) {
  for (bool Form : {false, true}) {
    SCOPED_TRACE(Form ? "frees the form" : "frees the tree");
    Make();
    T->OnCustomDraw = TTVCustomDrawEvent([&](TCustomTreeView*, const TRect&, bool&) { FreeOne(Form); });
    F->Show();
    Pump();
    // If showing the form did not bring on the draw event, the tree is still alive and is asked to
    // paint again.
    if (!Fired) {
      T->Invalidate();
      Pump();
    }
    CheckTheRestWorks(Form);
  }
}

TEST_F(ReviewLateTreeFaultsTest, AnOnEditedHandlerMayFreeTheTreeOrItsForm) {
  struct {
    const char* Name;
    bool Form;
    bool ByClick;  // ends the edit by clicking elsewhere, else by Enter
  } Cases[] = {
      {"Enter, frees the tree", false, false},
      {"Enter, frees the form", true, false},
      {"click elsewhere, frees the tree", false, true},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Make();
    T->OnEdited = TTVEditedEvent([&](TObject*, TTreeNode*, String&) { FreeOne(C.Form); });
    F->Show();
    T->SetFocus();
    T->SetSelected(A);
    Pump();
    SimulateKeyPress(VK_F2);
    Pump();
    // The OnEdited event needs an edit in progress to end. If F2 started none, the test stops here
    // and TearDown frees the form.
    ASSERT_TRUE(T->IsEditing());
    SimulateText("new");
    if (C.ByClick)
      SimulateClick(RlfMiddle(Other));
    else
      SimulateKeyPress(VK_RETURN);
    Pump();
    CheckTheRestWorks(C.Form);
  }
}

}  // namespace
