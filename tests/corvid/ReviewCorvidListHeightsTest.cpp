// Item heights of the styled list boxes while items come and go: each item
// is measured as it comes, not every item on every change, and the tallest
// item still sets the height.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../support/FormSupport.h"
#include "KxcAskListBox.h"
#include "KxcListBox.h"
#include "vcl/Forms.h"

using namespace kx;
using testsupport::Pump;

namespace {

// Counts the calls to MeasureItem and passes them on, so the heights stay those of the real box
// while the test can bound the work behind them.
class TRvhCountingListBox : public TKxcListBox {
 public:
  using TKxcListBox::TKxcListBox;
  Integer Measures = 0;

 protected:
  void MeasureItem(Integer Index, Integer& Height) override {
    ++Measures;
    TKxcListBox::MeasureItem(Index, Height);
  }
};

class TRvhCountingAskListBox : public TKxcAskListBox {
 public:
  using TKxcAskListBox::TKxcAskListBox;
  Integer Measures = 0;

 protected:
  void MeasureItem(Integer Index, Integer& Height) override {
    ++Measures;
    TKxcAskListBox::MeasureItem(Index, Height);
  }
};

struct TRvhBox {
  const char* Name;
  // Make creates the box with the form as its owner and points the reference at the counter inside
  // it, so that pointer lasts no longer than the box does.
  std::function<TCustomListBox*(TForm*, Integer*&)> Make;
};

const TRvhBox RvhBoxes[] = {
    {"list box",
     [](TForm* F, Integer*& Measures) -> TCustomListBox* {
       auto* B = new TRvhCountingListBox(F);
       Measures = &B->Measures;
       return B;
     }},
    {"answer list",
     [](TForm* F, Integer*& Measures) -> TCustomListBox* {
       auto* B = new TRvhCountingAskListBox(F);
       Measures = &B->Measures;
       return B;
     }},
};

TEST(ReviewCorvidListHeights, ItemsAreMeasuredAsTheyComeAndTheTallestSetsTheHeight) {
  for (const TRvhBox& K : RvhBoxes) {
    SCOPED_TRACE(K.Name);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    F->SetBounds(40, 40, 420, 320);
    Integer* Measures = nullptr;
    TCustomListBox* B = K.Make(F.get(), Measures);
    B->SetParent(F.get());
    B->SetBounds(10, 10, 300, 200);
    F->Show();
    // Showing the form may measure too. The counter is reset after this, so the bound covers the
    // adds alone.
    Pump();
    *Measures = 0;
    constexpr Integer N = 600;
    for (Integer I = 0; I < N; ++I) B->Items()->Add("Item " + std::to_string(I));
    // Measuring every item on each add is N * (N + 1) / 2 measurements.
    EXPECT_LE(*Measures, 2 * N);
    Pump();
    const Integer Low = B->GetItemHeight();
    B->Items()->Insert(5, "one\ntwo\nthree\nfour");
    const Integer High = B->GetItemHeight();
    EXPECT_GT(High, Low);
    // Taking away the tallest item must bring the height down again; a maximum that only grew
    // would fail here.
    B->Items()->Delete(5);
    EXPECT_EQ(B->GetItemHeight(), Low);
    B->Items()->Put(7, "one\ntwo\nthree\nfour");
    EXPECT_EQ(B->GetItemHeight(), High);
    B->Items()->Put(7, "short again");
    EXPECT_EQ(B->GetItemHeight(), Low);
    B->Items()->Add("one\ntwo\nthree\nfour");
    B->Items()->Clear();
    B->Items()->Add("alone");
    EXPECT_EQ(B->GetItemHeight(), Low);
    // The counter still holds the adds. With N = 600 the limit is 2400, so if the adds took their
    // full 1200, another 1200 are left for the changes since, about two measurements of the whole
    // list.
    EXPECT_LE(*Measures, 4 * N);
  }
}

}  // namespace
