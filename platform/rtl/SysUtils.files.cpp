// SysUtils: paths, files, directories, handles and the process environment.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <locale.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "SysConst.h"
#include "SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Path strings
// ---------------------------------------------------------------------------
String ExtractFilePath(const String& FileName) {
  // The trailing delimiter stays in the result, so path and file name can be joined again
  // directly. FindMatching relies on this when it builds F.Dir + Name.
  size_t P = FileName.rfind(PathDelim);
  return P == String::npos ? String() : FileName.substr(0, P + 1);
}

// "/usr/lib" gives "/usr" and "/usr" gives "/", so climbing with it ends at the root. A name
// without a delimiter gives an empty string.
String ExtractFileDir(const String& FileName) {
  size_t P = FileName.rfind(PathDelim);
  if (P == String::npos) return String();
  // keep the delimiter when it is the root or doubled ("a//b" -> "a//")
  if (P > 0 && FileName[P - 1] != PathDelim) return FileName.substr(0, P);
  return FileName.substr(0, P + 1);
}

String ExtractFileName(const String& FileName) {
  size_t P = FileName.rfind(PathDelim);
  return P == String::npos ? FileName : FileName.substr(P + 1);
}

String ExtractFileExt(const String& FileName) {
  // Searching for the last dot or slash together keeps a dot in a directory name from counting:
  // "dir.d/file" stops at the slash and has no extension. The result includes the dot, so
  // "a.tar.gz" gives ".gz".
  size_t P = FileName.find_last_of("./");
  if (P == String::npos || FileName[P] != '.') return String();
  return FileName.substr(P);
}

// Extension must bring its own dot, since none is added. An empty one removes the present
// extension.
String ChangeFileExt(const String& FileName, const String& Extension) {
  size_t P = FileName.find_last_of("./");
  if (P == String::npos || FileName[P] != '.') return FileName + Extension;
  return FileName.substr(0, P) + Extension;
}

String ChangeFilePath(const String& FileName, const String& Path) {
  return IncludeTrailingPathDelimiter(Path) + ExtractFileName(FileName);
}

// Works on the text alone: the disk is asked only for the current directory, and symbolic links
// are not resolved. "/a/./b/../c/" becomes "/a/c/", with the trailing delimiter kept.
String ExpandFileName(const String& FileName) {
  if (FileName.empty()) return String();
  String Full = FileName;
  if (Full[0] != PathDelim) Full = IncludeTrailingPathDelimiter(GetCurrentDir()) + Full;
  bool Trailing = Full.size() > 1 && Full.back() == PathDelim;
  std::vector<String> Parts;
  size_t I = 0;
  while (I <= Full.size()) {
    size_t J = Full.find(PathDelim, I);
    if (J == String::npos) J = Full.size();
    String Part = Full.substr(I, J - I);
    if (Part == "..") {
      // A ".." at the root has nothing left to remove and is ignored.
      if (!Parts.empty()) Parts.pop_back();
    } else if (!Part.empty() && Part != ".") {
      Parts.push_back(Part);
    }
    I = J + 1;
  }
  String R;
  for (const String& P : Parts) R += PathDelim + P;
  if (R.empty()) return String(1, PathDelim);
  if (Trailing) R += PathDelim;
  return R;
}

