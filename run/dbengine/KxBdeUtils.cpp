// Engine utility routines: bookmarks, counts, databases, statements, table
// maintenance, export and import, texts.
#include "KxBdeUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "IniFiles.h"
#include "KxDbEngineConst.h"
#include "KxSysUtils.h"
#include "Registry.h"
#include "SysUtils.h"
#include "Variants.h"
#include "db/BDE.h"
#include "db/DBConsts.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace kx {

namespace {
// Null for a null dataset as well as for one of another kind, so callers use the result both to
// test for an engine dataset and to reach its cursor handle.
TBDEDataSet* AsEngine(TDataSet* D) { return dynamic_cast<TBDEDataSet*>(D); }

// Every character at or below blank run together into one blank, trailing
// blanks and one trailing '.' dropped.
String TidyMessage(const String& S) {
  // A blank is held back in Blank and written only when another character follows, which drops
  // leading and trailing blanks without a second pass.
  String R;
  bool Blank = false;
  for (char C : S) {
    if (static_cast<unsigned char>(C) <= ' ') {
      Blank = true;
      continue;
    }
    if (Blank && !R.empty()) R += ' ';
    Blank = false;
    R += C;
  }
  // Removing the dot can uncover a blank before it, so blanks are trimmed once more: "Table  is
  // busy .\r\n" becomes "Table is busy ." in the loop and "Table is busy" here. Only one dot goes;
  // "Wait..." keeps two.
  if (!R.empty() && R.back() == '.') R.pop_back();
  while (!R.empty() && R.back() == ' ') R.pop_back();
  return R;
}
}  // namespace

// ===========================================================================
// Bookmarks, positions and records
// ===========================================================================
bool IsBookmarkStable(TBDEDataSet* DataSet) {
  // A closed dataset, or a cursor whose properties can't be read, counts as not stable; nothing is
  // raised.
  if (!DataSet || !DataSet->Active()) return false;
  CURProps Props;
  return DbiGetCursorProps(DataSet->Handle(), Props) == DBIERR_NONE && Props.bBookMarkStable;
}

// Tries to move to the bookmark and reports the outcome as a bool. A null or closed dataset, an
// empty bookmark, a dataset without rows (Bof and Eof both true) and a bookmark that is no longer
// valid all answer false before any move is tried.
bool SetToBookmark(TDataSet* ADataSet, const TBookmark& ABookmark) {
  if (!ADataSet || !ADataSet->Active() || ABookmark.empty()) return false;
  if (ADataSet->Bof() && ADataSet->Eof()) return false;
  if (!ADataSet->BookmarkValid(ABookmark)) return false;
  try {
    ADataSet->GotoBookmark(ABookmark);
  } catch (const Exception&) {
    // BookmarkValid does not rule out a failing move, so an exception of the framework's type ends
    // as false too; other exception types pass through.
    return false;
  }
  return true;
}

// Orders two bookmarks, with an empty one placed after every other: empty against set gives 1, set
// against empty gives -1, two empty ones give 0. The engine is asked only when both are set, so
// DataSet must be open in that case; an engine error is raised through Check.
Integer BookmarksCompare(TBDEDataSet* DataSet, const TBookmark& Bookmark1, const TBookmark& Bookmark2) {
  if (Bookmark1.empty() && Bookmark2.empty()) return 0;
  if (Bookmark1.empty()) return 1;
  if (Bookmark2.empty()) return -1;
  CMPBkMkRslt R = CMPEQL;
  Check(DbiCompareBookMarks(DataSet->Handle(), Bookmark1, Bookmark2, R));
  // Bookmarks that match by key only count as equal here, so callers need not know this extra
  // result value.
  if (R == CMPKEYEQL) return 0;
  return Integer(R);
}

// Returns -1 for a null dataset or when counting raises, so callers must test for a negative value
// before using the number.
Integer DataSetRecordCount(TDataSet* DataSet) {
  if (!DataSet) return -1;
  try {
    if (TBDEDataSet* E = AsEngine(DataSet)) {
      uint32_t Count = 0;
      // The engine's exact count is preferred; the dataset's own RecordCount serves when the
      // engine can't give one.
      if (DbiGetExactRecordCount(E->Handle(), Count) == DBIERR_NONE) return Integer(Count);
      return E->RecordCount();
    }
    return DataSet->RecordCount();
  } catch (const Exception&) {
    return -1;
  }
}

// Answers -1 whenever no record number can be given: closed dataset, a state other than browse or
// edit, a failing engine call, or a table type without sequence numbers. Datasets outside the
// engine answer with their own RecNo.
Integer DataSetRecNo(TDataSet* DataSet) {
  if (!DataSet || !DataSet->Active()) return -1;
  if (DataSet->State() != dsBrowse && DataSet->State() != dsEdit) return -1;
  try {
    TBDEDataSet* E = AsEngine(DataSet);
    if (!E) return DataSet->RecNo();
    CURProps Props;
    if (DbiGetCursorProps(E->Handle(), Props) != DBIERR_NONE) return -1;
    // The engine's cursor can stand on another row than the dataset's current one, so it is
    // brought into line before the record's properties are read.
    E->UpdateCursorPos();
    RECProps Rec;
    if (DbiGetRecord(E->Handle(), nullptr, &Rec) != DBIERR_NONE) return -1;
    // iSeqNum is used only when the cursor reports that it keeps sequence numbers; otherwise it
    // would not be a position.
    if (Props.iSeqNums == 1) return Integer(Rec.iSeqNum);
    return -1;
  } catch (const Exception&) {
    return -1;
  }
}

// Gives "12:340" for record 12 of 340, "12" alone when the count is unknown, and an empty text
// when the position itself is unknown.
String DataSetPositionStr(TDataSet* DataSet) {
  Integer RecNo = DataSetRecNo(DataSet);
  if (RecNo < 0) return String();
  Integer Count = DataSetRecordCount(DataSet);
  if (Count < 0) return IntToStr(RecNo);
  return Format("%d:%d", {RecNo, Count});
}

