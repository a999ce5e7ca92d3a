// What the companion units set up when they start: the character tables,
// the system values, the list of type information made while running, and
// the file and library helpers their start-up and shutdown use.
//
// Text is UTF-8, so the 8-bit character tables classify and map the ASCII
// characters only: a byte of 128 or more is part of a multi-byte character
// and has no type and no other case (mapping it alone would break the text).
#pragma once

#include <vector>

#include "System.h"
#include "TypInfo.h"

namespace kx {
using namespace vcl;

// ---------------------------------------------------------------------------
// Character tables
// ---------------------------------------------------------------------------
constexpr Word C1_UPPER = 0x0001;
constexpr Word C1_LOWER = 0x0002;
constexpr Word C1_DIGIT = 0x0004;
constexpr Word C1_SPACE = 0x0008;
constexpr Word C1_PUNCT = 0x0010;
constexpr Word C1_CNTRL = 0x0020;
constexpr Word C1_BLANK = 0x0040;
constexpr Word C1_XDIGIT = 0x0080;
constexpr Word C1_ALPHA = 0x0100;

// The C1_ flags of a character code.
Word CharTypeOf(Char C);
Char CharToLower(Char C);
Char CharToUpper(Char C);
// The other case of a letter; any other character itself.
Char CharToggleCase(Char C);

// ---------------------------------------------------------------------------
// System values
// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
// Type information made while running
// ---------------------------------------------------------------------------
// A thread-safe list of type records with reference counts. Generating a
// type adds it with one reference; a set type holds a reference to its
// element type and an enumeration range to its base type while they are in
// the list. Removing drops one reference and frees the type at 0, first
// dropping the one it holds.
PTypeInfo RttiGenerateEnum(const String& Name, const std::vector<String>& Names);
// The values Min..Max of an enumeration, under a name of its own.
PTypeInfo RttiGenerateSubRange(const String& Name, PTypeInfo BaseType, Int64 Min, Int64 Max);
PTypeInfo RttiGenerateSet(const String& Name, PTypeInfo ElementType);
// One more reference to a type of the list (nothing for others).
void RttiAddRef(PTypeInfo Info);
void RttiRemoveType(PTypeInfo Info);
Integer RttiTypeCount();
// The reference count of a type of the list; 0 for others.
Integer RttiRefCount(PTypeInfo Info);

// ---------------------------------------------------------------------------
// Files and libraries
// ---------------------------------------------------------------------------
// The full file name of a loaded library (0: the program).
String GetModulePath(HMODULE Module);

// A file's fixed version information, in the 52-byte layout of the format.
struct TKxFixedFileInfo {
  Cardinal dwSignature = 0, dwStrucVersion = 0, dwFileVersionMS = 0, dwFileVersionLS = 0;
  Cardinal dwProductVersionMS = 0, dwProductVersionLS = 0, dwFileFlagsMask = 0, dwFileFlags = 0;
  Cardinal dwFileOS = 0, dwFileType = 0, dwFileSubtype = 0, dwFileDateMS = 0, dwFileDateLS = 0;
};
static_assert(sizeof(TKxFixedFileInfo) == 52);
// True only when the file carries version information; the program files
// of this system carry none, so it answers False and leaves Info alone.
bool VersionFixedFileInfo(const String& FileName, TKxFixedFileInfo& Info);

// Frees the library when Module is not 0 and clears Module.
void UnloadModule(HMODULE& Module);

}  // namespace kx
