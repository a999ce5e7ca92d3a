// Dock server and dock client components on real forms: the server's side
// panels, forms dragged into them by their captions, the switches that send
// forms back out, the hooks on the form, the registry of the global dock
// manager and the components in form files.
#include "DockServerFixture.h"

using namespace dockserver;

namespace {

// The fixture's SetUp has already linked Server to Style and shown Main, so this test reads the
// finished state first and then unlinks the style to see it all taken down. The table pairs each
// side with the names, align and cursor expected of its panel and splitter.
TEST_F(DockServerClient, AServerBuildsFourCollapsedSidePanelsAndRegisters) {
  const struct {
    TKxDockPosition Pos;
    const char* Panel;
    const char* Splitter;
    TAlign Align;
    TCursor Cursor;
  } Sides[] = {{dpLeft, "LeftDockPanel", "LeftSplitter", alLeft, crHSplit},
               {dpRight, "RightDockPanel", "RightSplitter", alRight, crHSplit},
               {dpTop, "TopDockPanel", "TopSplitter", alTop, crVSplit},
               {dpBottom, "BottomDockPanel", "BottomSplitter", alBottom, crVSplit}};
  for (const auto& S : Sides) {
    SCOPED_TRACE(S.Panel);
    TKxDockPanel* P = Server->DockPanel(S.Pos);
    TKxDockSplitter* Sp = Server->Splitter(S.Pos);
    ASSERT_TRUE(P && Sp);
    EXPECT_EQ(P->GetName(), S.Panel);
    EXPECT_EQ(Sp->GetName(), S.Splitter);
    EXPECT_EQ(P->GetAlign(), S.Align);
    EXPECT_EQ(P->Parent(), Main);
    EXPECT_EQ(P->DockServer(), Server);
    EXPECT_TRUE(P->GetDockSite());
    // Collapsed means zero across the side the panel opens from: width for left and right, height
    // for top and bottom. The other dimension follows from the align and is not checked.
    EXPECT_EQ((S.Align == alLeft || S.Align == alRight) ? P->Width() : P->Height(), 0);
    EXPECT_FALSE(Sp->Visible());
    EXPECT_EQ(Sp->GetCursor(), S.Cursor);
    EXPECT_EQ(Server->DockPanelWithAlign(S.Align), P);
    EXPECT_EQ(Server->DockSplitterWithAlign(S.Align), Sp);
  }
  // No OnCustomPanel handler is set here, so there is no fifth panel, and looking one up by
  // alClient finds nothing either.
  EXPECT_EQ(Server->DockPanel(dpCustom), nullptr);
  EXPECT_EQ(Server->DockPanelWithAlign(alClient), nullptr);
  EXPECT_EQ(KxGlobalDockRegistry()->FindDockServerForm("Main"), Main);
  EXPECT_EQ(KxDockFindDockServerFromDockManager("Main"), Main);

  // Without a style there are no panels and no registration.
  Server->SetDockStyle(nullptr);
  EXPECT_EQ(Server->DockPanel(dpLeft), nullptr);
  // The style and the server are components, not controls, so a count of zero means the panels and
  // the splitters have all left the form.
  EXPECT_EQ(Main->ControlCount(), 0);
  EXPECT_EQ(KxGlobalDockRegistry()->FindDockServerForm("Main"), nullptr);
}

// A panel telling servers goodbye and welcome through its hooks.
class TServerLog : public TKxDockPanel {
 public:
  using TKxDockPanel::TKxDockPanel;
  // One entry per hook call, in call order: '+' for a server joined, '-' for a server left.
  std::vector<std::pair<char, TKxDockServer*>> Log;
  void AddDockServer(TKxDockServer* S) override { Log.push_back({'+', S}); }
  void RemoveDockServer(TKxDockServer* S) override { Log.push_back({'-', S}); }
};

TEST_F(DockServerClient, APanelHearsOfEachServerChangeOnce) {
  TServerLog P(nullptr);
  P.SetDockServer(Server);
  P.SetDockServer(Server);  // no change, nothing said
  P.SetDockServer(nullptr);
  using E = std::pair<char, TKxDockServer*>;
  EXPECT_EQ(P.Log, (std::vector<E>{{'+', Server}, {'-', Server}}));
  TList L;
  L.Add(&P);
  // The list already holds one entry, so a count still at 1 shows that nothing was added and
  // nothing removed.
  P.GetDockedControls(&L);  // the plain panel leaves the list alone
  EXPECT_EQ(L.Count(), 1);
}

TEST_F(DockServerClient, TheCustomPanelIsMadeOnlyWhenTheHandlerLeavesAnAlign) {
  for (TAlign A : {alNone, alClient}) {
    // The style is unlinked first because linking it again is what builds the panels and asks the
    // handler; setting the same style twice would not show that.
    Server->SetDockStyle(nullptr);
    // The align is captured by value, since the server keeps this handler after the loop variable
    // is gone.
    Server->OnCustomPanel = [A](TKxDockServer*, TWinControl*&, TAlign& Align) { Align = A; };
    Server->SetDockStyle(Style);
    TKxDockPanel* P = Server->DockPanel(dpCustom);
    if (A == alNone) {
      EXPECT_EQ(P, nullptr);
      continue;
    }
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->GetName(), "CustomDockPanel");
    EXPECT_TRUE(P->IsCustom);
    EXPECT_EQ(P->GetPanelIndex(), 4);
    EXPECT_EQ(Server->Splitter(dpCustom), nullptr);
  }
}

