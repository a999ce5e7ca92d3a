// A multi-file archive: a plain run of entries, each a stored folder, a file
// name, the file's size, the size of its data and one zlib stream of the
// file's content (all integers little-endian, lengths in one byte).
//
// Unpacking never writes outside the target folder: a stored name with "..",
// an absolute path or a drive letter is refused before anything is written,
// as is a folder that leads out through a link. Each file is inflated into a
// temporary file beside its target and renamed over it only when its data
// proved whole, so a damaged or stopped entry leaves an existing file as it
// was. An entry must inflate to exactly the size it declares, and no entry
// may declare more than MaxFileSize bytes.
#pragma once

#include "KxComponent.h"

namespace kx {

using TProgressEvent = TEvent<void(TObject* Sender, Int64 Position, Int64 Total)>;
using TFileEvent = TEvent<void(TObject* Sender, const String& FileName)>;
using TFileBeforeWriteEvent = TEvent<void(TObject* Sender, const String& FileName, bool& WriteFile)>;
using TFileAfterWriteEvent = TEvent<void(TObject* Sender, const String& FileName, Int64 FileSize)>;

class TKxZlibMultiple : public TKxComponent {
  VCL_DECLARE_CLASS(TKxZlibMultiple, TKxComponent)
 public:
  // The most an entry can hold: its sizes are 32-bit fields.
  static constexpr Int64 MaxEntrySize = 0xFFFFFFFFLL;

  explicit TKxZlibMultiple(TComponent* AOwner);

  // Compresses FullFileName and appends its entry (Folder when StorePaths,
  // then Name) to Target. Nothing is appended when it fails or is stopped.
  void AddFile(const String& Name, const String& Folder, const String& FullFileName, TStream* Target);
  // One entry per listed file, each with its folder relative to the folder
  // all of them share. The caller owns the stream, positioned at 0.
  TMemoryStream* CompressFiles(TStrings* Files);
  // The same into FileName; an existing archive is replaced only once the
  // new one is complete.
  void CompressFiles(TStrings* Files, const String& FileName);
  // Every file of Directory (and, when Recursive, of its subfolders).
  TMemoryStream* CompressDirectory(const String& Directory, bool Recursive);
  void CompressDirectory(const String& Directory, bool Recursive, const String& FileName);
  // Unpacks the entries from the stream's position to its end into Directory.
  void DecompressStream(TStream* Stream, const String& Directory, bool Overwrite, bool KeepPaths);
  void DecompressFile(const String& FileName, const String& Directory, bool Overwrite, bool KeepPaths);
  // Appends folder + name of every entry to List, without inflating.
  void ListStoredFiles(const String& FileName, TStrings* List);

  // Ends the run in hand after its current chunk: the entry being made is
  // dropped and the run raises EAbort. A request is used up by the stop it
  // makes, and each run withdraws one left from before when it starts.
  void StopCompression();
  void StopDecompression();

  bool GetStorePaths() const { return FStorePaths; }
  void SetStorePaths(bool Value) { FStorePaths = Value; }
  bool GetIgnoreExclusive() const { return FIgnoreExclusive; }
  void SetIgnoreExclusive(bool Value) { FIgnoreExclusive = Value; }
  Integer GetCompressionLevel() const { return FCompressionLevel; }
  void SetCompressionLevel(Integer Value);
  bool GetForceDirectoriesFlag() const { return FForceDirectoriesFlag; }
  void SetForceDirectoriesFlag(bool Value) { FForceDirectoriesFlag = Value; }
  Int64 GetMaxFileSize() const { return FMaxFileSize; }
  void SetMaxFileSize(Int64 Value);

  TProgressEvent OnProgress;
  TFileEvent OnCompressingFile;
  TFileEvent OnCompressedFile;
  TNotifyEvent OnCompletedAction;
  TFileBeforeWriteEvent OnDecompressingFile;
  TFileAfterWriteEvent OnDecompressedFile;

 protected:
  virtual void DoProgress(Int64 Position, Int64 Total);

 private:
  struct TEntryHead;
  void CompressTree(const String& Root, const String& Relative, bool Recursive, TStream* Target,
                    const String& Skip1, const String& Skip2);
  void CompressListTo(TStrings* Files, TStream* Target);
  void SaveBeside(const String& FileName, const std::function<void(TStream*)>& Build);
  void UnpackEntry(TStream* Stream, const TEntryHead& Head, const String& Root, const String& RootReal,
                   bool Overwrite, bool KeepPaths);

  bool FStorePaths = true;
  bool FIgnoreExclusive = false;
  Integer FCompressionLevel = -1;
  bool FForceDirectoriesFlag = true;
  Int64 FMaxFileSize = MaxEntrySize;
  std::atomic<bool> FStopCompression{false};
  std::atomic<bool> FStopDecompression{false};
};

}  // namespace kx
