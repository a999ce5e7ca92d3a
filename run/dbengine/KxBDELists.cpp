// The catalogue list datasets.
#include "KxBDELists.h"

#include "KxDBUtils.h"
#include "KxDbEngineConst.h"
#include "SysUtils.h"
#include "db/DBConsts.h"

namespace kx {

// Shows the engine's catalogue lists as datasets: each CreateHandle picks the engine call for the
// item type and returns its cursor to the dataset base. Session-level lists have no database of
// their own, so OpenCursor makes their session current and creates a temporary link that closes
// the list when the session frees it. Lists bound to a database or a table use the handle from
// DBHandle instead. Setters that affect the cursor either insist on a closed list or go through
// Reopen, which closes, changes and opens again. Engine errors are raised as exceptions by Check
// or CheckOpen.
VCL_ENUM(TKxBDEItemType, bdDatabases, bdDrivers, bdLangDrivers, bdUsers, bdRepositories)
VCL_ENUM(TDBItemType, dtTables, dtServerRoutines, dtFiles, dtFunctions)
VCL_ENUM(TTabItemType, dtFields, dtIndices, dtValChecks, dtRefInt, dtSecurity, dtFamily)

VCL_CLASS_EX(TKxCustomBDEItems, TBDEDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxBDEItems, TKxCustomBDEItems, &DefaultFactory<TKxBDEItems>, {
  Published<TKxBDEItems> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("ItemType", &TKxBDEItems::GetItemType, &TKxBDEItems::SetItemType)
      .Default(Integer(bdDatabases))
      .Prop("SessionName", &TKxBDEItems::GetSessionName, &TKxBDEItems::SetSessionName);
})
VCL_CLASS_EX(TKxDatabaseList, TKxCustomBDEItems, &DefaultFactory<TKxDatabaseList>, {
  Published<TKxDatabaseList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("SessionName", &TKxDatabaseList::GetSessionName, &TKxDatabaseList::SetSessionName);
})
VCL_CLASS_EX(TKxLangDrivList, TKxCustomBDEItems, &DefaultFactory<TKxLangDrivList>, {
  Published<TKxLangDrivList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("SessionName", &TKxLangDrivList::GetSessionName, &TKxLangDrivList::SetSessionName);
})
VCL_CLASS_EX(TKxDBListDataSet, TDBDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxCustomDatabaseItems, TKxDBListDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxDatabaseItems, TKxCustomDatabaseItems, &DefaultFactory<TKxDatabaseItems>, {
  Published<TKxDatabaseItems> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxDatabaseItems::GetDatabaseName, &TKxDatabaseItems::SetDatabaseName)
      .Prop("SessionName", &TKxDatabaseItems::GetSessionName, &TKxDatabaseItems::SetSessionName)
      .Prop("ItemType", &TKxDatabaseItems::GetItemType, &TKxDatabaseItems::SetItemType)
      .Default(Integer(dtTables))
      .Prop("ExtendedInfo", &TKxDatabaseItems::GetExtendedInfo, &TKxDatabaseItems::SetExtendedInfo)
      .Default(0)
      .Prop("FileMask", &TKxDatabaseItems::GetFileMask, &TKxDatabaseItems::SetFileMask)
      .Prop("SystemItems", &TKxDatabaseItems::GetSystemItems, &TKxDatabaseItems::SetSystemItems)
      .Default(0);
})
VCL_CLASS_EX(TKxTableList, TKxCustomDatabaseItems, &DefaultFactory<TKxTableList>, {
  Published<TKxTableList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxTableList::GetDatabaseName, &TKxTableList::SetDatabaseName)
      .Prop("SessionName", &TKxTableList::GetSessionName, &TKxTableList::SetSessionName)
      .Prop("ExtendedInfo", &TKxTableList::GetExtendedInfo, &TKxTableList::SetExtendedInfo)
      .Default(0)
      .Prop("FileMask", &TKxTableList::GetFileMask, &TKxTableList::SetFileMask)
      .Prop("SystemItems", &TKxTableList::GetSystemItems, &TKxTableList::SetSystemItems)
      .Default(0);
})
VCL_CLASS_EX(TKxServerRoutineList, TKxCustomDatabaseItems, &DefaultFactory<TKxServerRoutineList>, {
  Published<TKxServerRoutineList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxServerRoutineList::GetDatabaseName, &TKxServerRoutineList::SetDatabaseName)
      .Prop("SessionName", &TKxServerRoutineList::GetSessionName, &TKxServerRoutineList::SetSessionName)
      .Prop("ExtendedInfo", &TKxServerRoutineList::GetExtendedInfo, &TKxServerRoutineList::SetExtendedInfo)
      .Default(0)
      .Prop("SystemItems", &TKxServerRoutineList::GetSystemItems, &TKxServerRoutineList::SetSystemItems)
      .Default(0);
})
VCL_CLASS_EX(TKxCustomTableItems, TKxDBListDataSet, nullptr, (void)0)
VCL_CLASS_EX(TKxTableItems, TKxCustomTableItems, &DefaultFactory<TKxTableItems>, {
  Published<TKxTableItems> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxTableItems::GetDatabaseName, &TKxTableItems::SetDatabaseName)
      .Prop("SessionName", &TKxTableItems::GetSessionName, &TKxTableItems::SetSessionName)
      .Prop("ItemType", &TKxTableItems::GetItemType, &TKxTableItems::SetItemType)
      .Default(Integer(dtFields))
      .Prop("PhysTypes", &TKxTableItems::GetPhysTypes, &TKxTableItems::SetPhysTypes)
      .Default(0)
      .Prop("TableName", &TKxTableItems::GetTableName, &TKxTableItems::SetTableName);
})
VCL_CLASS_EX(TKxFieldList, TKxCustomTableItems, &DefaultFactory<TKxFieldList>, {
  Published<TKxFieldList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxFieldList::GetDatabaseName, &TKxFieldList::SetDatabaseName)
      .Prop("SessionName", &TKxFieldList::GetSessionName, &TKxFieldList::SetSessionName).Prop("TableName", &TKxFieldList::GetTableName, &TKxFieldList::SetTableName);
})
VCL_CLASS_EX(TKxIndexList, TKxCustomTableItems, &DefaultFactory<TKxIndexList>, {
  Published<TKxIndexList> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TKxIndexList::GetDatabaseName, &TKxIndexList::SetDatabaseName)
      .Prop("SessionName", &TKxIndexList::GetSessionName, &TKxIndexList::SetSessionName).Prop("TableName", &TKxIndexList::GetTableName, &TKxIndexList::SetTableName);
})

