// Navigation pane demo: one form holds four navigation panes side by side,
// one in each theme of a style manager, each with four pages (two of them
// shown as icons), an automatic header and a tool panel on the active page.
// Renders the form to pagesdemo.png in the folder given as the argument;
// with --display the form opens on the X display instead, where the large
// and icon buttons switch pages and the splitter drag shows more or fewer
// pages as large buttons.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxNavigationPane.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

int Run(const String& Folder, bool OnDisplay) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Navigation panes in four themes");
  Form->SetBounds(60, 60, 4 * 210 + 10, 420);
  const struct {
    TKxNavPanelTheme Theme;
    const char* Name;
  } Themes[] = {{nptStandard, "Standard"}, {nptXPBlue, "XP blue"}, {nptXPSilver, "XP silver"},
                {nptXPOlive, "XP olive"}};
  Integer X = 5;
  for (const auto& T : Themes) {
    auto* Manager = new TKxNavPaneStyleManager(Form);
    Manager->SetTheme(T.Theme);
    auto* Pane = new TKxNavigationPane(Form);
    Pane->SetParent(Form);
    Pane->SetBounds(X, 5, 200, 380);
    Pane->SetAutoHeaders(true);
    for (const char* C : {"&Mail", "&Calendar", "&Contacts", "&Tasks"}) {
      Pane->AddPage("");
      Pane->GetNavPage(Pane->GetPageCount() - 1)->SetNavCaption(C);
    }
    Pane->SetStyleManager(Manager);
    Pane->SetMaximizedCount(2);
    auto* Tools = new TKxNavPaneToolPanel(Form);
    Tools->SetParent(Pane->GetNavPage(0));
    Tools->SetStyleManager(Manager);
    Tools->SetBounds(8, 40, 184, 90);
    Tools->SetText(T.Name);
    for (int I = 0; I < 3; ++I) Tools->GetButtons()->Add();
    X += 210;
  }
  Form->Show();
  Application->ProcessMessages();
  std::printf("four navigation panes, one a theme, each with four pages (two as icons)\n");
  return demo::ShowOrSave(Form, OnDisplay, Folder, "pagesdemo.png");
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
