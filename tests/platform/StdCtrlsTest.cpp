// Standard controls, menus, actions and dialogs driven by simulated input.
#include <cstdio>

#include "ControlsTestSupport.h"
#include "vcl/ActnList.h"
#include "vcl/Dialogs.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

// Runs edits, memos, buttons, lists, menus, actions and dialogs through simulated keys and clicks,
// then checks the state, events and pixels that result. The fixture gives each test a new form, F,
// which is not shown at first; a test adds controls to it, hooks their events to local counters or
// logs, and shows it when input has to reach them. Simulated input is followed by Pump before its
// effect is checked, since the messages have to be handled first. Queued dialog answers and the
// popup hook live outside the form, so they are cleared separately after each test.
class StdCtrlsTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
  }
  // Deleting F takes the controls it owns with it. The answer queue and the popup hook are shared
  // by the whole process, so without the two resets an answer or a lambda left by one test would
  // reach the next. The base teardown comes last, after the form is gone.
  void TearDown() override {
    delete F;
    ClearDialogAnswers();
    SetPopupMenuHook(nullptr);
    ControlsFixture::TearDown();
  }
  // Makes a control that F both owns and parents, so a test need not delete it. Just the position
  // is set; the size stays at the control's default unless the test calls SetBounds.
  template <class T>
  T* Add(Integer X, Integer Y) {
    auto* C = new T(F);
    C->SetParent(F);
    C->SetLeft(X);
    C->SetTop(Y);
    return C;
  }
  TForm* F = nullptr;
};

TEST_F(StdCtrlsTest, EditTypingSelectionClipboardAndLimits) {
  auto* E = Add<TEdit>(10, 10);
  Integer Changes = 0;
  E->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F->Show();
  E->SetFocus();
  Pump();
  SimulateText("hello");
  Pump();
  EXPECT_EQ(E->GetText(), "hello");
  // One change for each of the five typed letters.
  EXPECT_EQ(Changes, 5);
  EXPECT_TRUE(E->Modified());
  // The second argument holds Shift, so two steps left from the end select the last two letters.
  SimulateKeyPress(VK_LEFT, true);
  SimulateKeyPress(VK_LEFT, true);
  Pump();
  EXPECT_EQ(E->GetSelText(), "lo");
  SimulateKeyPress('X', false, true);  // cut
  Pump();
  EXPECT_EQ(E->GetText(), "hel");
  // The cut text "lo" goes in at the start, giving "lohel" with the caret after the "o". Backspace
  // then removes that "o" and leaves "lhel" with the caret at 1, which is where the next typing
  // lands.
  SimulateKeyPress(VK_HOME);
  SimulateKeyPress('V', false, true);  // paste at the start
  SimulateKeyPress(VK_BACK);
  Pump();
  EXPECT_EQ(E->GetText(), "lhel");
  // MaxLength cuts what is typed and pasted; read-only refuses typing.
  E->SetMaxLength(5);
  // Four of the five allowed characters are in use, so "a" fits after the "l" and "b" and "c" are
  // dropped.
  SimulateText("abc");
  Pump();
  EXPECT_EQ(E->GetText(), "lahel");
  // It counts characters, not UTF-8 bytes.
  E->SetText("");
  E->SetMaxLength(3);
  SimulateText("äöüß");
  Pump();
  EXPECT_EQ(E->GetText(), "äöü");
  // Each of these letters takes two bytes in UTF-8: "ä" is at 0 and 1, "ö" at 2 and 3.
  E->SetSelStart(2);  // "ö" selected (positions count bytes)
  E->SetSelLength(2);
  // The text is full at three characters, but replacing the selected "ö" frees one place. The
  // first typed character takes it and the other two are refused.
  SimulateText("日本語");
  Pump();
  EXPECT_EQ(E->GetText(), "ä日ü");
  E->SetText("lahel");
  E->SetMaxLength(5);
  E->SetReadOnly(true);
  SimulateText("z");
  Pump();
  EXPECT_EQ(E->GetText(), "lahel");
  // Text set from code resets Modified and still tells OnChange.
  Integer Before = Changes;
  // The edit is still read-only here, which stops typing but not SetText.
  E->SetText("new");
  EXPECT_FALSE(E->Modified());
  EXPECT_EQ(Changes, Before + 1);
}

