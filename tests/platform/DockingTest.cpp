// Docking: dock sites and clients, ManualDock / ManualFloat, dock managers
// and the dock drag driven by the mouse.
#include "ControlsTestSupport.h"

using namespace vcl;
using namespace ctltest;

namespace {

// A dock manager that records what the site asks of it and lays clients out
// in a fixed way: each new client takes the top 30 pixels of the site.
class TRecordingDockManager final : public IDockManager {
 public:
  explicit TRecordingDockManager(TWinControl* ASite, bool* AFreed) : Site(ASite), Freed(AFreed) {}
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
    if (IID == IDockManager::IID || IID == IInterface::IID) {
      *Obj = static_cast<IDockManager*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  Integer AddRef() override { return ++Refs; }
  Integer Release() override {
    Integer R = --Refs;
    if (R == 0) {
      *Freed = true;
      delete this;
    }
    return R;
  }
  void BeginUpdate() override { Calls.push_back("BeginUpdate"); }
  void EndUpdate() override { Calls.push_back("EndUpdate"); }
  void GetControlBounds(TControl* Control, TRect& R) override { R = Control->BoundsRect(); }
  void InsertControl(TControl* Control, TAlign InsertAt, TControl* DropCtl) override {
    Calls.push_back("Insert " + Control->GetName() + " " + std::to_string(int(InsertAt)) + " " +
                    (DropCtl ? DropCtl->GetName() : std::string("-")));
    Control->SetBounds(0, 0, Site->ClientWidth(), 30);
  }
  void LoadFromStream(TStream*) override {}
  void PaintSite(HDC) override { ++Paints; }
  void PositionDockRect(TControl* Client, TControl*, TAlign, TRect& R) override {
    TPoint O = Site->ClientToScreen(TPoint(0, 0));
    R = Bounds(O.X, O.Y, Site->ClientWidth(), 30);
  }
  void RemoveControl(TControl* Control) override { Calls.push_back("Remove " + Control->GetName()); }
  void ResetBounds(bool) override { ++Resets; }
  void SaveToStream(TStream*) override {}
  void SetReplacingControl(TControl*) override {}

  TWinControl* Site;
  bool* Freed;
  Integer Refs = 0, Paints = 0, Resets = 0;
  std::vector<std::string> Calls;
};

class DockingTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetName("Form");
    Form->SetBounds(100, 100, 408, 327);  // client 400 x 300
    Form->SetAutoScroll(false);
    Site = Make("Site", 200, 50, 150, 150);
    Site->SetDockSite(true);
    Other = Make("Other", 10, 200, 150, 80);
    Other->SetDockSite(true);
    Src = Make("Src", 10, 10, 80, 40);
    Src->SetDragKind(dkDock);
    Src->SetDragMode(dmAutomatic);
  }
  void TearDown() override {
    delete Form;
    Pump();
    ControlsFixture::TearDown();
  }
  TTestPanel* Make(const char* Name, Integer L, Integer T, Integer W, Integer H) {
    auto* P = new TTestPanel(Form);
    P->SetName(Name);
    P->SetBounds(L, T, W, H);
    P->SetParent(Form);
    return P;
  }
  // The floating host a control sits on, or null.
  static TCustomDockForm* HostOf(TControl* C) { return dynamic_cast<TCustomDockForm*>(C->HostDockSite()); }
  TForm* Form = nullptr;
  TTestPanel *Site = nullptr, *Other = nullptr, *Src = nullptr;
};

// Records the dock messages a site receives.
class TDockLog : public TTestPanel {
 public:
  using TTestPanel::TTestPanel;
  std::vector<std::string> Seen;
  void WndProc(TMessage& M) override {
    if (M.Msg == CM_DOCKCLIENT) Seen.push_back("CM_DOCKCLIENT");
    if (M.Msg == CM_UNDOCKCLIENT) Seen.push_back("CM_UNDOCKCLIENT");
    if (M.Msg == CM_DOCKNOTIFICATION) Seen.push_back("CM_DOCKNOTIFICATION");
    TTestPanel::WndProc(M);
  }
};

