// Scripts calling the string, folder, path, command-line and small helper
// routines of the utility adapter, in programs whose adapter got the
// registration; every file the tests touch lies in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AdapterKit.h"
#include "KxInterpreter_KxUtils.h"
#include "KxInterpreter_KxUtils.internal.h"
#include "KxStrUtil.h"
#include "KxZEBUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "win/Windows.h"

namespace {
using namespace kx;
using namespace kxtest;
namespace fs = std::filesystem;

// The standard units and the utility routines, made once: the adapter a
// host that asks for the utilities gives its programs.
TKxInterpreterAdapter* KxuMoreAdapter() {
  // A local static is set up on the first call only, so all scripts here share one adapter. It is
  // not deleted, which lets it outlast the programs that point to it.
  static TKxInterpreterAdapter* A = [] {
    auto* R = new TKxInterpreterAdapter(nullptr);
    RegisterKxInterpreterAdapters(R);
    KxInterpreter_KxUtils::RegisterRoutines48To114(R);
    return R;
  }();
  return A;
}

class TKxuMoreScript : public TKxInterpreterProgram {
 public:
  // Replacing the shared adapter here, before a script runs, is what makes the utility routines
  // known to this program.
  TKxuMoreScript() : TKxInterpreterProgram(nullptr) { FSharedAdapter = KxuMoreAdapter(); }
  // This hides the Run without arguments of the base class. Failures come back as text too,
  // starting with the exception's class or with "error" and its code, which is why the tests
  // compare beginnings of strings.
  String Run(const String& Source) { return OutcomeOf(*this, Source); }
  String Expr(const String& E) { return Run("begin Result := " + E + "; end"); }
};

// The text goes in unchanged, so it must hold no single quote, which would end the script's string
// early.
String KxuMoreQ(const String& S) { return "'" + S + "'"; }

void KxuMoreWrite(const fs::path& P, const std::string& Data) {
  // Folders on the way are made as needed, so a test can name a nested file at once.
  fs::create_directories(P.parent_path());
  // The stream is a temporary and closes at the end of the statement, so the data is in the file
  // before a script looks for it.
  std::ofstream(P, std::ios::binary) << Data;
}
std::string KxuMoreRead(const fs::path& P) {
  // A file that cannot be opened reads as an empty string, so a comparison with nonempty content
  // also proves that the file is there.
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}

// A fresh temporary folder that is also the working folder, the home
// folder ($HOME) and the temporary-file folder ($TMPDIR) while a test runs,
// so that a refusal that failed could only reach into the folder itself.
class KxUtilsAdapterMore : public ::testing::Test {
 protected:
  void SetUp() override {
    // What TearDown puts back is taken first, so a SetUp that stops early
    // leaves the variables as they were.
    OldCwd = GetCurrentDir();
    // Whether a variable existed is noted separately, because its text alone cannot tell an unset
    // variable from an empty one.
    HadHome = getenv("HOME") != nullptr;
    HadTmp = getenv("TMPDIR") != nullptr;
    OldHome = GetEnvironmentVariable("HOME");
    OldTmp = GetEnvironmentVariable("TMPDIR");
    ASSERT_FALSE(OldCwd.empty());  // a working folder TearDown could not go back to is never left
    // mkdtemp writes the final name over the X characters, so this has to be a writable array, and
    // Root may be taken from it only after the call succeeded.
    char Tmpl[] = "/tmp/kxutilsmoreXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
    // The working folder lies two levels down so that "../.." still ends at Root and not outside
    // it.
    fs::create_directories(Root / "work" / "here");
    fs::create_directories(Root / "home");
    ASSERT_TRUE(SetCurrentDir((Root / "work" / "here").string()));
    SetEnvironmentVariable("HOME", (Root / "home").string());
    SetEnvironmentVariable("TMPDIR", (Root / "tmp").string());
    fs::create_directories(Root / "tmp");
  }
  void TearDown() override {
    // The process leaves the folder before it is removed. gtest calls TearDown even after a failed
    // SetUp, so the steps below have to cope with a half-finished one.
    SetCurrentDir(OldCwd);
    // A variable that was not set goes again (an empty one would name no folder).
    if (HadHome)
      SetEnvironmentVariable("HOME", OldHome);
    else
      unsetenv("HOME");
    if (HadTmp)
      SetEnvironmentVariable("TMPDIR", OldTmp);
    else
      unsetenv("TMPDIR");
    std::error_code E;
    // Root gets its owner rights back first, as removing its entries needs them. The error_code
    // forms of both calls report a failure without throwing, so cleaning up cannot end in an
    // exception.
    fs::permissions(Root, fs::perms::owner_all, fs::perm_options::add, E);
    fs::remove_all(Root, E);
  }
  // Joining Root with an empty path would add a slash at the end, so that case returns Root
  // itself.
  String Dir(const fs::path& Sub = {}) const { return (Sub.empty() ? Root : Root / Sub).string(); }

  // A tree with a nested folder, a write-protected file, and a link to a
  // folder outside it whose file must survive.
  void MakeTree(const fs::path& Top) {
    // Top has to be new for each call, since making the link fails where one already exists; the
    // outside file may be written again.
    KxuMoreWrite(Top / "a.txt", "a");
    KxuMoreWrite(Top / "sub" / "deep" / "b.txt", "b");
    KxuMoreWrite(Top / "ro.txt", "r");
    // The rights are cut only after the content is written; the other way round the write could
    // fail.
    fs::permissions(Top / "ro.txt", fs::perms::owner_read);
    KxuMoreWrite(Root / "outside" / "keep.txt", "keep");
    // The link's target is a sibling of Top, so a routine that followed the link would destroy a
    // file the tests can check.
    fs::create_directory_symlink(Root / "outside", Top / "link");
  }

