// Checking for a newer release of the running program: the version records
// and the version list (kept in an INI or XML file through the application
// storage), the places the list and the installers come from, and the check
// component that offers a newer release, downloads it in a worker thread and
// starts its installer.
//
// An installer is only ever started after its detached signature (the
// installer's remote name followed by ".sig", fetched from the same place)
// verifies against the public key the host program sets with
// SetSignaturePublicKey (PEM; Ed25519, or RSA / EC with SHA-256). There is no
// key built in: without one nothing is started. The installer runs as a
// program of its own from an argument vector (its path, then the words of
// LocalInstallerParams), never through a shell.
#pragma once

#include <mutex>

#include "Classes.h"
#include "KxAppIniStorage.h"
#include "KxAppXMLStorage.h"
#include "KxPropertyStore.h"
#include "StartValues.h"

namespace kx {

class TKxThread;
class TKxThreadSimpleDialog;

enum TKxProgramReleaseType { prtProduction, prtBeta, prtAlpha };
VCL_DECLARE_ENUM(TKxProgramReleaseType)

// Compares two dotted version numbers: 1 when B is newer, -1 when A is
// newer, 0 when they are equal. A missing or non-numeric part counts -1, so
// 1.2 is older than 1.2.0 and 1.x older than 1.0.
Integer CompareVersions(const String& A, const String& B);

// ---------------------------------------------------------------------------
// One published release
// ---------------------------------------------------------------------------
class TKxProgramVersionInfo : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TKxProgramVersionInfo, TKxCustomPropertyStore)
 public:
  explicit TKxProgramVersionInfo(TComponent* AOwner);
  ~TKxProgramVersionInfo() override;
  void Assign(TPersistent* Source) override;
  void Clear() override;

  bool GetDownloadPasswordRequired() const { return FDownloadPasswordRequired; }
  void SetDownloadPasswordRequired(bool Value) { FDownloadPasswordRequired = Value; }
  const String& GetLocalInstallerParams() const { return FLocalInstallerParams; }
  void SetLocalInstallerParams(const String& Value) { FLocalInstallerParams = Value; }
  const String& GetProgramLocationPath() const { return FProgramLocationPath; }
  void SetProgramLocationPath(const String& Value) { FProgramLocationPath = Value; }
  const String& GetProgramLocationFileName() const { return FProgramLocationFileName; }
  void SetProgramLocationFileName(const String& Value) { FProgramLocationFileName = Value; }
  const String& GetProgramVersion() const { return FProgramVersion; }
  void SetProgramVersion(const String& Value) { FProgramVersion = Value; }
  TStrings* GetVersionDescription() const { return FVersionDescription.get(); }
  void SetVersionDescription(TStrings* Value) { FVersionDescription->Assign(Value); }
  TKxProgramReleaseType GetProgramReleaseType() const { return FProgramReleaseType; }
  void SetProgramReleaseType(TKxProgramReleaseType Value) { FProgramReleaseType = Value; }
  Integer GetProgramSize() const { return FProgramSize; }
  void SetProgramSize(Integer Value) { FProgramSize = Value; }
  TDateTime GetProgramReleaseDate() const { return FProgramReleaseDate; }
  void SetProgramReleaseDate(TDateTime Value) { FProgramReleaseDate = Value; }

  // "2.1 Beta", "12.5 KB", "2.1 Beta (12.5 KB)".
  String ProgramVersionReleaseType() const;
  String ProgramSizeString() const;
  String ProgramVersionInfo() const;

  String GetVisibleObjectName() override { return ProgramVersionInfo(); }
  String GetObjectDescription() override;
  String GetPropertyDescription(const String& PropertyName) override;

 private:
  bool FDownloadPasswordRequired = false;
  String FLocalInstallerParams;
  String FProgramLocationPath;
  String FProgramLocationFileName;
  String FProgramVersion;
  std::unique_ptr<TStringList> FVersionDescription;
  TKxProgramReleaseType FProgramReleaseType = prtProduction;
  Integer FProgramSize = 0;
  TDateTime FProgramReleaseDate = 0;
};

