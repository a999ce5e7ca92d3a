// The property-store editor: a store with a nested store and a list of
// entries, edited with clicks and typed text in the editor and its dialog,
// the values read back from the application storage.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "KxAppIniStorage.h"
#include "KxDynControlEngineQuillInspector.h"
#include "KxPropertyStoreEditor.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"
#include "../support/FormSupport.h"

using namespace kx;
using testsupport::Pump;

namespace storeedit {

// The entry type of the list. With an empty Title it calls itself "(new)", which is the node text
// the dialog test looks for after inserting an entry.
class TLinkMark : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TLinkMark, TKxCustomPropertyStore)
 public:
  explicit TLinkMark(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}
  String Title;
  Integer Visits = 0;
  String GetVisibleObjectName() override { return Title.empty() ? String("(new)") : Title; }
  // Visits alone has a description. For other names the result is empty.
  String GetPropertyDescription(const String& Name) override { return Name == "Visits" ? "How often" : ""; }
};
VCL_CLASS_EX(TLinkMark, TKxCustomPropertyStore, &DefaultFactory<TLinkMark>, {
  Published<TLinkMark>(Rec).Prop("Title", &TLinkMark::Title).Prop("Visits", &TLinkMark::Visits);
})

class TLinkMarkList : public TKxCustomPropertyListStore {
  VCL_DECLARE_CLASS(TLinkMarkList, TKxCustomPropertyListStore)
 public:
  explicit TLinkMarkList(TComponent* AOwner) : TKxCustomPropertyListStore(AOwner) { SetItemName("Bookmark"); }
  String Caption;
  // The entry is owned by the list as a component and also held in it under its title. Assigning
  // B->Title later does not touch the string passed to AddObject here.
  TLinkMark* Add(const String& Title) {
    auto* B = new TLinkMark(this);
    B->Title = Title;
    AddObject(Title, B);
    return B;
  }
  String GetVisibleObjectName() override { return "Bookmarks"; }
  // Joins the titles in list order, with "-" for an object that is not a TLinkMark. Alpha followed
  // by a font gives "Alpha,-".
  String Titles() {
    String R;
    for (Integer I = 0; I < GetCount(); ++I) {
      auto* B = dynamic_cast<TLinkMark*>(GetObject(I));
      R += (I ? "," : "") + (B ? B->Title : String("-"));
    }
    return R;
  }

 protected:
  // Owned by the list, as in Add, but with an empty Title and zero Visits until somebody fills
  // them in.
  TPersistent* CreateObject() override { return new TLinkMark(this); }
};
VCL_CLASS_EX(TLinkMarkList, TKxCustomPropertyListStore, &DefaultFactory<TLinkMarkList>,
             { Published<TLinkMarkList>(Rec).Prop("Caption", &TLinkMarkList::Caption); })

class TServer : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TServer, TKxCustomPropertyStore)
 public:
  explicit TServer(TComponent* AOwner) : TKxCustomPropertyStore(AOwner) {}
  String Host = "localhost";
  Integer Port = 3050;
  String GetObjectDescription() override { return "Where the data lives"; }
};
VCL_CLASS_EX(TServer, TKxCustomPropertyStore, &DefaultFactory<TServer>,
             { Published<TServer>(Rec).Prop("Host", &TServer::Host).Prop("Port", &TServer::Port); })

class TAppSettings : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TAppSettings, TKxCustomPropertyStore)
 public:
  // Both nested stores are created once and owned by this store, so deleting the settings frees
  // them and their entries. The two setters copy into them instead of replacing the pointers,
  // which keeps pointers from GetServer and GetBookmarks valid for the life of the settings.
  explicit TAppSettings(TComponent* AOwner)
      : TKxCustomPropertyStore(AOwner), FServer(new TServer(this)), FBookmarks(new TLinkMarkList(this)) {}
  String UserName = "guest";
  TServer* GetServer() const { return FServer; }
  void SetServer(TServer* V) { FServer->Assign(V); }
  TLinkMarkList* GetBookmarks() const { return FBookmarks; }
  void SetBookmarks(TLinkMarkList* V) { FBookmarks->Assign(V); }
  String GetVisibleObjectName() override { return "Settings"; }
  String GetObjectDescription() override { return "Everything the application keeps"; }

 private:
  TServer* FServer;
  TLinkMarkList* FBookmarks;
};
// The two storage properties are published as well, yet the tests expect no inspector row for
// them. Server and Bookmarks show up as tree nodes instead of rows.
VCL_CLASS_EX(TAppSettings, TKxCustomPropertyStore, &DefaultFactory<TAppSettings>, {
  using S = TAppSettings;
  Published<S>(Rec)
      .Prop("UserName", &S::UserName)
      .Prop("Server", &S::GetServer, &S::SetServer)
      .Prop("Bookmarks", &S::GetBookmarks, &S::SetBookmarks)
      .Prop("AppStorage", &S::GetAppStorage, &S::SetAppStorage)
      .Prop("AppStoragePath", &S::GetAppStoragePath, &S::SetPath);
})

