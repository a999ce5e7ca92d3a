// The local-file grabber: paths and file:// URLs, the copy and its
// permission bits, and failures on either side.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
using nettest::TGrabLog;

namespace {

// Runs TKxLocalFileUrlGrabber on real files in a scratch subfolder and checks what it reports
// through a TGrabLog. A grab is set up first, then the log is attached, and Run pumps the workers'
// calls until the connection-closed event, so the checks after it see the final counts. LocalDir
// creates the subfolder and registers it with AllowFolder on first use, which is why source paths
// are built through it.
std::string LocalDir() {
  static std::string D = [] {
    std::string P = nettest::ScratchDir() + "/local";
    mkdir(P.c_str(), 0755);
    // Local files are read only where the application allows it.
    TKxLocalFileUrlGrabber::AllowFolder(P);
    return P;
  }();
  return D;
}

// The mask drops the file-type bits, so the result compares directly with chmod values. If stat
// fails, the zeroed struct gives 0, which matches none of the modes expected here.
mode_t ModeOf(const std::string& Path) {
  struct stat S {};
  stat(Path.c_str(), &S);
  return S.st_mode & 07777;
}

TEST(LocalFileGrab, PathsAndFileUrlsNameTheSameFile) {
  std::string Src = LocalDir() + "/src.bin";
  nettest::WriteFile(Src, nettest::Pattern(200000));
  for (const std::string& Url : {Src, "file://" + Src, "FILE://" + Src}) {
    SCOPED_TRACE(Url);
    TKxLocalFileUrlGrabber G(nullptr);
    G.SetUrl(Url);
    EXPECT_EQ(G.GetUrl(), "file://" + Src);
    G.SetOutputMode(omStream);
    TGrabLog L;
    L.Attach(&G);
    ASSERT_TRUE(L.Run(&G));
    ASSERT_EQ(L.Done, 1) << L.Error;
    EXPECT_EQ(L.Data, nettest::Pattern(200000));
    EXPECT_EQ(G.GetSize(), 200000);
    EXPECT_EQ(L.Closed, 1);
    EXPECT_TRUE(L.Statuses.empty());
  }
}

TEST(LocalFileGrab, ARelativeNameIsTakenFromTheCurrentFolder) {
  TKxLocalFileUrlGrabber G(nullptr);
  G.SetUrl("some-name.txt");
  // No grab is started, so the file need not exist.
  EXPECT_EQ(G.GetUrl(), "file://" + ExpandFileName("some-name.txt"));
  // Setting the URL leaves the credentials and the port alone.
  G.SetUserName("u");
  G.SetPort(7);
  G.SetUrl("other.txt");
  EXPECT_EQ(G.GetUserName(), "u");
  EXPECT_EQ(G.GetPort(), 7u);
}

TEST(LocalFileGrab, AnEmptyFileGivesTwoProgressEventsAndAnEmptyCopy) {
  std::string Src = LocalDir() + "/empty.bin", Out = LocalDir() + "/empty-copy.bin";
  nettest::WriteFile(Src, "");
  // No bytes are copied from an empty source, so the old text only goes if the destination is
  // truncated.
  nettest::WriteFile(Out, "old contents");
  TKxLocalFileUrlGrabber G(nullptr);
  G.SetUrl(Src);
  G.SetFileName(Out);
  TGrabLog L;
  L.Attach(&G);
  ASSERT_TRUE(L.Run(&G));
  ASSERT_EQ(L.Done, 1) << L.Error;
  EXPECT_EQ(L.Positions, (std::vector<long long>{0, 0}));
  EXPECT_EQ(nettest::ReadFile(Out), "");
  EXPECT_EQ(L.DoneFile, Out);
}

TEST(LocalFileGrab, AMissingSourceIsReported) {
  std::string Src = LocalDir() + "/not-there.bin";
  TKxLocalFileUrlGrabber G(nullptr);
  G.SetUrl(Src);
  TGrabLog L;
  L.Attach(&G);
  ASSERT_TRUE(L.Run(&G));
  EXPECT_EQ(L.Errors, 1);
  EXPECT_NE(L.Error.find(Src), std::string::npos) << L.Error;
  EXPECT_EQ(L.Done, 0);
  EXPECT_EQ(L.Closed, 1);
}

// A copy that cannot be written is a failure, not a quiet end.
TEST(LocalFileGrab, AnUnwritableDestinationIsReported) {
  std::string Src = LocalDir() + "/src2.bin";
  nettest::WriteFile(Src, "abc");
  TKxLocalFileUrlGrabber G(nullptr);
  G.SetUrl(Src);
  // The parent folder is missing, so creating the file fails whatever rights the test user has.
  G.SetFileName(LocalDir() + "/no-such-folder/copy.bin");
  TGrabLog L;
  L.Attach(&G);
  L.DoneFile.clear();
  // Replaces the handler Attach installed; a done event would still raise L.Done and fail the
  // check below.
  G.OnDoneFile = TKxDoneFileEvent([&](TObject*, const String&, Int64, const String&) { ++L.Done; });
  ASSERT_TRUE(L.Run(&G));
  EXPECT_EQ(L.Done, 0);
  EXPECT_EQ(L.Errors, 1);
  EXPECT_NE(L.Error.find("no-such-folder"), std::string::npos) << L.Error;
}

TEST(LocalFileGrab, PermissionBitsFollowTheSourceOnlyWhenAskedAndFinished) {
  std::string Src = LocalDir() + "/ro.bin";
  nettest::WriteFile(Src, nettest::Pattern(300000));
  // The source's 0444 differs from the 0640 given to each destination, so the final mode shows
  // whose bits won.
  chmod(Src.c_str(), 0444);
  struct Case {
    bool Preserve;
    bool Stop;
    mode_t Expected;
  } Cases[] = {
      {true, false, 0444},   // a finished copy takes the source's bits
      {false, false, 0640},  // kept as it was
      {true, true, 0640},    // a stopped grab leaves the existing file alone
  };
  int N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(N);
    std::string Out = LocalDir() + "/ro-copy" + std::to_string(N++) + ".bin";
    nettest::WriteFile(Out, "x");
    chmod(Out.c_str(), 0640);
    TKxLocalFileUrlGrabber G(nullptr);
    G.SetUrl(Src);
    G.SetFileName(Out);
    G.SetPreserveAttributes(C.Preserve);
    TGrabLog L;
    L.Attach(&G);
    // Position 0 lets the grab go on; the first report above 0 sets Continue to false, part way
    // into the 300000 bytes.
    if (C.Stop) L.ContinueAt = [](long long P) { return P == 0; };
    ASSERT_TRUE(L.Run(&G));
    EXPECT_EQ(L.Done, C.Stop ? 0 : 1) << L.Error;
    EXPECT_EQ(ModeOf(Out), C.Expected);
    if (!C.Stop) {
      EXPECT_EQ(nettest::ReadFile(Out), nettest::Pattern(300000));
    }
    chmod(Out.c_str(), 0644);
  }
}

}  // namespace
