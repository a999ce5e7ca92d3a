/*
 * Grabs the contents of URLs on worker threads and works through a list of them, with an optional
 * limit on how many run at once. The list grabber has the registry pick a class for each URL,
 * creates a grabber with that class's default settings, and starts the next URL when one closes. A
 * worker runs Grab and reports to its grabber through Sync, which waits while handlers run.
 * Because handlers may stop or free objects, FAlive, FOrphaned and FWorkerCallDepth decide what
 * may still be touched afterwards.
 */
#include "KxUrlListGrabber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Classes.Streaming.h"
#include "KxNetConst.h"
#include "KxUrlGrabbers.internal.h"
#include "SysUtils.h"

namespace kx {

// omFile writes to a temporary file that is renamed at the end; omStream collects the data in
// memory and hands the stream to OnDoneStream.
VCL_ENUM(TKxOutputMode, omFile, omStream)
VCL_ENUM(TKxGrabberStatus, gsStopped, gsConnecting, gsGrabbing, gsStopping)

VCL_CLASS(EGrabberNotStopped, Exception)
VCL_CLASS(ENoGrabberForUrl, Exception)
VCL_CLASS(EAtLeastOneGrabberRunning, Exception)

VCL_CLASS_EX(TKxCustomUrlGrabber, TKxComponent, nullptr, (void)0)
VCL_CLASS_EX(TKxCustomUrlGrabberThread, TThread, nullptr, (void)0)
VCL_CLASS_EX(TKxUrlGrabberDefPropEdTrick, TPersistent, nullptr, {
  using C = TKxUrlGrabberDefPropEdTrick;
  Published<C>(Rec).Prop("DefaultProperties", &C::GetDefaultProperties, nullptr);
})
VCL_CLASS_EX(TKxCustomUrlGrabberDefaultProperties, TPersistent, nullptr, {
  using C = TKxCustomUrlGrabberDefaultProperties;
  Published<C>(Rec)
      .Prop("FileName", &C::GetFileName, &C::SetFileName)
      .Prop("OutputMode", &C::GetOutputMode, &C::SetOutputMode)
      .Default(omFile);
})
VCL_CLASS_EX(TKxUrlGrabberDefaultPropertiesList, TPersistent, nullptr, (void)0)
VCL_CLASS_EX(TDFMPropertiesCollectionItem, TCollectionItem, &DefaultFactory<TDFMPropertiesCollectionItem>, {
  using C = TDFMPropertiesCollectionItem;
  Published<C>(Rec)
      .Prop("UrlType", &C::GetUrlType, &C::SetUrlType)
      .Prop("Value", &C::GetValue, nullptr);
})
VCL_CLASS_EX(TDFMPropertiesCollection, TCollection, nullptr, (void)0)
VCL_CLASS_EX(TKxUrlGrabberClassList, TObject, nullptr, (void)0)
VCL_CLASS_EX(TKxUrlListGrabber, TKxComponent, &DefaultFactory<TKxUrlListGrabber>, {
  using C = TKxUrlListGrabber;
  Published<C> P(Rec);
  P.Prop("DefaultGrabberIndex", &C::GetDefaultGrabberIndex, &C::SetDefaultGrabberIndex)
      .Default(-1)
      .Prop("CleanupThreshold", &C::GetCleanupThreshold, &C::SetCleanupThreshold)
      .Default(10)
      .Prop("MaxSimultaneousGrabbers", &C::GetMaxSimultaneousGrabbers, &C::SetMaxSimultaneousGrabbers)
      .Default(0)
      .Prop("URLs", &C::GetURLs, &C::SetURLs)
      .Prop("DefaultGrabbersProperties", &C::GetDefaultGrabbersProperties, nullptr);
  PublishGrabberEvents(P);
  P.Prop("OnGrabberCreated", &C::OnGrabberCreated).Prop("OnGrabberAdded", &C::OnGrabberAdded);
})

namespace {

// Unwinds a worker whose grabber went away during one of its calls.
struct TGrabAbandoned {};

bool StartsWithText(const String& S, const String& Prefix) {
  return !Prefix.empty() && S.size() >= Prefix.size() && SameText(S.substr(0, Prefix.size()), Prefix);
}

// Url with any "user:password@" before its host left out, for messages.
String WithoutCredentials(const String& Url) {
  size_t Scheme = Url.find("://");
  size_t Start = Scheme == String::npos ? 0 : Scheme + 3;
  size_t End = Url.find('/', Start);
  size_t At = Url.rfind('@', End == String::npos ? String::npos : End);
  if (At == String::npos || At < Start || (End != String::npos && At > End)) return Url;
  String S = Url;
  S.erase(Start, At + 1 - Start);
  return S;
}

// Runs a copy of an event, so a handler that frees the event's owner does
// not run on freed memory.
template <class E, class... A>
void Fire(const E& Event, A&&... Args) {
  if (!Event) return;
  E Copy = Event;
  Copy(std::forward<A>(Args)...);
}

}  // namespace

// ---------------------------------------------------------------------------
// TKxCustomUrlGrabber
// ---------------------------------------------------------------------------
TKxCustomUrlGrabber::TKxCustomUrlGrabber(TComponent* AOwner)
    : TKxComponent(AOwner), FAgent(RsBriskAgent), FFileName(RsDefaultOutputFileName) {}

TKxCustomUrlGrabber::TKxCustomUrlGrabber(TComponent* AOwner, const String& AUrl,
                                         TKxCustomUrlGrabberDefaultProperties* DefaultProperties)
    : TKxComponent(AOwner) {
  TakeDefaults(DefaultProperties);
  // The URL needs the most derived class's answers, which are not there yet
  // while this constructor runs: each concrete class applies it at the end
  // of its own constructor.
  (void)AUrl;
}

TKxCustomUrlGrabber::~TKxCustomUrlGrabber() {
  // What is left of the object here is no grabber a handler could use: a
  // grab stopped by freeing its grabber reports nothing more.
  OnDoneFile = nullptr;
  OnDoneStream = nullptr;
  OnError = nullptr;
  OnProgress = nullptr;
  for (TNotifyEvent* E : {&OnConnectionClosed, &OnReceivingResponse, &OnResponseReceived, &OnConnectingToServer,
                          &OnResolvingName, &OnRedirect, &OnConnectedToServer, &OnNameResolved, &OnClosingConnection,
                          &OnRequestComplete, &OnRequestSent, &OnSendingRequest, &OnStatusChange})
    *E = nullptr;
  // The events have to be cleared before this call: waiting for the worker can still run its
  // synchronized calls, and those would fire handlers on a half-destroyed grabber.
  ReleaseThread(true);
  *FAlive = false;
}

// Without defaults only the agent and the file name are set; port, output mode and credentials
// keep their initial values.
void TKxCustomUrlGrabber::TakeDefaults(TKxCustomUrlGrabberDefaultProperties* D) {
  if (!D) {
    FAgent = RsBriskAgent;
    FFileName = RsDefaultOutputFileName;
    return;
  }
  FAgent = D->GetAgent();
  FUserName = D->GetUserName();
  FPassword = D->GetPassword();
  FFileName = D->GetFileName();
  FOutputMode = D->GetOutputMode();
  FPort = D->GetPort();
}

void TKxCustomUrlGrabber::ParseUrl(const String& URL, const String& Protocol, String& Host, String& FileName,
                                   String& UserName, String& Password, Cardinal& Port) {
  Host.clear();
  FileName.clear();
  UserName.clear();
  Password.clear();
  Port = 0;
  String Rest = URL;
  if (StartsWithText(Rest, Protocol)) Rest.erase(0, Protocol.size());
  size_t Slash = Rest.find('/');
  if (Slash != String::npos) {
    Host = Rest.substr(0, Slash);
    FileName = Rest.substr(Slash + 1);
  } else {
    Host = Rest;
  }
  size_t At = Host.find('@');
  if (At != String::npos) {
    UserName = Host.substr(0, At);
    Host.erase(0, At + 1);
    size_t Colon = UserName.find(':');
    if (Colon != String::npos) {
      Password = UserName.substr(Colon + 1);
      UserName.erase(Colon);
    }
  }
  // The credentials are off Host by now, so a colon found here starts the port. Searching earlier
  // would hit the one between user name and password.
  size_t Colon = Host.find(':');
  if (Colon != String::npos) {
    // Text that is not a number, zero and negative numbers all end up as 0, the same as no port at
    // all.
    Integer P = StrToIntDef(Host.substr(Colon + 1), 0);
    Port = P > 0 ? Cardinal(P) : 0;
    Host.erase(Colon);
  }
}

String TKxCustomUrlGrabber::FormatUrl(TKxUrlGrabberClass Class, const String& URL) {
  String Host, FileName, UserName, Password;
  Cardinal Port = 0;
  String Marker = Class->GetSupportedProtocolMarker();
  Class->ParseUrl(URL, Marker, Host, FileName, UserName, Password, Port);
  return Marker + (Host.empty() ? String() : Host + "/") + FileName;
}

String TKxCustomUrlGrabber::GetFormattedUrl(const String& URL) const { return FormatUrl(GetGrabberClass(), URL); }

// Allowed only while stopped. User name, password and port found in the URL override the current
// settings, and those it lacks stay as they were, for instance from the defaults. Both parsing
// steps come before the first assignment, so an exception from them leaves the grabber unchanged.
void TKxCustomUrlGrabber::SetUrl(const String& Value) {
  if (GetStatus() != gsStopped) throw EGrabberNotStopped(RsEGrabberNotStopped);
  TKxUrlGrabberClass Class = GetGrabberClass();
  String Host, FileName, UserName, Password;
  Cardinal Port = 0;
  Class->ParseUrl(Value, Class->GetSupportedProtocolMarker(), Host, FileName, UserName, Password, Port);
  String Formatted = FormatUrl(Class, Value);
  if (!UserName.empty()) FUserName = UserName;
  if (!Password.empty()) FPassword = Password;
  if (Port != 0) FPort = Port;
  FUrl = Formatted;
}

// The worker owns the stream, so the pointer is good only while that worker holds it; Execute
// drops the stream before the closing notice.
TStream* TKxCustomUrlGrabber::GetStream() const { return FThread ? FThread->GetStream() : nullptr; }

// Still answers after a grab has ended by itself, because FThread stays set until the next Start
// or Stop. Without a worker it is 0.
Integer TKxCustomUrlGrabber::GetLastStatus() const { return FThread ? FThread->LastStatus.load() : 0; }

void TKxCustomUrlGrabber::Start() {
  // Restarting from a handler while a Stop waits for this grabber's worker
  // would leave the new worker to that Stop.
  if (FWaitingFor) throw EGrabberNotStopped(RsEGrabberNotStopped);
  // Also frees the worker of an earlier grab that ended by itself, since such a worker stays in
  // FThread.
  Stop();
  // Busy from here on, so the URL cannot change before the worker runs.
  SetStatus(gsConnecting);
  SetSize(0);
  SetBytesRead(0);
  try {
    FThread = CreateGrabberThread();
    FThread->Start();
  } catch (...) {
    // If CreateGrabberThread threw, FThread is still null and the delete does nothing; if starting
    // the thread threw, the unused worker is freed here. Either way the status returns to
    // gsStopped, so the grabber can be started again.
    delete FThread;
    FThread = nullptr;
    SetStatus(gsStopped);
    throw;
  }
}

void TKxCustomUrlGrabber::Stop() { ReleaseThread(false); }

// Gets rid of the worker in one of three ways: it leaves it to a Stop that is already waiting,
// cuts it loose when called from one of the worker's own handlers, or terminates it, waits and
// deletes it. Destroying is true only from the destructor and suppresses the closing notice in the
// second case.
void TKxCustomUrlGrabber::ReleaseThread(bool Destroying) {
  TKxCustomUrlGrabberThread* T = FThread;
  if (!T) return;
  if (FWaitingFor == T) {
    // A Stop further out is waiting for this worker and frees it. Freed
    // meanwhile, the grabber only cuts the worker loose from itself.
    if (Destroying) {
      T->Orphan(false);
      *FAlive = false;
    }
    return;
  }
  if (FWorkerCallDepth > 0) {
    // A handler of this grabber's own worker stops or frees it: the worker
    // waits for that handler, so it cannot be waited for here. It is cut
    // loose and ends on its own, touching nothing of this grabber.
    FThread = nullptr;
    // From the closing notice itself, the grab has closed already.
    bool Closing = T->FClosing.load();
    // After this the worker frees itself and no longer knows the grabber, so it must already be
    // out of FThread, where a later Start would find it.
    T->Orphan(true);
    // Sync leaves the counter alone once its worker is orphaned, so it is reset here. A leftover
    // count would make a later Stop from outside look like a call from a handler.
    FWorkerCallDepth = 0;
    SetStatus(gsStopped);
    // The orphaned worker will not send its own closing notice, so it is sent from here, unless
    // this call comes out of that very notice. It stays the last step because the handler may free
    // the grabber.
    if (!Destroying && !Closing) DoClosed();
    return;
  }
  T->Terminate();
  // Marks the wait, so that a Stop or a destructor called from a handler during WaitFor returns at
  // the check above instead of waiting for and deleting the same worker twice.
  FWaitingFor = T;
  // A copy of the shared pointer, so the flag can still be read after the grabber itself is gone.
  std::shared_ptr<bool> Alive = FAlive;
  try {
    T->WaitFor();
  } catch (...) {
  }
  delete T;
  // A handler that ran during the wait may have freed this grabber; no member may be touched then.
  // The worker is deleted before this test because it is this call's to free in both cases.
  if (!*Alive) return;
  FWaitingFor = nullptr;
  FThread = nullptr;
  SetStatus(gsStopped);
}

void TKxCustomUrlGrabber::DoStatus() { Fire(OnStatusChange, this); }
void TKxCustomUrlGrabber::DoClosed() { Fire(OnConnectionClosed, this); }
void TKxCustomUrlGrabber::DoError(const String& Msg) { Fire(OnError, this, Msg); }

// Continue is passed on by reference, so a handler's answer reaches the worker's own variable.
void TKxCustomUrlGrabber::DoProgress(Int64 Position, bool& Continue) {
  Fire(OnProgress, this, Position, GetSize(), FUrl, Continue);
}

// Hands over the result of a successful grab. Without a stream there is nothing to report and no
// done event fires.
void TKxCustomUrlGrabber::DoEnded() {
  TStream* S = GetStream();
  if (!S) return;
  Int64 Size = S->Size();
  // The worker copied the output mode and file name when it was created, so changing the grabber's
  // settings during a grab does not affect where this result goes.
  if (FThread->GetOutputMode() == omStream) {
    // Writing left the position at the end; the handler gets the stream ready to read from the
    // start.
    S->SetPosition(0);
    Fire(OnDoneStream, this, S, Size, FUrl);
  } else {
    String Name = FThread->FFileName;
    // Comes before the event, so the handler finds the file under its final name. It also closes
    // the stream, which is why Size was read earlier. If the file cannot be renamed this throws,
    // and OnDoneFile does not fire.
    FThread->CommitFile();
    Fire(OnDoneFile, this, Name, Size, FUrl);
  }
}

// ---------------------------------------------------------------------------
// TKxCustomUrlGrabberThread
// ---------------------------------------------------------------------------
TKxCustomUrlGrabberThread::TKxCustomUrlGrabberThread(TKxCustomUrlGrabber* Grabber)
    : TThread(true), FGrabber(Grabber), FOutputMode(Grabber->GetOutputMode()), FFileName(Grabber->GetFileName()) {}

TKxCustomUrlGrabberThread::~TKxCustomUrlGrabberThread() {
  // Execute uses this class's members: make sure it is over before they go.
  if (!FreeOnTerminate()) {
    // Reached only by a worker that someone else deletes. One with FreeOnTerminate set destroys
    // itself after Execute and would be waiting for itself here.
    Terminate();
    try {
      WaitFor();
    } catch (...) {
    }
  }
  DropTemporary();
}

// Closes the stream, then removes the temporary file if one is left. It can be called repeatedly:
// after a commit, or in stream mode, FTemporary is empty and no file is touched.
void TKxCustomUrlGrabberThread::DropTemporary() {
  FStream.reset();
  if (!FTemporary.empty()) {
    ::unlink(FTemporary.c_str());
    FTemporary.clear();
  }
}

// Puts the finished temporary file in place of the target. Both are in the same directory, so the
// rename replaces the old file in one step and readers see either the old or the new content, not
// a partly written file.
void TKxCustomUrlGrabberThread::CommitFile() {
  FStream.reset();
  String Temp = FTemporary;
  // The new file keeps the permission bits of the one it replaces.
  struct stat Old {};
  // If there is no old file, stat fails and the temporary keeps the mode it was created with. The
  // mask leaves out the file type bits of st_mode.
  if (::stat(FFileName.c_str(), &Old) == 0) ::chmod(Temp.c_str(), Old.st_mode & 07777);
  if (::rename(Temp.c_str(), FFileName.c_str()) != 0) {
    // Saved at once, because the unlink in DropTemporary can overwrite errno before the message is
    // built.
    int Code = errno;
    DropTemporary();
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {FFileName, SysErrorMessage(Code)}));
  }
  // The temporary name no longer exists after the rename, so a later DropTemporary must not try to
  // remove it.
  FTemporary.clear();
}

