/*
 * Defines the FTP, HTTP, HTTPS and local file grabbers with a settings class for each, and
 * registers the grabbers while the library is loaded. CanGrab tells whether a class takes a URL,
 * CreateDefaultProperties makes its settings object, and the constructors copy such settings
 * before they set the URL. The network grabbers share DoStatus, which turns status codes into
 * events. Local files are copied by a thread class defined here, subject to a process-wide policy
 * of allowed folders. That policy sits behind one mutex and is asked both when a URL is matched
 * and when the copy starts.
 */
#include "KxUrlGrabbers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "KxNetConst.h"
#include "KxUrlGrabbers.internal.h"
#include "SysUtils.h"

namespace kx {

VCL_ENUM(TKxProxyMode, pmNoProxy, pmSysConfig, pmManual)
VCL_ENUM(TKxFtpDownloadMode, hmBinary, hmAscii)

namespace {

// A template because settings and grabbers offer the same accessors without sharing a published
// ancestor; C is the class being registered. The proxy password is marked as not stored, which
// keeps it out of saved forms.
template <class C>
void PublishProxy(Published<C>& P) {
  P.Prop("ProxyMode", &C::GetProxyMode, &C::SetProxyMode)
      .Default(pmSysConfig)
      .Prop("ProxyAddresses", &C::GetProxyAddresses, &C::SetProxyAddresses)
      .Prop("ProxyIgnoreList", &C::GetProxyIgnoreList, &C::SetProxyIgnoreList)
      .Prop("ProxyUserName", &C::GetProxyUserName, &C::SetProxyUserName)
      .Prop("ProxyPassword", &C::GetProxyPassword, &C::SetProxyPassword)
      .Stored(false);
}

// What every grabber publishes of its transfer, in the order it is stored.
template <class C>
void PublishTransfer(Published<C>& P) {
  // As with the proxy password, Password is published but not stored, so it has to be set again
  // after loading.
  P.Prop("UserName", &C::GetUserName, &C::SetUserName)
      .Prop("Password", &C::GetPassword, &C::SetPassword)
      .Stored(false)
      .Prop("FileName", &C::GetFileName, &C::SetFileName)
      .Prop("OutputMode", &C::GetOutputMode, &C::SetOutputMode)
      .Default(omFile)
      .Prop("Agent", &C::GetAgent, &C::SetAgent)
      .Prop("Url", &C::GetUrl, &C::SetUrl);
}

template <class C>
void PublishCertificate(Published<C>& P) {
  P.Prop("VerifyCertificate", &C::GetVerifyCertificate, &C::SetVerifyCertificate)
      .Default(true)
      .Prop("CertificateAuthorityFile", &C::GetCertificateAuthorityFile, &C::SetCertificateAuthorityFile);
}

template <class C>
void PublishHttp(Published<C>& P) {
  // Used by the HTTP grabber only; the HTTPS grabber inherits these properties and publishes just
  // its certificate settings on top.
  P.Prop("Referer", &C::GetReferer, &C::SetReferer);
  PublishTransfer(P);
  // The grabber starts at 0 (the scheme's own port), so 0 is what a form
  // leaves out: a stored 80 or 443 then comes back as stored.
  P.Prop("Port", &C::GetPort, &C::SetPort).Default(0);
  PublishProxy(P);
}

template <class C>
void PublishHttpDefaults(Published<C>& P, Int64 PortDefault) {
  // Unlike the grabbers, the settings objects start with a real port, so that port is the default
  // here: 80, set by the HTTP settings constructor. The two must agree, or a port left out on
  // storing would load as another one.
  P.Prop("Referer", &C::GetReferer, &C::SetReferer)
      .Prop("Agent", &C::GetAgent, &C::SetAgent)
      .Prop("UserName", &C::GetUserName, &C::SetUserName)
      .Prop("Password", &C::GetPassword, &C::SetPassword)
      .Stored(false)
      .Prop("Port", &C::GetPort, &C::SetPort)
      .Default(PortDefault);
  PublishProxy(P);
}

bool LowerPrefixIs(const String& Url, const String& Marker) {
  return Url.size() >= Marker.size() && LowerCase(Url.substr(0, Marker.size())) == Marker;
}

}  // namespace

// The settings classes have no factory, since their constructors need the owning list;
// CreateDefaultProperties makes them. The HTTPS settings inherit the published properties of HTTP
// and redeclare only the default of Port as 443, in line with their constructor.
VCL_CLASS_EX(TKxProxyingUrlGrabberDefaultProperties, TKxCustomUrlGrabberDefaultProperties, nullptr, (void)0)
VCL_CLASS_EX(TKxFtpUrlGrabberDefaultProperties, TKxProxyingUrlGrabberDefaultProperties, nullptr, {
  using C = TKxFtpUrlGrabberDefaultProperties;
  Published<C> P(Rec);
  P.Prop("Agent", &C::GetAgent, &C::SetAgent)
      .Prop("UserName", &C::GetUserName, &C::SetUserName)
      .Prop("Password", &C::GetPassword, &C::SetPassword)
      .Stored(false);
  PublishProxy(P);
  P.Prop("Port", &C::GetPort, &C::SetPort)
      .Default(21)
      .Prop("Passive", &C::GetPassive, &C::SetPassive)
      .Default(true)
      .Prop("Mode", &C::GetMode, &C::SetMode)
      .Default(hmBinary);
})
VCL_CLASS_EX(TKxHttpUrlGrabberDefaultProperties, TKxProxyingUrlGrabberDefaultProperties, nullptr, {
  using C = TKxHttpUrlGrabberDefaultProperties;
  Published<C> P(Rec);
  PublishHttpDefaults(P, 80);
})
VCL_CLASS_EX(TKxHttpsUrlGrabberDefaultProperties, TKxHttpUrlGrabberDefaultProperties, nullptr, {
  using C = TKxHttpsUrlGrabberDefaultProperties;
  Published<C> P(Rec);
  P.Redeclare("Port").Default(443);
  PublishCertificate(P);
})
VCL_CLASS_EX(TKxLocalFileUrlGrabberProperties, TKxCustomUrlGrabberDefaultProperties, nullptr, {
  using C = TKxLocalFileUrlGrabberProperties;
  Published<C>(Rec).Prop("PreserveAttributes", &C::GetPreserveAttributes, &C::SetPreserveAttributes).Default(true);
})

VCL_CLASS_EX(TKxProxyingUrlGrabber, TKxCustomUrlGrabber, nullptr, (void)0)
VCL_CLASS_EX(TKxHttpUrlGrabber, TKxProxyingUrlGrabber, &DefaultFactory<TKxHttpUrlGrabber>, {
  using C = TKxHttpUrlGrabber;
  Published<C> P(Rec);
  PublishHttp(P);
  PublishGrabberEvents(P);
})
VCL_CLASS_EX(TKxHttpsUrlGrabber, TKxHttpUrlGrabber, &DefaultFactory<TKxHttpsUrlGrabber>, {
  using C = TKxHttpsUrlGrabber;
  Published<C> P(Rec);
  PublishCertificate(P);
})
VCL_CLASS_EX(TKxFtpUrlGrabber, TKxProxyingUrlGrabber, &DefaultFactory<TKxFtpUrlGrabber>, {
  using C = TKxFtpUrlGrabber;
  Published<C> P(Rec);
  P.Prop("Passive", &C::GetPassive, &C::SetPassive)
      .Default(true)
      .Prop("Mode", &C::GetMode, &C::SetMode)
      .Default(hmBinary);
  PublishTransfer(P);
  PublishProxy(P);
  P.Prop("Port", &C::GetPort, &C::SetPort).Default(21);
  PublishGrabberEvents(P);
})
VCL_CLASS_EX(TKxLocalFileUrlGrabber, TKxCustomUrlGrabber, &DefaultFactory<TKxLocalFileUrlGrabber>, {
  using C = TKxLocalFileUrlGrabber;
  Published<C> P(Rec);
  P.Prop("PreserveAttributes", &C::GetPreserveAttributes, &C::SetPreserveAttributes).Default(true);
  PublishTransfer(P);
  PublishGrabberEvents(P);
})

// ---------------------------------------------------------------------------
// Default settings
// ---------------------------------------------------------------------------
TKxProxyingUrlGrabberDefaultProperties::TKxProxyingUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner)
    : TKxCustomUrlGrabberDefaultProperties(AOwner) {}

