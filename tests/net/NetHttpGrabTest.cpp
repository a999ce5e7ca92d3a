// HTTP grabs against the private server: what arrives, the notifications in
// order, the failures reported as failures, and stops and frees mid-way.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "NetTestSupport.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
using nettest::TGrabLog;

namespace {

class HttpGrab : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    nettest::WriteFile(nettest::ServedDir() + "/page.bin", nettest::Pattern(700000));
    nettest::HttpServer();
  }
  std::unique_ptr<TKxHttpUrlGrabber> Grabber(const std::string& Path, TKxOutputMode Mode = omStream) {
    auto G = std::make_unique<TKxHttpUrlGrabber>(nullptr);
    G->SetUrl(nettest::HttpUrl(Path));
    G->SetOutputMode(Mode);
    Log.Attach(G.get());
    return G;
  }
  TGrabLog Log;
};

TEST_F(HttpGrab, DeliversTheBytesWithTheNotificationsInOrder) {
  auto G = Grabber("/files/page.bin");
  ASSERT_TRUE(Log.Run(G.get()));
  EXPECT_EQ(Log.Errors, 0) << Log.Error;
  ASSERT_EQ(Log.Done, 1);
  EXPECT_EQ(Log.Data, nettest::Pattern(700000));
  EXPECT_EQ(Log.DoneSize, 700000);
  EXPECT_EQ(G->GetSize(), 700000);
  EXPECT_EQ(G->GetBytesRead(), 700000);
  EXPECT_EQ(G->GetHttpStatus(), "200");
  EXPECT_EQ(G->GetStatus(), gsStopped);
  EXPECT_EQ(G->GetStream(), nullptr);
  std::vector<std::string> Expected{"ResolvingName",  "NameResolved",      "ConnectingToServer", "ConnectedToServer",
                                    "SendingRequest", "RequestSent",       "ReceivingResponse",  "ResponseReceived",
                                    "RequestComplete", "ClosingConnection"};
  EXPECT_EQ(Log.Statuses, Expected);
  EXPECT_EQ(Log.Closed, 1);
  // Progress only grows, and reaches the whole.
  for (size_t I = 1; I < Log.Positions.size(); ++I) EXPECT_LE(Log.Positions[I - 1], Log.Positions[I]);
  EXPECT_EQ(Log.Positions.back(), 700000);
}

TEST_F(HttpGrab, FileModeWritesTheFileBeforeReportingIt) {
  std::string Out = nettest::ScratchDir() + "/http-out.bin";
  auto G = Grabber("/files/page.bin", omFile);
  G->SetFileName(Out);
  std::string SeenInHandler;
  G->OnDoneFile = TKxDoneFileEvent([&](TObject*, const String& F, Int64, const String&) {
    SeenInHandler = nettest::ReadFile(F);
    ++Log.Done;
  });
  ASSERT_TRUE(Log.Run(G.get()));
  ASSERT_EQ(Log.Done, 1) << Log.Error;
  EXPECT_EQ(SeenInHandler, nettest::Pattern(700000));
}

// A failed or stopped grab into a file leaves the file it would replace as
// it was, and nothing of its own beside it.
TEST_F(HttpGrab, AFailedFileGrabKeepsTheOldFile) {
  std::string Dir = nettest::ScratchDir() + "/keep";
  mkdir(Dir.c_str(), 0755);
  std::string Out = Dir + "/kept.bin", Fresh = Dir + "/fresh.bin";
  unlink(Fresh.c_str());
  nettest::WriteFile(Out, "old contents");
  for (const char* Path : {"/drop/100000/50000", "/missing", "/slow"}) {
    SCOPED_TRACE(Path);
    TGrabLog L;
    TKxHttpUrlGrabber G(nullptr);
    G.SetUrl(nettest::HttpUrl(Path));
    G.SetFileName(Out);
    L.Attach(&G);
    if (std::string(Path) == "/slow") {
      G.Start();
      ASSERT_TRUE(nettest::PumpUntil([&] { return G.GetBytesRead() >= 10; }));
      G.Stop();
    } else {
      ASSERT_TRUE(L.Run(&G));
    }
    EXPECT_EQ(L.Done, 0);
    EXPECT_EQ(nettest::ReadFile(Out), "old contents");
  }
  int Entries = 0;
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D)) Entries += E->d_name[0] != '.' || std::string(E->d_name).find(".part") != std::string::npos;
    closedir(D);
  }
  EXPECT_EQ(Entries, 1);
  // A new file gets the usual permission bits.
  TKxHttpUrlGrabber G(nullptr);
  G.SetUrl(nettest::HttpUrl("/files/page.bin"));
  G.SetFileName(Fresh);
  TGrabLog L;
  L.Attach(&G);
  ASSERT_TRUE(L.Run(&G));
  ASSERT_EQ(L.Done, 1) << L.Error;
  mode_t Mask = umask(0);
  umask(Mask);
  struct stat St {};
  stat(Fresh.c_str(), &St);
  EXPECT_EQ(St.st_mode & 0777, 0666 & ~Mask);
}