  fs::path Root;
  String OldCwd, OldHome, OldTmp;
  bool HadHome = false, HadTmp = false;
  TKxuMoreScript P;
};

// What the registration records, in order.
class TKxuMoreRecorder : public TKxInterpreterAdapter {
 public:
  TKxuMoreRecorder() : TKxInterpreterAdapter(nullptr) {}
  struct TEntry {
    String Unit, Name;
    Integer Count;
    std::vector<Word> Types;
    Word Res;
    TKxInterpreterGetProc Get;
  };
  // The order of the entries is the order of registration, which the tests compare with the table
  // of names by index.
  std::vector<TEntry> Entries;
  int Others = 0;
  void AddFunctionEx(const String& U, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT,
                     Integer TC, Word R, void* D) override {
    // The argument types are copied out of the caller's array, so an entry stays valid whatever
    // becomes of that array. The call then goes on to the base class, so recording does not
    // replace registering.
    Entries.push_back({U, N, PC, std::vector<Word>(PT, PT + TC), R, F});
    TKxInterpreterAdapter::AddFunctionEx(U, N, F, PC, PT, TC, R, D);
  }
  // Classes and constants are only counted and not passed on: this half is expected to register
  // none, and one number is enough to show that.
  void AddClassEx(const String&, TClass, const String&, void*) override { ++Others; }
  void AddConstEx(const String&, const String&, const Variant&, void*) override { ++Others; }
};

// The index plus 48 is the routine's row, so the 67 names cover rows 48 to 114. The first 24
// belong to KxStrUtil, and the unit check below relies on that, so a name added or moved there
// shifts the boundary.
const char* const KxuMoreRows[] = {
    "GetWordOnPos", "GetWordOnPosEx", "SubStrBySeparator", "GetLineByPos", "GetXYByPos", "ReplaceString",
    "ReplaceSokr1", "ConcatSep", "ConcatLeftSep", "MinimizeString", "Dos2Win", "Win2Dos", "Dos2WinRes",
    "Win2DosRes", "Win2Koi", "Spaces", "AddSpaces", "LastDateRUS", "CurrencyToStr", "Cmp", "HasChar",
    "HasAnyChar", "CountOfChar", "DefStr", "GetTempDir", "GenTempFileName", "GenTempFileNameExt", "ClearDir",
    "DeleteDir", "FileEquMask", "FileEquMasks", "DeleteFiles", "LZFileExpand", "FileGetInfo", "HasSubFolder",
    "IsEmptyFolder", "AddSlash", "AddPath", "AddPaths", "ParentPath", "FindInPath", "BrowseForFolderNative",
    "DeleteReadOnlyFile", "HasParam", "HasSwitch", "Switch", "ExePath", "CopyDir", "IsTTFontSelected",
    "TrueInflateRect", "SetWindowTop", "KeyPressed", "Max", "Min", "SwapInt", "IntPower", "ChangeTopException",
    "MakeValidFileName", "AnsiStrLIComp", "Var2Type", "VarToInt", "GetParameter", "GetLongFileName",
    "DirectoryExists", "ForceDirectories", "FileNewExt", "GetComputerID"};

TEST(KxUtilsAdapterMoreRegistration, SecondHalfInTableOrderWithUnitsCountsAndVarFlags) {
  TKxuMoreRecorder A;
  KxInterpreter_KxUtils::RegisterRoutines48To114(&A);
  // A hard stop, because the loop below uses the same index for both lists and would run past the
  // end of the names if more had been registered.
  ASSERT_EQ(A.Entries.size(), std::size(KxuMoreRows));
  EXPECT_EQ(A.Others, 0);
  std::map<String, int> PerUnit;
  for (size_t K = 0; K < A.Entries.size(); ++K) {
    const auto& E = A.Entries[K];
    EXPECT_EQ(E.Name, KxuMoreRows[K]) << "row " << K + 48;
    ++PerUnit[E.Unit];
    // The unit follows from the place for the first 24 rows and from the name for the rest, where
    // four routines belong to Math and FileCtrl.
    const String Want = K < 24 ? "KxStrUtil" : (E.Name == "Max" || E.Name == "Min") ? "Math"
                        : (E.Name == "DirectoryExists" || E.Name == "ForceDirectories") ? "FileCtrl"
                                                                                       : "KxUtils";
    EXPECT_EQ(E.Unit, Want) << E.Name;
    // Win2Koi alone declares a result type; the other rows leave it at 0.
    EXPECT_EQ(E.Res, E.Name == "Win2Koi" ? varString : 0) << E.Name;
  }
  // The counts add up to 24 + 39 + 2 + 2 = 67, the length of the table.
  EXPECT_EQ(PerUnit, (std::map<String, int>{{"KxStrUtil", 24}, {"KxUtils", 39}, {"Math", 2}, {"FileCtrl", 2}}));
  // Argument counts and the by-reference bit, which is what has an effect.
  struct TArgCase {
    const char* Name;
    Integer Count;
    std::vector<int> RefArgs;
  };
  // The argument numbers count from 0: {2, 3} for GetWordOnPosEx means its third and fourth
  // arguments, the start and the end of the word.
  const TArgCase Cases[] = {
      {"GetWordOnPosEx", 4, {2, 3}}, {"GetXYByPos", 4, {2, 3}},     {"Dos2Win", 1, {0}},
      {"Win2Dos", 1, {0}},           {"FileGetInfo", 2, {1}},       {"BrowseForFolderNative", 3, {2}},
      {"SwapInt", 2, {0, 1}},        {"GetTempDir", 0, {}},         {"AnsiStrLIComp", 3, {}},
      {"ForceDirectories", 1, {}},   {"MakeValidFileName", 2, {}}, {"TrueInflateRect", 2, {}},
  };
  for (const TArgCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto It = std::find_if(A.Entries.begin(), A.Entries.end(), [&](const auto& E) { return E.Name == C.Name; });
    // The iterator is used right below, so a missing name has to end the test here.
    ASSERT_NE(It, A.Entries.end());
    EXPECT_EQ(It->Count, C.Count);
    for (size_t K = 0; K < It->Types.size(); ++K) {
      const bool Ref = std::find(C.RefArgs.begin(), C.RefArgs.end(), int(K)) != C.RefArgs.end();
      // The flag is compared in both directions, so a by-reference bit on an argument that should
      // not have one fails as well.
      EXPECT_EQ((It->Types[K] & varByRef) != 0, Ref) << "argument " << K;
    }
  }
}

TEST(KxUtilsAdapterMoreRegistration, PublicRegistrationHoldsBothHalves) {
  TKxuMoreRecorder A;
  KxInterpreter_KxUtils::RegisterKxInterpreterAdapter(&A);
  // The two halves together hold 47 + 67 = 114 routines, and this stops the test before the loop
  // below reads up to index 113.
  ASSERT_EQ(A.Entries.size(), 114u);
  std::map<String, int> PerUnit;
  for (const auto& E : A.Entries) ++PerUnit[E.Unit];
  // KxUtils has 39 routines in the second half, so the other 47 of its 86 are the whole first
  // half.
  EXPECT_EQ(PerUnit, (std::map<String, int>{{"KxUtils", 86}, {"KxStrUtil", 24}, {"Math", 2}, {"FileCtrl", 2}}));
  // Row 48 has index 47, which is where the second half must begin, in the same order as when it
  // is registered alone.
  for (size_t K = 0; K < std::size(KxuMoreRows); ++K) EXPECT_EQ(A.Entries[47 + K].Name, KxuMoreRows[K]);
}

TEST(KxUtilsAdapterMoreRegistration, OnlyTheGlobalAdapterKnowsNoUtilityRoutine) {
  // This is the plain library class without the adapter exchanged, so the utility names stay
  // unknown and the run ends in error 104.
  TKxInterpreterProgram Plain(nullptr);
  for (const char* Source : {"begin Result := Spaces(2); end", "begin Result := GetTempDir; end",
                             "begin DeleteDir('x'); end"}) {
    const String Outcome = OutcomeOf(Plain, Source);
    EXPECT_EQ(Outcome.substr(0, 10), "error 104:") << Source << " gave " << Outcome;
  }
}

// Nil or 0 in every place of every routine: an error at most, never a
// read through nothing (paths become "" or "0", inside the test's folder).
TEST_F(KxUtilsAdapterMore, EveryRoutineTakesNilAndZeroInEveryPlace) {
  // The recorder is used for its function pointers: the routines are called directly, without a
  // script, so nothing checks or converts the arguments before a routine gets them.
  TKxuMoreRecorder Rec;
  KxInterpreter_KxUtils::RegisterRoutines48To114(&Rec);
  for (const auto& E : Rec.Entries) {
    // A routine without arguments still gets a turn, because the number of places is raised to at
    // least 1.
    for (Integer Place = 0; Place < std::max<Integer>(E.Count, 1); ++Place) {
      for (const Variant& Odd : {O2V(nullptr), Variant(0), Variant()}) {
        SCOPED_TRACE(E.Name + " place " + std::to_string(Place));
        TKxInterpreterArgs Args;
        Args.Count = E.Count;
        // One place holds the odd value and the others an integer 0. The arguments are built anew
        // for each call, so what a routine writes into one does not reach the next.
        for (Integer I = 0; I < E.Count; ++I) Args.Values[size_t(I)] = I == Place ? Odd : Variant(0);
        Args.Identifier = E.Name;
        try {
          Variant V;
          E.Get(V, Args);
        } catch (const Exception&) {  // interpreter errors included
        }
      }
    }
  }
  // Empty paths and "0" went through the deleting routines as well, so the home and the working
  // folder have to be there still.
  EXPECT_TRUE(fs::exists(Root / "home"));
  EXPECT_TRUE(fs::exists(Root / "work" / "here"));
}

TEST_F(KxUtilsAdapterMore, StringRoutines) {
  struct TCase {
    const char* Expr;
    const char* Want;
  };
  // Word positions count from 1 and fields from 0. In 'a;b;;c' field 2 is empty, and field 4 past
  // the end is empty too, without an error. Replacing '-' by '+-' must not search the inserted
  // text again, or it would not end. MinimizeString counts the dots in its limit: 6 leaves three
  // letters and three dots, while 2 has no room for dots and just cuts. The limit is in
  // characters: 5 keeps two Cyrillic letters before the dots, though these take two bytes each in
  // UTF-8.
  const TCase Cases[] = {
      {"GetWordOnPos('hello big world', 8)", "big"},
      {"GetWordOnPos('hello big world', 10)", "big"},  // caret right after the word
      {"GetWordOnPos('hello  world', 7)", ""},
      {"GetWordOnPos('hello', 0)", ""},
      {"GetWordOnPos('да привет мир', 6)", "привет"},
      {"SubStrBySeparator('a;b;;c', 0, ';')", "a"},
      {"SubStrBySeparator('a;b;;c', 2, ';')", ""},
      {"SubStrBySeparator('a;b;;c', 3, ';')", "c"},
      {"SubStrBySeparator('a;b;;c', 4, ';')", ""},
      {"SubStrBySeparator('one::two', 1, '::')", "two"},
      {"ReplaceString('a-b-c', '-', '+-')", "a+-b+-c"},
      {"ReplaceSokr1('a-b-c', '-', '+-')", "a+-b+-c"},
      {"ReplaceString('abc', '', 'x')", "abc"},
      {"ConcatSep('a', 'b', ', ')", "a, b"},
      {"ConcatSep('', 'b', ', ')", "b"},
      {"ConcatSep('a', '', ', ')", "a"},
      {"ConcatLeftSep('a', 'b', '/')", "b/a"},
      {"MinimizeString('abcdefgh', 6)", "abc..."},
      {"MinimizeString('abcdefgh', 8)", "abcdefgh"},
      {"MinimizeString('abcdefgh', 2)", "ab"},
      {"MinimizeString('приветствие', 5)", "пр..."},
      {"Dos2WinRes(Win2DosRes('Привет, мир!'))", "Привет, мир!"},
      {"Dos2WinRes('naïve ☃')", "naïve ☃"},  // UTF-8 already: left alone
      {"Win2DosRes('a☃b')", "a?b"},
      {"Spaces(3) + '|'", "   |"},
      {"Spaces(-1) + '|'", "|"},
      {"AddSpaces('ab', 4) + '|'", "ab  |"},
      {"AddSpaces('жук', 5) + '|'", "жук  |"},
      {"AddSpaces('abcdef', 4)", "abcdef"},
      {"LastDateRUS(Date)", "сегодня"},
      {"LastDateRUS(Date - 1)", "вчера"},
      {"Cmp('abc', 'ABC')", "True"},
      {"Cmp('abc', 'abcd')", "False"},
      {"HasChar('ж', 'уже')", "True"},
      {"HasChar('жук', 'уже')", "True"},  // the first character counts
      {"HasChar('', 'abc')", "False"},
      {"HasAnyChar('xyzа', 'мама')", "True"},
      {"HasAnyChar('xyz', 'abc')", "False"},
      {"CountOfChar('а', 'мама')", "2"},
      {"CountOfChar('', 'abc')", "0"},
      {"DefStr('', 'x')", "x"},
      {"DefStr('y', 'x')", "y"},
      {"Max(3, 7)", "7"},
      {"Min(3, 7)", "3"},
      {"AnsiStrLIComp('abcX', 'ABCy', 3)", "0"},
      {"AnsiStrLIComp('abcX', 'ABCy', 4) < 0", "True"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;
  // The expected text comes from the C++ function itself, so the test does not depend on how the
  // machine writes money.
  EXPECT_EQ(P.Expr("CurrencyToStr(1234.5)"), CurrencyToStr(Currency(1234.5)));
  // The result holds one KOI8-R byte for each letter and is no longer UTF-8, so it is written as
  // byte values.
  EXPECT_EQ(P.Expr("Win2Koi('Жук')"), "\xF6\xD5\xCB");
}

TEST_F(KxUtilsAdapterMore, VarArgumentsAreWrittenBack) {
  // The word 'big' covers characters 7 to 9; the end that comes back is 10, one past the last
  // character.
  EXPECT_EQ(P.Run("var b, e: Integer; begin Result := GetWordOnPosEx('hello big world', 8, b, e) + ':' + "
                  "IntToStr(b) + ':' + IntToStr(e); end"),
            "big:7:10");
  EXPECT_EQ(P.Run("var x, y: Integer; begin GetXYByPos('ab' + #10 + 'cde', 6, x, y); "
                  "Result := IntToStr(x) + ',' + IntToStr(y); end"),
            "2,1");
  // The length 6 shows one byte for each letter after Win2Dos changed the variable in place;
  // Dos2Win then has to bring the same word back.
  EXPECT_EQ(P.Run("var s: String; begin s := 'Привет'; Win2Dos(s); Result := IntToStr(Length(s)); Dos2Win(s); "
                  "Result := Result + s; end"),
            "6Привет");
  // Multiplying by 10 puts both variables into one number: 12 would mean nothing was swapped, and
  // 11 or 22 that one value was lost.
  EXPECT_EQ(P.Run("var a, b: Integer; begin a := 1; b := 2; SwapInt(a, b); Result := a * 10 + b; end"), "21");
  // Unassigned variables come back holding integers.
  EXPECT_EQ(P.Run("var a, b: Variant; begin SwapInt(a, b); Result := IntToStr(VarType(a)) + ',' + "
                  "IntToStr(VarType(b)) + ',' + IntToStr(a + b); end"),
            IntToStr(varInteger) + "," + IntToStr(varInteger) + ",0");
}

TEST_F(KxUtilsAdapterMore, ClearAndDeleteStayInsideAndLeaveLinkTargets) {
  MakeTree(Root / "t");
  EXPECT_EQ(P.Expr("ClearDir(" + KxuMoreQ(Dir("t")) + ")"), "True");
  EXPECT_TRUE(fs::is_directory(Root / "t"));
  // An empty folder means that the write-protected file and the link itself went too, while the
  // outside file below shows that the link was not followed.
  EXPECT_TRUE(fs::is_empty(Root / "t"));
  EXPECT_EQ(KxuMoreRead(Root / "outside" / "keep.txt"), "keep");

  MakeTree(Root / "u");
  // The slash at the end must make no difference for a real folder; for a link it does matter, as
  // the cases below show.
  EXPECT_EQ(P.Expr("DeleteDir(" + KxuMoreQ(Dir("u") + "/") + ")"), "True");
  // symlink_status looks at the entry itself. Following it would report a link with a missing
  // target as gone although it still stood there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "u")));
  EXPECT_EQ(KxuMoreRead(Root / "outside" / "keep.txt"), "keep");
  EXPECT_EQ(P.Expr("DeleteDir(" + KxuMoreQ(Dir("u")) + ")"), "False");  // gone already

  // A link to a folder: DeleteDir removes the link only, ClearDir refuses it.
  fs::create_directory_symlink(Root / "outside", Root / "ln");
  EXPECT_EQ(P.Expr("ClearDir(" + KxuMoreQ(Dir("ln")) + ")").substr(0, 14), "EKxUnsafePath:");
  // With the slash, the system would resolve the path to the folder behind the link, so the
  // refusal has to see the link in this spelling too. Both refusals are tested before DeleteDir
  // takes the link away.
  EXPECT_EQ(P.Expr("ClearDir(" + KxuMoreQ(Dir("ln") + "/") + ")").substr(0, 14), "EKxUnsafePath:");
  EXPECT_EQ(P.Expr("DeleteDir(" + KxuMoreQ(Dir("ln") + "/") + ")"), "True");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "ln")));
  EXPECT_EQ(KxuMoreRead(Root / "outside" / "keep.txt"), "keep");
}

