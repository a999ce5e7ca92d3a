// The rows of an object's properties, shown again after its class (or an
// ancestor of it) published another property meanwhile: the new property has
// its row, in name order, as for an object shown the first time.
#include <vector>

#include "InspectorControlSupport.h"

namespace {

class TInspBuildPropsBase : public vcl::TComponent {
  VCL_DECLARE_CLASS(TInspBuildPropsBase, vcl::TComponent)
 public:
  using TComponent::TComponent;
  vcl::Integer GetLevel() const { return 3; }
  void SetLevel(vcl::Integer) {}
  vcl::Integer GetDepth() const { return 7; }
  void SetDepth(vcl::Integer) {}
  vcl::Integer GetBreadth() const { return 9; }
  void SetBreadth(vcl::Integer) {}
};

class TInspBuildPropsChild : public TInspBuildPropsBase {
  VCL_DECLARE_CLASS(TInspBuildPropsChild, TInspBuildPropsBase)
 public:
  using TInspBuildPropsBase::TInspBuildPropsBase;
};

}  // namespace

VCL_CLASS_EX(TInspBuildPropsBase, vcl::TComponent, nullptr, {
  vcl::Published<TInspBuildPropsBase>(Rec).Prop("Level", &TInspBuildPropsBase::GetLevel, &TInspBuildPropsBase::SetLevel);
})
VCL_CLASS_EX(TInspBuildPropsChild, TInspBuildPropsBase, nullptr, (void)0)

namespace insptest::buildproplist {

class InspectorBuildPropList : public TypedInspectorUiFixture {
 protected:
  // The names of the rows shown for Obj's properties, in their order.
  std::vector<String> BuildPropListRows(TObject* Obj) {
    Insp->GetRoot()->Clear();
    TKxInspectorPropData::New(Insp->GetRoot(), Obj, tkProperties);
    std::vector<String> Names;
    for (Integer K = 0; K < Insp->GetRoot()->GetCount(); ++K)
      Names.push_back(Insp->GetRoot()->GetItems(K)->GetDisplayName());
    return Names;
  }
};

TEST_F(InspectorBuildPropList, APropertyPublishedLaterHasItsRow) {
  std::unique_ptr<TInspBuildPropsChild> Child(new TInspBuildPropsChild(nullptr));
  std::unique_ptr<TInspBuildPropsBase> Base(new TInspBuildPropsBase(nullptr));
  auto Has = [](const std::vector<String>& V, const char* N) { return std::find(V.begin(), V.end(), N) != V.end(); };
  const std::vector<String> First = BuildPropListRows(Child.get());
  ASSERT_TRUE(Has(First, "Level"));
  ASSERT_FALSE(Has(First, "Depth"));
  EXPECT_EQ(BuildPropListRows(Child.get()), First);
  // The class itself publishes another property.
  Published<TInspBuildPropsBase>(const_cast<TClassRec*>(TInspBuildPropsBase::StaticClass()))
      .Prop("Depth", &TInspBuildPropsBase::GetDepth, &TInspBuildPropsBase::SetDepth);
  const std::vector<String> OfBase = BuildPropListRows(Base.get());
  EXPECT_TRUE(Has(OfBase, "Depth"));
  // The descendant, shown before, has it too: its ancestor changed.
  std::vector<String> OfChild = BuildPropListRows(Child.get());
  EXPECT_TRUE(Has(OfChild, "Depth"));
  EXPECT_EQ(OfChild, OfBase);
  Published<TInspBuildPropsBase>(const_cast<TClassRec*>(TInspBuildPropsBase::StaticClass()))
      .Prop("Breadth", &TInspBuildPropsBase::GetBreadth, &TInspBuildPropsBase::SetBreadth);
  OfChild = BuildPropListRows(Child.get());
  EXPECT_TRUE(Has(OfChild, "Breadth"));
  EXPECT_TRUE(std::is_sorted(OfChild.begin(), OfChild.end(),
                             [](const String& A, const String& B) { return CompareText(A, B) < 0; }));
  EXPECT_EQ(BuildPropListRows(Base.get()), OfChild);
  Insp->GetRoot()->Clear();
}

}  // namespace insptest::buildproplist
