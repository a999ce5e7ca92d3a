// Shared pieces of the fuzz targets. Errors of the library's own kind
// (vcl::Exception and its descendants) are the expected answer to bad input;
// anything else escaping a target, a sanitizer report or a failed Expect is
// a finding.
#pragma once

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes.h"
#include "SysUtils.h"

// Font configuration keeps caches for the life of the process; the
// executable's own suppressions are the ones the leak checker reads.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace kxfuzz {
using namespace vcl;

inline String Input(const uint8_t* Data, size_t Size) { return String(reinterpret_cast<const char*>(Data), Size); }

// Bytes around Pos, printable ones as they are and others in hex.
inline String Around(const String& S, size_t Pos) {
  String R;
  size_t From = Pos > 40 ? Pos - 40 : 0;
  for (size_t I = From; I < S.size() && I < Pos + 40; ++I) {
    unsigned char C = static_cast<unsigned char>(S[I]);
    if (I == Pos) R += "<<HERE>>";
    if (C >= 0x20 && C < 0x7F && C != '\\') {
      R += char(C);
    } else {
      char Buf[8];
      std::snprintf(Buf, sizeof Buf, "\\x%02X", C);
      R += Buf;
    }
  }
  return R;
}

// A round trip that does not hold: show where the sides part and stop the run.
[[noreturn]] inline void Mismatch(const char* What, const String& First, const String& Second) {
  size_t Pos = 0;
  while (Pos < First.size() && Pos < Second.size() && First[Pos] == Second[Pos]) ++Pos;
  std::fprintf(stderr, "round trip broken: %s (sizes %zu and %zu, first difference at %zu)\n--- first ---\n%s\n"
               "--- second ---\n%s\n", What, First.size(), Second.size(), Pos, Around(First, Pos).c_str(),
               Around(Second, Pos).c_str());
  std::abort();
}

inline void ExpectSame(const char* What, const String& First, const String& Second) {
  if (First != Second) Mismatch(What, First, Second);
}

[[noreturn]] inline void Fail(const char* What, const String& Detail) {
  std::fprintf(stderr, "%s: %s\n", What, Detail.c_str());
  std::abort();
}

// One private folder per process (kxfuzz-<pid>), removed at exit. A crash
// skips that, so folders of processes that are gone are removed on start.
// A memory file system (/dev/shm) keeps the writers' fsync from setting
// the pace.
inline const String& TempDir() {
  static const String Dir = [] {
    const char* Env = std::getenv("KX_FUZZ_TMPDIR");
    String Base = Env && *Env ? IncludeTrailingPathDelimiter(Env)
                  : DirectoryExists("/dev/shm") ? String("/dev/shm/") : GetTempDirectory();
    if (DIR* D = opendir(Base.c_str())) {
      while (dirent* E = readdir(D)) {
        String Name = E->d_name;
        if (Name.compare(0, 7, "kxfuzz-") != 0 || Name.size() == 7 ||
            Name.find_first_not_of("0123456789", 7) != String::npos)
          continue;
        pid_t Pid = pid_t(std::atol(Name.c_str() + 7));
        if (kill(Pid, 0) != 0 && errno == ESRCH) std::system(("rm -rf '" + Base + Name + "'").c_str());
      }
      closedir(D);
    }
    String T = Base + "kxfuzz-" + std::to_string(getpid());
    if (mkdir(T.c_str(), 0700) != 0 && errno != EEXIST) std::abort();
    static struct TCleanup {
      String D;
      ~TCleanup() { std::system(("rm -rf '" + D + "'").c_str()); }
    } Cleanup{T};
    return T + "/";
  }();
  return Dir;
}

// Lines of a string list, one per line, with their count: a plain text
// that two lists compare by.
inline String Dump(TStrings* L) {
  String R = IntToStr(L->Count()) + "\n";
  for (Integer I = 0; I < L->Count(); ++I) R += "[" + L->Strings(I) + "]\n";
  return R;
}

// Form streams from text to binary and back.
inline String FormToBinary(const String& Text) {
  TStringStream In(Text), Out;
  ObjectTextToBinary(&In, &Out);
  return Out.DataString();
}
inline String FormToText(const String& Binary, bool Resource = false) {
  TStringStream In(Binary), Out;
  if (Resource)
    ObjectResourceToText(&In, &Out);
  else
    ObjectBinaryToText(&In, &Out);
  return Out.DataString();
}

}  // namespace kxfuzz
