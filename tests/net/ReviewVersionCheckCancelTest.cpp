// A version check's download cancelled from its progress dialog says that
// it was cancelled, not that the transfer failed.
#include <gtest/gtest.h>

#include <memory>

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

// Runs a full version check against the private HTTP server, which offers 2.0 to an application at
// 1.0. One check object writes the list file, and a second fetches it and starts the installer
// download. The modal hook answers the choice dialog, and the progress dialog's cancel button is
// then clicked while the transfer is still running. The hook, the queued answers and the recorded
// dialogs are global, so the test clears them when it ends.
TEST(ReviewVersionCheckCancel, ACancelledDownloadIsReportedAsCancelled) {
  const String Dir = nettest::ScratchDir() + "/review-vc-cancel";
  ForceDirectories(Dir);
  {
    TKxProgramVersionCheck Writer(nullptr);
    auto* R = new TKxProgramVersionInfo(Writer.RemoteProgramVersionHistory());
    R->SetProgramVersion("2.0");
    R->SetProgramLocationPath(nettest::HttpUrl(""));
    R->SetProgramLocationFileName("slow");  // a download that never ends by itself
    Writer.RemoteProgramVersionHistory()->AddVersion(R);
    Writer.StoreRemoteVersionHistoryToFile(hffIni, nettest::ServedDir() + "/review-vc-cancel.ini");
  }
  auto Check = std::make_unique<TKxProgramVersionCheck>(nullptr);
  auto* Http = new TKxProgramVersionHTTPLocation(Check.get());
  Http->GetVersionInfoLocationPathList()->Add(nettest::HttpUrl("/files"));
  Http->SetVersionInfoFileName("review-vc-cancel.ini");
  Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
      [](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP, const String& LF) {
        return L->DownloadUrl(RP, RF, LP, LF);
      });
  Check->SetLocationHTTP(Http);
  Check->SetLocationType(pvltHTTP);
  Check->SetLocalDirectory(Dir);
  Check->SetApplicationVersionInfo("Sample", "1.0");
  Check->SetLastCheck(0);
  Application->SetModalHook([](TCustomForm* F) {
    if (F->GetName() != "ProgramVersionCheckDialog") return;
    dynamic_cast<TRadioGroup*>(F->FindComponent("Operation"))->SetItemIndex(1);  // download only
    F->SetModalResult(mrOk);
  });
  ClearShownDialogs();
  // Queued before the run because the closing message box opens while the test is pumping and
  // cannot answer it itself.
  QueueMessageAnswer(mrOk);
  Check->Execute();
  ASSERT_FALSE(Check->Thread()->Terminated()) << "the download runs";
  // The condition is never true, so this pumps for the whole 0.3 seconds and gives the progress
  // dialog time to appear.
  nettest::PumpUntil([] { return false; }, 0.3);
  auto* F = dynamic_cast<TKxThreadSimpleDialogForm*>(Check->Thread()->DialogForm());
  ASSERT_NE(F, nullptr);
  SimulateClick(testsupport::At(F->CancelButton(), 10, 10));
  testsupport::Pump();
  // The served download does not end by itself, so reaching the terminated state within the limit
  // shows that the click stopped it.
  EXPECT_TRUE(nettest::PumpUntil([&] { return Check->Thread()->Terminated(); }, 5));
  EXPECT_EQ(Check->DownloadedFileName(), "");
  ASSERT_FALSE(ShownDialogs().empty());
  EXPECT_EQ(ShownDialogs().back().Text, RsPVCDownloadCancelled);
  EXPECT_EQ(ShownDialogs().back().DlgType, mtInformation);
  for (const auto& D : ShownDialogs()) EXPECT_EQ(D.Text.find("Callback"), String::npos) << D.Text;
  Application->SetModalHook(nullptr);
  Check.reset();
  ClearDialogAnswers();
  ClearShownDialogs();
}

}  // namespace
