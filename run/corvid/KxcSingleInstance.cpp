// The single-instance guard.
#include "KxcSingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "KxcMailSlots.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

namespace kx {

const String RsOneInstanceOfThisProgramIsAlreadyRu = "One instance of this program is already running.";
const String RsSecondInstanceLaunchOfs = "Second instance launch of %s";

VCL_CLASS_EX(TKxcSingleInstance, TKxComponent, &DefaultFactory<TKxcSingleInstance>, (void)0)

String TKxcSingleInstance::LockFileName(const String& ExePath) {
  // The file name of the program and a hash of its whole path: valid as a
  // file name however long or strange the path is.
  UInt64 H = 1469598103934665603ull;
  for (unsigned char C : ExePath) {
    H ^= C;
    H *= 1099511628211ull;
  }
  String Base = ExtractFileName(ExePath);
  for (char& C : Base)
    if (C == '/' || C == '\\' || Byte(C) < ' ') C = '_';
  if (Base.size() > 64) Base.resize(64);
  char Hex[17];
  std::snprintf(Hex, sizeof(Hex), "%016llx", static_cast<unsigned long long>(H));
  return KxcUserRuntimeFolder("kx-single-instance") + "/" + Base + "-" + Hex + ".lock";
}

namespace {
// The program's lock, shared by every guard of this process (they are all
// the same instance of the program), and how many guards hold it.
int GSingleLock = -1;
Integer GSingleUsers = 0;
}  // namespace

TKxcSingleInstance::TKxcSingleInstance(TComponent* AOwner) : TKxComponent(AOwner) {
  if (ComponentState().Contains(csDesigning) || (AOwner && AOwner->ComponentState().Contains(csDesigning))) return;
  if (GSingleLock >= 0) {
    FLock = GSingleLock;
    ++GSingleUsers;
    return;
  }
  const String Exe = ParamStr(0);
  const String Name = LockFileName(Exe);
  const int Fd = ::open(Name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (Fd < 0) RaiseLastOSError(errno);
  if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
    FLock = GSingleLock = Fd;
    GSingleUsers = 1;
    return;
  }
  const int Err = errno;
  ::close(Fd);
  if (Err != EWOULDBLOCK) RaiseLastOSError(Err);
  const String Caption = Format(RsSecondInstanceLaunchOfs, {ExtractFileName(Exe)});
  if (Application)
    Application->MessageBox(RsOneInstanceOfThisProgramIsAlreadyRu, Caption, MB_ICONERROR);
  else
    std::fprintf(stderr, "%s: %s\n", Caption.c_str(), RsOneInstanceOfThisProgramIsAlreadyRu.c_str());
  std::exit(1);
}

TKxcSingleInstance::~TKxcSingleInstance() {
  if (FLock < 0 || --GSingleUsers > 0) return;
  ::close(GSingleLock);
  GSingleLock = -1;
}

}  // namespace kx
