// Blobs read by their length: the stream read of the client binding makes
// no call past the last segment, and the dataset reads a record's blob
// from the server once while it stays on the record, handing each record,
// column, reopened query and one-way cursor its own bytes.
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
  }
  // A failing read raises and is not taken for the end.
  unsigned short Segs[] = {4};
  SetBlob("abcd", 4, Segs, 1, 4);
  Fail("isc_get_segment", StatusOf7());
  TMemoryStream S;
  EXPECT_THROW(Lib->BlobSaveToStream(Blob, &S), EOspreyError);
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

}  // namespace
}  // namespace kx::test