TEST_F(HttpGrab, RedirectsAreFollowedAndReported) {
  auto G = Grabber("/redirect/2/page.bin");
  ASSERT_TRUE(Log.Run(G.get()));
  ASSERT_EQ(Log.Done, 1) << Log.Error;
  EXPECT_EQ(Log.Data.size(), 700000u);
  EXPECT_EQ(std::count(Log.Statuses.begin(), Log.Statuses.end(), "Redirect"), 2);
  EXPECT_EQ(Log.Statuses.back(), "ClosingConnection");
}

TEST_F(HttpGrab, AResponseWithoutLengthReportsSizeZeroAndEveryByte) {
  auto G = Grabber("/nolength/30000");
  ASSERT_TRUE(Log.Run(G.get()));
  ASSERT_EQ(Log.Done, 1) << Log.Error;
  EXPECT_EQ(Log.Data, std::string(30000, 'n'));
  EXPECT_EQ(G->GetSize(), 0);
  EXPECT_EQ(G->GetBytesRead(), 30000);
}

// Error pages, cut transfers and unreachable servers are failures: OnError,
// no data event, and the grab still closes.
TEST_F(HttpGrab, FailuresAreReportedNotDelivered) {
  struct Case {
    std::string Path;
    std::string Needle;
  } Cases[] = {
      {"/missing", "404"},
      {"/drop/100000/2000", "Transfer failed"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Path);
    TGrabLog L;
    auto G = std::make_unique<TKxHttpUrlGrabber>(nullptr);
    G->SetUrl(nettest::HttpUrl(C.Path));
    G->SetOutputMode(omStream);
    L.Attach(G.get());
    ASSERT_TRUE(L.Run(G.get()));
    EXPECT_EQ(L.Done, 0);
    EXPECT_EQ(L.Errors, 1);
    EXPECT_NE(L.Error.find(C.Needle), std::string::npos) << L.Error;
    EXPECT_EQ(L.Closed, 1);
    EXPECT_EQ(G->GetStatus(), gsStopped);
  }
}

TEST_F(HttpGrab, AnUnreachableServerFailsWithoutShowingThePassword) {
  // A port nothing listens on: bind one, note it, let it go.
  int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A), 0);
  socklen_t Len = sizeof A;
  getsockname(S, reinterpret_cast<sockaddr*>(&A), &Len);
  int Port = ntohs(A.sin_port);
  close(S);
  TKxHttpUrlGrabber G(nullptr);
  G.SetUrl("http://bob:Hidden-Pass-7@127.0.0.1:" + std::to_string(Port) + "/x");
  G.SetProxyPassword("Proxy-Pass-9");
  G.SetProxyMode(pmNoProxy);
  EXPECT_EQ(G.GetUrl().find("Hidden"), std::string::npos);
  TGrabLog L;
  L.Attach(&G);
  ASSERT_TRUE(L.Run(&G));
  EXPECT_EQ(L.Errors, 1);
  EXPECT_EQ(L.Done, 0);
  EXPECT_FALSE(L.Error.empty());
  EXPECT_EQ(L.Error.find("Hidden-Pass-7"), std::string::npos) << L.Error;
  EXPECT_EQ(L.Error.find("Proxy-Pass-9"), std::string::npos) << L.Error;
}