// Only the directory part of BaseName counts, so a base directory must end with a delimiter. From
// "/a/b/x" to "/a/c/y.txt" the common part is "a", which leaves one "../" for "b", then "c/" and
// the name: "../c/y.txt".
String ExtractRelativePath(const String& BaseName, const String& DestName) {
  auto Split = [](const String& Path) {
    std::vector<String> V;
    size_t I = 0;
    while (I < Path.size()) {
      size_t J = Path.find(PathDelim, I);
      if (J == String::npos) J = Path.size();
      // Empty parts are dropped, so doubled delimiters do not make equal directories look
      // different.
      if (J > I) V.push_back(Path.substr(I, J - I));
      I = J + 1;
    }
    return V;
  };
  String BasePath = ExtractFilePath(BaseName), DestPath = ExtractFilePath(DestName);
  // relative names are only comparable with relative ones; absolute with absolute
  bool BaseAbs = !BasePath.empty() && BasePath[0] == PathDelim;
  bool DestAbs = !DestPath.empty() && DestPath[0] == PathDelim;
  if (BaseAbs != DestAbs) return DestName;
  std::vector<String> B = Split(BasePath), D = Split(DestPath);
  size_t Common = 0;
  while (Common < B.size() && Common < D.size() && B[Common] == D[Common]) ++Common;
  String R;
  for (size_t K = Common; K < B.size(); ++K) R += "../";
  for (size_t K = Common; K < D.size(); ++K) R += D[K] + PathDelim;
  return R + ExtractFileName(DestName);
}

String IncludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && S.back() == PathDelim) return S;
  return S + PathDelim;
}

// Removes one delimiter at most. The root "/" becomes an empty string, which ForceDirectories
// tests for.
String ExcludeTrailingPathDelimiter(const String& S) {
  if (!S.empty() && S.back() == PathDelim) return S.substr(0, S.size() - 1);
  return S;
}

String IncludeTrailingBackslash(const String& S) { return IncludeTrailingPathDelimiter(S); }
String ExcludeTrailingBackslash(const String& S) { return ExcludeTrailingPathDelimiter(S); }

// Index counts from 1, and an index outside the string gives false.
bool IsPathDelimiter(const String& S, Integer Index) {
  return Index >= 1 && size_t(Index) <= S.size() && S[size_t(Index) - 1] == PathDelim;
}

String ExtractShortPathName(const String& FileName) { return FileName; }
String ExtractFileDrive(const String&) { return String(); }

// ---------------------------------------------------------------------------
// Files and directories
// ---------------------------------------------------------------------------
namespace {
// With FollowLink the target is examined, so a dangling link fails; without it the link itself is,
// and the call succeeds. An empty name fails without a system call.
bool StatOf(const String& Name, struct stat& St, bool FollowLink) {
  if (Name.empty()) return false;
  return (FollowLink ? stat(Name.c_str(), &St) : lstat(Name.c_str(), &St)) == 0;
}
}  // namespace

// Anything that is not a directory counts as a file here, devices and sockets included.
bool FileExists(const String& FileName, bool FollowLink) {
  struct stat St;
  return StatOf(FileName, St, FollowLink) && !S_ISDIR(St.st_mode);
}

bool DirectoryExists(const String& Directory, bool FollowLink) {
  struct stat St;
  return StatOf(Directory, St, FollowLink) && S_ISDIR(St.st_mode);
}

// The mode 0777 is reduced by the process umask. The parent directory must exist already;
// ForceDirectories creates the whole chain.
bool CreateDir(const String& Dir) { return !Dir.empty() && mkdir(Dir.c_str(), 0777) == 0; }

bool ForceDirectories(const String& Dir) {
  if (Dir.empty()) throw EInOutError(SCannotCreateDir);
  // The absolute form gives the recursion a sure end: each step takes the parent, and the root
  // turns into an empty string, which counts as present.
  String Full = ExcludeTrailingPathDelimiter(ExpandFileName(Dir));
  if (Full.empty() || DirectoryExists(Full)) return true;
  String Parent = ExtractFileDir(Full);
  if (!Parent.empty() && Parent != Full && !ForceDirectories(Parent)) return false;
  // The second test covers a directory that someone else made after the check above, which still
  // meets the caller's need.
  return CreateDir(Full) || DirectoryExists(Full);
}

bool RemoveDir(const String& Dir) { return !Dir.empty() && rmdir(Dir.c_str()) == 0; }

bool DeleteFile(const String& FileName) {
  struct stat St;
  // The link itself is examined, not its target, so a link to a directory can be deleted while a
  // real directory is refused.
  if (!StatOf(FileName, St, false) || S_ISDIR(St.st_mode)) return false;
  return unlink(FileName.c_str()) == 0;
}

