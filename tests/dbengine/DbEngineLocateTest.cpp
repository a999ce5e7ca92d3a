// The engine locate object and the clone datasets: searches through an
// index on a second table object, through a filtered clone, and the
// fallbacks when neither can be had.
#include "DbEngineFixture.h"

#include "KxBdeUtils.h"
#include "db/BDE.h"

namespace dbetest {
using namespace kx;

using LocateTest = DbEngineTest;

TEST_F(LocateTest, DataUtilitiesLocateThroughTheEngine) {
  std::unique_ptr<TKxLocateObject> L(CreateLocate(nullptr));
  EXPECT_NE(dynamic_cast<TKxDBLocate*>(L.get()), nullptr);
}

TEST_F(LocateTest, FindValueUsesAnIndexAndKeepsTheCurrentOne) {
  auto T = People({{1, "Cid", "Oslo"}, {2, "ann", "Rome"}, {3, "Bob", "Bern"}, {4, "Anna", "Oslo"}});
  T->SetIndexFieldNames("Town");
  T->First();
  EXPECT_TRUE(DataSetFindValue(T.get(), "ANN", "Name"));  // ByName is case-insensitive
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 2);
  EXPECT_EQ(T->IndexFieldNames(), "Town");
  EXPECT_TRUE(DataSetFindLike(T.get(), "bo", "Name"));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 3);
  EXPECT_FALSE(DataSetFindValue(T.get(), "Zed", "Name"));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 3);  // stays where it was
  EXPECT_TRUE(DataSetFindValue(T.get(), "4", "Id"));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Anna");
  // The navigation order is the table's own afterwards.
  T->Next();
  EXPECT_EQ(T->FieldByName("Town")->GetAsString(), "Rome");
  // Not a number for an integer field: not found, nothing raised.
  EXPECT_FALSE(DataSetFindValue(T.get(), "four", "Id"));
  EXPECT_EQ(T->FieldByName("Town")->GetAsString(), "Rome");
}

TEST_F(LocateTest, TableInExclusiveUseIsStillSearched) {
  auto T = People({{1, "Cid", "Oslo"}, {2, "Ann", "Rome"}});
  T->Close();
  T->SetExclusive(true);
  T->SetIndexFieldNames("Town");
  T->Open();
  // No second table object may open it: the search reads it itself.
  EXPECT_TRUE(DataSetFindValue(T.get(), "Ann", "Name"));
  EXPECT_EQ(T->FieldByName("Id")->GetAsInteger(), 2);
  EXPECT_TRUE(DataSetFindValue(T.get(), "1", "Id"));
  EXPECT_EQ(T->FieldByName("Name")->GetAsString(), "Cid");
}

TEST_F(LocateTest, PrefixOfANumberGoesThroughAFilteredClone) {
  auto T = People({{11, "a", "z"}, {2, "b", "y"}, {12, "c", "x"}, {31, "d", "w"}});
  TQuery Q(nullptr);
  Q.SetDatabaseName(Db->DatabaseName());
  Q.SQL()->SetText("select * from people order by Town");
  Q.Open();
  // 12 and 11 begin with "1"; in the query's order 12 comes first.
  EXPECT_TRUE(DataSetFindLike(&Q, "1", "Id"));
  EXPECT_EQ(Q.FieldByName("Id")->GetAsInteger(), 12);
  Q.Next();
  EXPECT_EQ(Q.FieldByName("Id")->GetAsInteger(), 2);
  EXPECT_FALSE(DataSetFindLike(&Q, "9", "Id"));
  EXPECT_EQ(Q.FieldByName("Id")->GetAsInteger(), 2);
  EXPECT_TRUE(IsFilterApplicable(&Q));
  // A record the query's own filter hides is not found.
  Q.SetFilter("Id <> 12");
  Q.SetFiltered(true);
  Q.First();
  EXPECT_TRUE(DataSetFindLike(&Q, "1", "Id"));
  EXPECT_EQ(Q.FieldByName("Id")->GetAsInteger(), 11);
}

TEST_F(LocateTest, ClonesReadTheSourceRows) {
  auto T = People({{1, "Ann", "Oslo"}, {2, "Bob", "Rome"}, {3, "Cid", "Oslo"}});
  T->SetFilter("Town = 'Oslo'");
  T->SetFiltered(true);

  TKxCloneDataset C(nullptr);
  C.SetReadOnly(true);
  C.SetSourceHandle(T->Handle());
  EXPECT_TRUE(C.Active());
  EXPECT_EQ(Column(&C), "Ann,Bob,Cid");  // the source's filter does not pass on
  EXPECT_THROW(C.SetReadOnly(false), EDatabaseError);
  EXPECT_THROW(C.Edit(), EDatabaseError);

  TKxCloneDbDataset D(nullptr);
  D.InitFromDataSet(T.get(), false);
  EXPECT_TRUE(D.Filtered());
  EXPECT_EQ(Column(&D), "Ann,Cid");
  D.InitFromDataSet(T.get(), true);  // same source: stays open
  EXPECT_FALSE(D.Filtered());
  EXPECT_EQ(Column(&D), "Ann,Bob,Cid");

  TKxCloneTable CT(nullptr);
  T->SetIndexFieldNames("Name");
  CT.InitFromTable(T.get(), false);
  EXPECT_EQ(CT.IndexFieldNames(), "Name");
  EXPECT_TRUE(CT.Filtered());
  EXPECT_EQ(Column(&CT), "Ann,Cid");
  CT.SetSourceHandle(nullptr);
  EXPECT_FALSE(CT.Active());
  EXPECT_THROW(C.SetSourceHandle(reinterpret_cast<void*>(&CT)), EDBEngineError);  // not an open cursor
}

}  // namespace dbetest
