// Queries, server routines, batch moves, update objects and blob streams.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "SysUtils.h"
#include "db/DBTables.h"
#include "db/DBTables.internal.h"

namespace vcl {

// Runs SQL through SQLite prepared statements and moves records between datasets. Changed SQL text
// is parsed into a list of parameters plus the order of their markers; preparing compiles the
// first statement and holds the connection, and opening binds, settles the column types and loads
// the rows into memory. Executing walks through every statement of the text. A batch move copies
// source records into a table inside a transaction, an update object feeds a cached query from the
// record being applied, and blob streams edit a private copy that reaches the record buffer when
// the stream is freed.
VCL_ENUM(TParamBindMode, pbByName, pbByNumber)

VCL_CLASS_EX(TQuery, TDBDataSet, &DefaultFactory<TQuery>, {
  Published<TQuery> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TQuery::GetDatabaseName, &TQuery::SetDatabaseName)
      .Prop("SessionName", &TQuery::GetSessionName, &TQuery::SetSessionName)
      .Prop("ParamCheck", &TQuery::GetParamCheck, &TQuery::SetParamCheck).Default(1)
      .Prop("RequestLive", &TQuery::GetRequestLive, &TQuery::SetRequestLive).Default(0)
      .Prop("UniDirectional", &TQuery::GetUniDirectional, &TQuery::SetUniDirectionalValue).Default(0)
      .Prop("SQL", &TQuery::GetSQL, &TQuery::SetSQL)
      .Prop("Params", &TQuery::GetParams, &TQuery::SetParams);
})
VCL_CLASS_EX(TServerRoutine, TDBDataSet, &DefaultFactory<TServerRoutine>, {
  Published<TServerRoutine> P(Rec);
  PublishDataSetMembers(P);
  P.Prop("DatabaseName", &TServerRoutine::GetDatabaseName, &TServerRoutine::SetDatabaseName)
      .Prop("SessionName", &TServerRoutine::GetSessionName, &TServerRoutine::SetSessionName)
      .Prop("ServerRoutineName", &TServerRoutine::GetServerRoutineName, &TServerRoutine::SetServerRoutineName)
      .Prop("Overload", &TServerRoutine::GetOverload, &TServerRoutine::SetOverload).Default(0)
      .Prop("ParamBindMode", &TServerRoutine::GetParamBindMode, &TServerRoutine::SetParamBindMode).Default(0)
      .Prop("Params", &TServerRoutine::GetParams, &TServerRoutine::SetParams);
})
VCL_CLASS_EX(TBatchMove, TComponent, &DefaultFactory<TBatchMove>, {
  Published<TBatchMove> P(Rec);
  P.Prop("AbortOnKeyViol", &TBatchMove::AbortOnKeyViol, &TBatchMove::SetAbortOnKeyViol).Default(1)
      .Prop("AbortOnProblem", &TBatchMove::AbortOnProblem, &TBatchMove::SetAbortOnProblem).Default(1)
      .Prop("ChangedTableName", &TBatchMove::ChangedTableName, &TBatchMove::SetChangedTableName)
      .Prop("CommitCount", &TBatchMove::CommitCount, &TBatchMove::SetCommitCount).Default(0)
      .Prop("Destination", &TBatchMove::Destination, &TBatchMove::SetDestination)
      .Prop("KeyViolTableName", &TBatchMove::KeyViolTableName, &TBatchMove::SetKeyViolTableName)
      .Prop("Mappings", &TBatchMove::Mappings, &TBatchMove::SetMappings)
      .Prop("Mode", &TBatchMove::Mode, &TBatchMove::SetMode).Default(0)
      .Prop("ProblemTableName", &TBatchMove::ProblemTableName, &TBatchMove::SetProblemTableName)
      .Prop("RecordCount", &TBatchMove::RecordCount, &TBatchMove::SetRecordCount).Default(0)
      .Prop("Source", &TBatchMove::Source, &TBatchMove::SetSource)
      .Prop("Transliterate", &TBatchMove::Transliterate, &TBatchMove::SetTransliterate).Default(1);
})
VCL_CLASS_EX(TUpdateSQL, TDataSetUpdateObject, &DefaultFactory<TUpdateSQL>, {
  Published<TUpdateSQL> P(Rec);
  P.Prop("ModifySQL", &TUpdateSQL::ModifySQL, &TUpdateSQL::SetModifySQL)
      .Prop("InsertSQL", &TUpdateSQL::InsertSQL, &TUpdateSQL::SetInsertSQL)
      .Prop("DeleteSQL", &TUpdateSQL::DeleteSQL, &TUpdateSQL::SetDeleteSQL);
})
VCL_CLASS_EX(TBlobStream, TMemoryStream, nullptr, (void)0)

using namespace engine;

// ===========================================================================
// TQuery
// ===========================================================================
TQuery::TQuery(TComponent* AOwner)
    : TDBDataSet(AOwner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
  // Fires on a change to the SQL lines, whether by Assign or by a single edit, so the parsed text
  // and the parameters follow the list.
  FSQL->SetOnChange(TNotifyEvent([this](TObject* Sender) {
    // A handler in OnSQLChange takes the place of QueryChanged: unless the handler calls it, FText
    // and the parameters keep their former state.
    if (OnSQLChange) OnSQLChange(Sender);
    else QueryChanged(Sender);
  }));
}

// Closing and unpreparing happen here because the statement and the connection reference belong to
// TQuery's own members, which are gone once the base destructor runs.
TQuery::~TQuery() {
  Destroying();
  Close();
  UnPrepare();
}

// The lines are copied into FSQL; its change event then does the closing, unpreparing and parsing.
void TQuery::SetSQL(TStrings* Value) { FSQL->Assign(Value); }

