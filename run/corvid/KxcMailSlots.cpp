// Mail slots over Unix datagram sockets.
#include "KxcMailSlots.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "DateUtils.h"
#include "KxSysUtils.h"
#include "SysUtils.h"

namespace kx {

const String RsETKxcMailSlotServerErrorCreatingChan = "Error creating the mail slot";
const String RsETKxcMailSlotServerErrorGatheringInf = "Error gathering the mail slot information";
const String RsETKxcMailSlotServerErrorReadingMessa = "Error reading a message from the mail slot";

VCL_CLASS(EKxcMailSlotError, Exception)

namespace {

// A private folder: ours, a real folder, open to nobody else.
void SlotCheckPrivate(const String& Folder) {
  struct stat St;
  if (::lstat(Folder.c_str(), &St) != 0)
    throw EKxcMailSlotError("Cannot use the runtime folder \"" + Folder + "\": " + SysErrorMessage(errno));
  if (!S_ISDIR(St.st_mode) || St.st_uid != ::geteuid() || (St.st_mode & 077) != 0)
    throw EKxcMailSlotError("The runtime folder \"" + Folder + "\" is not a private folder of this user");
}

void SlotMakePrivate(const String& Folder) {
  if (::mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EKxcMailSlotError("Cannot create the runtime folder \"" + Folder + "\": " + SysErrorMessage(errno));
  SlotCheckPrivate(Folder);
}

bool SlotAddress(const String& Path, sockaddr_un& A) {
  std::memset(&A, 0, sizeof(A));
  A.sun_family = AF_UNIX;
  if (Path.size() >= sizeof(A.sun_path)) return false;
  std::memcpy(A.sun_path, Path.data(), Path.size());
  return true;
}

class TSlotSocket {
 public:
  TSlotSocket() : Fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
  ~TSlotSocket() {
    if (Fd >= 0) ::close(Fd);
  }
  int Release() {
    int F = Fd;
    Fd = -1;
    return F;
  }
  int Fd;
};

// Whether a server answers at Path (a datagram connect succeeds only while
// a socket is bound there).
bool SlotInUse(const String& Path) {
  sockaddr_un A;
  if (!SlotAddress(Path, A)) return false;
  TSlotSocket S;
  return S.Fd >= 0 && ::connect(S.Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)) == 0;
}

}  // namespace

String KxcUserRuntimeFolder(const String& Sub) {
  String Base;
  if (const char* X = std::getenv("XDG_RUNTIME_DIR"); X && *X) {
    // One that is not ours and private (another user's after su, one open
    // to others, a missing one) is passed over.
    try {
      SlotCheckPrivate(X);
      Base = X;
    } catch (EKxcMailSlotError&) {
    }
  }
  if (Base.empty()) {
    Base = "/tmp/kx-runtime-" + IntToStr(Integer(::geteuid()));
    SlotMakePrivate(Base);
  }
  const String Folder = Base + "/" + Sub;
  SlotMakePrivate(Folder);
  return Folder;
}

String KxcMailSlotPath(const String& SlotName) {
  if (SlotName.empty() || SlotName == "." || SlotName == ".." || SlotName.find('/') != String::npos ||
      SlotName.find('\\') != String::npos || SlotName.find('\0') != String::npos)
    throw EKxcMailSlotError("\"" + SlotName + "\" is no valid mail slot name");
  const String Path = KxcUserRuntimeFolder("kx-mailslots") + "/" + SlotName;
  sockaddr_un A;
  if (!SlotAddress(Path, A)) throw EKxcMailSlotError("The mail slot name \"" + SlotName + "\" is too long");
  return Path;
}

// ---------------------------------------------------------------------------
// The server
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcMailSlotServer, TKxComponent, &DefaultFactory<TKxcMailSlotServer>, {
  using C = TKxcMailSlotServer;
  RegisterEventType("TOnNewMessage", TOnNewMessage::Signature());
  Published<C>(Rec)
      .Prop("MailSlotName", &C::GetMailSlotName, &C::SetMailSlotName)
      .Prop("OnNewMessage", &C::OnNewMessage);
})

TKxcMailSlotServer::TKxcMailSlotServer(TComponent* AOwner) : TKxComponent(AOwner) {
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1000);
  FTimer->SetOnTimer(TNotifyEvent::Bind<&TKxcMailSlotServer::TimerTick>(this));
}

TKxcMailSlotServer::~TKxcMailSlotServer() {
  *FAlive = false;
  Close();
}

void TKxcMailSlotServer::Loaded() {
  TKxComponent::Loaded();
  if (!ComponentState().Contains(csDesigning)) Open();
}

void TKxcMailSlotServer::Open() {
  Close();
  String Path;
  try {
    Path = KxcMailSlotPath(FMailSlotName);
  } catch (EKxcMailSlotError& E) {
    throw Exception(RsETKxcMailSlotServerErrorCreatingChan + ": " + E.Message());
  }
  sockaddr_un A;
  SlotAddress(Path, A);
  // A socket file left by a server that ended without closing is taken
  // over; one a running server holds is not.
  if (SlotInUse(Path))
    throw Exception(RsETKxcMailSlotServerErrorCreatingChan + ": \"" + FMailSlotName + "\" is in use");
  ::unlink(Path.c_str());
  TSlotSocket S;
  if (S.Fd < 0 || ::bind(S.Fd, reinterpret_cast<sockaddr*>(&A), sizeof(A)) != 0)
    throw Exception(RsETKxcMailSlotServerErrorCreatingChan + ": " + SysErrorMessage(errno));
  FHandle = S.Release();
  FPath = Path;
  struct stat St;
  if (::lstat(Path.c_str(), &St) == 0) {
    FFileDev = UInt64(St.st_dev);
    FFileIno = UInt64(St.st_ino);
  }
  FTimer->SetEnabled(true);
}

