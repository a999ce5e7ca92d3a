// Docking demo: a main form with a dock server, which gives it a dock panel
// on each side. Three tool forms with dock clients are dragged by their
// captions: two into the left panel (the second beside the first), one into
// the bottom panel; one splitter is dragged, and the form
// is rendered to dockingdemo.png (in the folder given as the argument). The
// left panel's layout stream is printed as hexadecimal text.
#include <cstdio>
#include <memory>

#include "Classes.Streams.h"
#include "KxDockControlForm.h"
#include "KxDockSupportControl.h"
#include "KxDockSupportProc.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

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

  auto* Main = CreateNewForm<TForm>(nullptr);
  Main->SetName("Main");
  Main->SetCaption("Docking");
  Main->SetBounds(40, 40, 640, 420);
  auto* Style = new TKxDockBasicStyle(Main);
  Style->SetName("DockStyle");
  auto* Server = new TKxDockServer(Main);
  Server->SetName("DockServer");
  Server->SetDockStyle(Style);
  TKxDockPanel* Panel = Server->DockPanel(dpLeft);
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
    auto* F = CreateNewForm<TForm>(nullptr);
    F->SetName(Names[I]);
    F->SetCaption(Names[I]);
    F->SetColor(Colors[I]);
    F->SetBounds(720, 60 + I * 160, 200, 140);
    auto* Client = new TKxDockClient(F);
    Client->SetName("DockClient");
    Client->SetDockStyle(Style);
    Client->SetLRDockWidth(260);
    auto* L = new TLabel(F);
    L->SetParent(F);
    L->SetBounds(8, 8, 180, 16);
    L->SetCaption(String(Names[I]) + " panel");
    F->Show();
    Tools[I] = F;
  }
  Pump();

  DragTo(Tools[0], Main->ClientToScreen(TPoint(3, 200)));
  DragTo(Tools[1], Tools[0]->ClientToScreen(TPoint(100, Tools[0]->Height() - 60)));
  DragTo(Tools[2], Main->ClientToScreen(TPoint(400, Main->ClientHeight() - 3)));
  // Give the explorer more room: its splitter moves right by 40 pixels.
  const TPoint Split = Panel->ClientToScreen(TPoint(Tools[0]->Left() + Tools[0]->Width() + 2, 100));
  SimulateMouseDown(Split);
  SimulateMouseMove(Split + TPoint(40, 0));
  SimulateMouseUp(Split + TPoint(40, 0));
  Pump();

  for (TForm* F : Tools)
    std::printf("%-10s in=%s bounds=(%d,%d,%d,%d)\n", F->GetName().c_str(),
                F->HostDockSite() ? F->HostDockSite()->GetName().c_str() : "-",
                F->Left(), F->Top(), F->Width(), F->Height());
  TMemoryStream S;
  auto* Tree = static_cast<TKxDockTree*>(Panel->GetKxDockManager());
  Tree->SaveToStream(&S);
  std::printf("layout: %s\n", KxDockStreamDataToString(&S).c_str());
  SaveControlToPNG(Main, Folder + "dockingdemo.png");

  for (TForm* F : Tools) delete F;
  delete Main;
  return 0;
}