TEST_F(DockServerClient, ACaptionDragDocksAFormIntoTheSidePanelItIsDroppedOn) {
  // Main spans 100 to 700 across the screen and the tool form starts at 800, so its caption is
  // clear of Main when the drag begins.
  TForm* A = Tool("A");
  TKxDockClient* C = ClientOf(A);
  EXPECT_EQ(C->GetDockState(), 2);
  // A collapsed panel has no width to hit, so the drop goes 3 pixels inside the client area's left
  // edge.
  DragTo(A, 3, 150);
  TKxDockPanel* Left = Server->DockPanel(dpLeft);
  ASSERT_EQ(A->HostDockSite(), Left);
  EXPECT_EQ(KxGlobalDockClient, static_cast<IKxDockClient*>(C));
  EXPECT_EQ(C->GetDockState(), 1);
  EXPECT_EQ(DockStateStr(C->GetDockState()), "Docking");
  // The panel opens to the form's dock width, with its splitter beside it.
  EXPECT_EQ(Left->Width(), 100);
  EXPECT_TRUE(Server->Splitter(dpLeft)->Visible());
  // With the panel at its dock width of 100, the splitter has to start exactly where the panel
  // ends.
  EXPECT_EQ(Server->Splitter(dpLeft)->Left(), Left->Left() + Left->Width());

  // A second form goes to the bottom panel.
  TForm* B = Tool("B", 800, 320);
  DragTo(B, 300, Main->ClientHeight() - 3);
  EXPECT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
  EXPECT_EQ(Server->DockPanel(dpBottom)->Height(), 100);
}

TEST_F(DockServerClient, SwitchesRefuseDropsAndFloatOnlyTheFormsOfTheirSide) {
  TForm* A = Tool("A");
  // A covers 120 to 240 down the screen, so B at 320 leaves both captions free to be pressed.
  TForm* B = Tool("B", 800, 320);
  // Either party can refuse a drop: first the client closes the right side for its own form, then
  // the server closes its top side for every form.
  ClientOf(A)->SetRightDock(false);
  DragTo(A, Main->ClientWidth() - 3, 150);
  EXPECT_EQ(A->HostDockSite(), nullptr) << "the client keeps its form off the right side";
  Server->SetTopDock(false);
  DragTo(A, 300, 3);
  EXPECT_EQ(A->HostDockSite(), nullptr) << "the server keeps its top side closed";

  DragTo(A, 3, 150);
  DragTo(B, 300, Main->ClientHeight() - 3);
  ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  ASSERT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
  // These have to be set before the form is sent out, because floating reads them: A lands at 820,
  // 140 and not at its old place.
  ClientOf(A)->UnDockLeft = 820;
  ClientOf(A)->UnDockTop = 140;
  // B sits at the bottom, so closing the left side for it must not move it. The same switch on A,
  // which is in the left panel, floats it at once.
  ClientOf(B)->SetLeftDock(false);
  EXPECT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
  ClientOf(A)->SetLeftDock(false);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->Left(), 820);
  EXPECT_EQ(A->Top(), 140);
  // The client still remembers the panel its form was floated from.
  EXPECT_EQ(ClientOf(A)->LastDockSite(), Server->DockPanel(dpLeft));
  // Closing the server's bottom side floats what it holds.
  Server->SetBottomDock(false);
  EXPECT_EQ(B->HostDockSite(), nullptr);
}

