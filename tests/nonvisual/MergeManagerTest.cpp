/*
 * Drives a merge manager that shows child forms in a frame, and checks the active form, the
 * history and the host's top menu captions after each step. The fixture builds on a host form that
 * owns the manager and the frame, while the test itself owns the children, so each of them can be
 * freed on its own. The manager's events write into fixture fields that the tests compare. One
 * test does without the fixture and sends a host form through the form file to see how the frame
 * is stored.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "FormSupport.h"
#include "KxMergeManager.h"
#include "NonVisualTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

using namespace kx;

namespace {

class MergeManagerTest : public nonvisualtest::MergeHostTest {
 protected:
  // SetUp calls this after the manager has got its frame, so setting that frame is not counted in
  // Changes.
  void BeforeShow() override {
    // Each call overwrites the pair, so a test sees only the latest switch.
    Manager->OnReorder = TFormReorderEvent([this](TObject*, TCustomForm* A, TCustomForm* D) {
      Activated = A;
      Deactivated = D;
    });
    Manager->OnChange = TNotifyEvent([this](TObject*) { ++Changes; });
  }
  void TearDown() override {
    // The children go while the host still lives. A VCL control frees the controls parented in it,
    // so freeing the host first would leave these pointers to be freed a second time.
    Children.clear();
    MergeHostTest::TearDown();
  }
  // A child form with a menu of its own (group 1) to merge.
  TForm* Child(const String& Name) {
    Children.emplace_back(NewMenuForm(Name, Name + " menu"));
    return Children.back().get();
  }
  std::vector<TCustomForm*> HistoryForms() const {
    std::vector<TCustomForm*> R;
    for (Integer I = 0; I < Manager->History()->Count(); ++I) R.push_back(Manager->History()->GetForm(I));
    return R;
  }
  // Kept in order of creation: in a test that makes A, B and C, Children[1] is B.
  std::vector<std::unique_ptr<TForm>> Children;
  TCustomForm* Activated = nullptr;
  TCustomForm* Deactivated = nullptr;
  Integer Changes = 0;
};

}  // namespace

TEST_F(MergeManagerTest, BackAndForwardFollowTheHistoryAndMoveTheMergedMenu) {
  TForm *A = Child("A"), *B = Child("B"), *C = Child("C");
  for (TForm* F : {A, B, C}) ASSERT_TRUE(Manager->Merge(F, true));
  EXPECT_EQ(Manager->GetActiveForm(), C);
  EXPECT_EQ(HistoryForms(), (std::vector<TCustomForm*>{A, B, C}));
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", "C menu"}));
  EXPECT_EQ(Deactivated, B) << "the form that gave way to C";
  ASSERT_TRUE(Manager->GoBack());
  EXPECT_EQ(Activated, B);
  EXPECT_EQ(Deactivated, C);
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", "B menu"})) << "C's menu goes, B's comes";
  ASSERT_TRUE(Manager->GoBack());
  EXPECT_EQ(Manager->GetActiveForm(), A);
  EXPECT_FALSE(Manager->GoBack()) << "nothing before A";
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", "A menu"}));
  ASSERT_TRUE(Manager->GoForward());
  EXPECT_EQ(Manager->GetActiveForm(), B);
  // The history is A, B, C with B current, so merging D cuts off what lies after B before D is
  // added.
  TForm* D = Child("D");
  Manager->Merge(D, true);
  EXPECT_EQ(HistoryForms(), (std::vector<TCustomForm*>{A, B, D})) << "C dropped";
  Manager->GotoHistoryIndex(0);
  EXPECT_EQ(Manager->GetActiveForm(), A);
  EXPECT_EQ(Manager->History()->Current(), 0);
  EXPECT_THROW(Manager->GotoHistoryIndex(9), EListError);
  EXPECT_TRUE(Manager->GotoFormClass(TForm::StaticClass()));
}

TEST_F(MergeManagerTest, AFailedStepLeavesTheNextMergeInTheHistory) {
  TForm *A = Child("A"), *B = Child("B");
  Manager->Merge(A, true);
  // A is the only entry, so there is nowhere to go. The failed step must not keep the next merge,
  // B, from being recorded.
  EXPECT_FALSE(Manager->GoBack());
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", "A menu"}));
  Manager->Merge(B, true);
  EXPECT_EQ(HistoryForms(), (std::vector<TCustomForm*>{A, B}));
  EXPECT_EQ(Manager->History()->Current(), 1);
  TForm* Stranger = Child("S");
  EXPECT_FALSE(Manager->GotoForm(Stranger)) << "not a child of the frame";
  EXPECT_EQ(Manager->GetActiveForm(), B);
}

TEST_F(MergeManagerTest, FreedFormsLeaveTheHistoryAndUnmergeTheirMenus) {
  TForm *A = Child("A"), *B = Child("B"), *C = Child("C");
  for (TForm* F : {A, B, C}) Manager->Merge(F, true);
  Manager->GoBack();  // B active, its menu merged
  Integer Before = Changes;
  // B was entry 1 of A, B, C and the current one. With it gone C moves up to entry 1 and becomes
  // active, so GoBack below leads to A.
  Children[1].reset();  // frees B
  EXPECT_EQ(HistoryForms(), (std::vector<TCustomForm*>{A, C}));
  EXPECT_GT(Changes, Before);
  EXPECT_EQ(TopCaptions(), (std::vector<String>{"File", "C menu"})) << "the form now in front has its menu merged";
  EXPECT_EQ(Manager->GetActiveForm(), C);
  ASSERT_TRUE(Manager->GoBack());
  EXPECT_EQ(Manager->GetActiveForm(), A);
  Manager->SetMergeFrame(nullptr);
  EXPECT_EQ(Manager->History()->Count(), 0) << "a new frame empties the history";
  EXPECT_FALSE(Manager->GoBack());
}

TEST_F(MergeManagerTest, FreeingTheFrameOrTheManagerLeavesNothingDangling) {
  TForm* A = Child("A");
  Manager->Merge(A, true);
  // Merging made A a child of the frame. Detached, it survives the frame and is still Children's
  // to free.
  A->SetParent(nullptr);
  delete Frame;
  EXPECT_EQ(Manager->GetMergeFrame(), nullptr);
  EXPECT_EQ(Manager->GetActiveForm(), nullptr);
  delete Manager;
  Children.clear();  // the forms do not call the freed manager
}

TEST(MergeManagerStreaming, AFormFrameIsStoredAsIsFormAndComesBack) {
  struct TCase {
    bool FrameIsForm;
  } Cases[] = {{true}, {false}};
  RegisterClasses({TPanel::StaticClass(), TKxMergeManager::StaticClass()});
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.FrameIsForm);
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetName("MergeHost");
    auto* Panel = new TPanel(Form.get());
    Panel->SetName("Frame");
    Panel->SetParent(Form.get());
    auto* M = new TKxMergeManager(Form.get());
    M->SetName("Merger");
    M->SetMergeFrame(C.FrameIsForm ? static_cast<TWinControl*>(Form.get()) : Panel);
    TMemoryStream Bin, Text;
    Bin.WriteComponent(Form.get());
    Bin.SetPosition(0);
    ObjectBinaryToText(&Bin, &Text);
    String S(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
    // A frame that is the form itself is stored as the flag IsForm, without a MergeFrame
    // reference; a panel is stored the other way round.
    EXPECT_EQ(S.find("IsForm = True") != String::npos, C.FrameIsForm) << S;
    EXPECT_EQ(S.find("MergeFrame = ") != String::npos, !C.FrameIsForm) << S;
    // The conversion to text has read Bin to its end. The copy comes from the binary data; the
    // text serves only for the searches.
    Bin.SetPosition(0);
    std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
    Bin.ReadComponent(Copy.get());
    auto* M2 = dynamic_cast<TKxMergeManager*>(Copy->FindComponent("Merger"));
    ASSERT_NE(M2, nullptr);
    // The frame must be found within the copy, not in the original form.
    TComponent* Expected = C.FrameIsForm ? static_cast<TComponent*>(Copy.get()) : Copy->FindComponent("Frame");
    EXPECT_EQ(static_cast<TComponent*>(M2->GetMergeFrame()), Expected);
  }
}

TEST_F(MergeManagerTest, AReorderHandlerThatFreesTheManager) {
  TForm *A = Child("A"), *B = Child("B");
  Manager->Merge(A, true);
  Integer Before = Changes;
  Manager->OnReorder = TFormReorderEvent([&](TObject* Sender, TCustomForm*, TCustomForm*) {
    // This runs inside Merge, which still has to return true without touching the freed manager or
    // raising OnChange.
    delete static_cast<TKxMergeManager*>(Sender);
  });
  EXPECT_TRUE(Manager->Merge(B, true));
  EXPECT_EQ(Changes, Before) << "no change notice from a freed manager";
  // The fixture's pointer is dangling now, so it is cleared.
  Manager = nullptr;
}
