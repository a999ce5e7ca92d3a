// What the nonvisual family's tests share: the message loop run until
// something holds, console launchers, processes read from /proc, and a host
// form with a merge manager.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "Classes.h"
#include "FormSupport.h"
#include "KxCreateProcess.h"
#include "KxMergeManager.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace nonvisualtest {

using namespace vcl;
using namespace kx;

// Runs the message loop (synchronized calls and posted notices) until Done
// or a generous limit; the limit only stops a fault from hanging the suite.
inline bool PumpUntilSynced(const std::function<bool()>& Done) {
  auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > Until) return false;
    CheckSynchronize(5);
    testsupport::Pump();
  }
  return true;
}

// A launcher for CommandLine with Options, not started.
inline std::unique_ptr<TKxCreateProcess> ConsoleProcess(const String& CommandLine,
                                                        TKxConsoleOptions Options = {coRedirect}) {
  std::unique_ptr<TKxCreateProcess> P(new TKxCreateProcess(nullptr));
  P->SetCommandLine(CommandLine);
  P->SetConsoleOptions(Options);
  return P;
}

// The state letter of a process in /proc ('Z' for a zombie), 0 when gone.
inline char ProcState(pid_t Pid) {
  char Path[64];
  snprintf(Path, sizeof Path, "/proc/%d/stat", int(Pid));
  FILE* F = fopen(Path, "r");
  if (!F) return 0;
  char Buf[512] = {};
  size_t N = fread(Buf, 1, sizeof Buf - 1, F);
  fclose(F);
  const char* Paren = strrchr(Buf, ')');
  return N && Paren ? Paren[2] : 0;
}

// A shown host form (500 by 400) with a main menu ("File", group 0) and a
// client-aligned frame its merge manager shows the merged forms in.
// BeforeShow runs just before the host is shown.
class MergeHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host.reset(CreateNewForm<TForm>(nullptr));
    Host->SetBounds(0, 0, 500, 400);
    HostMenu = new TMainMenu(Host.get());
    AddItem(HostMenu, "File", 0);
    Host->SetMenu(HostMenu);
    Frame = new TPanel(Host.get());
    Frame->SetParent(Host.get());
    Frame->SetAlign(alClient);
    Manager = new TKxMergeManager(Host.get());
    Manager->SetMergeFrame(Frame);
    BeforeShow();
    Host->Show();
  }
  void TearDown() override { Host.reset(); }
  virtual void BeforeShow() {}

  static void AddItem(TMainMenu* Menu, const String& Caption, Byte Group) {
    auto* I = new TMenuItem(Menu);
    I->SetCaption(Caption);
    I->SetGroupIndex(Group);
    Menu->Items()->Add(I);
  }
  // A form with a menu of its own (one item, Caption, group 1) to merge.
  static TForm* NewMenuForm(const String& Name, const String& Caption) {
    TForm* F = CreateNewForm<TForm>(nullptr);
    F->SetName(Name);
    auto* M = new TMainMenu(F);
    M->SetAutoMerge(true);
    AddItem(M, Caption, 1);
    F->SetMenu(M);
    return F;
  }
  std::vector<String> TopCaptions() const {
    std::vector<String> R;
    for (TMenuItem* I : HostMenu->VisibleTopItems()) R.push_back(I->GetCaption());
    return R;
  }

  std::unique_ptr<TForm> Host;
  TMainMenu* HostMenu = nullptr;
  TPanel* Frame = nullptr;
  TKxMergeManager* Manager = nullptr;
};

}  // namespace nonvisualtest