const String Snowman = "Bonhomme \xE2\x98\x83 d'\xC3\xA9t\xC3\xA9";
// Escaped bytes outside ASCII, so that typing, copying and storing are all checked with multi-byte
// text.
const String Greek = "\xCE\x93\xCE\xAC\xCE\xBC\xCE\xBC\xCE\xB1 \xF0\x9F\x98\x80";

// Drives an editor the way a user does: clicks on tree nodes, rows, list
// entries and buttons, text typed into the inspector.
class StoreEditorDriver {
 public:
  // Holds a plain pointer and owns nothing: the editor must outlive the driver, and copies of a
  // driver act on the same editor.
  explicit StoreEditorDriver(TKxPropertyStoreEditorControl* E) : Ed(E) {}
  // This and the next two accessors ask the editor afresh on each call, so the driver keeps no
  // control pointers that could go stale.
  TTreeView* Tree() { return dynamic_cast<TTreeView*>(Ed->GetTreeView()); }
  TKxCustomInspector* Insp() { return dynamic_cast<TKxCustomInspector*>(Ed->GetInspector()); }
  TListBox* List() { return dynamic_cast<TListBox*>(Ed->GetListBox()); }
  // The tree as text: one line per node, indented by level.
  String TreeText() {
    String R;
    for (Integer I = 0; I < Tree()->Items()->Count(); ++I) {
      TTreeNode* N = Tree()->Items()->Item(I);
      // Two spaces for each level: Alpha, at level 2 under Settings and Bookmarks, gets four.
      R += String(size_t(N->GetLevel()) * 2, ' ') + N->GetText() + "\n";
    }
    return R;
  }
  // Returns the first match in tree order, so of two nodes with the same text the upper one wins.
  // A missing node is recorded as a failure without ending the test, hence the null result that
  // callers have to check.
  TTreeNode* Node(const String& Text) {
    for (Integer I = 0; I < Tree()->Items()->Count(); ++I)
      if (Tree()->Items()->Item(I)->GetText() == Text) return Tree()->Items()->Item(I);
    ADD_FAILURE() << "no node " << Text;
    return nullptr;
  }
  void Click(TControl* C, const TPoint& Client) {
    // SetUp froze the clock. Moving it on by hand keeps this click from being paired with the
    // previous one as a double click.
    AdvanceTickCount(2000);
    SimulateClick(C->ClientToScreen(Client));
    Pump();
  }
  void ClickNode(const String& Text) {
    TTreeNode* N = Node(Text);
    if (!N) return;
    // Has to come before DisplayRect: a node inside a collapsed parent or scrolled out of view has
    // no usable rectangle to click in.
    N->MakeVisible();
    TRect R = N->DisplayRect(true);
    Click(Tree(), TPoint((R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2));
    // An ASSERT in a helper leaves the helper alone; the calling test goes on with the failure
    // recorded.
    ASSERT_EQ(Tree()->Selected(), N);
  }
  std::vector<String> Rows() {
    std::vector<String> R;
    for (Integer I = 0; I < Insp()->VisibleCount(); ++I) R.push_back(Insp()->VisibleItems(I)->GetName());
    return R;
  }
  // Clicks the row, types over its value and presses Enter.
  void EditRow(const String& Name, const String& Text, bool Enter = true) {
    TKxCustomInspectorItem* Row = nullptr;
    for (Integer I = 0; I < Insp()->VisibleCount(); ++I)
      if (Insp()->VisibleItems(I)->GetName() == Name) Row = Insp()->VisibleItems(I);
    ASSERT_NE(Row, nullptr) << Name;
    // The row is turned into a position in the visible rows, because the click below needs a pixel
    // height and not an item.
    Integer Index = Insp()->VisibleIndex(Row);
    // The difference of the two IdxToY values allows for scrolling, and half a row more reaches
    // the middle. With rows 16 high, index 3 and top index 1 give 32 + 8 = 40.
    Integer Y = Insp()->IdxToY(Index) - Insp()->IdxToY(Insp()->GetTopIndex()) + Insp()->GetItemHeight() / 2;
    // Twenty pixels left of the divider lies in the name column, so the click selects the row
    // without landing in its value.
    Click(Insp(), TPoint(Insp()->GetDividerAbs() - 20, Y));
    ASSERT_EQ(Insp()->GetSelected(), Row);
    // Selecting the row must already have opened its in-place editor, or the text below would go
    // elsewhere.
    ASSERT_NE(Row->GetEditCtrl(), nullptr);
    // Without this the typed text would be added to the loaded value instead of replacing it.
    Row->GetEditCtrl()->SelectAll();
    SimulateText(Text);
    Pump();
    // With Enter false the text stays pending in the editor. Tests use that to check what happens
    // when a node or the dialog is left with a half-finished edit.
    if (Enter) {
      SimulateKeyPress(VK_RETURN);
      Pump();
    }
  }
  void ClickListEntry(Integer Index) {
    TRect R = List()->ItemRect(Index);
    Click(List(), TPoint(R.Left + 10, (R.Top + R.Bottom) / 2));
    ASSERT_EQ(List()->GetItemIndex(), Index);
  }
  void DblClickListEntry(Integer Index) {
    TRect R = List()->ItemRect(Index);
    // Separates the double click from any earlier click on the list. Unlike ClickListEntry,
    // nothing is asserted about the list's selection here, since the editor moves on to the
    // entry's node.
    AdvanceTickCount(2000);
    SimulateDblClick(List()->ClientToScreen(TPoint(R.Left + 10, (R.Top + R.Bottom) / 2)));
    Pump();
  }
  void ClickButton(const String& Name) {
    // The buttons are found by component name within the editor. The cast gives null both for an
    // unknown name and for a component that is not a control, so one assertion covers both.
    auto* B = dynamic_cast<TControl*>(Ed->FindComponent(Name));
    ASSERT_NE(B, nullptr) << Name;
    Click(B, TPoint(B->Width() / 2, B->Height() / 2));
  }
  String ListText() { return List()->Items()->Text(); }
  TKxPropertyStoreEditorControl* Ed;
};

// Owns the storage, the settings and the form through raw pointers. A test that frees one of them
// itself must set the member to null, or TearDown would delete it a second time.
class StoreEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FreezeTickCount(true);
    ResetInputState();
    ClearDialogAnswers();
    Storage = new TKxAppIniFileStorage(nullptr);
    Settings = new TAppSettings(nullptr);
    Settings->SetAppStorage(Storage);
    Settings->SetPath("App");
    Settings->GetBookmarks()->Add("Alpha");
    Settings->GetBookmarks()->Add("Beta");
    // Puts the starting values into the storage, so a later Reread has something to load even if a
    // test stores nothing itself.
    Settings->StoreProperties();
  }
  void TearDown() override {
    // The hook goes first because it may hold references to locals of the test body, which no
    // longer exist at this point.
    Application->SetModalHook(nullptr);
    // The form takes the editor with it before the settings the editor shows, and the settings go
    // before the storage they point to.
    delete Form;
    delete Settings;
    delete Storage;
    Pump();
    ClearDialogAnswers();
    ResetInputState();
    FreezeTickCount(false);
  }
  // An editor on a shown form, editing Store.
  StoreEditorDriver Open(TComponent* Store) {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 640, 480);
    // Owned by the form, so deleting Form is what frees the editor. The Editor member is not reset
    // by that.
    Editor = new TKxPropertyStoreEditorControl(Form);
    Editor->SetParent(Form);
    Editor->SetAlign(alClient);
    Editor->SetPropertyStore(Store);
    Form->Show();
    Pump();
    return StoreEditorDriver(Editor);
  }
  // Answers the next modal dialog with Body; a dialog Body leaves open is
  // aborted, so a failed check never waits.
  void Answer(const std::function<void(TCustomForm*)>& Body) {
    // Body is copied into the hook, which outlives this call. The hook stays installed until it is
    // replaced or cleared, so it would answer a second dialog too.
    Application->SetModalHook([Body](TCustomForm* F) {
      // The user sees the dialog drawn before clicking in it.
      Pump();
      Body(F);
      if (F->ModalResult() == mrNone) F->SetModalResult(mrAbort);
    });
  }
  // What a fresh store reads back from the storage.
  std::unique_ptr<TAppSettings> Reread() {
    auto S = std::make_unique<TAppSettings>(nullptr);
    S->SetAppStorage(Storage);
    S->SetPath("App");
    S->LoadProperties();
    return S;
  }
  TKxAppIniFileStorage* Storage = nullptr;
  TAppSettings* Settings = nullptr;
  TForm* Form = nullptr;
  TKxPropertyStoreEditorControl* Editor = nullptr;
};

}  // namespace storeedit