// The history's item list: Sort orders by the records' versions, newest
// first (records of equal versions keep their order).
class TKxProgramVersionsStringList : public TStringList {
  VCL_DECLARE_CLASS(TKxProgramVersionsStringList, TStringList)
 public:
  TKxProgramVersionsStringList() = default;
  void Sort() override;
};

// ---------------------------------------------------------------------------
// The version list
// ---------------------------------------------------------------------------
class TKxProgramVersionHistory : public TKxCustomPropertyListStore {
  VCL_DECLARE_CLASS(TKxProgramVersionHistory, TKxCustomPropertyListStore)
 public:
  explicit TKxProgramVersionHistory(TComponent* AOwner);
  void Assign(TPersistent* Source) override;

  // Adds a record (taking it; it is made owned by the history when it has no
  // owner) under its version; the current versions are recalculated.
  Integer AddVersion(TKxProgramVersionInfo* Info);
  TKxProgramVersionInfo* GetProgramVersion(Integer Index) const;
  TKxProgramVersionInfo* GetCurrentProgramVersion(TKxProgramReleaseType ReleaseType) const {
    return FCurrent[ReleaseType];
  }
  TKxProgramVersionInfo* SearchCurrentProgramVersion(TKxProgramReleaseType ReleaseType) const;
  void RecalculateCurrentProgramVersions();
  TKxProgramVersionInfo* AllowedCurrentProgramVersion(TKxProgramReleaseType AllowedReleaseType) const;
  String GetVersionsDescription(const String& FromVersion, const String& ToVersion) const;

  // Reading gives the current version of the type; a written value is kept
  // only as information.
  String GetCurrentProductionProgramVersion() const { return CurrentText(prtProduction); }
  void SetCurrentProductionProgramVersion(const String& Value) { FWritten[prtProduction] = Value; }
  String GetCurrentBetaProgramVersion() const { return CurrentText(prtBeta); }
  void SetCurrentBetaProgramVersion(const String& Value) { FWritten[prtBeta] = Value; }
  String GetCurrentAlphaProgramVersion() const { return CurrentText(prtAlpha); }
  void SetCurrentAlphaProgramVersion(const String& Value) { FWritten[prtAlpha] = Value; }

  void Clear() override;
  String GetVisibleObjectName() override;
  String GetObjectDescription() override;
  String GetPropertyDescription(const String& PropertyName) override;

 protected:
  TStringList* CreateItemList() override { return new TKxProgramVersionsStringList; }
  TPersistent* CreateObject() override { return new TKxProgramVersionInfo(this); }
  void LoadData() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  String CurrentText(TKxProgramReleaseType T) const {
    return FCurrent[T] ? FCurrent[T]->GetProgramVersion() : String();
  }
  TKxProgramVersionInfo* FCurrent[3] = {nullptr, nullptr, nullptr};
  String FWritten[3];
};

enum TkxProgramVersionHistoryFileFormat { hffIni, hffXML };
VCL_DECLARE_ENUM(TkxProgramVersionHistoryFileFormat)

// How the version list file is written.
class TKxProgramVersionHistoryAppStorageOptions : public TPersistent {
  VCL_DECLARE_CLASS(TKxProgramVersionHistoryAppStorageOptions, TPersistent)
 public:
  TKxProgramVersionHistoryAppStorageOptions();
  ~TKxProgramVersionHistoryAppStorageOptions() override;
  void Assign(TPersistent* Source) override;
  TkxProgramVersionHistoryFileFormat GetFileFormat() const { return FFileFormat; }
  void SetFileFormat(TkxProgramVersionHistoryFileFormat Value) { FFileFormat = Value; }
  TKxAppIniStorageOptions* GetINIOptions() const { return FINIOptions.get(); }
  void SetINIOptions(TKxAppIniStorageOptions* Value) { FINIOptions->Assign(Value); }
  TKxAppXMLStorageOptions* GetXMLOptions() const { return FXMLOptions.get(); }
  void SetXMLOptions(TKxAppXMLStorageOptions* Value) { FXMLOptions->Assign(Value); }

