// Components over the database server's service manager: the attachment,
// and backup and restore runs with their progress output.
#pragma once

#include "KxOsprey.h"

namespace kx {

// Declares the service component and, on top of it, an abstract runner with two concrete forms,
// backup and restore. The base holds the login, the client library and the service handle; the
// runner adds the file list, the database name and the output event. Callers set the properties
// first and then call Run, which attaches, starts the action and detaches by itself. The concrete
// classes differ only in their options and in the start block they build from them.
enum TOspreyProtocol { proLocalHost, proTCPIP, proNetBEUI };
VCL_DECLARE_ENUM(TOspreyProtocol)
enum TBackupOption {
  // The position of a member is its bit in the start block, so reordering the list changes what
  // the server is asked to do.
  boIgnoreChecksums, boIgnoreLimbo, boMetadataOnly, boNoGarbageCollection, boOldMetadataDesc,
  boNonTransportable, boConvertExtTables, boExpand
};
VCL_DECLARE_ENUM(TBackupOption)
using TBackupOptions = Set<TBackupOption>;
VCL_DECLARE_SET(TBackupOptions)
enum TRestoreOption {
  // Positions are bits here too, moved up by eight when the block is built.
  roDeactivateIndexes, roNoShadow, roNoValidityCheck, roOneRelationAtATime, roReplace, roCreateNewDB,
  roUseAllSpace
};
VCL_DECLARE_ENUM(TRestoreOption)
using TRestoreOptions = Set<TRestoreOption>;
VCL_DECLARE_SET(TRestoreOptions)
using TVerboseEvent = TEvent<void(TObject* Sender, const String& Message)>;

class TKxOspreyService : public TKxOspreyComponent {
  VCL_DECLARE_CLASS(TKxOspreyService, TKxOspreyComponent)
 public:
  explicit TKxOspreyService(TComponent* AOwner);
  ~TKxOspreyService() override;

  String GetUserName() const { return FUserName; }
  void SetUserName(const String& Value) { FUserName = Value; }
  String GetPassWord() const { return FPassWord; }
  void SetPassWord(const String& Value) { FPassWord = Value; }
  String GetHost() const { return FHost; }
  void SetHost(const String& Value) { FHost = Value; }
  TOspreyProtocol GetProtocol() const { return FProtocol; }
  // Not checked here: an unavailable protocol is refused by ServiceName, when a run attaches.
  void SetProtocol(TOspreyProtocol Value) { FProtocol = Value; }
  String GetLibraryName() const { return FLibraryName; }
  void SetLibraryName(const String& Value);
  TOspreyLibrary* Lib() const { return FLibrary; }
  isc_svc_handle Handle() const { return FHandle; }

  // The name of the service the protocol and host give.
  String ServiceName() const;
  virtual String CreateSPB() const;
  void BeginService();
  void EndService();

 protected:
  // Owned; created unloaded and loaded by the first BeginService.
  TOspreyLibrary* FLibrary;
  String FLibraryName;
  String FUserName, FPassWord, FHost;
  TOspreyProtocol FProtocol = proLocalHost;
  // Zero while not attached.
  isc_svc_handle FHandle = 0;
};

class TKxOspreyBackupRestore : public TKxOspreyService {
  VCL_DECLARE_CLASS(TKxOspreyBackupRestore, TKxOspreyService)
 public:
  explicit TKxOspreyBackupRestore(TComponent* AOwner);
  ~TKxOspreyBackupRestore() override;

  TStrings* GetBackupFiles() const { return FBackupFiles; }
  void SetBackupFiles(TStrings* Value) { FBackupFiles->Assign(Value); }
  String GetDatabase() const { return FDatabase; }
  void SetDatabase(const String& Value) { FDatabase = Value; }
  TVerboseEvent OnVerbose;

  // Starts the action; with OnVerbose assigned, relays the server's output
  // until the action ends.
  void Run();
  // Called by Run after the attach; an override may throw to refuse its settings, and Run then
  // detaches.
  virtual String CreateStartSPB() const = 0;

 protected:
  // Owned; the setter copies the lines, so the caller keeps its own list.
  TStringList* FBackupFiles;
  String FDatabase;
};

class TKxOspreyBackup : public TKxOspreyBackupRestore {
  VCL_DECLARE_CLASS(TKxOspreyBackup, TKxOspreyBackupRestore)
 public:
  explicit TKxOspreyBackup(TComponent* AOwner) : TKxOspreyBackupRestore(AOwner) {}
  String CreateStartSPB() const override;
  TBackupOptions Options;
};

class TKxOspreyRestore : public TKxOspreyBackupRestore {
  VCL_DECLARE_CLASS(TKxOspreyRestore, TKxOspreyBackupRestore)
 public:
  explicit TKxOspreyRestore(TComponent* AOwner) : TKxOspreyBackupRestore(AOwner) {}
  String CreateStartSPB() const override;
  // Must match the default registered for the property: a value equal to that default is not
  // written to a form and comes back from this initializer.
  TRestoreOptions Options = TRestoreOptions{roCreateNewDB};
  Cardinal PageSize = 0;
};

}  // namespace kx