TEST_F(KxUtilsAdapterMore, DestructiveRoutinesRefuseDangerousPaths) {
  // These files are the witnesses: a refusal that came too late would show as a missing or changed
  // file at the end.
  KxuMoreWrite(Root / "work" / "here" / "f.txt", "x");
  KxuMoreWrite(Root / "home" / "h.txt", "h");
  KxuMoreWrite(Root / "c" / "c.txt", "c");
  KxuMoreWrite(Root / "src" / "s.txt", "s");
  // The last path goes up from c to Root and on to the folder above it, then comes back down to c.
  // It ends at an ordinary folder, so what is refused is the way it is written.
  const String Paths[] = {
      "",                                       // empty
      "   ",                                    // blank
      Dir("home"),                              // the home folder
      Dir("home") + "/",                        //
      ".",                                      // the working folder
      "x/..",                                   // relative, resolving to it
      "../..",                                  // climbing out of it
      Dir("work"),                              // holding the working folder
      Dir("c") + "/../../" + Root.filename().string() + "/c",  // ".." leaving where it points
  };
  // In these patterns %s takes the quoted path under test and %r, used by CopyDir alone, the plain
  // name of a source folder that exists, so only the destination can be the reason for a refusal.
  const char* const Calls[] = {"ClearDir(%s)", "DeleteDir(%s)", "DeleteFiles(%s, '*')", "CopyDir('" "%r" "', %s)",
                               "DeleteReadOnlyFile(%s)"};
  for (const char* Call : Calls) {
    // Five calls with nine paths make 45 scripts, and the class name has to lead the outcome in
    // each.
    for (const String& Path : Paths) {
      String Expr = Call;
      Expr.replace(Expr.find("%s"), 2, KxuMoreQ(Path));
      if (size_t R = Expr.find("%r"); R != String::npos) Expr.replace(R, 2, Dir("src"));
      const String Outcome = P.Run("begin " + Expr + "; end");
      EXPECT_EQ(Outcome.substr(0, 14), "EKxUnsafePath:") << Expr << " gave " << Outcome;
    }
  }
  EXPECT_EQ(KxuMoreRead(Root / "work" / "here" / "f.txt"), "x");
  EXPECT_EQ(KxuMoreRead(Root / "home" / "h.txt"), "h");
  EXPECT_EQ(KxuMoreRead(Root / "c" / "c.txt"), "c");
  // Copying a folder into itself is refused before anything is made.
  EXPECT_EQ(P.Expr("CopyDir(" + KxuMoreQ(Dir("src")) + ", " + KxuMoreQ(Dir("src") + "/inner") + ")").substr(0, 14),
            "EKxUnsafePath:");
  // The destination would lie inside the source, so a copy that made it first would find its own
  // output while walking the folder.
  EXPECT_FALSE(fs::exists(Root / "src" / "inner"));
}