using namespace storeedit;

TEST_F(StoreEditorTest, ShowsTheStoreAsATreeAndEachObjectInTheInspectorOrTheList) {
  StoreEditorDriver D = Open(Settings);
  EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Alpha\n    Beta\n");
  // The root is selected: its own values in the inspector, nested stores
  // and the store's own settings left out, its description in the box.
  EXPECT_EQ(Editor->GetInspectedObject(), Settings);
  EXPECT_EQ(D.Rows(), std::vector<String>{"UserName"});
  EXPECT_TRUE(Editor->GetInspectorPanel()->GetVisible());
  EXPECT_FALSE(Editor->GetListPanel()->GetVisible());
  EXPECT_TRUE(Editor->GetInfoPanel()->GetVisible());
  EXPECT_EQ(Editor->GetInfoMemo()->GetText(), "Everything the application keeps");

  D.ClickNode("Server");
  EXPECT_EQ(Editor->GetInspectedObject(), Settings->GetServer());
  EXPECT_EQ(D.Rows(), (std::vector<String>{"Host", "Port"}));
  EXPECT_EQ(Editor->GetInfoMemo()->GetText(), "Where the data lives");

  // A list: its entries numbered from 1, its own values above the list.
  D.ClickNode("Bookmarks");
  EXPECT_TRUE(Editor->GetListPanel()->GetVisible());
  EXPECT_FALSE(Editor->GetInspectorPanel()->GetVisible());
  EXPECT_TRUE(Editor->GetListInspectorPanel()->GetVisible());
  // There is a single inspector, moved between panels: under the list panel for a list, and back
  // in the inspector panel once an entry is selected.
  EXPECT_EQ(D.Insp()->Parent(), Editor->GetListInspectorPanel());
  EXPECT_EQ(D.Rows(), std::vector<String>{"Caption"});
  EXPECT_EQ(D.ListText(), "Alpha -  [1] \nBeta -  [2] \n");
  EXPECT_FALSE(Editor->GetInfoPanel()->GetVisible()) << "the list has no description";

  // The Edit button goes to the selected entry's node (a double click on
  // the entry does the same); a row's description shows when it is selected.
  D.DblClickListEntry(0);
  EXPECT_EQ(D.Tree()->Selected()->GetText(), "Alpha");
  // The double click left the list for Alpha's node, so the list has to be selected again before
  // the button can be tried.
  D.ClickNode("Bookmarks");
  D.ClickListEntry(1);
  D.ClickButton("ListEditButton");
  EXPECT_EQ(D.Tree()->Selected()->GetText(), "Beta");
  EXPECT_EQ(D.Insp()->Parent(), Editor->GetInspectorPanel());
  D.EditRow("Visits", "4");
  EXPECT_EQ(Editor->GetInfoMemo()->GetText(), "How often");
}

