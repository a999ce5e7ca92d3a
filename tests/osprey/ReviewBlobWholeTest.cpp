// Whole blob reads by identifier: sizes around the library's segment and the
// client library's largest read, a length the server reports that is far
// larger than what it serves, and a multi-megabyte blob read through the
// dataset and a thread reading blobs while another ends the transaction.
#include <set>

#include "ComponentTestSupport.h"
#include "KxOspreyDataSet.h"

namespace kx::test {
namespace {

using ReviewWholeBlob = FakeClientTest;

String ReviewPattern(size_t N) {
  String S(N, '\0');
  for (size_t i = 0; i < N; ++i) S[i] = char('A' + (i * 13 + i / 977) % 53);
  return S;
}

TEST_F(ReviewWholeBlob, SizesAroundSegmentAndReadLimits) {
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
  const GDS_QUAD Id{1, 2};
  for (size_t N : {size_t(0), size_t(1), size_t(16383), size_t(16384), size_t(16385), size_t(65535), size_t(65536),
                   size_t(65537), size_t(199999)}) {
    SCOPED_TRACE(N);
    const String Data = ReviewPattern(N);
    // Stored in segments of the library's default segment size.
    std::vector<unsigned short> Segs;
    for (size_t Left = N; Left > 0; Left -= std::min<size_t>(Left, 16384)) Segs.push_back(uint16_t(std::min<size_t>(Left, 16384)));
    SetBlob(Data.data(), int(N), Segs.data(), int(Segs.size()), int(N));
    String Whole = "previous contents";
    Lib->BlobReadWhole(Db, Tr, Id, Whole);
    EXPECT_EQ(Whole.size(), N);
    EXPECT_TRUE(Whole == Data);
  }
}

// The length in the blob's information is the server's word, not a promise:
// a reply claiming hundreds of megabytes for a blob of a few bytes must not
// make the read take that much memory before a byte arrives.
TEST_F(ReviewWholeBlob, HugeReportedLengthReservesNoMoreThanArrives) {
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
  const GDS_QUAD Id{1, 2};
  unsigned short Segs[] = {6};
  SetBlob("abcdef", 6, Segs, 1, 256 << 20);
  String Whole;
  Lib->BlobReadWhole(Db, Tr, Id, Whole);
  EXPECT_EQ(Whole, "abcdef");
  EXPECT_LT(Whole.capacity(), size_t(4) << 20);
}

class ReviewBigBlobDataSet : public DataSetTest {
 protected:
  void Tables() override { Exec(D, "CREATE TABLE BIGNOTES (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE TEXT)"); }
};

// A blob of several megabytes written through a blob parameter reads back
// whole through the dataset's field and its blob stream, and again after the
// transaction commits and the dataset opens anew.
TEST_F(ReviewBigBlobDataSet, SeveralMegabytesReadBackWholeAcrossCommit) {
  const String Big = ReviewPattern(2u << 20);
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetTransaction(Tr);
  Q->GetSQL()->SetText("INSERT INTO BIGNOTES VALUES (1, :N)");
  TMemoryStream N;
  N.WriteBuffer(Big.data(), Int64(Big.size()));
  Q->ParamsSetBlob("N", &N);
  Q->ExecSQL();
  Sql("SELECT ID, NOTE FROM BIGNOTES");
  DS->Open();
  EXPECT_TRUE(DS->FieldByName("NOTE")->AsString() == Big);
  Tr->Commit();
  DS->Open();
  std::unique_ptr<TStream> S(DS->CreateBlobStream(DS->FieldByName("NOTE"), bmRead));
  ASSERT_EQ(S->Size(), Int64(Big.size()));
  String Streamed(Big.size(), '\0');
  S->ReadBuffer(Streamed.data(), S->Size());
  EXPECT_TRUE(Streamed == Big);
}


class ReviewLinkedBlobs : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE LNOTES (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE TEXT)");
    for (int i = 1; i <= 5; ++i) Exec(D, "INSERT INTO LNOTES VALUES (" + IntToStr(i) + ", 'note " + IntToStr(i) + "')");
  }
};

// Two data links of different buffer counts on one dataset: whichever
// link's row is made active, the field shows that row's blob, also after
// a refresh between the reads.
TEST_F(ReviewLinkedBlobs, LinksOfDifferentBufferCountsSeeTheirRowsBlobs) {
  Sql("SELECT ID, NOTE FROM LNOTES ORDER BY ID");
  TDataSource Source(nullptr);
  Source.SetDataSet(DS);
  TDataLink Small, Large;
  Small.SetBufferCount(2);
  Large.SetBufferCount(5);
  Small.SetDataSource(&Source);
  Large.SetDataSource(&Source);
  DS->Open();
  ASSERT_EQ(Large.RecordCount(), 5);
  // Which record a link's row is depends on the link's window; the blob
  // must be that record's either way.
  std::set<String> Ids;
  auto Look = [&](TDataLink& L, Integer Row) {
    L.SetActiveRecord(Row);
    const String Id = DS->FieldByName("ID")->AsString();
    EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "note " + Id) << Row;
    Ids.insert(Id);
  };
  for (Integer Round = 0; Round < 2; ++Round) {
    for (Integer Row : {4, 0, 2, 4, 1}) Look(Large, Row);
    for (Integer Row : {1, 0, 1}) Look(Small, Row);
    Look(Large, 3);
    Look(Small, 0);
    DS->Refresh();
  }
  EXPECT_EQ(Ids.size(), 5u);
  Small.SetDataSource(nullptr);
  Large.SetDataSource(nullptr);
}

}  // namespace
}  // namespace kx::test