// Each level of the Assign chain calls the inherited one and then copies its own part, if Source
// has that part. HTTP settings assigned to FTP settings thus pass on the proxy settings, while
// passive mode and transfer mode stay as they were.
void TKxProxyingUrlGrabberDefaultProperties::Assign(TPersistent* Source) {
  TKxCustomUrlGrabberDefaultProperties::Assign(Source);
  if (auto* S = dynamic_cast<TKxProxyingUrlGrabberDefaultProperties*>(Source))
    TKxProxySettings::operator=(*S);
}

void TKxProxyingUrlGrabberDefaultProperties::AssignKeepingSecrets(TPersistent* Source) {
  // Assigning proxy settings copies the password with them, so this object's own is saved before
  // the inherited call and put back after it.
  String ProxyPassword = FProxyPassword;
  TKxCustomUrlGrabberDefaultProperties::AssignKeepingSecrets(Source);
  FProxyPassword = ProxyPassword;
}

TKxFtpUrlGrabberDefaultProperties::TKxFtpUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner)
    : TKxProxyingUrlGrabberDefaultProperties(AOwner) {
  // Has to equal the published default of Port, because a default value is left out when stored.
  SetPort(21);
}
// Asks the grabber class, so that settings and grabber carry the same name.
String TKxFtpUrlGrabberDefaultProperties::GetSupportedURLName() const { return TKxFtpUrlGrabber::GetSupportedURLName(); }
void TKxFtpUrlGrabberDefaultProperties::Assign(TPersistent* Source) {
  TKxProxyingUrlGrabberDefaultProperties::Assign(Source);
  if (auto* S = dynamic_cast<TKxFtpUrlGrabberDefaultProperties*>(Source)) {
    FPassive = S->FPassive;
    FMode = S->FMode;
  }
}