TEST_F(DockingTest, ManualDockMovesTheControlBetweenSitesAndTellsBoth) {
  auto* Log = new TDockLog(Form);
  Log->SetName("Log");
  Log->SetBounds(200, 220, 150, 60);
  Log->SetParent(Form);
  Log->SetDockSite(true);
  Form->Show();
  Pump();
  std::vector<std::string> Events;
  Log->OnDockDrop = TDockDropEvent([&](TObject*, TDragDockObject* S, Integer, Integer) {
    Events.push_back("drop " + S->Control()->GetName());
  });
  Log->OnUnDock = TUnDockEvent([&](TObject*, TControl* C, TWinControl* To, bool& Allow) {
    Events.push_back("undock " + C->GetName() + " to " + (To ? To->GetName() : std::string("nowhere")));
  });

  ASSERT_TRUE(Src->ManualDock(Log, nullptr, alLeft));
  EXPECT_EQ(Src->Parent(), Log);
  EXPECT_EQ(Src->HostDockSite(), Log);
  EXPECT_EQ(Log->DockClientCount(), 1);
  EXPECT_EQ(Log->DockClients(0), Src);
  EXPECT_EQ(Src->GetAlign(), alLeft);  // a site without a manager aligns to the side asked for
  EXPECT_EQ(Src->Height(), Log->ClientHeight());
  EXPECT_EQ(Events, std::vector<std::string>{"drop Src"});
  // The docked control's caption changes reach its site.
  Src->SetText("Tools");
  EXPECT_EQ(Log->Seen, (std::vector<std::string>{"CM_DOCKCLIENT", "CM_DOCKNOTIFICATION"}));

  ASSERT_TRUE(Src->ManualDock(Site));
  EXPECT_EQ(Events.back(), "undock Src to Site");
  EXPECT_EQ(Log->Seen.back(), "CM_UNDOCKCLIENT");
  EXPECT_EQ(Log->DockClientCount(), 0);
  EXPECT_EQ(Site->DockClientCount(), 1);
  EXPECT_EQ(Src->Parent(), Site);
  // The size it had in the side site is remembered.
  EXPECT_EQ(Src->LRDockWidth(), 80);
  EXPECT_EQ(Src->TBDockHeight(), Log->ClientHeight());

  // A site may refuse to let a client go.
  Site->OnUnDock = TUnDockEvent([](TObject*, TControl*, TWinControl*, bool& Allow) { Allow = false; });
  EXPECT_FALSE(Src->ManualDock(Other));
  EXPECT_EQ(Src->HostDockSite(), Site);
  EXPECT_THROW(Site->ManualDock(Site), EInvalidOperation);
}

TEST_F(DockingTest, ADockManagerLaysOutTheClientsAndGoesWithTheSite) {
  bool Freed = false;
  auto* Mgr = new TRecordingDockManager(Site, &Freed);
  Site->SetUseDockManager(true);
  Site->SetDockManager(Mgr);
  EXPECT_EQ(Site->DockManager(), Mgr);
  Form->Show();
  Pump();
  ASSERT_TRUE(Src->ManualDock(Site, nullptr, alTop));
  EXPECT_EQ(Mgr->Calls, std::vector<std::string>{"Insert Src 1 -"});
  EXPECT_EQ(Src->BoundsRect(), Bounds(0, 0, Site->ClientWidth(), 30));
  auto* Second = Make("Second", 0, 0, 20, 20);
  ASSERT_TRUE(Second->ManualDock(Site, Src, alBottom));
  EXPECT_EQ(Mgr->Calls.back(), "Insert Second 2 Src");
  // Resizing realigns through the manager; painting the site lets it paint.
  Integer Resets = Mgr->Resets;
  Site->SetBounds(200, 50, 170, 150);
  EXPECT_GT(Mgr->Resets, Resets);
  RenderControl(Form);
  EXPECT_GT(Mgr->Paints, 0);
  // A client that goes away leaves the manager and the list.
  delete Second;
  EXPECT_EQ(Mgr->Calls.back(), "Remove Second");
  EXPECT_EQ(Site->DockClientCount(), 1);
  // Floating removes it too.
  ASSERT_TRUE(Src->ManualFloat(Bounds(600, 500, 90, 50)));
  EXPECT_EQ(Mgr->Calls.back(), "Remove Src");
  EXPECT_EQ(Site->DockClientCount(), 0);
  EXPECT_FALSE(Freed);
  delete Site;
  Site = nullptr;
  EXPECT_TRUE(Freed);
}