// Never replaces an existing NewName: with RENAME_NOREPLACE the kernel checks and renames in one
// step.
bool RenameFile(const String& OldName, const String& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  if (renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Only these two errors mean that the flag or the call is unsupported. Any other, such as
  // EEXIST, is the real answer and must not lead to the plain rename below, which would replace
  // the target.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // file system without RENAME_NOREPLACE
  struct stat St;
  // lstat also finds a dangling link at NewName, and EEXIST gives callers the same error as the
  // first attempt.
  if (lstat(NewName.c_str(), &St) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(OldName.c_str(), NewName.c_str()) == 0;
}

bool CopyFile(const String& Src, const String& Dst, bool FailIfExists) {
  int In = open(Src.c_str(), O_RDONLY | O_CLOEXEC);
  if (In < 0) return false;
  struct stat SrcSt;
  // Asks the open descriptor, so the type, mode and times belong to the very file being read.
  if (fstat(In, &SrcSt) != 0 || S_ISDIR(SrcSt.st_mode)) {
    close(In);
    return false;
  }
  struct stat DstSt;
  // Device and inode together identify a file, whatever its path, so hard links and links to Src
  // are caught as well. This must come before the open below, whose O_TRUNC would empty the
  // source.
  if (stat(Dst.c_str(), &DstSt) == 0 && DstSt.st_dev == SrcSt.st_dev && DstSt.st_ino == SrcSt.st_ino) {
    close(In);
    errno = EEXIST;
    return false;  // copying a file onto itself
  }
  // A symbolic link at Dst is replaced by the copy, never written through
  // (nor its missing target made): the last name is opened without
  // following it, and a link found there is removed and the name made anew.
  int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (FailIfExists ? O_EXCL : 0);
  int Out = open(Dst.c_str(), Flags, SrcSt.st_mode & 07777);
  // ELOOP is how open reports a link refused by O_NOFOLLOW. With FailIfExists, the link counts as
  // an existing name and is left alone.
  if (Out < 0 && errno == ELOOP && !FailIfExists) {
    struct stat LinkSt;
    if (lstat(Dst.c_str(), &LinkSt) == 0 && S_ISLNK(LinkSt.st_mode) && unlink(Dst.c_str()) == 0)
      Out = open(Dst.c_str(), Flags | O_EXCL, SrcSt.st_mode & 07777);
  }
  if (Out < 0) {
    close(In);
    return false;
  }
  bool Ok = true;
  char Buf[65536];
  for (;;) {
    ssize_t N = read(In, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) { Ok = false; break; }
    if (N == 0) break;
    char* P = Buf;
    while (N > 0) {
      // write may take fewer bytes than asked, so P and N move on until the block is finished.
      // EINTR only means that a signal came first, and the call is repeated.
      ssize_t W = write(Out, P, size_t(N));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) { Ok = false; break; }
      P += W;
      N -= W;
    }
    if (!Ok) break;
  }
  if (Ok) {
    // The mode given to open is reduced by the umask and ignored for a file that already existed,
    // so it is set again here. The times come after the last write, which would change them. A
    // failure of either call does not fail the copy.
    fchmod(Out, SrcSt.st_mode & 07777);
    timespec Times[2] = {SrcSt.st_atim, SrcSt.st_mtim};
    futimens(Out, Times);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (close(Out) != 0) Ok = false;
  close(In);
  return Ok;
}

String GetCurrentDir() {
  std::vector<char> Buf(PATH_MAX);
  while (!getcwd(Buf.data(), Buf.size())) {
    // ERANGE means that the buffer is too small, and it is doubled. Any other error gives an empty
    // string.
    if (errno != ERANGE) return String();
    Buf.resize(Buf.size() * 2);
  }
  return String(Buf.data());
}

bool SetCurrentDir(const String& Dir) { return !Dir.empty() && chdir(Dir.c_str()) == 0; }

// Counts the blocks open to ordinary users, without those reserved for the superuser. An empty
// path means the current directory, and -1 reports failure.
Int64 DiskFree(const String& Path) {
  struct statvfs S;
  if (statvfs(Path.empty() ? "." : Path.c_str(), &S) != 0) return -1;
  return Int64(S.f_bavail) * Int64(S.f_frsize);
}

Int64 DiskSize(const String& Path) {
  struct statvfs S;
  if (statvfs(Path.empty() ? "." : Path.c_str(), &S) != 0) return -1;
  return Int64(S.f_blocks) * Int64(S.f_frsize);
}

// ---------------------------------------------------------------------------
// Attributes and times
// ---------------------------------------------------------------------------
namespace {

// FullName is used for the system calls and Name only for the leading dot that marks a hidden
// entry. Returns -1 when the entry cannot be examined, or when FollowLink is set and the link has
// no target.
Integer AttrOf(const String& FullName, const String& Name, bool FollowLink) {
  struct stat St;
  if (!StatOf(FullName, St, false)) return -1;
  Integer A = 0;
  if (S_ISLNK(St.st_mode)) {
    struct stat Target;
    bool HasTarget = stat(FullName.c_str(), &Target) == 0;
    if (FollowLink) {
      if (!HasTarget) return -1;
      St = Target;
    } else {
      A |= faSymLink;
      // An unfollowed link to a directory carries both flags, so callers can see where it leads
      // without another call.
      if (HasTarget && S_ISDIR(Target.st_mode)) A |= faDirectory;
      if (!Name.empty() && Name[0] == '.') A |= faHidden;
      return A;
    }
  }
  if (S_ISDIR(St.st_mode)) A |= faDirectory;
  else if (S_ISREG(St.st_mode)) A |= faArchive;
  else A |= faSysFile;
  // The mode bits alone are not enough: access also takes in the caller's rights and a file system
  // mounted read-only.
  if ((St.st_mode & 0222) == 0 || access(FullName.c_str(), W_OK) != 0) A |= faReadOnly;
  if (!Name.empty() && Name[0] == '.') A |= faHidden;
  return A;
}

// Gives the modification time in local time with milliseconds, or 0 when the year cannot be
// encoded.
TDateTime StatTime(const struct stat& St) {
  std::tm T;
  localtime_r(&St.st_mtim.tv_sec, &T);
  TDateTime D, Tm;
  if (!TryEncodeDate(Word(T.tm_year + 1900), Word(T.tm_mon + 1), Word(T.tm_mday), D)) return 0;
  TryEncodeTime(Word(T.tm_hour), Word(T.tm_min), Word(std::min(T.tm_sec, 59)),
                Word(St.st_mtim.tv_nsec / 1000000), Tm);
  return ComposeDateTime(D, Tm);
}

}  // namespace

Integer FileGetAttr(const String& FileName, bool FollowLink) {
  // A trailing delimiter would leave an empty name, so it comes off first: "/x/.git/" is judged by
  // ".git" and is hidden.
  String Name = ExtractFileName(ExcludeTrailingPathDelimiter(FileName));
  return AttrOf(FileName, Name, FollowLink);
}

// Packs the fields into 32 bits: seven for the year since 1980, then month, day, hour, minute and
// half seconds. Seven bits explain the limit of 2107, and years outside the range give 0. An odd
// second loses one, and from 2044 on the top bit is set, so the Integer is negative.
Integer DateTimeToFileDate(TDateTime DateTime) {
  Word Y, M, D, H, Mi, S, Ms;
  DecodeDate(DateTime, Y, M, D);
  if (Y < 1980 || Y > 2107) return 0;
  DecodeTime(DateTime, H, Mi, S, Ms);
  return Integer((UInt64(Y - 1980) << 25) | (UInt64(M) << 21) | (UInt64(D) << 16) |
                 (UInt64(H) << 11) | (UInt64(Mi) << 5) | (UInt64(S) >> 1));
}

TDateTime FileDateToDateTime(Integer FileDate) {
  // The unsigned copy keeps the right shifts from dragging a sign bit into the year.
  uint32_t F = uint32_t(FileDate);
  TDateTime D, T;
  if (!TryEncodeDate(Word((F >> 25) + 1980), Word((F >> 21) & 15), Word((F >> 16) & 31), D)) return 0;
  // Five bits of half seconds can reach 62. Such a time is refused and midnight is used, while a
  // bad date makes the whole result 0.
  if (!TryEncodeTime(Word((F >> 11) & 31), Word((F >> 5) & 63), Word((F & 31) * 2), 0, T)) T = 0;
  return ComposeDateTime(D, T);
}

// Accepts directories too and leaves FileDateTime alone on failure. The version below returns the
// packed form, and -1 for a directory or an absent file.
bool FileAge(const String& FileName, TDateTime& FileDateTime, bool FollowLink) {
  struct stat St;
  if (!StatOf(FileName, St, FollowLink)) return false;
  FileDateTime = StatTime(St);
  return true;
}

Integer FileAge(const String& FileName) {
  struct stat St;
  if (!StatOf(FileName, St, true) || S_ISDIR(St.st_mode)) return -1;
  return DateTimeToFileDate(StatTime(St));
}

// ---------------------------------------------------------------------------
// FindFirst / FindNext
// ---------------------------------------------------------------------------
namespace {
// Reads on from the current place in the open directory to the next entry that passes both the
// pattern and the attribute filter, then fills F. Returns 0 or an errno value, with ENOENT at the
// end and EBADF when no search is open.
Integer FindMatching(TSearchRec& F) {
  DIR* D = static_cast<DIR*>(F.FindHandle.get());
  if (!D) return EBADF;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // must be cleared before each call.
    errno = 0;
    dirent* E = readdir(D);
    if (!E) return errno ? errno : ENOENT;
    String Name = E->d_name;
    if (fnmatch(F.Pattern.c_str(), Name.c_str(), 0) != 0) continue;
    String Full = F.Dir + Name;
    Integer Attr = AttrOf(Full, Name, true);
    if (Attr < 0) {
      Attr = AttrOf(Full, Name, false);  // dangling link
      if (Attr < 0) continue;
    } else {
      struct stat L;
      // The attributes above describe the target, so the fact that the entry is a link is added
      // separately.
      if (lstat(Full.c_str(), &L) == 0 && S_ISLNK(L.st_mode)) Attr |= faSymLink;
    }
    if (Attr & F.ExcludeAttr) continue;
    struct stat St;
    // Size and time come from the target, or from the link itself when it dangles. An entry that
    // has vanished in the meantime is passed over.
    if (!StatOf(Full, St, true) && !StatOf(Full, St, false)) continue;
    F.Name = Name;
    F.Attr = Attr;
    F.Size = S_ISDIR(St.st_mode) ? 0 : Int64(St.st_size);
    F.TimeStamp = StatTime(St);
    F.Time = DateTimeToFileDate(F.TimeStamp);
    return 0;
  }
}
}  // namespace

Integer FindFirst(const String& Path, Integer Attr, TSearchRec& F) {
  FindClose(F);
  F.Dir = ExtractFilePath(Path);
  F.Pattern = ExtractFileName(Path);
  // fnmatch would insist on a dot for "*.*", which would leave out names without an extension.
  if (F.Pattern == "*.*") F.Pattern = "*";
  // Attr names the special kinds the caller wants in addition to ordinary files, and the rest
  // become a filter. With Attr = faDirectory, hidden and system entries are still left out.
  // Read-only and archive are not in the mask, so they never exclude an entry.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  DIR* D = opendir(F.Dir.empty() ? "." : F.Dir.c_str());
  if (!D) return errno ? errno : ENOENT;
  // Copies of F share one directory stream and its position. It is closed when the last copy lets
  // go, even without FindClose.
  F.FindHandle = std::shared_ptr<void>(D, [](void* P) { closedir(static_cast<DIR*>(P)); });
  Integer R = FindMatching(F);
  if (R != 0) FindClose(F);
  return R;
}

Integer FindNext(TSearchRec& F) { return FindMatching(F); }

void FindClose(TSearchRec& F) { F.FindHandle.reset(); }

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------
namespace {
// Takes over Fd: if the lock cannot be had, the descriptor is closed here and the caller gets
// INVALID_HANDLE_VALUE. The lock is advisory, so it holds off only programs that also use flock,
// and LOCK_NB makes a conflict fail at once instead of waiting.
THandle ApplyShare(int Fd, Integer Mode) {
  if (Fd < 0) return INVALID_HANDLE_VALUE;
  int Lock = 0;
  switch (Mode & 0xF0) {
    case fmShareExclusive:
    case fmShareDenyRead: Lock = LOCK_EX; break;
    case fmShareDenyWrite: Lock = LOCK_SH; break;
    default: break;
  }
  if (Lock && flock(Fd, Lock | LOCK_NB) != 0) {
    // close may change errno, so the reason for the failed lock is kept across it.
    int E = errno;
    close(Fd);
    errno = E;
    return INVALID_HANDLE_VALUE;
  }
  return THandle(Fd);
}

int AccessFlags(Integer Mode) {
  switch (Mode & 3) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
  }
}
}  // namespace