// Rebuilds everything derived from the SQL text. The cursor and the compiled statement go first,
// since both belong to the old text.
void TQuery::QueryChanged(TObject* Sender) {
  Close();
  UnPrepare();
  FText = FSQL->Text();
  // One parameter per name; values already given stay.
  TParams Found(nullptr);
  // Two results come from one parse: the text to hand to SQLite and, in Found, the parameters in
  // the order of their markers.
  String Parsed = FParamCheck ? Found.ParseSQL(FText, true) : FText;
  FParamOrder.clear();
  TParams Fresh(nullptr);
  // FParamOrder keeps repeats while the parameter list does not. If Found holds X, X, Y, the order
  // becomes {X, X, Y} and Params gets X and Y, so one value of X serves both of its markers.
  for (Integer I = 0; I < Found.Count(); ++I) {
    String Name = Found.Items(I)->Name();
    FParamOrder.push_back(Name);
    if (!Fresh.FindParam(Name)) Fresh.CreateParam(ftUnknown, Name, ptUnknown);
  }
  // Values are taken over from the old list before Assign replaces it; the other way round they
  // would be lost.
  Fresh.AssignValues(FParams.get());
  FParams->Assign(&Fresh);
  FText = Parsed;
}

// Can be called repeatedly: the handle is cleared after finalizing, so a second call finds nothing
// to free.
void TQuery::FinalizeStatement() {
  if (FStmt) sqlite3_finalize(FStmt);
  FStmt = nullptr;
}

// Compiles the first statement of the text and keeps a reference on the connection until
// UnPrepare. A second call does nothing; later statements of a script are compiled by ExecSQL when
// their turn comes.
void TQuery::Prepare() {
  if (FPrepared) return;
  if (Trim(FText).empty()) DatabaseError(SEmptySQLStatement, this);
  TDatabase* D = OpenDatabase();
  try {
    const char* Tail = nullptr;
    sqlite3_stmt* S = nullptr;
    int Rc = sqlite3_prepare_v2(D->Handle(), FText.c_str(), int(FText.size()), &S, &Tail);
    if (Rc != SQLITE_OK) D->RaiseSQLite(Rc);
    FStmt = S;
  } catch (...) {
    // The reference taken by OpenDatabase is given back here, because FPrepared is still false and
    // UnPrepare would return without doing it.
    CloseDatabase(D);
    throw;
  }
  FPreparedDb = D;
  FPrepared = true;
  // Registered so that the database can reach this query while it is prepared, even if it is not
  // open.
  D->AddDataSet(this);
}

// The connection itself is going away, so the reference is not given back as in UnPrepare.
// Clearing FPrepared makes a later UnPrepare return at once and a later Prepare compile afresh.
void TQuery::DatabaseGone() {
  TDBDataSet::DatabaseGone();
  FinalizeStatement();
  FPrepared = false;
  FPreparedDb = nullptr;
}

// Undoes Prepare in reverse: cursor, statement, registration, then the connection reference. The
// statement has to be finalized before the connection may close.
void TQuery::UnPrepare() {
  if (!FPrepared) return;
  Close();
  FinalizeStatement();
  FPrepared = false;
  TDatabase* D = FPreparedDb;
  FPreparedDb = nullptr;
  if (D) {
    D->RemoveDataSet(this);
    CloseDatabase(D);
  }
}

void TQuery::SetPrepared(bool Value) {
  if (Value) Prepare();
  else UnPrepare();
}

// Binds one value at the 1-based position I. The parameter's declared data type is looked at
// before the variant's own type, so a string value in a blob parameter is stored as a blob and a
// date in an ftDate parameter as a date alone.
static void BindVariant(sqlite3_stmt* S, int I, TParam* P) {
  if (P->IsNull()) {
    sqlite3_bind_null(S, I);
    return;
  }
  Variant V = P->GetAsVariant();
  TVarType T = VarType(V) & varTypeMask;
  TFieldType FT = P->DataType();
  if (FT == ftBlob || FT == ftGraphic || FT == ftBytes || FT == ftVarBytes) {
    String B = P->GetAsString();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; B is a local and is gone before the
    // statement is stepped.
    sqlite3_bind_blob(S, I, B.data(), int(B.size()), SQLITE_TRANSIENT);
    return;
  }
  if (T == varDate || FT == ftDate || FT == ftTime || FT == ftDateTime) {
    // Dates are stored as ISO text. For a date with time the two parts join into milliseconds: day
    // 2 at one second past midnight gives 2 * 86400000 + 1000 = 172801000, which FormatDateTime
    // turns into text.
    TTimeStamp TS = DateTimeToTimeStamp(P->GetAsDateTime());
    String Txt = FT == ftDate ? FormatDate(TS.Date)
                 : FT == ftTime ? FormatTime(TS.Time)
                                : FormatDateTime(double(TS.Date) * MSecsPerDay + TS.Time);
    sqlite3_bind_text(S, I, Txt.data(), int(Txt.size()), SQLITE_TRANSIENT);
    return;
  }
  switch (T) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64:
      sqlite3_bind_int64(S, I, V.AsInt64());
      return;
    case varBoolean:
      sqlite3_bind_int(S, I, P->GetAsBoolean() ? 1 : 0);
      return;
    case varSingle: case varDouble: case varCurrency:
      sqlite3_bind_double(S, I, V.AsDouble());
      return;
    // Strings and the variant types not listed above go in as text.
    default: {
      String Txt = P->GetAsString();
      sqlite3_bind_text(S, I, Txt.data(), int(Txt.size()), SQLITE_TRANSIENT);
    }
  }
}

