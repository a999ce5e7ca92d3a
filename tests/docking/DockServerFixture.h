// A main form with a dock server and a basic style, and tool forms with
// dock clients, shared by the dock component tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxDockControlForm.h"
#include "KxDockControlForm.routines.h"
#include "KxDockSupportProc.h"
#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace dockserver {

using namespace vcl;
using namespace kx;

using testsupport::Pump;

// A form read back from its binary image, or through form text.
inline std::unique_ptr<TForm> ReadBack(TForm* F, bool ThroughText) {
  if (ThroughText) return formtext::ReadForm(formtext::TextOf(F));
  TMemoryStream Bin;
  Bin.WriteComponent(F);
  Bin.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Bin.ReadComponent(Copy.get());
  return Copy;
}

class DockServerClient : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    ASSERT_NE(KxGlobalDockRegistry(), nullptr) << "the docking unit makes the global dock manager";
    NewMain();
  }
  // The main form with its style and server, shown.
  void NewMain() {
    Main = CreateNewForm<TForm>(nullptr);
    Main->SetName("Main");
    Main->SetBounds(100, 100, 600, 400);
    Style = new TKxDockBasicStyle(Main);
    Style->SetName("Style");
    Server = new TKxDockServer(Main);
    Server->SetName("Server");
    Server->SetDockStyle(Style);
    Main->Show();
    Pump();
  }
  void TearDown() override {
    Pump();
    for (auto* F : Tools) delete F;
    delete Main;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }
  TForm* Tool(const char* Name, Integer X = 800, Integer Y = 120) {
    auto* F = CreateNewForm<TForm>(nullptr);
    F->SetName(Name);
    F->SetText(Name);
    F->SetBounds(X, Y, 160, 120);
    auto* C = new TKxDockClient(F);
    C->SetName("DockClient");
    C->SetDockStyle(Style);
    Tools.push_back(F);
    F->Show();
    Pump();
    return F;
  }
  static TKxDockClient* ClientOf(TForm* F) { return dynamic_cast<TKxDockClient*>(KxFindDockBaseControl(F)); }
  static TPoint CaptionOf(TForm* F) {
    TRect R;
    GetWindowRect(F->Handle(), R);
    return TPoint(R.Left + 30, R.Top + 8);
  }
  // Presses on a form's caption and lets go at a point of the main form's
  // client area.
  void DragTo(TForm* F, Integer X, Integer Y) {
    F->SetFocus();
    Pump();
    const TPoint To = Main->ClientToScreen(TPoint(X, Y));
    SimulateMouseDown(CaptionOf(F));
    Pump();
    SimulateMouseMove(To);
    SimulateMouseMove(To);
    Pump();
    SimulateMouseUp(To);
    Pump();
  }

  TForm* Main = nullptr;
  TKxDockBasicStyle* Style = nullptr;
  TKxDockServer* Server = nullptr;
  std::vector<TForm*> Tools;
};

}  // namespace dockserver