void TKxcMailSlotServer::Close() {
  if (FTimer) FTimer->SetEnabled(false);
  if (FHandle < 0) return;
  ::close(FHandle);
  FHandle = -1;
  // Another server that raced us for the slot may have put its own socket
  // there: that one stays.
  struct stat St;
  if (::lstat(FPath.c_str(), &St) == 0 && UInt64(St.st_dev) == FFileDev && UInt64(St.st_ino) == FFileIno)
    ::unlink(FPath.c_str());
  FPath.clear();
  FFileDev = FFileIno = 0;
}

void TKxcMailSlotServer::TimerTick(TObject*) { CheckMessages(); }

bool TKxcMailSlotServer::ReadMessage() {
  // The size of the waiting message, without taking it.
  char Probe;
  ssize_t Size = ::recv(FHandle, &Probe, 1, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
  if (Size < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    throw Exception(RsETKxcMailSlotServerErrorGatheringInf + ": " + SysErrorMessage(errno));
  }
  std::vector<char> Buffer(size_t(Size) + 1, '\0');
  ssize_t Got = ::recv(FHandle, Buffer.data(), size_t(Size), MSG_DONTWAIT);
  if (Got < 0) throw Exception(RsETKxcMailSlotServerErrorReadingMessa + ": " + SysErrorMessage(errno));
  // The text runs up to its NUL (or the end of a message without one).
  FLastMessage = String(Buffer.data());
  return true;
}

void TKxcMailSlotServer::CheckMessages() {
  // Everything waiting now is taken, so a sender faster than the tick
  // builds no backlog; a bound keeps one tick short under a flood.
  std::shared_ptr<bool> Alive = FAlive;
  for (Integer N = 0; N < 256 && FHandle >= 0; ++N) {
    if (!ReadMessage()) {
      // A tick that found nothing leaves no last message.
      if (N == 0) FLastMessage.clear();
      return;
    }
    if (!FLastMessage.empty() && OnNewMessage) {
      const String Text = FLastMessage;
      OnNewMessage(this, Text);
      if (!*Alive) return;
    }
  }
}

// ---------------------------------------------------------------------------
// The client
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcMailSlotClient, TKxComponent, &DefaultFactory<TKxcMailSlotClient>, {
  using C = TKxcMailSlotClient;
  RegisterEventType("TOnNewMessage", TOnNewMessage::Signature());
  Published<C>(Rec)
      .Prop("ServerName", &C::GetServerName, &C::SetServerName)
      .Prop("MailSlotName", &C::GetMailSlotName, &C::SetMailSlotName)
      .Prop("OnNewMessage", &C::OnNewMessage);
})

TKxcMailSlotClient::TKxcMailSlotClient(TComponent* AOwner) : TKxComponent(AOwner) {}

TKxcMailSlotClient::~TKxcMailSlotClient() {
  if (Application && Application->OnException == TExceptionEvent::Bind<&TKxcMailSlotClient::ErrorCatch>(this))
    Application->OnException = nullptr;
}

void TKxcMailSlotClient::Loaded() {
  TKxComponent::Loaded();
  if (!ComponentState().Contains(csDesigning) && Application)
    Application->OnException = TExceptionEvent::Bind<&TKxcMailSlotClient::ErrorCatch>(this);
}

bool TKxcMailSlotClient::IsLocal() const {
  String S = FServerName;
  while (S.size() >= 2 && S[0] == '\\' && S[1] == '\\') S.erase(0, 2);
  if (S.empty() || S == "." || SameText(S, "localhost")) return true;
  const String Me = GetComputerName();
  return !Me.empty() && SameText(S, Me);
}

bool TKxcMailSlotClient::Send(const String& Text) {
  if (!IsLocal())
    throw EKxcMailSlotError("Mail slots on other computers are not supported: cannot send to \"" + FServerName +
                            "\"");
  const String Path = KxcMailSlotPath(FMailSlotName);
  sockaddr_un A;
  SlotAddress(Path, A);
  TSlotSocket S;
  if (S.Fd < 0) return false;
  // A copy of the text with its terminating NUL, as one datagram.
  std::vector<char> Data(Text.begin(), Text.end());
  Data.push_back('\0');
  ssize_t Sent = ::sendto(S.Fd, Data.data(), Data.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&A), sizeof(A));
  return Sent == ssize_t(Data.size());
}

String TKxcMailSlotClient::UserName() {
  std::vector<char> Buf(4096);
  passwd Pw, *Found = nullptr;
  if (::getpwuid_r(::geteuid(), &Pw, Buf.data(), Buf.size(), &Found) == 0 && Found && Found->pw_name)
    return Found->pw_name;
  if (const char* U = std::getenv("USER")) return U;
  return String();
}

void TKxcMailSlotClient::ErrorCatch(TObject*, Exception* E) {
  const String Text = "/" + UserName() + "/" + FormatDateTime("hh:nn", Now()) + "/" + (E ? E->Message() : String());
  try {
    Send(Text);
  } catch (Exception&) {
    // The exception being handled is what the user must see; a slot that
    // cannot take it changes nothing about that.
  }
  if (Application && E) Application->ShowException(E);
}

}  // namespace kx
