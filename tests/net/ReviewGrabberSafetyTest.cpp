// Review: secrets kept out of form files and messages, local files read only
// where the application allows it, and grabs driven against the private
// servers (redirect loops, handlers that free their grabber, many at once,
// the program ending with grabs running).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "../platform/FormTextSupport.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;
using nettest::TGrabLog;

namespace {

// ---------------------------------------------------------------------------
// Passwords in form files
// ---------------------------------------------------------------------------
String RvInsertAfter(String Text, const String& Line, const String& Added) {
  size_t At = Text.find(Line);
  if (At == String::npos) return Text;
  Text.insert(At + Line.size(), "\n" + Added);
  return Text;
}

TEST(ReviewGrabberSecrets, PasswordsStayOutOfFormFilesAndStoredOnesAreDropped) {
  RegisterClasses({TKxUrlListGrabber::StaticClass(), TKxHttpUrlGrabber::StaticClass(),
                   TKxFtpUrlGrabber::StaticClass(), TKxLocalFileUrlGrabber::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* L = new TKxUrlListGrabber(F.get());
  L->SetName("List1");
  auto* DH = static_cast<TKxHttpUrlGrabberDefaultProperties*>(L->GetDefaultGrabbersProperties()->GetItemsNamed("HTTP"));
  DH->SetUserName("dh");
  DH->SetPassword("Def-Http-Pw");
  DH->SetProxyPassword("Def-Proxy-Pw");
  auto* DF = static_cast<TKxFtpUrlGrabberDefaultProperties*>(L->GetDefaultGrabbersProperties()->GetItemsNamed("FTP"));
  DF->SetUserName("df");
  DF->SetPassword("Def-Ftp-Pw");
  auto* H = new TKxHttpUrlGrabber(F.get());
  H->SetName("Http1");
  H->SetUrl("http://gh:Url-Pw@example.org/x");
  H->SetProxyPassword("Grab-Proxy-Pw");
  auto* Ftp = new TKxFtpUrlGrabber(F.get());
  Ftp->SetName("Ftp1");
  Ftp->SetUserName("gf");
  Ftp->SetPassword("Grab-Ftp-Pw");
  auto* Loc = new TKxLocalFileUrlGrabber(F.get());
  Loc->SetName("Local1");
  Loc->SetUserName("gl");
  Loc->SetPassword("Grab-Local-Pw");

  String Text = formtext::TextOf(F.get());
  for (const char* Secret : {"Def-Http-Pw", "Def-Proxy-Pw", "Def-Ftp-Pw", "Url-Pw", "Grab-Proxy-Pw", "Grab-Ftp-Pw",
                             "Grab-Local-Pw", "Password"}) {
    SCOPED_TRACE(Secret);
    EXPECT_EQ(Text.find(Secret), String::npos) << Text;
  }
  // The settings next to them are still stored.
  for (const char* Kept : {"'dh'", "'df'", "'gh'", "'gf'", "'gl'"}) EXPECT_NE(Text.find(Kept), String::npos) << Kept;

  // A form file of an older version holds them: it still loads, and the
  // stored passwords are dropped.
  String Old = Text;
  for (const char* User : {"'gh'", "'gf'"})
    Old = RvInsertAfter(Old, String("UserName = ") + User, "Password = 'Old-Pw'\nProxyPassword = 'Old-Proxy-Pw'");
  for (const char* User : {"'dh'", "'df'"})
    Old = RvInsertAfter(Old, String("Value.UserName = ") + User,
                        "Value.Password = 'Old-Pw'\nValue.ProxyPassword = 'Old-Proxy-Pw'");
  Old = RvInsertAfter(Old, "UserName = 'gl'", "Password = 'Old-Pw'");
  ASSERT_NE(Old, Text);
  std::unique_ptr<TForm> Back;
  ASSERT_NO_THROW(Back = formtext::ReadForm(Old)) << Old;
  auto* L2 = dynamic_cast<TKxUrlListGrabber*>(Back->FindComponent("List1"));
  auto* H2 = dynamic_cast<TKxHttpUrlGrabber*>(Back->FindComponent("Http1"));
  auto* F2 = dynamic_cast<TKxFtpUrlGrabber*>(Back->FindComponent("Ftp1"));
  auto* Loc2 = dynamic_cast<TKxLocalFileUrlGrabber*>(Back->FindComponent("Local1"));
  ASSERT_TRUE(L2 && H2 && F2 && Loc2);
  auto* DH2 =
      static_cast<TKxHttpUrlGrabberDefaultProperties*>(L2->GetDefaultGrabbersProperties()->GetItemsNamed("HTTP"));
  auto* DF2 = static_cast<TKxFtpUrlGrabberDefaultProperties*>(L2->GetDefaultGrabbersProperties()->GetItemsNamed("FTP"));
  EXPECT_EQ(DH2->GetUserName(), "dh");
  EXPECT_EQ(H2->GetUserName(), "gh");
  for (const String& P : {DH2->GetPassword(), DH2->GetProxyPassword(), DF2->GetPassword(), DF2->GetProxyPassword(),
                          H2->GetPassword(), H2->GetProxyPassword(), F2->GetPassword(), F2->GetProxyPassword(),
                          Loc2->GetPassword()})
    EXPECT_EQ(P, "");
  // Set at run time, they work as before.
  H2->SetPassword("Run-Pw");
  EXPECT_EQ(H2->GetPassword(), "Run-Pw");
}

// Every declared default is what a new object starts with, so what a form
// leaves out reads back as it was.
TEST(ReviewGrabberDefaults, EveryDeclaredDefaultIsTheStartValue) {
  std::vector<std::unique_ptr<TObject>> Objects;
  Objects.emplace_back(new TKxHttpUrlGrabber(nullptr));
  Objects.emplace_back(new TKxHttpsUrlGrabber(nullptr));
  Objects.emplace_back(new TKxFtpUrlGrabber(nullptr));
  Objects.emplace_back(new TKxLocalFileUrlGrabber(nullptr));
  Objects.emplace_back(new TKxUrlListGrabber(nullptr));
  Objects.emplace_back(new TKxHttpUrlGrabberDefaultProperties(nullptr));
  Objects.emplace_back(new TKxHttpsUrlGrabberDefaultProperties(nullptr));
  Objects.emplace_back(new TKxFtpUrlGrabberDefaultProperties(nullptr));
  Objects.emplace_back(new TKxLocalFileUrlGrabberProperties(nullptr));
  int Checked = 0;
  for (const auto& O : Objects) {
    for (PPropInfo P : GetPropList(O->ClassType())) {
      if (P->Default == NoDefault || !P->GetOrd) continue;
      SCOPED_TRACE(O->ClassName() + "." + P->Name);
      EXPECT_EQ(GetOrdProp(O.get(), P), P->Default);
      ++Checked;
    }
  }
  EXPECT_GT(Checked, 20);
}

// ---------------------------------------------------------------------------
// Local files
// ---------------------------------------------------------------------------
struct RvLocalDirs {
  std::string Root, Allowed, Outside, Sibling;
  // A new folder each time, which no one has allowed yet.
  RvLocalDirs() {
    std::string Tmpl = nettest::ScratchDir() + "/rv-local-XXXXXX";
    Root = mkdtemp(&Tmpl[0]);
    Allowed = Root + "/allowed";
    Outside = Root + "/outside";
    Sibling = Root + "/allowed-not";
    for (const std::string& D : {Allowed, Outside, Sibling}) mkdir(D.c_str(), 0755);
    nettest::WriteFile(Allowed + "/a.txt", "allowed bytes");
    nettest::WriteFile(Outside + "/secret.txt", "secret bytes");
    nettest::WriteFile(Sibling + "/b.txt", "sibling bytes");
    unlink((Allowed + "/link.txt").c_str());
    symlink((Outside + "/secret.txt").c_str(), (Allowed + "/link.txt").c_str());
  }
};
const RvLocalDirs& RvDirs() {
  static RvLocalDirs D;
  return D;
}

bool RvTakenAsLocal(const std::string& Url) {
  std::unique_ptr<TKxCustomUrlGrabber> G(KxUrlGrabberClassList()->CreateFor(nullptr, Url, nullptr));
  return G && dynamic_cast<TKxLocalFileUrlGrabber*>(G.get());
}

TEST(ReviewLocalFiles, OnlyFilesTheApplicationAllowsAreTaken) {
  RvLocalDirs D;
  ASSERT_FALSE(TKxLocalFileUrlGrabber::GetAllowAnyFile());
  struct Case {
    std::string Url;
    bool Allowed;  // with D.Allowed allowed
  } Cases[] = {
      {D.Allowed + "/a.txt", true},
      {"file://" + D.Allowed + "/a.txt", true},
      {"FILE://" + D.Allowed + "/a.txt", true},
      {D.Outside + "/secret.txt", false},
      {"file://" + D.Outside + "/secret.txt", false},
      {D.Allowed + "/../outside/secret.txt", false},
      {D.Allowed + "/link.txt", false},  // a link that leads outside
      {D.Sibling + "/b.txt", false},     // a folder whose name only begins alike
      {"/etc/passwd", false},
  };
  // By default no local file is taken, whatever it is called.
  for (const Case& C : Cases) EXPECT_FALSE(RvTakenAsLocal(C.Url)) << C.Url;
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  for (const Case& C : Cases) EXPECT_EQ(RvTakenAsLocal(C.Url), C.Allowed) << C.Url;
  // The application that asks for every file gets the whole feature.
  TKxLocalFileUrlGrabber::SetAllowAnyFile(true);
  for (const Case& C : Cases) EXPECT_TRUE(RvTakenAsLocal(C.Url)) << C.Url;
  TKxLocalFileUrlGrabber::SetAllowAnyFile(false);
}

// The list grabber's default class and a grabber made by hand read nothing
// outside the allowed folders either; a pipe is refused, not waited on.
TEST(ReviewLocalFiles, AGrabOfAFileNotAllowedIsReportedAndReadsNothing) {
  const RvLocalDirs& D = RvDirs();
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  std::string Fifo = D.Allowed + "/pipe";
  unlink(Fifo.c_str());
  ASSERT_EQ(mkfifo(Fifo.c_str(), 0644), 0);
  struct Case {
    std::string Url, Needle;
  } Cases[] = {
      {D.Outside + "/secret.txt", "not allowed"},
      {D.Allowed + "/link.txt", "not allowed"},
      {Fifo, "not found"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url);
    TGrabLog Log;
    TKxLocalFileUrlGrabber G(nullptr);
    G.SetUrl(C.Url);
    G.SetOutputMode(omStream);
    Log.Attach(&G);
    ASSERT_TRUE(Log.Run(&G, 5));
    EXPECT_EQ(Log.Done, 0);
    EXPECT_EQ(Log.Errors, 1);
    EXPECT_NE(Log.Error.find(C.Needle), std::string::npos) << Log.Error;
  }
  TKxUrlListGrabber L(nullptr);
  L.SetDefaultGrabberIndex(KxUrlGrabberClassList()->IndexOf(MakeUrlGrabberClass<TKxLocalFileUrlGrabber>()));
  L.GetDefaultGrabbersProperties()->GetItemsNamed("LocalFile")->SetOutputMode(omStream);
  L.GetURLs()->Add(D.Outside + "/secret.txt");
  L.GetURLs()->Add(D.Allowed + "/a.txt");
  std::vector<std::string> Got, Errors;
  int Closed = 0;
  L.OnDoneStream = TKxGrabberDoneStreamEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, TStream* S, Int64 N,
                                                 const String&) {
    String T(size_t(N), '\0');
    if (N) S->ReadBuffer(&T[0], Integer(N));
    Got.push_back(T);
  });
  L.OnError = TKxGrabberErrorEvent(
      [&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, const String& M) { Errors.push_back(M); });
  L.OnConnectionClosed = TKxGrabberNotifyEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*) { ++Closed; });
  L.Start();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Closed == 2; }));
  EXPECT_EQ(Got, (std::vector<std::string>{"allowed bytes"}));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("not allowed"), std::string::npos) << Errors[0];
}