// Cuts the link to the grabber and asks the worker to end. FreeSelf is true when nobody is left to
// delete the worker, and false when a ReleaseThread further out is still waiting for it and will
// do so.
void TKxCustomUrlGrabberThread::Orphan(bool FreeSelf) {
  FGrabber = nullptr;
  FOrphaned.store(true);
  if (FreeSelf) SetFreeOnTerminate(true);
  Terminate();
}

// The way from the worker to its grabber's handlers. Fn runs through Synchronize while the worker
// waits, and FWorkerCallDepth tells ReleaseThread that it is being called from inside such a
// handler. TGrabAbandoned is thrown if the grabber was gone before the call or went away during
// it.
void TKxCustomUrlGrabberThread::Sync(const std::function<void(TKxCustomUrlGrabber*)>& Fn) {
  if (FOrphaned.load()) throw TGrabAbandoned();
  Synchronize([this, &Fn] {
    TKxCustomUrlGrabber* G = FGrabber;
    if (!G) return;
    ++G->FWorkerCallDepth;
    try {
      Fn(G);
    } catch (...) {
      // Once orphaned, the grabber may already be freed, so G is not touched; ReleaseThread has
      // reset the counter in that case.
      if (!FOrphaned.load()) --G->FWorkerCallDepth;
      throw;
    }
    if (!FOrphaned.load()) --G->FWorkerCallDepth;
  });
  // Fn may have stopped or freed the grabber. Throwing here unwinds Grab at once, before it can
  // use the grabber again.
  if (FOrphaned.load()) throw TGrabAbandoned();
}