TKxHttpUrlGrabberDefaultProperties::TKxHttpUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner)
    : TKxProxyingUrlGrabberDefaultProperties(AOwner) {
  SetPort(80);
}
String TKxHttpUrlGrabberDefaultProperties::GetSupportedURLName() const { return TKxHttpUrlGrabber::GetSupportedURLName(); }
void TKxHttpUrlGrabberDefaultProperties::Assign(TPersistent* Source) {
  TKxProxyingUrlGrabberDefaultProperties::Assign(Source);
  // HTTPS settings derive from this class, so they pass their referer on to HTTP settings too.
  if (auto* S = dynamic_cast<TKxHttpUrlGrabberDefaultProperties*>(Source)) FReferer = S->FReferer;
}

TKxHttpsUrlGrabberDefaultProperties::TKxHttpsUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner)
    : TKxHttpUrlGrabberDefaultProperties(AOwner) {
  // Runs after the HTTP constructor has set 80 and replaces it.
  SetPort(443);
}
String TKxHttpsUrlGrabberDefaultProperties::GetSupportedURLName() const {
  return TKxHttpsUrlGrabber::GetSupportedURLName();
}
void TKxHttpsUrlGrabberDefaultProperties::Assign(TPersistent* Source) {
  TKxHttpUrlGrabberDefaultProperties::Assign(Source);
  // Plain HTTP settings fail this cast, and the certificate settings then stay as they were.
  if (auto* S = dynamic_cast<TKxHttpsUrlGrabberDefaultProperties*>(Source)) TKxCertificateSettings::operator=(*S);
}

TKxLocalFileUrlGrabberProperties::TKxLocalFileUrlGrabberProperties(TKxUrlGrabberDefaultPropertiesList* AOwner)
    : TKxCustomUrlGrabberDefaultProperties(AOwner) {}
String TKxLocalFileUrlGrabberProperties::GetSupportedURLName() const {
  return TKxLocalFileUrlGrabber::GetSupportedURLName();
}
void TKxLocalFileUrlGrabberProperties::Assign(TPersistent* Source) {
  TKxCustomUrlGrabberDefaultProperties::Assign(Source);
  if (auto* S = dynamic_cast<TKxLocalFileUrlGrabberProperties*>(Source)) FPreserveAttributes = S->FPreserveAttributes;
}

// ---------------------------------------------------------------------------
// Network grabbers
// ---------------------------------------------------------------------------
TKxProxyingUrlGrabber::TKxProxyingUrlGrabber(TComponent* AOwner) : TKxCustomUrlGrabber(AOwner) {}

