// Data a class streams under a name of its own may read properties itself:
// the properties read after it still belong to the class.
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "Classes.Streaming.h"
#include "FormTextSupport.h"

using namespace vcl;

namespace {

// A component whose stored data is a collection, followed by a published
// property: the collection's properties must not be taken for the owner's.
class TNestedItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TNestedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  String Caption;
};
VCL_CLASS_EX(TNestedItem, TCollectionItem, &DefaultFactory<TNestedItem>, {
  Published<TNestedItem>(Rec).Prop("Caption", &TNestedItem::Caption);
})

class TNestedHolder : public TComponent {
  VCL_DECLARE_CLASS(TNestedHolder, TComponent)
 public:
  explicit TNestedHolder(TComponent* AOwner) : TComponent(AOwner), FItems(TNestedItem::StaticClass()) {}
  TCollection FItems;
  Integer Tail = 0;

 protected:
  void DefineProperties(TFiler* Filer) override {
    TComponent::DefineProperties(Filer);
    Filer->DefineProperty(
        "Stored",
        [this](TReader* R) {
          R->ReadValue();
          R->ReadCollection(&FItems);
        },
        [this](TWriter* W) { W->WriteCollection(&FItems); }, FItems.Count() > 0);
  }
};
VCL_CLASS_EX(TNestedHolder, TComponent, &DefaultFactory<TNestedHolder>, {
  Published<TNestedHolder>(Rec).Prop("Tail", &TNestedHolder::Tail).Default(0);
})

TEST(NestedDefinedData, MayReadPropertiesOfItsOwn) {
  RegisterClasses({TNestedHolder::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* H = new TNestedHolder(F.get());
  H->SetName("Holder1");
  static_cast<TNestedItem*>(H->FItems.Add())->Caption = "one";
  H->Tail = 5;
  auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* B = dynamic_cast<TNestedHolder*>(Back->FindComponent("Holder1"));
  ASSERT_NE(B, nullptr);
  ASSERT_EQ(B->FItems.Count(), 1);
  EXPECT_EQ(static_cast<TNestedItem*>(B->FItems.Items(0))->Caption, "one");
  EXPECT_EQ(B->Tail, 5);
}

}  // namespace
