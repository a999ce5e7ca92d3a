// Docked forms belong to the application: whatever held them (the server's
// form, the server, its style, a panel) may go first, and switching docking
// off sends them out of their site.
#include <gtest/gtest.h>

#include <functional>

#include "DockServerFixture.h"

using namespace dockserver;

namespace {

// Forms are dragged into the server's panels, then their holder is deleted or a property of their
// dock client changes, and the tests check where the forms end up. Undock positions are set
// beforehand, so the landing spot is a known point. The remaining tests cover event handlers
// around a client's life and a splitter size that passes through form streaming.
class DockLifetime : public DockServerClient {
 protected:
  // Clearing the list matters as much as the deletes: a pointer left in it would be deleted again
  // by the next call.
  void DropTools() {
    for (auto* F : Tools) delete F;
    Tools.clear();
    Pump();
  }
};

TEST_F(DockLifetime, DockedFormsOutliveWhatHeldThem) {
  const struct {
    const char* What;
    bool CanFloat;
    std::function<void()> Free;
  } Cases[] = {
      {"the server's form freed", true,
       [this] {
         delete Main;
         Main = nullptr;
       }},
      {"the server freed, holding a form that may not float", false, [this] { delete Server; }},
      {"the style freed, holding a form that may not float", false, [this] { delete Style; }},
      {"a panel freed from outside", true, [this] { delete Server->DockPanel(dpLeft); }},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.What);
    // The first round uses the main form already there. Each round ends with Main deleted and
    // null, so the later ones start with a new form, server and style.
    if (!Main) NewMain();
    TForm* A = Tool("A");
    TForm* B = Tool("B");
    DragTo(A, 3, 150);
    DragTo(B, 300, Main->ClientHeight() - 3);
    ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
    ASSERT_EQ(B->HostDockSite(), Server->DockPanel(dpBottom));
    ClientOf(A)->SetCanFloat(Case.CanFloat);
    ClientOf(A)->UnDockLeft = 820;
    ClientOf(A)->UnDockTop = 140;
    Case.Free();
    Pump();
    // B sits in the bottom panel, yet it has to come free as well, even in the case that deletes
    // only the left panel.
    for (TForm* F : {A, B}) {
      EXPECT_EQ(F->HostDockSite(), nullptr) << F->GetName();
      EXPECT_EQ(F->Parent(), nullptr) << F->GetName();
    }
    EXPECT_EQ(A->Left(), 820);
    EXPECT_EQ(A->Top(), 140);
    A->Show();
    A->SetBounds(10, 10, 200, 150);
    Pump();
    EXPECT_TRUE(A->HandleAllocated()) << "the form stands on its own";
    DropTools();
    // After the first case Main is already null, and deleting a null pointer does nothing.
    delete Main;
    Main = nullptr;
    Pump();
  }
}

TEST_F(DockLifetime, SwitchingAClientsDockingOffFloatsItsForm) {
  TForm* A = Tool("A");
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  ClientOf(A)->UnDockLeft = 820;
  ClientOf(A)->UnDockTop = 140;
  ClientOf(A)->SetEnableDock(false);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(A->Left(), 820);
  EXPECT_EQ(A->GetDragKind(), dkDrag);
  EXPECT_FALSE(ClientOf(A)->GetEnableDock());
  // Switched on again, the form docks only when dropped.
  ClientOf(A)->SetEnableDock(true);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  DragTo(A, 3, 150);
  EXPECT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
}

TEST_F(DockLifetime, ANewDockLevelFloatsADockedFormEvenOneThatMayNotFloat) {
  TForm* A = Tool("A");
  TForm* B = Tool("B");
  // B was never docked, so the level changes without moving it; A below is docked and has to leave
  // its panel.
  ClientOf(B)->SetDockLevel(2);
  EXPECT_EQ(ClientOf(B)->GetDockLevel(), 2);
  EXPECT_EQ(B->HostDockSite(), nullptr);
  DragTo(A, 3, 150);
  ASSERT_EQ(A->HostDockSite(), Server->DockPanel(dpLeft));
  ClientOf(A)->SetCanFloat(false);
  ClientOf(A)->SetDockLevel(1);
  EXPECT_EQ(A->HostDockSite(), nullptr);
  EXPECT_EQ(ClientOf(A)->GetDockLevel(), 1);
}

TEST_F(DockLifetime, AFreedClientKeepsACloseHandlerSetAfterIt) {
  TForm* A = Tool("A");
  int Closed = 0;
  // Assigned after the client was attached. A client that put an older handler back while being
  // freed would leave Closed at 0.
  A->OnClose = [&](TObject*, TCloseAction&) { ++Closed; };
  delete ClientOf(A);
  A->Close();
  Pump();
  EXPECT_EQ(Closed, 1);
}

TEST_F(DockLifetime, TheFormsCreateHandlerIsPassedOnAndGivenBack) {
  auto* F = CreateNewForm<TForm>(nullptr);
  int Created = 0;
  TNotifyEvent Own = [&](TObject*) { ++Created; };
  F->OnCreate = Own;
  auto* C = new TKxDockClient(F);
  ASSERT_FALSE(F->OnCreate == Own);  // the component listens first
  // The event is called by hand because the form was created before the handler was set. Created
  // becoming 1 shows that the client's handler calls the form's own.
  F->OnCreate(F);
  EXPECT_EQ(Created, 1);
  delete C;
  EXPECT_TRUE(F->OnCreate == Own);
  delete F;
}

TEST_F(DockLifetime, ASplitterMinSizeReadFromAFormFileReachesTheSplitter) {
  // The reader creates components from their class names, so both classes have to be registered
  // before a form is read back.
  RegisterClasses({TKxDockBasicStyle::StaticClass(), TKxDockServer::StaticClass()});
  // The splitter styles come before the style link in a form file, so they
  // are read while no splitter exists yet.
  Server->SplitterStyle(dpLeft)->SetMinSize(55);
  ASSERT_EQ(Server->Splitter(dpLeft)->GetMinSize(), 55);
  for (bool ThroughText : {false, true}) {
    SCOPED_TRACE(ThroughText ? "text" : "binary");
    auto Copy(ReadBack(Main, ThroughText));
    // The server is looked up in the copy, because Server still points to the original, whose
    // splitter has the size already.
    auto* S = dynamic_cast<TKxDockServer*>(Copy->FindComponent("Server"));
    ASSERT_NE(S, nullptr);
    ASSERT_NE(S->Splitter(dpLeft), nullptr);
    EXPECT_EQ(S->SplitterStyle(dpLeft)->GetMinSize(), 55);
    EXPECT_EQ(S->Splitter(dpLeft)->GetMinSize(), 55);
  }
}

}  // namespace
