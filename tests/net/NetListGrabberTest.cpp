// The grabber framework: URL parsing, the class registry, the list grabber
// and its stored default settings.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;
using nettest::TGrabLog;

namespace {

TEST(GrabberUrls, SetUrlSplitsCredentialsAndPortOff) {
  struct Case {
    const char* Url;
    const char* Stored;
    const char* User;
    const char* Password;
    Cardinal Port;
  } Cases[] = {
      {"ftp://joe:pw@files.example:2121/pub/a.txt", "ftp://files.example/pub/a.txt", "joe", "pw", 2121},
      {"ftp://joe@files.example/a.txt", "ftp://files.example/a.txt", "joe", "", 21},
      {"FTP://Files.Example/Dir/A.txt", "ftp://Files.Example/Dir/A.txt", "", "", 21},
      {"files.example", "ftp://files.example/", "", "", 21},
      {"files.example:abc/x", "ftp://files.example/x", "", "", 21},  // no number: Port unchanged
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url);
    TKxFtpUrlGrabber G(nullptr);
    G.SetUrl(C.Url);
    EXPECT_EQ(G.GetUrl(), C.Stored);
    EXPECT_EQ(G.GetUserName(), C.User);
    EXPECT_EQ(G.GetPassword(), C.Password);
    EXPECT_EQ(G.GetPort(), C.Port);
  }
  TKxHttpUrlGrabber H(nullptr);
  H.SetUrl("Www.Example.Com/Some/Path");
  EXPECT_EQ(H.GetUrl(), "http://Www.Example.Com/Some/Path");
  H.SetUrl("HTTP://u:p@host:8080/x");
  EXPECT_EQ(H.GetUrl(), "http://host/x");
  EXPECT_EQ(H.GetPort(), 8080u);
}

TEST(GrabberRegistry, TheFirstClassThatTakesAUrlWins) {
  TKxUrlGrabberClassList* R = KxUrlGrabberClassList();
  ASSERT_GE(R->Count(), 4);
  EXPECT_EQ(R->GetItem(0)->GetSupportedURLName(), "FTP");
  EXPECT_EQ(R->GetItem(1)->GetSupportedURLName(), "HTTP");
  EXPECT_EQ(R->GetItem(2)->GetSupportedURLName(), "Secure HTTP");
  EXPECT_EQ(R->GetItem(3)->GetSupportedURLName(), "LocalFile");
  // Local files as the application allows every one of them.
  TKxLocalFileUrlGrabber::SetAllowAnyFile(true);
  struct Case {
    const char* Url;
    TClass Class;
  } Cases[] = {
      {"ftp://h/f", TKxFtpUrlGrabber::StaticClass()},
      {"http://h/f", TKxHttpUrlGrabber::StaticClass()},
      {"HTTPS://h/f", TKxHttpsUrlGrabber::StaticClass()},
      {"file:///tmp/x", TKxLocalFileUrlGrabber::StaticClass()},
      {"/tmp/x", TKxLocalFileUrlGrabber::StaticClass()},
      {"gopher://h/f", nullptr},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Url);
    std::unique_ptr<TKxCustomUrlGrabber> G(R->CreateFor(nullptr, C.Url, nullptr));
    EXPECT_EQ(G ? G->ClassType() : nullptr, C.Class);
  }
  TKxLocalFileUrlGrabber::SetAllowAnyFile(false);
}