TEST_F(StdCtrlsTest, MemoLinesAndReturns) {
  auto* M = Add<TMemo>(10, 10);
  M->Lines()->Add("one");
  M->Lines()->Add("two");
  EXPECT_EQ(M->GetText(), "one\ntwo");
  EXPECT_EQ(M->Lines()->Count(), 2);
  F->Show();
  M->SetFocus();
  // Position 3 is the end of "one", just before its line break. Return there opens an empty line
  // between "one" and "two", and "mid" fills it.
  M->SetSelStart(3);
  SimulateKeyPress(VK_RETURN);
  SimulateText("mid");
  Pump();
  EXPECT_EQ(M->Lines()->Count(), 3);
  EXPECT_EQ(M->Lines()->Get(1), "mid");
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(M->CaretPos().Y, 2);
  EXPECT_THROW(M->Lines()->Get(7), EStringListError);
}

// Counts the clicks on a default and a cancel button as the focus moves from an edit to one of the
// buttons. The order matters: the early Enter and Escape need the focus in the edit, the later
// Space and Enter need it on Cancel.
TEST_F(StdCtrlsTest, ButtonsClickByMouseSpaceEnterAndEscape) {
  auto* Ok = Add<TButton>(10, 10);
  auto* Cancel = Add<TButton>(100, 10);
  auto* Edit = Add<TEdit>(10, 60);
  Ok->SetCaption("&OK");
  Ok->SetDefault(true);
  Ok->SetModalResult(mrOk);
  Cancel->SetCancel(true);
  Cancel->SetModalResult(mrCancel);
  Integer OkClicks = 0, CancelClicks = 0;
  Ok->OnClick = TNotifyEvent([&](TObject*) { ++OkClicks; });
  Cancel->OnClick = TNotifyEvent([&](TObject*) { ++CancelClicks; });
  F->Show();
  Edit->SetFocus();
  Pump();
  // The edit has the focus, so Enter falls to the default button. Its ModalResult is passed on to
  // the form even though the form was opened with Show.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(OkClicks, 1);
  EXPECT_EQ(F->ModalResult(), mrOk);
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(CancelClicks, 1);
  EXPECT_EQ(F->ModalResult(), mrCancel);
  // A press released outside the button is no click.
  SimulateMouseDown(At(Cancel, 5, 5));
  SimulateMouseUp(At(Cancel, 200, 5));
  Pump();
  EXPECT_EQ(CancelClicks, 1);
  // This click also moves the focus to Cancel, which the Space and Enter below depend on.
  SimulateClick(At(Cancel, 5, 5));
  Pump();
  EXPECT_EQ(CancelClicks, 2);
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(CancelClicks, 3);
  // With another button focused, Enter goes to that one.
  SimulateKeyPress(VK_RETURN);
  Pump();
  EXPECT_EQ(CancelClicks, 4);
  EXPECT_EQ(OkClicks, 1);
  // The accelerator clicks.
  SimulateKeyPress('O', false, false, true);
  Pump();
  EXPECT_EQ(OkClicks, 2);
}

TEST_F(StdCtrlsTest, CheckBoxesAndRadioButtons) {
  auto* C = Add<TCheckBox>(10, 10);
  auto* R1 = Add<TRadioButton>(10, 40);
  auto* R2 = Add<TRadioButton>(10, 60);
  Integer Clicks = 0;
  C->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  // Adds the grayed state to the cycle: unchecked, checked, grayed, then unchecked again. The
  // click, the Space key and Toggle below each take one step.
  C->SetAllowGrayed(true);
  F->Show();
  Pump();
  SimulateClick(At(C, 5, 8));
  Pump();
  EXPECT_EQ(C->State(), cbChecked);
  C->SetFocus();
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(C->State(), cbGrayed);
  C->Toggle();
  EXPECT_EQ(C->State(), cbUnchecked);
  // Toggle called from code raises OnClick as well, so it counts along with the mouse click and
  // the Space key.
  EXPECT_EQ(Clicks, 3);
  SimulateClick(At(R1, 5, 8));
  Pump();
  EXPECT_TRUE(R1->Checked());
  // Both radio buttons have the form as parent and so make one group: checking R2 clears R1.
  SimulateClick(At(R2, 5, 8));
  Pump();
  EXPECT_TRUE(R2->Checked());
  EXPECT_FALSE(R1->Checked());
}

