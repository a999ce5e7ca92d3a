// A script's file search over a folder holding a file too big for the 32-bit
// Size field of its search record: the entry raises ERangeError, and the
// search still goes on past it and can be closed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "KxUtilsScripts.h"

namespace {
using namespace kx;
using namespace kxtest;
namespace fs = std::filesystem;

using TRspScript = TKxUtilsFirstScript;

void RspSparse(const fs::path& P, off_t Size) {
  const int Fd = open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(Fd, 0);
  ASSERT_EQ(ftruncate(Fd, Size), 0);
  close(Fd);
}

// The names the system lists first in Dir.
std::string RspFirstListed(const fs::path& Dir) { return fs::directory_iterator(Dir)->path().filename().string(); }

class ReviewSearchPastTwoGigabytes : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxrspXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
  }
  void TearDown() override {
    std::error_code E;
    fs::remove_all(Root, E);
  }
  fs::path Root;
};

// A loop that catches the error of each step lists every other file, whether
// the big file comes first (FindFirst raises) or later (FindNext raises);
// the sizes at the ends of the 32-bit range: 2^31-1 fits, 2^31 does not.
TEST_F(ReviewSearchPastTwoGigabytes, ALoopThatCatchesTheErrorGoesOnPastTheBigFile) {
  const String Loop =
      "var r: TSearchRec; n, errs: Integer; s: string; begin errs := 0; s := ''; "
      "try n := FindFirst('" + (Root / "*").string() + "', 0, r); "
      "except on E: ERangeError do begin errs := errs + 1; n := 0; r.Name := ''; end; end; "
      "while n = 0 do begin "
      "  if r.Name <> '' then s := s + r.Name + '=' + IntToStr(r.Size) + ' '; "
      "  try n := FindNext(r); except on E: ERangeError do begin errs := errs + 1; r.Name := ''; end; end; "
      "end; FindClose(r); Result := IntToStr(errs) + ': ' + s; end";
  for (const bool BigFirst : {true, false}) {
    SCOPED_TRACE(BigFirst ? "the big file listed first" : "the big file listed last");
    fs::remove_all(Root);
    fs::create_directories(Root);
    RspSparse(Root / "huge.bin", off_t(1) << 31);
    // Find a name for the small file that the system lists after (or
    // before) the big one.
    std::string Small;
    for (int I = 0; I < 200 && Small.empty(); ++I) {
      const std::string Name = "s" + std::to_string(I) + ".txt";
      RspSparse(Root / Name, (off_t(1) << 31) - 1);
      if ((RspFirstListed(Root) == "huge.bin") == BigFirst) Small = Name;
      else fs::remove(Root / Name);
    }
    ASSERT_FALSE(Small.empty());
    TRspScript P;
    EXPECT_EQ(P.Run(Loop), "1: " + Small + "=2147483647 ");
  }
}

}  // namespace
