// The program version check: version numbers, the version list and its
// file, the locations, and whole checks against the private HTTP server
// with installers signed by a key made for the test run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../platform/FormTextSupport.h"
#include "../support/FormSupport.h"
#include "KxAppIniStorage.h"
#include "KxNetConst.h"
#include "KxProgramVersionCheck.h"
#include "KxThread.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

TKxProgramVersionInfo* VersionRecord(TKxProgramVersionHistory* H, const String& V, TKxProgramReleaseType T) {
  auto* R = new TKxProgramVersionInfo(H);
  R->SetProgramVersion(V);
  R->SetProgramReleaseType(T);
  H->AddVersion(R);
  return R;
}

TEST(VersionNumbers, DottedVersionsCompareNumberByNumber) {
  struct Case {
    const char *A, *B;
    Integer Result;  // 1: B newer, -1: A newer
  } Cases[] = {
      {"1.9", "1.10", 1}, {"2.0", "2.0.0.1", 1}, {"1.x", "1.0", 1},  {"1.2", "1.2.0", 1},
      {"1.10", "1.9", -1}, {"3", "3", 0},        {"", "0", 1},       {"2.1.0", "2.1.0", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.A) + " / " + C.B);
    EXPECT_EQ(CompareVersions(C.A, C.B), C.Result);
  }
}

TEST(VersionHistory, CurrentVersionsPerReleaseTypeAndTheAllowedOne) {
  TKxProgramVersionHistory H(nullptr);
  VersionRecord(&H, "1.0", prtProduction);
  auto* P12 = VersionRecord(&H, "1.2", prtProduction);
  auto* B13 = VersionRecord(&H, "1.3", prtBeta);
  EXPECT_EQ(H.GetCurrentProgramVersion(prtProduction), P12);
  EXPECT_EQ(H.GetCurrentProgramVersion(prtBeta), B13);
  EXPECT_EQ(H.GetCurrentProgramVersion(prtAlpha), nullptr);
  EXPECT_EQ(H.AllowedCurrentProgramVersion(prtProduction), P12);
  EXPECT_EQ(H.AllowedCurrentProgramVersion(prtBeta), B13);
  EXPECT_EQ(H.AllowedCurrentProgramVersion(prtAlpha), B13);
  EXPECT_EQ(H.GetCurrentBetaProgramVersion(), "1.3");
  EXPECT_EQ(H.GetCurrentAlphaProgramVersion(), "");
  // Newest first.
  EXPECT_EQ(H.GetProgramVersion(0), B13);
  EXPECT_EQ(H.GetProgramVersion(2)->GetProgramVersion(), "1.0");
  // A record freed under the history leaves it and its current slot.
  delete P12;
  EXPECT_EQ(H.GetCount(), 2);
  EXPECT_EQ(H.GetCurrentProgramVersion(prtProduction), nullptr);
  H.RecalculateCurrentProgramVersions();
  EXPECT_EQ(H.GetCurrentProductionProgramVersion(), "1.0");

  B13->GetVersionDescription()->Add("Faster");
  String D = H.GetVersionsDescription("1.0", "1.3");
  EXPECT_NE(D.find("1.3 Beta" + String(sLineBreak) + "Faster"), String::npos) << D;
  EXPECT_NE(D.find("1.0 Production"), String::npos) << D;
  EXPECT_EQ(H.GetVersionsDescription("1.1", "1.2"), "");
}

TEST(VersionHistory, SizeTexts) {
  TKxProgramVersionInfo V(nullptr);
  V.SetProgramVersion("2.1");
  V.SetProgramReleaseType(prtAlpha);
  struct Case {
    Integer Size;
    String Text;
  } Cases[] = {{0, ""},
               {1023, Format(RsPVSiceB, {1023})},
               {1024, Format(RsPVSiceKB, {1.0})},
               {1048576, Format(RsPVSiceMB, {1.0})},
               {1073741824, Format(RsPVSiceGB, {1.0})}};
  for (const Case& C : Cases) {
    V.SetProgramSize(C.Size);
    EXPECT_EQ(V.ProgramSizeString(), C.Text) << C.Size;
  }
  EXPECT_EQ(V.ProgramVersionInfo(), "2.1 Alpha (" + Format(RsPVSiceGB, {1.0}) + ")");
}

