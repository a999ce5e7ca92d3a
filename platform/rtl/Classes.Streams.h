// Streams: the abstract byte stream and its file, handle, memory, string and
// resource descendants, plus the registry of resources compiled into the program.
//
// Positions and sizes are 64-bit. Read and Write return how many bytes moved;
// ReadBuffer and WriteBuffer insist on the full count and raise otherwise.
#pragma once

#include "Classes.Component.h"
#include "SysUtils.h"

namespace vcl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };
// The old integer spellings of the seek origins.
constexpr Word soFromBeginning = 0;
constexpr Word soFromCurrent = 1;
constexpr Word soFromEnd = 2;

// Opens a new file (or truncates an existing one) for reading and writing. A
// share mode may be or-ed in; the access bits (fmOpenRead...) come from SysUtils.
constexpr Integer fmCreate = 0xFF00;

// ---------------------------------------------------------------------------
// TStream
// ---------------------------------------------------------------------------
class TStream : public TObject {
  VCL_DECLARE_CLASS(TStream, TObject)
 public:
  // Moves up to Count bytes; returns how many moved (0 at the end of the stream).
  virtual Integer Read(void* Buffer, Integer Count) = 0;
  virtual Integer Write(const void* Buffer, Integer Count) = 0;
  // Returns the new position. Seeking past the end is allowed; writing there
  // fills the gap with zero bytes.
  virtual Int64 Seek(Int64 Offset, TSeekOrigin Origin) = 0;

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 Pos) { Seek(Pos, soBeginning); }
  virtual Int64 Size();
  // Streams that cannot change size raise EStreamError.
  virtual void SetSize(Int64 NewSize);

  // Raise EReadError "Stream read error" / EWriteError "Stream write error"
  // when fewer than Count bytes move.
  void ReadBuffer(void* Buffer, Int64 Count);
  void WriteBuffer(const void* Buffer, Int64 Count);
  // Copies Count bytes from Source's current position; Count 0 copies the
  // whole of Source from its start. Returns the bytes copied.
  Int64 CopyFrom(TStream* Source, Int64 Count);

  // Component streaming in the binary form format (implemented with the reader
  // and writer). ReadComponent creates the component from the stream's class
  // name when Instance is null.
  TComponent* ReadComponent(TComponent* Instance);
  void WriteComponent(TComponent* Instance);
  void WriteDescendent(TComponent* Instance, TComponent* Ancestor);
  // The same wrapped in a resource header (RT_RCDATA, the upper-cased name).
  TComponent* ReadComponentRes(TComponent* Instance);
  void WriteComponentRes(const String& ResName, TComponent* Instance);
  void WriteDescendentRes(const String& ResName, TComponent* Instance, TComponent* Ancestor);
  // Resource header: WriteResourceHeader leaves room for the size, which
  // FixupResourceHeader fills in once the data has been written.
  void WriteResourceHeader(const String& ResName, Int64& FixupInfo);
  void FixupResourceHeader(Int64 FixupInfo);
  // Skips a resource header; raises EInvalidImage when there is none.
  void ReadResHeader();
};

// ---------------------------------------------------------------------------
// THandleStream, TFileStream
// ---------------------------------------------------------------------------
class THandleStream : public TStream {
  VCL_DECLARE_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(THandle AHandle) : FHandle(AHandle) {}
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  void SetSize(Int64 NewSize) override;
  THandle Handle() const { return FHandle; }

 protected:
  THandle FHandle;
};

// Share modes are advisory locks (flock) held while the stream is open:
// fmShareExclusive and fmShareDenyRead take an exclusive lock, every other
// mode a shared one, so an exclusive open fails while the file is open
// elsewhere through a TFileStream, and any open fails while one holds it
// exclusively.
class TFileStream : public THandleStream {
  VCL_DECLARE_CLASS(TFileStream, THandleStream)
 public:
  // Raises EFCreateError / EFOpenError naming the file and the OS's reason.
  TFileStream(const String& AFileName, Integer Mode);
  TFileStream(const String& AFileName, Integer Mode, Cardinal Rights);
  ~TFileStream() override;
  const String& FileName() const { return FFileName; }

 private:
  void Open(Integer Mode, Cardinal Rights);
  String FFileName;
};

