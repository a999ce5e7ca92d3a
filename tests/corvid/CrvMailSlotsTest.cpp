// Mail slots: messages between two slot objects of this process and from
// another process, polled by the server's timer on the frozen clock.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <vector>

#include "../support/FormSupport.h"
#include "CrvServicesSupport.h"
#include "KxcMailSlots.h"

using namespace crvsvc;
using namespace kx;

namespace {

// A slot name no other run of the tests uses at the same time.
String CrvSlotName(const char* Tag) { return String("crv-") + Tag + "-" + IntToStr(Integer(::getpid())); }

struct CrvMailSlots : ::testing::Test {
  std::unique_ptr<TKxcMailSlotServer> Server;
  std::unique_ptr<TKxcMailSlotClient> Client;
  std::vector<String> Got;
  void SetUp() override {
    FreezeTickCount(true);
    Server = std::make_unique<TKxcMailSlotServer>(nullptr);
    Client = std::make_unique<TKxcMailSlotClient>(nullptr);
    Server->SetMailSlotName(CrvSlotName("one"));
    Client->SetMailSlotName(Server->GetMailSlotName());
    Server->OnNewMessage = [this](TObject*, const String& M) { Got.push_back(M); };
  }
  void TearDown() override {
    Server.reset();
    FreezeTickCount(false);
  }
  void Tick() {
    AdvanceTickCount(Server->Timer()->GetInterval());
    testsupport::Pump();
  }
};

TEST_F(CrvMailSlots, Defaults) {
  TKxcMailSlotServer S(nullptr);
  TKxcMailSlotClient C(nullptr);
  EXPECT_EQ(S.GetMailSlotName(), "MailSlot");
  EXPECT_EQ(C.GetMailSlotName(), "MailSlot");
  EXPECT_EQ(C.GetServerName(), "");
  EXPECT_EQ(S.Timer()->GetInterval(), 1000u);
  EXPECT_FALSE(S.Timer()->GetEnabled());
}

TEST_F(CrvMailSlots, MessagesArriveOnTheTimerInOrder) {
  EXPECT_FALSE(Client->Send("before")) << "no server holds the slot yet";
  Server->Open();
  EXPECT_TRUE(Server->Timer()->GetEnabled());
  EXPECT_TRUE(Client->Send("first"));
  EXPECT_TRUE(Client->Send("second"));
  EXPECT_TRUE(Client->Send(""));
  EXPECT_TRUE(Got.empty()) << "nothing before the tick";
  Tick();
  // Both waiting messages come with one tick (no backlog of one a second);
  // the empty one fires nothing.
  EXPECT_EQ(Got, (std::vector<String>{"first", "second"}));
  EXPECT_EQ(Server->LastMessage(), "") << "the empty one came last";
  Client->Send("third");
  Tick();
  EXPECT_EQ(Server->LastMessage(), "third");
  Tick();
  EXPECT_EQ(Server->LastMessage(), "");
  EXPECT_EQ(Got.size(), 3u);
  Server->Close();
  EXPECT_FALSE(Client->Send("after")) << "a closed slot takes nothing";
}

TEST_F(CrvMailSlots, AFullSlotReportsFailure) {
  Server->Open();
  // Without polling the slot fills up: each message that could not be
  // written says so, and each one reported written arrives.
  Integer Sent = 0, Refused = 0;
  for (Integer I = 0; I < 2000 && Refused == 0; ++I) (Client->Send("m" + IntToStr(I)) ? Sent : Refused)++;
  EXPECT_GT(Refused, 0);
  Tick();
  for (Integer I = 0; I < 20 && Integer(Got.size()) < Sent; ++I) Tick();
  EXPECT_EQ(Integer(Got.size()), Sent);
  // A message larger than a slot can carry is refused too.
  EXPECT_FALSE(Client->Send(String(8 * 1024 * 1024, 'x')));
}

TEST_F(CrvMailSlots, NamesAndServers) {
  Server->Open();
  // A second server of the same slot is refused; the first keeps working.
  TKxcMailSlotServer Second(nullptr);
  Second.SetMailSlotName(Server->GetMailSlotName());
  EXPECT_THROW(Second.Open(), Exception);
  EXPECT_TRUE(Client->Send("still"));
  Tick();
  EXPECT_EQ(Got, std::vector<String>{"still"});

  for (const char* Bad : {"", "..", "a/b", "../../etc"}) {
    TKxcMailSlotServer S(nullptr);
    S.SetMailSlotName(Bad);
    EXPECT_THROW(S.Open(), Exception) << Bad;
    Client->SetMailSlotName(Bad);
    EXPECT_THROW(Client->Send("x"), EKxcMailSlotError) << Bad;
  }
  Client->SetMailSlotName(Server->GetMailSlotName());
  for (const char* Local : {"", ".", "localhost", "\\\\."}) {
    Client->SetServerName(Local);
    EXPECT_TRUE(Client->IsLocal()) << Local;
  }
  Client->SetServerName("far-away-host");
  EXPECT_THROW(Client->Send("x"), EKxcMailSlotError);
}

TEST_F(CrvMailSlots, AStaleSlotIsTakenOver) {
  // A server that ended without closing leaves its socket file behind.
  const String Path = KxcMailSlotPath(Server->GetMailSlotName());
  const int Fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  sockaddr_un A{};
  A.sun_family = AF_UNIX;
  std::memcpy(A.sun_path, Path.c_str(), Path.size());
  ASSERT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)), 0);
  ::close(Fd);
  ASSERT_EQ(::access(Path.c_str(), F_OK), 0);
  ASSERT_NO_THROW(Server->Open());
  EXPECT_TRUE(Client->Send("again"));
  Tick();
  EXPECT_EQ(Got, std::vector<String>{"again"});
}

