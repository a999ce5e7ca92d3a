// Read-only datasets over the engine's catalogue lists: the aliases,
// drivers, language drivers, users and repositories of a session; the
// tables, server routines, files and functions of a database; the fields,
// indexes, validity checks, referential constraints, security entries and
// family members of a table. Each opens one engine list cursor, so
// data-aware controls show the catalogue like any table.
#pragma once

#include <functional>

#include "KxComponentBase.h"
#include "db/BDE.h"
#include "db/DBTables.h"

namespace kx {
using namespace vcl;

enum TKxBDEItemType { bdDatabases, bdDrivers, bdLangDrivers, bdUsers, bdRepositories };
VCL_DECLARE_ENUM(TKxBDEItemType)
enum TDBItemType { dtTables, dtServerRoutines, dtFiles, dtFunctions };
VCL_DECLARE_ENUM(TDBItemType)
enum TTabItemType { dtFields, dtIndices, dtValChecks, dtRefInt, dtSecurity, dtFamily };
VCL_DECLARE_ENUM(TTabItemType)

// A private temporary database that ties a client (a session-level list,
// a progress display) to its session: made with the session as owner, it
// goes when the session frees its temporary databases (when the session
// closes, for instance) and then tells its client through OnGone.
class TKxSessionLink : public TDatabase {
 public:
  TKxSessionLink(TSession* ASession, std::function<void()> OnGone);
  ~TKxSessionLink() override;
  // Forgets the client: nothing is told any more.
  void Detach() { FOnGone = nullptr; }

 private:
  std::function<void()> FOnGone;
};

// The session of that name (the default session for ""): raises
// EDatabaseError when no session has the name.
TSession* FindEngineSession(const String& SessionName);

class TKxCustomBDEItems : public TBDEDataSet {
  VCL_DECLARE_CLASS(TKxCustomBDEItems, TBDEDataSet)
 public:
  explicit TKxCustomBDEItems(TComponent* AOwner = nullptr);
  ~TKxCustomBDEItems() override;
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;
  // The session named by SessionName, else the default session.
  TSession* GetDBSession() const;
  TKxBDEItemType ItemType() const { return FItemType; }
  TKxBDEItemType GetItemType() const { return FItemType; }
  void SetItemType(TKxBDEItemType Value);
  const String& SessionName() const { return FSessionName; }
  const String& GetSessionName() const { return FSessionName; }
  void SetSessionName(const String& Value);

 protected:
  void OpenCursor(bool InfoQuery) override;
  void CloseCursor() override;
  Integer GetRecordCount() override;
  void* CreateHandle() override;

 private:
  void DropLink();
  TKxSessionLink* FLink = nullptr;
  String FSessionName;
  TKxBDEItemType FItemType = bdDatabases;
};

class TKxBDEItems : public TKxCustomBDEItems {
  VCL_DECLARE_CLASS(TKxBDEItems, TKxCustomBDEItems)
 public:
  explicit TKxBDEItems(TComponent* AOwner = nullptr) : TKxCustomBDEItems(AOwner) {}
};

class TKxDatabaseList : public TKxCustomBDEItems {
  VCL_DECLARE_CLASS(TKxDatabaseList, TKxCustomBDEItems)
 public:
  explicit TKxDatabaseList(TComponent* AOwner = nullptr) : TKxCustomBDEItems(AOwner) {}
};

class TKxLangDrivList : public TKxCustomBDEItems {
  VCL_DECLARE_CLASS(TKxLangDrivList, TKxCustomBDEItems)
 public:
  explicit TKxLangDrivList(TComponent* AOwner = nullptr);
};

class TKxDBListDataSet : public TDBDataSet {
  VCL_DECLARE_CLASS(TKxDBListDataSet, TDBDataSet)
 public:
  explicit TKxDBListDataSet(TComponent* AOwner = nullptr) : TDBDataSet(AOwner) {}
  bool Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) override;

 protected:
  Integer GetRecordCount() override;
  // Closes (controls disabled), runs Change and opens again when the list
  // is open and Reopen says so; otherwise just runs Change.
  void Reopen(bool Reopen, const std::function<void()>& Change, bool OpenAgain = true);
};

