// Corvid tabs, trees, answer lists and group boxes: one form holds a styled
// tab control with glyphs and tab colours, a styled page control with its
// tabs on the left, a check tree view with inherited check states, an
// answer list with some questions answered, and two collapsible group boxes
// of one accordion group (one of them collapsed). Renders the form to
// corvid3demo.png in the folder given as the argument; with --display the
// form opens on the X display instead.
#include <cstdio>

#include "DemoDisplay.h"
#include "KxcAskListBox.h"
#include "KxcGroupBox.h"
#include "KxcListBox.h"
#include "KxcPage.h"
#include "KxcTab.h"
#include "KxcTreeView.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Builds a list of three discs: image 0 is red, 1 green and 2 blue. The list has Owner as its
// component owner besides the returned pointer, so the caller must release that pointer if Owner
// is to free the list.
std::unique_ptr<TImageList> DemoGlyphs(TComponent* Owner) {
  auto L = std::make_unique<TImageList>(Owner);
  const TColor Colors[] = {clRed, clGreen, clBlue};
  for (TColor C : Colors) {
    TBitmap B(16, 16);
    // Fuchsia is the mask colour: what the disc leaves uncovered becomes transparent, so no disc
    // may use that colour itself.
    B.Canvas()->Brush()->SetColor(clFuchsia);
    B.Canvas()->FillRect(TRect(0, 0, 16, 16));
    B.Canvas()->Brush()->SetColor(C);
    B.Canvas()->Ellipse(2, 2, 14, 14);
    L->AddMasked(&B, clFuchsia);
  }
  return L;
}

