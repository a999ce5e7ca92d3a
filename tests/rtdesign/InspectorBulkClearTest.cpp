// A whole tree of rows emptied at once (the root cleared, the inspector
// cleared, another object or nothing inspected, the inspector freed) over
// more top-level rows than the clear reads ahead: the components shown stay
// followed only by the rows that live on, so freeing them afterwards reaches
// no freed row (the address sanitizer would see it), and another inspector
// showing one of them still hears of its free.
#include <functional>

#include "InspectorControlSupport.h"

namespace insptest::bulkclear {

class InspectorBulkClear : public TypedInspectorUiFixture {};

TEST_F(InspectorBulkClear, ComponentsFreedAfterAWholeClearReachNoFreedRow) {
  struct Case {
    const char* Name;
    std::function<void(TKxInspector*&, TObject* Other)> Empty;
  };
  const Case Cases[] = {
      {"root cleared", [](TKxInspector*& I, TObject*) { I->GetRoot()->Clear(); }},
      {"inspector cleared", [](TKxInspector*& I, TObject*) { I->Clear(); }},
      {"another object inspected", [](TKxInspector*& I, TObject* Other) { I->SetInspectObject(Other); }},
      {"nothing inspected", [](TKxInspector*& I, TObject*) { I->SetInspectObject(nullptr); }},
      {"inspector freed",
       [](TKxInspector*& I, TObject*) {
         delete I;
         I = nullptr;
       }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto* Shown = new TKxInspector(Form);
    Shown->SetParent(Form);
    Shown->SetBounds(0, 0, 300, 200);
    // Rows of many components side by side at the top level, as a designer
    // shows a whole form; some of them expanded, one selected.
    std::vector<TControl*> Controls;
    for (int K = 0; K < 6; ++K) {
      TControl* Ctl = K % 2 ? static_cast<TControl*>(new TEdit(Form)) : new TButton(Form);
      Ctl->SetParent(Form);
      Controls.push_back(Ctl);
      TKxInspectorPropData::New(Shown->GetRoot(), Ctl, tkProperties);
    }
    Pump();
    ASSERT_GT(Shown->GetRoot()->GetCount(), 6 * 5);
    for (Integer I = 0; I < Shown->GetRoot()->GetCount(); I += 7)
      if (Shown->GetRoot()->GetItems(I)->GetCount() > 0) Shown->GetRoot()->GetItems(I)->SetExpanded(true);
    Shown->SetSelectedIndex(3);
    Pump();
    // Another inspector shows one of the components throughout.
    auto* Other = new TKxInspector(Form);
    Other->SetParent(Form);
    Other->SetBounds(0, 200, 300, 150);
    Other->SetInspectObject(Controls[5]);
    Pump();
    ASSERT_GT(Other->GetRoot()->GetCount(), 0);

    C.Empty(Shown, Button);
    Pump();
    // Only the rows of what is inspected now are left.
    if (Shown) EXPECT_EQ(Shown->GetRoot()->GetCount() > 0, Shown->GetInspectObject() == Button);
    for (TControl* Ctl : Controls) delete Ctl;
    Pump();
    EXPECT_EQ(Other->GetInspectObject(), nullptr);
    if (Shown) {
      // What is shown now still paints, and its rows read their values.
      Shown->Invalidate();
      Shown->Update();
      Pump();
      for (Integer I = 0; I < Shown->GetRoot()->GetCount(); ++I) (void)Shown->GetRoot()->GetItems(I)->GetValueText();
    }
    delete Other;
    delete Shown;
  }
}

}  // namespace insptest::bulkclear
