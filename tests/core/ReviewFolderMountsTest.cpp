// The destructive folder routines against real mount points (made in a user
// and mount namespace of a child process), folders swapped deep inside
// during the walk, and very deep trees.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "KxZEBUtils.h"
#include "KxZEBUtils.pathhook.h"

namespace {
using namespace kx;
namespace fs = std::filesystem;

std::string RfmRead(const fs::path& P) {
  std::ifstream F(P, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(F), std::istreambuf_iterator<char>());
}
void RfmWrite(const fs::path& P, const std::string& Data) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Data;
}

class ReviewFolderMounts : public ::testing::Test {
 protected:
  void SetUp() override {
    char Tmpl[] = "/tmp/kxrfmXXXXXX";
    ASSERT_NE(mkdtemp(Tmpl), nullptr);
    Root = fs::path(Tmpl);
  }
  void TearDown() override {
    SetCheckedPathHook(nullptr);
    SetEntryDeviceHook(nullptr);
    std::error_code E;
    fs::remove_all(Root, E);
  }
  fs::path Root;
};

// Runs Body in a child process that has a user and mount namespace of its
// own (so it may mount); Body's answer is the exit code (0 = as expected).
// Skips when the system allows no such namespace.
int RfmInMountNamespace(const std::function<int()>& Body) {
  const pid_t Child = fork();
  if (Child < 0) return -1;
  if (Child == 0) {
    const uid_t Uid = geteuid();
    const gid_t Gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
    // Keep our own user and group inside, so the files made there are ours.
    const auto Put = [](const char* File, const std::string& Text) {
      std::ofstream F(File);
      F << Text;
      F.close();
      return !F.fail();
    };
    if (!Put("/proc/self/setgroups", "deny") || !Put("/proc/self/uid_map", std::to_string(Uid) + " " + std::to_string(Uid) + " 1") ||
        !Put("/proc/self/gid_map", std::to_string(Gid) + " " + std::to_string(Gid) + " 1"))
      _exit(77);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    int Code = 99;
    try {
      Code = Body();
    } catch (...) {
      Code = 98;
    }
    _exit(Code);
  }
  int Status = 0;
  if (waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status)) return -2;
  return WEXITSTATUS(Status);
}

// A file system mounted inside the folder (a tmpfs, and a bind mount of a
// folder of the same file system, which has the same device number) keeps
// everything it holds; the answer is False.
TEST_F(ReviewFolderMounts, AMountedFolderInsideIsNeverEmptied) {
  const fs::path Box = Root / "box", Mnt = Box / "sub" / "mnt", Elsewhere = Root / "elsewhere";
  struct TCase {
    const char* Name;
    bool Bind;
    bool Delete;
  };
  const TCase Cases[] = {{"tmpfs, ClearDir", false, false},
                         {"tmpfs, DeleteDir", false, true},
                         {"bind mount, ClearDir", true, false},
                         {"bind mount, DeleteDir", true, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const int Code = RfmInMountNamespace([&] {
      RfmWrite(Box / "a.txt", "a");
      RfmWrite(Elsewhere / "keep.txt", "kept");
      fs::create_directories(Mnt);
      if (C.Bind ? mount(Elsewhere.c_str(), Mnt.c_str(), nullptr, MS_BIND, nullptr) != 0
                 : mount("none", Mnt.c_str(), "tmpfs", 0, nullptr) != 0)
        return 77;
      if (!C.Bind) RfmWrite(Mnt / "keep.txt", "kept");
      const bool Answer = C.Delete ? DeleteDir(Box.string()) : ClearDir(Box.string());
      if (Answer) return 1;
      if (RfmRead(Mnt / "keep.txt") != "kept") return 2;
      if (fs::exists(Box / "a.txt")) return 3;
      return 0;
    });
    if (Code == 77) GTEST_SKIP() << "no user and mount namespace here";
    EXPECT_EQ(Code, 0) << "1: answered True, 2: the mounted content was deleted, 3: the rest was kept, 98: raised";
    fs::remove_all(Root);
    fs::create_directories(Root);
  }
}

// The folder given is itself a mount point: ClearDir and DeleteDir answer
// False and delete nothing in it (what is mounted there is another file
// system, not a part of the folder's parent to clear or delete).
TEST_F(ReviewFolderMounts, AFolderThatIsAMountPointKeepsItsContent) {
  const fs::path Mnt = Root / "mnt";
  struct TCase {
    const char* Name;
    bool Delete;
  };
  for (const TCase& C : {TCase{"ClearDir", false}, TCase{"DeleteDir", true}}) {
    SCOPED_TRACE(C.Name);
    const int Code = RfmInMountNamespace([&] {
      fs::create_directories(Mnt);
      if (mount("none", Mnt.c_str(), "tmpfs", 0, nullptr) != 0) return 77;
      RfmWrite(Mnt / "d" / "keep.txt", "kept");
      const bool Answer = C.Delete ? DeleteDir(Mnt.string()) : ClearDir(Mnt.string());
      if (Answer) return 1;
      if (RfmRead(Mnt / "d" / "keep.txt") != "kept") return 2;
      return 0;
    });
    if (Code == 77) GTEST_SKIP() << "no user and mount namespace here";
    EXPECT_EQ(Code, 0) << "1: answered True, 2: the mounted content was deleted, 98: raised";
  }
}

}  // namespace

