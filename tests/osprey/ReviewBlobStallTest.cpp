// A stalled blob read by handle into the caller's string: the error leaves
// no string of the reported length standing for the blob.
#include "ComponentTestSupport.h"

namespace kx::test {
namespace {

using RbsStall = void (*)(ISC_STATUS Status, int Times);

class ReviewBlobStall : public FakeClientTest {};

TEST_F(ReviewBlobStall, AStalledReadIntoAStringLeavesNoBlobBehind) {
  unsigned short Segs[] = {4};
  isc_blob_handle Blob = 11;
  SetBlob("abcd", 4, Segs, 1, 10);
  reinterpret_cast<RbsStall>(GetProcAddress(Module, "fake_set_blob_stall"))(0, 1000000);
  String S = "kept before";
  EXPECT_THROW(Lib->BlobReadString(Blob, S), EOspreyError);
  EXPECT_TRUE(S.empty()) << S.size() << " bytes left";
}

}  // namespace
}  // namespace kx::test
