// Docking demo: a main form with a dock panel on its left side. Three tool
// forms are dragged onto the panel with the mouse (into it, onto the bottom
// edge of the first, onto the right edge of the second), one splitter is
// dragged, and the form is rendered to dockingdemo.png (in the folder given
// as the argument). The layout's stream is printed as hexadecimal text.
#include <cstdio>
#include <map>
#include <memory>

#include "Classes.Streams.h"
#include "KxDockSupportControl.h"
#include "KxDockSupportProc.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// The part of a dock client the demo needs: a docked form is split on the
// side nearest the mouse.
class TEdgeClient : public IKxDockClient {
 public:
  explicit TEdgeClient(TControl* F) : Form(F) {}
  TControl* ParentForm() override { return Form; }
  bool DirectDrag() override { return false; }
  bool CanFloat() override { return true; }
  bool EnableCloseButton() override { return true; }
  bool ShowHint() override { return true; }
  bool IsDocked() override { return Form->HostDockSite() != nullptr; }
  void DoNCButtonDown(TWMNCHitMessage&, TMouseButton, TKxDockMouseStation) override {}
  void DoNCButtonUp(TWMNCHitMessage&, TMouseButton, TKxDockMouseStation) override {}
  void DoNCButtonDblClk(TWMNCHitMessage&, TMouseButton, TKxDockMouseStation) override {}
  void DoNCMouseMove(TWMNCHitMessage&, TKxDockMouseStation) override {}
  void DoFormShowHint(Integer, String&, bool&) override {}
  void FormStartDock(TKxDockDragDockObject*&) override {}
  void FormGetSiteInfo(TKxDockDragDockObject*, TControl*, TRect&, TPoint, bool& CanDock) override { CanDock = false; }
  void FormDockOver(TKxDockDragDockObject*, Integer, Integer, TDragState, bool&) override {}
  void FormPositionDockRect(TKxDockDragDockObject* Source) override { Source->PositionFloatingRect(); }
  void FormGetDockEdge(TKxDockDragDockObject*, TPoint P, TAlign& Align) override { Align = Form->GetDockEdge(P); }
  void FormDockDrop(TKxDockDragDockObject*, Integer, Integer) override {}
  void FormEndDock(TControl*, Integer, Integer) override {}
  TControl* Form;
};

std::map<TControl*, std::unique_ptr<TEdgeClient>> GClients;

IKxDockClient* FindClient(TControl* C) {
  auto I = GClients.find(C);
  return I == GClients.end() ? nullptr : I->second.get();
}

// A tool form whose caption starts a dock drag.
class TToolForm : public TForm {
 public:
  using TForm::TForm;
  void WndProc(TMessage& M) override {
    if (M.Msg == WM_NCLBUTTONDOWN && M.WParam == WPARAM(HTCAPTION)) {
      KxGlobalDockClient = FindClient(this);
      KxGlobalDockManager->BeginDrag(this, false, -1);
      return;
    }
    TForm::WndProc(M);
  }
};

void Pump() { Application->ProcessMessages(); }

void DragTo(TForm* Tool, const TPoint& To) {
  TRect R;
  GetWindowRect(Tool->Handle(), R);
  ResetInputState();
  SimulateMouseDown(TPoint(R.Left + 30, R.Top + 8));
  Pump();
  SimulateMouseMove(To);
  SimulateMouseMove(To);
  SimulateMouseUp(To);
  Pump();
}

}  // namespace

int main(int argc, char** argv) {
  String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  // The docking library makes the global dock manager when it loads.
  const TKxFindDockClientProc SavedFind = KxFindDockClient;
  KxFindDockClient = &FindClient;

  auto* Main = CreateNewForm<TForm>(nullptr);
  Main->SetName("Main");
  Main->SetCaption("Docking");
  Main->SetBounds(40, 40, 640, 420);
  auto* Panel = new TKxDockCustomPanel(Main);
  Panel->SetName("LeftPanel");
  Panel->SetParent(Main);
  Panel->SetWidth(320);
  Panel->SetAlign(alLeft);
  KxDockSetDockSite(Panel, true);
  auto* Memo = new TMemo(Main);
  Memo->SetParent(Main);
  Memo->SetAlign(alClient);
  Memo->SetText("Document area");
  Main->Show();
  Pump();

  const char* Names[] = {"Explorer", "Properties", "Output"};
  const TColor Colors[] = {clWindow, TColor(0xE8F0FF), TColor(0xE0FFE0)};
  TForm* Tools[3];
  for (int I = 0; I < 3; ++I) {
    auto* F = CreateNewForm<TToolForm>(nullptr);
    F->SetName(Names[I]);
    F->SetCaption(Names[I]);
    F->SetColor(Colors[I]);
    F->SetBounds(720, 60 + I * 160, 200, 140);
    F->SetDragKind(dkDock);
    F->SetDragMode(dmAutomatic);
    auto* L = new TLabel(F);
    L->SetParent(F);
    L->SetBounds(8, 8, 180, 16);
    L->SetCaption(String(Names[I]) + " panel");
    GClients[F] = std::make_unique<TEdgeClient>(F);
    F->Show();
    Tools[I] = F;
  }
  Pump();

  DragTo(Tools[0], Panel->ClientToScreen(TPoint(160, 200)));
  DragTo(Tools[1], Tools[0]->ClientToScreen(TPoint(100, Tools[0]->Height() - 4)));
  DragTo(Tools[2], Tools[1]->ClientToScreen(TPoint(Tools[1]->Width() - 4, 40)));
  // Give the explorer more room: its splitter moves down by 60 pixels.
  const TPoint Split = Panel->ClientToScreen(TPoint(100, Tools[0]->Top() + Tools[0]->Height() + 2));
  SimulateMouseDown(Split);
  SimulateMouseMove(Split + TPoint(0, 60));
  SimulateMouseUp(Split + TPoint(0, 60));
  Pump();

  for (TForm* F : Tools)
    std::printf("%-10s docked=%d bounds=(%d,%d,%d,%d)\n", F->GetName().c_str(), F->HostDockSite() == Panel,
                F->Left(), F->Top(), F->Width(), F->Height());
  TMemoryStream S;
  auto* Tree = static_cast<TKxDockTree*>(Panel->GetKxDockManager());
  Tree->SaveToStream(&S);
  std::printf("layout: %s\n", KxDockStreamDataToString(&S).c_str());
  SaveControlToPNG(Main, Folder + "dockingdemo.png");

  for (TForm* F : Tools) delete F;
  delete Main;
  KxGlobalDockClient = nullptr;
  GClients.clear();
  KxFindDockClient = SavedFind;
  return 0;
}
