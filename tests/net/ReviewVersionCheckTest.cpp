// The version check against damaged and hostile version lists.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>

#include "../platform/FormTextSupport.h"
#include "../support/FormSupport.h"
#include "KxNetConst.h"
#include "KxProgramVersionCheck.h"
#include "KxThread.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using namespace kx;

namespace {

// Tests the version check from its list files up to complete runs over the private HTTP server.
// The first tests work on lists, form streaming and the choice dialog without a download. The
// ReviewCheckRun fixture then connects a check to an HTTP location, Publish writes the list that
// it will fetch, and each test disturbs the run at another moment: by a cancel, by freeing the
// check or the forms, or by clearing the list. Folders and list files carry a name of their own
// per test, so the runs do not mix.
String ReviewVcFolder(const String& Name) {
  String D = nettest::ScratchDir() + "/review-vc-" + Name;
  ForceDirectories(D);
  return D;
}

TEST(ReviewVersionListFile, ACountBeyondTheRecordsIsNoVersionList) {
  for (auto Format : {hffIni, hffXML}) {
    SCOPED_TRACE(Format == hffIni ? "ini" : "xml");
    String File = ReviewVcFolder("count") + (Format == hffIni ? "/v.ini" : "/v.xml");
    {
      TKxProgramVersionCheck Out(nullptr);
      auto* R = new TKxProgramVersionInfo(Out.RemoteProgramVersionHistory());
      R->SetProgramVersion("2.0");
      Out.RemoteProgramVersionHistory()->AddVersion(R);
      Out.StoreRemoteVersionHistoryToFile(Format, File);
    }
    String Text = nettest::ReadFile(File);
    // The stored count of one becomes two thousand million.
    String Forged = std::regex_replace(Text, std::regex("(Count[^0-9\\n]*)1"), "$012000000000");
    // The two-digit reference $01 ends before the new digits, so a line "Count=1" would become
    // "Count=2000000000". Unchanged text means the pattern found nothing and the load below would
    // prove nothing.
    ASSERT_NE(Forged, Text) << Text;
    nettest::WriteFile(File, Forged);

    TKxProgramVersionCheck In(nullptr);
    // An entry already in the list shows whether a refused load leaves the old content alone.
    auto* Old = new TKxProgramVersionInfo(In.RemoteProgramVersionHistory());
    Old->SetProgramVersion("1.0");
    In.RemoteProgramVersionHistory()->AddVersion(Old);
    EXPECT_FALSE(In.LoadRemoteVersionHistoryFromFile(Format, File));
    ASSERT_EQ(In.RemoteProgramVersionHistory()->GetCount(), 1) << "the list stays as it was";
    EXPECT_EQ(In.RemoteProgramVersionHistory()->GetProgramVersion(0)->GetProgramVersion(), "1.0");
  }
}

// Writes the form as text and reads it back twice. The empty name must survive rather than turn
// into the default on reading, and the default name must come back as well.
TEST(ReviewVersionCheckFormFiles, AnEmptiedVersionListNameStaysEmpty) {
  // The reader creates components by class name, which works only for registered classes.
  RegisterClasses({TKxProgramVersionCheck::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* C = new TKxProgramVersionCheck(F.get());
  C->SetName("ReviewCheck");
  C->SetLocalVersionInfoFileName("");
  auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
  auto* C2 = dynamic_cast<TKxProgramVersionCheck*>(Back->FindComponent("ReviewCheck"));
  ASSERT_NE(C2, nullptr);
  EXPECT_EQ(C2->GetLocalVersionInfoFileName(), "");
  C->SetLocalVersionInfoFileName(RsPVDefaultVersioninfoFileName);
  auto Again = formtext::ReadForm(formtext::TextOf(F.get()));
  EXPECT_EQ(dynamic_cast<TKxProgramVersionCheck*>(Again->FindComponent("ReviewCheck"))->GetLocalVersionInfoFileName(),
            RsPVDefaultVersioninfoFileName);
}

TEST(ReviewChoiceDialog, TheNewVersionTextWrapsWithinItsLabel) {
  TKxProgramVersionCheck C(nullptr);
  C.SetApplicationVersionInfo("Sample Application", "1.0");
  auto* R = new TKxProgramVersionInfo(C.RemoteProgramVersionHistory());
  R->SetProgramVersion("1.4");
  C.RemoteProgramVersionHistory()->AddVersion(R);
  Integer Width = 0, Height = 0;
  // The label is measured inside the hook, while the dialog exists; the hook then cancels so that
  // the call returns.
  Application->SetModalHook([&](TCustomForm* F) {
    if (auto* L = dynamic_cast<TLabel*>(F->FindComponent("NewVersionLabel"))) {
      Width = L->Width();
      Height = L->Height();
    }
    F->SetModalResult(mrCancel);
  });
  // Passed by reference: the dialog reports the chosen release type through it, so a cancel must
  // leave the starting value.
  TKxProgramReleaseType T = prtBeta;
  EXPECT_EQ(C.GetRemoteVersionOperation(T), rvoIgnore);
  Application->SetModalHook(nullptr);
  EXPECT_EQ(T, prtBeta) << "a cancel leaves the release type";
  EXPECT_EQ(Width, 350);
  EXPECT_EQ(Height, 45);
}

TEST(ReviewChoiceDialog, EnterTakesTheOfferAndEscapeCancels) {
  TKxProgramVersionCheck C(nullptr);
  C.SetApplicationVersionInfo("Sample", "1.0");
  // Admits the beta 1.2, the newer of the two releases added below, beside the production release
  // 1.1.
  C.SetAllowedReleaseType(prtBeta);
  for (auto [V, T] : {std::pair{"1.1", prtProduction}, std::pair{"1.2", prtBeta}}) {
    auto* R = new TKxProgramVersionInfo(C.RemoteProgramVersionHistory());
    R->SetProgramVersion(V);
    R->SetProgramReleaseType(T);
    C.RemoteProgramVersionHistory()->AddVersion(R);
  }
  struct Case {
    Integer Key;
    TKxRemoteVersionOperation Result;
  } Cases[] = {{VK_RETURN, rvoCopyInstall}, {VK_ESCAPE, rvoIgnore}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Key);
    Application->SetModalHook([&](TCustomForm* F) {
      // The focus on the offered release, as a user would click it first.
      if (auto* R = dynamic_cast<TWinControl*>(F->FindComponent("RadioButton1"))) R->SetFocus();
      SimulateKeyPress(K.Key);
      testsupport::Pump();
      // If the key did not close the dialog, this ends the modal loop, so the test fails on the
      // result instead of hanging.
      if (F->ModalResult() == mrNone) F->SetModalResult(mrAbort);
    });
    // Neither release is an alpha, so prtBeta after Enter can only have been set by the dialog.
    TKxProgramReleaseType T = prtAlpha;
    EXPECT_EQ(C.GetRemoteVersionOperation(T), K.Result);
    if (K.Result != rvoIgnore) {
      EXPECT_EQ(T, prtBeta);
    }
  }
  Application->SetModalHook(nullptr);
}

// A check on the private HTTP server whose list offers one newer release,
// the installer at RemotePath/RemoteName; the choice dialog is answered
// "download only".
class ReviewCheckRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name goes into the list file and the local folder; Publish builds the same file
    // name from it.
    Tag = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    Check = std::make_unique<TKxProgramVersionCheck>(nullptr);
    Http = new TKxProgramVersionHTTPLocation(Check.get());
    Http->GetVersionInfoLocationPathList()->Add(nettest::HttpUrl("/files"));
    Http->SetVersionInfoFileName("review-" + Tag + ".ini");
    Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
        [this](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP,
               const String& LF) {
          // Runs ahead of the transfer and gets the remote file name, because the list and the
          // installer both come through this event. A test that sets no OnFetch gets the plain
          // download.
          if (OnFetch) OnFetch(RF);
          return L->DownloadUrl(RP, RF, LP, LF);
        });
    Check->SetLocationHTTP(Http);
    Check->SetLocationType(pvltHTTP);
    Check->SetLocalDirectory(ReviewVcFolder(Tag));
    Check->SetApplicationVersionInfo("Sample", "1.0");
    Application->SetModalHook([](TCustomForm* F) {
      if (F->GetName() != "ProgramVersionCheckDialog") return;
      auto* Op = dynamic_cast<TRadioGroup*>(F->FindComponent("Operation"));
      Op->SetItemIndex(1);
      F->SetModalResult(mrOk);
    });
  }
  // Some tests have freed the check already; resetting the empty pointer again does nothing.
  void TearDown() override {
    Application->SetModalHook(nullptr);
    Check.reset();
    ClearDialogAnswers();
    ClearShownDialogs();
  }
  // Has to be called before Execute, which fetches the file written here.
  void Publish(const String& RemotePath, const String& RemoteName) {
    TKxProgramVersionCheck Writer(nullptr);
    auto* R = new TKxProgramVersionInfo(Writer.RemoteProgramVersionHistory());
    R->SetProgramVersion("2.0");
    R->SetProgramLocationPath(RemotePath);
    R->SetProgramLocationFileName(RemoteName);
    Writer.RemoteProgramVersionHistory()->AddVersion(R);
    Writer.StoreRemoteVersionHistoryToFile(hffIni, nettest::ServedDir() + "/review-" + Tag + ".ini");
  }
  String Tag;
  std::unique_ptr<TKxProgramVersionCheck> Check;
  // Owned by Check, so the pointer is dangling once Check is reset.
  TKxProgramVersionHTTPLocation* Http = nullptr;
  std::function<void(const String&)> OnFetch;
};