// Builds and shows the form, then hands it to ShowOrSave, whose result becomes this function's
// own. The controls are owned by the form and need no cleanup here.
int Run(const String& Folder, bool OnDisplay) {
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Corvid tabs, trees, answers and groups");
  Form->SetBounds(60, 60, 820, 590);
  auto Glyphs = DemoGlyphs(Form);

  auto* Tabs = new TKxcTabControl(Form);
  Tabs->SetParent(Form);
  Tabs->SetBounds(10, 10, 390, 150);
  for (const char* C : {"Mail", "Calendar", "Notes"}) Tabs->Tabs()->Add(C);
  // The form already owns the list, so the smart pointer gives it up here; otherwise both would
  // try to free it.
  Tabs->SetGlyphs(Glyphs.release());
  Tabs->GetTabSelectedStyle()->SetBevelOuter(bvRaised);
  Tabs->GetTabSelectedStyle()->GetFont()->SetStyle(TFontStyles{fsBold});
  // Tab indices start at 0, so the colour goes to "Notes" and the selection below to "Calendar".
  // Both need the tabs added above.
  Tabs->SetTabColor(2, TColor(0xC0E0FF));
  Tabs->SetTabIndex(1);

  auto* Pages = new TKxcPageControl(Form);
  Pages->SetParent(Form);
  Pages->SetBounds(410, 10, 390, 150);
  for (const char* C : {"General", "Advanced", "About"}) {
    auto* S = new TTabSheet(Form);
    // Attaching the sheets in this order fixes their page indices, so index 0 below is "General".
    S->SetPageControl(Pages);
    S->SetText(C);
  }
  Pages->SetTabsPosition(fsdLeft);
  Pages->GetTabStyle()->GetGradient()->SetFromColor(TColor(0x804000));
  Pages->GetTabStyle()->GetGradient()->SetToColor(TColor(0xFFC080));
  Pages->GetTabStyle()->GetGradient()->SetActive(true);
  Pages->SetActivePageIndex(0);

  auto* Tree = new TKxcCheckTreeView(Form);
  Tree->SetParent(Form);
  Tree->SetBounds(10, 170, 250, 220);
  Tree->SetChecksScheme(2);
  // Switched on before any node is checked, so the calls below run with inheritance in force.
  Tree->SetCheckStateInheritance(true);
  TTreeNode* Root = Tree->Items()->Add(nullptr, "Packages");
  TTreeNode* First = Tree->Items()->AddChild(Root, "Core");
  Tree->Items()->AddChild(Root, "Corvid");
  Tree->Items()->AddChild(Root, "Brenn");
  TTreeNode* Docs = Tree->Items()->Add(nullptr, "Documents");
  Tree->Items()->AddChild(Docs, "Manual");
  // Expanding comes after the children are added, since a node without children has nothing to
  // open.
  Root->Expand(true);
  Docs->Expand(true);
  Tree->SetChecked(First, true);
  // Set after "Core" is checked, so this explicit index has the last word on the root. At this
  // point one of its three children has been checked.
  Tree->SetStateIndex(Root, 3);
  Tree->SetChecked(Docs, true);

  auto* Ask = new TKxcAskListBox(Form);
  Ask->SetParent(Form);
  Ask->SetBounds(270, 170, 300, 220);
  Ask->GetItemStyle()->SetColor(clWindow);
  Ask->GetItemStyle()->SetBtnColor(clBtnFace);
  Ask->GetItemSelStyle()->SetColor(TColor(0xF0E0D0));
  Ask->GetItemSelStyle()->SetBtnColor(clBtnFace);
  for (const char* Q : {"Is the build green on both compilers?", "Were the form files read back?",
                        "Does the accordion keep one group open?", "Is the wallpaper tiled?"})
    Ask->Items()->Add(Q);
  Ask->SetPushedButtonInLine(0, 1);
  Ask->SetPushedButtonInLine(1, 1);
  Ask->SetPushedButtonInLine(3, 2);
  Ask->SetItemIndex(2);

  auto* Checks = new TKxcCheckListBox(Form);
  Checks->SetParent(Form);
  Checks->SetBounds(10, 400, 250, 150);
  Checks->GetItemStyle()->SetColor(clWindow);
  Checks->GetItemSelStyle()->SetColor(TColor(0xC08040));
  Checks->GetItemSelStyle()->GetFont()->SetColor(clWhite);
  Checks->GetItemSelStyle()->GetBevel()->SetOuter(bvRaised);
  for (const char* T : {"Tabs", "Pages", "Trees", "Answers", "Groups", "Lists"}) Checks->Items()->Add(T);
  Checks->SetChecked(0, true);
  Checks->SetChecked(2, true);
  // Takes a state number where SetChecked takes a yes or no; index 4 is "Groups".
  Checks->SetState(4, 2);
  // "Trees" is checked as well as selected, so the selected style is seen on a checked item.
  Checks->SetItemIndex(2);

  TKxcGroupBox* Boxes[2];
  for (Integer I = 0; I < 2; ++I) {
    auto* G = new TKxcGroupBox(Form);
    G->SetParent(Form);
    // The tops are 170 and 300; with a height of 120 this leaves 10 pixels between the boxes.
    G->SetBounds(580, 170 + I * 130, 220, 120);
    G->SetText(I == 0 ? "Connection" : "Proxy");
    G->GetBorder()->SetInner(bvLowered);
    G->GetCaptionBorder()->SetOuter(bvRaised);
    G->GetColors()->SetCaptionActive(TColor(0x805020));
    G->GetGradient()->SetFromColor(TColor(0xF8F0E8));
    G->GetGradient()->SetToColor(TColor(0xD0C0B0));
    G->GetGradient()->SetActive(true);
    // Extends the default options rather than replacing them. The shared group index below is what
    // ties the two boxes together.
    G->SetOptions(G->GetOptions() + TcrvGroupBoxOptions{fgoCollapseOther, fgoOneAlwaysExpanded});
    G->SetGroupIndex(1);
    Boxes[I] = G;
  }
  // Done after the loop, when both boxes are in group 1, so "Proxy" is already there as the other
  // member when "Connection" closes.
  Boxes[0]->Collapse(false);

  Form->Show();
  Application->ProcessMessages();
  std::printf("styled tabs and pages, a check tree, an answer list, a check list and an accordion of two group boxes\n");
  return demo::ShowOrSave(Form, OnDisplay, Folder, "corvid3demo.png");
}

}  // namespace

// Run is passed as a callback and receives the folder and the display choice as its parameters, so
// the arguments are not parsed here.
int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }
