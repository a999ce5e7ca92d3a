// Storages kept in memory and written to a file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "IniFiles.internal.h"
#include "KxAppStorage.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

// Keeps a storage's content in memory and moves it to and from a file as one text. Reload fills
// the content through LoadContent or ClearContent, Flush writes what SaveContent returns, and
// after success both clear FModified and record a TFileStamp, which ReloadNeeded later compares
// with the file on disk. Numbers and byte blocks travel as texts through DoReadString and
// DoWriteString, so a back end needs no typed forms of its own.
VCL_ENUM(TFileLocation, flCustom, flTemp, flWindows, flExeFile, flUserFolder)
VCL_CLASS(TKxCustomAppMemoryFileStorage, TKxCustomAppStorage)

namespace {
String UserConfigFolder() {
  String Dir = GetEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored as if unset; with HOME=/home/u the result is then
  // /home/u/.config/. The empty test must come first, before Dir[0] is looked at.
  if (Dir.empty() || Dir[0] != '/') Dir = IncludeTrailingPathDelimiter(GetEnvironmentVariable("HOME")) + ".config";
  return IncludeTrailingPathDelimiter(Dir);
}
}  // namespace

TKxCustomAppMemoryFileStorage::TKxCustomAppMemoryFileStorage(TComponent* AOwner) : TKxCustomAppStorage(AOwner) {}

void TKxCustomAppMemoryFileStorage::SetFileName(const String& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  // Reload replaces the content without writing it, so changes meant for the old file must be
  // flushed before the name changes.
  if (!ComponentState().Contains(csLoading)) Reload();
}

void TKxCustomAppMemoryFileStorage::SetLocation(TFileLocation Value) {
  if (Value == FLocation) return;
  FLocation = Value;
  if (!ComponentState().Contains(csLoading)) Reload();
}

String TKxCustomAppMemoryFileStorage::GetFullFileName() const {
  // An empty name stays empty for every location; callers test for that to recognise a storage
  // without a file.
  if (FFileName.empty() || FFileName[0] == '/') return FFileName;
  switch (FLocation) {
    case flCustom:
      return FFileName;
    case flTemp:
      return GetTempDirectory() + FFileName;
    case flWindows:
    case flUserFolder:
      return UserConfigFolder() + FFileName;
    case flExeFile:
      return ExtractFilePath(ParamStr(0)) + FFileName;
  }
  return FFileName;
}

String TKxCustomAppMemoryFileStorage::GetAsString() { return SaveContent(); }

void TKxCustomAppMemoryFileStorage::SetAsString(const String& Value) {
  LoadContent(Value);
  // Set after LoadContent, so a text that raises there does not mark the storage as changed.
  FModified = true;
}

TKxCustomAppMemoryFileStorage::TFileStamp TKxCustomAppMemoryFileStorage::CurrentStamp() const {
  TFileStamp S;
  struct stat St;
  String Full = GetFullFileName();
  // Without a file the stamp keeps its defaults, so two stamps of a missing file compare equal.
  if (Full.empty() || ::stat(Full.c_str(), &St) != 0) return S;
  S.Exists = true;
  S.MTimeSec = St.st_mtim.tv_sec;
  S.MTimeNsec = St.st_mtim.tv_nsec;
  S.Size = St.st_size;
  return S;
}

void TKxCustomAppMemoryFileStorage::Reload() {
  if (ComponentState().Contains(csLoading)) return;
  String Full = GetFullFileName();
  if (Full.empty()) return;
  String Text;
  int Err = 0;
  switch (vcl::detail::ReadWholeFile(Full, Text, Err)) {
    case vcl::detail::TReadResult::Missing:
      ClearContent();
      break;
    case vcl::detail::TReadResult::Failed:
      throw EKxAppStorageError(Format(RsEKxAppStorageReadFailed, {Full, SysErrorMessage(Err)}));
    case vcl::detail::TReadResult::Ok:
      LoadContent(Text);
      break;
  }
  // A raise above skips these lines, so unsaved changes stay marked for the next Flush.
  FModified = false;
  FStamp = CurrentStamp();
}

void TKxCustomAppMemoryFileStorage::Flush() {
  String Full = GetFullFileName();
  if (Full.empty() || GetReadOnly()) return;
  if (!FModified && FileExists(Full)) return;
  String Dir = ExtractFileDir(Full);
  if (!Dir.empty() && !DirectoryExists(Dir) && !ForceDirectories(Dir))
    throw EKxAppStorageError(Format(RsEKxAppStorageWriteFailed, {Full, SysErrorMessage(errno)}));
  if (int Err = vcl::detail::WriteFileAtomically(Full, SaveContent(), 0666))
    throw EKxAppStorageError(Format(RsEKxAppStorageWriteFailed, {Full, SysErrorMessage(Err)}));
  FModified = false;
  // Taking the stamp anew keeps ReloadNeeded from seeing this write as a change from outside.
  FStamp = CurrentStamp();
}

bool TKxCustomAppMemoryFileStorage::ReloadNeeded() {
  // Existence is part of the stamp, so a file deleted since the last read or write counts as
  // changed too.
  return !GetFullFileName().empty() && !(CurrentStamp() == FStamp);
}

bool TKxCustomAppMemoryFileStorage::GetPhysicalReadOnly() const {
  String Full = GetFullFileName();
  // A missing file is not read-only, which lets Flush create it.
  return !Full.empty() && ::access(Full.c_str(), F_OK) == 0 && ::access(Full.c_str(), W_OK) != 0;
}

// ---------------------------------------------------------------------------
// Values as texts
// ---------------------------------------------------------------------------
Integer TKxCustomAppMemoryFileStorage::DoReadInteger(const String& Path, Integer Default) {
  // The empty default makes a missing value and a blank one look alike: both return Default, while
  // " 42 " gives 42 and "12x" raises.
  String S = Trim(DoReadString(Path, String()));
  if (S.empty()) return Default;
  Integer V;
  if (!TryStrToInt(S, V)) throw EConvertError(Format(RsEKxAppStorageInvalidNumber, {Path, S}));
  return V;
}

void TKxCustomAppMemoryFileStorage::DoWriteInteger(const String& Path, Integer Value) {
  DoWriteString(Path, IntToStr(Value));
}

Extended TKxCustomAppMemoryFileStorage::DoReadFloat(const String& Path, Extended Default) {
  String S = Trim(DoReadString(Path, String()));
  return S.empty() ? Default : TextToFloat(Path, S);
}

void TKxCustomAppMemoryFileStorage::DoWriteFloat(const String& Path, Extended Value) {
  DoWriteString(Path, FloatToText(Value));
}

Integer TKxCustomAppMemoryFileStorage::DoReadBinary(const String& Path, void* Buf, Integer BufSize) {
  return TextToBinary(Path, Trim(DoReadString(Path, String())), Buf, BufSize);
}

void TKxCustomAppMemoryFileStorage::DoWriteBinary(const String& Path, const void* Buf, Integer BufSize) {
  // The bytes 0A FF are stored as the text "0AFF".
  DoWriteString(Path, BinaryToText(Buf, BufSize));
}

}  // namespace kx