// Prepares a statement for a fresh run. SQLite refuses to bind to a statement that has been
// stepped and not reset, so the reset comes first.
void TQuery::BindParams(sqlite3_stmt* S) {
  sqlite3_reset(S);
  sqlite3_clear_bindings(S);
  int N = sqlite3_bind_parameter_count(S);
  for (int I = 1; I <= N; ++I) {
    if (size_t(I - 1) >= FParamOrder.size()) DatabaseError("The statement has more parameters than its text", this);
    // Markers count from 1 and FParamOrder from 0: with the order {X, X, Y}, marker 2 reads entry
    // 1 and gets X again.
    TParam* P = FParams->ParamByName(FParamOrder[size_t(I - 1)]);
    BindVariant(S, I, P);
  }
}

// Decides the field types before any row is loaded. There are two ways: trust the declared column
// types and load once, or run the statement through to measure the values and then run it again to
// load them.
void TQuery::InternalOpen() {
  Prepare();
  TDatabase* D = Db();
  // A statement without result columns, such as an UPDATE, has nothing to open; the separate
  // exception class lets a caller tell this case from other failures.
  if (sqlite3_column_count(FStmt) == 0) throw ENoResultSet(SNoResultSet);
  // Having columns is not enough: INSERT with RETURNING has them too. Since an open may step the
  // statement more than once, a statement that writes would apply its change more than once.
  if (!sqlite3_stmt_readonly(FStmt)) DatabaseError("A statement that changes data runs with ExecSQL", this);
  BindParams(FStmt);
  int Cols = sqlite3_column_count(FStmt);
  std::vector<TFieldType> Types(size_t(Cols), ftUnknown);
  std::vector<Integer> Sizes(size_t(Cols), 0), Precisions(size_t(Cols), 0), Longest(size_t(Cols), 0);
  std::vector<int> Seen(size_t(Cols), 0);  // bit 1 integer, 2 real, 4 text, 8 blob
  bool AllDeclared = true;
  for (int C = 0; C < Cols; ++C) {
    const char* Decl = sqlite3_column_decltype(FStmt, C);
    // Expressions have no declared type, so SQLite returns null for them; the column stays
    // ftUnknown and forces the measuring pass.
    if (Decl) Types[size_t(C)] = TypeOfDecl(Decl, Sizes[size_t(C)], Precisions[size_t(C)]);
    if (Types[size_t(C)] == ftUnknown) AllDeclared = false;
  }
  // The field definitions from the declared types, widened (and changed)
  // by the values seen.
  auto MakeDefs = [&] {
    FieldDefs()->Clear();
    for (int C = 0; C < Cols; ++C) {
      TFieldType T = Types[size_t(C)];
      Integer Size = Sizes[size_t(C)];
      int Mask = Seen[size_t(C)];
      // Without a known type the widest storage class seen decides: blob over text over real over
      // integer. A column holding 1 and 2.5 has mask 3 and becomes ftFloat; one with only nulls
      // becomes a string of size 1.
      if (T == ftUnknown) {
        if (Mask & 8) T = ftBlob;
        else if (Mask & 4) T = ftString;
        else if (Mask & 2) T = ftFloat;
        else if (Mask & 1) T = ftLargeint;
        else T = ftString;
      }
      // A declared type that the values do not keep to falls back to text.
      if ((Mask & 4) && (T == ftInteger || T == ftSmallint || T == ftWord || T == ftLargeint || T == ftFloat ||
                         T == ftCurrency || T == ftBoolean))
        T = ftString;
      // A real value in an integer column would lose its fraction, so the whole column turns to
      // ftFloat. A column already turned to text by the step above is not affected.
      if ((Mask & 2) && (T == ftInteger || T == ftSmallint || T == ftWord || T == ftLargeint)) T = ftFloat;
      if (T == ftString || T == ftFixedChar) {
        // Numbers shown as text take at most 24 characters.
        Integer Need = std::max<Integer>(Longest[size_t(C)], (Mask & 3) ? 24 : 1);
        // The declared width is only a lower bound: VARCHAR(10) with a longest value of 14 bytes
        // gives size 14. Beyond dsMaxStringSize the field becomes a memo, which has no size limit
        // to declare.
        Size = std::max(Size, Need);
        if (Size > dsMaxStringSize) {
          T = ftMemo;
          Size = 0;
        }
      }
      String Name = sqlite3_column_name(FStmt, C);
      String Unique = Name;
      // Field names must be unique in a dataset, but SQL allows repeats: three columns named ID
      // become ID, ID_1 and ID_2.
      for (Integer K = 1; FieldDefs()->IndexOf(Unique) >= 0; ++K) Unique = Name + "_" + IntToStr(K);
      TFieldDef* Def = FieldDefs()->AddFieldDef();
      Def->SetName(Unique);
      Def->SetDataType(T);
      // For BCD the two numbers from TypeOfDecl change places: its Size is the count of digits and
      // goes to the definition's precision, while its Precision goes to the definition's size.
      if (T == ftBCD) {
        Def->SetPrecision(Size);
        Def->SetSize(Precisions[size_t(C)]);
      } else if (Size > 0 && T != ftGuid && T != ftMemo) {
        Def->SetSize(Size);
      }
    }
  };
  // Columns that all have declared types (columns of tables) are read once,
  // at those types; meeting a value they do not keep, the open starts again
  // with the values measured first. Persistent fields are matched against
  // the final types, so they always have them measured.
  if (AllDeclared && DefaultFields()) {
    MakeDefs();
    // The checks are switched on for this one attempt, so that ReadColumns raises TTextTooLong
    // instead of accepting a value the declared type does not keep. They must be off again on
    // every way out, as the second load works with measured types.
    FTextWidthCheck = FValueTypeCheck = true;
    try {
      TDBDataSet::InternalOpen();
      FTextWidthCheck = FValueTypeCheck = false;
      return;
    } catch (TTextTooLong&) {
      FTextWidthCheck = FValueTypeCheck = false;
      // The inherited close is called directly to drop what the failed attempt built up, while the
      // compiled statement stays. BindParams then resets it for the measuring pass.
      TBDEDataSet::InternalClose();
      BindParams(FStmt);
    } catch (EDatabaseError&) {
      // What depends on the field types (a filter) may hold only at the
      // types measured: they decide, and an error that is real comes again.
      FTextWidthCheck = FValueTypeCheck = false;
      TBDEDataSet::InternalClose();
      BindParams(FStmt);
    } catch (...) {
      FTextWidthCheck = FValueTypeCheck = false;
      throw;
    }
  }
  // The types and widths of the columns from their values.
  int Rc;
  // Runs the whole query once without keeping rows. Seen collects the storage classes of each
  // column as bits and Longest the greatest length in bytes; nulls add nothing.
  while ((Rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
    for (int C = 0; C < Cols; ++C) {
      int T = sqlite3_column_type(FStmt, C);
      Seen[size_t(C)] |= T == SQLITE_INTEGER ? 1 : T == SQLITE_FLOAT ? 2 : T == SQLITE_TEXT ? 4 : T == SQLITE_BLOB ? 8 : 0;
      // Asked only for text and blobs, since for a number SQLite would convert the value to text
      // just to give its length.
      if (T == SQLITE_TEXT || T == SQLITE_BLOB)
        Longest[size_t(C)] = std::max<Integer>(Longest[size_t(C)], sqlite3_column_bytes(FStmt, C));
    }
  }
  // The loop also ends on an error, so anything but SQLITE_DONE is raised here; otherwise types
  // measured from part of the rows would pass as final.
  if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc);
  MakeDefs();
  TDBDataSet::InternalOpen();
}

