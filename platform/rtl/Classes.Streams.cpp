/*
 * Implements streams over file descriptors, growable memory, strings and registered resources. The
 * derived classes supply Read, Write and Seek, and TStream builds complete transfers, copying,
 * sizing and resource headers on top of them. A single Read or Write may be short or return 0,
 * whereas ReadBuffer and WriteBuffer finish or throw. A process-wide table guarded by a mutex maps
 * resource type and name to bytes. A resource has to be registered there before a TResourceStream
 * can open it, and the stream then works on its own copy.
 */
#include "Classes.Streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace vcl {

VCL_CLASS(TStream, TObject)
VCL_CLASS_EX(THandleStream, TStream, nullptr, (void)0)
VCL_CLASS_EX(TFileStream, THandleStream, nullptr, (void)0)
VCL_CLASS(TCustomMemoryStream, TStream)
VCL_CLASS(TMemoryStream, TCustomMemoryStream)
VCL_CLASS(TStringStream, TStream)
VCL_CLASS_EX(TResourceStream, TCustomMemoryStream, nullptr, (void)0)

namespace {

// Largest single transfer handed to Read/Write, whose counts are 32-bit.
constexpr Int64 MaxChunk = 0x40000000;

// Position arithmetic that clamps instead of overflowing on hostile offsets.
Int64 SeekTarget(Int64 Base, Int64 Offset) {
  // The limit is tested by subtraction, as the sum itself could overflow. With Base at INT64_MAX -
  // 5, an offset of 10 gives INT64_MAX.
  if (Offset > 0 && Base > INT64_MAX - Offset) return INT64_MAX;
  if (Offset < 0 && Base < INT64_MIN - Offset) return INT64_MIN;
  return Base + Offset;
}

String ErrnoText(int Err) { return String(std::strerror(Err)); }

String QuoteMsg(const char* Fmt, const String& Name, const String& Reason) {
  // Fmt has the shape 'Cannot ... file "%s". %s'.
  String S(Fmt);
  auto P = S.find("%s");
  S.replace(P, 2, Name);
  // The search resumes behind the inserted name, so a file name that itself contains %s is left as
  // it is.
  P = S.find("%s", P + Name.size());
  S.replace(P, 2, Reason);
  return S;
}

}  // namespace

// ---------------------------------------------------------------------------
// TStream
// ---------------------------------------------------------------------------
Int64 TStream::Size() {
  // The size is found by seeking to the end and back, so the stream must be seekable, and its
  // position moves for a moment.
  Int64 Pos = Seek(0, soCurrent);
  Int64 Result = Seek(0, soEnd);
  Seek(Pos, soBeginning);
  return Result;
}

void TStream::SetSize(Int64) { throw EStreamError("Stream size cannot be changed"); }

void TStream::ReadBuffer(void* Buffer, Int64 Count) {
  auto* P = static_cast<char*>(Buffer);
  while (Count > 0) {
    // Read may deliver less than asked, so the loop goes on until Count is used up. A result of 0
    // stands for end of data as well as for an error.
    Integer N = Read(P, Integer(std::min(Count, MaxChunk)));
    if (N <= 0) throw EReadError("Stream read error");
    P += N;
    Count -= N;
  }
}

void TStream::WriteBuffer(const void* Buffer, Int64 Count) {
  auto* P = static_cast<const char*>(Buffer);
  while (Count > 0) {
    Integer N = Write(P, Integer(std::min(Count, MaxChunk)));
    if (N <= 0) throw EWriteError("Stream write error");
    P += N;
    Count -= N;
  }
}

Int64 TStream::CopyFrom(TStream* Source, Int64 Count) {
  if (!Source) throw EInvalidOperation("No stream to copy from");
  // Zero means the whole source from its start, while a positive count copies from the current
  // position. A size of -1, from a handle that cannot seek, is caught by the next check.
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->Size();
  }
  if (Count < 0) throw EReadError("Stream read error");
  Int64 Result = Count;
  constexpr Int64 BufSize = 0xF000;
  std::vector<char> Buffer(size_t(std::min(Count, BufSize)));
  while (Count > 0) {
    Int64 N = std::min(Count, BufSize);
    Source->ReadBuffer(Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Count -= N;
  }
  return Result;
}