// A stream grab writes no file, so it gives no file the source's bits.
TEST(ReviewLocalFiles, AStreamGrabLeavesAFileNamedFileNameAlone) {
  const RvLocalDirs& D = RvDirs();
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  std::string Src = D.Allowed + "/ro.txt", Other = D.Allowed + "/unrelated.txt";
  nettest::WriteFile(Src, "read only");
  chmod(Src.c_str(), 0400);
  nettest::WriteFile(Other, "keep me writable");
  chmod(Other.c_str(), 0644);
  TGrabLog Log;
  TKxLocalFileUrlGrabber G(nullptr);
  G.SetUrl(Src);
  G.SetOutputMode(omStream);
  G.SetFileName(Other);
  Log.Attach(&G);
  ASSERT_TRUE(Log.Run(&G));
  EXPECT_EQ(Log.Data, "read only");
  struct stat S {};
  stat(Other.c_str(), &S);
  EXPECT_EQ(S.st_mode & 07777, 0644u);
}

// A handler of the closing notice that starts the grabber again (or stops
// it): the grab that closes is closed once, the next one runs and closes once.
TEST(ReviewLocalFiles, RestartingFromTheClosingHandlerClosesEachGrabOnce) {
  const RvLocalDirs& D = RvDirs();
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  int Before = nettest::ThreadCount();
  for (bool Restart : {true, false}) {
    SCOPED_TRACE(Restart);
    TKxLocalFileUrlGrabber G(nullptr);
    G.SetUrl(D.Allowed + "/a.txt");
    G.SetOutputMode(omStream);
    int Closed = 0, Done = 0;
    G.OnDoneStream = TKxDoneStreamEvent([&](TObject*, TStream*, Int64, const String&) { ++Done; });
    G.OnConnectionClosed = TNotifyEvent([&](TObject*) {
      if (++Closed > 1) return;
      if (Restart) {
        G.SetUrl("file://" + D.Allowed + "/a.txt");
        G.Start();
      } else {
        G.Stop();
      }
    });
    G.Start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return Closed >= (Restart ? 2 : 1) && G.GetStatus() == gsStopped; }));
    for (int I = 0; I < 10; ++I) CheckSynchronize(5);
    EXPECT_EQ(Closed, Restart ? 2 : 1);
    EXPECT_EQ(Done, Restart ? 2 : 1);
  }
  EXPECT_TRUE(nettest::ThreadsBackTo(Before));
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------
TEST(ReviewGrabberMessages, AUrlNoClassTakesIsNamedWithoutItsCredentials) {
  const RvLocalDirs& D = RvDirs();
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  TKxUrlListGrabber L(nullptr);
  L.GetDefaultGrabbersProperties()->GetItemsNamed("LocalFile")->SetOutputMode(omStream);
  L.GetURLs()->Add("gopher://bob:Hunter-Pw-2@h.example/x");
  try {
    L.Start();
    ADD_FAILURE() << "no ENoGrabberForUrl";
  } catch (ENoGrabberForUrl& E) {
    EXPECT_EQ(E.Message().find("Hunter-Pw-2"), String::npos) << E.Message();
    EXPECT_NE(E.Message().find("gopher://h.example/x"), String::npos) << E.Message();
  }
  // Met when a grabber closes, it goes to OnError the same way.
  L.GetURLs()->Clear();
  L.GetURLs()->Add(D.Allowed + "/a.txt");
  L.GetURLs()->Add("bob:Hunter-Pw-3@h.example/y");
  L.SetMaxSimultaneousGrabbers(1);
  std::vector<std::string> Errors;
  int Closed = 0;
  L.OnError = TKxGrabberErrorEvent(
      [&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, const String& M) { Errors.push_back(M); });
  L.OnConnectionClosed = TKxGrabberNotifyEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*) { ++Closed; });
  L.Start();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Closed == 1 && L.GetGrabberCount() == 0; }));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].find("Hunter-Pw-3"), std::string::npos) << Errors[0];
  EXPECT_NE(Errors[0].find("h.example/y"), std::string::npos) << Errors[0];
}