// Runs the grab and then sends the closing notice, also after an error. An orphaned worker only
// removes its temporary file and leaves, since its grabber can no longer be told anything.
void TKxCustomUrlGrabberThread::Execute() {
  try {
    if (FOrphaned.load()) return;
    try {
      Grab();
    } catch (TGrabAbandoned&) {
      throw;
    } catch (Exception& E) {
      // A failure on the way (a file that cannot be written, a handler that
      // raised) is a failure of the grab, not a quiet end.
      if (!Terminated()) Error(E.Message());
    } catch (std::exception& E) {
      // A failure after Terminate is taken as a result of stopping and is not reported as an
      // error.
      if (!Terminated()) Error(String(E.what()));
    }
  } catch (TGrabAbandoned&) {
    DropTemporary();
    return;
  } catch (...) {
    // An OnError handler that raised: the grab still closes below.
  }
  // Happens before the closing notice, so by then an unfinished file is gone. The memory stream
  // goes too: a handler of OnDoneStream has to copy what it wants to keep.
  DropTemporary();
  if (FOrphaned.load()) return;
  // Set before the notice, so that a closing handler already sees a stopped grabber and may give
  // it a new URL.
  FGrabber->SetStatus(gsStopped);
  // Has to be set before Closed: a handler that stops or restarts the grabber from the notice
  // would otherwise cause a second one in ReleaseThread.
  FClosing.store(true);
  try {
    Closed();
  } catch (...) {
  }
}