TEST_F(StdCtrlsTest, ListBoxScrollBarOnlyWhileItemsDoNotFit) {
  // Items added before the window exists: the bar must not stay on.
  auto* L = Add<TListBox>(10, 10);
  L->SetBounds(10, 10, 120, 90);
  L->Items()->AddStrings({"alpha", "beta", "gamma"});
  F->Show();
  Pump();
  // Reads the style from the window at each call, so every check sees the bar as it is after the
  // latest resize.
  auto HasBar = [&] { return (GetWindowLong(L->Handle(), GWL_STYLE) & WS_VSCROLL) != 0; };
  EXPECT_FALSE(HasBar());
  L->SetHeight(40);
  EXPECT_TRUE(HasBar());
  L->SetHeight(120);
  EXPECT_FALSE(HasBar());
}

TEST_F(StdCtrlsTest, ListBoxSelectionByKeysAndMouse) {
  auto* L = Add<TListBox>(10, 10);
  L->Items()->AddStrings({"alpha", "beta", "gamma", "delta"});
  Integer Clicks = 0;
  L->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  F->Show();
  L->SetFocus();
  Pump();
  // Nothing is selected yet, so the first Down goes to item 0 and the second to item 1.
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 1);
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(L->ItemIndex(), 3);
  SimulateClick(At(L, 10, L->ItemRect(2).Top + 3));
  Pump();
  EXPECT_EQ(L->ItemIndex(), 2);
  // A typed letter jumps to the item that starts with it, here "beta" at index 1.
  SimulateText("b");
  Pump();
  EXPECT_EQ(L->ItemIndex(), 1);
  // Two Downs, End, the mouse click and the typed letter each raised OnClick once.
  EXPECT_EQ(Clicks, 5);
  // An index past the four items throws and leaves the selection as it was.
  EXPECT_THROW(L->SetItemIndex(9), EListError);
  EXPECT_EQ(L->ItemIndex(), 1);
  // Deleting from the back keeps the lower indexes valid. Item 1 is the selected one, and when it
  // goes the selection falls back to the remaining item 0.
  L->Items()->Delete(3);
  L->Items()->Delete(2);
  L->Items()->Delete(1);
  EXPECT_EQ(L->ItemIndex(), 0);
  L->SetMultiSelect(true);
  L->Items()->AddStrings({"x", "y"});
  L->SetItemIndex(0);
  // The list is now alpha, x, y. Shift+Down twice from item 0 extends the selection over all
  // three.
  SimulateKeyPress(VK_DOWN, true);
  SimulateKeyPress(VK_DOWN, true);
  Pump();
  EXPECT_EQ(L->SelCount(), 3);
}