// ---------------------------------------------------------------------------
// HTTP grabs driven against the private server
// ---------------------------------------------------------------------------
class ReviewHttpDrive : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    nettest::WriteFile(nettest::ServedDir() + "/rv-page.bin", nettest::Pattern(300000));
    nettest::HttpServer();
  }
};

TEST_F(ReviewHttpDrive, ARedirectLoopEndsAsAnError) {
  TGrabLog Log;
  TKxHttpUrlGrabber G(nullptr);
  G.SetUrl(nettest::HttpUrl("/redirect/40/rv-page.bin"));
  G.SetOutputMode(omStream);
  Log.Attach(&G);
  ASSERT_TRUE(Log.Run(&G));
  EXPECT_EQ(Log.Done, 0);
  EXPECT_EQ(Log.Errors, 1);
  EXPECT_EQ(Log.Closed, 1);
  EXPECT_NE(Log.Error.find("edirect"), std::string::npos) << Log.Error;
}

// Each event handler frees the grabber it is handed: the grab ends, nothing
// freed is touched, no thread stays.
TEST_F(ReviewHttpDrive, EveryHandlerMayFreeItsGrabber) {
  int Before = nettest::ThreadCount();
  using M = TNotifyEvent TKxCustomUrlGrabber::*;
  const std::pair<const char*, M> Notifies[] = {
      {"OnResolvingName", &TKxCustomUrlGrabber::OnResolvingName},
      {"OnNameResolved", &TKxCustomUrlGrabber::OnNameResolved},
      {"OnConnectingToServer", &TKxCustomUrlGrabber::OnConnectingToServer},
      {"OnConnectedToServer", &TKxCustomUrlGrabber::OnConnectedToServer},
      {"OnSendingRequest", &TKxCustomUrlGrabber::OnSendingRequest},
      {"OnRequestSent", &TKxCustomUrlGrabber::OnRequestSent},
      {"OnReceivingResponse", &TKxCustomUrlGrabber::OnReceivingResponse},
      {"OnResponseReceived", &TKxCustomUrlGrabber::OnResponseReceived},
      {"OnStatusChange", &TKxCustomUrlGrabber::OnStatusChange},
      {"OnRequestComplete", &TKxCustomUrlGrabber::OnRequestComplete},
      {"OnClosingConnection", &TKxCustomUrlGrabber::OnClosingConnection},
      {"OnDoneFile", nullptr},
      {"OnError", nullptr},
  };
  for (const auto& [Event, Member] : Notifies) {
    SCOPED_TRACE(Event);
    auto* G = new TKxHttpUrlGrabber(nullptr);
    bool Error = std::string(Event) == "OnError";
    G->SetUrl(nettest::HttpUrl(Error ? "/missing" : "/files/rv-page.bin"));
    G->SetFileName(nettest::ScratchDir() + "/rv-freed.bin");
    bool Freed = false;
    auto Free = [&Freed](TObject* S) {
      if (Freed) return;
      Freed = true;
      delete static_cast<TKxHttpUrlGrabber*>(S);
    };
    std::string E = Event;
    if (E == "OnDoneFile")
      G->OnDoneFile = TKxDoneFileEvent([&](TObject* S, const String&, Int64, const String&) { Free(S); });
    else if (E == "OnError")
      G->OnError = TKxErrorEvent([&](TObject* S, const String&) { Free(S); });
    else
      G->*Member = TNotifyEvent([&](TObject* S) { Free(S); });
    G->Start();
    ASSERT_TRUE(nettest::PumpUntil([&] { return Freed; }, 10));
    EXPECT_TRUE(nettest::ThreadsBackTo(Before));
  }
}