 private:
  TkxProgramVersionHistoryFileFormat FFileFormat = hffIni;
  std::unique_ptr<TKxAppIniStorageOptions> FINIOptions;
  std::unique_ptr<TKxAppXMLStorageOptions> FXMLOptions;
  // The options start with values of their own: form files keep to them.
  TStartValues FINIStart{FINIOptions.get()}, FXMLStart{FXMLOptions.get()};
};

// ---------------------------------------------------------------------------
// Locations
// ---------------------------------------------------------------------------
// Every transfer ends with the local file's full name, or empty when it
// failed; a reason for the user goes to DownloadError. AThread is the
// download's thread component, null outside the download.
class TKxCustomProgramVersionLocation : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TKxCustomProgramVersionLocation, TKxCustomPropertyStore)
 public:
  explicit TKxCustomProgramVersionLocation(TComponent* AOwner);
  ~TKxCustomProgramVersionLocation() override;

  String GetDownloadError() const;
  virtual void SetDownloadError(const String& AError);
  String GetDownloadStatus() const;
  void SetDownloadStatus(const String& Value);

  virtual String LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName,
                                       const String& ALocalPath, const String& ALocalFileName, TKxThread* AThread) {
    return String();
  }
  virtual String LoadFileFromRemote(const String& ARemotePath, const String& ARemoteFileName,
                                    const String& ALocalPath, const String& ALocalFileName, TKxThread* AThread);
  virtual String LoadInstallerFileFromRemote(const String& ARemotePath, const String& ARemoteFileName,
                                             const String& ALocalPath, const String& ALocalFileName,
                                             TKxThread* AThread) {
    return LoadFileFromRemote(ARemotePath, ARemoteFileName, ALocalPath, ALocalFileName, AThread);
  }
  virtual String LoadVersionInfoFromRemote(const String& ALocalDirectory, const String& ALocalVersionInfoFileName,
                                           TKxThread* AThread) {
    return String();
  }

 protected:
  // False once the location is freed: a caller of an event handler that may
  // free it looks here before going on.
  std::shared_ptr<bool> AliveFlag() const { return FAlive; }

 private:
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  // Written by the download thread, read by the GUI thread.
  mutable std::mutex FTextLock;
  String FDownloadError;
  String FDownloadStatus;
};

class TKxCustomProgramVersionFileBasedLocation : public TKxCustomProgramVersionLocation {
  VCL_DECLARE_CLASS(TKxCustomProgramVersionFileBasedLocation, TKxCustomProgramVersionLocation)
 public:
  explicit TKxCustomProgramVersionFileBasedLocation(TComponent* AOwner);
  ~TKxCustomProgramVersionFileBasedLocation() override;

  TStrings* GetVersionInfoLocationPathList() const { return FVersionInfoLocationPathList.get(); }
  void SetVersionInfoLocationPathList(TStrings* Value) { FVersionInfoLocationPathList->Assign(Value); }
  const String& GetVersionInfoFileName() const { return FVersionInfoFileName; }
  void SetVersionInfoFileName(const String& Value) { FVersionInfoFileName = Value; }
  // The folder the version list was last found in.
  const String& GetValidLocationPath() const { return FValidLocationPath; }

  String LoadVersionInfoFromRemote(const String& ALocalDirectory, const String& ALocalVersionInfoFileName,
                                   TKxThread* AThread) override;
  String LoadInstallerFileFromRemote(const String& ARemotePath, const String& ARemoteFileName,
                                     const String& ALocalPath, const String& ALocalFileName,
                                     TKxThread* AThread) override;

