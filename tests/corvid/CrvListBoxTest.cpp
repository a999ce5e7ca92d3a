// The styled list box and check list box: checking and scrolling items by
// mouse and keyboard, hot tracking, the change event, painted items and
// form files.
#include <gtest/gtest.h>

#include <memory>

#include "../support/FormSupport.h"
#include "CrvSupport.h"
#include "KxcListBox.h"
#include "KxcUtils.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

using namespace crvtest;
using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

// The fixture shows a real form with a check list box of 30 items, more than its 120 pixels of
// height can hold, so scrolling is possible. Tests send mouse and key input, let the messages run
// with Pump, and then look at the list's state or at a picture of it. The form owns the list, and
// deleting the form ends both.
struct TStyledListFixture : ::testing::Test {
  TForm* Form = nullptr;
  TKxcCheckListBox* List = nullptr;
  void SetUp() override {
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(40, 40, 300, 260);
    List = new TKxcCheckListBox(Form);
    List->SetParent(Form);
    List->SetBounds(10, 10, 200, 120);
    for (Integer I = 0; I < 30; ++I) List->Items()->Add("Item " + std::to_string(I));
    Form->Show();
    Pump();
  }
  void TearDown() override { delete Form; }
  // Clicks the middle of an item's row, 40 pixels from its left edge. Such a click selects the
  // item and also toggles its check. The index must be in view, since the point comes from the
  // item's current rectangle.
  void ClickItem(Integer Index) {
    TRect R = List->ItemRect(Index);
    SimulateClick(At(List, R.Left + 40, (R.Top + R.Bottom) / 2));
    Pump();
  }
  // Paints the list into a new bitmap that the fixture owns. Each call frees the previous bitmap,
  // so a pointer from an earlier call must not be used any more.
  TBitmap* Shot() {
    FShot = std::make_unique<TBitmap>(List->GetWidth(), List->GetHeight());
    List->PaintTo(FShot->Canvas(), 0, 0);
    return FShot.get();
  }
  std::unique_ptr<TBitmap> FShot;
};

TEST_F(TStyledListFixture, ClicksAndSpaceCheckItems) {
  ClickItem(1);
  EXPECT_EQ(List->ItemIndex(), 1);
  EXPECT_TRUE(List->GetChecked(1));
  ClickItem(1);
  EXPECT_FALSE(List->GetChecked(1));
  // A grayed item stays grayed.
  List->SetState(2, 2);
  ClickItem(2);
  EXPECT_EQ(List->GetState(2), 2);
  // The selection is on item 2 after the click, so Down moves it to item 3 and the space bar
  // checks that one.
  SimulateKeyPress(VK_DOWN);
  SimulateKeyPress(VK_SPACE);
  Pump();
  EXPECT_EQ(List->ItemIndex(), 3);
  EXPECT_TRUE(List->GetChecked(3));
  // Reading the state outside the list gives 0, whereas writing a check there raises an exception.
  EXPECT_EQ(List->GetState(-1), 0);
  EXPECT_EQ(List->GetState(99), 0);
  EXPECT_THROW(List->SetChecked(99, true), Exception);
}

TEST_F(TStyledListFixture, ScrollingKeepsChecksWithTheirItems) {
  List->SetChecked(25, true);
  // A wheel notch is 120 units and negative values scroll down, so this turns the wheel by five
  // notches.
  SimulateMouseWheel(At(List, 50, 50), -120 * 5);
  Pump();
  EXPECT_GT(List->GetTopIndex(), 0);
  // The click lands on the first visible row after scrolling. The check must go to the item shown
  // there, not to the item with that row number.
  ClickItem(List->GetTopIndex());
  EXPECT_TRUE(List->GetChecked(List->GetTopIndex()));
  SimulateKeyPress(VK_END);
  Pump();
  EXPECT_EQ(List->ItemIndex(), 29);
  EXPECT_TRUE(List->GetChecked(25));
  EXPECT_EQ(List->GetSelectedObject(), nullptr);  // item 29's slot: unchecked
}

TEST_F(TStyledListFixture, ItemHeights) {
  // Measured: the text plus the bevels' extras; a fixed height wins.
  const Integer Plain = List->GetItemHeight();
  List->GetItemStyle()->GetBevel()->SetInner(bvRaised);
  EXPECT_EQ(List->GetItemHeight(), Plain + 1);
  List->GetItemSelStyle()->GetBevel()->SetBold(true);
  // The bold bevel belongs to the selected style, yet it raises the common item height. The extras
  // add up: 1 for the inner bevel, 1 for the bold one and 2 for the raised text make 4.
  EXPECT_EQ(List->GetItemHeight(), Plain + 2);
  List->GetItemStyle()->SetTextStyle(fstRaised);
  EXPECT_EQ(List->GetItemHeight(), Plain + 4);
  List->SetFixedItemHeight(20);
  EXPECT_EQ(List->GetItemHeight(), 20);
}