void TKxCustomUrlGrabberThread::Closed() {
  Sync([](TKxCustomUrlGrabber* G) { G->DoClosed(); });
}

void TKxCustomUrlGrabberThread::Ended() {
  Sync([](TKxCustomUrlGrabber* G) { G->DoEnded(); });
}

// The status is gsStopped before OnError fires, although the closing notice is still to come from
// Execute.
void TKxCustomUrlGrabberThread::Error() {
  String Msg = ErrorText;
  Sync([Msg](TKxCustomUrlGrabber* G) {
    G->SetStatus(gsStopped);
    G->DoError(Msg);
  });
}

void TKxCustomUrlGrabberThread::DoProgress() {
  Sync([this](TKxCustomUrlGrabber* G) { G->DoProgress(G->GetBytesRead(), Continue); });
}

// The code is stored first, so handlers of both events can read it with GetLastStatus. If a
// progress handler stops the grabber, Sync throws and the status event is not sent.
void TKxCustomUrlGrabberThread::DoStatus(Integer Code) {
  LastStatus.store(Code);
  DoProgress();
  Sync([](TKxCustomUrlGrabber* G) { G->DoStatus(); });
}

// Writes to the grabber directly instead of through Sync, so it needs its own check: FGrabber is
// null once the worker is orphaned. The two setters below follow the same rule.
void TKxCustomUrlGrabberThread::SetGrabberStatus(TKxGrabberStatus Value) {
  if (FOrphaned.load()) throw TGrabAbandoned();
  FGrabber->SetStatus(Value);
}

void TKxCustomUrlGrabberThread::SetSize(Int64 Value) {
  if (FOrphaned.load()) throw TGrabAbandoned();
  FGrabber->SetSize(Value);
}

void TKxCustomUrlGrabberThread::SetBytesRead(Int64 Value) {
  if (FOrphaned.load()) throw TGrabAbandoned();
  FGrabber->SetBytesRead(Value);
}

