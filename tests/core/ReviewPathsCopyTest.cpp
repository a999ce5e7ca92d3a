// Second-look tests of copying files and folders where links stand in the
// way, and of the expansion of compressed files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdio>

#include "KxStrUtil.h"
#include "Variants.h"

#include "KxZEBUtils.h"
#include "SysUtils.h"

namespace {
using namespace kx;
namespace fs = std::filesystem;

std::string RpcRead(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}
void RpcWrite(const fs::path& P, const std::string& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Data;
}

class ReviewPathsCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxrpcXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
  }
  void TearDown() override {
    std::error_code E;
    if (!Root.empty()) fs::remove_all(Root, E);
  }
  fs::path Root;
};

// A link where the copy goes is replaced by the copy: its target, present
// or missing, is neither written nor made.
TEST_F(ReviewPathsCopy, CopyFileReplacesALinkAtTheDestination) {
  RpcWrite(Root / "src.txt", "new");
  RpcWrite(Root / "outside" / "victim.txt", "old");
  fs::create_symlink(Root / "outside" / "victim.txt", Root / "to-file");
  fs::create_symlink(Root / "outside" / "missing.txt", Root / "dangling");
  for (const char* Name : {"to-file", "dangling"}) {
    SCOPED_TRACE(Name);
    EXPECT_TRUE(vcl::CopyFile((Root / "src.txt").string(), (Root / Name).string(), false));
    EXPECT_FALSE(fs::is_symlink(Root / Name));
    EXPECT_EQ(RpcRead(Root / Name), "new");
  }
  EXPECT_EQ(RpcRead(Root / "outside" / "victim.txt"), "old");
  EXPECT_FALSE(fs::exists(Root / "outside" / "missing.txt"));
  // With FailIfExists a link counts as something in the way.
  fs::create_symlink(Root / "outside" / "victim.txt", Root / "kept");
  EXPECT_FALSE(vcl::CopyFile((Root / "src.txt").string(), (Root / "kept").string(), true));
  EXPECT_TRUE(fs::is_symlink(Root / "kept"));
  EXPECT_EQ(RpcRead(Root / "outside" / "victim.txt"), "old");
  // A plain file is still overwritten in place.
  RpcWrite(Root / "plain.txt", "a much longer old text");
  EXPECT_TRUE(vcl::CopyFile((Root / "src.txt").string(), (Root / "plain.txt").string(), false));
  EXPECT_EQ(RpcRead(Root / "plain.txt"), "new");
}

// The expansion writes its result under a name of its own next to the
// destination: a link planted under the name it would pick is not written
// through.
TEST_F(ReviewPathsCopy, LZFileExpandWritesThroughNoPlantedLink) {
  RpcWrite(Root / "plain.bin", "plain data");
  RpcWrite(Root / "outside" / "victim.txt", "old");
  for (const char* Planted : {"out.bin.kx-expand~", "out.bin.kx-expand~1"})
    fs::create_symlink(Root / "outside" / "victim.txt", Root / Planted);
  EXPECT_TRUE(LZFileExpand((Root / "plain.bin").string(), (Root / "out.bin").string()));
  EXPECT_EQ(RpcRead(Root / "out.bin"), "plain data");
  EXPECT_EQ(RpcRead(Root / "outside" / "victim.txt"), "old");
  // SZDD data cut short: False, and no destination made.
  RpcWrite(Root / "cut.bin", std::string("SZDD\x88\xF0\x27\x33" "A\0\x20\0\0\0\xFF" "ab", 17));
  EXPECT_FALSE(LZFileExpand((Root / "cut.bin").string(), (Root / "cut.out").string()));
  EXPECT_FALSE(fs::exists(Root / "cut.out"));
  // A whole SZDD file: eight literals.
  RpcWrite(Root / "ok.bin", std::string("SZDD\x88\xF0\x27\x33" "A\0\x08\0\0\0\xFF" "abcdefgh", 23));
  EXPECT_TRUE(LZFileExpand((Root / "ok.bin").string(), (Root / "ok.out").string()));
  EXPECT_EQ(RpcRead(Root / "ok.out"), "abcdefgh");
}

// A date outside the calendar (or NaN) has no day count: a clear error,
// never a wrapped count.
TEST(ReviewStrUtilDates, DatesOutsideTheCalendarRaise) {
  for (const double D : {1e300, -1e300, std::nan(""), 2958466.0, -693595.0}) {
    SCOPED_TRACE(D);
    EXPECT_THROW(LastDateRUS(D, 45000), EConvertError);
    EXPECT_THROW(LastDateRUS(45000, D), EConvertError);
  }
  EXPECT_EQ(LastDateRUS(2958465.0, 2958465.0), "сегодня");  // 9999-12-31
  EXPECT_EQ(LastDateRUS(-693593.0, -693592.0), "вчера");     // 0001-01-01
}

// Every character a name must not hold is replaced, the C1 controls and
// bytes that form no character included; well-formed text stays as it is.
TEST(ReviewMakeValidFileName, ControlsAndStrayBytesAreReplaced) {
  struct TCase {
    const char* In;
    const char* Want;
  };
  const TCase Cases[] = {
      {"a\xC2\x85" "b", "a_b"},          // U+0085, next line
      {"a\xC2\x9B" "b", "a_b"},          // U+009B, the terminal's escape
      {"a\xFF" "b\x80" "c", "a_b_c"},    // bytes that start no character
      {"\xC3" "A", "_A"},                 // a lead byte without its follower
      {"日本/語 é\xCC\x81", "日本_語 é\xCC\x81"},
      {"\xC2\xA0x", "\xC2\xA0x"},       // U+00A0 is no control
  };
  for (const TCase& C : Cases) EXPECT_EQ(MakeValidFileName(C.In, U'_'), C.Want) << C.In;
  EXPECT_EQ(MakeValidFileName("a\xFF" "b", 0), "ab");
  EXPECT_THROW(MakeValidFileName("x", U'\x85'), EConvertError);
}

}  // namespace