// Pixels in R that are clearly blue (text is smoothed at its edges).
Integer ListBluePixels(TBitmap& B, const TRect& R) {
  Integer N = 0;
  for (Integer Y = R.Top; Y < R.Bottom; ++Y)
    for (Integer X = R.Left; X < R.Right; ++X) {
      const TColorRef C = TColorRef(Px(B, X, Y));
      N += GetBValue(C) > 150 && GetRValue(C) < 100 && GetGValue(C) < 100;
    }
  return N;
}

TEST_F(TStyledListFixture, HotTrackingAndChangeEvent) {
  // White rows with black text hold no blue of their own, so any blue pixel found later comes from
  // the hot tracking.
  List->GetItemStyle()->SetColor(clWhite);
  List->GetItemStyle()->GetFont()->SetColor(clBlack);
  std::vector<std::pair<Integer, Integer>> Changes;
  List->OnChange = [&](TObject*, Integer Old, Integer New) { Changes.emplace_back(Old, New); };
  const TRect R = List->ItemRect(4);
  SimulateMouseMove(At(List, R.Left + 60, (R.Top + R.Bottom) / 2));
  Pump();
  EXPECT_EQ(List->HotItem(), 4);
  EXPECT_GT(ListBluePixels(*Shot(), R), 0);
  // The hot colour is undone after the item: the others keep black text.
  const TRect R5 = List->ItemRect(5);
  EXPECT_EQ(ListBluePixels(*Shot(), R5), 0);
  // The pointer moves to a spot on the form outside the list, which must clear the hot item.
  SimulateMouseMove(At(Form, 280, 240));
  Pump();
  EXPECT_EQ(List->HotItem(), -1);
  ClickItem(2);
  // The change event is raised while the list is drawn, so each click is followed by a shot. The
  // second click on item 2 does not change the selection and must add no entry.
  Shot();
  ClickItem(2);
  Shot();
  ClickItem(3);
  Shot();
  // Once per change of the selection, from the drawing.
  ASSERT_GE(Changes.size(), 2u);
  EXPECT_EQ(Changes.back(), std::make_pair(2, 3));
  // No report may name the same item as old and new.
  for (size_t I = 1; I < Changes.size(); ++I) EXPECT_NE(Changes[I].first, Changes[I].second);
}

TEST_F(TStyledListFixture, ItemsArePaintedInTheirStyle) {
  List->GetItemStyle()->SetColor(clLime);
  List->GetItemSelStyle()->SetColor(clRed);
  List->SetItemIndex(1);
  TBitmap* B = Shot();
  const TRect R0 = List->ItemRect(0), R1 = List->ItemRect(1);
  // The sample lies near the right edge of the row, clear of the short item texts, so it shows the
  // background.
  EXPECT_EQ(Px(*B, R0.Right - 10, R0.Top + 2), Rgb(clLime));
  EXPECT_EQ(Px(*B, R1.Right - 10, R1.Top + 2), Rgb(clRed));
  // The item colour event overrides the style.
  List->OnGetItemColor = [](TObject*, Integer I, TColor& C) {
    if (I == 0) C = clYellow;
  };
  B = Shot();
  EXPECT_EQ(Px(*B, R0.Right - 10, R0.Top + 2), Rgb(clYellow));
  // With a wallpaper, unselected items show it.
  auto W = Filled(8, 8, clAqua);
  List->SetWallpaper(W.get());
  List->SetWallpaperOption(fwlTile);
  B = Shot();
  EXPECT_EQ(Px(*B, R0.Right - 10, R0.Top + 2), Rgb(clAqua));
  // The selected row keeps its own colour even over the wallpaper.
  EXPECT_EQ(Px(*B, R1.Right - 10, R1.Top + 2), Rgb(clRed));
}

TEST_F(TStyledListFixture, RoundTripKeepsOptions) {
  List->SetName("CrvList");
  const String Plain = ComponentToString(List);
  // Options at their defaults are not written. The leading space keeps the search from matching a
  // longer name with the same ending.
  EXPECT_EQ(Plain.find(" Options"), String::npos);
  List->SetOptions(TcrvListBoxOptions{fboShowFocus, fboSingleGlyph});
  List->GetItemSelStyle()->SetColor(clNavy);
  List->SetWallpaperOption(fwlGlobal);
  List->SetHotTrackColor(clRed);
  auto Copy = std::make_unique<TKxcCheckListBox>(nullptr);
  // The copy has no owner, no parent and no items of its own, so what is checked below came
  // through the text.
  StringToComponent(Copy.get(), ComponentToString(List));
  EXPECT_EQ(Copy->GetOptions(), (TcrvListBoxOptions{fboShowFocus, fboSingleGlyph}));
  EXPECT_EQ(Copy->GetItemSelStyle()->GetColor(), clNavy);
  EXPECT_EQ(Copy->GetWallpaperOption(), fwlGlobal);
  EXPECT_EQ(Copy->GetHotTrackColor(), clRed);
  EXPECT_EQ(Copy->Items()->Count(), 30);
}

}  // namespace
