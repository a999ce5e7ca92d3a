// The rows of a component go in any order (by name, from the front, every
// other one), leaving gaps in the list of the data objects that follow the
// component; rows made afterwards join that list. Freeing the component
// then reaches every row still shown (its value reads as uninitialised) and
// no row freed before (the address sanitizer would see it).
#include <functional>

#include "InspectorControlSupport.h"
#include "KxInspectorConst.h"

namespace insptest::bulkwatch {

class InspectorBulkWatch : public TypedInspectorUiFixture {};

TEST_F(InspectorBulkWatch, FreedComponentReachesEveryLiveRowWhateverOrderRowsWent) {
  struct Case {
    const char* Name;
    // Deletes some of the root's rows.
    std::function<void(TKxCustomInspectorItem* Root)> Thin;
  };
  const Case Cases[] = {
      {"newest first",
       [](TKxCustomInspectorItem* Root) {
         for (int K = 0; K < 30; ++K) Root->Delete(Root->GetCount() - 1);
       }},
      {"oldest first",
       [](TKxCustomInspectorItem* Root) {
         for (int K = 0; K < 30; ++K) Root->Delete(0);
       }},
      {"every other row",
       [](TKxCustomInspectorItem* Root) {
         for (Integer I = Root->GetCount() - 1; I >= 0; I -= 2) Root->Delete(I);
       }},
      {"in display order, all but three",
       [](TKxCustomInspectorItem* Root) {
         TKxCustomInspector* I = Root->GetInspector();
         while (I->VisibleCount() > 3) Root->Delete(I->VisibleItems(0));
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Shown = new TButton(Form);
    Shown->SetParent(Form);
    TKxCustomInspectorItem* Root = Insp->GetRoot();
    TKxInspectorPropData::New(Root, Shown, tkProperties);
    ASSERT_GT(Root->GetCount(), 40);
    std::vector<String> Before;
    for (Integer I = 0; I < Root->GetCount(); ++I) Before.push_back(Root->GetItems(I)->GetData()->GetName());
    C.Thin(Root);
    Pump();
    // Rows made again for properties whose rows went follow the component too.
    Integer Remade = 0;
    for (const String& Name : Before)
      if (Remade < 3) {
        bool Present = false;
        for (Integer I = 0; I < Root->GetCount(); ++I)
          Present = Present || Root->GetItems(I)->GetData()->GetName() == Name;
        if (!Present && TKxInspectorPropData::New(Root, Shown, Name)) ++Remade;
      }
    EXPECT_EQ(Remade, 3);
    const Integer Left = Root->GetCount();
    ASSERT_GT(Left, 0);
    for (Integer I = 0; I < Left; ++I) ASSERT_NE(Root->GetItems(I)->GetValueText(), RsKxInspItemUnInitialized);

    delete Shown;
    Pump();
    ASSERT_EQ(Root->GetCount(), Left);
    for (Integer I = 0; I < Left; ++I) {
      TKxCustomInspectorItem* Row = Root->GetItems(I);
      EXPECT_EQ(static_cast<TKxInspectorPropData*>(Row->GetData())->GetInstance(), nullptr)
          << Row->GetData()->GetName().c_str();
      EXPECT_EQ(Row->GetValueText(), RsKxInspItemUnInitialized);
    }
    Insp->Invalidate();
    Insp->Update();
    Pump();
    Root->Clear();
  }
}

}  // namespace insptest::bulkwatch
