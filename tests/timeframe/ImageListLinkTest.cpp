// The manager follows its image lists: a change of either list repaints
// every view; a list freed under the manager, or a manager freed before its
// lists, leaves nothing pointing at freed memory.
#include "TimeframeTestSupport.h"

#include "gfx/ImgList.h"

using namespace tftest;

namespace {

class ImageListLinkTest : public ::testing::Test {
 protected:
  ImageListLinkTest() {
    View.SetScheduleManager(M.get());
    M->SetStateImages(States);
    M->SetCustomImages(Custom);
  }
  ~ImageListLinkTest() override {
    View.SetScheduleManager(nullptr);
    M.reset();
    delete States;
    delete Custom;
  }
  // Repaints that one change of the list causes.
  Integer RepaintsOf(TCustomImageList* L) {
    Integer Before = View.Refreshes;
    L->SetBkColor(L->GetBkColor() == clRed ? clBlue : clRed);
    return View.Refreshes - Before;
  }
  std::unique_ptr<TKxTFScheduleManager> M = std::make_unique<TKxTFScheduleManager>(nullptr);
  RecordingView View{nullptr};
  TCustomImageList* States = new TCustomImageList(nullptr);
  TCustomImageList* Custom = new TCustomImageList(nullptr);
};

TEST_F(ImageListLinkTest, EitherListChangingRepaintsTheViewsUntilItIsReplaced) {
  EXPECT_EQ(RepaintsOf(States), 1);
  EXPECT_EQ(RepaintsOf(Custom), 1);

  // Changes inside an update block arrive once, at its end.
  const Integer Before = View.Refreshes;
  States->BeginUpdate();
  States->SetBkColor(clGreen);
  States->SetBkColor(clYellow);
  EXPECT_EQ(View.Refreshes, Before);
  States->EndUpdate();
  EXPECT_EQ(View.Refreshes, Before + 1);

  // A list the manager let go of is no longer followed; the other still is.
  M->SetStateImages(Custom);
  EXPECT_EQ(RepaintsOf(States), 0);
  EXPECT_GE(RepaintsOf(Custom), 1);
  M->SetCustomImages(nullptr);
  EXPECT_EQ(RepaintsOf(Custom), 1);  // still shown as the state pictures
  M->SetStateImages(nullptr);
  EXPECT_EQ(RepaintsOf(Custom), 0);
}

TEST_F(ImageListLinkTest, ListsFreedUnderTheManagerAreDroppedAndTheViewsRepaint) {
  M->SetCustomImages(States);  // one list behind both properties
  Integer Before = View.Refreshes;
  delete States;
  States = nullptr;
  EXPECT_EQ(M->GetStateImages(), nullptr);
  EXPECT_EQ(M->GetCustomImages(), nullptr);
  EXPECT_GT(View.Refreshes, Before);

  // A new list behind a property is followed as the first one was.
  auto* Again = new TCustomImageList(nullptr);
  M->SetStateImages(Again);
  EXPECT_EQ(RepaintsOf(Again), 1);
  delete Again;
  EXPECT_EQ(M->GetStateImages(), nullptr);
}

TEST_F(ImageListLinkTest, ListsOutliveAFreedManager) {
  M->SetCustomImages(States);
  View.SetScheduleManager(nullptr);
  M.reset();
  // The lists change and go after the manager: nothing may reach it.
  EXPECT_EQ(RepaintsOf(States), 0);
  EXPECT_EQ(RepaintsOf(Custom), 0);
  delete States;
  States = nullptr;
}

TEST(ChangeLinkTest, ALinkBelongsToOneListAndLeavesItWhenEitherGoes) {
  auto* L1 = new TCustomImageList(nullptr);
  TCustomImageList L2(nullptr);
  auto* Link = new TChangeLink;
  std::vector<TObject*> Told;
  Link->OnChange = TNotifyEvent([&](TObject* S) { Told.push_back(S); });
  L1->RegisterChanges(Link);
  L1->RegisterChanges(Link);  // listed once
  L1->SetBkColor(clRed);
  EXPECT_EQ(Told, (std::vector<TObject*>{L1}));
  // Registering with another list moves it there.
  L2.RegisterChanges(Link);
  EXPECT_EQ(Link->GetSender(), &L2);
  L1->SetBkColor(clBlue);
  L2.SetBkColor(clBlue);
  EXPECT_EQ(Told, (std::vector<TObject*>{L1, &L2}));
  L1->RegisterChanges(Link);
  delete L1;  // the list goes first
  EXPECT_EQ(Link->GetSender(), nullptr);
  L2.RegisterChanges(Link);
  delete Link;  // the link goes first
  L2.SetBkColor(clRed);
  EXPECT_EQ(Told.size(), 2u);
}

}  // namespace
