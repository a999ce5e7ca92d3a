// The workers of the HTTP, HTTPS and FTP grabbers, over libcurl's multi
// interface so that a stop wakes a transfer that waits on the network.
#include <curl/curl.h>
#include <sys/socket.h>

#include <exception>
#include <mutex>

#include "KxNetConst.h"
#include "KxUrlGrabbers.h"
#include "KxUrlGrabbers.internal.h"
#include "SysUtils.h"

namespace kx {

namespace {

// Constructed at load time, before a grab can start a worker, because libcurl's global set-up
// belongs ahead of its use by several threads. Grab looks at Ok and reports an error when the
// set-up failed; the clean-up runs only after a successful set-up.
struct TCurlLibrary {
  TCurlLibrary() { Ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }
  ~TCurlLibrary() {
    if (Ok) curl_global_cleanup();
  }
  bool Ok = false;
} CurlLibrary;

// A snapshot of the grabber's settings, taken in the main thread when the
// grab starts, so the worker never reads fields the application may write.
struct TKxNetSettings {
  TKxUrlGrabberClass Class = nullptr;
  String Url, Agent, UserName, Password;
  // 0 leaves the port out of the request URL, so libcurl uses the scheme's own; a port given in
  // the URL wins over this one.
  Cardinal Port = 0;
  TKxProxyMode ProxyMode = pmSysConfig;
  String ProxyAddresses, ProxyIgnoreList, ProxyUserName, ProxyPassword;
  String Referer;
  bool Ftp = false, Https = false;
  bool Verify = true;
  String AuthorityFile;
  bool Passive = true, Ascii = false;
};

// The canonical order of the notifications up to the response.
const Integer StatusOrder[] = {KX_STATUS_RESOLVING_NAME,      KX_STATUS_NAME_RESOLVED,   KX_STATUS_CONNECTING_TO_SERVER,
                               KX_STATUS_CONNECTED_TO_SERVER, KX_STATUS_SENDING_REQUEST, KX_STATUS_REQUEST_SENT,
                               KX_STATUS_RECEIVING_RESPONSE,  KX_STATUS_RESPONSE_RECEIVED};
constexpr Integer StageCount = Integer(sizeof(StatusOrder) / sizeof(StatusOrder[0]));
// Gives the position in StatusOrder: code 20 gives 2, code 40 gives 6. A code outside the table,
// such as KX_STATUS_REDIRECT, gives -1, which Reach treats as nothing to do.
Integer StageOf(Integer Code) {
  for (Integer I = 0; I < StageCount; ++I)
    if (StatusOrder[I] == Code) return I;
  return -1;
}

String Replaced(String S, const String& What, const String& With) {
  // An empty What would match at every position and the loop would not end. The search resumes
  // behind the inserted text, so replacing "*" by "***" ends as well.
  if (What.empty()) return S;
  for (size_t P = S.find(What); P != String::npos; P = S.find(What, P + With.size())) S.replace(P, What.size(), With);
  return S;
}

// Takes the length because libcurl's header data is not zero-terminated. The bare "\r\n" that
// closes a header block becomes empty, which Header relies on.
String TrimLine(const char* P, size_t N) {
  String S(P, N);
  while (!S.empty() && (S.back() == '\r' || S.back() == '\n' || S.back() == ' ')) S.pop_back();
  return S;
}

// The first entry of a proxy list ("host:port", or "scheme=host:port"
// entries separated by ";" or blanks), preferring the one for Scheme.
String ProxyFor(const String& List, const String& Scheme) {
  String First, Match;
  size_t I = 0;
  while (I < List.size()) {
    size_t J = List.find_first_of("; ", I);
    String Entry = List.substr(I, J == String::npos ? String::npos : J - I);
    I = J == String::npos ? List.size() : J + 1;
    if (Entry.empty()) continue;
    size_t Eq = Entry.find('=');
    if (Eq == String::npos) {
      if (First.empty()) First = Entry;
    } else if (SameText(Entry.substr(0, Eq), Scheme) && Match.empty()) {
      Match = Entry.substr(Eq + 1);
    }
  }
  // For "p:1;https=q:2", scheme "https" gives "q:2" and "http" gives "p:1". Entries for other
  // schemes are skipped, so "ftp=r:3" alone gives an empty result for "http".
  return Match.empty() ? First : Match;
}

String NoProxyList(const String& Ignore) {
  String Out;
  size_t I = 0;
  while (I < Ignore.size()) {
    size_t J = Ignore.find_first_of("; ,", I);
    String Entry = Ignore.substr(I, J == String::npos ? String::npos : J - I);
    I = J == String::npos ? Ignore.size() : J + 1;
    if (Entry.empty()) continue;
    if (SameText(Entry, "<local>")) Entry = "localhost,127.0.0.1,::1";
    Out += (Out.empty() ? "" : ",") + Entry;
  }
  return Out;
}

// One transfer. Grab drives libcurl in the worker thread, and libcurl calls the static callbacks
// from within that same thread, so the progress fields need no lock. Only FMulti is also used by
// whoever stops the worker, hence FMultiLock.
class TKxCurlGrabberThread : public TKxCustomUrlGrabberThread {
 public:
  TKxCurlGrabberThread(TKxCustomUrlGrabber* G, TKxNetSettings S) : TKxCustomUrlGrabberThread(G), FSet(std::move(S)) {}

