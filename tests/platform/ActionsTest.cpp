// Actions on controls: any control follows its action's state and runs it
// when clicked; the application sees actions first; the idle cycle updates
// them; actions without a handler find a target on the active form.
#include "ControlsTestSupport.h"

#include "vcl/ActnList.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ActionsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(100, 100, 408, 327);
    List = new TActionList(Form);
    Save = new TAction(Form);
    Save->SetName("Save");
    Save->SetActionList(List);
    Save->SetCaption("&Save");
    Save->SetHint("Save the file");
    Save->SetOnExecute(TNotifyEvent([this](TObject*) {
      ++Runs;
      RunBy = Save->ActionComponent();
    }));
  }
  void TearDown() override {
    Application->OnActionExecute = nullptr;
    Application->OnActionUpdate = nullptr;
    delete Form;
    ControlsFixture::TearDown();
  }
  template <class T>
  T* Add(Integer L, Integer T_, Integer W, Integer H) {
    auto* C = new T(Form);
    C->SetBounds(L, T_, W, H);
    C->SetParent(Form);
    return C;
  }
  // One pass of the application's idle time (with a message waiting, so
  // that it does not block).
  void RunIdle() {
    PostMessage(Application->Handle(), WM_NULL);
    TMsg M;
    Application->Idle(M);
    Pump();
  }
  TForm* Form = nullptr;
  TActionList* List = nullptr;
  TAction* Save = nullptr;
  Integer Runs = 0;
  TComponent* RunBy = nullptr;
};

TEST_F(ActionsTest, ControlsFollowTheirActionAndClickingRunsIt) {
  auto* Btn = Add<TButton>(10, 10, 75, 25);
  Btn->SetAction(Save);
  EXPECT_EQ(Btn->GetText(), "&Save");
  EXPECT_EQ(Btn->GetHint(), "Save the file");
  Save->SetEnabled(false);
  EXPECT_FALSE(Btn->GetEnabled());
  Form->Show();
  Pump();
  SimulateClick(At(Btn, 5, 5));
  Pump();
  EXPECT_EQ(Runs, 0);
  Save->SetEnabled(true);
  EXPECT_TRUE(Btn->GetEnabled());
  SimulateClick(At(Btn, 5, 5));
  Pump();
  EXPECT_EQ(Runs, 1);
  EXPECT_EQ(RunBy, Btn);
  // A caption changed on the button no longer follows the action; the rest does.
  Btn->SetCaption("Keep");
  Save->SetCaption("Store");
  Save->SetHint("Store it");
  Save->SetVisible(false);
  EXPECT_EQ(Btn->GetText(), "Keep");
  EXPECT_EQ(Btn->GetHint(), "Store it");
  EXPECT_FALSE(Btn->GetVisible());
  Save->SetVisible(true);

  // Controls with a Checked or ImageIndex follow those too.
  auto* Toggle = new TAction(Form);
  Toggle->SetActionList(List);
  Toggle->SetCaption("Bold");
  auto* Chk = Add<TCheckBox>(10, 50, 100, 20);
  Chk->SetAction(Toggle);
  Toggle->SetChecked(true);
  EXPECT_TRUE(Chk->GetChecked());
  Toggle->SetChecked(false);
  EXPECT_FALSE(Chk->GetChecked());

  // Any control runs its action when clicked: a plain custom control here.
  auto* Panel = Add<TTestPanel>(150, 10, 60, 40);
  Panel->SetAction(Save);
  SimulateClick(At(Panel, 5, 5));
  Pump();
  EXPECT_EQ(Runs, 2);
  EXPECT_EQ(RunBy, Panel);
  // An OnClick of its own that is not the action's goes first.
  Integer Own = 0;
  Panel->OnClick = TNotifyEvent([&](TObject*) { ++Own; });
  SimulateClick(At(Panel, 30, 30));  // away from the last click: no double click
  Pump();
  EXPECT_EQ(Own, 1);
  EXPECT_EQ(Runs, 2);

  // Freeing the action unlinks its clients.
  delete Save;
  Save = nullptr;
  EXPECT_EQ(Btn->GetAction(), nullptr);
  EXPECT_EQ(Btn->ActionLink(), nullptr);
  SimulateClick(At(Btn, 5, 5));
  Pump();
}

TEST_F(ActionsTest, TheApplicationSeesActionsFirstAndIdleTimeUpdatesThem) {
  auto* Btn = Add<TButton>(10, 10, 75, 25);
  Btn->SetAction(Save);
  Form->Show();
  Pump();
  std::vector<std::string> Seen;
  Application->OnActionExecute = TActionEvent([&](TBasicAction* A, bool& Handled) {
    Seen.push_back("app " + A->GetName());
    Handled = A == Save;
  });
  EXPECT_TRUE(Save->Execute());
  EXPECT_EQ(Runs, 0);
  EXPECT_EQ(Seen, std::vector<std::string>{"app Save"});
  Application->OnActionExecute = nullptr;

  bool CanSave = false;
  Save->SetOnUpdate(TNotifyEvent([&](TObject*) { Save->SetEnabled(CanSave); }));
  // Menu items on the form's menu bar are updated too.
  auto* Menu = new TMainMenu(Form);
  auto* Item = new TMenuItem(Form);
  Item->SetAction(Save);
  Menu->Items()->Add(Item);
  Form->SetMenu(Menu);
  RunIdle();
  EXPECT_FALSE(Btn->GetEnabled());
  EXPECT_FALSE(Item->GetEnabled());
  CanSave = true;
  RunIdle();
  EXPECT_TRUE(Btn->GetEnabled());
  EXPECT_TRUE(Item->GetEnabled());
  // The application may update actions itself.
  Application->OnActionUpdate = TActionEvent([&](TBasicAction* A, bool& Handled) {
    Handled = true;
    static_cast<TCustomAction*>(A)->SetEnabled(false);
  });
  RunIdle();
  EXPECT_FALSE(Btn->GetEnabled());
}

// An action that works on whatever edit control is focused.
class TEditAction : public TAction {
 public:
  using TAction::TAction;
  bool HandlesTarget(TObject* Target) override { return dynamic_cast<TTestEdit*>(Target) != nullptr; }
  void ExecuteTarget(TObject* Target) override { Targets.push_back(static_cast<TComponent*>(Target)->GetName()); }
  void UpdateTarget(TObject* Target) override { SetEnabled(static_cast<TWinControl*>(Target)->Focused()); }
  std::vector<std::string> Targets;
};

TEST_F(ActionsTest, AnActionWithoutAHandlerRunsOnTheFocusedTarget) {
  auto* Copy = new TEditAction(Form);
  Copy->SetActionList(List);
  auto* E1 = Add<TTestEdit>(10, 10, 80, 20);
  E1->SetName("E1");
  auto* E2 = Add<TTestEdit>(10, 40, 80, 20);
  E2->SetName("E2");
  Form->Show();
  Pump();
  E2->SetFocus();
  Pump();
  EXPECT_TRUE(Copy->Execute());
  EXPECT_EQ(Copy->Targets, std::vector<std::string>{"E2"});
  E1->SetFocus();
  Pump();
  EXPECT_TRUE(Copy->Execute());
  EXPECT_EQ(Copy->Targets.back(), "E1");
  // Its state comes from the target too: enabled while an edit has the focus.
  Copy->SetEnabled(false);
  EXPECT_TRUE(Copy->Update());
  EXPECT_TRUE(Copy->GetEnabled());
  // With nothing that handles it, an action does not run.
  auto* Nobody = new TAction(Form);
  EXPECT_FALSE(Nobody->Execute());
}

}  // namespace