// ===========================================================================
// Session links
// ===========================================================================
namespace {
// Goes up with each link and is not lowered when one is freed, so the names run KxSessionLink1,
// KxSessionLink2 and so on without reuse.
Integer GSessionLinkCounter = 0;
}

TSession* FindEngineSession(const String& SessionName) {
  if (SessionName.empty()) return Sessions()->DefaultSession();
  TSession* S = Sessions()->FindSession(SessionName);
  // DatabaseError raises, so the return below is reached only with a session that was found.
  if (!S) DatabaseError("Unknown session: " + SessionName);
  return S;
}

TKxSessionLink::TKxSessionLink(TSession* ASession, std::function<void()> OnGone)
    : TDatabase(ASession), FOnGone(std::move(OnGone)) {
  // As a temporary database the link is freed by the session itself, and that is the event its
  // client waits for.
  SetTemporary(true);
  SetKeepConnection(false);
  SetSessionName(ASession->SessionName());
  // A name no alias or database of the session uses.
  SetDatabaseName("KxSessionLink" + IntToStr(++GSessionLinkCounter));
}

TKxSessionLink::~TKxSessionLink() {
  // The callback is moved out before it runs, so it can be called only once. The explicit reset is
  // needed because a moved-from std::function is not guaranteed to be empty.
  if (auto Gone = std::move(FOnGone)) {
    FOnGone = nullptr;
    Gone();
  }
}

// ===========================================================================
// Session-level lists
// ===========================================================================
TKxCustomBDEItems::TKxCustomBDEItems(TComponent* AOwner) : TBDEDataSet(AOwner) {}

// Closing has to happen here: once this destructor has finished, a virtual call no longer reaches
// this class's CloseCursor. DropLink does nothing if the link has already gone.
TKxCustomBDEItems::~TKxCustomBDEItems() {
  Destroying();
  Close();
  DropLink();
}

// Used when the list lets go first. FLink is cleared and the link detached before the delete;
// otherwise the link's destructor would call back and close the list again.
void TKxCustomBDEItems::DropLink() {
  if (!FLink) return;
  TKxSessionLink* L = FLink;
  FLink = nullptr;
  L->Detach();
  delete L;
}

void TKxCustomBDEItems::SetItemType(TKxBDEItemType Value) {
  if (Value == FItemType) return;
  // Raises when the list is open. Setting the type it already has returns earlier and is allowed
  // even then.
  CheckInactive();
  FItemType = Value;
}

void TKxCustomBDEItems::SetSessionName(const String& Value) {
  CheckInactive();
  FSessionName = Value;
  DataEvent(dePropertyChange, 0);
}

// An unknown name falls back to the default session here, whereas OpenCursor raises for it through
// FindEngineSession.
TSession* TKxCustomBDEItems::GetDBSession() const {
  TSession* S = Sessions()->FindSession(FSessionName);
  return S ? S : Sessions()->DefaultSession();
}