// An HTTPS grab stays on TLS: a redirect to plain HTTP is refused rather
// than followed without the checks the application asked for. An HTTP grab
// sent on to HTTPS checks that server (here against the system's
// authorities, which do not know the test certificate).
TEST_F(ReviewHttpDrive, AnHttpsGrabIsNotRedirectedToPlainHttp) {
  nettest::HttpsServer();
  struct Case {
    bool Secure;
    std::string Url;
    bool Succeeds;
  } Cases[] = {
      {true, nettest::HttpsUrl("localhost", "/away?" + nettest::HttpUrl("/files/rv-page.bin")), false},
      {true, nettest::HttpsUrl("localhost", "/away?" + nettest::HttpsUrl("localhost", "/files/rv-page.bin")), true},
      {false, nettest::HttpUrl("/away?" + nettest::HttpsUrl("localhost", "/files/rv-page.bin")), false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url);
    std::unique_ptr<TKxHttpUrlGrabber> G(C.Secure ? new TKxHttpsUrlGrabber(nullptr) : new TKxHttpUrlGrabber(nullptr));
    if (C.Secure) static_cast<TKxHttpsUrlGrabber*>(G.get())->SetCertificateAuthorityFile(nettest::CertificateFile());
    G->SetUrl(C.Url);
    G->SetOutputMode(omStream);
    TGrabLog Log;
    Log.Attach(G.get());
    ASSERT_TRUE(Log.Run(G.get()));
    EXPECT_EQ(Log.Done, C.Succeeds ? 1 : 0) << Log.Error;
    EXPECT_EQ(Log.Errors, C.Succeeds ? 0 : 1);
    if (C.Succeeds) {
      EXPECT_EQ(Log.Data.size(), 300000u);
    }
  }
}

