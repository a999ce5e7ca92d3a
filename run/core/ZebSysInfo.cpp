/*
 * Reads the processor count and page size once, caches them with a Windows version class, and
 * answers queries from that cache. Sys fills the cache on the first call, at unit start or
 * earlier, and it is not changed afterwards. ClassifyWindowsVersion and WindowsVersionFlags keep
 * no state: the first turns version facts into one class, the second turns that class into flags,
 * and callers can use both on facts of their own.
 */
#include "ZebSysInfo.h"

#include <unistd.h>

#include <mutex>

#include "SysUtils.h"
#include "Units.h"

namespace kx {

namespace {
struct TSysValues {
  Integer Processors = 1;
  Cardinal PageSize = 4096;
  Cardinal Granularity = 4096;
  TKxWindowsVersion Version = wvUnknown;
  TKxWindowsVersionFlags Flags;
};

TSysValues* GSys = nullptr;
std::once_flag GSysOnce;

void ReadSysValues() {
  auto* S = new TSysValues;
  long N = sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf returns -1 when it cannot tell; the fallback keeps the count at 1 or more.
  S->Processors = N > 0 ? Integer(N) : 1;
  long P = sysconf(_SC_PAGESIZE);
  S->PageSize = P > 0 ? Cardinal(P) : 4096;
  // Mappings are placed on page boundaries.
  S->Granularity = S->PageSize;
  // Default facts name neither platform, so the class is wvUnknown and no flag is set.
  S->Version = ClassifyWindowsVersion(TKxOSVersionFacts());
  S->Flags = WindowsVersionFlags(S->Version);
  GSys = S;
}

const TSysValues& Sys() {
  std::call_once(GSysOnce, ReadSysValues);
  return *GSys;
}

void InitSysInfo() { Sys(); }
}  // namespace

VCL_UNIT(ZebSysInfo, "", InitSysInfo, nullptr)

Integer ProcessorCount() { return Sys().Processors; }
Cardinal AllocGranularity() { return Sys().Granularity; }
Cardinal PageSize() { return Sys().PageSize; }
bool IsWinNT() { return false; }
Cardinal KernelVersionHi() { return 0; }
TKxWindowsVersion GetWindowsVersion() { return Sys().Version; }
const TKxWindowsVersionFlags& SysWindowsVersionFlags() { return Sys().Flags; }

Integer TKxWindowsVersionFlags::Count() const {
  // The array must list each flag of the struct, or Count misses it. One version can count more
  // than once: NT 3.51 sets three flags, wvUnknown none.
  const bool All[] = {IsWin95, IsWin95OSR2, IsWin98,   IsWin98SE, IsWinME,     IsWinNT3,   IsWinNT31,  IsWinNT35,
                      IsWinNT351, IsWinNT4, IsWin2K, IsWinXP, IsWin2003, IsWinXP64, IsWin2003R2, IsWinVista,
                      IsWinServer2008};
  Integer N = 0;
  for (bool B : All) N += B;
  return N;
}

TKxWindowsVersion ClassifyWindowsVersion(const TKxOSVersionFacts& F) {
  String SP = Trim(F.ServicePack);
  if (F.Win9x) {
    // The value holds 4 in its high word and 90 in its low word. A system reporting minor version
    // 10 with this kernel version is therefore classed as wvWinME, ahead of the Windows 98 test
    // below.
    constexpr Cardinal Me490 = 0x4005A;
    if (F.Minor < 10) return SP == "B" || SP == "C" ? wvWin95OSR2 : wvWin95;
    if (F.Minor == 90 || (F.Minor <= 89 && F.KernelVersion == Me490)) return wvWinME;
    if (F.Minor <= 89) return SP == "A" ? wvWin98SE : wvWin98;
    return wvUnknown;
  }
  if (!F.NT) return wvUnknown;
  switch (F.Major) {
    case 3:
      // NT 3.1 and 3.5 report their minor versions as 10 and 50; 3.51 as 51.
      if (F.Minor == 10) return wvWinNT31;
      if (F.Minor == 50) return wvWinNT35;
      if (F.Minor == 51) return wvWinNT351;
      return wvUnknown;
    case 4:
      return wvWinNT4;
    case 5:
      if (F.Minor == 0) return wvWin2000;
      if (F.Minor == 1) return wvWinXP;
      if (F.Minor == 2) {
        // The order decides: ServerR2 wins even when the workstation facts would also give
        // wvWinXP64.
        if (F.ServerR2) return wvWin2003R2;
        if (!F.NativeX86 && F.Workstation) return wvWinXP64;
        return wvWin2003;
      }
      return wvUnknown;
    case 6:
      // Vista needs both a successful extended query and the workstation type; any other 6.0
      // system is classed as the server.
      if (F.Minor == 0) return F.ExtendedQueryOk && F.Workstation ? wvWinVista : wvWinServer2008;
      return wvUnknown;
    default:
      return wvUnknown;
  }
}

TKxWindowsVersionFlags WindowsVersionFlags(TKxWindowsVersion V) {
  TKxWindowsVersionFlags R;
  switch (V) {
    case wvWin95: R.IsWin95 = true; break;
    case wvWin95OSR2: R.IsWin95OSR2 = true; break;
    case wvWin98: R.IsWin98 = true; break;
    case wvWin98SE: R.IsWin98SE = true; break;
    case wvWinME: R.IsWinME = true; break;
    case wvWinNT31: R.IsWinNT3 = R.IsWinNT31 = true; break;
    case wvWinNT35: R.IsWinNT3 = R.IsWinNT35 = true; break;
    case wvWinNT351: R.IsWinNT3 = R.IsWinNT35 = R.IsWinNT351 = true; break;
    case wvWinNT4: R.IsWinNT4 = true; break;
    case wvWin2000: R.IsWin2K = true; break;
    case wvWinXP: R.IsWinXP = true; break;
    case wvWin2003: R.IsWin2003 = true; break;
    case wvWinXP64: R.IsWinXP64 = true; break;
    case wvWin2003R2: R.IsWin2003R2 = true; break;
    case wvWinVista: R.IsWinVista = true; break;
    case wvWinServer2008: R.IsWinServer2008 = true; break;
    case wvUnknown: break;
  }
  return R;
}

}  // namespace kx