// Returns the stream the grab writes to. FStream keeps ownership, so the caller must not free it.
// A second call discards what was written so far and makes the earlier pointer invalid.
TStream* TKxCustomUrlGrabberThread::CreateStream() {
  DropTemporary();
  if (FOutputMode == omStream) {
    FStream = std::make_unique<TMemoryStream>();
    return FStream.get();
  }
  // Written as it arrives, beside the file it replaces: a failed or stopped
  // grab leaves that file as it was.
  String Dir = ExtractFilePath(ExpandFileName(FFileName));
  // Made with the usual permission bits (the process's umask applies), under
  // a name no other grab takes.
  static std::atomic<unsigned> Counter{0};
  String Name;
  int Fd = -1;
  // Only a name that already exists is worth another try, with the next counter value; any other
  // error, such as a missing directory, ends the loop at once.
  for (int Try = 0; Fd < 0 && Try < 100; ++Try) {
    // For "/tmp/a.bin", process 123 and counter 0 this is "/tmp/.a.bin.part-123-0". The mask keeps
    // the number from turning negative as an Integer.
    Name = Dir + "." + ExtractFileName(FFileName) + ".part-" + IntToStr(Integer(::getpid())) + "-" +
           IntToStr(Integer(Counter.fetch_add(1) & 0x7fffffff));
    // O_EXCL makes the call fail if the name exists, so no other file is ever opened and
    // overwritten by mistake.
    Fd = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Fd < 0 && errno != EEXIST) break;
  }
  if (Fd < 0) {
    int Code = errno;
    throw EFCreateError(Format("Cannot create file \"%s\". %s", {FFileName, SysErrorMessage(Code)}));
  }
  ::close(Fd);
  // Recorded before the stream is opened, so that if opening throws, DropTemporary still finds and
  // removes the empty file.
  FTemporary = Name;
  FStream = std::make_unique<TFileStream>(FTemporary, fmOpenReadWrite | fmShareDenyNone);
  return FStream.get();
}

// ---------------------------------------------------------------------------
// Default settings
// ---------------------------------------------------------------------------
TKxCustomUrlGrabberDefaultProperties::TKxCustomUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList*)
    : FEditorTrick(std::make_unique<TKxUrlGrabberDefPropEdTrick>(this)),
      FAgent(RsBriskAgent),
      FFileName(RsDefaultOutputFileName) {}

TKxCustomUrlGrabberDefaultProperties::~TKxCustomUrlGrabberDefaultProperties() = default;

// Copies the password along with the other settings; AssignKeepingSecrets is the variant that
// leaves it alone. Sources of other types go to the base class, which raises.
void TKxCustomUrlGrabberDefaultProperties::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxCustomUrlGrabberDefaultProperties*>(Source)) {
    FAgent = S->FAgent;
    FPort = S->FPort;
    FUserName = S->FUserName;
    FPassword = S->FPassword;
    FFileName = S->FFileName;
    FOutputMode = S->FOutputMode;
    return;
  }
  TPersistent::Assign(Source);
}

void TKxCustomUrlGrabberDefaultProperties::AssignKeepingSecrets(TPersistent* Source) {
  String Password = FPassword;
  Assign(Source);
  FPassword = Password;
}

// Starts with one entry for each class registered at this moment, in registry order.
TKxUrlGrabberDefaultPropertiesList::TKxUrlGrabberDefaultPropertiesList(TKxUrlListGrabber*) {
  KxUrlGrabberClassList()->Populate(this);
}

TKxUrlGrabberDefaultPropertiesList::~TKxUrlGrabberDefaultPropertiesList() = default;

// Takes ownership of Item. Null is accepted and keeps its place in the list.
void TKxUrlGrabberDefaultPropertiesList::Add(TKxCustomUrlGrabberDefaultProperties* Item) { FItems.emplace_back(Item); }
void TKxUrlGrabberDefaultPropertiesList::Clear() { FItems.clear(); }

// Can return null for a class that has no default settings, so callers have to check.
TKxCustomUrlGrabberDefaultProperties* TKxUrlGrabberDefaultPropertiesList::GetItems(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[size_t(Index)].get();
}

// Takes ownership of Value and deletes the previous entry. The comparison keeps an assignment of
// the same object from deleting it while it stays in the list.
void TKxUrlGrabberDefaultPropertiesList::SetItems(Integer Index, TKxCustomUrlGrabberDefaultProperties* Value) {
  if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  if (FItems[size_t(Index)].get() != Value) FItems[size_t(Index)].reset(Value);
}

TKxCustomUrlGrabberDefaultProperties* TKxUrlGrabberDefaultPropertiesList::GetItemsNamed(const String& Name) const {
  for (const auto& I : FItems)
    if (I && I->GetSupportedURLName() == Name) return I.get();
  return nullptr;
}

// Stores the settings as a temporary collection that only borrows the objects, each tagged with
// the URL name under which Read finds it again.
void TKxUrlGrabberDefaultPropertiesList::Write(TWriter* Writer) {
  TDFMPropertiesCollection Items;
  for (const auto& I : FItems) {
    if (!I) continue;
    auto* Item = static_cast<TDFMPropertiesCollectionItem*>(Items.Add());
    // Set before the URL type on purpose: SetUrlType creates a settings object when there is none
    // yet.
    Item->SetValue(I.get(), false);
    Item->SetUrlType(I->GetSupportedURLName());
  }
  Writer->WriteCollection(&Items);
}

// Reads into a temporary collection first and then copies each entry to the settings object of the
// same URL name. Entries without a match are ignored, and classes the form does not mention keep
// their current settings.
void TKxUrlGrabberDefaultPropertiesList::Read(TReader* Reader) {
  Reader->ReadValue();  // the collection marker
  TDFMPropertiesCollection Items;
  // Settings of a class no longer registered have no object to go to: they
  // are skipped, and the entries of the other classes read as stored.
  TReaderError Previous = Reader->OnError;
  Reader->OnError = TReaderError([&Items, Previous](TReader* R, const String& Message, bool& Handled) {
    // The last item is the one being read. It has no value if SetUrlType found no class for its
    // URL type, and then errors about its properties are swallowed; others go to the previous
    // handler.
    Integer N = Items.Count();
    if (N > 0 && !static_cast<TDFMPropertiesCollectionItem*>(Items.Items(N - 1))->GetValue()) {
      Handled = true;
      return;
    }
    if (Previous) Previous(R, Message, Handled);
  });
  try {
    Reader->ReadCollection(&Items);
  } catch (...) {
    // The handler refers to the local Items, so it must not stay on the reader after this method,
    // whether it returns or throws.
    Reader->OnError = Previous;
    throw;
  }
  Reader->OnError = Previous;
  for (Integer I = 0; I < Items.Count(); ++I) {
    auto* Item = static_cast<TDFMPropertiesCollectionItem*>(Items.Items(I));
    if (!Item->GetValue()) continue;
    // Passwords are set at run time only: one an older form file stored is
    // read and dropped, and the password set now stays.
    if (TKxCustomUrlGrabberDefaultProperties* Target = GetItemsNamed(Item->GetUrlType()))
      Target->AssignKeepingSecrets(Item->GetValue());
  }
}

