// System values of the companion library: processor count, page size and
// allocation granularity, and the Windows version class with its flags.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

Integer ProcessorCount();
Cardinal AllocGranularity();
Cardinal PageSize();

// Windows version classes and the flags each one sets. No Windows runs
// here: the running system is never of the NT family, has no kernel version
// and sets no flag; the classification serves code that reads version facts
// from elsewhere (a file, a peer).
enum TKxWindowsVersion {
  wvUnknown, wvWin95, wvWin95OSR2, wvWin98, wvWin98SE, wvWinME, wvWinNT31, wvWinNT35, wvWinNT351, wvWinNT4,
  wvWin2000, wvWinXP, wvWin2003, wvWinXP64, wvWin2003R2, wvWinVista, wvWinServer2008
};

struct TKxOSVersionFacts {
  bool Win9x = false;  // the 9x platform
  bool NT = false;     // the NT platform
  Cardinal Major = 0, Minor = 0;
  String ServicePack;          // the service-pack text
  Cardinal KernelVersion = 0;  // high 32 bits of kernel32's fixed file version (9x)
  bool ServerR2 = false;       // the SM_SERVERR2 metric is not 0
  bool NativeX86 = true;       // native processor architecture
  bool Workstation = false;    // product type from the extended version query
  bool ExtendedQueryOk = true;
};

struct TKxWindowsVersionFlags {
  bool IsWin95 = false, IsWin95OSR2 = false, IsWin98 = false, IsWin98SE = false, IsWinME = false;
  bool IsWinNT3 = false, IsWinNT31 = false, IsWinNT35 = false, IsWinNT351 = false, IsWinNT4 = false;
  bool IsWin2K = false, IsWinXP = false, IsWin2003 = false, IsWinXP64 = false, IsWin2003R2 = false;
  bool IsWinVista = false, IsWinServer2008 = false;
  Integer Count() const;
};

TKxWindowsVersion ClassifyWindowsVersion(const TKxOSVersionFacts& Facts);
TKxWindowsVersionFlags WindowsVersionFlags(TKxWindowsVersion Version);
// The running system's values.
bool IsWinNT();
Cardinal KernelVersionHi();
TKxWindowsVersion GetWindowsVersion();
const TKxWindowsVersionFlags& SysWindowsVersionFlags();

}  // namespace kx
