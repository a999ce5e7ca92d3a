// Lists and extracts the files of a Microsoft cabinet (.cab), read with
// libmspack.
//
// Extraction never writes outside the target folder: a stored name with
// "..", an absolute path or a drive letter is refused before anything is
// written, as is a folder that leads out through a link; a file larger than
// MaxFileSize is refused too. Each file is extracted into a temporary file
// beside its target and renamed over it, so a damaged file leaves an
// existing one as it was.
#pragma once

#include "KxComponent.h"

struct mscab_decompressor;
struct mscabd_cabinet;
struct mscabd_file;

namespace kx {

struct TCABInfo {
  String CabinetPath;
  String CabinetFile;
  String DiskName;
  Byte SetId = 0;
  Byte CabinetNumber = 0;
};

using TOnCABInfo = TEvent<void(TObject* Sender, const TCABInfo& CABInfo)>;
using TOnExtracted =
    TEvent<void(TObject* Sender, bool Successed, bool& Cont, const String& Source, const String& Dest)>;
using TOnExtractFile = TEvent<void(TObject* Sender, const String& FileName, const String& DestPath)>;
using TOnNeedNewCabinet = TEvent<void(TObject* Sender, bool& Cont, const TCABInfo& CABInfo, String& NewPath)>;

class TKxCABFile : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCABFile, TKxComponent)
 public:
  explicit TKxCABFile(TComponent* AOwner);
  ~TKxCABFile() override;

  // Fills Files with the names in the cabinet, in cabinet order; an
  // unreadable cabinet leaves it empty (and raises no OnFilesListed).
  void RefreshFiles();
  // Extracts every file below DestPath, keeping the cabinet's folders.
  // False when the cabinet cannot be read, a file fails or a handler stops.
  bool ExtractAll(const String& DestPath);
  // Extracts the file stored under FileName (folders included, letter case
  // ignored) to DestPath + FileName. False when there is no such file.
  bool ExtractFile(const String& FileName, const String& DestPath);

  String GetFileName() const { return FFileName; }
  void SetFileName(const String& Value);
  TStrings* GetFiles() const { return FFiles.get(); }
  void SetFiles(TStrings*) {}
  Int64 GetMaxFileSize() const { return FMaxFileSize; }
  void SetMaxFileSize(Int64 Value);

  TOnCABInfo OnCABInfo;
  TNotifyEvent OnFilesListed;
  TOnExtracted OnFileExtracted;
  TOnExtractFile OnStartFileExtraction;
  TOnNeedNewCabinet OnNeedNewCabinet;

 private:
  struct TCabinet;
  bool Extract(const String* Only, const String& DestPath);
  bool ExtractOne(mscab_decompressor* D, mscabd_file* F, const String& Name, const String& Rel,
                  const String& RootReal, const String& ShownTarget, const String& ShownFolder, bool& Success);
  bool JoinSet(TCabinet& Cab);

  String FFileName;
  std::unique_ptr<TStrings> FFiles;
  Int64 FMaxFileSize = 0xFFFFFFFFLL;
  mscab_decompressor* FCab = nullptr;
  String FNewPath;
};

}  // namespace kx