TEST_F(DockServerClient, FreeingTheStyleFloatsDockedFormsAndUnregisters) {
  TForm* A = Tool("A");
  DragTo(A, 3, 150);
  ASSERT_NE(A->HostDockSite(), nullptr);
  EXPECT_EQ(KxGlobalDockRegistry()->FindDockControlForm("A"), A);
  // Main owns the style, but freeing it early is allowed: the server and the client each drop
  // their link to it. The fixture's pointer is cleared as well, so nothing reaches the freed style
  // through it.
  delete Style;
  Style = nullptr;
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(Server->GetDockStyle(), nullptr);
  EXPECT_EQ(ClientOf(A)->GetDockStyle(), nullptr);
  EXPECT_EQ(Server->DockPanel(dpLeft), nullptr);
  EXPECT_EQ(KxGlobalDockRegistry()->FindDockControlForm("A"), nullptr);
  EXPECT_EQ(KxGlobalDockRegistry()->FindDockControlForm("Main"), nullptr);
}

TEST_F(DockServerClient, APanelFreedFromOutsideTakesAllPanelsAndSplittersWithIt) {
  delete Server->DockPanel(dpTop);
  for (TKxDockPosition P : {dpLeft, dpRight, dpTop, dpBottom}) {
    EXPECT_EQ(Server->DockPanel(P), nullptr);
    EXPECT_EQ(Server->Splitter(P), nullptr);
    // The splitter style objects outlive the splitters and can still be asked for; only their link
    // must be empty, or a later setter would write to a freed splitter.
    EXPECT_EQ(Server->SplitterStyle(P)->Splitter(), nullptr);
  }
  EXPECT_EQ(Main->ControlCount(), 0);
}

