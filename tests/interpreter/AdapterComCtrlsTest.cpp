// The common-controls adapter: what it registers, the event types the
// controls publish, a script form of common controls driven by input, and
// scripts holding nodes and items that the program deletes.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "KxInterpreter_ComCtrls.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(AdapterComCtrls, RegistersWhatItPublishes) {
  TCountingAdapter A;
  KxInterpreter_ComCtrls::RegisterKxInterpreterAdapter(&A);
  // classes, gets, sets, igets, isets, routines, consts, events (SubItems
  // of list items is a plain read and write, not an indexed pair)
  EXPECT_EQ(A.Counts, (std::array<int, rkKinds>{31, 228, 58, 5, 5, 0, 119, 25}));
  for (const char* Name : {"TTabSheet", "TPageControl", "TStatusPanel", "TStatusPanels", "TStatusBar",
                           "THeaderSection", "THeaderSections", "THeaderControl", "TTreeNode", "TTreeNodes",
                           "TTreeView", "TTrackBar", "TProgressBar", "TTextAttributes", "TParaAttributes",
                           "TRichEdit", "TUpDown", "THotKey", "TListColumn", "TListColumns", "TListItem",
                           "TListItems", "TListView", "TAnimate"})
    EXPECT_TRUE(GetClass(Name)) << Name;
}

// Event types that share a signature are published under their own names,
// and every event of these controls has a name scripts can bind by.
TEST(AdapterComCtrls, EventsArePublishedUnderTheirOwnTypeNames) {
  struct TRow {
    TClass Class;
    const char* Prop;
    const char* Type;
  };
  // The rows pair events of like shape from different controls, such as the OnChanging of tabs,
  // up-downs and trees. If type names were looked up by signature alone, some of them would come
  // out under another control's name.
  const TRow Rows[] = {
      {TTabControl::StaticClass(), "OnChanging", "TTabChangingEvent"},
      {TPageControl::StaticClass(), "OnChanging", "TTabChangingEvent"},
      {TUpDown::StaticClass(), "OnChanging", "TUDChangingEvent"},
      {TUpDown::StaticClass(), "OnClick", "TUDClickEvent"},
      {TTreeView::StaticClass(), "OnChanging", "TTVChangingEvent"},
      {TTreeView::StaticClass(), "OnEditing", "TTVEditingEvent"},
      {TTreeView::StaticClass(), "OnExpanding", "TTVExpandingEvent"},
      {TTreeView::StaticClass(), "OnCollapsing", "TTVCollapsingEvent"},
      {TTreeView::StaticClass(), "OnChange", "TTVChangedEvent"},
      {TTreeView::StaticClass(), "OnExpanded", "TTVExpandedEvent"},
      {TListView::StaticClass(), "OnDeletion", "TLVDeletedEvent"},
      {TListView::StaticClass(), "OnChanging", "TLVChangingEvent"},
      {TRichEdit::StaticClass(), "OnProtectChange", "TRichEditProtectChange"},
      {TRichEdit::StaticClass(), "OnResizeRequest", "TRichEditResizeEvent"},
      {THeaderControl::StaticClass(), "OnSectionTrack", "TSectionTrackEvent"},
      {THeaderControl::StaticClass(), "OnSectionResize", "TSectionNotifyEvent"},
  };
  for (const TRow& R : Rows) {
    PPropInfo P = R.Class->FindProp(R.Prop);
    // Stops the test before the type is read through a null pointer and names the property that
    // was not found.
    ASSERT_TRUE(P && P->PropType) << R.Class->Name << "." << R.Prop;
    EXPECT_EQ(P->PropType->Name, R.Type) << R.Class->Name << "." << R.Prop;
  }
  // The signature the tab and up-down events share with the idle event
  // keeps no name of theirs.
  String Idle = EventTypeInfo(TIdleEvent::Signature())->Name;
  EXPECT_NE(Idle, "TTabChangingEvent");
  EXPECT_NE(Idle, "TUDChangingEvent");
  for (TClass C : {TTabControl::StaticClass(), TPageControl::StaticClass(), TStatusBar::StaticClass(),
                   THeaderControl::StaticClass(), TTreeView::StaticClass(), TTrackBar::StaticClass(),
                   TProgressBar::StaticClass(), TRichEdit::StaticClass(), TUpDown::StaticClass(),
                   THotKey::StaticClass(), TListView::StaticClass(), TAnimate::StaticClass()})
    for (PPropInfo P : C->AllProps()) {
      // Event properties only: a property of kind tkMethod that is still called "TMethod" has no
      // type name of its own for a script to bind by.
      if (P->PropType && P->PropType->Kind == tkMethod) {
        EXPECT_NE(P->PropType->Name, "TMethod") << C->Name << "." << P->Name;
      }
    }
}

// Adds to the script form fixture a way to hand the test's own controls to short scripts by name.
class ScriptComCtrls : public TScriptFormTest {
 protected:
  Variant Call(const char* Name) { return P.CallFunction(Name, nullptr, {}); }
  // Scripts run by Run see these objects under these names.
  void Name(std::vector<std::pair<String, TObject*>> Objects) {
    // The list is captured by value because the handler stays installed after Name returns. The
    // objects themselves are merely pointed to, so they must live as long as scripts use them. A
    // later call to Name replaces the handler and with it the earlier names.
    P.SetOnGetValue([Objects](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
      for (const auto& [Key, O] : Objects)
        if (SameText(Id, Key)) {
          // Done tells the interpreter that the identifier is resolved; for an unknown name both V
          // and Done are left as they came. Names match without regard to case, as Pascal
          // identifiers do.
          V = O2V(O);
          Done = true;
          return;
        }
    });
  }
};