// The resource header of a component resource: 0xFF, the type id 10 (RCDATA)
// as a word, the upper-cased name and a zero byte, the flags word 0x1030 and
// the size of the data as a 32-bit little-endian value.
void TStream::WriteResourceHeader(const String& ResName, Int64& FixupInfo) {
  String Name = ResName;
  for (char& C : Name)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  static const unsigned char Head[3] = {0xFF, 10, 0};
  WriteBuffer(Head, 3);
  WriteBuffer(Name.c_str(), Int64(Name.size()) + 1);
  static const unsigned char Flags[2] = {0x30, 0x10};
  WriteBuffer(Flags, 2);
  // The size is not known yet, so four zero bytes hold its place. FixupResourceHeader needs this
  // position and must be called while the stream stands at the end of the data.
  FixupInfo = Position();
  static const unsigned char Zero[4] = {0, 0, 0, 0};
  WriteBuffer(Zero, 4);
}

void TStream::FixupResourceHeader(Int64 FixupInfo) {
  Int64 End = Position();
  // The data starts behind the four size bytes. With the field at 10 and the stream at 114, it is
  // 114 - 10 - 4 = 100 bytes long.
  Int64 DataSize = End - FixupInfo - 4;
  if (DataSize < 0 || DataSize > Int64(UINT32_MAX)) throw EWriteError("Stream write error");
  uint32_t V = uint32_t(DataSize);
  unsigned char B[4] = {Byte(V), Byte(V >> 8), Byte(V >> 16), Byte(V >> 24)};
  SetPosition(FixupInfo);
  WriteBuffer(B, 4);
  // Back to the end, so that later writes follow the data instead of overwriting it.
  SetPosition(End);
}

void TStream::ReadResHeader() {
  unsigned char Head[3];
  if (Read(Head, 3) != 3 || Head[0] != 0xFF || Head[1] != 10 || Head[2] != 0)
    throw EInvalidImage("Invalid stream format");
  // Names are bounded so a header without a terminator cannot run on forever.
  for (int I = 0;; ++I) {
    char C;
    if (I > 4096 || Read(&C, 1) != 1) throw EInvalidImage("Invalid stream format");
    if (C == 0) break;
  }
  // Passes over the flags word and the size, which leaves the stream at the first byte of the
  // data.
  unsigned char Rest[6];
  if (Read(Rest, 6) != 6) throw EInvalidImage("Invalid stream format");
}

// ---------------------------------------------------------------------------
// THandleStream, TFileStream
// ---------------------------------------------------------------------------
Integer THandleStream::Read(void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  ssize_t N;
  // A call interrupted by a signal is repeated. Other errors come back as 0, like end of file, and
  // ReadBuffer turns both into EReadError.
  do N = ::read(int(FHandle), Buffer, size_t(Count));
  while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : Integer(N);
}

Integer THandleStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0) return 0;
  ssize_t N;
  do N = ::write(int(FHandle), Buffer, size_t(Count));
  while (N < 0 && errno == EINTR);
  return N < 0 ? 0 : Integer(N);
}

Int64 THandleStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  int Whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  off_t R = ::lseek(int(FHandle), off_t(Offset), Whence);
  return R < 0 ? -1 : Int64(R);
}

void THandleStream::SetSize(Int64 NewSize) {
  Int64 Pos = Position();
  if (NewSize < 0 || ::ftruncate(int(FHandle), off_t(NewSize)) != 0)
    throw EStreamError("Stream size cannot be changed: " + ErrnoText(errno));
  // Cutting a file does not move the descriptor's offset. Left beyond the new end, it would make
  // the next write leave a gap.
  if (Pos > NewSize) SetPosition(NewSize);
}