// The inherited constructor gets an empty URL; the derived constructors that take a URL set it at
// their end, once the settings are in place. The cast yields null when D is missing or is not of a
// proxying kind.
TKxProxyingUrlGrabber::TKxProxyingUrlGrabber(TComponent* AOwner, TKxCustomUrlGrabberDefaultProperties* D)
    : TKxCustomUrlGrabber(AOwner, String(), D),
      TKxProxySettings(dynamic_cast<TKxProxyingUrlGrabberDefaultProperties*>(D)) {}

void TKxProxyingUrlGrabber::DoStatus() {
  // OnStatusChange may free this grabber: nothing of it is touched after.
  Integer Code = GetLastStatus();
  // A shared copy of the flag, so it can still be read once the grabber is gone. The status code
  // is fetched beforehand for the same reason, and because a handler could start something that
  // changes it.
  std::shared_ptr<const bool> Alive = AliveFlag();
  TKxCustomUrlGrabber::DoStatus();
  if (!*Alive) return;
  // A copy of the event: a handler that frees the grabber then does not destroy the member it was
  // called through. Codes without a case leave E empty, and nothing is called.
  TNotifyEvent E;
  switch (Code) {
    case KX_STATUS_RESOLVING_NAME: E = OnResolvingName; break;
    case KX_STATUS_NAME_RESOLVED: E = OnNameResolved; break;
    case KX_STATUS_CONNECTING_TO_SERVER: E = OnConnectingToServer; break;
    case KX_STATUS_CONNECTED_TO_SERVER: E = OnConnectedToServer; break;
    case KX_STATUS_SENDING_REQUEST: E = OnSendingRequest; break;
    case KX_STATUS_REQUEST_SENT: E = OnRequestSent; break;
    case KX_STATUS_RECEIVING_RESPONSE: E = OnReceivingResponse; break;
    case KX_STATUS_RESPONSE_RECEIVED: E = OnResponseReceived; break;
    case KX_STATUS_CLOSING_CONNECTION: E = OnClosingConnection; break;
    case KX_STATUS_CONNECTION_CLOSED: E = OnConnectionClosed; break;
    case KX_STATUS_REQUEST_COMPLETE: E = OnRequestComplete; break;
    case KX_STATUS_REDIRECT: E = OnRedirect; break;
    case KX_STATUS_STATE_CHANGE: E = OnStatusChange; break;
    default: break;
  }
  // Must stay the last statement, as this handler may free the grabber too.
  if (E) E(this);
}

TKxHttpUrlGrabber::TKxHttpUrlGrabber(TComponent* AOwner, TKxCustomUrlGrabberDefaultProperties* D)
    : TKxProxyingUrlGrabber(AOwner, D) {
  // Holds for HTTPS settings as well, as they derive from the HTTP ones. Settings of another kind
  // leave the referer alone.
  if (auto* H = dynamic_cast<TKxHttpUrlGrabberDefaultProperties*>(D)) FReferer = H->GetReferer();
}

TKxHttpUrlGrabber::TKxHttpUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* D)
    : TKxHttpUrlGrabber(AOwner, D) {
  // Set after the delegated constructor has copied the settings, so whatever SetUrl changes comes
  // on top of them.
  SetUrl(AUrl);
}

bool TKxHttpUrlGrabber::CanGrab(const String& Url) { return LowerPrefixIs(Url, "http://"); }
TKxCustomUrlGrabberDefaultProperties* TKxHttpUrlGrabber::CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* O) {
  return new TKxHttpUrlGrabberDefaultProperties(O);
}
TKxUrlGrabberClass TKxHttpUrlGrabber::GetGrabberClass() const { return MakeUrlGrabberClass<TKxHttpUrlGrabber>(); }
String TKxHttpUrlGrabber::GetHttpStatus() const { return FHttpStatus; }

// Calls the HTTP constructor that takes no URL, so the URL is set once, after the certificate
// settings are in place.
TKxHttpsUrlGrabber::TKxHttpsUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* D)
    : TKxHttpUrlGrabber(AOwner, D), TKxCertificateSettings(dynamic_cast<TKxHttpsUrlGrabberDefaultProperties*>(D)) {
  SetUrl(AUrl);
}

bool TKxHttpsUrlGrabber::CanGrab(const String& Url) { return LowerPrefixIs(Url, "https://"); }
TKxCustomUrlGrabberDefaultProperties* TKxHttpsUrlGrabber::CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* O) {
  return new TKxHttpsUrlGrabberDefaultProperties(O);
}
// Overridden again although HTTP has it: otherwise an HTTPS grabber would report itself as the
// HTTP class.
TKxUrlGrabberClass TKxHttpsUrlGrabber::GetGrabberClass() const { return MakeUrlGrabberClass<TKxHttpsUrlGrabber>(); }

