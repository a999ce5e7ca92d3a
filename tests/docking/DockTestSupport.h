// Forms, a dock panel and a small dock client shared by the docking tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "KxDockSupportControl.h"
#include "KxDockSupportProc.h"
#include "DockZoneShape.h"
#include "KxDockTree.h"
#include "vcl/Forms.h"
#include "../support/FormSupport.h"

namespace docktest {

using namespace vcl;
using namespace kx;

// A dock client that answers for one form the way a plain style does: the
// side of a docked form is the edge nearest the mouse.
class TTestDockClient : public IKxDockClient {
 public:
  explicit TTestDockClient(TControl* AForm) : Form(AForm) {}
  TControl* ParentForm() override { return Form; }
  bool DirectDrag() override { return false; }
  bool CanFloat() override { return Floatable; }
  bool EnableCloseButton() override { return CloseButton; }
  bool ShowHint() override { return true; }
  bool IsDocked() override { return Form->HostDockSite() != nullptr; }
  void DoNCButtonDown(TWMNCHitMessage& M, TMouseButton, TKxDockMouseStation) override { Seen.push_back("down " + std::to_string(M.HitTest)); }
  void DoNCButtonUp(TWMNCHitMessage& M, TMouseButton, TKxDockMouseStation) override { Seen.push_back("up " + std::to_string(M.HitTest)); }
  void DoNCButtonDblClk(TWMNCHitMessage&, TMouseButton, TKxDockMouseStation) override { Seen.push_back("dblclk"); }
  void DoNCMouseMove(TWMNCHitMessage&, TKxDockMouseStation) override {}
  void DoFormShowHint(Integer, String&, bool&) override {}
  void FormStartDock(TKxDockDragDockObject*&) override {}
  void FormGetSiteInfo(TKxDockDragDockObject*, TControl*, TRect&, TPoint, bool& CanDock) override { CanDock = false; }
  void FormDockOver(TKxDockDragDockObject*, Integer, Integer, TDragState, bool&) override {}
  void FormPositionDockRect(TKxDockDragDockObject* Source) override { Source->PositionFloatingRect(); }
  void FormGetDockEdge(TKxDockDragDockObject*, TPoint MousePos, TAlign& DropAlign) override {
    DropAlign = Form->GetDockEdge(MousePos);
  }
  void FormDockDrop(TKxDockDragDockObject*, Integer, Integer) override {}
  void FormEndDock(TControl*, Integer, Integer) override {}

  TControl* Form;
  bool Floatable = true;
  bool CloseButton = true;
  std::vector<std::string> Seen;
};

inline std::map<TControl*, TTestDockClient*>& Clients() {
  static std::map<TControl*, TTestDockClient*> M;
  return M;
}

inline IKxDockClient* FindTestClient(TControl* C) {
  auto I = Clients().find(C);
  return I == Clients().end() ? nullptr : I->second;
}

// A dockable tool form: a press on its caption starts a dock drag, as the
// dock client component does.
class TToolForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_NCLBUTTONDOWN && M.WParam == WPARAM(HTCAPTION)) {
      KxGlobalDockClient = FindTestClient(this);
      KxGlobalDockManager->BeginDrag(this, false, -1);
      return;
    }
    TForm::WndProc(M);
  }
};

using testsupport::At;
using testsupport::Pump;

// A host form with one dock panel, and dockable tool forms with clients.
class DockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    // A plain drag manager and test clients stand in for the installed ones
    // while the test runs.
    SavedManager = KxGlobalDockManager;
    SavedFind = KxFindDockClient;
    KxGlobalDockManager = new TKxDockManager;
    KxFindDockClient = &FindTestClient;
    Host = CreateNewForm<TForm>(nullptr);
    Host->SetName("Host");
    Host->SetBounds(100, 100, 500, 400);
    Panel = new TKxDockCustomPanel(Host);
    Panel->SetName("Panel");
    Panel->SetParent(Host);
    Panel->SetBounds(10, 10, 300, 200);
    KxDockSetDockSite(Panel, true);
    Host->Show();
    Pump();
  }
  void TearDown() override {
    Pump();
    // Forms still docked go with their site: free them first.
    for (auto* F : Tools) delete F;
    delete Host;
    for (auto& [C, Client] : Clients()) delete Client;
    Clients().clear();
    KxGlobalDockClient = nullptr;
    KxFindDockClient = SavedFind;
    delete KxGlobalDockManager;
    KxGlobalDockManager = SavedManager;
    Pump();
    ResetInputState();
    FreezeTickCount(false);
  }
  TToolForm* Tool(const char* Name, Integer X = 700, Integer Y = 100) {
    auto* F = CreateNewForm<TToolForm>(nullptr);
    F->SetName(Name);
    F->SetText(Name);
    F->SetBounds(X, Y, 160, 120);
    F->SetDragKind(dkDock);
    F->SetDragMode(dmAutomatic);
    Clients()[F] = new TTestDockClient(F);
    Tools.push_back(F);
    F->Show();
    Pump();
    return F;
  }
  TTestDockClient* ClientOf(TControl* F) { return Clients()[F]; }
  TKxDockTree* Tree() { return static_cast<TKxDockTree*>(Panel->GetKxDockManager()); }
  static std::string Shape(TKxDockZone* Z) { return DockZoneShape(Z); }
  std::string Shape() { return Shape(Tree()->TopZone()); }
  // Drags from one screen point to another with the left button.
  static void Drag(const TPoint& From, const TPoint& To) {
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
    SimulateMouseMove(To);
    SimulateMouseUp(To);
    Pump();
  }
  // A point on the caption of a floating form.
  static TPoint Caption(TForm* F) {
    TRect R;
    GetWindowRect(F->Handle(), R);
    return TPoint(R.Left + 30, R.Top + 8);
  }

  TForm* Host = nullptr;
  TKxDockCustomPanel* Panel = nullptr;
  TKxDockManager* SavedManager = nullptr;
  TKxFindDockClientProc SavedFind = nullptr;
  std::vector<TForm*> Tools;
};

}  // namespace docktest