TEST_F(StdCtrlsTest, ComboBoxDropDownSelectAndType) {
  auto* C = Add<TComboBox>(10, 10);
  C->Items()->AddStrings({"red", "green", "blue"});
  std::vector<std::string> Ev;
  C->OnChange = TNotifyEvent([&](TObject*) { Ev.push_back("change:" + C->GetText()); });
  C->OnSelect = TNotifyEvent([&](TObject*) { Ev.push_back("select"); });
  F->Show();
  C->SetFocus();
  Pump();
  // With the list closed, Down picks the next item directly, here the first. OnChange comes before
  // OnSelect and already sees the new text.
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(C->ItemIndex(), 0);
  EXPECT_EQ(Ev, (std::vector<std::string>{"change:red", "select"}));
  SimulateKeyPress(VK_F4);
  Pump();
  ASSERT_TRUE(C->DroppedDown());
  TRect R = C->DropDownRect();
  // Aims at the third row: one pixel below the top edge, past two full rows, then three pixels
  // into the next, which is index 2, "blue".
  SimulateClick(TPoint(R.Left + 5, R.Top + 1 + 2 * C->GetItemHeight() + 3));
  Pump();
  EXPECT_FALSE(C->DroppedDown());
  EXPECT_EQ(C->ItemIndex(), 2);
  EXPECT_EQ(C->GetText(), "blue");
  // Selecting everything first makes the typed word replace "blue". Once the text equals an item,
  // ItemIndex follows it, here to 1.
  C->SelectAll();
  SimulateText("green");
  Pump();
  EXPECT_EQ(C->ItemIndex(), 1);
  // In this style the text comes from the list, so typing "r" picks "red" instead of entering a
  // letter.
  C->SetStyle(csDropDownList);
  SimulateText("r");
  Pump();
  EXPECT_EQ(C->GetText(), "red");
}

TEST_F(StdCtrlsTest, RadioGroupAndLabelAccelerator) {
  auto* G = Add<TRadioGroup>(10, 10);
  G->SetBounds(10, 10, 200, 100);
  G->Items()->AddStrings({"One", "Two", "Three"});
  Integer Clicks = 0;
  G->OnClick = TNotifyEvent([&](TObject*) { ++Clicks; });
  F->Show();
  Pump();
  SimulateClick(At(G->Buttons(1), 5, 8));
  Pump();
  EXPECT_EQ(G->ItemIndex(), 1);
  EXPECT_EQ(Clicks, 1);
  // Setting the index from code moves the check mark between the group's own buttons.
  G->SetItemIndex(2);
  EXPECT_TRUE(G->Buttons(2)->Checked());
  EXPECT_FALSE(G->Buttons(1)->Checked());
  EXPECT_THROW(G->SetColumns(0), EInvalidOperation);
  auto* E = Add<TEdit>(10, 150);
  auto* L = Add<TLabel>(10, 130);
  L->SetCaption("&Name");
  L->SetFocusControl(E);
  EXPECT_GT(L->Width(), 10);
  // Alt+N matches the "&N" in the label's caption. The label hands the focus to the control set by
  // SetFocusControl.
  SimulateKeyPress('N', false, false, true);
  Pump();
  EXPECT_TRUE(E->Focused());
}

// One action feeds a button and a menu item. Runs counts its executions whichever way it is
// started, and the last part checks that state, caption and deletion reach both clients.
TEST_F(StdCtrlsTest, ActionsDriveClientsAndRunOnClickAndShortcut) {
  auto* AL = new TActionList(F);
  auto* A = new TAction(F);
  A->SetActionList(AL);
  A->SetCaption("&Save");
  A->SetShortCut(ShortCut('S', TShiftState{ssCtrl}));
  Integer Runs = 0;
  A->SetOnExecute(TNotifyEvent([&](TObject*) { ++Runs; }));
  bool Allow = true;
  // The action takes its enabled state from Allow whenever it is updated, so changing Allow has no
  // effect until an update runs.
  A->OnUpdate = TNotifyEvent([&](TObject*) { A->SetEnabled(Allow); });
  auto* B = Add<TButton>(10, 10);
  B->SetAction(A);
  EXPECT_EQ(B->GetText(), "&Save");
  auto* M = new TPopupMenu(F);
  auto* Item = new TMenuItem(F);
  M->Items()->Add(Item);
  Item->SetAction(A);
  EXPECT_EQ(Item->GetShortCut(), A->GetShortCut());
  F->Show();
  Pump();
  SimulateClick(At(B, 5, 5));
  Pump();
  EXPECT_EQ(Runs, 1);
  Item->Click();
  EXPECT_EQ(Runs, 2);
  // K names just the letter, so Ctrl has to be held down and pumped before the lookup. IsShortCut
  // does more than look: a match runs the action, which takes Runs from 2 to 3.
  TWMKey K{};
  K.CharCode = 'S';
  SimulateKeyDown(VK_CONTROL);
  Pump();
  EXPECT_TRUE(AL->IsShortCut(K));
  SimulateKeyUp(VK_CONTROL);
  EXPECT_EQ(Runs, 3);
  // The idle update reaches the linked clients.
  Allow = false;
  F->UpdateActions();
  EXPECT_FALSE(B->GetEnabled());
  EXPECT_FALSE(Item->GetEnabled());
  // Clicking the disabled item does not run the action, so Runs stays at 3.
  Item->Click();
  EXPECT_EQ(Runs, 3);
  A->SetCaption("Keep");
  EXPECT_EQ(B->GetText(), "Keep");
  EXPECT_EQ(Item->GetCaption(), "Keep");
  // Deleting the action clears the link in both clients, so neither keeps a dangling pointer.
  delete A;
  EXPECT_EQ(B->GetAction(), nullptr);
  EXPECT_EQ(Item->GetAction(), nullptr);
}

