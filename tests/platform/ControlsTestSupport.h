// Small controls and helpers the control and form tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace ctltest {

using namespace vcl;

// A message log shared by the test controls: "Name:MESSAGE" entries.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> L;
  return L;
}

inline std::string MsgName(UINT M) {
  switch (M) {
    case WM_SETFOCUS: return "WM_SETFOCUS";
    case WM_KILLFOCUS: return "WM_KILLFOCUS";
    case CM_ENTER: return "CM_ENTER";
    case CM_EXIT: return "CM_EXIT";
    case CM_FOCUSCHANGED: return "CM_FOCUSCHANGED";
    case CM_MOUSEENTER: return "CM_MOUSEENTER";
    case CM_MOUSELEAVE: return "CM_MOUSELEAVE";
    case CM_CONTROLLISTCHANGE: return "CM_CONTROLLISTCHANGE";
    case CM_CONTROLCHANGE: return "CM_CONTROLCHANGE";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_CHAR: return "WM_CHAR";
    case WM_MOUSEMOVE: return "WM_MOUSEMOVE";
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case CM_ACTIVATE: return "CM_ACTIVATE";
    case CM_DEACTIVATE: return "CM_DEACTIVATE";
    default: return "";
  }
}

// Logs the messages it names (MsgName), then handles them as usual.
template <class Base>
class TLogged : public Base {
 public:
  using Base::Base;
  void WndProc(TMessage& M) override {
    std::string N = MsgName(M.Msg);
    if (!N.empty() && Logging) Log().push_back(this->GetName() + ":" + N);
    Base::WndProc(M);
  }
  bool Logging = true;
};

// A windowed container that fills itself with its colour.
class TTestPanel : public TLogged<TCustomControl> {
  VCL_DECLARE_CLASS(TTestPanel, TCustomControl)
 public:
  explicit TTestPanel(TComponent* AOwner) : TLogged<TCustomControl>(AOwner) {
    ControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csOpaque, csDoubleClicks};
    SetBounds(0, 0, 100, 60);
    FColor = clBtnFace;
    FParentColor = false;
  }

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

// A focusable control that records key events.
class TTestEdit : public TLogged<TCustomControl> {
  VCL_DECLARE_CLASS(TTestEdit, TCustomControl)
  VCL_BEGIN_MESSAGE_MAP
    VCL_MESSAGE_HANDLER(WM_GETDLGCODE, WMGetDlgCode, TMessage)
  VCL_END_MESSAGE_MAP(TCustomControl)
 public:
  explicit TTestEdit(TComponent* AOwner) : TLogged<TCustomControl>(AOwner) {
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetBounds(0, 0, 80, 21);
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
  }
  std::string Typed;
  Integer DlgCode = 0;

 protected:
  void WMGetDlgCode(TMessage& M) { M.Result = DlgCode; }
  void KeyPress(Char& Key) override {
    Typed += Key;
    TCustomControl::KeyPress(Key);
  }
  void Paint() override {
    Canvas()->Brush()->SetColor(GetColor());
    Canvas()->FillRect(GetClientRect());
  }
};

// A graphic control that fills itself with its colour.
class TTestBox : public TLogged<TGraphicControl> {
  VCL_DECLARE_CLASS(TTestBox, TGraphicControl)
 public:
  explicit TTestBox(TComponent* AOwner) : TLogged<TGraphicControl>(AOwner) {
    ControlStyle = TControlStyle{csCaptureMouse, csClickEvents, csDoubleClicks};
    SetBounds(0, 0, 40, 20);
    FColor = clRed;
    FParentColor = false;
  }
  // Paints this far outside its bounds too, to show clipping.
  Integer Overdraw = 0;

 protected:
  void Paint() override {
    Canvas()->Brush()->SetColor(GetColor());
    TRect R = GetClientRect();
    InflateRect(R, Overdraw, Overdraw);
    Canvas()->FillRect(R);
  }
};

// Screen point of a control's client point.
using testsupport::At;

// Pumps the queue (and the mouse tracking that follows it).
using testsupport::Pump;

// Each test starts with a quiet, frozen world and leaves none of its forms.
class ControlsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    Log().clear();
    Pump();
  }
  void TearDown() override {
    Pump();
    Application->SetModalHook(nullptr);
    Application->SetMessageBoxHook(nullptr);
    Application->OnException = nullptr;
    Application->OnIdle = nullptr;
    Application->OnShowHint = nullptr;
    Application->CancelHint();
    Application->ResetTerminated();
    ResetInputState();
    FreezeTickCount(false);
  }
};

// After input whose handler freed a control (or its whole form): keys and
// text that follow reach nothing of a freed form, and when the form stays,
// the control Other left on it takes typed text. Frees a form that stays.
inline void ExpectTheFormGoesOn(bool FormGone, TForm* F, TWinControl* Other) {
  if (FormGone) {
    SimulateKeyPress(VK_DOWN);
    SimulateText("z");
    Pump();
    return;
  }
  Other->SetFocus();
  Pump();
  SimulateText("z");
  Pump();
  EXPECT_EQ(Other->GetText(), "z");
  delete F;
}

}  // namespace ctltest