// Reads the full result into FRows. The reset rewinds the statement but keeps its bindings, so the
// values set by BindParams still apply.
void TQuery::LoadRows() {
  TDatabase* D = Db();
  sqlite3_reset(FStmt);
  Int64 N = 0;
  int Rc;
  while ((Rc = sqlite3_step(FStmt)) == SQLITE_ROW) {
    auto Row = NewRow();
    // Query rows have no SQLite rowid to rely on, so they are numbered 1, 2, 3 in result order.
    Row->RowId = ++N;
    ReadColumns(FStmt, 0, *Row);
    FRows.push_back(std::move(Row));
  }
  if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc);
  // Rewinding at the end lets go of the read lock that an unfinished statement would hold on the
  // database.
  sqlite3_reset(FStmt);
}

// The statement stays prepared after a close, so opening again with other parameter values needs
// no new compilation.
void TQuery::InternalClose() { TDBDataSet::InternalClose(); }

// Runs the text as a script, statement by statement, and adds up the rows changed. The dataset
// must be closed, because the first statement is run on the same FStmt that an open cursor uses.
void TQuery::ExecSQL() {
  CheckInactive();
  Prepare();
  TDatabase* D = FPreparedDb;
  sqlite3* H = D->Handle();
  FRowsAffected = 0;
  Int64 Before = sqlite3_total_changes64(H);
  // Every statement of the text runs in turn.
  const char* Rest = FText.c_str();
  const char* End = Rest + FText.size();
  bool First = true;
  // Markers are numbered from 1 in each statement, but FParamOrder covers the whole text. If the
  // first statement has 2 markers, the first marker of the second one reads entry 2 + 0.
  size_t ParamBase = 0;
  while (Rest < End) {
    sqlite3_stmt* S = nullptr;
    const char* Tail = nullptr;
    if (First) {
      S = FStmt;
      Tail = sqlite3_sql(FStmt) ? Rest + std::strlen(sqlite3_sql(FStmt)) : End;
      // sqlite3_sql gives the statement text alone; find where it ended.
      sqlite3_stmt* Probe = nullptr;
      sqlite3_prepare_v2(H, Rest, int(End - Rest), &Probe, &Tail);
      if (Probe) sqlite3_finalize(Probe);
    } else {
      // Compiled only after the earlier statements have run, so a script can create a table and
      // fill it in the next statement.
      int Rc = sqlite3_prepare_v2(H, Rest, int(End - Rest), &S, &Tail);
      if (Rc != SQLITE_OK) D->RaiseSQLite(Rc);
      if (!S) break;  // only blanks or comments left
    }
    try {
      sqlite3_reset(S);
      sqlite3_clear_bindings(S);
      int N = sqlite3_bind_parameter_count(S);
      for (int I = 1; I <= N; ++I) {
        size_t K = ParamBase + size_t(I - 1);
        if (K >= FParamOrder.size()) DatabaseError("The statement has more parameters than its text", this);
        BindVariant(S, I, FParams->ParamByName(FParamOrder[K]));
      }
      ParamBase += size_t(N);
      Int64 StmtBefore = sqlite3_total_changes64(H);
      int Rc;
      // Rows of a result are stepped over and dropped; the statement has to reach its end for its
      // work to be complete.
      while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {
      }
      if (Rc != SQLITE_DONE) D->RaiseSQLite(Rc);
      // sqlite3_changes64 keeps the count of the last statement that changed rows. After a DELETE
      // of 5 rows, a SELECT would still report 5, so the count is added only when the running
      // total has moved.
      if (sqlite3_total_changes64(H) != StmtBefore) FRowsAffected += Integer(sqlite3_changes64(H));
      sqlite3_reset(S);
    } catch (...) {
      // The first statement belongs to the query and is only reset, so that it stays prepared; the
      // later ones were compiled here and are finalized.
      if (S != FStmt) sqlite3_finalize(S);
      else sqlite3_reset(S);
      throw;
    }
    if (S != FStmt) sqlite3_finalize(S);
    First = false;
    Rest = Tail;
  }
  // The change counter does not tell of every write, for example a dropped table, so a first
  // statement that is not read-only also makes the other datasets refresh.
  if (sqlite3_total_changes64(H) != Before || !sqlite3_stmt_readonly(FStmt)) {
    // Other datasets of the database read their tables again.
    for (Integer I = D->DataSetCount(); I-- > 0;)
      if (I < D->DataSetCount() && D->DataSets(I) != this) D->DataSets(I)->OtherChanged();
  }
}

