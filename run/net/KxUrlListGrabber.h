// The URL grabber framework: a grabber fetches one URL in a worker thread of
// its own and hands the bytes over as a file or a stream, with progress,
// status and error events raised in the main thread; a registry of grabber
// classes picks the class for a URL; the list grabber fetches a list of URLs,
// a few at a time, and keeps per-class default settings with the form.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "Classes.h"
#include "Classes.Threads.h"
#include "KxComponentBase.h"

namespace vcl {
class TMemoryStream;
class TStringList;
class TStrings;
}  // namespace vcl

namespace kx {

// Where a finished grab goes: written to FileName, or handed over as a stream.
enum TKxOutputMode { omFile, omStream };
VCL_DECLARE_ENUM(TKxOutputMode)

enum TKxGrabberStatus { gsStopped, gsConnecting, gsGrabbing, gsStopping };
VCL_DECLARE_ENUM(TKxGrabberStatus)

class TKxCustomUrlGrabber;
class TKxCustomUrlGrabberThread;
class TKxCustomUrlGrabberDefaultProperties;
class TKxUrlGrabberDefaultPropertiesList;
class TKxUrlListGrabber;

// Sizes are 64-bit throughout, so files above 2 GB report right.
using TKxDoneFileEvent = TEvent<void(TObject* Sender, const String& FileName, Int64 FileSize, const String& Url)>;
using TKxDoneStreamEvent = TEvent<void(TObject* Sender, TStream* Stream, Int64 StreamSize, const String& Url)>;
using TKxErrorEvent = TEvent<void(TObject* Sender, const String& ErrorMsg)>;
using TKxUrlGrabberProgressEvent =
    TEvent<void(TObject* Sender, Int64 Position, Int64 TotalSize, const String& Url, bool& Continue)>;

using TKxGrabberCreatedEvent = TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber)>;
using TKxGrabberAddedEvent = TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber, Integer Index)>;
using TKxGrabberNotifyEvent = TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber)>;
using TKxGrabberDoneFileEvent = TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber,
                                            const String& FileName, Int64 FileSize, const String& Url)>;
using TKxGrabberDoneStreamEvent = TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber,
                                              TStream* Stream, Int64 StreamSize, const String& Url)>;
using TKxGrabberProgressEvent =
    TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber, Int64 Position, Int64 TotalSize,
                const String& Url, bool& Continue)>;
// Grabber is null when the error belongs to no grabber (a URL no class takes).
using TKxGrabberErrorEvent =
    TEvent<void(TKxUrlListGrabber* Sender, TKxCustomUrlGrabber* Grabber, const String& ErrorMsg)>;

using TKxUrlGrabberIndex = Integer;

VCL_DECLARE_EXCEPTION(EGrabberNotStopped, Exception)
VCL_DECLARE_EXCEPTION(ENoGrabberForUrl, Exception)
VCL_DECLARE_EXCEPTION(EAtLeastOneGrabberRunning, Exception)

// What the registry knows of a grabber class: the class-level answers,
// which C++ keeps as static members of each class (see MakeUrlGrabberClass).
struct TKxUrlGrabberClassInfo {
  TClass Class = nullptr;
  bool (*CanGrab)(const String& Url) = nullptr;
  String (*GetSupportedProtocolMarker)() = nullptr;
  String (*GetSupportedURLName)() = nullptr;
  // A new default-settings object of the class, or null when it has none.
  TKxCustomUrlGrabberDefaultProperties* (*CreateDefaultProperties)(TKxUrlGrabberDefaultPropertiesList* AOwner) =
      nullptr;
  void (*ParseUrl)(const String& URL, const String& Protocol, String& Host, String& FileName, String& UserName,
                   String& Password, Cardinal& Port) = nullptr;
  // The class's own constructor taking default settings.
  TKxCustomUrlGrabber* (*CreateFrom)(TComponent* AOwner, const String& AUrl,
                                     TKxCustomUrlGrabberDefaultProperties* DefaultProperties) = nullptr;
};
using TKxUrlGrabberClass = const TKxUrlGrabberClassInfo*;

