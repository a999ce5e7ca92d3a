// SysUtils: paths, files, directories, FindFirst, handles, environment, Math.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <set>

#include "DateUtils.h"
#include "Math.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

// A fresh temporary directory, removed with its contents afterwards.
class TempDir : public ::testing::Test {
 protected:
  // Ends in a slash, so a path inside the directory is just Dir + Name, with no delimiter added.
  String Dir;
  void SetUp() override {
    char Tmpl[] = "/tmp/kx-sysutils-XXXXXX";
    // mkdtemp replaces the six X characters in place, so Tmpl has to be a writable array and not a
    // pointer to a literal. A null result ends SetUp, and the test body is then not run.
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Dir = String(Tmpl) + "/";
  }
  void TearDown() override {
    // Write permission is given back first because rm cannot empty a directory it may not write
    // to. The semicolon lets rm run whatever chmod returned, and the status checked below is that
    // of rm alone.
    String Cmd = "chmod -R u+w '" + Dir + "' 2>/dev/null; rm -rf '" + Dir + "'";
    ASSERT_EQ(std::system(Cmd.c_str()), 0);
  }
  // An ASSERT that fails in here returns from this helper only. The calling test goes on, marked
  // as failed, and works with a file that is absent or incomplete.
  void WriteFile(const String& Name, const String& Text) {
    THandle H = FileCreate(Dir + Name);
    ASSERT_NE(H, INVALID_HANDLE_VALUE) << Name;
    ASSERT_EQ(FileWrite(H, Text.data(), Cardinal(Text.size())), Integer(Text.size()));
    FileClose(H);
  }
  String ReadFile(const String& Name) {
    THandle H = FileOpen(Dir + Name, fmOpenRead);
    // The marker keeps a file that cannot be opened apart from an empty one, which gives "".
    if (H == INVALID_HANDLE_VALUE) return "<missing>";
    String R;
    char Buf[7];  // small on purpose: several bounded reads
    // Reading stops at 0 for end of file and also at -1 for an error. The buffer gets no
    // terminator, so N bounds the append: "hello world" arrives as 7 bytes, then 4, then 0.
    Integer N;
    while ((N = FileRead(H, Buf, sizeof Buf)) > 0) R.append(Buf, size_t(N));
    FileClose(H);
    return R;
  }
  // Returns the names as a set, so the comparisons do not depend on the order in which the
  // directory is listed.
  std::set<String> Find(const String& Pattern, Integer Attr) {
    std::set<String> R;
    TSearchRec SR;
    if (FindFirst(Dir + Pattern, Attr, SR) == 0) {
      // FindFirst has already filled SR with the first match, so the name is stored before
      // FindNext overwrites it.
      do R.insert(SR.Name);
      while (FindNext(SR) == 0);
      // Sits inside the success branch because only a search that found something is closed here.
      FindClose(SR);
    }
    return R;
  }
};

}  // namespace

