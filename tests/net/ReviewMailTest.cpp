// The mail component against the private SMTP server with long and Unicode
// header texts and odd attachment names, the Maildir names of messages read,
// and the forms guarded while a call runs.
#include <gtest/gtest.h>

#include <dirent.h>

#include <memory>

#include "KxMail.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

String ReviewMailDir(const String& Name) {
  String D = nettest::ScratchDir() + "/review-mail-" + Name;
  ForceDirectories(D);
  return D;
}

const nettest::TServerProcess& ReviewSmtp() {
  static nettest::TServerProcess S(
      {nettest::Python(), String(KX_TEST_DATA) + "/mail_server.py", ReviewMailDir("inbox")});
  return S;
}

// The names of the files in a Maildir subfolder.
std::vector<String> ReviewMailNames(const String& Folder) {
  std::vector<String> R;
  if (DIR* D = opendir(Folder.c_str())) {
    while (dirent* E = readdir(D))
      if (E->d_name[0] != '.') R.push_back(E->d_name);
    closedir(D);
  }
  std::sort(R.begin(), R.end());
  return R;
}

// Sends one message to a fresh Maildir of its own and reads it back.
class ReviewMailRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    Box = ReviewMailDir("inbox");
    Send.SetSmtpServer("smtp://127.0.0.1:" + std::to_string(ReviewSmtp().Port()));
    Send.SetSenderAddress("me@example.org");
    Send.GetRecipient()->AddRecipient("ann@example.org", "Ann");
    Read.SetMailFolder(Box);
    Read.SetAttachmentFolder(ReviewMailDir(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Read.SetReadOptions({roFifo, roPeek, roAttachments});
    Read.LogOn();
  }
  // Sends, waits for the message with this subject and reads it.
  bool SendAndRead() {
    Send.SendMail(false);
    const String Subject = Send.GetSubject();
    return nettest::PumpUntil(
        [&] {
          if (Read.FindFirstMail()) do {
              Read.ReadMail();
              if (Read.GetSubject() == Subject) return true;
            } while (Read.FindNextMail());
          return false;
        },
        10);
  }
  String Box;
  TKxMail Send{nullptr}, Read{nullptr};
};

TEST_F(ReviewMailRoundTrip, LongSubjectsArriveWhole) {
  String Unicode;
  for (int I = 0; I < 300; ++I) Unicode += "äö";  // 1200 bytes
  String Ascii;
  for (int I = 0; I < 300; ++I) Ascii += "word ";
  Ascii += "end";
  for (const String& S : {Unicode, Ascii, String(1200, 'x')}) {
    SCOPED_TRACE(S.substr(0, 12));
    Send.SetSubject(S);
    ASSERT_NO_THROW(ASSERT_TRUE(SendAndRead()));
    EXPECT_EQ(Read.GetSubject(), S);
  }
}

TEST_F(ReviewMailRoundTrip, OddAttachmentNamesComeBackAsTheirOwnFiles) {
  String Dir = ReviewMailDir("odd-files");
  String LongName(150, 'n');
  LongName += "ü.txt";
  struct Case {
    String Name;
    String Saved;  // the name of the saved file
  } Cases[] = {
      {"quote \"x\" back\\slash.txt", "quote \"x\" back_slash.txt"},
      {"Grüße; name=evil.txt", "Grüße; name=evil.txt"},
      {"x\"; filename=\"evil.txt", "x\"; filename=\"evil.txt"},
      {LongName, LongName},
      {"..", "attachment"},
  };
  Integer N = 0;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    String Sub = Dir + "/" + IntToStr(++N);
    ForceDirectories(Sub);
    String Path = Sub + "/" + C.Name;
    if (C.Name == "..") Path = Sub + "/..";  // a folder: refused before sending
    nettest::WriteFile(Path, "content of " + C.Name);
    Send.GetAttachment()->Clear();
    Send.GetAttachment()->Add(Path);
    Send.SetSubject("attachment " + IntToStr(N));
    if (C.Name == "..") {
      EXPECT_THROW(Send.SendMail(false), EZebMapiError);
      continue;
    }
    ASSERT_TRUE(SendAndRead());
    ASSERT_EQ(Read.GetAttachment()->Count(), 1);
    EXPECT_EQ(ExtractFileName(Read.GetAttachment()->Strings(0)), C.Saved);
    EXPECT_EQ(nettest::ReadFile(Read.GetAttachment()->Strings(0)), "content of " + C.Name);
  }
}

TEST(ReviewMailFolder, ReadingMarksTheMessageSeenKeepingItsNameAndFlags) {
  String Box = ReviewMailDir("flags");
  for (const char* Sub : {"/new", "/cur", "/tmp"}) ForceDirectories(Box + Sub);
  const String Message = "From: a@b\r\nSubject: s\r\n\r\nbody\r\n";
  nettest::WriteFile(Box + "/new/1700000000.A1.host", Message);
  nettest::WriteFile(Box + "/cur/1700000001.B2.host:2,RF", Message);
  nettest::WriteFile(Box + "/cur/1700000002.C3.host:2,S", Message);
  TKxMail M(nullptr);
  M.SetMailFolder(Box);
  M.SetReadOptions({roFifo});
  M.LogOn();
  std::vector<String> Ids;
  if (M.FindFirstMail()) do {
      Ids.push_back(M.GetSeedMessageID());
      M.ReadMail();
    } while (M.FindNextMail());
  EXPECT_EQ(Ids.size(), 3u);
  EXPECT_EQ(ReviewMailNames(Box + "/new"), std::vector<String>{});
  EXPECT_EQ(ReviewMailNames(Box + "/cur"),
            (std::vector<String>{"1700000000.A1.host:2,S", "1700000001.B2.host:2,FRS", "1700000002.C3.host:2,S"}));
  // Read messages are still found by their identifiers; unread-only skips them.
  M.SetSeedMessageID("1700000001.B2.host");
  EXPECT_NO_THROW(M.ReadMail());
  M.SetReadOptions({roFifo, roUnreadOnly});
  EXPECT_FALSE(M.FindFirstMail());
  // A folder that does not exist holds no messages and is no error.
  M.SetMailFolder(Box + "/missing");
  EXPECT_FALSE(M.FindFirstMail());
}

// Opens the guard of the forms the way a call does.
class ReviewGuardedMail : public TKxMail {
 public:
  using TKxMail::TKxMail;
  void Guard() { SaveTaskWindowsState(); }
  void Unguard() { RestoreTaskWindowsState(); }
};

TEST(ReviewMailForms, AFormFreedWhileGuardedIsSkippedAndTheOthersComeBack) {
  std::unique_ptr<TForm> A(CreateNewForm<TForm>(nullptr)), B(CreateNewForm<TForm>(nullptr));
  TForm* C = CreateNewForm<TForm>(nullptr);
  B->SetEnabled(false);
  ReviewGuardedMail M(nullptr);
  M.Guard();
  EXPECT_FALSE(A->Enabled());
  EXPECT_FALSE(C->Enabled());
  delete C;  // freed while the call runs
  M.Unguard();
  EXPECT_TRUE(A->Enabled());
  EXPECT_FALSE(B->Enabled());
  // A form made meanwhile: the states stay as the call left them.
  M.Guard();
  std::unique_ptr<TForm> D(CreateNewForm<TForm>(nullptr));
  M.Unguard();
  EXPECT_FALSE(A->Enabled());
  EXPECT_TRUE(D->Enabled());
  A->SetEnabled(true);
}

}  // namespace