TEST_F(CrvMailSlots, AHandlerMayFreeTheServer) {
  Server->Open();
  Client->Send("one");
  Client->Send("two");
  Integer Calls = 0;
  Server->OnNewMessage = [&](TObject*, const String&) {
    ++Calls;
    Server.reset();
  };
  Tick();
  EXPECT_EQ(Calls, 1);
  EXPECT_EQ(Server, nullptr);
}

TEST_F(CrvMailSlots, ErrorCatchSendsTheException) {
  Server->Open();
  std::vector<String> Boxes;
  Application->SetMessageBoxHook([&](const String& Text, const String&, UINT) {
    Boxes.push_back(Text);
    return IDOK;
  });
  auto* C = new TKxcMailSlotClient(nullptr);
  C->SetMailSlotName(Server->GetMailSlotName());
  // As loading the client from a form file does.
  Application->OnException = TExceptionEvent::Bind<&TKxcMailSlotClient::ErrorCatch>(C);
  try {
    throw Exception("disk on fire");
  } catch (Exception&) {
    Application->HandleException(nullptr);
  }
  Tick();
  ASSERT_EQ(Got.size(), 1u);
  const String& M = Got[0];
  EXPECT_EQ(M.rfind("/" + TKxcMailSlotClient::UserName() + "/", 0), 0u) << M;
  EXPECT_NE(M.find("/disk on fire"), String::npos) << M;
  EXPECT_EQ(M.size() - M.find("/disk on fire"), 13u);
  EXPECT_EQ(Boxes.size(), 1u) << "the exception is still shown";
  delete C;
  EXPECT_FALSE(Application->OnException.Assigned()) << "a freed client leaves no handler behind";
  Application->SetMessageBoxHook(nullptr);
}

TEST_F(CrvMailSlots, AMessageFromAnotherProcess) {
  Server->Open();
  const TCrvChildResult R = CrvRunChild("CrvMailSlotChild.*", "KX_CRV_SLOT_CHILD", Server->GetMailSlotName());
  EXPECT_EQ(R.ExitCode, 0) << R.Output << R.Error;
  Tick();
  EXPECT_EQ(Got, (std::vector<String>{"from the child", "and once more"}));
}

// Runs only as the child of the test above.
TEST(CrvMailSlotChild, SendsToTheParent) {
  const char* Slot = std::getenv("KX_CRV_SLOT_CHILD");
  if (!Slot) GTEST_SKIP() << "runs as a child of CrvMailSlots.AMessageFromAnotherProcess";
  TKxcMailSlotClient C(nullptr);
  C.SetMailSlotName(Slot);
  EXPECT_TRUE(C.Send("from the child"));
  EXPECT_TRUE(C.Send("and once more"));
}

}  // namespace