// ---------------------------------------------------------------------------
// Memory streams
// ---------------------------------------------------------------------------
class TCustomMemoryStream : public TStream {
  VCL_DECLARE_CLASS(TCustomMemoryStream, TStream)
 public:
  Integer Read(void* Buffer, Integer Count) override;
  // A plain view over memory it does not own cannot be written.
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return FSize; }
  void* Memory() const { return FMemory; }
  void SaveToStream(TStream* Stream);
  void SaveToFile(const String& FileName);

 protected:
  // Makes the stream a view over Ptr (not owned).
  void SetPointer(void* Ptr, Int64 ASize);
  void* FMemory = nullptr;
  Int64 FSize = 0;
  Int64 FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  VCL_DECLARE_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;
  Integer Write(const void* Buffer, Integer Count) override;
  // Growing fills with zero bytes; the position is kept unless it lies past
  // the new end.
  void SetSize(Int64 NewSize) override;
  void Clear();
  Int64 Capacity() const { return FCapacity; }
  void SetCapacity(Int64 NewCapacity);
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& FileName);

 private:
  void Grow(Int64 NeededSize);
  Int64 FCapacity = 0;
};

class TStringStream : public TStream {
  VCL_DECLARE_CLASS(TStringStream, TStream)
 public:
  explicit TStringStream(const String& AString = String()) : FDataString(AString) {}
  Integer Read(void* Buffer, Integer Count) override;
  Integer Write(const void* Buffer, Integer Count) override;
  Int64 Seek(Int64 Offset, TSeekOrigin Origin) override;
  Int64 Size() override { return Int64(FDataString.size()); }
  void SetSize(Int64 NewSize) override;
  // Up to Count bytes from the position on.
  String ReadString(Integer Count);
  void WriteString(const String& AString);
  const String& DataString() const { return FDataString; }

 private:
  String FDataString;
  Int64 FPosition = 0;
};

// ---------------------------------------------------------------------------
// Resources compiled into the program
//
// A unit registers its blobs at start-up (and unregisters them at shut-down):
//   static const unsigned char Form1Data[] = {...};
//   RegisterResource(RT_RCDATA, "TFORM1", Form1Data, sizeof Form1Data);
// Names and types are strings or small integer identifiers passed in the
// pointer (MAKEINTRESOURCE), as the OS API does; string names compare without
// regard to case. The module handle is accepted for the OS API's shape; every
// module shares one table.
// ---------------------------------------------------------------------------
using PResourceId = const char*;
#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(Id_) (reinterpret_cast<::vcl::PResourceId>(static_cast<uintptr_t>(Id_)))
#endif
#ifndef IS_INTRESOURCE
#define IS_INTRESOURCE(Id_) ((reinterpret_cast<uintptr_t>(Id_) >> 16) == 0)
#endif
#ifndef RT_RCDATA
#define RT_RCDATA MAKEINTRESOURCE(10)
#endif

// Bytes as upper-case hexadecimal digits, two a byte, and back. HexToBin
// takes either case and raises EConvertError for an odd number of digits or
// a character that is no hexadecimal digit.
String BinToHex(const String& Bytes);
String HexToBin(const String& Hex);

// Data is not copied: it must outlive its registration (static data does).
void RegisterResource(PResourceId ResType, PResourceId ResName, const void* Data, size_t Size);
// Keeps its own copy of the bytes: for resources built while running.
void RegisterResourceData(PResourceId ResType, PResourceId ResName, const String& Data);
void UnregisterResource(PResourceId ResType, PResourceId ResName);
bool ResourceExists(PResourceId ResType, PResourceId ResName);
bool FindResourceData(PResourceId ResType, PResourceId ResName, const void*& Data, size_t& Size);

// A read-only stream over a registered resource; EResNotFound "Resource %s
// not found" when there is none.
class TResourceStream : public TCustomMemoryStream {
  VCL_DECLARE_CLASS(TResourceStream, TCustomMemoryStream)
 public:
  TResourceStream(HINST Instance, const String& ResName, PResourceId ResType);
  TResourceStream(HINST Instance, PResourceId ResName, PResourceId ResType);
  static TResourceStream* CreateFromID(HINST Instance, Integer ResID, PResourceId ResType);
  // Raises EStreamError: resources are read-only.
  Integer Write(const void* Buffer, Integer Count) override;

 private:
  void Initialize(PResourceId ResName, PResourceId ResType);
  String FData;
};

}  // namespace vcl