TEST(SysUtilsPaths, Extract) {
  struct {
    const char* Name;
    const char* Path;
    // Like Path without its trailing slash, but the root stays "/" and "a//" stays as it is, since
    // removing one slash there would still leave a delimiter at the end.
    const char* Dir;
    const char* File;
    // Starts at the last dot of the last component. The dot in "/a/b.c/d" belongs to a directory,
    // so that row has no extension, while ".bashrc" is extension from its first character.
    const char* Ext;
  } Cases[] = {
      {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
      {"/c.txt", "/", "/", "c.txt", ".txt"},
      {"c.txt", "", "", "c.txt", ".txt"},
      {"/a/b.c/d", "/a/b.c/", "/a/b.c", "d", ""},
      {"x.tar.gz", "", "", "x.tar.gz", ".gz"},
      {".bashrc", "", "", ".bashrc", ".bashrc"},
      {"/a/b/", "/a/b/", "/a/b", "", ""},
      {"a\\b.c", "", "", "a\\b.c", ".c"},  // backslashes are ordinary characters
      {"a//b", "a//", "a//", "b", ""},
      {"", "", "", "", ""},
  };
  for (auto& C : Cases) {
    EXPECT_EQ(ExtractFilePath(C.Name), C.Path) << C.Name;
    EXPECT_EQ(ExtractFileDir(C.Name), C.Dir) << C.Name;
    EXPECT_EQ(ExtractFileName(C.Name), C.File) << C.Name;
    EXPECT_EQ(ExtractFileExt(C.Name), C.Ext) << C.Name;
  }
  EXPECT_EQ(ChangeFileExt("a/b.txt", ".md"), "a/b.md");
  // The dot before the slash does not count as an extension, so ".x" is appended and nothing is
  // replaced.
  EXPECT_EQ(ChangeFileExt("a.b/c", ".x"), "a.b/c.x");
  EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
  // The new path is given without a trailing slash, and the delimiter is put in between.
  EXPECT_EQ(ChangeFilePath("/x/y/f.txt", "/z"), "/z/f.txt");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a"), "a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("a/"), "a/");
  // An empty path becomes the root, so a caller that means the current directory must not pass "".
  EXPECT_EQ(IncludeTrailingPathDelimiter(""), "/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a/"), "a");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("a"), "a");
  EXPECT_EQ(IncludeTrailingBackslash("a"), "a/");
  EXPECT_EQ(ExcludeTrailingBackslash("a\\"), "a\\");
  // The index is one-based: position 2 of "a/b" is the slash.
  EXPECT_TRUE(IsPathDelimiter("a/b", 2));
  EXPECT_EQ(ExtractShortPathName("/a b/c"), "/a b/c");
  EXPECT_EQ(PathDelim, '/');
}