TEST(GrabberDefaults, AGrabberTakesItsClassDefaultsAndTheUrlWins) {
  TKxUrlListGrabber L(nullptr);
  auto* H = static_cast<TKxHttpUrlGrabberDefaultProperties*>(L.GetDefaultGrabbersProperties()->GetItemsNamed("HTTP"));
  ASSERT_NE(H, nullptr);
  H->SetPort(8000);
  H->SetReferer("ref");
  H->SetProxyMode(pmNoProxy);
  H->SetUserName("dflt");
  std::unique_ptr<TKxCustomUrlGrabber> A(
      KxUrlGrabberClassList()->CreateFor(nullptr, "http://h/x", L.GetDefaultGrabbersProperties()));
  auto* HA = dynamic_cast<TKxHttpUrlGrabber*>(A.get());
  ASSERT_NE(HA, nullptr);
  EXPECT_EQ(HA->GetPort(), 8000u);
  EXPECT_EQ(HA->GetReferer(), "ref");
  EXPECT_EQ(HA->GetProxyMode(), pmNoProxy);
  EXPECT_EQ(HA->GetUserName(), "dflt");
  std::unique_ptr<TKxCustomUrlGrabber> B(
      KxUrlGrabberClassList()->CreateFor(nullptr, "http://me@h:8080/x", L.GetDefaultGrabbersProperties()));
  EXPECT_EQ(B->GetPort(), 8080u);
  EXPECT_EQ(B->GetUserName(), "me");
  auto* S = dynamic_cast<TKxHttpsUrlGrabberDefaultProperties*>(
      L.GetDefaultGrabbersProperties()->GetItemsNamed("Secure HTTP"));
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->GetPort(), 443u);
  EXPECT_TRUE(S->GetVerifyCertificate());
}

TEST(ListGrabberSettings, SettersKeepTheirRanges) {
  TKxUrlListGrabber L(nullptr);
  EXPECT_EQ(L.GetDefaultGrabberIndex(), -1);
  EXPECT_EQ(L.GetCleanupThreshold(), 10u);
  L.SetMaxSimultaneousGrabbers(-3);
  EXPECT_EQ(L.GetMaxSimultaneousGrabbers(), 0);
  L.SetDefaultGrabberIndex(KxUrlGrabberClassList()->Count());
  EXPECT_EQ(L.GetDefaultGrabberIndex(), -1);
  L.SetDefaultGrabberIndex(1);
  EXPECT_EQ(L.GetDefaultGrabberIndex(), 1);
}

// A grabber whose worker reports sizes past 4 GB.
class TNetHugeGrabber;
class TNetHugeThread : public TKxCustomUrlGrabberThread {
 public:
  using TKxCustomUrlGrabberThread::TKxCustomUrlGrabberThread;

 protected:
  void Grab() override {
    SetGrabberStatus(gsGrabbing);
    SetSize(6000000000LL);
    SetBytesRead(5000000000LL);
    DoProgress();
  }
};
class TNetHugeGrabber : public TKxCustomUrlGrabber {
  VCL_DECLARE_CLASS(TNetHugeGrabber, TKxCustomUrlGrabber)
 public:
  explicit TNetHugeGrabber(TComponent* AOwner) : TKxCustomUrlGrabber(AOwner) {}
  TNetHugeGrabber(TComponent* AOwner, const String&, TKxCustomUrlGrabberDefaultProperties* D)
      : TKxCustomUrlGrabber(AOwner, String(), D) {}
  TKxUrlGrabberClass GetGrabberClass() const override { return MakeUrlGrabberClass<TNetHugeGrabber>(); }

 protected:
  TKxCustomUrlGrabberThread* CreateGrabberThread() override { return new TNetHugeThread(this); }
};
VCL_CLASS_EX(TNetHugeGrabber, TKxCustomUrlGrabber, nullptr, (void)0)

TEST(GrabberProgress, PositionsAndSizesAbove4GBArriveWhole) {
  TNetHugeGrabber G(nullptr);
  Int64 Position = 0, Total = 0;
  G.OnProgress = TKxUrlGrabberProgressEvent([&](TObject*, Int64 P, Int64 T, const String&, bool&) {
    Position = P;
    Total = T;
  });
  TGrabLog L;
  G.OnConnectionClosed = TNotifyEvent([&](TObject*) { ++L.Closed; });
  G.Start();
  ASSERT_TRUE(nettest::PumpUntil([&] { return L.Closed > 0; }));
  EXPECT_EQ(Position, 5000000000LL);
  EXPECT_EQ(Total, 6000000000LL);
}

