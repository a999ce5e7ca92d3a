#include "KxZEBUtils.paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>

#include "KxStrUtil.h"
#include "KxZEBUtils.h"
#include "KxZEBUtils.pathhook.h"
#include "Utf8.h"
#include "Masks.h"
#include "SysConst.h"
#include "gfx/Graphics.h"
#include "vcl/Dialogs.h"
#include "win/Windows.h"

namespace kx {

VCL_CLASS(EKxUnsafePath, EQuillException)

namespace {

// ---------------------------------------------------------------------------
// Path checks of the destructive routines
// ---------------------------------------------------------------------------

String ZpWithoutTrailingSlashes(String S) {
  while (S.size() > 1 && S.back() == '/') S.pop_back();
  return S;
}

// Whether Inner is Outer or lies inside it (both absolute, no trailing '/').
bool ZpPathHolds(const String& Outer, const String& Inner) {
  if (Outer == "/") return true;
  return Inner == Outer || (Inner.size() > Outer.size() && Inner.compare(0, Outer.size(), Outer) == 0 &&
                            Inner[Outer.size()] == '/');
}

// The path with symbolic links of its folders resolved, its last name kept
// as written (the entry itself is never followed). Folders that are not
// there yet are kept as written below the deepest one that is.
String ZpRealParentForm(const String& Full) {
  if (Full == "/") return Full;
  String Known = Full, Rest;
  char Buf[PATH_MAX];
  do {
    const size_t Slash = Known.rfind('/');
    Rest = Known.substr(Slash) + Rest;
    Known = Slash == 0 ? String("/") : Known.substr(0, Slash);
  } while (Known != "/" && !realpath(Known.c_str(), Buf));
  if (Known == "/") return Rest;
  const String R = Buf;
  return R == "/" ? Rest : R + Rest;
}

String ZpRealOr(const String& Path) {
  char Buf[PATH_MAX];
  return realpath(Path.c_str(), Buf) ? ZpWithoutTrailingSlashes(Buf) : ZpWithoutTrailingSlashes(Path);
}

[[noreturn]] void ZpRefuse(const char* Routine, const String& Path, const char* Why) {
  throw EKxUnsafePath(String(Routine) + " refuses \"" + Path + "\": " + Why + "; nothing was changed");
}

// The check of CheckDeletablePath; Real gets the form of the path with its
// folders' links resolved, which the check passed as well.
// The segments of a path between its slashes, without empty ones and ".".
std::vector<String> ZpPathSegments(const String& Path) {
  std::vector<String> Segs;
  size_t I = 0;
  while (I <= Path.size()) {
    size_t J = Path.find('/', I);
    if (J == String::npos) J = Path.size();
    String Seg = Path.substr(I, J - I);
    I = J + 1;
    if (!Seg.empty() && Seg != ".") Segs.push_back(std::move(Seg));
  }
  return Segs;
}

String ZpCheckPath(const String& RoutineName, const String& Path, String& Real) {
  const char* Routine = RoutineName.c_str();
  if (Trim(Path).empty()) ZpRefuse(Routine, Path, "the path is empty");
  // ".." may not climb out of the folder where the first one leads.
  Integer Depth = 0, Anchor = -1;
  bool SeenUp = false;
  for (const String& Seg : ZpPathSegments(Path)) {
    if (Seg == "..") {
      --Depth;
      if (!SeenUp) {
        SeenUp = true;
        Anchor = Depth;
        if (Anchor < 0) ZpRefuse(Routine, Path, "its \"..\" climbs out of the folder it starts from");
      } else if (Depth < Anchor) {
        ZpRefuse(Routine, Path, "its \"..\" segments climb out of the folder they start from");
      }
    } else {
      ++Depth;
    }
  }
  if (SeenUp && Depth <= Anchor) ZpRefuse(Routine, Path, "its \"..\" segments name a folder above where it points");
  const String Full = ZpWithoutTrailingSlashes(ExpandFileName(Path));
  Real = ZpRealParentForm(Full);
  for (const String& P : {Full, Real}) {
    if (P.empty() || P == "/") ZpRefuse(Routine, Path, "it is the root folder");
    std::vector<String> Homes{GetEnvironmentVariable("HOME")};
    if (const passwd* Pw = getpwuid(getuid())) Homes.push_back(Pw->pw_dir ? Pw->pw_dir : "");
    for (const String& H : Homes) {
      if (H.empty()) continue;
      for (const String& Form : {ZpWithoutTrailingSlashes(ExpandFileName(H)), ZpRealOr(H)})
        if (ZpPathHolds(P, Form)) ZpRefuse(Routine, Path, "it is the home folder or holds it");
    }
    const String Cwd = ZpWithoutTrailingSlashes(GetCurrentDir());
    for (const String& Form : {Cwd, ZpRealOr(Cwd)})
      if (ZpPathHolds(P, Form)) ZpRefuse(Routine, Path, "it is the working folder or holds it");
  }
  return Full;
}

}  // namespace

String CheckDeletablePath(const String& RoutineName, const String& Path) {
  String Real;
  return ZpCheckPath(RoutineName, Path, Real);
}

namespace {
TKxCheckedPathHook ZpCheckedHook = nullptr;
TKxEntryDeviceHook ZpDeviceHook = nullptr;
}  // namespace

void SetCheckedPathHook(TKxCheckedPathHook Hook) { ZpCheckedHook = Hook; }
void SetEntryDeviceHook(TKxEntryDeviceHook Hook) { ZpDeviceHook = Hook; }

namespace {

// ---------------------------------------------------------------------------
// Walking folders without following links
// ---------------------------------------------------------------------------

struct ZpTFd {
  int Fd = -1;
  explicit ZpTFd(int F) : Fd(F) {}
  ~ZpTFd() {
    if (Fd >= 0) close(Fd);
  }
  ZpTFd(const ZpTFd&) = delete;
  ZpTFd& operator=(const ZpTFd&) = delete;
};

// The names in the folder open as Fd ("." and ".." left out).
bool ZpFolderNames(int Fd, std::vector<String>& Names) {
  int Dup = dup(Fd);
  if (Dup < 0) return false;
  DIR* D = fdopendir(Dup);
  if (!D) {
    close(Dup);
    return false;
  }
  rewinddir(D);
  while (dirent* E = readdir(D)) {
    const String N = E->d_name;
    if (N != "." && N != "..") Names.push_back(N);
  }
  closedir(D);
  return true;
}

// The device an entry of a walked folder lies on, as the walk sees it.
dev_t ZpEntryDevice(const String& Name, const struct stat& St) {
  return ZpDeviceHook ? dev_t(ZpDeviceHook(Name, static_cast<unsigned long long>(St.st_dev))) : St.st_dev;
}

// Whether the folder open as Fd is the root of a mount: another file
// system, or a folder bound there from elsewhere (the same file system, so
// the same device number). The device is compared where the system cannot
// tell (the device given by ZpEntryDevice, so a test can make any folder
// look mounted).
bool ZpIsMountRoot(int Fd, dev_t Device, dev_t ParentDev) {
  if (Device != ParentDev) return true;
  struct statx Sx;
  if (statx(Fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_INO, &Sx) != 0) return false;
  return (Sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (Sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
}

// Removes everything in the folder open as Fd, which lies on the device
// Dev; false when something stayed. A folder on another device (a file
// system mounted there) is left alone with all it holds, and so is a
// folder that is no longer the one just looked at when it is opened.
// The walk makes no call per level, so a tree of any depth does not take
// the stack; below ZpOpenLevels levels it keeps only the folder it is in
// open and climbs back by "..", making sure it arrives where it came from,
// so neither does it take all descriptors.
constexpr size_t ZpOpenLevels = 32;
bool ZpRemoveContentsAt(int Fd, dev_t Dev) {
  struct TLevel {
    int Fd;  // -1: closed, reached again by ".."
    dev_t DevNo;
    ino_t Ino;
    String NameInParent;
    std::vector<String> Names;
    size_t Next = 0;
    bool Ok = true;
  };
  std::vector<TLevel> Levels;
  struct TCloser {
    std::vector<TLevel>& L;
    ~TCloser() {
      for (TLevel& E : L)
        if (E.Fd >= 0) close(E.Fd);
    }
  } Closer{Levels};
  struct stat Top;
  const int First = dup(Fd);
  if (First < 0) return false;
  Levels.push_back({First, 0, 0, String(), {}});
  if (fstat(First, &Top) != 0 || !ZpFolderNames(First, Levels.back().Names)) return false;
  Levels.back().DevNo = Top.st_dev;
  Levels.back().Ino = Top.st_ino;
  for (;;) {
    TLevel& L = Levels.back();
    const int Cur = L.Fd;
    if (L.Next == L.Names.size()) {
      // This folder is done: back to its parent, which removes it.
      const bool Ok = L.Ok;
      const String Name = L.NameInParent;
      if (Levels.size() == 1) return Ok;
      TLevel& P = Levels[Levels.size() - 2];
      if (P.Fd < 0) {
        const int Up = openat(Cur, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat UpSt;
        if (Up >= 0 && (fstat(Up, &UpSt) != 0 || UpSt.st_dev != P.DevNo || UpSt.st_ino != P.Ino)) close(Up);
        else P.Fd = Up;
        if (P.Fd < 0) return false;  // moved away during the walk: stop here
      }
      close(Cur);
      Levels.pop_back();
      TLevel& Parent = Levels.back();
      if (!Ok || unlinkat(Parent.Fd, Name.c_str(), AT_REMOVEDIR) != 0) Parent.Ok = false;
      continue;
    }
    const String N = L.Names[L.Next++];
    struct stat St;
    if (fstatat(Cur, N.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) {
      L.Ok = false;
      continue;
    }
    if (!S_ISDIR(St.st_mode)) {
      if (unlinkat(Cur, N.c_str(), 0) != 0) L.Ok = false;
      continue;
    }
    const dev_t Device = ZpEntryDevice(N, St);
    if (Device != Dev) {  // another file system: not even opened (that could mount it)
      L.Ok = false;
      continue;
    }
    ZpTFd Child(openat(Cur, N.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat Opened;
    std::vector<String> Names;
    if (Child.Fd < 0 || fstat(Child.Fd, &Opened) != 0 || Opened.st_dev != St.st_dev || Opened.st_ino != St.st_ino ||
        ZpIsMountRoot(Child.Fd, Device, Dev) || !ZpFolderNames(Child.Fd, Names)) {
      L.Ok = false;  // replaced, a mount point (not ours to empty), or unreadable
      continue;
    }
    if (Levels.size() >= ZpOpenLevels) {
      close(L.Fd);
      L.Fd = -1;
    }
    Levels.push_back({Child.Fd, Opened.st_dev, Opened.st_ino, N, std::move(Names)});
    Child.Fd = -1;
  }
}

int ZpOpenFolderNoFollow(const String& Path) {
  return open(Path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Which file system object an entry was: device and inode.
struct ZpTId {
  bool Known = false;  // false: there was no such entry
  dev_t Dev = 0;
  ino_t Ino = 0;
};

// The entry a destructive routine works on: the folder holding it, open,
// and its name there. Every folder on the way was opened from the root
// without following a link and compared with what the check saw, so the
// entry is the one the check passed even when a folder on its path is
// swapped for a link or another folder afterwards.
struct ZpTTarget {
  ZpTFd Parent{-1};
  String Name;
  ZpTId Entry;  // the entry itself as the check saw it
};

// What the check saw: the identity of every folder of Real (absolute, its
// folders' links resolved) from the root down, and last of the entry
// itself; entries that were not there stay unknown.
std::vector<ZpTId> ZpCheckedIds(const String& Real) {
  std::vector<ZpTId> Ids;
  bool Missing = false;
  size_t I = 1;
  while (I <= Real.size()) {
    size_t J = Real.find('/', I);
    if (J == String::npos) J = Real.size();
    const bool Empty = J == I;
    I = J + 1;
    if (Empty) continue;
    ZpTId Id;
    struct stat St;
    if (!Missing && lstat(Real.substr(0, J).c_str(), &St) == 0) {
      Id.Known = true;
      Id.Dev = St.st_dev;
      Id.Ino = St.st_ino;
    } else {
      Missing = true;
    }
    Ids.push_back(Id);
  }
  return Ids;
}

[[noreturn]] void ZpRefuseReplaced(const char* Routine, const String& Path) {
  ZpRefuse(Routine, Path, "a folder on its path, or the entry itself, was replaced after the check");
}

bool ZpSameId(const ZpTId& Id, const struct stat& St) {
  return Id.Known && Id.Dev == St.st_dev && Id.Ino == St.st_ino;
}

// Opens the target folder Name of T (not following a link) and makes sure
// it is the folder the check saw; EKxUnsafePath when it was replaced. -1
// when it cannot be opened.
int ZpOpenCheckedFolder(const char* Routine, const String& Path, const ZpTTarget& T) {
  const int Fd = openat(T.Parent.Fd, T.Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat St;
  if (Fd >= 0 && (fstat(Fd, &St) != 0 || !ZpSameId(T.Entry, St))) {
    close(Fd);
    ZpRefuseReplaced(Routine, Path);
  }
  return Fd;
}

// Opens the folder holding the last name of Real (absolute, its folders
// as the check resolved them); Ids is what the check saw (ZpCheckedIds). A
// folder on the way that is missing gives a target without a folder
// (Parent.Fd < 0), or is made when Create is set; a folder on the way that
// is now a link, or another folder than the one checked (device and inode
// compared, a folder that was missing then included), raises EKxUnsafePath.
void ZpOpenTarget(const char* Routine, const String& Path, const String& Real, const std::vector<ZpTId>& Ids,
                  bool Create, ZpTTarget& T) {
  const size_t Last = Real.rfind('/');
  T.Name = Real.substr(Last + 1);
  if (!Ids.empty()) T.Entry = Ids.back();
  int Fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  size_t I = 1, K = 0;
  while (Fd >= 0 && I <= Last) {
    size_t J = Real.find('/', I);
    const String Seg = Real.substr(I, J - I);
    I = J + 1;
    if (Seg.empty()) continue;
    const ZpTId Checked = K < Ids.size() ? Ids[K] : ZpTId();
    ++K;
    bool Made = false;
    int Next = openat(Fd, Seg.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Next < 0 && errno == ENOENT && Create && mkdirat(Fd, Seg.c_str(), 0777) == 0) {
      Made = true;
      Next = openat(Fd, Seg.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    struct stat St;
    bool Swapped = false, Replaced = false;
    if (Next < 0) {
      Swapped = fstatat(Fd, Seg.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(St.st_mode);
    } else if (fstat(Next, &St) != 0 || !S_ISDIR(St.st_mode)) {
      Swapped = S_ISLNK(St.st_mode);
      close(Next);
      Next = -1;
    } else if (!Made && !ZpSameId(Checked, St)) {
      Replaced = true;
      close(Next);
      Next = -1;
    }
    close(Fd);
    Fd = Next;
    if (Swapped)
      ZpRefuse(Routine, Path, "a folder on its path is no longer the folder that was checked but a symbolic link");
    if (Replaced) ZpRefuseReplaced(Routine, Path);
  }
  T.Parent.Fd = Fd;
}

// Whether the target folder (open as Fd, St as seen in its parent) is a
// mount point itself, which ClearDir and DeleteDir leave alone.
bool ZpTargetIsMountRoot(int Fd, const ZpTTarget& T, const struct stat& St) {
  struct stat ParentSt;
  return fstat(T.Parent.Fd, &ParentSt) != 0 || ZpIsMountRoot(Fd, ZpEntryDevice(T.Name, St), ParentSt.st_dev);
}

// ZpOpenTarget after the path check, with the hook for tests in between.
void ZpCheckAndOpen(const char* Routine, const String& Path, bool Create, ZpTTarget& T) {
  String Real;
  ZpCheckPath(Routine, Path, Real);
  const std::vector<ZpTId> Ids = ZpCheckedIds(Real);
  if (ZpCheckedHook) ZpCheckedHook(Real);
  ZpOpenTarget(Routine, Path, Real, Ids, Create, T);
}

// Copies the regular file Name of the folder SrcFd into the folder DstFd:
// contents, mode and times; a link in the way is replaced, never written
// through.
bool ZpCopyFileAt(int SrcFd, int DstFd, const String& Name) {
  ZpTFd In(openat(SrcFd, Name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat SrcSt, DstSt;
  if (In.Fd < 0 || fstat(In.Fd, &SrcSt) != 0 || !S_ISREG(SrcSt.st_mode)) return false;
  if (fstatat(DstFd, Name.c_str(), &DstSt, AT_SYMLINK_NOFOLLOW) == 0) {
    if (DstSt.st_dev == SrcSt.st_dev && DstSt.st_ino == SrcSt.st_ino) return false;  // the file itself
    if (S_ISLNK(DstSt.st_mode) && unlinkat(DstFd, Name.c_str(), 0) != 0) return false;
  }
  const int Flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  ZpTFd Out(openat(DstFd, Name.c_str(), Flags, SrcSt.st_mode & 07777));
  if (Out.Fd < 0) return false;
  char Buf[65536];
  for (;;) {
    ssize_t N = read(In.Fd, Buf, sizeof Buf);
    if (N < 0 && errno == EINTR) continue;
    if (N < 0) return false;
    if (N == 0) break;
    for (const char* P = Buf; N > 0;) {
      const ssize_t W = write(Out.Fd, P, size_t(N));
      if (W < 0 && errno == EINTR) continue;
      if (W <= 0) return false;
      P += W;
      N -= W;
    }
  }
  fchmod(Out.Fd, SrcSt.st_mode & 07777);
  const timespec Times[2] = {SrcSt.st_atim, SrcSt.st_mtim};
  futimens(Out.Fd, Times);
  const int Fd = Out.Fd;
  Out.Fd = -1;
  return close(Fd) == 0;
}

// Opens the folder Name in the folder Fd, not following a link, when it is
// still the entry St (device and inode); -1 otherwise.
int ZpOpenSameFolderAt(int Fd, const char* Name, const struct stat& St) {
  const int Sub = openat(Fd, Name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat Opened;
  if (Sub >= 0 && (fstat(Sub, &Opened) != 0 || Opened.st_dev != St.st_dev || Opened.st_ino != St.st_ino)) {
    close(Sub);
    return -1;
  }
  return Sub;
}

// Reopens the folder holding the folder open as Fd by "..", when it is the
// folder Id; -1 otherwise (moved away meanwhile).
int ZpReopenParent(int Fd, dev_t Dev, ino_t Ino) {
  const int Up = openat(Fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat St;
  if (Up >= 0 && (fstat(Up, &St) != 0 || St.st_dev != Dev || St.st_ino != Ino)) {
    close(Up);
    return -1;
  }
  return Up;
}

// Copies everything in the folder SrcFd into the folder DstFd. Entries that
// are neither folders, files nor links (FIFOs, devices, sockets) are not
// copied and make the answer false; the rest is copied all the same. A
// folder of either side that is no longer the one just looked at when it is
// opened is not entered (false). Like ZpRemoveContentsAt, the walk makes no
// call per level and keeps only ZpOpenLevels levels open.
bool ZpCopyTreeAt(int SrcFd, int DstFd) {
  struct TLevel {
    int Src, Dst;  // -1: closed, reached again by ".."
    struct stat SrcSt, DstSt;
    std::vector<String> Names;
    size_t Next = 0;
  };
  std::vector<TLevel> Levels;
  struct TCloser {
    std::vector<TLevel>& L;
    ~TCloser() {
      for (TLevel& E : L) {
        if (E.Src >= 0) close(E.Src);
        if (E.Dst >= 0) close(E.Dst);
      }
    }
  } Closer{Levels};
  Levels.push_back({dup(SrcFd), dup(DstFd), {}, {}, {}});
  {
    TLevel& L = Levels.back();
    if (L.Src < 0 || L.Dst < 0 || fstat(L.Src, &L.SrcSt) != 0 || fstat(L.Dst, &L.DstSt) != 0 ||
        !ZpFolderNames(L.Src, L.Names))
      return false;
  }
  bool Ok = true;
  std::vector<char> LinkBuf(PATH_MAX);
  for (;;) {
    TLevel& L = Levels.back();
    if (L.Next == L.Names.size()) {
      if (Levels.size() == 1) return Ok;
      TLevel& P = Levels[Levels.size() - 2];
      if (P.Src < 0) P.Src = ZpReopenParent(L.Src, P.SrcSt.st_dev, P.SrcSt.st_ino);
      if (P.Dst < 0) P.Dst = ZpReopenParent(L.Dst, P.DstSt.st_dev, P.DstSt.st_ino);
      if (P.Src < 0 || P.Dst < 0) return false;  // a folder moved away during the copy
      close(L.Src);
      close(L.Dst);
      Levels.pop_back();
      continue;
    }
    const String N = L.Names[L.Next++];
    const char* C = N.c_str();
    struct stat St, Old;
    if (fstatat(L.Src, C, &St, AT_SYMLINK_NOFOLLOW) != 0) {
      Ok = false;
      continue;
    }
    const bool Exists = fstatat(L.Dst, C, &Old, AT_SYMLINK_NOFOLLOW) == 0;
    if (S_ISDIR(St.st_mode)) {
      // A file or link where the folder goes is left alone.
      if (Exists ? !S_ISDIR(Old.st_mode)
                 : mkdirat(L.Dst, C, 0777) != 0 || fstatat(L.Dst, C, &Old, AT_SYMLINK_NOFOLLOW) != 0) {
        Ok = false;
        continue;
      }
      ZpEntryDevice(N, Old);  // the seam for tests: the disk may change here
      ZpTFd From(ZpOpenSameFolderAt(L.Src, C, St));
      ZpTFd To(ZpOpenSameFolderAt(L.Dst, C, Old));
      TLevel Sub{From.Fd, To.Fd, St, Old, {}};
      if (From.Fd < 0 || To.Fd < 0 || !ZpFolderNames(From.Fd, Sub.Names)) {
        Ok = false;
        continue;
      }
      From.Fd = To.Fd = -1;
      if (Levels.size() >= ZpOpenLevels) {
        close(L.Src);
        close(L.Dst);
        L.Src = L.Dst = -1;
      }
      Levels.push_back(std::move(Sub));
    } else if (S_ISLNK(St.st_mode)) {
      if (Exists && !S_ISDIR(Old.st_mode)) unlinkat(L.Dst, C, 0);
      const ssize_t Len = readlinkat(L.Src, C, LinkBuf.data(), LinkBuf.size() - 1);
      if (Len < 0 || symlinkat(String(LinkBuf.data(), size_t(Len)).c_str(), L.Dst, C) != 0) Ok = false;
    } else if (!S_ISREG(St.st_mode) || !ZpCopyFileAt(L.Src, L.Dst, N)) {
      Ok = false;
    }
  }
}

std::vector<String> ZpSplitMasks(const String& Masks) {
  std::vector<String> Out;
  size_t I = 0;
  while (I <= Masks.size()) {
    size_t J = Masks.find(';', I);
    if (J == String::npos) J = Masks.size();
    String M = Trim(Masks.substr(I, J - I));
    if (!M.empty()) Out.push_back(M);
    I = J + 1;
  }
  return Out;
}

// Code points of S; a byte that starts no character stands for itself.
std::u32string ZpPathCodePoints(const String& S) {
  std::u32string Out;
  for (size_t I = 0; I < S.size();) {
    const char32_t Cp = FirstCodePoint(S.substr(I, 4));
    Out.push_back(Cp);
    String Enc;
    AppendUtf8Char(Enc, Cp);
    I += (Cp >= 0x80 && S.compare(I, Enc.size(), Enc) == 0) ? Enc.size() : 1;
  }
  return Out;
}

// '*', '?' and [set] over code points, case kept.
bool ZpMatchExact(const std::u32string& M, size_t Mi, const std::u32string& N, size_t Ni) {
  while (Mi < M.size()) {
    const char32_t C = M[Mi];
    if (C == U'*') {
      while (Mi < M.size() && M[Mi] == U'*') ++Mi;
      if (Mi == M.size()) return true;
      for (size_t K = Ni; K <= N.size(); ++K)
        if (ZpMatchExact(M, Mi, N, K)) return true;
      return false;
    }
    if (Ni >= N.size()) return false;
    if (C == U'?') {
      ++Mi, ++Ni;
      continue;
    }
    if (C == U'[') {
      size_t K = Mi + 1;
      bool Negated = false;
      if (K < M.size() && M[K] == U'!') Negated = true, ++K;
      bool In = false, First = true;
      for (; K < M.size() && (First || M[K] != U']'); First = false) {
        char32_t Lo = M[K], Hi = Lo;
        if (K + 2 < M.size() && M[K + 1] == U'-' && M[K + 2] != U']') Hi = M[K + 2], K += 2;
        if (N[Ni] >= Lo && N[Ni] <= Hi) In = true;
        ++K;
      }
      if (K >= M.size()) throw EMaskException("The mask has a set that is never closed");
      if (In == Negated) return false;
      Mi = K + 1, ++Ni;
      continue;
    }
    if (C != N[Ni]) return false;
    ++Mi, ++Ni;
  }
  return Ni == N.size();
}

// ---------------------------------------------------------------------------
// Reading whole files
// ---------------------------------------------------------------------------

bool ZpReadWholeFile(const String& Name, std::string& Data) {
  std::ifstream F(Name, std::ios::binary);
  if (!F) return false;
  Data.assign(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
  return !F.bad();
}

// ---------------------------------------------------------------------------
// A one-way hash for the computer id
// ---------------------------------------------------------------------------

std::array<uint8_t, 32> ZpSha256(const std::string& Message) {
  std::array<uint8_t, 32> Out{};
  unsigned int Len = 0;
  if (EVP_Digest(Message.data(), Message.size(), Out.data(), &Len, EVP_sha256(), nullptr) != 1 || Len != Out.size())
    throw EQuillException("GetComputerID: the SHA-256 digest failed");
  return Out;
}

String ZpDottedExt(const String& Ext) {
  if (Ext.empty() || Ext[0] == '.') return Ext;
  return "." + Ext;
}

String ZpMakeTempFile(const String& FileName, const String& Ext) {
  String Base = ExtractFileName(FileName);
  if (Base.empty()) Base = "tmp";
  String Stem = ChangeFileExt(Base, "");
  if (Stem.empty()) Stem = Base;
  const String Dir = GetTempDir();
  for (Integer N = 1; N < 100000; ++N) {
    const String Name = Dir + Stem + "~" + IntToStr(N) + Ext;
    int Fd = open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd >= 0) {
      close(Fd);
      return Name;
    }
    if (errno != EEXIST) throw EInOutError("Cannot make a temporary file \"" + Name + "\": " + SysErrorMessage(errno));
  }
  throw EInOutError("No free temporary file name for \"" + Base + "\" in " + Dir);
}

// "." and ".." of S worked out without looking at the disk.
String ZpLexicalNormal(const String& S) {
  const bool Absolute = !S.empty() && S[0] == '/';
  std::vector<String> Segs;
  for (const String& Seg : ZpPathSegments(S)) {
    if (Seg == "..") {
      if (!Segs.empty() && Segs.back() != "..")
        Segs.pop_back();
      else if (!Absolute)
        Segs.push_back(Seg);
      continue;
    }
    Segs.push_back(Seg);
  }
  String Out = Absolute ? "/" : "";
  for (size_t K = 0; K < Segs.size(); ++K) Out += (K ? "/" : "") + Segs[K];
  if (Out.empty()) Out = Absolute ? "/" : ".";
  return Out;
}

bool ZpIsSwitchParam(const String& P) { return P.size() > 1 && P[0] == '-'; }

// The name and value of a switch parameter.
void ZpSplitSwitch(const String& P, String& Name, String& Value) {
  size_t B = P.find_first_not_of('-');
  if (B == String::npos) B = P.size();
  const size_t E = P.find_first_of("=:", B);
  Name = P.substr(B, E == String::npos ? String::npos : E - B);
  Value = E == String::npos ? String() : P.substr(E + 1);
}

String ZpSwitchWanted(const String& SwitchName) {
  size_t B = SwitchName.find_first_not_of('-');
  return B == String::npos ? String() : SwitchName.substr(B);
}

std::vector<String> ZpProgramParams() {
  std::vector<String> P;
  for (Integer I = 1; I <= ParamCount(); ++I) P.push_back(ParamStr(I));
  return P;
}

bool ZpIsBadNameChar(char32_t C) {
  return C < 0x20 || (C >= 0x7F && C <= 0x9F) || C == U'/' || C == U'\\' || C == U':' || C == U'*' || C == U'?' || C == U'"' ||
         C == U'<' || C == U'>' || C == U'|';
}

}  // namespace

// ---------------------------------------------------------------------------

String GetTempDir() { return IncludeTrailingPathDelimiter(GetTempDirectory()); }
String GenTempFileName(const String& FileName) {
  const String Base = ExtractFileName(FileName), Ext = ExtractFileExt(Base);
  return ZpMakeTempFile(FileName, Ext == Base ? String() : Ext);  // ".profile" is a name, not an extension
}
String GenTempFileNameExt(const String& FileName, const String& Extension) {
  // An extension with a '/' would place the file outside the temporary folder.
  if (Extension.find('/') != String::npos)
    throw EInOutError("GenTempFileNameExt: the extension \"" + Extension + "\" holds a '/'");
  return ZpMakeTempFile(FileName, ZpDottedExt(Extension));
}

bool ClearDir(const String& Directory) {
  ZpTTarget T;
  ZpCheckAndOpen("ClearDir", Directory, false, T);
  struct stat St;
  if (T.Parent.Fd < 0 || fstatat(T.Parent.Fd, T.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISLNK(St.st_mode)) ZpRefuse("ClearDir", Directory, "it is a symbolic link, and clearing it would reach into its target");
  if (!S_ISDIR(St.st_mode)) return false;
  ZpTFd Fd(ZpOpenCheckedFolder("ClearDir", Directory, T));
  return Fd.Fd >= 0 && !ZpTargetIsMountRoot(Fd.Fd, T, St) && ZpRemoveContentsAt(Fd.Fd, St.st_dev);
}

bool DeleteDir(const String& Directory) {
  ZpTTarget T;
  ZpCheckAndOpen("DeleteDir", Directory, false, T);
  const char* Name = T.Name.c_str();
  struct stat St;
  if (T.Parent.Fd < 0 || fstatat(T.Parent.Fd, Name, &St, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!ZpSameId(T.Entry, St)) ZpRefuseReplaced("DeleteDir", Directory);
  if (S_ISLNK(St.st_mode)) return unlinkat(T.Parent.Fd, Name, 0) == 0;
  if (!S_ISDIR(St.st_mode)) return false;
  bool Ok;
  {
    ZpTFd Fd(ZpOpenCheckedFolder("DeleteDir", Directory, T));
    if (Fd.Fd >= 0 && ZpTargetIsMountRoot(Fd.Fd, T, St)) return false;
    Ok = Fd.Fd >= 0 && ZpRemoveContentsAt(Fd.Fd, St.st_dev);
  }
  return unlinkat(T.Parent.Fd, Name, AT_REMOVEDIR) == 0 && Ok;
}

void DeleteFiles(const String& Folder, const String& Masks) {
  ZpTTarget T;
  ZpCheckAndOpen("DeleteFiles", Folder, false, T);
  struct stat St;
  const bool Found = T.Parent.Fd >= 0 && fstatat(T.Parent.Fd, T.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0;
  if (!Found || !S_ISDIR(St.st_mode)) {
    if (Found && S_ISLNK(St.st_mode)) ZpRefuse("DeleteFiles", Folder, "it is a symbolic link, not a folder of its own");
    throw EInOutError("DeleteFiles: there is no folder \"" + Folder + "\"");
  }
  ZpTFd Fd(ZpOpenCheckedFolder("DeleteFiles", Folder, T));
  std::vector<String> Names;
  if (Fd.Fd < 0 || !ZpFolderNames(Fd.Fd, Names)) throw EInOutError("DeleteFiles cannot read the folder \"" + Folder + "\"");
  const String Full = ZpWithoutTrailingSlashes(ExpandFileName(Folder));
  for (const String& N : Names) {
    if (fstatat(Fd.Fd, N.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(St.st_mode)) continue;
    if (!FileEquMasks(N, Masks, false)) continue;
    if (unlinkat(Fd.Fd, N.c_str(), 0) != 0)
      throw EInOutError("DeleteFiles cannot delete \"" + Full + "/" + N + "\": " + SysErrorMessage(errno));
  }
}

bool CopyDir(const String& SourceDirectory, const String& DestinationDirectory) {
  if (Trim(SourceDirectory).empty()) ZpRefuse("CopyDir", SourceDirectory, "the source path is empty");
  String RealDst;
  const String Dst = ZpCheckPath("CopyDir", DestinationDirectory, RealDst);
  const String Src = ZpWithoutTrailingSlashes(ExpandFileName(SourceDirectory));
  if (!DirectoryExists(Src)) return false;
  // A destination that is a link is not followed (False below), but one that
  // leads into the source is refused as the source's own inside.
  const String RealSrc = ZpRealOr(Src);
  if (ZpPathHolds(RealSrc, RealDst) || ZpPathHolds(RealSrc, ZpRealOr(Dst)) || ZpPathHolds(Src, Dst))
    ZpRefuse("CopyDir", DestinationDirectory, "it is the source folder or lies inside it");
  const std::vector<ZpTId> Ids = ZpCheckedIds(RealDst);
  if (ZpCheckedHook) ZpCheckedHook(RealDst);
  ZpTTarget T;
  ZpOpenTarget("CopyDir", DestinationDirectory, RealDst, Ids, true, T);
  if (T.Parent.Fd < 0) return false;
  const char* Name = T.Name.c_str();
  struct stat St;
  if (fstatat(T.Parent.Fd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISDIR(St.st_mode)) return false;  // a file or link where the folder goes
  } else if (mkdirat(T.Parent.Fd, Name, 0777) != 0) {
    return false;
  } else if (fstatat(T.Parent.Fd, Name, &St, AT_SYMLINK_NOFOLLOW) == 0) {
    T.Entry = {true, St.st_dev, St.st_ino};  // the folder just made
  }
  ZpTFd In(ZpOpenFolderNoFollow(RealSrc));
  ZpTFd Out(ZpOpenCheckedFolder("CopyDir", DestinationDirectory, T));
  return In.Fd >= 0 && Out.Fd >= 0 && ZpCopyTreeAt(In.Fd, Out.Fd);
}

bool DeleteReadOnlyFile(const String& FileName) {
  // Removing a name needs no write permission on the file itself here, so
  // its mode is never touched (nor, through a link, another file's).
  ZpTTarget T;
  ZpCheckAndOpen("DeleteReadOnlyFile", FileName, false, T);
  struct stat St;
  if (T.Parent.Fd < 0 || fstatat(T.Parent.Fd, T.Name.c_str(), &St, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(St.st_mode))
    return false;
  return unlinkat(T.Parent.Fd, T.Name.c_str(), 0) == 0;
}

bool FileEquMask(const String& FileName, const String& Mask, bool CaseSensitive) {
  const String Name = Mask.find('/') == String::npos ? ExtractFileName(FileName) : FileName;
  const String M = Mask == "*.*" ? String("*") : Mask;
  if (!CaseSensitive) return MatchesMask(Name, M);
  return ZpMatchExact(ZpPathCodePoints(M), 0, ZpPathCodePoints(Name), 0);
}

bool FileEquMasks(const String& FileName, const String& Masks, bool CaseSensitive) {
  for (const String& M : ZpSplitMasks(Masks))
    if (FileEquMask(FileName, M, CaseSensitive)) return true;
  return false;
}

bool LZFileExpand(const String& SourceFile, const String& DestFile) {
  struct stat S, D;
  if (stat(SourceFile.c_str(), &S) != 0 || !S_ISREG(S.st_mode)) return false;
  if (ExpandFileName(SourceFile) == ExpandFileName(DestFile) ||
      (stat(DestFile.c_str(), &D) == 0 && D.st_dev == S.st_dev && D.st_ino == S.st_ino))
    throw EInOutError("LZFileExpand cannot write \"" + DestFile + "\": it is the source file");
  std::string In, Out;
  if (!ZpReadWholeFile(SourceFile, In)) return false;
  static const char Magic[8] = {'S', 'Z', 'D', 'D', char(0x88), char(0xF0), char(0x27), char(0x33)};
  static const char KwajMagic[8] = {'K', 'W', 'A', 'J', char(0x88), char(0xF0), char(0x27), char(0xD1)};
  if (In.size() >= 8 && std::equal(KwajMagic, KwajMagic + 8, In.begin()))
    throw EInOutError("LZFileExpand cannot expand \"" + SourceFile + "\": its KWAJ format is not supported");
  if (In.size() >= 14 && std::equal(Magic, Magic + 8, In.begin())) {
    try {
      Out = LZExpandData(In);  // the expander the compressed resources use
    } catch (const Exception&) {
      return false;  // cut short, or a compression mode the format lacks
    }
  } else {
    Out.swap(In);
  }
  // A name of its own next to DestFile, made new (never a link followed).
  String Temp;
  int Fd = -1;
  for (Integer N = 1; Fd < 0 && N < 1000; ++N) {
    Temp = DestFile + ".kx-expand~" + IntToStr(N);
    Fd = open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0 && errno != EEXIST) return false;
  }
  if (Fd < 0) return false;
  bool Written = true;
  for (size_t Done = 0; Written && Done < Out.size();) {
    const ssize_t W = write(Fd, Out.data() + Done, Out.size() - Done);
    if (W < 0 && errno == EINTR) continue;
    if (W <= 0) Written = false;
    else Done += size_t(W);
  }
  if (close(Fd) != 0) Written = false;
  if (!Written) {
    unlink(Temp.c_str());
    return false;
  }
  if (rename(Temp.c_str(), DestFile.c_str()) != 0) {
    unlink(Temp.c_str());
    return false;
  }
  return true;
}

bool FileGetInfo(const String& FileName, TSearchRec& SearchRec) {
  const String Name = ZpWithoutTrailingSlashes(FileName);
  struct stat St;
  if (Name.empty() || lstat(Name.c_str(), &St) != 0) return false;
  TDateTime Stamp = 0;
  FileAge(Name, Stamp, false);
  SearchRec.Name = ExtractFileName(Name);
  SearchRec.Size = S_ISDIR(St.st_mode) ? 0 : Int64(St.st_size);
  SearchRec.Attr = FileGetAttr(Name, false);
  SearchRec.TimeStamp = Stamp;
  SearchRec.Time = DateTimeToFileDate(Stamp);
  return true;
}

bool HasSubFolder(const String& Directory) {
  ZpTFd Fd(open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<String> Names;
  if (Fd.Fd < 0 || !ZpFolderNames(Fd.Fd, Names)) return false;
  for (const String& N : Names) {
    struct stat St;
    if (fstatat(Fd.Fd, N.c_str(), &St, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(St.st_mode)) return true;
  }
  return false;
}

bool IsEmptyFolder(const String& Directory) {
  ZpTFd Fd(open(Directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::vector<String> Names;
  return Fd.Fd >= 0 && ZpFolderNames(Fd.Fd, Names) && Names.empty();
}

String AddSlash(const String& Directory) {
  return Directory.empty() ? Directory : IncludeTrailingPathDelimiter(Directory);
}

String AddPath(const String& FileName, const String& Path) {
  if (Path.empty() || (!FileName.empty() && FileName[0] == '/')) return FileName;
  if (FileName.empty()) return Path;
  return ZpLexicalNormal(Path + "/" + FileName);
}

String AddPaths(const String& PathList, const String& BaseDirectory) {
  String Out;
  for (const String& P : ZpSplitMasks(PathList)) Out += (Out.empty() ? "" : ";") + AddPath(P, BaseDirectory);
  return Out;
}

String ParentPath(const String& Path) {
  const String P = ZpWithoutTrailingSlashes(Path);
  if (P.empty() || P == "/") return String();
  const size_t Slash = P.rfind('/');
  if (Slash == String::npos) return String();
  return Slash == 0 ? String("/") : ZpWithoutTrailingSlashes(P.substr(0, Slash));
}

bool BrowseForFolderNative(HWND, const String& Title, String& Folder) {
  TDialogRequest R;
  R.Kind = TDialogKind::Directory;
  R.Title = Title.empty() ? String("Select Directory") : Title;
  R.Text = Folder;
  R.InitialDir = Folder;
  const TDialogAnswer A = RunDialog(R);
  if (!A.Accepted) return false;
  Folder = A.Text;
  return true;
}

bool HasParam(const String& Param, const std::vector<String>& Params) {
  return std::find(Params.begin(), Params.end(), Param) != Params.end();
}

bool HasSwitch(const String& SwitchName, const std::vector<String>& Params) {
  const String Want = ZpSwitchWanted(SwitchName);
  for (const String& P : Params) {
    if (!ZpIsSwitchParam(P)) continue;
    String Name, Value;
    ZpSplitSwitch(P, Name, Value);
    if (!Want.empty() && Name == Want) return true;
  }
  return false;
}

String Switch(const String& SwitchName, const std::vector<String>& Params) {
  const String Want = ZpSwitchWanted(SwitchName);
  for (const String& P : Params) {
    if (!ZpIsSwitchParam(P)) continue;
    String Name, Value;
    ZpSplitSwitch(P, Name, Value);
    if (!Want.empty() && Name == Want) return Value;
  }
  return String();
}

String GetParameter(const std::vector<String>& Params) {
  for (const String& P : Params)
    if (!ZpIsSwitchParam(P)) return P;
  return String();
}

bool HasParam(const String& Param) { return HasParam(Param, ZpProgramParams()); }
bool HasSwitch(const String& SwitchName) { return HasSwitch(SwitchName, ZpProgramParams()); }
String Switch(const String& SwitchName) { return Switch(SwitchName, ZpProgramParams()); }
String GetParameter() { return GetParameter(ZpProgramParams()); }
String ExePath() { return ExtractFilePath(ParamStr(0)); }

bool IsTTFontSelected(HDC DC) {
  TDeviceContext* C = TDeviceContext::FromHandle(DC);
  if (!C) throw EInvalidOperation("IsTTFontSelected: the handle is no device context");
  constexpr Byte TrueTypeFlag = 4;
  return (C->GetTextMetrics().tmPitchAndFamily & TrueTypeFlag) != 0;
}

TRect TrueInflateRect(const TRect& R, Integer Amount) {
  const auto Edge = [Amount](Integer A, Integer B, Integer& Lo, Integer& Hi) {
    const Int64 L = std::min(A, B), H = std::max(A, B);
    Int64 NL = L - Amount, NH = H + Amount;
    if (NL > NH) NL = NH = (L + H) / 2;
    Lo = Integer(std::clamp<Int64>(NL, INT32_MIN, INT32_MAX));
    Hi = Integer(std::clamp<Int64>(NH, INT32_MIN, INT32_MAX));
  };
  TRect Out;
  Edge(R.Left, R.Right, Out.Left, Out.Right);
  Edge(R.Top, R.Bottom, Out.Top, Out.Bottom);
  return Out;
}

void SetWindowTop(HWND Wnd, bool Top) {
  if (!IsWindow(Wnd)) throw EInvalidOperation("SetWindowTop: the handle is no window");
  if (!SetWindowPos(Wnd, Top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
    throw EInvalidOperation("SetWindowTop: the window could not be reordered");
}

bool KeyPressed(Integer VirtualKey) { return GetAsyncKeyState(VirtualKey) < 0; }

void SwapInt(Integer& A, Integer& B) { std::swap(A, B); }

Integer IntPower(Integer Base, Integer Exponent) {
  if (Base == 1) return 1;
  if (Base == -1) return (Exponent % 2) ? -1 : 1;
  if (Base == 0) {
    if (Exponent < 0) throw EDivByZero("IntPower: 0 to a negative power");
    return Exponent == 0 ? 1 : 0;
  }
  if (Exponent < 0) return 0;
  Int64 R = 1;
  for (Integer K = 0; K < Exponent; ++K) {
    R *= Base;
    if (R > INT32_MAX || R < INT32_MIN) throw EIntOverflow("IntPower: the result does not fit an Integer");
  }
  return Integer(R);
}

TObject* ChangeTopException(TObject*) {
  throw EInvalidOperation(
      "ChangeTopException: the exception being handled cannot be exchanged here; raise the new exception instead");
}

String MakeValidFileName(const String& FileName, char32_t Replacement) {
  if (Replacement && ZpIsBadNameChar(Replacement))
    throw EConvertError("MakeValidFileName: the replacement is itself a character file names cannot hold");
  String Out;
  for (size_t I = 0; I < FileName.size();) {
    // A byte that starts no well-formed character is a bad one too (it would
    // otherwise come out as another character than the name held).
    const char32_t Cp = FirstCodePoint(FileName.substr(I, 4));
    String Enc;
    AppendUtf8Char(Enc, Cp);
    const bool Whole = static_cast<unsigned char>(FileName[I]) < 0x80 || FileName.compare(I, Enc.size(), Enc) == 0;
    const char32_t C = Whole ? Cp : char32_t(0);
    I += Whole ? Enc.size() : 1;
    if (!ZpIsBadNameChar(C))
      AppendUtf8Char(Out, C);
    else if (Replacement)
      AppendUtf8Char(Out, Replacement);
  }
  return Out;
}

Variant Var2Type(const Variant& Value, Integer VarType) {
  // A code past the type's 16 bits names no type (it must not be cut down to one).
  if (VarType < 0 || VarType > Integer(0xFFFF))
    throw ERangeError("Var2Type: the Variant type code " + IntToStr(VarType) + " is out of range (0..65535)");
  if (VarIsEmpty(Value) || VarIsNull(Value)) {
    const TVarType T = TVarType(VarType);
    if (T == varString || T == varUString || T == varOleStr) return VarAsType(Variant(String()), T);
    // Empty and Null are their own types' empty values.
    if (T == varEmpty) return Variant();
    if (T == varNull) return Null();
    return VarAsType(Variant(Integer(0)), T);
  }
  try {
    return VarAsType(Value, TVarType(VarType));
  } catch (const EVariantOverflowError& E) {  // the range check error included
    // A range error, not a Variant error (which a script shows as a type mismatch).
    throw ERangeError(E.Message());
  }
}

Integer VarToInt(const Variant& Value) {
  if (VarIsEmpty(Value) || VarIsNull(Value)) return 0;
  // A number past the Integer range is a range error, not a type mismatch
  // (which is what a Variant error turns into in a script's expression).
  const auto OutOfRange = [&Value] {
    return ERangeError(Format(SVarTypeRangeCheck2, {VarTypeAsText(Value.Data().VType), VarTypeAsText(varInteger)}));
  };
  if (Value.Data().VType == varString || Value.Data().VType == varUString || Value.Data().VType == varOleStr) {
    const String Text = Trim(Value.AsString());
    Int64 Wide;
    if (TryStrToInt64(Text, Wide) && (Wide < INT32_MIN || Wide > INT32_MAX)) throw OutOfRange();
    // Decimal digits past even the Int64 range are a number out of range too.
    const size_t Start = Text.find_first_not_of("+-") == 1 ? 1 : 0;  // after one sign
    if (Text.size() > Start + 18 && Text.find_first_not_of("0123456789", Start) == String::npos) throw OutOfRange();
    return StrToInt(Text);
  }
  try {
    return Value.AsInteger();
  } catch (const EVariantOverflowError&) {  // the range check error included
    throw OutOfRange();
  }
}

String GetLongFileName(const String& FileName) { return FileName.empty() ? FileName : ExpandFileName(FileName); }

String FileNewExt(const String& FileName, const String& NewExt) { return ChangeFileExt(FileName, ZpDottedExt(NewExt)); }

String GetComputerID() {
  String Id;
  for (const char* Name : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::string Data;
    if (ZpReadWholeFile(Name, Data)) Id = Trim(Data);
    if (!Id.empty()) break;
  }
  if (Id.empty()) throw EQuillException("GetComputerID: this system has no machine id (/etc/machine-id)");
  const auto H = ZpSha256("kx-computer-id\n" + Id);
  static const char Hex[] = "0123456789ABCDEF";
  String Out;
  for (size_t K = 0; K < 16; ++K) Out += String(1, Hex[H[K] >> 4]) + Hex[H[K] & 15];
  return Out;
}

}  // namespace kx