void FetchAllRecords(TBDEDataSet* DataSet) {
  // Every row is read when an engine dataset opens: only the position is
  // brought up to date, as after fetching.
  if (DataSet->Eof()) return;
  // Pending changes are settled before the position moves. At the end of the data the function has
  // already returned, leaving an edit in progress alone.
  DataSet->CheckBrowseMode();
  DataSet->FetchAll();
}

// Reads only the properties of the current record, with no row buffer. Any failure to read them
// answers false, so false does not prove that the record exists.
bool CurrentRecordDeleted(TBDEDataSet* DataSet) {
  if (!DataSet || !DataSet->Active()) return false;
  DataSet->UpdateCursorPos();
  RECProps Rec;
  if (DbiGetRecord(DataSet->Handle(), nullptr, &Rec) != DBIERR_NONE) return false;
  return Rec.bDeleteFlag;
}

// Switches whether the engine cursor returns soft-deleted records, then makes the dataset read its
// rows again. DataSet must be open, and engine errors are raised.
void DataSetShowDeleted(TBDEDataSet* DataSet, bool Show) {
  DataSet->CheckBrowseMode();
  Int64 Current = 0;
  Check(DbiGetProp(DataSet->Handle(), curSOFTDELETEON, Current));
  // Controls stay frozen until the function returns, by whichever way, so they don't redraw
  // between the switch and the reread.
  TDisableControls Frozen(DataSet);
  Check(DbiSetProp(DataSet->Handle(), curSOFTDELETEON, Show ? 1 : 0));
  // The rows held by the dataset still reflect the old setting: a table is refreshed, while any
  // other dataset is sent to its first row.
  if (auto* T = dynamic_cast<TTable*>(DataSet)) T->Refresh();
  else DataSet->First();
}

// Appends a copy of the current record and leaves the dataset in insert state; the caller posts or
// cancels. Values travel as text.
void CopyRecord(TDataSet* DataSet) {
  std::vector<String> Texts;
  // The texts must be collected before Append, because from then on the fields belong to the new,
  // empty record.
  for (Integer I = 0; I < DataSet->FieldCount(); ++I) Texts.push_back(DataSet->Fields()->Fields(I)->GetAsString());
  DataSet->Append();
  for (Integer I = 0; I < DataSet->FieldCount() && size_t(I) < Texts.size(); ++I) {
    TField* F = DataSet->Fields()->Fields(I);
    // Only fields still null after Append are filled, so values given to the new record by
    // defaults or event handlers win over the copied ones. Read-only fields are skipped.
    if (F->IsNull() && !F->ReadOnly()) F->SetAsString(Texts[size_t(I)]);
  }
}

// ===========================================================================
// Databases, sessions and the engine
// ===========================================================================
String GetQuoteChar(TDatabase* Database) {
  // File-based databases quote names with a double quote without asking the engine. For a server,
  // an empty result means that it reports no quote character, and names must then be left
  // unquoted.
  if (!Database->IsSQLBased()) return "\"";
  Int64 Q = 0;
  if (DbiGetProp(Database->Handle(), dbQUOTECHAR, Q) != DBIERR_NONE || Q == 0) return String();
  return String(1, char(Q));
}

// A closed connection answers false, because there is no handle to ask. File-based databases
// answer true without a query to the engine.
bool AsyncQrySupported(TDatabase* Database) {
  if (!Database->Connected()) return false;
  if (!Database->IsSQLBased()) return true;
  Int64 V = 0;
  if (DbiGetProp(Database->Handle(), dbASYNCSUPPORT, V) != DBIERR_NONE) return false;
  return V != 0;
}

// Tells whether a transaction is open on Database. The engine is asked with the database's own
// session as the current one, and the previous session is put back afterwards.
bool TransActive(TDatabase* Database) {
  if (!Database || !Database->Handle()) return false;
  TSession* Saved = Sessions()->CurrentSession();
  // Restoring in a destructor matters because the Check below may raise; without it the
  // application would go on in the wrong session.
  struct TRestore {
    TSession* S;
    ~TRestore() { Sessions()->SetCurrentSession(S); }
  } Restore{Saved};
  if (Database->Session()) Sessions()->SetCurrentSession(Database->Session());
  XInfo Info;
  Check(DbiGetTranInfo(Database->Handle(), Info));
  return Info.exState == xsACTIVE;
}

// Copies the server client's own connection handle into Buffer and returns Buffer. The database
// must be connected and SQL based, otherwise an error is raised.
void* GetNativeHandle(TDatabase* Database, void* Buffer, Integer BufSize) {
  if (!Database || !Database->Connected()) DatabaseError(SDatabaseClosed);
  if (!Database->IsSQLBased()) DatabaseError(RsELocalDatabase);
  Int64 H = 0;
  Check(DbiGetProp(Database->Handle(), dbNATIVEHNDL, H));
  // Buffer must hold at least a pointer, and BufSize must say so: with a null or smaller buffer
  // nothing is written.
  if (Buffer && BufSize >= Integer(sizeof(void*))) std::memcpy(Buffer, &H, sizeof(void*));
  return Buffer;
}