TEST_F(StoreEditorTest, TheDialogEditsNestedStoresAndListsAndOkKeepsEveryChange) {
  // An ASSERT inside the hook leaves just the lambda. This flag, set on its last line, shows that
  // the whole script ran.
  bool Answered = false;
  Answer([&](TCustomForm* F) {
    auto* Dialog = dynamic_cast<TKxPropertyStoreEditorForm*>(F);
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog->Caption(), RSPropertyStoreEditorDialogCaptionEditProperties);
    ASSERT_NE(Dialog->GetPropertyStore(), Settings) << "the dialog edits a copy";
    // OK and Cancel sit at the bottom right.
    EXPECT_EQ(Dialog->GetCancelButton()->Left() + 75 + 5, Dialog->ClientWidth());
    EXPECT_EQ(Dialog->GetOKButton()->Left() + 2 * 75 + 10, Dialog->ClientWidth());
    StoreEditorDriver D(Dialog->GetEditorControl());
    EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Alpha\n    Beta\n");
    D.EditRow("UserName", Greek);
    D.ClickNode("Server");
    D.EditRow("Host", Snowman);
    // Typed but not entered: leaving the node keeps it.
    D.EditRow("Port", "3051", false);
    // Leaving the Server node is what stores the pending 3051.
    D.ClickNode("Bookmarks");
    D.EditRow("Caption", "Favoris \xE2\x98\x85");
    D.ClickButton("ListInsertButton");
    EXPECT_EQ(D.Tree()->Selected()->GetText(), "(new)") << "the new entry is selected";
    EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Alpha\n    Beta\n    (new)\n");
    D.EditRow("Title", Greek);
    D.EditRow("Visits", "12", false);
    // Renames show in the tree once the node is left.
    D.ClickNode("Alpha");
    EXPECT_NE(D.Node(Greek), nullptr);
    D.Click(Dialog->GetOKButton(), TPoint(10, 10));
    Answered = true;
  });
  // The call returns once the hook has closed the dialog. True means OK, and by then the edited
  // copy has been taken over into Settings.
  EXPECT_TRUE(EditPropertyStore(Settings));
  EXPECT_TRUE(Answered);
  EXPECT_EQ(Settings->GetServer()->Host, Snowman);
  Settings->StoreProperties();

  std::unique_ptr<TAppSettings> Back = Reread();
  EXPECT_EQ(Back->UserName, Greek);
  EXPECT_EQ(Back->GetServer()->Host, Snowman);
  EXPECT_EQ(Back->GetServer()->Port, 3051);
  EXPECT_EQ(Back->GetBookmarks()->Caption, "Favoris \xE2\x98\x85");
  // Asserted, not merely expected, because the next line uses the entry at index 2 and needs three
  // of them.
  ASSERT_EQ(Back->GetBookmarks()->Titles(), "Alpha,Beta," + Greek);
  EXPECT_EQ(dynamic_cast<TLinkMark*>(Back->GetBookmarks()->GetObject(2))->Visits, 12);
}