void TKxCustomBDEItems::OpenCursor(bool InfoQuery) {
  TSession* S = FindEngineSession(FSessionName);
  S->Open();
  // The list calls in CreateHandle take no session or database argument, so the right session must
  // be open and current before the cursor is made.
  Sessions()->SetCurrentSession(S);
  // A link left from an earlier opening goes first, so that the list owns at most one.
  DropLink();
  FLink = new TKxSessionLink(S, [this] {
    // The session frees its temporary databases: the list goes with it.
    FLink = nullptr;
    // FLink is already null, so the DropLink reached through CloseCursor does not delete a link
    // that is in the middle of its own destructor.
    Close();
  });
  try {
    TBDEDataSet::OpenCursor(InfoQuery);
  } catch (...) {
    // A failed opening must not leave a link behind that would later call Close for a cursor that
    // was never opened.
    DropLink();
    throw;
  }
}

// The cursor is closed first and the link that watches the session for it goes last.
void TKxCustomBDEItems::CloseCursor() {
  TBDEDataSet::CloseCursor();
  DropLink();
}

// Asks the engine for the count. A closed list raises instead of returning 0.
Integer TKxCustomBDEItems::GetRecordCount() {
  if (!Active()) _DBError(SDataSetClosed);
  uint32_t N = 0;
  Check(DbiGetRecordCount(Handle(), N));
  return Integer(N);
}

bool TKxCustomBDEItems::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  return LocateWith([&] { return DataSetLocateThrough(this, KeyFields, KeyValues, Options); });
}

// Relies on OpenCursor having made the session current. Check raises on failure, so an engine
// error does not come back as a null cursor.
void* TKxCustomBDEItems::CreateHandle() {
  hDBICur C = nullptr;
  switch (FItemType) {
    case bdDatabases: Check(DbiOpenDatabaseList(C)); break;
    case bdDrivers: Check(DbiOpenDriverList(C)); break;
    case bdLangDrivers: Check(DbiOpenLdList(C)); break;
    case bdUsers: Check(DbiOpenUserList(C)); break;
    case bdRepositories: Check(DbiOpenRepositoryList(C)); break;
  }
  return C;
}

// A new list is closed, so the CheckInactive in SetItemType passes. The registration above does
// not publish ItemType for this class.
TKxLangDrivList::TKxLangDrivList(TComponent* AOwner) : TKxCustomBDEItems(AOwner) { SetItemType(bdLangDrivers); }

// ===========================================================================
// Database-bound lists
// ===========================================================================
Integer TKxDBListDataSet::GetRecordCount() {
  if (!Active()) _DBError(SDataSetClosed);
  uint32_t N = 0;
  Check(DbiGetRecordCount(Handle(), N));
  return Integer(N);
}

bool TKxDBListDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
  return LocateWith([&] { return DataSetLocateThrough(this, KeyFields, KeyValues, Options); });
}

