// A blob read that stops making progress is reported as every failed call
// of the client library is: raised while RaiseOnError is on, left in the
// status vector (with its text) while it is off. A failed read into a
// stream leaves the stream as it was.
#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

using ObsStall = void (*)(ISC_STATUS Status, int Times);

class OspreyBlobStall : public FakeClientTest {
 protected:
  // The blob "abcd" reported as 10 bytes, after which the stand-in answers
  // with empty segments and no end.
  void ObsStalledBlob() {
    static unsigned short Segs[] = {4};
    SetBlob("abcd", 4, Segs, 1, 10);
    reinterpret_cast<ObsStall>(GetProcAddress(Module, "fake_set_blob_stall"))(0, 1000000);
  }
  // The text the status vector holds for a failure told by its text.
  String ObsStatusText() const {
    if (Lib->StatusVector[1] != isc_random || Lib->StatusVector[2] != isc_arg_string) return "<no text>";
    return reinterpret_cast<const char*>(Lib->StatusVector[3]);
  }
  // A stream holding "old contents", left at position 4.
  static void ObsOldStream(TMemoryStream& S) {
    S.WriteBuffer("old contents", 12);
    S.Seek(4, soBeginning);
  }
  static String ObsBytes(TMemoryStream& S) { return String(static_cast<const char*>(S.Memory()), size_t(S.Size())); }
  isc_db_handle Db = 3;
  isc_tr_handle Tr = 5;
  isc_blob_handle Blob = 11;
};

// With errors switched off each read of a stalled blob returns without
// raising, gives nothing for the blob, and leaves the failure naming the
// blob in the status vector.
TEST_F(OspreyBlobStall, WithErrorsOffAStalledReadIsLeftInTheStatusVector) {
  Lib->RaiseOnError = false;
  struct TCase {
    const char* Read;
    const char* Names;  // what the status text names
    std::function<void(TOspreyLibrary&, isc_blob_handle&)> Run;
  };
  String Whole = "kept before", Str = "kept before";
  TMemoryStream S;
  ObsOldStream(S);
  void* Buffer = reinterpret_cast<void*>(1);
  Cardinal Size = 99;
  Variant V = "kept before";
  const TCase Cases[] = {
      {"whole by identifier", "blob 7:42", [&](TOspreyLibrary& L, isc_blob_handle&) { L.BlobReadWhole(Db, Tr, GDS_QUAD{7, 42}, Whole); }},
      {"into a stream", "handle 11", [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobSaveToStream(B, &S); }},
      {"into a string", "handle 11", [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobReadString(B, Str); }},
      {"into a new buffer", "handle 11", [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobReadBuffer(B, Size, Buffer); }},
      {"into a variant", "handle 11", [&](TOspreyLibrary& L, isc_blob_handle& B) { L.BlobReadVariant(B, V); }},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Read);
    ObsStalledBlob();
    std::memset(Lib->StatusVector, 0, sizeof Lib->StatusVector);
    EXPECT_NO_THROW(C.Run(*Lib, Blob));
    EXPECT_EQ(Lib->StatusVector[0], isc_arg_gds);
    const String Text = ObsStatusText();
    EXPECT_NE(Text.find(C.Names), String::npos) << Text;
    EXPECT_NE(Text.find("4 of 10 bytes"), String::npos) << Text;
  }
  EXPECT_TRUE(Whole.empty());  // no part passes for the whole blob
  EXPECT_TRUE(Str.empty());
  EXPECT_EQ(ObsBytes(S), "old contents");
  EXPECT_EQ(S.Position(), 4);
  EXPECT_EQ(Buffer, nullptr);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(VarToStr(V), "kept before");
  // The whole read still closed its blob.
  EXPECT_NE(Calls().find("isc_close_blob"), String::npos);
  // With errors on again the same read raises, with the same text.
  Lib->RaiseOnError = true;
  ObsStalledBlob();
  try {
    Lib->BlobReadString(Blob, Str);
    ADD_FAILURE() << "no error";
  } catch (const EOspreyError& E) {
    EXPECT_EQ(E.Message(), ObsStatusText());
  }
}

// A read into a stream that fails, by stalling or by an error of the
// client library after some bytes came, leaves the stream's bytes, size
// and position as they were; one that works leaves the blob alone in it.
TEST_F(OspreyBlobStall, AFailedReadIntoAStreamLeavesItAsItWas) {
  for (const char* How : {"stall", "error"}) {
    SCOPED_TRACE(How);
    TMemoryStream S;
    ObsOldStream(S);
    ObsStalledBlob();
    // After the four bytes the next read fails instead.
    if (String(How) == "error") reinterpret_cast<ObsStall>(GetProcAddress(Module, "fake_set_blob_stall"))(StatusOf7(), 1);
    EXPECT_THROW(Lib->BlobSaveToStream(Blob, &S), EOspreyError);
    EXPECT_EQ(ObsBytes(S), "old contents");
    EXPECT_EQ(S.Position(), 4);
  }
  TMemoryStream S;
  ObsOldStream(S);
  unsigned short Two[] = {4, 6};
  SetBlob("abcdefghij", 10, Two, 2, 10);
  Lib->BlobSaveToStream(Blob, &S);
  EXPECT_EQ(ObsBytes(S), "abcdefghijts");
  EXPECT_EQ(S.Position(), 0);
}

}  // namespace
}  // namespace kx::test
