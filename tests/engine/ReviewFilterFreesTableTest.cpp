// A table freed by its OnFilterRecord handler while it counts the records,
// looks for a key or locates a record: the call ends with a silent abort and leaves the
// freed table alone (the address sanitizer reports any later use).
#include "EngineFixture.h"

#include "vcl/ComponentWatch.h"

namespace engtest {

enum TRvffWay { rvffRecordCount, rvffFindKey, rvffGotoKey, rvffLocate };

class ReviewFilterFreesTableTest : public EngineTest, public ::testing::WithParamInterface<TRvffWay> {};

TEST_P(ReviewFilterFreesTableTest, TheCallEndsWithASilentAbort) {
  TTable* T = People({{1, "A", "x"}, {2, "B", "x"}, {3, "C", "x"}, {4, "D", "x"}}).release();
  vcl::TComponentWatch Watch(T);
  bool Armed = false;
  int Calls = 0;
  T->SetOnFilterRecord([&](TDataSet* D, bool& Accept) {
    Accept = true;
    if (!Armed) return;
    ++Calls;
    delete D;
  });
  T->SetFiltered(true);
  T->SetIndexFieldNames("Id");
  ASSERT_EQ(T->RecordCount(), 4);
  Armed = true;
  switch (GetParam()) {
    case rvffRecordCount: EXPECT_THROW(T->RecordCount(), EAbort); break;
    case rvffFindKey: EXPECT_THROW(T->FindKey({Variant(3)}), EAbort); break;
    case rvffGotoKey:
      T->SetKey();
      T->FieldByName("Id")->SetAsInteger(3);
      EXPECT_THROW(T->GotoKey(), EAbort);
      break;
    case rvffLocate: EXPECT_THROW(T->Locate("Name", "C", {}), EAbort); break;
  }
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Watch.Gone());
}

std::string RvffName(const ::testing::TestParamInfo<TRvffWay>& I) {
  static const char* const Names[] = {"RecordCount", "FindKey", "GotoKey", "Locate"};
  return Names[I.param];
}

INSTANTIATE_TEST_SUITE_P(Review, ReviewFilterFreesTableTest,
                         ::testing::Values(rvffRecordCount, rvffFindKey, rvffGotoKey, rvffLocate), RvffName);

}  // namespace engtest