// Connects Database, offering another attempt after each engine error. An open connection returns
// at once and keeps its present OnLogin; otherwise the given handler is assigned and stays
// assigned afterwards.
bool LoginToDatabase(TDatabase* Database, const TLoginEvent& OnLogin) {
  if (Database->Connected()) return true;
  Database->OnLogin = OnLogin;
  bool Stop = true;
  do {
    try {
      Database->SetConnected(true);
      Stop = true;
    } catch (const EDBEngineError& E) {
      // The engine error is caught ahead of EDatabaseError, its base class; in the reverse order
      // the retry question would never be reached. Any answer but Yes ends the loop.
      Stop = MessageDlg(E.Message() + ". " + RsRetryLogin, mtConfirmation, {mbYes, mbNo}, 0) != mrYes;
    } catch (const EDatabaseError& E) {
      // A cancelled login ends the attempts: going on would show the login
      // again and again to a user who has said no.
      MessageDlg(E.Message(), mtError, {mbOK}, 0);
      Stop = true;
    }
  } while (!Stop);
  return Database->Connected();
}

// Separates a path from an alias by its characters alone, without looking at the disk: "C:\Data"
// and "data/sales" are directories, "SALES" is an alias. An empty name counts as a directory.
bool IsDirectory(const String& DatabaseName) {
  if (DatabaseName.empty()) return true;
  for (char C : DatabaseName)
    if (C == ':' || C == '\\' || C == '/') return true;
  return false;
}

// Returns where an alias points: the physical path for file-based types, the SERVER NAME parameter
// for a server.
String GetAliasPath(const String& Alias) {
  DBDesc Desc;
  // At most the first 31 characters of the alias are looked up. An unknown alias raises here.
  Check(DbiGetDatabaseDesc(Alias.substr(0, 31), Desc));
  if (SameText(Desc.szDbType, "STANDARD") || Desc.szDbType.empty() || SameText(Desc.szDbType, "SQLITE"))
    return Desc.szPhyName;
  // Alias parameters are read through the session, which therefore has to be open first.
  Session()->Open();
  TStringList Params;
  Session()->GetAliasParams(Alias, &Params);
  return Params.Values("SERVER NAME");
}

String GetBdeDirectory() {
  TRegistry Reg(KEY_READ);
  Reg.SetRootKey(HKEY_LOCAL_MACHINE);
  String R;
  if (Reg.OpenKeyReadOnly("SOFTWARE\\Borland\\Database Engine") && Reg.ValueExists("DLLPATH"))
    R = Reg.ReadString("DLLPATH");
  // The registry value may list several directories separated by semicolons; the first is kept.
  size_t Semi = R.find(';');
  if (Semi != String::npos) R.erase(Semi);
  // A separator is added so that callers can append a file name directly. An empty value, as when
  // the key is absent, stays empty instead of turning into the root directory.
  if (R.size() > 2 && R.back() != '\\' && R.back() != '/') R += '/';
  return R;
}

// Walks the open datasets of the connected file-based databases in every active session and has
// the engine save their changes. SQL databases are passed over. The first failing save raises and
// ends the walk, so later datasets are then not reached.
void BdeFlushBuffers() {
  TSessionList* L = Sessions();
  for (Integer I = 0; I < L->Count(); ++I) {
    TSession* S = L->Sessions(I);
    if (!S->Active()) continue;
    for (Integer J = 0; J < S->DatabaseCount(); ++J) {
      TDatabase* D = S->Databases(J);
      if (!D->Connected() || D->IsSQLBased()) continue;
      for (Integer K = 0; K < D->DataSetCount(); ++K) {
        TDBDataSet* DS = D->DataSets(K);
        if (DS->Active()) Check(DbiSaveChanges(DS->Handle()));
      }
    }
  }
}

void ToggleDebugLayer(bool Active, const String& DebugFile) {
  // Only a request to switch the layer on is reported; switching it off does nothing.
  if (Active) EngineNotBuilt("The engine's debug layer (use the session's TraceFlags and the trace callback)");
}

// Writes the connection settings of Database into RPTSMITH.CON under ConName, adding that name to
// the file's list of connections when it is absent. Existing settings of the same name are
// overwritten.
void InitRSRUN(TDatabase* Database, const String& ConName, Integer ConType, const String& ConServer) {
  TStringList Params;
  if (!Database->AliasName().empty()) Database->Session()->GetAliasParams(Database->AliasName(), &Params);
  // The alias's parameters come first; the database's own serve when there is no alias or it
  // yields none.
  if (Params.Count() == 0) Params.Assign(Database->Params());
  String Path = Database->IsSQLBased() ? Params.Values("SERVER NAME") : Params.Values("PATH");
  if (Path.empty() && !Database->IsSQLBased()) Path = Database->Directory();
  String User = Params.Values("USER NAME");
  String Name = ConName;
  if (Name.empty()) {
    Name = ExtractFileName(Application->ExeName());
    // An empty ConName falls back to the program's file name up to its first dot, so
    // "Sales.v2.exe" gives "Sales".
    size_t Dot = Name.find('.');
    if (Dot != String::npos) Name.erase(Dot);
  }
  TIniFile Ini("RPTSMITH.CON");
  String Names = Ini.ReadString("ConnectNamesSection", "ConnectNames", "");
  // The list holds whole names: "Sales" is not in "Sales2".
  TStringList Items;
  // The list is split only for the comparison; a new name is added to the original text, which
  // keeps the existing entries as they were written.
  Items.SetCommaText(Names);
  bool Found = false;
  for (Integer I = 0; I < Items.Count(); ++I)
    if (SameText(Trim(Items.Strings(I)), Name)) Found = true;
  if (!Found) {
    if (!Names.empty()) Names += ",";
    Names += Name;
    Ini.WriteString("ConnectNamesSection", "ConnectNames", Names);
  }
  Ini.WriteInteger(Name, "Type", ConType);
  Ini.WriteString(Name, "Server", ConServer);
  // The reader of the file gets different keys by kind of database: a server entry has a database
  // and a user, a file-based one only a data path.
  if (Database->IsSQLBased()) {
    Ini.WriteString(Name, "Database", Path);
    Ini.WriteString(Name, "USERID", User);
  } else {
    Ini.WriteString(Name, "DataFilePath", Path);
  }
  // The writes above are collected in the TIniFile, and this call puts them into the file.
  Ini.UpdateFile();
}