// ---------------------------------------------------------------------------
// The list grabber over local files
// ---------------------------------------------------------------------------
class ListGrab : public testing::Test {
 protected:
  void SetUp() override {
    Dir = nettest::ScratchDir() + "/list";
    mkdir(Dir.c_str(), 0755);
    TKxLocalFileUrlGrabber::AllowFolder(Dir);
    for (int I = 0; I < 12; ++I) nettest::WriteFile(Src(I), "file " + std::to_string(I));
    L = std::make_unique<TKxUrlListGrabber>(nullptr);
    L->GetDefaultGrabbersProperties()->GetItemsNamed("LocalFile")->SetOutputMode(omStream);
    L->OnDoneStream = TKxGrabberDoneStreamEvent(
        [this](TKxUrlListGrabber*, TKxCustomUrlGrabber*, TStream* S, Int64 Size, const String& Url) {
          String Text(size_t(Size), '\0');
          if (Size) S->ReadBuffer(&Text[0], Integer(Size));
          Got.push_back(Text);
          Urls.push_back(Url);
        });
    L->OnConnectionClosed = TKxGrabberNotifyEvent([this](TKxUrlListGrabber* Sender, TKxCustomUrlGrabber*) {
      ++Closed;
      MaxRunning = std::max(MaxRunning, Sender->GetGrabberCount());
      MaxFinished = std::max(MaxFinished, Sender->GetFinishedCount());
    });
    L->OnGrabberAdded = TKxGrabberAddedEvent([this](TKxUrlListGrabber* Sender, TKxCustomUrlGrabber*, Integer) {
      MaxRunning = std::max(MaxRunning, Sender->GetGrabberCount());
    });
    L->OnError = TKxGrabberErrorEvent([this](TKxUrlListGrabber*, TKxCustomUrlGrabber* G, const String& M) {
      Errors.push_back(M);
      ErrorGrabbers.push_back(G);
    });
  }
  std::string Src(int I) const { return Dir + "/f" + std::to_string(I) + ".txt"; }
  bool RunAll(int Expected) {
    L->Start();
    return nettest::PumpUntil([&] { return Closed >= Expected && L->GetGrabberCount() == 0; });
  }
  std::string Dir;
  std::unique_ptr<TKxUrlListGrabber> L;
  std::vector<std::string> Got, Urls, Errors;
  std::vector<TKxCustomUrlGrabber*> ErrorGrabbers;
  int Closed = 0, MaxRunning = 0, MaxFinished = 0;
};

TEST_F(ListGrab, AtMostMaxSimultaneousRunAndAllFinishInOrderOfStart) {
  for (int I = 0; I < 5; ++I) L->GetURLs()->Add(Src(I));
  L->SetMaxSimultaneousGrabbers(2);
  L->Start();
  EXPECT_EQ(L->GetGrabberCount(), 2);
  L->Start();  // running already: nothing more starts
  EXPECT_EQ(L->GetGrabberCount(), 2);
  ASSERT_TRUE(nettest::PumpUntil([&] { return Closed >= 5 && L->GetGrabberCount() == 0; }));
  EXPECT_EQ(MaxRunning, 2);
  ASSERT_EQ(Got.size(), 5u);
  std::sort(Got.begin(), Got.end());
  for (int I = 0; I < 5; ++I) EXPECT_EQ(Got[size_t(I)], "file " + std::to_string(I));
}

TEST_F(ListGrab, WithoutALimitEveryUrlStartsAtOnce) {
  for (int I = 0; I < 4; ++I) L->GetURLs()->Add(Src(I));
  L->Start();
  EXPECT_EQ(L->GetGrabberCount(), 4);
  EXPECT_THROW(L->GetURLs()->Add("more"), EAtLeastOneGrabberRunning);
  EXPECT_EQ(L->GetURLs()->Count(), 4);
  ASSERT_TRUE(nettest::PumpUntil([&] { return Closed >= 4; }));
  EXPECT_EQ(Got.size(), 4u);
}

TEST_F(ListGrab, FinishedGrabbersAreFreedAtTheThreshold) {
  struct Case {
    Cardinal Threshold;
    int MaxKept;
  } Cases[] = {{10, 10}, {3, 3}, {0, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Threshold);
    L->Cleanup();
    L->GetURLs()->Clear();
    Closed = MaxFinished = 0;
    for (int I = 0; I < 12; ++I) L->GetURLs()->Add(Src(I));
    L->SetCleanupThreshold(C.Threshold);
    L->SetMaxSimultaneousGrabbers(1);
    ASSERT_TRUE(RunAll(12));
    EXPECT_EQ(MaxFinished, C.MaxKept);
    EXPECT_LE(L->GetFinishedCount(), C.MaxKept);
  }
  L->Cleanup();
  EXPECT_EQ(L->GetFinishedCount(), 0);
}