// Equals the published default of Port, so a form that leaves the port out loads as 21. The HTTP
// grabber starts at 0 instead.
TKxFtpUrlGrabber::TKxFtpUrlGrabber(TComponent* AOwner) : TKxProxyingUrlGrabber(AOwner) { SetPort(21); }

TKxFtpUrlGrabber::TKxFtpUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* D)
    : TKxProxyingUrlGrabber(AOwner, D) {
  // With settings of another kind, or none, passive mode and transfer mode keep their initial
  // values.
  if (auto* F = dynamic_cast<TKxFtpUrlGrabberDefaultProperties*>(D)) {
    FPassive = F->GetPassive();
    FMode = F->GetMode();
  }
  SetUrl(AUrl);
}

bool TKxFtpUrlGrabber::CanGrab(const String& Url) { return LowerPrefixIs(Url, "ftp://"); }
TKxCustomUrlGrabberDefaultProperties* TKxFtpUrlGrabber::CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* O) {
  return new TKxFtpUrlGrabberDefaultProperties(O);
}
TKxUrlGrabberClass TKxFtpUrlGrabber::GetGrabberClass() const { return MakeUrlGrabberClass<TKxFtpUrlGrabber>(); }

// ---------------------------------------------------------------------------
// Local files
// ---------------------------------------------------------------------------
TKxLocalFileUrlGrabber::TKxLocalFileUrlGrabber(TComponent* AOwner, const String& AUrl,
                                               TKxCustomUrlGrabberDefaultProperties* D)
    : TKxCustomUrlGrabber(AOwner, String(), D) {
  if (auto* L = dynamic_cast<TKxLocalFileUrlGrabberProperties*>(D)) FPreserveAttributes = L->GetPreserveAttributes();
  SetUrl(AUrl);
}

bool TKxLocalFileUrlGrabber::CanGrab(const String& Url) {
  if (Url.empty()) return false;
  // Takes a file URL, an absolute path or the name of an existing file. The test for an empty Url
  // above makes reading Url[0] valid.
  if (!(LowerPrefixIs(Url, "file://") || Url[0] == '/' || FileExists(Url))) return false;
  String Path;
  ParseUrl(Url, Path);
  // A path outside the policy is declined here already, so the URL counts as one this class does
  // not take.
  return IsAllowed(Path);
}

namespace {

// Guards the two variables below, since grabber threads read them while the application may change
// them. As they start out, nothing is allowed until AllowFolder or SetAllowAnyFile is called.
std::mutex LocalPolicyLock;
bool LocalAnyFile = false;          // under LocalPolicyLock
std::vector<String> LocalFolders;   // absolute, under LocalPolicyLock

// Path with every symbolic link and "." or ".." resolved; a file that does
// not exist (yet) is resolved through its folder. Empty when neither is.
String ResolvedPath(const String& Path) {
  if (Path.empty()) return String();
  // With a null buffer realpath allocates the result itself, so it is copied and then released
  // with free.
  if (char* R = ::realpath(Path.c_str(), nullptr)) {
    String S(R);
    ::free(R);
    return S;
  }
  size_t Slash = Path.find_last_of('/');
  // A bare name belongs to the current folder. For "/name" the slash is at 0 and the cut would be
  // empty, so the root is named explicitly.
  String Dir = Slash == String::npos ? String(".") : (Slash == 0 ? String("/") : Path.substr(0, Slash));
  String Name = Slash == String::npos ? Path : Path.substr(Slash + 1);
  // These are not file names, and appending them would leave an unresolved part in the result.
  if (Name.empty() || Name == "." || Name == "..") return String();
  char* R = ::realpath(Dir.c_str(), nullptr);
  if (!R) return String();
  String S(R);
  ::free(R);
  // If /data is a link to /srv/data, a missing "/data/new.txt" gives "/srv/data/new.txt". The root
  // already ends in a slash and gets no second one.
  return (S == "/" ? S : S + "/") + Name;
}

}  // namespace

