// User handlers that free the control they are handed, or the form that
// holds it, in the middle of the input that called them: the framework stops
// with the control there and leaves the next input to the controls that
// remain. (The address sanitizer reports any later use of the freed ones.)
#include "ControlsTestSupport.h"

#include "vcl/ComponentWatch.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class HandlerFreesItsControlTest : public ControlsFixture {};

// What the handler frees.
enum THfcFrees { hfcForm, hfcControl };

// The control the handler sits on, and how the user reaches it.
enum THfcWay {
  hfcButtonClick,      // OnClick of a button, by the mouse
  hfcButtonSpace,      // OnClick of a focused check box, by the space bar
  hfcPanelClick,       // OnClick of a plain control, by the mouse
  hfcPanelDblClick,    // OnDblClick of a plain control
  hfcEditEnter,        // OnEnter of an edit clicked into
  hfcEditExit,         // OnExit of an edit left by a click on another
  hfcEditKeyDown,      // OnKeyDown of an edit, an arrow key
  hfcEditChange,       // OnChange of an edit, a typed character
  hfcEditKeyPress,     // OnKeyPress of an edit, a typed character
  hfcListClick,        // OnClick of a list box, an item clicked
  hfcListDragSelect,   // OnClick of a list box, the mouse dragged onto another item
  hfcListKeyDown,      // OnKeyDown of a list box, the Down key
  hfcComboChange,      // OnChange of a drop-down list, the Down key
  hfcComboSelect,      // OnSelect of a drop-down list, the Down key
  hfcComboDropDown,    // OnDropDown of a drop-down list, F4
  hfcComboCloseUp,     // OnCloseUp of a drop-down list, F4 twice
  hfcComboListPick,    // OnCloseUp of a combo box, an item of its open list clicked
  hfcChildResize,      // OnResize of an aligned list box as the form grows
  hfcCloseQuery,       // OnCloseQuery of the form, its close button clicked
  hfcClose,            // OnClose of the form, its close button clicked
};

TPoint HfcMiddle(TControl* C) { return C->ClientToScreen(TPoint(C->Width() / 2, C->Height() / 2)); }