void DbNotSupported() { DbiError(DBIERR_NOTSUPPORTED); }

// ===========================================================================
// Statements
// ===========================================================================
void ExecuteQueryEx(const String& SessName, const String& DbName, const String& QueryText) {
  std::unique_ptr<TQuery> Q(new TQuery(Application));
  Q->SetSessionName(SessName);
  Q->SetDatabaseName(DbName);
  // Parameter parsing is off, so a colon in the text, as in a time literal '10:30', is not taken
  // for a parameter. It has to be set before the text is added.
  Q->SetParamCheck(false);
  Q->SQL()->Add(QueryText);
  Q->ExecSQL();
}

void ExecuteQuery(const String& DbName, const String& QueryText) { ExecuteQueryEx(String(), DbName, QueryText); }

// Returns the first column of the first row, which suits statements such as SELECT COUNT(*). Null
// means either no row or a null value; the two can't be told apart.
Variant GetQueryResult(const String& DatabaseName, const String& SQL) {
  std::unique_ptr<TQuery> Q(new TQuery(Application));
  Q->SetDatabaseName(DatabaseName);
  Q->SetParamCheck(false);
  Q->SQL()->Add(SQL);
  Q->Open();
  if (Q->FieldCount() == 0 || Q->IsEmpty()) return Null();
  return Q->Fields()->Fields(0)->GetAsVariant();
}

Variant GetServerRoutineResult(const String& DatabaseName, const String& ProcName,
                               const std::vector<Variant>& Params, const String& ResultName) {
  std::unique_ptr<TServerRoutine> P(new TServerRoutine(Application));
  P->SetDatabaseName(DatabaseName);
  P->SetServerRoutineName(ProcName);
  P->SetParamBindMode(pbByNumber);
  P->Prepare();  // raises: SQLite has no stored routines
  // Values are matched to parameters by position. Surplus values are ignored, and parameters
  // beyond the given values are left as Prepare set them up.
  for (size_t I = 0; I < Params.size() && Integer(I) < P->ParamCount(); ++I)
    P->Params()->Items(Integer(I))->SetValue(Params[I]);
  P->ExecProc();
  return P->ParamByName(ResultName)->Value();
}

// ===========================================================================
// Tables
// ===========================================================================
namespace {
// What SetIndex changes or what depends on it, remembered for RestoreIndex. Neither pointer is
// owned: the table and its master source must live until the entry is taken back.
struct TSavedIndex {
  TTable* Table;
  String IndexFieldNames;
  TDataSource* MasterSource;
};
// One stack serves all tables, which is why each entry names its table and RestoreIndex searches
// instead of taking the top.
std::vector<TSavedIndex>& SavedIndexes() {
  static std::vector<TSavedIndex> Stack;
  return Stack;
}
}  // namespace

// Remembers the table's index and master source, then switches the index. Each call needs its own
// RestoreIndex on the same table; calls for one table may be nested, and calls for different
// tables may overlap.
void SetIndex(TTable* Table, const String& IndexFieldNames) {
  SavedIndexes().push_back({Table, Table->IndexFieldNames(), Table->MasterSource()});
  Table->SetIndexFieldNames(IndexFieldNames);
}

void RestoreIndex(TTable* Table) {
  auto& Stack = SavedIndexes();
  // The search runs from the newest entry down, so nested calls for one table are undone in
  // reverse order. The test comes before the decrement, which keeps the unsigned counter from
  // wrapping. Without an entry for Table nothing happens.
  for (size_t I = Stack.size(); I-- > 0;) {
    if (Stack[I].Table != Table) continue;
    TSavedIndex Entry = Stack[I];
    // The entry is copied and removed before the table is touched: the setters may raise, and the
    // stack must not keep an entry already in use.
    Stack.erase(Stack.begin() + std::ptrdiff_t(I));
    if (Stack.empty()) Stack.shrink_to_fit();
    Table->SetIndexFieldNames(Entry.IndexFieldNames);
    Table->SetMasterSource(Entry.MasterSource);
    return;
  }
}

// Deletes every record whose index key equals Keys, by limiting the table to those rows and
// emptying that range. Keys go in the order of IndexFields, and an index on these fields must
// exist. The previous index returns at the end, also after an error.
void DeleteRange(TTable* Table, const std::vector<String>& IndexFields, const std::vector<Variant>& Keys) {
  String Names;
  // The fields Dept and No become "Dept;No".
  for (const String& N : IndexFields) Names += (Names.empty() ? "" : ";") + N;
  SetIndex(Table, Names);
  struct TRestore {
    TTable* T;
    ~TRestore() {
      try {
        // The range belongs to the temporary index, so it is cancelled before that index is given
        // up. An error here is swallowed, because a destructor must not raise and the index still
        // has to be restored.
        T->CancelRange();
      } catch (const Exception&) {
      }
      RestoreIndex(T);
    }
  } Restore{Table};
  // The same values as both start and end leave exactly the rows with this key.
  Table->SetRange(Keys, Keys);
  // Each Delete takes its row out of the range, so the loop ends when the range is empty. A delete
  // that raises stops it, with the earlier rows already gone.
  Table->First();
  while (!Table->IsEmpty()) Table->Delete();
}

// Rebuilds the table's indexes, which needs exclusive access. A table already open exclusively is
// used as it stands; any other is closed, opened exclusively and afterwards returned to its former
// mode, closed again if it was closed.
void ReindexTable(TTable* Table) {
  bool WasActive = Table->Active();
  bool WasExclusive = Table->Exclusive();
  TDisableControls Frozen(Table);
  bool Reopened = !(WasActive && WasExclusive);
  // Declared after Frozen and therefore destroyed before it: the table is back in its former state
  // when the controls wake up. Errors while going back are swallowed, so the table can be left
  // closed.
  struct TBack {
    TTable* T;
    bool Reopened, Active, Exclusive;
    ~TBack() {
      if (!Reopened) return;
      try {
        T->Close();
        T->SetExclusive(Exclusive);
        T->SetActive(Active);
      } catch (const Exception&) {
      }
    }
  } Back{Table, Reopened, WasActive, WasExclusive};
  if (Reopened) {
    Table->Close();
    Table->SetExclusive(true);
    Table->Open();
  }
  Check(DbiRegenIndexes(Table->Handle()));
}