TEST_F(DockingTest, ManualFloatPutsTheControlOnAFloatingHostThatFollowsIt) {
  Form->Show();
  Pump();
  ASSERT_TRUE(Src->ManualDock(Site));
  ASSERT_TRUE(Src->ManualFloat(Bounds(600, 500, 90, 50)));
  TCustomDockForm* Host = HostOf(Src);
  ASSERT_NE(Host, nullptr);
  EXPECT_TRUE(Src->Floating());
  EXPECT_EQ(Site->DockClientCount(), 0);
  EXPECT_EQ(Src->Parent(), Host);
  EXPECT_TRUE(Host->Visible());
  EXPECT_EQ(Host->ClientWidth(), 90);
  EXPECT_EQ(Host->ClientHeight(), 50);
  EXPECT_EQ(Host->ClientToScreen(TPoint(0, 0)), TPoint(600, 500));
  EXPECT_EQ(Src->BoundsRect(), Bounds(0, 0, 90, 50));
  // The host shows the client's caption.
  Src->SetText("Palette");
  EXPECT_EQ(Host->GetText(), "Palette");
  // Floating again moves the host instead of making another.
  ASSERT_TRUE(Src->ManualFloat(Bounds(500, 400, 90, 50)));
  EXPECT_EQ(HostOf(Src), Host);
  EXPECT_EQ(Host->ClientToScreen(TPoint(0, 0)), TPoint(500, 400));
  // Docked again, the empty host goes away.
  Integer Forms = Screen->CustomFormCount();
  ASSERT_TRUE(Src->ManualDock(Site));
  EXPECT_FALSE(Src->Floating());
  Pump();
  EXPECT_EQ(Screen->CustomFormCount(), Forms - 1);
  // A form floats as itself.
  EXPECT_TRUE(Form->Floating());
}

TEST_F(DockingTest, DraggingADockControlDocksItWhereItIsDropped) {
  Form->Show();
  Pump();
  std::vector<std::string> Seen;
  TRect LastRect;
  // The control may bring its own drag object (it stays the control's).
  std::unique_ptr<TDragDockObject> Obj;
  Src->OnStartDock = TStartDockEvent([&](TObject*, TDragDockObject*& D) {
    Seen.push_back("start");
    Obj = std::make_unique<TDragDockObject>(Src);
    D = Obj.get();
  });
  Site->OnDockOver = TDockOverEvent([&](TObject*, TDragDockObject* S, Integer X, Integer Y, TDragState St,
                                        bool& Accept) {
    Seen.push_back("over " + std::to_string(int(St)));
    EXPECT_EQ(S, Obj.get());
    LastRect = S->DockRect;
  });
  Site->OnDockDrop = TDockDropEvent([&](TObject*, TDragDockObject*, Integer X, Integer Y) {
    Seen.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
  });
  TObject* EndTarget = reinterpret_cast<TObject*>(1);
  Src->OnEndDock = TEndDragEvent([&](TObject*, TObject* T, Integer, Integer) { EndTarget = T; });

  SimulateMouseDown(At(Src, 5, 5));
  SimulateMouseMove(At(Src, 7, 6));  // within the threshold: nothing yet
  Pump();
  EXPECT_TRUE(Src->Dragging());
  EXPECT_EQ(Seen, std::vector<std::string>{"start"});
  SimulateMouseMove(At(Site, 20, 20));
  SimulateMouseMove(At(Site, 30, 30));
  Pump();
  // The dock rectangle keeps the grip point under the mouse.
  TPoint P = At(Site, 30, 30);
  EXPECT_EQ(LastRect, Bounds(P.X - 5, P.Y - 5, 80, 40));
  EXPECT_EQ(Obj->ShownDockRect(), LastRect);
  SimulateMouseUp(At(Site, 30, 30));
  Pump();
  EXPECT_EQ(Obj->ShownDockRect(), TRect());
  EXPECT_FALSE(Src->Dragging());
  EXPECT_EQ(Seen, (std::vector<std::string>{"start", "over 0", "over 2", "over 2", "drop 30,30"}));
  EXPECT_EQ(Src->HostDockSite(), Site);
  EXPECT_EQ(Src->BoundsRect(), Bounds(25, 25, 80, 40));
  EXPECT_EQ(EndTarget, Site);
}

