// Second-look tests of the utility routines for strings, folders, paths and
// the command line, and of the search-record routines of SysUtils.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "KxUtilsScripts.h"
#include "KxZEBUtils.h"
#include "vcl/Dialogs.h"

namespace {
using namespace kx;
using namespace kxtest;
namespace fs = std::filesystem;

// The utilities come first, as a host's own adapter holding them has it.
class TRkpScript : public TKxUtilsFirstScript {
 public:
  String Expr(const String& E) { return Run("begin Result := " + E + "; end"); }
};

String RkpQ(const String& S) { return "'" + S + "'"; }

// A folder of the test's own under the system's temporary folder.
class ReviewKxUtilsPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxrkpXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
  }
  void TearDown() override {
    std::error_code E;
    if (!Root.empty()) fs::remove_all(Root, E);
  }
  String Dir(const fs::path& Sub = {}) const { return (Sub.empty() ? Root : Root / Sub).string(); }
  fs::path Root;
  TRkpScript P;
};

// The search routines write into the record they are handed: any record
// other than a search record is refused before anything is written.
TEST_F(ReviewKxUtilsPaths, SearchRoutinesRefuseOtherRecords) {
  std::ofstream(Root / "f.txt") << "x";
  const String Mask = RkpQ(Dir() + "/*");
  for (const String& Call : {"FindFirst(" + Mask + ", faAnyFile, r)", String("FindNext(r)"), String("FindClose(r)"),
                             "FileGetInfo(" + RkpQ(Dir("f.txt")) + ", r)"}) {
    for (const char* Type : {"TRect", "TPoint"}) {
      const String Outcome = P.Run(String("var r: ") + Type + "; begin " + Call + "; end");
      EXPECT_EQ(Outcome.substr(0, 10), "error 109:") << Call << " on " << Type << " gave " << Outcome;
    }
  }
  EXPECT_EQ(P.Run("var r: TSearchRec; begin if FindFirst(" + Mask + ", faAnyFile, r) = 0 then Result := r.Name; "
                  "FindClose(r); end"),
            "f.txt");
}