 private:
  std::unique_ptr<TStringList> FVersionInfoLocationPathList;
  String FVersionInfoFileName;
  String FValidLocationPath;
};

// A folder of the file system (a share mounted here, or a local folder).
class TKxProgramVersionNetworkLocation : public TKxCustomProgramVersionFileBasedLocation {
  VCL_DECLARE_CLASS(TKxProgramVersionNetworkLocation, TKxCustomProgramVersionFileBasedLocation)
 public:
  explicit TKxProgramVersionNetworkLocation(TComponent* AOwner);
  String LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName, const String& ALocalPath,
                               const String& ALocalFileName, TKxThread* AThread) override;
};

class TKxProgramVersionProxySettings : public TPersistent {
  VCL_DECLARE_CLASS(TKxProgramVersionProxySettings, TPersistent)
 public:
  TKxProgramVersionProxySettings() = default;
  void Assign(TPersistent* Source) override;
  const String& GetServer() const { return FServer; }
  void SetServer(const String& Value) { FServer = Value; }
  Integer GetPort() const { return FPort; }
  void SetPort(Integer Value) { FPort = Value; }
  const String& GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  const String& GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }

 private:
  String FServer;
  Integer FPort = 80;
  String FUserName, FPassword;
};

class TKxCustomProgramVersionInternetLocation : public TKxCustomProgramVersionFileBasedLocation {
  VCL_DECLARE_CLASS(TKxCustomProgramVersionInternetLocation, TKxCustomProgramVersionFileBasedLocation)
 public:
  explicit TKxCustomProgramVersionInternetLocation(TComponent* AOwner);
  ~TKxCustomProgramVersionInternetLocation() override;

  TKxProgramVersionProxySettings* GetProxySettings() const { return FProxySettings.get(); }
  void SetProxySettings(TKxProgramVersionProxySettings* Value) { FProxySettings->Assign(Value); }
  bool GetPasswordRequired() const { return FPasswordRequired; }
  void SetPasswordRequired(bool Value) { FPasswordRequired = Value; }
  const String& GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  const String& GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }
  Integer GetPort() const { return FPort; }
  void SetPort(Integer Value) { FPort = Value; }

  // A ready transfer for OnLoadFileFromRemote handlers: fetches the URL
  // ARemotePath "/" ARemoteFileName (HTTP, HTTPS with the server's
  // certificate checked, or FTP) with this location's user, password and
  // proxy settings into ALocalFileName in ALocalPath. The local file's full
  // name, or empty with DownloadError set; a failed transfer leaves no file.
  // Safe to call from the download thread.
  String DownloadUrl(const String& ARemotePath, const String& ARemoteFileName, const String& ALocalPath,
                     const String& ALocalFileName);

 private:
  std::unique_ptr<TKxProgramVersionProxySettings> FProxySettings;
  bool FPasswordRequired = false;
  String FUserName, FPassword;
  Integer FPort = 80;
};

class TKxProgramVersionHTTPLocation;
class TKxProgramVersionFTPLocation;
class TKxProgramVersionDatabaseLocation;
using TKxLoadFileFromRemoteHTTPEvent =
    TEvent<String(TKxProgramVersionHTTPLocation* AProgramVersionLocation, const String& ARemotePath,
                  const String& ARemoteFileName, const String& ALocalPath, const String& ALocalFileName)>;
using TKxLoadFileFromRemoteFTPEvent =
    TEvent<String(TKxProgramVersionFTPLocation* AProgramVersionLocation, const String& ARemotePath,
                  const String& ARemoteFileName, const String& ALocalPath, const String& ALocalFileName)>;
using TKxLoadFileFromRemoteDatabaseEvent =
    TEvent<String(TKxProgramVersionDatabaseLocation* AProgramVersionLocation, const String& ARemotePath,
                  const String& ARemoteFileName, const String& ALocalPath, const String& ALocalFileName)>;

