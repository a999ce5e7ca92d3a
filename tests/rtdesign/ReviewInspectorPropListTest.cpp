// The rows of an object's properties, shown again after its class's table
// changed while running without growing: a property declared again under
// its name (replaced in place), one removed and another added in its room.
// The rows follow the table as it is now; nothing of the old entries is read.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "InspectorControlSupport.h"

namespace {

class TReviewPropListObj : public vcl::TComponent {
  VCL_DECLARE_CLASS(TReviewPropListObj, vcl::TComponent)
 public:
  using TComponent::TComponent;
  vcl::Integer GetAlpha() const { return 1; }
  void SetAlpha(vcl::Integer) {}
  vcl::String GetAlphaText() const { return "one"; }
  void SetAlphaText(vcl::String) {}
  vcl::Integer GetBeta() const { return 2; }
  void SetBeta(vcl::Integer) {}
  vcl::Integer GetGamma() const { return 3; }
  void SetGamma(vcl::Integer) {}
};

}  // namespace

VCL_CLASS_EX(TReviewPropListObj, vcl::TComponent, nullptr, {
  vcl::Published<TReviewPropListObj>(Rec)
      .Prop("Alpha", &TReviewPropListObj::GetAlpha, &TReviewPropListObj::SetAlpha)
      .Prop("Beta", &TReviewPropListObj::GetBeta, &TReviewPropListObj::SetBeta);
})

namespace insptest::reviewproplist {

struct ReviewPropListCase {
  const char* Name;
  std::function<void(TClassRec*)> Change;
  std::vector<std::string> Rows;  // the rows after the change, with their values
};

class ReviewInspectorPropList : public TypedInspectorUiFixture,
                                public ::testing::WithParamInterface<ReviewPropListCase> {
 protected:
  std::vector<std::string> ReviewPropListRows(TObject* Obj) {
    Insp->GetRoot()->Clear();
    TKxInspectorPropData::New(Insp->GetRoot(), Obj, tkProperties);
    std::vector<std::string> R;
    for (Integer K = 0; K < Insp->GetRoot()->GetCount(); ++K) {
      TKxCustomInspectorItem* It = Insp->GetRoot()->GetItems(K);
      if (It->GetDisplayName() == "Name" || It->GetDisplayName() == "Tag") continue;
      R.push_back(std::string(It->GetDisplayName()) + "=" + std::string(It->GetValueText()));
    }
    return R;
  }
};

TEST_P(ReviewInspectorPropList, TheRowsFollowTheTableAsItIsNow) {
  auto* Rec = const_cast<TClassRec*>(TReviewPropListObj::StaticClass());
  // Each case starts from the class's first table.
  ClearPublishedProps(Rec);
  Published<TReviewPropListObj>(Rec)
      .Prop("Alpha", &TReviewPropListObj::GetAlpha, &TReviewPropListObj::SetAlpha)
      .Prop("Beta", &TReviewPropListObj::GetBeta, &TReviewPropListObj::SetBeta);
  std::unique_ptr<TReviewPropListObj> Obj(new TReviewPropListObj(nullptr));
  ASSERT_EQ(ReviewPropListRows(Obj.get()), (std::vector<std::string>{"Alpha=1", "Beta=2"}));
  GetParam().Change(Rec);
  EXPECT_EQ(ReviewPropListRows(Obj.get()), GetParam().Rows);
  Insp->GetRoot()->Clear();
}

const ReviewPropListCase ReviewPropListCases[] = {
    {"DeclaredAgain",
     [](TClassRec* R) {
       Published<TReviewPropListObj>(R).Prop("Alpha", &TReviewPropListObj::GetAlphaText,
                                             &TReviewPropListObj::SetAlphaText);
     },
     {"Alpha=one", "Beta=2"}},
    {"RemovedAndAnotherAdded",
     [](TClassRec* R) {
       ASSERT_TRUE(RemovePublishedProp(R, "Alpha"));
       Published<TReviewPropListObj>(R).Prop("Gamma", &TReviewPropListObj::GetGamma, &TReviewPropListObj::SetGamma);
     },
     {"Beta=2", "Gamma=3"}},
};

INSTANTIATE_TEST_SUITE_P(Changes, ReviewInspectorPropList, ::testing::ValuesIn(ReviewPropListCases),
                         [](const auto& P) { return std::string(P.param.Name); });

}  // namespace insptest::reviewproplist