TEST(SysUtilsPaths, ExpandAndRelative) {
  // The path is resolved as text: "." disappears and ".." removes the "b" before it. The test
  // creates none of these directories.
  EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
  // Doubled slashes collapse to one, but a trailing slash survives.
  EXPECT_EQ(ExpandFileName("/a//b/"), "/a/b/");
  EXPECT_EQ(ExpandFileName("/.."), "/");
  // A relative name is placed under the current directory. The delimiter helper keeps the expected
  // value right even when that directory is the root, which already ends in a slash.
  EXPECT_EQ(ExpandFileName("x/y"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "x/y");
  // The shared part is "/a/". What is left of the base is "b/", one level, which costs one "../"
  // before "c/d.txt".
  EXPECT_EQ(ExtractRelativePath("/a/b/", "/a/c/d.txt"), "../c/d.txt");
  // Text after the last slash of the base is taken as a file name and ignored, so "x.txt" adds no
  // "../".
  EXPECT_EQ(ExtractRelativePath("/a/b/x.txt", "/a/b/c/d.txt"), "c/d.txt");
  EXPECT_EQ(ExtractRelativePath("/a/b/", "/a/b/f"), "f");
  EXPECT_EQ(ExtractRelativePath("/a/b/c/", "/x/f"), "../../../x/f");
}

TEST_F(TempDir, CreateReadWriteSeek) {
  WriteFile("f.txt", "hello world");
  EXPECT_TRUE(FileExists(Dir + "f.txt"));
  EXPECT_FALSE(FileExists(Dir + "nope.txt"));
  EXPECT_FALSE(FileExists(Dir));  // directories are not files
  EXPECT_EQ(FileSizeByName(Dir + "f.txt"), 11);
  EXPECT_EQ(ReadFile("f.txt"), "hello world");

  THandle H = FileOpen(Dir + "f.txt", fmOpenReadWrite);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  // FileSeek returns the new position from the start of the file. The last argument picks the
  // origin: 0 is the start, 1 the current position and 2 the end.
  EXPECT_EQ(FileSeek(H, 6, 0), 6);
  EXPECT_EQ(FileWrite(H, "WORLD", 5), 5);
  EXPECT_EQ(FileSeek(H, 0, 2), 11);
  // The position was 11, so five back is 6, the first byte of "WORLD".
  EXPECT_EQ(FileSeek(H, -5, 1), 6);
  // Zeroed so that the three bytes read below are followed by a terminator, which EXPECT_STREQ
  // needs.
  char Buf[16] = {};
  EXPECT_EQ(FileRead(H, Buf, 3), 3);  // bounded by the count
  EXPECT_STREQ(Buf, "WOR");
  // Cuts "hello WORLD" after five bytes, although the read has left the position at 9.
  EXPECT_TRUE(FileTruncate(H, 5));
  FileClose(H);
  EXPECT_EQ(ReadFile("f.txt"), "hello");

  EXPECT_EQ(FileOpen(Dir + "missing", fmOpenRead), INVALID_HANDLE_VALUE);
  // POSIX open accepts a directory for reading, so FileOpen has to turn it down itself.
  EXPECT_EQ(FileOpen(Dir, fmOpenRead), INVALID_HANDLE_VALUE);
  // An error is -1 and not 0, because 0 means end of file.
  EXPECT_EQ(FileRead(INVALID_HANDLE_VALUE, Buf, 1), -1);
  // a write-only handle cannot read
  H = FileOpen(Dir + "f.txt", fmOpenWrite);
  ASSERT_NE(H, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileRead(H, Buf, 1), -1);
  FileClose(H);
  // FileCreate truncates; fmExclusive refuses an existing file
  H = FileCreate(Dir + "f.txt");
  FileClose(H);
  EXPECT_EQ(FileSizeByName(Dir + "f.txt"), 0);
  EXPECT_EQ(FileCreate(Dir + "f.txt", fmExclusive), INVALID_HANDLE_VALUE);
}

TEST_F(TempDir, ShareModes) {
  WriteFile("s.txt", "x");
  // Both handles belong to this one process, so the lock has to be tied to the open handle.
  // Classic POSIX record locks belong to the process and would not conflict here.
  THandle A = FileOpen(Dir + "s.txt", fmOpenRead | fmShareExclusive);
  ASSERT_NE(A, INVALID_HANDLE_VALUE);
  EXPECT_EQ(FileOpen(Dir + "s.txt", fmOpenRead | fmShareDenyWrite), INVALID_HANDLE_VALUE);
  // Closing the handle gives up the exclusive lock, without which the next two opens would fail.
  FileClose(A);
  A = FileOpen(Dir + "s.txt", fmOpenRead | fmShareDenyWrite);
  THandle B = FileOpen(Dir + "s.txt", fmOpenRead | fmShareDenyWrite);
  EXPECT_NE(A, INVALID_HANDLE_VALUE);
  EXPECT_NE(B, INVALID_HANDLE_VALUE);
  // Two readers that deny writing can share the file, but an exclusive open is refused while
  // either is still open.
  EXPECT_EQ(FileOpen(Dir + "s.txt", fmOpenReadWrite | fmShareExclusive), INVALID_HANDLE_VALUE);
  FileClose(A);
  FileClose(B);
}

TEST_F(TempDir, DirectoriesRenameCopyDelete) {
  EXPECT_TRUE(ForceDirectories(Dir + "x/y/z"));
  EXPECT_TRUE(DirectoryExists(Dir + "x/y/z"));
  // An existing directory counts as success here, unlike with CreateDir, and the trailing slash is
  // accepted.
  EXPECT_TRUE(ForceDirectories(Dir + "x/y/z/"));  // already there
  EXPECT_FALSE(CreateDir(Dir + "x"));               // exists
  EXPECT_TRUE(CreateDir(Dir + "w"));
  EXPECT_FALSE(CreateDir(Dir + "q/r"));             // parent missing
  EXPECT_THROW(ForceDirectories(""), EInOutError);
  EXPECT_FALSE(RemoveDir(Dir + "x"));               // not empty
  EXPECT_TRUE(RemoveDir(Dir + "x/y/z"));
  EXPECT_FALSE(DirectoryExists(Dir + "x/y/z"));
  EXPECT_FALSE(DirectoryExists(Dir + "nothing"));

  WriteFile("a.txt", "A");
  WriteFile("b.txt", "B");
  // POSIX rename would silently replace b.txt, so RenameFile has to refuse an existing target. The
  // next line checks that its content survived.
  EXPECT_FALSE(RenameFile(Dir + "a.txt", Dir + "b.txt"));  // target exists
  EXPECT_EQ(ReadFile("b.txt"), "B");
  EXPECT_TRUE(RenameFile(Dir + "a.txt", Dir + "c.txt"));
  EXPECT_FALSE(FileExists(Dir + "a.txt"));
  EXPECT_EQ(ReadFile("c.txt"), "A");

  // The third argument is true to fail when the target exists and false to overwrite it.
  EXPECT_FALSE(CopyFile(Dir + "c.txt", Dir + "b.txt", true));
  EXPECT_EQ(ReadFile("b.txt"), "B");
  EXPECT_TRUE(CopyFile(Dir + "c.txt", Dir + "b.txt", false));
  EXPECT_EQ(ReadFile("b.txt"), "A");
  EXPECT_TRUE(CopyFile(Dir + "c.txt", Dir + "d.txt", true));
  EXPECT_EQ(ReadFile("d.txt"), "A");
  // Opening the target for writing would empty the source before it was read, so this case must be
  // refused before any byte is lost.
  EXPECT_FALSE(CopyFile(Dir + "c.txt", Dir + "c.txt", false));  // onto itself
  EXPECT_EQ(ReadFile("c.txt"), "A");
  EXPECT_FALSE(CopyFile(Dir + "missing", Dir + "e.txt", false));

  EXPECT_TRUE(DeleteFile(Dir + "d.txt"));
  EXPECT_FALSE(DeleteFile(Dir + "d.txt"));
  EXPECT_FALSE(DeleteFile(Dir + "w"));  // directories are not deleted
  EXPECT_TRUE(DirectoryExists(Dir + "w"));
}

TEST_F(TempDir, AttributesAndAge) {
  WriteFile("plain.txt", "p");
  WriteFile(".hidden", "h");
  WriteFile("ro.txt", "r");
  ASSERT_EQ(chmod((Dir + "ro.txt").c_str(), 0444), 0);
  ASSERT_TRUE(CreateDir(Dir + "sub"));
  // The link stores an absolute target, so it resolves whatever the current directory is.
  ASSERT_EQ(symlink((Dir + "plain.txt").c_str(), (Dir + "link").c_str()), 0);

  EXPECT_EQ(FileGetAttr(Dir + "plain.txt"), faArchive);
  // A leading dot in the name is what marks a file as hidden.
  EXPECT_EQ(FileGetAttr(Dir + ".hidden"), faArchive | faHidden);
  EXPECT_EQ(FileGetAttr(Dir + "ro.txt"), faArchive | faReadOnly);
  EXPECT_EQ(FileGetAttr(Dir + "sub"), faDirectory);
  EXPECT_EQ(FileGetAttr(Dir + "sub/"), faDirectory);
  // Links are followed by default, so this reports the target's attributes. Passing false below
  // looks at the link itself.
  EXPECT_EQ(FileGetAttr(Dir + "link"), faArchive);
  EXPECT_EQ(FileGetAttr(Dir + "link", false), faSymLink);
  EXPECT_EQ(FileGetAttr(Dir + "missing"), -1);

  TDateTime Age;
  ASSERT_TRUE(FileAge(Dir + "plain.txt", Age));
  // Date values count in days, so 5.0 / SecsPerDay * 60 is 300 seconds, a tolerance of five
  // minutes.
  EXPECT_LT(std::fabs(Age - Now()), 5.0 / SecsPerDay * 60);
  // The one-argument form returns a packed Integer with -1 for failure. The form with an output
  // argument returns a bool and fills in a TDateTime.
  Integer Packed = FileAge(Dir + "plain.txt");
  ASSERT_NE(Packed, -1);
  EXPECT_LE(std::fabs(FileDateToDateTime(Packed) - Age), 2.0 / SecsPerDay);
  EXPECT_EQ(FileAge(Dir + "missing"), -1);
  EXPECT_FALSE(FileAge(Dir + "missing", Age));

  // A whole second is used so that the trip through the packed form can give back exactly the same
  // value.
  TDateTime T = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 10, 0);
  EXPECT_EQ(FileDateToDateTime(DateTimeToFileDate(T)), T);
  // Zero is a valid packed date, so callers must test for -1 and not for 0.
  EXPECT_EQ(DateTimeToFileDate(EncodeDate(1970, 1, 1)), 0);
}