void TKxLocalFileUrlGrabber::AllowFolder(const String& Folder) {
  if (Folder.empty()) return;
  // Made absolute at once, so a later change of the working directory does not move the allowed
  // folder. Links are resolved at each check instead.
  String F = ExpandFileName(Folder);
  std::lock_guard<std::mutex> Lock(LocalPolicyLock);
  // A folder added twice is kept once.
  if (std::find(LocalFolders.begin(), LocalFolders.end(), F) == LocalFolders.end()) LocalFolders.push_back(F);
}

void TKxLocalFileUrlGrabber::ClearAllowedFolders() {
  std::lock_guard<std::mutex> Lock(LocalPolicyLock);
  // Leaves LocalAnyFile as it is: if any file is allowed, that still holds.
  LocalFolders.clear();
}

void TKxLocalFileUrlGrabber::SetAllowAnyFile(bool Value) {
  std::lock_guard<std::mutex> Lock(LocalPolicyLock);
  LocalAnyFile = Value;
}

bool TKxLocalFileUrlGrabber::GetAllowAnyFile() {
  std::lock_guard<std::mutex> Lock(LocalPolicyLock);
  return LocalAnyFile;
}

// Compares resolved paths, so a link or ".." inside an allowed folder cannot lead out of it
// unnoticed. What cannot be resolved is refused.
bool TKxLocalFileUrlGrabber::IsAllowed(const String& Path) {
  std::vector<String> Folders;
  {
    std::lock_guard<std::mutex> Lock(LocalPolicyLock);
    if (LocalAnyFile) return true;
    // Copied so that the file system calls below run without the lock; a slow disk then does not
    // hold up other threads.
    Folders = LocalFolders;
  }
  String File = ResolvedPath(Path);
  if (File.empty()) return false;
  for (const String& F : Folders) {
    String Dir = ResolvedPath(F);
    // An allowed folder that does not resolve at present is skipped; it counts again once it
    // exists.
    if (Dir.empty()) continue;
    // The character after the folder must be a slash: "/data/pub" allows "/data/pub/a" but not
    // "/data/public/a", where an "l" stands at that place. The root is tested apart, because its
    // own slash is already part of the match.
    if (Dir == "/" || File == Dir || (File.size() > Dir.size() && File.compare(0, Dir.size(), Dir) == 0 &&
                                      File[Dir.size()] == '/'))
      return true;
  }
  return false;
}

TKxCustomUrlGrabberDefaultProperties* TKxLocalFileUrlGrabber::CreateDefaultProperties(
    TKxUrlGrabberDefaultPropertiesList* O) {
  return new TKxLocalFileUrlGrabberProperties(O);
}

void TKxLocalFileUrlGrabber::ParseUrl(const String& URL, String& FileName) {
  if (LowerPrefixIs(URL, "file://")) FileName = URL.substr(7);
  else FileName = URL.empty() ? String() : ExpandFileName(URL);
}

void TKxLocalFileUrlGrabber::ParseUrl(const String& URL, const String&, String&, String& FileName, String&, String&,
                                      Cardinal&) {
  // A local file has only a path, so the other output parameters are left untouched.
  ParseUrl(URL, FileName);
}

TKxUrlGrabberClass TKxLocalFileUrlGrabber::GetGrabberClass() const {
  return MakeUrlGrabberClass<TKxLocalFileUrlGrabber>();
}

namespace {

// Copies a local file in blocks, as the network grabbers read theirs.
class TKxLocalFileUrlGrabberThread : public TKxCustomUrlGrabberThread {
 public:
  // Takes copies of the URL, the flag and the file name, so changing these on the grabber during a
  // run does not affect the copy in progress.
  TKxLocalFileUrlGrabberThread(TKxLocalFileUrlGrabber* G)
      : TKxCustomUrlGrabberThread(G), FUrl(G->GetUrl()), FPreserve(G->GetPreserveAttributes()),
        FFileName(G->GetFileName()) {}