TEST_F(KxUtilsAdapterMore, DeleteFilesCopyDirAndReadOnlyFiles) {
  // The masks cover four cases: b.BAK falls to '*.bak' because case is ignored, the blank after
  // the semicolon is skipped, and d.tmp.txt stays because a mask has to fit the whole name.
  for (const char* N : {"a.tmp", "b.BAK", "c.txt", "d.tmp.txt"}) KxuMoreWrite(Root / "f" / N, "1");
  // This folder's own name fits '*.tmp'. It stays, and so does the file in it, since the routine
  // takes only files lying directly in the given folder.
  KxuMoreWrite(Root / "f" / "sub.tmp" / "x.tmp", "1");
  P.Run("begin DeleteFiles(" + KxuMoreQ(Dir("f")) + ", '*.tmp; *.bak'); end");
  // A folder is listed in no fixed order, so the names go into a set before they are compared.
  std::set<std::string> Left;
  for (const auto& E : fs::directory_iterator(Root / "f")) Left.insert(E.path().filename().string());
  EXPECT_EQ(Left, (std::set<std::string>{"c.txt", "d.tmp.txt", "sub.tmp"}));
  EXPECT_TRUE(fs::exists(Root / "f" / "sub.tmp" / "x.tmp"));
  // A missing folder raises here, unlike DeleteDir, which answers False for one.
  EXPECT_EQ(P.Run("begin DeleteFiles(" + KxuMoreQ(Dir("nope")) + ", '*'); end").substr(0, 12), "EInOutError:");

  MakeTree(Root / "s");
  // The destination already exists with an older file of the same name, so the copy has to merge
  // into the folder and overwrite that file.
  KxuMoreWrite(Root / "d" / "a.txt", "old");
  EXPECT_EQ(P.Expr("CopyDir(" + KxuMoreQ(Dir("s")) + ", " + KxuMoreQ(Dir("d")) + ")"), "True");
  EXPECT_EQ(KxuMoreRead(Root / "d" / "a.txt"), "a");
  EXPECT_EQ(KxuMoreRead(Root / "d" / "sub" / "deep" / "b.txt"), "b");
  EXPECT_TRUE(fs::is_symlink(Root / "d" / "link"));
  // The link is copied as a link with the same target; its content is not copied in its place.
  EXPECT_EQ(fs::read_symlink(Root / "d" / "link"), Root / "outside");
  EXPECT_EQ(P.Expr("CopyDir(" + KxuMoreQ(Dir("none")) + ", " + KxuMoreQ(Dir("d2")) + ")"), "False");
  // A FIFO cannot be copied: False, the rest copied.
  ASSERT_EQ(mkfifo((Root / "s" / "pipe").c_str(), 0600), 0);
  // One entry that cannot be copied turns the answer to False but does not stop the walk, so a
  // False here may still leave a mostly filled destination.
  EXPECT_EQ(P.Expr("CopyDir(" + KxuMoreQ(Dir("s")) + ", " + KxuMoreQ(Dir("d3")) + ")"), "False");
  EXPECT_EQ(KxuMoreRead(Root / "d3" / "a.txt"), "a");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "d3" / "pipe")));

  KxuMoreWrite(Root / "ro.txt", "r");
  fs::permissions(Root / "ro.txt", fs::perms::owner_read);
  EXPECT_EQ(P.Expr("DeleteReadOnlyFile(" + KxuMoreQ(Dir("ro.txt")) + ")"), "True");
  EXPECT_FALSE(fs::exists(Root / "ro.txt"));
  // The file is gone after the first call, so a second one answers False and raises nothing.
  EXPECT_EQ(P.Expr("DeleteReadOnlyFile(" + KxuMoreQ(Dir("ro.txt")) + ")"), "False");
  EXPECT_EQ(P.Expr("DeleteReadOnlyFile(" + KxuMoreQ(Dir("d")) + ")"), "False");  // a folder
  EXPECT_TRUE(fs::is_directory(Root / "d"));
}