// Removes the space of deleted records from an open table. The table is always closed and opened
// again exclusively, then reopened in its former mode whether or not packing succeeds.
void PackTable(TTable* Table) {
  if (!Table->Active()) DatabaseError(SDataSetClosed, Table);
  CURProps Props;
  // Read while the table is still open, since the table type is needed by the engine call after
  // the reopening.
  Check(DbiGetCursorProps(Table->Handle(), Props));
  if (Table->TableType() == ttASCII) EngineNotBuilt("Packing a text table");
  bool WasExclusive = Table->Exclusive();
  Table->Close();
  struct TBack {
    TTable* T;
    bool Exclusive;
    ~TBack() {
      try {
        T->Close();
        T->SetExclusive(Exclusive);
        T->Open();
      } catch (const Exception&) {
      }
    }
  } Back{Table, WasExclusive};
  Table->SetExclusive(true);
  Table->Open();
  // The last argument asks for the indexes to be rebuilt too, as packing moves records.
  Check(DbiPackTable(Table->Database()->Handle(), Table->Handle(), Table->TableName(), Props.szTableType, true));
}

void PackEncryptedTable(TTable* Table, const String& Password) {
  if (!Table->Active()) DatabaseError(RsETableNotOpen, Table);
  if (!Table->Exclusive()) DatabaseError(RsETableNotOpenExclusively, Table);
  EngineNotBuilt("Table passwords (SQLite files have none)");
}

void AddMasterPassword(TTable* Table, const String& Password) {
  if (!Table->Active() || !Table->Exclusive()) DatabaseError(RsETableNotInExclusiveMode, Table);
  EngineNotBuilt("Table passwords (SQLite files have none)");
}

void AddReference(TTable* Table, const String& RefName, Integer Field, const String& MasterTable,
                  Integer MasterField, RINTQual ModOp, RINTQual DelOp) {
  EngineNotBuilt("Adding referential constraints to an existing table");
}

// --- export and import ---
namespace {
// Compares without regard to case. The length test comes first, because a text shorter than Tail
// would make the start position wrap around.
bool EndsWithText(const String& S, const char* Tail) {
  size_t N = std::strlen(Tail);
  return S.size() >= N && SameText(S.substr(S.size() - N), Tail);
}

// Decides which columns go into a text export: visible, stored fields of a type that fits on a
// line. Calculated and lookup fields, blobs, raw bytes, nested types and auto-increment columns
// stay out.
bool TextExportable(TField* F) {
  if (!F->Visible() || F->FieldKind() == fkCalculated || F->FieldKind() == fkLookup) return false;
  switch (F->DataType()) {
    case ftUnknown: case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo:
    case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT: case ftArray:
    case ftReference: case ftDataSet: case ftOraBlob: case ftOraClob: case ftWideMemo: case ftAutoInc:
      return false;
    default:
      return true;
  }
}

// Ties StopWait to the end of the scope, so the wait state also ends when a batch move raises.
struct TWaitScope {
  TWaitScope() { StartWait(); }
  ~TWaitScope() { StopWait(); }
};
}  // namespace

