// A dataset freed by its own OnFilterRecord handler while it steps to
// another record: the step ends with a silent abort and nothing touches the
// freed dataset (the address sanitizer reports any later use, and its leak
// check a buffer a Locate set aside and left behind).
#include "DBTestDataSet.h"

#include <gtest/gtest.h>

#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

enum TRffdWay { rffdNext, rffdPrior, rffdFirst, rffdLast, rffdLocate };

void RffdRun(TRffdWay Way);

class ReviewFilterFreesDataSetTest : public ::testing::TestWithParam<TRffdWay> {};

void RffdRun(TRffdWay Way) {
  auto* DS = new TTestDataSet;
  DS->FieldDefs()->Add("ID", ftInteger, 0, true);
  DS->Open();
  for (Integer I = 1; I <= 4; ++I) DS->AppendRecord({I});
  DS->First();
  DS->Next();
  TDataSource Source(nullptr);
  Source.SetDataSet(DS);
  TComponentWatch Watch(DS);
  bool Armed = false;
  int Calls = 0;
  DS->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
    Accept = true;
    if (!Armed) return;
    ++Calls;
    delete D;
  });
  DS->SetFiltered(true);
  DS->Next();
  ASSERT_FALSE(DS->Bof() || DS->Eof());
  Armed = true;
  switch (Way) {
    case rffdNext: EXPECT_THROW(DS->Next(), EAbort); break;
    case rffdPrior: EXPECT_THROW(DS->Prior(), EAbort); break;
    case rffdFirst: EXPECT_THROW(DS->First(), EAbort); break;
    case rffdLast: EXPECT_THROW(DS->Last(), EAbort); break;
    case rffdLocate: EXPECT_THROW(DS->Locate("ID", 4, {}), EAbort); break;
  }
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Watch.Gone());
  EXPECT_EQ(Source.DataSet(), nullptr);
}

TEST_P(ReviewFilterFreesDataSetTest, TheStepEndsWithASilentAbort) { RffdRun(GetParam()); }

std::string RffdName(const ::testing::TestParamInfo<TRffdWay>& I) {
  static const char* const Names[] = {"Next", "Prior", "First", "Last", "Locate"};
  return Names[I.param];
}

INSTANTIATE_TEST_SUITE_P(Review, ReviewFilterFreesDataSetTest,
                         ::testing::Values(rffdNext, rffdPrior, rffdFirst, rffdLast, rffdLocate), RffdName);

}  // namespace
