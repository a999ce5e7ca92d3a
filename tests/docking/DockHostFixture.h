// Client forms dragged onto each other to build conjoin and tab hosts.
#pragma once

#include "DockServerFixture.h"
#include "KxDockControlForm.hosts.h"
#include "KxDockDelphiStyle.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"

namespace dockserver {

// The dock styles a program can start with.
enum class TDockKind { Basic, Delphi, VC, VID, VSNet, VIDVC };

class DockHosts : public DockServerClient {
 protected:
  void TearDown() override {
    Pump();
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
    // Hosts belong to the application: the emptied ones go here.
    FreeAllDockableForm();
    DockServerClient::TearDown();
  }
  // A tool form large enough to show two docked forms side by side.
  TForm* Big(const char* Name, Integer X, Integer Y) {
    TForm* F = Tool(Name, X, Y);
    F->SetBounds(X, Y, 280, 200);
    Pump();
    return F;
  }
  static void Drag(const TPoint& From, const TPoint& To) {
    SimulateMouseDown(From);
    Pump();
    SimulateMouseMove(TPoint((From.X + To.X) / 2, (From.Y + To.Y) / 2));
    SimulateMouseMove(To);
    Pump();
    SimulateMouseUp(To);
    Pump();
  }
  // F dragged by its caption to a client point of Target.
  void DragOnto(TForm* F, TControl* Target, Integer X, Integer Y) {
    F->SetFocus();
    Pump();
    Drag(CaptionOf(F), Target->ClientToScreen(TPoint(X, Y)));
  }
  // A docked form dragged by its grabber (the strip above it) to a screen
  // point.
  static void DragOutByGrabber(TControl* F, const TPoint& To) {
    Drag(F->Parent()->ClientToScreen(TPoint(F->Left() + 12, F->Top() - 9)), To);
  }
  static TKxDockConjoinHostForm* ConjoinHostOf(TControl* F) {
    auto* P = dynamic_cast<TKxDockConjoinPanel*>(F->HostDockSite());
    return P ? dynamic_cast<TKxDockConjoinHostForm*>(P->Parent()) : nullptr;
  }
  static TKxDockTabHostForm* TabHostOf(TControl* F) {
    auto* P = dynamic_cast<TKxDockTabPageControl*>(F->HostDockSite());
    return P ? P->GetParentForm() : nullptr;
  }
  static Integer HostCount() { return KxGlobalDockRegistry()->GetDockableFormCount(); }
  // A spot of the screen no form covers.
  static TPoint Empty() { return TPoint(300, 800); }
  // Every tool form, host, the main form and its server go, and a new main
  // form starts with a style of kind K named StyleName, as a program
  // starting afresh has them: no form has been docked anywhere yet.
  void Restart(TDockKind K, const char* StyleName) {
    Pump();
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
    FreeAllDockableForm();
    delete Main;
    Main = nullptr;
    Pump();
    ResetInputState();
    NewMain();
    TKxDockBasicStyle* S = nullptr;
    switch (K) {
      case TDockKind::Basic: S = new TKxDockBasicStyle(Main); break;
      case TDockKind::Delphi: S = new TKxDockDelphiStyle(Main); break;
      case TDockKind::VC: S = new TKxDockVCStyle(Main); break;
      case TDockKind::VID: S = new TKxDockVIDStyle(Main); break;
      case TDockKind::VSNet: S = new TKxDockVSNetStyle(Main); break;
      case TDockKind::VIDVC: S = new TKxDockVIDVCStyle(Main); break;
    }
    S->SetName(StyleName);
    S->AfterConstruction();
    Server->SetDockStyle(S);
    Style = S;
    Main->SetBounds(100, 100, 600, 500);
    Pump();
  }
};

}  // namespace dockserver