TFileStream::TFileStream(const String& AFileName, Integer Mode)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(AFileName) {
  Open(Mode, 0666);
}

TFileStream::TFileStream(const String& AFileName, Integer Mode, Cardinal Rights)
    : THandleStream(INVALID_HANDLE_VALUE), FFileName(AFileName) {
  Open(Mode, Rights);
}

void TFileStream::Open(Integer Mode, Cardinal Rights) {
  bool Create = (Mode & fmCreate) == fmCreate;
  int Flags = O_CLOEXEC;
  if (Create) {
    Flags |= O_RDWR | O_CREAT;
    // Truncating happens after the lock is taken, so a file held exclusively
    // elsewhere keeps its contents.
  } else {
    switch (Mode & 3) {
      case fmOpenWrite: Flags |= O_WRONLY; break;
      case fmOpenReadWrite: Flags |= O_RDWR; break;
      default: Flags |= O_RDONLY; break;
    }
  }
  const char* Fmt = Create ? "Cannot create file \"%s\". %s" : "Cannot open file \"%s\". %s";
  // Throws on each call, so control does not come back from Fail. The exception class tells
  // creating from opening.
  auto Fail = [&](const String& Reason) -> void {
    if (Create) throw EFCreateError(QuoteMsg(Fmt, FFileName, Reason));
    throw EFOpenError(QuoteMsg(Fmt, FFileName, Reason));
  };
  int Fd = ::open(FFileName.c_str(), Flags, mode_t(Rights));
  if (Fd < 0) Fail(ErrnoText(errno));
  struct stat St;
  // The system lets a directory be opened for reading, so it is refused here.
  if (::fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
    ::close(Fd);
    Fail(ErrnoText(EISDIR));
  }
  Integer Share = Mode & 0xF0;
  // Exclusive and deny-read modes take the exclusive lock, other modes the shared one, so openers
  // of the second kind can coexist. The lock is advisory and holds back just those who also use
  // flock. LOCK_NB makes a conflict fail at once instead of waiting.
  int Lock = (Share == fmShareExclusive || Share == fmShareDenyRead) ? LOCK_EX : LOCK_SH;
  int Rc;
  do Rc = ::flock(Fd, Lock | LOCK_NB);
  while (Rc != 0 && errno == EINTR);
  if (Rc != 0) {
    // Saved first, because close may change errno.
    int Err = errno;
    ::close(Fd);
    if (Err == EWOULDBLOCK)
      Fail("The process cannot access the file because it is being used by another process.");
    Fail(ErrnoText(Err));
  }
  if (Create && ::ftruncate(Fd, 0) != 0) {
    int Err = errno;
    ::close(Fd);
    Fail(ErrnoText(Err));
  }
  // Stored last, once nothing can fail. When a constructor throws, its class's destructor does not
  // run, which is why the failure paths above close Fd themselves.
  FHandle = THandle(Fd);
}

TFileStream::~TFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) ::close(int(FHandle));
}

// ---------------------------------------------------------------------------
// TCustomMemoryStream, TMemoryStream
// ---------------------------------------------------------------------------
void TCustomMemoryStream::SetPointer(void* Ptr, Int64 ASize) {
  // The block is neither copied nor freed here. Its lifetime is up to the derived class.
  FMemory = Ptr;
  FSize = ASize;
}

Integer TCustomMemoryStream::Read(void* Buffer, Integer Count) {
  // Seek does not confine the position to the data, so it can be negative or past the end. Both
  // read as end of data.
  if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
  Int64 N = std::min<Int64>(Count, FSize - FPosition);
  std::memcpy(Buffer, static_cast<char*>(FMemory) + FPosition, size_t(N));
  FPosition += N;
  return Integer(N);
}

// Returning 0 makes WriteBuffer throw, so this class is read-only unless a derived class overrides
// Write.
Integer TCustomMemoryStream::Write(const void*, Integer) { return 0; }