void TKxDBListDataSet::Reopen(bool ReopenIt, const std::function<void()>& Change, bool OpenAgain) {
  // With ReopenIt false an open list just stores the new value and keeps its cursor; callers pass
  // false when the current item type does not use the property.
  if (!Active() || !ReopenIt) {
    Change();
    return;
  }
  // Controls stay disabled so that they do not show the closed state in between. Both ways out
  // call EnableControls, since each DisableControls needs its counterpart. If Open fails, the list
  // stays closed but keeps the new value. The record position is not restored.
  DisableControls();
  try {
    Close();
    Change();
    if (OpenAgain) Open();
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

TKxCustomDatabaseItems::~TKxCustomDatabaseItems() {
  Destroying();
  Close();
}

void TKxCustomDatabaseItems::SetItemType(TDBItemType Value) {
  if (Value == FItemType) return;
  // An open list refuses a new type; it is not reopened as it is for the file mask.
  CheckInactive();
  FItemType = Value;
  DataEvent(dePropertyChange, 0);
}

void TKxCustomDatabaseItems::SetExtendedInfo(bool Value) {
  if (Value == FExtended) return;
  CheckInactive();
  FExtended = Value;
  DataEvent(dePropertyChange, 0);
}

void TKxCustomDatabaseItems::SetFileMask(const String& Value) {
  if (Value == FFileMask) return;
  // Only the table and file lists pass the mask to the engine, so only they need a new cursor.
  Reopen(FItemType == dtTables || FItemType == dtFiles, [&] { FFileMask = Value; });
  DataEvent(dePropertyChange, 0);
}

void TKxCustomDatabaseItems::SetSystemItems(bool Value) {
  if (Value == FSystemItems) return;
  // The flag reaches the engine only for tables and server routines; for other types an open list
  // stays as it is.
  Reopen(FItemType == dtTables || FItemType == dtServerRoutines, [&] { FSystemItems = Value; });
  DataEvent(dePropertyChange, 0);
}

void* TKxCustomDatabaseItems::CreateHandle() {
  hDBICur C = nullptr;
  // A list without a database object counts as local. Server routines and functions are refused
  // for local databases before the engine is called.
  bool Local = !Database() || !Database()->IsSQLBased();
  switch (FItemType) {
    case dtTables: Check(DbiOpenTableList(DBHandle(), FExtended, FSystemItems, FFileMask, C)); break;
    case dtServerRoutines:
      if (Local) DatabaseError(RsELocalDatabase, this);
      Check(DbiOpenSPList(DBHandle(), FExtended, FSystemItems, String(), C));
      break;
    case dtFiles: Check(DbiOpenFileList(DBHandle(), FFileMask, C)); break;
    case dtFunctions:
      if (Local) DatabaseError(RsELocalDatabase, this);
      Check(DbiOpenFunctionList(DBHandle(), FExtended ? 1 : 0, C));
      break;
  }
  return C;
}

String TKxCustomDatabaseItems::GetItemName() {
  if (!Active()) return String();
  // File lists carry the name in the FILENAME column, the other types in NAME. A missing column
  // gives an empty string instead of an error.
  TField* F = FindField(FItemType == dtFiles ? "FILENAME" : "NAME");
  String Result = F ? F->GetAsString() : String();
  if (FItemType == dtTables || FItemType == dtFiles) {
    TField* Ext = FindField("EXTENSION");
    if (Ext && !Ext->GetAsString().empty()) {
      String E = Ext->GetAsString();
      // The dot is added only when the column lacks it: "ORDERS" with "DB" or with ".DB" both give
      // "ORDERS.DB". The test above makes sure that E has a first character.
      Result += (E[0] == '.' ? "" : ".") + E;
    }
  }
  return Result;
}

TKxServerRoutineList::TKxServerRoutineList(TComponent* AOwner) : TKxCustomDatabaseItems(AOwner) {
  SetItemType(dtServerRoutines);
}

// ===========================================================================
// Table-bound lists
// ===========================================================================
TKxCustomTableItems::~TKxCustomTableItems() {
  Destroying();
  Close();
}

void TKxCustomTableItems::SetItemType(TTabItemType Value) {
  if (Value == FItemType) return;
  CheckInactive();
  FItemType = Value;
  DataEvent(dePropertyChange, 0);
}

void TKxCustomTableItems::SetPhysTypes(bool Value) {
  if (Value == FPhysTypes) return;
  // Only the field list passes this flag to the engine, so the other types keep their cursor.
  Reopen(FItemType == dtFields, [&] { FPhysTypes = Value; });
  DataEvent(dePropertyChange, 0);
}

void TKxCustomTableItems::SetTableName(const String& Value) {
  if (Value == FTableName) return;
  // An empty name closes the list and leaves it closed, because CreateHandle raises without a
  // table name.
  Reopen(true, [&] { FTableName = Value; }, !Value.empty());
  DataEvent(dePropertyChange, 0);
}

void* TKxCustomTableItems::CreateHandle() {
  if (FTableName.empty()) DatabaseError(SNoTableName, this);
  hDBICur C = nullptr;
  // Fetched once, so repeated attempts use the same database handle.
  hDBIDb Db = DBHandle();
  // Each call again as long as CheckOpen asks for a retry (after a
  // password was given); its failures are raised by CheckOpen.
  for (;;) {
    DBIResult R = DBIERR_NONE;
    switch (FItemType) {
      case dtFields: R = DbiOpenFieldList(Db, FTableName, String(), FPhysTypes, C); break;
      case dtIndices: R = DbiOpenIndexList(Db, FTableName, String(), C); break;
      case dtValChecks: R = DbiOpenVchkList(Db, FTableName, String(), C); break;
      case dtRefInt: R = DbiOpenRintList(Db, FTableName, String(), C); break;
      case dtSecurity: R = DbiOpenSecurityList(Db, FTableName, String(), C); break;
      case dtFamily: R = DbiOpenFamilyList(Db, FTableName, String(), C); break;
    }
    // True ends the loop with the cursor in C; false repeats the same call with the same
    // arguments.
    if (CheckOpen(R)) break;
  }
  return C;
}

// Fixes the type while the new list is still closed, as SetItemType requires.
TKxIndexList::TKxIndexList(TComponent* AOwner) : TKxCustomTableItems(AOwner) { SetItemType(dtIndices); }

// ===========================================================================
// Descriptions
// ===========================================================================
TKxDatabaseDesc::TKxDatabaseDesc(const String& DatabaseName) { Check(DbiGetDatabaseDesc(DatabaseName, FDesc)); }

// The record is read once, at construction. If the engine call fails, Check raises and no object
// with an unfilled record comes into being.
TKxDriverDesc::TKxDriverDesc(const String& DriverType) { Check(DbiGetDriverDesc(DriverType, FDesc)); }

}  // namespace kx