TEST_F(ReviewCheckRun, ADownloadThatStallsEndsWhenCancelledOrWhenTheCheckGoes) {
  Publish(nettest::HttpUrl(""), "slow");
  // The cancel comes first because the second round destroys the check, and the loop cannot go on
  // without it.
  for (bool ByCancel : {true, false}) {
    SCOPED_TRACE(ByCancel ? "cancel button" : "check freed");
    Check->SetLastCheck(0);
    QueueMessageAnswer(mrOk);  // the failed download's box
    Check->Execute();
    ASSERT_FALSE(Check->Thread()->Terminated()) << "the download runs";
    nettest::PumpUntil([] { return false; }, 0.3);
    auto T0 = std::chrono::steady_clock::now();
    if (ByCancel) {
      auto* F = dynamic_cast<TKxThreadSimpleDialogForm*>(Check->Thread()->DialogForm());
      ASSERT_NE(F, nullptr);
      ASSERT_TRUE(F->CancelButton()->Visible());
      SimulateClick(testsupport::At(F->CancelButton(), 10, 10));
      testsupport::Pump();
      EXPECT_TRUE(Check->Thread()->Terminating()) << "the click reached the button";
      EXPECT_TRUE(nettest::PumpUntil([&] { return Check->Thread()->Terminated(); }, 20));
      EXPECT_EQ(Check->DownloadedFileName(), "");
    } else {
      // The destructor itself has to stop the running download, and the time limit below covers
      // how long that takes.
      Check.reset();
    }
    // The server never sends the rest: only the stop ends the download.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count(), 20.0);
    if (!Check) break;
  }
}