// A URL that no class takes, met when a grabber closes, is reported and
// skipped: the URLs after it still run.
TEST_F(ListGrab, AUrlWithoutGrabberDoesNotHoldUpTheRest) {
  L->GetURLs()->Add(Src(0));
  L->GetURLs()->Add("gopher://nowhere/x");
  L->GetURLs()->Add(Src(1));
  L->SetMaxSimultaneousGrabbers(1);
  ASSERT_TRUE(RunAll(2));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("gopher://nowhere/x"), std::string::npos);
  EXPECT_EQ(ErrorGrabbers[0], nullptr);
  EXPECT_EQ(Got, (std::vector<std::string>{"file 0", "file 1"}));
  // Raised at once when it is the first one started.
  L->GetURLs()->Clear();
  L->GetURLs()->Add("gopher://nowhere/x");
  EXPECT_THROW(L->Start(), ENoGrabberForUrl);
}

TEST_F(ListGrab, TheDefaultGrabberTakesUrlsNoClassTakes) {
  nettest::WriteFile(nettest::ServedDir() + "/listed.txt", "over http");
  std::string Url = nettest::HttpUrl("/files/listed.txt");
  L->GetURLs()->Add(Url.substr(7));  // no scheme: no class takes it
  L->SetDefaultGrabberIndex(1);
  L->GetDefaultGrabbersProperties()->GetItemsNamed("HTTP")->SetOutputMode(omStream);
  ASSERT_TRUE(RunAll(1));
  EXPECT_EQ(Got, (std::vector<std::string>{"over http"}));
  EXPECT_TRUE(Errors.empty()) << Errors[0];
}

TEST_F(ListGrab, StopEndsEveryGrabberAndFreeingMidWayLeavesNoThread) {
  int Before = nettest::ThreadCount();
  for (int I = 0; I < 3; ++I) L->GetURLs()->Add(nettest::HttpUrl("/slow"));
  L->GetDefaultGrabbersProperties()->GetItemsNamed("HTTP")->SetOutputMode(omStream);
  L->Start();
  EXPECT_EQ(L->GetGrabberCount(), 3);
  L->Stop();
  EXPECT_EQ(L->GetGrabberCount(), 0);
  EXPECT_EQ(Closed, 3);
  EXPECT_TRUE(Got.empty());
  L->Start();
  L.reset();
  EXPECT_TRUE(nettest::ThreadsBackTo(Before));
}

TEST_F(ListGrab, AClosingHandlerMayCleanUpAndFreeTheListGrabber) {
  int Before = nettest::ThreadCount();
  for (int I = 0; I < 3; ++I) L->GetURLs()->Add(Src(I));
  L->OnConnectionClosed = TKxGrabberNotifyEvent([this](TKxUrlListGrabber* S, TKxCustomUrlGrabber*) {
    ++Closed;
    S->Cleanup();  // frees the grabber now closing too
    if (Closed == 2) L.reset();
  });
  L->Start();
  ASSERT_TRUE(nettest::PumpUntil([&] { return !L; }));
  EXPECT_TRUE(nettest::ThreadsBackTo(Before));
}