// The script makes the form and binds the events; the test clicks, types
// and looks at the result and at the painted form.
TEST_F(ScriptComCtrls, FormOfCommonControlsDrivenByInput) {
  // The three Changing handlers can refuse a change; the others leave traces the test can read.
  // Panel 0 of the status bar takes the page, panel 1 is shared by tree and track bar, and Log and
  // Edits are read back through functions. RichChanged is bound after the text is cleared, so
  // building the form adds nothing to Edits.
  P.SetSource(R"(
    unit Main;
    var F: TForm; PC: TPageControl; S1, S2: TTabSheet; TV: TTreeView; LV: TListView; SB: TStatusBar;
        TB: TTrackBar; RE: TRichEdit; PageLocked: Boolean; Log: string; Edits: Integer;
    procedure PagesChanging(Sender: TObject; var AllowChange: Boolean);
    begin AllowChange := not PageLocked; end;
    procedure PagesChanged(Sender: TObject);
    begin SB.Panels.Items[0].Text := 'page ' + IntToStr(PC.ActivePage.PageIndex); end;
    procedure TreeChanging(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean);
    begin AllowChange := Node.Text <> 'Locked'; end;
    procedure TreeChanged(Sender: TObject; Node: TTreeNode);
    begin SB.Panels.Items[1].Text := Node.Text + '/' + IntToStr(Node.Level); end;
    procedure ListChanging(Sender: TObject; Item: TListItem; Change: Integer; var AllowChange: Boolean);
    begin Log := Log + IntToStr(Change); AllowChange := Item.Caption <> 'fixed'; end;
    procedure TrackChanged(Sender: TObject);
    begin SB.Panels.Items[1].Text := 'pos ' + IntToStr(TB.Position); end;
    procedure RichChanged(Sender: TObject);
    begin Edits := Edits + 1; end;
    function Build: TForm;
    var Root: TTreeNode; I: TListItem;
    begin
      F := TForm.CreateNew(nil); F.SetBounds(10, 10, 420, 330); F.Color := clBtnFace;
      PC := TPageControl.Create(F); PC.Name := 'Pages'; PC.Parent := F; PC.SetBounds(0, 0, 260, 200);
      S1 := TTabSheet.Create(F); S1.PageControl := PC; S1.Caption := 'Tree';
      S2 := TTabSheet.Create(F); S2.PageControl := PC; S2.Caption := 'List';
      PC.OnChanging := PagesChanging; PC.OnChange := PagesChanged;
      TV := TTreeView.Create(F); TV.Name := 'Tree'; TV.Parent := S1; TV.Align := alClient;
      Root := TV.Items.AddChild(nil, 'Root');
      TV.Items.AddChild(Root, 'Äpfel'); TV.Items.AddChild(Root, 'Locked'); TV.Items.AddChild(Root, 'Zebra');
      Root.Expand(False);
      TV.OnChanging := TreeChanging; TV.OnChange := TreeChanged;
      LV := TListView.Create(F); LV.Name := 'List'; LV.Parent := S2; LV.Align := alClient;
      LV.ViewStyle := vsReport; LV.Columns.Add.Caption := 'Name';
      I := LV.Items.Add; I.Caption := 'free';
      I := LV.Items.Add; I.Caption := 'fixed';
      LV.OnChanging := ListChanging;
      SB := TStatusBar.Create(F); SB.Name := 'Status'; SB.Parent := F;
      SB.Panels.Add.Width := 100; SB.Panels.Add.Width := 200;
      TB := TTrackBar.Create(F); TB.Name := 'Track'; TB.Parent := F; TB.SetBounds(270, 10, 140, 40);
      TB.OnChange := TrackChanged;
      RE := TRichEdit.Create(F); RE.Name := 'Rich'; RE.Parent := F; RE.Text := ''; RE.SetBounds(0, 205, 260, 80);
      RE.OnChange := RichChanged;
      F.Show;
      Result := F;
    end;
    function GetLog: string; begin Result := Log; end;
    function GetEdits: Integer; begin Result := Edits; end;
    procedure LockPages; begin PageLocked := True; end;
    end.)");
  P.Compile();
  // Build returns the form as a variant, and the test's Form takes ownership of it here. The
  // controls belong to that form, so they go with it.
  Form.reset(static_cast<TForm*>(V2O(P.CallFunction("Build", nullptr, {}))));
  ASSERT_TRUE(Form);
  Pump();
  // The children are looked up by the Name the script gave them, so names and types here must
  // match those in Build.
  auto* Pages = Child<TPageControl>("Pages");
  auto* Tree = Child<TTreeView>("Tree");
  auto* List = Child<TListView>("List");
  auto* Status = Child<TStatusBar>("Status");
  auto* Track = Child<TTrackBar>("Track");
  auto* Rich = Child<TRichEdit>("Rich");
  ASSERT_TRUE(Pages && Tree && List && Status && Track && Rich);

  // Tree: a click on a node selects it; the arrow keys walk on, and the
  // script's changing handler keeps the selection off the locked node.
  TTreeNode* Root = Tree->Items()->GetFirstNode();
  // Root must have its three children before Item(0) is used; they are 'Äpfel', 'Locked' and
  // 'Zebra', in the order added.
  ASSERT_TRUE(Root && Root->GetCount() == 3);
  // The rectangle covers the node's text only, so a point two pixels inside it hits the label and
  // not the button or the indent.
  TRect R = Root->Item(0)->DisplayRect(true);
  SimulateClick(Tree->ClientToScreen(TPoint(R.Left + 2, R.Top + 2)));
  Pump();
  EXPECT_EQ(Tree->Selected(), Root->Item(0));
  // Level counts from 0 at the root, so a child of the root reports 1.
  EXPECT_EQ(Status->Panels()->Items(1)->GetText(), "Äpfel/1");
  // The next node down is 'Locked'. Its refusal must leave both the selection and the panel as
  // they were, which shows that the changed event did not fire either.
  SimulateKeyPress(VK_DOWN);
  Pump();
  EXPECT_EQ(Tree->Selected(), Root->Item(0));  // 'Locked' refused the selection
  EXPECT_EQ(Status->Panels()->Items(1)->GetText(), "Äpfel/1");

  // Track bar: keys move the thumb and the script reports the position.
  Track->SetFocus();
  // Each key moves the thumb by one, so five keys from 0 give 5. The report overwrites the tree's
  // text in panel 1, so the tree checks have to come before this.
  for (int I = 0; I < 5; ++I) SimulateKeyPress(VK_RIGHT);
  Pump();
  EXPECT_EQ(Track->GetPosition(), 5);
  EXPECT_EQ(Status->Panels()->Items(1)->GetText(), "pos 5");

  // Rich edit: Unicode text typed in arrives whole.
  Rich->SetFocus();
  // The text mixes letters beyond ASCII with a symbol beyond Latin-1, so a path that narrows
  // characters to one byte would lose some of it.
  SimulateText("Grüße ✓");
  Pump();
  EXPECT_EQ(Rich->GetText(), "Grüße ✓");
  // It is enough that the script heard of edits; how many change events a piece of typed text
  // causes is not laid down here.
  EXPECT_GT(P.CallFunction("GetEdits", nullptr, {}).AsInteger(), 0);

  // Pages: a click on the second tab changes the page while the script allows it.
  TRect Tab = Pages->TabRect(1);
  // The click goes to the middle of the tab, with the point turned from the page control's
  // coordinates into screen ones, as for the other simulated clicks.
  SimulateClick(Pages->ClientToScreen(TPoint((Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2)));
  Pump();
  // The list sits on the second sheet, so this change of page must succeed before the list can be
  // clicked.
  EXPECT_EQ(Pages->ActivePageIndex(), 1);
  EXPECT_EQ(Status->Panels()->Items(0)->GetText(), "page 1");

  // List: the changing handler sees the change kind as an integer and
  // refuses to select the fixed item.
  TRect Row0 = List->Items()->Item(0)->DisplayRect(drLabel);
  // 'free' is clicked first to show that the handler lets a selection through; otherwise the
  // refusal of 'fixed' below would prove little.
  SimulateClick(List->ClientToScreen(TPoint(Row0.Left + 2, Row0.Top + 2)));
  Pump();
  EXPECT_TRUE(List->Items()->Item(0)->Selected());
  TRect Row1 = List->Items()->Item(1)->DisplayRect(drLabel);
  SimulateClick(List->ClientToScreen(TPoint(Row1.Left + 2, Row1.Top + 2)));
  Pump();
  EXPECT_FALSE(List->Items()->Item(1)->Selected());
  String Log = VarToStr(P.CallFunction("GetLog", nullptr, {}));
  // The handler appends the change kind as a number, so a 2 in the log shows that the enumeration
  // value reached its Integer parameter.
  EXPECT_NE(Log.find('2'), String::npos) << Log;  // ctState

  // Locked pages stay where they are.
  P.CallFunction("LockPages", nullptr, {});
  // Once PageLocked is set, the same kind of click that changed the page before is refused, and
  // page 1 stays active.
  Tab = Pages->TabRect(0);
  SimulateClick(Pages->ClientToScreen(TPoint((Tab.Left + Tab.Right) / 2, (Tab.Top + Tab.Bottom) / 2)));
  Pump();
  EXPECT_EQ(Pages->ActivePageIndex(), 1);

  // The painted form shows the track bar's thumb where its position puts it.
  std::unique_ptr<TBitmap> Img(Form->GetFormImage());
  // Both points have to be in form coordinates to be looked up in the form's picture, hence the
  // way through the screen.
  ASSERT_TRUE(Img);
  TRect Thumb = Track->ThumbRect();
  TPoint Mid = Form->ScreenToClient(Track->ClientToScreen(TPoint((Thumb.Left + Thumb.Right) / 2, Thumb.Top + 3)));
  TPoint Start = Form->ScreenToClient(Track->ClientToScreen(TPoint(12, Thumb.Top + 3)));
  // With the position at 5 the thumb has left the start of the track. The second point is in the
  // same row near that start, so the two colours differ if the thumb was painted at its place.
  EXPECT_NE(Img->Canvas()->GetPixel(Mid.X, Mid.Y), Img->Canvas()->GetPixel(Start.X, Start.Y));
}

// A script keeps nodes and items the program then deletes: using them is a
// clear error, never a read of freed memory; the same node gives the same
// value each time.
TEST_F(ScriptComCtrls, DeletedNodesAndItemsRaiseClearErrors) {
  // The two views live on the stack for the whole test, so only the nodes and items in them are
  // deleted while the script still holds them.
  TTreeView Tree(nullptr);
  TListView List(nullptr);
  // Take stores a node, its child and a list item in script globals, which keep their values
  // between calls. The other functions use them later, after the test has deleted what they refer
  // to.
  P.SetSource(R"(
    unit Held;
    var N, Kid: TTreeNode; I: TListItem;
    procedure Take(T: TTreeView; L: TListView);
    begin N := T.Items.AddChild(nil, 'held'); Kid := T.Items.AddChild(N, 'kid'); I := L.Items.Add; I.Caption := 'item'; end;
    function NodeText: string; begin Result := N.Text; end;
    function KidParent: string; begin Result := Kid.Parent.Text; end;
    function AddUnder: string; begin Result := TTreeNode(N.Owner.AddChild(N, 'x')).Text; end;
    function ItemCaption: string; begin Result := I.Caption; end;
    function Same(T: TTreeView): Boolean; begin Result := T.Items.GetFirstNode = N; end;
    procedure Gone(Sender: TObject; Node: TTreeNode); begin Node.Free; end;
    procedure FreeOne(T: TTreeView); var X: TTreeNode; begin X := T.Items.AddChild(nil, 'x'); X.Free; end;
    procedure FreeInEvent(T: TTreeView); begin T.OnDeletion := Gone; T.Items.AddChild(nil, 'y').Delete; end;
    end.)");
  P.Compile();
  P.CallFunction("Take", nullptr, {O2V(&Tree), O2V(&List)});
  EXPECT_EQ(VarToStr(P.CallFunction("NodeText", nullptr, {})), "held");
  EXPECT_EQ(VarToStr(P.CallFunction("KidParent", nullptr, {})), "held");
  EXPECT_TRUE(P.CallFunction("Same", nullptr, {O2V(&Tree)}).AsBoolean());
  // A script's Free of a node frees the node, also (once) in its own deletion event.
  P.CallFunction("FreeOne", nullptr, {O2V(&Tree)});
  // Delete fires OnDeletion, and the handler frees the same node once more from inside it. The
  // node must still be destroyed just once.
  P.CallFunction("FreeInEvent", nullptr, {O2V(&Tree)});
  // The nodes 'x' and 'y' are gone again, which leaves 'held' and 'kid'.
  EXPECT_EQ(Tree.Items()->Count(), 2);
  // Taken off first, since Clear would otherwise run the script's Gone handler for the nodes it
  // deletes.
  Tree.OnDeletion = nullptr;
  Tree.Items()->Clear();
  List.Items()->Clear();
  // The functions come to a freed object by different ways: a property of a node, the parent of a
  // node, the owner of a node used to add a child, and a property of a list item.
  for (const char* Fn : {"NodeText", "KidParent", "AddUnder", "ItemCaption"}) {
    try {
      P.CallFunction(Fn, nullptr, {});
      // Reached when the call returns normally, that is, when the script went on working with a
      // freed object.
      ADD_FAILURE() << Fn << " went on";
    } catch (Exception& E) {
      EXPECT_NE(E.Message().find("was freed"), String::npos) << Fn << ": " << E.Message();
    }
  }
  // A new node, even at the old one's address, is not the one the script holds.
  Tree.Items()->AddChild(nullptr, "new");
  // The view again has a first node, so the comparison is between two nodes. It must be false by
  // identity; comparing addresses alone could take the new node for the held one.
  EXPECT_FALSE(P.CallFunction("Same", nullptr, {O2V(&Tree)}).AsBoolean());
}

// Nodes and items a script keeps after the program freed their view: the
// freed-object error names the node's or item's class, as for any object.
TEST_F(ScriptComCtrls, NodesAndItemsOfAFreedViewAreFreedObjects) {
  // Made on the heap so that the test can delete the views themselves while the script's globals
  // still hold a node and an item of theirs.
  auto* Tree = new TTreeView(nullptr);
  auto* List = new TListView(nullptr);
  P.SetSource(R"(
    unit Kept;
    var N: TTreeNode; I: TListItem;
    procedure Take(T: TTreeView; L: TListView);
    begin N := T.Items.AddChild(nil, 'n'); I := L.Items.Add; I.Caption := 'i'; end;
    function NodeText(T: TTreeView): string; begin Result := N.Text; end;
    function ItemCaption(T: TTreeView): string; begin Result := I.Caption; end;
    function NodeArg(T: TTreeView): string; begin Result := T.Items.AddChild(N, 'x').Text; end;
    end.)");
  P.Compile();
  P.CallFunction("Take", nullptr, {O2V(Tree), O2V(List)});
  delete Tree;
  delete List;
  // A live view to pass as the argument. NodeArg needs it: there the freed node is not read by the
  // script but handed to AddChild as the parent, so the check has to cover arguments as well.
  TTreeView Other(nullptr);
  const std::pair<const char*, const char*> Cases[] = {
      {"NodeText", "Object of class 'TTreeNode' was freed"},
      {"ItemCaption", "Object of class 'TListItem' was freed"},
      {"NodeArg", "Object of class 'TTreeNode' was freed"},
  };
  for (const auto& [Fn, Expected] : Cases) {
    // Got ends up with either the returned text or the error message, so a call that wrongly
    // succeeds shows its result in the failure output.
    String Got;
    try {
      Got = VarToStr(P.CallFunction(Fn, nullptr, {O2V(&Other)}));
    } catch (Exception& E) {
      Got = E.Message();
    }
    EXPECT_NE(Got.find(Expected), String::npos) << Fn << ": " << Got;
  }
  // The refused AddChild must not have left a half-added node in the live view.
  EXPECT_EQ(Other.Items()->Count(), 0);
}

// Members and edge cases of the tree, pages, rich edit and list view, each
// a short script against controls the test made.
TEST_F(ScriptComCtrls, MembersBehaveAsTheFrameworkDoes) {
  // The controls made below get this form as owner and parent, so none of them is deleted by the
  // test itself.
  Form.reset(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 400, 300);
  auto* Tree = new TTreeView(Form.get());
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 0, 200, 200);
  // The nodes go in out of order on purpose: 'b' with children 'z', 'y' and 'x', 'x' with 'q' and
  // 'p', and then 'a'. That makes a sort of one level and a sort of the whole tree give different
  // results.
  TTreeNode* B = Tree->Items()->AddChild(nullptr, "b");
  TTreeNode* A = Tree->Items()->AddChild(nullptr, "a");
  for (const char* S : {"z", "y"}) Tree->Items()->AddChild(B, S);
  TTreeNode* X = Tree->Items()->AddChild(B, "x");
  for (const char* S : {"q", "p"}) Tree->Items()->AddChild(X, S);
  static int HostData = 0;
  // The data goes on 'a', which is not first yet. The whole-tree sort among the cases moves it to
  // the front, so the later scripts that ask the first node for its Data get this non-null
  // address. Being static, the variable keeps the address valid.
  A->SetData(&HostData);
  auto* Pages = new TPageControl(Form.get());
  Pages->SetParent(Form.get());
  Pages->SetBounds(200, 0, 200, 100);
  for (int I = 0; I < 3; ++I) (new TTabSheet(Form.get()))->SetPageControl(Pages);
  // With the middle tab hidden, going on from page 0 must land on page 2.
  Pages->Pages(1)->SetTabVisible(false);
  auto* Rich = new TRichEdit(Form.get());
  Rich->SetParent(Form.get());
  Rich->SetBounds(0, 200, 200, 80);
  // The text is 18 characters long and "word" starts at index 9. Searching for 'WORD' thus gives 9
  // when case is ignored and -1 when it has to match.
  Rich->SetText("find the word here");
  auto* List = new TListView(Form.get());
  List->SetParent(Form.get());
  List->SetBounds(200, 100, 200, 150);
  for (const char* S : {"one", "two", "three"}) List->Items()->Add()->SetCaption(S);
  List->SetMultiSelect(true);
  // The third item is the one selected, and the GetNextItem case has to find it.
  List->Items()->Item(2)->SetSelected(true);
  // No clip is opened, so FrameCount is 0 and opening raises an error. Its ResHandle keeps 32
  // bits: $1FFFFFFFF reads back as -1.
  auto* Anim = new TAnimate(Form.get());
  Form->Show();
  Pump();
  Name({{"TV", Tree}, {"PC", Pages}, {"RE", Rich}, {"LV", List}, {"AN", Anim}});
  // A row holds a script and a text that its result or error message must contain. The rows share
  // the controls and run in order, so some rely on earlier ones. N.AlphaSort turns z, y, x into x,
  // y, z but leaves q before p, hence "xyq"; the sort of the view then puts 'a' first, and
  // Items.Item(2), counted over all levels as a, b, x, has 'p' as its first child, hence "ap".
  const std::pair<const char*, const char*> Cases[] = {
      // A node sorts its children only; the view sorts every level.
      {"var N: TTreeNode; begin N := TV.Items.GetFirstNode; N.AlphaSort;"
       " Result := N.Item[0].Text + N.Item[1].Text + N.Item[0].Item[0].Text; end", "xyq"},
      {"begin TV.AlphaSort; Result := TV.Items.GetFirstNode.Text + TV.Items.Item(2).Item[0].Text; end", "ap"},
      {"begin TV.Items.GetFirstNode.CustomSort(nil, 0); end", "TTreeNode.CustomSort not implemented"},
      {"begin TV.Items.GetFirstNode.CustomSort; end", "error 182"},
      {"begin TV.CustomSort(nil, 0); end", "TCustomTreeView.CustomSort not implemented"},
      // Data: a value read from one node's Data, given to a new node, reads back equal.
      {"var N, M: TTreeNode; begin N := TV.Items.GetFirstNode; M := TV.Items.AddChildObject(N, 'd', N.Data);"
       " Result := (M.Data = N.Data) and (M.Data <> nil); end", "True"},
      {"begin TV.Items.GetFirstNode.Data := 1234; end", "cannot give addresses"},
      {"var N: TTreeNode; begin N := TV.Items.GetFirstNode; Result := TV.Items.GetNode(N.ItemId) = N; end", "True"},
      {"begin Result := TV.Items.Item[0].Text; end", "error 182"},
      {"var R: TRect; begin R := TV.Items.GetFirstNode.DisplayRect(True);"
       " Result := Integer(TV.GetHitTestInfoAt(R.Left + 2, R.Top + 2)) and 128; end", "128"},
      {"begin Result := PC.Pages(2).PageIndex; end", "2"},
      {"begin Result := PC.Pages[2].PageIndex; end", "error 182"},
      // The page whose tab is hidden is skipped.
      {"begin PC.ActivePage := PC.Pages(0); PC.SelectNextPage(True); Result := PC.ActivePage.PageIndex; end", "2"},
      {"var R: TRect; begin R := Rect(1, 2, 300, 400); RE.PageRect := R; R := RE.PageRect;"
       " Result := IntToStr(R.Left) + IntToStr(R.Top) + IntToStr(R.Right) + IntToStr(R.Bottom); end", "12300400"},
      {"begin RE.PageRect := 5; end", "error 109"},
      {"begin RE.SelStart := 0; RE.SelLength := 10; Result := RE.GetSelTextBuf('abc', 100); end", "3"},
      {"begin Result := RE.FindText('WORD', 0, 18, [stWholeWord]); end", "9"},
      {"begin Result := RE.FindText('WORD', 0, 18, [stMatchCase]); end", "-1"},
      {"begin RE.SelStart := 0; RE.SelLength := 4; Result := Integer(RE.SelAttributes.ConsistentAttributes); end",
       "255"},
      {"begin Result := LV.GetNextItem(nil, sdAll, 16).Caption; end", "three"},
      {"begin Result := LV.Column(0) = nil; end", "EListError"},
      {"begin Result := LV.Items.Item[1].Caption; end", "two"},
      {"begin LV.Items.Item[0].SubItems.Add('s1'); Result := LV.Items.Item[0].SubItems[0]; end", "s1"},
      {"begin LV.CustomSort(nil, 0); end", "TCustomListView.CustomSort not implemented"},
      {"begin TV.Items.GetFirstNode.GetNextChild(LV.Items.Item[0]); end", "EInvalidCast"},
      {"begin RE.Paragraph.Tab(300) := 5; end", "ERangeError"},
      {"begin AN.Open := True; end", "no video clip player"},
      {"begin Result := AN.FrameCount; end", "0"},
      {"begin AN.ResHandle := $1FFFFFFFF; Result := AN.ResHandle; end", "-1"},
  };
  // The search is for a part of the text, since error messages hold more than the expected words.
  // On a failure the script runs a second time for the message, and as scripts change the
  // controls, the printed result can differ from the one tested.
  for (const auto& [Source, Expected] : Cases)
    EXPECT_NE(Run(Source).find(Expected), String::npos) << Source << "\n-> " << Run(Source);
}

