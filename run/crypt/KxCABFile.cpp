#include "KxCABFile.h"

#include <mspack.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>

#include "vcl/ComponentWatch.h"
#include "KxCryptConst.h"
#include "KxSafePath.internal.h"
#include "SysUtils.h"

namespace kx {

namespace {

// Cabinet names are UTF-8 when the file says so, else ISO-8859-1; their
// folders are shown with "/".
String CabName(const mscabd_file* F) {
  String Raw = F->filename ? F->filename : "";
  bool Utf = F->attribs & MSCAB_ATTRIB_UTF_NAME;
  String Out;
  for (unsigned char C : Raw) {
    if (C == '\\') {
      Out += '/';
    } else if (C < 0x80 || Utf) {
      Out += char(C);
    } else {
      Out += char(0xC0 | (C >> 6));
      Out += char(0x80 | (C & 0x3F));
    }
  }
  return Out;
}

// The stored name with both delimiters taken as one, for comparisons.
String CabPlain(const String& Name) {
  String Out;
  for (const String& P : ZmSplit(Name)) Out += (Out.empty() ? "" : "/") + P;
  return Out;
}

// Whether a file of the cabinet continues in the next cabinet of its set:
// its folder index in the file table is "continued to next" (0xFFFE) or
// "continued from previous and to next" (0xFFFF). Only then is the next
// cabinet needed. A table that cannot be read counts as continuing.
bool CabContinuesToNext(const mscabd_cabinet* C) {
  if (!C->filename) return true;
  std::ifstream In(C->filename, std::ios::binary);
  auto Read = [&](Int64 At, unsigned char* Buf, size_t N) {
    In.seekg(std::streamoff(At));
    return bool(In.read(reinterpret_cast<char*>(Buf), std::streamsize(N)));
  };
  unsigned char Head[36];
  if (!Read(C->base_offset, Head, sizeof Head) || memcmp(Head, "MSCF", 4) != 0) return true;
  uint32_t FilesAt = uint32_t(Head[16]) | uint32_t(Head[17]) << 8 | uint32_t(Head[18]) << 16 | uint32_t(Head[19]) << 24;
  unsigned Count = unsigned(Head[28]) | unsigned(Head[29]) << 8;
  Int64 At = C->base_offset + Int64(FilesAt);
  for (unsigned I = 0; I < Count; ++I) {
    unsigned char Entry[16];
    if (!Read(At, Entry, sizeof Entry)) return true;
    unsigned Folder = unsigned(Entry[8]) | unsigned(Entry[9]) << 8;
    if (Folder == 0xFFFE || Folder == 0xFFFF) return true;
    At += 16;
    // The name, up to its terminator.
    for (int K = 0;; ++K) {
      int Ch = In.get();
      if (Ch == EOF || K > 1024) return true;
      ++At;
      if (Ch == 0) break;
    }
  }
  return false;
}

}  // namespace

// An open cabinet (and those appended to it), closed with the object.
// The library keeps the file names it was given, so they live here too.
// It has a decompressor of its own: a handler may free the component while
// the cabinet is open.
struct TKxCABFile::TCabinet {
  mscab_decompressor* D;
  std::vector<mscabd_cabinet*> Parts;
  std::list<String> Names;
  TCabinet() : D(mspack_create_cab_decompressor(nullptr)) {
    if (!D) throw EQuillException(RsEErrorSetupDll);
  }
  ~TCabinet() {
    // Closing the first closes the cabinets appended to it.
    if (!Parts.empty()) D->close(D, Parts.front());
    mspack_destroy_cab_decompressor(D);
  }
  TCabinet(const TCabinet&) = delete;
  TCabinet& operator=(const TCabinet&) = delete;
  mscabd_cabinet* Open(const String& Name) {
    Names.push_back(Name);
    return D->open(D, Names.back().c_str());
  }
};

VCL_CLASS_EX(TKxCABFile, TKxComponent, &DefaultFactory<TKxCABFile>, {
  Published<TKxCABFile>(Rec)
      .Prop("FileName", &TKxCABFile::GetFileName, &TKxCABFile::SetFileName)
      .Prop("Files", &TKxCABFile::GetFiles, &TKxCABFile::SetFiles)
      .Stored(false)
      .Prop("OnCABInfo", &TKxCABFile::OnCABInfo)
      .Prop("OnFilesListed", &TKxCABFile::OnFilesListed)
      .Prop("OnFileExtracted", &TKxCABFile::OnFileExtracted)
      .Prop("OnStartFileExtraction", &TKxCABFile::OnStartFileExtraction)
      .Prop("OnNeedNewCabinet", &TKxCABFile::OnNeedNewCabinet)
      .Prop("MaxFileSize", &TKxCABFile::GetMaxFileSize, &TKxCABFile::SetMaxFileSize)
      .Default(0xFFFFFFFFLL);
})

TKxCABFile::TKxCABFile(TComponent* AOwner) : TKxComponent(AOwner), FFiles(std::make_unique<TStringList>()) {
  int Check = MSPACK_ERR_OK;
  MSPACK_SYS_SELFTEST(Check);
  if (Check == MSPACK_ERR_OK) FCab = mspack_create_cab_decompressor(nullptr);
  if (!FCab) throw EQuillException(RsEErrorSetupDll);
}

TKxCABFile::~TKxCABFile() {
  if (FCab) mspack_destroy_cab_decompressor(FCab);
}

void TKxCABFile::SetFileName(const String& Value) {
  FFileName = Value;
  RefreshFiles();
}

void TKxCABFile::SetMaxFileSize(Int64 Value) {
  if (Value < 0) throw EKxArchiveError("MaxFileSize cannot be negative");
  FMaxFileSize = Value;
}

void TKxCABFile::RefreshFiles() {
  FFiles->Clear();
  if (FFileName.empty()) return;
  TCabinet Cab;
  mscabd_cabinet* C = Cab.Open(FFileName);
  if (!C) return;
  Cab.Parts.push_back(C);
  std::filesystem::path P(FFileName);
  TComponentWatch Watch(this);
  // A file holding several cabinets lists them one after the other.
  for (mscabd_cabinet* Part = C; Part; Part = Part->next) {
    if (OnCABInfo) {
      TCABInfo Info;
      Info.CabinetPath = P.parent_path().string();
      Info.CabinetFile = P.filename().string();
      Info.SetId = Byte(Part->set_id & 0xFF);
      Info.CabinetNumber = Byte(Part->set_index & 0xFF);
      OnCABInfo(this, Info);
      if (Watch.Gone()) return;
    }
    FFiles->BeginUpdate();
    for (mscabd_file* F = Part->files; F; F = F->next) FFiles->Add(CabName(F));
    FFiles->EndUpdate();
  }
  if (OnFilesListed) OnFilesListed(this);
}

bool TKxCABFile::ExtractAll(const String& DestPath) { return Extract(nullptr, DestPath); }

bool TKxCABFile::ExtractFile(const String& FileName, const String& DestPath) { return Extract(&FileName, DestPath); }

// Asks for and appends the next cabinets of a set, as long as a file of the
// last one continues in the next. False when a handler declines or a
// cabinet fails.
bool TKxCABFile::JoinSet(TCabinet& Cab) {
  for (;;) {
    mscabd_cabinet* Last = Cab.Parts.back();
    if (!(Last->flags & MSCAB_HDR_NEXTCAB) || !Last->nextname || !CabContinuesToNext(Last)) return true;
    std::filesystem::path Here(Last->filename ? Last->filename : FFileName.c_str());
    TCABInfo Info;
    Info.CabinetPath = Here.parent_path().string();
    Info.CabinetFile = Last->nextname;
    Info.DiskName = Last->nextinfo ? Last->nextinfo : "";
    Info.SetId = Byte(Last->set_id & 0xFF);
    Info.CabinetNumber = Byte((Last->set_index + 1) & 0xFF);
    bool Cont = true;
    String NewPath;
    if (!OnNeedNewCabinet) return false;
    TComponentWatch Watch(this);
    OnNeedNewCabinet(this, Cont, Info, NewPath);
    if (Watch.Gone() || !Cont) return false;
    FNewPath = NewPath;
    String Next = (NewPath.empty() ? Info.CabinetPath : ExcludeTrailingPathDelimiter(NewPath)) + "/" +
                  Info.CabinetFile;
    if (!NewPath.empty() && FileExists(NewPath)) Next = NewPath;
    mscabd_cabinet* C = Cab.Open(Next);
    if (!C) return false;
    if (Cab.D->append(Cab.D, Last, C) != MSPACK_ERR_OK) {
      Cab.D->close(Cab.D, C);
      return false;
    }
    Cab.Parts.push_back(C);
  }
}

bool TKxCABFile::Extract(const String* Only, const String& DestPath) {
  if (FFileName.empty()) return false;
  TCabinet Cab;
  mscabd_cabinet* C = Cab.Open(FFileName);
  if (!C) return false;
  Cab.Parts.push_back(C);
  if (!JoinSet(Cab)) return false;

  // Every file to extract is checked before the first is written.
  struct TPick {
    mscabd_file* F;
    String Name;
    String Rel;  // below DestPath: the stored name, or the name asked for
  };
  std::vector<TPick> Picks;
  for (mscabd_cabinet* Part = C; Part; Part = Part->next)
    for (mscabd_file* F = Part->files; F; F = F->next) {
      String Name = CabName(F);
      if (Only && !SameText(CabPlain(Name), CabPlain(*Only))) continue;
      if (Only && !Picks.empty()) continue;
      String Rel = Only ? *Only : Name;
      String Leaf = Rel;
      while (!Leaf.empty() && !ZmIsSeparator(Leaf.back())) Leaf.pop_back();
      String Folder = Leaf;
      Leaf = Rel.substr(Folder.size());
      ZmSafeFolder(Folder, Leaf);
      if (Int64(F->length) > FMaxFileSize)
        throw EKxArchiveError(Format(RsEArchiveTooLarge, {Name, IntToStr(FMaxFileSize)}));
      Picks.push_back({F, Name, CabPlain(Rel)});
    }
  if (Only && Picks.empty()) return false;

  String Root = DestPath.empty() ? String(".") : DestPath;
  String Dest = IncludeTrailingPathDelimiter(Root);
  if (!DirectoryExists(Root)) ForceDirectories(Root);
  String RootReal = ZmRealPath(Root);
  if (RootReal.empty()) return false;
  bool Ok = true;
  for (const TPick& P : Picks) {
    String Shown = Dest + P.Rel;
    bool Success = false;
    bool Cont = ExtractOne(Cab.D, P.F, P.Name, P.Rel, RootReal, Shown, Only ? Shown : Dest, Success);
    Ok = Ok && Success;
    if (!Cont) return false;
  }
  return Ok;
}

// Extracts one checked file; false when a handler stops the extraction or
// frees the component. A file whose folder or file cannot be created (a
// file of the folder's name is in the way) fails alone.
bool TKxCABFile::ExtractOne(mscab_decompressor* D, mscabd_file* F, const String& Name, const String& Rel,
                            const String& RootReal, const String& ShownTarget, const String& ShownFolder,
                            bool& Success) {
  std::vector<String> Parts = ZmSplit(Rel);
  String Leaf = Parts.back();
  Parts.pop_back();
  TComponentWatch Watch(this);
  Success = false;
  String Parent;
  try {
    Parent = ZmFolderBelow(RootReal, Parts, true, Name);
  } catch (const EFCreateError&) {
  }
  if (!Parent.empty()) {
    if (OnStartFileExtraction) OnStartFileExtraction(this, ShownTarget, ShownFolder);
    if (Watch.Gone()) return false;
    try {
      ZmTempFile Temp(Parent);
      if (D->extract(D, F, Temp.Name.c_str()) == MSPACK_ERR_OK) {
        Temp.MoveTo(Parent + "/" + Leaf, ZmNewFileMode());
        Success = true;
      }
    } catch (const EFCreateError&) {
    }
  }
  bool Cont = true;
  if (OnFileExtracted) OnFileExtracted(this, Success, Cont, Name, ShownTarget);
  return !Watch.Gone() && Cont;
}

}  // namespace kx
