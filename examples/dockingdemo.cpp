// Docking demo: a main form with a dock server, which gives it a dock panel
// on each side. Tool forms with dock clients are dragged by their captions:
// two into the left panel (the second beside the first); Messages onto the
// middle of Output, which makes a tab host, and the tab host into the bottom
// panel; Watch onto the left edge of Search, which joins them in a floating
// conjoin host. One splitter is dragged, and the main form is rendered to
// dockingdemo.png and the conjoin host to dockingdemo-conjoin.png (in the
// folder given as the argument). The left panel's layout stream is printed
// as hexadecimal text. All of it runs once in the basic style and once in
// the Delphi style, whose pictures are dockingdemo-delphi.png and
// dockingdemo-delphi-conjoin.png. The VC style, where forms dock only into
// the server's panels, runs its own round: two forms side by side widen the
// left panel, two go below each other in the bottom panel and two in the
// right one, whose lower form is maximised with its expand button; its
// picture is dockingdemo-vc.png. The gradient-caption style runs the first
// round again (dockingdemo-vid.png, dockingdemo-vid-conjoin.png), where the
// tab host is made by dropping onto a form's title bar. With --display the
// forms open on the X display instead, until the main form is closed
// (--display delphi, vc or vid for those styles). The gradient-caption
// docking with the VC grabbers runs the first round once more
// (dockingdemo-vidvc.png), and Properties' expand button gives it the left
// panel's height. The auto-hide style runs it too (dockingdemo-vsnet.png):
// Explorer is pinned into the left channel and back, Properties and the tab
// host stay in the left and the bottom channels, and Properties slides out
// of its channel over the document; on the display (--display vsnet) the
// popups slide in and out as the mouse rests on the tabs and leaves them.
#include <cstdio>
#include <memory>

#include "Classes.Streams.h"
#include "DemoDisplay.h"
#include "KxDockControlForm.h"
#include "KxDockControlForm.hosts.h"
#include "KxDockDelphiStyle.h"
#include "KxDockVCStyle.h"
#include "KxDockVIDStyle.h"
#include "KxDockVIDVCStyle.h"
#include "KxDockVSNetStyle.h"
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

enum TDemoStyle { dsBasic, dsDelphi, dsVC, dsVID, dsVIDVC, dsVSNet };

TKxDockBasicStyle* MakeStyle(TDemoStyle Kind, TComponent* Owner) {
  TKxDockBasicStyle* S = Kind == dsDelphi ? new TKxDockDelphiStyle(Owner)
                         : Kind == dsVC   ? static_cast<TKxDockBasicStyle*>(new TKxDockVCStyle(Owner))
                         : Kind == dsVID  ? static_cast<TKxDockBasicStyle*>(new TKxDockVIDStyle(Owner))
                         : Kind == dsVIDVC ? static_cast<TKxDockBasicStyle*>(new TKxDockVIDVCStyle(Owner))
                         : Kind == dsVSNet ? static_cast<TKxDockBasicStyle*>(new TKxDockVSNetStyle(Owner))
                                          : new TKxDockBasicStyle(Owner);
  S->AfterConstruction();
  return S;
}

// Clicks the expand button on the grabber of F, docked in Site.
void ClickExpand(TForm* F, TWinControl* Site) {
  auto* Tree = dynamic_cast<TKxDockTree*>(Site->DockManager());
  if (!Tree || F->HostDockSite() != Site) return;
  for (Integer Y = F->Top() - 18; Y < F->Top() + 40; ++Y)
    for (Integer X = F->Left() - 18; X < F->Left() + F->Width(); ++X) {
      Integer HT = 0;
      if (Tree->HitTest(TPoint(X, Y), HT) == F && HT == HT_DOCK_EXPAND) {
        const TPoint At = Site->ClientToScreen(TPoint(X + 2, Y + 2));
        SimulateMouseDown(At);
        Pump();
        SimulateMouseUp(At);
        Pump();
        return;
      }
    }
}

