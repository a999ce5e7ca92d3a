// The selection of the styled list boxes: the change event comes from their
// drawing and a handler may free the box it was handed; the selected items
// are counted with one selection or many.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../support/FormSupport.h"
#include "KxcAskListBox.h"
#include "KxcListBox.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::At;
using testsupport::Pump;

namespace {

TEST(ReviewCorvidListChange, AHandlerMayFreeTheBox) {
  for (bool Check : {false, true}) {
    SCOPED_TRACE(Check ? "check list box" : "list box");
    ResetInputState();
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(40, 40, 320, 260);
    TKxcListBox* L = Check ? new TKxcCheckListBox(Form.get()) : new TKxcListBox(Form.get());
    L->SetParent(Form.get());
    L->SetBounds(10, 10, 200, 150);
    for (Integer I = 0; I < 5; ++I) L->Items()->Add("Item " + std::to_string(I));
    std::vector<std::pair<Integer, Integer>> Changes;
    bool Freed = false;
    L->OnChange = [&](TObject*, Integer Old, Integer New) {
      Changes.emplace_back(Old, New);
      if (New == 3) {
        Freed = true;
        delete L;
      }
    };
    Form->Show();
    Pump();
    auto ClickRow = [&](Integer Row) {
      const TRect R = L->ItemRect(Row);
      AdvanceTickCount(2000);
      SimulateClick(At(L, R.Left + 40, (R.Top + R.Bottom) / 2));
      Pump();
    };
    ClickRow(1);
    ClickRow(1);
    ClickRow(3);
    EXPECT_TRUE(Freed);
    ASSERT_FALSE(Changes.empty());
    EXPECT_EQ(Changes.back(), std::make_pair(1, 3));
    for (size_t I = 1; I < Changes.size(); ++I) EXPECT_NE(Changes[I].first, Changes[I].second);
  }
  ResetInputState();
}

}  // namespace

namespace {

// The number of selected items, with one selection or many.
TEST(ReviewCorvidListChange, SelectedItemsAreCounted) {
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  auto* L = new TKxcListBox(Form.get());
  L->SetParent(Form.get());
  for (Integer I = 0; I < 5; ++I) L->Items()->Add("Item " + std::to_string(I));
  EXPECT_EQ(L->SelCount(), 0);
  L->SetItemIndex(2);
  EXPECT_EQ(L->SelCount(), 1);
  L->SetMultiSelect(true);
  L->SetSelected(0, true);
  L->SetSelected(4, true);
  EXPECT_EQ(L->SelCount(), 3);
}

}  // namespace

namespace {

// A selected item is drawn in the selected style only while the box is
// enabled; a disabled box draws it as the others.
TEST(ReviewCorvidListChange, ADisabledBoxDrawsItsSelectionAsTheOthers) {
  for (bool Ask : {false, true}) {
    SCOPED_TRACE(Ask ? "answer list" : "list box");
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetBounds(40, 40, 360, 260);
    TCustomListBox* B = nullptr;
    if (Ask) {
      auto* A = new TKxcAskListBox(Form.get());
      A->GetItemStyle()->SetColor(clWhite);
      A->GetItemSelStyle()->SetColor(clRed);
      B = A;
    } else {
      auto* L = new TKxcListBox(Form.get());
      L->GetItemStyle()->SetColor(clWhite);
      L->GetItemSelStyle()->SetColor(clRed);
      B = L;
    }
    B->SetParent(Form.get());
    B->SetBounds(10, 10, 300, 150);
    for (Integer I = 0; I < 4; ++I) B->Items()->Add("Item " + std::to_string(I));
    B->SetItemIndex(2);
    Form->Show();
    Pump();
    const TRect R = B->ItemRect(2);
    auto PixelAt = [&] {
      TBitmap Shot(B->GetWidth(), B->GetHeight());
      B->PaintTo(Shot.Canvas(), 0, 0);
      return Shot.Canvas()->GetPixel(R.Left + 150, (R.Top + R.Bottom) / 2);
    };
    EXPECT_EQ(PixelAt(), ColorToRGB(clRed));
    B->SetEnabled(false);
    Pump();
    EXPECT_EQ(PixelAt(), ColorToRGB(clWhite));
  }
}

}  // namespace