template <class G>
TKxUrlGrabberClass MakeUrlGrabberClass() {
  static const TKxUrlGrabberClassInfo Info{
      G::StaticClass(), &G::CanGrab, &G::GetSupportedProtocolMarker, &G::GetSupportedURLName,
      [](TKxUrlGrabberDefaultPropertiesList* AOwner) -> TKxCustomUrlGrabberDefaultProperties* {
        return G::CreateDefaultProperties(AOwner);
      },
      &G::ParseUrl,
      [](TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* D) -> TKxCustomUrlGrabber* {
        return new G(AOwner, AUrl, D);
      }};
  return &Info;
}

class TKxCustomUrlGrabber : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomUrlGrabber, TKxComponent)
 public:
  explicit TKxCustomUrlGrabber(TComponent* AOwner);
  TKxCustomUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);
  // Stops a running grab and waits for its worker, also when a handler of
  // this grabber frees it.
  ~TKxCustomUrlGrabber() override;

  // Class-level answers; each concrete class hides them with its own.
  static bool CanGrab(const String&) { return false; }
  static String GetSupportedProtocolMarker() { return String(); }
  static String GetSupportedURLName() { return String(); }
  static TKxCustomUrlGrabberDefaultProperties* CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList*) {
    return nullptr;
  }
  static void ParseUrl(const String& URL, const String& Protocol, String& Host, String& FileName, String& UserName,
                       String& Password, Cardinal& Port);
  // The answers of this object's own class.
  virtual TKxUrlGrabberClass GetGrabberClass() const = 0;
  String GetFormattedUrl(const String& URL) const;
  static String FormatUrl(TKxUrlGrabberClass Class, const String& URL);

  // Stops a running grab first, then runs a new one in a new worker.
  virtual void Start();
  // Ends the grab and waits for its worker (serving its calls meanwhile), so
  // OnConnectionClosed has arrived when it returns.
  virtual void Stop();

  TKxGrabberStatus GetStatus() const { return FStatus.load(); }
  Int64 GetSize() const { return FSize.load(); }
  Int64 GetBytesRead() const { return FBytesRead.load(); }
  // The bytes of the running grab: in memory for stream output, in a
  // temporary file beside FileName for file output; null when none runs.
  TStream* GetStream() const;

  const String& GetUrl() const { return FUrl; }
  virtual void SetUrl(const String& Value);
  const String& GetAgent() const { return FAgent; }
  void SetAgent(const String& Value) { FAgent = Value; }
  Cardinal GetPort() const { return FPort; }
  void SetPort(Cardinal Value) { FPort = Value; }
  const String& GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  const String& GetPassword() const { return FPassword; }
  // Set at run time only: never stored, and one a form file still holds is
  // read and dropped.
  void SetPassword(const String& Value) {
    if (!ComponentState().Contains(csReading)) FPassword = Value;
  }
  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  TKxOutputMode GetOutputMode() const { return FOutputMode; }
  void SetOutputMode(TKxOutputMode Value) { FOutputMode = Value; }

  TKxDoneFileEvent OnDoneFile;
  TKxDoneStreamEvent OnDoneStream;
  TKxErrorEvent OnError;
  TKxUrlGrabberProgressEvent OnProgress;
  TNotifyEvent OnConnectionClosed, OnReceivingResponse, OnResponseReceived, OnConnectingToServer, OnResolvingName,
      OnRedirect, OnConnectedToServer, OnNameResolved, OnClosingConnection, OnRequestComplete, OnRequestSent,
      OnSendingRequest, OnStatusChange;

  // Called by the worker through the main thread.
  virtual void DoStatus();
  void DoClosed();
  void DoEnded();
  void DoError(const String& Msg);
  void DoProgress(Int64 Position, bool& Continue);
  void SetSize(Int64 Value) { FSize.store(Value); }
  void SetBytesRead(Int64 Value) { FBytesRead.store(Value); }
  void SetStatus(TKxGrabberStatus Value) { FStatus.store(Value); }
  // The worker's last status code (see the network grabbers), 0 when none.
  Integer GetLastStatus() const;

 protected:
  virtual TKxCustomUrlGrabberThread* CreateGrabberThread() = 0;
  // False once this grabber is destroyed: a caller that raised an event
  // checks it before touching the grabber again.
  std::shared_ptr<const bool> AliveFlag() const { return FAlive; }

 private:
  friend class TKxCustomUrlGrabberThread;
  void TakeDefaults(TKxCustomUrlGrabberDefaultProperties* D);
  void ReleaseThread(bool Destroying);

  TKxCustomUrlGrabberThread* FThread = nullptr;
  std::atomic<TKxGrabberStatus> FStatus{gsStopped};
  String FUrl;
  String FAgent;
  Cardinal FPort = 0;
  String FUserName, FPassword;
  String FFileName;
  TKxOutputMode FOutputMode = omFile;
  std::atomic<Int64> FSize{0}, FBytesRead{0};
  // Calls of this grabber's worker now running in the main thread.
  Integer FWorkerCallDepth = 0;
  // The worker a Stop of this grabber is waiting for, and whether the
  // grabber outlived that wait.
  TKxCustomUrlGrabberThread* FWaitingFor = nullptr;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The worker of one grab. Every call into the grabber runs in the main