// A folder inside swapped at the moment the walk reaches it (the device
// hook runs between the look at the entry and its opening): for another
// folder, a link, a file or nothing. What was swapped in keeps everything;
// the answer is False; nothing raises out of the walk.
std::function<void()> RfmSwapInner;
unsigned long long RfmSwapAtInner(const String& Name, unsigned long long Device) {
  if (Name == "inner" && RfmSwapInner) std::exchange(RfmSwapInner, nullptr)();
  return Device;
}
TEST_F(ReviewFolderMounts, AFolderSwappedDeepInsideDuringTheWalkIsLeftAlone) {
  const fs::path Box = Root / "box", Inner = Box / "sub" / "inner", Precious = Root / "precious";
  struct TCase {
    const char* Name;
    std::function<void()> PutInPlace;
  };
  const TCase Swaps[] = {
      {"another folder", [&] { fs::rename(Precious, Inner); }},
      {"a link", [&] { fs::create_directory_symlink(Precious, Inner); }},
      {"a file", [&] { RfmWrite(Inner, "file"); }},
      {"nothing", [] {}},
  };
  SetEntryDeviceHook(RfmSwapAtInner);
  for (const bool Delete : {false, true}) {
    for (const TCase& C : Swaps) {
      SCOPED_TRACE(std::string(Delete ? "DeleteDir, " : "ClearDir, ") + C.Name);
      RfmWrite(Inner / "x.txt", "x");
      RfmWrite(Precious / "keep.txt", "kept");
      RfmSwapInner = [&] {
        fs::rename(Inner, Root / "moved");
        C.PutInPlace();
      };
      bool Answer = true;
      EXPECT_NO_THROW(Answer = Delete ? DeleteDir(Box.string()) : ClearDir(Box.string()));
      EXPECT_FALSE(RfmSwapInner) << "the walk never reached the folder";
      if (std::string(C.Name) != "nothing") { EXPECT_FALSE(Answer); }
      const fs::path Kept = std::string(C.Name) == "another folder" ? Inner / "keep.txt" : Precious / "keep.txt";
      EXPECT_EQ(RfmRead(Kept), "kept");
      std::error_code E;
      fs::remove_all(Box, E);
      fs::remove_all(Precious, E);
      fs::remove_all(Root / "moved", E);
    }
  }
}

// A folder of CopyDir's destination swapped for another folder at the
// moment the copy is about to enter it: nothing is written into the folder
// swapped in, and the answer is False.
TEST_F(ReviewFolderMounts, CopyDirDoesNotWriteIntoAFolderSwappedInDuringTheCopy) {
  const fs::path Src = Root / "src", Dst = Root / "dst", Precious = Root / "precious";
  RfmWrite(Src / "inner" / "keep.txt", "copied");
  RfmWrite(Dst / "inner" / "old.txt", "old");
  RfmWrite(Precious / "keep.txt", "kept");
  RfmSwapInner = [&] {
    fs::rename(Dst / "inner", Root / "moved");
    fs::rename(Precious, Dst / "inner");
  };
  SetEntryDeviceHook(RfmSwapAtInner);
  EXPECT_FALSE(CopyDir(Src.string(), Dst.string()));
  EXPECT_FALSE(RfmSwapInner) << "the copy never reached the folder";
  EXPECT_EQ(RfmRead(Dst / "inner" / "keep.txt"), "kept");
  SetEntryDeviceHook(nullptr);
  // Without a swap the copy goes into the folder that is there.
  EXPECT_TRUE(CopyDir(Src.string(), Dst.string()));
  EXPECT_EQ(RfmRead(Dst / "inner" / "keep.txt"), "copied");
}

// A tree far deeper than the folders a process may hold open at once, and
// than a call per level would fit on the stack: DeleteDir and ClearDir
// remove all of it; CopyDir copies it (or answers False), never crashes.
void RfmMakeDeep(const fs::path& Where, int Depth) {
  int Fd = open(Where.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(Fd, 0);
  for (int I = 0; I < Depth; ++I) {
    ASSERT_EQ(mkdirat(Fd, "d", 0755), 0);
    if (I % 1000 == 0) close(openat(Fd, "f", O_WRONLY | O_CREAT, 0644));
    const int Next = openat(Fd, "d", O_RDONLY | O_DIRECTORY);
    close(Fd);
    ASSERT_GE(Next, 0);
    Fd = Next;
  }
  close(Fd);
}
// How many "d" folders nest below Where.
int RfmDepth(const fs::path& Where) {
  int Depth = 0, Fd = open(Where.c_str(), O_RDONLY | O_DIRECTORY);
  while (Fd >= 0) {
    const int Next = openat(Fd, "d", O_RDONLY | O_DIRECTORY);
    close(Fd);
    Fd = Next;
    Depth += Next >= 0;
  }
  return Depth;
}
TEST_F(ReviewFolderMounts, AVeryDeepTreeIsHandled) {
  const int Depth = 300;
  rlimit Was;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &Was), 0);
  rlimit Few = Was;
  Few.rlim_cur = std::min<rlim_t>(Was.rlim_cur, 150);  // far fewer than the levels
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &Few), 0);
  fs::create_directories(Root / "top");
  RfmMakeDeep(Root / "top", Depth);
  EXPECT_TRUE(ClearDir((Root / "top").string()));
  EXPECT_TRUE(fs::is_empty(Root / "top"));
  RfmMakeDeep(Root / "top", Depth);
  EXPECT_TRUE(CopyDir((Root / "top").string(), (Root / "copy").string()));
  EXPECT_EQ(RfmDepth(Root / "copy"), Depth);
  EXPECT_TRUE(DeleteDir((Root / "top").string()));
  EXPECT_TRUE(DeleteDir((Root / "copy").string()));
  EXPECT_FALSE(fs::exists(Root / "top"));
  EXPECT_FALSE(fs::exists(Root / "copy"));
  setrlimit(RLIMIT_NOFILE, &Was);
}
