// Forms embedded in panels of other forms, docked and undocked.
#include "AppFormTestSupport.h"
#include "KxAppFormConst.h"
#include "KxEmbeddedForms.h"

namespace appformtest {
namespace {

// The form to embed: a link and a red client area.
class TEmbedTestForm : public TForm {
  VCL_DECLARE_CLASS(TEmbedTestForm, TForm)
 public:
  explicit TEmbedTestForm(TComponent* AOwner) : TForm(AOwner) {
    SetBounds(0, 0, 200, 150);
    SetColor(clRed);
    Link = new TKxEmbeddedFormLink(this);
  }
  // Owned by the form as a component, so it goes when the form does. A test that deletes it
  // earlier sets this to null.
  TKxEmbeddedFormLink* Link;
};
// The factory allows a form to be created from its class alone, as the instance panels need when
// they make a form of the same class as Inner.
VCL_CLASS_EX(TEmbedTestForm, TForm, &DefaultFactory<TEmbedTestForm>, {})

class EmbeddedFormsTest : public AppFormFixture {
 protected:
  void SetUp() override {
    AppFormFixture::SetUp();
    // Created without an owner, so no host form frees it and the fixture has to.
    Inner = CreateNewForm<TEmbedTestForm>(nullptr);
    Panel = MakePanel(Form.get(), 10, 10);
  }
  void TearDown() override {
    // The hosts go before Inner, so each panel is destroyed while a form it may still hold is
    // alive. Inner is null if the test has already deleted it, and deleting null does nothing.
    Other.reset();
    Form.reset();
    delete Inner;
    AppFormFixture::TearDown();
  }
  TKxEmbeddedFormPanel* MakePanel(TForm* Host, Integer X, Integer Y) {
    auto* P = new TKxEmbeddedFormPanel(Host);
    P->SetParent(Host);
    P->SetBounds(X, Y, 220, 170);
    // Blue for the panel against red for the embedded form: one pixel is enough to tell which of
    // them was drawn.
    P->SetColor(clBlue);
    return P;
  }
  static TColor PixelOf(TWinControl* C, Integer X, Integer Y) {
    std::unique_ptr<TBitmap> B = RenderControl(C);
    // ColorToRGB turns system colour constants into real RGB values, so both sides of a comparison
    // have the same form.
    return ColorToRGB(B->Canvas()->GetPixel(X, Y));
  }
  TEmbedTestForm* Inner = nullptr;
  TKxEmbeddedFormPanel* Panel = nullptr;
  std::unique_ptr<TForm> Other;
};

TEST_F(EmbeddedFormsTest, TheLinkedFormFillsThePanelWithoutBorder) {
  Panel->SetFormLink(Inner->Link);
  EXPECT_TRUE(Panel->IsLinkedFormDocked());
  EXPECT_EQ(Inner->GetParent(), Panel);
  EXPECT_EQ(Inner->GetBorderStyle(), bsNone);
  EXPECT_EQ(Inner->GetAlign(), alClient);
  Form->Show();
  Pump();
  EXPECT_EQ(PixelOf(Panel, 30, 60), ColorToRGB(clRed));
}

TEST_F(EmbeddedFormsTest, AFormCannotEmbedItself) {
  auto* Self = new TKxEmbeddedFormLink(Form.get());
  // The panel sits on Form itself, so docking Form there would make it its own ancestor. The
  // refused call must leave link and parent as they were.
  EXPECT_THROW(Panel->SetFormLink(Self), EKxAppFormError);
  EXPECT_EQ(Panel->GetFormLink(), nullptr);
  EXPECT_EQ(Form->GetParent(), nullptr);
}

TEST_F(EmbeddedFormsTest, UndockingGivesAWindowThatKeepsItsAutoScrollAndDockingTakesItBack) {
  Panel->SetFormLink(Inner->Link);
  Inner->SetAutoScroll(false);
  Panel->UndockLinkedForm(bsSizeable, poScreenCenter);
  EXPECT_FALSE(Panel->IsLinkedFormDocked());
  EXPECT_EQ(Inner->GetParent(), nullptr);
  EXPECT_EQ(Inner->GetBorderStyle(), bsSizeable);
  EXPECT_EQ(Inner->GetAlign(), alNone);
  // Undocking changes border, alignment and parent; the setting made while docked must survive
  // that.
  EXPECT_FALSE(Inner->GetAutoScroll());
  EXPECT_TRUE(Inner->GetVisible());
  Panel->DockLinkedForm();
  EXPECT_TRUE(Panel->IsLinkedFormDocked());
  EXPECT_EQ(Inner->GetBorderStyle(), bsNone);
}

TEST_F(EmbeddedFormsTest, ThePanelOnTheActiveFormTakesTheFormAtItsNextPaint) {
  Other.reset(CreateNewForm<TForm>(nullptr));
  Other->SetBounds(600, 100, 300, 250);
  TKxEmbeddedFormPanel* Second = MakePanel(Other.get(), 10, 10);
  Panel->SetFormLink(Inner->Link);
  // Both panels share one link but the form can have only one parent, so the panel linked last
  // takes it.
  Second->SetFormLink(Inner->Link);
  ASSERT_EQ(Inner->GetParent(), Second);
  Form->Show();
  Other->Show();
  Pump();
  // The first panel is not on the active form: it only shows its colour,
  // or a snapshot with AlwaysVisible.
  SetActiveWindow(Other->Handle());
  Panel->Repaint();
  EXPECT_EQ(Inner->GetParent(), Second);
  EXPECT_EQ(PixelOf(Panel, 30, 60), ColorToRGB(clBlue));
  // The form still sits in Second, so the red pixel here comes from the snapshot and not from the
  // form itself.
  Panel->SetAlwaysVisible(true);
  EXPECT_EQ(PixelOf(Panel, 30, 60), ColorToRGB(clRed));
  // Activating its form hands the form over at the next paint.
  SetActiveWindow(Form->Handle());
  Pump();
  Panel->Repaint();
  EXPECT_EQ(Inner->GetParent(), Panel);
}

TEST_F(EmbeddedFormsTest, DestroyingTheLinkedFormClearsThePanel) {
  Panel->SetFormLink(Inner->Link);
  Integer Destroyed = 0;
  Panel->OnFormDestroy = TNotifyEvent([&](TObject*) { ++Destroyed; });
  delete Inner;
  // Already freed above; null keeps TearDown from deleting it a second time.
  Inner = nullptr;
  EXPECT_EQ(Panel->GetFormLink(), nullptr);
  EXPECT_EQ(Panel->LinkedForm(), nullptr);
  // Form and link are both destroyed, yet the event may come only once.
  EXPECT_EQ(Destroyed, 1);
  Form->Show();
  Pump();
  EXPECT_EQ(PixelOf(Panel, 30, 60), ColorToRGB(clBlue));
}

TEST_F(EmbeddedFormsTest, DestroyingOnlyTheLinkLeavesTheFormWhereItIs) {
  Panel->SetFormLink(Inner->Link);
  Integer Destroyed = 0;
  Panel->OnFormDestroy = TNotifyEvent([&](TObject*) { ++Destroyed; });
  delete Inner->Link;
  Inner->Link = nullptr;
  EXPECT_EQ(Panel->GetFormLink(), nullptr);
  EXPECT_EQ(Panel->LinkedForm(), nullptr);
  EXPECT_EQ(Destroyed, 1);
  // Without its link the panel no longer knows the form, but the form stays its child control.
  EXPECT_EQ(Inner->GetParent(), Panel);
  // The panel goes without taking the form it did not make with it.
  delete Panel;
  Panel = nullptr;
  EXPECT_EQ(Inner->GetParent(), nullptr);
  // Uses the form once more, which works only if it has outlived the panel.
  Inner->SetCaption("still here");
}

TEST_F(EmbeddedFormsTest, AHostFreedWithTheFormInsideLeavesTheFormAlive) {
  Panel->SetFormLink(Inner->Link);
  Form.reset();
  EXPECT_EQ(Inner->GetParent(), nullptr);
  // Without a parent a visible form would turn into a window of its own on the desktop, so it must
  // be hidden.
  EXPECT_FALSE(Inner->GetVisible());
}

TEST_F(EmbeddedFormsTest, InstancePanelsMakeTheirOwnFormAtTheFirstPaint) {
  auto* A = new TKxEmbeddedInstanceFormPanel(Form.get());
  A->SetParent(Form.get());
  A->SetBounds(240, 10, 150, 150);
  auto* B = new TKxEmbeddedInstanceFormPanel(Form.get());
  B->SetParent(Form.get());
  B->SetBounds(240, 160, 150, 100);
  A->SetFormLink(Inner->Link);
  B->SetFormLink(Inner->Link);
  // Here the link only names the form to copy: setting it creates nothing yet, and Inner itself is
  // never docked.
  EXPECT_EQ(A->Instance(), nullptr);
  EXPECT_EQ(Inner->GetParent(), nullptr);
  Form->Show();
  Pump();
  Form->Repaint();
  Pump();
  ASSERT_NE(A->Instance(), nullptr);
  ASSERT_NE(B->Instance(), nullptr);
  EXPECT_NE(A->Instance(), B->Instance());
  // The cast gives both pointers the same type for the comparison: the instance must be a new
  // form, not Inner.
  EXPECT_NE(A->Instance(), static_cast<TCustomForm*>(Inner));
  EXPECT_EQ(A->Instance()->ClassType(), TEmbedTestForm::StaticClass());
  EXPECT_EQ(A->Instance()->GetParent(), A);
  // Clearing the link frees the instance.
  A->SetFormLink(nullptr);
  EXPECT_EQ(A->Instance(), nullptr);
}

TEST_F(EmbeddedFormsTest, ASecondLinkOnAFormIsRefusedAtDesignTime) {
  std::unique_ptr<TForm> Designed(CreateNewForm<TForm>(nullptr));
  // Has to come before the link is made, because a component takes over the design state when its
  // owner receives it.
  Designed->SetDesigning(true);
  new TKxEmbeddedFormLink(Designed.get());
  EXPECT_THROW(new TKxEmbeddedFormLink(Designed.get()), EKxAppFormError);
  // The constructor that threw must also have removed its half-made component from the owner,
  // leaving just the first link.
  EXPECT_EQ(Designed->ComponentCount(), 1);
}

TEST_F(EmbeddedFormsTest, AFormFileKeepsThePanel) {
  RegisterClass(TKxEmbeddedFormPanel::StaticClass());
  Panel->SetName("Panel");
  Panel->SetAlwaysVisible(true);
  std::unique_ptr<TForm> Copy = RoundTripForm(Form.get());
  auto* C = dynamic_cast<TKxEmbeddedFormPanel*>(Copy->FindComponent("Panel"));
  ASSERT_NE(C, nullptr);
  EXPECT_TRUE(C->GetAlwaysVisible());
  // The test never sets the bevels, so these are the panel's own defaults, which must still hold
  // after reading.
  EXPECT_EQ(C->GetBevelInner(), bvRaised);
  EXPECT_EQ(C->GetBevelOuter(), bvLowered);
}

}  // namespace
}  // namespace appformtest