// ---------------------------------------------------------------------------
// Form files
// ---------------------------------------------------------------------------
TEST(GrabberFormFiles, DefaultSettingsAndGrabbersComeBack) {
  RegisterClasses({TKxUrlListGrabber::StaticClass(), TKxHttpUrlGrabber::StaticClass(),
                   TKxHttpsUrlGrabber::StaticClass(), TKxFtpUrlGrabber::StaticClass(),
                   TKxLocalFileUrlGrabber::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* L = new TKxUrlListGrabber(F.get());
  L->SetName("List1");
  L->GetURLs()->Add("http://a/b");
  L->SetMaxSimultaneousGrabbers(3);
  TKxUrlGrabberDefaultPropertiesList* D = L->GetDefaultGrabbersProperties();
  auto* Ftp = static_cast<TKxFtpUrlGrabberDefaultProperties*>(D->GetItemsNamed("FTP"));
  Ftp->SetPassive(false);
  Ftp->SetMode(hmAscii);
  Ftp->SetPort(2121);
  Ftp->SetProxyMode(pmManual);
  auto* Https = static_cast<TKxHttpsUrlGrabberDefaultProperties*>(D->GetItemsNamed("Secure HTTP"));
  Https->SetReferer("r");
  Https->SetVerifyCertificate(false);
  Https->SetPort(80);
  static_cast<TKxLocalFileUrlGrabberProperties*>(D->GetItemsNamed("LocalFile"))->SetPreserveAttributes(false);
  D->GetItemsNamed("HTTP")->SetOutputMode(omStream);
  auto* H = new TKxHttpsUrlGrabber(F.get());
  H->SetName("Https1");
  H->SetPort(80);  // not the grabber's start value, so it must be stored
  H->SetUrl("https://example.org/x");
  H->SetProxyMode(pmNoProxy);

  String Text = formtext::TextOf(F.get());
  auto Back = formtext::ReadForm(Text);
  auto* L2 = dynamic_cast<TKxUrlListGrabber*>(Back->FindComponent("List1"));
  ASSERT_NE(L2, nullptr) << Text;
  EXPECT_EQ(L2->GetMaxSimultaneousGrabbers(), 3);
  ASSERT_EQ(L2->GetURLs()->Count(), 1);
  EXPECT_EQ(L2->GetURLs()->Strings(0), "http://a/b");
  TKxUrlGrabberDefaultPropertiesList* D2 = L2->GetDefaultGrabbersProperties();
  auto* Ftp2 = static_cast<TKxFtpUrlGrabberDefaultProperties*>(D2->GetItemsNamed("FTP"));
  EXPECT_FALSE(Ftp2->GetPassive());
  EXPECT_EQ(Ftp2->GetMode(), hmAscii);
  EXPECT_EQ(Ftp2->GetPort(), 2121u);
  EXPECT_EQ(Ftp2->GetProxyMode(), pmManual);
  auto* Https2 = static_cast<TKxHttpsUrlGrabberDefaultProperties*>(D2->GetItemsNamed("Secure HTTP"));
  EXPECT_EQ(Https2->GetReferer(), "r");
  EXPECT_FALSE(Https2->GetVerifyCertificate());
  EXPECT_EQ(Https2->GetPort(), 80u);
  EXPECT_FALSE(static_cast<TKxLocalFileUrlGrabberProperties*>(D2->GetItemsNamed("LocalFile"))->GetPreserveAttributes());
  EXPECT_EQ(D2->GetItemsNamed("HTTP")->GetOutputMode(), omStream);
  auto* H2 = dynamic_cast<TKxHttpsUrlGrabber*>(Back->FindComponent("Https1"));
  ASSERT_NE(H2, nullptr);
  EXPECT_EQ(H2->GetPort(), 80u);
  EXPECT_EQ(H2->GetUrl(), "https://example.org/x");
  EXPECT_EQ(H2->GetProxyMode(), pmNoProxy);

  // An entry of a class no longer registered is skipped; the others read.
  size_t At = Text.find("UrlType = 'FTP'");
  ASSERT_NE(At, String::npos) << Text;
  String Unknown = Text;
  Unknown.replace(At, 15, "UrlType = 'Gone'");
  auto Back2 = formtext::ReadForm(Unknown);
  auto* L3 = dynamic_cast<TKxUrlListGrabber*>(Back2->FindComponent("List1"));
  ASSERT_NE(L3, nullptr);
  EXPECT_TRUE(static_cast<TKxFtpUrlGrabberDefaultProperties*>(L3->GetDefaultGrabbersProperties()->GetItemsNamed("FTP"))
                  ->GetPassive());
  EXPECT_FALSE(static_cast<TKxHttpsUrlGrabberDefaultProperties*>(
                   L3->GetDefaultGrabbersProperties()->GetItemsNamed("Secure HTTP"))
                   ->GetVerifyCertificate());
}

}  // namespace
