// The INI application storage read from and written back to its text.
#include "KxAppIniStorage.h"
#include "StorageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return kxfuzz::StorageRoundTrip<kx::TKxAppIniFileStorage>(Data, Size);
}