TDFMPropertiesCollectionItem::~TDFMPropertiesCollectionItem() {
  if (FOwnsValue) delete FValue;
}

// While reading, this creates the object that the item's stored Value is then read into, which is
// why UrlType is published ahead of Value. An existing value is kept, even if the type changes.
void TDFMPropertiesCollectionItem::SetUrlType(const String& Value) {
  FUrlType = Value;
  if (FValue) return;
  if (TKxUrlGrabberClass C = KxUrlGrabberClassList()->FindByURLName(Value))
    if (C->CreateDefaultProperties) SetValue(C->CreateDefaultProperties(nullptr), true);
}

// Owns tells whether the item deletes Value later: true for objects made by SetUrlType, false for
// those Write lends from its list.
void TDFMPropertiesCollectionItem::SetValue(TKxCustomUrlGrabberDefaultProperties* Value, bool Owns) {
  if (FOwnsValue) delete FValue;
  FValue = Value;
  FOwnsValue = Owns && Value;
}

TDFMPropertiesCollection::TDFMPropertiesCollection() : TCollection(TDFMPropertiesCollectionItem::StaticClass()) {}

// ---------------------------------------------------------------------------
// The registry
// ---------------------------------------------------------------------------
TKxUrlGrabberClassList* KxUrlGrabberClassList() {
  // Built on first use, so classes can register from static initializers in any order.
  static TKxUrlGrabberClassList List;
  return &List;
}

// Order matters: CreateFor and FindByURLName take the first class that fits.
Integer TKxUrlGrabberClassList::Add(TKxUrlGrabberClass Item) {
  FItems.push_back(Item);
  return Integer(FItems.size()) - 1;
}

// An Index equal to the count is valid and appends.
void TKxUrlGrabberClassList::Insert(Integer Index, TKxUrlGrabberClass Item) {
  if (Index < 0 || Index > GetCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems.insert(FItems.begin() + Index, Item);
}

void TKxUrlGrabberClassList::Remove(TKxUrlGrabberClass Item) {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  if (It != FItems.end()) FItems.erase(It);
}

Integer TKxUrlGrabberClassList::IndexOf(TKxUrlGrabberClass Item) const {
  auto It = std::find(FItems.begin(), FItems.end(), Item);
  return It == FItems.end() ? -1 : Integer(It - FItems.begin());
}

TKxUrlGrabberClass TKxUrlGrabberClassList::GetItem(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FItems[size_t(Index)];
}

void TKxUrlGrabberClassList::SetItem(Integer Index, TKxUrlGrabberClass Value) {
  if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  FItems[size_t(Index)] = Value;
}

TKxUrlGrabberClass TKxUrlGrabberClassList::FindByURLName(const String& Name) const {
  for (TKxUrlGrabberClass C : FItems)
    if (C->GetSupportedURLName() == Name) return C;
  return nullptr;
}

void TKxUrlGrabberClassList::Populate(TKxUrlGrabberDefaultPropertiesList* DefaultPropertiesList) const {
  DefaultPropertiesList->Clear();
  for (TKxUrlGrabberClass C : FItems)
    DefaultPropertiesList->Add(C->CreateDefaultProperties ? C->CreateDefaultProperties(DefaultPropertiesList)
                                                          : nullptr);
}

// Returns a grabber from the first class that accepts the URL, or null if none does. The class
// gets null settings if the list is absent, too short or has no entry at that position.
TKxCustomUrlGrabber* TKxUrlGrabberClassList::CreateFor(TComponent* AOwner, const String& Url,
                                                       TKxUrlGrabberDefaultPropertiesList* DefaultPropertiesList) const {
  for (size_t I = 0; I < FItems.size(); ++I) {
    if (!FItems[I]->CanGrab(Url)) continue;
    TKxCustomUrlGrabberDefaultProperties* D = nullptr;
    if (DefaultPropertiesList && Integer(I) < DefaultPropertiesList->Count()) D = DefaultPropertiesList->GetItems(Integer(I));
    return FItems[I]->CreateFrom(AOwner, Url, D);
  }
  return nullptr;
}

// ---------------------------------------------------------------------------
// TKxUrlListGrabber
// ---------------------------------------------------------------------------
TKxUrlListGrabber::TKxUrlListGrabber(TComponent* AOwner)
    : TKxComponent(AOwner),
      FURLs(std::make_unique<TStringList>()),
      FDefaultProperties(std::make_unique<TKxUrlGrabberDefaultPropertiesList>(this)) {
  FURLs->SetOnChanging(TNotifyEvent([this](TObject* Sender) { URLsChanging(Sender); }));
}

TKxUrlListGrabber::~TKxUrlListGrabber() {
  // Closing notices of the grabbers stopped here change no list and start
  // nothing.
  FDestroying = true;
  *FAlive = false;
  FURLs->SetOnChanging(TNotifyEvent());
  // Moved to a local vector because deleting a grabber calls Notification, which erases from
  // FGrabbers and would disturb a loop over it. FreeFinished does the same.
  std::vector<TKxCustomUrlGrabber*> Running;
  Running.swap(FGrabbers);
  for (TKxCustomUrlGrabber* G : Running) delete G;
  FDefaultProperties.reset();
  FreeFinished();
  FURLs.reset();
}

void TKxUrlListGrabber::FreeFinished() {
  std::vector<TKxCustomUrlGrabber*> Done;
  Done.swap(FFinished);
  for (TKxCustomUrlGrabber* G : Done) delete G;
}

// Forgets grabbers freed by anyone else, so no list keeps a dangling pointer. A cleared FCreating
// is how GetGrabberForUrl learns that an OnGrabberCreated handler freed the new grabber.
void TKxUrlListGrabber::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FCreating) FCreating = nullptr;
  for (auto* L : {&FGrabbers, &FFinished}) {
    auto It = std::find(L->begin(), L->end(), AComponent);
    if (It != L->end()) L->erase(It);
  }
}

