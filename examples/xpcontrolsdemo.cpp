// XP controls demo: a task pane of three bars (one collapsed) beside a
// container holding XP buttons, tool buttons, check boxes and progress
// bars. Renders the form to xpcontrolsdemo.png in the folder given as the
// argument; with --display the form opens on the X display instead, where
// the bars roll open and closed by click.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxXPBar.h"
#include "KxXPButtons.h"
#include "KxXPStdCtrls.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

int Run(const String& Folder, bool OnDisplay) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("XP controls");
  Form->SetBounds(60, 60, 460, 400);
  Form->SetColor(TColor(0xE0A07A));
  const struct {
    const char* Caption;
    std::initializer_list<const char*> Items;
    bool Collapsed;
  } Bars[] = {{"File and Folder Tasks", {"Make a new folder", "Publish this folder", "Share this folder"}, false},
              {"Other Places", {"My Documents", "Shared Documents", "My Network Places"}, false},
              {"Details", {"Local Disk (C:)"}, true}};
  Integer Y = 0;
  for (const auto& B : Bars) {
    auto* Bar = new TKxXPBar(Form);
    Bar->SetParent(Form);
    Bar->SetBounds(10, Y, 190, 40);
    Bar->SetText(B.Caption);
    for (const char* I : B.Items) Bar->GetItems()->Add()->SetCaption(I);
    if (B.Collapsed) {
      // A demo shows the end state at once.
      Bar->SetRollDelay(1);
      Bar->SetCollapsed(true);
      while (Bar->RollRunning()) {
        CheckSynchronize(5);
        Application->ProcessMessages();
      }
    }
    Y += Bar->Height() + 5;
  }
  auto* Box = new TKxXPContainer(Form);
  Box->SetParent(Form);
  Box->SetBounds(215, 10, 225, 340);
  Box->SetColor(clWindow);
  Box->SetBoundLines(TKxXPBoundLines{blLeft, blTop, blRight, blBottom});
  auto* Ok = new TKxXPButton(Form);
  Ok->SetParent(Box);
  Ok->SetBounds(15, 15, 80, 23);
  Ok->SetCaption("&OK");
  Ok->SetDefault(true);
  auto* Cancel = new TKxXPButton(Form);
  Cancel->SetParent(Box);
  Cancel->SetBounds(110, 15, 80, 23);
  Cancel->SetCaption("Cancel");
  Cancel->SetEnabled(false);
  Integer X = 15;
  for (TKxXPToolType T : {ttArrowLeft, ttArrowRight, ttClose, ttMaximize, ttMinimize, ttPopup, ttRestore}) {
    auto* Tool = new TKxXPToolButton(Form);
    Tool->SetParent(Box);
    Tool->SetLeft(X);
    Tool->SetTop(55);
    Tool->SetToolType(T);
    X += 22;
  }
  const char* Checks[] = {"Show hidden files", "Remember each folder's view"};
  for (Integer I = 0; I < 2; ++I) {
    auto* Check = new TKxXPCheckbox(Form);
    Check->SetParent(Box);
    Check->SetBounds(15, 85 + I * 25, 195, 17);
    Check->SetCaption(Checks[I]);
    Check->SetChecked(I == 0);
  }
  for (Integer I = 0; I < 2; ++I) {
    auto* Bar = new TKxXPProgressBar(Form);
    Bar->SetParent(Box);
    Bar->SetBounds(15, 150 + I * 30, 195, 17);
    Bar->SetSmooth(I == 1);
    Bar->SetPosition(I == 0 ? 60 : 35);
  }
  auto* Vertical = new TKxXPProgressBar(Form);
  Vertical->SetParent(Box);
  Vertical->SetBounds(15, 215, 17, 110);
  Vertical->SetOrientation(pbVertical);
  Vertical->SetPosition(70);
  Form->Show();
  Application->ProcessMessages();
  std::printf("three task-pane bars (one collapsed) beside XP buttons, check boxes and progress bars\n");
  return demo::ShowOrSave(Form, OnDisplay, Folder, "xpcontrolsdemo.png");
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