// thread through Sync; a grabber freed or stopped during such a call leaves
// its worker orphaned, and the worker then ends without touching it.
class TKxCustomUrlGrabberThread : public TThread {
  VCL_DECLARE_CLASS(TKxCustomUrlGrabberThread, TThread)
 public:
  explicit TKxCustomUrlGrabberThread(TKxCustomUrlGrabber* Grabber);
  ~TKxCustomUrlGrabberThread() override;

  TKxCustomUrlGrabber* GetGrabber() const { return FGrabber; }
  TStream* GetStream() const { return FStream.get(); }
  String ErrorText;
  std::atomic<Integer> LastStatus{0};
  // The Continue of every progress event; read between blocks.
  bool Continue = true;

 protected:
  void Execute() override;
  virtual void Grab() = 0;

  // Runs Fn in the main thread with the grabber; when the grabber went away
  // meanwhile, unwinds the grab.
  void Sync(const std::function<void(TKxCustomUrlGrabber*)>& Fn);
  void Closed();
  void Ended();
  // ErrorText goes to OnError; the status becomes stopped first.
  void Error();
  void Error(const String& Msg) { ErrorText = Msg; Error(); }
  void DoProgress();
  void DoStatus(Integer Code);
  void SetGrabberStatus(TKxGrabberStatus Value);
  void SetSize(Int64 Value);
  void SetBytesRead(Int64 Value);
  // A memory stream for stream output; for file output a temporary file
  // beside FileName, which takes FileName's place once the grab finished.
  TStream* CreateStream();
  // Whether the grab goes on: not terminated, Continue still set.
  bool GoingOn() const { return !Terminated() && Continue; }

 private:
  friend class TKxCustomUrlGrabber;
  void Orphan(bool FreeSelf);
 public:
  TKxOutputMode GetOutputMode() const { return FOutputMode; }

 private:
  TKxCustomUrlGrabber* FGrabber;
  std::atomic<bool> FOrphaned{false};
  // Set once the worker is about to raise the closing notice.
  std::atomic<bool> FClosing{false};
  // In the main thread, from DoEnded: the temporary file becomes FileName.
  void CommitFile();
  void DropTemporary();
  std::unique_ptr<TStream> FStream;
  TKxOutputMode FOutputMode;
  String FFileName;
  String FTemporary;
};

// ---------------------------------------------------------------------------
// Default settings
// ---------------------------------------------------------------------------
// Shows one class's default settings to a design-time editor.
class TKxUrlGrabberDefPropEdTrick : public TPersistent {
  VCL_DECLARE_CLASS(TKxUrlGrabberDefPropEdTrick, TPersistent)
 public:
  explicit TKxUrlGrabberDefPropEdTrick(TKxCustomUrlGrabberDefaultProperties* Value) : FDefaultProperties(Value) {}
  TKxCustomUrlGrabberDefaultProperties* GetDefaultProperties() const { return FDefaultProperties; }

 private:
  TKxCustomUrlGrabberDefaultProperties* FDefaultProperties;
};