TEST_F(StoreEditorTest, CancelLosesNothingAlreadyStored) {
  Answer([&](TCustomForm* F) {
    StoreEditorDriver D(dynamic_cast<TKxPropertyStoreEditorForm*>(F)->GetEditorControl());
    D.EditRow("UserName", "mallory");
    D.ClickNode("Bookmarks");
    D.ClickListEntry(0);
    // Queued ahead of the click, since the question is asked while the click is still being
    // handled.
    QueueMessageAnswer(mrYes);
    D.ClickButton("ListDeleteButton");
    // Alpha is gone from the dialog's copy and Beta is renumbered. Settings itself still has both,
    // as checked after the cancel.
    EXPECT_EQ(D.ListText(), "Beta -  [1] \n");
    auto* Cancel = dynamic_cast<TKxPropertyStoreEditorForm*>(F)->GetCancelButton();
    D.Click(Cancel, TPoint(10, 10));
  });
  EXPECT_FALSE(EditPropertyStore(Settings));
  EXPECT_EQ(Settings->UserName, "guest");
  EXPECT_EQ(Settings->GetBookmarks()->Titles(), "Alpha,Beta");
  // Storing after the cancel would carry any change that had leaked into Settings through to the
  // storage, where Reread would find it.
  Settings->StoreProperties();
  std::unique_ptr<TAppSettings> Back = Reread();
  EXPECT_EQ(Back->UserName, "guest");
  EXPECT_EQ(Back->GetBookmarks()->Titles(), "Alpha,Beta");
  EXPECT_FALSE(EditPropertyStore(nullptr));
}

// OK with a pending value the store refuses: the dialog stays open with the
// text to correct, and once it is corrected every change is kept. Closed
// with OK by other means, the refused value alone is dropped.
TEST_F(StoreEditorTest, OkWithARefusedPendingValueKeepsTheDialogAndTheOtherChanges) {
  // Collects what reaches the application's exception handler, so the test can count how often a
  // refusal is reported.
  std::vector<String> Shown;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { Shown.push_back(E->Message()); });
  bool StayedOpen = false;
  Answer([&](TCustomForm* F) {
    auto* Dialog = dynamic_cast<TKxPropertyStoreEditorForm*>(F);
    StoreEditorDriver D(Dialog->GetEditorControl());
    D.EditRow("UserName", Greek);
    D.ClickNode("Server");
    D.EditRow("Host", Snowman);
    D.EditRow("Port", "many", false);
    D.Click(Dialog->GetOKButton(), TPoint(10, 10));
    // The result is read right after the click, before the hook could abort the dialog. The check
    // outside then reports an early close, while the return below avoids using a closed dialog.
    StayedOpen = F->ModalResult() == mrNone;
    EXPECT_EQ(Shown.size(), 1u) << "the refusal is shown, once";
    if (!StayedOpen) return;
    TKxCustomInspectorItem* Port = D.Insp()->GetSelected();
    ASSERT_NE(Port, nullptr);
    EXPECT_EQ(Port->GetName(), "Port");
    ASSERT_NE(Port->GetEditCtrl(), nullptr);
    EXPECT_EQ(Port->GetEditCtrl()->GetText(), "many") << "the text stays to be corrected";
    // Replaces "many", since EditRow selects the whole text before typing. The second OK then has
    // a valid number to store.
    D.EditRow("Port", "3052", false);
    D.Click(Dialog->GetOKButton(), TPoint(10, 10));
  });
  EXPECT_TRUE(EditPropertyStore(Settings));
  EXPECT_TRUE(StayedOpen);
  EXPECT_EQ(Settings->UserName, Greek);
  EXPECT_EQ(Settings->GetServer()->Host, Snowman);
  EXPECT_EQ(Settings->GetServer()->Port, 3052);

  // Starts the count again, so that the single message expected at the end belongs to this second
  // dialog.
  Shown.clear();
  Answer([&](TCustomForm* F) {
    StoreEditorDriver D(dynamic_cast<TKxPropertyStoreEditorForm*>(F)->GetEditorControl());
    D.EditRow("UserName", "mallory");
    D.ClickNode("Server");
    D.EditRow("Port", "lots", false);
    // Sets the result without going through the OK button, so the refused text does not keep the
    // dialog open this time.
    F->SetModalResult(mrOk);  // from the keyboard, not by the button
  });
  EXPECT_TRUE(EditPropertyStore(Settings));
  EXPECT_EQ(Settings->UserName, "mallory");
  EXPECT_EQ(Settings->GetServer()->Port, 3052) << "the refused value alone is dropped";
  EXPECT_EQ(Shown.size(), 1u);
  // The handler refers to the local Shown, so it must be removed before this test returns.
  Application->OnException = TExceptionEvent();
}

