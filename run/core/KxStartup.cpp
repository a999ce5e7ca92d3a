#include "KxStartup.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "DynLibs.h"
#include "SysUtils.h"
#include "Units.h"

namespace kx {

// ---------------------------------------------------------------------------
// Character tables
// ---------------------------------------------------------------------------
namespace {
struct TCharTables {
  Word Types[256] = {};
  Char Lower[256] = {}, Upper[256] = {}, Toggled[256] = {};
};

Word AsciiType(unsigned C) {
  if (C >= 128) return 0;
  Word T = 0;
  bool Up = C >= 'A' && C <= 'Z', Low = C >= 'a' && C <= 'z', Digit = C >= '0' && C <= '9';
  if (Up) T |= C1_UPPER | C1_ALPHA;
  if (Low) T |= C1_LOWER | C1_ALPHA;
  if (Digit) T |= C1_DIGIT;
  if (Digit || (C >= 'A' && C <= 'F') || (C >= 'a' && C <= 'f')) T |= C1_XDIGIT;
  if (C == ' ' || (C >= 9 && C <= 13)) T |= C1_SPACE;
  if (C == ' ' || C == '\t') T |= C1_BLANK;
  if (C < 32 || C == 127) T |= C1_CNTRL;
  if (C > 32 && C < 127 && !Up && !Low && !Digit) T |= C1_PUNCT;
  return T;
}

TCharTables* GTables = nullptr;
std::once_flag GTablesOnce;

void BuildTables() {
  auto* T = new TCharTables;
  for (unsigned C = 0; C < 256; ++C) T->Types[C] = AsciiType(C);
  for (unsigned C = 0; C < 256; ++C) {
    T->Lower[C] = Char(T->Types[C] & C1_UPPER ? C + 32 : C);
    T->Upper[C] = Char(T->Types[C] & C1_LOWER ? C - 32 : C);
    if (T->Types[C] & C1_UPPER)
      T->Toggled[C] = T->Lower[C];
    else if (T->Types[C] & C1_LOWER)
      T->Toggled[C] = T->Upper[C];
    else
      T->Toggled[C] = Char(C);
  }
  GTables = T;
}

// The tables are built when the unit starts, or on first use before that.
const TCharTables& Tables() {
  std::call_once(GTablesOnce, BuildTables);
  return *GTables;
}

void InitStrings() { Tables(); }
}  // namespace

VCL_UNIT(ZebStrings, "", InitStrings, nullptr)

Word CharTypeOf(Char C) { return Tables().Types[Byte(C)]; }
Char CharToLower(Char C) { return Tables().Lower[Byte(C)]; }
Char CharToUpper(Char C) { return Tables().Upper[Byte(C)]; }
Char CharToggleCase(Char C) { return Tables().Toggled[Byte(C)]; }

// ---------------------------------------------------------------------------
// System values
// ---------------------------------------------------------------------------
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
  S->Processors = N > 0 ? Integer(N) : 1;
  long P = sysconf(_SC_PAGESIZE);
  S->PageSize = P > 0 ? Cardinal(P) : 4096;
  // Mappings are placed on page boundaries.
  S->Granularity = S->PageSize;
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
    constexpr Cardinal Me490 = 0x4005A;
    if (F.Minor < 10) return SP == "B" || SP == "C" ? wvWin95OSR2 : wvWin95;
    if (F.Minor == 90 || (F.Minor <= 89 && F.KernelVersion == Me490)) return wvWinME;
    if (F.Minor <= 89) return SP == "A" ? wvWin98SE : wvWin98;
    return wvUnknown;
  }
  if (!F.NT) return wvUnknown;
  switch (F.Major) {
    case 3:
      if (F.Minor == 1) return wvWinNT31;
      if (F.Minor == 5) return wvWinNT35;
      if (F.Minor == 51) return wvWinNT351;
      return wvUnknown;
    case 4:
      return wvWinNT4;
    case 5:
      if (F.Minor == 0) return wvWin2000;
      if (F.Minor == 1) return wvWinXP;
      if (F.Minor == 2) {
        if (F.ServerR2) return wvWin2003R2;
        if (!F.NativeX86 && F.Workstation) return wvWinXP64;
        return wvWin2003;
      }
      return wvUnknown;
    case 6:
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

// ---------------------------------------------------------------------------
// The type list
// ---------------------------------------------------------------------------
namespace {
struct TTypeItem {
  std::unique_ptr<TTypeInfo> Info;
  PTypeInfo Base = nullptr;  // the type this one holds a reference to
  Integer RefCount = 1;
};

struct TTypeList {
  std::recursive_mutex Lock;
  std::vector<TTypeItem> Items;
};

std::mutex GTypeListLock;
TTypeList* GTypeList = nullptr;

TTypeList& TypeList() {
  std::lock_guard<std::mutex> G(GTypeListLock);
  if (!GTypeList) GTypeList = new TTypeList;
  return *GTypeList;
}

// Index of the item, searched from the end; -1 when absent. The caller holds the lock.
Integer FindItem(TTypeList& L, PTypeInfo Info) {
  for (Integer I = Integer(L.Items.size()) - 1; I >= 0; --I)
    if (L.Items[size_t(I)].Info.get() == Info) return I;
  return -1;
}

PTypeInfo AddItem(std::unique_ptr<TTypeInfo> Info, PTypeInfo Base) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer B = Base ? FindItem(L, Base) : -1;
  if (B >= 0) ++L.Items[size_t(B)].RefCount;
  TTypeItem Item;
  Item.Info = std::move(Info);
  Item.Base = B >= 0 ? Base : nullptr;
  L.Items.push_back(std::move(Item));
  return L.Items.back().Info.get();
}

void InitRtti() { TypeList(); }

void FinalRtti() {
  std::lock_guard<std::mutex> G(GTypeListLock);
  if (!GTypeList) return;
  while (!GTypeList->Items.empty()) GTypeList->Items.pop_back();
  delete GTypeList;
  GTypeList = nullptr;
}
}  // namespace

