// A form's main menu: the bar above the client area, shortcuts through the
// form's IsShortCut, and the drop-downs opened by the mouse and the keyboard
// (answered headless by the popup menu hook).
#include "ControlsTestSupport.h"

#include "vcl/ActnList.h"
#include "vcl/Menus.h"

using namespace vcl;
using namespace ctltest;

namespace {

class MainMenuTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 408, 327);
    Edit = new TTestEdit(Form);
    Edit->SetBounds(10, 10, 100, 20);
    Edit->SetParent(Form);
    auto* List = new TActionList(Form);
    CopyAction = new TAction(Form);
    CopyAction->SetActionList(List);
    CopyAction->SetCaption("&Copy");
    CopyAction->SetShortCut(ShortCut('C', TShiftState{ssCtrl}));
    CopyAction->SetOnExecute(TNotifyEvent([this](TObject*) { Seen.push_back("copy"); }));
    // An action only the keyboard reaches: it is on no menu.
    auto* Find = new TAction(Form);
    Find->SetActionList(List);
    Find->SetShortCut(ShortCut('F', TShiftState{ssCtrl}));
    Find->SetOnExecute(TNotifyEvent([this](TObject*) { Seen.push_back("find"); }));
    auto Log = [this](const char* What) { return TNotifyEvent([this, What](TObject*) { Seen.push_back(What); }); };
    Open = NewItem("&Open", ShortCut('O', TShiftState{ssCtrl}), false, true, Log("open"), 0, "");
    Copy = new TMenuItem(nullptr);
    Copy->SetAction(CopyAction);
    File = NewSubMenu("&File", 0, "", {Open, NewLine(), NewItem("E&xit", 0, false, true, Log("exit"), 0, "")});
    EditMenu = NewSubMenu("&Edit", 0, "", {Copy});
    Help = NewItem("&Help", 0, false, true, Log("help"), 0, "");
    Menu = NewMenu(Form, "", {File, EditMenu, Help});
    OldHook = SetPopupMenuHook(nullptr);
  }
  void TearDown() override {
    SetPopupMenuHook(OldHook);
    delete Form;
    ControlsFixture::TearDown();
  }
  void ShowWithMenu() {
    Form->SetMenu(Menu);
    Form->Show();
    Pump();
    Edit->SetFocus();
    Pump();
  }
  // Which top-level item's drop-down a popup shows.
  std::string Dropped(TPopupMenu* M) {
    if (!M->ItemRect(Open).IsEmpty()) return "File";
    if (!M->ItemRect(Copy).IsEmpty()) return "Edit";
    return "?";
  }
  TForm* Form = nullptr;
  TTestEdit* Edit = nullptr;
  TMainMenu* Menu = nullptr;
  TMenuItem *File = nullptr, *EditMenu = nullptr, *Help = nullptr, *Open = nullptr, *Copy = nullptr;
  TAction* CopyAction = nullptr;
  std::vector<std::string> Seen;
  TPopupMenuHook OldHook;
};

