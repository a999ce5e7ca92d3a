// Item heights of the family's variable-height list boxes: each item is
// measured as it comes and as it goes, so a change of the items need not
// measure all of them again.
#pragma once

#include <set>

#include "vcl/StdCtrls.h"

namespace kx {

// The measured height of every item; stale when they must all be measured
// anew.
struct TKxcItemHeights {
  std::multiset<Integer> Heights;
  bool Stale = true;

  // Forgets every height; no items have none to measure.
  void Clear() {
    Heights.clear();
    Stale = false;
  }
  // Measures all Count items anew, item I with the height Measure(I) gives.
  template <class F>
  void MeasureAll(Integer Count, F Measure) {
    Heights.clear();
    for (Integer I = 0; I < Count; ++I) Heights.insert(Measure(I));
    Stale = false;
  }
  // The tallest height, 0 without items.
  Integer Tallest() const { return Heights.empty() ? 0 : *Heights.rbegin(); }
  // An item came with the height Measure gives; Deferred (the box is being
  // loaded) leaves it, as stale heights do, to the next full measure.
  template <class F>
  void Learn(bool Deferred, F Measure) {
    if (Stale || Deferred) {
      Stale = true;
      return;
    }
    Heights.insert(Measure());
  }
  // An item with the height Measure gives went.
  template <class F>
  void Forget(bool Deferred, F Measure) {
    if (Stale || Deferred) {
      Stale = true;
      return;
    }
    // Not found: what the items are measured with changed unnoticed.
    auto It = Heights.find(Measure());
    if (It == Heights.end())
      Stale = true;
    else
      Heights.erase(It);
  }
};

// The items of such a box, which tell the box (its FHeights, LearnHeight
// and ForgetHeight) of every item that comes and goes.
template <class Box>
class TKxcMeasuredItems : public TControlItems {
 public:
  explicit TKxcMeasuredItems(Box* ABox) : FBox(ABox) {}
  void Clear() override {
    FBox->FHeights.Clear();
    TControlItems::Clear();
  }
  void Delete(Integer Index) override {
    if (Index >= 0 && Index < Count()) FBox->ForgetHeight(Get(Index));
    TControlItems::Delete(Index);
  }
  void Put(Integer Index, const String& S) override {
    if (!GetSorted() && Index >= 0 && Index < Count()) {
      FBox->ForgetHeight(Get(Index));
      FBox->LearnHeight(S);
    }
    TControlItems::Put(Index, S);
  }

 protected:
  void InsertItem(Integer Index, const String& S, TObject* AObject) override {
    FBox->LearnHeight(S);
    try {
      TControlItems::InsertItem(Index, S, AObject);
    } catch (...) {
      FBox->ForgetHeight(S);
      throw;
    }
  }

  Box* FBox;
};

}  // namespace kx