// ---------------------------------------------------------------------------
// Files and locations
// ---------------------------------------------------------------------------
String VcDir(const String& Name) {
  String D = nettest::ScratchDir() + "/vc-" + Name;
  ForceDirectories(D);
  return D;
}

TEST(VersionListFile, IniAndXmlFilesKeepEveryRecord) {
  for (auto Format : {hffIni, hffXML}) {
    SCOPED_TRACE(Format == hffIni ? "ini" : "xml");
    String File = VcDir("list") + (Format == hffIni ? "/v.ini" : "/v.xml");
    TKxProgramVersionCheck Out(nullptr);
    auto* H = Out.RemoteProgramVersionHistory();
    auto* R = VersionRecord(H, "2.0.1", prtBeta);
    R->SetProgramSize(4096);
    R->SetLocalInstallerParams("--quiet \"C D\"");
    R->GetVersionDescription()->Add("line <one>");
    R->GetVersionDescription()->Add("line two");
    R->SetProgramReleaseDate(EncodeDate(2026, 3, 4));
    VersionRecord(H, "1.9", prtProduction);
    Out.StoreRemoteVersionHistoryToFile(Format, File);

    TKxProgramVersionCheck In(nullptr);
    ASSERT_TRUE(In.LoadRemoteVersionHistoryFromFile(Format, File)) << nettest::ReadFile(File);
    auto* H2 = In.RemoteProgramVersionHistory();
    ASSERT_EQ(H2->GetCount(), 2);
    TKxProgramVersionInfo* B = H2->GetCurrentProgramVersion(prtBeta);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->GetProgramVersion(), "2.0.1");
    EXPECT_EQ(B->GetProgramSize(), 4096);
    EXPECT_EQ(B->GetLocalInstallerParams(), "--quiet \"C D\"");
    EXPECT_EQ(B->GetVersionDescription()->Text(), "line <one>\nline two\n");
    EXPECT_DOUBLE_EQ(B->GetProgramReleaseDate(), EncodeDate(2026, 3, 4));
    EXPECT_EQ(H2->GetCurrentProductionProgramVersion(), "1.9");

    // A file that is missing or does not read leaves the list as it was.
    EXPECT_FALSE(In.LoadRemoteVersionHistoryFromFile(Format, File + ".missing"));
    nettest::WriteFile(File + ".bad", Format == hffIni ? "[x\n" : "<a><b></a>");
    In.LoadRemoteVersionHistoryFromFile(Format, File + ".bad");
    EXPECT_EQ(H2->GetCount(), 2) << "a file that is no version list changes nothing";
  }
}

TEST(VersionLocations, NetworkFolderCopiesAndSameNameGivesTheSource) {
  String Remote = VcDir("remote"), Local = VcDir("local");
  nettest::WriteFile(Remote + "/setup.bin", "SETUP");
  TKxProgramVersionNetworkLocation L(nullptr);
  EXPECT_EQ(L.LoadFileFromRemoteInt(Remote, "setup.bin", Remote, "setup.bin", nullptr), Remote + "/setup.bin");
  // Through the temporary name into the target, replacing an old one.
  nettest::WriteFile(Local + "/mine.bin", "OLD");
  EXPECT_EQ(L.LoadFileFromRemote(Remote, "setup.bin", Local, "mine.bin", nullptr), Local + "/mine.bin");
  EXPECT_EQ(nettest::ReadFile(Local + "/mine.bin"), "SETUP");
  EXPECT_FALSE(FileExists(Local + "/mine.bin" + RsPVTempFileNameExtension));
  EXPECT_EQ(L.LoadFileFromRemote(Remote, "none.bin", Local, "", nullptr), "");
  EXPECT_EQ(L.LoadFileFromRemote(Remote + "/nofolder", "setup.bin", Local, "", nullptr), "");
  // A local name that leaves the local folder is refused.
  EXPECT_EQ(L.LoadFileFromRemote(Remote, "setup.bin", Local, "../escape.bin", nullptr), "");

  L.GetVersionInfoLocationPathList()->Add(Remote + "/gone");
  L.GetVersionInfoLocationPathList()->Add(Remote);
  L.SetVersionInfoFileName("setup.bin");
  EXPECT_EQ(L.LoadVersionInfoFromRemote(Local, "list.ini", nullptr), Local + "/list.ini");
  EXPECT_EQ(L.GetValidLocationPath(), Remote);
}

