// A navigator button whose handlers (the navigator's BeforeAction, or the
// dataset's events the button runs) free the dataset or the navigator's
// form: the click ends there (the address sanitizer reports any later use).
#include "DBCtrlsTestSupport.h"

#include "vcl/ComponentWatch.h"

using namespace dbctltest;

namespace {

enum TRnhfVictim { rnhfDataSet, rnhfForm };
enum TRnhfWhere { rnhfBeforeAction, rnhfAfterScroll, rnhfBeforePost, rnhfBeforeDelete, rnhfBeforeInsert };

// One row of the table below: which button is clicked, which handler does the freeing and what it
// frees. Name becomes the suffix of the test's name.
struct TRnhfCase {
  const char* Name;
  TNavigateBtn Button;
  TRnhfWhere Where;
  TRnhfVictim Victim;
};

class ReviewNavigatorHandlerFreesTest : public DBControlsFixture, public ::testing::WithParamInterface<TRnhfCase> {};

TEST_P(ReviewNavigatorHandlerFreesTest, TheClickEndsThere) {
  const TRnhfCase& C = GetParam();
  auto* Nav = new TDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 10, 250, 25);
  Nav->SetDataSource(Source);
  // With confirmation on, a delete would ask first instead of going straight to BeforeDelete.
  Nav->SetConfirmDelete(false);
  Fill();
  // Leaves the first record, so that the nbFirst case has somewhere to scroll back to and its
  // button is enabled.
  DS->Next();
  // Post needs an edit in progress; the other cases start from browsing.
  if (C.Button == nbPost) {
    DS->Edit();
    DS->FieldByName("Name")->SetAsString("typed");
  }
  Form->Show();
  Pump();
  // The watches are set before the click because Free nulls the fixture's pointers, which then
  // can't tell whether the object really went.
  TComponentWatch DSWatch(DS), FormWatch(Form);
  int Fired = 0, Clicks = 0;
  // Lives on the test's stack and is captured by reference, so its own state outlasts a handler
  // that is destroyed along with the object it frees.
  auto Free = [&] {
    ++Fired;
    if (C.Victim == rnhfForm) {
      delete Form;
      Form = nullptr;
    } else {
      delete DS;
      DS = nullptr;
    }
  };
  Nav->OnClick = [&](TObject*, TNavigateBtn) { ++Clicks; };
  // Hooked up only after Fill, Next and Edit: an AfterScroll set earlier would already fire on
  // Next and free the victim before the click.
  switch (C.Where) {
    case rnhfBeforeAction: Nav->BeforeAction = [&](TObject*, TNavigateBtn) { Free(); }; break;
    case rnhfAfterScroll: DS->AfterScroll = [&](TDataSet*) { Free(); }; break;
    case rnhfBeforePost: DS->BeforePost = [&](TDataSet*) { Free(); }; break;
    case rnhfBeforeDelete: DS->BeforeDelete = [&](TDataSet*) { Free(); }; break;
    case rnhfBeforeInsert: DS->BeforeInsert = [&](TDataSet*) { Free(); }; break;
  }
  TNavButton* Btn = Nav->Buttons(C.Button);
  ASSERT_TRUE(Btn->GetEnabled());
  // In the form cases Nav and Btn are gone once this returns, so nothing below may use them.
  Click(Btn, Btn->Width() / 2, Btn->Height() / 2);
  Pump();
  EXPECT_EQ(Fired, 1);
  EXPECT_TRUE(C.Victim == rnhfForm ? FormWatch.Gone() : DSWatch.Gone());
  // A navigator freed with its form tells nobody of the click.
  if (C.Victim == rnhfForm) { EXPECT_EQ(Clicks, 0); }
  EXPECT_TRUE(Errors.empty());
}

const TRnhfCase RnhfCases[] = {
    {"BeforeActionFreesTheDataSet", nbNext, rnhfBeforeAction, rnhfDataSet},
    {"BeforeActionFreesTheForm", nbNext, rnhfBeforeAction, rnhfForm},
    {"AfterScrollFreesTheDataSet", nbLast, rnhfAfterScroll, rnhfDataSet},
    {"AfterScrollFreesTheForm", nbFirst, rnhfAfterScroll, rnhfForm},
    {"BeforePostFreesTheDataSet", nbPost, rnhfBeforePost, rnhfDataSet},
    {"BeforePostFreesTheForm", nbPost, rnhfBeforePost, rnhfForm},
    {"BeforeDeleteFreesTheForm", nbDelete, rnhfBeforeDelete, rnhfForm},
    {"BeforeInsertFreesTheDataSet", nbInsert, rnhfBeforeInsert, rnhfDataSet},
};

// The names must be unique and hold only letters, digits or underscores, as googletest requires of
// parameter names.
INSTANTIATE_TEST_SUITE_P(Review, ReviewNavigatorHandlerFreesTest, ::testing::ValuesIn(RnhfCases),
                         [](const ::testing::TestParamInfo<TRnhfCase>& I) { return std::string(I.param.Name); });

// An error raised by a handler the click runs reaches the application's
// error handler once; the program and the navigator go on.
class ReviewNavigatorErrorTest : public DBControlsFixture {};

// Clicks Post twice: the first is refused by BeforePost, the second, with the handler removed,
// shows that the edit survived the refusal.
TEST_F(ReviewNavigatorErrorTest, AnErrorOfTheClickReachesTheApplication) {
  auto* Nav = new TDBNavigator(Form);
  Nav->SetParent(Form);
  Nav->SetBounds(10, 10, 250, 25);
  Nav->SetDataSource(Source);
  Fill();
  DS->Edit();
  DS->FieldByName("Name")->SetAsString("typed");
  Form->Show();
  Pump();
  DS->BeforePost = [](TDataSet* D) { DatabaseError("refused here", D); };
  TNavButton* Post = Nav->Buttons(nbPost);
  Click(Post, Post->Width() / 2, Post->Height() / 2);
  Pump();
  // Asserted, since the next line reads Errors[0].
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("refused here"), String::npos);
  EXPECT_EQ(StateName(), "Edit");
  DS->BeforePost = nullptr;
  Click(Post, Post->Width() / 2, Post->Height() / 2);
  EXPECT_EQ(StateName(), "Browse");
  // This test never calls Next, so the edited record is number 0.
  EXPECT_EQ(DS->StoredValue(0, "Name"), Variant("typed"));
}

}  // namespace