// Check boxes and radio buttons follow their action: caption and check mark
// come from the action without running it, a click runs it once, and the link
// is a published property a form file keeps.
TEST_F(StdCtrlsTest, CheckButtonsFollowTheirAction) {
  // Each pass deletes its action and its control at the end, so the second control can take the
  // same place and receive the click.
  for (bool Radio : {false, true}) {
    SCOPED_TRACE(Radio ? "radio button" : "check box");
    auto* A = new TAction(F);
    A->SetCaption("Show grid");
    A->SetChecked(true);
    Integer Runs = 0;
    A->SetOnExecute(TNotifyEvent([&](TObject*) { ++Runs; }));
    // The two branches have different pointer types, so both are cast to the common base for the
    // conditional to compile.
    TButtonControl* C = Radio ? static_cast<TButtonControl*>(Add<TRadioButton>(10, 10))
                              : static_cast<TButtonControl*>(Add<TCheckBox>(10, 10));
    PPropInfo P = GetPropInfo(C, "Action");
    ASSERT_NE(P, nullptr);
    SetObjectProp(C, P, A);
    EXPECT_EQ(C->GetAction(), A);
    EXPECT_EQ(C->GetText(), "Show grid");
    // Checked is read by its property name, which works for both kinds of control through the base
    // pointer.
    EXPECT_EQ(GetOrdProp(C, "Checked"), 1);
    A->SetChecked(false);
    EXPECT_EQ(GetOrdProp(C, "Checked"), 0);
    EXPECT_EQ(Runs, 0);
    F->Show();
    Pump();
    SimulateClick(At(C, 5, 5));
    Pump();
    EXPECT_EQ(Runs, 1);
    delete A;
    EXPECT_EQ(C->GetAction(), nullptr);
    delete C;
  }
}

TEST_F(StdCtrlsTest, PopupMenuLoopAnsweredByKeysAndMouse) {
  std::vector<std::string> Clicked;
  // N is captured by value because the handler outlives this call; Clicked is captured by
  // reference so that all handlers add to one log.
  auto Click = [&](const char* N) { return TNotifyEvent([&, N](TObject*) { Clicked.push_back(N); }); };
  auto* M = NewPopupMenu(F, "Pop", paLeft, true,
                         {NewItem("&Open", 0, false, true, Click("open"), 0, ""), NewLine(),
                          NewItem("&Disabled", 0, false, false, Click("disabled"), 0, ""),
                          NewSubMenu("&More", 0, "", {NewItem("&Deep", 0, false, true, Click("deep"), 0, "")})});
  // The form is not shown yet, and Popup refuses to open for it.
  EXPECT_THROW(M->Popup(10, 10), EMenuError);
  F->Show();
  Pump();
  // Down passes the separator and stops on the disabled item, as menus do.
  SetPopupMenuHook([](TPopupMenu*) {
    // The hook supplies the input while Popup is running. The three Downs reach Open, Disabled and
    // More, Right opens the submenu and Return picks Deep.
    SimulateKeyPress(VK_DOWN);
    SimulateKeyPress(VK_DOWN);
    SimulateKeyPress(VK_DOWN);
    SimulateKeyPress(VK_RIGHT);
    SimulateKeyPress(VK_RETURN);
  });
  M->Popup(50, 50);
  EXPECT_EQ(Clicked, (std::vector<std::string>{"deep"}));
  EXPECT_FALSE(M->IsOpen());
  SetPopupMenuHook([&](TPopupMenu* P) {
    TRect R = P->ItemRect(P->Items()->Items(0));
    SimulateClick(TPoint(R.Left + 5, R.Top + 5));
  });
  M->Popup(50, 50);
  EXPECT_EQ(Clicked.back(), "open");
  // Escape or no answer cancels; disabled items are not chosen.
  SetPopupMenuHook([](TPopupMenu* P) { P->Choose(P->Items()->Items(2)); });
  M->Popup(50, 50);
  SetPopupMenuHook([](TPopupMenu*) { SimulateKeyPress(VK_ESCAPE); });
  M->Popup(50, 50);
  EXPECT_EQ(Clicked.size(), 2u);
  // A doubled ampersand stands for a real one and a single one marks the hotkey, so the first
  // becomes "&" and the second disappears.
  EXPECT_EQ(StripHotkey("Save && &Close"), "Save & Close");
  // An item that already sits in a menu cannot be added a second time.
  EXPECT_THROW(M->Items()->Add(M->Items()->Items(0)), EMenuError);
}

