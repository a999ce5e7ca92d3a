// A client library that answers a blob's segment reads with no bytes and no
// end: the reads stop with an error naming the blob instead of spinning, the
// blob is closed, and a few empty segments inside a blob still read whole.
#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

using FakeBlobStall = void (*)(ISC_STATUS Status, int Times);

class BlobStalledRead : public FakeClientTest {
 protected:
  // Past the blob's end the stand-in answers Status with no bytes, Times
  // times (far more than any read should make) before reporting the end.
  void StallAfterData(ISC_STATUS Status, int Times = 1000000) {
    reinterpret_cast<FakeBlobStall>(GetProcAddress(Module, "fake_set_blob_stall"))(Status, Times);
  }
  // A fresh log of the stand-in's calls (it keeps a few thousand).
  void ClearCalls() { reinterpret_cast<FakeReset>(GetProcAddress(Module, "fake_reset"))(); }
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
};

TEST_F(BlobStalledRead, EmptyAnswersWithoutTheEndRaiseNamingTheBlob) {
  unsigned short Segs[] = {4};
  for (ISC_STATUS Answer : {ISC_STATUS(0), ISC_STATUS(isc_segment)}) {
    SCOPED_TRACE(Answer);
    // The whole read by identifier.
    ClearCalls();
    SetBlob("abcd", 4, Segs, 1, 10);
    StallAfterData(Answer);
    String Whole = "kept before";
    try {
      Lib->BlobReadWhole(Db, Tr, GDS_QUAD{7, 42}, Whole);
      ADD_FAILURE() << "no error; read " << Whole.size() << " bytes";
    } catch (const EOspreyError& E) {
      EXPECT_NE(E.Message().find("blob 7:42"), String::npos) << E.Message();
      EXPECT_NE(E.Message().find("4 of 10 bytes"), String::npos) << E.Message();
    }
    EXPECT_TRUE(Whole.empty());  // no part passes for the whole blob
    EXPECT_NE(Calls().find("isc_close_blob"), String::npos) << Calls().substr(0, 200);

    // The reads by handle: into a stream and into a string.
    isc_blob_handle Blob = 11;
    SetBlob("abcd", 4, Segs, 1, 10);
    StallAfterData(Answer);
    TMemoryStream S;
    try {
      Lib->BlobSaveToStream(Blob, &S);
      ADD_FAILURE() << "no error; streamed " << S.Size() << " bytes";
    } catch (const EOspreyError& E) {
      EXPECT_NE(E.Message().find("handle 11"), String::npos) << E.Message();
    }
    SetBlob("abcd", 4, Segs, 1, 10);
    StallAfterData(Answer);
    EXPECT_THROW(Lib->BlobReadString(Blob), EOspreyError);
  }
}

// Empty segments the server does hold, and a client that stalls a while
// before it reports the end, read as before.
TEST_F(BlobStalledRead, AFewEmptyAnswersStillReadTheBlob) {
  unsigned short Segs[] = {0, 2, 0, 0, 2};
  SetBlob("abcd", 4, Segs, 5, 4);
  String Whole;
  Lib->BlobReadWhole(Db, Tr, GDS_QUAD{1, 2}, Whole);
  EXPECT_EQ(Whole, "abcd");
  SetBlob("abcd", 4, Segs, 5, 4);
  isc_blob_handle Blob = 11;
  EXPECT_EQ(Lib->BlobReadString(Blob), "abcd");
  // Reported longer than served: the end after some empty answers keeps what came.
  unsigned short One[] = {4};
  SetBlob("abcd", 4, One, 1, 10);
  StallAfterData(0, 100);
  Lib->BlobReadWhole(Db, Tr, GDS_QUAD{1, 2}, Whole);
  EXPECT_EQ(Whole, "abcd");
  SetBlob("abcd", 4, One, 1, 10);
  StallAfterData(isc_segment, 100);
  TMemoryStream S;
  Lib->BlobSaveToStream(Blob, &S);
  EXPECT_EQ(S.Size(), 4);
}

}  // namespace
}  // namespace kx::test
