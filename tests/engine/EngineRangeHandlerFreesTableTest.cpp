// A table freed by its BeforePost handler while setting, applying or
// cancelling a range posts the record being edited, or by its
// OnFilterRecord while it steps through the records: the call stops there
// (the address sanitizer reports any later use).
#include "EngineFixture.h"

#include "vcl/ComponentWatch.h"

namespace engtest {

enum TRftWay { rftSetRange, rftApplyRange, rftCancelRange };

class RangeFreesTableTest : public EngineTest, public ::testing::WithParamInterface<TRftWay> {};

TEST_P(RangeFreesTableTest, ARangeCallWhosePostFreesTheTableEndsThere) {
  const TRftWay Way = GetParam();
  TTable* T = People({{1, "A", "x"}, {2, "B", "x"}, {3, "C", "x"}, {4, "D", "x"}}).release();
  if (Way == rftCancelRange) T->SetRange({2}, {3});
  if (Way == rftApplyRange) {
    T->SetRangeStart();
    T->FieldByName("Id")->SetAsInteger(2);
    T->SetRangeEnd();
    T->FieldByName("Id")->SetAsInteger(3);
    T->ApplyRange();
  }
  T->Edit();
  T->FieldByName("Name")->SetAsString("Z");
  vcl::TComponentWatch Watch(T);
  int Posts = 0;
  T->BeforePost = [&](TDataSet* D) {
    ++Posts;
    delete D;
  };
  switch (Way) {
    case rftSetRange: T->SetRange({2}, {3}); break;
    case rftApplyRange: T->ApplyRange(); break;
    case rftCancelRange: T->CancelRange(); break;
  }
  EXPECT_EQ(Posts, 1);
  EXPECT_TRUE(Watch.Gone());
}

std::string RftName(const ::testing::TestParamInfo<TRftWay>& I) {
  static const char* const Names[] = {"SetRange", "ApplyRange", "CancelRange"};
  return Names[I.param];
}

INSTANTIATE_TEST_SUITE_P(Ways, RangeFreesTableTest, ::testing::Values(rftSetRange, rftApplyRange, rftCancelRange),
                         RftName);

using RftFilterTest = EngineTest;

TEST_F(RftFilterTest, AFilterHandlerFreeingTheTableEndsTheStep) {
  TTable* T = People({{1, "A", "x"}, {2, "B", "x"}, {3, "C", "x"}, {4, "D", "x"}}).release();
  vcl::TComponentWatch Watch(T);
  bool Armed = false;
  T->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
    Accept = true;
    if (Armed) delete D;
  });
  T->SetFiltered(true);
  ASSERT_FALSE(Watch.Gone());
  Armed = true;
  // The fetch ends with a silent abort.
  EXPECT_THROW(T->Next(), EAbort);
  EXPECT_TRUE(Watch.Gone());
}

}  // namespace engtest