TEST_F(TempDir, FindFirstWildcards) {
  WriteFile("a.txt", "1");
  WriteFile("b.txt", "22");
  WriteFile("ab.txt", "333");
  WriteFile("c.dat", "");
  WriteFile("noext", "");
  WriteFile(".hid.txt", "");
  // A directory whose name also fits "*.txt", to show that the attributes filter entries after the
  // name has matched.
  ASSERT_TRUE(CreateDir(Dir + "d.txt"));

  using S = std::set<String>;
  // Attr adds kinds of entries to the plain files and does not narrow the result. With 0, hidden
  // files and directories are left out.
  EXPECT_EQ(Find("*.txt", 0), (S{"a.txt", "b.txt", "ab.txt"}));
  EXPECT_EQ(Find("?.txt", 0), (S{"a.txt", "b.txt"}));
  EXPECT_EQ(Find("*.txt", faDirectory), (S{"a.txt", "b.txt", "ab.txt", "d.txt"}));
  EXPECT_EQ(Find("*.txt", faHidden), (S{"a.txt", "b.txt", "ab.txt", ".hid.txt"}));
  // "." and ".." are reported too, so code that walks a tree must skip them or it will loop.
  EXPECT_EQ(Find("*", faAnyFile),
            (S{".", "..", "a.txt", "b.txt", "ab.txt", "c.dat", "noext", ".hid.txt", "d.txt"}));
  // "*.*" also matches "noext", which has no dot. The hidden file stays out because of Attr 0, not
  // because of the pattern.
  EXPECT_EQ(Find("*.*", 0), (S{"a.txt", "b.txt", "ab.txt", "c.dat", "noext"}));
  EXPECT_EQ(Find("[ab].txt", 0), (S{"a.txt", "b.txt"}));
  EXPECT_EQ(Find("*.none", faAnyFile), S{});
  EXPECT_EQ(Find("A.TXT", 0), S{});  // case-sensitive like the file system

  TSearchRec SR;
  ASSERT_EQ(FindFirst(Dir + "ab.txt", faAnyFile, SR), 0);
  EXPECT_EQ(SR.Name, "ab.txt");
  EXPECT_EQ(SR.Size, 3);
  EXPECT_EQ(SR.Attr, faArchive);
  EXPECT_GT(SR.TimeStamp, EncodeDate(2020, 1, 1));
  EXPECT_NE(SR.Time, 0);
  EXPECT_NE(FindNext(SR), 0);
  FindClose(SR);
  // When nothing matches, the result is the system error code itself, not just some non-zero
  // value.
  EXPECT_EQ(FindFirst(Dir + "zzz*", faAnyFile, SR), ENOENT);
  EXPECT_NE(FindFirst(Dir + "nodir/*", faAnyFile, SR), 0);
}