// The VC round: every form goes into a panel of the server.
void DockVC(TForm* Main, TKxDockServer* Server, TForm* const* Tools) {
  // Panels here grow with their forms: room for two columns on the left.
  Main->SetBounds(40, 40, 900, 560);
  for (int I = 0; I < 6; ++I) {
    Tools[I]->SetLRDockWidth(170);
    Tools[I]->SetBounds(1000 + (I % 2) * 220, 60 + (I / 2) * 170, 200, 140);
  }
  Pump();
  DragTo(Tools[0], Main->ClientToScreen(TPoint(3, 200)));
  TKxDockPanel* Left = Server->DockPanel(dpLeft);
  // Beside Explorer: the left panel widens by the form's dock width.
  DragTo(Tools[1], Left->ClientToScreen(TPoint(Left->Width() + 4, 120)));
  DragTo(Tools[2], Main->ClientToScreen(TPoint(400, Main->ClientHeight() - 3)));
  TKxDockPanel* Bottom = Server->DockPanel(dpBottom);
  DragTo(Tools[3], Bottom->ClientToScreen(TPoint(Bottom->Width() - 20, 40)));
  DragTo(Tools[4], Main->ClientToScreen(TPoint(Main->ClientWidth() - 3, 100)));
  TKxDockPanel* Right = Server->DockPanel(dpRight);
  DragTo(Tools[5], Right->ClientToScreen(TPoint(40, Right->Height() - 100)));
  // Watch's expand button gives it the right panel's height but 20 pixels.
  ClickExpand(Tools[5], Right);
}

// The auto-hide round, after the first one: forms pinned into the channels
// and back, and one slid out of its channel.
void PinAndSlide(TKxDockServer* Server, TForm* const* Tools, TForm* TabHost, bool OnDisplay) {
  auto* Left = dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanel(dpLeft));
  auto* Bottom = dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanel(dpBottom));
  if (!Left || !Bottom || Tools[0]->HostDockSite() != Left || Tools[1]->HostDockSite() != Left) return;
  // The pin of Explorer's title bar moves it into the channel; the pin of
  // the popup panel docks it back.
  Left->DoAutoHideControl(Tools[0]);
  Pump();
  if (Left->VSChannel && Tools[0]->HostDockSite() == Left->VSChannel->VSPopupPanel)
    Left->VSChannel->VSPopupPanel->DoAutoHideControl(Tools[0]);
  Left->DoAutoHideControl(Tools[1]);
  if (TabHost->HostDockSite() == Bottom) Bottom->DoAutoHideControl(TabHost);
  Pump();
  if (!Left->VSChannel) return;
  Left->VSChannel->PopupDockForm(Tools[1]);
  // Off the display the platform clock is stepped through the slide.
  if (!OnDisplay)
    for (int T = 0; T < 50; ++T) {
      AdvanceTickCount(10);
      Pump();
    }
  for (TKxDockVSNETPanel* P : {Left, Bottom})
    if (TKxDockVSChannel* C = P->VSChannel)
      std::printf("%s: %d tab(s) in %d block(s), popup %s at (%d,%d,%d,%d)\n", C->GetName().c_str(),
                  [&] {
                    int N = 0;
                    for (Integer I = 0; I < C->GetBlockCount(); ++I) N += int(C->GetBlock(I)->PaneCount());
                    return N;
                  }(),
                  int(C->GetBlockCount()), C->VSPopupPanel->GetVisible() ? "shown" : "hidden",
                  C->VSPopupPanel->Left(), C->VSPopupPanel->Top(), C->VSPopupPanel->Width(),
                  C->VSPopupPanel->Height());
}