class TKxCustomUrlGrabberDefaultProperties : public TPersistent {
  VCL_DECLARE_CLASS(TKxCustomUrlGrabberDefaultProperties, TPersistent)
 public:
  explicit TKxCustomUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  ~TKxCustomUrlGrabberDefaultProperties() override;
  virtual String GetSupportedURLName() const = 0;
  void Assign(TPersistent* Source) override;
  // Assign, keeping the passwords this object has (what a form file read).
  virtual void AssignKeepingSecrets(TPersistent* Source);
  TKxUrlGrabberDefPropEdTrick* GetEditorTrick() const { return FEditorTrick.get(); }

  const String& GetAgent() const { return FAgent; }
  void SetAgent(const String& Value) { FAgent = Value; }
  Cardinal GetPort() const { return FPort; }
  void SetPort(Cardinal Value) { FPort = Value; }
  const String& GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  const String& GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }
  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  TKxOutputMode GetOutputMode() const { return FOutputMode; }
  void SetOutputMode(TKxOutputMode Value) { FOutputMode = Value; }

 private:
  std::unique_ptr<TKxUrlGrabberDefPropEdTrick> FEditorTrick;
  String FAgent;
  Cardinal FPort = 0;
  String FUserName, FPassword;
  String FFileName;
  TKxOutputMode FOutputMode = omFile;
};

class TKxUrlGrabberDefaultPropertiesList : public TPersistent {
  VCL_DECLARE_CLASS(TKxUrlGrabberDefaultPropertiesList, TPersistent)
 public:
  explicit TKxUrlGrabberDefaultPropertiesList(TKxUrlListGrabber* AOwner);
  ~TKxUrlGrabberDefaultPropertiesList() override;
  void Add(TKxCustomUrlGrabberDefaultProperties* Item);
  void Clear();
  Integer GetCount() const { return Integer(FItems.size()); }
  Integer Count() const { return GetCount(); }
  TKxCustomUrlGrabberDefaultProperties* GetItems(Integer Index) const;
  void SetItems(Integer Index, TKxCustomUrlGrabberDefaultProperties* Value);
  TKxCustomUrlGrabberDefaultProperties* GetItemsNamed(const String& Name) const;
  void Read(TReader* Reader);
  void Write(TWriter* Writer);

 private:
  std::vector<std::unique_ptr<TKxCustomUrlGrabberDefaultProperties>> FItems;
};

// The stored form of the default settings: one item per class.
class TDFMPropertiesCollectionItem : public TCollectionItem {
  VCL_DECLARE_CLASS(TDFMPropertiesCollectionItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  ~TDFMPropertiesCollectionItem() override;
  String GetUrlType() const { return FUrlType; }
  // With no object yet, makes one of the class that has this URL name.
  void SetUrlType(const String& Value);
  TKxCustomUrlGrabberDefaultProperties* GetValue() const { return FValue; }
  void SetValue(TKxCustomUrlGrabberDefaultProperties* Value, bool Owns);

 private:
  String FUrlType;
  TKxCustomUrlGrabberDefaultProperties* FValue = nullptr;
  bool FOwnsValue = false;
};

class TDFMPropertiesCollection : public TCollection {
  VCL_DECLARE_CLASS(TDFMPropertiesCollection, TCollection)
 public:
  TDFMPropertiesCollection();
};

// ---------------------------------------------------------------------------
// The registry of grabber classes
// ---------------------------------------------------------------------------
class TKxUrlGrabberClassList : public TObject {
  VCL_DECLARE_CLASS(TKxUrlGrabberClassList, TObject)
 public:
  Integer Add(TKxUrlGrabberClass Item);
  void Insert(Integer Index, TKxUrlGrabberClass Item);
  void Remove(TKxUrlGrabberClass Item);
  Integer IndexOf(TKxUrlGrabberClass Item) const;
  Integer GetCount() const { return Integer(FItems.size()); }
  Integer Count() const { return GetCount(); }
  TKxUrlGrabberClass GetItem(Integer Index) const;
  void SetItem(Integer Index, TKxUrlGrabberClass Value);
  // The class whose URL name is Name exactly, or null.
  TKxUrlGrabberClass FindByURLName(const String& Name) const;
  void Populate(TKxUrlGrabberDefaultPropertiesList* DefaultPropertiesList) const;
  // A grabber of the first class that takes Url, or null.
  TKxCustomUrlGrabber* CreateFor(TComponent* AOwner, const String& Url,
                                 TKxUrlGrabberDefaultPropertiesList* DefaultPropertiesList) const;