Int64 TCustomMemoryStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
  FPosition = SeekTarget(Base, Offset);
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to save to");
  // Writes the whole block from its start and leaves FPosition alone.
  if (FSize > 0) Stream->WriteBuffer(FMemory, FSize);
}

void TCustomMemoryStream::SaveToFile(const String& FileName) {
  TFileStream F(FileName, fmCreate);
  SaveToStream(&F);
}

TMemoryStream::~TMemoryStream() { std::free(FMemory); }

void TMemoryStream::SetCapacity(Int64 NewCapacity) {
  // The capacity cannot fall below the data, so asking for 0 while data is present trims the block
  // to FSize.
  if (NewCapacity < FSize) NewCapacity = FSize;
  if (NewCapacity == FCapacity) return;
  if (NewCapacity == 0) {
    std::free(FMemory);
    FMemory = nullptr;
    FCapacity = 0;
    return;
  }
  if (uint64_t(NewCapacity) > SIZE_MAX) throw EOutOfMemory("Out of memory while expanding memory stream");
  // Kept in a separate pointer, because a failed realloc returns null but leaves the old block
  // valid. The stream is then unchanged.
  void* P = std::realloc(FMemory, size_t(NewCapacity));
  if (!P) throw EOutOfMemory("Out of memory while expanding memory stream");
  FMemory = P;
  FCapacity = NewCapacity;
}

void TMemoryStream::Grow(Int64 NeededSize) {
  if (NeededSize <= FCapacity) return;
  // Grow geometrically in 8 KB steps so appending byte by byte stays linear.
  constexpr Int64 Delta = 0x2000;
  // With a capacity of 8192 and a need of 8193 the target is 12288, rounded up to 16384. Near
  // INT64_MAX rounding would overflow, so the exact size is requested.
  Int64 Target = std::max(NeededSize, FCapacity + FCapacity / 2);
  if (Target > INT64_MAX - Delta) Target = NeededSize;
  else Target = (Target + Delta - 1) & ~(Delta - 1);
  SetCapacity(Target);
}

void TMemoryStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError("Stream size cannot be changed");
  Int64 Old = FSize;
  Grow(NewSize);
  // realloc leaves added memory uninitialised, so the new part is cleared. Shrinking keeps the
  // block and its capacity.
  if (NewSize > Old) std::memset(static_cast<char*>(FMemory) + Old, 0, size_t(NewSize - Old));
  FSize = NewSize;
  if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
  std::free(FMemory);
  FMemory = nullptr;
  FSize = FCapacity = FPosition = 0;
}

Integer TMemoryStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  if (FPosition > INT64_MAX - Count) return 0;
  Int64 End = FPosition + Count;
  if (End > FSize) {
    // Growing comes first, so that if it throws, size and position still describe the old data.
    // With size 10, position 15 and 3 bytes to write, bytes 10 to 14 are then cleared and the size
    // becomes 18.
    Grow(End);
    if (FPosition > FSize) std::memset(static_cast<char*>(FMemory) + FSize, 0, size_t(FPosition - FSize));
    FSize = End;
  }
  std::memcpy(static_cast<char*>(FMemory) + FPosition, Buffer, size_t(Count));
  FPosition = End;
  return Count;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
  if (!Stream) throw EInvalidOperation("No stream to load from");
  Stream->SetPosition(0);
  Int64 Count = Stream->Size();
  // Read into a fresh block so a failing source leaves this stream unchanged.
  TMemoryStream Tmp;
  Tmp.SetSize(Count);
  if (Count > 0) Stream->ReadBuffer(Tmp.FMemory, Count);
  // After the swap Tmp owns the old block and frees it on leaving the function.
  std::swap(FMemory, Tmp.FMemory);
  std::swap(FSize, Tmp.FSize);
  std::swap(FCapacity, Tmp.FCapacity);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&F);
}