THandle FileOpen(const String& FileName, Integer Mode) {
  if (FileName.empty()) return INVALID_HANDLE_VALUE;
  int Fd = open(FileName.c_str(), AccessFlags(Mode) | O_CLOEXEC);
  if (Fd >= 0) {
    struct stat St;
    // Linux lets a directory be opened for reading, so it has to be refused here.
    if (fstat(Fd, &St) == 0 && S_ISDIR(St.st_mode)) {
      close(Fd);
      errno = EISDIR;
      return INVALID_HANDLE_VALUE;
    }
  }
  return ApplyShare(Fd, Mode);
}

THandle FileCreate(const String& FileName) { return FileCreate(FileName, fmShareCompat, 0666); }

THandle FileCreate(const String& FileName, Integer Mode, Integer Rights) {
  if (FileName.empty()) return INVALID_HANDLE_VALUE;
  // O_TRUNC is left out on purpose: it would empty a file that another process holds locked before
  // ApplyShare could fail.
  int Flags = O_RDWR | O_CREAT | O_CLOEXEC | ((Mode & fmExclusive) ? O_EXCL : 0);
  int Fd = open(FileName.c_str(), Flags, mode_t(Rights));
  THandle H = ApplyShare(Fd, Mode);
  // truncate only once the lock is held
  if (H != INVALID_HANDLE_VALUE && ftruncate(int(H), 0) != 0) {
    close(int(H));
    return INVALID_HANDLE_VALUE;
  }
  return H;
}

