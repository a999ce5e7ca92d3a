// The installer that starts is the one whose signature verified: the file
// in the download folder may be replaced afterwards without changing what
// runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "../support/FormSupport.h"
#include "KxProgramVersionCheck.h"
#include "KxThread.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Signs a shell script with a fresh Ed25519 key, serves it beside its signature and lets the
// version check download and start it. The script blocks on a go file, so the test can replace the
// downloaded file while the installer is already running. Only then is the go file written, and
// the script reports its own path and its present content through the marker file. The order of
// run, swap and go is what gives the result its meaning.
TEST(ReviewVersionCheckInstallerCopy, AFileSwappedAfterTheCheckIsNotWhatStarts) {
  const String Dir = nettest::ScratchDir() + "/review-vc-copy";
  ForceDirectories(Dir);
  const String Key = Dir + "/key.pem";
  ASSERT_EQ(nettest::RunQuiet("openssl genpkey -algorithm ed25519 -out " + Key), 0);
  ASSERT_EQ(nettest::RunQuiet("openssl pkey -in " + Key + " -pubout -out " + Dir + "/key.pub"), 0);
  const String Go = Dir + "/go", Marker = Dir + "/ran";
  // Leftovers of an earlier run would spoil the order: an old go file releases the script at once,
  // and an old marker ends the wait before anything has run.
  DeleteFile(Go);
  DeleteFile(Marker);
  // The installer waits for the go file, then records where it was started
  // from and what that file holds then.
  const String Script = "#!/bin/sh\nwhile [ ! -e '" + Go + "' ]; do sleep 0.02; done\n"
                        "{ printf '%s\\n' \"$0\"; cat \"$0\"; } > '" + Marker + ".part'\n"
                        "mv '" + Marker + ".part' '" + Marker + "'\n";
  const String Served = nettest::ServedDir() + "/review-copy-setup.sh";
  nettest::WriteFile(Served, Script);
  ASSERT_EQ(nettest::RunQuiet("openssl pkeyutl -sign -rawin -inkey " + Key + " -in " + Served + " -out " + Served +
                              ".sig"),
            0);
  {
    TKxProgramVersionCheck Writer(nullptr);
    auto* R = new TKxProgramVersionInfo(Writer.RemoteProgramVersionHistory());
    R->SetProgramVersion("2.0");
    R->SetProgramLocationFileName("review-copy-setup.sh");
    Writer.RemoteProgramVersionHistory()->AddVersion(R);
    Writer.StoreRemoteVersionHistoryToFile(hffIni, nettest::ServedDir() + "/review-copy.ini");
  }
  auto Check = std::make_unique<TKxProgramVersionCheck>(nullptr);
  auto* Http = new TKxProgramVersionHTTPLocation(Check.get());
  Http->GetVersionInfoLocationPathList()->Add(nettest::HttpUrl("/files"));
  Http->SetVersionInfoFileName("review-copy.ini");
  Http->OnLoadFileFromRemote = TKxLoadFileFromRemoteHTTPEvent(
      [](TKxProgramVersionHTTPLocation* L, const String& RP, const String& RF, const String& LP, const String& LF) {
        return L->DownloadUrl(RP, RF, LP, LF);
      });
  Check->SetLocationHTTP(Http);
  Check->SetLocationType(pvltHTTP);
  const String Local = Dir + "/downloads";
  Check->SetLocalDirectory(Local);
  Check->SetApplicationVersionInfo("Sample", "1.0");
  // The public half of the key that signed the served script, so the signature check has to
  // succeed for the installer to start.
  Check->SetSignaturePublicKey(nettest::ReadFile(Dir + "/key.pub"));
  Application->SetModalHook([](TCustomForm* F) {
    if (F->GetName() != "ProgramVersionCheckDialog") return;
    dynamic_cast<TRadioGroup*>(F->FindComponent("Operation"))->SetItemIndex(2);  // copy and install
    F->SetModalResult(mrOk);
  });
  QueueMessageAnswer(mrYes);  // install now
  Check->Execute();
  // When the thread has ended the installer is already running, but it still waits for the go
  // file.
  ASSERT_TRUE(nettest::PumpUntil([&] { return Check->Thread()->Terminated(); }, 10));
  Application->SetModalHook(nullptr);
  ASSERT_GT(Check->InstallerProcessID(), 0) << (ShownDialogs().empty() ? "" : ShownDialogs().back().Text);
  ASSERT_EQ(Check->DownloadedFileName(), Local + "/review-copy-setup.sh");

  // Whoever can write the download folder replaces the checked file.
  const String Swap = Local + "/swap";
  nettest::WriteFile(Swap, "#!/bin/sh\necho tampered\n");
  // The rename puts a new file under the old name. The script reads itself again by path, so one
  // started from the download folder would now report the tampered text.
  ASSERT_EQ(::rename(Swap.c_str(), Check->DownloadedFileName().c_str()), 0);
  nettest::WriteFile(Go, "");
  // The script fills a .part file and renames it at the end, so an existing marker is complete and
  // can be read at once.
  ASSERT_TRUE(nettest::PumpUntil([&] { return FileExists(Marker); }, 10));
  const String Ran = nettest::ReadFile(Marker);
  // The first line is the script's path, and what follows is the file's content.
  const size_t Eol = Ran.find('\n');
  ASSERT_NE(Eol, String::npos) << Ran;
  const String Started = Ran.substr(0, Eol);
  EXPECT_EQ(Ran.substr(Eol + 1), Script) << "started from " << Started;
  // With start position 0, rfind returns 0 only if the path begins with the download folder.
  EXPECT_NE(Started.rfind(Local, 0), 0u) << Started;
  // The started copy lies in a folder only this user can enter.
  struct stat St {};
  ASSERT_EQ(::stat(ExtractFileDir(Started).c_str(), &St), 0) << Started;
  EXPECT_EQ(St.st_mode & 0777, 0700u);
  EXPECT_EQ(St.st_uid, ::geteuid());
  // Cleans up only a copy outside the download folder. The file goes first because rmdir removes
  // only empty folders.
  if (Started.rfind(Local, 0) != 0) {
    DeleteFile(Started);
    ::rmdir(ExtractFileDir(Started).c_str());
  }
  ClearDialogAnswers();
  ClearShownDialogs();
}

}  // namespace