class TKxCustomDatabaseItems : public TKxDBListDataSet {
  VCL_DECLARE_CLASS(TKxCustomDatabaseItems, TKxDBListDataSet)
 public:
  explicit TKxCustomDatabaseItems(TComponent* AOwner = nullptr) : TKxDBListDataSet(AOwner) {}
  ~TKxCustomDatabaseItems() override;
  // The name of the current item ("" when closed); tables and files get
  // their extension.
  String GetItemName();
  TDBItemType ItemType() const { return FItemType; }
  TDBItemType GetItemType() const { return FItemType; }
  void SetItemType(TDBItemType Value);
  bool ExtendedInfo() const { return FExtended; }
  bool GetExtendedInfo() const { return FExtended; }
  void SetExtendedInfo(bool Value);
  const String& FileMask() const { return FFileMask; }
  const String& GetFileMask() const { return FFileMask; }
  void SetFileMask(const String& Value);
  bool SystemItems() const { return FSystemItems; }
  bool GetSystemItems() const { return FSystemItems; }
  void SetSystemItems(bool Value);

 protected:
  void* CreateHandle() override;

 private:
  String FFileMask;
  TDBItemType FItemType = dtTables;
  bool FExtended = false;
  bool FSystemItems = false;
};

class TKxDatabaseItems : public TKxCustomDatabaseItems {
  VCL_DECLARE_CLASS(TKxDatabaseItems, TKxCustomDatabaseItems)
 public:
  explicit TKxDatabaseItems(TComponent* AOwner = nullptr) : TKxCustomDatabaseItems(AOwner) {}
};

class TKxTableList : public TKxCustomDatabaseItems {
  VCL_DECLARE_CLASS(TKxTableList, TKxCustomDatabaseItems)
 public:
  explicit TKxTableList(TComponent* AOwner = nullptr) : TKxCustomDatabaseItems(AOwner) {}
  String GetTableName() { return GetItemName(); }
};

class TKxServerRoutineList : public TKxCustomDatabaseItems {
  VCL_DECLARE_CLASS(TKxServerRoutineList, TKxCustomDatabaseItems)
 public:
  explicit TKxServerRoutineList(TComponent* AOwner = nullptr);
};

class TKxCustomTableItems : public TKxDBListDataSet {
  VCL_DECLARE_CLASS(TKxCustomTableItems, TKxDBListDataSet)
 public:
  explicit TKxCustomTableItems(TComponent* AOwner = nullptr) : TKxDBListDataSet(AOwner) {}
  ~TKxCustomTableItems() override;
  TTabItemType ItemType() const { return FItemType; }
  TTabItemType GetItemType() const { return FItemType; }
  void SetItemType(TTabItemType Value);
  bool PhysTypes() const { return FPhysTypes; }
  bool GetPhysTypes() const { return FPhysTypes; }
  void SetPhysTypes(bool Value);
  const String& TableName() const { return FTableName; }
  const String& GetTableName() const { return FTableName; }
  void SetTableName(const String& Value);

 protected:
  void* CreateHandle() override;

 private:
  String FTableName;
  TTabItemType FItemType = dtFields;
  bool FPhysTypes = false;
};

class TKxTableItems : public TKxCustomTableItems {
  VCL_DECLARE_CLASS(TKxTableItems, TKxCustomTableItems)
 public:
  explicit TKxTableItems(TComponent* AOwner = nullptr) : TKxCustomTableItems(AOwner) {}
};

class TKxFieldList : public TKxCustomTableItems {
  VCL_DECLARE_CLASS(TKxFieldList, TKxCustomTableItems)
 public:
  explicit TKxFieldList(TComponent* AOwner = nullptr) : TKxCustomTableItems(AOwner) {}
};

class TKxIndexList : public TKxCustomTableItems {
  VCL_DECLARE_CLASS(TKxIndexList, TKxCustomTableItems)
 public:
  explicit TKxIndexList(TComponent* AOwner = nullptr);
};

// The engine's description record of one database (alias).
class TKxDatabaseDesc : public TObject {
 public:
  explicit TKxDatabaseDesc(const String& DatabaseName);
  const DBDesc& Description() const { return FDesc; }

 private:
  DBDesc FDesc;
};

// The engine's description record of one driver type.
class TKxDriverDesc : public TObject {
 public:
  explicit TKxDriverDesc(const String& DriverType);
  const DRVType& Description() const { return FDesc; }

 private:
  DRVType FDesc;
};

}  // namespace kx