// ---------------------------------------------------------------------------
// TStringStream
// ---------------------------------------------------------------------------
Integer TStringStream::Read(void* Buffer, Integer Count) {
  Int64 Len = Int64(FDataString.size());
  if (Count <= 0 || FPosition < 0 || FPosition >= Len) return 0;
  Int64 N = std::min<Int64>(Count, Len - FPosition);
  std::memcpy(Buffer, FDataString.data() + FPosition, size_t(N));
  FPosition += N;
  return Integer(N);
}

Integer TStringStream::Write(const void* Buffer, Integer Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  Int64 End = FPosition + Count;
  // A write inside the text overwrites it. Just the part beyond the end enlarges the string, with
  // zero bytes in a gap.
  if (End > Int64(FDataString.size())) FDataString.resize(size_t(End), '\0');
  std::memcpy(FDataString.data() + FPosition, Buffer, size_t(Count));
  FPosition = End;
  return Count;
}

Int64 TStringStream::Seek(Int64 Offset, TSeekOrigin Origin) {
  Int64 Base = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : Int64(FDataString.size());
  FPosition = SeekTarget(Base, Offset);
  return FPosition;
}

void TStringStream::SetSize(Int64 NewSize) {
  if (NewSize < 0) throw EStreamError("Stream size cannot be changed");
  FDataString.resize(size_t(NewSize), '\0');
  if (FPosition > NewSize) FPosition = NewSize;
}

String TStringStream::ReadString(Integer Count) {
  Int64 Len = Int64(FDataString.size());
  // Counts are in bytes. Asking for more than is left returns the rest, and at the end the result
  // is empty.
  if (Count <= 0 || FPosition < 0 || FPosition >= Len) return String();
  Int64 N = std::min<Int64>(Count, Len - FPosition);
  String R = FDataString.substr(size_t(FPosition), size_t(N));
  FPosition += N;
  return R;
}

void TStringStream::WriteString(const String& AString) {
  // Neither length nor terminator is written, so a reader has to know the count.
  WriteBuffer(AString.data(), Int64(AString.size()));
}

// ---------------------------------------------------------------------------
// Resources
// ---------------------------------------------------------------------------
namespace {

// Gives numbers and names one text form as table key. The number 10 becomes #10, the same key as
// the literal name #10. ASCII letters are folded to upper case, so lookups ignore their case.
String ResKey(PResourceId Id) {
  if (!Id) return String("#0");
  if (IS_INTRESOURCE(Id)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(Id));
  String S(Id);
  for (char& C : S)
    if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
  return S;
}

String ResDisplayName(PResourceId Id) {
  if (Id && IS_INTRESOURCE(Id)) return std::to_string(reinterpret_cast<uintptr_t>(Id));
  return Id ? String(Id) : String();
}

// Data points either into the caller's memory, with Owned null, or into the string held by Owned.
// Copies of an entry share that string, so Data stays valid in them.
struct TResourceEntry {
  const void* Data = nullptr;
  size_t Size = 0;
  std::shared_ptr<String> Owned;
};

struct TResourceTable {
  std::mutex Lock;
  std::map<std::pair<String, String>, TResourceEntry> Entries;
};

TResourceTable& Resources() {
  static TResourceTable* T = new TResourceTable;  // outlives static destructors
  return *T;
}

}  // namespace

void RegisterResource(PResourceId ResType, PResourceId ResName, const void* Data, size_t Size) {
  auto& T = Resources();
  std::lock_guard<std::mutex> G(T.Lock);
  // Just the pointer is kept, so the caller's bytes must stay in place until the entry is removed
  // or replaced. Registering the same type and name again replaces the entry.
  T.Entries[{ResKey(ResType), ResKey(ResName)}] = TResourceEntry{Data, Size, nullptr};
}

void RegisterResourceData(PResourceId ResType, PResourceId ResName, const String& Data) {
  // The entry shares ownership of this copy, so the caller's string may go away after the call.
  auto Owned = std::make_shared<String>(Data);
  auto& T = Resources();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Entries[{ResKey(ResType), ResKey(ResName)}] = TResourceEntry{Owned->data(), Owned->size(), Owned};
}

