// A folder to pack that cannot be walked fails with the framework's file
// error, which hosts catch, and leaves an old archive as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "KxCryptConst.h"
#include "KxZlibMultiple.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
namespace fs = std::filesystem;

namespace {

TEST(ReviewArchiveFolders, AFolderThatCannotBeWalkedRaisesAFileError) {
  char Tmpl[] = "/tmp/kx-review-folders-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  fs::path Dir = Tmpl;
  std::ofstream(Dir / "plain") << "not a folder";
  std::ofstream(Dir / "old.kxz") << "old";
  TKxZlibMultiple Z(nullptr);
  for (const fs::path& Bad : {Dir / "missing", Dir / "plain"}) {
    SCOPED_TRACE(Bad.string());
    std::unique_ptr<TMemoryStream> S;
    EXPECT_THROW(S.reset(Z.CompressDirectory(Bad.string(), true)), EFOpenError);
    EXPECT_THROW(Z.CompressDirectory(Bad.string(), true, (Dir / "old.kxz").string()), EFOpenError);
    std::ifstream In(Dir / "old.kxz");
    EXPECT_EQ(String(std::istreambuf_iterator<char>(In), {}), "old");
  }
  fs::remove_all(Dir);
}

// Packing stores no folder that unpacking would refuse.
TEST(ReviewArchiveFolders, EntriesLeadingOutOfTheTargetAreNotMade) {
  char Tmpl[] = "/tmp/kx-review-folders-XXXXXX";
  ASSERT_NE(mkdtemp(Tmpl), nullptr);
  fs::path Dir = Tmpl;
  std::ofstream(Dir / "a.txt") << "data";
  TKxZlibMultiple Z(nullptr);
  for (const char* Folder : {"../", "sub/../../", "/etc/"}) {
    SCOPED_TRACE(Folder);
    TMemoryStream S;
    EXPECT_THROW(Z.AddFile("a.txt", Folder, (Dir / "a.txt").string(), &S), EKxArchiveError);
    EXPECT_EQ(S.Size(), 0);
  }
  TMemoryStream Good;
  Z.AddFile("a.txt", "sub/", (Dir / "a.txt").string(), &Good);
  EXPECT_GT(Good.Size(), 0);
  fs::remove_all(Dir);
}

}  // namespace
