// The destructive folder routines when the disk changes under them: a folder
// on the checked path swapped for a link or another folder before the work
// starts, a mounted file system inside, a write-protected folder that keeps
// a file, and entries a copy cannot make.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>
#include <vector>

#include "KxZEBUtils.h"
#include "KxZEBUtils.pathhook.h"

namespace {
using namespace kx;
namespace fs = std::filesystem;

std::string ZfrRead(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}
void ZfrWrite(const fs::path& P, const std::string& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Data;
}
mode_t ZfrMode(const fs::path& P) {
  struct stat St;
  return lstat(P.c_str(), &St) == 0 ? St.st_mode & 07777 : 0;
}

// The hook runs this once; the routine then works on the changed disk.
std::function<void()> ZfrSwap;
void ZfrHook(const String&) {
  if (ZfrSwap) std::exchange(ZfrSwap, nullptr)();
}

struct TZfrCall {
  const char* Name;
  std::function<void()> Call;
};

class ZebFolderRoutines : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxzfrXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
  }
  void TearDown() override {
    SetCheckedPathHook(nullptr);
    SetEntryDeviceHook(nullptr);
    ZfrSwap = nullptr;
    std::error_code E;
    for (const auto& En : fs::recursive_directory_iterator(Root, E))
      if (!En.is_symlink()) fs::permissions(En.path(), fs::perms::owner_all, fs::perm_options::add, E);
    fs::remove_all(Root, E);
  }
  // Each folder routine called on Target (CopyDir copies Root/src there).
  std::vector<TZfrCall> RoutineCalls(const String& Target) const {
    const String Src = (Root / "src").string();
    return {
        {"ClearDir", [Target] { ClearDir(Target); }},
        {"DeleteDir", [Target] { DeleteDir(Target); }},
        {"DeleteFiles", [Target] { DeleteFiles(Target, "*"); }},
        {"DeleteReadOnlyFile", [Target] { DeleteReadOnlyFile(Target + "/keep.txt"); }},
        {"CopyDir", [Src, Target] { CopyDir(Src, Target); }},
    };
  }
  fs::path Root;
};

// "work" is swapped for a link to "precious" (standing in for the home
// folder) after the check passed work/box/t: every routine refuses, and
// nothing in "precious" changes.
TEST_F(ZebFolderRoutines, AFolderSwappedForALinkAfterTheCheckRedirectsNothing) {
  const fs::path Work = Root / "work", Precious = Root / "precious", Kept = Precious / "box" / "t" / "keep.txt";
  const String Target = (Work / "box" / "t").string();
  ZfrWrite(Root / "src" / "keep.txt", "new");
  const std::vector<TZfrCall> Cases = RoutineCalls(Target);
  SetCheckedPathHook(ZfrHook);
  for (const TZfrCall& C : Cases) {
    SCOPED_TRACE(C.Name);
    ZfrWrite(Work / "box" / "t" / "keep.txt", "work");
    ZfrWrite(Kept, "precious");
    fs::permissions(Kept, fs::perms::owner_read);
    ZfrSwap = [&] {
      fs::rename(Work, Root / "work-old");
      fs::create_directory_symlink(Precious, Work);
    };
    EXPECT_THROW(C.Call(), EKxUnsafePath);
    EXPECT_EQ(ZfrRead(Kept), "precious");
    EXPECT_EQ(ZfrMode(Kept), 0400u);
    fs::remove(Work);
    fs::remove_all(Root / "work-old");
    fs::remove_all(Precious);
  }
  // Without a swap the same calls do their work; a folder on the path that
  // was a link before the check is resolved by it and worked through.
  SetCheckedPathHook(nullptr);
  ZfrWrite(Precious / "box" / "t" / "a.txt", "a");
  fs::create_directory_symlink(Precious, Work);
  EXPECT_TRUE(CopyDir((Root / "src").string(), Target));
  EXPECT_EQ(ZfrRead(Precious / "box" / "t" / "keep.txt"), "new");
  EXPECT_TRUE(DeleteReadOnlyFile(Target + "/a.txt"));
  EXPECT_TRUE(ClearDir(Target));
  EXPECT_TRUE(fs::is_empty(Precious / "box" / "t"));
  EXPECT_TRUE(DeleteDir(Target));
  EXPECT_FALSE(fs::exists(Precious / "box" / "t"));
  EXPECT_TRUE(fs::is_symlink(Work));
  // A missing folder on the path: nothing to do, no refusal.
  EXPECT_FALSE(DeleteDir((Root / "none" / "t").string()));
  EXPECT_FALSE(DeleteReadOnlyFile((Root / "none" / "f").string()));
  EXPECT_THROW(DeleteFiles((Root / "none" / "t").string(), "*"), EInOutError);
}