TEST_F(StdCtrlsTest, DialogAnswersComeFromTheQueueAndNeverBlock) {
  // With no answer queued the dialog throws instead of waiting for a user, so a forgotten answer
  // fails the test and does not hang it.
  EXPECT_THROW(MessageDlg("Delete?", mtConfirmation, mbYesNo, 0), EDialogError);
  QueueMessageAnswer(mrYes);
  EXPECT_EQ(MessageDlg("Delete?", mtConfirmation, mbYesNo, 0), mrYes);
  // A button the dialog does not show is refused and the answer stays.
  QueueMessageAnswer(mrOk);
  EXPECT_THROW(MessageDlg("Delete?", mtConfirmation, mbYesNo, 0), EDialogError);
  EXPECT_EQ(PendingDialogAnswers(), 1);
  // Takes the mrOk left in the queue, so the Retry answer below is the next in line for
  // MessageBox.
  ShowMessage("done");
  EXPECT_EQ(ShownDialogs().back().Text, "done");
  QueueMessageAnswer(mrRetry);
  EXPECT_EQ(MessageBox(0, "Disk", "Err", MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
  QueueInputAnswer("Bob");
  EXPECT_EQ(InputBox("Who", "Name", "x"), "Bob");
  // A cancelled InputBox returns its default, "x".
  QueueCancelAnswer(TDialogKind::Input);
  EXPECT_EQ(InputBox("Who", "Name", "x"), "x");

  TOpenDialog D(nullptr);
  D.SetInitialDir("/tmp");
  D.SetDefaultExt("txt");
  D.SetOptions(TOpenOptions{ofFileMustExist});
  QueueFileAnswer("surely-missing-file-xyz");
  EXPECT_THROW(D.Execute(), EDialogError);
  // Empties the queue, so the missing file name cannot be taken by the next Execute.
  ClearDialogAnswers();
  String Name = "/tmp/stdctrls-dialog-test.txt";
  FILE* Fh = std::fopen(Name.c_str(), "w");
  ASSERT_NE(Fh, nullptr);
  std::fclose(Fh);
  // The bare name is completed from the dialog's settings: "/tmp" in front and ".txt" behind give
  // the path of the file just created.
  QueueFileAnswer("stdctrls-dialog-test");
  EXPECT_TRUE(D.Execute());
  EXPECT_EQ(D.FileName(), Name);
  TSaveDialog S(nullptr);
  S.SetOptions(TOpenOptions{ofOverwritePrompt});
  // One Execute uses two answers in order: the file name, then No to the overwrite prompt. The
  // prompt needs the file to exist, so it is removed only after the save dialog is done.
  QueueFileAnswer(Name);
  QueueMessageAnswer(mrNo);
  EXPECT_FALSE(S.Execute());
  QueueCancelAnswer();
  EXPECT_FALSE(S.Execute());
  std::remove(Name.c_str());
  TColorDialog C(nullptr);
  QueueColorAnswer(clRed);
  EXPECT_TRUE(C.Execute());
  EXPECT_EQ(C.Color(), clRed);
  TFontDialog FD(nullptr);
  QueueFontAnswer("DejaVu Sans", 14, TFontStyles{fsBold});
  EXPECT_TRUE(FD.Execute());
  EXPECT_EQ(FD.Font()->GetSize(), 14);
  // An answer of the wrong kind is refused: a colour cannot answer a font dialog.
  QueueColorAnswer(clRed);
  EXPECT_THROW(FD.Execute(), EDialogError);
}

TEST_F(StdCtrlsTest, FormWithTheControlsRendersToPNG) {
  F->SetColor(clBtnFace);
  auto* P = Add<TPanel>(0, 0);
  P->SetAlign(alBottom);
  P->SetCaption("Panel");
  auto* L = Add<TLabel>(10, 10);
  L->SetCaption("Label");
  auto* E = Add<TEdit>(10, 30);
  E->SetText("Edit");
  auto* B = Add<TButton>(150, 30);
  B->SetCaption("Button");
  B->SetDefault(true);
  auto* C = Add<TCheckBox>(10, 60);
  C->SetCaption("Check");
  C->SetChecked(true);
  auto* R = Add<TRadioButton>(150, 60);
  R->SetCaption("Radio");
  auto* LB = Add<TListBox>(10, 90);
  LB->SetBounds(10, 90, 120, 80);
  LB->Items()->AddStrings({"One", "Two"});
  LB->SetItemIndex(1);
  auto* CB = Add<TComboBox>(150, 90);
  CB->Items()->Add("Combo");
  CB->SetItemIndex(0);
  auto* G = Add<TGroupBox>(250, 10);
  G->SetBounds(250, 10, 130, 60);
  G->SetCaption("Group");
  auto* S = Add<TShape>(150, 130);
  S->SetBounds(150, 130, 30, 30);
  S->Brush()->SetColor(clRed);
  auto* BV = Add<TBevel>(250, 90);
  BV->SetBounds(250, 90, 100, 50);
  auto Img = RenderControl(F);
  Img->SaveToPNGFile("stdctrls-form.png");
  TPoint LBSel = F->ClientToScreen(TPoint(LB->Left() + 20, LB->Top() + LB->ItemRect(1).Top + 4));
  TRect FR;
  GetWindowRect(F->Handle(), FR);
  TCanvas* IC = Img->Canvas();
  // Turns a point in a control into a pixel of the image. The image starts at the form's outer
  // corner, not its client area, so the point goes through screen coordinates and the window's top
  // left is subtracted. The P inside hides the panel of that name.
  auto Px = [&](TControl* Ctl, Integer X, Integer Y) {
    TPoint P = Ctl->ClientToScreen(TPoint(X, Y));
    return ColorToRGB(IC->GetPixel(P.X - FR.Left, P.Y - FR.Top));
  };
  (void)LBSel;
  // x = 60 lies to the right of the short text "Two", so the probe meets the selected row's
  // background and not a letter.
  EXPECT_EQ(Px(LB, 60, LB->ItemRect(1).Top + 1), ColorToRGB(clHighlight));
  EXPECT_EQ(Px(S, 15, 15), ColorToRGB(clRed));
  EXPECT_EQ(Px(E, 0, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(Px(B, 40, 3), ColorToRGB(clBtnFace));
  EXPECT_EQ(Px(P, 0, 0), ColorToRGB(clBtnHighlight));
}

TEST_F(StdCtrlsTest, StaticTextSizesToItsTextAndFocusesItsControl) {
  auto* E = Add<TEdit>(10, 150);
  auto* T = Add<TStaticText>(10, 10);
  T->SetCaption("&Amount");
  Integer W = T->Width(), H = T->Height();
  EXPECT_GT(W, 20);
  T->SetBorderStyle(sbsSunken);
  // The border takes one pixel on each side, so width and height each grow by 2.
  EXPECT_EQ(T->Width(), W + 2);
  EXPECT_EQ(T->Height(), H + 2);
  T->SetCaption("&Amount in euros");
  EXPECT_GT(T->Width(), W + 2);
  // Right-aligned text keeps its right edge when it grows.
  T->SetAlignment(taRightJustify);
  Integer Right = T->Left() + T->Width();
  T->SetCaption("&Amount in euros and cents");
  EXPECT_EQ(T->Left() + T->Width(), Right);
  T->SetFocusControl(E);
  F->Show();
  Pump();
  SimulateKeyPress('A', false, false, true);
  Pump();
  EXPECT_TRUE(E->Focused());
  auto Img = RenderControl(T);
  // A sunken border is dark at the top left and light at the bottom right.
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(0, 0)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(Img->Canvas()->GetPixel(T->Width() - 1, T->Height() - 1)), ColorToRGB(clBtnHighlight));
  // The label must drop its link when the linked control is deleted.
  E->SetParent(nullptr);
  delete E;
  EXPECT_EQ(T->GetFocusControl(), nullptr);
  T->SetAutoSize(false);
  T->SetCaption("x");
  EXPECT_EQ(T->Left() + T->Width(), Right);
}

TEST_F(StdCtrlsTest, ScrollBarScrollsByArrowsTrackThumbAndKeys) {
  auto* SB = Add<TScrollBar>(10, 10);
  SB->SetBounds(10, 10, 200, 17);
  // Position 0 in a range from 0 to 20.
  SB->SetParams(0, 0, 20);
  SB->SetLargeChange(5);
  std::vector<TScrollCode> Codes;
  Integer Changes = 0;
  // Pos comes by reference and is applied after the handler returns, so lowering it here limits
  // where the bar goes.
  SB->OnScroll = TScrollEvent([&](TObject*, TScrollCode C, Integer& Pos) {
    Codes.push_back(C);
    if (Pos > 15) Pos = 15;
  });
  SB->OnChange = TNotifyEvent([&](TObject*) { ++Changes; });
  F->Show();
  Pump();
  TRect A2 = SB->ArrowRect(true);
  SimulateClick(At(SB, A2.Left + 3, 8));
  Pump();
  EXPECT_EQ(SB->Position(), 1);
  EXPECT_EQ(Codes, (std::vector<TScrollCode>{scLineDown, scEndScroll}));
  // The thumb is still near the left end, so x = 150 hits the track beyond it and scrolls by the
  // large change: 1 + 5 = 6.
  SimulateClick(At(SB, 150, 8));
  Pump();
  EXPECT_EQ(SB->Position(), 6);
  // Dragging the thumb to the far end: OnScroll holds it at 15.
  TRect T = SB->ThumbRect();
  TPoint From = At(SB, T.Left + 2, 8);
  SimulateMouseDown(From);
  SimulateMouseMove(At(SB, 199, 8));
  SimulateMouseUp(At(SB, 199, 8));
  Pump();
  EXPECT_EQ(SB->Position(), 15);
  EXPECT_EQ(Codes.back(), scEndScroll);
  EXPECT_NE(std::find(Codes.begin(), Codes.end(), scTrack), Codes.end());
  SB->SetFocus();
  SimulateKeyPress(VK_HOME);
  Pump();
  EXPECT_EQ(SB->Position(), 0);
  // One change for each new position: 1, 6, 15 and 0. Releasing the thumb at 15 adds none.
  EXPECT_EQ(Changes, 4);
  // Bad ranges are refused and change nothing.
  EXPECT_THROW(SB->SetParams(0, 10, 5), EInvalidOperation);
  EXPECT_THROW(SB->SetPageSize(50), EInvalidOperation);
  EXPECT_EQ(SB->GetMax(), 20);
  SB->SetPageSize(6);
  // The page takes up part of the range, so the last position is 20 - 6 + 1 = 15, and 100 is cut
  // to that.
  SB->SetPosition(100);
  EXPECT_EQ(SB->Position(), 15);
  EXPECT_EQ(SB->MaxPosition(), 15);
}

}  // namespace