VCL_UNIT(ZebRTTI, "", InitRtti, FinalRtti)

PTypeInfo RttiGenerateEnum(const String& Name, const std::vector<String>& Names) {
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkEnumeration;
  T->Name = Name;
  T->OrdType = Names.size() <= 256 ? otUByte : otUWord;
  T->MinValue = 0;
  T->MaxValue = Int64(Names.size()) - 1;
  T->EnumNames = Names;
  return AddItem(std::move(T), nullptr);
}

PTypeInfo RttiGenerateSubRange(const String& Name, PTypeInfo BaseType, Int64 Min, Int64 Max) {
  if (!BaseType || BaseType->Kind != tkEnumeration || Min > Max || Min < BaseType->MinValue ||
      Max > BaseType->MaxValue)
    throw EConvertError("Invalid range " + IntToStr(Min) + ".." + IntToStr(Max) + " for " + Name);
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkEnumeration;
  T->Name = Name;
  T->OrdType = BaseType->OrdType;
  T->MinValue = Min;
  T->MaxValue = Max;
  for (Int64 V = Min; V <= Max; ++V) T->EnumNames.push_back(BaseType->EnumNames[size_t(V - BaseType->MinValue)]);
  return AddItem(std::move(T), BaseType);
}

PTypeInfo RttiGenerateSet(const String& Name, PTypeInfo ElementType) {
  if (!ElementType || ElementType->MinValue < 0 || ElementType->MaxValue > 63)
    throw EConvertError("Invalid element type for the set " + Name);
  auto T = std::make_unique<TTypeInfo>();
  T->Kind = tkSet;
  T->Name = Name;
  T->CompType = ElementType;
  return AddItem(std::move(T), ElementType);
}

void RttiAddRef(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  if (I >= 0) ++L.Items[size_t(I)].RefCount;
}

void RttiRemoveType(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  if (I < 0) return;
  if (--L.Items[size_t(I)].RefCount > 0) return;
  PTypeInfo Base = L.Items[size_t(I)].Base;
  if (Base) RttiRemoveType(Base);
  // The base's removal may have moved the items: look the type up again.
  I = FindItem(L, Info);
  if (I >= 0) L.Items.erase(L.Items.begin() + I);
}

Integer RttiTypeCount() {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  return Integer(L.Items.size());
}

Integer RttiRefCount(PTypeInfo Info) {
  TTypeList& L = TypeList();
  std::lock_guard<std::recursive_mutex> G(L.Lock);
  Integer I = FindItem(L, Info);
  return I < 0 ? 0 : L.Items[size_t(I)].RefCount;
}

// ---------------------------------------------------------------------------
// Files and libraries
// ---------------------------------------------------------------------------
String GetModulePath(HMODULE Module) {
  if (Module) {
    link_map* Map = nullptr;
    if (dlinfo(reinterpret_cast<void*>(Module), RTLD_DI_LINKMAP, &Map) == 0 && Map && Map->l_name &&
        Map->l_name[0])
      return Map->l_name;
  }
  // The program itself, whose link map carries no name.
  return ParamStr(0);
}

bool VersionFixedFileInfo(const String& FileName, TKxFixedFileInfo& Info) { return false; }

void UnloadModule(HMODULE& Module) {
  if (Module == 0) return;
  FreeLibrary(Module);
  Module = 0;
}

}  // namespace kx