// May return fewer bytes than asked, and 0 at the end of the file. The count is limited to INT_MAX
// so that it fits the Integer result, where -1 means an error.
Integer FileRead(THandle Handle, void* Buffer, Cardinal Count) {
  if (Handle == INVALID_HANDLE_VALUE) return -1;
  size_t N = std::min<size_t>(Count, INT_MAX);
  for (;;) {
    ssize_t R = read(int(Handle), Buffer, N);
    if (R < 0 && errno == EINTR) continue;
    return Integer(R);
  }
}

Integer FileWrite(THandle Handle, const void* Buffer, Cardinal Count) {
  if (Handle == INVALID_HANDLE_VALUE) return -1;
  size_t N = std::min<size_t>(Count, INT_MAX), Done = 0;
  const char* P = static_cast<const char*>(Buffer);
  while (Done < N) {
    ssize_t W = write(int(Handle), P + Done, N - Done);
    if (W < 0 && errno == EINTR) continue;
    // Bytes already written are reported in preference to the error, so callers must compare the
    // result with Count and not only test for -1.
    if (W < 0) return Done ? Integer(Done) : -1;
    if (W == 0) break;
    Done += size_t(W);
  }
  return Integer(Done);
}

Int64 FileSeek(THandle Handle, Int64 Offset, Integer Origin) {
  if (Handle == INVALID_HANDLE_VALUE) return -1;
  // 1 is the current position and 2 the end; every other value counts from the start.
  int Whence = Origin == 1 ? SEEK_CUR : Origin == 2 ? SEEK_END : SEEK_SET;
  return Int64(lseek(int(Handle), off_t(Offset), Whence));
}