// ===========================================================================
// TServerRoutine
// ===========================================================================
TServerRoutine::TServerRoutine(TComponent* AOwner) : TDBDataSet(AOwner), FParams(std::make_unique<TParams>(this)) {}

// Closes while the object is still a TServerRoutine and its parameters exist.
TServerRoutine::~TServerRoutine() {
  Destroying();
  Close();
}

// SQLite has no stored routines, so preparing, executing, fetching results and loading rows all go
// to EngineNotBuilt; the properties can still be set and streamed.
void TServerRoutine::Prepare() { EngineNotBuilt("Stored routines (SQLite has none)"); }
void TServerRoutine::ExecProc() { EngineNotBuilt("Stored routines (SQLite has none)"); }
void TServerRoutine::GetResults() { EngineNotBuilt("Stored routines (SQLite has none)"); }
void TServerRoutine::LoadRows() { EngineNotBuilt("Stored routines (SQLite has none)"); }

// ===========================================================================
// TBatchMove
// ===========================================================================
TBatchMove::TBatchMove(TComponent* AOwner) : TComponent(AOwner), FMappings(std::make_unique<TStringList>()) {}

// Takes this object off the notification lists of both datasets, which may outlive it and would
// otherwise call a destroyed component when freed.
TBatchMove::~TBatchMove() {
  Destroying();
  if (FSource) FSource->RemoveFreeNotification(this);
  if (FDestination) FDestination->RemoveFreeNotification(this);
}

// The batch move does not own the source. It asks to be told when the source is freed, and
// Notification then clears the pointer.
void TBatchMove::SetSource(TDataSet* Value) {
  if (FSource) FSource->RemoveFreeNotification(this);
  FSource = Value;
  if (Value) Value->FreeNotification(this);
}

void TBatchMove::SetDestination(TTable* Value) {
  if (FDestination) FDestination->RemoveFreeNotification(this);
  FDestination = Value;
  if (Value) Value->FreeNotification(this);
}

// Both pointers are tested on their own, since one component may have been set as source and
// destination alike; Execute refuses that pairing, but the pointers must be cleared all the same.
void TBatchMove::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FSource) FSource = nullptr;
  if (AComponent == FDestination) FDestination = nullptr;
}

