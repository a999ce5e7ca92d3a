// The mail component against a private SMTP server (Debian's aiosmtpd) that
// delivers into a Maildir folder the component then reads.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxMail.h"
#include "NetTestSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"

using namespace vcl;
using namespace kx;

namespace {

// Tests TKxMail end to end: one component sends through a local SMTP server, which delivers into a
// Maildir folder, and another logs on to that folder and reads the message back. Other tests cover
// recipient lists, refused messages, error events, drafts, name lookup and form streaming. The
// sending tests share one server and the "inbox" folder, so mail delivered by one stays there for
// those that follow. Reading needs a mail folder and LogOn before the first search.
String MailScript() { return String(KX_TEST_DATA) + "/mail_server.py"; }

// The same name gives the same folder throughout the run, which is how sender, server and reader
// meet in "inbox".
String MailBox(const String& Name) {
  String D = nettest::ScratchDir() + "/mail-" + Name;
  ForceDirectories(D);
  return D;
}

// One server per Maildir, for the test program's run.
const nettest::TServerProcess& SmtpServer() {
  // MailBox runs before the server object is finished, so the scratch folder's static is older and
  // is destroyed after the server has stopped.
  static nettest::TServerProcess S({nettest::Python(), MailScript(), MailBox("inbox")});
  return S;
}
// A loopback port nobody listens on.
Integer ClosedMailPort() {
  int S = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in A{};
  A.sin_family = AF_INET;
  A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t L = sizeof A;
  // The port is left at 0, so the system picks a free one and getsockname reads it back. The
  // socket never listens, so a connection to that port is refused.
  bind(S, reinterpret_cast<sockaddr*>(&A), sizeof A);
  getsockname(S, reinterpret_cast<sockaddr*>(&A), &L);
  close(S);
  return ntohs(A.sin_port);
}
String SmtpUrl(const nettest::TServerProcess& S) { return "smtp://127.0.0.1:" + std::to_string(S.Port()); }

// Waits until the folder holds N messages (delivery is asynchronous).
bool MailArrived(TKxMail& M, Integer N) {
  // Each poll counts the folder again from the first message, so M must be logged on already. The
  // scan also moves M's search position, so callers start again with FindFirstMail.
  return nettest::PumpUntil(
      [&] {
        Integer Count = 0;
        if (M.FindFirstMail())
          do ++Count;
          while (M.FindNextMail());
        return Count >= N;
      },
      10);
}

TEST(MailRecipients, DisplayNamesAndStringListsAdd) {
  TKxMail M(nullptr);
  M.GetRecipient()->AddRecipient("ann@example.org", "Ann");
  TKxMailRecipient* R = M.GetRecipient()->GetItem(M.GetRecipient()->AddRecipient("bob@example.org"));
  // Without a name, the address itself serves as the quoted display name.
  EXPECT_EQ(R->GetDisplayName(), "\"bob@example.org\" <bob@example.org>");
  TStringList L;
  L.Add("c@example.org");
  L.Add("d@example.org");
  M.GetRecipient()->Assign(&L);
  // Assigning a string list appends: two recipients plus two lines make 4. The other direction
  // appends too, so "x" plus 4 addresses gives 5 below.
  ASSERT_EQ(M.GetRecipient()->Count(), 4);
  EXPECT_EQ(M.GetRecipient()->GetItem(3)->GetAddress(), "d@example.org");
  TStringList Back;
  Back.Add("x");
  Back.Assign(M.GetRecipient());
  EXPECT_EQ(Back.Count(), 5) << "the addresses behind what the list held";
  EXPECT_FALSE(M.GetCarbonCopy()->Add()->GetValid());
}

TEST(MailSend, AMessageWithAnAttachmentArrivesAndReadsBack) {
  String Box = MailBox("inbox");
  TKxMail M(nullptr);
  M.SetSmtpServer(SmtpUrl(SmtpServer()));
  M.SetMailFolder(Box);
  M.SetSenderAddress("me@example.org");
  // A comma separates addresses in a mail header, so this name survives only if it is quoted; the
  // quotes inside Ann's name must be escaped as well.
  M.SetSenderName("Me, Myself");
  M.GetRecipient()->AddRecipient("ann@example.org", "Ann \"A\" Smith");
  M.GetCarbonCopy()->AddRecipient("bob@example.org");
  M.GetBlindCopy()->AddRecipient("secret@example.org", "Hidden");
  M.SetSubject("Grüße zum Jahr");
  M.GetBody()->Add("First line");
  M.GetBody()->Add("Zweite Zeile: äöü");
  String Attached = MailBox("files") + "/report.bin";
  // The explicit length 4 is needed because the literal starts with a NUL, which would otherwise
  // end it at once. NUL, CR LF and 0xff would show any handling of the attachment as text.
  String Bytes = nettest::Pattern(70000) + String("\0\r\n\xff", 4);
  nettest::WriteFile(Attached, Bytes);
  M.GetAttachment()->Add(Attached);
  M.SendMail(false);

  TKxMail R(nullptr);
  R.SetMailFolder(Box);
  R.SetAttachmentFolder(MailBox("saved"));
  // Peeking leaves the message unread, and the roUnreadOnly search further down depends on that.
  R.SetReadOptions({roFifo, roPeek, roAttachments});
  R.LogOn();
  // Delivery may lag behind SendMail. The checks that follow expect this to be the inbox's only
  // message, so nothing may be delivered there before this test.
  ASSERT_TRUE(MailArrived(R, 1));
  ASSERT_TRUE(R.FindFirstMail());
  R.ReadMail();
  EXPECT_EQ(R.GetSubject(), "Grüße zum Jahr");
  EXPECT_EQ(R.GetBody()->Text(), "First line\nZweite Zeile: äöü\n");
  EXPECT_EQ(R.ReadedMail().OriginatorAddress, "me@example.org");
  EXPECT_EQ(R.ReadedMail().OriginatorName, "Me, Myself");
  EXPECT_GT(R.ReadedMail().DateReceived, Now() - 1);
  EXPECT_FALSE(R.ReadedMail().ConversationID.empty());
  ASSERT_EQ(R.GetRecipient()->Count(), 1);
  EXPECT_EQ(R.GetRecipient()->GetItem(0)->GetName(), "Ann \"A\" Smith");
  ASSERT_EQ(R.GetCarbonCopy()->Count(), 1);
  EXPECT_EQ(R.GetCarbonCopy()->GetItem(0)->GetAddress(), "bob@example.org");
  EXPECT_EQ(R.GetBlindCopy()->Count(), 0) << "blind copies are not in the message";
  ASSERT_EQ(R.GetAttachment()->Count(), 1);
  EXPECT_EQ(ExtractFileName(R.GetAttachment()->Strings(0)), "report.bin");
  EXPECT_EQ(nettest::ReadFile(R.GetAttachment()->Strings(0)), Bytes);
  // The blind copy went to its recipient all the same.
  String Raw;
  // Maildir keeps fresh messages in "new" and moves seen ones to "cur", so both are searched.
  for (const char* Sub : {"/new", "/cur"})
    if (DIR* D = opendir((Box + Sub).c_str())) {
      while (dirent* E = readdir(D))
        if (E->d_name[0] != '.') Raw += nettest::ReadFile(Box + Sub + "/" + E->d_name);
      closedir(D);
    }
  EXPECT_NE(Raw.find("secret@example.org"), String::npos);
  EXPECT_EQ(Raw.find("Hidden"), String::npos);

  // After the last message: False, no seed, no error.
  while (R.FindNextMail()) {
  }
  EXPECT_EQ(R.GetSeedMessageID(), "");
  // Reading without peeking marks the message seen.
  R.SetReadOptions({roFifo, roUnreadOnly});
  // Found because the earlier read only peeked. This ReadMail has no roPeek, so it marks the
  // message seen and the next unread search comes back empty.
  ASSERT_TRUE(R.FindFirstMail());
  R.ReadMail();
  EXPECT_TRUE(R.GetAttachment()->Count() == 0) << "attachments only when asked for";
  EXPECT_FALSE(R.FindFirstMail()) << "the only unread message was read";
}

TEST(MailSend, BadMessagesAreRefusedBeforeAnythingIsSent) {
  TKxMail M(nullptr);
  EXPECT_THROW(M.LogOn(), EZebMapiError) << "no transport set up";
  M.SetSmtpServer(SmtpUrl(SmtpServer()));
  M.GetRecipient()->AddRecipient("ann@example.org");
  M.GetRecipient()->Add();  // no address
  EXPECT_THROW(M.SendMail(false), EZebMapiError);
  // Index 1 is the blank recipient. Each fault is removed before the next is tried, so that every
  // refusal has a single cause.
  M.GetRecipient()->Delete(1);
  M.GetAttachment()->Add("/nonexistent/file.txt");
  EXPECT_THROW(M.SendMail(false), EZebMapiError);
  M.GetAttachment()->Clear();
  // Line breaks in header texts would forge headers or recipients.
  for (const char* Bad : {"Hi\r\nBcc: victim@example.org", "x\ny"}) {
    M.SetSubject(Bad);
    EXPECT_THROW(M.SendMail(false), EZebMapiError) << Bad;
  }
  M.SetSubject("ok");
  // Put between angle brackets, this text would read as two addresses, <a@b> and <c@d>.
  M.GetRecipient()->AddRecipient("a@b>, <c@d");
  EXPECT_THROW(M.SendMail(false), EZebMapiError);
  M.GetRecipient()->Delete(1);
  EXPECT_THROW(M.SendMail(true), EZebMapiError) << "no send dialog here";
  EXPECT_THROW(M.Address("Pick", 3), EZebMapiError) << "no address dialog here";
  EXPECT_THROW(M.FindFirstMail(), EZebMapiError) << "no session";
}

TEST(MailSend, OnErrorGetsTheCodeOnceInsteadOfAnException) {
  TKxMail M(nullptr);
  M.SetSenderAddress("me@example.org");
  M.GetRecipient()->AddRecipient("ann@example.org");
  std::vector<Cardinal> Codes;
  M.OnError = TKxMailErrorEvent([&](TKxMail*, Cardinal C) { Codes.push_back(C); });
  M.SetSmtpServer("smtp://127.0.0.1:" + IntToStr(ClosedMailPort()));
  M.SendMail(false);
  // Exactly one code must arrive, and SendMail must return normally while a handler is set.
  EXPECT_EQ(Codes, std::vector<Cardinal>{KX_MAIL_E_FAILURE});
  // With no handler left, the same failure has to come out as an exception.
  M.OnError = nullptr;
  EXPECT_THROW(M.SendMail(false), EZebMapiError);
}

TEST(MailSend, FormsAreDisabledOnlyWhileSendingAndKeepTheirState) {
  std::unique_ptr<TForm> A(CreateNewForm<TForm>(nullptr)), B(CreateNewForm<TForm>(nullptr));
  // One form is enabled and one disabled beforehand, so simply enabling every form after the send
  // would be caught.
  B->SetEnabled(false);
  TKxMail M(nullptr);
  M.SetSmtpServer(SmtpUrl(SmtpServer()));
  M.SetSenderAddress("me@example.org");
  M.GetRecipient()->AddRecipient("ann@example.org");
  M.SendMail(false);
  EXPECT_TRUE(A->Enabled());
  EXPECT_FALSE(B->Enabled());
}

TEST(MailFolder, SavedMessagesAreFoundAndNamesResolveFromTheAddressBook) {
  TKxMail M(nullptr);
  M.SetMailFolder(MailBox("drafts"));
  M.GetRecipient()->AddRecipient("ann@example.org", "Ann");
  M.SetSubject("Draft");
  String Id = M.SaveMail("");
  ASSERT_FALSE(Id.empty());
  M.SetSubject("Draft 2");
  // Passing the earlier ID replaces that draft, so the folder ends up with one message, known by
  // the new Id2.
  String Id2 = M.SaveMail(Id);
  M.LogOn();
  ASSERT_TRUE(M.FindFirstMail());
  EXPECT_EQ(M.GetSeedMessageID(), Id2);
  M.ReadMail();
  EXPECT_EQ(M.GetSubject(), "Draft 2");
  EXPECT_FALSE(M.FindNextMail()) << "the replaced message is gone";

  M.GetAddressBook()->Add("Ann Smith <ann@example.org>");
  M.GetAddressBook()->Add("Anna Berg <anna@example.org>");
  M.GetAddressBook()->Add("bob@example.org");
  struct Case {
    // Case is ignored for "ann smith"; "ann" fits both Ann Smith and Anna Berg, so it resolves to
    // nothing, as does the unknown "carl". An entry without a name resolves to its address.
    const char *Name, *Resolved;
  } Cases[] = {{"ann smith", "Ann Smith"}, {"ann", ""}, {"bob@example.org", "bob@example.org"}, {"carl", ""}};
  for (const Case& C : Cases) EXPECT_EQ(M.ResolveName(C.Name), C.Resolved) << C.Name;
}

TEST(MailFormFiles, SettingsComeBackWithoutThePassword) {
  // The form reader creates components by class name, so the class must be registered before the
  // text is read back.
  RegisterClasses({TKxMail::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  // The form owns the component and frees it, so it is not deleted here.
  auto* M = new TKxMail(F.get());
  M->SetName("Mail1");
  M->SetSubject("s");
  M->SetPassword("hidden-pw");
  M->SetSmtpServer("smtp://host:25");
  M->SetLongMsgId(false);
  M->SetReadOptions({roHeaderOnly});
  M->GetRecipient()->AddRecipient("a@b", "A");
  M->GetAddressBook()->Add("B <b@c>");
  String Text = formtext::TextOf(F.get());
  EXPECT_EQ(Text.find("hidden-pw"), String::npos);
  auto Back = formtext::ReadForm(Text);
  auto* M2 = dynamic_cast<TKxMail*>(Back->FindComponent("Mail1"));
  ASSERT_NE(M2, nullptr) << Text;
  EXPECT_EQ(M2->GetSubject(), "s");
  EXPECT_EQ(M2->GetSmtpServer(), "smtp://host:25");
  EXPECT_FALSE(M2->GetLongMsgId());
  EXPECT_EQ(M2->GetReadOptions(), TKxMailReadOptions{roHeaderOnly});
  ASSERT_EQ(M2->GetRecipient()->Count(), 1);
  EXPECT_EQ(M2->GetRecipient()->GetItem(0)->GetName(), "A");
  EXPECT_EQ(M2->GetAddressBook()->Text(), "B <b@c>\n");
}

}  // namespace