// Every auto-hidden form back into its side panel, before the forms are
// freed.
void UnpinAll(TKxDockServer* Server) {
  for (TKxDockPosition P : {dpLeft, dpRight, dpTop, dpBottom}) {
    auto* Side = dynamic_cast<TKxDockVSNETPanel*>(Server->DockPanel(P));
    TKxDockVSPopupPanel* Popup = Side && Side->VSChannel ? Side->VSChannel->VSPopupPanel : nullptr;
    for (int Guard = 0; Popup && Popup->DockClientCount() > 0 && Guard < 16; ++Guard)
      if (auto* F = dynamic_cast<TCustomForm*>(Popup->DockClients(0))) Popup->DoAutoHideControl(F);
  }
  Pump();
}

// The whole demo in one style; Suffix tells its pictures apart.
int Run(TDemoStyle Kind, const String& Folder, const String& Suffix, bool OnDisplay) {
  auto* Main = CreateNewForm<TForm>(nullptr);
  Main->SetName("Main");
  Main->SetCaption("Docking");
  Main->SetBounds(40, 40, 640, 420);
  TKxDockBasicStyle* Style = MakeStyle(Kind, Main);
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

  const char* Names[] = {"Explorer", "Properties", "Output", "Messages", "Search", "Watch"};
  const TColor Colors[] = {clWindow, TColor(0xE8F0FF), TColor(0xE0FFE0), TColor(0xFFF0E0), TColor(0xF0E0FF),
                           TColor(0xE0FFFF)};
  constexpr int Count = 6;
  TForm* Tools[Count];
  for (int I = 0; I < Count; ++I) {
    auto* F = CreateNewForm<TForm>(nullptr);
    F->SetName(Names[I]);
    F->SetCaption(Names[I]);
    F->SetColor(Colors[I]);
    F->SetBounds(I < 3 ? 720 : 960, 60 + (I % 3) * 160, 200, 140);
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

  if (Kind == dsVC) {
    DockVC(Main, Server, Tools);
    for (TForm* F : Tools)
      std::printf("%-10s in=%s bounds=(%d,%d,%d,%d)\n", F->GetName().c_str(),
                  F->HostDockSite() ? F->HostDockSite()->GetName().c_str() : "-", F->Left(), F->Top(), F->Width(),
                  F->Height());
    if (OnDisplay) {
      demo::RunUntilClosed(Main);
    } else {
      TMemoryStream S;
      static_cast<TKxDockTree*>(Server->DockPanel(dpRight)->GetKxDockManager())->SaveToStream(&S);
      std::printf("right panel layout: %s\n", KxDockStreamDataToString(&S).c_str());
      SaveControlToPNG(Main, Folder + "dockingdemo" + Suffix + ".png");
    }
    for (TForm* F : Tools) delete F;
    delete Main;
    return 0;
  }
  DragTo(Tools[0], Main->ClientToScreen(TPoint(3, 200)));
  DragTo(Tools[1], Tools[0]->ClientToScreen(TPoint(100, Tools[0]->Height() - 60)));
  // Messages onto the middle of Output: the two become tabs of a new host,
  // which then docks into the bottom panel by its caption.
  const bool TitleDrop = Kind == dsVID || Kind == dsVIDVC || Kind == dsVSNet;
  DragTo(Tools[3], Tools[2]->ClientToScreen(TitleDrop ? TPoint(60, -8)  // the title bar
                                                            : TPoint(Tools[2]->ClientWidth() / 2, Tools[2]->ClientHeight() / 2)));
  auto* Tabs = dynamic_cast<TKxDockTabPageControl*>(Tools[2]->HostDockSite());
  if (!Tabs) {
    std::fprintf(stderr, "no tab host was made\n");
    return 1;
  }
  TKxDockTabHostForm* TabHost = Tabs->GetParentForm();
  DragTo(TabHost, Main->ClientToScreen(TPoint(400, Main->ClientHeight() - 3)));
  // Watch onto the left edge of Search: a floating conjoin host.
  DragTo(Tools[5], Tools[4]->ClientToScreen(TPoint(4, Tools[4]->ClientHeight() / 2)));
  auto* Conjoin = dynamic_cast<TKxDockConjoinPanel*>(Tools[4]->HostDockSite());
  if (!Conjoin) {
    std::fprintf(stderr, "no conjoin host was made\n");
    return 1;
  }
  TKxDockableForm* ConjoinHost = Conjoin->GetParentForm();
  ConjoinHost->SetBounds(720, 520, 420, 180);
  // Give the explorer more room: its splitter moves right by 40 pixels.
  const TPoint Split = Panel->ClientToScreen(TPoint(Tools[0]->Left() + Tools[0]->Width() + 2, 100));
  SimulateMouseDown(Split);
  SimulateMouseMove(Split + TPoint(40, 0));
  SimulateMouseUp(Split + TPoint(40, 0));
  Pump();
  if (Kind == dsVIDVC) ClickExpand(Tools[1], Panel);
  if (Kind == dsVSNet) {
    if (!OnDisplay) FreezeTickCount(true);
    PinAndSlide(Server, Tools, TabHost, OnDisplay);
  }

  for (TForm* F : Tools)
    std::printf("%-10s in=%s bounds=(%d,%d,%d,%d)\n", F->GetName().c_str(),
                F->HostDockSite() ? F->HostDockSite()->GetName().c_str() : "-",
                F->Left(), F->Top(), F->Width(), F->Height());
  std::printf("tab host %s in=%s, conjoin host %s caption=\"%s\"\n", TabHost->GetName().c_str(),
              TabHost->HostDockSite() ? TabHost->HostDockSite()->GetName().c_str() : "-",
              ConjoinHost->GetName().c_str(), ConjoinHost->GetText().c_str());
  if (OnDisplay) {
    demo::RunUntilClosed(Main);
    UnpinAll(Server);
    for (TForm* F : Tools) delete F;
    FreeAllDockableForm();
    delete Main;
    return 0;
  }
  TMemoryStream S;
  auto* Tree = static_cast<TKxDockTree*>(Panel->GetKxDockManager());
  Tree->SaveToStream(&S);
  std::printf("layout: %s\n", KxDockStreamDataToString(&S).c_str());
  SaveControlToPNG(Main, Folder + "dockingdemo" + Suffix + ".png");
  if (Kind != dsVSNet && Kind != dsVIDVC)
    SaveControlToPNG(ConjoinHost, Folder + "dockingdemo" + Suffix + "-conjoin.png");
  FreezeTickCount(false);

  UnpinAll(Server);
  for (TForm* F : Tools) delete F;
  FreeAllDockableForm();
  delete Main;
  return 0;
}

int main(int argc, char** argv) {
  bool Failed;
  const bool OnDisplay = demo::WantsDisplay(argc, argv, Failed);
  if (Failed) return 1;
  if (OnDisplay) {
    const String Which = argc > 2 ? String(argv[2]) : String();
    const TDemoStyle Kind = Which == "delphi" ? dsDelphi
                            : Which == "vc"   ? dsVC
                            : Which == "vid"  ? dsVID
                            : Which == "vidvc" ? dsVIDVC
                            : Which == "vsnet" ? dsVSNet
                                               : dsBasic;
    return Run(Kind, String(), String(), true);
  }
  const String Folder = argc > 1 ? IncludeTrailingPathDelimiter(String(argv[1])) : String();
  if (int R = Run(dsBasic, Folder, String(), false)) return R;
  if (int R = Run(dsDelphi, Folder, "-delphi", false)) return R;
  if (int R = Run(dsVC, Folder, "-vc", false)) return R;
  if (int R = Run(dsVID, Folder, "-vid", false)) return R;
  if (int R = Run(dsVIDVC, Folder, "-vidvc", false)) return R;
  return Run(dsVSNet, Folder, "-vsnet", false);
}