// Moves records according to FMode. Everything from creating the table to the last record runs in
// one transaction, which is the caller's if one is open. The steps are: check the names, pair the
// fields, open both sides, then per record find or append, assign and post.
void TBatchMove::Execute() {
  if (!FSource || !FDestination || FSource == FDestination) DatabaseError(SInvalidBatchMove, this);
  // A side table that exists is deleted and made anew, so one with the destination's name would
  // destroy the destination. Names are compared as stored, without regard to case.
  for (const String* Side : {&FKeyViolTableName, &FProblemTableName, &FChangedTableName}) {
    if (Side->empty()) continue;
    TTable Probe(nullptr);
    Probe.SetTableName(*Side);
    if (CompareText(Probe.StoredName(), FDestination->StoredName()) == 0)
      DatabaseError(SInvalidBatchMove + ": " + *Side + " is the destination", this);
  }
  FMovedCount = FKeyViolCount = FProblemCount = FChangedCount = 0;
  bool SourceWasActive = FSource->Active();
  FSource->Open();
  // The field pairs: destination name, source field.
  std::vector<std::pair<String, TField*>> Pairs;
  if (FMappings->Count() > 0) {
    for (Integer I = 0; I < FMappings->Count(); ++I) {
      String Line = FMappings->Strings(I);
      // A mapping line is "destination=source" or one name for both: "Total=Amount" writes Amount
      // into Total, and "City" writes City into City.
      size_t Eq = Line.find('=');
      String Dest = Trim(Eq == String::npos ? Line : Line.substr(0, Eq));
      String Src = Trim(Eq == String::npos ? Line : Line.substr(Eq + 1));
      Pairs.emplace_back(Dest, FSource->FieldByName(Src));
    }
  } else {
    for (Integer I = 0; I < FSource->FieldCount(); ++I)
      Pairs.emplace_back(FSource->Fields()->Fields(I)->FieldName(), FSource->Fields()->Fields(I));
  }
  TTable* Dest = FDestination;
  Dest->Close();
  if (FMode == batCopy) {
    // A new table of the source's shape: made and filled in the same
    // transaction, so that a failure leaves no table behind.
    Dest->FieldDefs()->Clear();
    Dest->IndexDefs()->Clear();
    for (auto& P : Pairs) {
      TField* F = P.second;
      // An auto-increment source field becomes a plain integer, so the copied table takes over the
      // source's numbers as ordinary values.
      TFieldType T = F->DataType() == ftAutoInc ? ftInteger : F->DataType();
      Dest->FieldDefs()->Add(P.first, T, ftBlobTypes.Contains(T) ? 0 : F->Size(), false);
    }
  }
  TDatabase* D = Dest->OpenDatabase();
  // Only a transaction started here is committed or rolled back here. Inside a caller's
  // transaction the outcome, including what was written before a failure, is left to the caller.
  bool Own = !D->InTransaction();
  // The key-violation, problem and changed tables: made anew in the
  // destination's database when the first record goes into them, in the
  // move's transaction.
  std::unique_ptr<TTable> SideTables[3];
  auto CloseSides = [&] {
    for (auto& T : SideTables)
      if (T) T->Close();
  };
  try {
    if (Own) D->StartTransaction();
    if (FMode == batCopy) {
      if (Dest->Exists()) {
        // The old table is dropped through a second TTable, so the field definitions just built in
        // Dest are kept for CreateTable.
        TTable Drop(nullptr);
        Drop.SetDatabaseName(Dest->DatabaseName());
        Drop.SetSessionName(Dest->SessionName());
        Drop.SetTableName(Dest->TableName());
        Drop.SetTableType(Dest->TableType());
        Drop.DeleteTable();
      }
      Dest->CreateTable();
    }
    Dest->Open();
    std::vector<std::pair<TField*, TField*>> Fields;
    // From here on the order in a pair is destination field, then source field. The fields are
    // looked up after Dest is open, since opening creates them.
    for (auto& P : Pairs) Fields.emplace_back(Dest->FieldByName(P.first), P.second);
    // Writes the mapped fields of the source (or, for the changed table,
    // the destination record as it was) into side table Which.
    auto KeepIn = [&](int Which, bool FromSource) {
      const String& Name = Which == 0 ? FKeyViolTableName : Which == 1 ? FProblemTableName : FChangedTableName;
      if (Name.empty()) return;
      std::unique_ptr<TTable>& T = SideTables[Which];
      // Made on first use, so a move without refused or changed records neither creates this side
      // table nor deletes an older one of that name.
      if (!T) {
        T = std::make_unique<TTable>(nullptr);
        T->SetSessionName(Dest->SessionName());
        T->SetDatabaseName(Dest->DatabaseName());
        T->SetTableName(Name);
        for (auto& [To, From] : Fields) {
          // The types come from the side whose values are kept: the source for refused records,
          // the destination for changed ones. The names are the destination's in both cases.
          TField* F = FromSource ? From : To;
          TFieldType Ty = F->DataType() == ftAutoInc ? ftInteger : F->DataType();
          T->FieldDefs()->Add(To->FieldName(), Ty, ftBlobTypes.Contains(Ty) ? 0 : F->Size(), false);
        }
        if (T->Exists()) T->DeleteTable();
        T->CreateTable();
        T->Open();
      }
      T->Append();
      try {
        for (size_t I = 0; I < Fields.size(); ++I) {
          TField* V = FromSource ? Fields[I].second : Fields[I].first;
          // Access by index works because the side table's fields were defined in the order of
          // Fields.
          TField* W = T->Fields()->Fields(Integer(I));
          if (V->IsNull()) W->Clear();
          else if (V->IsBlob()) W->SetAsString(V->GetAsString());
          else W->SetAsVariant(V->GetAsVariant());
        }
        T->Post();
      } catch (...) {
        // Leaves insert state before the error goes on, so that the closing of the side tables
        // does not meet a half-filled record.
        T->Cancel();
        throw;
      }
    };
    // Updates and deletes find the destination's records on its primary
    // index (or the index it has chosen), from the mapped source fields.
    bool Keyed = FMode == batUpdate || FMode == batAppendUpdate || FMode == batDelete;
    std::vector<TField*> KeySources;
    if (Keyed) {
      if (Dest->IndexFieldCount() == 0) DatabaseError(SInvalidBatchMove + ": the destination has no index", this);
      // Key sources are gathered in index field order, as FindKey matches its values by position.
      // A key field with no mapped source stops the move before any record is touched.
      for (Integer K = 0; K < Dest->IndexFieldCount(); ++K) {
        TField* KF = Dest->IndexFields(K);
        TField* From = nullptr;
        for (auto& [To, Src] : Fields)
          if (To == KF) From = Src;
        if (!From) DatabaseError(SInvalidBatchMove + ": no source field for key field " + KF->FieldName(), this);
        KeySources.push_back(From);
      }
    }
    // With a record count the move starts at the source's current record, so a long source can be
    // moved in portions; without one it covers the source from its first record.
    if (FRecordCount <= 0) FSource->First();
    // Counts down to 0; -1 stands for no limit, since neither the loop test nor the decrements act
    // on it.
    Integer Limit = FRecordCount > 0 ? FRecordCount : -1;
    TDisableControls Quiet(FSource);
    // The general progress callback hears of every percent done; it may
    // stop the move (which then leaves the destination as it was).
    bool Report = engine::WantsProgress(D);
    Integer Total = 1;
    if (Report) {
      try {
        // At least 1, because the percentage divides by it.
        Total = std::max<Integer>(1, FRecordCount > 0 ? FRecordCount : FSource->RecordCount());
      } catch (EDatabaseError&) {
        Total = 1;  // a source that cannot count: only 0 % and 100 % are told
      }
    }
    Integer Done = 0, LastPercent = -1;
    while (!FSource->Eof() && Limit != 0) {
      // Uses the records finished before this one: with a total of 4 the values are 0, 25, 50 and
      // 75. The product is taken in 64 bits so that large counts do not overflow, and the cap at
      // 100 covers a source with more records than it counted.
      Integer Percent = Integer(std::min<Int64>(100, Int64(Done++) * 100 / Total));
      if (Report && Percent != LastPercent) {
        LastPercent = Percent;
        // Abort raises a silent exception, which reaches the outer handler and ends the move like
        // any other failure there.
        if (!engine::ReportProgress(D, Percent)) Abort();
      }
      if (Keyed) {
        std::vector<Variant> Key;
        for (TField* F : KeySources) Key.push_back(F->GetAsVariant());
        bool Found = Dest->FindKey(Key);
        // A delete is finished here whether or not the record was found, and an update without a
        // match skips the source record. Both must advance the source and the limit themselves,
        // because continue passes over the end of the loop.
        if (FMode == batDelete || (!Found && FMode == batUpdate)) {
          if (Found) {
            Dest->Delete();
            ++FMovedCount;
          }
          FSource->Next();
          if (Limit > 0) --Limit;
          continue;
        }
        if (Found) {
          // Kept before Edit and the assignments, while the destination's fields still show the
          // record as it was.
          KeepIn(2, false);
          Dest->Edit();
          ++FChangedCount;
        } else {
          Dest->Append();
        }
      } else {
        Dest->Append();
      }
      try {
        for (auto& [To, From] : Fields) {
          if (From->IsNull()) To->Clear();
          else if (From->IsBlob()) To->SetAsString(From->GetAsString());
          else To->SetAsVariant(From->GetAsVariant());
        }
        Dest->Post();
        ++FMovedCount;
      } catch (EDatabaseError& Err) {
        // A record the destination refuses: a key violation, or a problem
        // (a constraint, a missing required value, a value that does not fit).
        Dest->Cancel();
        auto* E = dynamic_cast<EDBEngineError*>(&Err);
        // The first entry of the engine error decides the kind. Any other database error,
        // including one without engine entries, counts as a problem.
        bool KeyViol = E && E->ErrorCount() > 0 && E->Errors(0)->ErrorCode() == EngKeyViolation;
        if (KeyViol) ++FKeyViolCount;
        else ++FProblemCount;
        // With its abort flag set, the error goes on to the outer handler. Otherwise the source
        // record is put into the matching side table, if one is named, and the move continues.
        if ((KeyViol && FAbortOnKeyViol) || (!KeyViol && FAbortOnProblem)) throw;
        KeepIn(KeyViol ? 0 : 1, true);
      } catch (...) {
        Dest->Cancel();
        throw;
      }
      FSource->Next();
      if (Limit > 0) --Limit;
    }
    CloseSides();
    if (Own) D->Commit();
  } catch (...) {
    CloseSides();
    // The transaction may already have ended, as SQLite rolls back by itself on some errors; a
    // second rollback would then fail and hide the first error.
    if (Own && D->InTransaction()) D->Rollback();
    if (Dest->Active()) Dest->Close();
    // Gives back the reference from OpenDatabase, which is separate from the one the table holds
    // while open.
    Dest->CloseDatabase(D);
    if (!SourceWasActive) FSource->Close();
    throw;
  }
  // After success the destination stays open, while the source returns to the state it was found
  // in.
  Dest->CloseDatabase(D);
  if (!SourceWasActive) FSource->Close();
}

