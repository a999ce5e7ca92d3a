// Blobs read by their length: the stream read of the client binding makes
// no call past the last segment, and the dataset reads a record's blob
// from the server once while it stays on the record, handing each record,
// column, reopened or refreshed query and one-way cursor its own bytes.
#include "ComponentTestSupport.h"
#include "KxOspreyDataSet.h"

namespace kx::test {
namespace {

using BlobStreamRead = FakeClientTest;

Integer SegmentReadsIn(const String& Log) {
  Integer N = 0;
  for (size_t At = Log.find("isc_get_segment"); At != String::npos; At = Log.find("isc_get_segment", At + 1)) ++N;
  return N;
}

TEST_F(BlobStreamRead, ReadsTheReportedLengthAndNoFurther) {
  isc_blob_handle Blob = 11;
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
  const GDS_QUAD Id{1, 2};
  struct {
    const char* Name;
    String Data;
    std::vector<unsigned short> Segments;
    int Reported;
    String Expected;
    Integer Reads;
  } const Cases[] = {
      {"two segments", "0123456789", {4, 6}, 10, "0123456789", 2},
      {"longer than one read", String(70000, 'q'), {40000, 30000}, 70000, String(70000, 'q'), 2},
      {"empty", "", {}, 0, "", 0},
      // Fewer bytes than reported: what came is kept, and the end is seen.
      {"ends early", "abcdef", {6}, 10, "abcdef", 2},
  };
  for (const auto& C : Cases) {
    SetBlob(C.Data.data(), int(C.Data.size()), C.Segments.data(), int(C.Segments.size()), C.Reported);
    const Integer Before = SegmentReadsIn(Calls());
    TMemoryStream S;
    S.WriteBuffer("old contents", 12);  // overwritten from the start
    Lib->BlobSaveToStream(Blob, &S);
    EXPECT_EQ(S.Position(), 0) << C.Name;
    EXPECT_EQ(String(static_cast<const char*>(S.Memory()), std::min<size_t>(size_t(S.Size()), C.Expected.size())),
              C.Expected)
        << C.Name;
    EXPECT_EQ(SegmentReadsIn(Calls()) - Before, C.Reads) << C.Name << ": " << Calls();
    // The whole read by identifier: the same bytes and reads, into a string
    // that held a longer blob before.
    SetBlob(C.Data.data(), int(C.Data.size()), C.Segments.data(), int(C.Segments.size()), C.Reported);
    const Integer Again = SegmentReadsIn(Calls());
    String Whole(80000, 'x');
    Lib->BlobReadWhole(Db, Tr, Id, Whole);
    EXPECT_EQ(Whole, C.Expected) << C.Name;
    EXPECT_EQ(SegmentReadsIn(Calls()) - Again, C.Reads) << C.Name << ": " << Calls();
  }
  // A failing read raises and is not taken for the end; the whole read
  // closes its blob before raising, and a failing open leaves nothing open.
  unsigned short Segs[] = {4};
  SetBlob("abcd", 4, Segs, 1, 4);
  Fail("isc_get_segment", StatusOf7());
  TMemoryStream S;
  EXPECT_THROW(Lib->BlobSaveToStream(Blob, &S), EOspreyError);
  for (const char* Failing : {"isc_get_segment", "isc_blob_info", "isc_open_blob2"}) {
    SetBlob("abcd", 4, Segs, 1, 4);
    Fail(Failing, StatusOf7());
    const size_t From = Calls().size();
    const Cardinal Opened = Lib->BlobsOpened();
    String Whole;
    EXPECT_THROW(Lib->BlobReadWhole(Db, Tr, Id, Whole), EOspreyError) << Failing;
    const String Log = Calls().substr(From);
    EXPECT_EQ(Log.find("isc_close_blob") != String::npos, String(Failing) != "isc_open_blob2") << Failing << ": " << Log;
    EXPECT_EQ(Lib->BlobsOpened(), Opened + 1) << Failing;
  }
}

class DataSetBlobCache : public DataSetTest {
 protected:
  void Tables() override {
    Exec(D, "CREATE TABLE NOTES (ID INTEGER NOT NULL, NOTE BLOB SUB_TYPE TEXT, RAW BLOB)");
    Exec(D, "INSERT INTO NOTES VALUES (1, 'first note', 'raw one')");
    Exec(D, "INSERT INTO NOTES VALUES (2, NULL, 'raw two')");
    Exec(D, "INSERT INTO NOTES VALUES (3, '', NULL)");
    Exec(D, "INSERT INTO NOTES VALUES (4, 'fourth', 'raw four')");
  }
  // Each record as "id:note:raw", read twice over (field text, then the
  // blob stream) and checked to agree.
  String Walk(bool Backwards = false) {
    String Seen;
    auto One = [&] {
      TField* Note = DS->FieldByName("NOTE");
      const String Text = Note->AsString();
      std::unique_ptr<TStream> S(DS->CreateBlobStream(Note, bmRead));
      String Streamed(size_t(S->Size()), '\0');
      if (!Streamed.empty()) S->ReadBuffer(Streamed.data(), S->Size());
      EXPECT_EQ(Streamed, Text) << DS->FieldByName("ID")->AsString();
      EXPECT_EQ(Note->AsString(), Text);
      Seen += DS->FieldByName("ID")->AsString() + ":" + Text + ":" + DS->FieldByName("RAW")->AsString() + " ";
    };
    if (Backwards)
      for (DS->Last(); !DS->Bof(); DS->Prior()) One();
    else
      for (DS->First(); !DS->Eof(); DS->Next()) One();
    return Seen;
  }
};

TEST_F(DataSetBlobCache, EachRecordAndColumnReadsItsOwnBlob) {
  Sql("SELECT ID, NOTE, RAW FROM NOTES ORDER BY ID");
  for (bool Fetched : {false, true}) {
    SCOPED_TRACE(Fetched);
    DS->SetFetchBlobs(Fetched);
    DS->Open();
    EXPECT_EQ(Walk(), "1:first note:raw one 2::raw two 3:: 4:fourth:raw four ");
    EXPECT_EQ(Walk(true), "4:fourth:raw four 3:: 2::raw two 1:first note:raw one ");
    EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "first note");  // the walk back ends on record 1
    DS->SetRecNoValue(4);
    EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "fourth");
    DS->SetRecNoValue(1);
    EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "first note");
    DS->Close();
  }
}