void FileClose(THandle Handle) {
  if (Handle != INVALID_HANDLE_VALUE) close(int(Handle));
}

// Can also lengthen the file, with zero bytes in the new part. The file position does not move.
bool FileTruncate(THandle Handle, Int64 Size) {
  return Handle != INVALID_HANDLE_VALUE && ftruncate(int(Handle), off_t(Size)) == 0;
}

Int64 FileSizeByName(const String& FileName) {
  struct stat St;
  if (!StatOf(FileName, St, true) || S_ISDIR(St.st_mode)) return -1;
  return Int64(St.st_size);
}

// ---------------------------------------------------------------------------
// Environment and parameters
// ---------------------------------------------------------------------------
String GetEnvironmentVariable(const String& Name) {
  const char* V = getenv(Name.c_str());
  // A variable that is not set and one that is empty both give an empty string.
  return V ? String(V) : String();
}

// Replaces an existing value. An empty Value leaves the variable set but empty and does not remove
// it.
bool SetEnvironmentVariable(const String& Name, const String& Value) {
  return !Name.empty() && setenv(Name.c_str(), Value.c_str(), 1) == 0;
}

namespace {
// Reads the arguments once, on first use, from the list the kernel keeps with a zero byte after
// each one. The list stays empty if the file cannot be opened.
const std::vector<String>& CmdLine() {
  static const std::vector<String> Args = [] {
    std::vector<String> V;
    FILE* F = fopen("/proc/self/cmdline", "rb");
    if (!F) return V;
    String Cur;
    int C;
    while ((C = fgetc(F)) != EOF) {
      if (C == 0) {
        // Pushed even when Cur is empty, so an empty argument keeps its place and later indexes do
        // not shift.
        V.push_back(Cur);
        Cur.clear();
      } else {
        Cur += char(C);
      }
    }
    if (!Cur.empty()) V.push_back(Cur);
    fclose(F);
    return V;
  }();
  return Args;
}
}  // namespace