 protected:
  // curl_multi_wakeup may be called from another thread and ends the wait in curl_multi_poll
  // early. The lock keeps the multi handle from being freed during the call.
  void TerminatedSet() override {
    std::lock_guard<std::mutex> Lock(FMultiLock);
    if (FMulti) curl_multi_wakeup(FMulti);
  }

  void Grab() override;

 private:
  // Releases the handles however Grab is left, exceptions included. The order matters: the easy
  // handle leaves the multi handle before it is freed, the header list outlives the easy handle
  // that points to it, and FMulti is cleared under the lock before the multi handle goes, so
  // TerminatedSet cannot wake a freed one.
  struct THandles {
    CURL* Easy = nullptr;
    CURLM* Multi = nullptr;
    curl_slist* Headers = nullptr;
    TKxCurlGrabberThread* Owner = nullptr;
    ~THandles() {
      if (Multi && Easy) curl_multi_remove_handle(Multi, Easy);
      if (Easy) curl_easy_cleanup(Easy);
      if (Headers) curl_slist_free_all(Headers);
      if (Multi) {
        {
          std::lock_guard<std::mutex> Lock(Owner->FMultiLock);
          Owner->FMulti = nullptr;
        }
        curl_multi_cleanup(Multi);
      }
    }
  };

  // Runs Fn inside a libcurl callback: nothing may unwind through libcurl,
  // so an exception is kept and raised again once the call returns.
  template <class F>
  bool Guarded(F&& Fn) {
    // After a first exception later callbacks do nothing but fail, so the original cause is the
    // one kept for Grab to raise.
    if (FPending) return false;
    try {
      Fn();
      return true;
    } catch (...) {
      FPending = std::current_exception();
      return false;
    }
  }
  void Reach(Integer Code);
  void ResponseReady();
  String Scrubbed(const String& Msg) const {
    return Replaced(Replaced(Msg, FSet.Password, "***"), FSet.ProxyPassword, "***");
  }