TEST_F(DataSetBlobCache, ReopenedAndRefreshedQueriesReadTheBlobsAgain) {
  Sql("SELECT ID, NOTE, RAW FROM NOTES WHERE ID = 1");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "first note");
  DS->Close();
  Exec(D, "UPDATE NOTES SET NOTE = 'changed' WHERE ID = 1");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "changed");
  // Another transaction's change shows after a commit and a refresh.
  Tr->Commit();
  DS->Open();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "changed");
  Exec(D, "UPDATE NOTES SET NOTE = 'changed again' WHERE ID = 1");
  Tr->Commit();
  DS->Open();
  DS->Refresh();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "changed again");
}

TEST_F(DataSetBlobCache, OneWayCursorRunAgainReadsTheFirstRecordsBlob) {
  DS->SetUniDirectional(true);
  Sql("SELECT ID, NOTE, RAW FROM NOTES ORDER BY ID");
  DS->Open();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "first note");
  DS->Next();
  DS->Next();
  DS->Next();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "fourth");
  DS->First();  // runs the query again
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 1);
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "first note");
  EXPECT_EQ(DS->FieldByName("RAW")->AsString(), "raw one");
}

// A blob the record asked for once is served again from what the dataset
// holds: as text, as a blob stream, beside the other column's blob and
// across a cancel, with no further blob opened on the server.
TEST_F(DataSetBlobCache, ReadingAFieldAgainOpensNoBlob) {
  Sql("SELECT ID, NOTE, RAW FROM NOTES ORDER BY ID");
  DS->Open();
  TOspreyLibrary* L = D->Lib();
  TField* Note = DS->FieldByName("NOTE");
  TField* Raw = DS->FieldByName("RAW");
  // Blobs opened by the first read of NOTE and RAW on records 1 to 4: a
  // null opens none, an empty blob one.
  const Cardinal FirstReads[][2] = {{1, 1}, {0, 1}, {1, 0}, {1, 1}};
  for (Integer Rec = 0; !DS->Eof(); DS->Next(), ++Rec) {
    SCOPED_TRACE(Rec + 1);
    Cardinal Before = L->BlobsOpened();
    const String Text = Note->AsString();
    EXPECT_EQ(L->BlobsOpened() - Before, FirstReads[Rec][0]);
    Before = L->BlobsOpened();
    const String RawText = Raw->AsString();
    EXPECT_EQ(L->BlobsOpened() - Before, FirstReads[Rec][1]);
    Before = L->BlobsOpened();
    EXPECT_EQ(Note->AsString(), Text);
    std::unique_ptr<TStream> S(DS->CreateBlobStream(Note, bmRead));
    EXPECT_EQ(S->Size(), Int64(Text.size()));
    EXPECT_EQ(Raw->AsString(), RawText);
    EXPECT_EQ(Note->IsNull(), Rec == 1);
    EXPECT_THROW(DS->Edit(), Exception);  // read-only: the record stays as it was
    DS->Cancel();
    EXPECT_EQ(Note->AsString(), Text);
    EXPECT_EQ(L->BlobsOpened(), Before);
  }
}

