/*
 * Binds the client library at run time: Load opens it and fills a table of addresses, through
 * which Call and the blob-stream steps reach it. Names and index constants come from one macro
 * list, so slot i holds the address of name i. Load and Unload change the handle and the table
 * under a recursive lock; getb, putb and putbx take none, so their caller must keep the library
 * loaded meanwhile.
 */
#include "KxOspreyBase.h"

#include "DynLibs.h"
#include "KxOspreyConst.h"
#include "SysUtils.h"

namespace kx {

VCL_CLASS(TOspreyBaseLibrary, TObject)

static_assert(sizeof(XSQLVAR) == 160, "descriptor entries follow the 64-bit client library");
// Fields of 2, 8, 4, 2 and 2 bytes with 2 of padding end at 20; the pointers in XSQLVAR need
// 8-byte alignment, which moves the array to 24.
static_assert(XSQLDA_HEADER == 24, "descriptor header follows the 64-bit client library");

namespace {

const char* const EntryNames[ep_Count] = {
#define KX_OSPREY_NAME(N) #N,
    KX_OSPREY_ENTRY_POINTS(KX_OSPREY_NAME)
#undef KX_OSPREY_NAME
};

// A name the loader resolves in its own directories, or an absolute path;
// a relative path would load whatever the current folder holds.
bool AcceptableLibraryName(const String& Name) {
  if (Name.empty()) return false;
  if (Name[0] == '/') return true;
  return Name.find('/') == String::npos;
}

}  // namespace

TOspreyBaseLibrary::TOspreyBaseLibrary() = default;

TOspreyBaseLibrary::~TOspreyBaseLibrary() { Unload(); }

const char* TOspreyBaseLibrary::EntryName(TOspreyEntry E) { return EntryNames[E]; }

bool TOspreyBaseLibrary::Load(const String& LibraryName) {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (Loaded()) return true;
  if (!AcceptableLibraryName(LibraryName))
    throw Exception(Format(EOsprey_CANTLOADLIB, {LibraryName}));
  FHandle = LoadLibrary(LibraryName);
  if (FHandle == 0) throw Exception(Format(EOsprey_CANTLOADLIB, {LibraryName}));
  bool All = true;
  for (int i = 0; i < ep_Count; ++i) {
    FEntries[i] = GetProcAddress(FHandle, EntryNames[i]);
    All = All && FEntries[i] != nullptr;
  }
  if (All) return true;
  // A partly filled table is not kept. Unload takes the lock this method still holds, which works
  // because the mutex is recursive.
  Unload();
  throw Exception(EOsprey_INVALIDEIBVERSION);
}

bool TOspreyBaseLibrary::Unload() {
  std::lock_guard<std::recursive_mutex> G(FLock);
  if (!Loaded()) return true;
  bool Result = FreeLibrary(FHandle);
  FHandle = 0;
  for (auto& E : FEntries) E = nullptr;
  return Result;
}

void* TOspreyBaseLibrary::OptionalEntry(const char* Name) const {
  return Loaded() ? GetProcAddress(FHandle, Name) : nullptr;
}

int TOspreyBaseLibrary::getb(BSTREAM* Stream) const {
  // A count of 1 drops to 0 and yields the buffered byte; the next call reaches -1 and asks
  // BLOB_get.
  if (--Stream->bstr_cnt < 0) return Call<int(BSTREAM*)>(ep_BLOB_get)(Stream);
  return static_cast<unsigned char>(*Stream->bstr_ptr++);
}

int TOspreyBaseLibrary::putb(char Ch, BSTREAM* Stream) const {
  --Stream->bstr_cnt;
  if (Ch == '\n' || Stream->bstr_cnt == 0) return Call<int(char, BSTREAM*)>(ep_BLOB_put)(Ch, Stream);
  *Stream->bstr_ptr++ = Ch;
  return static_cast<unsigned char>(Ch);
}

int TOspreyBaseLibrary::putbx(char Ch, BSTREAM* Stream) const {
  if (--Stream->bstr_cnt == 0) return Call<int(char, BSTREAM*)>(ep_BLOB_put)(Ch, Stream);
  *Stream->bstr_ptr++ = Ch;
  return static_cast<unsigned char>(Ch);
}

void ADD_SPB_LENGTH(uint8_t*& P, SmallInt Length) {
  *P++ = uint8_t(Length & 0xFF);
  *P++ = uint8_t((uint16_t(Length) >> 8) & 0xFF);
}

void ADD_SPB_NUMERIC(uint8_t*& P, Integer Value) {
  // Shifting the unsigned value keeps negatives well defined: 258 gives 2, 1, 0, 0 and -1 gives
  // four bytes of 255.
  for (int i = 0; i < 4; ++i) *P++ = uint8_t((uint32_t(Value) >> (8 * i)) & 0xFF);
}

}  // namespace kx