TEST_F(TempDir, CurrentDirDiskEnv) {
  // The current directory belongs to the whole process. It is put back before TearDown deletes the
  // directory and before later tests resolve relative names.
  String Saved = GetCurrentDir();
  ASSERT_TRUE(SetCurrentDir(Dir));
  EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), Dir);
  EXPECT_EQ(ExpandFileName("k"), Dir + "k");
  EXPECT_FALSE(SetCurrentDir(Dir + "missing"));
  ASSERT_TRUE(SetCurrentDir(Saved));

  EXPECT_GT(DiskSize(Dir), 0);
  EXPECT_GE(DiskFree(Dir), 0);
  EXPECT_GE(DiskSize(Dir), DiskFree(Dir));
  // Failure is -1 because 0 is a possible answer for a full disk.
  EXPECT_EQ(DiskFree(Dir + "missing"), -1);

  EXPECT_TRUE(SetEnvironmentVariable("KX_SYSUTILS_TEST", "v1"));
  EXPECT_EQ(GetEnvironmentVariable("KX_SYSUTILS_TEST"), "v1");
  // An unset variable reads as "", so this call cannot tell it from one set to an empty value.
  EXPECT_EQ(GetEnvironmentVariable("KX_SYSUTILS_NOT_SET"), "");
  EXPECT_GE(ParamCount(), 0);
  EXPECT_TRUE(FileExists(ParamStr(0)));
  // An index past the last argument gives an empty string and does not raise.
  EXPECT_EQ(ParamStr(ParamCount() + 1), "");
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(GetTempDirectory().back(), '/');
}