// Several record buffers under one link: each row the link stands on reads
// its own blob, and coming back to a row shows that row's blob again.
TEST_F(DataSetBlobCache, RowsOfALinkReadTheirOwnBlobs) {
  Sql("SELECT ID, NOTE, RAW FROM NOTES ORDER BY ID");
  TDataSource Source(nullptr);
  Source.SetDataSet(DS);
  TDataLink Link;
  Link.SetBufferCount(4);
  Link.SetDataSource(&Source);
  DS->Open();
  ASSERT_EQ(Link.RecordCount(), 4);
  String Seen;
  for (Integer i : {0, 3, 1, 3, 0, 2}) {
    Link.SetActiveRecord(i);
    Seen += DS->FieldByName("NOTE")->AsString() + "|";
  }
  EXPECT_EQ(Seen, "first note|fourth||fourth|first note||");
  Link.SetDataSource(nullptr);
}

// Blobs written through the statement's blob stream and read back in the
// same transaction, before and after a refresh: one larger than a segment
// of the library and than one read of the client library (64 KB), an empty
// one and a null.
TEST_F(DataSetBlobCache, BlobsWrittenInTheTransactionReadBackWhole) {
  String Big(200000, '\0');
  for (size_t i = 0; i < Big.size(); ++i) Big[i] = char('a' + (i * 7 + i / 613) % 26);
  Sql("SELECT ID, NOTE, RAW FROM NOTES ORDER BY ID");
  DS->Open();
  DS->Last();
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "fourth");  // held for record 4
  auto* Q = new TKxOspreyQuery(Host.get());
  Q->SetTransaction(Tr);
  Q->GetSQL()->SetText("UPDATE NOTES SET NOTE = :N, RAW = :R WHERE ID = :ID");
  auto Write = [&](Integer Id, const String* Note, const String& RawBytes) {
    TMemoryStream N, R;
    if (Note) N.WriteBuffer(Note->data(), Int64(Note->size()));
    R.WriteBuffer(RawBytes.data(), Int64(RawBytes.size()));
    if (Note)
      Q->ParamsSetBlob("N", &N);
    else
      Q->Params()->SetByNameIsNull("N", true);
    Q->ParamsSetBlob("R", &R);
    Q->Params()->SetByNameAsInteger("ID", Id);
    Q->ExecSQL();
  };
  const String Empty;
  Write(4, &Big, Big.substr(1000, 70000));
  Write(1, &Empty, "x");
  Write(3, nullptr, Empty);
  ASSERT_TRUE(DS->Active());
  ASSERT_TRUE(Tr->GetInTransaction());
  // Before the refresh the dataset's rows are those of its fetch.
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "fourth");
  DS->Refresh();
  EXPECT_EQ(DS->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), Big);
  std::unique_ptr<TStream> S(DS->CreateBlobStream(DS->FieldByName("RAW"), bmRead));
  String Streamed(size_t(S->Size()), '\0');
  S->ReadBuffer(Streamed.data(), S->Size());
  EXPECT_EQ(Streamed, Big.substr(1000, 70000));
  DS->First();
  EXPECT_FALSE(DS->FieldByName("NOTE")->IsNull());
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "");
  EXPECT_EQ(DS->FieldByName("RAW")->AsString(), "x");
  DS->SetRecNoValue(3);
  EXPECT_TRUE(DS->FieldByName("NOTE")->IsNull());
  EXPECT_EQ(DS->FieldByName("NOTE")->AsString(), "");
  EXPECT_FALSE(DS->FieldByName("RAW")->IsNull());
  EXPECT_EQ(DS->FieldByName("RAW")->AsString(), "");
}

}  // namespace
}  // namespace kx::test