// Ports past the 16 bits of a port fail; they never wrap onto another port.
TEST_F(ReviewHttpDrive, APortPastItsRangeFailsAndDoesNotWrap) {
  unsigned Real = unsigned(nettest::HttpServer().Port());
  struct Case {
    std::string Url;
    Cardinal Port;
  } Cases[] = {
      {"http://127.0.0.1/files/rv-page.bin", 65536u + Real},
      {"http://127.0.0.1/files/rv-page.bin", 4294967295u},
      {"http://127.0.0.1:" + std::to_string(65536u + Real) + "/files/rv-page.bin", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url + " " + std::to_string(C.Port));
    TKxHttpUrlGrabber G(nullptr);
    G.SetUrl(C.Url);
    if (C.Port) G.SetPort(C.Port);
    G.SetOutputMode(omStream);
    TGrabLog Log;
    Log.Attach(&G);
    ASSERT_TRUE(Log.Run(&G));
    EXPECT_EQ(Log.Done, 0);
    EXPECT_EQ(Log.Errors, 1);
  }
}

// Many grabs of one list at once, good and failing ones mixed.
TEST_F(ReviewHttpDrive, ManyListGrabsAtOnceEachEndOnce) {
  TKxUrlListGrabber L(nullptr);
  L.GetDefaultGrabbersProperties()->GetItemsNamed("HTTP")->SetOutputMode(omStream);
  L.SetCleanupThreshold(4);
  const int N = 24;
  for (int I = 0; I < N; ++I)
    L.GetURLs()->Add(
        nettest::HttpUrl(I % 4 == 3 ? "/missing" : (I % 4 == 2 ? "/drop/50000/1000" : "/files/rv-page.bin")));
  int Done = 0, Errors = 0, Closed = 0;
  bool Whole = true;
  L.OnDoneStream = TKxGrabberDoneStreamEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, TStream*, Int64 Size,
                                                 const String&) {
    ++Done;
    Whole = Whole && Size == 300000;
  });
  L.OnError = TKxGrabberErrorEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, const String&) { ++Errors; });
  L.OnConnectionClosed = TKxGrabberNotifyEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber*) { ++Closed; });
  L.Start();
  EXPECT_EQ(L.GetGrabberCount(), N);
  ASSERT_TRUE(nettest::PumpUntil([&] { return Closed == N; }, 30));
  EXPECT_EQ(Done, N / 2);
  EXPECT_EQ(Errors, N / 2);
  EXPECT_TRUE(Whole);
  EXPECT_EQ(L.GetGrabberCount(), 0);
  EXPECT_LE(L.GetFinishedCount(), 4);
}

