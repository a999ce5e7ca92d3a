// Blob reads by handle take room for the bytes as they arrive: a blob whose
// reported length is far beyond what its segments bring costs no room for
// the whole reported length before the first byte comes; a read that stalls
// says how far it came of the whole blob.
#include <atomic>
#include <cstring>
#include <functional>

#include "OspreyTestSupport.h"
#include "Variants.h"

#if defined(__SANITIZE_ADDRESS__)
#define BGR_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BGR_HOOKS 1
#endif
#endif
#ifdef BGR_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*Malloc)(const volatile void*, size_t),
                                                         void (*Free)(const volatile void*));
#endif

namespace kx::test {
namespace {

// The largest single allocation made while BgrWatching is set.
std::atomic<bool> BgrWatching{false};
std::atomic<size_t> BgrLargest{0};
#ifdef BGR_HOOKS
void BgrOnMalloc(const volatile void*, size_t Size) {
  if (!BgrWatching) return;
  size_t Was = BgrLargest;
  while (Size > Was && !BgrLargest.compare_exchange_weak(Was, Size)) {
  }
}
void BgrOnFree(const volatile void*) {}
#endif

using BgrStall = void (*)(ISC_STATUS Status, int Times);

class BlobGrowRead : public FakeClientTest {
 protected:
  void SetUp() override {
    FakeClientTest::SetUp();
#ifdef BGR_HOOKS
    static const bool Installed = __sanitizer_install_malloc_and_free_hooks(BgrOnMalloc, BgrOnFree) != 0;
    HooksOn = Installed;
#endif
  }
  // The largest allocation Read makes.
  template <class TRead>
  size_t BgrLargestDuring(TRead&& Read) {
    BgrLargest = 0;
    BgrWatching = true;
    Read();
    BgrWatching = false;
    return BgrLargest;
  }
  bool HooksOn = false;
  isc_blob_handle Blob = 11;
};

// A blob reported at 64 MB whose segments bring four bytes: every read
// gives the four bytes, and none takes room near the reported length.
TEST_F(BlobGrowRead, AnOverstatedLengthCostsNoRoomBeforeTheBytesCome) {
  if (!HooksOn) GTEST_SKIP() << "the allocations are watched through the address sanitizer's hooks";
  constexpr int Reported = 64 << 20;
  constexpr size_t Bound = 4u << 20;  // a part of the read, with room to spare
  struct TCase {
    const char* Name;
    std::function<String(TOspreyLibrary&, isc_blob_handle&)> Read;
  };
  const TCase Cases[] = {
      {"sized buffer", [](TOspreyLibrary& L, isc_blob_handle& B) {
         char Buf[9] = "--------";
         L.BlobReadSizedBuffer(B, Buf);
         return String(Buf, 8);
       }},
      {"sized buffer with a cap", [](TOspreyLibrary& L, isc_blob_handle& B) {
         char Buf[9] = "--------";
         L.BlobReadSizedBuffer(B, Buf, Cardinal(Reported));
         return String(Buf, 8);
       }},
      {"string", [](TOspreyLibrary& L, isc_blob_handle& B) { return L.BlobReadString(B); }},
      {"new buffer", [](TOspreyLibrary& L, isc_blob_handle& B) {
         Cardinal Size = 0;
         void* P = nullptr;
         L.BlobReadBuffer(B, Size, P);
         String S(static_cast<const char*>(P), Size);
         std::free(P);
         return S;
       }},
      {"variant", [](TOspreyLibrary& L, isc_blob_handle& B) {
         Variant V;
         L.BlobReadVariant(B, V);
         const Integer N = VarArrayHighBound(V, 1) + 1;
         String S(static_cast<const char*>(VarArrayLock(V)), size_t(N));
         VarArrayUnlock(V);
         return S;
       }},
      {"stream", [](TOspreyLibrary& L, isc_blob_handle& B) {
         TMemoryStream M;
         L.BlobSaveToStream(B, &M);
         return String(static_cast<const char*>(M.Memory()), size_t(M.Size()));
       }},
  };
  const char* Expected[] = {"abcd----", "abcd----", "abcd", "abcd", "abcd", "abcd"};
  size_t N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    unsigned short Segs[] = {4};
    SetBlob("abcd", 4, Segs, 1, Reported);
    String Got;
    const size_t Largest = BgrLargestDuring([&] { Got = C.Read(*Lib, Blob); });
    EXPECT_EQ(Got, Expected[N++]);
    EXPECT_GT(Largest, 0u);  // the hooks see the read's own allocations
    EXPECT_LT(Largest, Bound);
  }
}

// Bytes beyond one part of the read still come whole, in every read.
TEST_F(BlobGrowRead, ABlobLongerThanAPartReadsWhole) {
  String Data(150000, '\0');
  for (size_t I = 0; I < Data.size(); ++I) Data[I] = char('a' + I % 23);
  unsigned short Segs[] = {60000, 60000, 30000};
  SetBlob(Data.data(), int(Data.size()), Segs, 3, int(Data.size()));
  EXPECT_EQ(Lib->BlobReadString(Blob), Data);
  SetBlob(Data.data(), int(Data.size()), Segs, 3, int(Data.size()));
  String Into(Data.size(), '-');
  Lib->BlobReadSizedBuffer(Blob, Into.data());
  EXPECT_EQ(Into, Data);
  SetBlob(Data.data(), int(Data.size()), Segs, 3, int(Data.size()));
  Cardinal Size = 0;
  void* P = nullptr;
  Lib->BlobReadBuffer(Blob, Size, P);
  ASSERT_EQ(Size, Data.size());
  EXPECT_EQ(std::memcmp(P, Data.data(), Size), 0);
  std::free(P);
}

// A read that stalls in a blob reported longer than one part names the
// bytes read of the whole reported length.
TEST_F(BlobGrowRead, AStallTellsHowFarTheWholeBlobCame) {
  constexpr int Reported = 3000000;
  Lib->RaiseOnError = true;
  for (const char* Which : {"string", "stream", "sized buffer", "new buffer"}) {
    SCOPED_TRACE(Which);
    unsigned short Segs[] = {4};
    SetBlob("abcd", 4, Segs, 1, Reported);
    reinterpret_cast<BgrStall>(GetProcAddress(Module, "fake_set_blob_stall"))(0, 1000000);
    try {
      if (std::strcmp(Which, "string") == 0) {
        Lib->BlobReadString(Blob);
      } else if (std::strcmp(Which, "stream") == 0) {
        TMemoryStream M;
        Lib->BlobSaveToStream(Blob, &M);
      } else if (std::strcmp(Which, "sized buffer") == 0) {
        char Buf[8];
        Lib->BlobReadSizedBuffer(Blob, Buf);
      } else {
        Cardinal Size = 0;
        void* P = nullptr;
        Lib->BlobReadBuffer(Blob, Size, P);
        std::free(P);
      }
      ADD_FAILURE() << "no error";
    } catch (const EOspreyError& E) {
      EXPECT_NE(E.Message().find("4 of 3000000 bytes"), String::npos) << E.Message();
    }
  }
}

}  // namespace
}  // namespace kx::test