TStrings* TKxUrlListGrabber::GetURLs() const { return FURLs.get(); }
void TKxUrlListGrabber::SetURLs(TStrings* Value) { FURLs->Assign(Value); }

TKxCustomUrlGrabber* TKxUrlListGrabber::GetGrabbers(Integer Index) const {
  if (Index < 0 || Index >= GetGrabberCount()) throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FGrabbers[size_t(Index)];
}

// An index outside the registry becomes -1, which means no fallback class: a URL that nobody
// accepts then raises ENoGrabberForUrl.
void TKxUrlListGrabber::SetDefaultGrabberIndex(TKxUrlGrabberIndex Value) {
  FDefaultGrabberIndex = Value >= -1 && Value < KxUrlGrabberClassList()->Count() ? Value : -1;
}

// 0 means no limit, and negative values are turned into 0.
void TKxUrlListGrabber::SetMaxSimultaneousGrabbers(Integer Value) {
  if (Value == FMaxSimultaneousGrabbers) return;
  FMaxSimultaneousGrabbers = Value < 0 ? 0 : Value;
}

// Runs before the list changes, and the exception prevents the change. FNextIndex counts into this
// list, so edits during a run could skip or repeat URLs.
void TKxUrlListGrabber::URLsChanging(TObject*) {
  if (GetGrabberCount() > 0) throw EAtLeastOneGrabberRunning(RsEAtLeastOneGrabberRunning);
}

void TKxUrlListGrabber::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      "DefaultGrabbersPropertiesList", [this](TReader* R) { FDefaultProperties->Read(R); },
      [this](TWriter* W) { FDefaultProperties->Write(W); }, true);
}

// Does nothing while grabbers are running. It starts only the first batch; the rest follow as
// grabbers close. With 5 URLs, a limit of 2 starts 2, and a limit of 0 or 9 starts all 5.
void TKxUrlListGrabber::Start() {
  if (GetGrabberCount() > 0) return;
  Integer Count = FURLs->Count();
  Integer N = FMaxSimultaneousGrabbers == 0 || FMaxSimultaneousGrabbers > Count ? Count : FMaxSimultaneousGrabbers;
  FNextIndex = 0;
  // A handler may free this list grabber on the way.
  std::shared_ptr<const bool> Alive = FAlive;
  for (Integer I = 0; I < N && *Alive; ++I) StartNextGrabber();
}

void TKxUrlListGrabber::Stop() {
  // With the index at the end, the closing notices caused below find no further URL to start.
  FNextIndex = FURLs->Count();
  // A copy, because closing grabbers are taken out of FGrabbers while this loop runs.
  std::vector<TKxCustomUrlGrabber*> Running = FGrabbers;
  std::shared_ptr<const bool> Alive = FAlive;
  for (TKxCustomUrlGrabber* G : Running) {
    // A closing handler may have freed some of them meanwhile, or this
    // list grabber.
    if (!*Alive) return;
    if (std::find(FGrabbers.begin(), FGrabbers.end(), G) != FGrabbers.end()) G->Stop();
  }
}

void TKxUrlListGrabber::Cleanup() { FreeFinished(); }

// Tries the registered classes first and uses the default class only if none accepts the URL.
// Returns null if a handler of OnGrabberCreated freed the grabber or this list grabber.
TKxCustomUrlGrabber* TKxUrlListGrabber::GetGrabberForUrl(const String& Url) {
  TKxCustomUrlGrabber* G = KxUrlGrabberClassList()->CreateFor(this, Url, FDefaultProperties.get());
  if (!G) {
    if (FDefaultGrabberIndex < 0) throw ENoGrabberForUrl(Format(RsENoGrabberForUrl, {WithoutCredentials(Url)}));
    TKxUrlGrabberClass C = KxUrlGrabberClassList()->GetItem(FDefaultGrabberIndex);
    TKxCustomUrlGrabberDefaultProperties* D =
        FDefaultGrabberIndex < FDefaultProperties->Count() ? FDefaultProperties->GetItems(FDefaultGrabberIndex) : nullptr;
    G = C->CreateFrom(this, Url, D);
  }
  // A handler may free the grabber (it is then left out) or this list
  // grabber (the caller checks FAlive).
  FCreating = G;
  std::shared_ptr<const bool> Alive = FAlive;
  DoGrabberCreated(G);
  if (!*Alive) return nullptr;
  // Read back rather than reusing G, since Notification has set it to null if the handler freed
  // the grabber.
  G = FCreating;
  FCreating = nullptr;
  return G;
}

void TKxUrlListGrabber::StartNextGrabber() {
  std::shared_ptr<const bool> Alive = FAlive;
  while (FNextIndex < FURLs->Count()) {
    TKxCustomUrlGrabber* G = GetGrabberForUrl(FURLs->Strings(FNextIndex));
    if (!*Alive) return;
    // Moved on only after creation succeeded. If GetGrabberForUrl throws, the index still points
    // at the failing URL, and StartNextReporting uses that to step over it.
    ++FNextIndex;
    // Freed by a handler of OnGrabberCreated: the next URL takes its place.
    if (!G) continue;
    // Comes after OnGrabberCreated, so it replaces any event handlers set on the grabber there.
    SetGrabberEvents(G);
    // It must be in the list before it starts, because GrabberConnectionClosed ignores grabbers it
    // does not find there.
    FGrabbers.push_back(G);
    DoGrabberAdded(G, Integer(FGrabbers.size()) - 1);
    if (!*Alive) return;
    // A handler of OnGrabberAdded may have freed it.
    if (std::find(FGrabbers.begin(), FGrabbers.end(), G) != FGrabbers.end()) G->Start();
    return;
  }
}