TEST_F(HttpGrab, RequestCarriesAgentRefererAndCredentials) {
  auto G = Grabber("/echo");
  G->SetAgent("TestAgent/2");
  G->SetReferer("http://referer.example/");
  G->SetUserName("carol");
  G->SetPassword("pw");
  ASSERT_TRUE(Log.Run(G.get()));
  ASSERT_EQ(Log.Done, 1) << Log.Error;
  EXPECT_NE(Log.Data.find("User-Agent: TestAgent/2"), std::string::npos) << Log.Data;
  EXPECT_NE(Log.Data.find("Referer: http://referer.example/"), std::string::npos);
  EXPECT_NE(Log.Data.find("Authorization: Basic Y2Fyb2w6cHc="), std::string::npos);
}

TEST_F(HttpGrab, ClearingContinueStopsWithoutADoneEvent) {
  auto G = Grabber("/files/page.bin");
  Log.ContinueAt = [](long long P) { return P == 0; };
  ASSERT_TRUE(Log.Run(G.get()));
  EXPECT_EQ(Log.Done, 0);
  EXPECT_EQ(Log.Errors, 0) << Log.Error;
  EXPECT_EQ(Log.Closed, 1);
  EXPECT_LT(G->GetBytesRead(), 700000);
}

// A grab waiting on a server that sends nothing more ends at once when it is
// stopped or its grabber is freed, and leaves no thread behind.
TEST_F(HttpGrab, StopAndFreeEndASlowGrabAtOnce) {
  int Before = nettest::ThreadCount();
  {
    auto G = Grabber("/slow");
    String Url = G->GetUrl();
    G->Start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return G->GetBytesRead() >= 10; }));
    EXPECT_THROW(G->SetUrl(nettest::HttpUrl("/files/page.bin")), EGrabberNotStopped);
    EXPECT_EQ(G->GetUrl(), Url);
    G->Stop();
    EXPECT_EQ(G->GetStatus(), gsStopped);
    EXPECT_EQ(Log.Closed, 1);
    EXPECT_EQ(Log.Done, 0);
    EXPECT_EQ(Log.Errors, 0);
    // Freed while waiting on the network.
    G->Start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return G->GetBytesRead() >= 10; }));
  }
  EXPECT_TRUE(nettest::ThreadsBackTo(Before));
}

// Handlers that free the grabber they are handed: the worker ends on its own.
TEST_F(HttpGrab, AHandlerMayFreeItsGrabber) {
  int Before = nettest::ThreadCount();
  for (int When = 0; When < 3; ++When) {
    SCOPED_TRACE(When);
    auto* G = new TKxHttpUrlGrabber(nullptr);
    G->SetUrl(nettest::HttpUrl("/files/page.bin"));
    G->SetOutputMode(omStream);
    bool Freed = false;
    auto Free = [&](TObject* S) {
      if (!Freed) {
        Freed = true;
        delete static_cast<TKxHttpUrlGrabber*>(S);
      }
    };
    if (When == 0) G->OnProgress = TKxUrlGrabberProgressEvent([&](TObject* S, Int64, Int64, const String&, bool&) { Free(S); });
    if (When == 1) G->OnDoneStream = TKxDoneStreamEvent([&](TObject* S, TStream*, Int64, const String&) { Free(S); });
    if (When == 2) G->OnConnectionClosed = TNotifyEvent([&](TObject* S) { Free(S); });
    G->Start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return Freed; }));
    EXPECT_TRUE(nettest::ThreadsBackTo(Before));
  }
}

TEST_F(HttpGrab, StopFromAProgressHandlerClosesTheGrab) {
  auto G = Grabber("/files/page.bin");
  G->OnProgress = TKxUrlGrabberProgressEvent([&](TObject*, Int64 P, Int64, const String&, bool&) {
    if (P > 0) G->Stop();
  });
  G->Start();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Log.Closed > 0; }));
  EXPECT_EQ(G->GetStatus(), gsStopped);
  EXPECT_EQ(Log.Done, 0);
  // And it can run again.
  G->OnProgress = nullptr;
  Log.Closed = 0;
  ASSERT_TRUE(Log.Run(G.get()));
  EXPECT_EQ(Log.Done, 1) << Log.Error;
}

}  // namespace
