// Embedded forms whose panel, link or form go away from handlers and in
// every order.
#include "AppFormTestSupport.h"
#include "KxEmbeddedForms.h"

namespace appformtest {
namespace {

class TReviewEmbedForm : public TForm {
  VCL_DECLARE_CLASS(TReviewEmbedForm, TForm)
 public:
  explicit TReviewEmbedForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 200, 150);
    Link = new TKxEmbeddedFormLink(this);
  }
  TKxEmbeddedFormLink* Link;
};
VCL_CLASS_EX(TReviewEmbedForm, TForm, &DefaultFactory<TReviewEmbedForm>, {})

class ReviewEmbeddedLifetimeTest : public AppFormFixture {
 protected:
  TKxEmbeddedFormPanel* MakePanel(bool Instance) {
    TKxEmbeddedFormPanel* P =
        Instance ? new TKxEmbeddedInstanceFormPanel(Form.get()) : new TKxEmbeddedFormPanel(Form.get());
    P->SetParent(Form.get());
    P->SetBounds(10, 10, 220, 170);
    return P;
  }
};

// OnFormDestroy frees the panel that fires it, for the link going alone and
// for the linked form going with its link, docked and undocked.
TEST_F(ReviewEmbeddedLifetimeTest, PanelFreedByItsFormDestroyHandler) {
  struct TCase {
    const char* Name;
    bool FreeForm, Undock;
  } Cases[] = {{"link freed", false, false},
               {"form freed", true, false},
               {"undocked form freed", true, true},
               {"link of undocked form freed", false, true}};
  for (const TCase& K : Cases) {
    auto* Inner = CreateNewForm<TReviewEmbedForm>(nullptr);
    TKxEmbeddedFormPanel* Panel = MakePanel(false);
    Panel->SetFormLink(Inner->Link);
    Form->Show();
    Pump();
    if (K.Undock) Panel->UndockLinkedForm(bsSizeable, poDesigned);
    Integer Fired = 0;
    Panel->OnFormDestroy = TNotifyEvent([&](TObject* S) {
      ++Fired;
      delete static_cast<TKxEmbeddedFormPanel*>(S);
    });
    if (K.FreeForm) {
      delete Inner;
    } else {
      delete Inner->Link;
      Pump();
      EXPECT_TRUE(Inner->GetParent() == nullptr || Inner->GetParent() == Form.get()) << K.Name;
      delete Inner;
    }
    EXPECT_EQ(Fired, 1) << K.Name;
    EXPECT_EQ(Form->ComponentCount(), 0) << K.Name;
    Pump();
  }
}

// The instance panel frees its own form with the link; a handler freeing the
// instance panel then touches nothing more.
TEST_F(ReviewEmbeddedLifetimeTest, InstancePanelFreedByItsFormDestroyHandler) {
  auto* Template = CreateNewForm<TReviewEmbedForm>(nullptr);
  TKxEmbeddedFormPanel* Panel = MakePanel(true);
  Panel->SetFormLink(Template->Link);
  Form->Show();
  Pump();
  ASSERT_NE(Panel->LinkedForm(), nullptr);
  ASSERT_NE(Panel->LinkedForm(), Template);
  Integer Fired = 0;
  Panel->OnFormDestroy = TNotifyEvent([&](TObject* S) {
    ++Fired;
    delete static_cast<TKxEmbeddedFormPanel*>(S);
  });
  delete Template;
  EXPECT_EQ(Fired, 1);
  EXPECT_EQ(Form->ComponentCount(), 0);
  Pump();
}

}  // namespace
}  // namespace appformtest
