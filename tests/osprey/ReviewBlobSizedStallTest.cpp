// Blob reads into a buffer the caller sized, over a blob whose segments
// stop coming (empty answers without the end) after part of it: the
// caller's bytes stay as they were, raised or with errors off; and a blob
// of no bytes touches no buffer.
#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

using RbsdStall = void (*)(ISC_STATUS Status, int Times);

class ReviewBlobSizedStall : public FakeClientTest {
 protected:
  isc_blob_handle Blob = 11;
};

TEST_F(ReviewBlobSizedStall, AStalledReadLeavesTheCallersBufferAsItWas) {
  for (bool Raise : {true, false})
    for (bool Capped : {false, true}) {
      SCOPED_TRACE(std::string(Raise ? "raised" : "errors off") + (Capped ? ", capped" : ""));
      static unsigned short Segs[] = {4};
      SetBlob("abcd", 4, Segs, 1, 10);
      reinterpret_cast<RbsdStall>(GetProcAddress(Module, "fake_set_blob_stall"))(0, 1000000);
      Lib->RaiseOnError = Raise;
      char Buffer[11] = "----------";
      auto Read = [&] {
        if (Capped) Lib->BlobReadSizedBuffer(Blob, Buffer, 8);
        else Lib->BlobReadSizedBuffer(Blob, Buffer);
      };
      if (Raise) {
        EXPECT_THROW(Read(), EOspreyError);
      } else {
        EXPECT_NO_THROW(Read());
        EXPECT_NE(Lib->StatusVector[1], 0);  // the failure is there to be seen
      }
      EXPECT_EQ(String(Buffer, 10), "----------");
    }
}

TEST_F(ReviewBlobSizedStall, ABlobOfNoBytesTouchesNoBuffer) {
  SetBlob("", 0, nullptr, 0, 0);
  EXPECT_NO_THROW(Lib->BlobReadSizedBuffer(Blob, nullptr));
  SetBlob("", 0, nullptr, 0, 0);
  EXPECT_NO_THROW(Lib->BlobReadSizedBuffer(Blob, nullptr, 0));
  unsigned short Segs[] = {4};
  SetBlob("abcd", 4, Segs, 1, 4);
  char Buffer[5] = "----";
  Lib->BlobReadSizedBuffer(Blob, Buffer, 0);  // a cap of nothing reads nothing
  EXPECT_EQ(String(Buffer, 4), "----");
}

}  // namespace
}  // namespace kx::test
