/*
 * Packs files into a plain run of entries, with no archive header or entry count, and unpacks or
 * lists them. An entry is a folder and a name, each after a length byte, then the original and
 * packed sizes and a zlib stream. Packing from a list or a tree ends in AddFile, which holds the
 * compressed data in memory because its size is written ahead of it. Unpacking collects and checks
 * all heads first, then UnpackEntry inflates one entry at a time into a temporary file. Handlers
 * run between chunks and can stop the run through shared flags.
 */
#include "KxZlibMultiple.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "vcl/ComponentWatch.h"
#include "KxCryptConst.h"
#include "KxSafePath.internal.h"
#include "SysUtils.h"

namespace kx {

namespace fs = std::filesystem;

namespace {

// Chunk of file data handed to zlib at a time; progress is reported per chunk.
constexpr size_t ZmChunk = 64 * 1024;

// A folder or name must fit its one-byte length and read back as written.
void ZmCheckStorable(const String& Text) {
  // The size counts bytes, not characters. A text of 256 bytes would wrap its length byte to 0 and
  // throw the reader out of step.
  if (Text.size() > 255) throw EKxArchiveError(Format(RsEArchiveNameTooLong, {Text}));
}

// Least significant byte first on any machine: 10000 (0x2710) is written as 10 27 00 00 in hex.
// ZmReadHeads puts it together in the same order.
void ZmPutU32(String& Out, uint32_t V) {
  for (int I = 0; I < 4; ++I) Out += char((V >> (8 * I)) & 0xFF);
}

// Owns the zlib state, so that an exception or an Abort in the middle of a file still releases it.
struct ZmDeflater {
  z_stream Z{};
  bool Live = false;
  explicit ZmDeflater(int Level) {
    if (deflateInit(&Z, Level) != Z_OK) throw EKxArchiveError("zlib cannot start compressing");
    Live = true;
  }
  ~ZmDeflater() {
    if (Live) deflateEnd(&Z);
  }
  // Feeds one piece and appends what zlib gives out. A full buffer may mean more output is
  // waiting, so the loop goes on until one comes back partly empty; with Z_FINISH it also waits
  // for Z_STREAM_END. Size must fit uInt, which the 64 KiB chunks do.
  void Run(const void* Data, size_t Size, int Flush, String& Out) {
    Z.next_in = static_cast<Bytef*>(const_cast<void*>(Data));
    Z.avail_in = uInt(Size);
    unsigned char Buf[ZmChunk];
    int Rc;
    do {
      Z.next_out = Buf;
      Z.avail_out = sizeof Buf;
      Rc = deflate(&Z, Flush);
      if (Rc == Z_STREAM_ERROR) throw EKxArchiveError("zlib failed while compressing");
      Out.append(reinterpret_cast<char*>(Buf), sizeof Buf - Z.avail_out);
    } while (Z.avail_out == 0 || (Flush == Z_FINISH && Rc != Z_STREAM_END));
  }
};

// The zeroed stream matters twice: inflateInit looks at the input fields, and UnpackEntry takes
// avail_in == 0 as the sign to read its first piece.
struct ZmInflater {
  z_stream Z{};
  bool Live = false;
  ZmInflater() {
    if (inflateInit(&Z) != Z_OK) throw EKxArchiveError("zlib cannot start inflating");
    Live = true;
  }
  ~ZmInflater() {
    if (Live) inflateEnd(&Z);
  }
};

// Runs a handler of Self. A handler that frees the component ends the run
// in hand with EAbort, so that nothing of the component is touched again.
template <class TCall>
void ZmFire(TComponent* Self, TCall&& Call) {
  // Set up before the call, because afterwards Self may no longer exist to be asked.
  TComponentWatch Watch(Self);
  Call();
  if (Watch.Gone()) Abort();
}

// Works on the text alone: in /w, "a/../b.txt" becomes "/w/b.txt", and links are not resolved. Two
// results can therefore be compared as strings.
String ZmAbsolute(const String& Path) {
  if (Path.empty()) return String();
  std::error_code Ec;
  return fs::absolute(fs::path(Path), Ec).lexically_normal().string();
}

}  // namespace

// One parsed entry head. DataPos is the position in the stream where the packed data starts, so
// the entry can be reached later without parsing again.
struct TKxZlibMultiple::TEntryHead {
  String Folder;
  String Name;
  uint32_t Size = 0;
  uint32_t Packed = 0;
  Int64 DataPos = 0;
};

namespace {

// A short read counts as a truncated archive. A count of 0, as for an empty folder, passes without
// a read.
void ZmReadExact(TStream* S, void* Buf, Integer Count, const String& Where) {
  if (Count > 0 && S->Read(Buf, Count) != Count) throw EKxArchiveError(Format(RsEArchiveTruncated, {Where}));
}

// The heads of all entries from the stream's position to its end, each
// checked to lie within the stream. Leaves the stream at its end.
template <class THead>
std::vector<THead> ZmReadHeads(TStream* S) {
  std::vector<THead> Heads;
  Int64 End = S->Size();
  Int64 Pos = S->Position();
  while (Pos < End) {
    THead H;
    // Until the name has been read, errors can only give the entry's number, counted from 1.
    String Where = "entry " + IntToStr(Integer(Heads.size() + 1));
    unsigned char Len = 0;
    ZmReadExact(S, &Len, 1, Where);
    H.Folder.resize(Len);
    ZmReadExact(S, H.Folder.data(), Len, Where);
    ZmReadExact(S, &Len, 1, Where);
    H.Name.resize(Len);
    ZmReadExact(S, H.Name.data(), Len, Where);
    unsigned char Sizes[8];
    ZmReadExact(S, Sizes, 8, H.Folder + H.Name);
    // The casts come before the shifts, so a top byte of 0x80 or more does not reach the sign bit
    // of an int.
    H.Size = uint32_t(Sizes[0]) | uint32_t(Sizes[1]) << 8 | uint32_t(Sizes[2]) << 16 | uint32_t(Sizes[3]) << 24;
    H.Packed = uint32_t(Sizes[4]) | uint32_t(Sizes[5]) << 8 | uint32_t(Sizes[6]) << 16 | uint32_t(Sizes[7]) << 24;
    H.DataPos = S->Position();
    // Converted only after the raw bytes are read, as the text may grow: a lone 0xE9 becomes two
    // bytes, and Len counts the stored ones.
    H.Folder = ZmNameText(H.Folder);
    H.Name = ZmNameText(H.Name);
    // Added in 64 bits, so a large packed size cannot wrap round to an earlier position. Ending
    // exactly at End is valid and closes the loop.
    Pos = H.DataPos + Int64(H.Packed);
    if (Pos > End) throw EKxArchiveError(Format(RsEArchiveTruncated, {H.Folder + H.Name}));
    S->Seek(Pos, soBeginning);
    Heads.push_back(std::move(H));
  }
  return Heads;
}

}  // namespace

VCL_CLASS_EX(TKxZlibMultiple, TKxComponent, &DefaultFactory<TKxZlibMultiple>, {
  Published<TKxZlibMultiple>(Rec)
      .Prop("StorePaths", &TKxZlibMultiple::GetStorePaths, &TKxZlibMultiple::SetStorePaths)
      .Default(1)
      .Prop("IgnoreExclusive", &TKxZlibMultiple::GetIgnoreExclusive, &TKxZlibMultiple::SetIgnoreExclusive)
      .Default(0)
      .Prop("CompressionLevel", &TKxZlibMultiple::GetCompressionLevel, &TKxZlibMultiple::SetCompressionLevel)
      .Default(-1)
      .Prop("OnProgress", &TKxZlibMultiple::OnProgress)
      .Prop("OnCompressingFile", &TKxZlibMultiple::OnCompressingFile)
      .Prop("OnCompressedFile", &TKxZlibMultiple::OnCompressedFile)
      .Prop("OnCompletedAction", &TKxZlibMultiple::OnCompletedAction)
      .Prop("OnDecompressingFile", &TKxZlibMultiple::OnDecompressingFile)
      .Prop("OnDecompressedFile", &TKxZlibMultiple::OnDecompressedFile)
      .Prop("ForceDirectoriesFlag", &TKxZlibMultiple::GetForceDirectoriesFlag,
            &TKxZlibMultiple::SetForceDirectoriesFlag)
      .Default(1)
      .Prop("MaxFileSize", &TKxZlibMultiple::GetMaxFileSize, &TKxZlibMultiple::SetMaxFileSize)
      .Default(TKxZlibMultiple::MaxEntrySize);
})

TKxZlibMultiple::TKxZlibMultiple(TComponent* AOwner) : TKxComponent(AOwner) {}

// -1 selects zlib's own default level and 0 stores without compressing. A refused value leaves the
// old level in place.
void TKxZlibMultiple::SetCompressionLevel(Integer Value) {
  if (Value < -1 || Value > 9) throw EKxArchiveError(Format(RsEArchiveLevel, {Value}));
  FCompressionLevel = Value;
}

// Limits the uncompressed size in both directions. 0 is accepted and lets only empty files
// through.
void TKxZlibMultiple::SetMaxFileSize(Int64 Value) {
  if (Value < 0 || Value > MaxEntrySize)
    throw EKxArchiveError("MaxFileSize must lie between 0 and " + IntToStr(MaxEntrySize));
  FMaxFileSize = Value;
}

// Both figures are uncompressed bytes of the current file, not of the whole archive.
void TKxZlibMultiple::DoProgress(Int64 Position, Int64 Total) {
  if (OnProgress) OnProgress(this, Position, Total);
}

// These only raise a flag, which the chunk loops test and clear before they abort. The public
// packing and unpacking methods clear it at their start, so a request made before a run has no
// effect on it.
void TKxZlibMultiple::StopCompression() { FStopCompression = true; }
void TKxZlibMultiple::StopDecompression() { FStopDecompression = true; }

// Appends one file as an entry. Target is written to only at the very end, so a refused name, a
// read error or a stop adds nothing for this file.
void TKxZlibMultiple::AddFile(const String& Name, const String& Folder, const String& FullFileName,
                              TStream* Target) {
  // The separator is added before the length check because it is stored too: a folder of 255 bytes
  // without one becomes 256 and is refused.
  String Stored = FStorePaths ? Folder : String();
  if (!Stored.empty() && !ZmIsSeparator(Stored.back())) Stored += '/';
  ZmCheckStorable(Stored);
  ZmCheckStorable(Name);
  for (char C : Stored + Name)
    if (C == '\\')
      throw EKxArchiveError(Format("\"%s\" holds a backslash, which archives read as a folder delimiter",
                                   {Stored + Name}));
  // An entry the unpacker would refuse ("..", an absolute folder) is not made.
  (void)ZmSafeFolder(Stored, Name);

  TFileStream In(FullFileName, fmOpenRead | (FIgnoreExclusive ? fmShareDenyNone : fmShareDenyWrite));
  Int64 Total = In.Size();
  // Copied, so that a handler changing MaxFileSize does not move the limit for the file in hand.
  Int64 Limit = FMaxFileSize;
  if (Total > Limit) throw EKxArchiveError(Format(RsEArchiveTooLarge, {FullFileName, IntToStr(Limit)}));
  ZmDeflater Z(FCompressionLevel);
  String Packed;
  if (OnCompressingFile) ZmFire(this, [&] { OnCompressingFile(this, FullFileName); });
  std::vector<unsigned char> Buf(ZmChunk);
  Int64 Pos = 0;
  for (;;) {
    Integer N = In.Read(Buf.data(), Integer(Buf.size()));
    if (N > 0) {
      Pos += N;
      // Checked again while reading, since the file can grow after its size was taken, above all
      // when it was opened without denying writers.
      if (Pos > Limit) throw EKxArchiveError(Format(RsEArchiveTooLarge, {FullFileName, IntToStr(Limit)}));
      Z.Run(Buf.data(), size_t(N), Z_NO_FLUSH, Packed);
      ZmFire(this, [&] { DoProgress(Pos, Total); });
    }
    // Also a file without data ends the run when a stop was asked for.
    if (FStopCompression.exchange(false)) Abort();
    if (N <= 0) break;
  }
  // Writes out what zlib still holds and the stream's end. An empty file needs this as well,
  // because the unpacker insists on reaching Z_STREAM_END.
  Z.Run(nullptr, 0, Z_FINISH, Packed);
  if (OnCompressedFile) ZmFire(this, [&] { OnCompressedFile(this, FullFileName); });
  // Data that does not compress comes out slightly larger than it went in, so the packed size
  // needs its own check before it goes into 32 bits.
  if (Int64(Packed.size()) > MaxEntrySize)
    throw EKxArchiveError(Format(RsEArchiveTooLarge, {FullFileName, IntToStr(MaxEntrySize)}));

  String Head;
  Head += char(Stored.size());
  Head += Stored;
  Head += char(Name.size());
  Head += Name;
  // Pos, the bytes really read, is stored rather than Total, as UnpackEntry demands an exact
  // match.
  ZmPutU32(Head, uint32_t(Pos));
  ZmPutU32(Head, uint32_t(Packed.size()));
  Target->WriteBuffer(Head.data(), Int64(Head.size()));
  Target->WriteBuffer(Packed.data(), Int64(Packed.size()));
}

// Stores each file's folder relative to the deepest folder common to the list: /a/b/x.txt and
// /a/c/y.txt share /a and are stored as b/x.txt and c/y.txt. A single file is stored without a
// folder.
void TKxZlibMultiple::CompressListTo(TStrings* Files, TStream* Target) {
  // The folder all listed files share, by whole folder names.
  std::vector<fs::path> Full;
  for (Integer I = 0; I < Files->Count(); ++I) Full.push_back(fs::path(ZmAbsolute(Files->Get(I))));
  std::vector<String> Base;
  for (size_t I = 0; I < Full.size(); ++I) {
    std::vector<String> Parts;
    for (const auto& P : Full[I].parent_path()) Parts.push_back(P.string());
    if (I == 0) {
      Base = Parts;
      continue;
    }
    size_t K = 0;
    while (K < Base.size() && K < Parts.size() && Base[K] == Parts[K]) ++K;
    // Base can only shrink. Comparing whole parts keeps /ab and /a from sharing more than the
    // root.
    Base.resize(K);
  }
  for (const fs::path& F : Full) {
    std::vector<String> Parts;
    for (const auto& P : F.parent_path()) Parts.push_back(P.string());
    String Folder;
    for (size_t K = Base.size(); K < Parts.size(); ++K) Folder += Parts[K] + "/";
    AddFile(F.filename().string(), Folder, F.string(), Target);
  }
}

// The caller owns the returned stream, which is set back to its start for reading. Until release,
// an exception frees it.
TMemoryStream* TKxZlibMultiple::CompressFiles(TStrings* Files) {
  FStopCompression = false;
  auto Result = std::make_unique<TMemoryStream>();
  CompressListTo(Files, Result.get());
  Result->SetPosition(0);
  return Result.release();
}

// Build writes into a temporary file in the target's own folder, so the final rename stays on one
// file system and a failed run leaves the old archive as it was.
void TKxZlibMultiple::SaveBeside(const String& FileName, const std::function<void(TStream*)>& Build) {
  String Folder = fs::path(ZmAbsolute(FileName)).parent_path().string();
  ZmTempFile Temp(Folder);
  {
    // The inner block ends the stream before MoveTo closes the descriptor it writes through.
    THandleStream Out(Temp.Fd);
    Build(&Out);
  }
  struct stat St;
  // The temporary file is created private to its owner, so the mode is set anew: an archive being
  // replaced passes on its own, such as 0640.
  mode_t Mode = stat(FileName.c_str(), &St) == 0 ? (St.st_mode & 07777) : ZmNewFileMode();
  Temp.MoveTo(FileName, Mode);
}

void TKxZlibMultiple::CompressFiles(TStrings* Files, const String& FileName) {
  FStopCompression = false;
  SaveBeside(FileName, [&](TStream* Out) { CompressListTo(Files, Out); });
  // Comes last, so a handler that frees the component does no harm here.
  if (OnCompletedAction) OnCompletedAction(this);
}

// Relative is empty or ends in "/", and doubles as the stored folder: Root "/data/", Relative "a/"
// and Name "x" open /data/a/x and store a/x.
void TKxZlibMultiple::CompressTree(const String& Root, const String& Relative, bool Recursive, TStream* Target,
                                   const String& Skip1, const String& Skip2) {
  // A folder that cannot be walked fails as a file that cannot be opened.
  String Folder = Root + Relative;
  std::error_code Walk;
  // Errors from opening and from stepping both land in Walk. They end the loop and are raised
  // after it, so a half-read folder does not pass for a complete one.
  fs::directory_iterator It(fs::path(Folder), Walk), End;
  for (; !Walk && It != End; It.increment(Walk)) {
    const fs::directory_entry& E = *It;
    String Name = E.path().filename().string();
    std::error_code Ec;
    // Links to folders are not followed, which keeps a link to a parent from recursing without
    // end. A link to a regular file is packed with the file's content.
    if (E.is_directory(Ec) && !E.is_symlink(Ec)) {
      if (Recursive) CompressTree(Root, Relative + Name + "/", Recursive, Target, Skip1, Skip2);
      continue;
    }
    if (!E.is_regular_file(Ec)) continue;  // devices, pipes and links to folders are not packed
    String Full = Root + Relative + Name;
    String Abs = ZmAbsolute(Full);
    if (Abs == Skip1 || Abs == Skip2) continue;
    AddFile(Name, Relative, Full, Target);
  }
  if (Walk) throw EFOpenError(Format("Cannot open folder \"%s\". %s", {Folder, String(Walk.message())}));
}

TMemoryStream* TKxZlibMultiple::CompressDirectory(const String& Directory, bool Recursive) {
  FStopCompression = false;
  auto Result = std::make_unique<TMemoryStream>();
  String Root = Directory.empty() ? String() : IncludeTrailingPathDelimiter(Directory);
  CompressTree(Root.empty() ? String("./") : Root, String(), Recursive, Result.get(), String(), String());
  Result->SetPosition(0);
  return Result.release();
}

void TKxZlibMultiple::CompressDirectory(const String& Directory, bool Recursive, const String& FileName) {
  FStopCompression = false;
  String Root = Directory.empty() ? String("./") : IncludeTrailingPathDelimiter(Directory);
  String Folder = fs::path(ZmAbsolute(FileName)).parent_path().string();
  // The archive is built beside the old one, which stays until the new one
  // is complete; neither is packed into the new archive.
  ZmTempFile Temp(Folder);
  {
    THandleStream Out(Temp.Fd);
    CompressTree(Root, String(), Recursive, &Out, ZmAbsolute(FileName), ZmAbsolute(Temp.Name));
  }
  struct stat St;
  mode_t Mode = stat(FileName.c_str(), &St) == 0 ? (St.st_mode & 07777) : ZmNewFileMode();
  Temp.MoveTo(FileName, Mode);
}

// Unpacks from the stream's present position to its end. Bad heads stop the run before any output,
// but damage inside the data shows only when its entry is inflated, after earlier entries are
// already in place.
void TKxZlibMultiple::DecompressStream(TStream* Stream, const String& Directory, bool Overwrite, bool KeepPaths) {
  FStopDecompression = false;
  // Every entry is read and checked before anything is written.
  std::vector<TEntryHead> Heads = ZmReadHeads<TEntryHead>(Stream);
  for (const TEntryHead& H : Heads) {
    // Called for its exception alone; UnpackEntry asks again for the parts.
    ZmSafeFolder(H.Folder, H.Name);
    if (Int64(H.Size) > FMaxFileSize)
      throw EKxArchiveError(Format(RsEArchiveTooLarge, {H.Folder + H.Name, IntToStr(FMaxFileSize)}));
  }
  if (Heads.empty()) return;
  String Root = Directory.empty() ? String(".") : Directory;
  if (!DirectoryExists(Root) && FForceDirectoriesFlag) ForceDirectories(Root);
  String RootReal = ZmRealPath(Root);
  if (RootReal.empty() || !DirectoryExists(RootReal))
    throw EFCreateError(Format("The target folder \"%s\" does not exist", {Root}));
  for (const TEntryHead& H : Heads) {
    // Needed for each entry, since the one before may have been skipped or have left packed bytes
    // unread.
    Stream->Seek(H.DataPos, soBeginning);
    UnpackEntry(Stream, H, Directory, RootReal, Overwrite, KeepPaths);
  }
  Stream->Seek(0, soEnd);
}

void TKxZlibMultiple::UnpackEntry(TStream* Stream, const TEntryHead& H, const String& Directory,
                                  const String& RootReal, bool Overwrite, bool KeepPaths) {
  String Shown = H.Folder + H.Name;
  std::vector<String> Folders = ZmSafeFolder(H.Folder, H.Name);
  if (FForceDirectoriesFlag && !Folders.empty()) ZmFolderBelow(RootReal, Folders, true, Shown);
  std::vector<String> Used = KeepPaths ? Folders : std::vector<String>();
  // Without KeepPaths no parts are walked and the answer is RootReal itself. An empty answer means
  // a folder is missing.
  String ParentReal = ZmFolderBelow(RootReal, Used, false, Shown);

  // OutName keeps the caller's spelling for messages and handlers, while the file is written to
  // OutReal, built on the resolved folder.
  String OutName = Directory.empty() ? String() : IncludeTrailingPathDelimiter(Directory);
  for (const String& P : Used) OutName += P + "/";
  OutName += H.Name;
  if (ParentReal.empty())
    throw EFCreateError(Format("Cannot create file \"%s\": its folder does not exist", {OutName}));
  String OutReal = ParentReal + (ParentReal == "/" ? "" : "/") + H.Name;

  struct stat St;
  // lstat also finds a link whose target is missing, so such a link counts as existing. A skipped
  // entry fires no events and its data is not checked.
  if (!Overwrite && lstat(OutReal.c_str(), &St) == 0) return;
  bool WriteFile = true;
  if (OnDecompressingFile) ZmFire(this, [&] { OnDecompressingFile(this, OutName, WriteFile); });
  std::unique_ptr<ZmTempFile> Temp;
  // When the handler clears WriteFile there is no file, yet the data is still inflated and
  // checked.
  if (WriteFile) Temp = std::make_unique<ZmTempFile>(ParentReal);

  ZmInflater Z;
  std::vector<unsigned char> In(ZmChunk), Out(ZmChunk);
  Int64 Left = H.Packed;
  Int64 Inflated = 0;
  bool Ended = false;
  auto Damaged = [&] { throw EKxArchiveError(Format(RsEArchiveDamaged, {Shown})); };
  while (!Ended) {
    if (Z.Z.avail_in == 0) {
      // The packed bytes are used up but the zlib stream has not ended. An entry with a packed
      // size of 0 fails here too.
      if (Left == 0) Damaged();
      Integer N = Integer(std::min<Int64>(Left, Int64(In.size())));
      ZmReadExact(Stream, In.data(), N, Shown);
      Left -= N;
      Z.Z.next_in = In.data();
      Z.Z.avail_in = uInt(N);
    }
    Z.Z.next_out = Out.data();
    Z.Z.avail_out = uInt(Out.size());
    int Rc = inflate(&Z.Z, Z_NO_FLUSH);
    // Z_BUF_ERROR only says that no progress was possible with the present buffers, so the loop
    // goes on and refills the input.
    if (Rc == Z_STREAM_END) Ended = true;
    else if (Rc != Z_OK && Rc != Z_BUF_ERROR) Damaged();
    size_t Got = Out.size() - Z.Z.avail_out;
    // More than the entry declares is a damaged or hostile entry: stop at once.
    if (Inflated + Int64(Got) > Int64(H.Size)) Damaged();
    // For a declared size of 100000, passes giving 65536 and 34464 bytes fit exactly; one byte
    // more is refused before it is written.
    Inflated += Int64(Got);
    if (Temp && Got) Temp->Write(Out.data(), Got);
    if (Got) ZmFire(this, [&] { DoProgress(Inflated, H.Size); });
    if (FStopDecompression.exchange(false)) Abort();
  }
  if (Inflated != Int64(H.Size)) Damaged();
  // Reached only after the size matched, so a damaged entry leaves an existing target untouched
  // and its temporary file is removed.
  if (Temp) Temp->MoveTo(OutReal, ZmNewFileMode());
  if (OnDecompressedFile) ZmFire(this, [&] { OnDecompressedFile(this, OutName, Inflated); });
}

void TKxZlibMultiple::DecompressFile(const String& FileName, const String& Directory, bool Overwrite,
                                     bool KeepPaths) {
  {
    TFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
    DecompressStream(&In, Directory, Overwrite, KeepPaths);
  }
  if (OnCompletedAction) OnCompletedAction(this);
}

// Reads heads only and appends to List without clearing it. Names are not checked here, so an
// entry that unpacking refuses is still listed.
void TKxZlibMultiple::ListStoredFiles(const String& FileName, TStrings* List) {
  TFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
  std::vector<TEntryHead> Heads = ZmReadHeads<TEntryHead>(&In);
  List->BeginUpdate();
  try {
    // Each folder with "/" for either delimiter and a trailing one.
    for (const TEntryHead& H : Heads) {
      String Shown = H.Folder;
      for (char& C : Shown)
        if (C == '\\') C = '/';
      if (!Shown.empty() && Shown.back() != '/') Shown += '/';
      List->Add(Shown + H.Name);
    }
  } catch (...) {
    // Pairs with BeginUpdate when adding fails, or the list would stay in its updating state.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

}  // namespace kx