Integer ParamCount() {
  const auto& A = CmdLine();
  // The program name is not counted. The test for an empty list keeps size() - 1 from wrapping
  // around.
  return A.empty() ? 0 : Integer(A.size() - 1);
}

String ParamStr(Integer Index) {
  if (Index == 0) {
    char Buf[PATH_MAX];
    ssize_t N = readlink("/proc/self/exe", Buf, sizeof Buf - 1);
    // readlink does not write a terminating zero, so the length has to be passed on. If the link
    // cannot be read, index 0 falls through to the first entry of the command line.
    if (N > 0) return String(Buf, size_t(N));
  }
  const auto& A = CmdLine();
  if (Index < 0 || size_t(Index) >= A.size()) return String();
  return A[size_t(Index)];
}

String SysErrorMessage(Integer ErrorCode) {
  // Fixing the C locale keeps the messages the same whatever language the process runs in. It is
  // created once and kept for the life of the process.
  static locale_t C = newlocale(LC_ALL_MASK, "C", locale_t(0));
  const char* M = C ? strerror_l(ErrorCode, C) : strerror(ErrorCode);
  return M ? String(M) : String();
}

String GetTempDirectory() {
  String T = GetEnvironmentVariable("TMPDIR");
  // TMPDIR counts only if it names an existing directory; otherwise "/tmp" is used. The result
  // always ends with a delimiter, so a name can be added directly.
  if (T.empty() || !DirectoryExists(T)) T = "/tmp";
  return IncludeTrailingPathDelimiter(T);
}

}  // namespace vcl
