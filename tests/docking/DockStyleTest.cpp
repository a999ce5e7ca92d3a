// Dock style options and the links through which trees follow them.
#include "DockTestSupport.h"

using namespace docktest;

namespace {

// AfterConstruction is called by hand because make_unique, being a plain new, does not run it. The
// style has no owner component, so the unique_ptr alone frees it.
std::unique_ptr<TKxDockObservableStyle> MakeStyle() {
  auto S = std::make_unique<TKxDockObservableStyle>(nullptr);
  S->AfterConstruction();
  return S;
}

TEST(DockStyle, OptionChangesNotifyEveryLinkOnceInOrder) {
  auto Style = MakeStyle();
  std::vector<std::string> Seen;
  TKxDockStyleLink L1, L2;
  L1.OnStyleChanged = TNotifyEvent([&](TObject*) { Seen.push_back("1"); });
  L2.OnStyleChanged = TNotifyEvent([&](TObject*) { Seen.push_back("2"); });
  L1.SetDockStyle(Style.get());
  L2.SetDockStyle(Style.get());
  // Whatever the linking itself raised is dropped, so the checks below count option changes only.
  Seen.clear();
  auto* C = Style->ConjoinServerOption();
  EXPECT_EQ(C->GetGrabbersSize(), 12);
  EXPECT_EQ(C->GetSplitterWidth(), 4);
  // Setting the value already held, 12, must stay silent.
  C->SetGrabbersSize(12);
  EXPECT_TRUE(Seen.empty());
  C->SetGrabbersSize(20);
  EXPECT_EQ(Seen, (std::vector<std::string>{"1", "2"}));
  EXPECT_THROW(C->SetGrabbersSize(0), ERangeError);

  // Assigning two changed values is one notification.
  Seen.clear();
  // Both values differ from those C holds, 20 and 4, so one notification per property would leave
  // four entries in Seen instead of two.
  TKxDockBasicConjoinServerOption Other(nullptr);
  Other.SetGrabbersSize(30);
  Other.SetDockSplitterWidth(6);
  C->Assign(&Other);
  EXPECT_EQ(Seen, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(C->GetSplitterWidth(), 6);
  // A plain server option copies nothing and raises nothing.
  Seen.clear();
  TKxDockBasicServerOption Plain(nullptr);
  C->Assign(&Plain);
  EXPECT_TRUE(Seen.empty());
  // Tab options likewise.
  Style->TabServerOption()->SetTabPosition(tpBottom);
  EXPECT_EQ(Seen.size(), 2u);
}

TEST_F(DockFixture, ATreeFollowsItsStyleAndOutlivesIt) {
  auto Style = MakeStyle();
  Style->ConjoinServerOption()->SetGrabbersSize(22);
  auto* Site = new TKxDockCustomPanel(Host);
  Site->SetParent(Host);
  Site->SetBounds(320, 10, 100, 100);
  auto* T = new TKxDockTree(Site, nullptr, Style.get());
  T->AfterConstruction();
  // This reference is given back by Release at the end, so the tree can still be questioned after
  // its style has been destroyed.
  T->AddRef();
  // The 22 was set before the tree existed, so it is read on attaching; the 7 below arrives
  // through the link.
  EXPECT_EQ(T->GetGrabberSize(), 22);
  Style->ConjoinServerOption()->SetDockSplitterWidth(7);
  EXPECT_EQ(T->GetDockSplitterWidth(), 7);
  Style.reset();
  EXPECT_EQ(T->GetDockStyle(), nullptr);
  T->Release();
}

}  // namespace