// ---------------------------------------------------------------------------
// Math
// ---------------------------------------------------------------------------
TEST(MathUnit, MinMaxRanges) {
  // Mixed argument types are compared in a common type, so the integer 1 is not set against a
  // truncated 2.5.
  EXPECT_EQ(Min(1, 2.5), 1.0);
  EXPECT_EQ(Max(3, 7), 7);
  EXPECT_EQ(Max(Int64(5), 3), 5);
  EXPECT_EQ(EnsureRange(15, 0, 10), 10);
  EXPECT_EQ(EnsureRange(-5, 0, 10), 0);
  EXPECT_EQ(EnsureRange(5.5, 0, 10), 5.5);
  EXPECT_TRUE(InRange(5, 1, 10));
  EXPECT_TRUE(InRange(10, 1, 10));
  EXPECT_FALSE(InRange(11, 1, 10));
  EXPECT_EQ(Sign(-5), -1);
  EXPECT_EQ(Sign(0.0), 0);
  EXPECT_EQ(Sign(2.5), 1);
  // Without an explicit tolerance, doubles as close as 1e-14 around 1.0 count as equal.
  EXPECT_EQ(CompareValue(1.0, 1.0 + 1e-14), 0);
  EXPECT_EQ(CompareValue(1, 2), -1);
}

