// Blob reads by handle at the small end: a blob of no bytes reads as empty
// through every form, leaves a sized buffer as it was, and a stream holding
// bytes of its own keeps them.
#include <cstring>

#include "OspreyTestSupport.h"
#include "Variants.h"

namespace kx::test {
namespace {

using ReviewBlobParts = FakeClientTest;

TEST_F(ReviewBlobParts, ABlobOfNoBytesReadsEmptyThroughEveryForm) {
  isc_blob_handle Blob = 11;
  for (int Reported : {0, 5}) {  // reported empty, or reported longer than the nothing that comes
    SCOPED_TRACE(Reported);
    SetBlob("", 0, nullptr, 0, Reported);
    String S = "old";
    Lib->BlobReadString(Blob, S);
    EXPECT_EQ(S, "");

    SetBlob("", 0, nullptr, 0, Reported);
    char Buf[6] = "-----";
    Lib->BlobReadSizedBuffer(Blob, Buf);
    EXPECT_STREQ(Buf, "-----");
    SetBlob("", 0, nullptr, 0, Reported);
    Lib->BlobReadSizedBuffer(Blob, Buf, 3);
    EXPECT_STREQ(Buf, "-----");

    SetBlob("", 0, nullptr, 0, Reported);
    Cardinal Size = 99;
    void* P = nullptr;
    Lib->BlobReadBuffer(Blob, Size, P);
    EXPECT_EQ(Size, 0u);
    std::free(P);

    SetBlob("", 0, nullptr, 0, Reported);
    Variant V;
    Lib->BlobReadVariant(Blob, V);
    EXPECT_EQ(VarArrayHighBound(V, 1) - VarArrayLowBound(V, 1) + 1, 0);

    SetBlob("", 0, nullptr, 0, Reported);
    TMemoryStream M;
    M.WriteBuffer("keep", 4);
    Lib->BlobSaveToStream(Blob, &M);
    EXPECT_EQ(M.Size(), 4);
    EXPECT_EQ(M.Position(), 0);
    EXPECT_EQ(std::memcmp(M.Memory(), "keep", 4), 0);
  }
}

}  // namespace
}  // namespace kx::test