TEST_F(StoreEditorTest, ListButtonsActOnTheSelectedEntryOnly) {
  // Open edits Settings itself, not a copy as the dialog does, so each button's effect can be read
  // from this list at once.
  TLinkMarkList* L = Settings->GetBookmarks();
  L->Add("Gamma");
  StoreEditorDriver D = Open(Settings);
  D.ClickNode("Bookmarks");
  // With no entry selected no button acts.
  for (const char* B : {"ListCopyButton", "ListEditButton", "ListDeleteButton", "ListUpButton", "ListDownButton"})
    D.ClickButton(B);
  EXPECT_EQ(L->Titles(), "Alpha,Beta,Gamma");
  // The list is still inspected, which shows that Edit went to no node.
  EXPECT_EQ(Editor->GetInspectedObject(), L);
  // The first entry does not go up, the last not down.
  D.ClickListEntry(0);
  D.ClickButton("ListUpButton");
  D.ClickListEntry(2);
  D.ClickButton("ListDownButton");
  EXPECT_EQ(L->Titles(), "Alpha,Beta,Gamma");
  // Gamma is still selected at index 2 after the refused move down, so moving up swaps it with
  // Beta and leaves it at index 1.
  D.ClickButton("ListUpButton");
  EXPECT_EQ(L->Titles(), "Alpha,Gamma,Beta");
  EXPECT_EQ(D.List()->GetItemIndex(), 1) << "the moved entry stays selected";
  EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Alpha\n    Gamma\n    Beta\n");
  D.ClickListEntry(0);
  D.ClickButton("ListDownButton");
  EXPECT_EQ(L->Titles(), "Gamma,Alpha,Beta");
  // Deleting asks first; No changes nothing.
  ClearShownDialogs();
  // Alpha is the selected entry here, having moved down to index 1.
  QueueMessageAnswer(mrNo);
  D.ClickButton("ListDeleteButton");
  ASSERT_EQ(ShownDialogs().size(), 1u);
  EXPECT_EQ(L->Titles(), "Gamma,Alpha,Beta");
  D.ClickListEntry(1);
  QueueMessageAnswer(mrYes);
  D.ClickButton("ListDeleteButton");
  EXPECT_EQ(L->Titles(), "Gamma,Beta");
  EXPECT_EQ(D.ListText(), "Gamma -  [1] \nBeta -  [2] \n");
  // A copy goes to the end and is selected.
  D.ClickListEntry(0);
  D.ClickButton("ListCopyButton");
  EXPECT_EQ(L->Titles(), "Gamma,Beta,Gamma");
  EXPECT_EQ(Editor->GetInspectedObject(), L->GetObject(2));
}

TEST_F(StoreEditorTest, EntriesTheEditorCannotShowDoNotShiftTheButtonsTarget) {
  TLinkMarkList* L = Settings->GetBookmarks();
  // An entry object that does not describe itself sits between the two.
  L->GetItems()->InsertObject(1, "font", new TFont);
  StoreEditorDriver D = Open(Settings);
  D.ClickNode("Bookmarks");
  // The numbers are list positions counted from 1, not list box rows. Beta is on row 1 of the box
  // but carries 3.
  EXPECT_EQ(D.ListText(), "Alpha -  [1] \nBeta -  [3] \n");
  D.ClickListEntry(1);
  QueueMessageAnswer(mrYes);
  D.ClickButton("ListDeleteButton");
  // Using the box row as list index would have removed the font and left "Alpha,Beta".
  EXPECT_EQ(L->Titles(), "Alpha,-") << "Beta, the selected entry, is the one deleted";
  D.ClickListEntry(0);
  D.ClickButton("ListDownButton");
  EXPECT_EQ(L->Titles(), "Alpha,-") << "nothing the editor shows is below Alpha";
}

TEST_F(StoreEditorTest, AStoreThatCannotBeEditedIsRefusedAndTheEditorKeepsItsStore) {
  StoreEditorDriver D = Open(Settings);
  TButton NotAStore(nullptr);
  try {
    Editor->SetPropertyStore(&NotAStore);
    FAIL() << "a component that does not describe itself was taken";
  } catch (EKxInspector&) {
    FAIL() << "wrong exception class";
  } catch (Exception& E) {
    EXPECT_EQ(E.Message(),
              "TKxPropertyStoreEditorControl.SetPropertyStore : PropertyStore must support IKxPropertyEditorHandler");
  }
  EXPECT_EQ(Editor->GetPropertyStore(), Settings);
  // Settings, Server, Bookmarks, Alpha and Beta: the refused call changed nothing in the tree.
  EXPECT_EQ(D.Tree()->Items()->Count(), 5);
  // No store empties the editor.
  Editor->SetPropertyStore(nullptr);
  EXPECT_EQ(D.Tree()->Items()->Count(), 0);
  EXPECT_EQ(Editor->GetInspectedObject(), nullptr);
}