TEST_F(DockServerClient, AFreedClientLeavesTheFormWorkingAndTheGlobalClientEmpty) {
  TForm* A = Tool("A");
  int Closed = 0;
  TKxDockClient* C = ClientOf(A);
  // A handler set before the client existed still runs through the hook.
  delete C;
  A->OnClose = [&](TObject*, TCloseAction&) { ++Closed; };
  auto* C2 = new TKxDockClient(A);
  // No drag has run in this test, so the global is set by hand to show that the destructor clears
  // it.
  KxGlobalDockClient = C2;
  delete C2;
  EXPECT_EQ(KxGlobalDockClient, nullptr);
  EXPECT_EQ(A->GetDragKind(), dkDrag);
  // The form's close handler and window procedure no longer reach the freed
  // component.
  A->Close();
  Pump();
  EXPECT_EQ(Closed, 1);
  // SendMessage runs the window procedure before it returns, so a hook left behind by the freed
  // client would be called right here.
  SendMessage(A->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
  Pump();
  EXPECT_EQ(KxDockClientOf(A), nullptr);
}

TEST_F(DockServerClient, TheClientHooksTheFormCloseAndCaption) {
  TForm* A = Tool("A");
  TKxDockClient* C = ClientOf(A);
  int Closed = 0, Hidden = 0;
  std::vector<Integer> Hits;
  C->OnNCButtonDown = [&](TKxDockClient*, TMouseButton, SmallInt, SmallInt, Integer Hit, TKxDockMouseStation S) {
    EXPECT_EQ(S, msFloat);
    Hits.push_back(Hit);
  };
  C->OnFormHide = [&](TObject*) { ++Hidden; };
  // The handlers above go with this client and are never called. The form's OnClose is then set
  // before the next client is made, so that client has to pass the close on to a handler it finds
  // in place.
  delete C;
  A->OnClose = [&](TObject*, TCloseAction&) { ++Closed; };
  C = new TKxDockClient(A);
  C->SetDockStyle(Style);
  C->OnFormHide = [&](TObject*) { ++Hidden; };
  C->OnNCButtonDown = [&](TKxDockClient*, TMouseButton, SmallInt, SmallInt, Integer Hit, TKxDockMouseStation) {
    Hits.push_back(Hit);
  };
  A->Close();
  Pump();
  // The form's own handler and the client's OnFormHide each run once for a single close, and the
  // form is hidden, not freed, so it can be shown again below.
  EXPECT_EQ(Closed, 1);
  EXPECT_EQ(Hidden, 1);
  EXPECT_FALSE(A->Visible());
  EXPECT_TRUE(C->ParentVisible);
  A->Show();
  Pump();
  // A press on the border is passed on; a press on the caption of a form that
  // is not active is swallowed but starts no drag.
  SendMessage(A->Handle(), WM_NCLBUTTONDOWN, HTLEFT, 0);
  // Focus moves to Main so that A is inactive for the caption press that follows.
  Main->SetFocus();
  Pump();
  ASSERT_FALSE(A->Active());
  SendMessage(A->Handle(), WM_NCLBUTTONDOWN, HTCAPTION, 0);
  EXPECT_EQ(KxGlobalDockManager->DragControl(), nullptr);
  // Both presses are reported in order, the swallowed caption press included.
  EXPECT_EQ(Hits, (std::vector<Integer>{HTLEFT, HTCAPTION}));
  Pump();
}

TEST_F(DockServerClient, ADockClientCanTurnOffADropOntoItsForm) {
  TForm* A = Tool("A");
  TForm* B = Tool("B", 800, 320);
  TForm* Seen = nullptr;
  ClientOf(A)->OnCheckIsDockable = [&](TKxDockClient*, TForm* F, TKxDockServer* S, TKxDockPanel* P, bool& Can) {
    Seen = F;
    EXPECT_EQ(S, nullptr);
    EXPECT_EQ(P, nullptr);
    Can = false;
  };
  IKxDockClient* I = KxDockClientOf(A);
  ASSERT_EQ(I, static_cast<IKxDockClient*>(ClientOf(A)));
  bool Can = true;
  // The check is called directly, without a drag. Can goes in as true and comes back as the
  // handler left it; the handler gets no server and no panel, as the target is a client's form.
  I->CheckIsDockable(B, Can);
  EXPECT_FALSE(Can);
  EXPECT_EQ(Seen, B);
}

TEST_F(DockServerClient, OneDockComponentPerForm) {
  TForm* A = Tool("A");
  try {
    new TKxDockServer(A);
    FAIL() << "a second dock component was accepted";
  } catch (const EInvalidOperation& E) {
    // The message names the component already on the form.
    EXPECT_NE(String(E.Message()).find("TKxDockClient"), String::npos) << E.Message();
  }
  EXPECT_EQ(KxFindDockBaseControl(A), ClientOf(A));
  // The constructor that threw must not leave a half-made component in the form's list, so only
  // the client is counted.
  EXPECT_EQ(A->ComponentCount(), 1);
}

TEST_F(DockServerClient, SplitterStylesFollowTheirSplittersRules) {
  TKxDockSplitterStyle* S = Server->SplitterStyle(dpTop);
  TKxDockSplitter* Sp = Server->Splitter(dpTop);
  EXPECT_EQ(S->GetColor(), clBtnFace);
  EXPECT_FALSE(S->GetParentColor());
  // Size is the thickness: height for the top splitter, width for the left one checked further
  // down.
  S->SetSize(6);
  EXPECT_EQ(Sp->Height(), 6);
  S->SetMinSize(12);
  EXPECT_EQ(Sp->GetMinSize(), 12);
  Main->SetColor(clYellow);
  S->SetParentColor(true);
  EXPECT_EQ(S->GetColor(), clYellow);
  // Setting a color of its own ends the following of the parent's color.
  S->SetColor(clRed);
  EXPECT_FALSE(S->GetParentColor());
  EXPECT_EQ(Sp->GetColor(), clRed);
  // Assign carries everything but MinSize.
  TKxDockSplitterStyle* L = Server->SplitterStyle(dpLeft);
  Server->SetSplitterStyle(dpLeft, S);
  EXPECT_EQ(L->GetColor(), clRed);
  EXPECT_EQ(L->GetSize(), 6);
  // The cursor is copied too, so the left splitter's style now holds the top one's crVSplit.
  // MinSize stays at 30 although the source has 12.
  EXPECT_EQ(L->GetCursor(), crVSplit);
  EXPECT_EQ(L->GetMinSize(), 30);
  EXPECT_EQ(Server->Splitter(dpLeft)->Width(), 6);
  EXPECT_THROW(S->SetSize(40000), ERangeError);
}

// The components in form files: the values set come back through the binary
// and the text formats, and defaults are not written.
TEST_F(DockServerClient, ServerAndClientComeBackFromFormFiles) {
  // The reader creates components by class name, so the classes must be registered before any form
  // is read back.
  RegisterClasses({TKxDockBasicStyle::StaticClass(), TKxDockServer::StaticClass(), TKxDockClient::StaticClass()});
  Server->SetAutoFocusDockedForm(false);
  Server->SetLeftDock(false);
  Server->SplitterStyle(dpBottom)->SetSize(7);
  Server->SplitterStyle(dpRight)->SetColor(clRed);
  const String Plain = formtext::TextOf(Server);
  TForm* A = Tool("A");
  TKxDockClient* C = ClientOf(A);
  // This text is taken before the client's setters run further down, so every property searched
  // for still has its default.
  const String PlainClient = formtext::TextOf(C);
  for (const char* Name : {"EnableDock", "DirectDrag", "ShowHint", "CanFloat", "DockLevel", "LRDockWidth",
                           "TBDockHeight", "EachOtherDock", "CustomDock"})
    EXPECT_EQ(PlainClient.find(String(Name) + " ="), String::npos) << Name << "\n" << PlainClient;
  EXPECT_EQ(Plain.find("TopDock ="), String::npos) << Plain;

  for (bool ThroughText : {false, true}) {
    SCOPED_TRACE(ThroughText ? "text" : "binary");
    auto Copy(ReadBack(Main, ThroughText));
    auto* S = dynamic_cast<TKxDockServer*>(Copy->FindComponent("Server"));
    ASSERT_NE(S, nullptr);
    EXPECT_FALSE(S->GetAutoFocusDockedForm());
    EXPECT_FALSE(S->GetLeftDock());
    EXPECT_TRUE(S->GetTopDock());
    EXPECT_EQ(S->SplitterStyle(dpBottom)->GetSize(), 7);
    EXPECT_EQ(S->SplitterStyle(dpRight)->GetColor(), clRed);
    // The link must lead to the copy's own style, not to the one on the form it was written from.
    EXPECT_EQ(S->GetDockStyle(), Copy->FindComponent("Style"));
    ASSERT_NE(S->DockPanel(dpBottom), nullptr) << "reading the style link builds the panels";
    EXPECT_EQ(S->Splitter(dpBottom)->Height(), 7);
  }

  C->SetDirectDrag(true);
  C->SetCanFloat(false);
  C->SetDockLevel(2);
  C->SetLRDockWidth(140);
  C->SetEachOtherDock(false);
  for (bool ThroughText : {false, true}) {
    SCOPED_TRACE(ThroughText ? "client text" : "client binary");
    auto Copy(ReadBack(A, ThroughText));
    auto* D = dynamic_cast<TKxDockClient*>(Copy->FindComponent("DockClient"));
    ASSERT_NE(D, nullptr);
    EXPECT_TRUE(D->GetDirectDrag());
    EXPECT_FALSE(D->GetCanFloat());
    EXPECT_EQ(D->GetDockLevel(), 2);
    EXPECT_EQ(D->GetLRDockWidth(), 140);
    // The height was never changed, so it comes back as the default of 100 beside the values that
    // were set.
    EXPECT_EQ(D->GetTBDockHeight(), 100);
    EXPECT_FALSE(D->GetEachOtherDock());
    EXPECT_EQ(Copy->GetDragKind(), dkDock);
  }
}

}  // namespace
