// Blob reads into a buffer the caller sized: a read that the client library
// fails part way leaves the caller's bytes as they were, raised or with
// errors switched off, as the reads into a string, a new buffer or a
// variant give nothing then.
#include <cstring>

#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

using BsrStall = void (*)(ISC_STATUS Status, int Times);

class BlobSizedRead : public FakeClientTest {
 protected:
  // "abcd" of a blob reported as 10 bytes; the read after them fails with
  // a client error.
  void BsrFailAfterFourBytes() {
    static unsigned short Segs[] = {4};
    SetBlob("abcd", 4, Segs, 1, 10);
    reinterpret_cast<BsrStall>(GetProcAddress(Module, "fake_set_blob_stall"))(StatusOf7(), 1);
  }
  isc_blob_handle Blob = 11;
};

TEST_F(BlobSizedRead, AReadFailingPartWayLeavesTheCallersBufferAsItWas) {
  struct {
    const char* Name;
    bool Raise;
    bool Capped;  // the overload with a largest size
  } const Cases[] = {
      {"raised", true, false},
      {"raised, capped", true, true},
      {"errors off", false, false},
      {"errors off, capped", false, true},
  };
  for (const auto& C : Cases) {
    Lib->RaiseOnError = C.Raise;
    BsrFailAfterFourBytes();
    char Buffer[11] = "----------";
    auto Read = [&] {
      if (C.Capped)
        Lib->BlobReadSizedBuffer(Blob, Buffer, 8);
      else
        Lib->BlobReadSizedBuffer(Blob, Buffer);
    };
    if (C.Raise)
      EXPECT_THROW(Read(), EOspreyError) << C.Name;
    else
      EXPECT_NO_THROW(Read()) << C.Name;
    EXPECT_EQ(String(Buffer, 10), "----------") << C.Name;
  }
  Lib->RaiseOnError = true;
  // The other reads of the same failing blob give nothing either.
  BsrFailAfterFourBytes();
  String S = "kept?";
  EXPECT_THROW(Lib->BlobReadString(Blob, S), EOspreyError);
  EXPECT_TRUE(S.empty());
  Lib->RaiseOnError = false;
  BsrFailAfterFourBytes();
  Cardinal Size = 99;
  void* P = reinterpret_cast<void*>(1);
  Lib->BlobReadBuffer(Blob, Size, P);
  EXPECT_EQ(Size, 0u);
  EXPECT_EQ(P, nullptr);
}

TEST_F(BlobSizedRead, AReadThatGoesThroughFillsTheBuffer) {
  // Segments ending before the reported length give what came, and leave
  // the rest of the buffer alone; the cap stops the read at its size.
  unsigned short Segs[] = {4, 6};
  SetBlob("0123456789", 10, Segs, 2, 10);
  char Whole[11] = "----------";
  Lib->BlobReadSizedBuffer(Blob, Whole);
  EXPECT_EQ(String(Whole, 10), "0123456789");
  unsigned short One[] = {4};
  SetBlob("abcd", 4, One, 1, 10);
  char Early[11] = "----------";
  Lib->BlobReadSizedBuffer(Blob, Early);
  EXPECT_EQ(String(Early, 10), "abcd------");
  SetBlob("0123456789", 10, Segs, 2, 10);
  char Capped[11] = "----------";
  Lib->BlobReadSizedBuffer(Blob, Capped, 6);
  EXPECT_EQ(String(Capped, 10), "012345----");
}

}  // namespace
}  // namespace kx::test