// Copies Source into DestTable. Other table types take one batch move. A text table takes two: the
// first, of a single record, makes the engine create the files; the schema is then adjusted, the
// data file emptied, and the second pass appends the real rows under the new schema.
void ExportDataSetEx(TBDEDataSet* Source, TTable* DestTable, TTableType TableType, const String& AsciiCharSet,
                     bool AsciiDelimited, Char AsciiDelimiter, Char AsciiSeparator, Integer MaxRecordCount) {
  if (!Source) DatabaseError(SDataSetEmpty);
  DestTable->Close();
  if (auto* DB = dynamic_cast<TDBDataSet*>(Source)) DestTable->SetSessionName(DB->SessionName());
  // An explicit type wins, then the type set on the destination, then the extension: "out.txt" or
  // "out.sch" means a text table.
  TTableType Type = TableType;
  if (Type == ttDefault) {
    if (DestTable->TableType() != ttDefault) Type = DestTable->TableType();
    else if (EndsWithText(DestTable->TableName(), ".TXT")) Type = ttASCII;
  }
  if (Type == ttDefault && EndsWithText(DestTable->TableName(), ".SCH")) Type = ttASCII;
  TWaitScope Wait;
  std::unique_ptr<TBatchMove> Move(new TBatchMove(Application));
  Move->SetMode(batCopy);
  Move->SetSource(Source);
  Move->SetDestination(DestTable);
  DestTable->SetTableType(Type);
  if (Type != ttASCII) {
    Move->SetRecordCount(MaxRecordCount);
    Move->Execute();
    return;
  }
  // The caller may name the schema file, but the table itself is the data file, so "out.sch"
  // becomes "out.txt".
  if (EndsWithText(DestTable->TableName(), ".SCH"))
    DestTable->SetTableName(ChangeFileExt(DestTable->TableName(), ".txt"));
  bool WasActive = Source->Active();
  Source->Open();
  for (Integer I = 0; I < Source->FieldCount(); ++I) {
    TField* F = Source->Fields()->Fields(I);
    // The argument is used twice, so a field City gives the mapping "City=City". Fields left out
    // of the mappings are not exported.
    if (TextExportable(F)) Move->Mappings()->Add(Format("%s=%0:s", {F->FieldName()}));
  }
  if (Move->Mappings()->Count() == 0) DatabaseError("The dataset has no field a text table can hold", Source);
  // One record makes the engine write the table and its schema file.
  TBookmark Here = Source->GetBookmark();
  Source->First();
  Move->SetRecordCount(1);
  Move->Execute();
  DestTable->Close();
  String Name = DestTable->TableName();
  String Dir = ExtractFilePath(Name);
  if (Dir.empty()) {
    // A name without a path lies in the database's directory, which is known once the table has
    // been opened.
    DestTable->Open();
    Dir = IncludeTrailingPathDelimiter(DestTable->Database()->Directory());
    DestTable->Close();
  }
  String Table = ChangeFileExt(ExtractFileName(Name), "");
  {
    TIniFile Schema(Dir + Table + ".sch");
    // The engine wrote the schema under the data file's name (no
    // extension); the section named after the table is the one it reads.
    Schema.WriteString(Table, "CharSet", AsciiCharSet.empty() ? String("ascii") : AsciiCharSet);
    // Without AsciiDelimited the file type and column layout written by the engine stay in force.
    if (AsciiDelimited) {
      Schema.WriteString(Table, "Filetype", "VARYING");
      Schema.WriteString(Table, "Delimiter", String(1, AsciiDelimiter));
      Schema.WriteString(Table, "Separator", String(1, AsciiSeparator));
    }
    Schema.UpdateFile();
  }
  String DataFile = Dir + ExtractFileName(Name);
  // An extension that is missing or a lone dot is replaced by ".txt", the name under which the
  // data file is emptied.
  if (ExtractFileExt(DataFile).size() < 2) DataFile = ChangeFileExt(DataFile, ".txt");
  {
    // The record of the first pass goes: the file starts empty.
    try {
      // fmCreate cuts an existing file to zero length, and the temporary closes it at once so that
      // the batch move can open it.
      TFileStream Empty(DataFile, fmCreate);
    } catch (const Exception&) {
      throw EFCreateError(Format("Cannot create file \"%s\"", {DataFile}));
    }
  }
  // Append keeps the adjusted schema; another batCopy would create the table anew. Source goes
  // back to its first row because the first pass has moved it.
  Move->SetMode(batAppend);
  Move->SetRecordCount(MaxRecordCount);
  Source->First();
  Move->Execute();
  DestTable->Close();
  // A Source that was open returns to its former row if that bookmark still holds; one opened here
  // is closed again.
  if (WasActive) {
    if (!Here.empty() && Source->BookmarkValid(Here)) Source->GotoBookmark(Here);
  } else {
    Source->Close();
  }
}

void ExportDataSet(TBDEDataSet* Source, TTable* DestTable, TTableType TableType, const String& AsciiCharSet,
                   bool AsciiDelimited, Integer MaxRecordCount) {
  ExportDataSetEx(Source, DestTable, TableType, AsciiCharSet, AsciiDelimited, '"', ',', MaxRecordCount);
}

void ImportDataSet(TBDEDataSet* Source, TTable* DestTable, Integer MaxRecordCount, TStrings* Mappings,
                   TBatchMode Mode) {
  if (!Source) DatabaseError(SDataSetEmpty);
  // The session can be changed only while the dataset is closed, so an open Source keeps its own.
  if (auto* DB = dynamic_cast<TDBDataSet*>(Source); DB && !DB->Active())
    DB->SetSessionName(DestTable->SessionName());
  TWaitScope Wait;
  std::unique_ptr<TBatchMove> Move(new TBatchMove(Application));
  Move->SetMode(Mode);
  Move->SetSource(Source);
  Move->SetDestination(DestTable);
  // Without mappings the batch move pairs the columns by its own rules.
  if (Mappings && Mappings->Count() > 0) Move->Mappings()->AddStrings(Mappings);
  Move->SetRecordCount(MaxRecordCount);
  Move->Execute();
}

// ===========================================================================
// Conversions and texts
// ===========================================================================
uint16_t FieldLogicMap(TFieldType FldType) {
  // Types beyond the table's end answer "unknown" instead of reading past it.
  return Integer(FldType) < FldTypeMapSize ? FldTypeMap[FldType] : uint16_t(fldUNKNOWN);
}

uint16_t FieldSubtypeMap(TFieldType FldType) {
  return Integer(FldType) < FldTypeMapSize ? FldSubTypeMap[FldType] : uint16_t(fldstNONE);
}