TEST_F(DockingTest, DroppingAwayFromEverySiteFloatsAndEscapeCancels) {
  Form->Show();
  Pump();
  // Escape during the drag leaves everything where it was.
  SimulateMouseDown(At(Src, 5, 5));
  SimulateMouseMove(At(Site, 20, 20));
  SimulateKeyPress(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(Src->Dragging());
  EXPECT_EQ(Src->HostDockSite(), nullptr);
  EXPECT_EQ(Src->Parent(), Form);
  SimulateMouseUp(At(Site, 20, 20));
  Pump();

  TObject* EndTarget = reinterpret_cast<TObject*>(1);
  Src->OnEndDock = TEndDragEvent([&](TObject*, TObject* T, Integer, Integer) { EndTarget = T; });
  SimulateMouseDown(At(Src, 10, 20));
  Pump();  // the drag holds the mouse from here on, over windows or not
  SimulateMouseMove(TPoint(900, 700));
  SimulateMouseUp(TPoint(900, 700));
  Pump();
  TCustomDockForm* Host = HostOf(Src);
  ASSERT_NE(Host, nullptr);
  EXPECT_TRUE(Src->Floating());
  EXPECT_EQ(EndTarget, nullptr);
  EXPECT_EQ(Host->ClientToScreen(TPoint(0, 0)), TPoint(890, 680));
  EXPECT_EQ(Host->ClientWidth(), 80);
  // Dragging the floating control onto a site docks it there.
  SimulateMouseDown(At(Src, 5, 5));
  SimulateMouseMove(At(Other, 40, 40));
  SimulateMouseUp(At(Other, 40, 40));
  Pump();
  EXPECT_EQ(Src->HostDockSite(), Other);
  EXPECT_EQ(Other->DockClientCount(), 1);
}

TEST_F(DockingTest, AFormDocksIntoASiteAndFloatsAsItself) {
  Form->Show();
  Pump();
  auto* Tool = CreateNewForm<TForm>(nullptr);
  Tool->SetBounds(600, 100, 160, 120);
  Tool->SetText("Tool");
  Tool->SetDragKind(dkDock);
  Tool->SetDragMode(dmAutomatic);
  auto* Inside = new TTestEdit(Tool);
  Inside->SetParent(Tool);
  Tool->Show();
  Pump();
  EXPECT_TRUE(Tool->Floating());
  ASSERT_TRUE(Tool->ManualDock(Site, nullptr, alClient));
  EXPECT_EQ(Tool->Parent(), Site);
  EXPECT_EQ(Tool->HostDockSite(), Site);
  EXPECT_FALSE(Tool->Floating());
  EXPECT_EQ(Tool->BoundsRect(), Bounds(0, 0, Site->ClientWidth(), Site->ClientHeight()));
  EXPECT_TRUE(IsChild(Site->Handle(), Tool->Handle()));
  // Floated again, it is a window of its own at its undocked size.
  ASSERT_TRUE(Tool->ManualDock(nullptr));
  EXPECT_EQ(Tool->Parent(), nullptr);
  EXPECT_TRUE(Tool->Floating());
  EXPECT_EQ(Tool->Width(), 160);
  EXPECT_EQ(Tool->Height(), 120);
  EXPECT_EQ(GetParent(Tool->Handle()) == Site->Handle(), false);
  EXPECT_EQ(Site->DockClientCount(), 0);
  // Dragged by its caption onto the other site.
  Tool->SetAlign(alNone);
  TRect WR;
  GetWindowRect(Tool->Handle(), WR);
  SimulateMouseDown(TPoint(WR.Left + 40, WR.Top + 10));
  Pump();
  SimulateMouseMove(At(Other, 30, 30));
  SimulateMouseUp(At(Other, 30, 30));
  Pump();
  EXPECT_EQ(Tool->HostDockSite(), Other);
  delete Tool;
  EXPECT_EQ(Other->DockClientCount(), 0);
}

}  // namespace