TEST(VersionLocations, HttpLocationFetchesOnlyThroughItsHandler) {
  nettest::WriteFile(nettest::ServedDir() + "/pvlist.ini", "[Version]\n");
  TKxProgramVersionHTTPLocation L(nullptr);
  L.GetVersionInfoLocationPathList()->Add(nettest::HttpUrl("/files"));
  L.SetVersionInfoFileName("pvlist.ini");
  String Local = VcDir("http");
  EXPECT_EQ(L.LoadVersionInfoFromRemote(Local, "", nullptr), "") << "no handler: no list";
  L.OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
      [](TKxProgramVersionHTTPLocation* Loc, const String& RP, const String& RF, const String& LP, const String& LF) {
        return Loc->DownloadUrl(RP, RF, LP, LF);
      });
  EXPECT_EQ(L.LoadVersionInfoFromRemote(Local, "", nullptr), Local + "/pvlist.ini");
  EXPECT_EQ(nettest::ReadFile(Local + "/pvlist.ini"), "[Version]\n");
  // A file the server does not have: nothing left behind, a reason given.
  EXPECT_EQ(L.LoadFileFromRemote(nettest::HttpUrl("/files"), "absent.ini", Local, "", nullptr), "");
  EXPECT_FALSE(FileExists(Local + "/absent.ini"));
  EXPECT_NE(L.GetDownloadError(), "");
}

// ---------------------------------------------------------------------------
// Whole checks
// ---------------------------------------------------------------------------
struct TVcKeys {
  String Pem, KeyFile;
};

const TVcKeys& SigningKeys() {
  static TVcKeys K = [] {
    TVcKeys R;
    String D = VcDir("keys");
    R.KeyFile = D + "/publisher.pem";
    if (nettest::RunQuiet("openssl genpkey -algorithm ed25519 -out " + R.KeyFile) != 0 ||
        nettest::RunQuiet("openssl pkey -in " + R.KeyFile + " -pubout -out " + D + "/publisher.pub") != 0)
      throw std::runtime_error("openssl could not make a key");
    R.Pem = nettest::ReadFile(D + "/publisher.pub");
    return R;
  }();
  return K;
}

void SignFile(const String& File, const String& Key, const String& Sig) {
  ASSERT_EQ(nettest::RunQuiet("openssl pkeyutl -sign -rawin -inkey " + Key + " -in " + File + " -out " + Sig), 0);
}

class VersionCheckRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Served = nettest::ServedDir();
    Local = VcDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Marker = Local + "/installer-ran";
    // The installer: writes its arguments into the marker file.
    Installer = "#!/bin/sh\nprintf '%s|' \"$@\" > '" + Marker + "'\n";
    nettest::WriteFile(Served + "/setup-" + Tag() + ".sh", Installer);
    Check = std::make_unique<TKxProgramVersionCheck>(nullptr);
    Http = new TKxProgramVersionHTTPLocation(Check.get());
    Http->GetVersionInfoLocationPathList()->Add(nettest::HttpUrl("/files"));
    Http->SetVersionInfoFileName("versions-" + Tag() + ".ini");
    Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
        [this](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP, const String& LF) {
          Fetched.push_back(RF);
          return L->DownloadUrl(RP, RF, LP, LF);
        });
    Check->SetLocationHTTP(Http);
    Check->SetLocationType(pvltHTTP);
    Check->SetLocalDirectory(Local + "/downloads");
    Check->SetApplicationVersionInfo("Sample", "1.0");
    Check->SetSignaturePublicKey(SigningKeys().Pem);
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    ClearDialogAnswers();
    ClearShownDialogs();
    Check.reset();
  }
  String Tag() const { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
  // Publishes a version list with these releases.
  void Publish(std::initializer_list<std::pair<const char*, TKxProgramReleaseType>> Releases) {
    TKxProgramVersionCheck Writer(nullptr);
    for (const auto& [V, T] : Releases) {
      auto* R = VersionRecord(Writer.RemoteProgramVersionHistory(), V, T);
      R->SetProgramLocationFileName("setup-" + Tag() + ".sh");
      R->SetLocalInstallerParams("--mode \"un attended\"");
    }
    Writer.StoreRemoteVersionHistoryToFile(hffIni, Served + "/versions-" + Tag() + ".ini");
  }
  void SignInstaller(const String& Key) {
    SignFile(Served + "/setup-" + Tag() + ".sh", Key, Served + "/setup-" + Tag() + ".sh.sig");
  }
  // Answers the choice dialog: the radio button of that release type (none:
  // as offered) and the operation item, by mouse.
  void AnswerChoice(Integer Operation, Integer ReleaseType = -1, bool Ok = true) {
    Application->SetModalHook([=, this](TCustomForm* F) {
      if (F->GetName() != "ProgramVersionCheckDialog") return;
      auto ClickOn = [](TControl* C) {
        SimulateClick(testsupport::At(C, 6, C->GetHeight() / 2));
        testsupport::Pump();
      };
      Offered.clear();
      for (Integer T = prtAlpha; T >= prtProduction; --T)
        if (auto* R = dynamic_cast<TRadioButton*>(F->FindComponent("RadioButton" + IntToStr(T))))
          Offered.push_back({T, R->GetChecked()});
      if (ReleaseType >= 0) ClickOn(dynamic_cast<TControl*>(F->FindComponent("RadioButton" + IntToStr(ReleaseType))));
      auto* Op = dynamic_cast<TRadioGroup*>(F->FindComponent("Operation"));
      ClickOn(Op->Buttons(Operation));
      ClickOn(dynamic_cast<TControl*>(F->FindComponent(Ok ? "ButtonOK" : "ButtonCancel")));
    });
  }
  bool WaitForDownload() {
    return nettest::PumpUntil([&] { return Check->Thread()->Terminated(); });
  }

  String Served, Local, Marker, Installer;
  std::unique_ptr<TKxProgramVersionCheck> Check;
  TKxProgramVersionHTTPLocation* Http = nullptr;
  std::vector<String> Fetched;
  std::vector<std::pair<Integer, bool>> Offered;  // type, checked
};