// Writes Value into Buffer in the engine's binary form for the given logical type. Bad text
// raises. Except for strings and bytes, Buffer must have room for the type's full width, whatever
// FldSize says.
void ConvertStringToLogicType(void* Locale, Integer FldLogicType, Word FldSize, const String& FldName,
                              const String& Value, void* Buffer) {
  std::vector<Byte> Own;
  Byte* Buf = static_cast<Byte*>(Buffer);
  if (!Buf) {
    // With a null Buffer the conversion goes to scratch memory, so the call serves as a pure check
    // of Value. The minimum of 16 bytes covers the fixed 8-byte writes below when FldSize is
    // smaller.
    Own.assign(std::max<size_t>(FldSize, 16), 0);
    Buf = Own.data();
  }
  auto Store = [&](const void* P, size_t N) {
    if (N) std::memcpy(Buf, P, N);  // an empty text has no bytes to copy
  };
  auto Zero = [&](size_t N) { std::memset(Buf, 0, N); };
  switch (FldLogicType) {
    case fldZSTRING: {
      size_t N = std::min<size_t>(Value.size(), FldSize);
      Store(Value.data(), N);
      // A terminator is written only if there is room: "abc" in a field of 10 gets one, a text
      // filling the field does not.
      if (N < FldSize) Buf[N] = 0;
      return;
    }
    case fldDATE: {
      if (Value.empty()) return Zero(std::min<size_t>(4, FldSize ? FldSize : 4));
      Integer Day = DateTimeToTimeStamp(StrToDate(Value)).Date;
      return Store(&Day, 4);
    }
    case fldBOOL: {
      // Only the first character counts: "Yes", "true" and "1" store -1, anything else, and an
      // empty text, 0.
      int16_t B = (!Value.empty() && std::strchr("1TYty", Value[0])) ? -1 : 0;
      return Store(&B, 2);
    }
    case fldINT16: case fldINT32: case fldUINT16: case fldINT64: {
      if (Value.empty()) return Zero(FldSize ? FldSize : 4);
      // A value is one of the field's type, in its range: 64-bit fields
      // take 64-bit values, and nothing is cut to fit a narrower one.
      Int64 Wide = 0;
      Int64 Low = INT32_MIN, High = INT32_MAX;
      if (FldLogicType == fldINT16) Low = INT16_MIN, High = INT16_MAX;
      else if (FldLogicType == fldUINT16) Low = 0, High = UINT16_MAX;
      else if (FldLogicType == fldINT64) Low = INT64_MIN, High = INT64_MAX;
      // Checked in 64 bits before narrowing: "40000" is refused for fldINT16 but accepted for
      // fldUINT16, instead of wrapping to a negative number.
      if (!TryStrToInt64(Value, Wide) || Wide < Low || Wide > High)
        DatabaseErrorFmt(SInvalidIntegerValue, {Value, FldName});
      // Copies the low bytes of the 64-bit value, which relies on little-endian order: 40000 is
      // 0x9C40 and a 2-byte field receives 40 9C.
      return Store(&Wide, std::min<size_t>(FldSize ? FldSize : 4, 8));
    }
    case fldFLOAT: {
      if (Value.empty()) return Zero(8);
      Double D = StrToFloat(Value);
      return Store(&D, 8);
    }
    case fldBCD: {
      if (Value.empty()) return Zero(FldSize ? FldSize : 8);
      Double D = StrToFloat(Value);
      return Store(&D, 8);
    }
    case fldBYTES: case fldVARBYTES: {
      // Each character takes two bytes, itself and a zero: "AB" is stored as 41 00 42 00. Longer
      // data is cut at FldSize.
      size_t N = std::min<size_t>(Value.size() * 2, FldSize);
      std::vector<Byte> Wide;
      for (unsigned char C : Value) {
        Wide.push_back(C);
        Wide.push_back(0);
      }
      return Store(Wide.data(), N);
    }
    case fldTIME: {
      if (Value.empty()) return Zero(4);
      // Milliseconds since midnight: 01:00:00 is stored as 3600000.
      Integer Ms = DateTimeToTimeStamp(StrToTime(Value)).Time;
      return Store(&Ms, 4);
    }
    case fldTIMESTAMP: {
      if (Value.empty()) return Zero(8);
      TTimeStamp TS = DateTimeToTimeStamp(StrToDateTime(Value));
      // Days and time of day joined in one count of milliseconds: day 1 at 01:00 is 86400000 +
      // 3600000 = 90000000. It is computed as Double because the product exceeds 32 bits.
      Double Ms = Double(TS.Date) * MSecsPerDay + TS.Time;
      return Store(&Ms, 8);
    }
    default:
      DbiError(DBIERR_INVALIDFLDTYPE);
  }
}

// Copies the text unchanged in both directions; Locale and ToOem have no effect. Dest needs room
// for the text and its terminator.
void BdeTranslate(void* Locale, const char* Source, char* Dest, bool ToOem) {
  if (!Source || !Dest || Source == Dest) return;
  size_t N = std::strlen(Source);
  // memmove rather than memcpy, because the two buffers may overlap.
  std::memmove(Dest, Source, N);
  Dest[N] = 0;
}

// Builds one line from the text for ErrorCode and the entries of the engine's error stack. With
// "Key violation." as the text and "Table busy." twice on the stack, the result is "Key violation.
// Table busy". A code without text gives a message with its number.
String BdeErrorMsg(Word ErrorCode) {
  String Msg;
  DbiGetErrorString(ErrorCode, Msg);
  String Result = TidyMessage(Msg);
  if (Result.empty()) Result = Format(SBDEError, {Integer(ErrorCode)});
  String Prev;
  for (uint16_t I = 1;; ++I) {
    // Reset on each pass, so an entry that the engine doesn't fill in ends the loop.
    DBIResult Code = 0;
    String Entry;
    DbiGetErrorEntry(I, Code, Entry);
    if (Code == 0 || Code == EngTransactionActive) break;
    Entry = TidyMessage(Entry);
    // Only a repeat of the entry directly before is dropped; the same text further down the stack
    // is added again.
    if (!Entry.empty() && Entry != Prev) Result = Format("%s. %s", {Result, Entry});
    Prev = Entry;
  }
  for (char& C : Result)
    if (static_cast<unsigned char>(C) < ' ') C = ' ';
  return Result;
}