void UnregisterResource(PResourceId ResType, PResourceId ResName) {
  auto& T = Resources();
  std::lock_guard<std::mutex> G(T.Lock);
  T.Entries.erase({ResKey(ResType), ResKey(ResName)});
}

bool FindResourceData(PResourceId ResType, PResourceId ResName, const void*& Data, size_t& Size) {
  auto& T = Resources();
  std::lock_guard<std::mutex> G(T.Lock);
  auto It = T.Entries.find({ResKey(ResType), ResKey(ResName)});
  // On failure both outputs are left untouched. On success the pointer is good for as long as the
  // resource stays registered, because the lock ends with this call.
  if (It == T.Entries.end()) return false;
  Data = It->second.Data;
  Size = It->second.Size;
  return true;
}

bool ResourceExists(PResourceId ResType, PResourceId ResName) {
  const void* D;
  size_t S;
  return FindResourceData(ResType, ResName, D, S);
}

TResourceStream::TResourceStream(HINST, const String& ResName, PResourceId ResType) {
  // One table serves the whole process, so the instance handle has no influence on the lookup.
  Initialize(ResName.c_str(), ResType);
}

TResourceStream::TResourceStream(HINST, PResourceId ResName, PResourceId ResType) {
  Initialize(ResName, ResType);
}

TResourceStream* TResourceStream::CreateFromID(HINST Instance, Integer ResID, PResourceId ResType) {
  // The number travels as a pointer value, which ResKey turns back into a number. The caller owns
  // the returned stream.
  return new TResourceStream(Instance, MAKEINTRESOURCE(ResID), ResType);
}

void TResourceStream::Initialize(PResourceId ResName, PResourceId ResType) {
  // A copy keeps the stream valid should the resource be unregistered while
  // it is open (a package unloading).
  auto& T = Resources();
  {
    // Held across lookup and copy, since another thread could otherwise remove the entry in
    // between.
    std::lock_guard<std::mutex> G(T.Lock);
    auto It = T.Entries.find({ResKey(ResType), ResKey(ResName)});
    if (It == T.Entries.end())
      throw EResNotFound("Resource " + ResDisplayName(ResName) + " not found");
    FData.assign(static_cast<const char*>(It->second.Data), It->second.Size);
  }
  // Reads go straight to the buffer of FData, so the string must not be modified from here on.
  SetPointer(FData.data(), Int64(FData.size()));
}

Integer TResourceStream::Write(const void*, Integer) {
  // Throws instead of returning 0 as the base class does, so a direct call to Write is noticed
  // too.
  throw EStreamError("Can't write to a read-only resource stream");
}

String BinToHex(const String& Bytes) {
  static const char Digits[] = "0123456789ABCDEF";
  String R;
  R.reserve(Bytes.size() * 2);
  // Taken as unsigned, since a negative char would index outside Digits. The byte 0x3A gives 3 and
  // A.
  for (unsigned char B : Bytes) {
    R += Digits[B >> 4];
    R += Digits[B & 15];
  }
  return R;
}

String HexToBin(const String& Hex) {
  auto Nibble = [](char C) -> int {
    if (C >= '0' && C <= '9') return C - '0';
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    if (C >= 'a' && C <= 'f') return C - 'a' + 10;
    throw EConvertError("'" + String(1, C) + "' is not a hexadecimal digit");
  };
  // Each byte takes two digits: the pair 3a yields 3 * 16 + 10 = 58. Upper and lower case may be
  // mixed, and empty input gives an empty result.
  if (Hex.size() % 2) throw EConvertError("Hexadecimal data have an odd number of digits");
  String R(Hex.size() / 2, '\0');
  for (size_t I = 0; I < R.size(); ++I) R[I] = char(Nibble(Hex[2 * I]) << 4 | Nibble(Hex[2 * I + 1]));
  return R;
}

}  // namespace vcl
