/*
 * Exercises the character tables, system facts, run-time type records and module helpers. Most
 * tests that need a unit's state start it by name with InitializeUnit and stop it with
 * FinalizeUnit, while the version classes are computed from facts built by hand, so no such system
 * has to be present. The type-record tests work on one shared list, so they compare its size with
 * a count taken beforehand or look only at types they created themselves.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Classes.h"
#include "DynLibs.h"
#include "KxStartup.h"
#include "ZebRTTI.h"
#include "ZebStrings.h"
#include "ZebSysInfo.h"
#include "SysUtils.h"
#include "Units.h"

using namespace kx;

namespace {

TEST(StartupCharTables, CaseMapsAndTypesOfAscii) {
  InitializeUnit("ZebStrings");
  struct Case {
    char C, Lower, Upper, Toggled;
    Word Type;
  };
  const Case Cases[] = {
      {'a', 'a', 'A', 'A', C1_LOWER | C1_ALPHA | C1_XDIGIT},
      {'A', 'a', 'A', 'a', C1_UPPER | C1_ALPHA | C1_XDIGIT},
      {'z', 'z', 'Z', 'Z', C1_LOWER | C1_ALPHA},
      {'1', '1', '1', '1', C1_DIGIT | C1_XDIGIT},
      {' ', ' ', ' ', ' ', C1_SPACE | C1_BLANK},
      {'\t', '\t', '\t', '\t', C1_SPACE | C1_BLANK | C1_CNTRL},
      {'\n', '\n', '\n', '\n', C1_SPACE | C1_CNTRL},
      {'@', '@', '@', '@', C1_PUNCT},
      {'[', '[', '[', '[', C1_PUNCT},
      {'\x7F', '\x7F', '\x7F', '\x7F', C1_CNTRL},
      // Bytes of multi-byte UTF-8 characters are left alone.
      {'\xC3', '\xC3', '\xC3', '\xC3', 0},
      {'\xE4', '\xE4', '\xE4', '\xE4', 0},
  };
  // The failure text goes through Byte first, so '\xC3' prints as 195 and not as a negative number
  // where char is signed.
  for (const Case& K : Cases) {
    EXPECT_EQ(CharToLower(K.C), K.Lower) << int(Byte(K.C));
    EXPECT_EQ(CharToUpper(K.C), K.Upper) << int(Byte(K.C));
    EXPECT_EQ(CharToggleCase(K.C), K.Toggled) << int(Byte(K.C));
    EXPECT_EQ(CharTypeOf(K.C), K.Type) << int(Byte(K.C));
  }
  FinalizeUnit("ZebStrings");
}

TEST(StartupSysInfo, SystemValuesComeFromTheSystemAndNoWindowsFlagIsSet) {
  InitializeUnit("ZebSysInfo");
  EXPECT_GE(ProcessorCount(), 1);
  EXPECT_GE(PageSize(), 4096u);
  // n & (n - 1) clears the lowest set bit, so only a power of two gives 0, as in 4096 & 4095.
  EXPECT_EQ(PageSize() & (PageSize() - 1), 0u);
  EXPECT_EQ(AllocGranularity() % PageSize(), 0u);
  EXPECT_FALSE(IsWinNT());
  EXPECT_EQ(KernelVersionHi(), 0u);
  EXPECT_EQ(GetWindowsVersion(), wvUnknown);
  EXPECT_EQ(SysWindowsVersionFlags().Count(), 0);
  FinalizeUnit("ZebSysInfo");
}

TEST(StartupSysInfo, VersionClassesFollowTheTable) {
  auto Nt = [](Cardinal Major, Cardinal Minor) {
    TKxOSVersionFacts F;
    F.NT = true;
    F.Major = Major;
    F.Minor = Minor;
    return F;
  };
  auto Nine = [](Cardinal Minor, const char* SP, Cardinal Kernel = 0) {
    TKxOSVersionFacts F;
    F.Win9x = true;
    F.Major = 4;
    F.Minor = Minor;
    F.ServicePack = SP;
    F.KernelVersion = Kernel;
    return F;
  };
  // The numbers alone do not settle these. Plain 5.2 is wvWin2003, and a workstation that is not
  // native x86 makes it wvWinXP64. R2 has those same two facts plus ServerR2 and must still come
  // out as wvWin2003R2, so ServerR2 outranks the workstation check.
  TKxOSVersionFacts R2 = Nt(5, 2), X64 = Nt(5, 2), Vista = Nt(6, 0), Failed = Nt(6, 0);
  R2.ServerR2 = true;
  R2.NativeX86 = false;
  R2.Workstation = true;
  X64.NativeX86 = false;
  X64.Workstation = true;
  Vista.Workstation = true;
  Failed.Workstation = true;
  // Once the extended query has failed, Workstation no longer counts: 6.0 becomes wvWinServer2008,
  // although Vista differs only in this field.
  Failed.ExtendedQueryOk = false;
  struct Case {
    TKxOSVersionFacts Facts;
    TKxWindowsVersion Expected;
  };
  const Case Cases[] = {
      {Nine(0, ""), wvWin95},           {Nine(0, " B "), wvWin95OSR2},    {Nine(3, "C"), wvWin95OSR2},
      {Nine(10, ""), wvWin98},          {Nine(10, "A"), wvWin98SE},       {Nine(90, ""), wvWinME},
      {Nine(10, "A", 0x4005A), wvWinME}, {Nt(3, 10), wvWinNT31},          {Nt(3, 50), wvWinNT35},
      {Nt(3, 51), wvWinNT351},          {Nt(4, 0), wvWinNT4},             {Nt(5, 0), wvWin2000},
      {Nt(5, 1), wvWinXP},              {Nt(5, 2), wvWin2003},            {X64, wvWinXP64},
      {R2, wvWin2003R2},                {Vista, wvWinVista},              {Failed, wvWinServer2008},
      {Nt(6, 1), wvUnknown},            {TKxOSVersionFacts(), wvUnknown},
      // The minor numbers as NT 3.1 and 3.5 report them are 10 and 50, never 1 and 5.
      {Nt(3, 1), wvUnknown},            {Nt(3, 5), wvUnknown},
  };
  for (const Case& K : Cases) EXPECT_EQ(ClassifyWindowsVersion(K.Facts), K.Expected) << int(K.Expected);

  TKxWindowsVersionFlags XP = WindowsVersionFlags(wvWinXP);
  EXPECT_EQ(XP.Count(), 1);
  EXPECT_TRUE(XP.IsWinXP);
  TKxWindowsVersionFlags NT351 = WindowsVersionFlags(wvWinNT351);
  // Flags add up within the 3.x family: 3.51 sets its own flag, the 3.5 flag and the NT 3 flag.
  EXPECT_EQ(NT351.Count(), 3);
  EXPECT_TRUE(NT351.IsWinNT3 && NT351.IsWinNT35 && NT351.IsWinNT351);
  EXPECT_EQ(WindowsVersionFlags(wvWinNT31).Count(), 2);
}

TEST(StartupRtti, TypesLiveWhileReferencedAndHoldTheirElementTypes) {
  InitializeUnit("ZebRTTI");
  Integer Before = RttiTypeCount();
  PTypeInfo Color = RttiGenerateEnum("TColorName", {"Red", "Green", "Blue"});
  PTypeInfo Warm = RttiGenerateSubRange("TWarm", Color, 0, 1);
  PTypeInfo Colors = RttiGenerateSet("TColors", Color);
  EXPECT_EQ(RttiTypeCount(), Before + 3);
  // One reference is the creator's, and Warm and Colors hold one each because they are built on
  // Color.
  EXPECT_EQ(RttiRefCount(Color), 3);
  EXPECT_EQ(GetEnumName(Warm, 1), "Green");
  // 5 is binary 101, so ordinals 0 and 2 are in the set.
  EXPECT_EQ(SetToString(Colors, 5), "Red,Blue");

  // The extra reference absorbs the first removal, 2 to 1. The second removal ends the set, which
  // also gives up its hold on Color, 3 to 2.
  RttiAddRef(Colors);
  RttiRemoveType(Colors);
  EXPECT_EQ(RttiRefCount(Colors), 1);
  RttiRemoveType(Colors);
  EXPECT_EQ(RttiRefCount(Colors), 0);
  EXPECT_EQ(RttiRefCount(Color), 2);
  RttiRemoveType(Warm);
  EXPECT_EQ(RttiRefCount(Color), 1);
  RttiRemoveType(Color);
  EXPECT_EQ(RttiTypeCount(), Before);
  RttiRemoveType(Color);  // no longer listed: nothing happens
  EXPECT_THROW(RttiGenerateSubRange("TBad", TypeInfo<TAlignment>(), 1, 7), EConvertError);

  // Shutdown frees whatever is still listed.
  RttiGenerateSet("TLeft", RttiGenerateEnum("TLeftEnum", {"A"}));
  FinalizeUnit("ZebRTTI");
}

TEST(StartupRtti, ListIsSafeAcrossThreads) {
  std::vector<std::thread> Threads;
  for (int T = 0; T < 4; ++T)
    Threads.emplace_back([T] {
      // E belongs to a single pass of one thread, so its counts depend on no other thread; only
      // the list behind them is shared. S keeps E alive after its creator lets go, and E drops to
      // 0 together with S.
      for (int I = 0; I < 50; ++I) {
        PTypeInfo E = RttiGenerateEnum("TThreadEnum" + IntToStr(T), {"X", "Y"});
        PTypeInfo S = RttiGenerateSet("TThreadSet" + IntToStr(T), E);
        RttiRemoveType(E);
        EXPECT_EQ(RttiRefCount(E), 1);
        RttiRemoveType(S);
        EXPECT_EQ(RttiRefCount(E), 0);
      }
    });
  for (auto& T : Threads) T.join();
}

TEST(StartupFiles, ModulePathsVersionInfoAndLibraryRelease) {
  EXPECT_EQ(GetModulePath(0), ParamStr(0));
  HMODULE M = LoadLibrary("libz.so.1");
  ASSERT_NE(M, 0u);
  String Path = GetModulePath(M);
  EXPECT_NE(Path.find("libz.so"), String::npos) << Path;
  TKxFixedFileInfo Info;
  // A marker value: the failed query must leave the caller's record as it was.
  Info.dwSignature = 7;
  EXPECT_FALSE(VersionFixedFileInfo(Path, Info));
  EXPECT_EQ(Info.dwSignature, 7u);
  // The handle is taken by reference and cleared, so the second call receives 0 and has to leave
  // it at 0.
  UnloadModule(M);
  EXPECT_EQ(M, 0u);
  UnloadModule(M);
  EXPECT_EQ(M, 0u);
}

}  // namespace
