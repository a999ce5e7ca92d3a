// Blob reads into a stream that already holds more bytes than the blob,
// from the server and from a fetched row, and blob reads that the client
// library fails part way while errors are switched off.
#include <cstring>

#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

using RbsStall = void (*)(ISC_STATUS Status, int Times);

class ReviewBlobStallStream : public FakeClientTest {
 protected:
  // "abcd" of a blob reported as 10 bytes; the read after them fails with
  // a client error.
  void RbsFailingBlob() {
    static unsigned short Segs[] = {4};
    SetBlob("abcd", 4, Segs, 1, 10);
    reinterpret_cast<RbsStall>(GetProcAddress(Module, "fake_set_blob_stall"))(StatusOf7(), 1);
  }
  static String RbsBytes(TMemoryStream& S) { return String(static_cast<const char*>(S.Memory()), size_t(S.Size())); }
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
  isc_blob_handle Blob = 11;
};

// A stream used for one blob after another: each read writes the blob
// from the stream's start and leaves the stream there, whatever it held
// and wherever it stood before; the stream is not cut, so a longer
// earlier content stays behind the blob's bytes.
TEST_F(ReviewBlobStallStream, AStreamReadIntoStartsAtTheStreamsStart) {
  TMemoryStream S;
  S.WriteBuffer("a longer blob read before", 25);
  S.Seek(7, soBeginning);
  unsigned short Two[] = {4, 6};
  SetBlob("abcdefghij", 10, Two, 2, 10);
  Lib->BlobSaveToStream(Blob, &S);
  EXPECT_EQ(RbsBytes(S), "abcdefghijlob read before");
  EXPECT_EQ(S.Position(), 0);

  // The same from a row fetched with its blobs.
  TSQLResult R(1, false, true, 1);
  R.Var(0).sqltype = SQL_BLOB + 1;
  R.Var(0).sqllen = 8;
  R.AllocateDataBuffer();
  *R.Var(0).sqlind = 0;
  TBlobSlot& Slot = R.BlobSlot(0);
  Slot = {3, std::malloc(3)};
  std::memcpy(Slot.Data, "xyz", 3);
  S.Seek(2, soBeginning);
  R.ReadBlob(0, &S);
  EXPECT_EQ(RbsBytes(S), "xyzdefghijlob read before");
  EXPECT_EQ(S.Position(), 0);
}

// With errors switched off, a read the client library fails after some
// bytes came gives nothing for the blob (as a stalled read does) and
// leaves the client's failure in the status vector; no part passes for
// the whole blob.
TEST_F(ReviewBlobStallStream, WithErrorsOffAFailedReadGivesNoPartOfTheBlob) {
  Lib->RaiseOnError = false;
  String Whole = "kept before", Str = "kept before";
  TMemoryStream S;
  S.WriteBuffer("old contents", 12);
  S.Seek(4, soBeginning);
  void* Buffer = reinterpret_cast<void*>(1);
  Cardinal Size = 99;
  Variant V = "kept before";
  struct TCase {
    const char* Read;
    std::function<void()> Run;
  };
  const TCase Cases[] = {
      {"whole by identifier", [&] { Lib->BlobReadWhole(Db, Tr, GDS_QUAD{7, 42}, Whole); }},
      {"into a stream", [&] { Lib->BlobSaveToStream(Blob, &S); }},
      {"into a string", [&] { Lib->BlobReadString(Blob, Str); }},
      {"into a new buffer", [&] { Lib->BlobReadBuffer(Blob, Size, Buffer); }},
      {"into a variant", [&] { Lib->BlobReadVariant(Blob, V); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Read);
    RbsFailingBlob();
    std::memset(Lib->StatusVector, 0, sizeof Lib->StatusVector);
    EXPECT_NO_THROW(C.Run());
    EXPECT_EQ(Lib->StatusVector[1], StatusOf7());
  }
  EXPECT_TRUE(Whole.empty());
  EXPECT_TRUE(Str.empty());
  EXPECT_EQ(RbsBytes(S), "old contents");
  EXPECT_EQ(S.Position(), 4);
  EXPECT_EQ(Buffer, nullptr);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(VarToStr(V), "kept before");
}

}  // namespace
}  // namespace kx::test