// Empty and out-of-range states and Unicode text, driven by scripts: no
// page, bounds the other way round, no selection, no columns.
TEST_F(ScriptComCtrls, EmptyStatesRangesAndUnicodeText) {
  Form.reset(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 400, 300);
  auto* Tree = new TTreeView(Form.get());
  Tree->SetParent(Form.get());
  Tree->SetBounds(0, 0, 200, 150);
  // This page control gets no sheets. Stepping through its pages must be a quiet no-op with a nil
  // active page, while asking for page 0 by index is a list error.
  auto* Empty = new TPageControl(Form.get());
  Empty->SetParent(Form.get());
  Empty->SetBounds(200, 0, 200, 80);
  auto* Pages = new TPageControl(Form.get());
  Pages->SetParent(Form.get());
  Pages->SetBounds(200, 80, 200, 80);
  // Two sheets make 0 and 1 the valid indexes, so Pages(2) is the first one out of range.
  for (int I = 0; I < 2; ++I) (new TTabSheet(Form.get()))->SetPageControl(Pages);
  // The cases carry the bar's state along: position 1000 is held to the maximum 10, -5 to the
  // minimum 0, and then Max becomes 5. A Min of 8 is refused as a whole, so the next script still
  // reads 0,5,0.
  auto* Track = new TTrackBar(Form.get());
  Track->SetParent(Form.get());
  Track->SetBounds(0, 150, 200, 40);
  auto* Rich = new TRichEdit(Form.get());
  Rich->SetParent(Form.get());
  Rich->SetBounds(0, 190, 200, 80);
  // No columns are added, so Column(0) is out of range here too. The items the scripts add pile up
  // from row to row, and Item[0] is the one with the caption 'Ärger ☃'.
  auto* List = new TListView(Form.get());
  List->SetParent(Form.get());
  List->SetBounds(200, 160, 200, 130);
  Form->Show();
  Pump();
  Name({{"TV", Tree}, {"PE", Empty}, {"PC", Pages}, {"TB", Track}, {"RE", Rich}, {"LV", List}});
  // The Unicode rows check that lengths and positions count characters and not bytes: '日本' found
  // in 'añb 日本 word' has to be selected exactly by SelStart and SelLength. GetSelTextBuf is
  // bounded by the buffer passed in, so 'ab' takes 2 of the 3 selected characters although the
  // size given is 100.
  const std::pair<const char*, const char*> Cases[] = {
      {"begin PE.SelectNextPage(True); Result := (PE.ActivePage = nil) and (PE.PageCount = 0); end", "True"},
      {"begin Result := PE.FindNextPage(nil, True, True) = nil; end", "True"},
      {"begin Result := PE.Pages(0) = nil; end", "EListError"},
      {"begin Result := PC.Pages(2) = nil; end", "EListError"},
      {"begin TB.Min := 0; TB.Max := 10; TB.Position := 1000; Result := TB.Position; end", "10"},
      {"begin TB.Position := -5; Result := TB.Position; end", "0"},
      // Bounds the other way round are refused; the bar keeps its range.
      {"begin TB.Max := 5; TB.Min := 8; end", "out of range"},
      {"begin Result := IntToStr(TB.Min) + ',' + IntToStr(TB.Max) + ',' + IntToStr(TB.Position); end", "0,5,0"},
      {"var N: TTreeNode; begin N := TV.Items.AddChild(nil, 'Größe 日本'); Result := N.Text; end", "Größe 日本"},
      {"var N: TTreeNode; begin N := TV.Items.AddChild(nil, 'x'); TV.Items.Clear; Result := N.Text; end",
       "Object of class 'TTreeNode' was freed"},
      {"begin Result := TV.Items.GetNode(nil) = nil; end", "True"},
      {"var N: TTreeNode; begin N := TTreeNode.Create(TV.Items); N.Text := 'loose'; Result := N.Text; N.Free; end",
       "loose"},
      {"begin LV.Items.Add.Caption := 'Ärger ☃'; Result := LV.Items.Item[0].Caption; end", "Ärger ☃"},
      {"var I: TListItem; begin I := LV.Items.Add; I.SubItems.Add('日'); Result := I.SubItems[0]; end", "日"},
      {"begin Result := LV.Column(0) = nil; end", "EListError"},
      {"begin Result := LV.StringWidth('日本') > LV.StringWidth('日'); end", "True"},
      // Positions are those of SelStart: what FindText finds, SelStart selects.
      {"begin RE.Text := 'añb 日本 word'; RE.SelStart := RE.FindText('日本', 0, 100, []);"
       " RE.SelLength := Length('日本'); Result := '[' + RE.SelText + ']'; end", "[日本]"},
      {"begin RE.Text := '日本語'; RE.SelStart := 0; RE.SelLength := 3; Result := RE.GetSelTextBuf('ab', 100); end",
       "2"},
      {"begin RE.Text := 'abc'; RE.SelStart := 1; RE.SelLength := 0; RE.SelAttributes.Style := [fsBold];"
       " Result := Integer(RE.SelAttributes.Style); end", "1"},
      {"begin RE.Paragraph.Tab(-1) := 5; end", "ERangeError"},
  };
  // As above, a row passes when the expected text occurs somewhere in the result or the error
  // message.
  for (const auto& [Source, Expected] : Cases)
    EXPECT_NE(Run(Source).find(Expected), String::npos) << Source << "\n-> " << Run(Source);
}

