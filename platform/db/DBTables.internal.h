// Shared helpers of the engine's units: identifiers and values between
// SQLite and the framework's native field formats.
#pragma once

#include "db/BDE.h"
#include "db/DBTables.h"

namespace vcl::engine {

// Name as an SQLite identifier in double quotes.
String QuoteName(const String& Name);
// ISO texts to native values and back; false for text of another form.
bool ParseDate(const char* P, Integer& Days);
bool ParseTime(const char* P, Integer& MSecs);
bool ParseDateTime(const char* P, double& MSecs);
String FormatDate(Integer Days);
String FormatTime(Integer MSecs);
String FormatDateTime(double MSecs);
String BcdText(const TBcd& B);
bool TextBcd(const String& S, TBcd& B);
// The field type of a declared column type (ftUnknown: none declared).
TFieldType TypeOfDecl(const String& Decl, Integer& Size, Integer& Precision);
// The declared column type for a field definition; raises for types the
// engine does not store.
String DeclOfType(const TFieldDef* Def);

// A connection of Db has opened: the progress and trace callbacks of its
// session are hooked to it.
void ConnectionOpened(TDatabase* Db, sqlite3* Handle);
// Tells the general progress callback of Db's session; false when it asks
// to stop.
bool ReportProgress(TDatabase* Db, int Percent, const String& Message = String());
// True when Db's session has a general progress callback.
bool WantsProgress(TDatabase* Db);
// A session is going: its callback registrations go with it.
void SessionGone(TSession* S);
// The transaction of Db committed: the text tables it changed are written
// (KeepFailed: one whose file could not be written stays pending for the
// next commit); it rolled back (or the connection closed): their pending
// changes go.
void TextTablesCommitted(TDatabase* Db, bool KeepFailed = true);
// Before the commit: the new files of Db's changed text tables are
// written beside the old ones (a failure raises and leaves none, so the
// transaction can stay open); TextTablesCommitted then puts them in
// place. Unprepared: the commit failed, the new files go.
void TextTablesPrepare(TDatabase* Db);
void TextTablesUnprepared(TDatabase* Db);
void TextTablesDropped(TDatabase* Db);

// Blob streams over a dataset's record buffer (the address of the stream's
// buffer pointer): a dataset that closes lets them go, clearing that
// pointer, so a stream freed or written afterwards touches nothing of the
// dataset, its fields or its freed buffers.
void BlobStreamOpened(TBDEDataSet* DataSet, TRecordBuffer* Buffer);
void BlobStreamClosed(TRecordBuffer* Buffer);
void BlobStreamsRelease(TBDEDataSet* DataSet);

// A change of a text table, in a savepoint: when writing the file fails
// (outside a transaction), or the file could not keep a value (inside
// one), the rows go back to what they were.
class TTextSavepoint {
 public:
  TTextSavepoint(TDatabase* Db, bool On);
  ~TTextSavepoint();
  void Release();

 private:
  TDatabase* FDb;
  bool FOn;
};

}  // namespace vcl::engine

namespace vcl {

// Raised by ReadColumns (while a table or query opens) for a text longer
// than its field, or a value its field's type does not keep: the open starts
// again with the values measured.
struct TTextTooLong {};

// An engine filter of a cursor.
struct TBDEDataSet::TEngineFilter {
  uint16_t Id = 0;
  uint16_t Priority = 0;
  std::uintptr_t ClientData = 0;
  bool CanAbort = false;
  bool Active = false;
  pfGENFilter Callback = nullptr;
  std::unique_ptr<TFilterExpr> Expr;
};

}  // namespace vcl