// Used from the closing notice, where no caller of Start is left to catch ENoGrabberForUrl. The
// error goes to OnError instead and the next URL is tried, until one starts or the list ends.
void TKxUrlListGrabber::StartNextReporting() {
  std::shared_ptr<const bool> Alive = FAlive;
  while (!FDestroying && FNextIndex < FURLs->Count()) {
    Integer Index = FNextIndex;
    try {
      StartNextGrabber();
      return;
    } catch (ENoGrabberForUrl& E) {
      // One URL no class takes does not hold up the ones after it.
      if (FNextIndex == Index) ++FNextIndex;
      // No grabber exists for this URL, so handlers of OnError have to expect null.
      Fire(OnError, this, static_cast<TKxCustomUrlGrabber*>(nullptr), E.Message());
      if (!*Alive) return;
    }
  }
}

void TKxUrlListGrabber::DoGrabberCreated(TKxCustomUrlGrabber* Grabber) { Fire(OnGrabberCreated, this, Grabber); }
void TKxUrlListGrabber::DoGrabberAdded(TKxCustomUrlGrabber* Grabber, Integer Index) {
  Fire(OnGrabberAdded, this, Grabber, Index);
}

// Moves a closed grabber from the running to the finished list and starts the next URL. With a
// threshold of 10, the eleventh grabber to close frees the ten before it and is then the only one
// kept.
void TKxUrlListGrabber::GrabberConnectionClosed(TObject* Sender) {
  if (FDestroying) return;
  auto* G = static_cast<TKxCustomUrlGrabber*>(Sender);
  auto It = std::find(FGrabbers.begin(), FGrabbers.end(), G);
  if (It == FGrabbers.end()) return;
  // A threshold of 0 keeps no finished grabber beyond the one closing now.
  if (FFinished.size() >= size_t(FCleanupThreshold)) FreeFinished();
  // Looked up again, since freeing the finished grabbers may have changed FGrabbers and made the
  // iterator invalid.
  It = std::find(FGrabbers.begin(), FGrabbers.end(), G);
  if (It != FGrabbers.end()) FGrabbers.erase(It);
  // Only parked, not deleted: this call comes from the grabber's own event, which is still
  // running.
  FFinished.push_back(G);
  std::shared_ptr<const bool> Alive = FAlive;
  // The next URL starts before OnConnectionClosed is passed on, so the handler may already see the
  // next grabber running.
  StartNextReporting();
  if (!*Alive) return;
  Fire(OnConnectionClosed, this, G);
}

// Forwards the grabber's events with this list grabber as sender and the grabber as an extra
// argument, so one set of handlers serves all URLs.
void TKxUrlListGrabber::SetGrabberEvents(TKxCustomUrlGrabber* G) {
  G->OnDoneFile = TKxDoneFileEvent([this](TObject* S, const String& F, Int64 Size, const String& U) {
    Fire(OnDoneFile, this, static_cast<TKxCustomUrlGrabber*>(S), F, Size, U);
  });
  G->OnDoneStream = TKxDoneStreamEvent([this](TObject* S, TStream* St, Int64 Size, const String& U) {
    Fire(OnDoneStream, this, static_cast<TKxCustomUrlGrabber*>(S), St, Size, U);
  });
  G->OnError = TKxErrorEvent(
      [this](TObject* S, const String& M) { Fire(OnError, this, static_cast<TKxCustomUrlGrabber*>(S), M); });
  G->OnProgress =
      TKxUrlGrabberProgressEvent([this](TObject* S, Int64 P, Int64 T, const String& U, bool& Continue) {
        Fire(OnProgress, this, static_cast<TKxCustomUrlGrabber*>(S), P, T, U, Continue);
      });
  // Captures which event member to use, not its current handler, so a handler assigned to the list
  // grabber during a run takes effect at once.
  auto Route = [this](TKxGrabberNotifyEvent TKxUrlListGrabber::*E) {
    return TNotifyEvent([this, E](TObject* S) { Fire(this->*E, this, static_cast<TKxCustomUrlGrabber*>(S)); });
  };
  G->OnResolvingName = Route(&TKxUrlListGrabber::OnResolvingName);
  G->OnNameResolved = Route(&TKxUrlListGrabber::OnNameResolved);
  G->OnConnectingToServer = Route(&TKxUrlListGrabber::OnConnectingToServer);
  G->OnConnectedToServer = Route(&TKxUrlListGrabber::OnConnectedToServer);
  G->OnSendingRequest = Route(&TKxUrlListGrabber::OnSendingRequest);
  G->OnRequestSent = Route(&TKxUrlListGrabber::OnRequestSent);
  G->OnRequestComplete = Route(&TKxUrlListGrabber::OnRequestComplete);
  G->OnReceivingResponse = Route(&TKxUrlListGrabber::OnReceivingResponse);
  G->OnResponseReceived = Route(&TKxUrlListGrabber::OnResponseReceived);
  G->OnClosingConnection = Route(&TKxUrlListGrabber::OnClosingConnection);
  G->OnRedirect = Route(&TKxUrlListGrabber::OnRedirect);
  G->OnStatusChange = Route(&TKxUrlListGrabber::OnStatusChange);
  // Not routed like the others: the lists have to be updated and the next URL started before the
  // event is passed on.
  G->OnConnectionClosed = TNotifyEvent([this](TObject* S) { GrabberConnectionClosed(S); });
}

}  // namespace kx