// A header control's sections: the script follows a drag of a section's
// edge through the tracking event and hears clicks.
TEST_F(ScriptComCtrls, HeaderSectionsTrackAndClickThroughScript) {
  // The handlers write a compact log: T with state and width for tracking, R with the section's
  // text after a resize, and C with the text and left edge for a click. One string thus checks the
  // events, their arguments and their order.
  P.SetSource(R"(
    unit Main;
    var H: THeaderControl; Log: string;
    procedure Track(Sender: THeaderControl; Section: THeaderSection; Width, State: Integer);
    begin Log := Log + 'T' + IntToStr(State) + ':' + IntToStr(Width) + ' '; end;
    procedure Resized(Sender: THeaderControl; Section: THeaderSection);
    begin Log := Log + 'R' + Section.Text + ' '; end;
    procedure Clicked(Sender: THeaderControl; Section: THeaderSection);
    begin Log := Log + 'C' + Section.Text + IntToStr(Section.Left) + ' '; end;
    function Build(F: TForm): THeaderControl;
    begin
      H := THeaderControl.Create(F); H.Parent := F;
      H.Sections.Add.Text := 'one'; H.Sections.Add.Text := 'two';
      H.Sections.Items[0].Width := 80; H.Sections.Items[1].MinWidth := 30;
      H.OnSectionTrack := Track; H.OnSectionResize := Resized; H.OnSectionClick := Clicked;
      Result := H;
    end;
    function GetLog: string; begin Result := Log; end;
    end.)");
  P.Compile();
  Form.reset(CreateNewForm<TForm>(nullptr));
  Form->SetBounds(0, 0, 300, 100);
  // Build parents the header to the test's form and makes that form its owner, so H is a borrowed
  // pointer.
  auto* H = static_cast<THeaderControl*>(V2O(P.CallFunction("Build", nullptr, {O2V(Form.get())})));
  Form->Show();
  Pump();
  ASSERT_TRUE(H);
  // The first section is 80 wide, so x 80 is its right edge and pressing there starts a drag. The
  // button is let go at 120, beyond the last move at 100, so the release must bring its own
  // position into the width.
  SimulateMouseDown(H->ClientToScreen(TPoint(80, 5)));
  SimulateMouseMove(H->ClientToScreen(TPoint(100, 5)));
  SimulateMouseUp(H->ClientToScreen(TPoint(120, 5)));
  Pump();
  EXPECT_EQ(H->GetSections()->Items(0)->GetWidth(), 120);
  // After the drag the second section starts at 120, so x 150 is well inside it and away from the
  // edge.
  SimulateClick(H->ClientToScreen(TPoint(150, 5)));
  Pump();
  // The press gives T0:80, the move T1:100, and the release T1:120, T2:120 and then Rone. The
  // click adds Ctwo120, whose 120 shows that the left edge moved with the drag.
  EXPECT_EQ(VarToStr(P.CallFunction("GetLog", nullptr, {})), "T0:80 T1:100 T1:120 T2:120 Rone Ctwo120 ");
}