String StrFieldDesc(const FLDDesc& Field) {
  static const char* const Logical[] = {"unknown",   "string",      "date",          "blob",       "boolean",
                                        "integer",   "long integer", "float",        "BCD",        "bytes",
                                        "time",      "timestamp",   "unsigned int",  "unsigned long int",
                                        "float IEEE", "varbytes",   "lockinfo",      "Oracle cursor"};
  static const char* const Paradox[] = {"money",      "date",       "smallint",   "memo blob",   "binary blob",
                                        "formatted blob", "OLE blob", "graphic blob", "long integer", "time",
                                        "date time",  "boolean",    "auto increment", "bytes",    "BCD"};
  static const char* const DBase[] = {"character", "number",     "memo blob",  "logical", "date",
                                      "float",     "LOCKINFO",   "OLE blob",   "binary blob", "bytes",
                                      "long integer", "date time", "double",   "auto increment"};
  // Type numbers fall into ranges by driver, each table starting at its range's first number: 262
  // is Paradox[3], "memo blob", and 515 is DBase[2], also "memo blob". A table and its range must
  // be changed together.
  Integer T = Field.iFldType;
  if (T >= 0 && T <= 17) return Logical[T];
  if (T == 257) return "alpha(" + IntToStr(Field.iUnits1) + ")";
  if (T == 258 || T == 1028)
    return "numeric(" + IntToStr(Field.iUnits1) + ", " + IntToStr(std::abs(Integer(Field.iUnits2))) + ")";
  if (T >= 259 && T <= 273) return Paradox[T - 259];
  if (T >= 513 && T <= 526) return DBase[T - 513];
  if (T == 1026) return "integer";
  if (T == 1029) return "char(" + IntToStr(Field.iUnits1) + ")";
  if (T == 1031) return "date";
  return "unknown type";
}

// Converts V to VarType, with Null turned into the type's zero value: 0, 0.0, an empty text or
// False. For types not listed, Null goes to the ordinary cast, which decides whether it is
// allowed.
Variant Var2Type(const Variant& V, Integer VarType) {
  if (!VarIsNull(V)) return VarAsType(V, TVarType(VarType));
  switch (VarType) {
    case varSmallint: case varInteger: case varByte:
      return VarAsType(Variant(0), TVarType(VarType));
    case varSingle: case varDouble: case varCurrency: case varDate:
      return VarAsType(Variant(0.0), TVarType(VarType));
    case varString: case varOleStr: case varUString:
      return Variant(String());
    case varBoolean:
      return Variant(false);
    case varEmpty:
      return Variant();  // Null made Empty (the framework's cast refuses it)
    default:
      return VarAsType(V, TVarType(VarType));
  }
}

String EncodeQuotes(const String& S) {
  // CR LF is joined to a single CR first, so that a line break becomes one mark: "a,b" followed by
  // CR LF gives "a\#44b\#13". The marks contain neither quotes nor commas, so later replacements
  // leave them intact.
  String R = ReplaceString(S, "\r\n", "\r");
  R = ReplaceString(R, "\r", "\\#13");
  R = ReplaceString(R, "\"", "\\#34");
  return ReplaceString(R, ",", "\\#44");
}

// Returns the part numbered Index, counted from 0: in "a;b;c" part 1 is "b". An empty part, as
// part 1 of "a;;c", and an index past the end both give an empty text.
String SubStr(const String& S, Integer Index, const String& Separator) {
  if (Index < 0 || S.empty()) return String();
  if (Separator.empty()) return Index == 0 ? S : String();
  if (Index == 0 && S.compare(0, 1, Separator.substr(0, 1)) == 0 && Separator.size() == 1) return String();
  size_t Pos = 0;
  for (Integer I = 0; I < Index; ++I) {
    size_t Found = S.find(Separator, Pos);
    if (Found == String::npos) return String();
    Pos = Found + Separator.size();
    if (Pos >= S.size()) return String();
  }
  // A separator right at the start of the part means that the part is empty. Having excluded that,
  // the search for its end can begin one character later.
  if (S.compare(Pos, Separator.size(), Separator) == 0) return String();
  size_t End = S.find(Separator, Pos + 1);
  return S.substr(Pos, End == String::npos ? String::npos : End - Pos);
}

// Counts parts from the end by turning Index into one from the front: "a;b;c" has 2 separators, so
// 0 asks for part 2, "c", and 2 for part 0, "a". Index 3 becomes -1, which SubStr answers with an
// empty text.
String SubStrEnd(const String& S, Integer Index, const String& Separator) {
  Integer Count = 0;
  if (!Separator.empty())
    for (size_t P = S.find(Separator); P != String::npos; P = S.find(Separator, P + Separator.size())) ++Count;
  return SubStr(S, Count - Index, Separator);
}

// True means equal, ignoring case; this is no ordering.
bool BdeCmp(const String& S1, const String& S2) { return AnsiSameText(S1, S2); }

String ReplaceString(const String& S, const String& OldPattern, const String& NewPattern) {
  // An empty pattern would be found at every position without advancing, so the text is returned
  // as it is.
  if (OldPattern.empty()) return S;
  String R;
  size_t Pos = 0;
  for (size_t Found = S.find(OldPattern); Found != String::npos; Found = S.find(OldPattern, Pos)) {
    R.append(S, Pos, Found - Pos);
    R += NewPattern;
    // The search goes on behind the match in the source text, so inserted text is never searched
    // again and a replacement containing the pattern can't loop. Matches don't overlap: "aaa" with
    // "aa" replaced by "b" gives "ba".
    Pos = Found + OldPattern.size();
  }
  R.append(S, Pos, String::npos);
  return R;
}

// Turns Pos, the number of characters before the place, into a column X and line Y, both from 0.
// In "ab\r\ncd" position 5 is X = 1, Y = 1. A position outside the text sets both to -1; the
// text's length itself is allowed.
void GetXYByPos(const String& S, Integer Pos, Integer& X, Integer& Y) {
  if (Pos < 0 || Pos > Integer(S.size())) {
    X = Y = -1;
    return;
  }
  Y = 0;
  Integer After = 0;  // position of the character after the last CR
  // A line ends at a carriage return, or at a line feed alone (texts
  // written here with LF line ends count their lines too).
  for (Integer I = 1; I <= Pos; ++I) {
    char C = S[size_t(I - 1)];
    if (C == '\r') {
      ++Y;
      // The line start is set beyond the line feed expected after the carriage return; that line
      // feed is then not counted as a second line.
      After = I + 1;
    } else if (C == '\n' && (I == 1 || S[size_t(I - 2)] != '\r')) {
      ++Y;
      After = I;
    }
  }
  X = Pos - After;
}

}  // namespace kx