// A handler of the list grabber stops or frees it mid-way: every grabber
// closes at most once, nothing freed is touched, no thread stays.
TEST_F(ReviewHttpDrive, AListHandlerMayStopOrFreeItsListGrabber) {
  int Before = nettest::ThreadCount();
  for (int Event = 0; Event < 3; ++Event) {
    for (bool Free : {false, true}) {
      SCOPED_TRACE(testing::Message() << "event " << Event << (Free ? " free" : " stop"));
      auto* L = new TKxUrlListGrabber(nullptr);
      L->GetDefaultGrabbersProperties()->GetItemsNamed("HTTP")->SetOutputMode(omStream);
      L->GetURLs()->Add(nettest::HttpUrl("/slow"));
      L->GetURLs()->Add(nettest::HttpUrl(Event == 2 ? "/missing" : "/files/rv-page.bin"));
      L->GetURLs()->Add(nettest::HttpUrl("/files/rv-page.bin"));
      L->SetMaxSimultaneousGrabbers(2);
      bool Acted = false;
      std::map<TKxCustomUrlGrabber*, int> Closes;
      auto Act = [&](TKxUrlListGrabber* S) {
        if (Acted) return;
        Acted = true;
        if (Free) delete S;
        else S->Stop();
      };
      L->OnConnectionClosed = TKxGrabberNotifyEvent([&](TKxUrlListGrabber*, TKxCustomUrlGrabber* G) { ++Closes[G]; });
      if (Event == 0)
        L->OnProgress = TKxGrabberProgressEvent(
            [&](TKxUrlListGrabber* S, TKxCustomUrlGrabber*, Int64 P, Int64, const String&, bool&) {
              if (P > 100) Act(S);
            });
      if (Event == 1)
        L->OnDoneStream = TKxGrabberDoneStreamEvent(
            [&](TKxUrlListGrabber* S, TKxCustomUrlGrabber*, TStream*, Int64, const String&) { Act(S); });
      if (Event == 2)
        L->OnError = TKxGrabberErrorEvent([&](TKxUrlListGrabber* S, TKxCustomUrlGrabber*, const String&) { Act(S); });
      L->Start();
      ASSERT_TRUE(nettest::PumpUntil([&] { return Acted; }));
      if (!Free) {
        EXPECT_EQ(L->GetGrabberCount(), 0);
        delete L;
      }
      for (const auto& [G, N] : Closes) EXPECT_EQ(N, 1);
      EXPECT_TRUE(nettest::ThreadsBackTo(Before));
    }
  }
}

