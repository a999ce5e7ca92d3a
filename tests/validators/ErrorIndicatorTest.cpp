// The error indicator: blinking stepped by the frozen clock, the same error
// set again, placement, lifetimes of controls, image lists and the worker.
#include "ValidatorsTestSupport.h"

#include "gfx/ImgList.h"

using namespace valtest;

namespace {

// With the style the fixture starts with, SetError leaves the icon hidden until the blink worker
// takes a step. A test that needs a visible icon therefore calls StepBlink, or sets ebsNeverBlink
// before the error. Ind and Vals are fixture members, so a test that frees one also sets the
// pointer to nullptr.
class ErrorIndicatorTest : public ValidatorsFixture {};

TEST_F(ErrorIndicatorTest, ANewErrorBlinksFiveTimesThenStays) {
  TKxEdit* E = AddEdit(20, "Edit");
  Ind->SetError(E, "Wrong");
  EXPECT_FALSE(IconShown(Ind, E));  // the first step shows it
  // Steps at 250, 500, ... ms: hidden at 500, 1000, 1500 and 2000.
  const bool Want[] = {true, false, true, false, true, false, true, false, true, true, true, true};
  // Index 0 is the step at 250 ms, so index 7 is 2000 ms, the last hidden one. The four steps
  // after it must still arrive and leave the icon shown.
  for (size_t I = 0; I < std::size(Want); ++I) {
    ASSERT_TRUE(StepBlink(Ind));
    EXPECT_EQ(IconShown(Ind, E), Want[I]) << "at " << (I + 1) * 250 << " ms";
  }
  EXPECT_EQ(Ind->GetError(E), "Wrong");
  EXPECT_EQ(Ind->IconOf(E)->GetHint(), "Wrong");
}

TEST_F(ErrorIndicatorTest, TheSameErrorAgainLeavesNoIconErased) {
  TKxEdit* A = AddEdit(20, "A");
  TKxEdit* B = AddEdit(60, "B");
  Ind->SetError(A, "First");
  Ind->SetError(B, "Second");
  ASSERT_TRUE(StepBlink(Ind));
  ASSERT_TRUE(StepBlink(Ind));
  ASSERT_FALSE(IconShown(Ind, A));  // erased half-way through the blinking
  ASSERT_FALSE(IconShown(Ind, B));
  // Both icons are erased here. If setting the same text took A out of the blinking without
  // showing it, A would stay erased, so the sequence already running has to bring both icons back.
  Ind->SetError(A, "First");  // same text: no new blinking for A
  // The blinking goes on and ends with both icons shown.
  FinishBlinking();
  for (int I = 0; I < 3; ++I) ASSERT_TRUE(StepBlink(Ind));
  EXPECT_TRUE(IconShown(Ind, A));
  EXPECT_TRUE(IconShown(Ind, B));
  // Under ebsNeverBlink nothing waits for a worker.
  Ind->SetBlinkStyle(ebsNeverBlink);
  EXPECT_FALSE(Ind->BlinkThreadRunning());
  Ind->SetError(B, "Other");
  EXPECT_TRUE(IconShown(Ind, B));
}

TEST_F(ErrorIndicatorTest, RateZeroMeansNoBlinkingAndAlwaysBlinkStepsOnce) {
  TKxEdit* E = AddEdit(20, "Edit");
  Ind->SetBlinkRate(-5);
  // A negative rate is stored as 0, and a rate of 0 also turns the style to ebsNeverBlink, which
  // is why the next error shows without a step or a worker.
  EXPECT_EQ(Ind->GetBlinkRate(), 0);
  EXPECT_EQ(Ind->GetBlinkStyle(), ebsNeverBlink);
  Ind->SetError(E, "Shown at once");
  EXPECT_TRUE(IconShown(Ind, E));
  EXPECT_FALSE(Ind->BlinkThreadRunning());
  Ind->SetBlinkStyle(ebsAlwaysBlink);
  Ind->SetError(E, "Shown at once");
  ASSERT_TRUE(StepBlink(Ind, 0));  // one step, then the worker ends
  EXPECT_TRUE(IconShown(Ind, E));
}

TEST_F(ErrorIndicatorTest, EmptyTextsRemoveOneIconOrAll) {
  TKxEdit* A = AddEdit(20, "A");
  TKxEdit* B = AddEdit(60, "B");
  Ind->SetError(A, "a");
  Ind->SetError(B, "b");
  Ind->SetError(A, "");
  EXPECT_EQ(Ind->IconOf(A), nullptr);
  EXPECT_NE(Ind->IconOf(B), nullptr);
  // Without an entry the getters raise instead of returning an empty text or a default value.
  EXPECT_THROW(Ind->GetError(A), EQuillException);
  EXPECT_THROW(Ind->GetImageAlignment(A), EQuillException);
  EXPECT_THROW(Ind->GetImagePadding(A), EQuillException);
  // A null control stands for every entry, so the empty text removes B's icon as well, and the
  // worker ends with the last entry.
  Ind->SetError(nullptr, "");
  EXPECT_EQ(Ind->GetCount(), 0);
  EXPECT_FALSE(Ind->BlinkThreadRunning());
  // With no control, a text goes to every entry.
  Ind->SetError(A, "a");
  Ind->SetError(B, "b");
  Ind->SetError(nullptr, "all");
  EXPECT_EQ(Ind->GetError(A), "all");
  EXPECT_EQ(Ind->GetError(B), "all");
}

TEST_F(ErrorIndicatorTest, FreeingTheControlOrTheIndicatorStopsTheWorker) {
  TKxEdit* A = AddEdit(20, "A");
  TKxEdit* B = AddEdit(60, "B");
  Ind->SetError(A, "a");
  Ind->SetError(B, "b");
  ASSERT_TRUE(StepBlink(Ind));
  delete A;  // mid-blink
  EXPECT_EQ(Ind->GetCount(), 1);
  FinishBlinking();
  for (int I = 0; I < 2; ++I) ASSERT_TRUE(StepBlink(Ind));
  EXPECT_TRUE(IconShown(Ind, B));
  // A step already handed over when the indicator goes is not run.
  AdvanceTickCount(250);
  delete Ind;
  Ind = nullptr;
  Vals->Validate();
  delete B;
}

TEST_F(ErrorIndicatorTest, AFormFreedWithItsIconsLeavesTheIndicatorConsistent) {
  auto* Other = CreateNewForm<TForm>(nullptr);
  auto* E = new TKxEdit(Other);
  E->SetParent(Other);
  Ind->SetError(E, "on another form");
  ASSERT_TRUE(StepBlink(Ind));
  delete Other;  // frees the edit and, as its child, the icon
  EXPECT_EQ(Ind->GetCount(), 0);
  AdvanceTickCount(250);
  // CheckSynchronize runs calls queued for the main thread, so a step the worker had already
  // queued runs here, when form, edit and icon are gone.
  CheckSynchronize(5);
}

TEST_F(ErrorIndicatorTest, IconsSitBesideTheirControlByAlignmentAndPadding) {
  TKxEdit* E = AddEdit(40, "Edit");
  E->SetBounds(50, 40, 100, 21);
  // The edit spans x 50 to 150 and y 40 to 61; the icon is 16 by 16 and stands off by 1 plus the
  // padding. Left with padding 2 puts its right edge at 50 - 1 - 2 = 47, right with padding 3 its
  // left edge at 150 + 1 + 3 = 154. Middle gives a top of 40 + (21 - 16) / 2 = 42, bottom 61 - 16
  // = 45.
  const struct {
    TKxErrorImageAlignment Align;
    Integer Padding;
    TRect Want;
  } Cases[] = {
      {eiaBottomLeft, 0, TRect(33, 45, 49, 61)},   {eiaBottomRight, 0, TRect(151, 45, 167, 61)},
      {eiaMiddleLeft, 0, TRect(33, 42, 49, 58)},   {eiaMiddleRight, 3, TRect(154, 42, 170, 58)},
      {eiaTopLeft, 2, TRect(31, 40, 47, 56)},      {eiaTopRight, 0, TRect(151, 40, 167, 56)},
  };
  Ind->SetBlinkStyle(ebsNeverBlink);
  Ind->SetError(E, "x");
  for (const auto& C : Cases) {
    Ind->SetImageAlignment(E, C.Align);
    Ind->SetImagePadding(E, C.Padding);
    EXPECT_EQ(Ind->GetImageAlignment(E), C.Align);
    EXPECT_EQ(Ind->GetImagePadding(E), C.Padding);
    TKxErrorControl* Icon = Ind->IconOf(E);
    EXPECT_EQ(Icon->CalcBoundsRect(), C.Want) << int(C.Align);
    Icon->DrawImage(false);
    EXPECT_EQ(Icon->BoundsRect(), C.Want) << int(C.Align);
  }
  // At the parent's left edge the icon lies outside its client area.
  E->SetLeft(0);
  // A null control changes the alignment of every entry. With the edit at x 0 and no padding, the
  // icon's right edge is 0 - 1 = -1.
  Ind->SetImageAlignment(nullptr, eiaMiddleLeft);
  Ind->SetImagePadding(nullptr, 0);
  EXPECT_EQ(Ind->IconOf(E)->CalcBoundsRect().Right, -1);
}

TEST_F(ErrorIndicatorTest, OwnImagesReplaceTheBuiltInIconUntilTheyGo) {
  TKxEdit* E = AddEdit(20, "Edit");
  auto* Images = new TImageList(24, 24);
  TBitmap B(24, 24);
  B.Canvas()->Brush()->SetColor(clBlue);
  B.Canvas()->FillRect(TRect(0, 0, 24, 24));
  Images->Add(&B, nullptr);
  Ind->SetBlinkStyle(ebsNeverBlink);
  Ind->SetError(E, "x");
  EXPECT_EQ(Ind->IconOf(E)->GetImages(), Ind->CurrentImages());
  Ind->SetImages(Images);
  EXPECT_EQ(Ind->IconOf(E)->GetImages(), Images);
  EXPECT_EQ(Ind->IconOf(E)->Width(), 24);
  delete Images;
  // Freeing the list clears the indicator's reference, and the existing icon returns to the
  // built-in list and its width of 16 without another SetError.
  EXPECT_EQ(Ind->GetImages(), nullptr);
  EXPECT_EQ(Ind->IconOf(E)->GetImages(), Ind->CurrentImages());
  EXPECT_EQ(Ind->IconOf(E)->Width(), 16);
}

TEST_F(ErrorIndicatorTest, AtDesignTimeAnErrorShowsAtOnce) {
  TKxEdit* E = AddEdit(20, "Edit");
  Ind->SetDesigning(true);
  Ind->SetError(E, "design");
  // No StepBlink comes before this check, unlike at run time, where a new error stays hidden until
  // the first step.
  EXPECT_TRUE(IconShown(Ind, E));
}

TEST_F(ErrorIndicatorTest, UpdatesHoldTheWorkerUntilTheOutermostEnd) {
  TKxEdit* E = AddEdit(20, "Edit");
  Ind->BeginUpdate();
  Ind->BeginUpdate();
  Ind->SetError(E, "held");
  // Two updates are open. The first EndUpdate closes only the inner one, so the worker may start
  // only after the second.
  EXPECT_FALSE(Ind->BlinkThreadRunning());
  Ind->EndUpdate();
  EXPECT_FALSE(Ind->BlinkThreadRunning());
  Ind->EndUpdate();
  EXPECT_TRUE(Ind->BlinkThreadRunning());
  Ind->EndUpdate();  // unmatched: nothing
  ASSERT_TRUE(StepBlink(Ind));
  EXPECT_TRUE(IconShown(Ind, E));
}

// A client that carries its own control and text.
class TIndicatorClient : public IKxErrorIndicatorClient {
 public:
  HRESULT QueryInterface(const TGUID&, void**) override { return E_NOINTERFACE; }
  // The -1 marks an object without reference counting: the client lives on the test's stack, so a
  // Release must not free it.
  Integer AddRef() override { return -1; }
  Integer Release() override { return -1; }
  IKxErrorIndicator* GetErrorIndicator() override { return nullptr; }
  void SetErrorIndicator(IKxErrorIndicator*) override {}
  TControl* GetControl() override { return Control; }
  void SetErrorMessage(const String& V) override { Message = V; }
  String GetErrorMessage() override { return Message; }
  TControl* Control = nullptr;
  String Message;
};

TEST_F(ErrorIndicatorTest, ClientsAndTheInterfaceSetErrors) {
  TKxEdit* E = AddEdit(20, "Edit");
  TIndicatorClient Client;
  Client.Control = E;
  Client.Message = "from the client";
  IKxErrorIndicator* I = nullptr;
  ASSERT_TRUE(Supports(Ind, I));
  I->SetClientError(&Client);
  EXPECT_EQ(Ind->GetError(E), "from the client");
  I->SetClientError(nullptr);
  I->IndicatorSetError(E, "através da interface");
  EXPECT_EQ(Ind->GetError(E), "através da interface");
}

}  // namespace

namespace {

TEST_F(ErrorIndicatorTest, AControlParentedAfterItsErrorGetsItsIconBesideIt) {
  auto* E = new TKxEdit(F);  // no parent yet
  Ind->SetError(E, "later");
  E->SetParent(F);
  E->SetBounds(30, 30, 100, 24);
  FinishBlinking();
  TKxErrorControl* Icon = Ind->IconOf(E);
  ASSERT_NE(Icon, nullptr);
  EXPECT_EQ(Icon->Parent(), F);
  EXPECT_TRUE(Icon->GetVisible());
  // The icon follows the bounds set after the error: 30 + 100 + 1 = 131, just right of the edit
  // with no padding.
  EXPECT_EQ(Icon->Left(), 131);
}

}  // namespace
