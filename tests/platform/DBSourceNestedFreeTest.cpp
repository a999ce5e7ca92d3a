// A data source freed by a link's handler in a notice that another link's
// handler started inside an earlier one: both notices stop there, neither
// tells another link nor runs the source's own events (the address
// sanitizer reports any later use of the source).
#include <gtest/gtest.h>

#include <functional>

#include "DBTestDataSet.h"
#include "vcl/ComponentWatch.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

class TSnfLink : public TDataLink {
 public:
  TSnfLink() { SetVisualControl(true); }
  std::function<void()> OnScrolled;
  int Scrolls = 0;

 protected:
  void DataSetScrolled(Integer) override {
    ++Scrolls;
    if (OnScrolled) OnScrolled();
  }
};

TEST(DBSourceNestedFree, ASourceFreedInANestedNoticeEndsBothNotices) {
  auto DS = std::make_unique<TTestDataSet>();
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->Open();
  for (Integer I = 1; I <= 5; ++I) DS->AppendRecord({I});
  DS->First();
  auto* Source = new TDataSource(nullptr);
  TComponentWatch Watch(Source);
  Source->SetDataSet(DS.get());
  int DataChanges = 0;
  Source->OnDataChange = [&](TObject*, TField*) { ++DataChanges; };
  // Told newest first: Last, then Middle, then First.
  TSnfLink First, Middle, Last;
  for (TSnfLink* L : {&First, &Middle, &Last}) L->SetDataSource(Source);
  Last.OnScrolled = [&] {
    if (Last.Scrolls == 1) DS->Next();  // the nested notice
  };
  Middle.OnScrolled = [&] { delete Source; };
  DS->Next();
  EXPECT_TRUE(Watch.Gone());
  EXPECT_EQ(Last.Scrolls, 2);
  EXPECT_EQ(Middle.Scrolls, 1);
  EXPECT_EQ(First.Scrolls, 0);
  EXPECT_EQ(DataChanges, 0);
  EXPECT_EQ(DS->RecNo(), 3);
  for (TSnfLink* L : {&First, &Middle, &Last}) EXPECT_EQ(L->DataSource(), nullptr);
  // The dataset goes on without the source.
  DS->Next();
  EXPECT_EQ(DS->RecNo(), 4);
}

}  // namespace