// The program ends while grabs wait on the network, their grabbers owned by
// the application: it ends cleanly (under the sanitizers too).
TEST_F(ReviewHttpDrive, TheProgramMayEndWithGrabsRunning) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string Slow = nettest::HttpUrl("/slow");
  EXPECT_EXIT(
      {
        for (int I = 0; I < 2; ++I) {
          auto* G = new TKxHttpUrlGrabber(Application);
          G->SetUrl(Slow);
          G->SetOutputMode(omStream);
          G->Start();
          nettest::PumpUntil([G] { return G->GetBytesRead() > 0; }, 10);
        }
        auto* L = new TKxUrlListGrabber(Application);
        L->GetURLs()->Add(Slow);
        L->Start();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// FTP grabs stopped, cut short or freed mid-transfer close once and leave
// no thread.
TEST(ReviewFtpDrive, StopsAndFreesMidTransferEndTheGrab) {
  nettest::WriteFile(nettest::ServedDir() + "/rv-ftp.bin", nettest::Pattern(4000000));
  nettest::FtpServer();
  int Before = nettest::ThreadCount();
  for (int How = 0; How < 3; ++How) {
    SCOPED_TRACE(How);
    auto* G = new TKxFtpUrlGrabber(nullptr);
    G->SetUrl(nettest::FtpUrl("alice:s3cret-pw@", "/rv-ftp.bin"));
    G->SetOutputMode(omStream);
    int Closed = 0, Done = 0, Errors = 0;
    bool Freed = false;
    G->OnConnectionClosed = TNotifyEvent([&](TObject*) { ++Closed; });
    G->OnDoneStream = TKxDoneStreamEvent([&](TObject*, TStream*, Int64, const String&) { ++Done; });
    G->OnError = TKxErrorEvent([&](TObject*, const String&) { ++Errors; });
    G->OnProgress = TKxUrlGrabberProgressEvent([&](TObject* S, Int64 P, Int64, const String&, bool& Continue) {
      if (P == 0 || Freed) return;
      if (How == 0) Continue = false;
      if (How == 1) static_cast<TKxFtpUrlGrabber*>(S)->Stop();
      if (How == 2) {
        Freed = true;
        delete static_cast<TKxFtpUrlGrabber*>(S);
      }
    });
    G->Start();
    if (How == 2) {
      ASSERT_TRUE(nettest::PumpUntil([&] { return Freed; }));
    } else {
      ASSERT_TRUE(nettest::PumpUntil([&] { return Closed > 0; }));
      for (int I = 0; I < 5; ++I) CheckSynchronize(5);
      EXPECT_EQ(Closed, 1);
      EXPECT_EQ(G->GetStatus(), gsStopped);
      delete G;
    }
    EXPECT_EQ(Done, 0);
    EXPECT_EQ(Errors, 0);
    EXPECT_TRUE(nettest::ThreadsBackTo(Before));
  }
}

}  // namespace

namespace {

// Handlers of OnGrabberCreated and OnGrabberAdded that free the grabber they
// are handed, or the list grabber itself: nothing freed is touched, the other
// URLs still run (when the list grabber lives on), no thread stays.
TEST(ReviewListHandlers, CreatedAndAddedHandlersMayFreeWhatTheyAreHanded) {
  const RvLocalDirs& D = RvDirs();
  TKxLocalFileUrlGrabber::AllowFolder(D.Allowed);
  int Before = nettest::ThreadCount();
  enum How { FreeGrabberOnCreated, FreeListOnCreated, FreeListOnAdded, FreeListOnClosedStop };
  for (How H : {FreeGrabberOnCreated, FreeListOnCreated, FreeListOnAdded, FreeListOnClosedStop}) {
    SCOPED_TRACE(int(H));
    auto* L = new TKxUrlListGrabber(nullptr);
    L->GetDefaultGrabbersProperties()->GetItemsNamed("LocalFile")->SetOutputMode(omStream);
    for (int I = 0; I < 4; ++I) L->GetURLs()->Add(D.Allowed + "/a.txt");
    L->SetMaxSimultaneousGrabbers(H == FreeListOnClosedStop ? 0 : 2);
    int Created = 0, Done = 0, Closed = 0;
    bool ListFreed = false;
    L->OnGrabberCreated = TKxGrabberCreatedEvent([&](TKxUrlListGrabber* S, TKxCustomUrlGrabber* G) {
      ++Created;
      if (H == FreeGrabberOnCreated && Created == 1) delete G;
      if (H == FreeListOnCreated && Created == 2) {
        ListFreed = true;
        delete S;
      }
    });
    L->OnGrabberAdded = TKxGrabberAddedEvent([&](TKxUrlListGrabber* S, TKxCustomUrlGrabber*, Integer) {
      if (H == FreeListOnAdded && !ListFreed) {
        ListFreed = true;
        delete S;
      }
    });
    L->OnDoneStream = TKxGrabberDoneStreamEvent(
        [&](TKxUrlListGrabber*, TKxCustomUrlGrabber*, TStream*, Int64, const String&) { ++Done; });
    L->OnConnectionClosed = TKxGrabberNotifyEvent([&](TKxUrlListGrabber* S, TKxCustomUrlGrabber*) {
      ++Closed;
      // Freed while its own Stop goes through the running grabbers.
      if (H == FreeListOnClosedStop && !ListFreed) {
        ListFreed = true;
        delete S;
      }
    });
    if (H == FreeListOnClosedStop) {
      L->GetURLs()->Clear();
      for (int I = 0; I < 3; ++I) L->GetURLs()->Add(nettest::HttpUrl("/slow"));
      L->Start();
      L->Stop();
    } else {
      L->Start();
    }
    if (H == FreeGrabberOnCreated) {
      ASSERT_TRUE(nettest::PumpUntil([&] { return Closed == 3 && L->GetGrabberCount() == 0; }));
      EXPECT_EQ(Done, 3);
      delete L;
    } else {
      EXPECT_TRUE(ListFreed);
    }
    EXPECT_TRUE(nettest::ThreadsBackTo(Before));
  }
}

}  // namespace