// Changing, edited and compare events hand their var values back only when
// the script function declares them var.
TEST_F(ScriptComCtrls, VarParametersOfEventsComeBack) {
  TTreeView Tree(nullptr);
  TListView List(nullptr);
  // Veto and NoVar have the same body and differ only in the word var, so a different outcome can
  // come only from the declaration. Compare negates the text comparison, which turns the sort
  // order round.
  P.SetSource(R"(
    unit Handlers;
    procedure Veto(Sender: TObject; Node: TTreeNode; var AllowChange: Boolean); begin AllowChange := False; end;
    procedure NoVar(Sender: TObject; Node: TTreeNode; AllowChange: Boolean); begin AllowChange := False; end;
    procedure Renamed(Sender: TObject; Node: TTreeNode; var S: string); begin S := S + '✓'; end;
    procedure Compare(Sender: TObject; I1, I2: TListItem; Data: Integer; var Compare: Integer);
    begin Compare := -CompareText(I1.Caption, I2.Caption); end;
    procedure Draw(Sender: TObject; Panel: TStatusPanel; Rect: TRect); begin end;
    end.)");
  P.Compile();
  // NewEvent looks up the script function by unit and name and wraps it as a method of the given
  // event type. A null Code would mean that no handler was made.
  auto Bind = [&](const char* Fn, const char* Type, TObject* O, const char* Prop) {
    TMethod M = P.NewEvent("Handlers", Fn, Type, O, Prop);
    EXPECT_TRUE(M.Code) << Fn;
    return M;
  };
  TMethod Veto = Bind("Veto", "TTVChangingEvent", &Tree, "OnChanging");
  TMethod NoVar = Bind("NoVar", "TTVChangingEvent", &Tree, "OnChanging");
  TMethod Renamed = Bind("Renamed", "TTVEditedEvent", &Tree, "OnEdited");
  TMethod Compare = Bind("Compare", "TLVCompareEvent", &List, "OnCompare");
  TMethod Draw = Bind("Draw", "TDrawPanelEvent", &Tree, "OnDrawPanel");
  std::vector<std::unique_ptr<TObject>> Events;
  // The Data of each method is an object the test has to free. The vector holds the five until the
  // end of the test, because the events fired below still call through them.
  for (TMethod* M : {&Veto, &NoVar, &Renamed, &Compare, &Draw}) Events.emplace_back(static_cast<TObject*>(M->Data));

  TTreeNode* N = Tree.Items()->AddChild(nullptr, "n");
  bool Allow = true;
  // The event is fired directly and not through the tree, so nothing but the script can change
  // Allow.
  TTVChangingEvent::FromMethod(Veto)(&Tree, N, Allow);
  EXPECT_FALSE(Allow);
  // Set back to true so that a NoVar handler whose False leaked out would be noticed.
  Allow = true;
  TTVChangingEvent::FromMethod(NoVar)(&Tree, N, Allow);
  EXPECT_TRUE(Allow);
  String S = "ab";
  TTVEditedEvent::FromMethod(Renamed)(&Tree, N, S);
  EXPECT_EQ(S, "ab✓");

  for (const char* C : {"a", "c", "b"}) List.Items()->Add()->SetCaption(C);
  List.OnCompare = TLVCompareEvent::FromMethod(Compare);
  // Items added as a, c, b come out as c, b, a, which needs the negated result to travel back
  // through the var parameter on each comparison.
  List.AlphaSort();
  EXPECT_EQ(List.Items()->Item(0)->GetCaption(), "c");
  EXPECT_EQ(List.Items()->Item(2)->GetCaption(), "a");

  // A rectangle is no argument a script function takes: every firing is error 2.
  TStatusBar Bar(nullptr);
  TStatusPanel* Panel = Bar.Panels()->Add();
  try {
    // Binding Draw succeeded above; the refusal comes only when the event is fired, so the call
    // itself is inside the try block.
    TDrawPanelEvent::FromMethod(Draw)(&Bar, Panel, TRect(0, 0, 5, 5));
    ADD_FAILURE() << "a drawing event ran a script function";
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 2);
  }
}

}  // namespace