 private:
  std::vector<TKxUrlGrabberClass> FItems;
};

TKxUrlGrabberClassList* KxUrlGrabberClassList();

// ---------------------------------------------------------------------------
// The list grabber
// ---------------------------------------------------------------------------
class TKxUrlListGrabber : public TKxComponent {
  VCL_DECLARE_CLASS(TKxUrlListGrabber, TKxComponent)
 public:
  explicit TKxUrlListGrabber(TComponent* AOwner);
  ~TKxUrlListGrabber() override;

  void Start();
  void StartAll() { Start(); }
  void Stop();
  void StopAll() { Stop(); }
  // Frees the finished grabbers now.
  void Cleanup();
  TKxCustomUrlGrabber* GetGrabbers(Integer Index) const;
  Integer GetGrabberCount() const { return Integer(FGrabbers.size()); }
  Integer GetFinishedCount() const { return Integer(FFinished.size()); }

  TKxUrlGrabberIndex GetDefaultGrabberIndex() const { return FDefaultGrabberIndex; }
  void SetDefaultGrabberIndex(TKxUrlGrabberIndex Value);
  Cardinal GetCleanupThreshold() const { return FCleanupThreshold; }
  void SetCleanupThreshold(Cardinal Value) { FCleanupThreshold = Value; }
  Integer GetMaxSimultaneousGrabbers() const { return FMaxSimultaneousGrabbers; }
  void SetMaxSimultaneousGrabbers(Integer Value);
  TStrings* GetURLs() const;
  void SetURLs(TStrings* Value);
  TKxUrlGrabberDefaultPropertiesList* GetDefaultGrabbersProperties() const { return FDefaultProperties.get(); }

  TKxGrabberDoneFileEvent OnDoneFile;
  TKxGrabberDoneStreamEvent OnDoneStream;
  TKxGrabberErrorEvent OnError;
  TKxGrabberProgressEvent OnProgress;
  TKxGrabberNotifyEvent OnResolvingName, OnNameResolved, OnConnectingToServer, OnConnectedToServer,
      OnSendingRequest, OnRequestSent, OnRequestComplete, OnReceivingResponse, OnResponseReceived,
      OnClosingConnection, OnConnectionClosed, OnRedirect, OnStatusChange;
  TKxGrabberCreatedEvent OnGrabberCreated;
  TKxGrabberAddedEvent OnGrabberAdded;

 protected:
  void DefineProperties(TFiler* Filer) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  TKxCustomUrlGrabber* GetGrabberForUrl(const String& Url);
  void StartNextGrabber();
  void SetGrabberEvents(TKxCustomUrlGrabber* Grabber);
  void DoGrabberCreated(TKxCustomUrlGrabber* Grabber);
  void DoGrabberAdded(TKxCustomUrlGrabber* Grabber, Integer Index);
  void GrabberConnectionClosed(TObject* Sender);

 private:
  void URLsChanging(TObject* Sender);
  // Starts the next URL that has a grabber; a URL that has none is reported
  // through OnError and skipped.
  void StartNextReporting();
  void FreeFinished();

  // Both own their grabbers; a grabber freed by someone else leaves them
  // through Notification.
  std::vector<TKxCustomUrlGrabber*> FGrabbers;
  std::vector<TKxCustomUrlGrabber*> FFinished;
  std::unique_ptr<TStringList> FURLs;
  std::unique_ptr<TKxUrlGrabberDefaultPropertiesList> FDefaultProperties;
  Integer FNextIndex = 0;
  TKxUrlGrabberIndex FDefaultGrabberIndex = -1;
  Cardinal FCleanupThreshold = 10;
  Integer FMaxSimultaneousGrabbers = 0;
  bool FDestroying = false;
  // False once this list grabber is destroyed (checked after handlers).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // The grabber OnGrabberCreated is handed; null when a handler freed it.
  TKxCustomUrlGrabber* FCreating = nullptr;
};

}  // namespace kx