 protected:
  // Checks the policy and the kind of file first, then copies in blocks while reporting progress,
  // and sets the attributes last. Both early errors return before CreateStream, so a refused or
  // missing source does not get as far as the output.
  void Grab() override {
    String Source;
    TKxLocalFileUrlGrabber::ParseUrl(FUrl, Source);
    // Also a grabber made for a URL no class took (the list grabber's
    // default class) reads only what the application allows.
    if (!TKxLocalFileUrlGrabber::IsAllowed(Source)) {
      Error(Format(RsELocalFileNotAllowedFmt, {Source}));
      return;
    }
    // Opened by the name that was checked, links resolved.
    String Resolved = ResolvedPath(Source);
    struct stat Info {};
    // Only regular files: a device or a pipe could block or never end.
    if (Resolved.empty() || ::stat(Resolved.c_str(), &Info) != 0 || !S_ISREG(Info.st_mode)) {
      Error(Format(RsFileNotFoundFmt, {Source}));
      return;
    }
    // Read before the copy starts. The mask keeps the permission, set-id and sticky bits and drops
    // the file type; the 0 is not used, because chmod below tests FPreserve again.
    mode_t Mode = FPreserve ? (Info.st_mode & 07777) : 0;
    ErrorText.clear();
    SetGrabberStatus(gsConnecting);
    TStream* S = CreateStream();
    TFileStream In(Resolved, fmOpenRead | fmShareDenyNone);
    Int64 Size = In.Size();
    // Size and count are set before the first DoProgress, so that progress starts at 0 of the full
    // size.
    SetSize(Size);
    SetBytesRead(0);
    // Reserves the memory in one go instead of growing block by block. Sizes of 2 GiB and more are
    // not reserved ahead.
    if (auto* M = dynamic_cast<TMemoryStream*>(S); M && Size > 0 && Size < (Int64(1) << 31)) M->SetCapacity(Size);
    DoProgress();
    SetGrabberStatus(gsGrabbing);
    std::vector<char> Block(KxLocalFileBlockSize);
    Int64 Total = 0;
    // The 1 only gets the loop started. A read of 0 bytes marks the end, so an empty file takes
    // one pass and writes nothing.
    Integer Count = 1;
    // GoingOn is asked before each block, so a stop takes effect after at most one more block.
    while (Count > 0 && GoingOn()) {
      Count = In.Read(Block.data(), Integer(Block.size()));
      Total += Count;
      SetBytesRead(Total);
      if (Count > 0) S->WriteBuffer(Block.data(), Count);
      DoProgress();
    }
    SetGrabberStatus(gsStopping);
    // Only a finished copy takes the source's attributes: a stopped grab
    // leaves whatever file is named FileName as it was.
    if (!GoingOn()) return;
    Ended();
    // A stream grab writes no file: it leaves any file named FileName alone.
    if (FPreserve && GetOutputMode() == omFile && FileExists(FFileName)) ::chmod(FFileName.c_str(), Mode);
  }

 private:
  String FUrl;
  bool FPreserve;
  String FFileName;
};

}  // namespace

// The thread's constructor reads the grabber's properties, so they must be set before this is
// called.
TKxCustomUrlGrabberThread* TKxLocalFileUrlGrabber::CreateGrabberThread() {
  return new TKxLocalFileUrlGrabberThread(this);
}

// ---------------------------------------------------------------------------
// Registration: FTP, HTTP, HTTPS, local file, while the library is loaded.
// ---------------------------------------------------------------------------
namespace {
// A static object of this type ties registration to the library's lifetime: its constructor adds
// the classes on loading, its destructor removes them on unloading.
struct TKxGrabberRegistration {
  TKxGrabberRegistration() {
    TKxUrlGrabberClassList* L = KxUrlGrabberClassList();
    L->Add(MakeUrlGrabberClass<TKxFtpUrlGrabber>());
    L->Add(MakeUrlGrabberClass<TKxHttpUrlGrabber>());
    L->Add(MakeUrlGrabberClass<TKxHttpsUrlGrabber>());
    L->Add(MakeUrlGrabberClass<TKxLocalFileUrlGrabber>());
  }
  ~TKxGrabberRegistration() {
    // Removes in reverse order of adding. A grabber class added above needs its counterpart here,
    // or the list would keep an entry whose code is no longer loaded.
    TKxUrlGrabberClassList* L = KxUrlGrabberClassList();
    L->Remove(MakeUrlGrabberClass<TKxLocalFileUrlGrabber>());
    L->Remove(MakeUrlGrabberClass<TKxHttpsUrlGrabber>());
    L->Remove(MakeUrlGrabberClass<TKxHttpUrlGrabber>());
    L->Remove(MakeUrlGrabberClass<TKxFtpUrlGrabber>());
  }
} GrabberRegistration;
}  // namespace

}  // namespace kx