TEST(MathUnit, PowersAndRounding) {
  EXPECT_EQ(Power(2, 10), 1024);
  EXPECT_NEAR(double(Power(2, 0.5)), 1.41421356237, 1e-10);
  EXPECT_EQ(Power(-8, 3), -512);
  EXPECT_EQ(Power(0, 0), 1);
  // A negative base works with a whole exponent, as in the -512 above. With a fractional one the
  // result is NaN and not the real cube root -2.
  EXPECT_TRUE(std::isnan(Power(-8, 1.0 / 3)));
  EXPECT_EQ(IntPower(2, -2), 0.25);
  EXPECT_EQ(IntPower(10, 0), 1);
  EXPECT_EQ(Floor(-2.5), -3);
  EXPECT_EQ(Ceil(-2.5), -2);
  EXPECT_EQ(Floor(2.0), 2);
  EXPECT_EQ(Ceil(2.0001), 3);
  // 1e12 does not fit a 32-bit Integer, so Floor raises instead of wrapping. Floor64 is the form
  // for such values.
  EXPECT_THROW(Floor(1e12), EInvalidOp);
  EXPECT_EQ(Floor64(1e12 + 0.5), 1000000000000LL);

  struct {
    Double V;
    // The power of ten to round to: 2 means hundreds and -2 means two decimals.
    Integer D;
    // The two functions part on exact halves. Round takes the even neighbour, so 1250 to hundreds
    // is 1200, while Simple moves away from zero and gives 1300.
    Double Round, Simple;
  } Cases[] = {
      {2.5, 0, 2, 3},          {3.5, 0, 4, 4},           {-2.5, 0, -2, -3},
      {1234.5678, 2, 1200, 1200}, {1250, 2, 1200, 1300}, {1.2345, -2, 1.23, 1.23},
      {1.235, -2, 1.24, 1.24}, {-1.5, 0, -2, -2},        {0.125, -2, 0.12, 0.13},
  };
  for (auto& C : Cases) {
    EXPECT_DOUBLE_EQ(RoundTo(C.V, C.D), C.Round) << C.V << " " << C.D;
    EXPECT_DOUBLE_EQ(SimpleRoundTo(C.V, C.D), C.Simple) << C.V << " " << C.D;
  }
  // The digit argument defaults to -2, that is two decimals.
  EXPECT_DOUBLE_EQ(SimpleRoundTo(3.14159), 3.14);
}

TEST(MathUnit, Functions) {
  // In binary, 0.1 + 0.2 differs from 0.3 in the last bits, so this passes through the default
  // tolerance.
  EXPECT_TRUE(SameValue(0.1 + 0.2, 0.3));
  EXPECT_FALSE(SameValue(0.1, 0.2));
  EXPECT_TRUE(SameValue(1.0, 1.05, 0.1));
  EXPECT_TRUE(IsZero(1e-20));
  EXPECT_TRUE(IsNan(NaN));
  EXPECT_TRUE(IsInfinite(Infinity));
  EXPECT_TRUE(IsInfinite(NegInfinity));
  EXPECT_FALSE(IsInfinite(1.0));
  EXPECT_NEAR(double(Log10(1000)), 3, 1e-15);
  EXPECT_NEAR(double(Log2(8)), 3, 1e-15);
  EXPECT_NEAR(double(LogN(3, 81)), 4, 1e-12);
  EXPECT_NEAR(double(DegToRad(180)), M_PI, 1e-15);
  EXPECT_NEAR(double(RadToDeg(M_PI / 2)), 90, 1e-12);
  EXPECT_NEAR(double(ArcTan2(1, 1)), M_PI / 4, 1e-15);
  EXPECT_EQ(Sum({1, 2, 3}), 6);
  EXPECT_EQ(Sum(std::vector<Double>{0.5, 0.25}), 0.75);
  EXPECT_EQ(SumInt({1, 2, 3}), 6);
  EXPECT_EQ(Mean({1, 2, 3, 4}), 2.5);
  EXPECT_EQ(MaxValue({1, 5, 3}), 5);
  EXPECT_EQ(MinValue({1, -5, 3}), -5);
  EXPECT_EQ(MaxIntValue({1, 5, 3}), 5);
  EXPECT_EQ(MinIntValue(std::vector<Integer>{4, 2, 8}), 2);
  // An empty list has no largest element, so the call raises. The vector type is spelled out
  // because bare braces would not name an element type.
  EXPECT_THROW(MaxValue(std::vector<Double>{}), EMathError);
  Word Q, R;
  DivMod(17, 5, Q, R);
  EXPECT_EQ(Q, 3);
  EXPECT_EQ(R, 2);
  for (int I = 0; I < 100; ++I) {
    // The lower bound can be drawn and the upper cannot: results run from 5 to 9.
    Integer X = RandomRange(5, 10);
    EXPECT_GE(X, 5);
    EXPECT_LT(X, 10);
  }
}