// A folder of the checked path, or the target folder itself, replaced by
// another real folder after the check (device and inode differ): every
// routine refuses and nothing in either folder changes.
TEST_F(ZebFolderRoutines, AFolderSwappedForAnotherFolderAfterTheCheckIsRefused) {
  const fs::path Work = Root / "work", Old = Root / "old";
  const String Target = (Work / "box" / "t").string();
  ZfrWrite(Root / "src" / "keep.txt", "new");
  const std::vector<TZfrCall> Cases = RoutineCalls(Target);
  const std::pair<const char*, fs::path> Swaps[] = {{"a folder on the path", Work},
                                                    {"the target folder", Work / "box" / "t"}};
  SetCheckedPathHook(ZfrHook);
  for (const auto& [What, Swapped] : Swaps) {
    for (const TZfrCall& C : Cases) {
      SCOPED_TRACE(std::string(C.Name) + ", " + What);
      ZfrWrite(Work / "box" / "t" / "keep.txt", "checked");
      ZfrSwap = [&] {
        fs::rename(Swapped, Old);
        ZfrWrite(Work / "box" / "t" / "keep.txt", "other");
      };
      EXPECT_THROW(C.Call(), EKxUnsafePath);
      EXPECT_EQ(ZfrRead(Work / "box" / "t" / "keep.txt"), "other");
      const fs::path Checked = Swapped == Work ? Old / "box" / "t" : Old;
      EXPECT_EQ(ZfrRead(Checked / "keep.txt"), "checked");
      fs::remove_all(Work);
      fs::remove_all(Old);
    }
  }
}

// A folder inside that lies on another device (a mounted file system) is
// not emptied: ClearDir and DeleteDir leave it with its content and answer
// False; everything else goes.
unsigned long long ZfrMountDevice(const String& Name, unsigned long long Device) {
  return Name == "mnt" ? Device + 1 : Device;
}
TEST_F(ZebFolderRoutines, ClearDirAndDeleteDirStopAtAMountPoint) {
  const fs::path Box = Root / "box";
  struct TCase {
    const char* Name;
    std::function<bool()> Call;
  };
  const TCase Cases[] = {{"ClearDir", [&] { return ClearDir(Box.string()); }},
                         {"DeleteDir", [&] { return DeleteDir(Box.string()); }}};
  SetEntryDeviceHook(ZfrMountDevice);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    ZfrWrite(Box / "a.txt", "a");
    ZfrWrite(Box / "sub" / "mnt" / "inside.txt", "mounted");
    ZfrWrite(Box / "sub" / "b.txt", "b");
    EXPECT_FALSE(C.Call());
    EXPECT_EQ(ZfrRead(Box / "sub" / "mnt" / "inside.txt"), "mounted");
    EXPECT_FALSE(fs::exists(Box / "a.txt"));
    EXPECT_FALSE(fs::exists(Box / "sub" / "b.txt"));
    fs::remove_all(Box);
  }
  SetEntryDeviceHook(nullptr);
  ZfrWrite(Box / "sub" / "mnt" / "inside.txt", "mounted");
  EXPECT_TRUE(DeleteDir(Box.string()));
  EXPECT_FALSE(fs::exists(Box));
}

// A file the system keeps (its folder is write-protected) is left as it
// was, mode included. Run as another user than root, who may write anywhere.
TEST_F(ZebFolderRoutines, DeleteReadOnlyFileThatStaysKeepsItsMode) {
  fs::permissions(Root, fs::perms::all);
  const fs::path Box = Root / "box", File = Box / "f.txt";
  const pid_t Child = fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(10);
    if (mkdir(Box.c_str(), 0755) != 0) _exit(11);
    const int Fd = open(File.c_str(), O_WRONLY | O_CREAT, 0444);
    if (Fd < 0 || close(Fd) != 0 || chmod(Box.c_str(), 0555) != 0) _exit(12);
    const bool Deleted = DeleteReadOnlyFile(File.string());
    struct stat St;
    const bool Kept = lstat(File.c_str(), &St) == 0;
    _exit(Deleted ? 1 : !Kept ? 2 : (St.st_mode & 07777) != 0444 ? 3 : 0);
  }
  int Status = 0;
  ASSERT_EQ(waitpid(Child, &Status, 0), Child);
  ASSERT_TRUE(WIFEXITED(Status));
  EXPECT_EQ(WEXITSTATUS(Status), 0) << "1: deleted, 2: gone, 3: mode changed, 10+: setup";
}

// Entries a copy cannot make (a FIFO) answer False; everything else is
// copied all the same.
TEST_F(ZebFolderRoutines, CopyDirAnswersFalseForEntriesItCannotCopy) {
  ZfrWrite(Root / "s" / "a.txt", "a");
  ZfrWrite(Root / "s" / "sub" / "b.txt", "b");
  ASSERT_EQ(mkfifo((Root / "s" / "sub" / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CopyDir((Root / "s").string(), (Root / "d" / "deep").string()));
  EXPECT_EQ(ZfrRead(Root / "d" / "deep" / "a.txt"), "a");
  EXPECT_EQ(ZfrRead(Root / "d" / "deep" / "sub" / "b.txt"), "b");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Root / "d" / "deep" / "sub" / "pipe")));
  // Without it, True.
  fs::remove(Root / "s" / "sub" / "pipe");
  EXPECT_TRUE(CopyDir((Root / "s").string(), (Root / "d" / "deep").string()));
}

}  // namespace
