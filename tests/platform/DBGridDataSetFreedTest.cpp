// The data grid's dataset freed by its own events while the grid moves it
// (and the grid's form freed by them on a Tab to the next record): the grid
// stops there and the form takes the next input.
#include "GridsTestSupport.h"
#include "DBTestDataSet.h"
#include "db/DBGrids.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;
using namespace ctltest;

namespace {

class DBGridDataSetFreedTest : public ControlsFixture {
 protected:
  void Open(bool Tabs) {
    DS = new TTestDataSet;
    DS->FieldDefs()->Add("ID", ftInteger, 0, true);
    DS->FieldDefs()->Add("Name", ftString, 20);
    Source = std::make_unique<TDataSource>(nullptr);
    Source->SetDataSet(DS);
    DS->Open();
    for (Integer I = 1; I <= 8; ++I) DS->AppendRecord({I, "N" + IntToStr(I)});
    DS->First();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(50, 50, 420, 300);
    Other = new TEdit(F);
    Other->SetParent(F);
    Other->SetBounds(10, 240, 120, 24);
    G = new TDBGrid(F);
    G->SetParent(F);
    G->SetBorderStyle(bsNone);
    G->SetBounds(0, 0, 400, 200);
    if (Tabs) G->SetOptions(G->Options() + TDBGridOptions{dgTabs});
    G->SetDataSource(Source.get());
    F->Show();
    G->SetFocus();
    Pump();
  }
  void TearDown() override {
    delete F;
    Source.reset();
    delete DS;
    ControlsFixture::TearDown();
  }
  TTestDataSet* DS = nullptr;
  std::unique_ptr<TDataSource> Source;
  TForm* F = nullptr;
  TEdit* Other = nullptr;
  TDBGrid* G = nullptr;
};

TEST_F(DBGridDataSetFreedTest, TheGridLeavesAFreedDataSetAlone) {
  enum TWay { DownKey, ThumbWhileEditing };
  for (TWay Way : {DownKey, ThumbWhileEditing}) {
    SCOPED_TRACE(int(Way));
    Open(false);
    TComponentWatch Watch(DS);
    // The handler lives in the dataset it frees: nothing of it is used after.
    auto Free = [&](TDataSet* D) {
      DS = nullptr;
      delete D;
    };
    if (Way == DownKey) {
      DS->BeforeScroll = Free;
      Key(VK_DOWN);
    } else {
      DS->Edit();
      DS->FieldByName("Name")->SetAsString("typed");
      DS->BeforePost = Free;
      SendMessage(G->Handle(), WM_VSCROLL, MakeWParam(SB_THUMBPOSITION, 5), 0);
      Pump();
    }
    EXPECT_TRUE(Watch.Gone());
    EXPECT_FALSE(G->DataLink()->Active());
    // The grid and its form go on.
    Key(VK_DOWN);
    SimulateClick(At(Other, 5, 5));
    Pump();
    EXPECT_TRUE(Other->Focused());
    delete F;
    F = nullptr;
  }
}

TEST_F(DBGridDataSetFreedTest, ATabToTheNextRecordWhoseScrollFreesTheFormEndsThere) {
  Open(true);
  Key(VK_END);
  ASSERT_EQ(G->Col(), G->ColCount() - 1);
  TComponentWatch FormWatch(F);
  bool Done = false;
  DS->AfterScroll = [&](TDataSet*) {
    if (Done) return;
    Done = true;
    delete F;
  };
  Key(VK_TAB);
  EXPECT_TRUE(FormWatch.Gone());
  F = nullptr;
  EXPECT_EQ(DS->RecNo(), 2);
}

}  // namespace
