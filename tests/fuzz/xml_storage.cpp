// The XML application storage read from and written back to its text.
#include "KxAppXMLStorage.h"
#include "StorageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return kxfuzz::StorageRoundTrip<kx::TKxAppXMLFileStorage>(Data, Size);
}
