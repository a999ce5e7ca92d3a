#include "KxSafePath.internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "KxCryptConst.h"
#include "SysUtils.h"

namespace kx {

bool ZmIsSeparator(char C) { return C == '/' || C == '\\'; }

namespace {

bool ZmIsUtf8(const String& S) {
  size_t I = 0, N = S.size();
  while (I < N) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    size_t More;
    uint32_t Cp;
    if (C < 0x80) {
      ++I;
      continue;
    } else if (C >= 0xC2 && C <= 0xDF) {
      More = 1;
      Cp = C & 0x1F;
    } else if (C >= 0xE0 && C <= 0xEF) {
      More = 2;
      Cp = C & 0x0F;
    } else if (C >= 0xF0 && C <= 0xF4) {
      More = 3;
      Cp = C & 0x07;
    } else {
      return false;
    }
    for (size_t K = 1; K <= More; ++K) {
      if (I + K >= N) return false;
      unsigned char T = static_cast<unsigned char>(S[I + K]);
      if ((T & 0xC0) != 0x80) return false;
      Cp = (Cp << 6) | (T & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((More == 2 && Cp < 0x800) || (More == 3 && (Cp < 0x10000 || Cp > 0x10FFFF)) ||
        (Cp >= 0xD800 && Cp <= 0xDFFF))
      return false;
    I += More + 1;
  }
  return true;
}

void ZmPutUtf8(String& Out, uint32_t Cp) {
  if (Cp < 0x80) {
    Out += char(Cp);
  } else if (Cp < 0x800) {
    Out += char(0xC0 | (Cp >> 6));
    Out += char(0x80 | (Cp & 0x3F));
  } else {
    Out += char(0xE0 | (Cp >> 12));
    Out += char(0x80 | ((Cp >> 6) & 0x3F));
    Out += char(0x80 | (Cp & 0x3F));
  }
}

// Windows-1252 from 0x80 to 0x9F; the five unassigned bytes keep their
// C1 code points.
const uint16_t ZmCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

String ZmNameText(const String& Raw) {
  if (ZmIsUtf8(Raw)) return Raw;
  String Out;
  for (unsigned char C : Raw) {
    if (C >= 0x80 && C < 0xA0)
      ZmPutUtf8(Out, ZmCp1252High[C - 0x80]);
    else
      ZmPutUtf8(Out, C);
  }
  return Out;
}

// The parts of a stored path; both delimiters count, since archives made on
// Windows store backslashes. Empty parts and "." are dropped.
std::vector<String> ZmSplit(const String& Path) {
  std::vector<String> Parts;
  String Part;
  for (char C : Path) {
    if (ZmIsSeparator(C)) {
      if (!Part.empty() && Part != ".") Parts.push_back(Part);
      Part.clear();
    } else {
      Part += C;
    }
  }
  if (!Part.empty() && Part != ".") Parts.push_back(Part);
  return Parts;
}

bool ZmIsDriveLike(const String& Part) {
  return Part.size() >= 2 && Part[1] == ':' && std::isalpha(static_cast<unsigned char>(Part[0]));
}

// The folder parts of an entry, refused unless folder and name stay below
// the target: no "..", no absolute path, no drive, a plain name.
std::vector<String> ZmSafeFolder(const String& Folder, const String& Name) {
  String Shown = Folder + Name;
  auto Refuse = [&] { throw EKxArchiveError(Format(RsEArchiveUnsafeName, {Shown})); };
  if (!Folder.empty() && ZmIsSeparator(Folder[0])) Refuse();
  if (Shown.find('\0') != String::npos) Refuse();
  if (Name.empty() || Name == "." || Name == "..") Refuse();
  for (char C : Name)
    if (ZmIsSeparator(C)) Refuse();
  if (Folder.empty() && ZmIsDriveLike(Name)) Refuse();
  std::vector<String> Parts = ZmSplit(Folder);
  for (const String& P : Parts)
    if (P == "..") Refuse();
  if (!Parts.empty() && ZmIsDriveLike(Parts[0])) Refuse();
  return Parts;
}

bool ZmInside(const String& Real, const String& RootReal) {
  if (Real == RootReal) return true;
  String Prefix = RootReal == "/" ? RootReal : RootReal + "/";
  return Real.compare(0, Prefix.size(), Prefix) == 0;
}

String ZmRealPath(const String& Path) {
  char Buf[PATH_MAX];
  if (!realpath(Path.c_str(), Buf)) return String();
  return Buf;
}

// The mode new files get: what the process's umask leaves of rw for all.
mode_t ZmNewFileMode() {
  mode_t Mask = umask(0);
  umask(Mask);
  return 0666 & ~Mask;
}

// Walks Parts below RootReal, making missing folders when Create is set.
// Answers the real path of the last folder, or "" when one is missing and
// Create is not set. A folder that resolves outside the root is refused.
String ZmFolderBelow(const String& RootReal, const std::vector<String>& Parts, bool Create,
                     const String& Shown) {
  String Cur = RootReal;
  for (const String& P : Parts) {
    String Next = (Cur == "/" ? Cur : Cur + "/") + P;
    struct stat St;
    if (lstat(Next.c_str(), &St) != 0) {
      if (!Create) return String();
      if (mkdir(Next.c_str(), 0777) != 0 && errno != EEXIST)
        throw EFCreateError(Format("Cannot create folder \"%s\": %s", {Next, String(strerror(errno))}));
    }
    String Real = ZmRealPath(Next);
    if (Real.empty() || !ZmInside(Real, RootReal)) throw EKxArchiveError(Format(RsEArchiveOutside, {Shown}));
    if (!DirectoryExists(Real))
      throw EFCreateError(Format("Cannot create folder \"%s\": a file of that name exists", {Next}));
    Cur = Real;
  }
  return Cur;
}

ZmTempFile::ZmTempFile(const String& Folder) {
  String Tmpl = (Folder.empty() ? String(".") : Folder) + "/.kx-unpack-XXXXXX";
  std::vector<char> Buf(Tmpl.begin(), Tmpl.end());
  Buf.push_back('\0');
  Fd = mkstemp(Buf.data());
  if (Fd < 0) throw EFCreateError(Format("Cannot create a file in \"%s\": %s", {Folder, String(strerror(errno))}));
  Name = Buf.data();
}

ZmTempFile::~ZmTempFile() {
  if (Fd >= 0) close(Fd);
  if (!Name.empty()) unlink(Name.c_str());
}

void ZmTempFile::Write(const unsigned char* Data, size_t Size) {
  while (Size > 0) {
    ssize_t N = ::write(Fd, Data, Size);
    if (N < 0) {
      if (errno == EINTR) continue;
      throw EWriteError(Format("Cannot write \"%s\": %s", {Name, String(strerror(errno))}));
    }
    Data += N;
    Size -= size_t(N);
  }
}

void ZmTempFile::MoveTo(const String& Target, mode_t Mode) {
  fchmod(Fd, Mode);
  int Rc = close(Fd);
  Fd = -1;
  if (Rc != 0 || rename(Name.c_str(), Target.c_str()) != 0)
    throw EFCreateError(Format("Cannot create file \"%s\": %s", {Target, String(strerror(errno))}));
  Name.clear();
}

}  // namespace kx