// ===========================================================================
// TUpdateSQL
// ===========================================================================
TUpdateSQL::TUpdateSQL(TComponent* AOwner) : TDataSetUpdateObject(AOwner) {
  // One SQL list for each update kind, created up front so that the lists can be used without a
  // null test.
  for (auto& S : FSQLText) S = std::make_unique<TStringList>();
}

TUpdateSQL::~TUpdateSQL() = default;

// Returns the cached query of this update kind, brought in line with the dataset's database and
// session. The object owns the query; callers only borrow it.
TQuery* TUpdateSQL::Query(TUpdateKind UpdateKind) {
  auto* DS = dynamic_cast<TDBDataSet*>(FDataSet);
  if (!DS) DatabaseError("The update object has no engine dataset", this);
  std::unique_ptr<TQuery>& Q = FQueries[UpdateKind];
  if (!Q) Q = std::make_unique<TQuery>(nullptr);
  if (Q->DatabaseName() != DS->DatabaseName() || Q->SessionName() != DS->SessionName()) {
    // Unprepared first, because the compiled statement and its reference belong to the former
    // connection.
    Q->UnPrepare();
    Q->SetDatabaseName(DS->DatabaseName());
    Q->SetSessionName(DS->SessionName());
  }
  // Assigned only when the text differs: an assignment would close and unprepare the query each
  // time, and applying many records would compile the same statement for each one.
  if (Q->SQL()->Text() != FSQLText[UpdateKind]->Text()) Q->SQL()->Assign(FSQLText[UpdateKind].get());
  return Q.get();
}

// Fills the parameters from the record being applied, matching them to fields by name.
void TUpdateSQL::SetParams(TUpdateKind UpdateKind) {
  auto* DS = dynamic_cast<TBDEDataSet*>(FDataSet);
  if (!DS) DatabaseError("The update object has no engine dataset", this);
  TQuery* Q = Query(UpdateKind);
  for (Integer I = 0; I < Q->Params()->Count(); ++I) {
    TParam* P = Q->Params()->Items(I);
    String Name = P->Name();
    // The prefix selects the value before the change: OLD_ID reads the old value of field ID, and
    // ID reads the new one. The length test leaves a parameter named just OLD_ to be looked up as
    // a field of that name.
    bool Old = Name.size() > 4 && SameText(Name.substr(0, 4), "OLD_");
    TField* F = DS->FieldByName(Old ? Name.substr(4) : Name);
    Variant V = DS->ApplyingValue(F->FieldName(), Old);
    // The type decides how BindVariant stores the value: blobs as bytes, and ftDate as a date
    // alone, where an untyped date would be written with its time.
    if (F->IsBlob()) P->SetDataType(F->DataType());
    else if (F->DataType() == ftDate || F->DataType() == ftTime || F->DataType() == ftDateTime)
      P->SetDataType(F->DataType());
    P->SetAsVariant(V);
  }
}

// Runs the statement and insists on exactly one changed row. None means the record was no longer
// found as expected; several mean the condition matched more than the record meant.
void TUpdateSQL::ExecSQL(TUpdateKind UpdateKind) {
  TQuery* Q = Query(UpdateKind);
  if (Trim(Q->SQL()->Text()).empty()) DatabaseError(SEmptySQLStatement, this);
  Q->ExecSQL();
  if (Q->RowsAffected() != 1)
    EngineError(EngRecordNotFound, "the update statement changed " + IntToStr(Q->RowsAffected()) + " rows");
}