TEST_F(HandlerFreesItsControlTest, AHandlerFreeingItsControlOrFormEndsTheInput) {
  struct {
    const char* Name;
    THfcWay Way;
    THfcFrees Frees;
  } Cases[] = {
      {"button OnClick frees the form", hfcButtonClick, hfcForm},
      {"button OnClick frees the button", hfcButtonClick, hfcControl},
      {"check box OnClick by the space bar frees the form", hfcButtonSpace, hfcForm},
      {"check box OnClick by the space bar frees the box", hfcButtonSpace, hfcControl},
      {"plain control OnClick frees the form", hfcPanelClick, hfcForm},
      {"plain control OnClick frees the control", hfcPanelClick, hfcControl},
      {"plain control OnDblClick frees the form", hfcPanelDblClick, hfcForm},
      {"plain control OnDblClick frees the control", hfcPanelDblClick, hfcControl},
      {"edit OnEnter frees the form", hfcEditEnter, hfcForm},
      {"edit OnEnter frees the edit", hfcEditEnter, hfcControl},
      {"edit OnExit frees the form", hfcEditExit, hfcForm},
      {"edit OnExit frees the edit", hfcEditExit, hfcControl},
      {"edit OnKeyDown frees the form", hfcEditKeyDown, hfcForm},
      {"edit OnKeyDown frees the edit", hfcEditKeyDown, hfcControl},
      {"edit OnChange frees the form", hfcEditChange, hfcForm},
      {"edit OnChange frees the edit", hfcEditChange, hfcControl},
      {"edit OnKeyPress frees the form", hfcEditKeyPress, hfcForm},
      {"list box OnClick frees the form", hfcListClick, hfcForm},
      {"list box OnClick frees the box", hfcListClick, hfcControl},
      {"list box OnClick of a drag onto another item frees the form", hfcListDragSelect, hfcForm},
      {"list box OnKeyDown frees the box", hfcListKeyDown, hfcControl},
      {"drop-down list OnChange frees the form", hfcComboChange, hfcForm},
      {"drop-down list OnChange frees the box", hfcComboChange, hfcControl},
      {"drop-down list OnSelect frees the form", hfcComboSelect, hfcForm},
      {"drop-down list OnDropDown frees the form", hfcComboDropDown, hfcForm},
      {"drop-down list OnDropDown frees the box", hfcComboDropDown, hfcControl},
      {"drop-down list OnCloseUp frees the form", hfcComboCloseUp, hfcForm},
      {"combo box OnCloseUp of a pick in its list frees the form", hfcComboListPick, hfcForm},
      {"combo box OnCloseUp of a pick in its list frees the box", hfcComboListPick, hfcControl},
      {"aligned list box OnResize frees the form", hfcChildResize, hfcForm},
      {"aligned list box OnResize frees the box", hfcChildResize, hfcControl},
      {"OnCloseQuery frees the form", hfcCloseQuery, hfcForm},
      {"OnClose frees the form", hfcClose, hfcForm},
  };
  for (auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    // A control that stays (when only the handed one goes) and takes the
    // input that follows.
    auto* Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 250, 120, 24);
    TControl* Target = nullptr;
    TComponentWatch FormWatch(F);
    bool Fired = false;
    auto Free = [&] {
      if (Fired) return;
      Fired = true;
      if (C.Frees == hfcForm) delete F;
      else delete Target;
    };
    auto Notify = TNotifyEvent([&](TObject*) { Free(); });
    auto MakeEdit = [&] {
      auto* E = new TEdit(F);
      E->SetParent(F);
      E->SetBounds(10, 10, 150, 24);
      Target = E;
      return E;
    };
    auto MakeCombo = [&](TComboBoxStyle Style) {
      auto* B = new TComboBox(F);
      B->SetParent(F);
      B->SetBounds(10, 10, 150, 24);
      B->SetStyle(Style);
      B->Items()->Add("one");
      B->Items()->Add("two");
      B->Items()->Add("three");
      Target = B;
      return B;
    };
    F->Show();
    Pump();
    switch (C.Way) {
      case hfcButtonClick: {
        auto* B = new TButton(F);
        B->SetParent(F);
        B->SetBounds(10, 10, 80, 25);
        Target = B;
        B->OnClick = Notify;
        Pump();
        SimulateClick(HfcMiddle(B));
        break;
      }
      case hfcButtonSpace: {
        auto* B = new TCheckBox(F);
        B->SetParent(F);
        B->SetBounds(10, 10, 120, 20);
        Target = B;
        B->SetFocus();
        Pump();
        B->OnClick = Notify;
        SimulateKeyPress(VK_SPACE);
        break;
      }
      case hfcPanelClick:
      case hfcPanelDblClick: {
        auto* P = new TTestPanel(F);
        P->Logging = false;
        P->SetParent(F);
        P->SetBounds(10, 10, 100, 60);
        Target = P;
        if (C.Way == hfcPanelClick) P->OnClick = Notify;
        else P->OnDblClick = Notify;
        Pump();
        if (C.Way == hfcPanelClick) SimulateClick(HfcMiddle(P));
        else SimulateDblClick(HfcMiddle(P));
        break;
      }
      case hfcEditEnter: {
        Other->SetFocus();
        Pump();
        auto* E = MakeEdit();
        E->OnEnter = Notify;
        Pump();
        SimulateClick(HfcMiddle(E));
        break;
      }
      case hfcEditExit: {
        auto* E = MakeEdit();
        E->SetFocus();
        Pump();
        E->OnExit = Notify;
        SimulateClick(HfcMiddle(Other));
        break;
      }
      case hfcEditKeyDown:
      case hfcEditChange:
      case hfcEditKeyPress: {
        auto* E = MakeEdit();
        E->SetText("abc");
        E->SetFocus();
        Pump();
        if (C.Way == hfcEditKeyDown) {
          E->OnKeyDown = TKeyEvent([&](TObject*, Word&, TShiftState) { Free(); });
          SimulateKeyPress(VK_LEFT);
        } else if (C.Way == hfcEditChange) {
          E->OnChange = Notify;
          SimulateText("q");
        } else {
          E->OnKeyPress = TKeyPressEvent([&](TObject*, char32_t&) { Free(); });
          SimulateText("q");
        }
        break;
      }
      case hfcListClick:
      case hfcListDragSelect:
      case hfcListKeyDown: {
        auto* L = new TListBox(F);
        L->SetParent(F);
        L->SetBounds(10, 10, 150, 120);
        L->Items()->Add("one");
        L->Items()->Add("two");
        Target = L;
        Pump();
        const TPoint First = L->ClientToScreen(TPoint(20, L->ItemRect(0).Top + 3));
        const TPoint Second = L->ClientToScreen(TPoint(20, L->ItemRect(1).Top + 3));
        if (C.Way == hfcListClick) {
          L->OnClick = Notify;
          SimulateClick(Second);
        } else if (C.Way == hfcListDragSelect) {
          SimulateMouseDown(First);
          Pump();
          L->OnClick = Notify;
          SimulateMouseMove(Second);
          Pump();
          SimulateMouseUp(Second);
        } else {
          L->SetFocus();
          Pump();
          L->OnKeyDown = TKeyEvent([&](TObject*, Word&, TShiftState) { Free(); });
          SimulateKeyPress(VK_DOWN);
        }
        break;
      }
      case hfcComboChange:
      case hfcComboSelect: {
        auto* B = MakeCombo(csDropDownList);
        B->SetFocus();
        Pump();
        if (C.Way == hfcComboChange) B->OnChange = Notify;
        else B->OnSelect = Notify;
        SimulateKeyPress(VK_DOWN);
        break;
      }
      case hfcComboDropDown:
      case hfcComboCloseUp: {
        auto* B = MakeCombo(csDropDownList);
        B->SetFocus();
        Pump();
        if (C.Way == hfcComboDropDown) {
          B->OnDropDown = Notify;
        } else {
          B->OnCloseUp = Notify;
          SimulateKeyPress(VK_F4);
          Pump();
        }
        SimulateKeyPress(VK_F4);
        break;
      }
      case hfcComboListPick: {
        auto* B = MakeCombo(csDropDown);
        B->SetFocus();
        Pump();
        SimulateKeyPress(VK_F4);
        Pump();
        ASSERT_TRUE(B->GetDroppedDown());
        B->OnCloseUp = Notify;
        const TRect R = B->DropDownRect();
        SimulateClick(TPoint(R.Left + 20, R.Top + B->GetItemHeight() + B->GetItemHeight() / 2));
        break;
      }
      case hfcChildResize: {
        auto* L = new TListBox(F);
        L->SetParent(F);
        L->SetAlign(alClient);
        Target = L;
        Pump();
        L->OnResize = Notify;
        F->SetBounds(100, 100, 450, 320);
        break;
      }
      case hfcCloseQuery:
      case hfcClose: {
        auto* B = new TButton(F);
        B->SetParent(F);
        B->SetBounds(10, 10, 80, 25);
        Target = B;
        B->OnClick = TNotifyEvent([&](TObject*) { F->Close(); });
        if (C.Way == hfcCloseQuery) F->OnCloseQuery = TCloseQueryEvent([&](TObject*, bool&) { Free(); });
        else F->OnClose = TCloseEvent([&](TObject*, TCloseAction&) { Free(); });
        Pump();
        SimulateClick(HfcMiddle(B));
        break;
      }
    }
    Pump();
    EXPECT_TRUE(Fired);
    EXPECT_EQ(FormWatch.Gone(), C.Frees == hfcForm);
    // The input that follows goes to what is left.
    if (!FormWatch.Gone()) {
      Other->SetFocus();
      Pump();
      SimulateText("z");
      Pump();
      EXPECT_EQ(Other->GetText(), "z");
      delete F;
    } else {
      SimulateKeyPress(VK_RIGHT);
      SimulateText("z");
      Pump();
    }
  }
}

}  // namespace