class TKxProgramVersionHTTPLocation : public TKxCustomProgramVersionInternetLocation {
  VCL_DECLARE_CLASS(TKxProgramVersionHTTPLocation, TKxCustomProgramVersionInternetLocation)
 public:
  explicit TKxProgramVersionHTTPLocation(TComponent* AOwner);
  String LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName, const String& ALocalPath,
                               const String& ALocalFileName, TKxThread* AThread) override;
  TKxLoadFileFromRemoteHTTPEvent OnLoadFileFromRemote;
};

class TKxProgramVersionFTPLocation : public TKxCustomProgramVersionInternetLocation {
  VCL_DECLARE_CLASS(TKxProgramVersionFTPLocation, TKxCustomProgramVersionInternetLocation)
 public:
  explicit TKxProgramVersionFTPLocation(TComponent* AOwner);
  String LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName, const String& ALocalPath,
                               const String& ALocalFileName, TKxThread* AThread) override;
  TKxLoadFileFromRemoteFTPEvent OnLoadFileFromRemote;
};

class TKxProgramVersionDatabaseLocation : public TKxCustomProgramVersionLocation {
  VCL_DECLARE_CLASS(TKxProgramVersionDatabaseLocation, TKxCustomProgramVersionLocation)
 public:
  explicit TKxProgramVersionDatabaseLocation(TComponent* AOwner);
  const String& GetServerName() const { return FServerName; }
  void SetServerName(const String& Value) { FServerName = Value; }
  const String& GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  const String& GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }
  const String& GetSelectStatementVersion() const { return FSelectStatementVersion; }
  void SetSelectStatementVersion(const String& Value) { FSelectStatementVersion = Value; }

  String LoadFileFromRemoteInt(const String& ARemotePath, const String& ARemoteFileName, const String& ALocalPath,
                               const String& ALocalFileName, TKxThread* AThread) override;
  String LoadVersionInfoFromRemote(const String& ALocalDirectory, const String& ALocalVersionInfoFileName,
                                   TKxThread* AThread) override;
  TKxLoadFileFromRemoteDatabaseEvent OnLoadFileFromRemote;

 private:
  String FServerName, FUserName, FPassword, FSelectStatementVersion;
};

// ---------------------------------------------------------------------------
// The check
// ---------------------------------------------------------------------------
enum TKxRemoteVersionOperation { rvoIgnore, rvoCopy, rvoCopyInstall };
VCL_DECLARE_ENUM(TKxRemoteVersionOperation)
enum TKxProgramVersionLocationType { pvltNetwork, pvltDatabase, pvltFTP, pvltHTTP };
VCL_DECLARE_ENUM(TKxProgramVersionLocationType)
using TKxProgramVersionLocationTypes = Set<TKxProgramVersionLocationType>;
VCL_DECLARE_SET(TKxProgramVersionLocationTypes)
enum TKxProgramVersionUserOption {
  uoCheckFrequency,
  uoLocalDirectory,
  uoAllowedReleaseType,
  uoLocationType,
  uoLocationNetwork,
  uoLocationHTTP,
  uoLocationFTP,
  uoLocationDatabase
};
VCL_DECLARE_ENUM(TKxProgramVersionUserOption)
using TKxProgramVersionUserOptions = Set<TKxProgramVersionUserOption>;
VCL_DECLARE_SET(TKxProgramVersionUserOptions)

class TKxProgramVersionCheck : public TKxCustomPropertyStore {
  VCL_DECLARE_CLASS(TKxProgramVersionCheck, TKxCustomPropertyStore)
 public:
  explicit TKxProgramVersionCheck(TComponent* AOwner);
  ~TKxProgramVersionCheck() override;

