// The rows of many components go at once (a clear, the components freed
// under their rows, the inspector freed), then other components are shown:
// what followed the components that went is used again for those shown
// later, which are still followed, each on its own. Freeing them one by one
// tells exactly their rows (the others still read their values; a row of a
// freed component told nothing would read freed memory, which the address
// sanitizer sees).
#include <algorithm>
#include <functional>
#include <vector>

#include "InspectorControlSupport.h"

namespace insptest::clearfollow {

class InspectorClearFollow : public TypedInspectorUiFixture {
 protected:
  std::vector<TControl*> ClearFollowShow(TKxInspector* I, int Count, const String& Prefix) {
    std::vector<TControl*> Shown;
    for (int K = 0; K < Count; ++K) {
      TControl* Ctl = K % 2 ? static_cast<TControl*>(new TEdit(Form)) : new TButton(Form);
      Ctl->SetName(Prefix + IntToStr(K));
      Ctl->SetParent(Form);
      Shown.push_back(Ctl);
      TKxInspectorPropData::New(I->GetRoot(), Ctl, tkProperties);
    }
    Pump();
    return Shown;
  }
  // The values of the top-level Name rows whose component lives (a freed
  // one's rows are told, and show no value), sorted; every row reads its
  // value on the way.
  static std::vector<String> ClearFollowNames(TKxInspector* I) {
    std::vector<String> Names;
    for (Integer K = 0; K < I->GetRoot()->GetCount(); ++K) {
      TKxCustomInspectorItem* Row = I->GetRoot()->GetItems(K);
      const String V = Row->GetValueText();
      if (Row->GetDisplayName() == "Name" && Row->GetData() && Row->GetData()->IsInitialized()) Names.push_back(V);
    }
    std::sort(Names.begin(), Names.end());
    return Names;
  }
};

TEST_F(InspectorClearFollow, ComponentsShownAfterOthersWentAreFollowedEachOnItsOwn) {
  struct Case {
    const char* Name;
    std::function<void(TKxInspector*&, std::vector<TControl*>&)> Empty;
  };
  const Case Cases[] = {
      {"rows cleared", [](TKxInspector*& I, std::vector<TControl*>&) { I->GetRoot()->Clear(); }},
      {"components freed under their rows",
       [](TKxInspector*&, std::vector<TControl*>& Cs) {
         for (TControl* C : Cs) delete C;
         Cs.clear();
       }},
      {"inspector freed",
       [](TKxInspector*& I, std::vector<TControl*>&) {
         delete I;
         I = nullptr;
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Shown = PlaceInspector(Form);
    std::vector<TControl*> First = ClearFollowShow(Shown, 6, "First");
    ASSERT_EQ(ClearFollowNames(Shown).size(), 6u);
    C.Empty(Shown, First);
    Pump();
    if (!Shown) Shown = PlaceInspector(Form);
    Shown->GetRoot()->Clear();
    // Rows of both kinds of later components: some new, some among the first.
    std::vector<TControl*> Later = ClearFollowShow(Shown, 3, "Later");
    for (TControl* F : First) TKxInspectorPropData::New(Shown->GetRoot(), F, tkProperties);
    std::vector<TControl*> Live = Later;
    Live.insert(Live.end(), First.begin(), First.end());
    // Freed from the middle out, each free checked on the rows left.
    while (!Live.empty()) {
      std::vector<String> Expected;
      for (TControl* L : Live) Expected.push_back(L->GetName());
      std::sort(Expected.begin(), Expected.end());
      EXPECT_EQ(ClearFollowNames(Shown), Expected);
      const size_t Mid = Live.size() / 2;
      delete Live[Mid];
      Live.erase(Live.begin() + Mid);
      Pump();
    }
    EXPECT_TRUE(ClearFollowNames(Shown).empty());
    delete Shown;
    Pump();
  }
}

}  // namespace insptest::clearfollow