TEST_F(ReviewCheckRun, TheProgramMayEndWhileItDownloads) {
  Publish(nettest::HttpUrl(""), "slow");
  Check->Execute();
  ASSERT_FALSE(Check->Thread()->Terminated());
  // The program ends: its forms go in turn, the download's dialog among
  // them, then the check.
  while (Screen->CustomFormCount() > 0) delete Screen->CustomForms(Screen->CustomFormCount() - 1);
  // Started after the forms are gone, so only the check's own destruction is timed.
  auto T0 = std::chrono::steady_clock::now();
  Check.reset();
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count(), 20.0);
  EXPECT_TRUE(ShownDialogs().empty()) << "nothing is asked on the way out";
}

TEST_F(ReviewCheckRun, ADroppedDownloadIsReportedAndLeavesNoFile) {
  Publish(nettest::HttpUrl("/drop/100000"), "3000");
  QueueMessageAnswer(mrOk);
  Check->Execute();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Check->Thread()->Terminated(); }, 10));
  EXPECT_EQ(Check->DownloadedFileName(), "");
  ASSERT_FALSE(ShownDialogs().empty());
  EXPECT_EQ(ShownDialogs().back().DlgType, mtError) << ShownDialogs().back().Text;
  EXPECT_FALSE(FileExists(Check->GetLocalDirectory() + "/3000"));
  // Neither the final name nor the temporary one may be left behind by the broken transfer.
  EXPECT_FALSE(FileExists(Check->GetLocalDirectory() + "/3000" + RsPVTempFileNameExtension));
}

TEST_F(ReviewCheckRun, TheListMayChangeWhileTheInstallerDownloads) {
  nettest::WriteFile(nettest::ServedDir() + "/review-setup.sh", "#!/bin/sh\n");
  Publish(nettest::HttpUrl("/files"), "review-setup.sh");
  // Atomic because the download's thread sets it while the test's thread polls it.
  std::atomic<bool> Waiting{false};
  OnFetch = [&](const String& RF) {
    if (RF != "review-setup.sh") return;
    Waiting = true;
    // Holds the installer's download back long enough for the list to be cleared before the
    // transfer begins.
    Sleep(300);
  };
  QueueMessageAnswer(mrOk);
  Check->Execute();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Waiting.load(); }, 5));
  // The application reads another list meanwhile.
  Check->RemoteProgramVersionHistory()->Clear();
  ASSERT_TRUE(nettest::PumpUntil([&] { return Check->Thread()->Terminated(); }, 10));
  // The list is empty by now, so the file name must have been taken from it before the download.
  EXPECT_EQ(Check->DownloadedFileName(), Check->GetLocalDirectory() + "/review-setup.sh");
  EXPECT_EQ(ShownDialogs().back().Text, Format(RsPVCDownloadSuccessfulInstallManually, {Check->DownloadedFileName()}));
}

TEST_F(ReviewCheckRun, AHandlerMayFreeTheCheckWhileTheListIsFetched) {
  Publish(nettest::HttpUrl("/files"), "none.sh");
  // The application frees the check (and with it the location) from the
  // location's event, once the list is there.
  Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
      [this](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP,
             const String& LF) {
        String R = L->DownloadUrl(RP, RF, LP, LF);
        // Destroys the location whose event is running. Only the local string R is used
        // afterwards, so neither L nor the captured pointer may be touched below this line.
        Check.reset();
        return R;
      });
  // The handler empties Check in the middle of the call, so the call goes through a plain pointer,
  // which must not be used after Execute.
  TKxProgramVersionCheck* Raw = Check.get();
  Raw->Execute();
  EXPECT_EQ(Check, nullptr);
}

}  // namespace