TEST_F(StoreEditorTest, AStoreFreedUnderTheEditorLeavesItEmptyAndSafe) {
  StoreEditorDriver D = Open(Settings);
  D.ClickNode("Alpha");
  // Leaves text pending for Alpha, so the store disappears in the middle of an edit.
  D.EditRow("Title", "half typed", false);
  // Frees the bookmarks and Alpha too, as the settings own them.
  delete Settings;
  Settings = nullptr;
  EXPECT_EQ(Editor->GetPropertyStore(), nullptr);
  EXPECT_EQ(Editor->GetInspectedObject(), nullptr);
  EXPECT_EQ(D.Tree()->Items()->Count(), 0);
  EXPECT_EQ(D.Insp()->VisibleCount(), 0);
  Pump();
  // The editor still works with the next store.
  Settings = new TAppSettings(nullptr);
  Editor->SetPropertyStore(Settings);
  // The new store has had no entries added, so the list node has no children.
  EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n");
}

TEST_F(StoreEditorTest, AnEntryFreedElsewhereLeavesTheTreeAndItIsBuiltAgain) {
  TLinkMarkList* L = Settings->GetBookmarks();
  L->Add("Gamma");
  StoreEditorDriver D = Open(Settings);
  // An entry that is shown but not selected.
  D.ClickNode("Beta");
  // The object is deleted directly, not through the list. The list still drops it, which is why
  // the later GetObject(0) is Beta.
  delete L->GetObject(0);
  EXPECT_EQ(D.Tree()->Items()->Count(), 0) << "no node is left pointing at the freed entry";
  // The tree is emptied at once but filled again when messages are pumped, so the new nodes can be
  // checked only after this.
  Pump();
  EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Beta\n    Gamma\n");
  // The selected entry, with a value half typed.
  D.ClickNode("Beta");
  D.EditRow("Visits", "9", false);
  delete L->GetObject(0);
  EXPECT_EQ(Editor->GetInspectedObject(), nullptr);
  EXPECT_EQ(D.Tree()->Items()->Count(), 0);
  Pump();
  EXPECT_EQ(D.TreeText(), "Settings\n  Server\n  Bookmarks\n    Gamma\n");
  // With its entry gone the selection falls back to the root.
  EXPECT_EQ(Editor->GetInspectedObject(), Settings);
  D.ClickNode("Gamma");
  EXPECT_EQ(Editor->GetInspectedObject(), L->GetObject(0));
}

TEST_F(StoreEditorTest, AnEditorFreedBeforeItsStoreLeavesNoWatchBehind) {
  Open(Settings);
  delete Form;
  Form = nullptr;
  // Changing and then deleting the store would reach the freed editor if it were still registered.
  // There is nothing to compare; getting through these lines is the test.
  Settings->GetBookmarks()->Add("Delta");
  delete Settings;
  Settings = nullptr;
}

TEST_F(StoreEditorTest, AStoreFreedWhileItsDialogIsOpenIsNotWrittenTo) {
  Answer([&](TCustomForm* F) {
    // The dialog works on a copy, so it survives this, but OK then has no store to write back to.
    // The call is expected to raise instead.
    delete Settings;
    Settings = nullptr;
    F->SetModalResult(mrOk);
  });
  EXPECT_THROW(EditPropertyStore(Settings), EQuillException);
}

TEST_F(StoreEditorTest, TheDialogClosedWhileTheInspectorHasTheFocusKeepsTheTypedValue) {
  Answer([&](TCustomForm* F) {
    StoreEditorDriver D(dynamic_cast<TKxPropertyStoreEditorForm*>(F)->GetEditorControl());
    D.EditRow("UserName", Snowman, false);
    // Makes sure that the value is still in a focused editor when the dialog closes, with no
    // button click to move the focus first.
    ASSERT_TRUE(D.Insp()->Focused());
    // Closed from the keyboard or by the application, not by a button.
    F->SetModalResult(mrOk);
  });
  EXPECT_TRUE(EditPropertyStore(Settings));
  EXPECT_EQ(Settings->UserName, Snowman);
}