  void Execute();
  TKxCustomProgramVersionLocation* GetSelectedLocation() const;
  TKxProgramVersionLocationTypes GetLocationTypesSupported() const;
  String LoadRemoteVersionInfoFile(const String& ALocalDirectory, const String& ALocalVersionInfoFileName);
  String LoadRemoteInstallerFile(const String& ALocalDirectory, const String& ALocalInstallerFileName,
                                 TKxThread* AThread, TKxProgramVersionInfo* AVersionInfo);
  bool LoadRemoteVersionHistoryFromFile(TkxProgramVersionHistoryFileFormat AFileFormat, const String& AFileName);
  void StoreRemoteVersionHistoryToFile(TkxProgramVersionHistoryFileFormat AFileFormat, const String& AFileName);
  // A new storage owned by the check (the caller frees it).
  TKxCustomAppMemoryFileStorage* CreateVersionHistoryAppstorage(TkxProgramVersionHistoryFileFormat AFileFormat);
  String GetAllowedRemoteProgramVersion() const;
  String GetAllowedRemoteProgramVersionReleaseType() const;
  bool IsRemoteProgramVersionNewer() const;
  bool IsRemoteProgramVersionReleaseTypeNewer(TKxProgramReleaseType AReleaseType) const;
  // The choice dialog; cancelled, rvoIgnore with ReleaseType untouched.
  TKxRemoteVersionOperation GetRemoteVersionOperation(TKxProgramReleaseType& ReleaseType);
  void ShowProgramVersionsDescription(const String& AFromVersion, const String& AToVersion);
  void DownloadInstallerFromRemote();
  // The program's name and version: what the host set with
  // SetApplicationVersionInfo, else the program file's version information
  // (there is none on this system: the name is then the program file's
  // name without folder and extension, and the version empty).
  String CurrentApplicationName() const;
  String CurrentFileVersion() const;
  void SetApplicationVersionInfo(const String& AName, const String& AVersion);
  void CheckLocalDirectory();
  void SetThreadInfo(const String& Info);

  // The publisher's public key (PEM) that installers must be signed with.
  const String& GetSignaturePublicKey() const { return FSignaturePublicKey; }
  void SetSignaturePublicKey(const String& Pem) { FSignaturePublicKey = Pem; }
  // True when the detached signature file SignatureFile is a valid signature
  // of FileName made with the private key of PublicKeyPem.
  static bool VerifyFileSignature(const String& FileName, const String& SignatureFile, const String& PublicKeyPem);

  TKxProgramReleaseType GetAllowedReleaseType() const { return FAllowedReleaseType; }
  void SetAllowedReleaseType(TKxProgramReleaseType Value) { FAllowedReleaseType = Value; }
  const String& GetAppStoragePathSetting() const { return GetAppStoragePath(); }
  void SetAppStoragePathSetting(const String& Value) { SetPath(Value); }
  Integer GetCheckFrequency() const { return FCheckFrequency; }
  void SetCheckFrequency(Integer Value) { FCheckFrequency = Value; }
  const String& GetLocalDirectory() const { return FLocalDirectory; }
  void SetLocalDirectory(const String& Value) { FLocalDirectory = Value; }
  const String& GetLocalInstallerFileName() const { return FLocalInstallerFileName; }
  void SetLocalInstallerFileName(const String& Value) { FLocalInstallerFileName = Value; }
  const String& GetLocalVersionInfoFileName() const { return FLocalVersionInfoFileName; }
  void SetLocalVersionInfoFileName(const String& Value) { FLocalVersionInfoFileName = Value; }
  TKxProgramVersionDatabaseLocation* GetLocationDatabase() const { return FLocationDatabase; }
  void SetLocationDatabase(TKxProgramVersionDatabaseLocation* Value) { SetLocation(FLocationDatabase, Value); }
  TKxProgramVersionFTPLocation* GetLocationFTP() const { return FLocationFTP; }
  void SetLocationFTP(TKxProgramVersionFTPLocation* Value) { SetLocation(FLocationFTP, Value); }
  TKxProgramVersionHTTPLocation* GetLocationHTTP() const { return FLocationHTTP; }
  void SetLocationHTTP(TKxProgramVersionHTTPLocation* Value) { SetLocation(FLocationHTTP, Value); }
  TKxProgramVersionNetworkLocation* GetLocationNetwork() const { return FLocationNetwork; }
  void SetLocationNetwork(TKxProgramVersionNetworkLocation* Value) { SetLocation(FLocationNetwork, Value); }
  TKxProgramVersionLocationType GetLocationType() const { return FLocationType; }
  void SetLocationType(TKxProgramVersionLocationType Value) { FLocationType = Value; }
  TKxProgramVersionUserOptions GetUserOptions() const { return FUserOptions; }
  void SetUserOptions(TKxProgramVersionUserOptions Value);
  TKxProgramVersionHistoryAppStorageOptions* GetVersionHistoryFileOptions() const { return FFileOptions.get(); }
  void SetVersionHistoryFileOptions(TKxProgramVersionHistoryAppStorageOptions* Value) { FFileOptions->Assign(Value); }