TEST_F(MainMenuTest, TheBarTakesRoomAboveTheClientAreaAndIsDrawn) {
  Form->Show();
  Pump();
  const Integer Plain = Form->ClientHeight();
  Form->SetMenu(Menu);
  EXPECT_EQ(Form->ClientHeight(), Plain - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(Form->MenuBarHeight(), GetSystemMetrics(SM_CYMENU));
  // The bar lies between the caption and the client area, items left to right.
  TRect F = Form->MenuBarItemRect(File), E = Form->MenuBarItemRect(EditMenu);
  TPoint ClientTop = Form->ClientToScreen(TPoint(0, 0));
  EXPECT_EQ(F.Bottom, ClientTop.Y - 1);
  EXPECT_EQ(F.Left, ClientTop.X);
  EXPECT_EQ(E.Left, F.Right);
  EXPECT_EQ(SendMessage(Form->Handle(), WM_NCHITTEST, 0, PointToLParam(CenterPoint(E))), LRESULT(HTMENU));
  // A menu without shown items takes no room; items coming back bring the bar back.
  for (TMenuItem* I : {File, EditMenu, Help}) I->SetVisible(false);
  EXPECT_EQ(Form->ClientHeight(), Plain);
  Help->SetVisible(true);
  EXPECT_EQ(Form->ClientHeight(), Plain - GetSystemMetrics(SM_CYMENU));
  File->SetVisible(true);
  EditMenu->SetVisible(true);
  Form->SetMenu(nullptr);
  EXPECT_EQ(Form->ClientHeight(), Plain);
  // Freeing the menu takes it off the form.
  Form->SetMenu(Menu);
  delete Menu;
  Menu = nullptr;
  EXPECT_EQ(Form->GetMenu(), nullptr);
  EXPECT_EQ(Form->ClientHeight(), Plain);
}

TEST_F(MainMenuTest, ShortcutsOfTheMenuAndTheFormsActionsRunBeforeTheKeyGoesOn) {
  ShowWithMenu();
  SimulateKeyPress('O', false, true);
  SimulateKeyPress('C', false, true);
  SimulateKeyPress('F', false, true);
  SimulateText("ab");
  Pump();
  EXPECT_EQ(Seen, (std::vector<std::string>{"open", "copy", "find"}));
  EXPECT_EQ(Edit->Typed, "ab");
  // A disabled item keeps its shortcut from going further, but does not run.
  Open->SetEnabled(false);
  SimulateKeyPress('O', false, true);
  Pump();
  EXPECT_EQ(Seen.size(), 3u);
  // The form's OnShortCut comes first.
  Form->OnShortCut = TShortCutEvent([&](TWMKey& K, bool& Handled) {
    if (K.CharCode != 'C') return;
    Seen.push_back("form");
    Handled = true;
  });
  SimulateKeyPress('C', false, true);
  Pump();
  EXPECT_EQ(Seen.back(), "form");
  EXPECT_EQ(Seen.size(), 4u);
}

TEST_F(MainMenuTest, ClickingAnItemOnTheBarDropsItDown) {
  ShowWithMenu();
  std::vector<std::string> Dropdowns;
  TColor HotColor = clNone;
  SetPopupMenuHook([&](TPopupMenu* M) {
    Dropdowns.push_back(Dropped(M));
    // The item whose drop-down is open shows highlighted on the bar.
    auto Img = RenderControl(Form);
    TRect WR;
    GetWindowRect(Form->Handle(), WR);
    TRect R = Form->MenuBarItemRect(File);
    HotColor = ColorToRGB(Img->Canvas()->GetPixel(R.Left - WR.Left + 1, R.Top - WR.Top + 1));
    SimulateKeyPress('O');  // the accelerator of "&Open"
  });
  SimulateClick(CenterPoint(Form->MenuBarItemRect(File)));
  Pump();
  EXPECT_EQ(Dropdowns, std::vector<std::string>{"File"});
  EXPECT_EQ(Seen, std::vector<std::string>{"open"});
  EXPECT_EQ(HotColor, ColorToRGB(clHighlight));
  // Not highlighted once closed.
  auto Img = RenderControl(Form);
  TRect WR;
  GetWindowRect(Form->Handle(), WR);
  TRect R = Form->MenuBarItemRect(File);
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(R.Left - WR.Left + 1, R.Top - WR.Top + 1)), ColorToRGB(clMenu));
  // An item without sub-items runs at once.
  SimulateClick(CenterPoint(Form->MenuBarItemRect(Help)));
  Pump();
  EXPECT_EQ(Seen.back(), "help");
  EXPECT_EQ(Dropdowns.size(), 1u);
}

TEST_F(MainMenuTest, AltLettersAndF10OpenTheBarAndArrowsMoveAlongIt) {
  ShowWithMenu();
  std::vector<std::string> Dropdowns;
  SetPopupMenuHook([&](TPopupMenu* M) {
    Dropdowns.push_back(Dropped(M));
    if (Dropdowns.size() == 1)
      SimulateKeyPress(VK_RIGHT);
    else
      M->Choose(Copy);
  });
  SimulateKeyPress(VK_F10);
  Pump();
  EXPECT_EQ(Dropdowns, (std::vector<std::string>{"File", "Edit"}));
  EXPECT_EQ(Seen, std::vector<std::string>{"copy"});

  Dropdowns.clear();
  SetPopupMenuHook([&](TPopupMenu* M) {
    Dropdowns.push_back(Dropped(M));
    SimulateKeyPress(VK_ESCAPE);
  });
  SimulateKeyPress('E', false, false, true);
  Pump();
  EXPECT_EQ(Dropdowns, std::vector<std::string>{"Edit"});
  // Left from the first item wraps round to the last drop-down.
  Dropdowns.clear();
  SetPopupMenuHook([&](TPopupMenu* M) {
    Dropdowns.push_back(Dropped(M));
    SimulateKeyPress(Dropdowns.size() == 1 ? VK_LEFT : VK_ESCAPE);
  });
  SimulateKeyPress('F', false, false, true);
  Pump();
  EXPECT_EQ(Dropdowns, (std::vector<std::string>{"File", "Edit"}));
  // A letter no item has does nothing.
  Dropdowns.clear();
  SimulateKeyPress('Q', false, false, true);
  Pump();
  EXPECT_TRUE(Dropdowns.empty());
  EXPECT_EQ(Seen, std::vector<std::string>{"copy"});
}

}  // namespace