namespace storeedit {
// Two stores that know each other: the nested one points back to the one it
// belongs to.
class TLoopRoot;
// Home points back to the owning root and is published, so code following published objects goes
// from root to leaf and to root again. It must notice the repeat or it would not end.
class TLoopLeaf : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TLoopLeaf, TKxCustomPropertyStore)
 public:
  TLoopLeaf(TComponent* AOwner, TLoopRoot* AHome) : TKxCustomPropertyStore(AOwner), Home(AHome) {}
  // Lets the class factory make a leaf from an owner alone. Such a leaf has no Home.
  explicit TLoopLeaf(TComponent* AOwner) : TLoopLeaf(AOwner, nullptr) {}
  TLoopRoot* Home;
  String Colour = "red";
  TLoopRoot* GetHome() const { return Home; }
};
class TLoopRoot : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TLoopRoot, TKxCustomPropertyStore)
 public:
  // The root passes itself twice, as owner and as Home, while it is still being constructed. That
  // works because the leaf's own constructor just keeps the Home pointer.
  explicit TLoopRoot(TComponent* AOwner) : TKxCustomPropertyStore(AOwner), FLeaf(new TLoopLeaf(this, this)) {}
  Integer Size = 1;
  TLoopLeaf* GetLeaf() const { return FLeaf; }
  // Copies the colour and leaves Home alone, so the leaf of a copied root keeps pointing to that
  // copy and not to the source.
  void SetLeaf(TLoopLeaf* V) { FLeaf->Colour = V->Colour; }

 private:
  TLoopLeaf* FLeaf;
};
VCL_CLASS_EX(TLoopLeaf, TKxCustomPropertyStore, &DefaultFactory<TLoopLeaf>, {
  Published<TLoopLeaf>(Rec).Prop("Home", &TLoopLeaf::GetHome, nullptr).Prop("Colour", &TLoopLeaf::Colour);
})
VCL_CLASS_EX(TLoopRoot, TKxCustomPropertyStore, &DefaultFactory<TLoopRoot>, {
  Published<TLoopRoot>(Rec).Prop("Size", &TLoopRoot::Size).Prop("Leaf", &TLoopRoot::GetLeaf, &TLoopRoot::SetLeaf);
})
}  // namespace storeedit

TEST_F(StoreEditorTest, AStorePointingBackToItsParentIsStoredAndShownOnce) {
  TLoopRoot Root(nullptr);
  // This class has no visible name of its own, so the component name is what the tree shows.
  Root.SetName("Root");
  Root.SetAppStorage(Storage);
  Root.SetPath("Loop");
  EXPECT_EQ(Root.GetAppStoragePath(), "Loop");
  // The nested path is the parent's path with the property name added: "Loop" and "Leaf".
  EXPECT_EQ(Root.GetLeaf()->GetAppStoragePath(), "Loop\\Leaf");
  Root.Size = 7;
  Root.GetLeaf()->Colour = Greek;
  Root.StoreProperties();
  EXPECT_EQ(Root.GetAppStoragePath(), "Loop") << "storing the nested store left its parent's path alone";

  TLoopRoot Back(nullptr);
  Back.SetAppStorage(Storage);
  Back.SetPath("Loop");
  Back.LoadProperties();
  EXPECT_EQ(Back.Size, 7);
  EXPECT_EQ(Back.GetLeaf()->Colour, Greek);
  // A copy takes every value once.
  std::unique_ptr<TKxCustomPropertyStore> Copy(Root.Clone(nullptr));
  auto* RootCopy = dynamic_cast<TLoopRoot*>(Copy.get());
  ASSERT_NE(RootCopy, nullptr);
  EXPECT_EQ(RootCopy->Size, 7);
  EXPECT_EQ(RootCopy->GetLeaf()->Colour, Greek);
  // The clone's leaf refers to the clone. If it still pointed to Root, it would dangle once Root
  // was gone.
  EXPECT_EQ(RootCopy->GetLeaf()->Home, RootCopy);

  StoreEditorDriver D = Open(&Root);
  EXPECT_EQ(D.TreeText(), "Root\n  Leaf\n");
  // Root is a local and ends with this test body, before TearDown runs, so the form showing it is
  // freed here.
  delete Form;
  Form = nullptr;
}

TEST_F(StoreEditorTest, TheDialogDeclaresTheValuesItsConstructorSets) {
  std::unique_ptr<TKxPropertyStoreEditorForm> F(CreateNewForm<TKxPropertyStoreEditorForm>(nullptr));
  EXPECT_EQ(F->ClientWidth(), 586);
  EXPECT_EQ(F->ClientHeight(), 394);
  EXPECT_EQ(F->GetPosition(), poScreenCenter);
  EXPECT_TRUE(F->GetBorderIcons().Empty());
  for (const char* Name : {"BorderIcons", "Position"}) {
    SCOPED_TRACE(Name);
    PPropInfo P = GetPropInfo(F.get(), Name);
    ASSERT_NE(P, nullptr);
    // A form file keeps a value only where it differs from the default.
    EXPECT_EQ(P->Default, GetOrdProp(F.get(), P)) << "the constructor's value is not the declared default";
  }
}
