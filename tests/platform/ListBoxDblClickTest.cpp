// A double click on a list box item selects it and fires OnDblClick once.
#include "ControlsTestSupport.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace ctltest;

namespace {

class ListBoxDblClickTest : public ControlsFixture {
 protected:
  void SetUp() override {
    ControlsFixture::SetUp();
    F = CreateNewForm<TForm>(nullptr);
    F->SetBounds(100, 100, 400, 300);
    L = new TListBox(F);
    L->SetParent(F);
    L->SetBounds(10, 10, 150, 120);
    L->Items()->AddStrings({"alpha", "beta", "gamma"});
    L->OnClick = TNotifyEvent([this](TObject*) { ++Clicks; });
    L->OnDblClick = TNotifyEvent([this](TObject*) {
      ++DblClicks;
      IndexAtDblClick = L->ItemIndex();
    });
    F->Show();
    Pump();
  }
  void TearDown() override {
    delete F;
    ControlsFixture::TearDown();
  }
  TForm* F = nullptr;
  TListBox* L = nullptr;
  Integer Clicks = 0, DblClicks = 0, IndexAtDblClick = -1;
};

TEST_F(ListBoxDblClickTest, OnAnItemAndBelowTheItems) {
  SimulateDblClick(At(L, 40, L->ItemRect(1).Top + 4));
  Pump();
  EXPECT_EQ(DblClicks, 1);
  EXPECT_EQ(IndexAtDblClick, 1) << "the item is selected before OnDblClick";
  EXPECT_EQ(Clicks, 1) << "one selection change, one OnClick";
  // Below the last item: still a double click, the selection stays.
  SimulateDblClick(At(L, 40, L->ItemRect(2).Bottom + 20));
  Pump();
  EXPECT_EQ(DblClicks, 2);
  EXPECT_EQ(L->ItemIndex(), 1);
  // Two single clicks far apart in time are no double click.
  SimulateClick(At(L, 40, L->ItemRect(0).Top + 4));
  Pump();
  AdvanceTickCount(5000);
  SimulateClick(At(L, 40, L->ItemRect(0).Top + 4));
  Pump();
  EXPECT_EQ(DblClicks, 2);
}

}  // namespace