// Parameters come first: ExecSQL fetches the same cached query and finds the values in it.
void TUpdateSQL::Apply(TUpdateKind UpdateKind) {
  SetParams(UpdateKind);
  ExecSQL(UpdateKind);
}

// ===========================================================================
// TBlobStream
// ===========================================================================
namespace engine {
namespace {
// Guards GBlobStreams, which datasets of different threads share.
std::mutex GBlobStreamsLock;
// Each entry pairs a dataset with the address of a stream's own buffer pointer, so the pointer
// inside the stream can be cleared from outside.
std::vector<std::pair<TBDEDataSet*, TRecordBuffer*>> GBlobStreams;
// The size of GBlobStreams, read without the lock: a dataset's own streams
// are opened by the thread that uses it, so none can be missed, and the
// posts and cancels of a program with no streams open skip the lock.
std::atomic<size_t> GBlobStreamCount{0};
}  // namespace

// The count is stored while the lock is held, after the list has changed, so it matches the list
// whenever the lock is free.
void BlobStreamOpened(TBDEDataSet* DataSet, TRecordBuffer* Buffer) {
  std::lock_guard<std::mutex> Hold(GBlobStreamsLock);
  GBlobStreams.emplace_back(DataSet, Buffer);
  GBlobStreamCount.store(GBlobStreams.size(), std::memory_order_release);
}

// A buffer that was never registered is no error: a stream over no active record skips
// registration, yet its destructor still calls this.
void BlobStreamClosed(TRecordBuffer* Buffer) {
  std::lock_guard<std::mutex> Hold(GBlobStreamsLock);
  auto It = std::find_if(GBlobStreams.begin(), GBlobStreams.end(), [Buffer](const auto& E) { return E.second == Buffer; });
  if (It != GBlobStreams.end()) GBlobStreams.erase(It);
  GBlobStreamCount.store(GBlobStreams.size(), std::memory_order_release);
}

void BlobStreamsRelease(TBDEDataSet* DataSet) {
  if (GBlobStreamCount.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> Hold(GBlobStreamsLock);
  auto Keep = std::remove_if(GBlobStreams.begin(), GBlobStreams.end(), [DataSet](const auto& E) {
    // The predicate also does the work: it clears the pointer of each stream of this dataset as it
    // marks the entry for removal. That holds because remove_if calls it once per entry.
    if (E.first != DataSet) return false;
    *E.second = nullptr;
    return true;
  });
  GBlobStreams.erase(Keep, GBlobStreams.end());
  GBlobStreamCount.store(GBlobStreams.size(), std::memory_order_release);
}
}  // namespace engine

// Takes a copy of the blob value from the active record. Writing needs a field that is not
// read-only and a dataset in an editing state; these are checked before the buffer is looked up.
TBlobStream::TBlobStream(TBlobField* Field, TBlobStreamMode Mode)
    : FDataSet(dynamic_cast<TBDEDataSet*>(Field->DataSet())), FField(Field), FMode(Mode) {
  if (!FDataSet) DatabaseError("The field belongs to no engine dataset");
  if (Mode != bmRead) {
    if (Field->ReadOnly()) DatabaseErrorFmt(SFieldReadOnly, {Field->DisplayName()}, FDataSet);
    // A key or range over a blob field takes its value in the key buffer.
    if (FDataSet->State() != dsEdit && FDataSet->State() != dsInsert && FDataSet->State() != dsSetKey)
      DatabaseError(SNotEditing, FDataSet);
  }
  FBuffer = FDataSet->GetActiveRecBuf();
  // With no active record, or a field without a number in the record, the stream stays empty and
  // unregistered.
  if (!FBuffer || Field->FieldNo() <= 0) return;
  const String& Value = FDataSet->BlobsOf(FBuffer)[size_t(FDataSet->SlotOf(Field).Blob)];
  if (Mode == bmWrite) {
    // Write mode starts empty and counts as modified at once, so freeing the stream without a
    // single write empties the blob.
    FModified = true;
  } else {
    // The base class's Write is called by name: the override would refuse a read-only stream and
    // would mark a mere load as a change.
    if (!Value.empty()) TMemoryStream::Write(Value.data(), Integer(Value.size()));
    Seek(0, soBeginning);
  }
  engine::BlobStreamOpened(FDataSet, &FBuffer);
}

// Puts the edited copy into the record. Until this point the field keeps its old value, so a
// stream must be freed before its content can be posted.
TBlobStream::~TBlobStream() {
  engine::BlobStreamClosed(&FBuffer);
  // FBuffer is tested before FField is used: after a release by the dataset the field may be gone
  // as well, and the content is then dropped.
  if (!FModified || !FBuffer || FField->FieldNo() <= 0) return;
  FDataSet->BlobsOf(FBuffer)[size_t(FDataSet->SlotOf(FField).Blob)].assign(static_cast<const char*>(Memory()),
                                                                         size_t(Size()));
  FField->SetModified(true);
  try {
    FDataSet->DataEvent(deFieldChange, reinterpret_cast<NativeInt>(FField));
  } catch (...) {
    // A destructor cannot pass the failure of a listener on.
  }
}

// Returns 0 once the dataset has released the stream, so the caller sees that nothing was taken.
Integer TBlobStream::Write(const void* Buffer, Integer Count) {
  if (FMode == bmRead) DatabaseError("The blob stream is open for reading only", FDataSet);
  if (!FBuffer) return 0;
  FModified = true;
  return TMemoryStream::Write(Buffer, Count);
}

// Cuts the content at the current position: with 10 bytes and position 4, the first 4 remain. It
// counts as a change even if nothing was cut.
void TBlobStream::Truncate() {
  if (FMode == bmRead) DatabaseError("The blob stream is open for reading only", FDataSet);
  SetSize(Position());
  FModified = true;
}

}  // namespace vcl