TEST_F(KxUtilsAdapterMore, MasksFoldersAndInfo) {
  struct TCase {
    const char* Expr;
    const char* Want;
  };
  // Only the last part of the path is matched, without regard to case. '*.*' also fits a name
  // without a dot, the range [a-x] includes its last letter, and an empty list of masks fits
  // nothing.
  const TCase Cases[] = {
      {"FileEquMask('/x/Report.TXT', '*.txt')", "True"},
      {"FileEquMask('/x/report', '*.*')", "True"},
      {"FileEquMask('/x/report.txt', 'r?port.t[a-x]t')", "True"},
      {"FileEquMask('/x/report.txt', '*.doc')", "False"},
      {"FileEquMasks('a.BAK', '*.tmp; *.bak')", "True"},
      {"FileEquMasks('a.txt', '*.tmp;*.bak')", "False"},
      {"FileEquMasks('a.txt', '')", "False"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;

  KxuMoreWrite(Root / "i" / "five.bin", "12345");
  fs::create_directories(Root / "i" / "inner");
  fs::create_directories(Root / "empty");
  EXPECT_EQ(P.Expr("HasSubFolder(" + KxuMoreQ(Dir("i")) + ")"), "True");
  EXPECT_EQ(P.Expr("HasSubFolder(" + KxuMoreQ(Dir("i/inner")) + ")"), "False");
  EXPECT_EQ(P.Expr("IsEmptyFolder(" + KxuMoreQ(Dir("empty")) + ")"), "True");
  EXPECT_EQ(P.Expr("IsEmptyFolder(" + KxuMoreQ(Dir("i")) + ")"), "False");
  // A missing folder counts as not empty, so True always means that the folder exists.
  EXPECT_EQ(P.Expr("IsEmptyFolder(" + KxuMoreQ(Dir("missing")) + ")"), "False");

  EXPECT_EQ(P.Run("var r: TSearchRec; begin if FileGetInfo(" + KxuMoreQ(Dir("i/five.bin")) +
                  ", r) then Result := r.Name + ':' + IntToStr(r.Size); if r.Time <> 0 then Result := Result + "
                  "':dated'; end"),
            "five.bin:5:dated");
  // When nothing is found the record keeps what the script had put into it, which is why the name
  // is set before the call.
  EXPECT_EQ(P.Run("var r: TSearchRec; begin r.Name := 'kept'; if not FileGetInfo(" + KxuMoreQ(Dir("nope")) +
                  ", r) then Result := 'none:' + r.Name; end"),
            "none:kept");
  // The path exists, so the error comes from the second argument: neither an integer nor a record
  // of another type is accepted in place of a TSearchRec.
  EXPECT_EQ(P.Run("var x: Integer; begin FileGetInfo('/', x); end").substr(0, 10), "error 109:");
  EXPECT_EQ(P.Run("var r: TRect; begin FileGetInfo('/', r); end").substr(0, 10), "error 109:");
}

TEST_F(KxUtilsAdapterMore, TempNamesDirectoriesAndPaths) {
  // TMPDIR was set without a slash at the end, while the routine has to return the folder with
  // one.
  const String Temp = IncludeTrailingPathDelimiter(Dir("tmp"));
  EXPECT_EQ(P.Expr("GetTempDir"), Temp);
  // Both calls pass the same name. The first creates its file, so the second finds the name taken
  // and has to choose another.
  const String A = P.Expr("GenTempFileName('/any/where/report.txt')");
  const String B = P.Expr("GenTempFileName('/any/where/report.txt')");
  EXPECT_NE(A, B);
  for (const String& N : {A, B}) {
    EXPECT_EQ(ExtractFilePath(N), Temp);
    EXPECT_EQ(ExtractFileExt(N), ".txt");
    EXPECT_TRUE(FileExists(N));  // the name is taken at once
  }
  EXPECT_EQ(ExtractFileExt(P.Expr("GenTempFileNameExt('report.txt', 'log')")), ".log");
  // A leading dot does not start an extension, so the number goes after the whole name. It is 1
  // because the temporary folder is new for each test and no file of that name is in it yet.
  EXPECT_EQ(ExtractFileName(P.Expr("GenTempFileName('/x/.profile')")), ".profile~1");
  EXPECT_EQ(ExtractFileName(P.Expr("GenTempFileName('')")), "tmp~1");

  const String Deep = Dir("m/n/o");
  // Three folders are missing here, so one call has to make the whole chain.
  EXPECT_EQ(P.Run("begin ForceDirectories(" + KxuMoreQ(Deep) + "); Result := DirectoryExists(" + KxuMoreQ(Deep) +
                  "); end"),
            "True");
  const String Made = Dir("m/p");
  // Result holds 'x' beforehand, so the empty outcome shows that the assignment took place and
  // that the routine hands back no value.
  EXPECT_EQ(P.Run("begin Result := 'x'; Result := ForceDirectories(" + KxuMoreQ(Made) + "); end"), "");
  EXPECT_TRUE(fs::is_directory(Made));
  // A folder that cannot be made (a file stands in its way) raises.
  KxuMoreWrite(Root / "blocker", "x");
  EXPECT_EQ(P.Run("begin ForceDirectories(" + KxuMoreQ(Dir("blocker/sub")) + "); end").substr(0, 12),
            "EInOutError:");
  EXPECT_EQ(P.Expr("DirectoryExists(" + KxuMoreQ(Dir("blocker/sub")) + ")"), "False");

  struct TCase {
    const char* Expr;
    const char* Want;
  };
  // AddPath resolves '..' against the folder and leaves an absolute path alone, and AddPaths does
  // this for each entry and drops the empty one. ParentPath ends at '/' and gives nothing above
  // it. MakeValidFileName uses only the first character of its second argument, so 'ёж' puts in
  // 'ё', and an empty one just removes the forbidden characters.
  const TCase Cases[] = {
      {"AddSlash('')", ""},
      {"AddSlash('/a')", "/a/"},
      {"AddSlash('/a/')", "/a/"},
      {"AddPath('x.txt', '/a/b')", "/a/b/x.txt"},
      {"AddPath('../x.txt', '/a/b/')", "/a/x.txt"},
      {"AddPath('/abs/x', '/a')", "/abs/x"},
      {"AddPath('x', '')", "x"},
      {"AddPaths('x;;y;/z', '/b')", "/b/x;/b/y;/z"},
      {"ParentPath('/a/b/')", "/a"},
      {"ParentPath('/a/b')", "/a"},
      {"ParentPath('/a')", "/"},
      {"ParentPath('/')", ""},
      {"ParentPath('name')", ""},
      {"FileNewExt('/a/b.txt', 'md')", "/a/b.md"},
      {"FileNewExt('/a/b.txt', '.md')", "/a/b.md"},
      {"FileNewExt('/a/b.txt', '')", "/a/b"},
      {"GetLongFileName('')", ""},
      {"GetLongFileName('/a/./b/../c')", "/a/c"},
      {"MakeValidFileName('a/b:c?.txt', '_')", "a_b_c_.txt"},
      {"MakeValidFileName('a/b', '')", "ab"},
      {"MakeValidFileName('a/b', 'ёж')", "aёb"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;
  // The replacement itself is checked, even though the name 'a' has nothing to replace.
  EXPECT_EQ(P.Expr("MakeValidFileName('a', '/')").substr(0, 14), "EConvertError:");
  // Nothing is found yet, so the bare name comes back. After the file is made the same call has to
  // pass over the missing folder and return the full path from the second one.
  EXPECT_EQ(P.Expr("FindInPath('five.bin', " + KxuMoreQ(Dir("none") + ";" + Dir("fp")) + ")"), "five.bin");
  KxuMoreWrite(Root / "fp" / "five.bin", "5");
  EXPECT_EQ(P.Expr("FindInPath('five.bin', " + KxuMoreQ(Dir("none") + ";" + Dir("fp")) + ")"), Dir("fp/five.bin"));
}

// SZDD data: a header with the expanded length, then LZ77 groups.
std::string KxuMoreSzdd(const std::string& Body, uint32_t Length) {
  // The header takes 14 bytes: eight fixed ones, the letter, a zero, and four for the length.
  std::string H = "SZDD\x88\xF0\x27\x33";
  H += 'A';
  H += '\0';
  // The length goes in with its lowest byte first, so 12 becomes 0C 00 00 00.
  for (int K = 0; K < 4; ++K) H += char((Length >> (8 * K)) & 0xFF);
  return H + Body;
}

TEST_F(KxUtilsAdapterMore, LZFileExpandExpandsCopiesAndRefuses) {
  // Three literals, then six bytes from where they went (window position
  // 4080), then three of the blanks the window starts with.
  const std::string Body = std::string("\x07", 1) + "abc" + "\xF0\xF3" + std::string("\x00\x00", 2);
  // The three groups give 3 + 6 + 3 = 12 bytes, the length the header states. The six-byte copy
  // starts where only three bytes have been written, so it has to go byte by byte and read its own
  // output to repeat 'abc' twice.
  KxuMoreWrite(Root / "z.bi_", KxuMoreSzdd(Body, 12));
  const String Expand = "LZFileExpand(" + KxuMoreQ(Dir("z.bi_")) + ", " + KxuMoreQ(Dir("z.bin")) + ")";
  EXPECT_EQ(P.Expr(Expand), "True");
  EXPECT_EQ(KxuMoreRead(Root / "z.bin"), "abcabcabc   ");

  // A file without the header is not an error; it is copied as it is and the answer is True.
  KxuMoreWrite(Root / "plain.txt", "just text");
  EXPECT_EQ(P.Expr("LZFileExpand(" + KxuMoreQ(Dir("plain.txt")) + ", " + KxuMoreQ(Dir("copy.txt")) + ")"), "True");
  EXPECT_EQ(KxuMoreRead(Root / "copy.txt"), "just text");

  // Data cut short: False, and the old destination stays as it was.
  KxuMoreWrite(Root / "cut.bi_", KxuMoreSzdd(Body, 40));
  EXPECT_EQ(P.Expr("LZFileExpand(" + KxuMoreQ(Dir("cut.bi_")) + ", " + KxuMoreQ(Dir("z.bin")) + ")"), "False");
  EXPECT_EQ(KxuMoreRead(Root / "z.bin"), "abcabcabc   ");
  EXPECT_EQ(P.Expr("LZFileExpand(" + KxuMoreQ(Dir("missing")) + ", " + KxuMoreQ(Dir("m.out")) + ")"), "False");
  // A related format that is not supported raises. Taking it for a plain file and copying it would
  // hand the caller data that is still packed.
  KxuMoreWrite(Root / "k.bi_", std::string("KWAJ\x88\xF0\x27\xD1\x01\x00", 10));
  EXPECT_EQ(P.Expr("LZFileExpand(" + KxuMoreQ(Dir("k.bi_")) + ", " + KxuMoreQ(Dir("k.bin")) + ")").substr(0, 12),
            "EInOutError:");
  EXPECT_FALSE(fs::exists(Root / "k.bin"));
  // Writing over the source would lose it.
  EXPECT_EQ(P.Expr("LZFileExpand(" + KxuMoreQ(Dir("z.bi_")) + ", " + KxuMoreQ(Dir("./z.bi_")) + ")").substr(0, 12),
            "EInOutError:");
  // The second spelling with './' names the same file, so comparing the two strings would not be
  // enough; the source has to be unchanged after the refusal.
  EXPECT_EQ(KxuMoreRead(Root / "z.bi_"), KxuMoreSzdd(Body, 12));
}

TEST_F(KxUtilsAdapterMore, IntegersVariantsAndRectangles) {
  struct TCase {
    const char* Expr;
    const char* Want;
  };
  // A negative exponent means one divided by the power, cut to an integer: 5 gives 1/5 and so 0,
  // while -1 to the power -3 gives -1. Adding 1 to the converted '12' shows that it became a
  // number, as 13 could not come from joining text.
  const TCase Cases[] = {
      {"IntPower(2, 10)", "1024"},
      {"IntPower(-2, 3)", "-8"},
      {"IntPower(7, 0)", "1"},
      {"IntPower(-1, -3)", "-1"},
      {"IntPower(5, -1)", "0"},
      {"Var2Type(Null, varInteger)", "0"},
      {"Var2Type('12', varInteger) + 1", "13"},
      
      {"VarToInt(Null)", "0"},
      {"VarToInt(' 42 ')", "42"},
      {"VarToInt(7.0)", "7"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;
  // The bar makes an empty string visible and shows that Null became text, because joining still
  // works.
  EXPECT_EQ(P.Expr("Var2Type(Null, " + IntToStr(varString) + ") + '|'"), "|");
  // 2 to the power 31 is 2147483648, one more than the largest 32-bit Integer.
  EXPECT_EQ(P.Expr("IntPower(2, 31)").substr(0, 13), "EIntOverflow:");
  EXPECT_EQ(P.Expr("IntPower(0, -1)").substr(0, 11), "EDivByZero:");
  EXPECT_EQ(P.Expr("VarToInt('x')").substr(0, 14), "EConvertError:");
  // Out of range: a type code past 16 bits names no type (65539 is not
  // varInteger), and a number past the Integer range is a range error, not
  // a type mismatch (error 53).
  const TCase Refused[] = {
      {"Var2Type(12, 65539)", "ERangeError: Var2Type: the Variant type code 65539 is out of range (0..65535)"},
      {"Var2Type(12, -1)", "ERangeError: Var2Type: the Variant type code -1 is out of range (0..65535)"},
      {"VarToInt(1e20)", "ERangeError: Range check error while converting variant of type (Double) into type (Integer)"},
      {"VarToInt(-1e10)", "ERangeError: Range check error while converting variant of type (Double) into type (Integer)"},
      {"VarToInt(' 99999999999 ')",
       "ERangeError: Range check error while converting variant of type (String) into type (Integer)"},
  };
  // Whole messages are compared here, since the point is which value and which types the text
  // names and not just the class.
  for (const TCase& C : Refused) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;
  // The corners come in reverse order and are sorted first, to 0, 0, 10, 10; then each side moves
  // out by 2. Without the sorting the rectangle would shrink.
  EXPECT_EQ(P.Run("var r: TRect; begin r := TrueInflateRect(Rect(10, 10, 0, 0), 2); "
                  "Result := IntToStr(r.Left) + ',' + IntToStr(r.Top) + ',' + IntToStr(r.Right) + ',' + "
                  "IntToStr(r.Bottom); end"),
            "-2,-2,12,12");
  // Shrinking by 3 leaves 3 to 7 across. Down, the sides would cross at 3 and 1, so both settle in
  // the middle of 0 to 4, at 2.
  EXPECT_EQ(P.Run("var r: TRect; begin r := TrueInflateRect(Rect(0, 0, 10, 4), -3); "
                  "Result := IntToStr(r.Left) + ',' + IntToStr(r.Top) + ',' + IntToStr(r.Right) + ',' + "
                  "IntToStr(r.Bottom); end"),
            "3,2,7,2");
  EXPECT_EQ(P.Expr("ChangeTopException(nil)").substr(0, 18), "EInvalidOperation:");
  // The message has to name the routine, so that the reader of a script error can tell which call
  // was refused.
  EXPECT_NE(P.Expr("ChangeTopException(nil)").find("ChangeTopException"), String::npos);
}

TEST_F(KxUtilsAdapterMore, CommandLineMachineIdKeysWindowsAndFolderDialog) {
  // The script runs inside the test program, so its command line is the one the expected values
  // are read from.
  EXPECT_EQ(P.Expr("ExePath"), ExtractFilePath(ParamStr(0)));
  EXPECT_EQ(P.Expr("HasParam('--kx-no-such-parameter')"), "False");
  EXPECT_EQ(P.Expr("HasSwitch('kx-no-such-switch')"), "False");
  EXPECT_EQ(P.Expr("Switch('kx-no-such-switch') + '|'"), "|");
  EXPECT_EQ(P.Expr("GetParameter"), GetParameter());

  std::ifstream Id("/etc/machine-id");
  // Machines without this file skip the check, as there is nothing to compare with.
  if (Id) {
    std::string Raw;
    std::getline(Id, Raw);
    const String Got = P.Expr("GetComputerID");
    EXPECT_EQ(Got.size(), 32u);
    EXPECT_EQ(Got.find_first_not_of("0123456789ABCDEF"), String::npos);
    // A second call has to give the same value, so the result may not depend on the time or on
    // chance.
    EXPECT_EQ(P.Expr("GetComputerID"), Got);
    if (!Raw.empty()) {
      // The result is put in lower case first because the file uses lower-case digits; otherwise
      // the search could miss a match. The start of the raw identifier must not appear in what
      // scripts get to see.
      EXPECT_EQ(LowerCase(Got).find(Raw.substr(0, 8)), String::npos);
    }
  }

  // The key state is shared by the whole process, so it is cleared before the check and again
  // after it.
  ResetInputState();
  // 16 is the code of VK_SHIFT, the key simulated below.
  EXPECT_EQ(P.Expr("KeyPressed(16)"), "False");
  SimulateKeyDown(VK_SHIFT);
  EXPECT_EQ(P.Expr("KeyPressed(16)"), "True");
  SimulateKeyUp(VK_SHIFT);
  EXPECT_EQ(P.Expr("KeyPressed(16)"), "False");
  ResetInputState();

  {
    std::unique_ptr<TForm> F(new TForm(nullptr));
    F->Show();
    // A script holds a handle as a plain integer, so it is written into the source as a decimal
    // number.
    const String H = IntToStr(Int64(F->Handle()));
    P.Run("begin SetWindowTop(" + H + ", True); end");
    EXPECT_NE(GetWindowLong(F->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    P.Run("begin SetWindowTop(" + H + ", False); end");
    // The flag has to go away again, which proves that the second argument is used and not just
    // taken as True.
    EXPECT_EQ(GetWindowLong(F->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  }
  // The form is destroyed at the end of the block, and messages still waiting are handled before
  // the next check.
  Application->ProcessMessages();
  // This number belongs to no window made here. The outcome has to name the routine, so the call
  // may not fail silently.
  EXPECT_NE(P.Run("begin SetWindowTop(987654, True); end").find("SetWindowTop"), String::npos);

  {
    std::unique_ptr<TBitmap> Bmp(new TBitmap);
    // The bitmap gets a size before its canvas is asked for a handle, so there is an image to draw
    // on.
    Bmp->SetWidth(4);
    Bmp->SetHeight(4);
    const String H = IntToStr(Int64(uintptr_t(Bmp->Canvas()->GetHandle())));
    EXPECT_EQ(P.Expr("IsTTFontSelected(" + H + ")"), "True");
  }
  EXPECT_NE(P.Expr("IsTTFontSelected(987654)").find("IsTTFontSelected"), String::npos);

  // The answer is queued before the script runs, because the dialog opens in the middle of the run
  // and takes it from there.
  QueueInputAnswer(Dir("chosen"));
  EXPECT_EQ(P.Run("var f: String; begin f := '/start'; if BrowseForFolderNative(0, 'Pick', f) then "
                  "Result := 'chosen:' + f; end"),
            "chosen:" + Dir("chosen"));
  // After a cancel the routine answers False and must leave the variable as it was, so the start
  // folder is still in f.
  QueueCancelAnswer(TDialogKind::Directory);
  EXPECT_EQ(P.Run("var f: String; begin f := '/start'; if not BrowseForFolderNative(0, 'Pick', f) then "
                  "Result := 'kept:' + f; end"),
            "kept:/start");
}

}  // namespace