TEST_F(VersionCheckRun, NewerSignedReleaseIsDownloadedVerifiedAndStarted) {
  // The private copy the installer runs from stays behind for it: keep it
  // in this run's scratch folder.
  const char* OldRuntime = std::getenv("XDG_RUNTIME_DIR");
  const std::string KeptRuntime = OldRuntime ? OldRuntime : "";
  const String Runtime = VcDir("runtime");
  setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
  struct TRestoreRuntime {
    bool Had;
    std::string Value;
    ~TRestoreRuntime() { Had ? setenv("XDG_RUNTIME_DIR", Value.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR"); }
  } RestoreRuntime{OldRuntime != nullptr, KeptRuntime};
  Publish({{"1.0", prtProduction}, {"1.2", prtProduction}});
  SignInstaller(SigningKeys().KeyFile);
  AnswerChoice(2);
  QueueMessageAnswer(mrYes);  // install now
  Check->Execute();
  ASSERT_TRUE(WaitForDownload());
  EXPECT_EQ(Check->RemoteVersionOperation(), rvoCopyInstall);
  ASSERT_NE(Check->SelectedVersion(), nullptr);
  EXPECT_EQ(Check->SelectedVersion()->GetProgramVersion(), "1.2");
  EXPECT_EQ(Check->DownloadedFileName(), Local + "/downloads/setup-" + Tag() + ".sh");
  ASSERT_GT(Check->InstallerProcessID(), 0) << (ShownDialogs().empty() ? "" : ShownDialogs().back().Text);
  ASSERT_TRUE(nettest::PumpUntil([&] { return FileExists(Marker); }, 10));
  ASSERT_TRUE(nettest::PumpUntil([&] { return nettest::ReadFile(Marker) == "--mode|un attended|"; }, 5))
      << nettest::ReadFile(Marker);
  // The local copy of the list is rewritten from the list.
  EXPECT_TRUE(FileExists(Local + "/downloads/" + RsPVDefaultVersioninfoFileName));
}

TEST_F(VersionCheckRun, ABadSignatureStartsNothing) {
  Publish({{"2.0", prtProduction}});
  // Signed, then changed: the signature no longer fits.
  SignInstaller(SigningKeys().KeyFile);
  nettest::WriteFile(Served + "/setup-" + Tag() + ".sh", Installer + "echo tampered\n");
  AnswerChoice(2);
  QueueMessageAnswer(mrYes);
  QueueMessageAnswer(mrOk);  // the error box
  Check->Execute();
  ASSERT_TRUE(WaitForDownload());
  EXPECT_EQ(Check->InstallerProcessID(), 0);
  ASSERT_FALSE(ShownDialogs().empty());
  EXPECT_EQ(ShownDialogs().back().Text, RsPVCErrorStartingSetup);
  EXPECT_FALSE(FileExists(Marker));
}

TEST_F(VersionCheckRun, WithoutAKeyOrASignatureNothingStarts) {
  Publish({{"2.0", prtProduction}});
  // Signed by another key than the one the program trusts.
  String Other = VcDir("otherkey") + "/other.pem";
  ASSERT_EQ(nettest::RunQuiet("openssl genpkey -algorithm ed25519 -out " + Other), 0);
  SignInstaller(Other);
  for (bool WithKey : {true, false}) {
    SCOPED_TRACE(WithKey ? "foreign key" : "no key");
    Check->SetSignaturePublicKey(WithKey ? SigningKeys().Pem : String());
    Check->SetLastCheck(0);
    AnswerChoice(2);
    QueueMessageAnswer(mrYes);
    QueueMessageAnswer(mrOk);
    Check->Execute();
    ASSERT_TRUE(WaitForDownload());
    EXPECT_EQ(Check->InstallerProcessID(), 0);
    EXPECT_EQ(ShownDialogs().back().Text, RsPVCErrorStartingSetup);
  }
  EXPECT_FALSE(FileExists(Marker));
  const String File = Local + "/downloads/setup-" + Tag() + ".sh";
  EXPECT_FALSE(TKxProgramVersionCheck::VerifyFileSignature(File, File + ".missing", SigningKeys().Pem));
  EXPECT_FALSE(TKxProgramVersionCheck::VerifyFileSignature(File, File + ".sig", "not a key"));
}

TEST_F(VersionCheckRun, DownloadOnlyReportsTheFileAndIgnoreOrCancelDownloadNothing) {
  Publish({{"1.5", prtProduction}});
  SignInstaller(SigningKeys().KeyFile);
  AnswerChoice(0);  // ignore
  Check->Execute();
  EXPECT_EQ(Check->RemoteVersionOperation(), rvoIgnore);
  AnswerChoice(1, -1, false);  // cancelled
  Check->SetLastCheck(0);
  Check->Execute();
  EXPECT_EQ(Check->RemoteVersionOperation(), rvoIgnore);
  EXPECT_EQ(std::count(Fetched.begin(), Fetched.end(), "setup-" + Tag() + ".sh"), 0);

  AnswerChoice(1);  // download only
  QueueMessageAnswer(mrOk);
  Check->SetLastCheck(0);
  Check->Execute();
  ASSERT_TRUE(WaitForDownload());
  EXPECT_EQ(Check->RemoteVersionOperation(), rvoCopy);
  String File = Local + "/downloads/setup-" + Tag() + ".sh";
  EXPECT_EQ(ShownDialogs().back().Text, Format(RsPVCDownloadSuccessfulInstallManually, {File}));
  EXPECT_EQ(nettest::ReadFile(File), Installer);
  EXPECT_EQ(Check->InstallerProcessID(), 0);
}

TEST_F(VersionCheckRun, OnlyAllowedNewerReleasesAreOfferedNewestTypeFirst) {
  Publish({{"1.1", prtProduction}, {"1.4", prtBeta}, {"0.9", prtAlpha}});
  Check->SetAllowedReleaseType(prtProduction);
  Check->SetApplicationVersionInfo("Sample", "1.2");
  Check->Execute();  // only the beta is newer, and betas are not wanted: no dialog
  EXPECT_EQ(Check->RemoteVersionOperation(), rvoIgnore);

  Check->SetApplicationVersionInfo("Sample", "1.0");
  Check->SetAllowedReleaseType(prtAlpha);
  Check->SetLastCheck(0);
  AnswerChoice(0);
  Check->Execute();
  // Alpha 0.9 is not newer than 1.0; the beta comes first and is checked.
  EXPECT_EQ(Offered, (std::vector<std::pair<Integer, bool>>{{1, true}, {0, false}}));

  // The user picks the production release and downloads it.
  AnswerChoice(1, 0);
  QueueMessageAnswer(mrOk);
  Check->SetLastCheck(0);
  Check->Execute();
  ASSERT_TRUE(WaitForDownload());
  ASSERT_NE(Check->SelectedVersion(), nullptr);
  EXPECT_EQ(Check->SelectedVersion()->GetProgramVersion(), "1.1");
}

TEST_F(VersionCheckRun, TheCheckRunsOnlyWhenDueAndStoresItsTime) {
  Publish({{"1.0", prtProduction}});
  std::unique_ptr<TKxAppIniFileStorage> S(new TKxAppIniFileStorage(nullptr));
  S->SetDefaultSection("General");
  S->SetFileName(Local + "/settings.ini");
  Check->SetAppStorage(S.get());
  Check->SetAppStoragePathSetting("Updates");
  Check->SetCheckFrequency(7);
  Check->SetLastCheck(Now() - 3);
  Check->StoreProperties();
  Check->Execute();
  EXPECT_TRUE(Fetched.empty()) << "checked three days ago: not due";
  Check->SetLastCheck(Now() - 8);
  Check->StoreProperties();
  Check->Execute();
  EXPECT_FALSE(Fetched.empty());
  EXPECT_GT(S->ReadDateTime("Updates\\LastCheck", 0), Now() - 1);
  // The settings file never holds the locations' passwords.
  Http->SetPassword("s3cret");
  Check->StoreProperties();
  S->Flush();
  EXPECT_EQ(nettest::ReadFile(Local + "/settings.ini").find("s3cret"), String::npos);
  Check->SetAppStorage(nullptr);
}

TEST_F(VersionCheckRun, StoringSettingsLeavesTheRestOfTheStorage) {
  Publish({{"1.0", prtProduction}});
  std::unique_ptr<TKxAppIniFileStorage> S(new TKxAppIniFileStorage(nullptr));
  S->SetDefaultSection("General");
  S->SetFileName(Local + "/shared.ini");
  S->WriteString("Window\\Caption", "kept");
  S->WriteInteger("Count", 7);
  Check->SetAppStorage(S.get());
  Check->Execute();
  EXPECT_FALSE(Fetched.empty());
  EXPECT_EQ(S->ReadString("Window\\Caption"), "kept");
  EXPECT_EQ(S->ReadInteger("Count"), 7);
  EXPECT_GT(S->ReadDateTime("LastCheck", 0), 0);
  Check->SetAppStorage(nullptr);
}

TEST_F(VersionCheckRun, FreeingTheCheckWhileItDownloadsWaitsForTheDownload) {
  Publish({{"3.0", prtProduction}});
  SignInstaller(SigningKeys().KeyFile);
  Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
      [](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP, const String& LF) {
        if (RF.find("setup") != String::npos) Sleep(300);
        return L->DownloadUrl(RP, RF, LP, LF);
      });
  AnswerChoice(2);
  Check->Execute();
  EXPECT_FALSE(Check->Thread()->Terminated()) << "the download runs";
  Check.reset();  // no question is asked any more, nothing is started
  EXPECT_EQ(PendingDialogAnswers(), 0);
  EXPECT_TRUE(ShownDialogs().empty());
  EXPECT_FALSE(FileExists(Marker));
}

TEST(VersionCheckFormFiles, CheckAndLocationsComeBack) {
  RegisterClasses({TKxProgramVersionCheck::StaticClass(), TKxProgramVersionHTTPLocation::StaticClass(),
                   TKxProgramVersionNetworkLocation::StaticClass(), TKxProgramVersionFTPLocation::StaticClass(),
                   TKxProgramVersionDatabaseLocation::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* C = new TKxProgramVersionCheck(F.get());
  C->SetName("Check1");
  auto* H = new TKxProgramVersionHTTPLocation(F.get());
  H->SetName("Http1");
  H->SetPort(8080);
  H->SetPassword("pw");
  H->GetProxySettings()->SetServer("proxy");
  H->GetVersionInfoLocationPathList()->Add("http://a/b");
  auto* D = new TKxProgramVersionDatabaseLocation(F.get());
  D->SetName("Db1");
  D->SetSelectStatementVersion("select v from t");
  C->SetLocationHTTP(H);
  C->SetLocationType(pvltHTTP);
  C->SetAllowedReleaseType(prtBeta);
  C->SetCheckFrequency(5);
  C->GetVersionHistoryFileOptions()->SetFileFormat(hffXML);
  C->SetLocalVersionInfoFileName("v.xml");
  String Text = formtext::TextOf(F.get());
  EXPECT_EQ(Text.find("'pw'"), String::npos) << Text;
  auto Back = formtext::ReadForm(Text);
  auto* C2 = dynamic_cast<TKxProgramVersionCheck*>(Back->FindComponent("Check1"));
  ASSERT_NE(C2, nullptr) << Text;
  EXPECT_EQ(C2->GetLocationHTTP(), Back->FindComponent("Http1"));
  EXPECT_EQ(C2->GetLocationType(), pvltHTTP);
  EXPECT_EQ(C2->GetAllowedReleaseType(), prtBeta);
  EXPECT_EQ(C2->GetCheckFrequency(), 5);
  EXPECT_EQ(C2->GetVersionHistoryFileOptions()->GetFileFormat(), hffXML);
  EXPECT_EQ(C2->GetLocalVersionInfoFileName(), "v.xml");
  auto* H2 = dynamic_cast<TKxProgramVersionHTTPLocation*>(Back->FindComponent("Http1"));
  EXPECT_EQ(H2->GetPort(), 8080);
  EXPECT_EQ(H2->GetProxySettings()->GetServer(), "proxy");
  EXPECT_EQ(H2->GetVersionInfoLocationPathList()->Text(), "http://a/b\n");
  EXPECT_EQ(dynamic_cast<TKxProgramVersionDatabaseLocation*>(Back->FindComponent("Db1"))->GetSelectStatementVersion(),
            "select v from t");
  // A location freed under the check is forgotten.
  delete H2;
  EXPECT_EQ(C2->GetLocationHTTP(), nullptr);
  EXPECT_EQ(C2->GetSelectedLocation(), nullptr);
}

}  // namespace