// A file past 2 GB (a sparse one of 3 GB): the script's search record holds
// its size in 32 bits, so the search routines and FileGetInfo raise
// ERangeError naming the file instead of handing on a wrapped size, and
// the record is left as it was; the native record has the true size.
TEST_F(ReviewKxUtilsPaths, SizesPastTwoGigabytesRaiseInsteadOfWrapping) {
  const fs::path Big = Root / "big" / "huge.bin";
  fs::create_directories(Big.parent_path());
  std::ofstream(Root / "big" / "a.txt") << "x";
  const int Fd = open(Big.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(ftruncate(Fd, off_t(3) << 30), 0);
  close(Fd);
  TSearchRec F;
  ASSERT_TRUE(FileGetInfo(Big.string(), F));
  EXPECT_EQ(F.Size, Int64(3) << 30);
  const String Calls[] = {
      "FileGetInfo(" + RkpQ(Big.string()) + ", r)",
      "FindFirst(" + RkpQ(Dir("big/huge*")) + ", faAnyFile, r)",
      // Whichever of the two the search meets first, the big one raises.
      "FindFirst(" + RkpQ(Dir("big/*")) + ", faAnyFile, r); while FindNext(r) = 0 do",
  };
  for (const String& Call : Calls) {
    // Not caught, the error reaches the host as it stands.
    EXPECT_EQ(P.Run("var r: TSearchRec; begin " + Call + "; end").substr(0, 12), "ERangeError:") << Call;
    const String Outcome = P.Run("var r: TSearchRec; begin r.Name := 'kept'; try " + Call +
                                 "; except on E: ERangeError do Result := r.Name + ' ' + E.Message; end; end");
    if (&Call != &Calls[2]) {
      EXPECT_EQ(Outcome.substr(0, 5), "kept ") << Call << ": " << Outcome;
    }
    EXPECT_NE(Outcome.find("huge.bin"), String::npos) << Call << ": " << Outcome;
    EXPECT_NE(Outcome.find("3221225472"), String::npos) << Call << ": " << Outcome;
  }
}

// Counts and positions at the ends of the Integer range: an answer, never
// a wrapped count (that would build a string of 2 GB) or a run past them.
TEST_F(ReviewKxUtilsPaths, CountsAndPositionsAtTheIntegerEnds) {
  struct TCase {
    const char* Expr;
    const char* Want;
  };
  const TCase Cases[] = {
      {"AddSpaces('abc', -2147483647 - 1) + '|'", "abc|"},
      {"Spaces(-2147483647 - 1) + '|'", "|"},
      {"GetWordOnPos('abc', -2147483647 - 1) + '|'", "|"},
      {"GetWordOnPos('abc', 2147483647) + '|'", "|"},
      {"MinimizeString('abcdef', -2147483647 - 1) + '|'", "|"},
      {"SubStrBySeparator('a;b', 2147483647, ';') + '|'", "|"},
      {"GetLineByPos('a', -2147483647 - 1)", "0"},
      {"IntPower(2, 2147483647)", "EIntOverflow:"},
      {"IntPower(-1, -2147483647 - 1)", "1"},
  };
  for (const TCase& C : Cases) {
    const String Got = P.Expr(C.Expr);
    EXPECT_EQ(Got.substr(0, strlen(C.Want)), C.Want) << C.Expr;
  }
}

// The maximum length of AnsiStrLIComp counts characters, and a length
// that wraps past the Integer range (-1) means "no limit".
TEST_F(ReviewKxUtilsPaths, AnsiStrLICompCountsCharacters) {
  struct TCase {
    const char* Expr;
    const char* Want;
  };
  const TCase Cases[] = {
      {"AnsiStrLIComp('日本a', '日本b', 3) < 0", "True"},  // three characters differ at the third
      {"AnsiStrLIComp('日本a', '日本b', 2)", "0"},
      {"AnsiStrLIComp('ÄBc', 'äbD', 2)", "0"},
      {"AnsiStrLIComp('abc', 'ABD', -1) < 0", "True"},
      {"AnsiStrLIComp('abc', 'ABD', 0)", "0"},
  };
  for (const TCase& C : Cases) EXPECT_EQ(P.Expr(C.Expr), C.Want) << C.Expr;
}

// The folder dialog carries the script's title (the platform's own title
// when it gives none) and starts at the folder passed.
TEST_F(ReviewKxUtilsPaths, FolderDialogShowsTheTitleGiven) {
  ClearShownDialogs();
  QueueInputAnswer(Dir());
  EXPECT_EQ(P.Run("var f: String; begin f := '/start'; if BrowseForFolderNative(0, 'Pick the archive', f) then "
                  "Result := f; end"),
            Dir());
  QueueCancelAnswer(TDialogKind::Directory);
  EXPECT_EQ(P.Run("var f: String; begin f := '/x'; BrowseForFolderNative(0, '', f); Result := f; end"), "/x");
  ASSERT_EQ(ShownDialogs().size(), 2u);
  EXPECT_EQ(ShownDialogs()[0].Title, "Pick the archive");
  EXPECT_EQ(ShownDialogs()[0].InitialDir, "/start");
  EXPECT_EQ(ShownDialogs()[1].Title, "Select Directory");
  ClearShownDialogs();
}

// A temporary file stays in the temporary folder: an extension that holds
// a path is refused, even where the folders it climbs through exist.
TEST_F(ReviewKxUtilsPaths, TemporaryNamesStayInTheTemporaryFolder) {
  const String Temp = P.Expr("GetTempDir");
  const String Stem = Root.filename().string();  // unique to this test
  ASSERT_TRUE(fs::create_directory(Temp + Stem + "~1."));
  const String Escape = "/../" + Root.lexically_relative(fs::path(Temp.c_str()).parent_path()).string() + "/escaped";
  const String Outcome = P.Expr("GenTempFileNameExt(" + RkpQ(Stem) + ", " + RkpQ(Escape) + ")");
  fs::remove(Temp + Stem + "~1.");
  EXPECT_EQ(Outcome.substr(0, 12), "EInOutError:") << Outcome;
  EXPECT_FALSE(fs::exists(Root / "escaped"));
}

}  // namespace