  TDateTime GetLastCheck() const { return FLastCheck; }
  void SetLastCheck(TDateTime Value) { FLastCheck = Value; }
  TKxProgramVersionHistory* RemoteProgramVersionHistory() const { return FHistory; }
  TKxThread* Thread() const { return FThread; }
  TKxRemoteVersionOperation RemoteVersionOperation() const { return FOperation; }
  TKxProgramVersionInfo* SelectedVersion() const { return FSelected; }
  // The full name of the downloaded installer (after the download's end).
  const String& DownloadedFileName() const { return FDownloadedFile; }
  String GetDownloadError() const;
  // Set when the installer was started (its process id).
  Integer InstallerProcessID() const { return FInstallerPid; }
  // An emptied LocalVersionInfoFileName is stored as such (an empty text
  // alone is not written, and would load as the default name).
  void DefineProperties(TFiler* Filer) override;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void LoadData() override;
  void StoreData() override;

 private:
  template <class T>
  void SetLocation(T*& Field, T* Value) {
    if (Field) Field->RemoveFreeNotification(this);
    Field = Value;
    if (Field) Field->FreeNotification(this);
  }
  void VersionInfoButtonClick(TObject* Sender);
  void DownloadThreadOnExecute(TObject* Sender, void* Params);
  void DownloadThreadOnFinishAll(TObject* Sender);
  bool StartInstaller();

  TKxProgramReleaseType FAllowedReleaseType = prtProduction;
  Integer FCheckFrequency = 0;
  String FLocalDirectory;
  String FLocalInstallerFileName;
  String FLocalVersionInfoFileName;
  TKxProgramVersionDatabaseLocation* FLocationDatabase = nullptr;
  TKxProgramVersionFTPLocation* FLocationFTP = nullptr;
  TKxProgramVersionHTTPLocation* FLocationHTTP = nullptr;
  TKxProgramVersionNetworkLocation* FLocationNetwork = nullptr;
  TKxProgramVersionLocationType FLocationType = pvltNetwork;
  TKxProgramVersionUserOptions FUserOptions;
  std::unique_ptr<TKxProgramVersionHistoryAppStorageOptions> FFileOptions;
  TDateTime FLastCheck = 0;
  TKxProgramVersionHistory* FHistory = nullptr;
  TKxThread* FThread = nullptr;
  TKxThreadSimpleDialog* FThreadDialog = nullptr;
  TKxRemoteVersionOperation FOperation = rvoIgnore;
  TKxProgramVersionInfo* FSelected = nullptr;
  // What the download works on: a copy of the selected record, which the
  // GUI thread may free meanwhile (by reading another list).
  std::unique_ptr<TKxProgramVersionInfo> FDownloadVersion;
  String FDownloadedFile;
  String FSignaturePublicKey;
  String FAppName, FAppVersion;
  bool FAppInfoSet = false;
  Integer FInstallerPid = 0;
  // False once the check is freed (by a handler or a dialog's loop).
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace kx