  static curl_socket_t OpenSocket(void* P, curlsocktype, curl_sockaddr* A);
  static int PreRequest(void* P, char*, char*, int, int);
  static size_t Header(char* B, size_t Size, size_t N, void* P);
  static size_t Body(char* B, size_t Size, size_t N, void* P);
  static int Info(void* P, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  TKxNetSettings FSet;
  std::mutex FMultiLock;
  CURLM* FMulti = nullptr;  // under FMultiLock
  CURL* FEasy = nullptr;
  std::exception_ptr FPending;
  // Index in StatusOrder of the last code reported, -1 before the first.
  Integer FStage = -1;
  bool FReady = false;
  bool FInHeaders = false;
  // Tells a redirect that libcurl follows from a 3xx response without a target, such as 304, which
  // is handled as an ordinary response.
  bool FHasLocation = false;
  long FCode = 0;
  String FStatusText;
  String FLastReply;
  Int64 FTotal = 0;
  Int64 FReported = -1;  // BytesRead at the last progress event
  TStream* FStream = nullptr;
};

// Reports every stage skipped on the way to Code, so the events keep their order even when libcurl
// gives no sign of some. From stage 2 (code 20), reaching code 40 reports 21, 30, 31 and 40; a
// stage already passed reports nothing.
void TKxCurlGrabberThread::Reach(Integer Code) {
  Integer Target = StageOf(Code);
  while (FStage < Target) {
    ++FStage;
    DoStatus(StatusOrder[FStage]);
  }
}

// Called from the end of a header block, from the first body data and once more after the
// transfer, since FTP has no header block and an empty file no body. FReady lets only the first
// call through.
void TKxCurlGrabberThread::ResponseReady() {
  if (FReady) return;
  FReady = true;
  Reach(KX_STATUS_RESPONSE_RECEIVED);
  curl_off_t Length = -1;
  curl_easy_getinfo(FEasy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length);
  // libcurl gives -1 for an unknown length, which is passed on as 0.
  Int64 Size = Length > 0 ? Int64(Length) : 0;
  SetSize(Size);
  // Reserves the memory at once instead of growing piece by piece; sizes of 2 GiB (2147483648) and
  // up are left to grow.
  if (auto* M = dynamic_cast<TMemoryStream*>(FStream); M && Size > 0 && Size < (Int64(1) << 31)) M->SetCapacity(Size);
  if (!FSet.Ftp) {
    String Code = IntToStr(Integer(FCode));
    Sync([Code](TKxCustomUrlGrabber* G) {
      if (auto* H = dynamic_cast<TKxHttpUrlGrabber*>(G)) H->SetHttpStatus(Code);
    });
  }
  SetGrabberStatus(gsGrabbing);
}

// libcurl asks for a socket once it has an address to connect to, so the name is resolved by then.
// Further sockets, such as FTP's data connection, find these stages passed and report nothing.
// CURL_SOCKET_BAD makes the connection attempt fail.
curl_socket_t TKxCurlGrabberThread::OpenSocket(void* P, curlsocktype, curl_sockaddr* A) {
  auto* T = static_cast<TKxCurlGrabberThread*>(P);
  if (!T->Guarded([T] {
        T->Reach(KX_STATUS_NAME_RESOLVED);
        T->Reach(KX_STATUS_CONNECTING_TO_SERVER);
      }))
    return CURL_SOCKET_BAD;
  if (!T->GoingOn()) return CURL_SOCKET_BAD;
  return ::socket(A->family, A->socktype | SOCK_CLOEXEC, A->protocol);
}

// Runs when the connection stands, TLS included, and before the request goes out. On a kept
// connection OpenSocket is not called, and Reach fills in what is still due.
int TKxCurlGrabberThread::PreRequest(void* P, char*, char*, int, int) {
  auto* T = static_cast<TKxCurlGrabberThread*>(P);
  bool Ok = T->Guarded([T] { T->Reach(KX_STATUS_SENDING_REQUEST); });
  return Ok && T->GoingOn() ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

size_t TKxCurlGrabberThread::Header(char* B, size_t Size, size_t N, void* P) {
  auto* T = static_cast<TKxCurlGrabberThread*>(P);
  size_t Len = Size * N;
  bool Ok = T->Guarded([T, B, Len] {
    String Line = TrimLine(B, Len);
    if (T->FSet.Ftp) {
      if (!Line.empty()) T->FLastReply = Line;
      // Replies before this stage belong to the greeting and login, not to the requested file.
      if (T->FStage >= StageOf(KX_STATUS_SENDING_REQUEST)) T->Reach(KX_STATUS_RECEIVING_RESPONSE);
      return;
    }
    if (Line.compare(0, 5, "HTTP/") == 0) {
      T->Reach(KX_STATUS_RECEIVING_RESPONSE);
      T->FInHeaders = true;
      T->FHasLocation = false;
      // "HTTP/1.1 404 Not Found" gives the text "404 Not Found" and the code 404; a status that is
      // not a number gives 0.
      size_t Sp = Line.find(' ');
      T->FStatusText = Sp == String::npos ? Line : Line.substr(Sp + 1);
      T->FCode = StrToIntDef(T->FStatusText.substr(0, 3), 0);
      return;
    }
    // "location:" has 9 characters, so a header with an empty value does not count as a redirect
    // target.
    if (T->FInHeaders && Line.size() > 9 && SameText(Line.substr(0, 9), "location:")) T->FHasLocation = true;
    if (Line.empty() && T->FInHeaders) {
      T->FInHeaders = false;
      // An interim response such as 100 is followed by another status line, so nothing is ready
      // yet.
      if (T->FCode >= 100 && T->FCode < 200) return;
      if (T->FCode >= 300 && T->FCode < 400 && T->FHasLocation) {
        // Completes this response's events before the redirect event. Going back to stage 2
        // afterwards lets the next response report 21 to 41 again without repeating 10 to 20.
        T->Reach(KX_STATUS_RESPONSE_RECEIVED);
        T->DoStatus(KX_STATUS_REDIRECT);
        // The next request goes over a new or a kept connection.
        T->FStage = StageOf(KX_STATUS_CONNECTING_TO_SERVER);
        return;
      }
      T->ResponseReady();
    }
  });
  // Any count other than Len makes libcurl abort the transfer; this is how an exception or a stop
  // gets out of the callback.
  return Ok && T->GoingOn() ? Len : 0;
}

size_t TKxCurlGrabberThread::Body(char* B, size_t Size, size_t N, void* P) {
  auto* T = static_cast<TKxCurlGrabberThread*>(P);
  size_t Len = Size * N;
  bool Ok = T->Guarded([T, B, Len] {
    T->ResponseReady();
    T->FStream->WriteBuffer(B, Integer(Len));
    T->FTotal += Int64(Len);
    T->SetBytesRead(T->FTotal);
    // One progress event a block: what arrives in small pieces is reported
    // once a block's worth has come in (and at the end).
    if (T->FTotal - T->FReported >= KxNetworkBlockSize || T->FReported < 0) {
      // If the first piece has 16384 bytes it is reported at once, because FReported is -1; the
      // next event comes at 278528 bytes or more.
      T->FReported = T->FTotal;
      T->DoProgress();
    }
  });
  return Ok && T->GoingOn() ? Len : 0;
}

// libcurl also calls this while no data arrives, so a stop is noticed on a silent connection. A
// nonzero result aborts the transfer.
int TKxCurlGrabberThread::Info(void* P, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* T = static_cast<TKxCurlGrabberThread*>(P);
  return T->FPending || !T->GoingOn() ? 1 : 0;
}

void TKxCurlGrabberThread::Grab() {
  String Host, Path, User, Pass;
  Cardinal Port = 0;
  String Marker = FSet.Class->GetSupportedProtocolMarker();
  FSet.Class->ParseUrl(FSet.Url, Marker, Host, Path, User, Pass, Port);
  // Credentials and port in the URL win; the grabber's properties only fill the gaps.
  if (User.empty()) User = FSet.UserName;
  if (Pass.empty()) Pass = FSet.Password;
  if (Port == 0) Port = FSet.Port;
  ErrorText.clear();
  SetGrabberStatus(gsConnecting);
  THandles H;
  H.Owner = this;
  if (CurlLibrary.Ok) H.Easy = curl_easy_init();
  if (H.Easy) H.Multi = curl_multi_init();
  // Multi is created only if the library and the easy handle are there, so this one test covers
  // all three failures.
  if (!H.Multi) {
    Error(RsENoTransferLayer);
    return;
  }
  FEasy = H.Easy;
  {
    std::lock_guard<std::mutex> Lock(FMultiLock);
    FMulti = H.Multi;
  }
  // A stop that came before FMulti was set had nothing to wake, so it is looked for here; a later
  // one wakes the poll.
  if (Terminated()) return;
  // Credentials never go into the URL text, so no message can show them.
  String Target = Marker + Host + (Port ? ":" + IntToStr(Integer(Port)) : String()) + "/" + Path;
  // Starts empty so that an empty first byte later means libcurl left no text of its own.
  char ErrorBuffer[CURL_ERROR_SIZE] = {0};
  CURL* E = H.Easy;
  // libcurl copies string options, so the temporaries may go; the header list is not copied and
  // stays in H.
  curl_easy_setopt(E, CURLOPT_URL, Target.c_str());
  curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorBuffer);
  // Keeps libcurl from using signals, which do not suit a process with several threads.
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_BUFFERSIZE, KxNetworkBlockSize);
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, FSet.Ftp ? "ftp" : "http,https");
  curl_easy_setopt(E, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(E, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(E, CURLOPT_PREREQFUNCTION, &PreRequest);
  curl_easy_setopt(E, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(E, CURLOPT_HEADERFUNCTION, &Header);
  curl_easy_setopt(E, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(E, CURLOPT_WRITEFUNCTION, &Body);
  curl_easy_setopt(E, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(E, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(E, CURLOPT_XFERINFOFUNCTION, &Info);
  curl_easy_setopt(E, CURLOPT_XFERINFODATA, this);
  if (!User.empty()) curl_easy_setopt(E, CURLOPT_USERNAME, User.c_str());
  if (!Pass.empty()) curl_easy_setopt(E, CURLOPT_PASSWORD, Pass.c_str());
  String Proxy, NoProxy;
  switch (FSet.ProxyMode) {
    // An empty proxy string also overrides a proxy set in the environment, which leaving the
    // option unset would not.
    case pmNoProxy: curl_easy_setopt(E, CURLOPT_PROXY, ""); break;
    case pmSysConfig: break;  // the environment's proxy settings, as libcurl reads them
    case pmManual:
      Proxy = ProxyFor(FSet.ProxyAddresses, FSet.Ftp ? "ftp" : (FSet.Https ? "https" : "http"));
      NoProxy = NoProxyList(FSet.ProxyIgnoreList);
      curl_easy_setopt(E, CURLOPT_PROXY, Proxy.c_str());
      curl_easy_setopt(E, CURLOPT_NOPROXY, NoProxy.c_str());
      break;
  }
  bool ProxyCredentials = FSet.Ftp ? FSet.ProxyMode == pmManual : FSet.ProxyMode != pmNoProxy;
  if (ProxyCredentials) {
    curl_easy_setopt(E, CURLOPT_PROXYUSERNAME, FSet.ProxyUserName.c_str());
    curl_easy_setopt(E, CURLOPT_PROXYPASSWORD, FSet.ProxyPassword.c_str());
  }
  if (FSet.Ftp) {
    // Active mode: "-" lets libcurl pick the local address the server connects back to.
    if (!FSet.Passive) curl_easy_setopt(E, CURLOPT_FTPPORT, "-");
    if (FSet.Ascii) curl_easy_setopt(E, CURLOPT_TRANSFERTEXT, 1L);
  } else {
    curl_easy_setopt(E, CURLOPT_USERAGENT, FSet.Agent.c_str());
    if (!FSet.Referer.empty()) curl_easy_setopt(E, CURLOPT_REFERER, FSet.Referer.c_str());
    curl_easy_setopt(E, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(E, CURLOPT_MAXREDIRS, 20L);
    // An HTTPS grab never leaves TLS (and its checks) through a redirect.
    curl_easy_setopt(E, CURLOPT_REDIR_PROTOCOLS_STR, FSet.Https ? "https" : "http,https");
    H.Headers = curl_slist_append(H.Headers, "Pragma: no-cache");
    H.Headers = curl_slist_append(H.Headers, "Cache-Control: no-cache");
    curl_easy_setopt(E, CURLOPT_HTTPHEADER, H.Headers);
  }
  // Certificates and host names are checked unless the application turned
  // that off for this grabber.
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, FSet.Verify ? 1L : 0L);
  // 2 is the value that demands a certificate matching the host name.
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, FSet.Verify ? 2L : 0L);
  if (!FSet.AuthorityFile.empty()) curl_easy_setopt(E, CURLOPT_CAINFO, FSet.AuthorityFile.c_str());

  // Must exist before the first curl_multi_perform, since Body writes to it.
  FStream = CreateStream();
  DoStatus(KX_STATUS_RESOLVING_NAME);
  // Records that code 10 is out, so the next Reach starts with 11.
  FStage = 0;
  curl_multi_add_handle(H.Multi, E);
  int Running = 1;
  while (Running) {
    if (curl_multi_perform(H.Multi, &Running) != CURLM_OK) break;
    if (FPending || !GoingOn() || !Running) break;
    // Waits for network activity, a wake-up from TerminatedSet or one second, whichever is first,
    // so the stop conditions are checked again even on an idle connection.
    curl_multi_poll(H.Multi, nullptr, 0, 1000, nullptr);
  }
  CURLcode Result = CURLE_OK;
  bool Done = false;
  int Left = 0;
  while (CURLMsg* M = curl_multi_info_read(H.Multi, &Left)) {
    if (M->msg == CURLMSG_DONE) {
      Result = M->data.result;
      Done = true;
    }
  }
  // The order of these checks matters: an exception or a stop in a callback also shows up as a
  // libcurl error, so both are dealt with before Result is taken for a transfer failure.
  if (FPending) std::rethrow_exception(FPending);
  if (Terminated()) return;
  if (!Continue) {
    SetGrabberStatus(gsStopping);
    return;
  }
  if (!Done || Result != CURLE_OK) {
    String Msg = ErrorBuffer[0] ? String(ErrorBuffer) : String(curl_easy_strerror(Done ? Result : CURLE_FAILED_INIT));
    Msg = Format(RsETransferFailedFmt, {Msg});
    if (FSet.Ftp && !FLastReply.empty()) Msg = Format(RsEServerSaidFmt, {Msg, FLastReply});
    Error(Scrubbed(Msg));
    return;
  }
  ResponseReady();
  // Reports the rest after the last full block. For an empty file FReported is -1 and FTotal 0, so
  // it still gets one event.
  if (FReported != FTotal) {
    FReported = FTotal;
    DoProgress();
  }
  // libcurl counts a 404 with a complete body as a success, so the status code is tested here; FTP
  // failures arrive through Result.
  if (!FSet.Ftp && FCode >= 400) {
    // An error page is no download: it is reported, not delivered.
    Error(Scrubbed(Format(RsEHttpStatusFmt, {FStatusText})));
    return;
  }
  DoStatus(KX_STATUS_REQUEST_COMPLETE);
  SetGrabberStatus(gsStopping);
  // Asked again after the events above, so a stop made by then keeps Ended from running.
  if (!GoingOn()) return;
  Ended();
  DoStatus(KX_STATUS_CLOSING_CONNECTION);
}

// Copies what the network grabbers have in common; the callers add their own fields, and the rest
// keep the defaults of TKxNetSettings.
TKxNetSettings ProxySettings(TKxProxyingUrlGrabber* G) {
  TKxNetSettings S;
  S.Class = G->GetGrabberClass();
  S.Url = G->GetUrl();
  S.Agent = G->GetAgent();
  S.UserName = G->GetUserName();
  S.Password = G->GetPassword();
  S.Port = G->GetPort();
  S.ProxyMode = G->GetProxyMode();
  S.ProxyAddresses = G->GetProxyAddresses();
  S.ProxyIgnoreList = G->GetProxyIgnoreList();
  S.ProxyUserName = G->GetProxyUserName();
  S.ProxyPassword = G->GetProxyPassword();
  return S;
}

}  // namespace

TKxCustomUrlGrabberThread* TKxHttpUrlGrabber::CreateGrabberThread() {
  TKxNetSettings S = ProxySettings(this);
  S.Referer = FReferer;
  // Clears the previous grab's code, so GetHttpStatus cannot mistake it for this one's.
  FHttpStatus.clear();
  // The HTTPS grabber inherits this method, hence the cast. A plain HTTP grab keeps Verify at
  // true, which counts when a redirect leads it to https.
  if (auto* Secure = dynamic_cast<TKxHttpsUrlGrabber*>(this)) {
    S.Https = true;
    S.Verify = Secure->GetVerifyCertificate();
    S.AuthorityFile = Secure->GetCertificateAuthorityFile();
  }
  return new TKxCurlGrabberThread(this, std::move(S));
}

TKxCustomUrlGrabberThread* TKxFtpUrlGrabber::CreateGrabberThread() {
  TKxNetSettings S = ProxySettings(this);
  S.Ftp = true;
  S.Passive = FPassive;
  S.Ascii = FMode == hmAscii;
  return new TKxCurlGrabberThread(this, std::move(S));
}

}  // namespace kx
