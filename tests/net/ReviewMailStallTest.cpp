// Sending mail to a server that accepts the connection and then stops
// answering fails after the stall limit with a clear message instead of
// blocking the caller.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "KxMail.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;

namespace {

// A loopback server that accepts one connection, optionally greets and
// answers the client's first line, and then says nothing more. It hangs up
// after HangUpSeconds at the latest (far later than the tests allow a send
// under a one-second limit), so a client without a stall limit still comes
// back, with some other error.
class TReviewSilentServer {
 public:
  TReviewSilentServer(bool Greet, int HangUpSeconds) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListen, reinterpret_cast<sockaddr*>(&A), sizeof A);
    listen(FListen, 1);
    socklen_t L = sizeof A;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&A), &L);
    FPort = ntohs(A.sin_port);
    FThread = std::thread([this, Greet, HangUpSeconds] {
      const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(HangUpSeconds);
      auto Left = [&] {
        return int(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(End - std::chrono::steady_clock::now()).count()));
      };
      pollfd P{FListen, POLLIN, 0};
      while (!FStop && poll(&P, 1, 50) == 0 && Left() > 0) {
      }
      if (FStop || !(P.revents & POLLIN)) return;
      int C = accept(FListen, nullptr, nullptr);
      if (C < 0) return;
      if (Greet) {
        const char Hello[] = "220 silent.example ESMTP\r\n";
        (void)!write(C, Hello, sizeof Hello - 1);
        char Buf[512];
        pollfd Q{C, POLLIN, 0};
        if (poll(&Q, 1, Left()) > 0 && read(C, Buf, sizeof Buf) > 0) {
          const char Ehlo[] = "250 silent.example\r\n";
          (void)!write(C, Ehlo, sizeof Ehlo - 1);
        }
      }
      // From here on: silence, reading nothing, until the client goes or
      // the hang-up time comes.
      while (!FStop && Left() > 0) {
        pollfd Q{C, POLLRDHUP, 0};
        if (poll(&Q, 1, 50) > 0 && (Q.revents & (POLLRDHUP | POLLHUP | POLLERR))) break;
      }
      close(C);
    });
  }
  ~TReviewSilentServer() {
    FStop = true;
    FThread.join();
    close(FListen);
  }
  int Port() const { return FPort; }

 private:
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

TEST(ReviewMailStall, TheStallLimitDefaultsToHalfAMinute) {
  TKxMail M(nullptr);
  EXPECT_EQ(M.GetStallTimeout(), 30);
}

TEST(ReviewMailStall, AServerThatStopsAnsweringFailsTheSendAfterTheLimit) {
  struct {
    const char* Name;
    bool Greet;
  } Cases[] = {{"silent from the start", false}, {"silent after its greeting", true}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TReviewSilentServer Server(C.Greet, 40);
    TKxMail M(nullptr);
    M.SetSmtpServer("smtp://127.0.0.1:" + std::to_string(Server.Port()));
    M.SetSenderAddress("me@example.org");
    M.GetRecipient()->AddRecipient("ann@example.org", "Ann");
    M.GetBody()->Add("Hello");
    M.SetStallTimeout(1);
    const auto Start = std::chrono::steady_clock::now();
    String Message;
    try {
      M.SendMail(false);
      ADD_FAILURE() << "the send did not fail";
    } catch (const EZebMapiError& E) {
      Message = E.Message();
    }
    const auto Took = std::chrono::steady_clock::now() - Start;
    // Not before the limit, and long before the server's own hang-up.
    EXPECT_GE(Took, std::chrono::milliseconds(900));
    EXPECT_LT(Took, std::chrono::seconds(20));
    EXPECT_NE(Message.find("stopped answering"), String::npos) << Message;
    EXPECT_NE(Message.find("1 seconds"), String::npos) << Message;
  }
}

TEST(ReviewMailStall, OnErrorHearsOfTheStallInsteadOfARaise) {
  TReviewSilentServer Server(false, 40);
  TKxMail M(nullptr);
  M.SetSmtpServer("smtp://127.0.0.1:" + std::to_string(Server.Port()));
  M.SetSenderAddress("me@example.org");
  M.GetRecipient()->AddRecipient("ann@example.org");
  M.SetStallTimeout(1);
  std::vector<Cardinal> Codes;
  M.OnError = [&](TKxMail*, Cardinal Code) { Codes.push_back(Code); };
  const auto Start = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(M.SendMail(false));
  EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
  EXPECT_EQ(Codes, (std::vector<Cardinal>{KX_MAIL_E_FAILURE}));
}

}  // namespace
